// The Timelapse page: what is recorded and how often, the frame sizes, how the video copes with
// a canvas that changes shape, playback, where the frames go, and the Video Builder panel that
// finds, checks or downloads the ffmpeg that turns frames into a video.
#include "settings/app_settings.h"
#include "timelapse/ffmpeg_location.h"
#include "timelapse/net/ffmpeg_installer.h"
#include "timelapse/timelapse_session.h"
#include "ui/settings/preference_keys.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/colour_swatch_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Both strings are only wording for the download button, its tooltip and the question asked before
// a download. FfmpegInstaller cannot see them, so they have to be kept in step by hand with what
// it fetches.
const QString kBuildName = QStringLiteral("FFmpeg 7.1 (LGPL build)");
const QString kDownloadSize = QStringLiteral("~100 MB");

// Sets the state before the caller connects anything, so loading a stored value into the box sends
// nothing back to the settings.
QCheckBox* checkBox(const QString& text, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setChecked(checked);
    return box;
}

// The range has to come before the value. A new QSpinBox runs from 0 to 99, so a stored interval
// of 300 set first would be cut to 99 and stay there once the range grew to 600. A stored value
// outside lo..hi is shown as the nearest end.
QSpinBox* spinBox(int lo, int hi, int step, const QString& suffix, int value, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(lo, hi);
    spin->setSingleStep(step);
    spin->setSuffix(suffix);
    spin->setValue(value);
    return spin;
}

// Without word wrap, one long sentence would dictate the minimum width of the page.
QLabel* wrapped(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

} // namespace

