#pragma once

#include "core/colour.h"
#include "core/core_types.h"
#include "document/edit_target_ref.h"
#include "tools/lasso_paint_fields.h"
#include "tools/lasso_paint_geometry.h"
#include "tools/lasso_paint_settings.h"
#include "tools/lasso_paint_shading.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk {

class Document;
class LassoPaintSampleCache;
class StatsStore;
class TextureAsset;
class TiledCanvas;
struct LassoShapeDraws;

// One closed lasso paint shape on its way into the edit target. Filled on the main thread by
// prepareCommit, extended by commitTask on a thread of its own (the mask and the fields), and
// consumed on the main thread by applyCommit once the task has finished.
struct LassoPaintCommitJob {
    std::vector<Point2D> points; // canvas pixels
    std::vector<float> pressures; // one per point, or empty
    Point2D firstPoint;
    LassoPaintSettings settings; // carve set from the shape
    std::shared_ptr<const TextureAsset> fillTexture;
    std::shared_ptr<const TextureAsset> alphaTexture;
    Colour foreground;
    Colour background;
    LassoTextureFrame frame;
    Rect workingRect; // the canvas area the shape and its wrap-around copies touch
    Rect shapeBounds; // the mask's area, in the shape's own coordinates
    std::vector<Point2D> offsets;
    bool maskTarget = false;
    bool alphaLocked = false;
    // The edit target when the shape closed: the paint lands there, even when a layer came,
    // went or was picked while the task ran, and nowhere else.
    EditTargetRef target;
    int64_t startMs = 0; // when the shape opened
    QImage mask;         // Grayscale8 of shapeBounds; null when nothing could be rasterised
    LassoShapeFields fields;
};

// What the main thread hands the shading of one commit.
struct LassoCommitOptions {
    bool pickupAllLayers = false; // Sample All Layers, with pickup on
    bool blendOverWhite = false;  // "input/blendSamplesBackground"
    const LassoPaintSampleCache* cache = nullptr;
    int threads = 0; // 0: the hardware thread count
    int64_t nowMs = 0;
};

struct LassoCommitResult {
    bool applied = false; // a history entry was pushed
    TiledCanvas* canvas = nullptr;
    bool maskTarget = false;
    std::string label;
};

namespace lassoPaint {

// The commit's field passes take at most this many jobs.
inline constexpr int kCommitJobCap = 8;

// The main thread's half before the task: every silent refusal (no target canvas, a locked
// layer outside quick mask, time up, fewer than 3 points, no area, neither fill nor stroke,
// a carve on an alpha-locked layer), then the job filled. False: nothing to paint.
bool prepareCommit(const Document& doc, const std::vector<Point2D>& points, const std::vector<float>& pressures,
                   Point2D firstPoint, const LassoPaintSettings& settings, const LassoShapeDraws& draws,
                   Colour foreground, Colour background, int64_t nowMs, LassoPaintCommitJob& job);

// The task: rasterises the mask of the shape bounds and builds its fields (at most 8 jobs per
// pass). Touches the job only.
void commitTask(LassoPaintCommitJob& job);

// The main thread's half after the task: shades and blends the shape into the document's
// edit target over worker threads that own whole tiles, pushes one history entry ("Lasso
// Paint", "Lasso Stroke" or "Lasso Carve"), keeps the paint for Fade and Extract, adds to
// the heat map and the statistics (the document's and store's) and marks the document
// modified. Nothing when the job no longer fits the document.
LassoCommitResult applyCommit(Document& doc, LassoPaintCommitJob& job, const LassoCommitOptions& options,
                              StatsStore& stats);

// The history label of a shape with these settings.
const char* commitLabel(const LassoPaintSettings& settings);

} // namespace lassoPaint

} // namespace vesk
