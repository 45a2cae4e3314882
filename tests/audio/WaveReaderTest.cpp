/*
 * Tests the wave reader, with ReadWave working on a byte buffer and ReadWaveFile on a path. One
 * table of built files is fed to both, and each file must be either accepted with the expected PCM
 * format and samples or refused. Further tests check that every truncation of a good file is
 * refused and that paths that are not regular files are refused. A final test reads real system
 * wave files when they exist.
 */
#include "AudioTestSupport.h"

#include "audio/Wave.h"

#include <sys/stat.h>

#include <filesystem>

namespace veyra {
namespace {

using namespace veyra::test;
using namespace std::string_literals;

// One table row: the file's bytes, whether the reader must accept them and, only for accepted
// files, the format and sample bytes it must return; refused rows leave the defaults.
struct WaveCase {
    const char* name;
    std::string bytes;
    bool readable;
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint32_t rate = 0;
    std::string samples = {};
};

std::vector<WaveCase> WaveCases()
{
    // A plain mono 8-bit fmt chunk, reused by rows whose point is not the format record.
    const std::string fmt8 = Chunk("fmt ", FmtRecord(1, 1, 11025, 8));
    const std::string fmt16s = Chunk("fmt ", FmtRecord(1, 2, 22050, 16));
    // 16 bytes, four whole frames at 2 channels × 2 bytes, so the partial-frame row adds 3 bytes
    // (19 total, 19 / 4 = 4 frames) and must get back exactly these 16.
    const std::string pcm16s = "\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00\x07\x00\x08\x00"s;
    // Accepted rows show that the reader finds fmt then data by walking the chunks, with each
    // chunk's own size deciding what is whole rather than the outer RIFF size; refused rows show
    // that any size past the end, an out-of-order data chunk or a format outside PCM with 8 or 16
    // bits fails the whole read.
    return {
        {"pcm 8-bit mono", PcmWave(1, 11025, 8, "\x80\x90\xA0\xB0\xC0"), true, 1, 8, 11025, "\x80\x90\xA0\xB0\xC0"},
        {"pcm 8-bit stereo", PcmWave(2, 8000, 8, "\x10\x20\x30\x40"), true, 2, 8, 8000, "\x10\x20\x30\x40"},
        {"pcm 16-bit mono", PcmWave(1, 44100, 16, std::string("\x00\x10\xFF\x7F", 4)), true, 1, 16, 44100,
         std::string("\x00\x10\xFF\x7F", 4)},
        {"pcm 16-bit stereo", PcmWave(2, 22050, 16, pcm16s), true, 2, 16, 22050, pcm16s},
        {"extended fmt chunk: only its first 16 bytes count",
         Riff(Chunk("fmt ", FmtRecord(1, 2, 22050, 16) + Le16(22) + std::string(22, '\x7F')) +
              Chunk("data", pcm16s)),
         true, 2, 16, 22050, pcm16s},
        {"other chunks before, between and after are skipped, odd ones with their pad byte",
         Riff(Chunk("LIST", "abc") + fmt8 + Chunk("fact", Le32(3)) + Chunk("JUNK", "x") +
              Chunk("data", "\x01\x02\x03") + Chunk("smpl", "zz")),
         true, 1, 8, 11025, "\x01\x02\x03"},
        {"a trailing partial frame is dropped", PcmWave(2, 22050, 16, pcm16s + "\x09\x00\x0A"s), true, 2, 16,
         22050, pcm16s},
        {"top-level chunk before the RIFF chunk", Chunk("JUNK", "pad") + PcmWave(1, 11025, 8, "\x42"), true,
         1, 8, 11025, "\x42"},
        {"RIFF size past the end of the file while the chunks inside are whole",
         "RIFF" + Le32(100000) + "WAVE" + fmt8 + Chunk("data", "\x55\x66"), true, 1, 8, 11025, "\x55\x66"},
        {"data chunk before fmt chunk is not found", Riff(Chunk("data", "\x01\x02") + fmt8), false},
        {"no data chunk", Riff(fmt8), false},
        {"no fmt chunk", Riff(Chunk("data", "\x01\x02")), false},
        {"truncated data", PcmWave(2, 22050, 16, pcm16s).substr(0, 50), false},
        {"data size past the end of the file", Riff(fmt8 + ChunkWithSize("data", 0xFFFFFFF0u, "\x01\x02")), false},
        {"fmt size past the end of the file", Riff(ChunkWithSize("fmt ", 0x7FFFFFFFu, FmtRecord(1, 1, 8000, 8))),
         false},
        {"skipped chunk's size past the end hides the data", Riff(fmt8 + ChunkWithSize("LIST", 5000, "ab") +
                                                                  Chunk("data", "\x01\x02")),
         false},
        {"fmt chunk shorter than the PCM record", Riff(Chunk("fmt ", FmtRecord(1, 1, 8000, 8).substr(0, 14)) +
                                                      Chunk("data", "\x01\x02")),
         false},
        {"empty data chunk", PcmWave(1, 8000, 8, ""), false},
        {"zero format record", Riff(Chunk("fmt ", std::string(16, '\0')) + Chunk("data", "\x01\x02")), false},
        {"not PCM (IEEE float)", Riff(Chunk("fmt ", FmtRecord(3, 1, 8000, 32)) + Chunk("data", "\x01\x02\x03\x04")),
         false},
        {"zero channels", Riff(Chunk("fmt ", FmtRecord(1, 0, 8000, 16)) + Chunk("data", "\x01\x02")), false},
        {"12 bits per sample", Riff(Chunk("fmt ", FmtRecord(1, 1, 8000, 12)) + Chunk("data", "\x01\x02")), false},
        {"zero rate", Riff(Chunk("fmt ", FmtRecord(1, 1, 0, 8)) + Chunk("data", "\x01\x02")), false},
        {"absurd rate", Riff(Chunk("fmt ", FmtRecord(1, 1, 0xFFFFFFFFu, 8)) + Chunk("data", "\x01\x02")), false},
        {"block alignment that disagrees with the channels",
         Riff(Chunk("fmt ", Le16(1) + Le16(2) + Le32(8000) + Le32(8000) + Le16(1) + Le16(8)) +
              Chunk("data", "\x01\x02")),
         false},
        {"RIFF of another form", Riff(Chunk("fmt ", FmtRecord(1, 1, 8000, 8)) + Chunk("data", "\x01"), "AVI "),
         false},
        {"big-endian RIFX", "RIFX" + PcmWave(1, 8000, 8, "\x01").substr(4), false},
        {"empty file", "", false},
        {"only a RIFF header", "RIFF" + Le32(4) + "WAVE", false},
    };
}

// Each case is written to the same file, overwriting the previous one, so the memory and disk
// paths are held to one answer.
TEST(AudioWave, ReadsPcmAndRefusesBadFilesFromMemoryAndDisk)
{
    TempDir dir;
    for (const WaveCase& c : WaveCases()) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = dir.Path() / "case.wav";
        WriteFile(file, c.bytes);
        const std::vector<std::uint8_t> bytes = Bytes(c.bytes);
        for (const std::optional<WaveData>& wave : {ReadWave(bytes), ReadWaveFile(file.string())}) {
            // ASSERT ends the test at the first mismatch, and the trace names the case that
            // failed.
            ASSERT_EQ(wave.has_value(), c.readable);
            if (!wave)
                continue;
            EXPECT_EQ(wave->Format.FormatTag, WaveFormatPcm);
            EXPECT_EQ(wave->Format.Channels, c.channels);
            EXPECT_EQ(wave->Format.BitsPerSample, c.bits);
            EXPECT_EQ(wave->Format.SamplesPerSec, c.rate);
            // Block alignment must equal one frame's size, for example 2 × 16 / 8 = 4 bytes for
            // 16-bit stereo.
            EXPECT_EQ(wave->Format.BlockAlign, c.channels * c.bits / 8);
            // Samples are compared as raw bytes, so a dropped or extra byte shows up.
            EXPECT_EQ(std::string(wave->Samples.begin(), wave->Samples.end()), c.samples);
        }
    }
}

// Cuts from 0 up to size − 1 bytes cover every header, the skipped LIST chunk, the fmt record and
// the last data chunk, so no prefix may pass.
TEST(AudioWave, EveryCutOfAWholeFileIsRefused)
{
    // 64 bytes make 16 whole 4-byte stereo frames, so the uncut file has no partial frame to drop.
    std::string samples;
    for (int i = 0; i < 64; ++i)
        samples += static_cast<char>(i);
    const std::string whole = Riff(Chunk("LIST", "info") + Chunk("fmt ", FmtRecord(1, 2, 8000, 16)) +
                                   Chunk("data", samples));
    // The whole file must read first, so the refusals below can only come from the cut.
    ASSERT_TRUE(ReadWave(Bytes(whole)).has_value());
    for (std::size_t length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(ReadWave(Bytes(whole.substr(0, length))).has_value()) << "cut at " << length;
}

TEST(AudioWave, FilesThatAreNotOrdinaryFilesAreRefused)
{
    TempDir dir;
    // A missing path and a directory are both refused.
    EXPECT_FALSE(ReadWaveFile((dir.Path() / "missing.wav").string()).has_value());
    EXPECT_FALSE(ReadWaveFile(dir.Path().string()).has_value());
    // A pipe would block a plain open until someone writes to it.
    const std::filesystem::path fifo = dir.Path() / "pipe.wav";
    // POSIX mkfifo creates a named pipe that is readable only by its owner; the test stops if the
    // pipe cannot be made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ReadWaveFile(fifo.string()).has_value());
}

TEST(AudioWave, ReadsTheWavesThatDebianShips)
{
    const std::filesystem::path folder = "/usr/share/sounds/alsa";
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".wav")
                files.push_back(entry.path());
    // Without files the test is marked skipped instead of passing on an empty loop.
    if (files.empty())
        GTEST_SKIP() << "no waves in /usr/share/sounds/alsa: install alsa-utils (scripts/deps)";
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const std::optional<WaveData> wave = ReadWaveFile(file.string());
        ASSERT_TRUE(wave.has_value());
        EXPECT_EQ(wave->Format.Channels, 1);
        EXPECT_EQ(wave->Format.BitsPerSample, 16);
        EXPECT_EQ(wave->Format.SamplesPerSec, 48000u);
        // The whole file but its 44 bytes of headers is samples.
        EXPECT_EQ(wave->Samples.size() + 44, std::filesystem::file_size(file));
        bool audible = false;
        // Samples are read as little-endian signed 16-bit pairs, stopping at the first one louder
        // than 1000; bytes E8 03 give exactly 1000, which does not count, and i + 1 < size skips
        // an odd last byte.
        for (std::size_t i = 0; i + 1 < wave->Samples.size() && !audible; i += 2)
            audible = std::abs(static_cast<std::int16_t>(wave->Samples[i] | (wave->Samples[i + 1] << 8))) > 1000;
        EXPECT_TRUE(audible);
    }
}

} // namespace
} // namespace veyra
