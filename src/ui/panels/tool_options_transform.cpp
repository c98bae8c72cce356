// The transform pages of the tool options bar: the Free Transform page (the transform box),
// the move page (the same turns, flips and repeats acting on the layer) and the
// selection-transform page. They hold no transform of their own: their buttons leave as
// requests, and the window pushes the canvas's transform state back in through the setters.
#include "ui/panels/tool_options_panel.h"

#include "core/blend_mode.h"
#include "settings/app_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/widgets/bar_flow_layout.h"
#include "ui/widgets/select_combo_item.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Taking no focus means a click on the bar leaves the keyboard focus where it was.
QPushButton* barButton(const QString& text, const QString& toolTip) {
    auto* button = new QPushButton(text);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(toolTip);
    return button;
}

// The groups the blend list is divided into, by their first mode: darkening, lightening,
// contrast, difference, the extra mixes, the fog and gamma lights, the darks, the
// reflections, subtract and divide, and hard overlay.
int blendGroup(int mode) {
    // The last start that is not above the mode wins, so the table has to stay in ascending order.
    // Mode 17 passes 0, 1, 5, 9 and 15 but not 21, which makes it group 4.
    static constexpr int kFirsts[] = {0, 1, 5, 9, 15, 21, 27, 32, 34, 38, 40};
    int group = 0;
    for (int i = 0; i < int(std::size(kFirsts)); ++i)
        if (mode >= kFirsts[i])
            group = i;
    return group;
}

// A floating paste over the quick mask blends into a greyscale mask: the colour modes that
// work on hue and saturation mean nothing there, and One Coat needs a painted layer.
bool offeredForMask(int mode) {
    // Modes 17 to 20 and those above 40 drop out, so the group that starts at 15 keeps just 15 and
    // 16.
    return mode <= 40 && (mode < 17 || mode > 20);
}

} // namespace

// Both pages emit the same signals, so a receiver cannot tell from the signal which page was
// clicked. The flag chooses the set of controls to fill, the noun in the tips and whether the
// extras follow.
void ToolOptionsPanel::buildTransformPage(BarFlowLayout* layout, bool box) {
    TransformControls& c = box ? boxTransform_ : moveTransform_;
    const QString object = box ? QStringLiteral("box") : QStringLiteral("layer");

    c.rotateCcw = barButton(QStringLiteral("90 CCW"), QStringLiteral("Rotate a quarter turn anticlockwise"));
    c.rotateHalf = barButton(QStringLiteral("180"), QStringLiteral("Rotate half a turn"));
    c.rotateCw = barButton(QStringLiteral("90 CW"), QStringLiteral("Rotate a quarter turn clockwise"));
    layout->addWidget(c.rotateCcw);
    layout->addWidget(c.rotateHalf);
    layout->addWidget(c.rotateCw);
    addSeparator(layout);
    c.flipH = barButton(QStringLiteral("Flip H"), QStringLiteral("Mirror the %1 left to right").arg(object));
    c.flipV = barButton(QStringLiteral("Flip V"), QStringLiteral("Mirror the %1 top to bottom").arg(object));
    layout->addWidget(c.flipH);
    layout->addWidget(c.flipV);
    c.repeatSeparator = addSeparator(layout);
    // The tips stay empty here because their wording depends on the last reported repeat state;
    // applyTransformButtons writes them.
    c.again = barButton(QStringLiteral("Again"), QString());
    c.againCopy = barButton(QStringLiteral("Again + Copy"), QString());
    layout->addWidget(c.again);
    layout->addWidget(c.againCopy);
    // These lists gather the repeat controls of both pages, so one pass in applyTransformButtons
    // keeps the pages alike.
    repeatSeparators_.append(c.repeatSeparator);
    againButtons_.append(c.again);
    againCopyButtons_.append(c.againCopy);

    // Turns are counted in clockwise quarters: 1 is 90 clockwise, 2 is half a turn, and 3 comes
    // out as 90 anticlockwise.
    connect(c.rotateCcw, &QPushButton::clicked, this, [this] { emit transformRotateRequested(3); });
    connect(c.rotateHalf, &QPushButton::clicked, this, [this] { emit transformRotateRequested(2); });
    connect(c.rotateCw, &QPushButton::clicked, this, [this] { emit transformRotateRequested(1); });
    // True mirrors left to right, false top to bottom.
    connect(c.flipH, &QPushButton::clicked, this, [this] { emit transformFlipRequested(true); });
    connect(c.flipV, &QPushButton::clicked, this, [this] { emit transformFlipRequested(false); });
    // The argument says whether to duplicate first.
    connect(c.again, &QPushButton::clicked, this, [this] { emit transformAgainRequested(false); });
    connect(c.againCopy, &QPushButton::clicked, this, [this] { emit transformAgainRequested(true); });

    if (box)
        buildFreeTransformExtras(layout);
}

