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

constexpr float kPercent = 100.0f;

// A combo's row as a record index, clamped into 0..top; 0 without the combo.
int clampedIndex(const QComboBox* combo, int top) {
    return combo ? std::clamp(combo->currentIndex(), 0, top) : 0;
}

float valueOf(const QDoubleSpinBox* spin, float fallback = 0.0f) {
    return spin ? float(spin->value()) : fallback;
}

bool checked(const QCheckBox* check, bool fallback = false) {
    return check ? check->isChecked() : fallback;
}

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
        min = -1.0f;
        max = -1.0f;
        return;
    }
    min = float(row.min->value());
    max = float(row.max->value());
    if (max < min)
        std::swap(min, max);
}

} // namespace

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
    spins.erase(std::remove(spins.begin(), spins.end(), nullptr), spins.end());
    return spins;
}

void BrushPanel::applyPresetToControls(const BrushPreset& p) {
    applyingPreset_ = true;
    const TipControls& t = tip_;
    const ColourControls& c = colour_;
    const DynamicsControls& d = dynamics_;
    const BlendControls& b = blend_;

    std::vector<QObject*> written;
    for (QDoubleSpinBox* spin : valueRowSpins())
        written.push_back(spin);
    for (QObject* o : std::initializer_list<QObject*>{t.tip,
                                                      t.dither,
                                                      t.flipX,
                                                      t.flipY,
                                                      t.buildUp,
                                                      t.noise,
                                                      t.wetEdges,
                                                      t.blend,
                                                      altDragCombo_,
                                                      altDragLimit_,
                                                      c.hue.perStroke,
                                                      c.saturation.perStroke,
                                                      c.value.perStroke,
                                                      c.fgBg.perStroke,
                                                      c.reverse,
                                                      c.opacity.perStroke,
                                                      c.flow.perStroke,
                                                      c.size.perStroke,
                                                      c.angle.perStroke,
                                                      d.rotationMode,
                                                      d.bothAxes,
                                                      d.scatterPressure,
                                                      d.count,
                                                      d.countPressure,
                                                      d.affectsSize,
                                                      d.affectsOpacity,
                                                      d.affectsFlow,
                                                      b.method,
                                                      b.mixSpace,
                                                      b.cloneStamp})
        written.push_back(o);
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
    if (t.tip)
        t.tip->setCurrentIndex(p.tipKind >= 0 && p.tipKind < t.tip->count() ? p.tipKind : 0);
    if (t.type) {
        const QSignalBlocker block(t.type);
        const int type = int(p.brushType);
        t.type->setCurrentIndex(type >= 0 && type < t.type->count() ? type : 0);
    }
    setValue(t.spacing, p.spacing);
    setValue(t.texStrength, p.textureStrength);
    if (altDragCombo_)
        altDragCombo_->setCurrentIndex(std::clamp(int(p.altDragAttribute), 0, 3));
    setChecked(altDragLimit_, p.altDragLimit);

    setValue(c.hue.spin, p.hueJitter);
    setChecked(c.hue.perStroke, p.hueJitterPerStroke);
    setValue(c.saturation.spin, p.saturationJitter);
    setChecked(c.saturation.perStroke, p.saturationJitterPerStroke);
    setValue(c.value.spin, p.valueJitter);
    setChecked(c.value.perStroke, p.valueJitterPerStroke);
    setValue(c.fgBg.spin, p.fgBgJitter);
    setChecked(c.fgBg.perStroke, p.fgBgJitterPerStroke);
    setValue(c.fgBgPressure, p.fgBgPressure * kPercent);
    setValue(c.purity, p.purity * kPercent);
    setChecked(c.reverse, p.fgBgReverse);
    setValue(c.opacity.spin, p.opacityJitter * kPercent);
    setChecked(c.opacity.perStroke, p.opacityJitterPerStroke);
    setValue(c.flow.spin, p.flowJitter * kPercent);
    setChecked(c.flow.perStroke, p.flowJitterPerStroke);
    setValue(c.size.spin, p.sizeJitter * kPercent);
    setChecked(c.size.perStroke, p.sizeJitterPerStroke);
    setValue(c.angle.spin, p.angleJitter * kPercent);
    setChecked(c.angle.perStroke, p.angleJitterPerStroke);
    setValue(c.roundnessJitter, p.roundnessJitter * kPercent);
    setValue(c.roundnessMin, p.roundnessMin * kPercent);
    setValue(c.scatterRotation, p.scatterRotationRandom * kPercent);

    setChecked(d.affectsSize, p.pressureSize);
    setChecked(d.affectsOpacity, p.pressureOpacity);
    setChecked(d.affectsFlow, p.pressureFlow);
    if (d.rotationMode)
        d.rotationMode->setCurrentIndex(std::clamp(int(p.rotationMode), 0, 4));
    setValue(d.offset, p.rotationOffset);
    setValue(d.scatter, p.scatter * kPercent);
    setChecked(d.bothAxes, p.scatterBothAxes);
    setChecked(d.scatterPressure, p.scatterPressure);
    if (d.count) // unsigned in the record: a huge count must not wrap to a small one
        d.count->setValue(int(std::clamp<uint32_t>(p.count, 1u, 16u)));
    setValue(d.countJitter, p.countJitter * kPercent);
    setChecked(d.countPressure, p.countPressure);

    setValue(b.blending, p.blending);
    setValue(b.persistence, p.persistence);
    if (b.method) {
        // There is no method 1 any more: older files meant the mixer by it.
        int method = int(p.blendMethod);
        if (method == 1)
            method = int(BlendMethod::Mixer);
        const int row = b.method->findData(method);
        b.method->setCurrentIndex(row >= 0 ? row : 0);
    }
    if (b.mixSpace)
        b.mixSpace->setCurrentIndex(std::clamp(int(p.mixSpace), 0, 2));
    setValue(b.pickup, p.pickupSize * kPercent);
    setValue(b.lead, p.lead * kPercent);
    setValue(b.colour, p.colourInject);
    setValue(b.load, p.load);
    setValue(b.drain, p.drain);
    setChecked(b.cloneStamp, p.cloneStamp);
    updateMixerControls();

    writeTexturePage(p.texture);

    stamp_ = p.stamp;
    stampPath_ = p.stampName;
    originKind_ = p.simulatedTip;
    originClass_ = p.simulatedTipClass;
    originParams_ = p.simulatedTipParams;

    setValue(t.roundness, std::clamp(p.roundness, 0.01f, 1.0f) * kPercent);
    setChecked(t.flipX, p.flipX);
    setChecked(t.flipY, p.flipY);
    setChecked(t.buildUp, p.buildUp);
    setChecked(t.noise, p.noise);
    setChecked(t.wetEdges, p.wetEdges);
    setValue(t.wetFill, p.wetFill * kPercent);
    setValue(t.wetEdgeSize, p.wetEdgeSize * kPercent);
    setValue(t.coatStrength, p.coatStrength * kPercent);
    if (t.blend && !ui::selectComboItemByData(t.blend, p.strokeBlendMode))
        ui::selectComboItemByData(t.blend, BlendMode::Normal);

    syncStampButton(t.stampButton, stampPath_);
    updateTipShapeControls();
    emit currentStampChanged();

    writeDualPage(p.dual);

    // A limit is on when both ends are stored; an off row shows its defaults.
    struct LimitPreset {
        float min, max, defMin, defMax;
    };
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
        const bool on = l.min >= 0.0f && l.max >= 0.0f;
        row.check->setChecked(on);
        row.min->setEnabled(on);
        row.max->setEnabled(on);
        row.min->setValue(on ? l.min : l.defMin);
        row.max->setValue(on ? l.max : l.defMax);
    }
    applyLimitRanges();

    for (QDoubleSpinBox* spin : valueRowSpins())
        syncBuddySlider(spin);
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
            const QSignalBlocker block(slider);
            slider->setValue(spin->value());
        }

    emit settingsChanged();
    applyingPreset_ = false;
    if (unsavedEdits_) {
        unsavedEdits_ = false;
        for (QPushButton* button : {updateButton_, saveAsButton_})
            if (button)
                button->setStyleSheet(QString());
    }
}

