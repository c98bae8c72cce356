/*
 * Derives an outline path and two images from a brush stamp's sharpest level and caches them per
 * stamp object. Each cached function goes through entryFor, which drops entries of dead stamps and
 * resets one whose stamp has changed, then builds just the piece asked for. The outline comes from
 * marching squares over a reduced grid of average values. The cache is a static without a lock, so
 * calls must not overlap between threads.
 */
#include "canvas/stamp_outline.h"

#include "brush/stamp_texture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace vesk {

namespace {

// Upper limit of grid cells per side, which bounds the work for large stamps.
constexpr int kMaxCells = 192;
constexpr float kThreshold = 64.0f;

struct CacheEntry {
    std::weak_ptr<const StampTexture> owner;
    int side = -1;
    uint64_t generation = 0;
    QPainterPath outline;
    bool outlineBuilt = false;
    QImage tip;
    QImage alpha;
};

// One entry per stamp object. The weak pointer tells a live stamp from a new one that was
// given the address of a freed one, whose entry would otherwise show the old shape.
CacheEntry& entryFor(const std::shared_ptr<const StampTexture>& stamp) {
    static std::map<const StampTexture*, CacheEntry> cache;
    // Entries of stamps that are gone are dropped as the cache is used.
    for (auto it = cache.begin(); it != cache.end();) {
        // The entry at this stamp's own address is spared even when its owner has expired; the
        // check below resets it instead.
        if (it->second.owner.expired() && it->first != stamp.get())
            it = cache.erase(it);
        else
            ++it;
    }
    CacheEntry& e = cache[stamp.get()];
    // A different owner, size or generation makes everything built so far stale, so the whole
    // entry is replaced and the outline and images are rebuilt on demand.
    if (e.owner.lock() != stamp || e.side != stamp->size || e.generation != stamp->generation) {
        e = CacheEntry{};
        e.owner = stamp;
        e.side = stamp->size;
        e.generation = stamp->generation;
    }
    return e;
}

bool hasSharpLevel(const StampTexture& s) {
    return s.size > 0 && !s.levels.empty() && s.levels[0].size() >= size_t(s.size) * size_t(s.size);
}

} // namespace

