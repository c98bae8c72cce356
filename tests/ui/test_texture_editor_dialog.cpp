// The texture editor as a real dialog on the offscreen platform: controls found by their object
// names and driven as a user drives them, colour dialogs and the screen eyedropper answered by
// the test. Expected pixels come from the image operations applied by hand to the same input.
#include "settings/app_settings.h"
#include "brush/texture_image_ops.h"
#include "modal_answer.h"
#include "support/test_settings.h"
#include "ui/colour/screen_eyedropper.h"
#include "ui/dialogs/colour_prompt.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/textures/texture_editor_dialog.h"
#include "ui/textures/texture_editor_swatches.h"
#include "ui/textures/texture_tile_view.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;

namespace {

using Dialog = std::unique_ptr<TextureEditorDialog>;
using Step = std::function<void(TextureEditorDialog&)>;

// RGBA8888 is used for all the inputs here, and resultFitsTheLargestTexture expects it from the
// dialog too. QImage's == also compares formats, so equal pixels in another format would not
// match.
QImage solid(int w, int h, const QColor& colour) {
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

// Every pixel different, so a turn, flip or shift always shows.
QImage numbered(int w, int h) {
    // The factors 37 and 53 are odd, so red differs between columns and green between rows for
    // sizes up to 256. In a 6 x 4 image, pixel (2, 1) is (74, 53, 88): 2 x 37, 1 x 53 and (2 + 6)
    // x 11.
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            row[x * 4 + 0] = uint8_t(x * 37 % 256);
            row[x * 4 + 1] = uint8_t(y * 53 % 256);
            row[x * 4 + 2] = uint8_t((x + y * w) * 11 % 256);
            row[x * 4 + 3] = 255;
        }
    }
    return image;
}

// Opaque in the middle, transparent margins around it.
QImage framed(int w, int h, const QRect& opaque) {
    QImage image = solid(w, h, Qt::transparent);
    // QRect's bottom and right are the last row and column inside it, hence <= in both loops.
    for (int y = opaque.top(); y <= opaque.bottom(); ++y)
        for (int x = opaque.left(); x <= opaque.right(); ++x)
            image.setPixelColor(x, y, QColor(200, 40, 40));
    return image;
}

// By default this opens a colour texture for editing. Only opensInItsMode passes the other flags.
Dialog open(const QImage& image, bool hasColour = true, bool fromSelection = false) {
    return std::make_unique<TextureEditorDialog>(image, QStringLiteral("Bricks"), hasColour, fromSelection);
}

// Works for anything below the dialog that is a QObject, button groups included. The warning puts
// the missing name into the log before the caller uses the null pointer.
template <typename T> T* find(const QWidget& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QLatin1String(name));
    if (!widget)
        qWarning("no %s in the editor", name);
    return widget;
}

QSlider* slider(const QWidget& d, const char* name) {
    return find<QSlider>(d, name);
}
QSpinBox* spin(const QWidget& d, const char* name) {
    return find<QSpinBox>(d, name);
}
QCheckBox* check(const QWidget& d, const char* name) {
    return find<QCheckBox>(d, name);
}
QLabel* label(const QWidget& d, const char* name) {
    return find<QLabel>(d, name);
}
// Searching for the base class finds push buttons, tool buttons and check boxes alike.
QAbstractButton* button(const QWidget& d, const char* name) {
    return find<QAbstractButton>(d, name);
}
// QAbstractButton::click does nothing on a disabled button, so a test that expects an effect also
// shows that the button was enabled.
void click(const QWidget& d, const char* name) {
    button(d, name)->click();
}

// The ids the tests rely on: 0 is no matte, 1 the custom colour, and the presets start at 10 with
// white, then 11 black and 12 #808080. The result is -1 if nothing is checked.
int checkedMatte(const QWidget& d) {
    return find<QButtonGroup>(d, "matteGroup")->checkedId();
}
// Ids differ from those of the matte: 1 is the difference guide, 2 the custom colour, and presets
// start at 10.
int checkedGuide(const QWidget& d) {
    return find<QButtonGroup>(d, "guideGroup")->checkedId();
}

// Reads the icon at 16 x 16. The tests use it at (2, 2) to see which colour a custom button shows.
QColor iconPixel(const QAbstractButton* b, int x, int y) {
    return b->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32).pixelColor(x, y);
}

// The colour prompt answers every colour dialog with one colour until the guard ends.
struct ColourAnswer {
    // The title pointer is kept in the prompt, so the string must outlive this guard; the tests
    // declare it outside the guard's scope. An invalid colour stands for a cancelled dialog.
    explicit ColourAnswer(const QColor& colour, QString* title = nullptr) {
        ui::setColourPrompt([colour, title](const QColor&, QWidget*, const QString& t, bool) {
            if (title)
                *title = t;
            return colour;
        });
    }
    // Clearing the prompt here also covers a check that fails and returns in the middle of a test.
    ~ColourAnswer() { ui::setColourPrompt({}); }
};

} // namespace

// Lets a Step travel through QVariant, which the data tables need for addColumn and QFETCH.
Q_DECLARE_METATYPE(Step)

class TestTextureEditorDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Bakes and their undo.
    void aBakeTurnsWhatThePreviewShowed();
    void greyscaleOutlivesBakesAndUndo();
    void stepsThatChangeNothingAddNoEntry_data();
    void stepsThatChangeNothingAddNoEntry();
    void cropToARectangle();
    void undoAndRedoReturnImageAndValues();
    void revertIsUndoable();
    void aSmallerBaseClearsTheCrop();

    // Controls.
    void offsetByHalf_data();
    void offsetByHalf();
    void scaleControls_data();
    void scaleControls();
    void constrainedResize_data();
    void constrainedResize();
    void toPowerOfTwo_data();
    void toPowerOfTwo();
    void greyscaleNeedsAMatte();
    void aPresetColourFromTheDialogChecksThePreset();
    void cropButtonsFollowTheRectangle();
    void bakeInMergesTheBand();
    void pickedMatteFromTheScreen_data();
    void pickedMatteFromTheScreen();

    // Frame.
    void opensInItsMode_data();
    void opensInItsMode();
    void resultFitsTheLargestTexture_data();
    void resultFitsTheLargestTexture();
    void previewAndSizeFields_data();
    void previewAndSizeFields();
    void saveButtonsSetTheKindOfSave_data();
    void saveButtonsSetTheKindOfSave();
    void tilingOffDisablesTheGuide();
    void guideColourFromTheDialog();
    void storedGuideModeIsClamped();
    void zoomSliderAndViewFollowEachOther();
    void undoKeyFollowsTheBinding();
    void guideSettingsAreStoredAtOnce();

private:
    // Built once in initTestCase and shared by all tests. guideSettingsAreStoredAtOnce also asks
    // it for the path of the settings file.
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestTextureEditorDialog::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

// Runs before each test and each data row. Some tests leave a guide mode, a guide colour or an
// empty undo binding behind, so the settings are cleared first and the shortcuts applied after
// that, from the cleared settings.
void TestTextureEditorDialog::init() {
    AppSettings::instance().settings.clear();
    ShortcutRegistry::instance().reapplyAll();
}

// --- Bakes

void TestTextureEditorDialog::aBakeTurnsWhatThePreviewShowed() {
    // Width and height differ, so a quarter turn also shows in the size.
    const QImage image = numbered(6, 4);
    Dialog d = open(image);
    slider(*d, "brightnessSlider")->setValue(30);
    QCOMPARE(label(*d, "brightnessValueLabel")->text(), QStringLiteral("30"));

    click(*d, "rotateCwButton");
    // The slider's 30 reaches the image operation as 0.3. The expected image is adjusted first and
    // turned second, the order in which the preview and then the bake apply.
    const QImage brightened = applyBasicAdjustments(image, 0.3f, 0.0f, false, false, false, Qt::white);
    QCOMPARE(d->baseImage(), quarterTurn(brightened, true));
    QCOMPARE(d->baseImage().size(), QSize(4, 6));
    // The brightness is part of the pixels now. If the slider kept its 30, the preview would
    // brighten the image a second time.
    QCOMPARE(slider(*d, "brightnessSlider")->value(), 0);
    QCOMPARE(label(*d, "brightnessValueLabel")->text(), QStringLiteral("0"));
    QCOMPARE(label(*d, "sizeLabel")->text(), QStringLiteral("4 x 6 px"));
    QVERIFY(button(*d, "undoButton")->isEnabled());

    click(*d, "undoButton");
    // An undo entry holds the control values as well as the image, so the user gets back the
    // unbaked state.
    QCOMPARE(d->baseImage(), image);
    QCOMPARE(slider(*d, "brightnessSlider")->value(), 30);
    QCOMPARE(label(*d, "brightnessValueLabel")->text(), QStringLiteral("30"));
    QVERIFY(!button(*d, "undoButton")->isEnabled());
    QVERIFY(button(*d, "redoButton")->isEnabled());
}

// Greyscale and its matte describe the texture as a whole and stay set through a bake. Without
// greyscale a bake resets the matte to none, as undoAndRedoReturnImageAndValues shows after its
// redo.
void TestTextureEditorDialog::greyscaleOutlivesBakesAndUndo() {
    Dialog d = open(numbered(8, 8));
    check(*d, "greyscaleCheck")->setChecked(true);
    click(*d, "mattePresetButton");                            // the first preset: white
    find<QButtonGroup>(*d, "matteGroup")->button(11)->click(); // black
    QCOMPARE(checkedMatte(*d), 11);

    click(*d, "flipHorizontalButton");
    QVERIFY(check(*d, "greyscaleCheck")->isChecked());
    QCOMPARE(checkedMatte(*d), 11);
    // None stays disabled, since greyscale is still on after the bake.
    QVERIFY(!button(*d, "matteNoneButton")->isEnabled());

    click(*d, "undoButton");
    QVERIFY(check(*d, "greyscaleCheck")->isChecked());
    QCOMPARE(checkedMatte(*d), 11);
}

void TestTextureEditorDialog::stepsThatChangeNothingAddNoEntry_data() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<Step>("step");
    // One pixel is too narrow for a crop. The crop button is disabled for such a rectangle, so
    // applyCrop is called directly to reach its own check.
    QTest::newRow("crop 1 x 40") << numbered(50, 50) << Step([](TextureEditorDialog& d) {
        check(d, "tileCheck")->setChecked(false);
        d.tileView()->setCropRect(QRect(5, 5, 1, 40));
        d.applyCrop();
    });
    QTest::newRow("trim an opaque texture")
        << numbered(20, 10) << Step([](TextureEditorDialog& d) { click(d, "trimButton"); });
    // With no visible pixel there is nothing to trim to, and the image must stay as it is and not
    // become empty.
    QTest::newRow("trim a transparent texture")
        << solid(20, 10, Qt::transparent) << Step([](TextureEditorDialog& d) { click(d, "trimButton"); });
    QTest::newRow("power of 2 on 512 x 256")
        << numbered(512, 256) << Step([](TextureEditorDialog& d) { click(d, "powerOfTwoButton"); });
    QTest::newRow("resize to the same size")
        << numbered(30, 20) << Step([](TextureEditorDialog& d) { click(d, "resizeButton"); });
    // The flatten button is disabled while the matte is none, so this click must have no effect.
    QTest::newRow("flatten without a matte")
        << framed(20, 20, QRect(5, 5, 10, 10))
        << Step([](TextureEditorDialog& d) { d.findChild<QPushButton*>("flattenButton")->click(); });
    // The band slider starts at 0, which means no blend to bake.
    QTest::newRow("bake in without a band")
        << numbered(20, 20) << Step([](TextureEditorDialog& d) { click(d, "bakeInButton"); });
}

