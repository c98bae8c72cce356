// The lasso settings and preset panels built on first show: what the window gives them before
// the build (records, texture lists, current preset, live settings, library edits) is what the
// built panel shows, widget for widget, against a panel built at once and given the same; the
// settings answer without a build, and the build itself reports nothing.
#include "brush/texture_library.h"
#include "lasso_preset_fixture.h"
#include "support/lasso_records.h"
#include "ui/panels/lasso_controls_record.h"
#include "ui/panels/lasso_settings_panel.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>

#include <memory>

using namespace vesk;
using namespace vesk::test;
using C = LassoControl;
using Records = QList<LassoPaintSettings>;

namespace {

// What a painter reads off a panel: each widget in the order it was made, its class, whether it
// is hidden or disabled, its style sheet, and its value, text or icon.
QStringList shownState(const QWidget& panel) {
    // Widgets a rebuild let go of are gone before anyone looks again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList lines;
    // The search goes through the whole tree below the panel, but the panel itself gets no line.
    // The inner parts of compound widgets, such as the line edit inside a spin box, get lines of
    // their own.
    for (const QWidget* w : panel.findChildren<QWidget*>()) {
        QStringList parts{QString::fromLatin1(w->metaObject()->className())};
        // isHidden() reads the widget's own flag, so a widget under a hidden parent is not marked
        // for that reason alone. isVisible() would make the result depend on whether the panel is
        // on screen.
        if (w->isHidden())
            parts << QStringLiteral("hidden");
        // isEnabled() takes the parents into account, so disabling a group marks the widgets
        // inside it too.
        if (!w->isEnabled())
            parts << QStringLiteral("disabled");
        if (!w->styleSheet().isEmpty())
            parts << w->styleSheet();
        // The first cast that matches decides what is written, and a widget that matches none
        // keeps just its class and flags. A combo box on its second entry of three, reading Mask,
        // gives "1/3 Mask", and an empty one gives "-1/0". The tile and header casts come last, so
        // a panel widget made of labels adds both its own line and theirs.
        if (auto* spin = qobject_cast<const QSpinBox*>(w))
            parts << QString::number(spin->value());
        else if (auto* slider = qobject_cast<const QAbstractSlider*>(w))
            parts << QString::number(slider->value());
        else if (auto* combo = qobject_cast<const QComboBox*>(w))
            parts << QStringLiteral("%1/%2 %3")
                         .arg(combo->currentIndex())
                         .arg(combo->count())
                         .arg(combo->currentText());
        else if (auto* button = qobject_cast<const QAbstractButton*>(w))
            parts << button->text() << (button->isChecked() ? QStringLiteral("on") : QStringLiteral("off"))
                  << (button->icon().isNull() ? QString() : QStringLiteral("icon"));
        else if (auto* label = qobject_cast<const QLabel*>(w))
            parts << label->text();
        else if (auto* box = qobject_cast<const QGroupBox*>(w))
            parts << box->title();
        else if (auto* edit = qobject_cast<const QLineEdit*>(w))
            parts << edit->text();
        else if (auto* tile = qobject_cast<const LassoPresetTile*>(w))
            parts << tile->name() << QString::number(tile->index())
                  << (tile->isSelected() ? QStringLiteral("selected") : QString())
                  << (tile->isFavourite() ? QStringLiteral("favourite") : QString());
        else if (auto* header = qobject_cast<const LassoGroupHeader*>(w))
            parts << header->name() << QString::number(header->count())
                  << (header->isCollapsed() ? QStringLiteral("shut") : QString());
        // The empty strings put in for unset flags leave extra spaces in the line. They do no
        // harm, since both panels are written out the same way.
        lines << parts.join(QLatin1Char(' '));
    }
    return lines;
}

// The first line where two states part, for a readable failure.
QString firstDifference(const QStringList& built, const QStringList& deferred) {
    for (qsizetype i = 0; i < std::max(built.size(), deferred.size()); ++i) {
        const QString a = i < built.size() ? built[i] : QStringLiteral("(none)");
        const QString b = i < deferred.size() ? deferred[i] : QStringLiteral("(none)");
        if (a != b)
            return QStringLiteral("line %1: built at once \"%2\", built on show \"%3\"").arg(i).arg(a, b);
    }
    return QString();
}

// Integer division cuts the image into four squares of 4 by 4 pixels. Pixel (5, 2) gives 1 + 0,
// which is odd, so it takes b; pixel (5, 6) gives 1 + 1, which is even, so it takes a.
QImage checker(QColor a, QColor b) {
    QImage image(8, 8, QImage::Format_RGBA8888);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixelColor(x, y, ((x / 4 + y / 4) % 2) ? b : a);
    return image;
}

// Every field away from its default, each within the rows' ranges.
LassoPaintSettings fanRecord() {
    return test::lassoRecordWithEveryField(2, 1);
}

// Values the rows cannot hold: each spin box and slider keeps to its range.
LassoPaintSettings outOfRangeRecord() {
    LassoPaintSettings s;
    s.fill = 1;
    s.strokeWidth = 9999;
    s.opacity = 1.7f;
    s.strength = -0.3f;
    s.textureScale = 0.01f;
    // One offset is far below zero and the other far above, so both ends of a range are tried.
    s.offsetX = -100000;
    s.offsetY = 100000;
    s.fillPatch = 1;
    s.fanScale = 1;
    s.fanRepeat = 0;
    s.fanHue = 500;
    s.bevel = 0.004f;
    s.bevelAngle = 400;
    s.pressureFloor = 0.995f;
    return s;
}

// Choice values no entry holds: each choice keeps the entry it had.
LassoPaintSettings unknownChoicesRecord() {
    LassoPaintSettings s;
    s.fill = 7;
    s.blend = 3;
    s.placement = 9;
    s.textureAlpha = 8;
    s.fanSource = 5;
    s.fanPivot = 4;
    s.bevelProfile = 3;
    s.layerBlend = 3;
    s.pressure = 6;
    return s;
}

// Used alone and also between two other records, where the deferred panel has to end up just where
// the built one does after all three.
LassoPaintSettings behindRecord() {
    LassoPaintSettings s;
    s.behind = true;
    s.layerBlend = 9;
    s.fill = 1;
    s.textureAlpha = 4;
    return s;
}

// Both shapes are off, the state in which the built rows turn the fill back on when they report an
// edit.
LassoPaintSettings neitherFillNorStroke() {
    LassoPaintSettings s;
    s.fillShape = false;
    s.strokeShape = false;
    return s;
}

// Takes texture ids such as "tex-checks", not the names shown in a list. An id need not be in the
// library, and one row depends on that.
LassoPaintSettings withTextures(const std::string& texture, const std::string& mask) {
    LassoPaintSettings s;
    s.fill = 1;
    s.textureAlpha = 3;
    s.textureUuid = texture;
    s.alphaTextureUuid = mask;
    return s;
}

// A preset panel step, as the window or a painter takes it before the panel shows.
void runStep(LassoPresetPanel& panel, const QString& step) {
    // A step is a verb and up to two words, so no argument can hold a space: "file 0 inks" gives
    // the verb file, the preset 0 and the group inks. value() returns an empty string for a word
    // that is not there.
    const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.value(0);
    const QString arg = words.value(1);
    LassoLibrary& library = panel.library();
    if (verb == QLatin1String("current")) {
        panel.setCurrentIndex(arg.toInt());
        panel.rebuild();
    } else if (verb == QLatin1String("choose")) {
        // Unlike the steps that change the library, this one calls no rebuild(), and neither does
        // the live step.
        panel.choosePreset(arg.toInt());
    } else if (verb == QLatin1String("live")) {
        // With nothing current the index may be -1, which would turn into a huge size_t, so it is
        // raised to 0 and the first preset is used. The library must hold at least one preset.
        LassoPaintSettings live = library.presets[size_t(std::max(panel.currentIndex(), 0))].settings;
        // Any other word, such as same, leaves the copy equal to the preset's own settings, so the
        // panel sees no edit.
        if (arg == QLatin1String("edited"))
            live.opacity = 0.9f;
        panel.setLiveSettings(live);
    } else if (verb == QLatin1String("append")) {
        LassoPaintPreset preset;
        preset.name = arg.toStdString();
        // The id follows from the name, so Fresh becomes "u-fresh" in both homes and the two
        // libraries stay equal.
        preset.uuid = "u-" + arg.toLower().toStdString();
        // The index that the library returns is made current, so the step does not depend on how
        // many presets there were.
        const int index = library.appendPreset(preset);
        panel.setCurrentIndex(index);
        panel.rebuild();
    } else if (verb == QLatin1String("shut")) {
        // The step must name a group that the library holds, because the index goes straight into
        // the list. The flag is set on the entry itself, so it has to be saved separately before
        // the panel is rebuilt.
        library.groups[size_t(library.indexOfGroup(arg.toStdString()))].collapsed = true;
        library.saveGroups();
        panel.rebuild();
    } else if (verb == QLatin1String("file")) {
        // Filing goes through the library's own method, and the step makes no separate save call
        // as the shut and favourite steps do.
        library.setPresetGroup(arg.toInt(), words.value(2).toStdString());
        panel.rebuild();
    } else if (verb == QLatin1String("favourite")) {
        library.favourites.push_back(library.presets[size_t(arg.toInt())].uuid);
        library.saveFavourites();
        panel.rebuild();
    } else {
        // QFAIL marks the test as failed and returns from this helper only; the calling test goes
        // on to its next step.
        QFAIL(qPrintable(QStringLiteral("no such step: ") + step));
    }
}

} // namespace