// Works in two passes: the widgets are first created from the stored settings, group by group, and
// then the signals are connected. In that order, filling the page triggers no setter. The pointers
// land in timelapse_, which the other methods here use without a null check, so this has to run
// before them.
void SettingsDialog::buildTimelapseTab() {
    AppSettings& s = AppSettings::instance();
    TimelapsePage& t = timelapse_;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    t.recordNewByDefaultCheck =
        checkBox(QStringLiteral("Record new paintings by default"), s.recordingEnabledDefault(), page);
    t.recordNewByDefaultCheck->setToolTip(
        QStringLiteral("Start recording a timelapse of each painting as it is opened or created. Recording "
                       "is per-painting: use "
                       "Timelapse > Record This Piece to turn it on or off for the one you're working on."));
    layout->addWidget(t.recordNewByDefaultCheck);

    auto* capture = new QGroupBox(QStringLiteral("Capture"), page);
    auto* captureGrid = new QGridLayout(capture);
    captureGrid->addWidget(new QLabel(QStringLiteral("Interval:"), capture), 0, 0);
    // From one second to ten minutes; the lower bound keeps an interval of 0 from being entered.
    t.recordingIntervalSpin = spinBox(1, 600, 1, QStringLiteral(" s"), s.recordingIntervalSeconds(), capture);
    captureGrid->addWidget(t.recordingIntervalSpin, 0, 1);
    captureGrid->addWidget(new QLabel(QStringLiteral("Snapshot quality:"), capture), 0, 2);
    t.recordingQualitySpin = spinBox(1, 100, 1, QStringLiteral("%"), s.recordingJpegQuality(), capture);
    captureGrid->addWidget(t.recordingQualitySpin, 0, 3);
    t.skipUnchangedCheck =
        checkBox(QStringLiteral("Skip snapshots when nothing changed"), s.recordingSkipUnchanged(), capture);
    t.skipUnchangedCheck->setToolTip(
        QStringLiteral("Don't record idle time. Turn off for a better sense of real painting time."));
    captureGrid->addWidget(t.skipUnchangedCheck, 1, 0, 1, 4);
    layout->addWidget(capture);

    auto* streams = new QGroupBox(QStringLiteral("Streams (each produces its own .mp4)"), page);
    auto* streamsList = new QVBoxLayout(streams);
    // Separate check boxes rather than one choice, because the streams can be combined: with two
    // ticked, a recording yields two videos.
    t.captureFullCanvasCheck =
        checkBox(QStringLiteral("Full canvas - clean playback of just the image at big res"),
                 s.recordingCaptureFullCanvas(), streams);
    t.captureWindowCheck = checkBox(QStringLiteral("Whole window: shows the whole painting context"),
                                    s.recordingCaptureWindow(), streams);
    t.captureCanvasViewCheck =
        checkBox(QStringLiteral("Canvas view: just the viewport area with rotation etc"),
                 s.recordingCaptureCanvasView(), streams);
    streamsList->addWidget(t.captureFullCanvasCheck);
    streamsList->addWidget(t.captureWindowCheck);
    streamsList->addWidget(t.captureCanvasViewCheck);
    streamsList->addWidget(wrapped(QStringLiteral("Which streams are recorded is fixed when a session starts "
                                                  "atm:changes will apply to the next piece."),
                                   QStringLiteral("color: #888; font-size: 10px;"), streams));
    layout->addWidget(streams);

    auto* size = new QGroupBox(QStringLiteral("Full canvas frame size"), page);
    auto* sizeGrid = new QGridLayout(size);
    sizeGrid->addWidget(new QLabel(QStringLiteral("Minimum edge:"), size), 0, 0);
    // The arrows step from the current value, so they go 256, 356, 456; a size in between can
    // still be typed.
    t.fullCanvasMinEdgeSpin =
        spinBox(256, 8192, 100, QStringLiteral(" px"), s.recordingFullCanvasMinEdge(), size);
    sizeGrid->addWidget(t.fullCanvasMinEdgeSpin, 0, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("Maximum edge:"), size), 0, 2);
    // Steps of 256 from the lower bound give 512, 768, 1024 and so on, and land exactly on 16384.
    t.maxCanvasEdgeSpin = spinBox(512, 16384, 256, QStringLiteral(" px"), s.recordingMaxCanvasEdge(), size);
    sizeGrid->addWidget(t.maxCanvasEdgeSpin, 0, 3);
    layout->addWidget(size);

    auto* shape = new QGroupBox(QStringLiteral("If the canvas changes shape mid-recording"), page);
    auto* shapeGrid = new QGridLayout(shape);
    shapeGrid->addWidget(new QLabel(QStringLiteral("Video size:"), shape), 0, 0);
    t.aspectModeCombo = new QComboBox(shape);
    // The position in this list is the stored setting: 0 is Largest, 1 is Final, 2 is First. A new
    // entry belongs at the end, since moving one would change what an already saved number
    // selects.
    t.aspectModeCombo->addItem(QStringLiteral("Largest (Default) - fits every frame, matte around the rest"));
    t.aspectModeCombo->addItem(QStringLiteral("Final - the finished piece fills the video"));
    t.aspectModeCombo->addItem(QStringLiteral("First - the shape it started as"));
    t.aspectModeCombo->setCurrentIndex(s.timelapseAspectMode());
    t.aspectModeCombo->setToolTip(
        QStringLiteral("This only matters if you resize your canvas/image, it just "
                       "handles how to squeeze the changes into a fixed-size video."));
    shapeGrid->addWidget(t.aspectModeCombo, 0, 1, 1, 3);
    shapeGrid->addWidget(new QLabel(QStringLiteral("Matte colour:"), shape), 1, 0);
    // The button carries the current colour in its own field, which chooseMatteColour reads as the
    // starting point. Changing the field does not change the look, so styleColourButton goes with
    // it.
    t.matteColourButton = new ColourSwatchButton(s.timelapseMatteColour(), shape);
    styleColourButton(t.matteColourButton);
    shapeGrid->addWidget(t.matteColourButton, 1, 1, Qt::AlignLeft);
    // Column 3 takes the spare width, which keeps the swatch close to its label.
    shapeGrid->setColumnStretch(3, 1);
    layout->addWidget(shape);

    auto* output = new QGroupBox(QStringLiteral("Output"), page);
    auto* outputGrid = new QGridLayout(output);
    outputGrid->addWidget(new QLabel(QStringLiteral("Playback + export FPS:"), output), 0, 0);
    t.outputFpsSpin = spinBox(1, 120, 1, QString(), s.recordingOutputFps(), output);
    outputGrid->addWidget(t.outputFpsSpin, 0, 1);
    t.introPreviewCheck = checkBox(QStringLiteral("First frame preview"), s.timelapseIntroPreview(), output);
    // An exported video holds the finished piece this long before fading into the timelapse.
    const int introSeconds = 1;
    // Ties the number in the text to introSeconds. The wording around it is singular, so a value
    // other than 1 would need "second" changed too.
    t.introPreviewCheck->setToolTip(
        QStringLiteral(
            "Open the video on the finished piece for %1 second, then fade into the timelapse.\n\nMakes "
            "for better exports, bc otherwise your video thumbnail is a mostly blank canvas!")
            .arg(introSeconds));
    outputGrid->addWidget(t.introPreviewCheck, 0, 2, 1, 2);
    outputGrid->addWidget(new QLabel(QStringLiteral("Recordings folder:"), output), 1, 0);
    auto* folderRow = new QHBoxLayout;
    // An empty field is a valid state: the placeholder then shows the folder from
    // defaultTimelapseRoot() without storing it as the user's choice.
    t.recordingsFolderEdit = new QLineEdit(s.recordingFramesDirectory(), output);
    t.recordingsFolderEdit->setPlaceholderText(defaultTimelapseRoot());
    t.recordingsFolderEdit->setToolTip(QStringLiteral(
        "Where recorded frames are written. A painting might run to thousands\nof jpgs, so best "
        "placed on a drive with lots of space\nRecordings already made will stay where they are "
        "and remain listed."));
    folderRow->addWidget(t.recordingsFolderEdit, 1);
    auto* folderBrowse = new QPushButton(QStringLiteral("Browse..."), output);
    folderRow->addWidget(folderBrowse);
    outputGrid->addLayout(folderRow, 1, 1);
    t.openRecordingsButton = new QPushButton(QStringLiteral("Open Recordings Folder"), output);
    t.openRecordingsButton->setToolTip(
        QStringLiteral("The recorded images are plain jpgs - you can use them without ffmpeg"));
    outputGrid->addWidget(t.openRecordingsButton, 2, 0, 1, 2);
    layout->addWidget(output);

    auto* builder = new QGroupBox(QStringLiteral("Video Builder"), page);
    auto* builderList = new QVBoxLayout(builder);
    builderList->addWidget(wrapped(
        QStringLiteral(
            "Vesk Paint records your painting as a folder of images. Turning those into a single video "
            "file needs one extra free component called ffmpeg, which isn't part of Vesk Paint. Press "
            "the button below and it will be fetched and set up for you - nothing else to configure "
            "and you only need to do this once"),
        QString(), builder));
    // Created without a caption, because the text depends on whether a copy is installed and
    // whether a download is running. refreshFfmpegStatus and confirmFfmpegDownload set it.
    t.ffmpegDownloadButton = new QPushButton(builder);
    t.ffmpegDownloadButton->setMinimumHeight(34);
    t.ffmpegDownloadButton->setCursor(Qt::PointingHandCursor);
    t.ffmpegDownloadButton->setStyleSheet(
        QStringLiteral("QPushButton { font-weight: bold; padding: 6px 14px; }"));
    builderList->addWidget(t.ffmpegDownloadButton);
    t.ffmpegProgressBar = new QProgressBar(builder);
    // Matches the percentage that the installer's progress signal delivers. The bar stays hidden
    // except during a download.
    t.ffmpegProgressBar->setRange(0, 100);
    t.ffmpegProgressBar->hide();
    builderList->addWidget(t.ffmpegProgressBar);
    // Later updates replace the whole style sheet, not just the colour, so each of them has to
    // repeat the font size given here.
    t.ffmpegStatusLabel = wrapped(QString(), QStringLiteral("font-size: 10px;"), builder);
    builderList->addWidget(t.ffmpegStatusLabel);
    builderList->addWidget(
        wrapped(QStringLiteral("Already have FFmpeg, or want to use a particular copy?  point "
                               "at it here - otherwise leave this empty."),
                QStringLiteral("color: #777; font-size: 10px; margin-top: 6px;"), builder));
    auto* pathRow = new QHBoxLayout;
    t.ffmpegPathEdit = new QLineEdit(s.recordingFfmpegPath(), builder);
    t.ffmpegPathEdit->setPlaceholderText(QStringLiteral("(not set - using the copy Vesk Paint finds)"));
    pathRow->addWidget(t.ffmpegPathEdit, 1);
    t.ffmpegBrowseButton = new QPushButton(QStringLiteral("Browse..."), builder);
    pathRow->addWidget(t.ffmpegBrowseButton);
    builderList->addLayout(pathRow);
    layout->addWidget(builder);
    layout->addStretch();

    // Needs the button, the status label and the path field, so it cannot move above them. It also
    // probes the ffmpeg it finds, so building the page may run that program.
    refreshFfmpegStatus();

    // Changes go to the settings object as they are made; this page has no separate save step.
    connect(t.recordNewByDefaultCheck, &QCheckBox::toggled, &s, &AppSettings::setRecordingEnabledDefault);
    // A change made elsewhere (the Timelapse menu) shows here without being written back.
    connect(&s, &AppSettings::recordingEnabledDefaultChanged, t.recordNewByDefaultCheck, [this](bool on) {
        // The connection is tied to the check box, so it ends when the box is destroyed. The
        // settings object is shared and can outlive the dialog, whose members this code reads.
        QCheckBox* box = timelapse_.recordNewByDefaultCheck;
        // setChecked emits toggled when the state changes, which would call the setter again for a
        // value that just came from the settings. The earlier blocking state is put back rather
        // than a plain false, so a block set by outer code survives.
        const bool wasBlocked = box->blockSignals(true);
        box->setChecked(on);
        box->blockSignals(wasBlocked);
    });
    connect(t.recordingIntervalSpin, &QSpinBox::valueChanged, &s, &AppSettings::setRecordingIntervalSeconds);
    connect(t.recordingQualitySpin, &QSpinBox::valueChanged, &s, &AppSettings::setRecordingJpegQuality);
    connect(t.skipUnchangedCheck, &QCheckBox::toggled, &s, &AppSettings::setRecordingSkipUnchanged);
    connect(t.captureFullCanvasCheck, &QCheckBox::toggled, &s, &AppSettings::setRecordingCaptureFullCanvas);
    connect(t.captureWindowCheck, &QCheckBox::toggled, &s, &AppSettings::setRecordingCaptureWindow);
    connect(t.captureCanvasViewCheck, &QCheckBox::toggled, &s, &AppSettings::setRecordingCaptureCanvasView);
    connect(t.fullCanvasMinEdgeSpin, &QSpinBox::valueChanged, &s,
            &AppSettings::setRecordingFullCanvasMinEdge);
    connect(t.maxCanvasEdgeSpin, &QSpinBox::valueChanged, &s, &AppSettings::setRecordingMaxCanvasEdge);
    connect(t.aspectModeCombo, &QComboBox::currentIndexChanged, &s, &AppSettings::setTimelapseAspectMode);
    connect(t.matteColourButton, &QPushButton::clicked, this, &SettingsDialog::chooseMatteColour);
    connect(t.outputFpsSpin, &QSpinBox::valueChanged, &s, &AppSettings::setRecordingOutputFps);
    connect(t.introPreviewCheck, &QCheckBox::toggled, &s, &AppSettings::setTimelapseIntroPreview);
    // The Browse button writes into the field too, so typing and choosing share this one route
    // into the settings.
    connect(t.recordingsFolderEdit, &QLineEdit::textChanged, &s, &AppSettings::setRecordingFramesDirectory);
    connect(folderBrowse, &QPushButton::clicked, this, &SettingsDialog::chooseRecordingsFolder);
    connect(t.openRecordingsButton, &QPushButton::clicked, this, &SettingsDialog::openRecordingsFolder);
    connect(t.ffmpegDownloadButton, &QPushButton::clicked, this, &SettingsDialog::confirmFfmpegDownload);
    connect(t.ffmpegBrowseButton, &QPushButton::clicked, this, &SettingsDialog::locateFfmpeg);
    // Every keystroke is stored, but the status (which runs the named file to check it) waits
    // until the edit is finished: a half-typed path can name some other program.
    connect(t.ffmpegPathEdit, &QLineEdit::textChanged, &s, &AppSettings::setRecordingFfmpegPath);
    // editingFinished comes from Enter or a loss of focus, not from setText. Code that fills the
    // field itself has to call refreshFfmpegStatus, as locateFfmpeg does.
    connect(t.ffmpegPathEdit, &QLineEdit::editingFinished, this, &SettingsDialog::refreshFfmpegStatus);

    timelapseTabIndex_ = addScrollPage(page, QStringLiteral("Timelapse"));
}

