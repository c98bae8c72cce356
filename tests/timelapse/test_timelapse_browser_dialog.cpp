// The recordings browser over a recordings folder of real session folders with real JPEG
// frames: the list and details, the painting link, the housekeeping commands, the preview with
// playback, and the cut controls with what they write. Message boxes are answered as the
// painter would, through the application's active modal widget.
#include "settings/app_settings.h"
#include "fake_program.h"
#include "session_fixture.h"
#include "support/test_settings.h"
#include "timelapse/timelapse_edits.h"
#include "ui/timelapse/session_list_delegate.h"
#include "ui/timelapse/timelapse_browser_dialog.h"
#include "ui/timelapse/timelapse_export_progress_dialog.h"
#include "ui/widgets/trim_slider.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace vesk;
using test::makeRecording;
using test::RecordingSpec;
using D = SessionListDelegate;

namespace {

// The texts are copied while the box is still open, so a test can compare them after the command
// has closed the box.
struct SeenBox {
    QString title;
    QString text;
    QString informative;
    QStringList buttons;
};

// Runs command and answers every message box it opens: answer picks the button's text (empty:
// the box's escape). The boxes seen are returned in order.
QList<SeenBox> answeringBoxes(const std::function<void()>& command,
                              const std::function<QString(const SeenBox&)>& answer) {
    QList<SeenBox> seen;
    // A modal box runs its own event loop inside command(), and this timer keeps firing in that
    // loop. That is how a box can be answered while command() is still blocked in it. The timer
    // repeats, so a second box opened by the same command is answered too.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no active message box, or one not yet on screen, the tick does nothing and the next
        // one looks again 20 ms later. Modal windows of other kinds are left alone.
        if (!box || !box->isVisible())
            return;
        SeenBox s{box->windowTitle(), box->text(), box->informativeText(), {}};
        // Button texts carry the "&" of their keyboard shortcut. It is stripped from a copy here
        // and in the search below, so tests can write the plain label and the button keeps its own
        // text.
        for (QAbstractButton* b : box->buttons())
            s.buttons.append(b->text().remove(QLatin1Char('&')));
        // The box is recorded before it is answered, so it counts in the result even when no
        // button matches.
        seen.append(s);
        const QString want = answer(s);
        for (QAbstractButton* b : box->buttons())
            if (!want.isEmpty() && b->text().remove(QLatin1Char('&')) == want) {
                // The click closes the box, so the handler has to leave here; going on would reach
                // the reject() below after the box had already been answered.
                b->click();
                return;
            }
        // Reached for an empty answer and also for a label that no button has. A box with
        // unexpected buttons therefore closes instead of blocking the test run, and the checks on
        // the returned boxes or on the files show the difference.
        box->reject();
    });
    poll.start();
    // Returns once the command has finished and its boxes are closed. The timer is a local and
    // stops with this function, so a box opened later from the event loop would not be answered.
    command();
    return seen;
}

// Stands in for the desktop's file opener. QDesktopServices calls its handler through a slot name,
// so the receiver must be a QObject with Q_OBJECT and a slot taking a QUrl.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Looks a widget up by object name and type, which makes the object names set in the dialog part
// of what these tests rely on. A missing one ends the whole run through qFatal, so callers can use
// the pointer without a null check.
template <typename W> W* child(QWidget* dialog, const char* name) {
    W* w = dialog->findChild<W*>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

} // namespace

// Qt Test runs each private slot as a test, and once per row where a matching _data slot exists.
// The settings store and the HOME folder are shared by the whole run, while init() and cleanup()
// give every test or row a new temporary folder. The tests first write recordings there, then open
// the dialog on them, work its widgets by object name and check both the widgets and the files on
// disk.
class TestTimelapseBrowserDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void noRecordings();
    void listEntries();
    void paintingLink_data();
    void paintingLink();
    void details_data();
    void details();
    void deleteImagesKeepsOtherFiles();
    void deleteRefusedWhileRecording();
    void removeEmptyRecordings();
    void framesFolderOpens();
    void exportProposesTheName();

    void oneFrameSession();
    void playbackRunsThroughTheCut();
    void mirroredFrames_data();
    void mirroredFrames();
    void hideMirroredLeavesADroppedFrame();
    void everythingCutAway();
    void playbackInterval_data();
    void playbackInterval();
    void damagedFrame();
    void decodeSize();

