/*
 * Drives a TimelapseRecorder through a scripted source and checks its state, its signals and the
 * files it leaves on disk. Before each test a fresh temporary folder, document, source and
 * recorder are set up, with the free-space query and the monotonic clock replaced by values the
 * test holds. Tests then switch to the document, turn recording on and call onTick themselves
 * instead of waiting for the one-second timer. Frames are encoded apart from the tick, so
 * settleFrames has to come before a check of files or a tick that must not meet a pending job.
 */
#include "settings/app_settings.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/group_flatten.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "support/test_settings.h"
#include "timelapse/timelapse_recorder.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace vesk;

namespace {

// Answers the recorder from plain public fields, which a test changes between ticks to act out a
// stroke, an open edit, a mirrored view or a failed grab.
class ScriptedSource : public TimelapseSource {
public:
    std::shared_ptr<Document> doc;
    bool stroke = false;
    bool pressed = false;
    bool pan = false;
    bool edits = false;
    bool mirrored = false;
    bool alive = true;
    // The window and view images differ in size, so a frame file read back shows which grab it
    // came from.
    QImage window{320, 200, QImage::Format_RGB32};
    QImage view{160, 100, QImage::Format_RGB32};
    int viewGrabs = 0;

    ScriptedSource() {
        window.fill(Qt::darkGray);
        view.fill(Qt::blue);
    }
    std::shared_ptr<Document> currentDocument() const override { return doc; }
    bool strokeInProgress() const override { return stroke; }
    bool pointerPressed() const override { return pressed; }
    bool panning() const override { return pan; }
    bool editsOpen() const override { return edits; }
    bool viewMirrored() const override { return mirrored; }
    bool windowAlive() const override { return alive; }
    QImage grabWindow() override { return window; }
    QImage grabView() override {
        ++viewGrabs;
        return view;
    }
};

// Builds a canvas with one red block, x 30 to 89 and y 20 to 59, so that a captured frame has both
// painted and unpainted areas to compare.
std::shared_ptr<Document> makeDocument(int w = 200, int h = 160, CanvasShape shape = CanvasShape::Rectangle) {
    auto doc = std::make_shared<Document>(w, h, 64, 0, shape);
    // Line up a layer first: the drawing below takes layers[0], which must exist whether or not
    // the constructor made one.
    if (doc->layers->count() == 0)
        doc->layers->addLayer("Layer 1");
    Layer& layer = *doc->layers->layers[0];
    for (int y = 20; y < 60; ++y)
        for (int x = 30; x < 90; ++x)
            layer.pixels->setPixel(x, y, Colour{0.9f, 0.1f, 0.1f, 1.0f});
    return doc;
}

// Counts problem signals by the start of their text and by their fatal flag. The prefix lets a
// test leave out a path or count at the end, and a message with the right text but the other flag
// is not counted.
int messages(const QSignalSpy& spy, const QString& start, bool fatal) {
    int n = 0;
    for (const QList<QVariant>& args : spy)
        if (args.at(0).toString().startsWith(start) && args.at(1).toBool() == fatal)
            ++n;
    return n;
}

} // namespace

