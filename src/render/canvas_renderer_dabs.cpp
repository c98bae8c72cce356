// The GPU brush dab pass: the brush engine's queued dabs painted into the target canvas's
// tiles where they live in the GPU tile cache, by the brush compute program (batched: the
// dabs of a tile in one dispatch per chunk of 160; per dab: one dispatch per dab and tile,
// ordered by barriers, for clone and pickup strokes). The program holds only the steps the
// brush uses. The colour pickup runs here too: per pixel from the brush's own paint image
// (Mixer, Smudge), or deferred to one colour per dab taken at the flush from the pixels the
// dabs before it painted, through the rasteriser's own sampler, so that it matches the CPU.
// Painted tiles wait in the pending read-back map until the read-back ring copies them home.
//
// GUI thread, with the canvas context current.
#include "render/canvas_renderer.h"

#include "brush/brush_engine.h"
#include "brush/round_brush_tip.h"
#include "brush/square_brush_tip.h"
#include "brush/stamp_brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "brush/textured_brush_tip.h"
#include "core/shader_constants.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "render/filter_compute_program.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>

namespace vesk {

namespace {

// The std430 record of one dab in the dab storage buffer (96 bytes).
struct BDab {
    // The field order makes the std430 layout fall out without padding: three vec4 rows, then
    // dualPerp (8 bytes) with seed and flags (4 each) closing the fourth row, then two more rows,
    // 6 x 16 = 96 bytes. Reordering or adding a field has to be mirrored in the shader.
    float centreRad[4];
    float colour[4];
    float rotTex[4];
    float dualPerp[2];
    uint32_t seed;
    uint32_t flags;
    float ceilFlow[4];
    float extra[4];
};
// Catches a size change at compile time; a swap of two fields of equal size still passes, so the
// order is kept by hand.
static_assert(sizeof(BDab) == 96, "the shader's BDab is 96 bytes");

// Records per uniform block of the batched program (its VB_TILE_DABS): 160 x 96 bytes fit
// the smallest block size OpenGL allows (16 KiB).
constexpr size_t kTileDabChunk = 160;

// One entry per touched tile, made in the order the queue first reaches the tile. It carries the
// dispatch box of the batched path and names the tiles that go to read-back after the flush.
struct DabTileBatch {
    int32_t tx = 0;
    int32_t ty = 0;
    int32_t offset = 0;
    int32_t count = 0;
    // The union of the tile's dab boxes, in tile pixels (inclusive): only it is dispatched.
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
};

// One dab's share of one tile: the tile's coordinates and the dab's inclusive box in that tile's
// own pixels. The per-dab path dispatches these boxes one by one; the batched path uses their
// union.
struct TileBox {
    int32_t tx, ty, x0, y0, x1, y1;
};

// Values that are the same for the whole tile are worked out here once, such as the sine and
// cosine of the angle, so the shader does not repeat them per pixel. Wrap and dual values share
// rows with unrelated ones purely to fill the vec4s.
BDab packDab(const GpuDab& g) {
    // Value initialisation zeroes the record, which is what leaves extra[2] and extra[3] at 0.
    BDab d{};
    d.centreRad[0] = g.x;
    d.centreRad[1] = g.y;
    d.centreRad[2] = g.radius;
    // The fourth component is the dab's opacity, not a length; its ceiling and its flow travel
    // separately in ceilFlow.
    d.centreRad[3] = g.opacity;
    std::memcpy(d.colour, g.colour, sizeof d.colour);
    d.rotTex[0] = std::cos(g.angle);
    d.rotTex[1] = std::sin(g.angle);
    d.rotTex[2] = g.textureDepth;
    d.rotTex[3] = g.textureColourAmount;
    d.dualPerp[0] = g.dualPerpX;
    d.dualPerp[1] = g.dualPerpY;
    d.seed = g.dualSeed;
    // Bit 0 marks an eraser dab; the other bits stay 0.
    d.flags = g.eraser ? 1u : 0u;
    d.ceilFlow[0] = g.opacityCeiling;
    d.ceilFlow[1] = g.flow;
    d.ceilFlow[2] = g.textureWrapX;
    d.ceilFlow[3] = g.textureWrapY;
    d.extra[0] = g.dualArc;
    // Roundness is held to 0.01..1, so a squashed tip never reaches a zero axis.
    d.extra[1] = std::clamp(g.roundness, 0.01f, 1.0f);
    return d;
}

// Division rounding towards minus infinity, for a positive d, so pixels left of or above the
// origin land in tile -1 and not in tile 0. With d = 256, v = -1 gives -(256 / 256) = -1, v = -256
// gives -(511 / 256) = -1 and v = -257 gives -2.
int32_t floorDiv(int32_t v, int32_t d) {
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}

// The dab's pixel footprint inside the canvas, inclusive; false when empty.
bool footprint(const GpuDab& g, int32_t W, int32_t H, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
    // Writing the radius test as !(radius > 0) also turns away a NaN radius, which radius <= 0
    // would let through. The centre needs its own finite test.
    if (W < 1 || H < 1 || !(g.radius > 0.0f) || !std::isfinite(g.x) || !std::isfinite(g.y))
        return false;
    // The box is worked out in double and clamped to the canvas before any cast, because casting
    // an out-of-range float to int32_t is undefined. A dab at x = 10.5 with radius 3 covers
    // floor(7.5) = 7 to ceil(13.5) = 14.
    const double r = g.radius;
    const double fx0 = std::max(0.0, std::floor(double(g.x) - r));
    const double fy0 = std::max(0.0, std::floor(double(g.y) - r));
    const double fx1 = std::min(double(W - 1), std::ceil(double(g.x) + r));
    const double fy1 = std::min(double(H - 1), std::ceil(double(g.y) + r));
    // A dab wholly off the canvas ends with its low edge past its high one: on a canvas 100 wide,
    // a dab spanning 120 to 130 clamps to 120..99 and is refused. The outputs are then left
    // unwritten, so callers must test the result first.
    if (!(fx0 <= fx1 && fy0 <= fy1))
        return false;
    x0 = int32_t(fx0);
    y0 = int32_t(fy0);
    x1 = int32_t(fx1);
    y1 = int32_t(fy1);
    return true;
}

// Finds the stamp of the two tip kinds that own one. The shared pointer handed out keeps the stamp
// alive for the caller; for another kind of tip, or a null one, it is left as it was and the
// result is null.
const StampTexture* tipStampOf(const BrushTip* tip, std::shared_ptr<const StampTexture>* shared) {
    if (auto* s = dynamic_cast<const StampBrushTip*>(tip)) {
        *shared = s->stamp;
        return s->stamp.get();
    }
    if (auto* t = dynamic_cast<const TexturedBrushTip*>(tip)) {
        *shared = t->stamp;
        return t->stamp.get();
    }
    return nullptr;
}

} // namespace

bool CanvasRenderer::dabPassServes(const BrushEngine& engine) {
    using namespace shaderconst;
    const BrushSettings& s = engine.settings;
    // A simulated tip is refused before the tip's class is looked at.
    if (s.simulatedTip != 0)
        return false;
    const BrushTip* tip = s.tip.get();
    // Round and square tips are described by uniforms alone, so they need no texture to be ready.
    if (dynamic_cast<const RoundBrushTip*>(tip) || dynamic_cast<const SquareBrushTip*>(tip))
        return true;
    std::shared_ptr<const StampTexture> stamp;
    const StampTexture* st = tipStampOf(tip, &stamp);
    // A stamp tip qualifies once its levels exist, since the flush uploads them through
    // stampLevelsTexture. A null tip fails each cast and ends here as false.
    return st && st->hasLevels();
}

// Uploads the engine's clone snapshot and returns its texture, or 0 when there is no usable
// snapshot; the flush then tells the shader to skip the clone dabs.
GLuint CanvasRenderer::cloneSourceTexture(const BrushEngine& engine) {
    const PickupCache& cache = engine.cloneCache;
    const std::vector<uint8_t>& bytes = cache.activePixels();
    // The byte count is checked against the declared size, in size_t so that the product cannot
    // overflow int, because the upload below reads width x height x 4 bytes straight from the
    // vector.
    if (!cache.valid || cache.width <= 0 || cache.height <= 0 ||
        bytes.size() < size_t(cache.width) * size_t(cache.height) * 4)
        return 0;
    // A shifted copy is rebuilt in place when the shift changes, so a shifted snapshot is
    // uploaded for every flush; a plain one only when it was filled or grown.
    const bool fresh = cloneTexture_ && cloneTextureBytes_ == bytes.data() && !cache.adjustmentActive() &&
                       cloneTextureGeneration_ == cache.generation &&
                       cloneTextureStroke_ == engine.strokeSerial() && cloneTextureRect_[0] == cache.x &&
                       cloneTextureRect_[1] == cache.y && cloneTextureRect_[2] == cache.width &&
                       cloneTextureRect_[3] == cache.height;
    // The buffer address alone is not proof of equal content, as a vector can be refilled in
    // place; that is why generation, stroke and rectangle must match as well.
    if (fresh)
        return cloneTexture_;
    // glTexStorage2D makes the storage immutable, so a new size needs a new texture. With the same
    // size the old one is kept and its texels are replaced.
    if (!cloneTexture_ || cloneTextureRect_[2] != cache.width || cloneTextureRect_[3] != cache.height) {
        deleteTexture(cloneTexture_);
        glGenTextures(1, &cloneTexture_);
        glBindTexture(GL_TEXTURE_2D, cloneTexture_);
        filtercompute::setNearestClampToEdge(*this);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, cache.width, cache.height);
    } else {
        glBindTexture(GL_TEXTURE_2D, cloneTexture_);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, cache.width, cache.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    bytes.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // What was uploaded is recorded for the next freshness test. The rectangle has a second
    // reader: the flush passes its x and y to the shader as the snapshot's origin on the canvas.
    cloneTextureBytes_ = bytes.data();
    cloneTextureRect_[0] = cache.x;
    cloneTextureRect_[1] = cache.y;
    cloneTextureRect_[2] = cache.width;
    cloneTextureRect_[3] = cache.height;
    cloneTextureGeneration_ = cache.generation;
    cloneTextureStroke_ = engine.strokeSerial();
    return cloneTexture_;
}

// Translates the engine's state into the bit set that selects a program variant. A step left out
// here is not compiled in, so each test has to be at least as wide as the matching test that sets
// the uniforms in flushGpuDabs.
uint32_t CanvasRenderer::brushFeatures(const BrushEngine& engine, bool clone) {
    const BrushSettings& s = engine.settings;
    const BrushTip* tip = s.tip.get();
    // A textured tip counts as a stamp too: it sets the stamp bit, and the tone bit on top when
    // its strength is above the off threshold.
    const bool textured = dynamic_cast<const TexturedBrushTip*>(tip) != nullptr;
    uint32_t f = 0;
    if (textured || dynamic_cast<const StampBrushTip*>(tip))
        f |= kBrushFeatureStamp;
    if (s.texture.enabled)
        f |= kBrushFeatureTexture;
    // The same condition as dualOn in the flush; while the engine runs its separate dual pass the
    // step stays out of the program.
    if (engine.dualUsable() && !engine.dualPass)
        f |= kBrushFeatureDual;
    if (clone)
        f |= kBrushFeatureClone;
    if (textured && s.textureStrength > shaderconst::kBrushOff)
        f |= kBrushFeatureTone;
    if (s.noise)
        f |= kBrushFeatureNoise;
    // The pointer is enough to compile the selection step in. Whether the mask has bytes is
    // decided in the flush by uHasSelMask.
    if (engine.selection)
        f |= kBrushFeatureSelection;
    if (engine.roundClip.on)
        f |= kBrushFeatureClip;
    if (engine.alphaLockTint)
        f |= kBrushFeatureAlphaLock;
    if (engine.ceilingMode)
        f |= kBrushFeatureCeiling;
    return f;
}

// Gets the GPU texture for a target tile, uploading through the cache when it is out of date. The
// tile pointer goes back to the caller as well, so the tile stays alive while its texture is used.
bool CanvasRenderer::prepareDabTile(TiledCanvas& target, int slot, int32_t tx, int32_t ty,
                                    std::shared_ptr<Tile>& tile, TileTextureEntry*& entry) {
    tile = target.tileAt(tx, ty);
    // The cache has one current slot shared by its users. It is switched for this sync and put
    // back, otherwise later lookups would go to the dab target's slot.
    const int saved = tileCache_.currentSlot();
    tileCache_.setCurrentSlot(slot);
    entry = nullptr;
    tileCache_.sync(tile, &entry);
    tileCache_.setCurrentSlot(saved);
    // The sync's own result is not needed here; what counts is whether a texture exists to bind.
    // On false the caller skips the tile.
    return entry && entry->texture;
}

// Tells the shader which part of the tile lies on the canvas, so edge tiles are not painted past
// it. On a canvas 1000 wide with 256-pixel tiles, tile 3 starts at 768 and gets bx = 0 and bw =
// 232.
void CanvasRenderer::setDabTileUniforms(const TiledCanvas& target, int32_t tx, int32_t ty) {
    const int32_t ts = target.tileSize();
    const int32_t ox = ts * tx;
    const int32_t oy = ts * ty;
    // A tile that begins left of or above the canvas has a negative origin, and its first canvas
    // pixel is then -ox or -oy within the tile.
    const int32_t bx = std::max(0, -ox);
    const int32_t by = std::max(0, -oy);
    // The outer max turns a tile wholly outside the canvas into an empty range instead of a
    // negative width.
    const int32_t bw = std::max(0, std::min(target.width() - ox, ts) - bx);
    const int32_t bh = std::max(0, std::min(target.height() - oy, ts) - by);
    glUniform4i(brushUniform("uCanvasBounds"), bx, by, bw, bh);
    glUniform2i(brushUniform("uTileOrigin"), ox, oy);
}

// ---------------------------------------------------------------- pickup

namespace {

// Bit of the variant key that marks the per-pixel pickup build (past every feature bit).
constexpr uint32_t kPickupVariantKey = 1u << 30;
// With kPickupMaxSide this fixes the image size in pickupImageSide; the worked value beside the
// maximum has to be redone if the factor changes.
constexpr float kPickupSideFactor = 1.4143f;
constexpr int kPickupMaxSide = 5690; // ceil(4020 x 1.4143) + 4: the largest pickup brush
// A threshold for clearing out, not a hard cap: entries used by the running flush are kept even
// beyond it.
constexpr size_t kBackdropCacheLimit = 192;

// The xor-then-multiply step of FNV-1a, taken over a whole 64-bit word instead of a byte. The
// result depends on the order of the calls, so swapping two layers changes the signature.
uint64_t foldSignature(uint64_t h, uint64_t v) {
    return (h ^ v) * 0x100000001b3ull;
}

// Condenses a tile's identity and content version into one word. A missing canvas and a missing
// tile give the same constant, so an empty mask or layer still folds in a definite value and a
// tile appearing later changes the signature.
uint64_t tileStamp(const TiledCanvas* canvas, int32_t tx, int32_t ty) {
    if (!canvas)
        return 0x1111;
    const std::shared_ptr<Tile> tile = canvas->findTile(tx, ty);
    // The serial as well as the revision: a tile replaced by another starts its own count.
    return tile ? (uint64_t(tile->serial()) << 32) ^ uint64_t(tile->revision()) : 0x1111;
}

} // namespace

// The image is square and larger than the brush: size 100 gives ceil(141.43) + 4 = 146. Negative
// sizes count as 0 and give 4.
int CanvasRenderer::pickupImageSide(float brushSize) {
    const double side = std::ceil(double(std::max(brushSize, 0.0f)) * double(kPickupSideFactor)) + 4.0;
    // The negated comparison sends NaN to the maximum together with the oversized values, before
    // the cast to int that could not hold them.
    if (!(side < double(kPickupMaxSide)))
        return kPickupMaxSide;
    return std::max(4, int(side));
}

// Returns the brush's paint image at the wanted side, kept from flush to flush within a stroke
// because it holds the paint the brush has picked up. A changed side or a new stroke serial starts
// it afresh.
GLuint CanvasRenderer::ensurePickupImage(int side, uint64_t strokeSerial) {
    side = std::clamp(side, 4, kPickupMaxSide);
    // The storage is immutable, so another side means another texture, and the paint in the old
    // one goes with it.
    if (!pickupTexture_ || pickupSide_ != side) {
        deleteTexture(pickupTexture_);
        // Both are reset before the allocation is tried, so a failure cannot leave the old side or
        // the ready mark describing a texture that is gone.
        pickupSide_ = 0;
        pickupReady_ = false;
        // Errors left by earlier calls are drained first; the check after the allocation would
        // otherwise blame them on this texture.
        while (glGetError() != GL_NO_ERROR) {
        }
        glGenTextures(1, &pickupTexture_);
        glBindTexture(GL_TEXTURE_2D, pickupTexture_);
        // Half floats are needed here: the unwritten mark is an alpha of -1, which an 8-bit
        // normalised format could not store.
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA16F, side, side);
        filtercompute::setNearestClampToEdge(*this);
        glBindTexture(GL_TEXTURE_2D, 0);
        // A large image can run out of memory. The caller gets 0 and paints the flush without
        // per-pixel pickup.
        if (glGetError() != GL_NO_ERROR) {
            deleteTexture(pickupTexture_);
            pickupFailed_ = true;
            return 0;
        }
        pickupSide_ = side;
    }
    if (!pickupReady_ || pickupStroke_ != strokeSerial) {
        // Every texel unwritten: a new stroke carries no paint from the last one.
        const float unwritten[4] = {0.0f, 0.0f, 0.0f, -1.0f};
        // The clear happens on the GPU, so no buffer of side x side texels has to be built and
        // sent.
        glClearTexImage(pickupTexture_, 0, GL_RGBA, GL_FLOAT, unwritten);
        glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
        pickupStroke_ = strokeSerial;
        pickupReady_ = true;
    }
    return pickupTexture_;
}

