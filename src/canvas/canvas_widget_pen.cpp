// The canvas widget's pen and mouse handlers: pointer and modifier state, pane dividers, the
// navigation drags (Space pan, Ctrl+Space zoom, middle-button pan) and the hand-over of
// everything else, mapped into canvas space, to the tool dispatch and the stroke driver.
// Pen samples come from the Wintab filter and the tablet events; Qt's mouse events are
// ignored while a pen is engaged, so a pen never acts twice. Main thread only.

#include "canvas/canvas_widget.h"

#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "platform/pointer_emulation.h"
#include "settings/app_settings.h"
#include "tools/marquee_shape.h"

namespace vesk {

namespace {

// Limits of the Ctrl+Space zoom drag, 1% to 6400%, shared by the pen and the mouse handlers.
constexpr float kMinZoom = 0.01f;
constexpr float kMaxZoom = 64.0f;

bool isSynthesised(const QMouseEvent* e) {
    return e->source() != Qt::MouseEventNotSynthesized;
}

// The painting has a selection and the canvas point lies in it (a byte above 128).
bool insideSelection(const std::shared_ptr<CanvasDocument>& doc, QPointF canvasPoint) {
    const Document* d = doc ? doc->source.get() : nullptr;
    if (!d || !d->hasSelection())
        return false;
    // Floor and not a plain cast, which rounds towards zero: a point at -0.4 belongs to pixel -1,
    // outside the canvas, and would otherwise count as pixel 0.
    return d->selection->at(int(std::floor(canvasPoint.x())), int(std::floor(canvasPoint.y()))) > 128;
}

// The range test leans on the order of ToolType: inserting or moving an enumerator there changes
// which tools get the selection menu.
bool isSelectionTool(ToolType t) {
    const int v = int(t);
    return (v >= 1 && v <= 4) || t == ToolType::MagicWand;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared steps

void CanvasWidget::penPrologue() {
    // Pen samples carry no modifiers: ask the keyboard as it is now.
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    lineArmed = mods.testFlag(Qt::ShiftModifier);
    // Alt stays as it was for the whole of a brush-adjust drag, so letting go of the key midway
    // does not end or change it; the handlers that end the drag set altHeld again.
    if (!brushAdjustDrag)
        altHeld = mods.testFlag(Qt::AltModifier);
    ctrlHeld = mods.testFlag(Qt::ControlModifier);
    syncSpaceKey();
}

void CanvasWidget::syncSpaceKey() {
    if (!spaceHeld)
        return;
    // A Space released while another window had the focus sends this widget no key event.
    const std::optional<bool> down = platform::asyncKeyDown(Qt::Key_Space);
    // An empty answer means the key's state is unknown, and Space is then left as held.
    if (!down || *down)
        return;
    spaceHeld = false;
    spacePan = false;
    ctrlSpaceZoom = false;
    updateCursor();
}

// Letting go of Space also ends a pan or zoom drag that is under way, even with the pen or button
// still down.
void CanvasWidget::setSpaceHeld(bool held) {
    spaceHeld = held;
    if (held) {
        setCursor(Qt::OpenHandCursor);
    } else {
        spacePan = false;
        ctrlSpaceZoom = false;
        updateCursor();
    }
}

// The sample's own screen position is preferred when it has one; otherwise the widget position is
// mapped.
QPoint CanvasWidget::globalPointOf(const TabletInput& sample) const {
    if (sample.hasScreenPos)
        return QPoint(int(std::lround(sample.screenX)), int(std::lround(sample.screenY)));
    return mapToGlobal(QPointF(sample.x, sample.y)).toPoint();
}

void CanvasWidget::engageRotateDrag(QPointF point) {
    rotationDrag = true;
    rotatePrev[0] = point.x();
    rotatePrev[1] = point.y();
    // Starting from the view's present angle lets the drag carry on from there instead of from
    // zero.
    rotateAccum = view.angle;
}

void CanvasWidget::endEyedropperDrag() {
    eyedropperDrag = false;
    emit colourSampledFinal(brushEngine.foregroundColour);
    // While its key is held the eyedropper mode stays on, so several colours can be picked in a
    // row.
    if (eyedropperMode && !eyedropperKeyHeld)
        leaveEyedropperMode();
}

// A pen that leaves the tablet sends no release, so whatever selection drag is open is finished
// here as it stands.
void CanvasWidget::commitSelectionDragsOnProximityLoss() {
    Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    if (!doc)
        return;
    SelectionToolState& st = selectionTool;
    if (st.lassoDrawing) {
        // The copy must be taken before the selection is changed, as commitSelectionCopy needs the
        // state from before the lasso.
        const SelectionCopy before = doc->selection->compactCopy();
        // Fewer than three points enclose no area: in Replace mode that clears the selection, in
        // the other modes it stays as it was.
        if (st.lassoPoints.size() >= 3)
            doc->selection->combine(st.lassoPoints, st.lassoMode);
        else if (st.lassoMode == SelectionMode::Replace)
            doc->selection->clear();
        st.lassoDrawing = false;
        st.lassoPoints.clear();
        doc->commitSelectionCopy("Lasso", before);
        emit selectionChanged();
        restoreSpringLoadedTool();
    }
    if (st.marquee.active) {
        const SelectionCopy before = doc->selection->compactCopy();
        bool applied = false;
        marquee::shapeFromDrag(st.marquee, applied, *doc->selection, tool == ToolType::EllipseMarquee);
        // A drag that made no shape leaves applied false and is neither committed nor announced.
        if (applied) {
            doc->commitSelectionCopy(
                tool == ToolType::EllipseMarquee ? "Elliptical Marquee" : "Rectangular Marquee", before);
            emit selectionChanged();
        }
    }
    if (modal.lassoPaint)
        lassoPaintProximityLost(); // a freehand outline is painted; a click-mode one stays open
    if (st.movingSelection)
        endSelectionMove();
}

// During a brush-adjust drag the stored position stays where the drag began, although the pen
// moves on.
void CanvasWidget::storeLastPointer(const TabletInput& sample) {
    if (!brushAdjustDrag) {
        lastPointerX = sample.x;
        lastPointerY = sample.y;
    }
}

// Expects a raw widget-space sample. One that has been through here already would get the pressure
// curve twice and be mapped twice.
TabletInput CanvasWidget::curvedCanvasSample(const TabletInput& widgetSample) const {
    TabletInput s = widgetSample;
    s.pressure = applyPressureCurve(AppSettings::instance(), s.pressure);
    return viewToCanvas(s);
}

void CanvasWidget::updateLiveRadius(float pressure) {
    const BrushSettings& b = brushEngine.settings;
    liveRadiusSize = b.size;
    // With pressure sizing the diameter runs from minSizePx to the full size: minimum 2, size 20
    // and pressure 0.5 give 11, so a radius of 5.5.
    const float size = b.pressureSize ? b.minSizePx + (b.size - b.minSizePx) * pressure : b.size;
    liveRadius = size * 0.5f;
}

void CanvasWidget::rebuildViewAfterNavigation() {
    // The transform is rebuilt before the signal goes out, so listeners that map points already
    // use the new view.
    updateViewTransform();
    emit viewChanged();
    update();
}

// Divider i lies between panes i and i + 1; -1 means none is near. With a first pane covering
// columns 0 to 499 the edge is at 500, and it is caught from just above 494 to just below 506.
int CanvasWidget::paneDividerAt(QPointF point) const {
    const bool sideBySide = splitOrientation == 1;
    for (size_t i = 1; i < panes.size(); ++i) {
        const QRect& prev = panes[i - 1].rect;
        const double edge = sideBySide ? prev.right() + 1 : prev.bottom() + 1;
        const double at = sideBySide ? point.x() : point.y();
        if (std::fabs(at - edge) < 6.0)
            return int(i - 1);
    }
    return -1;
}

int CanvasWidget::paneAt(QPointF point) const {
    for (size_t i = 0; i < panes.size(); ++i) {
        if (panes[i].rect.contains(point.toPoint()))
            return int(i);
    }
    // A point in no pane, such as one on a gap, counts as the last pane; the result is -1 only
    // when there are no panes.
    return int(panes.size()) - 1;
}

// Shares the two neighbours' combined weight anew and keeps its sum, so the other panes keep their
// shares. With both weights 0.5 over 1000 pixels, a pointer 300 from the start gives 0.3 and 0.7.
void CanvasWidget::dragPaneDivider(int divider, QPointF point) {
    if (divider < 0 || divider + 1 >= int(panes.size()))
        return;
    ViewPane& a = panes[size_t(divider)];
    ViewPane& b = panes[size_t(divider) + 1];
    const bool sideBySide = splitOrientation == 1;
    const double start = sideBySide ? a.rect.left() : a.rect.top();
    const double extent = sideBySide ? a.rect.width() + b.rect.width() : a.rect.height() + b.rect.height();
    if (extent <= 0.0)
        return;
    const double weight = double(a.weight) + double(b.weight);
    // Keeps 64 pixels for each side where there is room. The inner max is needed because
    // std::clamp requires its upper bound not to lie below the lower: at an extent of 100, 36
    // would be, so 64 is used.
    const double f =
        std::clamp((sideBySide ? point.x() : point.y()) - start, 64.0, std::max(64.0, extent - 64.0));
    a.weight = float(f * weight / extent);
    b.weight = float(weight - double(a.weight));
    layoutPanes();
    update();
}

// ---------------------------------------------------------------------------------------------
// Pen operations (widget-space samples)

void CanvasWidget::penPress(const TabletInput& sample) {
    penPrologue();
    if (panes.size() > 1) {
        const QPointF p(int(sample.x), int(sample.y));
        const int divider = paneDividerAt(p);
        if (divider >= 0) {
            // Returns before penEngaged and penDown are set; penMove and penRelease recognise the
            // drag by draggedDivider alone.
            draggedDivider = divider;
            return;
        }
        // A press in another pane makes it the active one and does nothing else.
        if (const int hit = paneAt(p); hit != activePane) {
            if (hit >= 0)
                activatePane(hit, true);
            return;
        }
    }
    // From here the mouse handlers skip the ordinary presses, moves and releases that Qt sends
    // alongside the pen's.
    penEngaged = true;
    // The focus is left alone while a modal dialog is open. If a dock in another window has it,
    // this window is activated first, since setFocus alone does not bring an inactive window
    // forward.
    if (!QApplication::activeModalWidget()) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && qobject_cast<QDockWidget*>(focus) && focus->window() != window())
            window()->activateWindow();
        if (!hasFocus())
            setFocus(Qt::OtherFocusReason);
    }
    storeLastPointer(sample);
    lastPressure = applyPressureCurve(AppSettings::instance(), sample.pressure);
    pointerOverCanvas = true;

