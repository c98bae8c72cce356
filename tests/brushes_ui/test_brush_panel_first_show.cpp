// The brush settings' later pages made on first show: a panel whose pages wait against one that
// makes them at once, over the same libraries, with presets of every brush type and with a
// texture, a second tip and colour dynamics loaded before any page is shown. The waiting panel
// must read the same brush, show the same controls widget for widget once each page is shown,
// report nothing for the making, and take edits and later presets as before.
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "brushes_ui/brush_page_fields.h"
#include "core/blend_mode.h"
#include "library/brush_file.h"
#include "panels/library_panels_fixture.h"
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/library/library_picker_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QWheelEvent>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;

// Runs each preset or reaction through two panels made by makePanel, one built with Build::Now and
// one with Build::OnFirstShow, and takes the first as the expected answer instead of fixed
// numbers. The table functions supply the presets and steps. The tests compare the settings, the
// written brush file and the reports while the later pages still wait, then compareEveryPage shows
// those pages one by one and compares their widgets as text. That order matters, because showing a
// page makes it, and after that nothing about waiting can be checked. The texture library is made
// once for the whole run, while the settings and the home folder start afresh before each row.
Q_DECLARE_METATYPE(vesk::BrushPreset)
Q_DECLARE_METATYPE(std::function<void(vesk::BrushPanel&)>)

namespace {

using Step = std::function<void(BrushPanel&)>;

// One line per widget of a page, in the order the page made them: its kind, whether it is
// enabled and shown, its tooltip and what it holds.
QStringList describePage(QWidget* page) {
    // A null page gives an empty list, and so would a page with no widgets. compareEveryPage
    // therefore refuses an empty list, or two missing pages would pass as equal.
    QStringList out;
    if (!page)
        return out;
    // The search goes through every level below the page, so a row nested in a group is listed
    // too. The lists are compared by position, so a widget made in a different order counts as a
    // difference.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // The scroll bars show or hide with the page's geometry, which a panel never shown
        // does not settle.
        if (w->objectName().startsWith(QLatin1String("qt_scrollarea")))
            continue;
        // isVisible would be false for everything here, since the panel is never put on screen;
        // isHidden gives the widget's own state. The tooltip is filled in last, so a percent sign
        // and digit inside it cannot be taken for a place still to be filled.
        QString line = QStringLiteral("%1 %2 en=%3 hidden=%4 tip=%5")
                           .arg(QLatin1String(w->metaObject()->className()), w->objectName())
                           .arg(w->isEnabled())
                           .arg(w->isHidden())
                           .arg(w->toolTip());
        // The first matching kind wins, so the picker is tried before QAbstractButton and is
        // described by its key and name even if it is a button as well. Doubles print with six
        // significant digits, so a difference smaller than that does not show here.
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(w))
            line += QStringLiteral(" value=%1 range=%2..%3")
                        .arg(spin->value())
                        .arg(spin->minimum())
                        .arg(spin->maximum());
        else if (auto* ispin = qobject_cast<QSpinBox*>(w))
            line += QStringLiteral(" value=%1").arg(ispin->value());
        else if (auto* slider = qobject_cast<QSlider*>(w))
            line += QStringLiteral(" pos=%1").arg(slider->value());
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            line += QStringLiteral(" row=%1 of %2").arg(combo->currentIndex()).arg(combo->count());
        else if (auto* picker = qobject_cast<LibraryPickerButton*>(w))
            line += QStringLiteral(" key=%1 name=%2").arg(picker->key(), picker->name());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            line += QStringLiteral(" text=%1 checked=%2").arg(button->text()).arg(button->isChecked());
        else if (auto* label = qobject_cast<QLabel*>(w))
            line += QStringLiteral(" text=%1").arg(label->text());
        out << line;
    }
    return out;
}

