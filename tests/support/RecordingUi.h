/*
 * RecordingUi turns each ClientUi call into data in public members, so a test can drive the
 * protocol and then read back what the windows were asked to do. Message boxes, chat lines, map
 * names and download label texts each keep every call in the order made. The label visibility and
 * the message-of-the-day text keep only the latest value. Window changes, panel updates and
 * trading calls share one events list of strings, so their order relative to each other can be
 * checked.
 */
#pragma once
// A ClientUi that records what the protocol asked of the windows, for tests without widgets.
#include "net/ClientUi.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace veyra::test {

// The defaulted == compares text, all three colour bytes and bold, so recorded lines can be
// matched against expected ones by value.
struct ChatLine {
    std::string text;
    std::uint8_t red = 0, green = 0, blue = 0;
    bool bold = false;
    bool operator==(const ChatLine&) const = default;
};

class RecordingUi : public ClientUi {
public:
    std::vector<std::string> messageBoxes;
    std::vector<ChatLine> chatLines;
    std::vector<std::string> mapNames;
    std::vector<std::string> downloadLabelTexts;
    bool downloadLabelVisible = false;
    std::string motdText;
    // The window changes and pointer resets, in order: "UnloadConnectDialog", "ShowMainWindow", ...
    std::vector<std::string> events;

    void ShowMessageBox(const std::string& text) override { messageBoxes.push_back(text); }
    void AppendChatLine(const std::string& text, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        bool bold) override
    {
        chatLines.push_back({text, red, green, blue, bold});
    }
    void SetMapName(const std::string& name) override { mapNames.push_back(name); }
    void SetDownloadLabelText(const std::string& text) override { downloadLabelTexts.push_back(text); }
    // Only the last value is kept: a test sees whether the label ended up shown, not how many
    // times it was toggled.
    void SetDownloadLabelVisible(bool visible) override { downloadLabelVisible = visible; }
    void SetMotdText(const std::string& text) override { motdText = text; }
    void UnloadConnectDialog() override { events.emplace_back("UnloadConnectDialog"); }
    void UnloadNewCharDialog() override { events.emplace_back("UnloadNewCharDialog"); }
    void ShowEncryption(const std::string& description) override { events.push_back("ShowEncryption " + description); }
    void ShowMainWindow() override { events.emplace_back("ShowMainWindow"); }
    void ShowMotdWindow() override { events.emplace_back("ShowMotdWindow"); }
    void ResetConnectPointers() override { events.emplace_back("ResetConnectPointers"); }

    // The player's panels and the trading windows, recorded as "Name arguments..." in events.
    void UpdateInventorySlotDisplay(int slot, int selectIt) override
    {
        // Slot 3 with selectIt 1, for example, is recorded as "UpdateInventorySlotDisplay 3 1".
        events.push_back("UpdateInventorySlotDisplay " + std::to_string(slot) + " " + std::to_string(selectIt));
    }
    void RefreshEquipmentLists() override { events.emplace_back("RefreshEquipmentLists"); }
    void SetQuickUseChoices(const std::array<int, 4>& choices) override
    {
        // All four choices follow, each after one space: choices 1, 2, 0, 5 give
        // "SetQuickUseChoices 1 2 0 5".
        std::string event = "SetQuickUseChoices";
        for (const int slot : choices)
            event += " " + std::to_string(slot);
        events.push_back(event);
    }
    void UpdateVitalBars() override { events.emplace_back("UpdateVitalBars"); }
    void OpenMerchant(const std::string& name) override { events.push_back("OpenMerchant " + name); }
    void SetMerchantGoods(int entry, std::int16_t amount, std::int16_t objIndex, const std::string& name,
                          std::int32_t price, std::int16_t grh, const std::string& colourCode) override
    {
        // Arguments are joined by single spaces in parameter order, the numbers in decimal and the
        // colour code appended as given.
        events.push_back("SetMerchantGoods " + std::to_string(entry) + " " + std::to_string(amount) + " " +
                         std::to_string(objIndex) + " " + name + " " + std::to_string(price) + " " +
                         std::to_string(grh) + " " + colourCode);
    }
    void ShowArena() override { events.emplace_back("ShowArena"); }
    void AddArenaName(const std::string& name) override { events.push_back("AddArenaName " + name); }
};

} // namespace veyra::test
