/*
 * Holds side-by-side lanes, each an attribute with a range and a position t from 0 to 1, and
 * converts between t and real values in both directions. Owner state comes in through
 * syncFromBrush and updateLaneRanges; drags go out from the mouse handlers through dragLaneTo, as
 * an edited signal or, for colour lanes, through applyColourDrag. Two lengths are kept: the
 * preferred one, which is saved, and the present one, fitted to the parent. A change of lane
 * count, length or orientation must be followed by updateFixedSize, because hit testing and
 * painting rely on the same geometry.
 */
#include "ui/overlays/overlay_slider.h"

#include "brush/brush_settings.h"
#include "settings/stored_value.h"
#include "tools/lasso_paint_settings.h"
#include "ui/overlays/overlay_number_list.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

struct AttrInfo {
    const char* label;
    const char* glyph;
};

// Indexed by Attr, so the rows must stay in the enum's order. A missing row would leave null
// pointers and show as empty text, while one too many does not compile. Saved layouts hold these
// indices as numbers, so moving a row together with its enum value changes what an existing layout
// shows.
constexpr AttrInfo kAttrInfo[OverlaySlider::kAttrCount] = {
    {"Size", "S"},
    {"Opacity", "O"},
    {"Flow", "F"},
    {"Hardness", "H"},
    {"Blend", "B"},
    {"Persistence", "P"},
    {"Hue", "H"},
    {"Saturation", "S"},
    {"Value", "V"},
    {"Red", "R"},
    {"Green", "G"},
    {"Blue", "B"},
    {"Lab L", "L"},
    {"Lab a", "a"},
    {"Lab b", "b"},
    {"Hue Blend", "U"},
    {"Opacity", "O"},
    {"Fade", "F"},
    {"Soften", "S"},
    {"Stroke Width", "W"},
    {"Bevel", "B"},
    {"Bevel Size", "Z"},
    {"Light", "A"},
    {"Pickup", "P"},
    {"Texture Strength", "T"},
    {"Texture Scale", "X"},
    {"Pressure Amount", "R"},
    {"Pressure Min", "M"},
};

// Position 0.5 and the range 1..3000 until the owner's first sync.
OverlaySlider::Lane newLane(OverlaySlider::Attr attr) {
    OverlaySlider::Lane lane;
    lane.attr = attr;
    return lane;
}

bool inRange(int a) {
    return a >= 0 && a < OverlaySlider::kAttrCount;
}

// On these lanes equal distances multiply the value instead of adding to it, which keeps small
// sizes easy to set. Their minimum must be above 0, since positionOf and laneValue divide by it.
bool isLogarithmic(OverlaySlider::Attr a) {
    return a == OverlaySlider::Size || a == OverlaySlider::LassoWidth || a == OverlaySlider::LassoScale;
}

// Position of value v on a lane's range; the range is mended in place (max never below min).
float positionOf(OverlaySlider::Lane& lane, float v) {
    if (lane.min > lane.max)
        lane.max = lane.min;
    // An empty range has no positions to tell apart, and going on would divide by zero. laneValue
    // answers the same case with the minimum.
    if (lane.min >= lane.max)
        return 0.0f;
    v = std::clamp(v, lane.min, lane.max);
    float t = 0.0f;
    // On the range 1 to 3000 a size of 30 lands at log(30) / log(3000), about 0.42; a linear lane
    // would put it at about 0.01.
    if (isLogarithmic(lane.attr))
        t = std::log(v / lane.min) / std::log(lane.max / lane.min);
    else
        t = (v - lane.min) / (lane.max - lane.min);
    // A zero minimum on a logarithmic lane would give a result that is not finite. It becomes 0
    // here, so t stays usable for painting and dragging.
    return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
}

void setRangeAndValue(OverlaySlider::Lane& lane, float min, float max, float value) {
    // The range has to be in place before positionOf runs, as that reads it and may raise the
    // maximum to the minimum.
    lane.min = min;
    lane.max = max;
    lane.t = positionOf(lane, value);
}