// A waiting panel that handed these floats back untouched would differ from one that read them out
// of a QDoubleSpinBox, which keeps only its own number of decimals.
BrushPreset colourDynamicsPreset() {
    BrushPreset p;
    p.name = "Colour dynamics";
    // Values between the rows' steps, so the kept values must round as the spin boxes do.
    p.hueJitter = 12.345f;
    // Some jitters are marked per stroke and others are left as they were, so a flag kept under
    // the wrong row shows up in the comparison.
    p.hueJitterPerStroke = true;
    p.saturationJitter = 0.123f;
    p.valueJitter = 0.456f;
    p.valueJitterPerStroke = true;
    p.fgBgJitter = 0.789f;
    p.fgBgPressure = 0.333f;
    // Negative, so a row that runs both ways from zero is tried on its lower side.
    p.purity = -0.444f;
    p.fgBgReverse = true;
    p.opacityJitter = 0.255f;
    p.flowJitter = 0.5f;
    p.flowJitterPerStroke = true;
    p.sizeJitter = 0.125f;
    p.angleJitter = 0.875f;
    p.roundnessJitter = 0.4f;
    p.roundnessMin = 0.2f;
    p.scatterRotationRandom = 0.66f;
    return p;
}

// The same dynamics go to more than one brush type, so a difference between those rows comes from
// the type alone.
BrushPreset dynamicsPreset(BrushType type) {
    BrushPreset p;
    p.name = "Dynamics";
    p.brushType = type;
    p.rotationMode = RotationMode(3);
    p.rotationOffset = -33.33f;
    p.scatter = 2.345f;
    p.scatterBothAxes = true;
    p.scatterPressure = true;
    p.count = 5;
    p.countJitter = 0.3f;
    p.countPressure = true;
    // Size and flow are off while opacity is on, so two pressure flags swapped on the way to or
    // from the kept values would not go unseen.
    p.pressureSize = false;
    p.pressureOpacity = true;
    p.pressureFlow = false;
    return p;
}

// Method and type are separate arguments because a brush that is not a smudge can carry a blend
// method too: the tables load Mixer, Average and Reservoir with BrushType::Brush.
BrushPreset blendPreset(BlendMethod method, BrushType type) {
    BrushPreset p;
    p.name = "Blend";
    p.brushType = type;
    p.blendMethod = method;
    p.blending = 0.456f;
    p.persistence = 0.5f;
    p.mixSpace = MixSpace(2);
    p.pickupSize = 1.5f;
    p.lead = -0.25f;
    p.colourInject = 0.2f;
    p.load = 0.75f;
    p.drain = 0.125f;
    p.cloneStamp = true;
    return p;
}

// The asset ids are full paths from texturePath, not the short ids. An empty tintPath gives a
// preset with colourise on but no colour texture chosen, which one of the reaction rows starts
// from.
BrushPreset texturedPreset(const std::string& grainPath, const std::string& tintPath) {
    BrushPreset p;
    p.name = "Textured";
    BrushTextureSettings& t = p.texture;
    t.enabled = true;
    t.assetId = grainPath;
    t.colourAssetId = tintPath;
    t.scale = 2.5f;
    // A step of 51 out of 255, which is -0.2.
    t.brightness = -51.0f / 255.0f;
    t.contrast = 0.3f;
    t.mode = TextureMode::Overlay;
    t.depth = 0.6f;
    t.minDepth = 0.2f;
    t.depthJitter = 0.45f;
    t.eachTip = true;
    t.start = TextureStart::Aligned;
    // The pattern is pinned to the tip and the colour texture, below, to the canvas, so a mix-up
    // between the two settings changes the result.
    t.pin = TexturePin::Tip;
    t.modulateAlpha = true;
    t.colourise = true;
    t.colourAmount = 0.7f;
    t.colourScale = 0.5f;
    t.colourHue = -90.0f;
    t.colourSaturation = -0.8f;
    t.colourEachTip = true;
    t.colourPin = TexturePin::Canvas;
    t.pressureDepth = false;
    // This field takes the blend mode as a byte, hence the cast.
    t.colourBlend = uint8_t(BlendMode::HardOverlay);
    t.rotation = 45.0f;
    t.offsetX = 3.5f;
    t.offsetY = -7.25f;
    return p;
}

