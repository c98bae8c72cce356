/*
 * Runs the editing of a text layer on the canvas: a press picks or creates the layer, keys and
 * style setters change its record, and the edit ends in a commit or a cancel. While an edit runs,
 * the text in state_ is the master copy; syncTypeText() pushes it into the layer, which is
 * re-rendered at once, so state_.snapshot is what cancel() goes back to. The history gets its
 * entry in commit(), not during typing. The layer and its current index are looked up through
 * edited_, which has to happen before endEditing() clears that reference.
 */
#include "tools/type_tool.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "document/document_stats.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "tools/tool_host.h"

namespace vesk {

namespace {

// An empty string counts as blank too, since all_of holds on an empty range. Only these six ASCII
// characters are skipped, so a no-break space counts as text.
bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    });
}

} // namespace

Document* TypeTool::document() const {
    return host_.document();
}

std::shared_ptr<Layer> TypeTool::editedLayer() const {
    Document* doc = document();
    if (!doc || !doc->layers || !state_.editing)
        return nullptr;
    // Found by identity: layers above or below it may have come or gone since the edit
    // began, and another painting may be shown; the index follows the layer.
    const int32_t index = edited_.codeIn(doc);
    // The index is checked before layerAt(), and the layer's kind after it, so callers need only
    // test for null.
    if (index < 0 || !doc->layers->contains(index))
        return nullptr;
    LayerPtr layer = doc->layers->layerAt(index);
    return layer->isTypeLayer() ? layer : nullptr;
}

// Style and position come from the live layer, the text from state_. Hit tests and caret geometry
// therefore match what has been typed, and the snapshot fills in when the layer cannot be found.
TextSettings TypeTool::editedRecord() const {
    const LayerPtr layer = editedLayer();
    TextSettings record = layer ? layer->text : state_.snapshot;
    record.text = state_.text;
    return record;
}

int32_t TypeTool::typeLayerAt(QPointF p) const {
    Document* doc = document();
    if (!doc || !doc->layers)
        return -1;
    const LayerStack& stack = *doc->layers;
    // Flooring turns the point into the pixel that holds it. With bounds from x = 10 to right =
    // 20, 19.9 becomes 19 and hits, while 20.0 misses.
    const double px = std::floor(p.x());
    const double py = std::floor(p.y());
    for (int32_t i = stack.count() - 1; i >= 0; --i) {
        const LayerPtr layer = stack.layerAt(i);
        if (!layer->isTypeLayer() || !stack.isShown(i))
            continue;
        // A layer with no opaque pixels has empty bounds and is passed over, so the search goes on
        // to the layers below it.
        const Rect b = layer->pixels->opaqueBounds();
        if (!b.isEmpty() && px >= b.x && px < double(b.right()) && py >= b.y && py < double(b.bottom()))
            return i;
    }
    return -1;
}

void TypeTool::press(QPointF p, Qt::KeyboardModifiers modifiers) {
    Document* doc = document();
    if (!doc || !doc->layers)
        return;
    if (state_.editing) {
        // The edited layer must also be the topmost one under the point. If another type layer
        // covers it there, the press ends this edit and goes on to open the other layer.
        if (editedLayer() && typeLayerAt(p) == edited_.codeIn(doc)) {
            state_.setCaret(TypeLayer::hitTest(editedRecord(), p.x(), p.y()),
                            !modifiers.testFlag(Qt::ShiftModifier));
            state_.dragging = true;
            host_.requestRepaint();
            return;
        }
        commit();
    }
    LayerStack& stack = *doc->layers;
    // Looked up only now because commit() may have removed a blank new layer, which shifts the
    // indices above it.
    const int32_t hit = typeLayerAt(p);
    if (hit >= 0) {
        stack.setActiveIndex(hit);
        beginEdit(hit, false);
        // Caret and drag flag are set after beginEdit(), which puts the caret at the end of the
        // text and clears dragging.
        state_.setCaret(TypeLayer::hitTest(editedRecord(), p.x(), p.y()), true);
        state_.dragging = true;
        host_.requestRepaint();
        return;
    }
    // Challenge refusals are silent.
    if (doc->limits.blockNewLayers || doc->limits.isTimeUp())
        return;
    // With plain layer 2 active the new layer goes in at 3; with a folder at 2 it goes in at 2 and
    // the folder moves up to 3.
    const int32_t active = stack.activeIndex;
    const bool intoGroup = stack.contains(active) && stack.layerAt(active)->isGroupFolder();
    // Below a folder is the top of its group; anywhere else the layer goes above the active.
    activeBeforeInsert_ = active;
    const LayerPtr layer = stack.insertLayer(intoGroup ? active : active + 1, "Type Layer");
    // The tool's style supplies font, size and alignment; colour, position, box flag and text are
    // replaced for this layer.
    TextSettings record = typeStyle;
    record.colour = host_.typeTextColour();
    record.x = float(p.x());
    record.y = float(p.y());
    record.boxed = false;
    record.text.clear();
    layer->text = record;
    // Has to precede beginEdit(), which returns without starting an edit when the layer is not a
    // type layer.
    layer->isText = true;
    host_.dropAllLayerCaches();
    beginEdit(stack.activeIndex, true);
}

