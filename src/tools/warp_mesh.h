#pragma once

#include <QPointF>

#include <array>
#include <cstdint>
#include <vector>

namespace vesk {

// The four cubic Bernstein weights at t, shared by the mesh and the resampler.
void bernstein(double t, double b[4]);

// What a warp drag holds on to. Surface is a drag only, never a drawn handle.
enum class WarpHandleKind : int32_t {
    None = 0,
    Corner = 1,
    Tangent = 2,
    Interior = 3,
    Surface = 4,
};

// One handle as the pointer and the drawing see it.
struct WarpHandle {
    WarpHandleKind kind = WarpHandleKind::None;
    int32_t index = -1; // control point
    QPointF unit;       // position on the (deformed) unit square
    QPointF canvas;     // filled by whoever maps the unit square onto the canvas
};

// The warp of a Free Transform: one bicubic Bezier patch deforming the unit square, 16
// control points row by row (index = row * 4 + column, at rest on (column / 3, row / 3)).
// The strength blends every point between rest and its edited position. The box mapping
// carries the deformed square onto the canvas afterwards, so the warp follows later moves,
// scales and rotations of the box.
//
// Plain value; main thread only while edited, read-only when handed to the resampler.
struct WarpMesh {
    std::array<QPointF, 16> points{};
    double strength = 1.0;
    WarpHandleKind dragKind = WarpHandleKind::None;
    int32_t dragIndex = -1;
    QPointF pressUnit;
    std::array<QPointF, 16> pressPoints{};
    std::array<double, 16> weights{};

    WarpMesh() { reset(); }

    static QPointF restPoint(int index) { return QPointF((index % 4) / 3.0, (index / 4) / 3.0); }

    // Every point at rest, strength 1, no drag.
    void reset();
    // Points at rest and strength 1; a drag in progress keeps its fields.
    void resetPoints();
    void clearDrag();

    // rest + (point - rest) * strength.
    QPointF effectivePoint(int index) const;
    std::array<QPointF, 16> effectivePoints() const;
    // True when an effective point is more than 1e-4 away from rest on either axis.
    bool isWarped() const;

    QPointF evaluate(double u, double v) const;

    // Corners 0, 3, 15, 12; the interior handles 5, 6, 9, 10 at their surface points; the
    // tangents 1, 4, 2, 7, 11, 14, 8, 13. Canvas positions left at zero.
    std::vector<WarpHandle> handles() const;

    // The patch parameters whose patch point is q (unit space): a coarse 9 x 9 search, then
    // Newton. False at a flat spot or when the answer lies more than 0.02 outside the patch.
    bool invert(const QPointF& q, double& u, double& v) const;

    // Starts a drag of the surface point under q, its movement spread over the control points
    // by their influence there. False (nothing changed) when q is not on the patch.
    bool beginSurfaceGrab(const QPointF& q);
    // Starts a drag of a handle at unit position q.
    void beginHandleDrag(const WarpHandle& handle, const QPointF& q);
    // The drag in progress, to the pointer at unit position q; effective positions follow
    // the pointer one to one. Nothing below strength 0.02.
    void drag(const QPointF& q);
};

} // namespace vesk
