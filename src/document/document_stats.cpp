#include "document/document_stats.h"

#include <algorithm>
#include <chrono>

namespace vesk {

PaintStats& lifetimePaintStats() {
    static PaintStats stats;
    return stats;
}

int64_t challengeClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t LimitedMode::secondsLeft(int64_t nowMs) const {
    if (!limitTime || timeLimitSeconds <= 0)
        return 0;
    if (timerStartMs == 0)
        return timeLimitSeconds;
    const int64_t elapsed = std::max<int64_t>(0, nowMs - timerStartMs) / 1000;
    return std::max<int64_t>(0, int64_t(timeLimitSeconds) - elapsed);
}

int64_t LimitedMode::secondsLeft() const {
    return secondsLeft(challengeClockMs());
}

bool LimitedMode::isTimeUp(int64_t nowMs) const {
    return limitTime && timerStartMs != 0 && secondsLeft(nowMs) == 0;
}

bool LimitedMode::isTimeUp() const {
    return isTimeUp(challengeClockMs());
}

} // namespace vesk
