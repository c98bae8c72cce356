/*
 * Runs a modal editor for one texture, keeping a full-size base image apart from the adjustments
 * still set on the controls. Control values are read on demand and composed over a reduced copy
 * for the preview, and over the base itself for bakes and saving. A bake turns the composed result
 * into the new base and sets the adjustments back to neutral, so they are not applied twice. Undo
 * entries hold the base together with the control values, and must be captured before either
 * changes. After a change of base, updateSizeLabel() has to run, because it rebuilds the reduced
 * copy the preview is drawn from.
 */
#include "ui/textures/texture_editor_dialog.h"

#include "settings/app_settings.h"
#include "brush/texture_image_ops.h"
#include "document/tiles/tiled_canvas.h"
#include "ui/dialogs/colour_prompt.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/textures/texture_editor_swatches.h"
#include "ui/textures/texture_tile_view.h"
#include "ui/widgets/dialog_functions.h"
#include "ui/widgets/reset_buttons.h"
#include "ui/widgets/wheel_blocker.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace vesk {

namespace {

// The tile-edge guide presets, in the order of their swatches (ids 10 to 16).
const std::array<QColor, 7> kGuideColourPresets = {
    QColor(0xc6, 0x5c, 0xff), QColor(0x00, 0xe0, 0xff), QColor(0x96, 0xff, 0x00), QColor(0xff, 0x00, 0xaa),
    QColor(0xff, 0x96, 0x00), QColor(0xff, 0xff, 0xff), QColor(0x00, 0x00, 0x00)};

// Longest side, in pixels, of the copy used for live previews. Images at or below it are previewed
// at their own size.
constexpr int kPreviewEdge = 768;
// Upper limit for the values put in the resize boxes and for either side of the saved result.
constexpr int kMaxTextureEdge = 4096;

// Compares the full rgba value, so a colour that matches a preset in red, green and blue but
// differs in alpha still counts as custom.
bool isCustomGuideColour(const QColor& colour) {
    return std::none_of(kGuideColourPresets.begin(), kGuideColourPresets.end(),
                        [&](const QColor& preset) { return preset.rgba() == colour.rgba(); });
}

// Builds the whole style sheet for one button. The colours go through QLatin1String, so they must
// be plain Latin-1 text. Unlike the other arguments, disabled is not a colour but a complete rule
// with its own selector, or null for none.
QString buttonStyle(const char* background, const char* border, const char* text, const char* hoverBackground,
                    const char* hoverBorder, const char* pressed, const char* disabled = nullptr) {
    QString style =
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 3px; "
                       "color: %3; padding: 4px 12px; }"
                       "QPushButton:hover { background: %4; border-color: %5; }"
                       "QPushButton:pressed { background: %6; }")
            .arg(QLatin1String(background), QLatin1String(border), QLatin1String(text),
                 QLatin1String(hoverBackground), QLatin1String(hoverBorder), QLatin1String(pressed));
    // Appended after arg() has filled the placeholders, so the extra rule is taken literally and
    // needs no placeholder of its own.
    if (disabled)
        style += QLatin1String(disabled);
    return style;
}

// The only one of the three styles with a disabled look: updateUndoButtons() greys out Undo and
// Redo whenever their stacks are empty.
QString redButtonStyle() {
    return buttonStyle(
        "#4a2222", "#7d3c3c", "#ffd8d8", "#5e2b2b", "#9c4a4a", "#3a1a1a",
        "QPushButton:disabled { background: #2b2323; border-color: #4a3a3a; color: #7a6c6c; }");
}

QString greenButtonStyle() {
    return buttonStyle("#234a23", "#3f7d3f", "#dcffdc", "#2b5e2b", "#4f9c4f", "#1a3a1a");
}

QString tealButtonStyle() {
    return buttonStyle("#1d4a44", "#337d72", "#d8fff6", "#245e55", "#429c8d", "#143a34");
}

} // namespace

