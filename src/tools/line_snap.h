#pragma once

#include <QPointF>

namespace vesk {

class AppSettings;

// Direction snapping of straight lines: the brush's Shift lines and the lasso paint polygon.
namespace lineSnap {

// The pointer projected onto the nearest of `directions` evenly spaced directions around the
// anchor (0 degrees pointing along +x), never behind the anchor: a pointer on the far side of
// the chosen direction gives the anchor itself. A pointer on the anchor comes back as it is.
// Fewer than one direction is treated as one.
QPointF snapDirection(QPointF anchor, QPointF pointer, int directions);

// As above with the "input/lineSnapDirections" setting, read on every call.
QPointF snapDirection(const AppSettings& settings, QPointF anchor, QPointF pointer);

} // namespace lineSnap

} // namespace vesk
