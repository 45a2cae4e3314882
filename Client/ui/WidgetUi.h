#pragma once
// The windows as the protocol sees them: server messages and connection events reach the widgets only
// through this class.
#include "net/ClientUi.h"

#include <functional>

class QWidget;

namespace veyra {

class ConnectWindow;
class FrmMain;
class MotdWindow;
class NewCharWindow;

// A modal box with the text shown as plain text, an OK button and the client's title.
void ShowPlainMessageBox(QWidget* parent, const std::string& text);

class WidgetUi : public ClientUi {
public:
    // Each window may be nullptr while the client is being put together; calls for it then do nothing.
    FrmMain* main = nullptr;
    ConnectWindow* connect = nullptr;
    NewCharWindow* newChar = nullptr;
    MotdWindow* motd = nullptr;

    void ShowMessageBox(const std::string& text) override;
    void AppendChatLine(const std::string& text, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        bool bold) override;
    void SetMapName(const std::string& name) override;
    void SetDownloadLabelText(const std::string& text) override;
    void SetDownloadLabelVisible(bool visible) override;
    void SetMotdText(const std::string& text) override;
    void UnloadConnectDialog() override;
    void UnloadNewCharDialog() override;
    void ShowMainWindow() override;
    void ShowMotdWindow() override;
    void ResetConnectPointers() override;
};

} // namespace veyra
