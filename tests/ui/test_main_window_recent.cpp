// The recent lists and the Open Recent menu, the exports into real files read back by Qt's
// readers, and the modal progress runner's Cancel, on the offscreen platform. Boxes and file
// dialogs are answered through the window's hooks.
#include "settings/app_settings.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "gallery/sketchbook.h"
#include "main_window_test_util.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/recent_menu_style.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QTemporaryDir>
#include <QtTest>


using namespace vesk;

namespace {

// Checks how MainWindow keeps its recent files and sketchbooks, how the Open Recent menu lists and
// draws them, and what the export commands write, count and report. Most tests build a Harness,
// whose hooks record message boxes and feed file dialogs from a queue of paths; the drawing tests
// call the menu style and the backdrop painter directly. The lists live in AppSettings, which each
// test starts empty, and a second window built on the same settings stands in for a restart. The
// files go into one temporary folder shared by all tests.
struct Box {
    QString title;
    QString text;
};

// Owns the window under test and replaces its boxes and file dialogs. Each box is recorded and
// answered with Ok. The hooks write through this, so the object has to stay where it was built.
struct Harness {
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    QList<Box> boxes;
    QStringList files;

    Harness() {
        window->setMessageHook([this](QMessageBox::Icon, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            boxes.append(Box{title, text});
            return QMessageBox::Ok;
        });
        // The kind of dialog is ignored: whichever opens next takes the first path in the queue.
        // An empty queue returns an empty string, which the window treats as a cancelled dialog.
        window->setFileDialogHook([this](MainWindow::FileDialog, const QString&, const QString&, const QString&) {
            return files.isEmpty() ? QString() : files.takeFirst();
        });
    }
};

// Returns the path so that a call can be nested in another. An existing file is overwritten, which
// the icon test uses to change a file in place.
QString writePng(const QString& path, QColor colour = Qt::red, QSize size = QSize(20, 10)) {
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(colour);
    image.save(path, "PNG");
    return path;
}

// Returns at most n bytes, and none when the file cannot be opened. Callers that index byte 5 need
// a file of at least six bytes, so they check that it exists first.
QByteArray head(const QString& path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// Flattens the menu into a list in which "-" stands for a separator, so one comparison covers the
// texts, their order and the grouping.
QStringList entryTexts(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

class TestMainWindowRecent : public QObject {
    Q_OBJECT

private slots:
    // The tests close and destroy windows while the run goes on. Without this, Qt would ask the
    // application to quit when the last visible one closes.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void init() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        // The clear comes before the count is set, as it would wipe the count too. The scoped
        // store has to exist before either line touches the settings.
        AppSettings::instance().settings.clear();
        AppSettings::instance().setRecentFilesCount(10);
        QVERIFY(dir_.isValid());
    }
    void cleanup() { store_.reset(); }

    void countLimitsMenuListOnly_data();
    void countLimitsMenuListOnly();
    void sameFileTwiceIsOneEntry();
    void listsSurviveRestartWithoutMissingFiles();
    void clearKeepsGalleryList();
    void missingFileShowsBoxAndLeavesLists();
    void sketchbookPageReplacesItsRecord();
    void sketchbookEntriesInMenu();
    void entrySizes_data();
    void entrySizes();
    void iconRebuiltOnlyWhenFileChanges();
    void sketchbookBackdrop_data();
    void sketchbookBackdrop();
    void bookEntryDrawnAsCover();
    void exportEndings_data();
    void exportEndings();
    void exportFailureBox();
    void tooLargeForPsdWritesPsb();
    void layersExportCountsEveryEntry();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    // One folder serves the whole run, since QtTest uses a single test object. Files written by
    // earlier tests are still there, so a new test should pick names of its own.
    QTemporaryDir dir_;
};

void TestMainWindowRecent::countLimitsMenuListOnly_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("three") << 3;
    QTest::newRow("none") << 0;
}

// The count setting shortens the menu's list and leaves the gallery's alone. With a count of 3 the
// menu keeps files 3, 2 and 1 while the gallery keeps all four; with 0 the menu's list is empty.
void TestMainWindowRecent::countLimitsMenuListOnly() {
    QFETCH(int, count);
    AppSettings::instance().setRecentFilesCount(count);
    Harness h;
    QStringList paths;
    for (int i = 0; i < 4; ++i)
        paths << writePng(dir_.filePath(QStringLiteral("count%1.png").arg(i)));
    for (const QString& p : paths)
        h.window->addRecentFile(p);
    // The newest file comes first, the reverse of the order in which they were added.
    QStringList newest{paths[3], paths[2], paths[1], paths[0]};
    QCOMPARE(h.window->recentFiles(), newest.mid(0, count));
    QCOMPARE(h.window->galleryRecentFiles(), newest);
}

// Adding a known file moves it to the front instead of listing it twice: a, b, a leaves a, b in
// both lists.
void TestMainWindowRecent::sameFileTwiceIsOneEntry() {
    Harness h;
    const QString a = writePng(dir_.filePath("twice-a.png"));
    const QString b = writePng(dir_.filePath("twice-b.png"));
    h.window->addRecentFile(a);
    h.window->addRecentFile(b);
    h.window->addRecentFile(a);
    QCOMPARE(h.window->recentFiles(), (QStringList{a, b}));
    QCOMPARE(h.window->galleryRecentFiles(), (QStringList{a, b}));
    // Opening a file puts it there too.
    QVERIFY(h.window->openFile(b));
    QCOMPARE(h.window->recentFiles(), (QStringList{b, a}));
}

void TestMainWindowRecent::listsSurviveRestartWithoutMissingFiles() {
    const QString kept = writePng(dir_.filePath("kept.png"));
    const QString gone = writePng(dir_.filePath("gone.png"));
    {
        // This window is destroyed at the end of the block, so the next one can learn of the
        // entries through the settings alone.
        Harness h;
        h.window->addRecentFile(kept);
        h.window->addRecentFile(gone);
        h.window->addRecentSketchbookPage(QStringLiteral("book-1"), QStringLiteral("/pages/one.wip"));
    }
    // Removed between the two windows, so it is the loading of the lists that has to drop it.
    QFile::remove(gone);
    Harness next;
    QCOMPARE(next.window->recentFiles(), QStringList{kept});
    QCOMPARE(next.window->galleryRecentFiles(), QStringList{kept});
    // The sketchbook record survives although its page does not exist on disk: the check for
    // missing files applies to the two file lists, not to the books.
    QCOMPARE(next.window->recentSketchbooks().size(), size_t(1));
    QCOMPARE(next.window->recentSketchbooks().front().page, QStringLiteral("/pages/one.wip"));

    // An empty gallery list is filled from the menu's list.
    QSettings& store = AppSettings::instance().settings;
    // With the gallery's key gone, the third window finds no gallery list when it is built and
    // takes over the entry from the menu's list.
    store.remove(QStringLiteral("galleryRecentFiles"));
    Harness third;
    QCOMPARE(third.window->galleryRecentFiles(), QStringList{kept});
}

// Clearing from the menu empties the recent files and the sketchbook records but keeps the
// gallery's files. The window built at the end shows that the cleared state was saved as well.
void TestMainWindowRecent::clearKeepsGalleryList() {
    Harness h;
    const QString a = writePng(dir_.filePath("clear.png"));
    h.window->addRecentFile(a);
    h.window->addRecentSketchbookPage(QStringLiteral("b"), QStringLiteral("/p.wip"));
    QMenu* menu = h.window->menuActions().recentMenu;
    // The sketchbook record just added does not appear, as this test installs no lookup that could
    // turn its id into a book.
    QCOMPARE(entryTexts(menu), (QStringList{"clear.png", "-", "Clear Recent Items"}));
    // The entry shows the file name alone, so the tooltip carries the full path.
    QCOMPARE(menu->actions().first()->toolTip(), a);
    menu->actions().last()->trigger();
    QCOMPARE(entryTexts(menu), (QStringList{"(No recent files)", "-", "Clear Recent Items"}));
    QVERIFY(!menu->actions().first()->isEnabled());
    QVERIFY(h.window->recentFiles().isEmpty());
    QVERIFY(h.window->recentSketchbooks().empty());
    QCOMPARE(h.window->galleryRecentFiles(), QStringList{a});
    Harness next;
    QVERIFY(next.window->recentFiles().isEmpty());
    QCOMPARE(next.window->galleryRecentFiles(), QStringList{a});
}

void TestMainWindowRecent::missingFileShowsBoxAndLeavesLists() {
    Harness h;
    const QString here = writePng(dir_.filePath("here.png"));
    const QString gone = writePng(dir_.filePath("vanishing.png"));
    h.window->addRecentFile(here);
    h.window->addRecentFile(gone);
    // The record names the same path as the deleted file, to show that dropping a missing file
    // from both file lists leaves the sketchbook records untouched.
    h.window->addRecentSketchbookPage(QStringLiteral("b"), gone);
    QFile::remove(gone);
    // The first entry is the file added last, the one just deleted.
    h.window->menuActions().recentMenu->actions().first()->trigger();
    QCOMPARE(h.boxes.size(), 1);
    QCOMPARE(h.boxes[0].title, QStringLiteral("File Not Found"));
    QCOMPARE(h.boxes[0].text, QStringLiteral("The file no longer exists:\n") + gone);
    QCOMPARE(h.window->recentFiles(), QStringList{here});
    QCOMPARE(h.window->galleryRecentFiles(), QStringList{here});
    QCOMPARE(h.window->recentSketchbooks().size(), size_t(1));
    QCOMPARE(h.window->documents().count(), 0);

    // A file that exists opens from the same list, and its folder becomes the one remembered for
    // the file dialogs.
    h.window->openRecentFile(here);
    QCOMPARE(h.window->documents().count(), 1);
    QCOMPARE(AppSettings::instance().settings.value("ui/lastDir").toString(), dir_.path());
}

// There is one record per book, newest first. Adding b1 again replaces its page and moves it ahead
// of b2, so three calls leave two records.
void TestMainWindowRecent::sketchbookPageReplacesItsRecord() {
    Harness h;
    h.window->addRecentSketchbookPage(QStringLiteral("b1"), QStringLiteral("/b1/p1.wip"));
    h.window->addRecentSketchbookPage(QStringLiteral("b2"), QStringLiteral("/b2/q.wip"));
    h.window->addRecentSketchbookPage(QStringLiteral("b1"), QStringLiteral("/b1/p2.wip"));
    // A reference to the window's own list, so the checks further down see later changes without
    // fetching it again.
    const auto& records = h.window->recentSketchbooks();
    QCOMPARE(records.size(), size_t(2));
    QCOMPARE(records[0].id, QStringLiteral("b1"));
    QCOMPARE(records[0].page, QStringLiteral("/b1/p2.wip"));
    QCOMPARE(records[1].id, QStringLiteral("b2"));

    // The front record again, the page in other letter case: nothing is saved.
    QSettings& store = AppSettings::instance().settings;
    // A marker that differs from the real size of 2. Any save of the records would overwrite it,
    // so finding 7 afterwards proves that nothing was written.
    store.setValue(QStringLiteral("recentSketchbooks/size"), 7);
    h.window->addRecentSketchbookPage(QStringLiteral("b1"), QStringLiteral("/B1/P2.WIP"));
    QCOMPARE(store.value(QStringLiteral("recentSketchbooks/size")).toInt(), 7);
    QCOMPARE(records[0].page, QStringLiteral("/b1/p2.wip"));
    // Empty ids and pages are ignored.
    h.window->addRecentSketchbookPage(QString(), QStringLiteral("/x.wip"));
    h.window->addRecentSketchbookPage(QStringLiteral("b3"), QString());
    QCOMPARE(records.size(), size_t(2));

    // Each id is new, so the list would outgrow the limit by more than five if old records were
    // not dropped.
    for (int i = 0; i < MainWindow::kRecentSketchbookLimit + 5; ++i)
        h.window->addRecentSketchbookPage(QStringLiteral("many%1").arg(i), QStringLiteral("/m.wip"));
    QCOMPARE(records.size(), size_t(MainWindow::kRecentSketchbookLimit));
}

// Records hold just a book id and a page path; the lookup supplies the name and pages when the
// menu is built. That is why a record can point to a deleted book, an empty one, or a page the
// book has lost.
void TestMainWindowRecent::sketchbookEntriesInMenu() {
    Harness h;
    AppSettings::instance().setRecentFilesCount(2);
    Sketchbook one{QStringLiteral("b1"), QStringLiteral("Birds"), {"/b/a.wip", "/b/b.wip", "/b/c.wip"}};
    Sketchbook empty{QStringLiteral("b2"), QStringLiteral("Empty"), {}};
    Sketchbook two{QStringLiteral("b3"), QStringLiteral("Trees"), {"/t/a.wip"}};
    Sketchbook three{QStringLiteral("b4"), QStringLiteral("Rocks"), {"/r/a.wip"}};
    QStringList requested;
    h.window->setSketchbookPageRequest(
        [&](const QString& page, const QString& id, const QString&, const QStringList&, int index) {
            requested << QStringLiteral("%1 %2 %3").arg(page, id).arg(index);
        });
    // A null result stands for a deleted book, as for the id "gone" below.
    h.window->setSketchbookLookup([&](const QString& id) -> const Sketchbook* {
        for (const Sketchbook* b : {&one, &empty, &two, &three})
            if (b->id == id)
                return b;
        return nullptr;
    });
    // Added from oldest to newest, so the menu meets b1, gone, b2, b3 and b4 in that order. It
    // skips gone and b2, lists b1 and b3, and has then reached the count of 2, which leaves out
    // b4.
    h.window->addRecentSketchbookPage(QStringLiteral("b4"), QStringLiteral("/r/a.wip"));
    h.window->addRecentSketchbookPage(QStringLiteral("b3"), QStringLiteral("/t/missing.wip"));
    h.window->addRecentSketchbookPage(QStringLiteral("b2"), QStringLiteral("/e.wip"));
    h.window->addRecentSketchbookPage(QStringLiteral("gone"), QStringLiteral("/g.wip"));
    // The page is found regardless of letter case. It matches the book's second page, hence "page
    // 2 of 3".
    h.window->addRecentSketchbookPage(QStringLiteral("b1"), QStringLiteral("/B/B.WIP"));
    QMenu* menu = h.window->menuActions().recentMenu;
    // A deleted or empty book is not listed; the count limits the books listed.
    QCOMPARE(entryTexts(menu), (QStringList{"(No recent files)", "-", "Recent Sketchbooks", "Birds\npage 2 of 3",
                                            "Trees\npage 1 of 1", "-", "Clear Recent Items"}));
    QVERIFY(menu->actions()[2]->font().bold());
    QAction* birds = menu->actions()[3];
    // The tooltip and thumbnail use the path as the book spells it, not the upper-case one in the
    // record.
    QCOMPARE(birds->toolTip(), QStringLiteral("/b/b.wip"));
    QCOMPARE(birds->property("vpThumbPath").toString(), QStringLiteral("/b/b.wip"));
    birds->trigger();
    // A page no longer in the book opens its first page.
    menu->actions()[4]->trigger();
    // The index passed on counts from 0 while the menu text counts from 1: Birds shows page 2 and
    // requests index 1. Trees recorded a page the book does not have, so it requests index 0.
    QCOMPARE(requested, (QStringList{"/b/b.wip b1 1", "/t/a.wip b3 0"}));
    // Even a count of 0 lists one book.
    AppSettings::instance().setRecentFilesCount(0);
    h.window->rebuildRecentMenu();
    QCOMPARE(entryTexts(menu).count(QStringLiteral("Birds\npage 2 of 3")), 1);
    QVERIFY(!entryTexts(menu).contains(QStringLiteral("Trees\npage 1 of 1")));
}

// The extra column is the width the style adds to the widest line of text. A value of -1 marks the
// row where the size must come unchanged from the base style.
void TestMainWindowRecent::entrySizes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<int>("extra");
    QTest::newRow("file") << "painting.wip" << true << 94;
    QTest::newRow("book") << "A long book name\npage 1 of 2" << true << 120;
    QTest::newRow("no icon") << "(No recent files)" << false << -1;
}