// Builds the widgets first, then fills them. The order matters: the zoom row connects to
// tileView_, and the closing updateSizeLabel() writes to the size label, the resize boxes and the
// undo buttons, so the view, the sections and the button box must exist by then. Until that call
// previewSource_ is null, so a refreshPreview() set off while the controls are being filled
// returns at once.
TextureEditorDialog::TextureEditorDialog(const QImage& image, const QString& name, bool hasColour,
                                         bool fromSelection, QWidget* parent, CanvasWidget* canvas,
                                         TextureLibrary* library)
    : QDialog(parent), baseImage_(toRgba8888(image)), canvas_(canvas), library_(library) {
    setWindowTitle(fromSelection ? QStringLiteral("New Texture from Selection")
                                 : QStringLiteral("Edit Texture"));
    setModal(true);

    // Prefers the screen the parent window is on, so the editor opens on the same monitor, and
    // falls back to the primary screen.
    QScreen* screen = nullptr;
    if (parent && parent->window())
        screen = parent->window()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, a fixed size is used and screenArea_ stays empty, which showEvent()
    // takes as the sign to centre on the parent instead.
    if (!screen) {
        resize(980, 680);
    } else {
        const QRect area = screen->availableGeometry();
        // Takes 70% of the width and 80% of the height, raised to at least 760 x 560 and then
        // capped at the available area. An area 1000 wide gives 700, raised to 760; one 600 wide
        // also gives 760, but is capped at 600.
        resize(std::min(area.width(), std::max(760, int(0.7 * area.width()))),
               std::min(area.height(), std::max(560, int(0.8 * area.height()))));
        screenArea_ = area;
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    outer->addLayout(row, 1);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    tileView_ = new TextureTileView(this);
    tileView_->setObjectName(QStringLiteral("tileView"));
    left->addWidget(tileView_, 1);
    buildZoomRow(left);
    row->addLayout(left, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sectionScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("sectionColumn"));
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(8);
    buildNameRow(column);
    buildAdjustSection(column);
    buildOffsetSection(column);
    buildScaleSection(column);
    buildTransformSection(column);
    buildSeamlessSection(column);
    buildCropSection(column);
    buildResizeSection(column);
    column->addStretch();
    scroll->setWidget(inner);
    row->addWidget(scroll);

    // Name and greyscale go in only now because their widgets are made by the section builders
    // above.
    nameEdit_->setText(name);
    if (!hasColour)
        greyscaleCheck_->setChecked(true);

    buildButtonBox(outer, fromSelection);
    installUndoShortcut();
    installRedoShortcut();

    // Kept for revertToOriginal(). QImage shares its pixels until one copy is written to, so this
    // costs no second buffer here.
    originalImage_ = baseImage_;

    ui::installWheelBlocker(inner, this);
    // Horizontal scrolling is switched off, so the column has to be wide enough for its contents
    // plus the vertical scroll bar, or its right edge would be cut off. A minimum hint of 340 with
    // a 16-pixel bar gives 340 + 16 + 8 = 364; narrower contents still get 320.
    scroll->setFixedWidth(std::max(320, inner->minimumSizeHint().width() +
                                            scroll->verticalScrollBar()->sizeHint().width() + 8));

    // Makes the first preview source and draws it. This has to follow the name and greyscale setup
    // so that the first picture already shows the greyscale choice.
    updateSizeLabel();
    syncTileControls();

    if (!canvas_) {
        filtersButton_->setEnabled(false);
        filtersButton_->setToolTip(QStringLiteral("Filters need the canvas to be open"));
    }
}

TextureEditorDialog::~TextureEditorDialog() = default;

bool TextureEditorDialog::isGreyscale() const {
    return greyscaleCheck_->isChecked();
}

// Never returns an empty name: a field left blank or holding only spaces gives "Texture".
QString TextureEditorDialog::textureName() const {
    const QString name = nameEdit_->text().trimmed();
    return name.isEmpty() ? QStringLiteral("Texture") : name;
}

// Positions the dialog here rather than in the constructor, because the window frame's size is
// generally not known before the window is shown.
void TextureEditorDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (screenArea_.isEmpty()) {
        ui::centreDialogOnParentWindow(this);
        return;
    }
    const QPoint middle = screenArea_.center();
    // Uses whichever is larger, frame or client size, so the dialog is still centred by its client
    // size if the frame is not reported yet.
    const int w = std::max(frameGeometry().width(), width());
    const int h = std::max(frameGeometry().height(), height());
    move(middle.x() - w / 2, middle.y() - h / 2);
}

// --- Zoom row and tile-edge guide

