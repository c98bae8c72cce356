/*
 * Lists the entries of a selection store and turns clicks, double clicks, F2 and the context menu
 * into request signals. The code here only reads the store, and whoever receives a signal does the
 * work. refresh rebuilds the list in the store's order, so a list row doubles as the entry index
 * that the signals carry. Enabled states come from the store, the current row and whether anything
 * is selected, all gathered in updateButtons. An application-wide event filter keeps the Load
 * captions in step with the held modifier keys.
 */
#include "ui/panels/selection_store_panel.h"

#include "document/selection/selection_store.h"
#include "ui/widgets/dialog_functions.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace vesk {

namespace {

const char* const kButtonStyle = "QPushButton { background: #333; color: #ccc; border: 1px solid #555; "
                                 "border-radius: 3px; padding: 3px 6px; }"
                                 "QPushButton:hover { background: #3a3a3a; border-color: #777; }"
                                 "QPushButton:disabled { color: #666; border-color: #3a3a3a; }";

// Border width, radius and padding match kButtonStyle, so switching styles changes the colours and
// not the buttons' size.
const char* const kQuickMaskButtonStyle =
    "QPushButton { background: rgb(122, 44, 44); color: rgb(255, 232, 232); border: 1px solid rgb(150, 56, "
    "56); "
    "border-radius: 3px; padding: 3px 6px; }"
    "QPushButton:hover { background: rgb(150, 56, 56); border-color: rgb(184, 84, 84); }"
    "QPushButton:disabled { color: rgb(150, 110, 110); border-color: rgb(90, 40, 40); }";

// The mark a Load caption carries for the held combine mode; the blank one keeps the width.
QString modeMark(SelectionMode mode) {
    // There is no default case, so a compiler that checks enum switches can point here when a mode
    // is added. Replace leaves the switch for the blank mark.
    switch (mode) {
    case SelectionMode::Intersect:
        return QStringLiteral(" x");
    case SelectionMode::Add:
        return QStringLiteral(" +");
    case SelectionMode::Subtract:
        return QStringLiteral(" -");
    case SelectionMode::Replace:
        break;
    }
    return QStringLiteral("   ");
}

} // namespace

