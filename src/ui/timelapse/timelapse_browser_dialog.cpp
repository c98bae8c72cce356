/*
 * Lists the timelapse recordings and lets the user preview, cut, export or delete the selected
 * one. reloadSessions reads the sessions into sessions_ and fills the list; selecting a row leads
 * to onSessionSelected, which resets the buttons, stream box, details and slider and then shows a
 * frame. Signals are blocked while widgets are refilled, so each refresh step is called by hand,
 * once and in order. The frame rate and the intro option live in AppSettings, and handlers store a
 * change there before the details are worked out again. Session pointers don't outlive a reload,
 * so the actions that end in one first copy what they still need.
 */
#include "ui/timelapse/timelapse_browser_dialog.h"

#include "settings/app_settings.h"
#include "timelapse/timelapse_export_names.h"
#include "timelapse/timelapse_session_files.h"
#include "ui/timelapse/session_list_delegate.h"
#include "ui/timelapse/timelapse_export_start.h"
#include "ui/widgets/trim_slider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace vesk {

namespace {

QString sessionTitle(const TimelapseSession& s) {
    // An untitled recording goes by the last part of its folder path, in the list, the heading,
    // the delete question and the proposed export name alike.
    return s.docTitle.isEmpty() ? QFileInfo(s.folder).fileName() : s.docTitle;
}

// The streams a preview can show: enabled and with at least frame 0 on disk.
QStringList previewStreams(const TimelapseSession& s) {
    QStringList out;
    for (int i = 0; i < kTimelapseStreamCount; ++i) {
        const QString name = timelapseStreamName(i);
        // The frames are counted again on each call, so a stream that is enabled but has no frames
        // yet is left out of both the stream box and the details.
        if (s.streamEnabled(i) && countContiguousFrames(s.folder, name) > 0)
            out.append(name);
    }
    return out;
}

// Wraps a value in the highlight colour for a rich text label. Escaping happens here, so callers
// pass plain text and must not escape it first.
QString accent(const QString& text) {
    return QStringLiteral("<b style='color:#e0a458'>%1</b>").arg(text.toHtmlEscaped());
}

// The object name lets code reach the button with findChild, so renaming one can break such a
// lookup without a compile error. The parent owns the button.
QPushButton* namedButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// The order matters: recordingFolder_ is set before reloadSessions compares folders with it, and
// build has to create the widgets that reloadSessions fills.
TimelapseBrowserDialog::TimelapseBrowserDialog(const QString& recordingFolder, QWidget* parent)
    : QDialog(parent), recordingFolder_(recordingFolder) {
    setWindowTitle(QStringLiteral("Timelapse Recordings"));
    resize(940, 560);
    build();
    reloadSessions();
}

// Creates the widgets, gives them their starting values and connects the signals last. Were the
// connections made earlier, setting the frame rate or the intro box would run handlers that use
// widgets not yet created.
void TimelapseBrowserDialog::build() {
    auto* outer = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(splitter, 1);

    list_ = new QListWidget(splitter);
    list_->setObjectName(QStringLiteral("sessionList"));
    list_->setMinimumWidth(340);
    // A view doesn't take ownership of its delegate, so the list is made its parent and deletes
    // it.
    list_->setItemDelegate(new SessionListDelegate(list_));
    list_->setMouseTracking(true);
    // Lets the view measure one row and reuse the size. This holds because
    // SessionListDelegate::sizeHint depends on the font and not on the row; a delegate with rows
    // of varying height would need it removed.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setStyleSheet(
        QStringLiteral("QListWidget { background:#191919; border:1px solid #333; outline:none; }"
                       "QListWidget::item { border:none; }"
                       "QListWidget::item:selected { background:transparent; }"));
    splitter->addWidget(list_);

    auto* right = new QWidget(splitter);
    auto* column = new QVBoxLayout(right);
    splitter->addWidget(right);
    // Extra width goes to the right-hand side, index 1, while the list keeps its own.
    splitter->setStretchFactor(1, 1);

