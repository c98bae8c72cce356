// The overlays the canvas view draws over a frame: the quick-mask or mask-preview overlay
// and the marching ants (on the GPU), the shapes of the selection tools and lasso paint
// (with QPainter), the filter dialog's before/after preview, and the floating pixels.
#include "canvas/canvas_widget.h"

#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "render/gpu_tile_cache.h"
#include "render/selection_renderer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// This solid dark line is drawn first and the light dashed one over it, so the gaps between the
// dashes show dark and the outline can be told from both bright and dark pixels.
QPen darkPen() {
    QPen pen(QColor(25, 51, 102, 180), 1.5);
    // A cosmetic pen keeps its width in pixels whatever the painter's transform. The marquee is
    // drawn through the view transform, where at zoom 8 a plain 1.5 pen would come out 12 pixels
    // wide.
    pen.setCosmetic(true);
    return pen;
}

QPen lightDashedPen() {
    QPen pen(QColor(230, 180, 128, 200), 1.0);
    pen.setCosmetic(true);
    // Qt counts dash lengths in pen widths, so at width 1.0 this is 4 pixels on and 4 off; a wider
    // pen would stretch the dashes with it.
    pen.setDashPattern({4.0, 4.0});
    return pen;
}

QPen cosmetic(QColor colour, qreal width, Qt::PenStyle style) {
    QPen pen(colour, width, style);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

// An existing overlay object is kept and its initialise run again, so this serves both the first
// context and a later one.
void CanvasWidget::initSelectionOverlay() {
    if (!selectionOverlay)
        selectionOverlay = std::make_unique<SelectionRenderer>();
    selectionOverlay->initialise();
    // Forgetting which selection was uploaded makes the next paintMaskOverlays send the whole
    // mask; a selection that is not dirty would otherwise be drawn without an upload into the new
    // context.
    antsSelection = nullptr;
}

void CanvasWidget::releaseOverlayGl() {
    // The context is current (the destructor, or the old context going away): the selection
    // overlay's names die with the context they were made in.
    if (selectionOverlay)
        selectionOverlay->releaseGlResources();
    antsSelection = nullptr;
    glReady = false;
}

// Describes the lasso paint preview for the quick-mask overlay. It returns false and leaves out
// untouched unless the quick mask is on, the lasso paint is active or waiting for its commit, and
// a preview image exists.
bool CanvasWidget::lassoPaintQuickMaskFloat(MaskFloatImage* out) const {
    if (!out || !quickMaskOn || !(lassoPaint.active || lassoPaint.commitPending) ||
        lassoPaint.previewImage.isNull())
        return false;
    const QImage& image = lassoPaint.previewImage;
    // The pointer is borrowed from lassoPaint.previewImage, not copied: the result must be used
    // before that image is replaced or dropped.
    out->pixels = image.constBits();
    out->width = image.width();
    out->height = image.height();
    out->bytesPerLine = image.bytesPerLine();
    out->placement = lassoPaint.previewPlacement;
    // QImage gives altered pixels a new cache key, so a reader can tell from the key alone whether
    // it has seen this preview already.
    out->cacheKey = quint64(image.cacheKey());
    out->carve = lassoPaint.carve;
    out->valid = true;
    return true;
}

// Drops the current preview: the swap leaves previewImage null and the local lets go of the old
// pixels on return. From then on lassoPaintQuickMaskFloat reports false until a new image is set.
void CanvasWidget::swapInLassoPaintPreview() {
    lassoPaint.previewReady = false;
    QImage old;
    old.swap(lassoPaint.previewImage);
    update();
}

void CanvasWidget::paintFloatingPixels() {
    // The move tool's lifted pixels, laid over the frame in the view (the renderer's own
    // floating slot is for transforms).
    if (!floating.active || floating.image.isNull())
        return;
    // The copy shares its pixels with floating.image; a new buffer is made only when the format
    // has to be converted.
    QImage image = floating.image;
    if (image.format() != QImage::Format_RGBA8888)
        image = image.convertToFormat(QImage::Format_RGBA8888);
    // The origin is where the pixels were lifted and the offset how far they were dragged, both in
    // canvas pixels: lifted at x 100 and dragged by -30, they are drawn at 70.
    const int x = floating.originX + floating.offsetX;
    const int y = floating.originY + floating.offsetY;
    // The key comes from floating.image and not from the converted copy, since each conversion
    // makes a new image with a new key, while the source's key holds for as long as its pixels do.
    // When the renderer is missing or returns false, QPainter draws the image below.
    if (currentRenderer &&
        currentRenderer->drawFloatingImage(image.constBits(), image.width(), image.height(),
                                           quint64(floating.image.cacheKey()), x, y, viewMatrix, 1.0f))
        return;
    QPainter painter(this);
    painter.setClipRect(activePaneRect());
    painter.setTransform(viewTransform());
    // Smoothing is for the zoomed-out view; from zoom 1 up the pixels keep their hard edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, view.zoom < 1.0f);
    painter.drawImage(QPointF(x, y), image);
}

// Draws at most one of two sets: the mask preview alone, or the quick-mask tint followed by the
// ants. It issues GL calls itself, so the context has to be current, and a selection without bytes
// ends it before any overlay.
void CanvasWidget::paintMaskOverlays() {
    Document* doc = sourceDocument();
    if (!doc || !currentRenderer || !doc->selection)
        return;
    Selection& selection = *doc->selection;
    if (!selection.hasBytes())
        return;
    const int w = deviceWidth();
    const int h = deviceHeight();
    const CanvasShape shape = currentDocument->shape;
    const unsigned framebuffer = defaultFramebufferObject();

    // Both structs live as long as the function, because quickMaskFloat returns a pointer to
    // maskFloat that the render calls below still read.
    MaskFloatImage image;
    MaskFloat maskFloat;
    // Yields null when there is no preview or its rows are padded. MaskFloat is given no row
    // length here, so a row 100 pixels wide must take exactly 400 bytes.
    auto quickMaskFloat = [&]() -> const MaskFloat* {
        if (!lassoPaintQuickMaskFloat(&image) || !image.valid ||
            image.bytesPerLine != qsizetype(image.width) * 4)
            return nullptr;
        maskFloat.pixels = image.pixels;
        maskFloat.width = image.width;
        maskFloat.height = image.height;
        maskFloat.cacheKey = image.cacheKey;
        // The preview is built in view space: its corners follow a rotated view.
        for (int i = 0; i < 4; ++i)
            maskFloat.corners[i] = lassoPreviewCorners[size_t(i)];
        maskFloat.cut = image.carve;
        return &maskFloat;
    };

    // 1. The mask preview: a layer's mask, the quick mask, or the selection itself.
    if (maskPreviewOn) {
        TiledCanvas* canvas = nullptr;
        int slot = 0;
        const Selection* preview = nullptr;
        // From 0 up the number names a layer, and contains turns away one that is gone; -1 stands
        // for the quick mask or, failing that, the selection.
        if (maskPreviewLayer >= 0 && doc->layers->contains(maskPreviewLayer)) {
            const LayerPtr layer = doc->layers->layerAt(maskPreviewLayer);
            if (layer->mask) {
                canvas = layer->mask.get();
                // The bit sets the mask's slot apart from the plain layer number.
                slot = maskPreviewLayer | kMaskSlotBit;
            }
        } else if (maskPreviewLayer == -1 && quickMaskOn && doc->quickMaskCanvas) {
            canvas = doc->quickMaskCanvas.get();
            slot = kQuickMaskSlot;
        }
        if (!canvas && maskPreviewLayer == -1 && doc->hasSelection())
            preview = &selection;
        if (canvas || preview) {
            // The lasso paint preview belongs to the quick mask, so a layer's mask or the
            // selection is shown without it.
            const MaskFloat* f = canvas && maskPreviewLayer == -1 ? quickMaskFloat() : nullptr;
            currentRenderer->renderQuickMaskOverlay(canvas, slot, viewMatrix, w, h, shape, framebuffer,
                                                    preview, MaskOverlay::Preview, preview, doc->width(),
                                                    doc->height(), f);
            // The preview stands alone: the tint and the ants are left out of this frame.
            return;
        }
        // A layer without a mask, or nothing to show: as if the preview were off.
    }

    // A stroke still being painted into the quick mask shows in the overlay before its commit.
    if (doc->strokeInProgress() && doc->buffered && doc->strokeBuffer && doc->quickMaskTarget) {
        // The live stroke must be set before the tint call below and carry the same
        // kQuickMaskSlot, which is how the two are matched. The canvas is a borrowed pointer into
        // the document's stroke buffer.
        LiveStroke live;
        live.canvas = doc->strokeBuffer->pixels.get();
        live.targetLayer = kQuickMaskSlot;
        live.opacity = doc->commitOpacity;
        currentRenderer->setLiveStroke(live);
    }

    // 2. The quick-mask tint.
    if (quickMaskOn && doc->quickMaskCanvas) {
        // The selection object exists even when nothing is selected, so hasSelection decides
        // whether it is handed on as the clip.
        const Selection* clip = doc->hasSelection() ? &selection : nullptr;
        currentRenderer->renderQuickMaskOverlay(doc->quickMaskCanvas.get(), kQuickMaskSlot, viewMatrix, w, h,
                                                shape, framebuffer, clip, MaskOverlay::QuickMaskTint, nullptr,
                                                doc->width(), doc->height(), quickMaskFloat());
    }

    // 3. The marching ants, sliding with a dragged selection without a new upload.
    if (!doc->hasSelection() || !showSelectionOverlay || !selectionOverlay)
        return;
    // A different selection object drops the old mask and uploads in full whether dirty or not;
    // the same object is uploaded again only when dirty. Clearing the flag after the upload keeps
    // unchanged frames free of uploads.
    if (antsSelection != &selection) {
        selectionOverlay->forgetMask();
        antsSelection = &selection;
        selectionOverlay->uploadMask(selection);
        selection.clearDirty();
    } else if (selection.isDirty()) {
        selectionOverlay->uploadMask(selection);
        selection.clearDirty();
    }
    const bool dragging = floating.active;
    // QOpenGLWidget draws into a framebuffer object of its own, and the overlay passes above may
    // have left another one bound, so the target is bound again before the ants.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    selectionOverlay->draw(selection, viewMatrix, doc->width(), doc->height(), view.zoom,
                           dragging ? float(floating.offsetX) : 0.0f,
                           dragging ? float(floating.offsetY) : 0.0f);
}

