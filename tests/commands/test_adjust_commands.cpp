// The selection, last-stroke, adjustment and filter commands over bare documents, with the
// dialogs scripted through the recording host.
#include "commands/adjustment_commands.h"
#include "commands/filter_commands.h"
#include "commands/filter_row_plan.h"
#include "commands/last_stroke_commands.h"
#include "commands/quick_mask_adjustment.h"
#include "commands/selection_commands.h"
#include "core/parallel_for.h"
#include "document/selection/quick_mask.h"
#include "filters/blur_filter.h"
#include "filters/high_pass_filter.h"
#include "filters/sharpen_filter.h"

#include "layer_commands_fixture.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace vesk;
using namespace vesk::test;

// SelectionMode goes through QTest::addColumn and QFETCH as its own type, which needs a metatype.
// The macro has to stand at global scope and before the first use of the type in a test table. The
// tables that carry AdjustmentType or BlendMode store an int and cast it back, so those enums have
// no such line.
Q_DECLARE_METATYPE(vesk::SelectionMode)

namespace {

// The base class is built first, so the host exists by the time the four command groups bind to
// it, and they go before it on destruction. The groups, the base's LayerCommands and the undo
// controller see one document through that host. host.doc starts null: a test assigns it before it
// calls a command.
struct Bench : CommandBench {
    SelectionCommands selection{host};
    LastStrokeCommands strokes{host};
    AdjustmentCommands adjustments{host};
    FilterCommands filters{host};
};

// Returns a copy on purpose. A test keeps the bytes from before a command and compares them
// afterwards, which a reference into the live selection would turn into a comparison with itself.
std::vector<uint8_t> maskOf(const Document& doc) {
    return doc.selection->mask();
}

// One layer "A" painted with a colour that differs at every pixel, opaque, active.
std::shared_ptr<Document> paintedDocument(int w = 64, int h = 64) {
    // The tile size is 16, so the default 64 x 64 canvas is a 4 x 4 grid of tiles. paintStroke
    // relies on that grid when it lists the tiles it saves.
    auto doc = std::make_shared<Document>(w, h, 16, 0, CanvasShape::Rectangle);
    // Emptying the stack first gives "A" index 0 whatever the constructor put there. paintStroke
    // and many of the tests address the layer by that index.
    doc->layers->layers.clear();
    LayerPtr a = doc->layers->addLayer("A");
    // Red grows with x and green with y: at 64 x 64 the pixel (32, 16) gets red 0.5 and green
    // 0.25, and one column is about four 8-bit levels, so neighbours stay distinct after rounding.
    // extract() rebuilds row 5 from the same formula, so the two have to change together.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a->pixels->setPixel(x, y, Colour{float(x) / float(w), float(y) / float(h), 0.5f, 1.0f});
    doc->layers->setActiveIndex(0);
    return doc;
}

// Comparing the packed 8-bit value, not the float colour, makes equality mean the same bytes,
// without noise from the conversion to float.
uint32_t pixelBytes(const TiledCanvas& canvas, int x, int y) {
    return canvas.pixelAt(x, y).toRgba8();
}

// A stroke of half-covering red over rows 4..9, columns 10..49 of layer 0, recorded as the
// last stroke. The painted tiles are (0, 0) to (3, 0) of the 16-pixel grid.
void paintStroke(Document& doc, bool erase = false) {
    // Stands in for the brush: it saves the tiles, paints the pixels by hand and then files the
    // record that fade and extract read. The order matters, since the saved bytes must be those
    // from before the paint and the record is made over the finished stroke.
    TiledCanvas& pixels = *doc.layers->layerAt(0)->pixels;
    std::vector<StrokeTileBefore> before;
    // Columns 10 to 49 fall in tiles 10 / 16 = 0 to 49 / 16 = 3, and rows 4 to 9 lie in tile row
    // 0, so these four tiles hold every pixel the stroke touches. A wider or lower stroke needs
    // more tiles here.
    for (int tx = 0; tx < 4; ++tx) {
        StrokeTileBefore b;
        b.key = TileKey{tx, 0};
        // A grid cell may have no tile yet. Such an entry is still added, with its key but without
        // bytes and without existed set, so the record can tell an absent tile from a saved one.
        if (const std::shared_ptr<Tile> tile = pixels.findTile(tx, 0)) {
            const uint8_t* p = tile->pixelsForRead();
            // The bytes are copied out because the loop below writes into the same tiles. A kept
            // pointer would show the painted pixels instead of the old ones.
            b.bytes.assign(p, p + tile->byteSize());
            b.existed = true;
        }
        before.push_back(std::move(b));
    }
    for (int y = 4; y < 10; ++y) {
        for (int x = 10; x < 50; ++x) {
            const Colour c = pixels.pixelAt(x, y);
            const float a = 0.5f;
            // Source-over with straight alpha. On an opaque pixel outA = 0.5 + 1 x 0.5 = 1, and a
            // red of 0.3125 becomes 0.5 + 0.3125 x 0.5 = 0.65625, while green and blue are halved.
            // outA is at least 0.5, so the divisions below cannot meet zero. The eraser keeps the
            // colour and halves the alpha.
            const float outA = a + c.a * (1.0f - a);
            pixels.setPixel(x, y,
                            erase
                                ? Colour{c.r, c.g, c.b, c.a * 0.5f}
                                : Colour{(a + c.r * c.a * (1.0f - a)) / outA, (c.g * c.a * (1.0f - a)) / outA,
                                         (c.b * c.a * (1.0f - a)) / outA, outA});
        }
    }
    // Filed after the loop, when the pixels already show the stroke. staleStrokeAnswers depends on
    // this: once a stroke pixel differs from what was there at this call, fade and extract treat
    // the record as gone.
    doc.recordLastStroke(0, before, erase, Colour{1.0f, 0.0f, 0.0f, 1.0f}, true, nullptr);
}

// The range is half open: 0 to 64 gives the whole row of a 64-pixel canvas. Row 5 crosses the
// stroke, and columns 0 to 9 and 50 to 63 lie beside it, so a comparison of the row also catches a
// write outside the stroke.
std::vector<uint32_t> rowBytes(const TiledCanvas& canvas, int y, int x0, int x1) {
    std::vector<uint32_t> out;
    for (int x = x0; x < x1; ++x)
        out.push_back(pixelBytes(canvas, x, y));
    return out;
}

// A rectangle 20..39 x 20..39 selected, its left column at half weight.
void selectSoftRect(Document& doc) {
    // The weights are written straight into the mask, row by row at y x width + x. Column 20 gets
    // 128, about half, and columns 21 to 39 get 255, so a test sees the mixed, the full and the
    // untouched case in one row.
    Selection& sel = *doc.selection;
    std::vector<uint8_t>& m = sel.mutableMask();
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            m[size_t(y * sel.width() + x)] = x == 20 ? 128 : 255;
    // The bytes changed through a reference, which the selection cannot notice by itself. This
    // call tells it, so that whatever it derives from the mask follows the new weights.
    sel.markChanged();
}

// One layer "A" whose pixels run through every alpha from fully clear to opaque, each with a
// colour of its own, active: the soft edges an adjustment must leave as soft as they were.
std::shared_ptr<Document> translucentDocument() {
    // 32 x 16 gives 512 pixels, so the alpha i % 256 runs through its range twice: the pixels 0
    // and 256 are clear, 255 and 511 opaque.
    auto doc = std::make_shared<Document>(32, 16, 16, 0, CanvasShape::Rectangle);
    doc->layers->layers.clear();
    LayerPtr a = doc->layers->addLayer("A");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const int i = y * 32 + x;
            // Red wraps round every few pixels, green falls from 255 to 100 along a row and blue
            // rises from 40 to 235 down the rows. Building the colour from bytes divided by 255
            // puts each channel on an 8-bit level, so little is left to rounding when it is
            // stored.
            const uint8_t bytes[4] = {uint8_t(i * 7), uint8_t(255 - x * 5), uint8_t(40 + y * 13),
                                      uint8_t(i % 256)};
            a->pixels->setPixel(
                x, y, Colour{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f});
        }
    doc->layers->setActiveIndex(0);
    return doc;
}

// The same pixels made opaque: what the adjustment's colour is computed from.
QImage opaqueCopy(const QImage& image) {
    // RGBA8888 fixes the byte order, so offset 3 is the alpha on every platform. The first write
    // through scanLine detaches the copy, and the caller's image keeps its own alpha, which the
    // tests need afterwards to put back.
    QImage out = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.scanLine(y)[x * 4 + 3] = 255;
    return out;
}

// Settings well away from the defaults, so that a bake visibly moves the colours. Tests call this
// once for the dialog's layer and again for the reference bake, which keeps both on the same
// values.
AdjustmentData levels() {
    AdjustmentData d;
    d.type = AdjustmentType::Levels;
    d.levels.inBlack = 0.25f;
    d.levels.gamma = 0.6f;
    return d;
}

// 80 x 72 pixels (5 x 5 tiles of 16, the last row and column cut) whose bytes differ at every
// pixel, with every kind of alpha from clear to opaque.
std::shared_ptr<Document> patternedDocument() {
    // 80 / 16 gives 5 tile columns and 72 / 16 = 4.5 needs 5 tile rows, the last one covered for
    // half its height. A tile loop that ignores the canvas edge would go wrong there.
    auto doc = std::make_shared<Document>(80, 72, 16, 0, CanvasShape::Rectangle);
    doc->layers->layers.clear();
    LayerPtr a = doc->layers->addLayer("A");
    QImage image(80, 72, QImage::Format_RGBA8888);
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 80; ++x) {
            // At (10, 4) the bytes are 34, 243, 40 and alpha 40 + 90 = 130. Where x + y is a
            // multiple of 9 the alpha is 0 while colour bytes are still set, as at (4, 5);
            // elsewhere it lies between 40 and 255.
            uchar* p = image.scanLine(y) + x * 4;
            p[0] = uchar(x * 3 + y);
            p[1] = uchar(255 - y * 3);
            p[2] = uchar((x * y) & 0xFF);
            p[3] = (x + y) % 9 == 0 ? 0 : uchar(40 + (x * 7 + y * 5) % 216);
        }
    a->pixels->writeImage(Rect{0, 0, 80, 72}, image);
    doc->layers->setActiveIndex(0);
    return doc;
}

