// A library browser of three groups and the picker popup in real X windows, driven by QTest's
// window-system mouse events and read back from the X server into the artefact folder.
#include "settings/app_settings.h"
#include "brush/asset_group_list.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_browser.h"
#include "ui/library/library_group_section.h"
#include "ui/library/library_picker_button.h"
#include "ui/library/library_picker_popup.h"
#include "ui/library/library_swatch_tile.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// A small tiling picture per item, so the swatches look like textures.
QImage pattern(int seed) {
    // The hue steps by 47 degrees per seed and wraps at 360, so seed 8 gives 376 % 360 = 16. Seeds
    // 0 to 11 all get different hues, which keeps the twelve swatches apart in the saved pictures.
    QImage image(32, 32, QImage::Format_RGB32);
    const QColor a = QColor::fromHsv((seed * 47) % 360, 150, 200);
    const QColor b = a.darker(180);
    QPainter p(&image);
    p.fillRect(image.rect(), b);
    p.setPen(Qt::NoPen);
    p.setBrush(a);
    // Draws a checkerboard of 8 pixel squares. The row number plus the seed decides whether a row
    // starts at x = 0 or 8: with seed 0, row 0 starts at 0 and row 1 at 8, and an odd seed swaps
    // the two.
    for (int y = 0; y < 32; y += 8)
        for (int x = (y / 8 + seed) % 2 * 8; x < 32; x += 16)
            p.drawRect(x, y, 8, 8);
    return image;
}

// Keys run from t0 to t11 in the order of the names, so "linen" is t1, "cold press" t4 and "hot
// press" t5. The tests below address tiles by these keys, so inserting a name in the middle shifts
// them.
std::vector<ThumbRecord> libraryItems() {
    const QStringList names{"canvas weave", "linen", "burlap", "rough paper", "cold press", "hot press",
                            "newsprint",    "grain", "sponge", "stipple",     "loose one",  "loose two"};
    std::vector<ThumbRecord> items;
    for (int i = 0; i < names.size(); ++i)
        items.push_back({QStringLiteral("t%1").arg(i), names[i], pattern(i)});
    return items;
}

AssetGroupList libraryGroups() {
    AssetGroupList list;
    list.groups.push_back({"cloth", "Cloth", false});
    list.groups.push_back({"paper", "Paper", false});
    list.groups.push_back({"noise", "Noise", true});
    const char* group[] = {"cloth", "cloth", "cloth", "paper", "paper",
                           "paper", "paper", "noise", "noise", "noise"};
    // Covers ten of the twelve items, which leaves t10 and t11 without a group. The stored number
    // is the item's index in the whole library, so paper runs from 3 to 6 and does not restart at
    // 0.
    for (int i = 0; i < 10; ++i)
        list.membership[QStringLiteral("t%1").arg(i).toStdString()] = {group[i], i};
    return list;
}

// Reads the pixels back through the screen instead of rendering the widget again, so the window
// has to be exposed and painted before the call.
QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Compares red, green and blue separately and ignores alpha. Each match adds 1 through the bool,
// and a tolerance of 0 counts exact colours.
int countNear(const QImage& image, const QColor& colour, int tolerance) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) <= tolerance &&
                 std::abs(c.green() - colour.green()) <= tolerance &&
                 std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    return n;
}

// Returns null when no tile in the browser carries the key, for example while a search hides it.
LibrarySwatchTile* tileOf(const LibraryGroupBrowser& b, const QString& key) {
    for (LibrarySwatchTile* t : b.tiles())
        if (t->key() == key)
            return t;
    return nullptr;
}

} // namespace

