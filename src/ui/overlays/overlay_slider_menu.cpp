// The slider's share of the overlay context menu: what the lane under the pointer controls,
// more lanes, built-in and saved lane sets, and the slider's own removal. Built fresh each time
// it opens, from the lanes, the tool mode and the saved sets.
#include "ui/overlays/lane_sets.h"
#include "ui/overlays/overlay_slider.h"

#include <QActionGroup>
#include <QMenu>

namespace vesk {

namespace {

using A = OverlaySlider::Attr;

// The text is read with fromLatin1, so labels must stay within Latin-1.
struct MenuEntry {
    const char* text;
    A attr;
};

// The five groups of the attribute submenus, in order.
const std::vector<std::vector<MenuEntry>>& attributeGroups() {
    // Built on first use and kept. An attribute missing here cannot be picked from either
    // attribute submenu. "Opacity" appears twice, but the brush and lasso masks differ, so a menu
    // for one tool mode shows only one of them.
    static const std::vector<std::vector<MenuEntry>> groups = {
        {{"Brush Size", A::Size},
         {"Opacity", A::Opacity},
         {"Flow", A::Flow},
         {"Hardness", A::Hardness},
         {"Blend", A::Blend},
         {"Persistence", A::BlendPersistence},
         {"Hue Blend", A::HueBlend}},
        {{"Opacity", A::LassoOpacity},
         {"Stroke Width", A::LassoWidth},
         {"Fade", A::LassoFade},
         {"Soften", A::LassoSoften},
         {"Bevel", A::LassoBevel},
         {"Bevel Size", A::LassoBevelSize},
         {"Light Angle", A::LassoLight},
         {"Pickup", A::LassoPickup},
         {"Texture Strength", A::LassoStrength},
         {"Texture Scale", A::LassoScale},
         {"Pressure Amount", A::LassoPressureAmount},
         {"Pressure Min", A::LassoPressureMin}},
        {{"Hue", A::Hue}, {"Saturation", A::Saturation}, {"Value", A::Value}},
        {{"Red", A::Red}, {"Green", A::Green}, {"Blue", A::Blue}},
        {{"Lab L", A::LabL}, {"Lab a", A::LabA}, {"Lab b", A::LabB}},
    };
    return groups;
}

// Turns the mode number into the mask bit used by overlaySliderAttrModes: mode 0 gives 1 for the
// brush, mode 1 gives 2 for lasso paint. Colour attributes carry 3 and pass in both.
int modeBit(const OverlaySlider* slider) {
    return 1 << slider->mode;
}

// Walks the groups, one separator between non-empty groups and none at the start.
template <typename AddEntry>
void fillAttributes(QMenu* menu, const OverlaySlider* slider, AddEntry addEntry) {
    const int bit = modeBit(slider);
    bool anyBefore = false;
    for (const std::vector<MenuEntry>& group : attributeGroups()) {
        bool groupStarted = false;
        for (const MenuEntry& e : group) {
            if ((overlaySliderAttrModes(e.attr) & bit) == 0)
                continue;
            // Added only once a group is known to have a visible entry. In mode 0 the lasso group
            // is skipped whole, so the brush group and the three colour groups get three
            // separators, with no doubled one.
            if (!groupStarted && anyBefore)
                menu->addSeparator();
            groupStarted = true;
            addEntry(QString::fromLatin1(e.text), e.attr);
        }
        anyBefore = anyBefore || groupStarted;
    }
}

} // namespace

// Returns the whole list by reference; it is built on the first call and lives until the program
// ends.
const std::vector<OverlaySliderPreset>& overlaySliderPresetName() {
    static const std::vector<OverlaySliderPreset> presets = {
        {QStringLiteral("Size + Opacity + Flow"), {A::Size, A::Opacity, A::Flow}},
        {QStringLiteral("Opacity + Flow"), {A::Opacity, A::Flow}},
        {QStringLiteral("Blend + Persistence"), {A::Blend, A::BlendPersistence}},
        {QStringLiteral("Opacity + Fade + Texture + Pressure"),
         {A::LassoOpacity, A::LassoFade, A::LassoStrength, A::LassoPressureMin}},
        {QStringLiteral("HSV"), {A::Hue, A::Saturation, A::Value}},
        {QStringLiteral("RGB"), {A::Red, A::Green, A::Blue}},
        {QStringLiteral("Lab"), {A::LabL, A::LabA, A::LabB}},
    };
    return presets;
}

// The lane index must be valid, as it is used unchecked to read the current attribute. The check
// mark reflects the moment of filling and is not updated while the menu is open.
void OverlaySlider::fillControlMenu(QMenu* menu, OverlaySlider* slider, int lane, QActionGroup* group) {
    group->setExclusive(true);
    const Attr current = slider->lanes()[size_t(lane)].attr;
    fillAttributes(menu, slider, [&](const QString& text, Attr attr) {
        QAction* a = menu->addAction(text);
        a->setCheckable(true);
        // setChecked does not emit triggered, so marking the current entry cannot call
        // setLaneAttr.
        a->setChecked(attr == current);
        group->addAction(a);
        // With the slider as context object, the connection ends when the slider is destroyed.
        connect(a, &QAction::triggered, slider, [slider, lane, attr] { slider->setLaneAttr(lane, attr); });
    });
}

// Attributes the slider already has are listed too; nothing is filtered here except by tool mode.
void OverlaySlider::fillAddLaneMenu(QMenu* menu, OverlaySlider* slider) {
    fillAttributes(menu, slider, [&](const QString& text, Attr attr) {
        QAction* a = menu->addAction(text);
        connect(a, &QAction::triggered, slider, [slider, attr] { slider->addLanes({attr}); });
    });
}

// Relies on laneAt giving a valid index for the point, so the slider must have at least one lane.
// Both k and label are fixed when the menu is built, and the actions below capture k by value.
void OverlaySlider::addContextMenuItems(QMenu* menu, const QPoint& point) {
    const int k = laneAt(point);
    const QString label = overlaySliderAttrLabel(lanes_[size_t(k)].attr);
    const bool several = lanes_.size() >= 2;

    QMenu* control =
        menu->addMenu(several ? QStringLiteral("Control (%1 lane)").arg(label) : QStringLiteral("Control"));
    // The submenu owns the action group, so the group goes away with it.
    fillControlMenu(control, this, k, new QActionGroup(control));

    fillAddLaneMenu(menu->addMenu(QStringLiteral("Add Lane")), this);

    QMenu* sets = menu->addMenu(QStringLiteral("Lane Sets"));
    const int bit = modeBit(this);
    sets->addSection(QStringLiteral("Default"));
    for (const OverlaySliderPreset& preset : overlaySliderPresetName()) {
        // A set is offered when at least one of its lanes fits the tool. "HSV" has mask 3 and
        // shows in both modes, while "Size + Opacity + Flow" has mask 1 and shows only for the
        // brush.
        if ((overlaySliderModesOf(preset.attrs) & bit) == 0)
            continue;
        const QList<Attr> attrs = preset.attrs;
        connect(sets->addAction(preset.name), &QAction::triggered, this,
                [this, attrs] { setLaneSet(attrs); });
    }
    sets->addSection(QStringLiteral("User"));
    const QStringList names = laneSetNames();
    bool offered = false;
    for (const QString& name : names) {
        const QList<Attr> attrs = readLaneSet(name);
        // The empty test cannot be left to the mask: overlaySliderModesOf gives 3 for an empty
        // list, which would pass in either mode.
        if (attrs.isEmpty() || (overlaySliderModesOf(attrs) & bit) == 0)
            continue;
        offered = true;
        connect(sets->addAction(name), &QAction::triggered, this, [this, name] {
            // Read again: the set may have changed since the menu was built.
            const QList<Attr> now = readLaneSet(name);
            // A set that has been deleted or emptied in the meantime leaves the current lanes as
            // they are.
            if (!now.isEmpty())
                setLaneSet(now);
        });
    }
    // The disabled line tells apart having no saved sets from having some that do not suit this
    // tool.
    if (!offered) {
        QAction* none = sets->addAction(names.isEmpty() ? QStringLiteral("(none saved)")
                                                        : QStringLiteral("(none for this tool)"));
        none->setEnabled(false);
    }
    sets->addSeparator();
    connect(sets->addAction(QStringLiteral("Save Lanes as Set...")), &QAction::triggered, this,
            [this] { saveLaneSetAs(this); });
    if (!names.isEmpty()) {
        QMenu* manage = sets->addMenu(QStringLiteral("Manage User Sets"));
        QMenu* rename = manage->addMenu(QStringLiteral("Rename"));
        QMenu* remove = manage->addMenu(QStringLiteral("Delete"));
        // Every saved name is listed, including sets hidden above for the current tool, so they
        // can be renamed or deleted from either mode.
        for (const QString& name : names) {
            connect(rename->addAction(name), &QAction::triggered, this,
                    [this, name] { renameLaneSet(this, name); });
            connect(remove->addAction(name), &QAction::triggered, this,
                    [this, name] { confirmDeleteLaneSet(this, name); });
        }
    }

    // Detaching and removing need a second lane, since removeLane refuses to take the last one.
    if (several) {
        connect(menu->addAction(QStringLiteral("Detach %1 Lane").arg(label)), &QAction::triggered, this,
                [this, k] {
                    // Lanes may have gone between building the menu and the click, so the stored
                    // index is checked again.
                    if (k >= int(lanes_.size()))
                        return;
                    // Read before the removal, after which k would mean the following lane or
                    // none. The signal comes last, so receivers find the slider already without
                    // the lane.
                    const Attr attr = lanes_[size_t(k)].attr;
                    removeLane(k);
                    emit laneDetached(attr);
                });
        connect(menu->addAction(QStringLiteral("Remove %1 Lane").arg(label)), &QAction::triggered, this,
                [this, k] { removeLane(k); });
    }

    menu->addSeparator();
    // Creation and removal of whole sliders are only requested by signal; the slider neither makes
    // a sibling nor deletes itself.
    connect(menu->addAction(QStringLiteral("New Slider")), &QAction::triggered, this,
            [this] { emit newSliderRequested(); });
    connect(menu->addAction(QStringLiteral("Remove Slider")), &QAction::triggered, this,
            [this] { emit removeRequested(); });
}

} // namespace vesk
