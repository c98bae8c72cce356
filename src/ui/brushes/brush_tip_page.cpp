// The "Tip" page: brush type, tip kind and shape, size, opacity, flow and hardness with their
// minimums, the shape of the dab, build-up and wet edges, the stroke blend mode, the per-brush
// limits, the Alt-drag attribute, spacing, smoothing and the textured tip's strength.
#include "core/blend_mode.h"
#include "settings/app_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/library/library_picker_button.h"
#include "ui/widgets/blend_mode_picker.h"
#include "ui/widgets/section_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

// Builds the tip controls, reacts to their changes and applies locks imposed from outside the
// page. buildTipPage must run before connectTipPage, which uses the created widgets without
// checking them. A handler first brings dependent rows into line and then emits settingsChanged.
// The small update methods derive enabled or visible states from the current controls and change
// no brush value, so the build, the handlers and setRestrictions can call them repeatedly.
// setRestrictions forces values and locks rows, and its stored hard-round flag also feeds the
// stamp rules.
constexpr int kOneCoat = int(BlendMode::OneCoat);

// A value row's tooltip belongs to the whole row: its caption, slider and spin box.
void setRowToolTip(QDoubleSpinBox* spin, const QString& text) {
    // The row's other widgets are found through properties stored on the spin box. A row without
    // one of them yields a null pointer and is skipped.
    spin->setToolTip(text);
    for (const char* name : {"_buddy_label", "_buddy_slider"})
        if (auto* widget = qobject_cast<QWidget*>(spin->property(name).value<QObject*>()))
            widget->setToolTip(text);
}

// The row joins the page before it is returned, so widgets that callers add later get their parent
// at once. The minimum caption width lines up the start of the rows.
QHBoxLayout* addCheckRow(QBoxLayout* page, const QString& label) {
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(label);
    caption->setMinimumWidth(70);
    row->addWidget(caption);
    page->addLayout(row);
    return row;
}

// Unlike the texture page's helper, this one sets no starting state: boxes begin unticked, and a
// caller wanting otherwise must tick the box before connectTipPage runs.
QCheckBox* addCheck(QHBoxLayout* row, const QString& text, const QString& toolTip) {
    auto* check = new QCheckBox(text);
    check->setToolTip(toolTip);
    row->addWidget(check);
    return check;
}

} // namespace

