/*
 * Models a warp as a bicubic Bezier patch over a 4 by 4 grid of control points, stored row by row,
 * with u running along a row and v down the rows. Evaluation, handles and inversion work on the
 * effective points, which blend each stored point with its rest position by strength. A drag
 * begins with beginHandleDrag() or beginSurfaceGrab(), which save the pointer position and the
 * points; drag() then rebuilds the points from that saved state.
 */
#include "tools/warp_mesh.h"

#include <algorithm>
#include <cmath>

namespace vesk {

// The four cubic weights sum to 1 for any t. At t = 1/3 they are 8/27, 4/9, 2/9 and 1/27.
void bernstein(double t, double b[4]) {
    const double s = 1 - t;
    b[0] = s * s * s;
    b[1] = 3 * s * s * t;
    b[2] = 3 * s * t * t;
    b[3] = t * t * t;
}

namespace {

// Derivatives of the four weights by t. They sum to 0; at t = 0 they are -3, 3, 0 and 0.
void bernsteinDerivative(double t, double d[4]) {
    const double s = 1 - t;
    d[0] = -3 * s * s;
    d[1] = 3 * s * s - 6 * s * t;
    d[2] = 6 * s * t - 3 * t * t;
    d[3] = 3 * t * t;
}

// The two tangent control points each corner owns.
void tangentsOf(int corner, int& a, int& b) {
    // These are the corner's neighbours in its row and column: index is row * 4 + column, so
    // corner 15 has 14 beside it and 11 above.
    switch (corner) {
    case 0:
        a = 1, b = 4;
        break;
    case 3:
        a = 2, b = 7;
        break;
    case 15:
        a = 11, b = 14;
        break;
    default: // 12
        a = 8, b = 13;
        break;
    }
}

// Product of the two Bernstein weights 4/9 at an interior handle's surface position.
constexpr double kInteriorWeight = 16.0 / 81.0;

} // namespace

void WarpMesh::reset() {
    resetPoints();
    clearDrag();
}

// Leaves the drag state alone; reset() clears that as well.
void WarpMesh::resetPoints() {
    for (int i = 0; i < 16; ++i)
        points[size_t(i)] = restPoint(i);
    strength = 1.0;
}

void WarpMesh::clearDrag() {
    dragKind = WarpHandleKind::None;
    dragIndex = -1;
    pressUnit = QPointF();
    pressPoints.fill(QPointF());
    weights.fill(0.0);
}

// Strength 0 gives the rest position and 1 the stored point. A point stored 0.4 away from rest
// appears 0.2 away at strength 0.5.
QPointF WarpMesh::effectivePoint(int index) const {
    const QPointF rest = restPoint(index);
    return rest + (points[size_t(index)] - rest) * strength;
}

std::array<QPointF, 16> WarpMesh::effectivePoints() const {
    std::array<QPointF, 16> out;
    for (int i = 0; i < 16; ++i)
        out[size_t(i)] = effectivePoint(i);
    return out;
}

// Judged on the effective points, so moved points at strength 0 count as unwarped.
bool WarpMesh::isWarped() const {
    for (int i = 0; i < 16; ++i) {
        const QPointF d = effectivePoint(i) - restPoint(i);
        if (std::abs(d.x()) > 1e-4 || std::abs(d.y()) > 1e-4)
            return true;
    }
    return false;
}

QPointF WarpMesh::evaluate(double u, double v) const {
    double bu[4], bv[4];
    bernstein(u, bu);
    bernstein(v, bv);
    const std::array<QPointF, 16> e = effectivePoints();
    double x = 0, y = 0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const double w = bv[r] * bu[c];
            x += w * e[size_t(r * 4 + c)].x();
            y += w * e[size_t(r * 4 + c)].y();
        }
    }
    return QPointF(x, y);
}

std::vector<WarpHandle> WarpMesh::handles() const {
    std::vector<WarpHandle> out;
    out.reserve(16);
    for (int i : {0, 3, 15, 12})
        out.push_back({WarpHandleKind::Corner, i, effectivePoint(i), QPointF()});
    static constexpr int interior[4] = {5, 6, 9, 10};
    static constexpr double at[4][2] = {{1.0 / 3, 1.0 / 3}, {2.0 / 3, 1.0 / 3}, {1.0 / 3, 2.0 / 3}, {2.0 / 3, 2.0 / 3}};
    // An interior control point generally lies off the surface, so its handle is shown on the
    // surface at thirds of u and v, where that point has its greatest weight.
    for (int k = 0; k < 4; ++k)
        out.push_back({WarpHandleKind::Interior, interior[k], evaluate(at[k][0], at[k][1]), QPointF()});
    for (int i : {1, 4, 2, 7, 11, 14, 8, 13})
        out.push_back({WarpHandleKind::Tangent, i, effectivePoint(i), QPointF()});
    return out;
}

