/*
 * Table-driven checks of lineSnap::snapDirection, first with an explicit number of directions,
 * then with the number taken from AppSettings. The pointer's offset from the anchor is projected
 * onto the nearest of the evenly spaced directions, so the end keeps only the length along that
 * direction. Both tests compare against hand-worked points within a small tolerance, because the
 * results pass through sines and cosines.
 */
#include <QtTest>

#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "tools/line_snap.h"

using namespace vesk;

class TestLineSnap : public QObject {
    Q_OBJECT

private slots:
    void snapsOntoNearestDirection_data() {
        QTest::addColumn<int>("directions");
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("8: nearly right goes right") << 8 << QPointF(0, 0) << QPointF(10, 4) << QPointF(10, 0);
        QTest::newRow("8: nearly left goes left") << 8 << QPointF(0, 0) << QPointF(-10, 1) << QPointF(-10, 0);
        // The offset is (10, 8). Along the 45 degree unit vector it measures 18 / sqrt(2), which
        // is 9 on each axis, so the end is (14, 14).
        QTest::newRow("8: diagonal, projected")
            << 8 << QPointF(5, 5) << QPointF(15, 13) << QPointF(5 + 9.0, 5 + 9.0);
        QTest::newRow("4: 30 degrees goes right")
            << 4 << QPointF(0, 0) << QPointF(10, 5.7735) << QPointF(10, 0);
        QTest::newRow("24: 15 degrees kept")
            << 24 << QPointF(0, 0) << QPointF(10 * std::cos(M_PI / 12), 10 * std::sin(M_PI / 12))
            << QPointF(10 * std::cos(M_PI / 12), 10 * std::sin(M_PI / 12));
        // A zero offset has no angle to snap, so the anchor itself must come back.
        QTest::newRow("on the anchor") << 8 << QPointF(3, 4) << QPointF(3, 4) << QPointF(3, 4);
    }
    void snapsOntoNearestDirection() {
        QFETCH(int, directions);
        QFETCH(QPointF, anchor);
        QFETCH(QPointF, pointer);
        QFETCH(QPointF, expected);
        const QPointF got = lineSnap::snapDirection(anchor, pointer, directions);
        QVERIFY2(std::abs(got.x() - expected.x()) < 1e-4 && std::abs(got.y() - expected.y()) < 1e-4,
                 qPrintable(QStringLiteral("%1, %2").arg(got.x()).arg(got.y())));
    }

    // Only one direction lets the pointer lie behind the snapped direction: the end stays on
    // the anchor instead of flipping over to the other side.
    void neverBehindTheAnchor() {
        // The single direction points right while the offset is about (-10, 0), so its projection
        // is -10 and is held at 0.
        const QPointF a(10, 10);
        QCOMPARE(lineSnap::snapDirection(a, QPointF(0, 10.0001), 1), a);
    }

    // The length 10.43572 is (10, 3) projected onto 15 degrees: 10 cos 15 + 3 sin 15 = 9.65926 +
    // 0.77646.
    void readsTheSetting_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QPointF>("expected");
        // (10, 3) lies at 16.7 degrees: 24 directions give 15, 8 and 4 give 0.
        QTest::newRow("24") << 24 << QPointF(10.43572 * std::cos(M_PI / 12), 10.43572 * std::sin(M_PI / 12));
        QTest::newRow("4") << 4 << QPointF(10, 0);
        // If 12 were honoured, 30 degrees would be nearer to 16.7 than 0 is, so this row would
        // fail.
        QTest::newRow("12 reads as 8") << 12 << QPointF(10, 0);
    }
    void readsTheSetting() {
        QFETCH(int, stored);
        QFETCH(QPointF, expected);
        // Declared before the settings object, so it is in place when that is built and outlives
        // it.
        test::ScopedSettingsStore store;
        AppSettings settings;
        settings.setLineSnapDirections(stored);
        const QPointF got = lineSnap::snapDirection(settings, QPointF(0, 0), QPointF(10, 3));
        QVERIFY2(std::abs(got.x() - expected.x()) < 1e-3 && std::abs(got.y() - expected.y()) < 1e-3,
                 qPrintable(QStringLiteral("%1, %2").arg(got.x()).arg(got.y())));
    }
};

QTEST_MAIN(TestLineSnap)
#include "test_line_snap.moc"
