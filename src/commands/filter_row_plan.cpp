/*
 * Restores alpha to a filtered image by copying it from the source in bands of rows: forRows
 * decides the thread count and band height, and parallelForFilterRows runs the copy inline or over
 * those bands.
 */
#include "commands/filter_row_plan.h"

#include "core/parallel_for.h"

#include <algorithm>

namespace vesk {

FilterRowPlan FilterRowPlan::forRows(int rows, int hardwareThreads) {
    FilterRowPlan plan;
    plan.bandRows = std::max(rows, 0);
    if (rows < 128)
        return plan;
    const int hardware = hardwareThreads > 0 ? hardwareThreads : 4;
    // With at least 128 rows, rows / 64 is 2 or more, so one thread results only from a hardware
    // count of 1. For 200 rows on 8 threads, t is min(8, 3) = 3 and a band has (200 + 2) / 3 = 67
    // rows.
    const int t = std::min(hardware, std::max(1, rows / 64));
    if (t <= 1)
        return plan;
    plan.threads = t;
    plan.bandRows = (rows + t - 1) / t;
    return plan;
}

void parallelForFilterRows(const QImage& source, QImage& destination, int hardwareThreads) {
    if (source.format() != QImage::Format_RGBA8888 || destination.format() != QImage::Format_RGBA8888 ||
        source.size() != destination.size() || source.isNull())
        return;
    const int rows = source.height();
    const int width = source.width();
    // Detaches before the workers start, so that no worker's scanLine copies the image.
    uchar* dstBits = destination.bits();
    const qsizetype dstStride = destination.bytesPerLine();
    const uchar* srcBits = source.constBits();
    const qsizetype srcStride = source.bytesPerLine();
    const auto copyRows = [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uchar* s = srcBits + qsizetype(y) * srcStride;
            uchar* d = dstBits + qsizetype(y) * dstStride;
            for (int x = 0; x < width; ++x)
                d[x * 4 + 3] = s[x * 4 + 3];
        }
    };
    const FilterRowPlan plan = FilterRowPlan::forRows(rows, hardwareThreads);
    if (plan.inlinePass()) {
        copyRows(0, rows);
        return;
    }
    const int bands = (rows + plan.bandRows - 1) / plan.bandRows;
    parallel::forEachIndex(bands, plan.threads, 1, [&](int64_t band) {
        const int first = int(band) * plan.bandRows;
        // The last band is cut at the image's end: 200 rows in bands of 67 give 0-66, 67-133 and
        // 134-199.
        copyRows(first, std::min(rows, first + plan.bandRows));
    });
}

} // namespace vesk
