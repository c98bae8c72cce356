// Timelapse exports with Debian's ffmpeg on tiny generated frames, checked with ffprobe and by
// reading the frames back (every source frame has its own grey level), and the failures and
// the cancel with small scripts standing in for ffmpeg.

#include "settings/app_settings.h"
#include "document/private_temp_folder.h"
#include "fake_program.h"
#include "support/test_settings.h"
#include "timelapse/timelapse_edits.h"
#include "timelapse/timelapse_export_job.h"
#include "timelapse/timelapse_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>

using namespace vesk;
using vesk::test::fakeFfmpeg;
using vesk::test::fileBytes;
using vesk::test::writeScript;

namespace {

// What an exported video turned out to be. The codec, size and duration are read from ffprobe,
// while the frame count and greys come from a full decode by ffmpeg. When a tool gives no output
// the defaults stay, so a bad video shows up as a failed comparison in the test.
struct VideoFacts {
    QString codec;
    int width = 0;
    int height = 0;
    int frames = 0;   // counted by decoding every frame
    QList<int> greys; // the grey level at the middle of each
    double duration = 0;
};

// Declared ahead because probeVideo calls it with the size it has just parsed.
QList<int> middleGreys(const QString& path, int width, int height);

VideoFacts probeVideo(const QString& path) {
    QProcess p;
    // The chosen output format prints plain key=value lines with no section headings, which is
    // what the loop below splits on the first '='. Lines with other keys are passed over.
    p.start(QStringLiteral("ffprobe"),
            {"-v", "error", "-select_streams", "v:0", "-show_entries",
             "stream=codec_name,width,height:format=duration", "-of", "default=noprint_wrappers=1", path});
    p.waitForFinished(30000);
    VideoFacts facts;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        const QByteArray key = line.left(eq), value = line.mid(eq + 1).trimmed();
        if (key == "codec_name")
            facts.codec = QString::fromLatin1(value);
        else if (key == "width")
            facts.width = value.toInt();
        else if (key == "height")
            facts.height = value.toInt();
        else if (key == "duration")
            facts.duration = value.toDouble();
    }
    // This has to follow the parsing loop: raw grey output has no frame boundaries, so the width
    // and height are needed to cut it into frames.
    facts.greys = middleGreys(path, facts.width, facts.height);
    facts.frames = int(facts.greys.size());
    return facts;
}

// The grey level at the middle of every frame of a video.
QList<int> middleGreys(const QString& path, int width, int height) {
    QProcess p;
    // One byte per pixel, frame after frame on standard output, so a frame takes exactly width *
    // height bytes.
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    p.waitForFinished(30000);
    const QByteArray raw = p.readAllStandardOutput();
    QList<int> greys;
    const qsizetype frame = qsizetype(width) * height;
    // The test for frame > 0 ends the loop at once when the size is unknown; a step of 0 would
    // never end. An incomplete frame at the tail is left out. At 64x48 a frame is 3072 bytes and
    // its middle pixel is byte 24 * 64 + 32 = 1568.
    for (qsizetype at = 0; frame > 0 && at + frame <= raw.size(); at += frame)
        greys.append(quint8(raw[at + (height / 2) * width + width / 2]));
    return greys;
}

QString joined(const QList<int>& values) {
    QStringList parts;
    for (int v : values)
        parts.append(QString::number(v));
    return parts.join(QLatin1Char(' '));
}

// The product is taken before the remainder, so frame 0 gives 10, frame 1 gives 30 and frame 11
// gives 230. Frame 12 is back at 10, so a test that tells frames apart by grey can use at most 12
// of them. Neighbours differ by 20, well beyond the 6 levels the checks allow for lossy coding.
int greyOf(int frame) {
    return 10 + frame * 20 % 240;
}

// Writes one flat grey frame under the name TimelapseSession gives it, so the job looks for it in
// the same place. The folder must exist already; a failed save returns false.
bool writeFrame(const QString& folder, int frame, const QString& stream, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    const int g = greyOf(frame);
    image.fill(QColor(g, g, g));
    return image.save(TimelapseSession::framePath(folder, frame, stream), "JPEG", 95);
}

// Both name patterns hold this process's id, so temporary files of another test program running at
// the same time are not counted.
QStringList leftoverTempFiles() {
    const QString pid = QString::number(QCoreApplication::applicationPid());
    return QDir(privateTempFolder())
        .entryList({"vesk_tl_" + pid + "_*", "vesk_encprobe_" + pid + "_*"}, QDir::Files);
}

