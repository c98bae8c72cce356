// The gradient page of the tool options bar on the offscreen platform: the record it hands the
// gradient tool, the "gradient/" keys it loads and saves, the path controls, the value labels,
// the ramp picture read back from the button's icon, and the ramp dialog's live, accepted and
// cancelled edits.
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "tools/gradient_anchors.h"
#include "ui/gradient/gradient_anchors_widget.h"
#include "ui/gradient/gradient_ramp_dialog.h"
#include "ui/gradient/gradient_ramp_editor.h"
#include "ui/panels/tool_options_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Each call opens the user's settings afresh under these two names, which must be those the bar
// saves under, or the tests would look in the wrong place. QSettings objects for the same names in
// one process share their data, so a value written through one is seen at once through another.
QSettings store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// The whole store is copied into a map, so that a later comparison notices keys that were added or
// removed as well as changed values.
QVariantMap storeContents() {
    QSettings s = store();
    QVariantMap all;
    for (const QString& key : s.allKeys())
        all.insert(key, s.value(key));
    return all;
}

// A failing QCOMPARE leaves only this helper: the test is marked as failed, but its caller carries
// on with the next statement.
void compareRecords(const GradientSettings& a, const GradientSettings& b) {
    QCOMPARE(a.preset, b.preset);
    QCOMPARE(a.isPath, b.isPath);
    QCOMPARE(a.pathWrap, b.pathWrap);
    QCOMPARE(a.pathBand, b.pathBand);
    QCOMPARE(a.pathBlend, b.pathBlend);
    QCOMPARE(a.pathBlur, b.pathBlur);
    QCOMPARE(a.pathAsFillLayer, b.pathAsFillLayer);
    // The stops are compared in their text form, which covers their number, order and fields in
    // one check and prints readably when it fails.
    QCOMPARE(formatGradientAnchors(a.stops), formatGradientAnchors(b.stops));
    QCOMPARE(a.style, b.style);
    QCOMPARE(a.reverse, b.reverse);
    QCOMPARE(a.dither, b.dither);
    QCOMPARE(a.transparency, b.transparency);
    QCOMPARE(a.opacity, b.opacity);
}

// The picture is read back from the button's icon at 70 x 16. Converting to one fixed format
// without alpha lets two pictures be compared directly with ==.
QImage iconPicture(const ToolOptionsPanel& bar) {
    return bar.gradientControls()
        .ramp->icon()
        .pixmap(QSize(70, 16))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// These ten widgets belong to the Path style. The tests check them as a group, so a control added
// for that style should be added here too.
QList<QWidget*> pathWidgets(const ToolOptionsPanel::GradientControls& c) {
    return {c.wrapLabel,   c.wrap,   c.bandLabel,   c.band, c.bandValue,
            c.smoothLabel, c.smooth, c.smoothValue, c.blur, c.fillLayer};
}

// Adds an anchor at a quarter of the ramp in the dialog's strip and drags it to three
// quarters: a real edit, which the editor reports as rampChanged.
void dragNewAnchor(GradientRampDialog* dialog) {
    GradientAnchorsWidget* strip = dialog->editor()->anchors();
    // The ramp begins 8 pixels from the left edge and ends 8 from the last column, so a position p
    // from 0 to 1 spans width - 17 pixels. In a strip 217 wide, 0.25 falls at x = 58 and 0.75 at x
    // = 158.
    const auto x = [strip](double p) { return 8.0 + (strip->width() - 17) * p; };
    test::sendMouse(strip, QEvent::MouseButtonPress, QPointF(x(0.25), 47), Qt::LeftButton, Qt::LeftButton);
    // A move has no button of its own but reports the left one as held; that is what makes it a
    // drag. The release is the other way round: it names the left button and holds none.
    test::sendMouse(strip, QEvent::MouseMove, QPointF(x(0.75), 40), Qt::NoButton, Qt::LeftButton);
    test::sendMouse(strip, QEvent::MouseButtonRelease, QPointF(x(0.75), 40), Qt::LeftButton, Qt::NoButton);
}

} // namespace

