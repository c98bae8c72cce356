// Laying out and rasterising the text of type layers: font sizes, paragraphs and wrapping,
// alignment, the image's place and margin, byte offsets for text beyond ASCII, and records
// a stored file may hold that no canvas could.

#include <QFontMetricsF>
#include <QTest>

#include <cmath>
#include <limits>

#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "tools/test_font.h"
#include "tools/text_offsets.h"
#include "tools/type_layer_text.h"

using namespace vesk;

namespace {

// Gives a record with fixed position and font, so a test changes just the fields it is about.
// Without a box, y is the first baseline and not the top of the text.
TextSettings record(const std::string& text, float size = 24.0f) {
    TextSettings s;
    s.text = text;
    s.fontFamily = test::loadTestFont().toStdString();
    s.size = size;
    s.x = 20.0f;
    s.y = 60.0f;
    return s;
}

// The first and one past the last column holding ink (alpha above 0) in the rows [y0, y1).
std::pair<int, int> inkColumns(const QImage& image, int y0, int y1) {
    // The start values are chosen so that rows without ink return {width, 0}, a pair whose end is
    // not past its start. Callers can test for that instead of a separate flag.
    int first = image.width(), last = -1;
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is taken as the fourth byte of each four-byte pixel, which holds for
            // Format_RGBA8888, the format rasteriseText returns. Another format would need other
            // arithmetic.
            if (row[x * 4 + 3] != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last + 1};
}

// Snapping leaves an offset alone exactly when it already stands at a character start. The end of
// the text counts as one too, since a caret may stand there.
bool onCharStarts(const std::string& text, int32_t offset) {
    return textoffsets::snapToCharStart(text, offset) == offset;
}

} // namespace

class TestTypeLayerText : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the others and skips them if it fails, so a missing font
    // gives one clear message instead of many wrong measurements.
    void initTestCase();
    void offsetHelpers_data();
    void offsetHelpers();
    void pixelSize_data();
    void pixelSize();
    void lineFeedAddsAnEmptyLine_data();
    void lineFeedAddsAnEmptyLine();
    void alignment_data();
    void alignment();
    void boxedTopAndUnboxedBaseline();
    void wrappedLinesDropTheirSpaces();
    void aLongWordWrapsInside();
    void imageCornerLiesOutsideTheBlock();
    void rerenderReplacesTheTiles();
    void canvasFlipMirrorsTheTextBox();
    void beyondAnyCanvasRendersNothing_data();
    void beyondAnyCanvasRendersNothing();
    void offsetsStayOnCharacterStarts_data();
    void offsetsStayOnCharacterStarts();
    void hitTestPicksTheNearestOffset();
    void selectionRectsRunPastLineEnds();
};

void TestTypeLayerText::initTestCase() {
    QVERIFY2(!test::loadTestFont().isEmpty(), VESK_TEST_FONT " did not load (fonts-dejavu-core)");
    // Has to run before any test that calls Layer::rerenderText(), which draws through the
    // installed renderer.
    TypeLayer::installRenderer();
}

