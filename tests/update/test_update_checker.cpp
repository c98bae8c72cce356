// The update checker: version comparison, and the manifest and installer requests against
// servers this test starts on 127.0.0.1, over plain HTTP and over HTTPS with a certificate
// made for the test that only this process trusts.
#include "document/private_temp_folder.h"
#include "local_http_server.h"
#include "ui/update/installer_file.h"
#include "ui/update/update_checker.h"
#include "ui/update/update_manifest.h"
#include "ui/update/update_version.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace vesk;
using Response = test::LocalHttpServer::Response;

namespace {

// Fills the template without JSON escaping, so the arguments must hold no quotes or backslashes.
// The notes and message are fixed because manifestAnswers() compares them word for word. Leaving
// out sha256 gives an empty string, not a missing member.
QByteArray manifest(const QString& version, const QString& url, const QString& sha256 = QString()) {
    return QStringLiteral(
               "{\"version\": \"%1\", \"url\": \"%2\", \"sha256\": \"%3\", \"notes\": \"ADDED: x\", "
               "\"message\": \"hello\"}")
        .arg(version, url, sha256)
        .toUtf8();
}

// The status stays at the default 200, so a failure seen with such a response comes from its
// content.
Response json(const QByteArray& body) {
    Response r;
    r.body = body;
    r.contentType = "application/json";
    return r;
}

// The digits come out in lower case; tests that want upper case convert the result themselves.
QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Every signal of one checker, and a wait for the answer that ends a request.
struct CheckerSpies {
    // The spies record from the moment they are built, so create them after the checker and before
    // the request, or an early signal is lost.
    explicit CheckerSpies(UpdateChecker& c)
        : available(&c, &UpdateChecker::updateAvailable), upToDate(&c, &UpdateChecker::upToDate),
          checkFailed(&c, &UpdateChecker::checkFailed), progress(&c, &UpdateChecker::downloadProgress),
          downloadFailed(&c, &UpdateChecker::downloadFailed), ready(&c, &UpdateChecker::readyToInstall) {}
    // Progress is left out, since a download may report it many times before its one real answer.
    int answers() const {
        return int(available.size() + upToDate.size() + checkFailed.size() + downloadFailed.size() +
                   ready.size());
    }
    // True when exactly one answer came within 20 seconds; a timeout or a second answer gives
    // false. The counts are never reset, so one set of spies serves one request.
    bool waitForAnswer() {
        const bool answered = QTest::qWaitFor([this] { return answers() > 0; }, 20000);
        QTest::qWait(50); // a second answer to the same request would arrive by now
        return answered && answers() == 1;
    }
    QSignalSpy available, upToDate, checkFailed, progress, downloadFailed, ready;
};

} // namespace

// Qt Test runs the private slots in order, and a slot with a matching _data function once per row.
// The two servers live through the whole run, so their routes and request lists carry over from
// one test to the next.
class TestUpdateChecker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void parsesVersions_data();
    void parsesVersions();
    void comparesVersions_data();
    void comparesVersions();
    void currentVersionFallsBackToZero();
    void fetchableAddresses_data();
    void fetchableAddresses();

    void manifestCommunityAddress_data();
    void manifestCommunityAddress();
    void manifestAnswers_data();
    void manifestAnswers();
    void refusedManifestAddressIsNeverFetched();

    void installerAnswers_data();
    void installerAnswers();
    void installerReplacesALinkInsteadOfWritingThroughIt();
    void installerGoesToThePrivateFolderByDefault();

private:
    test::LocalHttpServer plain_;
    test::LocalHttpServer tls_;
    QTemporaryDir folder_;
};

void TestUpdateChecker::initTestCase() {
    // The version that the manifest tests are measured against: 0.1.25 counts as newer, while
    // 0.1.24b and 0.1 do not.
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.24b"));
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY(plain_.listenPlain());
    // Needs the openssl program; without it the whole run fails here and the message says why.
    QVERIFY2(tls_.listenTls(), qPrintable(tls_.error()));
    // Only this process trusts the test's certificate.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Has to be in the default configuration before the first https request, otherwise the
    // self-signed certificate is rejected and the https rows fail.
    config.addCaCertificate(tls_.certificate());
    QSslConfiguration::setDefaultConfiguration(config);
    QVERIFY(folder_.isValid());
}

