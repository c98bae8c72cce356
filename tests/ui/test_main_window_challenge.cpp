// Challenge mode in the real main window on the offscreen platform: the status label's text,
// style and visibility, the time-up box once per visit, the automatic export on real folders,
// and Edit > Unlock Restrictions... with its two dialogs answered through their real buttons.
// Strokes run through the document's own stroke start and end (which keep the challenge
// counters) and are reported as the canvas reports them.
#include "brush/brush_engine.h"
#include "brush/tablet_input.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "support/test_settings.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/mainwindow/main_window.h"
#include "ui/stats/challenge_dialogs.h"
#include "ui/stats/limited_mode_widget.h"

#include "modal_answer.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

// Lets a LimitedMode be a column of the test data tables. The macro has to stand at global scope,
// ahead of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(vesk::LimitedMode)

namespace {

// Compared in full with the box's text, so any change of wording in the window has to be made here
// too.
const QString kTimeUpText = QStringLiteral(
    "Your time limit has expired. The painting is now frozen - no further edits are allowed.\n\n"
    "You can still save, export, or unlock restrictions via Edit > Unlock Restrictions.");

// The boxes the window showed, as "title|text"; `meanwhile` runs inside each, as the events of
// the box's own loop would.
struct Boxes {
    QStringList seen;
    // Left empty in most tests; a box is then only noted and answered.
    std::function<void()> meanwhile;
    // Above zero while `meanwhile` runs. Without it, a box opened from `meanwhile` would run
    // `meanwhile` again, and so on without end.
    int depth = 0;
};

// The hook keeps a reference to `boxes`, so the caller must declare them before the window and
// they must outlive it.
std::unique_ptr<MainWindow> makeWindow(Boxes& boxes) {
    auto window = std::make_unique<MainWindow>();
    // The offscreen platform cannot flush the canvas's GL widget: the window stays unshown
    // while the event loop runs (its timer, the dialogs' own loops).
    window->hide();
    window->setMessageHook([&boxes](QMessageBox::Icon, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        // Noted before `meanwhile` runs, so a box opened inside this one comes after it in the
        // list.
        boxes.seen << title + QLatin1Char('|') + text;
        // A box opened inside another is counted but runs nothing itself.
        if (boxes.meanwhile && boxes.depth == 0) {
            ++boxes.depth;
            boxes.meanwhile();
            --boxes.depth;
        }
        // Answers at once without showing anything, so no message box of the window can hold up
        // the test.
        return QMessageBox::Ok;
    });
    return window;
}

// The limits are set before the window gets the painting. A record that is already used up or out
// of time therefore takes effect inside this call, and a test that wants to hear its messages has
// to connect beforehand.
std::shared_ptr<Document> addPainting(MainWindow& w, const LimitedMode& mode) {
    auto doc = MainWindow::makeBlankDocument(64, 48);
    doc->setLimitedMode(mode);
    w.addDocument(doc, QString(), true);
    return doc;
}

QLabel* statusLabel(const MainWindow& w) {
    return w.findChild<QLabel*>(QStringLiteral("challengeStatusLabel"));
}

// A start time in the past spares the tests real waiting: startedAgo(61000) with a limit of 60 s
// is one second past the end.
int64_t startedAgo(int64_t ms) {
    return challengeClockMs() - ms;
}

// One finished stroke on the current painting, across it at height y.
void finishStroke(MainWindow& w, float y = 24.0f) {
    Document& doc = *w.currentDocument();
    BrushEngine& engine = w.canvasWidget()->engine();
    TabletInput sample;
    sample.x = 8.0f;
    sample.y = y;
    doc.beginStroke(engine, sample);
    for (int i = 0; i < 8; ++i) {
        sample.x += 6.0f;
        doc.continueStroke(engine, sample, 1.0f);
    }
    doc.commitStrokeBuffer();
    doc.endStroke(engine);
    emit w.canvasWidget()->strokeCompleted();
}

// Sorted by name, so two listings can be compared as they are. A folder that doesn't exist gives
// an empty list, which lets tests ask before the export has made it.
QStringList pngsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// One stroke allowed and one used: the export is due as soon as the painting is added, with no
// stroke to paint. There is no time limit, so no time-up box comes with it.
LimitedMode usedUp(const QString& folder) {
    LimitedMode mode;
    mode.limitStrokes = true;
    mode.strokeCap = 1;
    mode.strokesUsed = 1;
    mode.exportOnDone = true;
    mode.exportDirectory = folder;
    return mode;
}

// The pictures folder follows HOME in the standard paths' test mode; a test points it into
// its own folder and back.
class ScopedHome {
public:
    // The old value is read in the initialiser, before the body overwrites it.
    explicit ScopedHome(const QString& home) : old_(qgetenv("HOME")) { qputenv("HOME", home.toLocal8Bit()); }
    ~ScopedHome() { qputenv("HOME", old_); }

private:
    QByteArray old_;
};

// What unlock() does in the editor before closing it. Keep presses OK on the record as it stands;
// CancelEditor presses Cancel.
enum Edit { Keep, FourColours, TimeOff, RemoveAll, CancelEditor };

} // namespace

