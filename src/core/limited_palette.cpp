/*
 * Holds the list of process-wide palettes, which points to GrubPalette::instance() without owning
 * it.
 */
#include "core/limited_palette.h"

#include "core/grub_palette.h"

namespace vesk {

const std::vector<const LimitedPalette*>& limitedPalettes() {
    static const std::vector<const LimitedPalette*> list{&GrubPalette::instance()};
    return list;
}

} // namespace vesk
