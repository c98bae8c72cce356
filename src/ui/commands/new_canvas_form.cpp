/*
 * Collects what a new painting needs: name, size, shape, background, timelapse choice and
 * challenge options, either stacked in one column or as a bar of four columns. The size fields,
 * the aspect lock and the preset list affect one another, so programmatic changes run with signals
 * blocked or with syncing_ set, to stop a change from echoing back. Presets pass through presets_,
 * whose order matches the combo box. Layout changes end in sizeHintChanged, so that the owner can
 * refit. The prompts_ hooks, where set, take the place of the modal dialogs.
 */
#include "ui/commands/new_canvas_form.h"

#include "settings/app_settings.h"
#include "ui/stats/limited_mode_widget.h"
#include "ui/widgets/wheel_blocker.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace vesk {

namespace {

const char* const kAutoNameKey = "canvas/autoDocumentName";

// An empty function means the system clock. The static sits inside a function, so it is
// constructed on first use whatever the start-up order.
std::function<QDateTime()>& autoNameClock() {
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

void setAutoNameClock(std::function<QDateTime()> clock) {
    autoNameClock() = std::move(clock);
}

// The stamp goes down to the minute, so two calls within the same minute give the same name.
QString autoDocumentName() {
    const QDateTime now = autoNameClock() ? autoNameClock()() : QDateTime::currentDateTime();
    return QStringLiteral("Sketch_") + now.toString(QStringLiteral("yyyy-MM-dd-HH-mm"));
}

NewCanvasForm::NewCanvasForm(bool showLogo, QWidget* parent, bool barLayout)
    : QWidget(parent), barLayout_(barLayout),
      backgroundColour_(AppSettings::instance().defaultBackgroundColour()) {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    // In the stacked form all four entries are the same layout, so the sections added below simply
    // follow one another. The bar form replaces them with columns of its own, and the code that
    // adds the sections is the same for both.
    QVBoxLayout* columns[4] = {top, top, top, top};
    if (barLayout_) {
        // Two pairs of columns, side by side or one above the other (setBarStacked).
        barRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
        barRow_->setSpacing(14);
        const int stretches[4] = {3, 2, 2, 3};
        for (int half = 0; half < 2; ++half) {
            barHalves_[half] = new QHBoxLayout;
            barHalves_[half]->setSpacing(14);
            for (int i = half * 2; i < half * 2 + 2; ++i) {
                // Columns 1 and 3 are the second of their pair and get a line in front. The line
                // between the pairs is added separately, because it has to disappear when the
                // pairs are stacked.
                if (i % 2 == 1)
                    barHalves_[half]->addWidget(addColumnSeparator());
                columns[i] = new QVBoxLayout;
                barHalves_[half]->addLayout(columns[i], stretches[i]);
            }
        }
        barRow_->addLayout(barHalves_[0], 5);
        middleSeparator_ = addColumnSeparator();
        barRow_->addWidget(middleSeparator_);
        barRow_->addLayout(barHalves_[1], 5);
        top->addLayout(barRow_);
    }

    auto* logo = new QLabel(this);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("margin-bottom: 20px;"));
    const QPixmap logoImage(QStringLiteral(":/resources/vp_logo.png"));
    if (showLogo && !logoImage.isNull()) {
        logo->setPixmap(logoImage.scaledToWidth(300, Qt::SmoothTransformation));
        // Index 0 puts the logo above the bar row, which is already in the layout.
        top->insertWidget(0, logo, 0, Qt::AlignHCenter);
    } else {
        logo->hide();
        logo->deleteLater();
    }

    // Name.
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Name:"), this));
    nameEdit_ = new QLineEdit(QStringLiteral("Untitled"), this);
    nameEdit_->setPlaceholderText(QStringLiteral("Untitled"));
    nameRow->addWidget(nameEdit_, 1);
    autoName_ = new QCheckBox(QStringLiteral("Auto"), this);
    autoName_->setToolTip(QStringLiteral("Datestamp new documents instead of calling them Untitled, e.g. ") +
                          autoDocumentName());
    nameRow->addWidget(autoName_);
    columns[0]->addLayout(nameRow);
    // Set before the signal is connected, so loading the stored choice neither writes it back nor
    // moves the focus. That is why the name is refreshed by hand just below.
    autoName_->setChecked(AppSettings::instance().settings.value(kAutoNameKey, true).toBool());
    connect(autoName_, &QCheckBox::toggled, this, &NewCanvasForm::onAutoNameToggled);
    if (autoName_->isChecked())
        refreshAutoName();

    // Presets.
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel(QStringLiteral("Preset:"), this));
    presetCombo_ = new QComboBox(this);
    presetRow->addWidget(presetCombo_, 1);
    saveButton_ = new QPushButton(QStringLiteral("Save..."), this);
    saveButton_->setToolTip(
        QStringLiteral("Save the current size, shape, background and challenge mode as a named preset."));
    deleteButton_ = new QPushButton(QStringLiteral("Delete"), this);
    deleteButton_->setToolTip(
        QStringLiteral("Delete the selected preset. Built-in presets can't be deleted."));
    deleteButton_->setEnabled(false);
    presetRow->addWidget(saveButton_);
    presetRow->addWidget(deleteButton_);
    columns[0]->addLayout(presetRow);

