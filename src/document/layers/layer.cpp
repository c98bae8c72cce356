/*
 * Builds, copies and edits the canvases of one stack entry: its pixels and an optional mask.
 * Copies are made in two stages, first the record with empty canvases, then the tiles, so a caller
 * can stop after the first. The region writers clip to the canvas or to given bounds, walk the
 * tiles the rectangle touches and change the bytes of 8-bit tiles only. Type layers are redrawn
 * through one process-wide callback, which has to be installed before a redraw has any effect.
 */
#include "document/layers/layer.h"

#include <algorithm>
#include <cstring>

#include "core/compositing.h"
#include "document/layers/layer_canvas_ops.h"

namespace vesk {

namespace {
// Installed by the type tool on the main thread; read on the main thread.
Layer::TextRenderer& textRenderer() {
    // Built on first use and empty until setTextRenderer assigns through the returned reference;
    // an empty std::function tests false, which is what rerenderText and hasTextRenderer rely on.
    static Layer::TextRenderer renderer;
    return renderer;
}
} // namespace

// The mask starts null, while pixels is set here and the methods below dereference it without a
// check, so it must stay non-null.
Layer::Layer(std::string layerName, int32_t width, int32_t height, int32_t tileSize, uint8_t format)
    : name(std::move(layerName)), pixels(std::make_unique<TiledCanvas>(width, height, tileSize, format)) {}

Layer::~Layer() = default;

LayerPtr Layer::duplicate() const {
    LayerPtr copy = duplicateWithoutPixels();
    // The mask copy below can dereference copy->mask because duplicateWithoutPixels creates one
    // whenever this layer has one.
    copyTiles(*pixels, *copy->pixels);
    if (mask)
        copyTiles(*mask, *copy->mask);
    copy->pixels->touchAllTiles();
    return copy;
}

// Fields are copied one by one, so a field added to Layer must be added here too, or duplicates
// silently get its default.
LayerPtr Layer::duplicateWithoutPixels() const {
    auto copy = std::make_shared<Layer>(name, pixels->width(), pixels->height(), pixels->tileSize(),
                                        pixels->format());
    copy->opacity = opacity;
    copy->blendMode = blendMode;
    copy->hueBlend = hueBlend;
    copy->blendIf = blendIf;
    copy->visible = visible;
    copy->locked = locked;
    copy->alphaLock = alphaLock;
    copy->clipped = clipped;
    copy->colourTag = colourTag;
    copy->adjustment = adjustment;
    copy->text = text;
    copy->isText = isText;
    copy->fill = fill;
    copy->kind = kind;
    copy->passThrough = passThrough;
    copy->groupOpen = groupOpen;
    copy->maskEnabled = maskEnabled;
    if (mask) {
        copy->mask =
            std::make_unique<TiledCanvas>(mask->width(), mask->height(), mask->tileSize(), mask->format());
        // Copied only along with a mask, so a copy without one keeps editMask false.
        copy->editMask = editMask;
    }
    return copy;
}

void Layer::ensureMask() {
    if (mask)
        return;
    mask = std::make_unique<TiledCanvas>(pixels->width(), pixels->height(), pixels->tileSize(),
                                         pixels->format());
    // A mask can be added after the layer's canvases became pageable, so it has to take on that
    // state here.
    if (pageable)
        mask->setPageable(true);
    editMask = true;
    maskEnabled = true;
}

void Layer::addWhiteMask() {
    ensureMask();
    // An existing mask is overwritten as well, but its editMask and maskEnabled stay as they were,
    // since ensureMask returns early.
    mask->fill(Colour{1.0f, 1.0f, 1.0f, 1.0f}, false);
}

void Layer::dropMask() {
    mask.reset();
    editMask = false;
    // restoreMask does not set this flag, so a mask restored after a drop takes part in
    // compositing again.
    maskEnabled = true;
}

void Layer::setEditMask(bool flag) {
    editMask = flag && mask != nullptr;
}

void Layer::setMaskFromSelection(const CoverageMask& selection, const Rect& bounds) {
    // Every rejection comes before ensureMask, so a refused call leaves the layer without a mask.
    if (mask || selection.width <= 0 || selection.height <= 0 || !selection.bytes)
        return;
    if (bounds.isEmpty())
        return;
    ensureMask();
    // Needed because a position without a tile would reveal: outside bounds, opaque black has to
    // be stored explicitly.
    mask->fill(Colour{0.0f, 0.0f, 0.0f, 1.0f}, false); // everything starts hidden
    const int32_t s = mask->tileSize();
    for (const TileKey& key : mask->tileKeysInRect(bounds)) {
        std::shared_ptr<Tile> tile = mask->tileAt(key.tx, key.ty);
        if (!tile->isRgba8())
            continue;
        const int32_t ox = key.tx * s;
        const int32_t oy = key.ty * s;
        // Intersects bounds with this tile in canvas coordinates. With 256-pixel tiles, bounds
        // from x 200 to 300 and key.tx 1 give x0 = 256 and x1 = 300, which are columns 0 to 43 of
        // the tile.
        const int32_t x0 = std::max(bounds.x, ox);
        const int32_t y0 = std::max(bounds.y, oy);
        const int32_t x1 = std::min(bounds.right(), ox + s);
        const int32_t y1 = std::min(bounds.bottom(), oy + s);
        if (x0 >= x1 || y0 >= y1)
            continue;
        uint8_t* bytes = tile->pixelsForWrite();
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                const uint8_t v = selection.at(x, y);
                uint8_t* p = bytes + (size_t(y - oy) * s + size_t(x - ox)) * 4;
                // Three equal channels make the pixel's luma the selection byte itself.
                p[0] = v;
                p[1] = v;
                p[2] = v;
                p[3] = 255;
            }
        }
        tile->recordWrite();
    }
}

