/*
 * Maps stop positions to pixels, paints the strip, and turns mouse and key input into edits of
 * m_stops. Painting and hit tests both use xOf and midpointX, so a handle is clicked where it is
 * drawn. A press sets m_selected and at most one of the two drag indices, moves act on that index,
 * and the release carries out a pending removal and clears the drag state. Code that adds or
 * reorders stops works out m_selected again afterwards, because it is a plain index into the
 * sorted list. A host learns of edits through rampChanged and reads the result with stops().
 */
#include "ui/gradient/gradient_anchors_widget.h"

#include "document/tiles/gradient_stops.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPolygon>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vesk {

namespace {

constexpr int kLeft = 8;    // x of ramp position 0
constexpr int kRampTop = 2; // the ramp's rows 2 .. 31
constexpr int kRampHeight = 30;
constexpr int kBandTop = 32; // the handle band's rows 32 .. 48
constexpr int kBandBottom = 48;
constexpr int kMidpointReach = 5; // pixels either side of a diamond
constexpr int kAnchorReach = 13;  // pixels either side of a handle
constexpr int kRemoveBelow = 9;   // an inner anchor dragged past h + 9 is offered for removal

// Keeps a midpoint off both ends of its gap, so the diamond stays between its two anchors. The
// range is symmetric, so the mirrored value 1 - m that flip() makes stays inside it too.
float clampMidpoint(float m) {
    return std::clamp(m, 0.05f, 0.95f);
}

// With opaque set the stop's alpha is ignored, which lets a handle show the colour of an anchor
// that is itself fully transparent.
QColor qcolour(const Colour& c, bool opaque = false) {
    // std::clamp returns NaN unchanged because both its comparisons fail, so NaN is turned into 0
    // before clamping.
    const auto c01 = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
    return QColor::fromRgbF(c01(c.r), c01(c.g), c01(c.b), opaque ? 1.0f : c01(c.a));
}

// The exact float comparison suits its one use, finding an unchanged copy of a stop again after a
// sort.
bool sameStop(const GradientStop& a, const GradientStop& b) {
    return a.position == b.position && a.colour == b.colour && a.midpoint == b.midpoint;
}

} // namespace

