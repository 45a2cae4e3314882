#pragma once
// The samples of the waves played lately, as the output plays them. Turning a wave into the output's
// format (another rate, two channels) takes milliseconds for a sound of a few seconds, on the thread that
// draws the frames; a sound that plays again, as ambient sounds and the sounds of a fight do, takes its
// samples from here instead.
#include "audio/Wave.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace veyra {

using ConvertedSamples = std::vector<std::uint8_t>;

class ConvertedWaves {
public:
    // At most this many bytes of converted samples are kept (their waves' own samples besides).
    explicit ConvertedWaves(std::size_t budgetBytes) : budget_(budgetBytes) {}

    // The converted samples of the wave: those kept for a wave of the same format and the same samples,
    // or else what convert makes of it, which is then kept, the waves used least lately making room.
    // Nothing when convert gives nothing. The samples stay valid for as long as a holder keeps them, kept
    // here or not.
    std::shared_ptr<const ConvertedSamples> Find(const WaveData& wave,
                                                 const std::function<std::optional<ConvertedSamples>(const WaveData&)>& convert);
    // The two halves of Find, for a caller that converts elsewhere: the samples kept for the wave (which
    // then counts as used last), or nothing; and keeping what was converted for it.
    std::shared_ptr<const ConvertedSamples> Kept(const WaveData& wave);
    void Keep(const WaveData& wave, std::shared_ptr<const ConvertedSamples> converted);

    std::size_t KeptBytes() const { return kept_; }

private:
    struct Entry {
        WaveData wave;
        std::shared_ptr<const ConvertedSamples> converted;
    };
    std::size_t budget_;
    std::size_t kept_ = 0;
    std::list<Entry> entries_; // the one used last first
};

} // namespace veyra
