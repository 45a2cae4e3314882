// The converted samples of waves played lately are taken again, not made again.
#include "audio/ConvertedWaves.h"

#include <gtest/gtest.h>

#include <string>

namespace veyra {
namespace {

WaveData Wave(std::size_t bytes, std::uint8_t value, std::uint32_t rate = 22050)
{
    WaveData w;
    w.Format = PcmFormat{1, 1, rate, rate, 1, 8};
    w.Samples.assign(bytes, value);
    return w;
}

// Doubles every sample, as going from one channel to two does, and counts its calls.
struct Converter {
    int calls = 0;
    std::optional<ConvertedSamples> operator()(const WaveData& w)
    {
        ++calls;
        ConvertedSamples out;
        for (std::uint8_t s : w.Samples)
            out.insert(out.end(), {s, s});
        return out;
    }
};

TEST(ConvertedWaves, AWaveOfTheSameFormatAndSamplesIsConvertedOnce)
{
    ConvertedWaves waves(1000);
    Converter converter;
    const auto convert = [&](const WaveData& w) { return converter(w); };
    const auto first = waves.Find(Wave(100, 7), convert);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, ConvertedSamples(200, 7));
    EXPECT_EQ(waves.Find(Wave(100, 7), convert), first);
    EXPECT_EQ(converter.calls, 1);

    // Anything else about the wave makes it another one.
    WaveData lastSampleOther = Wave(100, 7);
    lastSampleOther.Samples.back() = 8;
    const struct {
        std::string what;
        WaveData wave;
    } others[] = {
        {"one sample other", lastSampleOther},
        {"one sample longer", Wave(101, 7)},
        {"another rate", Wave(100, 7, 11025)},
    };
    for (const auto& other : others) {
        const int before = converter.calls;
        const auto samples = waves.Find(other.wave, convert);
        ASSERT_TRUE(samples) << other.what;
        EXPECT_NE(samples, first) << other.what;
        EXPECT_EQ(samples->size(), 2 * other.wave.Samples.size()) << other.what;
        EXPECT_EQ(converter.calls, before + 1) << other.what;
    }
    EXPECT_EQ(waves.Find(Wave(100, 7), convert), first);
    EXPECT_EQ(converter.calls, 4);

    // A wave converted twice at once (elsewhere) is kept once: the first that was kept stays.
    const std::size_t kept = waves.KeptBytes();
    waves.Keep(Wave(100, 7), std::make_shared<const ConvertedSamples>(200, 0));
    EXPECT_EQ(waves.Kept(Wave(100, 7)), first);
    EXPECT_EQ(waves.KeptBytes(), kept);
}

TEST(ConvertedWaves, TheWavesUsedLeastLatelyMakeRoomAndWhatIsHeldStaysValid)
{
    ConvertedWaves waves(600); // three converted waves of 100 samples
    Converter converter;
    const auto convert = [&](const WaveData& w) { return converter(w); };
    const auto a = waves.Find(Wave(100, 1), convert);
    waves.Find(Wave(100, 2), convert);
    waves.Find(Wave(100, 3), convert);
    waves.Find(Wave(100, 1), convert); // used again: the second is now the oldest
    EXPECT_EQ(converter.calls, 3);
    waves.Find(Wave(100, 4), convert);
    EXPECT_EQ(waves.KeptBytes(), 600u);
    EXPECT_EQ(converter.calls, 4);
    waves.Find(Wave(100, 1), convert);
    waves.Find(Wave(100, 3), convert);
    EXPECT_EQ(converter.calls, 4);
    waves.Find(Wave(100, 2), convert); // made room for the fourth
    EXPECT_EQ(converter.calls, 5);

    // A wave too large to keep is converted each time, and nothing kept goes for it.
    const auto large = waves.Find(Wave(400, 9), convert);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->size(), 800u);
    EXPECT_EQ(waves.KeptBytes(), 600u);
    waves.Find(Wave(400, 9), convert);
    EXPECT_EQ(converter.calls, 7);

    // Samples still held where they are played outlive their place here.
    for (std::uint8_t v = 10; v < 20; ++v)
        waves.Find(Wave(100, v), convert);
    EXPECT_EQ(*a, ConvertedSamples(200, 1));
}

TEST(ConvertedWaves, AWaveThatCannotBeConvertedGivesNothingAndIsNotKept)
{
    ConvertedWaves waves(1000);
    int calls = 0;
    const auto refuse = [&](const WaveData&) -> std::optional<ConvertedSamples> {
        ++calls;
        return std::nullopt;
    };
    EXPECT_FALSE(waves.Find(Wave(100, 1), refuse));
    EXPECT_FALSE(waves.Find(Wave(100, 1), refuse));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(waves.KeptBytes(), 0u);
}

} // namespace
} // namespace veyra
