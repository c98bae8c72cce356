/*
 * Extends an export's detail line with the time left, assuming the rest runs at the average pace
 * so far.
 */
#include "timelapse/timelapse_time_left.h"

namespace vesk {

QString timelapseTimeLeftText(int percent, const QString& detail, qint64 elapsedMs) {
    QString text = detail;
    if (percent <= 4)
        return text;
    // At 25 percent after 10,000 ms the whole is 40,000 ms, leaving 30 s. The early return above
    // also keeps zero out of the division.
    const qint64 left = (elapsedMs * 100 / percent - elapsedMs) / 1000;
    if (left <= 0)
        return text;
    if (!detail.isEmpty())
        text += QStringLiteral("   -   ");
    if (left < 60)
        text += QStringLiteral("about %1s left").arg(left);
    else
        text += QStringLiteral("about %1 min left").arg((left + 30) / 60);
    return text;
}

} // namespace vesk
