// The preset grid of the brush panel on the offscreen platform, over a library of the test's
// own: groups and filtering, clicks and the selection, stepping, and the stored stroke
// thumbnails with the release of cached texture levels.
#include "settings/app_settings.h"
#include "brush/texture_asset.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/brushes/preset_preview_scale.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_section.h"
#include "ui/widgets/flow_layout.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace vesk;

namespace {

// Sets just the four fields the grid sorts, groups and labels by; the rest keep the defaults of
// BrushPreset. The order number ranks a preset within its group, so Chalk, Hard Edge and SOFTIE
// can all have 0.
BrushPreset makePreset(const std::string& id, const std::string& name, const std::string& group, int order) {
    BrushPreset preset;
    preset.id = id;
    preset.name = name;
    preset.groupId = group;
    preset.order = order;
    return preset;
}

// Ungrouped "Chalk"; "Soft Things" with Soft Round (order 1) after Hard Edge (order 0); an
// empty group; a collapsed group with SOFTIE and Pencil; "Soft Ghost" in a group that does not
// exist.
void fillLibrary(BrushPanel& panel) {
    // The push order is not the display order: Soft Round has library index 0 but is shown third,
    // after Chalk and Hard Edge. Tests therefore look an index up with indexOf() instead of
    // counting tiles.
    BrushPresetLibrary& lib = panel.library();
    lib.presets.clear();
    lib.favourites.clear();
    // The third value is the stored collapsed state, so only grp-c starts closed.
    lib.groups = {{"grp-a", "Soft Things", false}, {"grp-empty", "Empty", false}, {"grp-c", "Closed", true}};
    lib.presets.push_back(makePreset("p-round", "Soft Round", "grp-a", 1));
    lib.presets.push_back(makePreset("p-chalk", "Chalk", "", 0));
    lib.presets.push_back(makePreset("p-hard", "Hard Edge", "grp-a", 0));
    lib.presets.push_back(makePreset("p-softie", "SOFTIE", "grp-c", 0));
    lib.presets.push_back(makePreset("p-ghost", "Soft Ghost", "grp-missing", 0));
    lib.presets.push_back(makePreset("p-pencil", "Pencil", "grp-c", 1));
    // The library was edited directly, behind the panel's back, so tiles and sections have to be
    // built anew from it before a test looks at them.
    panel.rebuildPresetGrid();
}

QStringList tileNames(const BrushPanel& panel) {
    QStringList names;
    for (const BrushPresetWidget* tile : panel.tiles())
        names << tile->name;
    return names;
}

// Gives nullptr for a group without a section. Most callers use the result at once, so they may
// only ask for groups that fillLibrary() creates.
LibraryGroupSection* section(const BrushPanel& panel, const QString& id) {
    for (LibraryGroupSection* s : panel.groupSections())
        if (s->groupId() == id)
            return s;
    return nullptr;
}

// The result is a position in the library, not in tiles(): p-chalk gives 1 although its tile comes
// first. An unknown id gives -1, which a cast to size_t would turn into a huge subscript, so tests
// that subscript with it must pass an id they have added.
int indexOf(const BrushPanel& panel, const std::string& id) {
    const auto& presets = panel.library().presets;
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].id == id)
            return int(i);
    return -1;
}

// The filter is polled while events run, so it need not change at once with the text. The panel is
// expected to trim it: for "  soft " the wait ends when the filter reads "soft".
void typeFilter(BrushPanel& panel, const QString& text) {
    panel.searchEdit()->setText(text);
    QTRY_COMPARE(panel.searchFilter(), text.trimmed());
}

} // namespace