// Builds the widgets first, then the connections and the event filter that use them. updateButtons
// and updateLoadCaptions dereference the buttons without a check, so anything that can trigger
// them has to come after the buttons exist.
SelectionStorePanel::SelectionStorePanel(QWidget* parent) : QWidget(parent) {
    ui::setBlackBackground(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    list_ = new QListWidget(this);
    list_->setIconSize(QSize(48, 48));
    // Rows with and without a thumbnail can differ in height, so the list must measure each one.
    list_->setUniformItemSizes(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setStyleSheet(
        QStringLiteral("QListWidget { background: #1e1e1e; color: #ddd; border: 1px solid #333; }"
                       "QListWidget::item { padding: 2px; }"
                       "QListWidget::item:selected { background: #2d4a6b; }"));
    list_->setToolTip(
        tr("Double-click to load a stored selection.\nShift: add to the current selection\nAlt: "
           "subtract from it\nShift+Alt: intersect with it\nRight-click for Update / Rename / "
           "Delete."));
    // With this policy the list emits customContextMenuRequested instead of handling the right
    // click itself.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QListWidget::customContextMenuRequested, this, &SelectionStorePanel::showMenu);
    layout->addWidget(list_, 1);

    auto* firstRow = new QHBoxLayout;
    // Store, Store As and Update get their tooltips from updateButtons, which says when there
    // is nothing to store.
    storeButton_ = addButton(firstRow, tr("Store"), QString());
    storeAsButton_ = addButton(firstRow, tr("Store As"), QString());
    loadButton_ =
        addButton(firstRow, tr("Load"),
                  tr("Load the highlighted selection (double click is probably easier!).\nShift adds, "
                     "Alt subtracts, Shift+Alt intersects.\nIn Quick Mask this loads into the MASK."));
    loadSelectButton_ = addButton(firstRow, tr("Load Select"),
                                  tr("Load as a marching-ants selection (a clip region) rather than into the "
                                     "quick mask.\nShift adds, Alt subtracts, Shift+Alt intersects."));
    // Hidden until setQuickMaskStyle turns the mode on. Outside quick mask there is only one
    // target to load into.
    loadSelectButton_->setVisible(false);
    layout->addLayout(firstRow);
    connect(storeButton_, &QPushButton::clicked, this, &SelectionStorePanel::onStore);
    connect(storeAsButton_, &QPushButton::clicked, this, &SelectionStorePanel::storeAs);
    // The row is read when the click happens, not when the connection is made. The same holds for
    // Rename, Delete and F2.
    connect(loadButton_, &QPushButton::clicked, this, [this] { requestLoad(list_->currentRow()); });
    connect(loadSelectButton_, &QPushButton::clicked, this, &SelectionStorePanel::onLoadSelect);

    auto* secondRow = new QHBoxLayout;
    updateButton_ = addButton(secondRow, tr("Update"), QString());
    renameButton_ = addButton(secondRow, tr("Rename"), tr("Rename the highlighted entry (F2)"));
    deleteButton_ = addButton(secondRow, tr("Delete"), tr("Delete the highlighted entry"));
    layout->addLayout(secondRow);
    connect(updateButton_, &QPushButton::clicked, this, &SelectionStorePanel::onUpdate);
    connect(renameButton_, &QPushButton::clicked, this, [this] { renameSelected(list_->currentRow()); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteSelected(list_->currentRow()); });

    infoLabel_ = new QLabel(this);
    infoLabel_->setWordWrap(true);
    infoLabel_->setStyleSheet(QStringLiteral("color: #888888; font-size: 11px;"));
    layout->addWidget(infoLabel_);

    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { requestLoad(list_->row(item)); });
    // Selecting a row changes what may be loaded, updated, renamed or deleted, so each change of
    // row recomputes the enabled states.
    connect(list_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    // F2 renames only while the list has the focus, so it never takes the key from a text field
    // elsewhere in the window.
    auto* rename = new QShortcut(QKeySequence(Qt::Key_F2), list_);
    rename->setContext(Qt::WidgetShortcut);
    connect(rename, &QShortcut::activated, this, [this] { renameSelected(list_->currentRow()); });

    // Key events go to whichever widget has the focus, often one outside this panel. Filtering on
    // the application lets the captions follow the modifiers wherever the focus is.
    qApp->installEventFilter(this);

    refresh();
    updateLoadCaptions();
}

SelectionStorePanel::~SelectionStorePanel() {
    // Taken off before the base class destroys the child widgets, so no event during the teardown
    // reaches eventFilter and its buttons.
    qApp->removeEventFilter(this);
}

// The panel is the button's parent and owns it, while the row only places it. An empty tooltip is
// acceptable for buttons whose text updateButtons sets.
QPushButton* SelectionStorePanel::addButton(QHBoxLayout* row, const QString& text, const QString& toolTip) {
    auto* button = new QPushButton(text, this);
    button->setToolTip(toolTip);
    // A click then leaves the keyboard focus where it was, so F2 keeps working in the list after a
    // button has been used.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QLatin1String(kButtonStyle));
    row->addWidget(button);
    return button;
}

SelectionMode SelectionStorePanel::heldSelectionMode() {
    // Asks the window system for the keys held right now. The state Qt remembers from its last
    // input event can be out of date, for instance just after the window regains the focus.
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    return selectionModeFromModifiers(mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::AltModifier));
}

// Sees the events of the whole application, so it does little per event and swallows none: the
// base class's result lets them continue. The event type has to be checked before the cast to
// QKeyEvent.
bool SelectionStorePanel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Some platforms report Alt as Meta when Shift is already down. The key only triggers a
        // fresh query of the modifiers, so an extra match costs one caption update and cannot set
        // a wrong mode.
        if (key == Qt::Key_Shift || key == Qt::Key_Meta || key == Qt::Key_Alt || key == Qt::Key_AltGr)
            updateLoadCaptions();
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Modifiers pressed or let go while another program had the keyboard are only seen here.
        updateLoadCaptions();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SelectionStorePanel::setQuickMaskStyle(bool on) {
    // Repeated calls with the same value stop here and spare the buttons a new style sheet, which
    // Qt would parse and apply again.
    if (on == quickMaskMode_)
        return;
    quickMaskMode_ = on;
    loadSelectButton_->setVisible(on);
    const QString style = QLatin1String(on ? kQuickMaskButtonStyle : kButtonStyle);
    loadButton_->setStyleSheet(style);
    loadSelectButton_->setStyleSheet(style);
    updateButtons();
}

// Rebuilds the list from scratch and notes the store revision it shows. Without a store it shows
// an empty list and revision 0.
void SelectionStorePanel::refresh() {
    shownRevision_ = store_ ? store_->revision() : 0;
    // Read before clear, which drops the current row. The row is kept by number, not by entry:
    // after row 1 of three is deleted, row 1 is the former third entry, and after the last is
    // deleted the highlight goes back to row 0.
    const int keep = list_->currentRow();
    list_->clear();
    const int count = store_ ? int(store_->size()) : 0;
    for (int i = 0; i < count; ++i) {
        const StoredSelection& entry = store_->entries()[size_t(i)];
        const QString name = QString::fromUtf8(entry.name);
        // Passing the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(name, list_);
        if (!entry.thumbnail.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(entry.thumbnail)));
        item->setToolTip(tr("%1\nStored at %2 x %3").arg(name).arg(entry.width).arg(entry.height));
    }
    if (keep >= 0 && keep < count)
        list_->setCurrentRow(keep);
    else if (count > 0)
        list_->setCurrentRow(0);

    infoLabel_->setText(
        count == 0
            ? tr("No stored selections")
            : tr("%1 stored selection%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s")));
    // Called outright because currentRowChanged cannot be relied on here: a list that was empty
    // and stays empty has no change of row to report.
    updateButtons();
}

