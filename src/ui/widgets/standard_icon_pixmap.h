#pragma once

#include <QColor>
#include <QPixmap>

class QWidget;

namespace vesk::ui {

// The reload glyph at 16 x 16 in one colour: the glyph keeps its shape and alpha and takes
// the tint. It is the reload image Qt's styles fall back on; where Qt has none, the style's
// own (styleSource's, or the application's when it is null).
QPixmap standardIconPixmap(const QWidget* styleSource, const QColor& tint);

// The brush panel's name for the same glyph.
inline QPixmap tintedStandardIcon(const QWidget* styleSource, const QColor& tint) {
    return standardIconPixmap(styleSource, tint);
}

} // namespace vesk::ui
