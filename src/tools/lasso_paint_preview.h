#pragma once

#include "core/colour.h"
#include "core/core_types.h"
#include "tools/lasso_paint_fields.h"
#include "tools/lasso_paint_geometry.h"
#include "tools/lasso_paint_settings.h"

#include <QImage>
#include <QPointF>
#include <QTransform>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vesk {

class Selection;
class TextureAsset;

// One build of the lasso paint live preview, in view space: one preview pixel per device
// pixel of the widget. Written by the main thread while no preview task runs, then read (and
// its working fields and result written) by the task alone until it is collected.
struct LassoPaintPreviewJob {
    QImage mask; // Grayscale8, the kept shape copies filled with antialiasing
    int32_t width = 0;
    int32_t height = 0;
    double devicePixelRatio = 1.0;
    double originX = 0.0, originY = 0.0; // canvas position of the centre of preview pixel (0, 0)
    double columnStepX = 1.0, columnStepY = 0.0; // canvas offset of one preview pixel right
    double rowStepX = 0.0, rowStepY = 1.0;       // ... and one down
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    LassoPaintSettings settings; // carve set from the shape
    Colour foreground;
    Colour background;
    LassoTextureFrame frame;
    std::shared_ptr<const TextureAsset> fillTexture;
    std::shared_ptr<const TextureAsset> alphaTexture;
    // The selection's bytes over selectionRect (the canvas area the preview can reach), copied
    // so the task never reads a selection the main thread changes; empty: nothing selected.
    std::vector<uint8_t> selection;
    Rect selectionRect;
    std::vector<Point2D> pressurePoints; // every kept copy's outline, preview pixels
    std::vector<float> pressures;        // repeated once per copy
    std::vector<uint32_t> underColours;  // packed RGBA8 per preview pixel, or empty
    std::vector<uint8_t> underAlphas;    // per preview pixel, or empty
    bool colourEffects = false;
    std::vector<Point2D> offsets; // kept repeat offsets
    Rect shapeBounds;
    LassoShapeFields fields;
    QImage result; // RGBA8 premultiplied, tagged with the device pixel ratio
    QTransform viewTransform;
    int pointCount = 0;
    std::array<QPointF, 4> corners; // the preview rectangle's corners in canvas pixels
};

namespace lassoPaint {

// The task body: fields of the mask (one job per pass), then every preview pixel shaded.
void previewTask(LassoPaintPreviewJob& job);
// Shades rows [rowBegin, rowEnd) of the job into its result.
void previewRowWorker(LassoPaintPreviewJob& job, int rowBegin, int rowEnd);

} // namespace lassoPaint

} // namespace vesk