private:
    QString root() const { return dir_->filePath(QStringLiteral("recordings")); }
    // The argument is the folder of the session being recorded right now, and empty means that
    // none is. Recordings and edits have to be on disk before this call. The dialog is sized but
    // not shown, so tests that look at visibility call show() themselves.
    std::unique_ptr<TimelapseBrowserDialog> open(const QString& recording = QString()) {
        auto d = std::make_unique<TimelapseBrowserDialog>(recording);
        d->resize(940, 560);
        return d;
    }
    static QString details(QWidget* d) { return child<QLabel>(d, "detailsLabel")->text(); }
    static bool enabled(QWidget* d, const char* name) { return child<QWidget>(d, name)->isEnabled(); }
    // Frame numbers here count from 0, while the frame line and the summary count from 1:
    // setFrame(d, 2) is shown as "frame 3 of 6".
    static void setFrame(QWidget* d, int frame) { child<TrimSlider>(d, "frameSlider")->setValue(frame); }
    static int frame(QWidget* d) { return child<TrimSlider>(d, "frameSlider")->value(); }
    // QAbstractButton::click() has no effect on a disabled button, so a test that needs the click
    // to work has to reach a state where the button is enabled.
    static void click(QWidget* d, const char* name) { child<QAbstractButton>(d, name)->click(); }
    // The stream is found by the item's data, not by its visible text. For a missing stream
    // findData() gives -1, which leaves the box without a current item, and the comparison then
    // fails.
    static void chooseStream(QWidget* d, const QString& name) {
        auto* box = child<QComboBox>(d, "streamBox");
        box->setCurrentIndex(box->findData(name));
        QCOMPARE(box->currentData().toString(), name);
    }

    // Held as optionals so that they are created and destroyed at chosen moments of the run
    // instead of with the test object.
    std::optional<test::ScopedSettingsStore> store_;
    std::optional<QTemporaryDir> home_;
    QByteArray savedHome_;
    std::optional<QTemporaryDir> dir_;
};

void TestTimelapseBrowserDialog::initTestCase() {
    // Runs before the first init(), so the store is in place before this class touches
    // AppSettings.
    store_.emplace();
    // The default recordings root lies in the data folder, which follows HOME: a fresh one keeps
    // other runs' recordings out of the list.
    home_.emplace();
    savedHome_ = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home_->path()));
}

void TestTimelapseBrowserDialog::cleanupTestCase() {
    // HOME goes back to its old value before the temporary folder is deleted, so it does not point
    // at a folder that is gone.
    qputenv("HOME", savedHome_);
    home_.reset();
    store_.reset();
}

// Runs before each test and each data row, so no recording from an earlier one can show up in the
// list.
void TestTimelapseBrowserDialog::init() {
    dir_.emplace();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir().mkpath(root()));
    AppSettings& settings = AppSettings::instance();
    settings.setRecordingFramesDirectory(root());
    // The tests change these settings through the dialog or directly, so they are set again every
    // time. The expected durations build on them: 150 frames at 10 fps are 15.0 s, and the intro,
    // when it is on, adds one second.
    settings.setRecordingOutputFps(10);
    settings.setTimelapseIntroPreview(false);
    settings.setRecordingFfmpegPath(QString());
}

void TestTimelapseBrowserDialog::cleanup() {
    // An export window that is still open is closed before its files go away; the fake encoder of
    // the export test would otherwise keep sleeping for up to 30 seconds.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<TimelapseExportProgressDialog*>(w))
            progress->reject();
    // Objects released with deleteLater() normally wait for the event loop. Their deletion is
    // carried out here, so they are gone before the folder they may refer to is removed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dir_.reset();
}

// The recordings folder exists but is empty. The dialog must still open, explain itself in the
// details label and leave the preview without text.
void TestTimelapseBrowserDialog::noRecordings() {
    auto d = open();
    QCOMPARE(d->windowTitle(), QStringLiteral("Timelapse Recordings"));
    QCOMPARE(child<QListWidget>(d.get(), "sessionList")->count(), 0);
    QCOMPARE(details(d.get()),
             QStringLiteral("No recordings yet. Turn on Timelapse > Record This Piece and paint something!"));
    // The name is passed as the message, so a failure tells which of the controls was enabled.
    for (const char* name : {"playButton", "exportButton", "framesFolderButton", "deleteButton",
                             "startHereButton", "endHereButton", "hideFrameButton", "hideMirroredBox",
                             "resetButton", "openPaintingButton", "removeEmptyButton"})
        QVERIFY2(!enabled(d.get(), name), name);
    QCOMPARE(child<QWidget>(d.get(), "removeEmptyButton")->toolTip(),
             QStringLiteral("Nothing to remove - every recording here has images in it!"));
    QCOMPARE(child<QLabel>(d.get(), "totalsLabel")->text(),
             QStringLiteral("<b>0</b> recording(s), <b>0 KB</b> total"));
    QVERIFY(child<QLabel>(d.get(), "preview")->text().isEmpty());
}

