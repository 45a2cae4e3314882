#pragma once
// The windows as the protocol sees them: server messages and connection events reach the widgets only
// through this class.
#include "net/ClientUi.h"

#include <functional>

class QWidget;

namespace veyra {

class ArenaWindow;
class ConnectWindow;
class FrmMain;
class MerchantWindow;
class MotdWindow;
class NewCharWindow;
class PlayerPanels;

// A modal box with the text shown as plain text, an OK button and the client's title.
void ShowPlainMessageBox(QWidget* parent, const std::string& text);

class WidgetUi : public ClientUi {
public:
    // Each window may be nullptr while the client is being put together; calls for it then do nothing.
    FrmMain* main = nullptr;
    ConnectWindow* connect = nullptr;
    NewCharWindow* newChar = nullptr;
    MotdWindow* motd = nullptr;
    PlayerPanels* player = nullptr;
    MerchantWindow* merchant = nullptr;
    ArenaWindow* arena = nullptr;

    void ShowMessageBox(const std::string& text) override;
    void AppendChatLine(const std::string& text, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        bool bold) override;
    void SetMapName(const std::string& name) override;
    void SetDownloadLabelText(const std::string& text) override;
    void SetDownloadLabelVisible(bool visible) override;
    void SetMotdText(const std::string& text) override;
    void UnloadConnectDialog() override;
    void UnloadNewCharDialog() override;
    void ShowEncryption(const std::string& description) override;
    void ShowMainWindow() override;
    void ShowMotdWindow() override;
    void ResetConnectPointers() override;
    void UpdateInventorySlotDisplay(int slot, int selectIt) override;
    void RefreshEquipmentLists() override;
    void SetQuickUseChoices(const std::array<int, 4>& choices) override;
    void UpdateVitalBars() override;
    void OpenMerchant(const std::string& name) override;
    void SetMerchantGoods(int entry, std::int16_t amount, std::int16_t objIndex, const std::string& name,
                          std::int32_t price, std::int16_t grh, const std::string& colourCode) override;
    void ShowArena() override;
    void AddArenaName(const std::string& name) override;
};

} // namespace veyra
