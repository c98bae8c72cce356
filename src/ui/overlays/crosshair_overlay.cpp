/*
 * Draws a vertical and a horizontal line through the cursor in a window that input passes through.
 * A timer drives followCursor, which refits the window to the chosen scope, turns the global
 * cursor position into a local one and, when that changed, reshapes the mask and asks for a
 * repaint. A change of appearance does the same but repaints even while the mouse rests.
 */
#include "ui/overlays/crosshair_overlay.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "settings/app_settings.h"

namespace vesk {

CrosshairOverlay::CrosshairOverlay(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    followTimer_ = new QTimer(this);
    followTimer_->setInterval(8);
    connect(followTimer_, &QTimer::timeout, this, &CrosshairOverlay::followCursor);
    connect(&AppSettings::instance(), &AppSettings::crosshairAppearanceChanged, this,
            &CrosshairOverlay::appearanceChanged);
}

void CrosshairOverlay::setCrosshairActive(bool on) {
    if (on == active_)
        return;
    if (on) {
        active_ = true;
        // Fitting and placing come before show(), so that the window does not first appear over
        // its old area.
        fitToScope();
        followCursor();
        show();
        raise();
        followTimer_->start();
    } else {
        active_ = false;
        followTimer_->stop();
        hide();
    }
}

void CrosshairOverlay::fitToScope() {
    QRect area;
    const int scope = AppSettings::instance().crosshairScope();
    if (scope == 1) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            area = screen->geometry();
    } else if (scope == 2) {
        if (QWidget* p = parentWidget())
            area = p->window()->frameGeometry();
    }
    // Reached for other scope values and when the chosen screen or parent is missing. Two screens
    // of 1920 x 1080 side by side give 3840 x 1080.
    if (!area.isValid()) {
        for (QScreen* screen : QGuiApplication::screens())
            area = area.united(screen->geometry());
    }
    if (!area.isValid())
        area = QRect(0, 0, 1920, 1080);
    if (area != geometry()) {
        // The mask's lines are as long as the window, so a new area needs a new mask even if the
        // local cursor position stays the same.
        setGeometry(area);
        shapeToLines();
    }
}

void CrosshairOverlay::followCursor() {
    fitToScope();
    // With the window at (1920, 0), a cursor at (2000, 300) becomes (80, 300).
    const QPoint p = QCursor::pos() - geometry().topLeft();
    if (p != cursor_) {
        cursor_ = p;
        shapeToLines();
        update();
    }
}

void CrosshairOverlay::shapeToLines() {
    // Nothing but the two lines is ever painted; shaping the window to them keeps a desktop
    // without compositing from showing the transparent rest as black.
    QRegion lines(QRect(cursor_.x(), 0, 1, height() + 1));
    // One pixel longer than the window, because the painted lines include their end points at
    // width() and height().
    lines += QRect(0, cursor_.y(), width() + 1, 1);
    setMask(lines);
}

void CrosshairOverlay::appearanceChanged() {
    if (!active_)
        return;
    fitToScope();
    cursor_ = QCursor::pos() - geometry().topLeft();
    shapeToLines();
    update();
}

void CrosshairOverlay::paintEvent(QPaintEvent*) {
    if (!active_)
        return;
    AppSettings& settings = AppSettings::instance();
    QColor colour = settings.crosshairColour();
    // A stored opacity beyond the range acts as its nearest end.
    const int opacity = std::clamp(settings.crosshairOpacity(), 0, 100);
    // Percent to 0..255 in whole numbers: 50 gives 12750 / 100 = 127.
    colour.setAlpha(opacity * 255 / 100);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPoint(cursor_.x(), 0), QPoint(cursor_.x(), height()));
    painter.drawLine(QPoint(0, cursor_.y()), QPoint(width(), cursor_.y()));
}

} // namespace vesk
