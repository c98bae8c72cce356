/*
 * Builds a table of packed RGB colours over hue, saturation and lightness, and maps other colours
 * onto it. rebuild fills the power table, the cells and the distinct count for one gamma. cellOf
 * uses the power table to find a colour's cell, from which convert, nearest and distinctSteps all
 * start.
 */
#include "core/grub_palette.h"

#include "core/parallel_for.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

namespace vesk {

namespace {

// 0 when not above 0 (NaN included), 255 from 1 up, otherwise rounded half away from zero.
int toByte(float x) {
    // Negated so that NaN ends here too; x <= 0 would be false for it and let it reach lround.
    if (!(x > 0.0f))
        return 0;
    if (x >= 1.0f)
        return 255;
    return int(std::lround(x * 255.0f));
}

// One RGB channel for a hue t in turns: it rises from p to q over the first sixth, stays at q
// until one half, and falls back to p at two thirds. One wrap is enough because the callers pass H
// shifted by at most a third of a turn.
double hueChannel(double p, double q, double t) {
    if (t < 0.0)
        t += 1.0;
    if (t > 1.0)
        t -= 1.0;
    if (6.0 * t < 1.0)
        return p + (q - p) * 6.0 * t;
    if (2.0 * t < 1.0)
        return q;
    if (3.0 * t < 2.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

Colour unpack(uint32_t cell, float alpha) {
    return Colour{float((cell >> 16) & 0xFF) / 255.0f, float((cell >> 8) & 0xFF) / 255.0f,
                  float(cell & 0xFF) / 255.0f, alpha};
}

} // namespace

GrubPalette::GrubPalette(float gamma) {
    rebuild(gamma);
}

GrubPalette& GrubPalette::instance() {
    static GrubPalette palette(0.95f);
    return palette;
}

void GrubPalette::setGamma(float gamma) {
    // std::clamp would pass a NaN through, and it would then differ from gamma_ and force a
    // rebuild.
    if (std::isnan(gamma))
        return;
    const float clamped = std::clamp(gamma, 0.5f, 1.0f);
    if (!(clamped == gamma_))
        rebuild(clamped);
}

void GrubPalette::rebuild(float gamma) {
    gamma_ = gamma;
    ++revision_;
    const double g = gamma;
    // The inverse of the curve in channelByte, so cellOf measures colours on the scale the cells
    // are built on. With g = 0.5, entry 128 is 0.25, and channelByte(0.25) gives 128 again.
    for (int i = 0; i < 256; ++i)
        powerTable_[i] = std::pow(double(i) / 256.0, 1.0 / g);

    cells_.assign(kCellCount, 0);
    auto channelByte = [g](double c) {
        const double v = std::trunc(std::pow(std::max(c, 0.0), g) * 256.0);
        return uint32_t(std::clamp(v, 0.0, 255.0));
    };
    const auto fillHues = [&](int firstHue, int endHue) {
        for (int hue = firstHue; hue < endHue; ++hue) {
            // Hue and saturation are sampled half a step in, at the middle of the range that
            // cellOf floors into the cell. Lightness has no offset because cellOf rounds it.
            const double H = double(hue) / kHues + 1.0 / 128.0;
            for (int sat = 0; sat < kSaturations; ++sat) {
                const double S = double(sat) / kSaturations + 1.0 / 16.0;
                for (int light = 0; light < kLightness; ++light) {
                    const double L = double(light) / kLightness;
                    const double q = L < 0.5 ? L * (1.0 + S) : L + S - L * S;
                    const double p = 2.0 * L - q;
                    const uint32_t r = channelByte(hueChannel(p, q, H + 1.0 / 3.0));
                    const uint32_t gr = channelByte(hueChannel(p, q, H));
                    const uint32_t b = channelByte(hueChannel(p, q, H - 1.0 / 3.0));
                    cells_[size_t(cellIndex(hue, sat, light))] = (r << 16) | (gr << 8) | b;
                }
            }
        }
    };
    // Each hue's cells depend on nothing else, and the palette is built at every start: the
    // hues are shared out between a few threads (the same cells on any number of them).
    const int threads = std::clamp(parallel::hardwareThreads(), 1, 8);
    // Rounded up so that no hue is left over: 6 threads get 11 hues each, the last one only 55 to
    // 63.
    const int huesEach = (kHues + threads - 1) / threads;
    std::vector<std::thread> workers;
    // The workers start at the second share; the calling thread fills the first one below. On
    // failure, workers.size() + 1 counts the shares already assigned: with 8 hues each and 2
    // workers running, the catch block starts at hue 24.
    try {
        for (int first = huesEach; first < kHues; first += huesEach)
            workers.emplace_back(fillHues, first, std::min(kHues, first + huesEach));
    } catch (const std::system_error&) {
        // No more threads to be had: the hues not handed out are filled here.
        fillHues(std::min(kHues, int(workers.size() + 1) * huesEach), kHues);
    }
    fillHues(0, std::min(kHues, huesEach));
    for (std::thread& worker : workers)
        worker.join();

    // The distinct colours, marked in one bit each of the 2^24 there are.
    std::vector<uint64_t> seen(size_t(1) << 18, 0);
    int distinct = 0;
    for (const uint32_t cell : cells_) {
        // The upper 18 bits of the colour pick the word and the low 6 bits the bit within it.
        uint64_t& word = seen[cell >> 6];
        const uint64_t bit = uint64_t(1) << (cell & 63);
        distinct += (word & bit) == 0;
        word |= bit;
    }
    distinctCount_ = distinct;
}

void GrubPalette::cellOf(Colour c, int& hue, int& saturation, int& lightness) const {
    const double r = powerTable_[toByte(c.r)];
    const double g = powerTable_[toByte(c.g)];
    const double b = powerTable_[toByte(c.b)];
    const double M = std::max({r, g, b});
    const double m = std::min({r, g, b});
    const double L = (M + m) / 2.0;
    double H = 0.0;
    double S = 0.0;
    const double d = M - m;
    // Greys have d = 0 and keep hue and saturation 0, which also avoids dividing by zero.
    if (d > 0.0) {
        if (L < 0.5) {
            S = d / (M + m);
        } else {
            const double divisor = 2.0 - M - m;
            S = divisor > 0.0 ? d / divisor : 0.0;
        }
        double h;
        if (r == M)
            h = std::fmod((g - b) / d, 6.0);
        else if (g == M)
            h = (b - r) / d + 2.0;
        else
            h = (r - g) / d + 4.0;
        H = h / 6.0;
        // Reds with more blue than green come out negative: h = -0.5 gives H = -1/12, which wraps
        // to 11/12 and lands in hue 58.
        if (H < 0.0)
            H += 1.0;
    }
    // The clamps catch the upper ends: S = 1 gives 8 and becomes 7, and white at gamma 1 has L *
    // 128 = 127.5, which rounds to 128 and becomes 127.
    hue = std::clamp(int(std::floor(H * kHues)), 0, kHues - 1);
    saturation = std::clamp(int(std::floor(S * kSaturations)), 0, kSaturations - 1);
    lightness = std::clamp(int(std::lround(L * kLightness)), 0, kLightness - 1);
}

Colour GrubPalette::convert(Colour c) const {
    int h, s, l;
    cellOf(c, h, s, l);
    return unpack(cells_[size_t(cellIndex(h, s, l))], c.a);
}

Colour GrubPalette::nearest(Colour c) const {
    int h, s, l;
    cellOf(c, h, s, l);
    const int R = toByte(c.r), G = toByte(c.g), B = toByte(c.b);
    uint32_t best = 0;
    int bestDistance = INT_MAX;
    // Only the 7 x 7 x 7 neighbourhood of the colour's own cell is searched; the first
    // minimum in this order wins, and clamped edges repeat cells harmlessly.
    for (int dh = -3; dh <= 3; ++dh) {
        // Hue is circular, so the search wraps: h = 1 with dh = -3 gives -2, then 62. Adding kHues
        // is needed because % keeps the negative sign.
        const int hue = ((h + dh) % kHues + kHues) % kHues;
        for (int ds = -3; ds <= 3; ++ds) {
            const int sat = std::clamp(s + ds, 0, kSaturations - 1);
            for (int dl = -3; dl <= 3; ++dl) {
                const int light = std::clamp(l + dl, 0, kLightness - 1);
                const uint32_t cell = cells_[size_t(cellIndex(hue, sat, light))];
                const int dr = R - int((cell >> 16) & 0xFF);
                const int dg = G - int((cell >> 8) & 0xFF);
                const int db = B - int(cell & 0xFF);
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = cell;
                }
            }
        }
    }
    return unpack(best, c.a);
}

int GrubPalette::distinctSteps(Colour c) const {
    int hue = 0, saturation = 0, lightness = 0;
    cellOf(c, hue, saturation, lightness);
    // Lightness is the last index, so a column is contiguous. Its channels never fall as lightness
    // rises, so equal colours are neighbours and counting the changes counts the distinct colours.
    const uint32_t* column = cells_.data() + cellIndex(hue, saturation, 0);
    int steps = 1;
    for (int l = 1; l < kLightness; ++l)
        steps += column[l] != column[l - 1] ? 1 : 0;
    return steps;
}

} // namespace vesk