// A round tip is given an empty stamp name and a sampled one names a.png, the file makePanel puts
// in the brush folder. Any other name would refer to a stamp the test never writes.
BrushPreset dualPreset(DualTipType tipType, const std::string& stamp) {
    BrushPreset p;
    p.name = "Dual";
    DualBrushSettings& d = p.dual;
    d.enabled = true;
    d.tipType = tipType;
    d.hardness = 0.35f;
    d.stampName = stamp;
    // The size differs from the reference size and scaling with the brush is off, so taking one
    // for the other would be noticed.
    d.size = 64.4f;
    d.referenceSize = 90.0f;
    d.scaleWithBrush = false;
    d.mode = TextureMode::Height;
    d.spacing = 0.4f;
    d.scatter = 0.3f;
    d.bothAxes = true;
    d.count = 7;
    d.cells = true;
    d.randomAngle = true;
    return p;
}

// Every later-page field past the end of its row or list.
BrushPreset pastTheEndsPreset() {
    // No limit is written down as an expected value. The made panel's controls bring each number
    // into range, and the waiting panel has to arrive at the same result without having those
    // controls yet.
    BrushPreset p;
    p.name = "Past the ends";
    p.hueJitter = 999.0f;
    p.saturationJitter = -2.0f;
    p.fgBgPressure = 7.0f;
    p.purity = -9.0f;
    p.opacityJitter = 3.0f;
    p.roundnessMin = 0.0f;
    p.scatterRotationRandom = -1.0f;
    p.rotationMode = RotationMode(42);
    p.rotationOffset = 720.0f;
    p.scatter = 500.0f;
    // Above the largest int, 2147483647. A plain cast to a 32-bit int would give -294967296, and a
    // spin box would then stop at its low end instead of its high one.
    p.count = 4000000000u;
    p.countJitter = 2.0f;
    p.blending = 5.0f;
    p.persistence = -1.0f;
    p.blendMethod = BlendMethod(1); // the older files' mixer
    p.mixSpace = MixSpace(9);
    p.pickupSize = 9.0f;
    p.lead = -9.0f;
    p.load = 4.0f;
    BrushTextureSettings& t = p.texture;
    t.scale = 0.01f;
    t.brightness = 2.0f;
    t.mode = TextureMode(99);
    t.depth = -1.0f;
    t.start = TextureStart(7);
    t.pin = TexturePin(5);
    // Fits the byte, so it arrives as 200 and has to be dealt with as a list entry, not as a
    // number that wrapped on the way.
    t.colourBlend = 200;
    t.colourHue = 500.0f;
    t.colourScale = 40.0f;
    DualBrushSettings& d = p.dual;
    d.mode = TextureMode(77);
    d.size = 9000.0f;
    d.hardness = 3.0f;
    d.spacing = 0.0f;
    // Below zero, where the count of the main tip above is far too large, so the two counts try
    // opposite ends.
    d.count = -4;
    return p;
}

// Sends one wheel notch upwards, 120 in Qt's eighths of a degree, to the middle of the widget.
// sendEvent delivers it before returning and needs no window on screen, so the caller can read the
// value straight after.
void sendWheel(QWidget* target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each table row. A slot ending in
// _data fills the table for the slot of the same name, so the two must be renamed together.
class TestBrushPanelFirstShow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void waitingPagesMatchPagesMadeAtOnce_data();
    void waitingPagesMatchPagesMadeAtOnce();
    void reactionsReachWaitingPages_data();
    void reactionsReachWaitingPages();
    void editOnAMadePageThenAnotherPreset();
    void accessorsMakeOnlyTheirPage();

private:
    // The caller owns the panel. The panel is given a plain pointer to the shared texture library,
    // so it must be gone before textures_ is; the tests keep their panels in locals.
    std::unique_ptr<BrushPanel> makePanel(BrushPanel::Build build);
    // Shows every later page of the waiting panel and compares each with the other's.
    void compareEveryPage(BrushPanel& waiting, BrushPanel& made);
    std::string texturePath(const std::string& id) const;

    // Members are destroyed from the last to the first, so the library goes before the temporary
    // folder it was loaded from, and the settings store goes last.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<QTemporaryDir> textureDir_;
    std::unique_ptr<TextureLibrary> textures_;
};