// One entry per session, newest first, with the values the cards paint; the first is chosen.
void TestTimelapseBrowserDialog::listEntries() {
    RecordingSpec older;
    older.title = QStringLiteral("Harbour");
    older.frames = 2;
    older.window = true;
    older.created = QDateTime(QDate(2026, 3, 14), QTime(9, 26));
    const TimelapseSession a = makeRecording(root(), "older", older);
    RecordingSpec newer;
    // No title is set here, and the entry is expected to show the folder's name instead.
    newer.frames = 0;
    newer.created = QDateTime(QDate(2026, 12, 19), QTime(8, 5));
    const TimelapseSession b = makeRecording(root(), "2026-12-19_080500_untitled", newer);

    // The older session is passed as the one being recorded. Its entry must carry the recording
    // flag and the other must not, and being recorded does not move it to the top of the list.
    auto d = open(a.folder);
    auto* list = child<QListWidget>(d.get(), "sessionList");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(list->itemDelegate()->inherits("vesk::SessionListDelegate"));
    QVERIFY(list->uniformItemSizes());
    QVERIFY(list->hasMouseTracking());

    QListWidgetItem* first = list->item(0);
    QCOMPARE(first->data(D::SessionTitleRole).toString(), QStringLiteral("2026-12-19_080500_untitled"));
    QCOMPARE(first->data(D::SessionFramesRole).toInt(), 0);
    // A session without frames has an empty size text rather than "0 KB", and its streams text is
    // empty as well.
    QCOMPARE(first->data(D::SessionSizeRole).toString(), QString());
    QCOMPARE(first->data(D::SessionDateRole).toString(), QStringLiteral("Sat 19 Dec 2026, 08:05"));
    QCOMPARE(first->data(D::SessionRecordingRole).toBool(), false);
    QCOMPARE(first->data(D::SessionStreamsRole).toString(), QString());
    QCOMPARE(first->toolTip(), b.folder);

    QListWidgetItem* second = list->item(1);
    QCOMPARE(second->data(D::SessionTitleRole).toString(), QStringLiteral("Harbour"));
    QCOMPARE(second->data(D::SessionFramesRole).toInt(), 2);
    QVERIFY(second->data(D::SessionSizeRole).toString().endsWith(QStringLiteral(" KB")));
    QCOMPARE(second->data(D::SessionDateRole).toString(), QStringLiteral("Sat 14 Mar 2026, 09:26"));
    QCOMPARE(second->data(D::SessionRecordingRole).toBool(), true);
    QCOMPARE(second->data(D::SessionStreamsRole).toString(), QStringLiteral("canvas/window"));
    QCOMPARE(second->toolTip(), a.folder);
    QVERIFY(child<QLabel>(d.get(), "totalsLabel")
                ->text()
                .startsWith(QStringLiteral("<b>2</b> recording(s), <b>")));

    // Choosing the other row must refill the whole right side: title, stream box and buttons. This
    // session has both streams, so the window stream sits at index 1.
    list->setCurrentRow(1);
    QCOMPARE(child<QLabel>(d.get(), "titleLabel")->text(),
             QStringLiteral("<div style='font-size:13px'><b style='color:#f0f0f0'>Harbour</b></div>"));
    auto* streams = child<QComboBox>(d.get(), "streamBox");
    QCOMPARE(streams->count(), 2);
    QCOMPARE(streams->itemData(1).toString(), QStringLiteral("window"));
    QVERIFY(enabled(d.get(), "playButton"));
    QVERIFY(enabled(d.get(), "exportButton"));
}

// "%1" stands for the painting's path. The label is rich text and gets the path HTML-escaped,
// while the tooltip gets it as it is.
void TestTimelapseBrowserDialog::paintingLink_data() {
    QTest::addColumn<QString>("painting"); // "" none, "gone", "there"
    QTest::addColumn<QString>("pathLabel");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("never saved")
        << ""
        << "<span style='color:#c58b3a'>not linked to a saved file</span> <span "
           "style='color:#777'>: it can't resume after a reopen</span>"
        << "This recording isn't linked to a saved file - the piece was never saved so we "
           "can't open anything!";
    QTest::newRow("file gone")
        << "gone"
        << "<span style='color:#8a8a8e'>%1</span>"
        << "The painting this recording came from is no longer at:\n%1\n\nIt was maybe "
           "moved, renamed, deleted, or else??. The frames should still be fine.";
    QTest::newRow("file there") << "there"
                                << "<span style='color:#8a8a8e'>%1</span>"
                                << "Open %1";
}

void TestTimelapseBrowserDialog::paintingLink() {
    QFETCH(QString, painting);
    QFETCH(QString, pathLabel);
    QFETCH(QString, tooltip);
    RecordingSpec spec;
    spec.title = QStringLiteral("Fox");
    // The folder name holds characters with a meaning in HTML. The label must contain "art &amp;
    // &lt;b&gt;/fox.wip"; unescaped, the "<b>" would be taken as a tag and vanish from the shown
    // path.
    if (!painting.isEmpty())
        spec.docPath = dir_->filePath(QStringLiteral("art & <b>/fox.wip"));
    // Only this row creates the file, and an empty one is enough to enable the button. In the
    // "gone" row not even the folder exists.
    if (painting == QLatin1String("there")) {
        QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("art & <b>"))));
        QFile f(spec.docPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    makeRecording(root(), "fox", spec);
    auto d = open();
    const bool linked = !painting.isEmpty();
    // The "never saved" texts have no "%1", and arg() on them would print a warning, so they are
    // compared as they stand.
    QCOMPARE(child<QLabel>(d.get(), "pathLabel")->text(),
             linked ? pathLabel.arg(spec.docPath.toHtmlEscaped()) : pathLabel);
    auto* button = child<QPushButton>(d.get(), "openPaintingButton");
    QCOMPARE(button->toolTip(), linked ? tooltip.arg(spec.docPath) : tooltip);
    QCOMPARE(button->isEnabled(), painting == QLatin1String("there"));
    if (painting == QLatin1String("there")) {
        // Shown first, so that being invisible afterwards proves the click closed the dialog. The
        // dialog reports the painting through pathToOpen() and an Accepted result, which its
        // caller has to read.
        d->show();
        button->click();
        QCOMPARE(d->pathToOpen(), spec.docPath);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(!d->isVisible());
    }
}