    // Dimensions.
    auto* dimensions = new QGroupBox(QStringLiteral("Dimensions"), this);
    auto* grid = new QGridLayout(dimensions);
    widthSpin_ = new QSpinBox(dimensions);
    heightSpin_ = new QSpinBox(dimensions);
    for (QSpinBox* spin : {widthSpin_, heightSpin_}) {
        // The minimum of 1 also keeps the aspect ratio from dividing by zero.
        spin->setRange(1, 65536);
        spin->setSuffix(QStringLiteral(" px"));
    }
    widthSpin_->setValue(3000);
    heightSpin_->setValue(4000);
    grid->addWidget(new QLabel(QStringLiteral("Width:"), dimensions), 0, 0);
    grid->addWidget(widthSpin_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Height:"), dimensions), 1, 0);
    grid->addWidget(heightSpin_, 1, 1);
    swapButton_ = new QPushButton(QStringLiteral("Swap"), dimensions);
    swapButton_->setToolTip(QStringLiteral("Swap width and height (portrait <-> landscape)"));
    grid->addWidget(swapButton_, 0, 2, 2, 1);
    ratioLock_ = new QCheckBox(QStringLiteral("Lock aspect ratio"), dimensions);
    ratioLock_->setToolTip(
        QStringLiteral("Keep the current width:height ratio - changing one dimension scales the other"));
    grid->addWidget(ratioLock_, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    columns[1]->addWidget(dimensions);

    // Shape.
    auto* shapeGroup = new QGroupBox(QStringLiteral("Shape"), this);
    auto* shapeRow = new QHBoxLayout(shapeGroup);
    shapeRow->addWidget(new QLabel(QStringLiteral("Canvas shape:"), shapeGroup));
    shapeCombo_ = new QComboBox(shapeGroup);
    shapeCombo_->addItems({QStringLiteral("Rectangle"), QStringLiteral("Round")});
    shapeCombo_->setCurrentIndex(AppSettings::instance().defaultCanvasShape() == CanvasShape::Round ? 1 : 0);
    shapeRow->addWidget(shapeCombo_, 1);
    columns[2]->addWidget(shapeGroup);

    // Background.
    auto* backgroundRow = new QHBoxLayout;
    backgroundRow->addWidget(new QLabel(QStringLiteral("Background:"), this));
    colourButton_ = new QPushButton(this);
    colourButton_->setFlat(true);
    colourButton_->setFixedSize(40, 24);
    colourButton_->setCursor(Qt::PointingHandCursor);
    updateColourButton();
    backgroundRow->addWidget(colourButton_);
    backgroundRow->addStretch();
    columns[3]->addLayout(backgroundRow);

    roundNote_ =
        new QLabel(QStringLiteral(".png export preserves transparency; .jpg fills the background in black.\n"
                                  "Until the day i'll make a round-only image viewer.."),
                   this);
    roundNote_->setWordWrap(true);
    roundNote_->setStyleSheet(QStringLiteral("color: #999; font-size: 10px; padding: 4px;"));
    // The handler that follows the combo box is connected later and sees only changes, so the
    // starting state is set here.
    roundNote_->setVisible(shapeCombo_->currentIndex() == 1);
    columns[2]->addWidget(roundNote_);

    timelapseBox_ = new QCheckBox(QStringLiteral("Enable Timelapse Recording"), this);
    timelapseBox_->setChecked(AppSettings::instance().recordingEnabledDefault());
    timelapseBox_->setToolTip(QStringLiteral("See the Timelapse menu for more timelapse actions"));
    columns[3]->addWidget(timelapseBox_);

    challenge_ = new LimitedModeWidget(this);
    columns[3]->addWidget(challenge_);
    if (barLayout_) {
        // In the bar these options get the full width below the columns. They are then no longer
        // laid out inside the challenge group, so setChallengeExpanded shows and hides them
        // itself.
        flowOptions_ = challenge_->makeFlowGroup();
        top->addWidget(flowOptions_);
    }
    // Has to come after flowOptions_ is set, because it applies the expanded or collapsed state
    // straight away.
    connectChallengeGroup();

    top->addStretch(1);
    if (barLayout_)
        for (QVBoxLayout* column : columns)
            column->addStretch(1);

    // Clicking one of these leaves the keyboard focus in the field being edited, and Tab skips
    // them.
    for (QPushButton* button : {saveButton_, deleteButton_, swapButton_})
        button->setFocusPolicy(Qt::NoFocus);

    connect(nameEdit_, &QLineEdit::returnPressed, this, &NewCanvasForm::createRequested);
    reloadPresets();
    connect(presetCombo_, &QComboBox::currentIndexChanged, this, &NewCanvasForm::onPresetSelected);
    connect(saveButton_, &QPushButton::clicked, this, &NewCanvasForm::onSavePreset);
    connect(deleteButton_, &QPushButton::clicked, this, &NewCanvasForm::onDeletePreset);
    // A size edited by the user no longer matches the preset, so the list goes back to Custom.
    // With the lock on, the height follows: at 3000 by 4000 the ratio is 0.75, and a width of 1500
    // gives 2000.
    connect(widthSpin_, &QSpinBox::valueChanged, this, [this](int w) {
        if (syncing_)
            return;
        presetCombo_->setCurrentIndex(0);
        // The ratio is the one stored when the lock was set, not one worked out from the fields. A
        // width of 1000 rounds the height to 1333, but the ratio stays 0.75, so rounding does not
        // build up over many edits.
        if (ratioLock_->isChecked() && aspectRatio_ > 0.0)
            setDimensionClamped(heightSpin_, int(std::lround(double(w) / aspectRatio_)));
    });
    connect(heightSpin_, &QSpinBox::valueChanged, this, [this](int h) {
        if (syncing_)
            return;
        presetCombo_->setCurrentIndex(0);
        if (ratioLock_->isChecked() && aspectRatio_ > 0.0)
            setDimensionClamped(widthSpin_, int(std::lround(double(h) * aspectRatio_)));
    });
    // The ratio is taken at the moment of locking; unlocking leaves it stored but unused.
    connect(ratioLock_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            updateAspectRatio();
    });
    connect(swapButton_, &QPushButton::clicked, this, [this] {
        const int w = widthSpin_->value();
        const int h = heightSpin_->value();
        if (w == h)
            return;
        {
            // Without the blockers a locked ratio would interfere: going from 3000 by 4000,
            // setting the width to 4000 would first push the height to 5333. The handlers are
            // skipped, so the ratio and the preset row are updated by hand afterwards.
            const QSignalBlocker bw(widthSpin_);
            const QSignalBlocker bh(heightSpin_);
            widthSpin_->setValue(h);
            heightSpin_->setValue(w);
        }
        updateAspectRatio();
        presetCombo_->setCurrentIndex(0);
    });
    connect(shapeCombo_, &QComboBox::currentIndexChanged, this,
            [this](int index) { roundNote_->setVisible(index == 1); });
    connect(colourButton_, &QPushButton::clicked, this, [this] {
        const QColor chosen =
            prompts_.colour
                ? prompts_.colour(backgroundColour_)
                : QColorDialog::getColor(backgroundColour_, this, QStringLiteral("Canvas Background Colour"));
        // An invalid colour means the user cancelled, and the current background stays.
        if (!chosen.isValid())
            return;
        backgroundColour_ = chosen;
        updateColourButton();
    });
    ui::installWheelBlocker(this, this);
}

int NewCanvasForm::canvasWidth() const {
    return widthSpin_->value();
}
int NewCanvasForm::canvasHeight() const {
    return heightSpin_->value();
}
int NewCanvasForm::shapeIndex() const {
    return shapeCombo_->currentIndex();
}
bool NewCanvasForm::recordTimelapse() const {
    return timelapseBox_->isChecked();
}
LimitedMode NewCanvasForm::limitedMode() const {
    return challenge_->toLimitedMode();
}

// The name to give the painting. If the field still holds the last generated name, a fresh one is
// made, so the stamp tells when this was called and not when the field was filled. The text
// decides, not the checkbox: an edited name is kept even with Auto on.
QString NewCanvasForm::documentName() const {
    const QString text = nameEdit_->text().trimmed();
    if (text.isEmpty())
        return QStringLiteral("Untitled");
    if (!lastAutoName_.isEmpty() && text == lastAutoName_)
        return autoDocumentName();
    return text;
}

// lastAutoName_ must match the text put in the field, because documentName compares the two to
// tell a generated name from a typed one.
void NewCanvasForm::refreshAutoName() {
    lastAutoName_ = autoDocumentName();
    nameEdit_->setText(lastAutoName_);
}

void NewCanvasForm::onAutoNameToggled(bool on) {
    AppSettings::instance().settings.setValue(kAutoNameKey, on);
    if (on) {
        // Keeps the typed name so that switching Auto off brings it back. If the form started with
        // Auto on, nothing has been kept yet and the field falls back to Untitled.
        manualName_ = nameEdit_->text();
        refreshAutoName();
    } else {
        nameEdit_->setText(manualName_.isEmpty() ? QStringLiteral("Untitled") : manualName_);
    }
    nameEdit_->setFocus(Qt::OtherFocusReason);
    nameEdit_->selectAll();
}

// Sets the dependent dimension. setValue emits valueChanged before it returns, and syncing_ makes
// that handler leave at once; otherwise it would recompute the field the user is typing in. At
// ratio 0.75 a width of 65536 asks for a height of 87381, which is held at 65536, while the stored
// ratio stays as it was.
void NewCanvasForm::setDimensionClamped(QSpinBox* spin, int value) {
    syncing_ = true;
    spin->setValue(std::clamp(value, spin->minimum(), spin->maximum()));
    syncing_ = false;
}

// Width divided by height; 0.0 stands for no usable ratio, and the size handlers then leave the
// other dimension alone.
void NewCanvasForm::updateAspectRatio() {
    const int h = heightSpin_->value();
    aspectRatio_ = h < 1 ? 0.0 : double(widthSpin_->value()) / double(h);
}

void NewCanvasForm::updateColourButton() {
    colourButton_->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid #666; "
                       "border-radius: 2px; }QPushButton:hover { border: 1px solid #aaa; }")
            .arg(backgroundColour_.name(QColor::HexRgb)));
}

