// The right-hand column of the texture editor: one group per section, in the order the column
// shows them. Live controls end in refreshPreview; baking buttons run the one bake sequence.
#include "ui/textures/texture_editor_dialog.h"

#include "brush/texture_image_ops.h"
#include "ui/colour/screen_eyedropper.h"
#include "ui/dialogs/colour_prompt.h"
#include "ui/textures/texture_editor_swatches.h"
#include "ui/textures/texture_tile_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk {

namespace {

// The matte presets, in the order of their swatches (ids 10 to 12).
const std::array<QColor, 3> kMatteColourPresets = {QColor(0xff, 0xff, 0xff), QColor(0x00, 0x00, 0x00),
                                                   QColor(0x80, 0x80, 0x80)};

// Limits of the two resize spins, and of the side that the constrain option works out.
constexpr int kMinEdge = 4;
constexpr int kMaxEdge = 4096;

// Comparing rgba() means 8 bits a channel, so a picked colour that differs from a preset only in
// QColor's finer internal precision still counts as that preset.
bool isCustomMatteColour(const QColor& colour) {
    return std::none_of(kMatteColourPresets.begin(), kMatteColourPresets.end(),
                        [&](const QColor& preset) { return preset.rgba() == colour.rgba(); });
}

// The group has no parent here; it gets one through the column's layout, which also places it in
// call order.
QGroupBox* addGroup(QVBoxLayout* column, const QString& title, const char* objectName) {
    auto* group = new QGroupBox(title);
    group->setObjectName(QLatin1String(objectName));
    column->addWidget(group);
    return group;
}

// The button is created without a parent, so the caller has to add it to a layout that belongs to
// a widget.
QPushButton* makeButton(const QString& text, const char* objectName, const QString& tooltip = QString()) {
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(objectName));
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
    return button;
}

// The largest power of two not above the side, but at least 16.
int powerOfTwoBelow(int side) {
    // Doubles while the next power still fits: 300 climbs from 16 to 256 and stops because 512 is
    // too large. A side below 16, say 10, comes back as 16, so small sides grow.
    int power = 16;
    while (power * 2 <= side)
        power *= 2;
    return power;
}

} // namespace

// Each doubling is worth 25 slider steps: 200 % gives log2(2) * 25 + 50 = 75. The lower bound of 1
// keeps the logarithm defined for zero or negative input, and the clamp holds percentages outside
// 25 to 400 at the ends of the slider.
int scalePercentToSlider(int percent) {
    const long position = std::lround(std::log2(std::max(1, percent) / 100.0) * 25.0 + 50.0);
    return int(std::clamp(position, 0L, 100L));
}

// The inverse of the mapping above, rounded to a whole percentage. The slider has 101 positions
// for 376 percentages, so a round trip is not exact: 210 % maps to position 77, and position 77
// maps back to 211 %.
int scaleSliderToPercent(int position) {
    return int(std::lround(std::pow(2.0, (position - 50) / 25.0) * 100.0));
}

// Adds a row of name, slider and value text to the layout, returns the slider and hands the value
// label out through valueLabel, which must not be null. The label is filled in once; keeping it in
// step with the slider is left to the caller's valueChanged handler.
QSlider* TextureEditorDialog::addSliderRow(QBoxLayout* layout, const QString& label, int minimum, int maximum,
                                           int value, QLabel** valueLabel) {
    auto* row = new QHBoxLayout;
    auto* name = new QLabel(label);
    name->setMinimumWidth(64);
    row->addWidget(name);
    auto* slider = new QSlider(Qt::Horizontal);
    // The range comes before the value, since a slider clamps a new value to the range it has at
    // that time.
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    row->addWidget(slider, 1);
    auto* text = new QLabel(QString::number(value));
    text->setMinimumWidth(34);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(text);
    layout->addLayout(row);
    *valueLabel = text;
    return slider;
}

// --- Name

void TextureEditorDialog::buildNameRow(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Name:")));
    nameEdit_ = new QLineEdit;
    nameEdit_->setObjectName(QStringLiteral("nameEdit"));
    row->addWidget(nameEdit_, 1);
    sizeLabel_ = new QLabel;
    sizeLabel_->setObjectName(QStringLiteral("sizeLabel"));
    sizeLabel_->setStyleSheet(QStringLiteral("color: #999999;"));
    row->addWidget(sizeLabel_);
    column->addLayout(row);
    // Puts the row with the Adjustments and Filters buttons directly below the name row.
    buildAdjustmentsMenu(column);
}