void TestTextureEditorDialog::stepsThatChangeNothingAddNoEntry() {
    QFETCH(QImage, image);
    QFETCH(Step, step);
    Dialog d = open(image);
    step(*d);
    // A step without effect must not leave an entry that the user would have to undo for nothing.
    QCOMPARE(d->undoDepth(), 0);
    QVERIFY(!button(*d, "undoButton")->isEnabled());
    QCOMPARE(d->baseImage(), image);
}

void TestTextureEditorDialog::cropToARectangle() {
    const QImage image = numbered(10, 10);
    Dialog d = open(image);
    // Tiling is switched off first, because cropping works on the single image and not on the
    // tiled view.
    check(*d, "tileCheck")->setChecked(false);
    d->tileView()->setCropRect(QRect(3, 4, 2, 2));
    QCOMPARE(label(*d, "cropInfoLabel")->text(), QStringLiteral("2 x 2 at (3, 4)"));
    QVERIFY(button(*d, "cropButton")->isEnabled());
    click(*d, "cropButton");
    // QImage::copy gives the expected pixels: a rectangle taken from the original at (3, 4).
    QCOMPARE(d->baseImage(), image.copy(3, 4, 2, 2));
    // The old rectangle would refer to positions in the larger image, so it goes away with the
    // crop.
    QVERIFY(!d->tileView()->hasCrop());
    QCOMPARE(label(*d, "cropInfoLabel")->text(), QStringLiteral("No rectangle"));
    QVERIFY(!button(*d, "cropButton")->isEnabled());
    QCOMPARE(d->undoDepth(), 1);
}

void TestTextureEditorDialog::undoAndRedoReturnImageAndValues() {
    const QImage image = numbered(8, 6);
    Dialog d = open(image);
    // Sets a mix of sliders, a check box, a spin box and a matte, each away from its default, so a
    // value missing from the undo entry shows below.
    slider(*d, "offsetXSlider")->setValue(25);
    slider(*d, "contrastSlider")->setValue(-40);
    slider(*d, "bandSlider")->setValue(30);
    check(*d, "invertValuesCheck")->setChecked(true);
    spin(*d, "scaleSpin")->setValue(150);
    find<QButtonGroup>(*d, "matteGroup")->button(12)->click();
    // The flip bakes all these live values into the base image and resets them.
    click(*d, "flipVerticalButton");
    const QImage baked = d->baseImage();
    QVERIFY(baked != image);

    click(*d, "undoButton");
    QCOMPARE(d->baseImage(), image);
    QCOMPARE(slider(*d, "offsetXSlider")->value(), 25);
    QCOMPARE(label(*d, "offsetXValueLabel")->text(), QStringLiteral("25%"));
    QCOMPARE(slider(*d, "contrastSlider")->value(), -40);
    QCOMPARE(slider(*d, "bandSlider")->value(), 30);
    QCOMPARE(label(*d, "bandValueLabel")->text(), QStringLiteral("30%"));
    QVERIFY(check(*d, "invertValuesCheck")->isChecked());
    QCOMPARE(spin(*d, "scaleSpin")->value(), 150);
    // The slider runs on a curve, not in percent: 150 % sits at position 65. Spin box and slider
    // both have to come back.
    QCOMPARE(slider(*d, "scaleSlider")->value(), scalePercentToSlider(150));
    QCOMPARE(checkedMatte(*d), 12);

    click(*d, "redoButton");
    QCOMPARE(d->baseImage(), baked);
    // Redo returns the state right after the bake, where the controls are at their defaults.
    QCOMPARE(slider(*d, "offsetXSlider")->value(), 0);
    QCOMPARE(spin(*d, "scaleSpin")->value(), 100);
    QCOMPARE(checkedMatte(*d), 0);

    // A bake after an undo starts a new branch: nothing is left to redo.
    click(*d, "undoButton");
    QCOMPARE(d->redoDepth(), 1);
    click(*d, "rotateCcwButton");
    QCOMPARE(d->redoDepth(), 0);
    QVERIFY(!button(*d, "redoButton")->isEnabled());
}

void TestTextureEditorDialog::revertIsUndoable() {
    const QImage image = numbered(6, 4);
    Dialog d = open(image);
    click(*d, "rotateCwButton");
    // The turned image is kept, because undoing the revert must lead back to it and not to the
    // opened image.
    const QImage edited = d->baseImage();
    // Revert is a step in the history like any bake; it does not empty the undo list.
    click(*d, "revertButton");
    QCOMPARE(d->baseImage(), image);
    click(*d, "undoButton");
    QCOMPARE(d->baseImage(), edited);
    click(*d, "redoButton");
    QCOMPARE(d->baseImage(), image);
}

void TestTextureEditorDialog::aSmallerBaseClearsTheCrop() {
    Dialog d = open(numbered(100, 100));
    check(*d, "tileCheck")->setChecked(false);
    check(*d, "constrainCheck")->setChecked(false);
    // This rectangle reaches to 90 in both directions, so it no longer fits once the image is 60 x
    // 60.
    d->tileView()->setCropRect(QRect(50, 50, 40, 40));
    QCOMPARE(label(*d, "cropInfoLabel")->text(), QStringLiteral("40 x 40 at (50, 50)"));
    spin(*d, "resizeWidthSpin")->setValue(60);
    spin(*d, "resizeHeightSpin")->setValue(60);
    click(*d, "resizeButton");
    QCOMPARE(d->baseImage().size(), QSize(60, 60));
    // The rectangle is dropped, not cut down to the part that would still fit.
    QVERIFY(!d->tileView()->hasCrop());
    QCOMPARE(label(*d, "cropInfoLabel")->text(), QStringLiteral("No rectangle"));
}

