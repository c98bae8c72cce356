#pragma once

#include <cstdint>
#include <functional>

namespace vesk::texture {

// The texture code's own parallel-for over a pixel range [first, end). The body gets one
// consecutive sub-range [begin, end) per call. Runs on the calling thread when the range
// holds at most 65,535 items or the machine reports a single hardware thread; otherwise
// splits it into at most eight (and at most the hardware thread count) consecutive ranges
// of equal size, runs all but the first on new threads and the first on the calling
// thread, and joins them all before returning. Bodies must write disjoint data.
void parallelForRows(int32_t first, int32_t end, const std::function<void(int32_t, int32_t)>& body);
void parallelForRows(int64_t first, int64_t end, const std::function<void(int64_t, int64_t)>& body);

// The number of ranges the rule above gives for a range of that many items on a machine
// with that many hardware threads (0 counts as one). Exposed for tests.
int64_t parallelRangeCount(int64_t items, unsigned hardwareThreads);

} // namespace vesk::texture
