// The quantise dialog on a real colour panel's record (offscreen): the gestures on its controls
// and what they leave in the record, the labels, the presets and the sections shown; the shared
// palette's curve; the summary and its shading ramp; and the panel's "Q" button opening it.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <set>

#include "core/colour.h"
#include "core/grub_palette.h"
#include "core/limited_palette.h"
#include "support/test_settings.h"
#include "ui/colour/colour_panel.h"
#include "ui/colour/quantise_dialog.h"
#include "ui/colour/ramp_strip.h"
#include "ui/colour/wheel_area.h"

// Drives a QuantiseDialog through its own widgets and compares the record it edits, its labels and
// its signals with expected values. The dialog holds a pointer to a QuantiseSettings record, so a
// test reads results from the record it passed in, or from the one inside a ColourPanel. The
// gestures table replays short step strings on a new dialog for each row, and the other tests are
// written out step by step. GrubPalette::instance() is shared by the whole run, so its gamma is
// put back after each test. Declaring the settings as a metatype lets the tests take them out of a
// signal's QVariant argument.
Q_DECLARE_METATYPE(vesk::QuantiseSettings)

using namespace vesk;

namespace {

// Begins with a line break because it is appended under the step count. The tests compare the
// whole label, so the wording has to match the dialog's exactly.
const QString kCoarse =
    QStringLiteral("\nThis colour shades coarsely - shadows and highlights on it will band together.");

// Returns the lowest checked preset, or 0, which no button stands for, when none is checked.
int checkedPreset(const QuantiseDialog& dialog) {
    for (int bits = 1; bits <= 8; ++bits)
        if (dialog.presetButton(bits)->isChecked())
            return bits;
    return 0;
}

// isHidden() reads a widget's own hidden state, so this works on a dialog that was never shown,
// where isVisible() would be false throughout. Sections are listed in a fixed order, and two shown
// at once give a joined text such as "bits,levels" that matches no row.
QString sectionsShown(const QuantiseDialog& dialog) {
    QStringList shown;
    if (!dialog.bitDepthSection()->isHidden())
        shown << QStringLiteral("bits");
    if (!dialog.levelsSection()->isHidden())
        shown << QStringLiteral("levels");
    if (!dialog.paletteSection()->isHidden())
        shown << (dialog.brightnessRow()->isHidden() ? QStringLiteral("palette")
                                                     : QStringLiteral("palette+curve"));
    return shown.join(QLatin1Char(','));
}

// The ramp text the summary gives a colour of the shared palette.
QString rampTextFor(const Colour& c) {
    const GrubPalette& grub = GrubPalette::instance();
    int h = 0, s = 0, l = 0;
    grub.cellOf(c, h, s, l);
    const int distinct = grub.distinctSteps(c);
    QString text =
        QStringLiteral("%1 of 128 steps distinct  (h%2 s%3 l%4)").arg(distinct).arg(h).arg(s).arg(l);
    // The warning starts below half of the 128 steps: 63 distinct steps get it, 64 do not.
    return distinct < 64 ? text + kCoarse : text;
}

// A palette of another kind than the shared one: the summary shows no ramp for it.
class TwoColourPalette final : public LimitedPalette {
public:
    const char* id() const override { return "two"; }
    const char* name() const override { return "Two"; }
    int colourCount() const override { return 2; }
    // Splits on red alone, with 0.5 itself going to white, and passes the alpha through.
    Colour nearest(Colour c) const override {
        return c.r < 0.5f ? Colour{0, 0, 0, c.a} : Colour{1, 1, 1, c.a};
    }
    Colour convert(Colour c) const override { return nearest(c); }
};

} // namespace

class TestQuantiseDialog : public QObject {
    Q_OBJECT

private slots:
    // Held in a member, not a local, so the store lasts through all the tests and goes with the
    // test object.
    void initTestCase() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    // Qt Test runs this after each test and each data row, also when a check has failed, so a
    // curve of 0.5 left by one test cannot reach the next.
    void cleanup() { GrubPalette::instance().setGamma(0.95f); }

    void gestures_data();
    void gestures();
    void curveRebuildsTheSharedPaletteOnlyWhenItMoves();
    void storedDepthsShowClampedAndStayUntilMoved();
    void summaryShowsTheShadingRamp();
    void addAsLayerFilterCarriesTheSettings();
    void theQButtonOpensOneDialog();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// Qt Test pairs this with gestures() by the _data suffix and runs that test once per row. A new
// step word needs a branch in the loop there, as an unmatched step does nothing.
void TestQuantiseDialog::gestures_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QVector<int>>("bits"); // R, G, B, grey bits in the record
    // 0 is bit depth, 1 a palette and 2 greyscale. These are the record's values, not the combo
    // box's indexes, where greyscale comes after all the palettes.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("preset"); // 0: none checked
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("sections");
    QTest::addColumn<QString>("count");
    // One changed() for each step: a preset that sets three channels still reports once.
    QTest::addColumn<int>("changes");

