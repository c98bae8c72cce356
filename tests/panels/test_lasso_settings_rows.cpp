// The lasso settings dock as the program builds it, against a real option bar and a real texture
// library in a folder of the test's own: the rows each edit reports, records applied without a
// report, the rows and captions each choice shows, a record's trip through the dock and back
// through the bar, and the texture lists of both places.
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "support/lasso_records.h"
#include "support/test_settings.h"
#include "ui/panels/lasso_paint_controls.h"
#include "ui/panels/lasso_settings_panel.h"
#include "ui/panels/tool_options_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;
using C = LassoControl;

namespace {

// Gives null when the control is not a T. The tests use the result directly, so T has to match the
// widget the panel builds for that id.
template <typename T> T* row(const LassoSettingsPanel& panel, C id) {
    return qobject_cast<T*>(panel.control(id));
}

// The page of a tab as its shown lines: "[caption]" for a section caption, then each row's
// label (or check box text), in grid order.
QString shownLines(const LassoSettingsPanel& panel, int tab) {
    auto* area = qobject_cast<QScrollArea*>(panel.pageStack()->widget(tab));
    QWidget* content = area->widget();
    auto* grid = qobject_cast<QGridLayout*>(content->layout());
    // Captions and row labels are both QLabels in column 0, so the panel's own list of captions is
    // what tells them apart.
    const QList<QLabel*> captions = panel.sectionCaptions();
    QStringList lines;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QLayoutItem* item = grid->itemAtPosition(r, 0);
        QWidget* w = item ? item->widget() : nullptr;
        // isVisibleTo() asks whether the widget would show if the page did, so hidden tabs and a
        // panel never put on screen can be read as well. Rows with nothing in column 0, such as
        // the stretching row at the end, are skipped here.
        if (!w || !w->isVisibleTo(content))
            continue;
        // A separator line passes the visibility test but is neither a label nor a check box, so
        // it adds no text.
        if (auto* label = qobject_cast<QLabel*>(w))
            lines << (captions.contains(label) ? QStringLiteral("[%1]").arg(label->text()) : label->text());
        else if (auto* check = qobject_cast<QCheckBox*>(w))
            lines << check->text();
    }
    // A page with nothing shown gives an empty string, which is what the table below expects of
    // the Fan tab for the fills that are not a fan.
    return lines.join(QStringLiteral(", "));
}

// Paints 4 pixel squares on an 8 by 8 image. Pixel (0,0) sums to 0 and takes a, (4,0) sums to 1
// and takes b, and (4,4) sums to 2 and takes a again.
QImage checker(QColor a, QColor b) {
    QImage image(8, 8, QImage::Format_RGBA8888);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixelColor(x, y, ((x / 4 + y / 4) % 2) ? b : a);
    return image;
}

// Reads the ids in list order. "(none)" has an empty id, so a filled combo's list starts with an
// empty string.
QStringList itemIds(const QComboBox* combo) {
    QStringList ids;
    for (int i = 0; i < combo->count(); ++i)
        ids << combo->itemData(i).toString();
    return ids;
}

// A record with every field away from its default, each value one both places can hold.
LassoPaintSettings oddRecord(uint8_t fill) {
    return test::lassoRecordWithEveryField(fill, 2);
}

} // namespace

// Each test, and each row of a data-driven one, runs between init() and cleanup() with a settings
// store of its own. Tests that need textures call makeLibrary() themselves; the others leave the
// library and its folder null.
class TestLassoSettingsRows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void buildsTheThreeTabs();
    void bothChecksOffKeepsTheFill();
    void applyingARecordReportsNothing();
    void oneTextureChoiceMovesBothCombos();
    void rowVisibility_data();
    void rowVisibility();
    void roundTripThroughTheBar_data();
    void roundTripThroughTheBar();
    void barTextureLists();
    void panelTextureLists();
    void comboTexture();

private:
    // A library with two textures, "Checks" and "Stripes".
    void makeLibrary();

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<TextureLibrary> library_;
    // The ids as the library holds them, read back after adding; the tests compare against these
    // and not against the ids they asked for.
    QString checksId_, stripesId_;
};

// The store has to be in place before a test builds an option bar, because the bar reads its
// stored texture id while it is constructed. The meta types let the spies carry whole
// LassoPaintSettings records.
void TestLassoSettingsRows::init() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    registerLassoPaintMetaTypes();
}

