// The brush panel's Texture and Dual Brush pages and its four library choosers, on the
// offscreen platform over a brush folder with two PNG tip shapes and a texture library with a
// grey and a colour texture, both of the test's own.
#include "settings/app_settings.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "core/blend_mode.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/library/library_picker_button.h"
#include "ui/library/library_picker_popup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <map>
#include <memory>

using namespace vesk;

namespace {

// Every control of the Texture page by a name of the test's own.
std::map<QString, QWidget*> textureWidgets(const BrushPanel& panel) {
    // The names double as the vocabulary of the textureEnableRules rows, so renaming a key here
    // means renaming it in that table too. The pointers belong to the panel and are good just as
    // long as it lives.
    const BrushPanel::TextureControls& x = panel.textureControls();
    return {{"on", x.on},
            {"picker", x.picker},
            {"mode", x.mode},
            {"scale", x.scale},
            {"brightness", x.brightness},
            {"contrast", x.contrast},
            {"depth", x.depth},
            {"minDepth", x.minDepth},
            {"depthJitter", x.depthJitter},
            {"pressureDepth", x.pressureDepth},
            {"pressureInvert", x.pressureInvert},
            {"rotation", x.rotation},
            {"start", x.start},
            {"pin", x.pin},
            {"eachTip", x.eachTip},
            {"invert", x.invert},
            {"modulateAlpha", x.modulateAlpha},
            {"colourise", x.colourise},
            {"colourBlend", x.colourBlend},
            {"colourPicker", x.colourPicker},
            {"colourScale", x.colourScale},
            {"colourBrightness", x.colourBrightness},
            {"colourContrast", x.colourContrast},
            {"colourHue", x.colourHue},
            {"colourSaturation", x.colourSaturation},
            {"colourAmount", x.colourAmount},
            {"pressureColour", x.pressureColour},
            {"colourStart", x.colourStart},
            {"colourPin", x.colourPin},
            {"colourEachTip", x.colourEachTip},
            {"colourInvert", x.colourInvert}};
}

// Does for the Dual Brush page what textureWidgets does for Texture. The key "scale" stands for
// the scaleWithBrush box, and "count" and "countSlider" are two widgets for one value.
std::map<QString, QWidget*> dualWidgets(const BrushPanel& panel) {
    const BrushPanel::DualControls& d = panel.dualControls();
    return {{"on", d.on},
            {"tipType", d.tipType},
            {"load", d.load},
            {"picker", d.picker},
            {"mode", d.mode},
            {"size", d.size},
            {"scale", d.scaleWithBrush},
            {"hardness", d.hardness},
            {"spacing", d.spacing},
            {"scatter", d.scatter},
            {"count", d.count},
            {"countSlider", d.countSlider},
            {"bothAxes", d.bothAxes},
            {"cells", d.cells},
            {"randomAngle", d.randomAngle}};
}

// Closes the warning box that a failed pick opens, once its event loop runs, and keeps what it
// said.
struct WarningCatcher {
    // Both strings stay empty while no box has been caught, and stampPicks relies on that to tell
    // a good pick from a failed one.
    QString title;
    QString text;
    // Call this before the pick. A failed pick blocks inside its message box, so nothing after it
    // in the test would get the chance to close the box.
    void arm() {
        // A zero timer fires on the next turn of an event loop, which for a failed pick is the
        // loop of the box itself. The lambda writes through this, so the catcher has to outlive
        // the box.
        QTimer::singleShot(0, qApp, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                // Accepting the box ends its nested loop and lets the blocked pick return to the
                // test.
                box->accept();
            }
        });
    }
};

// A preset with every texture and second-tip field off its default, in values the pages show
// exactly.
BrushPreset offDefaultPreset() {
    // The values have to fit what the controls can hold: a number outside a control's range or
    // between its steps would come back changed and fail the round trip for the wrong reason.
    BrushPreset p;
    BrushTextureSettings& t = p.texture;
    t.enabled = true;
    // Empty assets are enough, because the round trip compares the shared pointers and not the
    // pixels. The two roles get separate objects so that a swap between them would show.
    t.asset = std::make_shared<TextureAsset>();
    t.assetId = "/somewhere/grain.vtex";
    t.colourAsset = std::make_shared<TextureAsset>();
    t.colourAssetId = "/somewhere/tint.vtex";
    t.scale = 2.5f;
    // The page shows this field in 8-bit steps, so a whole number over 255 survives exactly: -51 /
    // 255 is stored as -0.2 and shown as -51.
    t.brightness = -51.0f / 255.0f;
    t.contrast = 0.3f;
    t.mode = TextureMode::Overlay;
    t.depth = 0.6f;
    t.minDepth = 0.2f;
    t.depthJitter = 0.45f;
    t.eachTip = true;
    t.invert = true;
    // The two starts differ on purpose: if the page mixed up the texture's start with the
    // colour's, Aligned and Canvas would come back exchanged.
    t.start = TextureStart::Aligned;
    t.colourStart = TextureStart::Canvas;
    t.pin = TexturePin::Canvas;
    t.colourPin = TexturePin::Canvas;
    t.modulateAlpha = false;
    t.colourise = true;
    t.colourAmount = 0.7f;
    t.colourScale = 0.5f;
    // The colour role's brightness is shown in percent, not in 8-bit steps, so -0.25 stands as -25
    // on the page.
    t.colourBrightness = -0.25f;
    t.colourContrast = 0.4f;
    t.colourHue = -90.0f;
    t.colourSaturation = -0.8f;
    t.colourInvert = true;
    t.colourEachTip = true;
    t.pressureDepth = false;
    t.pressureDepthInvert = true;
    t.pressureColour = false;
    // This is the last entry of the colour blend box, so the round trip also covers the upper end
    // of that list.
    t.colourBlend = uint8_t(BlendMode::HardOverlay);
    t.rotation = 45.0f;
    // The offsets have no widget in textureWidgets. They come back from the page because the panel
    // keeps them beside its controls.
    t.offsetX = 3.5f;
    t.offsetY = -7.25f;
    DualBrushSettings& d = p.dual;
    d.enabled = true;
    d.tipType = DualTipType::Sampled;
    d.hardness = 0.35f;
    d.stamp = std::make_shared<StampTexture>();
    d.stampName = "/brushes/second.png";
    // Size and reference size differ from each other and from the 250 px a new brush starts with,
    // so a panel that refilled the reference from the brush in hand would fail the comparison.
    d.size = 64.0f;
    d.referenceSize = 90.0f;
    d.scaleWithBrush = false;
    d.mode = TextureMode::Height;
    d.spacing = 0.4f;
    d.scatter = 0.3f;
    d.bothAxes = true;
    // Must lie within 1 to 16, the range the count box clamps to in dualTipTypeAndReferenceSize.
    d.count = 7;
    d.cells = true;
    d.randomAngle = true;
    return p;
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared, and feeds each slot the
// rows of the slot with the same name plus "_data". Helpers therefore stay out of the slots
// section, or they would be run as tests.
class TestBrushTexturePages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before every test and before every data row, paired with cleanup, so no row sees the
    // panel or the files of the row before it.
    void init();
    void cleanup();

    void pagesStandBetweenDynamicsAndBlend();
    void stampPicks_data();
    void stampPicks();
    void secondTipPickTurnsToSampled();
    void texturePicks_data();
    void texturePicks();
    void unknownOrEmptyTexturePicks();
    void onlyTheLatestOpeningGetsThePick();
    void referencesResolveByNameAndStem_data();
    void referencesResolveByNameAndStem();
    void textureButtonsWaitForTheLibrary();

    void textureEnableRules_data();
    void textureEnableRules();
    void texturePageConversions_data();
    void texturePageConversions();
    void dualEnableRules_data();
    void dualEnableRules();
    void dualScaleTooltip_data();
    void dualScaleTooltip();
    void dualSizeRemembersTheBrushSize();
    void dualTipTypeAndReferenceSize();
    void everyFieldSurvivesARoundTrip();

private:
    BrushPanel& panel();
    std::filesystem::path stampFolder();
    // Set up once in initTestCase and kept for the whole run, while the members below it are
    // renewed for each row.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<QTemporaryDir> textureDir_;
    // Owned here and lent to the panel as a plain pointer, so it has to outlive panel_. The
    // declaration order gives that too, since members are destroyed from the last to the first.
    std::unique_ptr<TextureLibrary> textures_;
    // Empty until a test first calls panel().
    std::unique_ptr<BrushPanel> panel_;
};

