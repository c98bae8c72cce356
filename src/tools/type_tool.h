#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <Qt>

#include <cstdint>
#include <memory>
#include <vector>

#include "document/edit_target_ref.h"
#include "document/layers/text_settings.h"
#include "tools/text_edit_state.h"
#include "tools/type_layer_text.h"

class QKeyEvent;

namespace vesk {

class Document;
class Layer;
class ToolHost;

// The type tool: a press on empty canvas makes a "Type Layer" with the tool's style and edits
// it, a press on a type layer edits that layer; keys type, select and edit, and every change
// re-renders the layer. A commit records one history entry ("New Type Layer" or "Edit Type"),
// a cancel puts everything back. Driven by the canvas widget through its ToolHost; main
// thread only.
class TypeTool {
public:
    explicit TypeTool(ToolHost& host) : host_(host) {}

    // The style the next new type layer gets and the tool options show.
    TextSettings typeStyle;

    const TextEditState& state() const { return state_; }
    bool isEditing() const { return state_.editing; }
    bool isDragging() const { return state_.dragging; }

    void press(QPointF canvasPoint, Qt::KeyboardModifiers modifiers);
    // While a press on the text is dragged: the caret follows, the anchor stays.
    void drag(QPointF canvasPoint);
    void endDrag() { state_.dragging = false; }
    TextKeyResult key(const QKeyEvent& event);
    void commit();
    void cancel();
    void beginEdit(int32_t index, bool isNew);

    // The tool options' style; each applies to the layer being edited.
    void setFont(const QString& family);
    void setSize(float pixels);
    void setBold(bool on);
    void setItalic(bool on);
    void setAlign(int align); // clamped to 0 .. 3
    void applyTypeStyle();
    // Copies the edited text into the layer, re-renders it and drops its GPU caches.
    void syncTypeText();

    // The topmost shown type layer whose opaque pixels' bounds hold the point; -1 when none.
    int32_t typeLayerAt(QPointF canvasPoint) const;

    // What the canvas paints over the text being edited, in canvas coordinates: the
    // selection's rectangles (none without a selection) and the caret. Empty while idle.
    std::vector<QRectF> selectionRects() const;
    bool caretSegment(QPointF* top, QPointF* bottom) const;

private:
    Document* document() const;
    // The edited layer while it is still a type layer in the stack; null otherwise.
    std::shared_ptr<Layer> editedLayer() const;
    // The edited layer's record with the text being edited.
    TextSettings editedRecord() const;
    // Leaves editing; returns the index the edit began at.
    int32_t endEditing();
    void handle(TextKeyResult result);

    ToolHost& host_;
    TextEditState state_;
    // The layer being edited, by identity: its index (state_.layerIndex) is brought up to date
    // from it whenever the stack may have changed under the edit.
    EditTargetRef edited_;
    // The active index before a new layer went in, which undoing its insert gives back.
    int32_t activeBeforeInsert_ = -1;
};

} // namespace vesk
