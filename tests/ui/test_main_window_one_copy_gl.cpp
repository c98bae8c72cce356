// The real main window under Xvfb with recording on: a painting open in a tab of its own is a
// page of a book whose tab pages to it. The page's own tab comes forward with its unsaved
// stroke, no second copy is read, one recorder session holds the file and every frame file is
// written once.
#include "app/main_window_factory.h"
#include "document/document.h"
#include "io/document_io.h"
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "timelapse/timelapse_recorder.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"

#include "main_window_test_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace vesk;

namespace {

// Every frame file of a session folder by name, with a hash of its bytes.
std::map<QString, QByteArray> frameFiles(const QString& folder) {
    std::map<QString, QByteArray> out;
    QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            out[name] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return out;
}

} // namespace

class TestMainWindowOneCopyGl : public QObject {
    Q_OBJECT

private slots:
    void pagingToAPageOpenInATabShowsThatTab();
};

void TestMainWindowOneCopyGl::pagingToAPageOpenInATabShowsThatTab() {
    test::ScopedSettingsStore store;
    QTemporaryDir dir;
    AppSettings& settings = AppSettings::instance();
    settings.setRecordingEnabledDefault(true);
    settings.setRecordingIntervalSeconds(600); // the test ticks, not the timer
    settings.setRecordingFramesDirectory(dir.filePath(QStringLiteral("frames")));
    settings.setRecordingCaptureFullCanvas(true);
    settings.setRecordingCaptureWindow(false);
    settings.setRecordingCaptureCanvasView(false);
    settings.setPagePreloadEnabled(true);
    const QStringList pages{dir.filePath(QStringLiteral("page1.wip")),
                            dir.filePath(QStringLiteral("page2.wip"))};
    for (const QString& page : pages)
        QVERIFY(DocumentIO::saveWip(*MainWindow::makeBlankDocument(200, 150), page.toStdString(), nullptr));

    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    window->setMessageHook([](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons,
                              QMessageBox::StandardButton) { return QMessageBox::Ok; });
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    TimelapseRecorder* recorder = window->recorder();
    QVERIFY(recorder);
    const auto capture = [recorder] {
        recorder->settleFrames();
        recorder->noteStrokeCompleted();
        recorder->onTick();
        recorder->settleFrames();
    };

    // Page 2 opened as a file of its own, painted and recorded.
    QVERIFY(window->openFile(pages[1]));
    const std::shared_ptr<Document> page2 = window->currentDocument();
    test::paintStrokeStep(*page2, 20, 20, 40);
    capture();
    const QString session = recorder->session().folder;
    QVERIFY(!session.isEmpty());
    QCOMPARE(recorder->session().frames, 1);
    const std::map<QString, QByteArray> firstFrames = frameFiles(session);
    QCOMPARE(firstFrames.size(), size_t(1));

    // The book opens on page 1 in a tab of its own; its neighbour is read ahead meanwhile.
    window->requestSketchbookPage(pages[0], QStringLiteral("book-1"), QStringLiteral("Birds"), pages, 0);
    QCOMPARE(window->documents().count(), 2);
    window->configurePagePreload();
    QTest::qWait(300);

    // Paging on shows page 2's tab: the book's page 1 is put away, no second copy of page 2.
    QVERIFY(window->tryStepSketchbookPage(1));
    QCOMPARE(window->documents().count(), 1);
    QCOMPARE(window->tabBar()->count(), 1);
    QCOMPARE(window->currentDocument(), page2);
    QVERIFY(window->sketchbookPageContext(page2.get()));
    QCOMPARE(window->sketchbookPageContext(page2.get())->index, 1);
    QCOMPARE(recorder->session().folder, session);

    // Its next frame follows the first one; nothing written before is written again.
    test::paintStrokeStep(*page2, 60, 60, 40);
    capture();
    QCOMPARE(recorder->session().frames, 2);
    const std::map<QString, QByteArray> frames = frameFiles(session);
    QCOMPARE(frames.size(), size_t(2));
    for (const auto& [name, hash] : firstFrames)
        QCOMPARE(frames.at(name), hash);
    // One session folder holds frames at all.
    int recorded = 0;
    const QDir root(dir.filePath(QStringLiteral("frames")));
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        recorded += !frameFiles(root.filePath(folder)).empty();
    QCOMPARE(recorded, 1);
}

QTEST_MAIN(TestMainWindowOneCopyGl)
#include "test_main_window_one_copy_gl.moc"
