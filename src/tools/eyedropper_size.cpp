/*
 * Maps any stored integer to the nearest allowed sample size by comparing distances.
 */
#include "tools/eyedropper_size.h"

#include <cstdlib>

namespace vesk::eyedropper {

int snapSampleSize(int stored) {
    static constexpr int kSizes[] = {1, 3, 5, 11, 31, 51, 101};
    int best = kSizes[0];
    // Widened first, because the difference from a very low stored value would overflow an int.
    long long bestDistance = std::llabs(static_cast<long long>(stored) - best);
    for (int size : kSizes) {
        const long long d = std::llabs(static_cast<long long>(stored) - size);
        // A stored 8 is 3 away from both 5 and 11, so it becomes 5.
        if (d < bestDistance) { // strictly nearer: a tie keeps the smaller size
            best = size;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace vesk::eyedropper
