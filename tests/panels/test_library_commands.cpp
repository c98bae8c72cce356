// The tip-shape and texture docks managing their libraries, on the offscreen platform over real
// libraries in folders of the test's own: usage lines, menus, deleting, renaming, importing,
// exporting, the editor's two ways of saving, and the group commands both docks share.
#include "brush/brush_preset.h"
#include "brush/brush_tip.h"
#include "brush/stamp_library.h"
#include "brush/texture_asset.h"
#include "library_panels_fixture.h"
#include "support/test_settings.h"
#include "ui/library/library_group_browser.h"
#include "ui/panels/asset_group_commands.h"
#include "ui/panels/asset_group_menu.h"
#include "ui/panels/stamps_panel.h"
#include "ui/panels/textures_panel.h"
#include "ui/textures/texture_editor_dialog.h"

#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;

namespace {

// Runs step on the widget find returns, as soon as there is one (a menu's or a dialog's own
// loop is then spinning); gives up after a second.
template <typename T> void whenShown(std::function<T*()> find, std::function<void(T*)> step) {
    // The timer belongs to the application, not to the caller, because the caller goes on at once
    // and then blocks inside the menu or dialog it opens. The wait must therefore be set up before
    // that blocking call.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    // The count sits behind a shared pointer because the lambda is not mutable: it may change what
    // the pointer refers to, but not a captured int.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, find, step, tries] {
        T* widget = find();
        // The count grows only on a miss. Ticks 1 to 199 return here; the 200th miss makes the
        // test false and falls through to the stop, after 200 x 5 ms, or about one second.
        if (!widget && ++*tries < 200)
            return;
        // Stopping comes before the step, since the step may itself run an event loop in which
        // another tick would call it twice. The deletion is deferred because this code runs inside
        // the timer's own signal.
        timer->stop();
        timer->deleteLater();
        // After a timeout the step is not run, so the fields an answer would have filled keep
        // their defaults and the test's comparisons show it.
        if (widget)
            step(widget);
    });
    timer->start();
}

// An active popup that is not a menu casts to null, which counts as a miss, so the polling goes
// on.
void whenMenu(std::function<void(QMenu*)> step) {
    whenShown<QMenu>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, std::move(step));
}

// The cast picks dialogs by type. A wait for an input dialog passes over a message box, so waits
// for different kinds can be armed together and each takes its own.
template <typename T> void whenModal(std::function<void(T*)> step) {
    whenShown<T>([] { return qobject_cast<T*>(QApplication::activeModalWidget()); }, std::move(step));
}

