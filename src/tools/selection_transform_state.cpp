#include "tools/selection_transform_state.h"

#include "document/selection/selection.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

namespace {

bool nearWhole(double v) {
    return std::abs(v) < 1e12 && std::abs(v - std::round(v)) <= 1e-6;
}

// Round half away from zero, as lround does, into 64 bits so far-off boxes cannot wrap.
int64_t roundAway(double v) {
    return int64_t(std::llround(v));
}

// out(x, y) = source sampled bilinearly at (x - dx, y - dy), transparent outside; the
// coverage is the alpha channel (grey m with alpha m).
void translateBilinear(const QImage& source, double dx, double dy, QImage& out) {
    const int sw = source.width(), sh = source.height();
    const auto alphaAt = [&](int x, int y) -> double {
        if (x < 0 || y < 0 || x >= sw || y >= sh)
            return 0.0;
        return double(reinterpret_cast<const uint32_t*>(source.constScanLine(y))[x] >> 24);
    };
    const double fx = dx - std::floor(dx), fy = dy - std::floor(dy);
    const int ix = int(std::floor(dx)), iy = int(std::floor(dy));
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
        const int sy = y - iy; // rows sy - 1 and sy, weighted fy and 1 - fy
        for (int x = 0; x < out.width(); ++x) {
            const int sx = x - ix;
            const double top = alphaAt(sx - 1, sy - 1) * fx + alphaAt(sx, sy - 1) * (1.0 - fx);
            const double bottom = alphaAt(sx - 1, sy) * fx + alphaAt(sx, sy) * (1.0 - fx);
            const uint32_t m = uint32_t(std::clamp(top * fy + bottom * (1.0 - fy) + 0.5, 0.0, 255.0));
            row[x] = m * 0x01010101u;
        }
    }
}

} // namespace

