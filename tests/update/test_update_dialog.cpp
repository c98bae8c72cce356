// The update dialog on the offscreen platform: the texts and widgets of every state, the
// change notes, silent checks, the dimmer and centring over the window, the installer
// start and the link row. Manifests and installers come from a server this test starts on
// 127.0.0.1.
#include "settings/app_settings.h"
#include "local_http_server.h"
#include "platform/process_launcher.h"
#include "support/test_settings.h"
#include "ui/stats/link_row.h"
#include "ui/update/installer_file.h"
#include "ui/update/update_checker.h"
#include "ui/update/update_dialog.h"
#include "ui/widgets/dim_overlay.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QNetworkProxy>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using namespace vesk;
using Response = test::LocalHttpServer::Response;

namespace {

// 200005 bytes. serveRelease() serves them and release() holds their digest, so both describe the
// same installer.
const QByteArray kInstaller = QByteArray(200000, 'i') + "setup";

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Stands in for the real launcher and notes what would be started, so no test runs the downloaded
// bytes.
class RecordingLauncher : public platform::ProcessLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment&) override {
        // Noted before the result is returned, so a start that fails leaves a trace as well.
        programs << program;
        lastArguments = arguments;
        return succeed;
    }
    QStringList programs;
    QStringList lastArguments;
    bool succeed = true;
};

// Receives the addresses QDesktopServices would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public slots:
    // Must stay a slot with this name and argument, since QDesktopServices calls it by the text
    // "open".
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

// Finds a child by its object name, so renaming a widget in the dialog breaks the tests that ask
// for it. The assertion works in debug builds; the pointer still belongs to the dialog.
template <class T> T* part(UpdateDialog& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QLatin1String(name));
    Q_ASSERT(widget);
    return widget;
}

QString labelText(UpdateDialog& d, const char* name) {
    return part<QLabel>(d, name)->text();
}

// Asks whether the widget would be visible if the dialog were. Most tests never show the dialog,
// and isVisible() would then be false for each widget in it.
bool shown(UpdateDialog& d, const char* name) {
    return part<QWidget>(d, name)->isVisibleTo(&d);
}

// What a rich-text label shows, as plain text with line breaks as "\n".
QString shownText(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
}

// The digest is the real one, so the tests that write kInstaller to disk can pass the check before
// launch. Tests that download nothing leave the url empty.
UpdateInfo release(const QString& url = QString()) {
    UpdateInfo info;
    info.version = QStringLiteral("0.2.0");
    info.url = url;
    info.sha256 = sha256Hex(kInstaller);
    return info;
}

// The search goes through all levels below the window, and an empty list means that the dialog has
// been deleted.
QList<UpdateDialog*> dialogsOf(QWidget* window) {
    return window->findChildren<UpdateDialog*>();
}

} // namespace

// The state tests call the dialog's handlers directly and need no network, while the later ones go
// through the server. One server and one folder are shared by the whole run, and init() resets the
// shared state between tests.
class TestUpdateDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void changelog_data();
    void changelog();

    void checkingState();
    void offeredState();
    void offeredStateEscapesTheVersions();
    void communityRowOnlyWithAnAddress_data();
    void communityRowOnlyWithAnAddress();
    void notesWithoutMarkersAreEscaped();
    void upToDateAndFailedStates();
    void noAddressSaysSo();
    void downloadStates();
    void progress_data();
    void progress();

    void wholeUpdateOverTheNetwork();
    void failedDownloadRetriesTheSameAddress();
    void launchStartsNothingWhenTheFileChanged();
    void failedStartSaysWhereTheInstallerIs();

    void silentCheckWithoutUpdateLeavesNoDialog_data();
    void silentCheckWithoutUpdateLeavesNoDialog();
    void silentUpdateShowsCentredAndDimmed();
    void tinyWindowCentresOnTheScreen();

    void linkRowOpensOnlyOnAClickInside();

private:
    void serveRelease(const QString& version);

    std::unique_ptr<test::ScopedSettingsStore> store_;
    test::LocalHttpServer server_;
    QTemporaryDir folder_;
};

