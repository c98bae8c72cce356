/*
 * Runs the lasso preset panel: it loads the preset library, tracks the chosen preset by its
 * library index and tells the rest of the program about choices and save requests through signals.
 * Construction makes the four buttons and loads the library; the search field, scroll area and
 * grid wait for ensureBuilt, which does its work once. Choosing or stepping marks the tiles,
 * refreshes the buttons and then emits the preset. The live settings come in from outside and are
 * compared with the chosen preset to colour Update and Save As. Deleted presets are kept in a
 * short list that feeds the context menu's undo entry.
 */
#include "ui/panels/lasso_preset_panel.h"

#include "ui/panels/lasso_group_header.h"
#include "ui/panels/lasso_preset_tile.h"
#include "ui/widgets/dialog_functions.h"
#include "ui/widgets/svg_icons.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

// Q_INIT_RESOURCE declares an external function, so it can't be used inside a namespace; that is
// why this helper stands outside vesk.
static void initPanelIcons() {
    Q_INIT_RESOURCE(panel_icons);
}

namespace vesk {

namespace {

QIcon panelIcon(const QWidget* widget, const QString& path) {
    return QIcon(ui::svgPixmap(path, 16, widget->devicePixelRatioF()));
}

} // namespace

// The order matters: the icon resources are registered before an icon is loaded, and the library
// is loaded before ensureBuilt fills the grid from it. Without Build::Now the grid waits for a
// first show or another call that needs it.
LassoPresetPanel::LassoPresetPanel(QWidget* parent, Build build)
    : QWidget(parent), library_(lassoPresetFolder()) {
    initPanelIcons();
    registerLassoPaintMetaTypes();

    ui::setBlackBackground(this);
    makeButtons();
    library_.load();
    if (build == Build::Now)
        ensureBuilt();
}

// The buttons come first and alone: whoever looks for one before the first show (by its text)
// finds the very button the panel shows, and its marks follow the current preset throughout.
void LassoPresetPanel::makeButtons() {
    auto makeButton = [this](const QString& text, const QString& toolTip) {
        auto* button = new QPushButton(text, this);
        button->setIconSize(QSize(16, 16));
        button->setToolTip(toolTip);
        button->setMinimumWidth(0);
        // The Ignored policy and the zero minimum let the row squeeze its buttons below their text
        // width, so they don't set a lower limit on the panel's width.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    importButton_ = makeButton(QStringLiteral("Import"),
                               QStringLiteral("Import Lasso Paint presets from a Vesk Paint .vpack"));
    updateButton_ = makeButton(QStringLiteral("Update"),
                               QStringLiteral("Update the selected preset with the current settings"));
    saveAsButton_ =
        makeButton(QStringLiteral("Save As"), QStringLiteral("Save the current settings as a new preset"));
    deleteButton_ = makeButton(QStringLiteral("Delete"), QStringLiteral("Delete the selected preset"));
    connect(importButton_, &QPushButton::clicked, this, &LassoPresetPanel::importPacks);
    // The index is checked at the click, not at connection time. The panel doesn't write the
    // preset here; it hands the index to whoever holds the current settings.
    connect(updateButton_, &QPushButton::clicked, this, [this] {
        if (validIndex(currentIndex_))
            emit overwriteRequested(currentIndex_);
    });
    connect(saveAsButton_, &QPushButton::clicked, this, &LassoPresetPanel::saveRequested);
    connect(deleteButton_, &QPushButton::clicked, this, [this] {
        if (validIndex(currentIndex_))
            deletePreset(currentIndex_);
    });
}

LassoPresetPanel::~LassoPresetPanel() = default;

// QWidget::show() comes through here too, so building before the base call means the first show
// already has its layout and tiles.
void LassoPresetPanel::setVisible(bool visible) {
    if (visible)
        ensureBuilt();
    QWidget::setVisible(visible);
}

void LassoPresetPanel::ensureBuilt() {
    if (built_)
        return;
    // Set before the work starts, so that a call arriving during the build returns at once and
    // doesn't add a second layout.
    built_ = true;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setToolTip(QStringLiteral("Filter presets by name"));
    search_->setMinimumWidth(40);
    search_->installEventFilter(this);
    top->addWidget(search_, 1);
    clearButton_ = new QToolButton(this);
    clearButton_->setAutoRaise(true);
    clearButton_->setText(QStringLiteral("x"));
    clearButton_->setFixedSize(18, 18);
    clearButton_->setToolTip(QStringLiteral("Clear search"));
    connect(clearButton_, &QToolButton::clicked, search_, &QLineEdit::clear);
    top->addWidget(clearButton_);
    newGroupButton_ = new QToolButton(this);
    newGroupButton_->setText(QStringLiteral("+ Group"));
    newGroupButton_->setIcon(panelIcon(this, QStringLiteral(":/resources/icons/panel/newgroup.svg")));
    newGroupButton_->setIconSize(QSize(16, 16));
    newGroupButton_->setToolTip(QStringLiteral("Make a folder. Drag presets onto its heading to file them."));
    newGroupButton_->setFocusPolicy(Qt::NoFocus);
    connect(newGroupButton_, &QToolButton::clicked, this, &LassoPresetPanel::newFolder);
    top->addWidget(newGroupButton_);
    column->addLayout(top);

    // Typing rebuilds at most once per pause.
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(kSearchPauseMs);
    // Each start() restarts a running timer, so the pause counts from the last keystroke.
    // qOverload picks the start() without arguments among its overloads.
    connect(search_, &QLineEdit::textChanged, searchTimer_, qOverload<>(&QTimer::start));
    connect(searchTimer_, &QTimer::timeout, this, [this] {
        const QString text = search_->text().trimmed();
        // Trimming makes "ink" and "ink " the same filter, so an added space causes no rebuild.
        if (text == filterText_)
            return;
        filterText_ = text;
        rebuild();
    });

    groupBox_ = new QGroupBox(QStringLiteral("Lasso Paint Presets"), this);
    groupBox_->setStyleSheet(
        QStringLiteral("QGroupBox {  border: 1px solid #555;  margin-top: 8px;  padding: 0px;}"
                       "QGroupBox::title {  subcontrol-origin: margin;  left: 4px;  "
                       "padding: 0px 2px;}"));
    auto* boxLayout = new QVBoxLayout(groupBox_);
    boxLayout->setContentsMargins(0, 7, 0, 0);
    boxLayout->setSpacing(1);

    scroll_ = new QScrollArea(groupBox_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setMinimumHeight(90);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background-color: #000000; border: none; }"
                                          "QScrollArea > QWidget > QWidget { background-color: #000000; }"));
    content_ = new QWidget;
    ui::setBlackBackground(content_);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    // content_ is created without a parent; the scroll area takes ownership of it here.
    scroll_->setWidget(content_);
    boxLayout->addWidget(scroll_, 1);

