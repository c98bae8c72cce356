// The screen eyedropper and the crosshair overlay on a real X server (Xvfb): screenshots of
// windows the test shows, clicks, Escape, the magnifier near the edges, the crosshair's area,
// its colour and its pass-through.

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "ui/colour/screen_eyedropper.h"
#include "ui/overlays/crosshair_overlay.h"

using namespace vesk;

namespace {

// Shows windows of known colour and synthetic screenshots to the screen eyedropper, and reads the
// crosshair overlay's geometry, flags and drawn pixels. The eyedropper tests send presses and keys
// to the dialog and then look at result() and hasPick(), which are separate answers. The crosshair
// tests write the settings first, then build the overlay and switch it on. Whatever reaches a
// window through the X server or the event loop, such as a move, a cursor position or a repaint,
// is polled with the QTRY macros instead of being read at once.
class SolidWindow : public QWidget {
public:
    explicit SolidWindow(QColor c) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), colour(c) {}
    QColor colour;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colour);
    }
};

// Starts from a null rectangle, which united() ignores, so the result is the bounding box of the
// screens. With screens of unequal size it can include areas that no screen shows.
QRect allScreens() {
    QRect r;
    for (QScreen* s : QGuiApplication::screens())
        r = r.united(s->geometry());
    return r;
}

// Returns 0 for a fully clear column and also for an image of no height.
int maxAlphaInColumn(const QImage& img, int x) {
    int a = 0;
    for (int y = 0; y < img.height(); ++y)
        a = std::max(a, qAlpha(img.pixel(x, y)));
    return a;
}

} // namespace

class TestScreenPickers : public QObject {
    Q_OBJECT

private slots:
    void eyedropperPicksPixelUnderClick();
    void eyedropperEscapeGivesNoPick();
    void eyedropperPressOutsideScreens();
    void eyedropperScreensWithOwnRatios();
    void magnifierFlipsAtEdges_data();
    void magnifierFlipsAtEdges();
    void crosshairCoversAllScreens();
    void crosshairFollowsMainWindow();
    void crosshairPassesClicksThrough();
    void crosshairOpacity_data();
    void crosshairOpacity();

private:
    // Made anew before each test and dropped after it, so a crosshair scope or colour set by one
    // test does not carry over to the next.
    std::unique_ptr<test::ScopedSettingsStore> store_;

private slots:
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }
};

void TestScreenPickers::eyedropperPicksPixelUnderClick() {
    SolidWindow target(QColor(30, 160, 90));
    target.setGeometry(200, 150, 120, 100);
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    // An exposed window may not have its pixels on the screen yet, so the root window is polled
    // until the colour arrives, before the eyedropper is built. The point (260, 200) is the middle
    // of the target, 60 right and 50 below its corner at (200, 150). Using it directly as an image
    // pixel assumes a primary screen at the origin with a ratio of 1.
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(260, 200) ==
                                 QColor(30, 160, 90),
                             5000);
    ScreenEyedropper dropper;
    dropper.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dropper));
    const QPoint global(260, 200);
    QTest::mouseClick(&dropper, Qt::LeftButton, {}, dropper.mapFromGlobal(global));
    QCOMPARE(dropper.result(), int(QDialog::Accepted));
    QVERIFY(dropper.hasPick());
    const Colour c = dropper.pickedColour();
    // The picked colour holds floats from 0 to 1, so each channel is scaled back and rounded
    // before it is compared with the 8-bit value.
    QCOMPARE(qRound(c.r * 255.0f), 30);
    QCOMPARE(qRound(c.g * 255.0f), 160);
    QCOMPARE(qRound(c.b * 255.0f), 90);
    QCOMPARE(c.a, 1.0f);
}

void TestScreenPickers::eyedropperEscapeGivesNoPick() {
    ScreenEyedropper dropper;
    dropper.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dropper));
    QTest::keyClick(&dropper, Qt::Key_Escape);
    QCOMPARE(dropper.result(), int(QDialog::Rejected));
    QVERIFY(!dropper.hasPick());
    QVERIFY(!dropper.isVisible());
    // A grab left behind by the closed dialog would keep mouse events from the other windows.
    QVERIFY(QWidget::mouseGrabber() != &dropper);
}