// Tests share no panel: each gets a new one from panel() on first use, between init(), which
// clears the settings and makes a new home, and cleanup(), which tears both down. A slot ending in
// _data supplies the rows for the slot of the same name without it.
class TestBrushPresetGrid : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filterNarrowsTheGrid_data();
    void filterNarrowsTheGrid();
    void clearingTheFilterRestoresCollapsedGroups();
    void shiftExtendsAcrossACollapsedGroup();
    void shiftWithoutACurrentPresetIsAPlainClick();
    void ctrlOnTheCurrentPresetKeepsItDrawnSelected();
    void plainClickOnTheCurrentPresetAppliesItAgain();
    void anIndexOutsideTheLibraryAppliesNothing();
    void stepPresetSkipsCollapsedGroupsAndWraps_data();
    void stepPresetSkipsCollapsedGroupsAndWraps();
    void insertGroupSectionPlacesANewGroup();
    void addPresetTileGoesToItsGroupsArea();
    void storedPreviewsAreUsedOrRendered_data();
    void storedPreviewsAreUsedOrRendered();
    void onlyStrokeViewsQueuePreviews_data();
    void onlyStrokeViewsQueuePreviews();
    void renderedPreviewIsSavedAsRgba();
    void sharedTextureLevelsSurviveAPreview();

private:
    BrushPanel& panel();
    // Made once and kept for the whole run, while the home and the panel below are replaced for
    // each test. Members are destroyed in reverse order, so the panel never outlives the two it is
    // declared after.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<BrushPanel> panel_;
};

void TestBrushPresetGrid::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestBrushPresetGrid::init() {
    // The settings object is a singleton that survives from test to test, so anything an earlier
    // panel stored there has to go before the next panel is built.
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<test::ScopedHome>();
}

// Some tests set the preview scale to 1 or 2 for the whole process; passing 0 here keeps that
// value from reaching the next test. The panel is destroyed before the home it was working in.
void TestBrushPresetGrid::cleanup() {
    overridePresetPreviewScale(0);
    panel_.reset();
    home_.reset();
}

// Built on demand and not in init(), so that a test can set the preview scale before the panel
// exists. Later calls in the same test return the same panel.
BrushPanel& TestBrushPresetGrid::panel() {
    if (!panel_)
        panel_ = std::make_unique<BrushPanel>();
    return *panel_;
}

void TestBrushPresetGrid::filterNarrowsTheGrid_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("tiles");
    QTest::addColumn<bool>("ungroupedShown");
    QTest::addColumn<bool>("emptyGroupShown");
    QTest::addColumn<bool>("closedGroupCollapsed");
    QTest::addColumn<int>("firstGroupCount");

    // Collapsed tiles count too: SOFTIE and Pencil are listed although their group is closed. Soft
    // Ghost is left out because its group does not exist.
    const QStringList all{"Chalk", "Hard Edge", "Soft Round", "SOFTIE", "Pencil"};
    QTest::newRow("blanks around") << "  soft " << QStringList{"Soft Round", "SOFTIE"} << false << false
                                   << false << 1;
    QTest::newRow("plain") << "soft" << QStringList{"Soft Round", "SOFTIE"} << false << false << false << 1;
    // Case is ignored but the inner blank counts: "SOFT R" fits Soft Round and not SOFTIE.
    QTest::newRow("upper case") << "SOFT R" << QStringList{"Soft Round"} << false << false << false << 1;
    // With no filter the first group counts both Hard Edge and Soft Round; in the rows above Hard
    // Edge drops out and leaves 1.
    QTest::newRow("none") << "" << all << true << true << true << 2;
}

// Display order is ungrouped first, then group by group, each sorted by order.
void TestBrushPresetGrid::filterNarrowsTheGrid() {
    QFETCH(QString, filter);
    QFETCH(QStringList, tiles);
    QFETCH(bool, ungroupedShown);
    QFETCH(bool, emptyGroupShown);
    QFETCH(bool, closedGroupCollapsed);
    QFETCH(int, firstGroupCount);

    BrushPanel& p = panel();
    fillLibrary(p);
    if (!filter.isEmpty())
        typeFilter(p, filter);

    QCOMPARE(tileNames(p), tiles);
    // Filtering hides sections and never removes them, so there are three in every row.
    QCOMPARE(p.groupSections().size(), size_t(3));
    // The panel is never shown here, so isVisible() would be false for everything; isHidden()
    // tells whether the widget itself was hidden.
    QCOMPARE(!p.flowArea()->isHidden(), ungroupedShown);
    QCOMPARE(!section(p, "grp-empty")->isHidden(), emptyGroupShown);
    QCOMPARE(section(p, "grp-c")->isCollapsed(), closedGroupCollapsed);
    QCOMPARE(section(p, "grp-a")->count(), firstGroupCount);
    QCOMPARE(section(p, "grp-empty")->count(), 0);
    // Soft Ghost matches "soft" by name, so in those rows only its missing group can keep it out
    // of the grid.
    for (const BrushPresetWidget* tile : p.tiles())
        QVERIFY(tile->uuid != "p-ghost");
}

