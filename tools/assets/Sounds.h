#pragma once
// The wave sounds of the data set, synthesised: footsteps, a hit, pick-up, drop, a purchase, and the
// ambient sounds of the two maps (birds, a stream, wind, rain, thunder).
#include <cstdint>
#include <string>
#include <vector>

namespace veyra::assets {

inline constexpr int SampleRate = 22050;

// A RIFF WAVE file of 16-bit mono PCM: the "fmt " chunk (16 bytes) and the "data" chunk.
std::string WaveFileBytes(const std::vector<std::int16_t>& samples, int sampleRate = SampleRate);

// The samples of sound n (1..snd::Count), or empty for another number.
std::vector<std::int16_t> SynthesiseSound(int n);

} // namespace veyra::assets
