// The preset browser's frame: the header row with the view mode and the search, the "Brush
// Presets" box around the grid, and the footer buttons.
#include "settings/app_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/library/library_flow_area.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSizePolicy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The ui library is static: its resources register only when asked to.
static void initBrushPanelIcons() {
    // The macro declares a function at the point where it expands, so it has to sit in a function
    // outside any namespace. Called within namespace vesk, it would look for vesk's own version of
    // that function and fail to link.
    Q_INIT_RESOURCE(panel_icons);
}

namespace vesk {

// Expects presetBrowser_ to exist already with a QVBoxLayout. The widgets come first and the
// signal connections last, so setting the starting values does not trigger a save or a grid
// rebuild.
void BrushPanel::buildBrowser() {
    initBrushPanelIcons();

    auto* box = new QGroupBox(QStringLiteral("Brush Presets"), presetBrowser_);
    applyGroupBoxStyle(box);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 7, 0, 0);
    boxLayout->setSpacing(1);

    presetScroll_ = new QScrollArea(box);
    styleScrollArea(presetScroll_);
    presetScroll_->setMinimumHeight(90);
    presetScroll_->setFocusPolicy(Qt::StrongFocus);
    presetScroll_->viewport()->setFocusPolicy(Qt::StrongFocus);
    // A scroll area takes its viewport's context menu events as its own: the menu of the
    // list's background is the scroll area's (its position still in viewport coordinates).
    presetScroll_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    presetContent_ = new QWidget;
    presetContent_->setStyleSheet(QStringLiteral("background-color: #000000;"));
    presetContentLayout_ = new QVBoxLayout(presetContent_);
    presetContentLayout_->setContentsMargins(0, 0, 0, 0);
    presetContentLayout_->setSpacing(2);
    flowArea_ = new LibraryFlowArea(QString(), presetContent_);
    presetContentLayout_->addWidget(flowArea_);
    // The stretch stays the last item and the ungrouped area the first. Group sections are
    // inserted at count() - 1, just before the stretch, so anything added after it would put them
    // in the wrong place.
    presetContentLayout_->addStretch();
    presetScroll_->setWidget(presetContent_);
    boxLayout->addWidget(presetScroll_, 1);

    // Each footer button stays disabled until the operation behind it is in this build.
    auto* footer = new QHBoxLayout;
    footer->setSpacing(4);
    // An ignored width hint with no minimum lets the four buttons share the row evenly and shrink
    // below their text in a narrow panel. NoFocus keeps a click on them from taking the keyboard
    // away from the list.
    const auto footerButton = [box, footer](const QString& text, const QString& icon, const QString& tip) {
        auto* button = new QPushButton(text, box);
        setButtonSvgIcon(button, icon, 16);
        button->setMinimumWidth(0);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(tip);
        button->setEnabled(false);
        footer->addWidget(button);
        return button;
    };
    importButton_ = footerButton(
        QStringLiteral("Import"), QStringLiteral(":/resources/icons/panel/import.svg"),
        QStringLiteral("Import a Vesk Paint .vpack brush pack, an .abr brush set, or a stamp from PNG/JPG"));
    updateButton_ = footerButton(QStringLiteral("Update"), QStringLiteral(":/resources/icons/panel/save.svg"),
                                 QStringLiteral("Update selected preset with current settings"));
    saveAsButton_ =
        footerButton(QStringLiteral("Save As"), QStringLiteral(":/resources/icons/tools/brush.svg"),
                     QStringLiteral("Save current settings as a new preset"));
    deleteButton_ =
        footerButton(QStringLiteral("Delete"), QStringLiteral(":/resources/icons/panel/delete.svg"),
                     QStringLiteral("Delete selected preset"));
    boxLayout->addLayout(footer);

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    viewModeCombo_ = new QComboBox(presetBrowser_);
    // The position of an item is its meaning: viewMode() returns the index, applyGridMetrics()
    // switches on it and the settings store it. Reordering the items would change what a saved
    // setting selects.
    viewModeCombo_->addItems({QStringLiteral("Thumbnails"), QStringLiteral("Stroke"),
                              QStringLiteral("Stroke/Stamp"), QStringLiteral("List")});
    viewModeCombo_->setToolTip(QStringLiteral("How brush presets are shown"));
    viewModeCombo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A stored value outside the list is pulled to the nearest end, so 7 becomes 3 and -1 becomes
    // 0. This runs before the signal is connected, so restoring the mode does not write it back.
    viewModeCombo_->setCurrentIndex(std::clamp(AppSettings::instance().brushBrowserViewMode(), 0, 3));
    header->addWidget(viewModeCombo_);

    searchEdit_ = new QLineEdit(presetBrowser_);
    searchEdit_->setPlaceholderText(QStringLiteral("Search"));
    searchEdit_->setToolTip(QStringLiteral("Filter brushes by name"));
    searchEdit_->setMinimumWidth(40);
    searchEdit_->installEventFilter(this);
    header->addWidget(searchEdit_, 1);

    auto* clear = new QToolButton(presetBrowser_);
    clear->setText(QStringLiteral("x"));
    clear->setAutoRaise(true);
    clear->setFixedSize(18, 18);
    clear->setToolTip(QStringLiteral("Clear search"));
    header->addWidget(clear);

    newGroupButton_ = new QToolButton(presetBrowser_);
    newGroupButton_->setText(QStringLiteral("+ Group"));
    setButtonSvgIcon(newGroupButton_, QStringLiteral(":/resources/icons/panel/newgroup.svg"), 16);
    newGroupButton_->setToolTip(QStringLiteral("Create a new brush group"));
    newGroupButton_->setEnabled(false);
    header->addWidget(newGroupButton_);

    // The cast is unchecked and relies on the layout being a QVBoxLayout. The header is added
    // first to stand above the box, whose stretch of 1 gives it the spare height.
    auto* browserLayout = static_cast<QVBoxLayout*>(presetBrowser_->layout());
    browserLayout->addLayout(header);
    browserLayout->addWidget(box, 1);

    // A full rebuild is needed because each tile takes its view mode once, when it is created, and
    // the flow layouts hold cell sizes for the old mode.
    connect(viewModeCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        AppSettings::instance().setBrushBrowserViewMode(std::clamp(index, 0, 3));
        rebuildPresetGrid();
    });

    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(150);
    connect(searchEdit_, &QLineEdit::textChanged, searchTimer_, qOverload<>(&QTimer::start));
    connect(searchTimer_, &QTimer::timeout, this, &BrushPanel::onSearchTimeout);
    // Clearing emits textChanged like typing does, so the full grid comes back through the same
    // 150 ms timer.
    connect(clear, &QToolButton::clicked, searchEdit_, &QLineEdit::clear);
    // Both come last, when the footer buttons and the group button exist.
    connectPresetOperations();
    connectGroupOperations();
}

// Typing restarts the timer, so a word typed quickly filters once.
void BrushPanel::onSearchTimeout() {
    // Comparing trimmed text means that going from "ink" to "ink " changes nothing and skips the
    // rebuild.
    const QString text = searchEdit_->text().trimmed();
    if (text == searchFilter_)
        return;
    // Stored before the rebuild, which reads searchFilter_ to decide which presets get a tile.
    searchFilter_ = text;
    rebuildPresetGrid();
}

} // namespace vesk