void TestUpdateDialog::initTestCase() {
    // Set up ahead of init(), which is the first to write to AppSettings.
    store_ = std::make_unique<test::ScopedSettingsStore>();
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.24b"));
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY(server_.listenPlain());
    QVERIFY(folder_.isValid());
}

// Runs before each test and each data row. Without it an address set by one test would still be
// there for noAddressSaysSo(), which counts on having none.
void TestUpdateDialog::init() {
    AppSettings::instance().setUpdateManifestUrl(QString());
    serveRelease(QStringLiteral("0.2.0"));
}

// Publishes an installer and a manifest that fit together: the url points at /setup.bin on this
// server and the digest is that of the same bytes. The server must be listening already, as the
// url contains its port.
void TestUpdateDialog::serveRelease(const QString& version) {
    Response installer;
    installer.body = kInstaller;
    server_.serve(QStringLiteral("/setup.bin"), installer);
    Response manifest;
    manifest.contentType = "application/json";
    manifest.body =
        QStringLiteral("{\"version\": \"%1\", \"url\": \"%2\", \"sha256\": \"%3\", "
                       "\"notes\": \"ADDED: Pressure curve\", \"message\": \"Hello\"}")
            .arg(version, server_.url(QStringLiteral("/setup.bin")).toString(), sha256Hex(kInstaller))
            .toUtf8();
    server_.serve(QStringLiteral("/latest.json"), manifest);
}

void TestUpdateDialog::changelog_data() {
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("html");
    const QString added = QStringLiteral(
        "<span style=\"color:#4fc94f; font-weight:bold; text-decoration:underline;\">ADDED:</span><br>");
    const QString changed = QStringLiteral(
        "<span style=\"color:#e08e3c; font-weight:bold; text-decoration:underline;\">CHANGED:</span><br>");
    const QString fixed = QStringLiteral(
        "<span style=\"color:#e0574a; font-weight:bold; text-decoration:underline;\">FIXED:</span><br>");
    // Two markers give two headings. The semicolon splits the first part into two items, and line
    // breaks stand between the lines but not after the last one.
    QTest::newRow("example") << "ADDED: Pressure curve; Faster undo FIXED: Crash on exit"
                             << added + "- Pressure curve<br>- Faster undo<br>" + fixed + "- Crash on exit";
    // The lone blank between semicolons still gives one bare bullet, while the wholly empty pieces
    // give none. FIXED: counts as a marker although a semicolon stands right before it.
    QTest::newRow("only semicolons") << "ADDED: ;; ;FIXED: a" << added + "- " + "<br>" + fixed + "- a";
    // No piece is left, so the heading stands alone with its line break.
    QTest::newRow("nothing but semicolons") << "CHANGED:;;;" << changed;
    QTest::newRow("text before the first marker is dropped") << "Big release! FIXED: x" << fixed + "- x";
    // The notes come from the manifest and are shown as rich text, so tags in them must appear as
    // text and not take effect.
    QTest::newRow("items are escaped")
        << "ADDED: <b>bold</b> & co" << added + "- &lt;b&gt;bold&lt;/b&gt; &amp; co";
    // An empty result says that no marker was found; the dialog then shows the notes as they are,
    // see notesWithoutMarkersAreEscaped().
    QTest::newRow("no marker") << "Just some words; and more"
                               << "";
    // "ADDED:" sits inside a longer word here, so a plain search for the text is not enough; a
    // marker has to begin a word.
    QTest::newRow("marker inside a word") << "READDED: x"
                                          << "";
    QTest::newRow("lower case is no marker") << "added: x"
                                             << "";
}

void TestUpdateDialog::changelog() {
    QFETCH(QString, notes);
    QTEST(formatChangelogHtml(notes), "html");
}

