// Writing a setting only when the store does not hold it already, over a real settings file:
// a value read back from the file as text, a list read back as one text or as nothing, counts
// as the value it was written as, and anything else is written.
#include "settings/stored_value.h"

#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

class TestStoredValue : public QObject {
    Q_OBJECT

private slots:
    void writesOnlyWhatChanges_data() {
        QTest::addColumn<QVariant>("stored"); // written first, then read back from the file
        QTest::addColumn<QVariant>("given");
        QTest::addColumn<bool>("written");
        QTest::newRow("same number") << QVariant(3) << QVariant(3) << false;
        QTest::newRow("other number") << QVariant(3) << QVariant(4) << true;
        QTest::newRow("number given as text") << QVariant(QStringLiteral("3")) << QVariant(3) << false;
        QTest::newRow("same truth") << QVariant(true) << QVariant(true) << false;
        QTest::newRow("other truth") << QVariant(true) << QVariant(false) << true;
        QTest::newRow("same fraction") << QVariant(0.1) << QVariant(0.1) << false;
        QTest::newRow("small fraction") << QVariant(1.25e-7) << QVariant(1.25e-7) << false;
        QTest::newRow("fraction a hair off") << QVariant(0.1) << QVariant(0.1 + 1e-12) << true;
        QTest::newRow("same text") << QVariant(QStringLiteral("a b")) << QVariant(QStringLiteral("a b"))
                                   << false;
        QTest::newRow("empty text") << QVariant(QString()) << QVariant(QString()) << false;
        QTest::newRow("same list") << QVariant(QStringList{"a", "b"}) << QVariant(QStringList{"a", "b"})
                                   << false;
        QTest::newRow("list reordered")
            << QVariant(QStringList{"a", "b"}) << QVariant(QStringList{"b", "a"}) << true;
        QTest::newRow("one-entry list") << QVariant(QStringList{"a"}) << QVariant(QStringList{"a"}) << false;
        QTest::newRow("empty list") << QVariant(QStringList{}) << QVariant(QStringList{}) << false;
        QTest::newRow("list emptied") << QVariant(QStringList{"a"}) << QVariant(QStringList{}) << true;
        QTest::newRow("list filled") << QVariant(QStringList{}) << QVariant(QStringList{"a"}) << true;
        QTest::newRow("same bytes") << QVariant(QByteArray("\x01\x02", 2))
                                    << QVariant(QByteArray("\x01\x02", 2)) << false;
        QTest::newRow("same rectangle")
            << QVariant(QRect(1, 2, 3, 4)) << QVariant(QRect(1, 2, 3, 4)) << false;
        QTest::newRow("other rectangle")
            << QVariant(QRect(1, 2, 3, 4)) << QVariant(QRect(1, 2, 3, 5)) << true;
        QTest::newRow("text over number") << QVariant(3) << QVariant(QStringLiteral("three")) << true;
    }

    void writesOnlyWhatChanges() {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, given);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("store.conf"));
        QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("g/key"), stored);

        QSettings store(file, QSettings::IniFormat);
        QCOMPARE(storeIfChanged(store, QStringLiteral("g/key"), given), written);
        store.sync();
        // Either way the file now holds what was given.
        const QVariant back = QSettings(file, QSettings::IniFormat).value(QStringLiteral("g/key"));
        QVERIFY2(sameStoredValue(back, given), qPrintable(back.toString()));
    }

    // A key the store lacks is written even when the value is empty, so it reads as set.
    void missingKeyIsWritten() {
        QTemporaryDir dir;
        QSettings store(dir.filePath(QStringLiteral("store.conf")), QSettings::IniFormat);
        QVERIFY(storeIfChanged(store, QStringLiteral("k"), QString()));
        QVERIFY(store.contains(QStringLiteral("k")));
        QVERIFY(!storeIfChanged(store, QStringLiteral("k"), QString()));
    }
};

QTEST_MAIN(TestStoredValue)
#include "test_stored_value.moc"
