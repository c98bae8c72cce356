/*
 * Plays the part of a tablet driver from public fields that a test fills in. Each call is first
 * appended to the call list, even when it then fails, so the list shows the order of everything
 * asked. Opening stores the context, get hands it back unless a granted one is scripted, and
 * packetsGet drains the packet queue from the front.
 */
#include "platform/scripted_pen_driver.h"

#include <algorithm>
#include <cstring>

namespace vesk::platform {

// Names are compared by content, so "info" counts the calls of infoContext and infoAxes together.
int ScriptedPenDriver::callCount(const char* name) const {
    return int(std::count_if(calls.begin(), calls.end(), [name](const Call& c) { return c.name == name; }));
}

bool ScriptedPenDriver::infoContext(uint32_t category, WintabContext& out) {
    calls.append({"info", int64_t(category)});
    // The nullopt arm turns the whole expression into a temporary copy; binding it to a const
    // reference keeps it alive to the end of the method.
    const std::optional<WintabContext>& answer = category == wintab::kDefContext      ? defContext
                                                 : category == wintab::kDefSysContext ? defSysContext
                                                                                      : std::nullopt;
    if (!answer)
        return false;
    out = *answer;
    return true;
}

bool ScriptedPenDriver::infoAxes(uint32_t category, uint32_t index, WintabAxis* axes, int count) {
    // Category and index share one number: category 2 with index 5 is recorded as 2005.
    calls.append({"info", int64_t(category) * 1000 + index});
    if (category != wintab::kDevices)
        return false;
    // The caller's array must have room for the answer, one axis here and three for the
    // orientation; with a smaller count the call fails and writes nothing.
    if (index == wintab::kDevNormalPressure && pressureAxis && count >= 1) {
        axes[0] = *pressureAxis;
        return true;
    }
    if (index == wintab::kDevOrientation && orientationAxes && count >= 3) {
        std::copy(orientationAxes->begin(), orientationAxes->end(), axes);
        return true;
    }
    return false;
}

WintabHandle ScriptedPenDriver::open(uintptr_t nativeWindow, const WintabContext& context, bool enable) {
    calls.append({"open", enable ? 1 : 0});
    if (openFails)
        return 0;
    // close leaves both fields set, so a test can still inspect them afterwards.
    openedContext = context;
    openedWindow = nativeWindow;
    return kHandle;
}

bool ScriptedPenDriver::get(WintabHandle context, WintabContext& out) {
    calls.append({"get", int64_t(context)});
    if (context != kHandle || !openedContext)
        return false;
    out = grantedContext ? *grantedContext : *openedContext;
    return true;
}

bool ScriptedPenDriver::queueSizeSet(WintabHandle, int size) {
    calls.append({"queueSizeSet", size});
    return true;
}

// Takes at most maxPackets from the queue and leaves the rest for the next call: with three queued
// and a limit of two, two are copied and one stays. The buffer must hold maxPackets times
// packetBytes.
int ScriptedPenDriver::packetsGet(WintabHandle context, int maxPackets, int packetBytes, uint8_t* buffer) {
    calls.append({"packetsGet", maxPackets});
    if (context != kHandle || maxPackets <= 0 || packetBytes <= 0)
        return 0;
    int n = 0;
    while (n < maxPackets && !packets.empty()) {
        const QByteArray p = packets.front();
        packets.pop_front();
        // A driver fills whole packets of the granted size; a short script packet is padded.
        uint8_t* dst = buffer + size_t(n) * size_t(packetBytes);
        std::memset(dst, 0, size_t(packetBytes));
        // A script packet longer than packetBytes is cut, so it cannot run into the next slot.
        std::memcpy(dst, p.constData(), size_t(std::min<qsizetype>(p.size(), packetBytes)));
        ++n;
    }
    return n;
}

bool ScriptedPenDriver::enable(WintabHandle, bool on) {
    calls.append({"enable", on ? 1 : 0});
    return true;
}

bool ScriptedPenDriver::overlap(WintabHandle, bool toTop) {
    calls.append({"overlap", toTop ? 1 : 0});
    return true;
}

bool ScriptedPenDriver::close(WintabHandle context) {
    calls.append({"close", int64_t(context)});
    return context == kHandle;
}

} // namespace vesk::platform
