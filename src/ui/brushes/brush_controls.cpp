// The brush panel's controls are the one editable copy of the brush in hand. These move values
// between them and the engine's two records: a stored preset into the controls, the live
// settings and a preset to save out of them. Percent rows show a record's fraction times 100.
#include "brush/round_brush_tip.h"
#include "brush/square_brush_tip.h"
#include "brush/stamp_brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "brush/textured_brush_tip.h"
#include "core/blend_mode.h"
#include "ui/brushes/brush_panel.h"
#include "ui/widgets/blend_mode_picker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

namespace vesk {

namespace {

// Loading a preset runs in one direction through applyPresetToControls, which silences the
// controls, writes them all, brings sliders and dependent rows into line and then announces a
// single change. Reading runs the other way: settingsFromControls and presetFromControls both
// start from readSharedFields and then add the fields whose form differs between the two records.
// syncQuickControls is a narrow, silent update of a few rows from live settings. Stamps and the
// simulated tip's origin have no value row, so they are carried in members between load and save.
// Each scaling by this constant on the way in needs its inverse on the way out.
constexpr float kPercent = 100.0f;

// A combo's row as a record index, clamped into 0..top; 0 without the combo.
int clampedIndex(const QComboBox* combo, int top) {
    // A combo with nothing selected reports -1, which the clamp turns into row 0.
    return combo ? std::clamp(combo->currentIndex(), 0, top) : 0;
}

// The fallback stands in for a row that was not built; it plays no part when the row exists,
// whatever its value.
float valueOf(const QDoubleSpinBox* spin, float fallback = 0.0f) {
    return spin ? float(spin->value()) : fallback;
}

bool checked(const QCheckBox* check, bool fallback = false) {
    return check ? check->isChecked() : fallback;
}

// Accepts a null row, so callers can write a whole record without asking which rows exist.
void setValue(QDoubleSpinBox* spin, double value) {
    if (spin)
        spin->setValue(value);
}

void setChecked(QCheckBox* check, bool on) {
    if (check)
        check->setChecked(on);
}

// Both ends of a checked limit row, in order; both -1 when the row is off.
void readLimit(const BrushPanel::LimitRow& row, float& min, float& max) {
    if (!checked(row.check) || !row.min || !row.max) {
        // Negative ends are the stored form of "off": applyPresetToControls takes a limit as on
        // only when both ends are 0 or more.
        min = -1.0f;
        max = -1.0f;
        return;
    }
    // The two boxes may be filled in either order: 18 and 12 come out as 12 and 18.
    min = float(row.min->value());
    max = float(row.max->value());
    if (max < min)
        std::swap(min, max);
}

} // namespace

// Gathers the spin boxes of the value rows on all pages. applyPresetToControls uses the list
// twice, first to silence the rows and later to realign their sliders, so a row left out would
// send its own change signals in the middle of a load. Integer boxes, checkboxes and combos are
// handled separately.
std::vector<QDoubleSpinBox*> BrushPanel::valueRowSpins() const {
    const TipControls& t = tip_;
    const ColourControls& c = colour_;
    const DynamicsControls& d = dynamics_;
    const BlendControls& b = blend_;
    std::vector<QDoubleSpinBox*> spins{
        t.size,
        t.sizeMin,
        t.opacity,
        t.opacityMin,
        t.flow,
        t.flowMin,
        t.hardness,
        t.falloff,
        t.roundness,
        t.wetFill,
        t.wetEdgeSize,
        t.coatStrength,
        t.spacing,
        t.smoothing,
        t.texStrength,
        c.hue.spin,
        c.saturation.spin,
        c.value.spin,
        c.fgBg.spin,
        c.fgBgPressure,
        c.purity,
        c.opacity.spin,
        c.flow.spin,
        c.size.spin,
        c.angle.spin,
        c.roundnessJitter,
        c.roundnessMin,
        c.scatterRotation,
        d.offset,
        d.scatter,
        d.countJitter,
        b.blending,
        b.persistence,
        b.pickup,
        b.lead,
        b.colour,
        b.load,
        b.drain,
    };
    const TextureControls& x = textureControls_;
    for (QDoubleSpinBox* spin :
         {x.scale, x.brightness, x.contrast, x.depth, x.minDepth, x.depthJitter, x.rotation, x.colourScale,
          x.colourBrightness, x.colourContrast, x.colourHue, x.colourSaturation, x.colourAmount, dual_.size,
          dual_.hardness, dual_.spacing, dual_.scatter})
        spins.push_back(spin);
    // Rows that were not built are null in the list above; they are dropped here so callers can
    // use each pointer directly.
    spins.erase(std::remove(spins.begin(), spins.end(), nullptr), spins.end());
    return spins;
}

// The order matters: block signals, write values, realign sliders, lift the blocks, refresh the
// dependent rows, and only then emit settingsChanged. Emitting earlier would let listeners read a
// mixture of the old brush and the new one.
void BrushPanel::applyPresetToControls(const BrushPreset& p) {
    // Stays set until after settingsChanged has gone out, so code that runs in response can tell a
    // preset load from an edit by hand.
    applyingPreset_ = true;
    const TipControls& t = tip_;

    // Collects the controls to silence. Without this, each write below would fire its reactions
    // while the remaining rows still hold the previous brush.
    std::vector<QObject*> written;
    for (QDoubleSpinBox* spin : valueRowSpins())
        written.push_back(spin);
    for (QObject* o : std::initializer_list<QObject*>{t.tip, t.dither, t.flipX, t.flipY, t.buildUp, t.noise,
                                                      t.wetEdges, t.blend, altDragCombo_, altDragLimit_})
        written.push_back(o);
    // Limit rows are silenced as a whole, because the checkbox and both ends are rewritten further
    // down.
    for (const LimitRow& row : limitRows_)
        for (QObject* o : std::initializer_list<QObject*>{row.check, row.min, row.max})
            written.push_back(o);
    written.erase(std::remove(written.begin(), written.end(), nullptr), written.end());
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(written.size());
    for (QObject* o : written)
        blockers.emplace_back(o);

    // "Size:" is the brush in hand, not the preset's: it is never written.
    setValue(t.sizeMin, p.minSizePercent);
    setValue(t.opacity, p.opacity);
    setValue(t.opacityMin, p.opacityMin);
    setValue(t.flow, p.flow);
    setValue(t.flowMin, p.flowMin);
    setValue(t.hardness, p.hardness);
    setValue(t.falloff, p.falloff * kPercent);
    setChecked(t.dither, p.dither);
    // A tip kind outside the combo's rows, as a damaged or newer record might hold, falls back to
    // row 0 instead of clearing the selection.
    if (t.tip)
        t.tip->setCurrentIndex(p.tipKind >= 0 && p.tipKind < t.tip->count() ? p.tipKind : 0);
    if (t.type) {
        // This combo is not in the list silenced above, so it gets a blocker of its own for the
        // length of this write.
        const QSignalBlocker block(t.type);
        const int type = int(p.brushType);
        t.type->setCurrentIndex(type >= 0 && type < t.type->count() ? type : 0);
    }
    setValue(t.spacing, p.spacing);
    setValue(t.texStrength, p.textureStrength);
    if (altDragCombo_)
        altDragCombo_->setCurrentIndex(std::clamp(int(p.altDragAttribute), 0, 3));
    setChecked(altDragLimit_, p.altDragLimit);

    // Hue, saturation, value and FG/BG jitter are copied as stored; the others are fractions shown
    // as percent, so an opacity jitter of 0.25 appears as 25. Each jitter is paired with its
    // per-stroke flag.
    brushpage::ColourValues c;
    c.hue = {p.hueJitter, p.hueJitterPerStroke};
    c.saturation = {p.saturationJitter, p.saturationJitterPerStroke};
    c.value = {p.valueJitter, p.valueJitterPerStroke};
    c.fgBg = {p.fgBgJitter, p.fgBgJitterPerStroke};
    c.fgBgPressure = p.fgBgPressure * kPercent;
    c.purity = p.purity * kPercent;
    c.reverse = p.fgBgReverse;
    c.opacity = {p.opacityJitter * kPercent, p.opacityJitterPerStroke};
    c.flow = {p.flowJitter * kPercent, p.flowJitterPerStroke};
    c.size = {p.sizeJitter * kPercent, p.sizeJitterPerStroke};
    c.angle = {p.angleJitter * kPercent, p.angleJitterPerStroke};
    c.roundnessJitter = p.roundnessJitter * kPercent;
    c.roundnessMin = p.roundnessMin * kPercent;
    c.scatterRotation = p.scatterRotationRandom * kPercent;
    writeColourValues(c);

    brushpage::DynamicsValues d;
    d.affectsSize = p.pressureSize;
    d.affectsOpacity = p.pressureOpacity;
    d.affectsFlow = p.pressureFlow;
    d.rotationMode = std::clamp(int(p.rotationMode), 0, 4);
    d.offset = p.rotationOffset;
    d.scatter = p.scatter * kPercent;
    d.bothAxes = p.scatterBothAxes;
    d.scatterPressure = p.scatterPressure;
    // Unsigned in the record: a huge count must not wrap to a small one.
    d.count = int(std::clamp<uint32_t>(p.count, 1u, 16u));
    d.countJitter = p.countJitter * kPercent;
    d.countPressure = p.countPressure;
    writeDynamicsValues(d);

    brushpage::BlendValues b;
    b.blending = p.blending;
    b.persistence = p.persistence;
    // There is no method 1 any more: older files meant the mixer by it.
    int method = int(p.blendMethod);
    // Methods and combo rows are numbered separately, so the method is translated to a row below.
    // A negative answer from that lookup is raised to 0, which selects the first row.
    if (method == 1)
        method = int(BlendMethod::Mixer);
    b.method = std::max(brushpage::rowOfBlendMethod(method), 0);
    b.mixSpace = std::clamp(int(p.mixSpace), 0, 2);
    b.pickup = p.pickupSize * kPercent;
    b.lead = p.lead * kPercent;
    b.colour = p.colourInject;
    b.load = p.load;
    b.drain = p.drain;
    b.cloneStamp = p.cloneStamp;
    writeBlendValues(b);
    updateMixerControls();

    writeTexturePage(p.texture);

    // No value row holds these, so the members are the only place the panel keeps them.
    // presetFromControls writes them back, which lets a preset be loaded and saved again without
    // losing its stamp or its simulated tip data.
    stamp_ = p.stamp;
    stampPath_ = p.stampName;
    originKind_ = p.simulatedTip;
    originClass_ = p.simulatedTipClass;
    originParams_ = p.simulatedTipParams;

    // A stored roundness of 0 is shown as 1 percent, and anything above 1 as 100.
    setValue(t.roundness, std::clamp(p.roundness, 0.01f, 1.0f) * kPercent);
    setChecked(t.flipX, p.flipX);
    setChecked(t.flipY, p.flipY);
    setChecked(t.buildUp, p.buildUp);
    setChecked(t.noise, p.noise);
    setChecked(t.wetEdges, p.wetEdges);
    setValue(t.wetFill, p.wetFill * kPercent);
    setValue(t.wetEdgeSize, p.wetEdgeSize * kPercent);
    setValue(t.coatStrength, p.coatStrength * kPercent);
    // The combo is searched by the mode attached to each item, not by row number. If the stored
    // mode is not offered, Normal is selected so the previous brush's mode does not linger.
    if (t.blend && !ui::selectComboItemByData(t.blend, p.strokeBlendMode))
        ui::selectComboItemByData(t.blend, BlendMode::Normal);

    // Has to follow the assignment of stampPath_, since the button is refreshed from it; listeners
    // to the signal below likewise need the new stamp in place.
    syncStampButton(t.stampButton, stampPath_);
    updateTipShapeControls();
    emit currentStampChanged();

    writeDualPage(p.dual);

    // A limit is on when both ends are stored; an off row shows its defaults.
    struct LimitPreset {
        float min, max, defMin, defMax;
    };
    // The entries are looked up by the same index as limitRows_, so their order must follow the
    // limit kinds: size, opacity, flow, hardness.
    const std::array<LimitPreset, LimitKindCount> limits{{
        {p.sizeLimitMin, p.sizeLimitMax, 12.0f, 18.0f},
        {p.opacityLimitMin, p.opacityLimitMax, 0.1f, 1.0f},
        {p.flowLimitMin, p.flowLimitMax, 0.1f, 1.0f},
        {p.hardnessLimitMin, p.hardnessLimitMax, 0.5f, 1.0f},
    }};
    for (int kind = 0; kind < LimitKindCount; ++kind) {
        const LimitRow& row = limitRows_[kind];
        if (!row.check || !row.min || !row.max)
            continue;
        const LimitPreset& l = limits[kind];
        // Zero counts as a real end, so 0 and 0.5 is an active limit. A stored pair of -1 and -1
        // is off, and the size row then shows 12 and 18, greyed out.
        const bool on = l.min >= 0.0f && l.max >= 0.0f;
        row.check->setChecked(on);
        // The checkbox is silenced, so toggling it does not enable or disable its two boxes; that
        // is done by hand here.
        row.min->setEnabled(on);
        row.max->setEnabled(on);
        row.min->setValue(on ? l.min : l.defMin);
        row.max->setValue(on ? l.max : l.defMax);
    }
    applyLimitRanges();

    // With the spin boxes silenced their sliders did not hear of the new values, so each is moved
    // explicitly.
    for (QDoubleSpinBox* spin : valueRowSpins())
        syncBuddySlider(spin);
    // Lifts all the blocks together, before the refreshes below and the final signal.
    blockers.clear();

    // The rows whose state follows another control: the writes above came blocked, so their
    // reactions did not run.
    updateTextureControlsEnabled();
    updateDualControlsEnabled();
    updateFalloffRow();
    updateWetEdgeRows();
    updateOneCoatRows();
    for (const auto& [spin, slider] : intSliderPairs_)
        if (slider->value() != spin->value()) {
            // Moving the slider must not send the value back to the spin box it was just copied
            // from.
            const QSignalBlocker block(slider);
            slider->setValue(spin->value());
        }

    // One signal stands for the whole load, whatever number of controls changed.
    emit settingsChanged();
    applyingPreset_ = false;
    // A freshly loaded preset has nothing to save, so the marking on the two save buttons is taken
    // off. This comes after the signal, so a flag raised by a listener during the load is cleared
    // as well.
    if (unsavedEdits_) {
        unsavedEdits_ = false;
        for (QPushButton* button : {updateButton_, saveAsButton_})
            if (button)
                button->setStyleSheet(QString());
    }
}

// Serves both BrushSettings and BrushPreset, so each field used here must exist under the same
// name in both. Size, minimum size, flow, hardness, falloff and the tip are left to the two
// callers, which treat them differently. The record passed in should be freshly constructed,
// because its present values are the fallbacks for rows that do not exist.
template <typename Record> void BrushPanel::readSharedFields(Record& r) const {
    const TipControls& t = tip_;
    const brushpage::ColourValues c = colourValues();
    const brushpage::DynamicsValues d = dynamicsValues();
    const brushpage::BlendValues b = blendValues();

    r.opacity = valueOf(t.opacity, r.opacity);
    r.opacityMin = valueOf(t.opacityMin, r.opacityMin);
    r.flowMin = valueOf(t.flowMin, r.flowMin);
    r.dither = checked(t.dither, r.dither);
    // The fallback is scaled up first because the division applies to it too: a default of 0.5
    // becomes 50 and returns to 0.5.
    r.roundness = valueOf(t.roundness, r.roundness * kPercent) / kPercent;
    r.flipX = checked(t.flipX);
    r.flipY = checked(t.flipY);
    r.buildUp = checked(t.buildUp);
    r.noise = checked(t.noise);
    r.wetEdges = checked(t.wetEdges);
    r.wetFill = valueOf(t.wetFill, r.wetFill * kPercent) / kPercent;
    r.wetEdgeSize = valueOf(t.wetEdgeSize, r.wetEdgeSize * kPercent) / kPercent;
    r.coatStrength = valueOf(t.coatStrength, r.coatStrength * kPercent) / kPercent;
    // The blend mode, brush type and Alt-drag attribute have their own enums or narrow types in
    // the record, so combo rows are bounded or translated before the cast.
    r.strokeBlendMode = uint8_t(currentBlendModeOf(t.blend));
    r.brushType = BrushType(clampedIndex(t.type, 2));
    r.spacing = valueOf(t.spacing, r.spacing);
    r.textureStrength = valueOf(t.texStrength, r.textureStrength);
    r.altDragAttribute = uint8_t(clampedIndex(altDragCombo_, 3));
    r.altDragLimit = checked(altDragLimit_, r.altDragLimit);

    r.hueJitter = float(c.hue.value);
    r.hueJitterPerStroke = c.hue.perStroke;
    r.saturationJitter = float(c.saturation.value);
    r.saturationJitterPerStroke = c.saturation.perStroke;
    r.valueJitter = float(c.value.value);
    r.valueJitterPerStroke = c.value.perStroke;
    r.fgBgJitter = float(c.fgBg.value);
    r.fgBgJitterPerStroke = c.fgBg.perStroke;
    // From here on the percent rows are turned back into fractions, undoing the scaling in
    // applyPresetToControls: 25 becomes 0.25.
    r.fgBgPressure = float(c.fgBgPressure) / kPercent;
    r.purity = float(c.purity) / kPercent;
    r.fgBgReverse = c.reverse;
    r.opacityJitter = float(c.opacity.value) / kPercent;
    r.opacityJitterPerStroke = c.opacity.perStroke;
    r.flowJitter = float(c.flow.value) / kPercent;
    r.flowJitterPerStroke = c.flow.perStroke;
    r.sizeJitter = float(c.size.value) / kPercent;
    r.sizeJitterPerStroke = c.size.perStroke;
    r.angleJitter = float(c.angle.value) / kPercent;
    r.angleJitterPerStroke = c.angle.perStroke;
    r.roundnessJitter = float(c.roundnessJitter) / kPercent;
    r.roundnessMin = float(c.roundnessMin) / kPercent;
    r.scatterRotationRandom = float(c.scatterRotation) / kPercent;

    r.pressureSize = d.affectsSize;
    r.pressureOpacity = d.affectsOpacity;
    r.pressureFlow = d.affectsFlow;
    r.rotationMode = RotationMode(std::clamp(d.rotationMode, 0, 4));
    r.rotationOffset = float(d.offset);
    r.scatter = float(d.scatter) / kPercent;
    r.scatterBothAxes = d.bothAxes;
    r.scatterPressure = d.scatterPressure;
    // Clamped while still signed, so a negative number ends as 1 and not as a huge unsigned count.
    r.count = uint32_t(std::clamp(d.count, 1, 16));
    r.countJitter = float(d.countJitter) / kPercent;
    r.countPressure = d.countPressure;

    r.blending = float(b.blending);
    r.persistence = float(b.persistence);
    // The counterpart of rowOfBlendMethod on loading; casting the row directly would store the
    // wrong method wherever the two numberings differ.
    r.blendMethod = BlendMethod(int32_t(brushpage::blendMethodOfRow(b.method)));
    r.mixSpace = MixSpace(std::clamp(b.mixSpace, 0, 2));
    r.pickupSize = float(b.pickup) / kPercent;
    r.lead = float(b.lead) / kPercent;
    r.colourInject = float(b.colour);
    r.load = float(b.load);
    r.drain = float(b.drain);
    r.cloneStamp = b.cloneStamp;

    r.texture = textureFromControls();
    r.dual = dualBrushFromControls();
    readLimit(limitRows_[SizeLimit], r.sizeLimitMin, r.sizeLimitMax);
    readLimit(limitRows_[OpacityLimit], r.opacityLimitMin, r.opacityLimitMax);
    readLimit(limitRows_[FlowLimit], r.flowLimitMin, r.flowLimitMax);
    readLimit(limitRows_[HardnessLimit], r.hardnessLimitMin, r.hardnessLimitMax);
    // Both records carry the origin kind; its class and parameters belong to the preset alone and
    // are added in presetFromControls.
    r.simulatedTip = originKind_;
}

// Builds what the engine paints with now. Unlike presetFromControls it honours the two force flags
// and creates a tip object from the hardness, falloff and stamp in hand.
BrushSettings BrushPanel::settingsFromControls() const {
    BrushSettings s;
    readSharedFields(s);
    s.size = valueOf(tip_.size, s.size);
    // Depends on s.size being set just above: 25 percent of a 40 px brush gives 10 px.
    s.minSizePx = valueOf(tip_.sizeMin) / kPercent * s.size;
    // The override touches only these live settings; presetFromControls still reads the row, so a
    // forced flow is not saved into a preset.
    s.flow = forceFullFlow_ ? 1.0f : valueOf(tip_.flow, s.flow);

    const float hardness = valueOf(tip_.hardness, 0.8f);
    const float falloff = valueOf(tip_.falloff) / kPercent;
    // Forcing a hard round brush replaces whichever tip is selected, without changing the combo.
    const int kind = forceHardRound_ ? 0 : (tip_.tip ? tip_.tip->currentIndex() : 0);
    switch (kind) {
    case 0: {
        auto round = makeRoundBrushTip();
        round->hardness = forceHardRound_ ? 1.0f : hardness;
        // When forced, hardness is 1 and the new tip keeps the falloff it was created with, so
        // neither row has any influence.
        round->falloff = forceHardRound_ ? round->falloff : falloff;
        round->setEdgeWidth(tipEdgeWidth());
        s.tip = round;
        break;
    }
    case 1: {
        auto square = makeSquareBrushTip();
        square->hardness = hardness;
        square->falloff = falloff;
        square->setEdgeWidth(tipEdgeWidth());
        s.tip = square;
        break;
    }
    // Both stamp kinds take their shape from stamp_ and use only the hardness row; falloff and
    // edge width are given to the computed round and square tips alone.
    case 2: {
        auto stamped = makeStampBrushTip();
        stamped->stamp = stamp_;
        stamped->hardness = hardness;
        s.tip = stamped;
        break;
    }
    case 3: {
        auto textured = makeTexturedBrushTip();
        textured->stamp = stamp_;
        textured->hardness = hardness;
        s.tip = textured;
        break;
    }
    default:
        break; // the default tip
    }
    return s;
}

// Builds the record to be saved. Minimum size stays a percentage here, whereas
// settingsFromControls resolves it to pixels, so a saved brush keeps its proportion at any size.
BrushPreset BrushPanel::presetFromControls() const {
    BrushPreset p;
    readSharedFields(p);
    p.size = valueOf(tip_.size, p.size);
    p.minSizePercent = valueOf(tip_.sizeMin, p.minSizePercent);
    p.flow = valueOf(tip_.flow, p.flow);
    p.hardness = valueOf(tip_.hardness, p.hardness);
    p.falloff = valueOf(tip_.falloff) / kPercent;
    // The combo row is stored directly as the tip kind, so reordering the combo would change the
    // meaning of stored presets.
    p.tipKind = tip_.tip ? tip_.tip->currentIndex() : 0;
    p.stamp = stamp_;
    p.stampName = stampPath_;
    p.simulatedTipClass = originClass_;
    p.simulatedTipParams = originParams_;
    return p;
}

// Brings the rows listed here up to date with the given settings without emitting settingsChanged,
// so the update does not come back as a user edit.
void BrushPanel::syncQuickControls(const BrushSettings& s) {
    const TipControls& t = tip_;
    const std::initializer_list<QDoubleSpinBox*> rows{
        t.size,          t.sizeMin,          t.flow,          t.opacity, t.hardness,
        blend_.blending, blend_.persistence, dynamics_.offset};
    std::vector<QSignalBlocker> blockers;
    for (QDoubleSpinBox* spin : rows)
        if (spin)
            blockers.emplace_back(spin);
    setValue(t.size, s.size);
    // Turns pixels back into a percentage: 10 px at size 40 gives 25. A minimum larger than the
    // brush is held at 100, and with a size of 0 the row is left as it was, since there is nothing
    // to divide by.
    if (s.size > 0.0f)
        setValue(t.sizeMin, std::clamp(s.minSizePx / s.size * kPercent, 0.0f, kPercent));
    setValue(t.flow, s.flow);
    setValue(t.opacity, s.opacity);
    setValue(t.hardness, s.tipHardness());
    // writeBlendValues writes the whole page, so the current values are read first and just two of
    // them replaced. The rotation offset below is handled the same way.
    brushpage::BlendValues blend = blendValues();
    blend.blending = s.blending;
    blend.persistence = s.persistence;
    writeBlendValues(blend);
    brushpage::DynamicsValues dynamics = dynamicsValues();
    dynamics.offset = s.rotationOffset;
    writeDynamicsValues(dynamics);
    for (QDoubleSpinBox* spin : rows)
        syncBuddySlider(spin);
    // The size came in silently: the second tip's hint would otherwise name the old one.
    updateDualScaleTooltip();
}

} // namespace vesk
