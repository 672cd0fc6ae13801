#pragma once
// Seeded random streams. The game draws from its own stream so that a run is a
// pure function of its seed; visual-only randomness uses a separate stream so that
// drawing or not drawing never changes the game.
#include <cstdint>

namespace sky {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);

    uint64_t next();  // 64 random bits
    // A float from [min, max], both ends possible.
    float range(float min, float max);
    // An integer from [min, max), max excluded; min when the range is empty.
    int range(int min, int max);
    // A roll of p: a fresh draw from [0, 1] passes when strictly greater than p.
    bool roll(float p) { return range(0.f, 1.f) > p; }

private:
    uint64_t s_[4];
};

}  // namespace sky
