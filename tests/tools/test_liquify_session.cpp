// The GL-free half of liquify: the working window rule, the push stepping, the tool-to-shader
// mode mapping, the lift through selection weights with its restore and write-back, the
// history entry and the stroke list.

#include <QTest>

#include <cmath>
#include <cstring>

#include "document/history/history_entry.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "tools/liquify_session.h"

using namespace vesk;

// Lets Rect be stored in a QVariant, which is how QTest data columns carry it. The macro has to
// stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(vesk::Rect)

namespace {

// With 32 pixel tiles the canvas is a grid of 2 x 2 tiles, small enough to compare byte by byte.
constexpr int kS = 64;
constexpr int kTile = 32;

// Reads the whole canvas as tightly packed RGBA, so two states can be compared exactly with one
// vector comparison.
std::vector<uint8_t> canvasBytes(const TiledCanvas& canvas) {
    std::vector<uint8_t> out(size_t(kS * kS * 4));
    canvas.readRect(0, 0, kS, kS, out.data(), kS * 4);
    return out;
}

uint8_t alphaAt(const TiledCanvas& canvas, int x, int y) {
    uint8_t p[4];
    canvas.readRect(x, y, 1, 1, p, 4);
    return p[3];
}

// An opaque orange block over the left half of the top tile row; the rest has no tiles.
std::unique_ptr<TiledCanvas> makeCanvas() {
    // The block covers pixels 4 to 27 on both axes, so it stays inside tile (0, 0) and the canvas
    // starts with exactly one tile. The tile counts in the tests below rely on that.
    auto canvas = std::make_unique<TiledCanvas>(kS, kS, kTile, uint8_t(0));
    for (int y = 4; y < 28; ++y)
        for (int x = 4; x < 28; ++x)
            canvas->setPixel(x, y, Colour{0.9f, 0.5f, 0.1f, 1.0f});
    return canvas;
}

} // namespace

// The slots share no state: each builds the canvas and session it needs, so they can run alone or
// in any order.
class TestLiquifySession : public QObject {
    Q_OBJECT

private slots:
    // The budget is 8192 x 4096 = 33554432 pixels, shared between the targets. A canvas that fits
    // is taken whole; a larger one is scaled down in proportion, centred on the region and then
    // shifted to stay inside the canvas.
    void windowRule_data() {
        QTest::addColumn<int>("W");
        QTest::addColumn<int>("H");
        QTest::addColumn<Rect>("region");
        QTest::addColumn<int>("targets");
        QTest::addColumn<Rect>("window");
        QTest::newRow("fits: the whole canvas")
            << 4000 << 3000 << Rect{10, 10, 5, 5} << 1 << Rect{0, 0, 4000, 3000};
        QTest::newRow("exactly the budget")
            << 8192 << 4096 << Rect{0, 0, 1, 1} << 1 << Rect{0, 0, 8192, 4096};
        // The square root of the budget is 5792.6, cut to 5792. The content's centre is 5000, and
        // 5000 - 2896 gives 2104.
        QTest::newRow("10000 square, centred on the content")
            << 10000 << 10000 << Rect{4000, 4000, 2000, 2000} << 1 << Rect{2104, 2104, 5792, 5792};
        // Half the budget is 16777216 pixels, a square of 4096, and 5000 - 2048 gives 2952.
        QTest::newRow("two targets halve the budget")
            << 10000 << 10000 << Rect{4000, 4000, 2000, 2000} << 2 << Rect{2952, 2952, 4096, 4096};
        QTest::newRow("clamped at the top left")
            << 10000 << 10000 << Rect{0, 0, 10, 10} << 1 << Rect{0, 0, 5792, 5792};
        // Centring would run past the edge, so the window is pushed back to 10000 - 5792 = 4208.
        QTest::newRow("clamped at the bottom right")
            << 10000 << 10000 << Rect{9990, 9990, 10, 10} << 1 << Rect{4208, 4208, 5792, 5792};
        // The scale is sqrt(33554432 / 40000000), about 0.9159, which gives 36635 x 915. The
        // region's centre is (20050, 500); taking off the halves 18317 and 457 leaves (1733, 43).
        QTest::newRow("wide canvas keeps its proportions")
            << 40000 << 1000 << Rect{20000, 0, 100, 1000} << 1 << Rect{1733, 43, 36635, 915};
        QTest::newRow("no canvas") << 0 << 100 << Rect{0, 0, 1, 1} << 1 << Rect{};
    }

    void windowRule() {
        QFETCH(int, W);
        QFETCH(int, H);
        QFETCH(Rect, region);
        QFETCH(int, targets);
        QFETCH(Rect, window);
        const Rect got = liquifyWindow(W, H, region, targets);
        QCOMPARE(got, window);
        // Widened before multiplying, so that an oversized window cannot wrap around to a small
        // product and pass.
        QVERIFY(int64_t(got.width) * got.height <= kLiquifyPixelBudget / targets || got.isEmpty());
    }

