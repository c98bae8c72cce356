#pragma once

#include <QStyledItemDelegate>

namespace vesk {

// The item delegate of every blend-mode combo box: separator rows become thin lines in
// the highlight colour instead of full-height empty rows, and section headers are drawn
// centred in their own colours and font whatever the style (and never highlighted).
// Mode rows are left to the standard delegate. Holds no state.
class BlendComboDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit BlendComboDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static bool isSeparator(const QModelIndex& index);
    static bool isHeader(const QModelIndex& index);
};

} // namespace vesk