    titleLabel_ = new QLabel(right);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));
    // This label, the path and the details are all rich text, so titles, paths and stream names
    // must pass through toHtmlEscaped before they are set. A title such as "a<b" would otherwise
    // be read as a tag.
    titleLabel_->setTextFormat(Qt::RichText);
    titleLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titleLabel_->setStyleSheet(QStringLiteral("color:#bbb; padding:2px 2px 0 2px;"));
    column->addWidget(titleLabel_);

    auto* pathRow = new QHBoxLayout;
    pathRow->setContentsMargins(2, 0, 2, 0);
    pathLabel_ = new QLabel(right);
    pathLabel_->setObjectName(QStringLiteral("pathLabel"));
    pathLabel_->setTextFormat(Qt::RichText);
    pathLabel_->setWordWrap(true);
    pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pathRow->addWidget(pathLabel_, 1);
    openButton_ = namedButton(QStringLiteral("Open .wip File"), "openPaintingButton", right);
    openButton_->setToolTip(QStringLiteral("Open the painting this recording was made from"));
    pathRow->addWidget(openButton_, 0, Qt::AlignTop);
    column->addLayout(pathRow);

    detailsLabel_ = new QLabel(right);
    detailsLabel_->setObjectName(QStringLiteral("detailsLabel"));
    detailsLabel_->setTextFormat(Qt::RichText);
    detailsLabel_->setWordWrap(true);
    detailsLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detailsLabel_->setStyleSheet(QStringLiteral("color:#bbb; padding:2px 2px 6px 2px;"));
    column->addWidget(detailsLabel_);

    auto* streamRow = new QHBoxLayout;
    streamRow->addWidget(new QLabel(QStringLiteral("Stream:"), right));
    streamBox_ = new QComboBox(right);
    streamBox_->setObjectName(QStringLiteral("streamBox"));
    streamRow->addWidget(streamBox_);
    streamRow->addStretch();
    column->addLayout(streamRow);

    preview_ = new QLabel(QStringLiteral("select a recording"), right);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumHeight(260);
    preview_->setStyleSheet(QStringLiteral("background:#141414; border:1px solid #333;"));
    // The picture follows the label's size; it must not hold the label at the picture's size.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column->addWidget(preview_, 1);

    slider_ = new TrimSlider(right);
    slider_->setObjectName(QStringLiteral("frameSlider"));
    slider_->setMinimum(0);
    slider_->setMaximum(0);
    slider_->setMarks(0, -1, {}, {}, false);
    column->addWidget(slider_);

    auto* playRow = new QHBoxLayout;
    playButton_ = namedButton(QStringLiteral("Play"), "playButton", right);
    playButton_->setFixedWidth(78);
    playRow->addWidget(playButton_);
    frameLine_ = new QLabel(right);
    frameLine_->setObjectName(QStringLiteral("frameLine"));
    frameLine_->setAlignment(Qt::AlignCenter);
    frameLine_->setStyleSheet(QStringLiteral("color:#888; font-size:10px;"));
    // Texts that change with every frame or edit must not resize the window.
    frameLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    playRow->addWidget(frameLine_, 1);
    playRow->addWidget(new QLabel(QStringLiteral("fps:"), right));
    fpsBox_ = new QSpinBox(right);
    fpsBox_->setObjectName(QStringLiteral("fpsBox"));
    fpsBox_->setRange(1, 120);
    fpsBox_->setFixedWidth(64);
    // A stored rate outside 1 to 120 is shown clamped to the range. The setting itself isn't
    // rewritten, because valueChanged is connected only further down.
    fpsBox_->setValue(AppSettings::instance().recordingOutputFps());
    fpsBox_->setToolTip(
        QStringLiteral("Playback speed here AND in the exported video - they are the same setting "
                       "(Timelapse Preferences -> Playback FPS)."));
    playRow->addWidget(fpsBox_);
    column->addLayout(playRow);

    auto* cutRow = new QHBoxLayout;
    cutRow->addWidget(new QLabel(QStringLiteral("Cut:"), right));
    startHereButton_ = namedButton(QStringLiteral("Start Here"), "startHereButton", right);
    startHereButton_->setToolTip(
        QStringLiteral("Begin the video at the frame you're looking at.\nThe earlier "
                       "frames stay on disk - this just changes what gets exported."));
    cutRow->addWidget(startHereButton_);
    endHereButton_ = namedButton(QStringLiteral("End Here"), "endHereButton", right);
    endHereButton_->setToolTip(
        QStringLiteral("End the video at the frame you're looking at.\nThe later frames "
                       "stay on disk - this just changes what gets exported."));
    cutRow->addWidget(endHereButton_);
    hideFrameButton_ = namedButton(QStringLiteral("Hide Frame"), "hideFrameButton", right);
    hideFrameButton_->setToolTip(QStringLiteral("Drop this one frame from what gets exported."));
    cutRow->addWidget(hideFrameButton_);
    hideMirroredBox_ = new QCheckBox(QStringLiteral("Hide mirrored"), right);
    hideMirroredBox_->setObjectName(QStringLiteral("hideMirroredBox"));
    cutRow->addWidget(hideMirroredBox_);
    resetButton_ = namedButton(QStringLiteral("Reset"), "resetButton", right);
    resetButton_->setToolTip(QStringLiteral("Put every frame back in the exported video."));
    cutRow->addWidget(resetButton_);
    summaryLabel_ = new QLabel(right);
    summaryLabel_->setObjectName(QStringLiteral("summaryLabel"));
    summaryLabel_->setStyleSheet(QStringLiteral("color:#888; font-size:10px;"));
    // Wrapped rather than widening the window when the cut's summary grows long.
    summaryLabel_->setWordWrap(true);
    cutRow->addWidget(summaryLabel_, 1);
    column->addLayout(cutRow);

    auto* bottom = new QHBoxLayout;
    exportButton_ = namedButton(QStringLiteral("Export Video..."), "exportButton", this);
    bottom->addWidget(exportButton_);
    introBox_ = new QCheckBox(QStringLiteral("First frame preview"), this);
    introBox_->setObjectName(QStringLiteral("introBox"));
    introBox_->setChecked(AppSettings::instance().timelapseIntroPreview());
    // The 1 second named in this text has to agree with the 1.0 that showSessionDetails adds to
    // the video's length.
    introBox_->setToolTip(
        QStringLiteral("Open the video on the finished piece for %1 second, then fade into the "
                       "timelapse.\n\nMakes for better exports, bc otherwise your video "
                       "thumbnail is a mostly blank canvas!")
            .arg(1));
    bottom->addWidget(introBox_);
    framesFolderButton_ = namedButton(QStringLiteral("Open Frames Folder"), "framesFolderButton", this);
    bottom->addWidget(framesFolderButton_);
    deleteButton_ = namedButton(QStringLiteral("Delete Images"), "deleteButton", this);
    deleteButton_->setToolTip(
        QStringLiteral("Deletes this recording's images to free up disk space.\nAny video "
                       "you already exported is a separate file and won't be touched!"));
    bottom->addWidget(deleteButton_);
    removeEmptyButton_ = namedButton(QStringLiteral("Remove Empty Recordings"), "removeEmptyButton", this);
    bottom->addWidget(removeEmptyButton_);
    bottom->addStretch();
    totalsLabel_ = new QLabel(this);
    totalsLabel_->setObjectName(QStringLiteral("totalsLabel"));
    totalsLabel_->setStyleSheet(QStringLiteral("color:#888;"));
    bottom->addWidget(totalsLabel_);
    closeButton_ = namedButton(QStringLiteral("Close"), "closeButton", this);
    bottom->addWidget(closeButton_);
    outer->addLayout(bottom);

    playTimer_ = new QTimer(this);
    playTimer_->setObjectName(QStringLiteral("playbackTimer"));

    // The row number is dropped: onSessionSelected asks currentSession instead, so it can also be
    // called directly by reloadSessions.
    connect(list_, &QListWidget::currentRowChanged, this, [this] { onSessionSelected(); });
    connect(streamBox_, &QComboBox::currentIndexChanged, this, [this] { onStreamChanged(); });
    connect(slider_, &QSlider::valueChanged, this, [this](int value) { showFrame(value); });
    connect(playButton_, &QPushButton::clicked, this, [this] { togglePlayback(); });
    connect(playTimer_, &QTimer::timeout, this, [this] { advancePlayback(); });
    connect(fpsBox_, &QSpinBox::valueChanged, this, [this](int fps) { onFpsChanged(fps); });
    // The four cut buttons share editCut and differ only in the operation they pass. Each gets the
    // edits and a frame number; Reset has the same signature but ignores the frame.
    connect(startHereButton_, &QPushButton::clicked, this,
            [this] { editCut([](TimelapseEdits& e, int frame) { return e.startHere(frame); }); });
    connect(endHereButton_, &QPushButton::clicked, this,
            [this] { editCut([](TimelapseEdits& e, int frame) { return e.endHere(frame); }); });
    connect(hideFrameButton_, &QPushButton::clicked, this,
            [this] { editCut([](TimelapseEdits& e, int frame) { return e.toggleHidden(frame); }); });
    connect(hideMirroredBox_, &QCheckBox::toggled, this, [this](bool on) { onHideMirroredToggled(on); });
    connect(resetButton_, &QPushButton::clicked, this,
            [this] { editCut([](TimelapseEdits& e, int) { return e.reset(); }); });
    connect(introBox_, &QCheckBox::toggled, this, [this](bool on) {
        // Stored first, because showSessionDetails reads the option back from the settings. With
        // no session selected, the details label keeps its "No recordings yet" text.
        AppSettings::instance().setTimelapseIntroPreview(on);
        if (currentSession())
            showSessionDetails();
    });
    connect(exportButton_, &QPushButton::clicked, this, [this] { exportVideo(); });
    connect(framesFolderButton_, &QPushButton::clicked, this, [this] { openFramesFolder(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteRecording(); });
    connect(removeEmptyButton_, &QPushButton::clicked, this, [this] { removeEmpty(); });
    connect(openButton_, &QPushButton::clicked, this, [this] { openPainting(); });
    // Close ends the dialog with the same accepted result as openPainting, so the result code
    // can't tell the two apart; the path stored in pathToOpen_ can.
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
}

void TimelapseBrowserDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The preview label ignores the picture's size, so a picture already shown has to be fitted
    // again whenever the dialog changes size.
    rescalePreview();
}

void TimelapseBrowserDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The first recording is selected in the constructor, before the layout has given the label
    // its real size, so the picture is fitted again once the dialog is shown.
    rescalePreview();
}

// Rebuilds the list from the sessions found now and selects the first row, whichever one was
// selected before. Replacing sessions_ ends the life of pointers into it, so a caller must copy
// what it needs from a session before calling this.
void TimelapseBrowserDialog::reloadSessions() {
    sessions_ = listTimelapseSessions(true);
    {
        // The selection is made below, once every entry is in.
        const QSignalBlocker blocker(list_);
        list_->clear();
        qint64 total = 0;
        for (const TimelapseSession& s : std::as_const(sessions_)) {
            // Creating the item with the list as parent appends it, so the rows stand in the same
            // order as sessions_.
            auto* item = new QListWidgetItem(list_);
            item->setData(SessionListDelegate::SessionTitleRole, sessionTitle(s));
            item->setData(SessionListDelegate::SessionFramesRole, s.frames);
            // A recording without frames shows no size, but its bytes still count towards the
            // total below.
            item->setData(SessionListDelegate::SessionSizeRole,
                          s.frames < 1 ? QString() : formatByteSize(s.bytesOnDisk));
            // The creation time is preferred, the last update stands in for it, and with neither
            // valid the date is left blank.
            const QDateTime when = s.created.isValid() ? s.created : s.updated;
            item->setData(SessionListDelegate::SessionDateRole,
                          when.isValid() ? when.toString(QStringLiteral("ddd d MMM yyyy, HH:mm"))
                                         : QString());
            // The empty check keeps a session from being marked when there is no recording folder.
            // The paths are compared as plain text, so both must be spelled the same way.
            item->setData(SessionListDelegate::SessionRecordingRole,
                          !recordingFolder_.isEmpty() && recordingFolder_ == s.folder);
            QStringList streams;
            // Names the enabled streams without looking at the disk, unlike previewStreams, so a
            // stream named on the card may still be absent from the stream box.
            if (s.frames >= 1)
                for (int i = 0; i < kTimelapseStreamCount; ++i)
                    if (s.streamEnabled(i))
                        streams.append(timelapseStreamName(i));
            item->setData(SessionListDelegate::SessionStreamsRole, streams.join(QLatin1Char('/')));
            item->setToolTip(s.folder);
            total += s.bytesOnDisk;
        }
        totalsLabel_->setText(QStringLiteral("<b>%1</b> recording(s), <b>%2</b> total")
                                  .arg(QString::number(sessions_.size()), formatByteSize(total)));
    }
    updateRemoveEmptyButton();
    if (!sessions_.isEmpty()) {
        // Setting the row that is already current emits nothing, so in that case the handler is
        // called directly. Otherwise setCurrentRow emits the signal that runs it. Either way the
        // details are filled.
        if (list_->currentRow() == 0)
            onSessionSelected();
        else
            list_->setCurrentRow(0);
    } else {
        // With no sessions there is no row to select, so the handler is called to put the
        // right-hand side into its empty state.
        onSessionSelected();
    }
}