    const QString grubCount = QStringLiteral("%1 colours").arg(GrubPalette::instance().colourCount());
    const QStringList six{"6bit", "6bit", "6bit"};
    const QStringList four{"4bit", "4bit", "4bit"};
    // The count is 2 to the sum of the channel bits: 6 + 6 + 6 = 18 gives 262144. The grey bit
    // takes no part in this mode.
    QTest::newRow("as constructed") << QStringList{} << QVector<int>{6, 6, 6, 1} << 0 << 6 << six << "bits"
                                    << "262144 colours" << 0;
    QTest::newRow("preset 4") << QStringList{"preset 4"} << QVector<int>{4, 4, 4, 1} << 0 << 4 << four
                              << "bits"
                              << "4096 colours" << 1;
    // 4 + 5 + 4 = 13 bits make 8192 colours. A preset stands for equal depths, so unequal ones
    // leave none checked.
    QTest::newRow("preset 4, G to 5") << QStringList{"preset 4", "G 5"} << QVector<int>{4, 5, 4, 1} << 0 << 0
                                      << QStringList{"4bit", "5bit", "4bit"} << "bits"
                                      << "8192 colours" << 2;
    // The checked preset follows the depths, not the last button pressed: bringing G back to 4
    // checks preset 4 again.
    QTest::newRow("preset 4, G to 5 and back")
        << QStringList{"preset 4", "G 5", "G 4"} << QVector<int>{4, 4, 4, 1} << 0 << 4 << four << "bits"
        << "4096 colours" << 3;
    // 2 to the 24th is 16777216, which the label shortens to 16.8M, while the smaller counts are
    // written out.
    QTest::newRow("preset 8bit") << QStringList{"preset 8"} << QVector<int>{8, 8, 8, 1} << 0 << 8
                                 << QStringList{"8bit", "8bit", "8bit"} << "bits"
                                 << "16.8M colours" << 1;
    // The channel depths and their preset stay at 6 while their section is hidden. The count now
    // comes from the grey bits alone, 2 to the 1st.
    QTest::newRow("greyscale") << QStringList{"mode greyscale"} << QVector<int>{6, 6, 6, 1} << 2 << 6 << six
                               << "levels"
                               << "2 colours" << 1;
    // The slider holds bits, not levels: 8 stands for 256.
    QTest::newRow("greyscale, levels 8")
        << QStringList{"mode greyscale", "levels 8"} << QVector<int>{6, 6, 6, 8} << 2 << 6 << six << "levels"
        << "256 colours" << 2;
    QTest::newRow("palette") << QStringList{"mode palette"} << QVector<int>{6, 6, 6, 1} << 1 << 6 << six
                             << "palette+curve" << grubCount << 1;
    // A visit to palette mode must leave the channel depths as they were.
    QTest::newRow("palette, then bit depth")
        << QStringList{"mode palette", "mode bits"} << QVector<int>{6, 6, 6, 1} << 0 << 6 << six << "bits"
        << "262144 colours" << 2;
    QTest::newRow("match as converted") << QStringList{"mode palette", "match 1"} << QVector<int>{6, 6, 6, 1}
                                        << 1 << 6 << six << "palette+curve" << grubCount << 2;
    QTest::newRow("pick and show boxes")
        << QStringList{"pick", "show"} << QVector<int>{6, 6, 6, 1} << 0 << 6 << six << "bits"
        << "262144 colours" << 2;
}