void TypeTool::drag(QPointF p) {
    if (!state_.editing || !state_.dragging || !editedLayer())
        return;
    state_.setCaret(TypeLayer::hitTest(editedRecord(), p.x(), p.y()), false);
    host_.requestRepaint();
}

void TypeTool::beginEdit(int32_t index, bool isNew) {
    Document* doc = document();
    if (!doc || !doc->layers || !doc->layers->contains(index))
        return;
    const LayerPtr layer = doc->layers->layerAt(index);
    if (!layer->isTypeLayer())
        return;
    state_.editing = true;
    state_.layerIndex = index;
    edited_ = EditTargetRef::of(*doc, index);
    state_.isNew = isNew;
    // Taken before anything is typed: cancel() restores this record and commit() compares against
    // it and hands it to the history.
    state_.snapshot = layer->text;
    state_.text = layer->text.text;
    // Offsets count UTF-8 bytes, so a text of one two-byte character puts the caret at 2. Equal
    // caret and anchor mean that nothing is selected.
    state_.caret = state_.anchor = int32_t(state_.text.size());
    state_.dragging = false;
    // The other style fields are passed to the host below and reach typeStyle when the edit is
    // committed.
    typeStyle.colour = layer->text.colour;
    host_.focusCanvasForTyping();
    const TextSettings& t = layer->text;
    host_.textStyleChanged(QString::fromStdString(t.fontFamily), double(t.size), t.bold, t.italic,
                           int(t.alignment));
    host_.requestRepaint();
}

TextKeyResult TypeTool::key(const QKeyEvent& event) {
    // The state edits its own text first; handle() then carries the outcome to the layer, the
    // history or the screen.
    const TextKeyResult result = state_.handleKey(event);
    handle(result);
    return result;
}

void TypeTool::handle(TextKeyResult result) {
    switch (result) {
    case TextKeyResult::Nothing:
        return;
    case TextKeyResult::Repaint:
        host_.requestRepaint();
        return;
    case TextKeyResult::TextChanged:
        syncTypeText();
        host_.requestRepaint();
        return;
    case TextKeyResult::Commit:
        commit();
        return;
    case TextKeyResult::Cancel:
        cancel();
        return;
    }
}

// Leaves text, snapshot and isNew in state_ untouched, because commit() and cancel() still read
// them or their copies afterwards.
int32_t TypeTool::endEditing() {
    const int32_t index = state_.layerIndex;
    state_.editing = false;
    state_.dragging = false;
    state_.layerIndex = -1;
    edited_ = EditTargetRef{};
    return index;
}

void TypeTool::commit() {
    if (!state_.editing)
        return;
    // Fetched before endEditing(): once editing is off, editedLayer() returns null, and the
    // cleared reference no longer leads to the layer.
    const LayerPtr layer = editedLayer();
    const bool isNew = state_.isNew;
    const int32_t index = edited_.codeIn(document());
    endEditing();
    Document* doc = document();
    if (!layer || !doc) {
        qWarning("[type] commit refused: the edited type layer is not in the painting shown");
        host_.requestRepaint();
        return;
    }
    LayerStack& stack = *doc->layers;
    // A new layer left blank is taken out again without a history entry. An existing layer emptied
    // by the user stays and goes through the normal path below.
    if (isNew && isBlank(state_.text)) {
        stack.removeLayer(index);
        if (stack.contains(activeBeforeInsert_))
            stack.setActiveIndex(activeBeforeInsert_);
        host_.dropAllLayerCaches();
        doc->modified = true;
        host_.typeEditFinished();
        host_.requestRepaint();
        return;
    }
    layer->text.text = state_.text;
    layer->rerenderText();
    // Copies the whole record, position and text included; press() overwrites those for the next
    // new layer.
    typeStyle = layer->text;
    host_.dropLayerCaches(index, layer->pixels.get());
    if (isNew) {
        // The active index from before the insert: under a group folder that was the folder
        // itself, at the new layer's index, not the entry below it.
        doc->history->pushLayerInsert("New Type Layer", index, layer->duplicate(), activeBeforeInsert_,
                                      index);
        addStat(&doc->stats, &PaintStats::layersCreated);
        addStat(&doc->stats, &PaintStats::textLayers);
    } else if (!(layer->text == state_.snapshot)) {
        // Opening a layer and committing it unchanged adds no history entry.
        doc->history->pushTextEdit(layer, index, state_.snapshot, layer->text);
    }
    doc->modified = true;
    host_.typeEditFinished();
    host_.requestRepaint();
}

