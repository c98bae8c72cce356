// Library textures painted as documents in the real main window under Xvfb, on a texture
// library in a temporary home: a texture already open is switched to (also after a rename),
// two textures of one name open twice; Save writes the flattened painting back over its
// texture, a texture deleted meanwhile asks first; "Save as New Texture" leaves the old file
// alone; a capture is capped at 2048 pixels and refused below 2 (screenshot in the artefacts).
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/textures_panel.h"
#include "ui/textures/texture_editor_dialog.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Runs texture documents through opening, saving, saving as new and capturing, in a MainWindow
// whose HOME is a temporary folder. A test adds a texture to the library and opens it by its
// index; from then on the id in the document's textureUuid ties the painting to its file. Hooks
// answer the message boxes, the file dialog, the text prompt and the texture editor, so these
// tests do not stop at a modal window. Outcomes are read from file bytes, a second library,
// titles, menu texts and the status bar. The ramp gives every column its own known grey: at width
// 64, column 32 is 32 * 255 / 64 = 127.
QImage greyRamp(int w, int h) {
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor::fromRgb(x * 255 / w, x * 255 / w, x * 255 / w));
    return image;
}

// savedHome is read while the members are initialised, before the constructor body changes HOME.
// The settings and the window start as null pointers, because they must not be created until HOME
// points to the temporary folder. home comes first, so the folder is removed last.
struct Fixture {
    QTemporaryDir home;
    QByteArray savedHome = qgetenv("HOME");
    std::unique_ptr<test::ScopedSettingsStore> settings;
    std::unique_ptr<MainWindow> window;
    QStringList boxes;
    QMessageBox::StandardButton answer = QMessageBox::No;

    Fixture() {
        qputenv("HOME", home.path().toLocal8Bit());
        settings = std::make_unique<test::ScopedSettingsStore>();
        window = std::make_unique<MainWindow>();
        window->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        // Records the title of a box and returns the answer member as it stands at that moment, so
        // a test can choose the answer after the fixture is built.
        window->setMessageHook([this](QMessageBox::Icon, const QString& title, const QString&,
                                      QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            boxes << title;
            return answer;
        });
        window->resize(1280, 860);
        window->show();
    }
    ~Fixture() {
        // The window goes while HOME still names the temporary folder; left to the member
        // destructors, it would be torn down after HOME had been put back.
        window.reset();
        qputenv("HOME", savedHome);
    }
    TexturesPanel* panel() const { return window->dockPanels().texturesPanel; }
    TextureLibrary& library() const { return panel()->library(); }
    // Returns the library index, which paint, idOf and fileOf take. The panel is rebuilt at once
    // so that it knows the new texture before paint asks for it.
    int addTexture(const std::string& name, const QImage& image) const {
        const int index = library().addTexture(name, makeTextureAsset(image, false));
        panel()->rebuild();
        return index;
    }
    // There is no range check here, so the index has to be a valid one, as addTexture returned it.
    QString idOf(int index) const { return QString::fromStdString(library().entries[size_t(index)].id); }
    QByteArray fileOf(int index) const {
        QFile f(QString::fromStdString(library().pathFor(library().entries[size_t(index)])));
        // A file that can't be opened gives an empty array, the same as an empty file, so a test
        // that compares bytes first checks that they are not empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void paint(int index) const { panel()->paintTexture(index); }
    // A bare pointer without ownership: it is good for as long as the document stays open in the
    // window.
    Document* current() const { return window->currentDocument().get(); }
};

} // namespace

class TestMainWindowTextureDocumentsGl : public QObject {
    Q_OBJECT

private slots:
    void openingTwiceSwitchesToTheOpenOne();
    void saveWritesTheFlattenedImageBack();
    void textureGoneAsksFirst_data();
    void textureGoneAsksFirst();
    void saveAsNewTextureLeavesTheOldFile();
    void captureIsCappedAndRefusedBelowTwo_data();
    void captureIsCappedAndRefusedBelowTwo();
    void captureIsNamedAfterThePainting_data();
    void captureIsNamedAfterThePainting();
};

void TestMainWindowTextureDocumentsGl::openingTwiceSwitchesToTheOpenOne() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const int a = f.addTexture("Grain", greyRamp(64, 64));
    // Same name but another size and another id, so a lookup by name would confuse the two.
    const int b = f.addTexture("Grain", greyRamp(32, 32));
    QVERIFY(a >= 0 && b >= 0);
    f.paint(a);
    QCOMPARE(f.window->documents().count(), 1);
    Document* first = f.current();
    QVERIFY(first->wrapAround);
    QVERIFY(!first->modified);
    QCOMPARE(first->textureUuid, f.idOf(a).toUtf8());
    QCOMPARE(f.window->documents().titleFor(first), QStringLiteral("Grain (texture)"));
    QCOMPARE(first->backgroundColour.a, 0.0f);
    QTest::qWait(200);
    f.window->screen()
        ->grabWindow(f.window->winId())
        .save(QDir(test::artifactDir()).filePath("texture_document_open.png"));
    // Same name, another texture: a second document.
    f.paint(b);
    QCOMPARE(f.window->documents().count(), 2);
    // Renamed meanwhile, the first is still found by its texture.
    first->filePath = QByteArray("/nowhere/Renamed.wip");
    f.paint(a);
    QCOMPARE(f.window->documents().count(), 2);
    QCOMPARE(f.current(), first);
    // The message takes the texture's name from the library, not from the changed file path.
    QCOMPARE(f.window->statusBar()->currentMessage(), QStringLiteral("\"Grain\" is already open"));
}

