/*
 * Builds the lasso settings dock from a table of control rows and holds its values whether or not
 * the widgets exist yet. Until ensureBuilt runs, numbers live in keptValues_, which setSettings
 * writes and currentSettings reads; afterwards the editors hold them. The two texture ids stay in
 * members in both states, since several combos can show one id. A user's edit runs through its
 * row's connection to emitEdited, which reports the complete settings. Loading blocks the editors'
 * signals and sets loading_, so values written by the program are not reported as edits.
 */
#include "ui/panels/lasso_settings_panel.h"

#include "brush/texture_library.h"
#include "ui/library/texture_swatch_icon.h"
#include "ui/panels/lasso_controls_record.h"
#include "ui/widgets/dialog_functions.h"
#include "ui/widgets/section_label.h"
#include "ui/widgets/select_combo_item.h"
#include "ui/widgets/wheel_blocker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

using C = LassoControl;
using K = LassoControlKind;

// A unit reads apart from its number ("8 px"), a percent sign sits against it ("100%").
QString suffixText(const char* suffix) {
    const QString s = QString::fromLatin1(suffix);
    if (s.isEmpty() || s == QLatin1String("%"))
        return s;
    return QLatin1Char(' ') + s;
}

// A choice row's entries as the dock lists them: the pressure targets by their value, the bar
// putting the common ones first.
QList<ComboChoice> dockChoices(LassoControl id) {
    QList<ComboChoice> entries;
    for (const LassoChoiceItem& item : lassoControlRow(id).items)
        entries.append(ComboChoice{QString::fromUtf8(item.panelText), item.data});
    // The other rows keep the table's order. initialRowValue takes the first entry after this
    // sort, so the order also decides what the pressure row holds before the build.
    if (id == C::Pressure)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const ComboChoice& a, const ComboChoice& b) { return a.value < b.value; });
    return entries;
}

// The range of a percentage row's slider.
constexpr int kPercentMinimum = 0;
constexpr int kPercentMaximum = 100;

// The value a row of the dock holds when it is made: a slider and a check box at 0, a spin box at
// 0 brought into its range, a choice on its first entry.
int initialRowValue(LassoControl id) {
    const LassoControlRow& row = lassoControlRow(id);
    switch (row.kind) {
    case K::Spin:
        // A range of 1 to 500 gives 1, while -180 to 180 leaves 0, just as a new QSpinBox moves
        // its 0 when its range is set.
        return std::clamp(0, row.minimum, row.maximum);
    case K::Choice: {
        const QList<ComboChoice> entries = dockChoices(id);
        return entries.isEmpty() ? 0 : entries.front().value;
    }
    case K::Percent:
    case K::Check:
    case K::Texture:
        break;
    }
    return 0;
}

// The value a row holding `held` holds once `value` is set into it: a slider or spin box keeps to
// its range, a choice keeps its entry for a value none of its entries has.
int settledRowValue(LassoControl id, int held, int value) {
    // Applies the limits the widgets would, so settings loaded before the build come out as they
    // would afterwards: a percentage of 130 is kept as 100, and an unknown choice leaves `held`
    // alone.
    const LassoControlRow& row = lassoControlRow(id);
    switch (row.kind) {
    case K::Percent:
        return std::clamp(value, kPercentMinimum, kPercentMaximum);
    case K::Spin:
        return std::clamp(value, row.minimum, row.maximum);
    case K::Choice:
        for (const LassoChoiceItem& item : row.items)
            if (item.data == value)
                return value;
        return held;
    case K::Check:
        return value != 0 ? 1 : 0;
    case K::Texture:
        break;
    }
    return held;
}

} // namespace

