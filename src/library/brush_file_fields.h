#pragma once

#include "io/wip_byte_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Length-prefixed fields of the ".brush" file (a u32 byte count, then the bytes), read over
// a bounded cursor. A stored length over the field's limit is never allowed to leave its
// bytes in the stream: when the bytes are there they are skipped and the field is left
// empty, so every later field is still read from its own place; when they run past the end
// the read fails and the file is rejected.
namespace vesk {

// A block kept only when it holds exactly keepBytes (the thumbnails: 4,096 grey bytes or
// 16,384 RGBA bytes); any other stored size is skipped and leaves out empty. False when the
// count or its bytes are not all there.
bool readByteBlock(WipByteReader& in, std::vector<uint8_t>& out, size_t keepBytes);

// A string kept when its length is at most maximum; a longer one is skipped and leaves out
// empty. False when the length or its bytes are not all there.
bool readBoundedString(WipByteReader& in, std::string& out, uint32_t maximum);

} // namespace vesk
