#pragma once

#include <QDialog>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <vector>

class QTimer;

namespace vesk {

// Lines of thanks rising slowly through the widget, fading at both edges: 0.4 px every
// 30 ms, and one widget height of empty travel after the last line before the first
// returns. Main thread; the timer stops with the widget.
class CreditsCrawlWidget : public QWidget {
    Q_OBJECT

public:
    explicit CreditsCrawlWidget(QStringList lines);

    float offset() const { return offset_; }
    // Travel in pixels after which the crawl looks the same again.
    int cycleLength() const;
    // The top of each line's band drawn at offset (both passes), for the tests.
    std::vector<int> lineTopsAt(float offset) const;
    void setOffset(float offset) { offset_ = offset; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineStep() const;

    QStringList lines_;
    float offset_ = 0.0f;
    QTimer* timer_ = nullptr;
};

struct VersionHistoryEntry {
    const char* version;
    const char* date;
    const char* notes;
};

// The program's releases, newest first.
const std::vector<VersionHistoryEntry>& versionHistory();

// Help > About: logo, tagline, notice, the community row, the thanks crawl and the version
// history. Changes nothing. Main thread.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // The rich text of one version history label.
    static QString historyLabelText(const VersionHistoryEntry& entry);
    // The program's mark and name drawn from their SVG, width logical pixels wide at that pixel
    // ratio; null when the picture cannot be read.
    static QPixmap logoPixmap(int width, qreal devicePixelRatio);
};

} // namespace vesk
