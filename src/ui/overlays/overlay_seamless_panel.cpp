/*
 * Shows a caption, a slider and a percentage in one fixed-size row, and turns slider movement into
 * dimChanged amounts from 0 to 1. The slider's value is the state that both outputs follow: the
 * label changes with it in either case, while the signal is held back as long as syncing is up, so
 * a value set by the owner does not return to it as a user change.
 */
#include "ui/overlays/overlay_seamless_panel.h"

#include "ui/overlays/overlay_modifier_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

namespace vesk {

OverlaySeamlessPanel::OverlaySeamlessPanel(const QString& panelKey, QWidget* parent)
    : OverlayPanel(panelKey, QStringLiteral("Tiling"), parent) {
    setFixedSize(206, 34);
    auto* row = new QHBoxLayout(this);
    // The left margin leaves room for the grip.
    row->setContentsMargins(14, 4, 10, 4);
    row->setSpacing(6);

    const QString tip = QStringLiteral("Darken the surrounding tiles");
    auto* caption = new QLabel(QStringLiteral("Dim"), this);
    caption->setToolTip(tip);
    row->addWidget(caption);

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, 100);
    slider_->setValue(0);
    slider_->setToolTip(tip);
    slider_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(slider_, 1);

    valueLabel_ = new QLabel(QStringLiteral("0%"), this);
    valueLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valueLabel_->setMinimumWidth(34);
    row->addWidget(valueLabel_);

    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        valueLabel_->setText(QString::number(v) + QLatin1Char('%'));
        // The label is already right at this point, syncing or not. A slider at 35 sends 0.35.
        if (!syncing)
            emit dimChanged(float(v) / 100.0f);
    });
}

void OverlaySeamlessPanel::paintEvent(QPaintEvent*) {
    OverlayModifierPanel::paintGrippedFrame(this);
}

void OverlaySeamlessPanel::showEvent(QShowEvent* event) {
    OverlayPanel::showEvent(event);
    OverlayModifierPanel::placeShown(this);
}

} // namespace vesk
