// The brush panel's ".abr" import on the offscreen platform, over libraries in folders of the
// test's own and sets built byte by byte: the inspector and the message boxes are answered
// through their own widgets. What is made, where it is filed and shown, what is selected and
// counted, and what a failure or a cancel leaves.
#include "../library/abr_test_writer.h"
#include "brush/stamp_library.h"
#include "brush/texture_library.h"
#include "brush_import_fixture.h"
#include "document/document_stats.h"
#include "library/brush_preset_library.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "ui/brushes/abr_inspector_dialog.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_section.h"
#include "ui/library/library_picker_button.h"
#include "ui/widgets/flow_layout.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;
using namespace abrtest;

namespace {

// Fills a w x h tip with a repeatable pattern. The modulo keeps values in 40 to 239, so no pixel
// is zero: with seed 1 the first five bytes are 47, 100, 153, 206 and, after the wrap at 200, 59.
// The seed shifts the pattern by 7 a step, so the three bitmaps of a set differ in content as well
// as in size.
Bytes tip(int w, int h, int seed) {
    Bytes b(size_t(w) * size_t(h));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(40 + (i * 53 + size_t(seed) * 7) % 200);
    return b;
}

// Builds one descriptor entry: the name, then the tip object under "Brsh", then the extra items.
// What is passed in more lands beside the tip object, not inside it, which is where Beta's
// "dualBrush" has to sit.
Bytes entry(const std::u16string& name, const std::string& tipClass, const std::vector<Bytes>& tipItems,
            const std::vector<Bytes>& more = {}) {
    std::vector<Bytes> items{text("Nm  ", name), objItem("Brsh", object(tipClass, tipItems))};
    items.insert(items.end(), more.begin(), more.end());
    return object("brushPreset", items);
}

// Alpha (bitmap "a"), Beta (bitmap "fail", with a second tip "second") and Gamma (a round
// tip). Beta fails where the library folder holds a folder in place of its stamp file.
Bytes threeBrushSet() {
    // The string ids tie the two sections together: an entry's "sampledData" text names the bitmap
    // it uses. They also reach the stamp file names the tests look for, so "fail" gives
    // "abr_fail_stamp.png" and "second" gives "abr_second_stamp.png". Renaming an id here means
    // changing blockBeta() and aFailedImportStillFilesAndResyncs() too.
    const Bytes samp = sampData({sampBrush(2, "a", 6, 6, 8, tip(6, 6, 1), false),
                                 sampBrush(2, "fail", 5, 5, 8, tip(5, 5, 2), false),
                                 sampBrush(2, "second", 4, 4, 8, tip(4, 4, 3), false)});
    const Bytes desc = descData(brushList({
        entry(u"Alpha", "sampledBrush", {text("sampledData", u"a")}),
        entry(u"Beta", "sampledBrush", {text("sampledData", u"fail")},
              {objItem("dualBrush",
                       object("dual", {doub("useDualBrush", 1), text("sampledData", u"second")}))}),
        entry(u"Gamma", "computedBrush", {doub("Dmtr", 18), doub("Hrdn", 80)}),
    }));
    return cat({header(6, 2), block("samp", samp), block("desc", desc)});
}

// Answers the modal windows the import opens, in order, through their widgets: the inspector
// by the given answer (Import Selected when none), every message box with OK after noting
// "title|text".
class ModalAnswers : public QObject {
public:
    // Left unset, the dialog is accepted as it opened, with its proposed group and its initial
    // checks. Set it before the import starts, since the import call does not return until the
    // dialogs have been answered.
    std::function<void(AbrInspectorDialog&)> inspector;
    QStringList messages;
    int inspectors = 0;

