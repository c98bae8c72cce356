// The sketchbook shelf without a screen: the stored surface and its button step, the bookcase
// on each kind of surface, the widths of spines and their gaps over a real store, the page
// stack's geometry and pixels, the spine's style against a hash written out here, the colour
// blend and the spine's page count.
#include "settings/app_settings.h"
#include "gallery/gallery_index.h"
#include "gallery/sketchbook_store.h"
#include "support/test_settings.h"
#include "ui/gallery/gallery_model.h"
#include "ui/gallery/shelf_view.h"
#include "ui/gallery/sketchbook_delegate.h"

#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace vesk;
using namespace vesk::test;

namespace {

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString rgbText(const QColor& c) {
    return QString("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Black at the given alpha over an opaque colour.
QColor darkened(const QColor& under, int alpha) {
    const auto one = [&](int v) { return qRound(v * (255 - alpha) / 255.0); };
    return QColor(one(under.red()), one(under.green()), one(under.blue()));
}

// The hash and the generator as the shelf defines them, written out independently: the id's
// bytes in UTF-16 little-endian order are exactly "low byte, then high byte" per unit.
uint32_t referenceHash(const QString& id) {
    const QByteArray bytes(reinterpret_cast<const char*>(id.utf16()), id.size() * 2);
    uint32_t h = 2166136261u;
    for (const char b : bytes)
        h = uint32_t((uint64_t(h ^ uint8_t(b)) * 16777619ull) & 0xffffffffull);
    return h;
}

struct ReferenceStyle {
    int variant;
    QColor band;
};

ReferenceStyle referenceStyle(uint32_t state) {
    uint32_t s[6];
    s[0] = state;
    for (int i = 1; i < 6; ++i) {
        uint32_t x = s[i - 1];
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = x;
    }
    const int hue = (s[2] % 100) < 40 ? int(s[3] % 360) : int(6 + s[3] % 31);
    return {int(s[1] % 46), QColor::fromHsv(hue, int(132 + s[4] % 88), int(72 + s[5] % 48))};
}

QImage blank(const QSize& size, const QColor& colour = Qt::black) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QPixmap solid(int width, int height, const QColor& colour) {
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return pixmap;
}

} // namespace

class TestSketchbookShelf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settings_ = std::make_unique<ScopedSettingsStore>(); }
    void init() { AppSettings::instance().settings.clear(); }