void TestUpdateDialog::checkingState() {
    // Set before check(), which finds its address in the settings.
    AppSettings::instance().setUpdateManifestUrl(server_.url(QStringLiteral("/latest.json")).toString());
    UpdateDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Vesk Paint updates"));
    QCOMPARE(dialog.minimumWidth(), 420);
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    dialog.check(false);
    // The answer needs the event loop, so the checking state can be looked at right after the
    // call, without a race.
    QCOMPARE(labelText(dialog, "statusLabel"), QStringLiteral("Checking for updates..."));
    for (const char* hidden : {"messageBlock", "notesLabel", "communityRow", "separatorLine", "detailLabel",
                               "progressBar", "actionButton"})
        QVERIFY2(!shown(dialog, hidden), hidden);
    QCOMPARE(part<QPushButton>(dialog, "closeButton")->text(), QStringLiteral("Close"));
    // The button is hidden while checking, so its appearance marks the moment the answer has been
    // taken in.
    QVERIFY(QTest::qWaitFor([&] { return shown(dialog, "actionButton"); }, 10000));
    QCOMPARE(dialog.offeredRelease().version, QStringLiteral("0.2.0"));
}

void TestUpdateDialog::offeredState() {
    UpdateDialog dialog;
    UpdateInfo info = release();
    // Mixes both kinds of line ending with a tag: each ending must give one <br>, and the tag must
    // come out escaped.
    info.message = QStringLiteral("<b>Read me</b>\r\nsecond line\nthird");
    info.notes = QStringLiteral("ADDED: Pressure curve; Faster undo");
    info.community = QStringLiteral("https://community.vesk-paint.test/");
    dialog.onUpdateAvailable(info);
    // The label holds markup, so the comparison covers the styles and the fixed spaces as well as
    // the words.
    QCOMPARE(labelText(dialog, "statusLabel"),
             QStringLiteral("<span style=\"font-weight:bold;\">Update 0.2.0 Available!</span><span "
                            "style=\"color:#8d8d8d;\">&nbsp;&nbsp;You're on 0.1.24b</span>"));
    QVERIFY(shown(dialog, "messageBlock"));
    QCOMPARE(labelText(dialog, "messageLabel"),
             QStringLiteral("&lt;b&gt;Read me&lt;/b&gt;<br>second line<br>third"));
    // Turning the markup back into plain text shows that a reader sees the tags exactly as they
    // were written.
    QCOMPARE(shownText(labelText(dialog, "messageLabel")),
             QStringLiteral("<b>Read me</b>\nsecond line\nthird"));
    QVERIFY(shown(dialog, "notesLabel"));
    QCOMPARE(labelText(dialog, "notesLabel"), formatChangelogHtml(info.notes));
    QVERIFY(shown(dialog, "separatorLine"));
    QVERIFY(shown(dialog, "communityRow"));
    QVERIFY(!shown(dialog, "detailLabel"));
    QVERIFY(!shown(dialog, "progressBar"));
    auto* action = part<QPushButton>(dialog, "actionButton");
    QVERIFY(action->isVisibleTo(&dialog));
    QCOMPARE(action->text(), QStringLiteral("Download and install"));
    // The same button reads "Close" while checking and "Later" once there is something to put off.
    QCOMPARE(part<QPushButton>(dialog, "closeButton")->text(), QStringLiteral("Later"));
    QCOMPARE(part<LinkRow>(dialog, "communityRow")->address(), info.community);
    // Not a silent check: offering an update does not show a dialog that was not shown.
    QVERIFY(!dialog.isVisible());
}

void TestUpdateDialog::communityRowOnlyWithAnAddress_data() {
    QTest::addColumn<QString>("fromManifest");
    QTest::addColumn<QString>("fromSettings");
    QTest::addColumn<QString>("opens"); // empty: the row is hidden
    const QString manifest = QStringLiteral("https://community.vesk-paint.test/");
    const QString settings = QStringLiteral("https://settings.vesk-paint.test/");
    QTest::newRow("neither") << QString() << QString() << QString();
    QTest::newRow("the manifest's") << manifest << QString() << manifest;
    QTest::newRow("the manifest's over the setting") << manifest << settings << manifest;
    QTest::newRow("the setting's") << QString() << settings << settings;
    // The address from the settings passes the same test as the manifest's, so a local file is not
    // offered either.
    QTest::newRow("a setting that is no web page")
        << QString() << QStringLiteral("file:///etc/passwd") << QString();
}

