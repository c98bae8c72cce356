// The Appearance page: full screen, the painting timer, theme, icons, panel rounding, the
// interface scale, the workspace around the canvas, the cursor modes, the Giga Crosshair, the
// Alt-click eyedropper's colour boxes, the pop-up colour picker and the greyscale proof.
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/settings/cursor_mode_grid.h"
#include "ui/settings/preference_keys.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/colour_swatch_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Both styles serve the scale hint: grey while the chosen scale is the running one and fits the
// screen, the warmer colour when a restart is due or the scale is too large.
const char* const kHintStyle = "color: #888; font-size: 10px;";
const char* const kRestartStyle = "color: #ffe4b9; font-size: 10px;";

// The state is set while nothing is connected yet, so filling in the stored value does not write
// it back to the settings.
QCheckBox* checkBox(const QString& text, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setChecked(checked);
    return box;
}

// Entries are added in the order given and carry no item data. Where the combo's index goes
// straight to a setter, as with the timer format, icon style, crosshair scope and proof mode, that
// order is the stored format: moving an entry changes what saved settings mean.
QComboBox* comboBox(std::initializer_list<const char*> items, int current, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    for (const char* item : items)
        combo->addItem(QString::fromUtf8(item));
    combo->setCurrentIndex(current);
    return combo;
}

// The range has to come before the value. A new QSlider runs from 0 to 99, so a stored opacity of
// 100 set first would be cut to 99. A value outside lo to hi is pulled to the nearer end, which is
// why the labels beside the sliders read the slider and not the setting.
QSlider* slider(int lo, int hi, int value, QWidget* parent) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

// Range before value here too: with the default upper limit of 99, a stored distance of 200 would
// be cut down. The suffix is for display and is not part of value().
QSpinBox* spinBox(int lo, int hi, int value, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(lo, hi);
    spin->setSuffix(QStringLiteral(" px"));
    spin->setValue(value);
    return spin;
}

// The fixed width keeps the slider next to the label from changing length while its text grows
// from "5 px" to "24 px" during a drag.
QLabel* fixedLabel(const QString& text, int width, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(width);
    return label;
}

// The button keeps its colour in a plain field, so styleColourButton has to run again after each
// assignment to it, as chooseSwatchColour and restoreAppearanceControls also do.
ColourSwatchButton* swatch(const QColor& colour, QWidget* parent) {
    auto* button = new ColourSwatchButton(colour, parent);
    styleColourButton(button);
    return button;
}

// The combo entry whose item data is value; the first entry when none carries it.
void selectByData(QComboBox* combo, int value) {
    // findData gives -1 for an id that is not in the list. The fallback to index 0 makes the first
    // row of a table its default, so "Default" has to stay at the top of kThemes: a stored 6 then
    // selects it.
    const int index = combo->findData(value);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

// Pairs a visible name with the id that is stored. Rows can be reordered freely because the id
// travels as item data, but a changed id would give saved settings another meaning.
struct ThemeItem {
    const char* name;
    int id;
};
// Ids 6 and 7 are retired themes; a stored 6 or 7 reads as the default.
constexpr ThemeItem kThemes[] = {
    {"Default", 0},  {"Mineral Grey", 1},   {"Ash Grey", 2},    {"Payne's Grey", 3}, {"Slate", 4},
    {"Charcoal", 5}, {"Umber", 8},          {"Terre Verte", 9}, {"Sap Green", 10},   {"Royal Blue", 11},
    {"Indigo", 12},  {"Cobalt Violet", 13}, {"Mauve", 14}};

// Listed in display order, which differs from the ids: "Leather" is third with id 0. An unknown
// stored id shows as "Plain colour", the first row.
constexpr ThemeItem kWorkspaceStyles[] = {
    {"Plain colour", 1}, {"Tiling image (assets/bg.png)", 2}, {"Leather", 0}, {"Dark leather", 3}};
// These are ids from the table above and not positions in the combo, so they are compared with the
// item data.
constexpr int kPlainColourStyle = 1;
constexpr int kTilingImageStyle = 2;

// The kind only picks the preview drawing. The mode number and the mask bit come from the tile's
// position in its array: the lasso "Reticule" has kind 7 but is mode 0, bit 0.
struct CursorTile {
    int kind;
    const char* caption;
};
// Kind and position happen to agree in this array. A tile inserted in the middle would shift the
// modes and mask bits after it, and with them the meaning of stored settings.
constexpr CursorTile kBrushTiles[] = {
    {0, "Outline + stamp"}, {1, "Outline"},  {2, "Size ring"}, {3, "Ring + cross"},
    {4, "Stamp"},           {5, "Reticule"}, {6, "Point"}};
constexpr CursorTile kLassoTiles[] = {{7, "Reticule"}, {8, "Small cross"}, {9, "Point"}};

// The position of "On the cursor" in the side combo built below; the two have to move together.
constexpr int kSideOnCursor = 2;

} // namespace

