// The user's own sliders and button bars on the canvas: made, merged, detached and removed
// here, their key lists kept in the store so they come back at the next start, and their
// buttons' commands run on the canvas.
#include "brush/brush_engine.h"
#include "brush/brush_settings.h"
#include "canvas/canvas_widget.h"
#include "canvas/pane_renderer.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "settings/stored_value.h"
#include "ui/brushes/brush_panel.h"
#include "ui/colour/colour_panel.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/modifier_panel_content.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_modifier_panel.h"
#include "ui/overlays/overlay_sets.h"
#include "ui/overlays/overlay_toast.h"
#include "ui/panels/tool_options_panel.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Both key lists sit inside the "overlay" group, beside the panels' own "overlay/<key>" groups, so
// wiping that group takes the lists too and they have to be saved again afterwards.
const QString kSliderIdsKey = QStringLiteral("overlay/sliderIds");
const QString kButtonBarIdsKey = QStringLiteral("overlay/buttonBarIds");
// The seed flags use a group of their own, "overlaySeed", so a reset that wipes "overlay" leaves
// them set and the next start does not seed a second time.
const QString kBrushSeedKey = QStringLiteral("overlaySeed/brushV2");
const QString kLassoSeedKey = QStringLiteral("overlaySeed/lassoPaintV4");
constexpr float kMaxBrushSize = 3000.0f;
constexpr int kOverlayToastMs = 4500;

// Each caller gets its own short-lived store object on the same user settings. QSettings cannot be
// copied, so this works by building the object straight into the caller's. A temporary used for
// one call writes its change out when it is destroyed.
QSettings openStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// Sets just the two placement fields, the rest keeping the defaults of OverlayLayout. It is a
// starting place: a layout stored under the panel's key wins over it when the panel is restored.
OverlayPanel::OverlayLayout defaultLayout(int edge, float along) {
    OverlayPanel::OverlayLayout l;
    l.edge = edge;
    l.along = along;
    return l;
}

// Tries the stem with 0, 1, 2 and so on and takes the first key no live panel holds, so gaps are
// filled: with slider0 and slider2 on the canvas the next key is slider1. The built-in keys, such
// as "sliderA", end in no number and cannot clash. Because keys are reused, a caller that wants a
// fresh panel must first erase what an earlier holder of the key left in the store.
template <typename Panel> QString nextFreeKey(const std::vector<Panel*>& panels, const QString& stem) {
    QSet<QString> used;
    for (const Panel* p : panels)
        used.insert(p->key);
    for (int i = 0;; ++i) {
        const QString key = stem + QString::number(i);
        if (!used.contains(key))
            return key;
    }
}

template <typename Panel> QStringList keysOf(const std::vector<Panel*>& panels) {
    QStringList keys;
    for (const Panel* p : panels)
        keys << p->key;
    return keys;
}

// The listed keys that still have a stored layout, without repeats.
QStringList restorableKeys(const QSettings& store, const QString& listKey) {
    // The "edge" entry serves as the sign that a layout was stored. A missing list reads as empty,
    // so a first start restores nothing. The repeat check matters because two panels under one key
    // would share one stored group.
    QStringList out;
    for (const QString& key : store.value(listKey).toStringList())
        if (!out.contains(key) && store.contains(QStringLiteral("overlay/") + key + QStringLiteral("/edge")))
            out << key;
    return out;
}

} // namespace

// Drops the whole group of one panel, its layout and any entries below it. The empty key has to be
// turned away, since "overlay/" would name the group of every panel and the key lists with it.
void removeOverlayPanelSettings(const QString& key) {
    if (key.isEmpty())
        return;
    openStore().remove(QStringLiteral("overlay/") + key);
}

// Makes the slider, enters it in both the window's list and the manager, and wires its signals. It
// neither erases the key's stored group nor saves the key list: callers that want the given lanes
// and place erase the group first, callers that restore leave it, and either kind saves the list
// once its panels stand.
OverlaySlider* MainWindow::createOverlaySlider(const QString& key, const QList<OverlaySlider::Attr>& lanes,
                                               int edge, float along) {
    auto* slider = new OverlaySlider(key, canvas_, lanes);
    overlaySliders_.push_back(slider);
    overlayManager_->add(slider, defaultLayout(edge, along));

    // Lanes, ranges and colour as the brush, the lasso paint bar and the painting colour stand.
    const auto syncSlider = [this, slider] {
        // The lambda runs again whenever the slider's lanes change, so it reads the engine at that
        // moment. The ramp is refreshed after the colour is set, as it is drawn for that colour.
        slider->syncFromBrush(canvas_->engine().settings, canvas_->engine().hueBlend);
        slider->setColour(canvas_->engine().colour);
        slider->refreshColourRamp();
        if (toolOptions_)
            slider->updateLaneRanges(toolOptions_->lassoPaintSettings());
    };
    connect(slider, &OverlaySlider::edited, this, &MainWindow::onOverlaySliderValue);
    connect(slider, &OverlaySlider::colourEdited, this, [this, slider](Colour colour) {
        // The slider's own hue and saturation go in as they are, so a grey keeps its hue.
        if (ColourPanel* panel = panels_.colourPanel) {
            // While the panel is itself being brought up to date, an edit coming back from the
            // slider is dropped whole. Passing it on would start a second round of colour changes
            // inside the first.
            if (panel->isSyncing())
                return;
            panel->setHsv(slider->hueCache(), slider->saturationCache(), slider->valueCache(), false);
        }
        onColourChanged(colour);
        syncSliderColours(colour);
    });
    // A lane that has just been added or exchanged holds no value of the brush, the bar or the
    // colour yet. The slider is synced first, then the others, and the colour goes last, through
    // the path that keeps the panel's hue.
    connect(slider, &OverlaySlider::attributeChanged, this, [this, syncSlider] {
        syncSlider();
        syncOverlaySliders();
        syncLassoSettingsToOverlays();
        if (canvas_)
            syncSliderColours(canvas_->engine().colour);
    });
    // Dropping one slider on another moves its lanes over. The lanes are read before the slider is
    // removed. A target that is no slider, a button bar for instance, makes the cast null and
    // leaves both panels as they were.
    connect(slider, &OverlayPanel::glueDropped, this, [this, slider](OverlayPanel* target) {
        auto* onto = qobject_cast<OverlaySlider*>(target);
        if (!onto)
            return;
        onto->addLanes(slider->laneAttrs());
        removeOverlaySlider(slider);
    });
    connect(slider, &OverlaySlider::laneDetached, this,
            [this, slider](OverlaySlider::Attr attr) { detachOverlaySliderLane(slider, attr); });
    connect(slider, &OverlaySlider::newSliderRequested, this, [this] { addOverlaySlider(); });
    connect(slider, &OverlaySlider::removeRequested, this, [this, slider] { removeOverlaySlider(slider); });
    syncSlider();
    return slider;
}