// --- Controls

void TestTextureEditorDialog::offsetByHalf_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The button adds 50 and wraps at 100: 30 becomes 80, 70 becomes 20, and 50 becomes 0.
    QTest::newRow("30") << 30 << 80;
    QTest::newRow("70") << 70 << 20;
    QTest::newRow("50") << 50 << 0;
}

void TestTextureEditorDialog::offsetByHalf() {
    QFETCH(int, from);
    QFETCH(int, to);
    const QImage image = numbered(20, 20);
    Dialog d = open(image);
    QCOMPARE(label(*d, "offsetXValueLabel")->text(), QStringLiteral("0%"));
    QCOMPARE(label(*d, "offsetYValueLabel")->text(), QStringLiteral("0%"));
    slider(*d, "offsetXSlider")->setValue(from);
    slider(*d, "offsetYSlider")->setValue(from);
    click(*d, "offsetHalfButton");
    QCOMPARE(slider(*d, "offsetXSlider")->value(), to);
    QCOMPARE(slider(*d, "offsetYSlider")->value(), to);
    QCOMPARE(label(*d, "offsetXValueLabel")->text(), QStringLiteral("%1%").arg(to));
    // The preview follows through the sliders' own handlers.
    const int shift = int(std::lround(to / 100.0 * 20));
    // On the 20 px image, 80 % is a shift of 16 px, 20 % one of 4 px, and 0 % leaves it alone.
    QCOMPARE(d->composePreview(image), offsetWrap(image, shift, shift));
}

// The rows fit position = 25 x log2(percent / 25), rounded: 200 / 25 is 8, three doublings, so 75.
// The range is 25 % at position 0 to 400 % at position 100.
void TestTextureEditorDialog::scaleControls_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("position");
    auto atSlider = [](int s) {
        return Step([s](TextureEditorDialog& d) { slider(d, "scaleSlider")->setValue(s); });
    };
    QTest::newRow("slider 0") << atSlider(0) << 25 << 0;
    QTest::newRow("slider 75") << atSlider(75) << 200 << 75;
    QTest::newRow("slider 100") << atSlider(100) << 400 << 100;
    QTest::newRow("typed 150") << Step([](TextureEditorDialog& d) { spin(d, "scaleSpin")->setValue(150); })
                               << 150 << 65;
    // Half of 75 is 37.5, which becomes 38.
    QTest::newRow("halved at 75") << Step([](TextureEditorDialog& d) {
        spin(d, "scaleSpin")->setValue(75);
        click(d, "scaleHalveButton");
    }) << 38 << scalePercentToSlider(38);
    // 25 is the smallest scale, so halving it changes nothing.
    QTest::newRow("halved at 25") << Step([](TextureEditorDialog& d) {
        spin(d, "scaleSpin")->setValue(25);
        click(d, "scaleHalveButton");
    }) << 25 << 0;
    // 600 is beyond the range and stops at 400.
    QTest::newRow("doubled at 300") << Step([](TextureEditorDialog& d) {
        spin(d, "scaleSpin")->setValue(300);
        click(d, "scaleDoubleButton");
    }) << 400 << 100;
}

void TestTextureEditorDialog::scaleControls() {
    QFETCH(Step, step);
    QFETCH(int, percent);
    QFETCH(int, position);
    const QImage image = numbered(16, 16);
    Dialog d = open(image);
    step(*d);
    QCOMPARE(spin(*d, "scaleSpin")->value(), percent);
    QCOMPARE(slider(*d, "scaleSlider")->value(), position);
    // The typed percentage drives the preview, not the rounded slider position: by the curve,
    // position 65 would lead back to about 152 % instead of 150 %.
    QCOMPARE(d->composePreview(image), scaleWrap(image, percent / 100.0));
}

void TestTextureEditorDialog::constrainedResize_data() {
    QTest::addColumn<bool>("constrained");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("W 300") << true << 300 << 150;
    // At 1000:500 a width of 5 would give 2.5; the height field stops at 4. The typed 5 stays as
    // it is.
    QTest::newRow("W 5 stops at the smallest H") << true << 5 << 4;
    // Without the constraint the height keeps the image's own 500.
    QTest::newRow("unconstrained") << false << 300 << 500;
}

void TestTextureEditorDialog::constrainedResize() {
    QFETCH(bool, constrained);
    QFETCH(int, width);
    QFETCH(int, height);
    Dialog d = open(solid(1000, 500, Qt::darkGreen));
    check(*d, "constrainCheck")->setChecked(constrained);
    spin(*d, "resizeWidthSpin")->setValue(width);
    QCOMPARE(spin(*d, "resizeHeightSpin")->value(), height);
    QCOMPARE(d->baseImage().size(), QSize(1000, 500)); // the fields alone resize nothing
}

void TestTextureEditorDialog::toPowerOfTwo_data() {
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    // Sizes go down to a power of two, not to the nearest: 1000 becomes 512 although 1024 is
    // closer. 500 becomes 256.
    QTest::newRow("1000 x 500") << QSize(1000, 500) << QSize(512, 256);
    // 10 would go down to 8 and is raised to 16. Each side is handled on its own, so the
    // proportions may change.
    QTest::newRow("10 x 3000, at least 16") << QSize(10, 3000) << QSize(16, 2048);
}