// Brings everything on the right in line with the selected session, or clears it when there is
// none. Playback stops first, so the timer can't step through frames while the slider's range is
// being replaced.
void TimelapseBrowserDialog::onSessionSelected() {
    stopPlayback();
    const TimelapseSession* s = currentSession();

    // Playing needs at least two frames. Exporting needs one that survives the cut, so a recording
    // of 50 frames with all of them cut can be played but not exported.
    playButton_->setEnabled(s && s->frames > 1);
    exportButton_->setEnabled(s && s->frames > 0 && s->keptFrameCount() > 0);
    framesFolderButton_->setEnabled(s);
    deleteButton_->setEnabled(s);

    // Filled without its signal: the steps below show the first stream's frame once.
    const QSignalBlocker streamBlocker(streamBox_);
    streamBox_->clear();

    if (!s) {
        titleLabel_->clear();
        pathLabel_->clear();
        openButton_->setEnabled(false);
        detailsLabel_->setText(
            QStringLiteral("No recordings yet. Turn on Timelapse > Record This Piece and paint something!"));
        frameImage_ = QImage();
        preview_->clear();
        {
            // Lowering the maximum can move the value and emit valueChanged, which would call
            // showFrame with no session selected.
            const QSignalBlocker sliderBlocker(slider_);
            slider_->setMaximum(0);
        }
        frameLine_->clear();
        refreshEditControls();
        return;
    }

    // The name is stored both as the visible text and as the item's data. With no stream to show,
    // the box stays empty.
    for (const QString& name : previewStreams(*s))
        streamBox_->addItem(name, name);

    titleLabel_->setText(QStringLiteral("<div style='font-size:13px'><b style='color:#f0f0f0'>%1</b></div>")
                             .arg(sessionTitle(*s).toHtmlEscaped()));
    if (!s->docPath.isEmpty())
        pathLabel_->setText(
            QStringLiteral("<span style='color:#8a8a8e'>%1</span>").arg(s->docPath.toHtmlEscaped()));
    else
        pathLabel_->setText(
            QStringLiteral("<span style='color:#c58b3a'>not linked to a saved file</span> "
                           "<span style='color:#777'>: it can't resume after a reopen</span>"));
    // A folder at that path doesn't count as the painting. This only sets the button and its
    // tooltip; openPainting checks again on the click, since the file may go in between.
    const bool paintingThere = !s->docPath.isEmpty() && QFileInfo(s->docPath).isFile();
    openButton_->setEnabled(paintingThere);
    if (paintingThere)
        openButton_->setToolTip(QStringLiteral("Open ") + s->docPath);
    else if (!s->docPath.isEmpty())
        openButton_->setToolTip(
            QStringLiteral("The painting this recording came from is no longer at:\n") + s->docPath +
            QStringLiteral("\n\nIt was maybe moved, renamed, deleted, or else??. The frames "
                           "should still be fine."));
    else
        openButton_->setToolTip(
            QStringLiteral("This recording isn't linked to a saved file - the piece was never "
                           "saved so we can't open anything!"));

    // Comes after the stream box is filled, because the number of exported frames can depend on
    // the current stream.
    showSessionDetails();

    {
        const QSignalBlocker sliderBlocker(slider_);
        // Frames are numbered from 0, so 120 frames give a maximum of 119. Zero frames or one both
        // give 0, never -1.
        slider_->setMaximum(s->frames <= 1 ? 0 : s->frames - 1);
        const int last = lastIncludedFrame();
        // A negative result means there is no included frame to stand on, and the slider goes to
        // the last recorded one.
        slider_->setValue(last >= 0 ? last : slider_->maximum());
    }
    refreshEditControls();
    // The slider's signal was blocked, so the frame is shown by hand. Even unblocked, setValue
    // would emit nothing if the value happened to stay the same.
    showFrame(slider_->value());
}