// Selects in each combo the first entry whose data equals `text`, or entry 0 when none does. Only
// the display changes: signals are held, so the row's handler does not run and the stored texture
// id stays as it was even if the combo lacks it.
void setCombosToText(const QList<QComboBox*>& combos, const QString& text) {
    for (QComboBox* combo : combos) {
        if (!combo)
            continue;
        const QSignalBlocker block(combo);
        int index = 0;
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemData(i).toString() == text) {
                index = i;
                break;
            }
        }
        combo->setCurrentIndex(index);
    }
}

LassoSettingsPanel::LassoSettingsPanel(QWidget* parent, Build build) : QWidget(parent) {
    registerLassoPaintMetaTypes();
    ui::setBlackBackground(this);
    // Each row gets a starting value here, so currentSettings has something to read on a panel
    // that was not built.
    for (const LassoControlRow& row : lassoControlRows())
        keptValues_[size_t(row.id)] = initialRowValue(row.id);
    if (build == Build::Now)
        ensureBuilt();
}

LassoSettingsPanel::~LassoSettingsPanel() = default;

// QWidget::show() comes through here too. The rows are made before the base call, so the panel
// already has its layout when it appears.
void LassoSettingsPanel::setVisible(bool visible) {
    if (visible)
        ensureBuilt();
    QWidget::setVisible(visible);
}

void LassoSettingsPanel::ensureBuilt() {
    if (built_)
        return;
    // Set before any work: buildUi calls addPage, addSection and the row methods, which call
    // ensureBuilt themselves and must return at once instead of starting a second build.
    built_ = true;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    tabBar_ = new QTabBar(this);
    tabBar_->setExpanding(false);
    tabBar_->setDrawBase(false);
    tabBar_->setStyleSheet(
        QStringLiteral("QTabBar::tab {  padding: 2px 8px;  margin: 0px;  min-width: 0px;}"));
    column->addWidget(tabBar_);

    stack_ = new QStackedWidget(this);
    column->addWidget(stack_, 1);
    // Tab and page are matched by index alone. addPage appends to both, so anything that inserts,
    // moves or removes one must do the same to the other.
    connect(tabBar_, &QTabBar::currentChanged, stack_, &QStackedWidget::setCurrentIndex);

    buildUi();
    // A scrolling tab must never change a value under the pointer.
    ui::installWheelBlocker(this, this);
    // Looked up only after buildUi, so blockWheel serves rows added later, while the rows of the
    // build are left to the call above.
    wheelBlocker_ = findChild<WheelBlocker*>(QString(), Qt::FindDirectChildrenOnly);
    showKeptValues();
}

void LassoSettingsPanel::showKeptValues() {
    // The earlier state is put back at the end, so a call made during another load does not end
    // that load's silence.
    const bool wasLoading = loading_;
    loading_ = true;
    QList<bool> wasBlocked;
    wasBlocked.reserve(valueEditors_.size());
    for (QWidget* w : valueEditors_)
        wasBlocked.append(w->blockSignals(true));
    // Texture rows have no number to set; their combos are selected from the two ids further down.
    for (const LassoControlRow& row : lassoControlRows())
        if (QWidget* w = controls_[size_t(row.id)]; w && row.kind != K::Texture)
            setLassoControlValue(w, row.id, keptValues_[size_t(row.id)]);
    // Blocks are restored by position, so valueEditors_ must not gain or lose an entry between the
    // two loops.
    for (qsizetype i = 0; i < valueEditors_.size(); ++i)
        valueEditors_[i]->blockSignals(wasBlocked[i]);
    // The refill selects the kept ids as well.
    if (refillAtBuild_) {
        refreshTextureCombos();
    } else {
        setCombosToText(textureCombos_, textureId_);
        setCombosToText(maskCombos_, maskTextureId_);
    }
    // With signals held, the percentage labels and the sliders beside the spin boxes missed the
    // new values and are brought level here.
    refreshValueLabels();
    updateRowVisibility();
    loading_ = wasLoading;
}

QTabBar* LassoSettingsPanel::tabBar() const {
    ensureBuiltForAccess();
    return tabBar_;
}