void TestMainWindowRecent::entrySizes() {
    QFETCH(QString, text);
    QFETCH(bool, icon);
    QFETCH(int, extra);
    QMenu menu;
    RecentMenuStyle style;
    QStyleOptionMenuItem option;
    option.initFrom(&menu);
    option.text = text;
    option.menuItemType = QStyleOptionMenuItem::Normal;
    if (icon) {
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        option.icon = QIcon(pixmap);
    }
    const QSize size = style.sizeFromContents(QStyle::CT_MenuItem, &option, QSize(10, 10), &menu);
    if (extra < 0) {
        QCOMPARE(size, style.baseStyle()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(10, 10), &menu));
        return;
    }
    int widest = 0;
    // A book entry has two lines, so each is measured by itself and the wider one sets the width.
    // Measuring the whole text as one line would give too large a value.
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, QFontMetrics(option.font).horizontalAdvance(line));
    QCOMPARE(size, QSize(widest + extra, 46));
}

// Counts icon builds to see when the cache works again: after a change to the file, to its
// obscured state, or after its removal, but not after a mere rebuild of the menu.
void TestMainWindowRecent::iconRebuiltOnlyWhenFileChanges() {
    Harness h;
    const QString path = writePng(dir_.filePath("icon.png"), Qt::blue, QSize(64, 32));
    h.window->addRecentFile(path);
    ObscuredFileSet& cache = h.window->recentIconCache();
    // Later counts are relative to this one, so builds made while the window was set up do not
    // matter.
    const int64_t start = cache.iconBuilds();
    h.window->updateRecentMenuIcons();
    QCOMPARE(cache.iconBuilds(), start + 1);
    QAction* entry = h.window->menuActions().recentMenu->actions().first();
    QVERIFY(!entry->icon().isNull());
    const QImage shown = entry->icon().pixmap(QSize(64, 32)).toImage();
    QCOMPARE(shown.size(), QSize(64, 32));
    QCOMPARE(shown.pixelColor(10, 10), QColor(Qt::blue));
    // The rebuild may replace the menu's actions, so the entry pointer from above is not used
    // after this; the last check fetches the first action anew.
    h.window->rebuildRecentMenu();
    h.window->updateRecentMenuIcons();
    QCOMPARE(cache.iconBuilds(), start + 1);

    writePng(path, Qt::green, QSize(64, 40)); // another size
    h.window->updateRecentMenuIcons();
    QCOMPARE(cache.iconBuilds(), start + 2);

    // Obscuring the file costs one build and repeating the update costs none. Lifting it costs
    // another, so the icon built before is not brought back.
    AppSettings::instance().setGalleryObscuredFiles(QStringList{path});
    h.window->updateRecentMenuIcons();
    QCOMPARE(cache.iconBuilds(), start + 3);
    h.window->updateRecentMenuIcons();
    QCOMPARE(cache.iconBuilds(), start + 3);
    AppSettings::instance().setGalleryObscuredFiles({});
    h.window->updateRecentMenuIcons();
    QCOMPARE(cache.iconBuilds(), start + 4);

    // A missing file falls back to the tinted icon of the program.
    QFile::remove(path);
    h.window->updateRecentMenuIcons();
    QCOMPARE(cache.iconBuilds(), start + 5);
    QVERIFY(!h.window->menuActions().recentMenu->actions().first()->icon().isNull());
}

