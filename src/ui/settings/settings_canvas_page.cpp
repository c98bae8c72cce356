// The Canvas page: what a new painting starts with (background, shape, hue blending of new
// layers), what fills a round canvas's corners where the output has no transparency, and how
// the canvas is filtered and brush tips are edged.
#include "settings/app_settings.h"
#include "ui/settings/preference_keys.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/colour_swatch_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The fill combo's entry that lets the painter pick the corner colour.
constexpr int kCustomFill = 3;
// "Canvas filtering:" lists bilinear first, though bilinear is stored as 1.
constexpr int kNearestEntry = 1;

// Turns the stored filter mode into a position in the combo: stored 0 gives entry 1 (nearest),
// stored 1 gives entry 0 (bilinear). Whatever else is stored also shows as bilinear.
// canvasFilterChanged is the inverse, so the two have to change together.
int filterEntryFor(int storedMode) {
    return storedMode == 0 ? kNearestEntry : 0;
}

} // namespace

// Builds the page in three group boxes, gives each control its stored value, and connects the
// signals last. The control pointers go into canvas_, which the handlers and restoreCanvasControls
// use later, so this has to run before them.
void SettingsDialog::buildCanvasTab() {
    AppSettings& s = AppSettings::instance();
    CanvasPage& c = canvas_;
    // Created without a parent; addScrollPage at the end hands it to a scroll area, which then
    // owns it and the controls inside.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* defaults = new QGroupBox(QStringLiteral("New Document Defaults"), page);
    auto* defaultsGrid = new QGridLayout(defaults);
    defaultsGrid->addWidget(new QLabel(QStringLiteral("Default BG Colour:"), defaults), 0, 0);
    // The swatch carries its colour in its own field. The chooser reads that field as the starting
    // colour, so it has to match the stored value from the start.
    c.defaultBackgroundButton = new ColourSwatchButton(s.defaultBackgroundColour(), defaults);
    defaultsGrid->addWidget(c.defaultBackgroundButton, 0, 1, Qt::AlignLeft);
    defaultsGrid->addWidget(new QLabel(QStringLiteral("Default Canvas shape:"), defaults), 0, 2);
    c.defaultShapeCombo = new QComboBox(defaults);
    c.defaultShapeCombo->addItems({QStringLiteral("Rectangle"), QStringLiteral("Round")});
    // Entry 0 is Rectangle and 1 is Round, the same numbering that defaultShapeChanged and
    // restoreCanvasControls use.
    c.defaultShapeCombo->setCurrentIndex(s.defaultCanvasShape() == CanvasShape::Round ? 1 : 0);
    defaultsGrid->addWidget(c.defaultShapeCombo, 0, 3, Qt::AlignLeft);
    // Column 4 holds no control of its own; it takes the spare width, so the labels and fields
    // stay together on the left.
    defaultsGrid->setColumnStretch(4, 1);
    c.newLayersHueBlendingCheck =
        new QCheckBox(QStringLiteral("New layers start with Hue Blending at 100%"), defaults);
    c.newLayersHueBlendingCheck->setChecked(s.newLayersHueBlending());
    c.newLayersHueBlendingCheck->setToolTip(QStringLiteral(
        "Normal-mode layers can have a Hue Blending amount on the layer panel,\nwhich mixes the layer into "
        "what's below by arcing around the colour\nwheel rather than straight through grey and muddy digital "
        "colours.\n\nOff by default (0%), which is an ordinary Normal blend. Turn this on\nif you paint with "
        "it constantly (I do!) and don't want to set it every time!\n\nOnly affects newly created layers - "
        "duplicates and pastes always\ninherit Hue Blending % amount from the layer they came from"));
    // Row 1 across columns 0 to 4, the stretching one included, so the long caption doesn't widen
    // the columns of the row above.
    defaultsGrid->addWidget(c.newLayersHueBlendingCheck, 1, 0, 1, 5);
    layout->addWidget(defaults);

    auto* round = new QGroupBox(QStringLiteral("Round Canvases"), page);
    auto* roundGrid = new QGridLayout(round);
    roundGrid->addWidget(new QLabel(QStringLiteral("Fill outside the circle:"), round), 0, 0);
    c.roundFillCombo = new QComboBox(round);
    // The order is part of the stored format: roundFillChanged saves the entry's index as it is.
    // Moving an entry would change what saved settings mean, and "Custom..." has to stay at
    // kCustomFill.
    c.roundFillCombo->addItems({QStringLiteral("Black"), QStringLiteral("White"),
                                QStringLiteral("Document bg Colour"), QStringLiteral("Custom...")});
    c.roundFillCombo->setCurrentIndex(s.roundCanvasFillMode());
    c.roundFillCombo->setToolTip(QStringLiteral(
        "What goes in the corners when a round canvas is written to a format with no "
        "transparency - JPG export and timelapse frames.\n\nPNG export won't be affected as it "
        "keeps the corners transparent"));
    roundGrid->addWidget(c.roundFillCombo, 0, 1, Qt::AlignLeft);
    c.roundFillColourButton = new ColourSwatchButton(s.roundCanvasCustomColour(), round);
    // Set by hand here because roundFillChanged isn't connected yet and so can't grey the button
    // for the opening value.
    c.roundFillColourButton->setEnabled(c.roundFillCombo->currentIndex() == kCustomFill);
    roundGrid->addWidget(c.roundFillColourButton, 0, 2, Qt::AlignLeft);
    roundGrid->setColumnStretch(3, 1);
    auto* roundNote = new QLabel(QStringLiteral("Applies to JPG export and to recorded timelapse frames. PNG "
                                                "export keeps the corners transparent either way"),
                                 round);
    roundNote->setStyleSheet(QStringLiteral("color: #888; font-size: 10px;"));
    roundNote->setWordWrap(true);
    // Spans all four columns, so the wrapped note uses the full width of the group and not just
    // that of the label column.
    roundGrid->addWidget(roundNote, 1, 0, 1, 4);
    layout->addWidget(round);

    auto* rendering = new QGroupBox(QStringLiteral("Canvas Rendering"), page);
    auto* renderingGrid = new QGridLayout(rendering);
    renderingGrid->addWidget(new QLabel(QStringLiteral("Canvas filtering:"), rendering), 0, 0);
    c.canvasFilterCombo = new QComboBox(rendering);
    c.canvasFilterCombo->addItems(
        {QStringLiteral("Bilinear (smoother)"), QStringLiteral("Nearest (for pixel art)")});
    // The stored mode can't be used as the index, since the entries are listed the other way
    // round.
    c.canvasFilterCombo->setCurrentIndex(filterEntryFor(s.canvasFilterMode()));
    renderingGrid->addWidget(c.canvasFilterCombo, 0, 1, Qt::AlignLeft);
    c.pixelModeCheck = new QCheckBox(QStringLiteral("Pixel mode (hard brush edges)"), rendering);
    c.pixelModeCheck->setChecked(s.brushPixelMode());
    c.pixelModeCheck->setToolTip(QStringLiteral(
        "Brush tips are anti-aliased by default, which keeps small lineart brushes from looking "
        "jagged.  Tick this if doing pixel art.\nDoesn't affect stamp brushes."));
    renderingGrid->addWidget(c.pixelModeCheck, 0, 2);
    renderingGrid->setColumnStretch(3, 1);
    layout->addWidget(rendering);

    // Takes the spare height below the groups, which keeps them at the top when the tab is taller
    // than its content.
    layout->addStretch();

    // Connected after the controls have their values. setCurrentIndex and setChecked emit on a
    // change made by code too, so earlier connections would write settings just by opening the
    // dialog.
    connect(c.defaultBackgroundButton, &QPushButton::clicked, this,
            &SettingsDialog::chooseDefaultBackgroundColour);
    connect(c.defaultShapeCombo, &QComboBox::currentIndexChanged, this, &SettingsDialog::defaultShapeChanged);
    // The checkbox's bool is exactly what the setter takes, so this goes straight to the settings
    // object; pixel mode below does the same. The combo boxes need handlers because their index
    // has to be translated or another control updated.
    connect(c.newLayersHueBlendingCheck, &QCheckBox::toggled, &s, &AppSettings::setNewLayersHueBlending);
    connect(c.roundFillCombo, &QComboBox::currentIndexChanged, this, &SettingsDialog::roundFillChanged);
    connect(c.roundFillColourButton, &QPushButton::clicked, this, &SettingsDialog::chooseRoundFillColour);
    connect(c.canvasFilterCombo, &QComboBox::currentIndexChanged, this, &SettingsDialog::canvasFilterChanged);
    connect(c.pixelModeCheck, &QCheckBox::toggled, &s, &AppSettings::setBrushPixelMode);

    // Has to come after the layout is filled: addScrollPage takes the page's minimum height from
    // the layout's size hint at that moment.
    addScrollPage(page, QStringLiteral("Canvas"));
}