class TestLassoPanelsFirstShow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void settingsBeforeTheFirstShow_data();
    void settingsBeforeTheFirstShow();
    void anAccessorBuilds();
    void anEditBeforeTheBuild();
    void presetsBeforeTheFirstShow_data();
    void presetsBeforeTheFirstShow();
    void presetAccessorsBuild();

private:
    std::unique_ptr<ScopedSettingsStore> store_;
    std::unique_ptr<QTemporaryDir> folder_;
    // Panels get this as a plain pointer. They are locals of the test functions, so they are gone
    // before cleanup() drops the library.
    std::unique_ptr<TextureLibrary> library_;
};

// Qt Test calls this before each test function and again before each data row, so no row sees the
// settings or textures of another.
void TestLassoPanelsFirstShow::init() {
    store_ = std::make_unique<ScopedSettingsStore>();
    // Comes before any spy is made, because the edit test reads LassoPaintSettings back out of the
    // arguments a spy recorded.
    registerLassoPaintMetaTypes();
    folder_ = std::make_unique<QTemporaryDir>();
    library_ = std::make_unique<TextureLibrary>(folder_->path().toStdString());
    library_->load();
    // The ids are given here so that the data rows can name them. A negative result counts as a
    // failure, and a failed check in init() keeps the test function from running.
    QVERIFY(library_->addTexture("Checks", makeTextureAsset(checker(Qt::red, Qt::blue), true),
                                 "tex-checks") >= 0);
    QVERIFY(library_->addTexture("Stripes", makeTextureAsset(checker(Qt::white, Qt::black), false),
                                 "tex-stripes") >= 0);
}

