// The ffmpeg installer against HTTPS (and one plain HTTP) servers this test starts on
// 127.0.0.1, with real .tar.xz archives made by tar here, and scripts standing in for tar
// where it has to fail.

#include "document/private_temp_folder.h"
#include "fake_program.h"
#include "support/file_size_limit.h"
#include "support/test_settings.h"
#include "timelapse/ffmpeg_location.h"
#include "timelapse/net/ffmpeg_installer.h"
#include "update/local_http_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>

using namespace vesk;
using vesk::test::fileBytes;
using vesk::test::lineCount;
using vesk::test::LocalHttpServer;
using vesk::test::writeScript;

namespace {

// installOld() writes these bytes to the install path, and tests whose run fails or is cancelled
// compare the file with them afterwards, so a partial or early replacement shows up. The archive's
// script prints 7.1-test instead, which tells the two apart after a successful install.
const QByteArray kOldFfmpeg = "#!/bin/sh\necho 'ffmpeg version old'\n";

// toHex() gives lower-case digits, so a test that wants the other letter case has to convert the
// result itself.
QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Looks in the private temp folder and in the general one, so a download folder is found in either
// place. Only bare names come back, and one name may appear twice if both paths lead to the same
// folder, which does no harm because callers only look names up or expect an empty list.
QStringList downloadFolders() {
    QStringList left = QDir(privateTempFolder()).entryList({"vesk_ffmpeg_*"}, QDir::Dirs);
    left += QDir(QDir::tempPath()).entryList({"vesk_ffmpeg_*"}, QDir::Dirs);
    return left;
}

// A test counts only the download folders that were not there when it began.
QStringList foldersAtStart;

// Needs the snapshot that init() takes. Tests compare the result with an empty list instead of a
// count, so a failure prints the names of the folders that stayed.
QStringList downloadFoldersLeft() {
    QStringList left;
    for (const QString& name : downloadFolders())
        if (!foldersAtStart.contains(name))
            left << name;
    return left;
}

// What one run reported. If the wait times out, reports stays 0 and ok stays false, so tests check
// reports == 1 as well; a false ok alone would not tell a refusal from a run that never ended.
struct Run {
    int reports = 0;
    bool ok = false;
    QString error;
    QList<QPair<int, QString>> progress;
};

// Starts the installer and waits for its one report.
Run runInstaller(FfmpegInstaller& installer, int timeoutMs = 30000) {
    // Both spies must be connected before start(), because the installer may report inside that
    // call, as nothingPinnedFailsAtOnce() expects it to do.
    QSignalSpy finished(&installer, &FfmpegInstaller::finished);
    QSignalSpy progress(&installer, &FfmpegInstaller::progress);
    installer.start();
    // QSignalSpy::wait() waits for a further signal, so calling it after the report has already
    // arrived would sit out the whole timeout.
    if (finished.isEmpty())
        finished.wait(timeoutMs);
    QTest::qWait(20); // a second report would come from the event loop
    Run run;
    run.reports = int(finished.count());
    // The result is taken from the first report; a second one changes only the count, which the
    // tests then reject.
    if (!finished.isEmpty()) {
        run.ok = finished.first().at(0).toBool();
        run.error = finished.first().at(1).toString();
    }
    for (const QList<QVariant>& row : progress)
        run.progress.append({row.at(0).toInt(), row.at(1).toString()});
    return run;
}

// PATH with one folder in front, for one test.
class PathPrefix {
public:
    explicit PathPrefix(const QString& folder) : saved_(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(folder) + ":" + saved_);
    }
    ~PathPrefix() { qputenv("PATH", saved_); }

private:
    // The value put back when the object goes out of scope, which also happens when a failed
    // QVERIFY or QCOMPARE returns early from the test.
    QByteArray saved_;
};

} // namespace

// The tests share one HTTPS server and one good archive, both set up in initTestCase(). Tests that
// need a different response serve it under a path of their own, so they leave /ffmpeg.tar.xz as it
// is. The usual course is to serve a response, call prepare(), call runInstaller(), and then check
// the report, the installed file and the leftover folders.
class TestFfmpegInstaller : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void nothingPinnedFailsAtOnce();
    void installsTheArchive();
    void changedByteIsRejectedBeforeTar();
    void progressWithoutContentLength();
    void redirectToPlainHttpIsRefused();
    void droppedConnection();
    void failingWriteIsTheSpaceText();
    void unpackFailuresKeepTheOldFfmpeg_data();
    void unpackFailuresKeepTheOldFfmpeg();
    void cancelBeforeStart();
    void cancelDuringDownload();