void TestQuantiseDialog::gestures() {
    QFETCH(QStringList, steps);
    QFETCH(QVector<int>, bits);
    QFETCH(int, mode);
    QFETCH(int, preset);
    QFETCH(QStringList, labels);
    QFETCH(QString, sections);
    QFETCH(QString, count);
    QFETCH(int, changes);

    // Declared before the dialog so that it outlives it: the dialog keeps a pointer to the record
    // inside the panel.
    ColourPanel panel;
    QuantiseSettings& record = panel.quantiseSettings();
    QuantiseDialog dialog(&record, Colour{0.3f, 0.5f, 0.7f, 1.0f});
    // Attached after construction, so it counts only what the steps cause.
    QSignalSpy changed(&dialog, &QuantiseDialog::changed);
    // The mode combo lists bit depth at 0, the palettes from 1 to n and greyscale at n + 1.
    // Working the index out from n keeps the greyscale step right when palettes are added.
    const int n = int(limitedPalettes().size());
    for (const QString& step : steps) {
        // "preset 4" becomes "preset" and "4". One-word steps such as "pick" have no w[1], so
        // their branches must not read it.
        const QStringList w = step.split(QLatin1Char(' '));
        if (w[0] == QLatin1String("preset"))
            dialog.presetButton(w[1].toInt())->click();
        else if (w[0] == QLatin1String("G"))
            dialog.channelSlider(1)->setValue(w[1].toInt());
        else if (w[0] == QLatin1String("levels"))
            dialog.levelsSlider()->setValue(w[1].toInt());
        else if (step == QLatin1String("mode greyscale"))
            dialog.modeCombo()->setCurrentIndex(n + 1);
        else if (step == QLatin1String("mode palette"))
            dialog.modeCombo()->setCurrentIndex(1);
        else if (step == QLatin1String("mode bits"))
            dialog.modeCombo()->setCurrentIndex(0);
        else if (w[0] == QLatin1String("match"))
            dialog.matchCombo()->setCurrentIndex(w[1].toInt());
        else if (step == QLatin1String("pick"))
            dialog.quantiseOnPickBox()->click();
        else if (step == QLatin1String("show"))
            dialog.showQuantisedBox()->click();
    }
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    QCOMPARE((QVector<int>{record.bitsR, record.bitsG, record.bitsB, record.greyBits}), bits);
    QCOMPARE(int(record.mode), mode);
    if (mode == 1)
        QCOMPARE(record.palette, limitedPalettes().front());
    QCOMPARE(checkedPreset(dialog), preset);
    QCOMPARE((QStringList{dialog.channelLabel(0)->text(), dialog.channelLabel(1)->text(),
                          dialog.channelLabel(2)->text()}),
             labels);
    // One grey bit reads "2 lvl", eight read "256 lvl".
    QCOMPARE(dialog.levelsLabel()->text(), QStringLiteral("%1 lvl").arg(1 << record.greyBits));
    QCOMPARE(sectionsShown(dialog), sections);
    QCOMPARE(dialog.countLabel()->text(), count);
    QCOMPARE(changed.count(), changes);
    // These three expectations come from the steps instead of table columns, so each row also
    // checks that the other gestures leave the boxes' flags and the match rule alone.
    QCOMPARE(record.enabled, steps.contains(QStringLiteral("pick")));
    QCOMPARE(record.show, steps.contains(QStringLiteral("show")));
    QCOMPARE(int(record.engineRule), steps.contains(QStringLiteral("match 1")) ? 1 : 0);
}

void TestQuantiseDialog::curveRebuildsTheSharedPaletteOnlyWhenItMoves() {
    GrubPalette& grub = GrubPalette::instance();
    // Set before the dialog is built, which takes its slider position from the palette's gamma.
    grub.setGamma(0.95f);
    QuantiseSettings record;
    record.mode = 1;
    record.palette = &grub;
    QuantiseDialog dialog(&record, Colour{0.3f, 0.5f, 0.7f, 1.0f});
    // The slider counts hundredths: 95 stands for a gamma of 0.95.
    QCOMPARE(dialog.brightnessSlider()->value(), 95);
    QCOMPARE(dialog.brightnessLabel()->text(), QStringLiteral("0.95"));
    QSignalSpy changed(&dialog, &QuantiseDialog::changed);

    // The revision tells whether the palette was rebuilt, so one slider move must raise it by
    // exactly one.
    const uint32_t before = grub.revision();
    dialog.brightnessSlider()->setValue(50);
    QCOMPARE(grub.gamma(), 0.5f);
    QCOMPARE(grub.revision(), before + 1);
    QCOMPARE(dialog.brightnessLabel()->text(), QStringLiteral("0.50"));
    QCOMPARE(changed.count(), 1);

    // The curve was set elsewhere meanwhile: moving the slider onto it rebuilds nothing.
    grub.setGamma(0.7f);
    // Read after the outside change, so that only a rebuild caused by the slider would show.
    const uint32_t elsewhere = grub.revision();
    dialog.brightnessSlider()->setValue(70);
    QCOMPARE(grub.revision(), elsewhere);
    // The move from 50 to 70 is still reported, though the palette already had that curve.
    QCOMPARE(changed.count(), 2);
}