// --- Adjust with the matte row

void TextureEditorDialog::buildAdjustSection(QVBoxLayout* column) {
    // The tone controls only change what the preview is composed from; the base image stays as it
    // is until a bake. Each slider handler updates its own label first and then refreshes.
    QGroupBox* group = addGroup(column, QStringLiteral("Adjust"), "adjustGroup");
    auto* layout = new QVBoxLayout(group);
    brightnessSlider_ =
        addSliderRow(layout, QStringLiteral("Brightness"), -100, 100, 0, &brightnessValueLabel_);
    brightnessSlider_->setObjectName(QStringLiteral("brightnessSlider"));
    brightnessValueLabel_->setObjectName(QStringLiteral("brightnessValueLabel"));
    connect(brightnessSlider_, &QSlider::valueChanged, this, [this](int value) {
        brightnessValueLabel_->setText(QString::number(value));
        refreshPreview();
    });
    contrastSlider_ = addSliderRow(layout, QStringLiteral("Contrast"), -100, 100, 0, &contrastValueLabel_);
    contrastSlider_->setObjectName(QStringLiteral("contrastSlider"));
    contrastValueLabel_->setObjectName(QStringLiteral("contrastValueLabel"));
    connect(contrastSlider_, &QSlider::valueChanged, this, [this](int value) {
        contrastValueLabel_->setText(QString::number(value));
        refreshPreview();
    });

    invertColoursCheck_ = new QCheckBox(QStringLiteral("Invert colours"));
    invertColoursCheck_->setObjectName(QStringLiteral("invertColoursCheck"));
    // The signal's bool is dropped, as refreshPreview takes no argument and composePreview reads
    // the controls themselves.
    connect(invertColoursCheck_, &QCheckBox::toggled, this, &TextureEditorDialog::refreshPreview);
    layout->addWidget(invertColoursCheck_);
    invertValuesCheck_ = new QCheckBox(QStringLiteral("Invert values"));
    invertValuesCheck_->setObjectName(QStringLiteral("invertValuesCheck"));
    connect(invertValuesCheck_, &QCheckBox::toggled, this, &TextureEditorDialog::refreshPreview);
    layout->addWidget(invertValuesCheck_);
    greyscaleCheck_ = new QCheckBox(QStringLiteral("Greyscale"));
    greyscaleCheck_->setObjectName(QStringLiteral("greyscaleCheck"));
    greyscaleCheck_->setToolTip(QStringLiteral("Note: no alpha channel in greyscale mode textures"));
    // Unlike the invert boxes, this one goes through a handler of its own, because greyscale also
    // affects which matte choices are allowed. The preview refresh comes at the end of
    // syncMatteControls.
    connect(greyscaleCheck_, &QCheckBox::toggled, this, &TextureEditorDialog::onGreyscaleToggled);
    layout->addWidget(greyscaleCheck_);

    // Has to follow the creation of greyscaleCheck_, which syncMatteControls reads at the end of
    // buildMatteRow.
    buildMatteRow(layout);
}