void TestUpdateChecker::parsesVersions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("patch");
    QTest::addColumn<QString>("suffix");
    const int max = std::numeric_limits<int>::max();
    QTest::newRow("full") << "0.1.24b" << 0 << 1 << 24 << "b";
    // The zero in front of 2 is dropped, and a missing patch number counts as 0.
    QTest::newRow("leading zero") << "1.02" << 1 << 2 << 0 << "";
    QTest::newRow("blank and v") << " v3" << 3 << 0 << 0 << "";
    QTest::newRow("no number") << "abc" << 0 << 0 << 0 << "";
    QTest::newRow("empty") << "" << 0 << 0 << 0 << "";
    // Letters form a suffix when they touch the last number. Here a dash comes between, so "rc1"
    // is dropped, while "2.0.1RC" in the next row keeps its letters.
    QTest::newRow("tail ignored") << "1.2.3-rc1" << 1 << 2 << 3 << "";
    QTest::newRow("suffix lower-cased") << "2.0.1RC" << 2 << 0 << 1 << "rc";
    // One more than the largest int: the number is held at 2147483647 instead of wrapping to a
    // negative one.
    QTest::newRow("beyond 32 bits") << "2147483648" << max << 0 << 0 << "";
    QTest::newRow("beyond 64 bits") << "1.99999999999999999999999" << 1 << max << 0 << "";
    // The edge just inside the range. The value passes unchanged and reading goes on to the minor
    // number.
    QTest::newRow("largest int") << "2147483647.1" << max << 1 << 0 << "";
}

// QTEST compares each field with the column of the same name in the current row.
void TestUpdateChecker::parsesVersions() {
    QFETCH(QString, text);
    const VersionValue v = parseVersion(text);
    QTEST(v.major, "major");
    QTEST(v.minor, "minor");
    QTEST(v.patch, "patch");
    QTEST(v.suffix, "suffix");
}

void TestUpdateChecker::comparesVersions_data() {
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");
    const QString running = QStringLiteral("0.1.24b");
    // With equal numbers an empty suffix ranks below any letter, so 0.1.24 comes before 0.1.24b.
    QTest::newRow("no suffix is older") << "0.1.24" << running << false;
    QTest::newRow("equal") << "0.1.24b" << running << false;
    QTest::newRow("later letter") << "0.1.24c" << running << true;
    // Suffixes compare by length before letters. Plain text order would put "aa" ahead of "b" and
    // call this one older.
    QTest::newRow("longer suffix") << "0.1.24aa" << running << true;
    QTest::newRow("later patch") << "0.1.25" << running << true;
    QTest::newRow("later minor with v") << "v0.2" << running << true;
    QTest::newRow("older minor") << "0.1" << running << false;
    QTest::newRow("upper case reads as lower") << "0.1.24B" << running << false;
    // Patch 23 is below 24, and that settles it before the suffixes are looked at.
    QTest::newRow("numbers before suffix") << "0.1.23zz" << running << false;
    // Text without a number reads as 0.0.0, which is below 0.0.1 and, in the next row, equal to
    // 0.0.0. Neither counts as newer.
    QTest::newRow("text is never newer") << "abc"
                                         << "0.0.1" << false;
    QTest::newRow("text against zero") << "abc"
                                       << "0.0.0" << false;
    // The parts compare as numbers: 10 is above 9, although "10.0" sorts before "9.99.99" as text.
    QTest::newRow("major decides") << "10.0"
                                   << "9.99.99" << true;
    // The candidate is held at 2147483647, so both sides are equal and no update is reported.
    QTest::newRow("both clamp alike") << "2147483648"
                                      << "2147483647" << false;
}

void TestUpdateChecker::comparesVersions() {
    QFETCH(QString, candidate);
    QFETCH(QString, current);
    QTEST(isNewerVersion(candidate, current), "newer");
}