// Releases in the reverse order of creation: the library goes before the folder it works in, which
// QTemporaryDir deletes, and the settings store goes last. Resetting a pointer that was never
// filled does nothing.
void TestLassoSettingsRows::cleanup() {
    library_.reset();
    folder_.reset();
    store_.reset();
}

void TestLassoSettingsRows::makeLibrary() {
    folder_ = std::make_unique<QTemporaryDir>();
    library_ = std::make_unique<TextureLibrary>(folder_->path().toStdString());
    // The library loads the still empty folder before anything is added, so its entries are
    // exactly the two below.
    library_->load();
    const int checks =
        library_->addTexture("Checks", makeTextureAsset(checker(Qt::red, Qt::blue), true), "tex-checks");
    const int stripes = library_->addTexture(
        "Stripes", makeTextureAsset(checker(Qt::white, Qt::black), false), "tex-stripes");
    // A negative index must not get past this check, since the conversion to size_t below would
    // turn it into a huge one.
    QVERIFY(checks >= 0 && stripes >= 0);
    checksId_ = QString::fromStdString(library_->entries[size_t(checks)].id);
    stripesId_ = QString::fromStdString(library_->entries[size_t(stripes)].id);
}

void TestLassoSettingsRows::buildsTheThreeTabs() {
    LassoSettingsPanel panel;
    QCOMPARE(panel.tabBar()->count(), 3);
    QCOMPARE(
        QStringList({panel.tabBar()->tabText(0), panel.tabBar()->tabText(1), panel.tabBar()->tabText(2)}),
        QStringList({"Shape", "Paint", "Fan"}));
    // Labels, ranges and tooltips come from the one control table the bar uses too.
    auto* width = row<QSpinBox>(panel, C::StrokeWidth);
    QCOMPARE(width->minimum(), 1);
    QCOMPARE(width->maximum(), 512);
    QCOMPARE(width->suffix(), QStringLiteral(" px"));
    QCOMPARE(row<QSpinBox>(panel, C::Scale)->suffix(), QStringLiteral("%"));
    QCOMPARE(row<QSpinBox>(panel, C::OffsetX)->suffix(), QStringLiteral(" px"));
    QVERIFY(!row<QSpinBox>(panel, C::Light)->wrapping());
    QCOMPARE(row<QSlider>(panel, C::BevelSize)->minimum(), 0);
    QCOMPARE(row<QSlider>(panel, C::BevelSize)->toolTip(),
             QStringLiteral("How far in from the outline the rounding reaches"));
    // Each target is compared as its stored number together with its text, so neither the order,
    // the numbers nor the names can change unnoticed.
    auto* drives = row<QComboBox>(panel, C::Pressure);
    QStringList targets;
    for (int i = 0; i < drives->count(); ++i)
        targets << QStringLiteral("%1 %2").arg(drives->itemData(i).toInt()).arg(drives->itemText(i));
    QCOMPARE(targets, QStringList({"0 Off", "1 Opacity", "2 Stroke width", "3 Bg colour",
                                   "4 Texture strength", "5 Edge fade"}));
    QCOMPARE(row<QComboBox>(panel, C::Texture)->objectName(), QStringLiteral("lassoTexturePaint"));
    QCOMPARE(row<QComboBox>(panel, C::Mask)->objectName(), QStringLiteral("lassoTextureMask"));
    // The shared texture has a combo on the Paint tab and another on the Fan tab. The control id
    // names the first, so the second is reached through its own accessor.
    QCOMPARE(panel.fanTextureCombo()->objectName(), QStringLiteral("lassoTextureFan"));
    // The captions are the small bold section labels.
    for (QLabel* caption : panel.sectionCaptions())
        QCOMPARE(caption->styleSheet(), QStringLiteral("font-weight: bold; color: #aaa; font-size: 10px;"));
    // Each page ends in an empty stretching row that keeps its rows at the top.
    for (int tab = 0; tab < 3; ++tab) {
        auto* grid = qobject_cast<QGridLayout*>(
            qobject_cast<QScrollArea*>(panel.pageStack()->widget(tab))->widget()->layout());
        QCOMPARE(grid->rowStretch(grid->rowCount() - 1), 1);
        QVERIFY(!grid->itemAtPosition(grid->rowCount() - 1, 0));
    }
}

