#pragma once

#include "core/pixel_bytes.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

// The packed form of a tile's pixels in memory and in the page file: the layout qCompress
// produces, a 4-byte big-endian length of the raw bytes followed by a zlib stream. Either
// side may be written by qCompress/qUncompress or by libdeflate when the build has it.
// Safe to call from any thread.
namespace vesk::tilepack {

// zlib at level 1: paging runs inside repaints.
QByteArray pack(const uint8_t* bytes, size_t length);

// Unpacks into `out`, which ends up exactly `expected` bytes long whatever happens (cut off
// or filled with zero bytes). False when the stream is damaged or names another length.
bool unpack(const QByteArray& packed, std::vector<uint8_t>& out, size_t expected);
bool unpack(const QByteArray& packed, PixelBytes& out, size_t expected);

// The same form in a byte vector (the document file's tile payloads): false when compressing
// failed, `out` then unspecified.
bool packInto(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out);

// The raw length a packed buffer announces; 0 when it is shorter than the prefix.
uint32_t lengthPrefix(const uint8_t* packed, size_t length);

// Unpacks a buffer that must announce and hold exactly `expected` bytes (at least one). The
// announced length is checked before anything is allocated, so a damaged prefix never makes
// a large buffer. False, with `out` empty, for anything else.
// A PixelBytes `out` keeps its capacity and is written without being zeroed first.
bool unpackExact(const uint8_t* packed, size_t length, size_t expected, std::vector<uint8_t>& out);
bool unpackExact(const uint8_t* packed, size_t length, size_t expected, PixelBytes& out);

// Which implementation this build uses ("libdeflate" or "zlib").
const char* implementation();

} // namespace vesk::tilepack
