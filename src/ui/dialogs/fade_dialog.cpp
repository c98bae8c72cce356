/*
 * Builds a slider and a spin box over the same 0 to 100 range and keeps them equal. Whichever one
 * the user changes copies its number into the other with that one's signals blocked, then the
 * dialog emits valueChanged. Both handlers leave the slider current, so value reads it alone.
 */
#include "ui/dialogs/fade_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vesk {

FadeDialog::FadeDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Fade"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Opacity"), this));
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, 100);
    slider_->setValue(100);
    slider_->setMinimumWidth(220);
    row->addWidget(slider_, 1);
    spin_ = new QSpinBox(this);
    spin_->setRange(0, 100);
    spin_->setValue(100);
    spin_->setSuffix(QStringLiteral("%"));
    row->addWidget(spin_);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Connected after both controls are set to 100, so building the dialog runs neither handler.
    connect(slider_, &QSlider::valueChanged, this, &FadeDialog::onSliderMoved);
    connect(spin_, &QSpinBox::valueChanged, this, &FadeDialog::onSpinChanged);
}

int FadeDialog::value() const {
    return slider_->value();
}

void FadeDialog::onSliderMoved(int value) {
    // Unblocked, the spin box would call onSpinChanged and valueChanged would go out twice. The
    // earlier blocked state is put back rather than forced to false.
    const bool blocked = spin_->blockSignals(true);
    spin_->setValue(value);
    spin_->blockSignals(blocked);
    emit valueChanged(value);
}

void FadeDialog::onSpinChanged(int value) {
    const bool blocked = slider_->blockSignals(true);
    slider_->setValue(value);
    slider_->blockSignals(blocked);
    emit valueChanged(value);
}

} // namespace vesk
