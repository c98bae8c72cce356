#pragma once

#include <cstdint>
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
    // Four bytes as they stand (a signature or a key); missing bytes are 0.
    void readKey(char key[4]);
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
    // One channel of a width x height rectangle whose data (compression tag first) starts at
    // the position and takes length bytes. out receives the window's bytes, row by row, or
    // stays empty when there is nothing to decode: an empty rectangle or window, a
    // compression other than raw and RLE, or data too short to hold what that compression
    // needs for the rectangle (so a few bytes can never ask for a large plane). RLE rows after
    // a failing one stay zero. The position ends at the channel start + length, ok cleared
    // when that is past the end.
    void readChannel(int width, int height, uint64_t length, const ChannelWindow& window,
                     std::vector<uint8_t>& out, bool psb);
    // The whole rectangle.
    void readChannel(int width, int height, uint64_t length, std::vector<uint8_t>& out, bool psb);

private:
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
    bool ok_ = true;
};

} // namespace vesk
