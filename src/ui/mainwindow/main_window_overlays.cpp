// The user's own sliders and button bars on the canvas: made, merged, detached and removed
// here, their key lists kept in the store so they come back at the next start, and their
// buttons' commands run on the canvas.
#include "canvas/canvas_widget.h"
#include "canvas/pane_renderer.h"
#include "ui/brushes/brush_panel.h"
#include "ui/colour/colour_panel.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/panels/tool_options_panel.h"

#include <QCheckBox>
#include <QSet>
#include <QSettings>

#include <algorithm>

namespace vesk {

namespace {

const QString kSliderIdsKey = QStringLiteral("overlay/sliderIds");
const QString kButtonBarIdsKey = QStringLiteral("overlay/buttonBarIds");

QSettings openStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

OverlayPanel::OverlayLayout defaultLayout(int edge, float along) {
    OverlayPanel::OverlayLayout l;
    l.edge = edge;
    l.along = along;
    return l;
}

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
    QStringList out;
    for (const QString& key : store.value(listKey).toStringList())
        if (!out.contains(key) && store.contains(QStringLiteral("overlay/") + key + QStringLiteral("/edge")))
            out << key;
    return out;
}

} // namespace

void removeOverlayPanelSettings(const QString& key) {
    if (key.isEmpty())
        return;
    openStore().remove(QStringLiteral("overlay/") + key);
}

OverlaySlider* MainWindow::createOverlaySlider(const QString& key, const QList<OverlaySlider::Attr>& lanes,
                                               int edge, float along) {
    auto* slider = new OverlaySlider(key, canvas_, lanes);
    overlaySliders_.push_back(slider);
    overlayManager_->add(slider, defaultLayout(edge, along));

    // Lanes, ranges and colour as the brush, the lasso paint bar and the painting colour stand.
    const auto syncSlider = [this, slider] {
        slider->syncFromBrush(canvas_->engine().settings, canvas_->engine().hueBlend);
        slider->setColour(canvas_->engine().colour);
        slider->refreshColourRamp();
        if (toolOptions_)
            slider->updateLaneRanges(toolOptions_->lassoPaintSettings());
    };
    // Brush and lasso paint values are applied to the brush and the bar by the overlay syncing
    // of the window, which connects OverlaySlider::edited when it lands.
    connect(slider, &OverlaySlider::colourEdited, this, [this](Colour colour) {
        // The colour panel takes the slider's hue, saturation and value here once it is in
        // this build; the other sliders follow through the window's colour syncing.
        onColourChanged(colour);
    });
    connect(slider, &OverlaySlider::attributeChanged, this, syncSlider);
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

OverlayButtonBar* MainWindow::createOverlayButtonBar(const QString& key,
                                                     const QList<OverlayButtonBar::Action>& actions, int edge,
                                                     float along) {
    auto* bar = new OverlayButtonBar(key, canvas_, actions);
    overlayButtonBars_.push_back(bar);
    overlayManager_->add(bar, defaultLayout(edge, along));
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
    syncOverlayButtonStates();
    return bar;
}

QString MainWindow::nextOverlaySliderId() const {
    return nextFreeKey(overlaySliders_, QStringLiteral("slider"));
}

QString MainWindow::nextOverlayButtonBarId() const {
    return nextFreeKey(overlayButtonBars_, QStringLiteral("buttonBar"));
}

void MainWindow::removeOverlaySlider(OverlaySlider* slider) {
    const auto it = std::find(overlaySliders_.begin(), overlaySliders_.end(), slider);
    if (it == overlaySliders_.end())
        return;
    overlaySliders_.erase(it);
    // Out of the manager first: it must never hold a panel that is about to go.
    overlayManager_->remove(slider);
    slider->hide();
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

void MainWindow::removeOverlaysOfMode(int mode) {
    const int bit = 1 << mode;
    const std::vector<OverlaySlider*> sliders = overlaySliders_;
    for (OverlaySlider* s : sliders)
        if (s->effectiveModes() == bit)
            removeOverlaySlider(s);
    const std::vector<OverlayButtonBar*> bars = overlayButtonBars_;
    for (OverlayButtonBar* b : bars)
        if (b->effectiveModes() == bit)
            removeOverlayButtonBar(b);
}

void MainWindow::saveOverlaySliderIds() const {
    openStore().setValue(kSliderIdsKey, keysOf(overlaySliders_));
}

void MainWindow::saveOverlayButtonBarIds() const {
    openStore().setValue(kButtonBarIdsKey, keysOf(overlayButtonBars_));
}

OverlaySlider* MainWindow::findOrCreateOverlaySlider(const QString& key,
                                                     const QList<OverlaySlider::Attr>& lanes, int edge,
                                                     float along, bool replace) {
    for (OverlaySlider* s : overlaySliders_)
        if (s->key == key) {
            if (!replace)
                return s;
            removeOverlaySlider(s);
            break;
        }
    removeOverlayPanelSettings(key);
    return createOverlaySlider(key, lanes, edge, along);
}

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
    const bool lasso = overlayManager_->mode() == OverlayPanel::LassoPaintMode;
    OverlaySlider* slider = createOverlaySlider(key, {lasso ? OverlaySlider::LassoFade : OverlaySlider::Size},
                                                OverlayPanel::Free, 0.5f);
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
    panel->layout = source->layout;
    panel->layout.edge = OverlayPanel::Free;
    panel->applyLayout();
    panel->updateVisibleForMode();
    panel->resnap();
}

} // namespace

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

void MainWindow::syncOverlayButtonStates() {
    if (overlayButtonBars_.empty() || !canvas_)
        return;
    bool greyscale = false;
    withMainRenderer([&greyscale](PaneRenderer& r) { greyscale = r.greyscaleProof(); });
    for (OverlayButtonBar* bar : overlayButtonBars_) {
        bool changed = false;
        for (OverlayButtonBar::Button& b : bar->buttons()) {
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
        const QSettings store = openStore();
        barKeys = restorableKeys(store, kButtonBarIdsKey);
        sliderKeys = restorableKeys(store, kSliderIdsKey);
    }
    // Each takes its stored layout and entries over these placeholders.
    for (const QString& key : barKeys)
        createOverlayButtonBar(key, {OverlayButtonBar::CloneStamp}, OverlayPanel::Free, 0.5f);
    for (const QString& key : sliderKeys)
        createOverlaySlider(key, {OverlaySlider::Size}, OverlayPanel::Free, 0.5f);

    // The built-in arrangements of each mode are seeded here, once per installation, when the
    // window's overlay sets are in this build.

    // Keys listed without a stored layout leave the lists now.
    saveOverlaySliderIds();
    saveOverlayButtonBarIds();
    for (OverlaySlider* s : overlaySliders_)
        overlayManager_->savePanel(s);
    for (OverlayButtonBar* b : overlayButtonBars_)
        overlayManager_->savePanel(b);
}

} // namespace vesk
