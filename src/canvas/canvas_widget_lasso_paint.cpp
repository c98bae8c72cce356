// Lasso paint on the canvas: the widget's side of the tool's input, the live preview built in
// view space on a task of its own, and the commit whose fields are built on another task and
// whose shading runs on the main thread's call once the 4 ms poll sees the task finished.
// Main thread only; each task reads and writes only its job while it runs.

#include "canvas/canvas_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "settings/app_settings.h"
#include "brush/texture_asset.h"
#include "canvas/gpu_pane_renderer.h"
#include "document/document.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "render/canvas_renderer.h"
#include "tools/lasso_paint_bounds.h"
#include "tools/lasso_paint_math.h"

namespace vesk {

namespace {

// The floating slot of the renderer the preview is shown in.
constexpr int kLassoPreviewSlot = 32;
// Rebuilds wait this long while only the outline grows.
constexpr int64_t kRebuildIntervalMs = 30;
// Shape copies and the preview rectangle are kept within the widget grown by this much.
constexpr int kViewMargin = 2048;

// The valid() test must come first, as wait_for() on a future without a task is undefined
// behaviour. The zero timeout makes this a poll that never blocks the main thread.
bool ready(const std::future<void>& f) {
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Weighted sum of the components as they stand, with alpha forced to opaque. Pure red (1, 0, 0)
// becomes grey 0.2126, while white stays 1 because the weights add up to 1.
Colour maskGrey(Colour c) {
    const float g = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    return Colour{g, g, g, 1.0f};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Input

void CanvasWidget::syncLassoPaintModal() {
    // The tool holds the state of the shape; what is written here is a copy for the rest of the
    // widget. Every handler that changes the tool must therefore end with this call, or the copies
    // show the shape as it was.
    const LassoPaintInput& in = lassoPaintTool.input();
    modal.lassoPaint = in.active;
    modal.lassoPaintPending = lassoPaintTool.isClickMode();
    lassoPaint.active = in.active;
    lassoPaint.polygonMode = in.clickMode;
    lassoPaint.hasRubberBand = in.rubberBand;
    // An inactive tool publishes an empty outline, so no points of a finished or cancelled shape
    // stay behind.
    lassoPaint.points = in.active ? in.points : std::vector<Point2D>{};
    lassoPaint.carve = lassoPaintTool.draws().carve;
    lassoPaint.commitPending = lassoCommitPending;
}

Qt::KeyboardModifiers CanvasWidget::lassoPaintModifiers() const {
    // The pointer handlers keep the event's Shift and Control; the host adds held keys.
    Qt::KeyboardModifiers m = toolHost.modifiers();
    // An armed line counts as a held Shift, even when the host reports no such key.
    m.setFlag(Qt::ShiftModifier, m.testFlag(Qt::ShiftModifier) || lineArmed);
    return m;
}

void CanvasWidget::lassoPaintPress(const TabletInput& sample) {
    lassoPaintTool.press(sample, lassoPaintModifiers());
    syncLassoPaintModal();
}

void CanvasWidget::lassoPaintMove(const TabletInput& sample) {
    lassoPaintTool.move(sample, lassoPaintModifiers());
    syncLassoPaintModal();
}

void CanvasWidget::lassoPaintRelease(const TabletInput& sample) {
    lassoPaintTool.release(sample);
    syncLassoPaintModal();
}

void CanvasWidget::updateLassoPaintRubberBand(const TabletInput& sample) {
    lassoPaintTool.updateRubberBand(sample, lassoPaintModifiers());
    syncLassoPaintModal();
}

bool CanvasWidget::isNearLassoPaintStart(const TabletInput& sample) const {
    return lassoPaintTool.isNearStart(sample);
}

void CanvasWidget::finishLassoPaintShape(bool dropLastPoint) {
    lassoPaintTool.finishShape(dropLastPoint);
    syncLassoPaintModal();
}

void CanvasWidget::cancelLassoPaint() {
    lassoPaintTool.cancel();
    syncLassoPaintModal();
}

bool CanvasWidget::trimLassoPaintShape() {
    // Kept in a local because the sync has to run before returning, whether or not a point was
    // removed.
    const bool taken = lassoPaintTool.removeLastPoint();
    syncLassoPaintModal();
    return taken;
}

void CanvasWidget::lassoPaintProximityLost() {
    lassoPaintTool.proximityLost();
    syncLassoPaintModal();
}

void CanvasWidget::resetLassoPaint() {
    lassoPaintTool.reset();
    syncLassoPaintModal();
}

// Blocks until neither task is running. The preview goes first: collecting it stores an image, and
// applying the commit then clears that image. The other way round, an old preview could be left
// behind after the shape was painted.
void CanvasWidget::settleLassoPaint() {
    settleLassoPaintPreview();
    finishLassoPaintCommit();
}

void CanvasWidget::lassoPaintShapeOpened() {
    lassoPreviewValid = false;
    // The cached samples were read while an earlier shape was open, and that shape's commit may
    // have changed those pixels since.
    lassoSampleCache.invalidate();
    lassoRebuildTimer.restart();
    // One full interval in the past: with the timer just restarted, 0 - (-30) gives 30, which is
    // not below the interval, so the first build is not held back.
    lassoLastBuildMs = -kRebuildIntervalMs;
}

// Marks the preview as out of date. Without dropImage the old image stays on screen until a new
// build replaces it, which avoids a gap while the outline changes.
void CanvasWidget::lassoPaintOutlineChanged(bool dropImage) {
    lassoPreviewValid = false;
    // A build running now shows the outline as it was: it must not count as current.
    lassoPreviewStale = lassoPreviewPending;
    if (dropImage) {
        lassoPaint.previewImage = QImage();
        update();
    }
}

// Milliseconds on the clock that spaces the rebuilds. A clock set in lassoClock takes precedence;
// otherwise it is the time since the shape was opened, or 0 before the timer was ever started.
int64_t CanvasWidget::lassoPaintClockMs() const {
    if (lassoClock)
        return lassoClock();
    return lassoRebuildTimer.isValid() ? lassoRebuildTimer.elapsed() : 0;
}

// ---------------------------------------------------------------------------------------------
// Live preview

void CanvasWidget::collectLassoPaintPreview() {
    if (!lassoPreviewPending || !ready(lassoPreviewFuture))
        return;
    lassoPreviewFuture.get();
    lassoPaint.previewImage = std::move(lassoPreviewJob.result);
    lassoPreviewJob.result = QImage();
    // Corners, view and point count come from the job, not from the current state, since the view
    // may have moved and the outline grown while the task ran. They have to describe the image
    // they arrive with.
    lassoPreviewCorners = lassoPreviewJob.corners;
    lassoPreviewTransform = lassoPreviewJob.viewTransform;
    lassoPreviewPointCount = lassoPreviewJob.pointCount;
    QRectF placement;
    // QRectF's union ignores a rectangle of zero width and height, so each corner is given a tiny
    // size to make it count.
    for (const QPointF& p : lassoPreviewCorners)
        placement |= QRectF(p, QSizeF(1e-9, 1e-9));
    lassoPaint.previewPlacement = placement;
    // A stale image is still shown, but not as valid, so the next build call replaces it without
    // waiting for the interval.
    lassoPreviewValid = !lassoPreviewStale;
    lassoPreviewStale = false;
    // The interval runs from the collection of a result, not from the start of its task.
    lassoLastBuildMs = lassoPaintClockMs();
    lassoPreviewPending = false;
}

// Waits for a running build and collects it, after which the job is free for reuse.
void CanvasWidget::settleLassoPaintPreview() {
    if (!lassoPreviewPending)
        return;
    if (lassoPreviewFuture.valid())
        lassoPreviewFuture.wait();
    collectLassoPaintPreview();
}

// Fills the job's per-pixel arrays with what lies under the shape. It runs on the main thread
// because it reads the document, which the task must not touch. Each canvas pixel is read once and
// kept in the cache, which pays off when zoomed in, where many preview pixels fall on the same
// canvas pixel.
void CanvasWidget::sampleLassoPaintUnderPixels(const Document& doc, const QImage& mask, bool pickupAll,
                                               bool overWhite) {
    LassoPaintPreviewJob& job = lassoPreviewJob;
    LassoPaintSampleCache& cache = lassoSampleCache;
    TiledCanvas* target = doc.editTargetCanvas();
    const size_t n = size_t(job.width) * size_t(job.height);
    // An array that is not wanted stays empty, and the checks at the end of the loop rely on that.
    // Pixels skipped below keep the value 0.
    if (cache.hasColours())
        job.underColours.assign(n, 0u);
    if (cache.hasAlphas())
        job.underAlphas.assign(n, 0u);
    const int32_t tileSize = target ? target->tileSize() : 256;
    std::shared_ptr<Tile> tile;
    // Canvas coordinates are never negative by the time they are compared, so this key matches no
    // real tile and the first pixel always triggers a lookup. After that, the lookup is repeated
    // only when the tile changes.
    TileKey tileKey{INT32_MIN, INT32_MIN};
    for (int row = 0; row < job.height; ++row) {
        const uint8_t* line = mask.constScanLine(row);
        for (int column = 0; column < job.width; ++column) {
            // Pixels the shape does not touch are skipped; antialiased edge pixels are above 0 and
            // do get sampled.
            if (line[column] == 0)
                continue;
            // Flooring keeps -0.4 in pixel -1, which the range check rejects, where truncation
            // would put it in pixel 0. With an origin of 10.0625 and a step of 0.125, columns 0 to
            // 7 give x = 10 and column 8 gives 11.
            const int32_t x = lassoPaint::detail::floorToInt(job.originX + column * job.columnStepX +
                                                             row * job.rowStepX);
            const int32_t y = lassoPaint::detail::floorToInt(job.originY + column * job.columnStepY +
                                                             row * job.rowStepY);
            if (x < 0 || y < 0 || x >= job.canvasWidth || y >= job.canvasHeight || !cache.contains(x, y))
                continue;
            const size_t at = cache.indexOf(x, y);
            if (!cache.isSampled(at)) {
                uint32_t pixel = 0;
                if (target) {
                    // With tiles of 256, x = 300 lies in tile 1 at local column 44. Plain division
                    // is enough because x and y are not negative here.
                    const TileKey key{x / tileSize, y / tileSize};
                    if (!(key == tileKey)) {
                        tileKey = key;
                        tile = target->findTile(key.tx, key.ty);
                    }
                    if (tile && tile->isRgba8())
                        pixel = tile->pixel(x - key.tx * tileSize, y - key.ty * tileSize);
                }
                // The colour may come from all layers merged, but the alpha stored below is always
                // that of the edit target's own pixel: 0x80FF0000 >> 24 gives 128.
                uint32_t colour = pixel;
                if (cache.hasColours() && pickupAll)
                    colour = doc.layers->sampleMergedAt(x, y, overWhite, Colour{1.0f, 1.0f, 1.0f, 1.0f}, nullptr)
                                 .toRgba8();
                cache.store(at, colour, uint8_t(pixel >> 24));
            }
            const size_t i = size_t(row) * size_t(job.width) + size_t(column);
            if (!job.underColours.empty())
                job.underColours[i] = cache.colour(at);
            if (!job.underAlphas.empty())
                job.underAlphas[i] = cache.alpha(at);
        }
    }
}

// Starts a new build when one is needed and possible. The return value says whether there is an
// image to show, which may be an older one; false also covers settings and shapes that have no
// preview.
bool CanvasWidget::buildLassoPaintPreview() {
    Document* doc = sourceDocument();
    const LassoPaintInput& in = lassoPaintTool.input();
    if (!doc || in.points.size() < 3)
        return false;
    // A finished task is collected first, so its image can pass the check below and its job can be
    // reused in this same call.
    collectLassoPaintPreview();

    const QTransform view = viewTransform();
    // A changed view always forces a rebuild, while added points wait for the interval. With the
    // last result collected at 1000 ms, a point added at 1020 ms keeps the old image (20 < 30),
    // and at 1030 ms a build starts.
    if (lassoPreviewValid && lassoPreviewTransform == view &&
        (lassoPreviewPointCount == int(in.points.size()) ||
         lassoPaintClockMs() - lassoLastBuildMs < kRebuildIntervalMs))
        return true;
    // The running task works on lassoPreviewJob itself, so nothing below this line may run until
    // it has been collected.
    if (lassoPreviewPending)
        return !lassoPaint.previewImage.isNull();
    bool invertible = false;
    const QTransform inverse = view.inverted(&invertible);
    if (!invertible)
        return false;

    // Shape copies: every wrap-around offset whose outline reaches near the widget.
    const int32_t W = doc->width(), H = doc->height();
    const Rect bounds = geometry::boundsOfPoints(in.points, Rect{0, 0, W, H});
    const std::vector<Point2D> offsets = seamless::repeatOffsets(doc->wrapAround, W, H, bounds);
    const QRectF area = QRectF(rect()).adjusted(-kViewMargin, -kViewMargin, kViewMargin, kViewMargin);
    std::vector<QPolygonF> copies;
    std::vector<Point2D> kept;
    QRectF united;
    for (const Point2D& o : offsets) {
        QPolygonF copy;
        copy.reserve(qsizetype(in.points.size()));
        for (const Point2D& p : in.points)
            copy << view.map(QPointF(double(p.x) + o.x, double(p.y) + o.y));
        const QRectF box = copy.boundingRect();
        // A perfectly straight outline has a box without width or height, which QRectF never
        // reports as intersecting. The tiny growth lets it through.
        if (!box.adjusted(0, 0, 1e-9, 1e-9).intersects(area))
            continue;
        united |= box;
        copies.push_back(std::move(copy));
        kept.push_back(o);
    }
    if (copies.empty())
        return false;
    // Rounded outwards with one unit to spare for the antialiased edge, then cut to the area: a
    // shape from 10.4 to 20.2 gives 9 to 22.
    const double left = std::max(std::floor(united.left()) - 1.0, area.left());
    const double top = std::max(std::floor(united.top()) - 1.0, area.top());
    const double right = std::min(std::ceil(united.right()) + 1.0, area.right());
    const double bottom = std::min(std::ceil(united.bottom()) + 1.0, area.bottom());
    // Written as negated comparisons so that NaN coordinates also end here.
    if (!(right > left) || !(bottom > top) || right - left > 1e6 || bottom - top > 1e6)
        return false;

    LassoPaintSettings settings = currentLassoPaintSettings();
    std::shared_ptr<const TextureAsset> fillTexture, alphaTexture;
    lassoPaintTextures(settings, fillTexture, alphaTexture);
    const bool textured = fillTexture && fillTexture->hasPixels();
    // As the commit paints it: with no texture to hand a texture fill is flat and a slice fan noise.
    if (!textured) {
        if (settings.fill == 1)
            settings.fill = 0;
        else if (settings.fill == 2 && settings.fanSource == 1)
            settings.fanSource = 0;
    }
    // With neither fill nor stroke there is nothing to draw.
    if (!settings.fillShape && !settings.strokeShape)
        return false;
    const LassoShapeDraws& draws = lassoPaintTool.draws();
    settings.carve = draws.carve;
    Colour foreground = brushEngine.foregroundColour, background = brushEngine.backgroundColour;
    if (doc->targetIsMask()) {
        foreground = maskGrey(foreground);
        background = maskGrey(background);
    }
    const bool locked = doc->activeLayerAlphaLocked();
    if (settings.carve && locked)
        return false;
    const bool colourWanted = settings.pickup > 0.0f || settings.layerBlend != 0;
    bool colourEffects = false, alphasWanted = false, coloursWanted = false;
    // Carving uses no colours or alphas from below, so the sampling is skipped altogether.
    if (!settings.carve) {
        alphasWanted = locked || settings.behind;
        coloursWanted = colourWanted;
        colourEffects = alphasWanted || colourWanted;
    }

    const double dpr = devicePixelRatioF();
    const double rw = right - left, rh = bottom - top;
    // The image is sized in device pixels: 400 view units at a ratio of 1.5 give 600 pixels. At
    // least one pixel is kept in each direction.
    const int width = std::max(1, int(std::lround(rw * dpr)));
    const int height = std::max(1, int(std::lround(rh * dpr)));
    QImage mask(width, height, QImage::Format_Grayscale8);
    if (mask.isNull())
        return false;
    mask.fill(0);
    {
        // The block ends the painter before the mask is read for sampling and moved into the job.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255));
        // Scaling is set before the translation, so a point p lands at (p - left) * dpr. The
        // pressure points further down use the same formula and must stay in step with it.
        painter.scale(dpr, dpr);
        painter.translate(-left, -top);
        // Winding fill keeps the inside of a loop that overlaps itself in the same direction
        // filled, where the odd-even rule would leave a hole.
        for (const QPolygonF& copy : copies)
            painter.drawPolygon(copy, Qt::WindingFill);
    }

    LassoPaintPreviewJob& job = lassoPreviewJob;
    // Starting from an empty job keeps arrays of an earlier build, such as a selection or
    // pressures, from leaking into this one.
    job = LassoPaintPreviewJob{};
    job.width = width;
    job.height = height;
    job.devicePixelRatio = dpr;
    const QPointF corner(left, top);
    // Samples are taken at pixel centres, hence the half pixel. The steps are differences between
    // mapped points, so they hold for rotated views too. At zoom 4 and a ratio of 2, one device
    // pixel is 0.5 view units, or 0.125 canvas pixels, per column.
    const QPointF o = inverse.map(corner + QPointF(0.5 / dpr, 0.5 / dpr));
    const QPointF c0 = inverse.map(corner);
    const QPointF cx = inverse.map(corner + QPointF(1.0 / dpr, 0.0)) - c0;
    const QPointF cy = inverse.map(corner + QPointF(0.0, 1.0 / dpr)) - c0;
    job.originX = o.x();
    job.originY = o.y();
    job.columnStepX = cx.x();
    job.columnStepY = cx.y();
    job.rowStepX = cy.x();
    job.rowStepY = cy.y();
    job.canvasWidth = W;
    job.canvasHeight = H;
    job.settings = settings;
    job.foreground = foreground;
    job.background = background;
    job.fillTexture = std::move(fillTexture);
    job.alphaTexture = std::move(alphaTexture);
    // Must read job.fillTexture, as the local pointer was moved from just above. Without pixels
    // the frame is built for a 1 by 1 texture.
    job.frame =
        lassoPaint::textureFrame(settings, in.firstPoint, textured ? job.fillTexture->width : 1,
                                 textured ? job.fillTexture->height : 1, draws.offsetFractionX,
                                 draws.offsetFractionY, draws.rotationFraction, draws.seed, in.points);
    // Canvas positions in the order top left, top right, bottom right, bottom left. Being on the
    // canvas, they keep the image in place when the view moves before the next build.
    job.corners = {inverse.map(corner), inverse.map(QPointF(right, top)), inverse.map(QPointF(right, bottom)),
                   inverse.map(QPointF(left, bottom))};
    if (doc->hasSelection()) {
        // The canvas area the preview can reach, so the copy stays as small as the view.
        double minX = job.corners[0].x(), maxX = minX, minY = job.corners[0].y(), maxY = minY;
        for (const QPointF& p : job.corners) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
        // One spare pixel on each side, with an exclusive end: a reach from 10.3 to 20.7 gives 9
        // to 22, so columns 9 to 21 are copied.
        const int32_t sx0 = std::clamp<int32_t>(lassoPaint::detail::floorToInt(minX) - 1, 0, W);
        const int32_t sy0 = std::clamp<int32_t>(lassoPaint::detail::floorToInt(minY) - 1, 0, H);
        const int32_t sx1 = std::clamp<int32_t>(lassoPaint::detail::floorToInt(maxX) + 2, 0, W);
        const int32_t sy1 = std::clamp<int32_t>(lassoPaint::detail::floorToInt(maxY) + 2, 0, H);
        const Selection& sel = *doc->selection;
        // The copy below computes row offsets with W, so a selection of another size cannot be
        // read this way.
        if (sx1 > sx0 && sy1 > sy0 && sel.width() == W && sel.height() == H) {
            job.selectionRect = Rect{sx0, sy0, sx1 - sx0, sy1 - sy0};
            const std::vector<uint8_t>& bytes = sel.mask();
            job.selection.resize(size_t(sx1 - sx0) * size_t(sy1 - sy0));
            for (int32_t y = sy0; y < sy1; ++y)
                std::copy_n(bytes.begin() + ptrdiff_t(size_t(y) * size_t(W) + size_t(sx0)), sx1 - sx0,
                            job.selection.begin() + ptrdiff_t(size_t(y - sy0) * size_t(sx1 - sx0)));
        } else {
            job.selectionRect = Rect{0, 0, 1, 1};
            job.selection.assign(1, 0); // nothing of the selection is in reach: nothing shows
        }
    }

    if (colourEffects) {
        const bool pickupAll = sampleAllLayers && settings.pickup > 0.0f;
        const bool overWhite = AppSettings::instance().blendSamplesBackground();
        // The key records which kind of samples are held, so that merged colours are not mistaken
        // for those of the target layer.
        lassoSampleCache.prepare(lassoPaint::shapeRectInCanvas(in.points, W, H),
                                 LassoPaintSampleCache::Key{pickupAll, overWhite, coloursWanted, alphasWanted}, W, H);
        if (!lassoSampleCache.isValid())
            return false;
        job.canvasWidth = W;
        sampleLassoPaintUnderPixels(*doc, mask, pickupAll, overWhite);
    }
    job.colourEffects = colourEffects;

    // Pressures are used only when there is exactly one per point. They are repeated for each copy
    // of the outline, so that both arrays keep matching index by index.
    if (lassoPaint::pressureShows(settings) && in.pressures.size() == in.points.size()) {
        for (const QPolygonF& copy : copies) {
            for (const QPointF& p : copy)
                job.pressurePoints.push_back(Point2D{float((p.x() - left) * dpr), float((p.y() - top) * dpr)});
            job.pressures.insert(job.pressures.end(), in.pressures.begin(), in.pressures.end());
        }
    }
    // Moved only now, because the sampling above still needed the mask.
    job.mask = std::move(mask);
    job.offsets = std::move(kept);
    job.shapeBounds = bounds;
    job.viewTransform = view;
    job.pointCount = int(in.points.size());

    lassoPreviewPending = true;
    // The captured reference leads to the member lassoPreviewJob, not to a local, so it stays
    // valid after this function returns.
    lassoPreviewFuture = std::async(std::launch::async, [&job] { lassoPaint::previewTask(job); });
    return !lassoPaint.previewImage.isNull();
}

// Hands the latest image to the renderer. While the tool is active it also drives the rebuilds;
// after that, the last image stays up until the pending commit has been applied, so the shape does
// not vanish in between.
void CanvasWidget::showLassoPaintPreview() {
    Document* doc = sourceDocument();
    if (!currentRenderer || !doc)
        return;
    if (lassoPaintTool.isActive()) {
        const bool built = buildLassoPaintPreview();
        if (lassoPreviewPending)
            update(); // the next frame collects the task
        if (!built)
            return;
    } else if (!lassoCommitPending) {
        return;
    }
    const QImage& image = lassoPaint.previewImage;
    if (image.isNull())
        return;
    const int32_t targetId = doc->editTargetId();
    if (targetId < 0 || targetId == kEditTargetQuickMask || (targetId & kEditTargetMaskBit) != 0)
        return; // masks show the preview through the quick-mask overlay, or not at all
    if (!doc->layers->contains(targetId) || !doc->layers->isShown(targetId))
        return;
    auto* gpuPane = dynamic_cast<GpuPaneRenderer*>(currentRenderer);
    if (!gpuPane)
        return;
    // The image's cache key changes when its contents do, which lets a new preview be told apart
    // from one already handed over.
    gpuPane->gpu().setFloatingLayer(image.constBits(), image.width(), image.height(), quint64(image.cacheKey()),
                                    lassoPreviewCorners.data(), targetId, 1.0f, kLassoPreviewSlot, true,
                                    lassoPaint.carve);
}

// Looks up only the textures the settings use. Both outputs are cleared first, so null reliably
// means that there is none.
void CanvasWidget::lassoPaintTextures(const LassoPaintSettings& settings,
                                      std::shared_ptr<const TextureAsset>& fill,
                                      std::shared_ptr<const TextureAsset>& alpha) const {
    fill.reset();
    alpha.reset();
    if (!toolOptionsSource)
        return;
    if (settings.fill == 1 || (settings.fill == 2 && settings.fanSource != 0))
        fill = toolOptionsSource->lassoPaintTexture(false);
    if ((settings.textureAlpha == 3 || settings.textureAlpha == 4) && !settings.alphaTextureUuid.empty())
        alpha = toolOptionsSource->lassoPaintTexture(true);
}

// ---------------------------------------------------------------------------------------------
// Commit

void CanvasWidget::commitLassoPaint(const std::vector<Point2D>& points, Point2D firstPoint) {
    Document* doc = sourceDocument();
    if (!doc)
        return;
    LassoPaintCommitJob& job = lassoCommitJob;
    job = LassoPaintCommitJob{};
    const LassoPaintSettings settings = currentLassoPaintSettings();
    lassoPaintTextures(settings, job.fillTexture, job.alphaTexture);
    if (!lassoPaint::prepareCommit(*doc, points, lassoPaintTool.input().pressures, firstPoint, settings,
                                   lassoPaintTool.draws(), brushEngine.foregroundColour,
                                   brushEngine.backgroundColour, challengeClockMs(), job)) {
        // Nothing will be painted, so the preview is removed at once instead of waiting for a
        // commit to clear it.
        lassoPaintOutlineChanged(true);
        return;
    }
    lassoCommitPending = true;
    lassoCommitFuture = std::async(std::launch::async, [&job] { lassoPaint::commitTask(job); });
    // Created and connected once, then reused; a second connection would poll twice per tick. The
    // widget owns the timer as its parent.
    if (!lassoCommitPoll) {
        lassoCommitPoll = new QTimer(this);
        lassoCommitPoll->setInterval(4);
        connect(lassoCommitPoll, &QTimer::timeout, this, &CanvasWidget::pollLassoPaintCommit);
    }
    lassoCommitPoll->start();
    syncLassoPaintModal();
}

void CanvasWidget::pollLassoPaintCommit() {
    // The commit may already have been applied by finishLassoPaintCommit(), in which case only the
    // timer is left to stop.
    if (!lassoCommitPending) {
        if (lassoCommitPoll)
            lassoCommitPoll->stop();
        return;
    }
    if (!ready(lassoCommitFuture))
        return;
    applyLassoPaintResult();
}

// Applies a pending commit right away, blocking until its task is done, for callers that cannot
// wait for the poll.
void CanvasWidget::finishLassoPaintCommit() {
    if (!lassoCommitPending)
        return;
    if (lassoCommitFuture.valid())
        lassoCommitFuture.wait();
    applyLassoPaintResult();
}

void CanvasWidget::applyLassoPaintResult() {
    bool taskFailed = false;
    if (lassoCommitFuture.valid()) {
        try {
            // get() rethrows whatever the task threw, and leaves the future invalid.
            lassoCommitFuture.get();
        } catch (const std::exception&) {
            taskFailed = true; // out of memory building the fields: the shape paints nothing
        }
    }
    // Cleared before any signal is emitted, so a slot that settles the lasso finds nothing pending
    // and does not apply the same job again.
    lassoCommitPending = false;
    if (lassoCommitPoll)
        lassoCommitPoll->stop();
    Document* doc = sourceDocument();
    if (doc && !taskFailed) {
        LassoCommitOptions options;
        options.pickupAllLayers = sampleAllLayers;
        options.blendOverWhite = AppSettings::instance().blendSamplesBackground();
        // Pixels already sampled for the preview are offered to the commit through the same cache.
        options.cache = &lassoSampleCache;
        options.threads = lassoCommitThreads;
        options.nowMs = toolHost.nowMs();
        const LassoCommitResult r = lassoPaint::applyCommit(*doc, lassoCommitJob, options, StatsStore::instance());
        if (r.applied) {
            invalidateCanvasCaches(r.canvas);
            if (r.maskTarget)
                emit maskChanged();
            emit strokeCompleted();
        }
    }
    // Reached on failure as well: the job's buffers and textures are released, and the preview
    // goes in the same step in which the painted result appears.
    lassoCommitJob = LassoPaintCommitJob{};
    lassoPreviewValid = false;
    lassoPaint.previewImage = QImage();
    syncLassoPaintModal();
    update();
}

} // namespace vesk
