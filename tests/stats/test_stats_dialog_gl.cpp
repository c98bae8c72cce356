// The statistics dialog over the real main window under Xvfb, with a painted document: "This
// Painting" with its summary, colour strip, hour histogram and heat map, then "All Time", read
// back from the X server into the test's artefact folder.
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/main_window_test_util.h"
#include "ui/mainwindow/main_window.h"
#include "ui/stats/stats_dialog.h"
#include "ui/stats/stats_widgets.h"

#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

using namespace vesk;

namespace {

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void fillRecord(PaintStats& s) {
    s.msPainting = 5400000;
    s.msOnScreen = 7200000;
    s.strokes = 412;
    s.eraserStrokes = 37;
    s.dabs = 183220;
    s.undos = 21;
    s.redos = 4;
    s.saves = 6;
    s.distancePx = 250000;
    s.layersCreated = 12;
    s.maxLayers = 9;
    s.canvasSpinDegrees = 900;
    s.peakZoom = 4.0;
    s.focusAways = 5;
    s.pressureSamples = 1000;
    s.pressureSum = 540;
    s.pressureMax = 0.98;
    s.firstStrokeDate = QDate(2026, 11, 2);
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t key = (15 - k) << 8 | (k / 2) << 4 | k;
        s.colourWeight[key] = 1000 * (k + 1);
        s.colourUses[key] = 40 - 2 * k;
    }
    s.lassoColourWeight = {{0x4A8, 100}, {0xE62, 50}};
    for (int h = 0; h < 24; ++h)
        s.hourHistogram[size_t(h)] = uint64_t(60000) * uint64_t(h >= 8 && h <= 23 ? (h % 7) + 1 : 0);
    s.brushMs = {{QStringLiteral("Soft Round"), 3000000}, {QStringLiteral("Ink Pen"), 1500000}};
    s.brushStrokes = {{QStringLiteral("Soft Round"), 300}, {QStringLiteral("Ink Pen"), 112}};
    s.sizeBuckets = {{4, 200}, {5, 150}};
    s.dayLog = {{QDate(2026, 12, 17), 3600000}, {QDate(2026, 12, 18), 1800000}};
}

} // namespace

class TestStatsDialogGl : public QObject {
    Q_OBJECT
private slots:
    void dialogOverThePaintedWindow();
};

void TestStatsDialogGl::dialogOverThePaintedWindow() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs the X server");
    // The lifetime store, which the window writes when it closes, in a home of its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    test::ScopedSettingsStore store;
    QVERIFY(StatsStore::instance().filePath().startsWith(home.path()));
    // The program's own style and default theme, as the painter sees the dialog.
    applyTheme(0);
    MainWindow window;
    auto doc = MainWindow::makeBlankDocument(480, 320);
    test::paintStrokeStep(*doc, 40, 40, 200);
    doc->heatMap.stampDab(140.0f, 140.0f, 60.0f, 1.0f, false);
    doc->heatMap.stampDab(300.0f, 200.0f, 30.0f, 0.5f, false);
    fillRecord(doc->stats);
    window.addDocument(doc, QStringLiteral("painted"), true);
    window.resize(1400, 950);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CanvasWidget* canvas = window.canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());

    StatsStore& lifetime = StatsStore::instance();
    fillRecord(lifetime.aggregate);
    lifetime.aggregate.msPainting *= 9;
    lifetime.paintingCount = 14;
    lifetime.demosRecorded = 2;
    lifetime.demoRecordedMs = 1260000;

    StatsDialog::LibraryInfo library;
    library.brushCount = 48;
    library.favouriteBrushCount = 5;
    library.sketchbookCount = 2;
    library.sketchbookPageCount = 31;
    library.fullestSketchbookPages = 24;
    library.fullestSketchbookName = QStringLiteral("Figure studies");
    StatsDialog dialog(window.currentDocument().get(), &window, library);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(300);
    const QString dir = test::artifactDir();
    grabScreen(&dialog).save(dir + QStringLiteral("/stats_this_painting_top.png"));

    // Down to the charts and the heat map.
    auto* area = qobject_cast<QScrollArea*>(dialog.tabs()->widget(0));
    QVERIFY(area);
    auto* strip = area->widget()->findChild<ColourSwatchStrip*>();
    auto* histogram = area->widget()->findChild<HourHistogramWidget*>();
    QVERIFY(strip && histogram);
    area->ensureWidgetVisible(strip, 0, 0);
    QTest::qWait(300);
    const QImage middle = grabScreen(&dialog);
    middle.save(dir + QStringLiteral("/stats_this_painting_charts.png"));
    // The strip's first swatch is on screen in its colour: it is ordered by uses, so the
    // first key, red 15.
    const QPoint swatch = strip->mapToGlobal(QPoint(4, 4));
    QCOMPARE(QColor(middle.pixel(swatch)), ColourSwatchStrip::keyColour(strip->swatches().front().key));

    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QTest::qWait(300);
    const QImage bottom = grabScreen(&dialog);
    bottom.save(dir + QStringLiteral("/stats_this_painting_heatmap.png"));
    // The tallest hour bar (hours 13 and 20 carry the most) reaches row 4 of the histogram.
    const QRgb highlight = histogram->palette().color(QPalette::Highlight).rgb();
    const float slot = float(histogram->width()) / 24.0f;
    const QPoint barTop = histogram->mapToGlobal(QPoint(int(13 * slot) + 2, 5));
    QCOMPARE(bottom.pixel(barTop), highlight);

    dialog.tabs()->setCurrentIndex(1);
    QTest::qWait(300);
    grabScreen(&dialog).save(dir + QStringLiteral("/stats_all_time.png"));
    QCOMPARE(dialog.tabs()->tabText(1), QStringLiteral("All Time"));
    // Its output section with the lifetime counters and the library figures.
    auto* lifetimeArea = qobject_cast<QScrollArea*>(dialog.tabs()->widget(1));
    QVERIFY(lifetimeArea);
    const QList<QLabel*> labels = lifetimeArea->widget()->findChildren<QLabel*>();
    const auto fullest = std::find_if(labels.begin(), labels.end(), [](QLabel* l) {
        return l->text() == QLatin1String("Fullest sketchbook");
    });
    QVERIFY(fullest != labels.end());
    lifetimeArea->ensureWidgetVisible(*fullest, 0, 200);
    QTest::qWait(300);
    grabScreen(&dialog).save(dir + QStringLiteral("/stats_all_time_output.png"));
    dialog.close();
}

QTEST_MAIN(TestStatsDialogGl)
#include "test_stats_dialog_gl.moc"
