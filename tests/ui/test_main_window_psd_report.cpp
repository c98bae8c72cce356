// What the window says about PSD files it cannot open whole, on crafted files: the reason a
// sound file in another depth or colour mode is refused, and a file whose layer data ends
// early, which opens untitled so that no Save writes the damaged copy over it.
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "io/psd_reader.h"
#include "io/psd_test_builder.h"
#include "io/psd_unshown_content.h"
#include "support/psd_test_data.h"
#include "support/test_settings.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;
using namespace psdtest;

namespace {

struct Harness {
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    QStringList titles;
    QStringList texts;
    int saveDialogs = 0;

    Harness() {
        window->setMessageHook([this](QMessageBox::Icon, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            titles << title;
            texts << text;
            return QMessageBox::Ok;
        });
        // Save As is asked and cancelled.
        window->setFileDialogHook(
            [this](MainWindow::FileDialog kind, const QString&, const QString&, const QString&) {
                if (kind == MainWindow::FileDialog::Save)
                    ++saveDialogs;
                return QString();
            });
    }
};

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

LayerSpec solidLayer(char grey, const QByteArray& name) {
    LayerSpec l;
    l.right = 8;
    l.bottom = 8;
    l.channels = {{0, rawChannel(QByteArray(64, grey))},
                  {1, rawChannel(QByteArray(64, grey))},
                  {2, rawChannel(QByteArray(64, grey))},
                  {-1, rawChannel(QByteArray(64, char(0xff)))}};
    l.name = name;
    return l;
}

} // namespace

class TestMainWindowPsdReport : public QObject {
    Q_OBJECT

private slots:
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }

    void refusedFilesSayWhy_data();
    void refusedFilesSayWhy();
    void damagedFileOpensUntitled();
    void unshownContentNoticeAndSaveQuestion();
    void noticeIsTheReadersOwn_data();
    void noticeIsTheReadersOwn();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestMainWindowPsdReport::refusedFilesSayWhy_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    const QString only = QStringLiteral("Only 8-bit RGB PSD and PSB files can be opened. ");
    QTest::newRow("16-bit") << headerOnly(1, 16, 3) << "deep.psd" << only + "This PSD file is 16-bit RGB.";
    QTest::newRow("32-bit") << headerOnly(1, 32, 3) << "hdr.psd" << only + "This PSD file is 32-bit RGB.";
    QTest::newRow("16-bit PSB") << headerOnly(2, 16, 3) << "deep.psb"
                                << only + "This PSB file is 16-bit RGB.";
    QTest::newRow("CMYK") << headerOnly(1, 8, 4, 4) << "print.psd" << only + "This PSD file is 8-bit CMYK.";
    QTest::newRow("greyscale") << headerOnly(1, 8, 1, 1) << "grey.psd"
                               << only + "This PSD file is 8-bit greyscale.";
    QTest::newRow("bitmap") << headerOnly(1, 1, 0, 1) << "line.psd"
                            << only + "This PSD file is a 1-bit bitmap.";
    QTest::newRow("not a PSD") << QByteArray("GIF89a and then some more bytes of a picture") << "fake.psd"
                               << "It is not a PSD or PSB document: its first bytes are not those of one.";
}

void TestMainWindowPsdReport::refusedFilesSayWhy() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = writeFile(dir, name, bytes);
    QVERIFY(!path.isEmpty());
    Harness h;
    QVERIFY(!h.window->openFile(path));
    QCOMPARE(h.titles, QStringList{QStringLiteral("Open Failed")});
    QCOMPARE(h.window->lastMessageDetail(), QDir::toNativeSeparators(path) + "\n\n" + reason);
    // The box itself names the file and the reason.
    QCOMPARE(h.texts, QStringList{QStringLiteral("Could not open \"%1\". %2").arg(name, reason)});
    QCOMPARE(h.window->tabBar()->count(), 0);
}

