/*
 * Lays out the clone sample view with its sliders, boxes and buttons and links them to the owner's
 * callbacks. Changes flow out through the callbacks, and refresh then pulls the resulting sample,
 * status and marker back in; a timer repeats that pull for changes made elsewhere. Slider moves
 * pass through a short delay timer before applyShift sends them. The "Sample bg" box is the
 * exception: it talks to AppSettings directly, in both directions. On a resize, some controls move
 * to spare rows when the width falls below two limits.
 */
#include "ui/panels/clone_source_panel.h"

#include "settings/app_settings.h"
#include "ui/widgets/dialog_functions.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Makes a hidden, empty row that takes no space until resizeEvent moves controls into it. The
// leading stretch pushes whatever is appended after it to the right edge.
QWidget* makeSpareRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addStretch();
    row->setVisible(false);
    return row;
}

} // namespace

// Initial values are set before the signals are connected, so building the panel neither writes a
// setting nor starts the shift timer.
CloneSourcePanel::CloneSourcePanel(QWidget* parent) : QWidget(parent) {
    ui::setBlackBackground(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    view_ = new CloneSourceView(this);
    view_->setToolTip(tr("Click to pick a colour from the sample"));
    layout->addWidget(view_, 1);

    statusLabel_ = new QLabel(tr("No clone source"), this);
    statusLabel_->setStyleSheet(QStringLiteral("color: #aaaaaa;"));
    statusLabel_->setWordWrap(true);
    layout->addWidget(statusLabel_);

    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    hueSlider_ = addSliderRow(grid, 0, QStringLiteral("H"), -180, 180, tr("Hue shift (degrees)"));
    saturationSlider_ = addSliderRow(grid, 1, QStringLiteral("S"), -100, 100, tr("Saturation offset"));
    brightnessSlider_ = addSliderRow(grid, 2, QStringLiteral("B"), -100, 100, tr("Brightness offset"));
    layout->addLayout(grid);

    togglesRow_ = new QHBoxLayout;
    togglesRow_->setSpacing(4);
    fitBox_ = new QCheckBox(tr("Fit"), this);
    fitBox_->setToolTip(
        tr("Scale the whole sample into the brush dab.\nOff (default): - the sample keeps its pixel "
           "size\nand the brush is just the aperture you stamp through."));
    sourceAlphaBox_ = new QCheckBox(tr("Src alpha"), this);
    sourceAlphaBox_->setChecked(true);
    sourceAlphaBox_->setToolTip(tr("Multiply the sample's transparency into the stamp. Off: brush stamps the "
                                   "sample's colours fully opaque."));
    sampleBackgroundBox_ = new QCheckBox(tr("Sample bg"), this);
    sampleBackgroundBox_->setChecked(AppSettings::instance().cloneSampleBackground());
    sampleBackgroundBox_->setToolTip(tr(
        "Clone over the canvas background colour, so an empty patch picks up\nthe canvas instead of stamping "
        "nothing. Off: the sample keeps its\nreal alpha, treating the bg as transparent.\nIndependent of "
        "\"Sample All Layers\", which chooses which layers are\nread.  Remembered between sessions."));
    togglesRow_->addWidget(fitBox_);
    togglesRow_->addWidget(sourceAlphaBox_);
    togglesRow_->addWidget(sampleBackgroundBox_);
    togglesRow_->addStretch();
    layout->addLayout(togglesRow_);

    spareToggles_ = makeSpareRow(this);
    layout->addWidget(spareToggles_);

    viewRow_ = new QHBoxLayout;
    viewRow_->setSpacing(4);
    chequerBox_ = new QCheckBox(tr("Chequer"), this);
    chequerBox_->setChecked(true);
    chequerBox_->setToolTip(tr("Show transparency as a chequerboard"));
    actualSizeBox_ = new QCheckBox(tr("1:1"), this);
    actualSizeBox_->setToolTip(tr("Show at actual pixel size (centred) instead of fit-to-panel"));
    resetButton_ = new QPushButton(tr("Reset"), this);
    resetButton_->setToolTip(tr("Reset the HSB modifier to neutral"));
    resampleButton_ = new QPushButton(tr("Resample"), this);
    resampleButton_->setToolTip(tr("Re-freeze the sample from current canvas"));
    // The minimum is the text width plus 14 pixels, measured in the button's own font so that a
    // translated caption still fits.
    for (QPushButton* button : {resetButton_, resampleButton_})
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 14);
    viewRow_->addWidget(chequerBox_);
    viewRow_->addWidget(actualSizeBox_);
    viewRow_->addStretch();
    viewRow_->addWidget(resetButton_);
    viewRow_->addWidget(resampleButton_);
    layout->addLayout(viewRow_);

    spareButtons_ = makeSpareRow(this);
    layout->addWidget(spareButtons_);

    connect(sampleBackgroundBox_, &QCheckBox::toggled, this, [](bool on) {
        // The setter stores and announces only a changed value.
        AppSettings::instance().setCloneSampleBackground(on);
    });
    // Changed elsewhere (the brush settings, another window): shown here, never written back.
    connect(&AppSettings::instance(), &AppSettings::cloneSampleBackgroundChanged, sampleBackgroundBox_,
            [this](bool on) {
                // Without the blocker, setChecked would emit toggled and call the setter above
                // again.
                const QSignalBlocker blocker(sampleBackgroundBox_);
                sampleBackgroundBox_->setChecked(on);
            });
    connect(chequerBox_, &QCheckBox::toggled, view_, &CloneSourceView::setChequer);
    connect(actualSizeBox_, &QCheckBox::toggled, view_, &CloneSourceView::setActualSize);
    connect(fitBox_, &QCheckBox::toggled, this, [this](bool on) {
        if (setFit)
            setFit(on);
        // Shows the new state at once instead of at the next poll.
        refresh();
    });
    connect(sourceAlphaBox_, &QCheckBox::toggled, this, [this](bool on) {
        if (setSourceAlpha)
            setSourceAlpha(on);
    });
    // A drag applies once it pauses, not at every step: each application recomputes the sample.
    shiftTimer_.setSingleShot(true);
    // Each slider step restarts the 30 ms wait: steps at 0, 10 and 20 ms lead to a single
    // applyShift at about 50 ms.
    shiftTimer_.setInterval(30);
    connect(&shiftTimer_, &QTimer::timeout, this, &CloneSourcePanel::applyShift);
    // qOverload<>() picks the start() that takes no argument. The overload taking an int would
    // receive the slider's value as the interval.
    for (QSlider* slider : {hueSlider_, saturationSlider_, brightnessSlider_})
        connect(slider, &QSlider::valueChanged, &shiftTimer_, qOverload<>(&QTimer::start));
    // Reset goes around the timer and applies immediately.
    connect(resetButton_, &QPushButton::clicked, this, &CloneSourcePanel::resetShift);
    connect(resampleButton_, &QPushButton::clicked, this, [this] {
        if (resample)
            resample();
        refresh();
    });
    // The canvas tells the panel nothing; polling follows its clone changes within 400 ms. A
    // panel behind another tab of its dock is visible to Qt but not on screen: it waits.
    refreshTimer_.setInterval(400);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] {
        if (isVisible() && !visibleRegion().isEmpty())
            refresh();
    });
    // Polling begins before the owner has installed its callbacks, which works because refresh
    // skips the empty ones.
    refreshTimer_.start();
}

