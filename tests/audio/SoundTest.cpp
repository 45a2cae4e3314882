#include "AudioTestSupport.h"

#include "audio/Music.h"
#include "audio/Sound.h"

namespace veyra {
namespace {

using namespace veyra::test;

// A sound folder holding Snd0.wav .. Snd20.wav, each an 8-bit wave whose samples all equal its number,
// and an audio state playing into a fake device.
class AudioSlots : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int n = 0; n <= 20; ++n)
            WriteFile(dir.Path() / ("Snd" + std::to_string(n) + ".wav"),
                      PcmWave(1, 8000, 8, std::string(16, static_cast<char>(n))));
        settings.SoundFolder = dir.Folder();
        auto fake = std::make_unique<FakeWaveDevice>();
        device = fake.get();
        audio.Device = std::move(fake);
        audio.Random = random.Source();
    }

    // Which sound number each slot holds, -1 for an empty slot.
    std::vector<int> Slots() const
    {
        std::vector<int> out;
        for (int slot = 0; slot < SoundSlotCount; ++slot) {
            int held = -1;
            if (audio.SoundBuffers[slot])
                for (const auto& sound : device->created)
                    if (sound->slot == slot && !sound->released)
                        held = sound->firstSample;
            out.push_back(held);
        }
        return out;
    }

    void EndSoundInSlot(int slot)
    {
        for (const auto& sound : device->created)
            if (sound->slot == slot && !sound->released)
                sound->playing = false;
    }

    TempDir dir;
    Settings settings;
    Audio audio;
    FakeWaveDevice* device = nullptr;
    ScriptedRandom random;
};

