// The statistics dialog on real widgets: its tabs and buttons, clearing the lifetime page, the
// grids' halves and tail rows, the values each section shows, the ranked lists, the colour
// strips and the heat map, read back from the pages' layouts; the copied report read back from
// the clipboard and the heat-map exports from their files.
#include "document/document.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/stats/stats_dialog.h"
#include "ui/stats/stats_layout.h"
#include "ui/stats/stats_widgets.h"
#include "ui/widgets/section_header.h"

#include <QClipboard>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;

// Wraps the function that prepares the data for one row of values(), so that it can travel in a
// test data column. The struct also gives the type a name without commas, which the macro below
// would otherwise read as separate arguments.
struct PageSetup {
    std::function<void(PaintStats&, StatsStore&, StatsDialog::LibraryInfo&)> run;
};
// addColumn() and QFETCH() need the type known to Qt's meta-type system. The macro has to stand at
// global scope, which is why PageSetup is outside the unnamed namespace.
Q_DECLARE_METATYPE(PageSetup)

namespace {

// The store is one object for the whole process, so counts left by one test would show up in the
// next. init() calls this before each test function and each data row. A counter added to the
// store and checked here has to be reset here too.
void resetStore() {
    StatsStore& store = StatsStore::instance();
    store.aggregate = PaintStats();
    store.paintingCount = store.keysRebound = store.demosRecorded = store.demoRecordedMs = 0;
    store.demosExported = store.brushesImported = store.pageTurns = store.ratioBaseMsPainting = 0;
}

// Each tab holds a scroll area and the page is the widget inside it. A tab of another kind or an
// index out of range gives null.
StatsPage* pageAt(const StatsDialog& dialog, int index) {
    auto* area = qobject_cast<QScrollArea*>(dialog.tabs()->widget(index));
    return area ? qobject_cast<StatsPage*>(area->widget()) : nullptr;
}

// Item 0 of the page's layout is the banner and item 1 the layout with the sections. A widget put
// between them would break every lookup below.
QVBoxLayout* innerLayout(StatsPage* page) {
    return qobject_cast<QVBoxLayout*>(page->layout()->itemAt(1)->layout());
}

// The index in the inner layout of the header with the title; -1 when absent.
int headerIndex(StatsPage* page, const QString& title) {
    // Nested layouts and spacers have a null widget, which the cast passes on as null, so only
    // headers are compared.
    QVBoxLayout* inner = innerLayout(page);
    for (int i = 0; i < inner->count(); ++i)
        if (auto* header = qobject_cast<SectionHeader*>(inner->itemAt(i)->widget());
            header && header->title() == title)
            return i;
    return -1;
}

// The first layout after the section's header.
QLayout* sectionLayout(StatsPage* page, const QString& title) {
    QVBoxLayout* inner = innerLayout(page);
    const int at = headerIndex(page, title);
    // An absent header starts the loop at the end, so the result is null. The search does not stop
    // at the next header: asked for a section without a layout of its own, it would return that of
    // a later section.
    for (int i = at < 0 ? inner->count() : at + 1; i < inner->count(); ++i)
        if (QLayout* l = inner->itemAt(i)->layout())
            return l;
    return nullptr;
}

// Null also when the section's layout is no grid, as with the line shown for a locked section.
QGridLayout* sectionGrid(StatsPage* page, const QString& title) {
    return qobject_cast<QGridLayout*>(sectionLayout(page, title));
}

// A label and its place in a grid. The defaults, with a null label, stand for "not found".
struct Cell {
    int row = -1;
    int column = -1;
    int columnSpan = 0;
    QLabel* label = nullptr;
};

// Lists the labels of a grid in the order they were added and skips other items. A null grid gives
// an empty list, so the lookups built on this one accept a missing section.
QList<Cell> cells(QGridLayout* grid) {
    QList<Cell> out;
    for (int i = 0; grid && i < grid->count(); ++i) {
        Cell c;
        int rowSpan = 0;
        grid->getItemPosition(i, &c.row, &c.column, &rowSpan, &c.columnSpan);
        c.label = qobject_cast<QLabel*>(grid->itemAt(i)->widget());
        if (c.label)
            out.append(c);
    }
    return out;
}

// Matches the cell where a label begins. One that spans columns 3 and 4 is found at column 3, not
// at 4.
Cell cellAt(QGridLayout* grid, int row, int column) {
    for (const Cell& c : cells(grid))
        if (c.row == row && c.column == column)
            return c;
    return {};
}

Cell cellWithText(QGridLayout* grid, const QString& text) {
    for (const Cell& c : cells(grid))
        if (c.label->text() == text)
            return c;
    return {};
}

// The value beside a label anywhere in the page's grids; a null string when the label is absent.
QString valueOf(StatsPage* page, const QString& label, QLabel** valueLabel = nullptr) {
    // Layouts are objects in the page's tree, so this reaches the grid of each section. The first
    // grid with the label decides.
    for (QGridLayout* grid : page->findChildren<QGridLayout*>()) {
        const Cell name = cellWithText(grid, label);
        if (!name.label)
            continue;
        const Cell value = cellAt(grid, name.row, name.column + 1);
        // Left untouched when the label is absent, so callers start with a null pointer and test
        // that.
        if (valueLabel)
            *valueLabel = value.label;
        // A label without a value beside it gets a marker text, so that this layout mistake is not
        // taken for an absent row.
        return value.label ? value.label->text() : QStringLiteral("<no value>");
    }
    return QString();
}

// Takes the labels that sit directly in the section's layout; those in deeper layouts are not
// collected.
QList<QLabel*> sectionLabels(StatsPage* page, const QString& title) {
    QList<QLabel*> out;
    if (QLayout* l = sectionLayout(page, title))
        for (int i = 0; i < l->count(); ++i)
            if (auto* label = qobject_cast<QLabel*>(l->itemAt(i)->widget()))
                out.append(label);
    return out;
}

// A 200 x 100 document with a red rectangle from 30, 20 to 89, 59 on the active layer. The pixels
// are set directly; tests that need strokes or times fill in the stats themselves.
std::shared_ptr<Document> paintedDocument(bool withHeat) {
    auto doc = MainWindow::makeBlankDocument(200, 100);
    TiledCanvas& canvas = *doc->layers->activeLayer()->pixels;
    for (int y = 20; y < 60; ++y)
        for (int x = 30; x < 90; ++x)
            canvas.setPixel(x, y, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    // The dab sits at the middle of the rectangle. Without it the heat map stays empty, which
    // disables the heat map exports.
    if (withHeat)
        doc->heatMap.stampDab(60.0f, 40.0f, 20.0f, 1.0f, false);
    return doc;
}

} // namespace

class TestStatsDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { resetStore(); }

