// The ".abr" inspector on sets built byte by byte (and a few brush records made in memory):
// the header, the rows and their support levels, the check state and the import button, the
// property rows and the import summary, the debug box, the tip images, the stroke preview and
// its cache, and the property grid following the dialog's width.
#include "../library/abr_test_writer.h"
#include "brush/brush_preset.h"
#include "document/document_stats.h"
#include "library/abr_reader.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "ui/brushes/abr_inspector_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <cmath>
#include <map>
#include <memory>

using namespace vesk;
using namespace abrtest;

namespace {

// Repeatable grey values from 60 to 249: the first bytes are 60, 97, 134, and the seventh wraps to
// 92 because 222 % 190 is 32. No pixel is zero, so the whole tip carries paint.
Bytes greyTip(int w, int h) {
    Bytes b(size_t(w) * size_t(h));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(60 + (i * 37) % 190);
    return b;
}

// Builds one descriptor entry. tipItems go inside the "Brsh" tip object and more goes beside it,
// so a texture belongs in more and a diameter in tipItems. The class name comes last because the
// sampled tip is the default; tests pass odd names there to reach the unsupported cases.
Bytes tipEntry(const std::u16string& name, const std::vector<Bytes>& tipItems,
               const std::vector<Bytes>& more = {}, const std::string& tipClass = "sampledBrush") {
    std::vector<Bytes> items{text("Nm  ", name), objItem("Brsh", object(tipClass, tipItems))};
    items.insert(items.end(), more.begin(), more.end());
    return object("brushPreset", items);
}

// A sectioned set: one 7 x 5 bitmap "t" (or the given ones) in its "samp" section and the
// descriptor entries. The reader keeps the entries only when one of them is tied to a bitmap
// or is a computed tip.
Bytes sectionedSet(uint32_t version, uint32_t sub, const std::vector<Bytes>& entries,
                   const std::vector<Bytes>& bitmaps = {}) {
    // An empty bitmap list means the default bitmap "t" and not an empty section, so this helper
    // cannot make a set without bitmaps. The bitmap records are written for sub-version 2, which
    // is why the sub-version 1 case in headerNamesTheSet_data() assembles its file by hand.
    const Bytes samp =
        bitmaps.empty() ? sampData({sampBrush(2, "t", 7, 5, 8, greyTip(7, 5), false)}) : sampData(bitmaps);
    return cat({header(version, sub), block("samp", samp), block("desc", descData(brushList(entries)))});
}

// Uses the id "t", so it matches a bitmap only when sectionedSet() is called with its default
// bitmap.
Bytes sampledEntry(const std::u16string& name) {
    return tipEntry(name, {text("sampledData", u"t")});
}

// A computed tip needs no bitmap, and one such entry is enough for the reader to keep the
// descriptor. Sets that hold otherwise unsupported tips add one for that reason.
Bytes roundEntry(const std::u16string& name, const std::vector<Bytes>& more = {}) {
    return tipEntry(name, {doub("Dmtr", 30), doub("Hrdn", 60)}, more, "computedBrush");
}

// A texture whose pattern the file does not hold.
Bytes missingTexture(const std::u16string& patternName) {
    // The id "nope" matches nothing, since sectionedSet() writes no pattern section. The name is
    // still in the descriptor, so the inspector can show it while reporting the pattern as absent.
    return objItem("Txtr", object("Ptrn", {text("Nm  ", patternName), text("Idnt", u"nope")}));
}

// Copies the bytes with their length, since set data contains zeros. The data tables use
// QByteArray columns because Qt already knows that type, which spares them a metatype declaration
// for Bytes.
QByteArray qb(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// Finds a button by its exact caption, or returns null when there is none. Callers click the
// result directly, so a changed caption shows up as a crash and not as a failed comparison.
QPushButton* button(QWidget* parent, const QString& text) {
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Recognises the header by how its text begins, so the full text can then be compared by the
// caller.
QLabel* headerLabel(QWidget* dialog) {
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral(".abr brush set")))
            return l;
    return nullptr;
}

// The value label beside a property's caption in the grid.
QLabel* valueLabel(const AbrInspectorDialog& dialog, const QString& label) {
    // Searches the grid for the caption with its colon, then takes the item one column to the
    // right in the same row. This works for any number of caption and value pairs side by side, so
    // the tests do not depend on the dialog's width. Returns null when the caption is absent.
    QGridLayout* grid = dialog.propertiesGrid();
    for (int i = 0; i < grid->count(); ++i) {
        auto* caption = qobject_cast<QLabel*>(grid->itemAt(i)->widget());
        if (!caption || caption->text() != label + QLatin1Char(':'))
            continue;
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        QLayoutItem* value = grid->itemAtPosition(row, column + 1);
        return value ? qobject_cast<QLabel*>(value->widget()) : nullptr;
    }
    return nullptr;
}

// Runs text through Qt's own HTML parser to get what a reader would see. Escaped text comes back
// with its angle brackets, while real tags vanish, so the two can be told apart.
QString plainTextOf(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// Rows of an image that hold a pixel other than the preview's backdrop.
std::pair<int, int> drawnRows(const QImage& image) {
    // Both results stay -1 when nothing was drawn. Otherwise they are inclusive, so the drawn
    // height is bottom - top + 1. A row counts as soon as one pixel differs from the backdrop, and
    // the rest of that row is skipped.
    int top = -1, bottom = -1;
    const QRgb backdrop = qRgb(0x1a, 0x1a, 0x1a);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != backdrop) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

// The brightest pixel within radius of (x, y).
int brightestNear(const QImage& image, int cx, int cy, int radius) {
    // The area searched is a square and not a disc: radius 3 looks at 7 x 7 pixels. Positions
    // outside the image are skipped, and 0 is returned when none lies inside. The slack lets a
    // test tolerate a stroke that is a pixel or two off the computed path.
    int best = 0;
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (image.rect().contains(x, y))
                best = std::max(best, qGray(image.pixel(x, y)));
    return best;
}

// Makes a set without going through the reader, so a brush can combine fields freely. ok has to be
// set by hand, and the brushes are moved in, so the argument is spent afterwards.
AbrBrushSet memorySet(std::vector<AbrBrush> brushes) {
    AbrBrushSet set;
    set.ok = true;
    set.version = 6;
    set.subVersion = 2;
    set.path = "memory.abr";
    set.brushes = std::move(brushes);
    return set;
}

// A usable round tip with few settings. fromDescriptor is not set here; the tests that need a
// brush described by a descriptor set it themselves, as it changes what the summary lists.
AbrBrush computed(int diameter, int hardness = 100) {
    AbrBrush b;
    b.name = "Round";
    b.sampled = 0;
    b.diameter = diameter;
    b.hardness = hardness;
    b.spacing = 10;
    b.tipUsable = true;
    return b;
}

} // namespace

// The sets are built once in initTestCase() and looked up by name in the tests, so each test opens
// a dialog of its own on shared data. Tests must leave the sets unchanged; those that need a
// variant build a local one with memorySet().
class TestAbrInspector : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<QTemporaryDir> dir_;
    // Sets by name; a dialog holds its set by reference, so they live as long as the test.
    std::map<QString, AbrBrushSet> sets_;

