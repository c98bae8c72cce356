#pragma once

#include <cstdint>
#include <random>

namespace vesk {

// The stroke engine's source of jitter, scatter and count draws: a 32-bit Mersenne Twister
// seeded once from the system's random source when made. Tests seed it to replay a stroke
// exactly; wrap-around copies of a dab copy the whole object to replay the same draws.
// Not thread-safe: each engine owns one.
class BrushRandom {
public:
    BrushRandom();
    explicit BrushRandom(uint32_t seed) : gen_(seed) {}

    void seed(uint32_t value) { gen_.seed(value); }

    // One 32-bit output scaled by 2^-32: always in [0, 1). Kept in double because a float
    // would round the largest outputs up to exactly 1.
    double next() { return static_cast<double>(gen_()) * (1.0 / 4294967296.0); }
    uint32_t nextRaw() { return static_cast<uint32_t>(gen_()); }

    bool operator==(const BrushRandom&) const = default;

private:
    std::mt19937 gen_;
};

} // namespace vesk
