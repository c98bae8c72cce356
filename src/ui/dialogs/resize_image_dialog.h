#pragma once

#include "ui/dialogs/paper_colour_row.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace vesk {

struct Colour;

// "Image Size": the new pixel size (1 to 65536 a side, kept to the proportions of the size it
// was opened with while "Constrain proportions" is on), the resampling and the paper colour.
// It only collects; the caller reads the values after an accepted exec. GUI thread.
class ResizeImageDialog : public QDialog {
    Q_OBJECT

public:
    ResizeImageDialog(int width, int height, const Colour* paper, QWidget* parent = nullptr);

    int newWidth() const;
    int newHeight() const;
    // 0 nearest neighbour, 1 smooth.
    int resampleIndex() const;
    const PaperColourRow& paperRow() const { return paperRow_; }

    QSpinBox* widthSpin() const { return widthSpin_; }
    QSpinBox* heightSpin() const { return heightSpin_; }
    QCheckBox* constrainCheck() const { return constrainCheck_; }
    QComboBox* resampleCombo() const { return resampleCombo_; }

    // round(v) with halves away from zero, at least 1: the other side of a constrained size.
    static int proportionalSide(double v);

private:
    QSpinBox* widthSpin_ = nullptr;
    QSpinBox* heightSpin_ = nullptr;
    QCheckBox* constrainCheck_ = nullptr;
    QComboBox* resampleCombo_ = nullptr;
    PaperColourRow paperRow_;
    int startWidth_ = 0;
    int startHeight_ = 0;
    double aspect_ = 1.0; // of the size passed in, for the dialog's whole life
    bool updating_ = false;
};

} // namespace vesk
