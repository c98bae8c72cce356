#include "ui/panels/lasso_controls_record.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

namespace vesk {

LassoPaintSettings readLassoControls(const std::function<QWidget*(LassoControl)>& widgetFor,
                                     const std::string& textureId, const std::string& maskId) {
    using C = LassoControl;
    LassoPaintSettings s;
    auto percent = [&](C id) { return float(qobject_cast<QSlider*>(widgetFor(id))->value()) / 100.0f; };
    auto spin = [&](C id) { return float(qobject_cast<QSpinBox*>(widgetFor(id))->value()); };
    auto choice = [&](C id) { return qobject_cast<QComboBox*>(widgetFor(id))->currentData().toInt(); };
    auto byte = [&](C id) { return uint8_t(std::clamp(choice(id), 0, 255)); };
    auto check = [&](C id) { return qobject_cast<QCheckBox*>(widgetFor(id))->isChecked(); };

    s.fill = byte(C::Fill);
    s.fillShape = check(C::FillOn);
    s.strokeShape = check(C::StrokeOn);
    s.strokeWidth = spin(C::StrokeWidth);
    s.opacity = percent(C::Opacity);
    s.textureUuid = textureId;
    s.alphaTextureUuid = maskId;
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
    const int mode = choice(C::Mode);
    s.behind = mode == kLassoBehindMode;
    s.layerBlend = s.behind ? 0 : uint8_t(std::clamp(mode, 0, 255));
    s.pressure = byte(C::Pressure);
    s.pressureAmount = percent(C::PressureAmount);
    s.pressureFloor = percent(C::PressureFloor);
    return s;
}

} // namespace vesk
