/*
 * Keeps one coverage byte per canvas pixel and rewrites them for shapes, moves, resizes, warps and
 * undo, putting off the allocation while all of them share one value. Shapes arrive as rows of
 * spans: the combine functions pick the rows, combineShape applies the mode, and writeSpans fills
 * bytes and multiplies the clip in. Either mask_ is empty and fill_ speaks for every byte, or
 * mask_ holds them all and fill_ is 0; makeBytes crosses to the second state, becomeWhole back.
 * Changes are published through markChanged, markKnown or markDirty, which also settle whether
 * isEmpty must scan again.
 */
#include "document/selection/selection.h"

#include "document/selection/selection_shape_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

SelectionMode selectionModeFromModifiers(bool shift, bool alt) {
    // Both keys are tested first, as either single test below would catch them too.
    if (shift && alt)
        return SelectionMode::Intersect;
    if (shift)
        return SelectionMode::Add;
    if (alt)
        return SelectionMode::Subtract;
    return SelectionMode::Replace;
}

namespace {

// Nearest neighbour by pixel centres; used for the fast mode and whenever QImage cannot
// allocate the scaled image.
std::vector<uint8_t> scaleNearest(const uint8_t* src, int32_t w, int32_t h, int32_t nw, int32_t nh) {
    std::vector<uint8_t> out(size_t(nw) * size_t(nh));
    std::vector<int32_t> columns(static_cast<size_t>(nw));
    // Takes the source column under the centre of each output column, in 64-bit integers: from 4
    // columns to 2, x = 0 gives 1 * 4 / 4 = 1 and x = 1 gives 3 * 4 / 4 = 3. The table is worked
    // out once and serves every row.
    for (int32_t x = 0; x < nw; ++x)
        columns[size_t(x)] = int32_t(std::min<int64_t>(w - 1, (int64_t(x) * 2 + 1) * w / (int64_t(nw) * 2)));
    for (int32_t y = 0; y < nh; ++y) {
        const int64_t sy = std::min<int64_t>(h - 1, (int64_t(y) * 2 + 1) * h / (int64_t(nh) * 2));
        const uint8_t* row = src + size_t(sy) * size_t(w);
        uint8_t* dst = out.data() + size_t(y) * size_t(nw);
        for (int32_t x = 0; x < nw; ++x)
            dst[x] = row[columns[size_t(x)]];
    }
    return out;
}

} // namespace

bool selectionHasPixels(const Selection* selection) {
    return selection && selection->hasBytes() && !selection->isEmpty();
}

