/*
 * Keeps a grid of paint weights in step with the canvas, stores it as a compressed block and turns
 * it into images. reset sizes the grid and sets the scales by which stampDab goes from canvas
 * pixels to cells. Flips, resizes and rescales all pass through resample, which takes the old
 * cells out, resets the map and fills it from them. The images divide the cells by a high quantile
 * of the positive ones, so they show heat relative to the rest of the painting and not absolute
 * weights.
 */
#include "document/heat_map.h"

#include "document/document.h"
#include "document/layers/group_flatten.h"

#include "core/parallel_for.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include <zlib.h>

namespace vesk {

namespace {

// Decides what resample's a and b mean: the shift in x and y for Offset, the mirror axis in a
// alone for the flips, and the old-per-new factors for Scale.
enum class Mapping { Offset, FlipX, FlipY, Scale };

// Owns the cells moved out of the map, so they stay readable while the map is reset and refilled.
struct OldGrid {
    int32_t gw, gh;
    double cw, ch;
    decltype(HeatMap::cells) cells;

    float at(int64_t cx, int64_t cy) const {
        // Neighbours one step past an edge are asked for as a matter of course, and reading them
        // as 0 lets the paint fade out there.
        if (cx < 0 || cy < 0 || cx >= gw || cy >= gh)
            return 0.0f;
        return cells[size_t(cy) * size_t(gw) + size_t(cx)];
    }
};

// Positions in double: with float, a mirrored cell centre lands a hair beside the old one and
// leaks a trace of its neighbour into it.
void resample(HeatMap& map, int32_t w, int32_t h, Mapping mapping, double a, double b) {
    if (map.width <= 0 || map.height <= 0) {
        map.reset(w, h);
        return;
    }
    // The cells must be moved out before reset, which clears them. The canvas sides are raised to
    // 1 because they divide below.
    OldGrid old{map.width, map.height, double(std::max(map.canvasWidth, 1)),
                double(std::max(map.canvasHeight, 1)), std::move(map.cells)};
    map.reset(w, h);
    if (map.width <= 0 || map.height <= 0)
        return;
    // Taken from the rounded grid, so the cells cover the canvas exactly: 1000 pixels over 341
    // rows give 2.933 pixels a row.
    const double cellW = double(w) / double(map.width);
    const double cellH = double(h) / double(map.height);
    const double ux = double(old.gw) / old.cw;
    const double uy = double(old.gh) / old.ch;
    // Rows apart on the workers: a million cells took a dozen milliseconds on one thread,
    // inside an Image Size the window waits for.
    std::atomic<bool> painted{false};
    // Each chunk writes only the rows of its own range and the old grid is only read, so the
    // painted flag is the one thing the chunks share.
    parallel::forChunks(map.height, 0, 32, [&](int64_t begin, int64_t end) {
        bool any = false;
        for (int64_t i = begin; i < end; ++i) {
            const double Y = cellH * (double(i) + 0.5);
            for (int32_t j = 0; j < map.width; ++j) {
                const double X = cellW * (double(j) + 0.5);
                double x = X, y = Y;
                switch (mapping) {
                case Mapping::Offset:
                    x = X - a;
                    y = Y - b;
                    break;
                case Mapping::FlipX:
                    x = a - X;
                    break;
                case Mapping::FlipY:
                    y = a - Y;
                    break;
                case Mapping::Scale:
                    x = a * X;
                    y = b * Y;
                    break;
                }
                // Cell centres lie at half positions, hence the 0.5. On an unchanged canvas with
                // no shift, column 3 gives u = 3 and takes old cell 3 alone.
                const double u = ux * x - 0.5;
                const double v = uy * y - 0.5;
                // Floor and not truncation, for positions left of the first centre: u = -0.25
                // gives column -1 and fx = 0.75, so three quarters of cell 0 count.
                const double fcx = std::floor(u);
                const double fcy = std::floor(v);
                const double fx = u - fcx;
                const double fy = v - fcy;
                const int64_t cx = int64_t(fcx);
                const int64_t cy = int64_t(fcy);
                const float value =
                    float(old.at(cx, cy) * (1.0 - fx) * (1.0 - fy) + old.at(cx + 1, cy) * fx * (1.0 - fy) +
                          old.at(cx, cy + 1) * (1.0 - fx) * fy + old.at(cx + 1, cy + 1) * fx * fy);
                map.cells[size_t(i) * size_t(map.width) + size_t(j)] = value;
                any = any || value > 0.0f;
            }
        }
        if (any)
            painted.store(true, std::memory_order_relaxed);
    });
    // Worked out afresh from the new cells, so the flag drops when a resize moves the last paint
    // off the canvas.
    map.painted = painted.load(std::memory_order_relaxed);
}

} // namespace

void HeatMap::reset(int32_t w, int32_t h) {
    canvasWidth = w;
    canvasHeight = h;
    cells.clear();
    width = 0;
    height = 0;
    painted = false;
    // The grid sides are already 0 here, which is what the other methods test before they touch
    // the cells.
    if (w <= 0 || h <= 0)
        return;
    // Capped at 1, so a small canvas gets one cell per pixel: 800 x 600 stays 800 x 600, while
    // 4000 x 2000 gives 0.256 and a grid of 1024 x 512.
    const double s = std::min(1.0, double(kMaxCells) / double(std::max(w, h)));
    // A thin canvas would round to nothing: at 5000 x 1 the height comes to 0.2 and is raised to
    // 1.
    width = std::max<int32_t>(1, int32_t(std::lround(double(w) * s)));
    height = std::max<int32_t>(1, int32_t(std::lround(double(h) * s)));
    cells = decltype(cells)(size_t(width) * size_t(height), PixelAllocator<float>(true));
    // From the rounded sides, so the canvas edge lands on the grid edge; the two scales can differ
    // slightly, as 0.3413 and 0.341 for 3000 x 1000.
    scaleX = float(width) / float(w);
    scaleY = float(height) / float(h);
}

void HeatMap::resizeCanvas(int32_t newWidth, int32_t newHeight, int32_t dx, int32_t dy) {
    resample(*this, newWidth, newHeight, Mapping::Offset, dx, dy);
}

// With the canvas size unchanged and the axis at w, a grid 4 cells wide reads old cell 3 for
// column 0, so cells swap places without blending.
void HeatMap::flipHorizontal(int32_t w, int32_t h, float axis) {
    resample(*this, w, h, Mapping::FlipX, axis, 0.0);
}

void HeatMap::flipVertical(int32_t w, int32_t h, float axis) {
    resample(*this, w, h, Mapping::FlipY, axis, 0.0);
}

// The factors run from new to old: doubling the canvas takes sx = sy = 0.5.
void HeatMap::rescale(int32_t newWidth, int32_t newHeight, float sx, float sy) {
    resample(*this, newWidth, newHeight, Mapping::Scale, sx, sy);
}

float HeatMap::cellAt(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= width || row >= height)
        return 0.0f;
    return cells[size_t(row) * size_t(width) + size_t(column)];
}

