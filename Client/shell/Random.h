#pragma once
#include <functional>

namespace veyra {

// A source of uniform reals in [0, 1). Tests inject their own.
using RandomSource = std::function<double()>;

// The default source: one generator seeded once from the clock.
RandomSource DefaultRandomSource();

// low + r * (high - low + 1) with r from the source; callers take the integer part, so
// RandomRange(1, 3) yields 1, 2 or 3 with equal chance.
float RandomRange(float low, float high, const RandomSource& random);
float RandomRange(float low, float high);

} // namespace veyra
