// What a brush stroke adds to the painting's statistics and the lifetime aggregate.

#include <QStandardPaths>
#include <QTest>

#include "brush/brush_engine.h"
#include "brush/stroke_harness.h"
#include "document/document.h"
#include "document/document_stats.h"

#include <cmath>
#include <memory>

using namespace vesk;
using test::recordedPenStroke;
using test::sampleAt;

namespace {

// Every caller gets a document of its own whose stats start empty, so tests can check doc->stats
// against absolute numbers.
std::unique_ptr<Document> makeDocument() {
    return std::make_unique<Document>(200, 160, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
}

std::unique_ptr<BrushEngine> makeEngine() {
    // The constructor argument and settings are fixed, so two engines fed the same samples lay the
    // same dabs; the first test relies on this.
    auto e = std::make_unique<BrushEngine>(1234u);
    e->settings.size = 16.0f;
    e->settings.spacing = 0.1f;
    e->settings.pressureSize = false;
    e->colour = Colour{0.8f, 0.1f, 0.1f, 1.0f};
    e->foregroundColour = e->colour;
    return e;
}

// A stroke that lasts a few milliseconds, so that its time weighs.
void paintTimed(Document& doc, BrushEngine& e, const std::vector<TabletInput>& samples, float zoom = 1.0f) {
    // samples must not be empty: front() starts the stroke and the loop goes on from index 1, so
    // no sample is fed twice.
    doc.beginStroke(e, samples.front());
    for (size_t i = 1; i < samples.size(); ++i)
        doc.continueStroke(e, samples[i], zoom);
    // The pause falls inside the stroke, which so lasts at least 4 ms; without it the duration
    // could come out as 0.
    QTest::qSleep(4);
    doc.commitStrokeBuffer();
    doc.endStroke(e);
}

// Hands out the live object. A test that wants a difference must copy it before painting, since a
// kept reference would move with the stroke.
PaintStats& aggregate() {
    return StatsStore::instance().aggregate;
}

} // namespace

// The tests share one StatsStore, whose aggregate still holds what earlier tests painted. They
// check it by the difference from a value read before painting, while a new document's stats are
// checked directly.
class TestStrokeStats : public QObject {
    Q_OBJECT

private slots:
    // Qt's test mode points QStandardPaths at separate folders, away from the user's own data, so
    // it has to be on before the first test runs.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test runs this after each test function, even one that a failed check ended early, so a
    // fixed clock can't leak into the next test.
    void cleanup() { setStatsClock({}); }

    // Feeds the same samples first to an engine alone, to learn the dab count, then to a document,
    // and compares the document's stats with sums worked out here.
    void penStrokeCountsDabsTravelAndPressure() {
        const std::vector<TabletInput> samples = recordedPenStroke();
        // The dabs the engine lays for these samples, counted on a bare canvas.
        uint64_t laid = 0;
        {
            auto bare = makeEngine();
            TiledCanvas canvas(200, 160, 64, uint8_t(TileFormat::Rgba8));
            bare->setDabCallback([&](float, float, float, float, bool) { ++laid; });
            bare->beginStroke(samples.front(), canvas);
            for (size_t i = 1; i < samples.size(); ++i)
                bare->continueStroke(samples[i], canvas);
            bare->endStroke();
        }
        // Guards the comparison below: with a callback that never fired, 0 dabs could equal 0 dabs
        // and prove nothing.
        QVERIFY(laid > 10);
        double steps = 0.0, pressureSum = 0.0, pressureMax = 0.0;
        for (size_t i = 0; i < samples.size(); ++i) {
            if (i > 0)
                steps += std::hypot(double(samples[i].x) - samples[i - 1].x,
                                    double(samples[i].y) - samples[i - 1].y);
            pressureSum += std::clamp(double(samples[i].pressure), 0.0, 1.0);
            pressureMax = std::max(pressureMax, std::clamp(double(samples[i].pressure), 0.0, 1.0));
        }
        const PaintStats before = aggregate();
        auto doc = makeDocument();
        auto e = makeEngine();
        // Zoom 2 shows that distance is counted after zoom: 150 px of travel on the canvas must
        // come out as 300.
        paintTimed(*doc, *e, samples, 2.0f);
        const PaintStats& s = doc->stats;
        QCOMPARE(s.dabs, laid);
        QVERIFY(std::fabs(s.distancePx - steps * 2.0) < 1e-3);
        QCOMPARE(s.pressureSamples, uint64_t(samples.size()));
        QVERIFY(std::fabs(s.pressureSum - pressureSum) < 1e-4);
        QVERIFY(std::fabs(s.pressureMax - pressureMax) < 1e-6);
        QCOMPARE(s.strokes, uint64_t(1));
        QVERIFY(s.msPainting >= 4);
        const QString brush = StatsStore::instance().currentBrush;
        QCOMPARE(s.brushStrokes.at(brush), uint64_t(1));
        QCOMPARE(s.brushMs.at(brush), s.msPainting);
        QCOMPARE(s.sizeBuckets.at(4), uint64_t(1)); // 16 px
        QCOMPARE(s.colourUses.at(uint32_t(colourUsageKey(0.8f, 0.1f, 0.1f))), uint64_t(1));
        // The aggregate moved by the same amounts.
        QCOMPARE(aggregate().dabs - before.dabs, laid);
        QCOMPARE(aggregate().strokes - before.strokes, uint64_t(1));
        QCOMPARE(aggregate().pressureSamples - before.pressureSamples, uint64_t(samples.size()));
        QCOMPARE(aggregate().msPainting - before.msPainting, s.msPainting);
        QCOMPARE(doc->unsavedStrokes, uint64_t(1));
    }

