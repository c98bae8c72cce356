#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QColor>
#include <QImage>

#include "core/blend_if_data.h"
#include "core/blend_mode.h"
#include "core/core_types.h"
#include "document/layers/adjustment_data.h"
#include "document/layers/fill_data.h"
#include "document/layers/text_settings.h"
#include "document/tiles/tiled_canvas.h"

namespace vesk {

// Groups are runs of stack entries, not nested objects: [end marker, members, folder]
// from bottom to top. The folder carries the group's properties.
enum class LayerKind : uint8_t {
    Ordinary = 0,
    GroupFolder = 1, // top entry of a group block
    GroupEnd = 2,    // bottom entry of a group block, named "</group>", no pixels
};

class Layer;
using LayerPtr = std::shared_ptr<Layer>;

// One entry of a layer stack. Every entry has the same record: pixel layers, adjustment,
// type and fill layers, group folders and end markers differ only in their fields.
//
// Held by LayerPtr and shared by the stack, undo entries, save snapshots and the recording
// mirror; anything that must not disturb a shared layer works on duplicate(). A layer owns
// its canvases exclusively. Main thread only, except that parallel jobs started and joined
// by the main thread may read the layer and write tiles that passed the write gate.
class Layer {
public:
    Layer(std::string name, int32_t width, int32_t height, int32_t tileSize, uint8_t format);
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    std::string name; // UTF-8
    std::unique_ptr<TiledCanvas> pixels;
    // Same geometry as pixels; coverage is the luma of a mask pixel, and a position without a
    // mask tile reveals fully.
    std::unique_ptr<TiledCanvas> mask;
    bool editMask = false; // painting targets the mask; true only while a mask exists
    bool maskEnabled = true;
    bool pageable = false; // canvases registered with the tile pager; the stack switches it
    float opacity = 1.0f;
    BlendMode blendMode = BlendMode::Normal;
    float hueBlend = 0.0f; // "Hue Blending", Normal mode only
    BlendIfData blendIf;
    bool visible = true;
    bool locked = false;    // refuses painting and pixel commands (the callers check)
    bool alphaLock = false; // painting keeps each pixel's alpha
    bool clipped = false;   // shows only where the nearest unclipped layer below has coverage
    QColor colourTag;       // invalid: no tag
    AdjustmentData adjustment;
    TextSettings text;
    bool isText = false; // a type layer; pixels are rendered from text
    FillData fill;
    LayerKind kind = LayerKind::Ordinary;
    bool passThrough = true; // folder: contents composite straight into what lies below
    bool groupOpen = true;   // folder: expanded in the layer panel

    bool isOrdinary() const { return kind == LayerKind::Ordinary; }
    bool isGroupFolder() const { return kind == LayerKind::GroupFolder; }
    bool isGroupEnd() const { return kind == LayerKind::GroupEnd; }
    bool isAdjustmentLayer() const { return isOrdinary() && adjustment.isAdjustment(); }
    bool isTypeLayer() const { return isOrdinary() && !adjustment.isAdjustment() && isText; }
    bool isFillLayer() const {
        return isOrdinary() && !adjustment.isAdjustment() && !isText && fill.kind != FillKind::None;
    }
    // A mask that takes part in compositing.
    bool hasActiveMask() const { return mask && maskEnabled; }

    // A deep copy with the same name: separate canvases holding the same bytes, every tile
    // marked new. pageable stays false until a stack inserts the copy.
    LayerPtr duplicate() const;
    // The same with empty canvases (an empty mask where this layer has one): for a caller
    // that hands the copy tiles of its own.
    LayerPtr duplicateWithoutPixels() const;

    // An empty (fully revealing) mask of the pixels' geometry; editMask and maskEnabled on.
    // Nothing when a mask exists.
    void ensureMask();
    // ensureMask, then the whole mask (new or existing) filled with opaque white.
    void addWhiteMask();
    void dropMask();
    void setEditMask(bool flag);
    // A mask from a selection: the selection's coverage bytes become the mask's grey inside
    // `bounds` (the selection's bounds), and everything outside them is hidden. Nothing when
    // a mask exists, the coverage is empty or bounds is empty.
    void setMaskFromSelection(const CoverageMask& selection, const Rect& bounds);
    // Null without a mask; otherwise a new canvas holding a copy of every mask tile.
    std::shared_ptr<TiledCanvas> snapshotMask() const;
    // Null source: the mask goes and editMask becomes false. Otherwise the mask becomes a
    // copy of source. maskEnabled is left alone.
    void restoreMask(const std::shared_ptr<TiledCanvas>& source, bool editMask);

    // Writes a Format_RGBA8888 image with its top-left pixel at (x, y), replacing pixels (no
    // blending) where the image's alpha is not 0. Creates every tile the clipped rectangle
    // touches, written to or not. 8-bit tiles only.
    void drawImage(const QImage& image, int32_t x, int32_t y);

    // A merged or rasterised fill layer becomes an ordinary layer.
    void clearFill();
    // Re-renders a fill layer: solid colour at every tile position, or the gradient; then
    // every tile is marked new. Nothing for a layer that is not a fill layer.
    void refreshFillContent();
    // Re-renders a type layer's pixels from text through the text renderer the type tool
    // installs; without one (headless engine code) the pixels are left as they are.
    void rerenderText();
    using TextRenderer = std::function<void(Layer& layer)>;
    static void setTextRenderer(TextRenderer renderer);
    // Whether a text renderer is installed, so that a caller about to clear a type layer's
    // pixels for re-rendering knows they will come back.
    static bool hasTextRenderer();

    // The mask's coverage at canvas pixel (x, y): 1 without an enabled mask or where the mask
    // has no tile, else the mask pixel's luma (alpha ignored; 0 in a half-float tile). Reads
    // tiles; safe on parallel workers while the stack is not edited.
    float maskCoverageAt(int32_t x, int32_t y) const;
};

} // namespace vesk
