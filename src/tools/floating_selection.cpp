/*
 * Lifts the selected pixels out of a tiled canvas into an image and later blends that image back
 * at its moved place. liftFrom fills the image, the coverage and the origin and sets active;
 * placedRect adds the offset to the origin; stampInto reads all of them and ends with reset. A
 * lift therefore has to come before a stamp, and one lift can be stamped once. Both directions go
 * tile by tile and convert between canvas, tile and image coordinates.
 */
#include "tools/floating_selection.h"

#include <algorithm>
#include <cstring>

#include "core/colour.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"

namespace vesk {

void FloatingSelection::liftFrom(TiledCanvas& source, const Selection& selection, bool cut) {
    const Rect b = selection.bounds();
    // Empty bounds leave before any member is touched, so a float that is already there stays as
    // it was.
    if (b.width <= 0 || b.height <= 0)
        return;
    originX = b.x;
    originY = b.y;
    offsetX = 0;
    offsetY = 0;
    image = QImage(b.width, b.height, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);

    // The selection bytes of the bounds; rows are clipped to the mask.
    coverage = Selection(b.width, b.height);
    {
        std::vector<uint8_t>& bytes = coverage.mutableMask();
        const std::vector<uint8_t>& mask = selection.mask();
        const int32_t sw = selection.width();
        for (int32_t r = 0; r < b.height; ++r) {
            const int32_t y = b.y + r;
            if (y < 0 || y >= selection.height())
                continue;
            // The bounds may reach past the mask. With b.x at -3, x0 is 0 and the copy starts at
            // column 3 of the coverage row; the columns before it keep what the new Selection came
            // with.
            const int32_t x0 = std::max(b.x, 0);
            const int32_t x1 = std::min(b.right(), sw);
            if (x1 <= x0)
                continue;
            std::memcpy(bytes.data() + size_t(r) * size_t(b.width) + size_t(x0 - b.x),
                        mask.data() + size_t(y) * size_t(sw) + size_t(x0), size_t(x1 - x0));
        }
        coverage.markChanged();
    }

    const int32_t ts = source.tileSize();
    for (const TileKey& key : source.tileKeysInRect(b)) {
        std::shared_ptr<Tile> tile = source.findTile(key.tx, key.ty);
        // Places without a tile, and tiles of another pixel format, stay transparent in the image
        // and lose nothing in the source.
        if (!tile || !tile->isRgba8())
            continue;
        const int32_t tx0 = key.tx * ts;
        const int32_t ty0 = key.ty * ts;
        const int32_t x0 = std::max(b.x, tx0);
        const int32_t x1 = std::min(b.right(), tx0 + ts);
        const int32_t y0 = std::max(b.y, ty0);
        const int32_t y1 = std::min(b.bottom(), ty0 + ts);
        for (int32_t y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y - b.y));
            for (int32_t x = x0; x < x1; ++x) {
                const uint8_t s = selection.at(x, y);
                if (s == 0)
                    continue;
                const uint32_t packed = tile->pixel(x - tx0, y - ty0);
                if (packed == 0)
                    continue;
                // Full coverage copies the packed pixel bit for bit. Partial coverage scales the
                // alpha alone, because the image holds straight alpha.
                if (s == 255) {
                    row[x - b.x] = packed;
                } else {
                    Colour c = Colour::fromRgba8(packed);
                    c.a = std::clamp(c.a * (float(s) / 255.0f), 0.0f, 1.0f);
                    row[x - b.x] = c.toRgba8();
                }
                if (!cut)
                    continue;
                if (s >= 253) {
                    tile->setPixel(x - tx0, y - ty0, 0u);
                } else {
                    // Starts again from packed, the pixel as it was before the lift, so the two
                    // parts add up: at s 128 an opaque pixel gives about 0.502 to the image and
                    // keeps about 0.498.
                    Colour c = Colour::fromRgba8(packed);
                    c.a = (1.0f - float(s) / 255.0f) * c.a;
                    tile->setPixel(x - tx0, y - ty0, c.a < 0.001f ? 0u : c.toRgba8());
                }
            }
        }
    }
    active = true;
}

Rect FloatingSelection::placedRect() const {
    return Rect{originX + offsetX, originY + offsetY, image.width(), image.height()};
}

bool FloatingSelection::stampInto(TiledCanvas& target, int32_t canvasWidth, int32_t canvasHeight) {
    if (!active)
        return false;
    const Rect placed = placedRect();
    const int32_t x0 = std::max(placed.x, 0);
    const int32_t y0 = std::max(placed.y, 0);
    const int32_t x1 = std::min(placed.right(), canvasWidth);
    const int32_t y1 = std::min(placed.bottom(), canvasHeight);
    // A float that lies wholly off the canvas skips the painting but still reaches reset() and
    // returns true; its pixels are dropped.
    if (x1 > x0 && y1 > y0 && !image.isNull()) {
        const QImage src = toRgba8888(image);
        const bool masked = coverage.hasBytes();
        const int32_t ts = target.tileSize();
        for (const TileKey& key : target.tileKeysInRect(Rect{x0, y0, x1 - x0, y1 - y0})) {
            const int32_t tx0 = key.tx * ts;
            const int32_t ty0 = key.ty * ts;
            const int32_t rx0 = std::max(x0, tx0);
            const int32_t rx1 = std::min(x1, tx0 + ts);
            const int32_t ry0 = std::max(y0, ty0);
            const int32_t ry1 = std::min(y1, ty0 + ts);
            std::shared_ptr<Tile> tile; // made when the first pixel lands
            for (int32_t y = ry0; y < ry1; ++y) {
                const int32_t iy = y - placed.y;
                const auto* row = reinterpret_cast<const uint32_t*>(src.constScanLine(iy));
                for (int32_t x = rx0; x < rx1; ++x) {
                    const int32_t ix = x - placed.x;
                    // The coverage is only a gate here. Its weight went into the image's alpha
                    // during the lift, and applying it again would turn 0.502 into about 0.252.
                    if (masked &&
                        (ix >= coverage.width() || iy >= coverage.height() || coverage.at(ix, iy) == 0))
                        continue;
                    const uint32_t packed = row[ix];
                    if ((packed >> 24) == 0)
                        continue;
                    if (!tile)
                        tile = target.tileAt(key.tx, key.ty);
                    if (!tile)
                        break;
                    tile->blendOver(x - tx0, y - ty0, Colour::fromRgba8(packed), 1.0f, 1.0f);
                }
            }
        }
    }
    reset();
    return true;
}

void FloatingSelection::reset() {
    image = QImage();
    coverage = Selection(0, 0);
    coverage.markChanged();
    originX = originY = 0;
    offsetX = offsetY = 0;
    active = false;
    source = EditTargetRef{};
}

} // namespace vesk
