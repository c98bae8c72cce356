// The start screen made on first show against one made at once, on the offscreen platform: the
// same widgets with the same texts, states and places once shown, and no signal from the making;
// made by whatever asks for one of its parts, and by a show that lasts until the event loop
// comes round but not by one taken back before it; whole on screen when made there; the owner's
// hook run on the widgets once they are made.
#include "gallery/gallery_test_files.h"
#include "gallery/sketchbook_store.h"
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/gallery/gallery_model.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/start_screen.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace vesk;
using namespace vesk::test;

namespace {

// Every widget below root in creation order, one line each: class, name, shown, place, focus
// policy, text.
void treeLines(const QWidget* root, const QString& indent, QStringList& lines) {
    for (const QObject* child : root->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (!widget)
            continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text() + (button->isChecked() ? QStringLiteral(" [x]") : QString());
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            text = edit->text();
        // A hidden widget is placed when it shows.
        const QRect r = widget->isVisible() ? widget->geometry() : QRect();
        lines << QStringLiteral("%1%2 '%3' %4 %5,%6 %7x%8 %9 %10")
                     .arg(indent, QString::fromLatin1(widget->metaObject()->className()),
                          widget->objectName())
                     .arg(widget->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height())
                     .arg(int(widget->focusPolicy()))
                     .arg(text);
        treeLines(widget, indent + QStringLiteral("  "), lines);
    }
}

QStringList treeLines(const QWidget& root) {
    QStringList lines;
    treeLines(&root, QString(), lines);
    return lines;
}

struct SignalSpies {
    explicit SignalSpies(StartScreen* screen) {
        spies.push_back(std::make_unique<QSignalSpy>(screen, &StartScreen::createRequested));
        spies.push_back(std::make_unique<QSignalSpy>(screen, &StartScreen::openRequested));
        spies.push_back(std::make_unique<QSignalSpy>(screen, &StartScreen::openPageRequested));
        spies.push_back(std::make_unique<QSignalSpy>(screen, &StartScreen::addPageRequested));
        spies.push_back(std::make_unique<QSignalSpy>(screen, &StartScreen::fileRenamed));
    }
    int total() const {
        int n = 0;
        for (const auto& spy : spies)
            n += int(spy->count());
        return n;
    }
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

} // namespace

class TestStartScreenFirstShow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settings_ = std::make_unique<ScopedSettingsStore>(); }
    void init() {
        AppSettings::instance().settings.clear();
        dir_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup() { dir_.reset(); }

    void madeOnFirstShowMatchesMadeAtOnce_data();
    void madeOnFirstShowMatchesMadeAtOnce();
    void aPartAsksForTheMaking_data();
    void aPartAsksForTheMaking();
    void theStoreWithoutTheWidgets();
    void exclusivePagesBeforeTheGallery();
    void aShowMakesItOnceTheLoopSeesIt_data();
    void aShowMakesItOnceTheLoopSeesIt();
    void madeOnScreenShowsWhole();
    void theHookRunsOnTheMadeWidgets();

private:
    QString storePath() const { return dir_->filePath(QStringLiteral("sketchbooks.json")); }

    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestStartScreenFirstShow::madeOnFirstShowMatchesMadeAtOnce_data() {
    QTest::addColumn<bool>("onScreen");
    // The window's way: asked for its parts while the canvas is in front, then brought forward.
    QTest::newRow("made hidden, then shown") << false;
    QTest::newRow("made while on screen") << true;
}

void TestStartScreenFirstShow::madeOnFirstShowMatchesMadeAtOnce() {
    QFETCH(bool, onScreen);
    // A book, so that the shelf has a card to lay out.
    {
        const QString page = dir_->filePath(QStringLiteral("a.wip"));
        QVERIFY(writeWip(page));
        SketchbookStore store(storePath());
        store.create(QStringLiteral("Birds"), {page});
    }
    struct Look {
        QStringList lines;
        QImage shot;
        QSize minimum, hint;
    };
    // One at a time: the window shown last is the active one, with the keyboard in its search box.
    const auto look = [](StartScreen& screen) {
        QCoreApplication::processEvents();
        Look seen{treeLines(screen), screen.grab().toImage(), screen.minimumSizeHint(), screen.sizeHint()};
        screen.hide();
        return seen;
    };
    StartScreen now(nullptr, storePath(), StartScreen::Build::Now);
    QVERIFY(now.isBuilt());
    now.resize(1200, 800);
    now.show();
    QVERIFY(QTest::qWaitForWindowExposed(&now));
    const Look expected = look(now);

    StartScreen later(nullptr, storePath(), StartScreen::Build::OnFirstShow);
    QVERIFY(!later.isBuilt());
    QVERIFY(later.findChildren<QWidget*>().isEmpty());
    const SignalSpies spies(&later);
    later.resize(1200, 800);
    if (!onScreen)
        later.ensureBuilt();
    later.show();
    if (onScreen)
        later.ensureBuilt();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    const Look made = look(later);
    QCOMPARE(spies.total(), 0);
    QVERIFY(made.lines.size() > 20);
    QCOMPARE(made.lines, expected.lines);
    QCOMPARE(made.minimum, expected.minimum);
    QCOMPARE(made.hint, expected.hint);
    QCOMPARE(made.shot, expected.shot);
}

void TestStartScreenFirstShow::aPartAsksForTheMaking_data() {
    QTest::addColumn<int>("part");
    QTest::newRow("gallery") << 0;
    QTest::newRow("form") << 1;
    QTest::newRow("title") << 2;
    QTest::newRow("create button") << 3;
    QTest::newRow("the bar's texts") << 4;
}

void TestStartScreenFirstShow::aPartAsksForTheMaking() {
    QFETCH(int, part);
    StartScreen screen(nullptr, storePath(), StartScreen::Build::OnFirstShow);
    const SignalSpies spies(&screen);
    QVERIFY(!screen.isBuilt());
    switch (part) {
    case 0:
        QVERIFY(screen.gallery());
        break;
    case 1:
        QVERIFY(screen.form());
        break;
    case 2:
        QVERIFY(screen.titleLabel());
        break;
    case 3:
        QVERIFY(screen.createButton());
        break;
    case 4:
        screen.refreshNewButton();
        break;
    }
    QVERIFY(screen.isBuilt());
    QCOMPARE(screen.titleLabel()->text(), QStringLiteral("New Painting"));
    QCOMPARE(spies.total(), 0);
}

// The store is read, pruned and filed into without the widgets, and the gallery made later shows
// that very store.
void TestStartScreenFirstShow::theStoreWithoutTheWidgets() {
    const QString kept = dir_->filePath(QStringLiteral("kept.wip"));
    const QString gone = dir_->filePath(QStringLiteral("gone.wip"));
    const QString added = dir_->filePath(QStringLiteral("added.wip"));
    QString bookId;
    {
        QVERIFY(writeWip(kept));
        QVERIFY(writeWip(gone));
        QVERIFY(writeWip(added));
        SketchbookStore store(storePath());
        bookId = store.create(QStringLiteral("Birds"), {kept, gone});
    }
    QVERIFY(QFile::remove(gone));
    StartScreen screen(nullptr, storePath(), StartScreen::Build::OnFirstShow);
    const SketchbookStore& store = screen.store();
    QVERIFY(!screen.isBuilt());
    QVERIFY(store.find(bookId));
    QCOMPARE(store.find(bookId)->items, QStringList{SketchbookStore::normalisePath(kept)});
    QVERIFY(screen.addPageToBook(bookId, added, QString()));
    QVERIFY(!screen.isBuilt());
    const QStringList pages{SketchbookStore::normalisePath(kept), SketchbookStore::normalisePath(added)};
    QCOMPARE(store.find(bookId)->items, pages);
    QCOMPARE(SketchbookStore(storePath()).find(bookId)->items, pages);

    GalleryView* gallery = screen.gallery();
    QCOMPARE(&gallery->store(), &screen.store());
    gallery->setMode(1);
    gallery->openBook(bookId);
    QCOMPARE(screen.createButton()->text(), QStringLiteral("Create Page in Birds"));
    QCOMPARE(gallery->pageModel()->paths(), pages);
}

// A setting the gallery follows reaches the store before the gallery is there.
void TestStartScreenFirstShow::exclusivePagesBeforeTheGallery() {
    const QString shared = dir_->filePath(QStringLiteral("shared.wip"));
    {
        QVERIFY(writeWip(shared));
        SketchbookStore store(storePath());
        store.setExclusivePages(false);
        store.create(QStringLiteral("One"), {shared});
        store.create(QStringLiteral("Two"), {shared});
    }
    AppSettings::instance().setSketchbookExclusivePages(false);
    StartScreen screen(nullptr, storePath(), StartScreen::Build::OnFirstShow);
    QCOMPARE(screen.store().booksContaining(shared).size(), 2);
    AppSettings::instance().setSketchbookExclusivePages(true);
    QVERIFY(!screen.isBuilt());
    QVERIFY(screen.store().exclusivePages());
    QCOMPARE(screen.store().booksContaining(shared).size(), 1);
}

void TestStartScreenFirstShow::aShowMakesItOnceTheLoopSeesIt_data() {
    QTest::addColumn<bool>("hiddenAgain");
    QTest::addColumn<bool>("made");
    QTest::newRow("hidden again before the loop runs") << true << false;
    QTest::newRow("still shown when it runs") << false << true;
}

void TestStartScreenFirstShow::aShowMakesItOnceTheLoopSeesIt() {
    QFETCH(bool, hiddenAgain);
    QFETCH(bool, made);
    StartScreen screen(nullptr, storePath(), StartScreen::Build::OnFirstShow);
    screen.resize(900, 700);
    screen.show();
    // The show alone makes nothing: the window puts its canvas in front before the loop runs.
    QVERIFY(!screen.isBuilt());
    if (hiddenAgain)
        screen.hide();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(screen.isBuilt(), made);
    if (made)
        QVERIFY(screen.gallery()->isVisible());
}

void TestStartScreenFirstShow::madeOnScreenShowsWhole() {
    StartScreen screen(nullptr, storePath(), StartScreen::Build::OnFirstShow);
    screen.resize(900, 700);
    screen.show();
    QVERIFY(!screen.isBuilt());
    screen.ensureBuilt(); // before the event loop runs again
    QVERIFY(screen.gallery()->isVisible());
    QVERIFY(screen.form()->isVisible());
    QVERIFY(screen.createButton()->isVisible());
    QVERIFY(screen.form()->nameEdit()->isVisible());
}

void TestStartScreenFirstShow::theHookRunsOnTheMadeWidgets() {
    // Set before the making: it runs once, when the widgets are there.
    StartScreen later(nullptr, storePath(), StartScreen::Build::OnFirstShow);
    QList<int> seen;
    later.setBuildHook([&seen](StartScreen& screen) {
        seen << int(screen.findChildren<QAbstractButton*>().size());
        for (QAbstractButton* button : screen.findChildren<QAbstractButton*>())
            button->setFocusPolicy(Qt::NoFocus);
    });
    QVERIFY(seen.isEmpty());
    later.ensureBuilt();
    later.ensureBuilt();
    QCOMPARE(seen.size(), 1);
    QVERIFY(seen.front() > 0);
    QCOMPARE(later.createButton()->focusPolicy(), Qt::NoFocus);

    // Set after: at once.
    StartScreen now(nullptr, storePath(), StartScreen::Build::Now);
    int runs = 0;
    now.setBuildHook([&runs](StartScreen&) { ++runs; });
    QCOMPARE(runs, 1);
}

QTEST_MAIN(TestStartScreenFirstShow)
#include "test_start_screen_first_show.moc"