// Takes things down in the reverse order of init(): the library goes before the folder it was
// opened on, and QTemporaryDir then removes that folder from the disk.
void TestLassoPanelsFirstShow::cleanup() {
    library_.reset();
    folder_.reset();
    store_.reset();
}

// The first column says whether the panels get the library and its lists, and the second holds the
// records to apply in order. No expected values are listed, since the panel built at once supplies
// them.
void TestLassoPanelsFirstShow::settingsBeforeTheFirstShow_data() {
    QTest::addColumn<bool>("textures");
    QTest::addColumn<Records>("records");
    QTest::newRow("nothing given") << false << Records{};
    QTest::newRow("texture lists, no record") << true << Records{};
    QTest::newRow("every field") << true << Records{fanRecord()};
    QTest::newRow("values out of range") << true << Records{outOfRangeRecord()};
    // The full record comes first, so that the choices have entries other than the defaults to
    // keep. The next row gives the same unknown values to fresh rows, where the entries they
    // started with must stay.
    QTest::newRow("unknown choices keep the last") << true << Records{fanRecord(), unknownChoicesRecord()};
    QTest::newRow("unknown choices on fresh rows") << true << Records{unknownChoicesRecord()};
    QTest::newRow("behind") << true << Records{behindRecord()};
    QTest::newRow("neither fill nor stroke") << true << Records{neitherFillNorStroke()};
    QTest::newRow("textures in the library") << true << Records{withTextures("tex-checks", "tex-stripes")};
    // The missing id sits in the texture slot while the mask id is a known one, so a miss in one
    // slot is tried beside a hit in the other.
    QTest::newRow("a texture the library lacks") << true << Records{withTextures("tex-gone", "tex-checks")};
    // The ids arrive with no library to look them up in, and both panels must still give the same
    // answer for each slot.
    QTest::newRow("ids without the lists") << false << Records{withTextures("tex-checks", "tex-stripes")};
    QTest::newRow("the last record wins") << true << Records{fanRecord(), behindRecord(), outOfRangeRecord()};
}

