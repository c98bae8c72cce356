// The Wintab road over a scripted driver: opening the context and its log, the packet
// decoding table, dropped packets, the filter draining at most 64 packets per message,
// routing to the canvas or to emulated mouse input, proximity loss and the pen log.

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

#include "settings/app_settings.h"
#include "brush/tablet_input.h"
#include "canvas/canvas_widget.h"
#include "canvas/pen_log.h"
#include "canvas/tablet_manager.h"
#include "canvas/wintab_filter.h"
#include "pen_test_support.h"
#include "platform/pointer_emulation.h"
#include "platform/scripted_pen_driver.h"
#include "platform/wintab_packet_layout.h"
#include "support/test_settings.h"

using namespace vesk;
using namespace vesk::platform;

namespace {

// Drives the tablet manager and the message filter from packets encoded in memory, so no tablet or
// vendor library is needed. The decoding and log tests build a TabletManager directly and hand it
// bytes. The routing tests show a real CanvasWidget, queue packets in its scripted driver, pass
// window messages to a WintabFilter, and then read the canvas signals and the recorded pointer
// calls. Both kinds share a 1000 by 1000 screen, which keeps raw packet units equal to screen
// pixels apart from the flipped Y axis. The pointer hooks, the driver loader and the recorded
// calls are global state, so they are reset around each test.
constexpr int kExtent = 1000;

// A driver whose context maps 0..1000 onto the 1000 x 1000 virtual screen.
std::unique_ptr<ScriptedPenDriver> makeDriver() {
    auto d = std::make_unique<ScriptedPenDriver>();
    WintabContext c;
    // This default mask lacks bit 0x1000, the orientation field, so a context opened with 0x1FE0
    // shows that open() asked for its own fields and did not keep the driver's.
    c.pktData = 0x0FE0;
    c.pktMode = 0x2;
    // The down and up masks start out different, 0x7 against 0x1, which gives the equality check
    // in openFillsTheContextAndLogs something to prove.
    c.btnDnMask = 0x7;
    c.btnUpMask = 0x1;
    c.outExtX = kExtent;
    c.outExtY = kExtent;
    d->defContext = c;
    d->pressureAxis = WintabAxis{0, 1023, 0, 0};
    return d;
}

// Encodes the full requested layout, so the manager that reads it must have computed its offsets
// from the same mask. Angles are in tenths of a degree: the default altitude of 900 is 90 degrees,
// an upright pen with no tilt.
QByteArray packet(int32_t rawX, int32_t rawY, int32_t pressure, uint32_t buttons = 0, int32_t azimuth = 0,
                  int32_t altitude = 900, int32_t twist = 0) {
    WintabPacketFields f;
    f.x = rawX;
    f.y = rawY;
    f.pressure = pressure;
    f.buttons = buttons;
    f.azimuth = azimuth;
    f.altitude = altitude;
    f.twist = twist;
    return encodeWintabPacket(wintab::kRequestedPacketData, f);
}

WindowsMessage packetMessage() {
    WindowsMessage m;
    m.message = wintab::kPacketMessage;
    return m;
}

// Only lParam tells the two directions apart: nonzero means the pen enters the context, zero means
// it leaves.
WindowsMessage proximityMessage(bool entering) {
    WindowsMessage m;
    m.message = wintab::kProximityMessage;
    m.lParam = entering ? 1 : 0;
    return m;
}

// Takes ownership of the driver, so a caller's raw pointer is good only as long as tm holds it. It
// sets loaded by hand instead of calling loadWintab(), which keeps the "API loaded" line out of
// the log. The result of open() is dropped; callers look at tm.context, because some of them
// expect the open to fail.
TabletManager& openedManager(TabletManager& tm, ScriptedPenDriver* driver) {
    tm.library.reset(driver);
    tm.loaded = true;
    tm.open(7);
    return tm;
}

} // namespace

// Qt Test calls the private slots in declaration order. It runs initTestCase once, runs init and
// cleanup around each test, and pairs a slot ending in _data with the test of the same name,
// feeding it one row at a time.
class TestWintab : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadNeedsTheFourRequiredEntries_data();
    void loadNeedsTheFourRequiredEntries();
    void openFillsTheContextAndLogs();
    void openFallsBackAndFails();
    void grantedLayoutIsUsed();
    void decodeTable_data();
    void decodeTable();
    void relativeButtonsAccumulate();
    void zeroPacketDroppedOnce();
    void outOfRangeDroppedAndLoggedTenTimes();
    void penLogLinesAndCaps();

    void drainsAtMost64PacketsPerMessage();
    void strokeFromPacketsAndProximityLossEndsIt();
    void offCanvasEmulatesTheMouse();
    void titleBarDragMovesTheWindow();
    void barrelButtonReleasedWhenPenLeaves();
    void pointerAndPenMouseMessages();

private:
    std::unique_ptr<CanvasWidget> makeShownCanvas();
    QPoint screenOfWidgetPoint(const CanvasWidget& w, QPoint p) const;
    // Created in initTestCase and kept as a member, so the settings store lasts for the whole run
    // and not just one test.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    ScriptedPenDriver* driver_ = nullptr; // owned by the widget's tablet manager
};

void TestWintab::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    CanvasWidget::setRendererFactory([] { return std::make_unique<test::NullPaneRenderer>(); });
    // Set once for all tests. A test that changes the screen must put this size back itself, since
    // neither init nor cleanup does.
    setVirtualScreenForTests(VirtualScreen{0, 0, kExtent, kExtent});
}

// Settings and recorded calls would otherwise carry over: one test switches the pen side button
// off, and several count pointer calls from zero. driver_ is nulled because the canvas that owned
// the previous driver is gone by now.
void TestWintab::init() {
    AppSettings::instance().settings.clear();
    clearRecordedPointerCalls();
    driver_ = nullptr;
}