// The counterpart of createOverlaySlider, with the same contract: the caller decides about the
// stored group and saves the key list. The states are synced at the end, once the bar is in the
// list, because the sync walks that list.
OverlayButtonBar* MainWindow::createOverlayButtonBar(const QString& key,
                                                     const QList<OverlayButtonBar::Action>& actions, int edge,
                                                     float along) {
    auto* bar = new OverlayButtonBar(key, canvas_, actions);
    overlayButtonBars_.push_back(bar);
    overlayManager_->add(bar, defaultLayout(edge, along));
    // The states are read back after the command has run, so a button shows what the canvas did. A
    // command that was refused leaves the button as it was.
    connect(bar, &OverlayButtonBar::actionTriggered, this, [this](OverlayButtonBar::Action action) {
        runOverlayButtonAction(action);
        syncOverlayButtonStates();
    });
    connect(bar, &OverlayPanel::glueDropped, this,
            [this, bar](OverlayPanel* target) { mergeOverlayButtonBars(bar, target); });
    connect(bar, &OverlayButtonBar::buttonDetached, this,
            [this, bar](OverlayButtonBar::Action action) { detachOverlayButton(bar, action); });
    connect(bar, &OverlayButtonBar::newBarRequested, this, [this] { addOverlayButtonBar(); });
    connect(bar, &OverlayButtonBar::removeRequested, this, [this, bar] { removeOverlayButtonBar(bar); });
    // A button added from the bar's menu or by a merge starts unchecked: it shows its
    // option's state from the first frame, so its first click turns the option the right way.
    connect(bar, &OverlayPanel::layoutEdited, this, [this] { syncOverlayButtonStates(); });
    syncOverlayButtonStates();
    return bar;
}

QString MainWindow::nextOverlaySliderId() const {
    return nextFreeKey(overlaySliders_, QStringLiteral("slider"));
}

QString MainWindow::nextOverlayButtonBarId() const {
    return nextFreeKey(overlayButtonBars_, QStringLiteral("buttonBar"));
}

// Takes the slider out of the window's list, then the manager, and saves the shorter key list. A
// slider not in the list is ignored, so a second call does nothing. Its stored group stays behind,
// which is why a new panel that reuses the key erases it.
void MainWindow::removeOverlaySlider(OverlaySlider* slider) {
    const auto it = std::find(overlaySliders_.begin(), overlaySliders_.end(), slider);
    if (it == overlaySliders_.end())
        return;
    overlaySliders_.erase(it);
    // Out of the manager first: it must never hold a panel that is about to go.
    overlayManager_->remove(slider);
    slider->hide();
    // Removal is often asked for by a signal of the slider itself, from its menu or a drop.
    // Deleting it at once would destroy the sender while its signal is still running, so it goes
    // when control is back in the event loop.
    slider->deleteLater();
    saveOverlaySliderIds();
}

void MainWindow::removeOverlayButtonBar(OverlayButtonBar* bar) {
    const auto it = std::find(overlayButtonBars_.begin(), overlayButtonBars_.end(), bar);
    if (it == overlayButtonBars_.end())
        return;
    overlayButtonBars_.erase(it);
    overlayManager_->remove(bar);
    bar->hide();
    bar->deleteLater();
    saveOverlayButtonBarIds();
}

// Removes the panels that belong to this mode alone. Modes are bits: mode 0 gives mask 1 and mode
// 1 gives mask 2, so a panel shown in both has mask 3, equals neither and stays.
void MainWindow::removeOverlaysOfMode(int mode) {
    const int bit = 1 << mode;
    // Removing a panel erases it from the member list, which would break a loop over that list, so
    // the loop walks a copy.
    const std::vector<OverlaySlider*> sliders = overlaySliders_;
    for (OverlaySlider* s : sliders)
        if (s->effectiveModes() == bit)
            removeOverlaySlider(s);
    const std::vector<OverlayButtonBar*> bars = overlayButtonBars_;
    for (OverlayButtonBar* b : bars)
        if (b->effectiveModes() == bit)
            removeOverlayButtonBar(b);
}

// Writes the keys in list order, which is also the order in which the next start creates the
// panels. Call it after each change to the list: a panel whose key is missing here does not come
// back, even if its layout is stored.
void MainWindow::saveOverlaySliderIds() const {
    QSettings store = openStore();
    storeIfChanged(store, kSliderIdsKey, keysOf(overlaySliders_));
}

void MainWindow::saveOverlayButtonBarIds() const {
    QSettings store = openStore();
    storeIfChanged(store, kButtonBarIdsKey, keysOf(overlayButtonBars_));
}

// Ensures a slider with this key exists. With replace off, one already there is returned untouched
// and the lanes, edge and place passed in are ignored. With replace on, it is removed and made
// anew. Before a new one is made the key's group is erased, or the stored lanes and layout would
// win over the arguments.
OverlaySlider* MainWindow::findOrCreateOverlaySlider(const QString& key,
                                                     const QList<OverlaySlider::Attr>& lanes, int edge,
                                                     float along, bool replace) {
    for (OverlaySlider* s : overlaySliders_)
        if (s->key == key) {
            if (!replace)
                return s;
            removeOverlaySlider(s);
            // The removal has just erased an element of the list being walked, so the loop must
            // end here. Keys are unique in the list, and there is nothing more to find.
            break;
        }
    removeOverlayPanelSettings(key);
    return createOverlaySlider(key, lanes, edge, along);
}

