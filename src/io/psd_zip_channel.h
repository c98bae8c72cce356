#pragma once

#include <cstdint>
#include <vector>

namespace vesk::psdzip {

// Inflates a zlib stream into exactly `size` bytes; false when the stream is damaged, ends
// early or holds more than that. out is resized to size before inflating.
bool inflateExact(const uint8_t* data, uint64_t length, uint64_t size, std::vector<uint8_t>& out);

// Undoes the row prediction of a ZIP-with-prediction channel in place: every sample of a row
// after its first was stored as the difference to the sample before it. bytesPerSample is 1
// (8-bit channels) or 2 (16-bit, big-endian samples, added modulo 65536); rows are width
// samples long. Nothing for any other sample size.
void undoPrediction(uint8_t* plane, uint64_t width, uint64_t height, int bytesPerSample);

} // namespace vesk::psdzip
