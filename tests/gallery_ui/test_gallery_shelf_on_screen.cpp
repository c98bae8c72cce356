// What a painter sees of the gallery's two views in a real X window: the shelf with a face-out
// book of three pages, two shelved books and the "New Sketchbook" card over each of the five
// surfaces, and the grid of loose pages below it with real thumbnails, set up as the gallery
// sets them up. Each surface is read back from the X server into the artefact folder and
// checked at sample points.
#include "settings/app_settings.h"
#include "gallery/gallery_index.h"
#include "gallery/gallery_test_files.h"
#include "gallery/sketchbook_store.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/gallery/gallery_delegate.h"
#include "ui/gallery/gallery_model.h"
#include "ui/gallery/shelf_view.h"
#include "ui/gallery/sketchbook_delegate.h"

#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace vesk;
using namespace vesk::test;

namespace {

const QString kTransparent = QStringLiteral("QListView { background: transparent; border: none; }");

// Reads the pixels back from the screen, where QWidget::grab() would render the widget afresh off
// screen. The window therefore has to be exposed and already painted when this is called.
QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Black laid over a colour at the given alpha, worked out per channel. With alpha 48 a value of 51
// becomes 51 * 207 / 255 = 41.4, so 41.
QColor darkened(const QColor& under, int alpha) {
    const auto one = [&](int v) { return qRound(v * (255 - alpha) / 255.0); };
    return QColor(one(under.red()), one(under.green()), one(under.blue()));
}

// The tolerance applies to each channel on its own, not to their sum.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString rgbText(const QColor& c) {
    return QString("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Hue is constant while saturation rises from 90 to just under 210 across and brightness from 110
// to just under 230 downwards. A picture that is flipped, cropped or stretched can thus be spotted
// in the saved shots, with the ellipse as a further guide.
QImage picture(int width, int height, int hue) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor::fromHsv(hue, 90 + 120 * x / width, 110 + 120 * y / height));
    QPainter p(&image);
    p.setPen(QPen(Qt::white, 3));
    p.drawEllipse(QRect(width / 4, height / 4, width / 2, height / 2));
    return image;
}

} // namespace

class TestGalleryShelfOnScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        settings_ = std::make_unique<ScopedSettingsStore>();
        AppSettings::instance().settings.clear();
    }

    void shelfAndPagesOnEverySurface() {
        QTemporaryDir dir;
        // Gives back an empty string on failure, because QVERIFY returns without a value and
        // cannot be used in a lambda that returns one. The loop after the lists are built does the
        // checking.
        const auto wip = [&](const QString& name, uint32_t colour) {
            const QString path = dir.filePath(name);
            return writeWip(path, 160, 120, 64, 1, 0, colour) ? path : QString();
        };
        const QStringList sketches{wip("harbour.wip", 0xff3060c0), wip("gulls.wip", 0xff40a0e0),
                                   wip("boats.wip", 0xffc09040)};
        const QStringList studies{wip("hands.wip", 0xff7080a0), wip("feet.wip", 0xff506070)};
        const QStringList travel{wip("rome.wip", 0xff2040a0), wip("oslo.wip", 0xff806040),
                                 wip("lima.wip", 0xff60a060), wip("kyoto.wip", 0xff4060c0)};
        QStringList loose{wip("loose sketch.wip", 0xff2080c0)};
        // A landscape, a portrait and a 4:1 panorama with a long name, so the saved shots show how
        // tiles cope with different shapes and captions.
        for (const auto& [name, w, h, hue] : {std::tuple{"sunset.png", 240, 150, 20},
                                              {"forest.jpg", 150, 220, 110},
                                              {"a very long name for a wide panorama.png", 600, 150, 200}}) {
            loose << dir.filePath(name);
            QVERIFY(picture(w, h, hue).save(loose.last()));
        }
        for (const QString& p : sketches + studies + travel + loose)
            QVERIFY(!p.isEmpty());

        SketchbookStore store(dir.filePath("sketchbooks.json"));
        // The order of creation matters: this book becomes row 0, which is the one selected and
        // sampled below. It stays face-out, while the next two are shelved.
        store.create("Harbour sketches", sketches);
        QVERIFY(store.setShelved(store.create("Old studies", studies), true));
        QVERIFY(store.setShelved(store.create("Travel", travel), true));

        GalleryIndex index;
        index.setFilters(true, true);
        index.setSources(sketches + studies + travel + loose, {}, {});

        QWidget window;
        window.setWindowTitle("Gallery shelf");
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        // Both views are made transparent, so this is the colour that shows behind the page tiles.
        palette.setColor(QPalette::Window, QColor(26, 26, 29));
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);

        // The shelf as the gallery sets it up.
        SketchbookModel shelfModel(&store, &index);
        // A view does not take ownership of its delegate or its model. The delegates are therefore
        // children of the window, and the models live on the stack.
        auto* shelfDelegate = new SketchbookDelegate(&window);
        shelfDelegate->tileSize = QSize(205, 241);
        auto* shelf = new ShelfView(&window);
        shelf->setModel(&shelfModel);
        shelf->setItemDelegate(shelfDelegate);
        shelf->setViewMode(QListView::IconMode);
        shelf->setFlow(QListView::LeftToRight);
        // A single row that would scroll sideways. The last check of the test makes sure that at
        // this window width it does not have to.
        shelf->setWrapping(false);
        shelf->setMovement(QListView::Static);
        shelf->setSelectionMode(QAbstractItemView::SingleSelection);
        shelf->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        shelf->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        shelf->setFrameShape(QFrame::NoFrame);
        shelf->setMouseTracking(true);
        shelf->setContextMenuPolicy(Qt::CustomContextMenu);
        shelf->setStyleSheet(kTransparent);
        shelf->viewport()->setAutoFillBackground(false);
        shelf->setContentHeight(256);
        // Follows setContentHeight because it works from that value. Once the window is up, the
        // height has to be exactly 256, which the floor checks below count on.
        shelf->fitHeight();
        layout->addWidget(shelf);

        // The page grid likewise.
        GalleryModel pageModel(&index);
        // Without this the grid would list every page in the index, those in the books included.
        pageModel.setPaths(loose);
        auto* pageDelegate = new GalleryDelegate(&window);
        auto* grid = new QListView(&window);
        grid->setModel(&pageModel);
        grid->setItemDelegate(pageDelegate);
        grid->setViewMode(QListView::IconMode);
        grid->setResizeMode(QListView::Adjust);
        grid->setMovement(QListView::Static);
        grid->setUniformItemSizes(true);
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
        grid->setSelectionRectVisible(true);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Always shown, so the width left for tiles does not change with the number of rows.
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        grid->setFrameShape(QFrame::NoFrame);
        grid->setMouseTracking(true);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        grid->setStyleSheet(kTransparent);
        grid->viewport()->setAutoFillBackground(false);
        grid->setGridSize(pageDelegate->tileSize);
        layout->addWidget(grid, 1);

        // Both models share one index and each hears of every thumbnail. The connections are made
        // before the window is shown, since painting is what starts the loading and an early
        // result must not be missed.
        connect(&index, &GalleryIndex::thumbReady, &shelfModel, &SketchbookModel::onThumbReady);
        connect(&index, &GalleryIndex::thumbReady, &pageModel, &GalleryModel::onThumbReady);
        connect(&index, &GalleryIndex::itemsChanged, &pageModel, &GalleryModel::onItemsChanged);

        shelf->setCurrentIndex(shelfModel.index(0));
        // Row 1 is sunset.png, as the .wip page comes first in the list. Making an index current
        // also selects it, which gives the amber outline that is sampled later.
        grid->setCurrentIndex(pageModel.index(1));
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(shelf->height(), 256);

        // Painting asked for every thumbnail on show but the shelved books'.
        const auto shown = [&] {
            for (const QString& p : sketches + loose)
                if (!index.items()[size_t(index.indexOf(p))].hasThumbnail)
                    return false;
            return true;
        };
        // Allows ten seconds where the macro's default is five, as these files are loaded in the
        // background while the window paints.
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 10000);
        // Checked only after the others have arrived, so the shelved pages have had the same
        // chance to load. All six must still be without a thumbnail.
        for (const QString& p : studies + travel)
            QVERIFY(!index.items()[size_t(index.indexOf(p))].hasThumbnail);

        // The selected book's front page: its stack fills the cell's stack area.
        const QRect book = shelf->visualRect(shelfModel.index(0));
        const QRect area(book.x() + 6, book.y() + 38, book.width() - 12, book.height() - 38);
        const double pw = area.width() - 2 - 18;
        const double ph = area.height() - 3 - 22 - 0.08 * pw;
        // Finds a point on the left outline of the front page, halfway down. For a 205 x 241 cell
        // at the origin, area is 193 x 203 from (6, 38), pw is 173 and ph is 164.16, which gives
        // (22, 154). The offsets are written out by hand, so if the delegate places its pages
        // differently, this has to follow.
        const QPoint frontLeft(int(area.right() - pw - 2) - 1, int(area.bottom() - ph - 3 + ph / 2));
        const QPoint bookOutline = shelf->viewport()->mapTo(&window, frontLeft);
        const QRect tile = grid->visualRect(pageModel.index(1));
        // Likewise a point on the tile's left outline. Both points are mapped to window
        // coordinates, because the shot is of the whole window.
        const QPoint tileOutline = grid->viewport()->mapTo(&window, QPoint(tile.x() + 5, tile.y() + 6 + 78));
        const QColor amber(0xe8, 0xb2, 0x5c);

        const QPoint rightPanel =
            shelf->viewport()->mapTo(&window, QPoint(shelf->viewport()->width() - 10, 150));
        const QPixmap wood = ShelfView::surfacePixmap(ShelfWood);
        const QPixmap woodGrey = ShelfView::surfacePixmap(ShelfWoodGrey);
        // Also protects textureAt below, which takes a remainder by the texture's width and
        // height.
        QVERIFY(!wood.isNull() && !woodGrey.isNull());
        // The texture repeats from the viewport's top left corner, so a point beyond its size
        // wraps round: x = 1090 on a texture 256 wide reads column 66.
        const auto textureAt = [](const QPixmap& texture, const QPoint& p) {
            const QImage image = texture.toImage();
            return image.pixelColor(p.x() % image.width(), p.y() % image.height());
        };
        // The same spot as rightPanel but in viewport coordinates, which is what the texture is
        // laid out in. The two must be changed together.
        const QPoint panelInViewport(shelf->viewport()->width() - 10, 150);

        for (int surface = 0; surface < 5; ++surface) {
            shelf->setSurface(surface);
            // Gives the repaint time to reach the X server; a grab taken at once could still show
            // the previous surface.
            QTest::qWait(200);
            const QImage shot = grabOf(&window);
            // Saved before anything is checked, so a surface that fails leaves its picture behind.
            // The surfaces after it are not reached.
            QVERIFY(shot.save(artifactDir() + QString("/shelf_surface_%1.png").arg(surface)));
            const QString name = shelfSurfaceCaption(surface);

            QColor wanted;
            switch (surface) {
            case ShelfBrown:
                // 44 * 1.1 = 48.4, so alpha 48 over (51, 37, 30) gives (41, 30, 24).
                wanted = darkened(QColor("#33251e"), int(std::lround(44 * 1.1)));
                break;
            case ShelfWood:
                wanted = darkened(textureAt(wood, panelInViewport), int(std::lround(44 * 1.3)));
                break;
            case ShelfGrey:
                // 44 * 1.22 = 53.68 rounds to alpha 54, which takes 36 down to 28 in each channel.
                wanted = darkened(QColor("#242424"), int(std::lround(44 * 1.22)));
                break;
            case ShelfWoodGrey:
                wanted = darkened(textureAt(woodGrey, panelInViewport), int(std::lround(44 * 1.3)));
                break;
            default:
                // The plain surface has no shading, so the colour is expected as it is.
                wanted = QColor("#242424");
                break;
            }
            const QColor panel = shot.pixelColor(rightPanel);
            QVERIFY2(near(panel, wanted, 2),
                     qPrintable(name + ": side panel " + rgbText(panel) + ", wanted " + rgbText(wanted)));
            if (surface == ShelfNone) {
                // No bookcase: the floor and the top are the same flat grey.
                for (const QPoint p : {QPoint(shelf->width() - 60, 245), QPoint(shelf->width() - 60, 3)})
                    QCOMPARE(shot.pixelColor(shelf->viewport()->mapTo(&window, p)), QColor("#242424"));
            } else {
                // The floor's front edge line is darker than the board face below it.
                const QPoint edge = shelf->viewport()->mapTo(&window, QPoint(shelf->width() - 60, 255 - 4));
                const QPoint face = shelf->viewport()->mapTo(&window, QPoint(shelf->width() - 60, 255 - 1));
                QVERIFY2(shot.pixelColor(edge).lightness() < shot.pixelColor(face).lightness(),
                         qPrintable(name));
            }
            const QColor outline = shot.pixelColor(bookOutline);
            // The outline must keep its colour on every surface: it is drawn over the background,
            // and changing the surface must not clear the selection.
            QVERIFY2(near(outline, amber, 1), qPrintable(name + ": book outline " + rgbText(outline)));
            const QColor tileEdge = shot.pixelColor(tileOutline);
            QVERIFY2(near(tileEdge, amber, 1), qPrintable(name + ": tile outline " + rgbText(tileEdge)));
        }
        // With nothing to scroll, the sample points worked out once before the loop hold for every
        // surface.
        QCOMPARE(shelf->horizontalScrollBar()->maximum(), 0);
    }

private:
    // A member and not a local of initTestCase, so that it outlives that function and is still
    // there while the views are tested.
    std::unique_ptr<ScopedSettingsStore> settings_;
};

QTEST_MAIN(TestGalleryShelfOnScreen)
#include "test_gallery_shelf_on_screen.moc"
