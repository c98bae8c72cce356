// The library picker popup on a real settings store, and the picker button.
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_browser.h"
#include "ui/library/library_group_section.h"
#include "ui/library/library_picker_button.h"
#include "ui/library/library_picker_popup.h"
#include "ui/library/library_swatch_tile.h"
#include "ui/widgets/flow_layout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace vesk;
using test::sendMouse;

namespace {

// Used both to plant a size before an opening and to read back what closing stored.
const char* kSizeKey = "input/libraryPickerSize";

// The data serves the search rows: "canvas" occurs in two names with different case, and "k-"
// occurs in every key but in no name. The null images do no harm, as no test here looks at a
// tile's picture.
std::vector<ThumbRecord> libraryItems() {
    return {{"k-weave", "canvas weave", QImage()},
            {"k-paper", "rough paper", QImage()},
            {"k-grain", "Canvas Grain", QImage()},
            {"k-dots", "dots", QImage()}};
}

// k-dots is left out of the membership and so stays ungrouped. k-grain follows k-weave inside g1,
// although k-paper stands between them in the library list.
AssetGroupList libraryGroups() {
    AssetGroupList list;
    list.groups.push_back({"g1", "Cloth", false});
    list.groups.push_back({"g2", "Paper", false});
    list.membership["k-weave"] = {"g1", 0};
    list.membership["k-grain"] = {"g1", 1};
    list.membership["k-paper"] = {"g2", 0};
    return list;
}

// Falls back to the primary screen when the pointer is on none, so storedSize() always has an area
// to work out the cap from.
QRect availableArea() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen->availableGeometry();
}

// Returns null when the popup currently shows no tile with this key.
LibrarySwatchTile* tileOf(const LibraryPickerPopup& popup, const QString& key) {
    for (LibrarySwatchTile* t : popup.browser()->tiles())
        if (t->key() == key)
            return t;
    return nullptr;
}

// Press and release happen at the same point, so no drag can start. The release passes NoButton as
// the held buttons, because Qt reports the state after the event.
void click(QWidget* w, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    sendMouse(w, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, mods);
    sendMouse(w, QEvent::MouseButtonRelease, QPointF(10, 10), Qt::LeftButton, Qt::NoButton, mods);
}

} // namespace

// The settings store lasts for the whole run, while the popup is built anew around each test. A
// test that needs a remembered size therefore has to store it or open the popup twice.
class TestLibraryPicker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void storedSize_data();
    void storedSize();
    void openFillsTheBrowser();
    void search_data();
    void search();
    void collapseStaysInThePopupsCopy();
    void pickArrivesAfterTheClose();
    void modifierClicksPickNothing();
    void noneButtonPicksEmpty();
    void gripSizeIsKeptForTheNextOpening();
    void buttonShowsTheItem();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<LibraryPickerPopup> popup_;
};

void TestLibraryPicker::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

// Runs before every test function and every data row, so a size stored by the previous popup's
// closing cannot leak into the next case.
void TestLibraryPicker::init() {
    AppSettings::instance().settings.clear();
    popup_ = std::make_unique<LibraryPickerPopup>();
}

// Runs after a failed test too. pickArrivesAfterTheClose() has already destroyed its popup by
// then, and resetting an empty pointer does nothing.
void TestLibraryPicker::cleanup() {
    popup_.reset();
}

void TestLibraryPicker::storedSize_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QSize>("wanted"); // before the cap at the screen minus 20
    QTest::newRow("missing") << QVariant() << QSize(420, 480);
    // One bad dimension discards the whole stored size: 150 is too narrow, and the valid height of
    // 900 is dropped with it.
    QTest::newRow("too narrow") << QVariant(QSize(150, 900)) << QSize(420, 480);
    // A height of 159 is one below the lowest height kept, which the "lowest kept" row tests at
    // 160.
    QTest::newRow("too low") << QVariant(QSize(900, 159)) << QSize(420, 480);
    QTest::newRow("negative") << QVariant(QSize(-1, -1)) << QSize(420, 480);
    // A string that is no size converts to an invalid QSize, so it ends in the default like the
    // negative row.
    QTest::newRow("not a size") << QVariant(QStringLiteral("big")) << QSize(420, 480);
    QTest::newRow("lowest kept") << QVariant(QSize(320, 160)) << QSize(320, 160);
    QTest::newRow("stored") << QVariant(QSize(500, 700)) << QSize(500, 700);
    QTest::newRow("larger than the screen") << QVariant(QSize(9000, 9000)) << QSize(9000, 9000);
}