// Swaps the settings store before any test touches AppSettings. The store then stays in place, and
// init empties it for each row.
void TestBrushTexturePages::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestBrushTexturePages::init() {
    // The store is shared by the whole run, so settings written by an earlier row have to go
    // before a new panel reads them.
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<test::ScopedHome>();
    textureDir_ = std::make_unique<QTemporaryDir>();
    const std::filesystem::path folder = textureDir_->path().toStdString();
    // The last argument tells a colour texture from a grey one: "grain" is the grey one and "tint"
    // below the coloured one. The id given here is also the file's stem, which the reference tests
    // depend on.
    test::writeTexture(folder, "grain", "Grain", test::stripes(QColor(40, 40, 40), QColor(220, 220, 220)),
                       false);
    test::writeTexture(folder, "tint", "Tint", test::stripes(Qt::red, Qt::blue), true);
    textures_ = std::make_unique<TextureLibrary>(folder);
    textures_->load();
    // A failed check in init makes Qt Test skip the test function, so a library that did not load
    // shows up here and not as a puzzling failure in a pick.
    QCOMPARE(textures_->entries.size(), size_t(2));
}

// Takes things down in reverse order of use: the panel holds a plain pointer to the library, and
// the library was loaded from the temporary folder.
void TestBrushTexturePages::cleanup() {
    panel_.reset();
    textures_.reset();
    textureDir_.reset();
    home_.reset();
}

// The panel over the test's libraries, with the two tip shapes a.png and b.png in its folder.
BrushPanel& TestBrushTexturePages::panel() {
    // Built on first use and reused within a row, so several calls give the same panel with its
    // state. A test that wants a panel without a library makes its own.
    if (!panel_) {
        panel_ = std::make_unique<BrushPanel>();
        const QString folder = QString::fromStdString(panel_->library().folder.string());
        // The folder is known only from the panel's own library, so the panel has to exist before
        // the shapes are written. That is why refreshStamps follows: the files were not there when
        // the panel was constructed.
        test::writeTipShape(folder + QStringLiteral("/a.png"));
        test::writeTipShape(folder + QStringLiteral("/b.png"), 48);
        panel_->refreshStamps();
        panel_->setTextureLibrary(textures_.get());
    }
    return *panel_;
}

// Goes through panel(), so asking for the folder also creates the panel and both shape files if
// that has not happened yet.
std::filesystem::path TestBrushTexturePages::stampFolder() {
    return panel().library().folder;
}

void TestBrushTexturePages::pagesStandBetweenDynamicsAndBlend() {
    BrushPanel& p = panel();
    QStringList tabs;
    for (int i = 0; i < p.tabBar()->count(); ++i)
        tabs << p.tabBar()->tabText(i);
    // indexOf gives -1 for a missing tab, so a missing Texture page fails here too: -1 cannot
    // equal the index of Dynamics plus one, which is at least 0.
    QCOMPARE(tabs.indexOf("Texture"), tabs.indexOf("Dynamics") + 1);
    QCOMPARE(tabs.indexOf("Dual Brush"), tabs.indexOf("Texture") + 1);
    QCOMPARE(tabs.indexOf("Blend"), tabs.indexOf("Dual Brush") + 1);

    const BrushPanel::TextureControls& x = p.textureControls();
    QCOMPARE(x.separator->styleSheet(), QStringLiteral("color: #444;"));
    // With 41 entries the last index is 40. The "One Coat" row of texturePageConversions depends
    // on this, where a stored 41 is pulled back to 40.
    QCOMPARE(x.colourBlend->count(), 41);
    QCOMPARE(x.colourBlend->itemText(40), QStringLiteral("Hard Overlay"));
    QCOMPARE(x.colourBlend->currentText(), QStringLiteral("Soft Light"));
    QCOMPARE(x.start->currentText(), QStringLiteral("Random"));
    QCOMPARE(x.colourStart->currentText(), QStringLiteral("Random"));
    QCOMPARE(x.pin->currentText(), QStringLiteral("Tip (own copy)"));
    QCOMPARE(x.colourPin->currentText(), QStringLiteral("Tip (own copy)"));
    // A fresh page keeps Modulate Alpha off although a new record says on.
    QVERIFY(!x.modulateAlpha->isChecked());
    // The record built from the page follows the box, so the value comes out as off and not as the
    // struct's own default.
    QVERIFY(!p.textureFromControls().modulateAlpha);
    QVERIFY(x.pin->toolTip().contains(QStringLiteral("a kind of bristle stroke effect or")));
    QVERIFY(p.dualControls().bothAxes->toolTip().startsWith(QStringLiteral("Scatters all over")));
    QCOMPARE(p.textureControls().picker->text(), QStringLiteral("(none)"));
}