namespace {

// The rim profile by squared distance over the radius squared, 512 steps: 1 inside 0.6 of the
// radius, then smoothstep down to 0 at the edge.
const std::array<float, 512>& dabProfile() {
    // Built on the first call; initialisation of a local static is guarded by the language, so
    // concurrent first calls are fine.
    static const std::array<float, 512> profile = [] {
        std::array<float, 512> p{};
        for (int i = 0; i < 512; ++i) {
            // The index stands for squared distance, which spares stampDab a square root per rim
            // cell. Entries 0 to 183 come out as 1.
            const float t = std::sqrt(float(i) / 511.0f);
            if (t <= 0.6f) {
                p[size_t(i)] = 1.0f;
            } else {
                // u runs from 1 at the core's edge to 0 at the rim's; at 0.8 of the radius it is
                // 0.5 and so is the weight.
                const float u = 1.0f - (t - 0.6f) / 0.4f;
                p[size_t(i)] = (3.0f - 2.0f * u) * u * u;
            }
        }
        return p;
    }();
    return profile;
}

} // namespace

void HeatMap::stampDab(float x, float y, float radius, float weight, bool eraser) {
    // The weight test is written negated so that NaN is turned away too.
    if (width <= 0 || height <= 0 || cells.size() < size_t(width) * size_t(height) || !(weight > 0.0f))
        return;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius))
        return;
    const std::array<float, 512>& profile = dabProfile();
    const float cx = x * scaleX;
    const float cy = y * scaleY;
    // No point of the grid is further than 0.71 cells from the nearest centre, so the lower limit
    // of 0.75 lets even the smallest dab reach a cell. The upper limit bounds the work per dab.
    const float r = std::clamp(radius * scaleX, 0.75f, 192.0f);
    const float w = eraser ? -weight : weight;
    const float r2 = r * r;
    // Clipped to the grid while still double, since converting an out-of-range value to int32_t is
    // undefined. A dab wholly outside ends with low above high.
    const double rowLo = std::max(0.0, std::floor(double(cy) - r));
    const double rowHi = std::min(double(height - 1), std::ceil(double(cy) + r));
    const double colLo = std::max(0.0, std::floor(double(cx) - r));
    const double colHi = std::min(double(width - 1), std::ceil(double(cx) + r));
    if (rowLo > rowHi || colLo > colHi)
        return;
    for (int32_t row = int32_t(rowLo); row <= int32_t(rowHi); ++row) {
        const float dy = float(row) + 0.5f - cy;
        // What is left of the squared radius at this row's centre; its root is half the width of
        // the circle there.
        const float rest = r2 - dy * dy;
        if (!(rest > 0.0f))
            continue;
        const float h = std::sqrt(rest);
        // Rounded outwards, so the span can hold cells beyond the edge; the distance test on the
        // rim drops them.
        const int32_t c0 = int32_t(std::max(colLo, std::floor(double(cx) - h)));
        const int32_t c1 = int32_t(std::min(colHi, std::ceil(double(cx) + h)));
        int32_t core0 = 1, core1 = 0; // empty unless the row crosses the core
        // 0.36 is the square of the core's 0.6 of the radius.
        const float coreRest = 0.36f * r2 - dy * dy;
        if (coreRest > 0.0f) {
            const float c = std::sqrt(coreRest);
            // Only a short cut past the table: a core cell that this span leaves out gets the full
            // weight from the profile as well.
            core0 = int32_t(std::ceil(cx - c + 0.5f));
            core1 = int32_t(std::floor(cx + c - 0.5f));
        }
        float* line = cells.data() + size_t(row) * size_t(width);
        for (int32_t col = c0; col <= c1; ++col) {
            float& cell = line[col];
            if (col >= core0 && col <= core1) {
                cell = eraser ? std::max(0.0f, cell + w) : cell + w;
                continue;
            }
            const float dx = float(col) + 0.5f - cx;
            const float d = (dx * dx + dy * dy) / r2;
            if (d < 1.0f)
                cell = std::max(0.0f, cell + profile[size_t(std::min(511, int(d * 511.0f)))] * w);
        }
    }
    // An erasing dab leaves the flag alone even if it clears the last cell, because telling would
    // take a scan of the whole grid.
    if (!eraser)
        painted = true;
}

} // namespace vesk