// Opens the colour query on the swatch's present colour. A cancelled query returns an invalid
// colour, and then neither the swatch nor the setting changes.
void SettingsDialog::chooseDefaultBackgroundColour() {
    ColourSwatchButton* button = canvas_.defaultBackgroundButton;
    const QColor picked = askColour(button->colour, QStringLiteral("Default Background Colour"));
    if (!picked.isValid())
        return;
    // The field comes first, because styleColourButton gets only the button and has no other
    // source for the new colour.
    button->colour = picked;
    styleColourButton(button);
    // No setter: the new-canvas form reads the key each time it opens, and open paintings keep
    // their own background, so nothing needs telling.
    AppSettings::instance().settings.setValue(AppSettings::storeKey("canvas/defaultBackgroundColour"),
                                              picked);
}

// Works like the background chooser but stores through a setter. It leaves the fill mode alone;
// the button can only be clicked while "Custom..." is chosen.
void SettingsDialog::chooseRoundFillColour() {
    ColourSwatchButton* button = canvas_.roundFillColourButton;
    const QColor picked = askColour(button->colour, QStringLiteral("Round Canvas Fill Colour"));
    if (!picked.isValid())
        return;
    button->colour = picked;
    styleColourButton(button);
    AppSettings::instance().setRoundCanvasCustomColour(picked);
}

