/*
 * Paints a grid of square tiles, each with a caption strip, a cursor preview and a tick strip, and
 * turns left clicks into callbacks. A tile's index, given by the order of the addMode() calls, is
 * also its bit in the setState() mask and the argument of both callbacks. Painting and hit testing
 * take their geometry from the same cellSide(), originX() and tileRect(), so they agree at every
 * width. A click changes no tick or selection here: the owner reacts to the callback and sends the
 * new state through setState(). The tinted brush tip is built on first use and kept until the tip
 * or the palette changes.
 */
#include "ui/settings/cursor_mode_grid.h"

#include "canvas/cursor_draw.h"
#include "ui/widgets/alpha_mask.h"
#include "ui/widgets/textured_background.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr int kMinCell = 96;
constexpr int kMaxCell = 168;
constexpr int kHintCell = 124;
constexpr int kTickGap = 5;

// One point smaller but not below 7: 12 becomes 11 and 7.5 becomes 7. A font sized in pixels
// reports a point size of -1 and is left as it is.
QFont smallerFont(const QFont& base) {
    QFont font = base;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(font.pointSizeF() - 1.0, 7.0));
    return font;
}

QString enabledWord() {
    return QStringLiteral("enabled");
}

} // namespace

// At least one column, because the geometry methods divide by this number.
CursorModeGrid::CursorModeGrid(int columns, QWidget* parent)
    : QWidget(parent), columns_(std::max(columns, 1)) {
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // light a tile.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(columns_ * kMinCell);
}

CursorModeGrid::~CursorModeGrid() = default;

// A new tile starts ticked until setState() says otherwise. The added tile may open a new row, so
// the layout has to ask for the height again.
void CursorModeGrid::addMode(int kind, const QString& caption) {
    tiles_.push_back(Tile{kind, caption, true});
    updateGeometry();
    update();
}

// Bit i of `mask` ticks tile i: mask 5 ticks tiles 0 and 2 and unticks the others. `current` is
// only compared with tile indices, so -1 marks none.
void CursorModeGrid::setState(int mask, int current) {
    bool changed = false;
    for (size_t i = 0; i < tiles_.size(); ++i) {
        // The bound keeps the shift within the positive bits of an int; a tile from index 31 on
        // reads as unticked.
        const bool ticked = i < 31 && (mask >> i) & 1;
        if (tiles_[i].ticked != ticked) {
            tiles_[i].ticked = ticked;
            changed = true;
        }
    }
    if (currentIndex_ != current) {
        currentIndex_ = current;
        changed = true;
    }
    if (changed)
        update();
}

void CursorModeGrid::setTipPreview(const CanvasWidget::TipPreview& preview) {
    tipPreview_ = preview;
    tintedMask_ = QImage();
    update();
}

// Rounds up, so 10 tiles in 4 columns need 3 rows. An empty grid still counts as one row and keeps
// a usable size.
int CursorModeGrid::rows() const {
    const int n = int(tiles_.size());
    return std::max((n + columns_ - 1) / columns_, 1);
}

// With 4 columns, a width of 500 gives 125, a width of 300 is raised from 75 to 96 and a width of
// 800 is cut from 200 to 168.
int CursorModeGrid::cellSide() const {
    return std::clamp(width() / columns_, kMinCell, kMaxCell);
}

// An eighth of the cell, but never under 17 pixels: a cell of 125 gives 17, one of 168 gives 21.
int CursorModeGrid::stripHeight() const {
    return std::max(cellSide() / 8, 17);
}

// Centres the block once the cells have reached their largest size: 4 columns in 800 pixels leave
// 128, so the first tile starts at 64. Below the minimum width the result is negative.
int CursorModeGrid::originX() const {
    // Integer division truncates toward zero, also for a block wider than the widget.
    return (width() - columns_ * cellSide()) / 2;
}

QSize CursorModeGrid::sizeHint() const {
    return {columns_ * kHintCell, rows() * kHintCell};
}

QSize CursorModeGrid::minimumSizeHint() const {
    return {columns_ * kMinCell, rows() * kMinCell};
}