// A brush limit pair: the minimum counts from above 0 (or 1 for the size), the maximum when set.
float limitMin(float limit, float floor) {
    return limit > floor ? limit : floor;
}

} // namespace

QList<OverlaySlider::Attr> parseOverlaySliderAttrs(const QString& text) {
    QList<OverlaySlider::Attr> out;
    for (int n : parseOverlayNumberList(text, OverlaySlider::kAttrCount))
        out.push_back(OverlaySlider::Attr(n));
    return out;
}

QString joinOverlaySliderAttrs(const QList<OverlaySlider::Attr>& attrs) {
    return joinOverlayNumberList(attrs);
}

QString overlaySliderAttrLabel(OverlaySlider::Attr attr) {
    return inRange(attr) ? QString::fromLatin1(kAttrInfo[attr].label) : QString();
}

QString overlaySliderAttrGlyph(OverlaySlider::Attr attr) {
    return inRange(attr) ? QString::fromLatin1(kAttrInfo[attr].glyph) : QString();
}

// Tests a span of the enum, so the colour attributes must stay together between Hue and LabB.
// isLassoAttr relies on its own span in the same way.
bool isColourAttr(OverlaySlider::Attr attr) {
    return attr >= OverlaySlider::Hue && attr <= OverlaySlider::LabB;
}

bool isLassoAttr(OverlaySlider::Attr attr) {
    return attr >= OverlaySlider::LassoOpacity && attr <= OverlaySlider::LassoPressureMin;
}

// The result is a bit mask: 1 for brush attributes, 2 for lasso attributes, 3 for colours, which
// serve both.
int overlaySliderAttrModes(OverlaySlider::Attr attr) {
    if (isColourAttr(attr))
        return 3;
    return isLassoAttr(attr) ? 2 : 1;
}

int overlaySliderModesOf(const QList<OverlaySlider::Attr>& attrs) {
    int modes = 0;
    for (OverlaySlider::Attr a : attrs)
        modes |= overlaySliderAttrModes(a);
    // The masks are joined, so a slider with Size and LassoFade gives 1 | 2 = 3. An empty list
    // counts as both modes too.
    return modes != 0 ? modes : 3;
}

// Swaps width and height only when the edge asks for the other orientation. A vertical slider of
// 44 by 200 becomes 200 by 44 at the top edge and stays as it is at the left. An edge value that
// is none of the four leaves the size alone.
QSize orientedSizeForEdge(const QSize& size, bool vertical, int edge) {
    const bool wantVertical = edge == OverlayPanel::Left || edge == OverlayPanel::Right;
    const bool wantHorizontal = edge == OverlayPanel::Top || edge == OverlayPanel::Bottom;
    if ((wantVertical && !vertical) || (wantHorizontal && vertical))
        return size.transposed();
    return size;
}

OverlaySlider::OverlaySlider(const QString& panelKey, QWidget* parent, const QList<Attr>& attrs)
    : OverlayPanel(panelKey, QStringLiteral("Slider"), parent) {
    // There must be at least one lane at any time: laneAt clamps to the last index and the tooltip
    // code uses its answer without a check. setLaneSet, removeLane and loadExtra keep the same
    // rule.
    const QList<Attr> initial = attrs.isEmpty() ? QList<Attr>{Size} : attrs;
    for (Attr a : initial)
        lanes_.push_back(newLane(a));
    // Without tracking, move events would arrive only while a button is down, and the resize
    // cursor could not appear on hovering over the length handle.
    setMouseTracking(true);
    updateFixedSize();
}

OverlaySlider::~OverlaySlider() = default;

QList<OverlaySlider::Attr> OverlaySlider::laneAttrs() const {
    QList<Attr> out;
    for (const Lane& l : lanes_)
        out.push_back(l.attr);
    return out;
}

// Common ending for edits to the lanes. The size is settled before the signals go out, so a
// directly connected receiver already sees the new geometry.
void OverlaySlider::lanesChanged() {
    updateFixedSize();
    updateVisibleForMode();
    emit layoutEdited();
    emit attributeChanged();
}

void OverlaySlider::addLanes(const QList<Attr>& attrs) {
    for (Attr a : attrs)
        lanes_.push_back(newLane(a));
    lanesChanged();
}