    emptyLabel_ = new QLabel(
        QStringLiteral("No Lasso Paint presets yet.\n\nSet up things how you like it,\nthen press Save As!"),
        groupBox_);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    emptyLabel_->setStyleSheet(QStringLiteral("color: #999999;"));
    boxLayout->addWidget(emptyLabel_, 1);

    // The buttons move into the box, in a row below the tiles.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    const std::pair<QPushButton*, const char*> icons[] = {
        {importButton_, ":/resources/icons/panel/import.svg"},
        {updateButton_, ":/resources/icons/panel/save.svg"},
        {saveAsButton_, ":/resources/icons/tools/lasso_paint.svg"},
        {deleteButton_, ":/resources/icons/panel/delete.svg"}};
    for (const auto& [button, icon] : icons) {
        button->setIcon(panelIcon(this, QString::fromLatin1(icon)));
        buttons->addWidget(button);
    }
    // Adding the row to the box's layout gives the buttons groupBox_ as their parent. They stay
    // the same objects, so the connections made in makeButtons still hold.
    boxLayout->addLayout(buttons);
    column->addWidget(groupBox_, 1);

    rebuildGrid();
}

const QList<LassoPresetTile*>& LassoPresetPanel::tiles() const {
    ensureBuiltForAccess();
    return tiles_;
}

const QList<LassoGroupHeader*>& LassoPresetPanel::headers() const {
    ensureBuiltForAccess();
    return headers_;
}

bool LassoPresetPanel::validIndex(int index) const {
    return index >= 0 && index < int(library_.presets.size());
}

// An index out of range becomes -1, no selection. Unlike choosePreset, this leaves the tiles and
// buttons as they are and emits nothing.
void LassoPresetPanel::setCurrentIndex(int index) {
    currentIndex_ = validIndex(index) ? index : -1;
}

QString LassoPresetPanel::currentPresetUuid() const {
    if (!validIndex(currentIndex_))
        return QString();
    return QString::fromStdString(library_.presets[size_t(currentIndex_)].uuid);
}

// An invalid index leaves the current choice alone. Tiles are matched by their library index,
// since their place on screen can differ from it. The signal goes last, so receivers find the
// panel already updated.
void LassoPresetPanel::choosePreset(int index) {
    if (!validIndex(index))
        return;
    currentIndex_ = index;
    for (LassoPresetTile* tile : tiles_)
        tile->setSelected(tile->index() == index);
    updateButtons();
    emit presetChosen(library_.presets[size_t(index)]);
}

