#pragma once

#include "core/colour.h"

#include <vector>

namespace vesk {

// A fixed set of reachable colours for colour reduction. Settings and documents
// refer to a palette by its id only; the palette objects live for the whole process.
//
// The colour operations only read the palette, so any number of threads may call them at
// once while nobody rebuilds it.
class LimitedPalette {
public:
    virtual ~LimitedPalette() = default;
    // NUL-terminated, valid as long as the palette.
    virtual const char* id() const = 0;
    // The display name, NUL-terminated.
    virtual const char* name() const = 0;
    // The number of distinct colours the palette can reach.
    virtual int colourCount() const = 0;
    // The reachable colour closest to c; c's alpha is kept.
    virtual Colour nearest(Colour c) const = 0;
    // The colour the palette's own encoding gives c (what the target would show); c's
    // alpha is kept.
    virtual Colour convert(Colour c) const = 0;

protected:
    LimitedPalette() = default;
    LimitedPalette(const LimitedPalette&) = default;
    LimitedPalette& operator=(const LimitedPalette&) = default;
};

// The process-wide palettes in a fixed order; built once on first use (thread-safe)
// and never empty.
const std::vector<const LimitedPalette*>& limitedPalettes();

} // namespace vesk
