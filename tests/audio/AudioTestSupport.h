/*
 * Builds the bytes of wave files for the audio tests, makes temporary folders that are removed on
 * destruction, and gives doubles for the random source, the wave device with its buffers, and the
 * MIDI player. Le16 and Le32 write little-endian fields, Chunk and ChunkWithSize wrap payloads,
 * FmtRecord forms the format payload, and Riff wraps a body, with PcmWave joining them into one
 * file. FakeWaveDevice puts each FakeSound both in its created list and in the buffer it returns.
 * A test can therefore see a buffer being played and released after the code under test has
 * dropped it.
 */
#pragma once
// Shared pieces of the audio tests: wave files built byte by byte, temporary folders and doubles for
// the two sound outputs.
#include "audio/Audio.h"
#include "audio/Wave.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace veyra::test {

// Low byte first, so Le16(0x1234) gives the bytes 0x34, 0x12; any bits above the sixteenth are
// dropped.
inline std::string Le16(std::uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
// Low half first, so Le32(0x12345678) gives the bytes 78 56 34 12.
inline std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A chunk with a size field that normally tells the truth; odd payloads get their pad byte.
inline std::string Chunk(const std::string& id, const std::string& payload)
{
    // The size field counts only the payload and not the pad byte: a 3-byte payload gets size 3
    // and comes to 12 bytes in all.
    std::string out = id + Le32(static_cast<std::uint32_t>(payload.size())) + payload;
    if (payload.size() % 2 != 0)
        out += '\0';
    return out;
}

// Writes whatever size it is given and never pads, so a test can build a chunk whose size field
// disagrees with its payload.
inline std::string ChunkWithSize(const std::string& id, std::uint32_t size, const std::string& payload)
{
    return id + Le32(size) + payload;
}

inline std::string FmtRecord(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    // Bytes per frame: 2 channels of 16 bits give 4, while bit depths below 8 give 0 through
    // integer division.
    const std::uint16_t align = static_cast<std::uint16_t>(channels * (bits / 8));
    // The byte-rate field is rate times align, so 22050 Hz at align 4 gives 88200.
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}

inline std::string Riff(const std::string& body, const std::string& form = "WAVE")
{
    // The RIFF size covers the four-byte form tag as well as the body, hence the added 4.
    return "RIFF" + Le32(static_cast<std::uint32_t>(body.size() + 4)) + form + body;
}

// A plain PCM wave file.
inline std::string PcmWave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const std::string& samples)
{
    // The format chunk comes before the data chunk, and Chunk pads samples of odd length.
    return Riff(Chunk("fmt ", FmtRecord(WaveFormatPcm, channels, rate, bits)) + Chunk("data", samples));
}

inline std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // An ASSERT in a void helper returns only from this helper, so the calling test carries on
    // after the failure is recorded.
    ASSERT_TRUE(out.good()) << path;
}

class TempDir {
public:
    TempDir()
    {
        // mkdtemp overwrites the trailing XXXXXX in place, so afterwards pattern holds the created
        // folder's name; the throw means no TempDir exists without its folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "veyra-audio-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so that only one object removes the folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The folder as the game keeps it: with a trailing separator.
    std::string Folder() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

// A random source that hands out the values a test scripted, and fails the test when asked for more.
struct ScriptedRandom {
    // Both fields are shared pointers so the lambda from Source, this struct and any copies see
    // one queue and one count; a test may Push after handing out the source.
    std::shared_ptr<std::deque<double>> values = std::make_shared<std::deque<double>>();
    std::shared_ptr<int> draws = std::make_shared<int>(0);

    RandomSource Source() const
    {
        return [values = values, draws = draws]() {
            // Every draw is counted, including unexpected ones, so a test can compare the count
            // with the values it scripted.
            ++*draws;
            if (values->empty()) {
                ADD_FAILURE() << "a random number was drawn that the test did not expect";
                // Returns 0.0 after recording the failure so the code under test can run on.
                return 0.0;
            }
            const double v = values->front();
            values->pop_front();
            return v;
        };
    }
    void Push(std::initializer_list<double> vs) const { values->insert(values->end(), vs); }
};

struct FakeSound {
    // Stays -1 until CreateBuffer sets it.
    int slot = -1;
    std::uint8_t firstSample = 0; // the tests mark each file by its sample value
    bool playing = false;
    bool played = false;
    bool released = false;
};

class FakeSoundBuffer final : public SoundBuffer {
public:
    explicit FakeSoundBuffer(std::shared_ptr<FakeSound> sound) : sound_(std::move(sound)) {}
    // Destruction marks the shared FakeSound released and stopped, which is how a test sees a
    // buffer being dropped.
    ~FakeSoundBuffer() override { sound_->released = true; sound_->playing = false; }
    // played stays true after playing is cleared, recording that Play happened at all.
    void Play() override { sound_->playing = sound_->played = true; }
    bool IsPlaying() const override { return sound_->playing; }

private:
    std::shared_ptr<FakeSound> sound_;
};

class FakeWaveDevice final : public WaveDevice {
public:
    std::vector<std::shared_ptr<FakeSound>> created;
    bool refuse = false;

    std::unique_ptr<SoundBuffer> CreateBuffer(int slot, const WaveData& wave) override
    {
        // With refuse set, every request fails and returns null.
        if (refuse)
            return nullptr;
        auto sound = std::make_shared<FakeSound>();
        sound->slot = slot;
        // Only the first sample is recorded, and an empty sample list records 0.
        sound->firstSample = wave.Samples.empty() ? 0 : wave.Samples[0];
        created.push_back(sound);
        return std::make_unique<FakeSoundBuffer>(sound);
    }
    // Every call is appended, so tests can check the order of the volumes sent.
    void SetVolume(int percent) override { volumes.push_back(percent); }
    std::vector<int> volumes;
};

// Records the commands it is given, one text each.
class FakeMidiPlayer final : public MidiPlayer {
public:
    std::vector<std::string> commands;
    bool atEnd = false;

    void Close() override { commands.push_back("Close"); }
    void SetFileName(const std::string& path) override { commands.push_back("FileName " + path); }
    void Open() override { commands.push_back("Open"); }
    void Play() override { commands.push_back("Play"); }
    void Stop() override { commands.push_back("Stop"); }
    bool AtEnd() const override { return atEnd; }
    void SetOutputVolume(std::uint32_t word) override
    {
        char text[16];
        // Eight zero-padded uppercase hex digits, so 0x7D007D00 is recorded as "Volume 7D007D00".
        std::snprintf(text, sizeof text, "%08X", word);
        commands.push_back(std::string("Volume ") + text);
    }
};

// The commands of one PlayMidi of the file.
inline std::vector<std::string> PlayCommands(const std::string& path)
{
    return {"Close", "FileName " + path, "Open", "Play"};
}

} // namespace veyra::test
