// The game's real sound output, driven through SDL's dummy driver (silent, in real time) and its disk
// driver, which writes every mixed sample to a file that the tests then inspect.
#include "AudioTestSupport.h"

#include "audio/Music.h"
#include "audio/SdlAudio.h"
#include "audio/Sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace veyra {
namespace {

using namespace veyra::test;

// An 8-bit mono sine tone: rate and format differ from the device's, so playing it needs conversion.
std::string ToneWave(double seconds, double frequency, std::uint32_t rate = 11025)
{
    std::string samples;
    const int count = static_cast<int>(seconds * rate);
    for (int i = 0; i < count; ++i)
        samples += static_cast<char>(128 + std::lround(100 * std::sin(2 * M_PI * frequency * i / rate)));
    return PcmWave(1, rate, 8, samples);
}

// A variable-length number of MIDI ticks (480 to the beat at 120 beats a minute: 960 a second).
std::string Ticks(double seconds)
{
    std::string out;
    for (auto ticks = static_cast<std::uint32_t>(seconds * 960);; ticks >>= 7) {
        out.insert(out.begin(), static_cast<char>((ticks & 0x7F) | (out.empty() ? 0 : 0x80)));
        if (ticks < 0x80)
            break;
    }
    return out;
}

// A Standard MIDI File of one piano track with the given events between the tempo and the end.
std::string PianoMidi(const std::string& notes)
{
    const std::string events = std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) + // 120 beats a minute
                               std::string("\x00\xC0\x00", 3) +                 // piano
                               notes + std::string("\x00\xFF\x2F\x00", 4);
    const auto size = static_cast<std::uint32_t>(events.size());
    return std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14) + "MTrk" +
           std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                       static_cast<char>(size)} +
           events;
}

// A C major chord held for the given time.
std::string ChordMidi(double seconds = 0.5)
{
    return PianoMidi(std::string("\x00\x90\x3C\x64\x00\x90\x40\x64\x00\x90\x43\x64", 12) + Ticks(seconds) +
                     std::string("\x80\x3C\x40\x00\x80\x40\x40\x00\x80\x43\x40", 11));
}

// A note struck four times a second for the given time: a piece that keeps sounding while it plays.
std::string RepeatedNoteMidi(double seconds)
{
    std::string notes;
    for (int i = 0; i < static_cast<int>(seconds * 4); ++i)
        notes += std::string("\x00\x90\x48\x64", 4) + Ticks(0.125) + std::string("\x80\x48\x40", 3) + Ticks(0.125);
    return PianoMidi(notes);
}

// The left channel of what the disk driver wrote, as numbers from -1 to 1.
struct Recording {
    int rate = 0;
    std::vector<double> left;

    std::size_t Loud(double threshold) const
    {
        std::size_t n = 0;
        for (double v : left)
            n += std::fabs(v) > threshold;
        return n;
    }
    // The loudest sample of the last `seconds`.
    double PeakOfLast(double seconds) const
    {
        const auto count = std::min(left.size(), static_cast<std::size_t>(seconds * rate));
        double peak = 0;
        for (std::size_t i = left.size() - count; i < left.size(); ++i)
            peak = std::max(peak, std::fabs(left[i]));
        return peak;
    }
};

class AudioOutput : public ::testing::Test {
protected:
    void UseDiskDriver()
    {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", (dir.Path() / "out.raw").c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "0", 1);
    }

    void Open()
    {
        OpenWaveDevice(audio);
        ASSERT_TRUE(audio.Device) << SDL_GetError();
        ASSERT_TRUE(audio.Player);
        ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
        settings.SoundFolder = dir.Folder();
    }

    // Closes the output and reads the disk driver's file.
    Recording CloseAndRead()
    {
        CloseWaveDevice(audio);
        std::string raw;
        std::ifstream in(dir.Path() / "out.raw", std::ios::binary);
        raw.assign(std::istreambuf_iterator<char>(in), {});
        Recording rec;
        rec.rate = rate;
        if (format == AUDIO_S16SYS) {
            for (std::size_t i = 0; i + 2 <= raw.size(); i += 2 * channels) {
                std::int16_t s;
                std::memcpy(&s, raw.data() + i, 2);
                rec.left.push_back(s / 32768.0);
            }
        } else if (format == AUDIO_F32SYS) {
            for (std::size_t i = 0; i + 4 <= raw.size(); i += 4 * channels) {
                float s;
                std::memcpy(&s, raw.data() + i, 4);
                rec.left.push_back(s);
            }
        } else {
            ADD_FAILURE() << "device format " << format << " not understood by the test";
        }
        return rec;
    }

