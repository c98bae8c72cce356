// The lasso paint page of the tool options bar: the one live copy of the lasso paint settings.
// The canvas reads its record at every preview and commit, every change is stored at once, and
// the dock, the presets and the overlay sliders follow it through lassoPaintSettingsChanged.
#include "ui/panels/tool_options_panel.h"

#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "ui/library/texture_swatch_icon.h"
#include "ui/panels/lasso_controls_record.h"
#include "ui/widgets/bar_flow_layout.h"
#include "ui/widgets/select_combo_item.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

using C = LassoControl;
using K = LassoControlKind;

// Load and save both open the store through this function, so the two names must stay as they are:
// with either one changed, the user's saved settings would no longer be found and each control
// would fall back to its default. QSettings can be neither copied nor moved. Returning the
// temporary works because C++17 builds it directly in the caller's variable, and a named local
// here would not compile.
QSettings openStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

QString percentText(int value) {
    return QString::number(value) + QLatin1Char('%');
}

// A unit word gets a space in front and the percent sign does not, so 20 reads "20 deg" or "20%".
// An empty suffix stays empty instead of turning into a lone space.
QString suffixText(const char* suffix) {
    const QString s = QString::fromLatin1(suffix);
    if (s.isEmpty() || s == QLatin1String("%"))
        return s;
    return QLatin1Char(' ') + s;
}

// The order in which a load reads the keys. "F" and "S" are read together apart from these,
// and the band keys after the fan source.
constexpr LassoControl kLoadOrder[] = {
    C::Rotate,    C::FillHue,  C::FillPatch, C::FillShapeHue, C::FillShade,      C::StrokeWidth,
    C::Opacity,   C::Blend,    C::Placement, C::Clear,        C::ClearAmount,    C::Outline,
    C::Scale,     C::OffsetX,  C::OffsetY,   C::Strength,     C::Fade,           C::Bevel,
    C::BevelSize, C::Light,    C::Profile,   C::Pressure,     C::PressureAmount, C::PressureFloor,
    C::Pickup,    C::Mode,     C::Soften,    C::FanSource,    C::FanRepeat,      C::FanHue,
    C::FanStreak, C::FanRays,  C::FanPivot,  C::FanDensity,   C::FanBreakup,     C::FanWobble,
    C::FanJitter, C::FanValue, C::FanSlice,
};

// The controls an overlay slider lane sets, by lane.
constexpr LassoControl kLaneControls[12] = {C::Opacity,  C::Fade,      C::Soften,         C::StrokeWidth,
                                            C::Bevel,    C::BevelSize, C::Light,          C::Pickup,
                                            C::Strength, C::Scale,     C::PressureAmount, C::PressureFloor};

} // namespace

// The array holds plain widgets, indexed by the control's enum value. The cast gives null for a
// control of another kind as well as for one not built yet, and setLassoControlValue relies on
// that to tell sliders from spin boxes.
QSlider* ToolOptionsPanel::lassoSlider(LassoControl id) const {
    return qobject_cast<QSlider*>(lassoWidgets_[size_t(id)]);
}
QSpinBox* ToolOptionsPanel::lassoSpin(LassoControl id) const {
    return qobject_cast<QSpinBox*>(lassoWidgets_[size_t(id)]);
}
QComboBox* ToolOptionsPanel::lassoCombo(LassoControl id) const {
    return qobject_cast<QComboBox*>(lassoWidgets_[size_t(id)]);
}
QCheckBox* ToolOptionsPanel::lassoCheck(LassoControl id) const {
    return qobject_cast<QCheckBox*>(lassoWidgets_[size_t(id)]);
}

