// The colour wheel in each layout, the wheel area with its pair and buttons, and the small colour
// widgets in one real X window under the program's theme, read back from the X server and saved
// to the test's artefact folder; then a drag from the ring into the square through the window
// system.

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <cmath>

#include "app/theme.h"
#include "core/colour.h"
#include "support/image_compare.h"
#include "ui/colour/colour_wheel.h"
#include "ui/colour/fg_bg_widget.h"
#include "ui/colour/key_hue_bar.h"
#include "ui/colour/recent_colours_widget.h"
#include "ui/colour/wheel_area.h"
#include "ui/widgets/colour_swatch_button.h"

using namespace vesk;

namespace {

QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(QColor c) {
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

class TestColourWidgetsOnScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void wheelsAndSmallWidgets();
};

void TestColourWidgetsOnScreen::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the pixels are read back from the X server");
    applyTheme(0);
}

void TestColourWidgetsOnScreen::wheelsAndSmallWidgets() {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Colour widgets"));
    window.setGeometry(40, 40, 960, 420);

    // Mode 0 in the wheel area, with the pair and the three round buttons over its corners.
    auto* ringWheel = new ColourWheel;
    auto* fgBg = new FgBgWidget;
    fgBg->foreground = Colour{0.85f, 0.3f, 0.1f, 1.0f};
    fgBg->background = Colour{0.2f, 0.4f, 0.9f, 1.0f};
    auto* area = new WheelArea(ringWheel, fgBg, &window);
    area->setGeometry(10, 10, 300, 260);
    ringWheel->setHsv(200.0f, 0.7f, 0.8f);

    auto* discWheel = new ColourWheel(&window);
    discWheel->cycleMode();
    discWheel->setGeometry(320, 10, 300, 260);
    discWheel->setHsv(130.0f, 0.6f, 0.9f);

    auto* valueWheel = new ColourWheel(&window);
    valueWheel->cycleMode();
    valueWheel->cycleMode();
    valueWheel->setGeometry(630, 10, 160, 160);
    valueWheel->setHsv(280.0f, 0.8f, 0.7f);

    auto* lockedWheel = new ColourWheel(&window);
    lockedWheel->setGeometry(800, 10, 150, 150);
    lockedWheel->setHsv(40.0f, 1.0f, 0.35f);
    lockedWheel->setGreyscale(true);

    auto* recent = new RecentColoursWidget(&window);
    recent->setGeometry(10, 290, 160, 38);
    for (int i = 0; i < 12; ++i)
        recent->addColour(Colour::fromHsv(float(i) * 30.0f, 0.8f, 0.9f, 1.0f));

    auto* keyBar = new KeyHueBar(&window);
    keyBar->setGeometry(190, 290, 376, 26);
    keyBar->hue = 350.0f;
    auto* greyKey = new KeyHueBar(&window);
    greyKey->setGeometry(190, 330, 376, 26);
    greyKey->saturation = 0.1f;
    greyKey->hue = 120.0f;

    auto* swatch = new ColourSwatchButton(QColor(230, 180, 40, 90), &window);
    swatch->move(590, 292);
    auto* swatchDark = new ColourSwatchButton(QColor(30, 90, 160), &window);
    swatchDark->move(640, 292);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(150);
    const QImage shot = grabOf(&window);
    shot.save(test::artifactDir() + QStringLiteral("/colour_widgets.png"));

    // The ring of the area's wheel: red at the top, (128, 255, 0) on the right.
    const QPoint ringCentre = area->mapTo(&window, QPoint(150, 130));
    const QColor top = shot.pixelColor(ringCentre + QPoint(0, -118));
    const QColor right = shot.pixelColor(ringCentre + QPoint(118, 0));
    QVERIFY2(near(top, QColor(255, 0, 0), 1), qPrintable(describe(top)));
    QVERIFY2(near(right, QColor(128, 255, 0), 1), qPrintable(describe(right)));
    // The pair: the foreground square drawn opaque in the area's corner, over the wheel.
    const QColor fg = shot.pixelColor(area->mapTo(&window, QPoint(2 + 12, 2 + 12)));
    QVERIFY2(near(fg, QColor::fromRgbF(0.85f, 0.3f, 0.1f), 2), qPrintable(describe(fg)));
    // The round buttons are on the screen where the area put them.
    for (QToolButton* b : {area->quantiseButton(), area->cycleButton(), area->groupsButton()}) {
        QVERIFY(b->isVisible());
        QVERIFY(area->rect().contains(b->geometry()));
    }

    // Disc of mode 1 at value 0.9: its centre is the grey of that value.
    const QColor discMiddle = shot.pixelColor(discWheel->mapTo(&window, QPoint((300 - 28) / 2 + 3, 130)));
    QVERIFY2(near(discMiddle, QColor(230, 230, 230), 12), qPrintable(describe(discMiddle)));

    // The recent strip's first square and the swatch's fill, shown opaque.
    const QColor first = shot.pixelColor(recent->mapTo(&window, QPoint(10, 10)));
    const Colour red = Colour::fromHsv(330.0f, 0.8f, 0.9f, 1.0f);
    QVERIFY2(near(first, QColor::fromRgbF(red.r, red.g, red.b), 2), qPrintable(describe(first)));
    const QColor swatchFill = shot.pixelColor(swatch->geometry().center());
    QVERIFY2(near(swatchFill, QColor(230, 180, 40), 2), qPrintable(describe(swatchFill)));

    // A drag from the ring into the square through the window system keeps turning the hue.
    QSignalSpy spy(ringWheel, &ColourWheel::colourChanged);
    const QPoint local = ringWheel->mapFrom(area, QPoint(150, 130));
    QTest::mousePress(ringWheel, Qt::LeftButton, Qt::NoModifier, local + QPoint(0, -118));
    QVERIFY2(std::abs(ringWheel->hue()) < 0.5f, qPrintable(QString::number(ringWheel->hue())));
    QTest::mouseMove(ringWheel, local + QPoint(-30, 0));
    QTest::mouseRelease(ringWheel, Qt::LeftButton, Qt::NoModifier, local + QPoint(-30, 0));
    QVERIFY(spy.count() >= 2);
    QVERIFY2(std::abs(ringWheel->hue() - 270.0f) < 0.5f, qPrintable(QString::number(ringWheel->hue())));
    QVERIFY(std::abs(ringWheel->saturation() - 0.7f) < 1e-4f);
    QTest::qWait(50);
    const QImage after = grabOf(&window);
    after.save(test::artifactDir() + QStringLiteral("/colour_widgets_after_drag.png"));
    // The square now shows hue 270: its top-right corner is violet.
    const QPointF corner = area->mapTo(&window, QPoint(150, 130)) +
                           QPointF(0.9 * 108 / std::sqrt(2.0) - 3, -0.9 * 108 / std::sqrt(2.0) + 3);
    const QColor violet = after.pixelColor(corner.toPoint());
    QVERIFY2(near(violet, QColor(128, 0, 255), 12), qPrintable(describe(violet)));
}

QTEST_MAIN(TestColourWidgetsOnScreen)
#include "test_colour_widgets_on_screen.moc"