// The width the bar needs with its pairs in one or two rows, or 0 for the stacked form. With pairs
// of 400 and 380, one row needs 400 + 380 + 2 * 14 + 1 = 809, and two rows need 400.
int NewCanvasForm::barWidthFor(int rows) const {
    if (!barRow_)
        return 0;
    const QMargins margins = layout()->contentsMargins();
    // The pairs' preferred widths, whatever the present arrangement.
    const int first = barHalves_[0]->sizeHint().width();
    const int second = barHalves_[1]->sizeHint().width();
    const int width = rows <= 1 ? first + second + 2 * barRow_->spacing() + middleSeparator_->width()
                                : std::max(first, second);
    return width + margins.left() + margins.right();
}

int NewCanvasForm::barRows() const {
    return barRow_ && barRow_->direction() == QBoxLayout::TopToBottom ? 2 : 1;
}

void NewCanvasForm::setBarRows(int rows) {
    rows = rows <= 1 ? 1 : 2;
    // Leaving early when nothing changes matters: the signal below makes the owner refit, and a
    // refit that asks for the same rows must not signal again.
    if (!barRow_ || rows == barRows())
        return;
    barRow_->setDirection(rows == 1 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The vertical line makes sense only while the pairs stand side by side.
    middleSeparator_->setVisible(rows == 1);
    updateGeometry();
    emit sizeHintChanged();
}

// Compares with the one-row width, which does not depend on the present arrangement, so the bar
// does not flip back and forth. If one row needs 809, then 809 gives one row and 808 gives two.
void NewCanvasForm::fitBarToWidth(int width) {
    setBarRows(width >= barWidthFor(1) ? 1 : 2);
}

QFrame* NewCanvasForm::addColumnSeparator() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,14);"));
    return line;
}