void TextureEditorDialog::buildZoomRow(QBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch();
    buildTileCheckbox(row);
    row->addSpacing(18);
    row->addWidget(new QLabel(QStringLiteral("Zoom"), this));

    zoomSlider_ = new QSlider(Qt::Horizontal, this);
    zoomSlider_->setObjectName(QStringLiteral("zoomSlider"));
    // Slider units are percent, so 10 to 1000 means a zoom factor of 0.1 to 10. Range and value
    // are set before the connection below, so neither reaches onZoomSliderChanged().
    zoomSlider_->setRange(10, 1000);
    zoomSlider_->setValue(100);
    zoomSlider_->setMinimumWidth(120);
    zoomSlider_->setMaximumWidth(220);
    zoomSlider_->setToolTip(QStringLiteral("Use mousewheel to zoom and pan the image"));
    row->addWidget(zoomSlider_);
    zoomLabel_ = new QLabel(QStringLiteral("100%"), this);
    zoomLabel_->setObjectName(QStringLiteral("zoomLabel"));
    zoomLabel_->setMinimumWidth(44);
    row->addWidget(zoomLabel_);
    QToolButton* reset = ui::makeSliderResetButton(this, zoomSlider_, 100,
                                                   QStringLiteral("Reset the zoom/recentre the preview"));
    reset->setObjectName(QStringLiteral("zoomResetButton"));
    row->addWidget(reset);
    connect(zoomSlider_, &QSlider::valueChanged, this, &TextureEditorDialog::onZoomSliderChanged);
    connect(tileView_, &TextureTileView::zoomChanged, this, &TextureEditorDialog::onViewZoomChanged);

    row->addSpacing(20);
    tileEdgesLabel_ = new QLabel(QStringLiteral("Tile edges:"), this);
    tileEdgesLabel_->setObjectName(QStringLiteral("tileEdgesLabel"));
    row->addWidget(tileEdgesLabel_);
    buildGuideControls(row);
    row->addStretch();
    column->addLayout(row);
}

void TextureEditorDialog::buildTileCheckbox(QBoxLayout* row) {
    tileCheck_ = new QCheckBox(QStringLiteral("Tile?"), this);
    tileCheck_->setObjectName(QStringLiteral("tileCheck"));
    tileCheck_->setToolTip(QStringLiteral("Show a repeating pattern preview?"));
    // Ticked before connecting, so onTileToggled() does not run at this point. It writes to
    // cropHintLabel_, and the section column is not built until after the zoom row. The
    // constructor calls syncTileControls() itself later on.
    tileCheck_->setChecked(true);
    connect(tileCheck_, &QCheckBox::toggled, this, &TextureEditorDialog::onTileToggled);
    row->addWidget(tileCheck_);
}

void TextureEditorDialog::onTileToggled(bool on) {
    // The view resets its zoom and pan and sets its own cursor (open hand when tiled).
    tileView_->setTiled(on);
    syncTileControls();
    cropHintLabel_->setText(on ? QStringLiteral("Turn off tiling below to crop!")
                               : QStringLiteral("Drag on the preview to draw a crop rectangle."));
}

// Enables the tile-edge controls only while tiling is on. It reads the checkbox instead of taking
// a parameter, so the constructor can call it without a toggle having happened.
void TextureEditorDialog::syncTileControls() {
    const bool on = tileCheck_->isChecked();
    tileEdgesLabel_->setEnabled(on);
    for (QWidget* widget : guideWidgets_)
        widget->setEnabled(on);
}

// Handles both a user moving the slider and onViewZoomChanged() moving it. The label is updated in
// either case, but only the first may go on to change the view.
void TextureEditorDialog::onZoomSliderChanged(int value) {
    zoomLabel_->setText(QStringLiteral("%1%").arg(value));
    if (zoomSyncing_)
        return;
    // Exactly 100 does a full view reset instead of a plain zoom, which is how the reset button
    // also recentres the picture.
    if (value == 100) {
        tileView_->resetView();
        return;
    }
    // Turns percent into a factor, so 250 becomes 2.5, and zooms about the middle of the view,
    // since a slider has no cursor position to anchor to.
    const float factor = float(std::clamp(value, 10, 1000)) / 100.0f;
    if (factor != tileView_->zoom())
        tileView_->setZoomAt(QPointF(tileView_->width() / 2.0, tileView_->height() / 2.0), factor);
}

// Carries a zoom made in the view back to the slider. The flag stops onZoomSliderChanged() from
// answering with a zoom of its own: without it, wheeling to 100% would call resetView() and throw
// away the pan, and other values would be zoomed again about the centre.
void TextureEditorDialog::onViewZoomChanged(int percent) {
    if (percent == zoomSlider_->value())
        return;
    zoomSyncing_ = true;
    zoomSlider_->setValue(percent);
    zoomSyncing_ = false;
}

