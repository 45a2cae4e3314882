// The waves read through the client's RIFF reader; the music checked chunk by chunk and event by event
// as a Standard MIDI File.
#include "AssetsTestSupport.h"

#include "audio/Music.h"
#include "audio/SdlAudio.h"
#include "audio/Wave.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <map>
#include <optional>
#include <set>

namespace veyra::assets::test {
namespace {

namespace fs = std::filesystem;

// Collects "<prefix>1<suffix>", "<prefix>2<suffix>" and so on from the Sound folder, stopping at
// the first number with no regular file. A gap therefore hides every later file, and the list is
// empty when number 1 is missing.
std::vector<std::string> FilesMatching(const std::string& prefix, const std::string& suffix)
{
    std::vector<std::string> names;
    for (int n = 1; fs::is_regular_file(DataFolder() + "Sound/" + prefix + std::to_string(n) + suffix); ++n)
        names.push_back(prefix + std::to_string(n) + suffix);
    return names;
}

// Each numbered wave must parse through ReadWaveFile as 16-bit PCM. It must be longer than a
// twentieth of its rate, peak loud but below full scale, and end near zero.
TEST(AssetsSound, EveryWaveReadsThroughTheClientsReader)
{
    const std::vector<std::string> waves = FilesMatching("Snd", ".wav");
    ASSERT_GE(waves.size(), 8u);
    for (const std::string& name : waves) {
        const auto wave = ReadWaveFile(DataFolder() + "Sound/" + name);
        ASSERT_TRUE(wave.has_value()) << name;
        EXPECT_TRUE(IsPlayableFormat(wave->Format)) << name;
        EXPECT_EQ(wave->Format.FormatTag, WaveFormatPcm) << name;
        EXPECT_EQ(wave->Format.BitsPerSample, 16) << name;
        // Samples holds raw bytes, two per 16-bit value and channels interleaved. At 22050 per
        // second the length threshold below is 1102 values.
        const std::size_t count = wave->Samples.size() / 2;
        EXPECT_GT(count, wave->Format.SamplesPerSec / 20) << name << " is shorter than 50 ms";
        int peak = 0, last = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Little-endian: the low byte comes first, and the cast to int16_t restores the sign.
            // For example, bytes 0x00, 0x80 give -32768.
            const int v = static_cast<std::int16_t>(wave->Samples[2 * i] | (wave->Samples[2 * i + 1] << 8));
            peak = std::max(peak, std::abs(v));
            last = v;
        }
        EXPECT_GT(peak, 6000) << name << " is nearly silent";
        // A value of 32767, -32767 or -32768 counts as clipping, since abs(-32768) is 32768.
        EXPECT_LT(peak, 32767) << name << " clips";
        // Only the very last value is judged. It must lie within 199 of zero.
        EXPECT_LT(std::abs(last), 200) << name << " ends on a click";
    }
}

// A Standard MIDI File read strictly: the header chunk, exactly the announced number of track chunks,
// and inside each track only well-formed events that end with end-of-track at the chunk's last byte.
struct MidiSummary {
    // format stays -1 until the header is read; division is ticks per quarter note.
    int format = -1, tracks = 0, division = 0;
    // noteChannels gets each channel with a note-on of nonzero velocity; programs gets each
    // program-change number, whatever its channel.
    std::set<int> noteChannels, programs;
    // Sum over every (channel, key) of the absolute difference between note-ons and note-offs.
    int unmatchedNotes = 0;
    // Length of the longest track in seconds.
    double seconds = 0;
};

// Returns the summary, or nullopt with fault naming the first rule broken. The bytes are never
// read past their end, because every read is checked against the chunk's end first.
std::optional<MidiSummary> ReadMidi(const std::string& bytes, std::string& fault)
{
    MidiSummary s;
    std::size_t at = 0;
    // Big-endian readers; u32 is built from two u16 reads.
    auto u8 = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    auto u16 = [&](std::size_t i) { return u8(i) << 8 | u8(i + 1); };
    auto u32 = [&](std::size_t i) { return u16(i) << 16 | u16(i + 2); };
    // The header is "MThd", a length of exactly 6, then format, track count and division, 14 bytes
    // in all.
    if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0 || u32(4) != 6) {
        fault = "no MThd chunk of 6 bytes";
        return std::nullopt;
    }
    s.format = static_cast<int>(u16(8));
    const unsigned announced = u16(10);
    s.division = static_cast<int>(u16(12));
    // Only formats 0 and 1 are accepted. Division must count ticks per quarter: bit 15 set means
    // SMPTE timing and is refused.
    if (s.format > 1 || announced == 0 || s.division == 0 || (s.division & 0x8000) != 0) {
        fault = "unexpected format, track count or division";
        return std::nullopt;
    }
    at = 14;
    // Kept across all tracks, not reset per track. Each track's seconds use the tempo in force
    // when that track ends.
    double tempo = 500000; // microseconds per quarter until a tempo event
    // Every chunk after the header must be MTrk; any other chunk type is refused.
    while (at < bytes.size()) {
        if (at + 8 > bytes.size() || bytes.compare(at, 4, "MTrk") != 0) {
            fault = "a chunk that is not MTrk";
            return std::nullopt;
        }
        // end is one past the chunk's data, so the chunk's announced length must fit inside the
        // file.
        const std::size_t end = at + 8 + u32(at + 4);
        if (end > bytes.size()) {
            fault = "a track runs past the file";
            return std::nullopt;
        }
        at += 8;
        // Absolute time of the current event within this track.
        std::uint64_t tick = 0;
        // Running status: 0 means none. It is cleared after meta and system exclusive events, so a
        // data byte right after them is refused.
        unsigned status = 0;
        bool ended = false;
        // Open-note count per (channel, key) for this track only.
        std::map<std::pair<int, int>, int> sounding;
        // Variable-length quantity of up to four bytes, seven bits each, with the high bit meaning
        // "more follows". For example, 0x81 0x00 gives 128. It returns nullopt if a fifth byte
        // would be needed or the track ends first.
        auto varLen = [&]() -> std::optional<std::uint32_t> {
            std::uint32_t v = 0;
            for (int k = 0; k < 4 && at < end; ++k) {
                const unsigned b = u8(at++);
                v = (v << 7) | (b & 0x7F);
                if ((b & 0x80) == 0)
                    return v;
            }
            return std::nullopt;
        };
        while (at < end && !ended) {
            const auto delta = varLen();
            // A delta must be followed by at least one byte of event.
            if (!delta || at >= end) {
                fault = "a cut delta time";
                return std::nullopt;
            }
            tick += *delta;
            unsigned first = u8(at);
            // A byte with its high bit set starts a new status; otherwise the previous channel
            // status is reused.
            if (first & 0x80) {
                status = first;
                ++at;
            } else if (status == 0 || status >= 0xF0) {
                fault = "running status without a status";
                return std::nullopt;
            }
            if (status == 0xFF) {
                if (at >= end) {
                    fault = "a cut meta event";
                    return std::nullopt;
                }
                // Meta event: a type byte, a variable length, then that many data bytes.
                const unsigned type = u8(at++);
                const auto length = varLen();
                if (!length || at + *length > end) {
                    fault = "a meta event runs past its track";
                    return std::nullopt;
                }
                // Set Tempo: three big-endian bytes of microseconds per quarter.
                if (type == 0x51 && *length == 3)
                    tempo = (u8(at) << 16) | (u8(at + 1) << 8) | u8(at + 2);
                // End-of-track stops the event loop. The check after the loop then demands that it
                // was the chunk's last byte.
                if (type == 0x2F)
                    ended = true;
                at += *length;
                status = 0;
                continue;
            }
            // System exclusive: a variable length, then data that is skipped.
            if (status == 0xF0 || status == 0xF7) {
                const auto length = varLen();
                if (!length || at + *length > end) {
                    fault = "a system exclusive event runs past its track";
                    return std::nullopt;
                }
                at += *length;
                status = 0;
                continue;
            }
            const unsigned kind = status & 0xF0, channel = status & 0x0F;
            // Program change and channel pressure carry one data byte; every other channel event
            // carries two. Each data byte must have its high bit clear.
            const std::size_t dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            if (at + dataBytes > end || (u8(at) & 0x80) || (dataBytes == 2 && (u8(at + 1) & 0x80))) {
                fault = "a channel event with bad data";
                return std::nullopt;
            }
            // The first data byte: a note number for note events, a program number for program
            // change.
            const int key = static_cast<int>(u8(at));
            // A note-on with velocity 0 counts as a note-off, as the standard allows.
            if (kind == 0x90 && u8(at + 1) > 0) {
                s.noteChannels.insert(static_cast<int>(channel));
                ++sounding[{static_cast<int>(channel), key}];
            } else if (kind == 0x80 || kind == 0x90) {
                --sounding[{static_cast<int>(channel), key}];
            } else if (kind == 0xC0) {
                s.programs.insert(key);
            }
            at += dataBytes;
        }
        // The track must have met end-of-track and consumed exactly its chunk. Trailing bytes
        // after end-of-track fail here.
        if (!ended || at != end) {
            fault = "a track without end-of-track as its last event";
            return std::nullopt;
        }
        for (const auto& [note, open] : sounding)
            s.unmatchedNotes += std::abs(open);
        // Format 1 keeps its tempo in the first track, so later tracks are timed with it.
        s.seconds = std::max(s.seconds, static_cast<double>(tick) / s.division * tempo / 1e6);
        ++s.tracks;
        at = end;
    }
    // The track chunks actually found must equal the count the header announced.
    if (static_cast<unsigned>(s.tracks) != announced) {
        fault = "the header announces another number of tracks";
        return std::nullopt;
    }
    return s;
}

