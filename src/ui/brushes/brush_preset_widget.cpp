/*
 * Draws one brush preset as a tile in four views and turns mouse input into signals. Preset data
 * is copied in by takeFromPreset, prepareImages derives the tinted and shadowed images for the
 * current view and pixel ratio, and paintEvent composes them with badges, caption and frame. The
 * owner writes the public state, so derived images and the shortened name go stale until the
 * matching method is called. Presses, moves and releases share pendingClick, dragging and
 * cursorOverridden, which decide whether a gesture ends as a click or a drop.
 */
#include "ui/brushes/brush_preset_widget.h"

#include "brush/brush_preset.h"
#include "filters/gaussian_blur.h"
#include "ui/brushes/preset_preview_scale.h"
#include "ui/brushes/quick_brush_tile.h"
#include "ui/widgets/favourite_star.h"
#include "ui/widgets/svg_icons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <numbers>

// Q_INIT_RESOURCE declares an external function, so it has to be expanded outside any namespace;
// inside vesk it would look for a symbol of that namespace and fail to link.
static void initPresetTileIcons() {
    Q_INIT_RESOURCE(panel_icons);
}

namespace vesk {

namespace {

constexpr int kMaxExtent = 16777215; // QWIDGETSIZE_MAX
const QColor kPlaceholder(40, 40, 40);

bool strokeView(int mode) {
    return mode == 1 || mode == 2;
}

// The rectangle of an image of `size` fitted into r, centred, its aspect ratio kept.
QRectF fitInto(const QRectF& r, QSizeF size) {
    // A size without area has no aspect ratio to keep, so the whole rectangle is used.
    if (size.isEmpty())
        return r;
    // A 64 x 32 image in an 18 x 18 box becomes 18 x 9 and sits 4.5 below the top.
    size.scale(r.size(), Qt::KeepAspectRatio);
    return QRectF(r.x() + (r.width() - size.width()) / 2.0, r.y() + (r.height() - size.height()) / 2.0,
                  size.width(), size.height());
}

// The simulated-tip icon at a pixel size; null when the SVG does not load. Rendered once per
// size for the whole run.
const QImage& simulatedTipIcon(int pixels) {
    // The result refers into this hash, and inserting another size may move the entries, so use it
    // before the next call. A null icon is stored too, which means a failed load is not retried
    // for that size.
    static QHash<int, QImage>* cache = new QHash<int, QImage>;
    auto it = cache->constFind(pixels);
    if (it == cache->constEnd()) {
        initPresetTileIcons();
        QImage icon;
        if (QSvgRenderer* renderer =
                ui::cachedSvgRenderer(QStringLiteral(":/resources/icons/brushmodes/simulated_tip.svg"))) {
            icon = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
            icon.fill(Qt::transparent);
            QPainter p(&icon);
            p.setRenderHint(QPainter::Antialiasing, true);
            renderer->render(&p, QRectF(0, 0, pixels, pixels));
        }
        it = cache->insert(pixels, icon);
    }
    return it.value();
}

void drawTexturedMark(QPainter& p, int x, int y) {
    const QRect r(x, y, 8, 11);
    p.fillRect(r, QColor(180, 120, 60, 200));
    QFont font = p.font();
    font.setPointSize(7);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("T"));
}

} // namespace

// The view is still 0 here, so the minimum size is that of Thumbnails, and the name is not
// shortened. No derived images are made either; a tile painted before prepareImages falls back to
// the plain thumbnail.
BrushPresetWidget::BrushPresetWidget(const BrushPreset& preset, int index, QWidget* parent)
    : QWidget(parent), index(index) {
    setCursor(Qt::PointingHandCursor);
    takeFromPreset(preset);
    displayName = name;
    applySizeMode();
}

// A tile deleted in the middle of a drag would otherwise leave the closed hand on the whole
// application.
BrushPresetWidget::~BrushPresetWidget() {
    releaseCursor();
}

