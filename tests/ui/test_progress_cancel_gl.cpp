// The modal progress runner in a real window under Xvfb: a click on its Cancel button stops a
// slow resample of the layers.
#include "settings/app_settings.h"
#include "core/parallel_for.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <thread>

using namespace vesk;

class TestProgressCancelGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void init() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        AppSettings::instance().settings.clear();
    }
    void cleanup() { store_.reset(); }
    void cancelStopsSlowResample();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// A click on the dialog's Cancel while the layers resample stops the resample with every layer
// and the history as they were.
void TestProgressCancelGl::cancelStopsSlowResample() {
    MainWindow window;
    auto doc = MainWindow::makeBlankDocument(256, 256);
    // The layers resample a batch of one per hardware thread between two reports: eight
    // batches keep the dialog up long enough for the click on any machine.
    const int layerCount = 8 * parallel::hardwareThreads();
    for (int i = 1; i < layerCount; ++i)
        doc->layers->addLayer("L");
    for (const auto& layer : doc->layers->layers)
        layer->pixels->setPixel(7, 9, Colour{0.0f, 1.0f, 0.0f, 1.0f});
    window.addDocument(doc, QString(), true);
    const int steps = doc->history->undoCount();

    bool clicked = false;
    Qt::WindowModality modality = Qt::NonModal;
    QString title;
    QTimer clicker;
    clicker.setInterval(5);
    connect(&clicker, &QTimer::timeout, this, [&] {
        if (clicked)
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            modality = dialog->windowModality();
            title = dialog->windowTitle();
            if (QPushButton* cancel = dialog->findChild<QPushButton*>()) {
                QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
                QTest::mouseClick(cancel, Qt::LeftButton);
                clicked = true;
            }
        }
    });
    clicker.start();
    int reports = 0;
    const bool done = window.runWithProgress(
        QStringLiteral("Resize Image"), QStringLiteral("Resampling layers..."),
        [&](const MainWindow::ProgressReporter& report) {
            return doc->resizeImage(512, 512, 1, [&](int d, int total) {
                ++reports;
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
                return report(d, total);
            });
        });
    clicker.stop();
    QVERIFY(clicked);
    QVERIFY(!done);
    QVERIFY(reports < doc->layers->count());
    QCOMPARE(modality, Qt::ApplicationModal);
    QCOMPARE(title, QStringLiteral("Resize Image"));
    QCOMPARE(doc->width(), 256);
    QCOMPARE(doc->history->undoCount(), steps);
    for (const auto& layer : doc->layers->layers) {
        QCOMPARE(layer->pixels->pixelAt(7, 9).g, 1.0f);
        QCOMPARE(layer->pixels->pixelAt(14, 18).a, 0.0f);
    }
}

QTEST_MAIN(TestProgressCancelGl)
#include "test_progress_cancel_gl.moc"
