// The record of the painter's libraries that the main window gives the statistics dialog, over
// real brush, lasso preset and sketchbook libraries in a home of the test's own.
#include "gallery/sketchbook_store.h"
#include "library/brush_preset_library.h"
#include "library/lasso_library.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/start_screen.h"
#include "ui/mainwindow/stats_library_info.h"
#include "ui/panels/lasso_preset_panel.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Packs width times height pixels as R, G, B, A bytes with no row padding, then cuts shortBy bytes
// off the end to imitate a damaged preview. For 240 x 60 that is 57600 bytes, or 57596 with
// shortBy at 4. shortBy must not exceed the full size, since the unsigned subtraction would wrap
// round.
std::vector<uint8_t> filled(int width, int height, QColor colour, int shortBy = 0) {
    std::vector<uint8_t> bytes;
    const size_t count = size_t(width) * size_t(height);
    bytes.reserve(count * 4);
    for (size_t i = 0; i < count; ++i)
        bytes.insert(bytes.end(), {uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()),
                                   uint8_t(colour.alpha())});
    bytes.resize(bytes.size() - size_t(shortBy));
    return bytes;
}

// Gives each preset a fresh id, so two brushes of one name are still separate entries. At width 0
// the preview fields keep their defaults, which is the "nothing stored" case. With shortBy set,
// the recorded width and height still claim the full picture, so only the byte count gives the
// shortage away.
BrushPreset brushNamed(const QString& name, int width = 0, int height = 0, QColor colour = Qt::red,
                       int shortBy = 0) {
    BrushPreset preset;
    preset.name = name.toStdString();
    preset.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    if (width > 0) {
        preset.preview = filled(width, height, colour, shortBy);
        preset.previewWidth = width;
        preset.previewHeight = height;
    }
    return preset;
}

} // namespace

// Each test hands statsLibraryInfo one real source and null for the rest, so a result can only
// come from the source under test. QtTest runs init and cleanup round every data row, so presets
// and books saved by one row are not there for the next.
class TestMainWindowStats : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void brushPreview_data();
    void brushPreview();
    void brushLookupsByName();
    void lassoPreview_data();
    void lassoPreview();
    void sketchbooks_data();
    void sketchbooks();
    void withoutSources();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<QTemporaryDir> home_;
    // HOME as it stood before init, put back by cleanup.
    QByteArray savedHome_;
};

// Every library folder lies under a home of the test's own, never under the user's.
void TestMainWindowStats::init() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    home_ = std::make_unique<QTemporaryDir>();
    // Read before the next line overwrites it. The tests make their panels and libraries after
    // init, so the folders these look up from HOME are already the temporary ones.
    savedHome_ = qgetenv("HOME");
    qputenv("HOME", home_->path().toLocal8Bit());
}

void TestMainWindowStats::cleanup() {
    // HOME goes back before the folder is deleted, so it never names a directory that is gone.
    qputenv("HOME", savedHome_);
    home_.reset();
    store_.reset();
}

void TestMainWindowStats::brushPreview_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("shortBy");
    QTest::addColumn<int>("ratio"); // 0: no picture
    QTest::newRow("120 x 30") << 120 << 30 << 0 << 1;
    // The ratio is the stored width over 120: 240 / 120 = 2, with a height of 240 / 4 = 60. In the
    // rows below, 200 is no whole multiple of 120, and 240 x 30 has half the height it needs.
    QTest::newRow("240 x 60") << 240 << 60 << 0 << 2;
    QTest::newRow("200 x 50, width no multiple of 120") << 200 << 50 << 0 << 0;
    QTest::newRow("240 x 30, height not a quarter") << 240 << 30 << 0 << 0;
    QTest::newRow("240 x 60, four bytes short") << 240 << 60 << 4 << 0;
    QTest::newRow("nothing stored") << 0 << 0 << 0 << 0;
}

void TestMainWindowStats::brushPreview() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, shortBy);
    QFETCH(int, ratio);
    BrushPanel panel;
    panel.library().addPreset(brushNamed(QStringLiteral("Red Ink"), width, height, Qt::red, shortBy));
    const StatsDialog::LibraryInfo info = statsLibraryInfo(&panel, nullptr, nullptr);
    QVERIFY(info.brushPreview && info.brushInLibrary);
    const QImage image = info.brushPreview(QStringLiteral("Red Ink"));
    // Checked for the rows without a picture too: a brush whose preview is unusable still counts
    // as being in the library.
    QVERIFY(info.brushInLibrary(QStringLiteral("Red Ink")));
    if (ratio == 0) {
        QVERIFY(image.isNull());
        return;
    }
    // The size is in stored pixels and the ratio scales it down for display, so 120 x 30 and 240 x
    // 60 both cover 120 x 30 logical pixels.
    QCOMPARE(image.size(), QSize(width, height));
    QCOMPARE(image.devicePixelRatio(), qreal(ratio));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    // Stored as R, G, B, A: a swapped byte order would read blue.
    QCOMPARE(image.pixelColor(width - 1, height - 1), QColor(Qt::red));
}