// A link that goes nowhere is never offered.
void TestUpdateDialog::communityRowOnlyWithAnAddress() {
    QFETCH(QString, fromManifest);
    QFETCH(QString, fromSettings);
    QFETCH(QString, opens);
    // Stored before the dialog is built, so the value is in place whenever the dialog reads it.
    AppSettings::instance().settings.setValue(QStringLiteral("update/communityAddress"), fromSettings);
    UpdateDialog dialog;
    UpdateInfo info = release();
    info.community = fromManifest;
    dialog.onUpdateAvailable(info);
    // A hidden row is the expected result for an empty address, and its address is then not
    // compared.
    QCOMPARE(shown(dialog, "communityRow"), !opens.isEmpty());
    if (!opens.isEmpty())
        QCOMPARE(part<LinkRow>(dialog, "communityRow")->address(), opens);
    // Removed by hand, because init() clears the manifest address and leaves this key alone.
    AppSettings::instance().settings.remove(QStringLiteral("update/communityAddress"));
}

void TestUpdateDialog::offeredStateEscapesTheVersions() {
    UpdateDialog dialog;
    UpdateInfo info = release();
    // The version also comes from the manifest and ends up inside the markup of the status label,
    // so it needs escaping like the message.
    info.version = QStringLiteral("9<i>&x");
    dialog.onUpdateAvailable(info);
    // The two fixed spaces in the markup come back as ordinary ones, hence the double blank after
    // "Available!".
    QCOMPARE(shownText(labelText(dialog, "statusLabel")),
             QStringLiteral("Update 9<i>&x Available!  You're on 0.1.24b"));
    // No message and no notes: their blocks stay hidden.
    QVERIFY(!shown(dialog, "messageBlock"));
    QVERIFY(!shown(dialog, "notesLabel"));
}

void TestUpdateDialog::notesWithoutMarkersAreEscaped() {
    UpdateDialog dialog;
    UpdateInfo info = release();
    info.notes = QStringLiteral("Faster <undo>\nand more");
    dialog.onUpdateAvailable(info);
    // Without markers the text is escaped but gets no <br>, so the line break is still in the
    // string here.
    QCOMPARE(labelText(dialog, "notesLabel"), QStringLiteral("Faster &lt;undo&gt;\nand more"));
    // As rich text the line break collapses into a space.
    QCOMPARE(shownText(labelText(dialog, "notesLabel")), QStringLiteral("Faster <undo> and more"));
}

void TestUpdateDialog::upToDateAndFailedStates() {
    {
        UpdateDialog dialog;
        // Calls the handler directly, so neither a server nor an address is needed.
        dialog.onUpToDate(QStringLiteral("0.1.24b"));
        QCOMPARE(labelText(dialog, "statusLabel"), QStringLiteral("You're on the latest version (0.1.24b)!"));
        QVERIFY(!shown(dialog, "actionButton"));
        QVERIFY(!shown(dialog, "detailLabel"));
    }
    {
        UpdateDialog dialog;
        dialog.onCheckFailed(QStringLiteral("Host <b>unreachable</b>"));
        QCOMPARE(labelText(dialog, "statusLabel"), QStringLiteral("Couldn't check for updates."));
        QVERIFY(shown(dialog, "detailLabel"));
        // The tags stay unescaped because this label is plain text, which the format check below
        // confirms. Switching it to rich text would make the server's words act as markup.
        QCOMPARE(labelText(dialog, "detailLabel"),
                 QStringLiteral("Host <b>unreachable</b>\nCheck your connection and try again."));
        QCOMPARE(part<QLabel>(dialog, "detailLabel")->textFormat(), Qt::PlainText);
        QVERIFY(!shown(dialog, "actionButton"));
    }
}

