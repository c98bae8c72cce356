#pragma once

#include "document/selection/selection.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;

namespace vesk {

class SelectionStore;

// The stored-selections dock: the current document's named selections, with Store, Store As,
// Load, Load Select, Update, Rename and Delete. The panel keeps no selections: every action is a
// request the main window carries out on the document's store, after which it refreshes the
// panel. The combine mode of a load is read from the modifier keys held at that moment, and the
// Load captions show it live; to see Shift and Alt wherever the focus is, the panel watches the
// whole application's events (never consuming one). Main thread only.
class SelectionStorePanel : public QWidget {
    Q_OBJECT
public:
    explicit SelectionStorePanel(QWidget* parent = nullptr);
    ~SelectionStorePanel() override;

    // The document's store (not owned; null without a document) and whether there is something
    // to store (a selection, or quick mask on). The main window sets both and then refreshes.
    void setStore(SelectionStore* store) { store_ = store; }
    SelectionStore* store() const { return store_; }
    // The store's revision at the last refresh, for the caller to tell whether it changed since.
    uint64_t shownRevision() const { return shownRevision_; }
    void setHasSelection(bool has) { hasSelection_ = has; }
    bool hasSelection() const { return hasSelection_; }

    // Quick mask shows "Load Select" and paints both Load buttons red.
    void setQuickMaskStyle(bool on);
    bool quickMaskStyle() const { return quickMaskMode_; }

    void refresh();
    void updateButtons();
    void updateLoadCaptions();

    void storeAs();
    void renameSelected(int row);
    void deleteSelected(int row);
    void showMenu(const QPoint& position);
    // Emits loadRequested for the row with the combine mode of the modifiers held now.
    void requestLoad(int row);
    // The button handlers: Store (with a store and a selection, under the next automatic name),
    // Load Select and Update (for the current row).
    void onStore();
    void onLoadSelect();
    void onUpdate();

    // The combine mode of the modifiers held now: Shift and Alt intersect, Shift adds, Alt
    // subtracts, neither replaces.
    static SelectionMode heldSelectionMode();

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void storeRequested(const QString& name);
    void updateRequested(int index);
    void loadRequested(int index, vesk::SelectionMode mode);
    void loadAsSelectionRequested(int index, vesk::SelectionMode mode);
    void renameRequested(int index, const QString& name);
    void deleteRequested(int index);

private:
    // A row of the list that names an entry of the store.
    bool validRow(int row) const;
    QPushButton* addButton(QHBoxLayout* row, const QString& text, const QString& toolTip);

    SelectionStore* store_ = nullptr;
    uint64_t shownRevision_ = 0;
    bool hasSelection_ = false;
    bool quickMaskMode_ = false;

    QListWidget* list_ = nullptr;
    QPushButton* storeButton_ = nullptr;
    QPushButton* storeAsButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* loadSelectButton_ = nullptr;
    QPushButton* updateButton_ = nullptr;
    QPushButton* renameButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QLabel* infoLabel_ = nullptr;
};

} // namespace vesk