// Every numbered piece must be format 1, with notes on two or more channels, two or more programs,
// no hanging notes and a length between 20 and 120 seconds.
TEST(AssetsMusic, EveryPieceIsAStandardMidiFileWithMelodyAndBass)
{
    const std::vector<std::string> pieces = FilesMatching("Mus", ".mid");
    // Exactly three pieces, Mus1 to Mus3, with no gap.
    ASSERT_EQ(pieces.size(), 3u);
    for (const std::string& name : pieces) {
        std::string fault;
        const auto midi = ReadMidi(ReadFileBytes(DataFolder() + "Sound/" + name), fault);
        ASSERT_TRUE(midi.has_value()) << name << ": " << fault;
        EXPECT_EQ(midi->format, 1) << name;
        EXPECT_GE(midi->noteChannels.size(), 2u) << name << " lacks a melody and a bass";
        EXPECT_GE(midi->programs.size(), 2u) << name;
        EXPECT_EQ(midi->unmatchedNotes, 0) << name << " leaves notes hanging";
        EXPECT_GT(midi->seconds, 20) << name;
        EXPECT_LT(midi->seconds, 120) << name;
    }
}

// The reader must accept Mus1.mid and refuse two damaged copies of it.
TEST(AssetsMusic, TheMidiReaderRefusesBrokenFiles)
{
    const std::string good = ReadFileBytes(DataFolder() + "Sound/Mus1.mid");
    std::string fault;
    ASSERT_TRUE(ReadMidi(good, fault).has_value()) << fault;
    // Dropping two bytes leaves the last track's announced length reaching past the file.
    std::string cut = good.substr(0, good.size() - 2);
    EXPECT_FALSE(ReadMidi(cut, fault).has_value());
    std::string extraTrack = good;
    // Byte 11 is the low byte of the big-endian track count, so the header now announces one track
    // more than the file holds.
    extraTrack[11] = static_cast<char>(extraTrack[11] + 1);
    EXPECT_FALSE(ReadMidi(extraTrack, fault).has_value());
}

