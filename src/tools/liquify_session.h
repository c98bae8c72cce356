#pragma once

#include "core/core_types.h"
#include "tools/free_transform_state.h"

#include <QImage>
#include <QPointF>

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk {

class Selection;
class TiledCanvas;
struct HistoryEntry;

// One dab as it went to the GPU field, replayed exactly on undo and redo: the shader mode,
// the centre in window pixels, radius, strength, direction and the stroke's seed.
struct LiquifyDab {
    int32_t mode = 0;
    float centreX = 0.0f;
    float centreY = 0.0f;
    float radius = 0.0f;
    float strength = 0.0f;
    float dirX = 0.0f;
    float dirY = 0.0f;
    float seed = 0.0f;
    bool operator==(const LiquifyDab&) const = default;
};

// The pixel budget of a whole liquify session, shared out between its target layers.
inline constexpr int64_t kLiquifyPixelBudget = 0x2000000;
// The liquify brush's diameter and strength limits.
inline constexpr float kLiquifyMinSize = 8.0f;
inline constexpr float kLiquifyMaxSize = 2000.0f;
inline constexpr float kLiquifyMinStrength = 0.05f;
inline constexpr float kLiquifyMaxStrength = 1.0f;

// The working window of a session on a canvas of W x H: the whole canvas when it fits the
// budget per target, else the largest window of the canvas's proportions that does, centred
// on the region of interest and kept inside the canvas.
Rect liquifyWindow(int32_t canvasWidth, int32_t canvasHeight, const Rect& region, int targetCount);

// The shader mode of a tool mode (0 push, 1 twirl, 2 pinch, 3 expand, 4 crystals, 5 edge,
// 6 reconstruct); Alt turns the twirl anticlockwise.
int32_t liquifyShaderMode(uint8_t toolMode, bool alt);

// A push walked from one pointer position to the next: the end of every step and the step's
// vector, in the positions' own coordinates. Steps are at most max(2, size x 0.075) long.
struct LiquifyPushStep {
    QPointF end;
    QPointF step;
};
std::vector<LiquifyPushStep> liquifyPushSteps(QPointF from, QPointF to, float size);

// One target of a liquify session: which canvas, the pixels lifted out of its window and the
// tiles saved before the lift. The canvas widget's session record is one of these with the
// brush, pointer and stroke history filled in; the extra targets of a multi-layer session use
// only the target part. Main thread only.
struct LiquifySession {
    bool active = false;
    int32_t targetCode = -1;
    Rect window;
    // The lift: its source image is the snapshot (straight RGBA8888, window size) and its
    // saved tiles the before-state of the canvas, for cancel and the history entry.
    FreeTransformState lift;

    // Tool settings, kept from one session to the next.
    uint8_t mode = 0;
    float size = 250.0f;
    float strength = 0.5f;
    bool showMesh = false;

    // Pointer state.
    bool pointerDown = false;
    QPointF lastPosition;
    QPointF lastDirection{1.0, 0.0};
    float pressure = 1.0f;
    float strokeSeed = 0.0f;

    // Strokes in effect are strokes[0 .. historyPosition - 1]; those past it are redo.
    std::vector<std::vector<LiquifyDab>> strokes;
    std::vector<LiquifyDab> currentStroke;
    int32_t historyPosition = 0;

    const QImage& snapshot() const { return lift.sourceImage; }
    const std::vector<TileRecord>& savedTiles() const { return lift.savedTiles; }

    // Everything back to its start values but mode, size, strength and show mesh.
    void resetKeepingSettings();

    // Saves every tile under the window and lifts the window's pixels into the snapshot,
    // through the selection's weights when one is given: weight 253 and above leaves the
    // canvas pixel transparent, less leaves the rest of its alpha behind. False, with nothing
    // changed, for an empty window.
    bool takeSnapshot(TiledCanvas& canvas, const Selection* selection, const Rect& window);
    // The saved tiles back byte for byte; tiles that did not exist are removed.
    void restore(TiledCanvas& canvas);
    // The warped window image (straight alpha, window size) composited over what the lift
    // left behind; 8-bit tiles only.
    void writeBack(TiledCanvas& canvas, const QImage& warped);
    // The "Liquify" pixel-tile entry with the saved tiles as its before-state.
    std::unique_ptr<HistoryEntry> makeHistoryEntry(uint32_t groupId);

    // The current stroke joins the list when it holds dabs; the position moves to its end.
    void closeStroke();
    // A new press: redo strokes are dropped and the current stroke emptied.
    void startStroke();
    // There is something to write back: strokes in effect or dabs in the current stroke.
    bool hasEdits() const { return historyPosition > 0 || !currentStroke.empty(); }
};

} // namespace vesk
