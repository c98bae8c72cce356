/*
 * Turns raw Wintab packets into TabletInput samples. loadWintab() must find the driver before
 * open() can set up a context, and open() fills in the axis ranges, output area and field offsets
 * that decodePacket() reads. A packet is untyped bytes, so the offsets hold only for the field
 * mask they were computed from: after a change of packetData, computePacketLayout() has to run
 * again. decodePacket() also carries state from one packet to the next: the last raw position, the
 * dropped-zero flag and the button bits of relative mode.
 */
#include "canvas/tablet_manager.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "brush/tablet_input.h"
#include "platform/wintab_packet_layout.h"

namespace vesk {

namespace {

QString hex(uint32_t v) {
    return QStringLiteral("0x") + QString::number(v, 16);
}

// A negative offset stands for a field the packet lacks, which reads as 0. The bytes are copied
// because a packet pointer need not be aligned for an int32_t.
int32_t readI32(const uint8_t* packet, int32_t offset) {
    if (offset < 0)
        return 0;
    int32_t v = 0;
    std::memcpy(&v, packet + offset, 4);
    return v;
}

} // namespace

TabletManager::~TabletManager() {
    // The context goes first: closeContext() calls through the library, which is gone after the
    // reset.
    closeContext();
    library.reset();
}

bool TabletManager::has(platform::wintab::Entry entry) const {
    return library && (library->entryPoints() & entry);
}

void TabletManager::loadWintab() {
    library = platform::loadPenDriver("wintab32.dll");
    if (!library)
        return; // no driver: nothing to say
    const uint32_t required = platform::wintab::RequiredEntries;
    // A driver without all required entries stays in library, but loaded remains false and open()
    // refuses it.
    if ((library->entryPoints() & required) == required) {
        loaded = true;
        qDebug().noquote() << "TabletManager: Wintab API loaded";
    }
}

void TabletManager::computePacketLayout() {
    const platform::WintabPacketLayout layout = platform::wintabPacketLayout(packetData);
    packetSize = layout.size;
    offsetButtons = layout.buttons;
    offsetX = layout.x;
    offsetY = layout.y;
    offsetPressure = layout.pressure;
    offsetOrientation = layout.orientation;
}

bool TabletManager::open(uintptr_t nativeWindow) {
    using namespace platform::wintab;
    // The open context is kept even when another window is passed; moving it takes a
    // closeContext() first.
    if (context)
        return true;
    if (!loaded || !library)
        return false;
    platform::PenDriver& wt = *library;

    platform::WintabContext lc;
    if (!wt.infoContext(kDefContext, lc)) {
        qDebug().noquote() << "TabletManager: WTInfo(DEFCONTEXT) failed, trying DEFSYSCTX";
        lc = platform::WintabContext{};
        if (!wt.infoContext(kDefSysContext, lc)) {
            qDebug().noquote() << "TabletManager: WTInfo failed completely";
            return false;
        }
    }
    qDebug().noquote() << "TabletManager: default lcPktData:" << hex(lc.pktData)
                       << "lcPktMode:" << hex(lc.pktMode);

    lc.name = QByteArrayLiteral("Vesk Paint").left(kContextNameLimit - 1);
    lc.options |= kCxoMessages;
    lc.msgBase = kMessageBase;
    lc.pktData = platform::wintab::kRequestedPacketData;
    // Mode 0 asks for absolute values in every field. decodePacket() still handles relative
    // buttons, since the granted mode read back below may differ.
    lc.pktMode = 0;
    lc.moveMask = platform::wintab::kRequestedPacketData;
    // Releases are reported for the same buttons as presses; otherwise a button could appear to
    // stay down.
    lc.btnUpMask = lc.btnDnMask;
    packetData = platform::wintab::kRequestedPacketData;
    packetMode = 0;

    platform::WintabAxis pressure;
    if (wt.infoAxes(kDevices, kDevNormalPressure, &pressure, 1)) {
        pressureMin = pressure.min;
        pressureMax = pressure.max;
        qDebug().noquote() << "TabletManager: pressure range:" << pressureMin << "-" << pressureMax;
    } else {
        pressureMin = 0;
        pressureMax = 1023;
    }

    platform::WintabAxis orientation[3];
    if (wt.infoAxes(kDevices, kDevOrientation, orientation, 3)) {
        const platform::WintabAxis& t = orientation[2];
        twistSupport = (t.resolution != 0 && t.min != t.max) ? 1 : 0;
        qDebug().noquote() << "TabletManager: barrel rotation (twist):"
                           << (twistSupport ? "supported" : "not reported by device") << "range" << t.min
                           << "-" << t.max << "res" << t.resolution;
    } else {
        // Unknown is not the same as unsupported: decodePacket() holds twist back only at 0, so -1
        // lets it through.
        twistSupport = -1;
        qDebug().noquote() << "TabletManager: barrel rotation (twist): driver did not answer the capability "
                              "query - allowing it through";
    }

    // These requested values stay in force when the driver has no GetA entry or gives no usable
    // answer to it.
    outOrgX = lc.outOrgX;
    outOrgY = lc.outOrgY;
    outExtX = lc.outExtX;
    outExtY = lc.outExtY;
    computePacketLayout();
    window = nativeWindow;
    context = wt.open(nativeWindow, lc, true);
    if (!context) {
        qDebug().noquote() << "TabletManager: WTOpenA failed";
        return false;
    }

    if (has(GetA)) {
        platform::WintabContext granted;
        if (wt.get(context, granted) && granted.pktData != 0) {
            if (granted.pktData != packetData)
                qDebug().noquote() << "TabletManager: driver granted lcPktData" << hex(granted.pktData)
                                   << "(requested" << hex(packetData) << ") - relaying out packet";
            // Another field mask moves the fields within the packet, so mask, mode and offsets are
            // taken over together. Keeping the requested layout would read one field's bytes as
            // another's.
            packetData = granted.pktData;
            packetMode = granted.pktMode;
            outOrgX = granted.outOrgX;
            outOrgY = granted.outOrgY;
            // A zero extent is ignored and the requested one kept, because decodePacket() divides
            // by the extent to place the pen.
            if (granted.outExtX != 0)
                outExtX = granted.outExtX;
            if (granted.outExtY != 0)
                outExtY = granted.outExtY;
            computePacketLayout();
        }
    }
    if (has(QueueSizeSet))
        wt.queueSizeSet(context, kQueueSize);
    qDebug().noquote() << "TabletManager: Wintab context opened, packet size:" << packetSize;
    if (has(Overlap))
        wt.overlap(context, true);
    return true;
}

void TabletManager::closeContext() {
    if (context && library && has(platform::wintab::Close))
        library->close(context);
    // With the handle zeroed, a second call does nothing and open() can start a new context.
    context = 0;
}

QString TabletManager::apiName() const {
    return context ? QStringLiteral("Wintab (direct)") : QStringLiteral("System pen input");
}

// The checks that drop a packet come before the first write to out, so out is untouched when this
// returns false.
bool TabletManager::decodePacket(const uint8_t* packet, const platform::VirtualScreen& screen,
                                 const std::function<QPointF(QPointF)>& toWidget, TabletInput& out) {
    const int32_t rawX = readI32(packet, offsetX);
    const int32_t rawY = readI32(packet, offsetY);
    const int32_t rawPressure = readI32(packet, offsetPressure);
    const uint32_t rawButtons = uint32_t(readI32(packet, offsetButtons));

    // Some drivers send a stray packet at (0, 0) when the pen lifts: one is dropped, a second
    // in a row is taken as real.
    if (rawX == 0 && rawY == 0 && hasLastPosition) {
        // A zero packet is suspect only after a jump. With origin 0 and extents of 50000 the
        // margin is 1000, 2 percent: after a last position of (30000, 20000) the first zero packet
        // is dropped, after (600, 400) it is taken at once. The absolute values matter because
        // extents can be negative.
        const int64_t marginX = std::llabs(int64_t(outExtX)) / 50;
        const int64_t marginY = std::llabs(int64_t(outExtY)) / 50;
        const bool wasElsewhere = std::llabs(int64_t(lastRawX) - outOrgX) > marginX ||
                                  std::llabs(int64_t(lastRawY) - outOrgY) > marginY;
        if (wasElsewhere && !zeroPacketDropped) {
            zeroPacketDropped = 1;
            return false;
        }
    }

    const float nx = outExtX != 0 ? float(rawX - outOrgX) / float(outExtX) : 0.0f;
    const float ny = outExtY != 0 ? float(rawY - outOrgY) / float(outExtY) : 0.0f;
    // Leaves 5 percent of slack around the output area: with origin 0 and extent 10000, raw 10400
    // gives 1.04 and passes, while 10600 gives 1.06 and is dropped. The log lines are capped, the
    // dropping is not.
    if (nx < -0.05f || nx > 1.05f || ny < -0.05f || ny > 1.05f) {
        if (outOfRangeLogged < kMaxRejectedLines) {
            qDebug().noquote() << "[WINTAB] binned out-of-range packet - raw:" << rawX << rawY
                               << "norm:" << nx << ny << "out org/ext:" << outOrgX << outOrgY << outExtX
                               << outExtY;
            ++outOfRangeLogged;
        }
        return false;
    }

    // Only accepted packets get this far, so an outlier never becomes the last position. Clearing
    // the flag lets the next lone zero packet be dropped again.
    lastRawX = rawX;
    lastRawY = rawY;
    hasLastPosition = true;
    zeroPacketDropped = 0;

    // The Wintab Y axis points up unless the driver reports a negative extent.
    const double sx = double(nx) * screen.width + screen.left;
    // With extent 10000, origin 0 and a screen 1080 high at top 0, raw y 2500 gives ny 0.25 and
    // lands at 810, counted from the top.
    const double sy = outExtY >= 0 ? (1.0 - double(ny)) * screen.height + screen.top
                                   : double(ny) * screen.height + screen.top;
    out.screenX = float(sx);
    out.screenY = float(sy);
    out.hasScreenPos = true;
    const QPointF w = toWidget ? toWidget(QPointF(sx, sy)) : QPointF(sx, sy);
    out.x = float(w.x());
    out.y = float(w.y());
    out.isPen = true;

    // An empty or reversed range from the driver would divide by zero or turn the pressure upside
    // down.
    int32_t range = pressureMax - pressureMin;
    if (range <= 0)
        range = 1023;
    out.pressure = std::clamp(float(rawPressure - pressureMin) / float(range), 0.0f, 1.0f);
    lastRawPressure = rawPressure;

    if (packetMode & platform::wintab::kPkButtons) {
        // Relative buttons: a button number in the low word, its change in the high word.
        const uint32_t number = rawButtons & 0xFFFFu;
        const uint32_t change = rawButtons >> 16;
        // Each packet tells of one button only, so the full state is built up in relativeButtons.
        // For example 0x00020001 is button 1 with change 2 and sets bit 1, and 0x00010001 clears
        // it. Numbers from 32 up are skipped, as shifting a 32-bit value that far is undefined.
        if (number < 32) {
            if (change == 2)
                relativeButtons |= 1u << number;
            else if (change == 1)
                relativeButtons &= ~(1u << number);
        }
        out.buttons = relativeButtons;
    } else {
        out.buttons = rawButtons;
    }

    // Orientation is three 32-bit integers in a row, hence the steps of 4 bytes, with angles in
    // tenths of a degree.
    if (offsetOrientation >= 0) {
        const int32_t azimuth = readI32(packet, offsetOrientation);
        const int32_t altitude = readI32(packet, offsetOrientation + 4);
        const int32_t twist = readI32(packet, offsetOrientation + 8);
        // Values outside these ranges leave tilt and rotation as the caller set them; the position
        // and pressure still count.
        if (azimuth >= 0 && azimuth <= 3600 && altitude >= -900 && altitude <= 900) {
            const double toRad = std::numbers::pi / 1800.0;
            const double az = azimuth * toRad;
            const double alt = altitude * toRad;
            // Altitude 900 is an upright pen: the cosine is 0 and so are both tilts. Azimuth 900
            // with altitude 450 gives tiltX of about 63.6 and tiltY of about 0.
            out.tiltX = float(std::sin(az) * std::cos(alt) * 90.0);
            out.tiltY = float(-std::cos(az) * std::cos(alt) * 90.0);
            if (twistSupport != 0 && twist >= 0 && twist <= 3600)
                out.rotation = float(twist) * 0.1f;
        }
    }
    return true;
}

} // namespace vesk