// Runs even when a check has failed and returned early from the test. The hooks must not outlive
// their test: the loader captures this object, and the hit test captures a window handle that dies
// with its window.
void TestWintab::cleanup() {
    setPenDriverLoaderForTests({});
    setNonClientHitTestForTests({});
    setPointerTypeLookupForTests({});
}

// Returns null when the window does not come up in time, so callers must check the result before
// using it. The QVERIFY macros cannot be used here because they return without a value.
std::unique_ptr<CanvasWidget> TestWintab::makeShownCanvas() {
    // The loader goes in before the widget is made, so the widget's manager can only get the
    // scripted driver. driver_ is taken from the pointer before ownership moves on, and stays
    // usable only while the widget lives.
    setPenDriverLoaderForTests([this](const char*) {
        auto d = makeDriver();
        driver_ = d.get();
        return std::unique_ptr<PenDriver>(std::move(d));
    });
    auto w = std::make_unique<CanvasWidget>();
    w->setWindowFlag(Qt::FramelessWindowHint);
    w->setGeometry(100, 100, 200, 150);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    // Exposed is not yet placed: on a loaded display the window's final position can arrive
    // later, and the filter routes packets by what lies under them.
    CanvasWidget* raw = w.get();
    // Waits until the widget itself is what lies under its own centre, for at most 5000 ms.
    // Without this a packet aimed at the canvas could be routed as off-canvas.
    if (!QTest::qWaitFor([raw] { return QApplication::widgetAt(raw->mapToGlobal(raw->rect().center())) == raw; },
                         5000))
        return nullptr;
    // Opened last, when the window is placed and has a native id to attach the context to.
    w->tabletManager().open(uintptr_t(w->winId()));
    return w;
}

// Gives device pixels, while Qt's global coordinates are logical ones. With the window at (100,
// 100), widget point (50, 40) is global (150, 140); at a pixel ratio of 1.5 that becomes (225,
// 210).
QPoint TestWintab::screenOfWidgetPoint(const CanvasWidget& w, QPoint p) const {
    const double r = w.devicePixelRatioF();
    const QPoint g = w.mapToGlobal(p);
    return QPoint(int(std::lround(g.x() * r)), int(std::lround(g.y() * r)));
}

// Raw packet coordinates of a screen point on the 1000 x 1000 screen (Y points up).
static QPoint rawOf(QPoint screen) {
    return QPoint(screen.x(), kExtent - screen.y());
}

// The casts to uint matter, since Qt Test requires each streamed value to have exactly its
// column's type. The last two rows each take away a single required entry, which must be enough to
// refuse the library.
void TestWintab::loadNeedsTheFourRequiredEntries_data() {
    QTest::addColumn<uint>("entries");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("all") << uint(wintab::AllEntries) << true;
    QTest::newRow("required only") << uint(wintab::RequiredEntries) << true;
    QTest::newRow("no packets") << uint(wintab::AllEntries & ~wintab::PacketsGet) << false;
    QTest::newRow("no info") << uint(wintab::AllEntries & ~wintab::InfoA) << false;
}

void TestWintab::loadNeedsTheFourRequiredEntries() {
    QFETCH(uint, entries);
    QFETCH(bool, loaded);
    setPenDriverLoaderForTests([entries](const char* name) {
        auto d = std::make_unique<ScriptedPenDriver>();
        d->entries = entries;
        // Answers to one library name only, so loading also fails if the manager asks for anything
        // else.
        return QByteArray(name) == "wintab32.dll" ? std::unique_ptr<PenDriver>(std::move(d)) : nullptr;
    });
    test::DebugLines log;
    TabletManager tm;
    tm.loadWintab();
    QCOMPARE(tm.loaded, loaded);
    QCOMPARE(log.withPrefix("TabletManager: Wintab API loaded").size(), loaded ? 1 : 0);
    // open() has to report failure by itself when nothing was loaded, so callers need not test
    // loaded first.
    QCOMPARE(tm.open(1), loaded);

    // No library at all: nothing loaded and nothing said.
    setPenDriverLoaderForTests({});
    test::DebugLines quiet;
    TabletManager none;
    none.loadWintab();
    QVERIFY(!none.loaded);
    QVERIFY(quiet.lines.isEmpty());
    QCOMPARE(none.apiName(), QStringLiteral("System pen input"));
}