    // The ends are distances from the start. Full steps come first and the last one takes the
    // remainder, so the walk finishes exactly on the pointer: 10 in steps of 3 ends with a step of
    // 1.
    void pushSteps_data() {
        QTest::addColumn<double>("length");
        QTest::addColumn<float>("size");
        QTest::addColumn<QList<double>>("ends");
        QTest::newRow("size 40: steps of 3") << 10.0 << 40.0f << QList<double>{3, 6, 9, 10};
        QTest::newRow("small brush: steps of 2") << 5.0 << 8.0f << QList<double>{2, 4, 5};
        QTest::newRow("shorter than a step") << 1.5 << 400.0f << QList<double>{1.5};
        QTest::newRow("no movement") << 0.0 << 40.0f << QList<double>{};
    }

    void pushSteps() {
        QFETCH(double, length);
        QFETCH(float, size);
        QFETCH(QList<double>, ends);
        // Along a diagonal, so both axes are walked.
        const QPointF from(5, 7), unit(0.6, 0.8);
        // The unit vector has length 1 (0.36 + 0.64), so multiplying it by a distance gives a
        // point that far along the path.
        const std::vector<LiquifyPushStep> steps = liquifyPushSteps(from, from + unit * length, size);
        // A mismatch leaves the test here, which keeps the loop from indexing past the expected
        // ends.
        QCOMPARE(int(steps.size()), int(ends.size()));
        QPointF previous = from;
        for (size_t i = 0; i < steps.size(); ++i) {
            const QPointF expected = from + unit * ends[qsizetype(i)];
            QVERIFY(std::hypot(steps[i].end.x() - expected.x(), steps[i].end.y() - expected.y()) < 1e-9);
            // Each step must equal the distance from the previous end, so that the steps add up to
            // the whole movement with no gap or overlap.
            const QPointF step = steps[i].end - previous;
            QVERIFY(std::hypot(step.x() - steps[i].step.x(), step.y() - steps[i].step.y()) < 1e-9);
            previous = steps[i].end;
        }
    }

