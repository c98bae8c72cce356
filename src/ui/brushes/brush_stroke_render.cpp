// The sample stroke of the live preview and of the preset tiles' stroke thumbnails: a private
// engine on a private canvas, rasterising on the CPU, with the stroke passes run the way a
// document's commit runs them. Uses no panel state, so any thread may call it.
#include "brush/brush_engine.h"
#include "brush/round_brush_tip.h"
#include "brush/square_brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/stroke_pass.h"
#include "brush/texture_asset.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_stroke_preview.h"

#include <algorithm>
#include <vector>

namespace vesk {

namespace {

constexpr int kTileSize = 64;

// The engine sets the computed tips' radius before every dab, and copies of a settings record
// share one tip: each rendering gets a tip of its own, so two renderings (or a rendering and the
// canvas) never write the same tip.
void takeOwnTip(BrushSettings& settings) {
    if (auto* round = dynamic_cast<const RoundBrushTip*>(settings.tip.get()))
        settings.tip = std::make_shared<RoundBrushTip>(*round);
    else if (auto* square = dynamic_cast<const SquareBrushTip*>(settings.tip.get()))
        settings.tip = std::make_shared<SquareBrushTip>(*square);
}

int toByte(float v) {
    return std::clamp(int(v * 255.0f + 0.5f), 0, 255);
}

} // namespace

QImage BrushPanel::renderStrokePreview(const BrushSettings& settings, int w, int h, const Colour& fg,
                                       const Colour& bg) {
    QImage image(std::max(w, 0), std::max(h, 0), QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    if (w < 8 || h < 8 || settings.simulatedTip != 0)
        return image;

    TiledCanvas canvas(w, h, kTileSize, uint8_t(TileFormat::Rgba8));

    BrushSettings s = settings;
    takeOwnTip(s);
    const float cap = 0.6f * float(h);
    if (s.size > cap) {
        const float k = cap / s.size;
        s.size *= k;
        s.minSizePx *= k;
    }

    BrushEngine engine;
    engine.cpuOnly = true;
    // Previews render several at a time on threads of their own: each paints on its own.
    engine.setRasterThreads(1);
    engine.settings = s;
    stroketex::State texture = stroketex::stateFor(s);
    const strokedual::State dual = strokedual::stateFor(s);
    engine.texturePass = texture.on;
    engine.dualPass = dual.enabled;
    engine.foregroundColour = fg;
    engine.colour = fg;
    engine.backgroundColour = bg;

    // A smudge brush imparts no colour of its own: it needs paint to smear.
    if (s.blendMethod == BlendMethod::Smudge) {
        const Colour top{fg.r, fg.g, fg.b, 1.0f};
        const Colour bottom{bg.r, bg.g, bg.b, 1.0f};
        for (int y = 0; y < h; ++y) {
            const Colour& c = y < h / 2 ? top : bottom;
            for (int x = 0; x < w; ++x)
                canvas.setPixel(x, y, c);
        }
    }

    const float mx = 0.04f * float(w);
    const float my = 0.12f * float(h);
    const float spanX = float(w) - 2.0f * mx;
    const float spanY = float(h) - 2.0f * my;
    for (int i = 0; i < strokepreview::kSampleCount; ++i) {
        const float t = float(i) / float(strokepreview::kSampleCount - 1);
        const strokepreview::CurvePoint p = strokepreview::curvePoint(t);
        TabletInput input;
        input.x = p.x * spanX + mx;
        input.y = p.y * spanY + my;
        input.pressure = p.pressure;
        if (i == 0) {
            engine.beginStroke(input, canvas);
            const Point2D start = engine.textureStart();
            texture.startU = start.x;
            texture.startV = start.y;
        } else {
            engine.continueStroke(input, canvas);
        }
    }

    if (texture.on && texture.depth > 0.0f && texture.texture && texture.texture->hasPixels())
        strokepass::applyTexture(canvas, texture);
    if (dual.enabled && dual.size >= 1.0f &&
        (dual.tipType != DualTipType::Sampled || (dual.stamp && dual.stamp->hasLevels())))
        strokepass::applyDual(canvas, dual, engine.dualStamps());

    const float f = s.cloneStamp ? 1.0f : std::clamp(s.opacity, 0.0f, 1.0f);
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4, 0);
    canvas.readRect(0, 0, w, h, rgba.data(), int64_t(w) * 4);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* in = rgba.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x, in += 4) {
            const uint32_t packed =
                uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
            const Colour c = Colour::fromRgba8(packed);
            const int a = toByte(c.a * f);
            line[x] = a == 0 ? 0u
                             : uint32_t(a) << 24 | uint32_t(toByte(c.r)) << 16 | uint32_t(toByte(c.g)) << 8 |
                                   uint32_t(toByte(c.b));
        }
    }
    return image;
}

} // namespace vesk