// The arguments of the first finished signal. If the job stays silent until the timeout, reported
// is false and the rest keep their defaults, so tests check reported or ok before they trust the
// other fields.
struct Outcome {
    bool reported = false;
    int reports = 0;
    bool ok = false;
    QStringList written;
    QString error;
};

// Runs a job until its first report. The spy is attached before start() so that a signal sent from
// inside start() is caught as well.
Outcome runJob(TimelapseExportJob& job, int timeoutMs = 60000) {
    QSignalSpy spy(&job, &TimelapseExportJob::finished);
    job.start();
    Outcome out;
    // The count is looked at first because wait() only returns true for a further signal; a report
    // already received would otherwise cost the whole timeout.
    out.reported = spy.count() > 0 || spy.wait(timeoutMs);
    out.reports = int(spy.count());
    if (out.reported) {
        out.ok = spy.first().at(0).toBool();
        out.written = spy.first().at(1).toStringList();
        out.error = spy.first().at(2).toString();
    }
    return out;
}

// Signal 0 delivers nothing and only asks whether the process exists. A child that has ended but
// has not been waited for still exists, so true means the job has reaped it too. An id of 0, as
// read from an empty pid file, addresses the test's own process group and gives false.
bool processGone(qint64 pid) {
    return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

} // namespace

// Most tests follow one path: makeSession writes numbered grey frames, a job turns them into a
// video, runJob collects its report, and probeVideo decodes the result for comparison. Failure
// tests put a shell script in ffmpeg's place. All tests share dir_ and the settings store, so each
// uses its own folder and file names, and init() puts the settings back before every row.
class TestTimelapseExportJob : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void exports_data();
    void exports();
    void introCutsWithoutXfade();
    void twoStreamsFromOnePath();
    void startFailures_data();
    void startFailures();
    void notFoundArrivesQueued();
    void ffmpegThatCannotStart();
    void encodeFailureShowsTheEndOfItsErrors();
    void crashIsReported();
    void stalledFfmpegIsStopped();
    void progressAndCancelInTheSecondStream();
    void selectExpression();

private:
    // The position in sizes is the frame number, so an empty list makes a folder with no frames.
    // With window set, a second stream gets frames of the same sizes and greys. A frame that can't
    // be written only warns here, and the test then fails on its result.
    TimelapseSession makeSession(const QString& folder, const QList<QSize>& sizes, bool window = false) {
        TimelapseSession s;
        s.folder = folder;
        s.streamCanvas = true;
        s.streamWindow = window;
        QDir().mkpath(folder);
        for (int i = 0; i < sizes.size(); ++i) {
            if (!writeFrame(folder, i, "canvas", sizes[i]) ||
                (window && !writeFrame(folder, i, "window", sizes[i])))
                qWarning("frame %d not written", i);
        }
        return s;
    }
    // Gives the path of the written script, or an empty string if writing failed.
    QString script(const QString& name, const QByteArray& body) {
        const QString path = dir_.filePath(name);
        return writeScript(path, body) ? path : QString();
    }

    vesk::test::ScopedSettingsStore store_;
    QTemporaryDir dir_;
    QString ffmpeg_;
};

void TestTimelapseExportJob::initTestCase() {
    QVERIFY(dir_.isValid());
    ffmpeg_ = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QVERIFY2(!ffmpeg_.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty(),
             "Debian's ffmpeg package is needed (scripts/common.sh installs it)");
}

// QtTest calls this before every test function and every data row. The exports rows change the
// intro and aspect settings, and without this reset they would carry over into the tests that
// follow.
void TestTimelapseExportJob::init() {
    AppSettings& settings = AppSettings::instance();
    settings.setTimelapseIntroPreview(false);
    settings.setTimelapseAspectMode(0);
    settings.setTimelapseMatteColour(QColor(0, 0, 0));
}

