/*
 * Reads and writes a single brush preset as a little block of tagged, versioned binary data. The
 * reader checks the magic, version, name and id, then takes the fields in file order, first a core
 * that must be complete and then a tail that may be cut short. The writer puts out the newest
 * version, so its order of writes has to match the reader's order of reads field by field. A
 * preset is handed to the caller only after the required parts have been read, so a refused file
 * leaves the caller's preset as it was.
 */
#include "library/brush_file.h"

#include "brush/brush_preset.h"
#include "core/bounded_file_read.h"
#include "io/wip_byte_reader.h"
#include "io/wip_format.h"
#include "library/brush_file_fields.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vesk {

namespace {

constexpr char kMagic[4] = {'B', 'R', 'S', 'H'};
// The ranges the brush panel offers. Counts steer loops per spacing point, so a stored
// count of -1 must not turn into four billion dabs.
constexpr int32_t kMaxCount = 16;
// Both size limits have a partner of 1 at the low end, applied where the sizes are read.
constexpr float kMaxSize = 3000.0f;
constexpr float kMaxDualSize = 500.0f;
// Valid stored modes are therefore 0 to 41.
constexpr int kBlendModes = 42;

bool bit(uint8_t flags, int b) {
    return (flags >> b) & 1u;
}

// Reads the fields of one file version by version. Every read goes through the cursor, which
// refuses to run past the end; a non-finite float leaves its field at the default it holds.
class Fields {
public:
    // Keeps a reference to the reader and no copy, so the reader must outlive this object and both
    // share one position.
    Fields(WipByteReader& in, uint32_t version) : in_(in), version_(version) {}

    bool since(uint32_t v) const { return version_ >= v; }
    bool ok() const { return in_.ok(); }

