// The colour panel's slider groups: the HSV, RGB and Lab rows with ramps that follow the current
// colour, the temporary grey block, and the value-only mode that leaves one lightness slider.
#include "ui/colour/colour_panel.h"

#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

#include "ui/colour/colour_wheel.h"
#include "ui/gradient/gradient_slider.h"
#include "ui/widgets/slider_group_block.h"

namespace vesk {

// Builds the slider rows and ties them to the panel's colour in both directions. An edit in a row
// reads all of its group's sliders and passes the result to setHsv or setColour, while the ramps
// are computed from hue_, saturation_, value_, colour_ and quantise_ at the moment they are asked.
// The value-only mode then picks one lightness slider from the groups in blockOrder_, builds the
// grey block when none offers one, and disables the rest. Rows are reached through sliders_ and
// spins_, where a null entry means that the row does not exist.
QWidget* ColourPanel::makeGroupWidget() {
    auto* group = new QWidget(body_);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The fixed vertical policy keeps a group at its hinted height, so spare height in the column
    // does not spread its rows apart.
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return group;
}

// The connection order makes every user edit, a drag or a typed value, reach `edit` once,
// through the spin box and after the slider already holds the value; updates made while
// `syncing` is set move both controls without counting as an edit.
ColourPanel::RowPair ColourPanel::addGutterRow(QVBoxLayout* target, const QString& label, int minimum,
                                               int maximum, ColourFunction colourFunction,
                                               std::function<void()> edit, QList<GutterLabel>& rows) {
    auto* slider = new GradientSlider;
    slider->setRange(minimum, maximum);
    slider->update();
    slider->setColourFunction(std::move(colourFunction));
    auto* spin = new QSpinBox;
    spin->setRange(minimum, maximum);
    spin->setSingleStep(1);
    spin->setFixedWidth(55);
    auto* row = new QHBoxLayout;
    row->addWidget(slider, 1);
    row->addWidget(spin);
    // Adding the row to a layout already installed on the group makes the group the parent of both
    // controls, so they are deleted with it.
    target->addLayout(row);
    // The two connections form a loop that ends at the spin box, which emits nothing when it is
    // given the value it already has.
    connect(slider, &GradientSlider::valueChanged, spin, &QSpinBox::setValue);
    connect(spin, &QSpinBox::valueChanged, slider, &GradientSlider::setValue);
    // The edit handlers read the sliders, not the spin boxes. Connected ahead of the line above,
    // typing 40 over 30 would make `edit` read 30.
    connect(spin, &QSpinBox::valueChanged, this, [this, edit = std::move(edit)] {
        if (!syncing_)
            edit();
    });
    rows.append(GutterLabel{label, slider});
    return {slider, spin};
}

Colour ColourPanel::previewed(Colour c) const {
    return quantise_.show ? quantise_.quantise(c) : c;
}

// S and V count in percent, hue in degrees: 210, 50 and 80 become setHsv(210, 0.5, 0.8). Moving
// one row also replaces the other two components with their sliders' whole steps.
void ColourPanel::editFromHsvRows() {
    setHsv(float(sliders_[H]->value()), float(sliders_[S]->value()) / 100.0f,
           float(sliders_[V]->value()) / 100.0f, true);
}

// Goes through setColour because three equal channels carry no hue: with 128, 128, 128 the hue the
// panel already had is kept.
void ColourPanel::editFromRgbRows() {
    setColour(Colour{float(sliders_[R]->value()) / 255.0f, float(sliders_[G]->value()) / 255.0f,
                     float(sliders_[B]->value()) / 255.0f, 1.0f},
              true);
}

// The sliders already count in Lab units, so nothing is divided here, unlike the percent and byte
// rows.
void ColourPanel::editFromLabRows() {
    setColour(Colour::fromLab(float(sliders_[L]->value()), float(sliders_[LabA]->value()),
                              float(sliders_[LabB]->value()), 1.0f),
              true);
}

QWidget* ColourPanel::buildHsvGroup(QList<GutterLabel>& rows) {
    QWidget* group = makeGroupWidget();
    auto* layout = static_cast<QVBoxLayout*>(group->layout());
    const auto edit = [this] { editFromHsvRows(); };
    // The slider stops at 359 because 360 is the same hue as 0. The ramp uses full saturation and
    // value, so apart from the quantise preview it does not depend on the current colour.
    RowPair h = addGutterRow(
        layout, QStringLiteral("H"), 0, 359,
        [this](float t) { return previewed(Colour::fromHsv(t * 360.0f, 1.0f, 1.0f, 1.0f)); }, edit, rows);
    // Uses the stored hue, so the ramp of a grey still leads to the hue that raising S will bring
    // back. At value 0 the whole ramp is black.
    RowPair s = addGutterRow(
        layout, QStringLiteral("S"), 0, 100,
        [this](float t) { return previewed(Colour::fromHsv(hue_, t, value_, 1.0f)); }, edit, rows);
    RowPair v = addGutterRow(
        layout, QStringLiteral("V"), 0, 100,
        [this](float t) { return previewed(Colour::fromHsv(hue_, saturation_, t, 1.0f)); }, edit, rows);
    // A handler reads all three sliders of its group through sliders_, so these entries must be in
    // place before a row can report an edit.
    for (auto [row, pair] : {std::pair{H, h}, std::pair{S, s}, std::pair{V, v}}) {
        sliders_[row] = pair.slider;
        spins_[row] = pair.spin;
    }
    return group;
}

QWidget* ColourPanel::buildRgbGroup(QList<GutterLabel>& rows) {
    QWidget* group = makeGroupWidget();
    auto* layout = static_cast<QVBoxLayout*>(group->layout());
    const auto edit = [this] { editFromRgbRows(); };
    // Each ramp varies its own channel and takes the others from colour_: for (0.2, 0.4, 0.6) the
    // R ramp runs from (0, 0.4, 0.6) to (1, 0.4, 0.6).
    RowPair r = addGutterRow(
        layout, QStringLiteral("R"), 0, 255,
        [this](float t) {
            return previewed(Colour{t, colour_.g, colour_.b, 1.0f});
        },
        edit, rows);
    RowPair g = addGutterRow(
        layout, QStringLiteral("G"), 0, 255,
        [this](float t) {
            return previewed(Colour{colour_.r, t, colour_.b, 1.0f});
        },
        edit, rows);
    RowPair b = addGutterRow(
        layout, QStringLiteral("B"), 0, 255,
        [this](float t) {
            return previewed(Colour{colour_.r, colour_.g, t, 1.0f});
        },
        edit, rows);
    for (auto [row, pair] : {std::pair{R, r}, std::pair{G, g}, std::pair{B, b}}) {
        sliders_[row] = pair.slider;
        spins_[row] = pair.spin;
    }
    return group;
}

QWidget* ColourPanel::buildLabGroup(QList<GutterLabel>& rows) {
    QWidget* group = makeGroupWidget();
    auto* layout = static_cast<QVBoxLayout*>(group->layout());
    const auto edit = [this] { editFromLabRows(); };
    RowPair l = addGutterRow(
        layout, QStringLiteral("L"), 0, 100,
        [this](float t) {
            const Colour::Lab lab = colour_.toLab();
            return previewed(Colour::fromLab(t * 100.0f, lab.a, lab.b, 1.0f));
        },
        edit, rows);
    // The ramp covers the slider's range exactly: t = 0 gives -128, t = 0.5 gives -0.5 and t = 1
    // gives 127.
    RowPair a = addGutterRow(
        layout, QStringLiteral("a"), -128, 127,
        [this](float t) {
            const Colour::Lab lab = colour_.toLab();
            return previewed(Colour::fromLab(lab.L, t * 255.0f - 128.0f, lab.b, 1.0f));
        },
        edit, rows);
    RowPair b = addGutterRow(
        layout, QStringLiteral("b"), -128, 127,
        [this](float t) {
            const Colour::Lab lab = colour_.toLab();
            return previewed(Colour::fromLab(lab.L, lab.a, t * 255.0f - 128.0f, 1.0f));
        },
        edit, rows);
    for (auto [row, pair] : {std::pair{L, l}, std::pair{LabA, a}, std::pair{LabB, b}}) {
        sliders_[row] = pair.slider;
        spins_[row] = pair.spin;
    }
    return group;
}

void ColourPanel::refreshSliderStrips() {
    // The grey row's ramp never changes.
    for (Row row : {R, G, B, H, S, V, L, LabA, LabB})
        if (GradientSlider* slider = sliders_[size_t(row)])
            slider->rebuildRamp();
}

void ColourPanel::ensureTempGreyBlock() {
    // An existing block is just shown again; its slider is not set from value_ here.
    if (greyBlock_) {
        greyBlock_->show();
        return;
    }
    QWidget* group = makeGroupWidget();
    QList<GutterLabel> rows;
    // An edit keeps the hue but sets saturation to 0, so K at 40 stores (hue_, 0, 0.4). The ramp
    // skips the quantise preview.
    const RowPair k = addGutterRow(
        static_cast<QVBoxLayout*>(group->layout()), QStringLiteral("K"), 0, 100,
        [](float t) {
            return Colour{t, t, t, 1.0f};
        },
        [this] { setHsv(hue_, 0.0f, float(sliders_[K]->value()) / 100.0f, true); }, rows);
    sliders_[K] = k.slider;
    spins_[K] = k.spin;
    greyBlock_ = new SliderGroupBlock(QStringLiteral("K"), group, rows, body_);
    greyBlock_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    greyBlock_->setLocked(true);
    // Below the recent colours, outside blockOrder: never dragged, never stored.
    columnLayout_->addWidget(greyBlock_);
    // Without `syncing_`, moving the slider to the current value would count as an edit and turn
    // the colour grey. The old flag is restored rather than cleared, since the caller may be in
    // the middle of a sync. A value_ of 0.376 shows as 38.
    const bool wasSyncing = syncing_;
    syncing_ = true;
    k.slider->setValue(int(std::lround(value_ * 100.0)));
    syncing_ = wasSyncing;
}

void ColourPanel::removeGreyBlock() {
    if (!greyBlock_)
        return;
    columnLayout_->removeWidget(greyBlock_);
    greyBlock_->hide();
    // A handler of its own row may still be on the stack.
    greyBlock_->deleteLater();
    // Cleared at once although the widgets live a little longer: loops over the rows skip null
    // entries, and the next ensureTempGreyBlock builds a new block.
    greyBlock_ = nullptr;
    sliders_[K] = nullptr;
    spins_[K] = nullptr;
}

void ColourPanel::setGreyscaleOnly(bool on) {
    // A repeated call returns here, so the slider is not chosen again if groups were shown, hidden
    // or reordered meanwhile.
    if (on == greyscaleOnly_)
        return;
    greyscaleOnly_ = on;
    if (on) {
        GradientSlider* chosen = nullptr;
        // The first visible group that has a lightness row decides; RGB has none.
        for (SliderGroupBlock* block : blockOrder_) {
            // isHidden, unlike a test of isVisible, still counts a block as shown while the panel
            // itself is off screen.
            if (block->isHidden())
                continue;
            if (block == hsvBlock_) {
                chosen = sliders_[V];
                break;
            }
            if (block == labBlock_) {
                chosen = sliders_[L];
                break;
            }
        }
        if (!chosen) {
            ensureTempGreyBlock();
            chosen = sliders_[K];
        }
        // Must be set before the call below, which compares each slider with it.
        lockedSlider_ = chosen;
        applyGreyscaleLock(true);
        return;
    }
    for (size_t i = 0; i < size_t(RowCount); ++i) {
        if (sliders_[i]) {
            sliders_[i]->setDimmed(false);
            sliders_[i]->setEnabled(true);
        }
        if (spins_[i])
            spins_[i]->setEnabled(true);
    }
    wheel_->setGreyscale(false);
    for (SliderGroupBlock* block : blockOrder_)
        block->gutter()->setActiveRow(nullptr);
    // The lock and the gutters' active rows are cleared before the grey block goes, so none of
    // them keeps pointing at its slider.
    lockedSlider_ = nullptr;
    removeGreyBlock();
}

void ColourPanel::applyGreyscaleLock(bool on) {
    for (size_t i = 0; i < size_t(RowCount); ++i) {
        GradientSlider* slider = sliders_[i];
        if (!slider)
            continue;
        // setDimmed repaints only when the flag changes.
        slider->setDimmed(on && slider != lockedSlider_);
        const bool enabled = !on || slider == lockedSlider_;
        slider->setEnabled(enabled);
        if (spins_[i])
            spins_[i]->setEnabled(enabled);
    }
    wheel_->setGreyscale(on);
    // All gutters get the same pointer. When K is the locked row none of them holds it, because
    // the grey block is outside blockOrder_.
    for (SliderGroupBlock* block : blockOrder_)
        block->gutter()->setActiveRow(on ? lockedSlider_ : nullptr);
}

} // namespace vesk
