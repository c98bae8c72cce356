// The Timelapse menu, the commands behind it, the recorder's problems, and the recording pill
// in the menu bar that follows the recorder. Recording is per painting: every command works on
// the recorder's session of the current one.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "settings/app_settings.h"
#include "timelapse/timelapse_export_names.h"
#include "timelapse/timelapse_recorder.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/menu_entry.h"
#include "ui/timelapse/recording_indicator.h"
#include "ui/timelapse/timelapse_browser_dialog.h"
#include "ui/timelapse/timelapse_export_start.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>

#include <algorithm>

namespace vesk {

namespace {

// The pill keeps this much room from the menu titles.
constexpr int kIndicatorGap = 14;

} // namespace

// Builds the menu once and keeps the entries whose state changes later as members. The status
// line, the resume entry and the two export entries are handed to recordingStatusText each time
// the menu is about to show, so the values set here only last until the first opening.
void MainWindow::createTimelapseMenu() {
    QMenu* m = menuBar()->addMenu(QStringLiteral("&Timelapse"));
    m->setObjectName(QStringLiteral("TimelapseMenu"));
    m->setToolTipsVisible(true);
    timelapseMenu_ = m;

    recordingStatusAction_ = m->addAction(QStringLiteral("(no recording)"));
    // Disabled because it is a line to read, not a command.
    recordingStatusAction_->setEnabled(false);
    m->addSeparator();
    recordAction_ = m->addAction(QStringLiteral("&Record This Piece"));
    recordAction_->setCheckable(true);
    recordAction_->setToolTip(QStringLiteral(
        "Snapshot this painting at intervals for a timelapse video! Each open painting records separately."));
    // toggled fires for every change of the check mark, including setChecked from code. Code that
    // only mirrors the recorder's state must therefore block the action's signals, as
    // refreshRecordingIndicator does.
    connect(recordAction_, &QAction::toggled, this, &MainWindow::onToggleRecording);
    resumeRecordingAction_ = m->addAction(QStringLiteral("Resume After Problem.."));
    resumeRecordingAction_->setVisible(false);
    connect(resumeRecordingAction_, &QAction::triggered, this, &MainWindow::resumeRecording);
    m->addSeparator();
    exportRecordingAction_ = makeEntry(m, QStringLiteral("&Export Timelapse Video..."), QString(), this,
                                       &MainWindow::onSaveRecording);
    framesFolderAction_ =
        makeEntry(m, QStringLiteral("Open &Frames Folder"), QString(), this, &MainWindow::onOpenFramesFolder);
    makeEntry(m, QStringLiteral("&Manage Recordings..."), QString(), this, &MainWindow::onBrowseRecordings);
    m->addSeparator();
    makeEntry(m, QStringLiteral("Timelapse &Preferences..."), QString(), this,
              &MainWindow::onRecordingProperties);

    // popup emits aboutToShow as well, so a click on the pill gets the same fresh entries as a
    // click on the menu title.
    connect(m, &QMenu::aboutToShow, this, [this] {
        recordingStatusText(recordingStatusAction_, resumeRecordingAction_, exportRecordingAction_,
                            framesFolderAction_);
    });
}

// The pill is a child of the menu bar but sits in no layout, so placeRecordingIndicator sets its
// geometry by hand. The recorder must exist before this runs: its signals are connected only here,
// and without them the pill would not follow a capture. The refresh at the end gives the first
// state.
void MainWindow::createRecordingIndicator() {
    recordingIndicator_ = new RecordingIndicator(menuBar());
    recordingIndicator_->setObjectName(QStringLiteral("recordingIndicator"));
    recordingIndicator_->hide();
    connect(recordingIndicator_, &RecordingIndicator::clicked, this, [this] {
        // The point is the pill's lower left corner, so the menu drops down from it like one from
        // a title.
        if (timelapseMenu_ && recordingIndicator_)
            timelapseMenu_->popup(recordingIndicator_->mapToGlobal(QPoint(0, recordingIndicator_->height())));
    });
    // A change of the pill's wanted size needs only a new position, not a fresh reading of the
    // recorder.
    connect(recordingIndicator_, &RecordingIndicator::geometryHintChanged, this,
            &MainWindow::placeRecordingIndicator);
    if (recorder_) {
        connect(recorder_, &TimelapseRecorder::statusChanged, this, &MainWindow::refreshRecordingIndicator);
        connect(recorder_, &TimelapseRecorder::sessionStarted, this, &MainWindow::refreshRecordingIndicator);
        connect(recorder_, &TimelapseRecorder::frameCaptured, this, [this] { refreshRecordingIndicator(); });
    }
    refreshRecordingIndicator();
}

void MainWindow::onToggleRecording(bool enabled) {
    if (!recorder_)
        return;
    if (!current_) {
        if (recordAction_) {
            // Without the blocker, clearing the check mark would emit toggled and enter this
            // method again with false.
            const QSignalBlocker blocker(recordAction_);
            recordAction_->setChecked(false);
        }
        showStatus(QStringLiteral("Open a painting first - timelapse recording is per-painting!"), 4000);
        return;
    }
    // The recorder stores the choice in the painting (and marks it modified) and opens,
    // continues or closes the session.
    recorder_->setRecording(enabled);
    const QString title = documents_.titleFor(current_.get());
    if (enabled) {
        // The two-string form of arg fills both places in one pass, so a title that itself
        // contains "%2" is not filled in a second time.
        showStatus(QStringLiteral("Recording \"%1\" - snapshot every %2s")
                       .arg(title, QString::number(AppSettings::instance().recordingIntervalSeconds())),
                   4000);
    } else {
        QString text = QStringLiteral("Recording of \"%1\" paused").arg(title);
        // Read after setRecording, so the count is that of the session as the pause left it. It is
        // formatted in its own string, which keeps a "%1" in the title from being replaced.
        const int frames = recorder_->session().frames;
        if (frames > 0)
            text += QStringLiteral(" (%1 frames kept)").arg(frames);
        showStatus(text, 4000);
    }
    // The check mark is set again from what the recorder reports, so it ends up showing the
    // recorder's real state even when that differs from the request.
    refreshRecordingIndicator();
}

// Exports the current painting's session: refuse when there is nothing to export, suggest a name,
// ask for the target, let the recorder finish its queue, then start. Cancelling the file dialog
// leaves the recorder and the remembered directory untouched.
void MainWindow::onSaveRecording() {
    if (!recorder_ || recorder_->session().frames == 0) {
        showMessageBox(
            QMessageBox::Information, QStringLiteral("Export Timelapse"),
            QStringLiteral("No timelapse frames have been recorded for this piece yet.\n\nTurn on "
                           "Timelapse > Record This Piece and paint for a bit first, or use Timelapse > "
                           "Manage Recordings to export an earlier session"));
        return;
    }
    QString suggestion = QStringLiteral("timelapse");
    QString paintingPath;
    if (current_) {
        paintingPath = QString::fromUtf8(current_->filePath);
        // A saved painting lends its file name, an unsaved one its title. completeBaseName cuts
        // only the last suffix, so "fox.v2.png" gives "fox.v2" before sanitising. If nothing is
        // left after that, the name stays "timelapse".
        const QString text = paintingPath.isEmpty() ? documents_.titleFor(current_.get()) : paintingPath;
        const QString base = sanitiseFileName(QFileInfo(text).completeBaseName());
        if (!base.isEmpty())
            suggestion = base;
    }
    const QString start = QDir(defaultExportFolder(paintingPath)).filePath(suggestion);
    const QString chosen = askForFile(FileDialog::Save, QStringLiteral("Export Timelapse"), start,
                                      QStringLiteral("MP4 Video (*.mp4)"));
    if (chosen.isEmpty())
        return;
    rememberDirectory(chosen);
    // Every queued frame written and counted, so the export sees whole files.
    recorder_->settleFrames();
    const AppSettings& settings = AppSettings::instance();
    startTimelapseExport(recorder_->session(), chosen, settings.recordingOutputFps(),
                         settings.recordingFfmpegPath(), this);
}

void MainWindow::onOpenFramesFolder() {
    // The folder decides here, not the frame count: a session that has a folder but no frames yet
    // still opens it.
    const QString folder = recorder_ ? recorder_->session().folder : QString();
    if (!folder.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        return;
    }
    showMessageBox(
        QMessageBox::Information, QStringLiteral("Open Frames Folder"),
        QStringLiteral("Nothing is being recorded for this piece.\n\nTurn on Timelapse > Record This "
                       "Piece, or use Manage Recordings to look at older sessions."));
}

void MainWindow::onBrowseRecordings() {
    QString path;
    {
        // The dialog lives in its own block so that it is destroyed before a painting is opened.
        // Its answer is copied out first, because it cannot be asked afterwards.
        TimelapseBrowserDialog dialog(recorder_ ? recorder_->session().folder : QString(), this);
        dialog.exec();
        path = dialog.pathToOpen();
    }
    // Frames or whole recordings may have gone meanwhile.
    refreshRecordingIndicator();
    if (!path.isEmpty())
        openRecordedPainting(path);
}

void MainWindow::openRecordedPainting(const QString& path) {
    // When showOpenFile returns true the work is done: the file is not loaded again and the
    // remembered directory does not change.
    if (path.isEmpty() || showOpenFile(path))
        return;
    rememberDirectory(path);
    openFile(path);
}

void MainWindow::onRecordingProperties() {
    runSettingsDialog(true);
}

// Every problem is logged and shown by the pill. A passing one then gets a status message, a fatal
// one a box that offers the two commands likely to help. The pill is refreshed before the box
// opens, since exec does not return until the box is closed.
void MainWindow::onRecordingProblem(const QString& message, bool fatal) {
    if (fatal)
        qWarning("[timelapse] %s", qPrintable(message));
    else
        qInfo("[timelapse] %s", qPrintable(message));
    refreshRecordingIndicator();
    if (!fatal) {
        // The status bar shows a single line, so line breaks become spaces in a copy; the log
        // keeps the message as it came.
        showStatus(QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')), 6000);
        return;
    }
    const QString title = QStringLiteral("Timelapse Recording Stopped");
    // A test's message hook answers the box as Close: neither command runs.
    if (messageHook_) {
        messageHook_(QMessageBox::Warning, title, message, QMessageBox::Close, QMessageBox::Close);
        return;
    }
    enum class Next { Nothing, Preferences, Recordings } next = Next::Nothing;
    {
        QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::NoButton, this);
        box.setInformativeText(
            QStringLiteral("The frames recorded so far are still on disk and can be exported "
                           "from Timelapse > Manage Recordings"));
        QPushButton* preferences =
            box.addButton(QStringLiteral("Timelapse Preferences..."), QMessageBox::ActionRole);
        QPushButton* recordings =
            box.addButton(QStringLiteral("Manage Recordings..."), QMessageBox::ActionRole);
        box.addButton(QMessageBox::Close);
        box.exec();
        // The buttons belong to the box, so they are compared while it still exists. Close and
        // Escape match neither and leave Nothing.
        if (box.clickedButton() == preferences)
            next = Next::Preferences;
        else if (box.clickedButton() == recordings)
            next = Next::Recordings;
    }
    // The chosen command opens once the box has gone.
    if (next == Next::Preferences)
        onRecordingProperties();
    else if (next == Next::Recordings)
        onBrowseRecordings();
}

// Brings the menu's check mark, the tab icons and the pill in line with the recorder, and is
// called after whatever may have changed it. It only reads the recorder, so repeated calls do no
// harm. The pill gets its state before it is placed, because the placing depends on that state and
// on the size hint.
void MainWindow::refreshRecordingIndicator() {
    if (recordAction_) {
        // With signals on, setChecked would run onToggleRecording and turn a mere display update
        // into a command to the recorder. The former blocking state is restored, so a caller's own
        // block stays in force.
        const bool wasBlocked = recordAction_->blockSignals(true);
        recordAction_->setChecked(recorder_ && current_ && recorder_->recording());
        recordAction_->setEnabled(bool(current_));
        recordAction_->blockSignals(wasBlocked);
    }
    refreshTabDecorations();
    if (recordingIndicator_) {
        int state = RecordingIndicator::Hidden;
        QString detail;
        // The pill speaks of the painting on the canvas; over the start screen it is hidden.
        const bool canvasShown = centralStack_ && canvas_ && centralStack_->currentWidget() == canvas_;
        if (recorder_ && canvasShown) {
            const TimelapseSession& session = recorder_->session();
            // The order sets the precedence: a stopped recorder shows its problem whatever else
            // holds, and Paused is tried last. A session with a folder but 0 frames that is not
            // capturing matches none of them and stays Hidden.
            if (recorder_->stopped()) {
                state = RecordingIndicator::Problem;
                detail = recorder_->problemText();
            } else if (recorder_->isCapturing()) {
                state = RecordingIndicator::Recording;
                detail = session.folder;
            } else if (!session.folder.isEmpty() && session.frames > 0) {
                state = RecordingIndicator::Paused;
                detail = session.folder;
            }
            recordingIndicator_->setFrames(session.frames);
        }
        recordingIndicator_->setDetail(detail);
        recordingIndicator_->setState(state);
    }
    placeRecordingIndicator();
}

// Centres the pill in the menu bar, moves it clear of the titles and of a right corner widget, and
// hides it when the space between them is too small. Hiding for lack of room does not touch the
// pill's state, so a later call can show it again.
void MainWindow::placeRecordingIndicator() {
    if (!recordingIndicator_)
        return;
    if (recordingIndicator_->state() == RecordingIndicator::Hidden) {
        recordingIndicator_->hide();
        return;
    }
    QMenuBar* bar = menuBar();
    const QSize size = recordingIndicator_->sizeHint();
    // The titles end at the rightmost edge of any action with a valid rectangle; actions without
    // one take no room.
    int titlesEnd = 0;
    for (QAction* action : bar->actions()) {
        const QRect r = bar->actionGeometry(action);
        if (r.isValid())
            titlesEnd = std::max(titlesEnd, r.x() + r.width());
    }
    int rightLimit = bar->width();
    if (QWidget* corner = bar->cornerWidget(Qt::TopRightCorner); corner && corner->isVisible())
        rightLimit = std::min(rightLimit, corner->x());
    // Tested before the clamping below, which needs a range wide enough to hold the pill.
    if (rightLimit - titlesEnd - kIndicatorGap < size.width()) {
        recordingIndicator_->hide();
        return;
    }
    // In a bar 1000 wide with titles ending at 500 and a pill of 120, the centre gives 440, the
    // gap moves it to 514, and the right limit of 876 leaves it there.
    int x = (bar->width() - size.width()) / 2;
    x = std::max(x, titlesEnd + kIndicatorGap);
    x = std::min(x, rightLimit - size.width() - 4);
    const int y = (bar->height() - size.height()) / 2;
    recordingIndicator_->setGeometry(x, y, size.width(), size.height());
    recordingIndicator_->show();
    recordingIndicator_->raise();
}

} // namespace vesk
