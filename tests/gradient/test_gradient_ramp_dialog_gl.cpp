// The ramp dialog in a real X window: an anchor dragged along the strip with mouse events sent
// through the window system layer, the ramp following, read back from the X server into the
// test's artefact folder.
#include "app/theme.h"
#include "document/tiles/gradient_stops.h"
#include "support/image_compare.h"
#include "ui/gradient/gradient_anchors_widget.h"
#include "ui/gradient/gradient_ramp_dialog.h"
#include "ui/gradient/gradient_ramp_editor.h"

#include <QScreen>
#include <QSlider>
#include <QToolTip>
#include <QtTest>

using namespace vesk;

namespace {

QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestGradientRampDialogGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dragAnAnchor();
};

void TestGradientRampDialogGl::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the pixels are read back from the X server");
    applyTheme(0);
}

void TestGradientRampDialogGl::dragAnAnchor() {
    const Colour red{1, 0, 0, 1};
    GradientRampDialog dialog({GradientStop{0, Colour{0, 0, 0, 1}, 0.5f}, GradientStop{0.5f, red, 0.5f},
                               GradientStop{1, Colour{1, 1, 1, 1}, 0.5f}});
    dialog.move(60, 60);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(100);
    GradientAnchorsWidget* anchors = dialog.editor()->anchors();
    QSignalSpy ramp(&dialog, &GradientRampDialog::rampChanged);

    const int u = anchors->width() - 17;
    const auto inWindow = [&](double position, int y) {
        return anchors->mapTo(&dialog, QPoint(8 + int(std::lround(u * position)), y));
    };
    // The ramp's middle row at a quarter of its length: black to red there before the drag.
    const QPoint quarter = inWindow(0.25, 16);
    const QImage before = grabOf(&dialog);
    before.save(test::artifactDir() + QStringLiteral("/ramp_dialog_before.png"));
    QVERIFY(std::abs(qRed(before.pixel(quarter)) - 128) <= 3);

    QWindow* window = dialog.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inWindow(0.5, 42));
    for (double p = 0.45; p >= 0.25; p -= 0.05)
        QTest::mouseMove(window, inWindow(p, 42));
    QTest::mouseMove(window, inWindow(0.25, 42));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inWindow(0.25, 42));
    QTest::qWait(100);

    QCOMPARE(anchors->stops().size(), size_t(3));
    QCOMPARE(anchors->stops()[1].colour, red);
    QVERIFY(std::abs(anchors->stops()[1].position - 0.25f) < 1.0f / float(u));
    QVERIFY(ramp.size() >= 1);
    QCOMPARE(dialog.editor()->findChild<QSlider*>(QStringLiteral("gradPos"))->value(),
             int(anchors->stops()[1].position * 1000 + 0.5f));

    const QImage after = grabOf(&dialog);
    after.save(test::artifactDir() + QStringLiteral("/ramp_dialog_after.png"));
    // Red now sits at the quarter, and the handle under it shows the anchor's colour.
    QCOMPARE(QColor(after.pixel(quarter)), QColor(255, 0, 0));
    QCOMPARE(QColor(after.pixel(inWindow(0.25, 44))), QColor(255, 0, 0));
    QVERIFY(qRed(after.pixel(inWindow(0.5, 16))) > 200 && qGreen(after.pixel(inWindow(0.5, 16))) > 50);

    // Dragged off the strip, the anchor offers its removal and goes on release.
    const double at = anchors->stops()[1].position;
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inWindow(at, 42));
    QTest::mouseMove(window, inWindow(at, anchors->height() + 4));
    QTest::mouseMove(window, inWindow(at, anchors->height() + 20));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Release to remove this anchor"));
    QGuiApplication::primaryScreen()
        ->grabWindow(0, dialog.x(), dialog.y(), dialog.width(), dialog.height())
        .save(test::artifactDir() + QStringLiteral("/ramp_dialog_removing.png"));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inWindow(at, anchors->height() + 20));
    QCOMPARE(anchors->stops().size(), size_t(2));
    QVERIFY(!dialog.editor()->findChild<QSlider*>(QStringLiteral("gradPos"))->isEnabled());
}

QTEST_MAIN(TestGradientRampDialogGl)
#include "test_gradient_ramp_dialog_gl.moc"