// The open menu's entries by text, and the choice of one of them (none: the menu closes).
struct MenuAnswer {
    // Texts keep the menu's order and leave out separators. The two maps below are keyed by the
    // same texts, so two entries with one text would share a value.
    QStringList texts;
    QMap<QString, bool> enabled;
    QMap<QString, QString> toolTips;
    // The lambda keeps this object's address, so the answer must outlive the menu. Call it before
    // the code that opens the menu, as that call returns only once the menu has closed.
    void arm(const QString& choose = QString()) {
        whenMenu([this, choose](QMenu* menu) {
            QAction* pick = nullptr;
            for (QAction* a : menu->actions()) {
                // A submenu's entry is recorded under the title of the menu it opens, so "Move to
                // Group" is found like a plain entry.
                const QString text = a->menu() ? a->menu()->title() : a->text();
                if (a->isSeparator())
                    continue;
                texts << text;
                enabled[text] = a->isEnabled();
                toolTips[text] = a->toolTip();
                if (text == choose)
                    pick = a;
            }
            // A disabled entry cannot be chosen: the menu just closes.
            if (pick && pick->isEnabled()) {
                // Return acts on the active entry, so the pick is made active first. The choice
                // then goes through the menu's own key handling, and the code waiting on the menu
                // sees it as a user's.
                menu->setActiveAction(pick);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
    }
};

// Answers the next question box and keeps what it showed.
struct QuestionAnswer {
    // These stay empty if no box appears within the wait, which makes a comparison with the
    // expected title fail.
    QString title, text;
    bool defaultNo = false;
    // As with the menu answer, this object must outlive the box and be armed before the call that
    // opens it.
    void arm(QMessageBox::StandardButton answer) {
        whenModal<QMessageBox>([this, answer](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            // This compares pointers, and both are null for a box with neither a default button
            // nor a No button. The flag therefore tells something only about boxes that offer No.
            defaultNo = box->defaultButton() == box->button(QMessageBox::No);
            // The real button is clicked, so the code that opened the box gets the result it would
            // get from a user. A box without that button is closed, to let its loop end.
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->close();
        });
    }
};

// Types into the next input dialog; a null text cancels it.
void answerInput(const QString& text) {
    whenModal<QInputDialog>([text](QInputDialog* dialog) {
        // Null and empty differ here: QString() rejects the dialog, while an empty but non-null
        // text would be accepted as typed.
        if (text.isNull()) {
            dialog->reject();
            return;
        }
        dialog->setTextValue(text);
        dialog->accept();
    });
}

// Builds the smallest preset that uses a shape as its main tip. The name goes in exactly as given,
// so a caller can also pass one in another case.
BrushPreset presetUsing(const std::string& file) {
    BrushPreset p;
    p.tipKind = BrushTip::Stamp;
    p.stampName = file;
    return p;
}

} // namespace

// Qt Test runs init and cleanup around every data row as well as every plain test, so each row
// starts with new folders and a newly loaded library. The settings store alone is made once, for
// the whole run.
class TestLibraryCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void usageLine_data();
    void usageLine();
    void keysFindEntries();
    void shapesInUseStayPut();
    void deletingAsksAndDefaultsToNo();
    void unchangedRenamesDoNothing();
    void importsReportAndRefresh();
    void textureImagesAndExport();
    void editorSavesOverOrBeside_data();
    void editorSavesOverOrBeside();
    void definedTextureGoesToTheBrush();

    void headingMenuMoves_data();
    void headingMenuMoves();
    void renamingAGroupToItsOwnNameWritesNothing();
    void deletingAGroupKeepsItsEntries();
    void movedSelectionKeepsItsOrder();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<QTemporaryDir> dir_;
    // Panels get this object's address and work on it directly, so the tests can read a panel's
    // changes here. A panel must be gone before cleanup frees the library.
    std::unique_ptr<StampLibrary> stamps_;
    std::vector<BrushPreset> presets_;
    std::unique_ptr<StampsPanel> stampsPanel();
    // Needs dir_ to be set, so it can be used only between init and cleanup.
    QString stampFolder() const { return dir_->path() + QStringLiteral("/brushes"); }
};

void TestLibraryCommands::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

// Three shapes; "one.png" used by one brush, "three.png" by three (one as a second tip).
void TestLibraryCommands::init() {
    home_ = std::make_unique<test::ScopedHome>();
    dir_ = std::make_unique<QTemporaryDir>();
    // The shapes go into a subfolder, which leaves the temporary folder itself free for files that
    // are still to be imported or are exported.
    QVERIFY(QDir().mkpath(stampFolder()));
    for (const char* name : {"free.png", "one.png", "three.png"})
        test::writeTipShape(stampFolder() + QLatin1Char('/') + QLatin1String(name));
    // "THREE.png" differs from the file only in case and is still expected to count. The totals
    // are then 0 for free.png, 1 for one.png and 3 for three.png: two main tips and the second tip
    // below. Assigning the whole list also drops the last row's presets.
    presets_ = {presetUsing("one.png"), presetUsing("three.png"), presetUsing("THREE.png")};
    BrushPreset dual;
    dual.dual.tipType = DualTipType::Sampled;
    dual.dual.stampName = "three.png";
    presets_.push_back(dual);
    stamps_ = std::make_unique<StampLibrary>();
    // The shapes are loaded before the usage is refreshed, so that there are entries to count for.
    stamps_->load(stampFolder().toStdString());
    stamps_->refreshUsage(presets_);
    // A failure inside init makes Qt Test skip the test function, so the tests can rely on three
    // entries.
    QCOMPARE(stamps_->entries.size(), size_t(3));
}

// Teardown runs against the order of creation: the library goes before the folder it was loaded
// from, and the home last.
void TestLibraryCommands::cleanup() {
    stamps_.reset();
    dir_.reset();
    home_.reset();
}

// The caller owns the panel but not its library. Kept as a local of the test, the panel is
// destroyed before cleanup resets stamps_.
std::unique_ptr<StampsPanel> TestLibraryCommands::stampsPanel() {
    auto panel = std::make_unique<StampsPanel>();
    panel->setLibrary(stamps_.get());
    return panel;
}

void TestLibraryCommands::usageLine_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("deletable");
    QTest::newRow("unused") << "free.png"
                            << "free.png - used by no brush" << true;
    // One user gives the singular "1 brush", and a single user is enough to turn Delete off.
    QTest::newRow("one brush") << "one.png"
                               << "one.png - used by 1 brush" << false;
    // The 3 here depends on both special presets: without the upper-case name or without the
    // second tip the line would say 2.
    QTest::newRow("three brushes") << "three.png"
                                   << "three.png - used by 3 brushes" << false;
    QTest::newRow("nothing current") << ""
                                     << "" << false;
}