// Each test declares its Boxes, then the window, then adds paintings whose records are prepared to
// be at a chosen point. The window reacts when a painting becomes current, when a stroke is
// reported and when its timer ticks; the tests bring about each of these and look at the label,
// the noted boxes and the files on disk.
class TestMainWindowChallenge : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;

private slots:
    void initTestCase() {
        // Static, so once is enough for every window of the run. It swallows the canvas's own
        // messages, which don't pass through the window's hook.
        CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
    }
    // In place before the test makes its window, and dropped in cleanup() only after that window,
    // a local of the test, is gone.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }

    void status_data();
    void status();
    void timeUpNoticeOncePerVisit_data();
    void timeUpNoticeOncePerVisit();
    void timeUpWaitsForTheStrokeUnderWay();
    void strokeBudgetExportsOnce();
    void limitedPalettePaintsItsFirstColour();
    void exportFolders_data();
    void exportFolders();
    void exportsInOneSecondKeepEveryFile();
    void timeRunningOutInAnotherTabWaitsForIt();
    void unlock_data();
    void unlock();
    void unlockNeedsAnActiveRecord();
};

void TestMainWindowChallenge::status_data() {
    QTest::addColumn<LimitedMode>("mode");
    // Kept as an elapsed time, not a start stamp, so that status() can work out the stamp just
    // before it reads the label, however long the earlier rows took.
    QTest::addColumn<qint64>("elapsedMs"); // since the first stroke; -1 before it
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour"); // empty: hidden

    LimitedMode mixed;
    mixed.limitStrokes = true;
    mixed.strokeCap = 100;
    mixed.strokesUsed = 37;
    mixed.limitTime = true;
    mixed.timeLimitSeconds = 1200;
    mixed.blockUndoRedo = true;
    mixed.limitColours = true;
    // 1200 s less 475.05 s leaves 724.95 s, shown as the next whole second, 725 s or 12:05. The
    // odd 50 ms keep the reading away from the edge of a second, so a short delay in the test
    // doesn't change the text.
    QTest::newRow("strokes, time and tags")
        << mixed << qint64(475050) << "LIMITED: 37/100 strokes - 12:05 left - [no undo, palette]"
        << "#e8a93a";
    // Sets no limit of its own; the expected 20:00 rests on the record's default time limit.
    LimitedMode twenty;
    twenty.limitTime = true;
    QTest::newRow("20 minutes before the first stroke")
        << twenty << qint64(-1) << "LIMITED: 20:00 (starts on 1st stroke)"
        << "#e8a93a";
    // Minutes run on past 60 and are not turned into hours.
    LimitedMode long_ = twenty;
    long_.timeLimitSeconds = 600 * 60;
    QTest::newRow("600 minutes before the first stroke")
        << long_ << qint64(-1) << "LIMITED: 600:00 (starts on 1st stroke)"
        << "#e8a93a";
    // 120 s less 55.05 s leaves 64.95 s, shown as 65 s, with the minutes padded to two digits.
    LimitedMode short_ = twenty;
    short_.timeLimitSeconds = 120;
    QTest::newRow("65 s left") << short_ << qint64(55050) << "LIMITED: 01:05 left"
                               << "#e8a93a";
    // Both limits are reached, the time by 10 ms. Dropping the two tags takes the bracketed part
    // away altogether.
    LimitedMode done = mixed;
    done.strokesUsed = 100;
    done.blockUndoRedo = false;
    done.limitColours = false;
    QTest::newRow("strokes and time used up")
        << done << qint64(1200 * 1000 + 10)
        << "TIME UP - painting frozen. LIMITED: STROKES USED UP (100) - 00:00 left"
        << "#ff5060";
    // The label names the cap of 100, not the 130 strokes made. Used-up strokes alone keep the
    // ordinary colour; the red one goes with the time running out.
    LimitedMode over = done;
    over.limitTime = false;
    over.strokesUsed = 130;
    QTest::newRow("strokes past the cap") << over << qint64(-1) << "LIMITED: STROKES USED UP (100)"
                                          << "#e8a93a";
    LimitedMode tags;
    // Ten flags and no stroke or time limit, so the label is the bracket alone. The order in the
    // text is fixed and isn't the order of assignment here.
    tags.blockUndoRedo = tags.blockNewLayers = tags.blockColourSampler = tags.limitColours = true;
    tags.blockFlipView = tags.blockPan = tags.blockZoom = tags.blockBrushChange = true;
    tags.blockBrushResize = tags.blockFlowBelow100 = true;
    QTest::newRow("every tag in its order")
        << tags << qint64(-1)
        << "LIMITED: [no undo, no new layers, no sampler, palette, no flip, no pan, no zoom, hard round, "
           "no resize, flow 100%]"
        << "#e8a93a";
    // Filling the background and exporting at the end restrict nothing by themselves, so neither
    // brings up the label.
    LimitedMode fill;
    fill.fillBackground = true;
    QTest::newRow("only fillBackground: hidden") << fill << qint64(-1) << QString() << QString();
    LimitedMode exportOnly;
    exportOnly.exportOnDone = true;
    QTest::newRow("only exportOnDone: hidden") << exportOnly << qint64(-1) << QString() << QString();
}