void TestLibraryPicker::storedSize() {
    QFETCH(QVariant, stored);
    QFETCH(QSize, wanted);
    // The "missing" row holds an invalid variant. Nothing is written for it, so the key is really
    // absent.
    if (stored.isValid())
        AppSettings::instance().settings.setValue(kSizeKey, stored);
    popup_->openAt("Texture", libraryItems(), libraryGroups(), QString(), true, QPoint(100, 100));
    const QRect area = availableArea();
    // On an available area of 1920 x 1080 the cap is 1900 x 1060: 500 x 700 passes unchanged and
    // 9000 x 9000 becomes 1900 x 1060.
    QCOMPARE(popup_->size(), QSize(std::min(wanted.width(), area.width() - 20),
                                   std::min(wanted.height(), area.height() - 20)));
    // Closing stores the size it had.
    popup_->close();
    // What is stored is the size after the cap, so the oversized row replaces 9000 x 9000 with the
    // size that was shown.
    QCOMPARE(AppSettings::instance().settings.value(kSizeKey).toSize(), popup_->size());
}

void TestLibraryPicker::openFillsTheBrowser() {
    popup_->openAt("Texture", libraryItems(), libraryGroups(), "k-paper", false, QPoint(100, 100));
    QVERIFY(popup_->isVisible());
    QCOMPARE(popup_->titleLabel()->text(), QStringLiteral("Texture"));
    // The false passed to openAt() hides the none button. isHidden() tests that explicit state,
    // whatever the visibility of the parents.
    QVERIFY(popup_->noneButton()->isHidden());
    // Two sections for four items: the ungrouped k-dots gets no section of its own, yet the status
    // text counts it.
    QCOMPARE(popup_->browser()->sections().size(), size_t(2));
    QCOMPARE(popup_->browser()->selectedKeys(), QStringList{"k-paper"});
    QCOMPARE(popup_->statusLabel()->text(),
             QStringLiteral("4 in the library - click to use, or click away to close"));
    QCOMPARE(popup_->objectName(), QStringLiteral("LibraryPickerPopup"));
    QVERIFY(popup_->windowFlags() & Qt::Popup);
    // Right clicks open nothing anywhere in the browser.
    for (QWidget* w : popup_->browser()->findChildren<QWidget*>())
        QCOMPARE(w->contextMenuPolicy(), Qt::PreventContextMenu);
    QCOMPARE(popup_->contextMenuPolicy(), Qt::PreventContextMenu);
    // Focus arrives through the event loop, so the check polls instead of comparing at once.
    QTRY_VERIFY(QApplication::focusWidget() == popup_->searchEdit());

    // A second opening replaces everything, and the search is cleared.
    popup_->searchEdit()->setText("dots");
    // Opens again without closing first. The empty group list must remove the old sections, and
    // the empty key must leave nothing selected.
    popup_->openAt("Stamp", {{"s1", "one", QImage()}}, AssetGroupList(), QString(), true, QPoint(100, 100));
    QCOMPARE(popup_->searchEdit()->text(), QString());
    QVERIFY(!popup_->noneButton()->isHidden());
    QVERIFY(popup_->browser()->sections().empty());
    QCOMPARE(popup_->browser()->selectedKeys(), QStringList());
    QCOMPARE(popup_->statusLabel()->text(),
             QStringLiteral("1 in the library - click to use, or click away to close"));
}

void TestLibraryPicker::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown"); // ungrouped tiles; empty: the grouped full list
    QTest::addColumn<QString>("status");
    const QString all = QStringLiteral("4 in the library - click to use, or click away to close");
    // The text is trimmed before use, so spaces alone count as no search and the grouped list
    // stays.
    QTest::newRow("spaces only") << "   " << QStringList{} << all;
    // Matches come in library order, k-weave before k-grain, and the case of both the text and the
    // name is ignored.
    QTest::newRow("upper case finds lower case") << "CANVAS" << QStringList{"k-weave", "k-grain"}
                                                 << "2 matches - click to use, or click away to close";
    QTest::newRow("trimmed, one match")
        << "  rough " << QStringList{"k-paper"} << "1 match - click to use, or click away to close";
    // Every key starts with "k-", so a search that also looked at keys would find four items here
    // instead of none.
    QTest::newRow("names, not keys") << "k-" << QStringList{}
                                     << "0 matches - click to use, or click away to close";
}

