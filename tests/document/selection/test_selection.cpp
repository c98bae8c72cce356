#include "document/selection/selection.h"
#include "document/selection/selection_shape_clip.h"
#include "document/tiles/tiled_canvas.h"

#include <QFloat16>

#include <QtTest>

#include <cmath>
#include <functional>
#include <random>
#include <utility>

using namespace vesk;

Q_DECLARE_METATYPE(vesk::SelectionMode)

namespace {

using Inside = std::function<bool(int x, int y)>;

// A selection whose bytes are all different, so every kept or lost byte shows.
Selection patterned(int w, int h, uint32_t seed = 7) {
    Selection s(w, h);
    std::mt19937 rng(seed);
    for (auto& b : s.mutableMask())
        b = uint8_t(1 + rng() % 255);
    s.markChanged();
    return s;
}

// Even-odd ray casting of a point against a closed polygon: the independent reference for
// polygons whose edges never pass through a tested point.
bool pointInPolygon(const std::vector<Point2D>& poly, double px, double py) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

bool inEllipse(int x, int y, int w, int h, int j, int i) {
    const float rx = float(w) / 2.0f, ry = float(h) / 2.0f;
    const float nx = (float(j) + 0.5f - (float(x) + rx)) / rx;
    const float ny = (float(i) + 0.5f - (float(y) + ry)) / ry;
    return nx * nx + ny * ny <= 1.0f;
}

// What a shape by mode should leave, byte by byte, given the bytes before and the clip.
uint8_t expectedByte(SelectionMode mode, bool inside, uint8_t before, uint8_t clip) {
    switch (mode) {
    case SelectionMode::Replace:
        return inside ? multiplyCoverage(255, clip) : 0;
    case SelectionMode::Add:
        return inside ? multiplyCoverage(255, clip) : before;
    case SelectionMode::Subtract:
        return inside ? 0 : before;
    case SelectionMode::Intersect:
        return inside ? before : 0;
    }
    return 0;
}

std::vector<uint8_t> rowOf(const Selection& s, int y) {
    return {s.mask().begin() + y * s.width(), s.mask().begin() + (y + 1) * s.width()};
}

const std::vector<Point2D> kStar = {
    {20.3f, 1.2f}, {31.7f, 36.1f}, {2.4f, 14.6f}, {38.2f, 14.9f}, {8.6f, 36.3f}};
const std::vector<Point2D> kTriangle = {{2.3f, 1.2f}, {37.7f, 5.1f}, {6.4f, 33.8f}};

// A 40 x 24 canvas in tiles of 16 (three columns, two rows of cells, the last ones cut short)
// with tiles at (0, 0) and (2, 1) only, every pixel a different colour and alpha.
std::unique_ptr<TiledCanvas> twoTileCanvas() {
    auto canvas = std::make_unique<TiledCanvas>(40, 24, 16, 0);
    for (const auto& [tx, ty] : {std::pair{0, 0}, std::pair{2, 1}}) {
        uint8_t* p = canvas->tileAt(tx, ty)->pixelsForWrite();
        for (int i = 0; i < 16 * 16; ++i) {
            p[i * 4 + 0] = uint8_t(i * 7);
            p[i * 4 + 1] = uint8_t(255 - i * 3);
            p[i * 4 + 2] = uint8_t(i * 13 + 5);
            p[i * 4 + 3] = uint8_t(i * 11 + 1);
        }
    }
    return canvas;
}

// The byte a mode leaves from mask byte m and incoming value v, written out from the rules.
uint8_t modeRule(SelectionMode mode, uint8_t m, uint8_t v) {
    switch (mode) {
    case SelectionMode::Replace:
        return v;
    case SelectionMode::Add:
        return std::max(m, v);
    case SelectionMode::Subtract:
        return uint8_t(((255 - v) * m + 127) / 255);
    case SelectionMode::Intersect:
        return uint8_t((v * m + 127) / 255);
    }
    return 0;
}

} // namespace

class TestSelection : public QObject {
    Q_OBJECT

private slots:
    void constructionAndWholeMask() {
        Selection s(8, 4);
        QCOMPARE(s.mask().size(), size_t(32));
        QCOMPARE(s.revision(), uint64_t(0));
        QVERIFY(!s.isDirty());
        QVERIFY(!s.emptinessKnown());
        QVERIFY(s.isEmpty());
        QVERIFY(s.emptinessKnown());
        QCOMPARE(s.bounds(), Rect{});

        s.selectAll();
        QCOMPARE(s.revision(), uint64_t(1));
        QVERIFY(s.isDirty());
        QCOMPARE(s.dirtyRect(), (Rect{0, 0, 8, 4}));
        QVERIFY(!s.isEmpty());
        QCOMPARE(s.bounds(), (Rect{0, 0, 8, 4}));
        QVERIFY(std::all_of(s.mask().begin(), s.mask().end(), [](uint8_t b) { return b == 255; }));

        s.clear();
        QVERIFY(s.emptinessKnown());
        QVERIFY(s.isEmpty());
        QCOMPARE(s.revision(), uint64_t(2));

        // A byte in the tail after the last whole word of eight is still found.
        Selection odd(3, 3);
        odd.mutableMask()[8] = 1;
        odd.markChanged();
        QVERIFY(!odd.isEmpty());
        QCOMPARE(odd.bounds(), (Rect{2, 2, 1, 1}));

        Selection none(0, 5);
        QVERIFY(!none.hasBytes());
        QVERIFY(none.isEmpty());
        none.selectAll();
        QVERIFY(none.isEmpty());
        none.fillRect(0, 0, 5, 5, 255);
        none.combine(kTriangle, SelectionMode::Intersect);
        QVERIFY(none.mask().empty());
    }

