// Map change and download, movement checks, passages between maps and wandering characters.
#include <gtest/gtest.h>

#include <algorithm>

#include <random>

#include "DevWorld.h"
#include "shell/Ini.h"
#include "shell/Numbers.h"

namespace veyra::devserver::test {
namespace {

// Rebuilds the cells a client would store from the download's cell messages.
MapFileData MapFromCells(const std::vector<std::string>& messages, std::int16_t version, std::int16_t even,
                         std::int16_t odd)
{
    // Worked example: "CMT5,5,0,1100,37" gives x 5, y 5 and blocked 0, and then one field per
    // layer whose first digit is the layer number counted from 1: layers[0] = 100 and layers[2] =
    // 7. Coordinates count from 1, and cells are stored row by row.
    MapFileData map;
    map.version = version;
    map.overlayEven = even;
    map.overlayOdd = odd;
    map.cells.resize(static_cast<std::size_t>(MapWidth * MapHeight));
    for (const std::string& m : messages) {
        // The SMT header and the EMT end marker are among the messages and carry no cell.
        if (m.compare(0, 3, "CMT") != 0)
            continue;
        const auto f = SplitFields(std::string_view(m).substr(3), ',');
        const int x = *ReadInteger(f.at(0));
        const int y = *ReadInteger(f.at(1));
        MapCellData& cell = map.cells.at(static_cast<std::size_t>((y - 1) * MapWidth + x - 1));
        cell.blocked = static_cast<std::uint8_t>(*ReadInteger(f.at(2)));
        for (std::size_t i = 3; i < f.size(); ++i)
            cell.layers.at(static_cast<std::size_t>(f[i][0] - '1')) = static_cast<std::int16_t>(*ReadInteger(f[i].substr(1)));
    }
    return map;
}

TEST(MapDownload, SendsEveryCellPacedByTheAcknowledgementsThenEnds)
{
    Harness h;
    const ConnId c = h.Connect();
    // Logging in ends with SCM, which names map 1 and version 3, the numbers the client must ask
    // for.
    h.Say(c, "(NTGH29 Ann,secret,1,,0.2.0");
    ASSERT_EQ(h.Take(c).back(), "SCM1,3");

    h.Say(c, "RMU2");  // not the map it was told
    h.Say(c, "RMU01"); // the number must come back exactly as sent
    h.Say(c, "RNT");   // nothing to acknowledge yet
    // None of the three starts the download or gets any answer.
    EXPECT_TRUE(h.Take(c).empty());

    h.Say(c, "RMU1");
    std::vector<std::string> all = h.Take(c);
    // RMU1 is answered with the SMT header and then DownloadWindow cells, sent before any
    // acknowledgement.
    ASSERT_EQ(all.size(), 1u + DownloadWindow);
    // SMT gives version, even overlay and odd overlay joined by dashes, the same three values
    // MapFromCells takes below.
    EXPECT_EQ(all[0], "SMT3-0-0");
    EXPECT_EQ(all[1], "CMT1,1,0,1100");
    // Until the map is loaded, a step is ignored.
    h.Say(c, "MOV1"); // not in the world yet
    EXPECT_TRUE(h.Take(c).empty());

    int acks = 0;
    // Each RNT releases at most one more cell, and the loop ends when EMT1 arrives; the limit of
    // 3000 stops the test if the end never comes.
    for (;;) {
        h.Say(c, "RNT");
        ++acks;
        const auto more = h.Take(c);
        all.insert(all.end(), more.begin(), more.end());
        if (!more.empty() && more.back() == "EMT1")
            break;
        ASSERT_LE(more.size(), 1u) << "one cell per acknowledgement";
        ASSERT_LT(acks, 3000);
    }
    // 2550 acknowledgements for 2550 cells, one each: the grid is 50 columns by 51 rows, with
    // (50,51) as the last cell.
    EXPECT_EQ(acks, 2550);
    EXPECT_EQ(CountMessages(all, "CMT"), 2550);
    EXPECT_EQ(FindMessage(all, "CMT5,5,"), "CMT5,5,0,1100,37");
    // The blocked flag of (20,20) is 1, matching the map file.
    EXPECT_EQ(FindMessage(all, "CMT20,20,"), "CMT20,20,1,1100");
    EXPECT_EQ(FindMessage(all, "CMT50,51,"), "CMT50,51,0,1100");
    // What a client stores from the download is the server's map file, byte for byte.
    EXPECT_EQ(SerializeMapFile(MapFromCells(all, 3, 0, 0)), SerializeMapFile(TestMap(1)));

    // Once EMT1 has been sent, a further acknowledgement gets no answer.
    h.Say(c, "RNT"); // one too many
    EXPECT_TRUE(h.Take(c).empty());
    h.Say(c, "DLM");
    const auto arrival = h.Take(c);
    ASSERT_FALSE(arrival.empty());
    // DLM brings the player into the world: first the map's name, and SUC3 comes last.
    EXPECT_EQ(arrival.front(), "SMNTown");
    EXPECT_EQ(arrival.back(), "SUC3");
}

TEST(MapDownload, ASecondMapIsOfferedWithItsOwnHeader)
{
    Harness h;
    // One step south of the passage at (30,30).
    const ConnId c = h.LoginAccount(Harness::MakeAccount("Ann", 1, {30, 31}));
    h.Take(c);
    h.Say(c, "MOV1"); // onto the passage at (30,30)
    EXPECT_EQ(h.Take(c), (std::vector<std::string>{"PLW1", "SCM2,5"}));
    h.Say(c, "RMU2");
    const auto header = h.Take(c);
    // Map 2's own version, 5, and its two overlays, 900 and 901, are in the header.
    EXPECT_EQ(header.front(), "SMT5-900-901");
}

TEST(MapDownload, AnOverlayBelowOneIsOfferedAsNone)
{
    Harness h;
    MapFileData arena = TestMap(2);
    // Any overlay below one is sent as 0, from -1 down to the lowest int16 value.
    arena.overlayEven = -1;
    arena.overlayOdd = -32768;
    ASSERT_TRUE(WriteFileAtomically(h.Folder() + "/Maps/Map2.map", SerializeMapFile(arena)));
    // Restart makes the game load the changed map file.
    h.Restart();
    const ConnId c = h.LoginAccount(Harness::MakeAccount("Ann", 1, {30, 31}));
    h.Say(c, "MOV1"); // onto the passage to map 2
    h.Take(c);
    h.Say(c, "RMU2");
    EXPECT_EQ(h.Take(c).front(), "SMT5-0-0");
}

struct Move {
    const char* command;
    Cell expected;
    // Set when a step is refused and the client is sent back to its old cell.
    bool corrected; // the server answered with the position it holds
};

TEST(Movement, TheServerChecksBlockedOccupiedAndLegalCells)
{
    Harness h;
    const ConnId ann = h.Create("Ann"); // at the start (25,25), index 3
    const ConnId bob = h.Create("Bob"); // next to her at (25,24), index 4
    ASSERT_EQ(h.game().CharacterByName("Bob")->at, (Cell{25, 24}));
    h.Take(ann);
    h.Take(bob);

    // Each step starts where the one before ended, and a refused step leaves Ann where she was.
    const Move moves[] = {
        {"MOV4", {25, 25}, true},  // (25,26) is blocked
        {"MOV1", {25, 25}, true},  // Bob stands on (25,24)
        {"MOV3", {26, 25}, false}, // south-east from an odd column stays on the row
        {"MOV6", {25, 25}, false}, // and back: north-west from an even column
        {"MOV2", {26, 24}, false},
        {"MOV6", {26, 24}, true},  // north-west from an even column is (25,24): Bob again
    };
    for (const Move& m : moves) {
        const Cell before = h.game().CharacterByName("Ann")->at;
        h.Say(ann, m.command);
        const auto mine = h.Take(ann);
        const auto theirs = h.Take(bob);
        const Cell now = h.game().CharacterByName("Ann")->at;
        EXPECT_EQ(now, m.expected) << m.command;
        if (m.corrected) {
            // A refused step answers only the mover, with SUP and the cell she was on before, and
            // Bob hears nothing.
            EXPECT_EQ(mine, (std::vector<std::string>{"SUP" + std::to_string(before.x) + "," + std::to_string(before.y)}))
                << m.command;
            EXPECT_TRUE(theirs.empty()) << m.command;
        } else {
            EXPECT_EQ(mine, (std::vector<std::string>{"PLW1"})) << m.command; // the step sound
            // An accepted step gives the mover PLW1 and tells Bob with MOC: Ann's index 3, the
            // direction digit taken from the command, then the new cell.
            EXPECT_EQ(theirs, (std::vector<std::string>{"MOC3," + std::string(m.command + 3) + "," +
                                                        std::to_string(now.x) + "," + std::to_string(now.y)}))
                << m.command;
        }
        // The lookup by cell must follow the move, and the old cell must be free again.
        ASSERT_EQ(h.game().CharacterAt(1, now)->name, "Ann");
        if (now != before)
            EXPECT_FALSE(h.game().CharacterAt(1, before)) << m.command;
    }
    // RPU asks for the position the server holds.
    h.Say(ann, "RPU");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"SUP26,24"}));
}

