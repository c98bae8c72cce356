// The HSB editor and the colour mixing inspector on real widgets (offscreen): the editor's
// sliders and callback, with Qt's colour dialog answered through its own widget; the mixes the
// inspector shows in each space, its slice and view controls, dragging on its plane, its ramps
// and its readout text.

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <cmath>

#include "brush/paint_mixing.h"
#include "core/colour.h"
#include "support/while_modal_open.h"
#include "support/widget_events.h"
#include "ui/colour/hsb_editor.h"
#include "ui/colour/mix_inspector_dialog.h"
#include "ui/colour/mix_inspector_state.h"
#include "ui/colour/mix_plane_widget.h"
#include "ui/colour/mix_ramps_widget.h"

// Lets a Colour be stored in a QVariant, which is how the data tables below hold their columns.
Q_DECLARE_METATYPE(vesk::Colour)

using namespace vesk;
using test::sendMouse;

namespace {

// Compares alpha along with the colour channels, so a test that expects alpha to be kept or reset
// needs no check of its own. The default tolerance allows for float rounding.
bool sameColour(const Colour& a, const Colour& b, float tolerance = 1e-4f) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

QString describe(const Colour& c) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(c.r).arg(c.g).arg(c.b).arg(c.a);
}

} // namespace

class TestMixInspector : public QObject {
    Q_OBJECT

private slots:
    void hsbEditor_data();
    void hsbEditor();
    void mixesEndAtTheirColours_data();
    void mixesEndAtTheirColours();
    void layerCoverageSteps();
    void sliceFollowsTheView();
    void dragBeyondTheRim();
    void narrowRampsDoNothing();
    void readoutText();
    void foregroundAndBackgroundAreReadWhenAsked();
};

// Start: an editor at hue 200; then the input set from outside; then an optional user gesture.
void TestMixInspector::hsbEditor_data() {
    // The columns are the colour set from outside, the gesture that follows, and then the slider
    // positions, the stored colour and the number of callbacks expected.
    QTest::addColumn<Colour>("input");
    QTest::addColumn<QString>("gesture"); // "", "slider" (S to 40) or "dialog" (picks (0.2, 0.4, 0.6))
    QTest::addColumn<QVector<int>>("sliders");
    QTest::addColumn<Colour>("stored");
    QTest::addColumn<int>("callbacks");

    const Colour grey{0.5f, 0.5f, 0.5f, 1.0f};
    // Grey has no hue of its own. The slider must stay at the 200 of the starting colour and not
    // jump to 0, so that raising the saturation again brings the old hue back.
    QTest::newRow("grey keeps the hue slider") << grey << "" << QVector<int>{200, 0, 50} << grey << 0;
    const Colour nearRed = Colour::fromHsv(359.6f, 1.0f, 1.0f, 1.0f);
    // The slider rounds 359.6 to 360, which is the same as 0. The stored colour keeps the exact
    // hue, so showing a colour does not alter it.
    QTest::newRow("359.6 degrees is 0") << nearRed << "" << QVector<int>{0, 100, 100} << nearRed << 0;
    const Colour halfAlpha{0.2f, 0.8f, 0.4f, 0.5f};
    // Worked out from (0.2, 0.8, 0.4): value 0.8, saturation 0.6 / 0.8 = 0.75, hue 120 + 60 x 0.2
    // / 0.6 = 140. These choices land on whole slider steps.
    QTest::newRow("set keeps alpha") << halfAlpha << "" << QVector<int>{140, 75, 80} << halfAlpha << 0;
    // A slider move rebuilds the colour from the three sliders, and alpha has no slider, so the
    // 0.5 of the input is replaced by 1.
    QTest::newRow("a slider move gives alpha 1") << halfAlpha << "slider" << QVector<int>{140, 40, 80}
                                                 << Colour::fromHsv(140.0f, 0.4f, 0.8f, 1.0f) << 1;
    // (0.2, 0.4, 0.6) has hue 210, value 0.6 and saturation 0.4 / 0.6, shown as 67. The colour
    // stored is the one picked, not one rebuilt from the rounded sliders.
    QTest::newRow("a colour picked in the dialog")
        << halfAlpha << "dialog" << QVector<int>{210, 67, 60} << Colour{0.2f, 0.4f, 0.6f, 1.0f} << 1;
}