// Copies what the tile shows and drops the old stroke. Selection, favourite, highlight and view
// belong to the owner and are left alone.
void BrushPresetWidget::takeFromPreset(const BrushPreset& preset) {
    uuid = preset.id;
    tipKind = preset.tipKind;
    originKind = int(preset.simulatedTip);
    brushType = preset.brushType;
    // A grey tip of any other size, or a colour tip that is short, is not shown.
    if (preset.textureThumbnail.size() >= BrushPreset::kTextureThumbnailBytes ||
        preset.tipThumbnail.size() == BrushPreset::kTipThumbnailBytes)
        thumbnail = brushThumbnailImage(preset);
    else
        thumbnail = QImage();

    preview = QImage();
    previewRequested = false;
    // A stored stroke is taken only when its scale reaches the one now wanted; otherwise the
    // preview stays null and the next paint in a stroke view asks for a new one.
    const int s = storedPreviewScale(preset);
    if (s > 0 && s >= presetPreviewScale()) {
        // This image only borrows the preset's bytes. The change of format below makes the tile's
        // own copy, so the preset may go away afterwards.
        const QImage stored(preset.preview.data(), preset.previewWidth, preset.previewHeight,
                            qsizetype(preset.previewWidth) * 4, QImage::Format_RGBA8888);
        preview = stored.convertToFormat(QImage::Format_ARGB32);
        // Strokes count as 120 logical pixels wide: 240 stored pixels give a ratio of 2.
        preview.setDevicePixelRatio(preset.previewWidth / 120.0);
        previewRequested = true;
    }
    name = QString::fromStdString(preset.name);
}

// The new name and thumbnail must be in place before the caption and the derived images are made
// from them. The view does not change, so the size limits stand.
void BrushPresetWidget::reloadFromPreset(const BrushPreset& preset) {
    takeFromPreset(preset);
    elideName();
    prepareImages();
    update();
}

// Override cursors form a stack in QApplication, so each one set must be restored once. The flag
// makes a second call, such as the destructor's after a drop, do nothing.
void BrushPresetWidget::releaseCursor() {
    if (cursorOverridden) {
        cursorOverridden = false;
        QApplication::restoreOverrideCursor();
    }
}

void BrushPresetWidget::elideName() {
    // The limit includes the two dots: in Thumbnails a name of 13 characters keeps 10 and gets
    // "..", 12 in all.
    const int limit = viewMode == 0 ? 12 : strokeView(viewMode) ? 22 : 30;
    displayName = name.size() > limit ? name.left(limit - 2) + QStringLiteral("..") : name;
}

// Thumbnails may grow both ways, while the stroke views and List have a fixed height and stretch
// in width only.
void BrushPresetWidget::applySizeMode() {
    if (viewMode == 0) {
        setMinimumSize(52, 64);
        setMaximumSize(kMaxExtent, kMaxExtent);
    } else if (strokeView(viewMode)) {
        setMinimumSize(98, 46);
        setMaximumSize(kMaxExtent, 46);
    } else {
        setMinimumSize(196, 22);
        setMaximumSize(kMaxExtent, 22);
    }
}

// Weighs the channels by perceived brightness. Pure green gives 0.587 and counts as light, pure
// red gives 0.299 and does not; without a highlight the answer is false.
bool BrushPresetWidget::isLightHighlight() const {
    return highlight.isValid() &&
           0.299 * highlight.redF() + 0.587 * highlight.greenF() + 0.114 * highlight.blueF() > 0.55;
}

QImage BrushPresetWidget::tintedThumbnail(int n) const {
    if (thumbnail.isNull() || n <= 0)
        return QImage();
    // Must be read from the original, because the scaled copy is converted to ARGB32 and no longer
    // tells grey from colour.
    const bool grey = thumbnail.format() == QImage::Format_Grayscale8;
    const QImage src = thumbnail.scaled(n, n, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32);
    const int ink = isLightHighlight() ? 25 : 235;
    QImage out(src.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb p = in[x];
            if (grey) {
                // The weights add up to 32, so a grey pixel keeps its value: 100 gives alpha 200,
                // and from 128 up the ink is opaque.
                const int luma = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) / 32;
                row[x] = qRgba(ink, ink, ink, std::min(255, 2 * luma));
            } else {
                row[x] = qRgba(qRed(p), qGreen(p), qBlue(p), std::min(255, 2 * qAlpha(p)));
            }
        }
    }
    return out;
}