void TestLibraryPicker::search() {
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QFETCH(QString, status);
    popup_->openAt("Texture", libraryItems(), libraryGroups(), "k-weave", true, QPoint(100, 100));
    popup_->searchEdit()->setText(text);
    LibraryGroupBrowser* browser = popup_->browser();
    QCOMPARE(popup_->statusLabel()->text(), status);
    // Same test as the popup's own rule: blank text means the full list, with two sections and
    // four tiles including the ungrouped one.
    if (text.trimmed().isEmpty()) {
        QCOMPARE(browser->sections().size(), size_t(2));
        QCOMPARE(browser->tiles().size(), size_t(4));
        return;
    }
    QVERIFY(browser->sections().empty()); // matches are listed without groups
    QStringList keys;
    for (const LibrarySwatchTile* t : browser->tiles())
        keys << t->key();
    QCOMPARE(keys, shown);
    // Searching must not lose the current item: k-weave was passed to openAt() and is still
    // selected when it is among the matches.
    if (shown.contains("k-weave"))
        QCOMPARE(browser->selectedKeys(), QStringList{"k-weave"});
}

void TestLibraryPicker::collapseStaysInThePopupsCopy() {
    const AssetGroupList groups = libraryGroups();
    popup_->openAt("Texture", libraryItems(), groups, QString(), true, QPoint(100, 100));
    // The first section is g1, and the click at (40, 10) falls on its header, which folds the
    // group.
    LibraryGroupSection* cloth = popup_->browser()->sections().front();
    sendMouse(cloth, QEvent::MouseButtonPress, QPointF(40, 10), Qt::LeftButton, Qt::LeftButton);
    sendMouse(cloth, QEvent::MouseButtonRelease, QPointF(40, 10), Qt::LeftButton, Qt::NoButton);
    QVERIFY(popup_->groups().groups[0].collapsed);
    // The popup folds its own list, so the list handed to openAt() must stay as it was.
    QVERIFY(!groups.groups[0].collapsed);
    QVERIFY(popup_->browser()->sections().front()->isCollapsed());
    // An id that matches no group must leave the existing state alone.
    popup_->toggleGroup("unknown"); // nothing
    QVERIFY(popup_->groups().groups[0].collapsed);

    // A search shows no groups; clearing it brings them back as the popup left them.
    popup_->searchEdit()->setText("paper");
    QVERIFY(popup_->browser()->sections().empty());
    popup_->searchEdit()->clear();
    QCOMPARE(popup_->browser()->sections().size(), size_t(2));
    QVERIFY(popup_->browser()->sections().front()->isCollapsed());
    // The section that comes back after the search is folded in its widgets too: its tile area is
    // hidden, while the second group stays open.
    QVERIFY(popup_->browser()->sections().front()->flowArea()->isHidden());
    QVERIFY(!popup_->browser()->sections().back()->isCollapsed());
}

void TestLibraryPicker::pickArrivesAfterTheClose() {
    popup_->openAt("Texture", libraryItems(), libraryGroups(), "k-paper", true, QPoint(100, 100));
    QStringList picks;
    // Starts as true so that the later check passes only if the handler ran and found the popup
    // already closed.
    bool visibleAtPick = true;
    connect(popup_.get(), &LibraryPickerPopup::picked, this, [&](const QString& key) {
        picks << key;
        visibleAtPick = popup_->isVisible();
    });
    click(tileOf(*popup_, "k-dots"));
    // Straight after the click nothing has been emitted and the popup is still open. The pick
    // waits for the next turn of the event loop, which processEvents() provides.
    QVERIFY(picks.isEmpty());
    QVERIFY(popup_->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(picks, QStringList{"k-dots"});
    QVERIFY(!visibleAtPick);

    // The current item picks again; a pick still queued when the popup goes is dropped.
    popup_->openAt("Texture", libraryItems(), libraryGroups(), "k-paper", true, QPoint(100, 100));
    // Clicking the item that is already current must still report a pick, not be skipped as no
    // change.
    click(tileOf(*popup_, "k-paper"));
    QCoreApplication::processEvents();
    QCOMPARE(picks, (QStringList{"k-dots", "k-paper"}));
    popup_->openAt("Texture", libraryItems(), libraryGroups(), "k-paper", true, QPoint(100, 100));
    click(tileOf(*popup_, "k-weave"));
    // Destroys the popup between the click and the event loop turn that would deliver the pick.
    // The count stays at two, so nothing reaches the handler after the popup is gone.
    popup_.reset();
    QCoreApplication::processEvents();
    QCOMPARE(picks.size(), 2);
}

void TestLibraryPicker::modifierClicksPickNothing() {
    popup_->openAt("Texture", libraryItems(), libraryGroups(), "k-paper", true, QPoint(100, 100));
    QSignalSpy picked(popup_.get(), &LibraryPickerPopup::picked);
    click(tileOf(*popup_, "k-dots"), Qt::ControlModifier);
    click(tileOf(*popup_, "k-weave"), Qt::ShiftModifier);
    // Gives a wrongly queued pick the chance to arrive. Without this turn the count of 0 would
    // prove nothing, since even a plain click emits later.
    QCoreApplication::processEvents();
    QCOMPARE(picked.count(), 0);
    QVERIFY(popup_->isVisible());
    // The clicks changed the selection only: Ctrl added dots, Shift ran from dots to weave.
    QCOMPARE(popup_->browser()->selectedKeys(), (QStringList{"k-dots", "k-weave"}));
}

void TestLibraryPicker::noneButtonPicksEmpty() {
    popup_->openAt("Texture", libraryItems(), libraryGroups(), "k-paper", true, QPoint(100, 100));
    QSignalSpy picked(popup_.get(), &LibraryPickerPopup::picked);
    popup_->noneButton()->click();
    // The none button takes the same delayed path as a tile: no signal during click(), then one
    // with an empty key once the event loop runs.
    QCOMPARE(picked.count(), 0);
    QTRY_COMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toString(), QString());
    QVERIFY(!popup_->isVisible());
}