void TestBrushPresetGrid::clearingTheFilterRestoresCollapsedGroups() {
    BrushPanel& p = panel();
    fillLibrary(p);
    // Attached after fillLibrary(), so signals from filling the grid are not counted in the total
    // of two at the end.
    QSignalSpy changed(&p, &BrushPanel::libraryChanged);
    typeFilter(p, "pen");
    // "pen" matches Pencil inside the closed group, and a match opens the group for as long as the
    // filter lasts. The stored collapsed state must come back afterwards, while grp-a, which was
    // open, stays open.
    QVERIFY(!section(p, "grp-c")->isCollapsed());
    typeFilter(p, "");
    QVERIFY(section(p, "grp-c")->isCollapsed());
    QVERIFY(!section(p, "grp-a")->isCollapsed());
    QCOMPARE(changed.count(), 2);
}

void TestBrushPresetGrid::shiftExtendsAcrossACollapsedGroup() {
    BrushPanel& p = panel();
    fillLibrary(p);
    p.onPresetClicked(indexOf(p, "p-chalk"), Qt::NoModifier);
    QSignalSpy selected(&p, &BrushPanel::presetSelected);
    // Shift wins over Ctrl when both are held: the click extends from the current preset to Pencil
    // instead of toggling Pencil alone.
    p.onPresetClicked(indexOf(p, "p-pencil"), Qt::ShiftModifier | Qt::ControlModifier);
    // Extending the selection does not change which preset is current, so nothing is applied and
    // no signal is sent.
    QCOMPARE(selected.count(), 0);
    QCOMPARE(p.currentUuid(), QString("p-chalk"));
    // The range follows display order, not library order, and takes in both tiles of the collapsed
    // group.
    const std::vector<std::string> expected{"p-chalk", "p-hard", "p-round", "p-softie", "p-pencil"};
    QCOMPARE(p.selectedUuidsInDisplayOrder(), expected);
    for (const BrushPresetWidget* tile : p.tiles())
        QVERIFY(tile->selected);
}

void TestBrushPresetGrid::shiftWithoutACurrentPresetIsAPlainClick() {
    BrushPanel& p = panel();
    fillLibrary(p);
    // A range needs a current preset to start from. Filling the library must leave none, or the
    // Shift click below would extend a selection and not act as a plain click.
    QVERIFY(p.currentUuid().isEmpty());
    QSignalSpy selected(&p, &BrushPanel::presetSelected);
    p.onPresetClicked(indexOf(p, "p-hard"), Qt::ShiftModifier);
    QCOMPARE(p.currentUuid(), QString("p-hard"));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(p.selectedUuidsInDisplayOrder(), std::vector<std::string>{"p-hard"});
}

void TestBrushPresetGrid::ctrlOnTheCurrentPresetKeepsItDrawnSelected() {
    BrushPanel& p = panel();
    fillLibrary(p);
    p.onPresetClicked(indexOf(p, "p-hard"));
    p.onPresetClicked(indexOf(p, "p-chalk"), Qt::ControlModifier);
    // The selection goes from Hard Edge alone to Hard Edge and Chalk, and this second Ctrl click
    // takes Hard Edge out again. It stays the current preset all the same.
    p.onPresetClicked(indexOf(p, "p-hard"), Qt::ControlModifier);
    QCOMPARE(p.selectedUuidsInDisplayOrder(), std::vector<std::string>{"p-chalk"});
    QCOMPARE(p.currentUuid(), QString("p-hard"));
    // A tile is drawn selected when it is in the selection or is the current preset, so two tiles
    // are marked although the selection holds one.
    for (const BrushPresetWidget* tile : p.tiles())
        QCOMPARE(tile->selected, tile->uuid == "p-hard" || tile->uuid == "p-chalk");
}

