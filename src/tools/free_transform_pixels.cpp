// The tile work of a Free Transform: lifting the pixels out, writing the transformed ones back
// over what stayed behind, and the one-shot flips and quarter turns. Main thread only.
#include "tools/free_transform_state.h"

#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "tools/transform_resampler.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

namespace {

// Rounds to the nearest byte instead of cutting off: 0.5 becomes 127.5 + 0.5 = 128. Values outside
// 0 to 1 are clamped first, so the conversion cannot wrap.
inline uint8_t unitToByte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Brightness of an RGBA pixel from 0 to 1, taken from the stored bytes as they are. The weights
// add up to 1, so white gives 1; the alpha byte is not looked at.
inline float luma(const uint8_t* p) {
    return (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255.0f;
}

// Division that rounds down for negative a too, for a positive s. Plain division rounds towards
// zero and would put canvas pixel -1 into tile 0; here, with s 256, -1 and -256 give -1 and -257
// gives -2.
int64_t floorDiv(int64_t a, int64_t s) {
    return a >= 0 ? a / s : -((-a + s - 1) / s);
}

bool finite(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// The pixels of image (placed at x, y) that fall into tile (tx, ty): canvas columns
// [cx0, cx1) and rows [cy0, cy1).
struct TileSpan {
    int64_t cx0, cy0, cx1, cy1;
};

// Intersects the image rectangle with one tile. With s 256, an image at x 200 that is 100 wide
// covers columns [256, 300) of tile 1. Where the two do not meet, the start is not below the end,
// and loops over the span do not run.
TileSpan spanOf(int64_t tx, int64_t ty, int64_t s, int64_t x, int64_t y, int64_t w, int64_t h) {
    return {std::max(x, tx * s), std::max(y, ty * s), std::min(x + w, tx * s + s), std::min(y + h, ty * s + s)};
}

// Lets compositeImage find out whether a missing tile is worth creating; it stops at the first
// pixel whose alpha byte is not 0.
bool anyAlpha(const QImage& image, const TileSpan& span, int64_t x, int64_t y) {
    for (int64_t cy = span.cy0; cy < span.cy1; ++cy) {
        const uint8_t* row = image.constScanLine(int(cy - y));
        for (int64_t cx = span.cx0; cx < span.cx1; ++cx)
            if (row[(cx - x) * 4 + 3])
                return true;
    }
    return false;
}

} // namespace

// Works in two passes: saveTilesUnder records the tiles under the bounds, then the loop over those
// records moves the covered pixels from each tile into sourceImage. A tile that was absent when
// saved has nothing to lift.
bool FreeTransformState::captureSource(TiledCanvas& canvas, const Selection* selection, const Rect& bounds) {
    if (bounds.isEmpty())
        return false;
    QImage image(bounds.width, bounds.height, QImage::Format_RGBA8888);
    // The image is tried in a local before any member changes, so a failed allocation leaves the
    // state and its saved tiles as they were.
    if (image.isNull())
        return false;
    image.fill(0);
    liftedThroughSelection = selection != nullptr;
    box.setSourceRect(bounds);
    sourceImage = image;
    savedTiles.clear();
    savedKeys.clear();
    // Has to run before the first pixel is cleared, since the records must hold the tiles as they
    // were before the lift. It also fills savedTiles, which the loop below walks.
    saveTilesUnder(canvas, bounds);

    const uint8_t* mask = nullptr;
    int64_t maskW = 0, maskH = 0;
    // A selection without bytes leaves mask null, which makes f 0 everywhere and lifts nothing. No
    // selection at all is the opposite case: f stays 255 and everything under the bounds is
    // lifted.
    if (selection && selection->hasBytes()) {
        mask = selection->mask().data();
        maskW = selection->width();
        maskH = selection->height();
    }
    // The local image still shares its pixels with sourceImage, so bits() detaches here. The
    // pointer is taken once, after the assignment, and stays good because sourceImage is not
    // copied again in this method.
    uint8_t* out = sourceImage.bits();
    const qsizetype outStride = sourceImage.bytesPerLine();
    const int64_t s = canvas.tileSize();
    for (const TileRecord& record : savedTiles) {
        if (!record.present)
            continue;
        const std::shared_ptr<Tile> tile = canvas.findTile(record.key.tx, record.key.ty);
        if (!tile || !tile->isRgba8())
            continue;
        const TileSpan span = spanOf(record.key.tx, record.key.ty, s, bounds.x, bounds.y, bounds.width, bounds.height);
        uint8_t* bytes = tile->pixelsForRead();
        bool writable = false, wrote = false;
        for (int64_t cy = span.cy0; cy < span.cy1; ++cy) {
            for (int64_t cx = span.cx0; cx < span.cx1; ++cx) {
                uint8_t f = 255;
                if (selection)
                    f = (mask && cx >= 0 && cy >= 0 && cx < maskW && cy < maskH) ? mask[cy * maskW + cx] : 0;
                if (f == 0)
                    continue;
                uint8_t* p = bytes + ((cy - record.key.ty * s) * s + (cx - record.key.tx * s)) * 4;
                uint32_t packed;
                std::memcpy(&packed, p, 4);
                if (packed == 0)
                    continue;
                const float coverage = f / 255.0f;
                const float alpha = p[3] / 255.0f;
                uint8_t* lifted = out + outStride * (cy - bounds.y) + (cx - bounds.x) * 4;
                // The lifted copy is taken before the tile's pixel changes. Colour bytes go over
                // as they are and only the alpha is weighted: with f 128 and alpha 200 the copy
                // gets 100 and the canvas keeps 100.
                std::memcpy(lifted, p, 4);
                if (f < 255)
                    lifted[3] = unitToByte(alpha * coverage);
                if (!writable) {
                    bytes = tile->pixelsForWrite(); // settles a pending save hand-off
                    // bytes may now point elsewhere, so p is worked out again; the old p came from
                    // the read pointer. This happens at the first pixel that really changes, so a
                    // tile with nothing to lift is not opened for writing.
                    p = bytes + ((cy - record.key.ty * s) * s + (cx - record.key.tx * s)) * 4;
                    writable = true;
                }
                if (f < 253) {
                    const float left = (1.0f - coverage) * alpha;
                    if (left < 0.001f)
                        std::memset(p, 0, 4);
                    else
                        p[3] = unitToByte(left);
                } else {
                    std::memset(p, 0, 4);
                }
                wrote = true;
            }
        }
        // One record per tile after all its pixels, and none for a tile that was only read.
        if (wrote)
            tile->recordWrite();
    }
    return true;
}

// Picks one of two roads: the resampler for a warp or a fractional move, the painter for the rest.
// Both end the same way, with saveTilesUnder for the result's rectangle and then compositeImage,
// and the size checks come before either touches the canvas.
bool FreeTransformState::renderInto(TiledCanvas& canvas) {
    if (sourceImage.isNull())
        return true;
    const Rect area = workingArea(canvas);
    // Qt's painter puts a pure translation down on whole pixels, so a layer nudged by a
    // fraction would land snapped while the preview showed it blended: such moves go through
    // the resampler, which at rest is the inverse mapping with bilinear taps.
    const QTransform mappingNow = toQTransform();
    // Maps source pixels to canvas pixels, so its dx and dy are the move itself. A pure move by
    // 10.5 goes to the resampler and one by 10 to the painter; scaled or turned boxes have a
    // higher type and fail the test.
    QTransform pixelMap;
    const bool fractionalMove =
        QTransform::quadToQuad(box.localRectPolygon(), box.cornerPolygon(), pixelMap) &&
        pixelMap.type() <= QTransform::TxTranslate &&
        (std::abs(pixelMap.dx() - std::round(pixelMap.dx())) > 1e-6 ||
         std::abs(pixelMap.dy() - std::round(pixelMap.dy())) > 1e-6);
    if (hasWarp() || fractionalMove) {
        QTransform toUnit;
        if (!box.canvasToUnit(toUnit))
            return true; // a degenerate quad renders nothing
        TransformResampler::Options options;
        options.clip = &area;
        TransformResampler::Status status = TransformResampler::Status::Empty;
        int32_t x = 0, y = 0;
        const QImage image = TransformResampler::resample(warp, sourceImage, mappingNow, x, y, options, &status);
        if (status == TransformResampler::Status::TooLarge)
            return false;
        // An empty image with any status but TooLarge means there is nothing to put down, which
        // counts as success.
        if (image.isNull())
            return true;
        saveTilesUnder(canvas, Rect{x, y, image.width(), image.height()});
        compositeImage(canvas, image, x, y);
        return true;
    }

    // The plain road: one smooth painter pass into the corners' bounding box, cut to the
    // working area. Sizes are in doubles until they are known to fit.
    for (const QPointF& c : box.corners)
        if (!finite(c))
            return true;
    double left = box.corners[0].x(), right = left, top = box.corners[0].y(), bottom = top;
    for (const QPointF& c : box.corners) {
        left = std::min(left, c.x());
        right = std::max(right, c.x());
        top = std::min(top, c.y());
        bottom = std::max(bottom, c.y());
    }
    // Room for every touched pixel plus one spare column and row. With corners from 3.2 to 9.5, x0
    // is 3 and x1 is 11, so columns 3 to 10 are painted.
    const double x0 = std::floor(left), y0 = std::floor(top);
    const double x1 = std::ceil(right) + 1, y1 = std::ceil(bottom) + 1; // exclusive
    const double cx0 = std::max(x0, double(area.x)), cy0 = std::max(y0, double(area.y));
    const double cx1 = std::min(x1, double(area.x) + area.width), cy1 = std::min(y1, double(area.y) + area.height);
    if (!(cx1 > cx0) || !(cy1 > cy0))
        return true; // wholly outside the working area
    // Multiplied as doubles, because the product of two large sides would not fit an int32. The
    // casts that follow are in range since the rectangle was cut to the working area.
    if ((cx1 - cx0) * (cy1 - cy0) > double(TransformResampler::kMaxPixels))
        return false;
    const int32_t ox = int32_t(cx0), oy = int32_t(cy0);
    const int32_t w = int32_t(cx1 - cx0), h = int32_t(cy1 - cy0);

    QPolygonF target = box.cornerPolygon();
    // Shifts the corners so that canvas point (ox, oy) becomes (0, 0) of the working image; the
    // same ox and oy place the result again in compositeImage.
    target.translate(-ox, -oy);
    QTransform mapping;
    if (!QTransform::quadToQuad(box.localRectPolygon(), target, mapping))
        return true;
    // Premultiplied while painting, so that smoothing does not mix in the colour of transparent
    // pixels. It is converted back afterwards because compositeImage expects straight alpha.
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return false;
    image.fill(0);
    {
        // The block ends the painter before the image is converted; an image must not be replaced
        // while a painter is active on it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setTransform(mapping);
        painter.drawImage(QPointF(0, 0), sourceImage);
    }
    image.convertTo(QImage::Format_RGBA8888);
    saveTilesUnder(canvas, Rect{ox, oy, w, h});
    compositeImage(canvas, image, ox, oy);
    return true;
}

// Visits each tile the image overlaps and blends pixel by pixel in 8 bits, after giving up on a
// half-float canvas. The caller's order matters: a tile written here without saveTilesUnder before
// it could not be restored.
void FreeTransformState::compositeImage(TiledCanvas& canvas, const QImage& imageIn, int32_t x, int32_t y) {
    if (imageIn.isNull() || canvas.format() == uint8_t(TileFormat::RgbaHalf))
        return;
    const QImage image = toRgba8888(imageIn);
    const int64_t s = canvas.tileSize();
    const int64_t w = image.width(), h = image.height();
    // Tile indices are inclusive at both ends, hence the -1 for the last pixel. With s 256, an
    // image at x -10 that is 20 wide reaches from tile -1 to tile 0.
    const int64_t tx0 = floorDiv(x, s), ty0 = floorDiv(y, s);
    const int64_t tx1 = floorDiv(x + w - 1, s), ty1 = floorDiv(y + h - 1, s);
    const bool normal = floatBlendMode == BlendMode::Normal;
    for (int64_t ty = ty0; ty <= ty1; ++ty) {
        for (int64_t tx = tx0; tx <= tx1; ++tx) {
            const TileSpan span = spanOf(tx, ty, s, x, y, w, h);
            if (span.cx0 >= span.cx1 || span.cy0 >= span.cy1)
                continue;
            std::shared_ptr<Tile> tile = canvas.findTile(int32_t(tx), int32_t(ty));
            if (!tile) {
                // Tiles are made only where something lands.
                if (!anyAlpha(image, span, x, y))
                    continue;
                tile = canvas.tileAt(int32_t(tx), int32_t(ty));
                canvas.trimChangeLog();
            }
            if (!tile->isRgba8())
                continue;
            uint8_t* bytes = nullptr;
            for (int64_t cy = span.cy0; cy < span.cy1; ++cy) {
                const uint8_t* src = image.constScanLine(int(cy - y));
                for (int64_t cx = span.cx0; cx < span.cx1; ++cx) {
                    const uint8_t* sp = src + (cx - x) * 4;
                    if (sp[3] == 0)
                        continue;
                    // The write gate is opened at the first pixel that is not fully transparent.
                    // bytes still being null after the loops therefore means the tile was not
                    // touched and needs no recordWrite.
                    if (!bytes)
                        bytes = tile->pixelsForWrite();
                    uint8_t* d = bytes + ((cy - ty * s) * s + (cx - tx * s)) * 4;
                    const float sa = sp[3] / 255.0f;
                    const float da = d[3] / 255.0f;
                    if (normal) {
                        // Source-over for straight alpha, where the colour sum is divided by the
                        // resulting alpha. Over an empty pixel kd is 0 and ks is 1/255, so the
                        // source colour arrives unchanged; white at alpha 128 over opaque black
                        // gives 128.
                        const float ao = da * (1 - sa) + sa;
                        if (ao <= 0)
                            continue;
                        const float kd = da * (1 - sa) / ao / 255.0f, ks = sa / ao / 255.0f;
                        for (int c = 0; c < 3; ++c)
                            d[c] = unitToByte(d[c] * kd + sp[c] * ks);
                        d[3] = unitToByte(std::min(ao, 1.0f));
                    } else {
                        // Weighting by da makes a transparent destination count as black. The
                        // blended grey b is then mixed in by the source alpha: dl 0.2, b 1 and sa
                        // 0.5 give 0.6, stored as 153 in an opaque pixel.
                        const float dl = luma(d) * da;
                        const float sl = luma(sp);
                        const float b = blendColour(floatBlendMode, Colour{sl, sl, sl, 1.0f}, Colour{dl, dl, dl, 1.0f}).r;
                        const uint8_t v = unitToByte(dl + (b - dl) * sa);
                        d[0] = d[1] = d[2] = v;
                        d[3] = 255;
                    }
                }
            }
            if (bytes)
                tile->recordWrite();
        }
    }
}

// horizontal swaps left and right, otherwise top and bottom are swapped. The size does not change,
// so the result goes back to the source rectangle's own corner.
void FreeTransformState::flipInto(TiledCanvas& canvas, bool horizontal) {
    if (sourceImage.isNull())
        return;
    const QImage image = sourceImage.mirrored(horizontal, !horizontal);
    const int32_t x = int32_t(std::lround(box.sourceRect.x()));
    const int32_t y = int32_t(std::lround(box.sourceRect.y()));
    saveTilesUnder(canvas, Rect{x, y, image.width(), image.height()});
    compositeImage(canvas, image, x, y);
}

void FreeTransformState::rotateInto(TiledCanvas& canvas, int quarters) {
    // The remainder of a negative number is negative in C++, so 4 is added and the remainder taken
    // again: -1 becomes 3, one turn anticlockwise.
    const int k = ((quarters % 4) + 4) % 4;
    if (k == 0 || sourceImage.isNull())
        return;
    const QImage source = toRgba8888(sourceImage);
    const int sw = source.width(), sh = source.height();
    // A quarter turn swaps width and height; a half turn keeps them.
    const int ow = k == 2 ? sw : sh, oh = k == 2 ? sh : sw;
    QImage image(ow, oh, QImage::Format_RGBA8888);
    if (image.isNull())
        return;
    for (int sy = 0; sy < sh; ++sy) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(source.constScanLine(sy));
        for (int sx = 0; sx < sw; ++sx) {
            // Clockwise on screen, y pointing down.
            int dx = 0, dy = 0;
            // In a source 3 wide and 2 high, k 1 sends the top-left pixel (0, 0) to (1, 0), the
            // top right of the 2 by 3 result, and (2, 1) to (0, 2).
            if (k == 1) {
                dx = sh - 1 - sy;
                dy = sx;
            } else if (k == 2) {
                dx = sw - 1 - sx;
                dy = sh - 1 - sy;
            } else {
                dx = sy;
                dy = sw - 1 - sx;
            }
            reinterpret_cast<uint32_t*>(image.scanLine(dy))[dx] = row[sx];
        }
    }
    // Keeps the centre in place. When the sides differ by an odd number the exact corner falls on
    // a half pixel and lround moves it away from zero: a 3 by 2 source at (10, 20) gives 10.5 and
    // 19.5, so the result starts at (11, 20).
    const int32_t x = int32_t(std::lround(box.sourceRect.width() * 0.5 + box.sourceRect.x() - ow * 0.5));
    const int32_t y = int32_t(std::lround(box.sourceRect.height() * 0.5 + box.sourceRect.y() - oh * 0.5));
    saveTilesUnder(canvas, Rect{x, y, ow, oh});
    compositeImage(canvas, image, x, y);
}

} // namespace vesk