// Hidden frames and trim ends are source frame numbers, and both trim ends are kept: 2 to 5 leaves
// four frames. A trimEnd of -1 keeps everything up to the last frame. The rows named largest,
// final and first show what aspect 0, 1 and 2 select.
void TestTimelapseExportJob::exports_data() {
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("trimStart");
    QTest::addColumn<int>("trimEnd");
    QTest::addColumn<bool>("intro");
    QTest::addColumn<int>("aspect");
    QTest::addColumn<int>("fps");
    QTest::addColumn<QSize>("videoSize");
    QTest::addColumn<QList<int>>("frames"); // the source frames shown, in order, after any intro

    const QSize a(64, 48), b(80, 50);
    QTest::newRow("one size") << "one" << QList<QSize>(6, a) << QList<int>{} << 0 << -1 << false << 0 << 10
                              << a << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("hidden") << "hidden" << QList<QSize>(8, a) << QList<int>{2, 5, 6} << 0 << -1 << false << 0
                            << 10 << a << QList<int>{0, 1, 3, 4, 7};
    QTest::newRow("trim only") << "trim" << QList<QSize>(8, a) << QList<int>{} << 2 << 5 << false << 0 << 10
                               << a << QList<int>{2, 3, 4, 5};
    QTest::newRow("intro with xfade") << "intro" << QList<QSize>(4, a) << QList<int>{} << 0 << -1 << true << 0
                                      << 5 << a << QList<int>{0, 1, 2, 3};
    // Frames 0 to 5 are 64x48 and 6 to 11 are 80x50, so the size changes in the middle of the
    // video. Twelve frames is also as many as greyOf can tell apart.
    QList<QSize> twoSizes = QList<QSize>(6, a) + QList<QSize>(6, b);
    QTest::newRow("two sizes, one hidden") << "two" << twoSizes << QList<int>{4} << 0 << -1 << false << 0
                                           << 10 << b << QList<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("two sizes, intro") << "two_intro" << twoSizes << QList<int>{4} << 0 << -1 << true << 0 << 5
                                      << b << QList<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
    // The trim keeps 3 to 10, which still spans both sizes, and hiding 7 leaves seven frames.
    QTest::newRow("two sizes, trimmed and hidden")
        << "two_trim" << twoSizes << QList<int>{7} << 3 << 10 << false << 0 << 10 << b
        << QList<int>{3, 4, 5, 6, 8, 9, 10};
    // Largest, final and first all differ; two of them are sizes the rows above already use,
    // so fewer encoder tests run.
    const QList<QSize> shapes = {a, QSize(80, 40), QSize(72, 50)};
    // The largest width and the largest height are taken separately: 80 from the second frame and
    // 50 from the third. The video is 80x50 although no frame has that size.
    QTest::newRow("largest") << "largest" << shapes << QList<int>{} << 0 << -1 << false << 0 << 10 << b
                             << QList<int>{0, 1, 2};
    QTest::newRow("final") << "final" << shapes << QList<int>{} << 0 << -1 << false << 1 << 10
                           << QSize(72, 50) << QList<int>{0, 1, 2};
    QTest::newRow("first") << "first" << shapes << QList<int>{} << 0 << -1 << false << 2 << 10 << a
                           << QList<int>{0, 1, 2};
    // Each side goes down to the next even number, 1001 to 1000 and 767 to 766, since H.264 with
    // the usual halved colour planes needs even sides.
    QTest::newRow("odd size") << "odd" << QList<QSize>(2, QSize(1001, 767)) << QList<int>{} << 0 << -1
                              << false << 0 << 10 << QSize(1000, 766) << QList<int>{0, 1};
    // A "%" in the folder is no pattern field, for the sequence and for the intro still.
    QTest::newRow("percent in folder") << "50%done 100%art take %2" << QList<QSize>(3, a) << QList<int>{1}
                                       << 0 << -1 << true << 0 << 4 << a << QList<int>{0, 2};
}

