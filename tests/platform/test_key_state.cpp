// The key-state tracker that stands in for the system's asynchronous key state, and the
// top-row digit of a key's scan code.

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTest>

#include "platform/key_state_tracker.h"
#include "platform/pointer_emulation.h"

using namespace vesk;
using platform::KeyStateTracker;

// Both tracker tests work on the one instance that instance() returns, so a key left down by one
// would still be down in the next.
class TestKeyState : public QObject {
    Q_OBJECT

private slots:
    void trackerFollowsPressesAndReleases();
    void deactivationForgetsHeldKeys();
    void scanCodeDigits_data();
    void scanCodeDigits();
};

void TestKeyState::trackerFollowsPressesAndReleases() {
    KeyStateTracker& t = KeyStateTracker::instance();
    // The target is a bare QObject, so the tracker can only learn of keys from events passing
    // through the application; it has to be installed before the first one is sent.
    t.install(QCoreApplication::instance());
    QObject target;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
    QCOMPARE(platform::asyncKeyDown(Qt::Key_Space), std::optional<bool>(true));
    // The repeats of a held key on X11 come as release and press pairs: they change nothing.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&target, &repeat);
    QCOMPARE(t.isDown(Qt::Key_Space), std::optional<bool>(true));
    // Same key, but without the auto-repeat flag, so this one counts as the real release.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &release);
    QCOMPARE(platform::asyncKeyDown(Qt::Key_Space), std::optional<bool>(false));
    // A test's own answer still comes first.
    platform::setAsyncKeyStateForTests([](int) { return std::optional<bool>(true); });
    QCOMPARE(platform::asyncKeyDown(Qt::Key_Space), std::optional<bool>(true));
    // The override is global; an empty function removes it, so later queries reach the tracker
    // again.
    platform::setAsyncKeyStateForTests({});
}

void TestKeyState::deactivationForgetsHeldKeys() {
    KeyStateTracker& t = KeyStateTracker::instance();
    t.install(QCoreApplication::instance());
    t.setDown(Qt::Key_R, true);
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &deactivate);
    // The answer is a known false, not an empty optional: the key counts as up although no release
    // was sent.
    QCOMPARE(t.isDown(Qt::Key_R), std::optional<bool>(false));
}

void TestKeyState::scanCodeDigits_data() {
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<int>("digit");
    // Codes 10 to 18 give code minus 9, so 18 gives 9, and 19 gives 0. The rows for 9 and 20 sit
    // just outside that range.
    QTest::newRow("1") << quint32(10) << 1;
    QTest::newRow("9") << quint32(18) << 9;
    QTest::newRow("0") << quint32(19) << 0;
    QTest::newRow("minus is no digit") << quint32(20) << -1;
    QTest::newRow("escape") << quint32(9) << -1;
    QTest::newRow("keypad 1") << quint32(87) << -1;
    QTest::newRow("none") << quint32(0) << -1;
}

void TestKeyState::scanCodeDigits() {
    QFETCH(quint32, scanCode);
    QFETCH(int, digit);
    QCOMPARE(platform::topRowDigitFromScanCode(scanCode), digit);
}

// The guiless main creates the QCoreApplication that install() is handed.
QTEST_GUILESS_MAIN(TestKeyState)
#include "test_key_state.moc"
