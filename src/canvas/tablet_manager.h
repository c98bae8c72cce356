#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "canvas/pen_log.h"
#include "platform/pen_driver.h"
#include "platform/pointer_emulation.h"

namespace vesk {

struct TabletInput;

// The Wintab side of one canvas widget: the driver library, the open context, what is needed
// to decode its packets, and the pen log. A plain record held by value in the canvas widget;
// the Wintab filter reads and writes its fields. Main thread only.
class TabletManager {
public:
    TabletManager() = default;
    ~TabletManager(); // closes an open context and frees the library
    TabletManager(const TabletManager&) = delete;
    TabletManager& operator=(const TabletManager&) = delete;

    bool loaded = false;
    // Restarted by every packet message that delivered a packet; invalid before the first.
    QElapsedTimer sinceLastPacket;
    PenLog penLog;
    std::unique_ptr<platform::PenDriver> library;
    platform::WintabHandle context = 0;
    uintptr_t window = 0;
    uint32_t packetData = 0x1FE0;
    uint32_t packetMode = 0;
    uint32_t relativeButtons = 0;
    int32_t lastRawX = 0;
    int32_t lastRawY = 0;
    int32_t lastRawPressure = 0;
    bool hasLastPosition = false;
    int32_t zeroPacketDropped = 0;
    int32_t twistSupport = -1; // -1 unknown, 0 not reported, 1 supported
    int32_t outOfRangeLogged = 0;
    int32_t packetSize = 0;
    int32_t offsetX = -1;
    int32_t offsetY = -1;
    int32_t offsetPressure = -1;
    int32_t offsetButtons = -1;
    int32_t offsetOrientation = -1;
    int32_t pressureMin = 0;
    int32_t pressureMax = 1023;
    int32_t outOrgX = 0;
    int32_t outOrgY = 0;
    int32_t outExtX = 1;
    int32_t outExtY = 1;

    static constexpr int kMaxRejectedLines = 10;

    // Loads "wintab32.dll"; loaded when the four required entry points are there.
    void loadWintab();
    // Opens the context for a native window; true at once when one is open.
    bool open(uintptr_t nativeWindow);
    // WTClose of an open context; the handle is forgotten.
    void closeContext();
    void computePacketLayout();
    bool has(platform::wintab::Entry entry) const;
    // "Wintab (direct)" while a context is open, else "System pen input" (Qt tablet events).
    QString apiName() const;

    // Decodes one packet of packetSize bytes into `out` (cleared first by the caller): the
    // screen position from the virtual screen, the widget position through toWidget. False
    // when the packet is dropped (a lone zero packet, or out of range).
    bool decodePacket(const uint8_t* packet, const platform::VirtualScreen& screen,
                      const std::function<QPointF(QPointF screenPoint)>& toWidget, TabletInput& out);
};

} // namespace vesk
