#pragma once

#include "core/pixel_bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// The part of a channel's rectangle that is kept when it is decoded: columns [x, x + width)
// and rows [y, y + height), relative to the rectangle's top-left corner. Pixels outside it are
// parsed where the compression needs that, never stored.
struct ChannelWindow {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
};

// A big-endian read cursor over bytes held elsewhere (a mapped file). A read that passes the
// end yields 0 for every missing byte, leaves the position at the end and clears ok; no read
// sets ok again. Any thread; the bytes must outlive the cursor. Copies are independent
// cursors over the same bytes.
class BeReader {
public:
    BeReader() = default;
    BeReader(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

    const uint8_t* data() const { return data_; }
    uint64_t size() const { return size_; }
    uint64_t position() const { return pos_; }
    uint64_t remaining() const { return size_ - pos_; }
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    uint8_t readU8();
    uint16_t readU16();
    uint32_t readU32();
    uint64_t readU64();
    // Eight bytes holding the bit pattern of an IEEE-754 double.
    double readDouble();
    // Four bytes as they stand (a signature or a key); missing bytes are 0.
    void readKey(char key[4]);
    // A 32-bit length (0 meaning 4) and that many bytes, as they stand; fewer when the data
    // ends first. A length above 1024 clears ok and reads nothing more.
    std::string readKey();
    // A 32-bit count of UTF-16 code units and the units, decoded to UTF-8: surrogate pairs
    // joined, a lone surrogate made U+FFFD, zero units dropped. A count above maxUnits clears
    // ok and reads nothing more; when the data ends first, the units read so far are kept.
    std::string readUnicodeString(uint32_t maxUnits = 0x100000);
    // position += n; past the end the position becomes the end and ok is cleared.
    void skip(uint64_t n);
    // An absolute move with the same rule as skip.
    void seek(uint64_t position);
    // The next n bytes, advancing past them; null (position at the end, ok cleared) when they
    // are not all there.
    const uint8_t* take(uint64_t n);

    // One PackBits row of exactly length bytes into row (resized to length; its bytes are
    // meaningful only on success). False when the data runs out or a run passes the row end.
    bool readPackBitsRow(std::vector<uint8_t>& row, uint64_t length);
    // rows PackBits rows of exactly rowBytes bytes each into out (rowBytes x rows bytes), after
    // rows 16-bit byte counts that are skipped. A run that passes its row's end writes only
    // what fits, and the rest of such a literal run is left for the next row. False, out
    // emptied, when any read passes the end, or when the bytes left cannot hold the counts and
    // the least data every row needs (two bytes per 128 output bytes); the second check comes
    // before out is sized, so a few bytes never ask for a large bitmap.
    bool readRleRows(std::vector<uint8_t>& out, uint64_t rowBytes, uint64_t rows);
    // One channel of a width x height rectangle whose data (compression tag first) starts at
    // the position and takes length bytes. out receives the window's bytes, row by row, or
    // stays empty when there is nothing to decode: an empty rectangle or window, a
    // compression other than raw (0), RLE (1), ZIP (2) and ZIP with 8-bit row prediction (3),
    // data too short to hold what that compression needs for the rectangle (so a few bytes
    // can never ask for a large plane), or a ZIP stream that does not inflate to the whole
    // rectangle. RLE rows after a failing one stay zero. The position ends at the channel
    // start + length, ok cleared when that is past the end.
    void readChannel(int width, int height, uint64_t length, const ChannelWindow& window, PixelBytes& out,
                     bool psb);
    // The whole rectangle.
    void readChannel(int width, int height, uint64_t length, PixelBytes& out, bool psb);

private:
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
    bool ok_ = true;
};

} // namespace vesk
