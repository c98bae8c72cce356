/*
 * Compares two fills member by member, stopping at the first difference; each vector's length is
 * settled before its elements are read.
 */
#include "document/layers/fill_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

namespace {

bool sameColour(const Colour& a, const Colour& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

// Members the current kind ignores still count: two Solid fills that differ only in angle are
// unequal. A member added to FillData must be added here too, or edits to it compare as equal.
bool operator==(const FillData& a, const FillData& b) {
    if (a.kind != b.kind || !sameColour(a.colour, b.colour) || a.source != b.source)
        return false;
    // Must precede the loop, which indexes both vectors by a's count: with three stops against
    // two, b.stops[2] would be out of bounds.
    if (a.stops.size() != b.stops.size())
        return false;
    for (size_t i = 0; i < a.stops.size(); ++i) {
        const GradientStop& s = a.stops[i];
        const GradientStop& t = b.stops[i];
        if (!(s.position == t.position) || !sameColour(s.colour, t.colour) || !(s.midpoint == t.midpoint))
            return false;
    }
    if (a.style != b.style || !(a.angle == b.angle) || !(a.scale == b.scale) || a.reverse != b.reverse ||
        a.dither != b.dither || a.transparency != b.transparency || a.usePath != b.usePath)
        return false;
    if (a.path.nodes.size() != b.path.nodes.size())
        return false;
    for (size_t i = 0; i < a.path.nodes.size(); ++i) {
        const GradientPathNode& p = a.path.nodes[i];
        const GradientPathNode& q = b.path.nodes[i];
        if (!(p.x == q.x) || !(p.y == q.y) || p.corner != q.corner)
            return false;
    }
    return a.path.wrap == b.path.wrap && a.path.band == b.path.band && a.path.blend == b.path.blend &&
           a.path.blur == b.path.blur;
}

} // namespace vesk