TEST(Movement, NeverLeavesTheLegalBand)
{
    Harness h;
    // Each account stands at one edge of the band: left, top and bottom right.
    const ConnId left = h.LoginAccount(Harness::MakeAccount("Lefty", 1, {6, 10}));
    const ConnId top = h.LoginAccount(Harness::MakeAccount("Toppy", 1, {21, 4}));
    const ConnId corner = h.LoginAccount(Harness::MakeAccount("Corny", 1, {45, 47}));
    // From these answers x 5 and 46 and y 3 and 48 lie outside the band, while x 6 and 45 and y 4
    // and 47 lie inside it.
    const struct {
        ConnId conn;
        const char* name;
        const char* command;
        Cell expected;
    } moves[] = {
        {left, "Lefty", "MOV5", {6, 10}},   // to (5,11)
        {left, "Lefty", "MOV6", {6, 10}},   // to (5,10)
        {left, "Lefty", "MOV1", {6, 9}},
        {top, "Toppy", "MOV1", {21, 4}},    // to (21,3)
        {top, "Toppy", "MOV2", {21, 4}},    // odd column: to (22,3)
        {top, "Toppy", "MOV3", {22, 4}},    // odd column: (22,4) is on the band's top row
        {corner, "Corny", "MOV3", {45, 47}}, // to (46,47)
        {corner, "Corny", "MOV4", {45, 47}}, // to (45,48)
        {corner, "Corny", "MOV6", {44, 46}},
    };
    for (const auto& m : moves) {
        h.Say(m.conn, m.command);
        EXPECT_EQ(h.game().CharacterByName(m.name)->at, m.expected) << m.name << " " << m.command;
    }
}

