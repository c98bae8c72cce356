// The library swatch tile under real mouse events, its painting, the favourite star and the
// texture swatch picture.
#include "brush/texture_library.h"
#include "brush/texture_swatch.h"
#include "support/widget_events.h"
#include "ui/library/library_swatch_tile.h"
#include "ui/library/texture_swatch_icon.h"
#include "ui/widgets/favourite_star.h"
#include "widgets/widget_render.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>
#include <numbers>

using namespace vesk;
using test::sendMouse;

namespace {

// The order in which a tile's signals arrive, as "name" or "name:key".
struct SignalLog {
    // One list shared by the connected signals, because a separate spy per signal would give
    // counts but not the order between different signals.
    QStringList events;

    // The lambdas capture `this`, so the log has to stay where it is while the tile can still
    // emit. The tile is also the context object, which ends the connections when the tile is
    // destroyed.
    explicit SignalLog(LibrarySwatchTile& tile) {
        QObject::connect(&tile, &LibrarySwatchTile::clicked, &tile,
                         [this](const QString& key, Qt::KeyboardModifiers m) {
                             // The modifiers are appended as a plain number, so a click without
                             // modifiers on tile "k" reads "clicked:k:0".
                             events << QStringLiteral("clicked:%1:%2").arg(key).arg(int(m));
                         });
        // The position is left out of the log entry. A test that cares about it adds a spy of its
        // own.
        QObject::connect(
            &tile, &LibrarySwatchTile::contextMenuRequested, &tile,
            [this](const QString& key, QPoint) { events << QStringLiteral("menu:%1").arg(key); });
        QObject::connect(&tile, &LibrarySwatchTile::dragStarted, &tile,
                         [this] { events << QStringLiteral("dragStarted"); });
        QObject::connect(&tile, &LibrarySwatchTile::dragDroppedAt, &tile, [this](const QString& key, QPoint) {
            events << QStringLiteral("dropped:%1").arg(key);
        });
        QObject::connect(&tile, &LibrarySwatchTile::dragFinished, &tile,
                         [this] { events << QStringLiteral("finished"); });
        QObject::connect(&tile, &LibrarySwatchTile::doubleClicked, &tile,
                         [this](const QString& key) { events << QStringLiteral("double:%1").arg(key); });
    }
    // Counts entries by their start: "clicked" matches any key and modifiers, while "dropped:k"
    // also pins the key. Each comparison adds 0 or 1.
    int count(const QString& prefix) const {
        int n = 0;
        for (const QString& e : events)
            n += e.startsWith(prefix);
        return n;
    }
};

// Two by two pixels: red and green on top, blue and yellow below. With a different colour in each
// corner, a flipped, shifted or smoothed picture shows up in the painting test.
QImage quadrants() {
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(255, 255, 0));
    return image;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot ending in
// `_data` first to supply the rows of the test with the same name.
class TestLibraryTiles : public QObject {
    Q_OBJECT

private slots:
    void pressMoveRelease_data();
    void pressMoveRelease();
    void rightClickSelectsBeforeTheMenu_data();
    void rightClickSelectsBeforeTheMenu();
    void doubleClickReportsThenPressesAgain();
    void overrideCursorIsGivenBack();
    void dragFinishedOnlyWhileTheTileExists();
    void paintsSwatchFrameAndBackground();
    void narrowTileKeepsAnEightPixelSwatch();
    void favouriteStar();
    void textureSwatchSizes();
    void textureSwatchFromThumbnail();
    void textureSwatchBilinearGrey();
    void textureSwatchBilinearColour_data();
    void textureSwatchBilinearColour();
};

// Each row: a press at (10, 10), optionally one move by `distance` pixels to the right, then
// a release inside or outside the tile.
void TestLibraryTiles::pressMoveRelease_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>(
        "distance"); // -1: no move; -2: one below the drag distance; -3: exactly it; else pixels
    QTest::addColumn<bool>("releaseInside");
    // Clicks are counted separately for press and release, because the moment of the click is what
    // differs between a selected and an unselected tile.
    QTest::addColumn<int>("clicksAtPress");
    QTest::addColumn<int>("clicksAtRelease");
    QTest::addColumn<bool>("drag");