// Loads the saved guide colour and mode, then creates the swatches. Button ids are 0 for none, 1
// for difference, 2 for custom and 10 upwards for the presets; they are not the same numbers as
// guideMode_. applyGuideSettings() comes last because it needs the custom button and the filled
// group.
void TextureEditorDialog::buildGuideControls(QBoxLayout* row) {
    const AppSettings& settings = AppSettings::instance();
    guideColour_ = settings.textureEditorGuideColour();
    guideMode_ = settings.textureEditorGuideMode();
    guideGroup_ = new QButtonGroup(this);
    guideGroup_->setObjectName(QStringLiteral("guideGroup"));
    guideGroup_->setExclusive(true);
    auto add = [&](QToolButton* button, const char* objectName) {
        button->setObjectName(QLatin1String(objectName));
        guideWidgets_.append(button);
        row->addWidget(button);
    };
    add(textureswatch::makeSwatchButton(guideGroup_, textureswatch::makeNoneIcon(), 0, QString()),
        "guideNoneButton");
    for (int i = 0; i < int(kGuideColourPresets.size()); ++i) {
        QToolButton* swatch = textureswatch::makeSwatchButton(
            guideGroup_, textureswatch::makeColourSwatchIcon(kGuideColourPresets[size_t(i)]), 10 + i,
            QString());
        add(swatch, "guidePresetButton");
    }
    add(textureswatch::makeSwatchButton(guideGroup_, textureswatch::makeDifferenceGuideIcon(), 1, QString()),
        "guideDifferenceButton");
    guideCustomButton_ = textureswatch::makeSwatchButton(
        guideGroup_, textureswatch::makeCustomColourIcon(guideColour_, isCustomGuideColour(guideColour_)), 2,
        QStringLiteral("Custom colour..."));
    add(guideCustomButton_, "guideCustomButton");
    connect(guideGroup_, &QButtonGroup::idClicked, this, &TextureEditorDialog::onGuideButtonClicked);
    applyGuideSettings();
}

// Translates a button id into a guide mode: 0 is no guide, 1 a plain colour, 2 difference. Ids 1
// and 2 therefore cross over, with the difference button giving mode 2 and the custom button mode
// 1. Preset id 12 picks index 2 of the colour table.
void TextureEditorDialog::onGuideButtonClicked(int id) {
    if (id == 0) {
        guideMode_ = 0;
    } else if (id == 1) {
        guideMode_ = 2;
    } else if (id == 2) {
        const QColor chosen =
            ui::askForColour(guideColour_, this, QStringLiteral("Tile Edge Guide Colour"), false);
        // A cancelled prompt gives an invalid colour and changes nothing. The click has already
        // checked the custom button, though, so applyGuideSettings() still runs below to move the
        // check back to the button for the mode and colour in force.
        if (chosen.isValid()) {
            guideColour_ = chosen;
            guideMode_ = 1;
        }
    } else if (id >= 10 && id < 10 + int(kGuideColourPresets.size())) {
        guideColour_ = kGuideColourPresets[size_t(id - 10)];
        guideMode_ = 1;
    } else {
        return;
    }
    applyGuideSettings();
}

// Brings the settings, the view and the swatches in line with guideMode_ and guideColour_. It
// serves both start-up and clicks, and writes a setting only when it differs, so opening the
// dialog with valid saved values stores nothing.
void TextureEditorDialog::applyGuideSettings() {
    // The mode may come straight from the settings, so it is forced into range first; a 5 would
    // become 2 and be written back below.
    guideMode_ = std::clamp(guideMode_, 0, 2);
    AppSettings& settings = AppSettings::instance();
    if (guideMode_ != settings.textureEditorGuideMode())
        settings.setTextureEditorGuideMode(guideMode_);
    if (guideColour_ != settings.textureEditorGuideColour())
        settings.setTextureEditorGuideColour(guideColour_);
    tileView_->setShowGuide(guideMode_ != 0);
    tileView_->setGuideColour(guideColour_);
    tileView_->setGuideDifference(guideMode_ == 2);
    guideCustomButton_->setIcon(
        textureswatch::makeCustomColourIcon(guideColour_, isCustomGuideColour(guideColour_)));

    // Works back from mode and colour to the button to check. Custom is the fallback for a plain
    // colour that matches no preset. Colour 00e0ff in mode 1 is preset index 1, so button 11; the
    // same colour in mode 2 checks button 1.
    int checked = 2;
    if (guideMode_ == 0) {
        checked = 0;
    } else if (guideMode_ == 2) {
        checked = 1;
    } else {
        for (int i = 0; i < int(kGuideColourPresets.size()); ++i)
            if (kGuideColourPresets[size_t(i)].rgba() == guideColour_.rgba()) {
                checked = 10 + i;
                break;
            }
    }
    // Changing the check in code would make the group emit its toggle signals, so they are held
    // back, and the earlier blocking state is put back afterwards.
    const bool blocked = guideGroup_->blockSignals(true);
    if (QAbstractButton* button = guideGroup_->button(checked))
        button->setChecked(true);
    guideGroup_->blockSignals(blocked);
}