void TestTypeLayerText::offsetHelpers_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("snapped");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("unit"); // the UTF-16 index of the offset
    // "a" U+20AC U+1F600 "b": bytes 0, 1..3, 4..7, 8.
    const QByteArray mixed("a\xE2\x82\xAC\xF0\x9F\x98\x80"
                           "b");
    QTest::newRow("ascii start") << mixed << 0 << 0 << 1 << 0 << 0;
    QTest::newRow("euro start") << mixed << 1 << 1 << 4 << 0 << 1;
    // Byte 2 is the middle of the three-byte euro sign. It snaps back to 1, and its neighbours are
    // counted from there: the next character starts at 4 and the previous one at 0.
    QTest::newRow("inside euro") << mixed << 2 << 1 << 4 << 0 << 1;
    QTest::newRow("inside emoji") << mixed << 6 << 4 << 8 << 1 << 2;
    // The offset is 8 bytes but 4 UTF-16 units: one for "a", one for the euro sign and two for the
    // emoji's surrogate pair.
    QTest::newRow("after emoji") << mixed << 8 << 8 << 9 << 4 << 4;
    QTest::newRow("end") << mixed << 9 << 9 << 9 << 8 << 5;
    // Offsets outside the text are clamped to its ends, so next stays at 9 here and previous stays
    // at 0 in the row below.
    QTest::newRow("past the end") << mixed << 40 << 9 << 9 << 8 << 5;
    QTest::newRow("negative") << mixed << -3 << 0 << 1 << 0 << 0;
    // A stray continuation byte and a cut-off lead byte are characters of their own.
    const QByteArray broken("\x80"
                            "a\xE2\x82");
    QTest::newRow("stray byte") << broken << 0 << 0 << 1 << 0 << 0;
    // The lead byte promises three bytes but the text stops after two. Each of the two then counts
    // as a character and one UTF-16 unit, so stepping through the text still moves forward byte by
    // byte.
    QTest::newRow("cut-off lead") << broken << 2 << 2 << 3 << 1 << 2;
    QTest::newRow("cut-off tail") << broken << 3 << 3 << 4 << 2 << 3;
    // These three bytes follow the bit pattern of U+D800, which is a surrogate and not valid in
    // UTF-8. They are not joined, so offset 1 is a start of its own.
    QTest::newRow("surrogate bytes are stray") << QByteArray("\xED\xA0\x80") << 1 << 1 << 2 << 0 << 1;
}

void TestTypeLayerText::offsetHelpers() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    // The view points into the bytes fetched above and takes its length from them, so a zero byte
    // would not cut it short.
    const std::string_view text(bytes.constData(), size_t(bytes.size()));
    QTEST(textoffsets::snapToCharStart(text, offset), "snapped");
    QTEST(textoffsets::nextCharOffset(text, offset), "next");
    QTEST(textoffsets::prevCharOffset(text, offset), "previous");
    const textoffsets::Utf8Map map(text);
    QTEST(map.unitAt(offset), "unit");
    QFETCH(int, snapped);
    // Going to UTF-16 and back lands on the snapped offset and not on the one asked for, as an
    // offset inside a character has no unit of its own.
    QCOMPARE(map.byteAt(map.unitAt(offset)), snapped);
}

void TestTypeLayerText::pixelSize_data() {
    QTest::addColumn<float>("size");
    QTest::addColumn<int>("rendered"); // 0: renders nothing
    QTest::addColumn<int>("fontPixels");
    QTest::newRow("0.4 is one pixel") << 0.4f << 1 << 1;
    QTest::newRow("12.5 rounds up") << 12.5f << 13 << 13;
    QTest::newRow("12.4 rounds down") << 12.4f << 12 << 12;
    // Zero and negative sizes are raised to one pixel and still render; they are not treated as
    // invalid.
    QTest::newRow("zero") << 0.0f << 1 << 1;
    QTest::newRow("negative") << -30.0f << 1 << 1;
    QTest::newRow("the largest") << float(TypeLayer::kMaxPixelSize) << int(TypeLayer::kMaxPixelSize)
                                 << int(TypeLayer::kMaxPixelSize);
    // 3.0e9 is above the int32 maximum of 2147483647, so converting it unchecked would be
    // undefined. Nothing is rendered, but the font still gets a usable size, because the editor
    // measures with it.
    QTest::newRow("past int32") << 3.0e9f << 0 << int(TypeLayer::kMaxPixelSize);
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 0 << int(TypeLayer::kMaxPixelSize);
    // A NaN fails every ordered comparison, so it needs a case of its own and does not simply
    // follow the clamp for large sizes.
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0 << 1;
}

void TestTypeLayerText::pixelSize() {
    QFETCH(float, size);
    QTEST(TypeLayer::pixelSizeFor(size), "rendered");
    TextSettings s = record("a");
    s.size = size;
    // fontFor() has to give a valid pixel size even for the sizes that pixelSizeFor() refuses.
    QTEST(TypeLayer::fontFor(s).pixelSize(), "fontPixels");
}

void TestTypeLayerText::lineFeedAddsAnEmptyLine_data() {
    QTest::addColumn<float>("lineSpacing");
    QTest::newRow("set spacing") << 30.0f;
    QTest::newRow("the font's spacing") << 0.0f;
}

