#pragma once

#include <QByteArray>

#include <cstdint>

namespace vesk::platform {

// Where the fields the pen code reads lie in a Wintab packet of a given packet data mask:
// each present field follows the present fields before it, in the order of their bits.
// Offsets are -1 for a field that is not in the packet.
struct WintabPacketLayout {
    int32_t size = 0;
    int32_t buttons = -1;
    int32_t x = -1;
    int32_t y = -1;
    int32_t pressure = -1;
    int32_t orientation = -1; // azimuth, altitude and twist, three i32
};

namespace wintab {
constexpr uint32_t kPkButtons = 0x0040;
constexpr uint32_t kPkX = 0x0080;
constexpr uint32_t kPkY = 0x0100;
constexpr uint32_t kPkNormalPressure = 0x0400;
constexpr uint32_t kPkOrientation = 0x1000;
// Cursor, buttons, X, Y, Z, normal and tangent pressure, orientation.
constexpr uint32_t kRequestedPacketData = 0x1FE0;
} // namespace wintab

WintabPacketLayout wintabPacketLayout(uint32_t packetDataMask);

// Every field of a packet, for building packets the way a driver would (tests, the scripted
// driver). Only the fields in the mask are written.
struct WintabPacketFields {
    uint32_t context = 0;
    uint32_t status = 0;
    uint32_t time = 0;
    uint32_t changed = 0;
    uint32_t serial = 0;
    uint32_t cursor = 0;
    uint32_t buttons = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t pressure = 0;
    int32_t tangentPressure = 0;
    int32_t azimuth = 0;  // tenths of a degree
    int32_t altitude = 0; // tenths of a degree
    int32_t twist = 0;    // tenths of a degree
};
QByteArray encodeWintabPacket(uint32_t packetDataMask, const WintabPacketFields& fields);

} // namespace vesk::platform
