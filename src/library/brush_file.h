#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

class QIODevice;

namespace vesk {

struct BrushPreset;

// The ".brush" file: one preset, little-endian, grown by appending fields over 27 versions.
// The writer always writes the newest version with every field; the reader takes every
// version and leaves fields newer than the file at their defaults. The same bytes travel
// inside brush packs. Any thread; nothing here touches the library.
namespace brushfile {

inline constexpr uint32_t kVersion = 27;
inline constexpr uint32_t kMaxNameBytes = 256;
inline constexpr uint32_t kMaxIdBytes = 64;
inline constexpr uint32_t kMaxPathBytes = 1023;
inline constexpr uint32_t kMaxSimulatedClassBytes = 64;
inline constexpr uint32_t kMaxSimulatedParamsBytes = 8192;
inline constexpr int32_t kMaxPreviewSide = 512;
// Far above the largest file the writer makes (a full preview is 1 MiB); a larger device is
// not read at all rather than held in memory.
inline constexpr qint64 kMaxFileBytes = 16ll << 20;

} // namespace brushfile

// Fills preset from one ".brush" file; false when the bytes are not a readable preset (the
// caller skips the file, and preset is left as it was). The fields start from a default
// BrushPreset, so whatever the file lacks or holds out of range reads as the default; the
// asset paths come back as stored. The reader only reads forward from the device's current
// position.
bool readBrushFile(QIODevice& in, BrushPreset& preset);
bool readBrushBytes(const uint8_t* data, size_t size, BrushPreset& preset);

// The newest version of the file for preset, every field as it stands (paths unchanged).
QByteArray writeBrushFile(const BrushPreset& preset);

} // namespace vesk
