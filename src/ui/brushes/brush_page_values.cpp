// The later pages of the brush settings (Colour, Dynamics, Texture, Dual Brush, Blend) as
// plain values. One field list per page binds each control to its value and names the row's
// range: reading a made page, writing one, and keeping the values of a page not made yet all
// walk the same list, so a kept value is exactly what the control would hold.
#include "ui/brushes/brush_page_values.h"

#include "brush/brush_enums.h"
#include "ui/brushes/brush_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QString>

#include <algorithm>
#include <array>
#include <vector>

namespace vesk {

namespace brushpage {

// Moves brush settings between the panel's controls and plain value structs. For each page a visit
// overload passes control, value and range to a functor, and the functor decides the direction:
// Read fills the struct, Write fills the controls, Keep limits the struct and SyncSliders realigns
// sliders. The pageBuilt_ flags choose the source: a made page's controls hold the truth, before
// that the kept struct does. When a page is first shown, its flag must be set and its controls
// made before showKeptValues pushes the kept values in. The names listed first are matched to
// TextureMode by position.
const QStringList& textureModeNames() {
    static const QStringList names{QStringLiteral("Multiply"),      QStringLiteral("Subtract"),
                                   QStringLiteral("Darken"),        QStringLiteral("Overlay"),
                                   QStringLiteral("Colour Dodge"),  QStringLiteral("Colour Burn"),
                                   QStringLiteral("Linear Burn"),   QStringLiteral("Hard Mix"),
                                   QStringLiteral("Linear Height"), QStringLiteral("Height")};
    return names;
}

double spinHolds(double value, const RowSpec& spec) {
    const auto round = [&spec](double x) { return QString::number(x, 'f', spec.decimals).toDouble(); };
    // The limits are rounded as well because the spin box rounds its own range; a raw limit could
    // let through a value that the control cannot hold.
    const double low = round(spec.min);
    const double high = round(spec.max);
    const double v = round(value);
    return v < low ? low : (v > high ? high : v);
}

// Row 1 gives Mixer. A row outside the table, such as the -1 of a combo with no selection, gives
// method value 0 instead of reading past the array.
int blendMethodOfRow(int row) {
    return row >= 0 && row < kBlendMethodRows ? int(kBlendMethodList[size_t(row)].method) : 0;
}

// The inverse of blendMethodOfRow, found by searching the table, so reordering the rows needs no
// change here. Callers have to expect -1, which is not a usable combo row.
int rowOfBlendMethod(int method) {
    for (int row = 0; row < kBlendMethodRows; ++row)
        if (int(kBlendMethodList[size_t(row)].method) == method)
            return row;
    return -1;
}

namespace {

// A choice's range: its rows 0..top.
struct ChoiceSpec {
    // The last valid row, not the number of rows: a combo of five items has a top of 4.
    int top = 0;
};

// The controls struct is const, but it holds pointers to widgets that can still be changed, so one
// list serves both reading and writing. The number and types of the arguments pick the functor's
// overload: a check box passes two arguments, spin boxes and combos pass a range as a third. A
// setting left out here would be neither read, written nor clamped.
template <typename F> void visit(const BrushPanel::ColourControls& c, ColourValues& v, F&& f) {
    const RowSpec fraction{0, 1, 2};
    const RowSpec percent{0, 100, 0};
    f(c.hue.spin, v.hue.value, RowSpec{0, 180, 1});
    f(c.hue.perStroke, v.hue.perStroke);
    f(c.saturation.spin, v.saturation.value, fraction);
    f(c.saturation.perStroke, v.saturation.perStroke);
    f(c.value.spin, v.value.value, fraction);
    f(c.value.perStroke, v.value.perStroke);
    f(c.fgBg.spin, v.fgBg.value, fraction);
    f(c.fgBg.perStroke, v.fgBg.perStroke);
    f(c.fgBgPressure, v.fgBgPressure, percent);
    f(c.purity, v.purity, RowSpec{-100, 100, 0});
    f(c.reverse, v.reverse);
    f(c.opacity.spin, v.opacity.value, percent);
    f(c.opacity.perStroke, v.opacity.perStroke);
    f(c.flow.spin, v.flow.value, percent);
    f(c.flow.perStroke, v.flow.perStroke);
    f(c.size.spin, v.size.value, percent);
    f(c.size.perStroke, v.size.perStroke);
    f(c.angle.spin, v.angle.value, percent);
    f(c.angle.perStroke, v.angle.perStroke);
    f(c.roundnessJitter, v.roundnessJitter, percent);
    // The only percentage on this page that starts at 1: a kept 0 is raised to 1, as the control
    // would do.
    f(c.roundnessMin, v.roundnessMin, RowSpec{1, 100, 0});
    f(c.scatterRotation, v.scatterRotation, percent);
}

// Ranges and decimals repeat those that buildDynamicsPage gives its widgets. A change to a row
// there needs the same change here, or values kept for an unmade page would be limited differently
// from those typed into it.
template <typename F> void visit(const BrushPanel::DynamicsControls& d, DynamicsValues& v, F&& f) {
    f(d.rotationMode, v.rotationMode, ChoiceSpec{4});
    f(d.offset, v.offset, RowSpec{-180, 180, 1});
    f(d.scatter, v.scatter, RowSpec{0, 10000, 0});
    f(d.bothAxes, v.bothAxes);
    f(d.scatterPressure, v.scatterPressure);
    // The one whole-number spin box of this page: its value is an int, so it takes the QSpinBox
    // overloads rather than the double ones.
    f(d.count, v.count, RowSpec{1, 16, 0});
    f(d.countJitter, v.countJitter, RowSpec{0, 100, 0});
    f(d.countPressure, v.countPressure);
    f(d.affectsSize, v.affectsSize);
    f(d.affectsOpacity, v.affectsOpacity);
    f(d.affectsFlow, v.affectsFlow);
}

// Pattern settings come first, then the separate set for the colour role. The limits are not all
// shared: brightness runs to 150 either way, colourBrightness only to 100.
template <typename F> void visit(const BrushPanel::TextureControls& x, TextureValues& v, F&& f) {
    const RowSpec percent{0, 100, 0};
    const RowSpec signedPercent{-100, 100, 0};
    const RowSpec scale{10, 400, 0};
    const RowSpec degrees{-180, 180, 0};
    f(x.on, v.on);
    f(x.mode, v.mode, ChoiceSpec{kLastTextureMode});
    f(x.scale, v.scale, scale);
    f(x.brightness, v.brightness, RowSpec{-150, 150, 0});
    f(x.contrast, v.contrast, signedPercent);
    f(x.depth, v.depth, percent);
    f(x.minDepth, v.minDepth, percent);
    f(x.depthJitter, v.depthJitter, percent);
    f(x.pressureDepth, v.pressureDepth);
    f(x.pressureInvert, v.pressureInvert);
    f(x.rotation, v.rotation, degrees);
    f(x.start, v.start, ChoiceSpec{2});
    f(x.pin, v.pin, ChoiceSpec{1});
    f(x.eachTip, v.eachTip);
    f(x.invert, v.invert);
    f(x.modulateAlpha, v.modulateAlpha);
    f(x.colourise, v.colourise);
    f(x.colourBlend, v.colourBlend, ChoiceSpec{kLastColourBlend});
    f(x.colourScale, v.colourScale, scale);
    f(x.colourBrightness, v.colourBrightness, signedPercent);
    f(x.colourContrast, v.colourContrast, signedPercent);
    f(x.colourHue, v.colourHue, degrees);
    f(x.colourSaturation, v.colourSaturation, signedPercent);
    f(x.colourAmount, v.colourAmount, percent);
    f(x.pressureColour, v.pressureColour);
    f(x.colourStart, v.colourStart, ChoiceSpec{2});
    f(x.colourPin, v.colourPin, ChoiceSpec{1});
    f(x.colourEachTip, v.colourEachTip);
    f(x.colourInvert, v.colourInvert);
}

// The mode uses the same name list and top row as the Texture page. Scatter stops at 100 here,
// unlike the 10000 of the Dynamics page, so the two specs cannot be merged.
template <typename F> void visit(const BrushPanel::DualControls& d, DualValues& v, F&& f) {
    f(d.on, v.on);
    f(d.tipType, v.tipType, ChoiceSpec{1});
    f(d.mode, v.mode, ChoiceSpec{kLastTextureMode});
    f(d.size, v.size, RowSpec{1, 500, 0});
    f(d.scaleWithBrush, v.scaleWithBrush);
    f(d.hardness, v.hardness, RowSpec{0, 1, 2});
    f(d.spacing, v.spacing, RowSpec{1, 400, 0});
    f(d.scatter, v.scatter, RowSpec{0, 100, 0});
    f(d.count, v.count, RowSpec{1, 16, 0});
    f(d.bothAxes, v.bothAxes);
    f(d.cells, v.cells);
    f(d.randomAngle, v.randomAngle);
}

template <typename F> void visit(const BrushPanel::BlendControls& b, BlendValues& v, F&& f) {
    const RowSpec fraction{0, 1, 2};
    f(b.blending, v.blending, fraction);
    f(b.persistence, v.persistence, fraction);
    // The top row comes from the method table, so adding a method there widens this range too. The
    // value is a combo row and needs blendMethodOfRow before it is used as a method.
    f(b.method, v.method, ChoiceSpec{kBlendMethodRows - 1});
    f(b.mixSpace, v.mixSpace, ChoiceSpec{2});
    f(b.pickup, v.pickup, RowSpec{0, 200, 0});
    f(b.lead, v.lead, RowSpec{-100, 100, 0});
    f(b.colour, v.colour, fraction);
    f(b.load, v.load, fraction);
    f(b.drain, v.drain, fraction);
    f(b.cloneStamp, v.cloneStamp);
}

// Reads a made page's controls. A control not there yet (the page is being made) leaves its
// value as a fresh page shows it.
struct Read {
    // A QDoubleSpinBox into a double or a QSpinBox into an int.
    template <typename Spin, typename Value> void operator()(const Spin* spin, Value& value, const RowSpec&) const {
        // Without this check, reading while a page is half made would go through a null pointer.
        if (spin)
            value = spin->value();
    }
    void operator()(const QCheckBox* check, bool& value) const {
        if (check)
            value = check->isChecked();
    }
    void operator()(const QComboBox* combo, int& value, const ChoiceSpec&) const {
        // This can be -1 when the combo has no selection; the value is passed on unclamped.
        if (combo)
            value = combo->currentIndex();
    }
};

// Sets a made page's controls with their signals held; the sliders beside the value rows are
// the caller's to resynchronise.
struct Write {
    // The range goes unused because the spin box rounds and clamps by itself.
    template <typename Spin, typename Value> void operator()(Spin* spin, Value value, const RowSpec&) const {
        if (!spin)
            return;
        // Holds until the function returns. Without it every field written would emit
        // settingsChanged, and loading a page would look like a series of edits.
        const QSignalBlocker block(spin);
        spin->setValue(value);
    }
    void operator()(QCheckBox* check, bool value) const {
        if (!check)
            return;
        const QSignalBlocker block(check);
        check->setChecked(value);
    }
    void operator()(QComboBox* combo, int value, const ChoiceSpec&) const {
        if (!combo)
            return;
        const QSignalBlocker block(combo);
        // A combo does not clamp as a spin box does: a row past its end leaves it with no
        // selection, so the row must be valid before it gets here.
        combo->setCurrentIndex(value);
    }
};

// Brings values into what the controls would hold.
struct Keep {
    // The control pointer only selects the overload. It is never followed, which is what lets this
    // run for a page whose controls do not exist.
    void operator()(const QDoubleSpinBox*, double& value, const RowSpec& spec) const {
        value = spinHolds(value, spec);
    }
    void operator()(const QSpinBox*, int& value, const RowSpec& spec) const {
        // With RowSpec{1, 16, 0} a count of 20 is kept as 16 and 0 as 1. The casts lose nothing as
        // long as integer rows have whole limits.
        value = std::clamp(value, int(spec.min), int(spec.max));
    }
    void operator()(const QCheckBox*, bool&) const {}
    void operator()(const QComboBox*, int& value, const ChoiceSpec& spec) const {
        // For the five rotation modes, 7 becomes 4 and -1 becomes 0.
        value = std::clamp(value, 0, spec.top);
    }
};

// Puts the sliders of a page's value rows where their spin boxes stand.
struct SyncSliders {
    // Needed after Write, whose blocked signals leave the slider at its old place.
    void operator()(QDoubleSpinBox* spin, double&, const RowSpec&) const {
        BrushPanel::syncBuddySlider(spin);
    }
    // Integer sliders are realigned by the loop at the end of showKeptValues. The empty overloads
    // must stay, since visit calls the functor for every kind of control.
    void operator()(QSpinBox*, int&, const RowSpec&) const {}
    void operator()(QCheckBox*, bool&) const {}
    void operator()(QComboBox*, int&, const ChoiceSpec&) const {}
};

template <typename Controls, typename Values>
Values readPage(const Controls& controls, const Values& kept, bool built) {
    if (!built)
        return kept;
    // Starts from the struct's defaults, which remain for any control that is still null.
    Values values;
    visit(controls, values, Read{});
    return values;
}

// Takes the values by copy, so Keep can change them freely and the caller may pass the kept struct
// itself. For a made page the kept struct is left untouched and grows stale, which is why reading
// also has to check the flag.
template <typename Controls, typename Values>
void writePage(const Controls& controls, Values values, Values& kept, bool built) {
    if (built) {
        visit(controls, values, Write{});
        return;
    }
    visit(controls, values, Keep{});
    kept = values;
}

// SyncSliders ignores the values; the copy is there because visit needs a struct it can bind to.
template <typename Controls, typename Values> void syncPageSliders(const Controls& controls, Values values) {
    visit(controls, values, SyncSliders{});
}

} // namespace

} // namespace brushpage

using namespace brushpage;

// Runs once a page's controls exist and its flag is set. With the flag still off, the write calls
// would only store the kept values back into themselves. Signals are blocked during the writes, so
// whatever depends on the values has to be brought up to date here by hand.
void BrushPanel::showKeptValues(int page) {
    switch (page) {
    case ColourPage:
        writeColourValues(keptColour_);
        syncPageSliders(colour_, keptColour_);
        break;
    case DynamicsPage:
        writeDynamicsValues(keptDynamics_);
        syncPageSliders(dynamics_, keptDynamics_);
        break;
    case TexturePage:
        writeTextureValues(keptTexture_);
        syncPageSliders(textureControls_, keptTexture_);
        // No handler has heard of the new values, so the enabled states and buttons are refreshed
        // after the write, when the controls already hold them.
        updateTextureControlsEnabled();
        syncTextureButtons();
        break;
    case DualPage:
        writeDualValues(keptDual_);
        syncPageSliders(dual_, keptDual_);
        updateDualControlsEnabled();
        break;
    case BlendPage:
        writeBlendValues(keptBlend_);
        syncPageSliders(blend_, keptBlend_);
        updateMixerControls();
        break;
    case SessionPage:
        // This page has a single kept flag instead of a value struct, so it is handled directly.
        if (sizeDrag_) {
            const QSignalBlocker block(sizeDrag_);
            sizeDrag_->setChecked(keptSizeDrag_);
        }
        break;
    default:
        break;
    }
    // Goes through the integer pairs of all made pages, not just this one. The slider follows the
    // spin box: with a kept count of 4 and a slider at 1, the slider moves to 4, and the blocker
    // stops it from reporting the move back.
    for (const auto& [spin, slider] : intSliderPairs_)
        if (slider->value() != spin->value()) {
            const QSignalBlocker block(slider);
            slider->setValue(spin->value());
        }
}

// Returns a snapshot by value and does not make the page, so asking for settings costs no widgets.
ColourValues BrushPanel::colourValues() const {
    return readPage(colour_, keptColour_, pageBuilt_[ColourPage]);
}

DynamicsValues BrushPanel::dynamicsValues() const {
    return readPage(dynamics_, keptDynamics_, pageBuilt_[DynamicsPage]);
}

TextureValues BrushPanel::textureValues() const {
    return readPage(textureControls_, keptTexture_, pageBuilt_[TexturePage]);
}

DualValues BrushPanel::dualValues() const {
    return readPage(dual_, keptDual_, pageBuilt_[DualPage]);
}

// The method field holds a combo row, so callers convert it with blendMethodOfRow.
BlendValues BrushPanel::blendValues() const {
    return readPage(blend_, keptBlend_, pageBuilt_[BlendPage]);
}

// Emits no settingsChanged. On a made page the sliders stay behind until they are synchronised
// separately.
void BrushPanel::writeColourValues(const ColourValues& values) {
    writePage(colour_, values, keptColour_, pageBuilt_[ColourPage]);
}

void BrushPanel::writeDynamicsValues(const DynamicsValues& values) {
    writePage(dynamics_, values, keptDynamics_, pageBuilt_[DynamicsPage]);
}

// Sets values only; the enabled states of dependent controls need their own update, as
// showKeptValues does.
void BrushPanel::writeTextureValues(const TextureValues& values) {
    writePage(textureControls_, values, keptTexture_, pageBuilt_[TexturePage]);
}

void BrushPanel::writeDualValues(const DualValues& values) {
    writePage(dual_, values, keptDual_, pageBuilt_[DualPage]);
}

// Expects method as a row: a method value has to go through rowOfBlendMethod first, with its -1
// dealt with.
void BrushPanel::writeBlendValues(const BlendValues& values) {
    writePage(blend_, values, keptBlend_, pageBuilt_[BlendPage]);
}

} // namespace vesk