QStackedWidget* LassoSettingsPanel::pageStack() const {
    ensureBuiltForAccess();
    return stack_;
}

const QList<QComboBox*>& LassoSettingsPanel::allTextureCombos() const {
    ensureBuiltForAccess();
    return allTextureCombos_;
}

QWidget* LassoSettingsPanel::control(LassoControl id) const {
    ensureBuiltForAccess();
    return controls_[size_t(id)];
}

QComboBox* LassoSettingsPanel::fanTextureCombo() const {
    ensureBuiltForAccess();
    return fanTextureCombo_;
}

void LassoSettingsPanel::addPage(const QString& title) {
    ensureBuilt();
    auto* area = new QScrollArea;
    ui::setBlackScrollAreaStyle(area);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    grid->setColumnStretch(1, 1);
    area->setWidget(content);
    stack_->addWidget(area);
    tabBar_->addTab(title);
    grids_.append(grid);
    // Sections and rows added from now on go into this grid, counted from 0. Before the first page
    // grid_ is null, and those methods add nothing.
    grid_ = grid;
    row_ = 0;
}

void LassoSettingsPanel::addSection(const QString& title) {
    ensureBuilt();
    if (!grid_)
        return;
    // Every section but a page's first gets a divider and a small gap. On the Shape page the first
    // caption takes row 0 and its six controls rows 1 to 6, so the next section puts its line in
    // row 7, the gap in 8 and its caption in 9.
    if (row_ > 0) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: #444;"));
        grid_->addWidget(line, row_++, 0, 1, 3);
        grid_->addItem(new QSpacerItem(0, 2, QSizePolicy::Minimum, QSizePolicy::Fixed), row_++, 0, 1, 3);
    }
    QLabel* caption = ui::makeSectionLabel(title);
    grid_->addWidget(caption, row_++, 0, 1, 3);
    // Stores the index the next registered row will have. The section ends where the following one
    // begins, so its rows must be added before the next addSection; rows_ runs on across pages.
    sections_.append(Section{caption, int(rows_.size())});
}

// Leaves row_ where it is, because the editor shares the line; the caller moves on when it places
// its last widget.
QLabel* LassoSettingsPanel::addRowLabel(const QString& text, const QString& toolTip) {
    auto* label = new QLabel(text);
    if (!toolTip.isEmpty())
        label->setToolTip(toolTip);
    grid_->addWidget(label, row_, 0);
    return label;
}

// The editor joins both the visibility list and the list silenced during loading. `extra` only
// shows and hides with the row, so an extra that emits value changes has to be added to
// valueEditors_ separately.
void LassoSettingsPanel::registerRow(QWidget* editor, QWidget* label, QWidget* extra) {
    rows_.append(Row{editor, label, extra});
    valueEditors_.append(editor);
}

void LassoSettingsPanel::blockWheel(QWidget* control) {
    if (wheelBlocker_ && control)
        control->installEventFilter(wheelBlocker_);
}

QCheckBox* LassoSettingsPanel::addCheckRow(const QString& text, const QString& toolTip) {
    ensureBuilt();
    if (!grid_)
        return nullptr;
    auto* check = new QCheckBox(text);
    check->setToolTip(toolTip);
    check->setFocusPolicy(Qt::NoFocus);
    grid_->addWidget(check, row_++, 0, 1, 3);
    registerRow(check, nullptr, nullptr);
    connect(check, &QCheckBox::toggled, this, [this] {
        // Visibility is settled before the report, so a listener finds the rows already matching
        // the new value.
        updateRowVisibility();
        emitEdited(false);
    });
    return check;
}

