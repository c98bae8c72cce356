/*
 * Translates between the lasso controls and a LassoPaintSettings record. Every control is reduced
 * to one int, so readLassoValues and writeLassoValues know nothing of widgets and work with any
 * source or target of ints. readLassoControls and writeLassoControls join them to real widgets
 * through lassoControlValue and setLassoControlValue, which choose the widget class by the
 * control's kind. The two value functions must stay mirror images: a field added to one needs the
 * same control and scale in the other.
 */
#include "ui/panels/lasso_controls_record.h"

#include "ui/widgets/select_combo_item.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace vesk {

// Builds a complete record by asking valueOf for one control after another. The two texture ids
// come in as arguments because they are strings, which the int interface cannot carry.
LassoPaintSettings readLassoValues(const std::function<int(LassoControl)>& valueOf,
                                   const std::string& textureId, const std::string& maskId) {
    using C = LassoControl;
    LassoPaintSettings s;
    // A control value of 35 becomes 0.35.
    auto percent = [&](C id) { return float(valueOf(id)) / 100.0f; };
    auto spin = [&](C id) { return float(valueOf(id)); };
    auto choice = [&](C id) { return valueOf(id); };
    // Clamps before narrowing: 300 becomes 255 and -1 becomes 0, where a bare cast would wrap 300
    // round to 44.
    auto byte = [&](C id) { return uint8_t(std::clamp(choice(id), 0, 255)); };
    auto check = [&](C id) { return valueOf(id) != 0; };

    s.fill = byte(C::Fill);
    s.fillShape = check(C::FillOn);
    s.strokeShape = check(C::StrokeOn);
    s.strokeWidth = spin(C::StrokeWidth);
    s.opacity = percent(C::Opacity);
    s.textureUuid = textureId;
    s.alphaTextureUuid = maskId;
    // The control shows the scale in percent, so 150 is stored as 1.5.
    s.textureScale = spin(C::Scale) / 100.0f;
    s.offsetX = spin(C::OffsetX);
    s.offsetY = spin(C::OffsetY);
    s.blend = byte(C::Blend);
    s.strength = percent(C::Strength);
    s.placement = byte(C::Placement);
    s.textureAlpha = byte(C::Clear);
    s.textureAlphaAmount = percent(C::ClearAmount);
    s.textureRandomRotate = check(C::Rotate);
    s.fillHue = spin(C::FillHue);
    s.fillShade = percent(C::FillShade);
    s.fillPatch = spin(C::FillPatch);
    s.fillShapeHue = spin(C::FillShapeHue);
    s.fanSource = byte(C::FanSource);
    s.fanScale = spin(C::Band);
    s.fanDensity = percent(C::FanDensity);
    s.fanBreakup = percent(C::FanBreakup);
    s.fanWobble = percent(C::FanWobble);
    s.fanJitter = percent(C::FanJitter);
    s.fanHue = spin(C::FanHue);
    s.fanValue = percent(C::FanValue);
    s.fanStreak = spin(C::FanStreak);
    s.fanRepeat = spin(C::FanRepeat);
    s.fanSlice = percent(C::FanSlice);
    s.fanRays = check(C::FanRays);
    s.fanPivot = byte(C::FanPivot);
    s.fade = percent(C::Fade);
    s.fadeSmooth = percent(C::Soften);
    s.bevel = percent(C::Bevel);
    s.bevelSize = percent(C::BevelSize);
    s.bevelAngle = spin(C::Light);
    s.bevelProfile = byte(C::Profile);
    s.pickup = percent(C::Pickup);
    // One control answers for two fields. The value kLassoBehindMode sets behind and leaves
    // layerBlend at 0; any other value is the layer blend itself.
    const int mode = choice(C::Mode);
    s.behind = mode == kLassoBehindMode;
    s.layerBlend = s.behind ? 0 : uint8_t(std::clamp(mode, 0, 255));
    s.pressure = byte(C::Pressure);
    s.pressureAmount = percent(C::PressureAmount);
    s.pressureFloor = percent(C::PressureFloor);
    return s;
}