Rect selectionBoundsInCanvas(const Selection* selection, int32_t canvasWidth, int32_t canvasHeight) {
    const Rect canvas{0, 0, std::max(0, canvasWidth), std::max(0, canvasHeight)};
    if (!selectionHasPixels(selection))
        return canvas;
    const Rect b = selection->bounds();
    const int32_t x0 = std::max(b.x, 0), y0 = std::max(b.y, 0);
    const int32_t x1 = std::min(b.right(), canvas.width), y1 = std::min(b.bottom(), canvas.height);
    // A selection lying wholly beyond the canvas also answers with the whole canvas, so a canvas
    // with a size never yields an empty rectangle.
    if (x0 >= x1 || y0 >= y1)
        return canvas;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

std::vector<uint8_t> scaleCoverage(const std::vector<uint8_t>& bytes, int32_t width, int32_t height,
                                   int32_t newWidth, int32_t newHeight, bool smooth) {
    // Both scalers read width x height bytes without looking at the vector's length, so it is
    // checked here.
    if (width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0 ||
        bytes.size() != size_t(width) * size_t(height))
        return {};
    if (smooth) {
        // The wrapper reads the bytes in place: rows of `width` bytes need no alignment here.
        const QImage src(bytes.data(), width, height, qsizetype(width), QImage::Format_Grayscale8);
        const QImage scaled = src.scaled(newWidth, newHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_Grayscale8);
        if (scaled.width() == newWidth && scaled.height() == newHeight) {
            std::vector<uint8_t> out(size_t(newWidth) * size_t(newHeight));
            // Copied row by row because QImage pads its scan lines to 4 bytes: a width of 5 takes
            // 8 bytes there and 5 here.
            for (int32_t y = 0; y < newHeight; ++y)
                std::memcpy(out.data() + size_t(y) * size_t(newWidth), scaled.constScanLine(y),
                            size_t(newWidth));
            return out;
        }
    }
    return scaleNearest(bytes.data(), width, height, newWidth, newHeight);
}

// One size that is not positive leaves both at 0.
Selection::Selection(int32_t width, int32_t height) {
    if (width > 0 && height > 0) {
        width_ = width;
        height_ = height;
    }
}

// Builds the clip that setShapeClipFor put off, from the size the selection has now; functions
// that change the size therefore drop clipPending_ as well.
void Selection::makeClip() const {
    if (!clipPending_)
        return;
    clipPending_ = false;
    shapeClip_ = selectionclip::forCanvas(width_, height_, clipShape_);
}

// Turns the whole value into real bytes without changing what any pixel reads, so it can be const
// and leaves the revision and dirty state alone. Bytes that exist are kept, but a waiting clip is
// built either way.
void Selection::makeBytes() const {
    if (mask_.empty() && hasBytes()) {
        mask_.assign(byteCount(), fill_);
        fill_ = 0;
    }
    makeClip();
}

// Swapping with a temporary gives the memory back, which clearing the vector would not. Callers
// mark the change themselves, and pointers into the old bytes are dead afterwards.
void Selection::becomeWhole(uint8_t value) {
    std::vector<uint8_t>().swap(mask_);
    fill_ = value;
}

const std::vector<uint8_t>& Selection::mask() const {
    makeBytes();
    return mask_;
}

std::vector<uint8_t>& Selection::mutableMask() {
    makeBytes();
    return mask_;
}

// Builds a waiting clip without making the mask bytes.
const std::vector<uint8_t>& Selection::shapeClip() const {
    makeClip();
    return shapeClip_;
}

uint8_t Selection::at(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    if (mask_.empty())
        return fill_;
    return mask_[size_t(y) * size_t(width_) + size_t(x)];
}

void Selection::markChanged() {
    ++revision_;
    dirty_ = true;
    dirtyRect_ = Rect{0, 0, width_, height_};
    emptinessKnown_ = false;
}

void Selection::markDirty(int32_t x, int32_t y, int32_t w, int32_t h) {
    const bool wasDirty = dirty_;
    ++revision_;
    dirty_ = true;
    emptinessKnown_ = false;
    // The 64-bit sums keep x + w from overflowing before it is cut to the mask; a negative w or h
    // counts as 0.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + std::max(w, 0), width_);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + std::max(h, 0), height_);
    if (x1 <= x0 || y1 <= y0)
        return;
    const Rect r{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
    // A rectangle that a consumer has caught up with, or one without size, is replaced. Otherwise
    // both are joined into one enclosing rectangle: columns 2 to 4 and 10 to 12 become 2 to 12.
    if (!wasDirty || (dirtyRect_.width == 0 && dirtyRect_.height == 0)) {
        dirtyRect_ = r;
        return;
    }
    const int32_t ux0 = std::min(dirtyRect_.x, r.x), uy0 = std::min(dirtyRect_.y, r.y);
    const int32_t ux1 = std::max(dirtyRect_.right(), r.right()),
                  uy1 = std::max(dirtyRect_.bottom(), r.bottom());
    dirtyRect_ = Rect{ux0, uy0, ux1 - ux0, uy1 - uy0};
}

// For callers that know the answer beforehand: isEmpty then returns it without reading made bytes,
// so a wrong value would stick until the next change.
void Selection::markKnown(bool empty) {
    ++revision_;
    dirty_ = true;
    dirtyRect_ = Rect{0, 0, width_, height_};
    emptinessKnown_ = true;
    empty_ = empty;
}

// Takes the bytes as they come, with the clip already in them. Multiplying again would darken soft
// edges: 128 under a clip byte of 128 would fall to 64. A waiting clip is still built, since
// applyShapeClip takes an empty shapeClip_ for no clip.
bool Selection::restoreMask(std::vector<uint8_t> bytes) {
    if (bytes.size() != byteCount())
        return false;
    makeClip();
    mask_ = std::move(bytes);
    fill_ = 0;
    markChanged();
    return true;
}

void Selection::restoreWhole(uint8_t value) {
    if (!hasBytes())
        return;
    // The functions here keep a whole value above 0 from standing beside a clip, so with one the
    // value is written out as bytes.
    if (value != 0 && hasShapeClip()) {
        // As restoreMask: the saved bytes carried the clip already.
        makeClip();
        mask_.assign(byteCount(), value);
        fill_ = 0;
        markChanged();
        return;
    }
    becomeWhole(value);
    markKnown(value == 0);
}

// Everything is checked before the first member changes, so a refused call leaves the selection as
// it was. clipPending_ goes with the clip, or the next makeBytes would build the old shape at the
// new size.
bool Selection::adopt(int32_t width, int32_t height, std::vector<uint8_t> bytes) {
    if (width <= 0 || height <= 0 || bytes.size() != size_t(width) * size_t(height))
        return false;
    width_ = width;
    height_ = height;
    mask_ = std::move(bytes);
    fill_ = 0;
    shapeClip_.clear();
    clipPending_ = false;
    markChanged();
    return true;
}

// Frees the bytes rather than zeroing them; the clip, built or waiting, stays for the next write.
void Selection::clear() {
    becomeWhole(0);
    markKnown(true);
}

void Selection::selectAll() {
    if (hasBytes() && !hasShapeClip()) {
        becomeWhole(255);
        markKnown(false);
        return;
    }
    // With a clip each byte ends at its own value, so real bytes are needed. makeBytes has to run
    // before applyShapeClip, which does not build a waiting clip. Without a size mask_ stays empty
    // and the selection is recorded as empty.
    makeBytes();
    std::fill(mask_.begin(), mask_.end(), uint8_t(255));
    markKnown(mask_.empty());
    applyShapeClip(0, 0, width_, height_);
    // A clip can zero every byte; only the clip-free answer is known for certain.
    if (hasShapeClip())
        emptinessKnown_ = false;
}

void Selection::invert() {
    if (!hasBytes())
        return;
    // One subtraction flips the whole selection: 0 becomes 255, 100 becomes 155. Under a clip that
    // would select pixels the clip cuts off, so the bytes are made instead.
    if (mask_.empty() && !hasShapeClip()) {
        fill_ = uint8_t(255 - fill_);
        markKnown(fill_ == 0);
        return;
    }
    makeBytes();
    for (uint8_t& b : mask_)
        b = uint8_t(255 - b);
    // Bytes outside the clip have just turned from 0 to 255; the clip byte of 0 brings them back
    // to 0.
    applyShapeClip(0, 0, width_, height_);
    markChanged();
}

// The cached answer is used only for made bytes and dropped when a change is marked, so code
// writing through mutableMask without marking would leave a stale one.
bool Selection::isEmpty() const {
    if (width_ <= 0 || height_ <= 0)
        return true;
    if (mask_.empty())
        return fill_ == 0;
    if (emptinessKnown_)
        return empty_;
    const uint8_t* p = mask_.data();
    const size_t n = mask_.size();
    size_t i = 0;
    bool any = false;
    // Reads eight bytes at a time and stops at the first word that is not 0; memcpy allows any
    // alignment, and byte order does not matter to a test against 0. Of 19 bytes, two words cover
    // 16 and the loop below reads the last 3.
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word != 0) {
            any = true;
            break;
        }
    }
    for (; !any && i < n; ++i)
        any = p[i] != 0;
    empty_ = !any;
    emptinessKnown_ = true;
    return empty_;
}

