#include "io/wip_layer_codec.h"

#include "io/wip_side_blocks.h"

#include <algorithm>

namespace vesk::wipcodec {

namespace {

void writeCurve(wip::ByteWriter& out, const std::vector<CurvePoint>& curve) {
    out.i32(int32_t(curve.size()));
    for (const CurvePoint& p : curve) {
        out.f32(p.x);
        out.f32(p.y);
    }
}

bool readCurve(WipByteReader& in, std::vector<CurvePoint>& curve) {
    const uint32_t n = in.readUInt32();
    if (n > wip::kMaxCurvePoints || size_t(n) * 8 > in.remaining()) {
        in.fail();
        return false;
    }
    std::vector<CurvePoint> points(n);
    for (CurvePoint& p : points) {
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

void writeStops(wip::ByteWriter& out, std::vector<GradientStop> stops) {
    wipblocks::normaliseGradientStops(stops);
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
    if (count >= 0 && count <= wip::kMaxListEntries && read.size() >= 2 && in.ok()) {
        wipblocks::normaliseGradientStops(read);
        stops = std::move(read);
    }
}

} // namespace

void writeAdjustment(wip::ByteWriter& out, const AdjustmentData& adjustment) {
    const AdjustmentParams& p = adjustment.params;
    out.i32(int32_t(adjustment.type));
    switch (adjustment.type) {
    case AdjustmentType::Levels:
        out.f32(p.inBlack);
        out.f32(p.inWhite);
        out.f32(p.gamma);
        out.f32(p.outBlack);
        out.f32(p.outWhite);
        break;
    case AdjustmentType::Curves:
        writeCurve(out, p.curve);
        out.boolean(p.perChannel);
        for (const auto& c : p.channelCurves)
            writeCurve(out, c);
        break;
    case AdjustmentType::BrightnessContrast:
        out.f32(p.brightness);
        out.f32(p.contrast);
        break;
    case AdjustmentType::Invert:
        out.boolean(p.invertRed);
        out.boolean(p.invertGreen);
        out.boolean(p.invertBlue);
        out.boolean(p.invertLabA);
        out.boolean(p.invertLabB);
        out.boolean(p.swapAB);
        break;
    case AdjustmentType::Posterise:
        out.i32(p.posteriseLevels);
        break;
    case AdjustmentType::HueSaturation:
        out.f32(p.hue);
        out.f32(p.sat);
        out.f32(p.light);
        out.i32(p.hueSpace);
        break;
    case AdjustmentType::Vibrance:
        out.f32(p.vibrance);
        out.f32(p.saturation);
        break;
    case AdjustmentType::Threshold:
        out.f32(p.thresholdLevel);
        out.f32(p.blackFalloff);
        out.f32(p.whiteFalloff);
        break;
    case AdjustmentType::ColourBalance:
        out.f32(p.redCyan);
        out.f32(p.greenMagenta);
        out.f32(p.blueYellow);
        out.f32(p.temperature);
        out.f32(p.tint);
        out.boolean(p.preserveLuminosity);
        break;
    case AdjustmentType::OldSelectiveColour:
        for (const auto& range : p.selectiveRanges)
            for (float v : range)
                out.f32(v);
        out.boolean(p.selectiveAbsolute);
        break;
    case AdjustmentType::SelectiveColourPlus:
        out.i32(int32_t(p.selectiveRows.size()));
        for (const SelectiveColourRow& r : p.selectiveRows) {
            out.f32(r.key.r);
            out.f32(r.key.g);
            out.f32(r.key.b);
            for (float v :
                 {r.tolHue, r.tolSat, r.tolVal, r.feather, r.hueShift, r.satShift, r.lightShift, r.strength})
                out.f32(v);
            out.boolean(r.lab);
            out.boolean(r.enabled);
        }
        break;
    case AdjustmentType::ColourLookup: {
        out.f32(p.lookupAmount);
        const Lut3D* lut = p.lookup.get();
        const bool sound = lut && lut->size >= wip::kMinLutSize && lut->size <= wip::kMaxLutSize &&
                           lut->entries.size() == size_t(lut->size) * lut->size * lut->size * 3;
        if (!sound) {
            out.i32(0);
            break;
        }
        out.i32(lut->size);
        out.string(lut->title);
        for (float v : lut->entries)
            out.f32(v);
        break;
    }
    case AdjustmentType::GradientMap:
        out.boolean(p.mapReverse);
        out.boolean(p.mapDither);
        out.boolean(p.mapTransparency);
        out.i32(p.mapLuma);
        writeStops(out, p.mapStops);
        break;
    case AdjustmentType::None:
        break;
    }
}

bool readAdjustment(WipByteReader& in, int32_t version, AdjustmentData& adjustment) {
    const int32_t stored = in.readInt32();
    const uint8_t type = uint8_t(stored);
    if (type == 0 || type > uint8_t(AdjustmentType::GradientMap))
        return in.ok();
    AdjustmentData a;
    a.type = AdjustmentType(type);
    AdjustmentParams& p = a.params;
    switch (a.type) {
    case AdjustmentType::Levels:
        p.inBlack = in.readFloat();
        p.inWhite = in.readFloat();
        p.gamma = in.readFloat();
        p.outBlack = in.readFloat();
        p.outWhite = in.readFloat();
        break;
    case AdjustmentType::Curves:
        if (!readCurve(in, p.curve))
            return false;
        if (version >= 12) {
            p.perChannel = in.readBool();
            for (auto& c : p.channelCurves)
                if (!readCurve(in, c))
                    return false;
        }
        break;
    case AdjustmentType::BrightnessContrast:
        p.brightness = in.readFloat();
        p.contrast = in.readFloat();
        break;
    case AdjustmentType::Invert:
        p.invertRed = in.readBool();
        p.invertGreen = in.readBool();
        p.invertBlue = in.readBool();
        p.invertLabA = in.readBool();
        p.invertLabB = in.readBool();
        p.swapAB = in.readBool();
        break;
    case AdjustmentType::Posterise:
        p.posteriseLevels = in.readInt32();
        break;
    case AdjustmentType::HueSaturation:
        p.hue = in.readFloat();
        p.sat = in.readFloat();
        p.light = in.readFloat();
        p.hueSpace = in.readInt32();
        break;
    case AdjustmentType::Vibrance:
        p.vibrance = in.readFloat();
        p.saturation = in.readFloat();
        break;
    case AdjustmentType::Threshold:
        p.thresholdLevel = in.readFloat();
        p.blackFalloff = in.readFloat();
        p.whiteFalloff = in.readFloat();
        break;
    case AdjustmentType::ColourBalance:
        p.redCyan = in.readFloat();
        p.greenMagenta = in.readFloat();
        p.blueYellow = in.readFloat();
        p.temperature = in.readFloat();
        p.tint = in.readFloat();
        p.preserveLuminosity = in.readBool();
        break;
    case AdjustmentType::OldSelectiveColour:
        for (auto& range : p.selectiveRanges)
            for (float& v : range)
                v = in.readFloat();
        p.selectiveAbsolute = in.readBool();
        break;
    case AdjustmentType::SelectiveColourPlus: {
        // No limit of its own: the count must fit the bytes that are left before anything is
        // reserved for it.
        const uint32_t rows = in.readUInt32();
        const size_t rowBytes = version >= 8 ? 52 : 48;
        if (size_t(rows) > in.remaining() / rowBytes) {
            in.fail();
            return false;
        }
        p.selectiveRows.resize(rows);
        for (SelectiveColourRow& r : p.selectiveRows) {
            r.key.r = in.readFloat();
            r.key.g = in.readFloat();
            r.key.b = in.readFloat();
            r.key.a = 1.0f;
            for (float* v : {&r.tolHue, &r.tolSat, &r.tolVal, &r.feather, &r.hueShift, &r.satShift,
                             &r.lightShift, &r.strength})
                *v = in.readFloat();
            if (version >= 8)
                r.lab = in.readBool();
            r.enabled = in.readBool();
        }
        break;
    }
    case AdjustmentType::ColourLookup:
        if (version >= 17) {
            p.lookupAmount = in.readFloat();
            const int32_t n = in.readInt32();
            if (n >= wip::kMinLutSize && n <= wip::kMaxLutSize) {
                auto lut = std::make_shared<Lut3D>();
                lut->size = n;
                lut->title = in.readString(wip::kMaxStringBytes);
                const size_t count = size_t(n) * size_t(n) * size_t(n) * 3;
                if (count * 4 > in.remaining()) {
                    in.fail();
                    return false;
                }
                lut->entries.resize(count);
                for (float& v : lut->entries)
                    v = in.readFloat();
                p.lookup = std::move(lut);
            }
        }
        break;
    case AdjustmentType::GradientMap:
        if (version >= 28) {
            p.mapReverse = in.readBool();
            p.mapDither = in.readBool();
            p.mapTransparency = in.readBool();
            const int32_t luma = in.readInt32();
            if (luma == 0 || luma == 1)
                p.mapLuma = luma;
            readStops(in, p.mapStops);
        }
        break;
    case AdjustmentType::None:
        break;
    }
    adjustment = std::move(a);
    return in.ok();
}

void writeText(wip::ByteWriter& out, const TextSettings& t) {
    out.string(t.text);
    out.string(t.fontFamily);
    out.f32(t.size);
    writeColour(out, t.colour);
    out.boolean(t.bold);
    out.boolean(t.italic);
    out.boolean(t.underline);
    out.f32(t.letterSpacing);
    out.f32(t.lineHeight);
    out.i32(t.align);
    out.i32(t.antialias);
    out.boolean(t.boxed);
    out.f32(t.boxWidth);
    out.f32(t.boxHeight);
    out.f32(t.x);
    out.f32(t.y);
    for (double v : t.transform)
        out.f64(v);
}

TextSettings readText(WipByteReader& in) {
    TextSettings t;
    t.text = in.readString(wip::kMaxStringBytes);
    t.fontFamily = in.readString(wip::kMaxStringBytes);
    t.size = in.readFloat();
    t.colour = readColour(in);
    t.bold = in.readBool();
    t.italic = in.readBool();
    t.underline = in.readBool();
    t.letterSpacing = in.readFloat();
    t.lineHeight = in.readFloat();
    const int32_t align = in.readInt32();
    if (align >= 0 && align <= 3)
        t.align = uint8_t(align);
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
    if (count >= 0 && count <= wip::kMaxListEntries && in.ok())
        f.path.nodes = std::move(nodes);
    f.usePath = usePath && f.path.nodes.size() >= 2;
    return f;
}

} // namespace vesk::wipcodec