// Finds the group box whose check mark turns the challenge on: the widget itself if it is
// checkable, else a box inside it titled "challenge mode", else the first checkable box. With none
// found, challengeGroup_ is not set and the options are left as they are.
void NewCanvasForm::connectChallengeGroup() {
    QGroupBox* group = nullptr;
    if (challenge_->isCheckable()) {
        group = challenge_;
    } else {
        const auto boxes = challenge_->findChildren<QGroupBox*>();
        for (QGroupBox* box : boxes)
            if (box->isCheckable() &&
                box->title().contains(QStringLiteral("challenge mode"), Qt::CaseInsensitive)) {
                group = box;
                break;
            }
        if (!group)
            for (QGroupBox* box : boxes)
                if (box->isCheckable()) {
                    group = box;
                    break;
                }
    }
    if (!group)
        return;
    challengeGroup_ = group;
    connect(group, &QGroupBox::toggled, this, &NewCanvasForm::setChallengeExpanded);
    // toggled reports only changes, so the present state is applied once by hand.
    setChallengeExpanded(group->isChecked());
}

// Folds the challenge options away or shows them. The order matters: lift the old height limit,
// change what is visible, bring the layouts up to date, and only then measure and set a new limit.
void NewCanvasForm::setChallengeExpanded(bool on) {
    QGroupBox* group = challengeGroup_;
    if (!group)
        return;
    // A limit left from the last collapse would otherwise keep the opened group at its folded
    // height.
    group->setMaximumHeight(QWIDGETSIZE_MAX);
    group->setFlat(!(on && !barLayout_));
    // Only direct children are switched; deeper widgets follow their parents and keep their own
    // hidden or shown state.
    for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setVisible(on);
    if (flowOptions_)
        flowOptions_->setVisible(on);
    if (group->layout()) {
        // Qt would otherwise redo the layout later from the event loop, and the size hint read
        // below would still be the old one.
        group->layout()->invalidate();
        group->layout()->activate();
    }
    // Collapsed, or in the bar, the group is held to its smallest height so that it takes no spare
    // room. Opened in the stacked form, it may grow.
    if (!on || barLayout_)
        group->setMaximumHeight(std::max(1, group->minimumSizeHint().height()));
    group->updateGeometry();
    if (challenge_->layout()) {
        challenge_->layout()->invalidate();
        challenge_->layout()->activate();
    }
    challenge_->updateGeometry();
    updateGeometry();
    // Sent last, so that a listener measuring the form gets the new size.
    emit sizeHintChanged();
}

