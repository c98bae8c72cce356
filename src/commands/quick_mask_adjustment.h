#pragma once

#include "document/layers/adjustment_data.h"
#include "document/tiles/tile_key.h"

#include <QImage>
#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

namespace vesk {

class Document;

// An adjustment applied to the quick mask: the grey coverage (one byte per canvas pixel) as it
// was when the adjustment began, reduced with the adjustment to a 256-entry lookup table.
// The quick-mask adjustments dialog previews the table through the renderer and accepts
// through apply. Main thread only.
class QuickMaskAdjustment {
public:
    static constexpr int kPreviewMaxSide = 1400;
    using Table = std::array<uint8_t, 256>;

    // Takes the quick mask's coverage now (empty without a quick mask).
    QuickMaskAdjustment(const Document& document, AdjustmentType type);

    AdjustmentType type() const { return type_; }
    const std::vector<uint8_t>& coverageBefore() const { return coverageBefore_; }

    // Entry i is the adjustment's red channel for the opaque grey i / 255, undithered,
    // clamped and rounded.
    static Table lookupTable(const AdjustmentData& data);
    static bool isIdentity(const Table& table);
    // The preview's size: the canvas size, scaled down to fit kPreviewMaxSide on its longer
    // side when it is longer (never below 1).
    static QSize previewSize(int32_t width, int32_t height);
    // The coverage at the preview size (nearest sample) as opaque grey RGBA, for the dialog's
    // histograms; null when the coverage does not match the size.
    static QImage previewImage(const std::vector<uint8_t>& coverage, int32_t width, int32_t height);
    QImage previewImage() const;

    // OK: the coverage from before mapped through the table inside the selection's bounds,
    // weighted by the selection byte, written into the quick mask as one pixel step named
    // after the type. Nothing (false) without a quick mask, for an identity table, or when no
    // byte would change. `written` receives the quick-mask tiles written.
    bool apply(Document& document, const Table& table, std::vector<TileKey>* written = nullptr) const;

private:
    AdjustmentType type_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> coverageBefore_;
};

} // namespace vesk