void TestTimelapseBrowserDialog::details_data() {
    QTest::addColumn<int>("hidden");
    QTest::addColumn<int>("fps");
    QTest::addColumn<bool>("intro");
    QTest::addColumn<QString>("framesText");
    QTest::addColumn<QString>("seconds");
    // The duration is the kept frames divided by the fps, plus one second for the intro: 150 / 10
    // = 15.0, (150 - 30) / 10 = 12.0, 150 / 20 = 7.5, and 12.0 + 1 = 13.0.
    QTest::newRow("all kept") << 0 << 10 << false << "150"
                              << "15.0s";
    QTest::newRow("30 hidden") << 30 << 10 << false << "120 of 150"
                               << "12.0s";
    QTest::newRow("fps changed") << 0 << 20 << false << "150"
                                 << "7.5s";
    QTest::newRow("first frame preview") << 30 << 10 << true << "120 of 150"
                                         << "13.0s";
}

// The details follow the fps box and "First frame preview" at once, and both are stored.
void TestTimelapseBrowserDialog::details() {
    QFETCH(int, hidden);
    QFETCH(int, fps);
    QFETCH(bool, intro);
    QFETCH(QString, framesText);
    QFETCH(QString, seconds);
    RecordingSpec spec;
    spec.frames = 150;
    // The frame size plays no part in the values checked, and tiny frames make 150 JPEG files
    // quick to write.
    spec.frameSize = QSize(8, 8);
    const TimelapseSession s = makeRecording(root(), "long", spec);
    TimelapseEdits e;
    // Hides every fifth frame: 0, 5, 10 and so on up to 145 for 30 hidden ones. They are spread
    // over the recording, so the count has to come from the hidden set and not from a shortened
    // range.
    for (int i = 0; i < hidden; ++i)
        e.hidden.insert(i * 5);
    QVERIFY(TimelapseEdits::write(s.folder, e));

    auto d = open();
    // Changed through the widgets, as a painter would. The settings and the label are read right
    // afterwards with no event loop in between, so the dialog has to store and refresh within the
    // change itself.
    child<QSpinBox>(d.get(), "fpsBox")->setValue(fps);
    child<QCheckBox>(d.get(), "introBox")->setChecked(intro);
    QCOMPARE(AppSettings::instance().recordingOutputFps(), fps);
    QCOMPARE(AppSettings::instance().timelapseIntroPreview(), intro);
    const QString text = details(d.get());
    const QString accent = QStringLiteral("<b style='color:#e0a458'>%1</b>");
    // The text is checked piece by piece with startsWith, contains and endsWith. What stands
    // between the pieces is left open.
    QVERIFY2(text.startsWith(QStringLiteral("<div style='color:#8a8a8e'>") + accent.arg(framesText) +
                             QStringLiteral(" frames &nbsp;&middot;&nbsp; ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("about ") + accent.arg(seconds) + QStringLiteral(" of video at ") +
                           accent.arg(fps) + QStringLiteral(" fps</div>")),
             qPrintable(text));
    QVERIFY(text.endsWith(
        QStringLiteral("<div style='color:#8a8a8e'>streams: <b style='color:#cfcfd2'>canvas</b></div>")));
}

// The removal takes the recording's own files only: a video exported into its folder stays.
void TestTimelapseBrowserDialog::deleteImagesKeepsOtherFiles() {
    // One spec is reused, with title and date changed before each recording. The dates rise, so
    // the list reads Crane, Heron, Owl and Heron sits in the middle at row 1, with a neighbour on
    // both sides.
    RecordingSpec spec;
    spec.title = QStringLiteral("Owl");
    spec.frames = 3;
    spec.created = QDateTime(QDate(2026, 1, 1), QTime(1, 0));
    makeRecording(root(), "first", spec);
    spec.title = QStringLiteral("Heron");
    spec.created = QDateTime(QDate(2026, 1, 2), QTime(1, 0));
    const TimelapseSession heron = makeRecording(root(), "second", spec);
    spec.title = QStringLiteral("Crane");
    spec.created = QDateTime(QDate(2026, 1, 3), QTime(1, 0));
    makeRecording(root(), "third", spec);
    // One frame is hidden, yet the question below must still speak of 3 images: the deletion
    // counts files, not the frames kept by the cut. The edits file written here has to go with the
    // images.
    TimelapseEdits e;
    e.hidden = {1};
    QVERIFY(TimelapseEdits::write(heron.folder, e));
    QFile video(heron.folder + QStringLiteral("/export.mp4"));
    QVERIFY(video.open(QIODevice::WriteOnly));
    video.write("video");
    video.close();

    auto d = open();
    auto* list = child<QListWidget>(d.get(), "sessionList");
    list->setCurrentRow(1);
    QCOMPARE(list->currentItem()->data(D::SessionTitleRole).toString(), QStringLiteral("Heron"));
    const QList<SeenBox> boxes =
        answeringBoxes([&] { click(d.get(), "deleteButton"); },
                       [](const SeenBox&) { return QStringLiteral("Delete Images"); });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("Delete Recorded Images"));
    QCOMPARE(boxes[0].text, QStringLiteral("Delete the 3 recorded images for \"Heron\"?"));
    QVERIFY(boxes[0].informative.contains(QStringLiteral("removing the source images from:\n") +
                                          heron.folder +
                                          QStringLiteral("\n\nAny video you have already exported")));
    QCOMPARE(boxes[0].buttons.size(), 2);

    // The images, the session file and the edits are gone, and the folder survives because of the
    // video. It no longer counts as a recording, so the list drops to two entries and the first
    // one is chosen.
    QCOMPARE(QDir(heron.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("export.mp4")});
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(list->item(0)->data(D::SessionTitleRole).toString(), QStringLiteral("Crane"));
    QCOMPARE(list->item(1)->data(D::SessionTitleRole).toString(), QStringLiteral("Owl"));
}

