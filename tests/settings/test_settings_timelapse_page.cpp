// The Timelapse page of the Preferences dialog over a temporary settings store, with scripts
// standing in for a working and a broken ffmpeg, an empty executable search path, and an HTTPS
// server on 127.0.0.1 for the download: the Video Builder status, the download and its cancel,
// the rows' limits, the mirrored recording default, the matte colour, the recordings folder and
// what Restore All shows.
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "timelapse/fake_program.h"
#include "timelapse/ffmpeg_location.h"
#include "timelapse/net/ffmpeg_installer.h"
#include "timelapse/timelapse_session.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/settings/preference_keys.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/colour_swatch_button.h"
#include "update/local_http_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;
using vesk::test::LocalHttpServer;
using vesk::test::writeScript;

namespace {

// The status tests compare these texts whole, so a change of wording in the dialog has to be made
// here too.
const QString kNotSetUp = QStringLiteral("Not set up yet - your painting is still being recorded, but there "
                                         "is nothing here to build a video with!");
const QString kDownloadText = QStringLiteral("Download FFmpeg  (~100 MB, one time)");
// An archive to offer, for the questions before a download (none is fetched).
const FfmpegInstaller::Source kSomeSource{QUrl(QStringLiteral("https://127.0.0.1:9/ffmpeg.tar.xz")),
                                          QString(64, QLatin1Char('0'))};
const QString kRedownloadText = QStringLiteral("Re-download FFmpeg  (~100 MB)");

// What one message prompt was given. The tests read these in the order the dialog asked.
struct AskedMessage {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text;
};

// Stands in for the desktop's file handler. QDesktopServices calls the slot by its name, so it
// needs Q_OBJECT and a slot called exactly "open".
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// A script that answers as ffmpeg and notes each run in log.
QByteArray countingFfmpeg(const QString& log) {
    // The echo comes before the fake's own body, which may exit, so a run is counted whatever the
    // body does. The log path stands in single quotes in the shell line and must hold none itself.
    return "echo run >> '" + QFile::encodeName(log) + "'\n" + test::fakeFfmpeg("exit 0");
}

} // namespace

// initTestCase() makes the archive and starts the server once; init() then gives every test
// cleared settings, no installed ffmpeg, an empty search path and a fresh registry. A test puts
// its files and settings in place, builds a dialog with makeDialog(), works the page's widgets and
// compares both the widgets and AppSettings. Message prompts end in asked_ and get answer_, so a
// test sets answer_ before the click that asks.
class TestSettingsTimelapsePage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tabIndex();
    void nothingFound();
    void installedCopy();
    void ownPathStoredAndNamed();
    void brokenCopy();
    void typingRunsNoProbeUntilFinished();
    void locateFfmpeg();
    void downloadWithNothingPinned();
    void downloadInstalls();
    void cancelDownload();
    void spinLimits_data();
    void spinLimits();
    void rowsStore();
    void recordingDefaultFollowsElsewhere();
    void matteColour();
    void recordingsFolder();
    void restoreAllShowsDefaults();
    void cancelReturnsOpeningValues();

private:
    // Builds a dialog that opens no real message box, which would wait for a user. The prompt
    // notes the question and returns answer_ as it stands at that moment, so a test can change it
    // after the dialog is built. The dialog borrows registry_, so it must be gone before cleanup()
    // resets that; a local of the test function is.
    std::unique_ptr<SettingsDialog> makeDialog() {
        auto d = std::make_unique<SettingsDialog>(nullptr, registry_.get());
        d->setMessagePrompt([this](QMessageBox::Icon icon, const QString& title, const QString& text,
                                   QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            asked_ << AskedMessage{icon, title, text};
            return answer_;
        });
        return d;
    }
    // Puts a script where the downloaded copy would lie. Call it before makeDialog(), as the tests
    // read the status straight after the dialog is built.
    void installFake(const QByteArray& body) {
        QDir().mkpath(ffmpegInstallDir());
        QVERIFY(writeScript(ffmpegInstallPath(), body));
    }
    // Return makes QLineEdit emit editingFinished; setText(), clear() and plain typing only emit
    // textChanged. The page stores the path on the latter but looks at the file on the former.
    void finishEditing(QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Return); }

    std::unique_ptr<test::ScopedSettingsStore> store_;
    QTemporaryDir keysDir_;
    // Serves as the whole PATH during a test, so nothing may be written into it.
    QTemporaryDir emptyPath_;
    std::unique_ptr<ShortcutRegistry> registry_;
    QList<AskedMessage> asked_;
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
    QByteArray oldPath_;
    LocalHttpServer tls_;
    // The bytes behind both server addresses. The tests hash these same bytes for the expected
    // checksum, so the two agree whatever tar produced.
    QByteArray archive_;
};

