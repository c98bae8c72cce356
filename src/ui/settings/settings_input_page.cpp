// The Input page: which pen interface is listened to, the system pen option that start-up acts
// on, the pressure curve with its plot, the pen side button, the straight-line snap, the brush
// alt-drag defaults and speeds, the tip angle step, background sampling of the blend brush and
// the wheel zoom speeds. Every control stores its change at once.
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "platform/pen_interface_status.h"
#include "ui/settings/preference_keys.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/pressure_curve_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk {

namespace {

// Serves both as the item data in the pen combo and as the number handed to setPenApi, and
// refreshWindowsInkOption compares against it. Changing it would change what an already stored
// setting selects.
constexpr int kSystemPenOnly = 2;
// The row of "Custom gamma..." in the preset combo, right after the presets in rows 0 to 2. It has
// to stay equal to the size of kPresetGammas, so a new preset means raising this number and adding
// a combo row before the custom one.
constexpr int kCustomGamma = 3;
// In the order of the combo rows: Soft, Linear, Hard. Taken as exponents, they turn a pressure of
// 0.25 into 0.5, 0.25 and 0.0625, which agrees with "more output" and "less output at low
// pressure" in the row texts.
constexpr std::array<float, 3> kPresetGammas{0.5f, 1.0f, 2.0f};
// A fixed width keeps a slider from changing length while it is dragged, as its text grows from
// "25%" to "400%". The angle step label shares it, so the sliders line up.
constexpr int kValueLabelWidth = 44;

const QString kRestartNoteStyle = QStringLiteral("color: #ffe4b9; font-size: 10px;");

QString percent(int value) {
    // Only a percent sign followed by a digit is a place marker, so the last one is kept as text:
    // 150 gives "150%".
    return QStringLiteral("%1%").arg(value);
}

// The combo's item whose data is `value`, else `fallback`.
void selectByData(QComboBox* combo, int value, int fallback) {
    // findData gives -1 when no item carries the value. `fallback` is a row number, not a data
    // value: with the directions 4, 8, 16, 24 and a fallback of 1, a stored 12 selects row 1,
    // which is 8.
    const int index = combo->findData(value);
    combo->setCurrentIndex(index >= 0 ? index : fallback);
}

// Sets a control without its change handler running.
template <typename Widget, typename Fn> void quietly(Widget* widget, Fn&& set) {
    // The earlier blocked state is remembered and put back, so a widget that was already blocked
    // by a caller stays blocked afterwards. The widget still redraws itself, but whatever its
    // handler would have refreshed is left to the caller.
    const bool wasBlocked = widget->blockSignals(true);
    set(widget);
    widget->blockSignals(wasBlocked);
}

} // namespace

// Hands the slider and label back through the two reference parameters, which lets buildInputTab
// keep them in input_ while the returned row goes into a form. The row has no parent until a
// layout takes it, and the slider isn't connected here: the caller has to link it to a setter and
// to the label.
QWidget* makeSpeedSliderRow(QSlider*& slider, QLabel*& label, int value, const QString& toolTip) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    slider = new QSlider(Qt::Horizontal, row);
    // From a quarter of the default speed to four times it, with 100 as the default. Set before
    // the value because a new slider stops at 99 and would cut a stored 150 down to that.
    slider->setRange(25, 400);
    slider->setValue(value);
    slider->setToolTip(toolTip);
    layout->addWidget(slider, 1);
    label = new QLabel(percent(value), row);
    label->setFixedWidth(kValueLabelWidth);
    layout->addWidget(label, 0);
    return row;
}

// Maps the stored gamma to a row of the preset combo. The tolerance absorbs rounding between float
// and the two-decimal box: 1.004 still counts as Linear and gives row 1, while 0.6 is 0.1 away
// from the nearest preset and gives the custom row. The presets lie far enough apart for at most
// one to match.
int pressureCurvePresetIndex(const AppSettings& settings) {
    const float gamma = settings.pressureCurveGamma();
    for (size_t i = 0; i < kPresetGammas.size(); ++i)
        if (std::abs(gamma - kPresetGammas[i]) <= 0.01f)
            return int(i);
    return kCustomGamma;
}