// tipRow and tipAfter are rows of the tip box: 0 Round, 1 Square, 2 Stamp, 3 Textured. An empty
// "before" means no earlier pick, while an empty "pick" is the "(none)" choice.
void TestBrushTexturePages::stampPicks_data() {
    QTest::addColumn<int>("tipRow");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("deleteFile");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<int>("tipAfter");
    QTest::addColumn<QString>("shapeAfter");
    QTest::addColumn<bool>("tone");
    QTest::addColumn<bool>("warned");

    QTest::newRow("on Round turns to Stamp") << 0 << "" << false << "a.png" << 2 << "a.png" << false << false;
    QTest::newRow("on Square turns to Stamp")
        << 1 << "" << false << "a.png" << 2 << "a.png" << false << false;
    QTest::newRow("on Stamp a grey mask") << 2 << "" << false << "a.png" << 2 << "a.png" << false << false;
    // Textured can show a shape already, so the tip stays on 3, and the shape is loaded with its
    // colour. The other rows end on Stamp and get a plain mask.
    QTest::newRow("on Textured with colour") << 3 << "" << false << "b.png" << 3 << "b.png" << true << false;
    // The tip starts on 0, the first pick of a.png moves it to 2, and clearing the shape leaves it
    // there. So tipAfter is 2 although tipRow is 0.
    QTest::newRow("None clears, tip stays") << 0 << "a.png" << false << "" << 2 << "" << false << false;
    // The panel has listed b.png before the file is removed, so the pick names a known shape whose
    // file can no longer be read.
    QTest::newRow("deleted file keeps the old")
        << 2 << "a.png" << true << "b.png" << 2 << "a.png" << false << true;
}

// Sets the starting tip and shape, then watches a single pick through three signal spies. A failed
// pick must leave everything as it was, and a good one must announce itself exactly once.
void TestBrushTexturePages::stampPicks() {
    QFETCH(int, tipRow);
    QFETCH(QString, before);
    QFETCH(bool, deleteFile);
    QFETCH(QString, pick);
    QFETCH(int, tipAfter);
    QFETCH(QString, shapeAfter);
    QFETCH(bool, tone);
    QFETCH(bool, warned);

    BrushPanel& p = panel();
    const BrushPanel::TipControls& t = p.tipControls();
    t.tip->setCurrentIndex(tipRow);
    if (!before.isEmpty())
        p.onStampPicked(before);
    // Holds on to the shape so that the failure branch can check for the very same object, not
    // just an equal one.
    const std::shared_ptr<StampTexture> kept = p.stamp();
    if (deleteFile)
        QVERIFY(QFile::remove(QString::fromStdString((stampFolder() / pick.toStdString()).string())));

    // The spies start after the setup, so the signals of the tip change and the "before" pick are
    // not counted.
    QSignalSpy tipSignal(t.tip, &QComboBox::currentIndexChanged);
    QSignalSpy stampChanged(&p, &BrushPanel::currentStampChanged);
    QSignalSpy settings(&p, &BrushPanel::settingsChanged);
    WarningCatcher warning;
    warning.arm();
    p.onStampPicked(pick);

    // The panel moves the tip box without letting it signal. Otherwise a pick that also changes
    // the tip could report its change twice and break the single settingsChanged checked below.
    QCOMPARE(tipSignal.count(), 0);
    QCOMPARE(t.tip->currentIndex(), tipAfter);
    QCOMPARE(p.currentStampPath(), shapeAfter);
    QCOMPARE(t.stampButton->key(), shapeAfter);
    if (warned) {
        QCOMPARE(warning.title, QStringLiteral("Tip Shape"));
        QCOMPARE(warning.text,
                 QStringLiteral("That stamp couldn't be read.  It may have been moved or deleted!"));
        // The file is read before anything is replaced, so a failed read leaves the old shape, the
        // button and the signal counts alone.
        QCOMPARE(p.stamp(), kept);
        QCOMPARE(stampChanged.count(), 0);
        QCOMPARE(settings.count(), 0);
        return;
    }
    QVERIFY(warning.title.isEmpty());
    QCOMPARE(stampChanged.count(), 1);
    QCOMPARE(settings.count(), 1);
    if (shapeAfter.isEmpty()) {
        QVERIFY(!p.stamp());
        QCOMPARE(t.stampButton->text(), QStringLiteral("(none)"));
        return;
    }
    QVERIFY(p.stamp() && p.stamp()->hasLevels());
    // Whether the shape carries tone depends on the tip it is loaded for, not on the file alone:
    // a.png and b.png come from the same writer, and just the Textured row expects tone.
    QCOMPARE(p.stamp()->hasTone, tone);
    QVERIFY(QString::fromStdString(p.stampPath()).startsWith(QString::fromStdString(stampFolder().string())));
    // Falloff applies to Round and Square, rows 0 and 1. After a pick has moved the tip to Stamp
    // it has to be greyed, which shows that the enable rules ran although the tip box sent no
    // signal.
    QVERIFY(t.falloff->isEnabled() == (tipAfter < 2));
    QVERIFY(t.stampButton->isEnabled());
}