QComboBox* LassoSettingsPanel::addChoiceRow(const QString& label, const QList<ComboChoice>& entries,
                                            const QString& toolTip, bool fanSource) {
    ensureBuilt();
    if (!grid_)
        return nullptr;
    QLabel* caption = addRowLabel(label, toolTip);
    auto* combo = new QComboBox;
    // Filled before the connection below is made: the first entry selects index 0, and the signal
    // would run updateRowVisibility mid-build, when some of the editors it reads do not exist yet.
    for (const ComboChoice& entry : entries)
        combo->addItem(entry.text, entry.value);
    combo->setToolTip(toolTip);
    combo->setFocusPolicy(Qt::NoFocus);
    grid_->addWidget(combo, row_++, 1, 1, 2);
    registerRow(combo, caption, nullptr);
    blockWheel(combo);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, fanSource] {
        updateRowVisibility();
        emitEdited(fanSource);
    });
    return combo;
}

QSpinBox* LassoSettingsPanel::addSpinRow(const QString& label, int minimum, int maximum,
                                         const QString& suffix, const QString& toolTip) {
    ensureBuilt();
    if (!grid_)
        return nullptr;
    QLabel* caption = addRowLabel(label, toolTip);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    slider->setToolTip(toolTip);
    slider->setFocusPolicy(Qt::NoFocus);
    auto* spin = new QSpinBox;
    spin->setRange(minimum, maximum);
    if (!suffix.isEmpty())
        spin->setSuffix(suffix);
    spin->setToolTip(toolTip);
    // Typing 120 reports once when the entry is committed, not for 1, 12 and 120 in turn.
    spin->setKeyboardTracking(false);
    // The number can be typed, so this editor takes focus on a click; the other editors refuse it.
    spin->setFocusPolicy(Qt::ClickFocus);
    spin->setMinimumWidth(72);
    grid_->addWidget(slider, row_, 1);
    grid_->addWidget(spin, row_++, 2);
    registerRow(spin, caption, slider);
    // registerRow took the slider only as the row's extra, yet it emits value changes too and must
    // be silenced while loading.
    valueEditors_.append(slider);
    spinSliders_.append({spin, slider});
    blockWheel(slider);
    blockWheel(spin);
    // The partner follows with its signals held, so one user change is one report.
    connect(slider, &QSlider::valueChanged, this, [this, spin](int value) {
        // Dragging the slider from 25 to 40 sets the spin box silently and reports once. Because
        // the spin box stays silent, anything else that depends on the row must listen to the
        // slider as well, as buildUi does for FillHue.
        if (spin->value() == value)
            return;
        {
            const QSignalBlocker block(spin);
            spin->setValue(value);
        }
        emitEdited(false);
    });
    connect(spin, &QSpinBox::valueChanged, this, [this, slider](int value) {
        if (slider->value() != value) {
            const QSignalBlocker block(slider);
            slider->setValue(value);
        }
        emitEdited(false);
    });
    return spin;
}

QSlider* LassoSettingsPanel::addSliderRow(const QString& label, const QString& toolTip) {
    ensureBuilt();
    if (!grid_)
        return nullptr;
    QLabel* caption = addRowLabel(label, toolTip);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(kPercentMinimum, kPercentMaximum);
    slider->setToolTip(toolTip);
    slider->setFocusPolicy(Qt::NoFocus);
    // The text matches the slider's starting value of 0, which emits no change to set it.
    auto* value = new QLabel(QStringLiteral("0%"));
    value->setMinimumWidth(34);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_->addWidget(slider, row_, 1);
    grid_->addWidget(value, row_++, 2);
    registerRow(slider, caption, value);
    sliderLabels_.append({slider, value});
    blockWheel(slider);
    connect(slider, &QSlider::valueChanged, this, [this, value](int v) {
        value->setText(QStringLiteral("%1%").arg(v));
        emitEdited(false);
    });
    return slider;
}

