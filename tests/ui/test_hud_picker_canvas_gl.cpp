// The heads-up colour picker on a real canvas under Xvfb: opened by a right click, shown in its
// overlay window beyond the canvas and its window, picking on the barrel's release outside
// them, and painted inside the canvas in full screen.

#include <QApplication>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QVBoxLayout>
#include <QtTest>

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "support/test_settings.h"
#include "ui/colour/hud_colour_picker.h"
#include "ui/overlays/hud_colour_picker_overlay_window.h"

using namespace vesk;

// Every test builds its own window, document and picker through makeWindow, opens the picker with
// a synthetic right press and draws a frame with grabFramebuffer before it looks at the overlay or
// at pixels. The picker's own state then supplies the anchor and sizes from which the tests work
// out where to sample or where to send the pointer. The members are shared between tests, so
// cleanup drops them after each one.
class TestHudPickerCanvas : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::shared_ptr<Document> doc_;
    std::unique_ptr<QWidget> window_;
    // Owned by window_ as its Qt child. It dies with the window and must not be used again until
    // makeWindow has set it anew.
    CanvasWidget* canvas_ = nullptr;
    std::shared_ptr<HudColourPicker> picker_;

    // Returns false when the window is never exposed, leaving the document and picker unset, so
    // callers wrap it in QVERIFY to stop there.
    bool makeWindow(bool fullScreen) {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        canvas_ = new CanvasWidget(window_.get());
        layout->addWidget(canvas_);
        window_->setGeometry(300, 300, 320, 240);
        if (fullScreen)
            window_->showFullScreen();
        else
            window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get()))
            return false;
        doc_ = std::make_shared<Document>(200, 150, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        canvas_->setDocument(canvasDocumentFor(doc_));
        picker_ = std::make_shared<HudColourPicker>();
        canvas_->setHudColourPicker(picker_);
        canvas_->engine().colour = Colour{0.9f, 0.3f, 0.1f, 1.0f};
        // Renders a frame at once instead of waiting for a paint event.
        canvas_->grabFramebuffer();
        return true;
    }

    void rightPress(QPoint p) {
        // The right button is both the one that changed and one held down, as in a real press. The
        // real cursor does not move.
        QMouseEvent press(QEvent::MouseButtonPress, p, canvas_->mapToGlobal(p), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas_, &press);
    }