    void tabsButtonsAndPages();
    void clearRebuildsOnlyAllTime_data();
    void clearRebuildsOnlyAllTime();
    void clearAsksWithNoAsTheDefault();
    void gridHalves_data();
    void gridHalves();
    void sectionGridsSplitOnThePages();
    void values_data();
    void values();
    void brushSize_data();
    void brushSize();
    void totalsTailRows_data();
    void totalsTailRows();
    void favouriteBrushes();
    void lassoPresets_data();
    void lassoPresets();
    void topColours();
    void heatmapSection_data();
    void heatmapSection();
    void copyStats_data();
    void copyStats();
    void copiedBoxOverTheDialog();
    void heatmapExports_data();
    void heatmapExports();
    void heatmapExportEnds_data();
    void heatmapExportEnds();

private:
    // The folder is removed when this object goes, so it lives as long as the test object.
    std::unique_ptr<QTemporaryDir> home_;
    // Declared after home_, so it is destroyed first, while the folder still exists.
    std::unique_ptr<test::ScopedSettingsStore> settings_;
};

void TestStatsDialog::initTestCase() {
    // The lifetime store lives in the data folder under the home folder: a fresh one.
    home_ = std::make_unique<QTemporaryDir>();
    // This has to come before the first use of the store, as its path is found from HOME. Qt Test
    // calls initTestCase() ahead of init(), so resetStore() meets the new folder.
    qputenv("HOME", home_->path().toLocal8Bit());
    settings_ = std::make_unique<test::ScopedSettingsStore>();
    // The tests below clear the lifetime totals. If the path were still outside the temporary
    // folder, this failure would stop the run before any of them starts.
    QVERIFY(StatsStore::instance().filePath().startsWith(home_->path()));
}

void TestStatsDialog::tabsButtonsAndPages() {
    {
        // Without a document there is one tab, so "All Time" takes index 0, and the heat map
        // buttons do not exist.
        StatsDialog dialog(nullptr, nullptr, {});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Painting Statistics"));
        QCOMPARE(dialog.tabs()->count(), 1);
        QCOMPARE(dialog.tabs()->tabText(0), QStringLiteral("All Time"));
        QCOMPARE(dialog.allTimeIndex(), 0);
        QVERIFY(!dialog.heatmapButton(HeatmapExport::Overlay));
        QCOMPARE(dialog.size(), QSize(820, 780));
    }
    auto doc = paintedDocument(false);
    StatsDialog dialog(doc.get(), nullptr, {});
    QCOMPARE(dialog.tabs()->count(), 2);
    QCOMPARE(dialog.tabs()->tabText(0), QStringLiteral("This Painting"));
    QCOMPARE(dialog.tabs()->tabText(1), QStringLiteral("All Time"));
    QCOMPARE(dialog.copyButton()->text(), QStringLiteral("Copy Stats"));
    QCOMPARE(dialog.clearButton()->text(), QStringLiteral("Clear All-Time Stats..."));
    QCOMPARE(dialog.closeButton()->text(), QStringLiteral("Close"));
    QVERIFY(dialog.closeButton()->isDefault());
    dialog.show();
    dialog.closeButton()->click();
    // A dialog's result starts as Rejected, so Accepted proves that the button closed it by
    // accepting.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    for (int i = 0; i < 2; ++i) {
        auto* area = qobject_cast<QScrollArea*>(dialog.tabs()->widget(i));
        QVERIFY(area);
        QVERIFY(area->widgetResizable());
        QCOMPARE(area->frameShape(), QFrame::NoFrame);
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The viewport must not paint its own background, or it would cover what lies behind the
        // page.
        QVERIFY(!area->viewport()->autoFillBackground());
        StatsPage* page = pageAt(dialog, i);
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("StatsPage"));
        QCOMPARE(page->parentWidget(), area->viewport());
        // The banner first, the inner layout with its margins next.
        auto* banner = qobject_cast<QLabel*>(page->layout()->itemAt(0)->widget());
        QVERIFY(banner);
        QVERIFY(banner->text().startsWith(QStringLiteral("These are kept 100% private")));
        QVERIFY(banner->wordWrap());
        // The banner's background is written into its style sheet as the name of the window colour
        // in the dialog's palette.
        QVERIFY(banner->styleSheet().startsWith(
            QStringLiteral("background: %1;").arg(dialog.palette().color(QPalette::Window).name())));
        QCOMPARE(innerLayout(page)->contentsMargins(), QMargins(16, 12, 16, 16));
        // Sections in their order; the heat map only on "This Painting".
        QStringList titles;
        // findChildren() follows the order in which the headers were added to the page, so this
        // also checks the order of the sections.
        for (SectionHeader* h : page->findChildren<SectionHeader*>())
            titles << h->title();
        // Empty stats leave out "Brush size", "Favourite brushes" and "Top colours" altogether,
        // while the lasso presets keep their header over a locked line.
        QStringList expected{"Totals",
                             "Habits",
                             "Tools",
                             "Output",
                             "Favourite Lasso Paint presets",
                             "When you paint (hour of day)"};
        if (i == 0)
            expected << QStringLiteral("Heatmap");
        QCOMPARE(titles, expected);
    }
}

void TestStatsDialog::clearRebuildsOnlyAllTime_data() {
    QTest::addColumn<bool>("withDocument");
    // The lifetime tab moves from index 0 to 1 when a painting's tab stands before it; the rebuilt
    // page must return to the same place.
    QTest::newRow("no document: index 0") << false;
    QTest::newRow("with a document: index 1") << true;
}

void TestStatsDialog::clearRebuildsOnlyAllTime() {
    QFETCH(bool, withDocument);
    auto doc = paintedDocument(false);
    doc->stats.strokes = 7;
    StatsStore::instance().aggregate.strokes = 9;
    StatsStore::instance().keysRebound = 4;
    StatsDialog dialog(withDocument ? doc.get() : nullptr, nullptr, {});
    const int index = withDocument ? 1 : 0;
    // Starting on the painting's tab makes the check of the current index below prove that
    // clearing moves to the lifetime tab.
    if (withDocument)
        dialog.tabs()->setCurrentIndex(0);
    // A guarded pointer, as the test has to see the old page deleted. The painting's page is kept
    // as a plain pointer because it must survive.
    QPointer<StatsPage> before = pageAt(dialog, index);
    StatsPage* painting = withDocument ? pageAt(dialog, 0) : nullptr;
    QCOMPARE(valueOf(before, QStringLiteral("Strokes")), QStringLiteral("9 (0 eraser)"));

    // No leaves everything.
    QStringList asked;
    // The hook answers in place of the message box, so the click returns at once and no modal loop
    // waits for a user.
    dialog.setQuestionHook([&asked](const QString& title, const QString&) {
        asked << title;
        return QMessageBox::No;
    });
    dialog.clearButton()->click();
    QCOMPARE(asked, QStringList{QStringLiteral("Clear All-Time Stats")});
    // The same page object, not just an equal one: a refused question must not rebuild anything.
    QCOMPARE(pageAt(dialog, index), before.data());
    QCOMPARE(StatsStore::instance().aggregate.strokes, uint64_t(9));

    dialog.setQuestionHook([](const QString&, const QString&) { return QMessageBox::Yes; });
    dialog.confirmClearAllTime();
    QCOMPARE(StatsStore::instance().aggregate.strokes, uint64_t(0));
    QCOMPARE(StatsStore::instance().keysRebound, uint64_t(0));
    QCOMPARE(dialog.tabs()->count(), withDocument ? 2 : 1);
    QCOMPARE(dialog.tabs()->tabText(index), QStringLiteral("All Time"));
    QCOMPARE(dialog.tabs()->currentIndex(), index);
    StatsPage* after = pageAt(dialog, index);
    QVERIFY(after && after != before.data());
    QCOMPARE(valueOf(after, QStringLiteral("Strokes")), QStringLiteral("0 (0 eraser)"));
    QCOMPARE(valueOf(after, QStringLiteral("Shortcuts rebound")), QStringLiteral("0"));
    // Deferred deletions wait for an event loop, and none runs here. Delivering them by hand lets
    // the old page go, which turns the guarded pointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(before.isNull());
    if (withDocument) {
        QCOMPARE(pageAt(dialog, 0), painting);
        QCOMPARE(dialog.tabs()->tabText(0), QStringLiteral("This Painting"));
        // The painting's own record is untouched: its 7 strokes stay while the lifetime 9 went to
        // 0.
        QCOMPARE(valueOf(painting, QStringLiteral("Strokes")), QStringLiteral("7 (0 eraser)"));
    }
}

