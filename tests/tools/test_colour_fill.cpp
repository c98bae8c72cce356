// Filling the edit target with one colour: the whole canvas and the selection, keeping the
// transparency or not, on a layer, its mask and the quick mask, with colours of full and
// half alpha; the labels, the grey of mask targets, the exact undo and the refusals.

#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>

#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/undo_controller.h"
#include "tools/colour_fill.h"

using namespace vesk;

namespace {

constexpr int kW = 40; // three tile columns of 16, the last one ragged
constexpr int kH = 30; // two tile rows

struct Window final : UndoWindow {
    UndoDocument* doc = nullptr;
    UndoDocument* currentDocument() override { return doc; }
};

using Bytes = std::map<std::pair<int, int>, std::vector<uint8_t>>;

Bytes tilesOf(const TiledCanvas& c) {
    Bytes out;
    c.forEachTile([&](const std::shared_ptr<Tile>& t) {
        const uint8_t* p = t->pixelsForRead();
        out[{t->tx(), t->ty()}] = std::vector<uint8_t>(p, p + t->byteSize());
    });
    return out;
}

struct Rgba {
    double r, g, b, a; // 0..255
};

Rgba px(const TiledCanvas& c, int x, int y) {
    const std::shared_ptr<Tile> t = c.findTile(x / 16, y / 16);
    if (!t)
        return {0, 0, 0, 0};
    const uint32_t v = t->pixel(x % 16, y % 16);
    return {double(v & 0xff), double((v >> 8) & 0xff), double((v >> 16) & 0xff), double(v >> 24)};
}

// The fill of one pixel as the painter expects it, in doubles from the stored bytes.
Rgba expectedPixel(Rgba old, Rgba fill, int s, bool keepAlpha) {
    if (s == 0)
        return old;
    const double ca = fill.a / 255.0;
    if (keepAlpha) {
        if (old.a == 0)
            return old;
        const double t = std::clamp(s / 255.0 * ca, 0.0, 1.0);
        return {old.r + t * (fill.r - old.r), old.g + t * (fill.g - old.g), old.b + t * (fill.b - old.b),
                old.a};
    }
    if (s >= 253)
        return fill;
    const double k = s / 255.0 * ca;
    const double a = old.a / 255.0;
    const double m = k + a * (1 - k);
    if (m <= 0)
        return old;
    const auto ch = [&](double o, double f) { return (o * a * (1 - k) + f * k) / m; };
    return {ch(old.r, fill.r), ch(old.g, fill.g), ch(old.b, fill.b), std::min(m, 1.0) * 255.0};
}

// The layer: opaque green on the left half, half-transparent blue in a band, nothing from
// x 32 on (so the third tile column holds no tiles).
void paint(TiledCanvas& c) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < 32; ++x)
            if (x < 20)
                c.setPixel(x, y, Colour{0, 1, 0, 1});
            else if (x < 26)
                c.setPixel(x, y, Colour{0, 0, 1, 0.5f});
}

} // namespace

class TestColourFill : public QObject {
    Q_OBJECT

private slots:
    void fillTable_data();
    void fillTable();
    void emptyLayerKeepingAlphaStillRecordsEveryTile();
    void alphaLockKeepsTransparencyWithoutTheFlag();
    void refusals();
    void halfFloatTilesUntouched();
};

void TestColourFill::fillTable_data() {
    QTest::addColumn<QString>("target"); // layer, mask, quick
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("preserve");
    QTest::addColumn<float>("alpha");
    QTest::addColumn<QString>("label");
    QTest::newRow("layer, whole, opaque") << "layer" << false << false << 1.0f << "Fill Layer";
    QTest::newRow("layer, whole, half alpha replaces") << "layer" << false << false << 0.5f << "Fill Layer";
    QTest::newRow("layer, whole, preserve") << "layer" << false << true << 1.0f << "Fill Layer";
    QTest::newRow("layer, whole, preserve, half alpha") << "layer" << false << true << 0.5f << "Fill Layer";
    QTest::newRow("layer, selection, opaque") << "layer" << true << false << 1.0f << "Fill Selection";
    QTest::newRow("layer, selection, half alpha") << "layer" << true << false << 0.5f << "Fill Selection";
    QTest::newRow("layer, selection, preserve") << "layer" << true << true << 1.0f << "Fill Selection";
    QTest::newRow("mask, whole") << "mask" << false << false << 1.0f << "Fill Mask";
    QTest::newRow("mask, whole, preserve is ignored") << "mask" << false << true << 1.0f << "Fill Mask";
    QTest::newRow("mask, selection") << "mask" << true << false << 1.0f << "Fill Selection";
    QTest::newRow("quick mask, whole") << "quick" << false << false << 1.0f << "Fill Mask";
    QTest::newRow("quick mask, selection") << "quick" << true << false << 1.0f << "Fill Selection";
}

