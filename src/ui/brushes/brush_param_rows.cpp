// The rows every numeric brush parameter is built from. The spin box holds the value and is
// the row's handle: its slider, label and reset button hang off it as properties, so code that
// knows only the spin box can enable, re-range or re-sync the whole row.
#include "ui/brushes/brush_panel.h"
#include "ui/widgets/reset_buttons.h"
#include "ui/widgets/svg_icons.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr const char* kBuddySlider = "_buddy_slider";
constexpr const char* kBuddyLabel = "_buddy_label";
constexpr const char* kBuddyReset = "_buddy_reset";
constexpr const char* kRangeMin = "_range_min";
constexpr const char* kRangeMax = "_range_max";
constexpr const char* kSliderGamma = "_slider_gamma";
constexpr int kSliderSteps = 1000;

template <typename T> T* buddy(const QDoubleSpinBox* spin, const char* name) {
    return spin ? qobject_cast<T*>(spin->property(name).value<QObject*>()) : nullptr;
}

// The linear rows truncate, so a default between two slider steps sits on the lower one.
int linearPosition(double min, double max, double value) {
    if (max - min < 1e-9)
        return 0;
    return int(std::trunc((value - min) / (max - min) * kSliderSteps));
}

QSlider* makeRowSlider(int position) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, kSliderSteps);
    slider->setValue(position);
    return slider;
}

QDoubleSpinBox* makeRowSpin(double min, double max, double def, int decimals, double step) {
    auto* spin = new QDoubleSpinBox;
    spin->setDecimals(decimals);
    spin->setRange(min, max);
    spin->setSingleStep(step);
    spin->setValue(def);
    spin->setFixedWidth(70);
    return spin;
}

QLabel* makeRowLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setMinimumWidth(70);
    return label;
}

} // namespace

QDoubleSpinBox* BrushPanel::addValueRow(QBoxLayout* page, const QString& label, double min, double max,
                                        double def, int decimals, double step, QWidget* trailing,
                                        QWidget** rowWidget) {
    auto* row = new QHBoxLayout;
    QLabel* caption = makeRowLabel(label);
    QSlider* slider = makeRowSlider(linearPosition(min, max, def));
    QDoubleSpinBox* spin = makeRowSpin(min, max, def, decimals, step);
    // The default as the spin box holds it, so a row at its default shows the default look.
    QToolButton* reset =
        ui::makeResetIconButton(this, spin, spin->value(), this, &BrushPanel::settingsChanged);
    row->addWidget(caption);
    row->addWidget(slider);
    row->addWidget(spin);
    row->addWidget(reset);
    if (trailing)
        row->addWidget(trailing);
    if (rowWidget) {
        auto* holder = new QWidget;
        row->setContentsMargins(0, 0, 0, 0);
        holder->setLayout(row);
        page->addWidget(holder);
        *rowWidget = holder;
    } else {
        page->addLayout(row);
    }

    spin->setProperty(kBuddySlider, QVariant::fromValue<QObject*>(slider));
    spin->setProperty(kRangeMin, min);
    spin->setProperty(kRangeMax, max);
    spin->setProperty(kBuddyLabel, QVariant::fromValue<QObject*>(caption));
    spin->setProperty(kBuddyReset, QVariant::fromValue<QObject*>(reset));

    // The travel keeps the range the row was built with; a narrowed range only clamps.
    connect(slider, &QSlider::valueChanged, this, [this, spin, min, max](int p) {
        {
            const QSignalBlocker block(spin);
            spin->setValue(min + (max - min) * p / kSliderSteps);
        }
        emit settingsChanged();
    });
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, slider, min, max](double v) {
        {
            const QSignalBlocker block(slider);
            slider->setValue(linearPosition(min, max, v));
        }
        emit settingsChanged();
    });
    return spin;
}