    static bool WaitFor(const std::function<bool()>& done, int ms)
    {
        for (int waited = 0; waited < ms; waited += 20) {
            if (done())
                return true;
            SDL_Delay(20);
        }
        return done();
    }

    void TearDown() override { CloseWaveDevice(audio); }

    TempDir dir;
    Settings settings;
    Audio audio;
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
};

TEST_F(AudioOutput, ASilentOutputWritesOnlySilence)
{
    UseDiskDriver();
    Open();
    SDL_Delay(300);
    const Recording rec = CloseAndRead();
    EXPECT_GT(rec.left.size(), static_cast<std::size_t>(rec.rate / 10));
    EXPECT_EQ(rec.Loud(0.0), 0u);
}

// A short wave is converted at once; a long one on the device's own thread, and counts as playing from the
// moment it is played. Either comes out whole, at its own pitch.
class AudioOutputLength : public AudioOutput, public ::testing::WithParamInterface<double> {};

TEST_P(AudioOutputLength, AWaveComesOutWholeAtItsOwnPitch)
{
    const double length = GetParam();
    UseDiskDriver();
    Open();
    WriteFile(dir.Path() / "Snd3.wav", ToneWave(length, 441.0));
    PlaySoundNumber(audio, settings, 3);
    ASSERT_TRUE(audio.SoundBuffers[0]);
    EXPECT_TRUE(audio.SoundBuffers[0]->IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return !audio.SoundBuffers[0]->IsPlaying(); }, 5000));
    SDL_Delay(100);
    const Recording rec = CloseAndRead();

    // The tone lasts as long as the wave wherever it lands in the file; its zero crossings give its pitch.
    std::size_t first = 0;
    while (first < rec.left.size() && std::fabs(rec.left[first]) < 0.05)
        ++first;
    std::size_t last = rec.left.size();
    while (last > first && std::fabs(rec.left[last - 1]) < 0.05)
        --last;
    ASSERT_LT(first, last) << "nothing audible was written";
    const double seconds = double(last - first) / rec.rate;
    EXPECT_NEAR(seconds, length, 0.05);
    int crossings = 0;
    for (std::size_t i = first + 1; i < last; ++i)
        crossings += (rec.left[i - 1] < 0) != (rec.left[i] < 0);
    EXPECT_NEAR(crossings / (2 * seconds), 441.0, 441.0 * 0.03);
}

INSTANTIATE_TEST_SUITE_P(ShortAndLong, AudioOutputLength, ::testing::Values(0.5, 2.5));

// Long waves let go of while their samples are still being converted, and the same wave played in two
// slots at once, leave the output sound: every sound after them plays to its end.
TEST_F(AudioOutput, WavesLetGoOfWhileConvertedHarmNothing)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Open();
    for (int n = 1; n <= 4; ++n)
        WriteFile(dir.Path() / ("Snd" + std::to_string(n) + ".wav"), ToneWave(2.0 + n, 300.0 + n));
    for (int round = 0; round < 5; ++round) {
        for (int n = 1; n <= 4; ++n)
            PlaySoundNumber(audio, settings, n);
        ReleaseSoundBuffers(audio);
    }
    WriteFile(dir.Path() / "Snd9.wav", ToneWave(0.9, 300.0));
    PlaySoundNumber(audio, settings, 9);
    PlaySoundNumber(audio, settings, 9);
    ASSERT_TRUE(audio.SoundBuffers[0] && audio.SoundBuffers[1]);
    ASSERT_TRUE(WaitFor([&] { return Mix_Playing(0) != 0 && Mix_Playing(1) != 0; }, 5000));
    EXPECT_TRUE(audio.SoundBuffers[0]->IsPlaying() && audio.SoundBuffers[1]->IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return !audio.SoundBuffers[0]->IsPlaying() && !audio.SoundBuffers[1]->IsPlaying(); }, 5000));
    AmbientTick(audio, settings);
    EXPECT_FALSE(audio.SoundBuffers[0] || audio.SoundBuffers[1]);
}

TEST_F(AudioOutput, AMidiPieceComesOutAndItsEndIsSeen)
{
    UseDiskDriver();
    Open();
    WriteFile(dir.Path() / "Mus1.mid", ChordMidi());
    StartMusic(audio, settings);
    EXPECT_FALSE(audio.Player->AtEnd());
    ASSERT_TRUE(WaitFor([&] { return audio.Player->AtEnd(); }, 8000)) << "the piece never ended";

    // Mode 1: the status tick starts the piece again.
    MusicStatusTick(audio, settings);
    EXPECT_FALSE(audio.Player->AtEnd());
    SDL_Delay(200);
    const Recording rec = CloseAndRead();
    EXPECT_GT(rec.Loud(0.01), static_cast<std::size_t>(rec.rate / 10));
}