// The texture library is shared by every test, so the table rows can name its files.
void TestBrushPanelFirstShow::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    qRegisterMetaType<BrushPreset>();
    textureDir_ = std::make_unique<QTemporaryDir>();
    // Both files have to be written before load is called, as the library is filled from this
    // folder once and not loaded again.
    const std::filesystem::path folder = textureDir_->path().toStdString();
    test::writeTexture(folder, "grain", "Grain", test::stripes(QColor(40, 40, 40), QColor(220, 220, 220)),
                       false);
    test::writeTexture(folder, "tint", "Tint", test::stripes(Qt::red, Qt::blue), true);
    textures_ = std::make_unique<TextureLibrary>(folder);
    textures_->load();
    // If a texture did not load, texturePath would quietly give an empty string and the textured
    // rows would test presets with no texture. Failing here stops the run before any row is built.
    QCOMPARE(textures_->entries.size(), size_t(2));
}

// Runs before every row, so neither a setting nor a brush file left by one row can reach the
// panels of the next.
void TestBrushPanelFirstShow::init() {
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<test::ScopedHome>();
}

// Called after a failed row as well. The panels are locals of the test function, so they are
// already destroyed when their home folder goes.
void TestBrushPanelFirstShow::cleanup() {
    home_.reset();
}

// Gives an empty string for an unknown id. It works inside the _data functions because Qt Test
// calls those after initTestCase.
std::string TestBrushPanelFirstShow::texturePath(const std::string& id) const {
    const TexturePreset* entry = textures_->find(id);
    return entry ? textures_->pathFor(*entry) : std::string();
}

// Both panels share the brush folder under the test's home, with the tip shape a.png in it.
std::unique_ptr<BrushPanel> TestBrushPanelFirstShow::makePanel(BrushPanel::Build build) {
    // The panel is made first because its library tells where the brush folder is.
    auto panel = std::make_unique<BrushPanel>(nullptr, build);
    const QString folder = QString::fromStdString(panel->library().folder.string());
    if (!QFile::exists(folder + QStringLiteral("/a.png")))
        test::writeTipShape(folder + QStringLiteral("/a.png"));
    // The tip shape may have been written after the panel was constructed, so the stamps are read
    // again. The second panel of a test finds a.png already there and does not write it twice.
    panel->refreshStamps();
    panel->setTextureLibrary(textures_.get());
    panel->resize(320, 900);
    return panel;
}