    // The four bytes are consumed even when the value is not finite, so the fields after it stay
    // in step.
    void f32(float& field) {
        const float v = in_.readFloat();
        if (in_.ok() && std::isfinite(v)) {
            field = v;
        }
    }
    // The clamp also runs when the read value was refused, so a default outside lo..hi would be
    // moved into it.
    void f32(float& field, float lo, float hi) {
        f32(field);
        field = std::clamp(field, lo, hi);
    }
    // The plain reads return their value unchecked. After a failed read it means nothing, so the
    // caller has to test ok() before relying on it.
    uint8_t u8() { return in_.readByte(); }
    int32_t i32() { return in_.readInt32(); }
    uint32_t u32() { return in_.readUInt32(); }
    bool boolean() { return in_.readByte() != 0; }
    void path(std::string& field) { readBoundedString(in_, field, brushfile::kMaxPathBytes); }
    void string(std::string& field, uint32_t maximum) { readBoundedString(in_, field, maximum); }
    void block(std::vector<uint8_t>& field, size_t keep) { readByteBlock(in_, field, keep); }
    WipByteReader& cursor() { return in_; }

private:
    WipByteReader& in_;
    uint32_t version_;
};

// Clamping while the value is still an integer keeps the cast inside the enum's range: with 0..9,
// a stored 12 becomes 9 and -1 becomes 0.
template <typename E> E clampedEnum(int32_t v, int32_t lo, int32_t hi) {
    return static_cast<E>(std::clamp(v, lo, hi));
}

// Reads a tag, two sides and a byte count, then the pixels. A preview of a wrong size or tag costs
// only the preview; a byte count beyond the data fails the file.
void readPreview(Fields& f, BrushPreset& p) {
    WipByteReader& in = f.cursor();
    const uint32_t tag = f.u32();
    const int32_t w = f.i32();
    const int32_t h = f.i32();
    const uint32_t n = f.u32();
    // This test has to come before take and skip, as n comes straight from the file.
    if (!in.ok() || n > in.remaining()) {
        in.fail();
        return;
    }
    // The sides are checked first, so the casts to unsigned see positive numbers, and the product
    // is formed in 64 bits. A preview of 64 by 64 must have exactly 16384 bytes.
    const bool sized = w >= 1 && w <= brushfile::kMaxPreviewSide && h >= 1 &&
                       h <= brushfile::kMaxPreviewSide && uint64_t(n) == uint64_t(w) * uint64_t(h) * 4;
    if (tag == 1 && sized) {
        const uint8_t* px = in.take(n);
        p.preview.assign(px, px + n);
        p.previewWidth = w;
        p.previewHeight = h;
    } else {
        // The bytes must still be passed over, because the dual brush settings follow them.
        in.skip(n);
    }
}

// Items up to the mixer fields: a read that fails anywhere in here rejects the file.
void readCore(Fields& f, BrushPreset& p) {
    // The order of these reads is the file layout. A version's fields are read only if the file is
    // at least that new; otherwise the preset's defaults stand, apart from the few that are
    // derived below.
    f.f32(p.minSizePercent);
    f.f32(p.size, 1.0f, kMaxSize);
    f.f32(p.opacityMin);
    f.f32(p.opacity);
    f.f32(p.spacing);
    f.f32(p.flow);
    f.f32(p.hardness);
    // Bit 0 is the first entry of the matching flags list in writeBrushFile, and so on upwards.
    const uint8_t pressure = f.u8();
    p.pressureSize = bit(pressure, 0);
    p.pressureFlow = bit(pressure, 1);
    p.pressureOpacity = bit(pressure, 2);
    p.tipKind = f.i32();
    f.path(p.stampName);

    if (f.since(2)) {
        f.f32(p.blending);
        f.f32(p.persistence);
        p.cloneStamp = f.boolean();
        f.f32(p.hueJitter);
        f.f32(p.valueJitter);
        f.f32(p.fgBgJitter);
    }
    if (f.since(3)) {
        f.f32(p.textureStrength);
    }
    if (f.since(4)) {
        p.rotationMode = static_cast<RotationMode>(f.i32());
        f.f32(p.rotationOffset);
    }
    if (f.since(5)) {
        f.f32(p.scatter);
        const uint8_t flags = f.u8();
        p.scatterBothAxes = bit(flags, 0);
        p.scatterPressure = bit(flags, 1);
        p.countPressure = bit(flags, 2);
        p.count = uint32_t(std::clamp(f.i32(), 1, kMaxCount));
        f.f32(p.countJitter);
    }

    BrushTextureSettings& t = p.texture;
    if (f.since(6)) {
        const uint8_t flags = f.u8();
        t.enabled = bit(flags, 0);
        t.eachTip = bit(flags, 1);
        t.invert = bit(flags, 2);
        t.mode = clampedEnum<TextureMode>(f.i32(), 0, 9);
        f.f32(t.scale);
        f.f32(t.brightness);
        f.f32(t.contrast);
        f.f32(t.depth);
        f.f32(t.minDepth);
        f.f32(t.depthJitter);
        f.path(t.assetId);
    }
    if (f.since(7)) {
        const uint8_t flags = f.u8();
        t.colourise = bit(flags, 0);
        // Versions 7 and 8 had one switch: colourising replaced the coverage bite.
        t.modulateAlpha = f.since(9) ? bit(flags, 1) : !bit(flags, 0);
        // Clamped as a 32-bit number before it is narrowed: 256 becomes 41, where narrowing first
        // would have made it 0.
        t.colourBlend = uint8_t(std::clamp(f.i32(), 0, kBlendModes - 1));
        f.f32(t.rotation);
        f.f32(t.offsetX);
        f.f32(t.offsetY);
    }
    if (f.since(8)) {
        // Values above 2 become 2, the highest start the cast is allowed to see.
        t.start = static_cast<TextureStart>(std::min<uint8_t>(f.u8(), 2));
    }
    if (f.since(10)) {
        f.f32(t.colourAmount);
        const uint8_t pressure = f.u8();
        t.pressureDepth = bit(pressure, 0);
        t.pressureColour = bit(pressure, 1);
        t.pressureDepthInvert = bit(pressure, 2);
        f.path(t.colourAssetId);
        t.colourStart = static_cast<TextureStart>(std::min<uint8_t>(f.u8(), 2));
        f.f32(t.colourScale);
        f.f32(t.colourBrightness);
        f.f32(t.colourContrast);
        f.f32(t.colourHue);
        f.f32(t.colourSaturation);
        const uint8_t flags = f.u8();
        t.colourInvert = bit(flags, 0);
        t.colourEachTip = bit(flags, 1);
    } else {
        // Before the colour role had settings of its own it followed the pattern's.
        t.colourAmount = t.depth;
        // The plain texture fields must already have been read at this point, as they are the
        // source here. The pin is still at its default, since it is stored only in the tail.
        t.colourStart = t.start;
        t.colourScale = t.scale;
        t.colourPin = t.pin;
        t.colourInvert = t.invert;
        t.colourEachTip = t.eachTip;
        t.colourBrightness = 0.0f;
        t.colourContrast = 0.0f;
        t.colourHue = 0.0f;
        t.colourSaturation = 0.0f;
    }
    if (f.since(11)) {
        p.altDragAttribute = std::min<uint8_t>(f.u8(), 3);
    }
    if (f.since(12)) {
        p.altDragLimit = f.boolean();
    }
    if (f.since(13)) {
        // Pairs of minimum and maximum, in the same order as the writer's list.
        for (float* limit : {&p.sizeLimitMin, &p.sizeLimitMax, &p.opacityLimitMin, &p.opacityLimitMax,
                             &p.flowLimitMin, &p.flowLimitMax, &p.hardnessLimitMin, &p.hardnessLimitMax}) {
            f.f32(*limit);
        }
    }
    if (f.since(15)) {
        f.f32(p.flowMin);
        f.f32(p.opacityJitter);
        f.f32(p.flowJitter);
    }
    if (f.since(16)) {
        f.f32(p.sizeJitter);
        f.f32(p.angleJitter);
        const uint8_t flags = f.u8();
        p.opacityJitterPerStroke = bit(flags, 0);
        p.flowJitterPerStroke = bit(flags, 1);
        p.sizeJitterPerStroke = bit(flags, 2);
        p.angleJitterPerStroke = bit(flags, 3);
    }
    if (f.since(17)) {
        f.f32(p.scatterRotationRandom);
    }
    if (f.since(18)) {
        f.block(p.tipThumbnail, BrushPreset::kTipThumbnailBytes);
        f.block(p.textureThumbnail, BrushPreset::kTextureThumbnailBytes);
    }
    if (f.since(19)) {
        readPreview(f, p);
    }

    DualBrushSettings& d = p.dual;
    if (f.since(20)) {
        const uint8_t flags = f.u8();
        d.enabled = bit(flags, 0);
        d.bothAxes = bit(flags, 1);
        d.randomAngle = bit(flags, 2);
        d.cells = bit(flags, 3);
        d.tipType = static_cast<DualTipType>(f.i32());
        f.f32(d.hardness);
        f.f32(d.size, 1.0f, kMaxDualSize);
        d.mode = static_cast<TextureMode>(uint8_t(f.i32()));
        f.f32(d.spacing);
        f.f32(d.scatter);
        d.count = std::clamp(f.i32(), 1, kMaxCount);
        f.path(d.stampName);
    }
    if (f.since(21)) {
        const uint8_t type = f.u8();
        // An unknown type is consumed but not clamped to a neighbour: the brush type keeps its
        // default.
        if (type <= 2) {
            p.brushType = static_cast<BrushType>(type);
        }
    }
    if (f.since(22)) {
        // Below version 22 the square-tip rule applies instead, and it overrides the hardness read
        // near the start.
        f.f32(p.falloff, 0.0f, 1.0f);
        p.dither = f.boolean();
    } else if (p.tipKind == 1) {
        p.hardness = 1.0f; // square tips were hard-edged before they had a hardness
    }
    if (f.since(23)) {
        // Held as a plain number for now, because the old method 1 has to be told apart before the
        // cast below.
        const int32_t method = std::clamp(f.i32(), 0, 4);
        p.mixSpace = clampedEnum<MixSpace>(f.i32(), 0, 2);
        f.f32(p.pickupSize);
        f.f32(p.lead);
        f.f32(p.colourInject);
        f.f32(p.load);
        f.f32(p.drain);
        // Method 1 was a mixer whose paint never ran out.
        p.blendMethod = static_cast<BlendMethod>(method == 1 ? 2 : method);
        // This must follow the read of drain, whose stored value it replaces. Method 1 thus comes
        // out as method 2 with a drain of 0.
        if (method == 1) {
            p.drain = 0.0f;
        }
    }
    if (f.since(24)) {
        p.saveColours = f.boolean();
        for (Colour* c : {&p.foreground, &p.background}) {
            f.f32(c->r);
            f.f32(c->g);
            f.f32(c->b);
            // Alpha is not stored in the file, so a colour read back is opaque.
            c->a = 1.0f;
        }
    }
}

// Items from the foreground/background pressure on: a file may end anywhere in here and is
// still accepted. A field (or a pair read together) is read only when all its bytes are
// there, so a short file keeps the defaults from the cut on.
void readTail(Fields& f, BrushPreset& p) {
    const auto has = [&](size_t n) { return f.cursor().remaining() >= n; };
    // Five bytes are a float and a one-byte switch. The sizes tested below are sums of the same
    // kind and must change together with the reads they guard.
    if (!has(5)) {
        return;
    }
    f.f32(p.fgBgPressure, 0.0f, 1.0f);
    p.fgBgReverse = f.boolean();
    // A version 25 file holds nothing beyond this pair.
    if (!f.since(26) || !has(5)) {
        return;
    }
    f.f32(p.roundness, 0.01f, 1.0f);
    const uint8_t flips = f.u8();
    p.flipX = bit(flips, 0);
    p.flipY = bit(flips, 1);
    if (!has(4)) {
        return;
    }
    const int32_t simulated = f.i32();
    // Kinds outside 1..3 become 0, but the strings follow any positive number. A stored 7
    // therefore gives kind 0 and still has its two strings read, which keeps the later fields in
    // step.
    p.simulatedTip = simulated >= 1 && simulated <= 3 ? uint32_t(simulated) : 0;
    if (simulated > 0) {
        // A string cut short leaves its field empty, its default.
        f.string(p.simulatedTipClass, brushfile::kMaxSimulatedClassBytes);
        f.string(p.simulatedTipParams, brushfile::kMaxSimulatedParamsBytes);
        // Once the reader has failed, no later field can be trusted to be in place, so the rest
        // keep their defaults. The file is still accepted, as readBrushBytes doesn't test the
        // state after the tail.
        if (!f.ok()) {
            return;
        }
    }
    if (!has(1)) {
        return;
    }
    const uint8_t wet = f.u8();
    p.buildUp = bit(wet, 0);
    p.noise = bit(wet, 1);
    p.wetEdges = bit(wet, 2);
    if (!has(8)) {
        return;
    }
    f.f32(p.wetFill, 0.0f, 1.0f);
    f.f32(p.wetEdgeSize, 0.0f, 2.0f);
    if (!has(1)) {
        return;
    }
    const uint8_t blend = f.u8();
    // An unknown mode keeps the default instead of being clamped to the last one.
    if (blend < kBlendModes) {
        p.strokeBlendMode = blend;
    }
    if (!has(4)) {
        return;
    }
    f.f32(p.coatStrength, 0.0f, 1.0f);
    if (!has(8)) {
        return;
    }
    f.f32(p.purity, -1.0f, 1.0f);
    f.f32(p.roundnessJitter, 0.0f, 1.0f);
    if (!has(4)) {
        return;
    }
    f.f32(p.roundnessMin, 0.01f, 1.0f);
    if (!has(5)) {
        return;
    }
    f.f32(p.dual.referenceSize);
    // A negative size becomes 0, which readBrushBytes then replaces with the brush's size.
    p.dual.referenceSize = std::max(p.dual.referenceSize, 0.0f);
    p.dual.scaleWithBrush = f.boolean();
    if (!has(1)) {
        return;
    }
    const uint8_t pins = f.u8();
    // A clear bit sets Canvas explicitly, so a default pin survives only when this byte is missing
    // from the file.
    p.texture.pin = bit(pins, 0) ? TexturePin::Tip : TexturePin::Canvas;
    p.texture.colourPin = bit(pins, 1) ? TexturePin::Tip : TexturePin::Canvas;
}

// Cuts a name to at most max bytes without splitting a UTF-8 character, so that a long name
// never makes a file the reader refuses.
std::string cutName(const std::string& name, size_t max) {
    if (name.size() <= max) {
        return name;
    }
    size_t n = max;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to the byte that
    // starts it. With a limit of 4, "abcé" takes 5 bytes, the fifth continues the é, and the
    // result is "abc". Reading name[n] is in range because the name is longer than max.
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) {
        --n;
    }
    return name.substr(0, n);
}

} // namespace

