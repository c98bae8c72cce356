// The preset rows of the adjustment and filter dialogs on the offscreen platform, over real
// preset files in a temporary home: the save and delete flow (both dialogs, one table), the
// adjustment presets on real layers and the filter presets on real filters; and both dialogs
// kept on the screen as they grow.
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "filters/adjustment_preset_library.h"
#include "filters/filter_presets.h"
#include "preset_test_files.h"
#include "ui/adjust/adjustment_dialog.h"
#include "ui/filters/filter_dialog.h"
#include "ui/widgets/growing_part_area.h"
#include "ui/widgets/preset_row_flow.h"

#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/history/undo_controller.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// A real filter that counts the parameter writes on their way through.
class CountingFilter : public Filter {
public:
    // Takes ownership of the wrapped filter but only borrows the counter, which must outlive this
    // filter and its clones.
    CountingFilter(std::unique_ptr<Filter> inner, int* writes) : inner_(std::move(inner)), writes_(writes) {}
    QString name() const override { return inner_->name(); }
    QString id() const override { return inner_->id(); }
    std::unique_ptr<Filter> clone() const override {
        // A clone shares the counter, so writes to a copy of the filter are counted with those to
        // the original.
        return std::make_unique<CountingFilter>(inner_->clone(), writes_);
    }
    std::vector<FilterParam> parameters() const override { return inner_->parameters(); }
    void setParameter(int32_t index, float value) override {
        // Counts the call itself, so writing the value a parameter already has still adds one.
        ++*writes_;
        inner_->setParameter(index, value);
    }
    void applyCpu(const QImage& source, QImage& destination) const override {
        inner_->applyCpu(source, destination);
    }

private:
    std::unique_ptr<Filter> inner_;
    int* writes_;
};

// Creates a fresh filter from the registry by id. An unknown id gives nullptr, which the callers
// here do not check for, so pass only registered ids.
std::unique_ptr<Filter> make(const QString& id) {
    for (const FilterEntry& entry : kernelFilterRegistry())
        if (entry.id == id)
            return entry.create();
    return nullptr;
}

// Builds a 32 x 32 document with a painted layer under an adjustment layer. The adjustment layer
// goes back through adj, which must not be null.
std::shared_ptr<Document> adjustedDocument(AdjustmentType type, LayerPtr* adj) {
    auto doc = std::make_shared<Document>(32, 32, 16, 0, CanvasShape::Rectangle);
    // Clearing first means the stack holds just the two layers added below.
    doc->layers->layers.clear();
    LayerPtr bottom = doc->layers->addLayer("Base");
    // Red ramps from 0 at x = 0 to 1 at x = 31, while green, blue and alpha stay constant.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            bottom->pixels->setPixel(x, y, Colour{float(x) / 31.0f, 0.5f, 0.25f, 1.0f});
    *adj = doc->layers->addAdjustmentLayer(type, "Adj");
    return doc;
}

std::shared_ptr<Document> paintedDocument() {
    auto doc = std::make_shared<Document>(32, 32, 16, 0, CanvasShape::Rectangle);
    doc->layers->layers.clear();
    LayerPtr layer = doc->layers->addLayer("L");
    // The stack was cleared, so the layer just added is at index 0.
    doc->layers->setActiveIndex(0);
    // Red jumps between neighbouring pixels: x = 0, 1, 2, 3 give 0, 7/16, 14/16 and 4/16. Green
    // climbs in quarters and starts again every five rows.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            layer->pixels->setPixel(x, y,
                                    Colour{float((x * 7) % 17) / 16.0f, float(y % 5) / 4.0f, 0.5f, 1.0f});
    return doc;
}

// The smallest window an UndoController can work on. It leads the controller to the document's
// undo target and records an adjustment step instead of writing it back to the layer.
class DocumentUndoWindow : public UndoWindow {
public:
    explicit DocumentUndoWindow(Document& doc) : doc_(doc) {}
    UndoDocument* currentDocument() override { return &doc_.undoTarget(); }
    // What the undo step hands back for the layer.
    void restoreAdjustmentStep(const std::shared_ptr<Layer>&, const AdjustmentData& data,
                               BlendMode mode) override {
        // The layer is left alone, so after an undo through this window the result has to be read
        // from these two fields, not from the layer.
        restored = data;
        restoredBlend = mode;
    }
    // Empty until an adjustment step is undone, which tells "nothing came back" from "default
    // values came back".
    std::optional<AdjustmentData> restored;
    BlendMode restoredBlend = BlendMode::Normal;

private:
    Document& doc_;
};