void TestUpdateChecker::currentVersionFallsBackToZero() {
    QCOMPARE(currentVersionString(), QStringLiteral("0.1.24b"));
    QCoreApplication::setApplicationVersion(QString());
    const QString fallback = currentVersionString();
    // Put back before the comparison, because a failing QCOMPARE leaves the function at once and
    // later tests need the version.
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.24b"));
    QCOMPARE(fallback, QStringLiteral("0.0.0"));
}

// The rule the rows describe: https to a named host passes, and plain http passes when the host is
// this machine itself.
void TestUpdateChecker::fetchableAddresses_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("fetchable");
    QTest::newRow("https") << "https://updates.example.org/latest.json" << true;
    QTest::newRow("http loopback v4") << "http://127.0.0.1:8080/latest.json" << true;
    QTest::newRow("http loopback v6") << "http://[::1]/latest.json" << true;
    // Host names ignore case, so the mixed spelling must count as localhost.
    QTest::newRow("http localhost") << "http://LocalHost/latest.json" << true;
    QTest::newRow("http elsewhere") << "http://updates.example.org/latest.json" << false;
    // An address on the local network is still another machine, so plain http to it is refused.
    QTest::newRow("http private address") << "http://192.168.1.2/latest.json" << false;
    // The whole host has to match. A test for a name that begins with "localhost" would let this
    // one through.
    QTest::newRow("http localhost lookalike") << "http://localhost.example.org/x" << false;
    QTest::newRow("file") << "file:///tmp/latest.json" << false;
    // A loopback host does not help when the scheme is neither http nor https.
    QTest::newRow("ftp") << "ftp://127.0.0.1/latest.json" << false;
    QTest::newRow("relative") << "setup.bin" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUpdateChecker::fetchableAddresses() {
    QFETCH(QString, url);
    QTEST(UpdateChecker::isFetchableAddress(QUrl(url)), "fetchable");
}

void TestUpdateChecker::manifestCommunityAddress_data() {
    // Raw JSON, so a string value brings its own quotes while the number 7 goes in bare.
    QTest::addColumn<QByteArray>("member"); // the "community" member as JSON, empty for none
    QTest::addColumn<QString>("kept");
    QTest::newRow("https page") << QByteArray("\"https://community.vesk-paint.test/join\"")
                                << "https://community.vesk-paint.test/join";
    QTest::newRow("http page") << QByteArray("\"http://community.vesk-paint.test/\"")
                               << "http://community.vesk-paint.test/";
    QTest::newRow("absent") << QByteArray() << QString();
    QTest::newRow("not a string") << QByteArray("7") << QString();
    QTest::newRow("a local file") << QByteArray("\"file:///etc/passwd\"") << QString();
    QTest::newRow("a script") << QByteArray("\"javascript:alert(1)\"") << QString();
    // The scheme is right but three slashes leave the host empty, so there is no page to open.
    QTest::newRow("no host") << QByteArray("\"https:///join\"") << QString();
}

// The address is opened on a click, so only a web page is kept; the release itself is read
// whatever the member holds.
void TestUpdateChecker::manifestCommunityAddress() {
    QFETCH(QByteArray, member);
    QFETCH(QString, kept);
    // Built by hand because the manifest() helper has no place for a community member.
    QByteArray bytes = "{\"version\": \"0.2.0\", \"url\": \"https://vesk-paint.test/setup.bin\"";
    if (!member.isEmpty())
        bytes += ", \"community\": " + member;
    bytes += "}";
    UpdateInfo info;
    // Parsing must succeed in each row, even where the community value is dropped; a bad link may
    // not block an update.
    QVERIFY(parseUpdateManifest(bytes, info));
    QCOMPARE(info.version, QStringLiteral("0.2.0"));
    QCOMPARE(info.community, kept);
}

