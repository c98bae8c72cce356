/*
 * Encodes and decodes adjustment, text and fill settings as flat runs of fields, without tags or
 * field lengths. Each reader must take the same fields in the same order and width as its writer,
 * since one field too many or too few shifts everything after it. The writers know a single
 * layout, while readAdjustment uses the file's version to leave out what older files lack. Choices
 * out of range fall back to defaults, and lists are checked against the bytes that are left before
 * memory is reserved for them.
 */
#include "io/wip_layer_codec.h"

#include "document/tiles/gradient_stops.h"

#include <algorithm>

namespace vesk::wipcodec {

namespace {

void writeCurve(wip::ByteWriter& out, const std::vector<Point2D>& curve) {
    out.i32(int32_t(curve.size()));
    for (const Point2D& p : curve) {
        out.f32(p.x);
        out.f32(p.y);
    }
}

bool readCurve(WipByteReader& in, std::vector<Point2D>& curve) {
    const uint32_t n = in.readUInt32();
    // Unlike in readStops, a count over the limit fails the whole read. A point is two 4-byte
    // floats, so 10 points need 80 bytes; testing this before the vector is sized keeps a damaged
    // count from reserving memory the data cannot fill. curve is left alone on this exit.
    if (n > wip::kMaxCurvePoints || size_t(n) * 8 > in.remaining()) {
        in.fail();
        return false;
    }
    std::vector<Point2D> points(n);
    for (Point2D& p : points) {
        p.x = in.readFloat();
        p.y = in.readFloat();
    }
    curve = std::move(points);
    return true;
}

void writeColour(wip::ByteWriter& out, const Colour& c) {
    out.f32(c.r);
    out.f32(c.g);
    out.f32(c.b);
    out.f32(c.a);
}

Colour readColour(WipByteReader& in) {
    Colour c;
    c.r = in.readFloat();
    c.g = in.readFloat();
    c.b = in.readFloat();
    c.a = in.readFloat();
    return c;
}

void writeStops(wip::ByteWriter& out, const std::vector<GradientStop>& list) {
    // Stops are normalised here and again on reading, so the stored count is that of the
    // normalised list, not necessarily list.size().
    const std::vector<GradientStop> stops = normaliseGradientStops(list);
    out.i32(int32_t(stops.size()));
    for (const GradientStop& s : stops) {
        out.f32(s.position);
        writeColour(out, s.colour);
        out.f32(s.midpoint);
    }
}

// min(count, 4096) stops; kept only when the count was within the limit, at least two were
// read and the reader is still sound.
void readStops(WipByteReader& in, std::vector<GradientStop>& stops) {
    const int32_t count = in.readInt32();
    const int32_t n = std::clamp(count, 0, wip::kMaxListEntries);
    // A stop takes 24 bytes: position, four colour floats and midpoint. A negative count becomes n
    // = 0 and passes; 5000 becomes 4096 stops, which are read and then dropped below.
    if (size_t(n) * 24 > in.remaining()) {
        in.fail();
        return;
    }
    std::vector<GradientStop> read(static_cast<size_t>(n));
    for (GradientStop& s : read) {
        s.position = in.readFloat();
        s.colour = readColour(in);
        s.midpoint = in.readFloat();
    }
    // When one of these conditions fails, the stops passed in stay, so a freshly made struct keeps
    // its defaults.
    if (count >= 0 && count <= wip::kMaxListEntries && read.size() >= 2 && in.ok()) {
        stops = normaliseGradientStops(std::move(read));
    }
}

} // namespace

// The type goes first because it selects the payload. A field added to a case here needs its twin
// in readAdjustment, behind a version test so that older files still read.
void writeAdjustment(wip::ByteWriter& out, const AdjustmentData& a) {
    out.i32(int32_t(a.type));
    switch (a.type) {
    case AdjustmentType::Levels:
        out.f32(a.levels.inBlack);
        out.f32(a.levels.inWhite);
        out.f32(a.levels.gamma);
        out.f32(a.levels.outBlack);
        out.f32(a.levels.outWhite);
        break;
    case AdjustmentType::Curves:
        writeCurve(out, a.curves.master);
        // The three channel curves are written even when perChannel is false, because the reader
        // expects them either way.
        out.boolean(a.curves.perChannel);
        writeCurve(out, a.curves.red);
        writeCurve(out, a.curves.green);
        writeCurve(out, a.curves.blue);
        break;
    case AdjustmentType::BrightnessContrast:
        out.f32(a.brightnessContrast.brightness);
        out.f32(a.brightnessContrast.contrast);
        break;
    case AdjustmentType::Invert:
        out.boolean(a.invert.red);
        out.boolean(a.invert.green);
        out.boolean(a.invert.blue);
        out.boolean(a.invert.labA);
        out.boolean(a.invert.labB);
        out.boolean(a.invert.swapAB);
        break;
    case AdjustmentType::Posterise:
        out.i32(a.posteriseLevels);
        break;
    case AdjustmentType::HueSaturation:
        out.f32(a.hueSaturation.hue);
        out.f32(a.hueSaturation.saturation);
        out.f32(a.hueSaturation.lightness);
        out.i32(a.hueSaturation.space);
        break;
    case AdjustmentType::Vibrance:
        out.f32(a.vibrance.vibrance);
        out.f32(a.vibrance.saturation);
        break;
    case AdjustmentType::Threshold:
        out.f32(a.threshold.level);
        out.f32(a.threshold.blackFalloff);
        out.f32(a.threshold.whiteFalloff);
        break;
    case AdjustmentType::ColourBalance: {
        const ColourBalanceData& c = a.colourBalance;
        for (float v : {c.redCyan, c.greenMagenta, c.blueYellow, c.temperature, c.tint})
            out.f32(v);
        out.boolean(c.preserveLuminosity);
        break;
    }
    case AdjustmentType::OldSelectiveColour:
        for (const SelectiveColourRow& row : a.selectiveColour.ranges)
            for (float v : {row.cyan, row.magenta, row.yellow, row.black})
                out.f32(v);
        out.boolean(a.selectiveColour.absolute);
        break;
    case AdjustmentType::SelectiveColourPlus:
        // A row takes 52 bytes: 11 floats and two booleans of four bytes each. rowBytes in
        // readAdjustment has to follow any change to this layout.
        out.i32(int32_t(a.selColourPlus.size()));
        for (const SelColourPlusEntry& e : a.selColourPlus) {
            out.f32(e.key.r);
            out.f32(e.key.g);
            out.f32(e.key.b);
            for (float v :
                 {e.tolHue, e.tolSat, e.tolVal, e.feather, e.hueShift, e.satShift, e.lightShift, e.strength})
                out.f32(v);
            out.boolean(e.lab);
            out.boolean(e.enabled);
        }
        break;
    case AdjustmentType::ColourLookup: {
        out.f32(a.colourLookup.amount);
        const Lut3D* lut = a.colourLookup.lut.get();
        // Size 0 stands for no table. It lies below kMinLutSize, so the reader looks for neither a
        // name nor values after it.
        if (!lut || !lut->isValid()) {
            out.i32(0);
            break;
        }
        out.i32(lut->size);
        out.string(lut->name);
        for (float v : lut->data)
            out.f32(v);
        break;
    }
    case AdjustmentType::GradientMap:
        out.boolean(a.gradientMap.reverse);
        out.boolean(a.gradientMap.dither);
        out.boolean(a.gradientMap.transparency);
        out.i32(a.gradientMap.luma);
        writeStops(out, a.gradientMap.stops);
        break;
    case AdjustmentType::None:
        break;
    }
}

// Fields go into a local that replaces adjustment at the end, so the early exits leave the
// caller's value alone. The last line can still return false after the replacement, when a field
// ran past the data, so callers must test the result before using adjustment.
bool readAdjustment(WipByteReader& in, int32_t version, AdjustmentData& adjustment) {
    const int32_t stored = in.readInt32();
    const uint8_t type = uint8_t(stored);
    // For no adjustment, or a type beyond the last one known, nothing after the type is read and
    // the caller's value stays. The bound names the last enumerator, so a type appended after
    // GradientMap is rejected until this line changes.
    if (type == 0 || type > uint8_t(AdjustmentType::GradientMap))
        return in.ok();
    AdjustmentData a;
    a.type = AdjustmentType(type);
    switch (a.type) {
    case AdjustmentType::Levels:
        a.levels.inBlack = in.readFloat();
        a.levels.inWhite = in.readFloat();
        a.levels.gamma = in.readFloat();
        a.levels.outBlack = in.readFloat();
        a.levels.outWhite = in.readFloat();
        break;
    case AdjustmentType::Curves:
        if (!readCurve(in, a.curves.master))
            return false;
        // Older files hold the master curve alone; reading on would take the fields that follow
        // for curves.
        if (version >= 12) {
            a.curves.perChannel = in.readBool();
            for (std::vector<Point2D>* c : {&a.curves.red, &a.curves.green, &a.curves.blue})
                if (!readCurve(in, *c))
                    return false;
        }
        break;
    case AdjustmentType::BrightnessContrast:
        a.brightnessContrast.brightness = in.readFloat();
        a.brightnessContrast.contrast = in.readFloat();
        break;
    case AdjustmentType::Invert:
        a.invert.red = in.readBool();
        a.invert.green = in.readBool();
        a.invert.blue = in.readBool();
        a.invert.labA = in.readBool();
        a.invert.labB = in.readBool();
        a.invert.swapAB = in.readBool();
        break;
    case AdjustmentType::Posterise:
        a.posteriseLevels = in.readInt32();
        break;
    case AdjustmentType::HueSaturation: {
        a.hueSaturation.hue = in.readFloat();
        a.hueSaturation.saturation = in.readFloat();
        a.hueSaturation.lightness = in.readFloat();
        // Stored as a 32-bit integer; anything but Lab (1) is HSL.
        const int32_t space = in.readInt32();
        a.hueSaturation.space = space == 1 ? 1 : 0;
        break;
    }
    case AdjustmentType::Vibrance:
        a.vibrance.vibrance = in.readFloat();
        a.vibrance.saturation = in.readFloat();
        break;
    case AdjustmentType::Threshold:
        a.threshold.level = in.readFloat();
        a.threshold.blackFalloff = in.readFloat();
        a.threshold.whiteFalloff = in.readFloat();
        break;
    case AdjustmentType::ColourBalance: {
        ColourBalanceData& c = a.colourBalance;
        // The pointers stand in the order of the writer's list. Reordering one side alone would
        // swap values without any error.
        for (float* v : {&c.redCyan, &c.greenMagenta, &c.blueYellow, &c.temperature, &c.tint})
            *v = in.readFloat();
        c.preserveLuminosity = in.readBool();
        break;
    }
    case AdjustmentType::OldSelectiveColour:
        for (SelectiveColourRow& row : a.selectiveColour.ranges)
            for (float* v : {&row.cyan, &row.magenta, &row.yellow, &row.black})
                *v = in.readFloat();
        a.selectiveColour.absolute = in.readBool();
        break;
    case AdjustmentType::SelectiveColourPlus: {
        // No limit of its own: the count must fit the bytes that are left before anything is
        // reserved for it.
        const uint32_t rows = in.readUInt32();
        const size_t rowBytes = version >= 8 ? 52 : 48;
        // Dividing the bytes left avoids a product that might overflow. With 500 bytes left, 10
        // rows fail at 52 bytes each (500 / 52 = 9) but pass at the older 48 (500 / 48 = 10).
        if (size_t(rows) > in.remaining() / rowBytes) {
            in.fail();
            return false;
        }
        a.selColourPlus.resize(rows);
        for (SelColourPlusEntry& e : a.selColourPlus) {
            e.key.r = in.readFloat();
            e.key.g = in.readFloat();
            e.key.b = in.readFloat();
            // The key's alpha is not in the file, so it is set to opaque here.
            e.key.a = 1.0f;
            for (float* v : {&e.tolHue, &e.tolSat, &e.tolVal, &e.feather, &e.hueShift, &e.satShift,
                             &e.lightShift, &e.strength})
                *v = in.readFloat();
            e.lab = version >= 8 ? in.readBool() : false;
            e.enabled = in.readBool();
        }
        break;
    }
    case AdjustmentType::ColourLookup:
        // Before version 17 nothing follows the type, so the lookup keeps its defaults.
        if (version >= 17) {
            a.colourLookup.amount = in.readFloat();
            const int32_t n = in.readInt32();
            if (n >= wip::kMinLutSize && n <= wip::kMaxLutSize) {
                auto lut = std::make_shared<Lut3D>();
                lut->size = n;
                lut->name = in.readString(wip::kMaxStringBytes);
                // Three floats for each of n x n x n entries: n = 33 gives 107811 floats or 431244
                // bytes, and n = 256 gives 201326592 bytes. That is why the bytes must be present
                // before data is resized.
                const size_t count = size_t(n) * size_t(n) * size_t(n) * 3;
                if (count * 4 > in.remaining()) {
                    in.fail();
                    return false;
                }
                lut->data.resize(count);
                for (float& v : lut->data)
                    v = in.readFloat();
                a.colourLookup.lut = std::move(lut);
            }
        }
        break;
    case AdjustmentType::GradientMap:
        // Before version 28 the type stands alone here too, and the defaults apply.
        if (version >= 28) {
            a.gradientMap.reverse = in.readBool();
            a.gradientMap.dither = in.readBool();
            a.gradientMap.transparency = in.readBool();
            const int32_t luma = in.readInt32();
            if (luma == 0 || luma == 1)
                a.gradientMap.luma = uint8_t(luma);
            readStops(in, a.gradientMap.stops);
        }
        break;
    case AdjustmentType::None:
        break;
    }
    adjustment = std::move(a);
    return in.ok();
}

// Nothing in this block is versioned or counted, so the order of these lines is the format itself
// and readText has to mirror it.
void writeText(wip::ByteWriter& out, const TextSettings& t) {
    out.string(t.text);
    out.string(t.fontFamily);
    out.f32(t.size);
    writeColour(out, t.colour);
    out.boolean(t.bold);
    out.boolean(t.italic);
    out.boolean(t.underline);
    out.f32(t.tracking);
    out.f32(t.lineSpacing);
    out.i32(t.alignment);
    out.i32(t.antialias);
    out.boolean(t.boxed);
    out.f32(t.boxWidth);
    out.f32(t.boxHeight);
    out.f32(t.x);
    out.f32(t.y);
    // The only values here stored as 64-bit doubles. Their number is not written, so changing the
    // size of transform changes the format.
    for (double v : t.transform)
        out.f64(v);
}

// Does not report failure itself: fields past the end of the data come back without a mark, so the
// caller has to test in.ok() afterwards.
TextSettings readText(WipByteReader& in) {
    TextSettings t;
    t.text = in.readString(wip::kMaxStringBytes);
    t.fontFamily = in.readString(wip::kMaxStringBytes);
    t.size = in.readFloat();
    t.colour = readColour(in);
    t.bold = in.readBool();
    t.italic = in.readBool();
    t.underline = in.readBool();
    t.tracking = in.readFloat();
    t.lineSpacing = in.readFloat();
    const int32_t align = in.readInt32();
    // Tested as a 32-bit value before it is narrowed, since 256 cut to a byte would pass as 0. A
    // rejected value has still been consumed, so the next field lines up and the default stays.
    if (align >= 0 && align <= 3)
        t.alignment = uint8_t(align);
    const int32_t aa = in.readInt32();
    if (aa >= 0 && aa <= 4)
        t.antialias = uint8_t(aa);
    t.boxed = in.readBool();
    t.boxWidth = in.readFloat();
    t.boxHeight = in.readFloat();
    t.x = in.readFloat();
    t.y = in.readFloat();
    for (double& v : t.transform)
        v = in.readDouble();
    return t;
}

// f.kind is not written. readFill gets it as an argument, so the caller must know it from
// elsewhere.
void writeFill(wip::ByteWriter& out, const FillData& f) {
    writeColour(out, f.colour);
    out.i32(int32_t(f.source));
    out.i32(int32_t(f.style));
    out.f32(f.angle);
    out.f32(f.scale);
    out.boolean(f.reverse);
    out.boolean(f.dither);
    out.boolean(f.transparency);
    writeStops(out, f.stops);
    // Stored as set, even with fewer than two nodes; readFill turns it off in that case.
    out.boolean(f.usePath);
    out.i32(f.path.wrap);
    out.f32(f.path.band);
    out.f32(f.path.blend);
    out.i32(f.path.blur ? 1 : 0);
    out.i32(int32_t(f.path.nodes.size()));
    for (const GradientPathNode& n : f.path.nodes) {
        out.f32(n.x);
        out.f32(n.y);
        out.boolean(n.corner != 0);
    }
}

FillData readFill(WipByteReader& in, FillKind kind) {
    FillData f;
    f.kind = kind;
    f.colour = readColour(in);
    // source, style, wrap and blur follow one pattern: the integer is always consumed, but
    // assigned only when it names a known choice.
    const int32_t source = in.readInt32();
    if (source >= 0 && source <= 2)
        f.source = GradientSource(source);
    const int32_t style = in.readInt32();
    if (style == 0 || style == 1)
        f.style = GradientStyle(style);
    f.angle = in.readFloat();
    f.scale = in.readFloat();
    f.reverse = in.readBool();
    f.dither = in.readBool();
    f.transparency = in.readBool();
    readStops(in, f.stops);
    // Kept aside until the nodes have been read, because it only holds with at least two of them.
    const bool usePath = in.readBool();
    const int32_t wrap = in.readInt32();
    if (wrap >= 0 && wrap <= 2)
        f.path.wrap = uint8_t(wrap);
    f.path.band = in.readFloat();
    f.path.blend = in.readFloat();
    const int32_t blur = in.readInt32();
    if (blur == 0 || blur == 1)
        f.path.blur = blur == 1;
    const int32_t count = in.readInt32();
    const int32_t n = std::clamp(count, 0, wip::kMaxListEntries);
    // A node takes 12 bytes, two floats and a four-byte corner flag, so 100 nodes need 1200. On
    // this exit usePath and the nodes keep their defaults, though the fields before them are
    // already set.
    if (size_t(n) * 12 > in.remaining()) {
        in.fail();
        return f;
    }
    std::vector<GradientPathNode> nodes(static_cast<size_t>(n));
    for (GradientPathNode& node : nodes) {
        node.x = in.readFloat();
        node.y = in.readFloat();
        node.corner = in.readBool() ? 1 : 0;
    }
    // A list over the limit is dropped whole, not shortened: with a count of 5000, 4096 nodes are
    // read, none is kept and 904 remain unread in the data.
    if (count >= 0 && count <= wip::kMaxListEntries && in.ok())
        f.path.nodes = std::move(nodes);
    f.usePath = usePath && f.path.nodes.size() >= 2;
    return f;
}

} // namespace vesk::wipcodec