// Builds the groups from the stored values, connects them afterwards, and finishes with the two
// refresh calls that fill the status texts. The widgets are kept in input_, where the handlers,
// the refresh methods and restoreInputControls find them.
void SettingsDialog::buildInputTab() {
    AppSettings& s = AppSettings::instance();
    InputPage& in = input_;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* pen = new QGroupBox(QStringLiteral("Pen Input"), page);
    auto* penLayout = new QVBoxLayout(pen);
    in.penApiCombo = new QComboBox(pen);
    in.penApiCombo->addItem(QStringLiteral("Automatic"), 0);
    in.penApiCombo->addItem(QStringLiteral("Tablet driver only (Wintab)"), 1);
    in.penApiCombo->addItem(QStringLiteral("System pen input only"), kSystemPenOnly);
    // The items must be in the combo before this call, because findData searches what is there at
    // that moment. A stored number that matches no item shows row 0, Automatic.
    selectByData(in.penApiCombo, s.penApi(), 0);
    in.penApiCombo->setToolTip(QStringLiteral(
        "Which pen system to listen to.\n\nAutomatic uses your tablet driver whenever it is talking to us "
        "and\nsystem pen input the rest of the time\n\nChoose one explicitly if the pen misbehaves.\n\nTakes "
        "effect straight away.\n\nNo pressure on system pen input? Your tablet driver has its own system "
        "pen\ninput switch, and it might be off!"));
    penLayout->addWidget(in.penApiCombo);
    in.tabletApiLabel = new QLabel(pen);
    in.tabletApiLabel->setWordWrap(true);
    // Disabled just to appear greyed, as a status line and not something to click. Its text comes
    // from refreshTabletApiLabel at the end of the build.
    in.tabletApiLabel->setEnabled(false);
    penLayout->addWidget(in.tabletApiLabel);
    in.blockWindowsInkCheck = new QCheckBox(QStringLiteral("Force system pen input off"), pen);
    in.blockWindowsInkCheck->setChecked(s.blockWindowsInk());
    // Kept in input_ and not only on the widget, because refreshWindowsInkOption swaps in another
    // tool tip while the box is unavailable and needs this one to put back.
    in.blockWindowsInkTip = QStringLiteral(
        "Turn this to CHECKED if the system's own pen handling interferes - the\npress-and-hold ring thing, "
        "feedback animation delays, pen acting up\nafter a panel loses focus maybe.\n\nI'd maybe recommend "
        "this for tablets with a driver of their own, or else you can turn off system pen input\nin tablet "
        "settings for same effect.  If it's already off this toggle does nothing.\n\nLeave it UNCHECKED if "
        "your tablet has no driver of its own (a pen laptop or\nsimilar), because system pen input is then "
        "your only pen input (unless you've ever plugged in a tablet with a driver of its own, I "
        "think).\n\nApplies at startup, so it needs a restart.");
    in.blockWindowsInkCheck->setToolTip(in.blockWindowsInkTip);
    penLayout->addWidget(in.blockWindowsInkCheck);
    auto* restartRow = new QHBoxLayout;
    // Left without text here. refreshWindowsInkOption decides whether the note and the button
    // beside it are shown, and it returns at once while this pointer is null.
    in.penRestartLabel = new QLabel(pen);
    in.penRestartLabel->setWordWrap(true);
    restartRow->addWidget(in.penRestartLabel, 1);
    in.penRestartButton = new QPushButton(QStringLiteral("Restart now"), pen);
    in.penRestartButton->setToolTip(
        QStringLiteral("Closes and reopens Vesk Paint with the new pen setting, reopening the documents you "
                       "have open.\n\nYou'll be asked about anything unsaved first."));
    restartRow->addWidget(in.penRestartButton);
    penLayout->addLayout(restartRow);
    layout->addWidget(pen);

    auto* pressure = new QGroupBox(QStringLiteral("Pen Pressure Curve"), page);
    auto* pressureLayout = new QHBoxLayout(pressure);
    auto* pressureColumn = new QVBoxLayout;
    in.pressurePresetCombo = new QComboBox(pressure);
    in.pressurePresetCombo->addItems(
        {QStringLiteral("Soft (more output at low pressure)"), QStringLiteral("Linear"),
         QStringLiteral("Hard (less output at low pressure)"), QStringLiteral("Custom gamma...")});
    // Rows are chosen by position in this combo, without item data, so the order of the texts
    // above has to follow kPresetGammas, with the custom row last.
    in.pressurePresetCombo->setCurrentIndex(pressureCurvePresetIndex(s));
    pressureColumn->addWidget(in.pressurePresetCombo);
    auto* gammaRow = new QHBoxLayout;
    gammaRow->addWidget(new QLabel(QStringLiteral("Gamma:"), pressure));
    in.pressureGammaSpin = new QDoubleSpinBox(pressure);
    // Range and decimals come before the value, since setValue trims and rounds to them: a stored
    // 1.237 shows as 1.24. The setting and the plot keep 1.237 until the box is edited. The lower
    // limit of 0.1 keeps the exponent above zero.
    in.pressureGammaSpin->setRange(0.1, 4.0);
    in.pressureGammaSpin->setSingleStep(0.1);
    in.pressureGammaSpin->setDecimals(2);
    in.pressureGammaSpin->setValue(s.pressureCurveGamma());
    gammaRow->addWidget(in.pressureGammaSpin);
    gammaRow->addStretch();
    pressureColumn->addLayout(gammaRow);
    pressureColumn->addStretch();
    pressureLayout->addLayout(pressureColumn, 1);
    in.pressurePreview = new PressureCurvePreview(pressure);
    in.pressurePreview->exponent = s.pressureCurveGamma();
    pressureLayout->addWidget(in.pressurePreview);
    layout->addWidget(pressure);

    auto* side = new QGroupBox(QStringLiteral("Pen Side Buttons"), page);
    auto* sideForm = new QFormLayout(side);
    in.penSideButtonCombo = new QComboBox(side);
    in.penSideButtonCombo->addItem(QStringLiteral("Lower button"), 1);
    in.penSideButtonCombo->addItem(QStringLiteral("Upper button"), 2);
    in.penSideButtonCombo->addItem(QStringLiteral("Off (leave both to the driver)"), 0);
    // The 0 here is a row, not the data value: a number that matches no item selects "Lower
    // button", whose data is 1, and not the "Off" item, whose data is 0. restoreInputControls
    // passes the same fallback, and the two should stay alike.
    selectByData(in.penSideButtonCombo, s.penSideButton(), 0);
    in.penSideButtonCombo->setToolTip(QStringLiteral(
        "Which pen side button opens the colour-picker, right clicks on UI, \nand alt-click brush "
        "resize/opacity/flow/etc.  The other side button\nwill be freed of binding!\nWon't affect mouse's "
        "right click behaviour for these things"));
    sideForm->addRow(QStringLiteral("Colour picker / right-click:"), in.penSideButtonCombo);
    layout->addWidget(side);

    auto* line = new QGroupBox(QStringLiteral("Straight Line (Shift)"), page);
    auto* lineForm = new QFormLayout(line);
    in.lineSnapCombo = new QComboBox(line);
    for (int directions : {4, 8, 16, 24})
        in.lineSnapCombo->addItem(QString::number(directions), directions);
    // Row 1 is 8 directions, so that is what an unlisted number shows. Putting a new direction
    // count in front of 8 would shift the fallback.
    selectByData(in.lineSnapCombo, s.lineSnapDirections(), 1);
    in.lineSnapCombo->setToolTip(QStringLiteral(
        "Hold Shift and drag the brush to lock the stroke to the nearest of\nthese evenly-spaced directions. "
        "Shift+click still draws a straight\nline between two arbitrary points regardless of this setting."));
    lineForm->addRow(QStringLiteral("Snap to:"), in.lineSnapCombo);
    layout->addWidget(line);

    auto* brush = new QGroupBox(QStringLiteral("Brush"), page);
    auto* brushForm = new QFormLayout(brush);
    in.dragAxisCombo = new QComboBox(brush);
    in.dragAxisCombo->addItems({QStringLiteral("None"), QStringLiteral("Opacity"), QStringLiteral("Flow"),
                                QStringLiteral("Hardness")});
    // The row number itself is the stored value here, so the order of the four texts is part of
    // the setting. The clamp keeps the combo from going blank on a number outside the list: 7
    // shows as row 3, Hardness.
    in.dragAxisCombo->setCurrentIndex(std::clamp(s.defaultDragAxisAttribute(), 0, 3));
    in.dragAxisCombo->setToolTip(QStringLiteral(
        "Default attribute the Alt+Right-drag up/down gesture changes on new\nbrushes (horizontal always "
        "changes size). Each brush stores its own\nchoice - this is just the starting value for new ones."));
    brushForm->addRow(QStringLiteral("Alt-drag (Y) default:"), in.dragAxisCombo);
    brushForm->addRow(
        QStringLiteral("Alt-drag size speed:"),
        makeSpeedSliderRow(in.altDragSizeSlider, in.altDragSizeLabel, s.altDragSizeSpeedPct(),
                           QStringLiteral("How fast the Alt+Right-drag sideways sweep changes "
                                          "brush size\n(and liquify size). 100% = default. Lower = "
                                          "finer control.")));
    brushForm->addRow(
        QStringLiteral("Alt-drag rate speed:"),
        makeSpeedSliderRow(in.altDragRateSlider, in.altDragRateLabel, s.altDragRateSpeedPct(),
                           QStringLiteral("How fast the Alt+Right-drag up/down sweep changes the "
                                          "rate\nattribute (opacity / flow / hardness, or liquify "
                                          "strength).\n100% = default. Lower = finer control.")));
    auto* angleRow = new QWidget(brush);
    auto* angleLayout = new QHBoxLayout(angleRow);
    angleLayout->setContentsMargins(0, 0, 0, 0);
    in.angleStepSlider = new QSlider(Qt::Horizontal, angleRow);
    in.angleStepSlider->setRange(1, 90);
    in.angleStepSlider->setValue(s.brushAngleStepDegrees());
    in.angleStepSlider->setToolTip(QStringLiteral(
        "How far the Rotate Brush Tip keys turn the brush tip per press.\nBind what to press in the "
        "Shortcuts tab - the arrow keys by default,\nwith brush tool active.  Hold a key to keep turning."));
    angleLayout->addWidget(in.angleStepSlider, 1);
    in.angleStepLabel = new QLabel(angleRow);
    in.angleStepLabel->setFixedWidth(kValueLabelWidth);
    angleLayout->addWidget(in.angleStepLabel, 0);
    brushForm->addRow(QStringLiteral("Brush tip angle step:"), angleRow);
    // Needs angleStepLabel to exist already. It reads the slider and not the setting, so the text
    // agrees with the slider even if the stored angle lay outside 1 to 90 and was trimmed.
    updateAngleStepLabel(in.angleStepSlider->value());
    in.blendSamplesCheck = new QCheckBox(QStringLiteral("Blend brush samples the background colour"), brush);
    in.blendSamplesCheck->setChecked(s.blendSamplesBackground());
    in.blendSamplesCheck->setToolTip(QStringLiteral(
        "When on, the blend/mixer brush picks up the white document\nbackground over empty canvas. Off by "
        "default - normally blend\nslides over empty areas instead of smearing the bg colour in."));
    brushForm->addRow(in.blendSamplesCheck);
    layout->addWidget(brush);

    auto* zoom = new QGroupBox(QStringLiteral("Canvas Zoom (mouse wheel / touch ring)"), page);
    auto* zoomForm = new QFormLayout(zoom);
    zoomForm->addRow(QStringLiteral("Zoom speed (Ctrl+wheel):"),
                     makeSpeedSliderRow(in.zoomSpeedSlider, in.zoomSpeedLabel, s.zoomWheelSpeedPct(),
                                        QStringLiteral("How fast Ctrl+wheel zooms - this is what a tablet's "
                                                       "scroll wheel set\nto \"Zoom\" sends. 100% = default "
                                                       "(matches the keyboard zoom).")));
    zoomForm->addRow(QStringLiteral("Scroll speed (plain wheel):"),
                     makeSpeedSliderRow(in.scrollSpeedSlider, in.scrollSpeedLabel, s.scrollWheelSpeedPct(),
                                        QStringLiteral("How fast a plain wheel (or a touch-ring set to "
                                                       "\"Scroll\") zooms\nthe canvas. 100% = default. Raise "
                                                       "it if your touch-ring feels\nsluggish, lower it for "
                                                       "finer control")));
    layout->addWidget(zoom);

    layout->addStretch();

    // Connected only now, so building the page stores nothing.
    connect(in.penApiCombo, &QComboBox::currentIndexChanged, this, &SettingsDialog::penApiChanged);
    // Store first, refresh second: refreshWindowsInkOption reads the setting, not the box, to
    // decide whether a restart is due. In the other order the note would lag one click behind.
    connect(in.blockWindowsInkCheck, &QCheckBox::toggled, this, [this](bool on) {
        AppSettings::instance().setBlockWindowsInk(on);
        refreshWindowsInkOption();
    });
    connect(in.penRestartButton, &QPushButton::clicked, this, &SettingsDialog::restartNow);
    connect(in.pressurePresetCombo, &QComboBox::currentIndexChanged, this,
            &SettingsDialog::pressurePresetChosen);
    connect(in.pressureGammaSpin, &QDoubleSpinBox::valueChanged, this, &SettingsDialog::pressureGammaEdited);
    // The setters normalise the value and store only a change.
    connect(in.penSideButtonCombo, &QComboBox::currentIndexChanged, this, [this](int) {
        // Stores the item's data, not its row: choosing the first row stores 1, and the last row
        // stores 0.
        AppSettings::instance().setPenSideButton(input_.penSideButtonCombo->currentData().toInt());
    });
    connect(in.lineSnapCombo, &QComboBox::currentIndexChanged, this, [this](int) {
        AppSettings::instance().setLineSnapDirections(input_.lineSnapCombo->currentData().toInt());
    });
    // The combo reports -1 when nothing is selected, and the clamp turns that into 0, "None",
    // before it reaches the setter.
    connect(in.dragAxisCombo, &QComboBox::currentIndexChanged, this,
            [](int index) { AppSettings::instance().setDefaultDragAxisAttribute(std::clamp(index, 0, 3)); });
    // Ties one slider to its setter and its percentage label. The setter comes as a pointer to
    // member, whose type has to match the setters' const int& parameter exactly. The inner lambda
    // copies the label pointer and the setter, because it runs long after this function and its
    // local variables are gone.
    const auto speedRow = [this](QSlider* slider, QLabel* label, void (AppSettings::*store)(const int&)) {
        connect(slider, &QSlider::valueChanged, this, [label, store](int value) {
            (AppSettings::instance().*store)(value);
            label->setText(percent(value));
        });
    };
    speedRow(in.altDragSizeSlider, in.altDragSizeLabel, &AppSettings::setAltDragSizeSpeedPct);
    speedRow(in.altDragRateSlider, in.altDragRateLabel, &AppSettings::setAltDragRateSpeedPct);
    speedRow(in.zoomSpeedSlider, in.zoomSpeedLabel, &AppSettings::setZoomWheelSpeedPct);
    speedRow(in.scrollSpeedSlider, in.scrollSpeedLabel, &AppSettings::setScrollWheelSpeedPct);
    connect(in.angleStepSlider, &QSlider::valueChanged, this, [this](int degrees) {
        AppSettings::instance().setBrushAngleStepDegrees(degrees);
        updateAngleStepLabel(degrees);
    });
    connect(in.blendSamplesCheck, &QCheckBox::toggled, &s, &AppSettings::setBlendSamplesBackground);

    // Both refreshes wait until the widgets they touch exist, and neither changes a control's
    // value, so it does no harm that the handlers are already connected.
    refreshTabletApiLabel();
    refreshWindowsInkOption();
    addScrollPage(page, QStringLiteral("Input"));
}

