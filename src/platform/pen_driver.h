#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>

namespace vesk::platform {

// The parts of a Wintab logical context (LOGCONTEXTA) that the pen code fills in or reads
// back. The driver keeps every other field of its own record to itself.
struct WintabContext {
    QByteArray name; // at most 39 bytes, the driver adds the terminator
    uint32_t options = 0;
    uint32_t msgBase = 0;
    uint32_t pktData = 0;
    uint32_t pktMode = 0;
    uint32_t moveMask = 0;
    uint32_t btnDnMask = 0;
    uint32_t btnUpMask = 0;
    int32_t outOrgX = 0;
    int32_t outOrgY = 0;
    int32_t outExtX = 0;
    int32_t outExtY = 0;
};

// One device axis (AXIS): range and resolution as the driver reports them.
struct WintabAxis {
    int32_t min = 0;
    int32_t max = 0;
    uint32_t units = 0;
    uint32_t resolution = 0; // a FIX32 value, passed on raw
};

namespace wintab {
// Categories and indices of the information queries.
constexpr uint32_t kDefContext = 3;
constexpr uint32_t kDefSysContext = 4;
constexpr uint32_t kDevices = 100;
constexpr uint32_t kDevNormalPressure = 15;
constexpr uint32_t kDevOrientation = 17;
// Context options and the packet message base the pen code asks for.
constexpr uint32_t kCxoMessages = 0x0004;
constexpr uint32_t kMessageBase = 0x7FF0;
constexpr uint32_t kPacketMessage = kMessageBase + 0;
constexpr uint32_t kProximityMessage = kMessageBase + 5;
constexpr int kQueueSize = 64;
constexpr int kContextNameLimit = 40; // bytes with the terminator

// The driver's entry points, as bits of PenDriver::entryPoints.
enum Entry : uint32_t {
    InfoA = 1u << 0,
    GetA = 1u << 1,
    OpenA = 1u << 2,
    Close = 1u << 3,
    PacketsGet = 1u << 4,
    Enable = 1u << 5,
    Overlap = 1u << 6,
    QueueSizeSet = 1u << 7,
    AllEntries = 0xFFu,
    RequiredEntries = InfoA | OpenA | Close | PacketsGet,
};
} // namespace wintab

using WintabHandle = uintptr_t; // 0 = no context

// The pen tablet driver library, reached the way the Wintab interface is: loaded at run time
// by name, with each entry point present or not. On this machine no driver library exists;
// tests install a scripted one. Main thread only.
class PenDriver {
public:
    virtual ~PenDriver() = default;

    // Which of the eight entry points the library has (wintab::Entry bits). The calls of a
    // missing entry point must not be made.
    virtual uint32_t entryPoints() const = 0;

    // WTInfoA for a context category (kDefContext, kDefSysContext).
    virtual bool infoContext(uint32_t category, WintabContext& out) = 0;
    // WTInfoA for device axes: `count` axes of the given index (1 for the pressure, 3 for
    // the orientation).
    virtual bool infoAxes(uint32_t category, uint32_t index, WintabAxis* axes, int count) = 0;
    virtual WintabHandle open(uintptr_t nativeWindow, const WintabContext& context, bool enable) = 0;
    virtual bool get(WintabHandle context, WintabContext& out) = 0;
    virtual bool queueSizeSet(WintabHandle context, int packets) = 0;
    // Copies at most maxPackets packets of packetBytes bytes each into buffer (which holds
    // maxPackets * packetBytes bytes) and returns how many it copied.
    virtual int packetsGet(WintabHandle context, int maxPackets, int packetBytes, uint8_t* buffer) = 0;
    virtual bool enable(WintabHandle context, bool on) = 0;
    virtual bool overlap(WintabHandle context, bool toTop) = 0;
    virtual bool close(WintabHandle context) = 0;
};

// Loads the driver library of that name ("wintab32.dll"). Null when there is none, which is
// always the case here unless a test installed a loader.
std::unique_ptr<PenDriver> loadPenDriver(const char* libraryName);

using PenDriverLoader = std::function<std::unique_ptr<PenDriver>(const char* libraryName)>;
// Replaces the loader; an empty one restores "no driver".
void setPenDriverLoaderForTests(PenDriverLoader loader);

} // namespace vesk::platform