void TestScreenPickers::eyedropperPressOutsideScreens() {
    ScreenEyedropper dropper;
    ScreenEyedropper::ScreenShot only;
    only.geometry = QRect(0, 0, 50, 50);
    only.image = QImage(50, 50, QImage::Format_RGB32);
    only.image.fill(Qt::red);
    dropper.setScreensForTests({only});
    // Both output pointers may be null when only the hit or miss matters, at least for a point
    // outside the screens.
    QVERIFY(!dropper.findScreenPixel(QPointF(80, 10), nullptr, nullptr));
    dropper.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dropper));
    // The window spans the one screen; a press at its corner lies on it, one beyond does not.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(80, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&dropper, &press);
    QCOMPARE(dropper.result(), int(QDialog::Accepted));
    // The press has local position (10, 10), inside the window, but global position (80, 10), past
    // the 50-pixel screen. It closes the dialog as Accepted without a colour, so callers must ask
    // hasPick() and not rely on the result alone.
    QVERIFY(!dropper.hasPick());
}

void TestScreenPickers::eyedropperScreensWithOwnRatios() {
    ScreenEyedropper dropper;
    ScreenEyedropper::ScreenShot a;
    a.geometry = QRect(0, 0, 10, 10);
    a.image = QImage(10, 10, QImage::Format_RGB32);
    a.image.fill(Qt::red);
    ScreenEyedropper::ScreenShot b;
    b.geometry = QRect(10, 0, 10, 10);
    // Ten logical units across 20 image pixels: each unit on this screen covers two pixels in both
    // directions.
    b.ratio = 2.0;
    b.image = QImage(20, 20, QImage::Format_RGB32);
    b.image.fill(Qt::blue);
    b.image.setPixelColor(6, 8, Qt::green);
    dropper.setScreensForTests({a, b});
    QCOMPARE(dropper.geometry(), QRect(0, 0, 20, 10));
    const ScreenEyedropper::ScreenShot* screen = nullptr;
    QPoint pixel;
    // The offset from the screen's corner is scaled and then cut down: (13.2 - 10) * 2 = 6.4 gives
    // 6, and 4.4 * 2 = 8.8 gives 8. Rounding to the nearest would give 9 and miss the green pixel.
    QVERIFY(dropper.findScreenPixel(QPointF(13.2, 4.4), &screen, &pixel));
    // Compared by geometry, not by address, because the dropper was given copies of a and b.
    QCOMPARE(screen->geometry, b.geometry);
    QCOMPARE(pixel, QPoint(6, 8));
    QCOMPARE(screen->image.pixelColor(pixel), QColor(Qt::green));
    QVERIFY(dropper.findScreenPixel(QPointF(9.4, 9.4), &screen, &pixel));
    QCOMPARE(screen->geometry, a.geometry);
    QCOMPARE(pixel, QPoint(9, 9));
    // Clicks on each screen pick through its own ratio.
    dropper.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dropper));
    // The dropper's window begins at (0, 0), so local and global positions agree. The offset (3,
    // 4) doubled is the green pixel (6, 8); without the ratio the pick would read blue at (3, 4).
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(13, 4), QPointF(13, 4), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&dropper, &press);
    QVERIFY(dropper.hasPick());
    QCOMPARE(dropper.pickedColour().g, 1.0f);
    QCOMPARE(dropper.pickedColour().r, 0.0f);
}

void TestScreenPickers::magnifierFlipsAtEdges_data() {
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<bool>("flippedX");
    QTest::addColumn<bool>("flippedY");
    const QRect all = allScreens();
    QTest::newRow("middle") << all.center() << false << false;
    // Twenty pixels are too few for the 18-pixel gap and the 104-pixel grid, so the magnifier has
    // to change sides on that axis. The other coordinate stays clear of its edge, which shows that
    // the axes flip independently.
    QTest::newRow("near the right edge") << QPoint(all.right() - 20, 100) << true << false;
    QTest::newRow("near the bottom edge") << QPoint(100, all.bottom() - 20) << false << true;
    QTest::newRow("near the corner") << QPoint(all.right() - 20, all.bottom() - 20) << true << true;
}

void TestScreenPickers::magnifierFlipsAtEdges() {
    QFETCH(QPoint, pointer);
    QFETCH(bool, flippedX);
    QFETCH(bool, flippedY);
    ScreenEyedropper dropper;
    dropper.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dropper));
    const QPoint local = dropper.mapFromGlobal(pointer);
    const QPoint m = dropper.magnifierOrigin(local);
    // Unflipped, the magnifier starts 18 pixels past the pointer. Flipped, it starts at -122,
    // which is -(18 + 104), so its far side ends 18 pixels before the pointer and the gap is the
    // same on both sides.
    QCOMPARE(m.x(), flippedX ? local.x() - 122 : local.x() + 18);
    QCOMPARE(m.y(), flippedY ? local.y() - 122 : local.y() + 18);
    // The drawn magnifier is where the origin says: its label strip under the 104-px grid.
    QTest::mouseMove(&dropper, local);
    // Samples 9 pixels below the grid and 2 in from the left, in the strip's background. Polled
    // because the repaint follows the mouse move.
    QTRY_VERIFY(dropper.grab().toImage().pixelColor(m.x() + 2, m.y() + 104 + 9) == QColor(20, 20, 24));
}