void TestMainWindowTextureDocumentsGl::saveWritesTheFlattenedImageBack() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const int a = f.addTexture("Paper", greyRamp(40, 40));
    f.paint(a);
    Document* doc = f.current();
    QCOMPARE(f.window->menuActions().save->text(), QStringLiteral("&Save Current Texture"));
    QVERIFY(f.window->menuActions().saveAsNewTexture->isVisible());
    // The pixels are written directly into the layer, past any tool, which is why modified is set
    // by hand below.
    TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 10; ++x)
            pixels.setPixel(x, y, Colour{1.0f, 1.0f, 1.0f, 1.0f});
    doc->modified = true;
    f.window->onSave();
    QVERIFY(!doc->modified);
    // Saving over a texture that still exists asks nothing.
    QVERIFY(f.boxes.isEmpty());
    // Read again from the texture's own file.
    TextureLibrary reread(f.library().folder);
    // A second library on the same folder has no share in the first one's memory, so a save that
    // changed just the open asset would be caught here.
    reread.load();
    // Looked up by id, since the index in a freshly loaded library need not be the old one.
    const int index = reread.indexOf(f.idOf(a).toStdString());
    QVERIFY(index >= 0);
    // The pixels are asked for explicitly before the asset is used; load() alone is not relied on
    // to bring them in.
    reread.ensureLoaded(index);
    const std::shared_ptr<TextureAsset>& asset = reread.entries[size_t(index)].asset;
    QVERIFY(asset);
    QCOMPARE(asset->width, 40);
    // Row 20, column 2 lies in the painted strip of columns 0 to 9; the ramp alone would have 2 *
    // 255 / 40 = 12 there.
    QVERIFY(asset->greyPixels[size_t(20) * 40 + 2] > 250);
    // Column 30 was not painted and keeps about 30 * 255 / 40 = 191, so the save has not whitened
    // the whole texture.
    QVERIFY(asset->greyPixels[size_t(20) * 40 + 30] < 250);
}

void TestMainWindowTextureDocumentsGl::textureGoneAsksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("No keeps it a texture") << false;
    QTest::newRow("Yes makes it a painting and starts Save As") << true;
}

void TestMainWindowTextureDocumentsGl::textureGoneAsksFirst() {
    QFETCH(bool, yes);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const int a = f.addTexture("Gone", greyRamp(16, 16));
    f.paint(a);
    Document* doc = f.current();
    // The texture leaves the library while its document stays open, so the document's textureUuid
    // now points to nothing.
    f.library().removeTexture(a);
    f.answer = yes ? QMessageBox::Yes : QMessageBox::No;
    bool saveAsAsked = false;
    // Notes that Save As was reached and hands back no path, as if the dialog had been cancelled.
    f.window->setFileDialogHook([&](MainWindow::FileDialog, const QString&, const QString&, const QString&) {
        saveAsAsked = true;
        return QString();
    });
    // False for both answers: No stops the save, and Yes goes on to a Save As that is given no
    // path.
    QVERIFY(!f.window->saveTextureDocument());
    // value(0) gives a default string when no box came up, so a missing question fails the
    // comparison instead of reading past the end of the list.
    QCOMPARE(f.boxes.value(0), QStringLiteral("Texture Gone"));
    // Yes cuts the tie to the texture and No keeps it; the menu texts below follow the same state.
    QCOMPARE(doc->textureUuid.isEmpty(), yes);
    QCOMPARE(saveAsAsked, yes);
    QCOMPARE(f.window->menuActions().save->text(),
             yes ? QStringLiteral("&Save") : QStringLiteral("&Save Current Texture"));
    QCOMPARE(f.window->menuActions().saveAs->text(),
             yes ? QStringLiteral("Save &As...") : QStringLiteral("Save As .&wip..."));
}

