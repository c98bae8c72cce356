/*
 * Edits the caller's settings record in place through one form, built once in the constructor. A
 * user's move goes from a widget's handler into the record, then through refreshAndNotify, which
 * updates the summary and emits `changed`. syncFromSettings runs the other way, from record to
 * widgets, with guard_ raised so that the handlers it sets off stop before they write. The mode
 * decides which sections are visible and how the colours are counted. The brightness curve is the
 * exception: it lives in the shared GrubPalette instance, not in the record.
 */
#include "ui/colour/quantise_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/grub_palette.h"
#include "core/limited_palette.h"
#include "ui/colour/ramp_strip.h"
#include "ui/widgets/wheel_blocker.h"

namespace vesk {

namespace {

// The layout has no parent yet, so the caller must hand it to addLayout or setLayout, which takes
// ownership.
QHBoxLayout* row() {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// Clamping keeps the shift within what the sliders can show: 3 bits give "8 lvl", and a stored 0
// reads "2 lvl" like 1.
QString levelsText(int bits) {
    return QStringLiteral("%1 lvl").arg(1 << std::clamp(bits, 1, 8));
}

// The slider counts in hundredths because QSlider holds only integers: 83 shows as "0.83".
QString curveText(int sliderValue) {
    return QString::number(double(sliderValue) / 100.0, 'f', 2);
}

// The clamp keeps the shift defined, since 62 is the highest shift taken here and 63 would reach
// the sign bit.
int64_t powerOfTwo(int bits) {
    return int64_t(1) << std::clamp(bits, 0, 62);
}

} // namespace

// The check boxes get their state before any signal is connected, so building the dialog does not
// emit `changed` for them. The other widgets are filled at the end by syncFromSettings, when their
// handlers exist but are held off by guard_.
QuantiseDialog::QuantiseDialog(QuantiseSettings* settings, const Colour& current, QWidget* parent)
    : QDialog(parent), settings_(settings), current_(current) {
    setWindowTitle(QStringLiteral("Quantise"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);

    onPick_ = new QCheckBox(QStringLiteral("Quantise on pick"));
    onPick_->setToolTip(QStringLiteral("Snap the colour set on the brush to what the target can display."));
    onPick_->setChecked(settings_->enabled);
    layout->addWidget(onPick_);
    show_ = new QCheckBox(QStringLiteral("Show quantised in picker"));
    show_->setToolTip(QStringLiteral("Render the wheel/sliders/popup colour picker in reachable bands."));
    show_->setChecked(settings_->show);
    layout->addWidget(show_);

    QHBoxLayout* modeRow = row();
    modeRow->addWidget(new QLabel(QStringLiteral("Mode:")));
    modeCombo_ = new QComboBox;
    modeCombo_->addItem(QStringLiteral("Bit depth"));
    // The order of insertion fixes the meaning of the combo's index: 0 is bit depth, 1 to n are
    // the palettes in list order, n + 1 is greyscale. onModeChanged and syncFromSettings both
    // compute with this layout and must change along with it.
    for (const LimitedPalette* palette : limitedPalettes())
        modeCombo_->addItem(QString::fromUtf8(palette->name()));
    modeCombo_->addItem(QStringLiteral("Greyscale"));
    modeRow->addWidget(modeCombo_, 1);
    layout->addLayout(modeRow);

    // Bit depth: presets over the three channel rows.
    bitDepthSection_ = new QWidget;
    auto* bitDepth = new QVBoxLayout(bitDepthSection_);
    bitDepth->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* presetRow = row();
    presetRow->addWidget(new QLabel(QStringLiteral("Preset:")));
    presets_ = new QButtonGroup(this);
    presets_->setExclusive(true);
    for (int bits = 1; bits <= 8; ++bits) {
        auto* button = new QPushButton(bits == 8 ? QStringLiteral("8bit") : QString::number(bits));
        button->setCheckable(true);
        button->setFixedWidth(bits == 8 ? 40 : 28);
        // The bit count serves as the button's id, so idClicked delivers the depth directly and a
        // button can be looked up by depth.
        presets_->addButton(button, bits);
        presetRow->addWidget(button);
    }
    presetRow->addStretch();
    bitDepth->addLayout(presetRow);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    addBitsRow(grid, 0, QStringLiteral("R"));
    addBitsRow(grid, 1, QStringLiteral("G"));
    addBitsRow(grid, 2, QStringLiteral("B"));
    bitDepth->addLayout(grid);
    layout->addWidget(bitDepthSection_);

    levelsSection_ = new QWidget;
    QHBoxLayout* levels = row();
    levelsSection_->setLayout(levels);
    levels->addWidget(new QLabel(QStringLiteral("Levels:")));
    levelsSlider_ = new QSlider(Qt::Horizontal);
    levelsSlider_->setRange(1, 8);
    levelsSlider_->setToolTip(
        QStringLiteral("Grey levels, as a bit depth. 1 is pure black and white; 8 is a full greyscale."));
    levels->addWidget(levelsSlider_, 1);
    levelsLabel_ = new QLabel(levelsText(1));
    levelsLabel_->setFixedWidth(56);
    levels->addWidget(levelsLabel_);
    layout->addWidget(levelsSection_);

    paletteSection_ = new QWidget;
    auto* palette = new QVBoxLayout(paletteSection_);
    palette->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* matchRow = row();
    matchRow->addWidget(new QLabel(QStringLiteral("Match:")));
    matchCombo_ = new QComboBox;
    matchCombo_->addItem(QStringLiteral("Nearest reachable colour"));
    matchCombo_->addItem(QStringLiteral("As the target converts it"));
    matchCombo_->setToolTip(QStringLiteral(
        "Nearest reachable: the closest colour the target can display - the smallest visible shift in RGB\n"
        "As the target converts it: what the colour set's encoding rules make of the colour.  Probably looks "
        "worse"));
    matchRow->addWidget(matchCombo_, 1);
    palette->addLayout(matchRow);
    brightnessRow_ = new QWidget;
    QHBoxLayout* brightness = row();
    brightnessRow_->setLayout(brightness);
    brightness->addWidget(new QLabel(QStringLiteral("Brightness curve:")));
    brightnessSlider_ = new QSlider(Qt::Horizontal);
    // Hundredths of the curve, 0.50 to 1.00; the handler clamps to the same limits.
    brightnessSlider_->setRange(50, 100);
    brightnessSlider_->setToolTip(QStringLiteral("Brightness curve setting"));
    brightness->addWidget(brightnessSlider_, 1);
    brightnessLabel_ = new QLabel;
    brightnessLabel_->setFixedWidth(34);
    brightness->addWidget(brightnessLabel_);
    palette->addWidget(brightnessRow_);
    palette->addWidget(new QLabel(QStringLiteral("Shading ramp for the current colour:")));
    rampStrip_ = new RampStrip;
    palette->addWidget(rampStrip_);
    rampText_ = new QLabel;
    rampText_->setWordWrap(true);
    palette->addWidget(rampText_);
    layout->addWidget(paletteSection_);

    countLabel_ = new QLabel;
    layout->addWidget(countLabel_);
    addFilter_ = new QPushButton(QStringLiteral("Add as layer filter"));
    addFilter_->setToolTip(QStringLiteral("Apply this same reduction to the whole active layer, as a "
                                          "non-destructive layer filter. It keeps a copy of these settings"));
    layout->addWidget(addFilter_);
    close_ = new QPushButton(QStringLiteral("Close"));
    layout->addWidget(close_);

    // The check boxes are never set while the guard is up, so they write without looking at it.
    connect(onPick_, &QCheckBox::toggled, this, [this](bool on) {
        settings_->enabled = on;
        emit changed();
    });
    connect(show_, &QCheckBox::toggled, this, [this](bool on) {
        settings_->show = on;
        emit changed();
    });
    // idClicked answers clicks and not setChecked, so syncPresetButtons can move the check mark
    // without starting a preset.
    connect(presets_, &QButtonGroup::idClicked, this, &QuantiseDialog::onPresetClicked);
    connect(levelsSlider_, &QSlider::valueChanged, this, [this](int value) {
        // The label is set before the guard is looked at, so it follows the slider even when code
        // moves it.
        levelsLabel_->setText(levelsText(value));
        if (guard_)
            return;
        settings_->greyBits = value;
        refreshAndNotify();
    });
    connect(matchCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (guard_)
            return;
        // Index 1 alone selects the rule; the other entry, and -1 for no selection, store 0.
        settings_->engineRule = index == 1 ? 1 : 0;
        refreshAndNotify();
    });
    connect(brightnessSlider_, &QSlider::valueChanged, this, [this](int value) {
        brightnessLabel_->setText(curveText(value));
        if (guard_)
            return;
        // The curve belongs to the process-wide palette: every user of it changes at once.
        const float curve = std::clamp(float(value) / 100.0f, 0.5f, 1.0f);
        GrubPalette& shared = GrubPalette::instance();
        // Rebuilding is skipped when the curve already has this value. It has to come before the
        // refresh, which reads the palette's cells for the ramp.
        if (curve != shared.gamma())
            shared.rebuild(curve);
        refreshAndNotify();
    });
    connect(modeCombo_, &QComboBox::currentIndexChanged, this, &QuantiseDialog::onModeChanged);
    // The signal carries the record by value, so edits made here afterwards do not reach the
    // receiver's copy.
    connect(addFilter_, &QPushButton::clicked, this, [this] { emit addAsLayerFilterRequested(*settings_); });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    syncFromSettings();
    ui::installWheelBlocker(this);
}

// `channel` is at once the grid row and the index into both arrays, so it must be 0, 1 or 2, in
// the order red, green, blue that the handler below reads.
void QuantiseDialog::addBitsRow(QGridLayout* grid, int channel, const QString& name) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(1, 8);
    slider->setFixedWidth(160);
    // setRange has already moved the slider from 0 to 1, and a later setValue(1) would emit
    // nothing, so the label has to start out right.
    auto* label = new QLabel(QStringLiteral("%1bit").arg(1));
    label->setFixedWidth(34);
    grid->addWidget(new QLabel(name), channel, 0);
    grid->addWidget(slider, channel, 1);
    grid->addWidget(label, channel, 2);
    channelSliders_[size_t(channel)] = slider;
    channelLabels_[size_t(channel)] = label;
    connect(slider, &QSlider::valueChanged, this, [this, label](int value) {
        label->setText(QStringLiteral("%1bit").arg(value));
        if (guard_)
            return;
        // All three channels are stored, whichever slider moved. A stored green of 12, shown as 8,
        // therefore becomes 8 as soon as red is moved.
        settings_->bitsR = channelSliders_[0]->value();
        settings_->bitsG = channelSliders_[1]->value();
        settings_->bitsB = channelSliders_[2]->value();
        syncPresetButtons();
        refreshAndNotify();
    });
}

QPushButton* QuantiseDialog::presetButton(int bits) const {
    return qobject_cast<QPushButton*>(presets_->button(bits));
}

// Moves all three sliders as a single edit. With the guard up, their handlers update only the
// labels; without it, each slider that moved would store a half-applied preset and emit `changed`
// by itself. The button group has already checked the clicked button, so the presets need no sync
// here.
void QuantiseDialog::onPresetClicked(int bits) {
    if (guard_)
        return;
    guard_ = true;
    for (QSlider* slider : channelSliders_)
        slider->setValue(bits);
    guard_ = false;
    settings_->bitsR = settings_->bitsG = settings_->bitsB = bits;
    refreshAndNotify();
}

// Checks the preset that equals all three channels, or none when they differ: 5, 5, 5 checks "5",
// while 5, 6, 5 leaves the row blank. It lowers guard_ at the end whatever its state was before,
// so a caller must not rely on the guard staying up across this call.
void QuantiseDialog::syncPresetButtons() {
    guard_ = true;
    // An exclusive group never lets its last checked button go.
    if (QAbstractButton* checked = presets_->checkedButton()) {
        presets_->setExclusive(false);
        checked->setChecked(false);
        presets_->setExclusive(true);
    }
    if (settings_->bitsR == settings_->bitsG && settings_->bitsG == settings_->bitsB)
        if (QAbstractButton* button = presets_->button(settings_->bitsR))
            button->setChecked(true);
    guard_ = false;
}

// With two palettes, index 0 is bit depth, 1 and 2 pick palettes[0] and palettes[1], and 3 is
// greyscale. Choosing bit depth or greyscale leaves the stored palette pointer alone; only the
// mode tells whether it applies.
void QuantiseDialog::onModeChanged(int index) {
    if (guard_)
        return;
    const auto& palettes = limitedPalettes();
    const int n = int(palettes.size());
    if (index == 0) {
        settings_->mode = 0;
    } else if (index == n + 1) {
        settings_->mode = 2;
    } else {
        // An index out of range, such as -1 for no selection, gives a null palette, and the mode
        // then falls back to bit depth.
        settings_->palette = index >= 1 && index <= n ? palettes[size_t(index - 1)] : nullptr;
        settings_->mode = settings_->palette ? 1 : 0;
    }
    updateVisibility();
    refreshAndNotify();
}

void QuantiseDialog::updateVisibility() {
    const int mode = settings_->mode;
    // A mode other than 1 and 2 counts as bit depth, as it does in syncFromSettings and
    // refreshSummary.
    bitDepthSection_->setVisible(mode != 1 && mode != 2);
    levelsSection_->setVisible(mode == 2);
    paletteSection_->setVisible(mode == 1);
    // Wrapping both ids in QByteArray compares their text; comparing the bare pointers would
    // depend on where the strings are stored.
    brightnessRow_->setVisible(mode == 1 && settings_->palette &&
                               QByteArray(settings_->palette->id()) == QByteArrayLiteral("grub"));
    // Hidden sections take no room in the layout, so the window is fitted again once all of them
    // are switched.
    adjustSize();
}

// Loads every widget but the check boxes from the record. The guard matters because each setter
// can fire its handler: unguarded, opening the dialog would write clamped values back, emit
// `changed`, and could rebuild the shared palette from a curve rounded to hundredths.
// syncPresetButtons comes after the guard is lowered because it raises and lowers it itself.
void QuantiseDialog::syncFromSettings() {
    guard_ = true;
    const auto& palettes = limitedPalettes();
    int modeIndex = 0;
    if (settings_->mode == 2) {
        modeIndex = int(palettes.size()) + 1;
    } else if (settings_->mode == 1 && settings_->palette) {
        // The palette is matched by address, so one that is not in the list shows as index 0,
        // while the record keeps its pointer.
        const auto it = std::find(palettes.begin(), palettes.end(), settings_->palette);
        modeIndex = it == palettes.end() ? 0 : int(it - palettes.begin()) + 1;
    }
    modeCombo_->setCurrentIndex(modeIndex);
    // Stored values outside 1..8 show clamped; they are written back only by a move.
    const int greyBits = std::clamp(settings_->greyBits, 1, 8);
    levelsSlider_->setValue(greyBits);
    levelsLabel_->setText(levelsText(greyBits));
    const int bits[] = {settings_->bitsR, settings_->bitsG, settings_->bitsB};
    for (size_t i = 0; i < 3; ++i)
        channelSliders_[i]->setValue(std::clamp(bits[i], 1, 8));
    // Rounded, because a float product can land just below the whole number and truncation would
    // then show one step too low.
    brightnessSlider_->setValue(int(std::lround(GrubPalette::instance().gamma() * 100.0f)));
    matchCombo_->setCurrentIndex(settings_->engineRule == 1 ? 1 : 0);
    // Set directly, because setValue emits nothing when the slider already stands at the value, as
    // with a curve of 0.50 and the slider at its minimum of 50.
    brightnessLabel_->setText(curveText(brightnessSlider_->value()));
    guard_ = false;
    syncPresetButtons();
    updateVisibility();
    refreshSummary();
}

// The summary is brought up to date first, so a listener to `changed` finds the dialog already
// showing the new state.
void QuantiseDialog::refreshAndNotify() {
    refreshSummary();
    emit changed();
}

// Works from the stored values, not from the sliders. setCurrentColour only stores its colour, so
// the ramp follows a new colour once this is called.
void QuantiseDialog::refreshSummary() {
    const QuantiseSettings& s = *settings_;
    int64_t count = 0;
    if (s.mode == 1 && s.palette)
        count = s.palette->colourCount();
    else if (s.mode == 2)
        count = powerOfTwo(s.greyBits);
    else
        count = powerOfTwo(s.bitsR) * powerOfTwo(s.bitsG) * powerOfTwo(s.bitsB);
    // Counts below a million are written out in full; 8 bits per channel give 16777216, shown as
    // "16.8M colours".
    countLabel_->setText(
        count < 1000000 ? QStringLiteral("%1 colours").arg(count)
                        : QStringLiteral("%1M colours").arg(QString::number(double(count) / 1e6, 'f', 1)));
    if (s.mode != 1 || !s.palette)
        return;
    // Only this palette type offers the cells a ramp is read from; for another one the strip and
    // its text are emptied, so that no earlier ramp stays behind.
    const auto* grub = dynamic_cast<const GrubPalette*>(s.palette);
    if (!grub) {
        rampStrip_->setColours({});
        rampText_->clear();
        return;
    }
    int h = 0, sat = 0, l = 0;
    // Finds the cell of the current colour. The loop then keeps its h and sat and walks through
    // all lightness steps; l itself appears only in the text.
    grub->cellOf(current_, h, sat, l);
    std::vector<Colour> ramp;
    ramp.reserve(GrubPalette::kLightness);
    for (int i = 0; i < GrubPalette::kLightness; ++i) {
        const uint32_t cell = grub->cells()[size_t(GrubPalette::cellIndex(h, sat, i))];
        // A cell packs red in bits 16 to 23, green in 8 to 15 and blue in the low byte: 0xFF8000
        // becomes 1.0, about 0.502 and 0.
        ramp.push_back(Colour{float((cell >> 16) & 0xFF) / 255.0f, float((cell >> 8) & 0xFF) / 255.0f,
                              float(cell & 0xFF) / 255.0f, 1.0f});
    }
    rampStrip_->setColours(std::move(ramp));
    const int distinct = grub->distinctSteps(current_);
    QString text = QStringLiteral("%1 of %2 steps distinct  (h%3 s%4 l%5)")
                       .arg(distinct)
                       .arg(GrubPalette::kLightness)
                       .arg(h)
                       .arg(sat)
                       .arg(l);
    // The limit is a fixed number of steps, not a share of kLightness: 63 distinct steps bring the
    // warning, 64 do not.
    if (distinct < 64)
        text += QStringLiteral(
            "\nThis colour shades coarsely - shadows and highlights on it will band together.");
    rampText_->setText(text);
}

} // namespace vesk
