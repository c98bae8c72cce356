// Finding ffmpeg and asking it what it can do: the resolution order, every reason the probe
// gives, the caches, the xfade check and the H.264 encoder choice. Small scripts stand in for
// ffmpeg where a behaviour has to be forced; Debian's ffmpeg answers the rest.

#include "document/private_temp_folder.h"
#include "fake_program.h"
#include "support/test_settings.h"
#include "timelapse/ffmpeg_location.h"
#include "timelapse/h264_encoder_choice.h"
#include "timelapse/timelapse_time_left.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using vesk::test::fileBytes;
using vesk::test::lineCount;
using vesk::test::WarningLog;
using vesk::test::writeScript;

namespace {

// Given to calls that meet a program which sleeps for 20 seconds, so that those tests end soon.
// They are long enough for a small script to start and answer.
const FfmpegWaits kShortWaits{2000, 300, 2000};

// Sets PATH for one test and puts it back.
class ScopedPath {
public:
    // Replaces PATH completely, so a real ffmpeg on the machine cannot be found. Objects may be
    // nested: they are destroyed in reverse order, so the inner one puts back the outer one's
    // value before the outer one restores the original.
    explicit ScopedPath(const QByteArray& value) : saved_(qgetenv("PATH")) { qputenv("PATH", value); }
    ~ScopedPath() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

// The pattern includes this process's id, for example vesk_encprobe_4321_* for process 4321, so
// files from tests running at the same time are not counted.
QStringList probeFilesLeft() {
    return QDir(privateTempFolder())
        .entryList({QStringLiteral("vesk_encprobe_%1_*").arg(QCoreApplication::applicationPid())},
                   QDir::Files);
}

} // namespace

// Most tests write a small script, pass its path to the function under test and check the answer,
// the warnings and how often the script ran. Answers are cached by path, so data rows put their
// tag into the file name to get a file of their own; a shared name could return the answer of an
// earlier row.
class TestFfmpegLocation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void candidatesAndShippedPaths();
    void resolutionOrder();
    void probeReasons_data();
    void probeReasons();
    void probeWithoutPathOrPermission();
    void probeOfSilentProgram();
    void probeRunsOncePerUnchangedFile();
    void debianFfmpegPassesAndHasXfade();
    void xfadeNeedsTheWholeWord_data();
    void xfadeNeedsTheWholeWord();
    void encoderChoiceWithDebianFfmpeg();
    void encoderChoiceWhenEveryEncoderRefuses();
    void encoderProbeFailures_data();
    void encoderProbeFailures();
    void timeLeftText_data();
    void timeLeftText();

private:
    // The path is empty when the script cannot be written, and a probe then answers that no ffmpeg
    // was found, so the calling test fails on its reason. Names made from data tags can contain
    // spaces, so the paths are covered with blanks in them too.
    QString script(const QString& name, const QByteArray& body, bool executable = true) {
        const QString path = dir_.filePath(name);
        if (!writeScript(path, body, executable))
            return QString();
        return path;
    }

    vesk::test::ScopedSettingsStore store_;
    QTemporaryDir dir_;
    QString debianFfmpeg_;
};

void TestFfmpegLocation::initTestCase() {
    QVERIFY(dir_.isValid());
    // Looked up once, before any test replaces PATH. If it is missing, the failed check below
    // stops the whole run, as QtTest runs no test after a failed initTestCase().
    debianFfmpeg_ = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QVERIFY2(!debianFfmpeg_.isEmpty(), "Debian's ffmpeg package is needed (scripts/common.sh installs it)");
}

void TestFfmpegLocation::cleanup() {
    // Nothing a test placed among the candidates may reach the next one.
    const QString appDir = QCoreApplication::applicationDirPath();
    // The first candidate is a program called ffmpeg beside the test binary, and the next two lie
    // in a folder of that same name. Either may be there, so both the file and the folder are
    // removed; the call that does not fit simply fails. QtTest runs cleanup() after a failed test
    // too.
    QFile::remove(appDir + QStringLiteral("/ffmpeg"));
    QDir(appDir + QStringLiteral("/ffmpeg")).removeRecursively();
    QDir(ffmpegInstallDir()).removeRecursively();
}