TEST_F(AudioSlots, NineSoundsInABurstPlayEightAndDropTheNinth)
{
    for (int n = 1; n <= 9; ++n)
        PlaySoundNumber(audio, settings, n);
    EXPECT_EQ(Slots(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(device->created.size(), 8u);
    for (const auto& sound : device->created)
        EXPECT_TRUE(sound->playing);
}

TEST_F(AudioSlots, ASlotFreesOnlyOnTheTickAfterItsSoundEnded)
{
    for (int n = 1; n <= 8; ++n)
        PlaySoundNumber(audio, settings, n);
    EndSoundInSlot(3);

    // Ended but not yet reclaimed: the slot is still taken.
    PlaySoundNumber(audio, settings, 9);
    EXPECT_EQ(Slots(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    AmbientTick(audio, settings);
    EXPECT_EQ(Slots(), (std::vector<int>{1, 2, 3, -1, 5, 6, 7, 8}));
    EXPECT_TRUE(device->created[3]->released);
    EXPECT_FALSE(device->created[2]->released); // still playing: left alone

    PlaySoundNumber(audio, settings, 9);
    EXPECT_EQ(Slots(), (std::vector<int>{1, 2, 3, 9, 5, 6, 7, 8}));
}

TEST_F(AudioSlots, WithSoundsOffFinishedBuffersStayUntilSoundsAreOnAgain)
{
    PlaySoundNumber(audio, settings, 1);
    PlaySoundNumber(audio, settings, 2);
    settings.NoSound = 1;
    EndSoundInSlot(0);
    EndSoundInSlot(1);
    audio.AmbientChance = 100; // no ambient sound either, and no draw at all
    AmbientTick(audio, settings);
    PlaySoundNumber(audio, settings, 3);
    EXPECT_EQ(Slots(), (std::vector<int>{1, 2, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(*random.draws, 0);

    settings.NoSound = 0;
    audio.AmbientChance = 0;
    AmbientTick(audio, settings);
    EXPECT_EQ(Slots(), (std::vector<int>(8, -1)));
}

TEST_F(AudioSlots, ASoundThatCannotBePlayedLeavesItsSlotEmpty)
{
    WriteFile(dir.Path() / "Snd30.wav", "RIFF" + Le32(4) + "WAVE");
    PlaySoundNumber(audio, settings, 30);  // no fmt or data chunk
    PlaySoundNumber(audio, settings, 31);  // no file
    device->refuse = true;
    PlaySoundNumber(audio, settings, 1);   // the device refuses the buffer
    device->refuse = false;
    EXPECT_EQ(Slots(), (std::vector<int>(8, -1)));

    PlaySoundNumber(audio, settings, 4);
    EXPECT_EQ(Slots(), (std::vector<int>{4, -1, -1, -1, -1, -1, -1, -1}));

    Audio silent; // no output could be opened
    PlaySoundNumber(silent, settings, 4);
    AmbientTick(silent, settings);
    EXPECT_FALSE(silent.SoundBuffers[0]);
}

TEST_F(AudioSlots, SoundFileNames)
{
    EXPECT_EQ(SoundFileName("/game/Sounds/", 5), "/game/Sounds/Snd5.wav");
    EXPECT_EQ(SoundFileName("/game/Sounds/", 12), "/game/Sounds/Snd12.wav");
    EXPECT_EQ(SoundFileName("/game/Sounds/", 0), "/game/Sounds/Snd0.wav");
    EXPECT_EQ(SoundFileName("/game/Sounds/", -3), "/game/Sounds/Snd-3.wav");
}

TEST_F(AudioSlots, AmbientChanceDecidesEachTick)
{
    struct Case {
        std::int16_t chance;
        std::vector<double> draws; // the values the tick draws, in order
        int played;                // the sound number heard, -1 for none
    };
    const std::vector<Case> cases = {
        {0, {}, -1},
        {-5, {}, -1},
        {1, {0.0, 0.0}, 11},       // draw 1 equals the chance; then position 1
        {1, {0.5}, -1},            // draw 51
        {1, {0.999}, -1},          // draw 100
        {50, {0.0, 0.4}, 12},      // draw 50; position 2
        {50, {0.02}, -1},          // draw 51
        {100, {0.0, 0.99}, 13},    // the only draw is 100; position 3
        {100, {0.999, 0.34}, 12},
        {101, {0.7, 0.0}, 11},     // the range collapses to 101 itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chance " << c.chance << ", first draw "
                                        << (c.draws.empty() ? -1 : c.draws[0]));
        ReleaseSoundBuffers(audio);
        device->created.clear();
        *random.draws = 0;
        for (double d : c.draws)
            random.Push({d});
        SetAmbientSounds(audio, c.chance, 11, 12, 13);
        AmbientTick(audio, settings);
        EXPECT_EQ(*random.draws, static_cast<int>(c.draws.size()));
        EXPECT_EQ(Slots()[0], c.played);
    }
}

TEST_F(AudioSlots, ChanceHundredFillsTheSlotsWithinTwoSeconds)
{
    SetAmbientSounds(audio, 100, 0, 5, 20);
    for (int tick = 0; tick < 8; ++tick)
        random.Push({0.5, tick / 8.0});
    for (int tick = 0; tick < 8; ++tick)
        AmbientTick(audio, settings);
    // Positions drawn 1,1,1,2,2,2,3,3; sound number 0 is used as it is (Snd0.wav).
    EXPECT_EQ(Slots(), (std::vector<int>{0, 0, 0, 5, 5, 5, 20, 20}));

    random.Push({0.5, 0.0});
    AmbientTick(audio, settings); // a ninth sound finds no slot
    EXPECT_EQ(device->created.size(), 8u);
}

} // namespace
} // namespace veyra

namespace veyra {
namespace {

// Quiet silences both outputs and gives back the volumes of the moment it ends, also ones chosen while
// quiet; without a device nothing is touched.
TEST_F(AudioSlots, QuietSilencesMusicAndEffectsAndGivesTheirVolumesBack)
{
    auto fakePlayer = std::make_unique<FakeMidiPlayer>();
    FakeMidiPlayer* player = fakePlayer.get();
    audio.Player = std::move(fakePlayer);

    SetEffectsVolume(audio, 140);
    EXPECT_EQ(audio.EffectsVolume, 100);
    SetQuiet(audio, true);
    SetEffectsVolume(audio, 40);
    SetMidiVolume(audio, 16384);
    SetQuiet(audio, false);
    EXPECT_EQ(device->volumes, (std::vector<int>{100, 0, 40}));
    EXPECT_EQ(player->commands, (std::vector<std::string>{"Volume 00000000", "Volume 80008000"}));

    Audio silent;
    SetQuiet(silent, true);
    SetEffectsVolume(silent, 20);
    EXPECT_TRUE(silent.Quiet);
    EXPECT_EQ(silent.EffectsVolume, 20);
}

} // namespace
} // namespace veyra