// Builds one control from its table row and files it in three parallel arrays: widget, caption and
// value label. A slot stays null where the control has no such part. The width counts for sliders,
// where 0 or less means 70, and for texture combos; the other kinds ignore it.
void ToolOptionsPanel::addLassoControl(QHBoxLayout* row, LassoControl id, int width) {
    const LassoControlRow& spec = lassoControlRow(id);
    const size_t i = size_t(id);
    const QString toolTip = spec.panelOnlyTip ? QString() : QString::fromUtf8(spec.toolTip);
    const QString caption = QString::fromUtf8(spec.barLabel);
    // A check box carries its caption as its own text, so a separate label would show it twice.
    if (spec.kind != K::Check && !caption.isEmpty()) {
        lassoCaptions_[i] = new QLabel(caption);
        row->addWidget(lassoCaptions_[i]);
    }
    QWidget* widget = nullptr;
    switch (spec.kind) {
    case K::Percent: {
        auto* slider = new QSlider(Qt::Horizontal);
        // The bar's bevel size starts at 1: a bevel of no width would be no bevel at all.
        slider->setRange(id == C::BevelSize ? 1 : spec.minimum, spec.maximum);
        // The range has to be set first: a new slider runs from 0 to 99, so a default of 100 would
        // be cut to 99. The same holds for the spin boxes below.
        slider->setValue(spec.defaultValue);
        slider->setFixedWidth(width > 0 ? width : 70);
        slider->setFocusPolicy(Qt::NoFocus);
        // The text comes from the slider and not from the table, so it shows the value after any
        // clamping.
        auto* value = new QLabel(percentText(slider->value()));
        value->setMinimumWidth(34);
        lassoValueLabels_[i] = value;
        // Connected after the starting value is in place, as in the other cases. Otherwise
        // building the page would run the change handler, and with it a save, before the remaining
        // controls exist.
        connect(slider, &QSlider::valueChanged, this, [this, id] { lassoControlChanged(id); });
        widget = slider;
        row->addWidget(slider);
        row->addWidget(value);
        break;
    }
    case K::Spin: {
        auto* spin = new QSpinBox;
        spin->setRange(spec.minimum, spec.maximum);
        spin->setValue(spec.defaultValue);
        spin->setSuffix(suffixText(spec.barSuffix));
        prepareSpinBox(spin);
        // The bar's 50 px spin boxes cut a value with its unit ("20 deg"): these take the light
        // spin's 70.
        spin->setStyleSheet(QStringLiteral("QSpinBox { max-width: 70px; }"));
        // Stepping the light up from its maximum lands on its minimum, and the other way round;
        // the other spins stop at their ends.
        spin->setWrapping(id == C::Light);
        connect(spin, &QSpinBox::valueChanged, this, [this, id] { lassoControlChanged(id); });
        widget = spin;
        row->addWidget(spin);
        break;
    }
    case K::Choice:
    case K::Texture: {
        auto* combo = new QComboBox;
        if (spec.kind == K::Texture) {
            // Row 0 with an empty id stands for no texture. fillTextureCombo rebuilds it in the
            // same place, and setLassoPaintSettings selects it by its row number.
            combo->addItem(QStringLiteral("(none)"), QString());
            combo->setMinimumWidth(width);
            combo->setIconSize(QSize(20, 20));
        } else {
            // Each entry carries its number as item data, and the rest of the page compares and
            // stores that number, never the row. Entries can therefore be reordered, but their
            // numbers are already in users' stores.
            for (const LassoChoiceItem& item : spec.items)
                combo->addItem(QString::fromUtf8(item.barText), item.data);
            ui::selectComboItemByIntData(combo, spec.defaultValue);
        }
        combo->setFocusPolicy(Qt::NoFocus);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, id] { lassoControlChanged(id); });
        widget = combo;
        row->addWidget(combo);
        break;
    }
    case K::Check: {
        auto* check = new QCheckBox(caption);
        check->setChecked(spec.defaultValue != 0);
        check->setFocusPolicy(Qt::NoFocus);
        // These two depend on each other, so they get a handler that can refuse a change.
        if (id == C::FillOn || id == C::StrokeOn)
            connect(check, &QCheckBox::toggled, this,
                    [this, id](bool on) { lassoShapeCheckToggled(id, on); });
        else
            connect(check, &QCheckBox::toggled, this, [this, id] { lassoControlChanged(id); });
        widget = check;
        row->addWidget(check);
        break;
    }
    }
    widget->setToolTip(toolTip);
    lassoWidgets_[i] = widget;
}