QString LassoPresetPanel::stepPreset(int step) {
    // The step follows the tiles' display order.
    ensureBuilt();
    if (step == 0 || tiles_.isEmpty())
        return QString();
    const int n = int(tiles_.size());
    const QString current = currentPresetUuid();
    int pos = -1;
    // With no current preset the search is skipped, so an empty id can't match a tile.
    for (int i = 0; i < n && !current.isEmpty(); ++i)
        if (tiles_[i]->uuid() == current) {
            pos = i;
            break;
        }
    // With no current tile, a forward step starts at the first and a backward one at the last.
    // Otherwise the step wraps; adding n handles the negative remainder C++ gives. With 5 tiles,
    // position 4 and step 1 give 0, and position 0 and step -7 give -2, then 3.
    const int next = pos < 0 ? (step > 0 ? 0 : n - 1) : ((pos + step) % n + n) % n;
    LassoPresetTile* tile = tiles_[next];
    // Read before choosePreset, whose signal runs outside code; the index is checked again below
    // in case the library has changed by then.
    const int index = tile->index();
    choosePreset(index);
    if (scroll_)
        scroll_->ensureWidgetVisible(tile, 50, 50);
    if (!validIndex(index))
        return QString();
    return QString::fromStdString(library_.presets[size_t(index)].name);
}

void LassoPresetPanel::setLiveSettings(const LassoPaintSettings& settings) {
    liveSettings_ = settings;
    // Until the first settings arrive, updateButtons has nothing real to compare, and this flag
    // keeps the buttons from being marked as changed.
    liveSettingsGiven_ = true;
    updateButtons();
}

void LassoPresetPanel::updateButtons() {
    // Besides enabling the buttons, this guards the comparison below: with no valid index, presets
    // is not accessed.
    const bool valid = validIndex(currentIndex_);
    updateButton_->setEnabled(valid);
    deleteButton_->setEnabled(valid);
    // Both buttons ask for attention once the painter has changed the chosen preset's settings.
    const bool changed =
        valid && liveSettingsGiven_ && liveSettings_ != library_.presets[size_t(currentIndex_)].settings;
    ui::setDestructiveButtonStyle(updateButton_, changed);
    ui::setDestructiveButtonStyle(saveAsButton_, changed);
}

void LassoPresetPanel::rememberDeletedPreset(const LassoPaintPreset& preset, int position) {
    deleted_.push_back(DeletedPreset{preset, position});
    // The newest entry is at the back and the oldest is dropped from the front once there are more
    // than kMaxDeleted.
    if (deleted_.size() > size_t(kMaxDeleted))
        deleted_.erase(deleted_.begin());
}

// Returns null when there is nothing to restore, so callers test the result before connecting it.
// The label counts all the remembered presets, while the tooltip names the newest.
QAction* LassoPresetPanel::addRestoreAction(QMenu* menu) {
    if (!menu || deleted_.empty())
        return nullptr;
    if (!menu->actions().isEmpty())
        menu->addSeparator();
    QAction* action = menu->addAction(QStringLiteral("Undo Deleted Preset (%1)").arg(deleted_.size()));
    action->setToolTip(QStringLiteral("Restore %1").arg(QString::fromStdString(deleted_.back().preset.name)));
    return action;
}

bool LassoPresetPanel::eventFilter(QObject* watched, QEvent* event) {
    // Escape empties the search first; on an empty field it goes on to whoever wants it.
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !search_->text().isEmpty()) {
        search_->clear();
        // Returning true ends the key press here, so the first Escape doesn't reach the field or
        // its parents. The clearing still goes through textChanged and the search timer.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LassoPresetPanel::contextMenuEvent(QContextMenuEvent* event) {
    if (deleted_.empty()) {
        // An ignored event travels on to the parent widget, which can then show its own menu.
        event->ignore();
        return;
    }
    QMenu menu(this);
    if (QAction* restore = addRestoreAction(&menu))
        connect(restore, &QAction::triggered, this, &LassoPresetPanel::restoreDeletedPreset);
    menu.exec(event->globalPos());
    event->accept();
}

void LassoPresetPanel::clearLayout(QLayout* layout) {
    if (!layout)
        return;
    // takeAt hands the item to the caller, hence the delete below. Deleting an item doesn't delete
    // its widget, so widgets are dealt with separately, and hidden first because deleteLater
    // leaves them on screen until the event loop runs. A nested layout is emptied before it is
    // deleted as an item itself.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deferred: the rebuild may run from a signal of a widget being cleared.
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* child = item->layout())
            clearLayout(child);
        delete item;
    }
}

} // namespace vesk