void TestLibraryCommands::usageLine() {
    QFETCH(QString, file);
    QFETCH(QString, line);
    QFETCH(bool, deletable);
    std::unique_ptr<StampsPanel> panel = stampsPanel();
    panel->setCurrentStamp(file);
    // This takes the first label found in the panel, so the usage line has to stay the first one.
    QCOMPARE(panel->findChild<QLabel*>()->text(), line);
    QPushButton* remove = nullptr;
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Delete"))
            remove = b;
    QVERIFY(remove);
    QCOMPARE(remove->isEnabled(), deletable);
}

void TestLibraryCommands::keysFindEntries() {
    std::unique_ptr<StampsPanel> panel = stampsPanel();
    // Shape keys are matched without regard to case. Two failed lookups would also be equal, at -1
    // each, so the next line checks that the entry is really found.
    QCOMPARE(panel->indexOfKey(QStringLiteral("ONE.PNG")), panel->indexOfKey(QStringLiteral("one.png")));
    QVERIFY(panel->indexOfKey(QStringLiteral("one.png")) >= 0);
    QCOMPARE(panel->indexOfKey(QStringLiteral("missing.png")), -1);

    TexturesPanel textures;
    // The name "Grain" and the id "grain" differ only in case, which lets the lookups below tell
    // an id match from a name match.
    const int index = textures.library().addTexture(
        "Grain", makeTextureAsset(test::stripes(Qt::black, Qt::white), false), "grain");
    QVERIFY(index >= 0);
    QCOMPARE(textures.library().indexOf("grain"), index);
    // Texture ids are compared exactly, unlike shape keys, and the name is no substitute for the
    // id.
    QCOMPARE(textures.library().indexOf("Grain"), -1);
    // The texture was added straight to the library, so the panel has to be rebuilt before it is
    // asked to select it.
    textures.rebuild();
    textures.selectTexture(index);
    QCOMPARE(textures.currentIndex(), index);
    // An index past the end is ignored: the selection stays where it was instead of being cleared.
    textures.selectTexture(99);
    QCOMPARE(textures.currentIndex(), index);
}

