#pragma once

#include "core/core_types.h"
#include "document/tiles/tile_record.h"

#include <QImage>
#include <QPoint>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <vector>

namespace vesk {

class TiledCanvas;

// How a new shape meets the current selection. Stored as a byte.
enum class SelectionMode : uint8_t {
    Replace = 0,
    Add = 1,
    Subtract = 2,
    Intersect = 3, // everything outside the shape goes; what is inside keeps its weight
};

// Shift gives add, Alt subtract, both intersect, neither replace (Control plays no part).
SelectionMode selectionModeFromModifiers(bool shift, bool alt);

// The warp a selection transform hands its mask image to: returns the warped image and the
// canvas position of its top-left pixel, or a null image when the transform cannot be applied.
struct SelectionWarpResult {
    QImage image;
    QPoint topLeft;
};
using SelectionWarp = std::function<SelectionWarpResult(const QImage& source)>;

// A selection as an edit found it, for its undo step: the bytes, or, while the selection holds
// no bytes, the one value all of them read as. Empty for a selection without size.
struct SelectionCopy {
    std::vector<uint8_t> bytes;
    int16_t wholeValue = -1; // 0..255 when `bytes` is empty and every byte reads this value
    bool empty() const { return bytes.empty() && wholeValue < 0; }
};

// The document's selection: one coverage byte per canvas pixel, rows of `width` bytes with no
// padding (the renderer uploads them as they are), 0 unselected up to 255 fully selected. Hit
// tests count a byte above 128 as selected; everything else reads it as a weight.
//
// An optional shape clip of the same size (the round canvas) is multiplied into every byte a
// shape operation changes, with the rounded byte product (a * b + 127) / 255.
//
// The bytes are made when something first needs them. Until then every byte reads one value,
// the whole value: 0 for a selection that was never written or was cleared, 255 after Select
// All on a canvas without a clip, flipped by invert. Such a selection costs nothing however
// large the canvas; the questions that only read (at, isEmpty, bounds), the undo copy
// (compactCopy) and the renderer's upload answer without making the bytes, and the first step
// that needs per-pixel values makes them, all of that value.
//
// "Marked changed" means: revision advanced, dirty set, dirty rectangle the whole mask and the
// cached emptiness forgotten (unless the operation knows the answer).
//
// Main thread only; there is no lock. Background work computes into scratch buffers and
// combines on the main thread.
class Selection {
public:
    // Coverage bytes per history chunk.
    static constexpr size_t kChunkBytes = 4u << 20;

    // A size of 0 or less in either direction gives a selection with no bytes.
    Selection(int32_t width, int32_t height);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // The bytes, made first when they do not exist yet: width x height of them, or none for a
    // selection without size.
    const std::vector<uint8_t>& mask() const;
    const std::vector<uint8_t>& shapeClip() const;
    bool hasShapeClip() const { return !shapeClip_.empty() || clipPending_; }
    // True when the selection has a positive size, and so bytes (made on first use).
    bool hasBytes() const { return width_ > 0 && height_ > 0; }
    // Whether the bytes exist yet; before that every byte reads wholeValue().
    bool bytesMade() const { return !mask_.empty(); }
    // The value every byte reads while the bytes are not made (0 when they are).
    uint8_t wholeValue() const { return mask_.empty() ? fill_ : 0; }
    uint8_t at(int32_t x, int32_t y) const;

    bool isDirty() const { return dirty_; }
    // Consumers (the renderer's upload) clear the flag once they have caught up.
    void clearDirty() { dirty_ = false; }
    uint64_t revision() const { return revision_; }
    Rect dirtyRect() const { return dirtyRect_; }
    bool emptinessKnown() const { return emptinessKnown_; }

    // Direct access for code that rewrites the bytes in place (canvas flips, undo). The caller
    // keeps the length and calls markChanged afterwards.
    std::vector<uint8_t>& mutableMask();
    void markChanged();
    // For code that rewrote only part of the bytes: marks changed like markChanged, but the
    // dirty rectangle only grows by the given one (clipped to the mask), so the upload stays
    // as small as the edit. A consumer that caught up (dirty cleared) starts a new rectangle.
    void markDirty(int32_t x, int32_t y, int32_t w, int32_t h);
    // Replaces the bytes wholesale (undo and redo of a selection step). Ignored, returning
    // false, when the length is not width x height.
    bool restoreMask(std::vector<uint8_t> bytes);
    // Takes over bytes of another size (a computed mask replacing the selection). The clip is
    // removed; the caller installs the one for the size. Ignored, returning false, when the
    // length is not width x height or a size is not positive.
    bool adopt(int32_t width, int32_t height, std::vector<uint8_t> bytes);

