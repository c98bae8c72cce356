#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QPainter;
class QPixmap;

namespace vesk {

// The pill that tells the painter whether this piece is being recorded: hidden (state 0),
// recording (1, its icon pulsing), paused (2) or in trouble (3). The main window decides the
// state, places the widget and opens the Timelapse menu when it is clicked.
class RecordingIndicator : public QWidget {
    Q_OBJECT

public:
    enum State { Hidden = 0, Recording = 1, Paused = 2, Problem = 3 };

    // Milliseconds of the pulse; a monotonic clock started with the widget unless replaced.
    using PulseClock = std::function<qint64()>;

    // The colours of one state's pill.
    struct Look {
        QColor border;
        QColor fill;
        QColor icon;
        QColor text;
    };

    explicit RecordingIndicator(QWidget* parent = nullptr);

    // Each setter does its work only when the value differs: a new state or frame count
    // fixes the size to the new hint and emits geometryHintChanged.
    void setState(int state);
    void setFrames(int frames);
    // The extra tooltip line (the session folder, or the problem text).
    void setDetail(const QString& detail);

    int state() const { return state_; }
    int frames() const { return frames_; }
    QString detail() const { return detail_; }
    QString labelText() const;
    QSize sizeHint() const override;
    bool repaintTimerActive() const { return repaintTimer_.isActive(); }

    // Tests pin the pulse to a moment; an empty clock restores the monotonic one.
    void setPulseClock(PulseClock clock) { pulseClock_ = std::move(clock); }

    // The look of states 1 to 3; state 0 has none (all invalid colours).
    static Look lookOf(int state);
    // The icon's opacity: 1, except while recording, where it swings between 0.45 and 1
    // every 1.6 seconds.
    static qreal pulseOpacity(int state, qint64 ms);
    // The 14-pixel icon at topLeft with opacity; a null pixmap (the icon could not be made)
    // stands in as a filled circle in colour.
    static void paintIcon(QPainter& painter, const QPixmap& icon, const QPointF& topLeft,
                          const QColor& colour, qreal opacity);

signals:
    void clicked();
    void geometryHintChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refreshToolTip();
    void refreshSize();
    qint64 pulseNow() const;

    int state_ = Hidden;
    int frames_ = 0;
    QString detail_;
    QTimer repaintTimer_;
    QElapsedTimer pulseStart_;
    PulseClock pulseClock_;
};

} // namespace vesk
