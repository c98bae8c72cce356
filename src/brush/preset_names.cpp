#include "brush/preset_names.h"

namespace vesk {

// The cut never splits a UTF-8 character: it backs up over continuation bytes to the start
// of the character that would be broken, so a long name of non-Latin letters reads back whole.
std::string clampNameLength(const std::string& name) {
    if (name.size() <= kMaxNameBytes)
        return name;
    size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

} // namespace vesk