void TestTypeLayerText::lineFeedAddsAnEmptyLine() {
    QFETCH(float, lineSpacing);
    TextSettings one = record("ab");
    one.lineSpacing = lineSpacing;
    // Copied after the spacing is set, so the two records differ in nothing but the text.
    TextSettings two = one;
    two.text = "ab\n";
    const TextLayout layout = TypeLayer::layoutText(two);
    QCOMPARE(layout.lines.size(), size_t(2));
    // The line feed at byte 2 belongs to neither line: the first covers 0 to 2 and the second
    // starts and ends at 3, the length of the text.
    QCOMPARE(layout.lines[0].start, 0);
    QCOMPARE(layout.lines[0].end, 2);
    QCOMPARE(layout.lines[1].start, 3);
    QCOMPARE(layout.lines[1].end, 3);
    QVERIFY(layout.lines[1].text.isEmpty());
    // A spacing of 0 means the font's own, which the test does not know beforehand, so the exact
    // value is checked for the set spacing alone.
    if (lineSpacing > 0.0f)
        QCOMPARE(layout.lineHeight, double(lineSpacing));

    const RasterisedText a = TypeLayer::rasteriseText(one);
    const RasterisedText b = TypeLayer::rasteriseText(two);
    QVERIFY(a.valid && b.valid);
    // The empty line has no width, so it must not make the image wider.
    QCOMPARE(b.image.width(), a.image.width());
    // One line height taller; the font's own spacing may round either way by a pixel.
    QVERIFY2(std::abs(b.image.height() - a.image.height() - layout.lineHeight) <=
                 (lineSpacing > 0 ? 0.0 : 1.0),
             qPrintable(QStringLiteral("%1 against %2").arg(b.image.height()).arg(a.image.height())));
}

void TestTypeLayerText::alignment_data() {
    QTest::addColumn<int>("alignment");
    QTest::newRow("left") << 0;
    QTest::newRow("centre") << 1;
    QTest::newRow("right") << 2;
    QTest::newRow("justify is drawn as left") << 3;
}

void TestTypeLayerText::alignment() {
    QFETCH(int, alignment);
    // H has the same bearing on both sides, so ink edges show where the lines stand.
    TextSettings s = record("HH\nHHHHHHHH\nHHHH", 30.0f);
    s.alignment = uint8_t(alignment);
    // A set spacing puts the top of line i at kMargin + i * 40 in the image, which is how the rows
    // for each line are found below.
    s.lineSpacing = 40.0f;
    const RasterisedText r = TypeLayer::rasteriseText(s);
    QVERIFY(r.valid);
    const TextLayout layout = TypeLayer::layoutText(s);
    QCOMPARE(layout.lines.size(), size_t(3));
    std::vector<std::pair<int, int>> ink;
    for (int i = 0; i < 3; ++i) {
        const int top = TypeLayer::kMargin + i * 40;
        // The rows run from the top of the line down to its baseline. That is enough for H, which
        // has nothing below the baseline, and keeps the next line's ink out.
        ink.push_back(inkColumns(r.image, top, top + int(layout.ascent)));
        // Catches rows without ink, whose pair would otherwise go into the comparisons as if it
        // were a position.
        QVERIFY(ink.back().second > ink.back().first);
    }
    // Were the lines about equally wide, left, centred and right alignment would give the same
    // edges and the checks below could not tell them apart.
    QVERIFY(ink[1].second - ink[1].first > ink[0].second - ink[0].first + 20); // the lines differ
    for (int i = 1; i < 3; ++i) {
        switch (alignment) {
        case 1:
            // First plus last is twice the centre, so a difference of 2 allows the centres to be
            // one pixel apart.
            QVERIFY(std::abs((ink[i].first + ink[i].second) - (ink[0].first + ink[0].second)) <= 2);
            break;
        case 2:
            QVERIFY(std::abs(ink[i].second - ink[0].second) <= 1);
            break;
        default:
            QVERIFY(std::abs(ink[i].first - ink[0].first) <= 1);
            // Equal left edges alone would also hold if the whole block had slid to the right, so
            // the ink must also begin close to the margin.
            QVERIFY(ink[i].first < TypeLayer::kMargin + 6);
            break;
        }
    }
}