// Makes the controls and connects them, then replays whatever the setters recorded before the page
// existed. The setters test these widget pointers for null, so they can be called before or after
// this runs.
void ToolOptionsPanel::buildFreeTransformExtras(BarFlowLayout* layout) {
    FreeTransformControls& c = freeTransform_;

    c.blendSeparator = addSeparator(layout);
    c.blendLabel = new QLabel(QStringLiteral("Blend:"));
    c.blend = new QComboBox;
    c.blend->setFocusPolicy(Qt::NoFocus);
    c.blend->setMinimumWidth(130);
    c.blend->setToolTip(
        QStringLiteral("How the pasted image combines with the mask under it.\nPreviewed in Mask View"));
    // No group yet, which keeps a separator from being put above the first mode.
    int previousGroup = -1;
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        if (!offeredForMask(mode))
            continue;
        // Groups are compared between offered modes alone, so skipped modes cannot leave two
        // separators in a row.
        const int group = blendGroup(mode);
        if (previousGroup >= 0 && group != previousGroup)
            c.blend->insertSeparator(c.blend->count());
        previousGroup = group;
        // The mode travels as item data because separators take up rows: mode 0 is row 0, the
        // separator is row 1 and mode 1 is row 2.
        c.blend->addItem(QString::fromLatin1(blendModeName(mode)), mode);
    }
    // Connected after the list is filled. The first item added to an empty combo box becomes the
    // current one, and that would otherwise go out as an edit.
    connect(c.blend, &QComboBox::currentIndexChanged, this, [this](int row) {
        const QVariant data = freeTransform_.blend->itemData(row);
        if (row >= 0 && data.isValid())
            emit quickMaskFloatBlendEdited(data.toInt());
    });
    layout->addWidget(c.blendSeparator);
    layout->addWidget(c.blendLabel);
    layout->addWidget(c.blend);

    c.maskSeparator = addSeparator(layout);
    c.maskView = barButton(QStringLiteral("Mask View"),
                           QStringLiteral("Show quick mask transformed stuff as greyscale?"));
    c.maskView->setCheckable(true);
    // Set ahead of the connection below, so showing the stored choice announces nothing.
    c.maskView->setChecked(AppSettings::instance().quickMaskTransformAsMask());
    c.maskView->setStyleSheet(QStringLiteral(
        "QPushButton:checked { background: #7e3434; color: #ffe8e8; border: 1px solid #a94b4b; }"));
    layout->addWidget(c.maskView);
    connect(c.maskView, &QPushButton::toggled, this, [this](bool asMask) {
        AppSettings& settings = AppSettings::instance();
        // The setter writes and announces only a value that differs from the stored one.
        if (settings.quickMaskTransformAsMask() != asMask)
            settings.setQuickMaskTransformAsMask(asMask);
        emit transformPreviewModeChanged(asMask);
    });
    connect(&AppSettings::instance(), &AppSettings::quickMaskTransformAsMaskChanged, this,
            [this](bool asMask) {
                // The setting can change from elsewhere. Blocking the button's signals lets it
                // follow without emitting transformPreviewModeChanged, which is sent when the
                // button itself is toggled.
                const QSignalBlocker block(freeTransform_.maskView);
                freeTransform_.maskView->setChecked(asMask);
            });

    c.warp = barButton(QStringLiteral("Warp"), QStringLiteral("Warp the layer about!"));
    c.warp->setCheckable(true);
    c.warp->setStyleSheet(QStringLiteral(
        "QPushButton:checked { background: #34547e; color: #e8f0ff; border: 1px solid #4b7aa9; }"));
    layout->addWidget(c.warp);
    // The strength controls do not appear from the click itself. They wait for setWarpMode, which
    // shows or hides them when the mode is reported back.
    connect(c.warp, &QPushButton::toggled, this, [this](bool on) {
        warpOn_ = on;
        emit warpModeToggled(on);
    });

    const QString strengthTip = QStringLiteral("Weakens the warp distortion made so far");
    c.warpSeparator = addSeparator(layout);
    c.strengthLabel = new QLabel(QStringLiteral("Strength:"));
    c.strengthLabel->setToolTip(strengthTip);
    c.strength = new QSlider(Qt::Horizontal);
    c.strength->setRange(0, 100);
    c.strength->setValue(100);
    c.strength->setFixedWidth(120);
    c.strength->setFocusPolicy(Qt::NoFocus);
    c.strength->setToolTip(strengthTip);
    c.strengthSpin = new QSpinBox;
    c.strengthSpin->setRange(0, 100);
    c.strengthSpin->setValue(100);
    c.strengthSpin->setSuffix(QStringLiteral(" %"));
    c.strengthSpin->setToolTip(strengthTip);
    prepareSpinBox(c.strengthSpin);
    // The slider alone reports, so one move of either sends one value.
    connect(c.strength, &QSlider::valueChanged, this, [this](int value) {
        freeTransform_.strengthSpin->setValue(value);
        if (!warpSyncing_)
            emit warpStrengthEdited(double(value));
    });
    // Typing 40 moves the slider, whose handler sets the spin box to the 40 it already holds. That
    // signals nothing further, and 40 is emitted once.
    connect(c.strengthSpin, &QSpinBox::valueChanged, c.strength, &QSlider::setValue);
    c.resetWarp = barButton(QStringLiteral("Reset Warp"), QStringLiteral("Gets rid of any warping done"));
    connect(c.resetWarp, &QPushButton::clicked, this, &ToolOptionsPanel::warpResetRequested);
    layout->addWidget(c.warpSeparator);
    layout->addWidget(c.strengthLabel);
    layout->addWidget(c.strength);
    layout->addWidget(c.strengthSpin);
    layout->addWidget(c.resetWarp);

    c.commit = barButton(QStringLiteral("Commit"), QStringLiteral("Apply the transform (Enter)"));
    c.cancel = barButton(QStringLiteral("Cancel"), QStringLiteral("Discard the transform (Esc)"));
    layout->addWidget(c.commit);
    layout->addWidget(c.cancel);
    connect(c.commit, &QPushButton::clicked, this, &ToolOptionsPanel::transformCommitRequested);
    connect(c.cancel, &QPushButton::clicked, this, &ToolOptionsPanel::transformCancelRequested);

    // The quick-mask and warp controls appear only when the canvas reports their state.
    for (QWidget* w : std::initializer_list<QWidget*>{c.blendSeparator, c.blendLabel, c.blend,
                                                      c.maskSeparator, c.maskView})
        w->hide();
    // What the canvas reported before the page was built.
    {
        // Blocked so that restoring the recorded mode does not send warpModeToggled as if the user
        // had clicked.
        const QSignalBlocker block(c.warp);
        c.warp->setChecked(warpOn_);
    }
    // Stays in force to the end of the function, covering the selection of the recorded blend mode
    // below.
    const QSignalBlocker blockBlend(c.blend);
    // A flag rather than a signal blocker: the slider's handler still has to run to bring the spin
    // box along.
    warpSyncing_ = true;
    c.strength->setValue(warpStrength_);
    warpSyncing_ = false;
    // With no mode recorded yet, the list stays on its first entry.
    if (floatBlendMode_)
        ui::selectComboItemByIntData(c.blend, *floatBlendMode_);
    for (QWidget* w : std::initializer_list<QWidget*>{c.blendSeparator, c.blendLabel, c.blend})
        w->setVisible(floatBlendAvailable_);
    c.maskSeparator->setVisible(quickMaskActive_);
    c.maskView->setVisible(quickMaskActive_);
    // Runs last because it also refits the bar, after the visibility changes above are in place.
    showWarpControls(warpOn_);
}

