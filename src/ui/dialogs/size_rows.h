#pragma once

#include <QString>

class QBoxLayout;
class QSpinBox;
class QWidget;

namespace vesk {

// The opening rows of the two size dialogs: a grey "Current size: W × H px" line, then the
// two size spin boxes (1 to 65536 px, starting at the current size) beside their labels.
struct SizeRows {
    QSpinBox* width = nullptr;
    QSpinBox* height = nullptr;
};

SizeRows addSizeRows(QBoxLayout* layout, QWidget* parent, int width, int height, const QString& widthLabel,
                     const QString& heightLabel);

} // namespace vesk
