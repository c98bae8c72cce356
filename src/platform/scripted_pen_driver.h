#pragma once

#include "platform/pen_driver.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

namespace vesk::platform {

// A pen driver that plays back what a test scripted: the context and device answers, and a
// queue of packets that packetsGet hands out in order. It records the calls made of it.
// The test keeps a pointer to the driver it handed over; the driver lives as long as the
// tablet manager that loaded it. Main thread only.
class ScriptedPenDriver : public PenDriver {
public:
    // --- the script
    uint32_t entries = wintab::AllEntries;
    std::optional<WintabContext> defContext = WintabContext{}; // absent: WTInfoA(DEFCONTEXT) fails
    std::optional<WintabContext> defSysContext;
    std::optional<WintabAxis> pressureAxis;
    std::optional<std::array<WintabAxis, 3>> orientationAxes;
    bool openFails = false;
    // What WTGetA gives back; absent: the context as it was opened.
    std::optional<WintabContext> grantedContext;
    std::deque<QByteArray> packets;

    void queuePacket(const QByteArray& bytes) { packets.push_back(bytes); }

    // --- what was asked
    struct Call {
        QByteArray name; // "open", "close", "enable", "overlap", "queueSizeSet", "packetsGet", ...
        int64_t value = 0;
    };
    QList<Call> calls;
    std::optional<WintabContext> openedContext;
    uintptr_t openedWindow = 0;
    int callCount(const char* name) const;

    uint32_t entryPoints() const override { return entries; }
    bool infoContext(uint32_t category, WintabContext& out) override;
    bool infoAxes(uint32_t category, uint32_t index, WintabAxis* axes, int count) override;
    WintabHandle open(uintptr_t nativeWindow, const WintabContext& context, bool enable) override;
    bool get(WintabHandle context, WintabContext& out) override;
    bool queueSizeSet(WintabHandle context, int packets) override;
    int packetsGet(WintabHandle context, int maxPackets, int packetBytes, uint8_t* buffer) override;
    bool enable(WintabHandle context, bool on) override;
    bool overlap(WintabHandle context, bool toTop) override;
    bool close(WintabHandle context) override;

    static constexpr WintabHandle kHandle = 0x51;
};

} // namespace vesk::platform