    const bool eyedropperTool = tool == ToolType::Brush || tool == ToolType::Type ||
                                tool == ToolType::LassoPaint || tool == ToolType::Gradient;
    const bool eyedropperBlocked =
        modal.gradientPath || modal.freeTransform || modal.selectionTransform || modal.liquify;
    // Alt picks a colour just with the listed tools and outside the blocking sessions, while
    // eyedropperMode picks with any tool. The branch returns before penDown is set, so the same
    // press cannot go on to start a stroke.
    if ((altHeld && eyedropperTool && !eyedropperBlocked) || eyedropperMode) {
        eyedropperDrag = true;
        eyedropperSampled = true;
        sampleColourAt(sample.x, sample.y, false);
        return;
    }
    // Set ahead of the navigation branches, so penRelease has to clear it on each of its ways out.
    penDown = true;
    if (rotateKeyHeld) {
        engageRotateDrag(QPointF(sample.x, sample.y));
        return;
    }
    if (spaceHeld) {
        if (ctrlHeld) {
            ctrlSpaceZoom = true;
            // The press point is the fixed point of the zoom and, with the zoom at that moment,
            // the base that penMove computes from.
            zoomDragStart[0] = sample.x;
            zoomDragStart[1] = sample.y;
            zoomDragStartZoom = view.zoom;
            setCursor(Qt::SizeAllCursor);
        } else {
            spacePan = true;
            lastPanPoint[0] = sample.x;
            lastPanPoint[1] = sample.y;
            setCursor(Qt::ClosedHandCursor);
        }
        return;
    }
    if (tool == ToolType::Zoom || zoomKeyInEdit) {
        // On a locked view penDown has to be taken back: penMove would otherwise see a pen that is
        // down with nothing started and hand its first pressed move to handlePointerPress.
        if (currentDocument && viewLocked(currentDocument->limitedMode().blockZoom))
            penDown = false;
        else
            beginZoomDrag(QPointF(sample.x, sample.y));
        return;
    }
    const TabletInput c = curvedCanvasSample(sample);
    emit cursorPositionChanged(c.x, c.y, c.pressure);
    handlePointerPress(c);
}

// The drags are tested in a fixed order and the first that is active takes the sample; only a
// sample none of them claims is mapped to the canvas and reaches a stroke or a tool.
void CanvasWidget::penMove(const TabletInput& sample) {
    penPrologue();
    if (draggedDivider >= 0) {
        dragPaneDivider(draggedDivider, QPointF(sample.x, sample.y));
        return;
    }
    storeLastPointer(sample);
    lastPressure = applyPressureCurve(AppSettings::instance(), sample.pressure);
    if (rotateKeyHeld) {
        if (!rotationDrag)
            engageRotateDrag(QPointF(sample.x, sample.y));
        else
            rotateDragTo(QPointF(sample.x, sample.y));
        return;
    }
    if (brushAdjustDrag) {
        // The motion is counted from the previous sample, not from the start of the drag.
        altDragMotion(sample.x - altDragPrevious.x(), sample.y - altDragPrevious.y());
        altDragPrevious = QPointF(sample.x, sample.y);
        return;
    }
    if (isHudColourPickerOpen()) {
        hudPickerMove(sample.x, sample.y);
        return;
    }
    if (eyedropperDrag) {
        // Letting go of Alt stops the sampling, but the drag still claims the moves, so no stroke
        // begins until the pen is lifted.
        if (altHeld || eyedropperMode)
            sampleColourAt(sample.x, sample.y, true);
        return;
    }
    if (zoomDragActive) {
        zoomToolDrag(QPointF(sample.x, sample.y));
        return;
    }
    if (ctrlSpaceZoom) {
        // Right and up zoom in, left and down zoom out: 100 pixels to the right multiply the
        // starting zoom by exp(0.5), about 1.65. Working from the starting zoom means that
        // returning to the press point restores it.
        const double d = (sample.x - zoomDragStart[0]) - (sample.y - zoomDragStart[1]);
        const float zoom = std::clamp(float(zoomDragStartZoom * std::exp(d * 0.005)), kMinZoom, kMaxZoom);
        const double k = double(zoom) / double(view.zoom);
        // Keeps the canvas point under the press in place: with the press at 400, a pan of 100 and
        // k = 2, the new pan is 400 - 300 * 2 = -200. The zoom is stored afterwards, because k
        // needs the old one.
        view.panX = zoomDragStart[0] - (zoomDragStart[0] - view.panX) * k;
        view.panY = zoomDragStart[1] - (zoomDragStart[1] - view.panY) * k;
        view.zoom = zoom;
        rebuildViewAfterNavigation();
        return;
    }
    if (spacePan) {
        view.panX += sample.x - lastPanPoint[0];
        view.panY += sample.y - lastPanPoint[1];
        lastPanPoint[0] = sample.x;
        lastPanPoint[1] = sample.y;
        rebuildViewAfterNavigation();
        return;
    }
    const TabletInput c = curvedCanvasSample(sample);
    emit cursorPositionChanged(c.x, c.y, c.pressure);
    // A running stroke or line takes the move directly. Otherwise the tools are asked first, and a
    // return of false leaves the sample free to start a stroke.
    if (stroking || (lineEngaged && penDown)) {
        handlePointerMove(c);
        updateLiveRadius(c.pressure);
    } else if (!dispatchToolEvent(c, 1)) {
        // A press with no pressure started nothing: the first pressed move starts the stroke.
        if (!lineEngaged && penDown && c.pressure > 0.0f)
            handlePointerPress(c);
    }
    if (!stroking)
        update(); // a stroke's sample asks for the part of the frame it changed
}

void CanvasWidget::penRelease(const TabletInput& sample) {
    penPrologue();
    if (draggedDivider >= 0) {
        draggedDivider = -1;
        penDown = false;
        return;
    }
    storeLastPointer(sample);
    lastPressure = 0.0f;
    // The pressure curve is skipped because a release is reported with pressure 0.
    const TabletInput c0 = viewToCanvas(sample);
    emit cursorPositionChanged(c0.x, c0.y, 0.0f);
    if (eyedropperDrag) {
        endEyedropperDrag();
        penDown = false;
        return;
    }
    rotationDrag = false;
    if (zoomDragActive) {
        zoomToolClick(altHeld);
        penDown = false;
        return;
    }
    if (ctrlSpaceZoom || spacePan) {
        ctrlSpaceZoom = false;
        spacePan = false;
        // If Space is still held, the cursor stays ready for another pan or zoom instead of going
        // back to the tool's.
        if (spaceHeld)
            setCursor(ctrlHeld ? Qt::SizeAllCursor : Qt::OpenHandCursor);
        else
            updateCursor();
        penDown = false;
        return;
    }
    if (penDown) {
        // Both flags are cleared before the release is passed on, so code reached from
        // handlePointerRelease finds the pen up. Mouse events count again from here until the pen
        // next presses or comes into range.
        penDown = false;
        penEngaged = false;
        TabletInput c = curvedCanvasSample(sample);
        handlePointerRelease(c);
        update();
    }
    penDown = false;
}

void CanvasWidget::penHover(const TabletInput& sample) {
    penPrologue();
    // A barrel-button adjustment goes on with the tip in the air, so hovering has to feed it just
    // as penMove does.
    if (brushAdjustDrag) {
        altDragMotion(sample.x - altDragPrevious.x(), sample.y - altDragPrevious.y());
        altDragPrevious = QPointF(sample.x, sample.y);
        return;
    }
    storeLastPointer(sample);
    lastPressure = 0.0f;
    pointerOverCanvas = true;
    TabletInput hover = viewToCanvas(sample);
    // The tilt-following outline needs the tilt in canvas space.
    if (view.angle != 0.0f || view.mirrored) {
        // Mirrors the tilt, then turns it back by the view's angle: at 90 degrees unmirrored, a
        // tilt of (30, 0) becomes (0, -30).
        const double a = -double(view.angle) * M_PI / 180.0;
        const double tx = sample.tiltX * (view.mirrored ? -1.0 : 1.0);
        hover.tiltX = float(tx * std::cos(a) - sample.tiltY * std::sin(a));
        hover.tiltY = float(tx * std::sin(a) + sample.tiltY * std::cos(a));
    }
    lastSample = hover;
    if (isHudColourPickerOpen()) {
        updateCursor();
        hudPickerMove(sample.x, sample.y);
        return;
    }
    if (modal.gradientPath)
        dispatchToolEvent(hover, 1); // the path session's hover marks
    else if (modal.lassoPaintPending)
        updateLassoPaintRubberBand(hover);
    updateCursor();
    emit cursorPositionChanged(hover.x, hover.y, 0.0f);
    update();
}

// Coming into range hands the input to the pen. Leaving it clears the press state and closes
// whatever is open, since no release may follow.
void CanvasWidget::setPenInProximity(bool inProximity) {
    penInProximity = inProximity;
    penEngaged = inProximity;
    emit penProximityChanged(inProximity);
    if (inProximity) {
        takeFocusOnHover(false);
        pointerOverCanvas = true;
        updateCursor();
        return;
    }
    pointerOverCanvas = false;
    updateCursor();
    // The flags are reset before the stroke is ended and the selection drags are committed, so
    // that work runs with the pen already up.
    penDown = false;
    rotationDrag = false;
    inkPenDown = false;
    if (stroking)
        endStroke(); // the pen left: no catch-up to a point it never reached
    lineEngaged = false;
    commitSelectionDragsOnProximityLoss();
    update();
}

// Alt comes first and means brush adjustment, then the menu of a selection under the pen, then a
// path node, and last the plain right click.
void CanvasWidget::penSideButtonPress(const TabletInput& sample) {
    penPrologue();
    emit penBarrelStateChanged(true);
    if (altHeld) {
        const bool blocked = currentDocument && currentDocument->limitedMode().isTimeUp();
        if (!blocked) {
            brushAdjustDrag = true;
            // Marks the drag as the pen's own: mouseMoveEvent then adds no motion to it, and a
            // right-button release does not end it.
            brushAdjustByBarrel = true;
            // Set directly, because storeLastPointer ignores samples once brushAdjustDrag is on.
            lastPointerX = sample.x;
            lastPointerY = sample.y;
            beginAltDrag(sample.x, sample.y);
            updateCursor();
        }
    }
    // Applies even when the time limit kept the drag from starting, so Alt with the barrel button
    // opens no menu.
    if (altHeld)
        return;
    if (isSelectionTool(tool) &&
        insideSelection(currentDocument, unprojectToCanvas(QPointF(sample.x, sample.y)))) {
        emit selectionContextMenuRequested(globalPointOf(sample));
        return;
    }
    if (modal.gradientPath) {
        // A click that misses the nodes goes on to handleRightClick here, whereas in
        // mousePressEvent an open path session ends the right click either way.
        const int node = hitPathNode(QPointF(sample.x, sample.y));
        if (node >= 0) {
            deletePathNode(node);
            return;
        }
    }
    handleRightClick(sample.x, sample.y, globalPointOf(sample));
}

void CanvasWidget::penSideButtonRelease(const TabletInput&) {
    penPrologue();
    emit penBarrelStateChanged(false);
    if (brushAdjustDrag) {
        brushAdjustDrag = false;
        brushAdjustByBarrel = false;
        // penPrologue left altHeld frozen during the drag; it is cleared here and read from the
        // keyboard again with the next pen sample.
        altHeld = false;
        resetAdjustHud();
        updateCursor();
        emit brushSettingsChanged();
    } else {
        hudPickerRelease();
    }
    update();
}

// ---------------------------------------------------------------------------------------------
// Mouse events

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    // Dividers and panes come before the penEngaged test, so they answer to the left button even
    // while a pen is in range.
    if (panes.size() > 1 && event->button() == Qt::LeftButton) {
        const QPointF p = pos.toPoint();
        const int divider = paneDividerAt(p);
        if (divider >= 0) {
            draggedDivider = divider;
            return;
        }
        if (const int hit = paneAt(p); hit != activePane) {
            if (hit >= 0)
                activatePane(hit, true);
            return;
        }
    }
    syncSpaceKey();
    // A mouse event brings its own modifiers, so the keyboard is not queried as it is for the pen.
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (!brushAdjustDrag)
        altHeld = mods.testFlag(Qt::AltModifier);
    lineArmed = mods.testFlag(Qt::ShiftModifier);
    ctrlHeld = mods.testFlag(Qt::ControlModifier);