    // Whole-mask operations. Without bytes (and for Select All without a clip) they change
    // the whole value and make no bytes; Select All then drops bytes it had.
    void clear();
    void selectAll();
    // Every byte b becomes 255 - b, then the clip is applied again.
    void invert();
    bool isEmpty() const;
    // Smallest rectangle holding every non-zero byte; all zero when there is none.
    Rect bounds() const;

    // Shape operations; coordinates in canvas pixels, `value` the byte written.
    // A rectangle wholly outside the mask changes nothing, not even the revision.
    void fillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value);
    // Pixel centres tested against the ellipse inscribed in the rectangle.
    void fillEllipse(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value);
    // Closed polygon, even-odd rule, rows sampled at their centres and columns at their
    // integer positions. Fewer than three points change nothing.
    void fillPolygon(const std::vector<Point2D>& points, uint8_t value);

    // The selection tools' entries: the shape by mode. Replace clears first, add writes 255
    // (clipped), subtract writes 0, intersect zeroes every byte outside the shape and keeps
    // the bytes inside as they are. A rectangle of no size, or a polygon of fewer than three
    // points, is no shape: replace still clears, the other modes change nothing.
    void combineRect(int32_t x, int32_t y, int32_t w, int32_t h, SelectionMode mode);
    void combineEllipse(int32_t x, int32_t y, int32_t w, int32_t h, SelectionMode mode);
    void combine(const std::vector<Point2D>& points, SelectionMode mode);

    // Moves the content dy rows down and dx columns right; what no source reaches becomes 0.
    // The clip stays where it is and is applied again.
    void translate(int32_t dx, int32_t dy);

    // Clip operations. applyShapeClip does not mark changed; its callers do.
    void applyShapeClip(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // A non-empty clip of the wrong length removes the current one and changes nothing else.
    void setShapeClip(std::vector<uint8_t> bytes);
    // The clip of a canvas of this size and shape (none for a rectangle), built when the bytes
    // are: on bytes that are all 0 a clip changes nothing, so a new document pays for neither
    // until its selection is first written.
    void setShapeClipFor(CanvasShape shape);
    void refreshClip();

    // Image resize: the bytes rescaled to exactly the new size (mode 0 nearest neighbour,
    // anything else smooth). The clip is removed; the caller installs the one of the new size.
    void resize(int32_t newWidth, int32_t newHeight, int mode);
    // Canvas resize: the bytes re-created at the new size with the old content at (dx, dy).
    // The clip is removed; the caller installs the one of the new size.
    void resizeCanvas(int32_t newWidth, int32_t newHeight, int32_t dx, int32_t dy);
    // Selection transform: the bytes of the source rectangle (as alpha of a white image) go
    // through `warp`, and the result replaces the mask. A null warp result changes nothing.
    // The clip is not applied here; the caller refreshes it.
    void transform(const QRectF& source, const SelectionWarp& warp);

    // Combines a canvas sharing the mask's origin into the mask by mode, tile by tile: each
    // pixel's value is its alpha, or with useLuma its Rec. 601 luma (8-bit tiles in integer
    // arithmetic, half-float tiles clamped and rounded). Positions without a tile read as
    // missingValue and are skipped where that value changes nothing (add or subtract 0,
    // intersect 255); no tile is created in the canvas. Values that replace or raise a byte
    // take the shape clip on the way, so bytes that were clipped already are not darkened
    // a second time. Marked changed; nothing without bytes or with a tile size below 1.
    void loadFromCanvas(const TiledCanvas& canvas, bool useLuma, uint8_t missingValue, SelectionMode mode);

    // A copy of the bytes to compare against after an edit; empty when there are none.
    std::vector<uint8_t> snapshot() const;
    // The same for an undo step, holding only the whole value while no bytes are made.
    SelectionCopy compactCopy() const;
    // Whether an edit that started from `before` left something to record: false when this
    // selection has no bytes, `before` is empty or of another length, or nothing differs.
    bool differsFrom(const std::vector<uint8_t>& before) const;
    bool differsFromCopy(const SelectionCopy& before) const;
    // Undo and redo of a step recorded as a whole value: every byte reads `value` (bytes a
    // clip shapes are made and filled, like restoreMask, for a value above 0).
    void restoreWhole(uint8_t value);

    // Cuts mask bytes into history records of kChunkBytes (the last holds the rest), keyed
    // (chunk number, 0), uncompressed.
    static std::vector<TileRecord> snapshotChunks(const std::vector<uint8_t>& bytes);

private:
    struct Span {
        int32_t x0; // inclusive
        int32_t x1; // exclusive
    };
    // Spans of one row of a shape; the shape covers rows [rowBegin, rowEnd) at most.
    using RowSpans = std::function<void(int32_t row, std::vector<Span>& spans)>;

    void markKnown(bool empty);
    // Makes the bytes (and a clip waiting for them) when they do not exist yet.
    void makeBytes() const;
    // Drops the bytes (freeing them): every byte reads `value`.
    void becomeWhole(uint8_t value);
    void makeClip() const;
    size_t byteCount() const { return hasBytes() ? size_t(width_) * size_t(height_) : 0; }
    // Writes `value` into the spans of rows [rowBegin, rowEnd), multiplying the clip into
    // what it wrote.
    void writeSpans(int32_t rowBegin, int32_t rowEnd, const RowSpans& rowSpans, uint8_t value);
    void combineShape(int32_t rowBegin, int32_t rowEnd, const RowSpans& rowSpans, SelectionMode mode);
    void polygonRows(const std::vector<Point2D>& points, int32_t& first, int32_t& last) const;
    void polygonSpans(const std::vector<Point2D>& points, int32_t row, std::vector<float>& crossings,
                      std::vector<Span>& spans) const;
    void ellipseSpans(int32_t x, int32_t y, int32_t w, int32_t h, int32_t row,
                      std::vector<Span>& spans) const;
    // The clipped rectangle's column and row ranges; false when either is empty.
    bool clipRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t& x0, int32_t& y0, int32_t& x1,
                  int32_t& y1) const;