class TestToolOptionsGradient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultsWithoutStoredKeys();
    void storedKeysLoadClamped();
    void loadingSendsAndWritesNothing();
    void badStoredValuesLeaveDefaults_data();
    void badStoredValuesLeaveDefaults();
    void pathStyleShowsItsControls();
    void valueLabels_data();
    void valueLabels();
    void everyChangeSavesAndSignals();
    void rampPictureReverseMirrors();
    void rampPictureTransparency_data();
    void rampPictureTransparency();
    void rampDialog_data();
    void rampDialog();

private:
    // The scoped store is a member, so it lasts from initTestCase() until the test object is
    // destroyed and covers all tests, not just one.
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestToolOptionsGradient::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

// This runs before every test function and every data row. Clearing the keys keeps what one row
// saved from reaching the bar of the next.
void TestToolOptionsGradient::init() {
    AppSettings::instance().settings.clear();
}

void TestToolOptionsGradient::defaultsWithoutStoredKeys() {
    ToolOptionsPanel bar;
    // A bar without stored keys must agree with a default-constructed record. Changing a default
    // in one place only makes this fail.
    compareRecords(bar.gradientSettings(), GradientSettings{});
    const ToolOptionsPanel::GradientControls& c = bar.gradientControls();
    QCOMPARE(c.preset->currentText(), QStringLiteral("Foreground to Background"));
    QCOMPARE(c.style->currentText(), QStringLiteral("Linear"));
    QCOMPARE(c.wrap->currentText(), QStringLiteral("Clamp"));
    QCOMPARE(c.opacityValue->text(), QStringLiteral("100%"));
    QCOMPARE(c.bandValue->text(), QStringLiteral("Whole"));
    QCOMPARE(c.smoothValue->text(), QStringLiteral("12 px"));
    QVERIFY(!c.reverse->isChecked() && c.dither->isChecked() && c.transparency->isChecked());
    // The bar is never shown here, so isHidden() is used: it reports whether the widget itself was
    // hidden, whatever its parents do.
    for (QWidget* w : pathWidgets(c))
        QVERIFY2(w->isHidden(), w->metaObject()->className());
    // The black to white ramp inside its outline.
    const QImage picture = iconPicture(bar);
    QCOMPARE(picture.size(), QSize(70, 16));
    // Column 0 belongs to the dark outline, so the ramp's own colours are first seen in column 1.
    QCOMPARE(picture.pixelColor(0, 8), QColor(32, 32, 32));
    QCOMPARE(picture.pixelColor(1, 8).value(), 4); // 255 / 69
    // Column 68 is 68/69 of the way to white: 255 * 68 / 69 is about 251.
    QCOMPARE(picture.pixelColor(68, 8).value(), 251);
    QCOMPARE(bar.pageStack()->widget(ToolOptionsPanel::GradientPage)->findChild<QSlider*>(), c.band);
}

