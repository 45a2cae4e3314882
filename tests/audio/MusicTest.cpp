/*
 * Tests the music functions with a FakeMidiPlayer and a ScriptedRandom. Each test picks a mode and
 * three pieces with SetMusic, moves on with NextMusic or MusicStatusTick, and compares the
 * commands from Given with PlayCommands for the expected piece. Because the scripted random fails
 * the test on any draw it was not given, each case also fixes how many numbers a step may draw.
 */
#include "AudioTestSupport.h"

#include "audio/Music.h"

#include <optional>

namespace veyra {
namespace {

using namespace veyra::test;

class AudioMusic : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.SoundFolder = "/game/Sounds/";
        auto fake = std::make_unique<FakeMidiPlayer>();
        player = fake.get();
        audio.Player = std::move(fake);
        // The source shares its queue with random, so values pushed later reach audio.Random.
        audio.Random = random.Source();
    }

    // The commands given since the last call.
    std::vector<std::string> Given()
    {
        std::vector<std::string> out;
        out.swap(player->commands);
        return out;
    }

    static std::vector<std::string> Plays(int piece)
    {
        // Piece n plays "/game/Sounds/Mus<n>.mid", matching the fixture's folder.
        return PlayCommands("/game/Sounds/Mus" + std::to_string(piece) + ".mid");
    }

    Settings settings;
    Audio audio;
    FakeMidiPlayer* player = nullptr;
    ScriptedRandom random;
};

struct Step {
    std::vector<double> draws; // what the step draws
    int piece;                 // the piece that plays, 0 for none
};

struct ModeCase {
    std::uint8_t mode;
    Step onSetMusic;
    // Steps run in order after SetMusic, each a call to NextMusic.
    std::vector<Step> onNextMusic;
};

TEST_F(AudioMusic, EveryModeFollowsItsRuleAtTheStartAndAtEachEnd)
{
    // Tracing mode 2: SetMusic draws 0.5 and plays 6, then 0.9 plays 7 and 0.1 plays 5. Mode 3
    // plays again only on the draws 0.0 and 0.002, not on 0.5 or 0.999. Modes 0, 5 and 255 draw
    // nothing and play piece 5 only at the start.
    const std::vector<ModeCase> cases = {
        {1, {{}, 5}, {{{}, 5}, {{}, 5}}},
        {2, {{0.5}, 6}, {{{0.9}, 7}, {{0.9}, 7}, {{0.1}, 5}}},
        {3, {{}, 5}, {{{0.5}, 0}, {{0.999}, 0}, {{0.0}, 5}, {{0.002}, 5}}},
        {4, {{0.99}, 7}, {{{0.5}, 0}, {{0.0, 0.4}, 6}, {{0.3}, 0}, {{0.0, 0.0}, 5}}},
        {0, {{}, 5}, {{{}, 0}, {{}, 0}}},
        {5, {{}, 5}, {{{}, 0}}},
        {255, {{}, 5}, {{{}, 0}}},
    };
    for (const ModeCase& c : cases) {
        // Labels any failure with the mode being checked.
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
        auto check = [&](const Step& step, auto action) {
            *random.draws = 0;
            for (double d : step.draws)
                random.Push({d});
            action();
            EXPECT_EQ(*random.draws, static_cast<int>(step.draws.size()));
            // A piece of 0 expects no commands at all.
            EXPECT_EQ(Given(), step.piece ? Plays(step.piece) : std::vector<std::string>{});
        };
        // The fixture's audio is reused, so each mode starts from the state the previous case
        // left.
        check(c.onSetMusic, [&] { SetMusic(audio, settings, c.mode, 5, 6, 7); });
        for (const Step& step : c.onNextMusic)
            check(step, [&] { NextMusic(audio, settings); });
    }
}

TEST_F(AudioMusic, TheEndOfAPieceIsSeenOnTheStatusTick)
{
    SetMusic(audio, settings, 1, 5, 6, 7);
    Given();
    // The piece is not at its end, so the tick sends nothing.
    MusicStatusTick(audio, settings);
    EXPECT_TRUE(Given().empty()); // still playing

    player->atEnd = true;
    // In mode 1 the end of the piece replays piece 5.
    MusicStatusTick(audio, settings);
    EXPECT_EQ(Given(), Plays(5));

    // In a rare mode the draw is repeated on every tick while the finished piece stays open.
    SetMusic(audio, settings, 3, 8, 6, 7);
    Given();
    // Three values for three ticks: 0.5 and 0.7 play nothing, while 0.0 plays piece 8.
    random.Push({0.5, 0.7, 0.0});
    MusicStatusTick(audio, settings);
    MusicStatusTick(audio, settings);
    EXPECT_TRUE(Given().empty());
    MusicStatusTick(audio, settings);
    EXPECT_EQ(Given(), Plays(8));

    settings.NoMusic = 1;
    MusicStatusTick(audio, settings); // ignored while music is off; nothing is drawn
    EXPECT_TRUE(Given().empty());
}