// --- Button box and keys

void TextureEditorDialog::buildButtonBox(QVBoxLayout* outer, bool fromSelection) {
    auto* box = new QDialogButtonBox(this);
    box->setObjectName(QStringLiteral("buttonBox"));
    auto addButton = [&](const QString& text, QDialogButtonBox::ButtonRole role, const QString& style,
                         const char* objectName) {
        QPushButton* button = box->addButton(text, role);
        button->setObjectName(QLatin1String(objectName));
        button->setStyleSheet(style);
        return button;
    };
    undoButton_ =
        addButton(QStringLiteral("Undo"), QDialogButtonBox::ResetRole, redButtonStyle(), "undoButton");
    redoButton_ =
        addButton(QStringLiteral("Redo"), QDialogButtonBox::ResetRole, redButtonStyle(), "redoButton");
    QPushButton* revert = addButton(QStringLiteral("Revert to original texture"), QDialogButtonBox::ResetRole,
                                    redButtonStyle(), "revertButton");
    revert->setToolTip(
        QStringLiteral("Discard all edits and go back to how the image was when you opened it"));
    QPushButton* save =
        addButton(fromSelection ? QStringLiteral("Save Texture") : QStringLiteral("Save over original"),
                  QDialogButtonBox::AcceptRole, greenButtonStyle(), "saveButton");
    connect(undoButton_, &QPushButton::clicked, this, &TextureEditorDialog::undo);
    connect(redoButton_, &QPushButton::clicked, this, &TextureEditorDialog::redo);
    connect(revert, &QPushButton::clicked, this, &TextureEditorDialog::revertToOriginal);
    // saveAsDuplicate_ is set before finishing, so it is already right when accept() ends the
    // dialog.
    connect(save, &QPushButton::clicked, this, [this] {
        saveAsDuplicate_ = false;
        finishAndAccept();
    });
    // A texture made from a selection has no original to leave alone, so it gets a single save
    // button.
    if (!fromSelection) {
        QPushButton* duplicate = addButton(QStringLiteral("Save Duplicate"), QDialogButtonBox::ActionRole,
                                           tealButtonStyle(), "saveDuplicateButton");
        duplicate->setToolTip(QStringLiteral("Save as a NEW texture and leave the original alone - brushes "
                                             "already using it keep the version they have"));
        connect(duplicate, &QPushButton::clicked, this, [this] {
            saveAsDuplicate_ = true;
            finishAndAccept();
        });
    }
    QPushButton* cancel = box->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Only the two save buttons accept, each after setting the kind of save.
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(box);
}

// Uses the key bound to the application's undo command, read once while the dialog is built. An
// unbound command adds no action, and the Undo button remains the way in.
void TextureEditorDialog::installUndoShortcut() {
    const QKeySequence key = ShortcutRegistry::instance().binding(QStringLiteral("edit.undo"));
    if (key.isEmpty())
        return;
    auto* action = new QAction(QStringLiteral("Undo"), this);
    action->setObjectName(QStringLiteral("undoAction"));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, &TextureEditorDialog::undo);
    addAction(action);
}

void TextureEditorDialog::installRedoShortcut() {
    const QKeySequence key = ShortcutRegistry::instance().binding(QStringLiteral("edit.redo"));
    if (key.isEmpty())
        return;
    auto* action = new QAction(QStringLiteral("Redo"), this);
    action->setObjectName(QStringLiteral("redoAction"));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, &TextureEditorDialog::redo);
    addAction(action);
}

