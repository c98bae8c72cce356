// The colour panel's own layout: the options menu and its stored choices, the compact row used
// without the wheel, the order of the slider groups and their reordering by drag, and the
// transparent look of the floating panel.
#include "ui/colour/colour_panel.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QSettings>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "ui/colour/colour_wheel.h"
#include "ui/colour/fg_bg_widget.h"
#include "ui/colour/recent_colours_widget.h"
#include "ui/colour/wheel_area.h"
#include "ui/widgets/dock_title_bar.h"
#include "ui/widgets/slider_group_block.h"
#include "ui/widgets/transparent_grip.h"

namespace vesk {

namespace {

// Turns the options menu's toggles and the gutter drags into layout changes and stores them as
// they happen. A toggle applies its effect and then calls saveVisibility; loadVisibility replays
// the stored choices through the same actions with saving muted, so the menu and the blocks must
// exist before it runs. blockOrder_ holds the order of the slider groups: moveBlock changes it,
// relayoutBlocks copies it into the column and saveGroupOrder stores it. The transparent look
// depends on the dock as well as on the option, so it is worked out again on dock changes and on
// the first show.
const QString kOrganisation = QStringLiteral("Quorrin Studios");
const QString kApplication = QStringLiteral("Vesk Paint");
// Holds the blocks' keys in column order, joined by commas and including hidden blocks, so a key
// must not contain a comma itself.
const QString kGroupOrderKey = QStringLiteral("colourPanel/groupOrder");

// A default counts only while its key is absent. The first save writes all ten keys, so a default
// changed here does not reach a user who has already toggled something.
struct VisibilityKey {
    const char* key;
    bool defaultValue;
};
// In the order saveVisibility writes them and loadVisibility reads them.
constexpr VisibilityKey kShowHsv{"colourPanel/showHSV", true};
constexpr VisibilityKey kShowRgb{"colourPanel/showRGB", true};
constexpr VisibilityKey kShowLab{"colourPanel/showLab", false};
constexpr VisibilityKey kSyncPopup{"colourPanel/syncPopup", true};
constexpr VisibilityKey kLockSliders{"colourPanel/lockSliders", true};
constexpr VisibilityKey kShowWheel{"colourPanel/showWheel", true};
constexpr VisibilityKey kShowFgBg{"colourPanel/showFgBg", true};
constexpr VisibilityKey kShowExtras{"colourPanel/showExtras", true};
constexpr VisibilityKey kShowSwatches{"colourPanel/showSwatches", true};
constexpr VisibilityKey kTransparentBg{"colourPanel/transparentBg", false};

bool readKey(const QSettings& store, const VisibilityKey& k) {
    // A store may hand the value back as text; toBool then takes "false", "0" and an empty string
    // as false and other text as true.
    return store.value(QLatin1String(k.key), k.defaultValue).toBool();
}

// The new action starts unchecked, so a later setChecked(true) emits toggled while
// setChecked(false) emits nothing. loadVisibility has to allow for that.
QAction* addToggle(QMenu* menu, const QString& text, const QString& tooltip = QString()) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    if (!tooltip.isEmpty())
        action->setToolTip(tooltip);
    return action;
}

} // namespace