// The callable runs on the installer that confirmFfmpegDownload creates, before that installer is
// asked whether it has a source, so it can still influence the answer. An empty callable leaves
// the installer as constructed.
void SettingsDialog::setInstallerSetup(InstallerSetup setup) {
    installerSetup_ = std::move(setup);
}

// When set, this replaces the file dialog in locateFfmpeg. It receives the caption and returns a
// path, with an empty string meaning that nothing was chosen.
void SettingsDialog::setFilePrompt(FilePrompt prompt) {
    filePrompt_ = std::move(prompt);
}

// Keeps three things in step: the colour held by the button, the look of the button and the stored
// setting.
void SettingsDialog::chooseMatteColour() {
    ColourSwatchButton* button = timelapse_.matteColourButton;
    const QColor picked = askColour(button->colour, QStringLiteral("Timelapse Matte Colour"));
    // A cancelled choice arrives as an invalid colour; leaving here keeps the old one in both the
    // button and the settings.
    if (!picked.isValid())
        return;
    button->colour = picked;
    styleColourButton(button);
    AppSettings::instance().setTimelapseMatteColour(picked);
}

// Does not store the folder itself: setText emits textChanged, which is connected to
// setRecordingFramesDirectory. A cancelled choice comes back empty and is dropped, so Browse
// cannot clear the field.
void SettingsDialog::chooseRecordingsFolder() {
    const QString folder = askFolder(QStringLiteral("Choose Recordings Folder"));
    if (!folder.isEmpty())
        timelapse_.recordingsFolderEdit->setText(folder);
}