void SelectionStorePanel::updateButtons() {
    const bool hasStore = store_ != nullptr;
    // Loading, renaming and deleting need only a row. Updating also needs a current selection to
    // write into it, and storing needs the selection but no row.
    const bool hasRow = hasStore && list_->currentRow() >= 0;
    storeButton_->setEnabled(hasStore && hasSelection_);
    storeAsButton_->setEnabled(hasStore && hasSelection_);
    updateButton_->setEnabled(hasRow && hasSelection_);
    loadButton_->setEnabled(hasRow);
    loadSelectButton_->setEnabled(hasRow);
    renameButton_->setEnabled(hasRow);
    deleteButton_->setEnabled(hasRow);

    // The reason goes into the tooltip because Qt shows tooltips on disabled buttons as well.
    const QString nothing = hasSelection_ ? QString() : tr("\n(nothing is selected atm)");
    storeButton_->setToolTip(tr("Store the current selection (auto-named Selection N)") + nothing);
    storeAsButton_->setToolTip(tr("Store the current selection under a name you choose") + nothing);
    updateButton_->setToolTip(tr("REPLACE the highlighted entry with the current selection") + nothing);
}

void SelectionStorePanel::updateLoadCaptions() {
    const QString mark = modeMark(heldSelectionMode());
    // The caption is put together from the bare text each time, so marks never pile up.
    loadButton_->setText(tr("Load") + mark);
    loadSelectButton_->setText(tr("Load Select") + mark);
}

// Asks for a name, offering the next automatic one. Cancelling emits nothing, while a blank answer
// still stores.
void SelectionStorePanel::storeAs() {
    if (!store_ || !hasSelection_)
        return;
    bool ok = false;
    const QString answer = QInputDialog::getText(this, tr("Store Selection"), tr("Name:"), QLineEdit::Normal,
                                                 store_->nextAutoName(), &ok);
    // The store may have been swapped or changed while the dialog was up.
    if (!ok || !store_)
        return;
    const QString name = answer.trimmed();
    // The automatic name is fetched again rather than reused from before the dialog, since the
    // store may have gained entries meanwhile.
    emit storeRequested(name.isEmpty() ? store_->nextAutoName() : name);
}

// Checks the row against both the store and the list, because the list can lag behind the store
// until the next refresh. The negative test comes before the cast to size_t, which would turn -1
// into a huge index.
bool SelectionStorePanel::validRow(int row) const {
    return store_ && row >= 0 && size_t(row) < store_->size() && row < list_->count();
}

void SelectionStorePanel::renameSelected(int row) {
    if (!validRow(row))
        return;
    bool ok = false;
    const QString current = QString::fromUtf8(store_->entries()[size_t(row)].name);
    const QString answer =
        QInputDialog::getText(this, tr("Rename Selection"), tr("Name:"), QLineEdit::Normal, current, &ok);
    const QString name = answer.trimmed();
    // A blank name counts as cancelling, unlike in storeAs, because the entry already has a name
    // to keep.
    if (!ok || name.isEmpty())
        return;
    emit renameRequested(row, name);
}

void SelectionStorePanel::deleteSelected(int row) {
    if (!validRow(row))
        return;
    const QString name = QString::fromUtf8(store_->entries()[size_t(row)].name);
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Delete Selection"), tr("Delete the stored selection \"%1\"?").arg(name),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        emit deleteRequested(row);
}

void SelectionStorePanel::showMenu(const QPoint& position) {
    // A right click on an entry makes it current first, so the menu acts on the entry under the
    // pointer. On empty space the menu is for the row that was already current.
    if (QListWidgetItem* item = list_->itemAt(position))
        list_->setCurrentItem(item);
    const int row = list_->currentRow();
    if (!validRow(row))
        return;
    QMenu menu(this);
    QAction* update = menu.addAction(tr("Update"));
    update->setEnabled(hasSelection_);
    QAction* rename = menu.addAction(tr("Rename"));
    QAction* remove = menu.addAction(tr("Delete"));
    // The position arrives in the coordinates of the list's viewport, so the viewport has to map
    // it. exec blocks until the menu closes and returns null when it is dismissed, which matches
    // none of the actions below.
    QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(position));
    if (chosen == update)
        emit updateRequested(row);
    else if (chosen == rename)
        renameSelected(row);
    else if (chosen == remove)
        deleteSelected(row);
}

void SelectionStorePanel::requestLoad(int row) {
    // The list reports -1 when it has no current row.
    if (row < 0)
        return;
    // The mode is taken at the moment of loading, so the keys held during the click or double
    // click decide how the selections combine.
    emit loadRequested(row, heldSelectionMode());
}

void SelectionStorePanel::onStore() {
    if (!store_ || !hasSelection_)
        return;
    emit storeRequested(store_->nextAutoName());
}

void SelectionStorePanel::onLoadSelect() {
    const int row = list_->currentRow();
    if (row < 0)
        return;
    // A signal of its own lets the receiver tell this from a plain load, which in quick mask goes
    // into the mask.
    emit loadAsSelectionRequested(row, heldSelectionMode());
}

void SelectionStorePanel::onUpdate() {
    const int row = list_->currentRow();
    if (row < 0)
        return;
    // The same signal as the menu's Update. The entry's replacement is requested without a
    // confirmation, unlike a deletion.
    emit updateRequested(row);
}

} // namespace vesk