void ColourPanel::buildOptionsMenu() {
    optionsMenu_ = new QMenu(this);
    optionsMenu_->setToolTipsVisible(true);
    // The button does not take ownership of the menu; the panel is its parent.
    wheelArea_->groupsButton()->setMenu(optionsMenu_);

    hsvAction_ = addToggle(optionsMenu_, QStringLiteral("HSV"));
    rgbAction_ = addToggle(optionsMenu_, QStringLiteral("RGB"));
    labAction_ = addToggle(optionsMenu_, QStringLiteral("Lab"));
    optionsMenu_->addSeparator();
    lockSliderOrderAction_ = addToggle(optionsMenu_, QStringLiteral("Lock slider order"));
    optionsMenu_->addSeparator();
    showWheelAction_ = addToggle(optionsMenu_, QStringLiteral("Show colour wheel"));
    showFgBgAction_ = addToggle(optionsMenu_, QStringLiteral("Show foreground and background"),
                                QStringLiteral("Two colour squares showing your fg/bg colour"));
    showRecentSwatchesAction_ = addToggle(optionsMenu_, QStringLiteral("Show recent swatches"),
                                          QStringLiteral("Strips of colours you've used recently"));
    showMoreControlsAction_ = addToggle(optionsMenu_, QStringLiteral("Show more controls"));
    transparentBackgroundAction_ =
        addToggle(optionsMenu_, QStringLiteral("Transparent background"),
                  QStringLiteral("Hide the background of the panel when floating this over the canvas"));
    optionsMenu_->addSeparator();
    popupMatchesWheelAction_ = addToggle(optionsMenu_, QStringLiteral("Popup matches wheel"));

    // The block pointers are copied into the handlers here, so the three blocks must have been
    // built already.
    const std::pair<QAction*, SliderGroupBlock*> groups[] = {
        {hsvAction_, hsvBlock_}, {rgbAction_, rgbBlock_}, {labAction_, labBlock_}};
    for (auto [action, block] : groups)
        connect(action, &QAction::toggled, this, [this, block = block](bool on) {
            // Hiding a block leaves blockOrder_ alone, so it comes back in its old place.
            block->setVisible(on);
            saveVisibility();
        });
    connect(lockSliderOrderAction_, &QAction::toggled, this, [this](bool on) {
        applyLockState(on);
        saveVisibility();
    });
    // One function serves both toggles because the wheel decides where the colour pair sits as
    // well as whether the wheel is shown.
    for (QAction* action : {showWheelAction_, showFgBgAction_})
        connect(action, &QAction::toggled, this, [this] {
            applyWheelVisibility();
            saveVisibility();
        });
    connect(showRecentSwatchesAction_, &QAction::toggled, this, [this](bool on) {
        recent_->setVisible(on);
        saveVisibility();
    });
    connect(showMoreControlsAction_, &QAction::toggled, this, [this](bool on) {
        moreControls_->setVisible(on);
        saveVisibility();
    });
    connect(transparentBackgroundAction_, &QAction::toggled, this, [this](bool on) {
        // The member must change first, since the call below decides from it.
        transparentBackground_ = on;
        applyTransparentBackground(false);
        saveVisibility();
    });
    connect(popupMatchesWheelAction_, &QAction::toggled, this, [this](bool on) {
        saveVisibility();
        emit popupWheelModeChanged(int(wheel_->mode()), on);
    });
}

// Every toggle writes all ten at once, each from its action.
void ColourPanel::saveVisibility() {
    if (loadingVisibility_)
        return;
    QSettings store(kOrganisation, kApplication);
    // toggled is emitted after the action has changed, so the action being toggled is already
    // stored with its new state.
    const std::pair<VisibilityKey, QAction*> entries[] = {
        {kShowHsv, hsvAction_},
        {kShowRgb, rgbAction_},
        {kShowLab, labAction_},
        {kSyncPopup, popupMatchesWheelAction_},
        {kLockSliders, lockSliderOrderAction_},
        {kShowWheel, showWheelAction_},
        {kShowFgBg, showFgBgAction_},
        {kShowExtras, showMoreControlsAction_},
        {kShowSwatches, showRecentSwatchesAction_},
        {kTransparentBg, transparentBackgroundAction_},
    };
    for (const auto& [key, action] : entries)
        store.setValue(QLatin1String(key.key), action->isChecked());
}