    int32_t width_ = 0;
    int32_t height_ = 0;
    // Mutable: made on first use, also from a const read of the bytes.
    mutable std::vector<uint8_t> mask_;
    // What every byte reads while mask_ is empty; 0 once the bytes are made.
    mutable uint8_t fill_ = 0;
    mutable std::vector<uint8_t> shapeClip_;
    CanvasShape clipShape_ = CanvasShape::Rectangle;
    mutable bool clipPending_ = false; // clipShape_'s clip is built with the bytes
    bool dirty_ = false;
    uint64_t revision_ = 0;
    Rect dirtyRect_;
    mutable bool emptinessKnown_ = false;
    mutable bool empty_ = false;
};

// The document's questions about its selection (null when it has none). Has pixels: a size,
// bytes and at least one non-zero byte (sharing the cached answer). Bounds in canvas: the
// selected bounds met with the canvas rectangle, or the whole canvas when nothing is
// selected there; filters, the eyedropper and copy work on it.
bool selectionHasPixels(const Selection* selection);
Rect selectionBoundsInCanvas(const Selection* selection, int32_t canvasWidth, int32_t canvasHeight);

// Coverage bytes (rows of `width` bytes) rescaled to exactly newWidth x newHeight, the aspect
// ratio ignored: nearest neighbour, or smooth resampling. Empty when a size is not positive or
// the bytes are not width x height.
std::vector<uint8_t> scaleCoverage(const std::vector<uint8_t>& bytes, int32_t width, int32_t height,
                                   int32_t newWidth, int32_t newHeight, bool smooth);

// The rounded byte product used by every multiplication of coverage bytes.
inline uint8_t multiplyCoverage(uint32_t a, uint32_t b) {
    return uint8_t((a * b + 127u) / 255u);
}

// A mask byte m meeting an incoming value v by mode: replace v, add the larger, subtract
// m scaled by the complement of v, intersect m scaled by v.
inline uint8_t combineCoverage(SelectionMode mode, uint8_t m, uint8_t v) {
    switch (mode) {
    case SelectionMode::Replace:
        return v;
    case SelectionMode::Add:
        return m > v ? m : v;
    case SelectionMode::Subtract:
        return multiplyCoverage(255u - v, m);
    case SelectionMode::Intersect:
        return multiplyCoverage(v, m);
    }
    return m;
}

} // namespace vesk
