// The before/after strip above the curve editor in a real X window, as the adjustment dialog
// stacks them, read back from the X server while a point is dragged. The screenshot goes to
// the test's artefact folder.
#include "app/theme.h"
#include "document/layers/baked_adjustment.h"
#include "support/image_compare.h"
#include "ui/adjust/before_after_histogram.h"
#include "ui/adjust/curve_editor_widget.h"

#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

using namespace vesk;

namespace {

// A soft diagonal ramp with a warm cast, as a painting's tones might spread.
std::vector<uint8_t> sourcePixels(int w, int h) {
    std::vector<uint8_t> px(size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[size_t((y * w + x) * 4)];
            const int t = (x + y) * 255 / (w + h - 2);
            p[0] = uint8_t(std::min(255, t + 30));
            p[1] = uint8_t(t);
            p[2] = uint8_t(std::max(0, t - 40));
            p[3] = 255;
        }
    return px;
}

} // namespace

class TestAdjustViewsOnScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyTheme(0); }
    void stripAndCurveEditor();
};

void TestAdjustViewsOnScreen::stripAndCurveEditor() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* strip = new BeforeAfterHistogram(&window);
    auto* editor = new CurveEditorWidget(&window);
    editor->setFixedSize(276, 240);
    strip->setFixedWidth(276); // an even width puts the divider on a whole pixel
    layout->addWidget(strip);
    layout->addWidget(editor);

    const std::vector<uint8_t> source = sourcePixels(200, 150);
    const ChannelHistogram before = computeChannelHistograms(source.data(), source.size());
    strip->setBefore(before);
    // The lifted curve applied to the source, for the right pane.
    const std::vector<Point2D> lifted{{0, 0}, {0.4f, 0.65f}, {1, 1}};
    const AdjustmentTable table = buildCurveTable(lifted);
    std::vector<uint8_t> adjusted = source;
    for (size_t i = 0; i < adjusted.size(); ++i)
        if (i % 4 != 3)
            adjusted[i] = uint8_t(table[adjusted[i]] * 255.0f + 0.5f);
    strip->setAfter(computeChannelHistograms(adjusted.data(), adjusted.size()));

    editor->setHistogram(before);
    editor->setPoints(lifted);
    editor->setNeutralFill(true);
    ReferenceCurve red{QColor(235, 90, 90), buildCurveTable({{0, 0}, {0.6f, 0.4f}, {1, 1}})};
    editor->setReferenceCurves({red});

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Drag the inner point up a little and hold it there while the screen is read.
    const QPoint pointAt(int(10 + 0.4 * 256), int(230 - 0.65 * 220));
    QTest::mousePress(editor, Qt::LeftButton, {}, pointAt);
    QTest::mouseMove(editor, pointAt + QPoint(0, -10));
    QCOMPARE(editor->dragIndex(), 1);
    QTest::qWait(100);
    const QImage shot =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(test::artifactDir() + QStringLiteral("/adjust_views.png"));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, pointAt + QPoint(0, -10));

    const QPoint dragged = editor->mapTo(&window, pointAt + QPoint(0, -10));
    QCOMPARE(shot.pixelColor(dragged), QColor(255, 180, 60));
    const QPoint divider = strip->mapTo(&window, QPoint(int(1 + (strip->width() - 8) * 0.5f + 3), 40));
    QCOMPARE(shot.pixelColor(divider), QColor(40, 40, 46));
    QCOMPARE(shot.pixelColor(editor->mapTo(&window, QPoint(2, 2))), QColor(30, 30, 30));
}

QTEST_MAIN(TestAdjustViewsOnScreen)
#include "test_adjust_views_on_screen.moc"