private:
    // A .tar.xz with member (under one top folder) holding an ffmpeg that answers its version.
    QByteArray makeArchive(const QString& member) {
        // The folder and everything in it go away when this function returns, so the finished
        // archive is handed back as bytes and not as a path.
        QTemporaryDir root;
        // With member "bin/ffmpeg" the program lies at ffmpeg-7.1-linux64-lgpl/bin/ffmpeg; with
        // plain "ffmpeg" it lies directly under the top folder, which is how the test for a
        // missing bin folder gets its archive.
        const QString file = root.filePath("ffmpeg-7.1-linux64-lgpl/" + member);
        QDir().mkpath(QFileInfo(file).path());
        writeScript(file, "echo 'ffmpeg version 7.1-test'");
        // A second file in the archive lets installsTheArchive() show that nothing except ffmpeg
        // is copied to the install folder.
        QDir().mkpath(root.filePath("ffmpeg-7.1-linux64-lgpl/doc"));
        writeScript(root.filePath("ffmpeg-7.1-linux64-lgpl/doc/README"), "readme");
        QProcess tar;
        tar.start("tar", {"-cJf", root.filePath("a.tar.xz"), "-C", root.path(), "ffmpeg-7.1-linux64-lgpl"});
        // QVERIFY cannot be used in a function that returns a value, so a failure is only logged
        // here. When tar made no archive the result is an empty array, which the size check in
        // initTestCase() catches for the shared one.
        if (!tar.waitForFinished(30000) || tar.exitCode() != 0)
            qWarning("tar could not make the test archive: %s", tar.readAllStandardError().constData());
        return fileBytes(root.filePath("a.tar.xz"));
    }
    // Puts an earlier installation in place. The file gets no execute permission, as the tests
    // only compare its bytes and never run it.
    void installOld() {
        QDir().mkpath(ffmpegInstallDir());
        QFile f(ffmpegInstallPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kOldFfmpeg);
    }
    // Has to be called before start(). The local server's certificate is handed over so that the
    // HTTPS connection to it can be verified, and digest is what the installer must find in the
    // download, which lets a test pass one that does not match.
    void prepare(FfmpegInstaller& installer, const QString& path, const QString& digest) {
        installer.setSource({tls_.url(path), digest});
        installer.setTrustedCertificates({tls_.certificate()});
    }

    vesk::test::ScopedSettingsStore store_;
    // Holds the folder that TMPDIR names from initTestCase() on, so it has to exist for as long as
    // any test downloads.
    QTemporaryDir dir_;
    LocalHttpServer tls_;
    QByteArray archive_;
};

void TestFfmpegInstaller::initTestCase() {
    QVERIFY(dir_.isValid());
    // Other tests run installers at the same time: this process downloads into a temporary
    // folder of its own, so a folder they have open is never counted as one left behind here.
    const QString ownTemp = dir_.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(ownTemp));
    qputenv("TMPDIR", QFile::encodeName(ownTemp));
    // Confirms that Qt has picked up the new TMPDIR; otherwise the downloads and the leftover
    // check would use the shared temp folder after all.
    QCOMPARE(QDir::tempPath(), ownTemp);
    QVERIFY2(tls_.listenTls(), qPrintable(tls_.error()));
    archive_ = makeArchive("bin/ffmpeg");
    // Tells a real archive from the empty or tiny result of a failed tar, before the tests start
    // to depend on it.
    QVERIFY(archive_.size() > 100);
    LocalHttpServer::Response response;
    response.body = archive_;
    tls_.serve("/ffmpeg.tar.xz", response);
}

// Runs before each test and before each data row, so a test starts without an installed ffmpeg
// unless it calls installOld(), and folders left by an earlier failure are not counted against it.
void TestFfmpegInstaller::init() {
    QDir(ffmpegInstallDir()).removeRecursively();
    foldersAtStart = downloadFolders();
}

// No source is set, so the installer falls back on the pinned one, whose address and digest are
// both empty. The report has to arrive inside start(): the count is compared without letting the
// event loop run. Pinning a source makes the first two comparisons fail, and this test then needs
// new expectations.
void TestFfmpegInstaller::nothingPinnedFailsAtOnce() {
    QCOMPARE(FfmpegInstaller::pinnedSource().address, QUrl());
    QCOMPARE(FfmpegInstaller::pinnedSource().sha256, QString());
    FfmpegInstaller installer;
    QSignalSpy finished(&installer, &FfmpegInstaller::finished);
    installer.start();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(finished.first().at(1).toString(), FfmpegInstaller::pinnedMissingText());
    QVERIFY(FfmpegInstaller::pinnedMissingText().contains(QLatin1String("system's packages")));
    QVERIFY(!ffmpegInstalled());
}