void TestMainWindowChallenge::status() {
    QFETCH(LimitedMode, mode);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    Boxes boxes;
    auto w = makeWindow(boxes);
    // The label is looked up by its object name, which is only unambiguous while the window has
    // exactly one.
    QCOMPARE(w->findChildren<QLabel*>(QStringLiteral("challengeStatusLabel")).size(), qsizetype(1));
    QLabel* label = statusLabel(*w);
    QCOMPARE(label, w->challengeLabel());
    // For -1 the record keeps its unstarted timer.
    if (elapsedMs >= 0)
        mode.timerStartMs = startedAgo(elapsedMs);
    addPainting(*w, mode);
    // isHidden() asks about the label's own state. isVisible() would be false for every row, as
    // the window itself is hidden.
    QCOMPARE(!label->isHidden(), !colour.isEmpty());
    if (colour.isEmpty())
        return;
    QCOMPARE(label->text(), text);
    QCOMPARE(label->styleSheet(),
             QStringLiteral("QLabel { color: %1; font-weight: bold; padding: 0 8px; }").arg(colour));
}

void TestMainWindowChallenge::timeUpNoticeOncePerVisit_data() {
    QTest::addColumn<bool>("byPane");
    QTest::newRow("switched by its tab") << false;
    QTest::newRow("switched by its pane") << true;
}