void TestMainWindowRecent::sketchbookBackdrop_data() {
    QTest::addColumn<bool>("selected");
    QTest::newRow("plain") << false;
    QTest::newRow("selected") << true;
}

void TestMainWindowRecent::sketchbookBackdrop() {
    QFETCH(bool, selected);
    // The magenta ground differs from each expected colour, so a spot the painter missed fails its
    // comparison. The format has no alpha, which lets the rgb values be compared exactly.
    QImage image(200, 46, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    // The last column is 199, which puts the spine at x = 136. Samples at x = 40 therefore fall on
    // the cover and those at x = 180 on the page.
    const int spine = 199 - 63;
    paintSketchbookMenuBackdrop(&painter, image.rect(), spine, selected);
    // Ends the painting before the image is read.
    painter.end();
    // The selected row uses the full colours and the plain row darker ones, so both states share
    // the checks below.
    const QColor cover = selected ? QColor(0x5e, 0x34, 0x1f) : QColor(0x5e, 0x34, 0x1f).darker(122);
    const QColor page = selected ? QColor(0xfd, 0xfc, 0xf9) : QColor(0xfd, 0xfc, 0xf9).darker(110);
    QCOMPARE(image.pixelColor(40, 20).rgb(), cover.rgb());
    QCOMPARE(image.pixelColor(180, 20).rgb(), page.rgb());
    QCOMPARE(image.pixelColor(180, 45).rgb(), page.darker(112).rgb());
    // The spine is two pixels wide, x = 136 and 137, so its shadow is sampled from x = 138 on.
    QCOMPARE(image.pixelColor(spine, 20).rgb(), QColor(0x2a, 0x17, 0x0c).rgb());
    QCOMPARE(image.pixelColor(spine + 1, 20).rgb(), QColor(0x2a, 0x17, 0x0c).rgb());
    // The top row of the cover is lighter and the bottom row darker than its middle, which is why
    // the cover colour itself is sampled at y = 20.
    QCOMPARE(image.pixelColor(40, 0).rgb(), cover.lighter(128).rgb());
    QCOMPARE(image.pixelColor(40, 45).rgb(), cover.darker(140).rgb());
    // The left edge has its own colour in the selected state only; in a plain row it is just the
    // cover.
    QCOMPARE(image.pixelColor(1, 20).rgb(), selected ? QColor(0xd9, 0xa4, 0x41) : cover.rgb());
    // The spine's shadow fades from dark into the page.
    QVERIFY(image.pixelColor(spine + 2, 20).lightness() < image.pixelColor(spine + 10, 20).lightness());
    QVERIFY(image.pixelColor(spine + 10, 20).lightness() <= page.lightness());
}

// A menu with one file entry and one book entry drawn by the style: the book's row shows the
// cover colour on its left, the file's row does not.
void TestMainWindowRecent::bookEntryDrawnAsCover() {
    QMenu menu;
    // setStyle does not take ownership, so the menu is made the style's parent and deletes it.
    menu.setStyle(new RecentMenuStyle(&menu));
    QPixmap thumb(30, 20);
    thumb.fill(Qt::blue);
    menu.addAction(QIcon(thumb), QStringLiteral("file.wip"));
    menu.addAction(QIcon(thumb), QStringLiteral("Book\npage 1 of 3"));
    menu.ensurePolished();
    // The menu is not shown, so it is given its full size here before the rows are measured and
    // grabbed.
    menu.resize(menu.sizeHint());
    const QRect fileRow = menu.actionGeometry(menu.actions()[0]);
    const QRect bookRow = menu.actionGeometry(menu.actions()[1]);
    QCOMPARE(fileRow.height(), 46);
    QCOMPARE(bookRow.height(), 46);
    const QImage shot = menu.grab().toImage();
    shot.save(QDir(test::artifactDir()).filePath(QStringLiteral("recent_menu.png")));
    const QColor cover = QColor(0x5e, 0x34, 0x1f).darker(122);
    QCOMPARE(shot.pixelColor(bookRow.left() + 5, bookRow.center().y()).rgb(), cover.rgb());
    QVERIFY(shot.pixelColor(fileRow.left() + 5, fileRow.center().y()).rgb() != cover.rgb());
    // The thumbnail sits in the column right of the text.
    const int column = (bookRow.right() + (bookRow.right() - 51)) / 2;
    QCOMPARE(shot.pixelColor(column, bookRow.center().y()).rgb(), QColor(Qt::blue).rgb());
    QCOMPARE(shot.pixelColor((fileRow.right() + fileRow.right() - 51) / 2, fileRow.center().y()).rgb(), QColor(Qt::blue).rgb());
}

// A fitting ending is kept in whatever case it was typed. Otherwise the right one is appended, not
// swapped in, so "c.jpg" exported as PNG becomes "c.jpg.png". Image exports add 1 to the
// document's counter and PSD exports add 0.
void TestMainWindowRecent::exportEndings_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("format"); // what Qt's reader makes of it; "psd" read by hand
    QTest::addColumn<int>("counted");
    QTest::newRow("png appended") << "png" << "a" << "a.png" << QByteArray("png") << 1;
    QTest::newRow("PNG kept") << "png" << "b.PNG" << "b.PNG" << QByteArray("png") << 1;
    QTest::newRow("png other ending") << "transparent" << "c.jpg" << "c.jpg.png" << QByteArray("png") << 1;
    QTest::newRow("jpg appended") << "jpg" << "d" << "d.jpg" << QByteArray("jpeg") << 1;
    QTest::newRow("JPEG kept") << "jpg" << "e.JPEG" << "e.JPEG" << QByteArray("jpeg") << 1;
    QTest::newRow("psd appended") << "psd" << "f" << "f.psd" << QByteArray("psd") << 0;
    QTest::newRow("PSB kept") << "psd" << "g.PSB" << "g.PSB" << QByteArray("psd") << 0;
}