void TestStatsDialog::clearAsksWithNoAsTheDefault() {
    StatsStore::instance().aggregate.strokes = 9;
    StatsDialog dialog(nullptr, nullptr, {});
    dialog.show();
    QString title;
    QString text;
    bool noIsDefault = false;
    // No hook is set here, so the real box opens and blocks confirmClearAllTime(). The timer has
    // to be started first; it fires inside the box's own event loop, reads the box and closes it.
    QTimer::singleShot(0, &dialog, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Without a box the strings stay empty, and the comparisons after the call report it.
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        // Pressing Enter on a question that cannot be undone must not wipe anything.
        noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        box->button(QMessageBox::No)->click();
    });
    dialog.confirmClearAllTime();
    QCOMPARE(title, QStringLiteral("Clear All-Time Stats"));
    QCOMPARE(text,
             QStringLiteral("Wipe every all-time statistic? This can't be undone.\n\nYour per-painting stats "
                            "(stored inside each .wip) are NOT affected - only the lifetime totals."));
    QVERIFY(noIsDefault);
    QCOMPARE(StatsStore::instance().aggregate.strokes, uint64_t(9));
}

void TestStatsDialog::gridHalves_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("left");
    // The left half takes the odd row: 11 rows give 6 and 5, and a single row stands on the left.
    QTest::newRow("11") << 11 << 6;
    QTest::newRow("7") << 7 << 4;
    QTest::newRow("17") << 17 << 9;
    QTest::newRow("2") << 2 << 1;
    QTest::newRow("1") << 1 << 1;
}