// Exports one row for real and compares the decoded video with the frames the row says should be
// shown.
void TestTimelapseExportJob::exports() {
    QFETCH(QString, folderName);
    QFETCH(QList<QSize>, sizes);
    QFETCH(QList<int>, hidden);
    QFETCH(int, trimStart);
    QFETCH(int, trimEnd);
    QFETCH(bool, intro);
    QFETCH(int, aspect);
    QFETCH(int, fps);
    QFETCH(QSize, videoSize);
    QFETCH(QList<int>, frames);

    const QString folder = dir_.filePath(folderName);
    TimelapseSession session = makeSession(folder, sizes);
    TimelapseEdits edits;
    edits.hidden = QSet<int>(hidden.begin(), hidden.end());
    edits.trimStart = trimStart;
    edits.trimEnd = trimEnd;
    // The job is handed only the session, so the edits have to be in the folder before it starts.
    QVERIFY(TimelapseEdits::write(folder, edits));
    AppSettings::instance().setTimelapseIntroPreview(intro);
    AppSettings::instance().setTimelapseAspectMode(aspect);

    TimelapseExportJob job(session, dir_.filePath(folderName + ".mp4"), fps, ffmpeg_);
    QSignalSpy progress(&job, &TimelapseExportJob::progress);
    const Outcome out = runJob(job);
    QVERIFY(out.reported);
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.reports, 1);
    // The stream's name goes between the chosen base name and the suffix: one.mp4 becomes
    // one_canvas.mp4.
    const QString video = dir_.filePath(folderName + "_canvas.mp4");
    QCOMPARE(out.written, QStringList{video});
    QCOMPARE(progress.last().at(0).toInt(), 100);
    QCOMPARE(progress.last().at(1).toString(), QStringLiteral("Done"));

    // Stage 1 renders the whole kept range when the frame size changes, and counts it.
    const bool sizesDiffer =
        std::any_of(sizes.begin(), sizes.end(), [&](QSize s) { return s != sizes.first(); });
    // The count covers hidden frames inside the range too. For the row trimmed to 3 to 10 with 7
    // hidden it is 10 - 3 + 1 = 8, although only seven frames reach the video.
    const QString preparing = QStringLiteral("canvas stream (1 of 1) - preparing - frame 0 of %1")
                                  .arg(frames.last() - frames.first() + 1);
    bool sawPreparing = false;
    for (const QList<QVariant>& row : progress)
        sawPreparing |= row.at(1).toString() == preparing;
    // Checked both ways: frames of one size must skip the preparing stage, and mixed sizes must go
    // through it.
    QCOMPARE(sawPreparing, sizesDiffer);

    const VideoFacts facts = probeVideo(video);
    const int introFrames = intro ? fps : 0;
    QCOMPARE(facts.codec, QStringLiteral("h264"));
    QCOMPARE(QSize(facts.width, facts.height), videoSize);
    // The intro lasts one second, so it adds fps frames, and the fade must not shorten the video.
    // Four frames at 5 fps with an intro give 5 + 4 = 9.
    QCOMPARE(facts.frames, introFrames + int(frames.size()));
    // The highest rate in the rows is 10 fps, where a frame lasts 0.1 s, so a tolerance of 0.06 s
    // still notices one frame too many or too few.
    QVERIFY2(qAbs(facts.duration - double(facts.frames) / fps) < 0.06,
             qPrintable(QString::number(facts.duration)));

    const QList<int>& greys = facts.greys;
    // The intro holds the finished painting: the last frame shown.
    for (int i = 0; i < introFrames; ++i)
        QVERIFY2(qAbs(greys[i] - greyOf(frames.last())) <= 6, qPrintable(QString::number(greys[i])));
    // Frames after the intro; with xfade the first half second blends the two.
    const int blended = intro ? (fps + 1) / 2 : 0;
    // At 5 fps the first (5 + 1) / 2 = 3 frames after the intro may be blends and are skipped.
    // With four frames, only the last is compared: greys[5 + 3] against greyOf(3), which is 70.
    for (int i = blended; i < frames.size(); ++i)
        QVERIFY2(qAbs(greys[introFrames + i] - greyOf(frames[i])) <= 6,
                 qPrintable(QStringLiteral("frame %1 of %2").arg(i).arg(joined(greys))));
    // The job object is still alive here, so its temporary files must be gone without help from
    // its destructor.
    QCOMPARE(leftoverTempFiles(), QStringList());
}

