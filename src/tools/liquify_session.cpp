/*
 * Handles the canvas side and the stroke list of a liquify session. A window is chosen within the
 * pixel budget, takeSnapshot lifts its pixels, and writeBack or restore later puts warped or saved
 * pixels back through the same lift. startStroke and closeStroke bracket each stroke and keep
 * historyPosition in step with the list.
 */
#include "tools/liquify_session.h"

#include "document/history/history_entry.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <cmath>

namespace vesk {

Rect liquifyWindow(int32_t canvasWidth, int32_t canvasHeight, const Rect& region, int targetCount) {
    if (canvasWidth <= 0 || canvasHeight <= 0)
        return {};
    const int64_t budget = kLiquifyPixelBudget / std::max(1, targetCount);
    const int64_t W = canvasWidth, H = canvasHeight;
    if (W * H <= budget)
        return Rect{0, 0, canvasWidth, canvasHeight};
    // Both sides shrink by the square root of the area ratio: 8192 x 8192 with two targets has a
    // budget of 16777216 each, so f is 0.5 and the window 4096 x 4096.
    const double f = std::sqrt(double(budget) / (double(W) * double(H)));
    const int32_t w = int32_t(std::clamp<int64_t>(int64_t(double(W) * f), 1, W));
    const int32_t h = int32_t(std::clamp<int64_t>(int64_t(double(H) * f), 1, H));
    const int64_t cx = int64_t(region.x) + region.width / 2 - w / 2;
    const int64_t cy = int64_t(region.y) + region.height / 2 - h / 2;
    // The window is shifted, not cut, at the canvas edge: a centre at 1000 with w 4096 gives
    // -1048, clamped to 0.
    const int32_t x = int32_t(std::clamp<int64_t>(cx, 0, W - w));
    const int32_t y = int32_t(std::clamp<int64_t>(cy, 0, H - h));
    return Rect{x, y, w, h};
}

// Twirl takes two shader modes, so the later ones sit one higher; an unknown tool mode gets 7, as
// 6 does.
int32_t liquifyShaderMode(uint8_t toolMode, bool alt) {
    switch (toolMode) {
    case 0:
        return 0;
    case 1:
        return alt ? 2 : 1;
    case 2:
        return 3;
    case 3:
        return 4;
    case 4:
        return 5;
    case 5:
        return 6;
    default:
        return 7;
    }
}

std::vector<LiquifyPushStep> liquifyPushSteps(QPointF from, QPointF to, float size) {
    std::vector<LiquifyPushStep> steps;
    const QPointF delta = to - from;
    const double length = std::hypot(delta.x(), delta.y());
    // The negated test also catches NaN, and an infinite length would keep the loop below from
    // ending.
    if (!(length > 0.0) || !std::isfinite(length))
        return steps;
    // Size 250 gives 18.75, so a push of 40 becomes steps of 18.75, 18.75 and 2.5.
    const double stride = std::max(2.0, double(size) * 0.5 * 0.15);
    const QPointF unit = delta / length;
    QPointF at = from;
    double walked = 0.0;
    while (walked < length) {
        const double step = std::min(length - walked, stride);
        const QPointF vector = unit * step;
        at += vector;
        walked += step;
        steps.push_back({at, vector});
    }
    return steps;
}

void LiquifySession::resetKeepingSettings() {
    // Whatever is not copied here is reset, the lift and strokes included; a new setting has to be
    // added to the copies.
    LiquifySession fresh;
    fresh.mode = mode;
    fresh.size = size;
    fresh.strength = strength;
    fresh.showMesh = showMesh;
    *this = std::move(fresh);
}

bool LiquifySession::takeSnapshot(TiledCanvas& canvas, const Selection* selection, const Rect& rect) {
    if (rect.isEmpty())
        return false;
    // The selection weights apply only where the selection has bytes; without any, all of the
    // window is lifted whole.
    const Selection* weights = selection && selection->hasBytes() ? selection : nullptr;
    if (!lift.captureSource(canvas, weights, rect))
        return false;
    window = rect;
    return true;
}

void LiquifySession::restore(TiledCanvas& canvas) {
    lift.restoreSavedTiles(canvas);
}

void LiquifySession::writeBack(TiledCanvas& canvas, const QImage& warped) {
    // Image pixels map one to one onto the window, so an image of another size is ignored.
    if (warped.isNull() || warped.width() != window.width || warped.height() != window.height)
        return;
    lift.compositeImage(canvas, warped, window.x, window.y);
}

std::unique_ptr<HistoryEntry> LiquifySession::makeHistoryEntry(uint32_t groupId) {
    lift.targetId = targetCode;
    std::unique_ptr<HistoryEntry> entry = lift.makeHistoryEntry("Liquify");
    entry->groupId = groupId;
    return entry;
}

void LiquifySession::closeStroke() {
    if (!currentStroke.empty())
        strokes.push_back(std::move(currentStroke));
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    currentStroke.clear();
    historyPosition = int32_t(strokes.size());
}

void LiquifySession::startStroke() {
    // With five strokes and position 3, strokes 0 to 2 stay. Without this, closeStroke would bring
    // the undone ones back into effect.
    if (historyPosition < int32_t(strokes.size()))
        strokes.resize(size_t(std::max(0, historyPosition)));
    currentStroke.clear();
}

} // namespace vesk