// Sets up widgets and defaults only; apart from the button that opens the Stamps panel, it says
// nothing about what a change does. That is left to connectTipPage, so defaults can be set here
// freely.
void BrushPanel::buildTipPage(QVBoxLayout* page) {
    TipControls& t = tip_;

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("Type:")));
    t.type = new QComboBox;
    // The index is cast straight to BrushType when the box changes, so the entries must stay in
    // the order of that enum.
    t.type->addItems({QStringLiteral("Brush"), QStringLiteral("Eraser"), QStringLiteral("Smudge")});
    t.type->setToolTip(QStringLiteral(
        "Brush - paints normally.\nEraser - selecting this brush turns eraser mode on (clears to "
        "transparent).\nSmudge - a smudgy brush thing; choosing it bumps Blending to full if it was "
        "zero.\nSaved with the preset; the E and N shortcuts recall your last eraser / smudge."));
    typeRow->addWidget(t.type);
    page->addLayout(typeRow);

    auto* tipRow = new QHBoxLayout;
    tipRow->addWidget(new QLabel(QStringLiteral("Tip:")));
    t.tip = new QComboBox;
    // Other methods test these positions by number: 0 and 1 are the drawn tips with a falloff, 2
    // and 3 the ones that use a stamp, and a forced hard round selects 0. Inserting an entry would
    // shift all of those tests.
    t.tip->addItems({QStringLiteral("Round"), QStringLiteral("Square"), QStringLiteral("Stamp"),
                     QStringLiteral("Textured")});
    tipRow->addWidget(t.tip);
    page->addLayout(tipRow);

    auto* stampRow = new QHBoxLayout;
    stampRow->setSpacing(4);
    t.stampLabel = new QLabel(QStringLiteral("Stamp:"));
    t.stampLabel->setMinimumWidth(70);
    t.stampButton = new LibraryPickerButton;
    t.stampButton->setToolTip(QStringLiteral("Pick the tip shape this brush stamps with"));
    t.manageStamps = new QPushButton(QStringLiteral("..."));
    t.manageStamps->setFixedWidth(28);
    t.manageStamps->setToolTip(QStringLiteral("Show the Stamps panel"));
    stampRow->addWidget(t.stampLabel);
    stampRow->addWidget(t.stampButton, 1);
    stampRow->addWidget(t.manageStamps);
    page->addLayout(stampRow);

    t.size = addValueRow(page, QStringLiteral("Size:"), 1, 3000, 250, 0, 10);
    t.sizeMin = addValueRow(page, QStringLiteral("Size Min %:"), 0, 100, 40, 0, 5);
    t.opacity = addValueRow(page, QStringLiteral("Opacity:"), 0, 1, 1.0, 2, 0.05);
    setRowToolTip(t.opacity,
                  QStringLiteral("Stroke opacity - the most the stroke can build to. Flow controls "
                                 "per-dab build-up beneath it."));
    t.opacityMin = addValueRow(page, QStringLiteral("Opacity Min:"), 0, 1, 0, 2, 0.05);
    setRowToolTip(t.opacityMin,
                  QStringLiteral("Minimum opacity when pressure is at zero or Opacity Jitter rolls "
                                 "all the way down."));
    t.flow = addValueRow(page, QStringLiteral("Flow:"), 0, 1, 1.0, 2, 0.05);
    t.flowMin = addValueRow(page, QStringLiteral("Flow Min:"), 0, 1, 0, 2, 0.05);
    setRowToolTip(
        t.flowMin,
        QStringLiteral("Minimum flow when pressure is at zero or Flow Jitter rolls all the way down."));
    t.hardness = addValueRow(page, QStringLiteral("Hardness:"), 0, 1, 0.8, 2, 0.05);
    setRowToolTip(t.hardness,
                  QStringLiteral("Radius of the flat, fully-opaque core. Everything outside it is the "
                                 "falloff ramp - at 0 the ramp runs the whole tip."));

    // Created ahead of the Falloff row because it is passed to that row as an extra widget instead
    // of getting a row of its own.
    t.dither = new QCheckBox(QStringLiteral("Dither"));
    t.dither->setToolTip(
        QStringLiteral("Big soft brushes can leave faint rings in the fade. Dither breaks those "
                       "rings up into a fine grain instead"));
    t.falloff = addValueRow(page, QStringLiteral("Falloff:"), 0, 100, 0, 0, 5, t.dither);
    setRowToolTip(t.falloff,
                  QStringLiteral("How the brush fades out towards its edge.\n0 - an even fade from the "
                                 "middle out, 100 - airbrush"));
    t.roundness = addValueRow(page, QStringLiteral("Roundness:"), 1, 100, 100, 0, 5);
    setRowToolTip(
        t.roundness,
        QStringLiteral("Squashes a round thing into a squashed round thing.  useful for thing palette "
                       "knife kind of brushes, especially when used with any angular  controls."));

    QHBoxLayout* flipRow = addCheckRow(page, QStringLiteral("Flip:"));
    t.flipX = addCheck(flipRow, QStringLiteral("X"), QStringLiteral("Mirror the tip left to right"));
    t.flipY = addCheck(flipRow, QStringLiteral("Y"), QStringLiteral("Mirror the tip top to bottom"));
    flipRow->addStretch();

    QHBoxLayout* buildRow = addCheckRow(page, QStringLiteral("Build Up:"));
    t.buildUp =
        addCheck(buildRow, QStringLiteral("On"),
                 QStringLiteral("Paint will  keep building up while the pen is held in one place.\nFlow "
                                "sets how fast it builds, and it stops at the brush's opacity setting"));
    t.noise =
        addCheck(buildRow, QStringLiteral("Noise"),
                 QStringLiteral("Roughen the soft edge of the tip.  Won't affect on a fully hard tip without "
                                "soft edges!"));
    t.wetEdges = addCheck(
        buildRow, QStringLiteral("Wet Edges"),
        QStringLiteral("Watercolour style edges - very simple lower opacity fill with opaque edges"));
    buildRow->addStretch();

    // The default is written as a fraction of 255 turned into a percentage: 150 / 255 * 100 is
    // about 58.8.
    t.wetFill = addValueRow(page, QStringLiteral("Wet Fill:"), 0, 100, 150.0 / 255.0 * 100.0, 1, 1);
    setRowToolTip(t.wetFill, QStringLiteral("How much paint is left in the MIDDLE of the stroke"));
    // Measured relative to the brush radius, so the range may pass 100: at 150 the edge is one and
    // a half radii wide.
    t.wetEdgeSize = addValueRow(page, QStringLiteral("Wet Edge Size:"), 5, 150, 50, 0, 5);
    setRowToolTip(t.wetEdgeSize, QStringLiteral("How wide the edge is, as a % of brush radius"));

    auto* blendRow = new QHBoxLayout;
    auto* blendLabel = new QLabel(QStringLiteral("Blend:"));
    blendLabel->setMinimumWidth(70);
    t.blend = new QComboBox;
    const QString blendTip = QStringLiteral("How the whole stroke blends onto the layer");
    blendLabel->setToolTip(blendTip);
    t.blend->setToolTip(blendTip);
    ui::populateBlendModeCombo(t.blend, QStringLiteral("Stroke"), {BlendMode::OneCoat});
    // The entry is looked up by the mode attached to it, not by position, so the order and
    // grouping of the list can change without moving the default.
    ui::selectComboItemByData(t.blend, BlendMode::Normal);
    blendRow->addWidget(blendLabel);
    blendRow->addWidget(t.blend, 1);
    page->addLayout(blendRow);

    t.oneCoatHint = new QLabel(QStringLiteral("One Coat paints only where the layer isn't already solid."));
    t.oneCoatHint->setWordWrap(true);
    t.oneCoatHint->setStyleSheet(QStringLiteral("color: #999999;"));
    page->addWidget(t.oneCoatHint);
    // The last argument receives the widget that holds the entire row. updateOneCoatRows needs it
    // to hide caption, slider and spin box together.
    t.coatStrength =
        addValueRow(page, QStringLiteral("Coat Strength:"), 0, 100, 80, 0, 5, nullptr, &t.coatStrengthRow);
    setRowToolTip(t.coatStrength,
                  QStringLiteral("How much underlying opacity is handled by this blendmode.\nLower "
                                 "values may leave a trail of  soft edges behind still."));

    t.limits = new QGroupBox(QStringLiteral("Limits"));
    t.limits->setToolTip(
        QStringLiteral("Per-brush clamps on size, opacity, flow and hardness. When enabled, the "
                       "matching slider only goes between min and max, and the same range is "
                       "honoured by [/] and Alt-drag."));
    auto* limitsLayout = new QVBoxLayout(t.limits);
    limitsLayout->setContentsMargins(6, 4, 6, 4);
    limitsLayout->setSpacing(2);
    // Rows are stored under their limit's index, not in order of creation. Each row spans the same
    // range as the value row it limits, for example 1 to 3000 for Size.
    limitRows_[SizeLimit] = addLimitRow(limitsLayout, QStringLiteral("Size"), 1, 3000, 0, 12, 18);
    limitRows_[OpacityLimit] = addLimitRow(limitsLayout, QStringLiteral("Opacity"), 0, 1, 2, 0.1, 1.0);
    limitRows_[FlowLimit] = addLimitRow(limitsLayout, QStringLiteral("Flow"), 0, 1, 2, 0.1, 1.0);
    limitRows_[HardnessLimit] = addLimitRow(limitsLayout, QStringLiteral("Hardness"), 0, 1, 2, 0.5, 1.0);
    page->addWidget(t.limits);

    QHBoxLayout* altRow = addCheckRow(page, QStringLiteral("Alt-drag (Y):"));
    altDragCombo_ = new QComboBox;
    altDragCombo_->addItems({QStringLiteral("None"), QStringLiteral("Opacity"), QStringLiteral("Flow"),
                             QStringLiteral("Hardness")});
    altDragCombo_->setToolTip(QStringLiteral("Which attribute Alt+Right-drag up/down changes for this brush. "
                                             "Left/right always changes size."));
    // The application default is clamped to the four entries, so a stored 7 would select 3,
    // Hardness, instead of leaving the box empty.
    altDragCombo_->setCurrentIndex(std::clamp(AppSettings::instance().defaultDragAxisAttribute(), 0, 3));
    altRow->addWidget(altDragCombo_, 1);
    altDragLimit_ =
        addCheck(altRow, QStringLiteral("limit"),
                 QStringLiteral("Limit Alt-drag opacity and flow to 5%-100% (hardness is unaffected). "
                                "Stops an accidental drag turning the brush near-invisible."));
    // Ticked during the build, before the box is connected, so the default is not reported as an
    // edit.
    altDragLimit_->setChecked(true);

    // The lower bound keeps the spacing above zero, so this row cannot ask for dabs with no
    // distance between them.
    t.spacing = addValueRow(page, QStringLiteral("Spacing:"), 0.01, 1, 0.02, 2, 0.01);
    t.smoothing = addValueRow(page, QStringLiteral("Smoothing:"), 0, 0.95, 0.05, 2, 0.05);

    page->addSpacing(4);
    page->addWidget(ui::makeSectionLabel(QStringLiteral("Tip & Texture")));
    t.texStrength =
        addCurvedValueRow(page, QStringLiteral("Tex Strength:"), 0, 1, 0.5, 2, 0.05, QString(),
                          QStringLiteral("How much the stamp texture modulates paint brightness.\nOnly "
                                         "active for Textured brush tips."),
                          1.0);
    page->addStretch();

    // The states the defaults call for, set before any reaction is connected so that the
    // build counts as no edit.
    updateTipShapeControls();
    // At the defaults this greys both wet rows, as Wet Edges starts unticked, and the next call
    // hides the One Coat hint and strength, as Blend starts at Normal. Falloff needs no call: the
    // starting tip is Round, for which a fresh row is already live.
    updateWetEdgeRows();
    updateOneCoatRows();
}