    void storedSurface_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("surface");
        QTest::newRow("missing") << QVariant() << 3;
        QTest::newRow("-1") << QVariant(-1) << 3;
        QTest::newRow("5") << QVariant(5) << 3;
        QTest::newRow("not a number") << QVariant("abc") << 3;
        for (int s = 0; s < 5; ++s)
            QTest::addRow("%d kept", s) << QVariant(s) << s;
        QTest::newRow("as text") << QVariant("1") << 1;
    }
    void storedSurface() {
        QFETCH(QVariant, stored);
        QFETCH(int, surface);
        if (stored.isValid())
            AppSettings::instance().settings.setValue("gallery/shelfSurface", stored);
        QCOMPARE(storedShelfSurface(), surface);
        ShelfView view;
        QCOMPARE(view.surface(), surface);
        QCOMPARE(view.contentHeight(), 0);
    }

    void captionsAndTheButtonStep() {
        const QStringList captions{"Brown", "Wood", "Grey", "Wood (grey)", "None"};
        for (int s = 0; s < 5; ++s)
            QCOMPARE(shelfSurfaceCaption(s), captions[s]);
        AppSettings::instance().settings.setValue("gallery/shelfSurface", 3);
        ShelfView view;
        QCOMPARE(view.advanceSurface(), 4);
        QCOMPARE(AppSettings::instance().settings.value("gallery/shelfSurface").toInt(), 4);
        QCOMPARE(view.advanceSurface(), 0); // None wraps to Brown
        QCOMPARE(view.surface(), 0);
        QCOMPARE(AppSettings::instance().settings.value("gallery/shelfSurface").toInt(), 0);
        QCOMPARE(storedShelfSurface(), 0);
    }

    void surfaceNoneIsFlat() {
        AppSettings::instance().settings.setValue("gallery/shelfSurface", 4);
        ShelfView view;
        view.setFrameShape(QFrame::NoFrame);
        view.resize(400, 200);
        const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!image.isNull());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y), QColor("#242424"));
    }

    // A pixel of the left side panel, clear of every shadow, is the surface under black at the
    // panels' alpha 44 scaled by the surface's factor.
    void sidePanelPixel_data() {
        QTest::addColumn<int>("surface");
        QTest::addColumn<bool>("nullTexture");
        QTest::addColumn<QColor>("under");
        QTest::addColumn<int>("alpha");
        QTest::newRow("Brown, through the view")
            << 0 << false << QColor("#33251e") << int(std::lround(44 * 1.1));
        QTest::newRow("Grey, through the view")
            << 2 << false << QColor("#242424") << int(std::lround(44 * 1.22));
        QTest::newRow("Wood without its picture")
            << 1 << true << QColor("#33251e") << int(std::lround(44 * 1.3));
        QTest::newRow("Wood (grey) without its picture")
            << 3 << true << QColor("#33251e") << int(std::lround(44 * 1.3));
    }
    void sidePanelPixel() {
        QFETCH(int, surface);
        QFETCH(bool, nullTexture);
        QFETCH(QColor, under);
        QFETCH(int, alpha);
        const QSize size(400, 256);
        QImage image;
        if (nullTexture) {
            image = blank(size);
            QPainter p(&image);
            ShelfView::paintShelf(&p, size, surface, QPixmap());
        } else {
            AppSettings::instance().settings.setValue("gallery/shelfSurface", surface);
            ShelfView view;
            view.setFrameShape(QFrame::NoFrame);
            view.resize(size);
            image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        }
        // x 10 is left of the panel's inner shadow (24 .. 42); y 150 is below the top shadow
        // (at most 56 here) and above the floor's slope at that x.
        const QColor seen = image.pixelColor(10, 150);
        const QColor wanted = darkened(under, alpha);
        QVERIFY2(near(seen, wanted, 1), qPrintable(rgbText(seen) + " wanted " + rgbText(wanted)));
        // The back wall is lighter (alpha 26 scaled), the board's front edge darker.
        const QColor wall = image.pixelColor(size.width() / 2, 150);
        QVERIFY2(near(wall, darkened(under, int(std::lround(26 * ShelfView::alphaFactor(surface)))), 1),
                 qPrintable(rgbText(wall)));
    }

    void woodFloorShowsTheTurnedTexture() {
        // A texture of vertical stripes: turned by 90 degrees on the floor it runs in rows.
        QImage stripes(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                stripes.setPixel(x, y, x < 4 ? qRgb(200, 200, 200) : qRgb(40, 40, 40));
        const QSize size(400, 256);
        QImage image = blank(size);
        QPainter p(&image);
        ShelfView::paintShelf(&p, size, ShelfWood, QPixmap::fromImage(stripes));
        p.end();
        // On the floor (between back y 227 and front y 251) columns are alike, rows differ.
        // The floor's own shade changes a little from row to row; a stripe changes a lot.
        const int y = 240;
        QCOMPARE(image.pixelColor(200, y), image.pixelColor(201, y));
        QCOMPARE(image.pixelColor(200, y), image.pixelColor(204, y));
        QVERIFY(std::abs(image.pixelColor(200, y).red() - image.pixelColor(200, y + 4).red()) > 50);
        // On the back wall the texture stands as it is: rows alike, columns differ.
        QCOMPARE(image.pixelColor(200, 150), image.pixelColor(200, 151));
        QVERIFY(image.pixelColor(200, 150) != image.pixelColor(204, 150));
    }

    void texturesLoadOnceFromTheResources() {
        const QPixmap wood = ShelfView::surfacePixmap(ShelfWood);
        const QPixmap grey = ShelfView::surfacePixmap(ShelfWoodGrey);
        QVERIFY(!wood.isNull());
        QVERIFY(!grey.isNull());
        QVERIFY(wood.toImage() != grey.toImage());
        QCOMPARE(ShelfView::surfacePixmap(ShelfBrown).cacheKey(), grey.cacheKey());
        QCOMPARE(ShelfView::surfacePixmap(ShelfWood).cacheKey(), wood.cacheKey());
    }

    void fitHeightKeepsTheContentHeight() {
        ShelfView view;
        view.resize(300, 400);
        view.fitHeight();
        QCOMPARE(view.height(), 400); // 0: left alone
        view.setContentHeight(256);
        view.fitHeight();
        QCOMPARE(view.height(), 256);
        QCOMPARE(view.maximumHeight(), 256);
    }

    // Over a real store: face A, three spines, face B, one spine, the card.
    void spineWidthsAndGaps_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("width");
        QTest::newRow("face-out book") << 0 << 205;
        QTest::newRow("first of three spines, 0 pages: gap left") << 1 << 34 + 6;
        QTest::newRow("middle spine, 266 pages: no gaps") << 2 << 300;
        QTest::newRow("last of three, 1 page: gap right") << 3 << 35 + 6;
        QTest::newRow("second face-out book") << 4 << 205;
        QTest::newRow("lone spine before the card: both gaps") << 5 << 39 + 12;
        QTest::newRow("the card") << 6 << 205;
    }
    void spineWidthsAndGaps() {
        QFETCH(int, row);
        QFETCH(int, width);
        QTemporaryDir dir;
        const auto pages = [&](const QString& name, int n) {
            QStringList out;
            for (int i = 0; i < n; ++i)
                out << dir.filePath(QString("%1_%2.wip").arg(name).arg(i));
            return out;
        };
        SketchbookStore store(dir.filePath("sketchbooks.json"));
        store.create("A", pages("a", 3));
        store.setShelved(store.create("S1", {}), true);
        store.setShelved(store.create("S2", pages("s2", 266)), true);
        store.setShelved(store.create("S3", pages("s3", 1)), true);
        store.create("B", pages("b", 1));
        store.setShelved(store.create("S4", pages("s4", 5)), true);
        GalleryIndex index;
        SketchbookModel model(&store, &index);
        QCOMPARE(model.rowCount(), 7);
        SketchbookDelegate delegate;
        QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), model.index(row)), QSize(width, 241));
    }

    void shelfGapEdges() {
        QStandardItemModel model(2, 1);
        model.setData(model.index(0, 0), true, SketchbookModel::ShelvedRole);
        QVERIFY(SketchbookDelegate::needsShelfGap(nullptr, 0));
        QVERIFY(SketchbookDelegate::needsShelfGap(&model, -1));
        QVERIFY(SketchbookDelegate::needsShelfGap(&model, 2));
        QVERIFY(!SketchbookDelegate::needsShelfGap(&model, 0));
        QVERIFY(SketchbookDelegate::needsShelfGap(&model, 1));
        QCOMPARE(SketchbookDelegate::spineWidth(-5), 34);
        QCOMPARE(SketchbookDelegate::spineWidth(1000), 300);
    }

    void stackGeometry_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("pages");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("drawable");
        QTest::newRow("one page") << QRect(6, 38, 193, 197) << 1 << 191.0 << 194.0 << true;
        // d = 2: w = 193 - 2 - 18, h = 197 - 3 - 22 - 0.08 w.
        QTest::newRow("three pages") << QRect(6, 38, 193, 197) << 3 << 173.0 << 172.0 - 0.08 * 173 << true;
        QTest::newRow("no pages") << QRect(6, 38, 193, 197) << 0 << 0.0 << 0.0 << false;
        QTest::newRow("width exactly 8") << QRect(0, 0, 28, 100) << 3 << 8.0 << 75.0 - 0.64 << true;
        QTest::newRow("width 7") << QRect(0, 0, 27, 100) << 3 << 7.0 << 75.0 - 0.56 << false;
        QTest::newRow("height below 8") << QRect(0, 0, 100, 32) << 3 << 80.0 << 7.0 - 6.4 << false;
    }
    void stackGeometry() {
        QFETCH(QRect, area);
        QFETCH(int, pages);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, drawable);
        const StackGeometry g = SketchbookDelegate::stackGeometry(area, pages);
        QCOMPARE(g.drawable, drawable);
        if (pages > 0) {
            QCOMPARE(g.pageWidth, width);
            QCOMPARE(g.pageHeight, height);
        }
    }

    // A white stack on black: the front page plain, the pages behind it veiled, the side block
    // and its edge lines between the back page's left edge and the front page's.
    void pageStackPixels_data() {
        QTest::addColumn<int>("pages");
        QTest::newRow("one page") << 1;
        QTest::newRow("three pages") << 3;
    }
    void pageStackPixels() {
        QFETCH(int, pages);
        const QRect area(6, 38, 193, 197);
        QVariantList previews;
        for (int i = 0; i < pages; ++i)
            previews << QVariant::fromValue(solid(60, 80, Qt::white));
        QImage image = blank(QSize(205, 241));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        SketchbookDelegate::paintPageStack(&p, area, previews);
        p.end();

        const int d = pages - 1;
        const double w = area.width() - 2 - 9 * d;
        const double h = area.height() - 3 - 11 * d - 0.04 * d * w;
        const int fx = int(area.right() - w - 2);
        const int fy = int(std::ceil(area.bottom() - h - 3));
        const QColor veiled(qRound(255 * (1 - 77 / 255.0) + 0x2d * 77 / 255.0),
                            qRound(255 * (1 - 77 / 255.0) + 0x29 * 77 / 255.0),
                            qRound(255 * (1 - 77 / 255.0) + 0x25 * 77 / 255.0));
        const QColor sideBlock(0x12, 0x10, 0x10);

        const QColor front = image.pixelColor(fx + int(w / 2), fy + int(h / 2));
        QVERIFY2(near(front, Qt::white, 0), qPrintable(rgbText(front)));
        // Above the front page: the first page behind it, then the second.
        const QColor behind1 = image.pixelColor(fx + int(w / 2), fy - 6);
        const QColor behind2 = image.pixelColor(fx + int(w / 2), fy - 22);
        // Left of the front page, between its edge and the first edge line.
        const QColor side = image.pixelColor(fx - 4, fy + int(h / 2));
        if (pages == 1) {
            for (const QColor& c : {behind1, behind2, side})
                QVERIFY2(near(c, Qt::black, 0), qPrintable(rgbText(c)));
            return;
        }
        QVERIFY2(near(behind1, veiled, 2), qPrintable(rgbText(behind1) + " wanted " + rgbText(veiled)));
        QVERIFY2(near(behind2, veiled, 2), qPrintable(rgbText(behind2) + " wanted " + rgbText(veiled)));
        QVERIFY2(near(side, sideBlock, 1), qPrintable(rgbText(side)));
        // Each edge line (1 px on a whole x, so half on each neighbouring column) lightens the
        // block; the block beside it stays as it is.
        for (int i = 1; i < pages; ++i) {
            const int x = fx - 9 * i;
            const int y = fy - 11 * i + int(h / 2);
            const int lit = std::max(image.pixelColor(x - 1, y).red(), image.pixelColor(x, y).red());
            QVERIFY2(lit > sideBlock.red() + 5, qPrintable(QString("line %1: %2").arg(i).arg(lit)));
            if (i < pages - 1)
                QVERIFY(near(image.pixelColor(x - 4, y), sideBlock, 1));
        }
    }

    // A selected face-out book whose stack fits shows the amber outline; one too small for its
    // stack draws neither the stack nor the outline.
    void selectedStackOutline_data() {
        QTest::addColumn<QSize>("cell");
        QTest::addColumn<bool>("outline");
        QTest::newRow("fits") << QSize(205, 241) << true;
        // Stack area 27 wide: three pages of 27 - 2 - 18 = 7.
        QTest::newRow("too narrow") << QSize(39, 241) << false;
        QTest::newRow("too low") << QSize(205, 70) << false;
    }
    void selectedStackOutline() {
        QFETCH(QSize, cell);
        QFETCH(bool, outline);
        QStandardItemModel model(1, 1);
        const QModelIndex index = model.index(0, 0);
        model.setData(index, "Trees", Qt::DisplayRole);
        model.setData(index, "book-1", SketchbookModel::BookIdRole);
        model.setData(index, 3, SketchbookModel::PageCountRole);
        model.setData(index,
                      QVariantList{QVariant::fromValue(solid(60, 80, Qt::white)),
                                   QVariant::fromValue(solid(60, 80, Qt::white)),
                                   QVariant::fromValue(solid(60, 80, Qt::white))},
                      SketchbookModel::PreviewsRole);
        SketchbookDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), cell);
        option.state = QStyle::State_Enabled | QStyle::State_Selected;
        option.font = QFont();
        QImage image = blank(cell);
        QPainter p(&image);
        delegate.paint(&p, option, index);
        p.end();
        int amber = 0;
        for (int y = 40; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                amber += near(image.pixelColor(x, y), QColor(0xe8, 0xb2, 0x5c), 0);
        QCOMPARE(amber > 100, outline);
    }

    void spineStyles_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("one letter") << "a";
        QTest::newRow("a uuid") << "3f2b8c1e-9d4a-4e7b-a0c5-61f2d9e8b7a4";
        QTest::newRow("high bytes") << QString::fromUtf8("\xc3\xa9\xe2\x82\xac\xe6\x9c\xac");
    }
    void spineStyles() {
        QFETCH(QString, id);
        const uint32_t h = referenceHash(id);
        QCOMPARE(SketchbookDelegate::spineHash(id), h);
        const ReferenceStyle wanted = referenceStyle(h == 0 ? 0x9e3779b9u : h);
        const SpineStyle style = SketchbookDelegate::spineStyle(id);
        QCOMPARE(style.variant, wanted.variant);
        QCOMPARE(style.band, wanted.band);
        QVERIFY(style.variant >= 0 && style.variant <= 45);
    }

    void spineStyleOfHashZero() {
        const ReferenceStyle wanted = referenceStyle(0x9e3779b9u);
        const SpineStyle zero = SketchbookDelegate::spineStyleFromHash(0);
        QCOMPARE(zero.variant, wanted.variant);
        QCOMPARE(zero.band, wanted.band);
        const SpineStyle seeded = SketchbookDelegate::spineStyleFromHash(0x9e3779b9u);
        QCOMPARE(zero.band, seeded.band);
        // The zero state would be stuck at zero: variant 0 and hue 0 forever.
        const ReferenceStyle stuck = referenceStyle(0);
        QVERIFY(zero.band != stuck.band);
    }

    void blendColour_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<QColor>("result");
        // 0.8 up rounds to 1 and 0.6 to 1 where truncation would give 0; 10.2 and 0.2 go down.
        QTest::newRow("up") << QColor(0, 10, 3) << QColor(1, 11, 0) << QColor(1, 11, 1);
        QTest::newRow("down") << QColor(11, 1, 255) << QColor(10, 0, 0) << QColor(10, 0, 51);
        QTest::newRow("equal") << QColor(27, 26, 25) << QColor(27, 26, 25) << QColor(27, 26, 25);
        QTest::newRow("alpha dropped")
            << QColor(100, 100, 100, 20) << QColor(200, 0, 50, 40) << QColor(180, 20, 60);
    }
    void blendColour() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(QColor, result);
        const QColor c = SketchbookDelegate::blendColour(a, b);
        QCOMPARE(c, result);
        QCOMPARE(c.alpha(), 255);
    }

    // The bottom cap of a spine holds the page count: nothing light is there for 0 pages.
    void spineCount_data() {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("no pages") << 0 << false;
        QTest::newRow("seven pages") << 7 << true;
    }
    void spineCount() {
        QFETCH(int, pages);
        QFETCH(bool, drawn);
        const QRect rect(0, 0, 40, 241);
        QImage image = blank(rect.size());
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        SketchbookDelegate::paintSpine(&p, rect, "book-1", "Trees", pages, false, false, false);
        p.end();
        const SpineStyle style = SketchbookDelegate::spineStyle("book-1");
        const double top = 51 - style.variant;
        const double hs = std::max(8, 241 - 51 + style.variant - 3);
        const double u = std::max(15.0, 0.068 * hs);
        const int capTop = int(std::ceil(top + hs - u)) + 1;
        int brightest = 0;
        for (int y = capTop; y < int(top + hs) - 2; ++y)
            for (int x = 3; x < rect.width() - 3; ++x)
                brightest = std::max(brightest, image.pixelColor(x, y).red());
        QVERIFY2((brightest > 80) == drawn, qPrintable(QString::number(brightest)));
    }

private:
    std::unique_ptr<ScopedSettingsStore> settings_;
};

QTEST_MAIN(TestSketchbookShelf)
#include "test_sketchbook_shelf.moc"
