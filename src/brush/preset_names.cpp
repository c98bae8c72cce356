#include "brush/preset_names.h"

namespace vesk {

std::string clampNameLength(const std::string& name) {
    return name.size() > kMaxNameBytes ? name.substr(0, kMaxNameBytes) : name;
}

} // namespace vesk
