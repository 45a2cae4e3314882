// Wave files as the client reads them from its sound folder, then converted to the output's format.
#include "audio/SdlAudio.h"
#include "audio/Wave.h"

#include <cstdint>
#include <memory>
#include <span>

namespace {

// One output for the whole run (the dummy driver under the replay test); conversion is exercised
// whenever one could be opened.
veyra::WaveDevice* Device()
{
    static const std::unique_ptr<veyra::WaveDevice> device = veyra::OpenSdlWaveDevice();
    return device.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<veyra::WaveData> wave = veyra::ReadWave(std::span<const std::uint8_t>(data, size));
    if (!wave)
        return 0;
    if (!veyra::IsPlayableFormat(wave->Format) || wave->Samples.empty() || wave->Samples.size() > size ||
        wave->Samples.size() % wave->Format.BlockAlign != 0)
        __builtin_trap();
    if (veyra::WaveDevice* device = Device())
        (void)device->CreateBuffer(0, *wave);
    return 0;
}