std::shared_ptr<TiledCanvas> Layer::snapshotMask() const {
    if (!mask)
        return nullptr;
    auto copy =
        std::make_shared<TiledCanvas>(mask->width(), mask->height(), mask->tileSize(), mask->format());
    copyTiles(*mask, *copy);
    return copy;
}

// Copies the source instead of adopting it, so one snapshot can be restored repeatedly and later
// painting does not alter it. The old mask is replaced only once the copy is complete.
void Layer::restoreMask(const std::shared_ptr<TiledCanvas>& source, bool newEditMask) {
    if (!source) {
        mask.reset();
        editMask = false;
        return;
    }
    auto restored = std::make_unique<TiledCanvas>(source->width(), source->height(), source->tileSize(),
                                                  source->format());
    if (pageable)
        restored->setPageable(true);
    copyTiles(*source, *restored);
    mask = std::move(restored);
    editMask = newEditMask;
}

void Layer::drawImage(const QImage& input, int32_t x, int32_t y) {
    const QImage image = toRgba8888(input);
    if (image.isNull())
        return;
    const int32_t x0 = std::max(x, 0);
    const int32_t y0 = std::max(y, 0);
    // The sum is taken in 64 bits because x + width can exceed int32_t: 2147483000 + 1000 would
    // overflow. The minimum with the canvas width brings it back into range before the cast.
    const int32_t x1 = int32_t(std::min<int64_t>(int64_t(x) + image.width(), pixels->width()));
    const int32_t y1 = int32_t(std::min<int64_t>(int64_t(y) + image.height(), pixels->height()));
    if (x0 >= x1 || y0 >= y1)
        return;
    const int32_t s = pixels->tileSize();
    for (const TileKey& key : pixels->tileKeysInRect(Rect{x0, y0, x1 - x0, y1 - y0})) {
        std::shared_ptr<Tile> tile = pixels->tileAt(key.tx, key.ty); // logged and paged when new
        if (!tile->isRgba8())
            continue;
        const int32_t ox = key.tx * s;
        const int32_t oy = key.ty * s;
        const int32_t tx0 = std::max(x0, ox);
        const int32_t ty0 = std::max(y0, oy);
        const int32_t tx1 = std::min(x1, ox + s);
        const int32_t ty1 = std::min(y1, oy + s);
        uint8_t* bytes = nullptr;
        for (int32_t py = ty0; py < ty1; ++py) {
            // Image coordinates are canvas coordinates minus the image's position, so with x = -10
            // canvas column 0 reads image column 10.
            const uchar* row = image.constScanLine(py - y);
            for (int32_t px = tx0; px < tx1; ++px) {
                const uchar* src = row + size_t(px - x) * 4;
                if (src[3] == 0)
                    continue;
                // Write access is requested at the first non-transparent pixel, so a tile under a
                // fully transparent part of the image is neither opened for writing nor recorded
                // as written.
                if (!bytes)
                    bytes = tile->pixelsForWrite();
                std::memcpy(bytes + (size_t(py - oy) * s + size_t(px - ox)) * 4, src, 4);
            }
        }
        if (bytes)
            tile->recordWrite();
    }
}

void Layer::clearFill() {
    fill = FillData{};
}

void Layer::refreshFillContent() {
    if (fill.kind == FillKind::Solid)
        pixels->fill(fill.colour, false);
    else if (fill.kind == FillKind::Gradient)
        pixels->fillGradient(fill);
    else
        return;
    // Reached only after a solid or gradient fill; other kinds return above with their tiles
    // unmarked.
    pixels->touchAllTiles();
}

void Layer::rerenderText() {
    if (const TextRenderer& renderer = textRenderer())
        renderer(*this);
}

bool Layer::hasTextRenderer() {
    return bool(textRenderer());
}

void Layer::setTextRenderer(TextRenderer renderer) {
    textRenderer() = std::move(renderer);
}

float Layer::maskCoverageAt(int32_t x, int32_t y) const {
    if (!mask || !maskEnabled)
        return 1.0f;
    const int32_t s = mask->tileSize();
    const int32_t tx = tileIndexOf(x, s);
    const int32_t ty = tileIndexOf(y, s);
    // findTile keeps this a pure lookup, whereas tileAt would create the missing tile. For x = 300
    // and 256-pixel tiles, tx is 1 and the pixel read is column 44.
    std::shared_ptr<Tile> tile = mask->findTile(tx, ty);
    if (!tile)
        return 1.0f; // an unpainted mask area reveals
    return maskCoverageOfPixel(tile->pixel(x - tx * s, y - ty * s));
}

} // namespace vesk