class TestTimelapseRecorder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settings_ = std::make_unique<vesk::test::ScopedSettingsStore>(); }
    // Settings are cleared before the frames folder and interval are set, because AppSettings is
    // one instance shared by all tests and would otherwise carry values from the last one.
    void init() {
        AppSettings::instance().settings.clear();
        dir_ = std::make_unique<QTemporaryDir>();
        // The folder is named but not created, so the recorder has to make it, which lets tests
        // check when that happens.
        root_ = dir_->path() + "/frames";
        AppSettings::instance().setRecordingFramesDirectory(root_);
        AppSettings::instance().setRecordingIntervalSeconds(1);
        // The old source can be replaced here because cleanup has already destroyed the recorder
        // that held a raw pointer to it.
        src_ = std::make_unique<ScriptedSource>();
        src_->doc = makeDocument();
        rec_ = std::make_unique<TimelapseRecorder>(src_.get());
        // The lambda reads the members at call time, so a test can change freeBytes_ after this
        // and the next check sees it.
        rec_->setFreeSpaceFunction([this](const QString&) {
            ++freeChecks_;
            return freeBytes_;
        });
        rec_->setMonotonicClock([this] { return clockMs_; });
        freeChecks_ = 0;
        // 100 GiB, far above the limits that diskSpace tries out, so other tests get no disk
        // messages.
        freeBytes_ = qint64(100) << 30;
        clockMs_ = 0;
    }
    // The recorder goes first, while its source, document and folder still exist.
    void cleanup() { rec_.reset(); }

    // The short edge is raised to 2000 and the long edge capped at 4096, and the cap wins. For
    // 1000x800 the factor is 2000/800 = 2.5, giving 2500x2000. For 3000x500 a factor of 4 would
    // give 12000, so 4096/3000 is used and 500 becomes 682.7, rounded to 683. An empty canvas
    // comes back unchanged.
    void targetSizes_data() {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("target");
        QTest::newRow("enlarged") << QSize(1000, 800) << QSize(2500, 2000);
        QTest::newRow("long edge cap") << QSize(3000, 500) << QSize(4096, 683);
        QTest::newRow("reduced") << QSize(8000, 6000) << QSize(4096, 3072);
        QTest::newRow("own size") << QSize(3000, 2500) << QSize(3000, 2500);
        QTest::newRow("empty") << QSize(0, 10) << QSize(0, 10);
    }
    void targetSizes() {
        QFETCH(QSize, canvas);
        QFETCH(QSize, target);
        QCOMPARE(timelapseCanvasTarget(canvas.width(), canvas.height(), 2000, 4096), target);
    }

    // Walks one recorder through its states in order: no document, not recording, armed,
    // capturing, paused, restored after a switch, stopped and resumed. Every step starts from the
    // state the one before it left.
    void stateTable() {
        QSignalSpy problems(rec_.get(), &TimelapseRecorder::problemDetected);
        rec_->switchDocument(nullptr, QString());
        QVERIFY(!rec_->recording() && !rec_->tickTimerActive()); // no document
        Document* doc = src_->doc.get();
        rec_->switchDocument(doc, "Sketch.wip");
        QVERIFY(!rec_->recording() && rec_->session().folder.isEmpty()); // not recording
        rec_->setRecording(true);
        // The choice is stored in the document itself, which therefore counts as modified.
        QVERIFY(doc->recording.value_or(false) && doc->modified);
        QVERIFY(!rec_->session().folder.isEmpty()); // armed
        // Arming only picks the folder's name; the directory appears with the first capture, so a
        // recording that captures nothing leaves no folder.
        QVERIFY(!rec_->folderCreated());
        QVERIFY(rec_->tickTimerActive());
        // The ".wip" ending of the title is dropped, and the title follows a prefix that this
        // check leaves open.
        QVERIFY(QFileInfo(rec_->session().folder).fileName().endsWith("_Sketch"));
        QCOMPARE(rec_->tickInterval(), 1000);
        rec_->onTick();
        QVERIFY(rec_->isCapturing()); // capturing
        QVERIFY(rec_->folderCreated());
        QCOMPARE(rec_->session().frames, 1);
        const QString folder = rec_->session().folder;
        rec_->setRecording(false); // paused
        QVERIFY(!rec_->tickTimerActive());
        // A pause keeps the session, so turning recording on again goes on in the same folder
        // instead of starting a second one.
        QCOMPARE(rec_->session().folder, folder);
        rec_->setRecording(true);
        QCOMPARE(rec_->session().folder, folder);
        QVERIFY(rec_->isCapturing());

        // Switching away and back restores the session without a new folder.
        auto other = makeDocument();
        rec_->switchDocument(other.get(), "Other");
        QVERIFY(!rec_->recording());
        // The title is empty this time, yet the folder stays the same: the session is remembered
        // for the document and not derived again.
        rec_->switchDocument(doc, QString());
        QVERIFY(rec_->recording());
        QCOMPARE(rec_->session().folder, folder);

        // No stream enabled: stopped, and a switch starts no timer until resume.
        AppSettings::instance().setRecordingCaptureFullCanvas(false);
        AppSettings::instance().setRecordingCaptureWindow(false);
        AppSettings::instance().setRecordingCaptureCanvasView(false);
        // The choice made here applies to the next document: the third one ends up with its
        // recording flag set although setRecording is not called for it.
        rec_->setNextDocumentChoice(true);
        auto third = makeDocument();
        rec_->switchDocument(third.get(), "Third");
        QVERIFY(rec_->stopped());
        QVERIFY(third->recording.value_or(false));
        QCOMPARE(messages(problems, "Timelapse recording couldn't start", true), 1);
        // The stop belongs to the recorder and outlasts the switch, so even a document that was
        // recording gets no timer until resume.
        rec_->switchDocument(doc, QString());
        QVERIFY(!rec_->tickTimerActive());
        rec_->resume();
        QVERIFY(!rec_->stopped());
        QVERIFY(rec_->isCapturing());
        rec_->settleFrames();
    }

    // The menu's ", last 5s ago": measured on the recorder's own clock, forgotten on a switch,
    // and never negative when the system clock is set back.
    void secondsSinceLastCapture() {
        QDateTime now(QDate(2026, 12, 19), QTime(9, 0));
        // This is the wall clock, separate from the monotonic one set in init. It is captured by
        // reference, so assigning to now moves the recorder's time.
        rec_->setClock([&now] { return now; });
        rec_->switchDocument(src_->doc.get(), "A");
        rec_->setRecording(true);
        QVERIFY(!rec_->lastCapture().isValid());
        // -1 means that nothing has been captured yet, which keeps it apart from 0, a capture less
        // than a second ago.
        QCOMPARE(rec_->secondsSinceLastCapture(), qint64(-1));
        rec_->onTick();
        QCOMPARE(rec_->lastCapture(), now);
        // 5.9 seconds are cut down to 5, not rounded to 6.
        now = now.addMSecs(5900);
        QCOMPARE(rec_->secondsSinceLastCapture(), qint64(5));
        // The clock now stands 54.1 seconds before the capture, and the negative difference is
        // reported as 0.
        now = now.addSecs(-60);
        QCOMPARE(rec_->secondsSinceLastCapture(), qint64(0));
        auto other = makeDocument();
        rec_->switchDocument(other.get(), "B");
        QCOMPARE(rec_->secondsSinceLastCapture(), qint64(-1));
        rec_->settleFrames();
    }

    void intervalFollowsSetting() {
        // The recorder was built with an interval of 1, so this shows that it follows a later
        // change: 7 seconds give 7000 ms.
        AppSettings::instance().setRecordingIntervalSeconds(7);
        QCOMPARE(rec_->tickInterval(), 7000);
    }

    void skipUnchangedAndHealthEveryTick() {
        rec_->switchDocument(src_->doc.get(), "A");
        rec_->setRecording(true);
        QSignalSpy frames(rec_.get(), &TimelapseRecorder::frameCaptured);
        rec_->onTick();
        QCOMPARE(frames.size(), 1);
        for (int i = 0; i < 11; ++i) {
            // Settling before each tick makes sure the tick is skipped because the painting is
            // unchanged and not because a job is still pending.
            rec_->settleFrames();
            rec_->onTick();
        }
        QCOMPARE(frames.size(), 1);
        // One tick before the loop and 11 in it make 12, so checking at every 6th gives 2.
        QCOMPARE(freeChecks_, 2); // every 6th tick, also without a capture
        // A completed stroke is what marks the painting as changed, so the next tick captures
        // again.
        rec_->noteStrokeCompleted();
        rec_->settleFrames();
        rec_->onTick();
        QCOMPARE(frames.size(), 2);
        rec_->settleFrames();
    }

    void waitsForTheCanvasToBeIdle() {
        rec_->switchDocument(src_->doc.get(), "A");
        rec_->setRecording(true);
        QSignalSpy frames(rec_.get(), &TimelapseRecorder::frameCaptured);
        // A stroke ending during the wait is followed by the capture shortly after.
        src_->stroke = true;
        // The tick does not capture during a stroke but leaves the recorder waiting. The qWait
        // runs the event loop, so the recorder has the chance to look again, and still must not
        // capture.
        rec_->onTick();
        QTest::qWait(300);
        QCOMPARE(frames.size(), 0);
        src_->stroke = false;
        rec_->noteStrokeCompleted();
        QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 1, 2000);
        rec_->settleFrames();

        // A stroke longer than 4 s is captured mid-stroke.
        src_->stroke = true;
        // Without this note the painting would count as unchanged and the tick would have nothing
        // to wait for.
        rec_->noteStrokeCompleted();
        rec_->onTick();
        QTest::qWait(300);
        QCOMPARE(frames.size(), 1);
        // Moves the fake clock past the 4000 ms limit, so the test need not really wait four
        // seconds.
        clockMs_ += 4001;
        QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 2, 2000);
        rec_->settleFrames();
        src_->stroke = false;

        // An open edit is waited for however long it stays open: its frame would show the
        // painting without what it lifted.
        src_->edits = true;
        rec_->noteStrokeCompleted();
        rec_->onTick();
        // The same jump that forced a capture in the middle of a stroke must not force one while
        // an edit is open.
        clockMs_ += 4001;
        QTest::qWait(300);
        QCOMPARE(frames.size(), 2);
        src_->edits = false;
        // No call tells the recorder that the edit has closed; it finds out by asking the source
        // while the event loop runs.
        QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 3, 2000);
        rec_->settleFrames();
    }

    void skipsWhileAJobIsPending() {
        rec_->switchDocument(src_->doc.get(), "A");
        rec_->setRecording(true);
        QSignalSpy problems(rec_.get(), &TimelapseRecorder::problemDetected);
        QSignalSpy frames(rec_.get(), &TimelapseRecorder::frameCaptured);
        // Acts as an encode job that never finishes, so each of the seven ticks below finds the
        // encoder busy.
        rec_->encodeState().pending = 1;
        // With unchanged frames allowed, the pending job is the one reason left for a tick to
        // skip.
        AppSettings::instance().setRecordingSkipUnchanged(false);
        for (int i = 0; i < 7; ++i)
            rec_->onTick();
        // Seven skipped ticks in a row give one warning, not one per tick, and it is not fatal.
        QCOMPARE(messages(problems, "Warning!  The timelapse encoder is falling behind", false), 1);
        QCOMPARE(frames.size(), 0);
        QCOMPARE(rec_->session().frames, 0);
        rec_->encodeState().pending = 0;
        rec_->onTick();
        QCOMPARE(frames.size(), 1);
        rec_->settleFrames();
    }

    void nullViewGrabUsesNoFrameNumber() {
        rec_->switchDocument(src_->doc.get(), "A");
        rec_->setRecording(true);
        // The canvas and window could still be captured, but one missing image drops the whole
        // frame. Otherwise the streams would no longer agree on what a frame number means.
        src_->view = QImage();
        rec_->onTick();
        QCOMPARE(rec_->session().frames, 0);
        QVERIFY(!rec_->folderCreated());
    }

    void frameErrorsWarnThenStop() {
        rec_->switchDocument(src_->doc.get(), "A");
        rec_->setRecording(true);
        QSignalSpy problems(rec_.get(), &TimelapseRecorder::problemDetected);
        // Sets the running total of errors instead of adding to it, as encoding would have left
        // it. The mutex guards lastError, which the encoder shares with the recorder.
        auto fail = [&](int count) {
            QMutexLocker lock(&rec_->encodeState().mutex);
            rec_->encodeState().lastError = "canvas frame 3: the flatten produced no pixels";
            rec_->encodeState().errors = count;
        };
        fail(1);
        rec_->onTick();
        QCOMPARE(messages(problems, "A timelapse frame could not be saved: canvas frame 3", false), 1);
        QVERIFY(!rec_->stopped());
        // A total of 1 gave a warning; 3 stops the recording with a fatal message.
        fail(3);
        rec_->onTick();
        QVERIFY(rec_->stopped());
        QCOMPARE(messages(problems,
                          "Timelapse recording stopped: frames are not being written.\n\ncanvas frame 3",
                          true),
                 1);
        QVERIFY(rec_->problemText().startsWith("Timelapse recording stopped"));
        // Errors are never forgotten: after resume, the next one stops at once.
        rec_->resume();
        QVERIFY(!rec_->stopped());
        // One new error after resume brings the total to 4, still past the limit, so recording
        // stops at once without a fresh warning stage.
        fail(4);
        rec_->onTick();
        QVERIFY(rec_->stopped());
        rec_->settleFrames();
    }

    void vanishedFolderReturns() {
        rec_->switchDocument(src_->doc.get(), "A");
        rec_->setRecording(true);
        rec_->onTick();
        rec_->settleFrames();
        const QString folder = rec_->session().folder;
        // Deletes the folder behind the recorder's back, with frame 0 in it, as a user could in a
        // file manager.
        QVERIFY(QDir(folder).removeRecursively());
        QSignalSpy problems(rec_.get(), &TimelapseRecorder::problemDetected);
        rec_->onTick();
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(QFile::exists(folder + "/session.json"));
        // Frame 0 is gone with the folder, so numbering starts again from 0; going on from 1 would
        // leave a gap at the front and the contiguous count would be 0.
        QCOMPARE(rec_->session().frames, 0);
        QCOMPARE(messages(problems,
                          "The timelapse folder had disappeared and has been recreated: the 1 frame(s)",
                          false),
                 1);
    }

    // The "notices" column counts the 900 MB warning alone, which is why the stopping row expects
    // 0 there. A free size of -1 means that it is unknown and must not be taken for a full disk.
    void diskSpace_data() {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<bool>("stops");
        QTest::addColumn<int>("notices");
        QTest::newRow("plenty") << (qint64(2) << 30) << false << 0;
        QTest::newRow("under 1 GiB") << (qint64(900) << 20) << false << 1;
        QTest::newRow("under 256 MiB") << (qint64(200) << 20) << true << 0;
        QTest::newRow("volume not ready") << qint64(-1) << false << 0;
    }
    void diskSpace() {
        QFETCH(qint64, free);
        QFETCH(bool, stops);
        QFETCH(int, notices);
        freeBytes_ = free;
        rec_->switchDocument(src_->doc.get(), "A");
        rec_->setRecording(true);
        QSignalSpy problems(rec_.get(), &TimelapseRecorder::problemDetected);
        // Twelve ticks contain two disk checks, so a single notice in the 900 MiB row shows that
        // the second check does not repeat it.
        for (int i = 0; i < 12; ++i)
            rec_->onTick();
        QCOMPARE(rec_->stopped(), stops);
        QCOMPARE(messages(problems, "Running low on disk space for the timelapse (900 MB left)", false),
                 notices);
        if (stops)
            QCOMPARE(messages(problems,
                              "Timelapse recording stopped: only 200 MB left on the drive holding\n", true),
                     1);
        rec_->settleFrames();
    }

    void framesOnDiskAndContinuation() {
        // The statistics store is shared by the whole process, so the checks below compare with
        // these starting values and not with fixed totals.
        const quint64 demos = StatsStore::instance().demosRecorded;
        const quint64 ms = StatsStore::instance().demoRecordedMs;
        src_->doc->filePath = QFile::encodeName(dir_->path() + "/Piece.wip");
        // The painting is not touched between ticks, so unchanged frames must be allowed for three
        // captures to happen.
        AppSettings::instance().setRecordingSkipUnchanged(false);
        rec_->switchDocument(src_->doc.get(), QString());
        rec_->setRecording(true);
        rec_->onTick();
        // The first frame counts the recording itself but adds no time. Each later one adds the
        // interval, so three frames make 2 x 1000 ms.
        QCOMPARE(StatsStore::instance().demosRecorded, demos + 1);
        QCOMPARE(StatsStore::instance().demoRecordedMs, ms);
        rec_->settleFrames();
        src_->mirrored = true;
        rec_->onTick();
        rec_->settleFrames();
        src_->mirrored = false;
        rec_->onTick();
        rec_->settleFrames();
        QCOMPARE(StatsStore::instance().demosRecorded, demos + 1);
        QCOMPARE(StatsStore::instance().demoRecordedMs, ms + 2000);
        const QString folder = rec_->session().folder;
        for (const char* stream : {"canvas", "window", "view"})
            QCOMPARE(countContiguousFrames(folder, stream), 3);
        QCOMPARE(frameImageSize(folder, "window", 0), QSize(320, 200));
        QCOMPARE(frameImageSize(folder, "view", 0), QSize(160, 100));
        // The 200x160 canvas has its short edge raised to 2000, a factor of 12.5, which gives
        // 2500x2000.
        QCOMPARE(frameImageSize(folder, "canvas", 0), QSize(2500, 2000));
        // Frames are written under a ".part" name first, so a name left over here would mean an
        // unfinished write.
        QVERIFY(QDir(folder).entryList({"*.part"}).isEmpty());

        // Closing writes the manifest; reopening the file continues from the complete frames.
        rec_->forgetDocument(src_->doc.get());
        TimelapseSession stored;
        QVERIFY(TimelapseSession::readManifest(folder, stored));
        QCOMPARE(stored.frames, 3);
        QCOMPARE(stored.docTitle, QString("Piece"));
        QCOMPARE(stored.mirroredFrames, QSet<int>{1});
        // The canvas and window still have three frames, but frame 2 is no longer complete in all
        // streams, so the session must go on from 2.
        QFile::remove(TimelapseSession::framePath(folder, 2, "view"));

        // A new Document object with the same path: the recorder has to find the session by file
        // path, since the old one has been forgotten.
        auto reopened = makeDocument();
        reopened->filePath = src_->doc->filePath;
        // With the flag already set in the document, switching to it is enough to go on recording.
        reopened->recording = true;
        src_->doc = reopened;
        QSignalSpy problems(rec_.get(), &TimelapseRecorder::problemDetected);
        rec_->switchDocument(reopened.get(), QString());
        QCOMPARE(rec_->session().folder, folder);
        QCOMPARE(rec_->session().frames, 2);
        QCOMPARE(
            messages(problems, "Continuing the existing timelapse for this .wip (2 frames so far).", false),
            1);
        QVERIFY(rec_->session().mirroredFrames.contains(1));
        // The new frame takes number 2, overwriting the canvas and window files and filling the
        // gap in the view stream.
        rec_->onTick();
        rec_->settleFrames();
        QCOMPARE(countContiguousFrames(folder, "view"), 3);
        QCOMPARE(StatsStore::instance().demosRecorded, demos + 1);
    }

    void canvasFrameMatchesTheFlatten() {
        AppSettings::instance().setRecordingCaptureWindow(false);
        AppSettings::instance().setRecordingCaptureCanvasView(false);
        // The 200x160 canvas is enlarged by 256/160 = 1.6 to 320x256, so scaling is tested too.
        // Quality 100 on the next line keeps the JPEG loss small.
        AppSettings::instance().setRecordingFullCanvasMinEdge(256);
        AppSettings::instance().setRecordingJpegQuality(100);
        rec_->switchDocument(src_->doc.get(), "A");
        rec_->setRecording(true);
        rec_->onTick();
        rec_->settleFrames();
        const QString folder = rec_->session().folder;
        QImage frame(TimelapseSession::framePath(folder, 0, "canvas"));
        QVERIFY(!frame.isNull());
        const LayerStack& live = *src_->doc->layers;
        const QSize target = timelapseCanvasTarget(live.width, live.height, 256, 4096);
        QCOMPARE(frame.size(), target);
        int w = 0;
        int h = 0;
        std::vector<uint8_t> px = groupflat::flattenDocument(live, live.width, live.height, -1, 10000, &w, &h,
                                                             src_->doc->backgroundColour);
        // This QImage constructor wraps px without copying, so px must outlive it; the conversion
        // makes an image with its own pixels.
        const QImage expected = QImage(px.data(), w, h, w * 4, QImage::Format_RGBA8888)
                                    .convertToFormat(QImage::Format_RGB888)
                                    .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage got = frame.convertToFormat(QImage::Format_RGB888);
        int worst = 0;
        // Samples every third pixel inside a border of 4 and keeps the largest difference in one
        // channel. JPEG is lossy, so the two images are held to a tolerance of 40 out of 255 and
        // not to equality.
        for (int y = 4; y < target.height() - 4; y += 3)
            for (int x = 4; x < target.width() - 4; x += 3) {
                const QRgb a = got.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(worst <= 40, qPrintable(QString::number(worst)));
    }

    void roundCanvasCorners_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QColor>("corner");
        QTest::newRow("white") << 1 << QColor(Qt::white);
        QTest::newRow("background") << 2 << QColor(40, 120, 200);
    }
    void roundCanvasCorners() {
        QFETCH(int, mode);
        QFETCH(QColor, corner);
        AppSettings::instance().setRoundCanvasFillMode(mode);
        AppSettings::instance().setRecordingCaptureWindow(false);
        AppSettings::instance().setRecordingCaptureCanvasView(false);
        AppSettings::instance().setRecordingFullCanvasMinEdge(256);
        // The short edge of 300 is above the minimum of 256, so the frame is not scaled and its
        // pixel (2, 2) is the canvas pixel. It lies about 209 from the centre, outside the
        // circle's radius of 150.
        src_->doc = makeDocument(300, 300, CanvasShape::Round);
        src_->doc->backgroundColour = Colour{40 / 255.0f, 120 / 255.0f, 200 / 255.0f, 1.0f};
        rec_->switchDocument(src_->doc.get(), "Round");
        rec_->setRecording(true);
        rec_->onTick();
        rec_->settleFrames();
        QImage frame(TimelapseSession::framePath(rec_->session().folder, 0, "canvas"));
        QVERIFY(!frame.isNull());
        const QColor got = frame.pixelColor(2, 2);
        QVERIFY2(std::abs(got.red() - corner.red()) < 12 && std::abs(got.green() - corner.green()) < 12 &&
                     std::abs(got.blue() - corner.blue()) < 12,
                 qPrintable(got.name()));
    }

    // A frame the disk refuses (here: a file-size cap, which binds root too) leaves no ".part"
    // and becomes a frame error; its number stays used.
    void refusedWriteRecordsError() {
        rec_->switchDocument(src_->doc.get(), "A");
        rec_->setRecording(true);
        rec_->onTick();
        rec_->settleFrames();
        const QString folder = rec_->session().folder;
        // Marks a change; otherwise the tick under the limit would be skipped and nothing would be
        // written.
        rec_->noteStrokeCompleted();
        {
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored the write fails with an error instead.
            auto previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim = saved;
            // Lowering the soft limit alone leaves the hard one as it was, so the old value can be
            // put back afterwards.
            lim.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &lim);
            rec_->onTick();
            // The number is taken at the capture, before it is known whether the files can be
            // written.
            QCOMPARE(rec_->session().frames, 2);
            rec_->encodeState().pending.load();
            // The limit has to stay until the encoder has finished, or the frame could still be
            // written after it is lifted.
            while (rec_->encodeState().pending.load() > 0)
                QThread::msleep(5);
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
        }
        for (const char* stream : {"canvas", "window", "view"})
            QVERIFY(!QFile::exists(TimelapseSession::framePath(folder, 1, stream)));
        QVERIFY(QDir(folder).entryList({"*.part"}).isEmpty());
        rec_->settleFrames();
        QCOMPARE(rec_->session().frames, 1); // settled to the frames complete on disk
        QMutexLocker lock(&rec_->encodeState().mutex);
        QCOMPARE(rec_->encodeState().errors.load(), 3); // one per stream
        // The three streams share one lastError, so the check leaves out which stream's name
        // stands in front of " frame 1".
        QVERIFY2(
            rec_->encodeState().lastError.contains(" frame 1: could not write " + folder + "/frame_000001_"),
            qPrintable(rec_->encodeState().lastError));
        QVERIFY(rec_->encodeState().lastError.endsWith(
            ".jpg.part (disk full, or the folder is gone or read-only)"));
    }

private:
    std::unique_ptr<vesk::test::ScopedSettingsStore> settings_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString root_;
    std::unique_ptr<ScriptedSource> src_;
    // Declared after src_, so it is destroyed before the source it points to.
    std::unique_ptr<TimelapseRecorder> rec_;
    int freeChecks_ = 0;
    qint64 freeBytes_ = 0;
    // Read by the recorder as its monotonic time, which stands still unless a test moves it.
    qint64 clockMs_ = 0;
};

QTEST_MAIN(TestTimelapseRecorder)
#include "test_timelapse_recorder.moc"