void TestFfmpegInstaller::installsTheArchive() {
    installOld();
    FfmpegInstaller installer;
    // The digest matches in either letter case.
    prepare(installer, "/ffmpeg.tar.xz", sha256(archive_).toUpper());
    const Run run = runInstaller(installer);
    QVERIFY2(run.ok, qPrintable(run.error));
    QCOMPARE(run.reports, 1);
    QCOMPARE(run.error, QString());
    // Only the first and last progress entries are compared by position. The ones between are
    // looked up with contains(), since the number of download entries depends on how the data
    // arrives.
    QCOMPARE(run.progress.first(), qMakePair(0, QStringLiteral("Contacting the download server...")));
    QVERIFY(run.progress.contains(qMakePair(92, QStringLiteral("Checking the download..."))));
    QVERIFY(run.progress.contains(qMakePair(95, QStringLiteral("Installing..."))));
    QCOMPARE(run.progress.last(), qMakePair(100, QStringLiteral("Done")));

    QVERIFY(ffmpegInstalled());
    QVERIFY(QFileInfo(ffmpegInstallPath()).isExecutable());
    QVERIFY(fileBytes(ffmpegInstallPath()).contains("7.1-test"));
    QString why;
    // Runs the installed script, so this covers its permissions and its content together: the
    // probe accepts it because it prints a line with "ffmpeg version".
    QVERIFY2(probeFfmpeg(ffmpegInstallPath(), &why), qPrintable(why));
    // Only ffmpeg itself lands in the folder, and no temporary copy stays beside it.
    QCOMPARE(QDir(ffmpegInstallDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"ffmpeg"});
    QCOMPARE(downloadFoldersLeft(), QStringList());
}

void TestFfmpegInstaller::changedByteIsRejectedBeforeTar() {
    installOld();
    QByteArray changed = archive_;
    // Flips the lowest bit of the middle byte. The length stays the same, so only the digest,
    // which is taken from the unchanged archive, can reveal the difference.
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x01);
    LocalHttpServer::Response response;
    response.body = changed;
    tls_.serve("/changed.tar.xz", response);

    QTemporaryDir bin;
    const QString runs = bin.filePath("runs");
    QVERIFY(writeScript(bin.filePath("tar"),
                        "echo run >> '" + QFile::encodeName(runs) + "'\nexec /usr/bin/tar \"$@\""));
    PathPrefix path(bin.path());

    FfmpegInstaller installer;
    prepare(installer, "/changed.tar.xz", sha256(archive_));
    const Run run = runInstaller(installer);
    QCOMPARE(run.reports, 1);
    QVERIFY(!run.ok);
    QVERIFY2(
        run.error.startsWith(QLatin1String("The downloaded file didn't match its expected checksum (security "
                                           "check), so it has been discarded rather than used.")),
        qPrintable(run.error));
    QCOMPARE(lineCount(runs), 0);
    QCOMPARE(fileBytes(ffmpegInstallPath()), kOldFfmpeg);
    QCOMPARE(downloadFoldersLeft(), QStringList());
}

void TestFfmpegInstaller::progressWithoutContentLength() {
    // 12 x 1048576 + 300000 is 12882912 bytes, about 12.3 MB, so the download passes the 12 MB
    // mark with some data still to come and ends before 13 MB.
    QByteArray body(12 * 1048576 + 300000, '\0');
    for (qsizetype i = 0; i < body.size(); i += 4096)
        body[i] = char(i / 4096);
    LocalHttpServer::Response response;
    response.body = body;
    response.announceLength = false;
    tls_.serve("/unsized.tar.xz", response);

    FfmpegInstaller installer;
    prepare(installer, "/unsized.tar.xz", sha256(body));
    QTemporaryDir bin;
    // The digest matches the body, so the run gets past the checksum and would go on to unpack
    // something that is no archive. This tar ends it at once; the test looks at the progress and
    // not at the outcome.
    QVERIFY(writeScript(bin.filePath("tar"), "exit 2"));
    PathPrefix path(bin.path());
    const Run run = runInstaller(installer, 60000);
    QCOMPARE(run.reports, 1);
    bool sawTwelve = false;
    for (const auto& [percent, detail] : run.progress) {
        if (detail.startsWith(QLatin1String("Downloading"))) {
            // With no length announced the true share is unknown. The text counts against 132 MB,
            // and the percentage has to stay under 90 so that it does not run into the later steps
            // at 92 and 95.
            QVERIFY2(percent < 90, qPrintable(detail));
            sawTwelve |= detail == QStringLiteral("Downloading 12 of 132 MB");
        }
    }
    QVERIFY(sawTwelve);
}