void TestToolOptionsGradient::storedKeysLoadClamped() {
    // The unequal third numbers and the half-transparent blue show whether these fields survive
    // being stored, since a default ramp would hide a loss.
    const std::vector<GradientStop> red{GradientStop{0, Colour{1, 0, 0, 1}, 0.3f},
                                        GradientStop{1, Colour{0, 0, 1, 0.5f}, 0.5f}};
    {
        QSettings s = store();
        s.setValue(QStringLiteral("gradient/preset"), 2);
        // -1 is a valid choice and not a value to be clamped: it stands for Path, which the record
        // holds as isPath = 1 with style = 0.
        s.setValue(QStringLiteral("gradient/style"), -1);
        s.setValue(QStringLiteral("gradient/opacity"), 150);
        s.setValue(QStringLiteral("gradient/reverse"), true);
        s.setValue(QStringLiteral("gradient/dither"), false);
        s.setValue(QStringLiteral("gradient/transparency"), false);
        s.setValue(QStringLiteral("gradient/anchors"), formatGradientAnchors(red));
        s.setValue(QStringLiteral("gradient/pathWrap"), 2);
        s.setValue(QStringLiteral("gradient/pathBand"), 5000);
        s.setValue(QStringLiteral("gradient/pathBlend"), 0);
        s.setValue(QStringLiteral("gradient/pathBlur"), false);
        s.setValue(QStringLiteral("gradient/pathAsFillLayer"), true);
    }
    ToolOptionsPanel bar;
    // The expected record starts from the defaults and lists what the bar must make of the keys.
    // Three values were out of range: opacity 150 becomes 100 percent, or 1.0, a band of 5000
    // becomes 4000 and a blend of 0 becomes 1.
    GradientSettings expected;
    expected.preset = 2;
    expected.isPath = 1;
    expected.style = 0;
    expected.opacity = 1.0f;
    expected.reverse = 1;
    expected.dither = 0;
    expected.transparency = 0;
    expected.stops = red;
    expected.pathWrap = 2;
    expected.pathBand = 4000.0f;
    expected.pathBlend = 1.0f;
    expected.pathBlur = 0;
    expected.pathAsFillLayer = 1;
    compareRecords(bar.gradientSettings(), expected);
    const ToolOptionsPanel::GradientControls& c = bar.gradientControls();
    // The labels must show the clamped values and not the numbers found in the store.
    QCOMPARE(c.opacityValue->text(), QStringLiteral("100%"));
    QCOMPARE(c.bandValue->text(), QStringLiteral("4000 px"));
    QCOMPARE(c.smoothValue->text(), QStringLiteral("1 px"));
    for (QWidget* w : pathWidgets(c))
        QVERIFY2(!w->isHidden(), w->metaObject()->className());
}

// Loading runs every control's handler; none of them may save or signal meanwhile.
void TestToolOptionsGradient::loadingSendsAndWritesNothing() {
    // The first part covers construction: a bar that starts on an empty store must leave it empty
    // and not write its defaults.
    const QVariantMap empty = storeContents();
    ToolOptionsPanel bar;
    QCOMPARE(storeContents(), empty);

    {
        QSettings s = store();
        s.setValue(QStringLiteral("gradient/style"), 1);
        s.setValue(QStringLiteral("gradient/opacity"), 40);
        s.setValue(QStringLiteral("gradient/pathBand"), 300);
        s.setValue(QStringLiteral("gradient/reverse"), true);
        s.setValue(QStringLiteral("gradient/anchors"), QStringLiteral("g1;0,1,0,0,1,0.5;1,0,1,0,1,0.5"));
    }
    const QVariantMap before = storeContents();
    QSignalSpy changed(&bar, &ToolOptionsPanel::gradientSettingsChanged);
    // The bar already loaded once when it was built, before a spy could be attached. Loading again
    // with changed keys lets the signals be counted.
    bar.loadGradientSettings();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(storeContents(), before);
    // The loading state has to be over when the call returns.
    QVERIFY(!bar.isLoading());
    const GradientSettings s = bar.gradientSettings();
    QCOMPARE(s.style, uint8_t(1));
    QCOMPARE(s.opacity, 0.4f);
    QCOMPARE(s.pathBand, 300.0f);
    QVERIFY(s.reverse);
    // Reverse is on, yet the first stop is still red: reversing changes how the ramp is drawn and
    // leaves the stops as they were.
    QCOMPARE(s.stops[0].colour, (Colour{1, 0, 0, 1}));
    // The picture was redrawn by the handlers: reversed, the green end is on the left.
    QCOMPARE(iconPicture(bar).pixelColor(1, 8).green(), 251);
}

void TestToolOptionsGradient::badStoredValuesLeaveDefaults_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    // The text is a version mark followed by groups of six numbers, one group for each stop. A
    // single group is refused, as a ramp needs two ends.
    QTest::newRow("one stop group") << "gradient/anchors" << QVariant(QStringLiteral("g1;0,1,0,0,1,0.5"));
    QTest::newRow("other version") << "gradient/anchors"
                                   << QVariant(QStringLiteral("g2;0,1,0,0,1,0.5;1,0,1,0,1,0.5"));
    QTest::newRow("five numbers") << "gradient/anchors"
                                  << QVariant(QStringLiteral("g1;0,1,0,0,1;1,0,1,0,1,0.5"));
    QTest::newRow("infinite field") << "gradient/anchors"
                                    << QVariant(QStringLiteral("g1;0,inf,0,0,1,0.5;1,0,1,0,1,0.5"));
    // Numbers that pick from a list fall back to the default when they are unknown, unlike opacity
    // or band, which are moved to the nearest limit.
    QTest::newRow("unknown preset") << "gradient/preset" << QVariant(7);
    QTest::newRow("unknown style") << "gradient/style" << QVariant(5);
    QTest::newRow("unknown wrap") << "gradient/pathWrap" << QVariant(-3);
}

