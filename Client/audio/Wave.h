#pragma once
// The reader of the client's wave files: RIFF "WAVE" files holding plain PCM samples.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veyra {

// The first 16 bytes of a "fmt " chunk, little-endian in the file.
struct PcmFormat {
    std::uint16_t FormatTag = 0;
    std::uint16_t Channels = 0;
    std::uint32_t SamplesPerSec = 0;
    std::uint32_t AvgBytesPerSec = 0;
    std::uint16_t BlockAlign = 0;
    std::uint16_t BitsPerSample = 0;
};

struct WaveData {
    PcmFormat Format;
    std::vector<std::uint8_t> Samples; // whole sample frames only
};

inline constexpr std::uint16_t WaveFormatPcm = 1;

// Finds the RIFF chunk of form "WAVE", inside it the "fmt " chunk and, after that, the "data" chunk;
// every other chunk is skipped. Nothing is returned for a file that is missing, is not an ordinary
// file, lacks one of the chunks, has a chunk whose size runs past its container, or whose format is not
// one the wave device can play (see IsPlayableFormat). Memory is taken only for the "data" chunk, after
// its size has been checked against the file.
std::optional<WaveData> ReadWaveFile(const std::string& path);
std::optional<WaveData> ReadWave(std::span<const std::uint8_t> bytes);

// PCM with 8 or 16 bits per sample, 1 to 8 channels, a block alignment that matches them and a rate the
// device accepts (100 to 200000 samples per second).
bool IsPlayableFormat(const PcmFormat& format);

} // namespace veyra
