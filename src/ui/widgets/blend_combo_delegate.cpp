/*
 * Paints and sizes the rows of a combo box by kind, which it tells from the data roles of the
 * index alone. Separators are tested first, then headers, and what is left goes to the base class.
 * paint and sizeHint share isSeparator, so the thin row and the thin line go together.
 */
#include "ui/widgets/blend_combo_delegate.h"

#include <QPainter>

namespace vesk {

namespace {

// Headers may store their colours as a brush, a colour or a colour name.
QColor colourOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QBrush)
        return value.value<QBrush>().color();
    return value.value<QColor>();
}

} // namespace

BlendComboDelegate::BlendComboDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// QComboBox::insertSeparator marks its rows this way.
bool BlendComboDelegate::isSeparator(const QModelIndex& index) {
    return index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

bool BlendComboDelegate::isHeader(const QModelIndex& index) {
    // A row counts as a header once it carries an alignment; a mode row given one would be drawn
    // as a header too.
    return index.data(Qt::TextAlignmentRole).isValid();
}

void BlendComboDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    if (isSeparator(index)) {
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::SolidLine));
        const int middle = (option.rect.top() + option.rect.bottom()) / 2;
        painter->drawLine(option.rect.left() + 4, middle, option.rect.right() - 4, middle);
        painter->restore();
        return;
    }
    if (isHeader(index)) {
        QStyleOptionViewItem opt = option;
        // Fills opt.text from the model, which the drawText below needs.
        initStyleOption(&opt, index);
        painter->save();
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.isValid())
            painter->fillRect(opt.rect, colourOf(background));
        const QVariant foreground = index.data(Qt::ForegroundRole);
        painter->setPen(foreground.isValid() ? colourOf(foreground) : option.palette.color(QPalette::Text));
        const QVariant font = index.data(Qt::FontRole);
        if (font.isValid())
            painter->setFont(font.value<QFont>());
        painter->drawText(opt.rect, Qt::AlignCenter, opt.text);
        painter->restore();
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

QSize BlendComboDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Width 0 keeps separators from widening the list; in a row with top 10 and bottom 12 paint
    // puts the line at 11.
    if (isSeparator(index))
        return QSize(0, 3);
    return QStyledItemDelegate::sizeHint(option, index);
}

} // namespace vesk
