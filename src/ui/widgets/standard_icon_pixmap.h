#pragma once

#include <QColor>
#include <QPixmap>

class QWidget;

namespace vesk::ui {

// The style's reload glyph at 16 x 16 in one colour: the glyph keeps its shape and alpha
// and takes the tint. The style is styleSource's, or the application's when it is null.
QPixmap standardIconPixmap(const QWidget* styleSource, const QColor& tint);

// The brush panel's name for the same glyph.
inline QPixmap tintedStandardIcon(const QWidget* styleSource, const QColor& tint) {
    return standardIconPixmap(styleSource, tint);
}

} // namespace vesk::ui