void TestTypeLayerText::boxedTopAndUnboxedBaseline() {
    TextSettings s = record("a fairly long line of text that would wrap in any narrow box");
    s.y = 100.0f;
    s.boxed = true;
    // Zero is the edge case: the record says boxed but gives no width to wrap to, and y must still
    // be read as the top of the box.
    s.boxWidth = 0.0f;
    TextLayout layout = TypeLayer::layoutText(s);
    QCOMPARE(layout.lines.size(), size_t(1)); // a box without a width wraps nothing
    QCOMPARE(layout.top, 100.0);
    QCOMPARE(TypeLayer::caretGeometry(s, 0).top, 100.0);

    // The same y now means the first baseline, so the block moves up by the ascent: with an ascent
    // of 23 its top would be at 77. Switching boxed on a record therefore moves the text unless y
    // is changed too.
    s.boxed = false;
    layout = TypeLayer::layoutText(s);
    QCOMPARE(layout.top + layout.ascent, 100.0); // the first baseline
    QCOMPARE(TypeLayer::caretGeometry(s, 0).top, 100.0 - layout.ascent);
}

void TestTypeLayerText::wrappedLinesDropTheirSpaces() {
    TextSettings s = record("aaa bbb    ccc ddd eee fff");
    s.boxed = true;
    // Narrow enough to break the text several times. The run of four spaces checks that a break
    // drops the whole run and not a single space.
    s.boxWidth = 70.0f;
    const TextLayout layout = TypeLayer::layoutText(s);
    QVERIFY(layout.lines.size() >= 3);
    // A boxed block is as wide as its box, whatever the longest line measures; alignment depends
    // on that.
    QCOMPARE(layout.blockWidth, 70.0);
    int32_t previousEnd = 0;
    QString joined;
    for (const TextLine& line : layout.lines) {
        QVERIFY(!line.text.isEmpty());
        QVERIFY2(!line.text.back().isSpace(), qPrintable(line.text));
        // start and end are byte offsets into the UTF-8 text and end is exclusive, so the slice
        // between them must give back the line's own text.
        QCOMPARE(QString::fromStdString(s.text.substr(size_t(line.start), size_t(line.end - line.start))),
                 line.text);
        // Lines may leave a gap between them but must not overlap. For the first line previousEnd
        // is 0, so the loop below also covers anything skipped at the start.
        QVERIFY(line.start >= previousEnd);
        // What lies between two lines is the spaces of the wrap.
        for (int32_t b = previousEnd; b < line.start; ++b)
            QCOMPARE(s.text[size_t(b)], ' ');
        previousEnd = line.end;
        joined += line.text + QLatin1Char(' ');
    }
    // The text does not end in a space, so the last line has to reach its final byte; otherwise a
    // word was lost.
    QCOMPARE(previousEnd, int32_t(s.text.size()));
    // simplified() turns runs of whitespace into single spaces and trims the ends, so the four
    // spaces and the added trailing one do not count as differences.
    QCOMPARE(joined.simplified(), QString::fromStdString(s.text).simplified());
}

void TestTypeLayerText::aLongWordWrapsInside() {
    TextSettings s = record("abcdefghijklmnopqrstuvwxyz");
    s.boxed = true;
    s.boxWidth = 50.0f;
    const TextLayout layout = TypeLayer::layoutText(s);
    QVERIFY(layout.lines.size() > 2);
    int32_t expectedStart = 0;
    for (const TextLine& line : layout.lines) {
        // Inside a word there is nothing to drop, so each piece must start exactly where the last
        // one ended.
        QCOMPARE(line.start, expectedStart);
        // The half pixel allows for fractional glyph widths.
        QVERIFY(line.width <= 50.0 + 0.5);
        expectedStart = line.end;
    }
    QCOMPARE(expectedStart, int32_t(s.text.size()));
}

