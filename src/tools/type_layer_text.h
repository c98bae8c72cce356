#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

#include "document/layers/text_settings.h"

namespace vesk {

class Layer;

// One laid-out line of a type layer: the bytes [start, end) of the record's text (the line
// feed between paragraphs and the spaces at a wrap belong to no line).
struct TextLine {
    int32_t start = 0;
    int32_t end = 0;
    QString text;       // the line's characters
    double width = 0.0; // advance of the line's characters in the font
};

// A record laid out into lines; never without a line.
struct TextLayout {
    std::vector<TextLine> lines;
    double blockWidth = 0.0; // the box width when wrapping, else the widest line
    double lineHeight = 0.0; // baseline to baseline
    double ascent = 0.0;
    double descent = 0.0;
    double top = 0.0; // canvas y of the first line's top
};

// The pixels of a type layer: straight-alpha RGBA8888 with its top-left pixel at (x, y).
struct RasterisedText {
    QImage image;
    int32_t x = 0;
    int32_t y = 0;
    bool valid = false; // false: nothing to draw
};

// Where the caret of an offset stands on the canvas.
struct CaretGeometry {
    double x = 0.0;
    double top = 0.0;
    double height = 0.0;
};

// Laying out and rasterising the text of type layers, and the text geometry of the type
// tool's editor. Everything is computed afresh from the record on every call (nothing is
// cached), on the main thread: fonts and text layouts are not thread-safe. Offsets are UTF-8
// byte offsets into the record's text and always fall on character starts.
class TypeLayer {
public:
    // Glyphs may overhang the text block by this much on every side and are still kept.
    static constexpr int32_t kMargin = 4;
    // A rendered font is never taller than this many pixels, and a text image never wider or
    // taller than kMaxImageSide nor larger than kMaxImagePixels: a record beyond them (a
    // stored file may hold any float) renders nothing rather than overflowing.
    static constexpr int64_t kMaxPixelSize = 32768;
    static constexpr int64_t kMaxImageSide = 65536;
    static constexpr int64_t kMaxImagePixels = int64_t(1) << 27;

    // The font's pixel size: size rounded to the nearest integer, at least 1; 0 when size is
    // not a number or rounds above kMaxPixelSize.
    static int32_t pixelSizeFor(float size);
    static QFont fontFor(const TextSettings& settings);
    static TextLayout layoutText(const TextSettings& settings);
    static RasterisedText rasteriseText(const TextSettings& settings);

    // The horizontal offset of a line inside the block by the record's alignment.
    static double alignmentOffset(const TextSettings& settings, const TextLayout& layout,
                                  const TextLine& line);
    // The byte offset nearest to a canvas point; ties go to the smaller offset.
    static int32_t hitTest(const TextSettings& settings, double x, double y);
    static CaretGeometry caretGeometry(const TextSettings& settings, int32_t offset);
    // The canvas x of an offset clamped to the line.
    static double xAtIndex(const TextSettings& settings, int32_t line, int32_t offset);
    // The highlight of the bytes [from, to), one rectangle per line touched; none unless
    // from < to.
    static std::vector<QRectF> selectionRects(const TextSettings& settings, int32_t from, int32_t to);

    // The body of Layer::rerenderText: drops the layer's tiles and writes the text's pixels
    // afresh, every tile marked changed. Nothing for a layer that is not a type layer.
    static void render(Layer& layer);
    // Makes Layer::rerenderText render through render() and gives the canvas flip the box
    // each text image is drawn in; called once at start-up (and by tests), so the undo
    // history, the move tool and the canvas flip re-render type layers too.
    static void installRenderer();
};

} // namespace vesk