void TestLassoSettingsRows::bothChecksOffKeepsTheFill() {
    LassoSettingsPanel panel;
    LassoPaintSettings strokeOnly;
    strokeOnly.fillShape = false;
    strokeOnly.strokeShape = true;
    // Applied before the spy exists. The panel starts with just the stroke checked, so clearing
    // the stroke is the step that would leave neither on.
    panel.setSettings(strokeOnly);
    auto* fill = row<QCheckBox>(panel, C::FillOn);
    auto* stroke = row<QCheckBox>(panel, C::StrokeOn);
    QVERIFY(!fill->isChecked());
    QSignalSpy edited(&panel, &LassoSettingsPanel::settingsEdited);
    stroke->setChecked(false);
    // The panel checks the fill again by itself, and that correction must be part of the same
    // report and not cause a second one.
    QCOMPARE(edited.count(), 1);
    const auto s = edited.at(0).at(0).value<LassoPaintSettings>();
    QVERIFY(s.fillShape);
    QVERIFY(!s.strokeShape);
    QVERIFY(fill->isChecked());
    QVERIFY(!stroke->isChecked());
}

void TestLassoSettingsRows::applyingARecordReportsNothing() {
    makeLibrary();
    LassoSettingsPanel panel;
    panel.setTextureLibrary(library_.get());
    // The lists have to be filled before the record is applied, or the combos would have no entry
    // for its ids to select.
    panel.refreshTextureCombos();
    LassoPaintSettings s = oddRecord(2);
    s.textureUuid = checksId_.toStdString();
    s.alphaTextureUuid = stripesId_.toStdString();
    s.behind = true;
    // One Mode combo stands for both fields. With behind set it holds kLassoBehindMode and has no
    // room for a blend as well, so the blend is 0 for the record to read back equal.
    s.layerBlend = 0;
    QSignalSpy edited(&panel, &LassoSettingsPanel::settingsEdited);
    panel.setSettings(s);
    QCOMPARE(edited.count(), 0);
    QVERIFY(!panel.isLoading());
    // Every row took it: the record reads back whole, "Behind" included.
    QVERIFY(panel.currentSettings() == s);
    QCOMPARE(row<QComboBox>(panel, C::Mode)->currentData().toInt(), kLassoBehindMode);
    QCOMPARE(panel.fanTextureCombo()->currentData().toString(), checksId_);
    QCOMPARE(row<QComboBox>(panel, C::Mask)->currentData().toString(), stripesId_);
    // The spin rows' sliders and the percent labels follow, silently.
    auto* width = row<QSpinBox>(panel, C::StrokeWidth);
    auto* grid = qobject_cast<QGridLayout*>(width->parentWidget()->layout());
    int r = 0, c = 0, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(width), &r, &c, &rs, &cs);
    // The slider in column 1 must have followed the record's stroke width of 37, though its spin
    // box sent no report.
    QCOMPARE(qobject_cast<QSlider*>(grid->itemAtPosition(r, 1)->widget())->value(), 37);
    auto* opacity = row<QSlider>(panel, C::Opacity);
    grid->getItemPosition(grid->indexOf(opacity), &r, &c, &rs, &cs);
    QCOMPARE(qobject_cast<QLabel*>(grid->itemAtPosition(r, 2)->widget())->text(), QStringLiteral("61%"));

    // After the record the rows report again: a drag of that slider, one report a step.
    grid->getItemPosition(grid->indexOf(width), &r, &c, &rs, &cs);
    auto* slider = qobject_cast<QSlider*>(grid->itemAtPosition(r, 1)->widget());
    // triggerAction() moves the slider the way user input does, by its single step, and each step
    // emits its own valueChanged.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(edited.count(), 2);
    // Two steps take the width from 37 to 38 and then to 39, so the second report carries 39. Each
    // report holds the whole record as it stood after that step.
    QCOMPARE(edited.at(1).at(0).value<LassoPaintSettings>().strokeWidth, 39.0f);
}

void TestLassoSettingsRows::oneTextureChoiceMovesBothCombos() {
    makeLibrary();
    LassoSettingsPanel panel;
    panel.setTextureLibrary(library_.get());
    panel.refreshTextureCombos();
    auto* paint = row<QComboBox>(panel, C::Texture);
    QSignalSpy edited(&panel, &LassoSettingsPanel::settingsEdited);
    QSignalSpy fanMoved(panel.fanTextureCombo(), &QComboBox::currentIndexChanged);
    // findData() turns the id into an index. The choice is made once, on the Paint tab: the Fan
    // tab's combo follows without a signal, one report goes out, and the mask stays on "(none)".
    paint->setCurrentIndex(paint->findData(stripesId_));
    QCOMPARE(panel.fanTextureCombo()->currentData().toString(), stripesId_);
    QCOMPARE(fanMoved.count(), 0);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(QString::fromStdString(edited.at(0).at(0).value<LassoPaintSettings>().textureUuid), stripesId_);
    QCOMPARE(row<QComboBox>(panel, C::Mask)->currentIndex(), 0);
}

