/*
 * Adds a strip of coloured bars below an ordinary slider. The size hints reserve the room,
 * setMarks stores the frame marks, and paintEvent lets QSlider draw first, then layers the full
 * range, the kept range and the runs of marked frames. Later bars cover earlier ones.
 */
#include "ui/widgets/trim_slider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace vesk {

namespace {

constexpr int kStripHeight = 5;
constexpr int kStripRoom = 8;

} // namespace

TrimSlider::TrimSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TrimSlider::setMarks(int trimStart, int trimEnd, const QSet<int>& hiddenFrames,
                          const QSet<int>& mirroredFrames, bool hideMirrored) {
    m_trimStart = trimStart;
    m_trimEnd = trimEnd;
    m_hiddenFrames = hiddenFrames;
    m_mirroredFrames = mirroredFrames;
    m_hideMirrored = hideMirrored;
    update();
}

QSize TrimSlider::sizeHint() const {
    return QSlider::sizeHint() + QSize(0, kStripRoom);
}

QSize TrimSlider::minimumSizeHint() const {
    return QSlider::minimumSizeHint() + QSize(0, kStripRoom);
}

void TrimSlider::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    if (minimum() >= maximum())
        return;

    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const int span = groove.width() - handle.width();
    if (span <= 0)
        return;
    const int offset = groove.x() + handle.width() / 2;
    // Maps a frame to the centre of the handle at that value. With a groove 210 wide at x = 0, a
    // handle of 10 and a range of 0 to 100, frame 50 gives 5 + 100 = 105.
    auto xOf = [&](int frame) {
        return offset + QStyle::sliderPositionFromValue(minimum(), maximum(), frame, span, false);
    };

    QPainter p(this);
    p.setPen(Qt::NoPen);
    const int top = height() - 6;
    auto bar = [&](int x0, int x1, int minWidth, const QColor& colour) {
        // Both ends are inclusive, hence the + 1; minWidth keeps a single frame visible on a long
        // range.
        p.fillRect(QRect(x0, top, std::max(x1 - x0 + 1, minWidth), kStripHeight), colour);
    };

    bar(xOf(minimum()), xOf(maximum()), 1, QColor(0x3a, 0x3a, 0x3e));

    const int lo = std::max(m_trimStart, minimum());
    const int hi = m_trimEnd < 0 ? maximum() : std::min(m_trimEnd, maximum());
    if (hi < lo)
        return;
    bar(xOf(lo), xOf(hi), 2, QColor(0xe0, 0xa4, 0x58));

    auto drawRuns = [&](const QSet<int>& frames, const QColor& colour) {
        if (frames.isEmpty())
            return;
        QList<int> sorted(frames.begin(), frames.end());
        std::sort(sorted.begin(), sorted.end());
        // Joins consecutive frames into one bar: {3, 4, 5, 9} gives 3 to 5 and 9 to 9. Runs are
        // then cut to the kept range, and those wholly outside it are skipped.
        for (qsizetype i = 0; i < sorted.size();) {
            qsizetype j = i;
            while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
                ++j;
            const int a = sorted[i];
            const int b = sorted[j];
            if (b >= lo && a <= hi)
                bar(xOf(std::max(a, lo)), xOf(std::min(b, hi)), 2, colour);
            i = j + 1;
        }
    };
    const QColor dropped(0xa8, 0x3b, 0x3b);
    drawRuns(m_mirroredFrames, m_hideMirrored ? dropped : QColor(0x3f, 0x7d, 0x8c));
    // Drawn last, so a frame in both sets shows as hidden.
    drawRuns(m_hiddenFrames, dropped);
}

} // namespace vesk
