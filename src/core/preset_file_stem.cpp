#include "core/preset_file_stem.h"

namespace vesk {

std::string presetFileStem(const std::string& name) {
    std::string stem;
    stem.reserve(name.size());
    for (const char c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == ' ';
        stem.push_back(kept ? c : '_');
    }
    // Dots never survive the loop above; cutting them too keeps the rule whole if the kept set
    // ever grows, since a trailing dot is not a usable file name everywhere.
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.'))
        stem.pop_back();
    if (stem.empty())
        stem = "preset";
    return stem;
}

} // namespace vesk