// Each row sets the choices that decide what shows, then gives the full expected text of the three
// tabs as shownLines() writes it. Comparing whole pages also catches a row that shows when it
// should not.
void TestLassoSettingsRows::rowVisibility_data() {
    QTest::addColumn<int>("fill");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("transparency");
    QTest::addColumn<float>("bevel");
    QTest::addColumn<int>("drives");
    QTest::addColumn<bool>("stroke");
    QTest::addColumn<bool>("rays");
    QTest::addColumn<float>("hueJitter");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("paint");
    QTest::addColumn<QString>("fan");

    // The Shape tab with the stroke off, bevel 0 and a pressure target chosen: there is no Stroke
    // width and no bevel details, while Amount and Minimum show.
    const QString shapeBasic = QStringLiteral(
        "[Shape], Fill the shape, Stroke the outline, Opacity, Edge fade, Soften, [Surface], Bevel, "
        "[Pressure], Drives, Amount, Minimum");
    QTest::newRow("colour") << 0 << 0 << 0 << 0.0f << 2 << false << false << 0.0f << shapeBasic
                            << QStringLiteral(
                                   "[Paint], Fill with, [Fill colour], Hue jitter, Shade jitter, Shape hue, "
                                   "[Underneath], Pickup, Mode")
                            << QString();
    // A hue jitter of 10 brings in Patch size. The source and transparency values differ from the
    // row above too, yet change nothing, because they do not matter for a plain colour.
    QTest::newRow("colour with hue jitter")
        << 0 << 1 << 3 << 0.0f << 2 << false << false << 10.0f << shapeBasic
        << QStringLiteral(
               "[Paint], Fill with, [Fill colour], Hue jitter, Shade jitter, Patch size, Shape hue, "
               "[Underneath], Pickup, Mode")
        << QString();
    // Each switch adds or removes its own rows: the stroke brings Stroke width, the bevel brings
    // its size, light and profile, and pressure 0 takes away Amount and Minimum. Transparency 3
    // adds the mask and its amount.
    QTest::newRow("texture, mask, bevel, stroke, no pressure")
        << 1 << 0 << 3 << 0.5f << 0 << true << false << 0.0f
        << QStringLiteral("[Shape], Fill the shape, Stroke the outline, Stroke width, Opacity, Edge fade, "
                          "[Surface], Bevel, Bevel size, Light angle, Bevel profile, [Pressure], Drives")
        << QStringLiteral(
               "[Paint], Fill with, Texture, Strength, Pattern blend, Transparency, Mask texture, "
               "Transparency amount, Tile anchor, Tile scale, Tile offset X, Tile offset Y, Random "
               "tile rotation, [Fill colour], Hue jitter, Shade jitter, Shape hue, [Underneath], "
               "Pickup, Mode")
        << QString();
    // With transparency 0 both the mask combo and the amount are gone, while the tile rows stay,
    // as they belong to the texture itself.
    QTest::newRow("texture, its own transparency")
        << 1 << 0 << 0 << 0.0f << 2 << false << false << 0.0f << shapeBasic
        << QStringLiteral(
               "[Paint], Fill with, Texture, Strength, Pattern blend, Transparency, Tile anchor, Tile "
               "scale, Tile offset X, Tile offset Y, Random tile rotation, [Fill colour], Hue jitter, "
               "Shade jitter, Shape hue, [Underneath], Pickup, Mode")
        << QString();
    // The noise source uses no texture, so neither tab shows a Texture row, even with transparency
    // 3. Hue jitter is 10 here as well, but Patch size belongs to the colour and texture fills and
    // does not appear.
    QTest::newRow("fan, noise")
        << 2 << 0 << 3 << 0.0f << 2 << false << false << 10.0f << shapeBasic
        << QStringLiteral("[Paint], Fill with, Strength, [Underneath], Pickup, Mode")
        << QStringLiteral(
               "[Fan], Source, Band, Density, Break, Width jitter, Wobble, Shrink toward, Rays instead "
               "of bands, [Fan colour], Hue jitter, Streak jitter, Shade jitter");
    // Transparency 1 has an amount but no mask. The texture rows show on both tabs with a slice
    // source, without the tile rows a plain texture fill has, and the slice adds Texture row to
    // the Fan tab.
    QTest::newRow("fan, slice, dark clear, rays")
        << 2 << 1 << 1 << 0.0f << 2 << false << true << 0.0f << shapeBasic
        << QStringLiteral("[Paint], Fill with, Texture, Strength, Pattern blend, Transparency, Transparency "
                          "amount, [Underneath], Pickup, Mode")
        << QStringLiteral("[Fan], Source, Texture, Band, Break, Wobble, Texture row, Rays instead of bands, "
                          "[Fan colour], Hue jitter, Streak jitter, Shade jitter");
    // Transparency 4 needs the mask combo just as 3 does. The wrap source shows Pleats where the
    // slice shows Texture row.
    QTest::newRow("fan, wrap, inverted mask")
        << 2 << 2 << 4 << 0.0f << 2 << false << false << 0.0f << shapeBasic
        << QStringLiteral("[Paint], Fill with, Texture, Strength, Pattern blend, Transparency, Mask texture, "
                          "Transparency amount, [Underneath], Pickup, Mode")
        << QStringLiteral(
               "[Fan], Source, Texture, Band, Break, Wobble, Pleats, Shrink toward, Rays instead of "
               "bands, [Fan colour], Hue jitter, Streak jitter, Shade jitter");
}

