// Image > Canvas Size and Image Size in the window under Xvfb (the resample lets events through,
// which draws the GL canvas): where the anchor puts the old content, the steps each records
// (nothing when nothing changed), the separate paper colour step and a cancelled resample that
// keeps it.
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "support/test_settings.h"
#include "ui/dialogs/colour_prompt.h"
#include "ui/dialogs/resize_canvas_dialog.h"
#include "ui/dialogs/resize_image_dialog.h"
#include "ui/mainwindow/main_window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using namespace vesk;

namespace {

// Opaque, so a painted pixel differs from an empty one in alpha as well as in red.
const Colour kRed{1.0f, 0.0f, 0.0f, 1.0f};

// One window with one blank painting in it. The test shares ownership of the document and reads
// size, paper and history straight from it. `window` is declared first, so it exists when the
// constructor body hands it the document.
struct Fixture {
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    std::shared_ptr<Document> doc;

    Fixture(int w, int h) : doc(MainWindow::makeBlankDocument(w, h)) {
        window->addDocument(doc, QStringLiteral("Doc"), true);
    }
    // Compared with a count taken earlier in the same test, so it doesn't matter how many steps a
    // new document starts with.
    int steps() const { return doc->history->undoCount(); }
    QStringList labels() const { return doc->history->undoLabels(); }
};

// Builds a prompt that works the real dialog's controls through `fn` and then returns `code` as
// its result. A dialog of another type is rejected untouched, so a command that opens the wrong
// one fails the test's later checks instead of passing.
template <typename Dialog, typename Fn> MainWindow::DialogPrompt answer(int code, Fn fn) {
    return [code, fn](QDialog& dialog) {
        auto* d = qobject_cast<Dialog*>(&dialog);
        if (!d)
            return int(QDialog::Rejected);
        fn(*d);
        return code;
    };
}

} // namespace

// Each test makes its own Fixture, installs the answer to the coming dialog, calls the window's
// resize slot and then reads the document. The answer has to be installed first, since the slot
// asks for it before it returns.
class TestMainWindowCanvasSize : public QObject {
    Q_OBJECT

private slots:
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    // The colour prompt is set by a free function, not on the window, so it would outlive the test
    // and answer the next one. The store goes last; the test's window is a local and is already
    // gone by then.
    void cleanup() {
        ui::setColourPrompt({});
        store_.reset();
    }

