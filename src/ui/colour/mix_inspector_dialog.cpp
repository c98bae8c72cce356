/*
 * Builds the inspector window and wires its controls to one shared state_, which the plane and the
 * ramps read through a pointer. A handler writes the state first and then refreshes what depends
 * on that change: editors, readout, plane, ramps or the plane's cached disc. Changes also come
 * back from the two widgets, which write the state themselves and then call onChange. The readout
 * is computed afresh from the state, so it has to be refreshed after the state is written.
 */
#include "ui/colour/mix_inspector_dialog.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ui/colour/hsb_editor.h"
#include "ui/colour/mix_plane_widget.h"
#include "ui/colour/mix_ramps_widget.h"

namespace vesk {

namespace {

// Straight-line distance in CIE L*a*b*, printed as dE in the readout. A difference of 3 in L and 4
// in a gives 5.
double labDistance(const Colour& a, const Colour& b) {
    const Colour::Lab x = a.toLab(), y = b.toLab();
    const double dL = x.L - y.L, da = x.a - y.a, db = x.b - y.b;
    return std::sqrt(dL * dL + da * da + db * db);
}

} // namespace

MixInspectorDialog::MixInspectorDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Colour Mixing Inspector"));
    resize(1165, 587);
    auto* columns = new QHBoxLayout(this);
    // The plane keeps this address, as the ramps do below, so state_ has to remain a member that
    // lives as long as they read it.
    plane_ = new MixPlaneWidget(&state_);
    columns->addWidget(plane_, 1);

    auto* right = new QVBoxLayout;
    auto* editors = new QHBoxLayout;
    editorA_ = new HsbEditor(QStringLiteral("A"));
    editorB_ = new HsbEditor(QStringLiteral("B"));
    editors->addWidget(editorA_);
    editors->addWidget(editorB_);
    right->addLayout(editors);

    auto* buttons = new QHBoxLayout;
    swap_ = new QPushButton(QStringLiteral("Swap"));
    fromForeground_ = new QPushButton(QStringLiteral("A = Foreground"));
    fromBackground_ = new QPushButton(QStringLiteral("B = Background"));
    buttons->addWidget(swap_);
    buttons->addWidget(fromForeground_);
    buttons->addWidget(fromBackground_);
    right->addLayout(buttons);

    auto* form = new QFormLayout;
    mixCombo_ = new QComboBox;
    mixCombo_->addItem(QStringLiteral("Straight"), 0);
    mixCombo_->addItem(QStringLiteral("Linear"), 1);
    mixCombo_->addItem(QStringLiteral("Subtractive"), 2);
    form->addRow(QStringLiteral("Mix in"), mixCombo_);
    hueBlendSlider_ = new QSlider(Qt::Horizontal);
    // The slider holds whole percent, so 0 to 200 stands for a hue blend of 0 to 2. The starting
    // values here and below repeat the defaults of MixInspectorState: no handler is connected yet,
    // so a differing value would not reach the state.
    hueBlendSlider_->setRange(0, 200);
    hueBlendSlider_->setValue(100);
    hueBlendLabel_ = new QLabel(QStringLiteral("Hue blend 100%"));
    form->addRow(hueBlendLabel_, hueBlendSlider_);
    sliceSlider_ = new QSlider(Qt::Horizontal);
    sliceSlider_->setRange(5, 98);
    sliceSlider_->setValue(65);
    sliceCaption_ = new QLabel(sliceLabel(65));
    form->addRow(sliceCaption_, sliceSlider_);
    viewCombo_ = new QComboBox;
    viewCombo_->addItem(QStringLiteral("CIELAB"), 0);
    viewCombo_->addItem(QStringLiteral("OKLab"), 1);
    viewCombo_->addItem(QStringLiteral("HSV wheel"), 2);
    form->addRow(QStringLiteral("View in"), viewCombo_);
    right->addLayout(form);

    fit_ = new QPushButton(QStringLiteral("Fit L* to the two colours"));
    right->addWidget(fit_);
    ramps_ = new MixRampsWidget(&state_);
    right->addWidget(ramps_);
    readout_ = new QLabel;
    readout_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    right->addWidget(readout_);
    right->addStretch();
    columns->addLayout(right, 1);