void TestTimelapseBrowserDialog::deleteRefusedWhileRecording() {
    RecordingSpec spec;
    const TimelapseSession s = makeRecording(root(), "live", spec);
    auto d = open(s.folder);
    // The answer is the one that would confirm a deletion. If the dialog asked for confirmation
    // instead of refusing, the images would be deleted and the file checks below would fail.
    const QList<SeenBox> boxes =
        answeringBoxes([&] { click(d.get(), "deleteButton"); },
                       [](const SeenBox&) { return QStringLiteral("Delete Images"); });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("Still Recording"));
    QCOMPARE(boxes[0].text,
             QStringLiteral("You're recording into this one right now, so it can't be deleted "
                            "yet!\n\nUntick Timelapse > Record This Piece to stop, then delete it."));
    QVERIFY(QFile::exists(TimelapseSession::framePath(s.folder, 0, QStringLiteral("canvas"))));
    QVERIFY(QFile::exists(s.folder + QStringLiteral("/session.json")));
}

// Empty recordings go, a foreign file keeps its folder (without the recording, and without a
// failure), and neither a session with stray frames nor the one being recorded is offered.
void TestTimelapseBrowserDialog::removeEmptyRecordings() {
    // Five recordings, one per case: "full" has images, "empty" has none, "notes" has none but
    // holds a foreign file, "stray" has an image out of sequence, and "live" is empty but being
    // recorded. Two of them, "empty" and "notes", may be offered.
    RecordingSpec full;
    full.created = QDateTime(QDate(2026, 2, 1), QTime(1, 0));
    makeRecording(root(), "full", full);
    RecordingSpec empty;
    empty.frames = 0;
    empty.created = QDateTime(QDate(2026, 2, 2), QTime(1, 0));
    const TimelapseSession plain = makeRecording(root(), "empty", empty);
    empty.created = QDateTime(QDate(2026, 2, 3), QTime(1, 0));
    const TimelapseSession withNotes = makeRecording(root(), "notes", empty);
    QFile notes(withNotes.folder + QStringLiteral("/notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    empty.created = QDateTime(QDate(2026, 2, 4), QTime(1, 0));
    const TimelapseSession stray = makeRecording(root(), "stray", empty);
    // A search that stops at the first missing frame would call this recording empty and lose the
    // image, so the check has to look at the files that are really there.
    QVERIFY(test::writeRecordingFrame(stray.folder, 1, StreamCanvas, QSize(8, 8))); // frame 0 is missing
    empty.created = QDateTime(QDate(2026, 2, 5), QTime(1, 0));
    const TimelapseSession live = makeRecording(root(), "live", empty);

    auto d = open(live.folder);
    QCOMPARE(child<QListWidget>(d.get(), "sessionList")->count(), 5);
    auto* button = child<QPushButton>(d.get(), "removeEmptyButton");
    QVERIFY(button->isEnabled());
    QCOMPARE(button->toolTip(),
             QStringLiteral("Remove 2 recording(s) that have no images in them.\nRecordings "
                            "with images, and any exported video, are left alone"));
    const QList<SeenBox> boxes =
        answeringBoxes([&] { button->click(); }, [](const SeenBox&) { return QStringLiteral("Yes"); });
    QCOMPARE(boxes.size(), 1); // no "Remove Empty" failure box
    QCOMPARE(boxes[0].title, QStringLiteral("Remove Empty Recordings"));
    QCOMPARE(boxes[0].text,
             QStringLiteral("Remove 2 recording(s) that have no images in them?\n\nRecordings that "
                            "contain images are left alone, and no exported video is affected"));

    // The folder with nothing else in it disappears completely, while the one with the note loses
    // its recording files and stays.
    QVERIFY(!QFileInfo::exists(plain.folder));
    QCOMPARE(QDir(withNotes.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("notes.txt")});
    QVERIFY(QFile::exists(stray.folder + QStringLiteral("/session.json")));
    QVERIFY(QFile::exists(live.folder + QStringLiteral("/session.json")));
    // "full", "stray" and "live" are left. None of them may be removed, so the button is disabled
    // although "live" still has no images.
    QCOMPARE(child<QListWidget>(d.get(), "sessionList")->count(), 3);
    QVERIFY(!button->isEnabled());
}

void TestTimelapseBrowserDialog::framesFolderOpens() {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // Declared after the catcher, so it runs before the catcher is destroyed and the handler does
    // not outlive its receiver, even when a check returns early.
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    // The space in the folder name has to survive the way into the URL.
    const TimelapseSession s = makeRecording(root(), "open me", RecordingSpec());
    auto d = open();
    click(d.get(), "framesFolderButton");
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(s.folder)});
}