// Compares the two panels three times: before the build through the values they return, after the
// show widget for widget, and once more after a further record.
void TestLassoPanelsFirstShow::settingsBeforeTheFirstShow() {
    QFETCH(bool, textures);
    QFETCH(Records, records);
    LassoSettingsPanel built;
    LassoSettingsPanel deferred(nullptr, LassoSettingsPanel::Build::OnFirstShow);
    QVERIFY(built.isBuilt());
    QVERIFY(!deferred.isBuilt());
    // The lists are filled before the records go in, so that a texture id has an entry to select
    // when it arrives.
    for (LassoSettingsPanel* panel : {&built, &deferred}) {
        if (textures) {
            panel->setTextureLibrary(library_.get());
            panel->refreshTextureCombos();
        }
        for (const LassoPaintSettings& s : records)
            panel->setSettings(s);
    }
    // The kept values answer as the rows would, and asking builds nothing.
    QCOMPARE(deferred.currentSettings(), built.currentSettings());
    // textureId() must answer from the kept values, while textureCombos() hands out widgets and so
    // has to build.
    QCOMPARE(deferred.textureId(LassoSettingsPanel::TextureSlot::Texture),
             built.textureId(LassoSettingsPanel::TextureSlot::Texture));
    QCOMPARE(deferred.textureId(LassoSettingsPanel::TextureSlot::Mask),
             built.textureId(LassoSettingsPanel::TextureSlot::Mask));
    QVERIFY(!deferred.isBuilt());

    // The spy starts after the records are in, so it counts only what the show and the build
    // report.
    QSignalSpy edited(&deferred, &LassoSettingsPanel::settingsEdited);
    // Both panels are shown at the same size, so that whatever showing does to a panel happens to
    // both and does not count as a difference.
    for (LassoSettingsPanel* panel : {&built, &deferred}) {
        panel->resize(320, 600);
        panel->show();
    }
    // No events are processed between show() and this check, so the build has to finish within
    // show().
    QVERIFY(deferred.isBuilt());
    QCOMPARE(edited.count(), 0);
    const QStringList builtState = shownState(built);
    const QStringList deferredState = shownState(deferred);
    QVERIFY2(builtState == deferredState, qPrintable(firstDifference(builtState, deferredState)));
    QCOMPARE(deferred.currentSettings(), built.currentSettings());

    // The built rows carry on as the rows built at once do.
    const LassoPaintSettings next = fanRecord();
    // After the build a record must go to the widgets and no longer just to the kept values. A
    // panel that went on only storing it would fail the comparison of shown states below.
    built.setSettings(next);
    deferred.setSettings(next);
    QCOMPARE(deferred.currentSettings(), built.currentSettings());
    QCOMPARE(shownState(deferred), shownState(built));
}