    const int none = int(Qt::NoModifier);
    const int shift = int(Qt::ShiftModifier);
    const int ctrl = int(Qt::ControlModifier);
    // An unselected tile reports its click on the press, so the release adds nothing: 1 then 0.
    QTest::newRow("unselected, plain, release inside") << false << none << -1 << true << 1 << 0 << false;
    // On a selected tile a plain press reports nothing yet, since it may become a drag. The click
    // follows on the release, and only if that falls inside the tile, as the next row shows.
    QTest::newRow("selected, plain, release inside") << true << none << -1 << true << 0 << 1 << false;
    QTest::newRow("selected, plain, release outside") << true << none << -1 << false << 0 << 0 << false;
    QTest::newRow("selected, below drag distance") << true << none << -2 << true << 0 << 1 << false;
    // The threshold is inclusive: a move of exactly the drag distance starts the drag, and the
    // pending click is then dropped, so both click counts are 0.
    QTest::newRow("selected, at drag distance") << true << none << -3 << true << 0 << 0 << true;
    // The click on the press does not rule out a drag: an unselected tile is first reported as
    // clicked and can then be dragged in the same gesture.
    QTest::newRow("unselected, at drag distance") << false << none << -3 << true << 1 << 0 << true;
    QTest::newRow("unselected, far drag released outside") << false << none << 200 << false << 1 << 0 << true;
    // With Shift or Ctrl held, even a 200-pixel move starts no drag. The click comes on the press
    // although the tile is already selected.
    QTest::newRow("selected, shift, far move") << true << shift << 200 << true << 1 << 0 << false;
    QTest::newRow("unselected, ctrl, far move") << false << ctrl << 200 << true << 1 << 0 << false;
    QTest::newRow("selected, ctrl+shift, far move")
        << true << (ctrl | shift) << 200 << false << 1 << 0 << false;
    // Alt takes the press path as well, so a selected tile defers its click for a plain press but
    // not for this one.
    QTest::newRow("selected, alt, release inside")
        << true << int(Qt::AltModifier) << -1 << true << 1 << 0 << false;
}

void TestLibraryTiles::pressMoveRelease() {
    QFETCH(bool, selected);
    QFETCH(int, mods);
    QFETCH(int, distance);
    QFETCH(bool, releaseInside);
    QFETCH(int, clicksAtPress);
    QFETCH(int, clicksAtRelease);
    QFETCH(bool, drag);

    LibrarySwatchTile tile(QStringLiteral("k"), QStringLiteral("Name"), QImage());
    // A fixed size makes (10, 10) and (20, 20) lie inside the tile and (300, 20) outside it.
    tile.resize(52, 64);
    tile.setSelected(selected);
    SignalLog log(tile);
    // The log does not connect to dragMovedTo, so it is counted separately.
    QSignalSpy moved(&tile, &LibrarySwatchTile::dragMovedTo);
    const auto m = Qt::KeyboardModifiers(mods);

    sendMouse(&tile, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, m);
    QCOMPARE(log.count("clicked"), clicksAtPress);
    // The click on the press carries the modifiers held at that moment, and it must be the first
    // thing the tile emits.
    if (clicksAtPress)
        QCOMPARE(log.events.first(), QStringLiteral("clicked:k:%1").arg(mods));

    const int startDistance = QApplication::startDragDistance();
    // The drag distance is an application setting, so the rows near the threshold are resolved at
    // run time. With a distance of 10, -2 gives 9, -3 gives 10, and 200 stays 200.
    const int dx = distance == -2 ? startDistance - 1 : distance == -3 ? startDistance : distance;
    if (distance != -1)
        sendMouse(&tile, QEvent::MouseMove, QPointF(10 + dx, 10), Qt::NoButton, Qt::LeftButton, m);
    // A single move past the threshold has to both start the drag and report its position; the
    // first position is not held back until a second move.
    QCOMPARE(log.count("dragStarted"), drag ? 1 : 0);
    QCOMPARE(moved.count(), drag ? 1 : 0);

    const QPointF releaseAt = releaseInside ? QPointF(20, 20) : QPointF(300, 20);
    sendMouse(&tile, QEvent::MouseButtonRelease, releaseAt, Qt::LeftButton, Qt::NoButton, m);
    // The log is not cleared between the steps, so this is the total over press and release.
    QCOMPARE(log.count("clicked"), clicksAtPress + clicksAtRelease);
    // A click on the release comes from the rows without modifiers, hence the 0 at the end.
    if (clicksAtRelease)
        QCOMPARE(log.events.last(), QStringLiteral("clicked:k:0"));
    // A started drag ends in exactly one drop and one finish, even when the release lies outside
    // the tile. Without a drag neither signal may appear.
    QCOMPARE(log.count("dropped:k"), drag ? 1 : 0);
    QCOMPARE(log.count("finished"), drag ? 1 : 0);
    QVERIFY(!QApplication::overrideCursor());
}