void CanvasRenderer::setStrokeContext(const LayerStack* stack, int activeIndex, Colour background,
                                      bool useBackground) {
    // Backdrop entries are keyed by tile coordinates and their signature does not name the stack,
    // so they are dropped when the stack changes. A new active index needs no such step, since the
    // number of layers below is part of the signature.
    if (stack != pickupStack_)
        dropBackdropTextures();
    pickupStack_ = stack;
    pickupBackdropIndex_ = activeIndex;
    pickupBackground_ = background;
    pickupUseBackground_ = useBackground;
}

// Names the canvas and cache slot whose tiles are shown to the pickup as the surface. A null
// canvas also resets the slot to -1, and bindPickupTiles wants both to be valid.
void CanvasRenderer::setPickupSurfaceSource(const TiledCanvas* canvas, int slot) {
    pickupSource_ = canvas;
    pickupSlot_ = canvas ? slot : -1;
}

// Returns a texture of the layers below the active one for one tile, cached until something that
// feeds it changes. The signature is computed on each call, which is far cheaper than compositing
// the tile again.
GLuint CanvasRenderer::pickupBackdropTexture(int32_t tx, int32_t ty, int32_t tileSize) {
    const LayerStack* stack = pickupStack_;
    // An active index of 0 has nothing beneath it; the 0 returned makes bindPickupTiles switch the
    // backdrop off in the shader.
    if (!stack || pickupBackdropIndex_ < 1 || tileSize <= 0)
        return 0;
    // The index is capped at the layer count, as the stack may have become shorter since the
    // context was set.
    const int32_t below = std::min(pickupBackdropIndex_, stack->count());
    if (backdropTextures_.size() > kBackdropCacheLimit) {
        for (auto it = backdropTextures_.begin(); it != backdropTextures_.end();) {
            // Entries stamped with the running flush stay, because a later dab of the same flush
            // is likely to need the same tile again. The rest can be composited anew when asked
            // for.
            if (it->second.generation != pickupFlushCount_) {
                deleteTexture(it->second.texture);
                // erase returns the next iterator; advancing the erased one would be undefined.
                it = backdropTextures_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The 64-bit FNV offset basis as the starting value. What influences the composite has to be
    // folded in below, or a stale texture is reused.
    uint64_t signature = 0xcbf29ce484222325ull;
    signature = foldSignature(signature, uint64_t(uint32_t(below)));
    signature = foldSignature(signature, pickupUseBackground_ ? 1u : 0u);
    for (int32_t i = 0; i < below; ++i) {
        const Layer& L = *stack->layerAt(i);
        // Six yes-or-no properties packed one per bit, so a visible, clipped layer gives 1 + 2 =
        // 3. Group starts and group ends share bit 2.
        const uint64_t flags =
            (L.visible ? 1u : 0u) | (L.clipped ? 2u : 0u) | (L.isGroupFolder() || L.isGroupEnd() ? 4u : 0u) |
            (L.isAdjustmentLayer() ? 8u : 0u) | (L.hasActiveMask() ? 16u : 0u) | (L.passThrough ? 32u : 0u);
        signature = foldSignature(signature, flags);
        signature = foldSignature(signature, uint64_t(L.blendMode));
        // Opacity is folded as a 16-bit step count, since the hash takes integers: 0.5 becomes
        // lround(32767.5) = 32768. Changes smaller than one step in 65535 do not rebuild the tile.
        signature = foldSignature(signature, uint64_t(std::lround(double(L.opacity) * 65535.0)));
        signature = foldSignature(signature, uint64_t(std::lround(double(L.hueBlend) * 65535.0)));
        // Pixels and mask are stamped for this tile alone, so painting elsewhere on a lower layer
        // leaves this entry valid.
        signature = foldSignature(signature, tileStamp(L.pixels.get(), tx, ty));
        signature = foldSignature(signature, tileStamp(L.mask.get(), tx, ty));
    }
    // Both coordinates go through uint32_t first. Without that a negative ty would be
    // sign-extended and overwrite the half that holds tx.
    const uint64_t key = (uint64_t(uint32_t(tx)) << 32) | uint64_t(uint32_t(ty));
    auto it = backdropTextures_.find(key);
    if (it != backdropTextures_.end()) {
        // On a match the entry is stamped with the running flush, which protects it from the
        // clearing above for the rest of that flush.
        if (it->second.signature == signature) {
            it->second.generation = pickupFlushCount_;
            return it->second.texture;
        }
        // The texture name has to be released before the entry is erased, as the map holds the
        // last record of it.
        deleteTexture(it->second.texture);
        backdropTextures_.erase(it);
    }
    // The layers below, composited over clear on the CPU once for this state of them.
    std::vector<uint8_t> bytes(size_t(tileSize) * size_t(tileSize) * 4, 0);
    const int32_t W = stack->width;
    const int32_t H = stack->height;
    for (int32_t y = 0; y < tileSize; ++y) {
        const int32_t cy = ty * tileSize + y;
        // Rows and columns off the canvas are skipped and keep the zero fill, so they read as
        // transparent.
        if (cy < 0 || cy >= H)
            continue;
        for (int32_t x = 0; x < tileSize; ++x) {
            const int32_t cx = tx * tileSize + x;
            if (cx < 0 || cx >= W)
                continue;
            Colour c;
            // Composites the range from layer 0 up to, but not including, below; the active layer
            // itself stays out of its own backdrop.
            stack->compositeColourAt(c, 0, below, cx, cy, Colour{0.0f, 0.0f, 0.0f, 0.0f}, nullptr);
            const uint32_t rgba = c.toRgba8();
            std::memcpy(&bytes[(size_t(y) * size_t(tileSize) + size_t(x)) * 4], &rgba, 4);
        }
    }
    BackdropEntry entry;
    entry.signature = signature;
    // A new entry is stamped as used now, so the next tile's clearing does not delete it within
    // the same flush.
    entry.generation = pickupFlushCount_;
    glGenTextures(1, &entry.texture);
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    filtercompute::setNearestClampToEdge(*this);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tileSize, tileSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    backdropTextures_.emplace(key, entry);
    return entry.texture;
}

// Returns the per-pixel pickup build for a feature set, compiled on first use. The define must go
// in after the version line, because GLSL wants #version ahead of other directives.
GLuint CanvasRenderer::pickupVariant(uint32_t features) {
    const uint32_t key = features | kPickupVariantKey;
    auto it = pickupVariants_.find(key);
    if (it == pickupVariants_.end()) {
        const QByteArray source =
            ShaderSources::insertAfterVersion(sources_.brushSource(false, features), "#define VB_PICKUP 1\n");
        const GLuint program = buildComputeProgram(source, "Brush pickup compute shader compilation failed:",
                                                   "Brush pickup compute shader link failed:", nullptr);
        // The result is stored whatever it is. If the build gave 0, the next flush finds that 0
        // and falls back at once instead of compiling again.
        it = pickupVariants_.emplace(key, program).first;
    }
    return it->second;
}

// Copies the part of the target that the deferred pickup is about to read from the tile textures
// into the tiles' CPU pixels. It is limited to the sampling box because each read makes the CPU
// wait for the GPU.
void CanvasRenderer::syncPickupArea(TiledCanvas& target, int slot, const Rect& box,
                                    const std::unordered_set<uint64_t>& painted) {
    // The edges here are half-open, with ax1 and ay1 one past the last pixel, unlike the inclusive
    // dab boxes.
    const int32_t ax0 = std::max(box.x, 0);
    const int32_t ay0 = std::max(box.y, 0);
    const int32_t ax1 = std::min(box.x + box.width, target.width());
    const int32_t ay1 = std::min(box.y + box.height, target.height());
    if (ax0 >= ax1 || ay0 >= ay1)
        return;
    const Rect area{ax0, ay0, ax1 - ax0, ay1 - ay0};
    const int32_t ts = target.tileSize();
    std::vector<uint8_t> rows;
    for (int32_t ty = floorDiv(area.y, ts); ty <= floorDiv(area.y + area.height - 1, ts); ++ty) {
        for (int32_t tx = floorDiv(area.x, ts); tx <= floorDiv(area.x + area.width - 1, ts); ++tx) {
            // A tile's texture can be newer for two reasons: a dab of this flush painted it, or an
            // earlier flush did and its read-back has not landed yet.
            const uint64_t key = tileCacheKey(slot, tx, ty);
            if (!painted.count(key) && !pendingReadbacks_.count(key))
                continue; // the tile's own pixels are current
            TileTextureEntry* entry = tileCache_.find(key);
            const std::shared_ptr<Tile> tile = target.findTile(tx, ty);
            // The rows are fetched as 8-bit RGBA and copied byte for byte, so a tile in another
            // format must not be written.
            if (!entry || !entry->texture || !tile || !tile->isRgba8())
                continue;
            // The area cut to this tile, in tile pixels. For x = 250 and width 20 with 256-pixel
            // tiles, tile 0 gives 250..256 and tile 1 gives 0..14.
            const int32_t x0 = std::max(area.x, tx * ts) - tx * ts;
            const int32_t y0 = std::max(area.y, ty * ts) - ty * ts;
            const int32_t x1 = std::min(area.x + area.width, (tx + 1) * ts) - tx * ts;
            const int32_t y1 = std::min(area.y + area.height, (ty + 1) * ts) - ty * ts;
            const int32_t w = x1 - x0;
            const int32_t h = y1 - y0;
            if (w <= 0 || h <= 0)
                continue;
            rows.resize(size_t(w) * size_t(h) * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            // This call returns once the pixels are in rows, so the dabs issued so far have
            // finished by then. The memory barrier that makes their image writes visible to it is
            // issued in deferredPickup.
            glGetTextureSubImage(entry->texture, 0, x0, y0, 0, w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                 GLsizei(rows.size()), rows.data());
            // The texture stays the newer copy (its pending read-back still lands the whole
            // tile); the tile only learns these pixels early, without a new revision.
            uint8_t* pixels = tile->pixelsForWrite();
            // The fetched rows are packed tightly at w pixels while the tile's are ts pixels
            // apart, so they are copied one at a time.
            for (int32_t row = 0; row < h; ++row)
                std::memcpy(pixels + (size_t(y0 + row) * size_t(ts) + size_t(x0)) * 4,
                            rows.data() + size_t(row) * size_t(w) * 4, size_t(w) * 4);
        }
    }
}

// Puts the two read-only inputs of the per-pixel pickup for one tile on units 8 and 9 and tells
// the shader which of them exist. The brush program must already be current, as the uniforms go to
// it.
void CanvasRenderer::bindPickupTiles(int32_t tx, int32_t ty, int32_t tileSize) {
    // Made (and uploaded) on unit 0, then bound to their own units.
    glActiveTexture(GL_TEXTURE0);
    const GLuint backdrop = pickupBackdropTexture(tx, ty, tileSize);
    GLuint surface = 0;
    if (pickupSource_ && pickupSlot_ >= 0) {
        if (std::shared_ptr<Tile> tile = pickupSource_->findTile(tx, ty); tile && tile->isRgba8()) {
            // The surface source may live in another slot than the dab target, so the cache is
            // switched over for the sync and back again.
            const int saved = tileCache_.currentSlot();
            tileCache_.setCurrentSlot(pickupSlot_);
            TileTextureEntry* entry = nullptr;
            if (tileCache_.sync(tile, &entry))
                glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);
            tileCache_.setCurrentSlot(saved);
            surface = entry ? entry->texture : 0;
        }
    }
    glActiveTexture(GL_TEXTURE8);
    glBindTexture(GL_TEXTURE_2D, backdrop);
    // Binding 0 when there is no surface tile matters too: it removes the texture of the previous
    // tile from the unit.
    glActiveTexture(GL_TEXTURE9);
    glBindTexture(GL_TEXTURE_2D, surface);
    glActiveTexture(GL_TEXTURE0);
    const GLint backdropOn = brushUniform("uPickupBackdropOn");
    if (backdropOn >= 0)
        glUniform1i(backdropOn, backdrop ? 1 : 0);
    const GLint surfaceOn = brushUniform("uPickupSurfaceOn");
    if (surfaceOn >= 0)
        glUniform1i(surfaceOn, surface ? 1 : 0);
}

// Works out one dab's colour on the CPU just before it is dispatched and patches it into the
// uploaded record. Call it in queue order, since each dab may pick up what the previous one laid.
// False means that the dab is to be skipped.
bool CanvasRenderer::deferredPickup(BrushEngine& engine, TiledCanvas& target, int slot, const GpuDab& g,
                                    size_t index, const std::unordered_set<uint64_t>& painted,
                                    const PickupSampler& read) {
    const BrushSettings& s = engine.settings;
    // The dabs before this one, on their way to the tiles the kernel reads.
    glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);
    // The box below is built around the offset centre, while samplePickupColour receives the plain
    // dab position and direction.
    const Point2D centre = engine.offsetAlong(Point2D{g.x, g.y}, g.radius, g.directionX, g.directionY);
    const double reach =
        s.pickupSize <= shaderconst::kBrushOff ? 0.0 : double(s.pickupSize) * double(g.radius);
    // One pixel of margin on each side covers rounding in the sampler. With centre x = 100.5 and
    // reach 10 the box runs from floor(90.5) - 1 = 89 to ceil(110.5) + 1 = 112, so its width is
    // 24.
    const double bx0 = std::floor(double(centre.x) - reach) - 1.0;
    const double by0 = std::floor(double(centre.y) - reach) - 1.0;
    const double bx1 = std::ceil(double(centre.x) + reach) + 1.0;
    const double by1 = std::ceil(double(centre.y) + reach) + 1.0;
    // A quarter of the int range keeps the casts, the width and the later x + width from
    // overflowing. NaN fails the comparisons too, and the tiles are then simply not refreshed.
    const double limit = double(INT32_MAX / 4);
    if (std::fabs(bx0) < limit && std::fabs(by0) < limit && std::fabs(bx1) < limit && std::fabs(by1) < limit)
        syncPickupArea(target, slot,
                       Rect{int32_t(bx0), int32_t(by0), int32_t(bx1 - bx0) + 1, int32_t(by1 - by0) + 1},
                       painted);
    const Colour picked =
        engine.samplePickupColour(Point2D{g.x, g.y}, g.radius, g.directionX, g.directionY, read);
    Colour mixed = engine.mixColour(Colour{g.colour[0], g.colour[1], g.colour[2], g.colour[3]}, picked);
    // Smudge has no colour of its own to fall back on, so an empty pickup ends the dab. Other
    // methods go on with whatever the mix gave.
    if (s.blendMethod == BlendMethod::Smudge && mixed.a <= 0.0f)
        return false;
    // An erasing stroke paints opaque black into its buffer, so the picked colour is replaced; the
    // Smudge test above still runs on the real mix.
    if (engine.bufferErase)
        mixed = Colour{0.0f, 0.0f, 0.0f, 1.0f};
    const float colour[4] = {mixed.r, mixed.g, mixed.b, mixed.a};
    // Only the 16 colour bytes are rewritten: for index 3 they start at 3 x 96 + 16 = 304. Dabs
    // already dispatched keep the value they were issued with, as GL carries out the commands in
    // order.
    glNamedBufferSubData(dabBuffers_[0], GLintptr(index * sizeof(BDab) + offsetof(BDab, colour)),
                         sizeof colour, colour);
    return true;
}

void CanvasRenderer::flushGpuDabs(BrushEngine& engine, TiledCanvas& target, int slot) {
    // The queue is taken by reference and emptied at the end. The early return for missing
    // programs leaves it filled, while the one for an unsuitable tile format empties it.
    std::vector<GpuDab>& queue = engine.gpuQueue();
    if (queue.empty())
        return;
    const GLuint perDab = ensureProgram(RendererProgram::Brush);
    const GLuint batchedProgram = ensureProgram(RendererProgram::BatchedBrush);
    // The per-dab program is required and the batched one optional: without the latter, batched
    // below is false and each dab goes out alone.
    if (!gpuBrushAvailable_ || !perDab)
        return;
    if (target.format() == uint8_t(TileFormat::RgbaHalf)) {
        // The kernel binds tiles as 8-bit images; the canvas never routes such strokes here.
        queue.clear();
        return;
    }
    const BrushSettings& s = engine.settings;
    // A clone dab reads its source at its own snapshot rectangle, set per dab: the whole
    // flush takes the per-dab program.
    const bool anyClone = std::any_of(queue.begin(), queue.end(), [](const GpuDab& g) { return g.clone; });
    // The colour pickup: per pixel from the brush's own paint image where the engine hands
    // it to the GPU, else (deferred) one colour per dab, sampled here from what the dabs
    // before it have painted. Both need the dabs one at a time.
    const bool pickupAmount = s.blending > shaderconst::kBrushOff;
    // The two pickup modes exclude each other: deferred applies when the engine asks for it and
    // the per-pixel mode was not wanted. A flush with a clone dab in it uses neither.
    const bool perPixelWanted = pickupAmount && !anyClone && engine.gpuPickupActive();
    const bool deferred = pickupAmount && engine.gpuPickupDeferred && !anyClone && !perPixelWanted;
    const uint32_t features = brushFeatures(engine, anyClone);
    bool perPixel = false;
    GLuint program = 0;
    GLuint pickupImage = 0;
    if (perPixelWanted) {
        program = pickupVariant(features);
        // The image is not touched unless the program was built, and both must succeed for
        // perPixel to become true.
        pickupImage = program ? ensurePickupImage(pickupImageSide(s.size), engine.strokeSerial()) : 0;
        perPixel = pickupImage != 0;
        // The count marks which backdrop textures belong to this flush, so it has to move on
        // before the first tile is bound.
        if (perPixel)
            ++pickupFlushCount_;
    }
    // Without its image the per-pixel pickup is off for this flush: the dabs lay their own
    // colour.
    const bool batched = dabBatching_ && batchedProgram && !anyClone && !deferred && !perPixel;
    // This also replaces a pickup program that was built but whose image could not be made.
    if (!perPixel)
        program = brushVariant(features, batched);
    lastDabProgram_ = batched ? RendererProgram::BatchedBrush : RendererProgram::Brush;
    // Uniform locations differ from variant to variant, so the lookup is pointed at the chosen
    // program before the first brushUniform call.
    setBrushUniformProgram(program);
    glUseProgram(program);
    // Variants drop the uniforms of steps they do not contain. A negative location is passed over,
    // which lets the code below set values without asking which steps are compiled in.
    auto setInt = [this](const char* name, int v) {
        const GLint at = brushUniform(name);
        if (at >= 0)
            glUniform1i(at, v);
    };
    auto setFloat = [this](const char* name, float v) {
        const GLint at = brushUniform(name);
        if (at >= 0)
            glUniform1f(at, v);
    };

    // The tip.
    const BrushTip* tip = s.tip.get();
    // 0 is the round tip and the default. Types 2 and 3 are the ones with a stamp, which is why
    // the later tests read tipType >= 2.
    int tipType = 0;
    std::shared_ptr<const StampTexture> stamp;
    if (dynamic_cast<const SquareBrushTip*>(tip))
        tipType = 1;
    else if (dynamic_cast<const StampBrushTip*>(tip))
        tipType = 2;
    else if (dynamic_cast<const TexturedBrushTip*>(tip))
        tipType = 3;
    tipStampOf(tip, &stamp);
    setInt("uTipType", tipType);
    setFloat("uHardness", s.tipHardness());
    setFloat("uFalloffShape", engine.tipFalloffSetting());
    setFloat("uEdgeAA", engine.tipEdgeWidth());
    setInt("uFlipX", s.flipX ? 1 : 0);
    setInt("uFlipY", s.flipY ? 1 : 0);
    setInt("uDither", s.dither ? 1 : 0);
    setInt("uNoiseEnabled", s.noise ? 1 : 0);
    setInt("uCeilingMode", engine.ceilingMode ? 1 : 0);
    setInt("uSelCapMode", engine.selectionCeiling ? 1 : 0);
    setInt("uAlphaLock", engine.alphaLockTint ? 1 : 0);
    setFloat("uTextureStrength", s.textureStrength);
    // Read after ensurePickupImage has settled the side, and used below to centre the image on
    // each dab.
    const int pickupSide = pickupSide_;
    if (perPixel) {
        setInt("uPickupNoColour", s.blendMethod == BlendMethod::Smudge ? 1 : 0);
        setFloat("uHueBlend", engine.hueBlend);
        setInt("uPickupBackdrop", 8);
        setInt("uPickupSurface", 9);
        // Both inputs start switched off; bindPickupTiles turns them on tile by tile.
        setInt("uPickupBackdropOn", 0);
        setInt("uPickupSurfaceOn", 0);
        setFloat("uPickupBufferAlpha", pickupBufferAlpha_);
        setInt("uPickupUseBg", pickupUseBackground_ ? 1 : 0);
        glUniform4f(brushUniform("uPickupBgColour"), pickupBackground_.r, pickupBackground_.g,
                    pickupBackground_.b, 1.0f);
        setFloat("uPickupPersist", std::clamp(s.persistence, 0.0f, 1.0f));
        setInt("uMixSpace", int(s.mixSpace));
        setInt("uPickupOn", 1);
        // Image unit 1 holds the brush's paint, next to the target tile on unit 0. The access is
        // read and write because each dab both uses and updates that paint.
        glBindImageTexture(1, pickupImage, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA16F);
    }

    // Textures are made (on unit 0) before any is bound to its unit.
    glActiveTexture(GL_TEXTURE0);
    int levels = 0;
    GLuint stampTex = tipType >= 2 ? stampLevelsTexture(stamp, &levels) : 0;
    // A stamp that gave no texture is reported with size 0, and the level count is kept at 1 or
    // more.
    setInt("uStampSize", stampTex ? stamp->size : 0);
    setInt("uStampMipLevels", std::max(levels, 1));
    setInt("uStampTexture", 1);
    // The tone plane: the CPU reads it for a textured tip with a strength (and so does this).
    GLuint toneTex = 0;
    if (tipType == 3 && stampTex && s.textureStrength > shaderconst::kBrushOff)
        toneTex = tonePlaneTexture(stamp);
    setInt("uToneOn", toneTex ? 1 : 0);
    setInt("uLuminosityTexture", 3);
    // A stroke that erases by painting black into its buffer keeps the black whatever the
    // texture or the tone would make of the colour.
    setInt("uPlainColour", engine.bufferErase && !engine.alphaLockTint ? 1 : 0);

    // The brush texture: the grey plane bites into coverage, the colour pattern carves
    // coverage by its alpha and tints the colour (the rasteriser's texture steps).
    const BrushTextureSettings& tex = s.texture;
    auto usable = [](const TextureAsset* a) {
        return a && a->width >= 1 && a->height >= 1 && a->hasPixels();
    };
    // A brush without a colour pattern of its own uses the grey texture's asset for colourising as
    // well.
    const std::shared_ptr<TextureAsset>& colourAsset = tex.colourAsset ? tex.colourAsset : tex.asset;
    const bool textureUsable = tex.enabled && usable(tex.asset.get());
    const bool colouriseUsable = tex.enabled && tex.colourise && usable(colourAsset.get());
    GLuint greyTex = 0;
    GLuint colourTex = 0;
    // Coverage is left alone here while the engine runs its separate texture pass, so the pattern
    // is not applied twice.
    const bool modulate = textureUsable && tex.modulateAlpha && !engine.texturePass;
    if (modulate)
        greyTex = textureAssetGreyTexture(tex.asset);
    // Carving needs an asset with colour data, whereas tinting also works from the grey plane of
    // an asset without any.
    const bool carve = colouriseUsable && colourAsset->hasColour();
    const bool tint = colouriseUsable;
    if (tint)
        colourTex = colourAsset->hasColour() ? textureAssetTexture(colourAsset)
                                             : textureAssetGreyTexture(colourAsset);
    setInt("uTexOn", (textureUsable || colouriseUsable) ? 1 : 0);
    setInt("uTexModulate", greyTex ? 1 : 0);
    setInt("uTexCarve", carve && colourTex ? 1 : 0);
    setInt("uTexTint", tint && colourTex ? 1 : 0);
    setInt("uTexColourIsColour", colouriseUsable && colourAsset->hasColour() ? 1 : 0);
    setInt("uTexPattern", 5);
    setInt("uTexColourPattern", 6);
    if (textureUsable || colouriseUsable) {
        // The defaults are the exact identity, so an unrotated texture takes no rounding from cos
        // and sin. Otherwise the angle is negated, because a pixel position is turned back into
        // the pattern's frame: 90 degrees gives cos 0 and sin -1.
        float rotCos = 1.0f, rotSin = 0.0f;
        if (tex.rotation != 0.0f) {
            const float a = -tex.rotation * 3.14159265358979f / 180.0f;
            rotCos = std::cos(a);
            rotSin = std::sin(a);
        }
        glUniform2f(brushUniform("uTexRot"), rotCos, rotSin);
        setInt("uTexRotated", tex.rotation != 0.0f ? 1 : 0);
        glUniform2f(brushUniform("uTexOffset"), tex.offsetX, tex.offsetY);
        const Point2D start = engine.textureStart();
        const Point2D colourStart = engine.colourTextureStart();
        glUniform2f(brushUniform("uTexStart"), start.x, start.y);
        glUniform2f(brushUniform("uTexColourStart"), colourStart.x, colourStart.y);
        // The repeat size is kept at one pixel or more: a scale of 0.001 on a 256-pixel asset
        // would give 0.256 and is raised to 1. An unusable texture gets 1 x 1, without its asset
        // being read.
        if (textureUsable)
            glUniform2f(brushUniform("uTexTile"), std::max(1.0f, tex.scale * float(tex.asset->width)),
                        std::max(1.0f, tex.scale * float(tex.asset->height)));
        else
            glUniform2f(brushUniform("uTexTile"), 1.0f, 1.0f);
        if (colouriseUsable)
            glUniform2f(brushUniform("uTexColourTile"),
                        std::max(1.0f, tex.colourScale * float(colourAsset->width)),
                        std::max(1.0f, tex.colourScale * float(colourAsset->height)));
        else
            glUniform2f(brushUniform("uTexColourTile"), 1.0f, 1.0f);
        // This tests the pointer instead of textureUsable, because the block also runs when only
        // the colour pattern is usable and asset may then be null.
        if (tex.asset)
            glUniform2i(brushUniform("uTexSize"), tex.asset->width, tex.asset->height);
        if (colouriseUsable)
            glUniform2i(brushUniform("uTexColourSize"), colourAsset->width, colourAsset->height);
        setInt("uTexMode", int(tex.mode));
        setFloat("uTexBrightness", tex.brightness);
        setFloat("uTexContrast", tex.contrast);
        setInt("uTexInvert", tex.invert ? 1 : 0);
        setInt("uTexPinTip", tex.eachTip && tex.pin == TexturePin::Tip ? 1 : 0);
        setInt("uTexColourPinTip", tex.colourEachTip && tex.colourPin == TexturePin::Tip ? 1 : 0);
        setInt("uTexColourInvert", tex.colourInvert ? 1 : 0);
        setFloat("uTexColourBrightness", tex.colourBrightness);
        setFloat("uTexColourContrast", tex.colourContrast);
        setFloat("uTexColourHue", tex.colourHue);
        setFloat("uTexColourSat", tex.colourSaturation);
        setInt("uTexColourBlend", int(tex.colourBlend));
    }

    // The second tip: its trail stamps around each dab, evaluated per pixel as the
    // rasteriser's mask is built (same window, same order, same hashes).
    const DualBrushSettings& dual = s.dual;
    const bool dualOn = engine.dualUsable() && !engine.dualPass;
    GLuint dualTex = 0;
    int dualLevels = 0;
    if (dualOn && dual.tipType == DualTipType::Sampled)
        dualTex = stampLevelsTexture(dual.stamp, &dualLevels);
    // A sampled second tip without its texture is turned off entirely; a computed tip needs none
    // and is ready at once.
    const bool dualReady = dualOn && (dual.tipType != DualTipType::Sampled || dualTex);
    setInt("uDualOn", dualReady ? 1 : 0);
    setInt("uDualStamp", 7);
    if (dualReady) {
        float tipSize = dual.size;
        // The second tip grows with the brush relative to the size it was set up at: size 20 at
        // reference 50 becomes 40 for a brush of 100. The guards keep out a division by zero.
        if (dual.scaleWithBrush && s.size > 0.0f && dual.referenceSize > 0.0f)
            tipSize *= s.size / dual.referenceSize;
        setInt("uDualSampled", dualTex ? 1 : 0);
        setInt("uDualStampSize", dualTex ? dual.stamp->size : 0);
        setInt("uDualMode", int(dual.mode));
        setInt("uDualCells", dual.cells ? 1 : 0);
        setInt("uDualBothAxes", dual.bothAxes ? 1 : 0);
        setInt("uDualRandomAngle", dual.randomAngle ? 1 : 0);
        // The count is capped at 16, which bounds the work the shader does per pixel for each
        // trail stamp.
        setInt("uDualCount", std::clamp(dual.count, 1, 16));
        setFloat("uDualHardness", std::clamp(dual.hardness, 0.0f, 1.0f));
        setFloat("uDualScatter", std::clamp(dual.scatter, 0.0f, 1.0f));
        setFloat("uDualStep", engine.dualSpacing());
        // Passed as a radius, so the minimum size of 1 becomes 0.5.
        setFloat("uDualSecRad", std::max(1.0f, tipSize) * 0.5f);
    }

    // The round canvas.
    const RoundCanvasClip& clip = engine.roundClip;
    setInt("uCircleClipEnabled", clip.on ? 1 : 0);
    if (clip.on) {
        glUniform2f(brushUniform("uCircleClipCentre"), clip.cx, clip.cy);
        setFloat("uCircleClipRadius", clip.rx);
        setFloat("uEllipseClipRadiusY", clip.ry);
    }

    // The selection: the whole canvas's mask as one R8 texture, uploaded once per stroke.
    const CoverageMask* sel = engine.selection;
    // A selection without bytes or with an empty size counts as none: the variant may contain the
    // step, but uHasSelMask switches it off.
    const bool hasSel = sel && sel->bytes && sel->width > 0 && sel->height > 0;
    setInt("uHasSelMask", hasSel ? 1 : 0);
    setInt("uSelMask", 4);
    if (hasSel) {
        // The stroke serial is part of the test because a mask edited between strokes can keep
        // both its address and its size.
        const bool fresh = selectionMaskTexture_ && selectionMaskBytes_ == sel->bytes &&
                           selectionMaskWidth_ == sel->width && selectionMaskHeight_ == sel->height &&
                           selectionMaskStroke_ == engine.strokeSerial();
        if (!fresh) {
            deleteTexture(selectionMaskTexture_);
            glGenTextures(1, &selectionMaskTexture_);
            glBindTexture(GL_TEXTURE_2D, selectionMaskTexture_);
            // The mask has one byte per pixel and no row padding. At the usual alignment of 4, GL
            // would expect the rows of a 1001-pixel mask to be 1004 bytes apart and would shear
            // the image.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, sel->width, sel->height, 0, GL_RED, GL_UNSIGNED_BYTE,
                         sel->bytes);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            selectionMaskBytes_ = sel->bytes;
            selectionMaskWidth_ = sel->width;
            selectionMaskHeight_ = sel->height;
            selectionMaskStroke_ = engine.strokeSerial();
        }
        glUniform2i(brushUniform("uSelMaskSize"), sel->width, sel->height);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, stampTex);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, toneTex);
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, hasSel ? selectionMaskTexture_ : 0);
    const GLuint cloneTex = anyClone ? cloneSourceTexture(engine) : 0;
    setInt("uCloneAtlas", 2);
    setInt("uCloneOn", 0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, cloneTex);
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, greyTex);
    glActiveTexture(GL_TEXTURE6);
    glBindTexture(GL_TEXTURE_2D, colourTex);
    glActiveTexture(GL_TEXTURE7);
    glBindTexture(GL_TEXTURE_2D, dualTex);
    glActiveTexture(GL_TEXTURE0);

    // Every dab record in one upload; the tile lists in another.
    std::vector<BDab> records;
    // Records keep the queue's order and count, so index i means the same dab in queue, records,
    // dabTiles and the shader's uDabIndex. Dabs off the canvas are packed too, for that reason.
    records.reserve(queue.size());
    for (const GpuDab& g : queue)
        records.push_back(packDab(g));
    const int32_t W = target.width();
    const int32_t H = target.height();
    const int32_t ts = target.tileSize();
    std::vector<DabTileBatch> batches;
    std::vector<std::vector<uint32_t>> lists;
    // Maps a tile to its place in batches and lists, which grow in step. An index is stored
    // because references into a growing vector would not last.
    std::map<std::pair<int32_t, int32_t>, size_t> batchOf;
    std::vector<std::vector<TileBox>> dabTiles(queue.size());
    for (size_t i = 0; i < queue.size(); ++i) {
        int32_t x0, y0, x1, y1;
        // A dab without a footprint keeps an empty dabTiles entry and joins no list, which is how
        // both paths leave it out.
        if (!footprint(queue[i], W, H, x0, y0, x1, y1))
            continue;
        for (int32_t ty = floorDiv(y0, ts); ty <= floorDiv(y1, ts); ++ty) {
            for (int32_t tx = floorDiv(x0, ts); tx <= floorDiv(x1, ts); ++tx) {
                // The canvas box moved into the tile and cut to it. For x from 250 to 270 with
                // 256-pixel tiles, tile 0 gets 250..255 and tile 1 gets 0..14.
                const TileBox box{tx,
                                  ty,
                                  std::max(x0 - tx * ts, 0),
                                  std::max(y0 - ty * ts, 0),
                                  std::min(x1 - tx * ts, ts - 1),
                                  std::min(y1 - ty * ts, ts - 1)};
                dabTiles[i].push_back(box);
                auto [it, inserted] = batchOf.emplace(std::pair{tx, ty}, batches.size());
                if (inserted) {
                    batches.push_back(DabTileBatch{tx, ty, 0, 0});
                    lists.emplace_back();
                }
                DabTileBatch& batch = batches[it->second];
                // A new batch starts with an inverted box (INT32_MAX and -1), so the first dab's
                // box replaces it exactly and later ones widen it.
                batch.x0 = std::min(batch.x0, box.x0);
                batch.y0 = std::min(batch.y0, box.y0);
                batch.x1 = std::max(batch.x1, box.x1);
                batch.y1 = std::max(batch.y1, box.y1);
                // Indices go in ascending order because the outer loop follows the queue.
                // Overlapping dabs in a tile are therefore painted in stroke order.
                lists[it->second].push_back(uint32_t(i));
            }
        }
    }
    int32_t listed = 0;
    for (size_t b = 0; b < batches.size(); ++b) {
        batches[b].offset = listed;
        batches[b].count = int32_t(lists[b].size());
        listed += batches[b].count;
    }

    if (!batches.empty()) {
        // Both buffers are made at once: [0] is the storage buffer of the per-dab path, [1] the
        // uniform buffer of the batched one.
        if (!dabBuffers_[0])
            glGenBuffers(2, dabBuffers_.data());
        // Batched: each tile's dabs copied into chunks of at most kTileDabChunk records, one
        // upload for all, each chunk bound as the program's uniform block. Per dab: the
        // records in one storage buffer, read at the uniform dab index.
        struct Chunk {
            // One dispatch of the batched path: which tile it belongs to, where its records start
            // in the uniform buffer, and how many there are.
            size_t batch;
            GLintptr offset;
            int32_t count;
        };
        std::vector<Chunk> chunks;
        if (batched) {
            GLint align = 16;
            // The offset given to glBindBufferRange has to be a multiple of this driver value, or
            // the bind fails.
            glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
            const size_t step = size_t(std::max(align, 1));
            const size_t blockBytes = kTileDabChunk * sizeof(BDab);
            std::vector<uint8_t> staging;
            for (size_t b = 0; b < batches.size(); ++b) {
                const std::vector<uint32_t>& list = lists[b];
                for (size_t first = 0; first < list.size(); first += kTileDabChunk) {
                    const size_t n = std::min(kTileDabChunk, list.size() - first);
                    // Rounds the end of the data up to the next allowed offset. With an alignment
                    // of 256, a first chunk of 3 records (288 bytes) puts the next one at 512.
                    const size_t offset = (staging.size() + step - 1) / step * step;
                    staging.resize(offset + n * sizeof(BDab));
                    // A dab that touches several tiles is copied once for each of them, so every
                    // chunk is contiguous and the shader needs no index list.
                    for (size_t k = 0; k < n; ++k)
                        std::memcpy(staging.data() + offset + k * sizeof(BDab), &records[list[first + k]],
                                    sizeof(BDab));
                    chunks.push_back(Chunk{b, GLintptr(offset), int32_t(n)});
                }
            }
            // The last chunk's range is bound whole, so the buffer reaches a block past it.
            staging.resize(staging.size() + blockBytes);
            glBindBuffer(GL_UNIFORM_BUFFER, dabBuffers_[1]);
            glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(staging.size()), staging.data(), GL_STREAM_DRAW);
            glBindBuffer(GL_UNIFORM_BUFFER, 0);
        } else {
            glBindBuffer(GL_SHADER_STORAGE_BUFFER, dabBuffers_[0]);
            glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(records.size() * sizeof(BDab)), records.data(),
                         GL_STREAM_DRAW);
            glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
            // Binding point 1 of the storage buffers stays on this buffer for the whole loop; the
            // dabs differ in uDabIndex, and under deferred pickup in their patched colour.
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, dabBuffers_[0]);
        }
        const GLint originAt = brushUniform("uDispatchOrigin");
        // Dispatches an inclusive box in groups of 16 x 16 pixels, rounded up: 0..15 gives 31 / 16
        // = 1 group and 0..16 gives 32 / 16 = 2. The origin uniform moves the groups to the box's
        // corner.
        auto dispatchBox = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            glUniform2i(originAt, x0, y0);
            glDispatchCompute(GLuint((x1 - x0 + 16) / 16), GLuint((y1 - y0 + 16) / 16), 1);
        };
        std::shared_ptr<Tile> tile;
        TileTextureEntry* entry = nullptr;
        if (batched) {
            // Chunks of one tile follow each other, so remembering the last tile is enough to
            // prepare each one once. SIZE_MAX matches no batch and makes the first chunk prepare
            // its tile.
            size_t prepared = SIZE_MAX;
            bool ready = false;
            for (const Chunk& c : chunks) {
                const DabTileBatch& b = batches[c.batch];
                if (c.batch != prepared) {
                    prepared = c.batch;
                    ready = prepareDabTile(target, slot, b.tx, b.ty, tile, entry);
                    if (ready) {
                        setDabTileUniforms(target, b.tx, b.ty);
                        glBindImageTexture(0, entry->texture, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA8);
                    }
                } else if (ready) {
                    // A further chunk of the same tile reads what the previous one stored.
                    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
                }
                // ready is kept from the tile's first chunk, so a tile without a texture has its
                // remaining chunks skipped too.
                if (!ready)
                    continue;
                // The bound range spans a full block even for a short chunk, so the shader learns
                // from this count where the valid records end.
                setInt("uDabCount", c.count);
                glBindBufferRange(GL_UNIFORM_BUFFER, 1, dabBuffers_[1], c.offset,
                                  GLsizeiptr(kTileDabChunk * sizeof(BDab)));
                dispatchBox(b.x0, b.y0, b.x1, b.y1);
            }
            glBindBufferBase(GL_UNIFORM_BUFFER, 1, 0);
        } else {
            // Tiles re-uploaded from their pixels must be visible to the first dab.
            for (const DabTileBatch& b : batches)
                prepareDabTile(target, slot, b.tx, b.ty, tile, entry);
            glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
            // What the deferred pickup reads: the rasteriser's own reader (the installed
            // sampler, else the target), over tiles brought up to the dabs painted so far.
            std::unordered_set<uint64_t> painted;
            const PickupSampler readPickup = [&](int32_t x, int32_t y) {
                // Pickup positions may lie off the canvas. They read as a default Colour here,
                // before either reader is asked for such a pixel.
                if (x < 0 || y < 0 || x >= W || y >= H)
                    return Colour{};
                return engine.sampler ? engine.sampler(x, y) : target.pixelAt(x, y);
            };
            for (size_t i = 0; i < queue.size(); ++i) {
                const GpuDab& g = queue[i];
                // The pickup comes before the footprint test, so under deferred pickup a dab off
                // the canvas still goes through sampling and mixing.
                if (deferred && !g.clone) {
                    if (!deferredPickup(engine, target, slot, g, i, painted, readPickup))
                        continue; // a Smudge dab that found nothing to carry lays nothing
                }
                if (dabTiles[i].empty())
                    continue;
                setInt("uDabIndex", int(i));
                if (perPixel) {
                    // The image is centred on the dab: the brush's paint travels with it.
                    const int32_t half = pickupSide / 2;
                    // Puts the image's corner half a side before the rounded dab centre: side 146
                    // and x = 200.4 give 200 - 73 = 127. Rounding keeps image texels aligned with
                    // canvas pixels.
                    glUniform2i(brushUniform("uPickupOrigin"), int32_t(std::lround(g.x)) - half,
                                int32_t(std::lround(g.y)) - half);
                    setFloat("uPickupInject", g.pickupInject);
                    setFloat("uPickupBlend", g.pickupBlend);
                }
                if (anyClone) {
                    const GpuDab& g = queue[i];
                    // Without a snapshot, or outside the one it was laid with, a clone dab
                    // paints nothing, as on the CPU.
                    const bool clone = g.clone && cloneTex;
                    // Set for each dab, since clone dabs and plain ones can share a flush and the
                    // uniform would otherwise keep the previous dab's value.
                    setInt("uCloneOn", clone ? 1 : 0);
                    setInt("uCloneSkip", g.clone && !cloneTex ? 1 : 0);
                    if (clone) {
                        setInt("uCloneFit", g.cloneFit ? 1 : 0);
                        setInt("uCloneSourceAlpha", g.cloneSourceAlpha ? 1 : 0);
                        glUniform2f(brushUniform("uCloneOffset"), g.cloneOffsetX, g.cloneOffsetY);
                        glUniform4i(brushUniform("uCloneRect"), g.cloneRectX, g.cloneRectY, g.cloneRectW,
                                    g.cloneRectH);
                        // The origin is that of the uploaded snapshot, whereas uCloneRect is the
                        // rectangle the dab itself was laid with; the two can differ within a
                        // flush.
                        glUniform2i(brushUniform("uCloneAtlasOrigin"), cloneTextureRect_[0],
                                    cloneTextureRect_[1]);
                    }
                }
                // A dab's tiles are separate textures, so their dispatches need no order among
                // themselves and one barrier after the loop is enough.
                for (const TileBox& box : dabTiles[i]) {
                    if (!prepareDabTile(target, slot, box.tx, box.ty, tile, entry))
                        continue;
                    setDabTileUniforms(target, box.tx, box.ty);
                    if (perPixel)
                        bindPickupTiles(box.tx, box.ty, ts);
                    glBindImageTexture(0, entry->texture, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA8);
                    dispatchBox(box.x0, box.y0, box.x1, box.y1);
                    // From here on the tile's CPU pixels are behind its texture, which makes
                    // syncPickupArea fetch them for the next deferred pickup.
                    painted.insert(tileCacheKey(slot, box.tx, box.ty));
                }
                // The next dab sees this one.
                glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
            }
        }
        glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA8);
    }
    // Issued once for what follows the pass: sampling the tiles for display, image access by a
    // later flush, and copying the textures for the read-back.
    glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT |
                    GL_TEXTURE_UPDATE_BARRIER_BIT | GL_PIXEL_BUFFER_BARRIER_BIT);

    // The painted tiles now live on the GPU: their textures are the newer copy.
    ++flushGeneration_;
    // Each touched tile is registered once, however many dabs it took.
    for (const DabTileBatch& b : batches) {
        const uint64_t key = tileCacheKey(slot, b.tx, b.ty);
        TileTextureEntry* entry = tileCache_.find(key);
        std::shared_ptr<Tile> tile = target.findTile(b.tx, b.ty);
        if (!entry || !tile)
            continue;
        tile->markDirty(false);
        // A tile still waiting from an earlier flush has its entry overwritten and moved to the
        // newest generation, so a tile never has two entries in the map.
        PendingReadback& pending = pendingReadbacks_[key];
        pending.texture = entry->texture;
        // The raw pointer has to be taken before the next line moves the shared one away. The
        // owner then keeps the tile alive until its read-back is done, even if the canvas lets go
        // of it.
        pending.tile = tile.get();
        pending.owner = std::move(tile);
        pending.generation = flushGeneration_;
    }
    if (perPixel)
        glBindImageTexture(1, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA16F);
    // Clears the units this pass used, so later drawing finds no brush texture left bound.
    for (GLenum unit : {GL_TEXTURE9, GL_TEXTURE8, GL_TEXTURE7, GL_TEXTURE6, GL_TEXTURE5, GL_TEXTURE4,
                        GL_TEXTURE3, GL_TEXTURE2, GL_TEXTURE1}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    // The dabs were read by reference throughout the loop, so the queue can be emptied no earlier
    // than this.
    queue.clear();
    // Runs last, when the pending map already holds this flush's tiles and the GL state is back to
    // neutral.
    serviceReadbacks();
}

} // namespace vesk
