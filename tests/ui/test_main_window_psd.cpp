// PSD and PSB files (the project's own, tests/data/psd) in the main window: Open and Revert read them,
// refused files say so, and the inspector opens for a PSD document only.
#include "document/document.h"
#include "main_window_test_util.h"
#include "support/psd_test_data.h"
#include "support/test_settings.h"
#include "ui/dialogs/psd_inspector_dialog.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

// Drives a MainWindow through opening, reverting, saving and inspecting PSD and PSB files, then
// checks the current document, the tab bar and the boxes that were raised. A Harness owns the
// window and answers its message boxes through a hook, so a box is recorded instead of waiting for
// a click. The tests that paint work on a copy in a temporary folder, while the others open the
// sample files where they lie. A scoped settings store is created before each test and dropped
// after it.
const QString kData = test::psdDataDir();

struct Harness {
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    QStringList titles;
    QStringList texts;
    // The hook reads this when a box is raised, so revert's question, if it asks one, gets Yes.
    QMessageBox::StandardButton answer = QMessageBox::Yes;

    Harness() {
        window->setMessageHook([this](QMessageBox::Icon, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            titles << title;
            texts << text;
            return answer;
        });
    }
};

// A copy of a real file in a folder of the test's own, so Save may rewrite nothing of the
// project's files.
QString copyOf(const QString& name, const QTemporaryDir& dir) {
    // The folder part of the name is dropped, as the temporary folder has no subfolders:
    // "colormodes/a.psd" would become "a.psd".
    const QString target = dir.filePath(QFileInfo(name).fileName());
    QFile::copy(kData + "/" + name, target);
    return target;
}

} // namespace

class TestMainWindowPsd : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and each data row, so settings written by one row
    // do not reach the next.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }

    void openRealFiles_data();
    void openRealFiles();
    void revertRereadsThePsd();
    void saveWritesThePsd();
    void inspectorOpensForPsdOnly();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// A layer count of 0 marks a row that must be refused. The refusal text is compared in those rows
// alone and stays empty in the others.
void TestMainWindowPsd::openRealFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("layers");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("layered psd") << "2layers.psd" << 2 << QString();
    QTest::newRow("psb") << "1layer.psb" << 1 << QString();
    QTest::newRow("cmyk refused")
        << "colormodes/4x4_8bit_cmyk.psd" << 0
        << "Could not open \"4x4_8bit_cmyk.psd\". Only 8-bit RGB PSD and PSB files can "
           "be opened. This PSD file is 8-bit CMYK.";
    QTest::newRow("16-bit refused")
        << "16bit5x5.psd" << 0
        << "Could not open \"16bit5x5.psd\". Only 8-bit RGB PSD and PSB files can be "
           "opened. This PSD file is 16-bit RGB.";
}

void TestMainWindowPsd::openRealFiles() {
    QFETCH(QString, name);
    QFETCH(int, layers);
    QFETCH(QString, refusal);
    Harness h;
    const bool opened = h.window->openFile(kData + "/" + name);
    // One column decides both outcomes: 2 layers expects true from openFile, 0 expects false.
    QCOMPARE(opened, layers > 0);
    if (!opened) {
        // Comparing the whole list first proves there was exactly one box, so indexing texts[0]
        // below is valid.
        QCOMPARE(h.titles, QStringList{QStringLiteral("Open Failed")});
        QCOMPARE(h.texts[0], refusal);
        QCOMPARE(h.window->tabBar()->count(), 0);
        return;
    }
    QVERIFY(h.titles.isEmpty());
    const std::shared_ptr<Document> doc = h.window->currentDocument();
    QVERIFY(doc);
    QCOMPARE(doc->layers->count(), layers);
    QVERIFY(!doc->modified);
    QVERIFY(doc->layers->tilePaging);
    QCOMPARE(h.window->tabBar()->tabText(0), QFileInfo(name).fileName());
}

void TestMainWindowPsd::revertRereadsThePsd() {
    QTemporaryDir dir;
    const QString path = copyOf("2layers.psd", dir);
    Harness h;
    QVERIFY(h.window->openFile(path));
    const std::shared_ptr<Document> before = h.window->currentDocument();
    const uint32_t pixel = before->layers->activeLayer()->pixels->pixelAt(5, 5).toRgba8();
    test::paintStrokeStep(*before, 0, 0, 20);
    // Proves the stroke reached (5, 5). Without it the last comparison would also pass if the
    // revert did nothing.
    QVERIFY(before->layers->activeLayer()->pixels->pixelAt(5, 5).toRgba8() != pixel);
    h.window->onRevert();
    const std::shared_ptr<Document> after = h.window->currentDocument();
    // Revert puts a new Document in the window. The old one is still held by before, so its
    // address cannot be reused and the pointers can be compared.
    QVERIFY(after && after != before);
    QVERIFY(!after->modified);
    QCOMPARE(after->layers->activeLayer()->pixels->pixelAt(5, 5).toRgba8(), pixel);
}

void TestMainWindowPsd::saveWritesThePsd() {
    QTemporaryDir dir;
    const QString path = copyOf("2layers.psd", dir);
    Harness h;
    QVERIFY(h.window->openFile(path));
    const std::shared_ptr<Document> doc = h.window->currentDocument();
    test::paintStrokeStep(*doc, 0, 0, 20);
    h.window->onSave();
    QVERIFY(h.titles.isEmpty());
    QVERIFY(!doc->modified);
    // A second window reads the file from disk, so the layers and pixels checked below cannot come
    // from the document still open in the first.
    Harness again;
    QVERIFY(again.window->openFile(path));
    const std::shared_ptr<Document> reopened = again.window->currentDocument();
    QCOMPARE(reopened->layers->count(), doc->layers->count());
    // The pixel must hold the colour of the stroke, painted over the same spot that the revert
    // test samples.
    QCOMPARE(reopened->layers->activeLayer()->pixels->pixelAt(5, 5).toRgba8(), 0xff0000ffu);
}

void TestMainWindowPsd::inspectorOpensForPsdOnly() {
    Harness h;
    // The blank document has no file behind it, and calling the slot directly must still create no
    // dialog.
    h.window->addDocument(MainWindow::makeBlankDocument(32, 32), QString(), true);
    h.window->onPsdInspector();
    QVERIFY(h.window->findChildren<PsdInspectorDialog*>().isEmpty());

    QVERIFY(h.window->openFile(kData + "/2layers.psd"));
    QVERIFY(h.window->psdInspectorApplies());
    h.window->onPsdInspector();
    const QList<PsdInspectorDialog*> dialogs = h.window->findChildren<PsdInspectorDialog*>();
    QCOMPARE(dialogs.size(), 1);
    PsdInspectorDialog* dialog = dialogs[0];
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("PSD Inspector - 2layers.psd"));
    QCOMPARE(dialog->size(), QSize(820, 680));
    QVERIFY(dialog->reportText().startsWith(kData + "/2layers.psd\nfile size: "));
    QVERIFY(dialog->reportText().contains("-- layer record [1] @"));
    QPushButton* close = nullptr;
    // The button is found by its label; close stays null when there is none, which the check after
    // the loop catches before the click.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Close"))
            close = b;
    QVERIFY(close && close->isDefault());
    // The raw pointer says nothing once the dialog is destroyed, whereas a QPointer turns null,
    // which is how the deletion is observed.
    QPointer<PsdInspectorDialog> watch(dialog);
    close->click();
    // Only the deferred delete: painting the window needs a GL context this platform lacks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(watch.isNull());
}

QTEST_MAIN(TestMainWindowPsd)
#include "test_main_window_psd.moc"
