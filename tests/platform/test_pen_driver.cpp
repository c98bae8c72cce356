// The pen driver layer: the Wintab packet layout of every mask, packets built the way a
// driver builds them, the scripted driver that tests load, and the recording pointer calls.

#include <QTest>

#include <cstring>

#include "platform/pen_driver.h"
#include "platform/pointer_emulation.h"
#include "platform/scripted_pen_driver.h"
#include "platform/wintab_packet_layout.h"

using namespace vesk::platform;

// The layout tests are pure computation; the loader, the pointer recorder and their scripts are
// global, so the tests that touch them put them back at the end.
class TestPenDriver : public QObject {
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void encodedFieldsLandAtTheirOffsets();
    void noDriverHereUnlessLoaderInstalled();
    void scriptedDriverHandsOutPacketsInOrder();
    void pointerCallsAreRecorded();
};

void TestPenDriver::layout_data() {
    QTest::addColumn<uint>("mask");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("pressure");
    QTest::addColumn<int>("orientation");
    // Fields are packed in the order of their mask bits, so an offset is the sum of the sizes
    // before it. Here x follows two 4-byte fields and lands at 8; orientation starts at 28 and
    // takes 12 bytes, which gives 40.
    QTest::newRow("requested") << 0x1FE0u << 40 << 4 << 8 << 12 << 20 << 28;
    // The five lowest bits add five 4-byte fields in front, so each offset is 20 higher than in
    // the row above: buttons move from 4 to 24.
    QTest::newRow("everything") << 0x1FFFu << 60 << 24 << 28 << 32 << 40 << 48;
    // An absent field reports -1, because 0 is a real offset, here that of x.
    QTest::newRow("position only") << 0x0180u << 8 << -1 << 0 << 4 << -1 << -1;
    QTest::newRow("no orientation") << 0x07E0u << 24 << 4 << 8 << 12 << 20 << -1;
    QTest::newRow("empty") << 0u << 0 << -1 << -1 << -1 << -1 << -1;
}

void TestPenDriver::layout() {
    QFETCH(uint, mask);
    const WintabPacketLayout l = wintabPacketLayout(mask);
    QTEST(l.size, "size");
    QTEST(l.buttons, "buttons");
    QTEST(l.x, "x");
    QTEST(l.y, "y");
    QTEST(l.pressure, "pressure");
    QTEST(l.orientation, "orientation");
}

void TestPenDriver::encodedFieldsLandAtTheirOffsets() {
    // The values all differ, so two swapped fields cannot pass for each other.
    WintabPacketFields f;
    f.cursor = 7;
    f.buttons = 0x5;
    f.x = 1234;
    f.y = -56;
    f.pressure = 700;
    f.azimuth = 900;
    f.altitude = 450;
    f.twist = 1800;
    const QByteArray p = encodeWintabPacket(wintab::kRequestedPacketData, f);
    QCOMPARE(p.size(), 40);
    auto at = [&](int offset) {
        int32_t v = 0;
        // Copying the bytes avoids reading an int through a pointer into a char buffer, which
        // could be misaligned.
        std::memcpy(&v, p.constData() + offset, 4);
        return v;
    };
    QCOMPARE(at(0), 7);
    QCOMPARE(at(4), 5);
    QCOMPARE(at(8), 1234);
    QCOMPARE(at(12), -56);
    QCOMPARE(at(20), 700);
    QCOMPARE(at(28), 900);
    QCOMPARE(at(32), 450);
    // Orientation is three consecutive 4-byte values at 28, 32 and 36, ending exactly at the
    // packet size of 40.
    QCOMPARE(at(36), 1800);
}

void TestPenDriver::noDriverHereUnlessLoaderInstalled() {
    QVERIFY(!loadPenDriver("wintab32.dll"));
    QByteArray asked;
    // The loader holds a reference to the local array, so it must be removed before this function
    // ends.
    setPenDriverLoaderForTests([&asked](const char* name) {
        asked = name;
        return std::make_unique<ScriptedPenDriver>();
    });
    QVERIFY(loadPenDriver("wintab32.dll") != nullptr);
    QCOMPARE(asked, QByteArray("wintab32.dll"));
    setPenDriverLoaderForTests({});
    QVERIFY(!loadPenDriver("wintab32.dll"));
}

void TestPenDriver::scriptedDriverHandsOutPacketsInOrder() {
    ScriptedPenDriver d;
    WintabContext c;
    QCOMPARE(d.open(42, c, true), ScriptedPenDriver::kHandle);
    QCOMPARE(d.openedWindow, uintptr_t(42));
    for (int i = 0; i < 3; ++i) {
        WintabPacketFields f;
        f.x = i + 1;
        // With only x and y in the mask a packet is 8 bytes, with x in the first four.
        d.queuePacket(encodeWintabPacket(wintab::kPkX | wintab::kPkY, f));
    }
    uint8_t buffer[16] = {};
    // A packet larger than the script's is zero-padded; a wrong handle gets nothing.
    QCOMPARE(d.packetsGet(0x99, 1, 16, buffer), 0);
    // The arguments after the handle are the most packets wanted and the bytes each one takes in
    // the buffer: one packet of 16 here.
    QCOMPARE(d.packetsGet(ScriptedPenDriver::kHandle, 1, 16, buffer), 1);
    int32_t x = 0;
    std::memcpy(&x, buffer, 4);
    QCOMPARE(x, 1);
    QCOMPARE(int(buffer[12]), 0);
    // Five are asked for but two are left; at 8 bytes each they just fill the 16-byte buffer.
    QCOMPARE(d.packetsGet(ScriptedPenDriver::kHandle, 5, 8, buffer), 2);
    QCOMPARE(d.packetsGet(ScriptedPenDriver::kHandle, 1, 8, buffer), 0);
    // The refused call and the one that found the queue empty are counted too.
    QCOMPARE(d.callCount("packetsGet"), 4);
}

void TestPenDriver::pointerCallsAreRecorded() {
    clearRecordedPointerCalls();
    sendMouseInput(100, 200, mouseflag::kLeftDown | mouseflag::kAbsolute);
    setCursorPos(5, 6);
    mouseEvent(mouseflag::kRightUp);
    setWindowPos(77, -3, 4);
    const QList<PointerCall> calls = recordedPointerCalls();
    QCOMPARE(calls.size(), 4);
    QCOMPARE(calls[0].kind, PointerCall::SendInput);
    QCOMPARE(calls[0].x, 100);
    QCOMPARE(calls[0].flags, mouseflag::kLeftDown | mouseflag::kAbsolute);
    QCOMPARE(calls[1].kind, PointerCall::SetCursorPos);
    QCOMPARE(calls[2].flags, mouseflag::kRightUp);
    QCOMPARE(calls[3].window, uintptr_t(77));
    QCOMPARE(calls[3].x, -3);
    // Without a script every point is client area and no pointer type lookup exists.
    QCOMPARE(nonClientHitTest(77, 0, 0), kHitClient);
    QVERIFY(!pointerTypeLookup());
    // Nothing in this program installs the key tracker, so the state is unknown, which differs
    // from a key known to be up.
    QVERIFY(!asyncKeyDown(Qt::Key_Space).has_value());
    clearRecordedPointerCalls();
    QVERIFY(recordedPointerCalls().isEmpty());
}

QTEST_GUILESS_MAIN(TestPenDriver)
#include "test_pen_driver.moc"