// Existing lanes are dropped along with their positions, even for attributes that appear again in
// the new list; the new ones wait at 0.5 for the next sync.
void OverlaySlider::setLaneSet(const QList<Attr>& attrs) {
    lanes_.clear();
    for (Attr a : attrs)
        lanes_.push_back(newLane(a));
    if (lanes_.empty())
        lanes_.push_back(newLane(OverlaySlider::Size));
    lanesChanged();
}

void OverlaySlider::removeLane(int index) {
    // The last lane cannot be removed, and an index out of range is ignored without any signal.
    if (lanes_.size() < 2 || index < 0 || index >= int(lanes_.size()))
        return;
    lanes_.erase(lanes_.begin() + index);
    updateFixedSize();
    applyLayout();
    updateVisibleForMode();
    emit layoutEdited();
    emit attributeChanged();
}

void OverlaySlider::setLaneAttr(int index, Attr attr) {
    if (index < 0 || index >= int(lanes_.size()))
        return;
    // Only the attribute changes here. The lane keeps its old range and position until a sync sets
    // them for the new attribute.
    lanes_[size_t(index)].attr = attr;
    lanesChanged();
}

void OverlaySlider::updateFixedSize() {
    // The 8 is a margin of 4 on each side. laneAt subtracts the same 4 and the glyph rectangles
    // start at it, so the three must change together.
    const int across = int(lanes_.size()) * kLaneWidth + 8;
    if (vertical_)
        setFixedSize(across, length_);
    else
        setFixedSize(length_, across);
    rebuildLaneRamps();
}

void OverlaySlider::syncFromBrush(const BrushSettings& s, float hueBlend) {
    // Kept even when no lane shows it at the moment.
    hueBlend_ = std::clamp(hueBlend, 0.0f, 1.0f);
    bool handled = false;
    for (Lane& lane : lanes_) {
        switch (lane.attr) {
        case Size:
            // Here a size maximum of 0 means no limit and gives 3000. For opacity, flow and
            // hardness 0 is a real limit and only a negative maximum means none, hence the >= in
            // those cases.
            setRangeAndValue(lane, limitMin(s.sizeLimitMin, 1.0f),
                             s.sizeLimitMax > 0.0f ? s.sizeLimitMax : 3000.0f, s.size);
            break;
        case Opacity:
            setRangeAndValue(lane, limitMin(s.opacityLimitMin, 0.0f),
                             s.opacityLimitMax >= 0.0f ? s.opacityLimitMax : 1.0f, s.opacity);
            break;
        case Flow:
            setRangeAndValue(lane, limitMin(s.flowLimitMin, 0.0f),
                             s.flowLimitMax >= 0.0f ? s.flowLimitMax : 1.0f, s.flow);
            break;
        case Hardness:
            setRangeAndValue(lane, limitMin(s.hardnessLimitMin, 0.0f),
                             s.hardnessLimitMax >= 0.0f ? s.hardnessLimitMax : 1.0f, s.tipHardness());
            break;
        case Blend:
            setRangeAndValue(lane, 0.0f, 1.0f, s.blending);
            break;
        case BlendPersistence:
            setRangeAndValue(lane, 0.0f, 1.0f, s.persistence);
            break;
        case HueBlend:
            setRangeAndValue(lane, 0.0f, 1.0f, hueBlend_);
            break;
        default:
            // Continues the for loop, skipping the line that sets handled. A slider with only
            // colour or lasso lanes is therefore not repainted by a brush change.
            continue;
        }
        handled = true;
    }
    if (handled)
        update();
}