// Depths outside 1 to 8 are clamped for display only: 0 shows as 1 and 12 as 8, while the record
// keeps its own values until a channel slider moves.
void TestQuantiseDialog::storedDepthsShowClampedAndStayUntilMoved() {
    QuantiseSettings record;
    record.bitsR = 0;
    record.bitsG = 12;
    record.bitsB = 5;
    record.greyBits = 0;
    QuantiseDialog dialog(&record, Colour{1.0f, 1.0f, 1.0f, 1.0f});
    QCOMPARE(dialog.channelSlider(0)->value(), 1);
    QCOMPARE(dialog.channelSlider(1)->value(), 8);
    QCOMPARE(dialog.channelLabel(1)->text(), QStringLiteral("8bit"));
    QCOMPARE(dialog.levelsSlider()->value(), 1);
    QCOMPARE(dialog.levelsLabel()->text(), QStringLiteral("2 lvl"));
    QCOMPARE(checkedPreset(dialog), 0);
    // Construction wrote nothing back.
    QCOMPARE(record.bitsR, 0);
    QCOMPARE(record.bitsG, 12);
    QCOMPARE(record.greyBits, 0);

    // Moving one channel writes all three back from their sliders, so the stored 0 and 12 now
    // become the 1 and 8 on show.
    dialog.channelSlider(2)->setValue(6);
    QCOMPARE(record.bitsR, 1);
    QCOMPARE(record.bitsG, 8);
    QCOMPARE(record.bitsB, 6);
}

void TestQuantiseDialog::summaryShowsTheShadingRamp() {
    QuantiseSettings record;
    record.mode = 1;
    record.palette = &GrubPalette::instance();
    QuantiseDialog dialog(&record, Colour{1.0f, 1.0f, 1.0f, 1.0f});
    const GrubPalette& grub = GrubPalette::instance();

    // The second colour is translucent on purpose: its ramp must still come out opaque.
    for (const Colour& c : {Colour{0.8f, 0.2f, 0.1f, 1.0f}, Colour{0.1f, 0.3f, 0.6f, 0.4f}}) {
        dialog.setCurrentColour(c);
        dialog.refreshSummary();
        QCOMPARE(dialog.rampText()->text(), rampTextFor(c));
        int h = 0, s = 0, l = 0;
        grub.cellOf(c, h, s, l);
        RampStrip* strip = dialog.rampStrip();
        // Checked before the loop, since a failed QCOMPARE leaves the test and the indexing below
        // relies on 128 entries.
        QCOMPARE(int(strip->colours().size()), 128);
        std::set<QRgb> rampColours;
        // Strip colour i must equal the cell at lightness i for the same h and s. Adding 0.5
        // rounds to the nearest byte, and the cell gets full alpha bits because qRgb() sets them
        // too.
        for (int i = 0; i < 128; ++i) {
            const Colour& r = strip->colours()[size_t(i)];
            QCOMPARE(r.a, 1.0f);
            // The column of the colour's cell, in lightness order.
            QCOMPARE(qRgb(int(r.r * 255.0f + 0.5f), int(r.g * 255.0f + 0.5f), int(r.b * 255.0f + 0.5f)),
                     QRgb(grub.cells()[size_t(GrubPalette::cellIndex(h, s, i))] | 0xFF000000u));
            // Rounded down here, not to the nearest as above, because this set is held against the
            // painted pixels. Equal neighbours fall together, so it can have fewer than 128
            // entries.
            rampColours.insert(qRgb(int(r.r * 255.0f), int(r.g * 255.0f), int(r.b * 255.0f)));
        }
        // Drawn across a strip of its own width: every ramp colour shows and nothing else, no
        // seam between (the dialog's layout would size the strip in the dialog itself).
        RampStrip drawnStrip;
        drawnStrip.setColours(strip->colours());
        // At 300 pixels for 128 steps each step is over two pixels wide, so none can fall between
        // columns.
        drawnStrip.resize(300, 26);
        QImage image(drawnStrip.size(), QImage::Format_RGB32);
        // A column the strip leaves unpainted stays magenta and turns up in the drawn set.
        image.fill(Qt::magenta);
        drawnStrip.render(&image);
        std::set<QRgb> drawn;
        for (int x = 0; x < image.width(); ++x)
            drawn.insert(image.pixel(x, 13) | 0xFF000000u);
        for (QRgb p : drawn)
            QVERIFY2(rampColours.count(p), qPrintable(QColor(p).name()));
        // With every drawn colour already found in the ramp, equal sizes mean the two sets are the
        // same.
        QCOMPARE(drawn.size(), rampColours.size());
    }

    // Another kind of palette: its count, and no ramp.
    TwoColourPalette two;
    record.palette = &two;
    // The dialog is not told of the new palette: it reads the record again through its pointer on
    // this call.
    dialog.refreshSummary();
    QCOMPARE(dialog.countLabel()->text(), QStringLiteral("2 colours"));
    QVERIFY(dialog.rampStrip()->colours().empty());
    QVERIFY(dialog.rampText()->text().isEmpty());
    RampStrip empty;
    empty.resize(40, 26);
    const QImage blank = empty.grab().toImage();
    QCOMPARE(blank.pixelColor(20, 13), QColor(40, 40, 40));
    // Outside palette mode the ramp is left as it was.
    record.palette = &GrubPalette::instance();
    // The two-colour palette emptied the ramp, so it is filled again first to give the mode change
    // something to keep.
    dialog.refreshSummary();
    record.mode = 0;
    dialog.refreshSummary();
    QCOMPARE(int(dialog.rampStrip()->colours().size()), 128);
    QCOMPARE(dialog.countLabel()->text(), QStringLiteral("262144 colours"));
}

