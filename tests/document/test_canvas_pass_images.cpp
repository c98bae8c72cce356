// The pass images of a filter or a resample and the undo step's tile copies: exactly what the
// canvas's own copies give, over whole and cut rectangles, missing and half-float tiles.
#include "document/canvas_pass_images.h"

#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"

#include <QTest>

#include <cstring>
#include <random>

using namespace vesk;

Q_DECLARE_METATYPE(vesk::Rect)

namespace {

// 100 x 60 in tiles of 16 (the last column and row cut by the canvas), every byte random;
// without everyTile a third of the tiles left out.
void paintTiles(TiledCanvas& canvas, bool everyTile, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int ty = 0; ty < 4; ++ty) {
        for (int tx = 0; tx < 7; ++tx) {
            if (!everyTile && (tx + ty) % 3 == 0)
                continue;
            const auto tile = canvas.tileAt(tx, ty);
            uint8_t* px = tile->pixelsForWrite();
            for (int64_t i = 0; i < tile->byteSize(); ++i)
                px[i] = uint8_t(byte(rng));
        }
    }
}

} // namespace

class TestCanvasPassImages : public QObject {
    Q_OBJECT

private slots:
    void canvasRectEqualsTheCanvasCopy_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("everyTile");
        QTest::addColumn<Rect>("rect");
        QTest::newRow("whole canvas, every tile") << 0 << true << Rect{0, 0, 100, 60};
        QTest::newRow("whole canvas, tiles missing") << 0 << false << Rect{0, 0, 100, 60};
        QTest::newRow("cut rectangle, every tile") << 0 << true << Rect{7, 5, 61, 33};
        QTest::newRow("cut rectangle, tiles missing") << 0 << false << Rect{7, 5, 61, 33};
        QTest::newRow("past the canvas's side") << 0 << true << Rect{90, 50, 30, 20};
        QTest::newRow("half-float canvas") << 1 << true << Rect{0, 0, 100, 60};
    }
    void canvasRectEqualsTheCanvasCopy() {
        QFETCH(int, format);
        QFETCH(bool, everyTile);
        QFETCH(Rect, rect);
        TiledCanvas canvas(100, 60, 16, uint8_t(format));
        paintTiles(canvas, everyTile, uint32_t(rect.x * 7 + rect.width + format * 3 + everyTile));
        // The canvas's copy, with what a cut tile holds past the canvas's sides clear: that is
        // no part of the painting.
        QImage want = canvas.copyRectToImage(rect);
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                if (rect.x + x >= canvas.width() || rect.y + y >= canvas.height())
                    want.setPixelColor(x, y, Qt::transparent);
        // Images this small come from the heap, where a block just freed is handed out again:
        // one left full of other bytes shows any place the pass image was not cleared.
        {
            QImage dirty(rect.width, rect.height, QImage::Format_RGBA8888);
            dirty.fill(QColor(205, 205, 205, 205));
        }
        const QImage got = passimages::canvasRect(canvas, rect);
        QCOMPARE(got.format(), QImage::Format_RGBA8888);
        QCOMPARE(got.size(), want.size());
        for (int y = 0; y < want.height(); ++y)
            QVERIFY2(std::memcmp(got.constScanLine(y), want.constScanLine(y), size_t(want.width()) * 4) == 0,
                     qPrintable(QStringLiteral("row %1").arg(y)));
    }

    void snapshotEqualsTheCanvasOwn_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("everyTile");
        QTest::addColumn<Rect>("rect");
        QTest::newRow("whole canvas, tiles missing") << 0 << false << Rect{0, 0, 100, 60};
        QTest::newRow("cut rectangle, every tile") << 0 << true << Rect{7, 5, 61, 33};
        QTest::newRow("half-float canvas, tiles missing") << 1 << false << Rect{0, 0, 100, 60};
    }
    void snapshotEqualsTheCanvasOwn() {
        // The undo step's records: the same keys in the same order, the same bytes, absent
        // tiles recorded absent.
        QFETCH(int, format);
        QFETCH(bool, everyTile);
        QFETCH(Rect, rect);
        TiledCanvas canvas(100, 60, 16, uint8_t(format));
        paintTiles(canvas, everyTile, uint32_t(format * 5 + everyTile + rect.x));
        const std::vector<TileRecord> want = canvas.snapshotRect(rect);
        const std::vector<TileRecord> got = passimages::snapshotRect(canvas, rect);
        QCOMPARE(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            QCOMPARE(got[i].key.tx, want[i].key.tx);
            QCOMPARE(got[i].key.ty, want[i].key.ty);
            QCOMPARE(got[i].present, want[i].present);
            QCOMPARE(got[i].compressed, false);
            QVERIFY(got[i].data == want[i].data);
        }
    }

    void emptyRectangleGivesNoImage() {
        TiledCanvas canvas(100, 60, 16, uint8_t(0));
        QVERIFY(passimages::canvasRect(canvas, Rect{0, 0, 0, 60}).isNull());
        QVERIFY(passimages::forResult(0, 10).isNull());
        const QImage result = passimages::forResult(30, 20);
        QCOMPARE(result.size(), QSize(30, 20));
        QCOMPARE(result.format(), QImage::Format_RGBA8888);
    }
};

QTEST_GUILESS_MAIN(TestCanvasPassImages)
#include "test_canvas_pass_images.moc"