private slots:
    void initTestCase() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void init() {
        AppSettings::instance().settings.clear();
        AppSettings::instance().setFpsCap(0);
    }
    // Runs after a failed test too, so the next one never inherits an open picker.
    void cleanup() {
        picker_.reset();
        window_.reset();
        doc_.reset();
    }

    void rightClickShowsOverlayBeyondCanvas() {
        QVERIFY(makeWindow(false));
        rightPress(QPoint(160, 120));
        QVERIFY(canvas_->isHudColourPickerOpen());
        QCOMPARE(canvas_->cursor().shape(), Qt::BlankCursor);
        canvas_->grabFramebuffer();
        HudColourPickerOverlayWindow* overlay = HudColourPicker::overlayWindow();
        QVERIFY(overlay);
        QTRY_VERIFY(overlay->isVisible());
        // A 200-pixel square with its bar does not fit a 320 x 240 window: the overlay reaches out.
        const QRect frame = window_->frameGeometry();
        QVERIFY2(!frame.contains(overlay->geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(overlay->x()).arg(overlay->y()).arg(overlay->width()).arg(overlay->height())));
        QVERIFY(overlay->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The overlay shows the picker's own picture: the hue bar is there, fully saturated.
        const QImage picture = overlay->image();
        const HudColourPickerState& s = picker_->state();
        // The middle of the bar: half the square, the 12-pixel gap, then half the bar, so 112
        // pixels plus half the bar's width for a 200-pixel square. The detour through global
        // coordinates is needed because the overlay has its own origin.
        const QPoint barLocal = canvas_->mapToGlobal(QPoint(int(s.anchorX + s.size / 2 + 12 + s.barWidth() / 2),
                                                            int(s.anchorY))) -
                                overlay->geometry().topLeft();
        // The image is indexed in device pixels: at a ratio of 2, local x 50 is column 100.
        const QColor bar = picture.pixelColor(int(barLocal.x() * picture.devicePixelRatio()),
                                              int(barLocal.y() * picture.devicePixelRatio()));
        QVERIFY2(bar.saturationF() > 0.9, qPrintable(bar.name()));
        // Closed again by the release: the overlay goes.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(160, 120), canvas_->mapToGlobal(QPointF(160, 120)),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas_, &release);
        QVERIFY(!canvas_->isHudColourPickerOpen());
        // The picker's state closes with the release, but the overlay is checked only after
        // another frame.
        canvas_->grabFramebuffer();
        QVERIFY(!overlay->isVisible());
    }

    void barrelReleaseOutsideWindowPicks() {
        QVERIFY(makeWindow(false));
        // Attached before the press, so a count of one also rules out a pick on opening.
        QSignalSpy picked(canvas_, &CanvasWidget::hudColourPicked);
        rightPress(QPoint(160, 120));
        canvas_->grabFramebuffer();
        HudColourPickerOverlayWindow* overlay = HudColourPicker::overlayWindow();
        QVERIFY(overlay && overlay->isVisible());
        const HudColourPickerState& s = picker_->state();
        // The pointer leaves the window up and to the right, past the square's top-right corner
        // (full saturation and value); the overlay feeds the canvas the move.
        const QPoint target = canvas_->mapToGlobal(QPoint(int(s.anchorX + 400), int(s.anchorY - s.size / 2 - 200)));
        QVERIFY(!window_->frameGeometry().contains(target));
        QCursor::setPos(target);
        // The X server moves the cursor asynchronously, and poll is given no position, so the
        // cursor must have arrived first.
        QTRY_COMPARE(QCursor::pos(), target);
        overlay->poll(true);
        // The barrel comes up out there.
        QTabletEvent release(QEvent::TabletRelease, QPointingDevice::primaryPointingDevice(), QPointF(target),
                             QPointF(target), 0.0, 0.0f, 0.0f, 0.0f, 0.0, 0.0f, Qt::NoModifier, Qt::RightButton,
                             Qt::NoButton);
        // Sent to the overlay, not the canvas, so the checks below prove that a release out there
        // still reaches the canvas.
        QApplication::sendEvent(overlay, &release);
        QCOMPARE(picked.count(), 1);
        QVERIFY(!canvas_->isHudColourPickerOpen());
        QVERIFY(!overlay->isVisible());
        const Colour c = canvas_->engine().foregroundColour;
        // The starting colour, with red 0.9 and blue 0.1, fails both bounds. Its hue at full
        // saturation and value is 1, 0.25, 0, which passes.
        QVERIFY2(c.r > 0.95f && c.b < 0.05f, qPrintable(QStringLiteral("%1 %2 %3").arg(c.r).arg(c.g).arg(c.b)));
        QCOMPARE(canvas_->engine().colour.r, c.r);
    }

    void fullScreenPaintsInsideCanvas() {
        QVERIFY(makeWindow(true));
        QTRY_VERIFY(window_->isFullScreen());
        const QImage before = canvas_->grabFramebuffer();
        rightPress(QPoint(100, 120));
        QVERIFY(canvas_->isHudColourPickerOpen());
        const QImage after = canvas_->grabFramebuffer();
        HudColourPickerOverlayWindow* overlay = HudColourPicker::overlayWindow();
        // An earlier test may have left a hidden overlay behind, so both null and hidden are
        // accepted.
        QVERIFY(!overlay || !overlay->isVisible());
        const HudColourPickerState& s = picker_->state();
        const double dpr = canvas_->devicePixelRatioF();
        const QPoint bar(int((s.anchorX + s.size / 2 + 12 + s.barWidth() / 2) * dpr), int((s.anchorY + 20) * dpr));
        QVERIFY2(after.pixelColor(bar).saturationF() > 0.9, qPrintable(after.pixelColor(bar).name()));
        // The same pixel was nearly grey before the press, so its saturation comes from the picker
        // and not from the canvas.
        QVERIFY(before.pixelColor(bar).saturationF() < 0.1);
    }
};

QTEST_MAIN(TestHudPickerCanvas)
#include "test_hud_picker_canvas_gl.moc"