// The title made safe, in the painting's folder, asked through the dialog's prompt; a cancel
// starts nothing, a chosen file starts the export with the browser as its window.
void TestTimelapseBrowserDialog::exportProposesTheName() {
    RecordingSpec spec;
    // Both "/" and ":" are expected to become "_", which gives "a_b_c". Left in, the slash would
    // turn the proposed name into a file "b:c" inside a folder "a".
    spec.title = QStringLiteral("a/b:c");
    QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("art"))));
    // The painting itself is not created, only its folder, and that is enough for the folder to be
    // proposed.
    spec.docPath = dir_->filePath(QStringLiteral("art/abc.wip"));
    makeRecording(root(), "abc", spec);
    const QString ffmpeg = dir_->filePath(QStringLiteral("ffmpeg"));
    // The fake encoder sleeps for 30 seconds, so the export is still running when its window is
    // checked.
    QVERIFY(test::writeScript(ffmpeg, test::fakeFfmpeg("exec sleep 30")));
    AppSettings::instance().setRecordingFfmpegPath(ffmpeg);

    auto d = open();
    QStringList asked;
    QString answer;
    // The lambda holds references to asked and answer, so changing answer later changes what the
    // next click gets. It starts out empty, which the dialog takes as a cancel.
    d->setSaveFilePrompt(
        [&](QWidget* parent, const QString& caption, const QString& proposed, const QString& filter) {
            asked = {caption, proposed, filter};
            // QCOMPARE cannot be used in a lambda that returns a value, because it leaves with a
            // plain return on failure. A wrong parent is therefore added to the list and fails the
            // comparison outside.
            if (parent != d.get())
                asked.append(QStringLiteral("wrong parent"));
            return answer;
        });
    click(d.get(), "exportButton");
    // The proposed name has no extension; the MP4 type is given by the filter alone.
    QCOMPARE(asked,
             (QStringList{QStringLiteral("Export Timelapse"), dir_->filePath(QStringLiteral("art/a_b_c")),
                          QStringLiteral("MP4 Video (*.mp4)")}));
    QVERIFY(d->findChildren<TimelapseExportProgressDialog*>().isEmpty());
    QVERIFY(!AppSettings::instance().settings.contains(QStringLiteral("ui/lastDir")));

    answer = dir_->filePath(QStringLiteral("art/video.mp4"));
    click(d.get(), "exportButton");
    // Searching the dialog's own children also proves that the export window has the browser as
    // its parent.
    const QList<TimelapseExportProgressDialog*> windows = d->findChildren<TimelapseExportProgressDialog*>();
    QCOMPARE(windows.size(), 1);
    QVERIFY(windows.first()->isVisible());
    // The key must be absent after the cancelled prompt and after the accepted one as well.
    QVERIFY(!AppSettings::instance().settings.contains(QStringLiteral("ui/lastDir")));
}

// One frame: nothing to play, but the cut still works on it.
void TestTimelapseBrowserDialog::oneFrameSession() {
    RecordingSpec spec;
    spec.frames = 1;
    const TimelapseSession s = makeRecording(root(), "one", spec);
    auto d = open();
    auto* slider = child<TrimSlider>(d.get(), "frameSlider");
    // With a single frame the slider's range shrinks to 0..0.
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 0);
    QVERIFY(!enabled(d.get(), "playButton"));
    for (const char* name : {"startHereButton", "endHereButton", "hideFrameButton"})
        QVERIFY2(enabled(d.get(), name), name);
    QCOMPARE(child<QLabel>(d.get(), "summaryLabel")->text(), QStringLiteral("whole recording"));

    click(d.get(), "endHereButton");
    TimelapseEdits onDisk;
    // The file is read back right after each click, which shows that a cut is written at once and
    // not when the dialog closes. The end is stored as 0 although it equals the last frame anyway.
    TimelapseEdits::read(s.folder, onDisk);
    QCOMPARE(onDisk.trimEnd, 0);
    click(d.get(), "hideFrameButton");
    TimelapseEdits::read(s.folder, onDisk);
    QCOMPARE(onDisk.hidden, QSet<int>{0});
    QCOMPARE(child<QPushButton>(d.get(), "hideFrameButton")->text(), QStringLiteral("Show Frame"));
    // The only frame is hidden now, so there is nothing to export, while a cut exists that can be
    // reset.
    QVERIFY(!enabled(d.get(), "exportButton"));
    QVERIFY(enabled(d.get(), "resetButton"));
    click(d.get(), "resetButton");
    // A reset deletes the edits file instead of writing an empty one.
    QVERIFY(!QFile::exists(s.folder + QStringLiteral("/edits.json")));
    QVERIFY(enabled(d.get(), "exportButton"));
    QCOMPARE(child<QPushButton>(d.get(), "hideFrameButton")->text(), QStringLiteral("Hide Frame"));
}

