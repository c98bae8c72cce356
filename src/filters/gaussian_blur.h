#pragma once

#include <QImage>

#include <array>
#include <vector>

namespace vesk {

// The CPU blur behind Gaussian Blur, Sharpen, High Pass and Textured Blur, over premultiplied
// floats: up to sigma 6 the Gaussian of standard deviation sigma itself, sampled to
// ceil(3 sigma) (the kernel of the GPU blur the filter dialog previews with); above it three
// box passes of running sums that together approximate it, whose cost does not depend on
// sigma. Edge pixels repeat; colour never bleeds out of transparent pixels. The write-back
// truncates, after adding 1/1024 of a level (a flat colour comes back as it was).
//
// The destination is made to the source's size and format when it does not have them. A
// sigma below 0.5 (or NaN) copies the source; an empty source leaves the destination as it
// was. The sampled Gaussian fans out over bands of rows and strips of columns; the boxes
// stream the image through all passes a few rows at a time, in stripes of columns side by
// side on the threads (one stripe inside another parallel loop), or for boxes wider than the
// stripes would be, go over the whole image pass by pass in row bands. Returns when done.
// When the working buffers cannot be had, the destination is a copy of the source.
void gaussianBlurImage(const QImage& source, QImage& destination, float sigma);

namespace blurdetail {
// The largest sigma the sampled Gaussian is taken for (from 0.5 up).
constexpr float kSampledSigmaLimit = 6.0f;
bool takesSampledRoad(float sigma);

// The sampled Gaussian's radius, max(1, ceil(3 sigma)), and its weights k[0..radius]
// (exp(-i^2 / (2 sigma^2)) over their sum, both sides counted).
int sampledRadius(float sigma);
std::vector<float> sampledWeights(float sigma);

// The sampled Gaussian's plain road, which defines its bytes: the whole image converted,
// then every row's taps, then every column's, each output float summed as
// c * k[0] + (left + right) * k[1] + ... in that order, then written back.
void sampledGaussianReference(const QImage& source, QImage& destination, float sigma);

// Its fast road, the reference's bytes: bands of bandRows rows and strips of about
// stripColumns columns (0: as the caches and the threads suit), each done whole by one worker.
void gaussianBlurSampled(const QImage& source, QImage& destination, float sigma, int bandRows = 0,
                         int stripColumns = 0);

// The widths of the three box passes for a sigma of at least 0.5 (odd, at least 1).
std::array<int, 3> boxWidths(float sigma);

// The plain road the box blur's bytes are defined by: every pass over the whole image on its
// own, one row or one band of columns at a time. Above kSampledSigmaLimit gaussianBlurImage
// gives exactly its bytes.
void gaussianBlurReference(const QImage& source, QImage& destination, float sigma);

// The two roads gaussianBlurImage picks from, each giving the reference's bytes: every pass
// over the whole image in row bands and column blocks spread over the threads, or all passes
// streamed through the image a few rows at a time (working set a few dozen rows), on the
// calling thread or in stripes of columns side by side, one thread each (stripes 0: as many
// as the threads and the boxes' reach suit).
void gaussianBlurBanded(const QImage& source, QImage& destination, float sigma);
void gaussianBlurStreamed(const QImage& source, QImage& destination, float sigma);
void gaussianBlurStriped(const QImage& source, QImage& destination, float sigma, int stripes = 0);

// For tests: the conversion and write-back on AVX2 (where the processor has it) or on the
// SSE2 baseline. Returns whether AVX2 was in use.
bool setVectorRoadForTests(bool avx2);
} // namespace blurdetail

} // namespace vesk