void TestToolOptionsGradient::badStoredValuesLeaveDefaults() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    store().setValue(key, value);
    ToolOptionsPanel bar;
    // The whole record is compared, so one bad key must not disturb any other setting either.
    compareRecords(bar.gradientSettings(), GradientSettings{});
}

void TestToolOptionsGradient::pathStyleShowsItsControls() {
    ToolOptionsPanel bar;
    const ToolOptionsPanel::GradientControls& c = bar.gradientControls();
    QSignalSpy changed(&bar, &ToolOptionsPanel::gradientSettingsChanged);
    // Entries are found by their data and not by their position in the box: Path carries -1, which
    // is no index.
    c.style->setCurrentIndex(c.style->findData(-1));
    QCOMPARE(c.style->currentText(), QStringLiteral("Path (Gradient+)"));
    for (QWidget* w : pathWidgets(c))
        QVERIFY2(!w->isHidden(), w->metaObject()->className());
    GradientSettings s = bar.gradientSettings();
    QCOMPARE(s.isPath, uint8_t(1));
    QCOMPARE(s.style, uint8_t(0));
    // The store keeps the single number -1, while the record splits it into isPath and style.
    QCOMPARE(store().value(QStringLiteral("gradient/style")).toInt(), -1);

    c.style->setCurrentIndex(c.style->findData(1));
    for (QWidget* w : pathWidgets(c))
        QVERIFY2(w->isHidden(), w->metaObject()->className());
    s = bar.gradientSettings();
    QCOMPARE(s.isPath, uint8_t(0));
    QCOMPARE(s.style, uint8_t(1));
    // Two changes of style give exactly two signals; showing or hiding the path controls adds
    // none.
    QCOMPARE(changed.count(), 2);
}

void TestToolOptionsGradient::valueLabels_data() {
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("label");
    // Zero is the one band value without a number in its label: it reads "Whole".
    QTest::newRow("band 0") << "band" << 0 << "Whole";
    QTest::newRow("band 12") << "band" << 12 << "12 px";
    QTest::newRow("band 250") << "band" << 250 << "250 px";
    QTest::newRow("smooth 200") << "smooth" << 200 << "200 px";
    QTest::newRow("opacity 0") << "opacity" << 0 << "0%";
    QTest::newRow("opacity 37") << "opacity" << 37 << "37%";
}

void TestToolOptionsGradient::valueLabels() {
    QFETCH(QString, slider);
    QFETCH(int, value);
    QFETCH(QString, label);
    ToolOptionsPanel bar;
    const ToolOptionsPanel::GradientControls& c = bar.gradientControls();
    QSlider* s = slider == QLatin1String("band")     ? c.band
                 : slider == QLatin1String("smooth") ? c.smooth
                                                     : c.opacity;
    QLabel* l = slider == QLatin1String("band")     ? c.bandValue
                : slider == QLatin1String("smooth") ? c.smoothValue
                                                    : c.opacityValue;
    // From a value away from the row's, so that the move is a change.
    s->setValue(s->maximum() == value ? s->minimum() : s->maximum());
    s->setValue(value);
    QCOMPARE(l->text(), label);
}