// Works out what an export would hold now: the frames left by the cut, the length at the current
// rate and the streams. It reads the settings afresh, so callers store a changed rate or intro
// option before calling it.
void TimelapseBrowserDialog::showSessionDetails() {
    const TimelapseSession* s = currentSession();
    if (!s)
        return;
    AppSettings& settings = AppSettings::instance();
    // At least 1, because the length below is divided by it.
    const int fps = std::max(1, settings.recordingOutputFps());
    const QStringList streams = previewStreams(*s);
    const int stream = currentStreamIndex();
    const int exported =
        int(TimelapseEdits::includedFrames(s->edits, s->frames, s->mirroredFrames, stream).size());
    // 450 exported frames at 30 fps make 15.0 seconds, or 16.0 with the intro. The division is
    // done in double, so 100 frames at 30 fps show as 3.3 and not 3.
    double seconds = double(exported) / double(fps);
    if (settings.timelapseIntroPreview())
        seconds += 1.0;

    // Shows "300 of 450" when the cut leaves frames out and just "450" when nothing is left out.
    QString framesText = exported == s->frames ? QString::number(s->frames)
                                               : QStringLiteral("%1 of %2").arg(exported).arg(s->frames);
    // Hiding mirrored frames makes the count depend on the stream, so the stream is named beside
    // it. The check on stream keeps a negative index out of timelapseStreamName.
    if (s->edits.hideMirrored && !s->mirroredFrames.isEmpty() && stream >= 0)
        framesText += QStringLiteral(" in %1").arg(timelapseStreamName(stream));

    const QString streamText = streams.isEmpty()
                                   ? QStringLiteral("<span style='color:#c58b3a'>none</span>")
                                   : QStringLiteral("<b style='color:#cfcfd2'>%1</b>")
                                         .arg(streams.join(QStringLiteral(", ")).toHtmlEscaped());
    // All five texts go into one arg call, which replaces the markers in a single pass. With
    // chained calls, a percent sign and digit inside one value could be taken for a later marker.
    detailsLabel_->setText(
        QStringLiteral(
            "<div style='color:#8a8a8e'>%1 frames &nbsp;&middot;&nbsp; %2 on disk &nbsp;&middot;&nbsp; "
            "about %3 of video at %4 fps</div><div style='color:#8a8a8e'>streams: %5</div>")
            .arg(accent(framesText), accent(formatByteSize(s->bytesOnDisk)),
                 accent(QString::number(seconds, 'f', 1) + QLatin1Char('s')), accent(QString::number(fps)),
                 streamText));
}