// The lasso counterpart of syncFromBrush, with fixed ranges instead of limits taken from the
// settings. Lanes of other attributes are passed over and cause no repaint.
void OverlaySlider::updateLaneRanges(const LassoPaintSettings& p) {
    bool handled = false;
    for (Lane& lane : lanes_) {
        switch (lane.attr) {
        case LassoOpacity:
            setRangeAndValue(lane, 0.0f, 1.0f, p.opacity);
            break;
        case LassoFade:
            setRangeAndValue(lane, 0.0f, 1.0f, p.fade);
            break;
        case LassoSoften:
            setRangeAndValue(lane, 0.0f, 1.0f, p.fadeSmooth);
            break;
        case LassoWidth:
            // A logarithmic lane, so the range starts at 1 and not at 0; the texture scale starts
            // at 0.05 for the same reason.
            setRangeAndValue(lane, 1.0f, 512.0f, p.strokeWidth);
            break;
        case LassoBevel:
            setRangeAndValue(lane, 0.0f, 1.0f, p.bevel);
            break;
        case LassoBevelSize:
            setRangeAndValue(lane, 0.01f, 1.0f, p.bevelSize);
            break;
        case LassoLight:
            // Ends at 359 because 360 would be the same angle as 0.
            setRangeAndValue(lane, 0.0f, 359.0f, p.bevelAngle);
            break;
        case LassoPickup:
            setRangeAndValue(lane, 0.0f, 1.0f, p.pickup);
            break;
        case LassoStrength:
            setRangeAndValue(lane, 0.0f, 1.0f, p.strength);
            break;
        case LassoScale:
            setRangeAndValue(lane, 0.05f, 8.0f, p.textureScale);
            break;
        case LassoPressureAmount:
            setRangeAndValue(lane, 0.0f, 1.0f, p.pressureAmount);
            break;
        case LassoPressureMin:
            setRangeAndValue(lane, 0.0f, 1.0f, p.pressureFloor);
            break;
        default:
            continue;
        }
        handled = true;
    }
    if (handled)
        update();
}

int OverlaySlider::laneAt(const QPoint& point) const {
    const int c = vertical_ ? point.x() : point.y();
    const int index = (c - 4) / kLaneWidth; // truncates toward zero, so a point left of lane 0 is lane 0
    // Points past the last lane count as the last one. With no lanes the upper bound would be
    // below the lower one, which std::clamp does not allow.
    return std::clamp(index, 0, int(lanes_.size()) - 1);
}

QRect OverlaySlider::laneTrackRect(int i) const {
    const bool colour = i >= 0 && i < int(lanes_.size()) && isColourAttr(lanes_[size_t(i)].attr);
    // Both kinds share a centre line: 13 + 6 for the thicker colour track and 15 + 4 for the plain
    // one, each 19 from kLaneWidth * i.
    const int across = kLaneWidth * i + (colour ? 13 : 15);
    const int thickness = colour ? 12 : 8;
    // A slider 200 long has a track of 144; the rest holds the grip, the glyph and the length
    // handle. The floor of 1 keeps the rectangle from becoming empty.
    const int along = std::max(length_ - 56, 1);
    return vertical_ ? QRect(across, kTrackStart, thickness, along)
                     : QRect(kTrackStart, across, along, thickness);
}

// The inverse of positionOf. On a Size lane from 1 to 3000, t = 0.5 gives the square root of 3000,
// about 54.8, where a linear lane would give 1500.5.
float OverlaySlider::laneValue(const Lane& lane) {
    if (lane.max <= lane.min)
        return lane.min;
    if (isLogarithmic(lane.attr))
        return lane.min * std::pow(lane.max / lane.min, lane.t);
    return lane.min + (lane.max - lane.min) * lane.t;
}