QComboBox* LassoSettingsPanel::addComboRow(const QString& label, const QString& objectName,
                                           const QString& toolTip, TextureSlot slot) {
    ensureBuilt();
    if (!grid_)
        return nullptr;
    QLabel* caption = addRowLabel(label, toolTip);
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setToolTip(toolTip);
    combo->setFocusPolicy(Qt::NoFocus);
    combo->setIconSize(QSize(20, 20));
    // The combo starts with this entry alone; refreshTextureCombos adds the library's textures. It
    // stays first because setCombosToText falls back to entry 0.
    combo->addItem(QStringLiteral("(none)"), QString());
    grid_->addWidget(combo, row_++, 1, 1, 2);
    registerRow(combo, caption, nullptr);
    QList<QComboBox*>& sharing = slot == TextureSlot::Mask ? maskCombos_ : textureCombos_;
    sharing.append(combo);
    allTextureCombos_.append(combo);
    blockWheel(combo);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, slot] {
        // The guard must come before the id is written, or a selection made while loading would
        // replace the stored texture.
        if (loading_)
            return;
        QString& id = slot == TextureSlot::Mask ? maskTextureId_ : textureId_;
        id = combo->currentData().toString();
        // Combos of one slot share one id, so a texture picked on the Fan page is selected on the
        // Paint page too, without a second report.
        setCombosToText(textureCombos(slot), id);
        emitEdited(false);
    });
    return combo;
}

void LassoSettingsPanel::setRowVisible(QWidget* editor, bool visible) {
    ensureBuilt();
    for (Row& row : rows_) {
        if (row.editor != editor)
            continue;
        // Kept as a flag because a widget's own isVisible() is also false on a page that is not in
        // front or in a hidden panel. updateRowVisibility and isRowShown rely on the flag.
        row.shown = visible;
        for (QWidget* w : {row.editor, row.label, row.extra})
            if (w)
                w->setVisible(visible);
        return;
    }
}

void LassoSettingsPanel::emitEdited(bool fanSourceSwitched) {
    if (loading_)
        return;
    // A shape neither filled nor stroked paints nothing: the fill comes back on.
    if (!built_) {
        // The same rule in both states: on the kept numbers before the build, on the check boxes
        // after it.
        int& fill = keptValues_[size_t(C::FillOn)];
        if (fill == 0 && keptValues_[size_t(C::StrokeOn)] == 0)
            fill = 1;
    } else if (fillShapeCheck_ && strokeOutlineCheck_ && !fillShapeCheck_->isChecked() &&
               !strokeOutlineCheck_->isChecked()) {
        // Held so that the correction sends no report of its own. No row's visibility depends on
        // this box, so nothing else needs refreshing.
        const QSignalBlocker block(fillShapeCheck_);
        fillShapeCheck_->setChecked(true);
    }
    // Read after the correction, so with both boxes cleared the report already has the fill on
    // again.
    emit settingsEdited(currentSettings(), fanSourceSwitched);
}

QString LassoSettingsPanel::textureId(TextureSlot slot) const {
    return slot == TextureSlot::Mask ? maskTextureId_ : textureId_;
}

const QList<QComboBox*>& LassoSettingsPanel::textureCombos(TextureSlot slot) const {
    ensureBuiltForAccess();
    return slot == TextureSlot::Mask ? maskCombos_ : textureCombos_;
}

// Gives the last visibility set for the row, not whether it is on screen; an editor that was not
// registered gives false.
bool LassoSettingsPanel::isRowShown(QWidget* editor) const {
    ensureBuiltForAccess();
    for (const Row& row : rows_)
        if (row.editor == editor)
            return row.shown;
    return false;
}

QList<QLabel*> LassoSettingsPanel::sectionCaptions() const {
    ensureBuiltForAccess();
    QList<QLabel*> captions;
    for (const Section& section : sections_)
        captions.append(section.caption);
    return captions;
}