QPainterPath stampOutlinePath(const uint8_t* bytes, size_t count, int side) {
    QPainterPath path;
    if (!bytes || side <= 0 || count < size_t(side) * size_t(side))
        return path;
    // Both divisions round up. For side 500, a is 691 / 192 = 3 pixels per cell and n is 502 / 3 =
    // 167 cells; the last cell starts at pixel 498 and is clipped to 2 pixels, which is why the
    // area is computed per cell.
    const int a = std::max(1, (side + kMaxCells - 1) / kMaxCells);
    const int n = (side + a - 1) / a;
    std::vector<float> cells(size_t(n) * size_t(n), 0.0f);
    for (int cy = 0; cy < n; ++cy) {
        for (int cx = 0; cx < n; ++cx) {
            const int x0 = cx * a, y0 = cy * a;
            const int x1 = std::min(side, x0 + a), y1 = std::min(side, y0 + a);
            int sum = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    sum += bytes[size_t(y) * size_t(side) + size_t(x)];
            const int area = (x1 - x0) * (y1 - y0);
            cells[size_t(cy) * size_t(n) + size_t(cx)] = float(area > 0 ? sum / area : 0);
        }
    }
    // Cells outside the grid read as 0, so a shape that touches the stamp's edge still gets an
    // outline there.
    auto value = [&](int x, int y) -> float {
        if (x < 0 || y < 0 || x >= n || y >= n)
            return 0.0f;
        return cells[size_t(y) * size_t(n) + size_t(x)];
    };
    // Maps a cell centre to tip units, with the stamp spanning -0.5 to 0.5. With n = 4, cell 0
    // lands at -0.375 and 1.5 lands at 0.
    auto toTip = [n](double c) { return (c + 0.5) / double(n) - 0.5; };
    // Linear interpolation of where the threshold falls between two neighbours: from 0 to 255 it
    // is 64 / 255, about 0.25 of the way.
    auto crossing = [](float a0, float a1) -> double {
        if (std::fabs(a1 - a0) < 1e-6f)
            return 0.5;
        return std::clamp(double(kThreshold - a0) / double(a1 - a0), 0.0, 1.0);
    };
    // Starts at -1 so that the squares between the zero border and the first row and column are
    // visited too.
    for (int y = -1; y < n; ++y) {
        for (int x = -1; x < n; ++x) {
            const float tl = value(x, y), tr = value(x + 1, y);
            const float br = value(x + 1, y + 1), bl = value(x, y + 1);
            // One bit per corner at or above the threshold, clockwise from top left. Codes 0 and
            // 15 have no edge crossing; a code and its complement share the same line.
            const int c = (tl >= kThreshold ? 1 : 0) | (tr >= kThreshold ? 2 : 0) | (br >= kThreshold ? 4 : 0) |
                          (bl >= kThreshold ? 8 : 0);
            if (c == 0 || c == 15)
                continue;
            // Edge crossings; edges run left to right and top to bottom.
            const QPointF top(toTip(x + crossing(tl, tr)), toTip(y));
            const QPointF bottom(toTip(x + crossing(bl, br)), toTip(y + 1));
            const QPointF left(toTip(x), toTip(y + crossing(tl, bl)));
            const QPointF right(toTip(x + 1), toTip(y + crossing(tr, br)));
            // Each piece is its own two-point subpath, so the result suits stroking; it holds no
            // closed loops to fill.
            auto segment = [&path](QPointF p, QPointF q) {
                path.moveTo(p);
                path.lineTo(q);
            };
            switch (c) {
            case 1:
            case 14:
                segment(left, top);
                break;
            case 2:
            case 13:
                segment(top, right);
                break;
            case 3:
            case 12:
                segment(left, right);
                break;
            case 4:
            case 11:
                segment(right, bottom);
                break;
            // Two opposite corners are inside. Each is cut off by its own line, so cells touching
            // only diagonally stay separate; case 10 does the same for the other diagonal.
            case 5:
                segment(left, top);
                segment(right, bottom);
                break;
            case 6:
            case 9:
                segment(top, bottom);
                break;
            case 7:
            case 8:
                segment(left, bottom);
                break;
            case 10:
                segment(left, bottom);
                segment(top, right);
                break;
            default:
                break;
            }
        }
    }
    return path;
}

const QPainterPath& stampOutlineCached(const std::shared_ptr<const StampTexture>& stamp) {
    static const QPainterPath empty;
    if (!stamp)
        return empty;
    CacheEntry& e = entryFor(stamp);
    if (!e.outlineBuilt) {
        // Set even when there are no levels, so an empty outline is remembered too. The returned
        // reference lives in the map entry: adding other stamps doesn't move it, but a reset or
        // removal of this entry ends its use.
        e.outlineBuilt = true;
        if (!stamp->levels.empty())
            e.outline = stampOutlinePath(stamp->levels[0].data(), stamp->levels[0].size(), stamp->size);
    }
    return e.outline;
}

QImage stampTipImage(const std::shared_ptr<const StampTexture>& stamp) {
    if (!stamp || !hasSharpLevel(*stamp))
        return QImage();
    CacheEntry& e = entryFor(stamp);
    if (e.tip.isNull()) {
        const int side = stamp->size;
        QImage img(side, side, QImage::Format_Grayscale8);
        if (img.isNull())
            return QImage();
        // Copied row by row because QImage pads scan lines to 4 bytes: a side of 50 has 52-byte
        // lines, while the level is packed.
        for (int y = 0; y < side; ++y)
            std::copy_n(stamp->levels[0].data() + size_t(y) * size_t(side), size_t(side), img.scanLine(y));
        e.tip = img;
    }
    return e.tip;
}

QImage stampAlphaImage(const std::shared_ptr<const StampTexture>& stamp) {
    if (!stamp || !hasSharpLevel(*stamp))
        return QImage();
    CacheEntry& e = entryFor(stamp);
    if (e.alpha.isNull()) {
        const QImage tip = stampTipImage(stamp);
        // The constructor only wraps the tip's bytes, reading grey as alpha; copy() gives the
        // cached image its own storage.
        e.alpha = QImage(tip.constBits(), tip.width(), tip.height(), int(tip.bytesPerLine()), QImage::Format_Alpha8)
                      .copy();
    }
    return e.alpha;
}

} // namespace vesk
