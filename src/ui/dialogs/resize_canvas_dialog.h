#pragma once

#include "ui/dialogs/paper_colour_row.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QSpinBox;

namespace vesk {

struct Colour;

// "Canvas Size": the new canvas size (1 to 65536 a side), where the old content is anchored
// (a 3 x 3 grid, ids 0 to 8 row by row, the centre checked), the shape (0 rectangle, 1 round)
// and the paper colour. It only collects; the caller reads the values after an accepted exec.
// GUI thread.
class ResizeCanvasDialog : public QDialog {
    Q_OBJECT

public:
    ResizeCanvasDialog(int width, int height, int shape, const Colour* paper, QWidget* parent = nullptr);

    int newWidth() const;
    int newHeight() const;
    int anchor() const;
    int shapeIndex() const;
    const PaperColourRow& paperRow() const { return paperRow_; }

    QSpinBox* widthSpin() const { return widthSpin_; }
    QSpinBox* heightSpin() const { return heightSpin_; }
    QComboBox* shapeCombo() const { return shapeCombo_; }
    QButtonGroup* anchorGroup() const { return anchorGroup_; }

private:
    QSpinBox* widthSpin_ = nullptr;
    QSpinBox* heightSpin_ = nullptr;
    QComboBox* shapeCombo_ = nullptr;
    QButtonGroup* anchorGroup_ = nullptr;
    PaperColourRow paperRow_;
};

} // namespace vesk