// A user's change of any control is saved at once and announced once.
void TestToolOptionsGradient::everyChangeSavesAndSignals() {
    ToolOptionsPanel bar;
    const ToolOptionsPanel::GradientControls& c = bar.gradientControls();
    QSignalSpy changed(&bar, &ToolOptionsPanel::gradientSettingsChanged);
    // Each row moves a control away from its default, because setting the value it already has
    // would send nothing. Dither and Transparency start checked and are therefore switched off,
    // while Reverse is switched on.
    const struct {
        std::function<void()> change;
        const char* key;
        QVariant stored;
    } rows[] = {
        {[&] { c.preset->setCurrentIndex(1); }, "gradient/preset", 1},
        {[&] { c.wrap->setCurrentIndex(2); }, "gradient/pathWrap", 2},
        {[&] { c.band->setValue(250); }, "gradient/pathBand", 250},
        {[&] { c.smooth->setValue(40); }, "gradient/pathBlend", 40},
        {[&] { c.opacity->setValue(55); }, "gradient/opacity", 55},
        {[&] { c.blur->setChecked(false); }, "gradient/pathBlur", false},
        {[&] { c.fillLayer->setChecked(true); }, "gradient/pathAsFillLayer", true},
        {[&] { c.reverse->setChecked(true); }, "gradient/reverse", true},
        {[&] { c.dither->setChecked(false); }, "gradient/dither", false},
        {[&] { c.transparency->setChecked(false); }, "gradient/transparency", false},
    };
    int expected = 0;
    for (const auto& row : rows) {
        row.change();
        // The count must rise by exactly one for each row, so a control that announces a change
        // twice fails here as surely as a silent one.
        QCOMPARE(changed.count(), ++expected);
        // Both sides are compared as text, because a settings file may hand numbers and booleans
        // back as strings, such as "250" or "false".
        QCOMPARE(store().value(QLatin1String(row.key)).toString(), row.stored.toString());
    }
    // No row touches the anchors, yet they have been stored along with the other changes, here as
    // the default black to white ramp.
    QCOMPARE(store().value(QStringLiteral("gradient/anchors")).toString(),
             QStringLiteral("g1;0,0,0,0,1,0.5;1,1,1,1,1,0.5"));
    // What was saved is what a new bar starts with.
    ToolOptionsPanel second;
    compareRecords(second.gradientSettings(), bar.gradientSettings());
}

void TestToolOptionsGradient::rampPictureReverseMirrors() {
    // Green sits at 0.3 and not in the middle, and the ends differ, so the ramp is not its own
    // mirror image and an ignored Reverse cannot pass.
    store().setValue(QStringLiteral("gradient/anchors"),
                     QStringLiteral("g1;0,1,0,0,1,0.5;0.3,0,1,0,1,0.5;1,0,0,1,1,0.5"));
    ToolOptionsPanel bar;
    const QImage normal = iconPicture(bar);
    // Column 1 is 1/69 along, about 5 percent of the way from red to green at 0.3, so red is still
    // near 243.
    QVERIFY(normal.pixelColor(1, 8).red() > 230);
    bar.gradientControls().reverse->setChecked(true);
    const QImage reversed = iconPicture(bar);
    QVERIFY(reversed != normal);
    // Inside the one-pixel outline, every column is the mirror of the other picture's.
    for (int x = 1; x < 69; ++x)
        for (int y : {1, 8, 14})
            QCOMPARE(reversed.pixel(x, y), normal.pixel(69 - x, y));
    // Both end columns keep the outline colour, which shows that only the ramp inside is mirrored.
    QCOMPARE(reversed.pixelColor(0, 8), QColor(32, 32, 32));
    QCOMPARE(reversed.pixelColor(69, 8), QColor(32, 32, 32));
}