// Computes from `w` and not from width(), since a layout asks about widths the widget does not
// have yet. The clamp must match cellSide(), or the rows would not fit the height granted.
int CursorModeGrid::heightForWidth(int w) const {
    return rows() * std::clamp(w / columns_, kMinCell, kMaxCell);
}

bool CursorModeGrid::hasHeightForWidth() const {
    return true;
}

QRect CursorModeGrid::tileRect(int index) const {
    const int s = cellSide();
    return {originX() + (index % columns_) * s, (index / columns_) * s, s, s};
}

QRect CursorModeGrid::previewRect(int index) const {
    const QRect tile = tileRect(index);
    const int f = stripHeight();
    return tile.adjusted(0, f, 0, -f);
}

// QRect::bottom() is the last pixel row inside the tile, hence the + 1. For a tile of side 125 at
// the top, the strip covers rows 108 to 124.
QRect CursorModeGrid::tickStripRect(int index) const {
    const QRect tile = tileRect(index);
    const int f = stripHeight();
    return {tile.left(), tile.bottom() + 1 - f, tile.width(), f};
}

int CursorModeGrid::cellAt(const QPoint& point) const {
    const int s = cellSide();
    const int x = point.x() - originX();
    const int y = point.y();
    // Has to come before the divisions: they truncate toward zero, so a point 3 pixels left of the
    // block would otherwise count as column 0.
    if (x < 0 || y < 0 || x >= columns_ * s || y >= rows() * s)
        return -1;
    const int index = (y / s) * columns_ + x / s;
    // The last row may be only partly filled; its empty cells give -1 like the space outside.
    return index < int(tiles_.size()) ? index : -1;
}

void CursorModeGrid::mousePressEvent(QMouseEvent* event) {
    // Any other button clears the remembered tile, so a left release after it does not count as a
    // click.
    pressedIndex_ = event->button() == Qt::LeftButton ? cellAt(event->position().toPoint()) : -1;
}

// A click counts when press and release fall on the same tile. The release point alone decides
// between tick and activation, so a press on the preview that is released on the strip reports a
// tick.
void CursorModeGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int i = cellAt(point);
    const int pressed = pressedIndex_;
    // Reset before the callbacks run and on the early return too, so no press outlives its
    // release.
    pressedIndex_ = -1;
    if (event->button() != Qt::LeftButton || i < 0 || i != pressed)
        return;
    // Taken before the callback, which may change the grid.
    const bool inTick = tickStripRect(i).contains(point);
    if (inTick) {
        if (onTickClicked)
            onTickClicked(i);
    } else if (onActivated) {
        onActivated(i);
    }
}

void CursorModeGrid::mouseMoveEvent(QMouseEvent* event) {
    const int i = cellAt(event->position().toPoint());
    if (i == hoverIndex_)
        return;
    hoverIndex_ = i;
    // The tooltip carries the whole caption, which the narrow strip may show shortened.
    setToolTip(i >= 0 ? tiles_[size_t(i)].caption : QString());
    update();
}

