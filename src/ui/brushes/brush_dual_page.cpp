// The "Dual Brush" page: a second tip laid along the stroke whose coverage carves or textures
// every primary dab. The second tip's size is remembered against the brush size it was set
// at, so it can follow the brush; the "Scale With Brush" tooltip says what that comes to now.
#include "brush/stamp_texture.h"
#include "ui/brushes/brush_panel.h"
#include "ui/library/library_picker_button.h"
#include "ui/widgets/bar_flow_layout.h"
#include "ui/widgets/section_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

// Builds the page and keeps its state in two places: the controls in dual_, and the members
// dualTipOwnSize_, dualStamp_ and dualStampPath_ for what no control shows. A change to the on
// switch or tip type passes through updateDualControlsEnabled, which also refreshes the tooltip;
// size, spacing and brush size changes refresh the tooltip alone. writeDualPage and
// dualBrushFromControls are the two halves of a round trip with the stored record, and must scale
// and map the same fields in opposite directions.
constexpr float kPercent = 100.0f;
// Must match the position of "Sampled" in the tip type combo, since rows are compared with it and
// translated to DualTipType through it.
constexpr int kSampledRow = 1;

// Takes any QLayout, so it serves both the plain rows and the wrapping one. The initial state is
// set before the caller can connect anything, so it triggers no reaction.
QCheckBox* addCheck(QLayout* row, const QString& text, const QString& toolTip, bool on = false) {
    auto* check = new QCheckBox(text);
    check->setToolTip(toolTip);
    check->setChecked(on);
    row->addWidget(check);
    return check;
}

QHBoxLayout* addRow(QVBoxLayout* page) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    page->addLayout(row);
    return row;
}

} // namespace