// Exports write where the ending rule says, count image exports, leave the painting's mark,
// path and title alone, and only the PSD goes into the recent list.
void TestMainWindowRecent::exportEndings() {
    QFETCH(QString, command);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);
    QFETCH(int, counted);
    Harness h;
    auto doc = MainWindow::makeBlankDocument(40, 30);
    test::paintStrokeStep(*doc, 5, 5, 10);
    // The stroke marked the document as changed. Clearing the mark first means that finding it set
    // at the end could only be the export's doing.
    doc->modified = false;
    h.window->addDocument(doc, QStringLiteral("Kept"), true);
    const QString title = h.window->windowTitle();
    const uint64_t exports = doc->stats.imageExports;
    // Just one path is queued, so the second export at the end of the test finds the queue empty
    // and counts as cancelled.
    h.files << dir_.filePath(typed);
    if (command == "png")
        h.window->onExportPNG();
    else if (command == "transparent")
        h.window->onExportPNGTransparent();
    else if (command == "jpg")
        h.window->onExportJPG();
    else
        h.window->onExportPSD();
    const QString path = dir_.filePath(written);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QVERIFY(h.boxes.isEmpty());
    if (format == "psd") {
        const QByteArray bytes = head(path, 6);
        QCOMPARE(bytes.left(4), QByteArray("8BPS"));
        // Bytes 4 and 5 of the header hold the version, high byte first, so byte 5 is 1 for PSD
        // and 2 for PSB.
        QCOMPARE(int(uint8_t(bytes[5])), written.endsWith("PSB", Qt::CaseInsensitive) ? 2 : 1);
        QCOMPARE(h.window->recentFiles(), QStringList{path});
    } else {
        QImageReader reader(path);
        QCOMPARE(reader.format(), format);
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(40, 30));
        // (30, 25) lies away from the stroke at (5, 5), so it shows the background: alpha 0 in the
        // transparent export and 255 in the others.
        if (command == "transparent")
            QCOMPARE(qAlpha(image.pixel(30, 25)), 0);
        else
            QCOMPARE(qAlpha(image.pixel(30, 25)), 255);
        QVERIFY(h.window->recentFiles().isEmpty());
    }
    QCOMPARE(doc->stats.imageExports, exports + uint64_t(counted));
    QVERIFY(!doc->modified);
    QVERIFY(doc->filePath.isEmpty());
    QCOMPARE(h.window->windowTitle(), title);
    QCOMPARE(AppSettings::instance().settings.value("ui/lastDir").toString(), dir_.path());
    // Cancelling the dialog writes nothing and says nothing.
    h.window->onExportPNG();
    QVERIFY(h.boxes.isEmpty());
}