// The synthesizer reads its sound font once, on a thread of its own, and keeps it for every piece: a
// piece chosen while the font is still loading, and a change while a piece plays, must both play the new
// piece and silence the old one.
TEST_F(AudioOutput, AChangeOfMusicPlaysTheNewPieceAndSilencesTheOld)
{
    UseDiskDriver();
    ::unsetenv("SDL_DISKAUDIODELAY"); // in real time: a long piece must still be playing after a wait
    Open();
    WriteFile(dir.Path() / "Mus1.mid", RepeatedNoteMidi(20.0));
    WriteFile(dir.Path() / "Mus2.mid", ChordMidi(0.5));

    // Both before the font is in: only the second is played, to its end.
    SetMusic(audio, settings, 1, 1, 1, 1);
    SetMusic(audio, settings, 1, 2, 2, 2);
    ASSERT_TRUE(WaitFor([&] { return audio.Player->AtEnd(); }, 8000)) << "the short piece never ended";

    // The long piece plays on; the change to the short one cuts it off.
    SetMusic(audio, settings, 1, 1, 1, 1);
    SDL_Delay(1500);
    EXPECT_FALSE(audio.Player->AtEnd());
    SetMusic(audio, settings, 1, 2, 2, 2);
    EXPECT_FALSE(audio.Player->AtEnd());
    ASSERT_TRUE(WaitFor([&] { return audio.Player->AtEnd(); }, 8000)) << "the change did not play the short piece";

    // Nothing of the long piece still sounds once the short one has ended.
    SDL_Delay(1500);
    const Recording rec = CloseAndRead();
    EXPECT_GT(rec.Loud(0.01), static_cast<std::size_t>(rec.rate / 10));
    EXPECT_LT(rec.PeakOfLast(0.3), 0.02);
}

TEST_F(AudioOutput, ARealMidiFileComesOut)
{
    const std::string piece = "/usr/share/planetblupi/music/music000.mid";
    if (!std::filesystem::exists(piece))
        GTEST_SKIP() << piece << " is missing: install planetblupi-music-midi (scripts/deps)";
    UseDiskDriver();
    Open();
    PlayMidi(audio, piece);
    SDL_Delay(1500);
    EXPECT_FALSE(audio.Player->AtEnd());
    StopMusic(audio);
    const Recording rec = CloseAndRead();
    EXPECT_GT(rec.Loud(0.01), static_cast<std::size_t>(rec.rate / 10));
}

TEST_F(AudioOutput, EightChannelsStandForTheEightSlots)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Open();
    WriteFile(dir.Path() / "Snd1.wav", ToneWave(0.2, 300.0));
    WriteFile(dir.Path() / "Snd2.wav", "RIFF" + Le32(4) + "WAVE");
    PlaySoundNumber(audio, settings, 2); // unreadable
    PlaySoundNumber(audio, settings, 7); // missing
    EXPECT_FALSE(audio.SoundBuffers[0]);

    for (int i = 0; i < 9; ++i)
        PlaySoundNumber(audio, settings, 1);
    for (int slot = 0; slot < SoundSlotCount; ++slot) {
        ASSERT_TRUE(audio.SoundBuffers[slot]) << slot;
        EXPECT_TRUE(audio.SoundBuffers[slot]->IsPlaying()) << slot;
        EXPECT_NE(Mix_Playing(slot), 0) << slot;
    }
    EXPECT_EQ(Mix_Playing(-1), SoundSlotCount);

    ASSERT_TRUE(WaitFor([&] { return Mix_Playing(-1) == 0; }, 3000));
    for (const auto& buffer : audio.SoundBuffers)
        EXPECT_TRUE(buffer); // finished, but kept until the next tick
    AmbientTick(audio, settings);
    for (const auto& buffer : audio.SoundBuffers)
        EXPECT_FALSE(buffer);

    // A piece that cannot be opened is not playing, nor at its end, and harms nothing.
    PlayMidi(audio, (dir.Path() / "Mus9.mid").string());
    EXPECT_FALSE(audio.Player->AtEnd());
    StopMusic(audio);
}

TEST_F(AudioOutput, NoOutputDeviceMeansSilenceNotFailure)
{
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    OpenWaveDevice(audio);
    EXPECT_FALSE(audio.Device);
    EXPECT_FALSE(audio.Player);
    settings.SoundFolder = dir.Folder();
    WriteFile(dir.Path() / "Snd1.wav", ToneWave(0.1, 300.0));
    PlaySoundNumber(audio, settings, 1);
    StartMusic(audio, settings);
    MusicStatusTick(audio, settings);
    EXPECT_FALSE(audio.SoundBuffers[0]);
}