void CursorModeGrid::leaveEvent(QEvent* event) {
    if (hoverIndex_ != -1) {
        hoverIndex_ = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void CursorModeGrid::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::ThemeChange:
        // The cached stamp has the highlight colour baked in, so a new palette or style needs a
        // fresh one; update() alone would repaint the old colour.
        tintedMask_ = QImage();
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void CursorModeGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Shows wherever no tile lies: beside a centred block and in the empty cells of the last row.
    p.fillRect(rect(), Qt::black);
    for (int i = 0; i < int(tiles_.size()); ++i)
        drawTile(p, i, i == hoverIndex_, i == currentIndex_);
}

void CursorModeGrid::drawTile(QPainter& p, int index, bool hovered, bool current) {
    const Tile& tile = tiles_[size_t(index)];
    const QRect r = tileRect(index);
    const int f = stripHeight();

    p.save();
    // Keeps a preview or its outline from spilling into the neighbouring tiles.
    p.setClipRect(r);
    ui::paintTexturedBackground(p, r);
    drawPreview(p, tile.kind, previewRect(index));
    drawCaption(p, QRect(r.left(), r.top(), r.width(), f), tile.caption);
    drawTickStrip(p, tickStripRect(index), tile.ticked);
    // Laid over the finished tile, so preview, caption and strip of an unticked mode all darken
    // together. The frame is drawn later and keeps its full colour.
    if (!tile.ticked)
        p.fillRect(r, QColor(0, 0, 0, 128));
    if (hovered)
        p.fillRect(r, QColor(255, 255, 255, 18));
    p.restore();

    p.save();
    p.setBrush(Qt::NoBrush);
    if (current) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // A pen is centred on its line, so insetting by half its width, 1 here and 0.5 for the
        // thin frame, keeps the whole stroke inside the tile.
        p.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
    } else {
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p.restore();
}

void CursorModeGrid::drawCaption(QPainter& p, const QRect& strip, const QString& caption) {
    p.fillRect(strip, QColor(0, 0, 0, 110));
    p.save();
    p.setFont(smallerFont(p.font()));
    p.setPen(QColor(0xf0, 0xf0, 0xf2));
    const QRect text = strip.adjusted(4, 0, -4, 0);
    // Measured after the smaller font is set, as the painter's metrics follow its current font.
    const QString elided = p.fontMetrics().elidedText(caption, Qt::ElideRight, text.width());
    p.drawText(text, Qt::AlignCenter, elided);
    p.restore();
}

void CursorModeGrid::drawTickStrip(QPainter& p, const QRect& strip, bool ticked) {
    p.fillRect(strip, QColor(0, 0, 0, 110));
    p.save();
    p.setFont(smallerFont(p.font()));
    p.setRenderHint(QPainter::Antialiasing, true);
    const int f = strip.height();
    // A strip of 17 gives a box of 12; from 18 up it stays at 13.
    const int c = std::min(f - 5, 13);
    const QString word = enabledWord();
    const int wordWidth = p.fontMetrics().horizontalAdvance(word);
    const QPointF centre = QRectF(strip).center();
    // Box, gap and word are centred as one group: with a box of 12 and a word 40 wide the group is
    // 57 wide and starts 28.5 left of the centre.
    const QRectF box(centre.x() - (c + kTickGap + wordWidth) / 2.0, centre.y() - c / 2.0, c, c);
    if (ticked) {
        p.setPen(QPen(QColor(255, 255, 255, 230), 1));
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawRoundedRect(box, 2, 2);
        QPen mark(QColor(0x14, 0x14, 0x16), 2);
        mark.setCapStyle(Qt::RoundCap);
        mark.setJoinStyle(Qt::RoundJoin);
        p.setPen(mark);
        p.setBrush(Qt::NoBrush);
        // The check mark's corners are fractions of the box side, so it scales with the box; for a
        // side of 12 the first point lies 2.88 right and 6.24 down.
        const QPointF points[] = {box.topLeft() + QPointF(0.24 * c, 0.52 * c),
                                  box.topLeft() + QPointF(0.44 * c, 0.74 * c),
                                  box.topLeft() + QPointF(0.80 * c, 0.26 * c)};
        p.drawPolyline(points, 3);
    } else {
        p.setPen(QPen(QColor(255, 255, 255, 130), 1));
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawRect(box);
    }
    p.setPen(ticked ? QColor(0xf0, 0xf0, 0xf2) : QColor(0xaa, 0xaa, 0xac));
    const QRectF text(box.right() + kTickGap, strip.top(), wordWidth + 2, f);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, word);
    p.restore();
}

