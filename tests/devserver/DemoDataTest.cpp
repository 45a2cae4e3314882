// The demo data generator's real world, when the build has made it: the server must read all of it and a
// player must be able to enter it and use its passages.
#include <gtest/gtest.h>

#include <filesystem>

#include "DevWorld.h"

namespace veyra::devserver::test {
namespace {

std::string DemoFolder()
{
    // VEYRA_GAME_DIR is a string literal joined with "/server" at compile time.
    return VEYRA_GAME_DIR "/server";
}

TEST(DemoData, LoadsWithoutProblemsAndAPlayerCanEnter)
{
    // Stopping here gives one clear failure when the build has not produced the demo data.
    ASSERT_TRUE(std::filesystem::exists(DemoFolder() + "/World.ini")) << "no demo data in " << DemoFolder();
    std::vector<std::string> log;
    std::string error;
    auto world = LoadWorld(DemoFolder(), [&](const std::string& line) { log.push_back(line); }, error);
    ASSERT_TRUE(world) << error;
    // Every line logged while loading counts as a failure, so warnings also fail the test.
    for (const std::string& line : log)
        ADD_FAILURE() << "the demo data has a problem: " << line;

    for (const auto& [number, map] : world->maps) {
        for (const ExitDef& exit : map.exits) {
            const std::string where = "exit at " + std::to_string(exit.at.x) + "," + std::to_string(exit.at.y) +
                                      " on map " + std::to_string(number);
            EXPECT_TRUE(InLegalBand(exit.at)) << where << " cannot be reached";
            EXPECT_FALSE(map.file.Blocked(exit.at)) << where << " is blocked";
            // at() throws when an exit names a map that was not loaded, and the test then fails on
            // the exception.
            const MapDef& to = world->maps.at(exit.toMap);
            EXPECT_TRUE(InLegalBand(exit.to) && !to.file.Blocked(exit.to)) << where << " leads onto a closed cell";
        }
    }
    const MapDef& start = world->maps.at(world->startMap);
    EXPECT_TRUE(InLegalBand(world->start) && !start.file.Blocked(world->start)) << "the start cell is closed";

    // A player enters and sees every character placed on the start map.
    TempFolder accountsFolder;
    Database db(nullptr);
    ASSERT_TRUE(db.Open(accountsFolder.File("Server.db")));
    std::vector<std::string> gameLog;
    WorldDef copy = *world;
    // Lines the game logs while starting up are failures too.
    Game game(std::move(copy), db, FixedRandom({0.5}), [&](const std::string& l) { gameLog.push_back(l); });
    for (const std::string& line : gameLog)
        ADD_FAILURE() << line;
    game.Connect(1);
    game.Receive(1, "(NTGH29 Walker,secret,2,01020304,0.2.0");
    // Pending work is finished before "DLM", so the new character exists when the map load is
    // answered.
    game.FinishPendingWork();
    game.Receive(1, "DLM");
    std::vector<std::string> sent;
    for (Output& o : game.TakeOutput()) {
        EXPECT_FALSE(o.close) << "refused";
        sent.push_back(o.text);
    }
    EXPECT_EQ(FindMessage(sent, "SMN"), "SMN" + start.name);
    int made = 0;
    for (const NpcDef& n : world->npcs)
        made += n.map == world->startMap;
    for (const MerchantDef& m : world->merchants)
        made += m.map == world->startMap;
    // One "MAC" is expected for each NPC and merchant on the start map, plus one for the entering
    // player.
    EXPECT_EQ(CountMessages(sent, "MAC"), made + 1);
}

} // namespace
} // namespace veyra::devserver::test
