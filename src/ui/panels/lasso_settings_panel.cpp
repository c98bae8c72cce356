#include "ui/panels/lasso_settings_panel.h"

#include "ui/widgets/dialog_functions.h"
#include "ui/widgets/wheel_blocker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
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

namespace vesk {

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

LassoSettingsPanel::LassoSettingsPanel(QWidget* parent) : QWidget(parent) {
    registerLassoPaintMetaTypes();
    ui::setBlackBackground(this);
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
    connect(tabBar_, &QTabBar::currentChanged, stack_, &QStackedWidget::setCurrentIndex);

    buildUi();
    updateRowVisibility();
    // A scrolling tab must never change a value under the pointer.
    ui::installWheelBlocker(this, this);
    wheelBlocker_ = findChild<WheelBlocker*>(QString(), Qt::FindDirectChildrenOnly);
}

LassoSettingsPanel::~LassoSettingsPanel() = default;

void LassoSettingsPanel::addTab(const QString& title) {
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
    grid_ = grid;
    row_ = 0;
}

void LassoSettingsPanel::addSection(const QString& title) {
    if (!grid_)
        return;
    if (row_ > 0) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: #444;"));
        grid_->addWidget(line, row_++, 0, 1, 3);
        grid_->addItem(new QSpacerItem(0, 2, QSizePolicy::Minimum, QSizePolicy::Fixed), row_++, 0, 1, 3);
    }
    auto* caption = new QLabel(title);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    grid_->addWidget(caption, row_++, 0, 1, 3);
    sections_.append(Section{caption, int(rows_.size())});
}

QLabel* LassoSettingsPanel::addRowLabel(const QString& text, const QString& toolTip) {
    auto* label = new QLabel(text);
    if (!toolTip.isEmpty())
        label->setToolTip(toolTip);
    grid_->addWidget(label, row_, 0);
    return label;
}

void LassoSettingsPanel::registerRow(QWidget* editor, QWidget* label, QWidget* extra) {
    rows_.append(Row{editor, label, extra});
    valueEditors_.append(editor);
}

void LassoSettingsPanel::blockWheel(QWidget* control) {
    if (wheelBlocker_ && control)
        control->installEventFilter(wheelBlocker_);
}

QCheckBox* LassoSettingsPanel::addCheckRow(const QString& text, const QString& toolTip) {
    if (!grid_)
        return nullptr;
    auto* check = new QCheckBox(text);
    check->setToolTip(toolTip);
    check->setFocusPolicy(Qt::NoFocus);
    grid_->addWidget(check, row_++, 0, 1, 3);
    registerRow(check, nullptr, nullptr);
    connect(check, &QCheckBox::toggled, this, [this] {
        updateRowVisibility();
        emitSettingsEdited(false);
    });
    return check;
}

QComboBox* LassoSettingsPanel::addChoiceRow(const QString& label, const QList<ComboChoice>& entries,
                                            const QString& toolTip, bool fanSource) {
    if (!grid_)
        return nullptr;
    QLabel* caption = addRowLabel(label, toolTip);
    auto* combo = new QComboBox;
    for (const ComboChoice& entry : entries)
        combo->addItem(entry.text, entry.value);
    combo->setToolTip(toolTip);
    combo->setFocusPolicy(Qt::NoFocus);
    grid_->addWidget(combo, row_++, 1, 1, 2);
    registerRow(combo, caption, nullptr);
    blockWheel(combo);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, fanSource] {
        updateRowVisibility();
        emitSettingsEdited(fanSource);
    });
    return combo;
}

