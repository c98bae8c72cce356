#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace vesk {

// One letter beside a slider row of a SliderGroupBlock.
struct GutterLabel {
    QString text;
    QPointer<QWidget> row;
};

// The narrow column at the left of a slider group: a short letter beside each slider row
// and, while the group can be reordered, a dotted grip. When one row stays active (the
// colour panel's grey display) the other letters are dimmed.
class SliderGutter : public QWidget {
    Q_OBJECT

public:
    explicit SliderGutter(QWidget* parent = nullptr);

    void setLabels(const QList<GutterLabel>& labels);
    const QList<GutterLabel>& labels() const { return m_labels; }
    void setShowGrip(bool show);
    bool showsGrip() const { return m_showGrip; }
    // Null clears the active row.
    void setActiveRow(QWidget* row);
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QList<GutterLabel> m_labels;
    bool m_showGrip = false;
    bool m_hovered = false;
    QPointer<QWidget> m_activeRow;
    bool m_hasActiveRow = false;
};

} // namespace vesk