    // Twirl takes two shader modes, one for each way of turning, so the tools after it map to
    // their own number plus one. In the rows for push and reconstruct, alt makes no difference.
    void shaderModes_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<int>("shader");
        QTest::newRow("push") << 0 << false << 0;
        QTest::newRow("push, alt") << 0 << true << 0;
        QTest::newRow("twirl") << 1 << false << 1;
        QTest::newRow("twirl, alt turns the other way") << 1 << true << 2;
        QTest::newRow("pinch") << 2 << false << 3;
        QTest::newRow("expand") << 3 << false << 4;
        QTest::newRow("crystals") << 4 << false << 5;
        QTest::newRow("edge") << 5 << false << 6;
        QTest::newRow("reconstruct") << 6 << true << 7;
    }

    void shaderModes() {
        QFETCH(int, tool);
        QFETCH(bool, alt);
        QTEST(int(liquifyShaderMode(uint8_t(tool), alt)), "shader");
    }

    // Weight 255 lifts all and clears the canvas, 128 lifts half and leaves the rest, 0 leaves
    // the pixel alone; the write-back composites the (here unwarped) half over the rest.
    void featheredLiftAndWriteBack() {
        auto canvas = makeCanvas();
        Selection selection(kS, kS);
        // Three bands across the block: x 4 to 11 fully selected, 12 to 19 at 128 and 20 to 27
        // unselected. The samples at x 6, 14 and 24 take one pixel from each.
        selection.fillRect(4, 4, 8, 24, 255);
        selection.fillRect(12, 4, 8, 24, 128);
        LiquifySession session;
        const Rect window{0, 0, kS, kS};
        QVERIFY(session.takeSnapshot(*canvas, &selection, window));
        const QImage& snap = session.snapshot();
        QCOMPARE(snap.size(), QSize(kS, kS));
        QCOMPARE(snap.pixelColor(6, 10).alpha(), 255);
        QCOMPARE(snap.pixelColor(14, 10).alpha(), 128);
        QCOMPARE(snap.pixelColor(14, 10).red(), 230); // colour kept as it was
        QCOMPARE(snap.pixelColor(24, 10).alpha(), 0);
        QCOMPARE(alphaAt(*canvas, 6, 10), uint8_t(0));
        QCOMPARE(alphaAt(*canvas, 14, 10), uint8_t(127));
        QCOMPARE(alphaAt(*canvas, 24, 10), uint8_t(255));
        // Four tile positions under the window, one of them present.
        QCOMPARE(int(session.savedTiles().size()), 4);
        // Positions without a tile are recorded too, marked as not present. That is what lets a
        // restore tell which tiles have to go again.
        int present = 0;
        for (const TileRecord& r : session.savedTiles())
            present += r.present ? 1 : 0;
        QCOMPARE(present, 1);

        // Handing the snapshot back unchanged stands for a session without any warp.
        session.writeBack(*canvas, snap);
        QCOMPARE(alphaAt(*canvas, 6, 10), uint8_t(255));
        const double a = 128.0 / 255.0, d = 127.0 / 255.0;
        // Source-over does not bring two halves back to full: 0.498 * 0.498 + 0.502 is about 0.75,
        // so the alpha is 191 and not 255.
        QCOMPARE(int(alphaAt(*canvas, 14, 10)), int(std::lround(((1 - a) * d + a) * 255.0)));
        QCOMPARE(alphaAt(*canvas, 24, 10), uint8_t(255));
        QCOMPARE(canvas->tileCount(), size_t(1)); // nothing landed where there were no tiles
    }

    void restoreIsExact() {
        auto canvas = makeCanvas();
        const std::vector<uint8_t> before = canvasBytes(*canvas);
        LiquifySession session;
        QVERIFY(session.takeSnapshot(*canvas, nullptr, Rect{0, 0, kS, kS}));
        // Proves that the lift changed the canvas; otherwise the comparison after the restore
        // would pass without testing anything.
        QVERIFY(canvasBytes(*canvas) != before);
        // Something lands in a tile that did not exist before the session.
        canvas->setPixel(50, 50, Colour{0.2f, 0.3f, 0.4f, 1.0f});
        QCOMPARE(canvas->tileCount(), size_t(2));
        session.restore(*canvas);
        QCOMPARE(canvasBytes(*canvas), before);
        // The tile at (1, 1) has to be removed, not just cleared. The count and the lookup check
        // this, since pixel bytes alone need not show the difference.
        QCOMPARE(canvas->tileCount(), size_t(1));
        QVERIFY(canvas->findTile(1, 1) == nullptr);
    }

    void emptyWindowLiftsNothing() {
        auto canvas = makeCanvas();
        const std::vector<uint8_t> before = canvasBytes(*canvas);
        LiquifySession session;
        // The return value reports that there is nothing to work on, and neither the canvas nor
        // the saved tiles may have changed by then.
        QVERIFY(!session.takeSnapshot(*canvas, nullptr, Rect{}));
        QCOMPARE(canvasBytes(*canvas), before);
        QVERIFY(session.savedTiles().empty());
    }

    void historyEntryCarriesTheBeforeState() {
        auto canvas = makeCanvas();
        LiquifySession session;
        session.targetCode = 3;
        // 40 pixels reach past the tile border at 32, so the window touches all four tile
        // positions although it does not cover the canvas.
        QVERIFY(session.takeSnapshot(*canvas, nullptr, Rect{0, 0, 40, 40}));
        // Counted before the entry is made, so the comparison holds whether the records are copied
        // or moved into it.
        const size_t saved = session.savedTiles().size();
        const std::unique_ptr<HistoryEntry> entry = session.makeHistoryEntry(7);
        QCOMPARE(entry->label, std::string("Liquify"));
        QCOMPARE(entry->kind, HistoryEntryKind::TileStep);
        QCOMPARE(entry->target, 3);
        QCOMPARE(entry->groupId, uint32_t(7));
        QCOMPARE(entry->tiles.size(), saved);
    }

    void strokeList() {
        LiquifySession s;
        QVERIFY(!s.hasEdits());
        for (int i = 0; i < 3; ++i) {
            s.startStroke();
            s.currentStroke.push_back(LiquifyDab{0, float(i), 0, 5, 1, 1, 0, 0});
            // In the first round no stroke has been closed yet, so the dab in the open stroke must
            // already count as an edit.
            QVERIFY(s.hasEdits());
            s.closeStroke();
        }
        QCOMPARE(int(s.strokes.size()), 3);
        QCOMPARE(s.historyPosition, 3);
        // A stroke without dabs adds nothing.
        s.startStroke();
        s.closeStroke();
        QCOMPARE(int(s.strokes.size()), 3);
        // Back one, then a new stroke: the third is dropped.
        s.historyPosition = 2;
        // The strokes past historyPosition are dropped on starting, not on closing, which is why
        // the size is already 2 before the new dab is added.
        s.startStroke();
        QCOMPARE(int(s.strokes.size()), 2);
        s.currentStroke.push_back(LiquifyDab{1, 9, 9, 5, 1, 0, 0, 0});
        s.closeStroke();
        QCOMPARE(int(s.strokes.size()), 3);
        // No earlier dab used the value 9, so this is the new stroke and not the dropped third
        // one.
        QCOMPARE(s.strokes[2].front().centreX, 9.0f);
        QCOMPARE(s.historyPosition, 3);
    }

    // What the user chose for the brush and the mesh display survives. What belongs to one session
    // goes: the active flag, the target (back to -1) and the strokes, together with the position
    // that counts them.
    void resetKeepsTheToolSettings() {
        LiquifySession s;
        s.mode = 3;
        s.size = 77;
        s.strength = 0.3f;
        s.showMesh = true;
        s.active = true;
        s.targetCode = 5;
        s.strokes.push_back({LiquifyDab{}});
        s.historyPosition = 1;
        s.resetKeepingSettings();
        QCOMPARE(s.mode, uint8_t(3));
        QCOMPARE(s.size, 77.0f);
        QCOMPARE(s.strength, 0.3f);
        QVERIFY(s.showMesh);
        QVERIFY(!s.active);
        QCOMPARE(s.targetCode, -1);
        QVERIFY(s.strokes.empty());
        QCOMPARE(s.historyPosition, 0);
    }
};

QTEST_MAIN(TestLiquifySession)
#include "test_liquify_session.moc"
