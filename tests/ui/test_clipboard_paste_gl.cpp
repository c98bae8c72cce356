// Images another program put on the X clipboard, pasted by the main window under Xvfb: a PNG
// block and a bitmap file, each pasted as a new layer, and New from Clipboard making the first tab.
#include "settings/app_settings.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

// The owner process, serving until it is destroyed.
struct Owner {
    QProcess process;
    // Returns true only once this process can itself see the format on the clipboard, so a paste
    // may follow at once. It waits for the owner to start, then for its "ready" on standard
    // output, then for the clipboard here to catch up.
    bool start(const QString& mime, const QString& file) {
        process.start(QStringLiteral(VESK_CLIPBOARD_OWNER), {mime, file});
        if (!process.waitForStarted(10000))
            return false;
        // waitForReadyRead() returns false on a timeout or when the owner exits, which ends the
        // loop with ready still false.
        bool ready = false;
        while (!ready && process.waitForReadyRead(10000))
            ready = process.readAllStandardOutput().contains("ready");
        // This process learns of the new owner from an X event; until it is handled the
        // clipboard still answers with what it last saw.
        for (int i = 0; ready && i < 500; ++i) {
            // Asked for afresh in each round, since the data object may be replaced when the owner
            // changes. 500 rounds of 10 ms give it about 5 seconds.
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            if (data && data->hasFormat(mime))
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    // Closes the owner's standard input and gives it 5 seconds to end by itself before killing it.
    // The last wait collects a killed process before the QProcess member is destroyed.
    ~Owner() {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
};

// Red grows with x up to 230 and green with y up to 225, so no value overflows and no two pixels
// are equal: a shifted, flipped or channel-swapped paste shows up.
QImage pattern() {
    QImage image(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 15, 200));
    return image;
}

} // namespace

class TestClipboardPasteGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Windows come and go with each test, and the last one closing must not end the
        // application.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs an X display");
    }
    void init() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        // The settings object is shared by the whole process, so values left in it by an earlier
        // row are cleared.
        AppSettings::instance().settings.clear();
    }
    void cleanup() { store_.reset(); }

    void pasteFromAnotherProgram_data();
    void pasteFromAnotherProgram();
    void newFromClipboardMakesFirstTab();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestClipboardPasteGl::pasteFromAnotherProgram_data() {
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << "image/png" << QByteArray("PNG");
    QTest::newRow("bmp") << "image/bmp" << QByteArray("BMP");
}

void TestClipboardPasteGl::pasteFromAnotherProgram() {
    QFETCH(QString, mime);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.") + QString::fromLatin1(format).toLower());
    QVERIFY(pattern().save(file, format.constData()));
    // Must outlive the paste: the X clipboard holds no copy of its own, and the data is fetched
    // from the owner when asked for.
    Owner owner;
    QVERIFY(owner.start(mime, file));

    MainWindow window;
    // As large as the image, so the paste fits exactly and lands at (0, 0).
    auto doc = MainWindow::makeBlankDocument(24, 16);
    window.addDocument(doc, QString(), true);
    window.onPaste();
    QVERIFY2(doc->layers->count() == 2, qPrintable(window.statusBar()->currentMessage()));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Pasted 24x16 image at (0, 0)"));
    const TiledCanvas& pasted = *doc->layers->activeLayer()->pixels;
    for (const QPoint p : {QPoint(0, 0), QPoint(23, 15), QPoint(7, 3)}) {
        const QRgb expected = pattern().pixel(p);
        // Red is in the lowest byte and alpha in the highest. Pixel (7, 3) is red 70, green 45,
        // blue 200, so it reads 0xffc82d46.
        const uint32_t got = pasted.pixelAt(p.x(), p.y()).toRgba8();
        QCOMPARE(int(got & 0xff), qRed(expected));
        QCOMPARE(int((got >> 8) & 0xff), qGreen(expected));
        QCOMPARE(int((got >> 16) & 0xff), qBlue(expected));
        QCOMPARE(int(got >> 24), 255);
    }
}

void TestClipboardPasteGl::newFromClipboardMakesFirstTab() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.png"));
    QVERIFY(pattern().save(file, "PNG"));
    Owner owner;
    QVERIFY(owner.start(QStringLiteral("image/png"), file));
    MainWindow window;
    // Starts without any document, so the one counted below is the one the clipboard made.
    QCOMPARE(window.documents().count(), 0);
    window.onNewFromClipboard();
    QCOMPARE(window.documents().count(), 1);
    QCOMPARE(window.currentDocument()->width(), 24);
    QCOMPARE(window.documents().titleFor(window.currentDocument().get()), QStringLiteral("Clipboard"));
}

QTEST_MAIN(TestClipboardPasteGl)
#include "test_clipboard_paste_gl.moc"
