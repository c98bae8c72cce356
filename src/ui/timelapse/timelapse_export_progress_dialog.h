#pragma once

#include "timelapse/timelapse_session.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vesk {

class TimelapseExportJob;

// The small window an export runs in. It owns the export job, starts it at once, shows its
// progress with an estimate of the time left, and reports the result in a message box. It is
// non-modal, so painting goes on meanwhile, and deletes itself (and the job) when it closes.
// Cancel, Escape and closing the window all cancel a running export.
class TimelapseExportProgressDialog : public QDialog {
    Q_OBJECT

public:
    // Milliseconds since the export started.
    using ElapsedClock = std::function<qint64()>;

    // parent is the window the export belongs to (the recordings browser while it is open); a
    // parent dialog that closes mid-export hands this window on to its own parent.
    TimelapseExportProgressDialog(const TimelapseSession& session, const QString& outputPath, int fps,
                                  const QString& configuredFfmpeg, QWidget* parent = nullptr);

    TimelapseExportJob* job() const { return job_; }
    // Names the videos the export will write, one per stream, before the first is built.
    QLabel* filesLabel() const { return filesLabel_; }
    bool ended() const { return ended_; }
    // Tests set how long the export has been running; an empty clock restores the real one.
    void setElapsedClock(ElapsedClock clock) { elapsedClock_ = std::move(clock); }

public slots:
    void onProgress(int percent, const QString& detail);
    void onFinished(bool ok, const QStringList& written, const QString& error);
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onParentDialogFinished();
    qint64 elapsedMs() const { return elapsedClock_ ? elapsedClock_() : clock_.elapsed(); }

    TimelapseExportJob* job_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* detailLabel_ = nullptr;
    QLabel* filesLabel_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QElapsedTimer clock_;
    ElapsedClock elapsedClock_;
    bool ended_ = false;
    bool cancelling_ = false;
};

} // namespace vesk