    // The editor already shows the new colour, so nothing is pushed back into the editors here,
    // unlike in the swap and drag handlers.
    editorA_->setOnChange([this] {
        state_.colourA = editorA_->colour();
        refreshReadout();
        repaintBoth();
    });
    editorB_->setOnChange([this] {
        state_.colourB = editorB_->colour();
        refreshReadout();
        repaintBoth();
    });
    connect(swap_, &QPushButton::clicked, this, [this] {
        std::swap(state_.colourA, state_.colourB);
        syncEditors();
        refreshReadout();
        repaintBoth();
    });
    // The source is empty until setColourSources is called, and calling an empty std::function
    // throws, hence the test before the call.
    connect(fromForeground_, &QPushButton::clicked, this, [this] {
        if (!foreground_)
            return;
        state_.colourA = foreground_();
        syncEditors();
        refreshReadout();
        repaintBoth();
    });
    connect(fromBackground_, &QPushButton::clicked, this, [this] {
        if (!background_)
            return;
        state_.colourB = background_();
        syncEditors();
        refreshReadout();
        repaintBoth();
    });
    // The item data, not the row index, is what inspectorMix casts to MixSpace. The disc stays
    // valid because the mix space moves the paths drawn over it, not the disc itself.
    connect(mixCombo_, &QComboBox::currentIndexChanged, this, [this] {
        state_.mixSpace = mixCombo_->currentData().toInt();
        refreshReadout();
        repaintBoth();
    });
    connect(hueBlendSlider_, &QSlider::valueChanged, this, [this](int value) {
        state_.hueBlend = float(value) / 100.0f;
        hueBlendLabel_->setText(QStringLiteral("Hue blend %1%").arg(value));
        refreshReadout();
        repaintBoth();
    });
    // The disc is cut at this lightness, so the cached image must be dropped; update() alone would
    // draw the old one again. The ramps and the readout don't use the slice and are left alone.
    connect(sliceSlider_, &QSlider::valueChanged, this, [this](int value) {
        state_.sliceLightness = value;
        sliceCaption_->setText(sliceLabel(value));
        plane_->invalidatePlane();
        plane_->update();
    });
    // The view is stored first because sliceLabel and the slice handler read it. Going from the
    // wheel at 100 to CIELAB lowers the maximum to 98 and fires valueChanged, but a slider at 65
    // stays put and fires nothing, so the caption and the disc are also refreshed here.
    connect(viewCombo_, &QComboBox::currentIndexChanged, this, [this] {
        state_.view = viewCombo_->currentData().toInt();
        // Clamping the value into the new range runs the slice handler.
        sliceSlider_->setMaximum(state_.view == 2 ? 100 : 98);
        sliceCaption_->setText(sliceLabel(sliceSlider_->value()));
        plane_->invalidatePlane();
        plane_->update();
    });
    // Takes the mean lightness of A and B in the current view, rounded to the nearest whole
    // number: 90 and 45 give 67.5, so 68. Moving the slider runs the slice handler, which updates
    // the state, caption and disc.
    connect(fit_, &QPushButton::clicked, this, [this] {
        const float a = mixViewToLch(state_.colourA, state_.view).L;
        const float b = mixViewToLch(state_.colourB, state_.view).L;
        sliceSlider_->setValue(std::clamp(int((a + b) * 0.5f + 0.5f), 5, 98));
    });
    // A drag has already written A or B into the state, so the editors have to catch up.
    plane_->onChange = [this] {
        syncEditors();
        refreshReadout();
        repaintBoth();
    };
    // Just the mix position changed, so the editors stay as they are. The ramps repaint themselves
    // after this call, while the plane must redraw its dots at t.
    ramps_->onChange = [this] {
        refreshReadout();
        plane_->update();
    };

    syncEditors();
    refreshReadout();
    repaintBoth();
}

// Replaces both sources; an empty one makes its button do nothing.
void MixInspectorDialog::setColourSources(ColourSource foreground, ColourSource background) {
    foreground_ = std::move(foreground);
    background_ = std::move(background);
}

// The constructor calls this before the view box exists, so it reads the view from the state. In
// the wheel view 65 becomes "Wheel value V = 65%", the last percent sign being plain text.
QString MixInspectorDialog::sliceLabel(int value) const {
    return state_.view == 2 ? QStringLiteral("Wheel value V = %1%").arg(value)
                            : QStringLiteral("Gamut slice L* = %1").arg(value);
}

void MixInspectorDialog::syncEditors() {
    editorA_->setColour(state_.colourA);
    editorB_->setColour(state_.colourB);
}

// Schedules a repaint of both widgets but leaves the cached disc valid, so a colour change doesn't
// render it again.
void MixInspectorDialog::repaintBoth() {
    plane_->update();
    ramps_->update();
}

// Both dE values measure what the hue blend alone does: the adjusted mix against the straight one,
// and the layer against the same layer with a blend of 0, which is not printed itself. At a hue
// blend of 0 both are therefore 0.0.
void MixInspectorDialog::refreshReadout() {
    const float t = state_.position;
    const Colour straight = inspectorMix(state_, t, 0.0f);
    const Colour adjusted = inspectorMix(state_, t, state_.hueBlend);
    const Colour layer = inspectorLayer(state_, t, state_.hueBlend);
    const Colour plainLayer = inspectorLayer(state_, t, 0.0f);
    // The numbers are turned into strings first so that one arg call can fill all nine places at
    // once. The minimum widths keep the columns aligned in the fixed font.
    readout_->setText(
        QStringLiteral("A        %1\nB        %2\n\nat t = %3\nstraight %4\nadjusted %5   dE %6\n\n"
                       "layer    %7   dE %8\ncoverage x%9")
            .arg(mixColourText(state_.colourA), mixColourText(state_.colourB),
                 QStringLiteral("%1").arg(double(t), 4, 'f', 2), mixColourText(straight),
                 mixColourText(adjusted),
                 QStringLiteral("%1").arg(labDistance(straight, adjusted), 4, 'f', 1), mixColourText(layer),
                 QStringLiteral("%1").arg(labDistance(layer, plainLayer), 4, 'f', 1),
                 QStringLiteral("%1").arg(double(layerCoverage(t)), 0, 'f', 2)));
}

} // namespace vesk
