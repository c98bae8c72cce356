#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/colour.h"
#include "core/core_types.h"
#include "core/pixel_bytes.h"

namespace vesk {
class Document;
class Layer;
class LayerStack;
struct BakedAdjustment;
} // namespace vesk

// The CPU flattener: a layer stack, or a range of it, into one 8-bit straight-alpha RGBA
// image (bytes R, G, B, A, rows top to bottom) with every layer rule the canvas shows:
// blend modes, opacity, hue blending, masks, blend-if, clipping, isolated and pass-through
// groups and adjustment layers. Exports, thumbnails, timelapse frames and previews take
// their pixels from here, optionally at a reduced size.
//
// Step: output pixel (bx, by) shows canvas pixel (bx * step, by * step), nearest sampling
// without filtering. Row band: [rowBegin, rowEnd) of output rows; every function touches
// only the rows of its band, so bands run on separate threads over one output buffer.
// Clip alpha and group buffers are always width * height, whatever the band.
//
// Origin: where output pixel (0, 0) lies on the canvas, so that output pixel (bx, by) shows
// canvas pixel (origin.x + bx * step, origin.y + by * step). An output that does not start
// at the canvas's corner must lie inside the canvas (the output's width and height are what
// clip the layers' edge tiles).
//
// Threads: the functions only read the stack, its layers and their tiles (reading a tile
// may page it in; the pager locks). The caller keeps the stack unchanged until they return.
// Results do not depend on the number of threads: every output pixel goes through the same
// operations in the same order whichever band computes it.
namespace vesk::groupflat {

// One compiled adjustment per stack entry (LayerStack::bakeAdjustments), null for entries
// that are not adjustment layers. Compiled once per flatten and shared by every band.
using BakedList = std::vector<std::shared_ptr<const BakedAdjustment>>;

// Canvas position of output pixel (0, 0); both coordinates 0 or more.
struct Origin {
    int32_t x = 0;
    int32_t y = 0;
};

// Composites layers [from, to) bottom to top onto dst, which already holds the background.
// baked: the stack's compiled adjustments; without it each band compiles its own.
void flattenRange(const LayerStack& stack, int32_t from, int32_t to, int32_t width, int32_t height,
                  uint8_t* dst, int32_t step, int32_t rowBegin, int32_t rowEnd,
                  const BakedList* baked = nullptr, Origin origin = {});

// One pixel layer onto dst. With plain set: opacity 1, Normal, no blend-if (mask and hue
// blending still apply). clipOut, when given, receives the layer's alpha times its mask
// coverage where it has pixels; clipIn, when given, scales its opacity per pixel.
void compositeLayerOnto(const Layer& layer, int32_t width, int32_t height, uint8_t* dst, int32_t step,
                        bool plain, const float* clipIn, float* clipOut, int32_t rowBegin, int32_t rowEnd,
                        Origin origin = {});

// A flattened group buffer onto dst with the properties of layer (a group folder, or the
// base of a clipping group); the layer's mask counts only with useMask. clipIn, when given,
// scales its opacity per pixel, and clipOpacity with it: a group clipped to the base below it
// shows where that base does, at the base's opacity.
void compositeBufferOnto(const uint8_t* src, const Layer& layer, int32_t width, int32_t height, uint8_t* dst,
                         int32_t step, bool useMask, int32_t rowBegin, int32_t rowEnd, Origin origin = {},
                         const float* clipIn = nullptr, float clipOpacity = 1.0f);

// An adjustment layer applied to what dst holds, through baked when given (compiled from
// the layer's record otherwise).
void applyAdjustmentLayer(const Layer& layer, int32_t width, int32_t height, uint8_t* dst, int32_t step,
                          int32_t rowBegin, int32_t rowEnd, const BakedAdjustment* baked = nullptr,
                          Origin origin = {});

// Runs bands [i * rowsPerBand, min((i + 1) * rowsPerBand, height)) for i < bands of
// flattenRange over the first layerCount layers, spread over at most maxThreads workers
// (0: the hardware thread count) that take band indices from a shared counter; joined
// before returning. One worker runs the bands inline in order.
void runBands(const LayerStack& stack, int32_t layerCount, int32_t width, int32_t height, uint8_t* dst,
              int32_t step, int32_t bands, int32_t rowsPerBand, int maxThreads = 0);

// The whole stack (layerCount < 0: all layers) reduced so that its longer side is at most
// maxSide, over background. The output size goes to outW and outH when given.
std::vector<uint8_t> flattenDocument(const LayerStack& stack, int32_t canvasWidth, int32_t canvasHeight,
                                     int32_t layerCount, int32_t maxSide, int32_t* outW, int32_t* outH,
                                     Colour background, int maxThreads = 0);

// width * height at step 1 over background. When an isolated group needs group buffers, the
// thread count is capped so that one full-size buffer per thread fits in 1 to 4 GiB
// (a sixteenth of physical memory). The result's memory is neither zeroed nor touched before
// the band workers write it: each faults in and fills its own bands.
PixelBytes flattenRegion(const LayerStack& stack, int32_t width, int32_t height, int32_t layerCount,
                         Colour background, int maxThreads = 0);

// flattenRegion into dst, width * height * 4 bytes the caller owns (every byte is
// written), for callers that reuse one buffer from frame to frame.
void flattenRegionInto(const LayerStack& stack, int32_t width, int32_t height, int32_t layerCount,
                       Colour background, uint8_t* dst, int maxThreads = 0);

// The canvas pixels of area at step 1 over background, area.width * area.height * 4 bytes
// (rows top to bottom): for every pixel inside the canvas the bytes flattenRegion of the
// whole canvas gives there, without flattening, allocating or reading the rest of the canvas
// (group buffers and clip vectors have the area's size). Pixels of the area outside the
// canvas are 0 in all four bytes, with no background. With maxThreads 0 a small area takes
// fewer threads than the machine has (one per 64 Ki pixels).
//
// No margin is needed: every rule of the flattener reads only the pixel it writes
// (adjustments also its canvas position). Live layer filters are not part of this flatten;
// one that reads neighbours (blur, median, mosaic) would have to widen the area by its reach,
// or flatten the whole canvas when its reach has no bound.
std::vector<uint8_t> flattenArea(const LayerStack& stack, Rect area, int32_t layerCount, Colour background,
                                 int maxThreads = 0);

// flattenArea into dst, area.width * area.height * 4 bytes the caller owns (every byte is
// written).
void flattenAreaInto(const LayerStack& stack, Rect area, int32_t layerCount, Colour background, uint8_t* dst,
                     int maxThreads = 0);

// The document's whole stack at canvas size over its canvas colour (width * 4 bytes a row,
// top row first); empty when it has no layers or no pixels.
PixelBytes flattenWithCanvasColour(const Document& document);

// byte / 255, from a table built once (thread-safe).
const float* byteToFloatTable();

} // namespace vesk::groupflat