// Each control is added here before anything reads the page. Elsewhere slot 0 of lassoWidgets_
// stands for the whole page being built, and most code then uses the other slots without a null
// test, so a new LassoControl value needs a control here too.
void ToolOptionsPanel::buildLassoPaintPage() {
    BarFlowLayout* flow = ui::makeBarFlowLayout(stack_->widget(LassoPaintPage), 10);
    auto group = [&] {
        QHBoxLayout* row = addGroupRow(flow);
        // The frame is kept so that updateLassoPaintControls can hide it when nothing inside is
        // left to show. The cast relies on addGroupRow putting its row in a QFrame.
        lassoGroups_.append(static_cast<QFrame*>(row->parentWidget()));
        return row;
    };

    QHBoxLayout* row = group(); // Shape
    for (const C id : {C::FillOn, C::StrokeOn, C::Advanced, C::StrokeWidth})
        addLassoControl(row, id);
    row = group(); // Fill
    addLassoControl(row, C::Fill);
    addLassoControl(row, C::Opacity, 80);
    row = group(); // Texture
    addLassoControl(row, C::Texture, 130);
    addLassoControl(row, C::Strength, 80);
    addLassoControl(row, C::Blend);
    addLassoControl(row, C::Clear);
    addLassoControl(row, C::ClearAmount, 80);
    addLassoControl(row, C::Mask, 110);
    row = group(); // Placement
    for (const C id : {C::Placement, C::Scale, C::OffsetX, C::OffsetY, C::Rotate})
        addLassoControl(row, id);
    row = group(); // Colour jitter
    for (const C id : {C::FillHue, C::FillShade, C::FillPatch, C::FillShapeHue})
        addLassoControl(row, id);
    row = group(); // Fan
    for (const C id : {C::FanSource, C::Band, C::FanDensity, C::FanBreakup, C::FanSlice, C::FanRepeat,
                       C::FanJitter, C::FanWobble, C::FanPivot, C::FanRays})
        addLassoControl(row, id);
    row = group(); // Fan colour
    for (const C id : {C::FanHue, C::FanValue, C::FanStreak})
        addLassoControl(row, id);
    row = group(); // Underneath
    addLassoControl(row, C::Pickup);
    addLassoControl(row, C::Mode);
    row = group(); // Edge
    addLassoControl(row, C::Fade, 80);
    addLassoControl(row, C::Soften);
    row = group(); // Bevel
    for (const C id : {C::Bevel, C::BevelSize, C::Profile, C::Light})
        addLassoControl(row, id);
    row = group(); // Pressure
    addLassoControl(row, C::Pressure);
    addLassoControl(row, C::PressureAmount);
    addLassoControl(row, C::PressureFloor, 60);
    row = group(); // Stabiliser
    buildStabiliserRow(row, 90);
    row = group(); // Outline
    addLassoControl(row, C::Outline);

    loadLassoPaintSettings();
    // Needed even though a load can trigger the same update: a stored value equal to the current
    // one sends no signal, and the two shape boxes are loaded with their signals blocked.
    updateLassoPaintControls();
}

// Stores first, so that a listener which reads the store finds the new values. During a load
// neither step happens, because the save checks loading_ as well.
void ToolOptionsPanel::lassoSaveAndEmit() {
    saveLassoPaintSettings();
    if (!loading_)
        emit lassoPaintSettingsChanged();
}

void ToolOptionsPanel::lassoShapeCheckToggled(LassoControl id, bool on) {
    QCheckBox* fillOn = lassoCheck(C::FillOn);
    QCheckBox* strokeOn = lassoCheck(C::StrokeOn);
    // With only the fill ticked, unticking it leaves both off, so the fill is ticked again.
    // Nothing is saved or announced, since the settings end where they began.
    if (!on && fillOn && strokeOn && !fillOn->isChecked() && !strokeOn->isChecked()) {
        // A shape that neither fills nor strokes paints nothing: the box that went off comes back.
        QCheckBox* box = lassoCheck(id);
        // Unblocked, the tick below would come back into this handler with the box on, and send
        // out a change that never took place.
        const QSignalBlocker block(box);
        box->setChecked(true);
        return;
    }
    updateLassoPaintControls();
    lassoSaveAndEmit();
}