    void anchorPlacesTheContent_data();
    void anchorPlacesTheContent();
    void canvasSizeUnchangedRecordsNothing();
    void canvasSizeShapeAndPaper();
    void canvasSizeCancelledChangesNothing();
    void imageSizeResamples();
    void imageSizePaperOnly();
    void imageSizeUnchangedRecordsNothing();
    void cancelledResampleKeepsThePaperStep();
    void refusedWhileStroking();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// The anchor is a button id in a 3 x 3 grid counted row by row: 0 is top-left, 4 the centre, 8
// bottom-right. The left column and top row shift the content by nothing, the middle ones by half
// the size change, the right and bottom ones by all of it. From 100 x 100 to 120 x 80 at the
// centre: dx = 20 / 2 = 10, dy = -20 / 2 = -10.
void TestMainWindowCanvasSize::anchorPlacesTheContent_data() {
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("newWidth");
    QTest::addColumn<int>("newHeight");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    // One pixel more or less halves to 0 either way (truncated toward zero).
    QTest::newRow("centre, 101 x 99") << 4 << 101 << 99 << 0 << 0;
    // The far corner takes the whole difference, 101 - 100 = 1 and 99 - 100 = -1, with no halving
    // to hide a single pixel.
    QTest::newRow("bottom-right, 101 x 99") << 8 << 101 << 99 << 1 << -1;
    QTest::newRow("centre, 101 x 101") << 4 << 101 << 101 << 0 << 0;
    QTest::newRow("bottom-right, 101 x 101") << 8 << 101 << 101 << 1 << 1;
    QTest::newRow("centre, 120 x 80") << 4 << 120 << 80 << 10 << -10;
    QTest::newRow("top-left, 120 x 80") << 0 << 120 << 80 << 0 << 0;
    QTest::newRow("right middle, 120 x 80") << 5 << 120 << 80 << 20 << -10;
    // Middle column, bottom row: half of the 40 added in width, all of the 30 added in height.
    QTest::newRow("bottom middle, 140 x 130") << 7 << 140 << 130 << 20 << 30;
}

void TestMainWindowCanvasSize::anchorPlacesTheContent() {
    QFETCH(int, anchor);
    QFETCH(int, newWidth);
    QFETCH(int, newHeight);
    QFETCH(int, dx);
    QFETCH(int, dy);
    Fixture f(100, 100);
    TiledCanvas& pixels = *f.doc->layers->activeLayer()->pixels;
    // A single marked pixel shows the shift exactly. At 40, 40 it stays inside the canvas in every
    // row, even where the height drops to 80 and the content moves up by 10.
    pixels.setPixel(40, 40, kRed);
    const int before = f.steps();
    f.window->setDialogPrompt(answer<ResizeCanvasDialog>(QDialog::Accepted, [&](ResizeCanvasDialog& d) {
        d.widthSpin()->setValue(newWidth);
        d.heightSpin()->setValue(newHeight);
        d.anchorGroup()->button(anchor)->click();
    }));
    f.window->onResizeCanvas();
    QCOMPARE(f.doc->width(), newWidth);
    QCOMPARE(f.doc->height(), newHeight);
    QCOMPARE(f.steps(), before + 1);
    QCOMPARE(f.labels().last(), QStringLiteral("Canvas Size"));
    // Looked up again, because the resize may have given the layer another canvas than the one
    // `pixels` refers to.
    TiledCanvas& moved = *f.doc->layers->activeLayer()->pixels;
    QCOMPARE(moved.pixelAt(40 + dx, 40 + dy).r, 1.0f);
    // With no shift, 40, 40 is the marked pixel itself, so its old place is only expected to be
    // empty when it moved.
    if (dx != 0 || dy != 0)
        QCOMPARE(moved.pixelAt(40, 40).a, 0.0f);
    // One undo has to bring back both the size and the pixels, as they were recorded in one step.
    f.window->onUndo();
    QCOMPARE(f.doc->width(), 100);
    QCOMPARE(f.doc->layers->activeLayer()->pixels->pixelAt(40, 40).r, 1.0f);
}

void TestMainWindowCanvasSize::canvasSizeUnchangedRecordsNothing() {
    Fixture f(100, 80);
    const int before = f.steps();
    // Accepts the dialog with the values it opened with, which must count as no change.
    f.window->setDialogPrompt(answer<ResizeCanvasDialog>(QDialog::Accepted, [](ResizeCanvasDialog&) {}));
    f.window->onResizeCanvas();
    QCOMPARE(f.steps(), before);
    QCOMPARE(f.doc->width(), 100);
}

void TestMainWindowCanvasSize::canvasSizeShapeAndPaper() {
    Fixture f(100, 80);
    // Ignores the colour it is offered and picks pure blue, so the paper ends with b at 1 and r at
    // 0.
    ui::setColourPrompt([](const QColor&, QWidget*, const QString&, bool) { return QColor(0, 0, 255); });
    f.window->setDialogPrompt(answer<ResizeCanvasDialog>(QDialog::Accepted, [](ResizeCanvasDialog& d) {
        d.shapeCombo()->setCurrentIndex(1);
        d.paperRow().button->click();
    }));
    f.window->onResizeCanvas();
    QCOMPARE(f.doc->canvasShape, CanvasShape::Round);
    QCOMPARE(f.doc->backgroundColour.b, 1.0f);
    QCOMPARE(f.doc->backgroundColour.r, 0.0f);
    QCOMPARE(f.doc->backgroundColour.a, 1.0f);
    QCOMPARE(f.labels().last(), QStringLiteral("Canvas Size"));
    // The paper chosen again unchanged passes no colour: the shape alone is recorded.
    const int before = f.steps();
    // Hands back the colour it was given, like a user accepting the picker without touching it.
    // Shape and size are left alone too, so the count taken above must hold.
    ui::setColourPrompt([](const QColor& initial, QWidget*, const QString&, bool) { return initial; });
    f.window->setDialogPrompt(answer<ResizeCanvasDialog>(
        QDialog::Accepted, [](ResizeCanvasDialog& d) { d.paperRow().button->click(); }));
    f.window->onResizeCanvas();
    QCOMPARE(f.steps(), before);
}

void TestMainWindowCanvasSize::canvasSizeCancelledChangesNothing() {
    Fixture f(100, 80);
    const int before = f.steps();
    // The width is changed before the rejection, so the test also shows that values typed into a
    // cancelled dialog are dropped.
    f.window->setDialogPrompt(answer<ResizeCanvasDialog>(
        QDialog::Rejected, [](ResizeCanvasDialog& d) { d.widthSpin()->setValue(300); }));
    f.window->onResizeCanvas();
    QCOMPARE(f.doc->width(), 100);
    QCOMPARE(f.steps(), before);
}

void TestMainWindowCanvasSize::imageSizeResamples() {
    Fixture f(100, 50);
    TiledCanvas& pixels = *f.doc->layers->activeLayer()->pixels;
    // Red fills x 0 to 49 of 100. Doubled in width it should cover 0 to 99, so the probes at x 90
    // and 110 both lie ten pixels off the edge, clear of any blending there.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            pixels.setPixel(x, y, kRed);
    f.window->setDialogPrompt(answer<ResizeImageDialog>(QDialog::Accepted, [](ResizeImageDialog& d) {
        d.widthSpin()->setValue(200); // height follows: 100
        d.resampleCombo()->setCurrentIndex(0);
    }));
    f.window->onResizeImage();
    QCOMPARE(f.doc->width(), 200);
    QCOMPARE(f.doc->height(), 100);
    QCOMPARE(f.labels().last(), QStringLiteral("Image Size"));
    QVERIFY(!f.labels().contains(QStringLiteral("Paper Colour")));
    // The red left half is still the left half, scaled.
    const TiledCanvas& scaled = *f.doc->layers->activeLayer()->pixels;
    QCOMPARE(scaled.pixelAt(90, 90).r, 1.0f);
    QCOMPARE(scaled.pixelAt(110, 10).a, 0.0f);
}

void TestMainWindowCanvasSize::imageSizePaperOnly() {
    Fixture f(100, 50);
    const int before = f.steps();
    // Cleared by hand so that the later check can only pass if the paper step marks the document
    // itself.
    f.doc->modified = false;
    ui::setColourPrompt([](const QColor&, QWidget*, const QString&, bool) { return QColor(255, 0, 0); });
    f.window->setDialogPrompt(answer<ResizeImageDialog>(
        QDialog::Accepted, [](ResizeImageDialog& d) { d.paperRow().button->click(); }));
    f.window->onResizeImage();
    QCOMPARE(f.steps(), before + 1);
    QCOMPARE(f.labels().last(), QStringLiteral("Paper Colour"));
    QCOMPARE(f.doc->backgroundColour.g, 0.0f);
    QCOMPARE(f.doc->width(), 100);
    QVERIFY(f.doc->modified);
    f.window->onUndo();
    QCOMPARE(f.doc->backgroundColour.g, 1.0f);
}

void TestMainWindowCanvasSize::imageSizeUnchangedRecordsNothing() {
    Fixture f(100, 50);
    const int before = f.steps();
    f.doc->modified = false;
    ui::setColourPrompt([](const QColor& initial, QWidget*, const QString&, bool) { return initial; });
    f.window->setDialogPrompt(answer<ResizeImageDialog>(QDialog::Accepted, [](ResizeImageDialog& d) {
        d.paperRow().button->click(); // the same colour again
    }));
    f.window->onResizeImage();
    QCOMPARE(f.steps(), before);
    QVERIFY(!f.doc->modified);
}

// The paper is recorded before the resample starts, so cancelling the resample leaves exactly one
// new step and the old size of 100 x 50.
void TestMainWindowCanvasSize::cancelledResampleKeepsThePaperStep() {
    Fixture f(100, 50);
    const int before = f.steps();
    ui::setColourPrompt([](const QColor&, QWidget*, const QString&, bool) { return QColor(0, 255, 0); });
    f.window->setDialogPrompt(answer<ResizeImageDialog>(QDialog::Accepted, [&f](ResizeImageDialog& d) {
        d.paperRow().button->click();
        d.widthSpin()->setValue(300);
        // Cancel is pressed as soon as the resample first lets events through.
        QTimer::singleShot(0, f.window.get(), [&f] {
            // If no progress dialog is found nothing is cancelled, the resample runs to its end
            // and the size check below fails.
            if (auto* progress = f.window->findChild<QProgressDialog*>())
                progress->cancel();
        });
    }));
    f.window->onResizeImage();
    QCOMPARE(f.doc->width(), 100);
    QCOMPARE(f.doc->height(), 50);
    QCOMPARE(f.steps(), before + 1);
    QCOMPARE(f.labels().last(), QStringLiteral("Paper Colour"));
    QCOMPARE(f.doc->backgroundColour.g, 1.0f);
    // The white paper had g at 1 already; red falling to 0 is what proves the green was applied.
    QCOMPARE(f.doc->backgroundColour.r, 0.0f);
}

void TestMainWindowCanvasSize::refusedWhileStroking() {
    Fixture f(100, 50);
    bool ran = false;
    // Takes any dialog, unlike answer(), so `ran` catches whatever either command might open.
    f.window->setDialogPrompt([&](QDialog&) {
        ran = true;
        return int(QDialog::Accepted);
    });
    // Reports a stroke as under way all the time. Both slots must refuse before any dialog opens,
    // each with its own message.
    f.window->setInteractionProbe([] { return true; });
    f.window->onResizeCanvas();
    QCOMPARE(f.window->statusBar()->currentMessage(),
             QStringLiteral("Can't resize the canvas - finish the stroke first."));
    f.window->onResizeImage();
    QCOMPARE(f.window->statusBar()->currentMessage(),
             QStringLiteral("Can't resize the image - finish the stroke first."));
    QVERIFY(!ran);
}

QTEST_MAIN(TestMainWindowCanvasSize)
#include "test_main_window_canvas_size_gl.moc"
