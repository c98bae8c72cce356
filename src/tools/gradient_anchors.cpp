/*
 * Turns a gradient's stops into one line of text and back. Both directions share the version mark
 * and the order of the six fields, so a change to one needs the same change in the other.
 */
#include "tools/gradient_anchors.h"

#include "document/tiles/gradient_stops.h"

#include <QStringList>

#include <cmath>

namespace vesk {

namespace {

const QString kVersion = QStringLiteral("g1");

// QString::number ignores the user's locale, so the decimal point cannot turn into a comma and
// break the field split. One third becomes 0.333333.
QString number(float value) {
    return QString::number(double(value), 'g', 6);
}

} // namespace

QString formatGradientAnchors(const std::vector<GradientStop>& stops) {
    QStringList parts{kVersion};
    for (const GradientStop& s : stops)
        parts.append(QStringLiteral("%1,%2,%3,%4,%5,%6")
                         .arg(number(s.position), number(s.colour.r), number(s.colour.g), number(s.colour.b),
                              number(s.colour.a), number(s.midpoint)));
    return parts.join(QLatin1Char(';'));
}

std::vector<GradientStop> parseGradientAnchors(const QString& text) {
    // Empty groups are dropped, so a trailing semicolon does no harm; empty fields are kept below
    // and fail as numbers.
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (parts.size() < 3 || parts.front() != kVersion)
        return {};
    std::vector<GradientStop> stops;
    stops.reserve(size_t(parts.size() - 1));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringList fields = parts[i].split(QLatin1Char(','), Qt::KeepEmptyParts);
        if (fields.size() != 6)
            return {};
        float v[6];
        for (int f = 0; f < 6; ++f) {
            bool ok = false;
            const double d = fields[f].toDouble(&ok);
            // "inf" and "nan" read as numbers; a ramp cannot hold them.
            if (!ok || !std::isfinite(d))
                return {};
            v[f] = float(d);
            // Checked again after narrowing: 1e300 is finite as a double but does not fit a float.
            if (!std::isfinite(v[f]))
                return {};
        }
        stops.push_back(GradientStop{v[0], Colour{v[1], v[2], v[3], v[4]}, v[5]});
    }
    if (stops.size() < 2)
        return {};
    return normaliseGradientStops(std::move(stops));
}

} // namespace vesk