void TestWintab::openFillsTheContextAndLogs() {
    // The manager owns the driver once openedManager has run; d remains as a plain view for
    // reading the recorded calls and is valid until tm is destroyed.
    auto* d = makeDriver().release();
    d->pressureAxis = WintabAxis{0, 8191, 0, 0};
    // The third axis is twist. Its range of 0 to 0 means the driver answered that it has none,
    // which gives twistSupport 0; that differs from no answer at all, which gives -1.
    d->orientationAxes = std::array<WintabAxis, 3>{WintabAxis{0, 3600, 0, 1}, WintabAxis{-900, 900, 0, 1},
                                                   WintabAxis{0, 0, 0, 0}};
    test::DebugLines log;
    TabletManager tm;
    openedManager(tm, d);
    QVERIFY(tm.context != 0);
    QCOMPARE(tm.apiName(), QStringLiteral("Wintab (direct)"));
    const WintabContext& c = *d->openedContext;
    QCOMPARE(c.name, QByteArray("Vesk Paint"));
    QVERIFY(c.options & wintab::kCxoMessages);
    QCOMPARE(c.msgBase, 0x7FF0u);
    QCOMPARE(c.pktData, 0x1FE0u);
    QCOMPARE(c.pktMode, 0u);
    QCOMPARE(c.moveMask, 0x1FE0u);
    QCOMPARE(c.btnUpMask, c.btnDnMask);
    QCOMPARE(d->openedWindow, uintptr_t(7));
    // Seven 4-byte fields plus a 12-byte orientation make 40 bytes. Cursor, buttons, X, Y and Z
    // come before pressure, so its offset is 5 * 4 = 20.
    QCOMPARE(tm.packetSize, 40);
    QCOMPARE(tm.offsetPressure, 20);
    QCOMPARE(tm.pressureMax, 8191);
    QCOMPARE(tm.twistSupport, 0);
    QCOMPARE(d->callCount("queueSizeSet"), 1);
    // Raising the context is the last driver call, so it happens after the queue has been resized.
    QCOMPARE(d->calls.last().name, QByteArray("overlap"));
    const QStringList expected = {
        "TabletManager: default lcPktData: 0xfe0 lcPktMode: 0x2",
        "TabletManager: pressure range: 0 - 8191",
        "TabletManager: barrel rotation (twist): not reported by device range 0 - 0 res 0",
        "TabletManager: Wintab context opened, packet size: 40",
    };
    // Compares the whole list, so an extra line or a changed order fails as well as a wrong text.
    QCOMPARE(log.lines, expected);
    // A second open reuses the context.
    QVERIFY(tm.open(7));
    // The count stays at 1 because an open context makes open() succeed without asking the driver
    // again.
    QCOMPARE(d->callCount("open"), 1);
    // Teardown closes it.
    tm.closeContext();
    QCOMPARE(d->callCount("close"), 1);
    QCOMPARE(tm.context, WintabHandle(0));
}

// Each block has its own manager, driver and log, so call counts and lines from one case cannot
// reach the next.
void TestWintab::openFallsBackAndFails() {
    {
        auto* d = makeDriver().release();
        // Only the second source of defaults answers here. The missing pressure axis is a separate
        // gap, filled with the range 0 to 1023, and the unanswered orientation query leaves
        // twistSupport at -1.
        d->defSysContext = d->defContext;
        d->defContext.reset();
        d->pressureAxis.reset();
        test::DebugLines log;
        TabletManager tm;
        openedManager(tm, d);
        QVERIFY(tm.context != 0);
        QCOMPARE(log.lines.value(0),
                 QStringLiteral("TabletManager: WTInfo(DEFCONTEXT) failed, trying DEFSYSCTX"));
        QCOMPARE(tm.pressureMin, 0);
        QCOMPARE(tm.pressureMax, 1023);
        QCOMPARE(tm.twistSupport, -1);
        QVERIFY(
            log.lines.contains("TabletManager: barrel rotation (twist): driver did not answer the capability "
                               "query - allowing it through"));
    }
    {
        auto* d = makeDriver().release();
        // With neither default context available there is nothing to base a request on, so the
        // driver's open must not be called at all.
        d->defContext.reset();
        test::DebugLines log;
        TabletManager tm;
        openedManager(tm, d);
        QCOMPARE(tm.context, WintabHandle(0));
        QCOMPARE(log.lines.last(), QStringLiteral("TabletManager: WTInfo failed completely"));
        QCOMPARE(d->callCount("open"), 0);
    }
    {
        auto* d = makeDriver().release();
        d->openFails = true;
        test::DebugLines log;
        TabletManager tm;
        openedManager(tm, d);
        QCOMPARE(tm.context, WintabHandle(0));
        QCOMPARE(log.lines.last(), QStringLiteral("TabletManager: WTOpenA failed"));
        // The queue is sized only on an open context, so a refused open must stop before that
        // step.
        QCOMPARE(d->callCount("queueSizeSet"), 0);
    }
    {
        // Without the optional entry points their steps are skipped.
        auto* d = makeDriver().release();
        d->entries = wintab::RequiredEntries;
        TabletManager tm;
        openedManager(tm, d);
        QVERIFY(tm.context != 0);
        QCOMPARE(d->callCount("get") + d->callCount("queueSizeSet") + d->callCount("overlap"), 0);
    }
}

void TestWintab::grantedLayoutIsUsed() {
    auto* d = makeDriver().release();
    WintabContext granted;
    // The driver may grant fewer fields than requested. X, Y and pressure then sit at 0, 4 and 8
    // in a 12-byte packet; read with the requested layout, pressure would be looked for at offset
    // 20, past the end.
    granted.pktData = 0x0580; // X, Y and pressure only
    granted.pktMode = 0;
    granted.outOrgX = 10;
    granted.outExtX = 2000;
    granted.outExtY = 0; // zero extents are not taken
    d->grantedContext = granted;
    test::DebugLines log;
    TabletManager tm;
    openedManager(tm, d);
    QVERIFY(log.lines.contains(
        "TabletManager: driver granted lcPktData 0x580 (requested 0x1fe0 ) - relaying out packet"));
    QCOMPARE(tm.packetSize, 12);
    QCOMPARE(tm.offsetX, 0);
    QCOMPARE(tm.offsetPressure, 8);
    // An offset of -1 marks a field that the packet does not carry.
    QCOMPARE(tm.offsetButtons, -1);
    QCOMPARE(tm.offsetOrientation, -1);
    QCOMPARE(tm.outOrgX, 10);
    QCOMPARE(tm.outExtX, 2000);
    // The extents are judged one by one: the granted 2000 replaces the X extent, while the zero
    // leaves Y at the requested 1000.
    QCOMPARE(tm.outExtY, kExtent);
    QVERIFY(log.lines.contains("TabletManager: Wintab context opened, packet size: 12"));
}

