// The selection tools driven through a recording host on a small painting: the marquees,
// the lassos and the magic wand in every mode over a selection already in place, the clicks
// and short outlines, the press that starts a move, the round canvas, the outline move with
// its carried fractions, and the one-entry-per-change rule with its statistic.

#include <QTest>

#include <cmath>
#include <functional>

#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/tiles/tile.h"
#include "document/history/undo_controller.h"
#include "support/recording_tool_host.h"
#include "support/test_settings.h"
#include "tools/selection_tools.h"

using namespace vesk;

Q_DECLARE_METATYPE(std::vector<uint8_t>)

namespace {

constexpr int kW = 40;
constexpr int kH = 30;

struct Window final : UndoWindow {
    UndoDocument* doc = nullptr;
    UndoDocument* currentDocument() override { return doc; }
};

// A painting with a selection in place: a block of 255 (x 4..19, y 4..15) and a soft strip
// of 128 beside it (x 20..27, same rows).
struct Fixture {
    test::ScopedSettingsStore store;
    std::shared_ptr<Document> doc;
    test::RecordingToolHost host;
    SelectionToolState state;
    SelectionTools tools{host, state};
    Window window;
    UndoController undo{window};

    explicit Fixture(CanvasShape shape = CanvasShape::Rectangle, bool withSelection = true) {
        doc = std::make_shared<Document>(kW, kH, 16, uint8_t(TileFormat::Rgba8), shape);
        doc->reapplySelectionClip();
        host.doc = doc.get();
        window.doc = &doc->undoTarget();
        if (withSelection) {
            doc->selection->fillRect(4, 4, 16, 12, 255);
            doc->selection->fillRect(20, 4, 8, 12, 128);
        }
    }
    std::vector<uint8_t> mask() const { return doc->selection->snapshot(); }
    int entries() const { return doc->history->undoCount(); }
    QString topLabel() const {
        const HistoryEntry* e = doc->history->undoTop();
        return e ? QString::fromStdString(e->label) : QString();
    }
};

Qt::KeyboardModifiers modsOf(int mode) {
    Qt::KeyboardModifiers m;
    m.setFlag(Qt::ShiftModifier, mode == 1 || mode == 3);
    m.setFlag(Qt::AltModifier, mode == 2 || mode == 3);
    return m;
}

// The mask a mode leaves, from the mask before and the shape's pixels, written out by hand.
std::vector<uint8_t> expectedMask(const std::vector<uint8_t>& before,
                                  const std::function<bool(int, int)>& inShape, int mode) {
    std::vector<uint8_t> out = before;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            uint8_t& b = out[size_t(y * kW + x)];
            const bool in = inShape(x, y);
            switch (mode) {
            case 0:
                b = in ? 255 : 0;
                break;
            case 1:
                b = in ? 255 : b;
                break;
            case 2:
                b = in ? 0 : b;
                break;
            case 3:
                b = in ? b : 0;
                break;
            }
        }
    }
    return out;
}

int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

} // namespace

class TestSelectionTools : public QObject {
    Q_OBJECT

private slots:
    void shapeByToolAndMode_data();
    void shapeByToolAndMode();
    void clicksAndShortOutlines_data();
    void clicksAndShortOutlines();
    void pressInsideStartsAMove_data();
    void pressInsideStartsAMove();
    void roundCanvasClipsNewBytes();
    void moveCarriesFractions();
    void moveThatReturnsRecordsNothing();
    void lassoPointSpacing_data();
    void lassoPointSpacing();
    void polygonDoubleClickDropsTheRepeatedPoint();
    void polygonKeepsEveryClickAndEscapeDropsIt();
    void magicWandOutsideTheCanvasDoesNothing();
};

void TestSelectionTools::shapeByToolAndMode_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("mode");
    const char* tools[] = {"rect", "ellipse", "lasso", "polygon", "wand"};
    const char* modes[] = {"replace", "add", "subtract", "intersect"};
    for (const char* t : tools)
        for (int m = 0; m < 4; ++m)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(t, modes[m])))
                << QString::fromLatin1(t) << m;
}