void TestStatsDialog::gridHalves() {
    QFETCH(int, rows);
    QFETCH(int, left);
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    // An empty list adds no grid at all, so the layout stays without an empty strip.
    QVERIFY(!addStatGrid(&page, layout, {}));
    QCOMPARE(layout->count(), 0);
    QList<StatRow> list;
    for (int i = 0; i < rows; ++i)
        appendStatRow(list, makeStatRow(QStringLiteral("L%1").arg(i), QStringLiteral("V%1").arg(i)));
    QGridLayout* grid = addStatGrid(&page, layout, list);
    QVERIFY(grid);
    QCOMPARE(grid->horizontalSpacing(), 10);
    QCOMPARE(grid->verticalSpacing(), 4);
    QCOMPARE(grid->contentsMargins(), QMargins(10, 0, 10, 0));
    // Column 2 is the gap between the halves. Labels are in columns 0 and 3 and values in 1 and 4.
    QCOMPARE(grid->columnMinimumWidth(2), 32);
    QCOMPARE(grid->columnStretch(0), 40);
    QCOMPARE(grid->columnStretch(4), 60);
    // Row i of the list: down the left pair first, then the right pair from the top.
    for (int i = 0; i < rows; ++i) {
        // With 11 rows, entry 7 is past the 6 on the left and goes to row 7 - 6 = 1 of the right
        // half.
        const int row = i < left ? i : i - left;
        const int column = i < left ? 0 : 3;
        QCOMPARE(cellAt(grid, row, column).label->text(), QStringLiteral("L%1").arg(i));
        QLabel* value = cellAt(grid, row, column + 1).label;
        QCOMPARE(value->text(), QStringLiteral("V%1").arg(i));
        QCOMPARE(value->styleSheet(), QStringLiteral("color: #f2ead9; background: transparent;"));
        // Values can be selected with the mouse, so a reader can copy a single one.
        QVERIFY(value->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    // Two labels a row and nothing else, which rules out stray cells that the loop did not look
    // at.
    QCOMPARE(int(cells(grid).size()), rows * 2);
}

void TestStatsDialog::sectionGridsSplitOnThePages() {
    auto doc = paintedDocument(false);
    StatsDialog dialog(doc.get(), nullptr, {});
    StatsPage* page = pageAt(dialog, 0);
    // Counts the label columns only, so each statistic counts once. With empty stats the extra
    // rows of Totals have no second lines, which would otherwise be counted in columns 0 and 3.
    const auto halves = [](QGridLayout* grid) {
        int leftCount = 0, rightCount = 0;
        for (const Cell& c : cells(grid)) {
            leftCount += c.column == 0 ? 1 : 0;
            rightCount += c.column == 3 ? 1 : 0;
        }
        return QPair<int, int>(leftCount, rightCount);
    };
    // Habits has 7 rows, Tools 17 and Output 2, each split with the odd one on the left.
    QCOMPARE(halves(sectionGrid(page, QStringLiteral("Habits"))), qMakePair(4, 3));
    QCOMPARE(halves(sectionGrid(page, QStringLiteral("Tools"))), qMakePair(9, 8));
    QCOMPARE(halves(sectionGrid(page, QStringLiteral("Output"))), qMakePair(1, 1));
    // Totals: 6 and 5, then pen travel (left), the pile and the spin (right).
    QCOMPARE(halves(sectionGrid(page, QStringLiteral("Totals"))), qMakePair(6 + 1, 5 + 2));
}

void TestStatsDialog::values_data() {
    QTest::addColumn<bool>("lifetime");
    QTest::addColumn<PageSetup>("setup");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value"); // null: the row is absent
    using Lib = StatsDialog::LibraryInfo;
    // Builds one row from a function that changes the data and the text then expected beside the
    // label. lifetime chooses both the record given to the function and the page that is read.
    const auto row = [](const char* name, bool lifetime, auto f, const char* label, const QString& value) {
        QTest::newRow(name) << lifetime << PageSetup{f} << QString::fromUtf8(label) << value;
    };
    // 3 undos on 200 strokes are 3 * 100 / 200 = 1.5 per 100. Without strokes, as in the next row,
    // there is nothing to divide by and the ratio is left out.
    row(
        "undos per 100 strokes", false,
        [](PaintStats& s, StatsStore&, Lib&) { s.undos = 3, s.strokes = 200; }, "Undos",
        QStringLiteral("3 (1.5 per 100)"));
    row(
        "undos without strokes", false, [](PaintStats& s, StatsStore&, Lib&) { s.undos = 3; }, "Undos",
        QStringLiteral("3"));
    row(
        "counts grouped", false, [](PaintStats& s, StatsStore&, Lib&) { s.dabs = 1234567; }, "Dabs stamped",
        QStringLiteral("1,234,567"));
    row(
        "no regret", false, [](PaintStats&, StatsStore&, Lib&) {}, "Biggest regret",
        QStringLiteral("none - fearless"));
    row(
        "regret", false, [](PaintStats& s, StatsStore&, Lib&) { s.longestUndoChain = 12; }, "Biggest regret",
        QStringLiteral("12 in a row"));
    // 185000 ms are 185 s, or 3 minutes and 5 seconds; the seconds are padded to two digits.
    row(
        "unsaved run", false,
        [](PaintStats& s, StatsStore&, Lib&) { s.longestUnsavedStrokes = 40, s.longestUnsavedMs = 185000; },
        "Longest unsaved run", QStringLiteral("40 strokes / 3m 05s"));
    row(
        "no zoom", false, [](PaintStats&, StatsStore&, Lib&) {}, "Peak zoom", QStringLiteral("-"));
    row(
        "zoom", false, [](PaintStats& s, StatsStore&, Lib&) { s.peakZoom = 2.5; }, "Peak zoom",
        QStringLiteral("250%"));
    row(
        "pixel peeping", false, [](PaintStats& s, StatsStore&, Lib&) { s.pixelPeepMs = 61000; },
        "Pixel-peeping", QStringLiteral("1m 01s (above 100%)"));
    row(
        "no pressure", false, [](PaintStats&, StatsStore&, Lib&) {}, "Average pen pressure",
        QStringLiteral("-"));
    // The average is sum over samples, 2.2 / 4 = 0.55, and the peak is the highest single
    // pressure.
    row(
        "pressure", false,
        [](PaintStats& s, StatsStore&, Lib&) {
            s.pressureSamples = 4, s.pressureSum = 2.2, s.pressureMax = 0.97;
        },
        "Average pen pressure", QStringLiteral("55% (peak 97%)"));
    row(
        "lasso shapes", false, [](PaintStats& s, StatsStore&, Lib&) { s.lassoShapes = 5; },
        "Lasso Paint shapes", QStringLiteral("5"));
    row(
        "lasso carved", false, [](PaintStats& s, StatsStore&, Lib&) { s.lassoShapes = 5, s.lassoCarves = 2; },
        "Lasso Paint shapes", QStringLiteral("5 (2 carved)"));
    row(
        "no fill layers", false, [](PaintStats&, StatsStore&, Lib&) {}, "Fill layers", QStringLiteral("0"));
    // The total is the sum of the two kinds, 2 + 1 = 3; with none of either, the brackets go too.
    row(
        "fill layers", false,
        [](PaintStats& s, StatsStore&, Lib&) { s.colourFillLayers = 2, s.gradientFillLayers = 1; },
        "Fill layers", QStringLiteral("3 (2 colour, 1 gradient)"));
    // The library's counts belong to the lifetime page, so the painting's page must not show the
    // row even when the number is known.
    row(
        "painting has no lifetime rows", false, [](PaintStats&, StatsStore&, Lib& l) { l.brushCount = 5; },
        "Brushes in your library", QString());
    row(
        "no timelapses", true, [](PaintStats&, StatsStore&, Lib&) {}, "Timelapses recorded",
        QStringLiteral("none yet"));
    // 7200000 ms are exactly two hours, and the minutes are still written.
    row(
        "timelapses", true,
        [](PaintStats&, StatsStore& st, Lib&) { st.demosRecorded = 2, st.demoRecordedMs = 7200000; },
        "Timelapses recorded", QStringLiteral("2 (2h 00m)"));
    row(
        "pages turned", true, [](PaintStats&, StatsStore& st, Lib&) { st.pageTurns = 31; }, "Pages turned",
        QStringLiteral("31"));
    // The default LibraryInfo holds no known count, so the row is missing. A known count of 0, in
    // the next row, is shown as 0.
    row(
        "brush library unknown", true, [](PaintStats&, StatsStore&, Lib&) {}, "Brushes in your library",
        QString());
    row(
        "empty brush library", true, [](PaintStats&, StatsStore&, Lib& l) { l.brushCount = 0; },
        "Brushes in your library", QStringLiteral("0 (0 favourited)"));
    row(
        "sketchbooks unknown", true, [](PaintStats&, StatsStore&, Lib&) {}, "Sketchbooks", QString());
    row(
        "sketchbooks", true,
        [](PaintStats&, StatsStore&, Lib& l) { l.sketchbookCount = 2, l.sketchbookPageCount = 1500; },
        "Sketchbooks", QStringLiteral("2 / 1,500 pages"));
    // A sketchbook without a fullest one to name gives no row, rather than one with an empty name
    // and 0 pages.
    row(
        "no fullest without pages", true, [](PaintStats&, StatsStore&, Lib& l) { l.sketchbookCount = 1; },
        "Fullest sketchbook", QString());
    // A typed name is shown as typed, never as markup.
    row(
        "fullest sketchbook as plain text", true,
        [](PaintStats&, StatsStore&, Lib& l) {
            l.sketchbookCount = 1, l.fullestSketchbookPages = 12, l.fullestSketchbookName = "<b>Inks</b>";
        },
        "Fullest sketchbook", QStringLiteral("<b>Inks</b> (12)"));
}

void TestStatsDialog::values() {
    QFETCH(bool, lifetime);
    QFETCH(PageSetup, setup);
    QFETCH(QString, label);
    QFETCH(QString, value);
    const QLocale before;
    // The expected texts group digits with commas, which depends on the default locale, so it is
    // fixed while the dialog builds its pages.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto doc = paintedDocument(false);
    StatsDialog::LibraryInfo library;
    // The data has to be in place before the dialog is built, as its pages are filled from it
    // then.
    setup.run(lifetime ? StatsStore::instance().aggregate : doc->stats, StatsStore::instance(), library);
    StatsDialog dialog(doc.get(), nullptr, library);
    // Restored before the first check, because a failed QCOMPARE returns from the function and
    // would leave the changed locale to later tests.
    QLocale::setDefault(before);
    QLabel* valueLabel = nullptr;
    const QString shown = valueOf(pageAt(dialog, lifetime ? 1 : 0), label, &valueLabel);
    // Qt treats a null and an empty string as equal, so the difference between an absent row and
    // an empty value needs its own check.
    QCOMPARE(shown.isNull(), value.isNull());
    QCOMPARE(shown, value);
    // Null for a row that is expected to be absent; the label's properties are then not checked.
    if (valueLabel) {
        QCOMPARE(valueLabel->textFormat(), Qt::PlainText);
        QVERIFY(valueLabel->wordWrap());
    }
}

void TestStatsDialog::brushSize_data() {
    QTest::addColumn<QByteArray>("buckets"); // the record's JSON, as a painting's file holds it
    QTest::addColumn<QString>("text");       // null: no section
    QTest::newRow("none") << QByteArray("{}") << QString();
    // Bucket k stands for sizes from 2^k to 2^(k+1). Buckets 3 and 5 tie at 4 strokes, so the
    // smaller one wins, and 2^3 to 2^4 reads as 8-16 px.
    QTest::newRow("tie goes to the smaller")
        << QByteArray(R"({"5":4,"3":4,"4":1})") << QStringLiteral("Most strokes were 8-16 px");
    QTest::newRow("most strokes win")
        << QByteArray(R"({"3":4,"5":5})") << QStringLiteral("Most strokes were 32-64 px");
    // The remark about tiny brushes is expected for bucket 2 and below and the one about big
    // brushes for 8 and above; buckets 3 and 5 get none.
    QTest::newRow("tiny") << QByteArray(R"({"2":1})")
                          << QStringLiteral("Most strokes were 4-8 px - a tiny-brush noodler");
    QTest::newRow("big") << QByteArray(R"({"8":1})")
                         << QStringLiteral("Most strokes were 256-512 px - a big-brush blocker");
    // 2^40 is 1099511627776, beyond 32 bits, so the bounds have to be worked out in 64 bits.
    QTest::newRow("bucket 40")
        << QByteArray(R"({"40":1})")
        << QStringLiteral("Most strokes were 1099511627776-2199023255552 px - a big-brush blocker");
    // Negative buckets would be fractions of a pixel, so all of them read as 0-1 px.
    QTest::newRow("bucket -2") << QByteArray(R"({"-2":1})")
                               << QStringLiteral("Most strokes were 0-1 px - a tiny-brush noodler");
    QTest::newRow("bucket -1") << QByteArray(R"({"-1":1})")
                               << QStringLiteral("Most strokes were 0-1 px - a tiny-brush noodler");
    QTest::newRow("bucket 0") << QByteArray(R"({"0":1})")
                              << QStringLiteral("Most strokes were 1-2 px - a tiny-brush noodler");
    // A file can hold any int as a key. The exponent stops at 62, so the text runs from 2^62 to
    // 2^63 and no shift goes past 64 bits.
    QTest::newRow("largest bucket") << QByteArray(R"({"2147483647":1})")
                                    << QStringLiteral(
                                           "Most strokes were 4611686018427387904-9223372036854775808 px"
                                           " - a big-brush blocker");
    QTest::newRow("smallest bucket") << QByteArray(R"({"-2147483648":1})")
                                     << QStringLiteral("Most strokes were 0-1 px - a tiny-brush noodler");
}

void TestStatsDialog::brushSize() {
    QFETCH(QByteArray, buckets);
    QFETCH(QString, text);
    auto doc = paintedDocument(false);
    // The buckets arrive through the JSON reader, the way a file brings them, so extreme keys pass
    // the same checks as real ones.
    QVERIFY(doc->stats.loadFromJson("{\"sizeBuckets\":" + buckets + "}"));
    StatsDialog dialog(doc.get(), nullptr, {});
    StatsPage* page = pageAt(dialog, 0);
    const int at = headerIndex(page, QStringLiteral("Brush size"));
    if (text.isNull()) {
        QCOMPARE(at, -1);
        return;
    }
    QVERIFY(at >= 0);
    // The text is a plain label directly after the header, not a cell in a grid, so it is taken by
    // position.
    auto* value = qobject_cast<QLabel*>(innerLayout(page)->itemAt(at + 1)->widget());
    QVERIFY(value);
    QCOMPARE(value->text(), text);
    // The mask removes the vertical part of the alignment, which does not matter here.
    QCOMPARE(value->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

void TestStatsDialog::totalsTailRows_data() {
    QTest::addColumn<double>("distancePx");
    QTest::addColumn<quint64>("layers");
    QTest::addColumn<int>("spunRow");
    // The grid's 6 rows, the spacer row 6, pen travel and the pile on 7; either's second line
    // on 8 moves the spin down one row.
    QTest::newRow("both one line") << 0.0 << quint64(0) << 8;
    QTest::newRow("two-line pen travel") << 100.0 << quint64(0) << 9;
    QTest::newRow("two-line pile") << 0.0 << quint64(250) << 9;
    // Both second lines share row 8, one on each side, so the spin moves down by one row and not
    // by two.
    QTest::newRow("both two lines") << 100.0 << quint64(250) << 9;
}

void TestStatsDialog::totalsTailRows() {
    QFETCH(double, distancePx);
    QFETCH(quint64, layers);
    QFETCH(int, spunRow);
    auto doc = paintedDocument(false);
    doc->stats.distancePx = distancePx;
    doc->stats.layersCreated = layers;
    // 900 / 360 = 2.5 turns, enough for the spin to have a second line of its own.
    doc->stats.canvasSpinDegrees = 900;
    StatsDialog dialog(doc.get(), nullptr, {});
    QGridLayout* grid = sectionGrid(pageAt(dialog, 0), QStringLiteral("Totals"));
    // Row 6 holds no statistic; its 8 pixels set the three extra entries apart from the split rows
    // above.
    QCOMPARE(grid->rowMinimumHeight(6), 8);
    const Cell travel = cellWithText(grid, QStringLiteral("Pen travel"));
    QCOMPARE(travel.row, 7);
    QCOMPARE(travel.column, 0);
    QCOMPARE(travel.label->alignment(), Qt::AlignLeft | Qt::AlignTop);
    const Cell pile = cellWithText(grid, QStringLiteral("Layers, piled up"));
    QCOMPARE(pile.row, 7);
    QCOMPARE(pile.column, 3);
    // Second lines one row down, across the label and value columns, aligned right.
    if (layers > 0) {
        // 250 layers make 2.5 cm, so each layer counts as 0.1 mm thick.
        QCOMPARE(cellAt(grid, 7, 4).label->text(), QStringLiteral("2.5 cm stacked high"));
        const Cell more = cellAt(grid, 8, 3);
        QCOMPARE(more.label->text(), QStringLiteral("16.7% the height of a utah teapot"));
        QCOMPARE(more.columnSpan, 2);
        QCOMPARE(more.label->alignment(), Qt::AlignRight | Qt::AlignTop);
    } else {
        QCOMPARE(cellAt(grid, 7, 4).label->text(), QStringLiteral("-"));
        // Row 8 on the right is free for the spin.
        const Cell next = cellAt(grid, 8, 3);
        // When the pen travel has no second line either, the spin itself starts on row 8;
        // otherwise the cell must be empty.
        QVERIFY(!next.label || next.label->text() == QLatin1String("Canvas spun"));
    }
    if (distancePx > 0) {
        QCOMPARE(cellAt(grid, 7, 1).label->text(), QStringLiteral("0.0 m (100 px)"));
        // 100 px round to 0.0 m, yet the comparison is there: it depends on the distance itself,
        // not on the rounded text.
        QCOMPARE(cellAt(grid, 8, 0).label->text(), QStringLiteral("1.9% the height of an orangutan"));
        QCOMPARE(cellAt(grid, 8, 0).columnSpan, 2);
    } else {
        QCOMPARE(cellAt(grid, 7, 1).label->text(), QStringLiteral("0.0 m (0 px)"));
        QVERIFY(!cellAt(grid, 8, 0).label);
    }
    const Cell spun = cellWithText(grid, QStringLiteral("Canvas spun"));
    QCOMPARE(spun.row, spunRow);
    QCOMPARE(spun.column, 3);
    QCOMPARE(cellAt(grid, spunRow, 4).label->text(), QStringLiteral("2.5 full turns"));
    // The spin's second line is checked by its beginning only.
    QVERIFY(cellAt(grid, spunRow + 1, 3).label->text().startsWith(QStringLiteral("as far as ")));
    // The spin stands on the right alone, with nothing in the left half of its row.
    QVERIFY(!cellAt(grid, spunRow, 0).label);
}

void TestStatsDialog::favouriteBrushes() {
    auto doc = paintedDocument(false);
    PaintStats& s = doc->stats;
    // The largest time of all belongs to the placeholder for an unknown brush, so it would lead
    // the list if it were not filtered out.
    s.brushMs[QString::fromLatin1(StatsStore::kUnknownBrush)] = 999999999;
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("Brush %1").arg(i);
        // Brush i has i + 1 minutes, so Brush 9 leads with 10 minutes, while its stroke count is
        // i. The order by time can be read from the names.
        s.brushMs[name] = uint64_t(1000 * (i + 1)) * 60;
        s.brushStrokes[name] = uint64_t(i);
    }
    // More time than any numbered brush, but brushInLibrary() denies it, so it must be dropped
    // before the list is cut to six.
    s.brushMs[QStringLiteral("Gone")] = 888888888;
    StatsDialog::LibraryInfo library;
    library.brushInLibrary = [](const QString& name) { return name != QLatin1String("Gone"); };
    QStringList previewed;
    // Records each name it is asked for, which shows both the order and that no preview is made
    // for a brush outside the six.
    library.brushPreview = [&previewed](const QString& name) {
        previewed << name;
        QImage image(240, 60, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // The first a preview made for a screen of twice the density: it keeps its pixels.
        if (name == QLatin1String("Brush 9"))
            image.setDevicePixelRatio(2.0);
        return image;
    };
    StatsDialog dialog(doc.get(), nullptr, library);
    auto* grid =
        qobject_cast<QGridLayout*>(sectionLayout(pageAt(dialog, 0), QStringLiteral("Favourite brushes")));
    QVERIFY(grid);
    QCOMPARE(grid->verticalSpacing(), 6);
    // Six entries, largest time first, three down each half; text inside, thumbnail outside.
    QCOMPARE(previewed, (QStringList{"Brush 9", "Brush 8", "Brush 7", "Brush 6", "Brush 5", "Brush 4"}));
    const QStringList titles{"1. Brush 9", "2. Brush 8", "3. Brush 7",
                             "4. Brush 6", "5. Brush 5", "6. Brush 4"};
    for (int i = 0; i < 6; ++i) {
        const int row = i % 3;
        const bool left = i < 3;
        // The halves mirror each other: thumbnail and text in columns 0 and 1 on the left, text
        // and thumbnail in 2 and 3 on the right.
        QLabel* text = cellAt(grid, row, left ? 1 : 2).label;
        QVERIFY2(text, qPrintable(titles[i]));
        QCOMPARE(text->textFormat(), Qt::RichText);
        // For i = 0 this is Brush 9 with 10m 00s and 9 strokes, and for i = 5 Brush 4 with 5m 00s
        // and 4 strokes.
        QCOMPARE(text->text(), QStringLiteral("%1<br><span style=\"color:#a9a294;\">%2, %3 strokes</span>")
                                   .arg(titles[i], QStringLiteral("%1m 00s").arg(10 - i))
                                   .arg(9 - i));
        QLabel* thumb = cellAt(grid, row, left ? 0 : 3).label;
        QVERIFY(thumb);
        QCOMPARE(thumb->size(), QSize(120, 44));
        // 240 x 60 fitted into 120 x 44 with its shape kept is 120 x 30: the width is the limit,
        // and the label's remaining height stays free.
        QCOMPARE(thumb->pixmap().deviceIndependentSize(), QSizeF(120, 30));
        // At a ratio of 2 the first preview already measures 120 x 30 in layout units, so its 240
        // x 60 pixels stay. The others are scaled down to that size.
        QCOMPARE(thumb->pixmap().size(), i == 0 ? QSize(240, 60) : QSize(120, 30));
        QCOMPARE(thumb->pixmap().toImage().pixelColor(60, 15), QColor(Qt::red));
    }
    // Six texts and six thumbnails; neither the unknown brush nor "Gone" left a cell.
    QCOMPARE(int(cells(grid).size()), 12);
}

void TestStatsDialog::lassoPresets_data() {
    QTest::addColumn<int>("presets");
    // The section opens at 4 presets and lists at most 6, so the rows take one count below the
    // first limit, one on it and one above the second.
    QTest::newRow("three: locked") << 3;
    QTest::newRow("four: listed") << 4;
    QTest::newRow("eight: six listed") << 8;
}

void TestStatsDialog::lassoPresets() {
    QFETCH(int, presets);
    auto doc = paintedDocument(false);
    // Preset i has 10 + i shapes, so the last one leads. The angle brackets in the name show
    // whether it is escaped for the rich-text label.
    for (int i = 0; i < presets; ++i)
        doc->stats.lassoPresetShapes[QStringLiteral("Preset <%1>").arg(i)] = uint64_t(10 + i);
    StatsDialog::LibraryInfo library;
    // Preset <1> was deleted from the library since.
    library.lassoPresetPreview = [](const QString& name) {
        // A null image is how the library says that it no longer has this preset.
        if (name == QLatin1String("Preset <1>"))
            return QImage();
        QImage image(120, 44, QImage::Format_ARGB32);
        image.fill(Qt::green);
        return image;
    };
    StatsDialog dialog(doc.get(), nullptr, library);
    StatsPage* page = pageAt(dialog, 0);
    const QString title = QStringLiteral("Favourite Lasso Paint presets");
    QVERIFY(headerIndex(page, title) >= 0);
    auto* grid = qobject_cast<QGridLayout*>(sectionLayout(page, title));
    // Three presets are one short: the section holds a single line that names the progress, and no
    // grid.
    if (presets < 4) {
        const QList<QLabel*> labels = sectionLabels(page, title);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0]->text(),
                 QStringLiteral("LOCKED - use more Lasso Paint presets to unlock this (3 of 4 used)"));
        QVERIFY(labels[0]->styleSheet().startsWith(QStringLiteral("color: #7d766a;")));
        QCOMPARE(sectionLayout(page, title)->contentsMargins(), QMargins(10, 2, 10, 2));
        QVERIFY(!grid);
        return;
    }
    QVERIFY(grid);
    const int shown = std::min(presets, 6);
    // Each entry has a text and a thumbnail label, including the deleted preset, whose thumbnail
    // has no picture.
    QCOMPARE(int(cells(grid).size()), shown * 2);
    QStringList texts;
    // The texts are the rich-text labels, collected in the order they were added, so the first is
    // the highest ranked.
    for (const Cell& c : cells(grid))
        if (c.label->textFormat() == Qt::RichText)
            texts << c.label->text();
    // Most shapes first; names escaped; the deleted preset keeps its entry, without a picture.
    QCOMPARE(texts.first(),
             QStringLiteral("1. Preset &lt;%1&gt;<br><span style=\"color:#a9a294;\">%2 shapes</span>")
                 .arg(presets - 1)
                 .arg(10 + presets - 1));
    const QString gone =
        QStringLiteral("<span style=\"color:#a9a294;\">11 shapes - no longer in your library</span>");
    const bool goneListed =
        std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.endsWith(gone); });
    // Preset 1 ranks second from last with 11 shapes. Of 4 presets it is third and listed; of 8 it
    // is seventh and falls outside the six.
    QCOMPARE(goneListed, presets <= 6);
    QCOMPARE(int(std::count_if(texts.begin(), texts.end(),
                               [](const QString& t) { return t.contains(QLatin1String("no longer")); })),
             goneListed ? 1 : 0);
}