    if (rotateKeyHeld && event->button() == Qt::LeftButton && !penEngaged) {
        engageRotateDrag(pos);
        return;
    }
    // The right button is handled ahead of the penEngaged test and so works while a pen is
    // engaged.
    if (event->button() == Qt::RightButton) {
        if (altHeld && !brushAdjustDrag && !(currentDocument && currentDocument->limitedMode().isTimeUp())) {
            brushAdjustDrag = true;
            brushAdjustByBarrel = false;
            lastPointerX = float(pos.x());
            lastPointerY = float(pos.y());
            // The screen position is kept because mouseMoveEvent puts the cursor back on it after
            // each step.
            altDragGlobalStart = event->globalPosition().toPoint();
            beginAltDrag(float(pos.x()), float(pos.y()));
            setCursor(Qt::BlankCursor);
            return;
        }
        if (brushAdjustDrag)
            return;
        if (modal.freeTransform) {
            emit transformContextMenuRequested(event->globalPosition().toPoint());
            return;
        }
        if (isSelectionTool(tool) && insideSelection(currentDocument, unprojectToCanvas(pos))) {
            emit selectionContextMenuRequested(event->globalPosition().toPoint());
            return;
        }
        if (modal.gradientPath) {
            const int node = hitPathNode(pos);
            if (node >= 0)
                deletePathNode(node);
            return;
        }
        handleRightClick(float(pos.x()), float(pos.y()), event->globalPosition().toPoint());
        updateCursor();
        return;
    }
    if (penEngaged)
        return; // Qt's copy of a pen press: the pen road has it
    if (event->button() == Qt::LeftButton) {
        const bool eyedropperTool = tool == ToolType::Brush || tool == ToolType::Type ||
                                    tool == ToolType::LassoPaint || tool == ToolType::Gradient;
        const bool eyedropperBlocked =
            modal.gradientPath || modal.freeTransform || modal.selectionTransform || modal.liquify;
        // The same condition as in penPress; the two have to be changed together.
        if ((altHeld && eyedropperTool && !eyedropperBlocked) || eyedropperMode) {
            eyedropperDrag = true;
            eyedropperSampled = true;
            sampleColourAt(float(pos.x()), float(pos.y()), false);
            return;
        }
        if (spaceHeld) {
            const LimitedMode* limits = currentDocument ? &currentDocument->limitedMode() : nullptr;
            // An expired time limit stops both drags; otherwise Ctrl decides whether the zoom lock
            // or the pan lock applies.
            if (limits && (limits->isTimeUp() || (ctrlHeld ? limits->blockZoom : limits->blockPan)))
                return;
            if (ctrlHeld) {
                ctrlSpaceZoom = true;
                zoomDragStart[0] = pos.x();
                zoomDragStart[1] = pos.y();
                zoomDragStartZoom = view.zoom;
                setCursor(Qt::SizeAllCursor);
            } else {
                spacePan = true;
                lastPanPoint[0] = pos.x();
                lastPanPoint[1] = pos.y();
                setCursor(Qt::ClosedHandCursor);
            }
            return;
        }
        if (tool == ToolType::Zoom || zoomKeyInEdit) {
            if (!(currentDocument && viewLocked(currentDocument->limitedMode().blockZoom)))
                beginZoomDrag(pos);
            return;
        }
    }
    if (event->button() == Qt::MiddleButton) {
        if (!(currentDocument && viewLocked(currentDocument->limitedMode().blockPan))) {
            middlePan = true;
            lastPanPoint[0] = pos.x();
            lastPanPoint[1] = pos.y();
            setCursor(Qt::ClosedHandCursor);
        }
        return;
    }
    if (event->button() == Qt::LeftButton) {
        TabletInput s;
        s.x = float(pos.x());
        s.y = float(pos.y());
        // A mouse has no pressure, so its press counts as full; it still goes through the pressure
        // curve like a pen's.
        s.pressure = 1.0f;
        lastPointerX = s.x;
        lastPointerY = s.y;
        lastPressure = 1.0f;
        const TabletInput c = curvedCanvasSample(s);
        emit cursorPositionChanged(c.x, c.y, c.pressure);
        handlePointerPress(c);
    }
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (draggedDivider >= 0) {
        dragPaneDivider(draggedDivider, pos);
        return;
    }
    syncSpaceKey();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (!brushAdjustDrag)
        altHeld = mods.testFlag(Qt::AltModifier);
    lineArmed = mods.testFlag(Qt::ShiftModifier);
    ctrlHeld = mods.testFlag(Qt::ControlModifier);
    // Taken from buttons(), since button() names no button in a move event.
    const bool left = event->buttons().testFlag(Qt::LeftButton);
    if (rotateKeyHeld && !penEngaged && left) {
        if (!rotationDrag)
            engageRotateDrag(pos);
        else
            rotateDragTo(pos);
        return;
    }
    if (brushAdjustDrag) {
        // The pen handlers feed these drags themselves, and counting Qt's copy too would move the
        // adjustment twice as far.
        if (brushAdjustByBarrel || (isSynthesised(event) && penDown))
            return;
        if (isSynthesised(event)) {
            // A synthesised event follows the pen, whose position cannot be put back, so its
            // motion is taken from the previous event.
            altDragMotion(pos.x() - altDragPrevious.x(), pos.y() - altDragPrevious.y());
            altDragPrevious = pos;
            return;
        }
        // A real mouse is put back where the drag began, so the drag never runs out of screen.
        const QPoint global = event->globalPosition().toPoint();
        // Putting the cursor back causes a move event of its own, which arrives at the start point
        // and is dropped here. Every other event therefore measures from the start: a push of 7
        // pixels counts as 7, and the next begins at 0 again.
        if (global != altDragGlobalStart) {
            altDragMotion(global.x() - altDragGlobalStart.x(), global.y() - altDragGlobalStart.y());
            QCursor::setPos(altDragGlobalStart);
        }
        return;
    }
    if (isHudColourPickerOpen()) {
        hudPickerMove(float(pos.x()), float(pos.y()));
        return;
    }
    if (eyedropperDrag) {
        lastPointerX = float(pos.x());
        lastPointerY = float(pos.y());
        sampleColourAt(lastPointerX, lastPointerY, true);
        return;
    }
    if (penEngaged)
        return;
    if (zoomDragActive && left) {
        zoomToolDrag(pos);
        return;
    }
    if (ctrlSpaceZoom) {
        // The same arithmetic as in penMove: dragging 100 pixels down multiplies the starting zoom
        // by exp(-0.5), about 0.61.
        const double d = (pos.x() - zoomDragStart[0]) - (pos.y() - zoomDragStart[1]);
        const float zoom = std::clamp(float(zoomDragStartZoom * std::exp(d * 0.005)), kMinZoom, kMaxZoom);
        const double k = double(zoom) / double(view.zoom);
        view.panX = zoomDragStart[0] - (zoomDragStart[0] - view.panX) * k;
        view.panY = zoomDragStart[1] - (zoomDragStart[1] - view.panY) * k;
        view.zoom = zoom;
        rebuildViewAfterNavigation();
        return;
    }
    // The Space pan and the middle-button pan share lastPanPoint and differ only in which button's
    // release ends them.
    if (spacePan || middlePan) {
        view.panX += pos.x() - lastPanPoint[0];
        view.panY += pos.y() - lastPanPoint[1];
        lastPanPoint[0] = pos.x();
        lastPanPoint[1] = pos.y();
        rebuildViewAfterNavigation();
        return;
    }
    TabletInput s;
    s.x = float(pos.x());
    s.y = float(pos.y());
    // Without the left button the pressure is 0, which marks the sample as a hover for whatever
    // follows.
    s.pressure = left ? 1.0f : 0.0f;
    lastPointerX = s.x;
    lastPointerY = s.y;
    lastPressure = applyPressureCurve(AppSettings::instance(), s.pressure);
    pointerOverCanvas = true;
    const TabletInput c = curvedCanvasSample(s);
    emit cursorPositionChanged(c.x, c.y, c.pressure);
    if (liquify.active)
        update(); // the liquify brush circle follows the pointer
    // The order matters: a stroke or line goes first, then any left drag or path session, and the
    // hover cases are reached only with the button up.
    if (stroking || (lineEngaged && left)) {
        handlePointerMove(c);
        updateLiveRadius(c.pressure);
    } else if (left || modal.gradientPath) {
        dispatchToolEvent(c, 1); // a path session also follows the hovering pointer
    } else if (selectionTool.polygonOpen) {
        polygonalLassoMove(c); // the open edge follows the hovering pointer
    } else if (modal.lassoPaintPending) {
        updateLassoPaintRubberBand(c);
    } else if (tool == ToolType::Crop && modal.cropFrame) {
        updateCropCursor(QPointF(c.x, c.y));
    }
    if (!stroking)
        update(); // a stroke's sample asks for the part of the frame it changed
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    // Any button's release ends the divider drag, and nothing else sees that release.
    if (draggedDivider >= 0) {
        draggedDivider = -1;
        updateCursor();
        return;
    }
    if (rotationDrag && event->button() == Qt::LeftButton)
        rotationDrag = false;
    if (event->button() == Qt::RightButton) {
        // A drag begun with the barrel button is left for penSideButtonRelease to end.
        if (brushAdjustDrag && !brushAdjustByBarrel) {
            brushAdjustDrag = false;
            // Alt was frozen during the drag, so its present state is read from this event.
            altHeld = event->modifiers().testFlag(Qt::AltModifier);
            resetAdjustHud();
            updateCursor();
            emit brushSettingsChanged();
            update();
        } else if (!brushAdjustDrag) {
            hudPickerRelease();
        }
        return;
    }
    if (penEngaged)
        return;
    if (event->button() == Qt::LeftButton && zoomDragActive) {
        // Alt is read from the release itself, so the key's state when the button comes up is the
        // one that counts.
        zoomToolClick(event->modifiers().testFlag(Qt::AltModifier));
        return;
    }
    if (event->button() == Qt::LeftButton && (spacePan || ctrlSpaceZoom)) {
        spacePan = false;
        ctrlSpaceZoom = false;
        if (spaceHeld)
            setCursor(ctrlHeld ? Qt::SizeAllCursor : Qt::OpenHandCursor);
        else
            updateCursor();
        return;
    }
    if (event->button() == Qt::MiddleButton && middlePan) {
        middlePan = false;
        setCursor(Qt::BlankCursor);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (eyedropperDrag) {
            endEyedropperDrag();
            return;
        }
        TabletInput s;
        s.x = float(pos.x());
        s.y = float(pos.y());
        s.pressure = 0.0f;
        const TabletInput c = viewToCanvas(s);
        // A stroke or line ends through handlePointerRelease; any other release goes to the tools
        // as event 2, where moves are sent as 1.
        if (stroking || lineEngaged)
            handlePointerRelease(c);
        else
            dispatchToolEvent(c, 2);
    }
}

} // namespace vesk