void TestUpdateDialog::noAddressSaysSo() {
    UpdateDialog dialog;
    const qsizetype before = server_.requests().size();
    // init() has cleared the address, so the dialog answers at once and the texts can be checked
    // without a wait.
    dialog.check(false);
    QCOMPARE(labelText(dialog, "statusLabel"), QStringLiteral("Couldn't check for updates."));
    QCOMPARE(labelText(dialog, "detailLabel"),
             QStringLiteral("No update address is set, so there is nowhere to check."));
    QVERIFY(shown(dialog, "detailLabel"));
    QVERIFY(!shown(dialog, "actionButton"));
    // Gives a stray request time to reach the server before the count is compared.
    QTest::qWait(50);
    QCOMPARE(server_.requests().size(), before);
}

void TestUpdateDialog::downloadStates() {
    UpdateDialog dialog;
    // This address is refused by the http rule, so the failure comes quickly and without a
    // connection.
    dialog.onUpdateAvailable(release(QStringLiteral("http://192.0.2.1/setup.bin")));
    auto* action = part<QPushButton>(dialog, "actionButton");
    dialog.startDownload();
    // The button is off while a download runs, so a second click cannot start another one beside
    // it.
    QVERIFY(!action->isEnabled());
    QVERIFY(shown(dialog, "progressBar"));
    QCOMPARE(labelText(dialog, "detailLabel"), QStringLiteral("Downloading..."));
    // The refused address fails from the event loop.
    QVERIFY(QTest::qWaitFor([&] { return action->isEnabled(); }, 5000));
    // The checker's reason is shown to the user, and the button comes back on so that the download
    // can be tried again.
    QVERIFY(labelText(dialog, "detailLabel").startsWith(QStringLiteral("refused to download from")));
    QVERIFY(!shown(dialog, "progressBar"));

    // The same dialog goes from a failed download to a finished one. No such file exists, which is
    // fine at this stage: the path is stored now and the file is examined at launch.
    dialog.onReadyToInstall(QStringLiteral("/somewhere/vesk-paint-setup"));
    QCOMPARE(dialog.installerPath(), QStringLiteral("/somewhere/vesk-paint-setup"));
    QCOMPARE(labelText(dialog, "statusLabel"), QStringLiteral("Update downloaded."));
    QCOMPARE(labelText(dialog, "detailLabel"),
             QStringLiteral("Vesk Paint will close to install the update, then reopen."));
    QCOMPARE(action->text(), QStringLiteral("Install and restart"));
    QVERIFY(action->isEnabled());
    QVERIFY(!shown(dialog, "progressBar"));
}

void TestUpdateDialog::progress_data() {
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    // 1048576 bytes.
    const qint64 mib = 1 << 20;
    QTest::newRow("5 of 10 MiB") << 5 * mib << 10 * mib << 100 << 50;
    // More received than announced: 3 of 1 makes 300 percent, which is above the bar's maximum, so
    // progress() checks the range alone for this row.
    QTest::newRow("beyond 32 bits") << qint64(3) << qint64(1) << 100 << 300;
    // 3145728000 of 4194304000 bytes makes 75 percent. Both are beyond a 32-bit int, so the sum
    // has to be done in 64 bits.
    QTest::newRow("big numbers") << qint64(3) * 1000 * mib << qint64(4) * 1000 * mib << 100 << 75;
    // A maximum of 0 turns a QProgressBar into a busy indicator without a percentage. The -1 in
    // the last column is never compared.
    QTest::newRow("size unknown") << 5 * mib << qint64(-1) << 0 << -1;
    // A total of zero is treated like an unknown one, which also avoids a division by zero.
    QTest::newRow("size zero") << qint64(0) << qint64(0) << 0 << -1;
}

void TestUpdateDialog::progress() {
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(int, maximum);
    QFETCH(int, value);
    UpdateDialog dialog;
    auto* bar = part<QProgressBar>(dialog, "progressBar");
    dialog.onDownloadProgress(received, total);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), maximum);
    // Skips the busy rows, which have no meaningful value, and the row above 100 percent.
    if (maximum > 0 && value <= 100)
        QCOMPARE(bar->value(), value);
}