void TestStatsDialog::topColours() {
    auto doc = paintedDocument(false);
    PaintStats& s = doc->stats;
    // Lasso colours alone: no section at all.
    s.lassoColourWeight = {{0x00F, 5}};
    {
        StatsDialog dialog(doc.get(), nullptr, {});
        QCOMPARE(headerIndex(pageAt(dialog, 0), QStringLiteral("Top colours")), -1);
        QVERIFY(!pageAt(dialog, 0)->findChild<ColourSwatchStrip*>());
    }
    // 30 brush colours: weight rises with the key, uses fall, so the two orders differ.
    for (uint32_t k = 0; k < 30; ++k) {
        // Ordered by uses, key 0 comes first; ordered by weight it would be key 29. The 30 colours
        // also exceed the 24 that a strip shows.
        s.colourWeight[k] = 100 + k;
        s.colourUses[k] = 100 - k;
    }
    // Only weights are given here, as in a record that logged no lasso uses, so the second strip
    // has to fall back on them: key 2 with 3 comes before key 1.
    s.lassoColourWeight = {{0x001, 1}, {0x002, 3}};
    StatsDialog dialog(doc.get(), nullptr, {});
    // The brush strip is added to the page before the lasso strip, so index 0 is the brush's.
    const QList<ColourSwatchStrip*> strips = pageAt(dialog, 0)->findChildren<ColourSwatchStrip*>();
    QCOMPARE(strips.size(), 2);
    QCOMPARE(int(strips[0]->swatches().size()), 24);
    for (uint32_t i = 0; i < 24; ++i) {
        QCOMPARE(strips[0]->swatches()[i].key, i); // by uses
        QCOMPARE(strips[0]->swatches()[i].weight, uint64_t(100 + i));
    }
    // No lasso uses logged: by weight, uses 0.
    QCOMPARE(strips[1]->swatches()[0].key, 0x002u);
    QCOMPARE(strips[1]->swatches()[0].uses, uint64_t(0));
    const QList<QLabel*> labels = pageAt(dialog, 0)->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [](QLabel* l) { return l->text() == QLatin1String("...and with Lasso Paint"); }));
}

