// The canvas's copies a filter's or a resample's pass starts from (the rectangle as an image,
// the undo step's tile records), made on every thread: exactly the tiles' bytes, over whole and
// cut rectangles, missing and half-float tiles.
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

// The rectangle read pixel by pixel from the tiles: an 8-bit tile's bytes wherever one lies
// (past the canvas's sides too: a cut tile's pixels there are the canvas's), clear where there
// is none or a half-float one.
QImage pixelByPixel(const TiledCanvas& canvas, const Rect& rect) {
    QImage image(rect.width, rect.height, QImage::Format_RGBA8888);
    const int s = canvas.tileSize();
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const int cx = rect.x + x, cy = rect.y + y;
            uint32_t px = 0;
            const auto tile = canvas.findTile(cx / s, cy / s);
            if (tile && tile->isRgba8())
                std::memcpy(&px, tile->pixelsForRead() + (size_t(cy % s) * s + size_t(cx % s)) * 4, 4);
            std::memcpy(image.scanLine(y) + size_t(x) * 4, &px, 4);
        }
    }
    return image;
}

} // namespace

class TestTiledCanvasCopies : public QObject {
    Q_OBJECT

private slots:
    void rectangleCopyIsTheTilesBytes_data() {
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
    void rectangleCopyIsTheTilesBytes() {
        QFETCH(int, format);
        QFETCH(bool, everyTile);
        QFETCH(Rect, rect);
        TiledCanvas canvas(100, 60, 16, uint8_t(format));
        paintTiles(canvas, everyTile, uint32_t(rect.x * 7 + rect.width + format * 3 + everyTile));
        const QImage want = pixelByPixel(canvas, rect);
        // Images this small come from the heap, where a block just freed is handed out again:
        // one left full of other bytes shows any place the copy was not cleared.
        {
            QImage dirty(rect.width, rect.height, QImage::Format_RGBA8888);
            dirty.fill(QColor(205, 205, 205, 205));
        }
        const QImage got = canvas.copyRectToImage(rect);
        QCOMPARE(got.format(), QImage::Format_RGBA8888);
        QCOMPARE(got.size(), want.size());
        for (int y = 0; y < want.height(); ++y)
            QVERIFY2(std::memcmp(got.constScanLine(y), want.constScanLine(y), size_t(want.width()) * 4) == 0,
                     qPrintable(QStringLiteral("row %1").arg(y)));
    }

    void snapshotRecordsEveryTile_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("everyTile");
        QTest::addColumn<Rect>("rect");
        QTest::newRow("whole canvas, tiles missing") << 0 << false << Rect{0, 0, 100, 60};
        QTest::newRow("cut rectangle, every tile") << 0 << true << Rect{7, 5, 61, 33};
        QTest::newRow("half-float canvas, tiles missing") << 1 << false << Rect{0, 0, 100, 60};
    }
    void snapshotRecordsEveryTile() {
        // The undo step's records: the same keys in the same order, the same bytes, absent
        // tiles recorded absent.
        QFETCH(int, format);
        QFETCH(bool, everyTile);
        QFETCH(Rect, rect);
        TiledCanvas canvas(100, 60, 16, uint8_t(format));
        paintTiles(canvas, everyTile, uint32_t(format * 5 + everyTile + rect.x));
        const std::vector<TileRecord> got = canvas.snapshotRect(rect);
        std::vector<TileRecord> want;
        for (const TileKey& key : canvas.tileKeysInRect(rect)) {
            TileRecord record;
            record.key = key;
            if (const auto tile = canvas.findTile(key.tx, key.ty)) {
                const uint8_t* p = tile->pixelsForRead();
                record.data.assign(p, p + tile->byteSize());
                record.present = true;
            }
            want.push_back(std::move(record));
        }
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
        QVERIFY(canvas.copyRectToImage(Rect{0, 0, 0, 60}).isNull());
        QVERIFY(canvas.copyRectToImage(Rect{0, 0, 10, -1}).isNull());
    }
};

QTEST_GUILESS_MAIN(TestTiledCanvasCopies)
#include "test_tiled_canvas_copies.moc"
