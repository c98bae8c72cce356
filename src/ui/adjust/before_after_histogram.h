#pragma once

#include "ui/adjust/channel_histogram.h"

#include <QWidget>

namespace vesk {

// The strip of two histograms above the adjustment dialog's pages: the source image on the left,
// the adjusted preview on the right. A pane stays dark until its histogram was given. Main
// thread only.
class BeforeAfterHistogram : public QWidget {
    Q_OBJECT
public:
    explicit BeforeAfterHistogram(QWidget* parent = nullptr);

    // Both copy the record and repaint; they emit nothing.
    void setBefore(const ChannelHistogram& histogram);
    void setAfter(const ChannelHistogram& histogram);

    const ChannelHistogram& before() const { return before_; }
    const ChannelHistogram& after() const { return after_; }
    bool hasBefore() const { return hasBefore_; }
    bool hasAfter() const { return hasAfter_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChannelHistogram before_;
    ChannelHistogram after_;
    bool hasBefore_ = false;
    bool hasAfter_ = false;
};

} // namespace vesk
