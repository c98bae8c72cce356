/*
 * Copies the quick mask's coverage at construction and maps that copy through a 256-entry table,
 * so each preview and the final write start from the same bytes instead of compounding.
 * lookupTable reduces an adjustment to the table; apply writes the mapped bytes and records the
 * old tiles as a history step. The stored width and height tie the copy to the canvas, and apply
 * does nothing once the document's size differs.
 */
#include "commands/quick_mask_adjustment.h"

#include "commands/pixel_step.h"
#include "document/layers/baked_adjustment.h"
#include "document/document.h"
#include "document/history/history_entry.h"

#include <algorithm>
#include <cstring>

namespace vesk {

QuickMaskAdjustment::QuickMaskAdjustment(const Document& document, AdjustmentType type)
    : type_(type), width_(document.width()), height_(document.height()),
      coverageBefore_(document.snapshotQuickMaskCoverage()) {}

QuickMaskAdjustment::Table QuickMaskAdjustment::lookupTable(const AdjustmentData& data) {
    const BakedAdjustment baked = compileAdjustment(data);
    Table table{};
    for (int i = 0; i < 256; ++i) {
        const float g = float(i) / 255.0f;
        const Colour out = applyBakedAdjustment(baked, Colour{g, g, g, 1.0f}, false, 0, 0);
        // Adding 0.5 before the truncating cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
        table[size_t(i)] = uint8_t(std::clamp(out.r, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    return table;
}

bool QuickMaskAdjustment::isIdentity(const Table& table) {
    for (int i = 0; i < 256; ++i)
        if (table[size_t(i)] != i)
            return false;
    return true;
}

QSize QuickMaskAdjustment::previewSize(int32_t width, int32_t height) {
    const int32_t longer = std::max(width, height);
    if (longer <= kPreviewMaxSide)
        return QSize(width, height);
    // A 2800 x 1000 canvas gives s = 0.5 and a 1400 x 500 preview. For 5000 x 1 the height would
    // truncate to 0, hence the minimum of 1.
    const double s = double(kPreviewMaxSide) / double(longer);
    return QSize(std::max(1, int(double(width) * s)), std::max(1, int(double(height) * s)));
}

QImage QuickMaskAdjustment::previewImage(const std::vector<uint8_t>& coverage, int32_t width,
                                         int32_t height) {
    if (width <= 0 || height <= 0 || coverage.size() != size_t(width) * size_t(height))
        return QImage();
    const QSize size = previewSize(width, height);
    const int pw = size.width(), ph = size.height();
    QImage image(pw, ph, QImage::Format_RGBA8888);
    if (image.isNull())
        return image;
    for (int y = 0; y < ph; ++y) {
        // The product is taken in 64 bits because height * y can pass the 32-bit range. Since y <
        // ph, the floored result stays below height.
        const int64_t sy = ph == height ? y : int64_t(height) * y / ph;
        const uint8_t* row = coverage.data() + size_t(sy) * size_t(width);
        uint8_t* out = image.scanLine(y);
        for (int x = 0; x < pw; ++x) {
            const int64_t sx = pw == width ? x : int64_t(width) * x / pw;
            const uint8_t c = row[sx];
            out[x * 4 + 0] = c;
            out[x * 4 + 1] = c;
            out[x * 4 + 2] = c;
            out[x * 4 + 3] = 255;
        }
    }
    return image;
}

QImage QuickMaskAdjustment::previewImage() const {
    return previewImage(coverageBefore_, width_, height_);
}

bool QuickMaskAdjustment::apply(Document& document, const Table& table, std::vector<TileKey>* written) const {
    TiledCanvas* canvas = document.quickMaskCanvas.get();
    if (!canvas || isIdentity(table))
        return false;
    const int32_t w = document.width(), h = document.height();
    if (w != width_ || h != height_ || coverageBefore_.size() != size_t(w) * size_t(h))
        return false;
    const Rect rect = document.selectionBounds();
    const int32_t x0 = std::max(0, rect.x), y0 = std::max(0, rect.y);
    // Summed in 64 bits so that the far edge cannot overflow before it is clamped to the canvas.
    const int32_t x1 = int32_t(std::min<int64_t>(int64_t(rect.x) + rect.width, w));
    const int32_t y1 = int32_t(std::min<int64_t>(int64_t(rect.y) + rect.height, h));
    if (x0 >= x1 || y0 >= y1)
        return false;
    const bool weighted = document.hasSelection();
    const Selection& selection = *document.selection;
    // Starting from a full copy keeps the old bytes outside the selection's bounds.
    std::vector<uint8_t> mapped = coverageBefore_;
    bool changed = false;
    for (int32_t y = y0; y < y1; ++y) {
        const size_t base = size_t(y) * size_t(w);
        for (int32_t x = x0; x < x1; ++x) {
            const uint8_t old = coverageBefore_[base + size_t(x)];
            uint32_t value = table[old];
            if (weighted) {
                // Outside the selection's own size the weight is 0.
                const uint32_t b = selection.at(x, y);
                // Partial weights blend old and mapped values: old 100, mapped 200 and b = 128
                // give (127 * 100 + 200 * 128 + 127) / 255 = 150.
                if (b == 0)
                    value = old;
                else if (b < 255)
                    value = ((255u - b) * old + value * b + 127u) / 255u;
            }
            mapped[base + size_t(x)] = uint8_t(value);
            changed = changed || value != old;
        }
    }
    if (!changed)
        return false;
    // The tiles must be captured before the coverage is written, since they are the bytes undo
    // restores.
    std::vector<TileRecord> before = canvas->snapshotRect(rect);
    std::vector<TileKey> touched;
    document.setQuickMaskCoverage(mapped, &touched, rect);
    pushPixelStep(document, adjustmentTypeName(type_), kEditTargetQuickMask, std::move(before));
    document.modified = true;
    // The caller's list is replaced only on success; a false return leaves it as it was.
    if (written)
        *written = std::move(touched);
    return true;
}

} // namespace vesk