    // Polling is what lets a test answer a dialog it is blocked on: importAbrFile() sits in the
    // dialog's own event loop, and that loop still delivers this timer. The timer is a member, so
    // answering stops when the object goes out of scope.
    ModalAnswers() {
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(10);
    }

private:
    // Handles at most one window per tick. A window is marked as handled before it is answered, so
    // a later tick that still finds it active, or one that runs while the answer is being given,
    // does not answer or count it twice.
    void tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == handled_)
            return;
        handled_ = w;
        if (auto* dialog = qobject_cast<AbrInspectorDialog*>(w)) {
            ++inspectors;
            if (inspector)
                inspector(*dialog);
            else
                dialog->importButton()->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            // Title and text are noted before the click, because OK closes the box. Joining them
            // with a bar lets a test compare both in one string, such as "Import
            // Failed|unsupported .abr version 3".
            messages << box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(QMessageBox::Ok)->click();
        }
    }

    QTimer timer_;
    // A QPointer turns null when its widget is destroyed. A plain pointer could match a later
    // dialog allocated at the same address, which would then go unanswered and leave the test
    // hanging.
    QPointer<QWidget> handled_;
};

// Makes an inspector answer that types the group name and accepts. The name is captured by value
// because the returned function runs later, when the caller's temporary string is gone.
std::function<void(AbrInspectorDialog&)> importInto(const QString& group) {
    return [group](AbrInspectorDialog& dialog) {
        dialog.groupEdit()->setText(group);
        dialog.importButton()->click();
    };
}

// Counts layout items, so it gives the tiles an area holds whether or not the panel has been
// shown.
int tilesIn(LibraryFlowArea* area) {
    return area->flowLayout()->count();
}

} // namespace

// Each test gets a fresh home, temporary folder, texture library and panel from init(), so what
// one import files cannot change the counts of the next. The settings store is shared by the whole
// run. Tests still compare against counts taken before the import, as neither the library's
// initial content nor the statistics singleton is assumed to be empty.
class TestAbrImportFlow : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TextureLibrary> textures_;
    std::unique_ptr<BrushPanel> panel_;

    // Stops the run with qFatal because QVERIFY expands to a plain return, which does not compile
    // in a function that returns a value.
    QString writeSet(const Bytes& bytes, const QString& name) {
        const QString path = dir_->filePath(name);
        if (!writeFile(path, bytes))
            qFatal("could not write the test set");
        return path;
    }

    // A folder where Beta's stamp file would go: the stamp cannot be written, Beta fails.
    void blockBeta() {
        // A file cannot be opened for writing where a directory of that name stands, which makes
        // the failure independent of user rights. Call it before the import, since it has no
        // effect on a stamp that is already written.
        QVERIFY(QDir().mkpath(
            QString::fromStdString((panel_->library().folder / "abr_fail_stamp.png").string())));
    }

    // Returns the first preset of that name, or -1. Names are not unique in the library, so after
    // importing the same set twice this finds just one of the two.
    int indexOfName(const char* name) const {
        const auto& presets = panel_->library().presets;
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].name == name)
                return int(i);
        return -1;
    }