void ToolOptionsPanel::showWarpControls(bool on) {
    const FreeTransformControls& c = freeTransform_;
    // The separator is null until the Free Transform page is built, and the other warp controls
    // are made along with it.
    if (!c.warpSeparator)
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{c.warpSeparator, c.strengthLabel, c.strength,
                                                      c.strengthSpin, c.resetWarp})
        w->setVisible(on);
    fitToContents();
}

// Records all four values before rebuilding the tips, so text and enabled state come from the same
// report. It works with no page built, since the button lists are then empty.
void ToolOptionsPanel::setTransformRepeatState(bool available, const QString& name, bool selectionExists,
                                               bool hidden) {
    lastTransformAvailable_ = available;
    lastTransformName_ = name;
    selectionExists_ = selectionExists;
    repeatHidden_ = hidden;
    refreshTransformButtons();
}

void ToolOptionsPanel::refreshTransformButtons() {
    // A selection outranks the transform name: both buttons get the same explanation, whether or
    // not there is a transform to repeat.
    if (selectionExists_) {
        againTip_ = QStringLiteral("Unavailable while there's a selection - %1 first!")
                        .arg(ShortcutRegistry::withShortcutHint(QStringLiteral("deselect"),
                                                                QStringLiteral("select.deselect")));
        againCopyTip_ = againTip_;
    } else {
        // A last transform named Rotate gives "Repeat the last transform (Rotate)"; an empty name
        // reads "nothing yet".
        const QString name =
            lastTransformName_.isEmpty() ? QStringLiteral("nothing yet") : lastTransformName_;
        againTip_ = QStringLiteral("Repeat the last transform (%1)").arg(name);
        againCopyTip_ = QStringLiteral("Duplicate first, then repeat the last transform (%1)").arg(name);
    }
    applyTransformButtons();
}