// Each piece played by the client's own music player (SDL_mixer with FluidSynth and the General MIDI
// SoundFont) into SDL's disk driver: its first second comes out loud, with both low notes (the bass) and
// high ones (the melody) in it.
TEST(AssetsMusic, EveryPieceSoundsThroughTheClientsPlayer)
{
    // The process id in the name keeps concurrent test runs from writing to the same raw file.
    const fs::path out = fs::temp_directory_path() / ("veyra-assets-music-" + std::to_string(::getpid()) + ".raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    ::unsetenv("SDL_DISKAUDIODELAY"); // in real time: a driver writing as fast as it can outruns the reading
    const std::vector<std::string> pieces = FilesMatching("Mus", ".mid");
    ASSERT_FALSE(pieces.empty());
    for (const std::string& name : pieces) {
        Audio audio;
        OpenWaveDevice(audio);
        ASSERT_TRUE(audio.Device && audio.Player) << SDL_GetError();
        int rate = 0, channels = 0;
        Uint16 format = 0;
        // The device's real rate, sample format and channel count decode the raw stream below.
        // Mix_QuerySpec returns 0 when no device is open.
        ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
        PlayMidi(audio, DataFolder() + "Sound/" + name);
        // Silence until the synthesizer has read the SoundFont (on a thread of its own, slower on a busy
        // machine): what is judged is a second of the piece from its first sound on. Each look reads what
        // the file held at that moment, and the silence before the first sound is not kept.
        const std::size_t size = format == AUDIO_F32SYS ? 4 : 2;
        // A frame holds one sample per channel. Only the first sample of each frame is read, hence
        // "left".
        const std::size_t frame = size * static_cast<std::size_t>(channels);
        std::vector<double> left; // from the first sound on
        std::ifstream in(out, std::ios::binary);
        // Bytes of the file consumed so far; the next look reads only what grew past this.
        std::uintmax_t taken = 0;
        // Bytes read but not yet forming a whole frame, carried to the next look.
        std::string pending;
        // Up to 60 looks 250 ms apart, that is 15 seconds. It stops as soon as one second, rate
        // samples, has been gathered.
        for (int wait = 0; wait < 60 && left.size() < static_cast<std::size_t>(rate); ++wait) {
            SDL_Delay(250);
            std::error_code error;
            const std::uintmax_t written = fs::file_size(out, error);
            // A file not yet created or not grown since the last look is simply waited on.
            if (error || written <= taken)
                continue;
            const std::size_t before = pending.size();
            pending.resize(before + static_cast<std::size_t>(written - taken));
            // The previous read may have hit end-of-file; clearing the flags lets the stream read
            // what was appended since.
            in.clear();
            in.read(pending.data() + before, static_cast<std::streamsize>(written - taken));
            pending.resize(before + static_cast<std::size_t>(in.gcount()));
            taken += static_cast<std::uintmax_t>(in.gcount());
            // Only whole frames are decoded; a partial frame stays in pending.
            const std::size_t whole = pending.size() - pending.size() % frame;
            for (std::size_t i = 0; i < whole && left.size() < static_cast<std::size_t>(rate); i += frame) {
                double v = 0;
                if (format == AUDIO_F32SYS) {
                    float f;
                    std::memcpy(&f, pending.data() + i, 4);
                    v = f;
                } else {
                    std::int16_t s;
                    std::memcpy(&s, pending.data() + i, 2);
                    // Scales 16-bit samples to about -1..1, the range of float output.
                    v = s / 32768.0;
                }
                // Exact zeros are dropped until the first nonzero sample, so a slow SoundFont load
                // does not count as silence.
                if (v != 0 || !left.empty())
                    left.push_back(v);
            }
            pending.erase(0, whole);
        }
        CloseWaveDevice(audio);
        ASSERT_FALSE(left.empty()) << name << " made no sound";
        // Exactly one second must have arrived within the waiting time.
        ASSERT_EQ(left.size(), static_cast<std::size_t>(rate)) << name;
        // Energy below about 250 Hz and above about 600 Hz, from two one-pole filters.
        double low = 0, high = 0, lowState = 0, highState = 0, all = 0;
        // One-pole coefficient a = 1 - exp(-2π·fc/rate). At 44100 Hz, 250 Hz gives about 0.035 and
        // 600 Hz about 0.082.
        const double aLow = 1 - std::exp(-2 * M_PI * 250.0 / rate), aHigh = 1 - std::exp(-2 * M_PI * 600.0 / rate);
        for (double v : left) {
            // Low-pass output; its squares measure energy below about 250 Hz.
            lowState += aLow * (v - lowState);
            highState += aHigh * (v - highState);
            low += lowState * lowState;
            // The input minus the 600 Hz low-pass is a high-pass residual, energy above about 600
            // Hz.
            high += (v - highState) * (v - highState);
            all += v * v;
        }
        const double n = static_cast<double>(left.size());
        std::printf("%s: level %.3f, low share %.2f, high share %.2f\n", name.c_str(), std::sqrt(all / n), low / all,
                    high / all);
        // Level is the RMS of the second, on the -1..1 scale.
        EXPECT_GT(std::sqrt(all / n), 0.01) << name << " is too quiet";
        EXPECT_GT(low / all, 0.05) << name << " has no bass";
        EXPECT_GT(high / all, 0.02) << name << " has no melody above the bass";
    }
    // The raw file is removed only when every piece passed its ASSERTs; a failed ASSERT returns
    // before this.
    fs::remove(out);
}

} // namespace
} // namespace veyra::assets::test