// Literals carry suffixes such as 0u and 0.f because each must match its column's type. A fault in
// one value must not spoil the rest of the sample, so the rows with bad orientation still expect a
// normal position and pressure.
void TestWintab::decodeTable_data() {
    QTest::addColumn<int>("extY");
    QTest::addColumn<int>("pressMin");
    QTest::addColumn<int>("pressMax");
    QTest::addColumn<int>("twistSupport");
    QTest::addColumn<int>("rawX");
    QTest::addColumn<int>("rawY");
    QTest::addColumn<int>("rawPressure");
    QTest::addColumn<uint>("buttons");
    QTest::addColumn<int>("azimuth");
    QTest::addColumn<int>("altitude");
    QTest::addColumn<int>("twist");
    QTest::addColumn<float>("screenX");
    QTest::addColumn<float>("screenY");
    QTest::addColumn<float>("pressure");
    QTest::addColumn<float>("tiltX");
    QTest::addColumn<float>("tiltY");
    QTest::addColumn<float>("rotation");
    // Positive Y extent: Wintab's Y points up, so it is flipped onto the screen.
    QTest::newRow("flip") << kExtent << 0 << 1023 << 1 << 250 << 100 << 1023 << 1u << 0 << 900 << 0 << 250.f
                          << 900.f << 1.f << 0.f << 0.f << 0.f;
    QTest::newRow("negative extent no flip") << -kExtent << 0 << 1023 << 1 << 250 << -100 << 0 << 0u << 0
                                             << 900 << 0 << 250.f << 100.f << 0.f << 0.f << 0.f << 0.f;
    // (611 - 100) / (1123 - 100) is 511 / 1023, about 0.4995, which the 0.001 tolerance accepts as
    // 0.5.
    QTest::newRow("pressure range 100-1123") << kExtent << 100 << 1123 << 1 << 0 << 0 << 611 << 0u << 0 << 900
                                             << 0 << 0.f << 1000.f << 0.5f << 0.f << 0.f << 0.f;
    // An empty range would mean dividing by zero, so the default maximum takes its place.
    QTest::newRow("pressure range 0-0 uses 1023") << kExtent << 0 << 0 << 1 << 0 << 0 << 1023 << 0u << 0
                                                  << 900 << 0 << 0.f << 1000.f << 1.f << 0.f << 0.f << 0.f;
    QTest::newRow("pressure clamps") << kExtent << 0 << 1023 << 1 << 0 << 0 << 5000 << 0u << 0 << 900 << 0
                                     << 0.f << 1000.f << 1.f << 0.f << 0.f << 0.f;
    QTest::newRow("buttons raw") << kExtent << 0 << 1023 << 1 << 0 << 0 << 0 << 0x6u << 0 << 900 << 0 << 0.f
                                 << 1000.f << 0.f << 0.f << 0.f << 0.f;
    QTest::newRow("azimuth 90 flat") << kExtent << 0 << 1023 << 1 << 0 << 0 << 0 << 0u << 900 << 0 << 450
                                     << 0.f << 1000.f << 0.f << 90.f << 0.f << 45.f;
    // The expected -45 is 90 * cos(60 degrees), not the 30 degrees between the pen and the
    // vertical. Azimuth 0 puts all of it on Y with a negative sign, and azimuth 90 puts it on X.
    QTest::newRow("azimuth 0 half") << kExtent << 0 << 1023 << 1 << 0 << 0 << 0 << 0u << 0 << 600 << 0 << 0.f
                                    << 1000.f << 0.f << 0.f << -45.f << 0.f;
    // A bad azimuth discards the whole orientation: the twist of 450 is in range by itself, yet
    // rotation stays 0. The altitude row below behaves the same way.
    QTest::newRow("azimuth 3601 ignored") << kExtent << 0 << 1023 << 1 << 0 << 0 << 0 << 0u << 3601 << 0
                                          << 450 << 0.f << 1000.f << 0.f << 0.f << 0.f << 0.f;
    QTest::newRow("altitude 901 ignored") << kExtent << 0 << 1023 << 1 << 0 << 0 << 0 << 0u << 900 << 901
                                          << 450 << 0.f << 1000.f << 0.f << 0.f << 0.f << 0.f;
    // Unknown support lets twist through, with 3600 still accepted as 360 degrees. In the next row
    // a support value of 0 drops a twist that is otherwise valid.
    QTest::newRow("twist unknown passes") << kExtent << 0 << 1023 << -1 << 0 << 0 << 0 << 0u << 0 << 900
                                          << 3600 << 0.f << 1000.f << 0.f << 0.f << 0.f << 360.f;
    QTest::newRow("twist not reported") << kExtent << 0 << 1023 << 0 << 0 << 0 << 0 << 0u << 0 << 900 << 1800
                                        << 0.f << 1000.f << 0.f << 0.f << 0.f << 0.f;
    QTest::newRow("twist out of range") << kExtent << 0 << 1023 << 1 << 0 << 0 << 0 << 0u << 0 << 900 << 3601
                                        << 0.f << 1000.f << 0.f << 0.f << 0.f << 0.f;
}

