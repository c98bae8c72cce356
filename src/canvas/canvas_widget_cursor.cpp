// The canvas widget's own cursors: the system cursor per tool and state, the cursor pass that
// draws the brush outline, footprint, stamp and clone previews, rings, crosses and the
// eyedropper swatch after every frame, the alt-drag brush adjustment with its HUD, and the
// canvas side of the heads-up colour picker. Main thread only; the paint functions run inside
// paintGL with the widget's context current.

#include "canvas/canvas_widget.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "settings/app_settings.h"
#include "brush/stamp_brush_tip.h"
#include "brush/square_brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/textured_brush_tip.h"
#include "canvas/cursor_draw.h"
#include "canvas/hud_picker.h"
#include "canvas/stamp_outline.h"
#include "document/document.h"

namespace vesk {

namespace {

// Channels are clamped because paint colours can go beyond 0 to 1: a red of 1.4 becomes 1.0. Alpha
// is dropped and the result is opaque; the painters apply their own opacity.
QColor toQColor(const Colour& c) {
    return QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                            1.0f);
}

// Two tip classes carry a stamp, and any other tip gives null. dynamic_cast of a null pointer is
// null as well, so a brush without a tip also ends at the last return.
std::shared_ptr<const StampTexture> tipStamp(const BrushSettings& b) {
    if (auto* s = dynamic_cast<const StampBrushTip*>(b.tip.get()))
        return s->stamp;
    if (auto* t = dynamic_cast<const TexturedBrushTip*>(b.tip.get()))
        return t->stamp;
    return nullptr;
}

// A missing stamp and one without levels count the same, so callers fall back to the round or
// square footprint for both.
bool usableStamp(const std::shared_ptr<const StampTexture>& s) { return s && s->hasLevels(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// System cursor

void CanvasWidget::updateCursor() {
    // The cases below are in order of priority and the first match wins, so moving one changes
    // which state hides another. BlankCursor is used mostly where something painted on the canvas
    // stands in for the system cursor.
    const bool hudOpen = hudPicker && hudPicker->isOpen();
    if (hudPicker && !hudOpen)
        hudPicker->hideOverlayIfClosed();
    // A pen near the tablet counts as being over the canvas, even when no pointer enter was seen.
    const bool over = pointerOverCanvas || penInProximity;
    const int t = int(tool);
    // The transforms come first: while one is active, neither the space bar nor the eyedropper
    // changes the cursor.
    if (modal.freeTransform || modal.selectionTransform) {
        setCursor(rotateKeyHeld || zoomKeyInEdit ? Qt::CrossCursor : Qt::ArrowCursor);
        return;
    }
    if (hudOpen || brushAdjustDrag) {
        setCursor(Qt::BlankCursor);
        return;
    }
    // Space is tested before liquify and the tool cases, so the panning hand shows in those too.
    if (spaceHeld) {
        setCursor(ctrlHeld ? Qt::SizeAllCursor : Qt::OpenHandCursor);
        return;
    }
    if (modal.liquify) {
        setCursor(zoomKeyInEdit || rotateKeyHeld ? Qt::CrossCursor : Qt::BlankCursor);
        return;
    }
    if (rotateKeyHeld) {
        setCursor(Qt::CrossCursor);
        return;
    }
    if (eyedropperMode) {
        setCursor(Qt::BlankCursor);
        return;
    }
    // With Alt held, these tools sample colour and the swatch is painted at the pointer, so the
    // system cursor is blanked.
    const bool altTool = tool == ToolType::Brush || tool == ToolType::Type || tool == ToolType::Zoom ||
                         tool == ToolType::LassoPaint || tool == ToolType::Gradient;
    if (altHeld && altTool && !modal.gradientPath) {
        setCursor(Qt::BlankCursor);
        return;
    }
    // The range test relies on the numeric order of ToolType. Reordering the enum changes which
    // tools get the cross, here and in eyedropperHudOn.
    if ((t >= 1 && t <= 4) || tool == ToolType::MagicWand || tool == ToolType::Zoom) {
        setCursor(Qt::CrossCursor);
        return;
    }
    switch (tool) {
    case ToolType::Move:
        setCursor(Qt::SizeAllCursor);
        return;
    case ToolType::Crop:
        // The handle under the pointer matters only when there is a frame and the pointer is over
        // the canvas. The hit test works in canvas pixels, hence the unprojection.
        if (modal.cropFrame && over)
            updateCropCursor(unprojectToCanvas(QPointF(lastPointerX, lastPointerY)));
        else
            setCursor(Qt::CrossCursor);
        return;
    case ToolType::LassoPaint:
        setCursor(Qt::BlankCursor);
        return;
    case ToolType::Gradient:
        setCursor(modal.gradientPath ? Qt::BlankCursor : Qt::CrossCursor);
        return;
    default:
        break;
    }
    // Over the canvas the cursor pass paints the brush itself. Elsewhere unsetCursor gives the
    // choice back to the parent widget.
    if (over)
        setCursor(Qt::BlankCursor);
    else
        unsetCursor();
}

// ---------------------------------------------------------------------------------------------
// Cursor helpers

float CanvasWidget::cursorRingOpacity() const {
    // Only modes 2 and 3 have a ring. The 0 for the other modes also works as a test:
    // paintCursorPass and cursorTipShape compare with it.
    if (cursorMode == 2)
        return 0.7f;
    if (cursorMode == 3)
        return 0.2f;
    return 0.0f;
}

// Gives the radius to show, in view pixels, for a brush of the given diameter. With size 40 and
// zoom 2 the full radius is 40. A liveRadius of 5 taken at size 20 is scaled to 10 and shown as
// 20.
float CanvasWidget::cursorRadius(float size) const {
    const float zoom = view.zoom;
    const float full = size * 0.5f * zoom;
    // No live radius is known, so the full brush size is shown.
    if (liveRadius <= 0.0f)
        return full;
    float r = liveRadius;
    // The live radius belongs to the size it was taken at. Scaling it by the ratio of the sizes
    // lets the cursor follow a size change before the next stroke gives a new value.
    if (liveRadiusSize > 0.001f && std::fabs(liveRadiusSize - size) > 0.001f)
        r *= size / liveRadiusSize;
    // std::clamp needs its lower bound to be no greater than the upper one. A minimum size of 50
    // on a brush of size 20 would break that, so the lower bound is capped at the full radius.
    const float low = std::min(full, brushEngine.settings.minSizePx * 0.5f * zoom);
    return std::clamp(zoom * r, low, full);
}

std::shared_ptr<const StampTexture> CanvasWidget::cursorTipShape(float* angle) const {
    // Modes 2 and 3 pass through their ring opacity, and 0, 1 and 4 by name; the remaining modes
    // show no tip shape. On a null return the angle is left unwritten, so callers set it to 0
    // beforehand.
    if (cursorRingOpacity() <= 0.0f && cursorMode != 0 && cursorMode != 1 && cursorMode != 4)
        return nullptr;
    const BrushSettings& b = brushEngine.settings;
    std::shared_ptr<const StampTexture> stamp = tipStamp(b);
    if (!usableStamp(stamp))
        return nullptr;
    if (angle) {
        // The angle is in degrees and begins at the brush's fixed offset; the rotation mode adds
        // to it. In a mirrored view the finished sum is negated, because mirroring reverses the
        // sense of rotation.
        float a = b.rotationOffset;
        const JitterState js = brushEngine.saveJitterState();
        switch (b.rotationMode) {
        case RotationMode::PenTilt: {
            // The length of the tilt is taken as a share of 90 degrees. Tilts of 3 and 4 give 5 /
            // 90, about 0.056, which just passes the 0.05 limit. Below it the pen is nearly
            // upright and its azimuth would jump about, so it is left out.
            const float m = std::clamp(std::sqrt(lastSample.tiltX * lastSample.tiltX +
                                                 lastSample.tiltY * lastSample.tiltY) /
                                           90.0f,
                                       0.0f, 1.0f);
            if (m > 0.05f)
                a += lastSample.tiltAzimuth();
            break;
        }
        case RotationMode::Direction:
            // During a stroke the engine's own direction is used, changed from radians to degrees.
            // Between strokes the direction from the last dab to the pointer stands in for it, as
            // a preview of where a stroke would head.
            if (stroking) {
                a += js.directionAngle * 57.295776f;
            } else if (js.lastDabValid) {
                const QPointF c = unprojectToCanvas(QPointF(lastPointerX, lastPointerY));
                const double dx = c.x() - js.lastDabPosition.x;
                const double dy = c.y() - js.lastDabPosition.y;
                // Within half a canvas pixel of the last dab the direction is mostly noise, so the
                // offset alone is kept.
                if (std::hypot(dx, dy) > 0.5)
                    a += float(std::atan2(dy, dx) * 57.295776);
            }
            break;
        case RotationMode::InitialDirection:
            // Until the stroke has captured its first direction there is nothing to add, and the
            // cursor shows the plain offset.
            if (stroking && js.initialDirectionCaptured)
                a += js.directionAngle * 57.295776f;
            break;
        case RotationMode::PenRotation:
            a -= lastSample.rotation;
            break;
        default:
            break;
        }
        *angle = view.mirrored ? -a : a;
    }
    return stamp;
}

// For a stamp tip this gives the outline and the image; for other tips only the square flag is
// filled in.
CanvasWidget::TipPreview CanvasWidget::currentTipPreview() const {
    TipPreview preview;
    const std::shared_ptr<const StampTexture> stamp = tipStamp(brushEngine.settings);
    if (usableStamp(stamp)) {
        preview.outline = stampOutlineCached(stamp);
        preview.tip = stampTipImage(stamp);
        return preview;
    }
    preview.square = dynamic_cast<const SquareBrushTip*>(brushEngine.settings.tip.get()) != nullptr;
    return preview;
}

// ---------------------------------------------------------------------------------------------
// The cursor pass

bool CanvasWidget::cursorPassShown() const {
    // paintCursorPass and paintCursorOverlay both ask this, so the GPU rings and the painted parts
    // appear and vanish together.
    if (!pointerOverCanvas)
        return false;
    return !((hudPicker && hudPicker->isOpen()) || modal.freeTransform || modal.selectionTransform ||
             modal.liquify || modal.gradientPath);
}

// Gives the live and the full radius in view pixels, both at least 1.5 so that a tiny brush or a
// far zoom still leaves a visible mark.
void CanvasWidget::cursorRadii(float* live, float* full) const {
    const BrushSettings& b = brushEngine.settings;
    const float zoom = view.zoom;
    float r = std::max(cursorRadius(b.size), 1.5f);
    // In a stroke the current pressure decides instead of the last live radius. With a minimum of
    // 4, a size of 20 and pressure 0.5 the diameter is 12, so at zoom 2 the live radius is 12 view
    // pixels and the full one 20.
    if (stroking && b.pressureSize)
        r = std::max((b.minSizePx + (b.size - b.minSizePx) * lastPressure) / 2.0f * zoom, 1.5f);
    *live = r;
    *full = std::max(b.size * 0.5f * zoom, 1.5f);
}

bool CanvasWidget::eyedropperHudOn() const {
    const int t = int(tool);
    // Eyedropper mode shows the HUD with any tool. A held Alt does so only outside tools 1 to 6
    // and Crop; cropDragMove reads Alt for its own drag. An Alt-drag brush adjustment switches the
    // HUD off in both cases.
    return !brushAdjustDrag && (eyedropperMode || (altHeld && !(t >= 1 && t <= 6) && tool != ToolType::Crop));
}

bool CanvasWidget::eyedropperHidesBrushCursor() const {
    if (!eyedropperHudOn())
        return false;
    AppSettings& settings = AppSettings::instance();
    if (settings.eyedropperHideBrushCursor())
        return true;
    // Swatch side 2 hides the brush cursor as well, but only while swatches are shown.
    return settings.eyedropperShowSwatches() && settings.eyedropperSwatchSide() == 2;
}

void CanvasWidget::paintCursorPass() {
    if (!cursorPassShown())
        return;
    // The GPU rings go down before the painter opens over them: the alt-drag ring, and the
    // brush ring of modes 2 and 3.
    if (currentRenderer && !eraserMode) {
        // The renderer works in device pixels and the pointer is in logical ones, so positions and
        // radii are scaled here: x 100 at a ratio of 1.5 becomes 150. Eraser rings skip this
        // branch and are painted by paintCursorOverlay.
        const double dpr = devicePixelRatioF();
        const float x = lastPointerX;
        const float y = lastPointerY;
        if (brushAdjustDrag) {
            const float radius = std::max(brushEngine.settings.size * 0.5f * view.zoom, 1.5f);
            currentRenderer->drawBrushCircle(float(x * dpr), float(y * dpr), float(radius * dpr),
                                             float(radius * dpr), deviceWidth(), deviceHeight(), 1.0f);
        } else if (tool == ToolType::Brush && !eyedropperHidesBrushCursor() && cursorMode >= 2 &&
                   cursorRingOpacity() > 0.0f) {
            // Both radii go to the renderer, so the ring can show the present size against the
            // full brush size.
            float r = 0.0f, R = 0.0f;
            cursorRadii(&r, &R);
            currentRenderer->drawBrushCircle(float(x * dpr), float(y * dpr), float(r * dpr), float(R * dpr),
                                             deviceWidth(), deviceHeight(), cursorRingOpacity());
        }
    }
    QPainter painter(this);
    // On a partial repaint the clip is the repainted region; drawing beyond it would mark pixels
    // that this frame does not refresh.
    painter.setClipRect(partialFrame ? *partialFrame : activePaneRect());
    paintCursorOverlay(painter);
}

// The numbered steps share one painter and later ones land on top, so their order is the stacking
// order. The painters below that change its transform or opacity save and restore it, so the next
// step starts with known state.
void CanvasWidget::paintCursorOverlay(QPainter& painter) {
    if (!cursorPassShown())
        return;
    AppSettings& settings = AppSettings::instance();
    const float x = lastPointerX;
    const float y = lastPointerY;
    const float zoom = view.zoom;
    const BrushSettings& b = brushEngine.settings;

    // 1. The eyedropper HUD and whether it hides the brush cursor.
    const bool hud = eyedropperHudOn();
    const bool hideBrush = eyedropperHidesBrushCursor();
    Colour sampled{0.5f, 0.5f, 0.5f, 1.0f};
    if (hud) {
        // Sampled and quantised once here, so the swatch, lastSwatchColour and the colourPreview
        // signal all carry the same colour.
        sampled = eyedropperSwatchSample(x, y);
        const QuantiseSettings q = settings.quantiseSettings();
        if (q.enabled)
            sampled = q.quantise(sampled);
        lastSwatchColour = sampled;
    }

    // 2. The alt-drag brush adjustment (its GPU ring is down already).
    if (brushAdjustDrag) {
        const float radius = std::max(b.size * 0.5f * zoom, 1.5f);
        // paintCursorPass draws no GPU ring in eraser mode, so the adjustment ring has to be
        // painted here.
        if (eraserMode)
            paintBrushRing(painter, x, y, radius, radius, 1.0f, true);
        if (!altDrag.sizeText.isEmpty() || !altDrag.valueText.isEmpty())
            paintDragHud(painter, x, y);
        // The early return keeps the tip preview, crosses and swatch out of the picture while the
        // size is being dragged.
        return;
    }

    // 3. Radii and the tip shape.
    float r = 0.0f, R = 0.0f;
    cursorRadii(&r, &R);
    float angle = 0.0f;
    std::shared_ptr<const StampTexture> shape;
    // Modes 5 and 6 show only a mark at the pointer, so no tip is looked up.
    if (cursorMode != 5 && cursorMode != 6)
        shape = cursorTipShape(&angle);
    const bool lassoPaintTool = tool == ToolType::LassoPaint;
    // In eraser mode the eraser cursor shows with every tool but lasso paint, while the brush
    // cursor needs the Brush tool. At most one of the two is true.
    const bool eraserCursor = eraserMode && !lassoPaintTool && !hideBrush;
    const bool brushCursor = !eraserMode && tool == ToolType::Brush && !hideBrush;
    const QColor current = toQColor(brushEngine.colour);

    // Records whether a tip really got painted, because the painters refuse very small radii. Mode
    // 4 uses it in step 6 to decide on a cross.
    bool drewTip = false;
    if (eraserCursor) {
        // 4. Eraser.
        switch (cursorMode) {
        case 1:
            paintBrushCursor(painter, x, y, r, R, true);
            break;
        case 0:
            if (shape)
                drewTip = paintHatchedStamp(painter, shape, x, y, r, view.mirrored, angle, 1.0f);
            else
                drewTip = paintFootprint(painter, x, y, r, false, current, 0.5f, true);
            paintBrushCursor(painter, x, y, r, R, true);
            break;
        case 2:
        case 3:
        case 4:
            // The ring is asked to carry the hatch only when no stamp is there to carry it.
            paintBrushRing(painter, x, y, r, R, cursorRingOpacity(), !shape);
            // Mode 2 passes an opacity of 2, which paintHatchedStamp turns into two full passes
            // for a stronger hatch.
            if (shape)
                drewTip = paintHatchedStamp(painter, shape, x, y, r, view.mirrored, angle, cursorMode == 2 ? 2.0f : 1.0f);
            else if (cursorMode == 4)
                drewTip = paintFootprint(painter, x, y, r, false, current, 0.9f, true);
            break;
        default:
            break;
        }
    } else if (brushCursor) {
        // 5. Brush.
        if (cursorMode == 1) {
            paintBrushCursor(painter, x, y, r, R, false);
        } else {
            if (shape) {
                // Mode 3 gets 0.3, mode 0 gets 0.4, and modes 2 and 4 get 0.6. Mode 1 has its own
                // branch above, and modes 5 and 6 have no shape.
                const float opacity = cursorMode == 3 ? 0.3f : cursorMode == 0 ? 0.4f : 0.6f;
                // The source preview needs a clone brush, a chosen source and a valid cache. If
                // one is missing, the tip is shown tinted with the brush colour.
                if (b.cloneStamp && brushEngine.cloneSourceSet && brushEngine.cloneCache.valid)
                    drewTip = paintCloneSourcePreview(painter, shape, x, y, r, view.mirrored, angle, opacity);
                else
                    drewTip = paintStampPreview(painter, shape, x, y, r, current, view.mirrored, angle, opacity);
            } else if (cursorMode == 0 || cursorMode == 4) {
                const bool square = dynamic_cast<const SquareBrushTip*>(b.tip.get()) != nullptr;
                drewTip = paintFootprint(painter, x, y, r, square, current, cursorMode == 0 ? 0.4f : 0.6f, false);
            }
            // The outline follows the fill so that the preview does not cover it.
            if (cursorMode == 0)
                paintBrushCursor(painter, x, y, r, R, false);
        }
    }
    // 6. The mode's cross.
    if (eraserCursor || brushCursor) {
        switch (cursorMode) {
        case 3:
            paintPointerCursor(painter, x, y, 9.0f, false, 0.7f, false);
            break;
        case 4:
            // A stamp brush with a radius of 2.5 view pixels is refused by paintStampPreview, and
            // without this cross mode 4 would show nothing at the pointer.
            if (!drewTip)
                paintPointerCursor(painter, x, y, 9.0f, false, 1.0f, false);
            break;
        case 5:
            paintPointerCursor(painter, x, y, 6.0f, false, 0.55f, false);
            break;
        case 6:
            paintPointerCursor(painter, x, y, 0.0f, true, 0.55f, false);
            break;
        default:
            break;
        }
    }
    // 7. Lasso paint.
    if (lassoPaintTool && !hideBrush) {
        switch (lassoCursorMode) {
        case 1:
            paintPointerCursor(painter, x, y, 6.0f, false, 1.0f, true);
            break;
        case 2:
            paintPointerCursor(painter, x, y, 0.0f, true, 0.7f, false);
            break;
        default:
            paintPointerCursor(painter, x, y, 9.0f, false, 1.0f, false);
            break;
        }
    }
    // 8. The eyedropper swatch.
    if (hud) {
        if (settings.eyedropperShowSwatches())
            paintEyedropperSwatch(painter, x, y, sampled);
        // With the brush cursor hidden, a small cross still marks the point being sampled.
        if (settings.eyedropperHideBrushCursor())
            paintPointerCursor(painter, x, y, 6.0f, false, 1.0f, false);
        // This is sent from inside the paint, once for each painted frame of the drag. A directly
        // connected slot runs while the painter is open on this widget, so it should be quick and
        // not paint here.
        if (eyedropperDrag)
            emit colourPreview(sampled);
    }
}

// ---------------------------------------------------------------------------------------------
// Cursor painters

void CanvasWidget::paintBrushCursor(QPainter& painter, float x, float y, float liveR, float fullR, bool eraser) {
    // Finds the shape and angle itself rather than taking them from the caller, so the outline
    // always matches the current tip. A stamp gives its traced path; other tips give only the
    // square flag.
    cursordraw::OutlineShape outline;
    float angle = 0.0f;
    const std::shared_ptr<const StampTexture> shape = cursorTipShape(&angle);
    if (shape)
        outline.path = stampOutlineCached(shape);
    else
        outline.square = dynamic_cast<const SquareBrushTip*>(brushEngine.settings.tip.get()) != nullptr;
    outline.angle = angle;
    outline.mirror = view.mirrored;
    cursordraw::drawBrushOutline(painter, x, y, liveR, fullR, eraser, outline);
}

void CanvasWidget::paintPointerCursor(QPainter& painter, float x, float y, float size, bool dot, float opacity,
                                      bool skipDark) {
    cursordraw::drawPointerCursor(painter, x, y, size, dot, opacity, skipDark, devicePixelRatioF());
}

bool CanvasWidget::paintFootprint(QPainter& painter, float x, float y, float r, bool square, const QColor& colour,
                                  float opacity, bool hatched) {
    // Below 2 view pixels a fill would be no more than a dot. False tells the caller that nothing
    // was drawn.
    if (r < 2.0f)
        return false;
    if (hatched)
        cursordraw::drawHatchedFootprint(painter, x, y, r, square, opacity);
    else
        cursordraw::drawFootprint(painter, x, y, r, square, colour, opacity);
    return true;
}

void CanvasWidget::paintBrushRing(QPainter& painter, float x, float y, float r, float outerR, float opacity,
                                  bool hatched) {
    cursordraw::drawBrushRing(painter, x, y, r, outerR, opacity, hatched);
}

bool CanvasWidget::paintStampPreview(QPainter& painter, const std::shared_ptr<const StampTexture>& shape, float x,
                                     float y, float r, const QColor& colour, bool mirror, float angle, float opacity) {
    // The limits match paintHatchedStamp and paintCloneSourcePreview: under 3 view pixels nothing
    // is drawn and false goes back.
    if (r < 3.0f)
        return false;
    const QImage tip = stampTipImage(shape);
    if (tip.isNull())
        return false;
    // The mask is mirrored before it is rotated, and the angle from cursorTipShape already has its
    // sign turned for a mirrored view. Both are needed for the preview to agree with the canvas.
    const QImage tinted = cursordraw::tintedMask(tip, colour, mirror);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setOpacity(std::clamp(double(opacity), 0.0, 1.0));
    painter.translate(x, y);
    painter.rotate(angle);
    // The stamp is stretched over a square of side 2r centred on the pointer, so r is half the
    // side, not the half diagonal.
    painter.drawImage(QRectF(-r, -r, 2.0 * r, 2.0 * r), tinted);
    painter.restore();
    return true;
}

bool CanvasWidget::paintHatchedStamp(QPainter& painter, const std::shared_ptr<const StampTexture>& shape, float x,
                                     float y, float r, bool mirror, float angle, float opacity) {
    // Opacity may go above 1 here, and the excess buys a second pass further down.
    if (r < 3.0f || opacity <= 0.0f)
        return false;
    const QImage alpha = stampAlphaImage(shape);
    if (alpha.isNull())
        return false;
    const int side = cursordraw::stampScratchSide(r);
    const QPointF topLeft(x - side / 2.0, y - side / 2.0);
    // The hatch's origin in scratch coordinates is the widget's origin, so the stripes do not
    // crawl as the cursor moves.
    const QImage scratch = cursordraw::hatchedStampImage(alpha, r, mirror, angle, -topLeft);
    painter.save();
    painter.setOpacity(std::min(double(opacity), 1.0));
    painter.drawImage(topLeft, scratch);
    // An opacity of 2 draws the stamp twice in full; 1.5 draws it once in full and once at half. A
    // single pass cannot exceed the image's own alpha, while two passes over a pixel of alpha 0.5
    // reach 0.75.
    if (opacity > 1.0f) {
        painter.setOpacity(std::min(double(opacity) - 1.0, 1.0));
        painter.drawImage(topLeft, scratch);
    }
    painter.restore();
    return true;
}

bool CanvasWidget::paintCloneSourcePreview(QPainter& painter, const std::shared_ptr<const StampTexture>& shape,
                                           float x, float y, float r, bool mirror, float angle, float opacity) {
    // Draws the pixels the clone brush would pick up, cut to the shape of the tip. False means
    // nothing was drawn, and the caller does not fall back to the tinted stamp.
    if (r < 3.0f || opacity <= 0.0f || !brushEngine.settings.cloneStamp || !brushEngine.cloneSourceSet ||
        !brushEngine.cloneCache.valid)
        return false;
    const QImage alpha = stampAlphaImage(shape);
    if (alpha.isNull())
        return false;
    const float zoom = std::max(view.zoom, 0.0001f);
    // Half the width of the sampled square, in canvas pixels. With size 40, r 20 and zoom 2, the
    // larger of 10 and 20 times 1.5 gives 30. The 1.5 leaves room for a turned tip, whose corners
    // reach about 1.414 radii.
    const double u = 1.5 * std::max(double(r) / zoom, double(brushEngine.settings.size) / 2.0);
    const PickupCache& cache = brushEngine.cloneCache;
    QRect area;
    // When fitting, the whole cache is squeezed into the tip. Otherwise the area is a square
    // around the source point: a source at 100, 100 with u of 30 covers 70 to 130 on each axis.
    if (brushEngine.cloneFit) {
        area = QRect(cache.x, cache.y, cache.width, cache.height);
    } else {
        const int s = std::max(int(std::ceil(2.0 * u)), 1);
        area = QRect(int(std::floor(brushEngine.cloneSource.x - u)), int(std::floor(brushEngine.cloneSource.y - u)), s, s);
    }
    if (area.width() <= 0 || area.height() <= 0)
        return false;
    ClonePreviewCache& c = clonePreview;
    // Building the image reads the cache pixel by pixel, so it is kept between frames and rebuilt
    // only if one of these inputs changes. A new input to the loop below must be added to this
    // test and stored with the others, or a stale preview stays up.
    if (c.image.isNull() || c.generation != cache.generation || c.fit != brushEngine.cloneFit ||
        c.alpha != brushEngine.cloneSourceAlpha || c.area != area) {
        // The longer side sets the resolution, held between 8 and 512, which limits a rebuild to
        // 262144 samples. An area of 1000 by 500 becomes 512 by 512; the squeeze is undone or
        // wanted where the image is drawn into the tip.
        const int side = std::clamp(std::max(area.width(), area.height()), 8, 512);
        QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
        if (img.isNull())
            return false;
        for (int py = 0; py < side; ++py) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(py));
            // Takes the source row nearest the centre of the preview row. With 1000 source rows
            // and 512 preview rows, the last one lands on 999. The min keeps rounding from
            // stepping past the area.
            const int sy = area.top() + std::min(area.height() - 1, int((py + 0.5) * area.height() / side));
            for (int px = 0; px < side; ++px) {
                const int sx = area.left() + std::min(area.width() - 1, int((px + 0.5) * area.width() / side));
                Colour col = cache.colourAt(sx, sy);
                float a = std::clamp(col.a, 0.0f, 1.0f);
                // Without source alpha the preview is all or nothing: below 0.005 a pixel is
                // clear, and anything else is fully opaque.
                if (!brushEngine.cloneSourceAlpha)
                    a = a < 0.005f ? 0.0f : 1.0f;
                // Adding 0.5 rounds to the nearest step, so 0.5 becomes 128. The image format is
                // premultiplied, so the colour has to be multiplied by alpha before it is stored.
                row[px] = qPremultiply(qRgba(int(std::clamp(col.r, 0.0f, 1.0f) * 255.0f + 0.5f),
                                             int(std::clamp(col.g, 0.0f, 1.0f) * 255.0f + 0.5f),
                                             int(std::clamp(col.b, 0.0f, 1.0f) * 255.0f + 0.5f), int(a * 255.0f + 0.5f)));
            }
        }
        c.image = img;
        c.generation = cache.generation;
        c.fit = brushEngine.cloneFit;
        c.alpha = brushEngine.cloneSourceAlpha;
        c.area = area;
    }
    const int side = cursordraw::stampScratchSide(r);
    QImage scratch(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined memory, so it must be cleared before anything is blended into
    // it.
    scratch.fill(Qt::transparent);
    {
        // The block ends this painter before scratch is read below; an image should not be used as
        // a source while a painter is still active on it.
        QPainter p(&scratch);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.translate(side / 2.0, side / 2.0);
        p.rotate(angle);
        // The mask goes first. SourceIn then keeps the source pixels only where the mask has
        // alpha, so swapping the two draws would lose the tip's shape.
        p.drawImage(QRectF(-r, -r, 2.0 * r, 2.0 * r), alpha);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        if (brushEngine.cloneFit) {
            p.drawImage(QRectF(-r, -r, 2.0 * r, 2.0 * r), c.image);
        } else {
            // The mask has been turned with the tip, but the sampled pixels must stay upright, so
            // the transform is dropped before they are drawn.
            p.resetTransform();
            // The share of the image that the scratch covers at canvas scale. The image spans 2u
            // canvas pixels and the scratch side / zoom. With side 60, zoom 2 and u 30 that is
            // 0.5, so the middle half is drawn. The upper clamp keeps the source rectangle inside
            // the image.
            const double f = std::clamp(side / 2.0 / zoom / u, 0.0, 1.0);
            const double w = c.image.width() * f;
            const double h = c.image.height() * f;
            const QRectF source((c.image.width() - w) / 2.0, (c.image.height() - h) / 2.0, w, h);
            p.drawImage(QRectF(0, 0, side, side), c.image, source);
        }
    }
    if (mirror)
        scratch = scratch.mirrored(true, false);
    painter.save();
    painter.setOpacity(std::clamp(double(opacity), 0.0, 1.0));
    painter.drawImage(QPointF(x - side / 2.0, y - side / 2.0), scratch);
    painter.restore();
    return true;
}

void CanvasWidget::paintDragHud(QPainter& painter, float x, float y) {
    // A text that is not set gets no label. The second field marks the label of the axis that
    // leads the drag: 1 for size, 0 for the value.
    std::vector<cursordraw::DragLabel> labels;
    if (!altDrag.sizeText.isEmpty())
        labels.push_back({altDrag.sizeText, altDrag.dominantAxis == 1});
    if (!altDrag.valueText.isEmpty())
        labels.push_back({altDrag.valueText, altDrag.dominantAxis == 0});
    cursordraw::paintDragHud(painter, font(), x, y, labels);
}

void CanvasWidget::paintEyedropperSwatch(QPainter& painter, float x, float y, const Colour& sampledColour) {
    AppSettings& s = AppSettings::instance();
    // The stored settings are clamped at use, so an out-of-range value cannot give an unusable
    // swatch: a size of 500 is drawn as 160. The current foreground colour is passed too, for
    // comparison with the sample.
    const float size = float(std::clamp(s.eyedropperSwatchSize(), 6, 160));
    const float distance = float(std::clamp(s.eyedropperSwatchDistance(), 0, 300));
    cursordraw::paintEyedropperSwatch(painter, x, y, std::clamp(s.eyedropperSwatchSide(), 0, 2), size, distance,
                                      width(), toQColor(sampledColour), toQColor(brushEngine.foregroundColour));
}

// ---------------------------------------------------------------------------------------------
// Alt + right drag

void CanvasWidget::beginAltDrag(float x, float y) {
    // Stores the starting point and the brush's current size and value, which the later motion is
    // measured against.
    altDragPrevious = QPointF(x, y);
    altDrag.begin(brushEngine.settings.size, altDragStartValue(brushEngine.settings));
    update();
}

// Takes pointer steps, not positions, and adds them to totals that run from beginAltDrag. Liquify
// has its own brush, so its drags are passed on before these totals are touched.
void CanvasWidget::altDragMotion(double dx, double dy) {
    if (modal.liquify) {
        liquifyAltDragMove(dx, dy);
        return;
    }
    // Horizontal motion is eased by the square root of the zoom: 10 pixels count as 5 at zoom 4
    // and as 20 at zoom 0.25. Vertical motion is taken as it is.
    altDrag.h += float(dx / std::sqrt(std::max(double(view.zoom), 0.0001)));
    altDrag.v += float(dy);
    altDragAdjust();
    update();
}

void CanvasWidget::altDragAdjust() {
    AppSettings& s = AppSettings::instance();
    // The vesk:: prefix is needed: inside the class, the plain name finds this member function and
    // hides the free one that does the work.
    vesk::altDragAdjust(altDrag, brushEngine.settings, s.altDragSizeSpeedPct(), s.altDragRateSpeedPct());
    emit brushSettingsChanged();
}

// paintCursorOverlay shows the drag HUD only while one of these texts is set, so clearing both
// removes it. The brush keeps its adjusted settings.
void CanvasWidget::resetAdjustHud() {
    altDrag.sizeText.clear();
    altDrag.valueText.clear();
}

// ---------------------------------------------------------------------------------------------
// The heads-up colour picker

void CanvasWidget::setHudColourPicker(std::shared_ptr<HudPicker> picker) {
    // The widget shares ownership of the picker. The cursor is chosen again at once because an
    // open picker blanks it, and a null one gives it back to the tool.
    hudPicker = std::move(picker);
    updateCursor();
}

bool CanvasWidget::isHudColourPickerOpen() const { return hudPicker && hudPicker->isOpen(); }

void CanvasWidget::setHudFineAdjust(bool on) {
    if (hudPicker && hudPicker->isOpen()) {
        hudPicker->setFineAdjust(on);
        update();
    }
}

// The last pointer position is kept up to date here too, so that the brush cursor appears in the
// right place once the picker is gone.
void CanvasWidget::hudPickerMove(float x, float y) {
    if (!isHudColourPickerOpen())
        return;
    lastPointerX = x;
    lastPointerY = y;
    hudPicker->dragTo(x, y);
    update();
}

// Takes the picked colour as both the brush and the foreground colour. False means that no picker
// was open and nothing changed.
bool CanvasWidget::hudPickerRelease() {
    if (!isHudColourPickerOpen())
        return false;
    float hue = 0.0f;
    float saturation = 0.0f;
    // Hue and saturation are handed out beside the colour because a grey has no hue of its own, so
    // they could not be worked back from the colour later.
    const Colour c = hudPicker->pick(&hue, &saturation);
    brushEngine.colour = c;
    brushEngine.foregroundColour = c;
    // The overlay window that covered the canvas may have taken the pointer's enter and leave.
    pointerOverCanvas = rect().contains(mapFromGlobal(QCursor::pos())) || penInProximity;
    emit hudColourPicked(c, hue, saturation);
    emit fgBgChanged(brushEngine.foregroundColour, brushEngine.backgroundColour);
    // This has to follow the new pointerOverCanvas value, which updateCursor reads to choose
    // between the blank and the default cursor.
    updateCursor();
    update();
    return true;
}

void CanvasWidget::paintHudColourPicker() {
    if (!hudPicker)
        return;
    // A picker can close between frames, so the overlay is put away here as well as in
    // updateCursor. The painter is opened only when there is something to present.
    if (!hudPicker->isOpen()) {
        hudPicker->hideOverlayIfClosed();
        return;
    }
    QPainter painter(this);
    hudPicker->present(*this, painter);
}

} // namespace vesk
