/*
 * Builds layer stacks from a table of named recipes. A test takes an entry from stackScenarios and
 * hands it to buildScenario, which makes a new stack of the requested size and runs the entry's
 * build on it; scenarioBackground gives the colour to composite it over. The recipes paint through
 * noiseLayer, whose seed fixes both the pixels and the area they cover, so one entry built twice
 * at one size is painted alike. Painted areas scale with the stack, while groups are addressed by
 * index, so the order of calls inside a recipe matters.
 */
#pragma once

#include <functional>
#include <memory>

#include "document/layers/layer_test_util.h"

// Layer stacks that exercise every rule of layer compositing, shared by the flattener and
// merge tests. Each builds its stack at any size, so the same scenario serves the per-pixel
// comparison (small) and the thread comparison (many bands).
namespace vesk::test {

// One entry of the table. The build callbacks capture nothing, so an entry can be built many times
// and at many sizes.
struct StackScenario {
    const char* name;
    bool transparentBackground;
    // Needs a freshly made stack: the recipes pass fixed indices to groupLayers, which layers
    // already present would shift.
    std::function<void(LayerStack&)> build;
};

// Returns the layer so that a recipe can go on to set clipping, masks or visibility on it. The
// seed should differ between the layers of a stack, as equal seeds give equal colours at equal
// positions.
inline LayerPtr noiseLayer(LayerStack& stack, uint32_t seed, BlendMode mode = BlendMode::Normal,
                           float opacity = 1.0f) {
    LayerPtr layer = stack.addLayer("");
    // Each layer covers a different part of the canvas so that tile sets differ.
    const int32_t w = stack.width;
    const int32_t h = stack.height;
    // The left edge lies at 0 to 40% of the width, the top at 0 to 30% of the height and the right
    // edge at 80 to 100% of the width, so the area is not empty at ordinary sizes. Seed 4 on a
    // width of 100: 28 % 5 = 3 gives x0 = 30, 12 % 4 = 0 gives y0 = 0, and 4 % 3 = 1 ends the area
    // at 90.
    const int32_t x0 = int32_t(seed * 7 % 5) * w / 10;
    const int32_t y0 = int32_t(seed * 3 % 4) * h / 10;
    paintNoise(*layer->pixels, seed, x0, y0, w - int32_t(seed % 3) * w / 10, h);
    layer->blendMode = mode;
    layer->opacity = opacity;
    return layer;
}

// The colour is passed on as given, so the caller supplies an alpha of 1 for the layer to be
// opaque.
inline LayerPtr opaqueLayer(LayerStack& stack, Colour c) {
    LayerPtr layer = stack.addLayer("");
    layer->pixels->fill(c, false);
    return layer;
}

inline const std::vector<StackScenario>& stackScenarios() {
    // Made on the first call and kept until the program ends, so references to the entries stay
    // valid.
    static const std::vector<StackScenario> scenarios = {
        {"normal opaque", false,
         [](LayerStack& s) {
             noiseLayer(s, 1);
             noiseLayer(s, 2);
             noiseLayer(s, 3);
         }},
        {"opacities", false,
         [](LayerStack& s) {
             noiseLayer(s, 4, BlendMode::Normal, 0.6f);
             noiseLayer(s, 5, BlendMode::Normal, 0.3f);
             noiseLayer(s, 6, BlendMode::Normal, 1.0f);
         }},
        {"blend modes", false,
         [](LayerStack& s) {
             noiseLayer(s, 7);
             noiseLayer(s, 8, BlendMode::Multiply, 0.8f);
             noiseLayer(s, 9, BlendMode::Screen);
             noiseLayer(s, 10, BlendMode::Overlay, 0.7f);
             noiseLayer(s, 11, BlendMode::Difference);
             noiseLayer(s, 12, BlendMode::Luminosity, 0.5f);
         }},
        {"masks", false,
         [](LayerStack& s) {
             noiseLayer(s, 13);
             LayerPtr a = noiseLayer(s, 14);
             a->ensureMask();
             paintMaskRamp(*a->mask, 0, s.width / 2); // the right half has no mask tile there
             LayerPtr b = noiseLayer(s, 15, BlendMode::Multiply);
             b->ensureMask();
             paintMaskRamp(*b->mask, 0, s.width);
             // The ramp stays in the mask while the mask is switched off, so a compositor that
             // ignored the flag would give a different picture.
             b->maskEnabled = false;
         }},
        {"clipping onto a plain base", false,
         [](LayerStack& s) {
             noiseLayer(s, 16);
             noiseLayer(s, 17)->clipped = true;
             noiseLayer(s, 18, BlendMode::Multiply, 0.5f)->clipped = true;
             LayerPtr hidden = noiseLayer(s, 19);
             hidden->clipped = true;
             hidden->visible = false;
             // Not clipped, so it ends the run of clipped layers that started above the first
             // layer.
             noiseLayer(s, 20, BlendMode::Screen, 0.7f);
         }},
        {"clipping group base", false,
         [](LayerStack& s) {
             noiseLayer(s, 21);
             // Mode, opacity and mask together make this base more than a plain one; the two
             // clipped layers above have to be combined with it before those are applied.
             LayerPtr base = noiseLayer(s, 22, BlendMode::Multiply, 0.7f);
             base->ensureMask();
             paintMaskRamp(*base->mask, 0, s.width);
             noiseLayer(s, 23)->clipped = true;
             noiseLayer(s, 24, BlendMode::Overlay)->clipped = true;
             LayerPtr hiddenBase = noiseLayer(s, 25);
             hiddenBase->visible = false;
             noiseLayer(s, 26)->clipped = true; // no base: drawn unclipped
         }},
        {"pass-through group", false,
         [](LayerStack& s) {
             noiseLayer(s, 27);
             noiseLayer(s, 28, BlendMode::Multiply);
             noiseLayer(s, 29, BlendMode::Screen, 0.6f);
             s.groupLayers(1, 2, "");
             noiseLayer(s, 30, BlendMode::Normal, 0.5f);
         }},
        {"isolated groups", false,
         [](LayerStack& s) {
             noiseLayer(s, 31);
             noiseLayer(s, 32);
             noiseLayer(s, 33, BlendMode::Multiply);
             // groupLayers returns the index of the new folder, which lies above its members; f +
             // 1 below is therefore the first layer added after the group.
             const int32_t f = s.groupLayers(1, 2, "");
             s.layers[size_t(f)]->opacity = 0.5f;
             noiseLayer(s, 34);
             noiseLayer(s, 35, BlendMode::Difference);
             const int32_t g = s.groupLayers(f + 1, 2, "");
             // This folder is isolated by its flag and blend mode, the one before it by its
             // opacity alone.
             s.layers[size_t(g)]->passThrough = false;
             s.layers[size_t(g)]->blendMode = BlendMode::Multiply;
         }},
        {"nested and hidden groups", true,
         [](LayerStack& s) {
             noiseLayer(s, 36);
             noiseLayer(s, 37);
             noiseLayer(s, 38, BlendMode::Screen);
             const int32_t inner = s.groupLayers(1, 2, "");
             s.layers[size_t(inner)]->opacity = 0.6f;
             s.layers[size_t(inner)]->ensureMask();
             paintMaskRamp(*s.layers[size_t(inner)]->mask, 0, s.width);
             noiseLayer(s, 39);
             const int32_t hidden = s.groupLayers(inner + 1, 1, "");
             s.layers[size_t(hidden)]->visible = false;
             // The second argument is a count: starting at index 1, a count equal to hidden
             // reaches up to and including the hidden folder.
             const int32_t outer = s.groupLayers(1, hidden, "");     // pass-through around both
             noiseLayer(s, 40, BlendMode::Multiply)->clipped = true; // directly above a folder
             (void)outer;
         }},
        {"blend-if", false,
         [](LayerStack& s) {
             noiseLayer(s, 41);
             LayerPtr a = noiseLayer(s, 42);
             a->blendIf.thisLayer[BlendIfData::Grey] = BlendIfRange{20, 90, 200, 250};
             LayerPtr b = noiseLayer(s, 43, BlendMode::Multiply, 0.8f);
             b->blendIf.underlying[BlendIfData::Red] = BlendIfRange{0, 0, 120, 220};
             noiseLayer(s, 44);
             const int32_t f = s.groupLayers(2, 2, "");
             // Set on the folder, so it acts on the group's result on top of the range that one of
             // its members has of its own.
             s.layers[size_t(f)]->blendIf.underlying[BlendIfData::Grey] = BlendIfRange{30, 100, 255, 255};
             LayerPtr c = noiseLayer(s, 45);
             c->blendIf.custom.push_back(CustomBlendIfChannel{
                 "red", Colour{1, 0, 0, 1}, BlendIfRange{0, 128, 255, 255}, BlendIfRange{}});
         }},
        {"adjustment layers", false,
         [](LayerStack& s) {
             noiseLayer(s, 46);
             LayerPtr inv = s.addAdjustmentLayer(AdjustmentType::Invert, "");
             inv->opacity = 0.7f;
             inv->ensureMask();
             paintMaskRamp(*inv->mask, 0, s.width);
             noiseLayer(s, 47, BlendMode::Normal, 0.8f);
             // Makes the top layer active first, so that the new adjustment layer lands directly
             // above it and the group of the top two entries holds exactly that pair.
             s.setActiveIndex(s.count() - 1);
             s.addAdjustmentLayer(AdjustmentType::Invert, "");
             const int32_t f = s.groupLayers(s.count() - 2, 2, "");
             s.layers[size_t(f)]->opacity = 0.5f;
             noiseLayer(s, 48, BlendMode::Multiply, 0.9f); // a non-plain clipping base
             s.setActiveIndex(s.count() - 1);
             s.addAdjustmentLayer(AdjustmentType::Invert, "")->clipped = true;
             noiseLayer(s, 49)->clipped = true;
         }},
        {"hue blending and one coat", true,
         [](LayerStack& s) {
             noiseLayer(s, 50);
             LayerPtr hue = noiseLayer(s, 51, BlendMode::Normal, 0.5f);
             hue->hueBlend = 0.6f;
             noiseLayer(s, 52, BlendMode::OneCoat, 0.8f);
             noiseLayer(s, 53, BlendMode::Multiply, 0.4f);
         }},
    };
    return scenarios;
}

// The caller owns the stack. The entry itself is not changed.
inline std::unique_ptr<LayerStack> buildScenario(const StackScenario& scenario, int32_t width, int32_t height,
                                                 int32_t tileSize) {
    auto stack = std::make_unique<LayerStack>(width, height, tileSize, uint8_t(TileFormat::Rgba8));
    scenario.build(*stack);
    return stack;
}

inline Colour scenarioBackground(const StackScenario& scenario) {
    // The opaque background has three different channels, so swapped channels show up in a
    // comparison.
    return scenario.transparentBackground ? Colour{} : Colour{0.5f, 0.45f, 0.4f, 1.0f};
}

} // namespace vesk::test
