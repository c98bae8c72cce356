#include "ui/dialogs/resize_image_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {
QSpinBox* makeSizeSpin(int value, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(1, 65536);
    spin->setSuffix(QStringLiteral(" px"));
    spin->setValue(value);
    return spin;
}
} // namespace

int ResizeImageDialog::proportionalSide(double v) {
    // std::round rounds halves away from zero; the clamp keeps a huge aspect inside int.
    return int(std::max(1.0, std::min(std::round(v), 65536.0)));
}

ResizeImageDialog::ResizeImageDialog(int width, int height, const Colour* paper, QWidget* parent)
    : QDialog(parent), startWidth_(width), startHeight_(height),
      aspect_(double(width) / double(std::max(1, height))) {
    setWindowTitle(QStringLiteral("Image Size"));
    setMinimumWidth(320);
    auto* root = new QVBoxLayout(this);
    auto* current = new QLabel(QStringLiteral("Current size: %1 × %2 px").arg(width).arg(height), this);
    current->setStyleSheet(QStringLiteral("color: #aaa;"));
    root->addWidget(current);

    auto* grid = new QGridLayout;
    widthSpin_ = makeSizeSpin(width, this);
    heightSpin_ = makeSizeSpin(height, this);
    grid->addWidget(new QLabel(QStringLiteral("Width:"), this), 0, 0);
    grid->addWidget(widthSpin_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Height:"), this), 1, 0);
    grid->addWidget(heightSpin_, 1, 1);
    root->addLayout(grid);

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
