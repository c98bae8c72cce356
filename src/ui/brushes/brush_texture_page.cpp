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

// Builds the page's controls and translates between them and a BrushTextureSettings record.
// buildTexturePage creates the widgets and connects the switches and boxes last, after their
// defaults are set. A change then emits settingsChanged, preceded by the enable rules when a
// switch or Pin box can alter which rows are live. writeTexturePage turns a record into control
// values and keeps what has no control, such as assets and offsets, in panel members;
// textureFromControls joins both halves into a record again. Both directions must use the same
// scale for a field, or reading a brush back would change it.
constexpr float kPercent = 100.0f;
constexpr float kByte = 255.0f;
using brushpage::kLastColourBlend;
using brushpage::kLastTextureMode;
using brushpage::textureModeNames;

// The rows of switches start under the value rows' sliders and wrap when the dock is narrow,
// so a long row never pushes the spin boxes out of sight.
QLayout* indentedRow(QVBoxLayout* page) {
    // The 72 pixel indent equals a 68 pixel caption plus the 4 pixel row spacing used by
    // addLabelledCombo, so the switches line up with the left edge of the combo boxes.
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addSpacing(72);
    auto* holder = new QWidget;
    ui::makeBarFlowLayout(holder, 4);
    row->addWidget(holder, 1);
    page->addLayout(row);
    // Callers get the wrapping layout inside the holder, not the outer row: a check box added to
    // the outer row would neither wrap nor stay within the indent.
    return holder->layout();
}

// The initial state is set here, before the page connects anything to the box, so a box that
// starts ticked does not count as an edit. The widget is created without a parent; it gets one
// once its layout belongs to the page.
QCheckBox* addCheck(QLayout* row, const QString& text, const QString& toolTip, bool on = false) {
    auto* check = new QCheckBox(text);
    check->setToolTip(toolTip);
    check->setChecked(on);
    row->addWidget(check);
    return check;
}

// The caller's starting index is set before any connection exists. The caption has a fixed width
// so that boxes in different rows share one left edge, and the box takes the remaining width.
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

// The position in this list is the number stored in the record: textureFromControls casts the
// index straight to TextureStart. Reordering the entries would change what existing records mean,
// and adding one also needs the 0..2 clamps widened. Both Start boxes use the list.
const QStringList kStarts{QStringLiteral("Canvas (pinned)"), QStringLiteral("Random"),
                          QStringLiteral("Aligned")};
// Indexes match TexturePin in the same way. The enable rules test for index 1, the tip's own copy,
// so that entry has to stay second.
const QStringList kPins{QStringLiteral("Canvas (builds up)"), QStringLiteral("Tip (own copy)")};

} // namespace

