#pragma once

#include <QLayout>
#include <QList>

namespace vesk {

// The layout of option bar pages: controls in rows that wrap when the bar is narrow,
// each row's items centred vertically. A row break never separates a caption ("Size:")
// from the control after it, nor a control from the value or unit label after it
// ("100%"). Hidden widgets take no room.
class BarFlowLayout : public QLayout {
public:
    BarFlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);
    ~BarFlowLayout() override;

    int horizontalSpacing() const { return m_horizontalSpacing; }
    int verticalSpacing() const { return m_verticalSpacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
};

namespace ui {

// A BarFlowLayout installed on widget, rows 4 px apart, no contents margins.
BarFlowLayout* makeBarFlowLayout(QWidget* widget, int horizontalSpacing);

} // namespace ui

} // namespace vesk
