/*
 * Collects a shape's outline from pointer events and hands it, closed, to the host to paint. A
 * press without Shift opens a drag that move extends and release or proximityLost ends; a press
 * with Shift opens click mode, where presses place corners until finishShape or cancel. Both ways
 * of painting meet in closeAndCommit, and input_ carries the points and mode flags between events.
 * The host's preview is settled before an outline is committed or thrown away.
 */
#include "tools/lasso_paint_tool.h"

#include "tools/line_snap.h"
#include "tools/tool_host.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace vesk {

const char* const LassoPaintTool::kClickModeStatus =
    "Lasso Paint: click to add points, Enter or a click on the first point fills, Backspace undoes a "
    "point, Esc cancels";

namespace {

Point2D pointOf(const TabletInput& s) {
    return Point2D{s.x, s.y};
}

} // namespace

float LassoPaintTool::stabiliserScale() const {
    // The floor keeps a zoom of 0 from dividing by zero; zoom 2 gives a scale of 0.5.
    return 1.0f / std::max(host_.zoom(), 0.0001f);
}

Point2D LassoPaintTool::snapFrom(Point2D anchor, Point2D pointer) const {
    const QPointF p = lineSnap::snapDirection(host_.settings(), QPointF(anchor.x, anchor.y), QPointF(pointer.x, pointer.y));
    return Point2D{float(p.x()), float(p.y())};
}

bool LassoPaintTool::isNearStart(Point2D c) const {
    // With fewer than three fixed corners a click near the start must still place a corner, since
    // finishShape would cancel so short an outline.
    if (!input_.active || !input_.clickMode || input_.fixedCount() < 3)
        return false;
    const double dx = double(c.x) - input_.firstPoint.x;
    const double dy = double(c.y) - input_.firstPoint.y;
    // Multiplying by the zoom turns canvas distance into screen distance: at zoom 2, 4 canvas
    // pixels count as 8 and close the shape, 5 count as 10 and do not.
    return std::sqrt(dx * dx + dy * dy) * double(host_.zoom()) <= double(kCloseDistance);
}

bool LassoPaintTool::isNearStart(const TabletInput& sample) const {
    return isNearStart(pointOf(sample));
}

void LassoPaintTool::beginShape(Qt::KeyboardModifiers modifiers) {
    // The previous shape's preview and commit finish first, so shapes never share their work.
    host_.settleLassoPaintPreview();
    host_.finishLassoPaintCommit();
    draws_.carve = modifiers.testFlag(Qt::ControlModifier);
    draws_.startMs = host_.nowMs();
    // The generator's 32-bit values are scaled by 2 to the power -32, so 2147483648 becomes 0.5.
    // The draws below are separate statements to fix their order; swapping them changes what a
    // given generator state produces.
    constexpr double kScale = 1.0 / 4294967296.0;
    draws_.offsetFractionX = float(double(random_()) * kScale);
    draws_.offsetFractionY = float(double(random_()) * kScale);
    draws_.rotationFraction = float(double(random_()) * kScale);
    draws_.seed = uint32_t(random_());
    host_.lassoPaintShapeOpened();
}

void LassoPaintTool::press(const TabletInput& sample, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (isClickMode()) {
        // Tested before a corner is placed, so the closing click adds none and finishShape has no
        // extra corner to take back.
        if (isNearStart(sample)) {
            finishShape(false);
            return;
        }
        Point2D corner = pointOf(sample);
        if (shift && input_.fixedCount() > 0)
            corner = snapFrom(input_.points[input_.fixedCount() - 1], corner);
        // The rubber band's end is put at the click, then clearing rubberBand makes it a fixed
        // corner that later moves leave alone.
        input_.setProvisionalPoint(corner, sample.pressure);
        input_.rubberBand = false;
        host_.lassoPaintOutlineChanged(false);
        host_.requestRepaint();
        return;
    }
    beginShape(modifiers);
    input_.begin(pointOf(sample), sample.pressure);
    // Only a drag starts the stabiliser; click mode takes its positions straight from the samples.
    if (!shift) {
        host_.startLassoPaintStabiliser(stabiliser_, sample);
        return;
    }
    input_.clickMode = true;
    host_.statusMessage(QString::fromUtf8(kClickModeStatus));
    host_.requestRepaint();
}

void LassoPaintTool::updateRubberBand(const TabletInput& sample, Qt::KeyboardModifiers modifiers) {
    if (!isClickMode() || input_.fixedCount() < 1)
        return;
    Point2D p = pointOf(sample);
    if (modifiers.testFlag(Qt::ShiftModifier))
        p = snapFrom(input_.points[input_.fixedCount() - 1], p);
    input_.setProvisionalPoint(p, sample.pressure);
    host_.lassoPaintOutlineChanged(false);
    host_.requestRepaint();
}