void TestSettingsTimelapsePage::initTestCase() {
    // Must exist before init() or a test touches AppSettings, so that the settings they clear and
    // write are the temporary ones.
    store_ = std::make_unique<test::ScopedSettingsStore>();
    // Saved before init() replaces it for the first time. tar below also needs the real PATH,
    // which is still in place here.
    oldPath_ = qgetenv("PATH");
    // An archive like the pinned build: one top folder holding bin/ffmpeg.
    QTemporaryDir root;
    const QString member = root.filePath("ffmpeg-7.1-linux64-lgpl/bin/ffmpeg");
    QDir().mkpath(QFileInfo(member).path());
    QVERIFY(writeScript(member, test::fakeFfmpeg("exit 0")));
    QProcess tar;
    // With -C the names in the archive start at the top folder and not at the temporary path. The
    // J asks for xz, so the machine needs a tar that can write it.
    tar.start("tar", {"-cJf", root.filePath("a.tar.xz"), "-C", root.path(), "ffmpeg-7.1-linux64-lgpl"});
    QVERIFY(tar.waitForFinished(30000) && tar.exitCode() == 0);
    // Read into memory because root, and the archive file with it, is deleted when this function
    // returns.
    archive_ = test::fileBytes(root.filePath("a.tar.xz"));
    QVERIFY2(tls_.listenTls(), qPrintable(tls_.error()));
    LocalHttpServer::Response whole;
    whole.body = archive_;
    tls_.serve("/ffmpeg.tar.xz", whole);
    // The same body, and so the same checksum, sent in trickle mode for cancelDownload(), which
    // has to act while the transfer is still running.
    LocalHttpServer::Response slow = whole;
    slow.trickle = true;
    tls_.serve("/slow.tar.xz", slow);
}

void TestSettingsTimelapsePage::init() {
    AppSettings::instance().settings.clear();
    // Copies left by installFake() or by downloadInstalls() would otherwise be found by the tests
    // that follow.
    QDir(ffmpegInstallDir()).removeRecursively();
    // Nothing on the search path: only the copies a test makes are found.
    qputenv("PATH", QFile::encodeName(emptyPath_.path()));
    registry_ = std::make_unique<ShortcutRegistry>(
        std::make_unique<QSettings>(keysDir_.filePath(QStringLiteral("keys.ini")), QSettings::IniFormat),
        nullptr);
    asked_.clear();
    // Some tests answer No, and the fixture object is shared, so the answer is set back for each
    // test.
    answer_ = QMessageBox::Yes;
}

void TestSettingsTimelapsePage::cleanup() {
    qputenv("PATH", oldPath_);
    registry_.reset();
}

void TestSettingsTimelapsePage::tabIndex() {
    auto d = makeDialog();
    // Checked first because the index is passed to tabText() on the next line.
    QVERIFY(d->timelapseTabIndex() >= 0);
    QCOMPARE(d->tabWidget()->tabText(d->timelapseTabIndex()), QStringLiteral("Timelapse"));
}