// Every control pointer is stored in textureControls_, which the enable rules and the record
// conversion read later. The rows are added from top to bottom, so the order of the calls is the
// order on screen.
void BrushPanel::buildTexturePage(QVBoxLayout* page) {
    TextureControls& x = textureControls_;
    const auto curved = [this, page](const QString& label, double min, double max, double def,
                                     const QString& suffix, const QString& toolTip) {
        // Fixes the arguments that the page's value rows have in common, leaving each call to give
        // its caption, range, default, suffix and tooltip.
        return addCurvedValueRow(page, label, min, max, def, 0, 5, suffix, toolTip, 1.0);
    };
    const QString percent = QStringLiteral("%");
    const QString degrees = QStringLiteral("deg");

    page->addSpacing(4);
    page->addWidget(ui::makeSectionLabel(QStringLiteral("Texture")));

    // The box and picker are added while the row is still loose; adding the row to the page then
    // gives both of them their parent.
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
    // This range is counted in 255ths, so the ends of the row stand for about -0.59 and +0.59 in
    // the record. Colour Bright below looks alike but is counted in hundredths and reaches -1 and
    // +1.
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
    // Ticked from the start, although it stays grey until both On and Modulate Alpha are ticked;
    // its Invert neighbour needs this box ticked as well.
    x.pressureDepth = addCheck(pressureRow, QStringLiteral("Pressure controls depth"),
                               QStringLiteral("Pen pressure scales the texture depth"), true);
    x.pressureInvert = addCheck(pressureRow, QStringLiteral("Invert"),
                                QStringLiteral("Reverse the effect of pressure on texture depth and get more "
                                               "texture at hard presses"));

    x.rotation = curved(QStringLiteral("Rotation:"), -180, 180, 0, degrees,
                        QStringLiteral("Rotates the texture pattern"));
    // Index 1 makes a fresh page start at Random. The neighbouring Pin box also starts at 1, which
    // there means the tip's own copy, so ticking Texture Each Tip on a fresh page immediately
    // greys Start.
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
    // These three switches sit in a wrapping row, but they do not act alike: Texture Each Tip and
    // Modulate Alpha change which other rows are live, while Invert only changes the brush. They
    // are therefore connected in different groups at the end.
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
    // Colourise is independent of Modulate Alpha: either role, both or neither can be active while
    // On is ticked.
    x.colourise =
        addCheck(colouriseRow, QStringLiteral("Colourise"),
                 QStringLiteral("Blend the texture's colour onto the stroke using the mode beside it.\n"
                                "Works on greyscale textures too - they blend as grey"));
    x.colourBlend = new QComboBox;
    // The longest mode names would widen the whole page past a narrow dock.
    x.colourBlend->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With the size policy above, the box asks for room for eight characters instead of its
    // longest entry; the stretch factor below lets it grow when the dock is wide.
    x.colourBlend->setMinimumContentsLength(8);
    // Modes are added in numeric order with none skipped, and the last one is included, so an
    // entry's index is its blend mode number. The default below and the record conversion rely on
    // that; sorting or grouping the names would break both.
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
    // The colour role has its own pressure switch, ticked by default, so pressure can drive the
    // colour amount while leaving the depth alone, or the reverse.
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
    // Takes up the spare height, keeping the rows packed at the top when the page is taller than
    // its content.
    page->addStretch();

    // The switches shape which rows are live; the rest only change the brush.
    for (QCheckBox* check : {x.on, x.pressureDepth, x.eachTip, x.modulateAlpha, x.colourise, x.colourEachTip})
        connect(check, &QCheckBox::toggled, this, [this] {
            // The rules run before the signal, so whoever handles settingsChanged finds the rows
            // already in their new state.
            updateTextureControlsEnabled();
            emit settingsChanged();
        });
    // Pin needs the rules as well as the signal, because together with Each Tip it decides whether
    // the matching Start box has any use.
    for (QComboBox* combo : {x.pin, x.colourPin})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            updateTextureControlsEnabled();
            emit settingsChanged();
        });
    // These boxes unlock nothing, so their signal is tied directly to the panel's; the index
    // argument is dropped on the way.
    for (QComboBox* combo : {x.mode, x.start, x.colourStart, x.colourBlend})
        connect(combo, &QComboBox::currentIndexChanged, this, &BrushPanel::settingsChanged);
    for (QCheckBox* check : {x.pressureInvert, x.invert, x.pressureColour, x.colourInvert})
        connect(check, &QCheckBox::toggled, this, &BrushPanel::settingsChanged);

    // Brings the fresh page into line: On starts unticked, so all the other controls go grey. On
    // itself is the one control the rules leave alone, otherwise the page could not be switched
    // back on.
    updateTextureControlsEnabled();
    syncTextureButton(x.picker, textureId_);
}

