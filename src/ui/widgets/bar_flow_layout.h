#pragma once

#include "ui/widgets/item_list_layout.h"

namespace vesk {

// The layout of option bar pages: controls in rows that wrap when the bar is narrow,
// each row's items centred vertically. A row break never separates a caption ("Size:")
// from the control after it, nor a control from the value or unit label after it
// ("100%"). Hidden widgets take no room.
class BarFlowLayout : public ItemListLayout {
public:
    BarFlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);

    int horizontalSpacing() const { return m_horizontalSpacing; }
    int verticalSpacing() const { return m_verticalSpacing; }

protected:
    int place(const QRect& rect, bool apply) const override;
    bool skipsHiddenItems() const override { return true; }

private:
    int m_horizontalSpacing;
    int m_verticalSpacing;
};

namespace ui {

// A BarFlowLayout installed on widget, rows 4 px apart, no contents margins.
BarFlowLayout* makeBarFlowLayout(QWidget* widget, int horizontalSpacing);

} // namespace ui

} // namespace vesk
