/*
 * Makes a caption label styled by its own style sheet; a given parent owns it.
 */
#include "ui/widgets/section_label.h"

#include <QLabel>

namespace vesk::ui {

QLabel* makeSectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold; color: #aaa; font-size: 10px;"));
    return label;
}

} // namespace vesk::ui