// The tips keep the key bound when the state was reported, for a page built later too.
void ToolOptionsPanel::applyTransformButtons() {
    // Hiding and disabling are separate. The buttons can be visible but disabled, which is the
    // state the selection tip explains.
    const bool enabled = lastTransformAvailable_ && !selectionExists_;
    for (QAbstractButton* b : std::as_const(againButtons_)) {
        b->setVisible(!repeatHidden_);
        b->setEnabled(enabled);
        b->setToolTip(againTip_);
    }
    for (QAbstractButton* b : std::as_const(againCopyButtons_)) {
        b->setVisible(!repeatHidden_);
        b->setEnabled(enabled);
        b->setToolTip(againCopyTip_);
    }
    for (QFrame* separator : std::as_const(repeatSeparators_))
        separator->setVisible(!repeatHidden_);
    fitToContents();
}

// Takes the mode in from outside. Before the page exists it is just remembered, and
// buildFreeTransformExtras applies it later.
void ToolOptionsPanel::setWarpMode(bool on) {
    if (!freeTransform_.warp) {
        warpOn_ = on;
        return;
    }
    {
        // Without the block, the report would go straight back out as warpModeToggled. The blocked
        // handler also skips its own update of warpOn_, so that is assigned below.
        const QSignalBlocker block(freeTransform_.warp);
        freeTransform_.warp->setChecked(on);
    }
    warpOn_ = on;
    showWarpControls(on);
}