void TestTextureEditorDialog::toPowerOfTwo() {
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    Dialog d = open(solid(from.width(), from.height(), Qt::darkBlue));
    // The current size counts, not what the fields were set to.
    check(*d, "constrainCheck")->setChecked(false);
    // If this field counted, the new width would be 64 and not 512 or 16.
    spin(*d, "resizeWidthSpin")->setValue(100);
    click(*d, "powerOfTwoButton");
    QCOMPARE(d->baseImage().size(), to);
    // Changing both sides is a single step for undo.
    QCOMPARE(d->undoDepth(), 1);
    // After the step the field shows the new size, and the 100 typed before is gone.
    QCOMPARE(spin(*d, "resizeWidthSpin")->value(), to.width());
}

void TestTextureEditorDialog::greyscaleNeedsAMatte() {
    // The transparent margin gives the matte something to fill.
    Dialog d = open(framed(10, 10, QRect(2, 2, 4, 4)));
    QCOMPARE(checkedMatte(*d), 0);
    QVERIFY(!button(*d, "flattenButton")->isEnabled());
    check(*d, "greyscaleCheck")->setChecked(true);
    // Greyscale cannot go without a matte, so switching it on moves the choice from none to the
    // first preset.
    QCOMPARE(checkedMatte(*d), 10);
    QVERIFY(!button(*d, "matteNoneButton")->isEnabled());
    QVERIFY(button(*d, "flattenButton")->isEnabled());
    // The none id is ignored while greyscale is on, even when it arrives.
    emit find<QButtonGroup>(*d, "matteGroup")->idClicked(0);
    // The signal was emitted by hand, because click() on the disabled none button would never have
    // reached the handler.
    QCOMPARE(checkedMatte(*d), 10);

    check(*d, "greyscaleCheck")->setChecked(false);
    QVERIFY(button(*d, "matteNoneButton")->isEnabled());
    // Switching greyscale off makes none available again but does not choose it; that is left to
    // the user.
    QCOMPARE(checkedMatte(*d), 10);
    click(*d, "matteNoneButton");
    QCOMPARE(checkedMatte(*d), 0);
}

void TestTextureEditorDialog::aPresetColourFromTheDialogChecksThePreset() {
    Dialog d = open(numbered(8, 8));
    QString title;
    {
        // #808080 is also the preset with id 12. A colour from the dialog that matches a preset
        // checks that preset instead of the custom button.
        ColourAnswer answer(QColor(0x80, 0x80, 0x80), &title);
        click(*d, "matteCustomButton");
    }
    QCOMPARE(title, QStringLiteral("Matte Colour"));
    QCOMPARE(checkedMatte(*d), 12);
    // The custom button keeps its neutral icon, since the colour went to the preset.
    QCOMPARE(iconPixel(button(*d, "matteCustomButton"), 2, 2), QColor(0x2d, 0x2d, 0x2d));
    {
        // No preset has this colour, so the custom button is checked and its icon takes the
        // colour.
        ColourAnswer answer(QColor(10, 200, 30));
        click(*d, "matteCustomButton");
    }
    QCOMPARE(checkedMatte(*d), 1);
    QCOMPARE(iconPixel(button(*d, "matteCustomButton"), 2, 2), QColor(10, 200, 30));
    {
        // The braces matter: with round brackets this line would declare a function, and no prompt
        // would be set.
        ColourAnswer cancelled{QColor()};
        find<QButtonGroup>(*d, "matteGroup")->button(1)->click();
    }
    QCOMPARE(checkedMatte(*d), 1);
    // Choosing a matte changes only a live value, so there is nothing to undo.
    QCOMPARE(d->undoDepth(), 0);
}

void TestTextureEditorDialog::cropButtonsFollowTheRectangle() {
    Dialog d = open(numbered(64, 32));
    QVERIFY(check(*d, "tileCheck")->isChecked());
    QCOMPARE(label(*d, "cropHintLabel")->text(), QStringLiteral("Turn off tiling below to crop!"));
    // Resetting the crop selects the whole image, and since a crop needs the untiled view, it also
    // turns tiling off.
    click(*d, "resetCropButton");
    QVERIFY(!check(*d, "tileCheck")->isChecked());
    QVERIFY(!d->tileView()->isTiled());
    QCOMPARE(d->tileView()->cropRect(), QRect(0, 0, 64, 32));
    QVERIFY(button(*d, "cropButton")->isEnabled());
    QVERIFY(button(*d, "clearCropButton")->isEnabled());
    QCOMPARE(label(*d, "cropInfoLabel")->text(), QStringLiteral("64 x 32 at (0, 0)"));

    // One pixel of width is not a usable rectangle, so neither crop nor clear is offered for it.
    d->tileView()->setCropRect(QRect(4, 4, 1, 50));
    QVERIFY(!button(*d, "cropButton")->isEnabled());
    QVERIFY(!button(*d, "clearCropButton")->isEnabled());

    d->tileView()->setCropRect(QRect(4, 4, 10, 10));
    click(*d, "clearCropButton");
    QVERIFY(!d->tileView()->hasCrop());
    QCOMPARE(label(*d, "cropInfoLabel")->text(), QStringLiteral("No rectangle"));
}