QDoubleSpinBox* BrushPanel::addCurvedValueRow(QBoxLayout* page, const QString& label, double min, double max,
                                              double def, int decimals, double step, const QString& suffix,
                                              const QString& toolTip, double gamma) {
    auto* row = new QHBoxLayout;
    QLabel* caption = makeRowLabel(label);
    QSlider* slider = makeRowSlider(sliderPositionFor(min, max, gamma, def));
    QDoubleSpinBox* spin = makeRowSpin(min, max, def, decimals, step);
    if (!suffix.isEmpty())
        spin->setSuffix(suffix);
    if (!toolTip.isEmpty())
        spin->setToolTip(toolTip);
    QToolButton* reset =
        ui::makeResetIconButton(this, spin, spin->value(), this, &BrushPanel::settingsChanged);
    row->addWidget(caption);
    row->addWidget(slider);
    row->addWidget(spin);
    row->addWidget(reset);
    page->addLayout(row);

    spin->setProperty(kBuddySlider, QVariant::fromValue<QObject*>(slider));
    spin->setProperty(kRangeMin, min);
    spin->setProperty(kRangeMax, max);
    spin->setProperty(kSliderGamma, gamma);
    spin->setProperty(kBuddyLabel, QVariant::fromValue<QObject*>(caption));
    spin->setProperty(kBuddyReset, QVariant::fromValue<QObject*>(reset));

    connect(slider, &QSlider::valueChanged, this, [this, spin, min, max, gamma](int p) {
        double t = std::clamp(double(p) / kSliderSteps, 0.0, 1.0);
        if (gamma != 1.0)
            t = std::pow(t, gamma);
        {
            const QSignalBlocker block(spin);
            spin->setValue(min + (max - min) * t);
        }
        emit settingsChanged();
    });
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, slider, min, max, gamma](double v) {
        {
            const QSignalBlocker block(slider);
            slider->setValue(sliderPositionFor(min, max, gamma, v));
        }
        emit settingsChanged();
    });
    return spin;
}

BrushPanel::JitterRow BrushPanel::addJitterRow(QBoxLayout* page, const QString& label, double min, double max,
                                               double def, int decimals, double step, const QString& suffix,
                                               const QString& toolTip) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    QLabel* caption = makeRowLabel(label);
    QSlider* slider = makeRowSlider(linearPosition(min, max, def));
    QDoubleSpinBox* spin = makeRowSpin(min, max, def, decimals, step);
    if (!suffix.isEmpty())
        spin->setSuffix(suffix);
    if (!toolTip.isEmpty())
        spin->setToolTip(toolTip);
    QToolButton* reset =
        ui::makeResetIconButton(this, spin, spin->value(), this, &BrushPanel::settingsChanged);
    auto* perStroke = new QCheckBox(QStringLiteral("S"));
    perStroke->setToolTip(
        QStringLiteral("Per Stroke: randomise once at stroke start.\nUnchecked = per stamp"));
    perStroke->setFixedWidth(28);
    row->addWidget(caption);
    row->addWidget(slider);
    row->addWidget(spin);
    row->addWidget(reset);
    row->addWidget(perStroke);
    page->addLayout(row);

    // No label or reset property: enabling the row leaves the caption and the reset alone.
    spin->setProperty(kBuddySlider, QVariant::fromValue<QObject*>(slider));
    spin->setProperty(kRangeMin, min);
    spin->setProperty(kRangeMax, max);

    connect(slider, &QSlider::valueChanged, this, [this, spin, min, max](int p) {
        {
            const QSignalBlocker block(spin);
            spin->setValue(min + (max - min) * p / kSliderSteps);
        }
        emit settingsChanged();
    });
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, slider, min, max](double v) {
        {
            const QSignalBlocker block(slider);
            slider->setValue(linearPosition(min, max, v));
        }
        emit settingsChanged();
    });
    connect(perStroke, &QCheckBox::toggled, this, &BrushPanel::settingsChanged);
    return {spin, perStroke};
}

BrushPanel::LimitRow BrushPanel::addLimitRow(QBoxLayout* layout, const QString& label, double min, double max,
                                             int decimals, double defMin, double defMax) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto* check = new QCheckBox(label);
    check->setMinimumWidth(80);
    const auto makeEnd = [min, max, decimals](double value) {
        auto* spin = new QDoubleSpinBox;
        spin->setDecimals(decimals);
        spin->setRange(min, max);
        spin->setValue(value);
        spin->setFixedWidth(70);
        spin->setEnabled(false);
        return spin;
    };
    QDoubleSpinBox* low = makeEnd(defMin);
    QDoubleSpinBox* high = makeEnd(defMax);
    auto* to = new QLabel(QStringLiteral("to"));
    to->setStyleSheet(QStringLiteral("color: #888;"));
    row->addWidget(check);
    row->addWidget(low);
    row->addWidget(to);
    row->addWidget(high);
    row->addStretch();
    layout->addLayout(row);

    connect(check, &QCheckBox::toggled, this, [this, low, high](bool on) {
        low->setEnabled(on);
        high->setEnabled(on);
        applyLimitRanges();
        emit settingsChanged();
    });
    // The two ends never cross: the one not being edited is dragged along.
    connect(low, &QDoubleSpinBox::valueChanged, this, [this, high](double v) {
        if (v > high->value()) {
            const QSignalBlocker block(high);
            high->setValue(v);
        }
        applyLimitRanges();
        emit settingsChanged();
    });
    connect(high, &QDoubleSpinBox::valueChanged, this, [this, low](double v) {
        if (v < low->value()) {
            const QSignalBlocker block(low);
            low->setValue(v);
        }
        applyLimitRanges();
        emit settingsChanged();
    });
    return {check, low, high};
}

