#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace vesk::ui {

// The small bold caption that opens a group of rows in the long settings pages (the
// brush pages, the lasso settings): quieter than a SectionHeader, one line of grey text.
QLabel* makeSectionLabel(const QString& text, QWidget* parent = nullptr);

} // namespace vesk::ui
