#pragma once

#include <QDoubleSpinBox>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

class QSlider;
class QSpinBox;
class QToolButton;
class QWidget;

namespace vesk {

// The reset glyph in two states: grey while a control holds its default, blue once it
// differs. Both go dark grey when the owner disables the button.
struct ResetIcons {
    QIcon unchanged;
    QIcon changed;
};

// Built from styleWidget's style (the application style when it is null).
ResetIcons resetGlyphIcon(const QWidget* styleWidget);

// A parentless 18 x 18 auto-raise button showing the unchanged icon; tooltip falls back
// to "Reset to default". The caller places it.
QToolButton* makeResetButton(const QWidget* styleWidget, const QString& tooltip);

namespace ui {

// A small button beside a control that puts it back to its default. It turns blue while
// the control is off the default and grey again when it is back; it is never disabled by
// this. An empty tooltip gives "Reset to default (<default>)". The button is parentless:
// the caller places it (a layout reparents it).
QToolButton* makeSliderResetButton(const QWidget* styleWidget, QSlider* slider, int defaultValue,
                                   const QString& tooltip = QString());
QToolButton* makeSpinResetButton(const QWidget* styleWidget, QSpinBox* spin, int defaultValue,
                                 const QString& tooltip = QString());

// The brush panel's variant for a double spin box: changed means more than 1e-9 away.
QToolButton* makeResetIconButton(const QWidget* styleWidget, QDoubleSpinBox* spin, double defaultValue);

// Re-evaluates the icon of a button made by makeResetIconButton.
void refreshResetIconButton(QToolButton* button, const QDoubleSpinBox* spin, double defaultValue);

// As above, and also re-evaluated on sender's signal: a preset load changes many values
// at once (the brush panel passes its settingsChanged).
template <typename Sender, typename Signal>
QToolButton* makeResetIconButton(const QWidget* styleWidget, QDoubleSpinBox* spin, double defaultValue,
                                 const Sender* sender, Signal signal) {
    QToolButton* button = makeResetIconButton(styleWidget, spin, defaultValue);
    const QPointer<QDoubleSpinBox> guarded(spin);
    QObject::connect(sender, signal, button, [button, guarded, defaultValue] {
        refreshResetIconButton(button, guarded, defaultValue);
    });
    return button;
}

} // namespace ui

} // namespace vesk