void TestLibraryPicker::gripSizeIsKeptForTheNextOpening() {
    popup_->openAt("Texture", libraryItems(), libraryGroups(), QString(), true, QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(popup_.get()));
    // The cleared store gives the default size. This needs an available area of at least 440 x
    // 500, or the cap would shrink the popup.
    QCOMPARE(popup_->size(), QSize(420, 480));
    auto* grip = popup_->findChild<QSizeGrip*>();
    QVERIFY(grip);
    const QPoint start(grip->width() / 2, grip->height() / 2);
    sendMouse(grip, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // A move reports no button of its own but keeps the left one as held, which is what makes the
    // grip resize.
    sendMouse(grip, QEvent::MouseMove, start + QPoint(-60, -40), Qt::NoButton, Qt::LeftButton);
    sendMouse(grip, QEvent::MouseButtonRelease, start + QPoint(-60, -40), Qt::LeftButton, Qt::NoButton);
    // Dragging the corner by (-60, -40) turns 420 x 480 into 360 x 440. Both values are above the
    // lowest size kept, so the next opening accepts them.
    QCOMPARE(popup_->size(), QSize(360, 440));
    popup_->close();
    QCOMPARE(AppSettings::instance().settings.value(kSizeKey).toSize(), QSize(360, 440));
    popup_->openAt("Texture", libraryItems(), libraryGroups(), QString(), true, QPoint(100, 100));
    QCOMPARE(popup_->size(), QSize(360, 440));
}

void TestLibraryPicker::buttonShowsTheItem() {
    LibraryPickerButton button;
    QCOMPARE(button.text(), QStringLiteral("(none)"));
    QCOMPARE(button.iconSize(), QSize(20, 20));
    QCOMPARE(button.minimumHeight(), 26);
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    // Without a value the icon is a dark fill inside a lighter frame. The pixels at x = 0 and at
    // (19, 19) check that the frame reaches both outer edges of the 20 pixel icon.
    QImage empty = button.makeIcon().pixmap(20, 20).toImage();
    QCOMPARE(empty.pixelColor(10, 10), QColor(40, 40, 40));
    QCOMPARE(empty.pixelColor(0, 10), QColor(90, 90, 90));
    QCOMPARE(empty.pixelColor(19, 19), QColor(90, 90, 90));

    // The image is smaller than the icon and of one colour, so the centre pixel must come out pure
    // green however it is scaled.
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    button.setValue("k", "Moss", green);
    QCOMPARE(button.text(), QStringLiteral("Moss"));
    const QImage shown = button.makeIcon().pixmap(20, 20).toImage();
    QCOMPARE(shown.pixelColor(10, 10), QColor(0, 200, 0));
    const QColor frame = shown.pixelColor(0, 10); // black at alpha 120 over the image
    // Black at alpha 120 leaves 135/255 of the green: 200 * 135 / 255 is about 106. The range of
    // 91 to 119 allows for rounding in the blend.
    QVERIFY(frame.green() < 120 && frame.green() > 90);
    // A name without a key, or a key without a name, shows nothing chosen.
    button.setValue("k", "", green);
    QCOMPARE(button.text(), QStringLiteral("(none)"));
    button.setValue("", "Moss", green);
    QCOMPARE(button.text(), QStringLiteral("(none)"));
}

QTEST_MAIN(TestLibraryPicker)
#include "test_library_picker.moc"