// Takes the real route from the address in the settings through manifest, download and digest
// check to the start of the installer, with two clicks on the same button.
void TestUpdateDialog::wholeUpdateOverTheNetwork() {
    AppSettings::instance().setUpdateManifestUrl(server_.url(QStringLiteral("/latest.json")).toString());
    UpdateDialog dialog;
    RecordingLauncher launcher;
    int quits = 0;
    // The launcher and the quit hook are replaced before anything is clicked; otherwise the last
    // click would start the file and end the test program.
    dialog.setProcessLauncher(&launcher);
    dialog.setQuitHook([&quits] { ++quits; });
    dialog.checker()->setInstallerFolder(folder_.path());
    dialog.check(false);
    auto* action = part<QPushButton>(dialog, "actionButton");
    // The dialog is never shown, so the test waits for the button to be visible relative to it.
    QVERIFY(QTest::qWaitFor([&] { return action->isVisibleTo(&dialog); }, 10000));
    QTest::mouseClick(action, Qt::LeftButton);
    // The new label appears once the installer is saved, so from here on the same button installs
    // instead of downloading.
    QVERIFY(QTest::qWaitFor([&] { return action->text() == QLatin1String("Install and restart"); }, 10000));
    const QString saved = folder_.filePath(installerFileName());
    QCOMPARE(dialog.installerPath(), saved);
    QTest::mouseClick(action, Qt::LeftButton);
    // One start, of exactly the file that was saved, and without arguments.
    QCOMPARE(launcher.programs, QStringList{saved});
    QCOMPARE(launcher.lastArguments, QStringList());
    // The program quits once, after the start has worked; failedStartSaysWhereTheInstallerIs()
    // covers the other case.
    QCOMPARE(quits, 1);
}

void TestUpdateDialog::failedDownloadRetriesTheSameAddress() {
    // The values follow the order of the members in Response, so a member added there in the
    // middle would shift them.
    server_.serve(QStringLiteral("/later.bin"), Response{404, "gone", "text/plain", {}, true, {}, false});
    UpdateDialog dialog;
    dialog.checker()->setInstallerFolder(folder_.path());
    dialog.onUpdateAvailable(release(server_.url(QStringLiteral("/later.bin")).toString()));
    auto* action = part<QPushButton>(dialog, "actionButton");
    QTest::mouseClick(action, Qt::LeftButton);
    // The click switches the button off, so its coming back on means that the download has failed.
    QVERIFY(QTest::qWaitFor([&] { return action->isEnabled(); }, 10000));
    QVERIFY2(labelText(dialog, "detailLabel").contains(QStringLiteral("Not Found")),
             qPrintable(labelText(dialog, "detailLabel")));
    // After a failure the label stays the same, so the next click downloads again and does not try
    // to install.
    QCOMPARE(action->text(), QStringLiteral("Download and install"));

    Response installer;
    installer.body = kInstaller;
    // Replaces the 404 under the same path, so the second click succeeds without a new check.
    server_.serve(QStringLiteral("/later.bin"), installer);
    QTest::mouseClick(action, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return action->text() == QLatin1String("Install and restart"); }, 10000));
    // One request for each click: the dialog does not try again by itself. No other test uses this
    // path, so the count starts from zero.
    QCOMPARE(server_.requests().count(QStringLiteral("/later.bin")), 2);
}