// The time-up box comes once while the painting stays current, the timer ticking meanwhile
// (also inside the box), and once more on coming back to it.
void TestMainWindowChallenge::timeUpNoticeOncePerVisit() {
    QFETCH(bool, byPane);
    Boxes boxes;
    auto w = makeWindow(boxes);
    QVERIFY(w->challengeTimer()->isActive());
    QCOMPARE(w->challengeTimer()->interval(), 1000);
    auto plain = addPainting(*w, LimitedMode{});
    LimitedMode frozen;
    frozen.limitStrokes = true;
    frozen.strokeCap = 50;
    frozen.limitTime = true;
    frozen.timeLimitSeconds = 60;
    frozen.timerStartMs = startedAgo(61000);
    // Stands for two timer ticks while the box is open. If the notice were only marked as shown
    // after the box closed, these would open it again and `seen` would hold more than one entry.
    boxes.meanwhile = [&w] {
        w->refreshChallengeStatus();
        w->refreshChallengeStatus();
    };
    auto doc = addPainting(*w, frozen);
    QCOMPARE(boxes.seen, QStringList{QStringLiteral("Time's up|") + kTimeUpText});
    QVERIFY(w->timeUpNoticeShown());

    // The label follows the record by the timer alone.
    doc->limits.strokesUsed = 7;
    // Nothing tells the window of the changed count, so only its one-second timer can bring the
    // label up to date. The macro keeps the event loop running until it does.
    QTRY_COMPARE(statusLabel(*w)->text(),
                 QStringLiteral("TIME UP - painting frozen. LIMITED: 7/50 strokes - 00:00 left"));
    // Longer than the timer's 1000 ms, so at least one more tick passes. Neither it nor the
    // reported stroke may bring the box back during the same visit.
    QTest::qWait(1100);
    finishStroke(*w);
    QCOMPARE(boxes.seen.size(), 1);

    // Makes a painting current by one of the window's two routes; both have to begin a new visit.
    const auto show = [&w, byPane](const std::shared_ptr<Document>& d) {
        if (byPane)
            w->onPaneDocumentActivated(d.get());
        else
            w->refreshForCurrentDocument(w->documents().indexOf(d.get()));
        QCOMPARE(w->currentDocument(), d);
    };
    show(plain);
    QVERIFY(statusLabel(*w)->isHidden());
    QCOMPARE(boxes.seen.size(), 1);
    // Coming back is a new visit, so the second box is expected here and not while the plain
    // painting was current.
    show(doc);
    QCOMPARE(boxes.seen.size(), 2);
    QVERIFY(!statusLabel(*w)->isHidden());
}

// Time running out under a held button: the label freezes at once, the box (which would take
// the button's release from the canvas) and the file (which would miss the stroke) wait for
// the stroke's end.
void TestMainWindowChallenge::timeUpWaitsForTheStrokeUnderWay() {
    QTemporaryDir dir;
    Boxes boxes;
    auto w = makeWindow(boxes);
    bool stroking = true;
    // Already reports a stroke when the painting is added, so the time is up from the start but
    // the box and the export are held back.
    w->setInteractionProbe([&stroking] { return stroking; });
    LimitedMode timed;
    timed.limitTime = true;
    timed.timeLimitSeconds = 60;
    timed.timerStartMs = startedAgo(61000);
    timed.exportOnDone = true;
    timed.exportDirectory = dir.path();
    addPainting(*w, timed);
    w->refreshChallengeStatus();
    QCOMPARE(statusLabel(*w)->text(), QStringLiteral("TIME UP - painting frozen. LIMITED: 00:00 left"));
    QVERIFY(boxes.seen.isEmpty());
    QVERIFY(pngsIn(dir.path()).isEmpty());

    // Has to change before the signal: the window asks the probe again when it hears of the
    // finished stroke, and would go on waiting if it still said yes.
    stroking = false;
    emit w->canvasWidget()->strokeCompleted();
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(pngsIn(dir.path()).size(), 1);
}