    void modifiers() {
        QCOMPARE(selectionModeFromModifiers(false, false), SelectionMode::Replace);
        QCOMPARE(selectionModeFromModifiers(true, false), SelectionMode::Add);
        QCOMPARE(selectionModeFromModifiers(false, true), SelectionMode::Subtract);
        QCOMPARE(selectionModeFromModifiers(true, true), SelectionMode::Intersect);
    }

    void boundsOfScatteredBytes() {
        Selection s(50, 40);
        s.mutableMask()[size_t(7) * 50 + 30] = 9;
        s.mutableMask()[size_t(20) * 50 + 4] = 1;
        s.mutableMask()[size_t(33) * 50 + 12] = 255;
        s.markChanged();
        QCOMPARE(s.bounds(), (Rect{4, 7, 27, 27}));
    }

    void fillRectClipsAndSkipsOutside() {
        Selection s(10, 10);
        s.fillRect(-5, 8, 8, 100, 200);
        QCOMPARE(s.bounds(), (Rect{0, 8, 3, 2}));
        QCOMPARE(s.at(2, 9), uint8_t(200));
        QCOMPARE(s.at(3, 9), uint8_t(0));
        const uint64_t rev = s.revision();
        s.fillRect(10, 0, 5, 5, 255);
        s.fillRect(-6, -6, 6, 6, 255);
        s.fillRect(2, 2, 0, 5, 255);
        s.fillRect(INT32_MAX - 1, 0, INT32_MAX, 5, 255); // must not overflow into the canvas
        QCOMPARE(s.revision(), rev);
        s.fillRect(0, 0, 10, 10, 0);
        QVERIFY(s.isEmpty());
    }

