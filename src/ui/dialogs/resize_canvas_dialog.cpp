/*
 * Collects a canvas size, an anchor, a shape and a paper colour. The getters read the live widgets
 * and keep no copy, while the paper row's click handler writes into paperRow_. OK and Cancel
 * differ only in the dialog result: edited values stay readable after Cancel, so the caller has to
 * check that result before using them.
 */
#include "ui/dialogs/resize_canvas_dialog.h"

#include "ui/dialogs/size_rows.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vesk {

ResizeCanvasDialog::ResizeCanvasDialog(int width, int height, int shape, const Colour* paper, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Canvas Size"));
    setMinimumWidth(280);
    auto* root = new QVBoxLayout(this);
    const SizeRows size =
        addSizeRows(root, this, width, height, QStringLiteral("New width:"), QStringLiteral("New height:"));
    widthSpin_ = size.width;
    heightSpin_ = size.height;

    auto* anchorBox = new QGroupBox(QStringLiteral("Anchor"), this);
    auto* anchorGrid = new QGridLayout(anchorBox);
    anchorGrid->setSpacing(2);
    anchorGroup_ = new QButtonGroup(this);
    // Checking one cell releases the previous one, and clicking the checked cell does not release
    // it, so one anchor stays chosen once the centre has been set.
    anchorGroup_->setExclusive(true);
    static const char16_t* const arrows[9] = {u"↖", u"↑", u"↗", u"←", u"●", u"→", u"↙", u"↓", u"↘"};
    for (int id = 0; id < 9; ++id) {
        auto* cell = new QPushButton(QString::fromUtf16(arrows[id]), anchorBox);
        cell->setCheckable(true);
        cell->setFixedSize(32, 32);
        cell->setStyleSheet(QStringLiteral("QPushButton { font-size: 14px; padding: 0px; }"
                                           "QPushButton:checked { background: #4488cc; color: white; }"));
        // The id is both the index into arrows and the grid position: id 5 lands in row 1, column
        // 2, with the right arrow.
        anchorGroup_->addButton(cell, id);
        anchorGrid->addWidget(cell, id / 3, id % 3);
    }
    // Without a first checked cell, anchor() would return -1 until the user clicked one.
    anchorGroup_->button(4)->setChecked(true);
    root->addWidget(anchorBox);

    auto* shapeRow = new QHBoxLayout;
    shapeRow->addWidget(new QLabel(QStringLiteral("Shape:"), this));
    shapeCombo_ = new QComboBox(this);
    shapeCombo_->addItem(QStringLiteral("Rectangle"));
    shapeCombo_->addItem(QStringLiteral("Round"));
    // Any shape value other than 1 opens as Rectangle.
    shapeCombo_->setCurrentIndex(shape == 1 ? 1 : 0);
    shapeRow->addWidget(shapeCombo_, 1);
    root->addLayout(shapeRow);

    addPaperColourRow(paperRow_, root, this, paper);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
}

int ResizeCanvasDialog::newWidth() const {
    return widthSpin_->value();
}

int ResizeCanvasDialog::newHeight() const {
    return heightSpin_->value();
}

int ResizeCanvasDialog::anchor() const {
    return anchorGroup_->checkedId();
}

int ResizeCanvasDialog::shapeIndex() const {
    return shapeCombo_->currentIndex();
}

} // namespace vesk