void SettingsDialog::openRecordingsFolder() {
    // Asks for the folder in effect rather than reading the field, which is empty when no folder
    // of the user's own is set.
    const QString root = timelapseFramesRoot();
    // The folder may not exist yet, and a file manager cannot open a missing one. mkpath also
    // creates missing parents and leaves an existing folder as it is.
    QDir().mkpath(root);
    // A plain path is not a URL: in D:/frames the "D" would be read as the scheme. fromLocalFile
    // builds a proper file URL from it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(root));
}

void SettingsDialog::locateFfmpeg() {
    const QString caption = QStringLiteral("Locate ffmpeg");
    const QString file = filePrompt_ ? filePrompt_(caption) : QFileDialog::getOpenFileName(this, caption);
    if (file.isEmpty())
        return;
    // Stores the path by way of textChanged. The refresh has to come after it, because the status
    // is worked out from the text in the field.
    timelapse_.ffmpegPathEdit->setText(file);
    refreshFfmpegStatus();
}

// Puts one of three outcomes in the label: no path found, a path that fails the probe, or a path
// that runs. The button caption depends separately on whether a downloaded copy is installed, so
// "Ready (found on this PC)" can stand beside "Download FFmpeg". Call it after anything that can
// change the answer, such as an edited path or a finished download.
void SettingsDialog::refreshFfmpegStatus() {
    const TimelapsePage& t = timelapse_;
    const QString configured = t.ffmpegPathEdit->text();
    const QString path = resolveFfmpegPath(configured);
    const bool installed = ffmpegInstalled();
    if (path.isEmpty()) {
        t.ffmpegStatusLabel->setText(
            QStringLiteral("Not set up yet - your painting is still being recorded, but "
                           "there is nothing here to build a video with!"));
        t.ffmpegStatusLabel->setStyleSheet(QStringLiteral("color: #e06c50; font-size: 10px;"));
    } else {
        QString reason;
        // A file being there does not prove that it works, so it is probed. On failure the text
        // placed in reason is shown to the user.
        if (probeFfmpeg(path, &reason)) {
            QString source;
            // The order decides the wording. A filled field wins whatever path was resolved, then
            // the downloaded copy, then a shipped one; what remains was found elsewhere. Letter
            // case is ignored because Windows treats such paths as the same file: with an empty
            // field, C:/Vesk/ffmpeg.exe and c:/vesk/ffmpeg.exe compare as 0 and give "downloaded
            // by Vesk Paint".
            if (!configured.isEmpty())
                source = QStringLiteral("your own copy");
            else if (installed && path.compare(ffmpegInstallPath(), Qt::CaseInsensitive) == 0)
                source = QStringLiteral("downloaded by Vesk Paint");
            else if (isShippedFfmpegPath(path))
                source = QStringLiteral("shipped with Vesk Paint");
            else
                source = QStringLiteral("found on this PC");
            t.ffmpegStatusLabel->setText(QStringLiteral("Ready (%1)\n%2").arg(source, path));
            t.ffmpegStatusLabel->setStyleSheet(QStringLiteral("color: #5fae5f; font-size: 10px;"));
        } else {
            // Both values go into one arg() call, which substitutes them in a single pass. With
            // chained calls, a "%2" inside the reason text would itself be replaced by the path.
            t.ffmpegStatusLabel->setText(
                QStringLiteral(
                    "Found, but it won't run - %1\n%2\n\nIf that came from a \"shared\" build, ffmpeg "
                    "needs the library files that came with it beside it. A build without \"shared\" "
                    "in its name is one self-contained file, might be easier to just get that")
                    .arg(reason, path));
            t.ffmpegStatusLabel->setStyleSheet(QStringLiteral("color: #e06c50; font-size: 10px;"));
        }
    }
    // While a download runs the button is its cancel button.
    if (!ffmpegInstaller_) {
        // With a copy installed this reads "Re-download FFmpeg  (~100 MB)". The block is skipped
        // during a download, so a refresh caused by editing the path then does not overwrite
        // "Cancel Download".
        t.ffmpegDownloadButton->setText(
            installed ? QStringLiteral("Re-download FFmpeg  (%1)").arg(kDownloadSize)
                      : QStringLiteral("Download FFmpeg  (%1, one time)").arg(kDownloadSize));
        t.ffmpegDownloadButton->setToolTip(
            QStringLiteral(
                "Downloads %1 from the FFmpeg project's recommended builds and installs it into Vesk "
                "Paint's own folder.\nNothing is changed outside Vesk Paint and you never have to deal "
                "with this again!")
                .arg(kBuildName));
    }
}