// Run once, after the build: running it again would connect every handler twice and double each
// signal. Handlers that change dependent rows do so before they emit, while controls without
// dependents are tied directly to settingsChanged.
void BrushPanel::connectTipPage() {
    TipControls& t = tip_;
    connect(t.type, &QComboBox::currentIndexChanged, this, [this](int type) {
        // Only a choice made outside preset loading raises Blending. A smudge preset saved with a
        // Blending of 0 therefore keeps its 0; the two signals at the end are sent either way.
        if (!applyingPreset_ && type == int(BrushType::Smudge)) {
            brushpage::BlendValues blend = blendValues();
            // A small tolerance stands in for an exact comparison with zero: 0.00005 counts as
            // zero and is raised to 1.0, while a deliberate 0.01 is left alone.
            if (blend.blending <= 0.0001) {
                // If the Blending row exists, the value goes in through its spin box, so its
                // slider and listeners follow. Otherwise the value is written through the panel's
                // blend values and reported by hand.
                if (blend_.blending) {
                    blend_.blending->setValue(1.0);
                } else {
                    // The row would have reported its own change.
                    blend.blending = 1.0;
                    writeBlendValues(blend);
                    emit settingsChanged();
                }
            }
        }
        emit settingsChanged();
        // Sent after settingsChanged, so by the time listeners hear of the new type, the settings
        // change, including any raised Blending, has already been announced.
        emit brushTypeChanged(BrushType(type));
    });
    connect(t.tip, &QComboBox::currentIndexChanged, this, [this] {
        // The tip decides both whether Falloff applies and whether a stamp can be picked, so both
        // rules run on each change.
        updateFalloffRow();
        updateTipShapeControls();
        emit settingsChanged();
    });
    connect(t.wetEdges, &QCheckBox::toggled, this, [this] {
        updateWetEdgeRows();
        emit settingsChanged();
    });
    connect(t.blend, &QComboBox::currentIndexChanged, this, [this] {
        updateOneCoatRows();
        emit settingsChanged();
    });
    connect(altDragCombo_, &QComboBox::currentIndexChanged, this, &BrushPanel::settingsChanged);
    for (QCheckBox* check : {altDragLimit_, t.dither, t.flipX, t.flipY, t.buildUp, t.noise})
        connect(check, &QCheckBox::toggled, this, &BrushPanel::settingsChanged);
    // The panel only passes the click on as a request; showing the stamps is left to whoever
    // listens.
    connect(t.manageStamps, &QPushButton::clicked, this, &BrushPanel::manageStampsRequested);
}

