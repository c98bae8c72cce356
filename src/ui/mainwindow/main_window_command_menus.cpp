// The Select, Layer, Image and Filter menus. Their document commands (selection, layer,
// fill, adjustment, filter, canvas-wide and liquify) arrive with the document commands; until
// then their entries wait disabled, carrying their keys already.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "document/layers/adjustment_data.h"
#include "document/document.h"
#include "document/layers/fill_data.h"
#include "filters/filter.h"
#include "ui/mainwindow/menu_entry.h"

#include <QMenu>
#include <QMenuBar>

namespace vesk {

// The gate for code that enables or disables entries from the program's state, here
// refreshSelectMenu and updateLastFilterAction. A null action is ignored, so a caller may pass an
// entry that has not been made yet. A pending command keeps the state it has, whichever value is
// asked for: without that test a non-empty selection, or a filter that has run, would switch on an
// entry whose command has not arrived.
void MainWindow::setEnabledUnlessPending(QAction* action, bool enabled) {
    if (action && !isPendingCommand(action))
        action->setEnabled(enabled);
}

// Builds the menu and keeps in commandActions_ the entries that other methods reach later. The
// handlers are either slots of the window or lambdas that pass the command to the canvas and do
// nothing while canvas_ is null.
void MainWindow::createSelectMenu() {
    QMenu* m = menuBar()->addMenu(QStringLiteral("&Select"));
    m->setObjectName(QStringLiteral("SelectMenu"));
    commandActions_.selectMenu = m;
    makeEntry(m, QStringLiteral("Select &All"), QStringLiteral("select.all"), this, &MainWindow::onSelectAll);
    commandActions_.deselect = makeEntry(m, QStringLiteral("&Deselect"), QStringLiteral("select.deselect"),
                                         this, &MainWindow::onDeselect);
    m->addSeparator();
    commandActions_.inverse = makeEntry(m, QStringLiteral("&Inverse"), QStringLiteral("select.inverse"), this,
                                        &MainWindow::onSelectInverse);
    m->addSeparator();
    // The id is empty, so the shortcut registry gets no key for this entry. It is picked from the
    // open menu, which is why bringing its state up to date as the menu opens is enough.
    commandActions_.transformSelection =
        makeEntry(m, QStringLiteral("&Transform Selection"), QString(), this, [this] {
            if (canvas_)
                canvas_->beginSelectionTransform();
        });
    commandActions_.transformSelection->setStatusTip(
        QStringLiteral("Scale, rotate or move the selection itself, not touching the image"));
    m->addSeparator();
    QAction* hide = makeEntry(m, QStringLiteral("&Hide Selection Edges"), QStringLiteral("select.hideEdges"));
    hide->setCheckable(true);
    hide->setChecked(false);
    // Connected to triggered, not toggled: setChecked does not emit triggered, so code can move
    // the tick without the change being sent on to the canvas. The tick means hidden while the
    // canvas asks for shown, hence the negation: a ticked entry calls
    // setSelectionOutlineShown(false).
    connect(hide, &QAction::triggered, this, [this](bool checked) {
        if (canvas_)
            canvas_->setSelectionOutlineShown(!checked);
    });
    commandActions_.hideSelectionEdges = hide;
    // Its key works while the menu bar is hidden.
    addAction(hide);
    // Quick mask and the mask preview: their keys are the canvas's own, so the entries show
    // them without binding them a second time.
    m->addSeparator();
    // Makes an entry that runs a command on the canvas. The key id goes into the label text alone
    // and makeEntry gets an empty id, so the key is displayed but not bound. The command is copied
    // into the handler, which outlives this method, and canvas_ is tested when the entry is
    // picked, not when the menu is built.
    auto canvasCommand = [this](QMenu* menu, const QString& label, const QString& keyId, auto command) {
        return makeEntry(menu, keyId.isEmpty() ? label : ShortcutRegistry::withShortcutColumn(label, keyId),
                         QString(), this, [this, command] {
                             if (canvas_)
                                 command(*canvas_);
                         });
    };
    // Lambdas, not member pointers: GCC's sanitizer build warns that a captured member pointer
    // may be used uninitialised.
    canvasCommand(m, QStringLiteral("&Quick Mask"), QStringLiteral("select.quickMask"),
                  [](CanvasWidget& canvas) { canvas.toggleQuickMask(); });
    canvasCommand(m, QStringLiteral("Mask &Preview (greyscale)"), QStringLiteral("select.maskPreview"),
                  [](CanvasWidget& canvas) { canvas.toggleMaskPreview(); });
    connect(m, &QMenu::aboutToShow, this, &MainWindow::refreshSelectMenu);
}

// Tests in an order that keeps each step valid: a document must be open, it must have a selection
// object, and that selection must not be empty. With no document the later terms are not
// evaluated.
bool MainWindow::transformSelectionApplies() const {
    return current_ && current_->selection && !current_->selection->isEmpty();
}

// Runs from the menu's aboutToShow, so the selection code does not have to report each change to
// the menu. Between two openings the entry may show an older state.
void MainWindow::refreshSelectMenu() {
    setEnabledUnlessPending(commandActions_.transformSelection, transformSelectionApplies());
}

void MainWindow::createLayerMenu() {
    createLayerCommands();
    QMenu* m = menuBar()->addMenu(QStringLiteral("&Layer"));
    m->setObjectName(QStringLiteral("LayerMenu"));
    commandActions_.layerMenu = m;
    // For entries whose handler is a window method without arguments. Entries that need an
    // argument, the canvas or a choice at the moment of picking call makeEntry directly with a
    // lambda.
    auto live = [this, m](const QString& label, const QString& id, void (MainWindow::*slot)()) {
        return makeEntry(m, label, id, this, slot);
    };
    commandActions_.newLayer = live(QStringLiteral("&New Layer"), QStringLiteral("layer.new"), &MainWindow::onAddLayer);
    QMenu* adjustment = m->addMenu(QStringLiteral("New &Adjustment Layer"));
    // Each opens the adjustment editor on its new layer.
    using Adj = AdjustmentType;
    // The list lives just as long as the loop, while the handlers stay with the menu, so each
    // handler holds its own copy of the type. The "type = type" form is needed because C++17 does
    // not let a lambda capture a structured binding by name alone. Picking Curves, for instance,
    // calls onNewAdjustmentLayer with Adj::Curves.
    for (const auto& [label, type] : std::initializer_list<std::pair<QString, AdjustmentType>>{
             {QStringLiteral("&Levels..."), Adj::Levels},
             {QStringLiteral("&Curves..."), Adj::Curves},
             {QStringLiteral("&Brightness/Contrast..."), Adj::BrightnessContrast},
             {QStringLiteral("&Hue/Saturation..."), Adj::HueSaturation},
             {QStringLiteral("&Vibrance..."), Adj::Vibrance},
             {QStringLiteral("Colour &Balance..."), Adj::ColourBalance},
             {QStringLiteral("Old &Selective Colour..."), Adj::OldSelectiveColour},
             {QStringLiteral("Selective Colour&+..."), Adj::SelectiveColourPlus},
             {QStringLiteral("&Threshold..."), Adj::Threshold},
             {QStringLiteral("&Posterise..."), Adj::Posterise},
             {QStringLiteral("&Invert"), Adj::Invert},
             {QStringLiteral("Colour Loo&kup..."), Adj::ColourLookup},
             {QStringLiteral("Gradient &Map..."), Adj::GradientMap}})
        makeEntry(adjustment, label, QString(), this, [this, type = type] { onNewAdjustmentLayer(type); });
    QMenu* fill = m->addMenu(QStringLiteral("New &Fill Layer"));
    // Both fill entries share onNewFillLayer, which inserts the layer and then opens its editor
    // through editActiveFill: a modal dialog for Solid, the panel over the canvas for Gradient. A
    // refused insertion opens no editor.
    makeEntry(fill, QStringLiteral("Solid &Colour..."), QString(), this,
              [this] { onNewFillLayer(FillKind::Solid); });
    makeEntry(fill, QStringLiteral("&Gradient..."), QString(), this, [this] { onNewFillLayer(FillKind::Gradient); });
    makeEntry(m, QStringLiteral("&Edit Adjustment..."), QString(), this, &MainWindow::editActiveAdjustment);
    // Needs no state of its own here: editActiveFill returns when no document is open and shows a
    // message when the active layer is not a fill layer.
    makeEntry(m, QStringLiteral("Edit &Fill Layer..."), QString(), this, &MainWindow::editActiveFill);
    makeEntry(m, QStringLiteral("&Rasterise Fill Layer"), QString(), this, &MainWindow::onRasteriseFill);
    commandActions_.duplicateLayer =
        live(QStringLiteral("&Duplicate Layer"), QStringLiteral("layer.duplicate"), &MainWindow::onDuplicateLayer);
    commandActions_.extractStroke =
        live(QStringLiteral("Extract &Stroke to New Layer"), QStringLiteral("layer.extractStroke"),
             &MainWindow::onExtractLastStroke);
    m->addSeparator();
    live(QStringLiteral("&Group Layers"), QStringLiteral("layer.group"), &MainWindow::onGroupLayers);
    live(QStringLiteral("&Ungroup Layers"), QStringLiteral("layer.ungroup"), &MainWindow::onUngroupLayers);
    m->addSeparator();
    live(QStringLiteral("Merge &Down"), QStringLiteral("layer.mergeDown"), &MainWindow::onMergeDown);
    live(QStringLiteral("Merge &Selected"), QStringLiteral("layer.mergeSelected"),
         &MainWindow::onMergeSelectedOrToBottom);
    live(QStringLiteral("Merge All to &New Layer"), QStringLiteral("layer.stampVisible"),
         &MainWindow::onMergeAllToNewLayer);
    m->addSeparator();
    live(QStringLiteral("Create/Release &Clipping Mask"), QStringLiteral("layer.clippingMask"),
         &MainWindow::onToggleClippingMask);
    m->addSeparator();
    // Layer masks.
    QMenu* masks = m->addMenu(QStringLiteral("Layer &Mask"));
    // The mask counterpart of the Select menu's canvas helper, without a key column. The command
    // is copied into the handler because it runs long after this method has returned.
    auto maskCommand = [this](QMenu* menu, const QString& label, auto command) {
        return makeEntry(menu, label, QString(), this, [this, command] {
            if (canvas_)
                command(*canvas_);
        });
    };
    maskCommand(masks, QStringLiteral("&Add Mask"), [](CanvasWidget& c) { c.addMaskFromSelection(); });
    maskCommand(masks, QStringLiteral("Apply Layer &Mask"), [](CanvasWidget& c) { c.applyLayerMask(); });
    maskCommand(masks, QStringLiteral("Fill Mask &White"), [](CanvasWidget& c) { c.fillMask(true); });
    maskCommand(masks, QStringLiteral("Fill Mask &Black"), [](CanvasWidget& c) { c.fillMask(false); });
    maskCommand(masks, QStringLiteral("&Invert Mask"), [](CanvasWidget& c) { c.invertMask(); });
    m->addSeparator();
    commandActions_.toggleLayerVisibility = live(QStringLiteral("Toggle Layer &Visibility"),
                                                 QStringLiteral("layer.toggleVisibility"),
                                                 &MainWindow::onToggleActiveLayerVisibility);
    commandActions_.lockTransparency = live(QStringLiteral("Loc&k Transparency"),
                                            QStringLiteral("layer.lockTransparency"),
                                            &MainWindow::onToggleActiveLayerAlphaLock);
    // Makes the entry able to show the lock as a tick. Qt flips the tick itself when the entry is
    // picked.
    commandActions_.lockTransparency->setCheckable(true);
    m->addSeparator();
    live(QStringLiteral("Select Layer &Above"), QStringLiteral("layer.selectAbove"), &MainWindow::onSelectLayerAbove);
    live(QStringLiteral("Select Layer &Below"), QStringLiteral("layer.selectBelow"), &MainWindow::onSelectLayerBelow);
    m->addSeparator();
    live(QStringLiteral("Fill with &Foreground"), QStringLiteral("layer.fillForeground"),
         &MainWindow::onFillForeground);
    live(QStringLiteral("Fill with &Background"), QStringLiteral("layer.fillBackground"),
         &MainWindow::onFillBackground);
    live(QStringLiteral("Fill with Foreground, Preserve &Transparency"),
         QStringLiteral("layer.fillForegroundPreserve"), &MainWindow::onFillForegroundPreserve);
    live(QStringLiteral("&Clear"), QStringLiteral("layer.clear"), &MainWindow::onClearLayer);
    // With a selection this cuts the selected pixels instead; the label follows as the menu
    // opens.
    commandActions_.deleteLayer = makeEntry(m, QStringLiteral("Delete Layer"), QStringLiteral("layer.delete"), this,
                                            [this] {
                                                // The choice is made when the entry is picked, so
                                                // its key follows the current selection even if the
                                                // menu was not opened since that changed.
                                                if (current_ && current_->hasSelection()) {
                                                    // Goes through the Cut action rather than repeating
                                                    // its work; trigger() does nothing while that action
                                                    // is disabled.
                                                    if (actions_.cut)
                                                        actions_.cut->trigger();
                                                    // Leaves even when there is no Cut action, so a
                                                    // selection never lets this entry fall through to
                                                    // removing the whole layer.
                                                    return;
                                                }
                                                onRemoveLayer();
                                            });
    connect(m, &QMenu::aboutToShow, this, &MainWindow::refreshLayerMenuState);
}

// Needs commandActions_.adjustmentsMenu to be set, as the entry goes into that menu. It is made
// without a key id; the action is returned so that the caller can bind one.
QAction* MainWindow::addAdjustmentAction(const QString& label, AdjustmentType type) {
    QAction* action = makeEntry(commandActions_.adjustmentsMenu, label, QString(), this,
                                [this, type] { runMenuAdjustment(type); });
    // Pairs the action with its type so that entries can later be found by adjustment. Each call
    // appends: createImageMenu adds twelve pairs, and building the menu again would add them a
    // second time.
    adjustmentEntries_.emplace_back(action, type);
    return action;
}

// The entries open the adjustment editor, or the quick-mask adjustments dialog while the
// quick mask is on.
void MainWindow::runMenuAdjustment(AdjustmentType type) {
    onAdjustmentMenuItem(type);
}

void MainWindow::createImageMenu() {
    QMenu* m = menuBar()->addMenu(QStringLiteral("&Image"));
    m->setObjectName(QStringLiteral("ImageMenu"));
    commandActions_.imageMenu = m;
    commandActions_.canvasSize = makeEntry(m, QStringLiteral("Canvas &Size..."), QStringLiteral("image.canvasSize"),
                                           this, &MainWindow::onResizeCanvas);
    commandActions_.imageSize = makeEntry(m, QStringLiteral("Image &Size..."), QStringLiteral("image.imageSize"),
                                          this, &MainWindow::onResizeImage);
    m->addSeparator();
    commandActions_.flipCanvasHorizontal =
        makeEntry(m, QStringLiteral("Flip Canvas &Horizontal"), QStringLiteral("image.flipCanvasHorizontal"), this,
                  &MainWindow::onFlipCanvasHorizontal);
    commandActions_.flipCanvasHorizontal->setToolTip(
        QStringLiteral("Mirror the whole painting left-to-right - every layer, masks, and the selection"));
    m->addSeparator();
    QMenu* adjustments = m->addMenu(QStringLiteral("Ad&justments"));
    // Must come before the first adjust call, because addAdjustmentAction reads the menu from here
    // and is not given it.
    commandActions_.adjustmentsMenu = adjustments;
    auto adjust = [this](const QString& label, AdjustmentType type, const QString& id = QString()) {
        QAction* a = addAdjustmentAction(label, type);
        // Levels, Curves and Hue/Saturation pass an id and get a key from the registry; the others
        // leave the default empty id and are not bound.
        if (!id.isEmpty())
            ShortcutRegistry::instance().bindAction(id, a);
    };
    adjust(QStringLiteral("&Levels..."), AdjustmentType::Levels, QStringLiteral("image.adjustLevels"));
    adjust(QStringLiteral("&Curves..."), AdjustmentType::Curves, QStringLiteral("image.adjustCurves"));
    adjust(QStringLiteral("&Brightness/Contrast..."), AdjustmentType::BrightnessContrast);
    adjust(QStringLiteral("&Hue/Saturation..."), AdjustmentType::HueSaturation,
           QStringLiteral("image.adjustHueSaturation"));
    adjust(QStringLiteral("&Vibrance..."), AdjustmentType::Vibrance);
    adjust(QStringLiteral("Colour &Balance..."), AdjustmentType::ColourBalance);
    adjust(QStringLiteral("Old &Selective Colour..."), AdjustmentType::OldSelectiveColour);
    adjust(QStringLiteral("Selective Colour&+..."), AdjustmentType::SelectiveColourPlus);
    adjust(QStringLiteral("&Threshold..."), AdjustmentType::Threshold);
    adjust(QStringLiteral("&Posterise..."), AdjustmentType::Posterise);
    // Not an adjustment: the canvas inverts the edit target (layer, mask or quick mask) on the
    // canvas key "layer.invertMask", whose key the label shows as the menu was built.
    commandActions_.invert =
        makeEntry(adjustments,
                  ShortcutRegistry::withShortcutColumn(QStringLiteral("&Invert"), QStringLiteral("layer.invertMask")),
                  QString(), this, [this] {
                      // This entry does not pass through addAdjustmentAction, so it is missing
                      // from adjustmentEntries_ and code that walks that list does not reach it.
                      if (canvas_)
                          canvas_->invertMaskOrLayer();
                  });
    adjust(QStringLiteral("Colour Loo&kup..."), AdjustmentType::ColourLookup);
    adjust(QStringLiteral("Gradient &Map..."), AdjustmentType::GradientMap);
}

void MainWindow::createFilterMenu() {
    QMenu* m = menuBar()->addMenu(QStringLiteral("Fi&lter"));
    m->setObjectName(QStringLiteral("FilterMenu"));
    commandActions_.filterMenu = m;
    // Enabled once a filter ran (updateLastFilterAction).
    commandActions_.lastFilter = makeEntry(m, QStringLiteral("Last Filter"), QStringLiteral("filter.last"),
                                           this, &MainWindow::onLastFilterRedo);
    commandActions_.lastFilterSettings =
        makeEntry(m, QStringLiteral("Last Filter with &Settings..."), QStringLiteral("filter.lastSettings"),
                  this, &MainWindow::onLastFilterWithSettings);
    m->addSeparator();
    commandActions_.liquify =
        makeEntry(m, QStringLiteral("Li&quify..."), QStringLiteral("filter.liquify"), this, [this] {
            if (canvas_)
                canvas_->beginLiquify();
        });
    m->addSeparator();
    // One entry per filter kind, in the registry's order, handing a new filter from its
    // factory to the filter dialog.
    for (const FilterEntry& entry : kernelFilterRegistry())
        makeEntry(m, QStringLiteral("%1...").arg(entry.name), QString(), this,
                  [this, create = entry.create] { runFilterDialog(create()); });
    // Gives both repeat entries their first label and state. It also picks up a filter that was
    // set before the menu existed, when the update had returned early.
    updateLastFilterAction();
}

// The filter is stored before the update, which reads lastFilter_ for the label. Passing null
// clears the memory and disables both entries, unless they are pending.
void MainWindow::setLastFilter(std::shared_ptr<const Filter> filter) {
    lastFilter_ = std::move(filter);
    updateLastFilterAction();
}

void MainWindow::updateLastFilterAction() {
    if (!commandActions_.lastFilter)
        return;
    const bool has = lastFilter_ != nullptr;
    // The name is read only when a filter is held. One named Blur gives "&Last Filter (Blur)";
    // with none the label has no brackets. The text is replaced even while the command is pending,
    // as only the enabled state goes through the gate.
    commandActions_.lastFilter->setText(has ? QStringLiteral("&Last Filter (%1)").arg(lastFilter_->name())
                                            : QStringLiteral("&Last Filter"));
    setEnabledUnlessPending(commandActions_.lastFilter, has);
    setEnabledUnlessPending(commandActions_.lastFilterSettings, has);
}

} // namespace vesk