QString OverlaySlider::valueText(const Lane& lane) {
    // Half away from zero, so the two ends of a Lab a or b lane read -128 and 127.
    const auto n = [](double x) { return QString::number(std::lround(x)); };
    const QString label = overlaySliderAttrLabel(lane.attr);
    const QString percentText = QStringLiteral("%1: %2%");
    const double t = lane.t;
    switch (lane.attr) {
    case Size:
        return QStringLiteral("Size: %1 px").arg(n(laneValue(lane)));
    case Opacity:
    case Flow:
    case Hardness:
    case Blend:
    case BlendPersistence:
    case HueBlend:
        return percentText.arg(label, n(double(laneValue(lane)) * 100.0));
    case Hue:
        // Colour lanes are read straight from t, since the brush and lasso syncs give them no
        // range and min and max may still be the 1 and 3000 of a new lane. A t of 0.25 reads as
        // hue 90.
        return QStringLiteral("Hue: %1").arg(n(t * 360.0));
    case Saturation:
    case Value:
        return percentText.arg(label, n(t * 100.0));
    case Red:
    case Green:
    case Blue:
        return QStringLiteral("%1: %2").arg(label, n(t * 255.0));
    case LabL:
        return QStringLiteral("L: %1").arg(n(t * 100.0));
    case LabA:
    case LabB:
        return QStringLiteral("%1: %2").arg(label, n(t * 255.0 - 128.0));
    case LassoWidth:
        return QStringLiteral("%1: %2 px").arg(label, n(laneValue(lane)));
    case LassoLight:
        return QStringLiteral("%1: %2 deg").arg(label, n(laneValue(lane)));
    default:
        break;
    }
    // The remaining lasso attributes are factors shown in percent, so a texture scale of 1.5 reads
    // 150%.
    if (isLassoAttr(lane.attr))
        return percentText.arg(label, n(double(laneValue(lane)) * 100.0));
    return QString();
}

void OverlaySlider::dragLaneTo(const QPoint& p) {
    if (lanes_.empty())
        return;
    // The index was taken when the button went down, and the lanes may have been replaced since,
    // so it is brought back into range.
    const int index = std::clamp(dragLane_, 0, int(lanes_.size()) - 1);
    const QRect r = laneTrackRect(index);
    // Vertical lanes have their high end at the top, so y is turned round: 36 below the top of a
    // track 144 high gives 1 - 36 / 144 = 0.75.
    float t = vertical_ ? 1.0f - float(p.y() - r.top()) / float(std::max(r.height(), 1))
                        : float(p.x() - r.left()) / float(std::max(r.width(), 1));
    t = std::clamp(t, 0.0f, 1.0f);
    Lane& lane = lanes_[size_t(index)];
    // Beyond either end the clamp yields the same t again and again, so dragging on out there
    // neither repaints nor sends further edits.
    if (t == lane.t)
        return;
    lane.t = t;
    update();
    // The tip stands to the right of a vertical slider or above a horizontal one and follows the
    // pointer along it, leaving the lanes uncovered.
    const QPoint at = vertical_ ? QPoint(width() + 4, std::clamp(p.y(), 0, height()))
                                : QPoint(std::clamp(p.x(), 0, width()), -34);
    QToolTip::showText(mapToGlobal(at), valueText(lane), this);
    if (isColourAttr(lane.attr))
        applyColourDrag(lane);
    else
        emit edited(lane.attr, laneValue(lane));
}

int OverlaySlider::defaultModes() const {
    return overlaySliderModesOf(laneAttrs());
}

bool OverlaySlider::canGlueTo(const QObject* other) const {
    return qobject_cast<const OverlaySlider*>(other) != nullptr;
}

bool OverlaySlider::isDragHandle(const QPoint& point) const {
    return alongOf(point) < kDragHandleLength;
}

void OverlaySlider::fitToParent(const QSize& parentSize) {
    // A docked edge dictates the orientation; otherwise the present one stays. This must come
    // first, because the orientation decides which side of the parent limits the length.
    if (layout.edge == Left || layout.edge == Right)
        vertical_ = true;
    else if (layout.edge == Top || layout.edge == Bottom)
        vertical_ = false;
    const int avail = (vertical_ ? parentSize.height() : parentSize.width()) - 20;
    // The preferred length stays, so the slider grows back when the canvas does.
    const int newLength = std::clamp(preferredLength_, kMinLength, std::max(avail, kMinLength));
    // The length alone does not show that the orientation has just flipped. Comparing the widget's
    // real extent as well catches a slider whose length fits but whose shape is still the old one.
    const int extent = vertical_ ? height() : width();
    if (newLength == length_ && extent == newLength)
        return;
    length_ = newLength;
    updateFixedSize();
}