void TestStatsDialog::heatmapSection_data() {
    QTest::addColumn<bool>("painted");
    QTest::newRow("painted") << true;
    QTest::newRow("nothing painted") << false;
}

void TestStatsDialog::heatmapSection() {
    QFETCH(bool, painted);
    auto doc = paintedDocument(painted);
    StatsDialog dialog(doc.get(), nullptr, {});
    // Found by object name, as the page has many other labels. It is there in both cases, holding
    // either a picture or a sentence.
    auto* picture = pageAt(dialog, 0)->findChild<QLabel*>(QStringLiteral("heatmapPicture"));
    QVERIFY(picture);
    QCOMPARE(picture->alignment(), Qt::AlignCenter);
    if (painted) {
        // The painting at its longest side of 200 (under 340), dimmed, heat over the red square.
        const QImage shown = picture->pixmap().toImage();
        // The picture is not enlarged to the limit of 340.
        QCOMPARE(shown.size(), QSize(200, 100));
        const QColor paper = shown.pixelColor(5, 5);
        // 42 % of 255 is about 107; the bounds of 60 and 140 leave room for rounding and scaling.
        QVERIFY2(paper.red() < 140 && paper.red() > 60, qPrintable(paper.name())); // white dimmed to 42 %
        // Both points lie on the same red rectangle, so without heat their colours would be equal.
        QVERIFY(shown.pixelColor(60, 40) != shown.pixelColor(85, 25));             // heat at the dab only
        QVERIFY(picture->text().isEmpty());
    } else {
        QVERIFY(picture->pixmap().isNull());
        QCOMPARE(picture->text(),
                 QStringLiteral("(nothing painted yet - the heatmap builds up with every brush stroke)"));
        QVERIFY(picture->wordWrap());
    }
    const struct {
        HeatmapExport kind;
        const char* text;
        const char* tip;
    } buttons[] = {
        {HeatmapExport::Overlay, "Export Overlay PNG...",
         "The finished piece dimmed, with the work heatmap over the top"},
        {HeatmapExport::Greyscale, "Export Greyscale JPG...",
         "The flattened piece in greyscale, with the heat soft-lit on top"},
        {HeatmapExport::Height, "Export Height Map...",
         "16-bit greyscale version for making your own heatmap!"},
    };
    for (const auto& b : buttons) {
        QPushButton* button = dialog.heatmapButton(b.kind);
        QVERIFY(button);
        QCOMPARE(button->text(), QString::fromLatin1(b.text));
        QCOMPARE(button->toolTip(), QString::fromLatin1(b.tip));
        // With nothing painted the buttons are still there but disabled.
        QCOMPARE(button->isEnabled(), painted);
    }
    // The lifetime page has no heat map.
    QVERIFY(!pageAt(dialog, 1)->findChild<QLabel*>(QStringLiteral("heatmapPicture")));
}