// Slots run in the order they are declared and share one settings store, which is cleared once at
// the start. A size stored by one test is therefore still there for the next, and the position
// test writes its own before opening.
class TestLibraryOnScreen : public QObject {
    Q_OBJECT

private slots:
    // The scoped store is set up before this test first touches AppSettings, and it stays in a
    // member so that it outlives the test slots.
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        AppSettings::instance().settings.clear();
    }

    void browserWithADragInProgress() {
        QWidget window;
        window.setWindowTitle("Library browser");
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* browser = new LibraryGroupBrowser(&window);
        layout->addWidget(browser);
        browser->rebuild(libraryItems(), libraryGroups());
        browser->setCurrentKey("t1");
        window.resize(300, 420);
        window.show();
        // Exposure alone does not promise that the content has been painted, so a short wait
        // follows before the screen is read.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(150);

        const QImage still = grabOf(&window);
        QVERIFY(still.save(test::artifactDir() + "/library_browser.png"));
        QVERIFY(countNear(still, QColor(44, 44, 48), 0) > 300);  // the three header strips
        QVERIFY(countNear(still, QColor(80, 120, 200), 0) > 30); // the selected tile

        // A real right click on a header asks for the group menu once.
        QSignalSpy menu(browser, &LibraryGroupBrowser::groupContextMenu);
        // Sections follow the order of libraryGroups(), so index 1 is "paper".
        LibraryGroupSection* paper = browser->sections()[1];
        QTest::mouseClick(paper, Qt::RightButton, {}, QPoint(60, 10));
        QTest::qWait(50);
        QCOMPARE(menu.count(), 1);

        // Drag "linen" over "cold press" and read the screen while the drop bar shows.
        QSignalSpy dropped(browser, &LibraryGroupBrowser::itemsDropped);
        LibrarySwatchTile* linen = tileOf(*browser, "t1");
        LibrarySwatchTile* cold = tileOf(*browser, "t4");
        const QPoint from(20, 20);
        QTest::mousePress(linen, Qt::LeftButton, {}, from);
        // The first move has to pass the drag threshold. With a start distance of 10 it goes 12
        // pixels right, from (20, 20) to (32, 20).
        QTest::mouseMove(linen, from + QPoint(QApplication::startDragDistance() + 2, 0));
        // The pressed tile keeps receiving the mouse events, so the target is converted to linen's
        // own coordinates. The point (6, 20) is near the left edge of "cold press", which makes
        // the drop land before that tile.
        const QPoint over = linen->mapFromGlobal(cold->mapToGlobal(QPoint(6, 20)));
        QTest::mouseMove(linen, over);
        QTest::qWait(150);
        auto* area = qobject_cast<LibraryFlowArea*>(cold->parentWidget());
        // The cast gives null if the tile's parent is not a flow area, and the && chain then fails
        // the check before anything is dereferenced.
        QVERIFY(area && area->dropIndicator() && area->dropIndicator()->isVisible());
        const QImage dragging = grabOf(&window);
        QVERIFY(dragging.save(test::artifactDir() + "/library_browser_drag.png"));
        QVERIFY(countNear(dragging, QColor(0x78, 0xaa, 0xff), 0) >= 2 * 40);
        QTest::mouseRelease(linen, Qt::LeftButton, {}, over);
        QCOMPARE(dropped.count(), 1);
        // The signal carries the dragged keys, the target group and the key of the tile they go in
        // front of: t1 moves into paper before t4.
        QCOMPARE(dropped.at(0).at(0).toStringList(), QStringList{"t1"});
        QCOMPARE(dropped.at(0).at(1).toString(), QStringLiteral("paper"));
        QCOMPARE(dropped.at(0).at(2).toString(), QStringLiteral("t4"));
        // The drag must leave no override cursor behind, since that would stay in force for the
        // whole application.
        QVERIFY(!QApplication::overrideCursor());
    }

    void pickerPopup() {
        QWidget window;
        window.setWindowTitle("Picker");
        auto* layout = new QVBoxLayout(&window);
        auto* button = new LibraryPickerButton(&window);
        const auto items = libraryItems();
        button->setValue(items[3].key, items[3].name, items[3].image);
        layout->addWidget(button);
        layout->addStretch(1);
        window.resize(260, 120);
        window.move(40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(150);
        QVERIFY(grabOf(&window).save(test::artifactDir() + "/library_picker_button.png"));

        LibraryPickerPopup popup(&window);
        // Global position of the button's bottom left corner, with a gap of 2 pixels.
        const QPoint below = button->mapToGlobal(QPoint(0, button->height() + 2));
        popup.openAt("Texture", items, libraryGroups(), items[3].key, true, below);
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QTest::keyClicks(popup.searchEdit(), "PRESS");
        QTest::qWait(150);
        // A search lists its matches without group headers, so no section remains even though
        // "cold press" and "hot press" both belong to paper.
        QVERIFY(popup.browser()->sections().empty());
        const QImage filtered = grabOf(&popup);
        QVERIFY(filtered.save(test::artifactDir() + "/library_picker_search.png"));

        popup.searchEdit()->clear();
        QTest::qWait(150);
        const QImage grouped = grabOf(&popup);
        QVERIFY(grouped.save(test::artifactDir() + "/library_picker.png"));
        QCOMPARE(popup.browser()->sections().size(), size_t(3));
        QVERIFY(countNear(grouped, QColor(44, 44, 48), 0) > 300);
        // Grabs the whole screen, so the highlight of the current tile t3 is looked for in what is
        // really on display and not just in the popup's own window.
        QVERIFY(countNear(window.screen()->grabWindow(0).toImage(), QColor(80, 120, 200), 0) > 30);

        // A real click on a tile picks it one turn later and closes the popup.
        QSignalSpy picked(&popup, &LibraryPickerPopup::picked);
        QTest::mouseClick(tileOf(*popup.browser(), "t5"), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toString(), QStringLiteral("t5"));
        QVERIFY(!popup.isVisible());
        // Closing after the pick has stored the popup's size. The store began empty, so a size
        // with positive width and height can only come from there.
        QVERIFY(!AppSettings::instance().settings.value("input/libraryPickerSize").toSize().isEmpty());
    }

    // Popup 300 x 200 on the available area A of the screen under the pointer; popups here have
    // no frame, so the position read back is the one the popup was moved to.
    void positionIsClampedToTheScreen_data() {
        QTest::addColumn<QPoint>(
            "requested"); // relative to A's top left; (-1, y) or (x, -1) from its far edge
        QTest::addColumn<QPoint>("expected"); // relative to A's top left; -1 for the far limit
        QTest::newRow("inside") << QPoint(30, 40) << QPoint(30, 40);
        QTest::newRow("left and top margins") << QPoint(-50, 2) << QPoint(4, 4);
        QTest::newRow("right and bottom limits") << QPoint(-1, -1) << QPoint(-1, -1);
        QTest::newRow("right only") << QPoint(-1, 50) << QPoint(-1, 50);
    }

    void positionIsClampedToTheScreen() {
        QFETCH(QPoint, requested);
        QFETCH(QPoint, expected);
        // Stored before the popup opens, because the opening takes its size from this key and the
        // expected limits below assume 300 x 200.
        AppSettings::instance().settings.setValue("input/libraryPickerSize", QSize(300, 200));
        // The popup is placed on the screen under the pointer, so the pointer is set first and the
        // test reads its area from the same screen.
        QCursor::setPos(QPoint(100, 100));
        const QRect a = QGuiApplication::screenAt(QCursor::pos())->availableGeometry();
        // -1 asks for a point 10 pixels inside the far edge, which the far limit must pull in.
        const QPoint at(requested.x() == -1 ? a.right() - 10 : a.left() + requested.x(),
                        requested.y() == -1 ? a.bottom() - 10 : a.top() + requested.y());
        LibraryPickerPopup popup;
        popup.openAt("Texture", libraryItems(), libraryGroups(), QString(), true, at);
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QCOMPARE(popup.size(), QSize(300, 200));
        // QRect::right() is the last pixel inside the area. For an area 1920 wide starting at 0 it
        // is 1919, so the request is x = 1909 and the popup must end up at 1919 - 300 - 4 = 1615.
        const QPoint want(expected.x() == -1 ? a.right() - 300 - 4 : a.left() + expected.x(),
                          expected.y() == -1 ? a.bottom() - 200 - 4 : a.top() + expected.y());
        QCOMPARE(popup.pos(), want);
        QCOMPARE(popup.mapToGlobal(QPoint(0, 0)), want);
        popup.close();
    }

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// Builds a QApplication and runs the slots. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestLibraryOnScreen)
#include "test_library_on_screen.moc"
