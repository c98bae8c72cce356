// The colour panel's construction, its lower rows (picker size, hue blend, eyedropper options)
// and the entry points through which the colour comes in and goes out.
#include "ui/colour/colour_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "settings/app_settings.h"
#include "tools/eyedropper_size.h"
#include "ui/colour/colour_wheel.h"
#include "ui/colour/fg_bg_widget.h"
#include "ui/colour/limited_palette_widget.h"
#include "ui/colour/quantise_dialog.h"
#include "ui/colour/recent_colours_widget.h"
#include "ui/colour/wheel_area.h"
#include "ui/gradient/gradient_slider.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/widgets/reset_buttons.h"
#include "ui/widgets/slider_group_block.h"
#include "ui/widgets/transparent_grip.h"

namespace vesk {

namespace {

// This name and the next select the store that the constructor reads the hue blend from and
// setHueBlend writes it to. Changing either one leaves values already saved behind.
const QString kOrganisation = QStringLiteral("Quorrin Studios");
const QString kApplication = QStringLiteral("Vesk Paint");
const QString kHueBlendKey = QStringLiteral("colourPanel/hueBlend");

constexpr int kHudSizeDefault = 350;
// These become the item data of the size list. setSampleSize looks sizes up there, so a snapped
// size that is not listed here leaves the selection as it was.
constexpr int kSampleSizes[] = {1, 3, 5, 11, 31, 51, 101};

const char* const kHueBlendTip =
    "How much a blending brush bends more towards mixing hues for a bit more vibrant colour.\n"
    "Full complementary pairs will still pass over mid greys, but other closer hues will keep a bit more "
    "saturation\n"
    "for hopefully a more colourful looking result in your paintings.  Fully desaturated whites/greys/blacks "
    "aren't changed.";

const char* const kSampleSizeTip = "The square of pixels the eyedropper averages around the point you\n"
                                   "sample.\n\n"
                                   "Point Sample takes the single pixel under the cursor,\n"
                                   "averages even out noise/texture/brush grain";

// A label, a slider and a spin box mirroring each other, and the reset button.
struct SliderRow {
    QSlider* slider;
    QSpinBox* spin;
};

// `start` is both the first value and the one the reset button returns to. Slider and spin box set
// each other, and this settles because setValue emits only on a real change and both have the same
// range, so neither clamps what the other sends.
SliderRow addSliderRow(QWidget* panel, QVBoxLayout* layout, const QString& label, int minimum, int maximum,
                       int start, const QString& suffix, const QString& resetTip, const QString& tooltip) {
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(label);
    auto* slider = new QSlider(Qt::Horizontal);
    // The range must come before the value: with Qt's default of 0 to 99, a start of 350 would be
    // cut to 99.
    slider->setRange(minimum, maximum);
    slider->setValue(start);
    auto* spin = new QSpinBox;
    spin->setRange(minimum, maximum);
    spin->setValue(start);
    spin->setSuffix(suffix);
    spin->setFixedWidth(70);
    QObject::connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    QObject::connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    if (!tooltip.isEmpty())
        for (QWidget* w :
             {static_cast<QWidget*>(caption), static_cast<QWidget*>(slider), static_cast<QWidget*>(spin)})
            w->setToolTip(tooltip);
    row->addWidget(caption);
    row->addWidget(slider, 1);
    row->addWidget(spin);
    row->addWidget(ui::makeSliderResetButton(panel, slider, start, resetTip));
    layout->addLayout(row);
    return {slider, spin};
}

} // namespace

// The order matters here: the controls are built, then filled from the held colour, then
// connected, and the saved choices are loaded near the end. Values set before their connections
// exist are not announced by the panel.
ColourPanel::ColourPanel(QWidget* parent) : QWidget(parent) {
    mainLayout_ = new QVBoxLayout(this);
    mainLayout_->setContentsMargins(4, 4, 4, 4);

    limitedPalette_ = new LimitedPaletteWidget(this);
    limitedPalette_->hide();
    mainLayout_->addWidget(limitedPalette_);

    body_ = new QWidget(this);
    body_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    columnLayout_ = new QVBoxLayout(body_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(2);
    // The stretch gives spare height to the body; inside it the wheel area, the only stretched
    // item, takes it in turn.
    mainLayout_->addWidget(body_, 1);

    wheel_ = new ColourWheel;
    fgBg_ = new FgBgWidget;
    wheelArea_ = new WheelArea(wheel_, fgBg_, body_);
    columnLayout_->addWidget(wheelArea_, 1);

    topRow_ = new QWidget(body_);
    topRow_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    topRowLayout_ = new QHBoxLayout(topRow_);
    topRowLayout_->setContentsMargins(0, 0, 0, 0);
    topRowLayout_->setSpacing(4);
    topRowLayout_->addStretch();
    topRow_->hide();
    columnLayout_->addWidget(topRow_);

    QList<GutterLabel> hsvRows;
    // The group and its row list have to be made before the block that receives both, so the build
    // call and the block's construction cannot change places.
    hsvGroup_ = buildHsvGroup(hsvRows);
    hsvBlock_ = new SliderGroupBlock(QStringLiteral("HSV"), hsvGroup_, hsvRows, body_);
    QList<GutterLabel> rgbRows;
    rgbGroup_ = buildRgbGroup(rgbRows);
    rgbBlock_ = new SliderGroupBlock(QStringLiteral("RGB"), rgbGroup_, rgbRows, body_);
    QList<GutterLabel> labRows;
    labGroup_ = buildLabGroup(labRows);
    labBlock_ = new SliderGroupBlock(QStringLiteral("Lab"), labGroup_, labRows, body_);
    // The starting order; loadGroupOrder runs later, once the blocks are in the layout and
    // connected.
    blockOrder_ = {hsvBlock_, rgbBlock_, labBlock_};
    for (SliderGroupBlock* block : blockOrder_) {
        block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        columnLayout_->addWidget(block);
    }

    recent_ = new RecentColoursWidget(body_);
    columnLayout_->addWidget(recent_);

    // Not added to a layout, so it takes up no room among the blocks. It ignores the mouse so that
    // it cannot take events from what lies under it.
    dropIndicator_ = new QWidget(body_);
    dropIndicator_->setAutoFillBackground(true);
    QPalette indicatorPalette = dropIndicator_->palette();
    indicatorPalette.setColor(QPalette::Window, QColor(120, 170, 255));
    dropIndicator_->setPalette(indicatorPalette);
    dropIndicator_->setFixedHeight(2);
    dropIndicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dropIndicator_->hide();

    // Must run before the connections below, which use the sliders, check box and size list it
    // creates.
    buildMoreControls();
    mainLayout_->addWidget(moreControls_);

    bottomSpacer_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    mainLayout_->addItem(bottomSpacer_);

    resizeGrip_ = new TransparentGrip(this);
    resizeGrip_->setToolTip(tr("Drag to resize"));
    resizeGrip_->setFixedSize(16, 16);
    resizeGrip_->hide();

    // The controls start from the colour the panel holds (black) with ramps to match.
    syncing_ = true;
    // Filling the controls can make them emit. While syncing_ is set, setColour and setHsv return
    // at once, so none of that comes back as a user's change.
    syncFromHsv();
    syncing_ = false;

    connect(limitedPalette_, &LimitedPaletteWidget::colourClicked, this,
            [this](Colour c) { setColour(c, true); });
    // The colour is read at the click and not when connecting, so it is the one last given to
    // setForegroundBackground.
    connect(fgBg_, &FgBgWidget::fgClicked, this, [this] { setColour(fgBg_->foreground, true); });
    connect(fgBg_, &FgBgWidget::bgClicked, this, [this] { setColour(fgBg_->background, true); });
    connect(wheelArea_->quantiseButton(), &QToolButton::clicked, this, &ColourPanel::openQuantiseDialog);
    connect(wheelArea_->cycleButton(), &QToolButton::clicked, wheel_, &ColourWheel::cycleMode);
    connect(wheel_, &ColourWheel::modeChanged, this, [this](ColourWheel::Mode mode) {
        // The action is checked for null because the mode can change while there is none; the flag
        // is then false.
        emit popupWheelModeChanged(int(mode),
                                   popupMatchesWheelAction_ && popupMatchesWheelAction_->isChecked());
    });
    // Passes the wheel's components on directly rather than going through a colour, which would
    // lose the hue of a grey and the saturation of black.
    connect(wheel_, &ColourWheel::colourChanged, this,
            [this] { setHsv(wheel_->hue(), wheel_->saturation(), wheel_->value(), true); });
    for (SliderGroupBlock* block : blockOrder_) {
        // Each connection holds the block itself and not its position, so it stays right when the
        // blocks are reordered.
        connect(block, &SliderGroupBlock::dragBegan, this, [this, block] { beginBlockDrag(block); });
        connect(block, &SliderGroupBlock::dragMoved, this, &ColourPanel::moveBlockDrag);
        connect(block, &SliderGroupBlock::dragEnded, this, &ColourPanel::endBlockDrag);
    }
    connect(recent_, &RecentColoursWidget::colourClicked, this, [this](Colour c) { setColour(c, true); });
    connect(hudSizeSlider_, &QSlider::valueChanged, this,
            [this](int v) { emit hudPickerSizeChanged(float(v)); });
    // Only the slider is connected. A change in the spin box arrives through it by mirroring, so
    // each change is saved and announced once.
    connect(hueBlendSlider_, &QSlider::valueChanged, this, &ColourPanel::setHueBlend);
    connect(sampleAllLayers_, &QCheckBox::toggled, this, &ColourPanel::sampleAllLayersChanged);
    // The tooltip names the eyedropper's key, so it is rebuilt whenever a binding changes.
    connect(&ShortcutRegistry::instance(), &ShortcutRegistry::bindingChanged, this,
            &ColourPanel::rebuildSampleAllLayersTooltip);
    // The stored size is shown first, so that showing it writes nothing back.
    setSampleSize(AppSettings::instance().eyedropperSampleSize());
    connect(sampleSizeCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The guard is set while setSampleSize moves the selection; without it, a size coming from
        // the settings would be written straight back. An index of -1 means nothing is selected
        // and there is no size to store.
        if (sampleSizeGuard_ || index < 0)
            return;
        AppSettings::instance().setEyedropperSampleSize(sampleSizeCombo_->itemData(index).toInt());
    });
    connect(&AppSettings::instance(), &AppSettings::eyedropperSampleSizeChanged, this,
            &ColourPanel::setSampleSize);

    buildOptionsMenu();
    loadVisibility();
    loadGroupOrder();
    // The stored hue blend is shown without announcing it: nothing changed at start-up.
    const int hueBlend =
        std::clamp(QSettings(kOrganisation, kApplication).value(kHueBlendKey, 0).toInt(), 0, 100);
    // With both controls blocked, the mirroring between them is silent too, so each has to be
    // given the value itself.
    const QSignalBlocker blockSlider(hueBlendSlider_);
    const QSignalBlocker blockSpin(hueBlendSpin_);
    hueBlendSlider_->setValue(hueBlend);
    hueBlendSpin_->setValue(hueBlend);
}

ColourPanel::~ColourPanel() = default;

void ColourPanel::buildMoreControls() {
    moreControls_ = new QWidget(this);
    auto* layout = new QVBoxLayout(moreControls_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(8);
    const SliderRow hud =
        addSliderRow(this, layout, QStringLiteral("HUD Size"), 100, 1200, kHudSizeDefault,
                     QStringLiteral("px"), tr("Reset to %1px").arg(kHudSizeDefault), QString());
    hudSizeSlider_ = hud.slider;
    hudSizeSpin_ = hud.spin;
    const SliderRow blend =
        addSliderRow(this, layout, QStringLiteral("Hue Blend"), 0, 100, 0, QStringLiteral("%"),
                     tr("Reset to 0%"), QString::fromUtf8(kHueBlendTip));
    hueBlendSlider_ = blend.slider;
    hueBlendSpin_ = blend.spin;
    layout->addSpacing(4);

    sampleAllLayers_ = new QCheckBox(QStringLiteral("Sample All Layers"), moreControls_);
    // Set before the constructor connects `toggled`, so this starting state is not announced
    // through sampleAllLayersChanged.
    sampleAllLayers_->setChecked(true);
    rebuildSampleAllLayersTooltip();
    layout->addWidget(sampleAllLayers_);

    auto* sizeRow = new QHBoxLayout;
    auto* sizeLabel = new QLabel(QStringLiteral("Sample Size"));
    sampleSizeCombo_ = new QComboBox;
    // The pixel size travels as item data, since the index says nothing about it: index 3 stands
    // for 11.
    for (int size : kSampleSizes)
        sampleSizeCombo_->addItem(
            size == 1 ? QStringLiteral("Point Sample") : QStringLiteral("%1 by %1 Average").arg(size), size);
    const QString sizeTip = QString::fromUtf8(kSampleSizeTip);
    sizeLabel->setToolTip(sizeTip);
    sampleSizeCombo_->setToolTip(sizeTip);
    sizeRow->addWidget(sizeLabel);
    sizeRow->addWidget(sampleSizeCombo_, 1);
    layout->addLayout(sizeRow);
}

void ColourPanel::setHueBlend(int value) {
    // The store keeps the whole percentage while listeners get a fraction: 35 is saved as 35 and
    // sent as 0.35.
    QSettings(kOrganisation, kApplication).setValue(kHueBlendKey, value);
    emit hueBlendChanged(float(value) / 100.0f);
}

void ColourPanel::rebuildSampleAllLayersTooltip() {
    // Leaves quietly when there is no check box to describe yet.
    if (!sampleAllLayers_)
        return;
    const QString key = ShortcutRegistry::instance()
                            .keyFor(QStringLiteral("tool.eyedropper"))
                            .toString(QKeySequence::NativeText);
    // With the tool bound to I, the hint reads "Alt+click, or hold I"; without a binding only the
    // Alt+click part remains.
    const QString hint =
        key.isEmpty() ? QStringLiteral("Alt+click") : QStringLiteral("Alt+click, or hold %1").arg(key);
    sampleAllLayers_->setToolTip(QStringLiteral("When checked, the eyedropper (%1) samples from all\n"
                                                "visible layers instead of just the active layer.")
                                     .arg(hint));
}

int ColourPanel::nearestSampleSize(int n) {
    return eyedropper::snapSampleSize(n);
}

// Shows a size without storing it. The value is snapped first, because findData needs an exact
// match with a listed size.
void ColourPanel::setSampleSize(int n) {
    const int index = sampleSizeCombo_->findData(nearestSampleSize(n));
    if (index < 0)
        return;
    sampleSizeGuard_ = true;
    sampleSizeCombo_->setCurrentIndex(index);
    sampleSizeGuard_ = false;
}

// For colours that arrive as RGB. A call made while the controls are being filled is dropped,
// which breaks the loop from control to panel and back.
void ColourPanel::setColour(const Colour& colour, bool emitChange) {
    if (syncing_)
        return;
    syncing_ = true;
    const Colour::Hsv hsv = colour.toHsv();
    value_ = hsv.v;
    // Black has no saturation and a grey has no hue, so the last meaningful ones are kept.
    // Example: with hue 200 and saturation 0.6, setting a mid grey gives saturation 0 and value
    // 0.5 but keeps hue 200; setting black changes only the value. Raising the value or saturation
    // again then returns to the earlier hue.
    if (hsv.v > 0.0001f)
        saturation_ = hsv.s;
    if (hsv.s > 0.0001f && hsv.v > 0.0001f)
        hue_ = hsv.h;
    syncFromHsv();
    syncing_ = false;
    // Sent after syncing_ is cleared, so a listener that answers with setColour or setHsv is not
    // ignored.
    if (emitChange)
        emitColour();
}

// Stores the components as given, without setColour's tests for black and grey, because the caller
// already knows the hue. They are not clamped here, so callers must pass values in range.
void ColourPanel::setHsv(float hue, float saturation, float value, bool emitChange) {
    if (syncing_)
        return;
    hue_ = hue;
    saturation_ = saturation;
    value_ = value;
    syncing_ = true;
    syncFromHsv();
    syncing_ = false;
    if (emitChange)
        emitColour();
}

// Rebuilt from the stored components, never the caller's colour: alpha is always 1.
void ColourPanel::emitColour() {
    Colour c = Colour::fromHsv(hue_, saturation_, value_, 1.0f);
    // Quantising changes only what goes out. The stored components stay exact, so switching it off
    // brings back the colour that was picked.
    if (quantise_.enabled)
        c = quantise_.quantise(c);
    emit colourChanged(c);
}

// Pushes the stored components to the wheel, the spin boxes, an open quantise dialog and the
// slider strips. Callers set syncing_ around it; otherwise the spin boxes' signals could feed
// their rounded numbers back into the exact components.
void ColourPanel::syncFromHsv() {
    colour_ = Colour::fromHsv(hue_, saturation_, value_, 1.0f);
    // The wheel re-renders only the parts that show a component that moved.
    wheel_->setHsv(hue_, saturation_, value_);
    const auto put = [this](Row row, double v) {
        // A row without a spin box is skipped. Values are rounded for display only: a saturation
        // of 0.256 shows as 26 while saturation_ stays 0.256.
        if (QSpinBox* spin = spins_[size_t(row)])
            spin->setValue(int(std::lround(v)));
    };
    put(H, hue_);
    put(S, saturation_ * 100.0);
    put(V, value_ * 100.0);
    put(R, colour_.r * 255.0);
    put(G, colour_.g * 255.0);
    put(B, colour_.b * 255.0);
    const Colour::Lab lab = colour_.toLab();
    put(L, lab.L);
    put(LabA, lab.a);
    put(LabB, lab.b);
    put(K, value_ * 100.0);
    // A hidden dialog is not kept up to date; openQuantiseDialog refreshes it before showing it.
    if (quantiseDialog_ && quantiseDialog_->isVisible()) {
        quantiseDialog_->setCurrentColour(colour_);
        quantiseDialog_->refreshSummary();
    }
    refreshSliderStrips();
}

// Changes only the two swatches. The panel's own colour stays as it is and no signal is sent.
void ColourPanel::setForegroundBackground(const Colour& foreground, const Colour& background) {
    fgBg_->foreground = foreground;
    fgBg_->background = background;
    fgBg_->update();
}

void ColourPanel::onQuantiseChanged() {
    // Mode 2 counts as greyscale as soon as it affects either the output (`enabled`) or the
    // display (`show`).
    const bool greyscale = quantise_.mode == 2 && (quantise_.enabled || quantise_.show);
    if (greyscale != quantiseGreyscale_) {
        quantiseGreyscale_ = greyscale;
        // Two causes can ask for greyscale and either is enough. If maskGreyscale_ is set and the
        // mode changes from 2 to 1, `greyscale` turns false but the panel stays greyscale.
        setGreyscaleOnly(maskGreyscale_ || greyscale);
    }
    if (quantise_.show) {
        // The lambda reads quantise_ each time it is called, so the wheel follows later changes to
        // the settings.
        wheel_->setDisplayTransform([this](const Colour& c) { return quantise_.quantise(c); });
    } else {
        wheel_->setDisplayTransform({});
    }
    refreshSliderStrips();
    if (quantiseDialog_) {
        quantiseDialog_->setCurrentColour(Colour::fromHsv(hue_, saturation_, value_, 1.0f));
        quantiseDialog_->refreshSummary();
    }
    // The picked colour has not moved, but its quantised form may have, so it is sent again.
    // Listeners receive the colour before the settings.
    emitColour();
    emit quantiseSettingsChanged(quantise_);
}

// Made once and kept: closing only hides it, so every control stays as the user left it.
void ColourPanel::openQuantiseDialog() {
    const Colour current = Colour::fromHsv(hue_, saturation_, value_, 1.0f);
    if (!quantiseDialog_) {
        // The dialog is given a pointer to quantise_, the same settings emitColour reads, so
        // onQuantiseChanged takes no values and works from the member.
        quantiseDialog_ = new QuantiseDialog(&quantise_, current, this);
        connect(quantiseDialog_, &QuantiseDialog::changed, this, &ColourPanel::onQuantiseChanged);
        connect(quantiseDialog_, &QuantiseDialog::addAsLayerFilterRequested, this,
                &ColourPanel::addQuantiseAsLayerFilter);
    }
    quantiseDialog_->setCurrentColour(current);
    quantiseDialog_->refreshSummary();
    quantiseDialog_->show();
    // Showing does nothing for a dialog that is already open, so these calls bring one hidden
    // behind other windows to the front.
    quantiseDialog_->raise();
    quantiseDialog_->activateWindow();
}

} // namespace vesk
