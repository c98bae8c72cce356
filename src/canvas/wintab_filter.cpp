#include "canvas/wintab_filter.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <cmath>

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "canvas/pen_log.h"
#include "canvas/tablet_manager.h"
#include "platform/pointer_emulation.h"

namespace vesk {

namespace {

constexpr uint32_t kWmActivate = 0x0006;
constexpr uint32_t kWmMouseFirst = 0x0200;
constexpr uint32_t kWmMouseLast = 0x0209;
constexpr uint32_t kWmPointerUpdate = 0x0245;
constexpr uint32_t kWmPointerDown = 0x0246;
constexpr uint32_t kWmPointerUp = 0x0247;
constexpr uint32_t kWmPointerEnter = 0x0249;
constexpr uint32_t kWmPointerLeave = 0x024A;
constexpr uintptr_t kPenSignatureMask = 0xFFFFFF00u;
constexpr uintptr_t kPenSignature = 0xFF515700u;

bool contact(const TabletInput& s) {
    return s.pressure > 0.0f || (s.buttons & 1u);
}

TabletInput clearedSample() {
    return TabletInput{}; // position 0, pressure 1, nothing else
}

} // namespace

QPointF mapScreenToWidget(QPointF screenPoint, const QWidget* widget) {
    if (!widget)
        return screenPoint;
    const QWidget* top = widget->window();
    const double ratio = top->devicePixelRatioF();
    const QPoint clientOrigin = top->mapToGlobal(QPoint(0, 0)); // logical; physical below
    const QPointF originPx(clientOrigin.x() * ratio, clientOrigin.y() * ratio);
    const QPoint offset = widget->mapTo(top, QPoint(0, 0));
    return (screenPoint - originPx) / ratio - QPointF(offset);
}

WintabFilter::WintabFilter() : blockWindowsInk(AppSettings::instance().blockWindowsInk()) {}

WintabFilter::~WintabFilter() = default;

bool WintabFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) {
    if (eventType != "windows_generic_MSG" || !message)
        return false;
    return handleMessage(*static_cast<const WindowsMessage*>(message), result);
}

bool WintabFilter::handleMessage(const WindowsMessage& msg, qintptr* result) {
    auto consume = [result] {
        if (result)
            *result = 0;
        return true;
    };
    const uint32_t m = msg.message;
    if (blockWindowsInk && (m == kWmPointerUpdate || m == kWmPointerDown || m == kWmPointerUp ||
                            m == kWmPointerEnter || m == kWmPointerLeave)) {
        const platform::PointerTypeLookup& lookup = platform::pointerTypeLookup();
        if (lookup && lookup(uint32_t(msg.wParam & 0xFFFFu)) == platform::kPointerTypePen)
            return consume();
    }
    CanvasWidget* canvas = canvasSource ? canvasSource() : nullptr;
    if (!canvas)
        return false;
    TabletManager& tm = canvas->tabletManager();
    using platform::wintab::Entry;

    if (m == kWmActivate && (msg.wParam & 0xFFFFu) != 0) {
        if (tm.context) {
            if (tm.has(Entry::Enable))
                tm.library->enable(tm.context, true);
            if (tm.has(Entry::Overlap))
                tm.library->overlap(tm.context, true);
        }
        return false;
    }

    if (tm.context && m >= kWmMouseFirst && m <= kWmMouseLast) {
        const uintptr_t extra = msg.extraInfo;
        if ((extra & kPenSignatureMask) == kPenSignature && !(extra & 0x80u)) {
            const QPointF w = mapScreenToWidget(QPointF(msg.screenX, msg.screenY), canvas);
            const QPoint global =
                canvas->mapToGlobal(QPoint(int(std::lround(w.x())), int(std::lround(w.y()))));
            if (QApplication::widgetAt(global) == canvas)
                return consume();
        }
        return false;
    }

    if (m == platform::wintab::kPacketMessage) {
        samples.clear();
        if (!tm.context || !tm.has(Entry::PacketsGet))
            return consume();
        const int size = std::max(tm.packetSize, 1);
        packetBuffer.resize(size_t(size));
        int read = 0;
        // At most one queue's worth per message; the rest waits for the next message.
        while (read < kPacketsPerMessage &&
               tm.library->packetsGet(tm.context, 1, size, packetBuffer.data()) > 0) {
            ++read;
            TabletInput sample = clearedSample();
            if (packetToInput(tm, packetBuffer.data(), canvas, sample)) {
                penLog::sample(tm, sample, tm.lastRawPressure, "wintab");
                samples.push_back(sample);
            }
        }
        if (read == 0)
            return consume();
        tm.sinceLastPacket.restart();
        for (const TabletInput& s : samples) {
            // Routing may destroy nothing, but it may re-read the canvas: keep the same one.
            dispatchPacket(s, canvas);
        }
        return consume();
    }

    if (m == platform::wintab::kProximityMessage) {
        if ((msg.lParam & 0xFFFF) == 0) {
            // The pen left the context: everything it started ends.
            // The button releases carry no position: the cursor stays where it is.
            if (mode == EmulatedButton)
                platform::sendMouseInput(0, 0, platform::mouseflag::kLeftUp);
            if (barrelDown) {
                if (barrelOnCanvas)
                    canvas->penSideButtonRelease(clearedSample());
                else
                    platform::sendMouseInput(0, 0, platform::mouseflag::kRightUp);
            }
            mode = Idle;
            dragWindow = 0;
            canvas->setPenInProximity(false);
            inProximity = false;
            barrelDown = false;
            barrelOnCanvas = false;
            penLog::strokeEnd(tm, "wintab");
            tm.relativeButtons = 0;
            tm.hasLastPosition = false;
            tm.zeroPacketDropped = 0;
        }
        return consume();
    }
    return false;
}