TEST(Movement, MalformedStepsAreIgnoredWithoutAnswer)
{
    Harness h;
    const ConnId ann = h.Create("Ann");
    h.Take(ann);
    // Besides the malformed MOV forms, the download commands and RPU with an argument are ignored
    // when no download is in progress.
    for (const char* m : {"MOV", "MOV0", "MOV7", "MOV-1", "MOV 1", "MOV1 ", "MOV1.0", "MOV12", "MOV99999999999", "MOVx",
                          "mov1", "RPU1", "DLM", "RNT", "RMU1"}) {
        h.Say(ann, m);
        EXPECT_TRUE(h.Take(ann).empty()) << m;
        EXPECT_EQ(h.game().CharacterByName("Ann")->at, (Cell{25, 25})) << m;
    }
}

TEST(Movement, APassageLeadsToTheOtherMapNextToABlockedTarget)
{
    Harness h;
    // Bob stands beside the passage to watch Ann leave, and Cy waits on map 2 to watch her arrive.
    const ConnId bob = h.LoginAccount(Harness::MakeAccount("Bob", 1, {31, 31}));
    const ConnId ann = h.LoginAccount(Harness::MakeAccount("Ann", 1, {30, 31}));
    const ConnId cy = h.LoginAccount(Harness::MakeAccount("Cy", 2, {22, 22}));
    h.Take(bob);
    h.Take(cy);
    h.Take(ann);
    const int annIndex = h.game().CharacterByName("Ann")->index;

    h.Say(ann, "MOV1");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"PLW1", "SCM2,5"}));
    // Bob sees her step onto the passage and vanish; Cy sees her arrive.
    const std::string i = std::to_string(annIndex);
    // Bob sees her step onto (30,30) and then ERC, which removes her character from his view.
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"MOC" + i + ",1,30,30", "ERC" + i}));
    const auto view = h.game().CharacterByName("Ann");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->map, 2);
    EXPECT_EQ(view->at, (Cell{20, 19})); // (20,20) is blocked: the nearest free cell
    // Cy is told where Ann arrives: her index on the cell next to the blocked target.
    EXPECT_EQ(h.Take(cy), (std::vector<std::string>{"MAC20,19," + i + ",11,,1"}));

    h.Say(ann, "MOV1"); // still loading the map
    EXPECT_TRUE(h.Take(ann).empty());
    h.Say(ann, "DLM");
    const auto arrival = h.Take(ann);
    EXPECT_EQ(arrival.front(), "SMNArena");
    // The arrival also lists Cy's character, who was on map 2 before Ann came.
    EXPECT_EQ(FindMessage(arrival, "SMG"), "SMG2-3-4-5");
    EXPECT_EQ(FindMessage(arrival, "MAC22,22"), "MAC22,22," + std::to_string(h.game().CharacterByName("Cy")->index) +
                                                    ",11,,4");
    EXPECT_EQ(CountMessages(arrival, "MOB"), 0);
    h.Say(ann, "MOV4");
    EXPECT_EQ(h.game().CharacterByName("Ann")->at, (Cell{20, 19})); // (20,20) stays blocked
}