void TestSettingsTimelapsePage::nothingFound() {
    // Confirms that init() really left nothing to find, so the status below is about an empty
    // machine and not about a stray copy.
    QVERIFY(resolveFfmpegPath(QString()).isEmpty());
    auto d = makeDialog();
    const SettingsDialog::TimelapsePage& t = d->timelapsePage();
    QCOMPARE(t.ffmpegStatusLabel->text(), kNotSetUp);
    QCOMPARE(t.ffmpegStatusLabel->styleSheet(), QStringLiteral("color: #e06c50; font-size: 10px;"));
    QCOMPARE(t.ffmpegDownloadButton->text(), kDownloadText);
    // isHidden() and not isVisible(): the dialog is never shown, so every widget in it counts as
    // not visible, while isHidden() tells whether the bar itself was hidden.
    QVERIFY(t.ffmpegProgressBar->isHidden());
    answer_ = QMessageBox::No;
    // Without a source the click would end in the "No FFmpeg Download" message, as in
    // downloadWithNothingPinned(), and the question would never be asked.
    d->setInstallerSetup([](FfmpegInstaller& installer) { installer.setSource(kSomeSource); });
    t.ffmpegDownloadButton->click();
    QCOMPARE(asked_.size(), 1);
    QCOMPARE(asked_[0].title, QStringLiteral("Download FFmpeg"));
    // Answering No leaves no installer behind, which is how the tests tell that no download is
    // under way.
    QVERIFY(!d->ffmpegInstaller());
    QVERIFY(t.ffmpegProgressBar->isHidden());
}

void TestSettingsTimelapsePage::installedCopy() {
    installFake(test::fakeFfmpeg("exit 0"));
    auto d = makeDialog();
    const SettingsDialog::TimelapsePage& t = d->timelapsePage();
    QCOMPARE(t.ffmpegStatusLabel->text(), "Ready (downloaded by Vesk Paint)\n" + ffmpegInstallPath());
    QCOMPARE(t.ffmpegStatusLabel->styleSheet(), QStringLiteral("color: #5fae5f; font-size: 10px;"));
    QCOMPARE(t.ffmpegDownloadButton->text(), kRedownloadText);
    // With a copy in place the same button asks under another title; the refusal again starts
    // nothing.
    answer_ = QMessageBox::No;
    d->setInstallerSetup([](FfmpegInstaller& installer) { installer.setSource(kSomeSource); });
    t.ffmpegDownloadButton->click();
    QCOMPARE(asked_.size(), 1);
    QCOMPARE(asked_[0].icon, QMessageBox::Question);
    QCOMPARE(asked_[0].title, QStringLiteral("Re-download FFmpeg"));
    QVERIFY(!d->ffmpegInstaller());
}

void TestSettingsTimelapsePage::ownPathStoredAndNamed() {
    installFake(test::fakeFfmpeg("exit 0"));
    auto d = makeDialog();
    QLineEdit* edit = d->timelapsePage().ffmpegPathEdit;
    const QString missing = QStringLiteral("/no/such/ffmpeg");
    QTest::keyClicks(edit, missing);
    finishEditing(edit);
    // The path is stored as typed although no such file exists.
    QCOMPARE(AppSettings::instance().recordingFfmpegPath(), missing);
    // The heading follows the field, which is not empty, while the second line names the copy that
    // was found: "/no/such/ffmpeg" is missing, so the search falls through to the installed one.
    QCOMPARE(d->timelapsePage().ffmpegStatusLabel->text(), "Ready (your own copy)\n" + ffmpegInstallPath());
    // Cleared: stored empty, and the copy is named by where it lies.
    edit->clear();
    // clear() alone stores the empty path; the Return is what brings the status up to date.
    finishEditing(edit);
    QCOMPARE(AppSettings::instance().recordingFfmpegPath(), QString());
    QCOMPARE(d->timelapsePage().ffmpegStatusLabel->text(),
             "Ready (downloaded by Vesk Paint)\n" + ffmpegInstallPath());
}

