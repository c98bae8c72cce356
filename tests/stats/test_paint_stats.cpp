// The statistics record's JSON form and stroke histograms, and the challenge record.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "document/document.h"
#include "document/document_stats.h"

#include <climits>

using namespace vesk;

namespace {

// Text that does not parse gives an empty object here, so a test of broken input has to go through
// loadFromJson(), which reports failure.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the rows for its
// namesake, which fetches them by the same column names and types, so both must change together.
class TestPaintStats : public QObject {
    Q_OBJECT

private slots:
    void emptyRecordSerialisesAndReadsBackEmpty() {
        const PaintStats empty;
        const QJsonObject o = empty.toJson();
        // A null date is left out of the object, while the maps are written even when empty and
        // the histogram keeps its 24 places.
        QVERIFY(!o.contains("firstStrokeDate"));
        for (const char* map : {"brushStrokes", "brushMs", "lassoPresetShapes", "lassoColourWeight",
                                "lassoColourUses", "sizeBuckets", "colourWeight", "colourUses", "dayLog"}) {
            QVERIFY2(o.value(map).isObject() && o.value(map).toObject().isEmpty(), map);
        }
        QCOMPARE(o.value("hourHistogram").toArray().size(), 24);
        PaintStats back;
        // A stroke count that the loaded text must overwrite; with a fresh record, a load that did
        // nothing would pass as well.
        back.strokes = 7;
        QVERIFY(back.loadFromJson(empty.toJsonBytes()));
        QCOMPARE(back.toJsonBytes(), empty.toJsonBytes());
    }

    void fullRecordRoundTripsToEqualText() {
        PaintStats s;
        s.msPainting = 123456789;
        s.strokes = 42;
        s.dabs = (uint64_t(1) << 53) - 1; // the largest count a JSON number keeps exactly
        s.documentResizes = 3;
        s.distancePx = 1234.5;
        s.peakZoom = 8.0;
        s.pressureMax = 0.75;
        s.firstStrokeDate = QDate(2024, 2, 29);
        s.brushStrokes[QStringLiteral("Ink")] = 5;
        s.brushMs[QStringLiteral("Ink")] = 900;
        s.lassoPresetShapes[QStringLiteral("Flat")] = 2;
        // 4095 is 15 * 256 + 15 * 16 + 15, the largest key that three four-bit channels can make.
        s.lassoColourWeight[4095] = 10;
        s.lassoColourUses[4095] = 1;
        // Size buckets are signed, so a negative key has to survive its trip through a JSON member
        // name.
        s.sizeBuckets[-3] = 1;
        s.sizeBuckets[9] = 4;
        s.colourWeight[3968] = 77;
        s.colourUses[3968] = 2;
        s.dayLog[QDate(2025, 12, 31)] = 60000;
        s.hourHistogram[23] = 60000;
        const QByteArray bytes = s.toJsonBytes();
        QVERIFY(!bytes.contains(' ') && !bytes.contains('\n'));
        PaintStats back;
        QVERIFY(back.loadFromJson(bytes));
        // Comparing the two texts covers every member set above at once; the checks after it read
        // a few back as values.
        QCOMPARE(back.toJsonBytes(), bytes);
        QCOMPARE(back.dabs, s.dabs);
        QCOMPARE(back.firstStrokeDate, s.firstStrokeDate);
        QCOMPARE(back.sizeBuckets.at(-3), uint64_t(1));
    }