Rect Selection::bounds() const {
    if (!hasBytes())
        return {};
    if (mask_.empty())
        return fill_ != 0 ? Rect{0, 0, width_, height_} : Rect{};
    // left and right start past the opposite edges, so the first row with coverage sets both; top
    // stays -1 until there is such a row.
    int32_t top = -1, bottom = -1, left = width_, right = -1;
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* row = mask_.data() + size_t(y) * size_t(width_);
        int32_t x0 = 0;
        while (x0 < width_ && row[x0] == 0)
            ++x0;
        if (x0 == width_)
            continue;
        int32_t x1 = width_ - 1;
        // Needs no lower limit: x0 has found a non-zero byte in this row, and x1 stops there at
        // the latest.
        while (row[x1] == 0)
            --x1;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    if (top < 0)
        return {};
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

// The ends are summed in 64 bits, as x = 2147483640 with w = 100 would overflow 32. The outputs
// are written even when the answer is false, but they describe a usable range only when it is
// true.
bool Selection::clipRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t& x0, int32_t& y0, int32_t& x1,
                         int32_t& y1) const {
    x0 = int32_t(std::max<int64_t>(0, x));
    y0 = int32_t(std::max<int64_t>(0, y));
    x1 = int32_t(std::min<int64_t>(width_, int64_t(x) + w));
    y1 = int32_t(std::min<int64_t>(height_, int64_t(y) + h));
    return x0 < x1 && y0 < y1 && hasBytes();
}