// Adds a caption and a slider in the given grid row. The slider starts at 0, the neutral shift, so
// the range passed in must contain 0.
QSlider* CloneSourcePanel::addSliderRow(QGridLayout* grid, int row, const QString& label, int minimum,
                                        int maximum, const QString& toolTip) {
    auto* caption = new QLabel(label, this);
    caption->setStyleSheet(QStringLiteral("color: #aaaaaa;"));
    caption->setFixedWidth(14);
    grid->addWidget(caption, row, 0);
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(minimum, maximum);
    slider->setValue(0);
    slider->setToolTip(toolTip);
    grid->addWidget(slider, row, 1);
    return slider;
}

// Each callback is tested separately, so an owner may install just some of them. It is called
// often, and the view and the status check below both ignore values that have not changed.
void CloneSourcePanel::refresh() {
    if (fetchSample)
        view_->setImage(fetchSample());
    if (fetchStatus) {
        const QString status = fetchStatus();
        if (statusLabel_->text() != status)
            statusLabel_->setText(status);
    }
    if (fetchOverlay)
        view_->setOverlay(fetchOverlay());
}

// The sliders hold whole numbers: hue goes out in degrees as it stands, the other two as
// fractions. Positions -90, 25 and -50 are sent as -90, 0.25 and -0.5.
void CloneSourcePanel::applyShift() {
    if (applyHsb)
        applyHsb(float(hueSlider_->value()), saturationSlider_->value() / 100.0f,
                 brightnessSlider_->value() / 100.0f);
    refresh();
}

