/*
 * Shows the challenge restrictions as a checkable group and converts between the controls and a
 * LimitedMode record. setRestrictions fills the controls, toLimitedMode reads them back, and the
 * group's own check acts as the master switch for the result. The rows are also listed in rows_ in
 * display order, which lets makeFlowGroup move them into a flowing layout and hand the options to
 * another place in the window. The controls remain the widget's only copy of the choices.
 */
#include "ui/stats/limited_mode_widget.h"

#include "ui/widgets/bar_flow_layout.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The range comes first because a new spin box stops at 99: the default cap of 100 strokes would
// otherwise be cut to 99.
QSpinBox* makeSpin(int min, int max, int value, const QString& suffix, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(min, max);
    spin->setValue(value);
    spin->setSuffix(suffix);
    return spin;
}

} // namespace

LimitedModeWidget::LimitedModeWidget(QWidget* parent)
    : QGroupBox(QStringLiteral("Challenge Mode (optional)"), parent) {
    // While a checkable group box is unchecked, Qt disables its children, so the options start
    // greyed out until the group is ticked.
    setCheckable(true);
    setChecked(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 12, 8, 8);
    outer->setSpacing(4);
    options_ = new QWidget(this);
    auto* optionsLayout = new QVBoxLayout(options_);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->setSpacing(4);
    auto* hint =
        new QLabel(QStringLiteral("Pick restrictions for this painting. Once a stroke is laid, removing them "
                                  "requires solving a small task."),
                   options_);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #999; font-size: 10px;"));
    optionsLayout->addWidget(hint);
    // A container of its own for the rows lets makeFlowGroup swap their layout without touching
    // the hint above them.
    rowsContainer_ = new QWidget(options_);
    auto* rowsLayout = new QVBoxLayout(rowsContainer_);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(4);
    optionsLayout->addWidget(rowsContainer_);
    outer->addWidget(options_);

    QHBoxLayout* row = addRow();
    limitStrokes_ = new QCheckBox(QStringLiteral("Cap strokes:"));
    // Created without a parent; adding it to the row's layout gives it to the row widget, which
    // then owns it.
    strokeCap_ = makeSpin(1, 10000, 100, QStringLiteral(" strokes"), nullptr);
    row->addWidget(limitStrokes_);
    row->addWidget(strokeCap_, 1);

    row = addRow();
    limitTime_ = new QCheckBox(QStringLiteral("Time limit:"));
    minutes_ = makeSpin(1, 600, 20, QStringLiteral(" minutes"), nullptr);
    minutes_->setToolTip(
        QStringLiteral("Timer starts on your first stroke. When it runs out, the painting is frozen!"));
    row->addWidget(limitTime_);
    row->addWidget(minutes_, 1);

    blockUndo_ = addCheckRow(QStringLiteral("Block undo / redo"));
    blockLayers_ = addCheckRow(QStringLiteral("Block new layers"));
    blockSampler_ = addCheckRow(QStringLiteral("Block colour sampler (Alt+click)"));

    row = addRow();
    limitColours_ = new QCheckBox(QStringLiteral("Limited colours:"));
    paletteCount_ = makeSpin(1, 4, 3, QStringLiteral(" colours"), nullptr);
    fillBackground_ = new QCheckBox(QStringLiteral("fill BG?"));
    fillBackground_->setToolTip(QStringLiteral(
        "Fill canvas background with palette[1] (or default white if there's only one palette colour)."));
    row->addWidget(limitColours_);
    row->addWidget(paletteCount_);
    row->addWidget(fillBackground_);
    row->addStretch();

    blockFlip_ = addCheckRow(QStringLiteral("Block flip / mirror view"));
    blockPan_ = addCheckRow(QStringLiteral("Block pan canvas"));
    blockZoom_ = addCheckRow(QStringLiteral("Block zoom"));
    blockBrushChange_ = addCheckRow(QStringLiteral("Keep to hard round brush"));
    blockBrushResize_ = addCheckRow(QStringLiteral("Block resizing brush"));
    blockFlow_ = addCheckRow(QStringLiteral("Block flow below 100%"));

    row = addRow();
    exportOnDone_ = new QCheckBox(QStringLiteral("Export on done:"));
    exportOnDone_->setToolTip(
        QStringLiteral("When time runs out (or strokes are used up), automatically saves a transparent PNG"));
    // Starts at the user's Pictures folder, and setRestrictions keeps this text when a record
    // names no folder.
    exportDirectory_ = new QLineEdit(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    exportDirectory_->setPlaceholderText(QStringLiteral("Output folder..."));
    auto* browse = new QPushButton(QStringLiteral("..."));
    browse->setMaximumWidth(30);
    browse->setToolTip(QStringLiteral("Choose folder"));
    row->addWidget(exportOnDone_);
    row->addWidget(exportDirectory_, 1);
    row->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The current text is the starting folder for either prompt. An empty result means the
        // choice was cancelled and the field stays as it is.
        const QString start = exportDirectory_->text();
        const QString chosen =
            folderPrompt_ ? folderPrompt_(start)
                          : QFileDialog::getExistingDirectory(this, QStringLiteral("Choose Export Folder"),
                                                              start, QFileDialog::ShowDirsOnly);
        if (!chosen.isEmpty())
            exportDirectory_->setText(chosen);
    });
}