// Adds to the target the actions it lacks and then removes the dropped bar. For example, Clone
// Stamp and Eraser receiving Eraser and Undo become Clone Stamp, Eraser, Undo. The dropped bar
// goes even when it brought nothing new, but a drop on itself or on a slider changes nothing.
void MainWindow::mergeOverlayButtonBars(OverlayButtonBar* dropped, OverlayPanel* target) {
    auto* onto = qobject_cast<OverlayButtonBar*>(target);
    if (!onto || onto == dropped)
        return;
    bool grew = false;
    for (OverlayButtonBar::Action action : dropped->actions()) {
        if (onto->actions().contains(action))
            continue;
        OverlayButtonBar::Button button;
        button.action = action;
        onto->buttons().push_back(button);
        grew = true;
    }
    // The bar needs its new size before it is laid out. The signal comes last, as its handler
    // syncs the checked states and so covers the buttons just added.
    if (grew) {
        onto->updateFixedSize();
        onto->applyLayout();
        emit onto->layoutEdited();
    }
    removeOverlayButtonBar(dropped);
}

OverlaySlider* MainWindow::addOverlaySlider() {
    const QString key = nextOverlaySliderId();
    // A stale group of a key used before would otherwise be picked up.
    removeOverlayPanelSettings(key);
    // The first lane suits the tool in hand: with the lasso paint overlays showing it is a lasso
    // lane, otherwise the brush size.
    const bool lasso = overlayManager_->mode() == OverlayPanel::LassoPaintMode;
    OverlaySlider* slider = createOverlaySlider(key, {lasso ? OverlaySlider::LassoFade : OverlaySlider::Size},
                                                OverlayPanel::Free, 0.5f);
    // The place is settled before anything is saved, so that the stored layout is the one on the
    // canvas. Both saves are needed, since a restore asks for the key in the list as well as the
    // layout in the store.
    slider->resnap();
    saveOverlaySliderIds();
    overlayManager_->save();
    return slider;
}

OverlayButtonBar* MainWindow::addOverlayButtonBar() {
    const QString key = nextOverlayButtonBarId();
    removeOverlayPanelSettings(key);
    OverlayButtonBar* bar =
        createOverlayButtonBar(key, {OverlayButtonBar::CloneStamp}, OverlayPanel::Free, 0.5f);
    bar->resnap();
    saveOverlayButtonBarIds();
    overlayManager_->save();
    return bar;
}

namespace {

// The detached panel keeps the source's mode mask, visibility and free place, set free.
void takeDetachedLayout(OverlayPanel* panel, const OverlayPanel* source) {
    // The whole layout is copied first and the edge overwritten after. The other way round, the
    // source's edge would come back and the new panel would dock on top of it.
    panel->layout = source->layout;
    panel->layout.edge = OverlayPanel::Free;
    panel->applyLayout();
    panel->updateVisibleForMode();
    panel->resnap();
}

} // namespace

// Makes a slider with the one lane under a new key and gives it the source's layout. The source's
// own lanes are not touched here. The layout is taken over before the saves, as creation has put
// the panel at a default place.
OverlaySlider* MainWindow::detachOverlaySliderLane(OverlaySlider* source, OverlaySlider::Attr attr) {
    const QString key = nextOverlaySliderId();
    removeOverlayPanelSettings(key);
    OverlaySlider* slider = createOverlaySlider(key, {attr}, OverlayPanel::Free, 0.5f);
    takeDetachedLayout(slider, source);
    saveOverlaySliderIds();
    overlayManager_->save();
    return slider;
}

OverlayButtonBar* MainWindow::detachOverlayButton(OverlayButtonBar* source, OverlayButtonBar::Action action) {
    const QString key = nextOverlayButtonBarId();
    removeOverlayPanelSettings(key);
    OverlayButtonBar* bar = createOverlayButtonBar(key, {action}, OverlayPanel::Free, 0.5f);
    takeDetachedLayout(bar, source);
    saveOverlayButtonBarIds();
    overlayManager_->save();
    return bar;
}

// Runs one button's command on the canvas. Where a panel owns the option its check box is toggled,
// so that the box, the canvas and the bars agree; the canvas is set directly when there is no such
// panel. Checked states are not updated here, which is left to the caller and to the canvas's
// signals.
void MainWindow::runOverlayButtonAction(OverlayButtonBar::Action action) {
    if (!canvas_)
        return;
    switch (action) {
    case OverlayButtonBar::CloneStamp:
        // The brush panel's box is the one choice: it rebuilds the brush from its controls.
        if (BrushPanel* panel = panels_.brushPanel; panel && panel->blendControls().cloneStamp) {
            panel->blendControls().cloneStamp->toggle();
        } else {
            canvas_->engine().settings.cloneStamp = !canvas_->engine().settings.cloneStamp;
            canvas_->update();
        }
        break;
    case OverlayButtonBar::SampleAllLayers:
        // The colour panel's box is the one choice; the canvas and the bar follow it.
        if (panels_.colourPanel)
            panels_.colourPanel->sampleAllLayersBox()->toggle();
        else
            canvas_->setSampleAllLayers(!canvas_->sampleAllLayersOn());
        break;
    case OverlayButtonBar::Eraser:
        canvas_->setEraserMode(!canvas_->isEraserMode());
        break;
    case OverlayButtonBar::Liquify:
        // The same button starts and ends the session: a second press finishes the edit in
        // progress. The targets have to be attached before the session begins, because it opens on
        // them.
        if (canvas_->isLiquifyActive()) {
            canvas_->finishActiveEdits();
        } else {
            attachMultiTargets();
            canvas_->beginLiquify();
        }
        break;
    case OverlayButtonBar::Undo:
        onUndo();
        break;
    case OverlayButtonBar::Redo:
        onRedo();
        break;
    case OverlayButtonBar::MirrorView:
        canvas_->setMirrored(!canvas_->isMirrored());
        break;
    case OverlayButtonBar::QuickMask:
        canvas_->toggleQuickMask();
        break;
    case OverlayButtonBar::MaskPreview:
        canvas_->toggleMaskPreview();
        break;
    case OverlayButtonBar::GreyscaleProof:
        toggleGreyscaleProof();
        break;
    default:
        break;
    }
}