void TestBrushTexturePages::secondTipPickTurnsToSampled() {
    BrushPanel& p = panel();
    const BrushPanel::DualControls& d = p.dualControls();
    d.on->setChecked(true);
    // The picker is greyed while the second tip is Round. The test calls the pick handler
    // directly, so the switch to Sampled has to come from the handler.
    QVERIFY(!d.picker->isEnabled());
    QSignalSpy typeSignal(d.tipType, &QComboBox::currentIndexChanged);
    QSignalSpy settings(&p, &BrushPanel::settingsChanged);
    p.onDualStampPicked(QStringLiteral("b.png"));
    // As with the first tip, the type box changes silently and the pick sends one settingsChanged
    // for everything it altered.
    QCOMPARE(typeSignal.count(), 0);
    QCOMPARE(d.tipType->currentText(), QStringLiteral("Sampled"));
    QCOMPARE(settings.count(), 1);
    QVERIFY(d.picker->isEnabled());
    QVERIFY(!d.hardness->isEnabled());
    QCOMPARE(d.picker->key(), QStringLiteral("b.png"));
    // The second tip is loaded as a mask without tone, unlike a Textured first tip.
    QVERIFY(p.dualStamp() && !p.dualStamp()->hasTone);
    QCOMPARE(p.dualBrushFromControls().tipType, DualTipType::Sampled);

    // Removed after the panel listed it, so the pick below fails on reading. The second tip must
    // then keep b.png, on the button as well as in its path.
    QVERIFY(QFile::remove(QString::fromStdString((stampFolder() / "a.png").string())));
    WarningCatcher warning;
    warning.arm();
    p.onDualStampPicked(QStringLiteral("a.png"));
    QCOMPARE(warning.title, QStringLiteral("Second Tip"));
    QCOMPARE(d.picker->key(), QStringLiteral("b.png"));
    QVERIFY(QString::fromStdString(p.dualStampPath()).endsWith(QStringLiteral("b.png")));
}

// One row for each texture role. They differ in the offsets: a new texture starts again from 0, 0,
// while a new colour texture leaves them where they were.
void TestBrushTexturePages::texturePicks_data() {
    QTest::addColumn<bool>("colourRole");
    QTest::addColumn<QString>("id");
    QTest::newRow("texture resets the anchor") << false << "grain";
    QTest::newRow("colour keeps the anchor") << true << "tint";
}

void TestBrushTexturePages::texturePicks() {
    QFETCH(bool, colourRole);
    QFETCH(QString, id);
    BrushPanel& p = panel();
    BrushPreset preset;
    preset.texture.offsetX = 3.5f;
    preset.texture.offsetY = -7.25f;
    // Puts non-zero offsets into the panel, so that a reset can be told from offsets that were
    // zero all along. It comes before the spy because applying a preset signals as well.
    p.applyPresetToControls(preset);
    const BrushPanel::TextureControls& x = p.textureControls();
    QVERIFY(!x.on->isChecked() && !x.colourise->isChecked());

    QSignalSpy settings(&p, &BrushPanel::settingsChanged);
    if (colourRole)
        p.onColourTexturePicked(id);
    else
        p.onTexturePicked(id);
    // The pick sets a texture, switches On and perhaps Colourise, and changes a button, yet it is
    // reported as one change.
    QCOMPARE(settings.count(), 1);
    const TexturePreset* entry = textures_->find(id.toStdString());
    QVERIFY(entry && entry->asset);
    const BrushTextureSettings s = p.textureFromControls();
    // Either role switches the whole page on, because a texture picked while On is unticked would
    // otherwise have no effect.
    QVERIFY(s.enabled);
    QVERIFY(x.picker->isEnabled());
    if (colourRole) {
        // Compares pointers: the panel shares the library entry's asset and does not make its own.
        // The stored id is the path of the file, while the button's key is the short id.
        QCOMPARE(s.colourAsset, entry->asset);
        QCOMPARE(s.colourAssetId, textures_->pathFor(*entry));
        QVERIFY(s.colourise);
        QVERIFY(x.colourPicker->isEnabled());
        QCOMPARE(x.colourPicker->key(), id);
        QCOMPARE(s.offsetX, 3.5f);
        QCOMPARE(s.offsetY, -7.25f);
        QVERIFY(!s.asset);
    } else {
        QCOMPARE(s.asset, entry->asset);
        QCOMPARE(s.assetId, textures_->pathFor(*entry));
        QVERIFY(!s.colourise);
        QCOMPARE(x.picker->key(), id);
        QCOMPARE(x.picker->text(), QStringLiteral("Grain"));
        QCOMPARE(s.offsetX, 0.0f);
        QCOMPARE(s.offsetY, 0.0f);
    }
}

void TestBrushTexturePages::unknownOrEmptyTexturePicks() {
    BrushPanel& p = panel();
    p.onTexturePicked(QStringLiteral("grain"));
    p.onColourTexturePicked(QStringLiteral("tint"));
    // Started after the two good picks, so the count begins at 0 with both roles filled.
    QSignalSpy settings(&p, &BrushPanel::settingsChanged);
    // A texture gone from the library, and one whose pixels cannot be read, are ignored.
    p.onTexturePicked(QStringLiteral("gone"));
    test::writeTexture(textures_->folder, "cut", "Cut", test::stripes(Qt::black, Qt::white), true);
    test::truncateTexture(textures_->folder, "cut");
    // The library accepts the cut file, so the entry exists and can be found by its id. The
    // failure comes when the pick needs the pixels, which is a different path from the unknown id
    // above.
    QVERIFY(textures_->addFromVtex((textures_->folder / "cut.vtex").string()));
    p.onTexturePicked(QStringLiteral("cut"));
    // Two ignored picks, no signal: a pick that changes nothing must not mark the brush as edited
    // or cause a repaint.
    QCOMPARE(settings.count(), 0);
    QCOMPARE(p.textureControls().picker->key(), QStringLiteral("grain"));

    // "None" clears the role's texture and leaves the other.
    p.onTexturePicked(QString());
    // An empty id is a real choice and not a failed lookup, so it is announced where the two picks
    // above were not.
    QCOMPARE(settings.count(), 1);
    QVERIFY(!p.texture() && p.textureId().empty());
    QCOMPARE(p.textureControls().picker->text(), QStringLiteral("(none)"));
    QVERIFY(p.colourTexture());
    p.onColourTexturePicked(QString());
    QVERIFY(!p.colourTexture() && p.colourTextureId().empty());
    QCOMPARE(p.textureControls().colourPicker->text(), QStringLiteral("(none)"));
}

