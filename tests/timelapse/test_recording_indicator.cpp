// The recording pill on the offscreen platform: its labels, tooltips and size per state, the
// signals of a change, the repaint timer, the click, and its pixels read back with grab().
#include "support/widget_events.h"
#include "ui/timelapse/recording_indicator.h"
#include "ui/widgets/svg_icons.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace vesk;

namespace {

// Ends the tooltip in the rows for states 1 to 3; the hidden row expects an empty tooltip without
// it. Its leading blank line is also what sets a detail apart from the click hint.
const QString kTail = QStringLiteral("\n\nClick to open the Timelapse menu");

// Largest difference over red, green and blue, with alpha ignored: #4a1c1c against #4c1b1c gives
// 2. Taking the maximum means one channel that is off cannot be averaged away by two that match.
int channelDistance(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Plain source-over mixing onto an opaque colour, done per channel. Red 0xe2 (226) over 0x4a (74)
// at alpha 0.45 gives 101.7 + 40.7, about 142.
QColor blend(QColor over, QColor under, qreal alpha) {
    return QColor::fromRgbF(float(over.redF() * alpha + under.redF() * (1 - alpha)),
                            float(over.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(over.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// grab() renders the widget synchronously, so no event loop or exposed window is needed. The
// conversion to RGB32 gives opaque pixels that can be compared with plain colours.
QImage grabbed(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Qt Test runs the private slots in declaration order and calls a slot once per row of the table
// filled by its _data partner. The tests that need a widget build their own indicator, so no state
// or frame count carries over between rows.
class TestRecordingIndicator : public QObject {
    Q_OBJECT

private slots:
    void labelsToolTipsAndSize_data();
    void labelsToolTipsAndSize();
    void firstFrameGrowsTheWidgetOnce();
    void repaintTimerRunsOnlyWhileRecording();
    void leftPressClicks_data();
    void leftPressClicks();
    void pulseOpacity_data();
    void pulseOpacity();
    void pillColours_data();
    void pillColours();
    void iconPulses();
    void nullIconDrawsTheCircle_data();
    void nullIconDrawsTheCircle();
};

// State 0 is hidden, 1 recording, 2 paused and 3 problem. The frame count shows only in state 1:
// the paused and problem rows pass 5 and 2 frames and expect no number in either text.
void TestRecordingIndicator::labelsToolTipsAndSize_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("recording, 3 frames") << 1 << 3 << QString() << "Recording Timelapse: Frame 3"
                                         << "Recording a timelapse of this piece - 3 images so far." + kTail;
    QTest::newRow("recording, 1 frame, folder")
        << 1 << 1 << "/rec/Sketch"
        << "Recording Timelapse: Frame 1"
        << "Recording a timelapse of this piece - 1 image so far.\n/rec/Sketch" + kTail;
    // Zero frames drops the ": Frame N" suffix from the label, while the tooltip still gives the
    // count and uses the plural.
    QTest::newRow("recording, 0 frames") << 1 << 0 << QString() << "Recording Timelapse"
                                         << "Recording a timelapse of this piece - 0 images so far." + kTail;
    QTest::newRow("paused")
        << 2 << 5 << "/rec/Sketch"
        << "Timelapse Paused"
        << "Timelapse recording is paused. Everything recorded so far is kept!\n/rec/Sketch" + kTail;
    // A detail with its own blank line must come through unchanged, after a single line break.
    QTest::newRow("problem, two lines")
        << 3 << 2 << "Frames are not being written.\n\ndisk full"
        << "Timelapse Problem!"
        << "Timelapse recording has a problem!\nFrames are not being written.\n\ndisk full" + kTail;
    // Four frames are set here, yet both texts stay empty, because the hidden state overrides the
    // count.
    QTest::newRow("hidden") << 0 << 4 << QString() << QString() << QString();
}

void TestRecordingIndicator::labelsToolTipsAndSize() {
    QFETCH(int, state);
    QFETCH(int, frames);
    QFETCH(QString, detail);
    QFETCH(QString, label);
    QFETCH(QString, toolTip);

    RecordingIndicator indicator;
    QVERIFY(indicator.isHidden());
    // The order the main window uses.
    indicator.setFrames(frames);
    indicator.setDetail(detail);
    // The state comes last, so the frames and detail arrive while the indicator is still hidden.
    // The texts checked below therefore prove that both setters keep their values until a state
    // makes use of them.
    indicator.setState(state);
    QCOMPARE(indicator.labelText(), label);
    QCOMPARE(indicator.toolTip(), toolTip);
    QCOMPARE(indicator.isVisible(), state != 0);
    const QFontMetrics metrics = indicator.fontMetrics();
    // The width is the label plus 36 pixels; the height is the font height plus 4, but at least
    // 18. A font height of 13 gives 17 and so 18, a height of 16 gives 20. The hidden state is
    // held to the same formula, with an empty label and a width of 36.
    const QSize hint(metrics.horizontalAdvance(label) + 36, std::max(18, metrics.height() + 4));
    QCOMPARE(indicator.sizeHint(), hint);
    // Equal minimum and maximum sizes mean the widget is fixed to its hint, so a layout can
    // neither stretch nor squeeze it. A hidden indicator is checked for its hint only.
    if (state != 0) {
        QCOMPARE(indicator.size(), hint);
        QCOMPARE(indicator.minimumSize(), hint);
        QCOMPARE(indicator.maximumSize(), hint);
    }
}

void TestRecordingIndicator::firstFrameGrowsTheWidgetOnce() {
    RecordingIndicator indicator;
    // Connected before the first setState, so that becoming visible counts as the first signal.
    QSignalSpy spy(&indicator, &RecordingIndicator::geometryHintChanged);
    indicator.setState(1);
    QCOMPARE(spy.count(), 1);
    const int narrow = indicator.width();

    // The label gains ": Frame 1" and so gets wider. No event loop runs in between, so the resize
    // must be finished by the time setFrames returns.
    indicator.setFrames(1);
    QCOMPARE(spy.count(), 2);
    QVERIFY2(indicator.width() > narrow, qPrintable(QString::number(indicator.width())));
    QCOMPARE(indicator.width(), indicator.sizeHint().width());

    // The same values again change nothing, and a new detail never moves the widget.
    indicator.setFrames(1);
    indicator.setState(1);
    indicator.setDetail(QStringLiteral("/rec/Sketch"));
    QCOMPARE(spy.count(), 2);
    // The tooltip is refreshed even though the detail raised no signal.
    QVERIFY(indicator.toolTip().contains(QStringLiteral("\n/rec/Sketch\n\n")));
}

void TestRecordingIndicator::repaintTimerRunsOnlyWhileRecording() {
    RecordingIndicator indicator;
    QVERIFY(!indicator.repaintTimerActive());
    // Recording comes back before each of the other states, so every stop is tested from a running
    // timer and every restart from a stopped one.
    const QList<QPair<int, bool>> steps{{1, true}, {2, false}, {1, true}, {3, false}, {1, true}, {0, false}};
    for (const auto& [state, running] : steps) {
        indicator.setState(state);
        QVERIFY2(indicator.repaintTimerActive() == running, qPrintable(QString::number(state)));
    }
}

// The button travels through the table as an int and is cast back to Qt::MouseButton in the test.
void TestRecordingIndicator::leftPressClicks_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left") << int(Qt::LeftButton) << 1;
    QTest::newRow("right") << int(Qt::RightButton) << 0;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 0;
}

void TestRecordingIndicator::leftPressClicks() {
    QFETCH(int, button);
    QFETCH(int, clicks);
    RecordingIndicator indicator;
    indicator.setState(2);
    QSignalSpy spy(&indicator, &RecordingIndicator::clicked);
    const auto b = Qt::MouseButton(button);
    // Only a press is sent, with no release, so the signal has to come from the press itself.
    // Delivery is direct and the spy can be read at once.
    test::sendMouse(&indicator, QEvent::MouseButtonPress, QPointF(10, 8), b, b);
    QCOMPARE(spy.count(), clicks);
}

// The opacity rises from 0.45 to 1.0 over 800 ms and is back at 0.45 by 1600 ms. At 400 ms it is
// halfway, (0.45 + 1.0) / 2 = 0.725, and 2400 ms, being 1600 + 800, shows that the cycle repeats.
// Paused and problem are steady at 1.0.
void TestRecordingIndicator::pulseOpacity_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<qreal>("opacity");
    QTest::newRow("recording at 0") << 1 << qint64(0) << 0.45;
    QTest::newRow("recording at 400") << 1 << qint64(400) << 0.725;
    QTest::newRow("recording at 800") << 1 << qint64(800) << 1.0;
    QTest::newRow("recording at 1600") << 1 << qint64(1600) << 0.45;
    QTest::newRow("recording at 2400") << 1 << qint64(2400) << 1.0;
    QTest::newRow("paused at 0") << 2 << qint64(0) << 1.0;
    QTest::newRow("problem at 0") << 3 << qint64(0) << 1.0;
}

void TestRecordingIndicator::pulseOpacity() {
    QFETCH(int, state);
    QFETCH(qint64, ms);
    QFETCH(qreal, opacity);
    // The function is static and takes the time as an argument, so no clock or widget is involved.
    // The margin only absorbs floating-point rounding.
    QVERIFY2(std::abs(RecordingIndicator::pulseOpacity(state, ms) - opacity) < 1e-9,
             qPrintable(QString::number(RecordingIndicator::pulseOpacity(state, ms))));
}

void TestRecordingIndicator::pillColours_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("recording") << 1 << QColor(0x7a2b2b) << QColor(0x4a1c1c);
    QTest::newRow("paused") << 2 << QColor(0x4a4a4a) << QColor(0x333333);
    QTest::newRow("problem") << 3 << QColor(0x8a6622) << QColor(0x4a3814);
}

void TestRecordingIndicator::pillColours() {
    QFETCH(int, state);
    QFETCH(QColor, border);
    QFETCH(QColor, fill);
    RecordingIndicator indicator;
    indicator.setFrames(7);
    indicator.setState(state);
    const QImage image = grabbed(indicator);
    const int w = image.width(), h = image.height();
    // Equal sizes confirm that one image pixel is one widget pixel, which the sample points below
    // rely on.
    QCOMPARE(QSize(w, h), indicator.size());
    // The right end of the pill holds neither icon nor label.
    const QColor inside = image.pixelColor(w - 6, h / 2);
    QVERIFY2(channelDistance(inside, fill) <= 2, qPrintable(inside.name()));
    // The pen runs along y = 1.5 and y = height - 1.5: whole pixel rows.
    for (const int y : {1, h - 2}) {
        // Half the width lies on the straight part of the outline, away from the rounded ends
        // where antialiasing mixes border and background. With a height of 20 the rows read are 1
        // and 18.
        const QColor edge = image.pixelColor(w / 2, y);
        QVERIFY2(channelDistance(edge, border) <= 2,
                 qPrintable(QStringLiteral("%1 at y %2").arg(edge.name()).arg(y)));
    }
}

// Opacity 1 at 800 ms shows the icon's own colour where it covers a pixel fully; at 0 ms the
// same pixel is 45 % icon over the pill's fill.
void TestRecordingIndicator::iconPulses() {
    const QColor icon(0xe23a33), fill(0x4a1c1c);
    // This must hold first: without the pixmap the indicator could draw its fallback circle in the
    // same colour, and the pixel search below would succeed without any icon.
    QVERIFY2(
        !ui::tintedSvgPixmap(QStringLiteral(":/resources/icons/tools/brush.svg"), icon, 14, 1.0).isNull(),
        "the brush icon is not in the resources");
    RecordingIndicator indicator;
    indicator.setState(1);
    qint64 t = 800;
    // The lambda reads t by reference, so assigning t between two grabs moves the pulse without
    // waiting for real time.
    indicator.setPulseClock([&t] { return t; });
    const QImage bright = grabbed(indicator);
    t = 0;
    const QImage dim = grabbed(indicator);

    const QRectF pill(0.5, 1.5, indicator.width() - 1, indicator.height() - 3);
    // The icon is 14 pixels square, 8 in from the pill's left edge and centred vertically. For a
    // height of 20 the pill's centre is y = 10, so the area starts at (8, 3).
    const QRect area(int(pill.left() + 8), int(pill.center().y() - 7), 14, 14);
    QPoint best(-1, -1);
    // Both loops stop at the first hit, once best.x() is no longer negative. The tight tolerance
    // skips antialiased edge pixels, whose colour is already mixed with the fill.
    for (int y = area.top(); y <= area.bottom() && best.x() < 0; ++y)
        for (int x = area.left(); x <= area.right() && best.x() < 0; ++x)
            if (channelDistance(bright.pixelColor(x, y), icon) <= 3)
                best = QPoint(x, y);
    QVERIFY2(best.x() >= 0, "no fully covered icon pixel at opacity 1");
    const QColor expected = blend(icon, fill, 0.45);
    const QColor seen = dim.pixelColor(best);
    // The tolerance is wider than elsewhere because the chosen pixel may itself be up to 3 off the
    // icon colour, which adds about 1.4 at 45 %, on top of rounding.
    QVERIFY2(channelDistance(seen, expected) <= 4,
             qPrintable(QStringLiteral("%1, expected %2").arg(seen.name(), expected.name())));
}

// paintIcon takes no state, only a colour and an opacity; the row names just say which state a
// pair stands for.
void TestRecordingIndicator::nullIconDrawsTheCircle_data() {
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<qreal>("opacity");
    QTest::newRow("recording, dim") << QColor(0xe23a33) << 0.45;
    QTest::newRow("paused") << QColor(0x888888) << 1.0;
    QTest::newRow("problem") << QColor(0xe89c2a) << 1.0;
}

void TestRecordingIndicator::nullIconDrawsTheCircle() {
    QFETCH(QColor, colour);
    QFETCH(qreal, opacity);
    const QColor background(0x333333);
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(background);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        RecordingIndicator::paintIcon(painter, QPixmap(), QPointF(4, 4), colour, opacity);
    }
    // The icon starts at 4 and half of its 14 pixels is 7, so (11, 11) is its middle. Red in the
    // dim row is 226 * 0.45 + 51 * 0.55, about 130.
    const QColor centre = image.pixelColor(11, 11);
    const QColor expected = blend(colour, background, opacity);
    QVERIFY2(channelDistance(centre, expected) <= 2,
             qPrintable(QStringLiteral("%1, expected %2").arg(centre.name(), expected.name())));
    // A circle, not its square: the square's corner stays clear, and nothing outside it.
    QCOMPARE(image.pixelColor(4, 4), background);
    // A 14-pixel square at (4, 4) covers pixels 4 to 17, so this point and the next lie outside it
    // and catch a circle that is shifted or too large.
    QCOMPARE(image.pixelColor(19, 19), background);
    QCOMPARE(image.pixelColor(2, 11), background);
}

// Supplies main() with the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestRecordingIndicator)
#include "test_recording_indicator.moc"
