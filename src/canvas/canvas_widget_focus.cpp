// The canvas widget's generic events: the keys it claims ahead of the menu shortcuts while a
// modal edit runs, Tab for the cursor mode, the pointer entering and leaving, and taking the
// keyboard focus when the pointer arrives. Main thread only.

#include "canvas/canvas_widget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>

#include "canvas/key_bindings.h"
#include "platform/pointer_emulation.h"

namespace vesk {

namespace {

bool isCommitOrCancel(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The keys liquify takes ahead of menu actions that share them.
bool liquifyClaims(const QKeyEvent& e) {
    if (isCommitOrCancel(e.key()))
        return true;
    if (keyMatchesIgnoringShift(QStringLiteral("paint.brushSizeDown"), e) ||
        keyMatchesIgnoringShift(QStringLiteral("paint.brushSizeUp"), e))
        return true;
    for (const char* id : {"liquify.toggleMesh", "liquify.push", "liquify.twirl", "liquify.pinch",
                           "liquify.expand", "liquify.reconstruct"}) {
        if (keyMatches(QString::fromLatin1(id), e))
            return true;
    }
    return false;
}

} // namespace

bool CanvasWidget::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(e);
        const bool claim = modal.typeEdit ||
                           ((modal.freeTransform || modal.selectionTransform ||
                             (tool == ToolType::Crop && modal.cropFrame)) &&
                            isCommitOrCancel(key->key())) ||
                           (modal.liquify && liquifyClaims(*key));
        if (claim) {
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress && !modal.typeEdit) {
        const auto* key = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
            cycleCursorMode(); // and the focus stays on the canvas
            e->accept();
            return true;
        }
    }
    return GlSurfaceWidget::event(e);
}

void CanvasWidget::enterEvent(QEnterEvent* event) {
    pointerOverCanvas = true;
    if (spaceHeld) {
        // A Space let go while the pointer was elsewhere must not leave the hand on.
        const std::optional<bool> down = platform::asyncKeyDown(Qt::Key_Space);
        if (down && !*down) {
            spaceHeld = false;
            spacePan = false;
            rotationDrag = false;
            setCursor(Qt::BlankCursor);
        }
    }
    updateCursor();
    penEngaged = false;
    takeFocusOnHover(false);
    GlSurfaceWidget::enterEvent(event);
}

void CanvasWidget::leaveEvent(QEvent* event) {
    unsetCursor();
    pointerOverCanvas = false;
    update();
    GlSurfaceWidget::leaveEvent(event);
}

void CanvasWidget::takeFocusOnHover(bool force) {
    if (QApplication::activeModalWidget())
        return;
    if (!force) {
        // Typing in a text field keeps its focus; the editors inside spin and combo boxes do not.
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            QWidget* parent = edit->parentWidget();
            if (!qobject_cast<QAbstractSpinBox*>(parent) && !qobject_cast<QComboBox*>(parent))
                return;
        }
    }
    QWidget* active = QApplication::activeWindow();
    if (active && active != window() && qobject_cast<QDockWidget*>(active))
        window()->activateWindow();
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void CanvasWidget::cycleCursorMode() {
    if (tool == ToolType::LassoPaint)
        setLassoCursorMode((lassoCursorMode + 1) % 3);
    else
        setCursorMode((cursorMode + 1) % 7);
}

} // namespace vesk
