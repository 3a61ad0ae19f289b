#pragma once
#include <cstdint>
#include <random>

namespace platform {

// The one random source of a run: every draw of the game and the engine goes through it,
// so a seed plus the input reproduces a run exactly.
class Random {
public:
    explicit Random(uint64_t seed = 1) : engine(seed) {}

    void Seed(uint64_t seed) { engine.seed(seed); }

    // Uniform in [min, max] for floats (both ends reachable in practice only at the limits).
    float Range(float min, float max) {
        std::uniform_real_distribution<float> d(min, max);
        return d(engine);
    }
    // Uniform in [min, max) for integers, like the usual game-engine convention; min when empty.
    int RangeInt(int min, int maxExclusive) {
        if (maxExclusive <= min) return min;
        std::uniform_int_distribution<int> d(min, maxExclusive - 1);
        return d(engine);
    }
    float Value01() { return Range(0.0f, 1.0f); }
    bool Chance(double probability) { return std::uniform_real_distribution<double>(0.0, 1.0)(engine) < probability; }

    std::mt19937_64& Engine() { return engine; }

private:
    std::mt19937_64 engine;
};

}  // namespace platform