QSpinBox* LassoSettingsPanel::addSpinRow(const QString& label, int minimum, int maximum,
                                         const QString& suffix, const QString& toolTip) {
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
    spin->setKeyboardTracking(false);
    spin->setFocusPolicy(Qt::ClickFocus);
    spin->setMinimumWidth(72);
    grid_->addWidget(slider, row_, 1);
    grid_->addWidget(spin, row_++, 2);
    registerRow(spin, caption, slider);
    valueEditors_.append(slider);
    spinSliders_.append({spin, slider});
    blockWheel(slider);
    blockWheel(spin);
    // The partner follows with its signals held, so one user change is one report.
    connect(slider, &QSlider::valueChanged, this, [this, spin](int value) {
        if (spin->value() == value)
            return;
        {
            const QSignalBlocker block(spin);
            spin->setValue(value);
        }
        emitSettingsEdited(false);
    });
    connect(spin, &QSpinBox::valueChanged, this, [this, slider](int value) {
        if (slider->value() != value) {
            const QSignalBlocker block(slider);
            slider->setValue(value);
        }
        emitSettingsEdited(false);
    });
    return spin;
}

QSlider* LassoSettingsPanel::addSliderRow(const QString& label, const QString& toolTip) {
    if (!grid_)
        return nullptr;
    QLabel* caption = addRowLabel(label, toolTip);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setToolTip(toolTip);
    slider->setFocusPolicy(Qt::NoFocus);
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
        emitSettingsEdited(false);
    });
    return slider;
}

QComboBox* LassoSettingsPanel::addComboRow(const QString& label, const QString& objectName,
                                           const QString& toolTip, TextureSlot slot) {
    if (!grid_)
        return nullptr;
    QLabel* caption = addRowLabel(label, toolTip);
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setToolTip(toolTip);
    combo->setFocusPolicy(Qt::NoFocus);
    combo->setIconSize(QSize(20, 20));
    combo->addItem(QStringLiteral("(none)"), QString());
    grid_->addWidget(combo, row_++, 1, 1, 2);
    registerRow(combo, caption, nullptr);
    QList<QComboBox*>& sharing = slot == TextureSlot::Mask ? maskCombos_ : textureCombos_;
    sharing.append(combo);
    allTextureCombos_.append(combo);
    blockWheel(combo);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, slot] {
        if (loading_)
            return;
        QString& id = slot == TextureSlot::Mask ? maskTextureId_ : textureId_;
        id = combo->currentData().toString();
        setCombosToText(textureCombos(slot), id);
        emitSettingsEdited(false);
    });
    return combo;
}

void LassoSettingsPanel::setRowVisible(QWidget* editor, bool visible) {
    for (const Row& row : rows_) {
        if (row.editor != editor)
            continue;
        for (QWidget* w : {row.editor, row.label, row.extra})
            if (w)
                w->setVisible(visible);
        return;
    }
}

void LassoSettingsPanel::emitSettingsEdited(bool fanSourceSwitched) {
    if (loading_)
        return;
    // A shape neither filled nor stroked paints nothing: the fill comes back on.
    if (fillShapeCheck_ && strokeOutlineCheck_ && !fillShapeCheck_->isChecked() &&
        !strokeOutlineCheck_->isChecked()) {
        const QSignalBlocker block(fillShapeCheck_);
        fillShapeCheck_->setChecked(true);
    }
    emit settingsEdited(settingsFromControls(), fanSourceSwitched);
}

QString LassoSettingsPanel::textureId(TextureSlot slot) const {
    return slot == TextureSlot::Mask ? maskTextureId_ : textureId_;
}

const QList<QComboBox*>& LassoSettingsPanel::textureCombos(TextureSlot slot) const {
    return slot == TextureSlot::Mask ? maskCombos_ : textureCombos_;
}

void LassoSettingsPanel::buildUi() {
    // The "Shape", "Paint" and "Fan" tabs arrive here with their sections and one row per lasso
    // paint parameter, "Fill the shape" and "Stroke the outline" first (kept in
    // fillShapeCheck_ and strokeOutlineCheck_), the fan source the one choice row with the
    // fan-source flag.
}

void LassoSettingsPanel::updateRowVisibility() {
    // Showing only the rows the fill, texture, clear and fan choices use arrives with the rows.
}

LassoPaintSettings LassoSettingsPanel::settingsFromControls() const {
    // Reading every row into the record, with the two texture ids, arrives with the rows.
    return LassoPaintSettings{};
}

void LassoSettingsPanel::refreshTextureCombos() {
    // Refilling the texture combos from the texture library arrives with the library's link.
}

} // namespace vesk