// Works in a fixed order: create each control with its stored value, set the dependent visibility
// and enabling, connect the handlers, then fill the scale hint and the cursor grids. Connecting
// earlier would make the initial setValue and setChecked calls write to the settings. The handlers
// reach the controls through appearance_, because they run long after the local names here are
// gone.
void SettingsDialog::buildAppearanceTab() {
    AppSettings& s = AppSettings::instance();
    AppearancePage& a = appearance_;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    // Interface.
    auto* interface = new QGroupBox(QStringLiteral("Interface"), page);
    auto* interfaceLayout = new QVBoxLayout(interface);
    a.osFullscreenCheck = checkBox(
        ShortcutRegistry::withShortcutHint(QStringLiteral("Use OS fullscreen for screen-mode cycling"),
                                           QStringLiteral("view.screenMode")),
        s.osFullscreen(), interface);
    a.osFullscreenCheck->setToolTip(QStringLiteral(
        "Off (default): F maximises the window instead of going true fullscreen.\nA real fullscreen window "
        "floats above always-on-top overlays eg ref windows, probably too annoying.  Not recommended."));
    interfaceLayout->addWidget(a.osFullscreenCheck);

    a.paintTimerCheck = checkBox(QStringLiteral("Show time spent on the painting in the status bar"),
                                 s.paintTimerVisible(), interface);
    a.paintTimerCheck->setToolTip(QStringLiteral(
        "Counts up while you work (stops at 60s idle or when not focused on the window),\nand is saved with "
        "the painting - so it is the total time the file\nhas ever had, not just this session.\n\nTurning it "
        "off only hides the readout; the time is still counted and\nstill shows up in the stats window"));
    interfaceLayout->addWidget(a.paintTimerCheck);
    auto* timerRow = new QHBoxLayout;
    timerRow->addSpacing(20);
    timerRow->addWidget(new QLabel(QStringLiteral("Timer reads:"), interface));
    a.paintTimerFormatCombo =
        comboBox({"Ticking (1:23:45)", "Rounded (1h 23m)"}, s.paintTimerFormat(), interface);
    a.paintTimerFormatCombo->setToolTip(QStringLiteral(
        "Ticking counts every second.\nRounded only changes once a minute, a lot less distracting!"));
    // Set by hand because no toggled signal has fired yet; the handler connected below keeps it in
    // step afterwards.
    a.paintTimerFormatCombo->setEnabled(a.paintTimerCheck->isChecked());
    timerRow->addWidget(a.paintTimerFormatCombo);
    timerRow->addStretch();
    interfaceLayout->addLayout(timerRow);

    auto* themeRow = new QHBoxLayout;
    themeRow->addWidget(new QLabel(QStringLiteral("Theme:"), interface));
    a.themeCombo = new QComboBox(interface);
    // The id goes in as item data because index and id part ways after "Charcoal": "Umber" is at
    // index 6 but has id 8.
    for (const ThemeItem& t : kThemes)
        a.themeCombo->addItem(QString::fromUtf8(t.name), t.id);
    selectByData(a.themeCombo, s.uiTheme());
    themeRow->addWidget(a.themeCombo);
    themeRow->addWidget(new QLabel(QStringLiteral("Icons:"), interface));
    a.iconStyleCombo = comboBox({"Colourful", "Solid"}, s.iconStyle(), interface);
    themeRow->addWidget(a.iconStyleCombo);
    themeRow->addWidget(new QLabel(QStringLiteral("Rounding:"), interface));
    a.cornerRadiusSlider = slider(0, 24, s.overlayCornerRadius(), interface);
    themeRow->addWidget(a.cornerRadiusSlider, 1);
    // Reads the slider and not the setting, so a stored 30 shows as the "24 px" the slider really
    // holds.
    a.cornerRadiusLabel =
        fixedLabel(QStringLiteral("%1 px").arg(a.cornerRadiusSlider->value()), 44, interface);
    themeRow->addWidget(a.cornerRadiusLabel);
    interfaceLayout->addLayout(themeRow);

    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(new QLabel(QStringLiteral("Interface scale:"), interface));
    // One slider step stands for 5 %, so 10 to 40 covers 50 % to 200 %. The division drops the
    // remainder: a stored 103 becomes step 20 and shows as 100 %. Code that reads or sets this
    // slider has to convert with the same factor.
    a.scaleSlider = slider(10, 40, s.interfaceScalePercent() / 5, interface);
    a.scaleSlider->setSingleStep(1);
    // Two steps are 10 %, the same distance as between two tick marks.
    a.scaleSlider->setPageStep(2);
    a.scaleSlider->setTickPosition(QSlider::TicksBelow);
    a.scaleSlider->setTickInterval(2);
    a.scaleSlider->setToolTip(QStringLiteral(
        "Size of the whole interface - panels, menus, text, icons, etc\n\nMade for squeezing things in until "
        "I "
        "can make all the UI elements a bit more compact.\n\nThe canvas itself is not affected!"));
    scaleRow->addWidget(a.scaleSlider, 1);
    // Left empty here; refreshScaleHint fills in this label and the hint, and decides whether the
    // restart button shows, once the page is complete.
    a.scaleValueLabel = fixedLabel(QString(), 44, interface);
    scaleRow->addWidget(a.scaleValueLabel);
    interfaceLayout->addLayout(scaleRow);
    auto* hintRow = new QHBoxLayout;
    a.scaleHintLabel = new QLabel(interface);
    a.scaleHintLabel->setWordWrap(true);
    hintRow->addWidget(a.scaleHintLabel, 1);
    a.scaleRestartButton = new QPushButton(QStringLiteral("Restart now"), interface);
    a.scaleRestartButton->setToolTip(QStringLiteral(
        "Closes and reopens Vesk Paint with the new interface scale, reopening the documents you "
        "have open.\n\nYou'll be asked about anything unsaved first."));
    hintRow->addWidget(a.scaleRestartButton);
    interfaceLayout->addLayout(hintRow);
    layout->addWidget(interface);

    // Workspace Background.
    auto* workspace = new QGroupBox(QStringLiteral("Workspace Background"), page);
    auto* workspaceGrid = new QGridLayout(workspace);
    workspaceGrid->addWidget(new QLabel(QStringLiteral("Style:"), workspace), 0, 0);
    a.workspaceStyleCombo = new QComboBox(workspace);
    for (const ThemeItem& style : kWorkspaceStyles)
        a.workspaceStyleCombo->addItem(QString::fromUtf8(style.name), style.id);
    selectByData(a.workspaceStyleCombo, s.workspaceBackground());
    workspaceGrid->addWidget(a.workspaceStyleCombo, 0, 1, Qt::AlignLeft);
    // The colour label, its swatch and the folder button share one row inside a single grid cell,
    // so showing and hiding them with the style does not move the other columns.
    auto* styleRow = new QHBoxLayout;
    styleRow->setContentsMargins(0, 0, 0, 0);
    a.workspaceColourLabel = new QLabel(QStringLiteral("Colour:"), workspace);
    styleRow->addWidget(a.workspaceColourLabel);
    a.workspaceColourButton = swatch(s.workspaceBackgroundColour(), workspace);
    styleRow->addWidget(a.workspaceColourButton);
    a.tilingFolderButton = new QPushButton(QStringLiteral("Open Tiling Image Folder"), workspace);
    a.tilingFolderButton->setToolTip(QStringLiteral(
        "Put your own bg.png/bg.jpg in this folder to use it as the tiling workspace background "
        "pic.\nIt'll require restarting this program to take effect"));
    styleRow->addWidget(a.tilingFolderButton);
    styleRow->addStretch();
    workspaceGrid->addLayout(styleRow, 0, 2, 1, 3);
    workspaceGrid->setColumnStretch(4, 1);
    // Row 1 holds no widgets; it is a 10 px gap between the style row and the check boxes.
    workspaceGrid->setRowMinimumHeight(1, 10);
    a.canvasShadowCheck =
        checkBox(QStringLiteral("Show canvas drop shadows"), s.canvasShadowEnabled(), workspace);
    workspaceGrid->addWidget(a.canvasShadowCheck, 2, 0, 1, 3);
    a.canvasBorderCheck =
        checkBox(QStringLiteral("Outline the canvas edge"), s.canvasBorderEnabled(), workspace);
    a.canvasBorderCheck->setToolTip(QStringLiteral(
        "Draws a hairline just outside the canvas, so the edge stays visible when the painting and the "
        "workspace behind it are the same colour.\nStays one pixel wide at any zoom, and follows the shape "
        "of "
        "a round canvas."));
    workspaceGrid->addWidget(a.canvasBorderCheck, 3, 0, 1, 2);
    workspaceGrid->addWidget(new QLabel(QStringLiteral("Colour:"), workspace), 3, 2);
    a.canvasBorderColourButton = swatch(s.canvasBorderColour(), workspace);
    a.canvasBorderColourButton->setEnabled(a.canvasBorderCheck->isChecked());
    workspaceGrid->addWidget(a.canvasBorderColourButton, 3, 3, Qt::AlignLeft);
    layout->addWidget(workspace);

    // Cursors.
    auto* cursors = new QGroupBox(QStringLiteral("Cursors (Tab key cycles between ticked ones)"), page);
    auto* cursorsLayout = new QVBoxLayout(cursors);
    cursorsLayout->addWidget(new QLabel(QStringLiteral("Brush, eraser, any painting tools:"), cursors));
    // The order of the addMode calls fixes each tile's index, and that index is what the callbacks
    // hand back and what setState uses for the mask bits.
    a.brushCursorGrid = new CursorModeGrid(4, cursors);
    for (const CursorTile& t : kBrushTiles)
        a.brushCursorGrid->addMode(t.kind, QString::fromUtf8(t.caption));
    cursorsLayout->addWidget(a.brushCursorGrid);
    cursorsLayout->addSpacing(8);
    cursorsLayout->addWidget(new QLabel(QStringLiteral("Lasso Paint:"), cursors));
    a.lassoCursorGrid = new CursorModeGrid(3, cursors);
    for (const CursorTile& t : kLassoTiles)
        a.lassoCursorGrid->addMode(t.kind, QString::fromUtf8(t.caption));
    cursorsLayout->addWidget(a.lassoCursorGrid);
    auto* cursorNote = new QLabel(
        QStringLiteral("Click a cursor to use it now; tick the ones Tab should cycle between."), cursors);
    cursorNote->setWordWrap(true);
    cursorNote->setStyleSheet(QStringLiteral("color: #999;"));
    cursorsLayout->addWidget(cursorNote);
    layout->addWidget(cursors);

    // Giga Crosshair.
    auto* crosshair = new QGroupBox(QStringLiteral("Giga Crosshair"), page);
    auto* crosshairGrid = new QGridLayout(crosshair);
    crosshairGrid->addWidget(new QLabel(QStringLiteral("Colour:"), crosshair), 0, 0);
    a.crosshairColourButton = swatch(s.crosshairColour(), crosshair);
    crosshairGrid->addWidget(a.crosshairColourButton, 0, 1, Qt::AlignLeft);
    crosshairGrid->addWidget(new QLabel(QStringLiteral("Opacity:"), crosshair), 0, 2);
    auto* opacityRow = new QHBoxLayout;
    // The slider's range matches the percentage one to one, so unlike the interface scale it needs
    // no conversion.
    a.crosshairOpacitySlider = slider(0, 100, s.crosshairOpacity(), crosshair);
    opacityRow->addWidget(a.crosshairOpacitySlider, 1);
    a.crosshairOpacityLabel =
        fixedLabel(QStringLiteral("%1%").arg(a.crosshairOpacitySlider->value()), 38, crosshair);
    opacityRow->addWidget(a.crosshairOpacityLabel);
    crosshairGrid->addLayout(opacityRow, 0, 3);
    crosshairGrid->setColumnStretch(3, 1);
    crosshairGrid->addWidget(new QLabel(QStringLiteral("Show on:"), crosshair), 0, 4);
    a.crosshairScopeCombo = comboBox({"All monitors", "Current monitor only", "Vesk Paint window only"},
                                     s.crosshairScope(), crosshair);
    crosshairGrid->addWidget(a.crosshairScopeCombo, 0, 5, Qt::AlignLeft);
    auto* crosshairNote =
        new QLabel(ShortcutRegistry::withShortcutHint(
                       QStringLiteral("This only sets how it looks.  enable it with View> Giga Crosshair"),
                       QStringLiteral("view.gigaCrosshair")) +
                       QStringLiteral("."),
                   crosshair);
    crosshairNote->setWordWrap(true);
    crosshairNote->setStyleSheet(QStringLiteral("color: #999;"));
    crosshairGrid->addWidget(crosshairNote, 1, 0, 1, 6);
    layout->addWidget(crosshair);

    // Alt-click Eyedropper. Its keys hold their own limits here too, since two of them are
    // written straight into the store.
    auto* eyedropper = new QGroupBox(QStringLiteral("Alt-click Eyedropper"), page);
    auto* eyedropperGrid = new QGridLayout(eyedropper);
    eyedropperGrid->setColumnStretch(2, 1);
    a.eyedropperSwatchesCheck = checkBox(QStringLiteral("Show new / old colour boxes while sampling"),
                                         s.eyedropperShowSwatches(), eyedropper);
    a.eyedropperSwatchesCheck->setToolTip(
        QStringLiteral("Draw two colour boxes at the cursor when you Alt-click to\nsample: the new colour on "
                       "top, the current "
                       "one below."));
    eyedropperGrid->addWidget(a.eyedropperSwatchesCheck, 0, 0, 1, 3);
    auto* sideRow = new QHBoxLayout;
    sideRow->addWidget(new QLabel(QStringLiteral("Side:"), eyedropper));
    // The clamp keeps a stored side outside 0 to 2 from leaving the combo with nothing selected.
    a.eyedropperSideCombo =
        comboBox({"Left", "Right", "On the cursor"}, std::clamp(s.eyedropperSwatchSide(), 0, 2), eyedropper);
    a.eyedropperSideCombo->setToolTip(QStringLiteral(
        "Where the boxes sit relative to the sampling point.\nOn the cursor puts them over it and hides the "
        "brush cursor while sampling"));
    sideRow->addWidget(a.eyedropperSideCombo);
    sideRow->addSpacing(10);
    sideRow->addWidget(new QLabel(QStringLiteral("Distance:"), eyedropper));
    a.eyedropperDistanceSpin = spinBox(0, 300, s.eyedropperSwatchDistance(), eyedropper);
    a.eyedropperDistanceSpin->setToolTip(QStringLiteral("How far away from the cursor the boxes appear"));
    sideRow->addWidget(a.eyedropperDistanceSpin);
    sideRow->addSpacing(10);
    sideRow->addWidget(new QLabel(QStringLiteral("Box size:"), eyedropper));
    a.eyedropperSizeSpin = spinBox(6, 160, s.eyedropperSwatchSize(), eyedropper);
    sideRow->addWidget(a.eyedropperSizeSpin);
    a.eyedropperResetButton = new QPushButton(QStringLiteral("Reset"), eyedropper);
    sideRow->addWidget(a.eyedropperResetButton);
    sideRow->addStretch();
    eyedropperGrid->addLayout(sideRow, 1, 0, 1, 3);
    a.eyedropperHideCursorCheck = checkBox(QStringLiteral("Hide the brush cursor while sampling"),
                                           s.eyedropperHideBrushCursor(), eyedropper);
    a.eyedropperHideCursorCheck->setToolTip(QStringLiteral(
        "Off (default): the brush ring or stamp stays on screen while you\nalt-click to sample.\n\nOn: it is "
        "replaced by a small cross on the pixel you are\nsampling."));
    eyedropperGrid->addWidget(a.eyedropperHideCursorCheck, 2, 0, 1, 3);
    layout->addWidget(eyedropper);

    // Pop-up Colour Picker.
    auto* picker = new QGroupBox(QStringLiteral("Pop-up Colour Picker"), page);
    auto* pickerLayout = new QVBoxLayout(picker);
    a.classicDiscPickerCheck =
        checkBox(QStringLiteral("Classic disc hud picker"), s.classicDiscHudPicker(), picker);
    a.classicDiscPickerCheck->setToolTip(QStringLiteral(
        "Off (default): hold Space to adjust the hue.\n\nOn: Hue ring is around the square, hold "
        "space to move the cursor to select a new hue."));
    pickerLayout->addWidget(a.classicDiscPickerCheck);
    layout->addWidget(picker);

    // Greyscale Proof.
    auto* proof = new QGroupBox(ShortcutRegistry::withShortcutHint(QStringLiteral("Greyscale Proof"),
                                                                   QStringLiteral("view.greyscaleProof")),
                                page);
    auto* proofGrid = new QGridLayout(proof);
    proofGrid->setColumnStretch(2, 1);
    proofGrid->addWidget(new QLabel(QStringLiteral("Mode:"), proof), 0, 0);
    a.greyscaleProofCombo = comboBox({"Perceptual (recommended)", "Lightness (CIE L*)", "Luma (classic)"},
                                     s.greyscaleProofMode(), proof);
    a.greyscaleProofCombo->setToolTip(QStringLiteral(
        "How the greyscale proof turns colour into grey.\nPerceptual tries to match how the eye perceives "
        "colour/value.\nLightness uses CIE L*.\nLuma is the classic \"luminance\" weights."));
    proofGrid->addWidget(a.greyscaleProofCombo, 0, 1, Qt::AlignLeft);
    layout->addWidget(proof);

    layout->addStretch();

    // The handlers run on a change only, so the first state of the dependent controls has to be
    // worked out here from the values just loaded.
    applyWorkspaceStyleVisibility();
    applyEyedropperEnabling();

    // Every value is in place: from here on each change is stored at once.
    connect(a.osFullscreenCheck, &QCheckBox::toggled, &s, &AppSettings::setOsFullscreen);
    connect(a.paintTimerCheck, &QCheckBox::toggled, this, [this](bool on) {
        AppSettings::instance().setPaintTimerVisible(on);
        appearance_.paintTimerFormatCombo->setEnabled(on);
    });
    // The index is the stored value, so the setter can be connected directly; the theme combo next
    // to it has to translate its index into an id first.
    connect(a.paintTimerFormatCombo, &QComboBox::currentIndexChanged, &s, &AppSettings::setPaintTimerFormat);
    connect(a.themeCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        AppSettings::instance().setUiTheme(appearance_.themeCombo->itemData(index).toInt());
    });
    connect(a.iconStyleCombo, &QComboBox::currentIndexChanged, &s, &AppSettings::setIconStyle);
    connect(a.cornerRadiusSlider, &QSlider::valueChanged, this, [this](int value) {
        appearance_.cornerRadiusLabel->setText(QStringLiteral("%1 px").arg(value));
        AppSettings::instance().setOverlayCornerRadius(value);
    });
    // The setting is written before the hint is refreshed. The hint takes the chosen scale from
    // the slider, so it follows each step of a drag.
    connect(a.scaleSlider, &QSlider::valueChanged, this, [this](int value) {
        AppSettings::instance().setInterfaceScalePercent(value * 5);
        refreshScaleHint();
    });
    connect(a.scaleRestartButton, &QPushButton::clicked, this, &SettingsDialog::restartNow);

    connect(a.workspaceStyleCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        AppSettings::instance().setWorkspaceBackground(
            appearance_.workspaceStyleCombo->itemData(index).toInt());
        applyWorkspaceStyleVisibility();
    });
    connect(a.workspaceColourButton, &QPushButton::clicked, this, [this] {
        // The store function is called only after a valid colour has been chosen, so closing the
        // dialog without one writes nothing.
        chooseSwatchColour(appearance_.workspaceColourButton, QStringLiteral("Workspace Background Colour"),
                           [](const QColor& c) { AppSettings::instance().setWorkspaceBackgroundColour(c); });
    });
    connect(a.tilingFolderButton, &QPushButton::clicked, this, &SettingsDialog::openTilingImageFolder);
    connect(a.canvasShadowCheck, &QCheckBox::toggled, &s, &AppSettings::setCanvasShadowEnabled);
    connect(a.canvasBorderCheck, &QCheckBox::toggled, this, [this](bool on) {
        AppSettings::instance().setCanvasBorderEnabled(on);
        appearance_.canvasBorderColourButton->setEnabled(on);
    });
    connect(a.canvasBorderColourButton, &QPushButton::clicked, this, [this] {
        chooseSwatchColour(appearance_.canvasBorderColourButton, QStringLiteral("Canvas Border Colour"),
                           [](const QColor& c) { AppSettings::instance().setCanvasBorderColour(c); });
    });

    // The grid offers plain std::function members instead of signals, so they are assigned and not
    // connected, and a later assignment would replace the handler. Each passes a tile index, which
    // the handlers use as both mode number and bit position.
    a.brushCursorGrid->onTickClicked = [this](int i) { brushTickClicked(i); };
    a.brushCursorGrid->onActivated = [this](int i) { brushTileActivated(i); };
    a.lassoCursorGrid->onTickClicked = [this](int i) { lassoTickClicked(i); };
    a.lassoCursorGrid->onActivated = [this](int i) { lassoTileActivated(i); };

    connect(a.crosshairColourButton, &QPushButton::clicked, this, [this] {
        chooseSwatchColour(appearance_.crosshairColourButton, QStringLiteral("Crosshair Colour"),
                           [](const QColor& c) { AppSettings::instance().setCrosshairColour(c); });
    });
    connect(a.crosshairOpacitySlider, &QSlider::valueChanged, this, [this](int value) {
        appearance_.crosshairOpacityLabel->setText(QStringLiteral("%1%").arg(value));
        AppSettings::instance().setCrosshairOpacity(value);
    });
    connect(a.crosshairScopeCombo, &QComboBox::currentIndexChanged, &s, &AppSettings::setCrosshairScope);

    // The plain setters of these two keys write without a change signal.
    connect(a.eyedropperSwatchesCheck, &QCheckBox::toggled, this, [this](bool on) {
        AppSettings::instance().setEyedropperShowSwatches(on);
        applyEyedropperEnabling();
    });
    // A combo reports -1 when its selection is cleared; the clamp turns that into 0. The distance
    // box depends on the side, so its enabling is worked out again after each change.
    connect(a.eyedropperSideCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        AppSettings::instance().setEyedropperSwatchSide(std::clamp(index, 0, 2));
        applyEyedropperEnabling();
    });
    connect(a.eyedropperDistanceSpin, &QSpinBox::valueChanged, &s, &AppSettings::setEyedropperSwatchDistance);
    connect(a.eyedropperSizeSpin, &QSpinBox::valueChanged, &s, &AppSettings::setEyedropperSwatchSize);
    connect(a.eyedropperHideCursorCheck, &QCheckBox::toggled, &s, &AppSettings::setEyedropperHideBrushCursor);
    // Changes the two spin boxes only and leaves the writing to their valueChanged connections.
    // The side and the check boxes keep their state.
    connect(a.eyedropperResetButton, &QPushButton::clicked, this, [this] {
        appearance_.eyedropperDistanceSpin->setValue(60);
        // Smaller than the 30 an unset key reads as.
        appearance_.eyedropperSizeSpin->setValue(20);
    });

    connect(a.classicDiscPickerCheck, &QCheckBox::toggled, &s, &AppSettings::setClassicDiscHudPicker);
    connect(a.greyscaleProofCombo, &QComboBox::currentIndexChanged, &s, &AppSettings::setGreyscaleProofMode);

    // Both calls need the finished page: the hint writes to labels and a button made above, and
    // the grids need their tiles before a mask and a current index can refer to them.
    refreshScaleHint();
    syncCursorGrids();

    addScrollPage(page, QStringLiteral("Appearance"));
}