void TestUpdateChecker::manifestAnswers_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("answer"); // available, upToDate or failed
    QTest::addColumn<QString>("text");   // the version, or a part of the reason
    // Both transports get the same two answers. The prefix keeps the row names apart, as in "http
    // newer" and "https newer".
    for (bool tls : {false, true}) {
        const char* over = tls ? "https " : "http ";
        QTest::newRow(QByteArray(over) + "newer") << tls << "/newer.json"
                                                  << "available"
                                                  << "0.1.25";
        QTest::newRow(QByteArray(over) + "equal") << tls << "/equal.json"
                                                  << "upToDate"
                                                  << "0.1.24b";
    }
    // 0.1 reads as 0.1.0, which is below 0.1.24b. The signal carries the manifest's version, so
    // the expected text is "0.1" and not the running one.
    QTest::newRow("older") << false << "/older.json"
                           << "upToDate"
                           << "0.1";
    QTest::newRow("html with status 200") << false << "/html.json"
                                          << "failed"
                                          << "the update manifest looked malformed";
    QTest::newRow("empty url") << false << "/nourl.json"
                               << "failed"
                               << "the update manifest looked malformed";
    QTest::newRow("url not a string") << false << "/numberurl.json"
                                      << "failed"
                                      << "the update manifest looked malformed";
    // No route is served under this path, so the server's own 404 answers and its reason phrase
    // turns up in the failure text.
    QTest::newRow("404") << false << "/missing.json"
                         << "failed"
                         << "Not Found";
    QTest::newRow("oversized") << false << "/big.json"
                               << "failed"
                               << "the update manifest looked malformed";
    QTest::newRow("redirect to loopback") << false << "/moved.json"
                                          << "available"
                                          << "0.1.25";
    // The first request goes to the loopback server and is allowed; the address it redirects to
    // must pass the same rule again.
    QTest::newRow("redirect to plain http elsewhere")
        << false << "/away.json"
        << "failed"
        << "refused to download from http://192.0.2.1/latest.json";
}

void TestUpdateChecker::manifestAnswers() {
    QFETCH(bool, tls);
    QFETCH(QString, path);
    QFETCH(QString, answer);
    QFETCH(QString, text);
    test::LocalHttpServer& server = tls ? tls_ : plain_;
    // A full address with the port of the chosen server, so the http and https rows expect
    // different urls.
    const QString setup = server.url(QStringLiteral("/setup.bin")).toString();
    // The routes are set again for each row. That does no harm, since serve() replaces what was
    // there under the path.
    server.serve(QStringLiteral("/newer.json"), json(manifest(QStringLiteral("0.1.25"), setup)));
    server.serve(QStringLiteral("/equal.json"), json(manifest(QStringLiteral("0.1.24b"), setup)));
    server.serve(QStringLiteral("/older.json"), json(manifest(QStringLiteral("0.1"), setup)));
    Response html;
    html.body = "<html><body>Service unavailable</body></html>";
    html.contentType = "text/html";
    server.serve(QStringLiteral("/html.json"), html);
    // Version 9.0 would be an update, so the empty url is the one thing that can make this
    // manifest fail.
    server.serve(QStringLiteral("/nourl.json"), json(manifest(QStringLiteral("9.0"), QString())));
    server.serve(QStringLiteral("/numberurl.json"), json("{\"version\": \"9.0\", \"url\": 5}"));
    // A sound, newer manifest that only breaks the size limit.
    QByteArray big = manifest(QStringLiteral("0.1.25"), setup);
    // Blanks after the closing brace are valid JSON, so the text still parses. With kManifestLimit
    // of them added, the size is over the limit by the length of the manifest itself.
    big.append(QByteArray(int(UpdateChecker::kManifestLimit), ' '));
    server.serve(QStringLiteral("/big.json"), json(big));
    Response moved;
    moved.status = 302;
    // A bare path is resolved against the address of the request, so the redirect stays on the
    // same server.
    moved.location = "/newer.json";
    server.serve(QStringLiteral("/moved.json"), moved);
    Response away;
    away.status = 302;
    away.location = "http://192.0.2.1/latest.json";
    server.serve(QStringLiteral("/away.json"), away);

    UpdateChecker checker;
    CheckerSpies spies(checker);
    checker.requestManifest(server.url(path));
    QVERIFY(spies.waitForAnswer());
    if (answer == QLatin1String("available")) {
        QCOMPARE(spies.available.size(), 1);
        // The first index picks the emission, the second its argument.
        const auto info = spies.available.at(0).at(0).value<UpdateInfo>();
        QCOMPARE(info.version, text);
        QCOMPARE(info.url, setup);
        QCOMPARE(info.notes, QStringLiteral("ADDED: x"));
        QCOMPARE(info.message, QStringLiteral("hello"));
    } else if (answer == QLatin1String("upToDate")) {
        QCOMPARE(spies.upToDate.size(), 1);
        QCOMPARE(spies.upToDate.at(0).at(0).toString(), text);
    } else {
        QCOMPARE(spies.checkFailed.size(), 1);
        const QString reason = spies.checkFailed.at(0).at(0).toString();
        // Compared by part, because the reason may hold more than the expected words; the whole
        // text is printed when they are missing.
        QVERIFY2(reason.contains(text), qPrintable(reason));
    }
}

