#include "ui/widgets/standard_icon_pixmap.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace vesk::ui {

QPixmap standardIconPixmap(const QWidget* styleSource, const QColor& tint) {
    QStyle* style = styleSource ? styleSource->style() : QApplication::style();
    const QPixmap glyph = style->standardIcon(QStyle::SP_BrowserReload, nullptr, styleSource)
                              .pixmap(16, 16, QIcon::Normal, QIcon::Off);
    QPixmap out(glyph.size());
    out.setDevicePixelRatio(glyph.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, glyph);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), tint);
    return out;
}

} // namespace vesk::ui