void ToolOptionsPanel::setWarpStrength(double strengthPct) {
    // Kept as the slider holds it.
    warpStrength_ = std::clamp(int(std::lround(strengthPct)), 0, 100);
    if (!freeTransform_.strength)
        return;
    // The slider's handler still moves the spin box, but the flag stops it from emitting
    // warpStrengthEdited for a value that came from outside.
    warpSyncing_ = true;
    freeTransform_.strength->setValue(warpStrength_);
    warpSyncing_ = false;
    showWarpControls(warpOn_);
}

void ToolOptionsPanel::setQuickMaskActive(bool on) {
    // Recorded ahead of the null test, because the build step reads it to decide whether Mask View
    // starts visible.
    quickMaskActive_ = on;
    if (!freeTransform_.maskView)
        return;
    freeTransform_.maskSeparator->setVisible(on);
    freeTransform_.maskView->setVisible(on);
    fitToContents();
}

// The recorded mode outlives a report of unavailable, since it is replaced just by an offered
// mode. A report of 18, for example, leaves the previous record in place for a page built later.
void ToolOptionsPanel::setQuickMaskFloatBlend(bool available, int mode) {
    FreeTransformControls& c = freeTransform_;
    floatBlendAvailable_ = available;
    // Only a mode the list offers moves its choice.
    if (available && mode >= 0 && mode < kBlendModeCount && offeredForMask(mode))
        floatBlendMode_ = mode;
    if (!c.blend)
        return;
    c.blendSeparator->setVisible(available);
    c.blendLabel->setVisible(available);
    c.blend->setVisible(available);
    if (available) {
        // Keeps a mode reported from outside from returning as quickMaskFloatBlendEdited.
        const QSignalBlocker block(c.blend);
        ui::selectComboItemByIntData(c.blend, mode);
    }
    fitToContents();
}