QSlider* BrushPanel::makeIntSlider(QSpinBox* spin) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(spin->minimum(), spin->maximum());
    slider->setValue(spin->value());
    slider->setToolTip(spin->toolTip());
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setMaximumWidth(110);
    connect(slider, &QSlider::valueChanged, spin, [spin](int p) {
        if (p != spin->value())
            spin->setValue(p);
    });
    connect(spin, &QSpinBox::valueChanged, slider, [slider](int v) {
        if (v != slider->value()) {
            const QSignalBlocker block(slider);
            slider->setValue(v);
        }
    });
    intSliderPairs_.emplace_back(spin, slider);
    return slider;
}

void BrushPanel::setRowEnabled(QDoubleSpinBox* spin, bool enabled) {
    if (!spin)
        return;
    spin->setEnabled(enabled);
    for (const char* name : {kBuddySlider, kBuddyLabel, kBuddyReset})
        if (QWidget* widget = buddy<QWidget>(spin, name))
            widget->setEnabled(enabled);
}

void BrushPanel::setSpinAndSliderEnabled(QDoubleSpinBox* spin, bool enabled) {
    if (!spin)
        return;
    spin->setEnabled(enabled);
    if (QSlider* slider = buddy<QSlider>(spin, kBuddySlider))
        slider->setEnabled(enabled);
}

void BrushPanel::setSpinRange(QDoubleSpinBox* spin, double a, double b) {
    if (!spin)
        return;
    if (a > b)
        std::swap(a, b);
    const bool wasBlocked = spin->blockSignals(true);
    spin->setRange(a, b);
    spin->setProperty(kRangeMin, a);
    spin->setProperty(kRangeMax, b);
    if (a > spin->value())
        spin->setValue(a);
    else if (b < spin->value())
        spin->setValue(b);
    syncBuddySlider(spin);
    spin->blockSignals(wasBlocked);
}

void BrushPanel::syncBuddySlider(QDoubleSpinBox* spin) {
    QSlider* slider = buddy<QSlider>(spin, kBuddySlider);
    if (!slider)
        return;
    const double min = spin->property(kRangeMin).toDouble();
    const double max = spin->property(kRangeMax).toDouble();
    double gamma = spin->property(kSliderGamma).toDouble();
    if (gamma < 1e-9)
        gamma = 1.0;
    if (max - min < 1e-9)
        return;
    const QSignalBlocker block(slider);
    slider->setValue(sliderPositionFor(min, max, gamma, spin->value()));
}

int BrushPanel::sliderPositionFor(double min, double max, double gamma, double value) {
    if (max - min < 1e-9)
        return 0;
    double t = std::clamp((value - min) / (max - min), 0.0, 1.0);
    if (gamma != 1.0)
        t = std::pow(t, 1.0 / gamma);
    return int(std::lround(t * kSliderSteps));
}

void BrushPanel::applyLimitRanges() {
    struct Target {
        QDoubleSpinBox* spin;
        double min;
        double max;
    };
    const std::array<Target, LimitKindCount> targets{{
        {tip_.size, 1.0, 3000.0},
        {tip_.opacity, 0.0, 1.0},
        {tip_.flow, 0.0, 1.0},
        {tip_.hardness, 0.0, 1.0},
    }};
    for (int kind = 0; kind < LimitKindCount; ++kind) {
        const LimitRow& limit = limitRows_[kind];
        double low = targets[kind].min;
        double high = targets[kind].max;
        if (limit.check && limit.check->isChecked() && limit.min && limit.max) {
            low = limit.min->value();
            high = limit.max->value();
            if (low > high)
                std::swap(low, high);
        }
        setSpinRange(targets[kind].spin, low, high);
    }
}

void BrushPanel::applyGroupBoxStyle(QGroupBox* box) {
    box->setStyleSheet(
        QStringLiteral("QGroupBox {  border: 1px solid #555;  margin-top: 8px;  padding: 0px;}"
                       "QGroupBox::title {  subcontrol-origin: margin;  left: 4px;  padding: 0px "
                       "2px;}"));
}

void BrushPanel::setButtonSvgIcon(QAbstractButton* button, const QString& resourcePath, int size) {
    button->setIcon(QIcon(ui::svgPixmap(resourcePath, size, button->devicePixelRatioF())));
    button->setIconSize(QSize(size, size));
}

int BrushPanel::currentBlendModeOf(const QComboBox* combo) {
    if (!combo || combo->currentIndex() < 0)
        return 0;
    const QVariant data = combo->currentData();
    if (!data.isValid())
        return 0;
    const int mode = data.toInt();
    return mode >= 0 && mode < 42 ? mode : 0;
}

} // namespace vesk
