/*
 * Turns a ZIP-packed channel back into plain samples in up to two steps: inflateExact unpacks the
 * bytes, then undoPrediction, for channels stored as differences, sums them in place along each
 * row. The order matters because the differences exist only once inflated. Neither function keeps
 * state between calls.
 */
#include "io/psd_zip_channel.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace vesk::psdzip {

bool inflateExact(const uint8_t* data, uint64_t length, uint64_t size, std::vector<uint8_t>& out) {
    out.assign(size_t(size), 0);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    uint64_t consumed = 0, produced = 0;
    int result = Z_OK;
    // zlib counts in 32 bits: large planes go through in pieces.
    while (result == Z_OK) {
        const uInt inChunk = uInt(std::min<uint64_t>(length - consumed, UINT_MAX));
        const uInt outChunk = uInt(std::min<uint64_t>(size - produced, UINT_MAX));
        stream.next_in = const_cast<Bytef*>(data + consumed);
        stream.avail_in = inChunk;
        stream.next_out = out.data() + produced;
        stream.avail_out = outChunk;
        result = inflate(&stream, Z_NO_FLUSH);
        // zlib leaves the unused counts in avail_in and avail_out, so the differences are what
        // this call used and wrote.
        consumed += inChunk - stream.avail_in;
        produced += outChunk - stream.avail_out;
        if (result == Z_OK && inChunk == stream.avail_in && outChunk == stream.avail_out)
            break; // no progress: the input ran out, or the output is full and more would follow
    }
    inflateEnd(&stream);
    // Z_STREAM_END alone would accept a stream that is too short for the plane.
    return result == Z_STREAM_END && produced == size;
}

void undoPrediction(uint8_t* plane, uint64_t width, uint64_t height, int bytesPerSample) {
    if (width == 0)
        return;
    for (uint64_t y = 0; y < height; ++y) {
        if (bytesPerSample == 1) {
            uint8_t* row = plane + y * width;
            // Left to right, as each sum needs its finished neighbour; 250 followed by a stored 10
            // gives 4, modulo 256.
            for (uint64_t x = 1; x < width; ++x)
                row[x] = uint8_t(row[x] + row[x - 1]);
        } else if (bytesPerSample == 2) {
            uint8_t* row = plane + y * width * 2;
            uint16_t previous = uint16_t((row[0] << 8) | row[1]);
            for (uint64_t x = 1; x < width; ++x) {
                // Added as whole samples so the low byte carries: 0x01F0 plus a stored 0x0020 is
                // 0x0210.
                const uint16_t sample = uint16_t(((row[2 * x] << 8) | row[2 * x + 1]) + previous);
                row[2 * x] = uint8_t(sample >> 8);
                row[2 * x + 1] = uint8_t(sample);
                previous = sample;
            }
        }
    }
}

} // namespace vesk::psdzip
