#pragma once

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

// Which implementation this build uses ("libdeflate" or "zlib").
const char* implementation();

} // namespace vesk::tilepack