// Whatever hands out a widget builds first, so the widget is the one the panel shows.
void TestLassoPanelsFirstShow::anAccessorBuilds() {
    using Get = std::function<QWidget*(const LassoSettingsPanel&)>;
    // Each entry pairs a name for the failure message with a call that returns one widget. For the
    // lists, value(0) gives null when the list is empty, so the check below fails with that name
    // instead of the test stopping on a bad index.
    const QList<QPair<const char*, Get>> accessors{
        {"tabBar", [](const LassoSettingsPanel& p) -> QWidget* { return p.tabBar(); }},
        {"pageStack", [](const LassoSettingsPanel& p) -> QWidget* { return p.pageStack(); }},
        {"control", [](const LassoSettingsPanel& p) { return p.control(C::Opacity); }},
        {"fanTextureCombo", [](const LassoSettingsPanel& p) -> QWidget* { return p.fanTextureCombo(); }},
        {"allTextureCombos",
         [](const LassoSettingsPanel& p) -> QWidget* { return p.allTextureCombos().value(0); }},
        {"textureCombos",
         [](const LassoSettingsPanel& p) -> QWidget* {
             return p.textureCombos(LassoSettingsPanel::TextureSlot::Mask).value(0);
         }},
        {"sectionCaptions",
         [](const LassoSettingsPanel& p) -> QWidget* { return p.sectionCaptions().value(0); }},
    };
    for (const auto& [name, get] : accessors) {
        // A build happens once per panel, so each accessor gets a fresh panel and has to set it
        // off by itself. The panel is not shown at any point.
        LassoSettingsPanel panel(nullptr, LassoSettingsPanel::Build::OnFirstShow);
        LassoPaintSettings s;
        s.opacity = 0.37f;
        panel.setSettings(s);
        QSignalSpy edited(&panel, &LassoSettingsPanel::settingsEdited);
        QWidget* widget = get(panel);
        QVERIFY2(widget && panel.isBuilt(), name);
        // A widget outside the panel's tree would mean that the accessor handed out something the
        // panel does not show.
        QVERIFY2(panel.isAncestorOf(widget), name);
        // The opacity set before the build has to reach the slider, which counts in hundredths:
        // 0.37 reads 37.
        QCOMPARE(qobject_cast<QAbstractSlider*>(panel.control(C::Opacity))->value(), 37);
        QCOMPARE(edited.count(), 0);
    }
    // The row builders add to the built pages, after the rows of the table.
    LassoSettingsPanel panel(nullptr, LassoSettingsPanel::Build::OnFirstShow);
    panel.addPage(QStringLiteral("Extra"));
    QVERIFY(panel.isBuilt());
    // The built panel has three tabs, so the new one is the fourth, at index 3. Had addPage() not
    // built first, Extra would have come before them.
    QCOMPARE(panel.tabBar()->count(), 4);
    QCOMPARE(panel.tabBar()->tabText(3), QStringLiteral("Extra"));
}

// An edit reported before the build carries the kept values, with the fill brought back on
// when neither box would be ticked, as the built rows do.
void TestLassoPanelsFirstShow::anEditBeforeTheBuild() {
    // Neither panel is given a record, so both report the settings they start with.
    LassoSettingsPanel built;
    LassoSettingsPanel deferred(nullptr, LassoSettingsPanel::Build::OnFirstShow);
    QSignalSpy builtEdits(&built, &LassoSettingsPanel::settingsEdited);
    QSignalSpy deferredEdits(&deferred, &LassoSettingsPanel::settingsEdited);
    built.emitEdited(true);
    deferred.emitEdited(true);
    QCOMPARE(deferredEdits.count(), 1);
    // Reporting an edit must not set off the build, so the deferred panel has to put its report
    // together from the kept values.
    QVERIFY(!deferred.isBuilt());
    const auto reported = deferredEdits.at(0).at(0).value<LassoPaintSettings>();
    QCOMPARE(reported, builtEdits.at(0).at(0).value<LassoPaintSettings>());
    QVERIFY(reported.fillShape);
    // The second argument of the signal is the flag handed to emitEdited().
    QCOMPARE(deferredEdits.at(0).at(1).toBool(), true);
    // Loading holds the report back before the build too.
    deferred.setLoading(true);
    deferred.emitEdited(false);
    // The count is still 1 from the first report, so the call made while loading added nothing.
    QCOMPARE(deferredEdits.count(), 1);
}

// The second column is the number of libraryChanged signals the steps should cause. Steps that end
// in rebuild() count one each, while choose and live count none: "current 1" and then "shut inks"
// give 2.
void TestLassoPanelsFirstShow::presetsBeforeTheFirstShow_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("announced");
    QTest::newRow("as loaded") << QStringList{} << 0;
    QTest::newRow("a current preset") << QStringList{"current 2"} << 1;
    QTest::newRow("a chosen preset, its settings live") << QStringList{"choose 1", "live same"} << 0;
    QTest::newRow("the chosen preset edited") << QStringList{"choose 3", "live edited"} << 0;
    QTest::newRow("a preset saved") << QStringList{"append Fresh"} << 1;
    QTest::newRow("a folder shut") << QStringList{"current 1", "shut inks"} << 2;
    QTest::newRow("a preset filed") << QStringList{"file 0 inks", "favourite 3"} << 2;
}