// The radius is half the shorter side less 2 pixels of margin: a cell of 125 leaves a preview of
// 125 by 91 and a radius of 43.5. An unknown kind draws nothing over the background.
void CursorModeGrid::drawPreview(QPainter& p, int kind, const QRect& rect) {
    const int cx = rect.left() + rect.width() / 2;
    const int cy = rect.top() + rect.height() / 2;
    const float radius = float(std::min(rect.width(), rect.height())) * 0.5f - 2.0f;
    const double dpr = devicePixelRatioF();
    const bool hasMask = !tintedStamp().isNull();
    const auto outline = [&] {
        cursordraw::OutlineShape shape;
        shape.path = tipPreview_.outline;
        shape.square = tipPreview_.square;
        cursordraw::drawBrushOutline(p, float(cx), float(cy), radius, radius, false, shape);
    };
    const auto cross = [&](float arm, float opacity, bool thinOnly) {
        cursordraw::drawPointerCursor(p, float(cx), float(cy), arm, false, opacity, thinOnly, dpr);
    };
    const auto dot = [&](float opacity) {
        cursordraw::drawPointerCursor(p, float(cx), float(cy), 0.0f, true, opacity, false, dpr);
    };
    switch (kind) {
    case 0:
        drawStampPreview(p, cx, cy, radius, 0.4f);
        outline();
        break;
    case 1:
        outline();
        break;
    case 2:
        drawSizeRing(p, cx, cy, radius, 0.7f);
        // Without a mask drawStampPreview() would fall back to a filled footprint; here the ring
        // alone is wanted then. Kinds 0 and 4 call it unconditionally and do get the footprint.
        if (hasMask)
            drawStampPreview(p, cx, cy, radius, 0.6f);
        break;
    case 3:
        drawSizeRing(p, cx, cy, radius, 0.2f);
        if (hasMask)
            drawStampPreview(p, cx, cy, radius, 0.3f);
        cross(9.0f, 0.7f, false);
        break;
    case 4:
        drawStampPreview(p, cx, cy, radius, 0.6f);
        break;
    case 5:
        cross(6.0f, 0.55f, false);
        break;
    case 6:
        dot(0.55f);
        break;
    case 7:
        cross(9.0f, 1.0f, false);
        break;
    case 8:
        cross(6.0f, 1.0f, true);
        break;
    case 9:
        dot(0.7f);
        break;
    default:
        break;
    }
}

// Fills the cache on demand and stays null while there is no tip. The reference is to the member
// itself, so it follows any later reset.
const QImage& CursorModeGrid::tintedStamp() {
    if (tintedMask_.isNull() && !tipPreview_.tip.isNull())
        tintedMask_ = ui::colouriseAlphaMask(tipPreview_.tip, palette().color(QPalette::Highlight), false);
    return tintedMask_;
}

void CursorModeGrid::drawStampPreview(QPainter& p, int cx, int cy, float radius, float opacity) {
    const QImage& stamp = tintedStamp();
    if (stamp.isNull()) {
        cursordraw::drawFootprint(p, float(cx), float(cy), radius, tipPreview_.square,
                                  palette().color(QPalette::Highlight), opacity);
        return;
    }
    if (radius < 3.0f)
        return;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setOpacity(std::clamp(double(opacity), 0.0, 1.0));
    p.translate(cx, cy);
    // The stamp is stretched to a square of twice the radius, whatever its own size, centred on
    // the translated origin.
    p.drawImage(QRectF(-radius, -radius, 2.0 * radius, 2.0 * radius), stamp);
    p.restore();
}

void CursorModeGrid::drawSizeRing(QPainter& p, int cx, int cy, float radius, float opacity) {
    if (opacity <= 0.0f)
        return;
    // Full opacity maps to an alpha of 207; 0.7 gives 144 and 0.2 gives 41.
    const int alpha = int(std::clamp(opacity * 207.0f, 0.0f, 255.0f));
    if (alpha < 1)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    const QPointF centre(cx, cy);
    // A white ring just inside the radius and a black one just outside it, so one of them stands
    // out on light and dark backgrounds alike.
    p.setPen(QPen(QColor(255, 255, 255, alpha), 1));
    p.drawEllipse(centre, radius - 1.0, radius - 1.0);
    p.setPen(QPen(QColor(0, 0, 0, alpha), 1));
    p.drawEllipse(centre, radius + 1.0, radius + 1.0);
    p.restore();
}

} // namespace vesk