void TestTypeLayerText::imageCornerLiesOutsideTheBlock() {
    TextSettings s = record("Wg");
    // Fractions on purpose: 30.6 rounds up to 31, so cutting it down to 30 would put the image one
    // pixel off.
    s.x = 30.6f;
    s.y = 80.2f;
    const TextLayout layout = TypeLayer::layoutText(s);
    const RasterisedText r = TypeLayer::rasteriseText(s);
    QVERIFY(r.valid);
    QCOMPARE(r.image.format(), QImage::Format_RGBA8888);
    QCOMPARE(r.x, 31 - TypeLayer::kMargin);
    // The top is worked out from the baseline first and rounded afterwards. Rounding y and ascent
    // separately could differ by a pixel.
    QCOMPARE(r.y, int(std::lround(80.2 - layout.ascent)) - TypeLayer::kMargin);
    // The width is rounded up so that a partly covered last column is kept, and the margin is
    // added on both sides.
    QCOMPARE(r.image.width(), int(std::ceil(layout.blockWidth)) + 2 * TypeLayer::kMargin);
    QCOMPARE(r.image.height(), int(std::ceil(layout.ascent + layout.descent)) + 2 * TypeLayer::kMargin);
    // Straight alpha: a fully covered pixel of black text is opaque black.
    bool opaque = false;
    // break leaves only the inner loop, so the outer condition also looks at the flag.
    for (int y = 0; y < r.image.height() && !opaque; ++y) {
        for (int x = 0; x < r.image.width(); ++x) {
            const QRgb p = r.image.pixel(x, y);
            if (qAlpha(p) == 255) {
                QCOMPARE(qRed(p) + qGreen(p) + qBlue(p), 0);
                opaque = true;
                break;
            }
        }
    }
    // Without this the test would pass on an image that has no fully covered pixel at all.
    QVERIFY(opaque);
}

void TestTypeLayerText::rerenderReplacesTheTiles() {
    Layer layer("Type", 512, 256, 64, 0);
    layer.pixels->setPixel(500, 250, Colour{1.0f, 0.0f, 0.0f, 1.0f}); // far from the text
    QCOMPARE(layer.pixels->tileCount(), size_t(1));

    // Not a type layer: nothing happens.
    layer.rerenderText();
    // isText is still false, so the red pixel and its tile must survive: rerendering an ordinary
    // layer would wipe what was painted on it.
    QCOMPARE(layer.pixels->tileCount(), size_t(1));

    layer.isText = true;
    layer.text = record("Hi there");
    layer.text.colour = Colour{0.0f, 0.0f, 1.0f, 1.0f};
    const int64_t logBefore = layer.pixels->changeLogEnd();
    layer.rerenderText();
    // findTile takes tile indices and not pixels: with tiles of 64, pixel (500, 250) lies in tile
    // (7, 3).
    QVERIFY(!layer.pixels->findTile(500 / 64, 250 / 64)); // the old pixels went
    QVERIFY(layer.pixels->changeLogEnd() > logBefore);    // and the renderers hear of it
    QVERIFY(layer.pixels->tileCount() > 0);
    const RasterisedText r = TypeLayer::rasteriseText(layer.text);
    const Rect ink = layer.pixels->opaqueBounds();
    QVERIFY(!ink.isEmpty());
    // Ink on the layer has to stay within the rectangle that rasteriseText reports, so position
    // and size agree between the two ways of drawing.
    QVERIFY(ink.x >= r.x && ink.y >= r.y);
    QVERIFY(ink.right() <= r.x + r.image.width() && ink.bottom() <= r.y + r.image.height());
    // The middle of the ink may fall between letters, so a transparent pixel is accepted; one with
    // any cover has to be blue.
    const Colour c = layer.pixels->pixelAt(ink.x + ink.width / 2, ink.y + ink.height / 2);
    QVERIFY(c.a == 0.0f || (c.b > 0.9f && c.r < 0.1f));

    // Empty text leaves no tiles at all.
    layer.text.text.clear();
    layer.rerenderText();
    // Clearing the text has to remove the old drawing too, so the count goes to zero and does not
    // stay at the last text's tiles.
    QCOMPARE(layer.pixels->tileCount(), size_t(0));
}

