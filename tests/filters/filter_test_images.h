#pragma once

#include "core/parallel_for.h"
#include "filters/filter.h"

#include <QImage>
#include <QtTest>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>

// Images, comparisons and look-ups the filter tests share.
namespace vesk::filtertest {

// A new filter of the registry kind with this id, or null.
inline std::unique_ptr<Filter> makeFilter(const QString& id) {
    for (const FilterEntry& entry : kernelFilterRegistry())
        if (entry.id == id)
            return entry.create();
    return nullptr;
}

// RGBA8888 noise; alphaFloor keeps alpha at or above it.
inline QImage randomImage(int w, int h, uint32_t seed, int alphaFloor = 0) {
    QImage img(w, h, QImage::Format_RGBA8888);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> alpha(alphaFloor, 255);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            p[4 * x] = uint8_t(byte(rng));
            p[4 * x + 1] = uint8_t(byte(rng));
            p[4 * x + 2] = uint8_t(byte(rng));
            p[4 * x + 3] = uint8_t(alpha(rng));
        }
    }
    return img;
}

// Smooth colour ramps with a few hard blocks: what a painting looks like more than noise.
inline QImage paintedImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const bool block = ((x / 97) + (y / 61)) % 5 == 0;
            p[4 * x] = uint8_t(block ? 230 : (x * 255) / std::max(w - 1, 1));
            p[4 * x + 1] = uint8_t(block ? 40 : (y * 255) / std::max(h - 1, 1));
            p[4 * x + 2] = uint8_t(((x + y) * 3) & 0xFF);
            p[4 * x + 3] = uint8_t(block ? 255 : 128 + ((x * 7 + y * 3) & 0x7F));
        }
    }
    return img;
}

inline QImage flatImage(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    QImage img(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            p[4 * x] = r;
            p[4 * x + 1] = g;
            p[4 * x + 2] = b;
            p[4 * x + 3] = a;
        }
    }
    return img;
}

inline QImage run(const Filter& filter, const QImage& source) {
    QImage out(source.size(), QImage::Format_RGBA8888);
    out.fill(0);
    filter.applyCpu(source, out);
    return out;
}

// The same filter with every parallel loop inline: inside a worker, nested loops run on the
// calling thread.
inline QImage runSerial(const Filter& filter, const QImage& source) {
    QImage out;
    vesk::parallel::forEachIndex(2, 2, 1, [&](int64_t i) {
        if (i == 0)
            out = run(filter, source);
    });
    return out;
}

// The largest difference of any byte, and where it is, as text for failure messages.
inline int maxDifference(const QImage& a, const QImage& b, QString* where = nullptr) {
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uint8_t* pa = a.constScanLine(y);
        const uint8_t* pb = b.constScanLine(y);
        for (int x = 0; x < a.width() * 4; ++x) {
            const int d = std::abs(int(pa[x]) - int(pb[x]));
            if (d > worst) {
                worst = d;
                if (where)
                    *where = QStringLiteral("x %1 y %2 channel %3: %4 against %5")
                                 .arg(x / 4)
                                 .arg(y)
                                 .arg(x % 4)
                                 .arg(pa[x])
                                 .arg(pb[x]);
            }
        }
    }
    return worst;
}

// How many runs a differential test makes: VESK_DIFF_RUNS, or the given default.
inline int diffRuns(int fallback) {
    const int runs = qEnvironmentVariableIntValue("VESK_DIFF_RUNS");
    return runs > 0 ? runs : fallback;
}

} // namespace vesk::filtertest