void TestTextureEditorDialog::bakeInMergesTheBand() {
    const QImage image = numbered(40, 40);
    Dialog d = open(image);
    slider(*d, "bandSlider")->setValue(40);
    QCOMPARE(label(*d, "bandValueLabel")->text(), QStringLiteral("40%"));
    click(*d, "bakeInButton");
    // The slider's 40 reaches the blend as 0.4.
    const QImage once = makeSeamlessBlend(image, 0.4f, false);
    QCOMPARE(d->baseImage(), once);
    // Back at 0 the preview does not blend the baked image again; the label then reads off instead
    // of 0%.
    QCOMPARE(slider(*d, "bandSlider")->value(), 0);
    QCOMPARE(label(*d, "bandValueLabel")->text(), QStringLiteral("off"));
    // Another blend goes on top of the first.
    slider(*d, "bandSlider")->setValue(40);
    click(*d, "bakeInButton");
    // The expected image starts from the first result, not from the opened image, and each blend
    // has its own undo entry.
    QCOMPARE(d->baseImage(), makeSeamlessBlend(once, 0.4f, false));
    QCOMPARE(d->undoDepth(), 2);
}

void TestTextureEditorDialog::pickedMatteFromTheScreen_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("a click on a known pixel") << false;
    QTest::newRow("escape") << true;
}

void TestTextureEditorDialog::pickedMatteFromTheScreen() {
    QFETCH(bool, escape);
    Dialog d = open(numbered(8, 8));
    // The answer is arranged before the click, because the eyedropper opens and is answered while
    // the click is still being handled.
    auto watch = test::answerModal<ScreenEyedropper>([escape](ScreenEyedropper* dropper) {
        ScreenEyedropper::ScreenShot shot;
        // A made-up screen of 40 x 30 replaces the real one, so the result does not depend on the
        // machine's desktop.
        shot.geometry = QRect(0, 0, 40, 30);
        shot.image = QImage(40, 30, QImage::Format_ARGB32);
        shot.image.fill(QColor(0, 0, 255));
        // A single orange pixel in a blue image: a pick that is off by one pixel returns blue and
        // fails.
        shot.image.setPixelColor(12, 7, QColor(255, 128, 0));
        dropper->setScreensForTests({shot});
        if (escape) {
            QTest::keyClick(dropper, Qt::Key_Escape);
            return;
        }
        // The made-up screen starts at (0, 0), so the local and the global position are the same.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 7), QPointF(12, 7), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dropper, &press);
    });
    click(*d, "mattePickButton");
    if (escape) {
        // Escape leaves the matte at none, and with it the flatten button disabled.
        QCOMPARE(checkedMatte(*d), 0);
        QVERIFY(!button(*d, "flattenButton")->isEnabled());
        return;
    }
    // The picked orange matches no preset and becomes the custom colour.
    QCOMPARE(checkedMatte(*d), 1);
    QCOMPARE(iconPixel(button(*d, "matteCustomButton"), 2, 2), QColor(255, 128, 0));
    QVERIFY(button(*d, "flattenButton")->isEnabled());
    QVERIFY(!button(*d, "mattePickButton")->isCheckable());
}

// --- Frame

void TestTextureEditorDialog::opensInItsMode_data() {
    QTest::addColumn<bool>("hasColour");
    QTest::addColumn<bool>("fromSelection");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("saveText");
    QTest::addColumn<bool>("greyscale");
    QTest::addColumn<int>("matte");
    // A texture without colour opens with greyscale on, and greyscale brings the white matte, id
    // 10, with it.
    QTest::newRow("a greyscale texture to edit") << false << false << "Edit Texture"
                                                 << "Save over original" << true << 10;
    QTest::newRow("a capture") << true << true << "New Texture from Selection"
                               << "Save Texture" << false << 0;
}

void TestTextureEditorDialog::opensInItsMode() {
    QFETCH(bool, hasColour);
    QFETCH(bool, fromSelection);
    QFETCH(QString, title);
    QFETCH(QString, saveText);
    QFETCH(bool, greyscale);
    QFETCH(int, matte);
    Dialog d = open(numbered(16, 16), hasColour, fromSelection);
    QCOMPARE(d->windowTitle(), title);
    QVERIFY(d->isModal());
    QCOMPARE(button(*d, "saveButton")->text(), saveText);
    // A capture has no original to duplicate, so the button is missing there. It is looked up
    // without find, which would log a warning for this expected case.
    QCOMPARE(d->findChild<QPushButton*>("saveDuplicateButton") != nullptr, !fromSelection);
    QCOMPARE(check(*d, "greyscaleCheck")->isChecked(), greyscale);
    QCOMPARE(d->isGreyscale(), greyscale);
    QCOMPARE(checkedMatte(*d), matte);
    QCOMPARE(find<QLineEdit>(*d, "nameEdit")->text(), QStringLiteral("Bricks"));
    // A fresh dialog has no history, even when it set greyscale and a matte itself while opening.
    QVERIFY(!button(*d, "undoButton")->isEnabled());
    QVERIFY(!button(*d, "redoButton")->isEnabled());
    QCOMPARE(button(*d, "revertButton")->toolTip(),
             QStringLiteral("Discard all edits and go back to how the image was when you opened it"));
    QCOMPARE(find<QWidget>(*d, "offsetGroup")->toolTip(),
             QStringLiteral("Slide the pattern around x,y and see where its edges wrap"));
}

void TestTextureEditorDialog::resultFitsTheLargestTexture_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("result");
    // The longer side is limited to 4096 and the other follows: 8192 x 4096 is halved to 4096 x
    // 2048.
    QTest::newRow("8192 x 4096") << QSize(8192, 4096) << QSize(4096, 2048);
    QTest::newRow("4096 x 4096") << QSize(4096, 4096) << QSize(4096, 4096);
}

void TestTextureEditorDialog::resultFitsTheLargestTexture() {
    QFETCH(QSize, size);
    QFETCH(QSize, result);
    Dialog d = open(solid(size.width(), size.height(), QColor(30, 90, 160)));
    // Saving accepts the dialog without an event loop, so the result can be read right after the
    // click.
    click(*d, "saveButton");
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(d->resultImage().size(), result);
    QCOMPARE(d->resultImage().format(), QImage::Format_RGBA8888);
    QCOMPARE(d->resultImage().pixelColor(result.width() / 2, result.height() / 2), QColor(30, 90, 160));
}