// The wrapper answers a -filters query with success and no output, and hands every other call
// unchanged to the real ffmpeg. The job therefore finds no xfade but can still encode.
void TestTimelapseExportJob::introCutsWithoutXfade() {
    // Debian's ffmpeg with its filter list hidden: the intro cuts instead of fading.
    const QString wrapper = script("no_xfade", "[ \"$2\" = -filters ] && exit 0\nexec '" +
                                                   QFile::encodeName(ffmpeg_) + "' \"$@\"");
    const QString folder = dir_.filePath("cut");
    const TimelapseSession session = makeSession(folder, QList<QSize>(3, QSize(64, 48)));
    AppSettings::instance().setTimelapseIntroPreview(true);
    TimelapseExportJob job(session, dir_.filePath("cut"), 4, wrapper);
    const Outcome out = runJob(job);
    QVERIFY2(out.ok, qPrintable(out.error));
    const VideoFacts facts = probeVideo(dir_.filePath("cut_canvas.mp4"));
    QCOMPARE(facts.codec, QStringLiteral("h264"));
    QCOMPARE(facts.frames, 4 + 3);
    // A hard cut: one second of the finished piece, then every frame as it was.
    const QList<int>& greys = facts.greys;
    // Four frames of the last picture make one second at 4 fps, then the three source frames
    // follow. The expected greys are 50 four times, then 10, 30 and 50.
    const QList<int> shown = {2, 2, 2, 2, 0, 1, 2};
    QCOMPARE(greys.size(), shown.size());
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(qAbs(greys[i] - greyOf(shown[i])) <= 6, qPrintable(QString::number(greys[i])));
}

// One chosen path gives a file per stream, canvas before window. The upper-case suffix is
// recognised and replaced, so the names don't become piece.MP4_canvas.mp4.
void TestTimelapseExportJob::twoStreamsFromOnePath() {
    const QString folder = dir_.filePath("streams");
    TimelapseSession session = makeSession(folder, QList<QSize>(3, QSize(64, 48)), true);
    TimelapseExportJob job(session, dir_.filePath("piece.MP4"), 0, ffmpeg_);
    const Outcome out = runJob(job);
    QVERIFY2(out.ok, qPrintable(out.error));
    const QStringList expected = {dir_.filePath("piece_canvas.mp4"), dir_.filePath("piece_window.mp4")};
    QCOMPARE(out.written, expected);
    for (const QString& path : expected) {
        const VideoFacts facts = probeVideo(path);
        QCOMPARE(facts.codec, QStringLiteral("h264"));
        QCOMPARE(facts.frames, 3);
        // fps 0 is taken as 1.
        QVERIFY(qAbs(facts.duration - 3.0) < 0.06);
    }
}

void TestTimelapseExportJob::startFailures_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<QString>("error");
    QTest::newRow("no frames") << 0 << QList<int>{} << "That session has no frames in it.";
    QTest::newRow("everything hidden")
        << 2 << QList<int>{0, 1}
        << "Every frame in this recording is trimmed/hidden, so the video can't be made!\n\nUse \"Reset\" in "
           "the recordings browser to bring them all back.";
}

// Uses its own spy instead of runJob, because the timing matters: start() must return before the
// failure is reported, so a caller may connect or show its window after calling it.
void TestTimelapseExportJob::startFailures() {
    QFETCH(int, frames);
    QFETCH(QList<int>, hidden);
    QFETCH(QString, error);
    const QString folder = dir_.filePath(QStringLiteral("fail_%1").arg(QTest::currentDataTag()));
    const TimelapseSession session = makeSession(folder, QList<QSize>(frames, QSize(16, 16)));
    TimelapseEdits edits;
    edits.hidden = QSet<int>(hidden.begin(), hidden.end());
    QVERIFY(TimelapseEdits::write(folder, edits));
    TimelapseExportJob job(session, dir_.filePath("never.mp4"), 10, ffmpeg_);
    QSignalSpy spy(&job, &TimelapseExportJob::finished);
    job.start();
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.first().at(0).toBool(), false);
    QCOMPARE(spy.first().at(1).toStringList(), QStringList());
    QCOMPARE(spy.first().at(2).toString(), error);
    QVERIFY(!QFile::exists(dir_.filePath("never_canvas.mp4")));
}