    void readingRepairsMalformedMembers_data() {
        QTest::addColumn<QByteArray>("json");
        // The expected text is a fragment looked for in the output, so a row does not depend on
        // the other members or on their order.
        QTest::addColumn<QByteArray>("expected"); // the record written back, only the members that matter

        QTest::newRow("negative count") << QByteArray(R"({"strokes":-5})") << QByteArray(R"("strokes":0)");
        QTest::newRow("fraction truncates")
            << QByteArray(R"({"strokes":3.9})") << QByteArray(R"("strokes":3)");
        // A number too large for the counter becomes 0 and is not clamped to the maximum.
        QTest::newRow("1e300 does not fit")
            << QByteArray(R"({"strokes":1e300})") << QByteArray(R"("strokes":0)");
        QTest::newRow("2^64 does not fit")
            << QByteArray(R"({"dabs":18446744073709551616})") << QByteArray(R"("dabs":0)");
        QTest::newRow("string count") << QByteArray(R"({"undos":"12"})") << QByteArray(R"("undos":0)");
        QTest::newRow("negative zoom") << QByteArray(R"({"peakZoom":-2})") << QByteArray(R"("peakZoom":0)");
        // An unreadable colour key turns into key 0 and keeps its count. The entry is not dropped,
        // unlike an unreadable date in the day log below.
        QTest::newRow("letters as colour key")
            << QByteArray(R"({"colourUses":{"abc":4}})") << QByteArray(R"("colourUses":{"0":4})");
        QTest::newRow("colour key above 32 bits")
            << QByteArray(R"({"colourUses":{"4294967296":4}})") << QByteArray(R"("colourUses":{"0":4})");
        // "0" and "zz" both end up as key 0. The object is walked in key order, so the 9 of "zz"
        // replaces the 1; the two are not added up to 10.
        QTest::newRow("later duplicate wins")
            << QByteArray(R"({"colourUses":{"0":1,"zz":9}})") << QByteArray(R"("colourUses":{"0":9})");
        // 2147483648 is one more than a 32-bit int holds, so this key falls back to 0 too.
        QTest::newRow("size bucket out of range")
            << QByteArray(R"({"sizeBuckets":{"2147483648":2}})") << QByteArray(R"("sizeBuckets":{"0":2})");
        QTest::newRow("day of month 13 skipped")
            << QByteArray(R"({"dayLog":{"2025-13-01":5,"2025-01-02":6}})")
            << QByteArray(R"("dayLog":{"2025-01-02":6})");
        QTest::newRow("map that is not an object")
            << QByteArray(R"({"brushStrokes":[1,2]})") << QByteArray(R"("brushStrokes":{})");
        QTest::newRow("30 hours: the first 24 read")
            << QByteArray(
                   R"({"hourHistogram":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30]})")
            << QByteArray(
                   R"("hourHistogram":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24])");
        QTest::newRow("5 hours: the rest 0")
            << QByteArray(R"({"hourHistogram":[1,2,3,4,5]})")
            << QByteArray(R"("hourHistogram":[1,2,3,4,5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0])");
    }

    void readingRepairsMalformedMembers() {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, expected);
        PaintStats s;
        // Malformed members do not make the load fail; false is kept for text that is no JSON
        // object at all.
        QVERIFY(s.loadFromJson(json));
        const QByteArray written = s.toJsonBytes();
        QVERIFY2(written.contains(expected), written.constData());
    }

    void readingReplacesTheWholeRecord() {
        PaintStats s;
        s.strokes = 9;
        s.brushStrokes[QStringLiteral("Ink")] = 1;
        // The object names only undos, so strokes must fall from 9 to 0 and the brush map must
        // empty: reading replaces the record and does not merge into it.
        s.fromJson(parse(R"({"undos":2})"));
        QCOMPARE(s.strokes, uint64_t(0));
        QVERIFY(s.brushStrokes.empty());
        QCOMPARE(s.undos, uint64_t(2));
        s.fromJson(parse(R"({"firstStrokeDate":"yesterday"})"));
        QVERIFY(s.firstStrokeDate.isNull());
        s.fromJson(parse(R"({"firstStrokeDate":"2025-03-04","undos":2})"));
        QCOMPARE(s.firstStrokeDate, QDate(2025, 3, 4));
        // Not an object: the record stays.
        QVERIFY(!s.loadFromJson("[1,2]"));
        QVERIFY(!s.loadFromJson("{broken"));
        // The 2 still comes from the last good read, so the failed loads returned before changing
        // the record.
        QCOMPARE(s.undos, uint64_t(2));
    }

    void jsonUInt64EdgeValues() {
        QCOMPARE(jsonUInt64(QJsonValue(qInf())), uint64_t(0));
        QCOMPARE(jsonUInt64(QJsonValue(qQNaN())), uint64_t(0));
        // This is 2^64 - 2048, the largest double below 2^64. It must pass unchanged, while
        // infinity, NaN and a null value give 0.
        QCOMPARE(jsonUInt64(QJsonValue(18446744073709549568.0)), uint64_t(18446744073709549568ull));
        QCOMPARE(jsonUInt64(QJsonValue()), uint64_t(0));
    }

    void recordStrokeBucketsAndColours() {
        PaintStats s;
        s.recordStroke(0.5f, 1, 0, 0, true, 100);
        // A size below 1 has no bucket. From 1 on the bucket is the whole part of the base-2
        // logarithm: 1 gives 0, 3 gives 1 and 1000 gives 9, as 512 <= 1000 < 1024.
        QVERIFY(s.sizeBuckets.empty());
        s.recordStroke(1.0f, 1, 0, 0, true, 100);
        s.recordStroke(1000.0f, 1, 0.5f, 0, true, 0); // no weight: no colour
        QCOMPARE(s.sizeBuckets.at(0), uint64_t(1));
        QCOMPARE(s.sizeBuckets.at(9), uint64_t(1));
        QCOMPARE(s.colourUses.size(), size_t(1));
        // Both red strokes of weight 100 count, so a stroke too small for a size bucket still logs
        // its colour.
        QCOMPARE(s.colourWeight.at(uint32_t(colourUsageKey(1, 0, 0))), uint64_t(200));
        s.recordStroke(3.0f, 1, 0.5f, 0, false, 50); // not a colour stroke
        QCOMPARE(s.sizeBuckets.at(1), uint64_t(1));
        // Key 3968 was offered twice, once with weight 0 and once with the colour flag off, and
        // neither may leave an entry.
        QCOMPARE(s.colourUses.count(3968), size_t(0));
    }