// The third stroke of a budget of 3 writes the painting at once, over its paper; a fourth
// finished stroke writes nothing more.
void TestMainWindowChallenge::strokeBudgetExportsOnce() {
    QTemporaryDir dir;
    // Not made beforehand; the export has to create it.
    const QString folder = dir.filePath(QStringLiteral("results"));
    Boxes boxes;
    auto w = makeWindow(boxes);
    LimitedMode budget;
    budget.limitStrokes = true;
    budget.strokeCap = 3;
    budget.exportOnDone = true;
    budget.exportDirectory = folder;
    auto doc = addPainting(*w, budget);
    doc->backgroundColour = Colour{0.2f, 0.4f, 0.6f, 1.0f};
    BrushEngine& engine = w->canvasWidget()->engine();
    engine.colour = engine.foregroundColour = Colour{1.0f, 0.0f, 0.0f, 1.0f};
    // A brush small enough to leave the corner of this small painting unpainted.
    engine.settings.size = 20.0f;
    engine.settings.minSizePx = 8.0f;
    QStringList messages;
    // Gathers every message, since the status bar itself only holds the latest.
    connect(w->statusBar(), &QStatusBar::messageChanged, this,
            [&messages](const QString& m) { messages << m; });

    // Three heights, so the strokes don't cover each other. The third, at y 30 with a brush of 20,
    // reaches down to about y 40 and leaves the corner pixel at y 44 as bare paper.
    finishStroke(*w, 10.0f);
    finishStroke(*w, 20.0f);
    QCOMPARE(statusLabel(*w)->text(), QStringLiteral("LIMITED: 2/3 strokes"));
    QVERIFY(pngsIn(folder).isEmpty());
    finishStroke(*w, 30.0f);
    QCOMPARE(statusLabel(*w)->text(), QStringLiteral("LIMITED: STROKES USED UP (3)"));
    const QStringList files = pngsIn(folder);
    QCOMPARE(files.size(), 1);
    // Date and time with no number behind them, the plain name used when nothing in the folder has
    // it yet.
    QVERIFY2(QRegularExpression(QStringLiteral("^limited_\\d{8}_\\d{6}\\.png$")).match(files[0]).hasMatch(),
             qPrintable(files[0]));
    const QString path = QDir(folder).filePath(files[0]);
    QVERIFY(messages.contains(QStringLiteral("Auto-exported: ") + path));

    const QImage image(path);
    QCOMPARE(image.size(), QSize(64, 48));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(image.pixelColor(x, y).alpha() == 255, "the export is not over the paper");
    // The paper's 0.2, 0.4 and 0.6 times 255.
    QCOMPARE(image.pixelColor(60, 44), QColor(51, 102, 153));
    // Lies on the path of the third stroke, so it also shows that the stroke which used up the
    // budget is in the file.
    const QColor paint = image.pixelColor(30, 30);
    QVERIFY2(paint.red() > 200 && paint.blue() < 60, qPrintable(paint.name()));

    finishStroke(*w, 40.0f);
    QCOMPARE(pngsIn(folder), files);
}

// A new painting with a limited palette: its first stroke is in the palette's first colour,
// and the label is up at once.
void TestMainWindowChallenge::limitedPalettePaintsItsFirstColour() {
    Boxes boxes;
    auto w = makeWindow(boxes);
    // Black beforehand, so the palette colour found later must have been put on the brush by
    // creating the painting.
    w->onColourChanged(Colour{0.0f, 0.0f, 0.0f, 1.0f});
    NewCanvasForm form;
    form.widthSpin()->setValue(64);
    form.heightSpin()->setValue(48);
    LimitedMode limits;
    limits.limitColours = true;
    // Only the number is given, with no colours; the palette of two is filled in when the painting
    // is made.
    limits.paletteCount = 2;
    form.challengeWidget()->setRestrictions(limits);
    w->createDocument(&form);
    const std::shared_ptr<Document> doc = w->currentDocument();
    QCOMPARE(int(doc->limits.palette.size()), 2);
    QCOMPARE(statusLabel(*w)->text(), QStringLiteral("LIMITED: [palette]"));
    finishStroke(*w);
    const Colour first = doc->limits.palette[0];
    // The middle of the default stroke, which runs along y 24.
    const Colour painted = doc->layers->activeLayer()->pixels->pixelAt(30, 24);
    QVERIFY2(painted.a > 0.99f && std::abs(painted.r - first.r) < 0.01f &&
                 std::abs(painted.g - first.g) < 0.01f && std::abs(painted.b - first.b) < 0.01f,
             qPrintable(QStringLiteral("painted %1 %2 %3").arg(painted.r).arg(painted.g).arg(painted.b)));
}