// Copies the state of each option from the canvas to the buttons, in that direction alone, so it
// can be called from any change signal without running a command. Bars in which nothing changed
// are not repainted.
void MainWindow::syncOverlayButtonStates() {
    if (overlayButtonBars_.empty() || !canvas_)
        return;
    bool greyscale = false;
    // The proof flag belongs to the main pane's renderer and is read once for all bars. It stays
    // false if there is no renderer to hand to the lambda.
    withMainRenderer([&greyscale](PaneRenderer& r) { greyscale = r.greyscaleProof(); });
    for (OverlayButtonBar* bar : overlayButtonBars_) {
        bool changed = false;
        for (OverlayButtonBar::Button& b : bar->buttons()) {
            // Starting from the present state leaves buttons without a toggle unchanged, so they
            // cause no repaint.
            bool on = b.checked;
            switch (b.action) {
            case OverlayButtonBar::CloneStamp:
                on = canvas_->engine().settings.cloneStamp;
                break;
            case OverlayButtonBar::SampleAllLayers:
                on = canvas_->sampleAllLayersOn();
                break;
            case OverlayButtonBar::Eraser:
                on = canvas_->isEraserMode();
                break;
            case OverlayButtonBar::Liquify:
                on = canvas_->isLiquifyActive();
                break;
            case OverlayButtonBar::MirrorView:
                on = canvas_->isMirrored();
                break;
            case OverlayButtonBar::QuickMask:
                on = canvas_->isQuickMaskActive();
                break;
            case OverlayButtonBar::MaskPreview:
                on = canvas_->isMaskPreviewOn();
                break;
            case OverlayButtonBar::GreyscaleProof:
                on = greyscale;
                break;
            default: // Undo and Redo do not toggle
                break;
            }
            if (on != b.checked) {
                b.checked = on;
                changed = true;
            }
        }
        if (changed)
            bar->update();
    }
}

// Run at start-up, in a fixed order: restore the listed panels, seed what is missing, then save
// the lists and layouts. Seeding has to follow the restore because it looks at which panels are
// there, and the save has to follow both.
void MainWindow::restoreUserOverlays() {
    // The toggling buttons follow the canvas however its state changes.
    connect(canvas_, &CanvasWidget::eraserModeChanged, this, [this] { syncOverlayButtonStates(); });
    connect(canvas_, &CanvasWidget::liquifyModeChanged, this, [this] { syncOverlayButtonStates(); });
    connect(canvas_, &CanvasWidget::mirrorChanged, this, [this] { syncOverlayButtonStates(); });
    connect(canvas_, &CanvasWidget::quickMaskChanged, this, [this] { syncOverlayButtonStates(); });
    connect(canvas_, &CanvasWidget::maskPreviewChanged, this, [this] { syncOverlayButtonStates(); });

    QStringList barKeys;
    QStringList sliderKeys;
    {
        // Both lists are read and the store object closed before the first panel is made, so
        // nothing done while creating panels can alter the lists in use.
        const QSettings store = openStore();
        barKeys = restorableKeys(store, kButtonBarIdsKey);
        sliderKeys = restorableKeys(store, kSliderIdsKey);
    }
    // Each takes its stored layout and entries over these placeholders.
    for (const QString& key : barKeys)
        createOverlayButtonBar(key, {OverlayButtonBar::CloneStamp}, OverlayPanel::Free, 0.5f);
    for (const QString& key : sliderKeys)
        createOverlaySlider(key, {OverlaySlider::Size}, OverlayPanel::Free, 0.5f);

    // The built-in sets come once per installation: a painter who removed them keeps them
    // removed, and a mode that already has panels of its own is left as it is.
    const auto seedOnce = [this](const QString& seedKey, int mode, void (MainWindow::*seed)(bool)) {
        // The flag alone decides on later starts.
        if (openStore().value(seedKey, false).toBool())
            return;
        // The test counts sliders whose mask is this mode alone: a slider shown in both modes does
        // not hold the seeding back, and neither does a button bar, which the brush seed checks
        // for itself.
        if (overlayIdsForMode(mode).isEmpty())
            (this->*seed)(false);
        // Set also when the seeding was skipped. Otherwise a painter who later removed their last
        // slider of the mode would be given the built-in set at the next start.
        openStore().setValue(seedKey, true);
    };
    seedOnce(kBrushSeedKey, OverlayPanel::BrushMode, &MainWindow::seedBrushOverlays);
    seedOnce(kLassoSeedKey, OverlayPanel::LassoPaintMode, &MainWindow::seedLassoOverlays);

    // Keys listed without a stored layout leave the lists now.
    saveOverlaySliderIds();
    saveOverlayButtonBarIds();
    std::vector<OverlayPanel*> kept(overlaySliders_.begin(), overlaySliders_.end());
    kept.insert(kept.end(), overlayButtonBars_.begin(), overlayButtonBars_.end());
    overlayManager_->savePanels(kept);
}

// Puts up the built-in brush panels that are missing: a slider for size, opacity and flow, one for
// colour and a button bar. With replace on, the two sliders are made afresh even if their keys are
// in use. Saving the lists and layouts is left to the caller.
void MainWindow::seedBrushOverlays(bool replace) {
    if (!overlayManager_ || !canvas_)
        return;
    findOrCreateOverlaySlider(QStringLiteral("sliderA"),
                              {OverlaySlider::Size, OverlaySlider::Opacity, OverlaySlider::Flow},
                              OverlayPanel::Left, 0.5f, replace);

    // A painter who keeps a colour lane elsewhere needs no second colour slider.
    const bool hasColourLane =
        std::any_of(overlaySliders_.begin(), overlaySliders_.end(), [](OverlaySlider* s) {
            const QList<OverlaySlider::Attr> attrs = s->laneAttrs();
            return std::any_of(attrs.begin(), attrs.end(), isColourAttr);
        });
    if (!hasColourLane)
        findOrCreateOverlaySlider(QStringLiteral("sliderColour"),
                                  {OverlaySlider::Hue, OverlaySlider::Saturation, OverlaySlider::Value},
                                  OverlayPanel::Top, 0.5f, replace);

    const QString barKey = QStringLiteral("buttons");
    // One bar in brush mode is enough, whatever its buttons. The key is tested as well because the
    // bar called "buttons" may have been moved to the other mode, and a second bar with that key
    // would share its stored group.
    const bool hasBar =
        std::any_of(overlayButtonBars_.begin(), overlayButtonBars_.end(), [&](OverlayButtonBar* b) {
            return (b->effectiveModes() & (1 << OverlayPanel::BrushMode)) != 0 || b->key == barKey;
        });
    if (hasBar)
        return;
    removeOverlayPanelSettings(barKey);
    createOverlayButtonBar(
        barKey, {OverlayButtonBar::CloneStamp, OverlayButtonBar::Eraser, OverlayButtonBar::MirrorView},
        OverlayPanel::Right, 0.06f);
}

