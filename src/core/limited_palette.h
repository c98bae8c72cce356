#pragma once

#include <vector>

namespace vesk {

// A fixed set of reachable colours for colour reduction. Settings and documents
// refer to a palette by its id only; the palette objects live for the whole process.
class LimitedPalette {
public:
    virtual ~LimitedPalette() = default;
    // NUL-terminated, valid as long as the palette.
    virtual const char* id() const = 0;
};

// The process-wide palettes in a fixed order; built once on first use (thread-safe)
// and never empty.
const std::vector<const LimitedPalette*>& limitedPalettes();

} // namespace vesk