// The button ids form a small protocol shared with onMatteButtonClicked and syncMatteControls: 0
// is no matte, 1 the custom colour, and 10 upwards the presets by index. A change to the numbering
// has to be made in all three.
void TextureEditorDialog::buildMatteRow(QBoxLayout* group) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Matte:")));
    matteGroup_ = new QButtonGroup(this);
    matteGroup_->setObjectName(QStringLiteral("matteGroup"));
    matteGroup_->setExclusive(true);
    matteNoneButton_ =
        textureswatch::makeSwatchButton(matteGroup_, textureswatch::makeNoneIcon(), 0, QString());
    matteNoneButton_->setObjectName(QStringLiteral("matteNoneButton"));
    row->addWidget(matteNoneButton_);
    for (int i = 0; i < int(kMatteColourPresets.size()); ++i) {
        QToolButton* swatch = textureswatch::makeSwatchButton(
            matteGroup_, textureswatch::makeColourSwatchIcon(kMatteColourPresets[size_t(i)]), 10 + i,
            QString());
        swatch->setObjectName(QStringLiteral("mattePresetButton"));
        row->addWidget(swatch);
    }
    // Outside the group: a one-shot action, never the checked one.
    QToolButton* pipette = textureswatch::makeSwatchButton(
        nullptr, textureswatch::makeEyedropperIcon(), -1,
        QStringLiteral("Pick a matte(bg) colour from anywhere on screen/texture"));
    pipette->setObjectName(QStringLiteral("mattePickButton"));
    connect(pipette, &QToolButton::clicked, this, &TextureEditorDialog::pickMatteFromScreen);
    row->addWidget(pipette);
    matteCustomButton_ = textureswatch::makeSwatchButton(
        matteGroup_, textureswatch::makeCustomColourIcon(matteColour_, isCustomMatteColour(matteColour_)), 1,
        QStringLiteral("Custom colour..."));
    matteCustomButton_->setObjectName(QStringLiteral("matteCustomButton"));
    row->addWidget(matteCustomButton_);
    row->addStretch();
    flattenButton_ = makeButton(QStringLiteral("Flatten"), "flattenButton",
                                QStringLiteral("Merges any transparency onto chosen matte colour"));
    flattenButton_->setStyleSheet(QStringLiteral("QPushButton { padding-left: 0px; padding-right: 0px; }"));
    // An empty transform makes the bake merge the live values alone. That covers all of them, so
    // offset, scale, band and tone are baked along with the matte. Without a matte the click does
    // nothing and leaves no undo entry.
    connect(flattenButton_, &QPushButton::clicked, this, [this] {
        if (matteMode_ != 0)
            bake({});
    });
    row->addWidget(flattenButton_);
    group->addLayout(row);
    // idClicked answers to clicks and not to setChecked, so the checks made in syncMatteControls
    // do not come back here.
    connect(matteGroup_, &QButtonGroup::idClicked, this, &TextureEditorDialog::onMatteButtonClicked);
    // Brings the checked swatch, the button states and the preview in line with the initial matte
    // mode and colour.
    syncMatteControls();
}

void TextureEditorDialog::onGreyscaleToggled(bool on) {
    // A greyscale texture has no alpha: its transparency needs a background, white unless chosen.
    if (on && matteMode_ == 0) {
        // The colour is reset along with the mode, so a matte chosen earlier and then switched off
        // does not return here. A matte already in use is left alone, and switching greyscale off
        // again does not remove the one set here.
        matteColour_ = QColor(255, 255, 255);
        matteMode_ = 1;
    }
    // Runs in both directions, since the "none" swatch has to be disabled or enabled again and the
    // preview has to follow the checkbox.
    syncMatteControls();
}

// Turns a swatch click into matteMode_ and matteColour_. By the time this runs the exclusive group
// has already checked the clicked button, so even a refused or cancelled choice goes on to
// syncMatteControls, which moves the check back to the swatch matching the real state.
void TextureEditorDialog::onMatteButtonClicked(int id) {
    if (id == 0) {
        // Greyscale needs a background, so "none" is ignored while it is on.
        if (!greyscaleCheck_->isChecked())
            matteMode_ = 0;
    } else if (id == 1) {
        const QColor chosen = ui::askForColour(matteColour_, this, QStringLiteral("Matte Colour"), false);
        // A cancelled colour prompt gives an invalid colour; mode and colour then both stay as
        // they were.
        if (chosen.isValid()) {
            matteColour_ = chosen;
            matteMode_ = 1;
        }
    } else if (id >= 10 && id < 10 + int(kMatteColourPresets.size())) {
        // Preset ids carry the array index: id 12 gives index 2, the mid grey.
        matteColour_ = kMatteColourPresets[size_t(id - 10)];
        matteMode_ = 1;
    } else {
        return;
    }
    syncMatteControls();
}