void TestTextureEditorDialog::previewAndSizeFields_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("preview");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("fields");
    // The preview's longer side is limited to 768: 1000 x 768 / 2000 is 384.
    QTest::newRow("2000 x 1000") << QSize(2000, 1000) << QSize(768, 384) << "2000 x 1000 px"
                                 << QSize(2000, 1000);
    // The width would be 3 x 768 / 5000, about 0.46, so 0 marks it as not checked here. The size
    // fields stop at their limits: 3 is raised to 4, and 5000 is lowered to 4096.
    QTest::newRow("3 x 5000") << QSize(3, 5000) << QSize(0, 768) << "3 x 5000 px" << QSize(4, 4096);
    // A small image is not enlarged for the preview.
    QTest::newRow("small") << QSize(300, 200) << QSize(300, 200) << "300 x 200 px" << QSize(300, 200);
}

void TestTextureEditorDialog::previewAndSizeFields() {
    QFETCH(QSize, size);
    QFETCH(QSize, preview);
    QFETCH(QString, text);
    QFETCH(QSize, fields);
    Dialog d = open(solid(size.width(), size.height(), Qt::gray));
    QCOMPARE(d->previewSource().height(), preview.height());
    if (preview.width() > 0)
        QCOMPARE(d->previewSource().width(), preview.width());
    QCOMPARE(label(*d, "sizeLabel")->text(), text);
    QCOMPARE(spin(*d, "resizeWidthSpin")->value(), fields.width());
    QCOMPARE(spin(*d, "resizeHeightSpin")->value(), fields.height());
    // The reduced copy serves the preview alone. The base image keeps its size, and the view
    // reports the full size, not the reduced one.
    QCOMPARE(d->baseImage().size(), size);
    QCOMPARE(d->tileView()->imageSize(), size);
}

void TestTextureEditorDialog::saveButtonsSetTheKindOfSave_data() {
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("Save Duplicate") << "saveDuplicateButton" << true;
    QTest::newRow("Save over original") << "saveButton" << false;
}

void TestTextureEditorDialog::saveButtonsSetTheKindOfSave() {
    QFETCH(QString, buttonName);
    QFETCH(bool, duplicate);
    const QImage image = numbered(10, 10);
    Dialog d = open(image);
    // A name of nothing but spaces counts as empty and gives the default name.
    find<QLineEdit>(*d, "nameEdit")->setText(QStringLiteral("   "));
    QCOMPARE(d->textureName(), QStringLiteral("Texture"));
    // Spaces around the name are cut off, as the check for Moss shows.
    find<QLineEdit>(*d, "nameEdit")->setText(QStringLiteral("  Moss  "));
    // 50 % of the 10 px width is the shift of 5 px expected in the result image.
    slider(*d, "offsetXSlider")->setValue(50);
    // The other button first, so that each one is seen setting the flag both ways.
    d->findChild<QAbstractButton*>(duplicate ? "saveButton" : "saveDuplicateButton")->click();
    QCOMPARE(d->saveAsDuplicate(), !duplicate);
    // The first save has already set Accepted; clearing it makes the check below prove that the
    // second button accepts too.
    d->setResult(0);
    d->findChild<QAbstractButton*>(buttonName)->click();
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(d->saveAsDuplicate(), duplicate);
    QCOMPARE(d->textureName(), QStringLiteral("Moss"));
    // Saving composes the live values a last time.
    QCOMPARE(d->resultImage(), offsetWrap(image, 5, 0));
}

void TestTextureEditorDialog::tilingOffDisablesTheGuide() {
    Dialog d = open(numbered(10, 10));
    QVERIFY(label(*d, "tileEdgesLabel")->isEnabled());
    QVERIFY(button(*d, "guideCustomButton")->isEnabled());
    check(*d, "tileCheck")->setChecked(false);
    QVERIFY(!d->tileView()->isTiled());
    QVERIFY(!label(*d, "tileEdgesLabel")->isEnabled());
    // The list is kept and used again after tiling is back on.
    const auto guides = find<QButtonGroup>(*d, "guideGroup")->buttons();
    // The count makes sure that the loop below covers the full set of guide buttons.
    QCOMPARE(guides.size(), 10);
    for (QAbstractButton* b : guides)
        QVERIFY(!b->isEnabled());
    QCOMPARE(label(*d, "cropHintLabel")->text(),
             QStringLiteral("Drag on the preview to draw a crop rectangle."));
    // Guides mark where tiles meet, so they come back together with tiling, and the hint about
    // cropping changes with them.
    check(*d, "tileCheck")->setChecked(true);
    QVERIFY(guides.front()->isEnabled());
    QCOMPARE(label(*d, "cropHintLabel")->text(), QStringLiteral("Turn off tiling below to crop!"));
}

