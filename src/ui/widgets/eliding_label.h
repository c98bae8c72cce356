#pragma once

#include <QLabel>

namespace vesk {

// A label that cuts a long text at the right (with an ellipsis) to fit its width and
// keeps a suffix after it uncut: a name followed by a count or a size. Layouts may shrink
// it to nothing; when narrower than the suffix, only the suffix shows.
class ElidingLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text, const QString& suffix = QString());
    const QString& fullText() const { return m_fullText; }
    const QString& suffix() const { return m_suffix; }

    // Re-elides to the current width and font.
    void updateElidedText();

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_fullText;
    QString m_suffix;
};

} // namespace vesk