// With an empty PATH and no program path given, the job can't find ffmpeg. The failure must come
// through the event loop, not from inside start().
void TestTimelapseExportJob::notFoundArrivesQueued() {
    const QString folder = dir_.filePath("nowhere");
    const TimelapseSession session = makeSession(folder, QList<QSize>(2, QSize(16, 16)));
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", "");
    {
        TimelapseExportJob job(session, dir_.filePath("nowhere.mp4"), 10, QString());
        QSignalSpy spy(&job, &TimelapseExportJob::finished);
        job.start();
        QCOMPARE(spy.count(), 0);
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.first().at(0).toBool(), false);
        QVERIFY(
            spy.first().at(2).toString().startsWith(QLatin1String("ffmpeg was not found. Try downloading")));

        // A cancel before the queued failure arrives is the one report.
        TimelapseExportJob second(session, dir_.filePath("nowhere.mp4"), 10, QString());
        QSignalSpy secondSpy(&second, &TimelapseExportJob::finished);
        second.start();
        second.cancel();
        QCOMPARE(secondSpy.count(), 1);
        QCOMPARE(secondSpy.first().at(2).toString(), QString());
        // Runs the event loop long enough for the queued failure to be delivered, had the cancel
        // not silenced it.
        QTest::qWait(50);
        QCOMPARE(secondSpy.count(), 1);
    }
    // Later tests start ffmpeg and ffprobe by bare name, and their scripts call ordinary tools, so
    // they need PATH back.
    qputenv("PATH", savedPath);
}

// The script is written without its executable bit, so the system refuses to start it. The message
// must name the path and pass on the system's own reason.
void TestTimelapseExportJob::ffmpegThatCannotStart() {
    const QString path = dir_.filePath("not_executable");
    QVERIFY(writeScript(path, "echo 'ffmpeg version 1'", false));
    const TimelapseSession session = makeSession(dir_.filePath("noexec"), QList<QSize>(2, QSize(16, 16)));
    TimelapseExportJob job(session, dir_.filePath("noexec.mp4"), 10, path);
    const Outcome out = runJob(job, 10000);
    QVERIFY(out.reported);
    QVERIFY(
        out.error.startsWith("The ffmpeg here cannot run:\n" + path + "\n\nthe system would not start it ("));
    QVERIFY(out.error.contains(QLatin1String("Permission denied")));
}

// The script writes 800 A's and then 1200 B's to its error output. The report must hold exactly
// the B's, so the last 1200 characters are kept, where ffmpeg puts its actual reason. The partial
// output must be deleted.
void TestTimelapseExportJob::encodeFailureShowsTheEndOfItsErrors() {
    const QString path = script("fails", fakeFfmpeg("echo partial > \"$last\"\n"
                                                    "head -c 800 /dev/zero | tr '\\0' A >&2\n"
                                                    "head -c 1200 /dev/zero | tr '\\0' B >&2\n"
                                                    "exit 1"));
    const TimelapseSession session = makeSession(dir_.filePath("failing"), QList<QSize>(2, QSize(16, 16)));
    TimelapseExportJob job(session, dir_.filePath("fails.mp4"), 10, path);
    const Outcome out = runJob(job, 20000);
    QVERIFY(out.reported);
    QVERIFY(!out.ok);
    QCOMPARE(out.error,
             "ffmpeg failed while encoding the canvas stream:\n" + QString(1200, QLatin1Char('B')));
    QVERIFY(!QFile::exists(dir_.filePath("fails_canvas.mp4")));
}

void TestTimelapseExportJob::crashIsReported() {
    const QString path = script("crashes", fakeFfmpeg("kill -SEGV $$"));
    const TimelapseSession session = makeSession(dir_.filePath("crash"), QList<QSize>(2, QSize(16, 16)));
    TimelapseExportJob job(session, dir_.filePath("crash.mp4"), 10, path);
    const Outcome out = runJob(job, 20000);
    QVERIFY(out.reported);
    QVERIFY(!out.ok);
    QVERIFY2(out.error.startsWith(QLatin1String("could not run ffmpeg (")) && out.error.endsWith(')'),
             qPrintable(out.error));
    QTest::qWait(30);
    QCOMPARE(out.reports, 1);
}

// The script reports frame 3 and then hangs. Its exec makes sleep take over the shell's process,
// so the id in the pid file is that of the process the job has to stop. The stall must be noticed
// within runJob's 20 seconds, before the sleep of 30 ends by itself.
void TestTimelapseExportJob::stalledFfmpegIsStopped() {
    const QString pidFile = dir_.filePath("stall.pid");
    const QString path =
        script("stalls", fakeFfmpeg("echo $$ > '" + QFile::encodeName(pidFile) +
                                    "'\necho partial > \"$last\"\necho frame=3\nexec sleep 30"));
    const TimelapseSession session = makeSession(dir_.filePath("stall"), QList<QSize>(4, QSize(16, 16)));
    TimelapseExportJob job(session, dir_.filePath("stall.mp4"), 10, path);
    job.setStallWatchdog(20, 16);
    const Outcome out = runJob(job, 20000);
    QVERIFY(out.reported);
    QVERIFY(!out.ok);
    QVERIFY2(
        out.error.startsWith(QLatin1String("ffmpeg stopped responding while encoding the canvas stream - it "
                                           "sat on frame 3 for 0 mins without writing anything")),
        qPrintable(out.error));
    QVERIFY(processGone(fileBytes(pidFile).trimmed().toLongLong()));
    QVERIFY(!QFile::exists(dir_.filePath("stall_canvas.mp4")));
}

