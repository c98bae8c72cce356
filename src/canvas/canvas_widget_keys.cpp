// The canvas widget's own keys: tool selection, brush size and angle, the selection and
// colour keys, the held keys that turn the pointer into a pan, rotate, zoom or eyedropper
// gesture, the number keys, and the keys of the modal edits. Every action is a command id of
// the shortcut registry, whose current binding is asked on each key, so a rebinding takes
// effect at once. Main thread only.

#include "canvas/canvas_widget.h"

#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

#include "canvas/key_bindings.h"
#include "canvas/number_key_clock.h"
#include "document/document.h"
#include "platform/key_state_tracker.h"
#include "settings/app_settings.h"

namespace vesk {

namespace {

// Key presses pass through layers: a delayed release is settled first, then text editing, the
// modal edits and the tool-specific keys each get their turn, and what is left reaches
// keyActionTable, where the first matching binding wins. Held keys set flags such as spaceHeld and
// springZoom, which the release handler clears or turns into a tap action. Releases of gesture
// keys wait on a timer, so both paths share pendingRelease. The mask keeps the four real
// modifiers, so that keypad and other flags do not count as a held modifier.
constexpr Qt::KeyboardModifiers kModifierMask =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The static lives inside the function and starts empty, which means that the real timer is used.
std::function<int64_t()>& digitElapsedForTests() {
    static std::function<int64_t()> elapsed;
    return elapsed;
}

// The first call fetches the stored function and the second runs it; its value replaces the
// timer's elapsed time when one is set.
int64_t sinceFirstDigit(const QElapsedTimer& timer) {
    return digitElapsedForTests() ? digitElapsedForTests()() : timer.elapsed();
}

bool exact(const char* id, const QKeyEvent& e) {
    return keyMatches(QString::fromLatin1(id), e);
}

bool lenient(const char* id, const QKeyEvent& e) {
    return keyMatchesIgnoringShift(QString::fromLatin1(id), e);
}

bool keyOnly(const char* id, const QKeyEvent& e) {
    return keyMatchesKeyOnly(QString::fromLatin1(id), e);
}

bool isReturn(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// The step of the size keys at a brush size.
float brushSizeStep(float s) {
    // The step depends on the size before the change, so up and down need not cancel: 9 goes up by
    // 2 to 11, and 11 goes down by 5 to 6.
    if (s < 3.0f)
        return 1.0f;
    if (s < 10.0f)
        return 2.0f;
    if (s < 30.0f)
        return 5.0f;
    if (s < 100.0f)
        return 10.0f;
    if (s < 300.0f)
        return 25.0f;
    return 50.0f;
}

// An angle in degrees wrapped into (-180, 180].
float wrapAngle(float a) {
    // fmod leaves a value between -360 and 360 with the sign of the input, so one correction is
    // enough: 190 becomes -170, and -180 becomes 180.
    a = std::fmod(a, 360.0f);
    if (a > 180.0f)
        a -= 360.0f;
    if (a <= -180.0f)
        a += 360.0f;
    return a;
}

// Keys that would start another tool or mode: swallowed while a pointer interaction runs.
bool isSwallowedDuringInteraction(const QKeyEvent& e) {
    static const char* const exactIds[] = {
        "select.quickMask",
        "select.maskPreview",
        "layer.invertMask",
        "tool.move",
        "tool.marquee",
        "tool.lasso",
        "tool.brush",
        "tool.text",
        "tool.zoom",
        "tool.crop",
        "tool.eyedropper",
        "paint.selectEraserBrush",
        "paint.selectSmudgeBrush",
        "paint.prevToolPreset",
        "paint.nextToolPreset",
        "paint.eraserToggle",
        "paint.cloneStampToggle",
    };
    for (const char* id : exactIds) {
        if (exact(id, e))
            return true;
    }
    // The wand is matched leniently, just as keyActionTable matches it; an exact test here would
    // let a Shift variant through to switch the tool.
    return lenient("tool.magicWand", e);
}

} // namespace

// The signal follows setTool, so listeners are told after the switch. Ordinary tool keys and the
// return from a temporary zoom both come through here.
void CanvasWidget::showSpringTool(ToolType t) {
    setTool(t);
    emit toolChanged(t);
}

// The ratio is taken before the size is overwritten: a minimum of 5 at size 20 becomes 10 at size
// 40. A size of zero gives ratio 0 instead of a division by zero, and applyLimits runs once both
// values are set.
void CanvasWidget::applyBrushSize(float size) {
    BrushSettings& b = brushEngine.settings;
    // The minimum size keeps its share of the size.
    const float ratio = b.size > 0.0f ? b.minSizePx / b.size : 0.0f;
    b.size = size;
    b.minSizePx = ratio * size;
    b.applyLimits();
    emit brushSettingsChanged();
    update();
}

// Despite the name, this handles both reset and swap. A document that limits colours blocks both.
void CanvasWidget::resetColoursKey(bool swap) {
    if (currentDocument && currentDocument->limitedMode().limitColours)
        return;
    if (swap) {
        std::swap(brushEngine.foregroundColour, brushEngine.backgroundColour);
    } else {
        brushEngine.foregroundColour = Colour{0.0f, 0.0f, 0.0f, 1.0f};
        brushEngine.backgroundColour = Colour{1.0f, 1.0f, 1.0f, 1.0f};
    }
    // The active colour is a separate field and has to follow the new foreground, or painting
    // would go on with the old colour.
    brushEngine.colour = brushEngine.foregroundColour;
    // Shown, not sampled: the recent colours hold what was painted or picked, and a swap or a
    // reset is neither.
    emit colourPreview(brushEngine.foregroundColour);
    emit fgBgChanged(brushEngine.foregroundColour, brushEngine.backgroundColour);
    update();
}

// The order of the blocks is the priority of the keys. A modal edit sees a key before the tools
// do, and a block that returns hides the key from everything below it.
void CanvasWidget::keyPressEvent(QKeyEvent* event) {
    const QKeyEvent& e = *event;
    const int key = e.key();
    if (pendingRelease) {
        if (pendingRelease->key() == key) {
            // The release just before was a repeat: the key never came up.
            pendingRelease.reset();
            releaseGraceTimer->stop();
            event->accept();
            return;
        }
        // Another key: the held key really came up first.
        std::unique_ptr<QKeyEvent> pending = std::move(pendingRelease);
        releaseGraceTimer->stop();
        handleKeyRelease(pending.get());
    }
    if (modal.typeEdit) {
        typeToolKey(event);
        return;
    }
    // Space and the rotate key stay usable inside liquify and transform edits, as do keys pressed
    // with a modifier; other keys that the edit does not know are swallowed there.
    const bool viewKey = key == Qt::Key_Space || exact("canvas.rotate", e);
    const bool modifierHeld = (e.modifiers() & kModifierMask) != 0;
    const bool goesOnInEdit = modifierHeld || viewKey;

    // During an edit the zoom key only raises a flag and leaves the tool alone, since switching
    // tools would disturb the edit. It stands before the repeat filter, so repeats are accepted
    // here too.
    if ((modal.freeTransform || modal.selectionTransform || modal.liquify) && exact("tool.zoom", e)) {
        zoomKeyInEdit = true;
        updateCursor();
        event->accept();
        return;
    }
    // Only the brush size and angle keys may repeat. Without this filter a held toggle, such as
    // quick mask, would flip with each repeat.
    if (e.isAutoRepeat() && !(lenient("paint.brushSizeDown", e) || lenient("paint.brushSizeUp", e) ||
                              exact("paint.brushAngleCCW", e) || exact("paint.brushAngleCW", e))) {
        GlSurfaceWidget::keyPressEvent(event);
        return;
    }
    if (isInteractionActive() && isSwallowedDuringInteraction(e)) {
        event->accept();
        return;
    }
    if (modal.liquify) {
        if (isReturn(key)) {
            endLiquify();
        } else if (key == Qt::Key_Escape) {
            resetLiquify();
        } else if (lenient("paint.brushSizeDown", e) || lenient("paint.brushSizeUp", e)) {
            // The enclosing test has already established that this is one of the two size keys, so
            // a single flag tells up from down; Shift is passed on separately.
            liquifyKey(lenient("paint.brushSizeUp", e), e.modifiers().testFlag(Qt::ShiftModifier));
        } else if (exact("liquify.toggleMesh", e)) {
            toggleLiquifyMesh();
        } else if (exact("liquify.push", e) || exact("liquify.twirl", e) || exact("liquify.pinch", e) ||
                   exact("liquify.expand", e) || exact("liquify.reconstruct", e)) {
            // The condition above admits five ids, so the final value 6 is reached only by
            // liquify.reconstruct.
            setLiquifyMode(exact("liquify.push", e)     ? 0
                           : exact("liquify.twirl", e)  ? 1
                           : exact("liquify.pinch", e)  ? 2
                           : exact("liquify.expand", e) ? 3
                                                        : 6);
        } else if (goesOnInEdit) {
            keyActionTable(event);
            return;
        }
        event->accept();
        return;
    }
    if (modal.freeTransform || modal.selectionTransform) {
        // The kind of edit is read once, before a commit or cancel can change the modal flags. If
        // both flags are set, the free transform gets the key.
        const bool free = modal.freeTransform;
        if (isReturn(key)) {
            free ? commitFreeTransform() : commitSelectionTransform();
        } else if (key == Qt::Key_Escape) {
            free ? cancelFreeTransform() : cancelSelectionTransform();
        } else if (isArrow(key)) {
            const int step = e.modifiers().testFlag(Qt::ShiftModifier) ? 10 : 1;
            const int dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
            // View coordinates grow downwards, so Up is negative: Shift and Up give dx 0 and dy
            // -10.
            const int dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
            if (free) {
                nudgeFreeTransform(dx, dy);
            } else {
                nudgeSelectionTransform(dx, dy);
                updateSelectionTransform();
            }
            update();
        } else if (goesOnInEdit) {
            keyActionTable(event);
            return;
        }
        event->accept();
        return;
    }
    // Only Return, Escape and the two delete keys are taken here; other keys fall through, so
    // tools and view gestures still work during a path session.
    if (modal.gradientPath) {
        if (isReturn(key)) {
            applyPathToFillLayer();
            event->accept();
            return;
        }
        if (key == Qt::Key_Escape) {
            endGradientSession();
            event->accept();
            return;
        }
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            // The node under the pointer is preferred to the hovered one. The key is accepted even
            // if neither exists, so Delete cannot reach an action further down.
            int node = hitPathNode(QPointF(lastPointerX, lastPointerY));
            if (node < 0)
                node = selectedPathNode();
            if (node >= 0)
                deletePathNode(node);
            event->accept();
            return;
        }
    }
    if (tool == ToolType::Crop && modal.cropFrame) {
        // Arrows with Ctrl or Alt are left for other bindings; Shift is allowed because it is
        // handed on to the nudge.
        const bool ctrlOrAlt = e.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        if (isReturn(key)) {
            requestCrop();
            event->accept();
            return;
        }
        if (key == Qt::Key_Escape) {
            cropEscape();
            event->accept();
            return;
        }
        if (isArrow(key) && !ctrlOrAlt) {
            nudgeCropFrame(key, e.modifiers().testFlag(Qt::ShiftModifier));
            event->accept();
            return;
        }
    }
    if (tool == ToolType::Move && currentDocument && isArrow(key) &&
        !(e.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        nudgeLayer(key, e.modifiers().testFlag(Qt::ShiftModifier));
        event->accept();
        return;
    }
    if (tool == ToolType::Brush && (exact("paint.brushAngleCCW", e) || exact("paint.brushAngleCW", e))) {
        // The setting is clamped so that a stored 0 cannot make the key do nothing and a large
        // value cannot turn the tip by more than 90 degrees.
        const int step = std::clamp(AppSettings::instance().brushAngleStepDegrees(), 1, 90);
        float& angle = brushEngine.settings.rotationOffset;
        // The angle is a reference into the brush settings, so this line changes the brush
        // directly. With a step of 15, 175 clockwise becomes 190 and wraps to -170.
        angle = wrapAngle(exact("paint.brushAngleCW", e) ? angle + float(step) : angle - float(step));
        emit brushSettingsChanged();
        emit statusMessage(
            QStringLiteral("Brush tip angle %1%2").arg(int(std::lround(angle))).arg(QChar(0x00B0)),
            QStringLiteral("brush.tipAngle"));
        update();
        event->accept();
        return;
    }
    keyActionTable(event);
}

// One long chain: when two actions share a binding, the earlier row wins. Return and Escape are
// claimed only while an outline or mode is pending, so otherwise they go on to the later rows and
// the base class.
void CanvasWidget::keyActionTable(QKeyEvent* event) {
    const QKeyEvent& e = *event;
    const int key = e.key();
    if (exact("tool.move", e)) {
        showSpringTool(ToolType::Move);
    } else if (exact("tool.marquee", e)) {
        showSpringTool(tool == ToolType::RectMarquee ? ToolType::EllipseMarquee : ToolType::RectMarquee);
    } else if (exact("tool.lasso", e)) {
        showSpringTool(tool == ToolType::Lasso ? ToolType::PolygonalLasso : ToolType::Lasso);
    } else if (exact("tool.lassoPaint", e)) {
        showSpringTool(ToolType::LassoPaint);
    } else if (exact("tool.gradient", e)) {
        showSpringTool(ToolType::Gradient);
    } else if (exact("tool.brush", e)) {
        // Leaving the eraser or another brush type asks for the last real brush before the tool is
        // shown, so the brush key does not merely return to erasing.
        if (eraserMode || brushEngine.settings.brushType != BrushType::Brush)
            emit selectLastBrushRequested();
        showSpringTool(ToolType::Brush);
    } else if (exact("tool.text", e)) {
        showSpringTool(ToolType::Type);
    } else if (exact("tool.zoom", e)) {
        // The tool to return to is saved only when coming from another tool. Otherwise a press
        // with zoom already active would save Zoom itself as the tool to restore.
        if (tool != ToolType::Zoom) {
            springZoomSavedTool = tool;
            springZoom = true;
            springZoomUsed = false;
            springZoomRestore = false;
        }
        showSpringTool(ToolType::Zoom);
    } else if (lenient("tool.magicWand", e)) {
        showSpringTool(ToolType::MagicWand);
    } else if (exact("tool.crop", e)) {
        showSpringTool(ToolType::Crop);
    } else if (exact("tool.eyedropper", e)) {
        // Mode on with the key up means that an earlier tap left it on, so this press ends it. If
        // the key still counts as held, the press starts the mode afresh instead.
        if (!eyedropperMode || eyedropperKeyHeld) {
            eyedropperMode = true;
            eyedropperKeyHeld = true;
            eyedropperSampled = false;
            emit eyedropperModeChanged(true);
            updateCursor();
            update();
        } else {
            leaveEyedropperMode();
        }
    } else if (exact("select.quickMask", e)) {
        toggleQuickMask();
    } else if (exact("select.maskPreview", e)) {
        toggleMaskPreview();
    } else if (isReturn(key) && (selectionTool.polygonOpen || modal.lassoPaintPending)) {
        if (selectionTool.polygonOpen)
            commitPolygonalLasso();
        else
            finishLassoPaintShape(false);
    } else if (key == Qt::Key_Escape && ((eyedropperMode && !eyedropperDrag) || selectionTool.polygonOpen ||
                                         modal.lassoPaintPending)) {
        // One Escape cancels one thing, in this order: the eyedropper mode, the open polygon, the
        // pending lasso paint.
        if (eyedropperMode && !eyedropperDrag) {
            leaveEyedropperMode();
        } else if (selectionTool.polygonOpen) {
            selectionTool.polygonOpen = false;
            selectionTool.polygonPoints.clear();
            // A polygon may have been drawn with a tool swapped in by Alt; dropping the outline
            // also gives back the tool saved before the swap.
            restoreSpringLoadedTool();
            update();
        } else {
            cancelLassoPaint();
        }
    } else if (exact("select.all", e)) {
        emit selectAllRequested();
    } else if (exact("select.deselect", e)) {
        emit deselectRequested();
    } else if (exact("layer.invertMask", e)) {
        invertMaskOrLayer();
    } else if (exact("select.inverse", e)) {
        emit selectInverseRequested();
    } else if (key == Qt::Key_Space && isHudColourPickerOpen()) {
        setHudFineAdjust(true); // Space with the picker open adjusts finely
    } else if (key == Qt::Key_Space) {
        spaceHeld = true;
        // The event's modifiers are checked beside ctrlHeld, in case Ctrl went down while another
        // window had the focus and its press was not seen here.
        setCursor(ctrlHeld || e.modifiers().testFlag(Qt::ControlModifier) ? Qt::SizeAllCursor
                                                                          : Qt::OpenHandCursor);
    } else if (key == Qt::Key_Alt) {
        altHeld = true;
        lassoAltToggle(true);
        updateTransformHoverHandle();
        updateCursor();
    } else if (key == Qt::Key_Control) {
        ctrlHeld = true;
        updateCursor();
    } else {
        if (key == Qt::Key_Shift)
            shiftHeld = true; // and the rows below are still tried
        if (exact("paint.selectEraserBrush", e)) {
            emit selectEraserBrushRequested();
            showSpringTool(ToolType::Brush);
        } else if (exact("paint.selectSmudgeBrush", e)) {
            emit selectSmudgeBrushRequested();
            showSpringTool(ToolType::Brush);
        } else if (exact("paint.eraserToggle", e)) {
            toggleEraserMode();
        } else if (exact("paint.prevToolPreset", e)) {
            emit toolPresetStepRequested(-1);
        } else if (exact("paint.nextToolPreset", e)) {
            emit toolPresetStepRequested(1);
        } else if (exact("paint.cloneStampToggle", e)) {
            emit cloneStampToggled();
        } else if (exact("colour.resetFgBg", e)) {
            resetColoursKey(false);
        } else if (exact("colour.swapFgBg", e)) {
            resetColoursKey(true);
        } else if (exact("paint.brushSizeDown", e) || exact("paint.brushSizeUp", e)) {
            // No document means no limits. When the limits block the resize the key is still
            // accepted, so it does not trigger anything else.
            const LimitedMode* limits = currentDocument ? &currentDocument->limitedMode() : nullptr;
            if (!(limits && (limits->blockBrushResize || limits->isTimeUp()))) {
                const float s = brushEngine.settings.size;
                if (exact("paint.brushSizeUp", e))
                    applyBrushSize(std::min(s + brushSizeStep(s), 3000.0f));
                else
                    applyBrushSize(std::max(s - brushSizeStep(s), 1.0f));
            }
        } else if (numberKeyPressed(event)) {
        } else if (lenient("input.cycleRightClickMode", e)) {
            AppSettings::instance().cycleRightClickMode();
        } else if (exact("input.cycleNumberMode", e)) {
            AppSettings::instance().cycleNumberKeyMode();
        } else if (exact("canvas.rotate", e)) {
            rotateKeyHeld = true;
            rotateDragged = false;
            updateCursor();
        } else {
            GlSurfaceWidget::keyPressEvent(event);
            return;
        }
    }
    event->accept();
}

// The wait is one static shared by the widgets and handed out by reference, so the test setter
// changes it for all of them. Zero turns the wait off and releases are handled at once.
int& CanvasWidget::heldKeyReleaseGraceMs() {
    static int ms = 30;
    return ms;
}

void CanvasWidget::setHeldKeyReleaseGraceForTests(int ms) {
    heldKeyReleaseGraceMs() = std::max(ms, 0);
}

void CanvasWidget::keyReleaseEvent(QKeyEvent* event) {
    const QKeyEvent& e = *event;
    if (e.isAutoRepeat()) {
        GlSurfaceWidget::keyReleaseEvent(event);
        return;
    }
    // X11 sends the repeats of a held key as release and press pairs, and Qt does not always
    // see the press coming in time to flag the pair as a repeat. The keys held for a gesture
    // therefore wait a moment: a press of the same key within it was a repeat, and the key
    // is still down.
    const bool heldGestureKey = e.key() == Qt::Key_Space || keyOnly("canvas.rotate", e) ||
                                keyOnly("tool.zoom", e) || keyOnly("tool.eyedropper", e);
    if (heldGestureKey && heldKeyReleaseGraceMs() > 0) {
        // The release is copied because Qt's event does not outlive this call, while the timer
        // fires later.
        pendingRelease =
            std::make_unique<QKeyEvent>(QEvent::KeyRelease, e.key(), e.modifiers(), e.nativeScanCode(),
                                        e.nativeVirtualKey(), e.nativeModifiers());
        // The timer is created at the first delayed release and owned by the widget. Being single
        // shot, it delivers one release per start, and the lambda does nothing if a press has
        // already taken the pending event.
        if (!releaseGraceTimer) {
            releaseGraceTimer = new QTimer(this);
            releaseGraceTimer->setSingleShot(true);
            connect(releaseGraceTimer, &QTimer::timeout, this, [this] {
                if (std::unique_ptr<QKeyEvent> pending = std::move(pendingRelease))
                    handleKeyRelease(pending.get());
            });
        }
        releaseGraceTimer->start(heldKeyReleaseGraceMs());
        event->accept();
        return;
    }
    handleKeyRelease(event);
}

// Reached directly or after the wait. The gesture keys are compared without regard to modifiers,
// because Shift or Ctrl may have changed between the press and the release.
void CanvasWidget::handleKeyRelease(QKeyEvent* event) {
    const QKeyEvent& e = *event;
    const int key = e.key();
    if (key == Qt::Key_Space) {
        // Space may have served as fine adjust, pan, zoom or rotate, so its release ends all of
        // them without asking which one was running.
        setHudFineAdjust(false);
        spaceHeld = false;
        spacePan = false;
        ctrlSpaceZoom = false;
        rotationDrag = false;
        updateCursor();
        update();
        event->accept();
        return;
    }
    if (keyOnly("canvas.rotate", e)) {
        // A tap of the rotate key without a drag straightens the view; rotateDragTo sets
        // rotateDragged to prevent that after a real turn.
        if (rotateKeyHeld && !rotateDragged)
            setRotation(0.0f);
        rotateKeyHeld = false;
        rotateDragged = false;
        rotationDrag = false;
        updateCursor();
        event->accept();
        return;
    }
    if (zoomKeyInEdit && keyOnly("tool.zoom", e)) {
        zoomKeyInEdit = false;
        updateCursor();
        event->accept();
        return;
    }
    if (springZoom && keyOnly("tool.zoom", e)) {
        // There are three outcomes: a tap without a drag keeps the zoom tool, a release during a
        // drag leaves the return to zoomToolClick, and a release after a drag goes back at once.
        if (!springZoomUsed) {
            springZoom = false; // a tap: the zoom tool stays
        } else if (zoomDragActive) {
            springZoomRestore = true; // the drag's end brings the tool back
        } else {
            springZoom = false;
            // The saved tool returns only if Zoom is still active, so a tool picked in the
            // meantime is not overridden.
            if (tool == ToolType::Zoom)
                showSpringTool(springZoomSavedTool);
        }
        event->accept();
        return;
    }
    if (eyedropperMode && keyOnly("tool.eyedropper", e)) {
        eyedropperKeyHeld = false;
        if (!eyedropperDrag) {
            // A pen in proximity counts as being over the canvas, so a tap with a hovering pen
            // samples too.
            const bool over = pointerOverCanvas || penInProximity;
            if (!eyedropperSampled && over) {
                sampleColourAt(lastPointerX, lastPointerY, false);
                eyedropperSampled = true;
            }
            // A tap away from the canvas keeps the mode for a click; a second tap ends it.
            if (eyedropperSampled)
                leaveEyedropperMode();
        }
        event->accept();
        return;
    }
    if (key == Qt::Key_Alt) {
        // During a brush adjust drag the release of Alt is accepted but altHeld stays set, so the
        // drag is not cut off from the key that started it.
        if (!brushAdjustDrag) {
            altHeld = false;
            lassoAltToggle(false);
            updateTransformHoverHandle();
            updateCursor();
        }
        event->accept();
        return;
    }
    if (key == Qt::Key_Control) {
        ctrlHeld = false;
        updateCursor();
        event->accept();
        return;
    }
    // Shift is only noted; the event still goes to the base class, unlike the keys above, which
    // are accepted here.
    if (key == Qt::Key_Shift)
        shiftHeld = false;
    GlSurfaceWidget::keyReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Number keys

void numberkeys::setDigitElapsedForTests(std::function<int64_t()> elapsed) {
    digitElapsedForTests() = std::move(elapsed);
}

// Returns true when the digit is consumed, which includes digits blocked by limits or aimed at an
// empty view slot. False lets the key chain of keyActionTable try its remaining rows.
bool CanvasWidget::numberKeyPressed(QKeyEvent* event) {
    int digit = event->key() - Qt::Key_0;
    // When the key code is not a digit, as with the top row of a layout that puts symbols there,
    // the scan code is asked instead.
    if (digit < 0 || digit > 9)
        digit = platform::topRowDigitFromScanCode(event->nativeScanCode());
    if (digit < 0 || digit > 9)
        return false;
    AppSettings& settings = AppSettings::instance();
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    const int scope = std::clamp(settings.numberKeyScope(), 0, 3);
    // Scope 0 takes the top row only, 1 the keypad only, 2 both and 3 neither.
    if (scope == 3 || (scope == 0 && keypad) || (scope == 1 && !keypad))
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & kModifierMask;
    const int mode = settings.numberKeyMode2();
    const LimitedMode* limits = currentDocument ? &currentDocument->limitedMode() : nullptr;
    if (mode == 0 || mode == 1) {
        if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
            return false;
        const bool shift = mods == Qt::ShiftModifier;
        if (mode == 1) {
            // Slots count from zero, so key 1 asks for slot 0 and key 0, last in the row, for slot
            // 9.
            if (!(limits && (limits->blockBrushChange || limits->isTimeUp())))
                emit quickBrushSlotRequested(digit == 0 ? 9 : digit - 1, shift);
            return true;
        }
        int value;
        // The first digit acts at once and the second refines it: 4 sets 40, then 5 within the
        // pair time sets 45. A lone 0 gives 100, while 0 then 5 gives 5 and 0 then 0 gives 0. Both
        // digits must agree on Shift, or the second would mix opacity with flow.
        if (pendingDigit >= 0 && pendingDigitShift == shift && digitTimer.isValid() &&
            sinceFirstDigit(digitTimer) < numberkeys::kDigitPairMs) {
            value = pendingDigit * 10 + digit;
            // Clearing the digit ends the pair, so a third quick key starts a new value instead of
            // extending this one.
            pendingDigit = -1;
        } else {
            pendingDigit = digit;
            pendingDigitShift = shift;
            digitTimer.restart();
            value = digit == 0 ? 100 : digit * 10;
        }
        setOpacityByKey(shift, value);
        return true;
    }
    if (digit < 1 || digit > kViewSlotCount)
        return false;
    ViewBookmark& slot = viewSlots[size_t(digit - 1)];
    const double w = currentDocument ? currentDocument->width : 0.0;
    const double h = currentDocument ? currentDocument->height : 0.0;
    if (mods.testFlag(Qt::AltModifier)) {
        // The pan is stored as a fraction of the zoomed document: a pan of 300 at width 1000 and
        // zoom 0.5 gives 300 / 500 = 0.6. A missing or empty document stores 0.5 and so avoids a
        // division by zero.
        const double zw = w * view.zoom;
        const double zh = h * view.zoom;
        slot.panX = zw <= 0.001 ? 0.5f : float(view.panX / zw);
        slot.panY = zh <= 0.001 ? 0.5f : float(view.panY / zh);
        slot.zoom = view.zoom;
        slot.rotation = view.angle;
        slot.mirrored = view.mirrored;
        slot.set = true;
        return true;
    }
    if (mods != Qt::NoModifier)
        return false;
    if (!slot.set)
        return true;
    if (limits && (limits->blockPan || limits->blockZoom || limits->isTimeUp()))
        return true;
    view.zoom = std::clamp(slot.zoom, 0.01f, 64.0f);
    view.angle = slot.rotation;
    setMirrored(slot.mirrored);
    // The fraction is scaled by the zoom just set, so the zoom has to be written first. If the
    // document has been resized since, the same relative place is shown.
    view.panX = w * view.zoom * slot.panX;
    view.panY = h * view.zoom * slot.panY;
    updateViewTransform();
    emit viewChanged();
    update();
    return true;
}

// Outside the brush tool Shift has no effect: lasso paint receives whole percent, and other tools
// report a fraction for the layer's opacity.
void CanvasWidget::setOpacityByKey(bool shift, int percent) {
    const float f = float(std::clamp(percent, 0, 100)) / 100.0f;
    const LimitedMode* limits = currentDocument ? &currentDocument->limitedMode() : nullptr;
    const bool timeUp = limits && limits->isTimeUp();
    if (tool != ToolType::Brush) {
        if (tool == ToolType::LassoPaint)
            emit lassoPaintOpacityKeyed(std::clamp(percent, 0, 100));
        else
            emit layerOpacityKeyed(f);
        return;
    }
    if (timeUp)
        return;
    BrushSettings& b = brushEngine.settings;
    if (!shift) {
        b.opacity = f;
        // The minimum may not exceed the new value: with a minimum of 0.6, setting 40 percent
        // lowers it to 0.4. Raising the opacity leaves the minimum as it is.
        b.opacityMin = std::min(b.opacityMin, f);
    } else {
        if (limits && limits->blockFlowBelow100)
            return;
        b.flow = f;
        b.flowMin = std::min(b.flowMin, f);
    }
    b.applyLimits();
    emit brushSettingsChanged();
    update();
}

// ---------------------------------------------------------------------------------------------
// Held-key gestures

void CanvasWidget::lassoAltToggle(bool pressed) {
    if (pressed && !springTool) {
        if (selectionTool.lassoDrawing) {
            springSavedTool = tool;
            // The pointer is kept in view coordinates, while outlines are in canvas coordinates,
            // so it has to be unprojected first.
            const QPointF p = unprojectToCanvas(QPointF(lastPointerX, lastPointerY));
            selectionTool.freehandToPolygon(Point2D{float(p.x()), float(p.y())});
            tool = ToolType::PolygonalLasso;
        } else if (selectionTool.polygonOpen) {
            springSavedTool = tool;
            selectionTool.polygonToFreehand();
            TabletInput at;
            const QPointF p = unprojectToCanvas(QPointF(lastPointerX, lastPointerY));
            at.x = float(p.x());
            at.y = float(p.y());
            // Freehand drawing starts in mid-outline, without a press of its own, so the
            // stabiliser is started here at the pointer's canvas position.
            startStabiliser(lassoStabiliser, at);
            tool = ToolType::Lasso;
        } else {
            return;
        }
        springTool = true;
    } else if (!pressed && springTool) {
        // The outline is converted back only if it is still open in the swapped form; one finished
        // while Alt was down has nothing to convert.
        if (springSavedTool == ToolType::Lasso && selectionTool.polygonOpen) {
            selectionTool.polygonToFreehand();
            tool = ToolType::Lasso;
        } else if (springSavedTool == ToolType::PolygonalLasso && selectionTool.lassoDrawing) {
            const QPointF p = unprojectToCanvas(QPointF(lastPointerX, lastPointerY));
            selectionTool.freehandToPolygon(Point2D{float(p.x()), float(p.y())});
            tool = ToolType::PolygonalLasso;
        }
        springTool = false;
    } else {
        return;
    }
    updateCursor();
    update();
}

void CanvasWidget::restoreSpringLoadedTool() {
    if (!springTool)
        return;
    tool = springSavedTool;
    springTool = false;
    updateCursor();
}

// The early return keeps eyedropperModeChanged from being emitted when the mode is already off, so
// callers need not check first.
void CanvasWidget::leaveEyedropperMode() {
    if (!eyedropperMode)
        return;
    eyedropperMode = false;
    eyedropperKeyHeld = false;
    eyedropperSampled = false;
    emit eyedropperModeChanged(false);
    updateCursor();
    update();
}

// The start zoom and point are fixed for the whole drag. Marking the spring zoom as used makes the
// key's later release bring back the earlier tool instead of counting as a tap.
void CanvasWidget::beginZoomDrag(QPointF pressPoint) {
    zoomDragActive = true;
    zoomDragMoved = false;
    zoomToolStartZoom = view.zoom;
    zoomToolStart[0] = pressPoint.x();
    zoomToolStart[1] = pressPoint.y();
    if (springZoom)
        springZoomUsed = true;
}

void CanvasWidget::zoomToolDrag(QPointF point) {
    if (!zoomDragActive)
        return;
    const double dx = point.x() - zoomToolStart[0];
    const double dy = point.y() - zoomToolStart[1];
    // Moves under 4 pixels on both axes still count as a click. Once the limit is passed the drag
    // stays a drag, even if the pointer returns to its start.
    if (!zoomDragMoved && std::fabs(dx) < 4.0 && std::fabs(dy) < 4.0)
        return;
    zoomDragMoved = true;
    // The exponent makes equal distances scale equally: 100 pixels right gives about 1.65 times
    // the start zoom, and 100 left about 0.61. Measuring from the start zoom avoids drift.
    const double target = double(zoomToolStartZoom) * std::exp(dx * 0.005);
    // zoomAbout takes a factor relative to the current zoom, hence the division; the press point
    // is the anchor.
    view.zoomAbout(target / double(view.zoom), QPointF(zoomToolStart[0], zoomToolStart[1]));
    rebuildViewAfterNavigation();
}

// Ends a drag as well as a click, so the moved flag is saved before it is reset; only an unmoved
// press zooms by a fixed factor of 2 or 0.5.
void CanvasWidget::zoomToolClick(bool zoomOut) {
    const bool moved = zoomDragMoved;
    zoomDragActive = false;
    zoomDragMoved = false;
    if (!moved)
        view.zoomAbout(zoomOut ? 0.5 : 2.0, QPointF(zoomToolStart[0], zoomToolStart[1]));
    // The key came up while the drag was still running, so the return to the earlier tool was left
    // for this point.
    if (springZoomRestore) {
        springZoomRestore = false;
        springZoom = false;
        restoreTemporaryTool();
    }
    rebuildViewAfterNavigation();
}

void CanvasWidget::restoreTemporaryTool() {
    if (tool != ToolType::Zoom)
        return;
    showSpringTool(springZoomSavedTool);
}

void CanvasWidget::rotateDragTo(QPointF point) {
    const QPointF centre = QRectF(activePaneRect()).center();
    const QPointF prev(rotatePrev[0], rotatePrev[1]);
    // The previous point is updated before the early return below, so a pointer crossing the
    // centre does not cause a jump when it comes out on the other side.
    rotatePrev[0] = point.x();
    rotatePrev[1] = point.y();
    const QPointF a = prev - centre;
    const QPointF b = point - centre;
    // Near the centre a small move sweeps a huge angle: nothing turns there.
    if (std::hypot(a.x(), a.y()) < 12.0 || std::hypot(b.x(), b.y()) < 12.0)
        return;
    // atan2 jumps at 180 degrees: going from 170 to -170 gives -340, which the loops turn into the
    // real sweep of 20.
    double swept = (std::atan2(b.y(), b.x()) - std::atan2(a.y(), a.x())) * 180.0 / M_PI;
    while (swept > 180.0)
        swept -= 360.0;
    while (swept < -180.0)
        swept += 360.0;
    if (view.mirrored)
        swept = -swept;
    rotateAccum += float(swept);
    // Snapping is applied to a copy, so small moves keep adding up in rotateAccum: 22 degrees
    // snaps to 15 and 23 to 30. Snapping the sum itself would swallow slow turns.
    float applied = rotateAccum;
    if (lineArmed)
        applied = std::round(applied / 15.0f) * 15.0f;
    setRotation(applied);
    rotateDragged = true;
}

} // namespace vesk