void TestMixInspector::hsbEditor() {
    QFETCH(Colour, input);
    QFETCH(QString, gesture);
    QFETCH(QVector<int>, sliders);
    QFETCH(Colour, stored);
    QFETCH(int, callbacks);

    HsbEditor editor(QStringLiteral("A"));
    editor.setColour(Colour::fromHsv(200.0f, 0.5f, 0.5f, 1.0f));
    int called = 0;
    // Installed before the input is set. The rows without a gesture expect no call, which shows
    // that setColour is silent and that the callback stands for changes made by the user.
    editor.setOnChange([&called] { ++called; });
    editor.setColour(input);
    if (gesture == QLatin1String("slider")) {
        // Setting a slider's value sends the same signal as dragging it, so this counts as a
        // user's move.
        editor.saturationSlider()->setValue(40);
    } else if (gesture == QLatin1String("dialog")) {
        // The right press on the swatch opens the dialog, and the second function answers it while
        // it is open. The result tells whether a dialog appeared at all; without that check the
        // row could fail further on with a misleading message.
        const bool answered = test::whileModalOpen<QColorDialog>(
            [&editor] {
                sendMouse(editor.swatch(), QEvent::MouseButtonPress, QPointF(10, 10), Qt::RightButton,
                          Qt::RightButton);
            },
            [](QColorDialog& dialog) {
                QCOMPARE(dialog.windowTitle(), QStringLiteral("Pick colour"));
                dialog.setCurrentColor(QColor::fromRgbF(0.2f, 0.4f, 0.6f));
                dialog.accept();
            });
        QVERIFY(answered);
    }
    // The extra parentheses keep the commas in the braces from being read by the macro as separate
    // arguments.
    QCOMPARE((QVector<int>{editor.hueSlider()->value(), editor.saturationSlider()->value(),
                           editor.brightnessSlider()->value()}),
             sliders);
    // Looser than the default, since a colour that passed through the dialog or through HSV does
    // not come back bit for bit.
    QVERIFY2(sameColour(editor.colour(), stored, 2e-3f), qPrintable(describe(editor.colour())));
    QVERIFY(sameColour(editor.swatch()->colour, editor.colour()));
    QCOMPARE(called, callbacks);
}

void TestMixInspector::mixesEndAtTheirColours_data() {
    QTest::addColumn<int>("space");
    QTest::newRow("straight") << 0;
    QTest::newRow("linear") << 1;
    QTest::newRow("subtractive") << 2;
}

void TestMixInspector::mixesEndAtTheirColours() {
    QFETCH(int, space);
    MixInspectorState state;
    state.mixSpace = space;
    // The hue blend may bend the path between the colours but must not move its ends, so both ends
    // are checked without it and with it in full.
    for (float hueBlend : {0.0f, 1.0f}) {
        QVERIFY(sameColour(inspectorMix(state, 0.0f, hueBlend), state.colourA));
        QVERIFY(sameColour(inspectorMix(state, 1.0f, hueBlend), state.colourB));
    }
    // A = B without hue blend: the path is one point (the subtractive space floors channels
    // at 0.01 between the ends, so there the inner samples agree with one another).
    state.colourB = state.colourA;
    // The sample that the others are compared with in the subtractive space, where the inner
    // points may differ from A itself.
    const Colour inner = inspectorMix(state, 0.5f, 0.0f);
    // Runs from 1 to 299 of 300, leaving out the two ends, which return the colours themselves.
    for (int i = 1; i < 300; ++i)
        QVERIFY(sameColour(inspectorMix(state, float(i) / 300.0f, 0.0f), space == 2 ? inner : state.colourA));
    // The dialog's mix box sets the space it reads.
    MixInspectorDialog dialog;
    dialog.mixCombo()->setCurrentIndex(space);
    QCOMPARE(dialog.state().mixSpace, space);
}

// The samples fit a full coverage up to opacity 0.5, followed by a straight fall to 0 at opacity
// 1: 0.75 is half way down and gives 0.5.
void TestMixInspector::layerCoverageSteps() {
    QCOMPARE(layerCoverage(0.0f), 1.0f);
    QCOMPARE(layerCoverage(0.5f), 1.0f);
    QCOMPARE(layerCoverage(1.0f), 0.0f);
    QCOMPARE(layerCoverage(0.75f), 0.5f);
    // B as a layer over A: at opacity 0 it is A, at 1 it is B.
    MixInspectorState state;
    QVERIFY(sameColour(inspectorLayer(state, 0.0f, 0.0f), state.colourA));
    QVERIFY(sameColour(inspectorLayer(state, 1.0f, 0.0f), state.colourB));
}

