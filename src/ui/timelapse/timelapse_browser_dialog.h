#pragma once

#include "timelapse/timelapse_session.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;

namespace vesk {

class TrimSlider;

// The "Timelapse Recordings" window: every recording under the recordings folder, a frame
// preview of one with playback, the cut an export takes (trim, hidden frames, mirrored frames:
// written to the session's edits file at once), the export itself, and the housekeeping of
// deleting a recording's images and removing empty recordings. Built for one showing; the
// list is read when it opens and after a removal, never in between. Main thread only.
//
// Widgets carry object names (the button's text in camel case, e.g. "exportButton") so that
// tests reach them.
class TimelapseBrowserDialog : public QDialog {
    Q_OBJECT

public:
    // recordingFolder: the session the recorder is writing into now, empty when none. It is
    // shown as recording, and is never deleted nor offered as empty.
    explicit TimelapseBrowserDialog(const QString& recordingFolder, QWidget* parent = nullptr);

    // The painting the user asked to open ("Open .wip File"), empty otherwise; read after exec.
    QString pathToOpen() const { return pathToOpen_; }

    // Replaces the save-file dialog of "Export Video..." (tests answer it with a path, or empty
    // for a cancel); empty restores QFileDialog::getSaveFileName.
    using SaveFilePrompt = std::function<QString(QWidget* parent, const QString& caption,
                                                 const QString& proposed, const QString& filter)>;
    void setSaveFilePrompt(SaveFilePrompt prompt) { saveFilePrompt_ = std::move(prompt); }

    // The last decoded frame at its decoded size; null when none could be read.
    QImage currentFrameImage() const { return frameImage_; }
    // Milliseconds between two frames of playback, from the export's frame rate.
    int playbackInterval() const;
    bool isPlaying() const;
    // The playback timer's tick; public so that tests step through playback without waiting.
    void advancePlayback();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void reloadSessions();
    void onSessionSelected();
    void showSessionDetails();
    void exportVideo();
    void deleteRecording();
    QList<TimelapseSession> emptySessions() const;
    void updateRemoveEmptyButton();
    void removeEmpty();
    void openPainting();
    void openFramesFolder();
    void onStreamChanged();
    void onFpsChanged(int fps);

    // The frame side (timelapse_browser_frames.cpp).
    TimelapseSession* currentSession();
    const TimelapseSession* currentSession() const;
    int currentStreamIndex() const;
    bool isMirrorDropped(int frame) const;
    bool isFrameExcluded(int frame) const;
    bool isFrameIncluded(int frame) const;
    int nextIncludedFrame(int after) const;
    int lastIncludedFrame() const;
    void showFrame(int frame);
    void rescalePreview();
    void togglePlayback();
    void stopPlayback();
    void refreshEditControls();
    // Runs change on the shown session's edits (with its frame count above 0) and saves when
    // it changed anything.
    void editCut(const std::function<bool(TimelapseEdits&, int frame)>& change);
    void saveEdits();
    void onHideMirroredToggled(bool on);

    QString recordingFolder_;
    QString pathToOpen_;
    QList<TimelapseSession> sessions_;
    QImage frameImage_;
    SaveFilePrompt saveFilePrompt_;

    QListWidget* list_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QLabel* detailsLabel_ = nullptr;
    QComboBox* streamBox_ = nullptr;
    QLabel* preview_ = nullptr;
    TrimSlider* slider_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QLabel* frameLine_ = nullptr;
    QSpinBox* fpsBox_ = nullptr;
    QPushButton* startHereButton_ = nullptr;
    QPushButton* endHereButton_ = nullptr;
    QPushButton* hideFrameButton_ = nullptr;
    QCheckBox* hideMirroredBox_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QCheckBox* introBox_ = nullptr;
    QPushButton* framesFolderButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* removeEmptyButton_ = nullptr;
    QLabel* totalsLabel_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QTimer* playTimer_ = nullptr;
};

} // namespace vesk