// A locked row is locked whole: its slider and reset button would change the value as well.
void BrushPanel::setRestrictions(bool hardRound, bool fullFlow, bool sizeLocked) {
    const TipControls& t = tip_;
    // Marks the changes below as not made by the user. The flag is lowered only on the last line,
    // so an early return would leave it raised, and choosing Smudge would then no longer raise
    // Blending.
    applyingPreset_ = true;
    // Stored before updateTipShapeControls is called, because that method reads it to decide
    // whether the stamp controls may be used.
    forceHardRound_ = hardRound;
    if (t.tip)
        t.tip->setEnabled(!hardRound);
    if (presetScroll_)
        presetScroll_->setEnabled(!hardRound);
    if (hardRound && t.tip && t.hardness) {
        {
            // Without the blockers, setting the tip would emit settingsChanged while the hardness
            // still had its old value. The inner braces end the blocking before the slider is
            // synchronised.
            const QSignalBlocker blockTip(t.tip);
            const QSignalBlocker blockHardness(t.hardness);
            t.tip->setCurrentIndex(0);
            t.hardness->setValue(1.0);
        }
        // The blocked signals would have moved the slider and refreshed Falloff, so both are done
        // by hand. Falloff comes back to life here if the previous tip was a stamp.
        syncBuddySlider(t.hardness);
        updateFalloffRow();
    }
    // Runs whether the lock is set or lifted, since lifting it must make the stamp controls usable
    // again. Lifting only unlocks: the tip stays Round and the hardness stays at 1.0.
    updateTipShapeControls();
    // The one report for the forced tip and hardness together. Lifting the lock changes neither
    // value, so nothing is sent for it.
    if (hardRound)
        emit settingsChanged();

    forceFullFlow_ = fullFlow;
    // Not blocked, so the row's slider follows by itself. A flow that is already at 1.0 causes no
    // signal, because the spin box reports only real changes.
    if (fullFlow && t.flow)
        t.flow->setValue(1.0);
    // Comes after the value is set and runs in both directions, so lifting the restriction frees
    // the row while leaving the flow at 1.0.
    setRowEnabled(t.flow, !fullFlow);

    lockSize_ = sizeLocked;
    // Size is locked at whatever value it has; unlike the other two restrictions, this one forces
    // no number. The minimum is locked with it because it affects the painted size too.
    setRowEnabled(t.size, !sizeLocked);
    setRowEnabled(t.sizeMin, !sizeLocked);
    applyingPreset_ = false;
}