    // Writes the bytes to disk and reads them back, so the tests see what the real reader makes of
    // them. Names may repeat: "Old.abr" is written twice, and each version is read before the next
    // replaces it.
    AbrBrushSet read(const Bytes& bytes, const QString& name) {
        const QString path = dir_->filePath(name);
        if (!writeFile(path, bytes))
            qFatal("could not write the test set");
        return AbrReader::open(path.toStdString());
    }

    // An unknown name ends the run at once. Indexing the map would quietly add an empty set
    // instead, and a mistyped name would look like a fault in the dialog. The reference stays
    // valid because a std::map does not move its elements when others are added.
    const AbrBrushSet& set(const QString& kind) {
        const auto it = sets_.find(kind);
        if (it == sets_.end())
            qFatal("no set %s", qPrintable(kind));
        return it->second;
    }

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        home_ = std::make_unique<test::ScopedHome>();
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());

        // Five brushes, one per kind of row, and the tests address them by position: 0 is sampled,
        // 1 round, 2 round with an absent pattern, 3 bristle and 4 unusable. Inserting a brush
        // anywhere but at the end shifts those rows.
        sets_["mixed"] =
            read(sectionedSet(6, 2,
                              {sampledEntry(u"Sampled"), roundEntry(u"Round"),
                               roundEntry(u"Grainy", {doub("useTexture", 1), missingTexture(u"Paper")}),
                               tipEntry(u"Bristle", {doub("Dmtr", 25), doub("bristles", 3)}, {}, "dBrush"),
                               tipEntry(u"Odd", {doub("Hrdn", 1)}, {}, "oddTip")}),
                 "Mixed.abr");
        // A tip of an unsupported depth is tied but unusable.
        sets_["unusable"] = read(sectionedSet(6, 2,
                                              {tipEntry(u"Odd", {doub("Hrdn", 1)}, {}, "oddTip"),
                                               tipEntry(u"Deep", {text("sampledData", u"deep")})},
                                              {sampBrush(2, "deep", 2, 2, 12, Bytes(6, 1), false)}),
                                 "Unusable.abr");
        // The numbers come back in propertyValues_data(): 40 is shown as the diameter, 80 as the
        // roundness and 70 as the hardness.
        sets_["v1 round"] = read(cat({oldHeader(1, 1), oldComputed(30, 40, 80, 0, 70)}), "Old.abr");
        // The 7 x 5 size and the depth of 8 are what the "Dimensions" and "Bit depth" rows expect.
        // This old format has no descriptor, which gives the short form of the summary.
        sets_["v1 sampled"] =
            read(cat({oldHeader(1, 1), oldSampled(1, 25, 7, 5, 8, greyTip(7, 5), false)}), "Old.abr");
        sets_["missing pattern"] = read(
            sectionedSet(6, 2, {roundEntry(u"Grainy", {doub("useTexture", 1), missingTexture(u"Paper")})}),
            "Tex.abr");
        // Names and classes a crafted file could carry: shown as text, never as markup.
        sets_["crafted simulated"] =
            read(sectionedSet(6, 2,
                              {tipEntry(u"Crafted", {doub("physics", 1)},
                                        {doub("useTexture", 1), missingTexture(u"<img src='/tmp/x.png'>")},
                                        "<b>x</b>"),
                               roundEntry(u"Plain")}),
                 "Crafted.abr");
        // Has the same markup as its class name, but without the "physics" key in its tip the
        // brush is refused and not imported as a simulated one. The two sets therefore put the
        // class name into different texts: a note in one case, the reason for refusal in the
        // other. The plain round brush keeps the reader from dropping the entries.
        sets_["crafted unusable"] =
            read(sectionedSet(
                     6, 2, {tipEntry(u"Crafted", {doub("Hrdn", 1)}, {}, "<b>x</b>"), roundEntry(u"Plain")}),
                 "Crafted.abr");

        // One brush with nearly everything switched on, so that a single dialog can check many
        // property rows and the longest summary.
        AbrBrush dyn;
        dyn.name = "Dynamic";
        dyn.width = dyn.height = 4;
        // The data must hold width times height bytes, here 4 x 4 = 16, to match the size set just
        // before.
        dyn.tipData = std::make_shared<const std::vector<uint8_t>>(greyTip(4, 4));
        dyn.tipUsable = true;
        dyn.fromDescriptor = true;
        dyn.mixer = true;
        dyn.hasColours = true;
        dyn.foreground = {1.0f, 0.5f, 0.0f};
        dyn.flipX = dyn.flipY = true;
        dyn.scatterOn = true;
        dyn.scatter = 1.5f;
        dyn.count = 2;
        dyn.sizePressure = dyn.flowPressure = true;
        dyn.angleControl = 2;
        dyn.hasSizeJitter = true;
        // The fractions are chosen to show rounding: 12.6 is displayed as 13% and the texture
        // brightness of -12.4 as -12.
        dyn.sizeJitter = 12.6f;
        dyn.hasOpacityMinimum = true;
        dyn.textured = true;
        dyn.patternName = "Canvas";
        dyn.textureBrightness = -12.4f;
        dyn.textureBlendKey = "Mltp";
        dyn.dualOn = dyn.dualSampled = true;
        dyn.dualWidth = 9;
        dyn.dualHeight = 4;
        dyn.dualScatter = 0.5f;
        dyn.dualCount = 3;
        // Contains a tag on purpose, so debugBoxShowsOnlyWithDebugText() can check that it is
        // displayed literally.
        dyn.debugText = "<i>raw</i> = 1\n";
        // Copied after the other fields are filled in, so it differs from the first brush in name
        // and vertical flip alone. A value that changes on selecting it must therefore come from
        // this row.
        AbrBrush flipX = dyn;
        flipX.name = "Flip X";
        flipX.flipY = false;
        AbrBrush plain = computed(12);
        plain.name = "Plain";
        // Pen pressure on size and nothing else, to pin down that the summary does not list this
        // as "pen pressure".
        AbrBrush sizeOnly = plain;
        sizeOnly.fromDescriptor = true;
        sizeOnly.sizePressure = true;
        sets_["dynamics"] = memorySet({dyn, flipX});
        sets_["plain"] = memorySet({plain});
        sets_["size pressure"] = memorySet({sizeOnly});

        // Addressed by index in the preview tests: 0 is far above the preview's 63 px limit, 1 is
        // below its minimum, 2 has an ordinary size and 3 equals it but for the saved colour.
        AbrBrush big = computed(500);
        AbrBrush tiny = computed(1);
        AbrBrush mid = computed(12);
        AbrBrush orange = computed(12);
        orange.hasColours = true;
        orange.foreground = {1.0f, 0.5f, 0.0f};
        sets_["preview"] = memorySet({big, tiny, mid, orange});
    }

    void headerNamesTheSet_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("header");
        const Bytes one = sampledEntry(u"A");
        QTest::newRow("v6 sub 2, one")
            << qb(sectionedSet(6, 2, {one})) << ".abr brush set - version 6 (sub-version 2), 1 brush";
        // Guards the plural: one brush reads "1 brush", two read "2 brushes".
        QTest::newRow("v6 sub 2, two") << qb(sectionedSet(6, 2, {one, roundEntry(u"B")}))
                                       << ".abr brush set - version 6 (sub-version 2), 2 brushes";
        // Written out in full because both the header and the bitmap record have to use
        // sub-version 1, and sectionedSet() writes its default bitmap for sub-version 2.
        QTest::newRow("v10 sub 1")
            << qb(cat({header(10, 1),
                       block("samp", sampData({sampBrush(1, "t", 2, 2, 8, greyTip(2, 2), false)})),
                       block("desc", descData(brushList({one})))}))
            << ".abr brush set - version 10 (sub-version 1), 1 brush";
        // The file carries sub-version 2 here too, yet the header must leave it out. Among these
        // rows it is shown for versions 6 and 10.
        QTest::newRow("v7") << qb(sectionedSet(7, 2, {one})) << ".abr brush set - version 7, 1 brush";
        QTest::newRow("v1") << qb(cat({oldHeader(1, 1), oldComputed(30, 40, 80, 0, 70)}))
                            << ".abr brush set - version 1, 1 brush";
        QTest::newRow("v2") << qb(cat({oldHeader(2, 2),
                                       oldSampled(2, 25, 2, 2, 8, greyTip(2, 2), false, u"One"),
                                       oldSampled(2, 25, 3, 3, 8, greyTip(3, 3), true, u"Two")}))
                            << ".abr brush set - version 2, 2 brushes";
    }

    void headerNamesTheSet() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, header);
        // Kept in a local variable declared before the dialog, because the dialog refers to the
        // set and must be destroyed first.
        const AbrBrushSet s = read(Bytes(bytes.begin(), bytes.end()), QStringLiteral("Set.abr"));
        QVERIFY2(s.ok, s.error.c_str());
        AbrInspectorDialog dialog(s, dir_->filePath("Set.abr"));
        QLabel* label = headerLabel(&dialog);
        QVERIFY(label);
        QCOMPARE(label->text(), header);
        QCOMPARE(dialog.brushList()->count(), int(s.brushes.size()));
    }

    void titleAndGroupComeFromTheFileName_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("group");
        QTest::newRow("one dot") << "Inks.abr"
                                 << "Inks";
        // The proposed group ends at the first dot, not the last, so "Soft.Inks.abr" gives "Soft"
        // and not "Soft.Inks".
        QTest::newRow("two dots") << "Soft.Inks.abr"
                                  << "Soft";
        QTest::newRow("capitals") << "SET.ABR"
                                  << "SET";
    }

    void titleAndGroupComeFromTheFileName() {
        QFETCH(QString, file);
        QFETCH(QString, group);
        // The path does not exist and need not: the set is already in memory, and the path serves
        // here for the title and the proposed group name.
        AbrInspectorDialog dialog(set("plain"), QStringLiteral("/some/folder/") + file);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Brushes - ") + file);
        QCOMPARE(dialog.groupEdit()->text(), group);
        QCOMPARE(dialog.size(), QSize(1240, 760));
        QVERIFY(dialog.importButton()->isDefault());
    }

    // The tool tip column is empty for rows that can be imported; only the refused brush explains
    // itself there. "Grainy" counts one difference because its pattern is not in the file.
    void rowsShowTheSupportLevel_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("sampled") << 0 << "Sampled  (7x5)"
                                 << "Full" << true << "";
        QTest::newRow("round") << 1 << "Round  (round)"
                               << "Round tip" << true << "";
        QTest::newRow("round with notes") << 2 << "Grainy  (round)  - 1 difference"
                                          << "Partial" << true << "";
        QTest::newRow("bristle") << 3 << "Bristle  (bristle)"
                                 << "Not supported yet" << true << "";
        QTest::newRow("unusable") << 4 << "Odd  - cannot import"
                                  << "Not supported yet" << false << "unsupported tip type 'oddTip'";
    }

    void rowsShowTheSupportLevel() {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(bool, checkable);
        QFETCH(QString, toolTip);
        const AbrBrushSet& s = set("mixed");
        QCOMPARE(s.brushes.size(), size_t(5));
        AbrInspectorDialog dialog(s, QStringLiteral("Mixed.abr"));
        const QListWidgetItem* item = dialog.brushList()->item(row);
        QCOMPARE(item->text(), text);
        // The stored number is the brush's index in the set, which ties a row back to its brush.
        QCOMPARE(item->data(Qt::UserRole).toInt(), row);
        const AbrSupportLevel level = abrSupportLevel(s.brushes[size_t(row)]);
        QCOMPARE(abrSupportCaption(level), caption);
        QCOMPARE(item->background().color(), abrSupportColour(level));
        QCOMPARE(item->toolTip(), toolTip);
        QCOMPARE(bool(item->flags() & Qt::ItemIsUserCheckable), checkable);
        if (checkable) {
            QCOMPARE(item->checkState(), Qt::Checked);
        } else {
            // Enabled is the only flag left, so the row can be neither selected nor checked. It
            // stays enabled so that its tool tip can still give the reason.
            QCOMPARE(item->flags(), Qt::ItemFlags(Qt::ItemIsEnabled));
            QCOMPARE(item->foreground().color(), QColor(QStringLiteral("#888")));
        }
        QVERIFY(!item->icon().isNull());
    }

    void legendMatchesTheLevels() {
        QCOMPARE(abrSupportColour(AbrSupportLevel::Full).name(), QStringLiteral("#264a28"));
        QCOMPARE(abrSupportColour(AbrSupportLevel::RoundTip).name(), QStringLiteral("#1c3422"));
        QCOMPARE(abrSupportColour(AbrSupportLevel::Partial).name(), QStringLiteral("#523a16"));
        QCOMPARE(abrSupportColour(AbrSupportLevel::NotSupported).name(), QStringLiteral("#542222"));
        AbrInspectorDialog dialog(set("plain"), QStringLiteral("Plain.abr"));
        // The swatches are found by the end of their style sheet, which the other labels do not
        // share. Comparing the whole list checks their number and order too: full, round tip,
        // partial, not supported.
        QStringList swatches;
        for (const QLabel* l : dialog.findChildren<QLabel*>())
            if (l->styleSheet().endsWith(QStringLiteral("border: 1px solid #555;")))
                swatches << l->styleSheet();
        QCOMPARE(swatches,
                 (QStringList{QStringLiteral("background-color: #264a28; border: 1px solid #555;"),
                              QStringLiteral("background-color: #1c3422; border: 1px solid #555;"),
                              QStringLiteral("background-color: #523a16; border: 1px solid #555;"),
                              QStringLiteral("background-color: #542222; border: 1px solid #555;")}));
    }

    void checksDriveTheImportButton() {
        AbrInspectorDialog dialog(set("mixed"), QStringLiteral("Mixed.abr"));
        // Brushes start out checked wherever they can be, including the bristle tip at row 3,
        // which imports although it cannot paint yet. Row 4 is absent because it is unusable.
        QCOMPARE(dialog.checkedIndices(), (std::vector<int32_t>{0, 1, 2, 3}));
        QVERIFY(dialog.importButton()->isEnabled());

        button(&dialog, QStringLiteral("Select None"))->click();
        QVERIFY(dialog.checkedIndices().empty());
        QVERIFY(!dialog.importButton()->isEnabled());

        // Changed through the item and not through a button, so the dialog has to react to a check
        // made by hand as well.
        dialog.brushList()->item(2)->setCheckState(Qt::Checked);
        QCOMPARE(dialog.checkedIndices(), std::vector<int32_t>{2});
        QVERIFY(dialog.importButton()->isEnabled());

        button(&dialog, QStringLiteral("Select All"))->click();
        QCOMPARE(dialog.checkedIndices(), (std::vector<int32_t>{0, 1, 2, 3}));
        // The row that cannot be imported took no check state.
        QCOMPARE(dialog.brushList()->item(4)->data(Qt::CheckStateRole), QVariant());
    }

    void aSetWithNothingUsableCannotBeImported() {
        AbrInspectorDialog dialog(set("unusable"), QStringLiteral("Unusable.abr"));
        QCOMPARE(dialog.brushList()->count(), 2);
        QVERIFY(dialog.checkedIndices().empty());
        QVERIFY(!dialog.importButton()->isEnabled());
        // With no row to check, Select All must leave the button disabled; enabling it
        // unconditionally would allow an import of nothing.
        button(&dialog, QStringLiteral("Select All"))->click();
        QVERIFY(dialog.checkedIndices().empty());
        QVERIFY(!dialog.importButton()->isEnabled());
        QCOMPARE(dialog.brushList()->item(1)->toolTip(), QStringLiteral("unsupported bit depth 12"));
    }

    void buttonsAnswerTheDialog_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::newRow("import") << "Import Selected" << int(QDialog::Accepted);
        QTest::newRow("cancel") << "Cancel" << int(QDialog::Rejected);
    }

    void buttonsAnswerTheDialog() {
        QFETCH(QString, text);
        QFETCH(int, result);
        AbrInspectorDialog dialog(set("mixed"), QStringLiteral("Mixed.abr"));
        // Queued before exec() and run by the dialog's own event loop, since exec() does not
        // return until the dialog is closed. Clicking earlier would not set the result that exec()
        // reports.
        QTimer::singleShot(0, &dialog, [&] { QTest::mouseClick(button(&dialog, text), Qt::LeftButton); });
        QCOMPARE(dialog.exec(), result);
    }

    void propertyRowsInOrder() {
        // Lists the 50 labels in display order. propertyGridFollowsTheWidth() relies on that
        // number and on "Both axes" being at index 31, so adding or moving a row means adjusting
        // that test as well.
        const QStringList expected{"Type",
                                   "Tip class",
                                   "Dimensions",
                                   "Diameter",
                                   "Spacing",
                                   "Roundness",
                                   "Angle",
                                   "Hardness",
                                   "Flip",
                                   "Min size",
                                   "Rotation",
                                   "Pen pressure",
                                   "Build up",
                                   "Wet edges",
                                   "Noise",
                                   "Size jitter",
                                   "Angle jitter",
                                   "Roundness jitter",
                                   "Roundness min",
                                   "Opacity min",
                                   "Opacity jitter",
                                   "Flow min",
                                   "Flow jitter",
                                   "Hue jitter",
                                   "Saturation jitter",
                                   "Brightness jitter",
                                   "FG/BG jitter",
                                   "Saturation",
                                   "Colour per tip",
                                   "Palette",
                                   "Scatter",
                                   "Both axes",
                                   "Count jitter",
                                   "Texture",
                                   "Texture scale",
                                   "Texture depth",
                                   "Texture bright",
                                   "Texture contrast",
                                   "Texture invert",
                                   "Texture each tip",
                                   "Texture mode",
                                   "Dual brush",
                                   "Dual size",
                                   "Dual spacing",
                                   "Dual scatter",
                                   "Dual count",
                                   "Dual mode",
                                   "Anti-alias",
                                   "Bit depth",
                                   "Mixer brush"};
        AbrInspectorDialog dialog(set("dynamics"), QStringLiteral("Dyn.abr"));
        QStringList labels;
        for (const auto& [label, value] : dialog.properties())
            labels << label;
        QCOMPARE(labels, expected);
    }

    void propertyValues_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        // Builds the row's name from set and label, so a failure reads like "plain: Flip". The C
        // strings are converted to QString by the test data stream, as the columns are declared
        // with that type.
        const auto row = [](const char* kind, const char* label, const char* value) {
            QTest::addRow("%s: %s", kind, label) << kind << label << value;
        };
        row("v1 round", "Type", "Round (parametric)");
        row("v1 round", "Tip class", "-");
        row("v1 round", "Dimensions", "-");
        row("v1 round", "Diameter", "40 px");
        row("v1 round", "Hardness", "70%");
        row("v1 round", "Roundness", "80%");
        row("v1 round", "Anti-alias", "-");
        row("v1 round", "Bit depth", "-");
        row("v1 sampled", "Type", "Sampled bitmap");
        row("v1 sampled", "Dimensions", "7 x 5 px");
        row("v1 sampled", "Diameter", "-");
        row("v1 sampled", "Hardness", "- (bitmap)");
        row("v1 sampled", "Angle", "-");
        row("v1 sampled", "Bit depth", "8-bit");
        row("dynamics", "Type", "Sampled bitmap (mixer brush)");
        // The saved colour is 1.0, 0.5, 0.0; the middle part is 0.5 x 255 = 127.5, which rounds up
        // to 128.
        row("dynamics", "Palette", "fg 255,128,0");
        row("dynamics", "Flip", "XY");
        // Scatter is stored as a fraction, so 1.5 is shown as 150%. The count is appended to the
        // same value.
        row("dynamics", "Scatter", "150%, count 2");
        row("dynamics", "Pen pressure", "size, flow");
        row("dynamics", "Rotation", "Stroke direction");
        row("dynamics", "Size jitter", "13%");
        row("dynamics", "Texture", "Canvas");
        row("dynamics", "Texture bright", "-12");
        row("dynamics", "Texture mode", "Mltp");
        row("dynamics", "Dual brush", "sampled 9 x 4");
        row("dynamics", "Dual scatter", "50%");
        row("dynamics", "Dual count", "3");
        row("dynamics", "Mixer brush", "Yes");
        // A feature that is off still has its row, with a dash as the value, so the list of rows
        // stays the same whichever brush is selected.
        row("plain", "Flip", "-");
        row("plain", "Palette", "-");
        row("plain", "Scatter", "-");
        row("plain", "Pen pressure", "-");
        row("plain", "Rotation", "-");
        row("plain", "Texture", "-");
        row("plain", "Texture scale", "-");
        row("plain", "Dual brush", "-");
        row("plain", "Dual count", "-");
        row("mixed", "Type", "Sampled bitmap");
        // The name is shown even though the pattern itself is absent; the summary is where its
        // absence is reported. Scale and depth were not given and appear as 100%.
        row("missing pattern", "Texture", "Paper");
        row("missing pattern", "Texture scale", "100%");
        row("missing pattern", "Texture depth", "100%");
        row("crafted simulated", "Type", "Unsupported tip");
        row("crafted simulated", "Tip class", "<b>x</b>");
        row("crafted simulated", "Texture", "<img src='/tmp/x.png'>");
    }

    void propertyValues() {
        QFETCH(QString, kind);
        QFETCH(QString, label);
        QFETCH(QString, value);
        AbrInspectorDialog dialog(set(kind), QStringLiteral("Set.abr"));
        // Reads the label in the grid and not the dialog's list of properties, so it checks what
        // is really displayed, including the text format.
        QLabel* shown = valueLabel(dialog, label);
        QVERIFY(shown);
        QCOMPARE(shown->text(), value);
        // File text in a value never turns into markup.
        QCOMPARE(shown->textFormat(), Qt::PlainText);
    }

    void aSecondRowShowsItsOwnValues() {
        AbrInspectorDialog dialog(set("dynamics"), QStringLiteral("Dyn.abr"));
        dialog.brushList()->setCurrentRow(1);
        QCOMPARE(valueLabel(dialog, QStringLiteral("Flip"))->text(), QStringLiteral("X"));
        // An index outside the set leaves the shown brush alone.
        dialog.showBrushDetails(2);
        // With two brushes the valid indices are 0 and 1, so 2 is the first one past the end and
        // -1 the first one below. QListWidget reports -1 when no row is current, so this value can
        // occur in use.
        dialog.showBrushDetails(-1);
        QCOMPARE(valueLabel(dialog, QStringLiteral("Flip"))->text(), QStringLiteral("X"));
        QCOMPARE(dialog.properties().size(), size_t(50));
    }

    void bristleTipDetails() {
        AbrInspectorDialog dialog(set("mixed"), QStringLiteral("Mixed.abr"));
        dialog.brushList()->setCurrentRow(3);
        QCOMPARE(valueLabel(dialog, QStringLiteral("Type"))->text(),
                 QStringLiteral("Bristle tip (simulated)"));
        // The preview label either shows a stroke or explains why there is none, and then its
        // pixmap must be null.
        QCOMPARE(dialog.previewLabel()->text(),
                 QStringLiteral("This tip is simulated - it imports, but it can't be used..yet!"));
        QVERIFY(dialog.previewLabel()->pixmap().isNull());
        QVERIFY(
            dialog.previewLabel()->styleSheet().contains(QStringLiteral("color: #888; font-size: 11px;")));
        // The expected text is written with plain quotes, which are then turned into &quot;, the
        // form they have after escaping. This touches the note alone, because the style attributes
        // use single quotes.
        QCOMPARE(dialog.summaryLabel()->text(),
                 QStringLiteral(
                     "<span style='color:#d6b34a'>Imported with its settings, but this tip is simulated: "
                     "the brush won't be usable yet.</span><br><span style='color:#d6b34a'>Notes:<br>"
                     "&nbsp;&nbsp;- \"bristle tip\" - the bristles are simulated, which we don't support, "
                     "but importing it will allow for that when we do support it</span>")
                     .replace(QLatin1Char('"'), QStringLiteral("&quot;")));
        // Its null preview is kept, like any other.
        QVERIFY(dialog.previewCache().count(3));
        // An entry is kept even without an image, so selecting this brush again need not try to
        // render it. Presence is checked before at(), which would throw for an absent key.
        QVERIFY(dialog.previewCache().at(3).isNull());
    }

    void summary_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("summary");
        QTest::newRow("round without descriptor")
            << "v1 round"
            << "<span style='color:#6cc06c'>Imported as a round tip: size, hardness, spacing.</span>";
        QTest::newRow("sampled without descriptor")
            << "v1 sampled"
            << "<span style='color:#6cc06c'>Imported: brush tip shape + spacing.</span>";
        // Texture is listed among the differences and not among the imported parts, as a pattern
        // that is absent cannot be brought over.
        QTest::newRow("missing pattern lists no texture")
            << "missing pattern"
            << "<span style='color:#6cc06c'>Imported: round tip, name, spacing, size, hardness, angle.</span>"
               "<br><span style='color:#d6b34a'>Not an exact match:<br>&nbsp;&nbsp;- texture pattern is not "
               "in this "
               "file</span>";
        // A sampled tip lists no hardness, and the parts appear in a fixed order. This brush has
        // pressure on flow as well as on size, which is what sets it apart from the "size pressure
        // alone" row.
        QTest::newRow("every part")
            << "dynamics"
            << "<span style='color:#6cc06c'>Imported: tip shape, name, spacing, size, angle, rotation, "
               "scatter, "
               "texture, mixer blending, pen pressure, transfer, shape jitter.</span>";
        QTest::newRow("size pressure alone") << "size pressure"
                                             << "<span style='color:#6cc06c'>Imported: round tip, name, "
                                                "spacing, size, hardness, angle.</span>";
        QTest::newRow("cannot import, escaped")
            << "crafted unusable"
            << "<span style='color:#d66'>Cannot import: unsupported tip type '&lt;b&gt;x&lt;/b&gt;'</span>";
    }

    void summary() {
        QFETCH(QString, kind);
        QFETCH(QString, summary);
        AbrInspectorDialog dialog(set(kind), QStringLiteral("Set.abr"));
        QCOMPARE(dialog.summaryLabel()->text(), summary);
        // The label has to be rich text for its colours, so text from the file must be escaped
        // before it goes in. The property values use plain text instead.
        QCOMPARE(dialog.summaryLabel()->textFormat(), Qt::RichText);
    }

    // A note made of the file's own class name reads as the characters it holds.
    void fileTextInTheSummaryStaysText() {
        AbrInspectorDialog dialog(set("crafted simulated"), QStringLiteral("Crafted.abr"));
        // Checks both sides of the escaping: the parsed text must show the tag as characters, and
        // the raw text must not contain it as a tag. Unescaped, the name would be parsed away to a
        // bare "x".
        const QString shown = plainTextOf(dialog.summaryLabel()->text());
        QVERIFY2(shown.contains(QStringLiteral("tip type '<b>x</b>' is simulated")), qPrintable(shown));
        QVERIFY(!dialog.summaryLabel()->text().contains(QStringLiteral("<b>")));
        // The refused brush takes another path to the summary, through the error reason, so its
        // escaping is checked separately.
        AbrInspectorDialog refused(set("crafted unusable"), QStringLiteral("Crafted.abr"));
        QVERIFY(plainTextOf(refused.summaryLabel()->text())
                    .contains(QStringLiteral("Cannot import: unsupported tip type '<b>x</b>'")));
        // The row's tool tip, which Qt reads as markup when it looks like some.
        QCOMPARE(plainTextOf(refused.brushList()->item(0)->toolTip()),
                 QStringLiteral("unsupported tip type '<b>x</b>'"));
    }

    void setNotesAreShownAsText() {
        AbrBrushSet s = memorySet({computed(12)});
        s.notes = {"first <a href='x'>link</a>", "second"};
        AbrInspectorDialog dialog(s, QStringLiteral("Notes.abr"));
        QLabel* notes = nullptr;
        // Finds the label by its first words, with the dash the dialog puts before a note. The
        // notes share one label, joined by line breaks.
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("- first")))
                notes = l;
        QVERIFY(notes);
        QCOMPARE(notes->text(), QStringLiteral("- first <a href='x'>link</a>\n- second"));
        QCOMPARE(notes->textFormat(), Qt::PlainText);
    }

    void debugBoxShowsOnlyWithDebugText() {
        // Puts a brush with debug text beside one without, so that moving between the rows has to
        // show and hide the box.
        AbrBrushSet s = memorySet({set("dynamics").brushes[0], computed(12)});
        AbrInspectorDialog dialog(s, QStringLiteral("Dbg.abr"));
        // isVisibleTo() tells whether the box would appear once the dialog is shown. isVisible()
        // would be false here in both cases, because the dialog is never shown.
        QVERIFY(dialog.debugBox()->isVisibleTo(&dialog));
        QCOMPARE(dialog.debugLabel()->text(),
                 QStringLiteral("debug - raw dynamics descriptors:\n<i>raw</i> = 1\n"));
        QCOMPARE(dialog.debugLabel()->textFormat(), Qt::PlainText);
        dialog.brushList()->setCurrentRow(1);
        QVERIFY(!dialog.debugBox()->isVisibleTo(&dialog));
        QVERIFY(dialog.debugLabel()->text().isEmpty());
    }

    void tipImages() {
        AbrBrush sampled;
        sampled.width = 4;
        sampled.height = 2;
        sampled.tipData = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>(8, 255));
        // The tip keeps its proportions: 4 x 2 enlarged to fit 200 becomes 200 x 100, and a value
        // of 255 is drawn as white.
        const QImage wide = abrSampledTipPixmap(sampled, 200).toImage();
        QCOMPARE(wide.size(), QSize(200, 100));
        QCOMPARE(wide.pixel(100, 50), qRgb(255, 255, 255));

        AbrBrush empty;
        QVERIFY(abrSampledTipPixmap(empty, 48).isNull());
        // A brush without tip data still gets a list icon, a plain 48 x 48 placeholder, so the
        // rows stay aligned and none is left without an icon.
        const QImage icon = abrListIcon(empty).toImage();
        QCOMPARE(icon.size(), QSize(48, 48));
        QCOMPARE(icon.pixel(24, 24), QColor(QStringLiteral("#333")).rgb());

        // A flat ellipse lies across; turned by 90 degrees it stands up.
        AbrBrush flat = computed(10, 100);
        // At 40% roundness a tip at most 100 px in half-length is at most 40 px in half-height.
        // The pixel 70 px to the right of the centre is therefore inside and the one 60 px above
        // it outside, and a quarter turn swaps the two.
        flat.roundness = 40;
        const QImage across = abrRoundTipPixmap(flat, 200).toImage();
        QCOMPARE(across.pixel(0, 0), qRgb(0x1a, 0x1a, 0x1a));
        QCOMPARE(qGray(across.pixel(100, 100)), 255);
        QVERIFY(qGray(across.pixel(170, 100)) > 200);
        QCOMPARE(across.pixel(100, 40), qRgb(0x1a, 0x1a, 0x1a));
        flat.angle = 90;
        const QImage upright = abrRoundTipPixmap(flat, 200).toImage();
        QVERIFY(qGray(upright.pixel(100, 40)) > 200);
        QCOMPARE(upright.pixel(170, 100), qRgb(0x1a, 0x1a, 0x1a));
        // Hardness keeps the rim bright; a soft tip fades toward it.
        AbrBrush soft = computed(10, 0);
        const int hardRim = qGray(abrRoundTipPixmap(computed(10, 100), 200).toImage().pixel(170, 100));
        // Compares the same pixel, 70 px from the centre, in a hard and a soft tip. A margin of
        // 100 grey levels separates a real fade from differences in edge smoothing.
        const int softRim = qGray(abrRoundTipPixmap(soft, 200).toImage().pixel(170, 100));
        QVERIFY2(softRim < hardRim - 100, qPrintable(QStringLiteral("%1 %2").arg(softRim).arg(hardRim)));
    }

    void selectedRowKeepsItsColourInsideAnOutline() {
        AbrInspectorDialog dialog(set("mixed"), QStringLiteral("Mixed.abr"));
        // The window must be exposed, because the highlight is compared with the palette's active
        // colour group.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QListWidget* list = dialog.brushList();
        list->setCurrentRow(1);
        const QImage shot = list->viewport()->grab().toImage();
        const QRect r = list->visualItemRect(list->item(1));
        const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
        QCOMPARE(QColor(shot.pixel(r.center().x(), r.top() + 1)), highlight);
        // Sampled near the right end, away from the icon and the short text at the left, so the
        // pixel shows the row's background. With the usual selection drawing it would have the
        // highlight colour.
        QCOMPARE(QColor(shot.pixel(r.right() - 20, r.center().y())),
                 abrSupportColour(AbrSupportLevel::RoundTip));
    }

    void previewSettingsAreScaledTo63_data() {
        QTest::addColumn<float>("size");
        QTest::addColumn<float>("expected");
        // Covers both sides of the limit and the limit itself: 500 is brought down to 63, while 63
        // and 40 stay. A size of 1 is raised to a minimum of 2.
        QTest::newRow("500") << 500.0f << 63.0f;
        QTest::newRow("63") << 63.0f << 63.0f;
        QTest::newRow("40") << 40.0f << 40.0f;
        QTest::newRow("1") << 1.0f << 2.0f;
    }

    void previewSettingsAreScaledTo63() {
        QFETCH(float, size);
        QFETCH(float, expected);
        BrushPreset preset;
        preset.size = size;
        preset.minSizePercent = 50.0f;
        preset.texture.scale = 2.0f;
        preset.dual.size = 100.0f;
        const BrushSettings plain = BrushSettings::fromPreset(preset);
        const BrushSettings s = abrPreviewSettings(preset);
        QCOMPARE(s.size, expected);
        // The other lengths shrink by the same factor, so the preview keeps the brush's
        // proportions. For 500 px it is 0.126, which takes the dual size from 100 to 12.6 and the
        // texture scale from 2 to 0.252. Below the limit the factor is 1, so raising a size of 1
        // to 2 leaves the other values alone.
        const float k = size > 63.0f ? 63.0f / size : 1.0f;
        QCOMPARE(s.minSizePx, plain.minSizePx * k);
        QCOMPARE(s.texture.scale, plain.texture.scale * k);
        QCOMPARE(s.dual.size, plain.dual.size * k);
    }

    // The stroke of a 500 px brush is painted at 63 px: it does not fill the strip.
    void aLargeBrushPreviewsAt63() {
        AbrInspectorDialog dialog(set("preview"), QStringLiteral("Preview.abr"));
        const QImage big = dialog.renderPreview(0).toImage();
        QCOMPARE(big.size(), QSize(620, 140));
        // The image is the same size whatever the brush, so the rows that carry paint are measured
        // instead.
        const auto [top, bottom] = drawnRows(big);
        QVERIFY(top >= 0);
        const int height = bottom - top + 1;
        // The wave spans 2 x 18.2 px around y 70, the dabs add their diameter.
        QVERIFY2(height <= 2 * 18.2 + 63 + 4 && height >= 2 * 18.2 + 40, qPrintable(QString::number(height)));
    }

    void previewFollowsTheWave() {
        AbrInspectorDialog dialog(set("preview"), QStringLiteral("Preview.abr"));
        // The expected path is y = 70 + 18.2 sin(t), with t running from 0 at x = 24 to 6 at x =
        // 596. That gives y = 70 at the start, about 65 at the end, and about 73 in the middle at
        // x = 310, where t is 3.
        const QImage mid = dialog.renderPreview(2).toImage();
        QVERIFY(!mid.isNull());
        QVERIFY(brightestNear(mid, 24, 70, 3) > 0x1a);
        QVERIFY(brightestNear(mid, 596, int(std::lround(70 + 18.2 * std::sin(6.0))), 3) > 0x1a);
        // The ends need only be brighter than the backdrop within 3 px, while the middle must be
        // nearly white within 1 px. A stroke that starts or ends softly passes, but one that
        // strays from the path does not.
        QVERIFY(brightestNear(mid, 310, int(std::lround(70 + 18.2 * std::sin(3.0))), 1) > 200);
        // Far from the path the backdrop stays.
        QCOMPARE(mid.pixel(310, 10), qRgb(0x1a, 0x1a, 0x1a));
        // The wave stays between y 51.8 and 88.2, and a 12 px brush adds about 6 px on either
        // side. Rows 10 and 130 are well clear of that.
        QCOMPARE(mid.pixel(150, 130), qRgb(0x1a, 0x1a, 0x1a));
        // Without saved colours the paint is white; with them, the saved foreground.
        const QRgb white = mid.pixel(310, int(std::lround(70 + 18.2 * std::sin(3.0))));
        QVERIFY(qRed(white) == qGreen(white) && qGreen(white) == qBlue(white));
        const QImage orange = dialog.renderPreview(3).toImage();
        const QRgb o = orange.pixel(310, int(std::lround(70 + 18.2 * std::sin(3.0))));
        // The saved foreground is about 255, 128, 0. The ranges allow for blending and rounding
        // but still rule out white, the colour used without a saved one, as well as red and blue
        // and green mixed up.
        QVERIFY2(qRed(o) > 200 && qGreen(o) > 100 && qGreen(o) < 160 && qBlue(o) < 60,
                 qPrintable(QColor(o).name()));
    }

    void previewIsRenderedOncePerBrush() {
        AbrInspectorDialog dialog(set("preview"), QStringLiteral("Preview.abr"));
        // Opening the dialog already selects and renders the first brush, hence one entry before
        // anything is clicked.
        QCOMPARE(dialog.previewCache().size(), size_t(1));
        // A pixmap's cache key is shared by its copies and differs for one rendered anew. Equal
        // keys therefore prove that the stored image was reused, which comparing pixels could not.
        const qint64 first = dialog.previewCache().at(0).cacheKey();
        QCOMPARE(dialog.previewLabel()->pixmap().cacheKey(), first);
        dialog.brushList()->setCurrentRow(2);
        QCOMPARE(dialog.previewCache().size(), size_t(2));
        dialog.brushList()->setCurrentRow(0);
        QCOMPARE(dialog.previewCache().size(), size_t(2));
        QCOMPARE(dialog.previewCache().at(0).cacheKey(), first);
        QCOMPARE(dialog.previewLabel()->pixmap().cacheKey(), first);
        QVERIFY(dialog.previewLabel()->text().isEmpty());
    }

    // Previews are strokes nobody painted: the painter's lifetime statistics do not move.
    void previewsCountNoStrokes() {
        // Copied by value, because the reference read afterwards looks at the live counters; a
        // reference here would compare them with themselves.
        const PaintStats before = StatsStore::instance().aggregate;
        {
            AbrInspectorDialog dialog(set("preview"), QStringLiteral("Preview.abr"));
            // The dialog has already rendered its first brush on opening, so both that path and
            // the direct call are covered. The block ends the dialog's life before the counters
            // are read, which would also expose anything counted on closing.
            QVERIFY(!dialog.renderPreview(2).isNull());
        }
        const PaintStats& after = StatsStore::instance().aggregate;
        QCOMPARE(after.strokes, before.strokes);
        QCOMPARE(after.dabs, before.dabs);
        QCOMPARE(after.distancePx, before.distancePx);
    }

    void propertyGridFollowsTheWidth() {
        AbrInspectorDialog dialog(set("dynamics"), QStringLiteral("Dyn.abr"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Counts the pairs really placed in the grid. Captions sit in even columns and values in
        // odd ones, so a last column of 7 means four pairs. This checks the layout itself and not
        // just the number the dialog reports.
        const auto usedPairs = [&dialog] {
            int last = -1;
            QGridLayout* grid = dialog.propertiesGrid();
            for (int i = 0; i < grid->count(); ++i) {
                int row, column, rs, cs;
                grid->getItemPosition(i, &row, &column, &rs, &cs);
                last = std::max(last, column);
            }
            return (last + 1) / 2;
        };
        // Starting from 0 means that the first width, 700, must give exactly one pair, since the
        // loop allows a step of no more than one.
        int previous = 0;
        bool grew = false;
        // The step of 60 px is smaller than the 220 px a pair takes, so the number of pairs cannot
        // jump by two from one width to the next.
        for (int width = 700; width <= 2600; width += 60) {
            dialog.resize(width, 760);
            // Lets the resize reach the scroll area and the grid before they are measured.
            QCoreApplication::processEvents();
            const int available = dialog.detailScroll()->viewport()->width() - 23;
            // One pair per full 220 px, held between 1 and 4: 659 px still gives 2, 660 gives 3,
            // and anything from 880 up stays at 4. The inner maximum keeps a narrow window at one
            // pair and not zero.
            const int expected = std::min(std::max(available, 220) / 220, 4);
            QCOMPARE(dialog.propertyColumns(), expected);
            QCOMPARE(usedPairs(), expected);
            QVERIFY(expected >= previous && expected <= previous + 1);
            // Requires at least one real change from one layout to the next. The first pass does
            // not count, because previous is still 0 then.
            grew = grew || (previous > 0 && expected == previous + 1);
            previous = expected;
        }
        QVERIFY(grew);
        QCOMPARE(previous, 4);
        // Rows fill a column top to bottom before the next: 50 rows in 4 pairs of 13.
        int row, column, rs, cs;
        QGridLayout* grid = dialog.propertiesGrid();
        for (int i = 0; i < grid->count(); ++i) {
            auto* caption = qobject_cast<QLabel*>(grid->itemAt(i)->widget());
            if (caption && caption->text() == QStringLiteral("Both axes:")) {
                grid->getItemPosition(i, &row, &column, &rs, &cs);
                // "Both axes" has index 31, so with 13 rows to a column it belongs in row 5 of the
                // third pair, whose caption column is 4.
                QCOMPARE(row, 31 % 13);
                QCOMPARE(column, 2 * (31 / 13));
            }
        }
        // Checks that a value still sits beside its caption after the grid has been laid out again
        // and again.
        QCOMPARE(valueLabel(dialog, QStringLiteral("Palette"))->text(), QStringLiteral("fg 255,128,0"));
    }
};

// Runs the private slots in declaration order, with initTestCase() first and each _data slot ahead
// of the test it feeds.
QTEST_MAIN(TestAbrInspector)
#include "test_abr_inspector.moc"