void MainWindow::seedLassoOverlays(bool replace) {
    if (!overlayManager_ || !canvas_)
        return;
    findOrCreateOverlaySlider(QStringLiteral("sliderLassoA"),
                              {OverlaySlider::LassoOpacity, OverlaySlider::LassoFade,
                               OverlaySlider::LassoStrength, OverlaySlider::LassoPressureMin},
                              OverlayPanel::Left, 0.5f, replace);
}

// Gives the keys of the sliders that belong to this mode alone; button bars are not included. A
// mode other than 0 or 1 gives an empty list, which also keeps the shift within its range.
QStringList MainWindow::overlayIdsForMode(int mode) const {
    QStringList ids;
    if (mode < 0 || mode > 1)
        return ids;
    for (const OverlaySlider* s : overlaySliders_)
        if (s->effectiveModes() == (1 << mode))
            ids << s->key;
    return ids;
}

void MainWindow::updateOverlayMode(ToolType tool) {
    if (!overlayManager_)
        return;
    // Each tool other than lasso paint uses the brush overlays. A change between two such tools
    // ends at the next test, with no panel moved or refreshed.
    const uint8_t mode =
        tool == ToolType::LassoPaint ? OverlayPanel::LassoPaintMode : OverlayPanel::BrushMode;
    if (mode == overlayManager_->mode())
        return;
    // The manager hands the mode to every panel, lets each decide whether it shows and moves
    // the shown ones out of each other's way.
    overlayManager_->setMode(mode);
    // The newly shown panels are brought up to date after the switch with what the brush, the
    // lasso bar and the colour hold now.
    syncOverlaySliders();
    syncLassoSettingsToOverlays();
    if (canvas_)
        syncSliderColours(canvas_->engine().colour);
}

void MainWindow::syncOverlaySliders() {
    if (canvas_)
        for (OverlaySlider* s : overlaySliders_)
            s->syncFromBrush(canvas_->engine().settings, canvas_->engine().hueBlend);
    syncOverlayButtonStates();
}

void MainWindow::syncLassoSettingsToOverlays() {
    if (!toolOptions_)
        return;
    const LassoPaintSettings settings = toolOptions_->lassoPaintSettings();
    for (OverlaySlider* s : overlaySliders_)
        s->updateLaneRanges(settings);
}

// Shows a colour on every slider. An RGB colour says nothing of the hue of a grey or a black, so
// where the colour panel stands at this same colour its hue, saturation and value are used
// instead. With the panel at a blue hue, saturation 0 and value 0.5, a grey of 0.5 matches and the
// sliders stay at blue.
void MainWindow::syncSliderColours(const Colour& colour) {
    const ColourPanel* panel = panels_.colourPanel;
    bool panelsOwn = false;
    if (panel) {
        // The panel's values are turned into a colour and compared channel by channel. The
        // tolerance of 0.001 absorbs rounding in the conversion, yet lies below one step of an
        // 8-bit channel, about 0.0039, so neighbouring 8-bit colours are told apart.
        const Colour own = Colour::fromHsv(panel->hue(), panel->saturation(), panel->value(), 1.0f);
        panelsOwn = std::abs(own.r - colour.r) <= 0.001f && std::abs(own.g - colour.g) <= 0.001f &&
                    std::abs(own.b - colour.b) <= 0.001f;
    }
    for (OverlaySlider* s : overlaySliders_) {
        // This branch implies that the panel exists, since the flag is set nowhere else. The
        // slider keeps its own alpha here, as the panel's three values carry none.
        if (panelsOwn) {
            // The panel's hue survives a grey and its saturation a black; the colour alone
            // carries neither.
            s->setColour(Colour::fromHsv(panel->hue(), panel->saturation(), panel->value(), s->colour().a));
            s->setHsvCache(panel->hue(), panel->saturation(), panel->value());
        } else {
            s->setColour(colour);
        }
        s->refreshColourRamp();
    }
}