QWidget* LassoSettingsPanel::addControlRow(LassoControl id) {
    const LassoControlRow& spec = lassoControlRow(id);
    const QString label = QString::fromUtf8(spec.panelLabel);
    const QString toolTip = QString::fromUtf8(spec.toolTip);
    QWidget* editor = nullptr;
    switch (spec.kind) {
    case K::Check:
        editor = addCheckRow(label, toolTip);
        break;
    case K::Percent:
        editor = addSliderRow(label, toolTip);
        break;
    case K::Spin:
        editor = addSpinRow(label, spec.minimum, spec.maximum, suffixText(spec.panelSuffix), toolTip);
        break;
    case K::Choice:
        editor = addChoiceRow(label, dockChoices(id), toolTip, id == C::FanSource);
        break;
    // Texture rows also need an object name and a slot, so buildUi makes them itself. Passing such
    // an id here would store a null editor in controls_.
    case K::Texture:
        break;
    }
    controls_[size_t(id)] = editor;
    return editor;
}

void LassoSettingsPanel::buildUi() {
    // The order of the ids is the order of the rows on the page, and they belong to the section
    // added just before.
    const auto rows = [this](std::initializer_list<LassoControl> ids) {
        for (const C id : ids)
            addControlRow(id);
    };
    const auto textureRow = [this](LassoControl id, const char* objectName) {
        const LassoControlRow& spec = lassoControlRow(id);
        return addComboRow(QString::fromUtf8(spec.panelLabel), QString::fromLatin1(objectName),
                           QString::fromUtf8(spec.toolTip),
                           id == C::Mask ? TextureSlot::Mask : TextureSlot::Texture);
    };

    addPage(QStringLiteral("Shape"));
    addSection(QStringLiteral("Shape"));
    rows({C::FillOn, C::StrokeOn, C::StrokeWidth, C::Opacity, C::Fade, C::Soften});
    addSection(QStringLiteral("Surface"));
    rows({C::Bevel, C::BevelSize, C::Light, C::Profile});
    addSection(QStringLiteral("Pressure"));
    rows({C::Pressure, C::PressureAmount, C::PressureFloor});

    addPage(QStringLiteral("Paint"));
    addSection(QStringLiteral("Paint"));
    rows({C::Fill});
    // Stored by hand, since this row does not go through addControlRow.
    controls_[size_t(C::Texture)] = textureRow(C::Texture, "lassoTexturePaint");
    rows({C::Strength, C::Blend, C::Clear});
    controls_[size_t(C::Mask)] = textureRow(C::Mask, "lassoTextureMask");
    rows({C::ClearAmount, C::Placement, C::Scale, C::OffsetX, C::OffsetY, C::Rotate});
    addSection(QStringLiteral("Fill colour"));
    rows({C::FillHue, C::FillShade, C::FillPatch, C::FillShapeHue});
    addSection(QStringLiteral("Underneath"));
    rows({C::Pickup, C::Mode});

    addPage(QStringLiteral("Fan"));
    addSection(QStringLiteral("Fan"));
    rows({C::FanSource});
    // A second combo for the same texture id. controls_ has one place per control and the Paint
    // page's combo holds it, so this one needs a member of its own.
    fanTextureCombo_ = textureRow(C::Texture, "lassoTextureFan");
    rows({C::Band, C::FanDensity, C::FanBreakup, C::FanJitter, C::FanWobble, C::FanSlice, C::FanRepeat,
          C::FanPivot, C::FanRays});
    addSection(QStringLiteral("Fan colour"));
    rows({C::FanHue, C::FanStreak, C::FanValue});

    // The rows stay packed at the top of a tall page.
    for (QGridLayout* grid : grids_)
        grid->setRowStretch(grid->rowCount(), 1);

    fillShapeCheck_ = qobject_cast<QCheckBox*>(control(C::FillOn));
    strokeOutlineCheck_ = qobject_cast<QCheckBox*>(control(C::StrokeOn));

    // The patch size row shows while either jitter is on, and the bevel's own rows while it is.
    const auto follow = [this] { updateRowVisibility(); };
    auto* fillHue = qobject_cast<QSpinBox*>(control(C::FillHue));
    connect(fillHue, &QSpinBox::valueChanged, this, follow);
    // Moving the slider sets the spin box with its signals held, so the connection above would
    // miss it. This one is made after the row's own, so the spin box already has the new number
    // when visibility is worked out.
    for (const auto& [spin, slider] : spinSliders_)
        if (spin == fillHue)
            connect(slider, &QSlider::valueChanged, this, follow);
    // A percentage row's own handler updates only its label and reports, so rows that depend on it
    // need this extra connection.
    connect(qobject_cast<QSlider*>(control(C::FillShade)), &QSlider::valueChanged, this, follow);
    connect(qobject_cast<QSlider*>(control(C::Bevel)), &QSlider::valueChanged, this, follow);
}