namespace vesk {

// --- The stored block and the images

namespace {

constexpr qint32 kHeatTag = 0x56484D31; // "VHM1"
constexpr qint32 kHeatVersion = 1;
// Wider than the grids reset makes. At the limit the cells take 268435456 bytes, which still fits
// the 32-bit length prefix.
constexpr qint32 kMaxStoredSide = 8192;

struct RampStop {
    float v;
    int r, g, b;
};

// colourise needs v to rise from 0 to 1 and counts on exactly six entries for its search limit.
constexpr RampStop kRamp[6] = {
    {0.00f, 20, 30, 120}, {0.25f, 0, 140, 255}, {0.45f, 0, 210, 120},
    {0.65f, 250, 220, 0}, {0.85f, 255, 80, 0},  {1.00f, 255, 255, 255},
};

// The cells of a large grid deflate in pieces side by side; a grid of one piece goes
// through qCompress itself.
constexpr qsizetype kPieceBytes = 256 * 1024;

// qCompress at level 6, made faster for large inputs: each piece is deflated on its own and
// ends on a sync flush (byte-aligned, not final) so the pieces join into one zlib stream,
// which qUncompress and any zlib reader take as usual. The pieces share no history, which
// costs a little size.
QByteArray compressLevel6(const QByteArray& raw) {
    // Rounds up: a 1024 x 1024 grid is 4 MiB and makes 16 pieces. Empty input makes none and goes
    // to qCompress.
    const qsizetype pieces = (raw.size() + kPieceBytes - 1) / kPieceBytes;
    if (pieces <= 1)
        return qCompress(raw, 6);
    std::vector<QByteArray> out(static_cast<size_t>(pieces));
    std::vector<uLong> sums(static_cast<size_t>(pieces));
    std::vector<uLong> lengths(static_cast<size_t>(pieces));
    std::atomic<bool> failed{false};
    // The vectors have their full size beforehand and each index writes only its own slots, so no
    // lock is needed.
    parallel::forEachIndex(pieces, 0, 1, [&](int64_t i) {
        const qsizetype begin = qsizetype(i) * kPieceBytes;
        const qsizetype length = std::min(kPieceBytes, raw.size() - begin);
        const auto* in = reinterpret_cast<const Bytef*>(raw.constData() + begin);
        lengths[size_t(i)] = uLong(length);
        sums[size_t(i)] = adler32(adler32(0L, Z_NULL, 0), in, uInt(length));
        z_stream z{};
        // Negative window bits give bare deflate data without header or checksum, as the joined
        // stream carries one of each for the whole.
        if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            failed = true;
            return;
        }
        QByteArray& piece = out[size_t(i)];
        // The output must fit in a single deflate call; the 64 extra bytes leave room for the
        // marker a sync flush adds.
        piece.resize(qsizetype(deflateBound(&z, uLong(length))) + 64);
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = uInt(length);
        z.next_out = reinterpret_cast<Bytef*>(piece.data());
        z.avail_out = uInt(piece.size());
        const bool last = i == pieces - 1;
        const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        // Z_STREAM_END comes only from the finishing piece; a flushed one reports Z_OK, and input
        // left over means that its output did not fit.
        if ((last ? rc != Z_STREAM_END : rc != Z_OK) || z.avail_in != 0)
            failed = true;
        piece.resize(qsizetype(z.total_out));
        deflateEnd(&z);
    });
    // One failed piece spoils the joined stream, so the whole input is compressed again in one go,
    // in the same format.
    if (failed)
        return qCompress(raw, 6);
    uLong sum = sums[0];
    // Combining depends on order: each step needs the length of the piece being appended, not of
    // what came before.
    for (size_t i = 1; i < sums.size(); ++i)
        sum = adler32_combine(sum, sums[i], z_off_t(lengths[i]));
    // Length prefix, zlib header and closing checksum.
    qsizetype total = 4 + 2 + 4;
    for (const QByteArray& piece : out)
        total += piece.size();
    QByteArray result;
    result.reserve(total);
    char word[4];
    // qUncompress expects the uncompressed length in front, big-endian.
    qToBigEndian(quint32(raw.size()), word);
    result.append(word, 4);
    result.append(char(0x78)).append(char(0x9C)); // deflate, 32 KiB window, default level
    for (const QByteArray& piece : out)
        result.append(piece);
    qToBigEndian(quint32(sum), word);
    result.append(word, 4);
    return result;
}

} // namespace