    void colourKeyPacksNibbles() {
        // Each channel becomes a number from 0 to 15, red highest: 0.5 * 15 = 7.5 rounds to 8, so
        // the key is 15 * 256 + 8 * 16 + 0 = 3968.
        QCOMPARE(colourUsageKey(1.0f, 0.5f, 0.0f), 3968);
        // Channels outside 0 to 1 are clamped first, so 1.7 counts as 15 and -0.2 as 0 and neither
        // spills into its neighbour's bits.
        QCOMPARE(colourUsageKey(1.7f, -0.2f, 1.0f), 15 * 256 + 15);
        QCOMPARE(colourUsageKey(0, 0, 0), 0);
    }

    void secondsLeft_data() {
        QTest::addColumn<bool>("limitTime");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("timeUp");
        // With the limit off the answer is INT_MAX, so comparisons with the seconds left need no
        // special case.
        QTest::newRow("limit off") << false << qint64(1000) << qint64(5000000) << INT_MAX << false;
        // A start of 0 means the timer has not begun, so the full 1200 seconds remain however late
        // it is.
        QTest::newRow("not started") << true << qint64(0) << qint64(5000000) << 1200 << false;
        // The 0.1 s that remain are rounded up to 1, so 0 appears exactly when the time is up.
        QTest::newRow("1199.9 s in") << true << qint64(1000) << qint64(1000 + 1199900) << 1 << false;
        QTest::newRow("1200 s in") << true << qint64(1000) << qint64(1000 + 1200000) << 0 << true;
        QTest::newRow("long past") << true << qint64(1000) << qint64(1000 + 99999000) << 0 << true;
    }

    void secondsLeft() {
        QFETCH(bool, limitTime);
        QFETCH(qint64, startMs);
        QFETCH(qint64, nowMs);
        QFETCH(int, expected);
        QFETCH(bool, timeUp);
        LimitedMode m;
        m.limitTime = limitTime;
        m.timerStartMs = startMs;
        QCOMPARE(m.timeLimitSeconds, 1200);
        QCOMPARE(m.secondsLeft(nowMs), expected);
        QCOMPARE(m.isTimeUp(nowMs), timeUp);
    }

    void activeAndUsedUp() {
        LimitedMode m;
        QVERIFY(!m.hasAnyRestriction());
        // Filling the background and exporting at the end are conveniences and do not count as
        // restrictions.
        m.fillBackground = true;
        m.exportOnDone = true;
        QVERIFY(!m.hasAnyRestriction());
        for (bool LimitedMode::*flag :
             {&LimitedMode::limitStrokes, &LimitedMode::blockUndoRedo, &LimitedMode::blockNewLayers,
              &LimitedMode::blockColourSampler, &LimitedMode::limitColours, &LimitedMode::blockFlipView,
              &LimitedMode::blockPan, &LimitedMode::blockZoom, &LimitedMode::blockBrushChange,
              &LimitedMode::blockBrushResize, &LimitedMode::blockFlowBelow100, &LimitedMode::limitTime}) {
            // A fresh record for each flag, so that a flag set in an earlier pass cannot hide one
            // that hasAnyRestriction() forgets.
            LimitedMode one;
            one.*flag = true;
            QVERIFY(one.hasAnyRestriction());
        }
        m.strokeCap = 1;
        m.strokesUsed = 5;
        QVERIFY(!m.strokesUsedUp()); // no budget set
        m.limitStrokes = true;
        m.strokesUsed = 0;
        QVERIFY(!m.strokesUsedUp());
        // The budget is used up as soon as the count reaches the cap, not when it passes it.
        m.strokesUsed = 1;
        QVERIFY(m.strokesUsedUp());
    }

