/*
 * Draws one slot of a quick brush row and turns mouse input on it into signals. A constructor
 * copies what it needs from its preset into public fields and builds `preview` once. paintEvent
 * then layers background, picture, star, badge and outline from those fields, and rebuilds the
 * preview only when the device pixel ratio has changed. Press, move and release share `pressed`,
 * `dragging` and `cursorOverridden`, which decide whether a gesture ends as a click or as a drop.
 */
#include "ui/brushes/quick_brush_tile.h"

#include "brush/brush_preset.h"
#include "tools/lasso_paint_settings.h"
#include "ui/widgets/favourite_star.h"
#include "ui/widgets/svg_icons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

// Kept at global scope because Q_INIT_RESOURCE declares an external function and does not work
// inside a namespace.
static void initQuickTileIcons() {
    Q_INIT_RESOURCE(panel_icons);
}

namespace vesk {

namespace {

const QColor kOutline(234, 148, 40);

// An invalid colour counts as dark, so a tile without a highlight gets light ink. Example: (234,
// 148, 40) weighs about 0.27 + 0.34 + 0.02 = 0.63, which is above 0.55 and so light.
bool isLight(const QColor& c) {
    return c.isValid() && 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF() > 0.55;
}

// A one-pixel aliased outline puts its right and bottom lines at x + width and y + height. With
// one pixel taken off, a 40-pixel tile gets them at 39, the last visible column and row.
QRect edgeRect(const QWidget* w) {
    return QRect(0, 0, w->width() - 1, w->height() - 1);
}

} // namespace

QImage brushThumbnailImage(const BrushPreset& preset) {
    constexpr int side = BrushPreset::kThumbnailSide;
    // A buffer shorter than the full picture counts as missing, so the loops below never read past
    // its end.
    if (preset.textureThumbnail.size() >= BrushPreset::kTextureThumbnailBytes) {
        QImage image(side, side, QImage::Format_ARGB32);
        const uint8_t* src = preset.textureThumbnail.data();
        for (int y = 0; y < side; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < side; ++x) {
                const uint8_t* p = src + (y * side + x) * 4;
                // The source is bytes in R, G, B, A order while a QRgb is one 0xAARRGGBB value, so
                // each pixel is repacked instead of copying rows whole.
                row[x] = qRgba(p[0], p[1], p[2], p[3]);
            }
        }
        return image;
    }
    if (preset.tipThumbnail.size() >= BrushPreset::kTipThumbnailBytes) {
        QImage image(side, side, QImage::Format_Grayscale8);
        for (int y = 0; y < side; ++y)
            std::copy_n(preset.tipThumbnail.data() + y * side, side, image.scanLine(y));
        return image;
    }
    return QImage();
}

// The corner sizes are fixed pixels, not shares of the box: a 22-pixel box keeps 22 - 11.5 - 3.5 =
// 7 straight pixels along its top. The painter's pen and brush stay changed afterwards, so a
// caller that needs them saves the state first, as drawBrushTypeBadge does.
void drawBadgeBackground(QPainter& painter, const QRectF& box) {
    const qreal x = box.x();
    const qreal y = box.y();
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath path;
    path.moveTo(x + 11.5, y);
    path.lineTo(x + w - 3.5, y);
    path.quadTo(x + w, y, x + w, y + 3.5);
    path.lineTo(x + w, y + h - 3.5);
    path.quadTo(x + w, y + h, x + w - 3.5, y + h);
    path.lineTo(x + 3.5, y + h);
    path.quadTo(x, y + h, x, y + h - 3.5);
    path.lineTo(x, y + 11.5);
    path.quadTo(x, y, x + 11.5, y);
    path.closeSubpath();
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QColor(24, 24, 26, 235));
    painter.drawPath(path);
}

QSvgRenderer* brushTypeIconRenderer(BrushType type) {
    // Comes before the lookup, so that the resource paths below exist when a renderer is first
    // made.
    initQuickTileIcons();
    switch (type) {
    case BrushType::Eraser:
        return ui::cachedSvgRenderer(QStringLiteral(":/resources/icons/brushmodes/eraser.svg"));
    case BrushType::Smudge:
        return ui::cachedSvgRenderer(QStringLiteral(":/resources/icons/brushmodes/smudge_tool.svg"));
    default:
        return nullptr;
    }
}