void TestLibraryTiles::rightClickSelectsBeforeTheMenu_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("expected");
    // The tile is reported as clicked before its menu is requested, so a receiver can select it
    // first and the menu then applies to the right selection.
    QTest::newRow("unselected") << false
                                << QStringList{QStringLiteral("clicked:k:0"), QStringLiteral("menu:k")};
    // A selected tile sends no click, which would otherwise let a receiver reduce a larger
    // selection to this one tile before the menu opens.
    QTest::newRow("selected") << true << QStringList{QStringLiteral("menu:k")};
}

void TestLibraryTiles::rightClickSelectsBeforeTheMenu() {
    QFETCH(bool, selected);
    QFETCH(QStringList, expected);
    LibrarySwatchTile tile(QStringLiteral("k"), QStringLiteral("Name"), QImage());
    tile.resize(52, 64);
    tile.setSelected(selected);
    SignalLog log(tile);
    QSignalSpy menu(&tile, &LibrarySwatchTile::contextMenuRequested);
    sendMouse(&tile, QEvent::MouseButtonPress, QPointF(10, 10), Qt::RightButton, Qt::RightButton);
    // A sent press does not produce a context menu event by itself, so the test sends one. Its
    // global point differs from the local one, so passing on the wrong coordinates would fail
    // below.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(410, 310));
    QApplication::sendEvent(&tile, &event);
    sendMouse(&tile, QEvent::MouseButtonRelease, QPointF(10, 10), Qt::RightButton, Qt::NoButton);
    // The whole list is compared after the release, so an extra click from the right button's
    // release would fail too.
    QCOMPARE(log.events, expected);
    QCOMPARE(menu.at(0).at(1).toPoint(), QPoint(410, 310));
}

