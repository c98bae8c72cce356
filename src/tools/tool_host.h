#pragma once

#include <QPointF>
#include <QString>
#include <QVariant>
#include <Qt>

#include <cstdint>

#include "brush/stabiliser.h"
#include "core/colour.h"
#include "core/core_types.h"

#include <vector>

namespace vesk {

class Document;
class AppSettings;
class GradientToolOptions;

// What a canvas tool may ask of the widget that shows the painting. The tools live below the
// widgets (Qt Core and Gui only); the canvas widget implements this for the shown pane and
// tests implement it with a recording host. Every call is made on the main thread.
//
// The interface grows with the tools: each adds the calls it needs in a block of its own.
// Keep additions small and describable without the widget (no GL, no QWidget types).
class ToolHost {
public:
    virtual ~ToolHost() = default;

    // The painting being edited; null when no painting is shown.
    virtual Document* document() = 0;

    // The view of the active pane: logical widget pixels per canvas pixel, the clockwise
    // angle in degrees and the horizontal mirror, and the mapping both ways.
    virtual float zoom() const = 0;
    virtual float viewAngle() const = 0;
    virtual bool viewMirrored() const = 0;
    virtual QPointF canvasToView(QPointF canvasPoint) const = 0;
    virtual QPointF viewToCanvas(QPointF viewPoint) const = 0;

    // The keyboard modifiers of the event being handled.
    virtual Qt::KeyboardModifiers modifiers() const = 0;

    // The pixels of one canvas (a layer's pixels, a mask, the selection) changed: the
    // renderer drops what it holds of it and the composite is rebuilt. Null rebuilds the
    // composite only.
    virtual void invalidateCanvas(const void* canvas) = 0;
    // Asks for a repaint of the widget at the next frame.
    virtual void requestRepaint() = 0;

    // The widget's signals.
    virtual void statusMessage(const QString& text) = 0;
    virtual void selectionChanged() = 0;
    virtual void maskChanged() = 0;

    // Milliseconds of a monotonic clock.
    virtual int64_t nowMs() const = 0;
    // The program's settings (tests give their own store).
    virtual AppSettings& settings() = 0;

    // Free Transform and the selection transform: the widget's mode signals, and the focus and
    // cursor a transform takes when it opens or closes. No-ops for hosts that show nothing.
    virtual void transformModeChanged(bool /*active*/) {}
    virtual void warpModeChanged(bool /*active*/) {}
    virtual void warpStateChanged(double /*strengthPct*/) {}
    virtual void transformRepeatChanged(bool /*available*/) {}
    virtual void quickMaskFloatBlendAvailable(bool /*available*/, int /*mode*/) {}
    virtual void selectionTransformModeChanged(bool /*active*/) {}
    virtual void selectionTransformGeometryChanged(double /*x*/, double /*y*/, double /*wPercent*/,
                                                   double /*hPercent*/) {}
    virtual void strokeCompleted() {}
    virtual void takeFocus() {}
    virtual void refreshCursor() {}
    // Gradient tool: the two colours a ramp runs between, the tool options panel it reads
    // (null without one), and the widget's end-of-commit signal.
    virtual Colour foregroundColour() const = 0;
    virtual Colour backgroundColour() const = 0;
    virtual const GradientToolOptions* gradientToolOptions() const = 0;
    // A fill layer's path session started (true) or ended (false); the session asks for a
    // new gradient fill layer from its path (answered at once, reading the session).
    virtual void gradientPathSessionChanged(bool active) = 0;
    virtual void gradientPathFillLayerRequested() = 0;
    // The type tool.
    // The colour the text of a new type layer takes: the current foreground.
    virtual Colour typeTextColour() const = 0;
    // Typing goes to the canvas from now on.
    virtual void focusCanvasForTyping() = 0;
    // Editing of a type layer began: the tool options show its style (align 0 to 3).
    virtual void textStyleChanged(const QString& family, double size, bool bold, bool italic, int align) = 0;
    // A type edit was committed or cancelled (the widget's strokeCompleted).
    virtual void typeEditFinished() = 0;
    // Layers came or went: the renderer drops everything it caches of the layers.
    virtual void dropAllLayerCaches() = 0;
    // One layer's pixels were rendered afresh: the renderer drops what it caches of that
    // layer (its stack index and its pixel canvas) and nothing else.
    virtual void dropLayerCaches(int32_t layerIndex, const void* canvas) = 0;
    // Lasso paint: the stabiliser of a freehand shape started from the tool options; the live
    // preview settled (a running build waited for and collected); a pending commit waited for
    // and applied; a new shape opened (the preview and its sample cache go stale and the
    // rebuild clock restarts); the outline changed (the shown preview goes stale, and with
    // dropImage it is taken off the screen); a closed outline handed over to be painted.
    virtual void startLassoPaintStabiliser(Stabiliser& stabiliser, const TabletInput& first) {
        stabiliser.setMode(StabiliserMode::Off);
        stabiliser.begin(first);
        stabiliser.push(first);
    }
    virtual void settleLassoPaintPreview() {}
    virtual void finishLassoPaintCommit() {}
    virtual void lassoPaintShapeOpened() {}
    virtual void lassoPaintOutlineChanged(bool /*dropImage*/) {}
    virtual void commitLassoPaint(const std::vector<Point2D>& /*points*/, Point2D /*firstPoint*/) {}
};

} // namespace vesk
