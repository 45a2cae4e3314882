// Bytes from the server as the client receives them: cut into arrivals, through the session's receive
// path into the whole dispatcher, with the world, the player, the sound state and the protocol state
// behind it and the test recorder in place of the windows. While a message box is "open", the next arrival comes in,
// as it does under a modal box in the game.
#include "FuzzSupport.h"

#include "ClientCore.h"
#include "RecordingUi.h"

#include "net/Framing.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <string_view>

namespace {

using namespace veyra;

// Writes of the client are checked and counted, never sent.
class FakeSocket : public SocketPort {
public:
    void Connect(const std::string&, int) override {}
    void Write(std::string_view bytes) override
    {
        VEYRA_FUZZ_CHECK(!bytes.empty() && bytes.size() <= MaxFramedLength);
        VEYRA_FUZZ_CHECK(bytes.back() == MessageTerminator);
        VEYRA_FUZZ_CHECK(bytes.find(MessageTerminator) == bytes.size() - 1);
        ++writes;
    }
    std::size_t writes = 0;
};

struct Feeder;

// The recorder, except that a message box lets the next arrival in before it "closes".
class ModalUi : public test::RecordingUi {
public:
    void ShowMessageBox(const std::string& text) override;
    Feeder* feeder = nullptr;
};

struct Feeder {
    std::string_view rest;
    std::size_t turn = 0;
    ProtocolSession* session = nullptr;

    // Arrival sizes cycle through these, starting where the input's length points, so that messages are
    // cut at every kind of place.
    bool DeliverNext()
    {
        static constexpr std::array<std::size_t, 8> sizes = {1, 2, 3, 7, 16, 64, 300, 4096};
        if (rest.empty())
            return false;
        const std::size_t n = std::min(rest.size(), sizes[turn++ % sizes.size()]);
        const std::string_view arrival = rest.substr(0, n);
        rest.remove_prefix(n);
        session->OnSocketData(arrival);
        return true;
    }
};

void ModalUi::ShowMessageBox(const std::string& text)
{
    test::RecordingUi::ShowMessageBox(text);
    if (feeder != nullptr)
        feeder->DeliverNext();
}

struct Client {
    std::string folder = veyra::fuzz::ScratchFolder();
    test::ClientCore core{folder};
    FakeSocket socket;
    ModalUi ui;
    std::size_t programsStarted = 0;

    Client()
    {
        // Bodies 1 and 2 with a few keys, and a Grh index of stills and one animation.
        veyra::fuzz::WriteScratchFile("Body.dat", "[BODY1]\r\nWalk1=1\r\nWalk3=2\r\nStand4=5\r\n[BODY2]\r\nPSI6=3\r\n");
        core.world->Bodies.SetFile(folder + "Body.dat");
        std::string dat(10, '\0');
        auto word = [&](int v) {
            dat.push_back(static_cast<char>(v & 0xFF));
            dat.push_back(static_cast<char>((v >> 8) & 0xFF));
        };
        for (int grh = 1; grh <= 4; ++grh)
            for (int v : {grh, 1, 1, 0, 0, 50, 50})
                word(v);
        for (int v : {5, 3, 1, 2, 3, 2, 0})
            word(v);
        if (!ParseGrhData(core.world->Grh, dat, 100).Ok)
            std::abort();

        core.connection.Socket = &socket;
        core.context.ui = &ui;
        core.context.version = {0, 2, 0};
        core.context.startProgram = [this](const std::string&) { ++programsStarted; };
    }

    // Everything back to a fresh, connected session; the Grh index and the body file stay.
    void Reset()
    {
        core.Reset();
        Settings& settings = core.settings;
        settings.SoundFolder = folder + "Sound/";
        settings.MapsFolder = folder + "Maps/";
        std::error_code ignored;
        std::filesystem::remove_all(settings.MapsFolder, ignored);
        std::filesystem::create_directory(settings.MapsFolder, ignored);
        core.connection.Connected = true;
        ui.messageBoxes.clear();
        ui.chatLines.clear();
        ui.mapNames.clear();
        ui.downloadLabelTexts.clear();
        ui.events.clear();
        ui.motdText.clear();
    }

    void CheckInvariants() const
    {
        VEYRA_FUZZ_CHECK(core.connection.Receive.ReceiveRemainder.size() <= MaxReceiveRemainder);
        VEYRA_FUZZ_CHECK(core.clientRunning);
        for (int index = 1; index <= MaxChars; ++index) {
            const CharacterSlot& slot = core.world->Chars[index];
            if (slot.Active != 0)
                VEYRA_FUZZ_CHECK(WorldGrid::Contains(slot.Pos.X, slot.Pos.Y));
        }
        for (const CellWalk& cell : core.world->Grid.Walks)
            VEYRA_FUZZ_CHECK(cell.CharIndex >= 0 && cell.CharIndex <= MaxChars);
        // The server chooses map numbers, never file names: only the map files themselves may appear.
        static const std::regex mapFile("Map-?[0-9]+\\.map");
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(core.settings.MapsFolder, ignored))
            VEYRA_FUZZ_CHECK(std::regex_match(entry.path().filename().string(), mapFile));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Client* client = new Client(); // kept for the whole run, like the client's own tables
    client->Reset();
    Feeder feeder{std::string_view(reinterpret_cast<const char*>(data), size), size % 8, &client->core.session};
    client->ui.feeder = &feeder;
    while (feeder.DeliverNext()) {
    }
    client->ui.feeder = nullptr;
    client->CheckInvariants();
    return 0;
}