// One dialog of either kind behind the few things the flow tests need.
struct Subject {
    // Declared before the dialog on purpose: members are destroyed in reverse order, so the dialog
    // goes first, while the document and layer it was given by raw pointer still exist.
    std::shared_ptr<Document> doc;
    LayerPtr layer;
    std::unique_ptr<QDialog> dialog;
    // Points into the dialog, so it is valid only as long as the dialog is.
    const ui::PresetRow* row = nullptr;
    QString folder;
    int writes = 0; // applications of a preset to the layer or filter

    // Any kind other than "adjustment" builds the filter dialog. The callback captures this and
    // the counting filter holds the address of writes, so a Subject must stay where it was
    // constructed.
    explicit Subject(const QString& kind) {
        if (kind == "adjustment") {
            doc = adjustedDocument(AdjustmentType::Levels, &layer);
            auto* d = new AdjustmentDialog(layer.get(), nullptr, doc.get(), nullptr, true);
            // A preset applied refreshes the preview; nothing else in the flow does.
            d->setPreviewCallback([this] { ++writes; });
            row = &d->presetRow();
            dialog.reset(d);
            folder = adjustmentPresetsDir();
        } else {
            // The counter here goes up with each parameter write, not once for each preset, so the
            // two kinds can share only a comparison with zero.
            doc = paintedDocument();
            auto* d =
                new FilterDialog(doc, nullptr, std::make_unique<CountingFilter>(make("median"), &writes));
            row = &d->presetRow();
            dialog.reset(d);
            folder = filterPresetsDir();
        }
    }
    // Reads the texts in list order, including the entry at index 0 that stands for no preset.
    QStringList items() const {
        QStringList out;
        for (int i = 0; i < row->combo->count(); ++i)
            out << row->combo->itemText(i);
        return out;
    }
};

// The script for the two question hooks and the record of what they were asked. The tests change
// it between clicks, and init() replaces it whole, so no answer carries over to the next test.
struct Answers {
    QStringList names; // answers to the name question, in turn
    // Stays in force until a test changes it, and is given only to boxes that offer Yes.
    QMessageBox::StandardButton reply = QMessageBox::Yes;
    QStringList boxes; // "title|text" of each box shown
    // Filled by both hooks, so that a test can check that each question was asked over its own
    // dialog.
    QList<QWidget*> parents;
};

} // namespace