// The soft ellipse selection the tables use: clear outside, every weight at its rim, whole
// inside, so the write takes all three of its rules.
void selectSoftEllipse(Document& doc) {
    // The weight depends on the distance d from the centre, measured in radii of 30 and 26 pixels:
    // 255 up to d = 0.8, 127 at d = 1 and 0 from d = 1.2. The ellipse ends before the edges of the
    // 80 x 72 canvas, so the selection's bounds are smaller than the picture and offsets into a
    // cropped result are put to the test.
    Selection& sel = *doc.selection;
    std::vector<uint8_t>& m = sel.mutableMask();
    for (int y = 0; y < sel.height(); ++y)
        for (int x = 0; x < sel.width(); ++x) {
            const double dx = (x - 41.5) / 30.0, dy = (y - 33.5) / 26.0;
            const double d = std::sqrt(dx * dx + dy * dy);
            m[size_t(y * sel.width() + x)] = uint8_t(std::clamp((1.2 - d) / 0.4, 0.0, 1.0) * 255.0);
        }
    sel.markChanged();
}

// The filter's result put into the pixels as the synchronous command did, a pixel at a time:
// through the selection's weight when there is one (clear keeps, 253 and up replaces, the rest
// mixes), and only inside the selection's bounds.
QImage writtenAsBefore(const QImage& before, const QImage& result, const Document& doc) {
    // The two images differ in size: before covers the whole canvas, result just the selection's
    // bounds. Pixels outside the bounds, or of weight 0 inside them, come through from the copy
    // unchanged.
    QImage out = before.copy();
    const Rect r = doc.selectionBounds();
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            // cx and cy address the canvas, x and y the cropped result. With bounds that start at
            // column 6, column 0 of the result belongs to canvas column 6.
            const int cx = r.x + x, cy = r.y + y;
            // Without a selection the weight is 255 everywhere, which takes the replace branch
            // below and copies the result as it is.
            const int a = doc.hasSelection() ? doc.selection->mask()[size_t(cy * doc.width() + cx)] : 255;
            uchar* d = out.scanLine(cy) + cx * 4;
            const uchar* p = result.constScanLine(y) + x * 4;
            if (a == 0)
                continue;
            if (a >= 253) {
                std::memcpy(d, p, 4);
                continue;
            }
            // The four channels, alpha included, are mixed as plain bytes and the fraction is cut
            // off. With 100 in the picture, 200 in the result and weight 128, t is about 0.502 and
            // the mix 150.2 is stored as 150. Rounding here instead would put this reference one
            // level off in places.
            const float t = float(a) / 255.0f;
            for (int c = 0; c < 4; ++c)
                d[c] = uint8_t(std::clamp(float(d[c]) * (1.0f - t) + float(p[c]) * t, 0.0f, 255.0f));
        }
    return out;
}

// The bake on one thread, as the command made it before: a loop started inside another
// parallel loop's worker runs inline.
QImage bakedOnOneThread(const QImage& source, const AdjustmentData& data) {
    // The loop has two indices so that it is handed to workers at all. Index 0 does the bake and
    // index 1 does nothing, so a single thread writes out.
    QImage out;
    parallel::forEachIndex(2, 2, 1, [&](int64_t i) {
        if (i == 0) {
            // Confirms that the bake really runs inside a worker. Without that its own loop could
            // spread over threads, and the comparison would set the threaded bake against itself.
            QVERIFY(parallel::insideParallelWorker());
            out = AdjustmentCommands::bakeAdjustment(source, data, BlendMode::Normal, 1.0f);
        }
    });
    return out;
}