void TestSettingsTimelapsePage::brokenCopy() {
    QTemporaryDir dir;
    const QString broken = dir.filePath("ffmpeg");
    QVERIFY(writeScript(broken, "echo 'cannot start' >&2\nexit 3"));
    // Stored before the dialog is built, so the page opens on the broken copy with no edit made.
    AppSettings::instance().setRecordingFfmpegPath(broken);
    auto d = makeDialog();
    const QString text = d->timelapsePage().ffmpegStatusLabel->text();
    // Only the start and the end of the text are compared. What stands between them is the reason
    // for the failure, which is left open here.
    QVERIFY2(text.startsWith(QStringLiteral("Found, but it won't run - ")), qPrintable(text));
    QVERIFY2(text.contains("\n" + broken +
                           "\n\nIf that came from a \"shared\" build, ffmpeg needs the library "
                           "files that came with it beside it."),
             qPrintable(text));
    QCOMPARE(d->timelapsePage().ffmpegStatusLabel->styleSheet(),
             QStringLiteral("color: #e06c50; font-size: 10px;"));
}

void TestSettingsTimelapsePage::typingRunsNoProbeUntilFinished() {
    // "f" is a prefix of the path being typed: per keystroke it would be run at "…/f".
    QTemporaryDir dir;
    const QString log = dir.filePath("runs.log");
    QVERIFY(writeScript(dir.filePath("f"), countingFfmpeg(log)));
    auto d = makeDialog();
    QLineEdit* edit = d->timelapsePage().ffmpegPathEdit;
    const QString target = dir.filePath("ffmpeg-own");
    QStringList stored;
    QObject context;
    // Slots run in the order they were connected, and the dialog connected its own first, so each
    // snapshot shows the path after that keystroke was stored. context is declared after stored
    // and is destroyed before it, which cuts the connection in time.
    connect(edit, &QLineEdit::textChanged, &context,
            [&] { stored << AppSettings::instance().recordingFfmpegPath(); });
    QTest::keyClicks(edit, target);
    // One textChanged, and so one snapshot, for each character typed.
    QCOMPARE(stored.size(), target.size());
    QCOMPARE(stored.last(), target);
    QCOMPARE(test::lineCount(log), 0);
    // Still the text from opening: typing stores the path but does not refresh the status.
    QCOMPARE(d->timelapsePage().ffmpegStatusLabel->text(), kNotSetUp);
    // Finishing an edit that names the file does run it, once.
    edit->setText(dir.filePath("f"));
    QCOMPARE(test::lineCount(log), 0);
    finishEditing(edit);
    QVERIFY(test::lineCount(log) >= 1);
    QCOMPARE(d->timelapsePage().ffmpegStatusLabel->text(), "Ready (your own copy)\n" + dir.filePath("f"));
}

void TestSettingsTimelapsePage::locateFfmpeg() {
    QTemporaryDir dir;
    const QString own = dir.filePath("my-ffmpeg");
    QVERIFY(writeScript(own, test::fakeFfmpeg("exit 0")));
    auto d = makeDialog();
    QStringList captions;
    // Empty at first, as when the file dialog is dismissed. The prompt captures it by reference,
    // so the assignment further down steers the second click.
    QString answer;
    d->setFilePrompt([&](const QString& caption) {
        captions << caption;
        return answer;
    });
    d->timelapsePage().ffmpegBrowseButton->click();
    // A dismissed prompt leaves the setting as it was.
    QCOMPARE(AppSettings::instance().recordingFfmpegPath(), QString());
    answer = own;
    d->timelapsePage().ffmpegBrowseButton->click();
    QCOMPARE(captions, (QStringList{"Locate ffmpeg", "Locate ffmpeg"}));
    QCOMPARE(AppSettings::instance().recordingFfmpegPath(), own);
    QCOMPARE(d->timelapsePage().ffmpegStatusLabel->text(), "Ready (your own copy)\n" + own);
}

