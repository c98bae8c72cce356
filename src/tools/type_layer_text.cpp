/*
 * Lays out a text record and derives from that layout both the painted image and the caret, hit
 * and selection geometry. layoutText splits the text at line feeds and wraps boxed text; its lines
 * carry byte offsets into the UTF-8 text, while Qt measures UTF-16 units, so Utf8Map converts
 * between the two. Painting and the geometry queries share the font and alignmentOffset, which
 * keeps carets on the painted glyphs. Layouts are not cached: a query builds its own from the
 * record. render replaces a layer's tiles with the rasterised text, and installRenderer hooks it
 * into the layer code.
 */
#include "tools/type_layer_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile_key.h"
#include "document/tiles/tiled_canvas.h"
#include "tools/text_offsets.h"

namespace vesk {

namespace {

using textoffsets::Utf8Map;

// QTextLayout measures in 26.6 fixed point: a line width or a letter spacing far beyond any
// canvas would overflow it. Such records render nothing anyway (the image limits), so the
// layout only needs to stay finite.
constexpr double kMaxLayoutWidth = 1.0e6;

// The view points into the record's text, so it must not outlive or survive a change to it. A
// reversed range gives an empty view, but a start past the end of the text throws.
std::string_view bytesOf(const TextSettings& s, int32_t start, int32_t end) {
    return std::string_view(s.text).substr(size_t(start), size_t(std::max(0, end - start)));
}

double advance(const QFontMetricsF& fm, const QString& text, int32_t units) {
    // Qt takes a negative length to mean the whole string, so the empty prefix is answered here.
    if (units <= 0)
        return 0.0;
    return fm.horizontalAdvance(text, int(units));
}

// The advance of the bytes [start, offset) of a line, offset clamped to the line.
double advanceTo(const QFontMetricsF& fm, const TextSettings& s, const TextLine& line, int32_t offset) {
    offset = std::clamp(offset, line.start, line.end);
    const Utf8Map map(bytesOf(s, line.start, line.end));
    // Turns bytes into UTF-16 units before measuring: in "aéb", byte 3 is unit 2, as "é" takes two
    // bytes but one unit.
    return advance(fm, line.text, map.unitAt(offset - line.start));
}

// Finds the last line that starts at or before the offset. For "ab\ncd" the lines start at 0 and
// 3, so offset 2 is the end of the first line and 3 the start of the second. Spaces trimmed at a
// wrap count with the line they ended.
int32_t lineIndexOf(const TextLayout& layout, int32_t offset) {
    int32_t index = 0;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        if (layout.lines[i].start <= offset)
            index = int32_t(i);
    }
    return index;
}

void addParagraph(const TextSettings& s, const QFont& font, const QFontMetricsF& fm, bool wrap, int32_t start,
                  int32_t end, std::vector<TextLine>& lines) {
    const Utf8Map map(bytesOf(s, start, end));
    // An empty paragraph comes this way even when wrapping, so a blank line keeps its row.
    if (!wrap || map.unitCount() == 0) {
        lines.push_back({start, end, map.text(), advance(fm, map.text(), map.unitCount())});
        return;
    }
    QTextLayout layout(map.text(), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double width = std::min(double(s.boxWidth), kMaxLayoutWidth);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where this line breaks and so where the next one starts; it has to be
        // set before createLine is called again.
        line.setLineWidth(width);
    }
    layout.endLayout();
    const QString& text = map.text();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int32_t first = line.textStart();
        int32_t kept = line.textLength();
        // Trailing spaces are dropped so that centred and right-aligned lines are placed by their
        // visible text. If "one two" wraps after the space, the lines cover bytes 0 to 3 and 4 to
        // 7, and byte 3 belongs to neither.
        while (kept > 0 && text.at(first + kept - 1).isSpace())
            --kept;
        const QString part = text.mid(first, kept);
        const int32_t lineStart = start + map.byteAt(first);
        const int32_t lineEnd = start + map.byteAt(first + kept);
        // Measured with the same metrics as carets and selections, so a line's width equals the
        // advance to its end.
        lines.push_back({lineStart, lineEnd, part, advance(fm, part, int32_t(part.size()))});
    }
}