void TestMixInspector::sliceFollowsTheView() {
    MixInspectorDialog dialog;
    MixPlaneWidget* plane = dialog.plane();
    QCOMPARE(dialog.sliceCaption()->text(), QStringLiteral("Gamut slice L* = 65"));
    // Shown: a grab of a hidden widget would send it a resize first, and a resize re-renders.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    plane->grab();
    // The number of paints needed to show a dialog is up to the platform, so the test notes the
    // count here and looks at differences from then on.
    const int rendered = plane->renderCount();
    QVERIFY(rendered >= 1);
    plane->grab();
    QCOMPARE(plane->renderCount(), rendered); // reused while nothing changed

    // View 2 measures brightness in percent and lets the slider reach 100, while view 0 stops at
    // 98. The rest of the test goes back and forth across that difference.
    dialog.viewCombo()->setCurrentIndex(2);
    QCOMPARE(dialog.state().view, 2);
    QCOMPARE(dialog.sliceSlider()->maximum(), 100);
    dialog.sliceSlider()->setValue(100);
    QCOMPARE(dialog.state().sliceLightness, 100);
    QCOMPARE(dialog.sliceCaption()->text(), QStringLiteral("Wheel value V = 100%"));
    // "Fit L*" stays at most 98 in every view: both colours here are fully bright.
    dialog.state().colourA = Colour{1.0f, 1.0f, 0.0f, 1.0f};
    // Written straight into the state, past the editors; the fit button reads its colours from
    // there.
    dialog.state().colourB = Colour{0.0f, 1.0f, 1.0f, 1.0f};
    dialog.fitButton()->click();
    QCOMPARE(dialog.sliceSlider()->value(), 98);
    // Back above the limit of view 0, so that the switch below has something to cut down.
    dialog.sliceSlider()->setValue(100);

    // Brings the plane up to date first, so that the one render counted at the end belongs to the
    // change of view.
    plane->grab();
    const int beforeBack = plane->renderCount();
    // Lowering the maximum pulls the value from 100 down to 98. State, caption and slider must
    // agree on it afterwards, and the plane is only marked as out of date until it is next
    // painted.
    dialog.viewCombo()->setCurrentIndex(0);
    QCOMPARE(dialog.sliceSlider()->maximum(), 98);
    QCOMPARE(dialog.state().sliceLightness, 98);
    QCOMPARE(dialog.sliceCaption()->text(), QStringLiteral("Gamut slice L* = 98"));
    QVERIFY(!plane->planeValid());
    plane->grab();
    // Several things changed at once, namely the view, the limit and the slice, but they have to
    // share a single render.
    QCOMPARE(plane->renderCount(), beforeBack + 1);
}