// Each tool's shape overlaps both the hard block and the soft strip, so every mode's rule
// shows in bytes of 0, 128 and 255; the step is recorded once, counted once and undone exactly.
void TestSelectionTools::shapeByToolAndMode() {
    QFETCH(QString, tool);
    QFETCH(int, mode);
    Fixture f;
    if (tool == "wand") {
        // Two colours: red left of x = 24, blue from there on; the wand picks the red half.
        TiledCanvas& px = *f.doc->layers->layerAt(0)->pixels;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                px.setPixel(x, y, x < 24 ? Colour{1, 0, 0, 1} : Colour{0, 0, 1, 1});
    }
    const std::vector<uint8_t> before = f.mask();
    const uint64_t made = f.doc->stats.selectionsMade;
    const Qt::KeyboardModifiers mods = modsOf(mode);
    // The press lands outside the selection, so no mode starts a move.
    std::function<bool(int, int)> inShape;
    if (tool == "rect" || tool == "ellipse") {
        const bool ellipse = tool == "ellipse";
        f.tools.marqueePress(Point2D{12.7f, 2.2f}, mods);
        f.tools.marqueeMove(Point2D{30.0f, 20.0f});
        f.tools.marqueeMove(Point2D{34.9f, 24.6f});
        f.tools.marqueeRelease(ellipse);
        // Corners truncated: x 12..34, y 2..24, an ellipse through pixel centres.
        inShape = [ellipse](int x, int y) {
            if (x < 12 || x >= 34 || y < 2 || y >= 24)
                return false;
            if (!ellipse)
                return true;
            const double cx = 12 + 11.0, cy = 2 + 11.0;
            const double dx = (x + 0.5 - cx) / 11.0, dy = (y + 0.5 - cy) / 11.0;
            return dx * dx + dy * dy <= 1.0;
        };
    } else if (tool == "lasso" || tool == "polygon") {
        // Outline fills take columns at their integer positions and rows at their centres;
        // corners between columns leave no pixel on the edge.
        const std::vector<Point2D> corners{{11.5f, 2}, {33.5f, 2}, {33.5f, 24}, {11.5f, 24}};
        if (tool == "lasso") {
            QVERIFY(f.tools.lassoPress(corners[0], mods));
            for (size_t i = 1; i < corners.size(); ++i)
                f.tools.lassoAddPoint(corners[i]);
            f.tools.lassoFinish();
        } else {
            for (const Point2D& p : corners)
                f.tools.polygonalPress(p, mods);
            QVERIFY(f.tools.commitPolygonal());
        }
        inShape = [](int x, int y) { return x >= 12 && x < 34 && y >= 2 && y < 24; };
    } else {
        QVERIFY(f.tools.magicWandClick(Point2D{2.5f, 20.5f}, mods, MagicWandOptions{}, false));
        inShape = [](int x, int) { return x < 24; };
    }
    const std::vector<uint8_t> want = expectedMask(before, inShape, mode);
    QCOMPARE(differing(f.mask(), want), 0);

    const QString label = tool == "rect"      ? "Rectangular Marquee"
                          : tool == "ellipse" ? "Elliptical Marquee"
                          : tool == "lasso"   ? "Lasso"
                          : tool == "polygon" ? "Polygonal Lasso"
                                              : "Magic Wand";
    QCOMPARE(f.entries(), 1);
    QCOMPARE(f.topLabel(), label);
    QCOMPARE(f.doc->stats.selectionsMade, made + 1);
    QCOMPARE(f.host.selectionChanges, 1);
    QVERIFY(!f.state.marquee.active && !f.state.lassoDrawing && !f.state.polygonOpen);

    f.undo.onUndo();
    QCOMPARE(differing(f.mask(), before), 0);
}

void TestSelectionTools::clicksAndShortOutlines_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("withSelection");
    QTest::addColumn<bool>("clears");
    QTest::newRow("marquee click deselects") << "rect" << 0 << true << true;
    QTest::newRow("ellipse click deselects") << "ellipse" << 0 << true << true;
    QTest::newRow("marquee click with Shift") << "rect" << 1 << true << false;
    QTest::newRow("marquee click with Alt") << "rect" << 2 << true << false;
    QTest::newRow("lasso of two points deselects") << "lasso" << 0 << true << true;
    QTest::newRow("lasso of two points with Shift") << "lasso" << 1 << true << false;
    QTest::newRow("polygon of two points deselects") << "polygon" << 0 << true << true;
    QTest::newRow("polygon of two points, both keys") << "polygon" << 3 << true << false;
    QTest::newRow("deselecting nothing") << "rect" << 0 << false << false;
}

