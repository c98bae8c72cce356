#pragma once

#include "document/layers/fill_data.h"

#include <QString>

#include <vector>

namespace vesk {

// The custom ramp as the gradient tool's settings keep it: "g1" and one group
// "position,red,green,blue,alpha,midpoint" per stop, joined by ";", each number in its shortest
// form of at most 6 significant digits. Pure; any thread.
QString formatGradientAnchors(const std::vector<GradientStop>& stops);

// The stops of an anchors text, normalised; empty when the text is not one: fewer than three
// parts, a first part other than "g1", a group without six fields, a field that is not a
// finite number, or fewer than two stops. One bad group rejects the whole text, so that a
// damaged setting never turns into a ramp the user did not make.
std::vector<GradientStop> parseGradientAnchors(const QString& text);

} // namespace vesk