// The main window's answer to the change signal opens or closes the driver context and names
// the interface now in use before the label is read.
void SettingsDialog::penApiChanged(int) {
    AppSettings::instance().setPenApi(input_.penApiCombo->currentData().toInt());
    refreshTabletApiLabel();
    // Choosing or leaving "System pen input only" also decides whether the force-off box can be
    // used, so that box is brought up to date here as well.
    refreshWindowsInkOption();
}

void SettingsDialog::refreshTabletApiLabel() {
    // The pointer is null until the Input page has been built, so an earlier call does nothing.
    if (!input_.tabletApiLabel)
        return;
    const QString& inUse = tabletApiInUse();
    input_.tabletApiLabel->setText(inUse.isEmpty() ? QStringLiteral("In use: unknown")
                                                   : QStringLiteral("In use: ") + inUse);
}

// Does two jobs: it locks the force-off box while system pen input is the sole choice, and it
// shows the restart note and button while the stored option differs from the one this session
// started with. It stores nothing, so it can be called after whatever change touches either of
// them.
void SettingsDialog::refreshWindowsInkOption() {
    InputPage& in = input_;
    if (!in.penRestartLabel)
        return;
    if (in.blockWindowsInkCheck && in.penApiCombo) {
        const bool systemOnly = in.penApiCombo->currentData().toInt() == kSystemPenOnly;
        // Disabling the box leaves its tick and the stored option alone. Going back to another pen
        // interface therefore brings the painter's earlier choice back, and the restart note below
        // can still appear while the box is greyed.
        in.blockWindowsInkCheck->setEnabled(!systemOnly);
        in.blockWindowsInkCheck->setToolTip(
            systemOnly
                ? QStringLiteral("Unavailable while Pen Input is set to System pen input only - together "
                                 "they would leave no pen input at all!")
                : in.blockWindowsInkTip);
    }
    // The start-up value is the yardstick because the option takes effect at start-up. If the
    // session began with it off, ticking the box makes the two differ and shows the note;
    // unticking makes them equal again and hides it, with no restart needed.
    const bool atStart = startupFacts().blockWindowsInkAtStart;
    const bool differs = atStart != AppSettings::instance().blockWindowsInk();
    if (differs) {
        // atStart tells what this session is running with: true means system pen input was forced
        // off at start, hence "still off", whatever the box says now.
        in.penRestartLabel->setText(
            atStart ? QStringLiteral("Restart to apply - system pen input is still off in this session.")
                    : QStringLiteral("Restart to apply - system pen input is still on in this session."));
        in.penRestartLabel->setStyleSheet(kRestartNoteStyle);
    } else {
        in.penRestartLabel->clear();
    }
    if (in.penRestartButton)
        in.penRestartButton->setVisible(differs);
}