// A drag under 2 pixels both ways and an outline under 3 points are no shape: replace
// deselects (one entry when something was selected), the other modes change nothing.
void TestSelectionTools::clicksAndShortOutlines() {
    QFETCH(QString, tool);
    QFETCH(int, mode);
    QFETCH(bool, withSelection);
    QFETCH(bool, clears);
    Fixture f(CanvasShape::Rectangle, withSelection);
    const std::vector<uint8_t> before = f.mask();
    const Qt::KeyboardModifiers mods = modsOf(mode);
    // Outside the selection so that replace does not start a move.
    if (tool == "rect" || tool == "ellipse") {
        f.tools.marqueePress(Point2D{30.2f, 22.1f}, mods);
        f.tools.marqueeMove(Point2D{31.9f, 23.9f}); // 1 pixel each way once truncated
        f.tools.marqueeRelease(tool == "ellipse");
    } else if (tool == "lasso") {
        f.tools.lassoPress(Point2D{30, 22}, mods);
        f.tools.lassoAddPoint(Point2D{36, 26});
        f.tools.lassoFinish();
    } else {
        f.tools.polygonalPress(Point2D{30, 22}, mods);
        f.tools.polygonalPress(Point2D{36, 26}, mods);
        f.tools.commitPolygonal();
    }
    if (clears) {
        QVERIFY(f.doc->selection->isEmpty());
        QCOMPARE(f.entries(), 1);
        QCOMPARE(f.doc->stats.selectionsMade, uint64_t(1));
    } else {
        QCOMPARE(differing(f.mask(), before), 0);
        QCOMPARE(f.entries(), 0);
        QCOMPARE(f.doc->stats.selectionsMade, uint64_t(0));
    }
    QCOMPARE(f.host.selectionChanges, 1); // told either way
}

void TestSelectionTools::pressInsideStartsAMove_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("moves");
    QTest::newRow("128 starts a shape") << 128 << 0 << false;
    QTest::newRow("129 starts a move") << 129 << 0 << true;
    QTest::newRow("255 with Shift starts a shape") << 255 << 1 << false;
    QTest::newRow("255 with Alt starts a shape") << 255 << 2 << false;
}

void TestSelectionTools::pressInsideStartsAMove() {
    QFETCH(int, byte);
    QFETCH(int, mode);
    QFETCH(bool, moves);
    Fixture f(CanvasShape::Rectangle, false);
    f.doc->selection->fillRect(10, 10, 10, 10, uint8_t(byte));
    for (int kind = 0; kind < 3; ++kind) {
        SelectionToolState fresh;
        f.state = fresh;
        const Point2D p{14.9f, 14.2f};
        if (kind == 0)
            f.tools.marqueePress(p, modsOf(mode));
        else if (kind == 1)
            f.tools.lassoPress(p, modsOf(mode));
        else
            f.tools.polygonalPress(p, modsOf(mode));
        QCOMPARE(f.state.movingSelection, moves);
        const bool shape = kind == 0   ? f.state.marquee.active
                           : kind == 1 ? f.state.lassoDrawing
                                       : f.state.polygonOpen;
        QCOMPARE(shape, !moves);
    }
}

// New 255 bytes on a round canvas take the clip's weight; the corners stay unselected.
void TestSelectionTools::roundCanvasClipsNewBytes() {
    Fixture f(CanvasShape::Round, false);
    f.tools.marqueePress(Point2D{0, 0}, Qt::NoModifier);
    f.tools.marqueeMove(Point2D{float(kW), float(kH)});
    f.tools.marqueeRelease(false);
    const std::vector<uint8_t> clip = f.doc->roundCanvasClip();
    QCOMPARE(clip.size(), size_t(kW * kH));
    const std::vector<uint8_t> m = f.mask();
    QCOMPARE(m[0], uint8_t(0));
    QCOMPARE(m[size_t(kW * kH - 1)], uint8_t(0));
    for (size_t i = 0; i < m.size(); ++i)
        QCOMPARE(m[i], multiplyCoverage(255, clip[i]));
}

// Two moves of 0.6 pixels shift the mask by one pixel; the move is one "Move Selection"
// entry that undoes to the mask of the press.
void TestSelectionTools::moveCarriesFractions() {
    Fixture f;
    const std::vector<uint8_t> before = f.mask();
    f.tools.marqueePress(Point2D{10.2f, 10.2f}, Qt::NoModifier);
    QVERIFY(f.state.movingSelection);
    f.tools.marqueeMove(Point2D{10.8f, 10.2f});
    QCOMPARE(differing(f.mask(), before), 0);
    f.tools.marqueeMove(Point2D{11.4f, 10.2f});
    QCOMPARE(f.doc->selection->at(4, 4), uint8_t(0));
    QCOMPARE(f.doc->selection->at(5, 4), uint8_t(255));
    QCOMPARE(f.doc->selection->at(28, 4), uint8_t(128));
    QCOMPARE(f.doc->selection->at(29, 4), uint8_t(0));
    f.tools.marqueeRelease(false);
    QVERIFY(!f.state.movingSelection);
    QCOMPARE(f.entries(), 1);
    QCOMPARE(f.topLabel(), QStringLiteral("Move Selection"));
    QCOMPARE(f.doc->stats.selectionsMade, uint64_t(1));
    f.undo.onUndo();
    QCOMPARE(differing(f.mask(), before), 0);
}