// Leaves all the later pages of the waiting panel made, so checks that a page still waits must
// come before this call. A failed check returns from this helper only; the row is marked as
// failed, but the calling test carries on with its next line.
void TestBrushPanelFirstShow::compareEveryPage(BrushPanel& waiting, BrushPanel& made) {
    waiting.settingsEditor()->resize(320, 900);
    made.settingsEditor()->resize(320, 900);
    // Starts at ColourPage because the Tip page is made with the panel in either build. The page
    // numbers serve as tab and stack indexes alike.
    for (int page = BrushPanel::ColourPage; page < BrushPanel::PageCount; ++page) {
        // Changing the tab is what makes the page, so the check that it is built follows at once,
        // with no wait for the event loop.
        waiting.tabBar()->setCurrentIndex(page);
        made.tabBar()->setCurrentIndex(page);
        QVERIFY(waiting.isPageBuilt(page));
        QCOMPARE(waiting.pageStack()->currentIndex(), page);
        QCOMPARE(waiting.pageStack()->currentWidget(), waiting.pageStack()->widget(page));
        QCOMPARE(waiting.tabBar()->tabText(page), made.tabBar()->tabText(page));
        const QStringList got = describePage(waiting.pageStack()->widget(page));
        const QStringList want = describePage(made.pageStack()->widget(page));
        QVERIFY2(!want.isEmpty(), qPrintable(made.tabBar()->tabText(page)));
        // Checked before the loop, since the loop reads want at the indexes of got.
        QCOMPARE(got.size(), want.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(got[i] == want[i], qPrintable(QStringLiteral("%1 #%2:\n  %3\n  %4")
                                                       .arg(made.tabBar()->tabText(page))
                                                       .arg(i)
                                                       .arg(got[i], want[i])));
    }
}

// The first two rows differ in that one leaves the panels as constructed, while the other loads a
// default preset. The values a waiting page keeps come from different places in the two cases.
void TestBrushPanelFirstShow::waitingPagesMatchPagesMadeAtOnce_data() {
    QTest::addColumn<bool>("apply");
    QTest::addColumn<BrushPreset>("preset");
    const std::string grain = texturePath("grain");
    const std::string tint = texturePath("tint");
    QTest::newRow("nothing loaded") << false << BrushPreset();
    QTest::newRow("a new preset") << true << BrushPreset();
    QTest::newRow("brush with dynamics") << true << dynamicsPreset(BrushType::Brush);
    QTest::newRow("eraser with dynamics") << true << dynamicsPreset(BrushType::Eraser);
    QTest::newRow("smudge, smudge method") << true << blendPreset(BlendMethod::Smudge, BrushType::Smudge);
    QTest::newRow("brush, mixer") << true << blendPreset(BlendMethod::Mixer, BrushType::Brush);
    QTest::newRow("brush, average") << true << blendPreset(BlendMethod::Average, BrushType::Brush);
    QTest::newRow("colour dynamics") << true << colourDynamicsPreset();
    QTest::newRow("texture and colour texture") << true << texturedPreset(grain, tint);
    // The texture is off but its path stays in the preset, so both panels must keep the pattern
    // without turning the texture back on.
    QTest::newRow("texture off, pattern kept") << true << [&] {
        BrushPreset p = texturedPreset(grain, std::string());
        p.texture.enabled = false;
        return p;
    }();
    QTest::newRow("dual, sampled") << true << dualPreset(DualTipType::Sampled, "a.png");
    QTest::newRow("dual, round") << true << dualPreset(DualTipType::Round, std::string());
    QTest::newRow("past the ends") << true << pastTheEndsPreset();
}

// The waiting panel reads the preset as the other does before any page is made, makes no
// report while its pages are shown, and each page shows what the other's does.
void TestBrushPanelFirstShow::waitingPagesMatchPagesMadeAtOnce() {
    QFETCH(bool, apply);
    QFETCH(BrushPreset, preset);
    std::unique_ptr<BrushPanel> made = makePanel(BrushPanel::Build::Now);
    std::unique_ptr<BrushPanel> waiting = makePanel(BrushPanel::Build::OnFirstShow);
    // All tabs and stack places exist from the start, whether or not their pages are made, so an
    // index means the same page in both panels.
    QCOMPARE(waiting->tabBar()->count(), int(BrushPanel::PageCount));
    QCOMPARE(waiting->pageStack()->count(), int(BrushPanel::PageCount));
    for (int page = 0; page < BrushPanel::PageCount; ++page)
        QCOMPARE(waiting->tabBar()->tabText(page), made->tabBar()->tabText(page));
    if (apply) {
        made->applyPresetToControls(preset);
        waiting->applyPresetToControls(preset);
    }
    // Loading a preset must not make the pages, or the comparisons below would read real controls
    // and prove nothing about the kept values.
    for (int page = BrushPanel::ColourPage; page < BrushPanel::PageCount; ++page)
        QVERIFY(!waiting->isPageBuilt(page));

    // These two results are kept and compared again after the pages are shown. A page that rounded
    // or limited a value differently while being filled would change the second reading.
    const QStringList wantSettings = test::pageFields(made->settingsFromControls());
    QCOMPARE(test::pageFields(waiting->settingsFromControls()), wantSettings);
    const QByteArray wantFile = writeBrushFile(made->presetFromControls());
    QCOMPARE(writeBrushFile(waiting->presetFromControls()), wantFile);
    QCOMPARE(waiting->currentSmudgeMethod(), made->currentSmudgeMethod());
    QCOMPARE(waiting->sizeDragEnabled(), made->sizeDragEnabled());

    // The spies start after the preset is loaded, so they count only what showing the pages sends.
    QSignalSpy changed(waiting.get(), &BrushPanel::settingsChanged);
    QSignalSpy session(waiting.get(), &BrushPanel::sessionSettingsChanged);
    QSignalSpy type(waiting.get(), &BrushPanel::brushTypeChanged);
    compareEveryPage(*waiting, *made);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(session.count(), 0);
    QCOMPARE(type.count(), 0);
    QVERIFY(!waiting->unsavedEdits());
    QCOMPARE(test::pageFields(waiting->settingsFromControls()), wantSettings);
    QCOMPARE(writeBrushFile(waiting->presetFromControls()), wantFile);

    // The wheel scrolls the page instead of changing a value under the pointer, on the pages
    // made late as on the others.
    for (QDoubleSpinBox* spin :
         {waiting->colourControls().purity, waiting->dynamicsControls().offset,
          waiting->textureControls().scale, waiting->dualControls().spacing, waiting->blendControls().lead}) {
        // The five spin boxes come from five different pages, so a page whose rows were left out
        // of the wheel handling is found.
        const double before = spin->value();
        sendWheel(spin);
        QCOMPARE(spin->value(), before);
    }
    QCOMPARE(changed.count(), 0);
}

// Each step is a function because it has to run twice, once on each panel. It must therefore act
// only on the panel it is given.
void TestBrushPanelFirstShow::reactionsReachWaitingPages_data() {
    QTest::addColumn<BrushPreset>("preset");
    QTest::addColumn<Step>("step");
    const std::string grain = texturePath("grain");
    const std::string tint = texturePath("tint");
    // The type is set through the Tip page's own box, whose row number is the BrushType value, so
    // the change travels the same way as a user's choice.
    QTest::newRow("smudge type lifts a zero blending")
        << BrushPreset()
        << Step([](BrushPanel& p) { p.tipControls().type->setCurrentIndex(int(BrushType::Smudge)); });
    QTest::newRow("smudge type keeps a set blending")
        << blendPreset(BlendMethod::Reservoir, BrushType::Brush)
        << Step([](BrushPanel& p) { p.tipControls().type->setCurrentIndex(int(BrushType::Smudge)); });
    QTest::newRow("canvas keys move the quick rows")
        << blendPreset(BlendMethod::Mixer, BrushType::Brush) << Step([](BrushPanel& p) {
               // Starts from the panel's current settings and changes four fields, so the rest
               // agree with what the panel already holds.
               BrushSettings s = p.settingsFromControls();
               s.blending = 0.6789f;
               s.persistence = 2.0f;
               s.rotationOffset = 12.345f;
               s.size = 40.0f;
               p.syncQuickControls(s);
           });
    QTest::newRow("a texture from the library turns the texture on")
        << BrushPreset() << Step([this](BrushPanel& p) {
               // QVERIFY returns from the lambda here, not from the test, which keeps a null entry
               // from being used on the next line.
               const TexturePreset* entry = textures_->find("grain");
               QVERIFY(entry);
               p.setBrushTexture(entry->asset, textures_->pathFor(*entry));
           });
    QTest::newRow("a colour texture pick turns colourise on")
        << texturedPreset(grain, std::string())
        << Step([](BrushPanel& p) { p.onColourTexturePicked("tint"); });
    // An empty key stands for choosing no texture, tried on a preset that has both a pattern and a
    // colour texture.
    QTest::newRow("a texture pick of none")
        << texturedPreset(grain, tint) << Step([](BrushPanel& p) { p.onTexturePicked(QString()); });
    QTest::newRow("a second tip pick turns to sampled")
        << dualPreset(DualTipType::Round, std::string())
        << Step([](BrushPanel& p) { p.onDualStampPicked(QStringLiteral("a.png")); });
}

// What reaches a later page from elsewhere (the Tip page, the canvas, the library choosers)
// while it waits lands in its kept values as in its controls, with the same reports.
void TestBrushPanelFirstShow::reactionsReachWaitingPages() {
    QFETCH(BrushPreset, preset);
    QFETCH(Step, step);
    std::unique_ptr<BrushPanel> made = makePanel(BrushPanel::Build::Now);
    std::unique_ptr<BrushPanel> waiting = makePanel(BrushPanel::Build::OnFirstShow);
    made->applyPresetToControls(preset);
    waiting->applyPresetToControls(preset);

    // Made after the preset is loaded, so the counts cover the step alone. They are compared with
    // each other, as the number of reports differs from step to step.
    QSignalSpy madeChanged(made.get(), &BrushPanel::settingsChanged);
    QSignalSpy waitingChanged(waiting.get(), &BrushPanel::settingsChanged);
    step(*made);
    step(*waiting);
    QCOMPARE(waitingChanged.count(), madeChanged.count());
    QCOMPARE(waiting->unsavedEdits(), made->unsavedEdits());
    // The step itself must not make a page either; otherwise the settings compared next would come
    // from controls.
    for (int page = BrushPanel::ColourPage; page < BrushPanel::PageCount; ++page)
        QVERIFY(!waiting->isPageBuilt(page));
    QCOMPARE(test::pageFields(waiting->settingsFromControls()),
             test::pageFields(made->settingsFromControls()));

    compareEveryPage(*waiting, *made);
    // Checked again because the pages have now been made and filled, and that must not add a
    // report.
    QCOMPARE(waitingChanged.count(), madeChanged.count());
    QCOMPARE(writeBrushFile(waiting->presetFromControls()), writeBrushFile(made->presetFromControls()));
}

// An edit on a page shown late leaves as one report and reaches the brush; the next preset
// replaces it as on a panel made at once.
void TestBrushPanelFirstShow::editOnAMadePageThenAnotherPreset() {
    std::unique_ptr<BrushPanel> made = makePanel(BrushPanel::Build::Now);
    std::unique_ptr<BrushPanel> waiting = makePanel(BrushPanel::Build::OnFirstShow);
    const BrushPreset first = dualPreset(DualTipType::Round, std::string());
    made->applyPresetToControls(first);
    waiting->applyPresetToControls(first);

    // Only the Dual page is shown, so the panel is in a mixed state, with one later page made and
    // the others still waiting.
    waiting->tabBar()->setCurrentIndex(BrushPanel::DualPage);
    QVERIFY(waiting->isPageBuilt(BrushPanel::DualPage));
    QVERIFY(!waiting->isPageBuilt(BrushPanel::TexturePage));
    QSignalSpy changed(waiting.get(), &BrushPanel::settingsChanged);
    const BrushPanel::DualControls& d = waiting->dualControls();
    // The value and the check box both differ from what the preset set (64.4 and on), so each call
    // is a real change and sends one report, two in all.
    d.size->setValue(77);
    d.cells->setChecked(false);
    QCOMPARE(changed.count(), 2);
    QVERIFY(waiting->unsavedEdits());
    QCOMPARE(waiting->settingsFromControls().dual.size, 77.0f);
    QCOMPARE(waiting->settingsFromControls().dual.cells, false);
    // The slider of the edited row follows its spin box.
    QCOMPARE(qobject_cast<QSlider*>(d.size->property("_buddy_slider").value<QObject*>())->value(),
             BrushPanel::sliderPositionFor(1, 500, 1.0, 77));

    waiting->tabBar()->setCurrentIndex(BrushPanel::TexturePage);
    waiting->textureControls().on->setChecked(true);
    // The count runs on from the two edits above: the tick adds one, and making the Texture page
    // adds none.
    QCOMPARE(changed.count(), 3);
    QVERIFY(waiting->settingsFromControls().texture.enabled);

    // The made panel never had the edits, so it shows what the second preset gives on its own.
    const BrushPreset second = texturedPreset(texturePath("grain"), std::string());
    made->applyPresetToControls(second);
    waiting->applyPresetToControls(second);
    QVERIFY(!waiting->unsavedEdits());
    // The second preset does not set a dual size, so this is the default. The 77 typed above must
    // not survive in the control or in the kept values.
    QCOMPARE(waiting->settingsFromControls().dual.size, second.dual.size);
    QCOMPARE(test::pageFields(waiting->settingsFromControls()),
             test::pageFields(made->settingsFromControls()));
    // Covers both ways a preset can arrive: the Dual and Texture pages had controls to update,
    // while the others are made now from values kept since the second preset.
    compareEveryPage(*waiting, *made);
}

// Handing out a page's controls makes that page alone, with no report; the answers that need
// no control (the session's size drag) make nothing.
void TestBrushPanelFirstShow::accessorsMakeOnlyTheirPage() {
    std::unique_ptr<BrushPanel> waiting = makePanel(BrushPanel::Build::OnFirstShow);
    QSignalSpy changed(waiting.get(), &BrushPanel::settingsChanged);
    // Asked before anything has made the Session page, so the answer has to come from the kept
    // state.
    QVERIFY(waiting->sizeDragEnabled());
    QVERIFY(!waiting->isPageBuilt(BrushPanel::SessionPage));
    QVERIFY(waiting->isPageBuilt(BrushPanel::TipPage));

    // Calling blendControls is enough to make the page, with no tab change.
    QVERIFY(waiting->blendControls().cloneStamp);
    QVERIFY(waiting->isPageBuilt(BrushPanel::BlendPage));
    for (int page : {BrushPanel::ColourPage, BrushPanel::DynamicsPage, BrushPanel::TexturePage,
                     BrushPanel::DualPage, BrushPanel::SessionPage})
        QVERIFY(!waiting->isPageBuilt(page));
    // The page went into its tab's place, and the tab shown stays shown.
    QCOMPARE(waiting->tabBar()->currentIndex(), 0);
    QCOMPARE(waiting->pageStack()->currentIndex(), 0);
    // Confirms that the control handed out sits inside the page in the stack and not in a widget
    // left outside it.
    QVERIFY(waiting->pageStack()
                ->widget(BrushPanel::BlendPage)
                ->isAncestorOf(waiting->blendControls().cloneStamp));

    QCheckBox* sizeDrag = waiting->sizeDragControl();
    QVERIFY(sizeDrag && sizeDrag->isChecked());
    QVERIFY(waiting->isPageBuilt(BrushPanel::SessionPage));
    QSignalSpy session(waiting.get(), &BrushPanel::sessionSettingsChanged);
    // The box was just seen to be ticked, so this is a real change; a check box sends nothing when
    // set to the state it already has.
    sizeDrag->setChecked(false);
    QCOMPARE(session.count(), 1);
    QVERIFY(!waiting->sizeDragEnabled());

    // The slider pairs are asked for across the whole panel, so this call makes the pages still
    // waiting.
    QCOMPARE(int(waiting->intSliderPairs().size()), 2);
    for (int page = 0; page < BrushPanel::PageCount; ++page)
        QVERIFY(waiting->isPageBuilt(page));
    // Still zero after the size drag was switched off: that change is reported through
    // sessionSettingsChanged and does not count as a change to the brush.
    QCOMPARE(changed.count(), 0);
}

// Widgets need a QApplication, which this macro creates before running the tests. The moc output
// is included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestBrushPanelFirstShow)
#include "test_brush_panel_first_show.moc"
