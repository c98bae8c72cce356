#pragma once

#include <cstdint>
#include <memory>

#include "tools/lasso_paint_settings.h"
#include "tools/selection_tools.h"

namespace vesk {

class TextureAsset;

// The stroke stabiliser values of the tool options panel that a stroke start reads.
struct StabiliserOptions {
    int32_t mode = 0;
    float stringLength = 40.0f;
    int32_t window = 8;
    bool catchUp = true;
};

// The tool options as the canvas reads them at the moment it needs them (a stroke start, a
// wand click). The stabiliser has no change signal, so a copy pushed into the canvas would go
// stale: the canvas asks the panel instead. Implemented by the tool options panel, which the
// canvas does not own; main thread only.
class ToolOptionsSource {
public:
    virtual ~ToolOptionsSource() = default;
    virtual StabiliserOptions stabiliserOptions() const = 0;
    virtual MagicWandOptions magicWandOptions() const = 0;
    // A fresh lasso paint record at every preview build and every commit: the bar's controls are
    // the one live copy of these settings.
    virtual LassoPaintSettings lassoPaintSettings() const = 0;
    // Whether the lasso paint preview draws the shape's outline; the painted result ignores it.
    virtual bool lassoPaintOutlineShown() const = 0;
    // The texture chosen for lasso paint's fill (or, with mask, its transparency mask), its
    // pixels loaded; null for "(none)", an id the library lacks, or no library.
    virtual std::shared_ptr<const TextureAsset> lassoPaintTexture(bool mask) const = 0;
};

} // namespace vesk