void TestTypeLayerText::canvasFlipMirrorsTheTextBox() {
    LayerStack stack(1000, 200, 64, 0);
    LayerPtr layer = stack.addLayer("Type");
    layer->isText = true;
    // Trailing spaces widen the image on one side only, so a box other than the image's
    // would land elsewhere.
    layer->text = record("ab     ");
    layer->text.x = 100.4f;
    // Draws the layer before the flip, so that flipAll has real pixels to mirror along with the
    // record.
    layer->rerenderText();
    const RasterisedText before = TypeLayer::rasteriseText(layer->text);
    QVERIFY(before.valid);
    stack.flipAll(true);
    // The image's left edge goes to 1000 - before.x - width, and the text keeps its distance from
    // that edge. With an image 100 wide at 92, the edge moves to 808, and x, 8.4 further right,
    // becomes 816.4.
    QCOMPARE(layer->text.x, 1000.0f - float(before.image.width()) - 2.0f * float(before.x) + 100.4f);
    QCOMPARE(layer->text.y, 60.0f);
    // flipAll mirrors a type layer's place, and drawing from the record then gives readable
    // letters there.
    layer->rerenderText();
    const RasterisedText after = TypeLayer::rasteriseText(layer->text);
    // One pixel of slack, because x keeps its fraction through the flip and is rounded again at
    // the new place.
    QVERIFY(std::abs(after.x - (1000 - before.x - before.image.width())) <= 1);
    QCOMPARE(after.y, before.y);
    // The text reads the right way round at its new place.
    QVERIFY(!layer->pixels->opaqueBounds().isEmpty());
    // The spaces trail on the right, so ink near the left edge shows that the letters were drawn
    // afresh. In a mirrored image the spaces would come first.
    QVERIFY(layer->pixels->opaqueBounds().x < after.x + 12);
}

void TestTypeLayerText::beyondAnyCanvasRendersNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<float>("value");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The control row: no field is changed and the text must render. Without it, a renderer that
    // refused everything would pass the rest of the table.
    QTest::newRow("a whole record renders") << QString() << 0.0f;
    QTest::newRow("size past int32") << "size" << 1.0e30f;
    QTest::newRow("size infinite") << "size" << inf;
    QTest::newRow("size not a number") << "size" << nan;
    // This size is accepted by itself, as the pixelSize test shows. It is the image needed for two
    // such lines that goes over the limit.
    QTest::newRow("a font taller than the image limit") << "size" << float(TypeLayer::kMaxPixelSize);
    QTest::newRow("box width past any canvas") << "boxWidth" << 1.0e30f;
    QTest::newRow("box width infinite") << "boxWidth" << inf;
    QTest::newRow("line spacing past any canvas") << "lineSpacing" << 1.0e30f;
    QTest::newRow("line spacing infinite") << "lineSpacing" << inf;
    QTest::newRow("tracking past any canvas") << "tracking" << 1.0e30f;
    QTest::newRow("x past int32") << "x" << 3.0e9f;
    QTest::newRow("x not a number") << "x" << nan;
    QTest::newRow("y past int32") << "y" << -3.0e9f;
    QTest::newRow("y infinite") << "y" << inf;
}

void TestTypeLayerText::beyondAnyCanvasRendersNothing() {
    QFETCH(QString, field);
    QFETCH(float, value);
    TextSettings s = record("Hello\nworld", 20.0f);
    // boxWidth has an effect only on a boxed record, so that branch sets both fields.
    if (field == "size")
        s.size = value;
    else if (field == "boxWidth")
        s.boxed = true, s.boxWidth = value;
    else if (field == "lineSpacing")
        s.lineSpacing = value;
    else if (field == "tracking")
        s.tracking = value;
    else if (field == "x")
        s.x = value;
    else if (field == "y")
        s.y = value;
    const RasterisedText r = TypeLayer::rasteriseText(s);
    QCOMPARE(r.valid, field.isEmpty());

    Layer layer("Type", 256, 128, 64, 0);
    layer.isText = true;
    layer.text = s;
    // The position is brought well inside the 256 by 128 layer unless it is the field under test,
    // so the control row is sure to leave tiles.
    layer.text.x = field == "x" ? value : 10.0f;
    layer.text.y = field == "y" ? value : 30.0f;
    layer.rerenderText();
    // The layer must agree with rasteriseText: a refused record leaves it without tiles.
    QCOMPARE(layer.pixels->tileCount() > 0, field.isEmpty());
    // The editor's geometry stays finite for any record.
    const CaretGeometry caret = TypeLayer::caretGeometry(s, 3);
    QVERIFY(std::isfinite(caret.height));
}

