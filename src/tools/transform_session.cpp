// The Free Transform session: targets, lift, commit and cancel, one-shot write-backs, Transform
// Again and the paste into the quick mask. Warp mode, the pointer and the selection transform
// are in transform_session_edit.cpp.
#include "tools/transform_session.h"

#include "settings/app_settings.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "tools/tool_host.h"
#include "tools/transform_resampler.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace vesk {

namespace {

// Layers whose pixels the transform may move and that keep what it wrote: ordinary pixel
// layers that are not locked. Type and fill layers are left out too: their pixels are made
// again from their records at the next refresh, which would silently drop the transform.
bool eligibleForTransform(const Layer& layer) {
    return layer.isOrdinary() && !layer.locked && !layer.isAdjustmentLayer() && !layer.isTypeLayer() &&
           !layer.isFillLayer();
}

// An empty rectangle counts as nothing rather than as a point, otherwise a default Rect would
// stretch the union to the origin. Right and bottom edges are exclusive: {10, 10, 5, 5} with {20,
// 0, 10, 10} gives edges 10, 0, 30, 15 and so {10, 0, 20, 15}.
Rect unite(const Rect& a, const Rect& b) {
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    const int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int32_t x1 = std::max(a.right(), b.right()), y1 = std::max(a.bottom(), b.bottom());
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The layer a plain target code names, or null (masks, the quick mask, stale codes).
const Layer* layerOfTarget(const Document& doc, int32_t code) {
    if (code < 0 || code == kEditTargetQuickMask || (code & kEditTargetMaskBit))
        return nullptr;
    if (!doc.layers->contains(code))
        return nullptr;
    return doc.layers->layerAt(code).get();
}

// Expects k already reduced to 1, 2 or 3, as rotate() and transformAgain() do; whatever is not 1
// or 2 reads as the counter-clockwise turn.
QString rotateLabel(int k) {
    return k == 1 ? QStringLiteral("Rotate 90 CW") : k == 2 ? QStringLiteral("Rotate 180") : QStringLiteral("Rotate 90 CCW");
}

const QString kTooLarge = QStringLiteral("The transformed result is too large to place.");

// How a state's own canvas stands in doc, the painting shown now.
enum class OwnCanvas { Found, OtherPainting, Gone };

// The canvas the state was opened on, its code brought up to date when its layer moved in the
// stack. A state for another painting, or whose layer is no longer in the stack, gets null:
// the transform writes into nothing else. A state made without a reference keeps its code.
OwnCanvas ownCanvas(Document* doc, FreeTransformState& s, TiledCanvas** canvas) {
    *canvas = nullptr;
    if (!doc)
        return OwnCanvas::OtherPainting;
    // A set reference has priority over the stored code. The refreshed code goes back into
    // s.targetId before the canvas lookup, so the lookup and later uses of the state follow a
    // layer that moved in the stack.
    if (s.target.isSet()) {
        if (s.target.document() != doc)
            return OwnCanvas::OtherPainting;
        const int32_t code = s.target.codeIn(doc);
        if (code < 0)
            return OwnCanvas::Gone;
        s.targetId = code;
    }
    *canvas = doc->editTarget(s.targetId);
    return *canvas ? OwnCanvas::Found : OwnCanvas::Gone;
}

} // namespace

// Returns edit target codes, sorted from the bottom of the stack up, whose first element becomes
// the primary target in begin(). The list of several layers counts only when two or more of them
// are left after filtering; otherwise the result is the current edit target alone, which has not
// been through eligibleForTransform, so the caller has to check it.
std::vector<int32_t> collectTransformTargets(const Document* doc, const std::vector<int32_t>& multiTargetLayers) {
    if (!doc)
        return {};
    const int32_t c = doc->editTargetId();
    if (doc->quickMaskActive || (c & kEditTargetMaskBit) || multiTargetLayers.size() < 2)
        return {c};
    const LayerStack& stack = *doc->layers;
    std::vector<int32_t> picked;
    const auto take = [&](int32_t i) {
        if (eligibleForTransform(*stack.layerAt(i)))
            picked.push_back(i);
    };
    for (const int32_t index : multiTargetLayers) {
        if (!stack.contains(index))
            continue;
        if (!stack.layerAt(index)->isGroupFolder()) {
            take(index);
            continue;
        }
        // The folder's block runs down to its own end marker; nested folders open and end
        // markers close levels. Past the bottom without one, the folder stands alone.
        int depth = 0;
        // Example: end markers at 1 and 2, a layer at 3, an inner folder at 4 and the outer folder
        // at 5. From 5 the walk meets 4 (depth 1), then 2 (depth back to 0), then 1 at depth 0, so
        // the block is 1 to 5.
        int32_t end = -1;
        for (int32_t i = index - 1; i >= 0; --i) {
            const Layer& l = *stack.layerAt(i);
            if (l.isGroupFolder()) {
                ++depth;
            } else if (l.isGroupEnd()) {
                if (depth == 0) {
                    end = i;
                    break;
                }
                --depth;
            }
        }
        if (end < 0) {
            take(index);
            continue;
        }
        // The range takes in the folder and its end marker too; take() filters every index by the
        // same eligibility rule.
        for (int32_t i = end; i <= index; ++i)
            take(i);
    }
    // A layer picked directly and again through its folder would appear twice, and would then be
    // lifted and written twice. Sorting comes first because std::unique removes only neighbouring
    // duplicates.
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    if (picked.size() >= 2)
        return picked;
    return {c};
}

// Joins the opaque bounds of the targets that resolve to a canvas. Negative codes and missing
// canvases are skipped, and the result is empty when there is nothing to measure.
Rect liquifyTargetBounds(const Document* doc, const std::vector<int32_t>& targets) {
    Rect out;
    if (!doc)
        return out;
    for (const int32_t code : targets) {
        if (code < 0)
            continue;
        const TiledCanvas* canvas = doc->editTarget(code);
        if (!canvas)
            continue;
        out = unite(out, canvas->opaqueBounds());
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Opening

bool TransformSession::begin() {
    // Opens the transform: picks the targets, lifts their pixels into states and announces the new
    // mode. The checks that can refuse come before primary is replaced, so a refusal leaves no
    // half-open transform behind.
    Document* doc = host_.document();
    if (!doc || primary.active)
        return false;
    // An open selection transform is finished first, because the selection read below decides
    // which pixels are lifted and how large the box is.
    if (selection.active)
        commitSelectionTransform();
    // With the quick mask active the target is not a layer, so the active layer and its lock have
    // no say here.
    if (!doc->quickMaskActive) {
        const LayerPtr active = doc->layers->contains(doc->layers->activeIndex) ? doc->layers->activeLayer() : nullptr;
        if (!active || active->locked)
            return false;
    }
    if (doc->limits.isTimeUp())
        return false;

    const std::vector<int32_t> targets = collectTransformTargets(doc, multiTargetLayers);
    if (targets.empty())
        return false;
    // Needed for the single-target fallback of collectTransformTargets, which is unfiltered. Masks
    // and the quick mask yield a null layer and pass through.
    if (const Layer* layer = layerOfTarget(*doc, targets.front())) {
        if (layer->isTypeLayer() || layer->isFillLayer()) {
            host_.statusMessage(QStringLiteral("Can't transform a type or fill layer."));
            return false;
        }
        if (!layer->isOrdinary() || layer->isAdjustmentLayer())
            return false;
    }
    TiledCanvas* primaryCanvas = doc->editTarget(targets.front());
    if (!primaryCanvas)
        return false;

    // With a selection its bounds form the box for every target; without one the box is the union
    // of the targets' opaque areas. Either way all layers share one box, which lets them move
    // together.
    const Selection* lift = doc->hasSelection() ? doc->selection.get() : nullptr;
    Rect bounds;
    if (lift) {
        bounds = lift->bounds();
    } else {
        for (const int32_t code : targets)
            if (const TiledCanvas* canvas = doc->editTarget(code))
                bounds = unite(bounds, canvas->opaqueBounds());
    }
    if (bounds.isEmpty())
        return false;

    // Built as a local and moved into primary only after the lift has succeeded, so a failed
    // capture does not disturb the session's state.
    FreeTransformState state;
    state.targetId = targets.front();
    state.target = EditTargetRef::of(*doc, state.targetId);
    if (!state.captureSource(*primaryCanvas, lift, bounds))
        return false;
    state.active = true;
    primary = std::move(state);
    extraStates.clear();
    // The first target is already the primary. An additional layer whose canvas is missing or
    // whose capture fails is left out, and the transform goes on with the others.
    for (size_t i = 1; i < targets.size(); ++i) {
        TiledCanvas* canvas = doc->editTarget(targets[i]);
        if (!canvas)
            continue;
        FreeTransformState extra;
        extra.targetId = targets[i];
        extra.target = EditTargetRef::of(*doc, extra.targetId);
        if (!extra.captureSource(*canvas, lift, bounds))
            continue;
        extra.active = true;
        canvas->touchAllTiles();
        host_.invalidateCanvas(canvas);
        extraStates.push_back(std::move(extra));
    }
    // Reads primary.sourceImage, so it has to come after the new state has been moved in.
    refreshQuickMaskFloatImage();
    hoversPivot = false;
    // After a matrix transform the new box starts with the pivot of that earlier one, held as u, v
    // coordinates rather than as a canvas point.
    if (repeat.kind == TransformRepeat::Matrix) {
        primary.box.pivotU = repeat.pivotU;
        primary.box.pivotV = repeat.pivotV;
    }
    primaryCanvas->touchAllTiles();
    host_.invalidateCanvas(primaryCanvas);
    host_.invalidateCanvas(nullptr);
    host_.takeFocus();
    host_.refreshCursor();
    host_.transformModeChanged(true);
    if (!extraStates.empty())
        host_.statusMessage(QStringLiteral("Free Transform - %1 layers").arg(extraStates.size() + 1));
    host_.requestRepaint();
    return true;
}

// Edits such as flip() and rotate() change the primary's box only. This copies the resulting
// corners, pivot and warp to the other states and has to run before they are rendered. The source
// rectangles are not copied, since begin() captured all states with the same bounds.
void TransformSession::syncExtraTransformStates() {
    for (FreeTransformState& s : extraStates) {
        s.box.corners = primary.box.corners;
        s.box.pivotU = primary.box.pivotU;
        s.box.pivotV = primary.box.pivotV;
        s.warp = primary.warp;
    }
}

// ---------------------------------------------------------------------------------------------
// Commit and cancel

bool TransformSession::commit() {
    // Works in three passes: resolve every canvas, render into each of them, then record history.
    // Returning false leaves primary.active set, and callers test that flag to learn that the
    // transform is still open.
    if (!primary.active)
        return false;
    Document* doc = host_.document();
    syncExtraTransformStates();
    const bool warped = primary.hasWarp();

    // Every canvas is written before anything is recorded: a result that cannot be made for
    // one of them leaves the transform open and every canvas as it was while open.
    std::vector<FreeTransformState*> states{&primary};
    for (FreeTransformState& s : extraStates)
        states.push_back(&s);
    std::vector<std::pair<FreeTransformState*, TiledCanvas*>> written;
    // Runs parallel to states: a layer that is gone adds a null entry rather than none, which
    // keeps the indices matched in the render loop.
    std::vector<TiledCanvas*> canvases;
    for (FreeTransformState* s : states) {
        TiledCanvas* canvas = nullptr;
        const OwnCanvas found = ownCanvas(doc, *s, &canvas);
        if (found == OwnCanvas::OtherPainting) {
            // Opened on another painting than the one shown: nothing is written anywhere, and
            // the transform stays open for its own painting.
            qWarning("[transform] commit refused: the transform belongs to another painting");
            return false;
        }
        if (found == OwnCanvas::Gone)
            qWarning("[transform] commit skips a layer that is no longer in the painting");
        canvases.push_back(canvas);
    }
    for (size_t i = 0; i < states.size(); ++i) {
        FreeTransformState* s = states[i];
        TiledCanvas* canvas = canvases[i];
        if (!canvas)
            continue;
        if (!s->renderInto(*canvas)) {
            // Back to the lifted state: the originals, then the same lift again.
            for (auto& [done, doneCanvas] : written) {
                // The box holds the user's corners and pivot. It is set aside because the new
                // capture starts again from the plain source rectangle, and it is put back
                // afterwards so the edit in progress survives.
                const TransformBox box = done->box;
                const bool throughSelection = done->liftedThroughSelection;
                done->restoreSavedTiles(*doneCanvas);
                const Rect bounds{int32_t(box.sourceRect.x()), int32_t(box.sourceRect.y()),
                                  int32_t(box.sourceRect.width()), int32_t(box.sourceRect.height())};
                // A pasted picture did not come from the canvas. Capturing again would replace it
                // with the quick mask's own pixels, so for that state restoring the tiles is
                // enough.
                if (!done->sourceImage.isNull() && done->name != "Paste into Quick Mask")
                    done->captureSource(*doneCanvas, throughSelection ? doc->selection.get() : nullptr, bounds);
                done->box = box;
                done->liftedThroughSelection = throughSelection;
                doneCanvas->touchAllTiles();
                host_.invalidateCanvas(doneCanvas);
            }
            host_.invalidateCanvas(nullptr);
            host_.statusMessage(kTooLarge);
            host_.requestRepaint();
            return false;
        }
        written.emplace_back(s, canvas);
    }

    // From here on all renders have succeeded, so the statistics and the history describe only
    // transforms that were really placed.
    if (doc)
        addStat(&doc->stats, &PaintStats::transforms);
    // Layers transformed together get one shared group id for their history entries; a transform
    // with a single state uses 0.
    const uint32_t group = (doc && !extraStates.empty()) ? doc->history->nextGroupId() : 0;
    for (auto& [s, canvas] : written) {
        // Only the default name turns into "Warp"; a state with another name, such as the quick
        // mask paste, keeps it even when warped.
        const std::string label = (warped && s->name == "Free Transform") ? std::string("Warp") : s->name;
        std::unique_ptr<HistoryEntry> entry = s->makeHistoryEntry(label);
        entry->groupId = group;
        doc->history->push(std::move(entry));
        canvas->touchAllTiles();
        host_.invalidateCanvas(canvas);
        doc->modified = true;
    }
    if (doc) {
        host_.invalidateCanvas(nullptr);
        // Has to run before closeTransform(), since it reads the box, the warp and the name from
        // primary.
        transformLiftedSelection(*doc, warped);
    }
    QTransform m;
    // A warp, or a box that gives no matrix, is not remembered, so Transform Again keeps whatever
    // it had before.
    if (!warped && primary.box.sourceToCorners(m)) {
        TransformRepeat r;
        r.kind = TransformRepeat::Matrix;
        r.matrix = m;
        r.pivotU = primary.box.pivotU;
        r.pivotV = primary.box.pivotV;
        r.label = QStringLiteral("Free Transform");
        setTransformRepeat(r);
    }
    closeTransform();
    host_.strokeCompleted();
    host_.requestRepaint();
    return true;
}

// Moves the selection along with the pixels that were lifted through it. It does nothing for a
// transform that did not start from a selection, or while the quick mask is active. An early
// return leaves the selection where it was.
void TransformSession::transformLiftedSelection(Document& doc, bool warped) {
    Selection* sel = doc.selection.get();
    if (!primary.liftedThroughSelection || doc.quickMaskActive || !sel || !sel->hasBytes())
        return;
    QTransform t;
    if (!warped && !primary.box.sourceToCorners(t))
        return;
    // This copy has two jobs: it is the source the plain path resamples, and it is handed to
    // commitSelectionChange as the earlier state.
    std::vector<uint8_t> before = sel->snapshot();
    if (before.empty())
        return;
    const int32_t W = sel->width(), H = sel->height();
    if (warped) {
        // One canvas size of margin on each side: for 100 x 80 the area runs from -100 to 200
        // across and from -80 to 160 down. The clip bounds the memory used when a corner lies far
        // outside.
        const Rect area{-W, -H, 3 * W, 3 * H};
        sel->transform(primary.box.sourceRect, TransformResampler::selectionWarp(primary.warp, primary.toQTransform(), &area));
    } else {
        // Coverage as grey with alpha, so the smooth painter resamples it like a picture.
        QImage src(W, H, QImage::Format_ARGB32_Premultiplied);
        QImage dst(W, H, QImage::Format_ARGB32_Premultiplied);
        if (src.isNull() || dst.isNull())
            return;
        for (int32_t y = 0; y < H; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(src.scanLine(y));
            const uint8_t* m = before.data() + size_t(y) * size_t(W);
            // The multiplication repeats the byte in all four channels: 128 (0x80) becomes
            // 0x80808080. Colour equals alpha, which is a valid premultiplied pixel, so
            // interpolation keeps partial coverage.
            for (int32_t x = 0; x < W; ++x)
                row[x] = uint32_t(m[x]) * 0x01010101u;
        }
        // A new QImage has undefined contents. Clearing it also makes the places the moved mask
        // does not reach come out as unselected.
        dst.fill(Qt::transparent);
        {
            // The enclosing block ends the painter before the pixels of dst are read.
            QPainter painter(&dst);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.setTransform(t);
            painter.drawImage(QPointF(0, 0), src);
        }
        std::vector<uint8_t>& mask = sel->mutableMask();
        for (int32_t y = 0; y < H; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(dst.constScanLine(y));
            uint8_t* out = mask.data() + size_t(y) * size_t(W);
            // Alpha sits in the top byte of the 32-bit pixel and carries the resampled coverage.
            for (int32_t x = 0; x < W; ++x)
                out[x] = uint8_t(row[x] >> 24);
        }
    }
    sel->markChanged();
    sel->refreshClip();
    doc.commitSelectionChange(primary.name, std::move(before));
    host_.selectionChanged();
}

// Puts the saved tiles back on every canvas still present, then closes the session. All states are
// resolved before the first tile is restored, so a refusal changes no canvas and leaves the
// transform open.
void TransformSession::cancel() {
    if (!primary.active)
        return;
    Document* doc = host_.document();
    std::vector<FreeTransformState*> states{&primary};
    for (FreeTransformState& s : extraStates)
        states.push_back(&s);
    std::vector<TiledCanvas*> canvases;
    for (FreeTransformState* s : states) {
        TiledCanvas* canvas = nullptr;
        const OwnCanvas found = ownCanvas(doc, *s, &canvas);
        if (found == OwnCanvas::OtherPainting) {
            // Its saved tiles would land over the other painting's art.
            qWarning("[transform] cancel refused: the transform belongs to another painting");
            return;
        }
        if (found == OwnCanvas::Gone)
            qWarning("[transform] cancel skips a layer that is no longer in the painting");
        canvases.push_back(canvas);
    }
    if (doc) {
        for (size_t i = 0; i < states.size(); ++i) {
            FreeTransformState* s = states[i];
            TiledCanvas* canvas = canvases[i];
            if (!canvas)
                continue;
            // A pasted float goes through here as well as lifted layers; the state itself knows
            // which tiles it saved.
            s->restoreSavedTiles(*canvas);
            canvas->touchAllTiles();
            host_.invalidateCanvas(canvas);
        }
        host_.invalidateCanvas(nullptr);
    }
    closeTransform();
    host_.requestRepaint();
}

// Shared ending of commit() and cancel(): it resets session state and tells the host, but does not
// touch canvas pixels, which must already be final. The warp flag is read first because resetting
// primary clears it.
void TransformSession::closeTransform() {
    const bool wasWarpMode = primary.warpMode;
    primary = FreeTransformState{};
    extraStates.clear();
    if (quickMaskFloatActive) {
        quickMaskFloatActive = false;
        AppSettings& settings = host_.settings();
        // The setting is turned off only if the paste turned it on. A user who had it on
        // beforehand keeps it, and one who has since switched it off sees no further change.
        if (quickMaskAsMaskForced && settings.quickMaskTransformAsMask())
            settings.setQuickMaskTransformAsMask(false);
        quickMaskAsMaskForced = false;
        host_.quickMaskFloatBlendAvailable(false, 0);
    }
    quickMaskFloatImage = QImage();
    hoversPivot = false;
    host_.refreshCursor();
    // The end of warp mode is reported before the end of the transform that contained it.
    if (wasWarpMode)
        host_.warpModeChanged(false);
    host_.transformModeChanged(false);
}

// ---------------------------------------------------------------------------------------------
// One-shot transforms and Transform Again

void TransformSession::setTransformRepeat(const TransformRepeat& r) {
    // The availability sent to the host is taken from the stored copy, so the assignment comes
    // first.
    repeat = r;
    host_.transformRepeatChanged(repeat.available());
}

// Lifts, changes and records the current edit target in one call, using a local state so that no
// session is opened. op 0 flips horizontally, 1 flips vertically, 2 turns by quarters, and other
// values apply the stored repeat. It works on one target and ignores multiTargetLayers.
void TransformSession::applyImmediateTransform(int op, int quarters, const QString& label) {
    Document* doc = host_.document();
    if (!doc)
        return;
    if (primary.active)
        commit();
    if (primary.active)
        return; // the open transform could not be placed; it stays open
    const LayerPtr active = doc->layers->contains(doc->layers->activeIndex) ? doc->layers->activeLayer() : nullptr;
    if (!active || active->locked || doc->limits.isTimeUp())
        return;
    TiledCanvas* canvas = doc->editTargetCanvas();
    if (!canvas)
        return;
    const bool throughSelection = doc->hasSelection();
    // The selection's bounds are the frame when there is one, otherwise the opaque pixels. An
    // empty frame ends the call before anything is lifted.
    const Rect bounds = throughSelection ? doc->selection->bounds() : canvas->opaqueBounds();
    if (bounds.isEmpty())
        return;
    FreeTransformState state;
    state.targetId = doc->editTargetId();
    if (!state.captureSource(*canvas, throughSelection ? doc->selection.get() : nullptr, bounds))
        return;
    bool placed = true;
    if (op == 0 || op == 1) {
        state.flipInto(*canvas, op == 0);
    } else if (op == 2) {
        state.rotateInto(*canvas, quarters);
    } else {
        repeat.applyTo(state.box);
        // Of the three ways to write the result, this is the one whose failure is checked; the
        // flips and quarter turns leave placed true.
        placed = state.renderInto(*canvas);
    }
    if (!placed) {
        // The lift has already changed the canvas, so the saved tiles go back before returning. No
        // history entry is pushed and the repeat stays as it was.
        state.restoreSavedTiles(*canvas);
        canvas->touchAllTiles();
        host_.invalidateCanvas(canvas);
        host_.invalidateCanvas(nullptr);
        host_.statusMessage(kTooLarge);
        host_.requestRepaint();
        return;
    }
    doc->history->push(state.makeHistoryEntry(label.toStdString()));
    // Applying the stored repeat (op 3) does not overwrite it, so Transform Again can be used many
    // times in a row with the same matrix.
    if (op <= 2) {
        TransformRepeat r;
        r.kind = op == 0 ? TransformRepeat::FlipHorizontal : op == 1 ? TransformRepeat::FlipVertical : TransformRepeat::QuarterTurns;
        r.quarterTurns = quarters;
        r.label = label;
        setTransformRepeat(r);
    }
    canvas->touchAllTiles();
    host_.invalidateCanvas(canvas);
    host_.invalidateCanvas(nullptr);
    doc->modified = true;
    host_.strokeCompleted();
    // The quick mask's code is ruled out by comparison before the mask bit is tested, so
    // maskChanged() is reserved for layer masks.
    if (state.targetId != kEditTargetQuickMask && (state.targetId & kEditTargetMaskBit))
        host_.maskChanged();
    host_.requestRepaint();
}

void TransformSession::flip(bool horizontal) {
    if (!host_.document())
        return;
    // An open selection transform comes first, then an open free transform. With one of them open
    // only its box changes and pixels wait for the commit; with neither, the flip is written at
    // once.
    if (selection.active) {
        selection.box.flip(horizontal);
        updateSelectionTransform();
    } else if (!primary.active) {
        applyImmediateTransform(horizontal ? 0 : 1, 0,
                                horizontal ? QStringLiteral("Flip Horizontal") : QStringLiteral("Flip Vertical"));
    } else {
        primary.box.flip(horizontal);
        host_.requestRepaint();
    }
}

void TransformSession::rotate(int quarters) {
    // Brings any count into 0 to 3. In C++ the remainder of a negative number is negative, hence
    // the added 4: -1 gives 3 (one turn counter-clockwise), 5 gives 1, and 4 gives 0, which
    // returns without doing anything.
    const int k = ((quarters % 4) + 4) % 4;
    if (!host_.document() || k == 0)
        return;
    if (selection.active) {
        selection.box.rotateQuarterTurns(k);
        updateSelectionTransform();
    } else if (primary.active) {
        primary.box.rotateQuarterTurns(k);
        host_.requestRepaint();
    } else {
        applyImmediateTransform(2, k, rotateLabel(k));
    }
}

void TransformSession::transformAgain() {
    if (!host_.document() || !repeat.available() || selection.active)
        return;
    // With a transform open, the repeat is applied to its box whatever its kind, and nothing is
    // written until commit.
    if (primary.active) {
        repeat.applyTo(primary.box);
        host_.requestRepaint();
        return;
    }
    switch (repeat.kind) {
    case TransformRepeat::FlipHorizontal:
        // Neither kind of transform is open at this point, so flip() takes its immediate path and
        // writes to the canvas.
        flip(true);
        break;
    case TransformRepeat::FlipVertical:
        flip(false);
        break;
    case TransformRepeat::QuarterTurns: {
        // Whole turns reduce to 0 and are skipped, which avoids a history entry for an unchanged
        // picture.
        const int k = ((repeat.quarterTurns % 4) + 4) % 4;
        if (k != 0)
            applyImmediateTransform(2, k, rotateLabel(k));
        break;
    }
    case TransformRepeat::Matrix:
        applyImmediateTransform(3, 0, QStringLiteral("Transform Again"));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Paste into the quick mask

bool TransformSession::pasteIntoQuickMask(const QImage& image, int x, int y) {
    // Opens a transform whose source is the given image instead of lifted pixels. The quick mask
    // stays unchanged until commit() renders the float into it.
    Document* doc = host_.document();
    if (!doc || !doc->quickMaskActive || image.isNull() || !doc->quickMaskCanvas || doc->limits.isTimeUp())
        return false;
    if (selection.active)
        commitSelectionTransform();
    // An open transform is placed first. If that fails it is still active, and the paste is
    // refused rather than discarding it.
    if (primary.active)
        commit();
    if (primary.active)
        return false;
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull())
        return false;
    // convertToFormat returns an image sharing its buffer when the format already matches;
    // detaching gives the state pixels of its own.
    rgba.detach();
    FreeTransformState state;
    state.targetId = doc->editTargetId();
    state.target = EditTargetRef::of(*doc, state.targetId);
    // commit() compares this exact text to recognise a pasted source after a failed render, so
    // both places must change together.
    state.name = "Paste into Quick Mask";
    state.sourceImage = rgba;
    // Places the image at its own size with the top-left corner at x, y, so it starts out
    // unscaled.
    state.box.setSourceRect(QRectF(x, y, rgba.width(), rgba.height()));
    state.active = true;
    primary = std::move(state);
    extraStates.clear();
    quickMaskFloatActive = true;
    quickMaskAsMaskForced = false;
    AppSettings& settings = host_.settings();
    // The flag records that the setting was changed here, so that closeTransform() can undo it.
    if (!settings.quickMaskTransformAsMask()) {
        quickMaskAsMaskForced = true;
        settings.setQuickMaskTransformAsMask(true);
    }
    refreshQuickMaskFloatImage();
    hoversPivot = false;
    if (repeat.kind == TransformRepeat::Matrix) {
        primary.box.pivotU = repeat.pivotU;
        primary.box.pivotV = repeat.pivotV;
    }
    host_.takeFocus();
    host_.refreshCursor();
    host_.transformModeChanged(true);
    host_.quickMaskFloatBlendAvailable(true, int(primary.floatBlendMode));
    host_.requestRepaint();
    return true;
}

// Rebuilds the display copy from the primary's source. It is cleared first, so outside the quick
// mask, or without a source image, no stale float remains.
void TransformSession::refreshQuickMaskFloatImage() {
    quickMaskFloatImage = QImage();
    const Document* doc = host_.document();
    if (doc && doc->quickMaskActive && !primary.sourceImage.isNull())
        quickMaskFloatImage = primary.sourceImage.convertToFormat(QImage::Format_RGBA8888).copy();
}

void TransformSession::setQuickMaskFloatBlend(int mode) {
    // Values outside the range are rejected before the cast to BlendMode, and choosing the current
    // mode again causes no repaint.
    if (!primary.active || mode < 0 || mode >= kBlendModeCount || mode == int(primary.floatBlendMode))
        return;
    primary.floatBlendMode = BlendMode(mode);
    host_.requestRepaint();
}

} // namespace vesk