void TestWintab::decodeTable() {
    QFETCH(int, extY);
    TabletManager tm;
    tm.packetData = wintab::kRequestedPacketData;
    // Must follow the assignment of packetData, since the offsets are derived from that mask.
    tm.computePacketLayout();
    tm.outExtX = kExtent;
    tm.outExtY = extY;
    QFETCH(int, pressMin);
    QFETCH(int, pressMax);
    tm.pressureMin = pressMin;
    tm.pressureMax = pressMax;
    QFETCH(int, twistSupport);
    tm.twistSupport = twistSupport;
    QFETCH(int, rawX);
    QFETCH(int, rawY);
    QFETCH(int, rawPressure);
    QFETCH(uint, buttons);
    QFETCH(int, azimuth);
    QFETCH(int, altitude);
    QFETCH(int, twist);
    const QByteArray p = packet(rawX, rawY, rawPressure, buttons, azimuth, altitude, twist);
    TabletInput s;
    const VirtualScreen screen{0, 0, kExtent, kExtent};
    // The widget sits at (40, 30) on the screen.
    QVERIFY(tm.decodePacket(
        reinterpret_cast<const uint8_t*>(p.constData()), screen,
        [](QPointF q) { return q - QPointF(40, 30); }, s));
    QFETCH(float, screenX);
    QFETCH(float, screenY);
    QVERIFY(s.hasScreenPos);
    QVERIFY(s.isPen);
    QCOMPARE(s.screenX, screenX);
    QCOMPARE(s.screenY, screenY);
    QCOMPARE(s.x, screenX - 40.0f);
    QCOMPARE(s.y, screenY - 30.0f);
    QFETCH(float, pressure);
    QVERIFY(std::fabs(s.pressure - pressure) < 1e-3f);
    QCOMPARE(s.buttons, buttons);
    // The raw value is kept as received, before clamping: the row with 5000 reports pressure 1 but
    // still leaves 5000 here for the pen log.
    QCOMPARE(tm.lastRawPressure, rawPressure);
    QFETCH(float, tiltX);
    QFETCH(float, tiltY);
    QFETCH(float, rotation);
    QVERIFY2(std::fabs(s.tiltX - tiltX) < 1e-3f, qPrintable(QString::number(s.tiltX)));
    QVERIFY2(std::fabs(s.tiltY - tiltY) < 1e-3f, qPrintable(QString::number(s.tiltY)));
    QVERIFY2(std::fabs(s.rotation - rotation) < 1e-3f, qPrintable(QString::number(s.rotation)));
}

// In relative mode a packet carries one change, not the full state: the low word is the button
// number and the high word is 2 for down, 1 for up. The running mask lives in the manager, as the
// lambda makes a new TabletInput for each call.
void TestWintab::relativeButtonsAccumulate() {
    TabletManager tm;
    tm.packetData = wintab::kRequestedPacketData;
    tm.packetMode = wintab::kPkButtons;
    tm.computePacketLayout();
    tm.outExtX = tm.outExtY = kExtent;
    const VirtualScreen screen{0, 0, kExtent, kExtent};
    auto decode = [&](uint32_t raw) {
        const QByteArray p = packet(500, 500, 0, raw);
        TabletInput s;
        tm.decodePacket(reinterpret_cast<const uint8_t*>(p.constData()), screen, {}, s);
        return s.buttons;
    };
    QCOMPARE(decode((2u << 16) | 1u), 0x2u);  // button 1 pressed
    QCOMPARE(decode(0u), 0x2u);               // no change keeps it
    QCOMPARE(decode((2u << 16) | 0u), 0x3u);  // the tip too
    QCOMPARE(decode((1u << 16) | 1u), 0x1u);  // button 1 released
    // Shifting a 32-bit mask by 40 would be undefined behaviour, so the number must be checked
    // before the bit is made.
    QCOMPARE(decode((2u << 16) | 40u), 0x1u); // button numbers past 31 are ignored
}

// An all-zero position can be a glitch or the real corner, and only its neighbours tell. The order
// of the calls is therefore the test: each answer depends on the position left by the calls before
// it.
void TestWintab::zeroPacketDroppedOnce() {
    TabletManager tm;
    tm.packetData = wintab::kRequestedPacketData;
    tm.computePacketLayout();
    tm.outExtX = tm.outExtY = kExtent;
    const VirtualScreen screen{0, 0, kExtent, kExtent};
    test::DebugLines log;
    auto decode = [&](int x, int y) {
        const QByteArray p = packet(x, y, 100);
        TabletInput s;
        return tm.decodePacket(reinterpret_cast<const uint8_t*>(p.constData()), screen, {}, s);
    };
    QVERIFY(decode(0, 0)); // no last position yet: taken
    QVERIFY(decode(500, 500));
    QVERIFY(!decode(0, 0));  // a lone zero after the pen was elsewhere
    QVERIFY(decode(0, 0));   // the second in a row is real
    // The limit here is 1000 / 50 = 20 units, so a pen at (10, 10) may move to the corner without
    // the next zero being doubted.
    QVERIFY(decode(10, 10)); // near the origin (within extent / 50): zero packets are real
    QVERIFY(decode(0, 0));
    QVERIFY(log.lines.isEmpty());
}

// Positions slightly outside the area are accepted, since a pen at the edge can overshoot.
// Normalised values of 1.04 and -0.05 pass; 1.06 and -0.06 do not.
void TestWintab::outOfRangeDroppedAndLoggedTenTimes() {
    TabletManager tm;
    tm.packetData = wintab::kRequestedPacketData;
    tm.computePacketLayout();
    tm.outExtX = tm.outExtY = kExtent;
    const VirtualScreen screen{0, 0, kExtent, kExtent};
    test::DebugLines log;
    auto decode = [&](int x, int y) {
        const QByteArray p = packet(x, y, 100);
        TabletInput s;
        return tm.decodePacket(reinterpret_cast<const uint8_t*>(p.constData()), screen, {}, s);
    };
    QVERIFY(decode(1040, 500));
    QVERIFY(decode(-50, 500));
    QVERIFY(!decode(1060, 500));
    QCOMPARE(
        log.lines.value(0),
        QStringLiteral("[WINTAB] binned out-of-range packet - raw: 1060 500 norm: 1.06 0.5 out org/ext: 0 0 "
                       "1000 1000"));
    // With the one above, 13 packets are rejected but only 10 lines are written. Dropping goes on
    // after the log has gone quiet.
    for (int i = 0; i < 12; ++i)
        QVERIFY(!decode(500, -60 - i));
    QCOMPARE(log.lines.size(), TabletManager::kMaxRejectedLines);
    QCOMPARE(tm.outOfRangeLogged, 10);
}