void TestScreenPickers::crosshairCoversAllScreens() {
    AppSettings::instance().setCrosshairScope(0);
    CrosshairOverlay overlay;
    QVERIFY(!overlay.isVisible());
    overlay.setCrosshairActive(true);
    QVERIFY(overlay.isVisible());
    QCOMPARE(overlay.geometry(), allScreens());
    overlay.setCrosshairActive(false);
    QVERIFY(!overlay.isVisible());
}

void TestScreenPickers::crosshairFollowsMainWindow() {
    AppSettings::instance().setCrosshairScope(2);
    QWidget main;
    main.setGeometry(100, 100, 400, 300);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    CrosshairOverlay overlay(&main);
    overlay.setCrosshairActive(true);
    // The overlay matches the frame, including any window decoration, and not just the client
    // area.
    QCOMPARE(overlay.geometry(), main.frameGeometry());
    main.move(300, 250);
    QTRY_COMPARE(overlay.geometry(), main.frameGeometry());
    // The cursor position follows in the overlay's own coordinates.
    QCursor::setPos(main.frameGeometry().topLeft() + QPoint(40, 30));
    QTRY_COMPARE(overlay.cursorPosition(), QPoint(40, 30));
}

void TestScreenPickers::crosshairPassesClicksThrough() {
    AppSettings::instance().setCrosshairScope(0);
    QPushButton below(QStringLiteral("below"));
    below.setGeometry(400, 400, 120, 40);
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));
    CrosshairOverlay overlay;
    overlay.setCrosshairActive(true);
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    // Puts the overlay above the button, so that finding the button below proves the pass-through
    // and not a lucky stacking order.
    overlay.raise();
    // The window flag lets the window system pass input by, the first attribute does the same for
    // Qt's own mouse delivery, and the last keeps the overlay from taking the focus when it
    // appears.
    QVERIFY(overlay.windowFlags().testFlag(Qt::WindowTransparentForInput));
    QVERIFY(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(overlay.testAttribute(Qt::WA_ShowWithoutActivating));
    // The widget found under a point inside the button is the button, not the overlay.
    QCOMPARE(QApplication::widgetAt(QPoint(460, 420)), &below);
}

void TestScreenPickers::crosshairOpacity_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("alpha");
    QTest::newRow("150 acts as 100") << 150 << 255;
    // Half of 255 is 127.5, and the expected alpha is the value cut down, not rounded up.
    QTest::newRow("50") << 50 << 127;
    QTest::newRow("0 is transparent") << 0 << 0;
}

void TestScreenPickers::crosshairOpacity() {
    QFETCH(int, stored);
    QFETCH(int, alpha);
    AppSettings& s = AppSettings::instance();
    s.setCrosshairScope(0);
    s.setCrosshairColour(QColor(255, 0, 0));
    s.settings.setValue(QStringLiteral("canvas/crosshairOpacity"), stored); // raw, past the range
    CrosshairOverlay overlay;
    QCursor::setPos(300, 200);
    overlay.setCrosshairActive(true);
    QTRY_COMPARE(overlay.cursorPosition(), QPoint(300, 200) - overlay.geometry().topLeft());
    // This format is not premultiplied, so the red of a half-transparent line still reads 255 and
    // can be compared at each opacity above 0.
    const QImage img = overlay.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int x = overlay.cursorPosition().x();
    const int y = overlay.cursorPosition().y();
    // Along the vertical line, away from where the horizontal one crosses it.
    QCOMPARE(qAlpha(img.pixel(x, y / 2)), alpha);
    QCOMPARE(qAlpha(img.pixel(x / 2, y)), alpha);
    // Takes in the crossing of the two lines too, where the alpha may be higher than on one line,
    // hence "at least".
    QVERIFY(maxAlphaInColumn(img, x) >= alpha);
    if (alpha > 0)
        QCOMPARE(qRed(img.pixel(x, y / 2)), 255);
    // On the screen itself: the line shows over the desktop, the rest of the window does not.
    if (alpha == 255) {
        // Back from overlay to desktop coordinates. Only the opaque case is compared on the
        // screen, because a translucent line would blend with whatever lies beneath it.
        const QPoint g = overlay.geometry().topLeft() + overlay.cursorPosition();
        QTRY_VERIFY(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(g.x(), g.y() / 2) ==
                    QColor(255, 0, 0));
    }
    // Away from both lines the window stays clear.
    QCOMPARE(qAlpha(img.pixel(x + 5, overlay.cursorPosition().y() + 5)), 0);
}

QTEST_MAIN(TestScreenPickers)
#include "test_screen_pickers_gl.moc"