// Runs for a move by hand, an overlay lane and a load alike. In a load the labels, the band and
// the visibility still follow, while the save and the signals are held back by loading_.
void ToolOptionsPanel::lassoControlChanged(LassoControl id) {
    const LassoControlRow& spec = lassoControlRow(id);
    if (spec.kind == K::Percent) {
        if (QLabel* label = lassoValueLabel(id))
            label->setText(percentText(lassoSlider(id)->value()));
    }
    switch (id) {
    case C::Band:
        // Each fan source has its own band value. With 40 remembered for source 0 and 25 for
        // source 1, switching to 1 puts 25 in the spin; this line then writes 25 to slot 1,
        // because the combo has already moved, and slot 0 keeps its 40.
        bandPerSource_[size_t(fanSourceIndex())] = lassoSpin(C::Band)->value();
        break;
    case C::FanSource:
        // The band spin's own reaction, when it runs, remembers the value for the new source.
        lassoSpin(C::Band)->setValue(bandPerSource_[size_t(fanSourceIndex())]);
        updateLassoPaintControls();
        break;
    // The controls listed here are ones whose value decides what else is shown. A new condition in
    // updateLassoPaintControls needs its control in this list, or the bar changes only at the next
    // unrelated update.
    case C::Fill:
    case C::Advanced:
    case C::Clear:
    case C::Pressure:
    case C::FillHue:
    case C::FanRays:
    case C::Bevel:
    case C::FillShade:
        updateLassoPaintControls();
        break;
    default:
        break;
    }
    lassoSaveAndEmit();
    if (id == C::Outline && !loading_)
        emit lassoPaintOutlineChanged();
}

// The result indexes bandPerSource_, which has three slots, hence the clamp: item data of 5 would
// give 2. A missing combo or an empty selection gives 0.
int ToolOptionsPanel::fanSourceIndex() const {
    const QComboBox* combo = lassoCombo(C::FanSource);
    return combo ? std::clamp(combo->currentData().toInt(), 0, 2) : 0;
}

// Until the page is built the outline counts as shown.
bool ToolOptionsPanel::lassoPaintOutlineShown() const {
    const QCheckBox* outline = lassoCheck(C::Outline);
    return !outline || outline->isChecked();
}

// Puts the record together from the widgets at each call, so there is no second copy to keep in
// step. Before the page is built it returns the record's own defaults. The texture ids are passed
// separately because they are strings from the combos' item data.
LassoPaintSettings ToolOptionsPanel::lassoPaintSettings() const {
    if (!lassoWidgets_[0])
        return LassoPaintSettings{};
    auto texture = [this](C id) { return lassoCombo(id)->currentData().toString().toStdString(); };
    return readLassoControls([this](C id) { return lassoWidgets_[size_t(id)]; }, texture(C::Texture),
                             texture(C::Mask));
}

void ToolOptionsPanel::loadLassoPaintSettings() {
    if (!lassoWidgets_[0])
        return;
    // Without this flag the first control to change would save the whole page, and so overwrite
    // keys not yet read with the values the widgets still hold. It has to stay set until the last
    // widget is written.
    loading_ = true;
    const QSettings store = openStore();
    auto read = [&](C id) {
        const LassoControlRow& spec = lassoControlRow(id);
        const QString key = QString::fromLatin1(spec.key);
        switch (spec.kind) {
        case K::Check:
            lassoCheck(id)->setChecked(store.value(key, spec.defaultValue != 0).toBool());
            break;
        case K::Percent:
            lassoSlider(id)->setValue(store.value(key, spec.defaultValue).toInt());
            lassoValueLabel(id)->setText(percentText(lassoSlider(id)->value()));
            break;
        case K::Spin:
            lassoSpin(id)->setValue(store.value(key, spec.defaultValue).toInt());
            break;
        case K::Choice:
            ui::selectComboItemByIntData(lassoCombo(id), store.value(key, spec.defaultValue).toInt());
            break;
        case K::Texture:
            break;
        }
    };
    read(C::Fill);
    {
        // Both boxes as stored, so that the rule against both off does not see the first alone.
        QCheckBox* fillOn = lassoCheck(C::FillOn);
        QCheckBox* strokeOn = lassoCheck(C::StrokeOn);
        const QSignalBlocker blockFill(fillOn);
        const QSignalBlocker blockStroke(strokeOn);
        const bool f = store.value(QString::fromLatin1(lassoControlRow(C::FillOn).key), true).toBool();
        const bool k = store.value(QString::fromLatin1(lassoControlRow(C::StrokeOn).key), false).toBool();
        // When both are stored as off, the fill is turned on, so the page never starts with a
        // shape that paints nothing. Stored as fill off and stroke on, the pair is kept as it is.
        fillOn->setChecked(f || !k);
        strokeOn->setChecked(k);
    }
    read(C::Advanced);
    for (const C id : kLoadOrder)
        read(id);
    // Must follow the fan source: selecting it above may have sent an older remembered value
    // through the band spin and into this array. The clamp is needed because two of the three
    // values do not pass through the spin, whose range would otherwise limit them.
    for (size_t i = 0; i < 3; ++i)
        bandPerSource_[i] =
            std::clamp(store.value(QString::fromLatin1(kLassoBandKeys[i]), kLassoBandDefaults[i]).toInt(),
                       lassoSpin(C::Band)->minimum(), lassoSpin(C::Band)->maximum());
    lassoSpin(C::Band)->setValue(bandPerSource_[size_t(fanSourceIndex())]);
    // The combos hold no textures until a library is attached: the ids wait until then.
    pendingTextureId_ = store.value(QString::fromLatin1(lassoControlRow(C::Texture).key)).toString();
    pendingMaskTextureId_ = store.value(QString::fromLatin1(lassoControlRow(C::Mask).key)).toString();
    loading_ = false;
}