// Runs when the user picks another stream, not while onSessionSelected fills the box. The slider
// stays where it is, so the same frame number is shown in the new stream.
void TimelapseBrowserDialog::onStreamChanged() {
    stopPlayback();
    refreshEditControls();
    showSessionDetails();
    showFrame(slider_->value());
}

void TimelapseBrowserDialog::onFpsChanged(int fps) {
    AppSettings& settings = AppSettings::instance();
    // Stored before anything else, since showSessionDetails reads the rate from the settings.
    settings.setRecordingOutputFps(fps);
    // A running playback takes on the new speed at once, without stopping.
    if (playTimer_->isActive())
        playTimer_->setInterval(playbackInterval());
    showSessionDetails();
}

// Asks for a target file and hands a copy of the session, with its cut, to the export. It does
// nothing if no session is selected or the prompt is cancelled.
void TimelapseBrowserDialog::exportVideo() {
    const TimelapseSession* s = currentSession();
    if (!s)
        return;
    // A title may contain characters that a file name can't, such as a slash, which would
    // otherwise be read as part of the path.
    const QString name = sanitiseFileName(sessionTitle(*s));
    const QString proposed = QDir(defaultExportFolder(s->docPath)).filePath(name);
    const QString caption = QStringLiteral("Export Timelapse");
    const QString filter = QStringLiteral("MP4 Video (*.mp4)");
    // When saveFilePrompt_ is set it replaces the file dialog and gets the same arguments. Either
    // one reports a cancel as an empty string.
    const QString chosen = saveFilePrompt_ ? saveFilePrompt_(this, caption, proposed, filter)
                                           : QFileDialog::getSaveFileName(this, caption, proposed, filter);
    if (chosen.isEmpty())
        return;
    const AppSettings& settings = AppSettings::instance();
    // The session is copied before the progress window opens: its list may be reloaded meanwhile.
    const TimelapseSession session = *s;
    startTimelapseExport(session, chosen, settings.recordingOutputFps(), settings.recordingFfmpegPath(),
                         this);
}

