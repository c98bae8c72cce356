/*
 * Builds the reset buttons and ties each to its control in both directions: the control's
 * valueChanged picks the icon, and a click writes the default back, which returns through
 * valueChanged and turns the button grey. Both icons are rendered when the button is made and kept
 * on it as dynamic properties. The int controls share one template, while the double variant
 * compares with a tolerance through a refresh that callers can also run themselves.
 */
#include "ui/widgets/reset_buttons.h"

#include "ui/widgets/standard_icon_pixmap.h"

#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

namespace vesk {

namespace {

const QColor kUnchanged(120, 120, 120);
const QColor kChanged(80, 140, 230);
const QColor kDisabled(70, 70, 70);

// Each button keeps its two icons, so re-evaluating never re-renders the glyph.
constexpr const char* kChangedIconProperty = "veskResetChanged";
constexpr const char* kUnchangedIconProperty = "veskResetUnchanged";

// The disabled pixmap is given explicitly because QIcon would otherwise derive one from the normal
// pixmap.
QIcon glyphIcon(const QWidget* styleWidget, const QColor& normal) {
    QIcon icon;
    icon.addPixmap(ui::standardIconPixmap(styleWidget, normal), QIcon::Normal, QIcon::Off);
    icon.addPixmap(ui::standardIconPixmap(styleWidget, kDisabled), QIcon::Disabled, QIcon::Off);
    return icon;
}

QToolButton* makeStatefulButton(const QWidget* styleWidget, const QString& tooltip) {
    QToolButton* button = makeResetButton(styleWidget, tooltip);
    const ResetIcons icons = resetGlyphIcon(styleWidget);
    button->setProperty(kChangedIconProperty, icons.changed);
    button->setProperty(kUnchangedIconProperty, icons.unchanged);
    return button;
}

// Needs a button from makeStatefulButton: without the two properties the lookup yields a null icon
// and the glyph disappears.
void showState(QToolButton* button, bool changed) {
    button->setIcon(button->property(changed ? kChangedIconProperty : kUnchangedIconProperty).value<QIcon>());
}

// The slider and the spin box buttons: both controls have value(), setValue(int) and
// valueChanged(int).
template <typename Control>
QToolButton* makeIntResetButton(const QWidget* styleWidget, Control* control, int defaultValue,
                                const QString& tooltip) {
    QToolButton* button = makeStatefulButton(
        styleWidget, tooltip.isEmpty() ? QStringLiteral("Reset to default (%1)").arg(defaultValue) : tooltip);
    const QPointer<Control> guarded(control);
    auto refresh = [button, guarded, defaultValue] {
        if (guarded)
            showState(button, guarded->value() != defaultValue);
    };
    // The control may already be off its default, and no signal would announce that.
    refresh();
    // The button is the context object, so the connection ends with it and the raw button pointer
    // in the lambda is not used afterwards.
    QObject::connect(control, &Control::valueChanged, button, refresh);
    // The default must lie within the control's range, because setValue clamps: with a range of 0
    // to 100 and a default of 120, a click gives 100 and the button stays blue.
    QObject::connect(button, &QToolButton::clicked, control, [guarded, defaultValue] {
        if (guarded)
            guarded->setValue(defaultValue);
    });
    return button;
}

} // namespace

ResetIcons resetGlyphIcon(const QWidget* styleWidget) {
    return ResetIcons{glyphIcon(styleWidget, kUnchanged), glyphIcon(styleWidget, kChanged)};
}

QToolButton* makeResetButton(const QWidget* styleWidget, const QString& tooltip) {
    auto* button = new QToolButton;
    button->setToolTip(tooltip.isEmpty() ? QStringLiteral("Reset to default") : tooltip);
    button->setFixedSize(18, 18);
    button->setAutoRaise(true);
    button->setIcon(resetGlyphIcon(styleWidget).unchanged);
    return button;
}

namespace ui {

QToolButton* makeSliderResetButton(const QWidget* styleWidget, QSlider* slider, int defaultValue,
                                   const QString& tooltip) {
    return makeIntResetButton(styleWidget, slider, defaultValue, tooltip);
}

QToolButton* makeSpinResetButton(const QWidget* styleWidget, QSpinBox* spin, int defaultValue,
                                 const QString& tooltip) {
    return makeIntResetButton(styleWidget, spin, defaultValue, tooltip);
}

void refreshResetIconButton(QToolButton* button, const QDoubleSpinBox* spin, double defaultValue) {
    // The tolerance hides floating-point noise: 0.1 + 0.2 misses 0.3 by about 5.6e-17 and counts
    // as unchanged, while a step of 0.01 counts as changed.
    if (button && spin)
        showState(button, std::abs(spin->value() - defaultValue) > 1e-9);
}

QToolButton* makeResetIconButton(const QWidget* styleWidget, QDoubleSpinBox* spin, double defaultValue) {
    QToolButton* button = makeStatefulButton(styleWidget, QString());
    const QPointer<QDoubleSpinBox> guarded(spin);
    refreshResetIconButton(button, spin, defaultValue);
    QObject::connect(spin, &QDoubleSpinBox::valueChanged, button, [button, guarded, defaultValue] {
        refreshResetIconButton(button, guarded, defaultValue);
    });
    QObject::connect(button, &QToolButton::clicked, spin, [guarded, defaultValue] {
        if (guarded)
            guarded->setValue(defaultValue);
    });
    return button;
}

} // namespace ui

} // namespace vesk
