// The "Texture" page: a tiling pattern from the texture library that bites into the brush
// coverage, and below the separator a second texture that tints the stroke. The alpha role's
// brightness is stored in 8-bit steps (value / 255), every other percent row as value / 100.
#include "core/blend_mode.h"
#include "ui/brushes/brush_panel.h"
#include "ui/library/library_picker_button.h"
#include "ui/widgets/bar_flow_layout.h"
#include "ui/widgets/section_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

constexpr float kPercent = 100.0f;
constexpr float kByte = 255.0f;
// The colour role lists every mode up to Hard Overlay: One Coat needs a layer to coat.
constexpr int kLastColourBlend = int(BlendMode::HardOverlay);
constexpr int kLastTextureMode = 9;

const QStringList& textureModeNames() {
    static const QStringList names{QStringLiteral("Multiply"),      QStringLiteral("Subtract"),
                                   QStringLiteral("Darken"),        QStringLiteral("Overlay"),
                                   QStringLiteral("Colour Dodge"),  QStringLiteral("Colour Burn"),
                                   QStringLiteral("Linear Burn"),   QStringLiteral("Hard Mix"),
                                   QStringLiteral("Linear Height"), QStringLiteral("Height")};
    return names;
}

// The rows of switches start under the value rows' sliders and wrap when the dock is narrow,
// so a long row never pushes the spin boxes out of sight.
QLayout* indentedRow(QVBoxLayout* page) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addSpacing(72);
    auto* holder = new QWidget;
    ui::makeBarFlowLayout(holder, 4);
    row->addWidget(holder, 1);
    page->addLayout(row);
    return holder->layout();
}

QCheckBox* addCheck(QLayout* row, const QString& text, const QString& toolTip, bool on = false) {
    auto* check = new QCheckBox(text);
    check->setToolTip(toolTip);
    check->setChecked(on);
    row->addWidget(check);
    return check;
}

QComboBox* addLabelledCombo(QVBoxLayout* page, const QString& label, const QStringList& items, int current,
                            const QString& toolTip) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto* caption = new QLabel(label);
    caption->setFixedWidth(68);
    auto* combo = new QComboBox;
    combo->addItems(items);
    combo->setCurrentIndex(current);
    combo->setToolTip(toolTip);
    row->addWidget(caption);
    row->addWidget(combo, 1);
    page->addLayout(row);
    return combo;
}

const QStringList kStarts{QStringLiteral("Canvas (pinned)"), QStringLiteral("Random"),
                          QStringLiteral("Aligned")};
const QStringList kPins{QStringLiteral("Canvas (builds up)"), QStringLiteral("Tip (own copy)")};

void setIndex(QComboBox* combo, int value, int top) {
    if (combo)
        combo->setCurrentIndex(std::clamp(value, 0, top));
}

int indexOf(const QComboBox* combo, int top, int fallback) {
    return combo ? std::clamp(combo->currentIndex(), 0, top) : fallback;
}

void setSpin(QDoubleSpinBox* spin, double value) {
    if (spin)
        spin->setValue(value);
}

float spinValue(const QDoubleSpinBox* spin, float fallback) {
    return spin ? float(spin->value()) : fallback;
}

void setBox(QCheckBox* check, bool on) {
    if (check)
        check->setChecked(on);
}

bool boxValue(const QCheckBox* check, bool fallback) {
    return check ? check->isChecked() : fallback;
}

} // namespace