void TestFfmpegLocation::candidatesAndShippedPaths() {
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The order is part of the check, since resolveFfmpegPath() takes the first candidate that
    // exists. The indexes used below depend on it as well: 3 is where the installer puts its file.
    const QStringList expected = {appDir + "/ffmpeg", appDir + "/ffmpeg/ffmpeg",
                                  appDir + "/ffmpeg/bin/ffmpeg", dataDir + "/ffmpeg/ffmpeg",
                                  dataDir + "/ffmpeg/bin/ffmpeg"};
    QCOMPARE(ffmpegCandidates(), expected);
    QCOMPARE(ffmpegInstallDir(), dataDir + "/ffmpeg");
    QCOMPARE(ffmpegInstallPath(), expected[3]);

    QVERIFY(!isShippedFfmpegPath(QString()));
    QVERIFY(isShippedFfmpegPath(expected[2]));
    // An upper-case copy of the path must still count as shipped, so the comparison ignores letter
    // case.
    QVERIFY(isShippedFfmpegPath(expected[4].toUpper()));
    QVERIFY(!isShippedFfmpegPath(debianFfmpeg_));
}

// Works from the weakest place to the strongest: PATH, the data folder's bin, the data folder
// itself, the program's folder and finally the configured path. Each new file has to win over
// those already there, so the steps cannot be reordered without losing what they show.
void TestFfmpegLocation::resolutionOrder() {
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QTemporaryDir pathDir;
    QVERIFY(writeScript(pathDir.filePath("ffmpeg"), "exit 0"));
    ScopedPath path(QFile::encodeName(pathDir.path()));

    QVERIFY(!ffmpegInstalled());
    QCOMPARE(resolveFfmpegPath(QString()), pathDir.filePath("ffmpeg"));
    // A folder or a missing file as the setting is passed over.
    QCOMPARE(resolveFfmpegPath(dir_.path()), pathDir.filePath("ffmpeg"));
    QCOMPARE(resolveFfmpegPath(dir_.filePath("gone")), pathDir.filePath("ffmpeg"));

    QVERIFY(QDir().mkpath(dataDir + "/ffmpeg/bin"));
    QVERIFY(writeScript(dataDir + "/ffmpeg/bin/ffmpeg", "exit 0"));
    QCOMPARE(resolveFfmpegPath(QString()), dataDir + "/ffmpeg/bin/ffmpeg");
    QVERIFY(writeScript(dataDir + "/ffmpeg/ffmpeg", "exit 0"));
    QVERIFY(ffmpegInstalled());
    QCOMPARE(resolveFfmpegPath(QString()), dataDir + "/ffmpeg/ffmpeg");
    QVERIFY(QDir().mkpath(appDir + "/ffmpeg/bin"));
    QVERIFY(writeScript(appDir + "/ffmpeg/bin/ffmpeg", "exit 0"));
    // By now the first candidate, ffmpeg beside the test binary, exists as a folder. It has to be
    // passed over for the file deeper inside it to be found.
    QCOMPARE(resolveFfmpegPath(QString()), appDir + "/ffmpeg/bin/ffmpeg");
    // Existence only: a file that will not run is still the configured one.
    const QString configured = script("configured", "exit 1", false);
    QCOMPARE(resolveFfmpegPath(configured), configured);

    QDir(appDir + "/ffmpeg").removeRecursively();
    QDir(dataDir + "/ffmpeg").removeRecursively();
    ScopedPath empty(QByteArray(""));
    QCOMPARE(resolveFfmpegPath(QString()), QString());
}