// --- Composition and preview

TextureLiveValues TextureEditorDialog::liveValues() const {
    TextureLiveValues values;
    values.offsetX = offsetXSlider_->value();
    values.offsetY = offsetYSlider_->value();
    values.scalePercent = scaleSpin_->value();
    values.seamBand = bandSlider_->value();
    values.transparencyOnly = transparencyOnlyCheck_->isChecked();
    values.matteMode = matteMode_;
    values.matteColour = matteColour_;
    values.brightness = brightnessSlider_->value();
    values.contrast = contrastSlider_->value();
    values.invertColours = invertColoursCheck_->isChecked();
    values.invertValues = invertValuesCheck_->isChecked();
    values.greyscale = greyscaleCheck_->isChecked();
    return values;
}

// Serves for more than the preview: bake(), trimTransparentEdges() and finishAndAccept() pass the
// full-size base through it, so a saved texture gets the same adjustments as the one on screen.
QImage TextureEditorDialog::composePreview(const QImage& image) const {
    return composeTexture(image, liveValues());
}

void TextureEditorDialog::refreshPreview() {
    if (previewSource_.isNull())
        return;
    // An override replaces the composed picture entirely, and the control values are not applied
    // on top of it. It stays in force until previewOverride_ is null again.
    const QImage preview = previewOverride_.isNull() ? composePreview(previewSource_) : previewOverride_;
    // The view drops its cached tile, clears a crop that no longer fits the base image and
    // repaints.
    tileView_->setPreview(QPixmap::fromImage(preview), baseImage_.size());
}

// Returns the adjustments to neutral after their effect has been baked or thrown away. A
// brightness of 20 left in place after a bake would brighten the new base a second time. Signals
// are blocked throughout, so nothing redraws halfway, and for that reason the value labels are
// written by hand. The caller refreshes afterwards through updateSizeLabel().
void TextureEditorDialog::syncControls() {
    auto setSlider = [](QSlider* slider, int value) {
        const bool blocked = slider->blockSignals(true);
        slider->setValue(value);
        slider->blockSignals(blocked);
    };
    auto uncheck = [](QCheckBox* check) {
        const bool blocked = check->blockSignals(true);
        check->setChecked(false);
        check->blockSignals(blocked);
    };
    setSlider(brightnessSlider_, 0);
    setSlider(contrastSlider_, 0);
    setSlider(offsetXSlider_, 0);
    setSlider(offsetYSlider_, 0);
    setSlider(bandSlider_, 0);
    uncheck(invertColoursCheck_);
    uncheck(invertValuesCheck_);
    brightnessValueLabel_->setText(QStringLiteral("0"));
    contrastValueLabel_->setText(QStringLiteral("0"));
    offsetXValueLabel_->setText(QStringLiteral("0%"));
    offsetYValueLabel_->setText(QStringLiteral("0%"));
    bandValueLabel_->setText(QStringLiteral("off"));
    uncheck(transparencyOnlyCheck_);
    // Slider position 50 goes with 100% in the spin box. Both are set explicitly because blocked
    // signals cannot carry one to the other.
    setSlider(scaleSlider_, 50);
    const bool blocked = scaleSpin_->blockSignals(true);
    scaleSpin_->setValue(100);
    scaleSpin_->blockSignals(blocked);
    // The greyscale tick itself is left alone. While it is on, the matte mode is kept too;
    // otherwise matting is switched off. The matte colour survives in both cases.
    if (!greyscaleCheck_->isChecked())
        matteMode_ = 0;
    syncMatteControls();
}