void TestFfmpegInstaller::redirectToPlainHttpIsRefused() {
    LocalHttpServer plain;
    QVERIFY(plain.listenPlain());
    LocalHttpServer::Response archive;
    // The plain server offers the right archive with the right digest, so a followed redirect
    // would succeed and the test would notice. The empty request list further down shows that the
    // installer never even asked it.
    archive.body = archive_;
    plain.serve("/ffmpeg.tar.xz", archive);
    LocalHttpServer::Response redirect;
    redirect.status = 302;
    redirect.location = plain.url("/ffmpeg.tar.xz").toEncoded();
    tls_.serve("/moved", redirect);

    FfmpegInstaller installer;
    prepare(installer, "/moved", sha256(archive_));
    const Run run = runInstaller(installer);
    QCOMPARE(run.reports, 1);
    QVERIFY(!run.ok);
    QVERIFY2(run.error.startsWith(QLatin1String("The download failed!:\n")), qPrintable(run.error));
    QCOMPARE(plain.requests(), QStringList());
    QVERIFY(!ffmpegInstalled());
}

void TestFfmpegInstaller::droppedConnection() {
    LocalHttpServer::Response response;
    response.body = archive_.left(archive_.size() / 2);
    response.announceLength = false;
    // The server's own length header is turned off so that this one can promise the full size
    // while only half the body is sent. For an archive of 1000 bytes the client is told 1000 and
    // gets 500.
    response.extraHeaders = "Content-Length: " + QByteArray::number(archive_.size()) + "\r\n";
    tls_.serve("/dropped.tar.xz", response);

    FfmpegInstaller installer;
    prepare(installer, "/dropped.tar.xz", sha256(archive_));
    const Run run = runInstaller(installer);
    QCOMPARE(run.reports, 1);
    QVERIFY(!run.ok);
    // Only the start and the end of the message are fixed; the network error between them depends
    // on how the connection broke.
    QVERIFY2(run.error.startsWith(QLatin1String("The download failed!:\n")), qPrintable(run.error));
    QVERIFY(run.error.endsWith(QLatin1String("rather than one that needs loads of libraries alongside.")));
    QCOMPARE(downloadFoldersLeft(), QStringList());
}

void TestFfmpegInstaller::failingWriteIsTheSpaceText() {
    QByteArray body(2 * 1048576, 'x');
    LocalHttpServer::Response response;
    response.body = body;
    tls_.serve("/big.tar.xz", response);

    FfmpegInstaller installer;
    prepare(installer, "/big.tar.xz", sha256(body));
    Run run;
    // The body is 2 MiB and a file may grow to 256 KiB, so writing fails after about an eighth of
    // it. The digest is right, which leaves the write as the only thing that can end the run. run
    // is declared outside because the lambda fills it in.
    QVERIFY(vesk::test::underFileSizeLimit(256 * 1024, [&] { run = runInstaller(installer); }));
    QCOMPARE(run.reports, 1);
    QCOMPARE(run.error, QStringLiteral("Ran out of space (or could not write) while downloading!"));
    QCOMPARE(downloadFoldersLeft(), QStringList());
}

void TestFfmpegInstaller::unpackFailuresKeepTheOldFfmpeg_data() {
    QTest::addColumn<QByteArray>("tarScript"); // empty: the system's tar
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("error");
    // The script leaves a cut ffmpeg in the folder named by its fourth argument and then fails, so
    // a partial file exists when the exit code is seen. It depends on the order of the arguments
    // the installer gives to tar.
    QTest::newRow("tar stops part way")
        << QByteArray("echo 'cut' > \"$4/ffmpeg\"\necho 'tar: Unexpected EOF in archive' >&2\nexit 2")
        << "bin/ffmpeg"
        << "The system's tar command could not unpack the download:\ntar: Unexpected EOF in archive\n";
    // exec turns the shell into sleep itself, so stopping the process leaves no child behind.
    // Twenty seconds outlast the waits the test sets.
    QTest::newRow("tar never ends")
        << QByteArray("exec sleep 20") << "bin/ffmpeg"
        << "The system's tar command took too long to unpack the download, so it was "
           "stopped and nothing was installed.";
    QTest::newRow("no bin folder") << QByteArray() << "ffmpeg"
                                   << "The download unpacked, but ffmpeg wasn't inside it as expected!\n";
}

