#pragma once

#include <string>

namespace vesk {

// The file-name stem under which every preset saver (document, adjustment, filter and
// shortcut presets) stores a preset of this name (UTF-8). Byte by byte: ASCII letters and
// digits, "-" and blanks are kept, every other byte becomes "_" (one per byte of a non-ASCII
// character, so a stem is always plain ASCII and never a path); trailing blanks and dots are
// then cut, and an empty result is "preset". Names that differ only in replaced bytes share
// a stem, so saving one replaces the other's file. Pure; never fails.
std::string presetFileStem(const std::string& name);

} // namespace vesk