// Rounds where a cast would cut off: 0.29f is slightly below 0.29 and gives 28.9999992, which must
// show as 29. This lets a percentage survive being read and written again.
int roundedPercent(float fraction) {
    return int(std::lround(double(fraction) * 100.0));
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
int rounded(float value) {
    return int(std::lround(double(value)));
}

// Sends each value to setValue under its control's id. The texture ids are not written here, so a
// caller showing a record has to set those itself.
void writeLassoValues(const std::function<void(LassoControl, int)>& setValue, const LassoPaintSettings& s,
                      bool withBand) {
    using C = LassoControl;
    auto percent = [&](C id, float v) { setValue(id, roundedPercent(v)); };
    auto spin = [&](C id, float v) { setValue(id, rounded(v)); };
    auto choice = [&](C id, int v) { setValue(id, v); };
    auto check = [&](C id, bool v) { setValue(id, v ? 1 : 0); };

    choice(C::Fill, s.fill);
    // A record that neither fills nor strokes shows the fill on, as the boxes never allow both off.
    check(C::FillOn, s.fillShape || !s.strokeShape);
    // With both flags off in the record, the fill box gets 1 and the stroke box 0.
    check(C::StrokeOn, s.strokeShape);
    spin(C::StrokeWidth, s.strokeWidth);
    percent(C::Opacity, s.opacity);
    setValue(C::Scale, roundedPercent(s.textureScale));
    spin(C::OffsetX, s.offsetX);
    spin(C::OffsetY, s.offsetY);
    choice(C::Blend, s.blend);
    percent(C::Strength, s.strength);
    choice(C::Placement, s.placement);
    choice(C::Clear, s.textureAlpha);
    percent(C::ClearAmount, s.textureAlphaAmount);
    check(C::Rotate, s.textureRandomRotate);
    spin(C::FillHue, s.fillHue);
    percent(C::FillShade, s.fillShade);
    spin(C::FillPatch, s.fillPatch);
    spin(C::FillShapeHue, s.fillShapeHue);
    choice(C::FanSource, s.fanSource);
    // Without withBand the band control keeps its present value, while all the others are still
    // written.
    if (withBand)
        spin(C::Band, s.fanScale);
    percent(C::FanDensity, s.fanDensity);
    percent(C::FanBreakup, s.fanBreakup);
    percent(C::FanWobble, s.fanWobble);
    percent(C::FanJitter, s.fanJitter);
    spin(C::FanHue, s.fanHue);
    percent(C::FanValue, s.fanValue);
    spin(C::FanStreak, s.fanStreak);
    spin(C::FanRepeat, s.fanRepeat);
    percent(C::FanSlice, s.fanSlice);
    check(C::FanRays, s.fanRays);
    choice(C::FanPivot, s.fanPivot);
    percent(C::Fade, s.fade);
    percent(C::Soften, s.fadeSmooth);
    percent(C::Bevel, s.bevel);
    percent(C::BevelSize, s.bevelSize);
    spin(C::Light, s.bevelAngle);
    choice(C::Profile, s.bevelProfile);
    percent(C::Pickup, s.pickup);
    // Reverses the reading of Mode: behind takes precedence, and layerBlend is then not shown.
    choice(C::Mode, s.behind ? kLassoBehindMode : int(s.layerBlend));
    choice(C::Pressure, s.pressure);
    percent(C::PressureAmount, s.pressureAmount);
    percent(C::PressureFloor, s.pressureFloor);
}

// The kind from lassoControlRow decides the cast, and the result is used unchecked, so widget must
// be non-null and of the class that belongs to the kind.
int lassoControlValue(const QWidget* widget, LassoControl id) {
    switch (lassoControlRow(id).kind) {
    case LassoControlKind::Percent:
        return qobject_cast<const QSlider*>(widget)->value();
    case LassoControlKind::Spin:
        return qobject_cast<const QSpinBox*>(widget)->value();
    case LassoControlKind::Choice:
        // Reads the data of the chosen item, not its position, so items can be reordered without
        // changing what is stored. With no item chosen the result is 0.
        return qobject_cast<const QComboBox*>(widget)->currentData().toInt();
    case LassoControlKind::Check:
        return qobject_cast<const QCheckBox*>(widget)->isChecked() ? 1 : 0;
    // A texture has no int value and reads as 0.
    case LassoControlKind::Texture:
        break;
    }
    return 0;
}

// The counterpart of lassoControlValue, with the same demand on widget. Sliders and spin boxes
// limit the value to their range, so a record value beyond it reads back as the nearest limit. A
// changed value also emits the widget's usual signals.
void setLassoControlValue(QWidget* widget, LassoControl id, int value) {
    switch (lassoControlRow(id).kind) {
    case LassoControlKind::Percent:
        qobject_cast<QSlider*>(widget)->setValue(value);
        break;
    case LassoControlKind::Spin:
        qobject_cast<QSpinBox*>(widget)->setValue(value);
        break;
    case LassoControlKind::Choice:
        ui::selectComboItemByIntData(qobject_cast<QComboBox*>(widget), value);
        break;
    case LassoControlKind::Check:
        qobject_cast<QCheckBox*>(widget)->setChecked(value != 0);
        break;
    // Nothing to set, as an int cannot name a texture.
    case LassoControlKind::Texture:
        break;
    }
}

// widgetFor must return a fitting widget for every control that readLassoValues asks for.
LassoPaintSettings readLassoControls(const std::function<QWidget*(LassoControl)>& widgetFor,
                                     const std::string& textureId, const std::string& maskId) {
    return readLassoValues([&](LassoControl id) { return lassoControlValue(widgetFor(id), id); }, textureId,
                           maskId);
}

// With withBand false, widgetFor is not asked for the band control.
void writeLassoControls(const std::function<QWidget*(LassoControl)>& widgetFor, const LassoPaintSettings& s,
                        bool withBand) {
    writeLassoValues([&](LassoControl id, int value) { setLassoControlValue(widgetFor(id), id, value); }, s,
                     withBand);
}

} // namespace vesk
