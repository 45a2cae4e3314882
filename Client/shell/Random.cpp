#include "shell/Random.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <random>

namespace veyra {

RandomSource DefaultRandomSource()
{
    // Seeded once: reseeding from the clock before every draw would repeat the same value for every draw
    // within one clock tick, so ambient sounds and music choices made close together would be equal.
    auto engine = std::make_shared<std::mt19937>(
        static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return [engine]() { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

float RandomRange(float low, float high, const RandomSource& random)
{
    double r = random();
    if (!(r >= 0.0) || r >= 1.0)
        r = 0.0;
    const double span = static_cast<double>(high) - low + 1.0;
    float value = static_cast<float>(low + r * span);
    // Rounding to float could land exactly on low + span (r just below 1), which callers would read as
    // one past the highest allowed integer.
    const float limit = static_cast<float>(low + span);
    if (span > 0 && value >= limit)
        value = std::nextafter(limit, low);
    return value;
}

float RandomRange(float low, float high)
{
    static const RandomSource source = DefaultRandomSource();
    return RandomRange(low, high, source);
}

} // namespace veyra
