#pragma once

#include <cstdint>

namespace vesk {

struct TabletInput;
class TabletManager;

// The pen's diagnostic lines in the log: the first hover samples of a run and one summary
// line for each of the first strokes. Held by the tablet manager, one per canvas widget; its
// counters are never reset, so a run writes at most kHoverLines and kStrokeLines lines.
struct PenLog {
    static constexpr int32_t kHoverLines = 3;
    static constexpr int32_t kStrokeLines = 8;

    int32_t hoverLinesLogged = 0;
    int32_t strokeLinesLogged = 0;
    bool strokeActive = false;
    int32_t samples = 0;
    float lowestPressure = 0.0f;
    float highestPressure = 0.0f;
    float highestTilt = 0.0f; // degrees
    bool rawPressureKnown = false;
    int64_t lowestRaw = 0;
    int64_t highestRaw = 0;
    uint32_t buttonsSeen = 0;
};

// Both pen roads feed the log; it never changes any input. Main thread only.
namespace penLog {
// One sample; rawPressure is the driver's value, or -1 when the road has none. road names
// the pen road ("wintab", "ink").
void sample(TabletManager& manager, const TabletInput& sample, int64_t rawPressure, const char* road);
// Closes the stroke in progress and writes its line.
void strokeEnd(TabletManager& manager, const char* road);
} // namespace penLog

} // namespace vesk
