#pragma once

#include <QLayout>
#include <QList>

namespace vesk {

// The item bookkeeping the wrapping layouts share: an owned list of items in insertion
// order, height-for-width, and a size hint equal to the minimum size (the largest item
// minimum in each direction, plus the margins). Subclasses place the items.
class ItemListLayout : public QLayout {
public:
    using QLayout::QLayout;
    ~ItemListLayout() override;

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

protected:
    // Lays the items out in rect (only measuring unless apply is set) and returns the
    // height used.
    virtual int place(const QRect& rect, bool apply) const = 0;
    // Whether hidden items are left out of the minimum size.
    virtual bool skipsHiddenItems() const { return false; }

    const QList<QLayoutItem*>& items() const { return m_items; }

private:
    QList<QLayoutItem*> m_items;
};

} // namespace vesk