// Returns the layout for the caller to fill. Appending to rows_ matters as much as the layout: a
// row missing from that list would be left out by makeFlowGroup.
QHBoxLayout* LimitedModeWidget::addRow() {
    auto* row = new QWidget(rowsContainer_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    rows_.append(row);
    rowsContainer_->layout()->addWidget(row);
    return layout;
}

QCheckBox* LimitedModeWidget::addCheckRow(const QString& text) {
    auto* box = new QCheckBox(text, rowsContainer_);
    rows_.append(box);
    rowsContainer_->layout()->addWidget(box);
    return box;
}

// Ticks the group when the record holds a restriction. The inner controls are set even if the
// group ends up unchecked, so the numbers of the record are there when the user ticks it.
void LimitedModeWidget::setRestrictions(const LimitedMode& mode) {
    setChecked(mode.hasAnyRestriction());
    limitStrokes_->setChecked(mode.limitStrokes);
    strokeCap_->setValue(mode.strokeCap);
    limitTime_->setChecked(mode.limitTime);
    // Whole minutes only, rounded down and at least 1: 1230 seconds shows as 20 and is read back
    // as 1200, while 0 shows as 1.
    minutes_->setValue(std::max(1, mode.timeLimitSeconds / 60));
    blockUndo_->setChecked(mode.blockUndoRedo);
    blockLayers_->setChecked(mode.blockNewLayers);
    blockSampler_->setChecked(mode.blockColourSampler);
    limitColours_->setChecked(mode.limitColours);
    paletteCount_->setValue(std::clamp(mode.paletteCount, 1, 4));
    fillBackground_->setChecked(mode.fillBackground);
    blockFlip_->setChecked(mode.blockFlipView);
    blockPan_->setChecked(mode.blockPan);
    blockZoom_->setChecked(mode.blockZoom);
    blockBrushChange_->setChecked(mode.blockBrushChange);
    blockBrushResize_->setChecked(mode.blockBrushResize);
    blockFlow_->setChecked(mode.blockFlowBelow100);
    exportOnDone_->setChecked(mode.exportOnDone);
    if (!mode.exportDirectory.isEmpty())
        exportDirectory_->setText(mode.exportDirectory);
}

// Reads the controls into a fresh record. With limited colours on, each call draws a new random
// palette, so a caller should call once and keep the result.
LimitedMode LimitedModeWidget::toLimitedMode() const {
    LimitedMode mode;
    // An unticked group gives the default record, even if boxes inside it are still ticked.
    if (!isChecked())
        return mode;
    mode.limitStrokes = limitStrokes_->isChecked();
    mode.strokeCap = strokeCap_->value();
    mode.limitTime = limitTime_->isChecked();
    // The record counts in seconds: 20 minutes becomes 1200.
    mode.timeLimitSeconds = minutes_->value() * 60;
    mode.blockUndoRedo = blockUndo_->isChecked();
    mode.blockNewLayers = blockLayers_->isChecked();
    mode.blockColourSampler = blockSampler_->isChecked();
    mode.limitColours = limitColours_->isChecked();
    mode.paletteCount = paletteCount_->value();
    mode.fillBackground = fillBackground_->isChecked();
    mode.blockFlipView = blockFlip_->isChecked();
    mode.blockPan = blockPan_->isChecked();
    mode.blockZoom = blockZoom_->isChecked();
    mode.blockBrushChange = blockBrushChange_->isChecked();
    mode.blockBrushResize = blockBrushResize_->isChecked();
    mode.blockFlowBelow100 = blockFlow_->isChecked();
    mode.exportOnDone = exportOnDone_->isChecked();
    mode.exportDirectory = exportDirectory_->text();
    if (mode.limitColours)
        mode.palette = randomChallengePalette(mode.paletteCount, 0.1f);
    return mode;
}

// Turns the group into a bare title and hands its options to the caller, who has to give them a
// parent or delete them. The member pointers still lead to controls inside, so the returned widget
// must stay alive while setRestrictions or toLimitedMode can be called. Ticking the group no
// longer enables or disables the options, as they are not its children now.
QWidget* LimitedModeWidget::makeFlowGroup() {
    // A widget can hold one layout at a time, so the old one has to go first. Deleting a layout
    // leaves its widgets alive under rowsContainer_.
    delete rowsContainer_->layout();
    auto* flow = new BarFlowLayout(16, 4, rowsContainer_);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget* row : rows_)
        flow->addWidget(row);
    layout()->removeWidget(options_);
    // Besides ending the group's ownership, setParent hides the widget, so it has to be shown
    // again in its new place.
    options_->setParent(nullptr);
    setFlat(true);
    setStyleSheet(QStringLiteral("QGroupBox { border: none; margin: 0px; padding: 0px; }QGroupBox::title { "
                                 "subcontrol-origin: margin; left: 0px; }"));
    return options_;
}

} // namespace vesk