// Should run after the tip page has created tip_.size; otherwise the connection that follows the
// brush size is skipped and the tooltip goes stale when the brush is resized.
void BrushPanel::buildDualPage(QVBoxLayout* page) {
    DualControls& d = dual_;
    page->addSpacing(4);
    page->addWidget(ui::makeSectionLabel(QStringLiteral("Dual Brush")));

    QHBoxLayout* onRow = addRow(page);
    d.on = addCheck(
        onRow, QStringLiteral("On"),
        QStringLiteral("Enable the dual brush (a second tip textures the primary).\nRuns on the CPU atm, "
                       "so large dual brushes lose GPU acceleration. WIP."));
    d.tipType = new QComboBox;
    d.tipType->addItems({QStringLiteral("Round"), QStringLiteral("Sampled")});
    d.tipType->setToolTip(QStringLiteral(
        "Round: a soft computed second tip (use Hardness).\nSampled: a stored shape - pick one below."));
    onRow->addWidget(d.tipType, 1);
    d.load = new QPushButton(QStringLiteral("Load..."));
    d.load->setToolTip(QStringLiteral("Add an image to the library and use it as the second tip"));
    onRow->addWidget(d.load);

    QHBoxLayout* pickerRow = addRow(page);
    pickerRow->addSpacing(72);
    d.picker = new LibraryPickerButton;
    d.picker->setToolTip(QStringLiteral("Pick the shape the second tip stamps with"));
    pickerRow->addWidget(d.picker, 1);

    QHBoxLayout* modeRow = addRow(page);
    auto* modeLabel = new QLabel(QStringLiteral("Mode:"));
    modeLabel->setMinimumWidth(70);
    d.mode = new QComboBox;
    // Rows are used as TextureMode numbers when the page is written and read, so the names must be
    // in the order of that enum.
    d.mode->addItems(brushpage::textureModeNames());
    d.mode->setToolTip(
        QStringLiteral("How the second tip combines with the primary. Multiply (the\ndefault) carves "
                       "the second tip's grain out of the primary dab."));
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(d.mode);

    d.size = addCurvedValueRow(
        page, QStringLiteral("Size:"), 1, 500, 20, 0, 1, QStringLiteral("px"),
        QStringLiteral("Second tip diameter.\nWith Scale With Brush on it grows and shrinks "
                       "with the brush"),
        1.0);

    QHBoxLayout* scaleRow = addRow(page);
    auto* spacer = new QLabel;
    spacer->setMinimumWidth(70);
    scaleRow->addWidget(spacer);
    // The tooltip is left empty because updateDualScaleTooltip composes it, first at the end of
    // this method.
    d.scaleWithBrush = addCheck(scaleRow, QStringLiteral("Scale With Brush"), QString(), true);
    scaleRow->addStretch();

    d.hardness = addCurvedValueRow(
        page, QStringLiteral("Hardness:"), 0, 1, 0.8, 2, 0.05, QString(),
        QStringLiteral("Softness of the round second tip (ignored for a sampled tip)."), 1.0);
    d.spacing =
        addCurvedValueRow(page, QStringLiteral("Spacing:"), 1, 400, 25, 0, 5, QStringLiteral("%"),
                          QStringLiteral("Step between second-tip stamps along the stroke, as a percent of\n"
                                         "the second tip's width.  Independent of the main stamp's spacing."),
                          1.0);
    d.scatter = addCurvedValueRow(page, QStringLiteral("Scatter:"), 0, 100, 0, 0, 5, QStringLiteral("%"),
                                  QStringLiteral("Jitter each stamp"), 1.0);

    QHBoxLayout* countRow = addRow(page);
    auto* countLabel = new QLabel(QStringLiteral("Count:"));
    countLabel->setMinimumWidth(70);
    d.count = new QSpinBox;
    // The same bounds are applied in writeDualPage, so a stored count always fits the box.
    d.count->setRange(1, 16);
    d.count->setSingleStep(1);
    d.count->setValue(1);
    d.count->setToolTip(QStringLiteral("How many second-tip stamps to drop per grid cell"));
    d.countSlider = makeIntSlider(d.count);
    countRow->addWidget(countLabel);
    countRow->addWidget(d.countSlider);
    countRow->addWidget(d.count);
    // The three switches wrap under one another when the dock is narrow.
    auto* countChecks = new QWidget;
    ui::makeBarFlowLayout(countChecks, 4);
    countRow->addWidget(countChecks, 1);
    d.bothAxes = addCheck(countChecks->layout(), QStringLiteral("Both Axes"),
                          QStringLiteral("Scatters all over instead of just perpendicular with the stroke"));
    d.cells = addCheck(
        countChecks->layout(), QStringLiteral("Cells"),
        QStringLiteral("Make overlapping dualbrush stamps build up the strongest close to pen instead "
                       "of\nbuilding up, can make a cool effect"));
    d.randomAngle =
        addCheck(countChecks->layout(), QStringLiteral("Random Angle"),
                 QStringLiteral("Spin every dualbrush stamp by a random amount.\nOn for imported brush "
                                "sets, which always do this"));
    page->addStretch();

    connect(d.on, &QCheckBox::toggled, this, [this] {
        // The enabled states are settled before listeners hear of the change.
        updateDualControlsEnabled();
        emit settingsChanged();
    });
    connect(d.tipType, &QComboBox::currentIndexChanged, this, [this] {
        updateDualControlsEnabled();
        emit settingsChanged();
    });
    connect(d.load, &QPushButton::clicked, this, &BrushPanel::onLoadSecondTip);
    connect(d.scaleWithBrush, &QCheckBox::toggled, this, [this] {
        updateDualScaleTooltip();
        emit settingsChanged();
    });
    // The size just chosen belongs to the brush size in hand.
    connect(d.size, &QDoubleSpinBox::valueChanged, this, [this] {
        // With the second tip set to 20 px at a 40 px brush, 40 is remembered; an 80 px brush then
        // doubles the tip to 40 px. Choosing a new second size starts a new pairing with the
        // present brush.
        if (tip_.size)
            dualTipOwnSize_ = float(tip_.size->value());
        updateDualScaleTooltip();
    });
    connect(d.spacing, &QDoubleSpinBox::valueChanged, this, &BrushPanel::updateDualScaleTooltip);
    // A brush size change refreshes only the hint. The remembered size must stay put, as the ratio
    // between the two is what makes the second tip scale.
    if (tip_.size)
        connect(tip_.size, &QDoubleSpinBox::valueChanged, this, &BrushPanel::updateDualScaleTooltip);
    connect(d.mode, &QComboBox::currentIndexChanged, this, &BrushPanel::settingsChanged);
    connect(d.count, &QSpinBox::valueChanged, this, &BrushPanel::settingsChanged);
    for (QCheckBox* check : {d.bothAxes, d.cells, d.randomAngle})
        connect(check, &QCheckBox::toggled, this, &BrushPanel::settingsChanged);

    // Puts the new controls into the state that fits the initial values, and fills in the tooltip;
    // it needs all of them to exist by now.
    updateDualControlsEnabled();
}