// A shape some brush uses cannot go: not from the button, not from its menu, not from the
// menu of a selection that is all in use.
void TestLibraryCommands::shapesInUseStayPut() {
    std::unique_ptr<StampsPanel> panel = stampsPanel();
    QSignalSpy changed(panel.get(), &StampsPanel::libraryChanged);
    panel->setCurrentStamp(QStringLiteral("one.png"));
    panel->deleteTipShape(); // no question opens: the test would hang on it
    QCOMPARE(stamps_->entries.size(), size_t(3));

    MenuAnswer tile;
    // Delete is asked for although it should be disabled. The helper then closes the menu, and the
    // checks on the library below show that nothing happened.
    tile.arm(QStringLiteral("Delete"));
    panel->showTileContextMenu(QStringLiteral("one.png"), QPoint(10, 10));
    // Comparing the whole list fixes the order and also shows that Delete is present. Looking up a
    // missing text in the map would give false, just like a disabled entry.
    QCOMPARE(tile.texts, (QStringList{"Use for Current Brush", "Rename...", "Move to Group", "Delete"}));
    QVERIFY(!tile.enabled["Delete"]);
    QCOMPARE(tile.toolTips["Delete"], QStringLiteral("In use by a brush!"));

    MenuAnswer multi;
    // The count in the text is of unused shapes, and both selected ones are in use, so it is 0.
    // The move entry counts the whole selection, which gives 2.
    multi.arm(QStringLiteral("Delete 0 Unused Shapes"));
    panel->showMultiSelectMenu({QStringLiteral("one.png"), QStringLiteral("three.png")}, QPoint(10, 10));
    QCOMPARE(multi.texts, (QStringList{"Move 2 Shapes to Group", "Delete 0 Unused Shapes"}));
    QVERIFY(!multi.enabled["Delete 0 Unused Shapes"]);
    QCOMPARE(multi.toolTips["Delete 0 Unused Shapes"], QStringLiteral("All of them are in use by a brush!"));
    QCOMPARE(stamps_->entries.size(), size_t(3));
    QCOMPARE(changed.count(), 0);

    MenuAnswer mixed;
    mixed.arm();
    panel->showMultiSelectMenu({QStringLiteral("free.png"), QStringLiteral("three.png")}, QPoint(10, 10));
    // Usage does not block the whole selection: free.png is unused and three.png is not, so 1 of
    // the 2 may go.
    QVERIFY(mixed.texts.contains(QStringLiteral("Delete 1 Unused Shapes")));
}

void TestLibraryCommands::deletingAsksAndDefaultsToNo() {
    std::unique_ptr<StampsPanel> panel = stampsPanel();
    QSignalSpy changed(panel.get(), &StampsPanel::libraryChanged);
    panel->setCurrentStamp(QStringLiteral("free.png"));
    QuestionAnswer no;
    no.arm(QMessageBox::No);
    panel->deleteTipShape();
    QCOMPARE(no.title, QStringLiteral("Delete Tip Shape"));
    // The question names the shape by its display name, "free", not by its file name.
    QCOMPARE(no.text, QStringLiteral("Delete \"free\" from the brush folder?"));
    QVERIFY(no.defaultNo);
    // After No there is no signal, so listeners do not refresh for a deletion that was turned
    // down.
    QCOMPARE(changed.count(), 0);
    QuestionAnswer yes;
    yes.arm(QMessageBox::Yes);
    panel->deleteTipShape();
    // The spy has counted since before the first question, so 1 means the refusal gave none and
    // the deletion exactly one.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(stamps_->indexOfFile("free.png"), -1);
    // Deleting takes the file off the disk as well as the entry out of the list; otherwise the
    // next load would bring the shape back.
    QVERIFY(!QFile::exists(stampFolder() + QStringLiteral("/free.png")));

    TexturesPanel textures;
    TextureLibrary& lib = textures.library();
    // Each letter serves as both name and id, since deleteTextures is given ids below.
    for (const char* id : {"a", "b", "c"})
        QVERIFY(lib.addTexture(id, makeTextureAsset(test::stripes(Qt::black, Qt::white), false), id) >= 0);
    textures.rebuild();
    QSignalSpy texChanged(&textures, &TexturesPanel::libraryChanged);
    QuestionAnswer many;
    many.arm(QMessageBox::Yes);
    // "zz" is no texture in the library. It is passed over without stopping the batch, and "c"
    // after it is still deleted.
    textures.deleteTextures({QStringLiteral("a"), QStringLiteral("zz"), QStringLiteral("c")});
    QCOMPARE(many.title, QStringLiteral("Delete Textures"));
    // The question counts the ids handed in, known or not: three, although two textures go.
    QVERIFY(many.text.startsWith(QStringLiteral("Delete 3 textures from the library?")));
    QVERIFY(many.defaultNo);
    // The batch ends in one signal, not one per texture.
    QCOMPARE(texChanged.count(), 1);
    QCOMPARE(lib.entries.size(), size_t(1));
    QCOMPARE(lib.entries[0].id, std::string("b"));
}

