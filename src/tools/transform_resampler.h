#pragma once

#include "core/core_types.h"
#include "document/selection/selection.h"
#include "tools/warp_mesh.h"

#include <QImage>
#include <QPointF>
#include <QTransform>

#include <cstdint>
#include <vector>

namespace vesk {

// Fills out with the (n + 1)^2 points of the mesh's Bezier patch on the unit square (before any
// corner mapping), row-major, row i at v = i / n and column j at u = j / n. n below 2 counts as 1.
void evaluateWarpPatch(const WarpMesh& mesh, int n, std::vector<QPointF>& out);

// Renders an image through a warp: the mesh's patch deforms the source's unit square and the
// corner mapping carries it onto the canvas. Inverse mapping over a fine grid of the patch,
// bilinear premultiplied sampling, and 4 x 4 supersampling on the coverage edges, so folds show
// the later rows (and within a row the later columns) over the earlier ones.
//
// Runs on the calling thread and on workers it joins before returning; reads its inputs only.
class TransformResampler {
public:
    // The largest output, in pixels, that a call makes.
    static constexpr int64_t kMaxPixels = 1200000000;

    enum class Status {
        Done,     // an image (possibly wholly transparent) was made
        Empty,    // nothing to render: no source, no area, or nothing inside the clip
        TooLarge, // the output would pass kMaxPixels or could not be allocated
    };

    struct Options {
        // Canvas rectangle the output is cut to; none renders the whole warped area. Callers
        // that write into a canvas pass the canvas grown by a margin, so that a corner dragged
        // far out never asks for more than a few canvas sizes of memory.
        const Rect* clip = nullptr;
        // Worker threads, at most the hardware's; 0 or less means all of them.
        int maxThreads = 0;
    };

    // The source (8-bit RGBA, straight alpha; other formats are converted) warped onto the
    // canvas: a straight-alpha Format_RGBA8888 image with at least a one-pixel transparent
    // margin around the mapped patch (when unclipped), its top-left canvas pixel in x0, y0.
    // A null image, with x0 = y0 = 0, when there is nothing to render or it is too large;
    // status tells which.
    static QImage resample(const WarpMesh& mesh, const QImage& source, const QTransform& unitToCanvas,
                           int32_t& x0, int32_t& y0, const Options& options, Status* status = nullptr);
    static QImage resample(const WarpMesh& mesh, const QImage& source, const QTransform& unitToCanvas,
                           int32_t& x0, int32_t& y0) {
        return resample(mesh, source, unitToCanvas, x0, y0, Options{});
    }

    // The warp a selection transform runs its mask image through: the same mesh and mapping,
    // cut to clip when given (the selection's canvas grown by a margin is enough, since only
    // bytes on the canvas are written back).
    static SelectionWarp selectionWarp(const WarpMesh& mesh, const QTransform& unitToCanvas,
                                       const Rect* clip = nullptr);
};

} // namespace vesk