void TestSettingsTimelapsePage::downloadWithNothingPinned() {
    // This build pins no archive: the button says so before it offers anything.
    QVERIFY(!FfmpegInstaller().hasSource());
    auto d = makeDialog();
    const SettingsDialog::TimelapsePage& t = d->timelapsePage();
    t.ffmpegDownloadButton->click();
    QVERIFY(!d->ffmpegInstaller());
    QCOMPARE(asked_.size(), 1);
    QCOMPARE(asked_[0].icon, QMessageBox::Information);
    QCOMPARE(asked_[0].title, QStringLiteral("No FFmpeg Download"));
    QCOMPARE(asked_[0].text, FfmpegInstaller::pinnedMissingText());
    QVERIFY(asked_[0].text.startsWith(QStringLiteral("No ffmpeg download is configured")));
    QVERIFY(asked_[0].text.contains(QStringLiteral("\"Browse...\"")));
    QVERIFY(t.ffmpegProgressBar->isHidden());
    QCOMPARE(t.ffmpegDownloadButton->text(), kDownloadText);
}

void TestSettingsTimelapsePage::downloadInstalls() {
    // With the real PATH back, an ffmpeg of the machine may be found as well. The final status
    // must still name the downloaded copy.
    qputenv("PATH", oldPath_); // tar unpacks the archive
    auto d = makeDialog();
    const SettingsDialog::TimelapsePage& t = d->timelapsePage();
    // Runs on the installer the click creates, before it starts. The server's certificate has to
    // be added as trusted, or the HTTPS connection to it would be refused.
    d->setInstallerSetup([&](FfmpegInstaller& installer) {
        installer.setSource({tls_.url("/ffmpeg.tar.xz"),
                             QCryptographicHash::hash(archive_, QCryptographicHash::Sha256).toHex()});
        installer.setTrustedCertificates({tls_.certificate()});
    });
    t.ffmpegDownloadButton->click();
    QVERIFY(d->ffmpegInstaller());
    // The wait runs the event loop, which the transfer needs, until the dialog lets go of its
    // installer. That happens on success and on failure alike, so the checks below tell which it
    // was.
    QTRY_VERIFY_WITH_TIMEOUT(!d->ffmpegInstaller(), 60000);
    // The question before the download, then the result.
    QCOMPARE(asked_.size(), 2);
    QCOMPARE(asked_[1].title, QStringLiteral("FFmpeg Installed"));
    QCOMPARE(asked_[1].text, QStringLiteral("All set - Vesk Paint can now build timelapse videos!"));
    QCOMPARE(t.ffmpegStatusLabel->text(), "Ready (downloaded by Vesk Paint)\n" + ffmpegInstallPath());
    QCOMPARE(t.ffmpegDownloadButton->text(), kRedownloadText);
    QVERIFY(t.ffmpegProgressBar->isHidden());
}

void TestSettingsTimelapsePage::cancelDownload() {
    auto d = makeDialog();
    const SettingsDialog::TimelapsePage& t = d->timelapsePage();
    bool cancelled = false;
    QString statusWhileRunning;
    d->setInstallerSetup([&](FfmpegInstaller& installer) {
        installer.setSource({tls_.url("/slow.tar.xz"),
                             QCryptographicHash::hash(archive_, QCryptographicHash::Sha256).toHex()});
        installer.setTrustedCertificates({tls_.certificate()});
        // The installer is also the context object, so the connection ends with it. The locals
        // captured by reference outlive it, as the test waits below until it is gone.
        connect(&installer, &FfmpegInstaller::progress, &installer, [&](int, const QString& detail) {
            if (cancelled || !detail.startsWith(QLatin1String("Downloading")))
                return;
            // Set before the click, because the click may bring further progress signals. Without
            // the flag a later one could press the button again.
            cancelled = true;
            // Kept now because the label changes back once the download has ended.
            statusWhileRunning = t.ffmpegStatusLabel->styleSheet();
            QCOMPARE(t.ffmpegDownloadButton->text(), QStringLiteral("Cancel Download"));
            t.ffmpegDownloadButton->click();
        });
    });
    t.ffmpegDownloadButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!d->ffmpegInstaller(), 20000);
    // An installer that finished or failed by itself would also end the wait, so this shows that
    // the cancel was really pressed.
    QVERIFY(cancelled);
    QCOMPARE(statusWhileRunning, QStringLiteral("color: #bbb; font-size: 10px;"));
    QCOMPARE(asked_.size(), 1); // the question only: a cancel shows no box
    QVERIFY(t.ffmpegProgressBar->isHidden());
    QCOMPARE(t.ffmpegDownloadButton->text(), kDownloadText);
    QVERIFY(!ffmpegInstalled());
}