void BrushPanel::buildTexturePage(QVBoxLayout* page) {
    TextureControls& x = textureControls_;
    const auto curved = [this, page](const QString& label, double min, double max, double def,
                                     const QString& suffix, const QString& toolTip) {
        return addCurvedValueRow(page, label, min, max, def, 0, 5, suffix, toolTip, 1.0);
    };
    const QString percent = QStringLiteral("%");
    const QString degrees = QStringLiteral("deg");

    page->addSpacing(4);
    page->addWidget(ui::makeSectionLabel(QStringLiteral("Texture")));

    auto* onRow = new QHBoxLayout;
    onRow->setSpacing(4);
    x.on = addCheck(onRow, QStringLiteral("On"), QStringLiteral("Enable the texture overlay"));
    x.picker = new LibraryPickerButton;
    x.picker->setToolTip(QStringLiteral("Pick a tiling pattern from the texture library"));
    onRow->addWidget(x.picker, 1);
    page->addLayout(onRow);

    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(4);
    auto* modeLabel = new QLabel(QStringLiteral("Mode:"));
    modeLabel->setMinimumWidth(70);
    x.mode = new QComboBox;
    x.mode->addItems(textureModeNames());
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(x.mode);
    page->addLayout(modeRow);

    x.scale = curved(QStringLiteral("Scale:"), 10, 400, 100, percent,
                     QStringLiteral("Pattern tile size relative to its native pixel size"));
    x.brightness =
        curved(QStringLiteral("Brightness:"), -150, 150, 0, QString(),
               QStringLiteral("Shifts the pattern lighter or darker before it modulates the brush"));
    x.contrast = curved(QStringLiteral("Contrast:"), -100, 100, 0, QString(),
                        QStringLiteral("Increases or flattens the pattern's contrast"));
    x.depth = curved(QStringLiteral("Depth:"), 0, 100, 100, percent,
                     QStringLiteral("How strongly the texture bites into the brush coverage"));
    x.minDepth = curved(QStringLiteral("Min Depth:"), 0, 100, 0, percent,
                        QStringLiteral("Floor for Depth Jitter - the texture never bites less than this"));
    x.depthJitter = curved(QStringLiteral("Depth Jit:"), 0, 100, 0, percent,
                           QStringLiteral("Randomly reduces depth per dab, down toward Min Depth"));

    QLayout* pressureRow = indentedRow(page);
    x.pressureDepth = addCheck(pressureRow, QStringLiteral("Pressure controls depth"),
                               QStringLiteral("Pen pressure scales the texture depth"), true);
    x.pressureInvert = addCheck(pressureRow, QStringLiteral("Invert"),
                                QStringLiteral("Reverse the effect of pressure on texture depth and get more "
                                               "texture at hard presses"));

    x.rotation = curved(QStringLiteral("Rotation:"), -180, 180, 0, degrees,
                        QStringLiteral("Rotates the texture pattern"));
    x.start = addLabelledCombo(
        page, QStringLiteral("Start:"), kStarts, 1,
        QStringLiteral(
            "Canvas: grain pinned to the document - strokes line up (eg like paper).\nRandom: each stroke "
            "samples a random part of the texture.\nAligned: the texture centre sits under the cursor "
            "on press."));
    x.pin = addLabelledCombo(
        page, QStringLiteral("Pin:"), kPins, 1,
        QStringLiteral(
            "With Texture Each Tip on, what the pattern is anchored to:\nCanvas: the texture stays mapped "
            "to canvas like paper.\nTip: each stamp carries its own texture stamp too, so creates a kind "
            "of bristle stroke effect or similar."));

    QLayout* tipRow = indentedRow(page);
    x.eachTip =
        addCheck(tipRow, QStringLiteral("Texture Each Tip"), QStringLiteral("Restamp the pattern per dab"));
    x.invert = addCheck(tipRow, QStringLiteral("Invert"), QStringLiteral("Invert the pattern values"));
    // Off on a fresh page although a new record says on: the page's own default rules until a
    // preset is applied.
    x.modulateAlpha = addCheck(
        tipRow, QStringLiteral("Modulate Alpha"),
        QStringLiteral("On: the pattern's luminance modulates the brush coverage via the\nMode above."));

    page->addSpacing(2);
    x.separator = new QFrame;
    x.separator->setFrameShape(QFrame::HLine);
    x.separator->setFrameShadow(QFrame::Sunken);
    x.separator->setStyleSheet(QStringLiteral("color: #444;"));
    page->addWidget(x.separator);
    page->addSpacing(2);

    auto* colouriseRow = new QHBoxLayout;
    colouriseRow->setSpacing(4);
    colouriseRow->addSpacing(72);
    page->addLayout(colouriseRow);
    x.colourise =
        addCheck(colouriseRow, QStringLiteral("Colourise"),
                 QStringLiteral("Blend the texture's colour onto the stroke using the mode beside it.\n"
                                "Works on greyscale textures too - they blend as grey"));
    x.colourBlend = new QComboBox;
    // The longest mode names would widen the whole page past a narrow dock.
    x.colourBlend->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    x.colourBlend->setMinimumContentsLength(8);
    for (int mode = 0; mode <= kLastColourBlend; ++mode)
        x.colourBlend->addItem(QString::fromLatin1(blendModeName(mode)));
    x.colourBlend->setCurrentIndex(int(BlendMode::SoftLight));
    x.colourBlend->setToolTip(QStringLiteral("How the texture colour blends with the brush colour"));
    colouriseRow->addWidget(x.colourBlend, 1);

    auto* colourTexRow = new QHBoxLayout;
    colourTexRow->setSpacing(4);
    auto* colourTexLabel = new QLabel(QStringLiteral("Colour Tex:"));
    colourTexLabel->setFixedWidth(68);
    x.colourPicker = new LibraryPickerButton;
    x.colourPicker->setToolTip(
        QStringLiteral("Texture used for the Colourise role. Leave as (none) to colour\nwith "
                       "the same texture used for the alpha/coverage role."));
    colourTexRow->addWidget(colourTexLabel);
    colourTexRow->addWidget(x.colourPicker, 1);
    page->addLayout(colourTexRow);

    x.colourScale = curved(QStringLiteral("Colour Scale:"), 10, 400, 100, percent,
                           QStringLiteral("Tile size of the colour texture"));
    x.colourBrightness = curved(QStringLiteral("Colour Bright:"), -100, 100, 0, QString(),
                                QStringLiteral("Brightness of the colour texture"));
    x.colourContrast = curved(QStringLiteral("Colour Contr:"), -100, 100, 0, QString(),
                              QStringLiteral("Contrast of the colour texture"));
    x.colourHue = curved(QStringLiteral("Colour Hue:"), -180, 180, 0, degrees,
                         QStringLiteral("Hue shift of the colour texture"));
    x.colourSaturation =
        curved(QStringLiteral("Colour Sat:"), -100, 100, 0, percent,
               QStringLiteral("Saturation of the colour texture (-100 greyscale, +100 doubled)"));
    x.colourAmount = curved(
        QStringLiteral("Colour Amt:"), 0, 100, 100, percent,
        QStringLiteral("How strongly the texture's colour blends onto the stroke (separate from Depth)"));

    QLayout* pressureColourRow = indentedRow(page);
    x.pressureColour =
        addCheck(pressureColourRow, QStringLiteral("Pressure controls colour"),
                 QStringLiteral("Pen pressure scales the colour amount, from 0 up to Colour Amt."), true);

    x.colourStart =
        addLabelledCombo(page, QStringLiteral("Colour Start:"), kStarts, 1,
                         QStringLiteral("Where the colour texture's tiling begins each stroke (independent\n"
                                        "of the alpha texture's Start)."));
    x.colourPin =
        addLabelledCombo(page, QStringLiteral("Colour Pin:"), kPins, 1,
                         QStringLiteral("What the colour texture is anchored to when its Each Tip is on\n"
                                        "(independent of the alpha texture's Pin)."));

    QLayout* colourTipRow = indentedRow(page);
    x.colourEachTip =
        addCheck(colourTipRow, QStringLiteral("Each Tip"),
                 QStringLiteral("Apply the colour texture per dab; Colour Pin decides whether its\n"
                                "placed with each dab or stays fixed to the document."));
    x.colourInvert = addCheck(colourTipRow, QStringLiteral("Invert"),
                              QStringLiteral("Invert the colour texture's colours"));
    page->addStretch();

    // The switches shape which rows are live; the rest only change the brush.
    for (QCheckBox* check : {x.on, x.pressureDepth, x.eachTip, x.modulateAlpha, x.colourise, x.colourEachTip})
        connect(check, &QCheckBox::toggled, this, [this] {
            updateTextureControlsEnabled();
            emit settingsChanged();
        });
    for (QComboBox* combo : {x.pin, x.colourPin})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            updateTextureControlsEnabled();
            emit settingsChanged();
        });
    for (QComboBox* combo : {x.mode, x.start, x.colourStart, x.colourBlend})
        connect(combo, &QComboBox::currentIndexChanged, this, &BrushPanel::settingsChanged);
    for (QCheckBox* check : {x.pressureInvert, x.invert, x.pressureColour, x.colourInvert})
        connect(check, &QCheckBox::toggled, this, &BrushPanel::settingsChanged);

    updateTextureControlsEnabled();
    syncTextureButton(x.picker, textureId_);
}