void BrushPanel::updateTextureControlsEnabled() {
    const TextureControls& x = textureControls_;
    // A null On box means the page has not been built. Testing this one pointer is enough because
    // the build calls the rules only after its last control exists.
    if (!x.on)
        return;
    const bool on = x.on->isChecked();
    // Both roles hang on the main switch. With On and Colourise ticked but Modulate Alpha
    // unticked, colour is true and alpha false: the colour rows are live while Mode, Depth and the
    // other alpha rows are grey.
    const bool alpha = on && x.modulateAlpha->isChecked();
    const bool colour = on && x.colourise->isChecked();
    const bool tipOwnCopy = x.pin->currentIndex() == 1;
    const bool colourTipOwnCopy = x.colourPin->currentIndex() == 1;

    for (QWidget* w :
         std::initializer_list<QWidget*>{x.picker, x.eachTip, x.invert, x.modulateAlpha, x.colourise})
        w->setEnabled(on);
    // Scale and Rotation follow On alone, so they stay live even when Modulate Alpha is off.
    setRowEnabled(x.scale, on);
    setRowEnabled(x.rotation, on);
    // Start goes grey only when Each Tip is ticked and Pin is at index 1, because a pattern
    // carried by each dab has no stroke-wide starting place. With Each Tip unticked, a Pin left at
    // 1 has no effect and Start stays live.
    x.start->setEnabled(on && !(x.eachTip->isChecked() && tipOwnCopy));
    x.pin->setEnabled(on && x.eachTip->isChecked());

    x.mode->setEnabled(alpha);
    for (QDoubleSpinBox* spin : {x.brightness, x.contrast, x.depth, x.minDepth, x.depthJitter})
        setRowEnabled(spin, alpha);
    x.pressureDepth->setEnabled(alpha);
    // Reversing the pressure effect means nothing unless pressure drives the depth, so this box
    // needs its neighbour ticked too.
    x.pressureInvert->setEnabled(alpha && x.pressureDepth->isChecked());

    x.colourBlend->setEnabled(colour);
    for (QDoubleSpinBox* spin : {x.colourAmount, x.colourScale, x.colourBrightness, x.colourContrast,
                                 x.colourHue, x.colourSaturation})
        setRowEnabled(spin, colour);
    for (QWidget* w :
         std::initializer_list<QWidget*>{x.pressureColour, x.colourPicker, x.colourInvert, x.colourEachTip})
        w->setEnabled(colour);
    // The same rule as for Start and Pin above, applied to the colour texture's own switches; the
    // alpha texture's Each Tip and Pin play no part.
    x.colourStart->setEnabled(colour && !(x.colourEachTip->isChecked() && colourTipOwnCopy));
    x.colourPin->setEnabled(colour && x.colourEachTip->isChecked());
}

// Written with every control blocked; the caller runs the enable rules afterwards.
void BrushPanel::writeTexturePage(const BrushTextureSettings& s) {
    // The values are collected in a plain struct first and handed to the controls in one call,
    // with fractions already turned into the numbers the rows show: a scale of 1.5 becomes 150.
    brushpage::TextureValues v;
    v.on = s.enabled;
    // Enum values are clamped to the entries the box has, so an out-of-range number still selects
    // something: a Start of 5 would show as 2, Aligned, and be read back as 2.
    v.mode = std::clamp(int(s.mode), 0, kLastTextureMode);
    v.scale = s.scale * kPercent;
    // Counted in 255ths, unlike colourBrightness below: 0.2 becomes 51 here and 20 there.
    v.brightness = s.brightness * kByte;
    v.contrast = s.contrast * kPercent;
    v.depth = s.depth * kPercent;
    v.minDepth = s.minDepth * kPercent;
    v.depthJitter = s.depthJitter * kPercent;
    v.pressureDepth = s.pressureDepth;
    v.pressureInvert = s.pressureDepthInvert;
    // Already in degrees on both sides, as is the colour hue, so neither is scaled.
    v.rotation = s.rotation;
    v.start = std::clamp(int(s.start), 0, 2);
    v.pin = std::clamp(int(s.pin), 0, 1);
    v.eachTip = s.eachTip;
    v.invert = s.invert;
    v.modulateAlpha = s.modulateAlpha;
    v.colourise = s.colourise;
    v.colourBlend = std::clamp(int(s.colourBlend), 0, kLastColourBlend);
    v.colourScale = s.colourScale * kPercent;
    v.colourBrightness = s.colourBrightness * kPercent;
    v.colourContrast = s.colourContrast * kPercent;
    v.colourHue = s.colourHue;
    v.colourSaturation = s.colourSaturation * kPercent;
    v.colourAmount = s.colourAmount * kPercent;
    v.pressureColour = s.pressureColour;
    v.colourStart = std::clamp(int(s.colourStart), 0, 2);
    v.colourPin = std::clamp(int(s.colourPin), 0, 1);
    v.colourEachTip = s.colourEachTip;
    v.colourInvert = s.colourInvert;
    writeTextureValues(v);
    const TextureControls& x = textureControls_;
    // Sliders follow their spin boxes through signals, which are blocked here, so each is moved by
    // hand. Skipping this, or doing it before the values are written, would leave them showing the
    // previous brush. A new value row must join this list.
    for (QDoubleSpinBox* spin :
         {x.scale, x.brightness, x.contrast, x.depth, x.minDepth, x.depthJitter, x.rotation, x.colourScale,
          x.colourBrightness, x.colourContrast, x.colourHue, x.colourSaturation, x.colourAmount})
        syncBuddySlider(spin);

    // The controls cannot hold the textures themselves, so asset and id are kept in the panel,
    // side by side for both roles. textureFromControls hands them back unchanged.
    texture_ = s.asset;
    textureId_ = s.assetId;
    colourTexture_ = s.colourAsset;
    colourTextureId_ = s.colourAssetId;
    // The offsets have no row on the page. They are carried along so that editing any other value
    // does not lose them.
    textureCarry_ = {s.offsetX, s.offsetY};
    // Comes after the ids are stored, since the picker buttons are matched to those ids.
    syncTextureButtons();
}