void TestSelectionTools::moveThatReturnsRecordsNothing() {
    Fixture f;
    f.tools.lassoPress(Point2D{8, 8}, Qt::NoModifier);
    QVERIFY(f.state.movingSelection);
    f.tools.dragMove(Point2D{11, 8});
    f.tools.dragMove(Point2D{8, 8});
    f.tools.endMove();
    QCOMPARE(f.entries(), 0);
    QCOMPARE(f.doc->stats.selectionsMade, uint64_t(0));
}

void TestSelectionTools::lassoPointSpacing_data() {
    QTest::addColumn<float>("dx");
    QTest::addColumn<float>("dy");
    QTest::addColumn<bool>("added");
    QTest::newRow("2.9 along x") << 2.9f << 0.0f << false;
    QTest::newRow("3 along x") << 3.0f << 0.0f << true;
    QTest::newRow("2.1 diagonal (2.97)") << 2.1f << 2.1f << false;
    QTest::newRow("2.2 diagonal (3.11)") << 2.2f << 2.2f << true;
}

void TestSelectionTools::lassoPointSpacing() {
    QFETCH(float, dx);
    QFETCH(float, dy);
    QFETCH(bool, added);
    std::vector<Point2D> points{{5, 5}};
    QCOMPARE(LassoStroke::addPoint(points, Point2D{5 + dx, 5 + dy}), added);
    QCOMPARE(points.size(), size_t(added ? 2 : 1));
}

// The double click's own press repeats the last corner; closing drops it, so the outline
// is the one of the distinct clicks.
void TestSelectionTools::polygonDoubleClickDropsTheRepeatedPoint() {
    Fixture f(CanvasShape::Rectangle, false);
    const std::vector<Point2D> corners{{2, 2}, {30, 3}, {16, 26}};
    for (const Point2D& p : corners)
        f.tools.polygonalPress(p, Qt::NoModifier);
    f.tools.polygonalPress(corners.back(), Qt::NoModifier); // the double click's press
    QCOMPARE(f.state.polygonPoints.size(), size_t(4));
    QVERIFY(f.tools.polygonalDoubleClick());
    Selection want(kW, kH);
    want.combine(corners, SelectionMode::Replace);
    QCOMPARE(differing(f.mask(), want.snapshot()), 0);
    QCOMPARE(f.topLabel(), QStringLiteral("Polygonal Lasso"));
}

void TestSelectionTools::polygonKeepsEveryClickAndEscapeDropsIt() {
    Fixture f;
    const std::vector<uint8_t> before = f.mask();
    f.tools.polygonalPress(Point2D{30, 20}, Qt::NoModifier);
    f.tools.polygonalPress(Point2D{30.5f, 20}, Qt::NoModifier);
    f.tools.polygonalMove(Point2D{35, 25});
    QCOMPARE(f.state.polygonPoints.size(), size_t(2));
    QCOMPARE(f.state.polygonRubberBand, (Point2D{35, 25}));
    QVERIFY(f.tools.cancelPolygonal());
    QVERIFY(!f.state.polygonOpen);
    QVERIFY(f.state.polygonPoints.empty());
    QCOMPARE(differing(f.mask(), before), 0);
    QCOMPARE(f.entries(), 0);
}

void TestSelectionTools::magicWandOutsideTheCanvasDoesNothing() {
    Fixture f;
    const std::vector<uint8_t> before = f.mask();
    QVERIFY(!f.tools.magicWandClick(Point2D{-3, 5}, Qt::NoModifier, MagicWandOptions{}, false));
    QCOMPARE(differing(f.mask(), before), 0);
    QCOMPARE(f.host.selectionChanges, 0);
    QCOMPARE(f.entries(), 0);
}

QTEST_GUILESS_MAIN(TestSelectionTools)
#include "test_selection_tools.moc"
