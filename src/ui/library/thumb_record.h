#pragma once

#include <QImage>
#include <QString>

namespace vesk {

// One item handed to a library grid, in its owner's display order. The key is the item's
// identity in its library (a texture id, a tip-shape file name) and the key of every signal.
struct ThumbRecord {
    QString key;
    QString name; // under the swatch and as tooltip
    QImage image; // may be null
};

} // namespace vesk