// The one place that derives the matte widgets from matteMode_, matteColour_ and the greyscale
// box. Code that changes any of these calls it afterwards; it also refreshes the preview, so
// callers need no refresh of their own.
void TextureEditorDialog::syncMatteControls() {
    matteCustomButton_->setIcon(
        textureswatch::makeCustomColourIcon(matteColour_, isCustomMatteColour(matteColour_)));
    // Starts from the custom swatch and looks for something more exact. Mode 0 selects id 0; black
    // in mode 1 matches preset index 1 and gives id 11; a colour that is no preset stays at id 1.
    int checked = 1;
    if (matteMode_ != 1) {
        checked = 0;
    } else {
        for (int i = 0; i < int(kMatteColourPresets.size()); ++i)
            if (kMatteColourPresets[size_t(i)].rgba() == matteColour_.rgba()) {
                checked = 10 + i;
                break;
            }
    }
    // The group stays silent while the check is moved by code. The earlier blocking state is put
    // back afterwards, not simply switched off, so a caller that had already blocked the group
    // keeps it blocked.
    const bool blocked = matteGroup_->blockSignals(true);
    if (QAbstractButton* button = matteGroup_->button(checked))
        button->setChecked(true);
    matteGroup_->blockSignals(blocked);
    // Flatten needs a matte to merge onto, so it is available in mode 1 only.
    flattenButton_->setEnabled(matteMode_ == 1);
    matteNoneButton_->setEnabled(!greyscaleCheck_->isChecked());
    refreshPreview();
}

// Replaces the matte with a colour picked on screen. Closing the picker without a pick returns
// early and leaves matte and preview untouched.
void TextureEditorDialog::pickMatteFromScreen() {
    ScreenEyedropper dropper(this);
    if (dropper.exec() != QDialog::Accepted || !dropper.hasPick())
        return;
    const Colour picked = dropper.pickedColour();
    // The clamp keeps each channel within 0 to 1, so a value of 1.3 becomes 1.0. Alpha is fixed at
    // 1 because a matte has to be opaque.
    matteColour_ = QColor::fromRgbF(std::clamp(picked.r, 0.0f, 1.0f), std::clamp(picked.g, 0.0f, 1.0f),
                                    std::clamp(picked.b, 0.0f, 1.0f), 1.0f);
    // A pick also switches the matte on if it was off. The sync that follows checks a preset
    // swatch if the colour equals one, and the custom swatch otherwise.
    matteMode_ = 1;
    syncMatteControls();
}

// --- Offset

void TextureEditorDialog::buildOffsetSection(QVBoxLayout* column) {
    QGroupBox* group = addGroup(column, QStringLiteral("Offset"), "offsetGroup");
    group->setToolTip(QStringLiteral("Slide the pattern around x,y and see where its edges wrap"));
    auto* layout = new QVBoxLayout(group);
    // Offsets are held as percentages, so a setting does not depend on the pixel size of the
    // texture.
    offsetXSlider_ = addSliderRow(layout, QStringLiteral("X"), 0, 100, 0, &offsetXValueLabel_);
    offsetXSlider_->setObjectName(QStringLiteral("offsetXSlider"));
    offsetXValueLabel_->setObjectName(QStringLiteral("offsetXValueLabel"));
    // addSliderRow writes the bare number, so the percent form is set by hand until the first
    // valueChanged.
    offsetXValueLabel_->setText(QStringLiteral("0%"));
    connect(offsetXSlider_, &QSlider::valueChanged, this, [this](int value) {
        offsetXValueLabel_->setText(QStringLiteral("%1%").arg(value));
        refreshPreview();
    });
    offsetYSlider_ = addSliderRow(layout, QStringLiteral("Y"), 0, 100, 0, &offsetYValueLabel_);
    offsetYSlider_->setObjectName(QStringLiteral("offsetYSlider"));
    offsetYValueLabel_->setObjectName(QStringLiteral("offsetYValueLabel"));
    offsetYValueLabel_->setText(QStringLiteral("0%"));
    connect(offsetYSlider_, &QSlider::valueChanged, this, [this](int value) {
        offsetYValueLabel_->setText(QStringLiteral("%1%").arg(value));
        refreshPreview();
    });
    QPushButton* half = makeButton(QStringLiteral("Offset by half"), "offsetHalfButton");
    connect(half, &QPushButton::clicked, this, [this] {
        // Moves each axis by half and wraps: 30 becomes 80, and a second click turns 80 into 130
        // and then 30 again. 100 becomes 50. The sliders' own handlers update the labels and the
        // preview, so nothing more is needed here.
        offsetXSlider_->setValue((offsetXSlider_->value() + 50) % 100);
        offsetYSlider_->setValue((offsetYSlider_->value() + 50) % 100);
    });
    layout->addWidget(half);
}