void TestUpdateDialog::launchStartsNothingWhenTheFileChanged() {
    UpdateDialog dialog;
    RecordingLauncher launcher;
    int quits = 0;
    dialog.setProcessLauncher(&launcher);
    dialog.setQuitHook([&quits] { ++quits; });
    // Gives the dialog the digest it must hold the file against before launching it.
    dialog.onUpdateAvailable(release());
    // The file is right at first, so the refusal below comes from the later change and not from a
    // bad start.
    const QString saved = writeInstallerFile(folder_.path(), kInstaller);
    QVERIFY(!saved.isEmpty());
    dialog.onReadyToInstall(saved);
    {
        QFile f(saved);
        // ReadWrite keeps the content in place, whereas WriteOnly alone would empty the file.
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Swaps one byte, an "i" for an "X". Name and length stay the same, so the change shows up
        // in the digest alone, and the file is hashed again at launch.
        f.seek(10);
        f.write("X");
    }
    QTest::mouseClick(part<QPushButton>(dialog, "actionButton"), Qt::LeftButton);
    QVERIFY(launcher.programs.isEmpty());
    // No quit either: the user stays in the running program and can read the reason.
    QCOMPARE(quits, 0);
    QCOMPARE(labelText(dialog, "detailLabel"), UpdateChecker::integrityFailureText());
    // A file that is gone altogether starts nothing either.
    QVERIFY(QFile::remove(saved));
    // Called directly, with the path still stored in the dialog but no file behind it.
    dialog.launchInstaller();
    QVERIFY(launcher.programs.isEmpty());
}

void TestUpdateDialog::failedStartSaysWhereTheInstallerIs() {
    UpdateDialog dialog;
    RecordingLauncher launcher;
    // The launcher now reports a failed start, although the file and its digest are in order.
    launcher.succeed = false;
    int quits = 0;
    dialog.setProcessLauncher(&launcher);
    dialog.setQuitHook([&quits] { ++quits; });
    dialog.onUpdateAvailable(release());
    const QString saved = writeInstallerFile(folder_.path(), kInstaller);
    dialog.onReadyToInstall(saved);
    dialog.launchInstaller();
    // The start was tried, so the message below comes from the launcher's answer and not from the
    // digest check.
    QCOMPARE(launcher.programs, QStringList{saved});
    // Quitting after a failed start would close the program with no installer running in its
    // place.
    QCOMPARE(quits, 0);
    QVERIFY(shown(dialog, "detailLabel"));
    // The path is part of the text, so the user can find the file and start it by hand.
    QCOMPARE(labelText(dialog, "detailLabel"),
             QStringLiteral("couldn't start the installer - it's saved at ") + saved);
}

void TestUpdateDialog::silentCheckWithoutUpdateLeavesNoDialog_data() {
    QTest::addColumn<QString>("path"); // empty: no address set
    QTest::newRow("up to date") << "/equal.json";
    QTest::newRow("check fails") << "/nothing-here.json";
    QTest::newRow("no address") << "";
}

void TestUpdateDialog::silentCheckWithoutUpdateLeavesNoDialog() {
    QFETCH(QString, path);
    Response equal;
    equal.contentType = "application/json";
    // The url is filled in because a manifest without one counts as malformed, and this row would
    // then test a failed check instead.
    equal.body = "{\"version\": \"0.1.24b\", \"url\": \"https://example.org/x\"}";
    server_.serve(QStringLiteral("/equal.json"), equal);
    if (!path.isEmpty())
        AppSettings::instance().setUpdateManifestUrl(server_.url(path).toString());
    QWidget window;
    window.show();
    // The QPointer turns null when the dialog is deleted, which is how the test notices its end
    // without touching freed memory.
    QPointer<UpdateDialog> dialog = new UpdateDialog(&window);
    // Set before the check, since a silent check that finds nothing ends the dialog, and the test
    // waits for it to be deleted.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    bool everShown = false;
    dialog->check(true);
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The pointer is tested first because the dialog may disappear between two polls.
            // Visibility is sampled on each poll while the test waits.
            if (dialog && dialog->isVisible())
                everShown = true;
            return dialog.isNull();
        },
        10000));
    QVERIFY(!everShown);
    // Looks at the window as well, to be sure that no other dialog was left behind under it.
    QVERIFY(dialogsOf(&window).isEmpty());
}

