/*
 * Builds a narrow column of tool buttons, topped by a gallery button and two menus that choose
 * what the number keys and the right button do. The constructor turns the rows of toolTable into
 * checkable buttons and keeps an icon record and a tip record for each, from which pictures and
 * tips are redrawn when the icon style or a shortcut changes. A click goes out as toolChanged,
 * while setCurrentTool moves the check without emitting it. The menus write to AppSettings, and
 * its change signals bring captions and check marks up to date. setBrushMode edits the brush
 * button's records, so later refreshes keep its current look.
 */
#include "ui/panels/tool_panel.h"

#include "settings/app_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/widgets/svg_icons.h"
#include "ui/widgets/well_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QFrame>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function in the scope around it
// and does not work from inside one.
static void initPanelIcons() {
    // The icons live in a static library's resources, which register only when asked.
    static const bool registered = [] {
        Q_INIT_RESOURCE(panel_icons);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace vesk {

namespace {

const QString kIconRoot = QStringLiteral(":/resources/icons/");

const char* const kToolButtonStyle =
    "QToolButton { background: #2b2b2b; border: 1px solid #444; border-radius: 3px; color: #ccc; font-size: "
    "14px; "
    "padding: 2px; }"
    "QToolButton:hover { background: #3a3a3a; border-color: #666; }"
    "QToolButton:checked { background: #4a6a8a; border-color: #6a9aca; color: #fff; }"
    "QToolButton:pressed { background: #3a5a7a; }";

const char* const kHelpButtonStyle =
    "QToolButton { background: transparent; border: none; color: #ccc; font-size: 11px; font-weight: bold; }"
    "QToolButton:hover { background: #333; color: #fff; }"
    "QToolButton:pressed { background: #2a2a2a; }"
    "QToolButton::menu-indicator { image: none; width: 0; }";

// Holds untranslated text; tr is applied where the text is shown.
struct ModeChoice {
    const char* label;
    const char* toolTip;
};

// The position in this table is the stored mode, 0 to 2. The captions in updateNumberKeysButton
// and the clamp in buildNumberKeysButton rely on the same order and count.
const ModeChoice kNumberKeyModes[] = {
    {"Opacity",
     "1..0 set brush opacity, Shift+1..0 flow (layer opacity with other tools). 5 = 50%, 5-5 = 55%, "
     "0 = 100%, 0-5 = 5%"},
    {"Brushes",
     "1..0 select the quick bar's favourites, Shift+1..0 its recents (0 = tenth slot). Follows the "
     "tool: lasso presets while Lasso Paint is up"},
    {"Camera", "1..5 recall camera bookmarks, Alt+1..5 save"},
};

// The position is again the stored mode: 0 opens the colour wheel, 1 the brush browser.
const ModeChoice kRightClickModes[] = {
    {"Colour Picker", "Right-click (or barrel press) opens the HUD colour wheel"},
    {"Brush Browser", "Right-click (or barrel press) pops the brush browser at the cursor"},
};

// A menu of exclusive, checkable modes on `button`; the stored value checks one.
template <size_t N>
QActionGroup* addModeMenu(QToolButton* button, const ModeChoice (&choices)[N], int stored) {
    // QToolButton::setMenu does not take ownership, so the menu is parented to the button, and the
    // group to the menu, to be destroyed along with it.
    auto* menu = new QMenu(button);
    menu->setToolTipsVisible(true);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (size_t i = 0; i < N; ++i) {
        QAction* action = menu->addAction(ToolPanel::tr(choices[i].label));
        action->setToolTip(ToolPanel::tr(choices[i].toolTip));
        action->setCheckable(true);
        // A stored value outside the table leaves every entry unchecked.
        action->setChecked(int(i) == stored);
        // The triggered handlers read this index back as the mode to store.
        action->setData(int(i));
        group->addAction(action);
    }
    button->setMenu(menu);
    return group;
}

// setChecked does not emit triggered, so following a settings change does not write the setting
// again. A mode outside the list leaves the check mark where it was.
void checkModeAction(QActionGroup* group, int mode) {
    const QList<QAction*> actions = group->actions();
    if (mode >= 0 && mode < actions.size())
        actions[mode]->setChecked(true);
}

} // namespace

// Row order is the order of the buttons from top to bottom. Each tool must appear once, since its
// value becomes the button's id; action ids may repeat, as with the two marquees, whose tips then
// show the same shortcut. The suffix follows the shortcut hint in the tip.
QList<ToolPanel::ToolEntry> ToolPanel::toolTable() {
    return {
        {QStringLiteral("tools/move"), tr("Move Tool"), "tool.move", QString(), ToolType::Move},
        {QStringLiteral("tools/marquee_rect"), tr("Rectangular Marquee"), "tool.marquee", QString(),
         ToolType::RectMarquee},
        {QStringLiteral("tools/marquee_ellipse"), tr("Elliptical Marquee"), "tool.marquee", QString(),
         ToolType::EllipseMarquee},
        {QStringLiteral("tools/lasso"), tr("Lasso Tool"), "tool.lasso", QString(), ToolType::Lasso},
        {QStringLiteral("tools/lasso_poly"), tr("Polygonal Lasso"), "tool.lasso", QString(),
         ToolType::PolygonalLasso},
        {QStringLiteral("tools/lasso_paint"), tr("Lasso Paint"), "tool.lassoPaint",
         tr(" - drag a shape and it fills on release"), ToolType::LassoPaint},
        {QStringLiteral("tools/gradient"), tr("Gradient Tool"), "tool.gradient",
         tr(" - drag to lay a gradient; shift snaps the angle"), ToolType::Gradient},
        {QStringLiteral("tools/magic_wand"), tr("Magic Wand"), "tool.magicWand", QString(),
         ToolType::MagicWand},
        {QStringLiteral("tools/crop"), tr("Crop Tool"), "tool.crop", tr(" - Enter or double-click to apply"),
         ToolType::Crop},
        {QStringLiteral("tools/type"), tr("Type Tool"), "tool.text", QString(), ToolType::Type},
        {QStringLiteral("tools/zoom"), tr("Zoom Tool"), "tool.zoom",
         tr(" - drag right to zoom in, left to zoom out"), ToolType::Zoom},
        {QStringLiteral("tools/brush"), tr("Brush Tool"), "tool.brush", QString(), ToolType::Brush},
    };
}

ToolPanel::ToolPanel(QWidget* parent) : QWidget(parent) {
    initPanelIcons();
    setFixedWidth(36);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 4, 2, 4);
    layout->setSpacing(2);

    // Added to the layout first, which puts these buttons above the tools.
    buildHelpButtons(layout);

    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (const ToolEntry& entry : toolTable()) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setFixedSize(32, 32);
        button->setStyleSheet(QLatin1String(kToolButtonStyle));
        button->setIcon(toolIcon(entry.iconName));
        button->setIconSize(QSize(kIconSide, kIconSide));
        // The tool's value serves as the id, so idClicked can be cast straight back to a ToolType
        // and setCurrentTool can look its button up.
        group_->addButton(button, int(entry.tool));
        layout->addWidget(button);
        buttons_.insert(int(entry.tool), button);
        iconRecords_.append({button, entry.iconName});
        tipRecords_.append({button, entry.title, QLatin1String(entry.actionId), entry.suffix});
        // Remembered because setBrushMode changes this button's picture and title later.
        if (entry.tool == ToolType::Brush)
            brushButton_ = button;
    }
    layout->addStretch(0);
    if (brushButton_)
        brushButton_->setChecked(true);

    // idClicked follows user clicks only, so a button checked in code asks for nothing.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { emit toolChanged(ToolType(id)); });
    connect(&AppSettings::instance(), &AppSettings::iconStyleChanged, this, &ToolPanel::refreshIcons);
    // Writes the first set of tips; the connection below rewrites them when a key binding changes.
    refreshToolTips();
    connect(&ShortcutRegistry::instance(), &ShortcutRegistry::bindingChanged, this,
            &ToolPanel::refreshToolTips);
}

// The group is exclusive, so checking one button releases the other. A tool with no button here
// leaves the check as it was.
void ToolPanel::setCurrentTool(ToolType tool) {
    if (QAbstractButton* button = group_->button(int(tool)))
        button->setChecked(true);
}

// Uses this widget's own pixel ratio; the other overload takes the ratio from the caller and needs
// no panel.
QPixmap ToolPanel::renderToolIcon(const QString& iconName, const QColor& tint) const {
    return renderToolIcon(iconName, tint, devicePixelRatioF());
}

QPixmap ToolPanel::renderToolIcon(const QString& iconName, const QColor& tint, qreal devicePixelRatio) {
    // Repeated here because this can run before any panel has been constructed.
    initPanelIcons();
    const QString path = kIconRoot + iconName + QStringLiteral(".svg");
    // An invalid colour, such as a default QColor, asks for the picture in its own colours.
    return tint.isValid() ? ui::tintedSvgPixmap(path, tint, kIconSide, devicePixelRatio)
                          : ui::svgPixmap(path, kIconSide, devicePixelRatio);
}

QIcon ToolPanel::toolIcon(const QString& iconName) const {
    QIcon icon;
    // Style 1 draws the picture twice, light grey for an unchecked button and white for a checked
    // one. Other styles use one untinted picture for both states. Null pixmaps are left out, so a
    // picture that cannot be drawn gives an empty icon.
    if (AppSettings::instance().iconStyle() == 1) {
        const QPixmap off = renderToolIcon(iconName, QColor(0xcc, 0xcc, 0xcc));
        const QPixmap on = renderToolIcon(iconName, QColor(Qt::white));
        if (!off.isNull())
            icon.addPixmap(off, QIcon::Normal, QIcon::Off);
        if (!on.isNull())
            icon.addPixmap(on, QIcon::Normal, QIcon::On);
    } else {
        const QPixmap plain = renderToolIcon(iconName, QColor());
        if (!plain.isNull())
            icon.addPixmap(plain);
    }
    return icon;
}

void ToolPanel::refreshIcons() {
    for (const IconRecord& record : iconRecords_)
        if (record.button)
            record.button->setIcon(toolIcon(record.iconName));
}

void ToolPanel::refreshToolTips() {
    for (const TipRecord& record : tipRecords_) {
        if (!record.button)
            continue;
        // The hint is looked up again on each refresh, so a rebound key shows up. The records keep
        // the bare title, and hints do not pile up.
        const QString text = record.actionId.isEmpty()
                                 ? record.title
                                 : ShortcutRegistry::withShortcutHint(record.title, record.actionId);
        record.button->setToolTip(text + record.suffix);
    }
}

// Changes how the brush button looks for eraser (1) and smudge (2); other values give the plain
// brush. It neither checks the button nor emits toolChanged.
void ToolPanel::setBrushMode(uint8_t mode) {
    // A repeated mode returns early and skips the redraw.
    if (mode == brushMode_ || !brushButton_)
        return;
    brushMode_ = mode;
    QString iconName;
    QString title;
    switch (mode) {
    case 1:
        iconName = QStringLiteral("brushmodes/eraser");
        title = tr("Eraser");
        break;
    case 2:
        iconName = QStringLiteral("brushmodes/smudge_tool");
        title = tr("Smudge Brush");
        break;
    default:
        iconName = QStringLiteral("tools/brush");
        title = tr("Brush Tool");
        break;
    }
    // The record has to change along with the button. Otherwise a later switch of icon style would
    // put the plain brush back while the eraser is active.
    for (IconRecord& record : iconRecords_)
        if (record.button == brushButton_)
            record.iconName = iconName;
    brushButton_->setIcon(toolIcon(iconName));
    for (TipRecord& record : tipRecords_) {
        if (record.button == brushButton_) {
            record.title = title;
            // Each mode has its own action, so the tip shows the eraser's shortcut rather than the
            // brush's.
            record.actionId = MainWindow::brushModeActionId(mode);
        }
    }
    refreshToolTips();
}

void ToolPanel::buildHelpButtons(QVBoxLayout* layout) {
    galleryWell_ = ui::makeWellFrame(this);
    galleryButton_ = new QToolButton(galleryWell_);
    galleryButton_->setFixedSize(32, 28);
    galleryButton_->setStyleSheet(QLatin1String(kHelpButtonStyle));
    // Drawn once here and not entered in iconRecords_, so a change of icon style does not touch
    // it.
    galleryButton_->setIcon(
        QIcon(ui::svgPixmap(kIconRoot + QStringLiteral("gallery/gallery.svg"), 20, devicePixelRatioF())));
    galleryButton_->setIconSize(QSize(20, 20));
    galleryButton_->setFocusPolicy(Qt::NoFocus);
    galleryButton_->setToolTip(
        tr("Gallery - sketchbooks and recent paintings. Everything you have open now will "
           "stay open!"));
    connect(galleryButton_, &QToolButton::clicked, this, &ToolPanel::galleryRequested);
    galleryWell_->layout()->addWidget(galleryButton_);
    layout->addWidget(galleryWell_);
    layout->addSpacing(4);

    // Must exist before the two builders below run, because makeHelpButton parents its button to
    // this frame and adds it to the frame's layout.
    inputWell_ = ui::makeWellFrame(this);
    buildNumberKeysButton();
    buildRightClickButton();
    layout->addWidget(inputWell_);
    layout->addSpacing(6);
}

QToolButton* ToolPanel::makeHelpButton() {
    auto* button = new QToolButton(inputWell_);
    button->setFixedSize(32, 22);
    // A press opens the menu at once, so these buttons need no click handler.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QLatin1String(kHelpButtonStyle));
    inputWell_->layout()->addWidget(button);
    return button;
}

void ToolPanel::buildNumberKeysButton() {
    AppSettings& settings = AppSettings::instance();
    numberKeysButton_ = makeHelpButton();
    numberKeyActions_ = addModeMenu(numberKeysButton_, kNumberKeyModes, settings.numberKeyMode2());
    // The handler touches neither caption nor check mark. Both follow from numberKeyModeChanged,
    // so a change made elsewhere takes the same path as one made in this menu.
    connect(numberKeyActions_, &QActionGroup::triggered, this, [](QAction* action) {
        // The setter writes and announces only a changed value.
        AppSettings::instance().setNumberKeyMode2(std::clamp(action->data().toInt(), 0, 2));
    });
    connect(&settings, &AppSettings::numberKeyModeChanged, this, [this](int mode) {
        updateNumberKeysButton(mode);
        checkModeAction(numberKeyActions_, mode);
    });
    // No change signal has arrived yet, so the first caption is set directly from the stored mode.
    updateNumberKeysButton(settings.numberKeyMode2());
}

void ToolPanel::buildRightClickButton() {
    AppSettings& settings = AppSettings::instance();
    rightClickButton_ = makeHelpButton();
    rightClickActions_ = addModeMenu(rightClickButton_, kRightClickModes, settings.rightClickMode());
    // Same round trip as the number keys: the choice is stored, and rightClickModeChanged then
    // updates the button.
    connect(rightClickActions_, &QActionGroup::triggered, this, [](QAction* action) {
        AppSettings::instance().setRightClickMode(std::clamp(action->data().toInt(), 0, 1));
    });
    connect(&settings, &AppSettings::rightClickModeChanged, this, [this](int mode) {
        updateRightClickButton(mode);
        checkModeAction(rightClickActions_, mode);
    });
    updateRightClickButton(settings.rightClickMode());
}

void ToolPanel::updateNumberKeysButton(int mode) {
    static const char* const kCaptions[] = {"#O", "#B", "#C"};
    // An unknown mode is shown as Opacity, which keeps the index inside both tables: 7 gives the
    // caption #O.
    const int m = (mode >= 0 && mode <= 2) ? mode : 0;
    numberKeysButton_->setText(QLatin1String(kCaptions[m]));
    numberKeysButton_->setToolTip(
        tr("Number keys: %1 (click to change, ` cycles)").arg(tr(kNumberKeyModes[m].label)));
}

void ToolPanel::updateRightClickButton(int mode) {
    // Anything other than 1 is shown as the colour picker, so the table index is 0 or 1.
    const int m = mode == 1 ? 1 : 0;
    rightClickButton_->setText(m == 1 ? QStringLiteral("R:B") : QStringLiteral("R:C"));
    rightClickButton_->setToolTip(
        tr("Right-click: %1 (click to change, ~ cycles)").arg(tr(kRightClickModes[m].label)));
}

} // namespace vesk