// Takes one lane's new value to whoever owns it: hue blend to the colour panel, lasso lanes to the
// options bar, the rest to the brush. Values that are not finite are turned away first, because a
// NaN would pass through the clamps below and end up in the brush.
void MainWindow::onOverlaySliderValue(OverlaySlider::Attr attr, float value) {
    if (!canvas_ || !std::isfinite(value))
        return;
    // A challenge whose time ran out takes no more edits, from a slider neither.
    if (current_ && current_->limits.isTimeUp())
        return;

    // The slider works in whole percent. Adding 0.5 before the cut to int rounds to the nearest,
    // so 0.374 becomes 37 and 0.376 becomes 38.
    if (attr == OverlaySlider::HueBlend) {
        if (ColourPanel* panel = panels_.colourPanel)
            // The panel reports the new amount to the canvas itself.
            panel->hueBlendSlider()->setValue(std::clamp(int(value * 100.0f + 0.5f), 0, 100));
        syncOverlaySliders();
        return;
    }
    // The control's index is its distance from LassoOpacity, which gives 0 for that lane itself.
    // The lasso lanes must therefore stay in one run of the enum, in the order the options bar
    // uses.
    if (isLassoAttr(attr)) {
        if (toolOptions_)
            toolOptions_->setLassoControlValue(int(attr) - int(OverlaySlider::LassoOpacity), value);
        return;
    }

    const LimitedMode* limits = current_ ? &current_->limits : nullptr;
    // The edit is made on a copy and written back in one go further down, so a lane refused on the
    // way leaves the brush as it was.
    BrushSettings s = canvas_->engine().settings;
    switch (attr) {
    case OverlaySlider::Size: {
        if (limits && limits->blockBrushResize)
            return;
        // The minimum keeps its share of the size. With size 100 and minimum 25 the ratio is 0.25,
        // and a change to 40 gives a minimum of 10. A size of 0 would divide by zero, so the ratio
        // is then 0; the last clamp keeps the minimum from passing the size.
        const float oldSize = s.size;
        const float size = std::clamp(value, 1.0f, kMaxBrushSize);
        const float ratio = oldSize > 0.0f ? s.minSizePx / oldSize : 0.0f;
        s.minSizePx = std::clamp(ratio * size, 0.0f, size);
        s.size = size;
        break;
    }
    case OverlaySlider::Opacity:
        s.opacity = value;
        // The minimum may not lie above the maximum, so it is pulled down with it: at a minimum of
        // 0.6, a new opacity of 0.4 makes both 0.4. Raising the opacity again does not bring the
        // old minimum back. Flow below works the same way.
        s.opacityMin = std::min(s.opacityMin, value);
        break;
    case OverlaySlider::Flow:
        // Under this limit each flow edit is refused, whatever value it brings.
        if (limits && limits->blockFlowBelow100)
            return;
        s.flow = value;
        s.flowMin = std::min(s.flowMin, value);
        break;
    case OverlaySlider::Hardness:
        if (!s.tipSupportsHardness())
            return;
        s.setTipHardness(value);
        break;
    case OverlaySlider::Blend:
        s.blending = std::clamp(value, 0.0f, 1.0f);
        break;
    case OverlaySlider::BlendPersistence:
        s.persistence = std::clamp(value, 0.0f, 1.0f);
        break;
    default: // the colour lanes report through colourEdited
        return;
    }

    // The brush's own limits are applied last, so that they see the finished combination of
    // values. The panel and the sliders are then synced from the engine and show what was kept,
    // which may differ from the value asked for.
    s.applyLimits();
    canvas_->engine().settings = s;
    if (panels_.brushPanel)
        panels_.brushPanel->syncQuickControls(canvas_->engine().settings);
    syncOverlaySliders();
    canvas_->update();
    if (attr == OverlaySlider::Size)
        rememberBrushSize();
}

// Empties the modifier panel when the layer its editor works on is no longer in the current
// document. An editor that reports no layer is left open. The shared pointer keeps the layer alive
// for the lookup, even if the editor was its last holder.
void MainWindow::syncModifierPanel() {
    if (!modifierPanel_)
        return;
    auto* content = dynamic_cast<ModifierPanelContent*>(modifierPanel_->content());
    if (!content)
        return;
    const std::shared_ptr<Layer> target = content->state();
    if (!target)
        return;
    // An editor of a deleted layer, or of another document's, would edit what no one sees.
    if (!current_ || current_->layers->indexOf(target.get()) < 0)
        modifierPanel_->clearContent();
}

// Lets the open editor reload after its layer was changed from elsewhere. An editor of a different
// layer is left alone, while one that names no layer reloads on any change, as it cannot be told
// whether it is concerned.
void MainWindow::notifyModifierPanelDataChanged(Layer* changed) {
    if (!changed || !modifierPanel_)
        return;
    auto* content = dynamic_cast<ModifierPanelContent*>(modifierPanel_->content());
    if (!content)
        return;
    const std::shared_ptr<Layer> target = content->state();
    if (!target || target.get() == changed)
        content->syncFromLayer();
}

void MainWindow::onEditorHistoryChanged() {
    refreshLayerUi();
    updateWindowTitle();
}

// Ties the overlays to the sources of brush and colour changes. Call it once, after the canvas and
// the panels exist: a panel missing at that moment is not connected later, and a second call would
// run each lambda twice per change.
void MainWindow::connectOverlaySyncing() {
    if (!canvas_)
        return;
    connect(canvas_, &CanvasWidget::brushSettingsChanged, this, &MainWindow::syncOverlaySliders);
    // The tool change that swaps the overlays of the two modes is connected with the other
    // receivers of the canvas's tool change, in their order (main_window_wiring.cpp).
    for (auto sampled :
         {&CanvasWidget::colourPreview, &CanvasWidget::colourSampled, &CanvasWidget::colourSampledFinal})
        connect(canvas_, sampled, this, [this](Colour colour) { syncSliderColours(colour); });
    connect(canvas_, &CanvasWidget::hudColourPicked, this,
            [this](Colour colour) { syncSliderColours(colour); });
    if (BrushPanel* brushes = panels_.brushPanel) {
        connect(brushes, &BrushPanel::settingsChanged, this, &MainWindow::syncOverlaySliders);
        // A chosen preset and a brush type change reach the overlays among their other
        // receivers, in their order (main_window_brush_presets.cpp, main_window_docks.cpp).
    }
    if (ColourPanel* colours = panels_.colourPanel) {
        connect(colours, &ColourPanel::colourChanged, this,
                [this](Colour colour) { syncSliderColours(colour); });
        connect(colours, &ColourPanel::hueBlendChanged, this, &MainWindow::syncOverlaySliders);
        connect(colours, &ColourPanel::sampleAllLayersChanged, this, &MainWindow::syncOverlayButtonStates);
    }
    // The bar's lasso settings reach the overlays before the lasso docks reload
    // (main_window_lasso_settings.cpp).
    syncOverlaySliders();
    syncLassoSettingsToOverlays();
    syncSliderColours(canvas_->engine().colour);
}