void TestFfmpegInstaller::unpackFailuresKeepTheOldFfmpeg() {
    QFETCH(QByteArray, tarScript);
    QFETCH(QString, member);
    QFETCH(QString, error);
    installOld();
    const QByteArray archive = member == "bin/ffmpeg" ? archive_ : makeArchive(member);
    LocalHttpServer::Response response;
    response.body = archive;
    tls_.serve("/unpack.tar.xz", response);

    QTemporaryDir bin;
    // A pointer, because only rows with a script change PATH. It is declared after bin and so
    // destroyed first, which restores PATH before the script's folder is deleted.
    std::unique_ptr<PathPrefix> path;
    if (!tarScript.isEmpty()) {
        QVERIFY(writeScript(bin.filePath("tar"), tarScript));
        path = std::make_unique<PathPrefix>(bin.path());
    }
    FfmpegInstaller installer;
    prepare(installer, "/unpack.tar.xz", sha256(archive));
    installer.setTarWaits(8000, 500);
    const Run run = runInstaller(installer);
    QCOMPARE(run.reports, 1);
    QVERIFY(!run.ok);
    QVERIFY2(run.error.startsWith(error), qPrintable(run.error));
    if (tarScript.isEmpty())
        QVERIFY2(run.error.contains(QLatin1String("Not found in archive")), qPrintable(run.error));
    QCOMPARE(fileBytes(ffmpegInstallPath()), kOldFfmpeg);
    // The old bytes alone would not reveal a half-copied file beside ffmpeg, so the whole folder
    // is listed, hidden files included.
    QCOMPARE(QDir(ffmpegInstallDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"ffmpeg"});
    QCOMPARE(downloadFoldersLeft(), QStringList());
}

void TestFfmpegInstaller::cancelBeforeStart() {
    FfmpegInstaller installer;
    prepare(installer, "/ffmpeg.tar.xz", sha256(archive_));
    QSignalSpy finished(&installer, &FfmpegInstaller::finished);
    // Cancelling before the start already ends the run, with one report whose error text is empty;
    // that empty text is what separates a cancel from a failure. The second cancel() must add no
    // report.
    installer.cancel();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(finished.first().at(1).toString(), QString());
    installer.cancel();
    // The server is shared with the other tests and keeps its list of requests, so the count is
    // compared with this starting value and not with zero.
    const qsizetype asked = tls_.requests().size();
    installer.start(); // the run has ended
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(tls_.requests().size(), asked);
    QVERIFY(!ffmpegInstalled());
}

void TestFfmpegInstaller::cancelDuringDownload() {
    installOld();
    LocalHttpServer::Response response;
    response.body = archive_;
    response.trickle = true; // the second half follows 200 ms later
    tls_.serve("/slow.tar.xz", response);

    FfmpegInstaller installer;
    prepare(installer, "/slow.tar.xz", sha256(archive_));
    QSignalSpy finished(&installer, &FfmpegInstaller::finished);
    bool cancelled = false;
    connect(&installer, &FfmpegInstaller::progress, this, [&](int, const QString& detail) {
        if (!cancelled && detail.startsWith(QLatin1String("Downloading"))) {
            // Set before cancel(), so that progress sent while cancelling cannot enter this branch
            // again. The cancel comes from inside the installer's own signal, which is the hard
            // case, and the repeated call must not report twice.
            cancelled = true;
            installer.cancel();
            installer.cancel();
        }
    });
    installer.start();
    installer.start(); // ignored while the download runs
    QTRY_VERIFY_WITH_TIMEOUT(cancelled, 20000);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(finished.first().at(1).toString(), QString());
    // Longer than the 200 ms the server holds back the second half, so data arriving after the
    // cancel gets its chance to cause a second report or touch the installed file.
    QTest::qWait(400);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(fileBytes(ffmpegInstallPath()), kOldFfmpeg);
    QCOMPARE(downloadFoldersLeft(), QStringList());
}

QTEST_GUILESS_MAIN(TestFfmpegInstaller)
#include "test_ffmpeg_installer.moc"