void TestMainWindowStats::brushLookupsByName() {
    // Held by pointer so that the panel can be destroyed halfway through while the record made
    // from it lives on. The library reference below dies with the panel and must not be used after
    // the reset.
    auto panel = std::make_unique<BrushPanel>();
    BrushPresetLibrary& library = panel->library();
    // The library may start with presets and favourites of its own, so the checks count from these
    // figures. The added brushes are expected at builtIns (red Twin), builtIns + 1 (green Twin)
    // and builtIns + 2 (Soon Renamed).
    const int32_t builtIns = int32_t(library.presets.size());
    const int32_t favouritesBefore = int32_t(library.favourites.size());
    library.addPreset(brushNamed(QStringLiteral("Twin"), 120, 30, Qt::red));
    library.addPreset(brushNamed(QStringLiteral("Twin"), 120, 30, Qt::green));
    library.addPreset(brushNamed(QStringLiteral("Soon Renamed"), 120, 30, Qt::blue));
    library.setFavourite(library.presets[size_t(builtIns) + 1].id, true);
    library.setFavourite(library.presets[size_t(builtIns) + 2].id, true);

    const StatsDialog::LibraryInfo info = statsLibraryInfo(panel.get(), nullptr, nullptr);
    QCOMPARE(info.brushCount, builtIns + 3);
    QCOMPARE(info.favouriteBrushCount, favouritesBefore + 2);
    // Presets are counted, not entries: a repeated or stale id in the list adds nothing.
    library.favourites.push_back(library.favourites.back());
    library.favourites.push_back("no-such-brush");
    // A new record is made here because the counts are numbers held in the record; only the
    // lookups go back to the library.
    QCOMPARE(statsLibraryInfo(panel.get(), nullptr, nullptr).favouriteBrushCount, favouritesBefore + 2);
    // Of two brushes of one name, the first in library order answers.
    QCOMPARE(info.brushPreview(QStringLiteral("Twin")).pixelColor(0, 0), QColor(Qt::red));
    QVERIFY(info.brushInLibrary(QStringLiteral("Twin")));
    // Exact names only.
    QVERIFY(!info.brushInLibrary(QStringLiteral("twin")));
    QVERIFY(info.brushPreview(QStringLiteral("Nobody")).isNull());

    // The library is read when asked, not when the record was made.
    library.presets[size_t(builtIns) + 2].name = "Renamed";
    QVERIFY(info.brushInLibrary(QStringLiteral("Renamed")));
    QCOMPARE(info.brushPreview(QStringLiteral("Renamed")).pixelColor(0, 0), QColor(Qt::blue));
    QVERIFY(!info.brushInLibrary(QStringLiteral("Soon Renamed")));

    // A panel gone since answers nothing rather than reading freed memory.
    panel.reset();
    QVERIFY(!info.brushInLibrary(QStringLiteral("Twin")));
    QVERIFY(info.brushPreview(QStringLiteral("Twin")).isNull());
}

void TestMainWindowStats::lassoPreview_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("shortBy");
    QTest::addColumn<QSize>("size"); // empty: no picture
    // The picture is scaled to fit a 64 x 64 square with its proportions kept: 128 x 32 is halved
    // to 64 x 16, and the 32 x 16 row below is doubled to 64 x 32.
    QTest::newRow("version 9, wide") << 9 << 128 << 32 << 0 << QSize(64, 16);
    QTest::newRow("version 12, tall") << 12 << 32 << 128 << 0 << QSize(16, 64);
    QTest::newRow("version 9, small grows to fit") << 9 << 32 << 16 << 0 << QSize(64, 32);
    // The pixels are complete here, so the version alone decides: 8 is refused where 9 is
    // accepted.
    QTest::newRow("version 8, pixels present") << 8 << 128 << 32 << 0 << QSize();
    QTest::newRow("version 9, four bytes short") << 9 << 128 << 32 << 4 << QSize();
    QTest::newRow("version 9, nothing stored") << 9 << 0 << 0 << 0 << QSize();
}