// Row numbers match the names listed in adjustmentOkMatchesTheSynchronousBake_data; reorder both
// or neither. Row 3, and any other number, falls to Invert, which needs no settings.
AdjustmentData tableAdjustment(int row) {
    AdjustmentData d;
    switch (row) {
    case 0:
        d.type = AdjustmentType::HueSaturation;
        d.hueSaturation.hue = 50.0f;
        d.hueSaturation.saturation = 30.0f;
        d.hueSaturation.lightness = -12.0f;
        break;
    case 1:
        d.type = AdjustmentType::Curves;
        d.curves.master = {{0.0f, 0.1f}, {0.4f, 0.7f}, {1.0f, 0.9f}};
        break;
    case 2:
        d = levels();
        break;
    default:
        d.type = AdjustmentType::Invert;
        break;
    }
    return d;
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data fills the table for its
// namesake, which then runs once per row and reads its columns with QFETCH. The class has no
// members: every test builds its own documents and benches, so none depends on what another left
// behind.
class TestAdjustCommands : public QObject {
    Q_OBJECT

private slots:
    // --- Selection commands

    void wholeMaskOnRoundCanvas() {
        // Select All and Select Inverse both write whole masks, and on a round canvas the corners
        // must stay unselected. The shape's own clip, one byte per pixel, serves as the reference
        // for both.
        Bench b;
        b.host.doc = std::make_shared<Document>(48, 32, 16, 0, CanvasShape::Round);
        const std::vector<uint8_t> clip = b.host.doc->selection->shapeClip();
        QCOMPARE(clip.size(), size_t(48 * 32));
        b.selection.onSelectAll();
        QCOMPARE(lastLabel(*b.host.doc), QStringLiteral("Select All"));
        // Looks just at pixels where the clip is zero, so weights inside the shape are free. An
        // entirely empty mask would pass as well, which is why the test ends by asking that
        // something is selected.
        const auto outsideZero = [&] {
            const std::vector<uint8_t> m = maskOf(*b.host.doc);
            for (size_t i = 0; i < m.size(); ++i)
                if (clip[i] == 0 && m[i] != 0)
                    return false;
            return true;
        };
        QVERIFY(outsideZero());
        // Starting the inverse from an empty selection makes it ask for the whole canvas, the case
        // in which the corners would be filled if the shape were ignored.
        b.selection.onDeselect();
        b.selection.onSelectInverse();
        QCOMPARE(lastLabel(*b.host.doc), QStringLiteral("Select Inverse"));
        QVERIFY(outsideZero());
        QVERIFY(!b.host.doc->selection->isEmpty());
    }

    void unchangedMaskRecordsNothing_data() {
        QTest::addColumn<bool>("selectAll");
        QTest::newRow("select all when all is selected") << true;
        QTest::newRow("deselect with nothing selected") << false;
    }
    // A command that leaves the mask as it was must add no undo step, or the user would undo
    // something invisible. It still sends its notice, so listeners refresh all the same.
    void unchangedMaskRecordsNothing() {
        QFETCH(bool, selectAll);
        Bench b;
        b.host.doc = smallDocument();
        if (selectAll)
            b.host.doc->selection->selectAll();
        const int steps = b.host.doc->history->undoCount();
        selectAll ? b.selection.onSelectAll() : b.selection.onDeselect();
        QCOMPARE(b.host.doc->history->undoCount(), steps);
        // The host starts to listen when a command first asks for the document, so the direct
        // selectAll() of the setup is not counted and the one notice comes from the command.
        QCOMPARE(b.host.selectionNotices, 1);
        QVERIFY(b.host.notices >= 1);
    }

    void inverseTwiceRestores() {
        Bench b;
        b.host.doc = smallDocument();
        // An inverse turns weight w into 255 - w: the 200 inside the rectangle becomes 55 and the
        // 0 outside becomes 255. Doing it twice gives the original back to the byte, which a
        // threshold at half weight would not.
        b.host.doc->selection->fillRect(5, 6, 20, 9, 200);
        const std::vector<uint8_t> was = maskOf(*b.host.doc);
        b.selection.onSelectInverse();
        QCOMPARE(int(b.host.doc->selection->at(6, 7)), 55);
        QCOMPARE(int(b.host.doc->selection->at(0, 0)), 255);
        b.selection.onSelectInverse();
        QVERIFY(maskOf(*b.host.doc) == was);
        QCOMPARE(b.host.doc->history->undoLabels(),
                 (QStringList{QStringLiteral("Select Inverse"), QStringLiteral("Select Inverse")}));
        // Two steps were recorded and one is taken back, so the expected state is the single
        // inverse, with the corner at 255, and not the first mask.
        b.undo.onUndo();
        QCOMPARE(int(b.host.doc->selection->at(0, 0)), 255);
    }

    void menuRefusals_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("select all") << 0 << QStringLiteral("Can't select all");
        QTest::newRow("deselect") << 1 << QStringLiteral("Can't deselect");
        QTest::newRow("inverse") << 2 << QStringLiteral("Can't invert the selection");
    }
    void menuRefusals() {
        QFETCH(int, command);
        QFETCH(QString, refusal);
        Bench b;
        b.host.doc = smallDocument();
        // The small rectangle is a selection that each of the three commands would change. With an
        // empty or a full one, Deselect or Select All could run and still leave the mask equal.
        b.host.doc->selection->fillRect(1, 1, 4, 4, 255);
        const std::vector<uint8_t> was = maskOf(*b.host.doc);
        b.host.stroking = true;
        if (command == 0)
            b.selection.onSelectAll();
        else if (command == 1)
            b.selection.onDeselect();
        else
            b.selection.onSelectInverse();
        QCOMPARE(b.host.refusals, QStringList{refusal});
        QVERIFY(maskOf(*b.host.doc) == was);
        QCOMPARE(b.host.doc->history->undoCount(), 0);
        QCOMPARE(b.host.selectionNotices, 0);
        // The panel loads are not refused.
        b.selection.onSelectLayerAlpha(0, SelectionMode::Replace);
    }

    void storedSelection() {
        Bench b;
        b.host.doc = smallDocument();
        Document& doc = *b.host.doc;
        doc.selection->fillRect(2, 2, 10, 10, 255);
        QCOMPARE(doc.namedSelections.add("one", *doc.selection), 0);
        doc.selection->clear();
        // One below the list, one past its single entry and one far beyond it. A panel row can be
        // out of date, so such an index has to do nothing: no change, no notice and no undo step.
        for (const int index : {-1, 1, 7}) {
            b.selection.applyStoredSelection(index, SelectionMode::Replace);
            QVERIFY(doc.selection->isEmpty());
        }
        QCOMPARE(b.host.selectionNotices, 0);
        QCOMPARE(doc.history->undoCount(), 0);
        // Adding to an empty selection gives the stored mask itself. The rectangle covers 2 to 11
        // both ways, so (12, 12) is the first diagonal pixel outside it.
        b.selection.applyStoredSelection(0, SelectionMode::Add);
        QCOMPARE(int(doc.selection->at(5, 5)), 255);
        QCOMPARE(int(doc.selection->at(12, 12)), 0);
        QCOMPARE(lastLabel(doc), QStringLiteral("Load Selection"));
        QCOMPARE(b.host.selectionNotices, 1);
    }

    void layerAlphaAndMask() {
        Bench b;
        b.host.doc = smallDocument();
        Document& doc = *b.host.doc;
        LayerPtr pixels = doc.layers->addLayer("P");
        paintRect(*pixels, 4, 4, 8, 8, Colour{0.3f, 0.2f, 0.1f, 0.5f});
        b.selection.onSelectLayerAlpha(0, SelectionMode::Replace);
        // Alpha becomes weight: 0.5 is 127.5 of 255 and is stored as 128. Pixels the layer does
        // not cover get weight 0.
        QCOMPARE(int(doc.selection->at(5, 5)), 128);
        QCOMPARE(int(doc.selection->at(20, 20)), 0);
        QCOMPARE(lastLabel(doc), QStringLiteral("Load Selection"));

        // Folders and end markers are no source.
        doc.layers->groupLayers(0, 1, "G");
        // Grouping puts an end marker below "P" and the folder above it, so the rows are now 0 for
        // the marker, 1 for "P" and 2 for the folder. The later mask commands therefore use row 1.
        const int steps = doc.history->undoCount();
        b.selection.onSelectLayerAlpha(0, SelectionMode::Replace); // the end marker
        b.selection.onSelectLayerAlpha(2, SelectionMode::Replace); // the folder
        QCOMPARE(doc.history->undoCount(), steps);

        // The mask's luma; a mask without tiles reveals all.
        pixels->ensureMask();
        b.selection.onSelectLayerMask(1, SelectionMode::Replace);
        QCOMPARE(int(doc.selection->at(20, 20)), 255);
        // Writing one pixel creates the mask tile for columns and rows 16 to 31. That explains the
        // two checks after the next load: (21, 20) shares the tile and turns to 0, while (40, 20)
        // lies in a cell that still has none.
        pixels->mask->setPixel(20, 20, Colour{0.0f, 0.0f, 0.0f, 1.0f});
        b.selection.onSelectLayerMask(1, SelectionMode::Intersect);
        QCOMPARE(int(doc.selection->at(20, 20)), 0);
        // The new mask tile is transparent black elsewhere; cells without a tile still reveal.
        QCOMPARE(int(doc.selection->at(21, 20)), 0);
        QCOMPARE(int(doc.selection->at(40, 20)), 255);
        // A layer without a mask gives nothing.
        const int signalCount = b.host.selectionNotices;
        pixels->dropMask();
        // Replace would empty the selection if a missing mask were read as an empty one. The
        // unchanged notice count shows that the command stops before it touches the selection.
        b.selection.onSelectLayerMask(1, SelectionMode::Replace);
        QCOMPARE(b.host.selectionNotices, signalCount);
    }

    void adjustmentLayerWithoutMask_data() {
        QTest::addColumn<SelectionMode>("mode");
        QTest::addColumn<int>("expected"); // every byte after, or -1 for unchanged
        QTest::newRow("replace") << SelectionMode::Replace << 255;
        QTest::newRow("add") << SelectionMode::Add << 255;
        QTest::newRow("subtract") << SelectionMode::Subtract << 0;
        QTest::newRow("intersect") << SelectionMode::Intersect << -1;
    }
    // An adjustment layer has no pixels, so its alpha counts as full coverage over the whole
    // canvas. Replace and Add then select everything and Subtract clears everything, while
    // Intersect keeps the weight 100 of the rectangle and so changes nothing.
    void adjustmentLayerWithoutMask() {
        QFETCH(SelectionMode, mode);
        QFETCH(int, expected);
        Bench b;
        b.host.doc = smallDocument();
        Document& doc = *b.host.doc;
        doc.layers->addLayer("P");
        doc.layers->addAdjustmentLayer(AdjustmentType::Levels, "");
        doc.selection->fillRect(0, 0, 10, 10, 100);
        const std::vector<uint8_t> was = maskOf(doc);
        b.selection.onSelectLayerAlpha(1, mode);
        // Intersect with full coverage sends no notice at all. That differs from Select All over a
        // full selection, which records no step but does notify.
        if (expected < 0) {
            QVERIFY(maskOf(doc) == was);
            QCOMPARE(b.host.selectionNotices, 0);
            QCOMPARE(doc.history->undoCount(), 0);
        } else {
            const std::vector<uint8_t> m = maskOf(doc);
            QVERIFY(std::all_of(m.begin(), m.end(), [&](uint8_t v) { return v == expected; }));
            QCOMPARE(lastLabel(doc), QStringLiteral("Load Selection"));
            QCOMPARE(b.host.selectionNotices, 1);
        }
    }

    // --- Fade and extract

    void fadeKeepsRecordWhenNotCommitted_data() {
        // Two ways to end with the stroke as painted: accepting 100 percent, which fades nothing,
        // and cancelling after a preview. Neither may add a step or use up the stroke record.
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("dragTo");
        QTest::newRow("OK at 100") << true << 100;
        QTest::newRow("Cancel after 30") << false << 30;
    }
    void fadeKeepsRecordWhenNotCommitted() {
        QFETCH(bool, accept);
        QFETCH(int, dragTo);
        Bench b;
        b.host.doc = paintedDocument();
        Document& doc = *b.host.doc;
        paintStroke(doc);
        const TiledCanvas& pixels = *doc.layers->layerAt(0)->pixels;
        const std::vector<uint32_t> after = rowBytes(pixels, 5, 0, 64);
        int previews = 0;
        bool previewShowedFade = false;
        // Plays the user's drag. The preview at 30 comes first in both rows, so pixels have really
        // changed before the dialog ends and the command has something to put back.
        b.host.fadeDialog = [&](const std::function<void(int)>& preview, int& percent) {
            preview(30);
            previewShowedFade = rowBytes(pixels, 5, 0, 64) != after;
            preview(dragTo);
            ++previews;
            percent = dragTo;
            return accept;
        };
        const int steps = doc.history->undoCount();
        b.strokes.onFadeLastStroke();
        QCOMPARE(previews, 1);
        QVERIFY(previewShowedFade);
        QVERIFY(rowBytes(pixels, 5, 0, 64) == after);
        QCOMPARE(doc.history->undoCount(), steps);
        // The record has to outlive an uncommitted fade, since it holds the bytes from before the
        // stroke. The second run below proves it still works by fading to 0.
        QVERIFY(doc.lastStroke.valid);
        QVERIFY(!b.host.invalidatedTiles.empty());
        QCOMPARE(b.host.invalidatedTiles.back().first, 0);
        // It can be run again.
        b.host.fadeDialog = [](const std::function<void(int)>&, int& percent) {
            percent = 0;
            return true;
        };
        b.strokes.onFadeLastStroke();
        QCOMPARE(lastLabel(doc), QStringLiteral("Fade"));
    }

    void fadeToZero() {
        Bench b;
        b.host.doc = paintedDocument();
        Document& doc = *b.host.doc;
        const TiledCanvas& pixels = *doc.layers->layerAt(0)->pixels;
        // Taken before paintStroke, so it is the row without the stroke. The copy after the stroke
        // is the other end, and the test moves between the two: the fade to 0 must give the first,
        // undo the second.
        const std::vector<uint32_t> before = rowBytes(pixels, 5, 0, 64);
        paintStroke(doc);
        const std::vector<uint32_t> after = rowBytes(pixels, 5, 0, 64);
        QVERIFY(before != after);
        b.host.fadeDialog = [](const std::function<void(int)>& preview, int& percent) {
            preview(0);
            percent = 0;
            return true;
        };
        const int steps = doc.history->undoCount();
        b.strokes.onFadeLastStroke();
        QVERIFY(rowBytes(pixels, 5, 0, 64) == before);
        QCOMPARE(doc.history->undoCount(), steps + 1);
        QCOMPARE(lastLabel(doc), QStringLiteral("Fade"));
        QVERIFY(doc.modified);
        b.undo.onUndo();
        QVERIFY(rowBytes(pixels, 5, 0, 64) == after);
        // The record went with the committed fade.
        b.strokes.onFadeLastStroke();
        // The stroke is visible again after the undo, yet it cannot be faded a second time: undo
        // brings back pixels, not the record.
        QCOMPARE(b.host.messages.last(), QStringLiteral("Nothing to fade - paint a stroke first."));
    }

    void staleStrokeAnswers() {
        Bench b;
        b.host.doc = paintedDocument();
        Document& doc = *b.host.doc;
        paintStroke(doc);
        // A fill over one of the stroke's pixels records no new stroke.
        doc.layers->layerAt(0)->pixels->setPixel(20, 5, Colour{0.0f, 1.0f, 0.0f, 1.0f});
        bool asked = false;
        // The lambda notes that it was called and accepts. It should not run at all, because the
        // command has to find the record stale before it opens a dialog.
        b.host.fadeDialog = [&](const std::function<void(int)>&, int&) { return asked = true; };
        b.strokes.onFadeLastStroke();
        b.strokes.onExtractLastStroke();
        QVERIFY(!asked);
        QCOMPARE(b.host.messages,
                 (QStringList{QStringLiteral("Nothing to fade - paint a stroke first."),
                              QStringLiteral("Nothing to extract - paint a stroke first.")}));
        QCOMPARE(doc.layers->count(), 1);
    }

    // An erasing stroke leaves no paint that could move to a layer of its own, so extract answers
    // as if there were no stroke. Fade needs nothing but the saved bytes and restores them
    // exactly.
    void eraserFadesButDoesNotExtract() {
        Bench b;
        b.host.doc = paintedDocument();
        Document& doc = *b.host.doc;
        const TiledCanvas& pixels = *doc.layers->layerAt(0)->pixels;
        const std::vector<uint32_t> before = rowBytes(pixels, 5, 0, 64);
        paintStroke(doc, true);
        b.strokes.onExtractLastStroke();
        QCOMPARE(b.host.messages.last(), QStringLiteral("Nothing to extract - paint a stroke first."));
        b.host.fadeDialog = [](const std::function<void(int)>&, int& percent) {
            percent = 0;
            return true;
        };
        b.strokes.onFadeLastStroke();
        QVERIFY(rowBytes(pixels, 5, 0, 64) == before);
    }

    void extract() {
        Bench b;
        b.host.doc = paintedDocument();
        Document& doc = *b.host.doc;
        LayerStack& stack = *doc.layers;
        // An empty layer above the painted one is made active, to tell two placements apart. The
        // extracted layer belongs right above the layer that was painted, at index 1, and not
        // above the active one.
        stack.addLayer("Top");
        stack.setActiveIndex(1);
        paintStroke(doc);
        // Samples rows 0 to 15 over the full width, the whole tile row the stroke lies in.
        // Extracting must not change what is seen, and this merged view is how the test sees it.
        const auto composite = [&] {
            std::vector<Colour> out;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 64; ++x)
                    out.push_back(stack.sampleMergedAt(x, y, false, Colour{}, nullptr));
            return out;
        };
        const std::vector<Colour> painted = composite();
        // The stroke is already painted, so its row cannot be read from the layer any more. It is
        // computed again from the formula in paintedDocument with y = 5.
        const std::vector<uint32_t> beforeStroke = [&] {
            std::vector<uint32_t> row;
            for (int x = 0; x < 64; ++x)
                row.push_back(Colour{float(x) / 64.0f, 5.0f / 64.0f, 0.5f, 1.0f}.toRgba8());
            return row;
        }();
        const int steps = doc.history->undoCount();
        b.strokes.onExtractLastStroke();
        QCOMPARE(b.host.messages.last(), QStringLiteral("Stroke extracted to a new layer."));
        QCOMPARE(dumpStack(stack), QStringLiteral("A | Stroke | Top @1"));
        // One extraction leaves two steps with the same label, one for the new layer and one for
        // the restored pixels. The test therefore undoes twice before it expects two layers again.
        QCOMPARE(doc.history->undoCount(), steps + 2);
        QCOMPARE(doc.history->undoLabels().mid(steps),
                 (QStringList{QStringLiteral("Extract Stroke"), QStringLiteral("Extract Stroke")}));
        QVERIFY(rowBytes(*stack.layerAt(0)->pixels, 5, 0, 64) == beforeStroke);
        const std::vector<Colour> now = composite();
        // Stroke and layer are now stored apart, each rounded to 8 bits, and merged anew, so a
        // channel may be one level off. The small extra term covers float error. After the undo
        // further down the same pixels have to match exactly.
        for (size_t i = 0; i < now.size(); ++i) {
            QVERIFY2(std::fabs(now[i].r - painted[i].r) <= 1.0f / 255.0f + 1e-4f,
                     qPrintable(QString::number(i)));
            QVERIFY(std::fabs(now[i].g - painted[i].g) <= 1.0f / 255.0f + 1e-4f);
            QVERIFY(std::fabs(now[i].b - painted[i].b) <= 1.0f / 255.0f + 1e-4f);
            QVERIFY(std::fabs(now[i].a - painted[i].a) <= 1.0f / 255.0f + 1e-4f);
        }
        QCOMPARE(stack.layerAt(1)->opacity, 1.0f);
        QCOMPARE(stack.layerAt(1)->blendMode, BlendMode::Normal);
        QVERIFY(!doc.lastStroke.valid);
        b.undo.onUndo();
        b.undo.onUndo();
        QCOMPARE(stack.count(), 2);
        const std::vector<Colour> undone = composite();
        for (size_t i = 0; i < undone.size(); ++i)
            QVERIFY(undone[i].toRgba8() == painted[i].toRgba8());
    }

    // A document that blocks new layers refuses without a status message here. The stroke record
    // stays valid, because nothing was extracted from it.
    void extractBlockedSilently() {
        Bench b;
        b.host.doc = paintedDocument();
        paintStroke(*b.host.doc);
        b.host.doc->limits.blockNewLayers = true;
        b.strokes.onExtractLastStroke();
        QVERIFY(b.host.messages.isEmpty());
        QCOMPARE(b.host.doc->layers->count(), 1);
        QVERIFY(b.host.doc->lastStroke.valid);
    }

    // --- Adjustments

    void levelsWithinSoftSelection() {
        Bench b;
        b.host.doc = paintedDocument();
        Document& doc = *b.host.doc;
        selectSoftRect(doc);
        const TiledCanvas& pixels = *doc.layers->layerAt(0)->pixels;
        const QImage before = pixels.copyRectToImage(Rect{0, 0, 64, 64});
        // The checks sit in an inner lambda because QCOMPARE and QVERIFY leave with a plain
        // return, which does not compile in a lambda that returns bool. A failed check ends the
        // inner lambda and the script goes on. The other dialog scripts with checks do the same.
        b.host.adjustmentDialog = [&](Layer* layer, int mode, bool*) {
            // The editor previews on a clipped layer above the target, masked to the selection.
            [&] {
                QCOMPARE(mode, 0);
                QCOMPARE(doc.layers->count(), 2);
                QCOMPARE(doc.layers->layerAt(1).get(), layer);
                QVERIFY(layer->clipped);
                QVERIFY(layer->mask);
                QCOMPARE(doc.layers->activeIndex, 1);
            }();
            layer->adjustment = levels();
            return true;
        };
        b.adjustments.onAdjustmentMenuItem(AdjustmentType::Levels);
        QCOMPARE(dumpStack(*doc.layers), QStringLiteral("A @0"));
        QCOMPARE(doc.history->undoLabels(), QStringList{QStringLiteral("Levels")});
        const QImage after = pixels.copyRectToImage(Rect{0, 0, 64, 64});
        // The reference is the same adjustment baked over the whole picture at full strength. Each
        // pixel of the result is then judged by its weight: outside it keeps the old colour, at
        // 255 it takes this one.
        const QImage full = AdjustmentCommands::bakeAdjustment(before, levels(), BlendMode::Normal, 1.0f);
        // Column 20 has weight 128, so its red should lie midway: with 100 before and 160 in full,
        // about 130 is right and 2 x 130 - 160 - 100 = 0. The limit of 2 on the doubled difference
        // allows one level of rounding.
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const QRgb was = before.pixel(x, y), now = after.pixel(x, y), all = full.pixel(x, y);
                const bool inside = x >= 20 && x < 40 && y >= 20 && y < 40;
                if (!inside)
                    QCOMPARE(now, was);
                else if (x > 20)
                    QCOMPARE(now, all);
                else if (qRed(all) != qRed(was))
                    // Half weight lies between the two.
                    QVERIFY(std::abs(2 * qRed(now) - qRed(all) - qRed(was)) <= 2);
            }
        }
        QVERIFY(after != before);
        b.undo.onUndo();
        QVERIFY(pixels.copyRectToImage(Rect{0, 0, 64, 64}) == before);
    }

    // Grey bottom, painted target (active), painted layer above: while the editor is open the
    // composite shows exactly what OK leaves, and only the target's pixels ever change.
    void destructivePreview_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("selection");
        QTest::newRow("ok") << "ok" << false;
        QTest::newRow("ok in a selection") << "ok" << true;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("add as layer") << "add" << true;
        QTest::newRow("add as layer, no selection") << "add" << false;
    }
    void destructivePreview() {
        QFETCH(QString, ending);
        QFETCH(bool, selection);
        Bench b;
        b.host.doc = smallDocument();
        Document& doc = *b.host.doc;
        LayerStack& stack = *doc.layers;
        LayerPtr bottom = stack.addLayer("Grey");
        paintRect(*bottom, 0, 0, 64, 64, Colour{0.5f, 0.5f, 0.5f, 1.0f});
        LayerPtr target = stack.addLayer("Target");
        paintRect(*target, 8, 8, 40, 40, Colour{0.9f, 0.3f, 0.1f, 1.0f});
        LayerPtr top = stack.addLayer("Top");
        paintRect(*top, 30, 30, 20, 20, Colour{0.1f, 0.2f, 0.8f, 0.5f});
        // The target sits between two other layers, so the test notices an adjustment that leaks
        // down into the grey or up into the layer above.
        stack.setActiveIndex(1);
        if (selection)
            selectSoftRect(doc);
        // The adjustment layers are baked again at each call, so the merged picture always
        // reflects the stack as it is now, including an editor layer or one that was kept.
        const auto composite = [&stack] {
            const BakedAdjustmentList baked = stack.bakeAdjustments();
            std::vector<uint32_t> out;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    out.push_back(stack.sampleMergedAt(x, y, false, Colour{}, &baked).toRgba8());
            return out;
        };
        // The seed 1 is arbitrary. These hashes are compared just with others made from the same
        // seed, one per layer, so a failure names the layer that moved.
        const uint64_t bottomHash = hashCanvas(1, bottom->pixels.get());
        const uint64_t topHash = hashCanvas(1, top->pixels.get());
        const uint64_t targetHash = hashCanvas(1, target->pixels.get());
        const std::vector<uint32_t> original = composite();
        std::vector<uint32_t> during;
        b.host.adjustmentDialog = [&](Layer* layer, int mode, bool* addAsLayer) {
            [&] {
                QCOMPARE(mode, 0);
                QCOMPARE(layer->adjustment.type, AdjustmentType::Invert);
                // The preview writes into the target's own pixels. Switching it off has to restore
                // them byte for byte, and it is switched on again before the dialog ends, so that
                // Cancel and Add as Layer both start from changed pixels and must undo them.
                b.adjustments.refreshDestructivePreview(true);
                during = composite();
                QCOMPARE(hashCanvas(1, bottom->pixels.get()), bottomHash);
                QCOMPARE(hashCanvas(1, top->pixels.get()), topHash);
                QVERIFY(hashCanvas(1, target->pixels.get()) != targetHash);
                // Preview off shows the painting as it was.
                b.adjustments.refreshDestructivePreview(false);
                QCOMPARE(hashCanvas(1, target->pixels.get()), targetHash);
                b.adjustments.refreshDestructivePreview(true);
            }();
            *addAsLayer = ending == "add";
            return ending != "cancel";
        };
        b.adjustments.onAdjustmentMenuItem(AdjustmentType::Invert);
        // The picture is filled in by the inner lambda, so an empty one means the script was not
        // run or stopped early. Without this check the comparisons below could fail for a
        // confusing reason.
        QVERIFY(!during.empty());
        QVERIFY(!b.adjustments.destructivePreviewActive());
        QCOMPARE(hashCanvas(1, bottom->pixels.get()), bottomHash);
        QCOMPARE(hashCanvas(1, top->pixels.get()), topHash);
        if (ending == "ok") {
            QCOMPARE(stack.count(), 3);
            QVERIFY(composite() == during);
            QCOMPARE(doc.history->undoLabels(), QStringList{QStringLiteral("Invert")});
            // Inside the target, the selection decides what changed.
            const uint32_t outside = target->pixels->pixelAt(10, 10).toRgba8();
            // (10, 10) lies in the target but outside the selected square, (25, 25) in both, and
            // the top layer covers neither. With a selection the first must keep its colour;
            // without one it changes too, so the equality is compared with the flag itself.
            const uint32_t inside = target->pixels->pixelAt(25, 25).toRgba8();
            QCOMPARE(outside == (Colour{0.9f, 0.3f, 0.1f, 1.0f}.toRgba8()), selection);
            QVERIFY(inside != (Colour{0.9f, 0.3f, 0.1f, 1.0f}.toRgba8()));
        } else if (ending == "cancel") {
            QCOMPARE(stack.count(), 3);
            QCOMPARE(hashCanvas(1, target->pixels.get()), targetHash);
            QVERIFY(composite() == original);
            QCOMPARE(doc.history->undoCount(), 0);
        } else {
            // Add as Layer gives the pixels back and keeps the adjustment as a fourth layer,
            // directly above the target at index 2. The picture then comes from that layer and not
            // from baked pixels.
            QCOMPARE(hashCanvas(1, target->pixels.get()), targetHash);
            QCOMPARE(stack.count(), 4);
            const LayerPtr kept = stack.layerAt(2);
            QVERIFY(kept->isAdjustmentLayer());
            QVERIFY(kept->visible);
            // Like one from Layer > New Adjustment Layer, it adjusts everything below it: the
            // grey outside the target is inverted too (where no selection masks it).
            const std::vector<uint32_t> now = composite();
            const uint32_t greyCorner = now[size_t(2 * 64 + 2)];
            QCOMPARE(greyCorner == original[size_t(2 * 64 + 2)], selection);
            // Inside the target and the selection, the kept layer must show the colour the preview
            // showed. Away from the target the two may differ, since the preview was limited to
            // the target and the kept layer is not.
            QCOMPARE(now[size_t(25 * 64 + 25)], during[size_t(25 * 64 + 25)]);
        }
    }

    void addAsLayer() {
        Bench b;
        b.host.doc = paintedDocument();
        Document& doc = *b.host.doc;
        selectSoftRect(doc);
        const uint64_t targetHash = hashCanvas(1469598103934665603ull, doc.layers->layerAt(0)->pixels.get());
        b.host.adjustmentDialog = [](Layer* layer, int, bool* addAsLayer) {
            layer->adjustment = levels();
            *addAsLayer = true;
            return true;
        };
        b.adjustments.onDestructiveAdjustment(AdjustmentType::Levels);
        // In the dump "mask*" means that the layer has a mask and that the mask is what painting
        // edits, and "@1" that the new layer is active.
        QCOMPARE(dumpStack(*doc.layers), QStringLiteral("A | Levels(mask*) @1"));
        QCOMPARE(doc.history->undoLabels(), QStringList{QStringLiteral("Levels Layer")});
        QCOMPARE(b.host.messages.last(),
                 QStringLiteral("Added as an adjustment layer, masked to your selection"));
        QVERIFY(doc.layers->layerAt(1)->isAdjustmentLayer());
        // The target's pixels are as they were.
        QCOMPARE(hashCanvas(1469598103934665603ull, doc.layers->layerAt(0)->pixels.get()), targetHash);
        // Without a selection there is no mask, and the status says so.
        Bench c;
        // A second bench keeps the steps and messages of the two cases apart. The dialog script
        // captures nothing, so the copy taken from the first bench does not tie the two together.
        c.host.doc = paintedDocument();
        c.host.adjustmentDialog = b.host.adjustmentDialog;
        c.adjustments.onDestructiveAdjustment(AdjustmentType::Levels);
        QCOMPARE(dumpStack(*c.host.doc->layers), QStringLiteral("A | Levels @1"));
        QCOMPARE(c.host.messages.last(),
                 QStringLiteral("Added as an adjustment layer - its settings stay editable."));
        c.undo.onUndo();
        QCOMPARE(dumpStack(*c.host.doc->layers), QStringLiteral("A @0"));
    }

    void cancelLeavesEverything() {
        Bench b;
        b.host.doc = paintedDocument();
        Document& doc = *b.host.doc;
        doc.layers->addLayer("B");
        // "B" lies above the active "A", so the editor's layer goes in between them. Cancel has to
        // take it out again and set the active index back to 0, which the dump checks.
        doc.layers->setActiveIndex(0);
        const uint64_t hash = hashPixels(*doc.layers);
        b.host.adjustmentDialog = [](Layer* layer, int, bool*) {
            // The settings are changed before the refusal, so an adjustment that was applied in
            // spite of Cancel would move the pixel hash.
            layer->adjustment = levels();
            return false;
        };
        b.adjustments.onDestructiveAdjustment(AdjustmentType::Levels);
        QCOMPARE(dumpStack(*doc.layers), QStringLiteral("A | B @0"));
        QCOMPARE(hashPixels(*doc.layers), hash);
        QCOMPARE(doc.history->undoCount(), 0);
    }

    void transparentPixelsNeverChange() {
        Bench b;
        b.host.doc = smallDocument();
        Document& doc = *b.host.doc;
        LayerPtr a = doc.layers->addLayer("A");
        paintRect(*a, 0, 0, 8, 8, Colour{0.2f, 0.4f, 0.6f, 1.0f});
        // Colour bytes under zero alpha, as erasing leaves them.
        uint8_t* p = a->pixels->tileAt(0, 0)->pixelsForWrite();
        const uint8_t hidden[4] = {200, 100, 50, 0};
        // Pixel (9, 9) of a 16-pixel tile with 4 bytes each starts at byte (9 x 16 + 9) x 4 = 612.
        // It lies outside the painted 8 x 8 square but in the same tile, so the adjustment does
        // pass over it.
        std::memcpy(p + (9 * 16 + 9) * 4, hidden, 4);
        b.host.adjustmentDialog = [](Layer* layer, int, bool*) {
            layer->adjustment.type = AdjustmentType::Invert;
            return true;
        };
        b.adjustments.onDestructiveAdjustment(AdjustmentType::Invert);
        QCOMPARE(lastLabel(doc), QStringLiteral("Invert"));
        const uint8_t* q = a->pixels->findTile(0, 0)->pixelsForRead();
        QVERIFY(std::memcmp(q + (9 * 16 + 9) * 4, hidden, 4) == 0);
        QVERIFY(std::all_of(q + (20 * 16) * 4, q + 16 * 16 * 4, [](uint8_t v) { return v == 0; }));
        // The opaque pixels must change, or the checks on the hidden bytes would prove nothing:
        // 0.2, 0.4, 0.6 inverts to 0.8, 0.6, 0.4.
        QCOMPARE(a->pixels->pixelAt(1, 1).toRgba8(), (Colour{0.8f, 0.6f, 0.4f, 1.0f}.toRgba8()));
    }

    // An untouched dialog of every type over translucent pixels, in the preview and after OK:
    // the pixels keep their alpha, and a type whose defaults change nothing changes no byte.
    void untouchedAdjustmentKeepsSoftEdges_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("identity"); // its defaults leave every colour as it is
        QTest::newRow("levels") << int(AdjustmentType::Levels) << true;
        QTest::newRow("curves") << int(AdjustmentType::Curves) << true;
        QTest::newRow("brightness/contrast") << int(AdjustmentType::BrightnessContrast) << true;
        QTest::newRow("invert") << int(AdjustmentType::Invert) << false;
        QTest::newRow("posterise") << int(AdjustmentType::Posterise) << false;
        QTest::newRow("hue/saturation") << int(AdjustmentType::HueSaturation) << true;
        QTest::newRow("vibrance") << int(AdjustmentType::Vibrance) << true;
        QTest::newRow("threshold") << int(AdjustmentType::Threshold) << false;
        QTest::newRow("colour balance") << int(AdjustmentType::ColourBalance) << true;
        QTest::newRow("selective colour") << int(AdjustmentType::OldSelectiveColour) << true;
        QTest::newRow("selective colour+") << int(AdjustmentType::SelectiveColourPlus) << true;
        QTest::newRow("colour lookup") << int(AdjustmentType::ColourLookup) << true;
        QTest::newRow("gradient map") << int(AdjustmentType::GradientMap) << false;
    }

    void untouchedAdjustmentKeepsSoftEdges() {
        QFETCH(int, type);
        QFETCH(bool, identity);
        Bench b;
        b.host.doc = translucentDocument();
        Document& doc = *b.host.doc;
        const TiledCanvas& pixels = *doc.layers->layerAt(0)->pixels;
        const Rect all{0, 0, 32, 16};
        const QImage before = pixels.copyRectToImage(all);
        QImage expected = before;
        QImage previewed;
        b.host.adjustmentDialog = [&](Layer* layer, int, bool*) {
            // What the untouched adjustment makes of each colour, from the opaque pixel.
            if (!identity) {
                // Computed inside the dialog because here the layer carries the default settings,
                // blend mode and opacity the command gave it. The bake runs on an opaque copy, so
                // the colour does not depend on coverage, and the loop below puts the source's
                // alpha back.
                expected = AdjustmentCommands::bakeAdjustment(opaqueCopy(before), layer->adjustment,
                                                              layer->blendMode, layer->opacity);
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 32; ++x)
                        expected.scanLine(y)[x * 4 + 3] = before.constScanLine(y)[x * 4 + 3];
            }
            b.adjustments.refreshDestructivePreview(true);
            previewed = pixels.copyRectToImage(all);
            return true;
        };
        b.adjustments.onDestructiveAdjustment(AdjustmentType(type));
        const QImage after = pixels.copyRectToImage(all);
        // Preview and final pixels go through the same check, since either path could lose the
        // soft edge. The cast gives both pointers one type, which the braced list needs.
        for (const QImage* result : {static_cast<const QImage*>(&previewed), &after})
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 32; ++x) {
                    const uchar* was = before.constScanLine(y) + x * 4;
                    const uchar* want = expected.constScanLine(y) + x * 4;
                    const uchar* got = result->constScanLine(y) + x * 4;
                    // Pixels the source leaves clear hold no colour to compare.
                    if (was[3] == 0)
                        continue;
                    // QFAIL leaves the test at the first wrong byte, with its place and both
                    // values, where 512 pixels of failed comparisons would be unreadable.
                    for (int c = 0; c < 4; ++c)
                        if (got[c] != want[c])
                            QFAIL(qPrintable(QStringLiteral("%1 at (%2, %3) channel %4: %5, not %6")
                                                 .arg(result == &after ? "after OK" : "preview")
                                                 .arg(x)
                                                 .arg(y)
                                                 .arg(c)
                                                 .arg(got[c])
                                                 .arg(want[c])));
                }
    }

    // Settings away from the defaults, through blend modes and opacities: the colour changes,
    // the coverage of every pixel stays the source's.
    void adjustedPixelsKeepTheSourcesAlpha_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<float>("opacity");
        QTest::newRow("normal, full") << int(BlendMode::Normal) << 1.0f;
        QTest::newRow("normal, 40 %") << int(BlendMode::Normal) << 0.4f;
        QTest::newRow("multiply, 70 %") << int(BlendMode::Multiply) << 0.7f;
        QTest::newRow("screen, full") << int(BlendMode::Screen) << 1.0f;
    }

    void adjustedPixelsKeepTheSourcesAlpha() {
        QFETCH(int, mode);
        QFETCH(float, opacity);
        const QImage source =
            translucentDocument()->layers->layerAt(0)->pixels->copyRectToImage(Rect{0, 0, 32, 16});
        const QImage adjusted =
            AdjustmentCommands::bakeAdjustment(source, levels(), BlendMode(mode), opacity);
        // The full adjustment of the opaque colours is the far end of the blend. Partial opacity
        // is then measured between the source and this image.
        const QImage full =
            AdjustmentCommands::bakeAdjustment(opaqueCopy(source), levels(), BlendMode::Normal, 1.0f);
        int changed = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const uchar* was = source.constScanLine(y) + x * 4;
                const uchar* got = adjusted.constScanLine(y) + x * 4;
                // Checked before clear pixels are skipped, so a pixel of alpha 0 has to stay clear
                // as well. Its colour is not looked at.
                QCOMPARE(int(got[3]), int(was[3]));
                if (was[3] == 0)
                    continue;
                changed += got[0] != was[0] || got[1] != was[1] || got[2] != was[2];
                // At Normal the colour lies the opacity's share of the way to the adjusted one.
                if (BlendMode(mode) == BlendMode::Normal)
                    for (int c = 0; c < 3; ++c) {
                        // With 100 in the source, 60 fully adjusted and opacity 0.4, the colour
                        // should be 100 - 40 x 0.4 = 84. One level either way is allowed for
                        // rounding. The other blend modes are checked for alpha and for change,
                        // not for exact colours.
                        const float want = was[c] + (full.constScanLine(y)[x * 4 + c] - was[c]) * opacity;
                        QVERIFY2(std::abs(got[c] - want) <= 1.0f,
                                 qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                    }
            }
        // Two of the 512 pixels are clear, which leaves 510 that could change. The bound is loose:
        // it rules out a bake that keeps the alpha simply because it does nothing.
        QVERIFY(changed > 100);
    }

    void maskEditTargetStillChangesPixels() {
        Bench b;
        b.host.doc = paintedDocument();
        Document& doc = *b.host.doc;
        LayerPtr a = doc.layers->layerAt(0);
        a->ensureMask();
        // A new mask takes over as the edit target, which is the situation under test: painting
        // would go to the mask, yet a destructive adjustment must still write the pixels and leave
        // the mask without tiles.
        QVERIFY(a->editMask);
        const uint32_t was = pixelBytes(*a->pixels, 3, 3);
        b.host.adjustmentDialog = [](Layer* layer, int, bool*) {
            layer->adjustment.type = AdjustmentType::Invert;
            return true;
        };
        b.adjustments.onDestructiveAdjustment(AdjustmentType::Invert);
        QVERIFY(pixelBytes(*a->pixels, 3, 3) != was);
        QCOMPARE(a->mask->tileCount(), size_t(0));
        b.undo.onUndo();
        QCOMPARE(pixelBytes(*a->pixels, 3, 3), was);
    }

    void destructiveRefusals() {
        Bench b;
        b.host.doc = paintedDocument();
        Document& doc = *b.host.doc;
        doc.layers->addAdjustmentLayer(AdjustmentType::Curves, "");
        b.adjustments.onAdjustmentMenuItem(AdjustmentType::Levels);
        QCOMPARE(
            b.host.information,
            QStringList{QStringLiteral("Adjustments | The active layer is an adjustment layer, which has no "
                                       "pixels to adjust. Select a normal layer, or use Edit Adjustment for "
                                       "this one.")});
        doc.layers->setActiveIndex(0);
        doc.layers->layerAt(0)->locked = true;
        b.adjustments.onAdjustmentMenuItem(AdjustmentType::Levels);
        QCOMPARE(b.host.messages, QStringList{QStringLiteral("Layer is locked.")});
        // Holds for both refusals above: neither the adjustment layer nor the locked one got as
        // far as a dialog, and the unchanged layer count shows that no editor layer was left in
        // the stack.
        QVERIFY(b.host.adjustmentDialogModes.empty());
        QCOMPARE(doc.layers->count(), 2);
        // While quick mask is on the menu goes to the quick-mask dialog instead.
        b.host.quickMask = true;
        // The active layer is still locked at this point. The quick-mask route comes before the
        // lock check, since it edits the mask and not the layer.
        b.adjustments.onAdjustmentMenuItem(AdjustmentType::Threshold);
        QCOMPARE(b.host.quickMaskDialogs, std::vector<AdjustmentType>{AdjustmentType::Threshold});
    }

    void newAndEditAdjustmentLayer() {
        Bench b;
        b.host.doc = paintedDocument();
        Document& doc = *b.host.doc;
        b.adjustments.editActiveAdjustment();
        QCOMPARE(b.host.information,
                 QStringList{QStringLiteral(
                     "Adjustment Layer | Select an adjustment layer first, then choose Edit Adjustment.")});
        // No dialog script is set, so the host answers as if the dialog were cancelled. The new
        // layer and its undo step stay nevertheless: here the dialog edits a layer that already
        // exists, which mode 1 tells it, where a destructive adjustment passes 0.
        b.adjustments.onNewAdjustmentLayer(AdjustmentType::HueSaturation);
        QCOMPARE(b.host.adjustmentDialogModes, std::vector<int>{1});
        QCOMPARE(dumpStack(*doc.layers), QStringLiteral("A | Hue/Saturation @1"));
        QCOMPARE(doc.history->undoLabels(), QStringList{QStringLiteral("Hue/Saturation Layer")});
        QCOMPARE(doc.layers->layerAt(1)->adjustment.type, AdjustmentType::HueSaturation);
        QCOMPARE(doc.stats.adjustmentLayers, uint64_t(1));
    }

    // OK of a destructive adjustment: the pixels it leaves are the single-threaded bake of the
    // settings, written through the selection a pixel at a time, whether the preview of those
    // settings is kept, the preview is off, or the settings changed after the last preview
    // (both baked on the host's worker); undo puts the pixels back and redo brings the result.
    void adjustmentOkMatchesTheSynchronousBake_data() {
        QTest::addColumn<int>("adjustment");
        QTest::addColumn<int>("preview"); // 0 kept, 1 off, 2 stale
        QTest::addColumn<bool>("selected");
        // The loop indices go into the table as numbers: a selects the row of tableAdjustment and
        // p the preview case, so the order of both arrays matters. Together with the selection
        // flag this makes 4 x 3 x 2 = 24 rows.
        const char* names[] = {"hue/saturation", "curves", "levels", "invert"};
        const char* previews[] = {"preview kept", "no preview", "settings changed after the preview"};
        for (int a = 0; a < 4; ++a)
            for (int p = 0; p < 3; ++p)
                for (bool selected : {false, true})
                    QTest::newRow(
                        qPrintable(QStringLiteral("%1, %2%3")
                                       .arg(QLatin1String(names[a]), QLatin1String(previews[p]),
                                            selected ? QStringLiteral(", soft selection") : QString())))
                        << a << p << selected;
    }
    void adjustmentOkMatchesTheSynchronousBake() {
        QFETCH(int, adjustment);
        QFETCH(int, preview);
        QFETCH(bool, selected);
        Bench b;
        b.host.doc = patternedDocument();
        Document& doc = *b.host.doc;
        if (selected)
            selectSoftEllipse(doc);
        const TiledCanvas& pixels = *doc.layers->layerAt(0)->pixels;
        const Rect all{0, 0, 80, 72};
        const QImage before = pixels.copyRectToImage(all);
        const AdjustmentData data = tableAdjustment(adjustment);
        b.host.adjustmentDialog = [&](Layer* layer, int, bool*) {
            if (preview == 2) {
                // Previews other settings first, which are then replaced without a new preview.
                // (adjustment + 1) % 3 gives 1, 2, 0 and 1 for rows 0 to 3, so it differs from the
                // row under test each time. If the command trusted that preview, the wrong picture
                // would stay.
                layer->adjustment = tableAdjustment((adjustment + 1) % 3);
                b.adjustments.refreshDestructivePreview(true);
            }
            layer->adjustment = data;
            if (preview == 0)
                b.adjustments.refreshDestructivePreview(true);
            return true;
        };
        b.adjustments.onDestructiveAdjustment(data.type);
        const Rect r = doc.selectionBounds();
        // The reference bakes just the bounds of the selection, read from the picture saved before
        // the command, and writes them back through the weights.
        const QImage expected =
            writtenAsBefore(before, bakedOnOneThread(before.copy(r.x, r.y, r.width, r.height), data), doc);
        QVERIFY(!expected.isNull() && expected != before);
        QCOMPARE(pixels.copyRectToImage(all), expected);
        QCOMPARE(doc.layers->count(), 1); // the editor's layer went
        QCOMPARE(doc.history->undoLabels().last(), QString::fromUtf8(adjustmentTypeName(data.type)));
        // A kept preview is the result already: nothing is baked again.
        QCOMPARE(b.host.workerLabels.size(), preview == 0 ? 0 : 1);
        b.undo.onUndo();
        QCOMPARE(pixels.copyRectToImage(all), before);
        b.undo.onRedo();
        QCOMPARE(pixels.copyRectToImage(all), expected);
    }

    // Last Filter (Ctrl+F): the filter's pass runs on the host's worker, and the pixels are those
    // of the filter run on the layer's bytes written through the selection a pixel at a time;
    // undo puts them back.
    void lastFilterOnTheWorkerMatchesTheSynchronousRun_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("keepAlpha");
        QTest::addColumn<bool>("selected");
        for (const char* f : {"blur", "sharpen", "highpass"})
            for (bool keep : {false, true})
                for (bool selected : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1%2%3").arg(
                        QLatin1String(f), keep ? QStringLiteral(", transparency kept") : QString(),
                        selected ? QStringLiteral(", soft selection") : QString())))
                        << QString::fromLatin1(f) << keep << selected;
    }
    void lastFilterOnTheWorkerMatchesTheSynchronousRun() {
        QFETCH(QString, filter);
        QFETCH(bool, keepAlpha);
        QFETCH(bool, selected);
        Bench b;
        b.host.doc = patternedDocument();
        Document& doc = *b.host.doc;
        if (selected)
            selectSoftEllipse(doc);
        const TiledCanvas& pixels = *doc.layers->layerAt(0)->pixels;
        const Rect all{0, 0, 80, 72};
        const QImage before = pixels.copyRectToImage(all);
        std::unique_ptr<Filter> made;
        if (filter == QLatin1String("blur")) {
            made = std::make_unique<BlurFilter>();
            made->setParameter(0, 3.0f);
        } else if (filter == QLatin1String("sharpen")) {
            made = std::make_unique<SharpenFilter>();
        } else {
            made = std::make_unique<HighPassFilter>();
        }
        // Accepts without applying anything. The dialog run thus just makes the filter the last
        // one, and the pixels change in onLastFilterRedo alone, which is why a single undo and a
        // single worker label are expected.
        b.host.filterDialog = [&](FilterDialogRequest& request) {
            FilterDialogOutcome out;
            out.accepted = true;
            out.preserveTransparency = keepAlpha;
            out.filter = std::move(request.filter);
            return out;
        };
        // A clone goes to the command because the request takes its filter away. The original
        // stays here with the same parameters for the reference run.
        b.filters.runFilterDialog(made->clone());
        QVERIFY(b.filters.lastFilter());
        b.filters.onLastFilterRedo();
        const Rect r = doc.selectionBounds();
        const QImage source = before.copy(r.x, r.y, r.width, r.height);
        QImage result(source.size(), QImage::Format_RGBA8888);
        made->applyCpu(source, result);
        // Transparency is kept by copying the source's alpha over the filtered one before the
        // weights are applied. Doing it after the mix could give other values at the soft rim.
        if (keepAlpha)
            for (int y = 0; y < result.height(); ++y)
                for (int x = 0; x < result.width(); ++x)
                    result.scanLine(y)[x * 4 + 3] = source.constScanLine(y)[x * 4 + 3];
        QCOMPARE(pixels.copyRectToImage(all), writtenAsBefore(before, result, doc));
        QCOMPARE(b.host.workerLabels, QStringList{QStringLiteral("Applying %1...").arg(made->name())});
        QCOMPARE(b.host.invalidateAlls, 0); // the tiles follow by their revisions
        b.undo.onUndo();
        QCOMPARE(pixels.copyRectToImage(all), before);
    }

    // --- Filters

    void lastFilterKeepsAlpha_data() {
        QTest::addColumn<bool>("preserve");
        QTest::newRow("preserve transparency") << true;
        QTest::newRow("without") << false;
    }
    void lastFilterKeepsAlpha() {
        QFETCH(bool, preserve);
        Bench b;
        b.host.doc = smallDocument();
        Document& doc = *b.host.doc;
        LayerPtr a = doc.layers->addLayer("A");
        paintRect(*a, 16, 16, 24, 24, Colour{0.9f, 0.1f, 0.1f, 1.0f});
        const QImage alphaBefore = a->pixels->copyRectToImage(Rect{0, 0, 64, 64});
        // Unlike the script in the worker test, this one applies the filter itself, as a dialog
        // with a live result does. Together with the repeat that makes two steps with the same
        // label.
        b.host.filterDialog = [&](FilterDialogRequest& request) {
            FilterDialogOutcome out;
            // Set on the filter that is handed back, so the radius becomes part of the last filter
            // and the repeat runs with it instead of the default.
            request.filter->setParameter(0, 4.0f);
            FilterCommands::applyFilter(*request.document, *request.filter, preserve, 8);
            out.accepted = true;
            out.preserveTransparency = preserve;
            out.filter = std::move(request.filter);
            return out;
        };
        b.filters.runFilterDialog(std::make_unique<BlurFilter>());
        QVERIFY(b.filters.lastFilter());
        QCOMPARE(b.host.lastFilterShown.get(), b.filters.lastFilter().get());
        QCOMPARE(b.filters.lastFilterKeepsAlpha(), preserve);
        b.filters.setHardwareThreads(3);
        b.filters.onLastFilterRedo();
        QCOMPARE(doc.history->undoLabels(),
                 (QStringList{QStringLiteral("Gaussian Blur"), QStringLiteral("Gaussian Blur")}));
        QCOMPARE(b.host.messages.last(), QStringLiteral("Applied Gaussian Blur"));
        const QImage now = a->pixels->copyRectToImage(Rect{0, 0, 64, 64});
        bool alphaKept = true;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                alphaKept = alphaKept && qAlpha(now.pixel(x, y)) == qAlpha(alphaBefore.pixel(x, y));
        // The square has hard edges against clear pixels, so a blur spreads its alpha unless that
        // is held back. Both directions are checked: kept when asked for, changed when not.
        QCOMPARE(alphaKept, preserve);
        // The saved image holds colour as well as alpha, in spite of its name, so this also
        // catches a filter that did nothing in the row where the alpha is kept.
        QVERIFY(now != alphaBefore);
    }

    void lastFilterDoesNothing() {
        Bench b;
        b.host.doc = smallDocument();
        Document& doc = *b.host.doc;
        doc.layers->addLayer("A");
        // No filter has been run yet, so the shortcut does nothing and says nothing. A fill layer
        // is passed over just as quietly; a locked layer is the one case here that explains
        // itself.
        b.filters.onLastFilterRedo();
        QCOMPARE(doc.history->undoCount(), 0);
        QVERIFY(b.host.messages.isEmpty());
        // A fill layer has no canvas the filter could edit.
        b.host.filterDialog = [](FilterDialogRequest& request) {
            FilterDialogOutcome out;
            out.accepted = true;
            out.filter = std::move(request.filter);
            return out;
        };
        b.filters.runFilterDialog(std::make_unique<BlurFilter>());
        QVERIFY(b.filters.lastFilter());
        FillData fill;
        fill.kind = FillKind::Solid;
        doc.layers->addFillLayer(fill, "");
        b.filters.onLastFilterRedo();
        QCOMPARE(doc.history->undoCount(), 0);
        QVERIFY(b.host.messages.isEmpty());
        // A locked layer is refused.
        doc.layers->setActiveIndex(0);
        doc.layers->layerAt(0)->locked = true;
        b.filters.onLastFilterRedo();
        QCOMPARE(b.host.messages, QStringList{QStringLiteral("Layer is locked.")});
    }

    void addAsLayerFilter() {
        Bench b;
        b.host.doc = paintedDocument();
        Document& doc = *b.host.doc;
        b.host.filterDialog = [](FilterDialogRequest& request) {
            [&] { QVERIFY(request.offerLayerFilter); }();
            FilterDialogOutcome out;
            out.accepted = true;
            out.addAsLayerFilter = true;
            out.filter = std::move(request.filter);
            return out;
        };
        b.filters.runFilterDialog(std::make_unique<BlurFilter>());
        const Layer* a = doc.layers->layerAt(0).get();
        // The stack is looked up by the layer's address. The filter lives there and not in the
        // pixels, and undo reaches it through the stacks that CommandBench gave the undo
        // controller.
        QCOMPARE(b.host.stacks.count(a), 1);
        QCOMPARE(doc.history->undoLabels(), QStringList{QStringLiteral("Add Filter: Gaussian Blur")});
        QCOMPARE(b.host.messages.last(),
                 QStringLiteral("Added as a layer filter - its settings stay editable."));
        // A filter added to the layer was not applied to pixels, so it does not become the one
        // Last Filter repeats.
        QVERIFY(!b.filters.lastFilter());
        b.undo.onUndo();
        QCOMPARE(b.host.stacks.count(a), 0);
    }

    // In quick mask the filter edits the grey coverage, whatever the active layer's lock, and
    // leaves it grey; the layer-filter option is not offered.
    void filterOnQuickMask() {
        Bench b;
        b.host.doc = paintedDocument();
        Document& doc = *b.host.doc;
        doc.layers->layerAt(0)->locked = true;
        doc.enterQuickMask();
        // Two separate states have to agree: the document holds the quick mask's canvas, and the
        // host reports the mode the commands ask about. Setting one alone would mix the two paths.
        b.host.quickMask = true;
        std::vector<uint8_t> coverage(64 * 64, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x)
                coverage[size_t(y * 64 + x)] = 255;
        doc.setQuickMaskCoverage(coverage);
        // Starts as true, the wrong answer, so the check fails if the dialog is never run.
        bool offered = true;
        b.host.filterDialog = [&](FilterDialogRequest& request) {
            offered = request.offerLayerFilter;
            request.filter->setParameter(0, 3.0f);
            FilterCommands::applyFilter(*request.document, *request.filter, true, 0);
            FilterDialogOutcome out;
            out.accepted = true;
            out.filter = std::move(request.filter);
            return out;
        };
        b.filters.runFilterDialog(std::make_unique<BlurFilter>());
        QVERIFY(!offered);
        QVERIFY(b.host.messages.isEmpty());
        const std::vector<uint8_t> now = doc.snapshotQuickMaskCoverage();
        // The coverage drops from 255 to 0 between columns 31 and 32, so a blur has to lower the
        // one and raise the other. Columns 2 and 60 are far from the edge and must keep their full
        // values.
        QVERIFY(now[size_t(10 * 64 + 31)] < 255 && now[size_t(10 * 64 + 32)] > 0);
        QCOMPARE(int(now[size_t(10 * 64 + 2)]), 255);
        QCOMPARE(int(now[size_t(10 * 64 + 60)]), 0);
        // Columns 28 to 35 straddle the blurred edge, where the values are mixed. Equal channels
        // and full alpha show that the canvas is still a plain grey picture of the coverage.
        for (int x = 28; x < 36; ++x) {
            const Colour c = doc.quickMaskCanvas->pixelAt(x, 10);
            QCOMPARE(c.toRgba8() >> 24, 0xffu);
            QCOMPARE(c.r, c.g);
            QCOMPARE(c.g, c.b);
        }
        b.undo.onUndo();
        QVERIFY(doc.snapshotQuickMaskCoverage() == coverage);
    }

    void rowPlan_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("hardware");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("band");
        // Bands hold at least 64 rows in these rows of the table: 127 rows stay on one thread and
        // 128 give two bands of 64. With 1000 rows the thread count is the limit, 1000 / 8 = 125.
        // An uneven split rounds up: 1001 rows give seven bands of 126 and a last one of 119.
        QTest::newRow("100 rows inline") << 100 << 8 << 1 << 100;
        QTest::newRow("1000 rows on 8") << 1000 << 8 << 8 << 125;
        QTest::newRow("unknown hardware counts 4") << 1000 << 0 << 4 << 250;
        QTest::newRow("127 rows inline") << 127 << 8 << 1 << 127;
        QTest::newRow("128 rows two bands") << 128 << 8 << 2 << 64;
        QTest::newRow("uneven rows") << 1001 << 8 << 8 << 126;
    }
    void rowPlan() {
        QFETCH(int, rows);
        QFETCH(int, hardware);
        QFETCH(int, threads);
        QFETCH(int, band);
        const FilterRowPlan plan = FilterRowPlan::forRows(rows, hardware);
        QCOMPARE(plan.threads, threads);
        QCOMPARE(plan.bandRows, band);
    }

    // Banded against inline: every alpha copied, no colour byte touched.
    void alphaCopyBands() {
        // 1001 rows on 8 threads is the uneven case from the plan, so the last band is shorter
        // than the others. A band that ends too early or runs past the image would show in the
        // last rows.
        QImage source(37, 1001, QImage::Format_RGBA8888);
        QImage dest(37, 1001, QImage::Format_RGBA8888);
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < 37; ++x) {
                source.setPixelColor(x, y, QColor::fromRgb(x, y % 256, 7, (x * 31 + y) % 256));
                // The destination's colours differ from the source's nearly everywhere, so copying
                // whole pixels instead of the alpha byte would be seen.
                dest.setPixelColor(x, y, QColor::fromRgb(200, 100, x, 255 - (y % 256)));
            }
        }
        QImage expected = dest.copy();
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < 37; ++x)
                expected.scanLine(y)[x * 4 + 3] = source.constScanLine(y)[x * 4 + 3];
        parallelForFilterRows(source, dest, 8);
        QVERIFY(dest == expected);
    }

    // --- Quick-mask adjustments

    void quickMaskDefaultLevelsRecordsNothing() {
        auto doc = std::make_shared<Document>(64, 40, 16, 0, CanvasShape::Rectangle);
        doc->enterQuickMask();
        // 64 x 40 gives 2560 bytes, and since 7 and 256 share no factor, i x 7 runs through all
        // 256 values. Every entry of the lookup table is therefore used at least once.
        std::vector<uint8_t> coverage(64 * 40);
        for (size_t i = 0; i < coverage.size(); ++i)
            coverage[i] = uint8_t(i * 7);
        doc->setQuickMaskCoverage(coverage);
        AdjustmentData data;
        data.type = AdjustmentType::Levels;
        const QuickMaskAdjustment adjust(*doc, AdjustmentType::Levels);
        const QuickMaskAdjustment::Table table = QuickMaskAdjustment::lookupTable(data);
        // A table that maps each value to itself cannot change the mask. apply() reports this with
        // false and records no step, so OK on an untouched dialog leaves the history alone.
        QVERIFY(QuickMaskAdjustment::isIdentity(table));
        QVERIFY(!adjust.apply(*doc, table));
        QCOMPARE(doc->history->undoCount(), 0);
    }

    void quickMaskInvert() {
        Bench b;
        b.host.doc = std::make_shared<Document>(64, 40, 16, 0, CanvasShape::Rectangle);
        Document& doc = *b.host.doc;
        doc.enterQuickMask();
        std::vector<uint8_t> coverage(64 * 40);
        for (size_t i = 0; i < coverage.size(); ++i)
            coverage[i] = uint8_t(i * 7);
        doc.setQuickMaskCoverage(coverage);
        AdjustmentData data;
        data.type = AdjustmentType::Invert;
        const QuickMaskAdjustment::Table table = QuickMaskAdjustment::lookupTable(data);
        for (int i = 0; i < 256; ++i)
            QCOMPARE(int(table[size_t(i)]), 255 - i);
        const QuickMaskAdjustment adjust(doc, AdjustmentType::Invert);
        std::vector<TileKey> written;
        // True means that something was written. The optional list receives the changed tiles,
        // which the caller can use to redraw no more than those.
        QVERIFY(adjust.apply(doc, table, &written));
        QVERIFY(!written.empty());
        QCOMPARE(doc.history->undoLabels(), QStringList{QStringLiteral("Invert")});
        const std::vector<uint8_t> now = doc.snapshotQuickMaskCoverage();
        for (size_t i = 0; i < now.size(); ++i)
            QCOMPARE(int(now[i]), 255 - coverage[i]);
        b.undo.onUndo();
        QVERIFY(doc.snapshotQuickMaskCoverage() == coverage);
    }

    void quickMaskWeightedBySelection() {
        auto doc = std::make_shared<Document>(64, 40, 16, 0, CanvasShape::Rectangle);
        doc->enterQuickMask();
        doc->setQuickMaskCoverage(std::vector<uint8_t>(64 * 40, 200));
        doc->selection->fillRect(10, 10, 4, 4, 255);
        // The second rectangle replaces the weight in columns 12 and 13, so the row goes from 255
        // in columns 10 and 11 to 128 in 12 and 13 and to 0 from 14 on.
        doc->selection->fillRect(12, 10, 2, 4, 128);
        AdjustmentData data;
        data.type = AdjustmentType::Invert;
        const QuickMaskAdjustment adjust(*doc, AdjustmentType::Invert);
        QVERIFY(adjust.apply(*doc, QuickMaskAdjustment::lookupTable(data)));
        const std::vector<uint8_t> now = doc->snapshotQuickMaskCoverage();
        QCOMPARE(int(now[size_t(11 * 64 + 10)]), 55);
        // ((255 - 128) x 200 + 55 x 128 + 127) / 255
        QCOMPARE(int(now[size_t(11 * 64 + 12)]), (127 * 200 + 55 * 128 + 127) / 255);
        QCOMPARE(int(now[size_t(11 * 64 + 14)]), 200);
        QCOMPARE(int(now[size_t(5 * 64 + 5)]), 200);
    }

    void quickMaskPreview_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QSize>("expected");
        // The longer side is brought down to 1400 and smaller pictures are not enlarged. 1000 x
        // 3000 gives a width of 1000 x 1400 / 3000 = 466, rounded down. For 5000 x 2 the height
        // would come out as 0, so it is held at 1, as an image without rows could not be shown.
        QTest::newRow("2800 x 1400") << 2800 << 1400 << QSize(1400, 700);
        QTest::newRow("1400 x 900") << 1400 << 900 << QSize(1400, 900);
        QTest::newRow("tall 1000 x 3000") << 1000 << 3000 << QSize(466, 1400);
        QTest::newRow("sliver 5000 x 2") << 5000 << 2 << QSize(1400, 1);
    }
    void quickMaskPreview() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QSize, expected);
        QCOMPARE(QuickMaskAdjustment::previewSize(w, h), expected);
        std::vector<uint8_t> coverage(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                coverage[size_t(y) * size_t(w) + size_t(x)] = uint8_t((x + 3 * y) % 251);
        const QImage preview = QuickMaskAdjustment::previewImage(coverage, w, h);
        QCOMPARE(preview.size(), expected);
        // The last pixel is where a wrong scale shows most. For 1000 x 3000 the preview pixel
        // (465, 1399) reads column 1000 x 465 / 466 = 997 and row 3000 x 1399 / 1400 = 2997: one
        // source pixel is picked, nothing is averaged. An unscaled side maps straight through.
        const int px = expected.width() - 1, py = expected.height() - 1;
        const int sx = expected.width() == w ? px : int(int64_t(w) * px / expected.width());
        const int sy = expected.height() == h ? py : int(int64_t(h) * py / expected.height());
        const uint8_t c = coverage[size_t(sy) * size_t(w) + size_t(sx)];
        QCOMPARE(preview.pixelColor(px, py), QColor(c, c, c, 255));
    }
};

// Runs the slots under a core application without a window system. That is enough because the
// dialogs are scripts in the host and the tests work on images in memory. The moc include below is
// needed since the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestAdjustCommands)
#include "test_adjust_commands.moc"
