#pragma once
// The trust settings of the player (Veyra.ini's Secure and ServerFingerprint) and the first-contact
// question, asked in a modal box as SSH asks about an unknown host key.
#include "net/ServerTrust.h"
#include "shell/Settings.h"

#include <string>

class QWidget;

namespace veyra {

class SettingsTrust : public ServerTrust {
public:
    SettingsTrust(Settings& settings, std::string settingsPath) : settings_(settings), path_(std::move(settingsPath)) {}

    bool Secure() const override { return settings_.Secure != 0; }
    std::string PinnedFingerprint() const override { return settings_.ServerFingerprint; }
    bool AskToTrust(const std::string& host, int port, const std::string& fingerprint) override;
    // Into the settings and Veyra.ini at once: a client that ends before the next save keeps it.
    void Pin(const std::string& fingerprint) override;

private:
    Settings& settings_;
    std::string path_;
};

// The question's text, for the box and its tests.
std::string TrustQuestionText(const std::string& host, int port, const std::string& fingerprint);

} // namespace veyra