void TestUpdateChecker::refusedManifestAddressIsNeverFetched() {
    UpdateChecker checker;
    CheckerSpies spies(checker);
    // The list keeps requests from earlier tests, so the check is that it does not grow, not that
    // it is empty.
    const qsizetype before = plain_.requests().size();
    // A documentation address that nothing answers: refused on the rule alone.
    checker.requestManifest(QUrl(QStringLiteral("http://192.0.2.1/latest.json")));
    QCOMPARE(spies.answers(), 0); // answered from the event loop, like any reply
    QVERIFY(spies.waitForAnswer());
    QCOMPARE(spies.checkFailed.size(), 1);
    QCOMPARE(spies.checkFailed.at(0).at(0).toString(),
             QStringLiteral("refused to download from http://192.0.2.1/latest.json - updates are only "
                            "fetched over https"));
    QCOMPARE(plain_.requests().size(), before);
}

void TestUpdateChecker::installerAnswers_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("failure"); // empty: must succeed
    // installerAnswers() builds the same 300009 bytes again. Change both together, or the good
    // digest no longer fits the body.
    const QByteArray body = QByteArray(300000, 'x') + "installer";
    const QString good = sha256Hex(body);
    QTest::newRow("https, upper-case digest") << true << "/setup.bin" << good.toUpper() << "";
    QTest::newRow("http, lower-case digest") << false << "/setup.bin" << good << "";
    QTest::newRow("no content length") << false << "/stream.bin" << good << "";
    // A well-formed digest of other bytes, so the comparison itself has to fail and not the
    // reading of the digest.
    QTest::newRow("wrong digest") << false << "/setup.bin" << sha256Hex("other") << "integrity check";
    // A missing digest counts as a failed check; it does not switch the check off.
    QTest::newRow("no digest") << false << "/setup.bin"
                               << ""
                               << "integrity check";
    QTest::newRow("404") << false << "/gone.bin" << good << "Not Found";
    // The body is the normal small one; the announced length alone must bring the refusal.
    QTest::newRow("announced beyond the limit") << false << "/huge.bin" << good << "larger than 1024 MiB";
    QTest::newRow("plain http elsewhere") << false << "http://192.0.2.1/setup.bin" << good
                                          << "refused to download from http://192.0.2.1/setup.bin";
    QTest::newRow("redirect to plain http elsewhere")
        << false << "/away.bin" << good << "refused to download from http://192.0.2.1/setup.bin";
    QTest::newRow("redirect over https to loopback") << true << "/moved.bin" << good << "";
}