// --- Presets

void NewCanvasForm::reloadPresets() {
    // Clearing and refilling would otherwise run onPresetSelected in the middle of the rebuild.
    // Because it stays silent, the Delete button is reset by hand at the end. The form's other
    // fields are not touched.
    const QSignalBlocker blocker(presetCombo_);
    presetCombo_->clear();
    // Custom takes row 0, so preset i stands in row i + 1. The other preset methods rely on this
    // shift.
    presetCombo_->addItem(QStringLiteral("Custom"));
    presets_ = allDocumentPresets();
    for (const DocumentPreset& p : presets_) {
        presetCombo_->addItem(QString::fromStdString(p.name));
        presetCombo_->setItemData(
            presetCombo_->count() - 1,
            QStringLiteral("%1 x %2 px, %3")
                .arg(p.width)
                .arg(p.height)
                .arg(p.shape == 1 ? QStringLiteral("round") : QStringLiteral("rectangle")),
            Qt::ToolTipRole);
    }
    presetCombo_->setCurrentIndex(0);
    deleteButton_->setEnabled(false);
}

void NewCanvasForm::onPresetSelected(int index) {
    // Row 0 is Custom, and a negative index means no row is selected. Neither changes the fields.
    if (index <= 0 || index > int(presets_.size())) {
        deleteButton_->setEnabled(false);
        return;
    }
    const DocumentPreset p = presets_[size_t(index - 1)];
    deleteButton_->setEnabled(!p.builtIn);
    {
        // With signals on, the size handlers would put the list back to Custom, and a locked ratio
        // would rescale one dimension while the other is being set.
        const QSignalBlocker bw(widthSpin_);
        const QSignalBlocker bh(heightSpin_);
        widthSpin_->setValue(p.width);
        heightSpin_->setValue(p.height);
    }
    updateAspectRatio();
    // Not blocked, unlike the sizes, because the note about round canvases follows this signal.
    shapeCombo_->setCurrentIndex(p.shape == 1 ? 1 : 0);
    // A preset without a background keeps the colour now in the form. In the same way, the
    // challenge options and the timelapse choice change only when the preset carries them.
    if (p.hasBackground && p.background.isValid()) {
        backgroundColour_ = p.background;
        updateColourButton();
    }
    if (p.hasLimitedMode) {
        challenge_->setRestrictions(p.limitedMode);
        timelapseBox_->setChecked(p.recordTimelapse);
    }
}