// Deletes the selected recording's files after a confirmation. The recording in progress is
// refused before the question is asked.
void TimelapseBrowserDialog::deleteRecording() {
    const TimelapseSession* s = currentSession();
    if (!s)
        return;
    if (!recordingFolder_.isEmpty() && s->folder == recordingFolder_) {
        QMessageBox::information(
            this, QStringLiteral("Still Recording"),
            QStringLiteral("You're recording into this one right now, so it can't be deleted "
                           "yet!\n\nUntick Timelapse > Record This Piece to stop, then delete "
                           "it."),
            QMessageBox::Ok);
        return;
    }
    // Copied because the path is still needed after the question box has run its own event loop.
    const QString folder = s->folder;
    QMessageBox box(this);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("Delete Recorded Images"));
    // One arg call for all three values, so a title that itself contains "%1" is shown as it is.
    box.setText(QStringLiteral("Delete the %1 recorded image%2 for \"%3\"?")
                    .arg(QString::number(s->frames), s->frames == 1 ? QString() : QStringLiteral("s"),
                         sessionTitle(*s)));
    box.setInformativeText(
        QStringLiteral(
            "This frees %1 by removing the source images from:\n%2\n\nAny video you have already "
            "exported is a separate file and is NOT deleted.\nWhat you lose is the ability to export "
            "this timelapse again eg at a different speed/size.\n The images cannot be recovered!")
            .arg(formatByteSize(s->bytesOnDisk), folder));
    QPushButton* deleteButton = box.addButton(QStringLiteral("Delete Images"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    // Pressing Enter straight away cancels, because the images can't be brought back.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // The delete button is a custom one, so the answer is read by comparing pointers. Escape or
    // closing the box counts as not deleting.
    if (box.clickedButton() != deleteButton)
        return;
    // Only what the recording wrote goes: a video exported into this folder, or anything else
    // kept there, stays with the folder around it.
    if (!removeTimelapseSessionFiles(folder))
        QMessageBox::warning(this, QStringLiteral("Delete Failed"),
                             QStringLiteral("Couldn't remove!:\n") + folder +
                                 QStringLiteral("\n\nSomething may still have a file in it open."),
                             QMessageBox::Ok);
    // Reloads after a failure as well, since some of the files may already be gone.
    reloadSessions();
}

// Picks the sessions that removeEmpty may delete. Both tests for images must come out negative: a
// session that reports 0 frames but still has frame files in its folder is kept. The result holds
// copies, so it stays valid when sessions_ is replaced.
QList<TimelapseSession> TimelapseBrowserDialog::emptySessions() const {
    QList<TimelapseSession> out;
    for (const TimelapseSession& s : sessions_) {
        if (s.frames >= 1 || hasTimelapseFrameFiles(s.folder))
            continue;
        // A recording that has just begun may have no frames yet; removing it would take the
        // folder away from the recorder.
        if (!recordingFolder_.isEmpty() && s.folder == recordingFolder_)
            continue;
        out.append(s);
    }
    return out;
}

void TimelapseBrowserDialog::updateRemoveEmptyButton() {
    // Uses the same selection as removeEmpty, so the button is enabled exactly when that selection
    // had something in it at the last reload.
    const qsizetype count = emptySessions().size();
    removeEmptyButton_->setEnabled(count > 0);
    removeEmptyButton_->setToolTip(
        count > 0
            ? QStringLiteral("Remove %1 recording(s) that have no images in them.\nRecordings with images, "
                             "and any exported video, are left alone")
                  .arg(count)
            : QStringLiteral("Nothing to remove - every recording here has images in it!"));
}

void TimelapseBrowserDialog::removeEmpty() {
    // Selected again at the click, because frames may have been written since the button was last
    // updated.
    const QList<TimelapseSession> empty = emptySessions();
    if (empty.isEmpty())
        return;
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Remove Empty Recordings"),
        QStringLiteral(
            "Remove %1 recording(s) that have no images in them?\n\nRecordings that contain images are "
            "left alone, and no exported video is affected")
            .arg(empty.size()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    int failed = 0;
    // One failure doesn't stop the rest: with 5 empty recordings and 2 that fail, the other 3
    // still go and the warning says 2.
    for (const TimelapseSession& s : empty)
        if (!removeTimelapseSessionFiles(s.folder))
            ++failed;
    // Reloading before the warning means the list behind the message already shows what is left.
    reloadSessions();
    if (failed > 0)
        QMessageBox::warning(
            this, QStringLiteral("Remove Empty"),
            QStringLiteral("%1 folder(s) could not be removed - something may still have a file "
                           "in them open.")
                .arg(failed),
            QMessageBox::Ok);
}

// Doesn't load the painting itself: it leaves the path in pathToOpen_ and closes the dialog. If
// the file has gone since the button was enabled, a warning appears and the dialog stays open.
void TimelapseBrowserDialog::openPainting() {
    const TimelapseSession* s = currentSession();
    if (!s || s->docPath.isEmpty())
        return;
    if (QFileInfo(s->docPath).isFile()) {
        stopPlayback();
        pathToOpen_ = s->docPath;
        accept();
        return;
    }
    QMessageBox::warning(
        this, QStringLiteral("Open Painting"),
        QStringLiteral("That painting is no longer at:\n") + s->docPath +
            QStringLiteral("\n\nIt was maybe moved, renamed or deleted!  The recorded frames are "
                           "unaffected and can still be exported."),
        QMessageBox::Ok);
}

void TimelapseBrowserDialog::openFramesFolder() {
    // fromLocalFile escapes characters such as "#" in the path, which a URL built from the plain
    // text would take as the start of a fragment.
    if (const TimelapseSession* s = currentSession())
        QDesktopServices::openUrl(QUrl::fromLocalFile(s->folder));
}

} // namespace vesk