template <typename Record> void BrushPanel::readSharedFields(Record& r) const {
    const TipControls& t = tip_;
    const ColourControls& c = colour_;
    const DynamicsControls& d = dynamics_;
    const BlendControls& b = blend_;

    r.opacity = valueOf(t.opacity, r.opacity);
    r.opacityMin = valueOf(t.opacityMin, r.opacityMin);
    r.flowMin = valueOf(t.flowMin, r.flowMin);
    r.dither = checked(t.dither, r.dither);
    r.roundness = valueOf(t.roundness, r.roundness * kPercent) / kPercent;
    r.flipX = checked(t.flipX);
    r.flipY = checked(t.flipY);
    r.buildUp = checked(t.buildUp);
    r.noise = checked(t.noise);
    r.wetEdges = checked(t.wetEdges);
    r.wetFill = valueOf(t.wetFill, r.wetFill * kPercent) / kPercent;
    r.wetEdgeSize = valueOf(t.wetEdgeSize, r.wetEdgeSize * kPercent) / kPercent;
    r.coatStrength = valueOf(t.coatStrength, r.coatStrength * kPercent) / kPercent;
    r.strokeBlendMode = uint8_t(currentBlendModeOf(t.blend));
    r.brushType = BrushType(clampedIndex(t.type, 2));
    r.spacing = valueOf(t.spacing, r.spacing);
    r.textureStrength = valueOf(t.texStrength, r.textureStrength);
    r.altDragAttribute = uint8_t(clampedIndex(altDragCombo_, 3));
    r.altDragLimit = checked(altDragLimit_, r.altDragLimit);

    r.hueJitter = valueOf(c.hue.spin);
    r.hueJitterPerStroke = checked(c.hue.perStroke);
    r.saturationJitter = valueOf(c.saturation.spin);
    r.saturationJitterPerStroke = checked(c.saturation.perStroke);
    r.valueJitter = valueOf(c.value.spin);
    r.valueJitterPerStroke = checked(c.value.perStroke);
    r.fgBgJitter = valueOf(c.fgBg.spin);
    r.fgBgJitterPerStroke = checked(c.fgBg.perStroke);
    r.fgBgPressure = valueOf(c.fgBgPressure) / kPercent;
    r.purity = valueOf(c.purity) / kPercent;
    r.fgBgReverse = checked(c.reverse);
    r.opacityJitter = valueOf(c.opacity.spin) / kPercent;
    r.opacityJitterPerStroke = checked(c.opacity.perStroke);
    r.flowJitter = valueOf(c.flow.spin) / kPercent;
    r.flowJitterPerStroke = checked(c.flow.perStroke);
    r.sizeJitter = valueOf(c.size.spin) / kPercent;
    r.sizeJitterPerStroke = checked(c.size.perStroke);
    r.angleJitter = valueOf(c.angle.spin) / kPercent;
    r.angleJitterPerStroke = checked(c.angle.perStroke);
    r.roundnessJitter = valueOf(c.roundnessJitter) / kPercent;
    r.roundnessMin = valueOf(c.roundnessMin, r.roundnessMin * kPercent) / kPercent;
    r.scatterRotationRandom = valueOf(c.scatterRotation) / kPercent;

    r.pressureSize = checked(d.affectsSize, r.pressureSize);
    r.pressureOpacity = checked(d.affectsOpacity, r.pressureOpacity);
    r.pressureFlow = checked(d.affectsFlow, r.pressureFlow);
    r.rotationMode = RotationMode(clampedIndex(d.rotationMode, 4));
    r.rotationOffset = valueOf(d.offset);
    r.scatter = valueOf(d.scatter) / kPercent;
    r.scatterBothAxes = checked(d.bothAxes);
    r.scatterPressure = checked(d.scatterPressure);
    r.count = d.count ? uint32_t(std::clamp(d.count->value(), 1, 16)) : r.count;
    r.countJitter = valueOf(d.countJitter) / kPercent;
    r.countPressure = checked(d.countPressure);

    r.blending = valueOf(b.blending, r.blending);
    r.persistence = valueOf(b.persistence, r.persistence);
    r.blendMethod = BlendMethod(int32_t(currentSmudgeMethod()));
    r.mixSpace = MixSpace(clampedIndex(b.mixSpace, 2));
    r.pickupSize = valueOf(b.pickup) / kPercent;
    r.lead = valueOf(b.lead) / kPercent;
    r.colourInject = valueOf(b.colour, r.colourInject);
    r.load = valueOf(b.load, r.load);
    r.drain = valueOf(b.drain, r.drain);
    r.cloneStamp = checked(b.cloneStamp);

    r.texture = textureFromControls();
    r.dual = dualBrushFromControls();
    readLimit(limitRows_[SizeLimit], r.sizeLimitMin, r.sizeLimitMax);
    readLimit(limitRows_[OpacityLimit], r.opacityLimitMin, r.opacityLimitMax);
    readLimit(limitRows_[FlowLimit], r.flowLimitMin, r.flowLimitMax);
    readLimit(limitRows_[HardnessLimit], r.hardnessLimitMin, r.hardnessLimitMax);
    r.simulatedTip = originKind_;
}