// Shows the controls that belong to the selected style: the label and swatch for a plain colour,
// the folder button for the tiling image, and none of them for the two leather styles.
void SettingsDialog::applyWorkspaceStyleVisibility() {
    const AppearancePage& a = appearance_;
    const int style = a.workspaceStyleCombo->currentData().toInt();
    a.workspaceColourLabel->setVisible(style == kPlainColourStyle);
    a.workspaceColourButton->setVisible(style == kPlainColourStyle);
    a.tilingFolderButton->setVisible(style == kTilingImageStyle);
}

// Side, size and reset need only the boxes to be shown. The distance also needs a side, since it
// has no meaning with the boxes on the cursor: with the check box ticked and index 2 selected, the
// size stays enabled and the distance does not.
void SettingsDialog::applyEyedropperEnabling() {
    const AppearancePage& a = appearance_;
    const bool shown = a.eyedropperSwatchesCheck->isChecked();
    a.eyedropperSideCombo->setEnabled(shown);
    a.eyedropperSizeSpin->setEnabled(shown);
    a.eyedropperResetButton->setEnabled(shown);
    a.eyedropperDistanceSpin->setEnabled(shown && a.eyedropperSideCombo->currentIndex() != kSideOnCursor);
}

void SettingsDialog::openTilingImageFolder() {
    // The folder the renderer reads bg.png from; a failure to make or open it stays silent.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
    // mkpath creates missing parent folders and also succeeds when the folder already exists, so
    // this can run before each opening.
    QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// Shared by the colour buttons of this page. The caller passes the setter as store, so the
// button's field, its look and the setting change together or not at all.
void SettingsDialog::chooseSwatchColour(ColourSwatchButton* button, const QString& title,
                                        const std::function<void(const QColor&)>& store) {
    const QColor chosen = askColour(button->colour, title);
    // An invalid colour means nothing was chosen; the button and the setting stay as they were.
    if (!chosen.isValid())
        return;
    button->colour = chosen;
    styleColourButton(button);
    store(chosen);
}

// Compares three percentages: the one chosen on the slider, the one the program is running at, and
// the largest that fits this screen. The first two decide whether a restart is due, the first and
// third whether to warn about size. It changes labels and the button but no setting, so it can be
// called at any time.
void SettingsDialog::refreshScaleHint() {
    const AppearancePage& a = appearance_;
    // The slider is created before both labels, so once they exist it can be read below.
    if (!a.scaleHintLabel || !a.scaleValueLabel)
        return;
    const int chosen = a.scaleSlider->value() * 5;
    a.scaleValueLabel->setText(QStringLiteral("%1%").arg(chosen));
    const int running = startupFacts().runningScalePercent;
    // A running scale of zero or less counts as unknown and is taken as 100 %.
    const int applied = running > 0 ? running : 100;
    int fitting = 100;
    if (QScreen* screen = this->screen()) {
        // A device factor shrinks the screen's geometry by the scale; below 100 % start-up gives
        // the scale to the fonts instead (unless QT_SCALE_FACTOR was set), and the geometry is
        // the screen's own.
        const bool fontsCarryIt = applied < 100 && !qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
        // Multiplying by the device scale undoes the shrinking. At 150 % a work area of 1920 x
        // 1040 is reported as about 1280 x 693, and 1280 * 150 / 100 gives 1920 again. When the
        // fonts carry an 80 % scale the geometry is already full size, and multiplying by 80 would
        // make the screen seem too small.
        const int deviceScale = fontsCarryIt ? 100 : applied;
        const QRect available = screen->availableGeometry();
        const double height = available.height() * deviceScale / 100.0;
        const double width = available.width() * deviceScale / 100.0;
        // The tighter direction decides. For 1920 x 1040 the height allows about 1.149 and the
        // width about 1.043, so the fit is 1.043.
        const double fit = std::min(height / 905.0, width / 1840.0);
        // A fit of 1.0 equals 20 steps of 5 %. Rounding down keeps the result within the screen:
        // 1.043 * 20 is 20.87, so 20 steps, or 100 %. The clamp repeats the slider's limits, so a
        // very large screen gives 200 % at most and a very small one 50 %.
        fitting = std::clamp(int(std::floor(fit * 20.0)), 10, 40) * 5;
    } else {
        // Without a screen to measure, the start-up suggestion stands in, and 100 when there is
        // none. It is not rounded to steps of 5 here.
        const int suggested = startupFacts().suggestedScalePercent;
        fitting = suggested > 0 ? suggested : 100;
    }
    QString text = chosen == applied
                       ? QStringLiteral("Fits this screen: %1%.").arg(fitting)
                       : QStringLiteral("Restart to apply - still running at %1%.").arg(applied);
    // Added to either text above, so a scale that is too large is reported even when it is already
    // running and no restart is due.
    if (chosen > fitting)
        text +=
            QStringLiteral(" Above %1% the window is likely larger than this screen, so some panels may need "
                           "hiding to display properly")
                .arg(fitting);
    a.scaleHintLabel->setText(text);
    // The || binds tighter than the ?:, so either condition alone selects the restart style. With
    // 150 chosen, 100 running and 100 fitting, both hold.
    a.scaleHintLabel->setStyleSheet(
        QString::fromLatin1(chosen != applied || chosen > fitting ? kRestartStyle : kHintStyle));
    a.scaleRestartButton->setVisible(chosen != applied);
}

// Reads mask and mode back from the settings and does not reuse the click's own numbers, so the
// grids show what the setters really kept. The grids do not change their own ticks, so a handler
// that skipped this would leave the old picture on screen.
void SettingsDialog::syncCursorGrids() {
    const AppSettings& s = AppSettings::instance();
    if (appearance_.brushCursorGrid)
        appearance_.brushCursorGrid->setState(s.cursorModeMask(), s.cursorMode());
    if (appearance_.lassoCursorGrid)
        appearance_.lassoCursorGrid->setState(s.lassoCursorModeMask(), s.lassoCursorMode());
}

// A tick toggles whether Tab visits the mode, but the last ticked mode stays ticked.
void SettingsDialog::brushTickClicked(int index) {
    AppSettings& s = AppSettings::instance();
    // Tile 3 has bit 8. The index has to be a real tile, because shifting by a negative number is
    // undefined.
    const int bit = 1 << index;
    const int mask = s.cursorModeMask();
    // The mask equals the bit only when this tile is the single one ticked; clearing it would
    // leave Tab with nothing to visit.
    if (mask == bit)
        return;
    // XOR flips just this bit: 127 ^ 8 is 119, which unticks tile 3, and 119 ^ 8 is 127 again.
    s.setCursorModeMask(mask ^ bit);
    syncCursorGrids();
}

// A mode made current is always ticked; the mask goes first, the mode is checked against it.
void SettingsDialog::brushTileActivated(int index) {
    AppSettings& s = AppSettings::instance();
    const int bit = 1 << index;
    const int mask = s.cursorModeMask();
    // Skips the write when the tile is already ticked. Otherwise OR adds the bit and keeps the
    // others: 119 | 8 is 127.
    if (!(mask & bit))
        s.setCursorModeMask(mask | bit);
    s.setCursorMode(index);
    syncCursorGrids();
}

// The brush rule applied to the lasso's own mask, whose bits count from 0 although the tile kinds
// start at 7. With mask 7, a click on tile 1 gives 7 ^ 2 = 5; with mask 2, the same click changes
// nothing.
void SettingsDialog::lassoTickClicked(int index) {
    AppSettings& s = AppSettings::instance();
    const int bit = 1 << index;
    const int mask = s.lassoCursorModeMask();
    if (mask == bit)
        return;
    s.setLassoCursorModeMask(mask ^ bit);
    syncCursorGrids();
}

void SettingsDialog::lassoTileActivated(int index) {
    AppSettings& s = AppSettings::instance();
    const int bit = 1 << index;
    const int mask = s.lassoCursorModeMask();
    // Has to stay ahead of setLassoCursorMode for the same reason as in the brush version. With
    // mask 5, activating tile 1 stores 5 | 2 = 7 first and mode 1 after it.
    if (!(mask & bit))
        s.setLassoCursorModeMask(mask | bit);
    s.setLassoCursorMode(index);
    syncCursorGrids();
}

// Brings the controls in line with the restore values. The handlers are connected by now, so a
// control that changes also stores its value, while assigning a swatch's colour stores nothing.
// The cursor grids are filled from the settings and not from the table, so the cursor keys have to
// be restored in the store before this runs.
void SettingsDialog::restoreAppearanceControls() {
    const AppearancePage& a = appearance_;
    const auto restored = [](const char* key) { return preferenceRestoreValue(key); };
    const auto showColour = [](ColourSwatchButton* button, const QColor& colour) {
        button->colour = colour;
        styleColourButton(button);
    };
    AppSettings& s = AppSettings::instance();
    // These two are stored by their controls; a control that already shows the value fires no
    // change, so the value is stored here as well (a stored 103 % shows as 100 %).
    a.osFullscreenCheck->setChecked(restored("interface/osFullscreen").toBool());
    s.setOsFullscreen(a.osFullscreenCheck->isChecked());
    a.paintTimerCheck->setChecked(restored("interface/paintTimerVisible").toBool());
    a.paintTimerFormatCombo->setCurrentIndex(restored("interface/paintTimerFormat").toInt());
    // The fixed true goes with the table's default of a visible timer; if that default changes,
    // this line has to change too.
    a.paintTimerFormatCombo->setEnabled(true);
    // The theme and the workspace style are restored by id through the item data, while the plain
    // combos take the value as an index.
    selectByData(a.themeCombo, restored("interface/uiTheme").toInt());
    a.iconStyleCombo->setCurrentIndex(restored("interface/iconStyle").toInt());
    a.cornerRadiusSlider->setValue(restored("interface/overlayCornerRadius").toInt());
    a.cornerRadiusLabel->setText(QStringLiteral("%1 px").arg(a.cornerRadiusSlider->value()));
    // Percent to slider steps: a restore value of 135 becomes step 27.
    a.scaleSlider->setValue(restored("interface/scalePercent").toInt() / 5);
    s.setInterfaceScalePercent(a.scaleSlider->value() * 5);
    // The slider's handler refreshes the hint only when the value moves, so the call is made here
    // for a slider that was already in place. The visibility call and the label texts in this
    // method cover the same case.
    refreshScaleHint();
    selectByData(a.workspaceStyleCombo, restored("canvas/workspaceBackground").toInt());
    applyWorkspaceStyleVisibility();
    showColour(a.workspaceColourButton, restored("canvas/workspaceBackgroundColour").value<QColor>());
    a.canvasShadowCheck->setChecked(restored("canvas/canvasShadowEnabled").toBool());
    a.canvasBorderCheck->setChecked(restored("canvas/canvasBorderEnabled").toBool());
    showColour(a.canvasBorderColourButton, restored("canvas/canvasBorderColour").value<QColor>());
    // Matches the table's default of no canvas outline, just as the timer format line above
    // follows its own default.
    a.canvasBorderColourButton->setEnabled(false);
    // Takes both masks and modes from the settings, as no restore value is passed to the grids
    // here.
    syncCursorGrids();
    showColour(a.crosshairColourButton, restored("canvas/crosshairColour").value<QColor>());
    a.crosshairOpacitySlider->setValue(restored("canvas/crosshairOpacity").toInt());
    a.crosshairOpacityLabel->setText(QStringLiteral("%1%").arg(a.crosshairOpacitySlider->value()));
    a.crosshairScopeCombo->setCurrentIndex(restored("canvas/crosshairScope").toInt());
    a.greyscaleProofCombo->setCurrentIndex(restored("canvas/greyscaleProofMode").toInt());
}

} // namespace vesk
