/*
 * Paints a cover-scaled background picture under a dark veil, or a flat colour when there is no
 * picture. The picture and its loaded flag are shared by the whole process, and the setter fills
 * the same slot as the lazy load.
 */
#include "ui/widgets/textured_background.h"

#include <QPainter>
#include <QRect>

namespace vesk::ui {

namespace {

struct Picture {
    bool loaded = false;
    QPixmap pixmap;
};

Picture& picture() {
    static Picture* p = new Picture;
    return *p;
}

const QPixmap& backgroundPixmap() {
    Picture& p = picture();
    // The flag, not the pixmap, decides: a failed load is not retried, and a null picture set on
    // purpose stays null.
    if (!p.loaded) {
        p.pixmap = QPixmap(QStringLiteral(":/resources/images/gallery_bg.jpg"));
        p.loaded = true;
    }
    return p.pixmap;
}

} // namespace

void setTexturedBackgroundPicture(const QPixmap& pixmap) {
    Picture& p = picture();
    p.pixmap = pixmap;
    p.loaded = true;
}

void paintTexturedBackground(QPainter& painter, const QRect& rect) {
    if (rect.isEmpty())
        return;
    const QPixmap& pixmap = backgroundPixmap();
    if (pixmap.isNull()) {
        painter.fillRect(rect, QColor(0x1a, 0x1a, 0x1d));
        return;
    }
    // A 200 x 100 picture in a 100 x 100 rect keeps its size and starts 50 to the left. The
    // overhang is not clipped here, so the caller must set a clip.
    const QSize scaled = pixmap.size().scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(rect.x() + (rect.width() - scaled.width()) / 2,
                       rect.y() + (rect.height() - scaled.height()) / 2, scaled.width(), scaled.height());
    painter.drawPixmap(target, pixmap);
    painter.fillRect(rect, QColor(10, 10, 12, 70));
}

} // namespace vesk::ui