// The reverse of writeTexturePage, built afresh from the controls and the carried members without
// changing either. A field added to one method has to be added to the other, or it falls back to
// the record's default on the next read.
BrushTextureSettings BrushPanel::textureFromControls() const {
    const brushpage::TextureValues v = textureValues();
    BrushTextureSettings s;
    s.enabled = v.on;
    s.asset = texture_;
    s.assetId = textureId_;
    s.colourAsset = colourTexture_;
    s.colourAssetId = colourTextureId_;
    s.scale = float(v.scale) / kPercent;
    // Divides by the same 255 that the write multiplied by, so 51 returns as 0.2. Using the
    // percent divisor here would turn it into 0.51.
    s.brightness = float(v.brightness) / kByte;
    s.contrast = float(v.contrast) / kPercent;
    // The clamp comes before the cast: a box with nothing selected reports -1, which becomes 0, so
    // the enum always holds a listed mode.
    s.mode = TextureMode(std::clamp(v.mode, 0, kLastTextureMode));
    s.depth = float(v.depth) / kPercent;
    s.minDepth = float(v.minDepth) / kPercent;
    s.depthJitter = float(v.depthJitter) / kPercent;
    s.eachTip = v.eachTip;
    s.invert = v.invert;
    s.start = TextureStart(std::clamp(v.start, 0, 2));
    s.colourStart = TextureStart(std::clamp(v.colourStart, 0, 2));
    s.pin = TexturePin(std::clamp(v.pin, 0, 1));
    s.colourPin = TexturePin(std::clamp(v.colourPin, 0, 1));
    s.modulateAlpha = v.modulateAlpha;
    s.colourise = v.colourise;
    s.colourAmount = float(v.colourAmount) / kPercent;
    s.colourScale = float(v.colourScale) / kPercent;
    s.colourBrightness = float(v.colourBrightness) / kPercent;
    s.colourContrast = float(v.colourContrast) / kPercent;
    s.colourHue = float(v.colourHue);
    s.colourSaturation = float(v.colourSaturation) / kPercent;
    s.colourInvert = v.colourInvert;
    s.colourEachTip = v.colourEachTip;
    s.pressureDepth = v.pressureDepth;
    s.pressureDepthInvert = v.pressureInvert;
    s.pressureColour = v.pressureColour;
    // Clamping has to precede the narrowing to eight bits: -1 converted directly would become 255
    // instead of 0.
    s.colourBlend = uint8_t(std::clamp(v.colourBlend, 0, kLastColourBlend));
    s.rotation = float(v.rotation);
    // Restores the offsets in the order they were stored, X first.
    s.offsetX = textureCarry_[0];
    s.offsetY = textureCarry_[1];
    return s;
}

} // namespace vesk