    void limitedModeJson() {
        LimitedMode m;
        m.limitStrokes = true;
        m.strokeCap = 12;
        m.blockPan = true;
        m.exportDirectory = QStringLiteral("/tmp/out");
        m.strokesUsed = 3;
        m.palette = {Colour{1, 0, 0, 1}};
        const QJsonObject o = limitedModeToJson(m);
        // The JSON form holds settings only. The strokes used and the drawn palette belong to a
        // running challenge and are left out, so the record read back has 0 strokes and no
        // palette.
        QCOMPARE(o.size(), 18);
        QVERIFY(!o.contains("strokes_used") && !o.contains("palette"));
        LimitedMode back;
        limitedModeFromJson(o, back);
        QCOMPARE(back.strokeCap, 12);
        QVERIFY(back.limitStrokes && back.blockPan && !back.blockZoom);
        QCOMPARE(back.exportDirectory, m.exportDirectory);
        QCOMPARE(back.strokesUsed, uint64_t(0));
        QVERIFY(back.palette.empty());

        // A budget that is missing, fractional, a string or out of range keeps the old one.
        for (const char* text : {R"({})", R"({"stroke_cap":12.5})", R"({"stroke_cap":"40"})",
                                 R"({"stroke_cap":3000000000})", R"({"limit_strokes":1})"}) {
            // 77 differs from the default cap of 100, so a reader that reset the cap would be
            // caught as well as one that took the bad value. The 1 given for limit_strokes is a
            // number, not a boolean, and must not switch the limit on.
            LimitedMode keep;
            keep.strokeCap = 77;
            limitedModeFromJson(parse(text), keep);
            QCOMPARE(keep.strokeCap, 77);
            QVERIFY(!keep.limitStrokes);
        }
    }

    void randomPaletteSpreadsValues() {
        QVERIFY(randomChallengePalette(0, 0.1f).empty());
        // The colours are random, so several rounds make a rare break of the gap more likely to
        // show.
        for (int round = 0; round < 20; ++round) {
            const std::vector<Colour> p = randomChallengePalette(4, 0.1f);
            QCOMPARE(p.size(), size_t(4));
            for (const Colour& c : p) {
                QCOMPARE(c.a, 1.0f);
                // The upper bound leaves a little room for float rounding in the colour
                // conversion.
                QVERIFY(c.r >= 0 && c.r <= 1.0001f && c.g >= 0 && c.g <= 1.0001f && c.b >= 0 &&
                        c.b <= 1.0001f);
            }
            for (size_t i = 0; i < p.size(); ++i)
                for (size_t j = 0; j < i; ++j) {
                    // The largest channel is a colour's HSV value, and the required gap applies to
                    // it alone; hues may be close.
                    const float vi = std::max({p[i].r, p[i].g, p[i].b});
                    const float vj = std::max({p[j].r, p[j].g, p[j].b});
                    QVERIFY2(std::fabs(vi - vj) >= 0.1f - 1e-5f, "values too close");
                }
        }
        // No gap can be kept by 200 draws: every colour is a filler with value by position.
        const std::vector<Colour> fillers = randomChallengePalette(4, 2.0f);
        QCOMPARE(fillers.size(), size_t(4));
        // The fillers run evenly from 0.2 to 0.9, so of four colours the one at i has 0.2 + 0.7 *
        // i / 3.
        const float expected[] = {0.2f, 0.2f + 0.7f / 3.0f, 0.2f + 1.4f / 3.0f, 0.9f};
        // The first draw is always accepted (nothing to be close to).
        for (size_t i = 1; i < 4; ++i)
            QVERIFY(std::fabs(std::max({fillers[i].r, fillers[i].g, fillers[i].b}) - expected[i]) < 1e-4f);
        // A single colour has no neighbour to keep away from and no range to spread over, but must
        // still be delivered.
        const std::vector<Colour> one = randomChallengePalette(1, 0.1f);
        QCOMPARE(one.size(), size_t(1));
    }

    void setLimitedModeCopiesEverything() {
        Document doc(10, 10, 16, 0, CanvasShape::Rectangle);
        QVERIFY(!doc.limits.hasAnyRestriction());
        QCOMPARE(doc.limits.paletteCount, 3);
        QCOMPARE(doc.limits.strokeCap, 100);
        LimitedMode m;
        m.limitColours = true;
        m.strokesUsed = 4;
        m.timerStartMs = 99;
        m.palette = {Colour{0, 1, 0, 1}, Colour{0, 0, 1, 1}};
        doc.setLimitedMode(m);
        // Unlike the JSON form, this copy takes the running state along: the strokes used, the
        // timer's start and the palette.
        QCOMPARE(doc.limits.strokesUsed, uint64_t(4));
        QCOMPARE(doc.limits.timerStartMs, int64_t(99));
        QCOMPARE(doc.limits.palette.size(), size_t(2));
        QVERIFY(doc.limits.limitColours);
    }
};

// No widget or window is used, so a core application is enough.
QTEST_GUILESS_MAIN(TestPaintStats)
#include "test_paint_stats.moc"