// Starts with a black to white ramp, so painting and hit tests have stops to work on before a host
// calls setAnchors. Click focus is what brings Delete and Backspace here once the strip has been
// pressed.
GradientAnchorsWidget::GradientAnchorsWidget(QWidget* parent)
    : QWidget(parent), m_stops(twoStopGradient(Colour{0, 0, 0, 1}, Colour{1, 1, 1, 1})) {
    setMinimumSize(220, 53);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

// The pixel distance from position 0 to position 1: the width less 8 pixels of margin on each
// side, less one because n columns are n - 1 steps apart. At width 220 this is 203, so position 1
// lands on x = 211, the ramp's last column.
int GradientAnchorsWidget::usableLength() const {
    return width() > 17 ? width() - 17 : 0;
}

// Rounds to the nearest column: at width 220, position 0.5 gives 8 + lround(101.5) = 110.
int GradientAnchorsWidget::xOf(float position) const {
    return kLeft + int(std::lround(double(usableLength()) * double(position)));
}

// Valid for gaps 0 to size - 2, since it reads the stop to the right as well. A midpoint is a
// fraction of its gap, not of the ramp: anchors at 0.2 and 0.6 with midpoint 0.25 put the diamond
// at position 0.3.
int GradientAnchorsWidget::midpointX(int gap) const {
    const GradientStop& a = m_stops[size_t(gap)];
    const GradientStop& b = m_stops[size_t(gap) + 1];
    return xOf(a.position + (b.position - a.position) * clampMidpoint(a.midpoint));
}

QRect GradientAnchorsWidget::rampRect() const {
    return QRect(kLeft, kRampTop, std::max(width() - 16, 1), kRampHeight);
}

// Spans the full width, margins included, so the halves of the end handles that stick out past the
// ramp can be pressed. Built from two corner points because QRect counts both as inside: at width
// 220 it covers x 0 to 219.
QRect GradientAnchorsWidget::handleBand() const {
    return QRect(QPoint(0, kBandTop), QPoint(std::max(width() - 16, 1) + 15, kBandBottom));
}

float GradientAnchorsWidget::positionAt(int x) const {
    const int u = usableLength();
    return u > 0 ? float(x - kLeft) / float(u) : 0.0f;
}

// The lowest gap within reach wins, even when the next diamond is nearer to the point.
int GradientAnchorsWidget::midpointAt(QPoint point) const {
    if (!handleBand().contains(point) || m_stops.size() < 2)
        return -1;
    for (int i = 0; i + 1 < int(m_stops.size()); ++i)
        if (std::abs(midpointX(i) - point.x()) <= kMidpointReach)
            return i;
    return -1;
}

// Picks the nearest handle in reach; between unselected handles at equal distance the lower index
// stays, as only a strictly smaller distance replaces it.
int GradientAnchorsWidget::anchorAt(QPoint point) const {
    if (!handleBand().contains(point))
        return -1;
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < int(m_stops.size()); ++i) {
        const int d = std::abs(xOf(m_stops[size_t(i)].position) - point.x());
        // The selected anchor wins ties, and so stays reachable at the edge of its reach too:
        // two handles on one spot must not hide the one being worked on.
        const bool selected = i == m_selected;
        // An unselected handle is hit up to 12 pixels away, the selected one up to 13.
        if (d > kAnchorReach || (d == kAnchorReach && !selected))
            continue;
        if (best < 0 || d < bestDistance || (selected && d == bestDistance)) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The old selection index is kept where it still fits and otherwise moves to the last stop. The
// clamp needs normalising to yield at least one stop.
void GradientAnchorsWidget::setAnchors(std::vector<GradientStop> stops) {
    m_stops = normaliseGradientStops(std::move(stops));
    m_selected = std::clamp(m_selected, 0, int(m_stops.size()) - 1);
    update();
    emit selectedAnchorChanged();
}

void GradientAnchorsWidget::replaceSelectedStop(const GradientStop& stop) {
    if (m_selected >= 0 && m_selected < int(m_stops.size()))
        m_stops[size_t(m_selected)] = stop;
}

// The end anchors are refused here, so the keyboard and the drag off the strip obey the same rule.
// The selection index stays put and so passes to the stop on the right: with four stops and index
// 2 removed, index 2 is now the former last one.
void GradientAnchorsWidget::removeSelectedAnchor() {
    const int count = int(m_stops.size());
    if (m_selected <= 0 || m_selected >= count - 1)
        return;
    m_stops.erase(m_stops.begin() + m_selected);
    m_selected = std::min(m_selected, int(m_stops.size()) - 1);
    update();
    emit rampChanged();
    emit selectedAnchorChanged();
}

void GradientAnchorsWidget::resortKeepingSelection() {
    if (m_selected < 0 || m_selected >= int(m_stops.size())) {
        std::stable_sort(m_stops.begin(), m_stops.end(), [](const GradientStop& a, const GradientStop& b) {
            return a.position < b.position;
        });
        return;
    }
    // Copied before sorting, because the sort moves stops between slots and an index or reference
    // would then mean another stop. If several stops are identical, the selection lands on the
    // first of them.
    const GradientStop kept = m_stops[size_t(m_selected)];
    std::stable_sort(m_stops.begin(), m_stops.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.position < b.position; });
    for (int i = 0; i < int(m_stops.size()); ++i)
        if (sameStop(m_stops[size_t(i)], kept)) {
            m_selected = i;
            break;
        }
}

// Walks the stops backwards so the result is already in ascending order. Stops at 0, 0.25 and 1
// with midpoints 0.3 and 0.6 in their gaps become 0, 0.75 and 1 with midpoints 0.4 and 0.7.
void GradientAnchorsWidget::flip() {
    const int count = int(m_stops.size());
    if (count < 2)
        return;
    // The midpoint of a gap belongs to its left anchor, which after the flip is the old right
    // one: each stop takes the mirrored midpoint of the stop before it.
    std::vector<GradientStop> flipped;
    flipped.reserve(size_t(count));
    for (int i = count - 1; i >= 0; --i) {
        const GradientStop& s = m_stops[size_t(i)];
        const float midpoint = i > 0 ? 1.0f - clampMidpoint(m_stops[size_t(i) - 1].midpoint) : 0.5f;
        flipped.push_back(GradientStop{1.0f - s.position, s.colour, midpoint});
    }
    m_stops = normaliseGradientStops(std::move(flipped));
    // The selection follows its stop to the mirrored index: of three stops, index 0 becomes index
    // 2.
    m_selected = std::clamp(count - 1 - m_selected, 0, int(m_stops.size()) - 1);
    update();
    emit rampChanged();
    emit selectedAnchorChanged();
}

void GradientAnchorsWidget::setColourOfSelected(const Colour& colour) {
    if (m_selected < 0 || m_selected >= int(m_stops.size()))
        return;
    m_stops[size_t(m_selected)].colour = colour;
    update();
    emit rampChanged();
    emit selectedAnchorChanged();
}

// Runs the dialog in a nested event loop and applies each colour as it is picked, so a host sees
// rampChanged many times before the dialog closes. The colour from before is kept to undo those
// changes on cancel.
void GradientAnchorsWidget::editAnchorColour() {
    if (m_stops.empty())
        return;
    m_selected = std::clamp(m_selected, 0, int(m_stops.size()) - 1);
    const Colour kept = m_stops[size_t(m_selected)].colour;

    QPointer<QColorDialog> dialog = new QColorDialog(qcolour(kept), this);
    dialog->setWindowTitle(tr("Anchor Colour"));
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    // The strip follows the dialog live, which needs the dialog's own signals as the user drags.
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    connect(dialog, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
        if (c.isValid())
            setColourOfSelected(
                Colour{float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())});
    });
    // Anything can happen while exec() runs, including the deletion of this widget. The dialog is
    // its child and is deleted with it, so after that neither members nor the dialog may be
    // touched.
    QPointer<GradientAnchorsWidget> self(this);
    const int result = dialog->exec();
    if (!self)
        return; // the strip went away with its window while the dialog ran
    delete dialog;
    if (result != QDialog::Accepted)
        setColourOfSelected(kept);
}

void GradientAnchorsWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRect ramp = rampRect();

    p.save();
    p.setClipRect(ramp);
    p.fillRect(ramp, QColor(82, 82, 82));
    // Squares of 7 pixels, with each odd row shifted by one square to make the checker pattern.
    for (int row = 0, y = kRampTop; y <= ramp.bottom(); ++row, y += 7)
        for (int x = kLeft + (row % 2 ? 7 : 0); x <= ramp.right(); x += 14)
            p.fillRect(QRect(x, y, 7, 7), QColor(58, 58, 58));
    p.restore();

    // Painted one column at a time over the checkerboard, which shows through where the ramp has
    // alpha below 1. Dividing by the last column's offset, not by the column count, makes the last
    // column sample exactly t = 1.
    const int n = ramp.right() - ramp.left();
    for (int i = 0; i <= n; ++i) {
        const float t = n > 0 ? float(i) / float(n) : 0.0f;
        p.fillRect(QRect(kLeft + i, ramp.top(), 1, ramp.height()), qcolour(sampleGradientStops(m_stops, t)));
    }

    // Half-pixel offsets keep the antialiased outlines on whole pixels: this one covers the
    // ramp's border pixels exactly.
    p.setPen(QColor(30, 30, 30));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(kLeft + 0.5, kRampTop + 0.5, ramp.right() - kLeft, 29));

    const int count = int(m_stops.size());
    for (int i = 0; i + 1 < count; ++i) {
        const int x = midpointX(i);
        // Both diamonds beside the selected anchor are lit, the gap on its left and the one on its
        // right.
        const bool lit = i == m_selected || i + 1 == m_selected;
        p.setBrush(lit ? QColor(216, 216, 216) : QColor(128, 128, 128));
        p.setPen(QColor(30, 30, 30));
        p.drawPolygon(QPolygon({QPoint(x, 35), QPoint(x + 4, 39), QPoint(x, 43), QPoint(x - 4, 39)}));
    }

    // Handles are painted after the diamonds and cover them where they overlap, although a press
    // there tries the diamond first.
    for (int i = 0; i < count; ++i) {
        const GradientStop& s = m_stops[size_t(i)];
        const int x = xOf(s.position);
        p.setBrush(qcolour(s.colour, true));
        p.setPen(i == m_selected ? QPen(Qt::white, 2) : QPen(QColor(32, 32, 32), 1));
        p.drawPolygon(QPolygon(
            {QPoint(x, 32), QPoint(x + 6, 37), QPoint(x + 6, 47), QPoint(x - 6, 47), QPoint(x - 6, 37)}));
        if (s.colour.a < 0.999f) {
            // A corner marks an anchor that is not fully opaque, since its handle shows it opaque.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(32, 32, 32, 200));
            p.drawPolygon(QPolygon({QPoint(x + 6, 47), QPoint(x + 6, 41), QPoint(x, 47)}));
        }
    }
}

