#pragma once

#include <QPointF>

#include <cstdint>

namespace vesk {

// What the quick-mask overlay shows over the canvas.
enum class MaskOverlay : int {
    QuickMaskTint = 0, // red over the masked areas
    Preview = 1,       // opaque greyscale: white selected, black masked
};

// A floating, transformed picture drawn over the quick mask (a paste or a lasso-paint result
// into the quick mask). Owned by the caller; the pixels must outlive the draw call.
struct MaskFloat {
    const uint8_t* pixels = nullptr; // RGBA8 rows, 4-byte aligned
    int width = 0;
    int height = 0;
    uint64_t cacheKey = 0;
    // Where the picture's top-left, top-right, bottom-right and bottom-left land (canvas pixels).
    QPointF corners[4];
    uint8_t blendMode = 0; // BlendMode; 0 Normal
    bool premultiplied = false;
    bool cut = false; // the picture removes coverage instead of adding it
};

} // namespace vesk