void SettingsDialog::updateAngleStepLabel(int degrees) {
    // The degree sign is given by its code point, so it doesn't depend on the encoding of the
    // source: 15 becomes "15°". The check lets the method be called before the label exists.
    if (input_.angleStepLabel)
        input_.angleStepLabel->setText(QStringLiteral("%1%2").arg(degrees).arg(QChar(0x00B0)));
}

// A preset stores its gamma and moves the box, whose own handler then finds the value already
// stored; "Custom gamma..." stores nothing and leaves the box to the painter.
void SettingsDialog::pressurePresetChosen(int index) {
    AppSettings& s = AppSettings::instance();
    // Lets just the preset rows through: the custom row, 3, and the -1 of an empty selection both
    // skip the storing. For Hard, row 2, it stores 2.0 and moves the box to 2.00;
    // pressureGammaEdited then runs inside setValue and sets the combo to row 2, where it already
    // is.
    if (index >= 0 && index < int(kPresetGammas.size())) {
        s.setPressureCurveGamma(kPresetGammas[size_t(index)]);
        input_.pressureGammaSpin->setValue(kPresetGammas[size_t(index)]);
    }
    // The plot is updated here too, because the box sends no signal when it already shows the
    // preset's gamma, and pressureGammaEdited doesn't run then.
    input_.pressurePreview->exponent = s.pressureCurveGamma();
    input_.pressurePreview->update();
}