// --- Scale

void TextureEditorDialog::buildScaleSection(QVBoxLayout* column) {
    QGroupBox* group = addGroup(column, QStringLiteral("Scale"), "scaleGroup");
    auto* layout = new QVBoxLayout(group);
    auto* first = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Scale"));
    label->setMinimumWidth(64);
    first->addWidget(label);
    scaleSlider_ = new QSlider(Qt::Horizontal);
    scaleSlider_->setObjectName(QStringLiteral("scaleSlider"));
    // Range and value are set before the signals are connected, so building the section does not
    // run the scale handlers.
    scaleSlider_->setRange(0, 100);
    scaleSlider_->setValue(50);
    scaleSlider_->setMinimumWidth(70);
    first->addWidget(scaleSlider_, 1);
    scaleSpin_ = new QSpinBox;
    scaleSpin_->setObjectName(QStringLiteral("scaleSpin"));
    // The limits match the slider's ends, position 0 being 25 % and 100 being 400 %. They must be
    // set before the value, because a new spin box stops at 99 and would cut 100 short.
    scaleSpin_->setRange(25, 400);
    scaleSpin_->setValue(100);
    scaleSpin_->setSuffix(QStringLiteral("%"));
    scaleSpin_->setFixedWidth(92);
    first->addWidget(scaleSpin_);
    layout->addLayout(first);

    auto* second = new QHBoxLayout;
    QPushButton* halve = makeButton(QStringLiteral("/ 2"), "scaleHalveButton");
    QPushButton* twice = makeButton(QStringLiteral("x 2"), "scaleDoubleButton");
    second->addWidget(halve);
    second->addWidget(twice);
    layout->addLayout(second);

    // Slider and spin drive each other from here on; scaleSyncing_ breaks the loop between them.
    connect(scaleSlider_, &QSlider::valueChanged, this, &TextureEditorDialog::onScaleSliderChanged);
    connect(scaleSpin_, &QSpinBox::valueChanged, this, &TextureEditorDialog::onScaleSpinChanged);
    // Halving and doubling go through the spin, which holds the exact percentage, and not through
    // the coarser slider. 75 halves to 37.5 and is rounded to 38; 30 would give 15 and is held at
    // 25.
    connect(halve, &QPushButton::clicked, this,
            [this] { scaleSpin_->setValue(std::max(25, int(std::lround(scaleSpin_->value() * 0.5)))); });
    connect(twice, &QPushButton::clicked, this,
            [this] { scaleSpin_->setValue(std::min(400, scaleSpin_->value() * 2)); });
}

void TextureEditorDialog::onScaleSliderChanged(int value) {
    if (scaleSyncing_)
        return;
    // With the flag set, the spin's handler does not write back to the slider, so the handle stays
    // where the user is dragging it.
    scaleSyncing_ = true;
    scaleSpin_->setValue(scaleSliderToPercent(value));
    scaleSyncing_ = false;
    refreshPreview();
}

// The flag keeps a typed percentage intact. Without it, entering 210 would move the slider to 77,
// whose own handler would then replace the 210 with 211.
void TextureEditorDialog::onScaleSpinChanged(int value) {
    if (!scaleSyncing_) {
        scaleSyncing_ = true;
        scaleSlider_->setValue(scalePercentToSlider(value));
        scaleSyncing_ = false;
    }
    // Outside the flag check, so the preview is refreshed whether the change came from typing,
    // from the buttons or from the slider.
    refreshPreview();
}

// --- Transform