// Works on a local preset and moves it out at the end, so false means that preset was not touched.
bool readBrushBytes(const uint8_t* data, size_t size, BrushPreset& preset) {
    WipByteReader in(data, size);
    char magic[4];
    if (!in.readBytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) {
        return false;
    }
    const uint32_t version = in.readUInt32();
    // Version 0 and versions newer than the writer's are refused, as their layout isn't known
    // here.
    if (!in.ok() || version < 1 || version > brushfile::kVersion) {
        return false;
    }
    BrushPreset p;
    bool tooLong = false;
    p.name = in.readString(brushfile::kMaxNameBytes, &tooLong);
    // A name over the limit rejects the file, which is why the writer cuts names before storing
    // them.
    if (!in.ok() || tooLong) {
        return false;
    }
    // The id names the preset's file in the library folder: anything that could reach
    // outside it ("../x", a slash, a NUL) rejects the file.
    p.id = in.readString(brushfile::kMaxIdBytes, &tooLong);
    if (!in.ok() || tooLong || !isValidPresetId(p.id)) {
        return false;
    }

    Fields f(in, version);
    readCore(f, p);
    if (!f.ok()) {
        return false;
    }
    // The tail starts with version 25 and its outcome is deliberately not tested.
    if (f.since(25)) {
        readTail(f, p);
    }
    // Covers files that have no reference size as well as those that store 0: a brush of size 40
    // gets a reference of 40. It has to wait until both the core and the tail are read.
    if (p.dual.referenceSize <= 0.0f && p.size > 0.0f) {
        p.dual.referenceSize = p.size;
    }
    preset = std::move(p);
    return true;
}