// Each row lies one step outside an end of a spin box's range and names the end it must land on.
// Both ends are allowed values: 601 seconds becomes 600, and 0 becomes 1.
void TestSettingsTimelapsePage::spinLimits_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("interval below") << "recording/intervalSeconds" << 0 << 1;
    QTest::newRow("interval above") << "recording/intervalSeconds" << 601 << 600;
    QTest::newRow("quality below") << "recording/jpegQuality" << 0 << 1;
    QTest::newRow("quality above") << "recording/jpegQuality" << 101 << 100;
    QTest::newRow("min edge below") << "recording/fullCanvasMinEdge" << 255 << 256;
    QTest::newRow("min edge above") << "recording/fullCanvasMinEdge" << 8193 << 8192;
    QTest::newRow("max edge below") << "recording/maxCanvasEdge" << 511 << 512;
    QTest::newRow("max edge above") << "recording/maxCanvasEdge" << 16385 << 16384;
    QTest::newRow("fps below") << "recording/outputFps" << 0 << 1;
    QTest::newRow("fps above") << "recording/outputFps" << 121 << 120;
}

void TestSettingsTimelapsePage::spinLimits() {
    QFETCH(QString, key);
    QFETCH(int, typed);
    QFETCH(int, stored);
    auto d = makeDialog();
    const SettingsDialog::TimelapsePage& t = d->timelapsePage();
    // Keyed by the settings key, so one name in a data row picks both the widget and the stored
    // value. A key missing here makes at() throw.
    const std::map<QString, QSpinBox*> spins = {
        {"recording/intervalSeconds", t.recordingIntervalSpin},
        {"recording/jpegQuality", t.recordingQualitySpin},
        {"recording/fullCanvasMinEdge", t.fullCanvasMinEdgeSpin},
        {"recording/maxCanvasEdge", t.maxCanvasEdgeSpin},
        {"recording/outputFps", t.outputFpsSpin},
    };
    QSpinBox* spin = spins.at(key);
    // QSpinBox clamps to its range before it emits valueChanged, so the page is told the limit and
    // not the typed number: 16385 for the longest edge arrives as 16384.
    spin->setValue(typed);
    QCOMPARE(spin->value(), stored);
    QCOMPARE(findSettingsKey(key.toLatin1())->get(AppSettings::instance()).toInt(), stored);
}

// A widget emits its change signal only when the value differs, so each row is moved off its
// default: the aspect mode from 0 to 2, the capture window from on to off.
void TestSettingsTimelapsePage::rowsStore() {
    AppSettings& s = AppSettings::instance();
    auto d = makeDialog();
    const SettingsDialog::TimelapsePage& t = d->timelapsePage();
    t.aspectModeCombo->setCurrentIndex(2);
    QCOMPARE(s.timelapseAspectMode(), 2);
    t.captureWindowCheck->setChecked(false);
    QVERIFY(!s.recordingCaptureWindow());
    t.introPreviewCheck->setChecked(false);
    QVERIFY(!s.timelapseIntroPreview());
    t.skipUnchangedCheck->setChecked(false);
    QVERIFY(!s.recordingSkipUnchanged());
    // 55 is the length of the expected opening words; change both together.
    QCOMPARE(t.introPreviewCheck->toolTip().left(55),
             QStringLiteral("Open the video on the finished piece for 1 second, then"));
}