void TestTextureEditorDialog::guideColourFromTheDialog() {
    Dialog d = open(numbered(10, 10));
    QCOMPARE(checkedGuide(*d), 10); // the stored default, #c65cff
    QString title;
    {
        // This colour is also the preset with id 14, so the preset is checked and the custom
        // button keeps its neutral icon.
        ColourAnswer answer(QColor(0xff, 0x96, 0x00), &title);
        click(*d, "guideCustomButton");
    }
    QCOMPARE(title, QStringLiteral("Tile Edge Guide Colour"));
    QCOMPARE(checkedGuide(*d), 14);
    QCOMPARE(iconPixel(button(*d, "guideCustomButton"), 2, 2), QColor(0x2d, 0x2d, 0x2d));
    {
        // No preset has this colour, so it becomes the custom one.
        ColourAnswer answer(QColor(0xee, 0xee, 0x10));
        click(*d, "guideCustomButton");
    }
    QCOMPARE(checkedGuide(*d), 2);
    QCOMPARE(iconPixel(button(*d, "guideCustomButton"), 2, 2), QColor(0xee, 0xee, 0x10));
    // A cancelled dialog puts the check back where it was.
    {
        ColourAnswer cancelled{QColor()};
        // setChecked moves the check without the group's idClicked signal, so the guide in use is
        // still the custom one. Cancelling has to return to that guide, 2, and not to the button
        // checked last.
        find<QButtonGroup>(*d, "guideGroup")->button(10)->setChecked(true);
        click(*d, "guideCustomButton");
    }
    QCOMPARE(checkedGuide(*d), 2);
    // The cancelled dialog also leaves the stored colour alone.
    QCOMPARE(AppSettings::instance().textureEditorGuideColour(), QColor(0xee, 0xee, 0x10));
}

void TestTextureEditorDialog::storedGuideModeIsClamped() {
    // Written before the dialog is opened. The stored modes end at 2, the difference guide, whose
    // button has id 1, so 7 comes down to that one.
    AppSettings::instance().settings.setValue(QStringLiteral("textureEditor/guideMode"), 7);
    Dialog d = open(numbered(10, 10));
    QCOMPARE(checkedGuide(*d), 1); // the difference guide
}

void TestTextureEditorDialog::zoomSliderAndViewFollowEachOther() {
    Dialog d = open(numbered(64, 64));
    d->resize(900, 600);
    d->show();
    // The wheel position and the centring depend on the view's real size, which is settled only
    // once the window is shown.
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    TextureTileView* view = d->tileView();
    QSlider* zoom = slider(*d, "zoomSlider");

    // 1.0015^611 is 2.4988: the view reports 250 %, the slider must not zoom to 2.5 again.
    QSignalSpy zooms(view, &TextureTileView::zoomChanged);
    const QPointF at(view->width() / 3.0, view->height() / 3.0);
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 611), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    // The slider moves to 250 in answer to the view. If it set the zoom in turn, a second signal
    // would arrive.
    QCOMPARE(zooms.count(), 1);
    QCOMPARE(zooms.first().first().toInt(), 250);
    QCOMPARE(zoom->value(), 250);
    QCOMPARE(label(*d, "zoomLabel")->text(), QStringLiteral("250%"));
    // The view keeps its exact factor; only the displayed percentage is rounded.
    QVERIFY(std::abs(view->zoom() - 2.4988f) < 0.001f);

    // The slider zooms about the middle of the view; 100 recentres.
    zoom->setValue(400);
    QCOMPARE(view->zoom(), 4.0f);
    zoom->setValue(100);
    QCOMPARE(view->zoom(), 1.0f);
    // The wheel zoomed about a point off the middle, so the image had moved; at 100 its centre
    // must match the view's centre again.
    const QRectF centred = view->imageRect();
    QCOMPARE(centred.center(), QRectF(view->rect()).center());
}

void TestTextureEditorDialog::undoKeyFollowsTheBinding() {
    ShortcutRegistry& registry = ShortcutRegistry::instance();
    const QKeySequence bound = registry.binding(QStringLiteral("edit.undo"));
    // Without a default binding the rest of the test would have nothing to compare.
    QVERIFY(!bound.isEmpty());
    {
        Dialog d = open(numbered(6, 4));
        QAction* action = d->findChild<QAction*>(QStringLiteral("undoAction"));
        QVERIFY(action);
        QCOMPARE(action->shortcut(), bound);
        QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        click(*d, "rotateCwButton");
        // Triggering the action stands in for the key press and must undo the turn just as the
        // button does.
        action->trigger();
        QCOMPARE(d->baseImage(), numbered(6, 4));
    }
    // An empty binding means that the next dialog makes no undo action at all. Redo has its own
    // binding and is not affected.
    registry.storeBinding(QStringLiteral("edit.undo"), QKeySequence());
    Dialog d = open(numbered(6, 4));
    QVERIFY(!d->findChild<QAction*>(QStringLiteral("undoAction")));
    QVERIFY(d->findChild<QAction*>(QStringLiteral("redoAction")));
    click(*d, "rotateCwButton");
    // The button does not depend on the binding and still undoes.
    click(*d, "undoButton");
    QCOMPARE(d->baseImage(), numbered(6, 4));
}

void TestTextureEditorDialog::guideSettingsAreStoredAtOnce() {
    Dialog d = open(numbered(10, 10));
    // Choosing a preset stores its colour; the difference guide chosen next changes the mode but
    // leaves that colour stored.
    find<QButtonGroup>(*d, "guideGroup")->button(13)->click(); // #ff00aa
    find<QButtonGroup>(*d, "guideGroup")->button(1)->click();  // difference
    QVERIFY(d->tileView()); // the view takes the guide too; its drawing is tested with the view
    // Rejecting discards the edits to the texture, not the guide settings, which were stored when
    // clicked.
    d->reject();
    // Writes pending changes out, so that the file read below is up to date.
    AppSettings::instance().settings.sync();
    const QSettings onDisk(store_->storeFile(), QSettings::IniFormat);
    // The stored mode is not the button id: the difference button has id 1 and is stored as 2.
    QCOMPARE(onDisk.value(QStringLiteral("textureEditor/guideMode")).toInt(), 2);
    QCOMPARE(onDisk.value(QStringLiteral("textureEditor/guideColour")).value<QColor>(),
             QColor(0xff, 0x00, 0xaa));
}

QTEST_MAIN(TestTextureEditorDialog)
#include "test_texture_editor_dialog.moc"