// Opening one button and then another hands the pick to the second alone; the same button
// opened twice delivers one callback.
void TestBrushTexturePages::onlyTheLatestOpeningGetsThePick() {
    BrushPanel& p = panel();
    const BrushPanel::TextureControls& x = p.textureControls();
    // click() does nothing on a disabled button, so On and Colourise have to be ticked before the
    // pickers can be opened.
    x.on->setChecked(true);
    x.colourise->setChecked(true);
    x.colourPicker->click();
    LibraryPickerPopup* popup = p.libraryPicker();
    QVERIFY(popup);
    QCOMPARE(popup->items().size(), size_t(2));
    x.picker->click();
    // All the buttons share one popup, so opening it again has to replace the earlier receiver.
    // Adding a second one would hand a single pick to both.
    QCOMPARE(p.libraryPicker(), popup);
    x.picker->click();
    QCOMPARE(popup->titleLabel()->text(), QStringLiteral("Texture"));
    QSignalSpy settings(&p, &BrushPanel::settingsChanged);
    popup->pick(QStringLiteral("tint"));
    // The wait allows for a pick that is delivered through the event loop. The further 20 ms then
    // give a second callback time to arrive, and the repeated count shows that none did.
    QTRY_COMPARE(settings.count(), 1);
    QTest::qWait(20);
    QCOMPARE(settings.count(), 1);
    QCOMPARE(x.picker->key(), QStringLiteral("tint"));
    // The colour button opened the popup first. If its request were still alive, "tint" would have
    // ended up here.
    QVERIFY(!p.colourTexture());

    // The tip-shape button lists the shapes with the current one marked.
    p.tipControls().tip->setCurrentIndex(2);
    p.onStampPicked(QStringLiteral("b.png"));
    p.tipControls().stampButton->click();
    // Still the same popup object, now filled with shapes instead of textures, so title, current
    // key and items all have to be replaced on opening.
    QCOMPARE(popup->titleLabel()->text(), QStringLiteral("Tip Shape"));
    QCOMPARE(popup->currentKey(), QStringLiteral("b.png"));
    QCOMPARE(popup->items().size(), size_t(2));
    for (const ThumbRecord& item : popup->items())
        QVERIFY(!item.image.isNull());
    popup->hide();
}

// An empty key means that the reference matches nothing and the button falls back to "(none)".
void TestBrushTexturePages::referencesResolveByNameAndStem_data() {
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("texture");
    QTest::addColumn<QString>("key");
    QTest::newRow("shape in another folder") << "/elsewhere/brushes/a.png" << false << "a.png";
    // A preset may carry a Windows path. The name has to be cut at the backslash as well, even on
    // a system where a backslash is an ordinary character in a file name.
    QTest::newRow("shape with backslashes") << "C:\\old\\Brushes\\b.png" << false << "b.png";
    QTest::newRow("unknown shape") << "/elsewhere/c.png" << false << "";
    QTest::newRow("empty shape") << "" << false << "";
    QTest::newRow("texture by its stem") << "/another/place/grain.vtex" << true << "grain";
    // A bare id has neither folder nor extension, so the stem is the whole string and it resolves
    // the same way as a full path.
    QTest::newRow("texture id alone") << "tint" << true << "tint";
    QTest::newRow("unknown texture") << "/x/rough.vtex" << true << "";
}

// Uses a button that is not part of the panel, so the result comes from the sync call alone and
// not from anything the panel did earlier.
void TestBrushTexturePages::referencesResolveByNameAndStem() {
    QFETCH(QString, reference);
    QFETCH(bool, texture);
    QFETCH(QString, key);
    BrushPanel& p = panel();
    LibraryPickerButton button;
    if (texture) {
        p.syncTextureButton(&button, reference.toStdString());
        // The lookup and the button must agree: the same reference goes through both, and a
        // missing entry counts as the empty key.
        const TexturePreset* entry = p.textureForPath(reference.toStdString());
        QCOMPARE(entry ? QString::fromStdString(entry->id) : QString(), key);
        if (entry)
            QCOMPARE(button.image(), BrushPanel::textureSwatch(*entry));
    } else {
        p.syncStampButton(&button, reference.toStdString());
    }
    QCOMPARE(button.key(), key);
    if (key.isEmpty())
        QCOMPARE(button.text(), QStringLiteral("(none)"));
    else
        QCOMPARE(button.image().size(), QSize(64, 64));
}

// The preset may be applied before the library is there. The ids are kept unresolved in the
// meantime, and handing over the library fills in the buttons.
void TestBrushTexturePages::textureButtonsWaitForTheLibrary() {
    BrushPanel bare;
    BrushPreset preset;
    preset.texture.assetId = (textures_->folder / "grain.vtex").string();
    preset.texture.colourAssetId = (textures_->folder / "tint.vtex").string();
    bare.applyPresetToControls(preset);
    QCOMPARE(bare.textureControls().picker->text(), QStringLiteral("(none)"));
    QCOMPARE(bare.textureControls().colourPicker->text(), QStringLiteral("(none)"));
    // Without a library a pick clears.
    bare.onTexturePicked(QStringLiteral("grain"));
    QVERIFY(bare.textureId().empty());
    // The pick above dropped the texture's id, so the preset has to be applied again before there
    // is anything to resolve.
    bare.applyPresetToControls(preset);
    bare.setTextureLibrary(textures_.get());
    QCOMPARE(bare.textureControls().picker->key(), QStringLiteral("grain"));
    QCOMPARE(bare.textureControls().colourPicker->key(), QStringLiteral("tint"));
}