void CanvasWidget::paintSelectionShapes() {
    if (!sourceDocument() && !currentDocument)
        return;
    // The painter is opened only for one of the four shapes paintLassoPaintPreview draws: its
    // first opening on the canvas builds Qt's GL paint engine (its shaders, over a megabyte on
    // a software rasteriser), which a frame with nothing on it has no use for.
    const bool lassoPaintOutline =
        lassoPaint.active && lassoPaint.points.size() >= 2 && lassoPaintOutlineShown();
    // These tests repeat the ones in paintLassoPaintPreview and have to change with them: a shape
    // added there but not here would show up only while one of the others is on screen.
    if (!selectionTool.marquee.active &&
        !(selectionTool.lassoDrawing && selectionTool.lassoPoints.size() >= 2) && !lassoPaintOutline &&
        !(selectionTool.polygonOpen && !selectionTool.polygonPoints.empty()))
        return;
    QPainter painter(this);
    painter.setClipRect(activePaneRect());
    paintLassoPaintPreview(&painter);
}

// Pen, brush and antialiasing are left changed on the caller's painter; just the marquee part
// saves and restores them.
void CanvasWidget::paintLassoPaintPreview(QPainter* painter) {
    if (!painter || !currentDocument)
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Mapping the points, rather than setting a transform, keeps the vertex dots and the closing
    // ring below at a fixed size in view pixels at any zoom.
    auto toView = [this](const Point2D& p) { return canvasToView(QPointF(p.x, p.y)); };
    auto polyline = [&](const std::vector<Point2D>& points) {
        QPolygonF line;
        for (const Point2D& p : points)
            line << toView(p);
        return line;
    };

    // 1. The marquee drag, in canvas coordinates.
    const MarqueeDrag& m = selectionTool.marquee;
    if (m.active) {
        painter->save();
        // The marquee goes through the painter's transform instead, so that its rectangle or
        // ellipse turns with a rotated view.
        painter->setTransform(viewTransform());
        painter->setBrush(Qt::NoBrush);
        // A drag may run in any direction: from (80, 60) to (20, 10) it becomes a rectangle at
        // (20, 10), 60 wide and 50 high.
        const QRectF r = QRectF(QPointF(m.startX, m.startY), QPointF(m.currentX, m.currentY)).normalized();
        const bool ellipse = tool == ToolType::EllipseMarquee;
        for (const QPen& pen : {darkPen(), lightDashedPen()}) {
            painter->setPen(pen);
            if (ellipse)
                painter->drawEllipse(r);
            else
                painter->drawRect(r);
        }
        // Without the restore, the shapes below, whose points are already in view space, would be
        // transformed a second time.
        painter->restore();
    }

    // 2. The freehand lasso.
    if (selectionTool.lassoDrawing && selectionTool.lassoPoints.size() >= 2) {
        const QPolygonF line = polyline(selectionTool.lassoPoints);
        painter->setBrush(Qt::NoBrush);
        for (const QPen& pen : {darkPen(), lightDashedPen()}) {
            painter->setPen(pen);
            painter->drawPolyline(line);
        }
    }

    // 3. Lasso paint: a guide only, which the painter may turn off; the result never has it.
    if (lassoPaint.active && lassoPaint.points.size() >= 2 && lassoPaintOutlineShown()) {
        QColor c;
        if (lassoPaint.carve) {
            c = QColor(240, 240, 245);
        } else {
            const Colour f = brushEngine.foregroundColour;
            // Colour channels are floats that may lie outside 0 to 1, which QColor's integer range
            // does not accept: 1.3 is clamped and gives 255, 0.5 gives 128.
            auto channel = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            c = QColor(channel(f.r), channel(f.g), channel(f.b));
            if (c.lightness() < 128) {
                // lighter() scales the HSV value, which leaves black (and near-black) as dark as
                // it was; lighten from at least a dark grey so a black brush's outline shows.
                if (c.value() < 64)
                    c = QColor::fromHsv(c.hsvHue(), c.hsvSaturation(), 64);
                // Doubles the HSV value: black, raised to 64 above, ends at 128, a mid grey.
                c = c.lighter(200);
            } else {
                // Divides the value by 2.2, so white comes out at about 116 and stays visible on a
                // white canvas.
                c = c.darker(220);
            }
        }
        c.setAlpha(200);
        const QPolygonF line = polyline(lassoPaint.points);
        painter->setBrush(Qt::NoBrush);
        if (currentDocument->seamless) {
            // The copies across the edges that still reach into the canvas.
            QRectF bounds;
            // Each point is given a tiny size because QRectF's union skips a rectangle of zero
            // width and height, which would lose the point.
            for (const Point2D& p : lassoPaint.points)
                bounds |= QRectF(p.x, p.y, 0.001, 0.001);
            const QRectF canvasRect(0, 0, currentDocument->width, currentDocument->height);
            QColor faint = c;
            faint.setAlpha(90);
            painter->setPen(cosmetic(faint, 1.0, Qt::DashLine));
            for (int j = -1; j <= 1; ++j) {
                for (int k = -1; k <= 1; ++k) {
                    if (j == 0 && k == 0)
                        continue;
                    // On a canvas 1000 wide, k = -1 shifts by -1000, so a point drawn at x 1050
                    // shows again at 50. The shift is added before the mapping to the view, so the
                    // copies follow its rotation and zoom.
                    const QPointF shift(k * currentDocument->width, j * currentDocument->height);
                    if (!bounds.translated(shift).intersects(canvasRect))
                        continue;
                    QPolygonF copy;
                    for (const Point2D& p : lassoPaint.points)
                        copy << canvasToView(QPointF(p.x, p.y) + shift);
                    painter->drawPolyline(copy);
                }
            }
        }
        painter->setPen(cosmetic(c, 1.2, Qt::SolidLine));
        painter->drawPolyline(line);
        QColor closing = c;
        closing.setAlpha(120);
        painter->setPen(cosmetic(closing, 1.0, Qt::DotLine));
        painter->drawLine(line.last(), line.first());
        if (lassoPaint.polygonMode) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(c);
            // The rubber band is the last entry of points but not a placed vertex, so it gets no
            // dot: four points with a rubber band make three vertices.
            const size_t vertices = lassoPaint.points.size() - (lassoPaint.hasRubberBand ? 1 : 0);
            for (size_t i = 0; i < vertices; ++i)
                painter->drawEllipse(line[qsizetype(i)], 2.5, 2.5);
            const QPointF pointer(lastPointerX, lastPointerY);
            const QPointF d = pointer - line.first();
            // Both points are in widget pixels, so the reach is the same at any zoom: 6 right and
            // 6 down of the first vertex is about 8.5 away and brings up the ring.
            if (vertices >= 3 && std::hypot(d.x(), d.y()) <= 9.0) {
                painter->setBrush(Qt::NoBrush);
                painter->setPen(cosmetic(c, 1.5, Qt::SolidLine));
                painter->drawEllipse(line.first(), 5.5, 5.5);
            }
        }
    }

    // 4. The polygonal lasso while open.
    if (selectionTool.polygonOpen && !selectionTool.polygonPoints.empty()) {
        QPolygonF line = polyline(selectionTool.polygonPoints);
        const QPointF rubber = toView(selectionTool.polygonRubberBand);
        // The pointer's end goes into a copy, so that line holds just the placed vertices for the
        // dots below.
        QPolygonF withRubber = line;
        withRubber << rubber;
        painter->setBrush(Qt::NoBrush);
        for (const QPen& pen : {darkPen(), lightDashedPen()}) {
            painter->setPen(pen);
            painter->drawPolyline(withRubber);
        }
        // With a single vertex the closing edge would lie exactly on the rubber edge.
        if (line.size() >= 2) {
            painter->setPen(cosmetic(QColor(230, 180, 128, 80), 1.0, Qt::DotLine));
            painter->drawLine(rubber, line.first());
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(230, 180, 128, 200));
        for (const QPointF& p : line)
            painter->drawEllipse(p, 3.0, 3.0);
    }
}