// A file cut halfway through its layer data: the window says it is damaged and how many layers
// were read, and what was read opens untitled and modified; Save then asks for a new file, and
// the damaged file stays byte for byte as it was.
void TestMainWindowPsdReport::damagedFileOpensUntitled() {
    FileSpec f;
    f.width = 8;
    f.height = 8;
    f.layers = {solidLayer(10, "one"), solidLayer(20, "two"), solidLayer(30, "three"),
                solidLayer(40, "four")};
    const QByteArray whole = build(f);
    const qsizetype merged = 2 + 8 * 8 * 3;
    const qsizetype dataEnd = whole.size() - merged - 4;
    const qsizetype dataStart = dataEnd - 4 * 4 * (2 + 64);
    const QByteArray cut = whole.left(dataStart + (dataEnd - dataStart) / 2);
    QTemporaryDir dir;
    const QString path = writeFile(dir, "cut.psd", cut);
    QVERIFY(!path.isEmpty());

    Harness h;
    QVERIFY(h.window->openFile(path));
    QCOMPARE(h.titles, QStringList{QStringLiteral("Damaged File")});
    QCOMPARE(h.texts[0],
             QStringLiteral("\"cut.psd\" is damaged: its layer data ends early, and 2 of its 4 layers "
                            "could be read. What was read opens as an untitled painting, so saving "
                            "it cannot replace the file."));
    const std::shared_ptr<Document> doc = h.window->currentDocument();
    QVERIFY(doc);
    QCOMPARE(doc->layers->count(), 2);
    QVERIFY(doc->filePath.isEmpty());
    QVERIFY(doc->modified);
    QCOMPARE(h.window->tabBar()->count(), 1);
    QVERIFY(h.window->tabBar()->tabText(0) != QStringLiteral("cut.psd"));

    h.window->onSave();
    h.window->waitForAllSaveJobs();
    QCOMPARE(h.saveDialogs, 1);
    QCOMPARE(fileBytes(path), cut);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"cut.psd"});
}

// A file with a type layer opens with the notice in the status bar; Save asks before it writes
// over the file (a refusal leaves the file as it was), and asks only once.
void TestMainWindowPsdReport::unshownContentNoticeAndSaveQuestion() {
    QTemporaryDir dir;
    const QString path = dir.filePath("text.psd");
    QVERIFY(QFile::copy(test::psdDataDir() + "/text.psd", path));
    const QByteArray before = fileBytes(path);
    Harness h;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    h.window->setMessageHook([&](QMessageBox::Icon, const QString& title, const QString& text,
                                 QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        h.titles << title;
        h.texts << text;
        return answer;
    });
    QVERIFY(h.window->openFile(path));
    QCOMPARE(h.window->statusBar()->currentMessage(), psdUnshownNotice("text.psd", PsdTextAsText));
    QVERIFY(h.titles.isEmpty());

    h.window->onSave();
    QCOMPARE(h.titles, QStringList{QStringLiteral("Save Over PSD")});
    QCOMPARE(h.texts.last(), psdOverwriteQuestion("text.psd", PsdTextAsText));
    QCOMPARE(fileBytes(path), before);

    answer = QMessageBox::Save;
    h.window->onSave();
    QCOMPARE(h.titles.size(), 2);
    QVERIFY(fileBytes(path) != before);
    h.window->onSave();
    QCOMPARE(h.titles.size(), 2);
}

// Every file the project keeps that opens: the status bar shows the notice of what the reader
// found, and nothing for a file that holds nothing the painting does not show.
void TestMainWindowPsdReport::noticeIsTheReadersOwn_data() {
    QTest::addColumn<QString>("path");
    const QDir dir(test::psdDataDir());
    for (const QString& f : test::psdFilesUnder(dir.path())) {
        PsdReadReport report;
        if (PsdReader::read(f.toStdString(), &report))
            QTest::newRow(qPrintable(dir.relativeFilePath(f))) << f;
    }
}

void TestMainWindowPsdReport::noticeIsTheReadersOwn() {
    QFETCH(QString, path);
    PsdReadReport report;
    QVERIFY(PsdReader::read(path.toStdString(), &report));
    Harness h;
    QVERIFY(h.window->openFile(path));
    QCOMPARE(h.window->statusBar()->currentMessage(),
             psdUnshownNotice(QFileInfo(path).fileName(), report.unshown));
    QVERIFY(h.titles.isEmpty());
}

QTEST_MAIN(TestMainWindowPsdReport)
#include "test_main_window_psd_report.moc"
