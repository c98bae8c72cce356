#pragma once

#include <string>

namespace vesk {

// One user group of the brush library or of an asset library, in display order.
struct LibraryGroup {
    std::string id;   // "grp-" followed by a version-4 UUID
    std::string name; // UTF-8, at most 1,024 bytes
    bool collapsed = false;

    bool operator==(const LibraryGroup&) const = default;
};

} // namespace vesk