void BrushPanel::updateTextureControlsEnabled() {
    const TextureControls& x = textureControls_;
    if (!x.on)
        return;
    const bool on = x.on->isChecked();
    const bool alpha = on && x.modulateAlpha->isChecked();
    const bool colour = on && x.colourise->isChecked();
    const bool tipOwnCopy = x.pin->currentIndex() == 1;
    const bool colourTipOwnCopy = x.colourPin->currentIndex() == 1;

    for (QWidget* w :
         std::initializer_list<QWidget*>{x.picker, x.eachTip, x.invert, x.modulateAlpha, x.colourise})
        w->setEnabled(on);
    setRowEnabled(x.scale, on);
    setRowEnabled(x.rotation, on);
    x.start->setEnabled(on && !(x.eachTip->isChecked() && tipOwnCopy));
    x.pin->setEnabled(on && x.eachTip->isChecked());

    x.mode->setEnabled(alpha);
    for (QDoubleSpinBox* spin : {x.brightness, x.contrast, x.depth, x.minDepth, x.depthJitter})
        setRowEnabled(spin, alpha);
    x.pressureDepth->setEnabled(alpha);
    x.pressureInvert->setEnabled(alpha && x.pressureDepth->isChecked());

    x.colourBlend->setEnabled(colour);
    for (QDoubleSpinBox* spin : {x.colourAmount, x.colourScale, x.colourBrightness, x.colourContrast,
                                 x.colourHue, x.colourSaturation})
        setRowEnabled(spin, colour);
    for (QWidget* w :
         std::initializer_list<QWidget*>{x.pressureColour, x.colourPicker, x.colourInvert, x.colourEachTip})
        w->setEnabled(colour);
    x.colourStart->setEnabled(colour && !(x.colourEachTip->isChecked() && colourTipOwnCopy));
    x.colourPin->setEnabled(colour && x.colourEachTip->isChecked());
}