// An empty grid still gives a block, with sides of 0, which readBlock refuses.
QByteArray HeatMap::serialise() const {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // Pinned together with the byte order, so the layout does not follow the Qt release in use;
    // readBlock must set the same pair.
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::BigEndian);
    s << kHeatTag << kHeatVersion << qint32(width) << qint32(height) << qint32(canvasWidth)
      << qint32(canvasHeight);
    // Left uninitialised because the loop writes every byte, 4 per cell.
    QByteArray raw(qsizetype(cells.size() * sizeof(float)), Qt::Uninitialized);
    for (size_t i = 0; i < cells.size(); ++i)
        qToLittleEndian(cells[i], raw.data() + i * 4);
    s << compressLevel6(raw);
    return out;
}

// Everything that can fail comes before the first member is assigned; a new check belongs above
// that point too.
bool HeatMap::readBlock(const QByteArray& block) {
    QDataStream s(block);
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::BigEndian);
    qint32 tag = 0, version = 0, columns = 0, rows = 0, cw = 0, ch = 0;
    s >> tag >> version >> columns >> rows >> cw >> ch;
    if (s.status() != QDataStream::Ok || tag != kHeatTag || version != kHeatVersion || columns < 1 ||
        rows < 1 || columns > kMaxStoredSide || rows > kMaxStoredSide)
        return false;
    // QDataStream checks the byte array's own length against what the block holds.
    QByteArray packed;
    s >> packed;
    if (s.status() != QDataStream::Ok || packed.size() < 4)
        return false;
    const uint64_t expected = uint64_t(columns) * uint64_t(rows) * 4u;
    if (qFromBigEndian<quint32>(packed.constData()) != expected)
        return false;
    const QByteArray raw = qUncompress(packed);
    // The prefix is only a claim, so the inflated size is compared as well before the loop reads 4
    // bytes for each cell.
    if (uint64_t(raw.size()) != expected)
        return false;
    width = columns;
    height = rows;
    canvasWidth = cw;
    canvasHeight = ch;
    // A canvas side below 1 is accepted and gives a scale of 0 in place of a division by zero.
    scaleX = cw < 1 ? 0.0f : float(columns) / float(cw);
    scaleY = ch < 1 ? 0.0f : float(rows) / float(ch);
    cells.resize(size_t(columns) * size_t(rows));
    painted = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        cells[i] = qFromLittleEndian<float>(raw.constData() + i * 4);
        painted = painted || cells[i] > 0.0f;
    }
    return true;
}