void TestBrushPresetGrid::plainClickOnTheCurrentPresetAppliesItAgain() {
    BrushPanel& p = panel();
    fillLibrary(p);
    p.library().presets[size_t(indexOf(p, "p-hard"))].opacity = 0.4f;
    const int index = indexOf(p, "p-hard");
    p.onPresetClicked(index);
    // The spin box rounds to its decimals, which turns the float 0.4f, about 0.400000006 as a
    // double, into the plain 0.4 compared here.
    QCOMPARE(p.tipControls().opacity->value(), 0.4);
    // Moves the control away from the preset's value without touching the preset, so that a second
    // click that did nothing would leave 0.9 and fail below.
    p.tipControls().opacity->setValue(0.9);

    // Both signals write into one list because their order matters: selected comes before
    // activated. Two separate spies would only give counts.
    QStringList order;
    connect(&p, &BrushPanel::presetSelected, this,
            [&order](const QString& id) { order << "selected:" + id; });
    connect(&p, &BrushPanel::presetActivated, this,
            [&order](const QString& id) { order << "activated:" + id; });
    p.onPresetClicked(index);
    QCOMPARE(order, (QStringList{"selected:p-hard", "activated:p-hard"}));
    QCOMPARE(p.tipControls().opacity->value(), 0.4);
    QCOMPARE(p.currentIndex(), index);
}

void TestBrushPresetGrid::anIndexOutsideTheLibraryAppliesNothing() {
    BrushPanel& p = panel();
    fillLibrary(p);
    p.onPresetClicked(indexOf(p, "p-hard"));
    QSignalSpy selected(&p, &BrushPanel::presetSelected);
    // Six presets make this 9, well past the last valid index 5.
    const int outside = int(p.library().presets.size()) + 3;
    p.onPresetClicked(outside);
    QCOMPARE(selected.count(), 0);
    QCOMPARE(p.currentUuid(), QString("p-hard"));
    // The index is taken over even though no preset has it, while the uuid still names the last
    // preset applied and the selection is emptied. Code that subscripts the library with
    // currentIndex() has to check the range first.
    QCOMPARE(p.currentIndex(), outside);
    QVERIFY(p.selectedUuids().empty());
    // An unknown uuid is reported by the return value and leaves the current preset as it was.
    QVERIFY(!p.selectPresetByUuid("no-such-preset"));
    QCOMPARE(p.currentUuid(), QString("p-hard"));
}

void TestBrushPresetGrid::stepPresetSkipsCollapsedGroupsAndWraps_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");

    // Visible without a filter: Chalk, Hard Edge, Soft Round (the closed group is skipped).
    QTest::newRow("current collapsed, forward") << "p-pencil" << 1 << ""
                                                << "Chalk";
    // When the current preset has no visible tile, a step back lands on the last visible one and a
    // step forward on the first.
    QTest::newRow("current collapsed, back") << "p-pencil" << -1 << ""
                                             << "Soft Round";
    QTest::newRow("wrap at the end") << "p-round" << 1 << ""
                                     << "Chalk";
    QTest::newRow("wrap at the start") << "p-chalk" << -1 << ""
                                       << "Soft Round";
    QTest::newRow("middle") << "p-hard" << 1 << ""
                            << "Soft Round";
    // The filter leaves a single tile, so the step wraps round to the preset it started from,
    // which still counts as an activation.
    QTest::newRow("one visible") << "p-hard" << 1 << "hard"
                                 << "Hard Edge";
}

