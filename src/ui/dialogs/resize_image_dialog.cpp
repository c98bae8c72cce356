/*
 * Keeps two size boxes in proportion while the constraint is on: an edit in one computes the other
 * from the aspect fixed at construction. Both handlers share updating_, which stops the computed
 * value from triggering a calculation back. The getters read the widgets directly.
 */
#include "ui/dialogs/resize_image_dialog.h"

#include "ui/dialogs/size_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesk {

int ResizeImageDialog::proportionalSide(double v) {
    // std::round rounds halves away from zero; the clamp keeps a huge aspect inside int.
    return int(std::max(1.0, std::min(std::round(v), 65536.0)));
}

// The divisor is at least 1, so a height of 0 cannot divide by zero. 800 x 600 gives an aspect of
// about 1.333.
ResizeImageDialog::ResizeImageDialog(int width, int height, const Colour* paper, QWidget* parent)
    : QDialog(parent), startWidth_(width), startHeight_(height),
      aspect_(double(width) / double(std::max(1, height))) {
    setWindowTitle(QStringLiteral("Image Size"));
    setMinimumWidth(320);
    auto* root = new QVBoxLayout(this);
    const SizeRows size =
        addSizeRows(root, this, width, height, QStringLiteral("Width:"), QStringLiteral("Height:"));
    widthSpin_ = size.width;
    heightSpin_ = size.height;

    constrainCheck_ = new QCheckBox(QStringLiteral("Constrain proportions"), this);
    constrainCheck_->setChecked(true);
    root->addWidget(constrainCheck_);

    auto* resampleRow = new QHBoxLayout;
    resampleRow->addWidget(new QLabel(QStringLiteral("Resample:"), this));
    resampleCombo_ = new QComboBox(this);
    resampleCombo_->addItem(QStringLiteral("Nearest Neighbour (hard edges)"));
    resampleCombo_->addItem(QStringLiteral("Bilinear-Bicubic-ish (Lanczos-ish)"));
    resampleCombo_->setCurrentIndex(1);
    resampleRow->addWidget(resampleCombo_, 1);
    root->addLayout(resampleRow);

    addPaperColourRow(paperRow_, root, this, paper);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    // setValue() emits valueChanged at once, so the flag has to be set around it. Without it, at
    // an aspect of 3, typing width 100 would set height 33, which would turn the width into 99.
    // Ticking the constraint again changes nothing until the next edit.
    connect(widthSpin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (updating_ || !constrainCheck_->isChecked())
            return;
        updating_ = true;
        heightSpin_->setValue(proportionalSide(double(v) / aspect_));
        updating_ = false;
    });
    connect(heightSpin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (updating_ || !constrainCheck_->isChecked())
            return;
        updating_ = true;
        // A clamped result is not fed back: at an aspect of 4, height 20000 stays while the width
        // stops at 65536.
        widthSpin_->setValue(proportionalSide(double(v) * aspect_));
        updating_ = false;
    });
}

int ResizeImageDialog::newWidth() const {
    return widthSpin_->value();
}

int ResizeImageDialog::newHeight() const {
    return heightSpin_->value();
}

int ResizeImageDialog::resampleIndex() const {
    return resampleCombo_->currentIndex();
}

} // namespace vesk