void TestQuantiseDialog::addAsLayerFilterCarriesTheSettings() {
    QuantiseSettings record;
    QuantiseDialog dialog(&record, Colour{1.0f, 1.0f, 1.0f, 1.0f});
    // Separate spies show that the button sends its request without also reporting a change.
    QSignalSpy requested(&dialog, &QuantiseDialog::addAsLayerFilterRequested);
    QSignalSpy changed(&dialog, &QuantiseDialog::changed);
    dialog.modeCombo()->setCurrentIndex(1);
    dialog.addAsLayerFilterButton()->click();
    QCOMPARE(requested.count(), 1);
    // First emission, first argument: the settings as they were sent, read from the spy's copy and
    // not from the record.
    const auto sent = requested.at(0).at(0).value<QuantiseSettings>();
    QCOMPARE(int(sent.mode), 1);
    QCOMPARE(sent.palette, limitedPalettes().front());
    QCOMPARE(sent.bitsG, 6);
    QCOMPARE(changed.count(), 1); // the mode change only
}

void TestQuantiseDialog::theQButtonOpensOneDialog() {
    ColourPanel panel;
    panel.resize(300, 700);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const Colour red{0.8f, 0.2f, 0.1f, 1.0f};
    const Colour blue{0.1f, 0.3f, 0.6f, 1.0f};
    panel.setColour(red, false);
    QSignalSpy reported(&panel, &ColourPanel::quantiseSettingsChanged);
    QToolButton* q = panel.wheelArea()->quantiseButton();
    QVERIFY(q->isEnabled());
    q->click();
    QuantiseDialog* dialog = panel.quantiseDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // As a child of the panel, the dialog is destroyed along with it.
    QCOMPARE(dialog->parent(), &panel);
    QCOMPARE(reported.count(), 0); // opening changes nothing

    // An edit reaches the panel, which reports the record.
    dialog->modeCombo()->setCurrentIndex(1);
    // The count of one covers the dialog's edit being passed on by the panel, whose signal carries
    // the settings themselves.
    QCOMPARE(reported.count(), 1);
    QCOMPARE(int(reported.at(0).at(0).value<QuantiseSettings>().mode), 1);
    QCOMPARE(dialog->rampText()->text(), rampTextFor(panel.colour()));

    // While it is open a colour change updates its ramp.
    panel.setColour(blue, false);
    QCOMPARE(dialog->rampText()->text(), rampTextFor(panel.colour()));
    // Without this the check above could pass on a stale label, if both colours happened to give
    // the same text.
    QVERIFY(rampTextFor(panel.colour()) != rampTextFor(red));

    // Closing only hides the dialog, which is why the pointer may still be used below.
    dialog->closeButton()->click();
    QVERIFY(!dialog->isVisible());
    dialog->presetButton(3)->click(); // closed: still the same controls
    q->click();
    // The second press must show the same object again, with the palette mode chosen before
    // closing and the preset clicked while it was hidden.
    QCOMPARE(panel.quantiseDialog(), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->modeCombo()->currentIndex(), 1);
    QCOMPARE(checkedPreset(*dialog), 3);
}

// Supplies main(). The .moc include that follows is needed because the Q_OBJECT class is declared
// in a .cpp, and its name must follow the source file's.
QTEST_MAIN(TestQuantiseDialog)
#include "test_quantise_dialog.moc"