// Writes the whole page each time, not just the control that changed. Hidden controls are
// included, so their values survive until they are shown again.
void ToolOptionsPanel::saveLassoPaintSettings() {
    if (loading_ || !lassoWidgets_[0])
        return;
    QSettings store = openStore();
    for (const LassoControlRow& spec : lassoControlRows()) {
        if (!spec.key)
            continue;
        const QString key = QString::fromLatin1(spec.key);
        switch (spec.kind) {
        case K::Check:
            store.setValue(key, lassoCheck(spec.id)->isChecked());
            break;
        case K::Percent:
            store.setValue(key, lassoSlider(spec.id)->value());
            break;
        case K::Spin:
            store.setValue(key, lassoSpin(spec.id)->value());
            break;
        case K::Choice:
            store.setValue(key, lassoCombo(spec.id)->currentData().toInt());
            break;
        case K::Texture: {
            // An id still waiting for its library goes before the combo. If a stored texture has
            // not been listed yet and the user moves the opacity, the combo still says "(none)",
            // and saving that would erase the stored choice.
            const QString& pending = spec.id == C::Texture ? pendingTextureId_ : pendingMaskTextureId_;
            store.setValue(key, pending.isEmpty() ? lassoCombo(spec.id)->currentData().toString() : pending);
            break;
        }
        }
    }
    for (size_t i = 0; i < 3; ++i)
        store.setValue(QString::fromLatin1(kLassoBandKeys[i]), bandPerSource_[i]);
}