// The canvas coordinate rounded to the nearest integer, less the margin; false when it does
// not fit in 32 bits.
bool imageOrigin(double value, int32_t* out) {
    const double r = std::round(value) - TypeLayer::kMargin;
    if (!std::isfinite(r) || r < double(std::numeric_limits<int32_t>::min()) ||
        r > double(std::numeric_limits<int32_t>::max()))
        return false;
    *out = int32_t(r);
    return true;
}

// Counts bytes, which in UTF-8 are never fewer than the UTF-16 units, so the spacing estimate made
// from it doesn't come out too low. "ab\ncdef" gives 4.
size_t longestParagraph(const std::string& text) {
    size_t longest = 0, start = 0;
    for (;;) {
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string::npos ? text.size() : feed;
        longest = std::max(longest, end - start);
        if (feed == std::string::npos)
            return longest;
        start = feed + 1;
    }
}

float unit(float v) {
    // Infinity becomes 0 like NaN, not 1; std::clamp alone would let a NaN through to the colour.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

} // namespace

int32_t TypeLayer::pixelSizeFor(float size) {
    const double s = double(size);
    if (!(s < double(kMaxPixelSize) + 0.5)) // NaN and too large
        return 0;
    return int32_t(std::max<int64_t>(1, std::llround(std::max(s, 0.0))));
}

QFont TypeLayer::fontFor(const TextSettings& s) {
    QFont font(QString::fromStdString(s.fontFamily));
    int32_t pixels = pixelSizeFor(s.size);
    // rasteriseText refuses such sizes, but caret and hit queries still need a working font. Too
    // large a size gets the maximum; NaN fails the comparison and gets 1.
    if (pixels == 0)
        pixels = s.size > 0.0f ? int32_t(kMaxPixelSize) : 1;
    font.setPixelSize(pixels);
    font.setWeight(s.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(s.italic);
    font.setUnderline(s.underline);
    if (s.tracking != 0.0f) {
        // Tracking is in thousandths of the size: 50 at size 40 adds 2 pixels per character.
        const double spacing = double(s.tracking) / 1000.0 * double(s.size);
        if (std::isfinite(spacing))
            font.setLetterSpacing(QFont::AbsoluteSpacing,
                                  std::clamp(spacing, -double(kMaxImageSide), double(kMaxImageSide)));
    }
    font.setStyleStrategy(s.antialias != 0
                              ? QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferQuality)
                              : QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferQuality));
    return font;
}

TextLayout TypeLayer::layoutText(const TextSettings& s) {
    const QFont font = fontFor(s);
    const QFontMetricsF fm(font);
    TextLayout layout;
    layout.ascent = fm.ascent();
    layout.descent = fm.descent();
    // A zero, negative or NaN spacing fails the test and falls back to the font's own.
    layout.lineHeight = s.lineSpacing > 0.0f ? double(s.lineSpacing) : fm.lineSpacing();
    // For boxed text y is the top of the box, otherwise the baseline of the first line: with y 100
    // and an ascent of 30 the top is 70.
    layout.top = s.boxed ? double(s.y) : double(s.y) - layout.ascent;
    const bool wrap = s.boxed && s.boxWidth > 0.0f;

    const int32_t size = int32_t(s.text.size());
    int32_t pos = 0;
    while (pos < size) {
        const size_t feed = s.text.find('\n', size_t(pos));
        const int32_t end = feed == std::string::npos ? size : int32_t(feed);
        addParagraph(s, font, fm, wrap, pos, end, layout.lines);
        // Steps over the line feed, which belongs to no line: "ab\ncd" gives bytes 0 to 2 and 3 to
        // 5.
        pos = end == size ? size : end + 1;
    }
    // The loop ends without a line after a final line feed, yet the caret must be able to stand
    // there: "ab\n" gets a second line from 3 to 3.
    if (size > 0 && s.text.back() == '\n')
        layout.lines.push_back({size, size, QString(), 0.0});
    // Even empty text has one line, which lets the queries below index the lines without checking.
    if (layout.lines.empty())
        layout.lines.push_back({0, 0, QString(), 0.0});

    // Wrapped text aligns within the box even if its lines are shorter; unwrapped text aligns
    // within its widest line.
    if (wrap) {
        layout.blockWidth = double(s.boxWidth);
    } else {
        for (const TextLine& line : layout.lines)
            layout.blockWidth = std::max(layout.blockWidth, line.width);
    }
    return layout;
}

