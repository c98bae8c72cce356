#include "canvas/canvas_document.h"

#include <chrono>

namespace vesk {

bool CanvasLimits::isTimeUp(int64_t nowMs) const {
    if (!limitTime || timerStartMs == 0)
        return false;
    const int64_t elapsedSeconds = (nowMs - timerStartMs) / 1000;
    return int64_t(timeLimitSeconds) - elapsedSeconds <= 0;
}

bool CanvasLimits::isTimeUp() const {
    using namespace std::chrono;
    return isTimeUp(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

ViewStatistics& lifetimeViewStatistics() {
    static ViewStatistics stats;
    return stats;
}

} // namespace vesk
