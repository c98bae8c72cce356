#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vesk {

// The stored form of a panel's entries (slider lanes, bar buttons, lane sets): decimal numbers
// joined by ",". Reading drops empty parts, takes a part that is no number as 0 and skips
// numbers outside 0 .. count - 1; duplicates stay.
inline QList<int> parseOverlayNumberList(const QString& text, int count) {
    QList<int> out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int n = part.trimmed().toInt();
        if (n >= 0 && n < count)
            out.push_back(n);
    }
    return out;
}

template <typename Enum> QString joinOverlayNumberList(const QList<Enum>& values) {
    QStringList parts;
    for (Enum v : values)
        parts << QString::number(int(v));
    return parts.join(QLatin1Char(','));
}

} // namespace vesk