// Written with every control blocked; the caller runs the enable rules afterwards.
void BrushPanel::writeTexturePage(const BrushTextureSettings& s) {
    const TextureControls& x = textureControls_;
    std::vector<QSignalBlocker> blockers;
    for (QObject* o : std::initializer_list<QObject*>{x.on,
                                                      x.mode,
                                                      x.scale,
                                                      x.brightness,
                                                      x.contrast,
                                                      x.depth,
                                                      x.minDepth,
                                                      x.depthJitter,
                                                      x.pressureDepth,
                                                      x.pressureInvert,
                                                      x.rotation,
                                                      x.start,
                                                      x.pin,
                                                      x.eachTip,
                                                      x.invert,
                                                      x.modulateAlpha,
                                                      x.colourise,
                                                      x.colourBlend,
                                                      x.colourScale,
                                                      x.colourBrightness,
                                                      x.colourContrast,
                                                      x.colourHue,
                                                      x.colourSaturation,
                                                      x.colourAmount,
                                                      x.pressureColour,
                                                      x.colourStart,
                                                      x.colourPin,
                                                      x.colourEachTip,
                                                      x.colourInvert})
        if (o)
            blockers.emplace_back(o);

    setBox(x.on, s.enabled);
    setIndex(x.mode, int(s.mode), kLastTextureMode);
    setSpin(x.scale, s.scale * kPercent);
    setSpin(x.brightness, s.brightness * kByte);
    setSpin(x.contrast, s.contrast * kPercent);
    setSpin(x.depth, s.depth * kPercent);
    setSpin(x.minDepth, s.minDepth * kPercent);
    setSpin(x.depthJitter, s.depthJitter * kPercent);
    setBox(x.pressureDepth, s.pressureDepth);
    setBox(x.pressureInvert, s.pressureDepthInvert);
    setSpin(x.rotation, s.rotation);
    setIndex(x.start, int(s.start), 2);
    setIndex(x.pin, int(s.pin), 1);
    setBox(x.eachTip, s.eachTip);
    setBox(x.invert, s.invert);
    setBox(x.modulateAlpha, s.modulateAlpha);
    setBox(x.colourise, s.colourise);
    setIndex(x.colourBlend, int(s.colourBlend), kLastColourBlend);
    setSpin(x.colourScale, s.colourScale * kPercent);
    setSpin(x.colourBrightness, s.colourBrightness * kPercent);
    setSpin(x.colourContrast, s.colourContrast * kPercent);
    setSpin(x.colourHue, s.colourHue);
    setSpin(x.colourSaturation, s.colourSaturation * kPercent);
    setSpin(x.colourAmount, s.colourAmount * kPercent);
    setBox(x.pressureColour, s.pressureColour);
    setIndex(x.colourStart, int(s.colourStart), 2);
    setIndex(x.colourPin, int(s.colourPin), 1);
    setBox(x.colourEachTip, s.colourEachTip);
    setBox(x.colourInvert, s.colourInvert);
    for (QDoubleSpinBox* spin :
         {x.scale, x.brightness, x.contrast, x.depth, x.minDepth, x.depthJitter, x.rotation, x.colourScale,
          x.colourBrightness, x.colourContrast, x.colourHue, x.colourSaturation, x.colourAmount})
        syncBuddySlider(spin);

    texture_ = s.asset;
    textureId_ = s.assetId;
    colourTexture_ = s.colourAsset;
    colourTextureId_ = s.colourAssetId;
    textureCarry_ = {s.offsetX, s.offsetY};
    syncTextureButtons();
}