void OverlaySlider::saveExtra(QSettings& s) {
    storeIfChanged(s, key + QStringLiteral("/attrs"), joinOverlaySliderAttrs(laneAttrs()));
    storeIfChanged(s, key + QStringLiteral("/vertical"), vertical_);
    // Stores the preferred length rather than the present one, so a slider squeezed by a small
    // canvas is not saved in its shortened form.
    storeIfChanged(s, key + QStringLiteral("/len"), preferredLength_);
}

void OverlaySlider::loadExtra(QSettings& s) {
    QString text = s.value(key + QStringLiteral("/attrs")).toString();
    // Sliders of one lane stored their attribute under the older single key.
    if (text.isEmpty() && s.contains(key + QStringLiteral("/attr")))
        text = s.value(key + QStringLiteral("/attr")).toString();
    if (!text.isEmpty()) {
        const QList<Attr> attrs = parseOverlaySliderAttrs(text);
        // Text that yields no attribute leaves the present lanes in place, so a damaged entry
        // cannot empty the slider.
        if (!attrs.isEmpty()) {
            lanes_.clear();
            for (Attr a : attrs)
                lanes_.push_back(newLane(a));
        }
    }
    vertical_ = s.value(key + QStringLiteral("/vertical"), vertical_).toBool();
    preferredLength_ =
        std::clamp(s.value(key + QStringLiteral("/len"), preferredLength_).toInt(), kMinLength, kMaxLength);
    length_ = preferredLength_;
    // Lanes, orientation and length are all loaded by now, so one resize is enough. lanesChanged
    // is not used here, and loading therefore sends no layoutEdited.
    updateFixedSize();
}

QSize OverlaySlider::sizeForEdge(int edge) const {
    return orientedSizeForEdge(size(), vertical_, edge);
}

bool OverlaySlider::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int index = laneAt(help->pos());
        // Each lane has its own text, so the tip is made from the lane under the pointer.
        // Returning true ends the event before the base class handles it.
        QToolTip::showText(help->globalPos(), valueText(lanes_[size_t(index)]), this);
        e->accept();
        return true;
    }
    return OverlayPanel::event(e);
}

