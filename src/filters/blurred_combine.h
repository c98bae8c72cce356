#pragma once

#include <QImage>

#include <cstdint>
#include <functional>

namespace vesk {

// The frame of the filters that blur first and then combine source and blurred copy per
// pixel: the blur with sigma, then combine(source RGB, blurred RGB, out RGB) on every pixel
// in row bands; alpha is the source's. An empty source leaves the destination as it was.
void blurAndCombine(const QImage& source, QImage& destination, float sigma,
                    const std::function<void(const uint8_t* s, const uint8_t* b, uint8_t* out)>& combine);

} // namespace vesk
