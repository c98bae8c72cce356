// Tablet events of the canvas widget: pens without a Wintab driver (or whose driver is
// silent or switched off) arrive through Qt's tablet events, become the same samples as the
// Wintab road and drive the same pen operations. Sample by sample this decides which road
// drives, so a pen never paints twice. Main thread only.

#include "canvas/canvas_widget.h"

#include <QDebug>
#include <QInputDevice>
#include <QPointingDevice>
#include <QTabletEvent>

#include "canvas/pen_log.h"
#include "settings/app_settings.h"

namespace vesk {

namespace {

constexpr qint64 kWintabQuietMs = 400;
bool drivingPenLogged = false;

} // namespace

TabletInput CanvasWidget::tabletInputFromEvent(const QTabletEvent* event) const {
    TabletInput s;
    const QPointF p = event->position();
    s.x = float(p.x());
    s.y = float(p.y());
    const QPointingDevice* device = event->pointingDevice();
    const bool hasPressure = device && device->capabilities().testFlag(QInputDevice::Capability::Pressure);
    s.pressure = hasPressure ? float(event->pressure()) : 1.0f;
    s.tiltX = float(event->xTilt());
    s.tiltY = float(event->yTilt());
    s.rotation = float(event->rotation());
    s.timestamp = int64_t(event->timestamp());
    if (event->buttons().testFlag(Qt::LeftButton))
        s.buttons |= 1u;
    if (event->buttons().testFlag(Qt::RightButton))
        s.buttons |= 2u;
    s.isPen = true;
    return s;
}

void CanvasWidget::tabletEvent(QTabletEvent* event) {
    if (AppSettings::instance().penApi() == 1) {
        GlSurfaceWidget::tabletEvent(event); // Wintab only
        return;
    }
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::TabletPress;
    const bool release = type == QEvent::TabletRelease;
    const bool move = type == QEvent::TabletMove && (event->buttons() != Qt::NoButton || inkPenDown);
    if (!press && !release && !move) {
        GlSurfaceWidget::tabletEvent(event);
        return;
    }
    if (tablet.sinceLastPacket.isValid() && tablet.sinceLastPacket.elapsed() < kWintabQuietMs) {
        event->accept(); // Wintab is driving the pen
        return;
    }
    if (press && event->buttons().testFlag(Qt::LeftButton)) {
        event->accept();
        if (penDown || inkPenDown)
            return;
        if (!drivingPenLogged) {
            drivingPenLogged = true;
            const QPointingDevice* device = event->pointingDevice();
            const QString name =
                device ? QStringLiteral("\"%1\"").arg(device->name()) : QStringLiteral("<null>");
            qDebug().noquote() << "Windows Ink"
                               << "driving pen -" << name << "caps"
                               << (device ? int(device->capabilities()) : 0) << "pressure"
                               << event->pressure();
        }
        inkPenDown = true;
        const TabletInput s = tabletInputFromEvent(event);
        penLog::sample(tablet, s, -1, "ink");
        penPress(s);
        return;
    }
    if (move && inkPenDown) {
        event->accept();
        const TabletInput s = tabletInputFromEvent(event);
        penLog::sample(tablet, s, -1, "ink");
        penMove(s);
        return;
    }
    if (release && inkPenDown) {
        event->accept();
        inkPenDown = false;
        penLog::strokeEnd(tablet, "ink");
        penRelease(tabletInputFromEvent(event));
        return;
    }
    if (tablet.context)
        event->accept(); // the Wintab road owns the pen
    else
        GlSurfaceWidget::tabletEvent(event);
}

} // namespace vesk