void TestMainWindowTextureDocumentsGl::saveAsNewTextureLeavesTheOldFile() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const int a = f.addTexture("Old", greyRamp(24, 24));
    const QByteArray oldBytes = f.fileOf(a);
    QVERIFY(!oldBytes.isEmpty());
    f.paint(a);
    Document* doc = f.current();
    doc->layers->activeLayer()->pixels->setPixel(3, 3, Colour{1.0f, 1.0f, 1.0f, 1.0f});
    doc->modified = true;
    QString proposed;
    // text works both ways: it arrives holding the proposed name and leaves holding the typed one,
    // and returning true accepts it.
    f.window->setTextInputHook([&](const QString&, const QString&, QString& text) {
        proposed = text;
        text = QStringLiteral("New");
        return true;
    });
    f.window->onSaveAsNewTexture();
    QCOMPARE(proposed, QStringLiteral("Old copy"));
    QCOMPARE(f.fileOf(a), oldBytes);
    // The open document itself moves over to the new texture, so its id changes and no second
    // document is needed.
    QVERIFY(doc->textureUuid != f.idOf(a).toUtf8());
    const int fresh = f.library().indexOf(doc->textureUuid.toStdString());
    QVERIFY(fresh >= 0);
    QVERIFY(!doc->modified);
    QCOMPARE(f.window->documents().titleFor(doc), QStringLiteral("New (texture)"));
    QCOMPARE(f.window->statusBar()->currentMessage(),
             QStringLiteral("Saved as new texture \"New\" - \"Old\" is untouched"));
    // From now on Save writes the new texture.
    const QByteArray freshBefore = f.fileOf(fresh);
    // The ramp has 10 * 255 / 24 = 106 at column 10, so white is a real change and the file has to
    // differ afterwards.
    doc->layers->activeLayer()->pixels->setPixel(10, 10, Colour{1.0f, 1.0f, 1.0f, 1.0f});
    // The test does not set modified again before this call and still expects the file to be
    // written.
    QVERIFY(f.window->saveTextureDocument());
    QCOMPARE(f.fileOf(a), oldBytes);
    QVERIFY(f.fileOf(fresh) != freshBefore);
}

void TestMainWindowTextureDocumentsGl::captureIsCappedAndRefusedBelowTwo_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("handed");
    QTest::addColumn<QString>("message");
    // The longer side is brought to 2048 and the other follows: 1000 * 2048 / 3000 = 682.67, with
    // the fraction dropped. The message names the longer side from before the scaling.
    QTest::newRow("3000 x 1000 scaled down")
        << 3000 << 1000 << QSize(2048, 682) << "Captured 2048x682 (scaled down from 3000px)";
    // Exactly 2048 is still within the cap, so the size stays and the message has no note about
    // scaling.
    QTest::newRow("at the cap kept") << 2048 << 10 << QSize(2048, 10) << "Captured 2048x10";
    QTest::newRow("1 pixel wide refused")
        << 1 << 50 << QSize() << "Nothing to capture - select a larger area";
}

void TestMainWindowTextureDocumentsGl::captureIsCappedAndRefusedBelowTwo() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, handed);
    QFETCH(QString, message);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // As large as the largest row of the table, so no selection is clipped by the canvas.
    std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(3000, 1000);
    f.window->addDocument(doc, QStringLiteral("wide"), true);
    doc->selection->clear();
    doc->selection->fillRect(0, 0, width, height, 255);
    doc->selection->markChanged();
    // Starts as an invalid size. The refused row expects just that, which shows that the editor
    // was never run for it.
    QSize seen;
    f.panel()->setEditorRun([&](TextureEditorDialog& dialog) {
        seen = dialog.baseImage().size();
        // The editor is answered as if cancelled; the status message about the capture is expected
        // all the same.
        return false;
    });
    f.window->onCaptureTextureFromSelection(false);
    QCOMPARE(f.window->statusBar()->currentMessage(), message);
    QCOMPARE(seen, handed);
}

void TestMainWindowTextureDocumentsGl::captureIsNamedAfterThePainting_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    // The endings .wip and .png are dropped from the title, but not everything after a dot: "study
    // v1.2" stays whole, where a cut at the last dot would leave "study v1".
    QTest::newRow("a saved painting") << "piece1.wip"
                                      << "piece1";
    QTest::newRow("an opened image") << "shore.png"
                                     << "shore";
    QTest::newRow("a named new painting") << "Sketch_2026-12-30-02-45"
                                          << "Sketch_2026-12-30-02-45";
    QTest::newRow("a dot in the name") << "study v1.2"
                                       << "study v1.2";
    // "Untitled" is not used as a name; in a library to which the test has added nothing, the
    // offer is "Texture 1".
    QTest::newRow("an untitled painting") << "Untitled"
                                          << "Texture 1";
}

void TestMainWindowTextureDocumentsGl::captureIsNamedAfterThePainting() {
    QFETCH(QString, title);
    QFETCH(QString, name);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(64, 64);
    f.window->addDocument(doc, title, true);
    doc->selection->clear();
    // 32 x 32 is well above the smallest size accepted, so the capture reaches the editor, where
    // the name is read.
    doc->selection->fillRect(0, 0, 32, 32, 255);
    doc->selection->markChanged();
    QString offered;
    f.panel()->setEditorRun([&](TextureEditorDialog& dialog) {
        offered = dialog.textureName();
        return false;
    });
    f.window->onCaptureTextureFromSelection(false);
    QCOMPARE(offered, name);
}

// QTEST_MAIN defines main(), so this file has to be built into a test program of its own.
QTEST_MAIN(TestMainWindowTextureDocumentsGl)
#include "test_main_window_texture_documents_gl.moc"
