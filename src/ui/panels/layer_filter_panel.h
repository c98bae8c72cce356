#pragma once

#include "document/history/history_filter_stack.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace vesk {

class CanvasWidget;
class Document;
class Filter;
class FilterDialog;
class Layer;
class LayerFilterStacks;
class TextureLibrary;

// The docked list of the active layer's live filters. Unlike most panels it changes its data
// itself, and every change is an undoable step: enabling, reordering and removing go through
// `editStack`, baking renders the enabled filters into the pixels. Adding a filter and editing
// one's settings open a live FilterDialog, which the panel hands to the window to host beside
// the painting; at most one such editor is open, and it is closed before any other change of
// the stack, of the layer or of the document, so it never outlives the stack it was opened on.
// Main thread only.
class LayerFilterPanel : public QWidget {
    Q_OBJECT

public:
    LayerFilterPanel(LayerFilterStacks* stacks, CanvasWidget* canvas, QWidget* parent = nullptr);
    ~LayerFilterPanel() override;

    void setTextureLibrary(TextureLibrary* library) { textureLibrary_ = library; }
    // A different document closes the editor, forgets the layer and rebuilds; the same one is
    // only kept.
    void setDocument(std::shared_ptr<Document> document);
    // A different layer closes the editor and rebuilds.
    void setLayer(Layer* layer);
    const std::shared_ptr<Document>& document() const { return document_; }
    Layer* layer() const { return layer_; }

    // Lets go of the open editor: its pending step is recorded, then `filterEditorClosed`.
    // False when no editor was open.
    bool closeEditor();
    void rebuild();

    // Opens an editor that adds the filter to the layer's stack (the editor takes it); without
    // a document or a layer the filter is dropped.
    void addFilter(std::unique_ptr<Filter> filter);
    // Opens an editor on entry `index` of the layer's stack.
    void editFilter(int index);

    // The one road of the list's edits: the stack before and after, one step labelled `label`,
    // one "filterEdits" count. A step is recorded even when the edit changed nothing.
    void editStack(const QString& label, const std::function<void()>& edit);
    void onSetEnabled(int index, bool enabled);
    void onMove(int from, int to);
    void onRemove(int index);
    // Renders the enabled filters into an ordinary, unlocked 8-bit layer over the whole canvas
    // and takes them out of the stack: one stack step, then one pixel step, so the first undo
    // brings back the pixels and the second the filters.
    void bake();

    FilterDialog* openEditor() const;
    QLabel* headingLabel() const { return heading_; }
    const QString& headingText() const { return headingText_; }
    QToolButton* addButton() const { return addButton_; }
    QToolButton* bakeButton() const { return bakeButton_; }
    QMenu* addMenu() const { return addMenu_; }
    // The filter rows in list order (the stretch that ends the list is not one).
    int rowCount() const;
    QWidget* rowAt(int index) const;

signals:
    void changed();
    void filterEditorReady(FilterDialog* editor, const QString& heading);
    void filterEditorClosed(FilterDialog* editor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeRow(int index);
    void hostEditor(FilterDialog* editor);
    void updateHeading();
    // The document's own pointer to the shown layer; empty when it holds no such layer.
    std::shared_ptr<Layer> layerOwner() const;
    void repaintCanvas();
    // Whether bake can work on the shown layer: an ordinary 8-bit pixel layer, unlocked.
    bool layerTakesBake() const;
    // What the finished edits share: modified mark, repaint, rows, `changed`.
    void finishEdit();
    // An added filter that its editor let go of without any change has no step of its own
    // (the editor records changes only); this records its "Add Filter" step.
    void recordUnrecordedAdd(const QObject* editor);

    std::shared_ptr<Document> document_;
    LayerFilterStacks* stacks_ = nullptr;
    CanvasWidget* canvas_ = nullptr;
    Layer* layer_ = nullptr;
    TextureLibrary* textureLibrary_ = nullptr;
    QLabel* heading_ = nullptr;
    QString headingText_;
    // The layer's name and its filters as the rows show them, to tell a stale panel.
    QString shownState() const;
    QString shownState_;
    QToolButton* addButton_ = nullptr;
    QMenu* addMenu_ = nullptr;
    QToolButton* bakeButton_ = nullptr;
    QWidget* rowsContainer_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QPointer<FilterDialog> editor_;
    // The add editor whose added filter no step holds yet (compared, never used), and the
    // stack before that filter went in.
    const QObject* unrecordedAdd_ = nullptr;
    HistoryFilterStack addBefore_;
    std::string addLabel_;
};

} // namespace vesk