void TestTypeLayerText::offsetsStayOnCharacterStarts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("boxWidth"); // 0: no wrapping
    QTest::newRow("accents") << QStringLiteral("h\u00E9llo w\u00F6rld \u00E0 bient\u00F4t") << 60.0f;
    // There are no spaces here, so the line breaks have to fall between characters, each three
    // bytes long. A break at an arbitrary byte would split one.
    QTest::newRow("CJK") << QStringLiteral("\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3067\u3059")
                         << 50.0f;
    // These characters take four bytes in UTF-8 and two units in UTF-16, so mixing up the two
    // kinds of offset shows up here first.
    QTest::newRow("outside the BMP") << QStringLiteral("a\U0001F600b \U0001F600\U0001F600 c\U00010348d")
                                     << 40.0f;
    QTest::newRow("mixed, unwrapped") << QStringLiteral("\u00E9\n\u65E5\U0001F600\n\nx") << 0.0f;
}

void TestTypeLayerText::offsetsStayOnCharacterStarts() {
    QFETCH(QString, text);
    QFETCH(float, boxWidth);
    TextSettings s = record(text.toStdString());
    s.boxed = boxWidth > 0.0f;
    s.boxWidth = boxWidth;
    const TextLayout layout = TypeLayer::layoutText(s);
    // Makes sure that the width really causes a wrap; on a single line the checks on starts and
    // ends would prove little.
    if (boxWidth > 0.0f)
        QVERIFY(layout.lines.size() > 1);
    int32_t previous = 0;
    for (const TextLine& line : layout.lines) {
        QVERIFY(onCharStarts(s.text, line.start));
        QVERIFY(onCharStarts(s.text, line.end));
        // A gap between lines is allowed, since a wrap or a line feed drops bytes, but going
        // backwards is not.
        QVERIFY(line.start >= previous && line.end >= line.start);
        QCOMPARE(QString::fromStdString(s.text.substr(size_t(line.start), size_t(line.end - line.start))),
                 line.text);
        previous = line.end;
    }
    // Every point of the block hits a character start, and the caret moves on to the right
    // through each line.
    const double lines = double(layout.lines.size());
    for (double y = layout.top - 5; y < layout.top + lines * layout.lineHeight + 5; y += 7) {
        for (double x = s.x - 5; x < s.x + layout.blockWidth + 10; x += 3) {
            // The grid reaches a little past the block on all sides, so clamped hits are covered
            // as well as those inside.
            const int32_t hit = TypeLayer::hitTest(s, x, y);
            QVERIFY2(onCharStarts(s.text, hit),
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(hit).arg(x).arg(y)));
        }
    }
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const TextLine& line = layout.lines[i];
        double x = -1.0e9;
        // The loop has no condition because the position at line.end must be checked as well. At
        // the end of the text nextCharOffset stays where it is, so without the break the loop
        // would not finish.
        for (int32_t b = line.start;; b = textoffsets::nextCharOffset(s.text, b)) {
            const double at = TypeLayer::xAtIndex(s, int32_t(i), b);
            // Strictly to the right, except at the first offset, which has nothing before it. Two
            // offsets at one position could not be told apart by a click.
            QVERIFY(at > x || b == line.start);
            x = at;
            if (b >= line.end)
                break;
        }
    }
    // A caret asked for inside a character stands at its start.
    for (int32_t b = 0; b < int32_t(s.text.size()); ++b) {
        // Runs over every byte, including those in the middle of a character, because the editor
        // may pass an offset that no longer fits after a change of text.
        const int32_t start = textoffsets::snapToCharStart(s.text, b);
        QCOMPARE(TypeLayer::caretGeometry(s, b).x, TypeLayer::caretGeometry(s, start).x);
    }
}

