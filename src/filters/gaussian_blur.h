#pragma once

#include <QImage>

#include <array>

namespace vesk {

// The CPU blur behind Gaussian Blur, Sharpen, High Pass and Textured Blur: three box passes
// of running sums over premultiplied floats that together approximate a Gaussian of standard
// deviation sigma. Its cost does not depend on sigma. Edge pixels repeat; colour never
// bleeds out of transparent pixels. The write-back truncates.
//
// The destination is made to the source's size and format when it does not have them. A
// sigma below 0.5 (or NaN) copies the source; an empty source leaves the destination as it
// was. Fans out over the row bands and returns when done; on one thread (inside another
// parallel loop, or for a small image) it streams the image through all passes a few rows at
// a time instead, and so it does for small boxes whatever the threads. When the working
// buffers cannot be had, the destination is a copy of the source.
void gaussianBlurImage(const QImage& source, QImage& destination, float sigma);

namespace blurdetail {
// The widths of the three box passes for a sigma of at least 0.5 (odd, at least 1).
std::array<int, 3> boxWidths(float sigma);

// The plain road the blur's bytes are defined by: every pass over the whole image on its own,
// one row or one band of columns at a time. gaussianBlurImage gives exactly its bytes.
void gaussianBlurReference(const QImage& source, QImage& destination, float sigma);

// The two roads gaussianBlurImage picks from, each giving the reference's bytes: every pass
// over the whole image in row bands and column blocks spread over the threads, or all passes
// streamed through the image a few rows at a time on the calling thread (working set a few
// dozen rows, taken when the call runs on one thread).
void gaussianBlurBanded(const QImage& source, QImage& destination, float sigma);
void gaussianBlurStreamed(const QImage& source, QImage& destination, float sigma);

// For tests: the conversion and write-back on AVX2 (where the processor has it) or on the
// SSE2 baseline. Returns whether AVX2 was in use.
bool setVectorRoadForTests(bool avx2);
} // namespace blurdetail

} // namespace vesk