void TextureEditorDialog::buildTransformSection(QVBoxLayout* column) {
    QGroupBox* group = addGroup(column, QStringLiteral("Transform"), "transformGroup");
    auto* grid = new QGridLayout(group);
    const QString growTip = QStringLiteral(
        "Grows the canvas and leaves transparent corners. Tiling will break on non-square textures!");
    const QString inPlaceTip =
        QStringLiteral("Turns the pattern about its centre and keeps the size - the corners fill from the "
                       "neighbouring repeats. Tiling still breaks; Make Seamless afterwards is the fix.");
    // One transform button: its label, object name, grid cell, optional tooltip and action. The
    // tooltip points at a local string above, so entries are good only while this method runs;
    // null means no tooltip.
    struct Entry {
        const char* text;
        const char* objectName;
        int row;
        int column;
        const QString* tooltip;
        std::function<void()> run;
    };
    // Rows 2 and 3 pair the two kinds of 45 degree turn: rotateExpanded lets the image grow,
    // rotateInPlace keeps its size.
    const Entry entries[] = {
        {"Rotate 90 CW", "rotateCwButton", 0, 0, nullptr, [this] { rotate90Clockwise(); }},
        {"Rotate 90 CCW", "rotateCcwButton", 0, 1, nullptr, [this] { rotate90CounterClockwise(); }},
        {"Flip Horizontal", "flipHorizontalButton", 1, 0, nullptr, [this] { flipHorizontal(); }},
        {"Flip Vertical", "flipVerticalButton", 1, 1, nullptr, [this] { flipVertical(); }},
        {"Rotate +45", "rotatePlus45Button", 2, 0, &growTip, [this] { rotateExpanded(45.0); }},
        {"Rotate -45", "rotateMinus45Button", 2, 1, &growTip, [this] { rotateExpanded(-45.0); }},
        {"+45 In Place", "rotatePlus45InPlaceButton", 3, 0, &inPlaceTip, [this] { rotateInPlace(45.0); }},
        {"-45 In Place", "rotateMinus45InPlaceButton", 3, 1, &inPlaceTip, [this] { rotateInPlace(-45.0); }},
    };
    for (const Entry& entry : entries) {
        QPushButton* button = makeButton(QString::fromLatin1(entry.text), entry.objectName,
                                         entry.tooltip ? *entry.tooltip : QString());
        // connect stores its own copy of the action, so the button goes on working after the local
        // table is gone.
        connect(button, &QPushButton::clicked, this, entry.run);
        grid->addWidget(button, entry.row, entry.column);
    }
}

// --- Make Seamless

