/*
 * Asks the player whether to trust a server whose certificate no trusted authority vouches for,
 * and pins an accepted fingerprint in the settings and their file.
 */
#include "ui/TrustQuestion.h"

#include "shell/Ini.h"
#include "shell/Numbers.h"

#include <QApplication>
#include <QMessageBox>

namespace veyra {

std::string TrustQuestionText(const std::string& host, int port, const std::string& fingerprint)
{
    // The fingerprint is shown grouped, which makes comparing it by eye easier.
    return "The server " + host + ":" + std::to_string(port) +
           " has a certificate that no authority this computer trusts vouches for. Its SHA-256 "
           "fingerprint is:\n\n" +
           GroupedFingerprint(fingerprint) +
           "\n\nCompare it with the one the server's operator gave you. Trust this server? Yes remembers it, "
           "and you will be warned if it ever changes.";
}

bool SettingsTrust::AskToTrust(const std::string& host, int port, const std::string& fingerprint)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Veyra"),
                    QString::fromStdString(TrustQuestionText(host, port, fingerprint)),
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("TrustServer"));
    // Plain text keeps the host and fingerprint from being read as rich-text markup.
    box.setTextFormat(Qt::PlainText);
    // Enter and Escape both refuse: trust needs an explicit Yes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void SettingsTrust::Pin(const std::string& fingerprint)
{
    settings_.ServerFingerprint = fingerprint;
    // Only Secure and ServerFingerprint are written to the INIT section, as an owner-only write;
    // the fingerprint is set in memory first.
    WriteSettings(path_, "INIT", {{"Secure", SettingNumber(settings_.Secure)}, {"ServerFingerprint", fingerprint}}, /*ownerOnly=*/true);
}

} // namespace veyra