BrushSettings BrushPanel::settingsFromControls() const {
    BrushSettings s;
    readSharedFields(s);
    s.size = valueOf(tip_.size, s.size);
    s.minSizePx = valueOf(tip_.sizeMin) / kPercent * s.size;
    s.flow = forceFullFlow_ ? 1.0f : valueOf(tip_.flow, s.flow);

    const float hardness = valueOf(tip_.hardness, 0.8f);
    const float falloff = valueOf(tip_.falloff) / kPercent;
    const int kind = forceHardRound_ ? 0 : (tip_.tip ? tip_.tip->currentIndex() : 0);
    switch (kind) {
    case 0: {
        auto round = makeRoundBrushTip();
        round->hardness = forceHardRound_ ? 1.0f : hardness;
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

BrushPreset BrushPanel::presetFromControls() const {
    BrushPreset p;
    readSharedFields(p);
    p.size = valueOf(tip_.size, p.size);
    p.minSizePercent = valueOf(tip_.sizeMin, p.minSizePercent);
    p.flow = valueOf(tip_.flow, p.flow);
    p.hardness = valueOf(tip_.hardness, p.hardness);
    p.falloff = valueOf(tip_.falloff) / kPercent;
    p.tipKind = tip_.tip ? tip_.tip->currentIndex() : 0;
    p.stamp = stamp_;
    p.stampName = stampPath_;
    p.simulatedTipClass = originClass_;
    p.simulatedTipParams = originParams_;
    return p;
}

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
    if (s.size > 0.0f)
        setValue(t.sizeMin, std::clamp(s.minSizePx / s.size * kPercent, 0.0f, kPercent));
    setValue(t.flow, s.flow);
    setValue(t.opacity, s.opacity);
    setValue(t.hardness, s.tipHardness());
    setValue(blend_.blending, s.blending);
    setValue(blend_.persistence, s.persistence);
    setValue(dynamics_.offset, s.rotationOffset);
    for (QDoubleSpinBox* spin : rows)
        syncBuddySlider(spin);
}

} // namespace vesk