    void fillEllipseTestsPixelCentres() {
        Selection s(24, 20);
        s.fillEllipse(3, 2, 17, 13, 255);
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 24; ++j)
                QCOMPARE(s.at(j, i) == 255, inEllipse(3, 2, 17, 13, j, i));
        // Outside the canvas: no byte changes, but the selection is marked changed.
        Selection t(10, 10);
        const uint64_t rev = t.revision();
        t.fillEllipse(20, 20, 5, 5, 255);
        QVERIFY(t.revision() > rev);
        QVERIFY(t.isEmpty());
    }

    void fillPolygonEvenOdd_data() {
        QTest::addColumn<int>("shape");
        QTest::newRow("triangle") << 0;
        QTest::newRow("self-crossing star") << 1;
    }
    void fillPolygonEvenOdd() {
        QFETCH(int, shape);
        const std::vector<Point2D>& poly = shape == 0 ? kTriangle : kStar;
        Selection s(40, 40);
        s.fillPolygon(poly, 255);
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j)
                QVERIFY2((s.at(j, i) == 255) == pointInPolygon(poly, j, i + 0.5),
                         qPrintable(QString("pixel %1,%2").arg(j).arg(i)));
        if (shape == 1) // the star's centre is crossed twice: even-odd leaves it out
            QCOMPARE(s.at(20, 19), uint8_t(0));
    }

    void fillPolygonIntegerCrossingsIncludeBothEnds() {
        // Crossings land exactly on columns 2 and 10 in every row: both columns are in.
        Selection s(16, 16);
        s.fillPolygon({{2, 1}, {10, 1}, {10, 6}, {2, 6}}, 255);
        QCOMPARE(s.bounds(), (Rect{2, 1, 9, 5}));
        // A triangle whose right edge crosses row 2 (y = 2.5) at exactly x = 6, and its left
        // edge at 0.75.
        Selection t(16, 16);
        t.fillPolygon({{1, 0.5f}, {8, 0.5f}, {0, 8.5f}}, 255);
        QCOMPARE(rowOf(t, 2),
                 (std::vector<uint8_t>{0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }

    void fillPolygonDegenerateInputs() {
        Selection s(10, 10);
        s.fillPolygon({{0, 0}, {9, 9}}, 255);
        QCOMPARE(s.revision(), uint64_t(0)); // two points: no change at all
        s.fillPolygon({{100, 100}, {120, 100}, {110, 130}}, 255);
        QCOMPARE(s.revision(), uint64_t(1)); // outside: nothing written, still marked
        QVERIFY(s.isEmpty());
        s.fillPolygon({{NAN, 0}, {5, NAN}, {INFINITY, 3}, {-1e30f, 1e30f}}, 255);
        s.fillPolygon({{-1e30f, -1e30f}, {1e30f, -1e30f}, {1e30f, 1e30f}, {-1e30f, 1e30f}}, 255);
        QCOMPARE(s.bounds(), (Rect{0, 0, 10, 10}));
    }

    void shapeByMode_data() {
        QTest::addColumn<int>("shape");
        QTest::addColumn<SelectionMode>("mode");
        QTest::addColumn<bool>("round");
        const char* shapes[] = {"rect", "ellipse", "star", "rect off canvas"};
        const char* modes[] = {"replace", "add", "subtract", "intersect"};
        for (int sh = 0; sh < 4; ++sh)
            for (int m = 0; m < 4; ++m)
                for (int r = 0; r < 2; ++r)
                    QTest::addRow("%s %s%s", shapes[sh], modes[m], r ? " round" : "")
                        << sh << SelectionMode(m) << bool(r);
    }
    void shapeByMode() {
        QFETCH(int, shape);
        QFETCH(SelectionMode, mode);
        QFETCH(bool, round);
        const int w = 40, h = 38;
        Selection s = patterned(w, h);
        s.setShapeClip(selectionclip::forCanvas(w, h, round ? CanvasShape::Round : CanvasShape::Rectangle));
        const std::vector<uint8_t> before = s.mask();
        Inside inside;
        switch (shape) {
        case 0:
            s.combineRect(5, 7, 20, 26, mode);
            inside = [](int x, int y) { return x >= 5 && x < 25 && y >= 7 && y < 33; };
            break;
        case 1:
            s.combineEllipse(-6, 3, 30, 41, mode);
            inside = [](int x, int y) { return inEllipse(-6, 3, 30, 41, x, y); };
            break;
        case 2:
            s.combine(kStar, mode);
            inside = [](int x, int y) { return pointInPolygon(kStar, x, y + 0.5); };
            break;
        default:
            s.combineRect(50, 50, 10, 10, mode);
            inside = [](int, int) { return false; };
            break;
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * w + x;
                const uint8_t clip = s.hasShapeClip() ? s.shapeClip()[i] : 255;
                const uint8_t want = expectedByte(mode, inside(x, y), before[i], clip);
                QVERIFY2(
                    s.mask()[i] == want,
                    qPrintable(QString("pixel %1,%2: %3, want %4").arg(x).arg(y).arg(s.mask()[i]).arg(want)));
            }
        }
    }

    void intersectKeepsOnlyTheInside() {
        // Shift and Alt with a rectangle over part of a selection: only that part stays.
        Selection s(30, 30);
        s.fillRect(0, 0, 15, 30, 180);
        s.combineRect(10, 10, 10, 10, SelectionMode::Intersect);
        QCOMPARE(s.bounds(), (Rect{10, 10, 5, 10}));
        QCOMPARE(s.at(12, 12), uint8_t(180));
        QCOMPARE(s.at(17, 12), uint8_t(0)); // not added, as a plain add would have
        QVERIFY(!s.emptinessKnown());
        // The lasso's entry intersects the same way.
        Selection t(30, 30);
        t.fillRect(0, 0, 15, 30, 180);
        t.combine({{9.7f, 9.7f}, {19.7f, 9.7f}, {19.7f, 19.7f}, {9.7f, 19.7f}}, SelectionMode::Intersect);
        QCOMPARE(t.bounds(), (Rect{10, 10, 5, 10}));
        // Too few points is no shape: intersect then changes nothing, replace deselects.
        const uint64_t rev = t.revision();
        t.combine({{1, 1}, {5, 5}}, SelectionMode::Intersect);
        QCOMPARE(t.revision(), rev);
        t.combine({{1, 1}, {5, 5}}, SelectionMode::Replace);
        QVERIFY(t.isEmpty());
    }

    // A selection costs nothing until it is written: a canvas of 65536 x 65536 pixels would
    // otherwise take 4 GiB at once, and its round clip as much again.
    void bytesAreMadeWhenFirstWritten() {
        Selection big(65536, 65536);
        big.setShapeClipFor(CanvasShape::Round);
        QVERIFY(!big.bytesMade());
        QVERIFY(big.hasBytes());
        QVERIFY(big.hasShapeClip());
        QVERIFY(big.isEmpty());
        QCOMPARE(big.at(40000, 40000), uint8_t(0));
        QCOMPARE(big.bounds(), Rect{});
        big.clear();
        big.translate(5, 5);
        big.refreshClip();
        QVERIFY(!big.bytesMade());

        // Once written, a small one behaves as if it always had its bytes, clip included.
        Selection round(40, 30);
        round.setShapeClipFor(CanvasShape::Round);
        QVERIFY(!round.bytesMade());
        round.selectAll();
        QVERIFY(round.bytesMade());
        QCOMPARE(round.mask(), selectionclip::forCanvas(40, 30, CanvasShape::Round));
        Selection plain(40, 30);
        plain.fillRect(2, 3, 4, 5, 200);
        QCOMPARE(plain.bounds(), (Rect{2, 3, 4, 5}));
        QCOMPARE(plain.at(3, 4), uint8_t(200));
        // A read of the bytes makes them, all 0.
        Selection read(8, 4);
        QCOMPARE(read.mask(), std::vector<uint8_t>(32, 0));
        QVERIFY(read.bytesMade());
    }

    // Select All, Deselect and invert on a canvas of 30000 x 30000 pixels make no bytes (they
    // would take 900 MB): every byte reads one value, the questions answer from it and the
    // undo copy is that value alone. Steps that find nothing to change make none either.
    void wholeValueOnAHugeCanvas() {
        Selection big(30000, 30000);
        big.selectAll();
        QVERIFY(!big.bytesMade());
        QCOMPARE(big.wholeValue(), uint8_t(255));
        QVERIFY(!big.isEmpty());
        QCOMPARE(big.at(29999, 17), uint8_t(255));
        QCOMPARE(big.at(30000, 17), uint8_t(0));
        QCOMPARE(big.bounds(), (Rect{0, 0, 30000, 30000}));
        QVERIFY(selectionHasPixels(&big));
        const SelectionCopy all = big.compactCopy();
        QVERIFY(all.bytes.empty());
        QCOMPARE(all.wholeValue, int16_t(255));
        QVERIFY(!big.differsFromCopy(all));

        // Adding to everything, taking from nothing, intersecting nothing: no bytes.
        big.combineRect(100, 100, 5000, 5000, SelectionMode::Add);
        big.combine({{10, 10}, {20000, 500}, {700, 9000}}, SelectionMode::Add);
        big.fillRect(0, 0, 30000, 30000, 255);
        QVERIFY(!big.bytesMade());
        big.invert();
        QVERIFY(!big.bytesMade());
        QVERIFY(big.isEmpty());
        QCOMPARE(big.bounds(), Rect{});
        QVERIFY(big.differsFromCopy(all));
        big.combineEllipse(0, 0, 800, 800, SelectionMode::Subtract);
        big.combine({{10, 10}, {20000, 500}, {700, 9000}}, SelectionMode::Intersect);
        big.translate(40, 40);
        QVERIFY(!big.bytesMade());
        big.selectAll();
        big.clear();
        QVERIFY(!big.bytesMade());
        QVERIFY(big.isEmpty());

        // Select All drops bytes it had; a step that needs them makes them of the whole value.
        Selection small(20, 10);
        small.fillRect(2, 2, 3, 3, 90);
        QVERIFY(small.bytesMade());
        small.selectAll();
        QVERIFY(!small.bytesMade());
        small.combineRect(0, 0, 4, 4, SelectionMode::Subtract);
        QVERIFY(small.bytesMade());
        QCOMPARE(small.at(3, 3), uint8_t(0));
        QCOMPARE(small.at(4, 4), uint8_t(255));
        QCOMPARE(small.compactCopy().wholeValue, int16_t(-1));
        QCOMPARE(small.compactCopy().bytes, small.mask());
        QVERIFY(Selection(0, 3).compactCopy().empty());
    }

    // The same steps on a selection that holds a whole value and on one whose bytes were
    // made from the start and written pixel by pixel (the reference) give the same bytes,
    // the same emptiness and bounds, on a plain and on a round canvas.
    void wholeValueGivesTheSameBytes_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("round");
        const std::pair<const char*, const char*> rows[] = {
            {"select all", "A"},
            {"select all, invert", "AI"},
            {"invert nothing", "I"},
            {"invert twice", "II"},
            {"select all, add a lasso", "AL"},
            {"select all, subtract a lasso", "AS"},
            {"select all, intersect a lasso", "AX"},
            {"subtract and intersect nothing", "SX"},
            {"select all, replace by a lasso", "AR"},
            {"select all, deselect, add a rectangle", "ADM"},
            {"invert, subtract an ellipse, invert", "IEI"},
            {"select all, move", "AT"},
            {"select all, larger canvas", "AC"},
            {"select all, scaled", "AZ"},
            {"select all, fill a rectangle", "AF"},
            {"lasso, select all, invert", "LAI"},
            {"select all, then a round clip", "AP"},
            {"select all, clip refreshed", "AU"},
        };
        for (const auto& [name, steps] : rows) {
            QTest::addRow("%s, plain", name) << QString::fromLatin1(steps) << false;
            QTest::addRow("%s, round", name) << QString::fromLatin1(steps) << true;
        }
    }

    void wholeValueGivesTheSameBytes() {
        QFETCH(QString, steps);
        QFETCH(bool, round);
        constexpr int kW = 48, kH = 36;
        const std::vector<Point2D> lasso{{5.5f, 3.2f}, {40.1f, 9.7f}, {30.4f, 33.3f}, {2.2f, 25.8f}};
        Selection whole(kW, kH);
        Selection reference(kW, kH);
        reference.mutableMask(); // bytes from the start, all 0
        if (round) {
            whole.setShapeClipFor(CanvasShape::Round);
            reference.setShapeClipFor(CanvasShape::Round);
        }
        const auto both = [&](const std::function<void(Selection&)>& step) {
            step(whole);
            step(reference);
        };
        for (const QChar c : steps) {
            switch (c.toLatin1()) {
            case 'A':
                whole.selectAll();
                reference.fillRect(0, 0, reference.width(), reference.height(), 255);
                break;
            case 'D':
                whole.clear();
                reference.fillRect(0, 0, reference.width(), reference.height(), 0);
                break;
            case 'I':
                whole.invert();
                for (uint8_t& b : reference.mutableMask())
                    b = uint8_t(255 - b);
                reference.applyShapeClip(0, 0, reference.width(), reference.height());
                reference.markChanged();
                break;
            case 'L':
                both([&](Selection& s) { s.combine(lasso, SelectionMode::Add); });
                break;
            case 'S':
                both([&](Selection& s) { s.combine(lasso, SelectionMode::Subtract); });
                break;
            case 'X':
                both([&](Selection& s) { s.combine(lasso, SelectionMode::Intersect); });
                break;
            case 'R':
                both([&](Selection& s) { s.combine(lasso, SelectionMode::Replace); });
                break;
            case 'E':
                both([&](Selection& s) { s.combineEllipse(8, 4, 30, 20, SelectionMode::Subtract); });
                break;
            case 'M':
                both([&](Selection& s) { s.combineRect(3, 4, 20, 11, SelectionMode::Add); });
                break;
            case 'T':
                both([&](Selection& s) { s.translate(3, -2); });
                break;
            case 'C':
                both([&](Selection& s) { s.resizeCanvas(kW + 6, kH + 4, 2, 1); });
                break;
            case 'Z':
                both([&](Selection& s) { s.resize(31, 50, 1); });
                break;
            case 'F':
                both([&](Selection& s) { s.fillRect(5, 5, 10, 8, 255); });
                break;
            case 'P':
                both([&](Selection& s) { s.setShapeClipFor(CanvasShape::Round); });
                break;
            case 'U':
                both([&](Selection& s) { s.refreshClip(); });
                break;
            }
        }
        QCOMPARE(whole.isEmpty(), reference.isEmpty());
        QCOMPARE(whole.bounds(), reference.bounds());
        QCOMPARE(whole.at(20, 20), reference.at(20, 20));
        QVERIFY(!whole.differsFrom(reference.snapshot()));
        QCOMPARE(whole.mask(), reference.mask());
    }

    void roundClipBytes() {
        QVERIFY(selectionclip::forCanvas(10, 10, CanvasShape::Rectangle).empty());
        QVERIFY(selectionclip::forCanvas(0, 10, CanvasShape::Round).empty());
        const std::vector<uint8_t> clip = selectionclip::forCanvas(10, 10, CanvasShape::Round);
        QCOMPARE(clip.size(), size_t(100));
        QCOMPARE(std::vector<uint8_t>(clip.begin(), clip.begin() + 10),
                 (std::vector<uint8_t>{0, 0, 90, 195, 254, 254, 195, 90, 0, 0}));
        QCOMPARE(std::vector<uint8_t>(clip.begin() + 10, clip.begin() + 20),
                 (std::vector<uint8_t>{0, 140, 255, 255, 255, 255, 255, 255, 140, 0}));
    }

    void roundCanvasSelectAllAndTranslate() {
        Selection s(20, 20);
        s.setShapeClip(selectionclip::forCanvas(20, 20, CanvasShape::Round));
        s.selectAll();
        QCOMPARE(s.at(0, 0), uint8_t(0));
        QCOMPARE(s.at(19, 19), uint8_t(0));
        QCOMPARE(s.at(10, 10), uint8_t(255));
        QCOMPARE(s.mask(), s.shapeClip()); // the soft edge is the clip itself
        s.translate(8, 8);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const size_t i = size_t(y) * 20 + x;
                const uint8_t moved = (x >= 8 && y >= 8) ? s.shapeClip()[size_t(y - 8) * 20 + (x - 8)] : 0;
                QCOMPARE(s.mask()[i], multiplyCoverage(moved, s.shapeClip()[i]));
            }
        QCOMPARE(s.at(19, 19), uint8_t(0)); // moved into the corner, cleared by the clip
    }

    void shapeClipTouchesOnlyWrittenBytes() {
        // A soft edge already clipped keeps its value when a shape whose bounding box covers it
        // is added elsewhere: the clip goes into the bytes the shape writes, not again into
        // the bytes it leaves alone.
        Selection s(20, 20);
        s.setShapeClip(selectionclip::forCanvas(20, 20, CanvasShape::Round));
        s.selectAll();
        const std::vector<uint8_t> edge = s.mask();
        s.combineEllipse(0, 0, 20, 20, SelectionMode::Add);
        s.combine({{0, 0}, {3, 0}, {0, 3}}, SelectionMode::Add);
        QCOMPARE(s.mask(), edge);
    }

    void setShapeClipOfWrongLength() {
        Selection s = patterned(6, 5);
        s.setShapeClip(selectionclip::forCanvas(6, 5, CanvasShape::Round));
        QVERIFY(s.hasShapeClip());
        const std::vector<uint8_t> before = s.mask();
        const uint64_t rev = s.revision();
        s.setShapeClip(std::vector<uint8_t>(29, 0));
        QVERIFY(!s.hasShapeClip());
        QCOMPARE(s.mask(), before);
        QCOMPARE(s.revision(), rev);
        s.refreshClip(); // without a clip: nothing
        QCOMPARE(s.revision(), rev);
        s.setShapeClip({});
        QCOMPARE(s.revision(), rev);
    }

    void translate_data() {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::newRow("right down") << 3 << 2;
        QTest::newRow("left up") << -4 << -1;
        QTest::newRow("rows only") << 0 << 5;
        QTest::newRow("columns only") << -2 << 0;
        QTest::newRow("width") << 12 << 0;
        QTest::newRow("past width") << -500 << 1;
        QTest::newRow("past height") << 1 << 9;
        QTest::newRow("extreme") << INT32_MIN << INT32_MAX;
    }
    void translate() {
        QFETCH(int, dx);
        QFETCH(int, dy);
        const int w = 12, h = 9;
        Selection s = patterned(w, h);
        const std::vector<uint8_t> before = s.mask();
        const uint64_t rev = s.revision();
        s.translate(dx, dy);
        QVERIFY(s.revision() > rev);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int64_t sx = int64_t(x) - dx, sy = int64_t(y) - dy;
                const uint8_t want =
                    (sx >= 0 && sy >= 0 && sx < w && sy < h) ? before[size_t(sy) * w + sx] : 0;
                QCOMPARE(s.at(x, y), want);
            }
    }

    void translateByNothing() {
        Selection s = patterned(5, 5);
        const uint64_t rev = s.revision();
        s.translate(0, 0);
        QCOMPARE(s.revision(), rev);
    }

    void resize() {
        Selection empty(10, 10);
        empty.setShapeClip(selectionclip::forCanvas(10, 10, CanvasShape::Round));
        empty.resize(30, 20, 1);
        QCOMPARE(empty.width(), 30);
        QCOMPARE(empty.mask().size(), size_t(600));
        QVERIFY(!empty.hasShapeClip());
        QVERIFY(empty.emptinessKnown());
        QVERIFY(empty.isEmpty());
        QCOMPARE(empty.dirtyRect(), (Rect{0, 0, 30, 20}));

        Selection same = patterned(7, 7);
        const uint64_t rev = same.revision();
        same.resize(7, 7, 1);
        same.resize(0, 7, 1);
        QCOMPARE(same.revision(), rev);

        // Nearest neighbour doubles every byte exactly.
        Selection s = patterned(5, 4);
        const std::vector<uint8_t> before = s.mask();
        s.resize(10, 8, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                QCOMPARE(s.at(x, y), before[size_t(y / 2) * 5 + x / 2]);

        // Smooth: exactly the size asked for, aspect ratio ignored, a flat area stays flat.
        Selection f(13, 7);
        f.fillRect(0, 0, 13, 7, 200);
        f.resize(41, 3, 1);
        QCOMPARE(f.mask().size(), size_t(123));
        QVERIFY(std::all_of(f.mask().begin(), f.mask().end(), [](uint8_t b) { return b == 200; }));
    }

    void resizeCanvasWithOffset() {
        Selection s = patterned(6, 4);
        const std::vector<uint8_t> before = s.mask();
        s.setShapeClip(std::vector<uint8_t>(24, 255));
        s.resizeCanvas(5, 6, -2, 1);
        QVERIFY(!s.hasShapeClip());
        QCOMPARE(s.width(), 5);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 5; ++x) {
                const int sx = x + 2, sy = y - 1;
                const uint8_t want = (sx < 6 && sy >= 0 && sy < 4) ? before[size_t(sy) * 6 + sx] : 0;
                QCOMPARE(s.at(x, y), want);
            }
    }

    void transformThroughAWarp() {
        Selection s(20, 20);
        s.fillRect(4, 4, 6, 6, 255);
        s.mutableMask()[size_t(4) * 20 + 4] = 77;
        // A warp that moves the source image 3 pixels right and 1 down.
        s.transform(QRectF(3.5, 3.5, 8.2, 8.2), [](const QImage& img) {
            return SelectionWarpResult{img, QPoint(6, 4)};
        });
        // The source image started at (3, 3) and is 9 x 9: pixel (4, 4) lands on (7, 5).
        QCOMPARE(s.at(7, 5), uint8_t(77));
        QCOMPARE(s.bounds(), (Rect{7, 5, 6, 6}));
        const std::vector<uint8_t> kept = s.mask();
        const uint64_t rev = s.revision();
        s.transform(QRectF(0, 0, 5, 5), [](const QImage&) { return SelectionWarpResult{}; });
        QCOMPARE(s.mask(), kept);
        QCOMPARE(s.revision(), rev);
    }

    void snapshotsAndDifferences() {
        Selection s = patterned(4, 4);
        std::vector<uint8_t> before = s.snapshot();
        QVERIFY(!s.differsFrom(before));
        s.fillRect(0, 0, 1, 1, 0);
        QVERIFY(s.differsFrom(before));
        QVERIFY(!s.differsFrom({}));
        QVERIFY(!s.differsFrom(std::vector<uint8_t>(15, 0)));
        QVERIFY(Selection(0, 0).snapshot().empty());
        QVERIFY(!s.restoreMask(std::vector<uint8_t>(3)));
        QVERIFY(s.restoreMask(before));
        QVERIFY(!s.differsFrom(before));
    }

    void documentQuestions() {
        QVERIFY(!selectionHasPixels(nullptr));
        QCOMPARE(selectionBoundsInCanvas(nullptr, 30, 20), (Rect{0, 0, 30, 20}));
        Selection s(30, 20);
        QVERIFY(!selectionHasPixels(&s));
        QCOMPARE(selectionBoundsInCanvas(&s, 30, 20), (Rect{0, 0, 30, 20}));
        s.fillRect(25, 5, 10, 3, 255);
        QVERIFY(selectionHasPixels(&s));
        QCOMPARE(selectionBoundsInCanvas(&s, 30, 20), (Rect{25, 5, 5, 3}));
        // A canvas that shrank under a selection not yet resized: the part inside, or all of it.
        QCOMPARE(selectionBoundsInCanvas(&s, 27, 20), (Rect{25, 5, 2, 3}));
        QCOMPARE(selectionBoundsInCanvas(&s, 20, 20), (Rect{0, 0, 20, 20}));
    }

    // --- Loading a canvas into the selection

    void loadFromCanvas_data() {
        QTest::addColumn<bool>("useLuma");
        QTest::addColumn<int>("missing");
        QTest::addColumn<SelectionMode>("mode");
        for (const bool luma : {false, true})
            for (const int missing : {0, 255})
                for (const SelectionMode mode : {SelectionMode::Replace, SelectionMode::Add,
                                                 SelectionMode::Subtract, SelectionMode::Intersect})
                    QTest::addRow("%s missing %d mode %d", luma ? "luma" : "alpha", missing, int(mode))
                        << luma << missing << mode;
    }

    // Every pixel against the rules: tiles give their alpha or luma, cells without a tile
    // the missing value; a pixel read from the wrong tile or offset shows in its byte.
    void loadFromCanvas() {
        QFETCH(bool, useLuma);
        QFETCH(int, missing);
        QFETCH(SelectionMode, mode);
        const std::unique_ptr<TiledCanvas> canvas = twoTileCanvas();
        Selection s = patterned(40, 24);
        const std::vector<uint8_t> before = s.mask();
        const uint64_t revision = s.revision();
        s.loadFromCanvas(*canvas, useLuma, uint8_t(missing), mode);
        QVERIFY(s.revision() > revision);
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inTile = (x < 16 && y < 16) || (x >= 32 && y >= 16);
                uint8_t v = uint8_t(missing);
                if (inTile) {
                    const int i = (y % 16) * 16 + (x % 16);
                    const int r = uint8_t(i * 7), g = uint8_t(255 - i * 3), b = uint8_t(i * 13 + 5);
                    v = useLuma ? uint8_t((77 * r + 150 * g + 29 * b + 128) >> 8) : uint8_t(i * 11 + 1);
                }
                const uint8_t m = before[size_t(y * 40 + x)];
                QCOMPARE(int(s.mask()[size_t(y * 40 + x)]), int(modeRule(mode, m, v)));
            }
        }
    }

    void loadFromCanvasExtremes() {
        // Opaque white and black in a mask read 255 and 0 by luma.
        TiledCanvas mask(4, 1, 16, 0);
        mask.setPixel(0, 0, Colour{1.0f, 1.0f, 1.0f, 1.0f});
        mask.setPixel(1, 0, Colour{0.0f, 0.0f, 0.0f, 1.0f});
        Selection s(4, 1);
        s.loadFromCanvas(mask, true, 255, SelectionMode::Replace);
        QCOMPARE(int(s.at(0, 0)), 255);
        QCOMPARE(int(s.at(1, 0)), 0);

        // No tiles at all: alpha with replace empties the mask, add and subtract change nothing.
        TiledCanvas empty(40, 24, 16, 0);
        for (const SelectionMode mode : {SelectionMode::Add, SelectionMode::Subtract}) {
            Selection p = patterned(40, 24);
            const std::vector<uint8_t> was = p.mask();
            p.loadFromCanvas(empty, false, 0, mode);
            QVERIFY(p.mask() == was);
        }
        Selection r = patterned(40, 24);
        r.loadFromCanvas(empty, false, 0, SelectionMode::Replace);
        QVERIFY(r.isEmpty());
        // A mask without tiles reveals everything: replace selects all, intersect keeps.
        r.loadFromCanvas(empty, true, 255, SelectionMode::Replace);
        QVERIFY(std::all_of(r.mask().begin(), r.mask().end(), [](uint8_t b) { return b == 255; }));
        Selection i = patterned(40, 24);
        const std::vector<uint8_t> was = i.mask();
        i.loadFromCanvas(empty, true, 255, SelectionMode::Intersect);
        QVERIFY(i.mask() == was);
        // Reading never makes tiles in the canvas.
        QCOMPARE(empty.tileCount(), size_t(0));
    }

    void loadFromCanvasHalfFloat() {
        TiledCanvas canvas(2, 1, 16, 1);
        uint8_t* p = canvas.tileAt(0, 0)->pixelsForWrite();
        // Pixel 0: colour (0.5, 2.0 clamped to 1, 0) at alpha 0.25; pixel 1: alpha above 1.
        const qfloat16 px[8] = {qfloat16(0.5f), qfloat16(2.0f), qfloat16(0.0f), qfloat16(0.25f),
                                qfloat16(0.0f), qfloat16(0.0f), qfloat16(1.0f), qfloat16(3.0f)};
        std::memcpy(p, px, sizeof px);
        Selection s(2, 1);
        s.loadFromCanvas(canvas, false, 0, SelectionMode::Replace);
        QCOMPARE(int(s.at(0, 0)), 64);  // 0.25 * 255 + 0.5
        QCOMPARE(int(s.at(1, 0)), 255); // clamped
        s.loadFromCanvas(canvas, true, 0, SelectionMode::Replace);
        QCOMPARE(int(s.at(0, 0)), int(std::clamp(0.299f * 0.5f + 0.587f, 0.0f, 1.0f) * 255.0f + 0.5f));
        QCOMPARE(int(s.at(1, 0)), int(0.114f * 255.0f + 0.5f));
    }

    // On a round canvas the loaded values take the clip once: adding an opaque layer over a
    // selection that already carries the clip leaves its soft edge as it was.
    void loadFromCanvasClipsOnce() {
        Selection s(48, 32);
        s.setShapeClip(selectionclip::forCanvas(48, 32, CanvasShape::Round));
        const std::vector<uint8_t> clip = s.shapeClip();
        QVERIFY(std::any_of(clip.begin(), clip.end(), [](uint8_t c) { return c > 0 && c < 255; }));
        TiledCanvas opaque(48, 32, 16, 0);
        opaque.fill(Colour{0.2f, 0.4f, 0.6f, 1.0f}, false);
        s.loadFromCanvas(opaque, false, 0, SelectionMode::Replace);
        QVERIFY(s.mask() == clip);
        s.loadFromCanvas(opaque, false, 0, SelectionMode::Add);
        QVERIFY(s.mask() == clip);
        s.loadFromCanvas(opaque, false, 0, SelectionMode::Intersect);
        QVERIFY(s.mask() == clip);
    }

    void historyChunks() {
        QVERIFY(Selection::snapshotChunks({}).empty());
        std::vector<uint8_t> bytes(5000 * 1000);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 31);
        const std::vector<TileRecord> records = Selection::snapshotChunks(bytes);
        QCOMPARE(records.size(), size_t(2));
        QCOMPARE(records[0].data.size(), size_t(4194304));
        QCOMPARE(records[1].data.size(), size_t(805696));
        QCOMPARE(records[0].key, (TileKey{0, 0}));
        QCOMPARE(records[1].key, (TileKey{1, 0}));
        QVERIFY(records[1].present && !records[1].compressed && records[1].rawSize == 0);
        std::vector<uint8_t> joined(records[0].data.begin(), records[0].data.end());
        joined.insert(joined.end(), records[1].data.begin(), records[1].data.end());
        QVERIFY(joined == bytes);
    }
};

QTEST_GUILESS_MAIN(TestSelection)
#include "test_selection.moc"