void TestWintab::penLogLinesAndCaps() {
    TabletManager tm;
    tm.pressureMin = 0;
    tm.pressureMax = 1023;
    test::DebugLines log;
    TabletInput hover;
    hover.pressure = 0.0f;
    hover.x = 12.34f;
    hover.y = 5.0f;
    hover.buttons = 0x2;
    // Five hover samples give three lines. This also uses up the hover allowance, so the hover
    // sample that ends the stroke further down adds no line of its own.
    for (int i = 0; i < 5; ++i)
        penLog::sample(tm, hover, 0, "wintab");
    QCOMPARE(log.lines.size(), 3);
    QCOMPARE(log.lines[0],
             QStringLiteral("[PEN] wintab hover: widget 12.3,5.0  raw pressure 0  buttons 0x2"));

    log.lines.clear();
    TabletInput a;
    a.pressure = 0.25f;
    a.tiltX = -30.0f;
    a.buttons = 0x1;
    TabletInput b = a;
    b.pressure = 0.75f;
    // Tilt is reported as the largest single axis by size: 40.5 beats 30, and the combined angle,
    // which would be about 50.4, is not used.
    b.tiltY = 40.5f;
    b.buttons = 0x3;
    penLog::sample(tm, a, 256, "wintab");
    penLog::sample(tm, b, 768, "wintab");
    penLog::sample(tm, hover, 0, "wintab"); // leaving contact ends the stroke
    QCOMPARE(log.lines,
             QStringList{
                 "[PEN] wintab stroke 1: 2 samples  pressure 0.250-0.750 (raw 256-768 of 0-1023)  tilt max "
                 "40.5 deg  buttons 0x3"});

    // The Windows Ink road has no raw value; a tip held at zero pressure is still a stroke.
    log.lines.clear();
    TabletInput tip;
    tip.pressure = 0.0f;
    tip.buttons = 0x1;
    // A raw pressure of -1 means there is none and prints as "n/a". The tip bit alone keeps this
    // from counting as hover.
    penLog::sample(tm, tip, -1, "ink");
    penLog::strokeEnd(tm, "ink");
    penLog::strokeEnd(tm, "ink"); // nothing open: nothing written
    QCOMPARE(log.lines,
             QStringList{"[PEN] ink stroke 2: 1 samples  pressure 0.000-0.000 (raw n/a)  tilt max 0.0 "
                         "deg  buttons 0x1"});
    // Up to eight stroke lines; the ninth is tracked silently.
    log.lines.clear();
    // Two stroke lines were already used above, so these seven strokes are numbers 3 to 9 and six
    // of them still fit under the limit of eight.
    for (int i = 0; i < 7; ++i) {
        penLog::sample(tm, a, 1, "ink");
        penLog::strokeEnd(tm, "ink");
    }
    QCOMPARE(log.lines.size(), 6);
    QVERIFY(log.lines.last().startsWith("[PEN] ink stroke 8:"));
    QCOMPARE(tm.penLog.strokeLinesLogged, 8);
    QVERIFY(!tm.penLog.strokeActive);
}

void TestWintab::drainsAtMost64PacketsPerMessage() {
    auto w = makeShownCanvas();
    QVERIFY(w);
    QVERIFY(driver_);
    WintabFilter filter;
    // The lambda reads the unique_ptr by reference. The filter is declared after w and so is
    // destroyed first, which keeps that reference valid.
    filter.setCanvasSource([&w] { return w.get(); });
    const QPoint raw = rawOf(screenOfWidgetPoint(*w, QPoint(50, 40)));
    for (int i = 0; i < 100; ++i)
        driver_->queuePacket(packet(raw.x() + i % 3, raw.y(), 0));
    QSignalSpy hovers(w.get(), &CanvasWidget::cursorPositionChanged);
    QVERIFY(!w->tabletManager().sinceLastPacket.isValid());
    // Starts at -1 so that the 0 checked below must have been written by the filter.
    qintptr result = -1;
    QVERIFY(filter.handleMessage(packetMessage(), &result));
    QCOMPARE(result, qintptr(0));
    // samples holds only the latest batch: 64 of the 100 queued packets, then the remaining 36,
    // then nothing. What is over the limit stays in the driver's queue for the next message.
    QCOMPARE(int(filter.samples.size()), 64);
    QCOMPARE(int(driver_->packets.size()), 36);
    QCOMPARE(hovers.count(), 64);
    QVERIFY(w->tabletManager().sinceLastPacket.isValid());
    QVERIFY(w->isPenInProximity());
    QVERIFY(filter.handleMessage(packetMessage(), &result));
    QCOMPARE(int(filter.samples.size()), 36);
    QVERIFY(driver_->packets.empty());
    // An empty queue still consumes the message and keeps the list empty.
    QVERIFY(filter.handleMessage(packetMessage(), &result));
    QVERIFY(filter.samples.empty());
    // The hovering pen put the system cursor on each sample.
    int cursorMoves = 0;
    for (const PointerCall& c : recordedPointerCalls())
        cursorMoves += c.kind == PointerCall::SetCursorPos ? 1 : 0;
    QCOMPARE(cursorMoves, 100);
}