// The bar of the sound dialog starts at the top, and the music is heard at the loudness the bar shows:
// the first piece is as loud as with the bar put at the top by hand, and twice as loud as at half way.
TEST_F(AudioOutput, TheVolumeTheSoundDialogShowsIsTheOneTheMusicPlaysAt)
{
    WriteFile(dir.Path() / "Mus1.mid", ChordMidi());
    const auto peakOfOnePiece = [&](int bar) {
        UseDiskDriver();
        Open();
        EXPECT_EQ(VolumeWordToBar(audio.MidiVolume), 32767) << "the bar starts at the top";
        if (bar >= 0)
            SetMidiVolume(audio, bar);
        StartMusic(audio, settings);
        EXPECT_TRUE(WaitFor([&] { return audio.Player->AtEnd(); }, 8000)) << "the piece never ended";
        double peak = 0;
        for (double v : CloseAndRead().left)
            peak = std::max(peak, std::fabs(v));
        audio.MidiVolume = Audio().MidiVolume;
        return peak;
    };
    const double atStart = peakOfOnePiece(-1);
    const double atTop = peakOfOnePiece(32767);
    const double halfWay = peakOfOnePiece(16384);
    ASSERT_GT(atTop, 0.01);
    EXPECT_NEAR(atStart / atTop, 1.0, 0.02);
    EXPECT_NEAR(halfWay / atTop, 0.5, 0.05);
}

// The effects' volume reaches the mixer: a wave at half volume comes out half as loud, and it is the
// volume the output opens with. Quiet silences a wave that is playing and gives its volume back after.
TEST_F(AudioOutput, TheEffectsVolumeAndQuietReachTheMixer)
{
    WriteFile(dir.Path() / "Snd3.wav", ToneWave(0.4, 441.0));
    const auto peakOfOneWave = [&](int percent) {
        UseDiskDriver();
        audio.EffectsVolume = percent;
        Open();
        PlaySoundNumber(audio, settings, 3);
        EXPECT_TRUE(WaitFor([&] { return !audio.SoundBuffers[0]->IsPlaying(); }, 3000));
        double peak = 0;
        for (double v : CloseAndRead().left)
            peak = std::max(peak, std::fabs(v));
        return peak;
    };
    const double full = peakOfOneWave(100);
    const double half = peakOfOneWave(50);
    ASSERT_GT(full, 0.1);
    EXPECT_NEAR(half / full, 0.5, 0.03);

    audio.EffectsVolume = 100;
    Open();
    SetEffectsVolume(audio, 30);
    EXPECT_EQ(Mix_Volume(0, -1), (30 * MIX_MAX_VOLUME + 50) / 100);
    SetQuiet(audio, true);
    for (int channel = 0; channel < SoundSlotCount; ++channel)
        EXPECT_EQ(Mix_Volume(channel, -1), 0) << channel;
    // A volume chosen while quiet is kept for afterwards, not heard at once.
    SetEffectsVolume(audio, 60);
    SetMidiVolume(audio, 16384);
    EXPECT_EQ(Mix_Volume(0, -1), 0);
    SetQuiet(audio, false);
    EXPECT_EQ(Mix_Volume(0, -1), (60 * MIX_MAX_VOLUME + 50) / 100);
    EXPECT_EQ(audio.EffectsVolume, 60);
}

// A client that is quiet before its output opens (started in the background with quiet-when-away on)
// opens it silent: neither a wave nor the music is heard.
TEST_F(AudioOutput, AnOutputOpenedWhileQuietIsSilent)
{
    WriteFile(dir.Path() / "Snd3.wav", ToneWave(0.4, 441.0));
    WriteFile(dir.Path() / "Mus1.mid", ChordMidi());
    UseDiskDriver();
    SetQuiet(audio, true);
    Open();
    StartMusic(audio, settings);
    PlaySoundNumber(audio, settings, 3);
    EXPECT_TRUE(WaitFor([&] { return !audio.SoundBuffers[0]->IsPlaying(); }, 3000));
    SDL_Delay(200);
    EXPECT_EQ(CloseAndRead().Loud(0.01), 0u);
}

TEST(AudioOutputVolume, MidiVolumeWordMapsOntoTheMusicVolume)
{
    EXPECT_EQ(MixVolumeFromWord(0), 0);
    EXPECT_EQ(MixVolumeFromWord(0xFFFEFFFEu), MIX_MAX_VOLUME);
    EXPECT_EQ(MixVolumeFromWord(0x7D007D00u), 63);
    EXPECT_EQ(MixVolumeFromWord(0xFFFF0000u), 64); // the two channels are averaged
}

} // namespace
} // namespace veyra
