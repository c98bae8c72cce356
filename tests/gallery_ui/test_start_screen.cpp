// The start screen over a store on a scratch file, on the offscreen platform: the bar's texts
// for an open sketchbook, the background picture under its veil (and the plain fill without
// one), filing a new page after another, and the signals it passes on.
#include "settings/app_settings.h"
#include "gallery/gallery_test_files.h"
#include "gallery/sketchbook_store.h"
#include "support/test_settings.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/gallery/gallery_model.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/start_screen.h"
#include "ui/widgets/textured_background.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <utility>

using namespace vesk;
using namespace vesk::test;

namespace {

// What the veil leaves of a colour.
QColor veiled(const QColor& c) {
    // Each channel moves 70/255 of the way to the veil's (10, 10, 12). Pure red gives (188, 3, 3):
    // 255 - 245 * 70 / 255 = 187.75 rounds to 188, and the empty channels rise to about 3.
    const auto one = [](int v, int veil) { return qRound(v + (veil - v) * 70 / 255.0); };
    return QColor(one(c.red(), 10), one(c.green(), 10), one(c.blue(), 12));
}

// Compares channel by channel and ignores alpha. The default of 2 leaves room for rounding in
// scaling and blending.
bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QString text(const QColor& c) {
    return QString("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

// Each test builds its own StartScreen on a sketchbooks.json in a fresh directory, so no book
// carries over from one test or data row to the next. The checks work through the screen's
// accessors, its gallery and the gallery's store.
class TestStartScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settings_ = std::make_unique<ScopedSettingsStore>(); }
    // QtTest runs this before every test function and again before every data row, so each
    // addPageToBook row starts with cleared settings and an empty directory.
    void init() {
        AppSettings::instance().settings.clear();
        dir_ = std::make_unique<QTemporaryDir>();
    }
    // Runs after the test has returned, when its local StartScreen is already destroyed; only then
    // does the directory go.
    void cleanup() { dir_.reset(); }

    // Takes one screen through its states in order: no book, a long name, a short name, closed
    // again, unknown id. Each step relies on the state the one before it left.
    void theBarNamesTheOpenBook() {
        StartScreen screen(nullptr, dir_->filePath("sketchbooks.json"));
        QCOMPARE(screen.titleLabel()->text(), QString("New Painting"));
        QCOMPARE(screen.createButton()->text(), QString("Create New Painting"));
        QCOMPARE(screen.createButton()->maximumWidth(), 460);

        const QString name =
            "A sketchbook whose name runs on far longer than any button could ever show whole, "
            "from the harbour to the hills";
        GalleryView* gallery = screen.gallery();
        const QString id = gallery->store().create(name, {});
        gallery->openBook(id);
        QCOMPARE(screen.titleLabel()->text(), QString("New Page"));
        const QString button = screen.createButton()->text();
        QVERIFY2(button.startsWith("Create Page in A sketchbook"), qPrintable(button));
        QVERIFY2(button.endsWith("to the hills"), qPrintable(button)); // elided in the middle
        QVERIFY(button.contains(QChar(0x2026)));
        // The prefix is cut off so that only the elided name is measured: it has to fit 460 - 130
        // = 330 px in the button's own font.
        const QString shown = button.mid(QString("Create Page in ").size());
        QVERIFY(QFontMetrics(screen.createButton()->font()).horizontalAdvance(shown) <= 460 - 130);
        // The tooltip carries the full name, which the elided button text cannot show.
        QCOMPARE(
            screen.createButton()->toolTip(),
            QString("The new painting is saved beside this sketchbook's other pages and filed into \"%1\"")
                .arg(name));

        // A short name stays whole.
        QVERIFY(gallery->store().rename(id, "Birds"));
        // The rename went straight to the store, so the test has the bar read the name again
        // before checking it.
        screen.refreshNewButton();
        QCOMPARE(screen.createButton()->text(), QString("Create Page in Birds"));

        // An empty id closes the book. The tooltip has to be emptied as well, or it would still
        // name the closed book.
        gallery->openBook(QString());
        QCOMPARE(screen.titleLabel()->text(), QString("New Painting"));
        QCOMPARE(screen.createButton()->text(), QString("Create New Painting"));
        QCOMPARE(screen.createButton()->toolTip(), QString());

        // A book the store no longer knows is no open book for the bar.
        gallery->openBook("no-such-book");
        QCOMPARE(screen.titleLabel()->text(), QString("New Painting"));
    }

    void theBackgroundCoversAndIsVeiled() {
        // Red, green and blue thirds, three times as wide as high: covering a 1200 x 800
        // screen it is scaled to 2400 x 800 and centred, so red ends at x 200 and blue starts
        // at x 1000. The top margin shows only the background.
        QPixmap picture(300, 100);
        picture.fill(Qt::red);
        {
            // The inner block ends the painter before the pixmap is handed on; a pixmap should not
            // be passed around while a painter is active on it.
            QPainter p(&picture);
            p.fillRect(QRect(100, 0, 100, 100), Qt::green);
            p.fillRect(QRect(200, 0, 100, 100), Qt::blue);
        }
        ui::setTexturedBackgroundPicture(picture);
        StartScreen screen(nullptr, dir_->filePath("sketchbooks.json"));
        // Covering takes the larger of 1200 / 300 = 4 and 800 / 100 = 8. At 8 the picture is 2400
        // wide, so 600 px are cut off on each side and red's 0 .. 800 lands on -600 .. 200.
        screen.resize(1200, 800);
        // A layout with a larger minimum size would override the resize and shift the colour
        // edges, so the size is confirmed before any pixel is read.
        QCOMPARE(screen.size(), QSize(1200, 800));
        QImage shot = screen.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The samples lie 5 px either side of the edges at 200 and 1000. At scale 8, bilinear
        // smoothing blends about 4 px to each side of an edge, so these points still show a pure
        // colour.
        for (const auto& [x, colour] : {std::pair{100, QColor(Qt::red)}, std::pair{195, QColor(Qt::red)},
                                        std::pair{205, QColor(Qt::green)}, std::pair{995, QColor(Qt::green)},
                                        std::pair{1005, QColor(Qt::blue)}, std::pair{1195, QColor(Qt::blue)}})
            QVERIFY2(near(shot.pixelColor(x, 4), veiled(colour)),
                     qPrintable(QString::number(x) + ": " + text(shot.pixelColor(x, 4))));

        // The same screen is grabbed again, so the change has to reach a screen that already
        // exists.
        ui::setTexturedBackgroundPicture(QPixmap());
        shot = screen.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Compared exactly, since a flat fill has no scaled edges to allow for.
        QCOMPARE(shot.pixelColor(600, 4), QColor(26, 26, 29));
        QCOMPARE(shot.pixelColor(2, 400), QColor(26, 26, 29));

        // The program's own picture is in the resources.
        QVERIFY(!QPixmap(":/resources/images/gallery_bg.jpg").isNull());
    }

    // The page goes directly behind the reference; with an empty or foreign reference it goes to
    // the end. In the refused rows the expected list is the book's unchanged one.
    void addPageToBook_data() {
        QTest::addColumn<QString>("bookId"); // "book" for the book made, else as given
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("after the middle")
            << "book"
            << "new.wip"
            << "b.wip" << true << QStringList{"a.wip", "b.wip", "new.wip", "c.wip"};
        QTest::newRow("after the last")
            << "book"
            << "new.wip"
            << "c.wip" << true << QStringList{"a.wip", "b.wip", "c.wip", "new.wip"};
        QTest::newRow("no reference") << "book"
                                      << "new.wip"
                                      << "" << true << QStringList{"a.wip", "b.wip", "c.wip", "new.wip"};
        QTest::newRow("reference not in it")
            << "book"
            << "new.wip"
            << "other.wip" << true << QStringList{"a.wip", "b.wip", "c.wip", "new.wip"};
        // The page keeps its first place: a refused duplicate is not moved behind c.wip either.
        QTest::newRow("page already in it") << "book"
                                            << "a.wip"
                                            << "c.wip" << false << QStringList{"a.wip", "b.wip", "c.wip"};
        // The made book is open during the call, yet its list must stay the same: an empty id does
        // not fall back to the open book.
        QTest::newRow("empty id") << ""
                                  << "new.wip"
                                  << "b.wip" << false << QStringList{"a.wip", "b.wip", "c.wip"};
        QTest::newRow("unknown book") << "nope"
                                      << "new.wip"
                                      << "b.wip" << false << QStringList{"a.wip", "b.wip", "c.wip"};
        QTest::newRow("empty path") << "book"
                                    << ""
                                    << "b.wip" << false << QStringList{"a.wip", "b.wip", "c.wip"};
    }
    void addPageToBook() {
        QFETCH(QString, bookId);
        QFETCH(QString, newName);
        QFETCH(QString, after);
        QFETCH(bool, added);
        QFETCH(QStringList, pages);
        const auto path = [&](const QString& name) {
            // An empty name has to stay empty; joined to the directory it would become the
            // directory's own path, and the "empty path" and "no reference" rows would test
            // something else.
            return name.isEmpty() ? QString() : QFileInfo(dir_->filePath(name)).absoluteFilePath();
        };
        // All five files exist in every row, including the two outside the book, so a refusal
        // cannot come from a file missing on disk.
        for (const char* name : {"a.wip", "b.wip", "c.wip", "new.wip", "other.wip"})
            QVERIFY(writeWip(path(name)));
        StartScreen screen(nullptr, dir_->filePath("sketchbooks.json"));
        GalleryView* gallery = screen.gallery();
        const QString id = gallery->store().create("Book", {path("a.wip"), path("b.wip"), path("c.wip")});
        gallery->openBook(id);
        // Attached after openBook, so that resets caused by opening the book are not counted.
        QSignalSpy resets(gallery->pageModel(), &QAbstractItemModel::modelReset);

        // The store gives out the id at run time, so the rows write "book" and it is swapped for
        // the real id here.
        QCOMPARE(screen.addPageToBook(bookId == "book" ? id : bookId, path(newName), path(after)), added);
        QStringList names;
        for (const QString& page : gallery->store().find(id)->items)
            names << QFileInfo(page).fileName();
        QCOMPARE(names, pages);
        // The book's grid shows the new page at once, and the file keeps the change.
        QCOMPARE(resets.count() > 0, added);
        if (added) {
            QCOMPARE(gallery->pageModel()->rowCount(), pages.size() + 1); // and the "New Page" card
            // A second store reads the file while the screen is still alive, which shows that the
            // change is written by the time the call returns and not only on destruction.
            SketchbookStore reread(dir_->filePath("sketchbooks.json"));
            QCOMPARE(reread.find(id)->items, gallery->store().find(id)->items);
        }
    }

    void signalsArePassedOn() {
        StartScreen screen(nullptr, dir_->filePath("sketchbooks.json"));
        QSignalSpy create(&screen, &StartScreen::createRequested);
        QSignalSpy open(&screen, &StartScreen::openRequested);
        QSignalSpy page(&screen, &StartScreen::openPageRequested);
        QSignalSpy add(&screen, &StartScreen::addPageRequested);
        QSignalSpy renamed(&screen, &StartScreen::fileRenamed);
        screen.createButton()->click();
        // The button and the form both lead to the same signal, hence the count of 2.
        emit screen.form()->createRequested();
        QCOMPARE(create.count(), 2);
        GalleryView* gallery = screen.gallery();
        // The gallery's signals are emitted directly, so the paths need not exist; only the
        // forwarding is under test.
        emit gallery->openRequested("/a.wip");
        emit gallery->openPageRequested("/b.wip", "id", "Book", {"/b.wip"}, 0);
        emit gallery->addPageRequested("id");
        emit gallery->fileRenamed("/c.wip", "/d.wip");
        // Comparing the whole argument list checks the number, order and values of the arguments
        // together.
        QCOMPARE(open.at(0), QVariantList({QString("/a.wip")}));
        QCOMPARE(page.at(0), QVariantList({QString("/b.wip"), QString("id"), QString("Book"),
                                           QStringList({"/b.wip"}), 0}));
        QCOMPARE(add.at(0), QVariantList({QString("id")}));
        QCOMPARE(renamed.at(0), QVariantList({QString("/c.wip"), QString("/d.wip")}));
    }

private:
    std::unique_ptr<ScopedSettingsStore> settings_;
    // Replaced before and dropped after each test, unlike settings_, which is made once for the
    // whole run.
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_MAIN(TestStartScreen)
#include "test_start_screen.moc"