// Works out the visibility of the page from the current values alone and changes no value, so it
// can be called at any time and as often as needed.
void ToolOptionsPanel::updateLassoPaintControls() {
    if (!lassoWidgets_[0])
        return;
    const bool a = lassoCheck(C::Advanced)->isChecked();
    const bool k = lassoCheck(C::StrokeOn)->isChecked();
    const bool rays = lassoCheck(C::FanRays)->isChecked();
    const int fill = lassoCombo(C::Fill)->currentData().toInt();
    const int source = fanSourceIndex();
    // Fill 1 uses a texture, and fill 2 does so unless its source is 0. With fill 2 and source 0
    // the texture combo is hidden, yet the strength below stays, since it is shown for any fan.
    const bool texture = fill == 1 || (fill == 2 && source != 0);
    const bool fan = fill == 2;
    const int clear = lassoCombo(C::Clear)->currentData().toInt();
    const bool bevel = lassoSlider(C::Bevel)->value() > 0;
    const bool pressure = lassoCombo(C::Pressure)->currentData().toInt() != 0;
    const bool jitter = lassoSpin(C::FillHue)->value() > 0 || lassoSlider(C::FillShade)->value() > 0;

    auto show = [this](C id, bool on) {
        const size_t i = size_t(id);
        // Caption and value label go with their control, or a hidden slider would leave its text
        // behind. The casts give the list a single element type.
        for (QWidget* w : {lassoWidgets_[i], static_cast<QWidget*>(lassoCaptions_[i]),
                           static_cast<QWidget*>(lassoValueLabels_[i])})
            if (w)
                w->setVisible(on);
    };
    show(C::StrokeWidth, k);
    show(C::Opacity, a);
    show(C::Soften, a && !k);
    show(C::Texture, texture);
    show(C::Strength, fill == 1 || fan);
    show(C::Placement, fill == 1);
    for (const C id : {C::Scale, C::OffsetX, C::OffsetY, C::Rotate})
        show(id, a && fill == 1);
    show(C::Blend, a && texture);
    show(C::Clear, a && texture);
    show(C::ClearAmount, a && texture && clear != 0);
    show(C::Mask, a && texture && (clear == 3 || clear == 4));
    for (const C id : {C::FillHue, C::FillShade, C::FillShapeHue})
        show(id, a && !fan);
    show(C::FillPatch, a && !fan && jitter);
    for (const C id : {C::FanSource, C::Band, C::FanBreakup, C::FanHue, C::FanValue, C::FanStreak})
        show(id, fan);
    show(C::FanDensity, fan && source == 0);
    show(C::FanJitter, a && fan && source == 0);
    show(C::FanWobble, a && fan);
    show(C::FanRays, a && fan);
    show(C::FanPivot, fan && !rays);
    show(C::FanSlice, fan && source == 1);
    show(C::FanRepeat, fan && source == 2);
    show(C::Pickup, a);
    show(C::Mode, a);
    show(C::Bevel, a);
    for (const C id : {C::BevelSize, C::Profile, C::Light})
        show(id, a && bevel);
    show(C::Pressure, a);
    show(C::PressureAmount, a && pressure);
    show(C::PressureFloor, a && pressure);
    show(C::Outline, a);

    for (QFrame* frame : lassoGroups_) {
        bool any = false;
        QLayout* layout = frame->layout();
        for (int i = 0; layout && i < layout->count() && !any; ++i) {
            QWidget* w = layout->itemAt(i)->widget();
            // isHidden() looks at the widget's own state, while isVisible() is false whenever a
            // parent is hidden. With the latter, a frame once hidden could never come back, and a
            // page not on display would lose all its groups.
            any = w && !w->isHidden();
        }
        frame->setVisible(any);
    }
    fitToContents();
}

// Takes over a whole record with the widgets silent, so that it ends in one save and one signal
// instead of one for each control. With keepBandForSource the record's band is ignored in favour
// of the remembered one. Without resetMissingTextures an empty texture id leaves the present
// texture alone.
void ToolOptionsPanel::setLassoPaintSettings(const LassoPaintSettings& s, bool keepBandForSource,
                                             bool resetMissingTextures) {
    if (!lassoWidgets_[0])
        return;
    std::array<bool, kLassoControlCount> wasBlocked{};
    // The earlier state is kept and put back at the end, so a block set by a caller is not lifted
    // here.
    for (size_t i = 0; i < lassoWidgets_.size(); ++i)
        wasBlocked[i] = lassoWidgets_[i]->blockSignals(true);

    writeLassoControls([this](C id) { return lassoWidgets_[size_t(id)]; }, s, false);

    QSpinBox* band = lassoSpin(C::Band);
    // Read after the record is written, because the record may have changed the source.
    const size_t source = size_t(fanSourceIndex());
    if (keepBandForSource) {
        band->setValue(bandPerSource_[source]);
    } else {
        band->setValue(rounded(s.fanScale));
        // The band handler is silent here, so its bookkeeping is done by hand. The value is read
        // back from the spin, which may have clamped it.
        bandPerSource_[source] = band->value();
    }

    // An id the combo does not hold yet stays pending, for the next refill from the library.
    auto applyTexture = [&](C id, const std::string& uuid, QString& pending) {
        QComboBox* combo = lassoCombo(id);
        if (!uuid.empty()) {
            const QString text = QString::fromStdString(uuid);
            const int row = combo->findData(text);
            if (row >= 0)
                combo->setCurrentIndex(row);
            pending = text;
        } else if (resetMissingTextures) {
            combo->setCurrentIndex(0);
            pending.clear();
        }
    };
    applyTexture(C::Texture, s.textureUuid, pendingTextureId_);
    applyTexture(C::Mask, s.alphaTextureUuid, pendingMaskTextureId_);

    // The labels missed the silent changes as well. The cast holds because addLassoControl makes
    // value labels for sliders only.
    for (size_t i = 0; i < lassoWidgets_.size(); ++i)
        if (lassoValueLabels_[i])
            lassoValueLabels_[i]->setText(percentText(static_cast<QSlider*>(lassoWidgets_[i])->value()));

    for (size_t i = 0; i < lassoWidgets_.size(); ++i)
        lassoWidgets_[i]->blockSignals(wasBlocked[i]);
    updateLassoPaintControls();
    saveLassoPaintSettings();
    emit lassoPaintSettingsChanged();
}

