#pragma once

#include <QImage>
#include <QWidget>

namespace vesk::test {

// The widget's own painting on a transparent image, without its window background.
inline QImage renderOf(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace vesk::test
