// What the painting shows while the filter dialog is open: the destructive preview written into
// the edit target (GPU runner or CPU), and the texture overlay of textured filters.
#include "ui/filters/filter_dialog.h"

#include "brush/texture_asset.h"
#include "canvas/canvas_widget.h"
#include "canvas/pane_renderer.h"
#include "commands/filter_row_plan.h"
#include "commands/luma_greyscale.h"
#include "core/parallel_for.h"
#include "document/document.h"
#include "document/layers/layer_canvas_ops.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "platform/gpu_adapters.h"
#include "platform/stroke_road.h"
#include "render/filter_gpu.h"
#include "ui/widgets/run_on_worker.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace vesk {

namespace {

// The function-local static is built on first use, so a caller during start-up never meets an
// unconstructed preparer. All dialogs share this one object, and it comes back by reference so
// that setGpuPreparer can assign to it.
FilterDialog::GpuPreparer& gpuPreparer() {
    static FilterDialog::GpuPreparer preparer;
    return preparer;
}

} // namespace

// Affects only dialogs whose setUpPreview runs later; an empty preparer switches the extra step
// off again.
void FilterDialog::setGpuPreparer(GpuPreparer preparer) {
    gpuPreparer() = std::move(preparer);
}

bool FilterDialog::gpuReady() const {
    return gpu_ && gpu_->ready();
}

// The work runs in either case. Without an initialised canvas it simply runs with no context made
// current, so work that needs GL must be guarded by the caller. Calls must not nest: the inner
// doneCurrent would leave the rest of the outer work without a context.
void FilterDialog::withCanvasContext(const std::function<void()>& work) {
    const bool gl = canvas_ && canvas_->isGlInitialised();
    if (gl)
        canvas_->makeCurrent();
    work();
    if (gl)
        canvas_->doneCurrent();
}

// gpu_ is null after either branch, so a second call does nothing.
void FilterDialog::deleteGpu() {
    if (!gpu_)
        return;
    // The runner's programs and textures belong to the canvas's context.
    if (canvas_ && canvas_->isGlInitialised()) {
        withCanvasContext([this] { gpu_.reset(); });
    } else {
        // Without that context there is nothing of it to delete; the runner only forgets.
        (void)gpu_.release();
    }
}

// Captures the tiles and the source image before anything is filtered. Each later preview starts
// from these two, never from the previous result, so previews do not pile up.
void FilterDialog::setUpPreview() {
    region_ = document_->selectionBounds();
    editTargetId_ = document_->editTargetId();
    savedTiles_ = target_->snapshotRect(region_);
    sourceImage_ = target_->copyRectToImage(region_);
    if (sourceImage_.isNull())
        return;
    // The source is made grey before filtering and filterSource does the same to the result, since
    // a filter may bring colour back in.
    if (quickMask_)
        lumaGreyscaleInPlace(sourceImage_);
    resultImage_ = QImage(sourceImage_.size(), QImage::Format_RGBA8888);
    // The runner needs the canvas's own context: a canvas that never drew has none, and the
    // preview then runs on the CPU.
    if (!canvas_ || !canvas_->isGlInitialised())
        return;
    // On a software rasteriser the compute passes run on the CPU at a fraction of the CPU
    // filters' rate, and reading the layer back waits for all of them: the preview and OK
    // filter on the CPU there, as strokes paint on it (VESK_GPU_DABS=1 keeps the GPU).
    if (!gpu::chooseStrokeRoad(glRendererName()).gpu())
        return;
    gpu_ = std::make_unique<FilterGpu>();
    if (gpuPreparer())
        gpuPreparer()(*gpu_);
    withCanvasContext([this] {
        // A failed build or upload drops the runner here, while the context is still current for
        // its destructor. With gpu_ null, filterSource takes the CPU branch.
        if (!gpu_->build(region_.width, region_.height)) {
            gpu_.reset();
            return;
        }
        gpu_->uploadSource(sourceImage_);
        if (gpu_->takeErrors())
            gpu_.reset();
    });
}