void TestLassoSettingsRows::rowVisibility() {
    QFETCH(int, fill);
    QFETCH(int, source);
    QFETCH(int, transparency);
    QFETCH(float, bevel);
    QFETCH(int, drives);
    QFETCH(bool, stroke);
    QFETCH(bool, rays);
    QFETCH(float, hueJitter);
    QFETCH(QString, shape);
    QFETCH(QString, paint);
    QFETCH(QString, fan);
    LassoSettingsPanel panel;
    // Fields the table does not name keep their defaults, and the expected lines count on that:
    // "Fill the shape" is on, for one.
    LassoPaintSettings s;
    s.fill = uint8_t(fill);
    s.fanSource = uint8_t(source);
    s.textureAlpha = uint8_t(transparency);
    s.bevel = bevel;
    s.pressure = uint8_t(drives);
    s.strokeShape = stroke;
    s.fanRays = rays;
    s.fillHue = hueJitter;
    // Applying the record alone must update the rows; the panel is never shown and no control is
    // touched.
    panel.setSettings(s);
    QCOMPARE(shownLines(panel, 0), shape);
    QCOMPARE(shownLines(panel, 1), paint);
    QCOMPARE(shownLines(panel, 2), fan);
    // Separator lines stay whatever shows.
    for (QFrame* line : panel.findChildren<QFrame*>()) {
        // Labels and scroll areas are QFrames too, so the shape and the style pick out the section
        // separators.
        if (line->frameShape() == QFrame::HLine && line->styleSheet() == QStringLiteral("color: #444;"))
            QVERIFY(line->isVisibleTo(line->parentWidget()));
    }
}

void TestLassoSettingsRows::roundTripThroughTheBar_data() {
    QTest::addColumn<LassoPaintSettings>("record");
    QTest::addColumn<LassoPaintSettings>("expected");
    QTest::newRow("defaults") << LassoPaintSettings{} << LassoPaintSettings{};
    for (const uint8_t fill : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        // One record per fill kind, each expected to come back exactly as it went in.
        const LassoPaintSettings s = oddRecord(fill);
        QTest::addRow("fill %d, odd values", int(fill)) << s << s;
    }
    LassoPaintSettings behind = oddRecord(1);
    behind.behind = true;
    behind.layerBlend = 0;
    QTest::newRow("behind") << behind << behind;
    // The bar's bevel size starts at 1.
    LassoPaintSettings noBevelSize = oddRecord(0);
    noBevelSize.bevelSize = 0.0f;
    // A bevel size of 0 is one the dock can hold, as its slider starts at 0, but the bar cannot.
    // The bar raises it to 1 percent, so the record returns with 0.01.
    LassoPaintSettings heldBevelSize = noBevelSize;
    heldBevelSize.bevelSize = 0.01f;
    QTest::newRow("bevel size 0") << noBevelSize << heldBevelSize;
}