// Fills first and clips afterwards, so a touched byte ends as the value times its clip byte
// whatever it held before: 255 under 128 gives 128. Only rows are cut to the mask here; spans must
// already lie within 0 to width_. The caller marks the change.
void Selection::writeSpans(int32_t rowBegin, int32_t rowEnd, const RowSpans& rowSpans, uint8_t value) {
    // Writing the value every byte already reads, with no clip to shape it, changes nothing.
    if (mask_.empty() && value == fill_ && (value == 0 || !hasShapeClip()))
        return;
    makeBytes();
    std::vector<Span> spans;
    // Asked after makeBytes, which may just have built the clip. A value of 0 needs none, as it
    // stays 0 under any clip byte.
    const bool clip = hasShapeClip() && value != 0;
    for (int32_t row = std::max(0, rowBegin); row < std::min(height_, rowEnd); ++row) {
        spans.clear();
        rowSpans(row, spans);
        const size_t base = size_t(row) * size_t(width_);
        for (const Span& s : spans) {
            uint8_t* dst = mask_.data() + base;
            std::fill(dst + s.x0, dst + s.x1, value);
            if (clip) {
                const uint8_t* c = shapeClip_.data() + base;
                for (int32_t x = s.x0; x < s.x1; ++x)
                    dst[x] = multiplyCoverage(dst[x], c[x]);
            }
        }
    }
}

void Selection::fillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value) {
    int32_t x0, y0, x1, y1;
    if (!clipRect(x, y, w, h, x0, y0, x1, y1))
        return;
    writeSpans(
        y0, y1,
        [&](int32_t, std::vector<Span>& spans) {
            spans.push_back({x0, x1});
        },
        value);
    markChanged();
}

void Selection::ellipseSpans(int32_t x, int32_t y, int32_t w, int32_t h, int32_t row,
                             std::vector<Span>& spans) const {
    int32_t x0, y0, x1, y1;
    if (!clipRect(x, y, w, h, x0, y0, x1, y1) || row < y0 || row >= y1)
        return;
    // clipRect has let only a positive w and h through, so neither radius is 0 in the divisions
    // below.
    const float rx = float(w) / 2.0f;
    const float ry = float(h) / 2.0f;
    const float cx = float(x) + rx;
    const float cy = float(y) + ry;
    const float ny = (float(row) + 0.5f - cy) / ry;
    const float ny2 = ny * ny;
    int32_t runStart = -1;
    for (int32_t j = x0; j < x1; ++j) {
        const float nx = (float(j) + 0.5f - cx) / rx;
        const bool inside = nx * nx + ny2 <= 1.0f;
        if (inside && runStart < 0)
            runStart = j;
        if (!inside && runStart >= 0) {
            spans.push_back({runStart, j});
            runStart = -1;
        }
    }
    // A run reaching x1 meets no outside pixel to end it, as in row 1 of that ellipse, which is
    // [0, 4).
    if (runStart >= 0)
        spans.push_back({runStart, x1});
}

// Unlike fillRect, this marks a change even when the ellipse misses the mask.
void Selection::fillEllipse(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value) {
    int32_t x0, y0, x1, y1;
    if (clipRect(x, y, w, h, x0, y0, x1, y1))
        writeSpans(
            y0, y1, [&](int32_t row, std::vector<Span>& spans) { ellipseSpans(x, y, w, h, row, spans); },
            value);
    markChanged();
}