void SettingsDialog::pressureGammaEdited(double gamma) {
    AppSettings& s = AppSettings::instance();
    // Must come before the combo is set below, since pressureCurvePresetIndex looks at the stored
    // gamma and not at the number passed in.
    s.setPressureCurveGamma(float(gamma));
    input_.pressurePreview->exponent = float(gamma);
    input_.pressurePreview->update();
    // Without the block, the combo would call pressurePresetChosen and overwrite what was typed.
    // Going from 1.20 to 1.01 falls within the tolerance of Linear, so the combo moves to row 1;
    // its handler would then store 1.0 and make the box jump to 1.00.
    quietly(input_.pressurePresetCombo,
            [&s](QComboBox* combo) { combo->setCurrentIndex(pressureCurvePresetIndex(s)); });
}

// The keys with setters were stored by Restore All; the side button and the snap are stored
// through their handlers here.
void SettingsDialog::restoreInputControls() {
    // Handlers are muted for the values that are already stored, so whatever those handlers would
    // have refreshed, such as labels, plot and restart note, is redone by hand below. Without a
    // built page there is nothing to set, and the null check returns.
    InputPage& in = input_;
    if (!in.penApiCombo)
        return;
    const auto restored = [](const char* key) { return preferenceRestoreValue(key); };
    quietly(in.penApiCombo, [&](QComboBox* c) { selectByData(c, restored("input/penApi").toInt(), 0); });
    refreshTabletApiLabel();
    quietly(in.blockWindowsInkCheck,
            [&](QCheckBox* c) { c->setChecked(restored("input/blockWindowsInk").toBool()); });
    const float gamma = restored("input/pressureCurveGamma").toFloat();
    quietly(in.pressureGammaSpin, [gamma](QDoubleSpinBox* spin) { spin->setValue(gamma); });
    // Reads the gamma from the settings and not from the local variable, so it counts on the
    // restored value having been stored before this method runs. Otherwise the combo would name
    // the old curve beside the new number.
    quietly(in.pressurePresetCombo,
            [](QComboBox* c) { c->setCurrentIndex(pressureCurvePresetIndex(AppSettings::instance())); });
    in.pressurePreview->exponent = gamma;
    in.pressurePreview->update();
    // Deliberately not muted, nor is the snap below: the change of row is what makes the connected
    // handler store the restored value. Wrapping these two in quietly would update the screen and
    // leave the old settings in place.
    selectByData(in.penSideButtonCombo, restored("input/penSideButton").toInt(), 0);
    selectByData(in.lineSnapCombo, restored("input/lineSnapDirections").toInt(), 1);
    // Matched with speedKeys by position: size, rate, zoom, scroll. The two lists must be kept in
    // the same order, since a swap would still compile and put one speed on another's slider.
    const std::array<std::pair<QSlider*, QLabel*>, 4> speeds{{{in.altDragSizeSlider, in.altDragSizeLabel},
                                                              {in.altDragRateSlider, in.altDragRateLabel},
                                                              {in.zoomSpeedSlider, in.zoomSpeedLabel},
                                                              {in.scrollSpeedSlider, in.scrollSpeedLabel}}};
    const std::array<const char*, 4> speedKeys{"input/altDragSizeSpeedPct", "input/altDragRateSpeedPct",
                                               "input/zoomWheelSpeedPct", "input/scrollWheelSpeedPct"};
    for (size_t i = 0; i < speeds.size(); ++i) {
        const int value = restored(speedKeys[i]).toInt();
        quietly(speeds[i].first, [value](QSlider* slider) { slider->setValue(value); });
        // The handler that normally writes this text is muted along with the slider, so the label
        // is set here from the same value.
        speeds[i].second->setText(percent(value));
    }
    const int angle = restored("input/brushAngleStepDegrees").toInt();
    quietly(in.angleStepSlider, [angle](QSlider* slider) { slider->setValue(angle); });
    updateAngleStepLabel(angle);
    // Comes last because it reads the pen combo and the stored force-off option, and stands in for
    // the refresh that the muted handlers would have made.
    refreshWindowsInkOption();
}

} // namespace vesk