void TestTypeLayerText::hitTestPicksTheNearestOffset() {
    TextSettings s = record("ab\nwxyz");
    const TextLayout layout = TypeLayer::layoutText(s);
    // Half a line down, so each probe is well inside a line and does not depend on how a point
    // right on the border is assigned.
    const double mid = layout.top + layout.lineHeight * 0.5;
    QCOMPARE(TypeLayer::hitTest(s, s.x - 50, mid), 0);                    // left of the line
    QCOMPARE(TypeLayer::hitTest(s, s.x + 500, mid), 2);                   // right of it: its end
    QCOMPARE(TypeLayer::hitTest(s, s.x + 500, layout.top - 40), 2);       // above: the first line
    QCOMPARE(TypeLayer::hitTest(s, s.x + 500, mid + 900), 7);             // below: the last line
    QCOMPARE(TypeLayer::hitTest(s, s.x - 1, mid + layout.lineHeight), 3); // the second line's start
    // Just left of the middle between two caret positions goes to the left one, just right
    // to the right one.
    const double x1 = TypeLayer::caretGeometry(s, 4).x;
    const double x2 = TypeLayer::caretGeometry(s, 5).x;
    const double y2 = mid + layout.lineHeight;
    // The offsets are bytes: "ab" and the line feed take 0 to 2, w is at 3, so 4 and 5 are the two
    // sides of x. A quarter pixel either way of its middle must give different answers.
    QCOMPARE(TypeLayer::hitTest(s, (x1 + x2) / 2 - 0.25, y2), 4);
    QCOMPARE(TypeLayer::hitTest(s, (x1 + x2) / 2 + 0.25, y2), 5);
    QCOMPARE(TypeLayer::xAtIndex(s, 1, 5), x2);
    // Offset 5 lies on the second line. Asked for on the first, it is held at that line's end,
    // offset 2.
    QCOMPARE(TypeLayer::xAtIndex(s, 0, 5), TypeLayer::caretGeometry(s, 2).x); // clamped to the line
}

void TestTypeLayerText::selectionRectsRunPastLineEnds() {
    TextSettings s = record("ab\n\ncd");
    const TextLayout layout = TypeLayer::layoutText(s);
    // The width that marks a selected line feed, measured with the same font as the text so the
    // comparisons can be exact.
    const double space = QFontMetricsF(TypeLayer::fontFor(s)).horizontalAdvance(QLatin1Char(' '));
    // Rectangles are as high as the glyphs' ascent and descent, while their tops are lineHeight
    // apart, so the two need not be equal.
    const double height = layout.ascent + layout.descent;
    // From "b" to the end of "c": three lines, the first two widened by a space.
    const std::vector<QRectF> rects = TypeLayer::selectionRects(s, 1, 5);
    QCOMPARE(rects.size(), size_t(3));
    // The range holds b, two line feeds and c, as bytes 1 to 4, with 5 as its exclusive end. The
    // lines start at 0, 3 and 4.
    QCOMPARE(rects[0].left(), TypeLayer::caretGeometry(s, 1).x);
    QCOMPARE(rects[0].right(), TypeLayer::caretGeometry(s, 2).x + space);
    QCOMPARE(rects[0].top(), layout.top);
    QCOMPARE(rects[0].height(), height);
    QCOMPARE(rects[1].left(), double(s.x)); // the empty line: one space at its end
    QCOMPARE(rects[1].width(), space);
    QCOMPARE(rects[1].top(), layout.top + layout.lineHeight);
    QCOMPARE(rects[2].left(), double(s.x));
    // The range ends before d and takes in no line feed there, so the last rectangle stops at the
    // caret without an added space.
    QCOMPARE(rects[2].right(), TypeLayer::caretGeometry(s, 5).x);
    // A selection that ends at a line's end is not widened; an empty range has no rectangle.
    const std::vector<QRectF> first = TypeLayer::selectionRects(s, 0, 2);
    QCOMPARE(first.size(), size_t(1));
    QCOMPARE(first[0].right(), TypeLayer::caretGeometry(s, 2).x);
    // The range is empty although offset 3 is a real line, so an empty line gets a rectangle only
    // when its feed is selected.
    QVERIFY(TypeLayer::selectionRects(s, 3, 3).empty());
    // Only the line feed: a space at the end of the first line.
    const std::vector<QRectF> feed = TypeLayer::selectionRects(s, 2, 3);
    QCOMPARE(feed.size(), size_t(1));
    QCOMPARE(feed[0].left(), TypeLayer::caretGeometry(s, 2).x);
}

// Fonts need a GUI application object, so the core-only main used for the transform tests would
// not do here.
QTEST_MAIN(TestTypeLayerText)
#include "test_type_layer_text.moc"