void CloneSourcePanel::resetShift() {
    {
        // Blocked, the three setValue calls do not start the shift timer, and the neutral shift
        // goes out once, below.
        const QSignalBlocker h(hueSlider_);
        const QSignalBlocker s(saturationSlider_);
        const QSignalBlocker b(brightnessSlider_);
        hueSlider_->setValue(0);
        saturationSlider_->setValue(0);
        brightnessSlider_->setValue(0);
    }
    // A move still waiting would send the neutral values a second time.
    shiftTimer_.stop();
    if (applyHsb)
        applyHsb(0, 0, 0);
    refresh();
}

// Moves controls between rows only when the width crosses a limit; the two flags remember which
// arrangement is in place. They start false, matching the wide layout built in the constructor.
// The limits work separately: at 240 pixels only the buttons have moved, at 220 the "Sample bg"
// box has moved too.
void CloneSourcePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = event->size().width();
    // The casts rely on makeSpareRow giving both rows a QHBoxLayout.
    auto* spareButtonsLayout = static_cast<QHBoxLayout*>(spareButtons_->layout());
    auto* spareTogglesLayout = static_cast<QHBoxLayout*>(spareToggles_->layout());
    // Going from 300 to 250 moves the buttons; going on from 250 to 240 changes nothing.
    if ((w < 260) != narrowerThan260_) {
        narrowerThan260_ = w < 260;
        QHBoxLayout* from = narrowerThan260_ ? viewRow_ : spareButtonsLayout;
        QHBoxLayout* to = narrowerThan260_ ? spareButtonsLayout : viewRow_;
        // Both rows have their stretch in front of the place where the buttons are appended, so
        // these stay at the right with Reset before Resample, whichever way they move.
        for (QPushButton* button : {resetButton_, resampleButton_}) {
            from->removeWidget(button);
            to->addWidget(button);
        }
        spareButtons_->setVisible(narrowerThan260_);
    }
    if ((w < 230) != narrowerThan230_) {
        narrowerThan230_ = w < 230;
        if (narrowerThan230_) {
            togglesRow_->removeWidget(sampleBackgroundBox_);
            // Index 0 is in front of the row's stretch, which keeps the box at the left.
            spareTogglesLayout->insertWidget(0, sampleBackgroundBox_);
        } else {
            spareTogglesLayout->removeWidget(sampleBackgroundBox_);
            // Index 2 restores the first order: after "Fit" and "Src alpha" and before the
            // stretch. Appending would put the box behind the stretch, at the right edge.
            togglesRow_->insertWidget(2, sampleBackgroundBox_);
        }
        spareToggles_->setVisible(narrowerThan230_);
    }
}

} // namespace vesk