void TestStatsDialog::copyStats_data() {
    QTest::addColumn<bool>("withDocument");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("brushCount");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("strokes");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QString>("lastLine");
    // Text literals streamed into a row become QString, which matches the columns. A brush count
    // of -1 stands for an unknown library.
    QTest::newRow("no document: all time") << false << 0 << -1 << "Vesk Paint - all time"
                                           << "Strokes: 9 (0 eraser)" << 39 << "Sketchbook pages turned: 0";
    QTest::newRow("this painting") << true << 0 << 0 << "Vesk Paint - this painting"
                                   << "Strokes: 7 (0 eraser)" << 34 << "Canvas spun: -";
    QTest::newRow("all time over a document")
        << true << 1 << -1 << "Vesk Paint - all time"
        << "Strokes: 9 (0 eraser)" << 39 << "Sketchbook pages turned: 0";
    // A known count of 0 adds the brush line at the end, so there are 40 lines where an unknown
    // count gives 39.
    QTest::newRow("all time with an empty brush library")
        << true << 1 << 0 << "Vesk Paint - all time"
        << "Strokes: 9 (0 eraser)" << 40 << "Brushes: 0 (0 favourited)";
}

// The tab in view decides whose report "Copy Stats" puts on the clipboard, one statistic a
// line with none trailing, and a notice follows.
void TestStatsDialog::copyStats() {
    QFETCH(bool, withDocument);
    QFETCH(int, tab);
    QFETCH(int, brushCount);
    QFETCH(QString, heading);
    QFETCH(QString, strokes);
    QFETCH(int, lineCount);
    QFETCH(QString, lastLine);
    auto doc = paintedDocument(false);
    // 7 here and 9 in the store tell from the copied text which record the report was made from.
    doc->stats.strokes = 7;
    StatsStore::instance().aggregate.strokes = 9;
    StatsDialog::LibraryInfo library;
    library.brushCount = brushCount;
    StatsDialog dialog(withDocument ? doc.get() : nullptr, nullptr, library);
    // Set before the click, since the tab in view when the button is pressed chooses the report.
    dialog.tabs()->setCurrentIndex(tab);
    QStringList notices;
    // The hook stands in for the notice box, which would otherwise block the click.
    dialog.setNoticeHook([&notices](QMessageBox::Icon icon, const QString& title, const QString& text) {
        notices << QStringLiteral("%1 %2: %3").arg(int(icon)).arg(title, text);
    });
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text beforehand, so that a click that copied nothing shows up as this one line.
    clipboard->setText(QStringLiteral("before"), QClipboard::Clipboard);
    dialog.copyButton()->click();
    const QStringList lines = clipboard->text(QClipboard::Clipboard).split(QLatin1Char('\n'));
    // A newline at the end of the report would add an empty last part, so the count and the last
    // line both guard against it.
    QCOMPARE(lines.size(), lineCount);
    QCOMPARE(lines.first(), heading);
    QCOMPARE(lines[3], strokes);
    QCOMPARE(lines.last(), lastLine);
    QCOMPARE(
        notices,
        QStringList{
            QStringLiteral("%1 Copied: Stats copied to the clipboard.").arg(int(QMessageBox::Information))});
}