void LassoSettingsPanel::updateRowVisibility() {
    // Before the build there is nothing to show; the build decides.
    if (!controls_[size_t(C::Fill)])
        return;
    // Each helper suits one kind of editor and uses the cast result directly, so an id must go to
    // the helper that fits its row's kind, and that row must already exist.
    const auto data = [this](C id) { return qobject_cast<QComboBox*>(control(id))->currentData().toInt(); };
    const auto checked = [this](C id) { return qobject_cast<QCheckBox*>(control(id))->isChecked(); };
    const auto percent = [this](C id) { return qobject_cast<QSlider*>(control(id))->value(); };
    const auto spin = [this](C id) { return qobject_cast<QSpinBox*>(control(id))->value(); };
    const auto show = [this](C id, bool on) { setRowVisible(control(id), on); };

    const int fill = data(C::Fill);
    const int source = data(C::FanSource);
    const bool fan = fill == 2;
    // Texture rows serve a textured fill and also a fan whose source is not 0. With fill 2 and
    // source 1, Blend, Clear and FanSlice show, while Scale, FanDensity and FanRepeat are hidden.
    const bool texture = fill == 1 || (fan && source != 0);
    const int clear = data(C::Clear);
    const bool stroke = checked(C::StrokeOn);

    show(C::StrokeWidth, stroke);
    show(C::Soften, !stroke);
    show(C::Strength, fill == 1 || fan);
    for (const C id : {C::Texture, C::Blend, C::Clear})
        show(id, texture);
    show(C::ClearAmount, texture && clear != 0);
    // The mask needs a clear choice of 3 or 4; any other nonzero choice shows ClearAmount without
    // it.
    show(C::Mask, texture && (clear == 3 || clear == 4));
    for (const C id : {C::Placement, C::Scale, C::OffsetX, C::OffsetY, C::Rotate})
        show(id, fill == 1);
    for (const C id : {C::FillHue, C::FillShade, C::FillShapeHue})
        show(id, !fan);
    show(C::FillPatch, !fan && (spin(C::FillHue) > 0 || percent(C::FillShade) > 0));
    for (const C id : {C::FanSource, C::Band, C::FanBreakup, C::FanWobble, C::FanRays, C::FanHue,
                       C::FanStreak, C::FanValue})
        show(id, fan);
    setRowVisible(fanTextureCombo_, fan && source != 0);
    show(C::FanDensity, fan && source == 0);
    show(C::FanJitter, fan && source == 0);
    show(C::FanSlice, fan && source == 1);
    show(C::FanRepeat, fan && source == 2);
    show(C::FanPivot, fan && !checked(C::FanRays));
    const bool bevel = percent(C::Bevel) > 0;
    for (const C id : {C::BevelSize, C::Light, C::Profile})
        show(id, bevel);
    const bool pressure = data(C::Pressure) != 0;
    show(C::PressureAmount, pressure);
    show(C::PressureFloor, pressure);

    // Runs after all the rows are set, since it reads their flags. A caption shows only while its
    // section has a shown row: with a fan fill, all four rows under "Fill colour" are hidden and
    // the caption goes with them.
    for (qsizetype i = 0; i < sections_.size(); ++i) {
        const int first = sections_[i].firstRow;
        const int end = i + 1 < sections_.size() ? sections_[i + 1].firstRow : int(rows_.size());
        bool any = false;
        for (int r = first; r < end && !any; ++r)
            any = rows_[r].shown;
        sections_[i].caption->setVisible(any);
    }
}

