// The brush panel's side of the live stroke preview: what the main window gives it and the
// brush it is fed on every edit.
#include "brush/round_brush_tip.h"
#include "brush/square_brush_tip.h"
#include "brush/stamp_brush_tip.h"
#include "brush/textured_brush_tip.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_stroke_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>

#include <algorithm>

namespace vesk {

namespace {

double valueOf(const QDoubleSpinBox* spin, double fallback) {
    return spin ? spin->value() : fallback;
}

bool checked(const QCheckBox* box, bool fallback) {
    return box ? box->isChecked() : fallback;
}

} // namespace

void BrushPanel::setPreviewBackdropSource(std::function<QImage()> source) {
    if (strokePreview_)
        strokePreview_->setBackdropSource(std::move(source));
}

void BrushPanel::setPreviewColours(const Colour& foreground, const Colour& background) {
    if (strokePreview_)
        strokePreview_->setColours(foreground, background);
}

// Debt: the preview reads the Tip page's share of the brush here, and only that, until the
// panel has the one reader of every page's controls; then this hands that reader's result on.
void BrushPanel::feedStrokePreview() {
    if (!strokePreview_)
        return;
    const TipControls& t = tip_;
    BrushSettings s;
    if (t.type)
        s.brushType = BrushType(std::clamp(t.type->currentIndex(), 0, 2));
    s.size = float(valueOf(t.size, s.size));
    s.minSizePx = float(valueOf(t.sizeMin, 40.0) / 100.0) * s.size;
    s.opacity = float(valueOf(t.opacity, s.opacity));
    s.opacityMin = float(valueOf(t.opacityMin, s.opacityMin));
    s.flow = forceFullFlow_ ? 1.0f : float(valueOf(t.flow, s.flow));
    s.flowMin = float(valueOf(t.flowMin, s.flowMin));
    s.dither = checked(t.dither, s.dither);
    s.roundness = std::clamp(float(valueOf(t.roundness, 100.0) / 100.0), 0.01f, 1.0f);
    s.flipX = checked(t.flipX, s.flipX);
    s.flipY = checked(t.flipY, s.flipY);
    s.buildUp = checked(t.buildUp, s.buildUp);
    s.noise = checked(t.noise, s.noise);
    s.wetEdges = checked(t.wetEdges, s.wetEdges);
    s.wetFill = float(valueOf(t.wetFill, s.wetFill * 100.0) / 100.0);
    s.wetEdgeSize = float(valueOf(t.wetEdgeSize, s.wetEdgeSize * 100.0) / 100.0);
    s.coatStrength = float(valueOf(t.coatStrength, s.coatStrength * 100.0) / 100.0);
    s.strokeBlendMode = uint8_t(currentBlendModeOf(t.blend));
    s.spacing = float(valueOf(t.spacing, s.spacing));
    s.textureStrength = float(valueOf(t.texStrength, s.textureStrength));
    s.simulatedTip = uint32_t(originKind_);

    const float hardness = forceHardRound_ ? 1.0f : float(valueOf(t.hardness, 0.8));
    const float falloff = float(valueOf(t.falloff, 0.0) / 100.0);
    const int kind = forceHardRound_ || !t.tip ? BrushTip::Round : t.tip->currentIndex();
    switch (kind) {
    case BrushTip::Round: {
        auto tip = makeRoundBrushTip();
        tip->hardness = hardness;
        tip->falloff = forceHardRound_ ? 0.0f : falloff;
        tip->setEdgeWidth(tipEdgeWidth());
        s.tip = tip;
        break;
    }
    case BrushTip::Square: {
        auto tip = makeSquareBrushTip();
        tip->hardness = hardness;
        tip->falloff = falloff;
        tip->setEdgeWidth(tipEdgeWidth());
        s.tip = tip;
        break;
    }
    case BrushTip::Stamp: {
        auto tip = makeStampBrushTip();
        tip->stamp = stamp_;
        tip->hardness = hardness;
        s.tip = tip;
        break;
    }
    case BrushTip::Textured: {
        auto tip = makeTexturedBrushTip();
        tip->stamp = stamp_;
        tip->hardness = hardness;
        s.tip = tip;
        break;
    }
    default:
        break;
    }
    strokePreview_->setSettings(s);
}

} // namespace vesk