// The right half of the ramp is fully transparent blue: the checkerboard shows through it
// while Transparency is on, opaque blue covers it while it is off.
void TestToolOptionsGradient::rampPictureTransparency_data() {
    QTest::addColumn<bool>("transparency");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestToolOptionsGradient::rampPictureTransparency() {
    QFETCH(bool, transparency);
    // The stops at 0.5 and 1 are both blue with zero alpha, so nothing but transparency varies
    // between the two data rows in the right half.
    store().setValue(QStringLiteral("gradient/anchors"),
                     QStringLiteral("g1;0,1,0,0,1,0.5;0.5,0,0,1,0,0.5;1,0,0,1,0,0.5"));
    store().setValue(QStringLiteral("gradient/transparency"), transparency);
    ToolOptionsPanel bar;
    const QImage picture = iconPicture(bar);
    QVERIFY(picture.pixelColor(1, 8).red() > 230 && picture.pixelColor(1, 8).blue() < 20);
    for (int y = 1; y < 15; ++y)
        for (int x = 36; x < 69; ++x) {
            // The squares are 5 pixels wide and counted from the picture's corner, outline
            // included; a pixel is dark when its row and column of squares are both even or both
            // odd. At (36, 1) the numbers are 7 and 0, which gives the light grey, and at (40, 1)
            // they are 8 and 0, which gives the dark one.
            const bool dark = ((y / 5) % 2 == 1) == ((x / 5) % 2 == 1);
            const QColor expected = !transparency ? QColor(0, 0, 255)
                                    : dark        ? QColor(58, 58, 58)
                                                  : QColor(82, 82, 82);
            QCOMPARE(picture.pixelColor(x, y), expected);
        }
}

// The dialog's live edits reach the record and the picture without being saved; OK saves
// them, Cancel puts the old ramp back. Either way the gradient stays on Custom, saved when the
// dialog opened.
void TestToolOptionsGradient::rampDialog_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestToolOptionsGradient::rampDialog() {
    QFETCH(bool, accept);
    ToolOptionsPanel bar;
    const ToolOptionsPanel::GradientControls& c = bar.gradientControls();
    const QImage before = iconPicture(bar);
    const QString beforeAnchors = formatGradientAnchors(bar.customGradientStops());
    QSignalSpy changed(&bar, &ToolOptionsPanel::gradientSettingsChanged);

    bool sawDialog = false;
    QString liveAnchors;
    QString storedWhileOpen;
    QImage liveImage;
    int presetWhileOpen = -1;
    int signalsWhileOpen = 0;
    // The click below does not return until the dialog is closed, so this has to be queued first.
    // It then runs inside the dialog's own event loop.
    QTimer::singleShot(0, &bar, [&] {
        auto* dialog = bar.findChild<GradientRampDialog*>();
        if (!dialog)
            return;
        sawDialog = dialog->isModal() && dialog->isVisible();
        // The fallback of -1 tells a preset that was never saved from one saved as 0.
        presetWhileOpen = store().value(QStringLiteral("gradient/preset"), -1).toInt();
        dragNewAnchor(dialog);
        liveAnchors = formatGradientAnchors(bar.gradientSettings().stops);
        // Read after the drag, this shows what the store holds while the edit is live; below it
        // must differ from the live anchors.
        storedWhileOpen = store().value(QStringLiteral("gradient/anchors")).toString();
        liveImage = iconPicture(bar);
        signalsWhileOpen = int(changed.count());
        // Either call ends the dialog and lets click() return. Everything that needs the dialog
        // open has to be gathered before this point.
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    c.ramp->click();

    QVERIFY(sawDialog);
    QCOMPARE(presetWhileOpen, 2);
    // The text has one semicolon before each stop, so three of them mean the two default stops and
    // the one that was added.
    QCOMPARE(liveAnchors.count(QLatin1Char(';')), 3);
    QVERIFY(storedWhileOpen != liveAnchors);
    QVERIFY(liveImage != before);
    // The switch to Custom, then at least one live edit.
    QVERIFY(signalsWhileOpen >= 2);
    // Closing sends exactly one more signal in both cases, for the accepted ramp or for the old
    // one put back.
    QCOMPARE(changed.count(), signalsWhileOpen + 1);
    QCOMPARE(c.preset->currentData().toInt(), 2);
    QCOMPARE(store().value(QStringLiteral("gradient/preset")).toInt(), 2);
    if (accept) {
        QCOMPARE(formatGradientAnchors(bar.customGradientStops()), liveAnchors);
        QCOMPARE(store().value(QStringLiteral("gradient/anchors")).toString(), liveAnchors);
        QCOMPARE(iconPicture(bar), liveImage);
    } else {
        QCOMPARE(formatGradientAnchors(bar.customGradientStops()), beforeAnchors);
        // The picture from before the click showed the Foreground to Background preset, and the
        // bar is now on Custom. They can be equal because the untouched custom ramp is black to
        // white as well.
        QCOMPARE(iconPicture(bar), before);
    }
}

QTEST_MAIN(TestToolOptionsGradient)
#include "test_tool_options_gradient.moc"
