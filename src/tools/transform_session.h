#pragma once

#include "core/core_types.h"
#include "tools/free_transform_state.h"
#include "tools/selection_transform_state.h"
#include "tools/transform_repeat.h"
#include "tools/warp_mesh.h"

#include <QImage>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <vector>

namespace vesk {

class Document;
class ToolHost;

// A float over the quick mask as the quick-mask overlay draws it (as mask, in grey): the
// picture's straight RGBA pixels, its cache key (which changes with the content), the box
// corners TL, TR, BR, BL in canvas pixels and the blend mode it will be composited with.
struct QuickMaskFloat {
    const uchar* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int64_t cacheKey = 0;
    QPointF corners[4];
    uint32_t blendMode = 0;
};

// The canvases a Free Transform opens on: the edit target alone, unless two or more of the
// layers picked in the layer panel (groups standing for their contents) are ordinary,
// unlocked pixel layers, which are then all transformed, lowest first. Plain layer indices
// name those layers' pixels.
std::vector<int32_t> collectTransformTargets(const Document* doc, const std::vector<int32_t>& multiTargetLayers);

// The union of the opaque bounds of the canvases the target codes name (the quick mask, a
// layer's mask or its pixels); codes that no longer resolve and empty canvases are skipped.
Rect liquifyTargetBounds(const Document* doc, const std::vector<int32_t>& targets);

// The Free Transform and the selection transform of one canvas view, over its tool host: the
// targets and their lifted pixels, the pointer and key handling, commit with one undo step
// (entries grouped for several layers), exact cancel, the one-shot flips and quarter turns,
// Transform Again, the warp mode, and a picture pasted as a float over the quick mask.
//
// The two transforms are never open together: opening either commits the other. The widget
// ends its own modal edits (liquify, type) before calling in. Main thread only.
class TransformSession {
public:
    explicit TransformSession(ToolHost& host) : host_(host) {}

    // --- Free Transform
    FreeTransformState primary;
    std::vector<FreeTransformState> extraStates; // further targets, in target order
    std::vector<int32_t> multiTargetLayers;      // the layer panel's picked rows
    bool hoversPivot = false;
    bool quickMaskFloatActive = false;
    bool quickMaskAsMaskForced = false;
    QImage quickMaskFloatImage; // the float while the quick mask is on, for the as-mask overlay
    TransformRepeat repeat;

    bool isOpen() const { return primary.active; }
    bool warpMode() const { return primary.active && primary.warpMode; }

    // Opens on the current targets; false when nothing opened (refusals are silent, except
    // for a type or fill layer, which says why).
    bool begin();
    // Writes the result back with one undo step. A result too large to place is refused: the
    // transform stays open with nothing written, and the status bar says so.
    bool commit();
    void cancel();
    // The open transform, else the open selection transform, else a one-shot write-back.
    void flip(bool horizontal);
    void rotate(int quarters);
    void transformAgain();
    bool pasteIntoQuickMask(const QImage& image, int x, int y);
    void setQuickMaskFloatBlend(int mode);

    // Pointer in canvas coordinates, while a transform is open (box handles, or the warp
    // handles in warp mode).
    void press(QPointF canvasPoint);
    void move(QPointF canvasPoint);
    void release(QPointF canvasPoint);
    // Moves all four corners of the open transform (or selection transform) by whole pixels.
    void nudge(int dx, int dy);
    // After Alt went down or up: the pivot hover under the last pointer position.
    void updateHoverHandle();
    // The extra states take the primary's geometry and warp (before preview and commit).
    void syncExtraTransformStates();

    // --- Warp mode
    void setWarpMode(bool on);
    void setWarpStrength(double strengthPct);
    void resetWarp();
    // Handles with canvas positions; empty unless a transform is open in warp mode.
    std::vector<WarpHandle> warpHandlesInCanvas() const;

    // --- Selection transform
    SelectionTransformState selection;
    bool isSelectionTransformOpen() const { return selection.active; }
    bool beginSelectionTransform();
    void commitSelectionTransform();
    void cancelSelectionTransform();
    void updateSelectionTransform();
    void setSelectionTransformPosition(double x, double y);
    void setSelectionTransformScale(double wPercent, double hPercent);

private:
    bool pivotHoverAt(const TransformBox& box, QPointF p) const;
    void applyImmediateTransform(int op, int quarters, const QString& label);
    void setTransformRepeat(const TransformRepeat& r);
    void refreshQuickMaskFloatImage();
    // Steps shared by commit and cancel once the canvases are written or restored.
    void closeTransform();
    void transformLiftedSelection(Document& doc, bool warped);
    void selectionPress(QPointF p);
    void selectionMove(QPointF p);
    void selectionRelease(QPointF p);
    void warpPress(QPointF p);
    void warpMove(QPointF p);
    void endSelectionTransform();
    double snapRadius() const;

    ToolHost& host_;
    QPointF lastPointer_;
    bool hasLastPointer_ = false;
};

} // namespace vesk