void TestLibraryCommands::unchangedRenamesDoNothing() {
    std::unique_ptr<StampsPanel> panel = stampsPanel();
    QSignalSpy changed(panel.get(), &StampsPanel::libraryChanged);
    const int index = panel->indexOfKey(QStringLiteral("one.png"));
    const QString name = QString::fromStdString(stamps_->entries[size_t(index)].displayName);
    // Three answers must change nothing: the present name, a name of blanks alone, and a cancelled
    // dialog, which the null string stands for.
    for (const QString& answer : {name, QStringLiteral("   "), QString()}) {
        answerInput(answer);
        panel->renameTipShape(index);
    }
    QCOMPARE(changed.count(), 0);
    // The blanks around the name are trimmed off and the one inside is kept, so "Round dot" is
    // stored.
    answerInput(QStringLiteral("  Round dot "));
    panel->renameTipShape(index);
    QCOMPARE(changed.count(), 1);
    // The entry is found again by its file name, so the check does not rely on the rename leaving
    // the list's order alone.
    QCOMPARE(stamps_->entries[size_t(stamps_->indexOfFile("one.png"))].displayName, std::string("Round dot"));

    TexturesPanel textures;
    const int t =
        textures.library().addTexture("Grain", makeTextureAsset(test::stripes(Qt::black, Qt::white), false));
    QSignalSpy texChanged(&textures, &TexturesPanel::libraryChanged);
    answerInput(QStringLiteral("Grain"));
    textures.renameTexture(t);
    QCOMPARE(texChanged.count(), 0);
    answerInput(QStringLiteral("Paper"));
    textures.renameTexture(t);
    QCOMPARE(texChanged.count(), 1);
    QCOMPARE(textures.library().entries[size_t(t)].name, std::string("Paper"));
}

void TestLibraryCommands::importsReportAndRefresh() {
    std::unique_ptr<StampsPanel> panel = stampsPanel();
    const QString good = dir_->path() + QStringLiteral("/new.shape.png");
    test::writeTipShape(good);
    // The panel calls this function in place of a file dialog, so no dialog of the platform has to
    // be driven.
    panel->setFilesPrompt([&](QWidget*, const QString& title, const QString& filter) {
        // On failure QCOMPARE does a plain return, which a lambda returning a list cannot have.
        // The inner lambda returns nothing and so can hold the checks; a failure is recorded and
        // the outer one still returns its files.
        [&] {
            QCOMPARE(title, QStringLiteral("Import Tip Shapes"));
            QCOMPARE(filter, QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.tga)"));
        }();
        // One readable image and one path with no file behind it give the "1 of 2" in the warning.
        return QStringList{good, dir_->path() + QStringLiteral("/missing.png")};
    });
    QSignalSpy changed(panel.get(), &StampsPanel::libraryChanged);
    QuestionAnswer warning;
    warning.arm(QMessageBox::Ok);
    panel->importTipShapes();
    QCOMPARE(warning.title, QStringLiteral("Import Tip Shapes"));
    QCOMPARE(warning.text, QStringLiteral("1 of 2 images couldn't be copied into the brush folder."));
    // A partly failed import still signals, and once for the batch, because one shape did arrive.
    QCOMPARE(changed.count(), 1);
    const int32_t added = stamps_->indexOfFile("new.shape.png");
    QVERIFY(added >= 0);
    // The file keeps its full name, but the display name ends at the first dot: "new.shape.png"
    // becomes "new", not "new.shape".
    QCOMPARE(stamps_->entries[size_t(added)].displayName, std::string("new"));

    TexturesPanel textures;
    // An empty list is what a cancelled file dialog gives. The import still signals once, as
    // checked below.
    textures.setFilesPrompt([](QWidget*, const QString&, const QString&) { return QStringList(); });
    QSignalSpy texChanged(&textures, &TexturesPanel::libraryChanged);
    textures.importTextures();
    QCOMPARE(texChanged.count(), 1);
}

