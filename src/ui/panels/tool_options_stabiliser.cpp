// The stabiliser groups of the tool options bar: one on the brush page, one on the lasso paint
// page, all showing the bar's one set of values.
#include "ui/panels/tool_options_panel.h"

#include "settings/app_settings.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

namespace vesk {

namespace {

constexpr int kMinLength = 5;
constexpr int kMaxLength = 300;
constexpr int kMinWindow = 2;
constexpr int kMaxWindow = 60;
// Modes are the row numbers of the list built in buildStabiliserRow: 0 off, 1 pulled string, 2
// moving average. Reordering that list would change what a stored mode means.
constexpr int kMovingAverage = 2;

// Written straight into the store: nothing else listens for these, and the canvas reads the
// values from the bar when a stroke starts.
void store(const char* key, const QVariant& value) {
    AppSettings::instance().settings.setValue(AppSettings::storeKey(key), value);
}

} // namespace

// With keyboard tracking off, typing 120 reports 120 when the edit ends rather than 1, 12 and 120.
// Ending an edit also drops the focus, so later key presses stop going to the box. editingFinished
// fires on losing focus as well, and then there is nothing left to clear.
void ToolOptionsPanel::prepareSpinBox(QAbstractSpinBox* spin) {
    if (!spin)
        return;
    spin->setFocusPolicy(Qt::ClickFocus);
    spin->setKeyboardTracking(false);
    QObject::connect(spin, &QAbstractSpinBox::editingFinished, spin, [spin] {
        if (spin->hasFocus())
            spin->clearFocus();
    });
}

// Can run once per page. Ranges, values and visibility are not set while the widgets are made:
// appending the group and calling updateStabiliserLabels at the end fills them from stabiliser_.
void ToolOptionsPanel::buildStabiliserRow(QLayout* layout, int sliderWidth) {
    StabiliserControls c;
    auto* caption = new QLabel(QStringLiteral("Stabiliser:"));
    c.mode = new QComboBox;
    c.mode->addItems(
        {QStringLiteral("Off"), QStringLiteral("Pulled String"), QStringLiteral("Moving Average")});
    c.mode->setFocusPolicy(Qt::NoFocus);
    c.mode->setToolTip(
        QStringLiteral("Pulled String: the brush hangs off the cursor on a string and moves only "
                       "once the string is pulled taut.\nMoving Average: the brush follows the "
                       "mean of the most recent pen samples."));
    c.valueLabel = new QLabel;
    c.slider = new QSlider(Qt::Horizontal);
    c.slider->setFixedWidth(sliderWidth);
    c.slider->setFocusPolicy(Qt::NoFocus);
    c.spin = new QSpinBox;
    prepareSpinBox(c.spin);
    c.catchUp = new QCheckBox(QStringLiteral("Catch up"));
    c.catchUp->setFocusPolicy(Qt::NoFocus);
    c.catchUp->setToolTip(QStringLiteral("Finish the stroke to the cursor position on release (WIP)"));
    if (layout) {
        layout->addWidget(caption);
        layout->addWidget(c.mode);
        layout->addWidget(c.valueLabel);
        layout->addWidget(c.slider);
        layout->addWidget(c.spin);
        layout->addWidget(c.catchUp);
    }

    connect(c.mode, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (stabiliserSyncing_ || row < 0)
            return;
        stabiliser_.mode = std::clamp(row, 0, 2);
        store("input/brushStabiliserMode", stabiliser_.mode);
        updateStabiliserLabels();
    });
    // Slider and spin box drive each other, and the loop stops because setting a value already
    // held signals nothing. The store is written from the spin box's handler alone, so a slider
    // step is not stored twice.
    connect(c.slider, &QSlider::valueChanged, c.spin, &QSpinBox::setValue);
    connect(c.spin, &QSpinBox::valueChanged, this, [this, slider = c.slider](int value) {
        // Comes before the syncing test so that the slider follows the spin box during a refresh
        // too.
        slider->setValue(value);
        if (stabiliserSyncing_)
            return;
        // One pair of controls edits two settings and the mode decides which: 20 means 20 samples
        // under Moving Average and a 20 px string otherwise.
        if (stabiliser_.mode == kMovingAverage) {
            stabiliser_.window = std::clamp(value, kMinWindow, kMaxWindow);
            store("input/brushStabiliserWindow", stabiliser_.window);
        } else {
            const int length = std::clamp(value, kMinLength, kMaxLength);
            stabiliser_.stringLength = float(length);
            store("input/brushStabiliserStringLength", length);
        }
        updateStabiliserLabels();
    });
    connect(c.catchUp, &QCheckBox::toggled, this, [this](bool on) {
        if (stabiliserSyncing_)
            return;
        stabiliser_.catchUp = on;
        store("input/brushStabiliserCatchUp", on);
        updateStabiliserLabels();
    });

    stabiliserGroups_.append(c);
    updateStabiliserLabels();
}

void ToolOptionsPanel::updateStabiliserLabels() {
    // Changing ranges and values fires the handlers above; the flag keeps them from storing what
    // they see and from calling back in here. Switching from a 300 px string to a window of 10
    // clamps the slider to 60 on the way, and without the flag that 60 would be stored as the
    // window.
    stabiliserSyncing_ = true;
    const bool average = stabiliser_.mode == kMovingAverage;
    const bool on = stabiliser_.mode != 0;
    const int minimum = average ? kMinWindow : kMinLength;
    const int maximum = average ? kMaxWindow : kMaxLength;
    // The spin box holds whole pixels, so a length of 42.6 shows as 43.
    const int value = average ? stabiliser_.window : int(stabiliser_.stringLength + 0.5f);
    for (const StabiliserControls& c : std::as_const(stabiliserGroups_)) {
        c.mode->setCurrentIndex(std::clamp(int(stabiliser_.mode), 0, 2));
        c.valueLabel->setText(average ? QStringLiteral("Samples:") : QStringLiteral("Length (px):"));
        c.slider->setRange(minimum, maximum);
        c.spin->setRange(minimum, maximum);
        c.slider->setValue(value);
        c.spin->setValue(value);
        c.catchUp->setChecked(stabiliser_.catchUp);
        for (QWidget* w : {static_cast<QWidget*>(c.valueLabel), static_cast<QWidget*>(c.slider),
                           static_cast<QWidget*>(c.spin), static_cast<QWidget*>(c.catchUp)})
            w->setVisible(on);
    }
    stabiliserSyncing_ = false;
    fitToContents();
}

} // namespace vesk
