#pragma once

#include <QImage>

namespace vesk {

// How a re-filtered image gets its source's alpha back: rows cut into bands of consecutive
// rows, one thread per band. t = max(1, rows / 64) threads, no more than the hardware thread
// count (4 when that is unknown, given as 0 or less); bands of ceil(rows / t) rows; a single
// inline pass when t is 1 or there are fewer than 128 rows.
struct FilterRowPlan {
    int threads = 1;
    int bandRows = 0;
    bool inlinePass() const { return threads <= 1; }

    static FilterRowPlan forRows(int rows, int hardwareThreads);
};

// Copies the alpha byte of every pixel of source into the same pixel of destination (both
// Format_RGBA8888 of one size; nothing otherwise) on the plan's threads, joined before return.
void parallelForFilterRows(const QImage& source, QImage& destination, int hardwareThreads);

} // namespace vesk