RasterisedText TypeLayer::rasteriseText(const TextSettings& s) {
    RasterisedText result;
    if (s.text.empty() || pixelSizeFor(s.size) == 0)
        return result;
    // Letter spacing summed over a paragraph wider than any image would overflow the
    // layout's fixed-point widths before the image limits below could refuse it.
    const double spacing = std::abs(double(s.tracking) / 1000.0 * double(s.size));
    if (!std::isfinite(spacing) || spacing * double(longestParagraph(s.text)) > double(kMaxImageSide))
        return result;
    const TextLayout layout = layoutText(s);
    // In doubles with limits: a stored record may hold any float.
    const double width = std::ceil(layout.blockWidth) + 2 * kMargin;
    // Line height counts only between baselines. Three lines at 20 with ascent 15 and descent 5
    // need 2 * 20 + 20 = 60, plus a margin above and below.
    const double height =
        std::ceil(double(layout.lines.size() - 1) * layout.lineHeight + layout.ascent + layout.descent) +
        2 * kMargin;
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1.0 || height < 1.0 ||
        width > double(kMaxImageSide) || height > double(kMaxImageSide) ||
        width * height > double(kMaxImagePixels))
        return result;
    int32_t x = 0, y = 0;
    if (!imageOrigin(double(s.x), &x) || !imageOrigin(layout.top, &y))
        return result;

    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return result;
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);
    {
        // The inner block destroys the painter, and so finishes the painting, before the image is
        // converted.
        QPainter painter(&image);
        const bool aa = s.antialias != 0;
        painter.setRenderHint(QPainter::Antialiasing, aa);
        painter.setRenderHint(QPainter::TextAntialiasing, aa);
        painter.setPen(
            QColor::fromRgbF(unit(s.colour.r), unit(s.colour.g), unit(s.colour.b), unit(s.colour.a)));
        painter.setFont(fontFor(s));
        // The margin added here and to x cancels the one imageOrigin subtracted, so the text stays
        // at its place on the canvas.
        double baseline = layout.ascent + kMargin;
        for (const TextLine& line : layout.lines) {
            if (!line.text.isEmpty())
                painter.drawText(QPointF(kMargin + alignmentOffset(s, layout, line), baseline), line.text);
            // Empty lines are not drawn but still move the baseline down.
            baseline += layout.lineHeight;
        }
    }
    result.image = image.convertToFormat(QImage::Format_RGBA8888);
    result.x = x;
    result.y = y;
    // The conversion allocates a new image and can fail, which leaves a null one.
    result.valid = !result.image.isNull();
    return result;
}

// With a block 200 wide and a line of 120, centring shifts the line by 40 and right alignment by
// 80.
double TypeLayer::alignmentOffset(const TextSettings& s, const TextLayout& layout, const TextLine& line) {
    switch (s.alignment) {
    case 1:
        return (layout.blockWidth - line.width) / 2.0;
    case 2:
        return layout.blockWidth - line.width;
    default: // left, and justify, which is laid out as left
        return 0.0;
    }
}

int32_t TypeLayer::hitTest(const TextSettings& s, double x, double y) {
    const TextLayout layout = layoutText(s);
    const QFontMetricsF fm(fontFor(s));
    // With top 100 and line height 20, y 145 gives row 2, the third line. The floor of 1 prevents
    // division by zero.
    const double row = std::floor((y - layout.top) / std::max(layout.lineHeight, 1.0));
    const double last = double(layout.lines.size() - 1);
    // Points above or below the text take the first or last line. The clamp is done in doubles,
    // before the cast, as a huge row would not fit an integer.
    const TextLine& line = layout.lines[size_t(std::isfinite(row) ? std::clamp(row, 0.0, last) : 0.0)];
    const Utf8Map map(bytesOf(s, line.start, line.end));
    const double left = double(s.x) + alignmentOffset(s, layout, line);
    int32_t best = line.start;
    double bestDistance = std::numeric_limits<double>::infinity();
    // Every character start of the line and its end; the first of equally near ones wins.
    for (int32_t unit = 0; unit <= map.unitCount(); ++unit) {
        if (unit > 0 && unit < map.unitCount() && map.byteAt(unit) == map.byteAt(unit - 1))
            continue; // the second half of a surrogate pair
        const double distance = std::abs(left + advance(fm, line.text, unit) - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = line.start + map.byteAt(unit);
        }
    }
    return best;
}