// With null the combos list only "(none)", and the pending ids go on waiting.
void ToolOptionsPanel::setTextureLibrary(TextureLibrary* library) {
    textureLibrary_ = library;
    refillTextureCombos();
}

void ToolOptionsPanel::refillTextureCombos() {
    fillTextureCombo(lassoCombo(C::Texture), pendingTextureId_);
    fillTextureCombo(lassoCombo(C::Mask), pendingMaskTextureId_);
}

// Rebuilds the list and finds the selection again by id, since rows can shift when the library
// changes.
void ToolOptionsPanel::fillTextureCombo(QComboBox* combo, QString& pendingId) {
    if (!combo)
        return;
    QString keep = combo->currentData().toString();
    if (keep.isEmpty())
        keep = pendingId;
    // clear() resets the current row, which would otherwise run the change handler and save the
    // page while the combo is empty.
    const bool wasBlocked = combo->blockSignals(true);
    combo->clear();
    combo->addItem(QStringLiteral("(none)"), QString());
    if (textureLibrary_)
        for (const TexturePreset& entry : textureLibrary_->entries)
            combo->addItem(textureSwatchIcon(entry, 20), QString::fromStdString(entry.name),
                           QString::fromStdString(entry.id));
    // findData gives -1 for an id that is not in the list, and the max turns that into row 0,
    // "(none)".
    const int row = keep.isEmpty() ? 0 : combo->findData(keep);
    combo->setCurrentIndex(std::max(0, row));
    // The id read from the store waited for a library; once one has listed its textures, the
    // combo's own choice is what counts.
    if (textureLibrary_ && !pendingId.isNull())
        pendingId.clear();
    combo->blockSignals(wasBlocked);
}

std::shared_ptr<const TextureAsset> ToolOptionsPanel::comboTexture(const QComboBox* combo) const {
    if (!textureLibrary_ || !combo)
        return nullptr;
    const std::string id = combo->currentData().toString().toStdString();
    if (id.empty())
        return nullptr;
    // The load comes before the lookup, so that the entry can have its asset by the time it is
    // read. Null is returned for no choice, an unknown id and an asset that is still missing, so
    // callers must expect it.
    textureLibrary_->ensureLoadedById(id);
    const TexturePreset* entry = textureLibrary_->find(id);
    if (!entry || !entry->asset)
        return nullptr;
    return entry->asset;
}

std::shared_ptr<const TextureAsset> ToolOptionsPanel::lassoPaintTexture(bool mask) const {
    return comboTexture(lassoCombo(mask ? C::Mask : C::Texture));
}

// Goes through setValue without blocking, so an overlay lane has the same effect as a move by
// hand: label, save and signal. A value that rounds to the current one does nothing.
void ToolOptionsPanel::setLassoControlValue(int index, float value) {
    if (index < 0 || index >= 12 || !lassoWidgets_[0])
        return;
    // Each entry of the lane table must be a slider or a spin box, because whatever is not a
    // slider is used as a spin without a test. The 12 above is the length of that table.
    const C id = kLaneControls[index];
    if (QSlider* slider = lassoSlider(id))
        slider->setValue(roundedPercent(value));
    else if (id == C::Scale)
        lassoSpin(id)->setValue(roundedPercent(value));
    else
        lassoSpin(id)->setValue(rounded(value));
}

} // namespace vesk