bool SelectionTransformState::beginFromSelection(const Selection& selection) {
    if (!selection.hasBytes())
        return false;
    const std::vector<uint8_t>& mask = selection.mask();
    if (mask.empty())
        return false;
    const Rect bounds = selection.bounds();
    if (bounds.isEmpty())
        return false;
    QImage image(bounds.width, bounds.height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    const size_t w = size_t(selection.width());
    for (int32_t y = 0; y < bounds.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        const uint8_t* src = mask.data() + size_t(bounds.y + y) * w + size_t(bounds.x);
        for (int32_t x = 0; x < bounds.width; ++x) {
            const uint32_t m = src[x];
            row[x] = (m << 24) | (m << 16) | (m << 8) | m;
        }
    }
    box = TransformBox{};
    box.setSourceRect(bounds);
    lastRect = bounds;
    savedMask = mask;
    sourceMask = image;
    active = true;
    return true;
}

void SelectionTransformState::renderIntoSelection(Selection& selection) {
    const int32_t W = selection.width(), H = selection.height();
    if (!active || W <= 0 || H <= 0 || sourceMask.isNull() || !selection.hasBytes())
        return;
    const QRectF& src = box.sourceRect;
    const std::array<QPointF, 4>& c = box.corners;
    const double dx = c[0].x() - src.x(), dy = c[0].y() - src.y();
    const std::array<QPointF, 4> srcCorners{src.topLeft(), src.topRight(), src.bottomRight(), src.bottomLeft()};
    bool integerMove = nearWhole(dx) && nearWhole(dy);
    for (int i = 0; integerMove && i < 4; ++i) {
        const QPointF expect = srcCorners[size_t(i)] + QPointF(dx, dy);
        integerMove = std::abs(c[size_t(i)].x() - expect.x()) <= 1e-6 && std::abs(c[size_t(i)].y() - expect.y()) <= 1e-6;
    }

    int64_t x0 = 0, y0 = 0, w0 = 0, h0 = 0;
    int64_t offX = 0, offY = 0; // where the new region starts inside the drawn picture
    QImage drawn;
    if (integerMove) {
        const int64_t destX = roundAway(src.x()) + roundAway(dx);
        const int64_t destY = roundAway(src.y()) + roundAway(dy);
        x0 = std::max<int64_t>(destX, 0);
        y0 = std::max<int64_t>(destY, 0);
        w0 = std::max<int64_t>(std::min<int64_t>(destX + sourceMask.width(), W) - x0, 0);
        h0 = std::max<int64_t>(std::min<int64_t>(destY + sourceMask.height(), H) - y0, 0);
        offX = x0 - destX;
        offY = y0 - destY;
        drawn = sourceMask;
    } else {
        const QRectF bb = box.cornerPolygon().boundingRect();
        const double left = bb.left(), top = bb.top();
        if (std::isfinite(left) && std::isfinite(top) && std::isfinite(bb.width()) && std::isfinite(bb.height())) {
            x0 = std::max<int64_t>(int64_t(std::max(std::floor(left), -1e15)) - 1, 0);
            y0 = std::max<int64_t>(int64_t(std::max(std::floor(top), -1e15)) - 1, 0);
            const int64_t x1 = std::min<int64_t>(int64_t(std::min(std::ceil(left + bb.width()), 1e15)) + 1, W);
            const int64_t y1 = std::min<int64_t>(int64_t(std::min(std::ceil(top + bb.height()), 1e15)) + 1, H);
            w0 = std::max<int64_t>(x1 - x0, 0);
            h0 = std::max<int64_t>(y1 - y0, 0);
        }
        if (w0 > 0 && h0 > 0) {
            QPolygonF to;
            for (const QPointF& p : c)
                to << p - QPointF(double(x0), double(y0));
            QTransform mapping;
            drawn = QImage(int(w0), int(h0), QImage::Format_ARGB32_Premultiplied);
            if (drawn.isNull() || !QTransform::quadToQuad(box.localRectPolygon(), to, mapping)) {
                w0 = h0 = 0;
                drawn = QImage();
            } else if (mapping.type() <= QTransform::TxTranslate) {
                // The raster painter snaps a pure translation to whole pixels; a move by a
                // fraction of a pixel is resampled here so its edges blend as any other.
                translateBilinear(sourceMask, mapping.dx(), mapping.dy(), drawn);
            } else {
                drawn.fill(Qt::transparent);
                QPainter painter(&drawn);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.setTransform(mapping);
                painter.drawImage(QPointF(0, 0), sourceMask);
            }
        }
    }

    std::vector<uint8_t>& mask = selection.mutableMask();
    const Rect old = lastRect;
    const int64_t ox0 = std::max<int64_t>(old.x, 0), oy0 = std::max<int64_t>(old.y, 0);
    const int64_t ox1 = std::min<int64_t>(int64_t(old.x) + std::max(old.width, 0), W);
    const int64_t oy1 = std::min<int64_t>(int64_t(old.y) + std::max(old.height, 0), H);
    for (int64_t y = oy0; y < oy1; ++y)
        if (ox1 > ox0)
            std::memset(mask.data() + size_t(y) * size_t(W) + size_t(ox0), 0, size_t(ox1 - ox0));
    for (int64_t y = 0; y < h0; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(drawn.constScanLine(int(y + offY)));
        uint8_t* out = mask.data() + size_t(y0 + y) * size_t(W) + size_t(x0);
        for (int64_t x = 0; x < w0; ++x)
            out[x] = uint8_t(row[x + offX] >> 24);
    }
    selection.markDirty(old.x, old.y, old.width, old.height);
    selection.markDirty(int32_t(x0), int32_t(y0), int32_t(w0), int32_t(h0));
    lastRect = Rect{int32_t(x0), int32_t(y0), int32_t(w0), int32_t(h0)};
}

void SelectionTransformState::geometry(double& x, double& y, double& wPercent, double& hPercent) const {
    const QRectF bb = box.cornerPolygon().boundingRect();
    x = bb.x();
    y = bb.y();
    const QPointF top = box.corners[1] - box.corners[0];
    const QPointF left = box.corners[3] - box.corners[0];
    const double sw = box.sourceRect.width(), sh = box.sourceRect.height();
    wPercent = sw > 0 ? std::hypot(top.x(), top.y()) / sw * 100.0 : 100.0;
    hPercent = sh > 0 ? std::hypot(left.x(), left.y()) / sh * 100.0 : 100.0;
}

void SelectionTransformState::moveBoundingBoxTo(double x, double y) {
    const QRectF bb = box.cornerPolygon().boundingRect();
    const QPointF d(x - bb.x(), y - bb.y());
    for (QPointF& p : box.corners)
        p += d;
}

} // namespace vesk
