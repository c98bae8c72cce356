/*
 * Replaces square cells of a shifted grid by one mean colour each. applyCpu reduces both offsets
 * below the cell size, works out which cells touch the image, and hands out whole rows of cells
 * through forRowBands, so a cell is summed and filled within one band. Sums read the prepared
 * source while fills go to the destination. A cell size of 1 or an empty image is a plain copy.
 */
#include "filters/mosaic_filter.h"

#include "filters/filter_image.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr ParamSpec kParams[] = {
    {"Cell Size", 1.0f, 200.0f, 1.0f, 0, 16.0f, ParamStore::Clamp, 1.0f, 512.0f},
    {"Offset X", -200.0f, 200.0f, 1.0f, 0, 0.0f, ParamStore::AsPassed, 0.0f, 0.0f},
    {"Offset Y", -200.0f, 200.0f, 1.0f, 0, 0.0f, ParamStore::AsPassed, 0.0f, 0.0f},
};

// The offset rounded half away from zero and reduced into 0..n-1, in double: the grid is the
// same, and the huge offsets a stored stack may hold never reach an integer conversion.
int64_t reducedOffset(float offset, int64_t n) {
    // fmod keeps the sign of its first argument, so a negative remainder is moved up by one cell:
    // offset -5 with n 16 gives -5, then 11.
    double o = std::fmod(std::round(double(offset)), double(n));
    if (o < 0.0)
        o += double(n);
    return int64_t(o);
}

// Floor division for a positive divisor.
int64_t floorDiv(int64_t a, int64_t n) {
    // Plain division rounds toward zero; here -11 with n 16 gives -(26 / 16) = -1, not 0.
    return a >= 0 ? a / n : -((-a + n - 1) / n);
}

} // namespace

MosaicFilter::MosaicFilter() : FilterKind(kParams) {}

void MosaicFilter::applyCpu(const QImage& source, QImage& destination) const {
    const int64_t n = std::max<int64_t>(int64_t(param(0)), 1);
    const int64_t w = source.width();
    const int64_t h = source.height();
    if (n <= 1 || w <= 0 || h <= 0) {
        filterimage::copyInto(source, destination);
        return;
    }
    const int64_t ox = reducedOffset(param(1), n);
    const int64_t oy = reducedOffset(param(2), n);
    // 0 for offset 0, else -1: with ox 11 and n 16, cell -1 spans -5 to 10 and covers the left
    // edge.
    const int64_t firstColumn = floorDiv(-ox, n);
    const int64_t firstRow = floorDiv(-oy, n);
    // Height 40, oy 11 and n 16 give last row 1 and first row -1, so 3 rows.
    const int64_t cellRows = floorDiv(h - oy - 1, n) - firstRow + 1;
    if (cellRows <= 0) {
        filterimage::copyInto(source, destination);
        return;
    }
    const QImage src = filterimage::prepare(source, destination);
    if (destination.isNull())
        return;
    uint8_t* const dstBits = destination.bits();
    const qsizetype dstStride = destination.bytesPerLine();

    filterimage::forRowBands(cellRows, [&](int64_t k0, int64_t k1) {
        for (int64_t k = k0; k < k1; ++k) {
            const int64_t top = n * (firstRow + k) + oy;
            const int64_t y0 = std::max<int64_t>(top, 0);
            const int64_t y1 = std::min<int64_t>(top + n, h);
            for (int64_t c = firstColumn; n * c + ox < w; ++c) {
                const int64_t left = n * c + ox;
                const int64_t x0 = std::max<int64_t>(left, 0);
                const int64_t x1 = std::min<int64_t>(left + n, w);
                double sumA = 0.0, sumR = 0.0, sumG = 0.0, sumB = 0.0;
                for (int64_t y = y0; y < y1; ++y) {
                    const uint8_t* p = src.constScanLine(int(y)) + 4 * x0;
                    for (int64_t x = x0; x < x1; ++x, p += 4) {
                        const double a = double(p[3]) / 255.0;
                        sumA += a;
                        sumR += double(p[0]) * a;
                        sumG += double(p[1]) * a;
                        sumB += double(p[2]) * a;
                    }
                }
                // Cells cut by the border divide by their pixels inside the image only; the grid
                // bounds leave at least one.
                const double meanA = sumA / double((y1 - y0) * (x1 - x0));
                uint8_t px[4] = {0, 0, 0, filterimage::truncByte(meanA * 255.0)};
                // Dividing by the alpha sum keeps transparent pixels from darkening the colour: an
                // opaque red 200 beside a fully transparent pixel stays 200. Near zero alpha the
                // colour stays black, which also avoids dividing by zero.
                if (meanA > 0.0001) {
                    px[0] = filterimage::truncByte(sumR / sumA);
                    px[1] = filterimage::truncByte(sumG / sumA);
                    px[2] = filterimage::truncByte(sumB / sumA);
                }
                for (int64_t y = y0; y < y1; ++y) {
                    uint8_t* out = dstBits + y * dstStride + 4 * x0;
                    for (int64_t x = x0; x < x1; ++x, out += 4)
                        std::copy(px, px + 4, out);
                }
            }
        }
    });
}

} // namespace vesk
