#pragma once

#include "core/colour.h"
#include "ui/overlays/overlay_panel.h"

#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class QActionGroup;

namespace vesk {

struct BrushSettings;
struct LassoPaintSettings;
class OverlaySlider;

// The on-canvas slider: one or more parallel lanes, each dragging one brush, colour or lasso
// paint value. Docked left or right it stands upright (values grow upward), docked top or bottom
// it lies flat (values grow to the right). Brush and lasso paint lanes report in the value's own
// units through edited(); the colour lanes share one colour and report through colourEdited().
// The owner pushes the live values back in (syncFromBrush, updateLaneRanges, setColour and
// refreshColourRamp), so a lane always shows the current value within the current range.
// Main thread only.
class OverlaySlider : public OverlayPanel {
    Q_OBJECT
public:
    // Stored as decimal numbers in the layout keys and in lane sets: never renumber.
    enum Attr : int32_t {
        Size = 0,
        Opacity,
        Flow,
        Hardness,
        Blend,
        BlendPersistence,
        Hue,
        Saturation,
        Value,
        Red,
        Green,
        Blue,
        LabL,
        LabA,
        LabB,
        HueBlend,
        LassoOpacity,
        LassoFade,
        LassoSoften,
        LassoWidth,
        LassoBevel,
        LassoBevelSize,
        LassoLight,
        LassoPickup,
        LassoStrength,
        LassoScale,
        LassoPressureAmount,
        LassoPressureMin,
    };
    Q_ENUM(Attr)
    static constexpr int kAttrCount = 28;

    // Along the long axis, from the slider's start.
    static constexpr int kDragHandleLength = 22;
    static constexpr int kTrackStart = 36;
    static constexpr int kLengthHandle = 14;
    static constexpr int kLaneWidth = 30;
    static constexpr int kMinLength = 140;
    static constexpr int kMaxLength = 4000;

    OverlaySlider(const QString& key, QWidget* parent, const QList<Attr>& attrs = {});
    ~OverlaySlider() override;

    struct Lane {
        Attr attr = Size;
        float t = 0.5f; // 0 at the bottom or left end, 1 at the top or right end
        float min = 1.0f;
        float max = 3000.0f;
        QImage ramp; // colour lanes only
    };

    const std::vector<Lane>& lanes() const { return lanes_; }
    QList<Attr> laneAttrs() const;
    bool isVertical() const { return vertical_; }
    int length() const { return length_; }
    int preferredLength() const { return preferredLength_; }

    void addLanes(const QList<Attr>& attrs);
    void setLaneSet(const QList<Attr>& attrs);
    // Refuses to take the last lane.
    void removeLane(int index);
    // Lane k now controls attr; it keeps its position and range until the next sync.
    void setLaneAttr(int index, Attr attr);
    void updateFixedSize();

    // The brush's per-brush limits are negative when unset.
    void syncFromBrush(const BrushSettings& settings, float hueBlend);
    void updateLaneRanges(const LassoPaintSettings& settings);
    float hueBlend() const { return hueBlend_; }

    // The colour lanes' shared colour. setColour keeps the hue of a grey and the hue and
    // saturation of black in the cache, so they survive a trip through either.
    void setColour(const Colour& colour);
    // For an owner that knows better hue and saturation than the colour itself carries (the
    // colour panel's own values); call refreshColourRamp afterwards.
    void setHsvCache(float hue, float saturation, float value);
    void refreshColourRamp();
    Colour colourAt(Attr attr, float t) const;
    void rebuildLaneRamps();
    const Colour& colour() const { return colour_; }
    float hueCache() const { return hueCache_; }
    float saturationCache() const { return saturationCache_; }
    float valueCache() const { return valueCache_; }

    int laneAt(const QPoint& point) const;
    QRect laneTrackRect(int index) const;
    static float laneValue(const Lane& lane);
    static QString valueText(const Lane& lane);
    void dragLaneTo(const QPoint& point);

    // The base's operations.
    int defaultModes() const override;
    bool canGlueTo(const QObject* other) const override;
    bool isDragHandle(const QPoint& point) const override;
    void fitToParent(const QSize& parentSize) override;
    void saveExtra(QSettings& store) override;
    void loadExtra(QSettings& store) override;
    void addContextMenuItems(QMenu* menu, const QPoint& point) override;
    QSize sizeForEdge(int edge) const override;

    // The attribute entries of the lane menu, filtered by the slider's tool mode.
    static void fillControlMenu(QMenu* menu, OverlaySlider* slider, int lane, QActionGroup* group);
    static void fillAddLaneMenu(QMenu* menu, OverlaySlider* slider);

signals:
    void edited(vesk::OverlaySlider::Attr attr, float value);
    void colourEdited(vesk::Colour colour);
    void attributeChanged();
    void laneDetached(vesk::OverlaySlider::Attr attr);
    void newSliderRequested();
    void removeRequested();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void lanesChanged();
    void paintLane(QPainter& painter, const Lane& lane, const QRect& track) const;
    void paintColourLane(QPainter& painter, const Lane& lane, const QRect& track) const;
    void applyColourDrag(Lane& lane);
    int alongOf(const QPoint& point) const { return vertical_ ? point.y() : point.x(); }

    std::vector<Lane> lanes_;
    bool vertical_ = true;
    int length_ = 260;
    int preferredLength_ = 260;
    Colour colour_{0.0f, 0.0f, 0.0f, 1.0f};
    float hueCache_ = 0.0f;
    float saturationCache_ = 0.0f;
    float valueCache_ = 0.0f;
    float hueBlend_ = 0.0f;
    int dragLane_ = 0;
    bool laneDragging_ = false;
    bool lengthDragging_ = false;
    int grabOffset_ = 0;
};

using OverlaySliderLane = OverlaySlider::Lane;

// Empty outside 0..27.
QString overlaySliderAttrLabel(OverlaySlider::Attr attr);
QString overlaySliderAttrGlyph(OverlaySlider::Attr attr);
// 3 for a colour lane (both modes), 2 for lasso paint, 1 for the brush.
int overlaySliderAttrModes(OverlaySlider::Attr attr);
bool isColourAttr(OverlaySlider::Attr attr);
bool isLassoAttr(OverlaySlider::Attr attr);
// The OR of the attributes' mode masks, 3 when that is 0.
int overlaySliderModesOf(const QList<OverlaySlider::Attr>& attrs);

// Lane lists as stored: decimal attribute numbers joined by ",". Reading drops empty parts,
// takes a part that is no number as 0 (Size) and skips numbers outside 0..27.
QList<OverlaySlider::Attr> parseOverlaySliderAttrs(const QString& text);
QString joinOverlaySliderAttrs(const QList<OverlaySlider::Attr>& attrs);

struct OverlaySliderPreset {
    QString name;
    QList<OverlaySlider::Attr> attrs;
};
// The built-in lane sets, in menu order.
const std::vector<OverlaySliderPreset>& overlaySliderPresetName();

// Panels whose size follows their orientation: the current size, swapped when the edge implies
// the other orientation (Left and Right upright, Top and Bottom flat, Free as it is).
QSize orientedSizeForEdge(const QSize& size, bool vertical, int edge);

} // namespace vesk
