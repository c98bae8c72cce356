// The action locks alone, without a window: what each lock takes, what its release gives back,
// and how two overlapping locks share an action.
#include "ui/mainwindow/action_lock_set.h"

#include <QAction>
#include <QtTest>

#include <memory>

using namespace vesk;
using Lock = ActionLockSet::Lock;

Q_DECLARE_METATYPE(Lock)

class TestActionLockSet : public QObject {
    Q_OBJECT

private slots:
    void lockTakesOnlyEnabledActions();
    void repeatedLockChangesNothing();
    void overlappingLocks_data();
    void overlappingLocks();
    void enablingAHeldActionWaitsForItsRelease();
    void unlockWithoutLockChangesNothing();
};

void TestActionLockSet::lockTakesOnlyEnabledActions() {
    QAction on(QStringLiteral("on"));
    QAction off(QStringLiteral("off"));
    off.setEnabled(false);
    ActionLockSet locks;
    locks.lock(Lock::Liquify, {&on, &off});
    QVERIFY(!on.isEnabled());
    QVERIFY(locks.holds(&on, Lock::Liquify));
    QVERIFY(!locks.isHeld(&off));
    locks.unlock(Lock::Liquify);
    QVERIFY(on.isEnabled());
    // Disabled before the lock: still disabled after it.
    QVERIFY(!off.isEnabled());
    QVERIFY(!locks.isHeld(&on));
}

// The second call finds everything disabled; it must not forget what the first one took.
void TestActionLockSet::repeatedLockChangesNothing() {
    QAction a(QStringLiteral("a"));
    ActionLockSet locks;
    locks.lock(Lock::QuickMask, {&a});
    locks.lock(Lock::QuickMask, {&a});
    QCOMPARE(locks.actionsOf(Lock::QuickMask).size(), size_t(1));
    locks.unlock(Lock::QuickMask);
    QVERIFY(a.isEnabled());
}

// Rows: which lock comes first and which is released first. "shared" is in both lists, "first"
// only in the first lock's, "second" only in the second's.
void TestActionLockSet::overlappingLocks_data() {
    QTest::addColumn<Lock>("outer");
    QTest::addColumn<Lock>("inner");
    QTest::addColumn<bool>("innerReleasedFirst");
    QTest::newRow("quick mask inside liquify, nested") << Lock::Liquify << Lock::QuickMask << true;
    QTest::newRow("quick mask inside liquify, liquify ends first") << Lock::Liquify << Lock::QuickMask << false;
    QTest::newRow("liquify inside quick mask, nested") << Lock::QuickMask << Lock::Liquify << true;
    QTest::newRow("liquify inside quick mask, quick mask ends first") << Lock::QuickMask << Lock::Liquify << false;
    QTest::newRow("quick mask with no document") << Lock::QuickMask << Lock::Document << false;
}

void TestActionLockSet::overlappingLocks() {
    QFETCH(Lock, outer);
    QFETCH(Lock, inner);
    QFETCH(bool, innerReleasedFirst);
    QAction shared(QStringLiteral("shared"));
    QAction first(QStringLiteral("first"));
    QAction second(QStringLiteral("second"));
    QAction never(QStringLiteral("never"));
    never.setEnabled(false);
    ActionLockSet locks;
    locks.lock(outer, {&shared, &first, &never});
    locks.lock(inner, {&shared, &second, &never});
    // Both hold: the union is disabled.
    for (QAction* a : {&shared, &first, &second, &never})
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));

    const Lock released = innerReleasedFirst ? inner : outer;
    const Lock remaining = innerReleasedFirst ? outer : inner;
    locks.unlock(released);
    // The remaining lock's list stays disabled, the shared action with it.
    QVERIFY(!shared.isEnabled());
    QCOMPARE(first.isEnabled(), remaining != outer);
    QCOMPARE(second.isEnabled(), remaining != inner);

    locks.unlock(remaining);
    for (QAction* a : {&shared, &first, &second})
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    QVERIFY(!never.isEnabled());
}

void TestActionLockSet::enablingAHeldActionWaitsForItsRelease() {
    QAction held(QStringLiteral("held"));
    QAction free(QStringLiteral("free"));
    ActionLockSet locks;
    locks.lock(Lock::Liquify, {&held});
    locks.setEnabled(&held, false);
    QVERIFY(!held.isEnabled());
    locks.setEnabled(&free, false);
    QVERIFY(!free.isEnabled());
    locks.unlock(Lock::Liquify);
    // Disabled while held: the release keeps it disabled.
    QVERIFY(!held.isEnabled());

    locks.lock(Lock::Liquify, {&free});
    QVERIFY(!locks.isHeld(&free));
    locks.setEnabled(&held, true);
    QVERIFY(held.isEnabled());
    locks.lock(Lock::Liquify, {&held});
    locks.setEnabled(&held, true);
    QVERIFY(!held.isEnabled());
    locks.unlock(Lock::Liquify);
    QVERIFY(held.isEnabled());
}

void TestActionLockSet::unlockWithoutLockChangesNothing() {
    QAction a(QStringLiteral("a"));
    a.setEnabled(false);
    ActionLockSet locks;
    locks.unlock(Lock::Document);
    QVERIFY(!a.isEnabled());
    QVERIFY(!locks.isLocked(Lock::Document));
    // A deleted action is forgotten without harm.
    auto gone = std::make_unique<QAction>(QStringLiteral("gone"));
    locks.lock(Lock::Document, {gone.get()});
    gone.reset();
    locks.unlock(Lock::Document);
    QVERIFY(locks.actionsOf(Lock::Document).empty());
}

QTEST_MAIN(TestActionLockSet)
#include "test_action_lock_set.moc"
