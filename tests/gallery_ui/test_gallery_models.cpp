// The page grid's and the shelf's models over a real index on real files and a store on a
// scratch file: rows in both modes, the card's roles, badges, tooltips, thumbnail requests and
// the change notifications the views repaint by.
#include "settings/app_settings.h"
#include "gallery/gallery_index.h"
#include "gallery/gallery_test_files.h"
#include "gallery/sketchbook_store.h"
#include "support/test_settings.h"
#include "ui/gallery/gallery_model.h"

#include <QLocale>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;
using namespace vesk::test;

namespace {

// The pixel format has no alpha channel, so only the low 24 bits of the colour count: 0xff808080
// gives a mid-grey image.
QImage solidPng(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Waiting for the jobs alone is not enough: processEvents() then delivers whatever was queued for
// this thread meanwhile, so a caller may read hasThumbnail or the full size straight after. It
// must run on the thread that owns the index.
void loadAll(GalleryIndex& index) {
    for (int row = 0; row < index.count(); ++row)
        index.requestThumbnail(row);
    index.waitForJobs();
    QCoreApplication::processEvents();
}

} // namespace

// Each test builds its own index and model on the stack, index first: the models keep working
// through the pointers they are given, so the index and the store have to be destroyed after them.
// Only the settings store lives across tests; files live for one test, or one data row.
class TestGalleryModels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settings_ = std::make_unique<ScopedSettingsStore>(); }
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the settings or files of the row before. Replacing dir_ destroys the old directory object,
    // which deletes its files; that is why names such as p0.wip and sketchbooks.json can be used
    // again and again.
    void init() {
        AppSettings::instance().settings.clear();
        dir_ = std::make_unique<QTemporaryDir>();
    }

    void emptyIndexAndTheNewPageCard() {
        GalleryIndex index;
        GalleryModel model(&index);
        QCOMPARE(model.rowCount(), 0);

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setCreateCardShown(true);
        // Repeating the same value must not reset the model a second time, since a reset costs a
        // view its selection and scroll position.
        model.setCreateCardShown(true);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 1);
        // Asked for the children of a row, a flat list has to answer 0, whatever its own row count
        // is.
        QCOMPARE(model.rowCount(model.index(0)), 0);

        const QModelIndex card = model.index(0);
        QCOMPARE(card.data(Qt::DisplayRole).toString(), QString("New Page"));
        QCOMPARE(card.data(Qt::ToolTipRole).toString(),
                 QString("Add a blank page with the same settings as the last one"));
        QCOMPARE(card.data(GalleryModel::CreateCardRole).toBool(), true);
        // The card is not a page, so page roles give an invalid QVariant rather than an empty
        // value. A delegate can therefore tell "no such thing" from "nothing yet".
        for (const int role : {int(Qt::DecorationRole), int(GalleryModel::PathRole),
                               int(GalleryModel::BadgeRole), int(GalleryModel::ThumbnailLoadedRole)})
            QVERIFY2(!card.data(role).isValid(), qPrintable(QString::number(role)));
        // Row 1 is past the end, so index() itself returns an invalid index and data() has to cope
        // with that.
        QVERIFY(!model.data(model.index(1), Qt::DisplayRole).isValid());
        // Reading the card's roles, the decoration included, must not reach the index as a
        // thumbnail request.
        QCOMPARE(index.thumbnailJobsStarted(), 0);
    }

    void pathListKeepsOrderAndSkipsUnlisted() {
        const QString a = dir_->filePath("a.wip"), b = dir_->filePath("b.wip"), c = dir_->filePath("c.wip");
        for (const QString& p : {a, b, c})
            QVERIFY(writeWip(p));
        GalleryIndex index;
        index.setSources({a, b, c}, {}, {});
        GalleryModel model(&index);
        QCOMPARE(model.rowCount(), 3); // all items, as built

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Three paths go in and two rows come out: gone.wip has no item in the index and is
        // dropped without leaving a gap, so a moves up to row 1. The order is that of this list,
        // not of the index.
        model.setPaths({c, dir_->filePath("gone.wip"), a});
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0).data().toString(), QString("c.wip"));
        QCOMPARE(model.index(1).data().toString(), QString("a.wip"));
        QCOMPARE(model.index(1).data(GalleryModel::PathRole).toString(),
                 index.items()[index.indexOf(a)].path);

        // The card follows the pages; all-items mode lists the index's own order again.
        model.setCreateCardShown(true);
        // With c and a in rows 0 and 1, the card lands in row 2.
        QCOMPARE(model.index(2).data(GalleryModel::CreateCardRole).toBool(), true);
        QCOMPARE(model.index(1).data(GalleryModel::CreateCardRole).toBool(), false);
        model.showAll();
        // One reset each for setPaths, setCreateCardShown and showAll.
        QCOMPARE(resets.count(), 3);
        // Three items plus the card: switching the mode leaves the card on.
        QCOMPARE(model.rowCount(), 4);
        // Names are compared with the index's own items instead of a fixed list, so the test does
        // not depend on how the index sorts.
        for (int r = 0; r < 3; ++r)
            QCOMPARE(model.index(r).data().toString(), index.items()[size_t(r)].name);
    }

    void indexChangesRebuildTheRows() {
        const QString a = dir_->filePath("a.wip"), b = dir_->filePath("b.wip");
        QVERIFY(writeWip(a));
        QVERIFY(writeWip(b));
        GalleryIndex index;
        // Both files exist on disk, but only a is a source. What counts for a row is being listed
        // by the index, not being a file.
        index.setSources({a}, {}, {});
        GalleryModel model(&index);
        connect(&index, &GalleryIndex::itemsChanged, &model, &GalleryModel::onItemsChanged);
        // b gets no row yet, but the model has to remember the whole list it was given. When b is
        // listed later it must appear without another setPaths call, and in front of a.
        model.setPaths({b, a});
        QCOMPARE(model.rowCount(), 1);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        index.setSources({a, b}, {}, {});
        // A lower bound, as the number of itemsChanged signals for one setSources call is the
        // index's own affair; only the rows that result are fixed.
        QVERIFY(resets.count() >= 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0).data().toString(), QString("b.wip"));
    }

    void badges_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("badge");
        QTest::newRow("native document") << "page.wip"
                                         << "";
        QTest::newRow("jpeg") << "x.jpeg"
                              << "JPEG";
        QTest::newRow("png in lower case") << "y.png"
                                           << "PNG";
        QTest::newRow("psd") << "z.psd"
                             << "PSD";
    }
    void badges() {
        QFETCH(QString, name);
        QFETCH(QString, badge);
        const QString path = dir_->filePath(name);
        if (name.endsWith(".wip"))
            QVERIFY(writeWip(path));
        else if (name.endsWith(".psd"))
            QVERIFY(writeFile(path, psdFile(40, 30, QByteArray())));
        else
            QVERIFY(solidPng(20, 10, 0xff808080).save(path, name.endsWith(".png") ? "PNG" : "JPG"));
        GalleryIndex index;
        // Called wherever these tests list png, jpeg or psd files; the tests that use .wip files
        // alone do without it.
        index.setFilters(true, true);
        index.setSources({path}, {}, {});
        GalleryModel model(&index);
        QCOMPARE(model.rowCount(), 1);
        const QVariant value = model.index(0).data(GalleryModel::BadgeRole);
        // The type is checked as well because toString() gives "" for an invalid QVariant too. A
        // native page must answer with a real, empty string, unlike the card, which answers with
        // nothing.
        QCOMPARE(value.typeId(), int(QMetaType::QString));
        QCOMPARE(value.toString(), badge);
    }

    void tooltips_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("obscure");
        // The line carries its own leading newline, so an empty value adds no blank line to the
        // expected text.
        QTest::addColumn<QString>("sizeLine");
        // A native document's full size is never known; a PNG's comes with its thumbnail.
        QTest::newRow("width 0: no size line") << "a.wip" << false << "";
        QTest::newRow("png with its size") << "b.png" << false << "\n90 x 30 px";
        QTest::newRow("obscured") << "c.png" << true << "\n90 x 30 px";
    }
    void tooltips() {
        QFETCH(QString, name);
        QFETCH(bool, obscure);
        QFETCH(QString, sizeLine);
        const QString path = dir_->filePath(name);
        QVERIFY(name.endsWith(".wip") ? writeWip(path) : solidPng(90, 30, 0xff204060).save(path));
        GalleryIndex index;
        index.setFilters(true, true);
        index.setSources({path}, {}, {});
        if (obscure)
            index.setObscured(0, true);
        // Loading comes before the tooltip is read because a PNG's width and height are filled in
        // along with its thumbnail; without it the size line would be absent.
        loadAll(index);
        GalleryModel model(&index);
        const GalleryItem& item = index.items()[0];
        QVERIFY(item.hasThumbnail);
        // For b.png this gives four lines: the path, "90 x 30 px", the file size and the
        // modification time. File size and time come from the item, and the size goes through the
        // default QLocale, so the text matches on any machine and in any language setting.
        const QString expected = item.path + sizeLine + "\n" +
                                 QLocale().formattedDataSize(item.size, 2, QLocale::DataSizeIecFormat) +
                                 "\n" + item.modified.toString("yyyy-MM-dd HH:mm") +
                                 (obscure ? "\n(obscured)" : "");
        QCOMPARE(model.index(0).data(Qt::ToolTipRole).toString(), expected);
    }

    void thumbnailsAreAskedOfTheIndexAndOneRowRepaints() {
        const QString a = dir_->filePath("a.wip"), b = dir_->filePath("b.wip"), c = dir_->filePath("c.wip");
        for (const QString& p : {a, b, c})
            QVERIFY(writeWip(p, 64, 48));
        GalleryIndex index;
        index.setSources({a, b, c}, {}, {});
        GalleryModel model(&index);
        connect(&index, &GalleryIndex::thumbReady, &model, &GalleryModel::onThumbReady);
        // a is shown twice: only its first row is reported.
        model.setPaths({c, a, a});

        // Rows are now c, a, a, so this is the first of the two rows for a. The index object stays
        // usable to the end of the test because the model is not reset again.
        const QModelIndex shown = model.index(1);
        QCOMPARE(shown.data(GalleryModel::ThumbnailLoadedRole).toBool(), false);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QVariant first = shown.data(Qt::DecorationRole);
        QCOMPARE(first.typeId(), int(QMetaType::QPixmap));
        // Before loading, the answer is a null QPixmap, not an invalid QVariant: reading the role
        // is what starts the job, and the delegate gets a value of the usual type to draw a
        // placeholder for.
        QVERIFY(first.value<QPixmap>().isNull());
        shown.data(Qt::DecorationRole); // a repeated paint asks again; the index keeps one job
        QCOMPARE(index.thumbnailJobsStarted(), 1);
        index.waitForJobs();
        // The signal may still be queued when waitForJobs() returns, so the check runs the event
        // loop until it arrives.
        QTRY_COMPARE(changed.count(), 1);
        // First and last index of the change are both row 1, so a view repaints a single tile and
        // not the whole grid.
        QCOMPARE(changed[0][0].value<QModelIndex>().row(), 1);
        QCOMPARE(changed[0][1].value<QModelIndex>().row(), 1);
        QCOMPARE(shown.data(GalleryModel::ThumbnailLoadedRole).toBool(), true);
        const QPixmap thumb = shown.data(Qt::DecorationRole).value<QPixmap>();
        QVERIFY(!thumb.isNull());
        QCOMPARE(thumb.size(), index.items()[size_t(index.indexOf(a))].thumbnail.size());

        // An item the model does not show changes no row.
        index.requestThumbnail(index.indexOf(b));
        index.waitForJobs();
        // A plain wait, because QTRY_COMPARE would pass at once: the count is already 1, and a
        // wrong second signal needs time to show up.
        QTest::qWait(20);
        QCOMPARE(changed.count(), 1);
    }

    void bookTooltipsAndCard_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("one page") << "Trees" << 1 << "Trees\n1 page";
        QTest::newRow("two pages") << "Trees" << 2 << "Trees\n2 pages";
        QTest::newRow("no pages") << "Trees" << 0 << "Trees\nEmpty - drag a wip into it";
        // Guards against filling the text with chained arg() calls. From "%1\n%2 pages" the first
        // call would give "50%2 off\n%2 pages", and the second would replace both markers: "502
        // off\n2 pages".
        QTest::newRow("a name holding a placeholder") << "50%2 off" << 2 << "50%2 off\n2 pages";
    }
    void bookTooltipsAndCard() {
        QFETCH(QString, name);
        QFETCH(int, pages);
        QFETCH(QString, tooltip);
        QStringList files;
        for (int i = 0; i < pages; ++i)
            files << dir_->filePath(QString("p%1.wip").arg(i));
        SketchbookStore store(dir_->filePath("sketchbooks.json"));
        const QString id = store.create(name, files);
        GalleryIndex index;
        SketchbookModel model(&store, &index);
        // One book plus the "New Sketchbook" card, which is always the last row here.
        QCOMPARE(model.rowCount(), 2);
        const QModelIndex book = model.index(0);
        QCOMPARE(book.data(Qt::ToolTipRole).toString(), tooltip);
        QCOMPARE(book.data(Qt::DisplayRole).toString(), name);
        QCOMPARE(book.data(SketchbookModel::BookIdRole).toString(), id);
        QCOMPARE(book.data(SketchbookModel::PageCountRole).toInt(), pages);
        QCOMPARE(book.data(SketchbookModel::CreateCardRole).toBool(), false);
        QCOMPARE(book.data(SketchbookModel::ShelvedRole).toBool(), false);

        const QModelIndex card = model.index(1);
        QCOMPARE(card.data(Qt::DisplayRole).toString(), QString("New\nSketchbook"));
        QCOMPARE(card.data(Qt::ToolTipRole).toString(),
                 QString("Make an empty sketchbook - or drop a page here to make one holding it!"));
        QCOMPARE(card.data(SketchbookModel::CreateCardRole).toBool(), true);
        for (const int role : {int(SketchbookModel::BookIdRole), int(SketchbookModel::PreviewsRole),
                               int(SketchbookModel::PageCountRole), int(SketchbookModel::ShelvedRole)})
            QVERIFY2(!card.data(role).isValid(), qPrintable(QString::number(role)));
    }

    void shelvedBooksPreviewNothingAndAskForNothing() {
        QStringList pages;
        for (int i = 0; i < 2; ++i) {
            pages << dir_->filePath(QString("p%1.wip").arg(i));
            QVERIFY(writeWip(pages.last()));
        }
        SketchbookStore store(dir_->filePath("sketchbooks.json"));
        const QString id = store.create("Put away", pages);
        QVERIFY(store.setShelved(id, true));
        GalleryIndex index;
        index.setSources(pages, {}, {});
        SketchbookModel model(&store, &index);

        const QVariant none = model.index(0).data(SketchbookModel::PreviewsRole);
        // A shelved book answers with an empty list, not an invalid value; invalid is what the
        // card gives for this role.
        QCOMPARE(none.typeId(), int(QMetaType::QVariantList));
        QVERIFY(none.toList().isEmpty());
        QCOMPARE(index.thumbnailJobsStarted(), 0);

        // With every thumbnail in memory, an empty answer can only come from the shelved state and
        // not from images that are still on their way.
        loadAll(index);
        QVERIFY(model.index(0).data(SketchbookModel::PreviewsRole).toList().isEmpty());
        QCOMPARE(model.index(0).data(SketchbookModel::ShelvedRole).toBool(), true);
        // Face-out, the same book shows its loaded pages.
        QVERIFY(store.setShelved(id, false));
        // The model was built while the book was shelved, so it has to look the state up again
        // instead of keeping what it found at construction.
        QCOMPARE(model.index(0).data(SketchbookModel::PreviewsRole).toList().size(), 2);
    }

    void previewsAreTheFirstListedPages() {
        // Pages 0 and 1 exist but are not listed; 2 .. 5 are, each in a colour of its own.
        const QList<uint32_t> colours{0xff0000ff, 0xff00ff00, 0xffff0000, 0xff00ffff, 0xffff00ff, 0xffffff00};
        QStringList pages;
        for (int i = 0; i < colours.size(); ++i) {
            pages << dir_->filePath(QString("p%1.wip").arg(i));
            QVERIFY(writeWip(pages.last(), 64, 48, 64, 1, 0, colours[i]));
        }
        SketchbookStore store(dir_->filePath("sketchbooks.json"));
        store.create("Mixed", pages);
        store.create("Unlisted", pages.mid(0, 2));
        GalleryIndex index;
        // The index lists p2 to p5. "Mixed" therefore has six pages of which four can be shown,
        // and "Unlisted" has two of which none can.
        index.setSources(pages.mid(2), {}, {});
        SketchbookModel model(&store, &index);
        connect(&index, &GalleryIndex::thumbReady, &model, &SketchbookModel::onThumbReady);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // Placeholders first, with one request per previewed page.
        const QVariantList waiting = model.index(0).data(SketchbookModel::PreviewsRole).toList();
        // Three previews at most: p2, p3 and p4. Unlisted pages are passed over without using up a
        // place, and p5 is left out.
        QCOMPARE(waiting.size(), 3);
        for (const QVariant& v : waiting) {
            QCOMPARE(v.typeId(), int(QMetaType::QPixmap));
            QVERIFY(v.value<QPixmap>().isNull());
        }
        // Three jobs and not four: p5 is listed too, but a page that is not previewed must not be
        // loaded.
        QCOMPARE(index.thumbnailJobsStarted(), 3);

        index.waitForJobs();
        QTRY_COMPARE(changed.count(), 3);
        for (const QList<QVariant>& change : changed) {
            QCOMPARE(change[0].value<QModelIndex>().row(), 0);
            // The reported range runs from the first row to the last, here 0 to 2 with two books
            // and the card. Unlike the page grid, the shelf repaints as a whole for each
            // thumbnail.
            QCOMPARE(change[1].value<QModelIndex>().row(), model.rowCount() - 1);
        }
        const QVariantList loaded = model.index(0).data(SketchbookModel::PreviewsRole).toList();
        QCOMPARE(loaded.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QImage image = loaded[i].value<QPixmap>().toImage();
            QVERIFY(!image.isNull());
            const QColor seen = image.pixelColor(image.width() / 2, image.height() / 2);
            const uint32_t c = colours[i + 2];
            // Swaps red and blue to get from the file's byte order to QRgb. For i = 0 the colour
            // is 0xffff0000: the low byte 0 goes to red, the high 0xff to blue, which gives
            // 0x0000ff. This proves which page each preview shows, and in which order.
            QCOMPARE(seen.rgb() & 0xffffff, ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff));
        }
        QVERIFY(model.index(1).data(SketchbookModel::PreviewsRole).toList().isEmpty());
        // The count still includes pages the index does not list, so a book can have pages and no
        // previews.
        QCOMPARE(model.index(1).data(SketchbookModel::PageCountRole).toInt(), 2);
    }

private:
    // Created before the first init() touches AppSettings and kept until the test object goes, so
    // it covers every test.
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_MAIN(TestGalleryModels)
#include "test_gallery_models.moc"