// Both has-flags are set, so choosing the saved preset later restores the background, challenge
// options and timelapse choice too.
DocumentPreset NewCanvasForm::presetFromForm(const std::string& name) const {
    DocumentPreset p;
    p.name = name;
    p.width = widthSpin_->value();
    p.height = heightSpin_->value();
    p.shape = shapeCombo_->currentIndex() == 1 ? 1 : 0;
    p.hasBackground = true;
    p.background = backgroundColour_;
    p.hasLimitedMode = true;
    p.recordTimelapse = timelapseBox_->isChecked();
    p.limitedMode = challenge_->toLimitedMode();
    return p;
}

bool NewCanvasForm::askQuestion(const QString& title, const QString& text) {
    if (prompts_.question)
        return prompts_.question(title, text);
    // No is the default button, so pressing Enter by reflex neither overwrites nor deletes a
    // preset.
    return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void NewCanvasForm::showWarning(const QString& title, const QString& text) {
    if (prompts_.warning)
        prompts_.warning(title, text);
    else
        QMessageBox::warning(this, title, text, QMessageBox::Ok);
}

void NewCanvasForm::onSavePreset() {
    const QString title = QStringLiteral("Save Document Preset");
    const QString label = QStringLiteral("Preset name:");
    const QString suggestion = QStringLiteral("%1 x %2").arg(widthSpin_->value()).arg(heightSpin_->value());
    // No value means the prompt was cancelled. An empty or blank name is a separate case, but it
    // ends the save without a message as well.
    std::optional<QString> answer;
    if (prompts_.text) {
        answer = prompts_.text(title, label, suggestion);
    } else {
        bool ok = false;
        const QString text = QInputDialog::getText(this, title, label, QLineEdit::Normal, suggestion, &ok);
        if (ok)
            answer = text;
    }
    if (!answer)
        return;
    const QString name = answer->trimmed();
    if (name.isEmpty())
        return;
    const std::string utf8 = name.toStdString();
    // An error while looking (other than "not there") is treated as a file being there, so
    // the user is asked rather than a file silently replaced.
    std::error_code ec;
    const bool exists = std::filesystem::exists(documentPresetPath(utf8), ec) || ec;
    if (exists &&
        !askQuestion(QStringLiteral("Overwrite Preset?"),
                     QStringLiteral("A preset called \"%1\" already exists. Overwrite it?").arg(name)))
        return;
    // An empty path is the sign of a failed write. The list is then left unreloaded, with its
    // selection as it was.
    if (saveDocumentPreset(presetFromForm(utf8)).empty()) {
        showWarning(QStringLiteral("Save Failed"), QStringLiteral("Could not write the preset file."));
        return;
    }
    reloadPresets();
    // The reload left the list on Custom, so the saved preset is looked up by name and selected.
    // This runs onPresetSelected, which sets the Delete button to suit it.
    for (size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i].name == utf8) {
            presetCombo_->setCurrentIndex(int(i) + 1);
            break;
        }
}

void NewCanvasForm::onDeletePreset() {
    const int row = presetCombo_->currentIndex();
    // Covers Custom, a row outside the list and built-in presets, so the method does not depend on
    // the button being disabled.
    if (row <= 0 || row > int(presets_.size()) || presets_[size_t(row - 1)].builtIn)
        return;
    // A copy, because the question below runs an event loop and the reload replaces presets_.
    const DocumentPreset p = presets_[size_t(row - 1)];
    if (!askQuestion(QStringLiteral("Delete Preset?"),
                     QStringLiteral("Delete the preset \"%1\"?").arg(QString::fromStdString(p.name))))
        return;
    std::error_code ec;
    // remove returns false without an error when the file is already gone, so that case ends in
    // the warning too, and the list is not reloaded.
    if (!p.path.empty() && std::filesystem::remove(p.path, ec) && !ec) {
        reloadPresets();
        return;
    }
    showWarning(QStringLiteral("Delete Failed"), QStringLiteral("Could not remove the preset file."));
}

} // namespace vesk