void TypeTool::cancel() {
    if (!state_.editing)
        return;
    const LayerPtr layer = editedLayer();
    const bool isNew = state_.isNew;
    const int32_t index = edited_.codeIn(document());
    endEditing();
    Document* doc = document();
    if (!layer || !doc) {
        qWarning("[type] cancel refused: the edited type layer is not in the painting shown");
        host_.requestRepaint();
        return;
    }
    // The insert was not recorded yet, so removing the layer directly leaves no history entry
    // behind.
    if (isNew) {
        LayerStack& stack = *doc->layers;
        stack.removeLayer(index);
        if (stack.contains(activeBeforeInsert_))
            stack.setActiveIndex(activeBeforeInsert_);
    } else {
        // Typing and style changes were written into the layer as they happened, so the old record
        // must be put back and its pixels rendered again.
        layer->text = state_.snapshot;
        layer->rerenderText();
        host_.dropLayerCaches(index, layer->pixels.get());
    }
    host_.dropAllLayerCaches();
    host_.typeEditFinished();
    host_.requestRepaint();
}

void TypeTool::setFont(const QString& family) {
    typeStyle.fontFamily = family.toStdString();
    applyTypeStyle();
}

void TypeTool::setSize(float pixels) {
    typeStyle.size = pixels;
    applyTypeStyle();
}

void TypeTool::setBold(bool on) {
    typeStyle.bold = on;
    applyTypeStyle();
}

void TypeTool::setItalic(bool on) {
    typeStyle.italic = on;
    applyTypeStyle();
}

void TypeTool::setAlign(int align) {
    // Clamped before the cast, since -1 cast directly to uint8_t would become 255; here it gives
    // 0, and 7 gives 3.
    typeStyle.alignment = uint8_t(std::clamp(align, 0, 3));
    applyTypeStyle();
}

// Without an edit the new style just waits in typeStyle for the next layer. During one, the five
// fields below are copied, leaving the layer's colour and position alone.
void TypeTool::applyTypeStyle() {
    if (!state_.editing)
        return;
    const LayerPtr layer = editedLayer();
    if (!layer)
        return;
    layer->text.fontFamily = typeStyle.fontFamily;
    layer->text.size = typeStyle.size;
    layer->text.bold = typeStyle.bold;
    layer->text.italic = typeStyle.italic;
    layer->text.alignment = typeStyle.alignment;
    syncTypeText();
    host_.requestRepaint();
}

void TypeTool::syncTypeText() {
    const LayerPtr layer = editedLayer();
    if (!layer)
        return;
    layer->text.text = state_.text;
    layer->rerenderText();
    // The index is asked for anew, as the layer may have moved in the stack since the edit began.
    host_.dropLayerCaches(edited_.codeIn(document()), layer->pixels.get());
}

std::vector<QRectF> TypeTool::selectionRects() const {
    if (!state_.editing || !state_.hasSelection() || !editedLayer())
        return {};
    const int32_t from = state_.clampOffset(state_.selectionStart());
    const int32_t to = state_.clampOffset(state_.selectionEnd());
    return TypeLayer::selectionRects(editedRecord(), from, to);
}

// Returns false without touching top and bottom when there is no caret to draw, so callers must
// check the result before reading them.
bool TypeTool::caretSegment(QPointF* top, QPointF* bottom) const {
    if (!state_.editing || !editedLayer())
        return false;
    const CaretGeometry caret = TypeLayer::caretGeometry(editedRecord(), state_.caret);
    *top = QPointF(caret.x, caret.top);
    *bottom = QPointF(caret.x, caret.top + caret.height);
    return true;
}

} // namespace vesk