TEST(Movement, WanderersStayNearHomeOnLegalFreeCells)
{
    // A fixed seed makes the wanderer's steps the same on every run.
    std::mt19937 engine(7);
    // The harness draws its random numbers from this function, which returns values from 0 up to
    // 1.
    Harness h([&engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(engine); });
    // Ann stands next to the wanderer's home at (40,40), so she sees every step, and her cell is
    // one the wanderer must avoid.
    const ConnId ann = h.LoginAccount(Harness::MakeAccount("Ann", 1, {41, 40})); // beside the wanderer
    h.Take(ann);
    Cell at{40, 40};
    int moves = 0;
    for (int tick = 0; tick < 400; ++tick) {
        h.Tick();
        for (const std::string& m : h.Take(ann)) {
            // Only the wanderer, index 1, moves, so each message must be one of its MOC steps.
            ASSERT_EQ(m.compare(0, 5, "MOC1,"), 0) << m;
            const auto f = SplitFields(std::string_view(m).substr(3), ',');
            const Cell to{*ReadInteger(f[2]), *ReadInteger(f[3])};
            // The reported direction must lead from the last known cell to the reported one.
            ASSERT_EQ(StepFrom(at, *ReadInteger(f[1])), to);
            ASSERT_TRUE(InLegalBand(to));
            ASSERT_NE(to, (Cell{41, 40})); // Ann's cell
            ASSERT_LE(HexDistance(to, {40, 40}), 5);
            at = to;
            ++moves;
        }
        // The server's position must match the last reported step, so no step goes unreported.
        ASSERT_EQ(h.game().CharacterByName("Drifter")->at, at);
    }
    // More than 50 steps in 400 ticks shows that it really wanders.
    EXPECT_GT(moves, 50);
}

TEST(Actions, SittingLocksAndTurningShowsTheNewHeading)
{
    Harness h;
    const ConnId ann = h.Create("Ann");
    const ConnId bob = h.Create("Bob");
    h.Take(ann);
    h.Take(bob);
    h.Say(ann, "SIT");
    // Both players see Ann sit, and only Ann gets SLK1, which locks her client.
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"SCA3,9", "SLK1"}));
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"SCA3,9"}));
    // While she sits, these commands are ignored without an answer.
    for (const char* m : {"MOV3", "GET", "DRP1,1", "ATT"})
        h.Say(ann, m);
    EXPECT_TRUE(h.Take(ann).empty());
    EXPECT_EQ(h.game().CharacterByName("Ann")->at, (Cell{25, 25}));
    h.Say(ann, "SIT");
    // A second SIT stands her up and unlocks her, and after that a step works again.
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"SCA3,10", "SLK0"}));
    h.Say(ann, "MOV3");
    EXPECT_EQ(h.game().CharacterByName("Ann")->at, (Cell{26, 25}));
    h.Take(ann);
    h.Take(bob);

    // Turning reaches Ann as well as Bob: '>' sets the heading to 4, each '<' lowers it by one,
    // and from 1 it wraps round to 6.
    h.Say(ann, ">");
    EXPECT_EQ(h.Take(bob), (std::vector<std::string>{"CHC3,11,,4"}));
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"CHC3,11,,4"}));
    h.Say(ann, "<");
    h.Say(ann, "<");
    h.Say(ann, "<");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"CHC3,11,,3", "CHC3,11,,2", "CHC3,11,,1"}));
    h.Say(ann, "<");
    EXPECT_EQ(h.Take(ann), (std::vector<std::string>{"CHC3,11,,6"}));
}

TEST(Actions, APlayerWhoArrivesSeesWhoIsSitting)
{
    Harness h;
    const ConnId ann = h.Create("Ann"); // index 3
    h.Say(ann, "SIT");
    h.Take(ann);
    const ConnId bob = h.Create("Bob");
    const auto arrival = h.Take(bob);
    // Find where Ann's character is made in Bob's arrival messages, at (25,25) with index 3.
    const auto made = std::find(arrival.begin(), arrival.end(), FindMessage(arrival, "MAC25,25,3,"));
    ASSERT_NE(made, arrival.end());
    // Ann still sits: Bob's client must show her so after making her character.
    EXPECT_NE(std::find(made, arrival.end(), "SCA3,9"), arrival.end());
}

} // namespace
} // namespace veyra::devserver::test