// Finds the (u, v) whose surface point is q. The nearest of 81 samples gives the start, because a
// folded surface can have several solutions, and Newton steps refine it.
bool WarpMesh::invert(const QPointF& q, double& outU, double& outV) const {
    const std::array<QPointF, 16> e = effectivePoints();
    double u = 0.5, v = 0.5;
    double best = 1e30;
    for (int iv = 0; iv <= 8; ++iv) {
        for (int iu = 0; iu <= 8; ++iu) {
            const QPointF s = evaluate(iu * 0.125, iv * 0.125);
            const double dx = s.x() - q.x(), dy = s.y() - q.y();
            const double d2 = dx * dx + dy * dy;
            if (d2 < best) {
                best = d2;
                u = iu * 0.125;
                v = iv * 0.125;
            }
        }
    }
    for (int step = 0; step < 12; ++step) {
        double bu[4], bv[4], du[4], dv[4];
        bernstein(u, bu);
        bernstein(v, bv);
        bernsteinDerivative(u, du);
        bernsteinDerivative(v, dv);
        double sx = 0, sy = 0, sux = 0, suy = 0, svx = 0, svy = 0;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                const QPointF& p = e[size_t(r * 4 + c)];
                const double w = bv[r] * bu[c], wu = bv[r] * du[c], wv = dv[r] * bu[c];
                sx += w * p.x();
                sy += w * p.y();
                sux += wu * p.x();
                suy += wu * p.y();
                svx += wv * p.x();
                svy += wv * p.y();
            }
        }
        const double rx = q.x() - sx, ry = q.y() - sy;
        if (std::abs(rx) < 1e-7 && std::abs(ry) < 1e-7)
            break;
        // Solves the 2 by 2 system of the surface's partial derivatives by Cramer's rule. A
        // determinant near zero means the surface is locally collapsed; the function then fails
        // without writing outU and outV.
        const double det = sux * svy - svx * suy;
        if (std::abs(det) < 1e-12)
            return false;
        u += (rx * svy - svx * ry) / det;
        v += (sux * ry - rx * suy) / det;
        // Limits how far a step can run, yet leaves room outside the patch so that a point beyond
        // the edge can be recognised as such.
        u = std::clamp(u, -0.25, 1.25);
        v = std::clamp(v, -0.25, 1.25);
    }
    outU = u;
    outV = v;
    // A small overshoot is accepted: u = 1.01 passes, 1.05 does not. The outputs are written in
    // both cases.
    return u >= -0.02 && u <= 1.02 && v >= -0.02 && v <= 1.02;
}

bool WarpMesh::beginSurfaceGrab(const QPointF& q) {
    double u = 0, v = 0;
    if (!invert(q, u, v))
        return false;
    clearDrag();
    dragKind = WarpHandleKind::Surface;
    dragIndex = -1;
    pressUnit = q;
    pressPoints = points;
    double bu[4], bv[4];
    // The accepted overshoot is pulled back to the patch's edge, where the weights are not
    // negative.
    bernstein(std::clamp(u, 0.0, 1.0), bu);
    bernstein(std::clamp(v, 0.0, 1.0), bv);
    double sumSquares = 0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const double w = bv[r] * bu[c];
            weights[size_t(r * 4 + c)] = w;
            sumSquares += w * w;
        }
    }
    if (sumSquares < 1e-9)
        return false;
    // Moving each point by delta * w / sumSquares shifts the grabbed spot by delta * sum(w * w) /
    // sumSquares, which is exactly delta. At the centre sumSquares is 0.09765625, so an interior
    // point of weight 0.140625 moves 1.44 times delta.
    for (double& w : weights)
        w /= sumSquares;
    return true;
}

void WarpMesh::beginHandleDrag(const WarpHandle& handle, const QPointF& q) {
    clearDrag();
    dragKind = handle.kind;
    dragIndex = handle.index;
    pressUnit = q;
    pressPoints = points;
}

void WarpMesh::drag(const QPointF& q) {
    if (dragKind == WarpHandleKind::None || strength < 0.02)
        return;
    // Starting from the saved points makes each call depend on the total pointer movement, so
    // repeated calls do not add up.
    points = pressPoints;
    // Undoes the scaling in effectivePoint(): at strength 0.5 a pointer move of 0.1 changes the
    // stored point by 0.2, which shows as 0.1. The early return above keeps this divisor from
    // getting near zero.
    const QPointF delta = (q - pressUnit) / strength;
    const bool indexed = dragIndex >= 0 && dragIndex < 16;
    switch (dragKind) {
    case WarpHandleKind::Corner:
        if (indexed) {
            int a = 0, b = 0;
            tangentsOf(dragIndex, a, b);
            // The tangents travel with their corner, keeping their offsets from it.
            points[size_t(dragIndex)] += delta;
            points[size_t(a)] += delta;
            points[size_t(b)] += delta;
        }
        break;
    case WarpHandleKind::Tangent:
        if (indexed)
            points[size_t(dragIndex)] += delta;
        break;
    case WarpHandleKind::Interior:
        // The handle sits on the surface, which follows this point by only 16/81. A pointer move
        // of 0.16 thus moves the control point by 0.81 and the handle by 0.16.
        if (indexed)
            points[size_t(dragIndex)] += delta / kInteriorWeight;
        break;
    case WarpHandleKind::Surface:
        for (size_t i = 0; i < 16; ++i)
            points[i] += delta * weights[i];
        break;
    case WarpHandleKind::None:
        break;
    }
}

} // namespace vesk