// "enabled" lists every control that may be used in the row, and anything left out has to be
// greyed. pin is a row of the pin boxes: 0 the canvas, 1 the tip's own copy.
void TestBrushTexturePages::textureEnableRules_data() {
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<int>("pin");
    QTest::addColumn<QStringList>("enabled");

    // What On alone releases. The later rows are built on this list, so a new control that depends
    // just on On belongs here.
    const QStringList onOnly{"on",     "picker",        "scale",     "rotation", "eachTip",
                             "invert", "modulateAlpha", "colourise", "start"};
    const QStringList alpha{"mode",     "brightness",  "contrast",     "depth",
                            "minDepth", "depthJitter", "pressureDepth"};
    QTest::newRow("off") << QStringList{} << 1 << QStringList{"on"};
    QTest::newRow("on, modulate alpha off") << QStringList{"on"} << 1 << onOnly;
    // Pressure Invert needs three boxes at once: On, Modulate Alpha and Pressure Depth. The next
    // row leaves out Pressure Depth and loses it.
    QTest::newRow("on, modulate alpha") << QStringList{"on", "modulateAlpha", "pressureDepth"} << 1
                                        << onOnly + alpha + QStringList{"pressureInvert"};
    QTest::newRow("pressure off greys its invert")
        << QStringList{"on", "modulateAlpha", "pressureInvert"} << 1 << onOnly + alpha;
    // When each tip carries its own copy of the texture, the start has no meaning and is greyed.
    // Pinned to the canvas, as in the row after, it stays usable. The pin box itself appears with
    // Each Tip.
    QStringList tipPinned = onOnly;
    tipPinned.removeAll("start");
    QTest::newRow("each tip on the tip's own copy")
        << QStringList{"on", "eachTip"} << 1 << tipPinned + QStringList{"pin"};
    QTest::newRow("each tip on the canvas")
        << QStringList{"on", "eachTip"} << 0 << onOnly + QStringList{"pin"};
    const QStringList colour{"colourBlend",    "colourPicker",  "colourScale",      "colourBrightness",
                             "colourContrast", "colourHue",     "colourSaturation", "colourAmount",
                             "pressureColour", "colourEachTip", "colourInvert"};
    QTest::newRow("colourise") << QStringList{"on", "colourise"} << 1
                               << onOnly + colour + QStringList{"colourStart"};
    // The colour role follows the same rule by itself: with Each Tip and pin 1, colourPin comes in
    // and colourStart goes out. The plain "start" stays enabled, since the texture's own Each Tip
    // is off.
    QTest::newRow("colour each tip on its own copy")
        << QStringList{"on", "colourise", "colourEachTip"} << 1 << onOnly + colour + QStringList{"colourPin"};
    // Ticked boxes underneath do not count while On is off: the result is the same as in the "off"
    // row.
    QTest::newRow("colourise without On")
        << QStringList{"colourise", "modulateAlpha"} << 1 << QStringList{"on"};
}

void TestBrushTexturePages::textureEnableRules() {
    QFETCH(QStringList, checked);
    QFETCH(int, pin);
    QFETCH(QStringList, enabled);
    BrushPanel& p = panel();
    const BrushPanel::TextureControls& x = p.textureControls();
    const std::map<QString, QWidget*> widgets = textureWidgets(p);
    // Guards the map itself: a key typed twice would silently drop one control from the check
    // below.
    QCOMPARE(widgets.size(), size_t(31));
    // Every box is set, including those to be unticked, so the row does not depend on the page's
    // starting state. setChecked works on a greyed box too, so the order does not matter.
    for (QCheckBox* box : {x.on, x.pressureDepth, x.pressureInvert, x.eachTip, x.invert, x.modulateAlpha,
                           x.colourise, x.pressureColour, x.colourEachTip, x.colourInvert}) {
        // Finds the box's name from its pointer. The result is used without an end check, so each
        // box listed here has to be in textureWidgets.
        const QString name = std::find_if(widgets.begin(), widgets.end(), [box](const auto& w) {
                                 return w.second == box;
                             })->first;
        box->setChecked(checked.contains(name));
    }
    x.pin->setCurrentIndex(pin);
    // Both roles get the same pin. The rows with a colour pin in play rely on that, since there is
    // no separate column for it.
    x.colourPin->setCurrentIndex(pin);
    for (const auto& [name, widget] : widgets)
        QVERIFY2(widget->isEnabled() == enabled.contains(name), qPrintable(name));
    // Greyed or not, a box keeps what it holds.
    QCOMPARE(p.textureFromControls().pressureDepthInvert, checked.contains("pressureInvert"));
}

// Goes both ways: "stored" is put into a preset, "shown" is what the control displays, and
// "readBack" is what the page returns. The last differs from the first where a value has been
// clamped.
void TestBrushTexturePages::texturePageConversions_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QVariant>("shown");
    QTest::addColumn<double>("readBack");

    QTest::newRow("brightness in 8-bit steps")
        << "brightness" << 150.0 / 255.0 << QVariant(150.0) << 150.0 / 255.0;
    QTest::newRow("colour brightness in percent") << "colourBrightness" << 1.0 << QVariant(100.0) << 1.0;
    // A number beyond the list settles on its last entry: 12 is shown as Height, and reading the
    // page gives 9. Start and pin do the same with 5 to 2 and 3 to 1.
    QTest::newRow("mode past the end") << "mode" << 12.0 << QVariant("Height") << 9.0;
    QTest::newRow("start past the end") << "start" << 5.0 << QVariant("Aligned") << 2.0;
    QTest::newRow("pin past the end") << "pin" << 3.0 << QVariant("Tip (own copy)") << 1.0;
    QTest::newRow("colour blend One Coat") << "colourBlend" << 41.0 << QVariant("Hard Overlay") << 40.0;
    QTest::newRow("colour blend Multiply") << "colourBlend" << 2.0 << QVariant("Multiply") << 2.0;
}

void TestBrushTexturePages::texturePageConversions() {
    QFETCH(QString, field);
    QFETCH(double, stored);
    QFETCH(QVariant, shown);
    QFETCH(double, readBack);
    BrushPanel& p = panel();
    const BrushPanel::TextureControls& x = p.textureControls();
    BrushPreset preset;
    BrushTextureSettings& t = preset.texture;
    // A QVariant lets spin box numbers and combo box texts share one comparison through toString.
    QVariant actual;
    double back = 0;
    // Reads the field from a fresh preset as a double. Any name not listed ends up as the colour
    // blend, here and in the two chains below, so a new row with a new field needs a branch in all
    // three.
    const auto read = [&] {
        const BrushTextureSettings s = p.presetFromControls().texture;
        if (field == "brightness")
            return double(s.brightness);
        if (field == "colourBrightness")
            return double(s.colourBrightness);
        if (field == "mode")
            return double(s.mode);
        if (field == "start")
            return double(s.start);
        if (field == "pin")
            return double(s.pin);
        return double(s.colourBlend);
    };
    if (field == "brightness")
        t.brightness = float(stored);
    else if (field == "colourBrightness")
        t.colourBrightness = float(stored);
    else if (field == "mode")
        t.mode = TextureMode(int(stored));
    else if (field == "start")
        t.start = TextureStart(int(stored));
    else if (field == "pin")
        t.pin = TexturePin(int(stored));
    else
        t.colourBlend = uint8_t(stored);
    p.applyPresetToControls(preset);
    if (field == "brightness")
        actual = x.brightness->value();
    else if (field == "colourBrightness")
        actual = x.colourBrightness->value();
    else if (field == "mode")
        actual = x.mode->currentText();
    else if (field == "start")
        actual = x.start->currentText();
    else if (field == "pin")
        actual = x.pin->currentText();
    else
        actual = x.colourBlend->currentText();
    QCOMPARE(actual.toString(), shown.toString());
    back = read();
    // The field is a float and the table holds doubles, so 150 / 255 differs slightly after the
    // trip. The tolerance is far below one 8-bit step, which is about 0.004.
    QVERIFY2(qAbs(back - readBack) < 1e-6, qPrintable(QString::number(back)));
    // The panel builds live settings and presets through separate calls, and the two must clamp
    // alike, or a saved brush would blend differently from the one being painted with.
    QCOMPARE(p.settingsFromControls().texture.colourBlend, p.presetFromControls().texture.colourBlend);
}