// Gives an inclusive row range, with first above last when there is none. Points whose y is NaN do
// not count towards it.
void Selection::polygonRows(const std::vector<Point2D>& points, int32_t& first, int32_t& last) const {
    first = 0;
    last = -1;
    float minY = INFINITY, maxY = -INFINITY;
    for (const Point2D& p : points) {
        if (std::isnan(p.y))
            continue;
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // With no usable y, minY is still infinity and maxY minus infinity, so the comparison fails
    // and the empty range stands.
    if (!(minY <= maxY) || height_ <= 0)
        return;
    // Clamped as floats first: coordinates far outside the canvas must not overflow.
    const float lo = std::max(0.0f, std::floor(minY));
    const float hi = std::min(std::ceil(maxY), float(height_ - 1));
    if (lo > hi)
        return;
    first = int32_t(lo);
    last = int32_t(hi);
}

// Collects where the row's centre line crosses the edges, sorts the crossings and fills between
// each pair, which gives the even-odd rule. A rectangle from (1, 0) to (4, 2) is crossed at 1 and
// 4 on row 0, giving the span [1, 5). The crossings vector is the caller's scratch space, reused
// from row to row.
void Selection::polygonSpans(const std::vector<Point2D>& points, int32_t row, std::vector<float>& crossings,
                             std::vector<Span>& spans) const {
    crossings.clear();
    const float y = float(row) + 0.5f;
    const size_t n = points.size();
    for (size_t k = 0; k < n; ++k) {
        const Point2D& a = points[k];
        const Point2D& b = points[(k + 1) % n];
        // The lower y of an edge counts and the higher does not, so an outline passing through a
        // vertex on the line is counted once there. Horizontal edges never match, so b.y - a.y is
        // not 0 below.
        if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y)) {
            const float cx = a.x + (b.x - a.x) * ((y - a.y) / (b.y - a.y));
            if (!std::isnan(cx))
                crossings.push_back(cx);
        }
    }
    std::sort(crossings.begin(), crossings.end());
    const float lastColumn = float(width_ - 1);
    // Clamped as floats before the casts, so far-off crossings cannot overflow. A pair such as 2.2
    // and 2.8 holds no whole column: lo is 3, hi is 2, and no span results.
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
        const float lo = std::max(0.0f, std::ceil(crossings[i]));
        const float hi = std::min(std::floor(crossings[i + 1]), lastColumn);
        if (lo > hi)
            continue;
        spans.push_back({int32_t(lo), int32_t(hi) + 1});
    }
}

void Selection::fillPolygon(const std::vector<Point2D>& points, uint8_t value) {
    if (points.size() < 3)
        return;
    if (hasBytes()) {
        int32_t first, last;
        polygonRows(points, first, last);
        std::vector<float> crossings;
        writeSpans(
            first, last + 1,
            [&](int32_t row, std::vector<Span>& spans) { polygonSpans(points, row, crossings, spans); },
            value);
    }
    markChanged();
}

void Selection::combineShape(int32_t rowBegin, int32_t rowEnd, const RowSpans& rowSpans, SelectionMode mode) {
    switch (mode) {
    case SelectionMode::Replace:
        // Made bytes are zeroed in place and keep their memory, so the shape lands on a mask of
        // zeros in either state.
        if (mask_.empty())
            fill_ = 0;
        else
            std::fill(mask_.begin(), mask_.end(), uint8_t(0));
        writeSpans(rowBegin, rowEnd, rowSpans, 255);
        break;
    case SelectionMode::Add:
        writeSpans(rowBegin, rowEnd, rowSpans, 255);
        break;
    case SelectionMode::Subtract:
        writeSpans(rowBegin, rowEnd, rowSpans, 0);
        break;
    case SelectionMode::Intersect: {
        // Keeps the bytes inside the shape as they are: nothing rises, so the clip that is
        // already in them holds.
        if (mask_.empty() && fill_ == 0)
            break;
        makeBytes();
        std::vector<Span> spans;
        // Visits every row of the mask, not just the shape's: rows outside the shape get no spans
        // and are zeroed whole.
        for (int32_t row = 0; row < height_; ++row) {
            uint8_t* dst = mask_.data() + size_t(row) * size_t(width_);
            spans.clear();
            if (row >= rowBegin && row < rowEnd)
                rowSpans(row, spans);
            // The walk below zeroes the gap before each span, so spans must run left to right.
            // Overlaps do no harm: crossings 2, 5, 5, 8 give [2, 6) and [5, 9), and the second
            // finds no gap to zero.
            std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
            int32_t x = 0;
            for (const Span& s : spans) {
                if (s.x0 > x)
                    std::fill(dst + x, dst + s.x0, uint8_t(0));
                x = std::max(x, s.x1);
            }
            if (x < width_)
                std::fill(dst + x, dst + width_, uint8_t(0));
        }
        break;
    }
    }
    markChanged();
}