void LassoPaintTool::move(const TabletInput& sample, Qt::KeyboardModifiers modifiers) {
    if (!input_.active)
        return;
    if (input_.clickMode) {
        updateRubberBand(sample, modifiers);
        return;
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        if (!input_.straightLine) {
            if (input_.points.empty())
                return;
            // The anchor is taken once, at the first move with Shift, so the segment swings around
            // one point until Shift is let go.
            input_.straightLine = true;
            input_.lineAnchor = input_.points.back();
        }
        input_.setProvisionalPoint(snapFrom(input_.lineAnchor, pointOf(sample)), sample.pressure);
        host_.lassoPaintOutlineChanged(false);
        host_.requestRepaint();
        return;
    }
    if (input_.straightLine) {
        // The segment's end stays as a fixed point and the drag goes on freehand from it.
        input_.rubberBand = false;
        // The stabiliser saw no samples during the straight segment, so it is started afresh here
        // instead of smoothing on from where Shift went down.
        input_.straightLine = false;
        if (stabiliser_.mode() != StabiliserMode::Off)
            host_.startLassoPaintStabiliser(stabiliser_, sample);
        host_.lassoPaintOutlineChanged(false);
        host_.requestRepaint();
    }
    bool taken = false;
    if (stabiliser_.mode() == StabiliserMode::Off) {
        taken = input_.addPoint(pointOf(sample), sample.pressure);
    } else {
        // The stabiliser may hold a sample back; the outline then stays as it is until a later
        // one.
        const StabiliserResult r = stabiliser_.step(sample, stabiliserScale());
        if (!r.hasOutput)
            return;
        taken = input_.addPoint(pointOf(r.sample), r.sample.pressure);
    }
    if (taken)
        host_.requestRepaint();
}

void LassoPaintTool::release(const TabletInput& sample) {
    // A click-mode shape outlives the button, so the release after each corner must not close it.
    if (input_.active && input_.clickMode)
        return;
    host_.settleLassoPaintPreview();
    if (!input_.active || !host_.document()) {
        input_.clear();
        return;
    }
    // A straight segment already ends in the outline. Otherwise the samples the stabiliser still
    // held back are added, so the shape reaches the pointer.
    if (input_.straightLine) {
        input_.straightLine = false;
        input_.rubberBand = false;
    } else if (stabiliser_.mode() != StabiliserMode::Off) {
        for (const TabletInput& s : stabiliser_.finish(sample, stabiliserScale()))
            input_.addPoint(pointOf(s), s.pressure);
    }
    closeAndCommit();
}

void LassoPaintTool::proximityLost() {
    if (!input_.active || input_.clickMode)
        return;
    host_.settleLassoPaintPreview();
    if (!host_.document()) {
        input_.clear();
        return;
    }
    input_.straightLine = false;
    input_.rubberBand = false;
    closeAndCommit();
    host_.lassoPaintOutlineChanged(true);
}

void LassoPaintTool::closeAndCommit() {
    input_.active = false;
    input_.clickMode = false;
    input_.rubberBand = false;
    input_.straightLine = false;
    // The host works from a copy, so a change to input_ during the call cannot alter the outline
    // being painted.
    const std::vector<Point2D> points = input_.points;
    host_.commitLassoPaint(points, input_.firstPoint);
    host_.requestRepaint();
}

void LassoPaintTool::finishShape(bool dropLastPoint) {
    if (!isClickMode())
        return;
    host_.settleLassoPaintPreview();
    input_.dropProvisionalPoint();
    // Corners A, B, C, C become A, B, C and are painted; A, B, B become A, B and fall to the
    // cancel below, which is why the count is checked after both drops.
    if (dropLastPoint && input_.points.size() >= 2)
        input_.dropLastPoint();
    if (!host_.document() || input_.points.size() < 3) {
        cancel();
        return;
    }
    closeAndCommit();
    host_.lassoPaintOutlineChanged(true);
}

void LassoPaintTool::cancel() {
    if (!isClickMode())
        return;
    host_.settleLassoPaintPreview();
    input_.clear();
    host_.lassoPaintOutlineChanged(true);
    host_.requestRepaint();
}

bool LassoPaintTool::removeLastPoint() {
    if (!isClickMode())
        return false;
    input_.dropProvisionalPoint();
    if (input_.points.size() >= 2)
        input_.dropLastPoint();
    host_.lassoPaintOutlineChanged(false);
    host_.requestRepaint();
    // The command counts as taken even when only the first corner is left and stays.
    return true;
}

// Unlike cancel, this also ends a freehand drag, and it waits for a commit still running.
void LassoPaintTool::reset() {
    host_.settleLassoPaintPreview();
    host_.finishLassoPaintCommit();
    input_.clear();
    host_.lassoPaintOutlineChanged(true);
}

} // namespace vesk