CaretGeometry TypeLayer::caretGeometry(const TextSettings& s, int32_t offset) {
    const TextLayout layout = layoutText(s);
    const QFontMetricsF fm(fontFor(s));
    // Snapped before the line is looked up, so an offset inside a multi-byte character is never
    // measured.
    offset = textoffsets::snapToCharStart(s.text, offset);
    const int32_t index = lineIndexOf(layout, offset);
    const TextLine& line = layout.lines[size_t(index)];
    CaretGeometry caret;
    caret.x = double(s.x) + alignmentOffset(s, layout, line) + advanceTo(fm, s, line, offset);
    caret.top = double(index) * layout.lineHeight + layout.top;
    caret.height = fm.height();
    return caret;
}

double TypeLayer::xAtIndex(const TextSettings& s, int32_t lineIndex, int32_t offset) {
    const TextLayout layout = layoutText(s);
    const QFontMetricsF fm(fontFor(s));
    // The caller picks the line, unlike in caretGeometry, where the offset does. An offset outside
    // that line gives its nearer edge.
    const TextLine& line = layout.lines[size_t(std::clamp(lineIndex, 0, int32_t(layout.lines.size()) - 1))];
    offset = textoffsets::snapToCharStart(s.text, offset);
    return double(s.x) + alignmentOffset(s, layout, line) + advanceTo(fm, s, line, offset);
}

std::vector<QRectF> TypeLayer::selectionRects(const TextSettings& s, int32_t from, int32_t to) {
    std::vector<QRectF> rects;
    if (from >= to)
        return rects;
    const TextLayout layout = layoutText(s);
    const QFontMetricsF fm(fontFor(s));
    const double space = fm.horizontalAdvance(QLatin1Char(' '));
    const double height = layout.ascent + layout.descent;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const TextLine& line = layout.lines[i];
        const double top = double(i) * layout.lineHeight + layout.top;
        const double left = double(s.x) + alignmentOffset(s, layout, line);
        // Cuts the selected bytes down to this line. In "ab\ncd" a selection from 1 to 4 gives "b"
        // plus a space's width for the line feed, then "c".
        const int32_t a = std::max(from, line.start);
        const int32_t b = std::min(to, line.end);
        if (a < b) {
            const double x0 = left + advanceTo(fm, s, line, a);
            double x1 = left + advanceTo(fm, s, line, b);
            if (to > line.end)
                x1 += space; // the selection runs on past the line's end
            rects.emplace_back(QPointF(x0, top), QPointF(x1, top + height));
        } else if (from <= line.end && line.end < to) {
            // An empty line or a line feed inside the selection.
            rects.emplace_back(left + line.width, top, space, height);
        }
    }
    return rects;
}

void TypeLayer::render(Layer& layer) {
    if (!layer.isTypeLayer())
        return;
    TiledCanvas& canvas = *layer.pixels;
    std::vector<TileKey> keys;
    keys.reserve(canvas.tileCount());
    // The keys are copied first, because removing tiles while iterating over them would upset the
    // loop.
    for (const auto& entry : canvas.tiles())
        keys.push_back(entry.first);
    // One by one, so the change log tells the renderers which tiles went.
    for (const TileKey& key : keys)
        canvas.removeTile(key);
    // Empty or refused text draws nothing, and the layer stays cleared.
    const RasterisedText text = rasteriseText(layer.text);
    if (text.valid)
        layer.drawImage(text.image, text.x, text.y);
    canvas.touchAllTiles();
}

void TypeLayer::installRenderer() {
    Layer::setTextRenderer([](Layer& layer) { TypeLayer::render(layer); });
    // The canvas flip moves a type layer's text by the box its image is drawn in.
    LayerStack::setTextBoxProvider([](const Layer& layer, Rect& box) {
        // Rasterising in full gives exactly the box render draws in, margins included, and reports
        // no box for the records it refuses.
        const RasterisedText text = rasteriseText(layer.text);
        if (!text.valid)
            return false;
        box = Rect{text.x, text.y, text.image.width(), text.image.height()};
        return true;
    });
}

} // namespace vesk