void TestFfmpegLocation::probeReasons_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("reason");
    const QByteArray longError(1000, 'e');
    QTest::newRow("version on stdout") << QByteArray("echo 'ffmpeg version 5.1'") << true << QString();
    QTest::newRow("version on stderr") << QByteArray("echo 'ffmpeg version 7.1' >&2") << true << QString();
    // The script exits with 0, but its capital letters do not match "ffmpeg version", so a clean
    // exit is not enough to be accepted.
    QTest::newRow("another tool") << QByteArray("echo 'FFmpeg Version 5'") << false
                                  << "it ran, but it is not ffmpeg(!?)";
    // The error text has two blanks on each side of 1000 letters, and the reason is exactly 300
    // letters. The blanks are therefore trimmed before the cut; cutting first would leave only
    // 298.
    QTest::newRow("error output cut")
        << "printf '  " + longError + "  ' >&2; exit 1" << false << QString(300, QLatin1Char('e'));
    QTest::newRow("exit code") << QByteArray("exit 3") << false << "it exited with code 0x00000003";
    // $$ is the shell's own process id, so the script kills itself with signal 11, and the reason
    // must name a crash instead of an exit code.
    QTest::newRow("crash") << QByteArray("kill -SEGV $$") << false << "it crashed (signal 11)";
    // The loader's message decides the reason here: it is quoted in full, and exit code 127 is not
    // mentioned.
    QTest::newRow("missing library")
        << QByteArray(
               "echo 'ffmpeg: error while loading shared libraries: libavdevice.so.59: cannot open' >&2; "
               "exit 127")
        << false
        << "a shared library it needs is missing (ffmpeg: error while loading shared libraries: "
           "libavdevice.so.59: cannot open)";
}

void TestFfmpegLocation::probeReasons() {
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, reason);
    const QString path = script(QStringLiteral("probe_%1").arg(QTest::currentDataTag()), body);
    WarningLog log;
    // A value no probe would return. On success the reason must come back empty, so this shows
    // that the function clears the string and does not just leave it alone.
    QString why = QStringLiteral("unset");
    QCOMPARE(probeFfmpeg(path, &why), ok);
    QCOMPARE(why, reason);
    // The exact line, with path and reason, has to be logged once for a failure and not at all for
    // a success.
    QCOMPARE(log.count(QStringLiteral("[timelapse] ffmpeg at %1 will not run - %2").arg(path, reason)),
             ok ? 0 : 1);
}

void TestFfmpegLocation::probeWithoutPathOrPermission() {
    WarningLog log;
    QString why;
    QVERIFY(!probeFfmpeg(QString(), &why));
    QCOMPARE(why, QStringLiteral("no ffmpeg was found"));
    // Having no path at all is an ordinary state, so it gives a reason but no warning.
    QCOMPARE(log.warnings().size(), 0);

    // Without any execute bit the system refuses to start the file, even for root. The part in
    // brackets is the system's own wording, so only the piece that matters is compared.
    const QString path = script("not_executable", "echo 'ffmpeg version 1'", false);
    QVERIFY(!probeFfmpeg(path, &why));
    QVERIFY2(why.startsWith(QLatin1String("the system would not start it (")) && why.endsWith(')'),
             qPrintable(why));
    QVERIFY2(why.contains(QLatin1String("Permission denied")), qPrintable(why));
}

void TestFfmpegLocation::probeOfSilentProgram() {
    const QString path = script("silent", "exec sleep 20");
    QString why;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!probeFfmpeg(path, &why, kShortWaits));
    QCOMPARE(why, QStringLiteral("it started but never answered"));
    // Ten seconds lie well above the short waits, which add up to 4.3 seconds, and well below the
    // script's 20, so passing means that the probe gave up and did not wait for the script to end.
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(!ffmpegHasXfade(path, kShortWaits));
}

void TestFfmpegLocation::probeRunsOncePerUnchangedFile() {
    const QString count = dir_.filePath("runs");
    // Adds a line to the count file on each run, which is how the test tells a cached answer from
    // a new one. The output lacks the version text, so the first answer is a failure, and failures
    // have to be cached too.
    const QByteArray body = "echo run >> '" + QFile::encodeName(count) + "'; echo 'not it'";
    const QString path = script("counted", body);
    WarningLog log;
    QString first, second;
    QVERIFY(!probeFfmpeg(path, &first));
    QVERIFY(!probeFfmpeg(path, &second));
    QCOMPARE(lineCount(count), 1);
    QCOMPARE(second, first);
    QCOMPARE(log.count(QStringLiteral("will not run")), 1);

    // Another size (and time) is another file to the cache.
    QVERIFY(writeScript(path, body + "\necho 'ffmpeg version 2'"));
    QVERIFY(probeFfmpeg(path, &second));
    // second still held the earlier failure text, so an empty string here means that the new
    // success has cleared it.
    QCOMPARE(second, QString());
    QCOMPARE(lineCount(count), 2);
    QVERIFY(probeFfmpeg(path));
    QCOMPARE(lineCount(count), 2);
}