void OverlaySlider::mousePressEvent(QMouseEvent* e) {
    OverlayPanel::mousePressEvent(e);
    // Asked only after the base class has seen the press: if that started a drag of the whole
    // panel, no lane may move with it.
    if (isDragging() || e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    const int a = alongOf(p);
    // Everything before the length handle belongs to the lanes. The press itself moves the lane to
    // the pointer, without waiting for a move.
    if (a < length_ - kLengthHandle) {
        dragLane_ = laneAt(p);
        laneDragging_ = true;
        dragLaneTo(p);
    } else {
        lengthDragging_ = true;
        // Remembers how far before the end the handle was taken. With length 200 and a press at
        // 195 the offset is 5, so moving to 215 gives 220 and the end does not jump to the
        // pointer.
        grabOffset_ = length_ - a;
    }
}

void OverlaySlider::mouseMoveEvent(QMouseEvent* e) {
    OverlayPanel::mouseMoveEvent(e);
    if (isDragging())
        return;
    const QPoint p = e->position().toPoint();
    const int a = alongOf(p);
    if (lengthDragging_) {
        const QWidget* parent = parentWidget();
        const int limit = parent ? (vertical_ ? parent->height() : parent->width()) - 20 : kMaxLength;
        const int newLength = std::clamp(a + grabOffset_, kMinLength, std::max(limit, kMinLength));
        if (newLength != length_) {
            length_ = newLength;
            // A length the user drags becomes the preferred one, whereas fitToParent changes only
            // length_. Without this the next fit would undo the drag.
            preferredLength_ = newLength;
            updateFixedSize();
            update();
        }
    } else if (laneDragging_) {
        dragLaneTo(p);
    } else if (a < length_ - kLengthHandle) {
        setCursor(Qt::ArrowCursor);
    } else {
        setCursor(vertical_ ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    }
}

void OverlaySlider::mouseReleaseEvent(QMouseEvent* e) {
    OverlayPanel::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    if (lengthDragging_) {
        lengthDragging_ = false;
        // While dragging only the size changes; placing, snapping and announcing the layout wait
        // until the button is released, in that order, so layoutEdited goes out once with the
        // final position.
        applyLayout();
        resnap();
        emit layoutEdited();
    }
    if (laneDragging_) {
        laneDragging_ = false;
        QToolTip::hideText();
    }
}

void OverlaySlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    paintFrame(p, QRectF(rect()), 1.0f, pal);
    if (vertical_)
        paintGrip(p, QRect(0, 4, width(), 12), true, pal);
    else
        paintGrip(p, QRect(4, 0, 12, height()), false, pal);

    // The length handle: three short lines across the far end.
    {
        const QRectF handle = vertical_ ? QRectF(0, length_ - kLengthHandle, width(), kLengthHandle)
                                        : QRectF(length_ - kLengthHandle, 0, kLengthHandle, height());
        p.setRenderHint(QPainter::Antialiasing, true);
        QColor ink = pal.color(QPalette::WindowText);
        ink.setAlpha(70);
        p.setPen(QPen(ink, 1.2));
        p.setBrush(Qt::NoBrush);
        const QPointF c = handle.center();
        for (int offset : {-3, 0, 3}) {
            if (vertical_)
                p.drawLine(QPointF(c.x() - 6, c.y() + offset), QPointF(c.x() + 6, c.y() + offset));
            else
                p.drawLine(QPointF(c.x() + offset, c.y() - 6), QPointF(c.x() + offset, c.y() + 6));
        }
    }

    QFont font = p.font();
    font.setWeight(QFont::Bold);
    font.setPointSizeF(8.5);
    p.setFont(font);
    QColor glyphInk = pal.color(QPalette::WindowText);
    glyphInk.setAlpha(200);
    for (int i = 0; i < int(lanes_.size()); ++i) {
        const Lane& lane = lanes_[size_t(i)];
        // Set again for each lane because paintLane leaves the painter without a pen, and the next
        // glyph would not be drawn.
        p.setPen(glyphInk);
        const QRect glyphRect = vertical_ ? QRect(4 + kLaneWidth * i, 18, kLaneWidth, 14)
                                          : QRect(18, 4 + kLaneWidth * i, 14, kLaneWidth);
        p.drawText(glyphRect, Qt::AlignCenter, overlaySliderAttrGlyph(lane.attr));
        const QRect track = laneTrackRect(i);
        if (isColourAttr(lane.attr))
            paintColourLane(p, lane, track);
        else
            paintLane(p, lane, track);
    }
}

void OverlaySlider::paintLane(QPainter& p, const Lane& lane, const QRect& r) const {
    const QPalette& pal = palette();
    QColor ink = pal.color(QPalette::WindowText);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    QColor back = ink;
    back.setAlpha(28);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(r), 4, 4);

    const int trackLength = vertical_ ? r.height() : r.width();
    const int f = int(float(trackLength) * lane.t);
    if (f > 0) {
        QColor fill = pal.color(QPalette::Highlight);
        fill.setAlpha(220);
        p.setBrush(fill);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. With top 0, height
        // 100 and t = 0.25, f is 25 and the fill covers rows 75 to 99.
        const QRect filled = vertical_ ? QRect(r.left(), r.bottom() - f + 1, r.width(), f)
                                       : QRect(r.left(), r.top(), f, r.height());
        p.drawRoundedRect(QRectF(filled), 4, 4);
    }

    QColor marker = ink;
    marker.setAlpha(235);
    p.setBrush(marker);
    if (vertical_) {
        // Keeps the marker's centre a pixel inside the track: at t = 1 the plain formula gives one
        // row above the top. The marker is drawn at t = 0 as well, where there is no fill.
        const int cy = std::clamp(r.bottom() - f, r.top() + 1, r.bottom() - 1);
        p.drawRoundedRect(QRectF(r.left() - 3, cy - 1.5, r.width() + 6, 3), 1, 1);
    } else {
        const int cx = std::clamp(r.left() + f, r.left() + 1, r.right() - 1);
        p.drawRoundedRect(QRectF(cx - 1.5, r.top() - 3, 3, r.height() + 6), 1, 1);
    }
}

} // namespace vesk
