#include "document/unique_ids.h"

#include <cstdint>
#include <mutex>
#include <random>

namespace vesk {

std::string makeUuidV4() {
    // A fresh device per call: std::random_device is not safe to share between threads,
    // and ids are made rarely enough for the cost not to matter.
    std::random_device device;
    uint32_t w[4];
    for (uint32_t& v : w) {
        v = static_cast<uint32_t>(device());
    }
    w[1] = (w[1] & ~0xB000u) | 0x4000u;        // version 4: the third group begins with 4
    w[2] = (w[2] & 0x3FFFFFFFu) | 0x80000000u; // variant 10xx: the fourth group begins with 8..b

    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    int written = 0;
    for (uint32_t v : w) {
        for (int shift = 28; shift >= 0; shift -= 4) {
            out.push_back(digits[(v >> shift) & 0xF]);
            ++written;
            if (written == 8 || written == 12 || written == 16 || written == 20) {
                out.push_back('-');
            }
        }
    }
    return out;
}

std::string makeUuid() {
    static std::mutex mutex;
    static std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    static const char digits[] = "0123456789abcdef";
    std::string out(32, '0');
    std::lock_guard<std::mutex> lock(mutex);
    for (char& c : out) {
        c = digits[generator() & 0xF];
    }
    return out;
}

} // namespace vesk
