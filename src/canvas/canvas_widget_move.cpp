// The canvas widget's move tool (floating pixels and whole-layer drags), right clicks over
// the canvas and the arrow-key nudge. Main thread only.

#include "canvas/canvas_widget.h"
#include "canvas/hud_picker.h"
#include "canvas/key_bindings.h"

#include <algorithm>
#include <cmath>

#include "settings/app_settings.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"

namespace vesk {

namespace {

// A rectangle at (-20, 10) of 50 by 30 on a 100 by 100 canvas becomes (0, 10) of 30 by 30. One
// that lies wholly outside gets a width or height of 0 instead of a negative one.
Rect clipToCanvas(const Rect& r, int32_t w, int32_t h) {
    const int32_t x0 = std::max(r.x, 0);
    const int32_t y0 = std::max(r.y, 0);
    const int32_t x1 = std::min(r.right(), w);
    const int32_t y1 = std::min(r.bottom(), h);
    return Rect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

} // namespace

// Each tile is saved once per move, and the first copy wins. The press saves the tiles under the
// selection before lifting, and the put-down adds those under the destination. Where the two
// overlap, a second copy would record the tile with its pixels already lifted. A tile that does
// not exist yet is still recorded, with present left unset.
void CanvasWidget::snapshotMoveTiles(TiledCanvas& target, const Rect& rect) {
    for (const TileKey& key : target.tileKeysInRect(rect)) {
        if (std::find(moveSavedKeys.begin(), moveSavedKeys.end(), key) != moveSavedKeys.end())
            continue;
        TileRecord record;
        record.key = key;
        if (std::shared_ptr<Tile> tile = target.findTile(key.tx, key.ty)) {
            const uint8_t* p = tile->pixelsForRead(); // pages a paged-out tile in
            record.data.assign(p, p + tile->byteSize());
            record.present = true;
            tile->touch();
        }
        moveBeforeTiles.push_back(std::move(record));
        moveSavedKeys.push_back(key);
    }
}

bool CanvasWidget::putDownFloatingPixels(Document& doc) {
    if (!floating.active)
        return false;
    // Down where they were lifted from, even when another layer became active meanwhile.
    const int32_t targetId = floating.source.isSet() ? floating.source.codeIn(&doc) : doc.editTargetId();
    TiledCanvas* target = targetId < 0 ? nullptr : doc.editTarget(targetId);
    // A refusal leaves the floating pixels and the saved tiles untouched and reports that nothing
    // was pushed.
    if (!target) {
        qWarning("[move] floating pixels refused: their layer is not in the painting shown");
        return false;
    }
    const int32_t dx = floating.offsetX;
    const int32_t dy = floating.offsetY;
    // The destination tiles have to be saved before stamping changes them. The placed rectangle is
    // clipped first, since pixels may have been dragged past the canvas edge.
    snapshotMoveTiles(*target, clipToCanvas(floating.placedRect(), doc.width(), doc.height()));
    stampFloatingPixels(*target);
    target->touchAllTiles();
    invalidateCanvasCaches(target);
    // The selection outline travels with its pixels. The same offset is stored in the history
    // entry below, so that the step describes both changes.
    if (doc.hasSelection() && (dx != 0 || dy != 0)) {
        doc.selection->translate(dx, dy);
        emit selectionChanged();
    }
    bool pushed = false;
    if (!moveBeforeTiles.empty()) {
        auto entry = std::make_unique<HistoryEntry>();
        entry->kind = HistoryEntryKind::TileStep;
        entry->label = duplicating ? "Duplicate Selection" : "Move Selection";
        entry->target = targetId;
        entry->tiles = std::move(moveBeforeTiles);
        entry->selectionDx = dx;
        entry->selectionDy = dy;
        doc.history->push(std::move(entry));
        pushed = true;
    }
    // The tile list may have been moved into the entry, which leaves it in an unspecified state.
    // Clearing both lists together keeps keys and records in step for the next move.
    moveBeforeTiles.clear();
    moveSavedKeys.clear();
    doc.modified = true;
    return pushed;
}

// ---------------------------------------------------------------------------------------------
// Move tool

void CanvasWidget::moveToolPress(const TabletInput& sample) {
    Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    if (!doc)
        return;
    // The modifiers as the pointer handlers last saw them (the mouse event's, or the
    // keyboard's for a pen sample).
    const bool ctrl = ctrlHeld;
    const bool alt = altHeld;
    const bool hasSelection = doc->hasSelection();

    // Ctrl picks the front layer under the pointer before the drag begins, but not while pixels
    // are floating, as the drag then goes on moving those. The point is floored, so -0.5 counts as
    // pixel -1 and not as 0.
    if (ctrl && !floating.active) {
        if (doc->limits.isTimeUp())
            return;
        const std::vector<int32_t> under =
            doc->layers->layersAtPoint(int32_t(std::floor(sample.x)), int32_t(std::floor(sample.y)));
        if (under.empty()) {
            emit statusMessage(QStringLiteral("Nothing to pick under the pointer."), QString());
            return;
        }
        if (under.front() != doc->layers->activeIndex)
            emit selectLayerForMoveRequested(under.front());
    }
    if (alt && !hasSelection && !floating.active)
        emit duplicateLayerForMoveRequested();

    moveDragging = true;
    moveLastPoint[0] = sample.x;
    moveLastPoint[1] = sample.y;
    duplicating = false;
    if (hasSelection && !floating.active) {
        if (TiledCanvas* target = doc->editTargetCanvas()) {
            moveBeforeTiles.clear();
            moveSavedKeys.clear();
            // The snapshot must precede the lift, because afterwards the tiles may no longer hold
            // the selected pixels. With Alt held the move is a duplicate, and this choice also
            // picks the label of the history entry.
            snapshotMoveTiles(*target, doc->selection->bounds());
            duplicating = alt;
            floating.liftFrom(*target, *doc->selection, !alt);
            floating.source = EditTargetRef::of(*doc, doc->editTargetId());
            invalidateCanvasCaches(target);
            wholeLayerMove = false;
        }
    }
    if (!hasSelection && !floating.active) {
        wholeLayerMove = true;
        layerMoveX = 0.0;
        layerMoveY = 0.0;
    }
    // The totals start at the current offset, not at 0. Pixels already floating at 12 continue
    // from 12 on a second press instead of jumping back.
    moveAccumX = floating.offsetX;
    moveAccumY = floating.offsetY;
}

void CanvasWidget::moveToolDrag(const TabletInput& sample) {
    Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    if (!moveDragging || !doc)
        return;
    const double dx = double(sample.x) - moveLastPoint[0];
    const double dy = double(sample.y) - moveLastPoint[1];
    moveLastPoint[0] = sample.x;
    moveLastPoint[1] = sample.y;
    if (floating.active) {
        // Fractions are kept in the totals and only the result is rounded. Three moves of 0.4 add
        // up to 1.2 and shift the pixels by 1, whereas rounding each move would never shift them.
        moveAccumX += dx;
        moveAccumY += dy;
        floating.offsetX = int32_t(std::lround(moveAccumX));
        floating.offsetY = int32_t(std::lround(moveAccumY));
    } else if (wholeLayerMove) {
        layerMoveX += dx;
        layerMoveY += dy;
        // During a whole-layer drag only the renderer's live offset changes; the layer's own
        // pixels stay put until finishMove. With the quick mask on there is no live offset, and
        // the move shows at the release.
        if (!quickMaskOn && currentRenderer) {
            const LayerPtr layer = doc->layers->activeLayer();
            const bool maskOnly = layer && layer->mask && layer->editMask;
            currentRenderer->setLiveLayerMove(doc->layers->activeIndex, float(layerMoveX), float(layerMoveY),
                                              maskOnly);
        }
    }
    update();
}

void CanvasWidget::finishMove() {
    if (!moveDragging)
        return;
    // Clearing the flag first makes a second call do nothing, so a move cannot be committed twice.
    moveDragging = false;
    Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    bool changed = false;
    if (doc && floating.active) {
        changed = putDownFloatingPixels(*doc);
    } else if (doc && wholeLayerMove) {
        const int32_t dx = int32_t(std::lround(layerMoveX));
        const int32_t dy = int32_t(std::lround(layerMoveY));
        // The live offset is taken away before the pixels are really moved, or the layer would be
        // drawn shifted twice. It is also removed when the drag rounds to zero and nothing else
        // happens.
        if (currentRenderer)
            currentRenderer->setLiveLayerMove(-1, 0.0f, 0.0f, false);
        if (dx != 0 || dy != 0) {
            const LayerPtr layer = doc->layers->activeLayer();
            // A type layer moves by its text origin and is rendered again, so it remains editable
            // text. When its mask is being edited, the mask canvas is translated instead, like the
            // pixels of an ordinary layer. The settings are copied beforehand because the history
            // step needs both states.
            if (layer && layer->isTypeLayer() && !(layer->mask && layer->editMask)) {
                const TextSettings before = layer->text;
                layer->text.x += float(dx);
                layer->text.y += float(dy);
                layer->rerenderText();
                invalidateCanvasCaches(layer->pixels.get());
                doc->history->pushTextEdit(layer, doc->layers->activeIndex, before, layer->text);
                changed = true;
            } else if (TiledCanvas* target = doc->editTargetCanvas()) {
                target->translate(dx, dy);
                target->touchAllTiles();
                invalidateCanvasCaches(target);
                // A drag is a step of its own: later nudges do not fold into it.
                doc->history->pushLayerMove(doc->editTargetId(), dx, dy, "Move Layer", false);
                emit maskChanged();
                changed = true;
            }
        }
        layerMoveX = 0.0;
        layerMoveY = 0.0;
        doc->modified = doc->modified || changed;
    }
    wholeLayerMove = false;
    if (changed)
        emit strokeCompleted();
    update();
}

// ---------------------------------------------------------------------------------------------
// Right click

void CanvasWidget::handleRightClick(float x, float y, QPoint globalPos) {
    // Without a document this is null, and the tests below then treat the click as unrestricted.
    const LimitedMode* limits = currentDocument ? &currentDocument->limitedMode() : nullptr;
    if (tool == ToolType::Move) {
        if (limits && limits->isTimeUp())
            return;
        // Picking another layer while one of these edits is open would change the layer beneath
        // it, so the click only gives a message.
        if (modal.freeTransform || modal.selectionTransform || modal.liquify || modal.typeEdit) {
            emit statusMessage(
                QStringLiteral("Finish or cancel the current edit before picking a different layer."),
                QString());
            return;
        }
        const QPointF c = unprojectToCanvas(QPointF(x, y));
        emit layerPickMenuRequested(globalPos, int(std::floor(c.x())), int(std::floor(c.y())));
        return;
    }
    AppSettings& settings = AppSettings::instance();
    if (settings.rightClickMode() == 1) {
        if (limits && (limits->blockBrushChange || limits->isTimeUp()))
            return;
        emit brushPopupRequested(globalPos);
        return;
    }
    if (limits && (limits->blockColourSampler || limits->limitColours || limits->isTimeUp()))
        return;
    const QuantiseSettings q = settings.quantiseSettings();
    // The picker offers greys only when the quick mask is on, or when quantise mode 2 is either
    // enabled or shown.
    hudGreyOnly = quickMaskOn || (q.mode == 2 && (q.enabled || q.show));
    hudClassicDisc = settings.classicDiscHudPicker();
    openHudColourPicker(x, y, brushEngine.colour);
    update();
}

void CanvasWidget::openHudColourPicker(float x, float y, Colour current) {
    // The built-in picker and the hook are independent: either may be unset, and when both are
    // present both are called with the same values.
    if (hudPicker) {
        hudPicker->openAt(x, y, current, hudGreyOnly, hudClassicDisc);
        updateCursor();
    }
    if (hudPickerHook)
        hudPickerHook(x, y, current, hudGreyOnly, hudClassicDisc);
}

// ---------------------------------------------------------------------------------------------
// Nudge

void CanvasWidget::nudgeLayer(int key, bool shift) {
    Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    if (!doc || doc->limits.isTimeUp())
        return;
    const LayerPtr layer = doc->layers->activeLayer();
    // Locked layers, both group markers, adjustment layers and fill layers are refused before
    // anything is changed.
    if (!layer || layer->locked || layer->isGroupFolder() || layer->isGroupEnd() ||
        layer->isAdjustmentLayer() || layer->isFillLayer())
        return;
    // The step is about one screen pixel, in whole canvas pixels: zoom 0.25 gives 4, or 40 with
    // Shift. At zoom 8 the value 0.125 rounds to 0 and is raised to 1, so a key press always moves
    // something.
    int32_t step = int32_t(std::lround(1.0 / std::max(double(view.zoom), 0.0001)));
    step = std::max(step, 1) * (shift ? 10 : 1);
    int32_t dx = 0;
    int32_t dy = 0;
    if (!arrowKeyOffset(key, step, dx, dy))
        return;
    if (layer->isTypeLayer() && !(layer->mask && layer->editMask)) {
        const TextSettings before = layer->text;
        layer->text.x += float(dx);
        layer->text.y += float(dy);
        layer->rerenderText();
        invalidateCanvasCaches(layer->pixels.get());
        doc->history->pushTextEdit(layer, doc->layers->activeIndex, before, layer->text);
    } else {
        TiledCanvas* target = doc->editTargetCanvas();
        if (!target)
            return;
        target->translate(dx, dy);
        target->touchAllTiles();
        invalidateCanvasCaches(target);
        // The last argument is true here and false for a drag in finishMove: repeated nudges may
        // fold into one history step, while a drag stays separate.
        doc->history->pushLayerMove(doc->editTargetId(), dx, dy, "Nudge Layer", true);
        emit maskChanged();
    }
    doc->modified = true;
    emit strokeCompleted();
    update();
}

} // namespace vesk