// The four fields keep the order X, Y, W, H. The edit handlers, the recorded geometry and
// setSelectionTransformGeometry all index them that way.
void ToolOptionsPanel::buildSelectionTransformPage() {
    BarFlowLayout* flow = ui::makeBarFlowLayout(stack_->widget(SelectionTransformPage), 4);
    SelectionTransformControls& c = selectionTransformControls_;

    // Negative positions are allowed, as the box may start left of or above the canvas origin.
    c.fields[0] = addPixelSpin(flow, QStringLiteral("X:"), -1000000, 1000000,
                               QStringLiteral("Left edge of the selection's bounding box, in canvas pixels"));
    c.fields[1] = addPixelSpin(flow, QStringLiteral("Y:"), -1000000, 1000000,
                               QStringLiteral("Top edge of the selection's bounding box, in canvas pixels"));
    addSeparator(flow);
    auto percentField = [flow](const QString& caption, const QString& toolTip) {
        auto* label = new QLabel(caption);
        auto* spin = new QDoubleSpinBox;
        // The lower limit keeps a scale of zero or less from being entered; mirroring goes through
        // the flip buttons.
        spin->setRange(0.1, 10000.0);
        spin->setDecimals(1);
        // Set before any handler is connected, so the starting 100 % is not sent as an edit.
        spin->setValue(100.0);
        spin->setSuffix(QStringLiteral(" %"));
        spin->setFixedWidth(78);
        spin->setToolTip(toolTip);
        flow->addWidget(label);
        flow->addWidget(spin);
        return spin;
    };
    c.fields[2] =
        percentField(QStringLiteral("W:"),
                     QStringLiteral("Width as a percentage of the original selection, along the box's "
                                    "own axis, scaling about the reference point"));
    c.fields[3] =
        percentField(QStringLiteral("H:"),
                     QStringLiteral("Height as a percentage of the original selection, along the box's "
                                    "own axis, scaling about the reference point"));
    addSeparator(flow);
    c.rotateCcw = barButton(QStringLiteral("90 CCW"),
                            QStringLiteral("Turn the selection a quarter turn anticlockwise"));
    c.rotateHalf = barButton(QStringLiteral("180"), QStringLiteral("Turn the selection half a turn"));
    c.rotateCw =
        barButton(QStringLiteral("90 CW"), QStringLiteral("Turn the selection a quarter turn clockwise"));
    c.flipH = barButton(QStringLiteral("Flip H"), QStringLiteral("Mirror the selection left to right"));
    c.flipV = barButton(QStringLiteral("Flip V"), QStringLiteral("Mirror the selection top to bottom"));
    c.commit = barButton(QStringLiteral("Commit"), QStringLiteral("Apply the new selection (Enter)"));
    c.cancel =
        barButton(QStringLiteral("Cancel"), QStringLiteral("Discard the change to the selection (Esc)"));
    for (QPushButton* b : {c.rotateCcw, c.rotateHalf, c.rotateCw, c.flipH, c.flipV, c.commit, c.cancel})
        flow->addWidget(b);

    for (QDoubleSpinBox* field : c.fields)
        prepareSpinBox(field);
    // Either position field sends both values: changing X to 40 while Y shows 25 emits (40, 25).
    for (int i : {0, 1})
        connect(c.fields[i], &QDoubleSpinBox::valueChanged, this, [this] {
            if (!selectionFieldsSyncing_)
                emit selectionTransformPositionEdited(selectionTransformControls_.fields[0]->value(),
                                                      selectionTransformControls_.fields[1]->value());
        });
    // Scale has its own signal, so editing a percentage does not resend the position, whose field
    // shows a rounded number.
    for (int i : {2, 3})
        connect(c.fields[i], &QDoubleSpinBox::valueChanged, this, [this] {
            if (!selectionFieldsSyncing_)
                emit selectionTransformScaleEdited(selectionTransformControls_.fields[2]->value(),
                                                   selectionTransformControls_.fields[3]->value());
        });
    connect(c.rotateCcw, &QPushButton::clicked, this, [this] { emit transformRotateRequested(3); });
    connect(c.rotateHalf, &QPushButton::clicked, this, [this] { emit transformRotateRequested(2); });
    connect(c.rotateCw, &QPushButton::clicked, this, [this] { emit transformRotateRequested(1); });
    connect(c.flipH, &QPushButton::clicked, this, [this] { emit transformFlipRequested(true); });
    connect(c.flipV, &QPushButton::clicked, this, [this] { emit transformFlipRequested(false); });
    connect(c.commit, &QPushButton::clicked, this, &ToolOptionsPanel::transformCommitRequested);
    connect(c.cancel, &QPushButton::clicked, this, &ToolOptionsPanel::transformCancelRequested);
    // Geometry reported before the page was built is replayed through the setter, which fills the
    // fields without emitting edits.
    if (selectionGeometry_) {
        const std::array<double, 4> g = *selectionGeometry_;
        setSelectionTransformGeometry(g[0], g[1], g[2], g[3]);
    }
}

void ToolOptionsPanel::setSelectionTransformGeometry(double x, double y, double wPercent, double hPercent) {
    // Kept unrounded and before the null test, so a page built later starts from the exact
    // figures.
    selectionGeometry_ = std::array<double, 4>{x, y, wPercent, hPercent};
    SelectionTransformControls& c = selectionTransformControls_;
    if (!c.fields[0])
        return;
    // The fields change one after another. Without the flag, setting X would emit the new X with
    // the old Y, and a scale of 33.333 would go back out as the 33.3 its field can hold.
    selectionFieldsSyncing_ = true;
    c.fields[0]->setValue(x);
    c.fields[1]->setValue(y);
    c.fields[2]->setValue(wPercent);
    c.fields[3]->setValue(hPercent);
    selectionFieldsSyncing_ = false;
}

} // namespace vesk