// Works on a copy of the positive cells, so the map keeps its order and bare canvas does not pull
// the quantile down.
float heatmapPeak(const HeatMap& map, float q) {
    std::vector<float> positive;
    positive.reserve(map.cells.size());
    for (float c : map.cells)
        if (c > 0.0f)
            positive.push_back(c);
    if (positive.empty())
        return 0.0f;
    // Truncates to an index: 1000 positive cells at q = 0.995 give 994, which leaves five cells
    // ranked above it.
    const size_t at = size_t(double(positive.size() - 1) * double(std::clamp(q, 0.0f, 1.0f)));
    // Puts just this one element in its sorted place, which costs less than a full sort.
    std::nth_element(positive.begin(), positive.begin() + long(at), positive.end());
    return positive[at];
}

namespace {

bool emptyRequest(const HeatMap& map, int width, int height) {
    return map.width < 1 || map.height < 1 || map.cells.size() < size_t(map.width) * size_t(map.height) ||
           width < 1 || height < 1;
}

// The result is used as a divisor, so a grid without heat gets 1.
float peakOrOne(const HeatMap& map) {
    const float peak = heatmapPeak(map, 0.995f);
    return peak > 0.0f ? peak : 1.0f;
}

} // namespace

QImage heatmapToImage(const HeatMap& map, int width, int height) {
    if (emptyRequest(map, width, height))
        return {};
    const float peak = peakOrOne(map);
    QImage grid(map.width, map.height, QImage::Format_Grayscale16);
    for (int32_t y = 0; y < map.height; ++y) {
        auto* row = reinterpret_cast<quint16*>(grid.scanLine(y));
        const float* cells = map.cells.data() + size_t(y) * size_t(map.width);
        // Cells above the peak saturate at 65535; half the peak gives 32768.
        for (int32_t x = 0; x < map.width; ++x)
            row[x] = quint16(std::lround(std::clamp(cells[x] / peak, 0.0f, 1.0f) * 65535.0f));
    }
    return grid.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

namespace heatmap {

QImage colourise(const HeatMap& map, int width, int height) {
    if (emptyRequest(map, width, height))
        return {};
    const float f = 1.0f / peakOrOne(map);
    QImage grid(map.width, map.height, QImage::Format_ARGB32);
    for (int32_t y = 0; y < map.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(grid.scanLine(y));
        const float* cells = map.cells.data() + size_t(y) * size_t(map.width);
        for (int32_t x = 0; x < map.width; ++x) {
            const float v = std::clamp(cells[x] * f, 0.0f, 1.0f);
            if (v == 0.0f) {
                row[x] = 0;
                continue;
            }
            // Stops at 4 so that k + 1 stays inside the ramp. For v = 0.5, k is 2 and t is 0.25,
            // between green and yellow: red 62, green 212.
            int k = 0;
            while (k < 4 && kRamp[k + 1].v < v)
                ++k;
            const RampStop& a = kRamp[k];
            const RampStop& b = kRamp[k + 1];
            const float t = std::clamp((v - a.v) / std::max(b.v - a.v, 0.000001f), 0.0f, 1.0f);
            const auto mix = [t](int p, int q) { return int(float(p) + t * float(q - p)); };
            // Rises in a straight line up to v = 0.15, then holds: 0.075 gives 108, and 0.15 or
            // more gives 216.
            const int alpha = int(std::min(v / 0.15f, 1.0f) * 0.85f * 255.0f);
            row[x] = qRgba(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), alpha);
        }
    }
    return grid.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage greyscaleSoftLight(const HeatMap& map, const QImage& painting) {
    if (painting.isNull())
        return painting;
    // A converted copy, so the caller's image is not altered and the colours are not premultiplied
    // by alpha.
    QImage out = painting.convertToFormat(QImage::Format_ARGB32);
    // Made at the painting's size so that pixels match one to one. It is null for an empty grid,
    // and the result is then plain grey.
    const QImage heat = colourise(map, out.width(), out.height());
    // A heat channel c of 0.5 leaves e unchanged, lower darkens and higher lightens. The two forms
    // of d meet at e = 0.25, where both give 0.5.
    const auto softLight = [](float e, float c) {
        if (c <= 0.5f)
            return e - (1.0f - 2.0f * c) * e * (1.0f - e);
        const float d = e <= 0.25f ? ((16.0f * e - 12.0f) * e + 4.0f) * e : std::sqrt(e);
        return e + (2.0f * c - 1.0f) * (d - e);
    };
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* heatRow = heat.isNull() ? nullptr : reinterpret_cast<const QRgb*>(heat.constScanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            const float a = float(qAlpha(p)) / 255.0f;
            // Transparency counts as white paper: a clear pixel gives 1, and black at half alpha
            // gives about 0.5.
            const float e =
                (0.2126f * float(qRed(p)) + 0.7152f * float(qGreen(p)) + 0.0722f * float(qBlue(p))) / 255.0f *
                    a +
                (1.0f - a);
            float channel[3] = {e, e, e};
            if (heatRow) {
                const QRgb h = heatRow[x];
                const float ha = float(qAlpha(h)) / 255.0f;
                const int c[3] = {qRed(h), qGreen(h), qBlue(h)};
                // Soft light leaves white and black paper as they are, so line art on either
                // would show no heat: the heat is laid over the painting's tones drawn in
                // towards mid grey, and half of its own colour joins the blend.
                const float base = 0.3f + 0.4f * e;
                for (int i = 0; i < 3; ++i) {
                    const float heatChannel = float(c[i]) / 255.0f;
                    // White paper under a heat channel of 0: base 0.7 soft-lights to 0.49, blend
                    // is 0.245, and at full heat alpha the channel falls from 1 to about 0.36.
                    const float blend = 0.5f * softLight(base, heatChannel) + 0.5f * heatChannel;
                    channel[i] = std::clamp(e + (blend - e) * ha, 0.0f, 1.0f);
                }
            }
            const auto byte = [](float v) { return int(255.0f * v + 0.5f); };
            row[x] = qRgba(byte(channel[0]), byte(channel[1]), byte(channel[2]), 255);
        }
    }
    return out;
}

QImage renderGreyscaleComposite(const Document& document) {
    const PixelBytes rows = groupflat::flattenWithCanvasColour(document);
    if (rows.empty())
        return {};
    // The rows are read as tightly packed, 4 bytes a pixel, and must outlive this image.
    const QImage image(rows.data(), document.width(), document.height(), document.width() * 4,
                       QImage::Format_RGBA8888);
    // The wrapper borrows rows; the composite is a converted copy.
    return greyscaleSoftLight(document.heatMap, image);
}

} // namespace heatmap

} // namespace vesk