LassoPaintSettings LassoSettingsPanel::currentSettings() const {
    // Both branches take the texture ids from the members, which are current before and after the
    // build.
    if (!built_)
        return readLassoValues([this](C id) { return keptValues_[size_t(id)]; }, textureId_.toStdString(),
                               maskTextureId_.toStdString());
    return readLassoControls([this](C id) { return controls_[size_t(id)]; }, textureId_.toStdString(),
                             maskTextureId_.toStdString());
}

// Loads the settings in either state without emitting settingsEdited. Before the build only the
// kept values and ids change, and showKeptValues carries them into the widgets later.
void LassoSettingsPanel::setSettings(const LassoPaintSettings& s) {
    if (!built_) {
        writeLassoValues(
            [this](C id, int value) {
                // The held value is passed along because a choice row falls back to it when the
                // new value matches none of its entries.
                int& held = keptValues_[size_t(id)];
                held = settledRowValue(id, held, value);
            },
            s, true);
        textureId_ = QString::fromStdString(s.textureUuid);
        maskTextureId_ = QString::fromStdString(s.alphaTextureUuid);
        return;
    }
    loading_ = true;
    QList<bool> wasBlocked;
    wasBlocked.reserve(valueEditors_.size());
    // loading_ alone would stop the reports, but row handlers would still refresh visibility from
    // half-loaded values; holding the signals leaves that to one pass at the end.
    for (QWidget* w : valueEditors_)
        wasBlocked.append(w->blockSignals(true));

    writeLassoControls([this](C id) { return controls_[size_t(id)]; }, s, true);

    // The ids are stored before the combos are selected, so a texture the library lacks is still
    // remembered and reported although the combo shows its first entry.
    textureId_ = QString::fromStdString(s.textureUuid);
    maskTextureId_ = QString::fromStdString(s.alphaTextureUuid);
    setCombosToText(textureCombos_, textureId_);
    setCombosToText(maskCombos_, maskTextureId_);

    for (qsizetype i = 0; i < valueEditors_.size(); ++i)
        valueEditors_[i]->blockSignals(wasBlocked[i]);
    refreshValueLabels();
    updateRowVisibility();
    loading_ = false;
}

void LassoSettingsPanel::refreshValueLabels() {
    for (const auto& [slider, label] : sliderLabels_)
        label->setText(QStringLiteral("%1%").arg(slider->value()));
    // The spin box is the one that counts here: its slider is moved to match, silently, so the
    // slider's handler makes no report.
    for (const auto& [spin, slider] : spinSliders_) {
        if (slider->value() == spin->value())
            continue;
        const QSignalBlocker block(slider);
        slider->setValue(spin->value());
    }
}

void LassoSettingsPanel::refreshTextureCombos() {
    if (!built_) {
        // Only noted for now; showKeptValues does the refill once the combos exist.
        refillAtBuild_ = true;
        return;
    }
    for (QComboBox* combo : allTextureCombos_) {
        // Clearing and refilling changes the current index. Without the block, the row's handler
        // could overwrite the stored id, which is needed below to select the texture again.
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItem(QStringLiteral("(none)"), QString());
        // Without a library the combo is left with its single "(none)" entry.
        if (!library_)
            continue;
        for (const TexturePreset& entry : library_->entries)
            combo->addItem(textureSwatchIcon(entry, 20), QString::fromStdString(entry.name),
                           QString::fromStdString(entry.id));
    }
    setCombosToText(textureCombos_, textureId_);
    setCombosToText(maskCombos_, maskTextureId_);
}

} // namespace vesk
