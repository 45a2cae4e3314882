#pragma once
// Deterministic randomness for the generator. The standard distributions are implementation-defined, so
// every draw goes through this one generator and the data set is byte-identical on every machine.
#include <cstdint>

namespace veyra::assets {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    // Uniform integer in [0, n).
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    bool Chance(double p) { return Uniform() < p; }

private:
    std::uint64_t state_;
};

// A value in [0, 1) fixed by its coordinates: the same cell of the same layer always draws the same.
inline double HashUnit(int x, int y, std::uint64_t seed)
{
    Rng r(seed ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) ^
          static_cast<std::uint32_t>(y) * 0x632BE59BD9B4E019ull);
    return r.Uniform();
}

// Smooth value noise over a grid of the given cell size, in [0, 1).
double ValueNoise(double x, double y, double cell, std::uint64_t seed);

} // namespace veyra::assets
