// The statistics dialog over the real main window under Xvfb, with a painted document: "This
// Painting" with its summary, colour strip, hour histogram and heat map, then "All Time", read
// back from the X server into the test's artefact folder; then "Copy Stats" and the heat-map
// exports used through the real notice, file dialog and warning.
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/main_window_test_util.h"
#include "ui/mainwindow/main_window.h"
#include "ui/stats/stats_dialog.h"
#include "ui/stats/stats_widgets.h"

#include <QClipboard>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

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

// Once a modal window of the type has been on screen a moment: a shot of the screen into the
// artefact folder (unless shot is empty), then answer. Gives up after ten seconds.
template <typename Modal> void whenModal(const QString& shot, std::function<void(Modal*)> answer) {
    auto* poll = new QTimer;
    auto ticks = std::make_shared<int>(0);
    auto seen = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget());
        const bool up = modal && modal->isVisible() && ++*seen >= 4;
        if (!up && ++*ticks < 100)
            return;
        poll->stop();
        poll->deleteLater();
        if (!up)
            return;
        if (!shot.isEmpty())
            grabScreen(modal).save(test::artifactDir() + QLatin1Char('/') + shot);
        answer(modal);
    });
    poll->start(100);
}

// Types the whole path into the save dialog's name field and presses Return.
void typeFileName(QFileDialog* files, const QString& path) {
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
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

    // "Copy Stats" on "All Time": the lifetime report on the clipboard, then the notice.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QString notice;
    whenModal<QMessageBox>(QStringLiteral("stats_copied.png"), [&](QMessageBox* box) {
        notice = box->windowTitle() + QStringLiteral(": ") + box->text();
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(dialog.copyButton(), Qt::LeftButton);
    QCOMPARE(notice, QStringLiteral("Copied: Stats copied to the clipboard."));
    const QString copiedText = QGuiApplication::clipboard()->text();
    QFile report(dir + QStringLiteral("/stats_copied.txt"));
    QVERIFY(report.open(QIODevice::WriteOnly));
    report.write(copiedText.toUtf8());
    report.close();
    const QStringList copied = copiedText.split(QLatin1Char('\n'));
    // 34 lines, the store's five, the two library lines, the pressure and the date.
    QCOMPARE(copied.size(), 43);
    QCOMPARE(copied.first(), QStringLiteral("Vesk Paint - all time"));
    QCOMPARE(copied[4], QStringLiteral("Dabs: 183220"));
    QCOMPARE(copied[34], QStringLiteral("Timelapses recorded: 2 (21m 00s)"));
    QCOMPARE(copied[40], QStringLiteral("Sketchbooks: 2 holding 31 pages (fullest 24)"));
    QCOMPARE(copied.last(), QStringLiteral("Since: 2026-11-02"));

    // The three exports of "This Painting", each through the file dialog with a bare name.
    dialog.tabs()->setCurrentIndex(0);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QTest::qWait(200);
    const struct {
        HeatmapExport kind;
        const char* name;
        const char* caption;
        const char* shot;
    } exports[] = {
        {HeatmapExport::Overlay, "heat_overlay", "Export Heatmap Overlay", "stats_export_file_dialog.png"},
        {HeatmapExport::Greyscale, "heat_grey", "Export Greyscale Heatmap", ""},
        {HeatmapExport::Height, "heat_height", "Export Height Map", ""},
    };
    // A file left by an earlier run would make the file dialog ask before replacing it.
    for (const char* old : {"heat_overlay.png", "heat_grey.jpg", "heat_height.png"})
        QFile::remove(dir + QLatin1Char('/') + QLatin1String(old));
    for (const auto& e : exports) {
        QString caption;
        whenModal<QFileDialog>(QString::fromLatin1(e.shot), [&](QFileDialog* files) {
            caption = files->windowTitle();
            typeFileName(files, dir + QLatin1Char('/') + QLatin1String(e.name));
        });
        QTest::mouseClick(dialog.heatmapButton(e.kind), Qt::LeftButton);
        QCOMPARE(caption, QString::fromLatin1(e.caption));
    }
    const QImage overlay(dir + QStringLiteral("/heat_overlay.png"));
    QCOMPARE(overlay.size(), QSize(480, 320));
    QCOMPARE(QImageReader(dir + QStringLiteral("/heat_grey.jpg")).format(), QByteArray("jpeg"));
    const QImage height(dir + QStringLiteral("/heat_height.png"));
    QCOMPARE(height.format(), QImage::Format_Grayscale16);
    QCOMPARE(height.size(), QSize(480, 320));
    // The hotter dab is the brightest place of the height map; the paper far from both is 0.
    QVERIFY(height.pixelColor(140, 140).redF() > 0.9);
    QCOMPARE(height.pixelColor(470, 10).redF(), 0.0);

    // A folder that is not there: the warning over the dialog, and no file.
    QString warning;
    whenModal<QFileDialog>(QString(), [&](QFileDialog* files) {
        whenModal<QMessageBox>(QStringLiteral("stats_export_failed.png"), [&](QMessageBox* box) {
            warning = box->windowTitle() + QStringLiteral(": ") + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        typeFileName(files, dir + QStringLiteral("/gone/heat_height"));
    });
    QTest::mouseClick(dialog.heatmapButton(HeatmapExport::Height), Qt::LeftButton);
    QCOMPARE(warning, QStringLiteral("Export Failed: Could not write the image."));
    QVERIFY(!QFile::exists(dir + QStringLiteral("/gone")));
    dialog.close();
}

QTEST_MAIN(TestStatsDialogGl)
#include "test_stats_dialog_gl.moc"