void TestLassoSettingsRows::roundTripThroughTheBar() {
    QFETCH(LassoPaintSettings, record);
    QFETCH(LassoPaintSettings, expected);
    // The library is made here and not in the data function, which runs before init() and so
    // cannot know the ids yet.
    makeLibrary();
    ToolOptionsPanel bar;
    bar.setTextureLibrary(library_.get());
    LassoSettingsPanel panel;
    panel.setTextureLibrary(library_.get());
    panel.refreshTextureCombos();
    // Records with a texture or fan fill get the ids of textures that exist, in both record and
    // expected. Both combos can then select them, and the comparison covers the ids as well.
    if (record.fill != 0) {
        record.textureUuid = checksId_.toStdString();
        record.alphaTextureUuid = stripesId_.toStdString();
        expected.textureUuid = record.textureUuid;
        expected.alphaTextureUuid = record.alphaTextureUuid;
    }
    bar.setLassoPaintSettings(record, false, true);
    // The record goes from the bar to the dock and back to the bar, so a field that either place
    // drops or rounds shows up in the final comparison.
    panel.setSettings(bar.lassoPaintSettings());
    bar.setLassoPaintSettings(panel.currentSettings(), false, true);
    const LassoPaintSettings back = bar.lassoPaintSettings();
    // These two fields are compared first because QCOMPARE prints both values on a mismatch,
    // whereas the check of the whole record can only say that it differs.
    QCOMPARE(back.bevelSize, expected.bevelSize);
    QCOMPARE(back.textureUuid, expected.textureUuid);
    QVERIFY(back == expected);
}

void TestLassoSettingsRows::barTextureLists() {
    makeLibrary();
    // The id stored last time waits for the library.
    {
        // Written in a scope of its own, so the value is stored and the QSettings object gone
        // before the bar is built and reads it.
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                        QStringLiteral("Vesk Paint"));
        store.setValue(QStringLiteral("lassoPaint/textureUuid"), stripesId_);
    }
    ToolOptionsPanel bar;
    auto* texture = qobject_cast<QComboBox*>(bar.lassoControl(C::Texture));
    auto* mask = qobject_cast<QComboBox*>(bar.lassoControl(C::Mask));
    QCOMPARE(bar.pendingTextureId(), stripesId_);
    // Without a library the combo has just "(none)", so the stored id cannot be selected yet and
    // is kept as pending.
    QCOMPARE(texture->count(), 1);
    QSignalSpy changed(&bar, &ToolOptionsPanel::lassoPaintSettingsChanged);
    QSignalSpy picked(texture, &QComboBox::currentIndexChanged);

    // Handing over the library is enough to fill both combos and select the pending id, and both
    // spies must stay silent while it happens.
    bar.setTextureLibrary(library_.get());
    QCOMPARE(itemIds(texture), QStringList({QString(), checksId_, stripesId_}));
    QCOMPARE(texture->itemText(1), QStringLiteral("Checks"));
    QCOMPARE(texture->iconSize(), QSize(20, 20));
    QVERIFY(!texture->itemIcon(1).isNull());
    QCOMPARE(itemIds(mask), itemIds(texture));
    QCOMPARE(texture->currentData().toString(), stripesId_);
    QVERIFY(bar.pendingTextureId().isEmpty()); // used once, then forgotten
    QCOMPARE(mask->currentIndex(), 0);
    QCOMPARE(picked.count(), 0);
    QCOMPARE(changed.count(), 0);

    // A later refill keeps the painter's own choice.
    texture->setCurrentIndex(1);
    QCOMPARE(changed.count(), 1);
    library_->addTexture("Third", makeTextureAsset(checker(Qt::green, Qt::black), false), "tex-third");
    bar.refillTextureCombos();
    // "(none)" plus three textures. The selection is restored by id, so "Checks" stays chosen and
    // the stored "Stripes" does not come back.
    QCOMPARE(texture->count(), 4);
    QCOMPARE(texture->currentData().toString(), checksId_);

    // A texture gone from the library leaves "(none)", reported by neither the combo nor the bar.
    picked.clear();
    changed.clear();
    // removeTexture() takes an index, so the id is looked up first. The combo still lists the
    // texture until the refill.
    library_->removeTexture(library_->indexOf(checksId_.toStdString()));
    bar.refillTextureCombos();
    QCOMPARE(texture->currentIndex(), 0);
    QCOMPARE(picked.count(), 0);
    QCOMPARE(changed.count(), 0);
}

