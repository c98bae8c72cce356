#pragma once

#include <QSet>
#include <QSlider>

namespace vesk {

// A horizontal frame scrubber that also paints, in a thin strip under its groove, the
// whole range, the kept (trimmed) part and the runs of marked frames. GUI thread only.
class TrimSlider : public QSlider {
    Q_OBJECT

public:
    explicit TrimSlider(QWidget* parent = nullptr);

    // trimEnd < 0 keeps everything up to the maximum. Mirrored frames are drawn as
    // dropped (like hidden ones) when hideMirrored is set.
    void setMarks(int trimStart, int trimEnd, const QSet<int>& hiddenFrames, const QSet<int>& mirroredFrames,
                  bool hideMirrored);

    int trimStart() const { return m_trimStart; }
    int trimEnd() const { return m_trimEnd; }
    const QSet<int>& hiddenFrames() const { return m_hiddenFrames; }
    const QSet<int>& mirroredFrames() const { return m_mirroredFrames; }
    bool hideMirrored() const { return m_hideMirrored; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_trimStart = 0;
    int m_trimEnd = -1;
    QSet<int> m_hiddenFrames;
    QSet<int> m_mirroredFrames;
    bool m_hideMirrored = false;
};

} // namespace vesk
