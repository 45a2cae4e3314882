#pragma once
// A long, varied stream of valid server messages for load tests and the dispatch benchmark: hundreds of
// characters walking, being made, changed and erased, objects dropped and picked up, chat, the user's
// place and the sounds of the place, and the player's own mirror: inventory slots, vitals, levels,
// attributes, the lock, quick-use choices, the merchant's goods and the arena list. Every message comes
// with what it must have changed once handled.
//
// The stream is cut into short windows, each closed by a chat line that names its window. No character,
// cell or value is touched twice inside one window, so when the chat line reaches the windows (the
// checker below stands in for them) every message of the window can be checked on its own, in whatever
// arrivals the bytes came.
#include "ClientCore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace veyra {
struct Audio;
struct Player;
struct ProtocolState;
struct World;
} // namespace veyra

namespace veyra::soak {

enum class Kind : std::uint8_t {
    Chat,
    MakeChar,
    EraseChar,
    MoveChar,
    ChangeChar,
    CharAction,
    MakeObject,
    EraseObject,
    PlaceUser,
    UserChar,
    MapName,
    MessageBox,
    UserNumber,
    Music,
    Ambient,
    InventorySlot,
    RefreshEquipment,
    QuickUse,
    Vitals,
    Levels,
    Attributes,
    Lock,
    OpenMerchant,
    MerchantGoods,
    OpenArena,
    ArenaName,
    Count
};
inline constexpr std::size_t KindCount = static_cast<std::size_t>(Kind::Count);
const char* KindName(Kind kind);

// What one message must have done. Fields by kind (see ServerStream.cpp). Messages with more values
// than fit here keep them in StreamData::numbers from `index` on.
struct Expectation {
    Kind kind = Kind::Chat;
    std::uint8_t small = 0; // heading, action, music mode, inventory slot, goods entry, lock value
    std::int32_t index = 0; // character index, Grh number, user number, chance, text number, numbers offset
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t a = 0;
    std::int16_t b = 0;
    std::int16_t c = 0;
    std::array<char, 8> code{}; // colour code, all zero for none
};

struct StreamData {
    std::string bytes;                      // every message followed by the terminator
    std::vector<Expectation> expected;      // one per message, in order
    std::vector<std::size_t> windowEnds;    // position in `expected` of each window's chat line
    std::array<std::uint64_t, KindCount> sent{};
    std::vector<std::string> mapNames;      // texts of the map-name messages, in order
    std::vector<std::string> boxTexts;      // texts of the message-box messages, in order
    std::vector<std::int32_t> numbers;      // the values of the player messages
    std::vector<std::string> experience;    // the four experience texts of each levels message
};

// About `messages` messages (the last window is completed), from a fixed seed. The stream starts by
// making `characters` characters and naming the user's own (index 1).
StreamData MakeStream(std::size_t messages, int characters, std::uint32_t seed);

// The name the stream gives object number objIndex (empty for 0, an empty slot); the names of the
// merchants and of the players in the arena.
std::string ItemName(int objIndex);
std::string MerchantName(int n);
std::string ArenaPlayerName(int n);

// The Grh number body `body` gives for the action word (0 Walk .. 9 PSI) and heading 1..6.
int BodyGrh(int body, int word, int heading);
inline constexpr int StreamBodies = 6;

// Writes Body.dat for the stream's bodies into folder (ending with '/'), points the world at it and
// fills its Grh index.
void PrepareWorld(World& world, const std::string& folder);

// Stands in for the windows and checks every window of the stream when its chat line arrives.
class StreamChecker : public test::QuietUi {
public:
    StreamChecker(const StreamData& stream, const World& world, const ProtocolState& protocol, const Audio& audio,
                  const Player& player);

    bool Done() const { return windowsSeen_ == stream_.windowEnds.size(); }
    std::size_t WindowsSeen() const { return windowsSeen_; }
    const std::array<std::uint64_t, KindCount>& Seen() const { return seen_; }
    std::uint64_t Failures() const { return failures_; }
    // The first few failures, for the report.
    const std::vector<std::string>& FailureTexts() const { return failureTexts_; }
    // Called after each window has been checked, with its number (0-based).
    std::function<void(std::size_t window)> onWindow;

    void ShowMessageBox(const std::string& text) override;
    void AppendChatLine(const std::string& text, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        bool bold) override;
    void SetMapName(const std::string& name) override;
    void UpdateInventorySlotDisplay(int slot, int selectIt) override;
    void RefreshEquipmentLists() override;
    void SetQuickUseChoices(const std::array<int, 4>& choices) override;
    void UpdateVitalBars() override;
    void OpenMerchant(const std::string& name) override;
    void SetMerchantGoods(int entry, std::int16_t amount, std::int16_t objIndex, const std::string& name,
                          std::int32_t price, std::int16_t grh, const std::string& colourCode) override;
    void ShowArena() override;
    void AddArenaName(const std::string& name) override;

private:
    // A goods entry as the merchant window was given it in the current window.
    struct Goods {
        bool given = false;
        std::int16_t amount = 0;
        std::int16_t objIndex = 0;
        std::string name;
        std::int32_t price = 0;
        std::int16_t grh = 0;
        std::string code;
    };

    void Fail(std::size_t position, const std::string& what);
    void Called(Kind kind) { ++calls_[static_cast<std::size_t>(kind)]; }
    void ClearWindowCalls();
    bool Check(const Expectation& e);
    bool CheckPlayer(const Expectation& e);

    const StreamData& stream_;
    const World& world_;
    const ProtocolState& protocol_;
    const Audio& audio_;
    const Player& player_;
    std::size_t windowsSeen_ = 0;
    std::size_t nextPosition_ = 0;
    // What reached the windows in the current window: the calls by the kind of message that makes them,
    // and the last arguments of each.
    std::array<std::uint32_t, KindCount> calls_{};
    std::string lastMapName_;
    std::string lastBoxText_;
    std::array<int, 21> slotSelect_{}; // by slot 1 to 20, the selection its display was given
    std::array<int, 4> quickUse_{};
    std::string merchantName_;
    std::array<Goods, 21> goods_{}; // by entry 1 to 20
    std::vector<std::string> arenaNames_;
    std::size_t arenaNamesChecked_ = 0;
    std::array<std::uint64_t, KindCount> seen_{};
    std::uint64_t failures_ = 0;
    std::vector<std::string> failureTexts_;
};

} // namespace veyra::soak
