#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QPoint>
#include <QPointF>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

#include "brush/tablet_input.h"

class QWidget;

namespace vesk {

class CanvasWidget;
class TabletManager;

// One Windows message as the filter reads it (MSG with its GetMessageExtraInfo value).
struct WindowsMessage {
    uintptr_t window = 0;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    int32_t screenX = 0; // MSG.pt
    int32_t screenY = 0;
    uintptr_t extraInfo = 0;
};

// Maps a point in physical screen pixels to a widget's logical coordinates.
QPointF mapScreenToWidget(QPointF screenPoint, const QWidget* widget);

// The application's one native event filter for Wintab: drains the driver's packet queue on
// every packet message, decodes each packet with the canvas widget's tablet manager and routes
// it to the canvas or, elsewhere on the screen, to emulated system mouse input. It also keeps
// pen pointer messages and pen-made mouse messages from reaching the canvas a second time.
// Installed for the whole run; the filter reads the canvas anew on every message, through the
// source the main window sets. Everything runs on the main thread inside the event loop.
class WintabFilter : public QAbstractNativeEventFilter {
public:
    // Reads "input/blockWindowsInk" once.
    WintabFilter();
    ~WintabFilter() override;

    using CanvasSource = std::function<CanvasWidget*()>;
    void setCanvasSource(CanvasSource source) { canvasSource = std::move(source); }

    // Only "windows_generic_MSG" is looked at; its message is a WindowsMessage here.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool handleMessage(const WindowsMessage& msg, qintptr* result);

    static bool packetToInput(TabletManager& manager, const uint8_t* packet, CanvasWidget* canvas,
                              TabletInput& out);
    void dispatchPacket(const TabletInput& sample, CanvasWidget* canvas);
    static void emulateMouse(QPoint screenPoint, uint32_t flags);

    enum Mode : int32_t { Idle = 0, OnCanvas = 1, EmulatedButton = 2, WindowDrag = 3 };
    int32_t mode = Idle;
    bool inProximity = false;
    bool barrelDown = false;
    bool barrelOnCanvas = false;
    uintptr_t dragWindow = 0;
    int32_t dragOffsetX = 0;
    int32_t dragOffsetY = 0;
    bool blockWindowsInk = false;

    // The samples of the message being handled; kept so routing allocates nothing once grown.
    std::vector<TabletInput> samples;

    static constexpr int kPacketsPerMessage = 64;

private:
    void leaveCanvasProximity(CanvasWidget* canvas);
    CanvasSource canvasSource;
    std::vector<uint8_t> packetBuffer;
};

} // namespace vesk
