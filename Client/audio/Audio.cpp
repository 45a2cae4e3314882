/*
 * Draws random integers from the audio's own source, or from the shared generator when that source
 * is empty.
 */
#include "audio/Audio.h"

namespace veyra {

int DrawInteger(const Audio& audio, float low, float high)
{
    const float value = audio.Random ? RandomRange(low, high, audio.Random) : RandomRange(low, high);
    // The cast truncates toward zero, so a draw of 2.9 gives 2.
    return static_cast<int>(value);
}

} // namespace veyra
