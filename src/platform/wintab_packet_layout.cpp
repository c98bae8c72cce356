/*
 * Computes where fields lie in a Wintab packet and builds packets of the same form. Both functions
 * walk the mask from bit 0 to bit 12 and give space only to the bits set, so a packet encoded with
 * a mask can be read at the offsets computed for that mask. Higher mask bits are ignored by both.
 */
#include "platform/wintab_packet_layout.h"

#include <cstring>

namespace vesk::platform {

namespace {

// The thirteen fields in bit order with their sizes.
constexpr int32_t kFieldSizes[13] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 12};

void putI32(QByteArray& out, int32_t v) {
    char b[4];
    std::memcpy(b, &v, 4); // packets are little-endian like the machines that make them
    out.append(b, 4);
}

} // namespace

// For the mask 0x1FE0 the first field is bit 5 at offset 0, which is not reported. Buttons follow
// at 4, x at 8, y at 12, pressure at 20 and orientation at 28; its 12 bytes bring the size to 40.
WintabPacketLayout wintabPacketLayout(uint32_t mask) {
    WintabPacketLayout layout;
    int32_t offset = 0;
    for (int bit = 0; bit < 13; ++bit) {
        const uint32_t flag = 1u << bit;
        if (!(mask & flag))
            continue;
        switch (flag) {
        case wintab::kPkButtons:
            layout.buttons = offset;
            break;
        case wintab::kPkX:
            layout.x = offset;
            break;
        case wintab::kPkY:
            layout.y = offset;
            break;
        case wintab::kPkNormalPressure:
            layout.pressure = offset;
            break;
        case wintab::kPkOrientation:
            layout.orientation = offset;
            break;
        default:
            break;
        }
        // Fields without a case above still take their space, or the offsets of all later fields
        // would be too small.
        offset += kFieldSizes[bit];
    }
    layout.size = offset;
    return layout;
}

QByteArray encodeWintabPacket(uint32_t mask, const WintabPacketFields& f) {
    // The first twelve entries stand at the index of their mask bit, so their order must not
    // change. Bit 12 covers the last three entries, written one after another.
    const int32_t values[15] = {int32_t(f.context),
                                int32_t(f.status),
                                int32_t(f.time),
                                int32_t(f.changed),
                                int32_t(f.serial),
                                int32_t(f.cursor),
                                int32_t(f.buttons),
                                f.x,
                                f.y,
                                f.z,
                                f.pressure,
                                f.tangentPressure,
                                f.azimuth,
                                f.altitude,
                                f.twist};
    QByteArray out;
    for (int bit = 0; bit < 13; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        if (bit < 12) {
            putI32(out, values[bit]);
        } else {
            putI32(out, values[12]);
            putI32(out, values[13]);
            putI32(out, values[14]);
        }
    }
    return out;
}

} // namespace vesk::platform