void TestMainWindowStats::lassoPreview() {
    QFETCH(int, version);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, shortBy);
    QFETCH(QSize, size);
    {
        // The presets are written through a library of the test's own, which is gone before the
        // panel is made. The panel then has to find them in the folder, as it would after a
        // restart.
        LassoLibrary seed(lassoPresetFolder());
        seed.load();
        LassoPaintPreset first;
        first.name = "Wash";
        first.previewPixels = filled(width, height, Qt::blue, shortBy);
        first.previewWidth = width;
        first.previewHeight = height;
        first.previewVersion = version;
        seed.appendPreset(first);
        // A later preset of the same name, always with a picture: the first one answers.
        LassoPaintPreset second = first;
        // The copy would otherwise carry whatever uuid the first preset holds.
        second.uuid.clear();
        // Green and complete, so skipping an unusable first preset would show: the version 8 row
        // would get a 64 x 16 picture where it expects none.
        second.previewPixels = filled(128, 32, Qt::green);
        second.previewWidth = 128;
        second.previewHeight = 32;
        second.previewVersion = 9;
        seed.appendPreset(second);
    }
    LassoPresetPanel panel;
    // Exactly two shows that the panel read the seeded folder and added no presets of its own.
    QCOMPARE(panel.library().presets.size(), size_t(2));
    const StatsDialog::LibraryInfo info = statsLibraryInfo(nullptr, &panel, nullptr);
    QVERIFY(info.lassoPresetPreview);
    const QImage image = info.lassoPresetPreview(QStringLiteral("Wash"));
    // A null QImage reports 0 x 0, while a default QSize is -1 x -1, so the empty expectation has
    // to be translated before comparing.
    QCOMPARE(image.size(), size.isEmpty() ? QSize(0, 0) : size);
    if (!size.isEmpty())
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::blue));
    QVERIFY(info.lassoPresetPreview(QStringLiteral("Nobody")).isNull());
}

void TestMainWindowStats::sketchbooks_data() {
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("fullestPages");
    QTest::addColumn<QString>("fullestName");
    // On a tie the book created first keeps the title, so a later one needs strictly more pages.
    QTest::newRow("two of 12: the earlier") << QList<int>{12, 12} << 24 << 12 << "Book 1";
    QTest::newRow("the fullest in the middle") << QList<int>{3, 12, 5} << 20 << 12 << "Book 2";
    QTest::newRow("growing") << QList<int>{1, 2, 3} << 6 << 3 << "Book 3";
    // A book without pages is never named the fullest, though both books still count towards
    // sketchbookCount.
    QTest::newRow("empty books") << QList<int>{0, 0} << 0 << 0 << "";
    QTest::newRow("no books") << QList<int>{} << 0 << 0 << "";
}

void TestMainWindowStats::sketchbooks() {
    QFETCH(QList<int>, pages);
    QFETCH(int, total);
    QFETCH(int, fullestPages);
    QFETCH(QString, fullestName);
    StartScreen screen(nullptr, home_->filePath(QStringLiteral("sketchbooks.json")));
    SketchbookStore& store = screen.gallery()->store();
    for (int b = 0; b < pages.size(); ++b) {
        // The page files are only named, never created, so the page counts come from the store's
        // lists and not from the disk.
        QStringList files;
        for (int p = 0; p < pages[b]; ++p)
            files << home_->filePath(QStringLiteral("book%1-page%2.wip").arg(b + 1).arg(p + 1));
        store.create(QStringLiteral("Book %1").arg(b + 1), files);
    }
    const StatsDialog::LibraryInfo info = statsLibraryInfo(nullptr, nullptr, &screen);
    QCOMPARE(info.sketchbookCount, int32_t(pages.size()));
    QCOMPARE(info.sketchbookPageCount, total);
    QCOMPARE(info.fullestSketchbookPages, fullestPages);
    QCOMPARE(info.fullestSketchbookName, fullestName);
}

// A missing source differs from an empty one: the brush and sketchbook counts are -1 here, while
// the "no books" row above expects 0. The other figures stay 0 either way, so they cannot tell the
// two apart. The lookups are left unset, and a caller must test one before calling it.
void TestMainWindowStats::withoutSources() {
    const StatsDialog::LibraryInfo info = statsLibraryInfo(nullptr, nullptr, nullptr);
    QVERIFY(!info.brushPreview);
    QVERIFY(!info.brushInLibrary);
    QVERIFY(!info.lassoPresetPreview);
    QCOMPARE(info.brushCount, -1);
    QCOMPARE(info.favouriteBrushCount, 0);
    QCOMPARE(info.sketchbookCount, -1);
    QCOMPARE(info.sketchbookPageCount, 0);
    QCOMPARE(info.fullestSketchbookPages, 0);
    QVERIFY(info.fullestSketchbookName.isEmpty());
}

// The panels and the start screen are widgets, so they need the QApplication this macro sets up
// before the tests run.
QTEST_MAIN(TestMainWindowStats)
#include "test_main_window_stats.moc"