// Decides which controls can be used from the on switch and the tip type. It also runs at the end
// of a preset load, where the signals that normally lead here were not relied on.
void BrushPanel::updateDualControlsEnabled() {
    const DualControls& d = dual_;
    // The switch is the first control buildDualPage creates, so a null here means the page has not
    // been built and the other pointers cannot be used either.
    if (!d.on)
        return;
    const bool on = d.on->isChecked();
    const bool sampled = d.tipType->currentIndex() == kSampledRow;
    for (QWidget* w : std::initializer_list<QWidget*>{d.tipType, d.mode, d.count, d.countSlider, d.bothAxes,
                                                      d.randomAngle, d.cells, d.scaleWithBrush})
        w->setEnabled(on);
    for (QDoubleSpinBox* spin : {d.size, d.spacing, d.scatter})
        setRowEnabled(spin, on);
    // Picker and Load serve the sampled tip, hardness the round one, so with the brush on exactly
    // one of the two groups is usable.
    d.picker->setEnabled(on && sampled);
    d.load->setEnabled(on && sampled);
    setRowEnabled(d.hardness, on && !sampled);
    updateDualScaleTooltip();
    syncStampButton(d.picker, dualStampPath_);
}

// Works out the size and step in effect and puts them into the tooltip of the checkbox. It changes
// no settings, so it can be called after any related change.
void BrushPanel::updateDualScaleTooltip() {
    const DualControls& d = dual_;
    if (!d.scaleWithBrush || !d.size || !d.spacing)
        return;
    const double s = d.size->value();
    const double brush = tip_.size ? tip_.size->value() : 0.0;
    // With no remembered size the present brush stands in for it, which makes the ratio 1 and
    // leaves the chosen size as it is.
    const double r = dualTipOwnSize_ > 0.0f ? double(dualTipOwnSize_) : brush;
    const bool scaling = d.scaleWithBrush->isChecked();
    // For example, 20 px chosen at brush 40 gives 80 / 40 * 20 = 40 px at brush 80. The checks for
    // zero prevent a division by zero and a tip of no size.
    const double size = scaling && r > 0.0 && brush > 0.0 ? brush / r * s : s;

    // The stroke engine's rule for the second tip's cell length, so the hint shows what paints.
    double aspect = 1.0;
    // Only a sampled tip with its image levels available has a shape to measure; in all other
    // cases the aspect stays 1.
    if (d.tipType && d.tipType->currentIndex() == kSampledRow && dualStamp_ && dualStamp_->hasLevels()) {
        const StampTexture& st = *dualStamp_;
        // A stamp that records no content extent is measured by its full size instead.
        const double w = st.contentWidth > 0 ? st.contentWidth : st.size;
        const double h = st.contentHeight > 0 ? st.contentHeight : st.size;
        if (std::max(w, h) > 0.0)
            aspect = std::min(w, h) / std::max(w, h);
    }
    // A 40 px tip with an aspect of 0.5 and 25 percent spacing steps 0.5 * 40 * 0.25 = 5 px. The
    // outer floor keeps the step at half a pixel or more: 1 px at 1 percent would otherwise give
    // 0.01.
    const double step =
        std::max(aspect * std::max(size, 1.0) * std::max(d.spacing->value() / 100.0, 0.01), 0.5);

    QString text = QStringLiteral("Scale the second tip with the brush size.");
    if (scaling && r > 0.0)
        text += QStringLiteral(
                    "worked out: %1 px at brush %2 px, so at the current\nbrush it paints %3 px with a "
                    "%4 px step.")
                    .arg(s, 0, 'f', 0)
                    .arg(r, 0, 'f', 0)
                    .arg(size, 0, 'f', 1)
                    .arg(step, 0, 'f', 1);
    else
        text += QStringLiteral("Fixed at %1 px no matter the primary brush scale,\nwith a %2 px step.")
                    .arg(size, 0, 'f', 0)
                    .arg(step, 0, 'f', 1);
    d.scaleWithBrush->setToolTip(text);
}