void FilterDialog::createPreviewTimer() {
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    // Each start restarts the 60 ms wait, so changes arriving 20 ms apart give a single preview,
    // 60 ms after the last of them.
    previewTimer_->setInterval(60);
    connect(previewTimer_, &QTimer::timeout, this, [this] {
        if (mode_ == FilterDialogMode::Destructive)
            runPreview();
        else
            repaintCanvas();
        updateTextureOverlay();
    });
}

void FilterDialog::schedulePreview() {
    if (cannotOpen_)
        return;
    // What the canvas shows no longer matches the settings, so the key is dropped at once and not
    // when the timer fires.
    shownPreview_.reset();
    // Every change restarts the commit timer, so that a burst of changes becomes one step.
    if (live_) {
        pendingCommit_ = true;
        if (commitTimer_)
            commitTimer_->start();
    }
    if (mode_ == FilterDialogMode::Destructive && previewCheck_ && !previewCheck_->isChecked())
        return;
    previewTimer_->start();
}

void FilterDialog::runPreview() {
    computePreview(false);
}

// Two equal keys stand for the same preview: same filter, same values in parameter order, same
// texture and same transparency setting. The texture is identified by its address, not by its
// pixels.
FilterDialog::PreviewKey FilterDialog::previewKey() const {
    PreviewKey key;
    key.filter = filter_;
    if (filter_) {
        for (const FilterParam& p : filter_->parameters())
            key.values.push_back(p.value);
        key.texture = filter_->texture().get();
    }
    key.preserve = preservesTransparency();
    return key;
}

// Reads sourceImage_ and writes resultImage_ but never the target, which is what lets
// computePreview run the CPU branch on a worker. The caller must have checked filter_.
void FilterDialog::filterSource() {
    if (gpu_ && gpu_->ready()) {
        withCanvasContext([this] { resultImage_ = previewFilter(*filter_, sourceImage_, gpu_.get()); });
    } else {
        // An earlier GPU pass replaces resultImage_ with whatever image it returned, so size and
        // format are checked again before the CPU writes into it.
        if (resultImage_.size() != sourceImage_.size() || resultImage_.format() != QImage::Format_RGBA8888)
            resultImage_ = QImage(sourceImage_.size(), QImage::Format_RGBA8888);
        filter_->applyCpu(sourceImage_, resultImage_);
    }
    if (quickMask_) {
        lumaGreyscaleInPlace(resultImage_);
    } else if (preservesTransparency()) {
        // Zero or a negative hardwareThreads_ means the machine's own thread count.
        const int threads = hardwareThreads_ > 0 ? hardwareThreads_ : parallel::hardwareThreads();
        parallelForFilterRows(sourceImage_, resultImage_, threads);
    }
}

// With force set, the ended dialog and an unticked preview box no longer stop the pass; the checks
// on mode, filter, target and source still do.
void FilterDialog::computePreview(bool force) {
    if (mode_ != FilterDialogMode::Destructive || cannotOpen_ || !filter_ || !target_ ||
        sourceImage_.isNull())
        return;
    if (!force && (ended_ || (previewCheck_ && !previewCheck_->isChecked())))
        return;
    shownPreview_.reset();
    // The tiles from opening go back first, so that a masked write lands on the original pixels
    // and not on the last preview.
    restoreTileSnapshots(*target_, savedTiles_);
    if (force && !(gpu_ && gpu_->ready())) {
        // OK's own pass: the window goes on drawing while the CPU filters, with progress
        // once it takes a while. The dialog has ended, so nothing changes the filter or the
        // images meanwhile.
        ui::runOnWorker(parentWidget() ? parentWidget() : this,
                        QStringLiteral("Applying %1...").arg(filter_->name()), [this] { filterSource(); });
    } else {
        filterSource();
    }
    // region_ is only the bounding box of the selection; the mask carries its actual shape into
    // the write.
    if (document_->hasSelection()) {
        const Selection& sel = *document_->selection;
        const CoverageMask mask{sel.mask().data(), sel.width(), sel.height()};
        target_->writeImage(region_, resultImage_, &mask);
    } else {
        target_->writeImage(region_, resultImage_);
    }
    // Set only after the write, so a key is present only while the target holds that very result.
    shownPreview_ = previewKey();
    touchTarget();
}