// The fade from core to edge is a parameter of the drawn tips only; a tip shape carries its
// own edge.
void BrushPanel::updateFalloffRow() {
    // Without a Tip box the tip counts as Round, which leaves Falloff live. Stamp and Textured, at
    // 2 and 3, grey it.
    const int tip = tip_.tip ? tip_.tip->currentIndex() : 0;
    setRowEnabled(tip_.falloff, tip == 0 || tip == 1);
}

void BrushPanel::updateTipShapeControls() {
    const int tip = tip_.tip ? tip_.tip->currentIndex() : 0;
    // Picking a stamp needs both a tip that uses one and no forced hard round. The flag is checked
    // separately from the index, so the result does not depend on the box having been moved to
    // Round first.
    const bool stamps = (tip == 2 || tip == 3) && !forceHardRound_;
    if (tip_.stampLabel)
        tip_.stampLabel->setEnabled(stamps);
    if (tip_.stampButton)
        tip_.stampButton->setEnabled(stamps);
    // Follows the restriction only: the Stamps panel can still be opened while a Round or Square
    // tip is selected.
    if (tip_.manageStamps)
        tip_.manageStamps->setEnabled(!forceHardRound_);
}

// The wet rows keep their values while Wet Edges is off; only their editors go grey.
void BrushPanel::updateWetEdgeRows() {
    const bool on = tip_.wetEdges && tip_.wetEdges->isChecked();
    setSpinAndSliderEnabled(tip_.wetFill, on);
    setSpinAndSliderEnabled(tip_.wetEdgeSize, on);
}

void BrushPanel::updateOneCoatRows() {
    // The rows are hidden instead of greyed, as they concern this one blend mode. Hiding does not
    // touch the value, so a strength of 60 is still there when One Coat is chosen again.
    const bool oneCoat = currentBlendModeOf(tip_.blend) == kOneCoat;
    if (tip_.oneCoatHint)
        tip_.oneCoatHint->setVisible(oneCoat);
    if (tip_.coatStrengthRow)
        tip_.coatStrengthRow->setVisible(oneCoat);
}

} // namespace vesk