// The script finishes the canvas stream at once and hangs in the window stream. It writes its pid
// before printing frame=50, so once that progress is seen the pid file can be read.
void TestTimelapseExportJob::progressAndCancelInTheSecondStream() {
    const QString pidFile = dir_.filePath("second.pid");
    const QString path =
        script("two_streams",
               fakeFfmpeg("case \"$last\" in\n"
                          "  *_canvas.mp4) echo frame=40; echo frame=100; echo video > \"$last\"; exit 0;;\n"
                          "esac\n"
                          "echo $$ > '" +
                          QFile::encodeName(pidFile) +
                          "'\necho partial > \"$last\"\n"
                          "printf 'frame=50\\nfps=0.0\\nprogress=continue\\n'\nexec sleep 30"));
    const TimelapseSession session =
        makeSession(dir_.filePath("progress"), QList<QSize>(100, QSize(8, 8)), true);
    TimelapseExportJob job(session, dir_.filePath("progress.mp4"), 10, path);
    QSignalSpy progress(&job, &TimelapseExportJob::progress);
    QSignalSpy finished(&job, &TimelapseExportJob::finished);
    job.start();
    const QString wanted = QStringLiteral("window stream (2 of 2) - frame 50 of 100");
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(1).toString() == wanted, 20000);
    // Each of the two streams is half of the total. Frame 50 of 100 in the second gives 50 + 25 =
    // 75, and frame 40 of 100 in the first gives 20.
    QCOMPARE(progress.last().at(0).toInt(), 75);
    QCOMPARE(finished.count(), 0);
    bool sawCanvas = false;
    for (const QList<QVariant>& row : progress)
        sawCanvas |= row.at(1).toString() == QStringLiteral("canvas stream (1 of 2) - frame 40 of 100") &&
                     row.at(0).toInt() == 20;
    QVERIFY(sawCanvas);

    const qint64 pid = fileBytes(pidFile).trimmed().toLongLong();
    QVERIFY(pid > 0);
    // Shown to be alive first, so that its absence after cancel() is the cancel's doing.
    QVERIFY(!processGone(pid));
    job.cancel();
    // No event loop runs between cancel() and these checks: the report is sent and the process
    // ended before cancel() returns. An empty error text sets a cancel apart from a failure, and
    // the canvas video already finished is still listed and kept.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(finished.first().at(1).toStringList(), QStringList{dir_.filePath("progress_canvas.mp4")});
    QCOMPARE(finished.first().at(2).toString(), QString());
    QVERIFY(processGone(pid));
    QVERIFY(QFile::exists(dir_.filePath("progress_canvas.mp4")));
    QVERIFY(!QFile::exists(dir_.filePath("progress_window.mp4")));
    job.cancel();
    QTest::qWait(30);
    QCOMPARE(finished.count(), 1);
}

// The expression names the frames to drop, counted from the first of the range. Of 10 to 18, frame
// 12 is missing and becomes n = 2, while 14 to 16 become the run 4 to 6. With nothing to drop, or
// a range that ends before it starts, it is empty.
void TestTimelapseExportJob::selectExpression() {
    QCOMPARE(TimelapseExportJob::frameSelectExpression(10, 18, {10, 11, 13, 17, 18}),
             QStringLiteral("not(eq(n,2)+between(n,4,6))"));
    QCOMPARE(TimelapseExportJob::frameSelectExpression(2, 5, {2, 3, 4, 5}), QString());
    QCOMPARE(TimelapseExportJob::frameSelectExpression(5, 2, {}), QString());
}

// QImage needs no display, so a core application is enough; its event loop delivers the process
// and queued signals.
QTEST_GUILESS_MAIN(TestTimelapseExportJob)
#include "test_timelapse_export_job.moc"