void TestBrushTexturePages::dualEnableRules_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("sampled");
    QTest::addColumn<QStringList>("enabled");
    const QStringList common{"on",      "tipType", "mode",        "size",     "scale", "spacing",
                             "scatter", "count",   "countSlider", "bothAxes", "cells", "randomAngle"};
    QTest::newRow("off") << false << false << QStringList{"on"};
    // The sampled tip stays selected underneath, yet the picker and Load are greyed just like the
    // rest.
    QTest::newRow("off, sampled") << false << true << QStringList{"on"};
    QTest::newRow("round") << true << false << common + QStringList{"hardness"};
    QTest::newRow("sampled") << true << true << common + QStringList{"picker", "load"};
}

// Ticks On first and applies the row's own value at the end, so the "off" rows check controls that
// were enabled a moment before and had to be greyed again.
void TestBrushTexturePages::dualEnableRules() {
    QFETCH(bool, on);
    QFETCH(bool, sampled);
    QFETCH(QStringList, enabled);
    BrushPanel& p = panel();
    const BrushPanel::DualControls& d = p.dualControls();
    QSignalSpy settings(&p, &BrushPanel::settingsChanged);
    d.on->setChecked(true);
    QCOMPARE(settings.count(), 1);
    d.tipType->setCurrentIndex(sampled ? 1 : 0);
    // A fresh page already stands on Round, and setting a combo box to its current row sends no
    // signal. So just the sampled rows count a second change.
    QCOMPARE(settings.count(), sampled ? 2 : 1);
    d.on->setChecked(on);
    const std::map<QString, QWidget*> widgets = dualWidgets(p);
    QCOMPARE(widgets.size(), size_t(15));
    for (const auto& [name, widget] : widgets)
        QVERIFY2(widget->isEnabled() == enabled.contains(name), qPrintable(name));
}

void TestBrushTexturePages::dualScaleTooltip_data() {
    QTest::addColumn<double>("brush");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<bool>("scaling");
    QTest::addColumn<bool>("sampled");
    QTest::addColumn<QString>("tail");

    // %1 and %2 are the second tip's size and the brush size it was set at. %3 is the painted
    // size, %1 * brush / %2, and %4 is that size times the spacing. The first row gives 20 * 40 /
    // 20 = 40.0 px and 40 * 0.25 = 10.0 px.
    const QString worked = QStringLiteral(
        "worked out: %1 px at brush %2 px, so at the current\nbrush it paints %3 px with a %4 px step.");
    QTest::newRow("worked out") << 40.0 << 0.25 << true << false << worked.arg("20", "20", "40.0", "10.0");
    // Without scaling the brush size drops out: the tip stays at 20 px, and the step is 20 * 0.25
    // = 5.0 px.
    QTest::newRow("fixed") << 40.0 << 0.25 << false << false
                           << QStringLiteral(
                                  "Fixed at 20 px no matter the primary brush scale,\nwith a 5.0 px step.");
    // 20 px * 0.01 would be a step of 0.2 px, which is raised to the lowest step of 0.5 px.
    QTest::newRow("step raised to half a pixel")
        << 20.0 << 0.01 << true << false << worked.arg("20", "20", "20.0", "0.5");
    // The step follows the shorter side of the shape: 40 px * 0.25 = 10 px, times 50 / 100, gives
    // 5.0 px.
    QTest::newRow("a 100 x 50 shape halves the step")
        << 40.0 << 0.25 << true << true << worked.arg("20", "20", "40.0", "5.0");
    QTest::newRow("round ignores the shape")
        << 40.0 << 0.25 << true << false << worked.arg("20", "20", "40.0", "10.0");
}

void TestBrushTexturePages::dualScaleTooltip() {
    QFETCH(double, brush);
    QFETCH(double, spacing);
    QFETCH(bool, scaling);
    QFETCH(bool, sampled);
    QFETCH(QString, tail);
    BrushPanel& p = panel();
    BrushPreset preset;
    preset.dual.size = 20.0f;
    preset.dual.referenceSize = 20.0f;
    preset.dual.spacing = float(spacing);
    preset.dual.scaleWithBrush = scaling;
    preset.dual.tipType = sampled ? DualTipType::Sampled : DualTipType::Round;
    // Every row has a 100 x 50 shape loaded; only a sampled tip takes its aspect.
    auto shape = std::make_shared<StampTexture>();
    // The texture itself is square, 64 x 64, so the aspect can come only from the content size set
    // below.
    shape->size = 64;
    shape->contentWidth = 100;
    shape->contentHeight = 50;
    shape->levels.assign(1, std::vector<uint8_t>(64 * 64, 255));
    preset.dual.stamp = shape;
    p.applyPresetToControls(preset);
    // Set after the preset, so the tooltip has to be worked out again when the brush size changes
    // and not just when a preset is applied.
    p.tipControls().size->setValue(brush);
    QCOMPARE(p.dualControls().scaleWithBrush->toolTip(),
             QStringLiteral("Scale the second tip with the brush size.") + tail);
}

// Setting the second tip's size also notes the brush size of that moment. Changing the brush later
// must not move this reference, or the tip would stop scaling.
void TestBrushTexturePages::dualSizeRemembersTheBrushSize() {
    BrushPanel& p = panel();
    const BrushPanel::DualControls& d = p.dualControls();
    p.tipControls().size->setValue(30);
    QSignalSpy settings(&p, &BrushPanel::settingsChanged);
    d.size->setValue(12);
    QCOMPARE(settings.count(), 1);
    // Noted from the brush size in hand, 30 px, when the 12 was entered.
    QCOMPARE(p.dualTipOwnSize(), 30.0f);
    p.tipControls().size->setValue(60);
    const DualBrushSettings s = p.dualBrushFromControls();
    QCOMPARE(s.size, 12.0f);
    QCOMPARE(s.referenceSize, 30.0f);
    // 12 px chosen at brush 30, now at brush 60: 12 * 60 / 30 = 24.0 px.
    QVERIFY(d.scaleWithBrush->toolTip().contains(QStringLiteral("paints 24.0 px")));
}