// All ten are read before any action changes: each change writes all ten back.
void ColourPanel::loadVisibility() {
    bool showHsv, showRgb, showLab, syncPopup, lockSliders, showWheel, showFgBg, showExtras, showSwatches,
        transparent;
    {
        // The inner scope closes this store before any of the handlers below can run.
        const QSettings store(kOrganisation, kApplication);
        showHsv = readKey(store, kShowHsv);
        showRgb = readKey(store, kShowRgb);
        showLab = readKey(store, kShowLab);
        syncPopup = readKey(store, kSyncPopup);
        lockSliders = readKey(store, kLockSliders);
        showWheel = readKey(store, kShowWheel);
        showFgBg = readKey(store, kShowFgBg);
        showExtras = readKey(store, kShowExtras);
        showSwatches = readKey(store, kShowSwatches);
        transparent = readKey(store, kTransparentBg);
    }
    // Each toggle below would write all ten keys back (one settings file write apiece), with
    // the values just read.
    loadingVisibility_ = true;
    hsvAction_->setChecked(showHsv);
    // Set directly because a stored false matches the action's initial state and triggers no
    // handler; without this call the block would stay visible. For a stored true the handler has
    // already shown it and this changes nothing.
    hsvBlock_->setVisible(showHsv);
    rgbAction_->setChecked(showRgb);
    rgbBlock_->setVisible(showRgb);
    labAction_->setChecked(showLab);
    labBlock_->setVisible(showLab);
    popupMatchesWheelAction_->setChecked(syncPopup);
    showWheelAction_->setChecked(showWheel);
    showFgBgAction_->setChecked(showFgBg);
    // If both choices are false neither handler has run, so the compact row still has to be set up
    // here.
    applyWheelVisibility();
    showMoreControlsAction_->setChecked(showExtras);
    moreControls_->setVisible(showExtras);
    showRecentSwatchesAction_->setChecked(showSwatches);
    recent_->setVisible(showSwatches);
    transparentBackgroundAction_->setChecked(transparent);
    transparentBackground_ = transparent;
    // Returns at once while the panel's parent is not a dock; the first showEvent tries again when
    // the option is on.
    applyTransparentBackground(false);
    lockSliderOrderAction_->setChecked(lockSliders);
    // Reaches the blocks in blockOrder_, so that list must be filled before the choices are
    // loaded.
    applyLockState(lockSliders);
    loadingVisibility_ = false;
    // Sent explicitly because a stored false toggles nothing, and listeners would otherwise not
    // hear of it.
    emit popupWheelModeChanged(int(wheel_->mode()), syncPopup);
}

void ColourPanel::applyLockState(bool locked) {
    // The block sets its gutter's grip, cursor and width (14 locked, 24 unlocked) and repaints.
    for (SliderGroupBlock* block : blockOrder_) {
        block->setLocked(locked);
        block->gutter()->update();
    }
}