// Qt delivers the second press of a double click as a double click event instead of a press. The
// tile therefore has to do the press work itself after reporting the double click, or that press
// would be lost.
void TestLibraryTiles::doubleClickReportsThenPressesAgain() {
    LibrarySwatchTile tile(QStringLiteral("k"), QStringLiteral("Name"), QImage());
    tile.resize(52, 64);
    SignalLog log(tile);
    sendMouse(&tile, QEvent::MouseButtonDblClick, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(log.events, (QStringList{QStringLiteral("double:k"), QStringLiteral("clicked:k:0")}));
    // A double click with the right button must not be reported, so the count stays at the 1 from
    // the left button.
    sendMouse(&tile, QEvent::MouseButtonDblClick, QPointF(10, 10), Qt::RightButton, Qt::RightButton);
    QCOMPARE(log.count("double"), 1);
}

void TestLibraryTiles::overrideCursorIsGivenBack() {
    // Five pixels past the threshold, so one move is enough to start the drag on any platform
    // setting.
    const int far = QApplication::startDragDistance() + 5;
    {
        LibrarySwatchTile tile(QStringLiteral("k"), QString(), QImage());
        tile.resize(52, 64);
        sendMouse(&tile, QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
        sendMouse(&tile, QEvent::MouseMove, QPointF(5 + far, 5), Qt::NoButton, Qt::LeftButton);
        // Override cursors form a stack shared by the whole application, so one that is left
        // behind would affect every other widget. The drag pushes one entry and the release has to
        // pop it.
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
        sendMouse(&tile, QEvent::MouseButtonRelease, QPointF(5 + far, 5), Qt::LeftButton, Qt::NoButton);
        QVERIFY(!QApplication::overrideCursor());
    }
    // A tile deleted in the middle of its drag (a rebuild) gives the cursor back too, and
    // only its own: a cursor someone else set stays.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Held by pointer so that it can be destroyed between the move and the release.
    auto tile = std::make_unique<LibrarySwatchTile>(QStringLiteral("k"), QString(), QImage());
    tile->resize(52, 64);
    sendMouse(tile.get(), QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
    sendMouse(tile.get(), QEvent::MouseMove, QPointF(5 + far, 5), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    // No release event arrives here, so the destructor is the one place left that can pop the
    // closed hand.
    tile.reset();
    // The stack held the wait cursor and above it the closed hand. One pop leaves the wait cursor;
    // two would leave nothing, and none would still show the hand.
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Removes the test's own cursor. The stack must then be empty, which shows that the tile left
    // no second entry and gives the following tests a clean start.
    QApplication::restoreOverrideCursor();
    QVERIFY(!QApplication::overrideCursor());
}

void TestLibraryTiles::dragFinishedOnlyWhileTheTileExists() {
    const int far = QApplication::startDragDistance() + 5;
    QWidget parent;
    // QPointer turns null when the tile is deleted, so the test can check for the deletion without
    // touching freed memory.
    QPointer<LibrarySwatchTile> tile = new LibrarySwatchTile(QStringLiteral("k"), QString(), QImage());
    // The parent owns the tile, so it is freed with the parent if the drop does not delete it.
    tile->setParent(&parent);
    tile->resize(52, 64);
    bool finished = false;
    connect(tile, &LibrarySwatchTile::dragFinished, &parent, [&finished] { finished = true; });
    // The receiver of the drop destroys the tile, as an owner that throws the grid away may.
    connect(tile, &LibrarySwatchTile::dragDroppedAt, &parent, [&tile] { delete tile.data(); });
    sendMouse(tile, QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
    sendMouse(tile, QEvent::MouseMove, QPointF(5 + far, 5), Qt::NoButton, Qt::LeftButton);
    // The tile is deleted inside its own release handler, while dragDroppedAt is being emitted.
    // After that emit the handler may not use its members or emit again unless it knows the tile
    // still exists.
    sendMouse(tile, QEvent::MouseButtonRelease, QPointF(5 + far, 5), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!tile);
    // The finish signal follows the drop, so a tile destroyed by the drop must not send it. The
    // cursor still has to be given back.
    QVERIFY(!finished);
    QVERIFY(!QApplication::overrideCursor());
}

void TestLibraryTiles::paintsSwatchFrameAndBackground() {
    LibrarySwatchTile tile(QStringLiteral("k"), QStringLiteral("Name"), quadrants());
    tile.resize(52, 64); // s = 46: swatch (3, 3) .. (48, 48)
    QImage plain = test::renderOf(tile);
    QCOMPARE(plain.pixelColor(1, 1).alpha(), 0); // unselected, not hovered: nothing behind
    // The image is scaled without smoothing: every swatch pixel inside the frame is one of
    // the four source colours, each filling its quadrant.
    const QList<QRgb> colours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    // The frame takes the outer ring at 3 and 48, so the picture itself is visible from 4 to 47 in
    // both directions. A smoothed image would give mixed colours along the middle.
    for (int y = 4; y <= 47; ++y)
        for (int x = 4; x <= 47; ++x)
            QVERIFY2(colours.contains(plain.pixel(x, y) | 0xff000000u),
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    // The swatch's middle lies at 3 + 23 = 26, so (10, 10) is in the upper left quadrant and (40,
    // 40) in the lower right one.
    QCOMPARE(plain.pixel(10, 10) | 0xff000000u, qRgb(255, 0, 0));
    QCOMPARE(plain.pixel(40, 40) | 0xff000000u, qRgb(255, 255, 0));
    // The frame darkens the swatch's outer ring, from (3, 3) to (48, 48).
    for (const QPoint p : {QPoint(3, 10), QPoint(10, 3), QPoint(48, 40), QPoint(40, 48)}) {
        // Each source colour has a channel at 255, so a pixel without the frame would fail the
        // limit of 160.
        const QColor c = plain.pixelColor(p);
        QVERIFY2(c.red() < 160 && c.green() < 160 && c.blue() < 160,
                 qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }
    // The swatch ends at 3 + 46 - 1 = 48, so column 49 must be transparent again.
    QCOMPARE(plain.pixelColor(49, 10).alpha(), 0);

    // Setting the attribute by hand stands in for the mouse being over the tile, without moving a
    // real pointer.
    tile.setAttribute(Qt::WA_UnderMouse);
    QCOMPARE(test::renderOf(tile).pixelColor(1, 1), QColor(48, 48, 68));
    tile.setSelected(true); // selection wins over hover
    const QImage selected = test::renderOf(tile);
    QCOMPARE(selected.pixelColor(1, 1), QColor(80, 120, 200));
    // Column 50 lies right of the swatch, so the selection colour fills the margin on that side as
    // well as the corner.
    QCOMPARE(selected.pixelColor(50, 30), QColor(80, 120, 200));

    // Replacing the image with a null one brings up the grey placeholder, even though the tile is
    // still selected.
    tile.setImage(QImage());
    const QImage empty = test::renderOf(tile);
    QCOMPARE(empty.pixelColor(20, 20), QColor(50, 50, 50));
}

void TestLibraryTiles::narrowTileKeepsAnEightPixelSwatch() {
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    LibrarySwatchTile tile(QStringLiteral("k"), QString(), red);
    // An 8-pixel swatch covers columns 3 to 10, one beyond the tile's last column 9. The right
    // side of its frame is cut off, which is why (9, 9) is still plain red.
    tile.resize(10, 30); // w - 6 = 4, below the floor: the swatch is (3, 3, 8, 8)
    const QImage image = test::renderOf(tile);
    QCOMPARE(image.pixelColor(9, 9), QColor(Qt::red)); // inside an 8-pixel swatch, outside a 4-pixel one
    QCOMPARE(image.pixelColor(4, 4), QColor(Qt::red));
}

void TestLibraryTiles::favouriteStar() {
    const QColor fill(242, 192, 60);
    QImage image(200, 240, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // The pen, brush and hint are set to values the star does not use, so the checks after the
    // call show whether the painter's state was restored.
    const QPen pen(Qt::blue, 3);
    p.setPen(pen);
    p.setBrush(Qt::green);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Sized by the width: R = 100 about the centre (100, 120), whatever the height.
    ui::drawFavouriteStar(p, QRectF(0, 0, 200, 240));
    QCOMPARE(p.pen(), pen);
    QCOMPARE(p.brush().color(), QColor(Qt::green));
    QVERIFY(!p.testRenderHint(QPainter::Antialiasing));
    // The painter has to be finished before the pixels of the image are read.
    p.end();

    // Turns an angle and a radius about the centre into a pixel. Since y grows downwards, -90
    // degrees points up: `up` with radius 90 gives (100, 30).
    auto at = [&](double angle, double radius) {
        return image.pixelColor(int(std::lround(100 + std::cos(angle) * radius)),
                                int(std::lround(120 + std::sin(angle) * radius)));
    };
    const double up = -std::numbers::pi / 2;
    const double notch = std::numbers::pi / 5 - std::numbers::pi / 2; // between two points
    // The probes stay several pixels away from the edges, where smoothing mixes the fill with the
    // white ground and an exact colour could not be expected.
    QCOMPARE(at(0, 0), fill);
    QCOMPARE(at(up, 90), fill);                            // the first point, straight up
    QCOMPARE(at(up + 2 * std::numbers::pi / 5, 90), fill); // the next point
    QCOMPARE(at(notch, 40), fill);                         // inside the 0.45 inner radius
    QCOMPARE(at(notch, 52), QColor(Qt::white));            // beyond it
    // The upper point ends at radius 100, so 103 is just past it. A star sized by the height of
    // 240 would still cover this pixel.
    QCOMPARE(at(up, 103), QColor(Qt::white));
}

void TestLibraryTiles::textureSwatchSizes() {
    // The entry has neither a thumbnail nor an asset, so what comes back is the grey placeholder.
    TexturePreset entry;
    // Zero and negative sides are raised to 1, so the caller gets a valid one-pixel image and icon
    // instead of null ones.
    for (const int side : {0, -5}) {
        const QImage image = textureSwatchImage(entry, side);
        QCOMPARE(image.size(), QSize(1, 1));
        QCOMPARE(image.pixelColor(0, 0), QColor(50, 50, 50));
        const QIcon icon = textureSwatchIcon(entry, side);
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(1, 1)});
    }
    const QImage twenty = textureSwatchImage(entry, 20);
    QCOMPARE(twenty.size(), QSize(20, 20));
    QCOMPARE(twenty.format(), QImage::Format_RGB32);
    // The last pixel in both directions shows that the placeholder fills the whole square.
    QCOMPARE(twenty.pixelColor(19, 19), QColor(50, 50, 50));
}

void TestLibraryTiles::textureSwatchFromThumbnail() {
    TexturePreset entry;
    entry.thumbnail.resize(TextureLibrary::kThumbnailBytes);
    // The value gives the source away: twice the column, plus 100 in the lower half. The largest
    // is 126 + 100 = 226, which still fits a byte.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            entry.thumbnail[size_t(y * 64 + x)] = uint8_t(x * 2 + (y >= 32 ? 100 : 0));
    // An asset whose pixels are not loaded (or were dropped) shows the thumbnail.
    entry.asset = std::make_shared<TextureAsset>();
    const uint8_t grey[4] = {10, 20, 30, 40};
    // Pixels are set and then dropped, leaving an asset that exists but has none. This makes sure
    // the choice depends on the pixels and not just on the asset pointer.
    QVERIFY(entry.asset->setFromPixels(grey, 2, 2, 1));
    entry.asset->dropLevels();
    QVERIFY(!entry.asset->hasPixels());

    const QImage image = textureSwatchImage(entry, 16);
    // Nearest sample: pixel x reads thumbnail column x * 64 / 16 = 4x.
    QCOMPARE(image.pixelColor(0, 0), QColor(0, 0, 0));
    // Pixel (3, 2) reads column 12 and row 8, in the upper half: 2 * 12 = 24.
    QCOMPARE(image.pixelColor(3, 2), QColor(24, 24, 24));
    // Pixel (5, 9) reads column 20 and row 36, in the lower half: 2 * 20 + 100 = 140.
    QCOMPARE(image.pixelColor(5, 9), QColor(140, 140, 140));
    const QImage wide = textureSwatchImage(entry, 128); // x * 64 / 128: two pixels per texel
    // Column 7 * 64 / 128 is 3 in whole numbers, so the value is 6. Smoothing would give something
    // between 6 and 8.
    QCOMPARE(wide.pixelColor(7, 0), QColor(6, 6, 6));
    QCOMPARE(textureSwatchIcon(entry, 16).pixmap(16, 16).toImage().pixelColor(5, 9), QColor(140, 140, 140));

    entry.thumbnail.resize(TextureLibrary::kThumbnailBytes - 1); // cut short: not a thumbnail
    // With the asset gone as well, the shortened thumbnail is the last possible source, and
    // refusing it leads to the placeholder.
    entry.asset.reset();
    QCOMPARE(textureSwatchImage(entry, 4).pixelColor(3, 3), QColor(50, 50, 50));
}

// A 2 x 2 colour texture sampled at 4 x 4: pixel (x, y) samples texel position (x / 2 - 0.5,
// y / 2 - 0.5), so x = 0 falls halfway between column 1 (wrapped from -1) and column 0. Texel
// channels are 0 or 255, so every weighted sum is exact and only the truncation shows.
void TestLibraryTiles::textureSwatchBilinearColour_data() {
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("expected");
    // Texels (R, G, B): (0,0) red, (1,0) green, (0,1) blue, (1,1) yellow.
    // (0, 0): a quarter of each: R (255 + 255) / 4 = 127.5 -> 127, G 127, B 63.75 -> 63.
    QTest::newRow("corner, wrapped both ways") << QPoint(0, 0) << QColor(127, 127, 63);
    // Pixel 1 gives 1 / 2 - 0.5 = 0 on both axes, exactly on a texel, so the neighbours get no
    // weight.
    QTest::newRow("on texel (0, 0)") << QPoint(1, 1) << QColor(255, 0, 0);
    // (2, 1): position (0.5, 0), half red and half green.
    QTest::newRow("between two texels") << QPoint(2, 1) << QColor(127, 127, 0);
    QTest::newRow("on texel (1, 1)") << QPoint(3, 3) << QColor(255, 255, 0);
    // (1, 0): position (0, -0.5): column 0, half row 1 (wrapped) and half row 0.
    QTest::newRow("wrapped row") << QPoint(1, 0) << QColor(127, 0, 127);
    // (3, 0): column 1, half yellow and half green.
    QTest::newRow("wrapped row, column 1") << QPoint(3, 0) << QColor(127, 255, 0);
}

// Loaded pixels without a colour plane: the grey plane, sampled the same way, wins over the
// thumbnail. Texels 0, 255 / 255, 0 give 127 halfway between two of them.
void TestLibraryTiles::textureSwatchBilinearGrey() {
    TexturePreset entry;
    // The constant 7 matches none of the expected values 0, 127 and 255, so a swatch taken from
    // the thumbnail would fail at each probe.
    entry.thumbnail.assign(TextureLibrary::kThumbnailBytes, 7);
    entry.asset = std::make_shared<TextureAsset>();
    const uint8_t grey[4] = {0, 255, 255, 0};
    QVERIFY(entry.asset->setFromPixels(grey, 2, 2, 1));
    // Confirms that one-channel pixels leave no colour plane; otherwise the test would check the
    // colour path by mistake.
    QVERIFY(!entry.asset->hasColour());
    const QImage image = textureSwatchImage(entry, 4);
    QCOMPARE(image.pixelColor(1, 1), QColor(0, 0, 0));       // on texel (0, 0)
    QCOMPARE(image.pixelColor(3, 1), QColor(255, 255, 255)); // on texel (1, 0)
    QCOMPARE(image.pixelColor(2, 1), QColor(127, 127, 127)); // between them
    // Pixel 0 sits at -0.5, half on column -1, which wraps to column 1 with 255, and half on
    // column 0 with 0. Clamping at the edge would give 0 instead of 127.
    QCOMPARE(image.pixelColor(0, 1), QColor(127, 127, 127)); // wrapped from column -1
}

void TestLibraryTiles::textureSwatchBilinearColour() {
    QFETCH(QPoint, pixel);
    QFETCH(QColor, expected);
    TexturePreset entry;
    entry.thumbnail.assign(TextureLibrary::kThumbnailBytes, 7); // the colour plane wins over it
    entry.asset = std::make_shared<TextureAsset>();
    // Row by row with four bytes to a texel: red, green, then blue, yellow, with full alpha
    // throughout.
    const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    QVERIFY(entry.asset->setColourFromPixels(rgba, 2, 2, 4));
    const QImage image = textureSwatchImage(entry, 4);
    QCOMPARE(image.pixelColor(pixel), expected);
    // The icon is asked for at the size it was made with, so its pixels are not rescaled and have
    // to equal those of the image.
    QCOMPARE(textureSwatchIcon(entry, 4).pixmap(4, 4).toImage().pixelColor(pixel), expected);
}

// The generated main creates a QApplication, which the widgets, cursors and pixmaps here depend
// on. The .moc include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLibraryTiles)
#include "test_library_tiles.moc"