// Playback steps through the frames of the cut, skipping hidden ones, and starts over from the
// cut's first frame when it is pressed on the last.
void TestTimelapseBrowserDialog::playbackRunsThroughTheCut() {
    RecordingSpec spec;
    spec.frames = 8;
    const TimelapseSession s = makeRecording(root(), "eight", spec);
    auto d = open();
    QCOMPARE(frame(d.get()), 7); // the last frame of the (whole) cut
    // The cut is built by moving to a frame and pressing a button: start at 1, hide 3, end at 5.
    // That keeps frames 1, 2, 4 and 5 of the eight.
    setFrame(d.get(), 1);
    click(d.get(), "startHereButton");
    setFrame(d.get(), 3);
    click(d.get(), "hideFrameButton");
    setFrame(d.get(), 5);
    click(d.get(), "endHereButton");
    // The summary counts from 1, so the range 1..5 reads "frames 2-6".
    QCOMPARE(child<QLabel>(d.get(), "summaryLabel")->text(),
             QStringLiteral("frames 2-6   -   1 hidden   -   4 of 8 exported"));
    auto* slider = child<TrimSlider>(d.get(), "frameSlider");
    QCOMPARE(slider->trimStart(), 1);
    QCOMPARE(slider->trimEnd(), 5);
    QCOMPARE(slider->hiddenFrames(), QSet<int>{3});

    auto* play = child<QPushButton>(d.get(), "playButton");
    // The slider stands at 5, the end of the cut, so playback jumps back to frame 1 before
    // anything is recorded in the list.
    play->click();
    QVERIFY(d->isPlaying());
    QCOMPARE(play->text(), QStringLiteral("Pause"));
    QList<int> shown{frame(d.get())};
    // Playback is stepped by hand. The event loop does not run here, so the playback timer cannot
    // add steps of its own. The limit of 10 ends the loop if playback failed to stop.
    while (d->isPlaying() && shown.size() < 10) {
        d->advancePlayback();
        shown.append(frame(d.get()));
    }
    // Frame 3 is skipped because it is hidden. The second 5 comes from the last step, which finds
    // no further frame, stops playback and leaves the slider where it is.
    QCOMPARE(shown, (QList<int>{1, 2, 4, 5, 5}));
    QCOMPARE(play->text(), QStringLiteral("Play"));

    // Pressed in the middle of the cut, playback goes on from there.
    setFrame(d.get(), 2);
    play->click();
    QCOMPARE(frame(d.get()), 2);
    d->advancePlayback();
    QCOMPARE(frame(d.get()), 4);
    play->click();
    QVERIFY(!d->isPlaying());
}

void TestTimelapseBrowserDialog::mirroredFrames_data() {
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("slidersDrop");
    // The same two mirrored frames are kept on the canvas stream, so 6 of 6 are exported, and
    // dropped on the window stream, which leaves 4 of 6. The mark in the frame line changes with
    // that.
    QTest::newRow("canvas keeps them") << "canvas"
                                       << " <b style='color:#6fa8b8'>mirrored</b>"
                                       << "2 mirrored kept here   -   6 of 6 exported" << false;
    QTest::newRow("window drops them") << "window"
                                       << " <b style='color:#e07a7a'>MIRRORED</b>"
                                       << "2 mirrored dropped   -   4 of 6 exported" << true;
}

void TestTimelapseBrowserDialog::mirroredFrames() {
    QFETCH(QString, stream);
    QFETCH(QString, mark);
    QFETCH(QString, summary);
    QFETCH(bool, slidersDrop);
    RecordingSpec spec;
    spec.frames = 6;
    spec.window = true;
    spec.mirrored = {1, 2};
    makeRecording(root(), "mirror", spec);
    auto d = open();
    auto* box = child<QCheckBox>(d.get(), "hideMirroredBox");
    QVERIFY(box->isEnabled());
    // Ticked before the stream is chosen, so switching the stream has to work out again what the
    // tick means. The slider is told to drop mirrored frames for the window stream only.
    box->setChecked(true);
    chooseStream(d.get(), stream);
    setFrame(d.get(), 2);
    QCOMPARE(child<QLabel>(d.get(), "frameLine")->text(),
             QStringLiteral("frame <b style='color:#e0a458'>3</b> of <b style='color:#cfcfd2'>6</b>") + mark);
    QCOMPARE(child<QLabel>(d.get(), "summaryLabel")->text(), summary);
    QCOMPARE(child<TrimSlider>(d.get(), "frameSlider")->hideMirrored(), slidersDrop);
    QVERIFY(box->toolTip().startsWith(QStringLiteral("Leave out the 2 frame(s) painted")));
}

// Turning "Hide mirrored" on while a dropped frame shows moves to the cut's last frame.
void TestTimelapseBrowserDialog::hideMirroredLeavesADroppedFrame() {
    RecordingSpec spec;
    spec.frames = 6;
    spec.window = true;
    // The mirrored frames are the last two, so the dialog opens on a frame that is about to be
    // dropped. Without 4 and 5 the last frame of the cut is 3.
    spec.mirrored = {4, 5};
    const TimelapseSession s = makeRecording(root(), "mirror", spec);
    auto d = open();
    // The window stream must be chosen before the box is ticked: on the canvas mirrored frames are
    // kept and the position would have no reason to move.
    chooseStream(d.get(), QStringLiteral("window"));
    QCOMPARE(frame(d.get()), 5);
    child<QCheckBox>(d.get(), "hideMirroredBox")->setChecked(true);
    QCOMPARE(frame(d.get()), 3);
    TimelapseEdits onDisk;
    TimelapseEdits::read(s.folder, onDisk);
    QVERIFY(onDisk.hideMirrored);
}

