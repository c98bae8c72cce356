#pragma once

#include "ui/overlays/overlay_panel.h"

#include <QElapsedTimer>
#include <QList>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace vesk {

// The stack of message bubbles through which the program tells the painter something briefly:
// refusals, confirmations, warnings and every status message. Bubbles stay for their hold time,
// fade out over 700 ms and go; a fold key lets a caller replace its own earlier bubble instead of
// stacking a new one. A panel like the others: it can be dragged, snapped and switched off for a
// mode. Main thread only; other threads reach showMessage by a queued call.
class OverlayToast : public OverlayPanel {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 6;
    static constexpr int kBubbleHeight = 40;
    static constexpr int kGap = 6;
    static constexpr int kMinWidth = 140;
    static constexpr int kMaxWidth = 640;
    static constexpr int kFadeMs = 700;

    struct ToastEntry {
        QString text;
        QString foldKey;
        int width = kMinWidth;
        float opacity = 1.0f;
        int64_t expiry = 0;
    };

    OverlayToast(const QString& key, QWidget* parent);

    bool wantsVisible() const override { return false; }
    int defaultModes() const override { return 3; }

    const QList<ToastEntry>& entries() const { return entries_; }
    bool isHeld() const { return held_; }
    bool isTicking() const { return tickTimer_.isActive(); }

    // The clock all hold times are read from (milliseconds, monotonic). Tests replace it to
    // step through time without sleeping.
    using Clock = std::function<int64_t()>;
    void setClock(Clock clock);

    // The screen areas of the windows that float over the canvas (the floating navigator): a
    // child widget cannot draw over another window, so the bubbles are placed beside them.
    using CoveredAreas = std::function<QList<QRect>()>;
    void setCoveredAreas(CoveredAreas areas) { coveredAreas_ = std::move(areas); }

public slots:
    void showMessage(const QString& text, int holdMs = 4500, const QString& foldKey = QString());
    void onTick();

public:
    void fitToContent();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int64_t now() const;
    void stepAsideFromCoveredAreas(const QWidget& parent);

    QList<ToastEntry> entries_;
    QElapsedTimer elapsed_;
    Clock clock_;
    CoveredAreas coveredAreas_;
    QTimer tickTimer_;
    bool held_ = false;
};

} // namespace vesk
