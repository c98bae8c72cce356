/*
 * Shows a finished picture in a frameless window and relays the pointer to a target widget. While
 * it is visible, a timer polls the cursor and an application-wide filter watches tablet events;
 * both lead to sendMouse, which hands the target mouse events built here. Showing installs the
 * blank cursor, the filter and the timer, and hiding takes them back.
 */
#include "ui/overlays/hud_colour_picker_overlay_window.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTimer>

namespace vesk {

HudColourPickerOverlayWindow::HudColourPickerOverlayWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    timer_ = new QTimer(this);
    timer_->setInterval(8);
    connect(timer_, &QTimer::timeout, this, [this] { poll(false); });
}

// When the base destructor runs, this class's hideEvent can no longer be reached, so a window
// destroyed while shown must give the cursor back here.
HudColourPickerOverlayWindow::~HudColourPickerOverlayWindow() {
    restoreCursor();
    if (target_)
        target_->removeEventFilter(this);
    if (appFilterInstalled_ && qApp)
        qApp->removeEventFilter(this);
}

// Override cursors form a stack in QApplication. The flag pairs each set with one restore, so a
// second call cannot pop a cursor set elsewhere.
void HudColourPickerOverlayWindow::restoreCursor() {
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

void HudColourPickerOverlayWindow::setTarget(QWidget* target) {
    if (target_ == target)
        return;
    if (target_)
        target_->removeEventFilter(this);
    target_ = target;
    if (target_)
        target_->installEventFilter(this);
}

// The mask is scaled to the size the window has now, so the window must be sized first. A null
// picture leaves the earlier mask in place.
void HudColourPickerOverlayWindow::setImage(const QImage& image) {
    image_ = image;
    if (image.isNull())
        return;
    // The mask is in logical pixels, like the window.
    const QImage alpha = image.createAlphaMask(Qt::ThresholdAlphaDither);
    QBitmap mask = QBitmap::fromImage(alpha.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    setMask(mask);
}

void HudColourPickerOverlayWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawImage(QPoint(0, 0), image_);
}

void HudColourPickerOverlayWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A place no cursor reaches, so the first poll that counts the button as held sends a move.
    lastSent_ = QPoint(-1000000, -1000000);
    if (!cursorSet_) {
        // The canvas draws its own cursor; the system one would sit over the picker.
        QApplication::setOverrideCursor(Qt::BlankCursor);
        cursorSet_ = true;
    }
    buttonSeen_ = QGuiApplication::mouseButtons().testFlag(Qt::RightButton);
    heldAssumed_ = true;
    if (!appFilterInstalled_) {
        qApp->installEventFilter(this);
        appFilterInstalled_ = true;
    }
    timer_->start();
}

void HudColourPickerOverlayWindow::hideEvent(QHideEvent* event) {
    restoreCursor();
    timer_->stop();
    buttonSeen_ = false;
    heldAssumed_ = false;
    heldByTablet_ = false;
    if (appFilterInstalled_) {
        qApp->removeEventFilter(this);
        appFilterInstalled_ = false;
    }
    QWidget::hideEvent(event);
}

void HudColourPickerOverlayWindow::poll(bool force) {
    if (!isVisible() || !target_)
        return;
    const QPoint global = QCursor::pos();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    bool held = buttons.testFlag(Qt::RightButton);
    if (held)
        buttonSeen_ = true;
    // Any one of the three is enough: the button Qt reports, the pen's barrel, or the assumption
    // made at showing, which stands until a release clears it.
    held = held || heldByTablet_ || heldAssumed_;
    if (held) {
        if (force || global != lastSent_) {
            lastSent_ = global;
            sendMouse(QEvent::MouseMove, global, Qt::NoButton, Qt::RightButton);
        }
    } else if (buttonSeen_) {
        sendMouse(QEvent::MouseButtonRelease, global, Qt::RightButton, Qt::NoButton);
        heldAssumed_ = false;
        hide();
    }
}

// Derives the local and window positions from the one global point. The event lives on the stack,
// so it has to be sent synchronously and must not be posted.
void HudColourPickerOverlayWindow::sendMouse(QEvent::Type type, QPoint global, Qt::MouseButton button,
                                             Qt::MouseButtons buttons) {
    if (!target_)
        return;
    const QPointF g(global);
    QMouseEvent event(type, target_->mapFromGlobal(g), target_->window()->mapFromGlobal(g), g, button, buttons,
                      QGuiApplication::keyboardModifiers(), QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(target_, &event);
}

bool HudColourPickerOverlayWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::TabletMove:
    case QEvent::TabletPress: {
        auto* t = static_cast<QTabletEvent*>(event);
        // The press names its button in button(), a move only in buttons(). The flags are set even
        // while hidden, since the target's own filter stays installed, and showEvent leaves
        // heldByTablet_ alone.
        if (t->buttons().testFlag(Qt::RightButton) || t->button() == Qt::RightButton) {
            heldAssumed_ = true;
            heldByTablet_ = true;
            if (isVisible() && target_)
                poll(true);
        }
        break;
    }
    case QEvent::TabletRelease:
        // Once the pen is known to hold, the release of whichever button ends it; otherwise only
        // that of the right button does.
        if (isVisible() && (heldByTablet_ || static_cast<QTabletEvent*>(event)->button() == Qt::RightButton)) {
            heldAssumed_ = false;
            heldByTablet_ = false;
            sendMouse(QEvent::MouseButtonRelease, QCursor::pos(), Qt::RightButton, Qt::NoButton);
            hide();
        }
        break;
    default:
        break;
    }
    // While the window is shown, an event for the target arrives here twice, through the
    // application's filter and through the target's own, so these cases must bear repetition. The
    // release that sendMouse delivers passes here too.
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                buttonSeen_ = true;
                heldAssumed_ = true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
                break;
            [[fallthrough]];
        case QEvent::Hide:
        case QEvent::Close:
            // Nothing is sent on this path: the target is itself receiving the release, or is
            // being hidden or closed.
            heldAssumed_ = false;
            hide();
            break;
        case QEvent::KeyRelease:
            // The filter sees the key before the target does. The zero timer puts the poll after
            // the target has handled the release.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
                QTimer::singleShot(0, this, [this] { poll(true); });
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace vesk