// Does more than the label: this is the step to run after baseImage_ changes. It rebuilds the
// preview source, the size text and the resize boxes, then the undo buttons and the picture. A
// 2048 x 1024 base is previewed from a 768 x 384 copy.
void TextureEditorDialog::updateSizeLabel() {
    if (std::max(baseImage_.width(), baseImage_.height()) <= kPreviewEdge)
        previewSource_ = baseImage_;
    else
        previewSource_ =
            baseImage_.scaled(kPreviewEdge, kPreviewEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    sizeLabel_->setText(QStringLiteral("%1 x %2 px").arg(baseImage_.width()).arg(baseImage_.height()));
    const bool widthBlocked = resizeWidthSpin_->blockSignals(true);
    const bool heightBlocked = resizeHeightSpin_->blockSignals(true);
    // Clamped to between 4 and 4096, so the boxes can differ from the true size: a 2-pixel-wide
    // image shows 4. The size label gives the real figure.
    resizeWidthSpin_->setValue(std::clamp(baseImage_.width(), 4, kMaxTextureEdge));
    resizeHeightSpin_->setValue(std::clamp(baseImage_.height(), 4, kMaxTextureEdge));
    resizeWidthSpin_->blockSignals(widthBlocked);
    resizeHeightSpin_->blockSignals(heightBlocked);
    updateUndoButtons();
    refreshPreview();
}

// --- Undo, redo, revert

TextureEditState TextureEditorDialog::captureState() const {
    TextureEditState state;
    state.image = baseImage_;
    state.brightness = brightnessSlider_->value();
    state.contrast = contrastSlider_->value();
    state.offsetX = offsetXSlider_->value();
    state.offsetY = offsetYSlider_->value();
    state.seamBand = bandSlider_->value();
    state.invertColours = invertColoursCheck_->isChecked();
    state.invertValues = invertValuesCheck_->isChecked();
    state.transparencyOnly = transparencyOnlyCheck_->isChecked();
    state.scalePercent = scaleSpin_->value();
    state.matteMode = matteMode_;
    state.matteColour = matteColour_;
    return state;
}

// Must be called before the edit, while the old image and control values are still in place. A new
// edit also drops the redo entries, which belong to a line of edits that no longer follows.
void TextureEditorDialog::pushUndo() {
    undoStack_.push_back(captureState());
    redoStack_.clear();
    trimUndo();
    updateUndoButtons();
}

void TextureEditorDialog::trimUndo() {
    trimTextureUndo(undoStack_, redoStack_);
}

void TextureEditorDialog::updateUndoButtons() {
    undoButton_->setEnabled(!undoStack_.empty());
    redoButton_->setEnabled(!redoStack_.empty());
}

// Puts back an entry without recording anything; undo() and redo() manage the stacks. All the
// widgets are silenced together, so no connected slot sees a mixture of old and new values.
void TextureEditorDialog::restoreState(const TextureEditState& entry) {
    baseImage_ = entry.image;
    QWidget* quiet[] = {brightnessSlider_, contrastSlider_,     offsetXSlider_,     offsetYSlider_,
                        bandSlider_,       invertColoursCheck_, invertValuesCheck_, transparencyOnlyCheck_,
                        scaleSlider_,      scaleSpin_};
    bool blocked[std::size(quiet)];
    for (size_t i = 0; i < std::size(quiet); ++i)
        blocked[i] = quiet[i]->blockSignals(true);
    brightnessSlider_->setValue(entry.brightness);
    contrastSlider_->setValue(entry.contrast);
    offsetXSlider_->setValue(entry.offsetX);
    offsetYSlider_->setValue(entry.offsetY);
    bandSlider_->setValue(entry.seamBand);
    invertColoursCheck_->setChecked(entry.invertColours);
    invertValuesCheck_->setChecked(entry.invertValues);
    transparencyOnlyCheck_->setChecked(entry.transparencyOnly);
    // The entry stores only the percentage, so the slider position is worked out from it.
    scaleSlider_->setValue(scalePercentToSlider(entry.scalePercent));
    scaleSpin_->setValue(entry.scalePercent);
    for (size_t i = 0; i < std::size(quiet); ++i)
        quiet[i]->blockSignals(blocked[i]);

    brightnessValueLabel_->setText(QString::number(entry.brightness));
    contrastValueLabel_->setText(QString::number(entry.contrast));
    offsetXValueLabel_->setText(QStringLiteral("%1%").arg(entry.offsetX));
    offsetYValueLabel_->setText(QStringLiteral("%1%").arg(entry.offsetY));
    bandValueLabel_->setText(entry.seamBand == 0 ? QStringLiteral("off")
                                                 : QStringLiteral("%1%").arg(entry.seamBand));

    matteMode_ = entry.matteMode;
    matteColour_ = entry.matteColour;
    syncMatteControls();
    // A crop drawn on the image being replaced has no meaning on the restored one.
    tileView_->clearCrop();
    updateSizeLabel();
    updateUndoButtons();
}

// Saves the present state for redo before stepping back. With A and B on the undo stack and C
// showing, one undo leaves A on the stack, shows B and puts C on the redo stack. pushUndo() cannot
// be used here because it would clear the redo entries.
void TextureEditorDialog::undo() {
    if (undoStack_.empty())
        return;
    redoStack_.push_back(captureState());
    // Moved out before pop_back(), which destroys the stack's own element.
    const TextureEditState entry = std::move(undoStack_.back());
    undoStack_.pop_back();
    restoreState(entry);
}

void TextureEditorDialog::redo() {
    if (redoStack_.empty())
        return;
    // Pushes directly instead of through pushUndo(), so the remaining redo entries are kept and
    // several redos can follow one another.
    undoStack_.push_back(captureState());
    const TextureEditState entry = std::move(redoStack_.back());
    redoStack_.pop_back();
    restoreState(entry);
}

// Recorded like any other edit, so a revert can itself be undone. The undo entry has to be taken
// before the image and controls are overwritten.
void TextureEditorDialog::revertToOriginal() {
    pushUndo();
    baseImage_ = originalImage_;
    syncControls();
    tileView_->clearCrop();
    updateSizeLabel();
}

// --- Bakes and saving

void TextureEditorDialog::bake(const std::function<QImage(const QImage&)>& transform) {
    pushUndo();
    const QImage composed = composePreview(baseImage_);
    const QImage result = transform ? transform(composed) : composed;
    if (result.isNull())
        return;
    baseImage_ = toRgba8888(result);
    syncControls();
    updateSizeLabel();
}

// Like the turns and flips below, this gives bake() a single operation, which works on the image
// with its adjustments already applied.
void TextureEditorDialog::applyResize(QSize size) {
    bake([size](const QImage& image) { return resizeImage(image, size.width(), size.height()); });
}

void TextureEditorDialog::rotate90Clockwise() {
    bake([](const QImage& image) { return quarterTurn(image, true); });
}

void TextureEditorDialog::rotate90CounterClockwise() {
    bake([](const QImage& image) { return quarterTurn(image, false); });
}

void TextureEditorDialog::flipHorizontal() {
    bake([](const QImage& image) { return flipImage(image, true); });
}

void TextureEditorDialog::flipVertical() {
    bake([](const QImage& image) { return flipImage(image, false); });
}

void TextureEditorDialog::rotateExpanded(double degrees) {
    bake([degrees](const QImage& image) { return rotateExpand(image, degrees); });
}

void TextureEditorDialog::rotateInPlace(double degrees) {
    bake([degrees](const QImage& image) { return rotateWrap(image, degrees); });
}

// Copies the rectangle before baking, because the refresh inside bake() can clear the view's crop.
// Anything under 2 pixels in either direction is ignored, so a stray click or a 1 x 50 sliver does
// nothing.
void TextureEditorDialog::applyCrop() {
    const QRect rect = tileView_->cropRect();
    if (rect.width() < 2 || rect.height() < 2)
        return;
    bake([rect](const QImage& image) { return cropImage(image, rect); });
    // The crop may still fit inside the new image, in which case the view would keep it, so it is
    // cleared explicitly.
    tileView_->clearCrop();
}

// Measures the composed image, not the raw base, so transparency produced by the pending
// adjustments counts too. bake() then composes again from the same values, which keeps the bounds
// valid. A fully transparent image, or one with nothing to trim, returns before an undo entry is
// made.
void TextureEditorDialog::trimTransparentEdges() {
    const QRect bounds = opaqueBounds(composePreview(baseImage_));
    if (bounds.isEmpty() || bounds.size() == baseImage_.size())
        return;
    bake([bounds](const QImage& image) { return cropImage(image, bounds); });
}

// Both save buttons end here. Adjustments not yet baked are applied at full size, so there is no
// need to bake before saving. An empty result closes the dialog as a cancel.
void TextureEditorDialog::finishAndAccept() {
    resultImage_ = composePreview(baseImage_);
    if (resultImage_.isNull() || resultImage_.width() == 0 || resultImage_.height() == 0) {
        reject();
        return;
    }
    // Shrinks an oversized result to fit while keeping its proportions: 8192 x 2048 is saved as
    // 4096 x 1024.
    if (resultImage_.width() > kMaxTextureEdge || resultImage_.height() > kMaxTextureEdge)
        resultImage_ = resultImage_.scaled(kMaxTextureEdge, kMaxTextureEdge, Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
    // Converted after any scaling, since smooth scaling can return a different pixel format.
    resultImage_ = toRgba8888(resultImage_);
    accept();
}

} // namespace vesk