void TestBrushPresetGrid::stepPresetSkipsCollapsedGroupsAndWraps() {
    QFETCH(QString, start);
    QFETCH(int, step);
    QFETCH(QString, filter);
    QFETCH(QString, expected);

    BrushPanel& p = panel();
    fillLibrary(p);
    QVERIFY(p.selectPresetByUuid(start.toStdString()));
    if (!filter.isEmpty())
        typeFilter(p, filter);
    // Attached after the starting preset is selected, so only the step itself is counted.
    QSignalSpy activated(&p, &BrushPanel::presetActivated);
    QCOMPARE(p.stepPreset(step), expected);
    QCOMPARE(activated.count(), 1);
    // The step returns a display name, so the current uuid is turned into a name through the
    // library to show that both mean the same preset.
    QCOMPARE(QString::fromStdString(p.library().findByUuid(p.currentUuid().toStdString())->name), expected);
    // A step of zero moves nowhere and returns an empty name.
    QVERIFY(p.stepPreset(0).isEmpty());
}

void TestBrushPresetGrid::insertGroupSectionPlacesANewGroup() {
    BrushPanel& p = panel();
    fillLibrary(p);
    // The library has to hold the group first: insertGroupSection() takes an index into its groups
    // and builds the section for the group found there. Index 1 puts New between Soft Things and
    // Empty.
    p.library().groups.insert(p.library().groups.begin() + 1, LibraryGroup{"grp-new", "New", false});
    // Both ends of the range are refused with a null result: -1, and 4, which is one past the last
    // of the four groups.
    QVERIFY(!p.insertGroupSection(-1));
    QVERIFY(!p.insertGroupSection(int(p.library().groups.size())));
    LibraryGroupSection* added = p.insertGroupSection(1);
    QVERIFY(added);
    QCOMPARE(p.groupSections().at(1), added);
    QCOMPARE(added->groupId(), QString("grp-new"));
    // Under the ungrouped area and the first group, above the others.
    QVERIFY(added->parentWidget() == p.presetContent());
    // The new section takes the same cell width as the ungrouped area, so tiles line up across
    // groups.
    QCOMPARE(added->flowArea()->flowLayout()->minCellWidth, p.flowArea()->flowLayout()->minCellWidth);
}

void TestBrushPresetGrid::addPresetTileGoesToItsGroupsArea() {
    BrushPanel& p = panel();
    fillLibrary(p);
    const size_t before = p.tiles().size();
    QVERIFY(!p.addPresetTile(-1));
    QVERIFY(!p.addPresetTile(int(p.library().presets.size())));

    // As with groups, the preset goes into the library before its tile is made. Order 2 ranks it
    // after Soft Round, which has 1, so its tile belongs at the end of the group.
    p.library().presets.push_back(makePreset("p-new", "New Ink", "grp-a", 2));
    BrushPresetWidget* grouped = p.addPresetTile(int(p.library().presets.size()) - 1);
    QVERIFY(grouped);
    QCOMPARE(grouped->parentWidget(), section(p, "grp-a")->flowArea());
    const auto* layout = section(p, "grp-a")->flowArea()->flowLayout();
    QCOMPARE(layout->itemAt(layout->count() - 1)->widget(), grouped);

    p.library().presets.push_back(makePreset("p-loose", "Loose", "", 5));
    BrushPresetWidget* loose = p.addPresetTile(int(p.library().presets.size()) - 1);
    QVERIFY(loose);
    QCOMPARE(loose->parentWidget(), p.flowArea());

    // A preset of a group with no section gets no tile.
    p.library().presets.push_back(makePreset("p-lost", "Lost", "grp-missing", 1));
    QVERIFY(!p.addPresetTile(int(p.library().presets.size()) - 1));
    // Five tiles grow to seven: New Ink and Loose are added, Lost is not.
    QCOMPARE(p.tiles().size(), before + 2);
    // A tile added singly goes to the end of tiles(), even an ungrouped one that a rebuild would
    // place ahead of the groups. The list is in display order only after a rebuild.
    QCOMPARE(p.tiles().back(), loose);
}

