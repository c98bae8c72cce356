/*
 * Creates rows of linked controls and hands back the ones a caller needs to read or connect.
 * Widgets are created without a parent and get one through the layouts they join. Starting values
 * are set before the two controls are connected, so setting up a row sends nothing between them.
 */
#include "ui/widgets/form_rows.h"

#include "ui/widgets/reset_buttons.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace vesk::ui {

QSlider* addFormSliderRow(QFormLayout* form, const QString& labelText, int minimum, int maximum, int value,
                          QLabel** valueLabel) {
    auto* container = new QWidget;
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    auto* label = new QLabel;
    layout->addWidget(slider, 1);
    layout->addWidget(label);
    form->addRow(labelText, container);
    if (valueLabel)
        *valueLabel = label;
    return slider;
}

QSpinBox* addSliderSpinRow(const QWidget* styleWidget, QGridLayout* grid, int row, const QString& labelText,
                           int minimum, int maximum, int value, int defaultValue, int step,
                           QSlider** sliderOut, const QString& tooltip) {
    // std::clamp needs its lower bound not to exceed the upper one. A range of 64 to 512 turns 900
    // into 512; should maximum be below minimum, minimum is used for both.
    const int clamped = std::clamp(value, minimum, std::max(minimum, maximum));

    auto* caption = new QLabel(labelText);
    caption->setToolTip(tooltip);
    grid->addWidget(caption, row, 0);

    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    slider->setSingleStep(step);
    // With a step of 16 a page moves the slider by 128.
    slider->setPageStep(8 * step);
    slider->setValue(clamped);
    slider->setToolTip(tooltip);

    auto* spin = new QSpinBox;
    spin->setRange(minimum, maximum);
    spin->setValue(clamped);
    spin->setSuffix(QStringLiteral(" MB"));
    spin->setSingleStep(step);
    spin->setMinimumWidth(110);
    spin->setToolTip(tooltip);

    auto* controls = new QHBoxLayout;
    controls->addWidget(slider, 1);
    controls->addWidget(spin);
    controls->addWidget(makeSpinResetButton(styleWidget, spin, defaultValue, QString()));
    grid->addLayout(controls, row, 1);

    // Each control passes its new value to the other. The comparison ends the exchange: a slider
    // move sets the spin box, whose signal finds the slider already at that value.
    QObject::connect(slider, &QSlider::valueChanged, spin, [spin](int v) {
        if (spin->value() != v)
            spin->setValue(v);
    });
    QObject::connect(spin, &QSpinBox::valueChanged, slider, [slider](int v) {
        if (slider->value() != v)
            slider->setValue(v);
    });
    if (sliderOut)
        *sliderOut = slider;
    return spin;
}

} // namespace vesk::ui