void TestMixInspector::dragBeyondTheRim() {
    MixInspectorDialog dialog;
    MixPlaneWidget* plane = dialog.plane();
    plane->resize(430, 430);
    MixInspectorState& state = dialog.state();
    // The position comes from the plane itself, so the press hits B's dot wherever the default
    // colour puts it.
    const QPointF b = plane->planePosition(state.colourB);
    // Taken before the drag, because the drag overwrites colour B. The plane sets hue and chroma;
    // lightness has to be carried over.
    const float lightness = mixViewToLch(state.colourB, 0).L;
    sendMouse(plane, QEvent::MouseButtonPress, b, Qt::LeftButton, Qt::LeftButton);
    // 2 stands for colour B, and 0 for no drag.
    QCOMPARE(plane->dragTarget(), 2);
    // Straight up and far outside the disc: hue 0 at the rim's chroma and B's own lightness.
    const QPointF outside = plane->centre() + QPointF(0, -plane->discRadius() - 60);
    sendMouse(plane, QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
    sendMouse(plane, QEvent::MouseButtonRelease, outside, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(plane->dragTarget(), 0);
    // 132 is the chroma at the rim. The pointer is 60 pixels beyond it, so this also checks that
    // the distance is limited before the colour is worked out.
    const Colour asked = mixViewFromLch(lightness, 132.0f, 0.0f, 0);
    QVERIFY2(sameColour(state.colourB, asked, 1e-3f), qPrintable(describe(state.colourB)));
    // Outside the displayable range it came back clamped: its dot sits inside the rim.
    const QPointF dot = plane->planePosition(state.colourB) - plane->centre();
    // Clamping to displayable channels lowers the chroma, so the dot does not follow the pointer
    // to the rim but stops where the colour can be shown.
    QVERIFY(std::hypot(dot.x(), dot.y()) < plane->discRadius() - 1);
    QVERIFY(sameColour(dialog.editorB()->colour(), state.colourB));
    // A press far from both dots drags nothing.
    const Colour a = state.colourA;
    // A corner of the widget, outside the disc. Colour A is compared with a copy, as the state is
    // a live reference.
    sendMouse(plane, QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(plane->dragTarget(), 0);
    QVERIFY(sameColour(state.colourA, a));
}

void TestMixInspector::narrowRampsDoNothing() {
    MixInspectorState state;
    MixRampsWidget ramps(&state);
    // The ramps start at x = 96 and end 8 pixels before W, which is the width less 1, so they are
    // W - 104 long. At a width of 108 that leaves 3 pixels, and the widget then has to draw
    // nothing and ignore the mouse.
    ramps.resize(108, 258);
    int changes = 0;
    ramps.onChange = [&changes] { ++changes; };
    QImage image(ramps.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    ramps.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Looking at every third pixel in both directions is enough to find a ramp or a label.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            QVERIFY(image.pixelColor(x, y).alpha() == 0);
    sendMouse(&ramps, QEvent::MouseButtonPress, QPointF(100, 10), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(changes, 0);
    QCOMPARE(state.position, 0.5f);

    // Wide enough: a press sets the position, and row 0 shows the straight mix there.
    ramps.resize(400, 258);
    const int W = ramps.width() - 1;
    // With W = 399 the ramps are 295 long, so a quarter is at x = 96 + 73.75. The tolerance of
    // 0.01 below is about 3 pixels, room for a position rounded to whole pixels.
    sendMouse(&ramps, QEvent::MouseButtonPress, QPointF(96 + (W - 104) / 4.0, 10), Qt::LeftButton,
              Qt::LeftButton);
    QCOMPARE(changes, 1);
    QVERIFY(std::abs(state.position - 0.25f) < 0.01f);
    image = QImage(ramps.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    ramps.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const int column = 40;
    // Column 40 of 295 is a position of about 0.136. The colour drawn depends on the column, not
    // on the position that was just pressed.
    const Colour expected = inspectorMix(state, float(column) / float(W - 104), 0.0f);
    const QColor drawn = image.pixelColor(96 + column, MixRampsWidget::rowTop(0) + 15);
    QVERIFY2(std::abs(drawn.redF() - expected.r) < 0.01 && std::abs(drawn.blueF() - expected.b) < 0.01,
             qPrintable(drawn.name()));
}

void TestMixInspector::readoutText() {
    MixInspectorDialog dialog;
    const MixInspectorState& s = dialog.state();
    QCOMPARE(s.position, 0.5f);
    // The two mixes differ in the hue blend alone, 0 against 1, so the dE printed beside the
    // second one measures what the blend does.
    const Colour straight = mixing::mix(s.colourA, s.colourB, 0.5f, MixSpace::Straight, 0.0f);
    const Colour adjusted = mixing::mix(s.colourA, s.colourB, 0.5f, MixSpace::Straight, 1.0f);
    // The plain distance in Lab, computed in double and apart from the dialog's own code.
    const auto dE = [](const Colour& x, const Colour& y) {
        const Colour::Lab a = x.toLab(), b = y.toLab();
        return std::sqrt(double(a.L - b.L) * (a.L - b.L) + double(a.a - b.a) * (a.a - b.a) +
                         double(a.b - b.b) * (a.b - b.b));
    };
    const Colour layer = inspectorLayer(s, 0.5f, 1.0f);
    const Colour plainLayer = inspectorLayer(s, 0.5f, 0.0f);
    // Compared as a whole, so spacing and line breaks count too. The dE values take four places
    // with one decimal, and the coverage is 1.00 because opacity 0.5 is the last point of full
    // coverage.
    const QString expected =
        QStringLiteral("A        %1\nB        %2\n\nat t = 0.50\nstraight %3\nadjusted %4   dE %5\n\n"
                       "layer    %6   dE %7\ncoverage x1.00")
            .arg(mixColourText(s.colourA), mixColourText(s.colourB), mixColourText(straight),
                 mixColourText(adjusted), QStringLiteral("%1").arg(dE(straight, adjusted), 4, 'f', 1),
                 mixColourText(layer), QStringLiteral("%1").arg(dE(layer, plainLayer), 4, 'f', 1));
    QCOMPARE(dialog.readout()->text(), expected);
    // The colour text: channels right-aligned in three, L* C h with one decimal in five.
    const QRegularExpression format(QStringLiteral(
        "^\\(255,128,  0\\)  L\\*[ \\d]{2}\\d\\.\\d C[ \\d]{2}\\d\\.\\d h[ \\d]{2}\\d\\.\\d$"));
    // A channel of 0.5 is 127.5 of 255 and is shown as 128, while the 0 is padded to three places.
    // Lightness, chroma and hue are checked for their form, not for their values.
    const QString orange = mixColourText(Colour{1.0f, 0.5f, 0.0f, 1.0f});
    QVERIFY2(format.match(orange).hasMatch(), qPrintable(orange));
    // The comparison stops before the hue, because the hue of a colour without chroma means
    // nothing.
    QVERIFY(mixColourText(Colour{1.0f, 1.0f, 1.0f, 1.0f})
                .startsWith(QStringLiteral("(255,255,255)  L*100.0 C  0.0")));
    QVERIFY(
        mixColourText(Colour{0.0f, 0.0f, 0.0f, 1.0f}).startsWith(QStringLiteral("(  0,  0,  0)  L*  0.0")));

    // The slider counts in percent and the state in units of 1. Values above 100 are allowed and
    // push the hue beyond the full blend.
    dialog.hueBlendSlider()->setValue(150);
    QCOMPARE(dialog.hueBlendLabel()->text(), QStringLiteral("Hue blend 150%"));
    QCOMPARE(dialog.state().hueBlend, 1.5f);
}

void TestMixInspector::foregroundAndBackgroundAreReadWhenAsked() {
    MixInspectorDialog dialog;
    Colour foreground{0.9f, 0.1f, 0.1f, 1.0f};
    int asked = 0;
    // The colour compared on the next line is the one the dialog starts with, so this also pins
    // down that default.
    dialog.foregroundButton()->click(); // no source yet: nothing
    QVERIFY(sameColour(dialog.state().colourA, Colour{1.0f, 0.95f, 0.0f, 1.0f}));
    // The first function refers to the local variable, so it returns whatever the variable holds
    // when it is called.
    dialog.setColourSources(
        [&] {
            ++asked;
            return foreground;
        },
        [] {
            return Colour{0.1f, 0.1f, 0.9f, 1.0f};
        });
    QCOMPARE(asked, 0);
    // Changed after the sources were handed over: if the dialog had stored the colour earlier, the
    // click would bring back the old red.
    foreground = Colour{0.2f, 0.7f, 0.3f, 1.0f};
    dialog.foregroundButton()->click();
    QCOMPARE(asked, 1);
    QVERIFY(sameColour(dialog.state().colourA, foreground));
    QVERIFY(sameColour(dialog.editorA()->colour(), foreground));
    dialog.backgroundButton()->click();
    QVERIFY(sameColour(dialog.state().colourB, Colour{0.1f, 0.1f, 0.9f, 1.0f}));
    // After the swap A holds the former background and B the foreground. The state, the editor and
    // the readout are each checked, since each of them has to be refreshed.
    dialog.swapButton()->click();
    QVERIFY(sameColour(dialog.state().colourA, Colour{0.1f, 0.1f, 0.9f, 1.0f}));
    QVERIFY(sameColour(dialog.editorB()->colour(), foreground));
    QVERIFY(dialog.readout()->text().startsWith(QStringLiteral("A        ") +
                                                mixColourText(Colour{0.1f, 0.1f, 0.9f, 1.0f})));
}

QTEST_MAIN(TestMixInspector)
#include "test_mix_inspector.moc"