// Both images are cleared first, so nothing from the previous view survives an early return.
// Stroke and List need no derived image.
void BrushPresetWidget::prepareImages() {
    stampBadge = QImage();
    tintedThumb = QImage();
    const double r = devicePixelRatioF();
    // Recorded before any return; otherwise paintEvent would see a mismatch and come back here on
    // each paint.
    imagesRatio = r;
    if (thumbnail.isNull())
        return;
    if (viewMode == 0) {
        tintedThumb = tintedThumbnail(int(std::lround(46 * r)));
        return;
    }
    if (viewMode != 2)
        return;

    // Leaves 14 pixels of the height free: a 46 pixel tile gives the full 30, and one lower than
    // 23 gets no stamp.
    const int f = std::min(30, height() - 14);
    if (f < 9)
        return;
    const QImage s = tintedThumbnail(int(std::lround(f * r)));
    if (s.isNull())
        return;
    // The border o gives the blur room to spread beyond the shape; m is the clear margin round the
    // finished badge.
    const int o = int(std::lround(6 * r));
    const int m = int(std::lround(3 * r));

    // The shadow takes the shape's outline only, darkened and softened.
    QImage shape(s.width() + 2 * o, s.height() + 2 * o, QImage::Format_RGBA8888);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.drawImage(QPoint(o, o), s);
        // SourceIn keeps the alpha already drawn and replaces the colour, so an opaque pixel
        // becomes black with alpha 200.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shape.rect(), QColor(0, 0, 0, 200));
    }
    QImage shadow;
    gaussianBlurImage(shape, shadow, float(2.2 * r));

    // The badge is square, sized by the longer side. At ratio 1 a 30 x 30 stamp gives 48 and is
    // drawn at 9, 9.
    const int v = std::max(s.width(), s.height()) + 2 * m + 2 * o;
    stampBadge = QImage(v, v, QImage::Format_ARGB32);
    stampBadge.fill(Qt::transparent);
    {
        QPainter p(&stampBadge);
        const int x = (v - s.width()) / 2;
        const int y = (v - s.height()) / 2;
        // Subtracting o lines the shadow's shape up with the stamp, then it shifts 1 right and 2
        // down. In the 48 pixel example it starts at 4, 5.
        p.drawImage(QPoint(x + int(std::lround(r)) - o, y + int(std::lround(2 * r)) - o), shadow);
        p.drawImage(QPoint(x, y), s);
    }
    // Set after the painting, since a painter on an image with a ratio would scale the device
    // pixel coordinates used above.
    stampBadge.setDevicePixelRatio(r);
}