void TestSettingsTimelapsePage::recordingDefaultFollowsElsewhere() {
    auto d = makeDialog();
    QCheckBox* box = d->timelapsePage().recordNewByDefaultCheck;
    QVERIFY(!box->isChecked());
    QSignalSpy spy(&AppSettings::instance(), &AppSettings::recordingEnabledDefaultChanged);
    // Changes the setting past the dialog, as another part of the program would.
    AppSettings::instance().setRecordingEnabledDefault(true);
    QVERIFY(box->isChecked());
    // One change, one signal: the box following the setting must not send a second one round.
    QCOMPARE(spy.size(), 1);
    // Signals left blocked after the update would keep the box from storing what follows.
    QVERIFY(!box->signalsBlocked());
    // The box still stores the painter's own clicks.
    box->setChecked(false);
    QVERIFY(!AppSettings::instance().recordingEnabledDefault());
}

void TestSettingsTimelapsePage::matteColour() {
    AppSettings::instance().setTimelapseMatteColour(QColor(10, 20, 30));
    auto d = makeDialog();
    ColourSwatchButton* button = d->timelapsePage().matteColourButton;
    // A default QColor is invalid, which stands for a dismissed colour dialog. The first click
    // must therefore change neither the button nor the setting.
    QColor answer;
    QList<std::pair<QColor, QString>> asked;
    d->setColourPrompt([&](const QColor& initial, const QString& title) {
        asked << std::make_pair(initial, title);
        return answer;
    });
    const QString styleBefore = button->styleSheet();
    button->click();
    QCOMPARE(asked.size(), 1);
    // The prompt opens on the stored colour.
    QCOMPARE(asked[0].first, QColor(10, 20, 30));
    QCOMPARE(asked[0].second, QStringLiteral("Timelapse Matte Colour"));
    QCOMPARE(button->colour, QColor(10, 20, 30));
    QCOMPARE(button->styleSheet(), styleBefore);
    QCOMPARE(AppSettings::instance().timelapseMatteColour(), QColor(10, 20, 30));
    answer = QColor(200, 100, 50);
    button->click();
    QCOMPARE(button->colour, answer);
    // The swatch is painted through its style sheet, so a new colour has to show as a new sheet.
    QVERIFY(button->styleSheet() != styleBefore);
    QCOMPARE(AppSettings::instance().timelapseMatteColour(), answer);
}

