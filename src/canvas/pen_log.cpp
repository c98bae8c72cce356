/*
 * Turns the stream of pen samples into a few log lines. Samples in contact only gather extremes in
 * the manager's PenLog; the first sample out of contact hands over to strokeEnd, which prints the
 * summary. Samples out of contact with no stroke open are printed directly until the hover quota
 * is used up.
 */
#include "canvas/pen_log.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <cmath>

#include "brush/tablet_input.h"
#include "canvas/tablet_manager.h"

namespace vesk::penLog {

void sample(TabletManager& manager, const TabletInput& s, int64_t rawPressure, const char* road) {
    PenLog& log = manager.penLog;
    // Both quotas must be spent before samples are skipped, and an open stroke is still followed
    // so that its end clears strokeActive.
    if (log.strokeLinesLogged >= PenLog::kStrokeLines && log.hoverLinesLogged >= PenLog::kHoverLines &&
        !log.strokeActive)
        return;
    // Button bit 0 counts as contact even at zero pressure, so a stroke can report 0.000 as its
    // lowest pressure.
    const bool contact = s.pressure > 0.0f || (s.buttons & 1u);
    if (contact) {
        if (!log.strokeActive) {
            log.strokeActive = true;
            // The extremes start from the first sample, not from zero, since a lowest value
            // starting at 0 could never rise to the real minimum.
            log.samples = 0;
            log.lowestPressure = s.pressure;
            log.highestPressure = s.pressure;
            log.highestTilt = 0.0f;
            log.buttonsSeen = 0;
            // The first sample decides for the whole stroke whether raw values are tracked and
            // printed.
            log.rawPressureKnown = rawPressure != -1;
            log.lowestRaw = rawPressure;
            log.highestRaw = rawPressure;
        }
        ++log.samples;
        log.lowestPressure = std::min(log.lowestPressure, s.pressure);
        log.highestPressure = std::max(log.highestPressure, s.pressure);
        // Takes the larger axis by size, not a combined angle: tiltX -40 and tiltY 25 give 40.
        log.highestTilt = std::max(log.highestTilt, std::max(std::fabs(s.tiltX), std::fabs(s.tiltY)));
        log.buttonsSeen |= s.buttons;
        if (log.rawPressureKnown) {
            log.lowestRaw = std::min(log.lowestRaw, rawPressure);
            log.highestRaw = std::max(log.highestRaw, rawPressure);
        }
        return;
    }
    // The sample that ends a stroke isn't also printed as a hover line.
    if (log.strokeActive) {
        strokeEnd(manager, road);
        return;
    }
    if (log.hoverLinesLogged < PenLog::kHoverLines) {
        ++log.hoverLinesLogged;
        qDebug().noquote() << QStringLiteral("[PEN] %1 hover: widget %2,%3  raw pressure %4  buttons 0x%5")
                                  .arg(QString::fromLatin1(road))
                                  .arg(double(s.x), 0, 'f', 1)
                                  .arg(double(s.y), 0, 'f', 1)
                                  .arg(rawPressure)
                                  .arg(s.buttons, 0, 16);
    }
}

void strokeEnd(TabletManager& manager, const char* road) {
    PenLog& log = manager.penLog;
    if (!log.strokeActive)
        return;
    // Cleared before the quota check, so strokes past the quota still close and the next contact
    // starts with fresh figures.
    log.strokeActive = false;
    if (log.strokeLinesLogged >= PenLog::kStrokeLines)
        return;
    ++log.strokeLinesLogged;
    // Reads as the range seen within the range the manager holds, for example "120-900 of 0-1023".
    const QString raw = log.rawPressureKnown ? QStringLiteral("%1-%2 of %3-%4")
                                                   .arg(log.lowestRaw)
                                                   .arg(log.highestRaw)
                                                   .arg(manager.pressureMin)
                                                   .arg(manager.pressureMax)
                                             : QStringLiteral("n/a");
    qDebug().noquote()
        << QStringLiteral(
               "[PEN] %1 stroke %2: %3 samples  pressure %4-%5 (raw %6)  tilt max %7 deg  buttons 0x%8")
               .arg(QString::fromLatin1(road))
               .arg(log.strokeLinesLogged)
               .arg(log.samples)
               .arg(double(log.lowestPressure), 0, 'f', 3)
               .arg(double(log.highestPressure), 0, 'f', 3)
               .arg(raw)
               .arg(double(log.highestTilt), 0, 'f', 1)
               .arg(log.buttonsSeen, 0, 16);
}

} // namespace vesk::penLog