void TestMainWindowChallenge::exportFolders_data() {
    QTest::addColumn<QString>("folder");  // under the test's folder; "" for the pictures folder
    QTest::addColumn<QString>("written"); // where the file lands, under the test's folder
    QTest::addColumn<bool>("ok");
    QTest::newRow("empty: the pictures folder") << QString() << "home/Pictures" << true;
    QTest::newRow("missing: made with its parents") << "a/b/c"
                                                    << "a/b/c" << true;
    QTest::newRow("under a regular file: failed, no retry") << "file.txt/sub"
                                                            << "file.txt/sub" << false;
}

void TestMainWindowChallenge::exportFolders() {
    QFETCH(QString, folder);
    QFETCH(QString, written);
    QFETCH(bool, ok);
    QTemporaryDir dir;
    // Must be set before the painting is added, because the export runs inside that call. Declared
    // after `dir`, it puts HOME back before the folder is removed.
    ScopedHome home(dir.filePath(QStringLiteral("home")));
    // A regular file can't hold a folder, so making "file.txt/sub" fails whatever rights the test
    // runs with.
    QFile file(dir.filePath(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Boxes boxes;
    auto w = makeWindow(boxes);
    QStringList messages;
    connect(w->statusBar(), &QStatusBar::messageChanged, this, [&messages](const QString& m) {
        // An empty message only means the bar was cleared.
        if (!m.isEmpty())
            messages << m;
    });
    addPainting(*w, usedUp(folder.isEmpty() ? QString() : dir.filePath(folder)));
    const QString target = dir.filePath(written);
    // True after a failed export as well, which is what keeps later ticks from trying again.
    QVERIFY(w->challengeExportDone());
    QCOMPARE(messages.size(), 1);
    if (ok) {
        QCOMPARE(pngsIn(target).size(), 1);
        QCOMPARE(messages[0], QStringLiteral("Auto-exported: ") + QDir(target).filePath(pngsIn(target)[0]));
    } else {
        QVERIFY2(
            messages[0].startsWith(QStringLiteral("Auto-export FAILED to: ") + target + QLatin1Char('/')),
            qPrintable(messages[0]));
    }
    // Later ticks and strokes try no second time.
    w->refreshChallengeStatus();
    emit w->canvasWidget()->strokeCompleted();
    QCOMPARE(messages.size(), 1);
}

// Exports a second apart or less share a time stamp: every later one takes a free numbered
// name, and every earlier file stays as it was.
void TestMainWindowChallenge::exportsInOneSecondKeepEveryFile() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    // Whichever second the exports land in, its plain name is already taken.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    // Takes the plain names of this second and the next three, so the exports find theirs in use
    // even if the clock moves on meanwhile.
    for (int s = 0; s < 4; ++s) {
        const QString name =
            QStringLiteral("limited_%1.png").arg(now.addSecs(s).toString(QStringLiteral("yyyyMMdd_HHmmss")));
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier export");
        taken << name;
    }
    Boxes boxes;
    auto w = makeWindow(boxes);
    QStringList messages;
    connect(w->statusBar(), &QStatusBar::messageChanged, this, [&messages](const QString& m) {
        if (!m.isEmpty())
            messages << m;
    });
    auto a = addPainting(*w, usedUp(folder));
    addPainting(*w, usedUp(folder)); // a tab switch to a second finished painting
    // Going back to the first painting is a new visit and exports it again: two paintings, three
    // files.
    w->refreshForCurrentDocument(w->documents().indexOf(a.get()));

    QCOMPARE(messages.size(), 3);
    QStringList fresh;
    for (const QString& m : messages) {
        QVERIFY2(m.startsWith(QStringLiteral("Auto-exported: ")), qPrintable(m));
        const QString path = m.mid(QStringLiteral("Auto-exported: ").size());
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        fresh << QFileInfo(path).fileName();
    }
    // A name used twice would shrink the list below 3 and show that one export had replaced
    // another.
    fresh.removeDuplicates();
    QCOMPARE(fresh.size(), 3);
    for (const QString& name : fresh)
        QVERIFY2(
            QRegularExpression(QStringLiteral("^limited_\\d{8}_\\d{6}_\\d+\\.png$")).match(name).hasMatch(),
            qPrintable(name));
    for (const QString& name : taken) {
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier export"));
    }
}

void TestMainWindowChallenge::timeRunningOutInAnotherTabWaitsForIt() {
    QTemporaryDir dir;
    Boxes boxes;
    auto w = makeWindow(boxes);
    LimitedMode timed;
    timed.limitTime = true;
    timed.timeLimitSeconds = 60;
    // 59 s are left when the painting is added, so nothing is due on this first visit.
    timed.timerStartMs = startedAgo(1000);
    timed.exportOnDone = true;
    timed.exportDirectory = dir.path();
    auto a = addPainting(*w, timed);
    addPainting(*w, LimitedMode{});
    // Moves the start back while the other painting is current, so the time runs out in a tab that
    // isn't shown.
    a->limits.timerStartMs = startedAgo(61000);
    w->refreshChallengeStatus();
    QTest::qWait(1100);
    QVERIFY(boxes.seen.isEmpty());
    QVERIFY(pngsIn(dir.path()).isEmpty());
    QVERIFY(statusLabel(*w)->isHidden());

    // The box and the file both come on the return, the moment the painting is current again.
    w->refreshForCurrentDocument(w->documents().indexOf(a.get()));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(pngsIn(dir.path()).size(), 1);
}

void TestMainWindowChallenge::unlock_data() {
    QTest::addColumn<LimitedMode>("old");
    QTest::addColumn<bool>("rightSum");
    QTest::addColumn<int>("edit");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("paletteSize");
    QTest::addColumn<bool>("samePalette");
    QTest::addColumn<bool>("sameTimer"); // else the timer is not started
    QTest::addColumn<bool>("active");

    // A record in mid-use: five seconds on the clock, five strokes made and a real palette of
    // three, so each row can tell what the editor kept from what it made anew.
    LimitedMode painted;
    painted.limitColours = true;
    painted.paletteCount = 3;
    painted.palette = randomChallengePalette(3, 0.1f);
    painted.limitTime = true;
    painted.timerStartMs = startedAgo(5000);
    painted.limitStrokes = true;
    painted.strokesUsed = 5;
    // Its timer has never started, so "the same timer" here means that it is still 0 after
    // unlocking.
    LimitedMode fresh;
    fresh.limitTime = true;
    fresh.blockZoom = true;

    QTest::newRow("wrong sum: record unchanged")
        << painted << false << int(Keep) << false << 3 << true << true << true;
    QTest::newRow("editor cancelled: record unchanged")
        << painted << true << int(CancelEditor) << false << 3 << true << true << true;
    QTest::newRow("three colours kept: the same palette and clock")
        << painted << true << int(Keep) << true << 3 << true << true << true;
    QTest::newRow("four colours: a new palette of 4")
        << painted << true << int(FourColours) << true << 4 << false << true << true;
    QTest::newRow("time limit off: the clock is dropped")
        << painted << true << int(TimeOff) << true << 3 << true << false << true;
    QTest::newRow("before the first stroke: asked, the clock still waits")
        << fresh << true << int(Keep) << true << 0 << true << true << true;
    // No restriction remains, yet unlock() still expects the count of strokes used to be kept.
    QTest::newRow("remove all: nothing left")
        << painted << true << int(RemoveAll) << true << 0 << false << false << false;
}

void TestMainWindowChallenge::unlock() {
    QFETCH(LimitedMode, old);
    QFETCH(bool, rightSum);
    QFETCH(int, edit);
    QFETCH(bool, changed);
    QFETCH(int, paletteSize);
    QFETCH(bool, samePalette);
    QFETCH(bool, sameTimer);
    QFETCH(bool, active);
    Boxes boxes;
    auto w = makeWindow(boxes);
    auto doc = addPainting(*w, old);
    QAction* entry = w->menuActions().unlockRestrictions;
    QVERIFY(entry->isEnabled() && !w->isPendingCommand(entry));

    QList<QWidget*> parents; // of the puzzle, then the editor
    int puzzles = 0;
    int editors = 0;
    // Lives outside the puzzle's handler because the box it answers appears while that handler is
    // still running its OK click.
    std::unique_ptr<QTimer> wrongBox;
    // Both answers are set up before the menu entry is triggered, as the trigger runs the dialogs
    // and returns only when they are closed.
    auto puzzle = test::answerModal<UnlockTaskDialog>([&](UnlockTaskDialog* d) {
        ++puzzles;
        parents << d->parentWidget();
        // One more than the total is sure to be wrong, whatever numbers the puzzle drew.
        d->answerBox()->setValue(rightSum ? d->total() : d->total() + 1);
        if (!rightSum)
            wrongBox = test::answerModal<QMessageBox>(
                [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    auto editor = test::answerModal<LimitedModeEditDialog>([&](LimitedModeEditDialog* d) {
        ++editors;
        parents << d->parentWidget();
        LimitedModeWidget* widget = d->widget();
        // The widgets are found by the text the user sees. Going from 3 to 4 colours makes the old
        // palette the wrong size, so a new one is expected.
        if (edit == FourColours)
            for (QSpinBox* spin : widget->findChildren<QSpinBox*>())
                if (spin->suffix() == QStringLiteral(" colours"))
                    spin->setValue(4);
        if (edit == TimeOff)
            for (QCheckBox* box : widget->findChildren<QCheckBox*>())
                if (box->text() == QStringLiteral("Time limit:"))
                    box->setChecked(false);
        if (edit == RemoveAll)
            d->removeAllButton()->click();
        (edit == CancelEditor ? d->cancelButton() : d->okButton())->click();
    });
    entry->trigger();
    QCOMPARE(puzzles, 1);
    // A wrong sum must end the command before the editor opens.
    QCOMPARE(editors, rightSum ? 1 : 0);
    for (QWidget* parent : parents)
        QCOMPARE(parent, static_cast<QWidget*>(w.get()));

    const LimitedMode& now = doc->limits;
    QCOMPARE(now.strokesUsed, old.strokesUsed);
    QCOMPARE(now.hasAnyRestriction(), active);
    QCOMPARE(int(now.palette.size()), paletteSize);
    QCOMPARE(now.palette == old.palette, samePalette);
    QCOMPARE(now.timerStartMs, sameTimer ? old.timerStartMs : 0);
    // Compares the records as JSON, which covers every saved field and not just those checked one
    // by one above.
    if (!changed)
        QVERIFY(limitedModeToJson(now) == limitedModeToJson(old));
    QCOMPARE(!statusLabel(*w)->isHidden(), active);
    QCOMPARE(entry->isEnabled(), active);
}

void TestMainWindowChallenge::unlockNeedsAnActiveRecord() {
    Boxes boxes;
    auto w = makeWindow(boxes);
    LimitedMode exportOnly;
    exportOnly.exportOnDone = true;
    addPainting(*w, exportOnly);
    QAction* entry = w->menuActions().unlockRestrictions;
    QVERIFY(!entry->isEnabled());
    int opened = 0;
    // Watches for any dialog and rejects it, so a failure is counted instead of blocking the test.
    auto watch = test::answerModal<QDialog>([&opened](QDialog* d) {
        ++opened;
        d->reject();
    });
    // Called directly, since triggering a disabled action does nothing and would not test the
    // slot's own check.
    w->onUnlockRestrictions();
    QTest::qWait(50);
    QCOMPARE(opened, 0);
}

QTEST_MAIN(TestMainWindowChallenge)
#include "test_main_window_challenge.moc"