// Red goes in; every pixel of the target against the expected fill of its old bytes, then
// one undo gives every tile back byte for byte (tiles the fill made are gone again).
void TestColourFill::fillTable() {
    QFETCH(QString, target);
    QFETCH(bool, selection);
    QFETCH(bool, preserve);
    QFETCH(float, alpha);
    QFETCH(QString, label);
    Document doc(kW, kH, 16, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    const LayerPtr layer = doc.layers->layerAt(0);
    paint(*layer->pixels);
    if (target == "mask") {
        layer->ensureMask();
        paint(*layer->mask);
        layer->editMask = true;
    }
    std::vector<int> columnSelection(kW, 0);
    if (selection) {
        // Columns of selection values 0, 128, 200, 253, 254 and 255, repeated.
        const int values[] = {0, 128, 200, 253, 254, 255};
        for (int x = 0; x < kW; ++x)
            columnSelection[size_t(x)] = values[x % 6];
        for (int x = 0; x < kW; ++x)
            doc.selection->fillRect(x, 2, 1, kH - 4, uint8_t(columnSelection[size_t(x)]));
    }
    if (target == "quick") {
        doc.enterQuickMask();
        // The quick mask starts from the selection: a plain grey field for the test.
        doc.selection->clear();
        if (selection)
            for (int x = 0; x < kW; ++x)
                doc.selection->fillRect(x, 2, 1, kH - 4, uint8_t(columnSelection[size_t(x)]));
    }
    TiledCanvas* canvas = doc.editTargetCanvas();
    QVERIFY(canvas);
    const Bytes before = tilesOf(*canvas);
    std::vector<Rgba> old;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            old.push_back(px(*canvas, x, y));

    const Colour red{1.0f, 0.0f, 0.0f, alpha};
    const colourfill::Result r = colourfill::fill(doc, red, preserve, 0);
    QVERIFY(r.filled);
    QCOMPARE(r.maskTarget, target != "layer");
    QCOMPARE(QString::fromStdString(doc.history->undoTop()->label), label);

    const bool keepAlpha = preserve && target == "layer";
    Rgba fill = target == "layer" ? Rgba{255, 0, 0, std::floor(alpha * 255 + 0.5)} : Rgba{54, 54, 54, 255};
    int worst = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const int s = selection ? doc.selection->at(x, y) : 255;
            const Rgba want = expectedPixel(old[size_t(y * kW + x)], fill, s, keepAlpha);
            const Rgba got = px(*canvas, x, y);
            for (double d : {got.r - want.r, got.g - want.g, got.b - want.b, got.a - want.a})
                worst = std::max(worst, int(std::ceil(std::abs(d) - 0.5)));
        }
    }
    QVERIFY2(worst <= 1, qPrintable(QStringLiteral("a channel is off by %1").arg(worst)));

    Window window;
    window.doc = &doc.undoTarget();
    UndoController undo{window};
    undo.onUndo();
    QCOMPARE(tilesOf(*doc.editTargetCanvas()), before);
}

void TestColourFill::emptyLayerKeepingAlphaStillRecordsEveryTile() {
    Document doc(kW, kH, 16, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    const colourfill::Result r = colourfill::fill(doc, Colour{1, 0, 0, 1}, true, 0);
    QVERIFY(r.filled);
    const HistoryEntry* e = doc.history->undoTop();
    QVERIFY(e);
    QCOMPARE(QString::fromStdString(e->label), QStringLiteral("Fill Layer"));
    QCOMPARE(e->tiles.size(), size_t(6));
    QVERIFY(tilesOf(*doc.layers->layerAt(0)->pixels).empty());
}

void TestColourFill::alphaLockKeepsTransparencyWithoutTheFlag() {
    Document doc(kW, kH, 16, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    const LayerPtr layer = doc.layers->layerAt(0);
    paint(*layer->pixels);
    layer->alphaLock = true;
    QVERIFY(colourfill::fill(doc, Colour{1, 1, 1, 1}, false, 0).filled);
    QCOMPARE(px(*layer->pixels, 35, 5).a, 0.0);   // still nothing there
    QCOMPARE(px(*layer->pixels, 22, 5).a, 128.0); // alpha kept
    QCOMPARE(px(*layer->pixels, 22, 5).r, 255.0); // colour moved
}

void TestColourFill::refusals() {
    Document doc(kW, kH, 16, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    const LayerPtr layer = doc.layers->layerAt(0);
    paint(*layer->pixels);
    const Bytes before = tilesOf(*layer->pixels);
    layer->locked = true;
    QVERIFY(!colourfill::fill(doc, Colour{1, 0, 0, 1}, false, 0).filled);
    layer->locked = false;
    LimitedMode limits;
    limits.limitTime = true;
    limits.timeLimitSeconds = 10;
    limits.timerStartMs = 1000;
    doc.setLimitedMode(limits);
    QVERIFY(!colourfill::fill(doc, Colour{1, 0, 0, 1}, false, 1000 + 11000).filled);
    QCOMPARE(doc.history->undoCount(), 0);
    QCOMPARE(tilesOf(*layer->pixels), before);
    // With time left the same call fills.
    QVERIFY(colourfill::fill(doc, Colour{1, 0, 0, 1}, false, 1000 + 5000).filled);
}

// The per-pixel paths write 8-bit tiles only; half-float tiles keep their bytes.
void TestColourFill::halfFloatTilesUntouched() {
    Document doc(kW, kH, 16, uint8_t(TileFormat::RgbaHalf), CanvasShape::Rectangle);
    TiledCanvas& c = *doc.layers->layerAt(0)->pixels;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            c.setPixel(x, y, Colour{0.2f, 0.4f, 0.6f, 0.8f});
    const Bytes before = tilesOf(c);
    QVERIFY(!before.empty());
    doc.selection->fillRect(0, 0, kW, kH, 200);
    QVERIFY(colourfill::fill(doc, Colour{1, 0, 0, 1}, false, 0).filled);
    QCOMPARE(tilesOf(c), before);
    doc.selection->clear();
    QVERIFY(colourfill::fill(doc, Colour{1, 0, 0, 1}, true, 0).filled);
    QCOMPARE(tilesOf(c), before);
}

QTEST_GUILESS_MAIN(TestColourFill)
#include "test_colour_fill.moc"