// Each branch that changes something ends in the one selectedAnchorChanged at the bottom; a press
// outside the band returns without a signal. Only adding an anchor changes the ramp, so only that
// branch emits rampChanged.
void GradientAnchorsWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    if (const int gap = midpointAt(point); gap >= 0) {
        m_dragMidpoint = gap;
        // A gap has the index of its left anchor, so pressing a diamond also selects that anchor.
        m_selected = gap;
        update();
    } else if (const int anchor = anchorAt(point); anchor >= 0) {
        m_selected = anchor;
        m_dragAnchor = anchor;
        update();
    } else if (handleBand().contains(point)) {
        const float t = std::clamp(positionAt(point.x()), 0.0f, 1.0f);
        m_stops.push_back(GradientStop{t, sampleGradientStops(m_stops, t), 0.5f});
        m_stops = normaliseGradientStops(std::move(m_stops));
        // Normalising may have moved the new stop, so it is looked up by position. Setting
        // m_dragAnchor to it lets the same press go on to drag the anchor it has just made.
        int nearest = 0;
        for (int i = 1; i < int(m_stops.size()); ++i)
            if (std::abs(m_stops[size_t(i)].position - t) < std::abs(m_stops[size_t(nearest)].position - t))
                nearest = i;
        m_selected = nearest;
        m_dragAnchor = nearest;
        update();
        emit rampChanged();
    } else {
        return;
    }
    emit selectedAnchorChanged();
}

// Mouse tracking delivers moves with no button held as well; the drag indices are -1 then, and
// both parts fall through.
void GradientAnchorsWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int count = int(m_stops.size());
    if (m_dragMidpoint >= 0 && m_dragMidpoint + 1 < count) {
        GradientStop& left = m_stops[size_t(m_dragMidpoint)];
        const GradientStop& right = m_stops[size_t(m_dragMidpoint) + 1];
        // Two anchors on one spot leave a gap of zero width, and the division below would have
        // nothing to divide by.
        if (!(left.position < right.position))
            return;
        const int u = usableLength();
        const float at = u > 0 ? float(point.x() - kLeft) / float(u) : 0.0f;
        // Turns a ramp position into a fraction of the gap: between 0.2 and 0.6, a pointer at 0.3
        // gives 0.25.
        left.midpoint = clampMidpoint((at - left.position) / (right.position - left.position));
        update();
        emit rampChanged();
        return;
    }
    if (m_dragAnchor < 0 || m_dragAnchor >= count)
        return;
    const bool first = m_dragAnchor == 0;
    const bool last = m_dragAnchor == count - 1;
    if (!first && !last) {
        // With a height of 53 the zone starts at y = 63. Inside it the anchor stops following the
        // pointer, and moving back out cancels the removal and resumes the drag.
        const bool inZone = point.y() > height() + kRemoveBelow;
        if (inZone != m_removePending) {
            m_removePending = inZone;
            const QString text = inZone ? tr("Release to remove this anchor") : QString();
            setToolTip(text);
            if (inZone) {
                QToolTip::showText(event->globalPosition().toPoint(), text, this);
                return;
            }
            QToolTip::hideText();
        }
        if (inZone)
            return;
    }
    // End anchors are pinned, so dragging one normally ends at the check for an unchanged
    // position. An inner anchor may reach 0 or 1; the stable sort then keeps it on the inner side
    // of the end anchor.
    const float position = first ? 0.0f : last ? 1.0f : std::clamp(positionAt(point.x()), 0.0f, 1.0f);
    GradientStop& dragged = m_stops[size_t(m_dragAnchor)];
    if (dragged.position == position)
        return;
    dragged.position = position;
    // The sort follows m_selected, so the selection must be the dragged anchor before it, and the
    // drag index is read back after it. Without this, an anchor dragged past a neighbour would let
    // go and the neighbour would be dragged instead.
    m_selected = m_dragAnchor;
    resortKeepingSelection();
    m_dragAnchor = m_selected;
    update();
    emit rampChanged();
}

void GradientAnchorsWidget::mouseReleaseEvent(QMouseEvent*) {
    // The removal acts on the selected anchor, which is the dragged one since the press. It has to
    // come before the drag state is cleared.
    if (m_removePending && m_dragAnchor >= 0)
        removeSelectedAnchor();
    m_dragAnchor = -1;
    m_dragMidpoint = -1;
    m_removePending = false;
    setToolTip(QString());
    QToolTip::hideText();
}

// Qt sends the first click's press and release before this, so double-clicking an empty spot in
// the band first adds an anchor there and then opens its colour dialog. The base class would
// forward a double click to mousePressEvent; this override does not, so no drag begins.
void GradientAnchorsWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    const int anchor = anchorAt(event->position().toPoint());
    if (anchor < 0)
        return;
    m_selected = anchor;
    editAnchorColour();
}

void GradientAnchorsWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        removeSelectedAnchor();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool GradientAnchorsWidget::event(QEvent* event) {
    // Accepting the override tells Qt to deliver the key as an ordinary key press. Otherwise a
    // shortcut on Delete or Backspace elsewhere in the window would take it before keyPressEvent
    // runs.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace vesk