// Every test builds its dialog afresh over preset folders that init() has emptied. Clicks on the
// row's buttons reach the hooks, which answer from answers_, so no modal box ever waits for a
// user. Checks on list positions and file counts rely on that empty start.
class TestDialogPresets : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // The hooks read this at the moment of a question, so a test may set it at any time before the
    // click.
    Answers answers_;

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // The environment is changed before any preset folder is looked up, so that the lookups
        // resolve inside the temporary home.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home_.path() + "/share").toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        // A guard for the user's own presets: init() clears the preset folders, and when
        // initTestCase() fails QtTest runs none of the tests, so nothing outside the temporary
        // home gets cleared.
        QVERIFY(
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).startsWith(home_.path()));
        ui::setPresetNameHook([this](QWidget* parent, const QString&, const QString& label, const QString&) {
            answers_.parents << parent;
            // An unexpected label or a used-up list gives no name at all. A save that asks once
            // too often therefore gets no answer instead of repeating an old name.
            if (label != "Preset name:" || answers_.names.isEmpty())
                return std::optional<QString>();
            return std::optional<QString>(answers_.names.takeFirst());
        });
        ui::setPresetMessageHook([this](QWidget* parent, QMessageBox::Icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons) {
            answers_.parents << parent;
            answers_.boxes << title + "|" + text;
            // A plain notice has no Yes button and gets Ok, so the scripted reply cannot reach it.
            return buttons.testFlag(QMessageBox::Yes) ? answers_.reply : QMessageBox::Ok;
        });
    }
    // QtTest calls this before each test function and again before each of its data rows.
    void init() {
        presettest::clearPresetFolders();
        answers_ = Answers{};
    }
    void cleanupTestCase() {
        // The hooks captured this object, so they are taken out before it is destroyed.
        ui::setPresetNameHook({});
        ui::setPresetMessageHook({});
    }

    // Also supplies the rows of the other tests that run once for each dialog kind, so a kind
    // added here reaches them too.
    void saveSelectsWithoutApplying_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("adjustment") << "adjustment";
        QTest::newRow("filter") << "filter";
    }
    void saveSelectsWithoutApplying() {
        QFETCH(QString, kind);
        Subject s(kind);
        // Drops whatever was counted while the dialog was being built, leaving only what the saves
        // below cause.
        s.writes = 0;
        // The blanks around the name must be trimmed, both for the file name and for the list
        // entry.
        answers_.names = {"  Soft "};
        s.row->saveButton->click();
        const QString path = s.folder + "/Soft.json";
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(s.row->combo->currentText(), QString("Soft"));
        QVERIFY(s.row->deleteButton->isEnabled());
        // The new entry becomes current without being applied: its values came from the layer or
        // filter in the first place.
        QCOMPARE(s.writes, 0);
        QVERIFY(answers_.boxes.isEmpty());
        for (QWidget* parent : answers_.parents)
            QCOMPARE(parent, s.dialog.get());

        // Saving under the same name asks; No leaves the file's bytes.
        const QByteArray before = presettest::readAll(path);
        // The added space makes the file differ from what a save would write. If No still wrote
        // the file, the space would be gone and the comparison below would fail.
        QVERIFY(presettest::writeAll(path, before + " "));
        answers_.names = {"Soft"};
        answers_.reply = QMessageBox::No;
        s.row->saveButton->click();
        QCOMPARE(answers_.boxes,
                 QStringList{"Overwrite Preset?|A preset named 'Soft' already exists. Overwrite it?"});
        QCOMPARE(presettest::readAll(path), before + " ");

        // Two names of one file stem meet at one file, after the question naming the new one.
        answers_.boxes.clear();
        answers_.reply = QMessageBox::Yes;
        // Both names turn into the stem a_b, because '?' and '/' are each replaced by an
        // underscore. The first save meets no file and asks nothing; the second finds a_b.json.
        answers_.names = {"a?b", "a/b"};
        s.row->saveButton->click();
        QVERIFY(answers_.boxes.isEmpty());
        s.row->saveButton->click();
        QCOMPARE(answers_.boxes,
                 QStringList{"Overwrite Preset?|A preset named 'a/b' already exists. Overwrite it?"});
        QVERIFY(QFileInfo::exists(s.folder + "/a_b.json"));
        QCOMPARE(s.row->combo->currentText(), QString("a/b"));
        // The overwrite replaces the old entry. A sum of 2 would mean that two entries share one
        // file.
        QCOMPARE(s.items().count("a?b") + s.items().count("a/b"), 1);

        // Blanks only: nothing asked, written or changed.
        const QStringList listed = s.items();
        const int current = s.row->combo->currentIndex();
        answers_.boxes.clear();
        answers_.names = {"   "};
        s.row->saveButton->click();
        QVERIFY(answers_.boxes.isEmpty());
        QCOMPARE(s.items(), listed);
        QCOMPARE(s.row->combo->currentIndex(), current);
        // Soft.json and a_b.json: three names were saved, but two of them share a file.
        QCOMPARE(QDir(s.folder).entryList(QDir::Files).size(), 2);
        QCOMPARE(s.writes, 0);
    }

    // Either dialog, grown while open near the bottom of the screen (as a page or rows that
    // open do), moves back so that the whole of it, buttons included, is on the screen.
    void growingDialogStaysOnScreen_data() { saveSelectsWithoutApplying_data(); }
    void growingDialogStaysOnScreen() {
        QFETCH(QString, kind);
        Subject s(kind);
        QDialog& dialog = *s.dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect area = dialog.screen()->availableGeometry();
        // The window may take a few event loop turns to settle, so the geometry is polled rather
        // than read once.
        QTRY_VERIFY(area.contains(dialog.frameGeometry()));
        // Grows by 120 pixels, or less if that would come within 40 of the screen's height. On a
        // screen 800 high, a dialog of 400 goes to 520 and one of 700 to 760.
        const int grown = std::min(dialog.height() + 120, area.height() - 40);
        QVERIFY2(grown > dialog.height(), "the dialog leaves no room to grow on this screen");
        // Leaves about ten pixels under the frame, so growing by 120 with the top edge fixed would
        // push some 110 pixels off the screen.
        dialog.move(area.left() + 20, area.bottom() - dialog.frameGeometry().height() - 10);
        // Shows that the starting position is inside the screen, so that only the resize can break
        // the check after it.
        QTRY_VERIFY(area.contains(dialog.frameGeometry()));
        dialog.resize(dialog.width(), grown);
        QTRY_VERIFY2(area.contains(dialog.frameGeometry()), qPrintable(QStringLiteral("%1 x %2 at %3, %4")
                                                                           .arg(dialog.width())
                                                                           .arg(dialog.height())
                                                                           .arg(dialog.x())
                                                                           .arg(dialog.y())));
        // The dialog has to move up and keep its new height; shrinking back to fit would also have
        // passed the check above.
        QCOMPARE(dialog.height(), grown);
    }

    // The growing part of either dialog (the adjustment's pages, the filter's settings) gains
    // rows while the dialog is open: a little, and the dialog grows to show them whole; more
    // than the screen holds, and the dialog stays inside the screen with its buttons while the
    // part scrolls.
    void growingPartScrollsWhenTallerThanTheScreen_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("taller");
        // Each kind runs with both amounts, which makes four rows.
        for (const char* kind : {"adjustment", "filter"}) {
            QTest::addRow("%s, a little more", kind) << QString::fromLatin1(kind) << false;
            QTest::addRow("%s, taller than the screen", kind) << QString::fromLatin1(kind) << true;
        }
    }
    void growingPartScrollsWhenTallerThanTheScreen() {
        QFETCH(QString, kind);
        QFETCH(bool, taller);
        Subject s(kind);
        QDialog& dialog = *s.dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect area = dialog.screen()->availableGeometry();
        QTRY_VERIFY(area.contains(dialog.frameGeometry()));
        auto* part = dialog.findChild<GrowingPartArea*>();
        QVERIFY(part && part->widget());
        // No scroll bar may show at the start, otherwise its presence later would say nothing
        // about the added rows.
        QTRY_VERIFY(!part->verticalScrollBar()->isVisible());
        const int before = dialog.height();
        // A whole screen height can never fit beside the dialog's other parts. The small case adds
        // at most 120 and keeps 10 pixels spare: with 800 available, a frame of 500 gets 120 and
        // one of 720 gets 70.
        const int added =
            taller ? area.height() : std::min(120, area.height() - dialog.frameGeometry().height() - 10);
        QVERIFY2(added > 20, "the dialog leaves no room to grow on this screen");
        // The rows go into the part where its own rows are: the shown page, or the form.
        QWidget* host = part->widget();
        // The adjustment pages sit in a stack, where only the current page is shown. The filter's
        // form is not a stack, so there the part's widget itself stays the host.
        if (auto* pages = qobject_cast<QStackedWidget*>(host))
            host = pages->currentWidget();
        QVERIFY(host && host->layout());
        // A page lower than the tallest one grows the part only past that one.
        const int below = part->widget()->sizeHint().height() - host->sizeHint().height();
        auto* rows = new QWidget(host);
        // With a tallest page of 300 and a shown page of 220, below is 80. Adding 120 then needs
        // rows of 200, which bring the page to 420, that is 120 past the tallest.
        rows->setMinimumHeight(below + added);
        host->layout()->addWidget(rows);
        if (taller) {
            QTRY_VERIFY(part->verticalScrollBar()->isVisible());
            // The dialog must use the full available height before it scrolls, not stop at some
            // smaller size.
            QTRY_COMPARE(dialog.frameGeometry().height(), area.height());
        } else {
            // At least, not exactly: the layout may put its own spacing around the added rows.
            QTRY_VERIFY(dialog.height() >= before + added);
            QTRY_VERIFY(!part->verticalScrollBar()->isVisible());
        }
        QTRY_VERIFY2(area.contains(dialog.frameGeometry()), qPrintable(QStringLiteral("%1 x %2 at %3, %4")
                                                                           .arg(dialog.width())
                                                                           .arg(dialog.height())
                                                                           .arg(dialog.x())
                                                                           .arg(dialog.y())));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        for (QAbstractButton* button : buttons->buttons()) {
            // A hidden button has no meaningful place on the screen, so it is left out.
            if (!button->isVisible())
                continue;
            // Button positions are relative to their parent, so they are mapped to global
            // coordinates before being compared with the screen area.
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(area.contains(onScreen), qPrintable(button->text()));
        }
    }

    void failedSaveKeepsList_data() { saveSelectsWithoutApplying_data(); }
    void failedSaveKeepsList() {
        QFETCH(QString, kind);
        Subject s(kind);
        const QStringList listed = s.items();
        answers_.names = {"Soft"};
        // As root a read-only folder is still written; a file limit of a byte fails the write for anyone.
        QVERIFY(QFile::setPermissions(s.folder, QFile::ReadOwner | QFile::ExeOwner));
        presettest::withFileSizeLimit(1, [&] {
            // The click happens inside the callback, so that the write runs while the limit is in
            // force.
            s.row->saveButton->click();
            return 0;
        });
        // Restored before the first check, because a failing QCOMPARE leaves the function at once
        // and the folder would stay read-only for the tests that follow.
        QFile::setPermissions(s.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(answers_.boxes, QStringList{"Save Failed|Could not write the preset file."});
        // A failed save may not leave an entry without a file behind it, nor select anything: the
        // row stays at index 0 with nothing to delete.
        QCOMPARE(s.items(), listed);
        QCOMPARE(s.row->combo->currentIndex(), 0);
        QVERIFY(!s.row->deleteButton->isEnabled());
    }

    void deleteFlow_data() { saveSelectsWithoutApplying_data(); }
    void deleteFlow() {
        QFETCH(QString, kind);
        Subject s(kind);
        // The two clicks take these names in turn. Each save selects its own preset, so Hard is
        // current when the deleting starts.
        answers_.names = {"Soft", "Hard"};
        s.row->saveButton->click();
        s.row->saveButton->click();
        QCOMPARE(s.row->combo->currentText(), QString("Hard"));

        // No keeps it.
        answers_.reply = QMessageBox::No;
        s.row->deleteButton->click();
        QCOMPARE(answers_.boxes, QStringList{"Delete Preset?|Delete the preset 'Hard'?"});
        QVERIFY(QFileInfo::exists(s.folder + "/Hard.json"));

        answers_.boxes.clear();
        answers_.reply = QMessageBox::Yes;
        s.row->deleteButton->click();
        QVERIFY(!QFileInfo::exists(s.folder + "/Hard.json"));
        // The selection goes back to index 0 instead of moving on to Soft, since moving there
        // would suggest that Soft had been chosen.
        QCOMPARE(s.row->combo->currentIndex(), 0);
        QVERIFY(!s.row->deleteButton->isEnabled());
        QVERIFY(!s.items().contains("Hard"));

        // A file gone behind the dialog's back cannot be removed: the failure is shown, the list stays.
        s.row->combo->setCurrentIndex(s.items().indexOf("Soft"));
        QVERIFY(s.row->deleteButton->isEnabled());
        // Removed only after its entry was selected, so the dialog still lists a preset whose file
        // no longer exists.
        QVERIFY(QFile::remove(s.folder + "/Soft.json"));
        answers_.boxes.clear();
        // The reply is still Yes from the step above, so the question is followed by the attempt
        // and then by the failure box.
        s.row->deleteButton->click();
        QCOMPARE(answers_.boxes, (QStringList{"Delete Preset?|Delete the preset 'Soft'?",
                                              "Delete Failed|Could not delete the preset file."}));
        QCOMPARE(s.row->combo->currentText(), QString("Soft"));
    }

    // --- Adjustment presets

    void builtInCurveListedOnlyForCurves() {
        QCOMPARE(builtInAdjustmentPresets().size(), size_t(1));
        const AdjustmentPreset builtIn = builtInAdjustmentPresets().front();
        QCOMPARE(builtIn.name, std::string("Punch Contrast (S-curve)"));
        QCOMPARE(builtIn.data.type, AdjustmentType::Curves);
        QCOMPARE(builtIn.blend, BlendMode::Normal);

        // One user preset of each type is saved, so that a list which ignored the type would show
        // one entry too many.
        AdjustmentPreset levels;
        levels.name = "Lift";
        levels.data.type = AdjustmentType::Levels;
        // An empty result from the save means that nothing was written.
        QVERIFY(!saveUserAdjustmentPreset(levels).empty());
        AdjustmentPreset curves;
        curves.name = "Bend";
        curves.data.type = AdjustmentType::Curves;
        QVERIFY(!saveUserAdjustmentPreset(curves).empty());

        LayerPtr adj;
        auto doc = adjustedDocument(AdjustmentType::Levels, &adj);
        AdjustmentDialog dialog(adj.get(), nullptr, doc.get(), nullptr, true);
        const ui::PresetRow& row = dialog.presetRow();
        // The entry for no preset and Lift; Bend and the built-in belong to Curves and are left
        // out.
        QCOMPARE(row.combo->count(), 2);
        QCOMPARE(row.combo->itemText(1), QString("Lift"));

        // The type change lists the other type's presets, built-in first.
        dialog.typeCombo()->setCurrentIndex(adjustmentTypeIndex(AdjustmentType::Curves));
        QCOMPARE(row.combo->count(), 3);
        QCOMPARE(row.combo->itemText(1), QString("Punch Contrast (S-curve)"));
        QCOMPARE(row.combo->itemText(2), QString("Bend"));
        // Italics and the tool tip tell a built-in preset from a user preset in the list.
        QVERIFY(row.combo->itemData(1, Qt::FontRole).value<QFont>().italic());
        QVERIFY(!row.combo->itemData(2, Qt::FontRole).value<QFont>().italic());
        QCOMPARE(row.combo->itemData(1, Qt::ToolTipRole).toString(), QString("Built-in preset"));

        row.combo->setCurrentIndex(1);
        // The curve darkens the lower quarter point (0.25 to 0.18) and lifts the upper one (0.75
        // to 0.82) by the same 0.07, with both ends fixed.
        const std::vector<Point2D> expected{{0, 0}, {0.25f, 0.18f}, {0.75f, 0.82f}, {1, 1}};
        QCOMPARE(adj->adjustment.curves.master.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(adj->adjustment.curves.master[i].x, expected[i].x);
            QCOMPARE(adj->adjustment.curves.master[i].y, expected[i].y);
        }
        // A built-in preset has no file to remove, so Delete is enabled only once the user's own
        // preset is selected.
        QVERIFY(!row.deleteButton->isEnabled());
        row.combo->setCurrentIndex(2);
        QVERIFY(row.deleteButton->isEnabled());
    }

    void chosenPresetIsPartOfTheEdit_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("cancel restores") << false;
        QTest::newRow("ok records one step") << true;
    }
    void chosenPresetIsPartOfTheEdit() {
        QFETCH(bool, ok);
        AdjustmentPreset preset;
        preset.name = "Dark";
        preset.data.type = AdjustmentType::Levels;
        // The level and the blend mode are both set, because a preset carries both and cancel and
        // undo have to bring both back.
        preset.data.levels.inWhite = 0.5f;
        preset.blend = BlendMode::Multiply;
        QVERIFY(!saveUserAdjustmentPreset(preset).empty());

        LayerPtr adj;
        auto doc = adjustedDocument(AdjustmentType::Levels, &adj);
        // Copied before the dialog opens, because choosing a preset changes the layer straight
        // away, before OK.
        const AdjustmentData before = adj->adjustment;
        const BlendMode blendBefore = adj->blendMode;
        const size_t steps = doc->history->undoCount();
        AdjustmentDialog dialog(adj.get(), nullptr, doc.get(), nullptr, true);
        // The preset folders were empty, so the one preset saved above is at index 1.
        dialog.presetRow().combo->setCurrentIndex(1);
        QCOMPARE(adj->adjustment, preset.data);
        QCOMPARE(adj->blendMode, BlendMode::Multiply);
        if (!ok) {
            dialog.reject();
            QCOMPARE(adj->adjustment, before);
            QCOMPARE(adj->blendMode, blendBefore);
            // Cancel puts the values back without leaving a step in the history.
            QCOMPARE(doc->history->undoCount(), steps);
            return;
        }
        dialog.accept();
        // Data and blend mode change together in one step, so a single undo takes back the whole
        // edit.
        QCOMPARE(doc->history->undoCount(), steps + 1);
        QCOMPARE(doc->history->undoLabels().last(), QString("Adjustment"));
        QCOMPARE(adj->adjustment, preset.data);
        DocumentUndoWindow window(*doc);
        UndoController(window).applyUndoStep();
        QVERIFY(window.restored.has_value());
        // The step must hold the state from before the dialog, not the state after the preset was
        // chosen.
        QCOMPARE(*window.restored, before);
        QCOMPARE(window.restoredBlend, blendBefore);
    }

    // --- Filter presets

    void filterListsItsOwnPresets_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("median") << "median" << QStringList{"(none)", "Dust & Scratches", "Mine"};
        QTest::newRow("blur") << "blur" << QStringList{"(none)"};
    }
    void filterListsItsOwnPresets() {
        QFETCH(QString, id);
        QFETCH(QStringList, items);
        std::unique_ptr<Filter> median = make("median");
        // A median preset is saved in the blur row too; without it, the short list expected there
        // would prove nothing.
        QVERIFY(!saveUserFilterPreset(FilterPreset::capture(*median, "Mine")).empty());
        FilterDialog dialog(paintedDocument(), nullptr, make(id));
        QStringList listed;
        for (int i = 0; i < dialog.presetRow().combo->count(); ++i)
            listed << dialog.presetRow().combo->itemText(i);
        QCOMPARE(listed, items);
        // The blur row lists no presets, so there is no entry at index 1 to look at.
        if (items.size() > 1) {
            QVERIFY(dialog.presetRow().combo->itemData(1, Qt::FontRole).value<QFont>().italic());
            QCOMPARE(dialog.presetRow().combo->itemData(1, Qt::ToolTipRole).toString(),
                     QString("Built-in preset"));
        }
    }

    void dustAndScratchesSetsItsValues() {
        std::unique_ptr<Filter> start = make("median");
        // Radius and roundness start away from the preset's 2 and 1, so the values checked below
        // can only come from the preset.
        start->setParameter(0, 7);
        start->setParameter(1, 0.3f);
        FilterDialog dialog(paintedDocument(), nullptr, std::move(start));
        dialog.presetRow().combo->setCurrentIndex(1);
        const std::vector<FilterParam> params = dialog.filter()->parameters();
        QCOMPARE(params[0].value, 2.0f);
        QCOMPARE(params[1].value, 1.0f);
        QCOMPARE(params[2].value, 24.0f);
        QVERIFY(!dialog.presetRow().deleteButton->isEnabled());
        // The controls show the new values.
        QCOMPARE(dialog.spinAt(2)->value(), 24.0);
    }

    void storedFileAppliesWhatMatches() {
        // Labels out of their places find their parameters; a label no parameter has, past
        // the end of the list, goes nowhere and the rest still arrive.
        const QString folder = filterPresetsDir();
        // Written by hand rather than through a save, which always stores the labels of the filter
        // it captured. The adjacent raw strings join into one JSON text.
        QVERIFY(presettest::writeAll(
            folder + "/odd.json",
            R"({"kind":"vesk_filter_preset","version":1,"name":"Odd","filter_id":"median","texture_path":"",)"
            R"("params":[{"label":"Threshold","value":40},{"label":"Radius","value":4},)"
            R"({"label":"Roundness","value":0.25},{"label":"Sparkle","value":0.5}]})"));
        std::unique_ptr<Filter> start = make("median");
        // Starts roundness at 0.6, so that 0.25 afterwards shows the stored value arrived.
        start->setParameter(1, 0.6f);
        FilterDialog dialog(paintedDocument(), nullptr, std::move(start));
        const ui::PresetRow& row = dialog.presetRow();
        row.combo->setCurrentIndex(row.combo->findText("Odd"));
        const std::vector<FilterParam> params = dialog.filter()->parameters();
        // Threshold comes first in the file but is parameter 2. Matching by position would have
        // put 40 into the radius.
        QCOMPARE(params[0].value, 4.0f);
        QCOMPARE(params[1].value, 0.25f);
        QCOMPARE(params[2].value, 40.0f);
        QCOMPARE(dialog.spinAt(0)->value(), 4.0);
        // A file placed in the folder by hand counts as a user preset and can be deleted like one.
        QVERIFY(row.deleteButton->isEnabled());
    }

    // A textured preset finds its texture in the dialog's library by the stored path's stem,
    // wherever the file lived when saved; the filter gets the library's asset and path.
    void texturedPresetTakesTheLibrarysTexture() {
        QTemporaryDir dir;
        TextureLibrary library{std::filesystem::path(dir.path().toStdString())};
        QImage grey(16, 16, QImage::Format_RGB32);
        grey.fill(qRgb(90, 90, 90));
        // The third argument is the stem the lookup depends on: paper matches the stored
        // /old/place/paper.vtex. A negative result means the texture was not added.
        QVERIFY(library.addTexture("Paper", makeTextureAsset(grey, false), "paper") >= 0);
        std::unique_ptr<Filter> source = make("texblur");
        // Only a path is set, with no texture behind it; the capture has to record the path all
        // the same.
        source->setTexture(nullptr, "/old/place/paper.vtex");
        const FilterPreset captured = FilterPreset::capture(*source, "Papery");
        QCOMPARE(captured.texturePath, std::string("/old/place/paper.vtex"));
        QVERIFY(!saveUserFilterPreset(captured).empty());

        // The dialog gets the library by pointer. The library is declared earlier in this function
        // and so outlives it.
        FilterDialog dialog(paintedDocument(), nullptr, make("texblur"), nullptr, &library);
        // No texture may be present at the start, otherwise its presence after the choice would
        // show nothing.
        QVERIFY(!dialog.filter()->texture());
        const ui::PresetRow& row = dialog.presetRow();
        row.combo->setCurrentIndex(row.combo->findText("Papery"));
        QVERIFY(dialog.filter()->texture());
        // The value 90 is the grey the library's image was filled with, which identifies the asset
        // as the library's.
        QCOMPARE(dialog.filter()->texture()->greyPixels.front(), uint8_t(90));
        QCOMPARE(dialog.filter()->texturePath(), library.pathFor(*library.find("paper")));
    }

    void unknownFilterIdWarns() {
        std::unique_ptr<Filter> median = make("median");
        QVERIFY(!saveUserFilterPreset(FilterPreset::capture(*median, "Mine")).empty());
        FilterDialog dialog(paintedDocument(), nullptr, make("median"));
        const ui::PresetRow& row = dialog.presetRow();
        const int item = row.combo->findText("Mine");
        // Rules out both -1 for a missing entry and 0 for no preset, because the index less one is
        // used on the preset list below.
        QVERIFY(item > 0);
        // The list holds only the current filter's presets; a filter id the registry lost is
        // put in by hand, as a preset of a filter a later version drops would arrive.
        FilterPreset& listed = const_cast<FilterPreset&>(dialog.presets()[size_t(item) - 1]);
        listed.filterId = "no-such-filter";
        // These labels are real median parameters, so applying the preset without checking its
        // filter id would change the values and be caught below.
        listed.params = {{"Radius", 9}, {"Threshold", 99}};
        const std::vector<FilterParam> before = dialog.filter()->parameters();
        row.combo->setCurrentIndex(item);
        QCOMPARE(answers_.boxes,
                 QStringList{"Preset|This preset references an unknown filter (no-such-filter)."});
        // The refused preset does not stay selected; the row returns to the entry for no preset.
        QCOMPARE(row.combo->currentIndex(), 0);
        const std::vector<FilterParam> after = dialog.filter()->parameters();
        for (size_t i = 0; i < before.size(); ++i)
            QCOMPARE(after[i].value, before[i].value);
    }

    void captureRoundTrips_data() {
        QTest::addColumn<QString>("id");
        // The rows come from the registry, so a filter added there is tested without a change
        // here.
        for (const FilterEntry& entry : kernelFilterRegistry())
            QTest::newRow(entry.id.toUtf8().constData()) << entry.id;
    }
    void captureRoundTrips() {
        QFETCH(QString, id);
        std::unique_ptr<Filter> source = make(id);
        // Move every parameter off its default, inside its range.
        const std::vector<FilterParam> defaults = source->parameters();
        // A number goes to 37 percent of its range, for example 37 in 0 to 100 or -0.26 in -1 to
        // 1. A choice goes to its last entry, index 3 of four.
        for (size_t i = 0; i < defaults.size(); ++i) {
            const FilterParam& p = defaults[i];
            const float other =
                p.choices.isEmpty() ? p.min + (p.max - p.min) * 0.37f : float(p.choices.size() - 1);
            source->setParameter(int32_t(i), other);
        }
        const FilterPreset preset = FilterPreset::capture(*source, "Round");
        QCOMPARE(preset.name, std::string("Round"));
        QCOMPARE(QString::fromStdString(preset.filterId), id);
        // A fresh capture is neither built-in nor tied to a file.
        QVERIFY(!preset.builtIn);
        QVERIFY(preset.filePath.isEmpty());
        // Read back from the source instead of reusing the numbers written, so a filter that
        // rounds or limits a value is compared with what it really holds.
        const std::vector<FilterParam> wanted = source->parameters();
        QCOMPARE(preset.params.size(), wanted.size());
        // The target is a new filter still at its defaults, so matching values must have come
        // through the preset.
        std::unique_ptr<Filter> target = make(id);
        target->restoreParameters(preset);
        const std::vector<FilterParam> got = target->parameters();
        for (size_t i = 0; i < wanted.size(); ++i) {
            // The capture keeps the filter's own parameter order, so entry i belongs to parameter
            // i.
            QCOMPARE(QString::fromStdString(preset.params[i].label), wanted[i].label);
            QCOMPARE(got[i].value, wanted[i].value);
        }
        // The preset has a texture path exactly when the filter uses textures and has a path set.
        QCOMPARE(preset.texturePath.empty(), !source->usesTexture() || source->texturePath().empty());
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestDialogPresets)
#include "test_dialog_presets.moc"