void TestBrushPresetGrid::storedPreviewsAreUsedOrRendered_data() {
    QTest::addColumn<int>("processScale");
    QTest::addColumn<int>("storedWidth");
    QTest::addColumn<int>("storedHeight");
    QTest::addColumn<bool>("keptAsStored");
    QTest::addColumn<int>("resultWidth");

    // The width wanted is 120 times the scale and the height a quarter of it. At scale 2 that is
    // 240x60, so this stored image is kept, while the 120x30 one in the next row is too small and
    // is replaced.
    QTest::newRow("240x60 at scale 2 used") << 2 << 240 << 60 << true << 240;
    QTest::newRow("120x30 at scale 2 rendered again") << 2 << 120 << 30 << false << 240;
    QTest::newRow("100x30 is absent") << 1 << 100 << 30 << false << 120;
    QTest::newRow("none stored") << 1 << 0 << 0 << false << 120;
}

void TestBrushPresetGrid::storedPreviewsAreUsedOrRendered() {
    QFETCH(int, processScale);
    QFETCH(int, storedWidth);
    QFETCH(int, storedHeight);
    QFETCH(bool, keptAsStored);
    QFETCH(int, resultWidth);

    // Comes before the first panel() call, so the panel is built with the scale already in force.
    overridePresetPreviewScale(processScale);
    BrushPanel& p = panel();
    p.viewModeCombo()->setCurrentIndex(1);
    fillLibrary(p);
    const int index = indexOf(p, "p-chalk");
    // This reference points into the library's vector, so no preset may be added or removed until
    // the test ends.
    BrushPreset& preset = p.library().presets[size_t(index)];
    // A stored pattern no renderer makes: opaque blue, R G B A bytes.
    preset.previewWidth = storedWidth;
    preset.previewHeight = storedHeight;
    // Four bytes a pixel: 240x60 needs 57600. With nothing stored the buffer is empty and the loop
    // below does not run.
    preset.preview.assign(size_t(storedWidth) * size_t(storedHeight) * 4, 0);
    for (size_t i = 0; i + 3 < preset.preview.size(); i += 4) {
        preset.preview[i + 2] = 255;
        preset.preview[i + 3] = 255;
    }
    // A copy, because rendering writes its result into the preset's own buffer.
    const std::vector<uint8_t> stored = preset.preview;
    // Rebuilding may replace the tiles, so the tile is looked up only afterwards.
    p.rebuildPresetGrid();
    BrushPresetWidget* tile = nullptr;
    for (BrushPresetWidget* t : p.tiles())
        if (t->index == index)
            tile = t;
    QVERIFY(tile);

    p.renderPresetPreview(tile, index);
    QCOMPARE(tile->preview.width(), resultWidth);
    QCOMPARE(tile->preview.height(), resultWidth / 4);
    // The ratio grows with the width, 240 / 120 = 2, so the thumbnail covers 120x30 logical pixels
    // at either scale.
    QCOMPARE(tile->preview.devicePixelRatio(), resultWidth / 120.0);
    // A rendered preview is written back to the preset, which therefore ends with the wanted size
    // whether or not its stored image was used.
    QCOMPARE(preset.previewWidth, resultWidth);
    QCOMPARE(preset.previewHeight, resultWidth / 4);
    QCOMPARE(preset.preview.size(), size_t(resultWidth) * size_t(resultWidth / 4) * 4);
    QCOMPARE(preset.preview == stored, keptAsStored);
    QCOMPARE(tile->preview.pixelColor(10, 10) == QColor(0, 0, 255), keptAsStored);
}

void TestBrushPresetGrid::onlyStrokeViewsQueuePreviews_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("queued");
    QTest::newRow("Thumbnails") << 0 << false;
    QTest::newRow("Stroke") << 1 << true;
    QTest::newRow("Stroke/Stamp") << 2 << true;
    QTest::newRow("List") << 3 << false;
}

void TestBrushPresetGrid::onlyStrokeViewsQueuePreviews() {
    QFETCH(int, mode);
    QFETCH(bool, queued);
    BrushPanel& p = panel();
    fillLibrary(p);
    p.viewModeCombo()->setCurrentIndex(mode);
    QVERIFY(p.pendingStrokePreviews().empty());
    p.queueStrokePreview(1);
    p.queueStrokePreview(1);
    // The repeated index is queued once, and 6, one past the last preset, is ignored. That leaves
    // one entry in the two stroke views and none in the others.
    p.queueStrokePreview(int(p.library().presets.size()));
    QCOMPARE(p.pendingStrokePreviews().size(), size_t(queued ? 1 : 0));
    // The queue is worked off on its own timer.
    QTRY_VERIFY(p.pendingStrokePreviews().empty());
}