// Shows a stored second tip on the page. Enabled states, picker and tooltip are not refreshed
// here; applyPresetToControls does that afterwards through updateDualControlsEnabled, once the
// stamp members below are set.
void BrushPanel::writeDualPage(const DualBrushSettings& s) {
    brushpage::DualValues v;
    v.on = s.enabled;
    v.tipType = s.tipType == DualTipType::Sampled ? kSampledRow : 0;
    v.mode = std::clamp(int(s.mode), 0, brushpage::kLastTextureMode);
    v.size = s.size;
    v.scaleWithBrush = s.scaleWithBrush;
    v.hardness = s.hardness;
    // Spacing and scatter are fractions in the record and percentages on the page: 0.25 is shown
    // as 25.
    v.spacing = s.spacing * kPercent;
    v.scatter = s.scatter * kPercent;
    v.count = std::clamp(s.count, 1, 16);
    v.bothAxes = s.bothAxes;
    v.cells = s.cells;
    v.randomAngle = s.randomAngle;
    writeDualValues(v);
    // Must come after the values are written: a change of the size box that is not silenced
    // records the current brush size here, which would replace the stored reference.
    dualTipOwnSize_ = s.referenceSize;
    const DualControls& d = dual_;
    if (d.count && d.countSlider) {
        // Keeps the slider from answering with a change of its own while it is moved to the count.
        const QSignalBlocker block(d.countSlider);
        d.countSlider->setValue(d.count->value());
    }
    for (QDoubleSpinBox* spin : {d.size, d.hardness, d.spacing, d.scatter})
        syncBuddySlider(spin);
    dualStamp_ = s.stamp;
    dualStampPath_ = s.stampName;
}

// Reads the page into a record, undoing the scaling of writeDualPage, and adds the stamp and
// reference size from the members.
DualBrushSettings BrushPanel::dualBrushFromControls() const {
    const brushpage::DualValues v = dualValues();
    DualBrushSettings s;
    s.enabled = v.on;
    s.tipType = v.tipType == kSampledRow ? DualTipType::Sampled : DualTipType::Round;
    s.hardness = float(v.hardness);
    s.size = float(v.size);
    // Without a remembered size the current brush size is stored, so scaling starts at a ratio of
    // 1 from the brush in hand; 0 is left only when there is no size row either.
    s.referenceSize =
        dualTipOwnSize_ > 0.0f ? dualTipOwnSize_ : (tip_.size ? float(tip_.size->value()) : 0.0f);
    s.scaleWithBrush = v.scaleWithBrush;
    // Bounded before the cast, so an empty selection of -1 becomes mode 0 and not an invalid enum
    // value.
    s.mode = TextureMode(std::clamp(v.mode, 0, brushpage::kLastTextureMode));
    s.spacing = float(v.spacing) / kPercent;
    s.scatter = float(v.scatter) / kPercent;
    s.count = v.count;
    s.bothAxes = v.bothAxes;
    s.cells = v.cells;
    s.randomAngle = v.randomAngle;
    s.stamp = dualStamp_;
    s.stampName = dualStampPath_;
    return s;
}

} // namespace vesk