void TestLibraryCommands::textureImagesAndExport() {
    TexturesPanel textures;
    TextureLibrary& lib = textures.library();
    // The last argument says whether the asset keeps colour; the two textures differ in it so that
    // both ways of making an image are covered.
    const int grey = lib.addTexture(
        "Grey", makeTextureAsset(test::stripes(QColor(30, 30, 30), QColor(200, 200, 200)), false));
    const int colour = lib.addTexture("Colour", makeTextureAsset(test::stripes(Qt::red, Qt::blue), true));
    QVERIFY(grey >= 0 && colour >= 0);
    const QImage g = textures.textureImage(grey);
    QCOMPARE(g.format(), QImage::Format_RGBA8888);
    QCOMPARE(g.size(), QSize(32, 32));
    const QColor gp = g.pixelColor(0, 0);
    // A grey texture has one value per pixel, which is repeated in red, green and blue with full
    // alpha, so both kinds come out in the same RGBA format.
    QVERIFY(gp.red() == gp.green() && gp.green() == gp.blue() && gp.alpha() == 255);
    QCOMPARE(textures.textureImage(colour).pixelColor(0, 0), QColor(Qt::red));
    // Column 0 lies in the first stripe and column 5 in the second, so the two reads show that the
    // colours are in place and not mixed up.
    QCOMPARE(textures.textureImage(colour).pixelColor(5, 0), QColor(Qt::blue));
    QVERIFY(textures.textureImage(99).isNull());

    const QString target = dir_->path() + QStringLiteral("/out.png");
    textures.setSavePrompt([&](QWidget*, const QString&, const QString& suggested, const QString&) {
        // The suggested file name is the texture's name with ".png" added. The check sits in an
        // inner lambda because the outer one returns a value.
        [&] { QCOMPARE(suggested, QStringLiteral("Colour.png")); }();
        return target;
    });
    textures.exportTexturePng(colour);
    // Reading the file back shows that the export wrote the colour and not just the grey.
    QCOMPARE(QImage(target).pixelColor(5, 0), QColor(Qt::blue));

    // The parent folders do not exist, so the image cannot be written, whatever rights the test
    // runs with.
    const QString blocked = dir_->path() + QStringLiteral("/no/such/folder/out.png");
    textures.setSavePrompt([&](QWidget*, const QString&, const QString&, const QString&) { return blocked; });
    QuestionAnswer warning;
    warning.arm(QMessageBox::Ok);
    textures.exportTexturePng(colour);
    QCOMPARE(warning.title, QStringLiteral("Export Texture"));
    // The message gives the file name alone, without the folders before it.
    QCOMPARE(warning.text, QStringLiteral("Could not write out.png."));
}

void TestLibraryCommands::editorSavesOverOrBeside_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("assetChanges");
    // Saving over keeps one entry, renamed in place, and announces the changed asset so that its
    // users can follow.
    QTest::newRow("over, renamed") << "saveButton"
                                   << "Rough"
                                   << "Rough" << 1 << 1;
    // A duplicate leaves the original's asset alone, hence 2 entries and no asset signal. With the
    // name untouched the copy gets " copy" added; in the next row a typed name is taken as it is.
    QTest::newRow("duplicate, same name") << "saveDuplicateButton"
                                          << ""
                                          << "Grain copy" << 2 << 0;
    QTest::newRow("duplicate, new name") << "saveDuplicateButton"
                                         << "Sand"
                                         << "Sand" << 2 << 0;
}

void TestLibraryCommands::editorSavesOverOrBeside() {
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(int, count);
    QFETCH(int, assetChanges);
    TexturesPanel textures;
    TextureLibrary& lib = textures.library();
    const int index = lib.addTexture("Grain", makeTextureAsset(test::stripes(Qt::black, Qt::white), false));
    textures.rebuild();
    // The panel hands over its dialog here instead of running it modally. The test works the
    // dialog's widgets by object name and returns whether it was accepted.
    textures.setEditorRun([&](TextureEditorDialog& dialog) {
        if (!typed.isEmpty())
            if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit")))
                name->setText(typed);
        auto* save = dialog.findChild<QPushButton*>(button);
        [&] { QVERIFY(save); }();
        // A failed check leaves only the inner lambda, so the null test is needed again before the
        // click.
        if (save)
            save->click();
        return dialog.result() == QDialog::Accepted;
    });
    QSignalSpy assetChanged(&textures, &TexturesPanel::textureAssetChanged);
    QSignalSpy changed(&textures, &TexturesPanel::libraryChanged);
    textures.editTexture(index);
    QCOMPARE(int(lib.entries.size()), count);
    QCOMPARE(assetChanged.count(), assetChanges);
    // Both ways of saving signal the library change once.
    QCOMPARE(changed.count(), 1);
    // The stored texture is current after the edit, so for a duplicate the selection has moved
    // from the original to the copy.
    QCOMPARE(QString::fromStdString(lib.entries[size_t(textures.currentIndex())].name), stored);
}