void TestSettingsTimelapsePage::recordingsFolder() {
    QTemporaryDir dir;
    // Two levels that do not exist yet, so the check after the open button shows that the folders
    // were made.
    const QString folder = dir.filePath("frames/deep");
    auto d = makeDialog();
    const SettingsDialog::TimelapsePage& t = d->timelapsePage();
    // With no folder stored, the empty field shows where recordings go by default.
    QCOMPARE(t.recordingsFolderEdit->placeholderText(), defaultTimelapseRoot());
    QStringList captions;
    d->setFolderPrompt([&](const QString& caption) {
        captions << caption;
        return folder;
    });
    // The page gives no pointer to this button, so it is looked up by its text among the widgets
    // that share the edit's parent. The caption list with exactly one entry confirms that a single
    // button matched.
    for (auto* b : t.recordingsFolderEdit->parentWidget()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Browse..."))
            b->click();
    QCOMPARE(captions, QStringList{"Choose Recordings Folder"});
    QCOMPARE(AppSettings::instance().recordingFramesDirectory(), folder);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    t.openRecordingsButton->click();
    // The handler points at a local object, so it is removed before catcher goes out of scope, and
    // before a check that may return early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
}

void TestSettingsTimelapsePage::restoreAllShowsDefaults() {
    // Every value starts away from its default, such as 99 seconds against 10 and an edge of 9000
    // against 4096. A row that Restore All missed would then show.
    AppSettings& s = AppSettings::instance();
    s.setRecordingEnabledDefault(true);
    s.setRecordingIntervalSeconds(99);
    s.setRecordingMaxCanvasEdge(9000);
    s.setRecordingCaptureWindow(false);
    s.setTimelapseAspectMode(2);
    s.setTimelapseMatteColour(QColor(1, 2, 3));
    s.setRecordingFfmpegPath(QStringLiteral("/my/ffmpeg"));
    s.setRecordingFramesDirectory(QStringLiteral("/my/frames"));
    auto d = makeDialog();
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::RestoreDefaults)->click();
    const SettingsDialog::TimelapsePage& t = d->timelapsePage();
    QVERIFY(!t.recordNewByDefaultCheck->isChecked());
    QCOMPARE(t.recordingIntervalSpin->value(), 10);
    QCOMPARE(t.maxCanvasEdgeSpin->value(), 4096);
    QVERIFY(t.captureWindowCheck->isChecked());
    // The aspect mode is stored by its combo.
    QCOMPARE(t.aspectModeCombo->currentIndex(), 0);
    QCOMPARE(s.timelapseAspectMode(), 0);
    QCOMPARE(t.matteColourButton->colour, QColor(0, 0, 0));
    QCOMPARE(s.timelapseMatteColour(), QColor(0, 0, 0));
    // Where ffmpeg and the frames are stays as it was.
    QCOMPARE(t.ffmpegPathEdit->text(), QStringLiteral("/my/ffmpeg"));
    QCOMPARE(s.recordingFfmpegPath(), QStringLiteral("/my/ffmpeg"));
    QCOMPARE(t.recordingsFolderEdit->text(), QStringLiteral("/my/frames"));
    QCOMPARE(s.recordingFramesDirectory(), QStringLiteral("/my/frames"));
}

void TestSettingsTimelapsePage::cancelReturnsOpeningValues() {
    AppSettings& s = AppSettings::instance();
    // Not the default, so putting back defaults on cancel would not be enough: the value found on
    // opening has to return.
    s.setRecordingFramesDirectory(QStringLiteral("/frames"));
    std::map<QString, QVariant> opening;
    // Taken from the preference table and before the dialog exists, so a key added to this page is
    // compared without a change here.
    for (const PreferenceKey& k : preferenceKeyTable())
        if (k.page == PreferencePage::Timelapse)
            opening[k.key] = findSettingsKey(k.key)->get(s);
    auto d = makeDialog();
    d->setColourPrompt([](const QColor&, const QString&) { return QColor(9, 9, 9); });
    const SettingsDialog::TimelapsePage& t = d->timelapsePage();
    t.recordNewByDefaultCheck->setChecked(true);
    t.recordingIntervalSpin->setValue(30);
    t.recordingQualitySpin->setValue(50);
    t.captureFullCanvasCheck->setChecked(false);
    t.maxCanvasEdgeSpin->setValue(8192);
    t.aspectModeCombo->setCurrentIndex(1);
    t.matteColourButton->click();
    t.outputFpsSpin->setValue(60);
    t.recordingsFolderEdit->setText(QStringLiteral("/elsewhere"));
    t.ffmpegPathEdit->setText(QStringLiteral("/my/ffmpeg"));
    // Edits are stored at once and not on accept. Without these two checks, a page that stored
    // nothing would pass the comparison after reject() as well.
    QCOMPARE(s.timelapseMatteColour(), QColor(9, 9, 9));
    QCOMPARE(s.recordingFfmpegPath(), QStringLiteral("/my/ffmpeg"));
    d->reject();
    // Every key is compared, including those not touched above; a failure prints the key's name.
    for (const auto& [key, value] : opening)
        QVERIFY2(findSettingsKey(key.toLatin1())->get(s) == value, qPrintable(key));
}

// Gives the tests the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT classes are declared in a source file and not in a header.
QTEST_MAIN(TestSettingsTimelapsePage)
#include "test_settings_timelapse_page.moc"