void TestUpdateChecker::installerAnswers() {
    QFETCH(bool, tls);
    QFETCH(QString, path);
    QFETCH(QString, digest);
    QFETCH(QString, failure);
    test::LocalHttpServer& server = tls ? tls_ : plain_;
    const QByteArray body = QByteArray(300000, 'x') + "installer";
    Response installer;
    installer.body = body;
    server.serve(QStringLiteral("/setup.bin"), installer);
    Response stream = installer;
    // The body comes in two parts 200 ms apart and ends when the connection closes. A checker that
    // took the first part for the whole file would fail the digest.
    stream.announceLength = false;
    stream.trickle = true;
    server.serve(QStringLiteral("/stream.bin"), stream);
    Response huge = installer;
    // Switched off so that the length in extraHeaders is the sole one sent; otherwise the true
    // 300009 would go out beside it.
    huge.announceLength = false;
    huge.extraHeaders = "Content-Length: " + QByteArray::number(UpdateChecker::kInstallerLimit + 1) + "\r\n";
    server.serve(QStringLiteral("/huge.bin"), huge);
    Response away;
    away.status = 302;
    away.location = "http://192.0.2.1/setup.bin";
    server.serve(QStringLiteral("/away.bin"), away);
    Response moved;
    moved.status = 301;
    moved.location = "/setup.bin";
    server.serve(QStringLiteral("/moved.bin"), moved);

    // A new folder for each row, so a file saved by an earlier row cannot upset the check that a
    // failure leaves nothing behind.
    QTemporaryDir folder;
    UpdateChecker checker;
    checker.setInstallerFolder(folder.path());
    CheckerSpies spies(checker);
    UpdateInfo info;
    info.version = QStringLiteral("0.1.25");
    // Paths are turned into addresses on the chosen server; the row with a full address uses it as
    // it stands.
    info.url = path.startsWith(QLatin1Char('/')) ? server.url(path).toString() : path;
    info.sha256 = digest;
    checker.requestInstaller(info);
    QVERIFY(spies.waitForAnswer());
    const QString saved = folder.filePath(installerFileName());
    if (!failure.isEmpty()) {
        QCOMPARE(spies.downloadFailed.size(), 1);
        const QString reason = spies.downloadFailed.at(0).at(0).toString();
        QVERIFY2(reason.contains(failure), qPrintable(reason));
        // After a failure nothing may lie under the final name, where it could be taken for a
        // finished download.
        QVERIFY(!QFileInfo::exists(saved));
        return;
    }
    QCOMPARE(spies.ready.size(), 1);
    QCOMPARE(spies.ready.at(0).at(0).toString(), saved);
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), body);
    // Masks out the owner's bits and expects the rest to be zero: mode 0700 passes, while 0750
    // fails on the group's read and execute bits.
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                   QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
    // The saved file is started as a program, so its owner needs the right to execute it.
    QVERIFY(file.permissions() & QFile::ExeOwner);
    QVERIFY(!spies.progress.isEmpty());
    // Without a Content-Length the size stays unknown while the body arrives.
    const qint64 total = spies.progress.first().at(1).toLongLong();
    if (path == QLatin1String("/stream.bin"))
        QCOMPARE(total, qint64(-1));
    else
        QCOMPARE(total, qint64(body.size()));
}

// A link may already sit under the name the installer will get. Writing through it would overwrite
// the file it points to, so the link itself must be replaced.
void TestUpdateChecker::installerReplacesALinkInsteadOfWritingThroughIt() {
    QTemporaryDir folder;
    const QString victim = folder.filePath(QStringLiteral("victim.txt"));
    {
        // The inner scope closes the file, so its text is on disk before the link is made.
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QString saved = folder.filePath(installerFileName());
    QVERIFY(QFile::link(victim, saved));
    const QByteArray body("fresh installer");
    QCOMPARE(writeInstallerFile(folder.path(), body), saved);
    // Checked apart from the returned path, which would be the same if the bytes had gone through
    // the link.
    QVERIFY(!QFileInfo(saved).isSymLink());
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::ReadOnly));
    QCOMPARE(victimFile.readAll(), QByteArray("keep me"));
    QVERIFY(installerMatchesDigest(saved, sha256Hex(body).toUpper()));
    // An empty digest matches nothing, even though the file itself is whole.
    QVERIFY(!installerMatchesDigest(saved, QString()));
    // A link is never hashed as if it were the installer.
    QVERIFY(QFile::remove(saved));
    QVERIFY(QFile::link(victim, saved));
    // The digest is right for the file behind the link, so a check that followed links would
    // answer true here.
    QVERIFY(!installerMatchesDigest(saved, sha256Hex("keep me")));
}

void TestUpdateChecker::installerGoesToThePrivateFolderByDefault() {
    UpdateChecker checker;
    // Comes first because two empty paths would be equal and let the next comparison pass without
    // a folder.
    QVERIFY(!privateTempFolder().isEmpty());
    QCOMPARE(checker.installerFolder(), privateTempFolder());
    // An empty folder gives an empty path as the sign of failure, with no fallback to some other
    // folder.
    QCOMPARE(writeInstallerFile(QString(), "bytes"), QString());
}

QTEST_MAIN(TestUpdateChecker)
#include "test_update_checker.moc"