void Selection::combineRect(int32_t x, int32_t y, int32_t w, int32_t h, SelectionMode mode) {
    if (!hasBytes())
        return;
    if (w <= 0 || h <= 0) {
        if (mode == SelectionMode::Replace)
            clear();
        return;
    }
    int32_t x0, y0, x1, y1;
    const bool inside = clipRect(x, y, w, h, x0, y0, x1, y1);
    // Off the canvas, add and subtract have nothing to write and leave even the revision alone.
    if (!inside && (mode == SelectionMode::Add || mode == SelectionMode::Subtract))
        return;
    if (!inside) {
        clear(); // replace with nothing on the canvas, or intersect with it
        return;
    }
    combineShape(
        y0, y1,
        [&](int32_t, std::vector<Span>& spans) {
            spans.push_back({x0, x1});
        },
        mode);
}

void Selection::combineEllipse(int32_t x, int32_t y, int32_t w, int32_t h, SelectionMode mode) {
    if (!hasBytes())
        return;
    if (w <= 0 || h <= 0) {
        if (mode == SelectionMode::Replace)
            clear();
        return;
    }
    // An ellipse off the canvas needs no case of its own: no row yields a span, so replace and
    // intersect end with all 0, and add and subtract alter no byte.
    combineShape(
        std::max(0, y), int32_t(std::min<int64_t>(height_, int64_t(y) + h)),
        [&](int32_t row, std::vector<Span>& spans) { ellipseSpans(x, y, w, h, row, spans); }, mode);
}

void Selection::combine(const std::vector<Point2D>& points, SelectionMode mode) {
    if (!hasBytes())
        return;
    if (points.size() < 3) {
        if (mode == SelectionMode::Replace)
            clear();
        return;
    }
    int32_t first, last;
    polygonRows(points, first, last);
    std::vector<float> crossings;
    // last + 1 turns the inclusive range into an exclusive end; the empty range 0, -1 becomes 0,
    // 0.
    combineShape(
        first, last + 1,
        [&](int32_t row, std::vector<Span>& spans) { polygonSpans(points, row, crossings, spans); }, mode);
}

void Selection::translate(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0)
        return;
    // Zeros moved are still zeros, so no bytes are made, though the change is marked.
    if (mask_.empty() && fill_ == 0) {
        markChanged();
        return;
    }
    makeBytes();
    std::vector<uint8_t> moved(mask_.size(), 0);
    const int64_t adx = dx < 0 ? -int64_t(dx) : int64_t(dx);
    // Columns that stay on the canvas are copied into a second buffer, as source and target
    // overlap. With width 10, dx = 3 copies 7 columns from 0 to 3, and dx = -3 copies 7 from 3 to
    // 0. The test keeps the count above 0.
    if (adx < width_) {
        const int32_t dst0 = std::max(0, dx);
        const int32_t count = width_ - int32_t(adx);
        const int32_t src0 = dst0 - dx;
        for (int32_t row = 0; row < height_; ++row) {
            const int64_t srcRow = int64_t(row) - dy;
            if (srcRow < 0 || srcRow >= height_)
                continue;
            std::memcpy(moved.data() + size_t(row) * size_t(width_) + size_t(dst0),
                        mask_.data() + size_t(srcRow) * size_t(width_) + size_t(src0), size_t(count));
        }
    }
    mask_ = std::move(moved);
    // The clip did not move with the content, so what was carried past it is cut off here.
    applyShapeClip(0, 0, width_, height_);
    markChanged();
}

// Multiplies in place, so a second run over the same bytes darkens soft edges again. A waiting
// clip counts as none, so callers that need it run makeBytes or makeClip first.
void Selection::applyShapeClip(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (shapeClip_.empty())
        return;
    if (mask_.empty() && fill_ != 0)
        makeBytes(); // the clip shapes bytes that all read the whole value
    // The lengths differ while an all-zero mask has no bytes, and then the clip has nothing to
    // change.
    if (shapeClip_.size() != mask_.size())
        return;
    const int32_t c0 = std::max(0, x0), c1 = std::min(width_, x1);
    const int32_t r0 = std::max(0, y0), r1 = std::min(height_, y1);
    if (c0 >= c1)
        return;
    for (int32_t row = r0; row < r1; ++row) {
        const size_t base = size_t(row) * size_t(width_);
        uint8_t* m = mask_.data() + base;
        const uint8_t* c = shapeClip_.data() + base;
        for (int32_t x = c0; x < c1; ++x)
            m[x] = multiplyCoverage(m[x], c[x]);
    }
}