    void mouseStrokeAddsNoPressure() {
        std::vector<TabletInput> samples = recordedPenStroke();
        // Positions and pressures stay as recorded and only the flag changes, so a pressure sum of
        // 0 can come only from the flag.
        for (TabletInput& t : samples)
            t.isPen = false;
        auto doc = makeDocument();
        auto e = makeEngine();
        test::paintStroke(*doc, *e, samples);
        QCOMPARE(doc->stats.pressureSamples, uint64_t(0));
        // QCOMPARE's fuzzy match for doubles is relative, so against 0.0 only an exact zero
        // passes.
        QCOMPARE(doc->stats.pressureSum, 0.0);
        QVERIFY(doc->stats.distancePx > 100.0);
        QCOMPARE(doc->stats.strokes, uint64_t(1));
    }

    void cancelledStrokeCountsNothing() {
        const PaintStats before = aggregate();
        auto doc = makeDocument();
        auto e = makeEngine();
        test::paintStroke(*doc, *e, recordedPenStroke(), false);
        // Comparing the JSON checks whatever toJsonBytes writes in one go, so no field has to be
        // named here.
        QCOMPARE(doc->stats.toJsonBytes(), PaintStats().toJsonBytes());
        QCOMPARE(aggregate().toJsonBytes(), before.toJsonBytes());
        QCOMPARE(doc->unsavedStrokes, uint64_t(0));
    }

    // kind tells apart the rows the flags can't: plain paint, layer mask and quick mask all have
    // three false flags.
    void strokesThatAddNoColour_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("eraser");
        QTest::addColumn<bool>("smudge");
        QTest::addColumn<bool>("clone");
        // The control row: it must record a colour, or the other rows would pass even if colours
        // were never recorded.
        QTest::newRow("plain paint") << 0 << false << false << false;
        QTest::newRow("eraser") << 1 << true << false << false;
        QTest::newRow("smudge") << 2 << false << true << false;
        QTest::newRow("clone") << 3 << false << false << true;
        QTest::newRow("layer mask") << 4 << false << false << false;
        QTest::newRow("quick mask") << 5 << false << false << false;
    }

    void strokesThatAddNoColour() {
        QFETCH(int, kind);
        QFETCH(bool, eraser);
        QFETCH(bool, smudge);
        QFETCH(bool, clone);
        auto doc = makeDocument();
        auto e = makeEngine();
        e->eraseMode = eraser;
        if (smudge)
            e->settings.blendMethod = BlendMethod::Smudge;
        if (clone) {
            e->settings.cloneStamp = true;
            e->cloneSource = Point2D{10.0f, 10.0f};
            e->cloneSourceSet = true;
        }
        if (kind == 4)
            doc->layers->activeLayer()->ensureMask();
        if (kind == 5)
            doc->enterQuickMask();
        paintTimed(*doc, *e, {sampleAt(40, 40), sampleAt(60, 44), sampleAt(80, 50)});
        const PaintStats& s = doc->stats;
        QCOMPARE(s.strokes, uint64_t(1));
        QCOMPARE(s.colourUses.empty(), kind != 0);
        QCOMPARE(s.colourWeight.empty(), kind != 0);
        QCOMPARE(s.sizeBuckets.at(4), uint64_t(1)); // every stroke has a size
        QCOMPARE(s.eraserStrokes, uint64_t(eraser ? 1 : 0));
        QCOMPARE(s.smudgeStrokes, uint64_t(smudge ? 1 : 0));
        QCOMPARE(s.cloneStrokes, uint64_t(clone ? 1 : 0));
    }