void TextureEditorDialog::buildSeamlessSection(QVBoxLayout* column) {
    QGroupBox* group = addGroup(column, QStringLiteral("Make Seamless"), "seamlessGroup");
    auto* layout = new QVBoxLayout(group);
    auto* note = new QLabel(QStringLiteral("Simple soft mirror-blending thing for now"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #999999;"));
    layout->addWidget(note);
    // Band 0 means that no seam blend is applied, hence the label "off" in place of "0%", both
    // here and in the handler.
    bandSlider_ = addSliderRow(layout, QStringLiteral("Band"), 0, 100, 0, &bandValueLabel_);
    bandSlider_->setObjectName(QStringLiteral("bandSlider"));
    bandValueLabel_->setObjectName(QStringLiteral("bandValueLabel"));
    bandValueLabel_->setText(QStringLiteral("off"));
    connect(bandSlider_, &QSlider::valueChanged, this, [this](int value) {
        bandValueLabel_->setText(value == 0 ? QStringLiteral("off") : QStringLiteral("%1%").arg(value));
        refreshPreview();
    });
    transparencyOnlyCheck_ = new QCheckBox(QStringLiteral("Transparency only"));
    transparencyOnlyCheck_->setObjectName(QStringLiteral("transparencyOnlyCheck"));
    transparencyOnlyCheck_->setToolTip(QStringLiteral(
        "Only blend into see-through pixels and leave solid ones exactly as they are. Mostly made for "
        "filling "
        "the empty corners a 45 degree rotate leaves behind, but might be cool for other texture samples!"));
    // Has a visible effect only together with a band, but refreshes on each toggle so that the
    // preview never lags behind the box.
    connect(transparencyOnlyCheck_, &QCheckBox::toggled, this, &TextureEditorDialog::refreshPreview);
    layout->addWidget(transparencyOnlyCheck_);
    QPushButton* bakeIn =
        makeButton(QStringLiteral("Bake In"), "bakeInButton",
                   QStringLiteral("Bake down the seamless blend, you can run another one on top "
                                  "after.  Not too much use until I add other seam banding "
                                  "things"));
    // Merges the live values without a further transform, all of them and not just the band. The
    // bake returns the band slider to neutral, so a second click does nothing until a new band is
    // set.
    connect(bakeIn, &QPushButton::clicked, this, [this] {
        if (bandSlider_->value() > 0)
            bake({});
    });
    layout->addWidget(bakeIn);
}

// --- Crop

void TextureEditorDialog::buildCropSection(QVBoxLayout* column) {
    // tileView_ has to exist before this section is built, since the crop signals are connected to
    // it below.
    QGroupBox* group = addGroup(column, QStringLiteral("Crop"), "cropGroup");
    auto* layout = new QVBoxLayout(group);
    cropHintLabel_ = new QLabel(QStringLiteral("Turn off tiling below to crop!"));
    cropHintLabel_->setObjectName(QStringLiteral("cropHintLabel"));
    cropHintLabel_->setWordWrap(true);
    cropHintLabel_->setStyleSheet(QStringLiteral("color: #999999;"));
    layout->addWidget(cropHintLabel_);
    cropInfoLabel_ = new QLabel(QStringLiteral("No rectangle"));
    cropInfoLabel_->setObjectName(QStringLiteral("cropInfoLabel"));
    layout->addWidget(cropInfoLabel_);

    auto* row = new QHBoxLayout;
    cropButton_ = makeButton(QStringLiteral("Crop"), "cropButton",
                             QStringLiteral("Discard everything outside the rectangle"));
    // Crop and Clear start disabled, as there is no rectangle yet; onCropChanged enables them.
    cropButton_->setEnabled(false);
    clearCropButton_ =
        makeButton(QStringLiteral("Clear"), "clearCropButton", QStringLiteral("Resets the active crop"));
    clearCropButton_->setEnabled(false);
    QPushButton* reset =
        makeButton(QStringLiteral("Reset"), "resetCropButton", QStringLiteral("Undo any applied crops"));
    row->addWidget(cropButton_);
    row->addWidget(clearCropButton_);
    row->addWidget(reset);
    layout->addLayout(row);
    QPushButton* trim = makeButton(QStringLiteral("Trim Transparent Edges"), "trimButton");
    layout->addWidget(trim);

    connect(tileView_, &TextureTileView::cropChanged, this, &TextureEditorDialog::onCropChanged);
    connect(cropButton_, &QPushButton::clicked, this, &TextureEditorDialog::applyCrop);
    // Clear goes straight to the tile view, which owns the rectangle; this class keeps no copy of
    // it.
    connect(clearCropButton_, &QPushButton::clicked, tileView_, &TextureTileView::clearCrop);
    connect(reset, &QPushButton::clicked, this, &TextureEditorDialog::resetCrop);
    connect(trim, &QPushButton::clicked, this, &TextureEditorDialog::trimTransparentEdges);
}

void TextureEditorDialog::onCropChanged(const QRect& rect) {
    // The same 2 x 2 minimum that applyCrop asks for, so the button is never offered for a
    // rectangle that would be ignored.
    const bool usable = rect.width() >= 2 && rect.height() >= 2;
    cropButton_->setEnabled(usable);
    clearCropButton_->setEnabled(usable);
    // The text depends on the rectangle being empty, not on it being usable: a 5 x 1 rectangle
    // still shows its size and position while both buttons are off.
    cropInfoLabel_->setText(rect.isEmpty() ? QStringLiteral("No rectangle")
                                           : QStringLiteral("%1 x %2 at (%3, %4)")
                                                 .arg(rect.width())
                                                 .arg(rect.height())
                                                 .arg(rect.left())
                                                 .arg(rect.top()));
}

// Sets the crop rectangle to the whole image currently in the tile view. The base image is not
// changed and no undo entry is made.
void TextureEditorDialog::resetCrop() {
    // Cropping works only with tiling off, so the mode is switched before the rectangle is set.
    if (tileCheck_->isChecked())
        tileCheck_->setChecked(false);
    const QSize size = tileView_->imageSize();
    // Without an image there is nothing to select, and the rectangle is left as it was.
    if (size.width() > 0 && size.height() > 0)
        tileView_->setCropRect(QRect(QPoint(0, 0), size));
}

// --- Resize

void TextureEditorDialog::buildResizeSection(QVBoxLayout* column) {
    QGroupBox* group = addGroup(column, QStringLiteral("Resize"), "resizeGroup");
    auto* layout = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("W:")));
    resizeWidthSpin_ = new QSpinBox;
    resizeWidthSpin_->setObjectName(QStringLiteral("resizeWidthSpin"));
    // Setting the range already moves a new spin from 0 to 4. That happens before the connections
    // at the end, so the constrain handlers do not see it.
    resizeWidthSpin_->setRange(kMinEdge, kMaxEdge);
    row->addWidget(resizeWidthSpin_, 1);
    row->addWidget(new QLabel(QStringLiteral("H:")));
    resizeHeightSpin_ = new QSpinBox;
    resizeHeightSpin_->setObjectName(QStringLiteral("resizeHeightSpin"));
    resizeHeightSpin_->setRange(kMinEdge, kMaxEdge);
    row->addWidget(resizeHeightSpin_, 1);
    layout->addLayout(row);
    constrainCheck_ = new QCheckBox(QStringLiteral("Constrain proportions"));
    constrainCheck_->setObjectName(QStringLiteral("constrainCheck"));
    // Proportions are kept unless the user switches this off. The handlers read the box only when
    // a spin changes, so checking it again does not correct the other side by itself.
    constrainCheck_->setChecked(true);
    layout->addWidget(constrainCheck_);
    auto* buttons = new QHBoxLayout;
    QPushButton* resize = makeButton(QStringLiteral("Resize"), "resizeButton");
    QPushButton* power = makeButton(QStringLiteral("To power of 2"), "powerOfTwoButton");
    buttons->addWidget(resize);
    buttons->addWidget(power);
    layout->addLayout(buttons);

    // Editing the spins changes neither image nor preview; the work is done only when one of the
    // two buttons is clicked.
    connect(resizeWidthSpin_, &QSpinBox::valueChanged, this, &TextureEditorDialog::onResizeWidthChanged);
    connect(resizeHeightSpin_, &QSpinBox::valueChanged, this, &TextureEditorDialog::onResizeHeightChanged);
    connect(resize, &QPushButton::clicked, this, &TextureEditorDialog::resizeToSpins);
    connect(power, &QPushButton::clicked, this, &TextureEditorDialog::resizeToPowerOfTwo);
}