void Selection::setShapeClip(std::vector<uint8_t> bytes) {
    // A clip given outright overrules a waiting one; with the flag left set, makeClip would later
    // overwrite it.
    clipPending_ = false;
    if (!bytes.empty() && bytes.size() != byteCount()) {
        shapeClip_.clear();
        return;
    }
    shapeClip_ = std::move(bytes);
    // Removing a clip does not bring back what it cut from the bytes, so nothing is marked
    // changed.
    if (shapeClip_.empty())
        return;
    applyShapeClip(0, 0, width_, height_);
    markChanged();
}

void Selection::setShapeClipFor(CanvasShape shape) {
    if (!bytesMade() && fill_ == 0) {
        // Nothing to multiply the clip into yet: it is built together with the bytes.
        shapeClip_.clear();
        clipShape_ = shape;
        // A rectangle has no clip and a selection without size no bytes to shape, so neither
        // leaves one waiting.
        clipPending_ = shape != CanvasShape::Rectangle && hasBytes();
        return;
    }
    setShapeClip(selectionclip::forCanvas(width_, height_, shape));
}

void Selection::refreshClip() {
    if (!bytesMade() && fill_ == 0)
        return; // all 0: the clip changes nothing
    makeClip();
    if (shapeClip_.empty())
        return;
    applyShapeClip(0, 0, width_, height_);
    markChanged();
}

void Selection::resize(int32_t newWidth, int32_t newHeight, int mode) {
    // The same size returns here with the clip kept, while a real resize drops it.
    if (newWidth <= 0 || newHeight <= 0 || (newWidth == width_ && newHeight == height_))
        return;
    std::vector<uint8_t> scaled;
    // Asked before the size changes, while the old bytes and size still belong together.
    const bool blank = isEmpty();
    if (!blank) {
        makeBytes();
        scaled = scaleCoverage(mask_, width_, height_, newWidth, newHeight, mode != 0);
        if (scaled.empty())
            scaled.assign(size_t(newWidth) * size_t(newHeight), 0);
    }
    mask_ = std::move(scaled); // a blank selection keeps no bytes until it is written again
    fill_ = 0;
    width_ = newWidth;
    height_ = newHeight;
    shapeClip_.clear();
    clipPending_ = false;
    if (blank)
        markKnown(true);
    else
        markChanged();
}

// Unlike resize, an unchanged size goes through as well: the content still shifts by (dx, dy) and
// the clip is dropped.
void Selection::resizeCanvas(int32_t newWidth, int32_t newHeight, int32_t dx, int32_t dy) {
    if (newWidth <= 0 || newHeight <= 0)
        return;
    std::vector<uint8_t> bytes;
    if (!mask_.empty() || fill_ != 0) {
        makeBytes();
        bytes.assign(size_t(newWidth) * size_t(newHeight), 0);
        // c0 to c1 are the new columns that have a source. From width 10 to 6 with dx = -2 they
        // are [0, 6), read from old columns 2 to 7. Content shifted wholly outside makes the range
        // empty and leaves the new bytes 0.
        const int64_t c0 = std::max<int64_t>(dx, 0);
        const int64_t c1 = std::min<int64_t>(int64_t(width_) + dx, newWidth);
        for (int32_t y = 0; y < newHeight && c0 < c1; ++y) {
            const int64_t src = int64_t(y) - dy;
            if (src < 0 || src >= height_)
                continue;
            std::memcpy(bytes.data() + size_t(y) * size_t(newWidth) + size_t(c0),
                        mask_.data() + size_t(src) * size_t(width_) + size_t(c0 - dx), size_t(c1 - c0));
        }
    }
    mask_ = std::move(bytes);
    fill_ = 0;
    width_ = newWidth;
    height_ = newHeight;
    shapeClip_.clear();
    clipPending_ = false;
    markChanged();
}

