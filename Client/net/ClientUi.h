#pragma once
// What server messages and connection events may do to the windows. The widgets implement it; tests
// implement it with a recorder. Texts are the wire's 8-bit characters and are always shown as plain text.
#include <array>
#include <cstdint>
#include <string>

namespace veyra {

class ClientUi {
public:
    virtual ~ClientUi() = default;

    // A modal box with the text, an OK button and the client's title; returns once OK is pressed.
    virtual void ShowMessageBox(const std::string& text) = 0;

    // Adds the text as a new line of the chat box in that colour, bold or not, and keeps it in view.
    virtual void AppendChatLine(const std::string& text, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                bool bold) = 0;

    // The caption of the map-name banner.
    virtual void SetMapName(const std::string& name) = 0;

    // The map download label over the map view (MainViewLbl): its caption, and whether it shows.
    virtual void SetDownloadLabelText(const std::string& text) = 0;
    virtual void SetDownloadLabelVisible(bool visible) = 0;

    // The whole message of the day, written into its window's text box when that window exists.
    virtual void SetMotdText(const std::string& text) = 0;

    // The window change once the connection is made, in this order.
    virtual void UnloadConnectDialog() = 0;
    virtual void UnloadNewCharDialog() = 0;
    // Only for an encrypted connection, before the main window shows: how it is encrypted ("TLS 1.3").
    virtual void ShowEncryption(const std::string& /*description*/) {}
    virtual void ShowMainWindow() = 0;
    virtual void ShowMotdWindow() = 0;

    // A failed attempt that the player may retry: the connect and creation windows take clicks again.
    virtual void ResetConnectPointers() = 0;

    // The player's panels and the trading and duel windows. A user interface without them ignores these.
    // Inventory slot 1 to 20 has just been written: its label goes to the lists; selectIt above 0 selects
    // it in the inventory list as a click would.
    virtual void UpdateInventorySlotDisplay(int /*slot*/, int /*selectIt*/) {}
    virtual void RefreshEquipmentLists() {}
    // The quick-use choices for F1 to F4: slot numbers, 0 for none. Made by the program: nothing is sent.
    virtual void SetQuickUseChoices(const std::array<int, 4>& /*choices*/) {}
    virtual void UpdateVitalBars() {}
    // The merchant window, shown with the caption "Buy/Sell from " and the name.
    virtual void OpenMerchant(const std::string& /*name*/) {}
    // Goods entry 1 to 20 of the merchant, stored and written into the buy list.
    virtual void SetMerchantGoods(int /*entry*/, std::int16_t /*amount*/, std::int16_t /*objIndex*/,
                                  const std::string& /*name*/, std::int32_t /*price*/, std::int16_t /*grh*/,
                                  const std::string& /*colourCode*/)
    {
    }
    // The arena window, shown with its list as it is; and a name added as its last entry.
    virtual void ShowArena() {}
    virtual void AddArenaName(const std::string& /*name*/) {}
};

} // namespace veyra
