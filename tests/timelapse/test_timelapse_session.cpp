/*
 * Checks how timelapse sessions are kept on disk: the numbering and counting of frame files, the
 * session.json manifest, the edits.json cut, and the listing, lookup and removal of session
 * folders. Each test starts with cleared settings and a new temporary folder whose "root"
 * subfolder is set as the frames directory. Sessions made under that root are found by listing and
 * lookup, while folders placed beside it serve calls that take a folder directly. Failing writes
 * and deletions are brought about for real, by a file-size limit or a child process without root's
 * rights.
 */
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "timelapse/timelapse_edits.h"
#include "timelapse/timelapse_session.h"
#include "timelapse/timelapse_session_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk;

namespace {

// One byte is enough where only the file name counts, and it also serves as a frame that is not an
// image. A failed QVERIFY marks the test as failed but returns from this helper alone.
void touchFrame(const QString& folder, int frame, const QString& stream) {
    QFile f(TimelapseSession::framePath(folder, frame, stream));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike to the caller.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Runs body in a child process as the user "nobody" (any user when not root) and returns its
// result, -1 when the child could not be made or could not drop root's rights.
int runWithoutRoot(const std::function<int()>& body) {
    // The child works on a copy of this process's memory, so its exit status is the one thing that
    // comes back. The body must return 0 to 255 and not 100, which stands for a failed drop of
    // rights.
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // The group has to be dropped before the user, since a process that is no longer root may
        // not change its group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        // _exit runs no destructors or exit handlers, so the child neither deletes the temporary
        // folder the parent still uses nor prints the test's output again.
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 100)
        return -1;
    return WEXITSTATUS(status);
}

// Caps the size of any file this process writes, so a write fails part way through.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit takes effect, so a write past it returns an error
    // instead of ending the process. The hard limit stays as it was, which lets the destructor
    // raise the soft one again.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // The limit is lifted before the old signal handler returns, so there is no moment with both
    // the low limit and the default, fatal handling.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// The crafted manifest of a stranger: 429 ranges of 5,000,000 frames each in "mirrored" (each
// range within the per-range cap, over two billion frames in all), otherwise whole.
QByteArray craftedMirroredManifest(const QString& docPath) {
    // The ranges follow one another without overlap: "0-5000000", then "5000001-10000001". The
    // last ends at 2145000428, just below the largest int, so every number still parses and the
    // refusal has to come from the total.
    QStringList ranges;
    for (int i = 0; i < 429; ++i)
        ranges.append(QStringLiteral("%1-%2").arg(qint64(i) * 5000001).arg(qint64(i) * 5000001 + 5000000));
    QJsonObject obj;
    obj.insert("version", 1);
    obj.insert("doc_path", docPath);
    obj.insert("frames", 3);
    obj.insert("stream_canvas", true);
    obj.insert("mirrored", ranges.join(','));
    return QJsonDocument(obj).toJson();
}

// A valid manifest with a frame count the caller picks; its "mirrored" text reads back as frames 0
// and 1.
QByteArray wholeManifest(const QString& docPath, int frames) {
    QJsonObject obj;
    obj.insert("version", 1);
    obj.insert("doc_path", docPath);
    obj.insert("frames", frames);
    obj.insert("stream_canvas", true);
    obj.insert("mirrored", "0-1");
    return QJsonDocument(obj).toJson();
}

// text padded with trailing white space (still valid JSON) to bytes in all.
QByteArray paddedTo(QByteArray text, qint64 bytes) {
    // Expects bytes to be at least the size of text. Padding changes the size and nothing else, so
    // a refusal can be due to the size limit alone.
    text.append(QByteArray(bytes - text.size(), ' '));
    return text;
}

} // namespace

using IntList = QList<int>;

class TestTimelapseSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settings_ = std::make_unique<vesk::test::ScopedSettingsStore>(); }
    // Unlike the frames folder in the recorder's test, the root is created here, since the tests
    // put session folders into it by hand.
    void init() {
        AppSettings::instance().settings.clear();
        dir_ = std::make_unique<QTemporaryDir>();
        root_ = dir_->path() + "/root";
        QVERIFY(QDir().mkpath(root_));
        AppSettings::instance().setRecordingFramesDirectory(root_);
    }

    // A part that makes no sense is dropped without spoiling the others. "5-2" runs backwards,
    // "1-6000000" is longer than one range may be, and "4-" has no end, while "-3" is read as the
    // number -3 and not as a range without a start.
    void frameListText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<IntList>("frames");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("runs") << "3-5,9,12-13" << IntList{3, 4, 5, 9, 12, 13} << "3-5,9,12-13";
        QTest::newRow("unordered") << "7,2-4" << IntList{2, 3, 4, 7} << "2-4,7";
        QTest::newRow("backwards range") << "5-2" << IntList{} << "";
        QTest::newRow("range too long") << "1-6000000" << IntList{} << "";
        QTest::newRow("not a number") << "x" << IntList{} << "";
        QTest::newRow("open range") << "4-" << IntList{} << "";
        QTest::newRow("minus sign") << "-3" << IntList{-3} << "-3";
        QTest::newRow("empty parts") << ",,8,," << IntList{8} << "8";
    }
    void frameListText() {
        QFETCH(QString, text);
        QFETCH(IntList, frames);
        QFETCH(QString, formatted);
        const QSet<int> parsed = parseFrameList(text);
        // Parsing gives a set, so order and duplicates are lost; formatting sorts it and joins
        // neighbours, which turns "7,2-4" into "2-4,7".
        QCOMPARE(parsed, QSet<int>(frames.begin(), frames.end()));
        QCOMPARE(formatFrameList(parsed), formatted);
    }

    // The count is the number of frames present without a gap from 0 on: 0, 1, 2 and 4 give 3.
    // Without frame 0 it is 0, however many later frames there are.
    void contiguousFrames_data() {
        QTest::addColumn<IntList>("files");
        QTest::addColumn<int>("count");
        QTest::newRow("gap after 2") << IntList{0, 1, 2, 4} << 3;
        QTest::newRow("no frame 0") << IntList{1, 2, 3} << 0;
        QTest::newRow("none") << IntList{} << 0;
        QTest::newRow("past a million") << IntList{999998, 999999, 1000000, 1000001} << 0;
    }
    void contiguousFrames() {
        QFETCH(IntList, files);
        QFETCH(int, count);
        const QString folder = dir_->path() + "/s";
        QVERIFY(QDir().mkpath(folder));
        for (int f : files)
            touchFrame(folder, f, "canvas");
        touchFrame(folder, 0, "window");                     // another stream does not count
        writeText(folder + "/frame_00x001_canvas.jpg", "x"); // not a number
        // An unfinished frame must not count. In the row without files, taking this one for frame
        // 0 would give 1 instead of 0.
        writeText(folder + "/frame_000000_canvas.jpg.part", "x");
        QCOMPARE(countContiguousFrames(folder, "canvas"), count);
        QCOMPARE(countContiguousFrames(dir_->path() + "/missing", "canvas"), 0);
    }

    // Names wider than six digits are frame numbers too.
    void wideFrameNumbersCount() {
        const QString folder = dir_->path() + "/wide";
        QVERIFY(QDir().mkpath(folder));
        for (int f = 0; f < 3; ++f)
            touchFrame(folder, f, "canvas");
        // Seven digits for the number 3: the value decides and not the width, so it follows frames
        // 0 to 2 and the count is 4.
        writeText(folder + "/frame_0000003_canvas.jpg", "x");
        QCOMPARE(countContiguousFrames(folder, "canvas"), 4);
    }

    // A session continued beyond frame 999,999 must count the seven-digit frames, or it would
    // number from 1,000,000 again and overwrite them. Only the names matter to the count, so the
    // listing is made up rather than a million files written (the folder's own listing takes the
    // same road: wideFrameNumbersCount).
    void sevenDigitFramesCount() {
        QStringList names;
        names.reserve(1000003 + 2);
        // Frames 0 to 1000002 make 1,000,003 names. They have to be ordered by number, because as
        // text "frame_1000000" comes before "frame_999999".
        for (int f = 1000002; f >= 0; --f) // the rule sorts; a listing comes in any order
            names.append(QFileInfo(TimelapseSession::framePath("/s", f, "view")).fileName());
        names.append("frame_1000004_view.jpg"); // after the gap: not counted
        names.append("frame_000000_canvas.jpg");
        QCOMPARE(names[0], QString("frame_1000002_view.jpg"));
        QCOMPARE(countContiguousFrames(names, "view"), 1000003);
        // With frame 1000000 gone the run ends at 999999, which is 1,000,000 frames, although two
        // later ones remain.
        names.removeAll("frame_1000000_view.jpg");
        QCOMPARE(countContiguousFrames(names, "view"), 1000000);
    }

    // Numbers are padded to six digits, and a blank title drops its underscore as well, leaving
    // the time alone as the folder name. Each bracket in the title becomes an underscore, and 60
    // letters are cut to 48.
    void pathsAndNames() {
        QCOMPARE(TimelapseSession::framePath("/a/b", 42, "canvas"), QString("/a/b/frame_000042_canvas.jpg"));
        QCOMPARE(TimelapseSession::framePattern("/a/b", "view"), QString("/a/b/frame_%06d_view.jpg"));
        const QDateTime t(QDate(2025, 3, 5), QTime(14, 3, 9));
        QCOMPARE(timelapseSessionFolder("/r", t, "Portrait (final)"),
                 QString("/r/2025-03-05_140309_Portrait _final_"));
        QCOMPARE(timelapseSessionFolder("/r", t, "  "), QString("/r/2025-03-05_140309"));
        QCOMPARE(cleanTimelapseTitle(QString(60, 'a')).size(), 48);
    }

    // Writes a session, looks at the raw JSON, then reads it back into a new object, so a fault in
    // writing cannot be hidden by a matching one in reading.
    void manifestRoundTrip() {
        TimelapseSession s;
        s.folder = dir_->path() + "/m";
        QVERIFY(QDir().mkpath(s.folder));
        s.docPath = "/x/Painting.wip";
        s.docTitle = "Painting";
        s.created = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
        s.frames = 12;
        s.streamCanvas = true;
        s.streamView = true;
        s.canvasSize = {2500, 2000};
        s.windowSize = {0, 700}; // written, but reads back invalid
        s.mirroredFrames = {3, 4, 5, 9};
        QVERIFY(s.writeManifest());
        const QJsonObject obj = QJsonDocument::fromJson(readAll(s.folder + "/session.json")).object();
        // The default of -1 tells a stored 0 from a missing key. The view size was never set, and
        // an unset size must leave no key at all.
        QCOMPARE(obj.value("window_w").toInt(-1), 0);
        QCOMPARE(obj.value("version").toInt(), 1);
        QVERIFY(!obj.contains("view_w"));

        TimelapseSession r;
        QVERIFY(TimelapseSession::readManifest(s.folder, r));
        QCOMPARE(r.folder, s.folder);
        QCOMPARE(r.docPath, s.docPath);
        QCOMPARE(r.docTitle, s.docTitle);
        QCOMPARE(r.created, s.created);
        // The test never sets this time, so the write itself must have stamped it.
        QVERIFY(r.updated.isValid());
        QCOMPARE(r.frames, 12);
        QVERIFY(r.streamCanvas && !r.streamWindow && r.streamView);
        QCOMPARE(r.canvasSize, QSize(2500, 2000));
        QCOMPARE(r.windowSize, QSize(-1, -1));
        QCOMPARE(r.viewSize, QSize(-1, -1));
        QCOMPARE(r.mirroredFrames, s.mirroredFrames);

        // A session without a folder has nowhere to write, and the call reports that by returning
        // false.
        TimelapseSession none;
        QVERIFY(!none.writeManifest());
    }

    // Valid JSON is not enough: an empty object and an array are refused as well as plain text.
    void notAManifest_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("not json") << QByteArray("frames: 3");
        QTest::newRow("array") << QByteArray("[1]");
    }
    // When the manifest cannot be used, load rebuilds the session from the folder. The stream
    // comes from the frame file names and the title from the folder's name.
    void notAManifest() {
        QFETCH(QByteArray, text);
        const QString folder = root_ + "/fallback";
        QVERIFY(QDir().mkpath(folder));
        writeText(folder + "/session.json", text);
        for (int f = 0; f < 10; ++f)
            touchFrame(folder, f, "canvas");
        TimelapseSession s;
        QVERIFY(!TimelapseSession::readManifest(folder, s));
        QVERIFY(TimelapseSession::load(folder, s));
        QVERIFY(s.streamCanvas && !s.streamWindow && !s.streamView);
        QCOMPARE(s.docTitle, QString("fallback"));
        QVERIFY(s.created.isValid());
        // The argument asks for sizes on disk. The ten one-byte frames add up to at least 10 here,
        // while a listing called with false reports 0.
        const QList<TimelapseSession> list = listTimelapseSessions(true);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().frames, 10);
        QVERIFY(list.first().bytesOnDisk >= 10);
    }

    // The manifest's claim of 50 frames gives way to what the disk holds. The window stream lacks
    // frame 20, so only frames 0 to 19 are complete in both streams and the count is 20.
    void listingCountsFramesOnDisk() {
        TimelapseSession s;
        s.folder = root_ + "/claims50";
        QVERIFY(QDir().mkpath(s.folder));
        s.frames = 50;
        s.streamCanvas = true;
        s.streamWindow = true;
        QVERIFY(s.writeManifest());
        for (int f = 0; f < 50; ++f) {
            touchFrame(s.folder, f, "canvas");
            if (f != 20)
                touchFrame(s.folder, f, "window");
        }
        QVERIFY(QDir().mkpath(root_ + "/empty")); // neither manifest nor frames: skipped
        const QList<TimelapseSession> list = listTimelapseSessions(false);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().frames, 20);
        QCOMPARE(list.first().bytesOnDisk, qint64(0));
    }

    void listingNewestFirstAndRootsOnce() {
        // Makes one session with a chosen creation time and document path under the given root.
        // Its checks are left to the caller, which looks at the listing.
        auto make = [&](const QString& root, const QString& name, const QDateTime& created,
                        const QString& doc) {
            TimelapseSession s;
            s.folder = root + "/" + name;
            QDir().mkpath(s.folder);
            s.created = created;
            s.docPath = doc;
            s.streamCanvas = true;
            s.writeManifest();
            // Overwrite "updated" so the order rests on the stored times alone.
            QJsonObject obj = QJsonDocument::fromJson(readAll(s.folder + "/session.json")).object();
            // writeManifest stamps the current time, which would be nearly the same for all
            // sessions made here and would hide the creation times.
            obj.remove("updated");
            writeText(s.folder + "/session.json", QJsonDocument(obj).toJson());
            touchFrame(s.folder, 0, "canvas");
        };
        const QDateTime base(QDate(2024, 5, 1), QTime(10, 0));
        // Created in the order old, new, mid, so a listing that merely kept the order of creation
        // would fail.
        make(root_, "old", base, "/p/A.wip");
        make(root_, "new", base.addDays(2), "/p/A.wip");
        make(root_, "mid", base.addDays(1), "/p/a.wip");
        QList<TimelapseSession> list = listTimelapseSessions(false);
        QCOMPARE(list.size(), 3);
        QCOMPARE(QFileInfo(list[0].folder).fileName(), QString("new"));
        QCOMPARE(QFileInfo(list[1].folder).fileName(), QString("mid"));
        QCOMPARE(QFileInfo(list[2].folder).fileName(), QString("old"));

        // The newest session of that very file; "a.wip" is another painting here.
        QCOMPARE(QFileInfo(findRecordedSession("/p/A.wip").folder).fileName(), QString("new"));
        QCOMPARE(QFileInfo(findRecordedSession("/p/a.wip").folder).fileName(), QString("mid"));
        QVERIFY(findRecordedSession("/p/b.wip").folder.isEmpty());
        QVERIFY(findRecordedSession(QString()).folder.isEmpty());

        // The setting naming the default folder (or left empty) scans it once.
        const QString def = defaultTimelapseRoot();
        // The default folder lies outside the test's temporary one, so it is emptied before use to
        // make the counts exact, and removed again at the end.
        QDir(def).removeRecursively();
        make(def, "indefault", base, "/p/c.wip");
        QCOMPARE(listTimelapseSessions(false).size(), 4); // both roots
        // The closing slash makes the text differ from the default path, although it is the same
        // folder. A comparison of plain text would scan it twice and give 2.
        AppSettings::instance().setRecordingFramesDirectory(def + "/");
        QCOMPARE(listTimelapseSessions(false).size(), 1);
        // With an empty setting the default folder takes over, and it too is scanned once.
        AppSettings::instance().setRecordingFramesDirectory(QString());
        QCOMPARE(timelapseFramesRoot(), def);
        QCOMPARE(listTimelapseSessions(false).size(), 1);
        QDir(def).removeRecursively();
    }

    void frameSizeFromHeader() {
        const QString folder = dir_->path() + "/img";
        QVERIFY(QDir().mkpath(folder));
        // Width and height differ, so a swapped pair would be noticed.
        QImage img(37, 21, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(TimelapseSession::framePath(folder, 0, "view"), "JPG"));
        touchFrame(folder, 1, "view"); // not an image
        QCOMPARE(frameImageSize(folder, "view", 0), QSize(37, 21));
        // A file that is no image and a file that is missing give the same invalid size, so a
        // caller cannot tell them apart by it.
        QCOMPARE(frameImageSize(folder, "view", 1), QSize(-1, -1));
        QCOMPARE(frameImageSize(folder, "view", 2), QSize(-1, -1));
    }

    // A trimEnd of -1 means up to the last frame. Trims in the wrong order are swapped, so 8 and 3
    // keep 3 to 8, less the hidden 5. A start of 30 among 20 frames is pulled back to 19, and -4
    // up to 0. Streams 0, 1 and 2 are canvas, window and view; mirrored frames are dropped from
    // the last two but stay in the canvas.
    void includedFrames_data() {
        QTest::addColumn<int>("trimStart");
        QTest::addColumn<int>("trimEnd");
        QTest::addColumn<IntList>("hidden");
        QTest::addColumn<bool>("hideMirrored");
        QTest::addColumn<IntList>("mirrored");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stream");
        QTest::addColumn<IntList>("expected");
        QTest::newRow("defaults") << 0 << -1 << IntList{} << false << IntList{} << 4 << 0
                                  << IntList{0, 1, 2, 3};
        QTest::newRow("swapped trims")
            << 8 << 3 << IntList{5} << false << IntList{} << 20 << 0 << IntList{3, 4, 6, 7, 8};
        QTest::newRow("start past end")
            << 30 << -1 << IntList{} << false << IntList{} << 20 << 1 << IntList{19};
        QTest::newRow("negative start")
            << -4 << 2 << IntList{} << false << IntList{} << 20 << 1 << IntList{0, 1, 2};
        QTest::newRow("mirrored canvas kept")
            << 0 << -1 << IntList{} << true << IntList{5, 6} << 8 << 0 << IntList{0, 1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("mirrored window dropped")
            << 0 << -1 << IntList{} << true << IntList{5, 6} << 8 << 1 << IntList{0, 1, 2, 3, 4, 7};
        QTest::newRow("mirrored view dropped")
            << 0 << -1 << IntList{} << true << IntList{5, 6} << 8 << 2 << IntList{0, 1, 2, 3, 4, 7};
        QTest::newRow("hide mirrored without any")
            << 0 << -1 << IntList{} << true << IntList{} << 3 << 2 << IntList{0, 1, 2};
        QTest::newRow("no frames") << 0 << 5 << IntList{} << false << IntList{} << 0 << 0 << IntList{};
    }
    void includedFrames() {
        QFETCH(int, trimStart);
        QFETCH(int, trimEnd);
        QFETCH(IntList, hidden);
        QFETCH(bool, hideMirrored);
        QFETCH(IntList, mirrored);
        QFETCH(int, count);
        QFETCH(int, stream);
        QFETCH(IntList, expected);
        TimelapseEdits e;
        e.trimStart = trimStart;
        e.trimEnd = trimEnd;
        e.hidden = QSet<int>(hidden.begin(), hidden.end());
        // Hiding mirrored frames is a setting of the cut, while the list of mirrored frames
        // belongs to the recording, so the two are passed separately.
        e.hideMirrored = hideMirrored;
        QCOMPARE(
            TimelapseEdits::includedFrames(e, count, QSet<int>(mirrored.begin(), mirrored.end()), stream),
            expected);
    }

    // isInCut takes the trims as they stand, where includedFrames would swap them. For one frame
    // it combines three rules: the trim range with both ends included, the hidden frames, and the
    // mirrored ones on streams that drop them.
    void cutClassification() {
        TimelapseEdits e;
        e.trimStart = 8;
        e.trimEnd = 3; // only a hand-edited file holds this: nothing is in the cut
        for (int i = 0; i < 20; ++i)
            QVERIFY(!e.isInCut(i, 20, StreamCanvas, {}));
        e = TimelapseEdits();
        e.trimStart = 2;
        e.trimEnd = 4;
        // Frame 3 lies inside the range 2 to 4, so being hidden is the one reason for it to be
        // out.
        e.hidden = {3};
        e.hideMirrored = true;
        const QSet<int> mirrored{4};
        QVERIFY(e.isInCut(2, 10, StreamView, mirrored));
        QVERIFY(!e.isInCut(3, 10, StreamCanvas, mirrored));
        QVERIFY(e.isInCut(4, 10, StreamCanvas, mirrored));
        // The same mirrored frame 4 is in the canvas cut and out of the window cut, and
        // isMirrorDropped names the reason for the second.
        QVERIFY(e.isMirrorDropped(4, StreamWindow, mirrored));
        QVERIFY(!e.isInCut(4, 10, StreamWindow, mirrored));
        QVERIFY(!e.isInCut(5, 10, StreamCanvas, mirrored));
    }

    void keptFrameCount() {
        TimelapseSession s;
        s.frames = 10;
        // Ten frames but no stream: nothing could be shown, so nothing is kept.
        QCOMPARE(s.keptFrameCount(), 0);
        s.streamCanvas = true;
        s.streamWindow = true;
        s.mirroredFrames = {1, 2};
        s.edits.hideMirrored = true;
        s.edits.hidden = {0};
        QCOMPARE(s.keptFrameCount(), 9); // the canvas keeps the mirrored frames
        s.streamCanvas = false;
        // With the window as the only stream, mirrored frames 1 and 2 drop out as well as the
        // hidden frame 0, and 10 becomes 7.
        QCOMPARE(s.keptFrameCount(), 7);
    }

    // Numbers are taken strictly: 2.5 and "3" are not whole JSON numbers and leave the default in
    // place. In the hidden list a text element becomes frame 0 instead of being skipped, and the
    // repeated 4 counts once, which gives 0 and 4.
    void editsRead_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("trimStart");
        QTest::addColumn<int>("trimEnd");
        QTest::addColumn<IntList>("hidden");
        QTest::addColumn<bool>("ok");
        QTest::newRow("fraction") << QByteArray(R"({"trim_start": 2.5, "trim_end": 9})") << 0 << 9
                                  << IntList{} << true;
        QTest::newRow("text number") << QByteArray(R"({"trim_start": "3"})") << 0 << -1 << IntList{} << true;
        QTest::newRow("hidden elements")
            << QByteArray(R"({"hidden": [4, "x", 4]})") << 0 << -1 << IntList{0, 4} << true;
        QTest::newRow("empty object") << QByteArray("{}") << 0 << -1 << IntList{} << false;
        QTest::newRow("not json") << QByteArray("trim") << 0 << -1 << IntList{} << false;
    }
    void editsRead() {
        QFETCH(QByteArray, text);
        QFETCH(int, trimStart);
        QFETCH(int, trimEnd);
        QFETCH(IntList, hidden);
        QFETCH(bool, ok);
        writeText(dir_->path() + "/edits.json", text);
        TimelapseEdits e;
        // A value unlike the default shows that read resets the object first, also in the rows
        // where it returns false.
        e.trimStart = 7; // read starts from the defaults
        QCOMPARE(TimelapseEdits::read(dir_->path(), e), ok);
        QCOMPARE(e.trimStart, trimStart);
        QCOMPARE(e.trimEnd, trimEnd);
        QCOMPARE(e.hidden, QSet<int>(hidden.begin(), hidden.end()));
    }

    void editsWriteAndReset() {
        const QString folder = dir_->path();
        TimelapseEdits e;
        e.trimStart = 2;
        e.trimEnd = 9;
        // Given out of order, since the file has to list them sorted and a set has no order of its
        // own.
        e.hidden = {7, 3, 5};
        e.hideMirrored = true;
        QVERIFY(TimelapseEdits::write(folder, e));
        const QByteArray bytes = readAll(folder + "/edits.json");
        // Line breaks show that the JSON is written indented and not on one line.
        QVERIFY(bytes.contains('\n'));
        const QJsonObject obj = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(obj.value("version").toInt(), 1);
        QCOMPARE(QJsonDocument(obj.value("hidden").toArray()).toJson(QJsonDocument::Compact),
                 QByteArray("[3,5,7]"));
        TimelapseEdits r;
        QVERIFY(TimelapseEdits::read(folder, r));
        QCOMPARE(r.trimStart, 2);
        QCOMPARE(r.trimEnd, 9);
        QCOMPARE(r.hidden, e.hidden);
        QVERIFY(r.hideMirrored);

        // A cut equal to the defaults needs no file, so writing it removes the one that is there.
        QVERIFY(TimelapseEdits::write(folder, TimelapseEdits()));
        QVERIFY(!QFile::exists(folder + "/edits.json"));
        QVERIFY(TimelapseEdits::write(folder, TimelapseEdits())); // no file: still fine
        QVERIFY(!TimelapseEdits::write(QString(), e));
        TimelapseSession s;
        s.edits.trimStart = 5;
        // The edits file is gone by now. Whether or not the folder loads as a session, a
        // successful load must not keep the trimStart of 5 that the object held before.
        QVERIFY(TimelapseSession::load(folder, s) == false || s.edits.isDefault());
    }

    // The browser's cut changes, applied one after another from the defaults; each row names
    // the changes and what the record holds after the last of them.
    void cutChanges_data() {
        // Each step is a word and a number. The expected "lastChanged" is the return value of the
        // last step alone, so a row that ends by repeating a value expects false even though
        // earlier steps changed something.
        QTest::addColumn<QStringList>("steps"); // "start 5", "end 3", "hide 4", "mirror 1", "reset"
        QTest::addColumn<int>("trimStart");
        QTest::addColumn<int>("trimEnd");
        QTest::addColumn<IntList>("hidden");
        QTest::addColumn<bool>("hideMirrored");
        QTest::addColumn<bool>("lastChanged");
        QTest::newRow("start") << QStringList{"start 5"} << 5 << -1 << IntList{} << false << true;
        QTest::newRow("end") << QStringList{"end 7"} << 0 << 7 << IntList{} << false << true;
        QTest::newRow("start then end")
            << QStringList{"start 2", "end 7"} << 2 << 7 << IntList{} << false << true;
        // The newest mark wins, and the other gives way when the two would cross. An end at 3
        // moves a start of 5 back to 0, and a start at 6 sets an end of 3 to -1. Equal marks are
        // allowed and keep a single frame.
        QTest::newRow("end below the start puts the start at 0")
            << QStringList{"start 5", "end 3"} << 0 << 3 << IntList{} << false << true;
        QTest::newRow("end on the start keeps it")
            << QStringList{"start 5", "end 5"} << 5 << 5 << IntList{} << false << true;
        QTest::newRow("start past the end clears the end")
            << QStringList{"end 3", "start 6"} << 6 << -1 << IntList{} << false << true;
        QTest::newRow("start on the end keeps it")
            << QStringList{"end 3", "start 3"} << 3 << 3 << IntList{} << false << true;
        QTest::newRow("same start again")
            << QStringList{"start 4", "start 4"} << 4 << -1 << IntList{} << false << false;
        QTest::newRow("hide") << QStringList{"hide 4", "hide 2"} << 0 << -1 << IntList{2, 4} << false << true;
        QTest::newRow("hide twice shows")
            << QStringList{"hide 4", "hide 4"} << 0 << -1 << IntList{} << false << true;
        QTest::newRow("mirror on") << QStringList{"mirror 1"} << 0 << -1 << IntList{} << true << true;
        QTest::newRow("mirror as it is") << QStringList{"mirror 0"} << 0 << -1 << IntList{} << false << false;
        QTest::newRow("reset") << QStringList{"start 2", "end 8", "hide 4", "mirror 1", "reset"} << 0 << -1
                               << IntList{} << false << true;
        QTest::newRow("reset at the defaults")
            << QStringList{"reset"} << 0 << -1 << IntList{} << false << false;
    }
    void cutChanges() {
        QFETCH(QStringList, steps);
        QFETCH(int, trimStart);
        QFETCH(int, trimEnd);
        QFETCH(IntList, hidden);
        QFETCH(bool, hideMirrored);
        QFETCH(bool, lastChanged);
        TimelapseEdits e;
        bool changed = false;
        for (const QString& step : steps) {
            const QStringList parts = step.split(' ');
            // value(1) returns an empty string where there is no second word, as with "reset", and
            // that becomes 0; plain indexing would go past the end of the list.
            const int n = parts.value(1).toInt();
            if (parts[0] == "start")
                changed = e.startHere(n);
            else if (parts[0] == "end")
                changed = e.endHere(n);
            else if (parts[0] == "hide")
                changed = e.toggleHidden(n);
            else if (parts[0] == "mirror")
                changed = e.setHideMirrored(n != 0);
            else
                changed = e.reset();
        }
        QCOMPARE(e.trimStart, trimStart);
        QCOMPARE(e.trimEnd, trimEnd);
        QCOMPARE(e.hidden, QSet<int>(hidden.begin(), hidden.end()));
        QCOMPARE(e.hideMirrored, hideMirrored);
        QCOMPARE(changed, lastChanged);
    }

    // Undoing every change, by hand or with reset, leaves no edits file behind.
    void cutChangesUndoneLeaveNoFile() {
        const QString folder = dir_->path();
        TimelapseEdits e;
        e.startHere(3);
        e.toggleHidden(5);
        QVERIFY(TimelapseEdits::write(folder, e));
        QVERIFY(QFile::exists(folder + "/edits.json"));
        // Start 0 is the default and a second toggle shows frame 5 again, so the record equals the
        // defaults although no reset was called.
        e.startHere(0);
        e.toggleHidden(5);
        QVERIFY(TimelapseEdits::write(folder, e));
        QVERIFY(!QFile::exists(folder + "/edits.json"));
        // Makes a second cut, so that the file exists again and its removal can be laid to reset.
        e.endHere(4);
        e.setHideMirrored(true);
        QVERIFY(TimelapseEdits::write(folder, e));
        QVERIFY(e.reset());
        QVERIFY(TimelapseEdits::write(folder, e));
        QVERIFY(!QFile::exists(folder + "/edits.json"));
        TimelapseEdits r;
        // With no file there to read, the 9 must still give way to the default; the return value
        // does not matter here.
        r.trimStart = 9;
        TimelapseEdits::read(folder, r);
        QVERIFY(r.isDefault());
    }

    // Removing a recording takes the files it wrote and nothing else: a folder that also holds
    // a video (or anything) stays with it, an emptied one goes.
    void sessionRemovalKeepsOtherFiles_data() {
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<bool>("folderStays");
        QTest::newRow("only the session") << QStringList{} << false;
        QTest::newRow("an exported video") << QStringList{"export.mp4"} << true;
        QTest::newRow("a sub-folder") << QStringList{"notes/"} << true;
        // Each name misses the pattern in one point: five digits instead of six, a stream that
        // does not exist, and another file type. None of them may be deleted.
        QTest::newRow("near frame names")
            << QStringList{"frame_00001_canvas.jpg", "frame_000001_other.jpg", "frame_000001_canvas.png"}
            << true;
    }
    void sessionRemovalKeepsOtherFiles() {
        QFETCH(QStringList, other);
        QFETCH(bool, folderStays);
        const QString folder = dir_->path() + "/session";
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < 3; ++i)
            for (const char* stream : {"canvas", "window", "view"})
                touchFrame(folder, i, stream);
        touchFrame(folder, 1234567, "canvas"); // a long session's seven digits
        writeText(TimelapseSession::framePath(folder, 3, "view") + ".part", "x");
        writeText(folder + "/session.json", "{}");
        writeText(folder + "/edits.json", "{}");
        for (const QString& name : other) {
            if (name.endsWith('/'))
                QVERIFY(QDir().mkpath(folder + '/' + name));
            else
                writeText(folder + '/' + name, "keep");
        }
        QVERIFY(hasTimelapseFrameFiles(folder));
        // Nine frames, the one with seven digits, the unfinished ".part" file, and the two JSON
        // files make 13; the other files in the folder are not among them.
        QCOMPARE(timelapseSessionOwnFiles(folder).size(), 3 * 3 + 1 + 1 + 2);

        // Leaving other files in place is no failure: the call returns true whether or not the
        // folder itself could go.
        QVERIFY(removeTimelapseSessionFiles(folder));
        QCOMPARE(QFileInfo(folder).isDir(), folderStays);
        if (folderStays) {
            QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            QStringList want = other;
            // The slash marks a folder in the test's data, but entryList gives bare names, so it
            // is cut off before the comparison.
            for (QString& w : want)
                if (w.endsWith('/'))
                    w.chop(1);
            left.sort();
            want.sort();
            QCOMPARE(left, want);
            QVERIFY(!hasTimelapseFrameFiles(folder));
        }
    }

    // A session file that cannot go is a failure, and so is an emptied folder that cannot; the
    // removal runs in a child without root's rights, over folders it may not write.
    void sessionRemovalReportsFailure_data() {
        // Deleting an entry needs write permission on the directory that holds it. A read-only
        // session folder therefore protects the files in it, while a read-only parent protects
        // just the folder after its files are gone. Both must be reported as failures.
        QTest::addColumn<bool>("lockSession"); // the session folder itself is read-only
        QTest::addColumn<bool>("ok");
        QTest::newRow("files locked") << true << false;
        QTest::newRow("folder locked in its parent") << false << false;
    }
    void sessionRemovalReportsFailure() {
        QFETCH(bool, lockSession);
        QFETCH(bool, ok);
        const QString parent = dir_->path() + "/parent";
        const QString folder = parent + "/locked";
        QVERIFY(QDir().mkpath(folder));
        touchFrame(folder, 0, "canvas");
        writeText(folder + "/session.json", "{}");
        const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                         QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                         QFile::ExeOther;
        const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                              QFile::ReadOther | QFile::ExeOther;
        // A QTemporaryDir is open to its owner alone, so the child running as another user could
        // not even reach the folders below without this.
        QVERIFY(QFile::setPermissions(dir_->path(), all));
        QVERIFY(QFile::setPermissions(parent, lockSession ? all : readOnly));
        QVERIFY(QFile::setPermissions(folder, lockSession ? readOnly : all));
        // The child answers 1 for a removal that succeeded and 0 for one that failed, which leaves
        // -1 to say that it could not be run.
        const int result = runWithoutRoot([&] { return removeTimelapseSessionFiles(folder) ? 1 : 0; });
        // Permissions are restored before the first check that could leave the test, so the
        // temporary folder can still be deleted.
        QFile::setPermissions(parent, all);
        QFile::setPermissions(folder, all);
        if (result < 0)
            QSKIP("no unprivileged user to run the removal as");
        // Both rows expect false, so what was left on disk, checked next, is what tells the two
        // cases apart.
        QCOMPARE(result == 1, ok);
        // Locked files stay; a locked parent only keeps the emptied folder.
        QCOMPARE(QFile::exists(TimelapseSession::framePath(folder, 0, "canvas")), lockSession);
        QVERIFY(QFileInfo(folder).isDir());
    }

    // A write cut short must keep both the manifest (whose doc_path lets a reopened painting
    // continue) and the user's cut.
    void tornWritesKeepPreviousFiles() {
        // First stores a small, valid manifest and cut, then tries to replace both with larger
        // ones that cannot be written in full, and compares the files byte for byte.
        TimelapseSession s;
        s.folder = dir_->path() + "/torn";
        QVERIFY(QDir().mkpath(s.folder));
        s.docPath = "/p/Keep.wip";
        s.streamCanvas = true;
        s.frames = 3;
        s.edits.trimStart = 1;
        QVERIFY(s.writeManifest());
        QVERIFY(TimelapseEdits::write(s.folder, s.edits));
        const QByteArray manifest = readAll(s.folder + "/session.json");
        const QByteArray edits = readAll(s.folder + "/edits.json");

        for (int i = 0; i < 400; ++i) {
            // Even numbers alone: no two are neighbours, so they cannot be joined into a range and
            // the 400 entries make both texts long.
            s.mirroredFrames.insert(i * 2);
            s.edits.hidden.insert(i * 2);
        }
        {
            // The limit lies 16 bytes above the larger of the old files, far less than the new
            // texts need, so both writes fail part way. The inner block ends the limit before the
            // files are examined.
            FileSizeLimit limit(qMax(manifest.size(), edits.size()) + 16);
            QVERIFY(!s.writeManifest());
            QVERIFY(!TimelapseEdits::write(s.folder, s.edits));
        }
        QCOMPARE(readAll(s.folder + "/session.json"), manifest);
        QCOMPARE(readAll(s.folder + "/edits.json"), edits);
        QCOMPARE(QDir(s.folder).entryList(QDir::Files).size(), 2); // no temporary left behind
    }

    // Each range is capped, and the text as a whole is bounded too: nothing is expanded from a
    // list that names more frames in all than a session can hold.
    void frameListTotal_data() {
        // Frames are added up across parts: "0-4,10-14" is 5 + 5 = 10 and just fits, and "10-15"
        // makes it 11, so the whole list is refused. Parts that are dropped anyway add nothing, so
        // "x,5-2,1-6000000,4-,7" counts as one frame.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxFrames");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("count");
        QTest::newRow("at the total") << "0-4,10-14" << 10 << true << 10;
        QTest::newRow("one past the total") << "0-4,10-15" << 10 << false << 0;
        QTest::newRow("lone frames count") << "1,2,3" << 2 << false << 0;
        QTest::newRow("ignored parts count nothing") << "x,5-2,1-6000000,4-,7" << 1 << true << 1;
    }
    void frameListTotal() {
        QFETCH(QString, text);
        QFETCH(int, maxFrames);
        QFETCH(bool, ok);
        QFETCH(int, count);
        // The 99 must be gone afterwards in every row: the output is replaced, and after a refusal
        // it is empty and not half filled.
        QSet<int> out{99};
        QCOMPARE(parseFrameList(text, maxFrames, out), ok);
        QCOMPARE(int(out.size()), count);
    }

    // A manifest past one limit is refused whole with one log line; the folder still loads from
    // its frame files (so the painting opens without the recording's manifest), and the file is
    // left as it was.
    void manifestLimits_data() {
        // The last column is the text the warning must contain, empty where no warning is due.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("logged");
        const QString doc = "/p/crafted.wip";
        QTest::newRow("whole") << wholeManifest(doc, 3) << true << QString();
        QTest::newRow("mirrored ranges past the frames a session holds")
            << craftedMirroredManifest(doc) << false << "names more than 5000000 frames";
        // One frame more than a session may hold, so that the limit itself is tested and not just
        // a huge number.
        QTest::newRow("frame count past what a session holds")
            << wholeManifest(doc, kMaxSessionFrames + 1) << false << "names more than 5000000 frames";
        // 4 MiB is 4194304 bytes. A file of exactly that size is read, and one byte more is
        // refused.
        QTest::newRow("at the size limit")
            << paddedTo(wholeManifest(doc, 3), qint64(4) << 20) << true << QString();
        QTest::newRow("one byte past the size limit")
            << paddedTo(wholeManifest(doc, 3), (qint64(4) << 20) + 1) << false << "is larger than 4 MiB";
    }
    void manifestLimits() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QString, logged);
        const QString folder = root_ + "/limits";
        QVERIFY(QDir().mkpath(folder));
        // Placed under the root, so that findRecordedSession below can come across it too.
        writeText(folder + "/session.json", text);
        for (int f = 0; f < 3; ++f)
            touchFrame(folder, f, "canvas");
        if (!ok)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged)));
        // Reads the manifest directly first, then through load and findRecordedSession. Each
        // refused reading logs its own line, and an ignoreMessage covers one line, so one is set
        // before each call; a line that does not come fails the test.
        TimelapseSession s;
        QCOMPARE(TimelapseSession::readManifest(folder, s), ok);
        if (ok) {
            QCOMPARE(s.docPath, QString("/p/crafted.wip"));
            QCOMPARE(s.mirroredFrames, QSet<int>({0, 1}));
        } else {
            // A refusal leaves nothing of the list in the object, not even the ranges that came
            // before the limit.
            QVERIFY(s.mirroredFrames.isEmpty());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged)));
            QVERIFY(TimelapseSession::load(folder, s)); // from the frame files
            QVERIFY(s.docPath.isEmpty());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged)));
            // The path matches this manifest, so it is read in full and then refused, and the
            // search ends with no session.
            QVERIFY(findRecordedSession("/p/crafted.wip").folder.isEmpty());
        }
        // Refusing a manifest must not rewrite or delete it, even after load has rebuilt the
        // session from the frames.
        QCOMPARE(readAll(folder + "/session.json"), text);
    }

    void editsLimits_data() {
        // The trims are bounded as well as the hidden list, since a cut names every frame between
        // them: the row with trim_end 1000000000 would otherwise stand for a billion frames.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("logged");
        const QByteArray whole = R"({"version": 1, "trim_start": 1, "trim_end": 2, "hidden": [1]})";
        QTest::newRow("whole") << whole << true << QString();
        QTest::newRow("a billion-frame cut")
            << QByteArray(R"({"version": 1, "trim_start": 1, "trim_end": 1000000000, "hidden": [1]})")
            << false << "names more than 5000000 frames";
        // The end of 2 is within bounds, so the start of 5000001 alone has to cause the refusal.
        QTest::newRow("cut starting past what a session holds")
            << QByteArray(R"({"version": 1, "trim_start": 5000001, "trim_end": 2, "hidden": [1]})") << false
            << "names more than 5000000 frames";
        QTest::newRow("one byte past the size limit")
            << paddedTo(whole, (qint64(4) << 20) + 1) << false << "is larger than 4 MiB";
    }
    void editsLimits() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QString, logged);
        writeText(dir_->path() + "/edits.json", text);
        if (!ok)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged)));
        TimelapseEdits e;
        QCOMPARE(TimelapseEdits::read(dir_->path(), e), ok);
        // A refused file leaves the whole cut at its defaults. The accepted one has a start of 1,
        // so it can never pass for the default.
        QCOMPARE(e.isDefault(), !ok);
        if (ok)
            QCOMPARE(e.trimEnd, 2);
        QCOMPARE(readAll(dir_->path() + "/edits.json"), text);
    }

    // The painting's own session is found among others by the document path its manifest keeps,
    // and comes back with the frames on its disk counted; a crafted session of another painting
    // beside it is neither read whole nor in the way.
    void findsOwnSessionAmongCraftedOnes() {
        // The crafted session lies in the same root as the wanted one, so the search has to get
        // past it.
        const QString other = root_ + "/2024-01-01_000000_other";
        QVERIFY(QDir().mkpath(other));
        writeText(other + "/session.json", craftedMirroredManifest("/p/other.wip"));
        touchFrame(other, 0, "canvas");
        TimelapseSession own;
        own.folder = root_ + "/2024-01-02_000000_mine";
        QVERIFY(QDir().mkpath(own.folder));
        own.docPath = "/p/mine.wip";
        own.frames = 40; // the manifest's claim; the disk holds 4
        own.streamCanvas = true;
        own.mirroredFrames = {1, 2};
        own.edits.trimStart = 1;
        QVERIFY(own.writeManifest());
        // The cut is stored in a file of its own, and the check of trimStart at the end shows that
        // the search reads it along with the manifest.
        QVERIFY(TimelapseEdits::write(own.folder, own.edits));
        for (int f = 0; f < 4; ++f)
            touchFrame(own.folder, f, "canvas");
        // The other painting's session is never read whole: it would be refused, with its line.
        QTest::failOnWarning(QRegularExpression("names more than"));
        const TimelapseSession found = findRecordedSession("/p/mine.wip");
        // The folder comes back as an absolute path, so the expected one is made absolute before
        // the two are compared.
        QCOMPARE(found.folder, QFileInfo(own.folder).absoluteFilePath());
        QCOMPARE(found.frames, 4);
        QCOMPARE(found.mirroredFrames, own.mirroredFrames);
        QCOMPARE(found.edits.trimStart, 1);
    }

private:
    // Created once for the whole run, while the folder below is new for each test.
    std::unique_ptr<vesk::test::ScopedSettingsStore> settings_;
    std::unique_ptr<QTemporaryDir> dir_;
    // The frames directory in the settings. Sessions meant to be listed or found go in here, and
    // others go straight into dir_.
    QString root_;
};

QTEST_MAIN(TestTimelapseSession)
#include "test_timelapse_session.moc"