void Selection::transform(const QRectF& source, const SelectionWarp& warp) {
    if (!hasBytes() || !warp)
        return;
    makeBytes();
    const double left = std::floor(source.x());
    const double top = std::floor(source.y());
    const double iw = std::ceil(source.width());
    const double ih = std::ceil(source.height());
    // Written as a negation so that a NaN size is refused too; the limits keep the casts below in
    // range.
    if (!(iw > 0 && ih > 0) || iw > 1e6 || ih > 1e6 || std::abs(left) > 1e9 || std::abs(top) > 1e9)
        return;
    QImage image(int(iw), int(ih), QImage::Format_RGBA8888);
    if (image.isNull())
        return;
    const int64_t ox = int64_t(left), oy = int64_t(top);
    for (int row = 0; row < image.height(); ++row) {
        uint8_t* p = image.scanLine(row);
        const int64_t cy = oy + row;
        for (int col = 0; col < image.width(); ++col, p += 4) {
            const int64_t cx = ox + col;
            const bool inside = cx >= 0 && cy >= 0 && cx < width_ && cy < height_;
            p[0] = p[1] = p[2] = 255;
            // Coverage travels in the alpha byte alone, which is why the result is read back at
            // offset 3. Source pixels beyond the mask go in as 0.
            p[3] = inside ? mask_[size_t(cy) * size_t(width_) + size_t(cx)] : 0;
        }
    }
    const SelectionWarpResult warped = warp(image);
    if (warped.image.isNull())
        return;
    const QImage out = warped.image.convertToFormat(QImage::Format_RGBA8888);
    // The whole mask is zeroed, so coverage outside the source rectangle goes too, not only what
    // was warped.
    std::fill(mask_.begin(), mask_.end(), uint8_t(0));
    for (int row = 0; row < out.height(); ++row) {
        const int64_t cy = int64_t(warped.topLeft.y()) + row;
        if (cy < 0 || cy >= height_)
            continue;
        const uint8_t* p = out.constScanLine(row);
        for (int col = 0; col < out.width(); ++col) {
            const int64_t cx = int64_t(warped.topLeft.x()) + col;
            if (cx >= 0 && cx < width_)
                mask_[size_t(cy) * size_t(width_) + size_t(cx)] = p[size_t(col) * 4 + 3];
        }
    }
    markChanged();
}

// Goes through mask() and so makes the bytes; compactCopy does not.
std::vector<uint8_t> Selection::snapshot() const {
    if (!hasBytes())
        return {};
    return mask();
}

SelectionCopy Selection::compactCopy() const {
    SelectionCopy copy;
    if (!hasBytes())
        return copy;
    if (mask_.empty())
        copy.wholeValue = fill_;
    else
        copy.bytes = mask_;
    return copy;
}

// Makes no bytes: a whole value is compared with each saved byte instead.
bool Selection::differsFrom(const std::vector<uint8_t>& before) const {
    if (!hasBytes() || before.empty() || before.size() != byteCount())
        return false;
    if (mask_.empty()) {
        const uint8_t v = fill_;
        return std::any_of(before.begin(), before.end(), [v](uint8_t b) { return b != v; });
    }
    return std::memcmp(before.data(), mask_.data(), mask_.size()) != 0;
}

// Compares values, not forms: a whole 255 and made bytes that are all 255 count as equal.
bool Selection::differsFromCopy(const SelectionCopy& before) const {
    if (before.wholeValue < 0)
        return differsFrom(before.bytes);
    if (!hasBytes())
        return false;
    const uint8_t v = uint8_t(before.wholeValue);
    if (mask_.empty())
        return fill_ != v;
    return std::any_of(mask_.begin(), mask_.end(), [v](uint8_t b) { return b != v; });
}

// 10 MiB of bytes become records (0, 0), (1, 0) and (2, 0) of 4, 4 and 2 MiB; an empty input gives
// no records.
std::vector<TileRecord> Selection::snapshotChunks(const std::vector<uint8_t>& bytes) {
    std::vector<TileRecord> records;
    for (size_t offset = 0, chunk = 0; offset < bytes.size(); offset += kChunkBytes, ++chunk) {
        const size_t n = std::min(kChunkBytes, bytes.size() - offset);
        TileRecord r;
        r.key = TileKey{int32_t(chunk), 0};
        r.data.assign(bytes.begin() + ptrdiff_t(offset), bytes.begin() + ptrdiff_t(offset + n));
        r.present = true;
        r.compressed = false;
        r.rawSize = 0;
        records.push_back(std::move(r));
    }
    return records;
}

} // namespace vesk