// One button both starts and cancels, and ffmpegInstaller_ tells which: null means idle, non-null
// means a download is running. To start one, an installer is created, checked for a source and
// offered to the user, and it becomes ffmpegInstaller_ after a Yes.
void SettingsDialog::confirmFfmpegDownload() {
    if (ffmpegInstaller_) {
        // The installer ignores a second cancel while the first is under way.
        ffmpegInstaller_->cancel();
        // The pointer and the caption stay as they are here; resetting them is the job of
        // onFfmpegInstallFinished.
        return;
    }
    // Held in a local until the user agrees, so backing out leaves the page idle. As a child of
    // the dialog, it is destroyed along with it if the dialog goes first.
    auto* installer = new FfmpegInstaller(this);
    if (installerSetup_)
        installerSetup_(*installer);
    // Nothing to download is said before anything is offered.
    if (!installer->hasSource()) {
        // This method has not started or connected the installer yet, so a plain delete will do,
        // unlike in onFfmpegInstallFinished.
        delete installer;
        askMessage(QMessageBox::Information, QStringLiteral("No FFmpeg Download"),
                   FfmpegInstaller::pinnedMissingText(), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    const QMessageBox::StandardButton answer = askMessage(
        QMessageBox::Question,
        ffmpegInstalled() ? QStringLiteral("Re-download FFmpeg") : QStringLiteral("Download FFmpeg"),
        QStringLiteral("%1 will be downloaded (%2) and installed into Vesk Paint's own folder.\n\nNothing "
                       "outside Vesk Paint is changed, and no other software is installed.  Continue?")
            .arg(kBuildName, kDownloadSize),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Anything other than Yes counts as a refusal.
    if (answer != QMessageBox::Yes) {
        delete installer;
        return;
    }
    const TimelapsePage& t = timelapse_;
    // Set before start(), so a finished signal sent from inside start() would still find the
    // pointer to release, and another click cancels instead of starting a second download.
    ffmpegInstaller_ = installer;
    // The bar keeps its value from an earlier run, for instance 60 after one that stopped there,
    // so it is put back before being shown.
    t.ffmpegProgressBar->setValue(0);
    t.ffmpegProgressBar->show();
    // Set by hand, because refreshFfmpegStatus leaves the caption alone once ffmpegInstaller_ is
    // set.
    t.ffmpegDownloadButton->setText(QStringLiteral("Cancel Download"));
    // Connected before start() so that early reports are not lost. Progress borrows the status
    // label and turns it grey; the refresh at the end of the run puts the verdict on ffmpeg back.
    connect(ffmpegInstaller_, &FfmpegInstaller::progress, this, [this](int percent, const QString& detail) {
        timelapse_.ffmpegProgressBar->setValue(percent);
        timelapse_.ffmpegStatusLabel->setText(detail);
        timelapse_.ffmpegStatusLabel->setStyleSheet(QStringLiteral("color: #bbb; font-size: 10px;"));
    });
    connect(ffmpegInstaller_, &FfmpegInstaller::finished, this, &SettingsDialog::onFfmpegInstallFinished);
    ffmpegInstaller_->start();
}

// Takes the same clean-up path for success and failure, and tells the user afterwards.
void SettingsDialog::onFfmpegInstallFinished(bool ok, const QString& error) {
    // This runs in answer to the installer's own signal, so deleting it on the spot could destroy
    // an object whose code is still on the call stack. deleteLater waits for the event loop.
    if (ffmpegInstaller_)
        ffmpegInstaller_->deleteLater();
    // Has to be null before the refresh below, which would otherwise skip the button and leave it
    // reading "Cancel Download".
    ffmpegInstaller_ = nullptr;
    timelapse_.ffmpegProgressBar->hide();
    refreshFfmpegStatus();
    // Comes last, so the page already shows the new state while the message is open. A failure
    // with an empty error text brings up no message at all.
    if (ok)
        askMessage(QMessageBox::Information, QStringLiteral("FFmpeg Installed"),
                   QStringLiteral("All set - Vesk Paint can now build timelapse videos!"), QMessageBox::Ok,
                   QMessageBox::Ok);
    else if (!error.isEmpty())
        askMessage(QMessageBox::Warning, QStringLiteral("Download Failed"), error, QMessageBox::Ok,
                   QMessageBox::Ok);
}

// Moves the controls to the values given by preferenceRestoreValue. Signals are not blocked: the
// check boxes and spin boxes store their new values through the connections made in
// buildTimelapseTab, and one that already holds its value emits nothing. The recordings folder and
// the ffmpeg path are left untouched.
void SettingsDialog::restoreTimelapseControls() {
    const TimelapsePage& t = timelapse_;
    // Each use converts the QVariant itself, so the conversion has to suit the key. An invalid
    // value would become 0 through toInt(), and the interval box would raise that to its minimum
    // of 1.
    const auto restored = [](const char* key) { return preferenceRestoreValue(key); };
    t.recordNewByDefaultCheck->setChecked(restored("recording/recordNewByDefault").toBool());
    t.recordingIntervalSpin->setValue(restored("recording/intervalSeconds").toInt());
    t.recordingQualitySpin->setValue(restored("recording/jpegQuality").toInt());
    t.fullCanvasMinEdgeSpin->setValue(restored("recording/fullCanvasMinEdge").toInt());
    t.maxCanvasEdgeSpin->setValue(restored("recording/maxCanvasEdge").toInt());
    t.captureFullCanvasCheck->setChecked(restored("recording/captureFullCanvas").toBool());
    t.captureWindowCheck->setChecked(restored("recording/captureWindow").toBool());
    t.captureCanvasViewCheck->setChecked(restored("recording/captureCanvasView").toBool());
    t.skipUnchangedCheck->setChecked(restored("recording/skipUnchanged").toBool());
    t.outputFpsSpin->setValue(restored("recording/outputFps").toInt());
    t.introPreviewCheck->setChecked(restored("recording/introPreview").toBool());
    // Stored by its handler.
    t.aspectModeCombo->setCurrentIndex(restored("recording/aspectMode").toInt());
    t.matteColourButton->colour = restored("recording/matteColour").value<QColor>();
    styleColourButton(t.matteColourButton);
}

} // namespace vesk