void TestWintab::strokeFromPacketsAndProximityLossEndsIt() {
    auto w = makeShownCanvas();
    QVERIFY(w);
    auto doc = test::makePaintDocument(120, 90);
    w->setDocument(doc);
    WintabFilter filter;
    filter.setCanvasSource([&w] { return w.get(); });
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    test::DebugLines log;
    const QPoint start = rawOf(screenOfWidgetPoint(*w, QPoint(60, 50)));
    driver_->queuePacket(packet(start.x(), start.y(), 512, 1));
    // The 21 packets fit in one message. They run 40 units to the right from widget x 60, which
    // stays inside the 200-wide canvas, so the whole stroke has a single target.
    for (int i = 1; i <= 20; ++i)
        driver_->queuePacket(packet(start.x() + i * 2, start.y(), 600 + i, 1));
    QVERIFY(filter.handleMessage(packetMessage(), nullptr));
    QCOMPARE(filter.mode, int32_t(WintabFilter::OnCanvas));
    QVERIFY(w->isStroking());
    QVERIFY(test::paintedPixels(*doc) > 0);
    QCOMPARE(completed.count(), 0);

    // The pen leaves the context without lifting first: the stroke ends once.
    QVERIFY(filter.handleMessage(proximityMessage(false), nullptr));
    QCOMPARE(completed.count(), 1);
    QVERIFY(!w->isStroking());
    QVERIFY(!w->isPenInProximity());
    QCOMPARE(filter.mode, int32_t(WintabFilter::Idle));
    // Forgetting the position matters for the next approach: a first packet at (0, 0) is then
    // accepted and not weighed against where the pen used to be.
    QVERIFY(!w->tabletManager().hasLastPosition);
    const QStringList strokes = log.withPrefix("[PEN] wintab stroke");
    QCOMPARE(strokes.size(), 1);
    // The printed range is raw / 1023: 512 gives 0.500 and 620 gives 0.606.
    QCOMPARE(strokes[0],
             QStringLiteral("[PEN] wintab stroke 1: 21 samples  pressure 0.500-0.606 (raw 512-620 of "
                            "0-1023)  tilt max 0.0 deg  buttons 0x1"));
    // An entering proximity message is consumed too and ends nothing.
    QVERIFY(filter.handleMessage(proximityMessage(true), nullptr));
    QCOMPARE(completed.count(), 1);
}

void TestWintab::offCanvasEmulatesTheMouse() {
    auto w = makeShownCanvas();
    QVERIFY(w);
    WintabFilter filter;
    filter.setCanvasSource([&w] { return w.get(); });
    // A point right of the canvas window, where no window of the program is.
    const QPoint screen = screenOfWidgetPoint(*w, QPoint(400, 40));
    const QPoint raw = rawOf(screen);
    // Press, move and lift with the tip bit set, set and clear. Only the changes of that bit add a
    // button flag; the middle packet is a plain move.
    driver_->queuePacket(packet(raw.x(), raw.y(), 500, 1));
    driver_->queuePacket(packet(raw.x() + 5, raw.y(), 500, 1));
    driver_->queuePacket(packet(raw.x() + 5, raw.y(), 0, 0));
    QVERIFY(filter.handleMessage(packetMessage(), nullptr));
    const QList<PointerCall> calls = recordedPointerCalls();
    QCOMPARE(calls.size(), 3);
    const uint32_t base = mouseflag::kMove | mouseflag::kAbsolute | mouseflag::kVirtualDesk;
    QCOMPARE(calls[0].kind, PointerCall::SendInput);
    QCOMPARE(calls[0].flags, base | mouseflag::kLeftDown);
    // Absolute mouse input spans 0 to 65535 across the screen. At a pixel ratio of 1, x 500 gives
    // 500 * 65535 / 999 = 32800 after integer division.
    QCOMPARE(calls[0].x, int64_t(screen.x()) * 65535 / (kExtent - 1));
    QCOMPARE(calls[0].y, int64_t(screen.y()) * 65535 / (kExtent - 1));
    QCOMPARE(calls[1].flags, base);
    QCOMPARE(calls[2].flags, base | mouseflag::kLeftUp);
    QCOMPARE(filter.mode, int32_t(WintabFilter::Idle));
    QVERIFY(!w->isPenDown());

    // A tiny virtual screen puts the cursor and sends the button with mouse_event.
    clearRecordedPointerCalls();
    // With an extent of 1 the divisor in that scaling, extent - 1, would be zero, hence the other
    // path. It makes two calls when there is a button flag and one when there is none.
    setVirtualScreenForTests(VirtualScreen{0, 0, 1, 1});
    WintabFilter::emulateMouse(QPoint(3, 4), mouseflag::kRightDown);
    WintabFilter::emulateMouse(QPoint(3, 4), 0);
    // Restored before the checks, because a failing check returns at once and would leave the tiny
    // screen to the tests that follow.
    setVirtualScreenForTests(VirtualScreen{0, 0, kExtent, kExtent});
    const QList<PointerCall> small = recordedPointerCalls();
    QCOMPARE(small.size(), 3);
    QCOMPARE(small[0].kind, PointerCall::SetCursorPos);
    QCOMPARE(small[1].kind, PointerCall::MouseEvent);
    QCOMPARE(small[1].flags, mouseflag::kRightDown);
    QCOMPARE(small[2].kind, PointerCall::SetCursorPos);
}

