#pragma once

#include <string>

namespace vesk {

constexpr size_t kMaxNameBytes = 1024;

// A copy cut to its first 1,024 bytes; the cut may fall inside a multi-byte character,
// as stored files expect. Shorter names come back whole.
std::string clampNameLength(const std::string& name);

} // namespace vesk