// Sets the height that matches a new width. With a 300 x 200 base, 150 gives 100. The ratio is
// taken from the base image and not from the spins, so rounding errors do not add up over several
// edits.
void TextureEditorDialog::onResizeWidthChanged(int width) {
    if (!constrainCheck_->isChecked() || baseImage_.width() <= 0 || resizeSyncing_)
        return;
    // Guards against the answer from the height spin. The division truncates, so width 100 gives
    // height 66, and working back from 66 would change the width the user just typed to 99.
    resizeSyncing_ = true;
    // Multiplies before dividing to keep the precision, in 64 bits so that the product cannot
    // overflow an int.
    const qint64 height = qint64(width) * baseImage_.height() / baseImage_.width();
    // For very long images the limit wins over the ratio: with a 4000 x 10 base, width 400 gives
    // height 1, which is raised to 4.
    resizeHeightSpin_->setValue(int(std::clamp<qint64>(height, kMinEdge, kMaxEdge)));
    resizeSyncing_ = false;
}

// The mirror image of onResizeWidthChanged, sharing its flag so that neither handler sets off the
// other. With a 300 x 200 base, height 100 gives width 150.
void TextureEditorDialog::onResizeHeightChanged(int height) {
    if (!constrainCheck_->isChecked() || baseImage_.height() <= 0 || resizeSyncing_)
        return;
    resizeSyncing_ = true;
    const qint64 width = qint64(height) * baseImage_.width() / baseImage_.height();
    resizeWidthSpin_->setValue(int(std::clamp<qint64>(width, kMinEdge, kMaxEdge)));
    resizeSyncing_ = false;
}

void TextureEditorDialog::resizeToSpins() {
    const QSize size(resizeWidthSpin_->value(), resizeHeightSpin_->value());
    // An unchanged size is skipped, as applyResize would record an undo entry for nothing.
    if (size != baseImage_.size())
        applyResize(size);
}

void TextureEditorDialog::resizeToPowerOfTwo() {
    // Each side is rounded on its own and the constrain box is not consulted, so proportions can
    // change: 1000 x 300 becomes 512 x 256. The spins are not read either; only the base image
    // counts.
    const QSize size(powerOfTwoBelow(baseImage_.width()), powerOfTwoBelow(baseImage_.height()));
    if (size != baseImage_.size())
        applyResize(size);
}

} // namespace vesk