// The saved tiles and the source image are kept, so a preview can be computed again afterwards.
void FilterDialog::restoreOriginal() {
    if (mode_ != FilterDialogMode::Destructive || cannotOpen_ || !target_)
        return;
    restoreTileSnapshots(*target_, savedTiles_);
    shownPreview_.reset();
    touchTarget();
}

void FilterDialog::touchTarget() {
    target_->touchAllTiles();
    if (!canvas_)
        return;
    if (PaneRenderer* renderer = canvas_->renderer()) {
        TiledCanvas* target = target_;
        // The tile cache sees the written tiles by their revisions; only the layer's proxy is
        // rebuilt whole. Dropping every cache would upload every layer of the painting again.
        withCanvasContext([renderer, target] { renderer->invalidateCanvasRefs(target); });
    }
    canvas_->update();
}

void FilterDialog::repaintCanvas() {
    if (canvas_)
        canvas_->update();
}

// --- Texture overlay

QString FilterDialog::texturePreviewModeLabel(int mode) {
    switch (mode) {
    case 1:
        return QStringLiteral("Box");
    case 2:
        return QStringLiteral("Left Half");
    case 3:
        return QStringLiteral("Full");
    default:
        return QStringLiteral("Off");
    }
}

// The order is Off, Box, Left Half, Full and back to Off; an unexpected value goes to Box.
void FilterDialog::cycleTexturePreviewMode() {
    switch (texturePreviewMode_) {
    case 1:
        texturePreviewMode_ = 2;
        break;
    case 2:
        texturePreviewMode_ = 3;
        break;
    case 3:
        texturePreviewMode_ = 0;
        break;
    default:
        texturePreviewMode_ = 1;
        break;
    }
    if (texturePreviewButton_)
        texturePreviewButton_->setText(texturePreviewModeLabel(texturePreviewMode_));
    updateTextureOverlay();
}