void TestMainWindowRecent::exportFailureBox() {
    Harness h;
    h.window->addDocument(MainWindow::makeBlankDocument(20, 20), QString(), true);
    // The folder does not exist, so neither file can be created. Each failure raises its own box
    // and leaves the export counter at 0.
    h.files << dir_.filePath("no-such-folder/out.png") << dir_.filePath("no-such-folder/out.jpg");
    h.window->onExportPNG();
    h.window->onExportJPG();
    QCOMPARE(h.boxes.size(), 2);
    QCOMPARE(h.boxes[0].title, QStringLiteral("Export Failed"));
    QCOMPARE(h.boxes[0].text, QStringLiteral("Could not export the PNG file."));
    QCOMPARE(h.boxes[1].text, QStringLiteral("Could not export the JPG file."));
    QCOMPARE(h.window->currentDocument()->stats.imageExports, uint64_t(0));
}

void TestMainWindowRecent::tooLargeForPsdWritesPsb() {
    Harness h;
    // PSD allows 30000 pixels a side, so a width of 30001 is just too large; the height of 2 keeps
    // the document small.
    h.window->addDocument(MainWindow::makeBlankDocument(30001, 2), QString(), true);
    // The two exports take these names in turn. The first has no ending and is changed to PSB with
    // a notice, while the second already asks for PSB, so the count of boxes stays at 1.
    h.files << dir_.filePath("wide") << dir_.filePath("typed.psb");
    h.window->onExportPSD();
    const QString psb = dir_.filePath("wide.psb");
    QVERIFY(QFile::exists(psb));
    QVERIFY(!QFile::exists(dir_.filePath("wide.psd")));
    QCOMPARE(int(uint8_t(head(psb, 6)[5])), 2);
    QCOMPARE(h.boxes.size(), 1);
    QCOMPARE(h.boxes[0].title, QStringLiteral("Exported as PSB"));
    QVERIFY(h.boxes[0].text.endsWith(QStringLiteral("instead:\n\nwide.psb")));
    QCOMPARE(h.window->recentFiles().first(), psb);
    h.window->onExportPSD();
    QVERIFY(QFile::exists(dir_.filePath("typed.psb")));
    QCOMPARE(h.boxes.size(), 1);
}

// Each entry of the layer stack is counted in the message, the group included, but the whole set
// adds one to the export counter.
void TestMainWindowRecent::layersExportCountsEveryEntry() {
    Harness h;
    auto doc = MainWindow::makeBlankDocument(16, 16);
    doc->layers->addLayer("Second");
    QVERIFY(doc->layers->groupLayers(0, doc->layers->count(), "G") >= 0);
    h.window->addDocument(doc, QString(), true);
    QCOMPARE(doc->layers->count(), 4);
    // The chosen name is a pattern: the files written are named "set_" and more, and none goes
    // into the recent list.
    h.files << dir_.filePath("set.png");
    h.window->onExportLayersPNG();
    QCOMPARE(h.boxes.size(), 1);
    QCOMPARE(h.boxes[0].title, QStringLiteral("Export Complete"));
    QCOMPARE(h.boxes[0].text, QStringLiteral("Exported 4 layers as separate PNG files."));
    QCOMPARE(doc->stats.imageExports, uint64_t(1));
    QVERIFY(h.window->recentFiles().isEmpty());
    QVERIFY(!QDir(dir_.path()).entryList({"set_*.png"}).isEmpty());
}

QTEST_MAIN(TestMainWindowRecent)
#include "test_main_window_recent.moc"