BrushTextureSettings BrushPanel::textureFromControls() const {
    const TextureControls& x = textureControls_;
    BrushTextureSettings s;
    s.enabled = boxValue(x.on, s.enabled);
    s.asset = texture_;
    s.assetId = textureId_;
    s.colourAsset = colourTexture_;
    s.colourAssetId = colourTextureId_;
    s.scale = spinValue(x.scale, s.scale * kPercent) / kPercent;
    s.brightness = spinValue(x.brightness, s.brightness * kByte) / kByte;
    s.contrast = spinValue(x.contrast, s.contrast * kPercent) / kPercent;
    s.mode = TextureMode(indexOf(x.mode, kLastTextureMode, int(s.mode)));
    s.depth = spinValue(x.depth, s.depth * kPercent) / kPercent;
    s.minDepth = spinValue(x.minDepth, s.minDepth * kPercent) / kPercent;
    s.depthJitter = spinValue(x.depthJitter, s.depthJitter * kPercent) / kPercent;
    s.eachTip = boxValue(x.eachTip, s.eachTip);
    s.invert = boxValue(x.invert, s.invert);
    s.start = TextureStart(indexOf(x.start, 2, int(s.start)));
    s.colourStart = TextureStart(indexOf(x.colourStart, 2, int(s.colourStart)));
    s.pin = TexturePin(indexOf(x.pin, 1, int(s.pin)));
    s.colourPin = TexturePin(indexOf(x.colourPin, 1, int(s.colourPin)));
    s.modulateAlpha = boxValue(x.modulateAlpha, s.modulateAlpha);
    s.colourise = boxValue(x.colourise, s.colourise);
    s.colourAmount = spinValue(x.colourAmount, s.colourAmount * kPercent) / kPercent;
    s.colourScale = spinValue(x.colourScale, s.colourScale * kPercent) / kPercent;
    s.colourBrightness = spinValue(x.colourBrightness, s.colourBrightness * kPercent) / kPercent;
    s.colourContrast = spinValue(x.colourContrast, s.colourContrast * kPercent) / kPercent;
    s.colourHue = spinValue(x.colourHue, s.colourHue);
    s.colourSaturation = spinValue(x.colourSaturation, s.colourSaturation * kPercent) / kPercent;
    s.colourInvert = boxValue(x.colourInvert, s.colourInvert);
    s.colourEachTip = boxValue(x.colourEachTip, s.colourEachTip);
    s.pressureDepth = boxValue(x.pressureDepth, s.pressureDepth);
    s.pressureDepthInvert = boxValue(x.pressureInvert, s.pressureDepthInvert);
    s.pressureColour = boxValue(x.pressureColour, s.pressureColour);
    s.colourBlend = uint8_t(indexOf(x.colourBlend, kLastColourBlend, s.colourBlend));
    s.rotation = spinValue(x.rotation, s.rotation);
    s.offsetX = textureCarry_[0];
    s.offsetY = textureCarry_[1];
    return s;
}

} // namespace vesk