private slots:
    void initTestCase() { store_ = std::make_unique<test::ScopedSettingsStore>(); }

    void init() {
        home_ = std::make_unique<test::ScopedHome>();
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // The library's folder lies inside dir_, so the temporary folder has to exist first.
        textures_ =
            std::make_unique<TextureLibrary>(std::filesystem::path(dir_->filePath("textures").toStdString()));
        panel_ = std::make_unique<BrushPanel>();
        panel_->setTextureLibrary(textures_.get());
    }

    // Undoes init() in reverse. The panel goes first because it was given a bare pointer to the
    // texture library, and that library goes before the folder it was opened on.
    void cleanup() {
        panel_.reset();
        textures_.reset();
        dir_.reset();
        home_.reset();
    }

    // Three checked brushes, the second failing: two presets in a new group, in import order,
    // shown in its new section and the first selected.
    void importsIntoANewGroup() {
        blockBeta();
        const QString path = writeSet(threeBrushSet(), QStringLiteral("Set.abr"));
        BrushPresetLibrary& lib = panel_->library();
        const size_t presetsBefore = lib.presets.size();
        const size_t groupsBefore = lib.groups.size();
        // The counter belongs to a singleton that outlives a single test, so the tests check the
        // difference and not the value.
        const uint64_t importedBefore = StatsStore::instance().brushesImported;

        ModalAnswers answers;
        // The spaces around the name are deliberate: the group is expected to be called "Inks", so
        // the import has to trim the field.
        answers.inspector = importInto(QStringLiteral(" Inks "));
        panel_->importAbrFile(path);

        QCOMPARE(answers.inspectors, 1);
        // Beta's failure raises no message box here, as two other brushes came through. A box is
        // expected when nothing could be imported, as in aFailedImportStillFilesAndResyncs().
        QCOMPARE(answers.messages, QStringList());
        QCOMPARE(lib.presets.size(), presetsBefore + 2);
        QCOMPARE(lib.groups.size(), groupsBefore + 1);
        // Taken after the import, since adding a group may move the vector's elements and leave an
        // earlier reference dangling.
        const LibraryGroup& group = lib.groups.back();
        QCOMPARE(group.name, std::string("Inks"));
        const int alpha = indexOfName("Alpha");
        const int gamma = indexOfName("Gamma");
        QVERIFY(alpha >= 0 && gamma >= 0);
        QCOMPARE(indexOfName("Beta"), -1);
        QCOMPARE(lib.presets[size_t(alpha)].groupId, group.id);
        QCOMPARE(lib.presets[size_t(gamma)].groupId, group.id);
        QCOMPARE(lib.presets[size_t(alpha)].order, 0);
        // Order numbers run over the brushes that succeeded: Gamma is third in the file but gets
        // 1, so the failed Beta leaves no gap.
        QCOMPARE(lib.presets[size_t(gamma)].order, 1);
        QCOMPARE(StatsStore::instance().brushesImported, importedBefore + 2);

        // The new group's section holds both tiles, and the first import is the brush in hand.
        QCOMPARE(panel_->groupSections().size(), lib.groups.size());
        LibraryGroupSection* section = panel_->groupSections().back();
        QCOMPARE(section->groupId(), QString::fromStdString(group.id));
        QCOMPARE(tilesIn(section->flowArea()), 2);
        QCOMPARE(panel_->currentIndex(), alpha);
        QCOMPARE(panel_->currentUuid(), QString::fromStdString(lib.presets[size_t(alpha)].id));

        // The layout was written: a fresh read of the folder finds the group and its members.
        BrushPresetLibrary reread;
        // A second library object on the same folder sees just what reached the disk, so a group
        // that existed only in the panel's memory would fail here.
        reread.folder = lib.folder;
        reread.load();
        const int g = reread.indexOfGroup(group.id);
        QVERIFY(g >= 0);
        QCOMPARE(reread.findByUuid(lib.presets[size_t(gamma)].id)->groupId, group.id);
        QCOMPARE(reread.findByUuid(lib.presets[size_t(gamma)].id)->order, 1);
    }

    // Groups are told apart by id and not by name: importing the same file twice gives two groups
    // called "Inks" with three members each. Beta is not blocked here, so the whole set imports.
    void aSecondImportMakesASecondGroup() {
        const QString path = writeSet(threeBrushSet(), QStringLiteral("Inks.abr"));
        BrushPresetLibrary& lib = panel_->library();
        const size_t groupsBefore = lib.groups.size();
        for (int i = 0; i < 2; ++i) {
            ModalAnswers answers; // the proposed group is the file's base name, "Inks"
            panel_->importAbrFile(path);
            QCOMPARE(answers.messages, QStringList());
        }
        QCOMPARE(lib.groups.size(), groupsBefore + 2);
        const LibraryGroup& first = lib.groups[groupsBefore];
        const LibraryGroup& second = lib.groups[groupsBefore + 1];
        QCOMPARE(first.name, std::string("Inks"));
        QCOMPARE(second.name, std::string("Inks"));
        QVERIFY(first.id != second.id);
        int inSecond = 0;
        // Adds up booleans, so the sum is the number of presets filed in the second group.
        for (const BrushPreset& p : lib.presets)
            inSecond += p.groupId == second.id;
        QCOMPARE(inSecond, 3);
        QCOMPARE(tilesIn(panel_->groupSections().back()->flowArea()), 3);
        QCOMPARE(tilesIn(panel_->groupSections()[groupsBefore]->flowArea()), 3);
    }

    // Both rows must behave alike: a name of three spaces is empty once trimmed, so it must not
    // create a group with a blank name.
    void anEmptyGroupLeavesThemLoose_data() {
        QTest::addColumn<QString>("group");
        QTest::newRow("emptied") << "";
        QTest::newRow("spaces") << "   ";
    }

    void anEmptyGroupLeavesThemLoose() {
        QFETCH(QString, group);
        const QString path = writeSet(threeBrushSet(), QStringLiteral("Loose.abr"));
        BrushPresetLibrary& lib = panel_->library();
        const size_t groupsBefore = lib.groups.size();
        const size_t sectionsBefore = panel_->groupSections().size();
        // The panel's own flow area holds the tiles without a group, apart from the areas of the
        // group sections.
        const int looseBefore = tilesIn(panel_->flowArea());

        ModalAnswers answers;
        answers.inspector = importInto(group);
        panel_->importAbrFile(path);

        QCOMPARE(answers.messages, QStringList());
        QCOMPARE(lib.groups.size(), groupsBefore);
        QCOMPARE(panel_->groupSections().size(), sectionsBefore);
        QCOMPARE(tilesIn(panel_->flowArea()), looseBefore + 3);
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            const int i = indexOfName(name);
            QVERIFY(i >= 0);
            QVERIFY(lib.presets[size_t(i)].groupId.empty());
        }
        QCOMPARE(panel_->currentIndex(), indexOfName("Alpha"));
    }

    void onlyTheCheckedBrushesAreImported() {
        const QString path = writeSet(threeBrushSet(), QStringLiteral("Some.abr"));
        ModalAnswers answers;
        answers.inspector = [](AbrInspectorDialog& dialog) {
            // Unchecks Alpha, the first entry of the set. The brush selected afterwards must then
            // be Beta, the first one imported and not the first one in the file.
            dialog.brushList()->item(0)->setCheckState(Qt::Unchecked);
            dialog.importButton()->click();
        };
        panel_->importAbrFile(path);
        QCOMPARE(indexOfName("Alpha"), -1);
        QVERIFY(indexOfName("Beta") >= 0);
        QCOMPARE(panel_->currentIndex(), indexOfName("Beta"));
    }

    void cancelChangesNothing() {
        const QString path = writeSet(threeBrushSet(), QStringLiteral("Set.abr"));
        BrushPresetLibrary& lib = panel_->library();
        const size_t presetsBefore = lib.presets.size();
        const size_t groupsBefore = lib.groups.size();
        // Stamps are counted as well as presets, because an import can file stamp images without
        // adding a preset. Presets and groups alone would not show what a cancelled import left
        // behind.
        const size_t stampsBefore = panel_->stampLibrary().entries.size();
        const uint64_t importedBefore = StatsStore::instance().brushesImported;
        ModalAnswers answers;
        answers.inspector = [](AbrInspectorDialog& dialog) {
            // The button is found by its caption, so the test depends on the text being exactly
            // "Cancel".
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Cancel"))
                    b->click();
        };
        panel_->importAbrFile(path);
        QCOMPARE(answers.inspectors, 1);
        QCOMPARE(answers.messages, QStringList());
        QCOMPARE(lib.presets.size(), presetsBefore);
        QCOMPARE(lib.groups.size(), groupsBefore);
        QCOMPARE(StatsStore::instance().brushesImported, importedBefore);
        panel_->stampLibrary().refreshUsage(lib.presets);
        QCOMPARE(panel_->stampLibrary().entries.size(), stampsBefore);
    }

    // The Import button's file dialog, answered with a set whose suffix is in capitals: the
    // inspector opens on it, not the image import.
    void theImportButtonTakesAbrFilesHere() {
        const QString path = writeSet(threeBrushSet(), QStringLiteral("SET.ABR"));
        QString group;
        // The steps answer the modal windows in turn: the first types the path into the file
        // dialog, the second expects the inspector. If the capital suffix led to the image import
        // instead, the cast would give null and QVERIFY would fail.
        test::ModalScript script({[&](QWidget* w) { test::typeFileName(w, path); },
                                  [&](QWidget* w) {
                                      auto* dialog = qobject_cast<AbrInspectorDialog*>(w);
                                      QVERIFY(dialog);
                                      group = dialog->groupEdit()->text();
                                      dialog->importButton()->click();
                                  }});
        panel_->onImportStamp();
        QCOMPARE(script.titles(), QStringList({"Import Brush", "Import Brushes - SET.ABR"}));
        QCOMPARE(group, QStringLiteral("SET"));
        const BrushPresetLibrary& lib = panel_->library();
        QCOMPARE(lib.groups.back().name, std::string("SET"));
        QCOMPARE(lib.presets[size_t(indexOfName("Gamma"))].groupId, lib.groups.back().id);
    }

    void unreadableSetsAreReported_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Lengths are given explicitly because the data holds zero bytes, at which a plain C
        // string would end. The first two bytes are the version, high byte first: "\0\3" is
        // version 3, and "\0\1\0\0" is version 1 with a brush count of 0.
        QTest::newRow("too small") << QByteArray("\0\1\0", 3) << "Import Failed|file too small to be an .abr";
        QTest::newRow("old version") << QByteArray("\0\3\0\1", 4)
                                     << "Import Failed|unsupported .abr version 3";
        QTest::newRow("no brushes")
            << QByteArray("\0\1\0\0", 4)
            << "Nothing to Import|This .abr file didn't contain any brushes we could read.";
    }

    void unreadableSetsAreReported() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = writeSet(Bytes(bytes.begin(), bytes.end()), QStringLiteral("Bad.abr"));
        const size_t presetsBefore = panel_->library().presets.size();
        ModalAnswers answers;
        panel_->importAbrFile(path);
        // The error is reported before an inspector is opened, so the message box is the only
        // window the user meets.
        QCOMPARE(answers.inspectors, 0);
        QCOMPARE(answers.messages, QStringList{message});
        QCOMPARE(panel_->library().presets.size(), presetsBefore);
    }

    // Nothing converts, yet what the attempt wrote is filed and the pickers see it: the tip
    // in hand names the second tip's stamp file, which only the attempt creates.
    void aFailedImportStillFilesAndResyncs() {
        blockBeta();
        BrushPreset inHand;
        inHand.name = "In hand";
        inHand.stampName = "abr_second_stamp.png";
        panel_->applyPresetToControls(inHand);
        LibraryPickerButton* picker = panel_->tipControls().stampButton;
        // The stamp named by the preset does not exist yet, so the picker has no key. This proves
        // that the key found after the import comes from the import.
        QVERIFY(picker->key().isEmpty());

        const QString path = writeSet(threeBrushSet(), QStringLiteral("Fail.abr"));
        BrushPresetLibrary& lib = panel_->library();
        const size_t presetsBefore = lib.presets.size();
        const size_t groupsBefore = lib.groups.size();
        const uint64_t importedBefore = StatsStore::instance().brushesImported;
        ModalAnswers answers;
        answers.inspector = [](AbrInspectorDialog& dialog) {
            // Leaves only Beta checked. Its own stamp is blocked while its second tip can still be
            // written, which gives an attempt that produces a file but no preset.
            dialog.brushList()->item(0)->setCheckState(Qt::Unchecked);
            dialog.brushList()->item(2)->setCheckState(Qt::Unchecked);
            dialog.groupEdit()->setText(QStringLiteral("Inks"));
            dialog.importButton()->click();
        };
        panel_->importAbrFile(path);

        QCOMPARE(answers.messages,
                 QStringList{"Import Failed|None of the selected brushes could be imported."});
        QCOMPARE(lib.presets.size(), presetsBefore);
        // No preset group appears although a name was typed; the same name does turn up as a stamp
        // group in the checks further down.
        QCOMPARE(lib.groups.size(), groupsBefore);
        QCOMPARE(StatsStore::instance().brushesImported, importedBefore);
        StampLibrary& stamps = panel_->stampLibrary();
        QVERIFY(stamps.indexOfFile("abr_second_stamp.png") >= 0);
        // Nothing in the test touches the picker between the import and this check, so the import
        // itself must refresh it even on the failure path.
        QCOMPARE(picker->key(), QStringLiteral("abr_second_stamp.png"));
        // Filed into a tip-shape group of the field's name.
        const std::string groupId = stamps.groups.groupOf("abr_second_stamp.png");
        const int32_t g = stamps.groups.indexOfGroup(groupId);
        QVERIFY(g >= 0);
        QCOMPARE(stamps.groups.groups[size_t(g)].name, std::string("Inks"));
    }
};

// Supplies main() with a QApplication and runs the private slots in the order they are declared.
// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestAbrImportFlow)
#include "test_abr_import_flow.moc"
