// One page tile of the gallery grid painted into an image through a real style option: the
// placeholder glyphs, the crop-or-fit rule, the badge, the selection outline, the fading during
// a drag and the "New Page" card, each checked at pixels computed from the tile's geometry.
#include "ui/gallery/gallery_delegate.h"
#include "ui/gallery/gallery_model.h"

#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QtTest>

using namespace vesk;

namespace {

const QRect kTile(0, 0, 168, 202);
const QRect kCard(6, 6, 156, 156); // the tile less 6 a side and the 34 of the name
const QColor kAmber(232, 178, 92);
// The card's own fill over the black the tiles are painted on: white at alpha 14.
constexpr int kCardFill = 14;

QPixmap solid(int width, int height, const QColor& colour) {
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return pixmap;
}

struct Tile {
    QVariant decoration;
    bool loaded = true;
    QString path = "/pages/a.wip";
    QString badge;
    bool card = false;
    QStyle::State state = QStyle::State_Enabled;
    bool dim = false;
    int highlight = -1;
};

// An opaque colour drawn at the drag's opacity 0.32 over the card's own fill, itself faded.
QColor faded(const QColor& c, int fillAlpha) {
    const double under = 255.0 * fillAlpha / 255.0 * 0.32;
    const auto one = [&](int v) { return qRound(v * 0.32 + under * 0.68); };
    return QColor(one(c.red()), one(c.green()), one(c.blue()));
}

QImage paintTile(const Tile& tile) {
    QStandardItemModel model(1, 1);
    const QModelIndex index = model.index(0, 0);
    model.setData(index, "a.wip", Qt::DisplayRole);
    if (tile.decoration.isValid())
        model.setData(index, tile.decoration, Qt::DecorationRole);
    model.setData(index, tile.loaded, GalleryModel::ThumbnailLoadedRole);
    model.setData(index, tile.path, GalleryModel::PathRole);
    model.setData(index, tile.badge, GalleryModel::BadgeRole);
    model.setData(index, tile.card, GalleryModel::CreateCardRole);

    GalleryDelegate delegate;
    delegate.dimOthers = tile.dim;
    delegate.highlightRow = tile.highlight;
    QStyleOptionViewItem option;
    option.rect = kTile;
    option.state = tile.state;
    option.font = QFont();

    QImage image(kTile.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    painter.end();
    return image;
}

QString rgbText(const QColor& c) {
    return QString("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QFont badgeFont() {
    QFont font;
    font.setPointSize(8);
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

Q_DECLARE_METATYPE(Tile)

class TestGalleryTiles : public QObject {
    Q_OBJECT

private slots:
    // Placeholders: the glyphs' full-coverage pixels carry the grey at the row's alpha, and
    // everything the glyphs leave uncovered is the card's own fill, so another text fails.
    void placeholders_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alpha");
        QTest::newRow("load failed, native") << true << "/pages/sky.wip"
                                             << "WIP" << 200;
        QTest::newRow("load failed, png") << true << "/pages/sky.png"
                                          << "PNG" << 200;
        QTest::newRow("still loading") << false << "/pages/sky.png"
                                       << "..." << 120;
    }
    void placeholders() {
        QFETCH(bool, loaded);
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(int, alpha);
        Tile tile;
        tile.decoration = QVariant::fromValue(QPixmap());
        tile.loaded = loaded;
        tile.path = path;
        const QImage image = paintTile(tile);

        QImage coverage(kTile.size(), QImage::Format_ARGB32_Premultiplied);
        coverage.fill(Qt::transparent);
        QPainter p(&coverage);
        QFont font;
        font.setPointSize(15);
        font.setWeight(QFont::Bold);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(kCard, Qt::AlignCenter, text);
        p.end();

        const int ink = kCardFill + (150 - kCardFill) * alpha / 255;
        int covered = 0;
        for (int y = kCard.top() + 4; y < kCard.bottom() - 4; ++y)
            for (int x = kCard.left() + 4; x < kCard.right() - 4; ++x) {
                const int a = qAlpha(coverage.pixel(x, y));
                const QColor seen = image.pixelColor(x, y);
                if (a == 255) {
                    ++covered;
                    QVERIFY2(near(seen, QColor(ink, ink, ink), 2),
                             qPrintable(QString("glyph at %1,%2 is %3").arg(x).arg(y).arg(rgbText(seen))));
                } else if (a == 0) {
                    QVERIFY2(near(seen, QColor(kCardFill, kCardFill, kCardFill), 1),
                             qPrintable(QString("card at %1,%2 is %3").arg(x).arg(y).arg(rgbText(seen))));
                }
            }
        QVERIFY(covered > 5);
    }

    void pixels_data() {
        QTest::addColumn<Tile>("tile");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QColor>("colour");
        const QColor red(255, 0, 0);
        const QColor cardFill(kCardFill, kCardFill, kCardFill);
        const QPoint centre(kCard.center());
        const QPoint nearTop(kCard.center().x(), kCard.top() + 6);
        const QPoint leftOfCard(kCard.left() - 1, kCard.center().y());

        Tile wide; // 3:1 on a square card: fitted, 52 high, empty bands above and below
        wide.decoration = solid(300, 100, red);
        QTest::newRow("3:1: band above") << wide << nearTop << cardFill;
        QTest::newRow("3:1: picture in the middle") << wide << centre << red;
        QTest::newRow("3:1: picture starts at its computed top")
            << wide << QPoint(centre.x(), kCard.y() + (156 - 52) / 2) << red;
        QTest::newRow("3:1: band just above it")
            << wide << QPoint(centre.x(), kCard.y() + (156 - 52) / 2 - 2) << cardFill;

        Tile twoToOne; // 2:1 is within the limit: the card is filled and the sides cropped
        twoToOne.decoration = solid(200, 100, red);
        QTest::newRow("2:1 fills the card") << twoToOne << nearTop << red;
        Tile atLimit; // exactly 2.2 still fills; a little more is fitted
        atLimit.decoration = solid(220, 100, red);
        QTest::newRow("2.2:1 fills the card") << atLimit << nearTop << red;
        Tile pastLimit;
        pastLimit.decoration = solid(230, 100, red);
        QTest::newRow("2.3:1 is fitted") << pastLimit << nearTop << cardFill;
        Tile tall; // 1:3 is fitted too, with bands at the sides
        tall.decoration = solid(100, 300, red);
        QTest::newRow("1:3: band at the left") << tall << QPoint(kCard.left() + 6, centre.y()) << cardFill;
        QTest::newRow("1:3: picture in the middle") << tall << centre << red;
        QTest::newRow("not selected: no outline") << twoToOne << leftOfCard << QColor(Qt::black);

        Tile selected = twoToOne;
        selected.state |= QStyle::State_Selected;
        QTest::newRow("selected: amber outline") << selected << leftOfCard << kAmber;

        Tile target = twoToOne;
        target.highlight = 0;
        QTest::newRow("drop target: amber outline") << target << leftOfCard << kAmber;

        Tile dimmed = twoToOne;
        dimmed.dim = true;
        QTest::newRow("dimmed, not the target") << dimmed << centre << faded(red, kCardFill);
        Tile dimmedTarget = dimmed;
        dimmedTarget.highlight = 0;
        QTest::newRow("dimmed, the target") << dimmedTarget << centre << red;

        // The badge: black at alpha 175 in the card's bottom right corner, 4 from its edges.
        const QFontMetrics metrics(badgeFont());
        const int bw = metrics.horizontalAdvance("PNG") + 10;
        const int bh = metrics.height() + 2;
        const QRect badge(kCard.right() - bw - 4, kCard.bottom() - bh - 4, bw, bh);
        const QPoint inBadge(badge.right() - 1, badge.center().y());
        Tile png = twoToOne;
        png.path = "/pages/a.png";
        png.badge = "PNG";
        QTest::newRow("badge") << png << inBadge << QColor(80, 0, 0);
        QTest::newRow("right of the badge") << png << QPoint(badge.right() + 2, badge.center().y()) << red;
        QTest::newRow("above the badge") << png << QPoint(badge.right() - 1, badge.top() - 2) << red;
        QTest::newRow("no badge for a native page") << twoToOne << inBadge << red;

        // The card's plus: pen 2.2 through y 67.4, so row 67 of its horizontal arm (17 long
        // each way from x 83) is wholly covered; clear of the crossing, where a faded pen
        // would show twice.
        Tile card;
        card.card = true;
        const QPoint plus((kCard.left() + kCard.right()) / 2 + 8, 67);
        QTest::newRow("New Page plus") << card << plus << QColor(178, 166, 152);
        Tile hoveredCard = card;
        hoveredCard.state |= QStyle::State_MouseOver;
        QTest::newRow("New Page plus, hovered") << hoveredCard << plus << QColor(243, 214, 168);
        Tile dimmedCard = card;
        dimmedCard.dim = true;
        QTest::newRow("New Page plus, dimmed") << dimmedCard << plus << faded(QColor(178, 166, 152), 12);
    }
    void pixels() {
        QFETCH(Tile, tile);
        QFETCH(QPoint, point);
        QFETCH(QColor, colour);
        const QImage image = paintTile(tile);
        const QColor seen = image.pixelColor(point);
        QVERIFY2(near(seen, colour, 2), qPrintable(QString("%1 at %2,%3, wanted %4")
                                                       .arg(rgbText(seen))
                                                       .arg(point.x())
                                                       .arg(point.y())
                                                       .arg(rgbText(colour))));
    }

    // The card's border along its left edge: dashes in the row's colour with gaps between.
    void newPageBorder_data() {
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QColor>("dash");
        // The 2.0 pen covers the column left of the card wholly; the 1.4 pen covers 0.7 of it.
        QTest::newRow("plain") << false << QColor(qRound(140 * 0.7), qRound(122 * 0.7), qRound(100 * 0.7));
        QTest::newRow("hovered") << true << kAmber;
    }
    void newPageBorder() {
        QFETCH(bool, hovered);
        QFETCH(QColor, dash);
        Tile card;
        card.card = true;
        if (hovered)
            card.state |= QStyle::State_MouseOver;
        const QImage image = paintTile(card);
        int dashes = 0, gaps = 0;
        for (int y = kCard.top() + 10; y < kCard.bottom() - 10; ++y) {
            const QColor seen = image.pixelColor(kCard.left() - 1, y);
            dashes += near(seen, dash, 8);
            gaps += near(seen, Qt::black, 1);
        }
        QVERIFY2(dashes > 40, qPrintable(QString::number(dashes)));
        QVERIFY2(gaps > 3, qPrintable(QString::number(gaps)));
        // The card has no name label below it.
        for (int y = kCard.bottom() + 2; y < kTile.bottom(); ++y)
            for (int x = 0; x < kTile.width(); ++x)
                QCOMPARE(image.pixelColor(x, y), QColor(Qt::black));
    }

    void sizeHintIsTheTileSize() {
        GalleryDelegate delegate;
        QCOMPARE(delegate.tileSize, QSize(168, 202));
        QCOMPARE(delegate.highlightRow, -1);
        delegate.tileSize = QSize(199, 233);
        QStandardItemModel model(2, 1);
        model.setData(model.index(1, 0), true, GalleryModel::CreateCardRole);
        for (int row = 0; row < 2; ++row)
            QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), model.index(row, 0)), QSize(199, 233));
    }
};

QTEST_MAIN(TestGalleryTiles)
#include "test_gallery_tiles.moc"