void TestStatsDialog::copiedBoxOverTheDialog() {
    StatsDialog dialog(nullptr, nullptr, {});
    dialog.show();
    QString seen;
    // As in clearAsksWithNoAsTheDefault(), the timer is set before the blocking call and runs
    // inside the box's event loop. With no box, seen stays empty and the comparison fails.
    QTimer::singleShot(0, &dialog, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = QStringLiteral("%1 %2: %3 %4 %5")
                   .arg(int(box->icon()))
                   .arg(box->windowTitle(), box->text())
                   .arg(box->parentWidget() == &dialog)
                   .arg(int(box->standardButtons()));
        box->button(QMessageBox::Ok)->click();
    });
    dialog.copyStatsText();
    QCOMPARE(seen, QStringLiteral("%1 Copied: Stats copied to the clipboard. 1 %2")
                       .arg(int(QMessageBox::Information))
                       .arg(int(QMessageBox::Ok)));
}

void TestStatsDialog::heatmapExports_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("proposed"); // beside cat.wip
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("format");
    // The chosen name has no extension, so the export adds the one of its kind: over becomes
    // over.png. The last row has one already, and its capitals must be kept.
    QTest::newRow("overlay PNG") << int(HeatmapExport::Overlay) << "Export Heatmap Overlay"
                                 << "cat_heatmap.png"
                                 << "PNG Image (*.png)"
                                 << "over"
                                 << "over.png" << QByteArray("png");
    QTest::newRow("greyscale JPG") << int(HeatmapExport::Greyscale) << "Export Greyscale Heatmap"
                                   << "cat_heat_context.jpg"
                                   << "JPEG Image (*.jpg)"
                                   << "grey"
                                   << "grey.jpg" << QByteArray("jpeg");
    // The format comes from the name, whatever its case.
    QTest::newRow("height map, extension in capitals") << int(HeatmapExport::Height) << "Export Height Map"
                                                       << "cat_heat_height.png"
                                                       << "PNG Image (*.png)"
                                                       << "height.PNG"
                                                       << "height.PNG" << QByteArray("png");
}

// Each export button asks for its file and writes its image there, at the canvas size.
void TestStatsDialog::heatmapExports() {
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QString, proposed);
    QFETCH(QString, filter);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    auto doc = paintedDocument(true);
    // The path supplies the folder and the base name of the proposal: cat.wip becomes
    // cat_heatmap.png beside it. The document itself is not written, so the folder starts out
    // empty.
    doc->filePath = dir.filePath(QStringLiteral("cat.wip")).toUtf8();
    StatsDialog dialog(doc.get(), nullptr, {});
    QStringList asked;
    // Answers in place of the file dialog and keeps the caption, the proposed path and the filter
    // in one list for the comparison below.
    dialog.setSaveFileHook([&](const QString& c, const QString& start, const QString& f) {
        asked << c << start << f;
        return dir.filePath(chosen);
    });
    QStringList notices;
    dialog.setNoticeHook(
        [&notices](QMessageBox::Icon, const QString& title, const QString&) { notices << title; });
    dialog.heatmapButton(HeatmapExport(kind))->click();
    QCOMPARE(asked, (QStringList{caption, dir.filePath(proposed), filter}));
    // A successful export says nothing; only a failure brings up a notice.
    QVERIFY(notices.isEmpty());
    const QString path = dir.filePath(written);
    QCOMPARE(QImageReader(path).format(), format);
    const QImage image(path);
    // The size is that of the canvas, 200 x 100.
    QCOMPARE(image.size(), QSize(200, 100));
    // The file must keep 16 bits for each pixel; an 8-bit PNG would read back in another format.
    if (HeatmapExport(kind) == HeatmapExport::Height)
        QCOMPARE(image.format(), QImage::Format_Grayscale16);
    // Exactly one file, so nothing was written under the name without the extension or left over
    // from the writing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
}

void TestStatsDialog::heatmapExportEnds_data() {
    QTest::addColumn<bool>("withDocument");
    QTest::addColumn<QString>("answer"); // under the temporary folder; null: cancel
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("notices");
    // With nothing to export the file question must not even appear.
    QTest::newRow("no document") << false << "h" << false << QStringList();
    QTest::newRow("cancelled") << true << QString() << true << QStringList();
    // The folder "missing" does not exist, so the write fails after a file was chosen, and this is
    // the one row with a notice.
    QTest::newRow("missing folder") << true << "missing/h" << true
                                    << QStringList{
                                           QStringLiteral("Export Failed: Could not write the image.")};
}

// An export without a document, a cancelled one and one that cannot write leave no file.
void TestStatsDialog::heatmapExportEnds() {
    QFETCH(bool, withDocument);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(QStringList, notices);
    QTemporaryDir dir;
    auto doc = paintedDocument(true);
    StatsDialog dialog(withDocument ? doc.get() : nullptr, nullptr, {});
    bool wasAsked = false;
    dialog.setSaveFileHook([&](const QString&, const QString&, const QString&) {
        wasAsked = true;
        // A null string is what a cancelled file dialog returns.
        return answer.isNull() ? QString() : dir.filePath(answer);
    });
    QStringList shown;
    dialog.setNoticeHook([&shown](QMessageBox::Icon icon, const QString& title, const QString& text) {
        // Inside the lambda a failed comparison returns from the lambda only. The text is then not
        // added, so the check of the notices below differs as well.
        QCOMPARE(icon, QMessageBox::Warning);
        shown << title + QStringLiteral(": ") + text;
    });
    // Called directly and not through a button, because the row without a document has no button
    // to click.
    dialog.exportHeatmapImages(HeatmapExport::Height);
    QCOMPARE(wasAsked, asked);
    QCOMPARE(shown, notices);
    // Folders are listed as well as files, so this also shows that the export did not create the
    // missing folder.
    QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// Widgets, the clipboard and the modal boxes need a full QApplication, unlike the other two tests
// here.
QTEST_MAIN(TestStatsDialog)
#include "test_stats_dialog.moc"