void ColourPanel::applyWheelVisibility() {
    const bool wheelShown = showWheelAction_->isChecked();
    const bool pairShown = showFgBgAction_->isChecked();
    QToolButton* options = wheelArea_->groupsButton();
    // Both widgets are taken out first so that a repeated call cannot leave them in the row twice.
    // Removing a widget the layout does not hold has no effect.
    topRowLayout_->removeWidget(options);
    topRowLayout_->removeWidget(fgBg_);
    if (wheelShown) {
        options->setParent(wheelArea_);
        fgBg_->setParent(wheelArea_);
        wheelArea_->layoutButtons();
    } else {
        // Index 0 puts the pair ahead of the options button. A pair that is switched off stays out
        // of the row and is just hidden below.
        if (pairShown)
            topRowLayout_->insertWidget(0, fgBg_);
        topRowLayout_->addWidget(options);
    }
    // setParent hides a widget as it moves it, so the button has to be shown again.
    options->show();
    fgBg_->setVisible(pairShown);
    wheelArea_->setVisible(wheelShown);
    topRow_->setVisible(!wheelShown);
    // With the wheel shown, the stretch of 1 here and on the body passes spare height down to the
    // wheel area.
    columnLayout_->setStretchFactor(wheelArea_, wheelShown ? 1 : 0);
    body_->setSizePolicy(QSizePolicy::Preferred,
                         wheelShown ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    mainLayout_->setStretchFactor(body_, wheelShown ? 1 : 0);
    // Without the wheel the controls sit at the top and the spare height goes below them.
    bottomSpacer_->changeSize(0, 0, QSizePolicy::Minimum,
                              wheelShown ? QSizePolicy::Minimum : QSizePolicy::Expanding);
    // Changing a spacer's size does not notify the layout that holds it, so the cached sizes are
    // dropped by hand.
    columnLayout_->invalidate();
    mainLayout_->invalidate();
}

// Unknown, repeated or missing titles still give every block exactly once.
void ColourPanel::loadGroupOrder() {
    const QString stored = QSettings(kOrganisation, kApplication).value(kGroupOrderKey).toString();
    if (stored.isEmpty())
        return;
    // The first pass takes known keys in stored order, the second appends what is left. With
    // blocks A, B, C and a stored "C,X,C,A" the result is C, A, B.
    std::vector<SliderGroupBlock*> order;
    for (const QString& title : stored.split(QLatin1Char(','), Qt::SkipEmptyParts))
        for (SliderGroupBlock* block : blockOrder_)
            if (block->key() == title && std::find(order.begin(), order.end(), block) == order.end())
                order.push_back(block);
    for (SliderGroupBlock* block : blockOrder_)
        if (std::find(order.begin(), order.end(), block) == order.end())
            order.push_back(block);
    // The two passes take each distinct block once, so the sizes can differ only if blockOrder_
    // itself held a repeat.
    if (order.size() != blockOrder_.size())
        return;
    // Nothing is written back here; unknown keys stay in the store until the next move saves the
    // order.
    blockOrder_ = std::move(order);
    relayoutBlocks();
}

void ColourPanel::saveGroupOrder() {
    QStringList titles;
    for (const SliderGroupBlock* block : blockOrder_)
        titles << block->key();
    QSettings(kOrganisation, kApplication).setValue(kGroupOrderKey, titles.join(QLatin1Char(',')));
}

void ColourPanel::relayoutBlocks() {
    for (SliderGroupBlock* block : blockOrder_)
        columnLayout_->removeWidget(block);
    // Looked up after the removals, which may have shifted the indices. With the top row at index
    // 1, three blocks go to 2, 3 and 4, and whatever follows them stays below.
    int at = columnLayout_->indexOf(topRow_) + 1;
    for (SliderGroupBlock* block : blockOrder_)
        columnLayout_->insertWidget(at++, block);
}

void ColourPanel::beginBlockDrag(SliderGroupBlock* block) {
    draggedBlock_ = block;
    dropBefore_ = nullptr;
    // A press and release without a move in between leaves the order alone.
    dropValid_ = false;
    // Pushes onto the application's cursor stack; endBlockDrag pops it, so each begin needs its
    // end.
    QApplication::setOverrideCursor(Qt::ClosedHandCursor);
}

void ColourPanel::moveBlockDrag(QPoint globalPos) {
    if (!draggedBlock_)
        return;
    // The blocks' geometry is relative to the body, so the pointer has to be converted to the same
    // coordinates.
    const int y = body_->mapFromGlobal(globalPos).y();
    dropBefore_ = nullptr;
    // The line falls back to the dragged block's own top when no other block is visible.
    int lineY = draggedBlock_->geometry().top();
    bool found = false;
    SliderGroupBlock* lastVisible = nullptr;
    for (SliderGroupBlock* block : blockOrder_) {
        if (block == draggedBlock_ || block->isHidden())
            continue;
        const QRect g = block->geometry();
        // The drop goes before the first visible block whose middle lies below the pointer. With
        // blocks at 0 to 59 and 62 to 121 the middles are 29 and 91, so y = 50 picks the second
        // and draws the line at 60, in the gap.
        if (y < (g.top() + g.bottom()) / 2) {
            dropBefore_ = block;
            lineY = g.top() - 2;
            found = true;
            break;
        }
        lastVisible = block;
    }
    // Below all the middles dropBefore_ stays null, which moveBlock takes as "after the last
    // visible block".
    if (!found && lastVisible)
        lineY = lastVisible->geometry().bottom();
    // Keeps the two-pixel line inside the body: a block at the top would give -2, which becomes 0.
    // The inner max keeps the upper bound from falling below 0 when the body has almost no height.
    lineY = std::clamp(lineY, 0, std::max(0, body_->height() - 2));
    dropIndicator_->setGeometry(0, lineY, body_->width(), 2);
    dropIndicator_->show();
    dropIndicator_->raise();
    dropValid_ = true;
}

// The release position is ignored; the drop uses the target of the last move, which is where the
// line was drawn.
void ColourPanel::endBlockDrag(QPoint) {
    if (!draggedBlock_)
        return;
    QApplication::restoreOverrideCursor();
    dropIndicator_->hide();
    if (dropValid_)
        moveBlock(draggedBlock_, dropBefore_);
    draggedBlock_ = nullptr;
    dropBefore_ = nullptr;
    dropValid_ = false;
}

void ColourPanel::moveBlock(SliderGroupBlock* block, SliderGroupBlock* before) {
    const auto it = std::find(blockOrder_.begin(), blockOrder_.end(), block);
    // A block outside the order, such as the grey one, is left where it is, as is a block dropped
    // before itself.
    if (it == blockOrder_.end() || block == before)
        return;
    blockOrder_.erase(it);
    // Searched after the erase, which invalidates earlier iterators. Moving A before C in A, B, C
    // first leaves B, C and then gives B, A, C. With `before` null and C hidden the result is the
    // same, because B is the last visible one. If no other block is visible, the block goes last.
    auto at = blockOrder_.end();
    if (before) {
        at = std::find(blockOrder_.begin(), blockOrder_.end(), before);
    } else {
        // After the last visible block; hidden blocks keep their place behind it.
        for (auto i = blockOrder_.begin(); i != blockOrder_.end(); ++i)
            if (!(*i)->isHidden())
                at = i + 1;
    }
    blockOrder_.insert(at, block);
    relayoutBlocks();
    saveGroupOrder();
}

// The look follows the dock: re-evaluated when it floats or docks, when the option changes,
// and, while a mouse button is held (the dock being dragged), again every 80 ms.
void ColourPanel::applyTransparentBackground(bool force) {
    auto* dock = qobject_cast<QDockWidget*>(parentWidget());
    if (!dock)
        return;
    // Connected on the first call that finds a dock, even with the option off, and once only;
    // otherwise each call would add another handler.
    if (!titleBarHooked_) {
        titleBarHooked_ = true;
        connect(dock, &QDockWidget::topLevelChanged, this, [this] { applyTransparentBackground(false); });
    }
    const bool on = transparentBackground_ && dock->isFloating();
    if (on == transparentApplied_ && !force)
        return;
    // Swapping the title bar or the window in mid-drag would disturb the drag. transparentApplied_
    // is still unchanged, so the retry compares afresh and does nothing if the dock has gone back
    // meanwhile.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        QTimer::singleShot(80, this, [this] { applyTransparentBackground(false); });
        return;
    }
    // Recorded before the dock is touched, so an unforced call arriving during the changes below
    // finds nothing left to do.
    transparentApplied_ = on;
    if (on) {
        if (!floatingTitleBar_)
            floatingTitleBar_ = new DockTitleBar(dock);
        dock->setTitleBarWidget(floatingTitleBar_);
    } else {
        // Null brings back the dock's default title bar. The custom one is removed but not
        // deleted, so it can be used again at the next float.
        dock->setTitleBarWidget(nullptr);
    }
    dock->setAttribute(Qt::WA_TranslucentBackground, on);
    // Turning the translucent attribute on sets this one too, but turning it off does not clear
    // it.
    dock->setAttribute(Qt::WA_NoSystemBackground, on);
    resizeGrip_->setVisible(on);
    resizeGrip_->raise();
    QWindow* window = dock->windowHandle();
    // A docked panel has no window of its own to rebuild, and one without a native window gets the
    // new format when it is created.
    if (!dock->isFloating() || !window || !window->handle())
        return;
    // The native window keeps the surface format it was made with: it is made again.
    const QRect geometry = dock->geometry();
    // Read before hide() so that a dock that was already hidden is not brought up by the rebuild.
    const bool wasVisible = dock->isVisible();
    dock->hide();
    window->destroy();
    if (wasVisible) {
        dock->show();
        dock->setGeometry(geometry);
    }
    const QPointer<QDockWidget> guarded(dock);
    QTimer::singleShot(0, dock, [guarded, geometry] {
        if (!guarded)
            return;
        // Asking for the size it already has would cause no resize, so the dock grows by one pixel
        // and shrinks back on the next turn of the event loop: 300 x 400 goes to 401 high and
        // returns. The guard is tested in both steps because the dock may be deleted in between.
        guarded->resize(geometry.width(), geometry.height() + 1);
        QTimer::singleShot(0, guarded, [guarded, geometry] {
            if (!guarded)
                return;
            guarded->resize(geometry.width(), geometry.height());
            guarded->update();
        });
    });
}

void ColourPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the grip in the bottom right corner: a 16 x 16 grip in a 300 x 500 panel sits at (284,
    // 484).
    resizeGrip_->move(width() - resizeGrip_->width(), height() - resizeGrip_->height());
    resizeGrip_->raise();
    // With the system background off, nothing fills the dock's area by itself, so the whole dock
    // is repainted and not just the panel.
    if (transparentApplied_)
        if (QWidget* dock = qobject_cast<QDockWidget*>(parentWidget()))
            dock->update();
}

void ColourPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    // Waits for the show to finish, when a floating dock has its native window. Forced because the
    // look may already be marked as applied from before that window existed.
    if (transparentBackground_)
        QTimer::singleShot(0, this, [this] { applyTransparentBackground(true); });
}

} // namespace vesk