void TestWintab::titleBarDragMovesTheWindow() {
    auto w = makeShownCanvas();
    QVERIFY(w);
    QWidget other;
    other.setWindowFlag(Qt::FramelessWindowHint);
    other.setGeometry(400, 100, 100, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    const uintptr_t handle = uintptr_t(other.winId());
    // Only the second window reports a caption, so a drag can start there and nowhere else.
    setNonClientHitTestForTests(
        [handle](uintptr_t window, int32_t, int32_t) { return window == handle ? kHitCaption : kHitClient; });
    WintabFilter filter;
    filter.setCanvasSource([&w] { return w.get(); });
    // Goes through w's coordinates only to reuse the conversion to device pixels; the point itself
    // lies in the other window, 20 right and 10 down from its corner.
    const QPoint screen = screenOfWidgetPoint(*w, w->mapFromGlobal(other.mapToGlobal(QPoint(20, 10))));
    const QPoint raw = rawOf(screen);
    driver_->queuePacket(packet(raw.x(), raw.y(), 500, 1));
    driver_->queuePacket(packet(raw.x() + 30, raw.y(), 500, 1));
    driver_->queuePacket(packet(raw.x() + 30, raw.y(), 0, 0));
    QVERIFY(filter.handleMessage(packetMessage(), nullptr));
    QCOMPARE(filter.mode, int32_t(WintabFilter::Idle));
    int moves = 0;
    for (const PointerCall& c : recordedPointerCalls()) {
        QVERIFY2(c.kind != PointerCall::SendInput, "a title-bar drag never presses a mouse button");
        if (c.kind == PointerCall::SetWindowPos) {
            QCOMPARE(c.window, handle);
            ++moves;
        }
    }
    QCOMPARE(moves, 2);
    // The window's top-left keeps its offset from the pen.
    const QList<PointerCall> calls = recordedPointerCalls();
    const QRect r = windowRect(handle);
    // The rectangle is read after the drag, so this holds only while the recorded moves leave the
    // real window where it was. The pen went 30 to the right, so the requested left edge is the
    // old one plus 30.
    QCOMPARE(calls[2].x, int64_t(r.left() + 30));

    // A maximised window's title bar is pressed like any other place.
    other.showMaximized();
    QTRY_VERIFY(isWindowMaximised(handle));
}

void TestWintab::barrelButtonReleasedWhenPenLeaves() {
    auto w = makeShownCanvas();
    QVERIFY(w);
    WintabFilter filter;
    filter.setCanvasSource([&w] { return w.get(); });
    QSignalSpy barrel(w.get(), &CanvasWidget::penBarrelStateChanged);
    const QPoint raw = rawOf(screenOfWidgetPoint(*w, QPoint(50, 40)));
    driver_->queuePacket(packet(raw.x(), raw.y(), 0, 0x2)); // barrel held while hovering
    QVERIFY(filter.handleMessage(packetMessage(), nullptr));
    QVERIFY(filter.barrelDown);
    QVERIFY(filter.barrelOnCanvas);
    QCOMPARE(barrel.count(), 1);
    // No packet with the bit cleared ever arrives when the pen is lifted away, so leaving the
    // context has to send the release itself; otherwise the canvas would believe the button is
    // still held.
    QVERIFY(filter.handleMessage(proximityMessage(false), nullptr));
    QCOMPARE(barrel.count(), 2);
    QCOMPARE(barrel.last().at(0).toBool(), false);
    QVERIFY(!filter.barrelDown);

    // With the side button set to watch nothing, the bit does nothing.
    AppSettings::instance().setPenSideButton(0);
    driver_->queuePacket(packet(raw.x(), raw.y(), 0, 0x2));
    QVERIFY(filter.handleMessage(packetMessage(), nullptr));
    QVERIFY(!filter.barrelDown);
}

void TestWintab::pointerAndPenMouseMessages() {
    auto w = makeShownCanvas();
    QVERIFY(w);
    WintabFilter filter;
    filter.setCanvasSource([&w] { return w.get(); });
    // Other event types are never looked at.
    WindowsMessage m = packetMessage();
    // The same message is refused under one event type and taken under the other, so the type must
    // be checked before the pointer is read as a Windows message.
    QVERIFY(!filter.nativeEventFilter("xcb_generic_event_t", &m, nullptr));
    QVERIFY(filter.nativeEventFilter("windows_generic_MSG", &m, nullptr));

    // A pen-made mouse move over the canvas is swallowed; a touch-made one passes.
    const QPoint screen = screenOfWidgetPoint(*w, QPoint(30, 30));
    WindowsMessage mouse;
    mouse.message = 0x200;
    mouse.screenX = screen.x();
    mouse.screenY = screen.y();
    mouse.extraInfo = 0xFF515700u;
    QVERIFY(filter.handleMessage(mouse, nullptr));
    // This value differs from the one before it only in bit 0x80, and that bit alone marks the
    // move as touch.
    mouse.extraInfo = 0xFF515780u;
    QVERIFY(!filter.handleMessage(mouse, nullptr));
    mouse.extraInfo = 0;
    QVERIFY(!filter.handleMessage(mouse, nullptr));

    // Pen pointer messages are swallowed only when Windows Ink is blocked and the type is known.
    WindowsMessage pointer;
    pointer.message = 0x246;
    pointer.wParam = 5;
    QVERIFY(!filter.handleMessage(pointer, nullptr));
    // From here each step changes one condition. Knowing the type is not enough while blocking is
    // off; with blocking on, id 5 is swallowed; id 6, which the lookup does not call a pen,
    // passes.
    setPointerTypeLookupForTests([](uint32_t id) { return id == 5 ? kPointerTypePen : 2u; });
    QVERIFY(!filter.handleMessage(pointer, nullptr));
    filter.blockWindowsInk = true;
    QVERIFY(filter.handleMessage(pointer, nullptr));
    pointer.wParam = 6;
    QVERIFY(!filter.handleMessage(pointer, nullptr));

    // Activation re-enables the context and puts it on top, and is not consumed.
    WindowsMessage activate;
    activate.message = 0x0006;
    activate.wParam = 1;
    // Compared with a count taken just before, so the check does not depend on any enabling done
    // while the canvas was opened.
    const int enables = driver_->callCount("enable");
    QVERIFY(!filter.handleMessage(activate, nullptr));
    QCOMPARE(driver_->callCount("enable"), enables + 1);

    // Without a canvas nothing is handled.
    filter.setCanvasSource({});
    QVERIFY(!filter.handleMessage(packetMessage(), nullptr));
}

// Supplies main() with the application object that the widgets need. The include after it brings
// in the generated meta-object code, which a class with Q_OBJECT needs when it is defined in a
// source file.
QTEST_MAIN(TestWintab)
#include "test_wintab.moc"