bool readBrushFile(QIODevice& in, BrushPreset& preset) {
    // A sequential device has no usable size or position, so what is waiting to be read is taken
    // instead. This turns down an oversized input before any of it is read.
    const qint64 left = in.isSequential() ? in.bytesAvailable() : in.size() - in.pos();
    if (left < 0 || left > brushfile::kMaxFileBytes) {
        return false;
    }
    // The library reads every brush at start: each in a block of its own size.
    QByteArray bytes;
    // The limit is passed again, since the number tested above is only what the device reported.
    if (!readBoundedDevice(in, brushfile::kMaxFileBytes, bytes)) {
        return false;
    }
    return readBrushBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), preset);
}

// Writes the fields without asking whether they are at their defaults, so a file has the full
// layout of the current version.
QByteArray writeBrushFile(const BrushPreset& p) {
    std::vector<uint8_t> bytes;
    wip::ByteWriter w(bytes);
    const auto boolean = [&](bool v) { w.u8(v ? 1 : 0); };
    // Packs the switches from bit 0 upwards, so {true, false, true} gives 5. One byte holds them,
    // which limits a list to eight, and a new switch belongs at the end so that the stored bits
    // keep their places.
    const auto flags = [&](std::initializer_list<bool> bits) {
        uint8_t v = 0;
        int b = 0;
        for (bool on : bits) {
            v |= uint8_t((on ? 1u : 0u) << b++);
        }
        w.u8(v);
    };
    const BrushTextureSettings& t = p.texture;
    const DualBrushSettings& d = p.dual;

    w.raw(kMagic, 4);
    w.u32(brushfile::kVersion);
    w.string(cutName(p.name, brushfile::kMaxNameBytes));
    w.string(p.id);
    for (float v : {p.minSizePercent, p.size, p.opacityMin, p.opacity, p.spacing, p.flow, p.hardness}) {
        w.f32(v);
    }
    flags({p.pressureSize, p.pressureFlow, p.pressureOpacity});
    w.i32(p.tipKind);
    w.string(p.stampName);
    // 2
    w.f32(p.blending);
    w.f32(p.persistence);
    boolean(p.cloneStamp);
    w.f32(p.hueJitter);
    w.f32(p.valueJitter);
    w.f32(p.fgBgJitter);
    // 3 .. 5
    w.f32(p.textureStrength);
    w.i32(int32_t(p.rotationMode));
    w.f32(p.rotationOffset);
    w.f32(p.scatter);
    flags({p.scatterBothAxes, p.scatterPressure, p.countPressure});
    w.i32(int32_t(p.count));
    w.f32(p.countJitter);
    // 6 .. 8
    flags({t.enabled, t.eachTip, t.invert});
    w.i32(int32_t(t.mode));
    for (float v : {t.scale, t.brightness, t.contrast, t.depth, t.minDepth, t.depthJitter}) {
        w.f32(v);
    }
    w.string(t.assetId);
    // The second bit is the one the reader looks at from version 9 on.
    flags({t.colourise, t.modulateAlpha});
    w.i32(int32_t(t.colourBlend));
    w.f32(t.rotation);
    w.f32(t.offsetX);
    w.f32(t.offsetY);
    w.u8(uint8_t(t.start));
    // 10
    w.f32(t.colourAmount);
    flags({t.pressureDepth, t.pressureColour, t.pressureDepthInvert});
    w.string(t.colourAssetId);
    w.u8(uint8_t(t.colourStart));
    for (float v : {t.colourScale, t.colourBrightness, t.colourContrast, t.colourHue, t.colourSaturation}) {
        w.f32(v);
    }
    flags({t.colourInvert, t.colourEachTip});
    // 11 .. 17
    w.u8(p.altDragAttribute);
    boolean(p.altDragLimit);
    for (float v : {p.sizeLimitMin, p.sizeLimitMax, p.opacityLimitMin, p.opacityLimitMax, p.flowLimitMin,
                    p.flowLimitMax, p.hardnessLimitMin, p.hardnessLimitMax}) {
        w.f32(v);
    }
    w.f32(p.flowMin);
    w.f32(p.opacityJitter);
    w.f32(p.flowJitter);
    w.f32(p.sizeJitter);
    w.f32(p.angleJitter);
    flags({p.opacityJitterPerStroke, p.flowJitterPerStroke, p.sizeJitterPerStroke, p.angleJitterPerStroke});
    w.f32(p.scatterRotationRandom);
    // 18, 19
    w.blob(p.tipThumbnail.data(), p.tipThumbnail.size());
    w.blob(p.textureThumbnail.data(), p.textureThumbnail.size());
    // The tag 1 is the one readPreview accepts. The sides must agree with the byte count that
    // follows, or the preview is skipped when read; an empty preview with sides of 0 is skipped in
    // the same way.
    w.u32(1);
    w.i32(p.previewWidth);
    w.i32(p.previewHeight);
    w.blob(p.preview.data(), p.preview.size());
    // 20 .. 22
    flags({d.enabled, d.bothAxes, d.randomAngle, d.cells});
    w.i32(int32_t(d.tipType));
    w.f32(d.hardness);
    w.f32(d.size);
    w.i32(int32_t(d.mode));
    w.f32(d.spacing);
    w.f32(d.scatter);
    w.i32(d.count);
    w.string(d.stampName);
    w.u8(uint8_t(p.brushType));
    w.f32(p.falloff);
    boolean(p.dither);
    // 23, 24
    w.i32(int32_t(p.blendMethod));
    w.i32(int32_t(p.mixSpace));
    for (float v : {p.pickupSize, p.lead, p.colourInject, p.load, p.drain}) {
        w.f32(v);
    }
    boolean(p.saveColours);
    // Red, green and blue only, three floats for each colour, matching the reader.
    for (const Colour& c : {p.foreground, p.background}) {
        w.f32(c.r);
        w.f32(c.g);
        w.f32(c.b);
    }
    // 25, 26
    w.f32(p.fgBgPressure);
    boolean(p.fgBgReverse);
    w.f32(p.roundness);
    flags({p.flipX, p.flipY});
    w.i32(int32_t(p.simulatedTip));
    if (int32_t(p.simulatedTip) > 0) { // the reader's test: strings follow a positive kind
        w.string(p.simulatedTipClass);
        w.string(p.simulatedTipParams);
    }
    flags({p.buildUp, p.noise, p.wetEdges});
    w.f32(p.wetFill);
    w.f32(p.wetEdgeSize);
    w.u8(p.strokeBlendMode);
    w.f32(p.coatStrength);
    w.f32(p.purity);
    w.f32(p.roundnessJitter);
    w.f32(p.roundnessMin);
    w.f32(d.referenceSize);
    boolean(d.scaleWithBrush);
    // Stored as "is Tip", so Canvas is the clear bit in both places.
    flags({t.pin == TexturePin::Tip, t.colourPin == TexturePin::Tip});
    // This constructor copies the bytes, so the result doesn't depend on the local vector.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace vesk