void TestLassoSettingsRows::panelTextureLists() {
    makeLibrary();
    LassoSettingsPanel panel;
    QCOMPARE(row<QComboBox>(panel, C::Texture)->count(), 1);
    panel.setTextureLibrary(library_.get());
    QSignalSpy edited(&panel, &LassoSettingsPanel::settingsEdited);
    // The dock fills its lists in this call, and all three texture combos, mask included, get the
    // same entries in library order.
    panel.refreshTextureCombos();
    for (QComboBox* combo : panel.allTextureCombos()) {
        QCOMPARE(itemIds(combo), QStringList({QString(), checksId_, stripesId_}));
        QCOMPARE(combo->itemText(0), QStringLiteral("(none)"));
        QCOMPARE(combo->itemText(2), QStringLiteral("Stripes"));
    }
    QCOMPARE(edited.count(), 0);

    // An id the library lacks shows as "(none)" in both texture combos, yet stays the record's.
    LassoPaintSettings s;
    s.fill = 1;
    s.textureUuid = "tex-elsewhere";
    panel.setSettings(s);
    QCOMPARE(row<QComboBox>(panel, C::Texture)->currentIndex(), 0);
    QCOMPARE(panel.fanTextureCombo()->currentIndex(), 0);
    row<QSlider>(panel, C::Opacity)->setValue(50);
    QCOMPARE(edited.count(), 1);
    // The report carries the id from the record and not the empty one the combos show, so editing
    // another row does not lose a texture this library lacks.
    QCOMPARE(edited.at(0).at(0).value<LassoPaintSettings>().textureUuid, std::string("tex-elsewhere"));

    // A refill selects the stored ids again, silently.
    s.textureUuid = stripesId_.toStdString();
    s.alphaTextureUuid = checksId_.toStdString();
    panel.setSettings(s);
    library_->addTexture("Third", makeTextureAsset(checker(Qt::green, Qt::black), false), "tex-third");
    panel.refreshTextureCombos();
    // "(none)" plus three textures, with each combo back on its stored id: both texture combos on
    // "Stripes" and the mask on "Checks".
    QCOMPARE(row<QComboBox>(panel, C::Texture)->count(), 4);
    QCOMPARE(row<QComboBox>(panel, C::Texture)->currentData().toString(), stripesId_);
    QCOMPARE(panel.fanTextureCombo()->currentData().toString(), stripesId_);
    QCOMPARE(row<QComboBox>(panel, C::Mask)->currentData().toString(), checksId_);
    // Still the one report from the opacity edit; neither applying the record nor the refill added
    // another.
    QCOMPARE(edited.count(), 1);
}

void TestLassoSettingsRows::comboTexture() {
    makeLibrary();
    ToolOptionsPanel bar;
    auto* texture = qobject_cast<QComboBox*>(bar.lassoControl(C::Texture));
    QVERIFY(!bar.comboTexture(texture)); // no library
    // Pixels not loaded yet load on demand.
    library_->entries[size_t(library_->indexOf(checksId_.toStdString()))].asset.reset();
    // The asset was dropped before the bar got the library, so the pixels checked below cannot be
    // the ones makeLibrary() left in memory.
    bar.setTextureLibrary(library_.get());
    QVERIFY(!bar.comboTexture(texture)); // "(none)"
    texture->setCurrentIndex(texture->findData(checksId_));
    const std::shared_ptr<const TextureAsset> asset = bar.comboTexture(texture);
    QVERIFY(asset);
    QVERIFY(asset->hasPixels());
    // "Checks" was made from a red and blue image with the colour argument true, and that has to
    // survive the loading.
    QVERIFY(asset->hasColour());
    QCOMPARE(asset->width, 8);
    // Compares the shared pointers themselves: a second request gives the same loaded object, not
    // another copy.
    QCOMPARE(bar.lassoPaintTexture(false), asset);
    QVERIFY(!bar.lassoPaintTexture(true));
    // An entry whose id the library does not know can still be selected, and the bar answers it
    // with null as it does for "(none)".
    texture->addItem(QStringLiteral("Gone"), QStringLiteral("tex-gone"));
    texture->setCurrentIndex(texture->count() - 1);
    QVERIFY(!bar.comboTexture(texture));
}

QTEST_MAIN(TestLassoSettingsRows)
#include "test_lasso_settings_rows.moc"