void TestBrushPresetGrid::renderedPreviewIsSavedAsRgba() {
    overridePresetPreviewScale(1);
    BrushPanel& p = panel();
    p.viewModeCombo()->setCurrentIndex(1);
    BrushPreset red = makePreset("user-red", "Red Marker", "", 0);
    red.size = 12.0f;
    // With saved colours on, the preview is expected in the preset's own red and not in the
    // panel's colour.
    red.saveColours = true;
    red.foreground = Colour{1.0f, 0.0f, 0.0f, 1.0f};
    p.library().addPreset(red);
    p.rebuildPresetGrid();
    const int index = indexOf(p, "user-red");
    QVERIFY(index >= 0);
    BrushPresetWidget* tile = nullptr;
    for (BrushPresetWidget* t : p.tiles())
        if (t->index == index)
            tile = t;
    QVERIFY(tile);
    p.renderPresetPreview(tile, index);

    // A second library reads the same folder from disk. The test never saves after rendering, so
    // the preview found here was written out by renderPresetPreview().
    BrushPresetLibrary reread(p.library().folder);
    reread.load();
    const BrushPreset* back = reread.findByUuid("user-red");
    QVERIFY(back);
    QCOMPARE(back->previewWidth, 120);
    QCOMPARE(back->preview.size(), size_t(120 * 30 * 4));
    // The most opaque pixel of the stroke is red with R stored first.
    size_t best = 0;
    for (size_t i = 0; i < back->preview.size(); i += 4)
        if (back->preview[i + 3] > back->preview[best + 3])
            best = i;
    // Makes sure the pixel lies well inside the stroke before its colour is judged. If red and
    // blue were swapped on the way to disk, the first byte would be near 0 and the third near 255.
    QVERIFY(back->preview[best + 3] > 128);
    QVERIFY(back->preview[best] > 200);
    QVERIFY(back->preview[best + 2] < 60);
}

// Levels shared with the live brush must survive; an unshared set is released after a
// preview of a preset that is not the current one.
void TestBrushPresetGrid::sharedTextureLevelsSurviveAPreview() {
    overridePresetPreviewScale(1);
    BrushPanel& p = panel();
    p.viewModeCombo()->setCurrentIndex(1);
    fillLibrary(p);
    const int sharedIndex = indexOf(p, "p-chalk");
    const int soleIndex = indexOf(p, "p-hard");
    auto& presets = p.library().presets;
    // The local pointer acts as the live brush: this asset has two owners, the one given to p-hard
    // below only its preset.
    std::shared_ptr<TextureAsset> live = makeTextureAsset(test::stripes(Qt::black, Qt::white), false);
    presets[size_t(sharedIndex)].texture.enabled = true;
    presets[size_t(sharedIndex)].texture.asset = live;
    presets[size_t(soleIndex)].texture.enabled = true;
    presets[size_t(soleIndex)].texture.asset = makeTextureAsset(test::stripes(Qt::black, Qt::white), false);
    QVERIFY(live->hasPixels());
    QVERIFY(presets[size_t(soleIndex)].texture.asset->hasPixels());
    p.rebuildPresetGrid();

    // fillLibrary() makes no preset current, so both previews are of presets that are not in use.
    for (BrushPresetWidget* tile : p.tiles())
        if (tile->index == sharedIndex || tile->index == soleIndex)
            p.renderPresetPreview(tile, tile->index);
    QVERIFY(live->hasPixels());
    // The asset object stays attached to the preset; only its pixels are gone.
    QVERIFY(!presets[size_t(soleIndex)].texture.asset->hasPixels());
}

QTEST_MAIN(TestBrushPresetGrid)
#include "test_brush_preset_grid.moc"