void TestFfmpegLocation::debianFfmpegPassesAndHasXfade() {
    QString why = QStringLiteral("unset");
    QVERIFY2(probeFfmpeg(debianFfmpeg_, &why), qPrintable(why));
    QCOMPARE(why, QString());
    QVERIFY(ffmpegHasXfade(debianFfmpeg_));
}

void TestFfmpegLocation::xfadeNeedsTheWholeWord_data() {
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<bool>("has");
    QTest::newRow("listed") << QByteArray(" ... xfade            VV->V      Cross fade") << true;
    // The name must have a blank on both sides. This row breaks the rule after the word and the
    // next row breaks it before, so a plain search for "xfade" would accept both wrongly.
    QTest::newRow("longer word") << QByteArray(" ... xfade_opencl     VV->V      Cross fade") << false;
    QTest::newRow("no space before") << QByteArray(" ...xfade VV->V") << false;
    QTest::newRow("not listed") << QByteArray(" ... fade             V->V       Fade in/out") << false;
}

void TestFfmpegLocation::xfadeNeedsTheWholeWord() {
    QFETCH(QByteArray, listing);
    QFETCH(bool, has);
    const QString count = dir_.filePath(QStringLiteral("xfade_runs_%1").arg(QTest::currentDataTag()));
    const QString path = script(QStringLiteral("xfade_%1").arg(QTest::currentDataTag()),
                                "echo run >> '" + QFile::encodeName(count) + "'; echo '" + listing + "'");
    WarningLog log;
    QCOMPARE(ffmpegHasXfade(path), has);
    QCOMPARE(log.count(QStringLiteral("has no xfade filter - the intro will cut rather than fade")),
             has ? 0 : 1);
    // Kept per path until the program ends, even when the file changes.
    QVERIFY(writeScript(path, has ? "exit 1" : "echo ' xfade '"));
    QCOMPARE(ffmpegHasXfade(path), has);
    QCOMPARE(lineCount(count), 1);
    QVERIFY(!ffmpegHasXfade(QString()));
}

// Expects the three hardware encoders to fail and libx264 to work, so it depends on the machine:
// with a working hardware encoder the choice would end earlier. tried lists the failures only,
// which is why it has three entries and none for libx264.
void TestFfmpegLocation::encoderChoiceWithDebianFfmpeg() {
    QStringList tried;
    const EncoderChoice choice = chooseH264Encoder(debianFfmpeg_, 64, 48, &tried);
    QCOMPARE(choice.encoder, QStringLiteral("libx264"));
    QCOMPARE(choice.args, (QStringList{"-crf", "18"}));
    QCOMPARE(tried, choice.tried);
    QCOMPARE(tried.size(), 3);
    QVERIFY(tried[0].startsWith(QLatin1String("h264_nvenc: ")));
    QVERIFY(tried[1].startsWith(QLatin1String("h264_amf: ")));
    QVERIFY(tried[2].startsWith(QLatin1String("h264_qsv: ")));
    // The longest prefix, "h264_nvenc: ", has 12 characters, so a longer entry has a reason after
    // the name.
    for (const QString& entry : tried)
        QVERIFY2(entry.size() > 12, qPrintable(entry));
    QCOMPARE(probeFilesLeft(), QStringList());
}

