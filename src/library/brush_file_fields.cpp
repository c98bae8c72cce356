#include "library/brush_file_fields.h"

namespace vesk {

namespace {

// Reads a u32 length and either takes those bytes (keep) or steps over them. The bytes are
// checked against what is left before anything is allocated.
const uint8_t* takeOrSkip(WipByteReader& in, uint32_t& n, bool (*keep)(uint32_t, size_t), size_t limit) {
    n = in.readUInt32();
    if (!in.ok() || n > in.remaining()) {
        in.fail();
        return nullptr;
    }
    if (!keep(n, limit)) {
        in.skip(n);
        return nullptr;
    }
    return in.take(n);
}

} // namespace

bool readByteBlock(WipByteReader& in, std::vector<uint8_t>& out, size_t keepBytes) {
    out.clear();
    uint32_t n = 0;
    const uint8_t* p = takeOrSkip(
        in, n, [](uint32_t len, size_t want) { return len == want; }, keepBytes);
    if (p) {
        out.assign(p, p + n);
    }
    return in.ok();
}

bool readBoundedString(WipByteReader& in, std::string& out, uint32_t maximum) {
    out.clear();
    uint32_t n = 0;
    const uint8_t* p = takeOrSkip(
        in, n, [](uint32_t len, size_t most) { return len <= most; }, maximum);
    if (p) {
        out.assign(reinterpret_cast<const char*>(p), n);
    }
    return in.ok();
}

} // namespace vesk