// Paints from back to front: highlight, view content, star, badges, veil, caption, frame. The veil
// comes before the caption so that the name is not dimmed.
void BrushPresetWidget::paintEvent(QPaintEvent*) {
    // The ratio changes when the window moves to a screen of another scale, and the prepared
    // images are in device pixels.
    if (!qFuzzyCompare(devicePixelRatioF(), imagesRatio))
        prepareImages();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const int w = width();
    const int h = height();
    const bool hover = underMouse();

    QBrush highlightBrush;
    if (highlight.isValid()) {
        // Laid out as a CSS linear gradient at 160 degrees: top to bottom, drifting right.
        const double a = 160.0 * std::numbers::pi / 180.0;
        const double sa = std::sin(a);
        const double ca = std::cos(a);
        // Half the gradient's length, chosen so that the end colours fall on opposite corners. A
        // 52 x 64 tile gives about 39, running from about (12.7, -4.6) to (39.3, 68.6).
        const double g = (h * std::abs(ca) + w * std::abs(sa)) / 2.0;
        QLinearGradient gradient(QPointF(w / 2.0 - g * sa, h / 2.0 + g * ca),
                                 QPointF(w / 2.0 + g * sa, h / 2.0 - g * ca));
        gradient.setColorAt(0, highlight);
        gradient.setColorAt(1, isLightHighlight() ? highlight.lighter(120) : highlight.darker(135));
        highlightBrush = QBrush(gradient);
        p.fillRect(rect(), highlightBrush);
    }

    // The thumbnail's side follows the width alone, and the caption starts below it: width 52
    // gives 46, with the text from y 48.
    const int S = std::max(0, w - 6);
    if (viewMode == 0) {
        const int x = (w - S) / 2;
        const QRect q(x, 3, S, S);
        if (!tintedThumb.isNull())
            p.drawImage(q, tintedThumb);
        else if (thumbnail.isNull())
            p.fillRect(q, kPlaceholder);
        else
            p.drawImage(fitInto(q, thumbnail.size()), thumbnail);
        if (tipKind == 3)
            drawTexturedMark(p, x, 4);
    } else if (strokeView(viewMode)) {
        // The flag is set before the signal is posted, so further paints while the stroke is being
        // made do not ask again. takeFromPreset clears it.
        if (preview.isNull() && !previewRequested) {
            previewRequested = true;
            // Asked after this paint; a tile deleted meanwhile asks nothing.
            QMetaObject::invokeMethod(
                this, [this] { emit strokeNeeded(index); }, Qt::QueuedConnection);
        }
        if (highlight.isValid())
            p.fillRect(rect(), highlightBrush);
        else
            p.fillRect(rect(), QColor(28, 28, 28));
        if (!preview.isNull()) {
            const int f = int(std::lround(preview.deviceIndependentSize().height()));
            // Moves the stroke down by the spare height, 6 at most: in a 46 pixel tile a 40 pixel
            // stroke starts at 6, a 46 pixel one at 0. A taller one is cut at the bottom.
            const int top = std::min(6, std::max(0, h - f));
            if (viewMode == 2)
                p.setOpacity(hover ? 0.5 : 0.7);
            p.drawImage(QRectF(0, top, w, f), preview);
            // Without this the stamp, badges and caption would be drawn faint as well.
            p.setOpacity(1.0);
        }
        if (viewMode == 2 && !stampBadge.isNull()) {
            const QSizeF size = stampBadge.deviceIndependentSize();
            // Raised by 6 from the centre to keep clear of the caption at the bottom.
            p.drawImage(QPointF((w - size.width()) / 2.0, (h - size.height()) / 2.0 - 6), stampBadge);
        }
        if (tipKind == 3)
            drawTexturedMark(p, w - 12, 1);
    } else {
        const QRect icon(2, 2, 18, 18);
        if (thumbnail.isNull())
            p.fillRect(icon, kPlaceholder);
        else
            p.drawImage(fitInto(icon, thumbnail.size()), thumbnail);
        if (tipKind == 3) {
            QFont font = p.font();
            font.setPointSize(6);
            font.setBold(true);
            p.setFont(font);
            p.setPen(QColor(200, 150, 90));
            p.drawText(icon, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("T"));
        }
    }

    // In Thumbnails the textured mark covers x 3 to 11, so the star moves right to 14.
    if (favourite)
        ui::drawFavouriteStar(p, QRectF(viewMode == 0 && tipKind == 3 ? 14 : 3, 3, 10, 10));

    if (originKind != 0) {
        const int g = strokeView(viewMode) ? 22 : 16;
        const QRectF box(w - g - 3, 3, g, g);
        p.save();
        drawBadgeBackground(p, box);
        const qreal inset = box.width() * 0.16;
        const QRectF iconBox = box.adjusted(inset, inset, -inset, -inset);
        // Asked for in device pixels to stay sharp: a 22 pixel box leaves about 15 after the
        // insets, so 15 at ratio 1 and 30 at ratio 2.
        const QImage& icon =
            simulatedTipIcon(std::max(1, int(std::lround(iconBox.width() * devicePixelRatioF()))));
        if (!icon.isNull())
            p.drawImage(iconBox, icon);
        p.restore();
    }

    if (brushType != BrushType::Brush) {
        const int side = strokeView(viewMode) ? 26 : 20;
        drawBrushTypeBadge(p, QRectF(w - side - 3, h - side - 3, side, side), brushType);
    }

    // The tile under the pointer has no veil and looks brighter; a selected one gets a thinner
    // veil than the rest.
    if (!hover)
        p.fillRect(rect(), QColor(0, 0, 0, selected ? 13 : 20));

    {
        const bool light = isLightHighlight();
        QFont font = p.font();
        if (viewMode == 3) {
            font.setPointSize(8);
            font.setWeight(QFont::Normal);
        } else {
            font.setPointSize(7);
        }
        p.setFont(font);
        QRect text;
        int align = Qt::AlignCenter;
        if (viewMode == 0) {
            text = QRect(QPoint(0, S + 2), QPoint(w - 1, h - 1));
        } else if (strokeView(viewMode)) {
            text = QRect(2, h - 11, w - 4, 10);
        } else {
            text = QRect(24, -1, w - 26, h);
            align = Qt::AlignLeft | Qt::AlignVCenter;
        }
        // The same text is drawn first one pixel down and right in the contrasting tone, which
        // keeps the name readable over any stroke or highlight.
        p.setPen(light ? QColor(255, 255, 255, 90) : QColor(0, 0, 0, 200));
        p.drawText(text.translated(1, 1), align, displayName);
        p.setPen(light ? QColor(Qt::black) : QColor(Qt::white));
        p.drawText(text, align, displayName);
    }

    if (selected || hover) {
        // Smoothing would spread these one pixel lines over two rows. The pen adds a pixel to each
        // rectangle, hence w - 1 for the outer frame and w - 3 for the inner.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setOpacity(selected ? 1.0 : 0.6);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(QRect(0, 0, w - 1, h - 1));
        p.setPen(QPen(QColor(234, 148, 40), 1));
        p.drawRect(QRect(1, 1, w - 3, h - 3));
    }
}

void BrushPresetWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressPos = event->position().toPoint();
        // Kept for the whole gesture: mouseMoveEvent tests the modifiers of the press, not those
        // held later.
        pressModifiers = event->modifiers();
        // A plain press on a selected tile waits for the release, so that dragging a
        // multi-selection does not first shrink it to this tile.
        if (!selected || pressModifiers != Qt::NoModifier)
            emit clicked(index, pressModifiers);
        else
            pendingClick = true;
    }
    QWidget::mousePressEvent(event);
}

// Starts a drag once the pointer has gone the platform's drag distance, then reports each move in
// global coordinates. A press with Shift or Ctrl is a selection gesture and never becomes a drag.
void BrushPresetWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) ||
        (pressModifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (!dragging) {
        if ((event->position().toPoint() - pressPos).manhattanLength() < QApplication::startDragDistance()) {
            QWidget::mouseMoveEvent(event);
            return;
        }
        // The gesture is now a drag, so its release must not also count as a click.
        pendingClick = false;
        dragging = true;
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        cursorOverridden = true;
        emit dragStarted();
    }
    emit dragMovedTo(event->globalPosition().toPoint());
}

void BrushPresetWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (dragging) {
            // The drag state and cursor are put back before the drop is announced, because the
            // tile may not exist afterwards.
            dragging = false;
            releaseCursor();
            // The receiver may rebuild the grid, and this tile with it.
            QPointer<BrushPresetWidget> self(this);
            emit dragDroppedAt(QString::fromStdString(uuid), event->globalPosition().toPoint());
            if (self)
                emit dragFinished();
            return;
        }
        if (pendingClick) {
            pendingClick = false;
            // Letting go outside the tile cancels the held click.
            if (rect().contains(event->position().toPoint()))
                emit clicked(index, Qt::NoModifier);
        }
    }
    QWidget::mouseReleaseEvent(event);
}

// Qt sends this in place of the second press, so the first press and release have already gone
// through the click handling.
void BrushPresetWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(index);
    QWidget::mouseDoubleClickEvent(event);
}

// An unselected tile is clicked first so that the menu applies to it; a selected one leaves a
// multi-selection whole.
void BrushPresetWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (!selected)
        emit clicked(index, Qt::NoModifier);
    emit contextMenuRequested(index, event->globalPos());
}

// The veil, frame and stroke opacity depend on underMouse(), so entering and leaving each need a
// repaint.
void BrushPresetWidget::enterEvent(QEnterEvent* event) {
    update();
    QWidget::enterEvent(event);
}

void BrushPresetWidget::leaveEvent(QEvent* event) {
    update();
    QWidget::leaveEvent(event);
}

} // namespace vesk