    // Strokes dated 10, 12 and 1 June on one document must leave the first date at 10, 10 and 1
    // June, with the painting counted at the first stroke only.
    void firstDateAndPaintingCountMoveOnce() {
        setStatsClock([] { return QDateTime(QDate(2025, 6, 10), QTime(14, 30)); });
        const uint64_t paintings = StatsStore::instance().paintingCount;
        auto doc = makeDocument();
        auto e = makeEngine();
        test::paintStroke(*doc, *e, {sampleAt(40, 40), sampleAt(60, 40)});
        QCOMPARE(doc->stats.firstStrokeDate, QDate(2025, 6, 10));
        QCOMPARE(StatsStore::instance().paintingCount, paintings + 1);
        setStatsClock([] { return QDateTime(QDate(2025, 6, 12), QTime(9, 0)); });
        test::paintStroke(*doc, *e, {sampleAt(40, 60), sampleAt(60, 60)});
        QCOMPARE(doc->stats.firstStrokeDate, QDate(2025, 6, 10));
        QCOMPARE(StatsStore::instance().paintingCount, paintings + 1);
        // A date later than today (a clock set back) moves to today.
        setStatsClock([] { return QDateTime(QDate(2025, 6, 1), QTime(9, 0)); });
        test::paintStroke(*doc, *e, {sampleAt(40, 80), sampleAt(60, 80)});
        QCOMPARE(doc->stats.firstStrokeDate, QDate(2025, 6, 1));
        QCOMPARE(StatsStore::instance().paintingCount, paintings + 1);
    }

    void brushSizeChanges() {
        auto doc = makeDocument();
        auto e = makeEngine();
        // Returns the document's running total, not this stroke's share, so the second 1 below
        // means that repeating a size adds nothing.
        const auto stroke = [&](float size) {
            e->settings.size = size;
            test::paintStroke(*doc, *e, {sampleAt(40, 40), sampleAt(60, 40)});
            return doc->stats.brushSizeChanges;
        };
        QCOMPARE(stroke(16.0f), uint64_t(0)); // the first stroke sets the reference
        QCOMPARE(stroke(16.005f), uint64_t(0));
        // 16.025 is 0.02 above the last stroke and 0.025 above the first, enough to count, where a
        // change of 0.005 was not.
        QCOMPARE(stroke(16.025f), uint64_t(1));
        QCOMPARE(stroke(16.025f), uint64_t(1));
    }

    // The clock jumps between the last sample and endStroke: all the time must go to 1 January,
    // hour 0, with none left in hour 23.
    void strokeEndingAfterMidnightCountsUnderTheNewDay() {
        auto doc = makeDocument();
        auto e = makeEngine();
        setStatsClock([] { return QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)); });
        doc->beginStroke(*e, sampleAt(40, 40));
        doc->continueStroke(*e, sampleAt(80, 40), 1.0f);
        QTest::qSleep(3);
        setStatsClock([] { return QDateTime(QDate(2026, 1, 1), QTime(0, 0, 1)); });
        doc->commitStrokeBuffer();
        doc->endStroke(*e);
        const PaintStats& s = doc->stats;
        QCOMPARE(s.dayLog.size(), size_t(1));
        QCOMPARE(s.dayLog.begin()->first, QDate(2026, 1, 1));
        QCOMPARE(s.dayLog.begin()->second, s.msPainting);
        QCOMPARE(s.hourHistogram[0], s.msPainting);
        QCOMPARE(s.hourHistogram[23], uint64_t(0));
        QVERIFY(s.msPainting >= 3);
    }

    void twoDocumentsAddUpInTheAggregate() {
        const PaintStats before = aggregate();
        auto a = makeDocument();
        auto b = makeDocument();
        auto e = makeEngine();
        test::paintStroke(*a, *e, recordedPenStroke());
        test::paintStroke(*b, *e, recordedPenStroke(20, 40, 100));
        test::paintStroke(*b, *e, {sampleAt(10, 10), sampleAt(30, 12)});
        QCOMPARE(aggregate().strokes - before.strokes, a->stats.strokes + b->stats.strokes);
        QCOMPARE(aggregate().dabs - before.dabs, a->stats.dabs + b->stats.dabs);
        // The aggregate adds these distances onto an earlier total, so rounding can differ from
        // the documents' own sums; hence the tolerance, where the integer counts must match
        // exactly.
        QVERIFY(std::fabs((aggregate().distancePx - before.distancePx) -
                          (a->stats.distancePx + b->stats.distancePx)) < 1e-6);
        QCOMPARE(b->stats.strokes, uint64_t(2));
    }
};

QTEST_GUILESS_MAIN(TestStrokeStats)
#include "test_stroke_stats.moc"