void TestLibraryCommands::definedTextureGoesToTheBrush() {
    TexturesPanel textures;
    textures.setEditorRun([](TextureEditorDialog& dialog) {
        if (auto* save = dialog.findChild<QPushButton*>(QStringLiteral("saveButton")))
            save->click();
        return dialog.result() == QDialog::Accepted;
    });
    QSignalSpy selected(&textures, &TexturesPanel::textureSelected);
    QSignalSpy changed(&textures, &TexturesPanel::libraryChanged);
    // A null image stops the capture early: no texture is added and the brush hears nothing. The
    // single libraryChanged counted below covers both calls.
    textures.defineTextureFromSelection(QImage(), QStringLiteral("Nothing"));
    QCOMPARE(selected.count(), 0);
    textures.defineTextureFromSelection(test::stripes(Qt::green, Qt::black), QStringLiteral("Captured"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(selected.count(), 1);
    // The signal carries the index of the new texture, which must also be the panel's current one.
    const int index = selected.at(0).at(0).toInt();
    QCOMPARE(textures.currentIndex(), index);
    QVERIFY(textures.library().entries[size_t(index)].asset->hasColour());
}

void TestLibraryCommands::headingMenuMoves_data() {
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("down");
    // A move is offered only where there is a neighbour on that side, so a lone group has neither.
    QTest::newRow("first of three") << 3 << 0 << false << true;
    QTest::newRow("middle") << 3 << 1 << true << true;
    QTest::newRow("last") << 3 << 2 << true << false;
    QTest::newRow("single") << 1 << 0 << false << false;
}

void TestLibraryCommands::headingMenuMoves() {
    QFETCH(int, groups);
    QFETCH(int, which);
    QFETCH(bool, up);
    QFETCH(bool, down);
    AssetGroupList list;
    std::vector<std::string> ids;
    // The ids come from the list itself and are kept in creation order, so ids[i] starts at
    // position i.
    for (int i = 0; i < groups; ++i)
        ids.push_back(list.createGroup("G" + std::to_string(i)));
    MenuAnswer menu;
    // Where moving up is possible it is chosen; otherwise the menu is closed without a choice.
    menu.arm(up ? QStringLiteral("Move Up") : QString());
    const bool changed = showAssetGroupMenu(nullptr, list, QString::fromStdString(ids[size_t(which)]),
                                            QPoint(5, 5), QStringLiteral("textures"));
    QCOMPARE(menu.texts,
             (QStringList{"Rename Group...", "Move Up", "Move Down", "New Group...", "Delete Group"}));
    QCOMPARE(menu.enabled["Move Up"], up);
    QCOMPARE(menu.enabled["Move Down"], down);
    // The return value tells whether the list changed. Move Down is never chosen here, so a change
    // is expected exactly when moving up was possible.
    QCOMPARE(changed, up);
    // A move swaps by one place: the middle group goes from 1 to 0 and the last from 2 to 1.
    if (up)
        QCOMPARE(list.indexOfGroup(ids[size_t(which)]), which - 1);
}

void TestLibraryCommands::renamingAGroupToItsOwnNameWritesNothing() {
    std::unique_ptr<StampsPanel> panel = stampsPanel();
    const std::string id = stamps_->groups.createGroup("Inks");
    // Saved first, so that there is a group file whose bytes can be compared afterwards.
    stamps_->saveGroups();
    QFile file(QString::fromStdString(stamps_->groupFilePath()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    MenuAnswer menu;
    menu.arm(QStringLiteral("Rename Group..."));
    // Both waits are armed before the menu opens. The input dialog appears while
    // onGroupContextMenu is still running, so there is no later point to arm it; its second
    // already counts from here.
    answerInput(QStringLiteral("  Inks  "));
    panel->onGroupContextMenu(QString::fromStdString(id), QPoint(5, 5));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // "  Inks  " trims to the present name, so the file must keep the very same bytes.
    QCOMPARE(file.readAll(), before);
    file.close();

    // This character takes two bytes in UTF-8, so 515 of them make 1030 bytes, six more than the
    // 1024 that are kept.
    QString longName;
    for (int i = 0; i < 515; ++i)
        longName += QChar(0xe9);
    MenuAnswer again;
    again.arm(QStringLiteral("Rename Group..."));
    answerInput(longName);
    panel->onGroupContextMenu(QString::fromStdString(id), QPoint(5, 5));
    const std::string stored = stamps_->groups.groups[size_t(stamps_->groups.indexOfGroup(id))].name;
    // The limit is in bytes, not characters: 1024 bytes hold 512 of these, and the comparison
    // below shows that no character was cut in half.
    QCOMPARE(stored.size(), size_t(1024));
    QCOMPARE(QString::fromStdString(stored), longName.left(512));
}

void TestLibraryCommands::deletingAGroupKeepsItsEntries() {
    std::unique_ptr<StampsPanel> panel = stampsPanel();
    const std::string id = stamps_->groups.createGroup("Inks");
    // The shape is put in the group first, so that there is a membership for the deletion to undo.
    stamps_->groups.moveItemsToGroup("one.png", id, "", stamps_->assetIds());
    MenuAnswer menu;
    menu.arm(QStringLiteral("Delete Group"));
    QuestionAnswer yes;
    // The question opens once the menu entry has been chosen, within the same call, so it is armed
    // beforehand together with the menu.
    yes.arm(QMessageBox::Yes);
    panel->onGroupContextMenu(QString::fromStdString(id), QPoint(5, 5));
    QCOMPARE(yes.title, QStringLiteral("Delete Group"));
    QCOMPARE(yes.text,
             QStringLiteral("Delete the group \"Inks\"?\n\nThe tip shapes in it stay in the library and "
                            "move back to Ungrouped."));
    QVERIFY(yes.defaultNo);
    QCOMPARE(stamps_->groups.indexOfGroup(id), -1);
    QCOMPARE(stamps_->indexOfFile("one.png") >= 0, true);
    // Deleting the group also clears the membership, so the shape does not keep the id of a group
    // that is gone.
    QVERIFY(stamps_->groups.groupOf("one.png").empty());
}

void TestLibraryCommands::movedSelectionKeepsItsOrder() {
    std::unique_ptr<StampsPanel> panel = stampsPanel();
    const std::string id = stamps_->groups.createGroup("Inks");
    QMenu menu;
    // The submenu is built only to get a genuine action: its entries carry the group id as data,
    // and that is how the wanted one is found.
    QMenu* sub = buildMoveToGroupMenu(&menu, stamps_->groups, QString());
    QAction* inks = nullptr;
    for (QAction* a : sub->actions())
        if (a->data().toString() == QString::fromStdString(id))
            inks = a;
    QVERIFY(inks);
    // The keys are given against alphabetical order on purpose, so that sorting by name would show
    // up in the order check below.
    panel->moveToGroup({QStringLiteral("three.png"), QStringLiteral("free.png")}, inks);
    QCOMPARE(stamps_->groups.groupOf("three.png"), id);
    QCOMPARE(stamps_->groups.groupOf("free.png"), id);
    QVERIFY(stamps_->groups.membership["three.png"].order < stamps_->groups.membership["free.png"].order);
    // The group file was written.
    AssetGroupList reread;
    // A fresh list read from disk shows that moveToGroup saved the change and did not just alter
    // the groups in memory.
    QVERIFY(reread.load(stamps_->groupFilePath()));
    QCOMPARE(reread.groupOf("free.png"), id);
}

QTEST_MAIN(TestLibraryCommands)
#include "test_library_commands.moc"