bool WintabFilter::packetToInput(TabletManager& manager, const uint8_t* packet, CanvasWidget* canvas,
                                 TabletInput& out) {
    return manager.decodePacket(
        packet, platform::virtualScreen(), [canvas](QPointF p) { return mapScreenToWidget(p, canvas); }, out);
}

void WintabFilter::leaveCanvasProximity(CanvasWidget* canvas) {
    if (inProximity) {
        canvas->setPenInProximity(false);
        inProximity = false;
    }
}

void WintabFilter::dispatchPacket(const TabletInput& sample, CanvasWidget* canvas) {
    using namespace platform::mouseflag;
    const bool touching = contact(sample);
    const QPoint global = canvas->mapToGlobal(QPoint(int(sample.x), int(sample.y)));
    const QPoint screenPoint =
        sample.hasScreenPos ? QPoint(int(std::lround(sample.screenX)), int(std::lround(sample.screenY)))
                            : global;
    QWidget* under = QApplication::widgetAt(global);
    const bool popupOrModal = QApplication::activePopupWidget() || QApplication::activeModalWidget();
    const bool overCanvas = under == canvas && !popupOrModal;

    // The barrel button: on the canvas its own action, elsewhere a right click.
    const int sideButton = AppSettings::instance().penSideButton();
    const uint32_t watched = sideButton == 1 ? 0x2u : sideButton == 2 ? 0x4u : 0u;
    const bool barrelBit = watched && (sample.buttons & watched);
    if (barrelBit && !barrelDown) {
        if (overCanvas) {
            canvas->penSideButtonPress(sample);
            barrelOnCanvas = true;
        } else {
            emulateMouse(screenPoint, kRightDown);
            barrelOnCanvas = false;
        }
        barrelDown = true;
    } else if (!barrelBit && barrelDown) {
        if (barrelOnCanvas)
            canvas->penSideButtonRelease(sample);
        else
            emulateMouse(screenPoint, kRightUp);
        barrelDown = false;
        barrelOnCanvas = false;
    }

    const int32_t target = overCanvas ? OnCanvas : EmulatedButton;

    if (mode == Idle && touching && target == EmulatedButton) {
        if (QWidget* top = QApplication::topLevelAt(global)) {
            const uintptr_t handle = top->windowHandle() ? uintptr_t(top->winId()) : 0;
            if (handle && !platform::isWindowMaximised(handle) &&
                platform::nonClientHitTest(handle, screenPoint.x(), screenPoint.y()) ==
                    platform::kHitCaption) {
                const QRect r = platform::windowRect(handle);
                dragWindow = handle;
                dragOffsetX = r.left() - screenPoint.x();
                dragOffsetY = r.top() - screenPoint.y();
                mode = WindowDrag;
            }
        }
    }

    int32_t route = mode != Idle ? mode : target;
    if (canvas->brushAdjustDragActive())
        route = OnCanvas;

    if (route == EmulatedButton) {
        leaveCanvasProximity(canvas);
        if (touching) {
            if (mode == Idle) {
                mode = EmulatedButton;
                emulateMouse(screenPoint, kLeftDown);
            } else {
                emulateMouse(screenPoint, 0);
            }
        } else if (mode == EmulatedButton) {
            mode = Idle;
            emulateMouse(screenPoint, kLeftUp);
        } else {
            emulateMouse(screenPoint, 0);
        }
        return;
    }
    if (route == WindowDrag) {
        leaveCanvasProximity(canvas);
        if (touching) {
            platform::setWindowPos(dragWindow, int32_t(std::lround(sample.screenX)) + dragOffsetX,
                                   int32_t(std::lround(sample.screenY)) + dragOffsetY);
            platform::setCursorPos(screenPoint.x(), screenPoint.y());
        } else {
            mode = Idle;
            dragWindow = 0;
        }
        return;
    }

    // On the canvas.
    if (canvas->windowsInkPenDown())
        return;
    if (!inProximity) {
        canvas->setPenInProximity(true);
        inProximity = true;
    }
    if (!canvas->brushAdjustDragActive())
        platform::setCursorPos(screenPoint.x(), screenPoint.y());
    if (touching && mode == Idle) {
        canvas->penPress(sample);
        mode = OnCanvas;
    } else if (touching && mode == OnCanvas) {
        canvas->penMove(sample);
    } else if (!touching && mode == OnCanvas) {
        canvas->penRelease(sample);
        mode = Idle;
    } else {
        canvas->penHover(sample);
    }
}

void WintabFilter::emulateMouse(QPoint p, uint32_t flags) {
    using namespace platform::mouseflag;
    const platform::VirtualScreen vs = platform::virtualScreen();
    if (vs.width >= 2 && vs.height >= 2) {
        const int64_t dx = (int64_t(p.x()) - vs.left) * 65535 / (int64_t(vs.width) - 1);
        const int64_t dy = (int64_t(p.y()) - vs.top) * 65535 / (int64_t(vs.height) - 1);
        platform::sendMouseInput(dx, dy, flags | kMove | kAbsolute | kVirtualDesk);
        return;
    }
    platform::setCursorPos(p.x(), p.y());
    if (flags)
        platform::mouseEvent(flags);
}

} // namespace vesk