// Index 1 stores Round; any other index, including the -1 of an empty selection, stores Rectangle.
void SettingsDialog::defaultShapeChanged(int index) {
    AppSettings::instance().setDefaultCanvasShape(index == 1 ? CanvasShape::Round : CanvasShape::Rectangle);
}

// Also runs when restoreCanvasControls moves the combo to another entry, which is how the button's
// state follows a restore.
void SettingsDialog::roundFillChanged(int index) {
    AppSettings::instance().setRoundCanvasFillMode(index);
    // The custom colour stays stored while another fill is chosen; only its button is greyed.
    canvas_.roundFillColourButton->setEnabled(index == kCustomFill);
}

// Entry 1 (nearest) is stored as 0 and entry 0 (bilinear) as 1, undoing filterEntryFor.
void SettingsDialog::canvasFilterChanged(int index) {
    AppSettings::instance().setCanvasFilterMode(index == kNearestEntry ? 0 : 1);
}

// "Canvas filtering:" and pixel mode are not restored keys, so their controls keep what they show.
void SettingsDialog::restoreCanvasControls() {
    // The connections are live here, unlike in buildCanvasTab, so a combo or checkbox that changes
    // also runs its handler and stores the value. One that already shows the restored value emits
    // nothing.
    const CanvasPage& c = canvas_;
    const auto restored = [](const char* key) { return preferenceRestoreValue(key); };
    // Assigning the field emits no signal, so this only updates the display and the chooser's next
    // starting colour; the handler that stores a picked colour doesn't run.
    c.defaultBackgroundButton->colour = restored("canvas/defaultBackgroundColour").value<QColor>();
    styleColourButton(c.defaultBackgroundButton);
    // For example, going from Round to Rectangle moves the index from 1 to 0, and
    // defaultShapeChanged(0) stores Rectangle.
    c.defaultShapeCombo->setCurrentIndex(restored("canvas/defaultCanvasShape").toInt() == 1 ? 1 : 0);
    c.newLayersHueBlendingCheck->setChecked(restored("canvas/newLayersHueBlending").toBool());
    // Stored by its handler, which also greys the custom colour's button.
    c.roundFillCombo->setCurrentIndex(restored("roundCanvas/fillMode").toInt());
    // Replaced whatever fill is restored, so a later switch to "Custom..." doesn't bring up the
    // old colour on the button.
    c.roundFillColourButton->colour = restored("roundCanvas/customColour").value<QColor>();
    styleColourButton(c.roundFillColourButton);
}

} // namespace vesk
