/*
 * Caches converted samples in a list ordered by last use and bounded by a byte budget. Kept looks
 * for an entry whose wave matches by size, format and bytes, and moves it to the front. Keep
 * evicts entries from the back until the new samples fit, then adds them at the front. Find chains
 * a lookup, a conversion through the caller's function and a keep.
 */
#include "audio/ConvertedWaves.h"

#include <cstring>

namespace veyra {
namespace {

// All six fields must match; waves with equal bytes but, say, different rates are separate
// entries.
bool SameFormat(const PcmFormat& a, const PcmFormat& b)
{
    return a.FormatTag == b.FormatTag && a.Channels == b.Channels && a.SamplesPerSec == b.SamplesPerSec &&
           a.AvgBytesPerSec == b.AvgBytesPerSec && a.BlockAlign == b.BlockAlign && a.BitsPerSample == b.BitsPerSample;
}

} // namespace

std::shared_ptr<const ConvertedSamples> ConvertedWaves::Kept(const WaveData& wave)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // The size test comes first, so memcmp compares buffers of equal length; an empty wave
        // matches an empty kept wave of the same format without memcmp.
        if (it->wave.Samples.size() == wave.Samples.size() && SameFormat(it->wave.Format, wave.Format) &&
            (wave.Samples.empty() ||
             std::memcmp(it->wave.Samples.data(), wave.Samples.data(), wave.Samples.size()) == 0)) {
            // splice relinks the node without copying the wave, marking it as used last.
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().converted;
        }
    }
    return nullptr;
}

void ConvertedWaves::Keep(const WaveData& wave, std::shared_ptr<const ConvertedSamples> converted)
{
    // Too large to keep, or converted twice at once and already kept.
    if (!converted || converted->size() > budget_ || Kept(wave))
        return;
    // Terminates because converted fits the budget on its own; for example, a budget of 4 MB
    // holding 3.5 MB and a 1 MB newcomer drops back entries until at most 3 MB remain.
    while (kept_ + converted->size() > budget_) {
        kept_ -= entries_.back().converted->size();
        entries_.pop_back();
    }
    kept_ += converted->size();
    entries_.push_front(Entry{wave, std::move(converted)});
}

std::shared_ptr<const ConvertedSamples> ConvertedWaves::Find(
    const WaveData& wave, const std::function<std::optional<ConvertedSamples>(const WaveData&)>& convert)
{
    if (auto kept = Kept(wave))
        return kept;
    std::optional<ConvertedSamples> converted = convert(wave);
    if (!converted)
        return nullptr;
    auto samples = std::make_shared<const ConvertedSamples>(std::move(*converted));
    Keep(wave, samples);
    return samples;
}

} // namespace veyra