void TestLassoPanelsFirstShow::presetsBeforeTheFirstShow() {
    QFETCH(QStringList, steps);
    QFETCH(int, announced);
    // One home each, so that one panel's writes are not the other's library.
    const auto seed = [](LassoHome& home) {
        // The steps refer to presets by their place in this list, from 0. Preset 0 has no group, 1
        // and 3 are in inks and 2 is in chalks, so "file 0 inks" moves the one loose preset into a
        // folder.
        home.seed({{"inks", "Inks", false}, {"chalks", "Chalks", true}}, {{"Chalk Wash", "u-wash", ""},
                                                                          {"Ink Flat", "u-flat", "inks"},
                                                                          {"Chalk Soft", "u-soft", "chalks"},
                                                                          {"Ink Fan", "u-fan", "inks"}});
    };
    // Each home is made and seeded before the panel that loads from it, so this order of
    // declarations must be kept.
    LassoHome builtHome;
    seed(builtHome);
    LassoPresetPanel built;
    LassoHome deferredHome;
    seed(deferredHome);
    LassoPresetPanel deferred(nullptr, LassoPresetPanel::Build::OnFirstShow);
    QVERIFY(!deferred.isBuilt());
    // Makes sure that both panels start from equal libraries, so that a later difference comes
    // from the steps.
    QCOMPARE(libraryNames(deferred.library()), libraryNames(built.library()));

    QSignalSpy changed(&deferred, &LassoPresetPanel::libraryChanged);
    for (const QString& step : steps) {
        runStep(built, step);
        runStep(deferred, step);
    }
    // The steps change the library and call rebuild() several times over, and even so no widgets
    // may be made before the show.
    QVERIFY(!deferred.isBuilt());
    QCOMPARE(changed.count(), announced);
    QCOMPARE(deferred.currentIndex(), built.currentIndex());

    // These spies start after the steps, which may choose or mark presets themselves, so whatever
    // they record comes from the build.
    QSignalSpy chosen(&deferred, &LassoPresetPanel::presetChosen);
    QSignalSpy favourites(&deferred, &LassoPresetPanel::favouritesChanged);
    for (LassoPresetPanel* panel : {&built, &deferred}) {
        panel->resize(260, 500);
        panel->show();
    }
    QVERIFY(deferred.isBuilt());
    // The same number as before the show, so the build may not announce a change of its own.
    QCOMPARE(changed.count(), announced);
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(favourites.count(), 0);
    const QStringList builtState = shownState(built);
    const QStringList deferredState = shownState(deferred);
    QVERIFY2(builtState == deferredState, qPrintable(firstDifference(builtState, deferredState)));
}

// The tiles, the headings, the hit tests and the step through the tiles build first.
void TestLassoPanelsFirstShow::presetAccessorsBuild() {
    LassoHome home;
    home.seed({{"inks", "Inks", false}}, {{"Chalk Wash", "u-wash", ""}, {"Ink Flat", "u-flat", "inks"}});
    using Use = std::function<bool(LassoPresetPanel&)>;
    // Each entry makes its call and checks the answer as well, so a call that builds but returns
    // the wrong thing fails too.
    const QList<QPair<const char*, Use>> uses{
        {"tiles", [](LassoPresetPanel& p) { return p.tiles().size() == 2; }},
        {"headers", [](LassoPresetPanel& p) { return p.headers().size() == 1; }},
        {"tileAt", [](LassoPresetPanel& p) { return !p.tileAt(QPoint(-50000, -50000)) && p.isBuilt(); }},
        {"headerAt", [](LassoPresetPanel& p) { return !p.headerAt(QPoint(-50000, -50000)) && p.isBuilt(); }},
        // The step goes by display order: the loose preset first, then the folder's.
        {"stepPreset", [](LassoPresetPanel& p) { return p.stepPreset(1) == QStringLiteral("Chalk Wash"); }},
    };
    for (const auto& [name, use] : uses) {
        // Each call gets its own unbuilt panel on the same seeded home, so a build set off by one
        // entry cannot hide that another does not build.
        LassoPresetPanel panel(nullptr, LassoPresetPanel::Build::OnFirstShow);
        QVERIFY2(!panel.isBuilt(), name);
        QVERIFY2(use(panel), name);
        QVERIFY2(panel.isBuilt(), name);
    }
}

QTEST_MAIN(TestLassoPanelsFirstShow)
#include "test_lasso_panels_first_show.moc"