void drawBrushTypeBadge(QPainter& painter, const QRectF& box, BrushType type) {
    if (type == BrushType::Brush)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawBadgeBackground(painter, box);
    const qreal inset = box.width() * 0.08;
    const QRectF iconBox = box.adjusted(inset, inset, -inset, -inset);
    if (QSvgRenderer* renderer = brushTypeIconRenderer(type)) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // The icon is rendered at device pixels to stay sharp: a 22-pixel badge leaves an icon box
        // of 18.48, which at ratio 2 gives 36.96, rounded to 37.
        const int s = std::max(1, int(iconBox.width() * ratio + 0.5));
        // Never cleared: one small image per type and pixel size for the whole run.
        static QHash<quint64, QImage>* cache = new QHash<quint64, QImage>;
        // The type sits above bit 32 and the size below it, so two different pairs cannot share a
        // key.
        const quint64 key = (quint64(uint8_t(type)) << 32) ^ quint64(s);
        auto it = cache->constFind(key);
        if (it == cache->constEnd()) {
            QImage icon(s, s, QImage::Format_ARGB32_Premultiplied);
            icon.fill(Qt::transparent);
            QPainter p(&icon);
            p.setRenderHint(QPainter::Antialiasing, true);
            renderer->render(&p, QRectF(0, 0, s, s));
            // Ended before the insert, so that the hash can share the pixels; copying a QImage
            // that is still being painted on makes a deep copy.
            p.end();
            it = cache->insert(key, icon);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(iconBox, it.value());
    }
    painter.restore();
}

QuickBrushTile::QuickBrushTile(const BrushPreset& preset, bool favourite, bool fromRecents, QWidget* parent)
    : QWidget(parent), uuid(QString::fromStdString(preset.id)), brushType(preset.brushType),
      favourite(favourite), fromRecents(fromRecents) {
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    // A highlight is always shown opaque, whatever alpha the record carries.
    if (preset.highlight != 0)
        highlight = QColor(qRed(preset.highlight), qGreen(preset.highlight), qBlue(preset.highlight));
    // Needs `highlight` set already, because renderPreview picks the ink colour from it.
    sourceImage = brushThumbnailImage(preset);
    renderPreview();
    setToolTip(QString::fromStdString(preset.name));
}

QuickBrushTile::QuickBrushTile(const LassoPaintPreset& preset, bool favourite, bool fromRecents,
                               QWidget* parent)
    : QWidget(parent), uuid(QString::fromStdString(preset.uuid)), favourite(favourite), lasso(true),
      fromRecents(fromRecents) {
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    // The QImage built here only wraps the preset's pixels; copy() gives the tile its own, so the
    // picture does not depend on the preset staying alive.
    if (preset.hasPreview())
        sourceImage = QImage(preset.previewPixels.data(), preset.previewWidth, preset.previewHeight,
                             qsizetype(preset.previewWidth) * 4, QImage::Format_RGBA8888)
                          .copy();
    renderPreview();
    setToolTip(QString::fromStdString(preset.name));
}

QuickBrushTile::QuickBrushTile(QWidget* parent, const QString& tooltip) : QWidget(parent), emptySlot(true) {
    setFixedSize(40, 40);
    setToolTip(tooltip.isEmpty() ? tr("Empty favourite slot - right-click a brush to favourite it")
                                 : tooltip);
}

// The override cursor belongs to the whole application, so a tile destroyed in mid-drag would
// otherwise leave the closed hand behind.
QuickBrushTile::~QuickBrushTile() {
    releaseCursor();
}

// The flag pairs each override with exactly one restore, so calling this again, or without a drag,
// does not pop a cursor set by someone else.
void QuickBrushTile::releaseCursor() {
    if (cursorOverridden) {
        cursorOverridden = false;
        QApplication::restoreOverrideCursor();
    }
}

void QuickBrushTile::renderPreview() {
    preview = QImage();
    // Recorded before the early return, so a tile without a picture does not call this again at
    // every paint.
    previewRatio = devicePixelRatioF();
    if (sourceImage.isNull())
        return;
    // The picture fits a square of 34 logical pixels, for example 51 device pixels at ratio 1.5.
    const int n = std::max(1, int(std::lround(34.0 * previewRatio)));
    const QImage scaled = sourceImage.scaled(n, n, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (lasso) {
        preview = scaled.convertToFormat(QImage::Format_ARGB32);
    } else {
        // The tip's light parts become opaque ink, dark on a light highlight and light
        // otherwise; a colour tip keeps its colours and gets its faint parts strengthened.
        const bool grey = sourceImage.format() == QImage::Format_Grayscale8;
        const int ink = isLight(highlight) ? 25 : 235;
        const QImage src = scaled.convertToFormat(QImage::Format_ARGB32);
        preview = QImage(src.size(), QImage::Format_ARGB32);
        preview.fill(Qt::transparent);
        for (int y = 0; y < src.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            auto* out = reinterpret_cast<QRgb*>(preview.scanLine(y));
            for (int x = 0; x < src.width(); ++x) {
                const QRgb p = in[x];
                if (grey) {
                    // The weights add up to 32, so a grey pixel keeps its value: 100 gives 3200 /
                    // 32 = 100. Doubled, it becomes alpha 200, and everything from 128 up is fully
                    // opaque.
                    const int luma = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) / 32;
                    out[x] = qRgba(ink, ink, ink, std::min(255, 2 * luma));
                } else {
                    out[x] = qRgba(qRed(p), qGreen(p), qBlue(p), std::min(255, 2 * qAlpha(p)));
                }
            }
        }
    }
    // Makes 51 pixels at ratio 1.5 count as 34 logical ones, the size paintEvent centres by.
    preview.setDevicePixelRatio(previewRatio);
}

void QuickBrushTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (emptySlot) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(75, 75, 75), 1.0, Qt::DashLine));
        p.drawRect(edgeRect(this));
        return;
    }
    p.fillRect(rect(), highlight.isValid() ? highlight : QColor(30, 30, 30));
    const double ratio = devicePixelRatioF();
    // Catches a tile that has moved to a screen with another scale. The tolerance is relative, so
    // rounding noise in the ratio does not cause a new render.
    if (std::abs(ratio - previewRatio) > 1e-12 * std::max(std::abs(ratio), std::abs(previewRatio)))
        renderPreview();
    if (!preview.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QSizeF size = preview.deviceIndependentSize();
        p.drawImage(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), preview);
    }
    if (favourite)
        ui::drawFavouriteStar(p, QRectF(2, 2, 10, 10));
    // The badge covers 17 to 39 on both axes of a 40-pixel tile, which leaves the last pixel to
    // the outline drawn after it.
    if (brushType != BrushType::Brush)
        drawBrushTypeBadge(p, QRectF(width() - 23, height() - 23, 22, 22), brushType);
    if (current || underMouse()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setOpacity(current ? 1.0 : 0.6);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kOutline, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawRect(edgeRect(this));
        p.setOpacity(1.0);
    }
}

void QuickBrushTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !emptySlot) {
        if (draggable) {
            pressPos = event->position().toPoint();
            pressed = true;
        } else {
            emit clicked(uuid, fromRecents);
        }
    }
    QWidget::mousePressEvent(event);
}

void QuickBrushTile::mouseMoveEvent(QMouseEvent* event) {
    // Only a press on this tile can start a drag: an empty slot never records one.
    if ((event->buttons() & Qt::LeftButton) && draggable && (pressed || dragging)) {
        if (!dragging) {
            const QPoint pos = event->position().toPoint();
            // The distance is the sum of both axes: with a drag distance of 10, moving 6 across
            // and 3 down gives 9 and is still a click.
            if (std::abs(pos.x() - pressPos.x()) + std::abs(pos.y() - pressPos.y()) <
                QApplication::startDragDistance()) {
                QWidget::mouseMoveEvent(event);
                return;
            }
            // Cleared so that the release ends the drag and does not count as a click too.
            pressed = false;
            dragging = true;
            QApplication::setOverrideCursor(Qt::ClosedHandCursor);
            cursorOverridden = true;
            emit dragStarted(uuid);
        }
        emit dragMovedTo(event->globalPosition().toPoint());
    }
    QWidget::mouseMoveEvent(event);
}

void QuickBrushTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (dragging) {
            // The drag state and cursor are put back before the signal, while this tile certainly
            // still exists.
            dragging = false;
            releaseCursor();
            // The receiver may rebuild the row, and this tile with it.
            QPointer<QuickBrushTile> self(this);
            emit dragDroppedAt(uuid, event->globalPosition().toPoint());
            if (!self)
                return;
            emit dragFinished();
        } else if (pressed) {
            pressed = false;
            // Letting go outside the tile cancels the click.
            if (rect().contains(event->position().toPoint()))
                emit clicked(uuid, fromRecents);
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void QuickBrushTile::contextMenuEvent(QContextMenuEvent* event) {
    emit rightClicked(uuid, event->globalPos());
    // Accepting stops the event from going on to the parent, which could otherwise open its own
    // menu as well. An empty slot reports an empty uuid.
    event->accept();
}

void QuickBrushTile::enterEvent(QEnterEvent* event) {
    // The hover outline depends on underMouse(), so entering and leaving must each ask for a
    // repaint.
    update();
    QWidget::enterEvent(event);
}

void QuickBrushTile::leaveEvent(QEvent* event) {
    update();
    QWidget::leaveEvent(event);
}

} // namespace vesk