void TestBrushTexturePages::dualTipTypeAndReferenceSize() {
    BrushPanel& p = panel();
    // A brand-new brush scales from the size in hand.
    QCOMPARE(p.dualBrushFromControls().referenceSize, 250.0f);
    QVERIFY(p.dualControls().scaleWithBrush->toolTip().contains(QStringLiteral("at brush 250 px")));
    BrushPreset preset;
    // The stored number is not the row of the box: row 1 is Sampled, but a stored 1 is shown as
    // Round and is also written back as Round.
    preset.dual.tipType = DualTipType(1);
    preset.dual.count = 40;
    p.applyPresetToControls(preset);
    QCOMPARE(p.dualControls().tipType->currentText(), QStringLiteral("Round"));
    // 40 is cut to 16, and the slider has to follow the number box. The 0 further down is raised
    // to 1, so the second tip has at least one dab.
    QCOMPARE(p.dualControls().count->value(), 16);
    QCOMPARE(p.dualControls().countSlider->value(), 16);
    QCOMPARE(p.presetFromControls().dual.tipType, DualTipType::Round);
    preset.dual.count = 0;
    p.applyPresetToControls(preset);
    QCOMPARE(p.dualControls().count->value(), 1);
}

void TestBrushTexturePages::everyFieldSurvivesARoundTrip() {
    BrushPanel& p = panel();
    const BrushPreset preset = offDefaultPreset();
    QSignalSpy settings(&p, &BrushPanel::settingsChanged);
    p.applyPresetToControls(preset);
    // Applying a preset moves dozens of controls but is reported as one change, and it counts as a
    // clean starting point, not as an edit.
    QCOMPARE(settings.count(), 1);
    QVERIFY(!p.unsavedEdits());

    const BrushPreset back = p.presetFromControls();
    const BrushSettings live = p.settingsFromControls();
    // Checks the saved preset and the live settings field by field against the same source. A
    // field added to the struct has to be added to offDefaultPreset and to this list, or its loss
    // would go unnoticed.
    for (const BrushTextureSettings* got : {&back.texture, &live.texture}) {
        const BrushTextureSettings& a = *got;
        const BrushTextureSettings& e = preset.texture;
        QCOMPARE(a.enabled, e.enabled);
        QCOMPARE(a.asset, e.asset);
        // The path points to no library entry, so this also shows that an id survives when it
        // cannot be resolved. A brush must not lose its texture reference because the file is
        // elsewhere.
        QCOMPARE(a.assetId, e.assetId);
        QCOMPARE(a.colourAsset, e.colourAsset);
        QCOMPARE(a.colourAssetId, e.colourAssetId);
        // QCOMPARE allows floats a small relative difference, so the trip through the double of a
        // spin box does not fail the comparison.
        QCOMPARE(a.scale, e.scale);
        QCOMPARE(a.brightness, e.brightness);
        QCOMPARE(a.contrast, e.contrast);
        QCOMPARE(a.mode, e.mode);
        QCOMPARE(a.depth, e.depth);
        QCOMPARE(a.minDepth, e.minDepth);
        QCOMPARE(a.depthJitter, e.depthJitter);
        QCOMPARE(a.eachTip, e.eachTip);
        QCOMPARE(a.invert, e.invert);
        QCOMPARE(a.start, e.start);
        QCOMPARE(a.colourStart, e.colourStart);
        QCOMPARE(a.pin, e.pin);
        QCOMPARE(a.colourPin, e.colourPin);
        QCOMPARE(a.modulateAlpha, e.modulateAlpha);
        QCOMPARE(a.colourise, e.colourise);
        QCOMPARE(a.colourAmount, e.colourAmount);
        QCOMPARE(a.colourScale, e.colourScale);
        QCOMPARE(a.colourBrightness, e.colourBrightness);
        QCOMPARE(a.colourContrast, e.colourContrast);
        QCOMPARE(a.colourHue, e.colourHue);
        QCOMPARE(a.colourSaturation, e.colourSaturation);
        QCOMPARE(a.colourInvert, e.colourInvert);
        QCOMPARE(a.colourEachTip, e.colourEachTip);
        QCOMPARE(a.pressureDepth, e.pressureDepth);
        QCOMPARE(a.pressureDepthInvert, e.pressureDepthInvert);
        QCOMPARE(a.pressureColour, e.pressureColour);
        QCOMPARE(a.colourBlend, e.colourBlend);
        QCOMPARE(a.rotation, e.rotation);
        QCOMPARE(a.offsetX, e.offsetX);
        QCOMPARE(a.offsetY, e.offsetY);
    }
    for (const DualBrushSettings* got : {&back.dual, &live.dual}) {
        const DualBrushSettings& a = *got;
        const DualBrushSettings& e = preset.dual;
        QCOMPARE(a.enabled, e.enabled);
        QCOMPARE(a.tipType, e.tipType);
        QCOMPARE(a.hardness, e.hardness);
        // The same shared object again, although the name beside it leads to no file: the panel
        // keeps the stamp it was given and does not load it anew.
        QCOMPARE(a.stamp, e.stamp);
        QCOMPARE(a.stampName, e.stampName);
        QCOMPARE(a.size, e.size);
        QCOMPARE(a.referenceSize, e.referenceSize);
        QCOMPARE(a.scaleWithBrush, e.scaleWithBrush);
        QCOMPARE(a.mode, e.mode);
        QCOMPARE(a.spacing, e.spacing);
        QCOMPARE(a.scatter, e.scatter);
        QCOMPARE(a.bothAxes, e.bothAxes);
        QCOMPARE(a.count, e.count);
        QCOMPARE(a.cells, e.cells);
        QCOMPARE(a.randomAngle, e.randomAngle);
    }
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class stands in this source file and not in a header.
QTEST_MAIN(TestBrushTexturePages)
#include "test_brush_texture_pages.moc"