// Mode 1 is a square in the bottom left corner, 2 the left half, 3 the whole widget. In mode 1 a
// widget of 1000 by 700 gives a side of 210, placed at (10, 480). Any other mode gives an invalid
// rectangle, which paintFilterPreview takes as nothing to draw.
QRect CanvasWidget::comparePreviewRect(int mode) const {
    const int w = width();
    const int h = height();
    switch (mode) {
    case 1: {
        int s = int(std::lround(0.3 * std::min(w, h)));
        // The square is raised to 16 pixels but not past the widget: 40 by 40 gives 12, raised to
        // 16, while 10 by 10 gives 3, raised to 10.
        if (s < 16)
            s = std::min({16, w, h});
        return QRect(10, h - s - 10, s, s);
    }
    case 2:
        return QRect(0, 0, w / 2, h);
    case 3:
        return QRect(0, 0, w, h);
    default:
        return QRect();
    }
}

// Returns 0 when the preview was drawn and 1 when there was nothing to draw.
int CanvasWidget::paintFilterPreview() {
    const QRect r = comparePreviewRect(filterPreviewMode);
    if (!r.isValid() || filterPreviewImage.isNull())
        return 1;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // An image of the right size is copied pixel for pixel; another is stretched to the rectangle,
    // unsmoothed because the hint is off.
    if (filterPreviewImage.size() == r.size())
        painter.drawImage(r.topLeft(), filterPreviewImage);
    else
        painter.drawImage(QRectF(r), filterPreviewImage, QRectF(filterPreviewImage.rect()));
    painter.setBrush(Qt::NoBrush);
    QPen outer(QColor(0, 0, 0, 180), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(outer);
    // QRect's right() is the last column, left + width - 1, so a rectangle 210 wide at 10 has its
    // right border line at 218; the inner border runs one pixel further in on all sides.
    painter.drawRect(QRectF(QPointF(r.left(), r.top()), QPointF(r.right() - 1, r.bottom() - 1)));
    QPen inner(QColor(255, 255, 255, 160), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(inner);
    painter.drawRect(QRectF(QPointF(r.left() + 1, r.top() + 1), QPointF(r.right() - 2, r.bottom() - 2)));
    return 0;
}

// With the mode at 0 and no image it returns early, which spares a repaint when there is nothing
// to clear.
void CanvasWidget::clearFilterOverlay() {
    if (filterPreviewMode == 0 && filterPreviewImage.isNull())
        return;
    QImage old;
    old.swap(filterPreviewImage);
    filterPreviewMode = 0;
    update();
}

} // namespace vesk