// Builds the overlay on the CPU by going backwards for each widget pixel: to its canvas point,
// then to a texture coordinate, then to an adjusted grey.
void FilterDialog::updateTextureOverlay() {
    if (!canvas_)
        return;
    const std::shared_ptr<const TextureAsset> texture = filter_ ? filter_->texture() : nullptr;
    if (cannotOpen_ || !filter_ || !filter_->usesTexture() || texturePreviewMode_ == 0 || !texture ||
        texture->width <= 0 || texture->height <= 0 || texture->greyPixels.empty()) {
        canvas_->clearFilterOverlay();
        return;
    }
    // QRect's right and bottom are inclusive: a rectangle 100 wide at left 0 ends at 99, hence the
    // + 1 in w and h. An empty one ends before it starts, which the next test catches.
    const QRect r = canvas_->comparePreviewRect(texturePreviewMode_);
    const int x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    if (x0 > x1 || y0 > y1) {
        canvas_->clearFilterOverlay();
        return;
    }
    const std::vector<FilterParam> params = filter_->parameters();
    // Values are read by position, so the order of the filter's parameters matters here; a filter
    // with fewer of them gets the neutral value given as absent.
    const auto param = [&params](size_t i, float absent) {
        return i < params.size() ? params[i].value : absent;
    };
    const float scale = param(1, 1.0f);
    const float rotation = param(2, 0.0f);
    const float offsetX = param(3, 0.0f);
    const float offsetY = param(4, 0.0f);
    const float brightness = param(5, 0.0f);
    const float contrast = param(6, 0.0f);

    const double cx = document_ ? document_->width() / 2.0 : 0.0;
    const double cy = document_ ? document_->height() / 2.0 : 0.0;
    // The halves aim at pixel centres. ex and ey are the canvas steps for one pixel right and one
    // pixel down, so the loop only adds multiples of them and need not unproject every pixel.
    const QPointF p = canvas_->unprojectToCanvas(QPointF(x0 + 0.5, y0 + 0.5));
    const QPointF ex = canvas_->unprojectToCanvas(QPointF(x0 + 1.5, y0 + 0.5)) - p;
    const QPointF ey = canvas_->unprojectToCanvas(QPointF(x0 + 0.5, y0 + 1.5)) - p;
    const bool screenAligned = filter_->supportsCanvasLock() && !filter_->followsCanvasRotation();
    double stepX = 0.0, stepY = 0.0;
    QPointF origin;
    // Only the length and sign of each step are kept, which removes the view's rotation from the
    // pattern. Since origin belongs to widget pixel (0, 0), the loop uses x0 + i here, not i
    // alone.
    if (screenAligned) {
        const auto length = [](QPointF v) {
            const double l = std::hypot(v.x(), v.y());
            return l < 1e-9 ? 1.0 : l;
        };
        stepX = (ex.x() < 0 ? -1.0 : 1.0) * length(ex);
        stepY = (ey.y() < 0 ? -1.0 : 1.0) * length(ey);
        origin = canvas_->unprojectToCanvas(QPointF(0.5, 0.5));
    }

    const float theta = rotation * float(M_PI) / 180.0f;
    const float cosT = std::cos(theta), sinT = std::sin(theta);
    float sx = scale * float(texture->width), sy = scale * float(texture->height);
    // The negated test also catches NaN, and the floor of 1 keeps the division in the loop away
    // from zero.
    if (!(sx > 1.0f))
        sx = 1.0f;
    if (!(sy > 1.0f))
        sy = 1.0f;
    // Contrast -1 gives k = 0, a flat grey; 0 gives 1, no change; 0.5 gives 2; from 1 upwards the
    // huge factor makes a hard threshold around 0.5 and avoids dividing by zero.
    float k;
    if (contrast <= 0.0f)
        k = 1.0f + contrast;
    else if (contrast < 1.0f)
        k = 1.0f / (1.0f - contrast);
    else
        k = 1e9f;
    // Brightness grows with a raised contrast but is not shrunk by a lowered one. With contrast
    // 0.5 and brightness 0.1 the lift is 0.2, so a sample of 0.6 becomes 2 * 0.1 + 0.5 + 0.2 =
    // 0.9.
    const float lift = brightness * std::max(k, 1.0f);

    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    QImage overlay(w, h, QImage::Format_RGBA8888);
    for (int j = 0; j < h; ++j) {
        uchar* row = overlay.scanLine(j);
        for (int i = 0; i < w; ++i) {
            double qx, qy;
            if (screenAligned) {
                qx = origin.x() + double(x0 + i) * stepX;
                qy = origin.y() + double(y0 + j) * stepY;
            } else {
                qx = p.x() + i * ex.x() + j * ey.x();
                qy = p.y() + i * ex.y() + j * ey.y();
            }
            // Rotation turns about the document's centre, which is then added back. The offsets
            // come after the division and so count in texture widths and heights: unrotated, qx =
            // 300 with sx = 200 and offsetX = 0.25 gives u = 1.75.
            const float dx = float(qx - cx), dy = float(qy - cy);
            const float u = (dx * cosT - dy * sinT + float(cx)) / sx + offsetX;
            const float v = (dx * sinT + dy * cosT + float(cy)) / sy + offsetY;
            const float t = texture->sample(u, v);
            const float value = std::clamp(k * (t - 0.5f) + 0.5f + lift, 0.0f, 1.0f);
            const uchar g = uchar(value * 255.0f + 0.5f);
            row[i * 4] = row[i * 4 + 1] = row[i * 4 + 2] = g;
            row[i * 4 + 3] = 255;
        }
    }
    canvas_->filterPreviewImage = overlay;
    canvas_->filterPreviewMode = texturePreviewMode_;
    canvas_->update();
}

} // namespace vesk