void TestUpdateDialog::silentUpdateShowsCentredAndDimmed() {
    AppSettings::instance().setUpdateManifestUrl(server_.url(QStringLiteral("/latest.json")).toString());
    QMainWindow window;
    window.setGeometry(60, 40, 640, 480);
    window.show();
    // The frame's position is dependable once the window is really on the screen, and the centring
    // is measured from it.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPointer<UpdateDialog> dialog = new UpdateDialog(&window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->check(true);
    // A silent check stays out of sight until there is an update to offer.
    QVERIFY(!dialog->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return dialog && dialog->isVisible(); }, 10000));
    QVERIFY(dialog->dimmed());
    QList<DimOverlay*> overlays = window.findChildren<DimOverlay*>();
    QCOMPARE(overlays.size(), 1);
    QVERIFY(overlays[0]->isVisible());
    // The overlay is a child of the window, so its geometry is in the window's own coordinates and
    // must cover 0,0 to the full 640 by 480.
    QCOMPARE(overlays[0]->geometry(), window.rect());
    const QPoint windowCentre = window.frameGeometry().center();
    const QPoint dialogCentre = dialog->frameGeometry().center();
    // Up to 2 pixels are allowed, horizontal and vertical together, because halving odd sizes
    // rounds to whole pixels.
    QVERIFY2((windowCentre - dialogCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("window centre %1,%2, dialog centre %3,%4")
                            .arg(windowCentre.x())
                            .arg(windowCentre.y())
                            .arg(dialogCentre.x())
                            .arg(dialogCentre.y())));

    // Growing while shown keeps it centred.
    dialog->resize(dialog->width() + 100, dialog->height() + 60);
    // The window has not moved, so its old centre still holds; a resize that kept the top left
    // corner would shift the dialog's centre by about 50 and 30 pixels.
    QVERIFY((windowCentre - dialog->frameGeometry().center()).manhattanLength() <= 2);

    QTest::mouseClick(part<QPushButton>(*dialog, "closeButton"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
    // Waited for separately, since the end of the dialog does not prove that its overlay has gone
    // from the window.
    QVERIFY(QTest::qWaitFor([&] { return window.findChildren<DimOverlay*>().isEmpty(); }, 5000));
}

// The window is 150 pixels wide and the dialog at least 420, so centring over the window makes
// little sense and the screen is used instead.
void TestUpdateDialog::tinyWindowCentresOnTheScreen() {
    QWidget window;
    window.setGeometry(0, 0, 150, 150);
    window.show();
    UpdateDialog dialog(&window);
    dialog.onUpToDate(QStringLiteral("0.1.24b"));
    dialog.show();
    // The available area leaves out panels and task bars, so the centre may differ from that of
    // the full screen.
    const QPoint screenCentre = dialog.screen()->availableGeometry().center();
    QVERIFY((screenCentre - dialog.frameGeometry().center()).manhattanLength() <= 2);
    QVERIFY(dialog.dimmed());
    dialog.hide();
    // Hiding is enough to lift the dimming; the dialog need not be closed or deleted for it.
    QVERIFY(!dialog.dimmed());
}

void TestUpdateDialog::linkRowOpensOnlyOnAClickInside() {
    UrlRecorder recorder;
    // Sends https addresses to the recorder for the time of this test, so no browser opens.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    LinkRow row(QStringLiteral("https://vesk-paint.example/community"));
    // A fixed size gives the points below a clear meaning: x = 20 is inside the row, x = 250 is
    // past its right edge at 200.
    row.resize(200, 40);
    row.show();
    QCOMPARE(row.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://vesk-paint.example/community"))});
    // Pressed inside, released outside.
    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(20, 20));
    // Letting go outside calls the click off, as with a button, so the press alone must not open
    // the address.
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(250, 20));
    QTest::mouseClick(&row, Qt::RightButton, {}, QPoint(20, 20));
    // Still the one address from the first click: neither the drag outside nor the right button
    // has added another.
    QCOMPARE(recorder.opened.size(), 1);
    // The recorder is a local object, so the handler is removed before it goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

QTEST_MAIN(TestUpdateDialog)
#include "test_update_dialog.moc"
