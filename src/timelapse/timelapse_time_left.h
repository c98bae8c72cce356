#pragma once

#include <QString>

namespace vesk {

// An export's detail line with an estimate of the time left, from the share done so far and
// the time taken for it: "frame 5 of 10   -   about 40s left". Up to 4 percent there is too
// little to go on, and an estimate that rounds to nothing is left off.
QString timelapseTimeLeftText(int percent, const QString& detail, qint64 elapsedMs);

} // namespace vesk