void TestFfmpegLocation::encoderChoiceWhenEveryEncoderRefuses() {
    const QString runs = dir_.filePath("encoder_runs");
    // Writes its arguments as one line per run, so the same file gives both the number of attempts
    // and the size that was asked for. The three blanks in the error text have to be reduced to
    // one in the reported reason.
    const QString path = script("refuses", "echo \"$@\" >> '" + QFile::encodeName(runs) +
                                               "'; echo 'Unknown   encoder' >&2; exit 1");
    WarningLog log;
    QStringList tried;
    const EncoderChoice choice = chooseH264Encoder(path, -1, -1, &tried);
    QCOMPARE(choice.encoder, QString());
    // The order in which the encoders are tried. Each entry must match by position, so changing
    // the preference in the code means changing this list.
    const QStringList names = {"h264_nvenc", "h264_amf", "h264_qsv", "libx264", "h264_mf"};
    QCOMPARE(tried.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(tried[i], names[i] + QStringLiteral(": Unknown encoder"));
    QCOMPARE(lineCount(runs), 5);
    // The undetermined size was tried as 1280 x 720.
    QVERIFY(fileBytes(runs).contains("testsrc=size=1280x720:rate=25:d=1"));
    const QStringList warnings = log.warnings();
    // One headline with the size and the path, followed by one line for each of the five encoders.
    QCOMPARE(warnings.size(), 6);
    QCOMPARE(warnings[0], QStringLiteral("[timelapse] no usable h264 encoder at 1280x720 using ") + path);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(warnings[i + 1], QStringLiteral("[timelapse]    ") + tried[i]);

    // Cached under the size it was tried at, failure and all.
    QStringList again;
    // The first call passed -1 x -1 and this one passes 1280 x 720, yet no further run or warning
    // may follow. The size is therefore settled before the cache is asked, and the list of
    // failures is kept with the choice.
    const EncoderChoice cached = chooseH264Encoder(path, 1280, 720, &again);
    QCOMPARE(cached.encoder, QString());
    QCOMPARE(again, tried);
    QCOMPARE(lineCount(runs), 5);
    QCOMPARE(log.warnings().size(), 6);
    QCOMPARE(probeFilesLeft(), QStringList());
}

void TestFfmpegLocation::encoderProbeFailures_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");
    // Exit code 0 is not taken as proof: the script writes nothing to the output file, and the
    // probe has to notice.
    QTest::newRow("empty file") << QByteArray("exit 0") << "succeeded but wrote an empty file";
    QTest::newRow("exit code") << QByteArray("exit 2") << "exit code 0x00000002";
    // In whole seconds a wait of 300 ms comes to 0, which is the number in the text.
    QTest::newRow("timeout") << QByteArray("exec sleep 20") << "timed out after 0s";
    // The loop leaves the last argument in last, which is the output file on the encoder's command
    // line. An empty reason marks this as the one row that has to succeed.
    QTest::newRow("written") << QByteArray("for a; do last=$a; done; echo data > \"$last\"") << QString();
}

void TestFfmpegLocation::encoderProbeFailures() {
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    const QString path = script(QStringLiteral("encoder_%1").arg(QTest::currentDataTag()), body);
    QString why = QStringLiteral("unset");
    QCOMPARE(probeH264Encoder(path, "libx264", {"-crf", "18"}, 64, 48, &why, kShortWaits), reason.isEmpty());
    QCOMPARE(why, reason);
    // The temporary output must be gone after each outcome, including a timeout, where the encoder
    // was stopped before it could finish.
    QCOMPARE(probeFilesLeft(), QStringList());
}

void TestFfmpegLocation::timeLeftText_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text");
    // The time left is elapsed x (100 - percent) / percent: 40 s at 50 percent leaves 40 s, and in
    // the next row 20 s at 10 percent leaves 180 s, shown as 3 min.
    QTest::newRow("seconds") << 50 << qint64(40000) << "canvas stream (1 of 1) - frame 5 of 10"
                             << "canvas stream (1 of 1) - frame 5 of 10   -   about 40s left";
    QTest::newRow("minutes") << 10 << qint64(20000) << "x"
                             << "x   -   about 3 min left";
    // Without a detail the separator goes too, so the text does not start with a dash.
    QTest::newRow("no detail") << 50 << qint64(40000) << ""
                               << "about 40s left";
    // The same sum would give 20 x 96 / 4 = 480 s, or 8 min, but at 4 percent the estimate is held
    // back and the detail stays as it was.
    QTest::newRow("too early") << 4 << qint64(20000) << "x"
                               << "x";
    QTest::newRow("no time yet") << 50 << qint64(0) << "x"
                                 << "x";
    // 50 s at 99 percent leaves about 505 ms, less than one whole second, so nothing is added
    // instead of "about 0s left".
    QTest::newRow("rounds to nothing") << 99 << qint64(50000) << "x"
                                       << "x";
}

void TestFfmpegLocation::timeLeftText() {
    QFETCH(int, percent);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, detail);
    QFETCH(QString, text);
    QCOMPARE(timelapseTimeLeftText(percent, detail, elapsedMs), text);
}

// Creates a QCoreApplication and needs no display. The tests rely on that object for the folder of
// the test binary and for the process id.
QTEST_GUILESS_MAIN(TestFfmpegLocation)
#include "test_ffmpeg_location.moc"