void TestTimelapseBrowserDialog::everythingCutAway() {
    RecordingSpec spec;
    spec.frames = 3;
    makeRecording(root(), "cut", spec);
    auto d = open();
    QVERIFY(enabled(d.get(), "exportButton"));
    // The button acts on the frame being shown, so each frame is selected first.
    for (int i = 0; i < 3; ++i) {
        setFrame(d.get(), i);
        click(d.get(), "hideFrameButton");
    }
    QVERIFY(!enabled(d.get(), "exportButton"));
    QVERIFY(
        child<QLabel>(d.get(), "summaryLabel")->text().endsWith(QStringLiteral("   -   0 of 3 exported")));
    click(d.get(), "playButton"); // nothing in the cut: nothing plays
    QVERIFY(!d->isPlaying());
}

void TestTimelapseBrowserDialog::playbackInterval_data() {
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("interval");
    // The interval is 1000 / fps in whole milliseconds: 1000 / 120 = 8.3 gives 8, and 1000 / 3 =
    // 333.3 gives 333.
    QTest::newRow("120 fps: never below 8 ms") << 120 << 8;
    QTest::newRow("100 fps") << 100 << 10;
    QTest::newRow("3 fps") << 3 << 333;
    QTest::newRow("1 fps") << 1 << 1000;
}

// The interval follows the fps box, also for a playback already running.
void TestTimelapseBrowserDialog::playbackInterval() {
    QFETCH(int, fps);
    QFETCH(int, interval);
    RecordingSpec spec;
    spec.frames = 4;
    makeRecording(root(), "speed", spec);
    auto d = open();
    auto* timer = d->findChild<QTimer*>(QStringLiteral("playbackTimer"));
    QVERIFY(timer);
    click(d.get(), "playButton");
    QVERIFY(d->isPlaying());
    // Playback starts at 10 fps from init() and the speed is changed while it runs. The timer must
    // take the new interval and stay active, since it is not started again here.
    child<QSpinBox>(d.get(), "fpsBox")->setValue(fps);
    QCOMPARE(d->playbackInterval(), interval);
    QCOMPARE(timer->interval(), interval);
    QVERIFY(timer->isActive());
}

void TestTimelapseBrowserDialog::damagedFrame() {
    RecordingSpec spec;
    spec.frames = 5;
    const TimelapseSession s = makeRecording(root(), "damaged", spec);
    QFile f(TimelapseSession::framePath(s.folder, 3, QStringLiteral("canvas")));
    // The file still exists under its proper name but holds no image, so the failure comes from
    // decoding and not from a missing file.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a jpeg at all");
    f.close();
    auto d = open();
    d->show();
    // The dialog opens on the last frame, 4, which is intact. This shows that the null image below
    // comes from the damaged frame.
    QVERIFY(!d->currentFrameImage().isNull());
    setFrame(d.get(), 3);
    QVERIFY(d->currentFrameImage().isNull());
    auto* preview = child<QLabel>(d.get(), "preview");
    // This message uses the index counted from 0, while the frame line below counts the same frame
    // as 4. The text takes the place of the picture, so the pixmap must be empty.
    QCOMPARE(preview->text(), QStringLiteral("frame 3 could not be read"));
    QVERIFY(preview->pixmap().isNull());
    QVERIFY(child<QLabel>(d.get(), "frameLine")
                ->text()
                .startsWith(QStringLiteral("frame <b style='color:#e0a458'>4</b>")));
    // Going to a good frame afterwards has to bring the picture back.
    setFrame(d.get(), 2);
    // JPEG is lossy, so the colour may differ by up to 8 steps from the one the frame was written
    // with.
    QVERIFY(std::abs(d->currentFrameImage().pixelColor(4, 4).red() - test::frameColour(2, 0).red()) <= 8);
    QVERIFY(!preview->pixmap().isNull());
}

// A large frame is decoded small by the reader itself: 1400 px at most when still, 700 while
// playing, and at the larger size again once playback stops.
void TestTimelapseBrowserDialog::decodeSize() {
    RecordingSpec spec;
    spec.frames = 2;
    // The longer side is brought down to the limit and the 2:1 shape is kept: 3000 x 1500 becomes
    // 1400 x 700 when still and 700 x 350 during playback.
    spec.frameSize = QSize(3000, 1500);
    makeRecording(root(), "large", spec);
    auto d = open();
    QCOMPARE(d->currentFrameImage().size(), QSize(1400, 700));
    click(d.get(), "playButton"); // at the last frame: starts over at frame 0
    QCOMPARE(frame(d.get()), 0);
    // Steps once so that the size is checked on a frame loaded during playback.
    d->advancePlayback();
    QCOMPARE(frame(d.get()), 1);
    QCOMPARE(d->currentFrameImage().size(), QSize(700, 350));
    d->advancePlayback(); // past the end: stops, and the frame is shown still again
    QVERIFY(!d->isPlaying());
    QCOMPARE(d->currentFrameImage().size(), QSize(1400, 700));
}

// QTEST_MAIN creates the QApplication that widgets need. The moc file has to be included below
// because the classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestTimelapseBrowserDialog)
#include "test_timelapse_browser_dialog.moc"