TEST_F(AudioMusic, SwitchingMusicOffAndOnRestartsTheCurrentPiece)
{
    // As in the table, 0.9 selects the third piece in mode 2.
    random.Push({0.9});
    SetMusic(audio, settings, 2, 5, 6, 7);
    EXPECT_EQ(Given(), Plays(7));

    settings.NoMusic = 1;
    // StopMusic sends Stop and then Close.
    StopMusic(audio);
    EXPECT_EQ(Given(), (std::vector<std::string>{"Stop", "Close"}));

    // A selection that arrives while music is off is kept and heard when music comes back.
    random.Push({0.0});
    SetMusic(audio, settings, 4, 9, 10, 11);
    EXPECT_TRUE(Given().empty());

    settings.NoMusic = 0;
    ResumeMusic(audio, settings);
    EXPECT_EQ(Given(), Plays(9));
    // The mode of the selection made while music was off is kept.
    EXPECT_EQ(audio.MusicMode, 4);
}

TEST_F(AudioMusic, StartUpSelectionPlaysMus1WhenMusicIsOn)
{
    settings.NoMusic = 1;
    // With music off, StartMusic plays nothing and leaves the index at 0, meaning no selection.
    StartMusic(audio, settings);
    EXPECT_TRUE(Given().empty());
    EXPECT_EQ(audio.MusicIndex, 0);

    // Music switched on with no selection yet starts the start-up selection.
    settings.NoMusic = 0;
    ResumeMusic(audio, settings);
    EXPECT_EQ(Given(), Plays(1));
    EXPECT_EQ(audio.MusicMode, 1);
    // The start-up selection is mode 1 with every piece set to 1.
    EXPECT_EQ(audio.MusicPieces, (std::array<std::int16_t, 3>{1, 1, 1}));
    EXPECT_EQ(audio.MusicIndex, 1);

    // A fresh Audio with music on, since NoMusic is 0 here, plays Mus1 at once.
    Audio fresh;
    auto fake = std::make_unique<FakeMidiPlayer>();
    FakeMidiPlayer* freshPlayer = fake.get();
    fresh.Player = std::move(fake);
    StartMusic(fresh, settings);
    EXPECT_EQ(freshPlayer->commands, Plays(1));

    // Without a selection there is no current piece to play.
    Audio none;
    none.Player = std::make_unique<FakeMidiPlayer>();
    // With MusicIndex at 0 there is no current piece, so nothing is sent.
    PlayCurrentPiece(none, settings);
    EXPECT_TRUE(static_cast<FakeMidiPlayer*>(none.Player.get())->commands.empty());
}

TEST_F(AudioMusic, VolumeWords)
{
    // 16000 times 2 is 32000, or 0x7D00, written in each half; 32767 gives 0xFFFE in the same way.
    EXPECT_EQ(VolumeWordFromBar(16000), 0x7D007D00u);
    EXPECT_EQ(VolumeWordFromBar(32767), 0xFFFEFFFEu);
    EXPECT_EQ(VolumeWordFromBar(0), 0u);
    EXPECT_EQ(VolumeWordToBar(0), 0);
    // Every bar value must survive the round trip; ASSERT stops at the first failure rather than
    // reporting up to 32768.
    for (int p = 0; p <= 32767; ++p)
        ASSERT_EQ(VolumeWordToBar(VolumeWordFromBar(p)), p);
    // Only the high half (the right channel) counts when reading a word back.
    EXPECT_EQ(VolumeWordToBar(0x7D000000u), 16000);

    SetMidiVolume(audio, 16000);
    EXPECT_EQ(audio.MidiVolume, 0x7D007D00u);
    EXPECT_EQ(Given(), (std::vector<std::string>{"Volume 7D007D00"}));
}

TEST_F(AudioMusic, WithoutAPlayerNothingHappens)
{
    Audio silent;
    SetMusic(silent, settings, 1, 1, 2, 3);
    MusicStatusTick(silent, settings);
    StopMusic(silent);
    SetMidiVolume(silent, 100);
    // Without a player the state still changes: the index is set and the volume word is stored.
    EXPECT_EQ(silent.MusicIndex, 1);
    EXPECT_EQ(silent.MidiVolume, VolumeWordFromBar(100));
}

} // namespace
} // namespace veyra