namespace {

// The panels' modes as the menus name them, Brush first.
QString modeNames(int modes) {
    // The argument is a mask, not a mode: 1 and 2 give one name each, 3 gives both joined by a
    // comma, and 0 an empty text.
    QStringList names;
    for (int mode = 0; mode < 2; ++mode)
        if (modes & (1 << mode))
            names << overlaySetModeName(mode);
    return names.join(QStringLiteral(", "));
}

// A set's name shown as it is, never as a mnemonic.
QString menuText(const QString& name) {
    // Qt takes a single "&" in an action's text as the mark of a shortcut letter, so "Ink & Wash"
    // has to go in as "Ink && Wash". The copy is needed because replace changes the string in
    // place.
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// Exchanges the panels of one mode for those of a set. An empty or reserved name means the
// built-in set. A name that is not stored is reported before anything is removed, so the painter
// keeps the present panels.
void MainWindow::applyOverlaySet(int mode, const QString& name) {
    if (!overlayManager_)
        return;
    mode = mode == OverlayPanel::LassoPaintMode ? OverlayPanel::LassoPaintMode : OverlayPanel::BrushMode;
    const bool builtIn = name.isEmpty() || isReservedOverlaySetName(name);
    if (!builtIn && !overlaySetExists(mode, name)) {
        if (toast_)
            toast_->showMessage(QStringLiteral("No such overlay set: ") + name, kOverlayToastMs, QString());
        return;
    }

    // The old panels go before their stored groups are rewritten. The built-in way clears the
    // mode's layouts and seeds with replace on, so that a slider still holding a built-in key is
    // made anew.
    removeOverlaysOfMode(mode);
    if (builtIn) {
        overlayManager_->resetLayouts(mode);
        if (mode == OverlayPanel::LassoPaintMode)
            seedLassoOverlays(true);
        else
            seedBrushOverlays(true);
    } else {
        QStringList sliderIds;
        QStringList barIds;
        readOverlaySetIds(mode, name, sliderIds, barIds);
        // A panel of both modes that the set lists comes back from the set's copy instead.
        for (OverlaySlider* s : std::vector<OverlaySlider*>(overlaySliders_))
            if (sliderIds.contains(s->key))
                removeOverlaySlider(s);
        for (OverlayButtonBar* b : std::vector<OverlayButtonBar*>(overlayButtonBars_))
            if (barIds.contains(b->key))
                removeOverlayButtonBar(b);
        // The set is copied into the store before any panel is made, since the new panels read
        // their groups as they are created. Panels still standing in this mode, those shared with
        // the other mode, reread theirs. The groups must not be erased here as they are for a new
        // panel: they hold the set.
        overlayManager_->loadOverlaySet(mode, name, sliderIds, barIds);
        overlayManager_->reloadLayouts(overlayManager_->panelsForMode(mode));
        // Each takes its lanes or buttons and its place from the copied group.
        for (const QString& key : sliderIds)
            createOverlaySlider(key, {}, OverlayPanel::Free, 0.5f);
        for (const QString& key : barIds)
            createOverlayButtonBar(key, {}, OverlayPanel::Free, 0.5f);
    }

    // Creating panels saves nothing, so the lists and layouts are stored once the exchange is
    // complete. The syncs follow, because the sliders have come with lanes from the set.
    saveOverlaySliderIds();
    saveOverlayButtonBarIds();
    overlayManager_->save();
    syncOverlaySliders();
    syncLassoSettingsToOverlays();
    if (canvas_)
        syncSliderColours(canvas_->engine().colour);
    // Both texts go in with one call to arg, which fills the places in a single pass. A set name
    // that itself contains "%1" or "%2" is shown as typed.
    if (toast_)
        toast_->showMessage(QStringLiteral("%1 overlays: %2")
                                .arg(overlaySetModeName(mode), builtIn ? QStringLiteral("Default") : name),
                            kOverlayToastMs, QString());
}

// Asks for a name and stores the mode's panels under it. Cancelling, a name of blanks alone, a
// reserved name, one with a separator or a refused overwrite each end it with nothing written.
void MainWindow::saveOverlaySetAs(int mode) {
    if (!overlayManager_)
        return;
    mode = mode == OverlayPanel::LassoPaintMode ? OverlayPanel::LassoPaintMode : OverlayPanel::BrushMode;
    const QString modeName = overlaySetModeName(mode);
    QString name;
    if (!askForText(QStringLiteral("Save %1 Overlay Set").arg(modeName), QStringLiteral("Set name:"), name))
        return;
    // Trimming comes before the checks, so that " Default " is recognised as the reserved name and
    // two sets cannot differ merely by blanks at the ends.
    name = name.trimmed();
    if (name.isEmpty())
        return;
    const QString title = QStringLiteral("Save Overlay Set");
    if (isReservedOverlaySetName(name)) {
        showMessageBox(QMessageBox::Warning, title,
                       QStringLiteral("\"Default\" is reserved for the built-in layout. Pick another name."));
        return;
    }
    // The store would read "/" (and a backslash on some platforms) as a group: the set would be
    // listed under its first part with nothing in it, and choosing it would clear the mode.
    if (overlaySetNameHasSeparator(name)) {
        showMessageBox(QMessageBox::Warning, title,
                       QStringLiteral("An overlay set name cannot contain \"/\" or \"\\\"."));
        return;
    }
    if (overlaySetExists(mode, name) &&
        showMessageBox(QMessageBox::Question, title,
                       QStringLiteral("An overlay set named \"%1\" already exists for %2. Overwrite it?")
                           .arg(name, modeName),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;

    saveOverlaySliderIds();
    saveOverlayButtonBarIds();
    // Bars are chosen by the same rule as the sliders: the mask must equal this mode's bit, so a
    // panel shown in both modes does not go into the set.
    const int bit = 1 << mode;
    QStringList barIds;
    for (const OverlayButtonBar* b : overlayButtonBars_)
        if (b->effectiveModes() == bit)
            barIds << b->key;
    overlayManager_->saveOverlaySet(mode, name, overlayIdsForMode(mode), barIds);
    if (toast_)
        toast_->showMessage(QStringLiteral("Saved %1 overlays: %2").arg(modeName, name), kOverlayToastMs,
                            QString());
}

// Asks first, with No as the default answer, then removes the stored set. The panels on the canvas
// are not touched here, even if they came from that set.
void MainWindow::deleteOverlaySet(int mode, const QString& name) {
    mode = mode == OverlayPanel::LassoPaintMode ? OverlayPanel::LassoPaintMode : OverlayPanel::BrushMode;
    if (showMessageBox(
            QMessageBox::Question, QStringLiteral("Delete Overlay Set"),
            QStringLiteral("Delete the %1 overlay set \"%2\"?").arg(overlaySetModeName(mode), name),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    removeOverlaySet(mode, name);
    if (toast_)
        toast_->showMessage(QStringLiteral("Deleted overlay set: ") + name, kOverlayToastMs, QString());
}

// Builds the menu anew from the present panels and sets, so it has to run again to show later
// changes. With no manager the menu is left empty.
void MainWindow::buildOverlayMenu(QMenu* menu) {
    if (!menu)
        return;
    menu->clear();
    if (!overlayManager_)
        return;
    OverlayManager* manager = overlayManager_;

    QAction* enabled = menu->addAction(QStringLiteral("Enabled"));
    enabled->setCheckable(true);
    // The state is set before the signal is connected. In the other order, filling the menu would
    // itself fire toggled and run the handler; the panel entries below keep the same order.
    enabled->setChecked(manager->enabled());
    connect(enabled, &QAction::toggled, manager, &OverlayManager::setEnabled);

    menu->addSeparator();
    const int current = manager->mode();
    // Panels of both modes are listed, and one that does not belong to the current mode has its
    // modes named in brackets. The check mark shows the panel's own visible flag, so a checked
    // panel may still be off the canvas until its mode comes up.
    for (OverlayPanel* panel : manager->panels()) {
        QString text = panel->title;
        const int modes = panel->effectiveModes();
        if (!(modes & (1 << current)))
            text += QStringLiteral("  (") + modeNames(modes) + QLatin1Char(')');
        QAction* entry = menu->addAction(menuText(text));
        entry->setCheckable(true);
        entry->setChecked(panel->layout.visible);
        // The menu can outlive a panel, so the pointer is a guarded one that turns null when the
        // panel is deleted. The flag is set before the visibility is worked out from it.
        connect(entry, &QAction::toggled, panel, [p = QPointer<OverlayPanel>(panel)](bool on) {
            if (!p)
                return;
            p->layout.visible = on;
            p->updateVisibleForMode();
            emit p->layoutEdited();
        });
    }

    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Add Slider")), &QAction::triggered, this,
            [this] { addOverlaySlider(); });
    connect(menu->addAction(QStringLiteral("Add Button Bar")), &QAction::triggered, this,
            [this] { addOverlayButtonBar(); });
    connect(menu->addAction(QStringLiteral("Reset Overlay Layout")), &QAction::triggered, this,
            &MainWindow::resetOverlayLayout);

    menu->addSeparator();
    QMenu* sets = menu->addMenu(QStringLiteral("Overlay Sets"));
    bool anySaved = false;
    for (int mode = 0; mode < 2; ++mode) {
        sets->addSection(overlaySetModeName(mode) +
                         (mode == current ? QStringLiteral("  (current tool)") : QString()));
        // An empty name stands for the built-in set, which is why "Default" is checked then. The
        // group makes the entries exclude one another, and each mode has its own group, so a
        // choice in one does not uncheck the other's.
        const QString chosen = currentOverlaySetName(mode);
        // One choice per mode, the current one checked.
        auto* group = new QActionGroup(sets);
        QAction* builtIn = sets->addAction(QStringLiteral("Default"));
        builtIn->setCheckable(true);
        builtIn->setChecked(chosen.isEmpty());
        group->addAction(builtIn);
        // These entries use triggered, which fires on a choice by the user and not on setChecked,
        // so marking the current set does not apply it again. Choosing the set already checked
        // does apply it again, which brings back its saved layout.
        connect(builtIn, &QAction::triggered, this, [this, mode] { applyOverlaySet(mode, QString()); });
        const QStringList names = overlaySetNames(mode);
        anySaved = anySaved || !names.isEmpty();
        for (const QString& name : names) {
            QAction* entry = sets->addAction(menuText(name));
            entry->setCheckable(true);
            entry->setChecked(name == chosen);
            group->addAction(entry);
            connect(entry, &QAction::triggered, this, [this, mode, name] { applyOverlaySet(mode, name); });
        }
        connect(sets->addAction(QStringLiteral("Save %1 Layout as Set...").arg(overlaySetModeName(mode))),
                &QAction::triggered, this, [this, mode] { saveOverlaySetAs(mode); });
    }
    // With no set stored for either mode the "Delete Set" menu would be empty, so it is left out.
    if (!anySaved)
        return;
    sets->addSeparator();
    QMenu* remove = sets->addMenu(QStringLiteral("Delete Set"));
    for (int mode = 0; mode < 2; ++mode) {
        const QStringList names = overlaySetNames(mode);
        if (names.isEmpty())
            continue;
        remove->addSection(overlaySetModeName(mode));
        for (const QString& name : names)
            connect(remove->addAction(menuText(name)), &QAction::triggered, this,
                    [this, mode, name] { deleteOverlaySet(mode, name); });
    }
}

// Returns both modes to the built-in panels, those shared by the two modes included. The panels go
// first, then the store is wiped, then the seeds are made, so that no old panel or layout can
// carry over.
void MainWindow::resetOverlayLayout() {
    if (!overlayManager_)
        return;
    for (OverlaySlider* s : std::vector<OverlaySlider*>(overlaySliders_))
        removeOverlaySlider(s);
    for (OverlayButtonBar* b : std::vector<OverlayButtonBar*>(overlayButtonBars_))
        removeOverlayButtonBar(b);
    // Group "overlay" goes whole, lane sets and the modifier panel's size with it; the saved
    // overlay sets live outside it and stay.
    overlayManager_->resetAll();
    seedBrushOverlays(true);
    seedLassoOverlays(true);
    // An empty name marks the built-in set as the current one, so that the menu checks "Default"
    // for both modes. The key lists were wiped with their group and are written again below.
    setCurrentOverlaySetName(OverlayPanel::BrushMode, QString());
    setCurrentOverlaySetName(OverlayPanel::LassoPaintMode, QString());
    saveOverlaySliderIds();
    saveOverlayButtonBarIds();
    overlayManager_->save();
    syncOverlaySliders();
    syncLassoSettingsToOverlays();
    if (canvas_)
        syncSliderColours(canvas_->engine().colour);
}

} // namespace vesk
