/*
 * Turns a plain description of a document into file bytes in one forward pass. A test fills a
 * LegacyDocument with layers and tiles, and writeLegacy appends the fields to a LegacyBytes in
 * file order, each guarded by the version that introduced it. The order of the statements is thus
 * the format itself. Nothing is validated, and fields the chosen version lacks are dropped
 * silently. Numbers are little-endian.
 */
#pragma once

// A small writer of document files of any version, for tests only: it lays the fields out the
// way each version did, so the reader's defaults and version-specific meanings can be checked,
// and it writes the damaged and over-limit files the limit tests need.

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vesk::test {

// tx and ty count tiles, not pixels. The bytes are written as given, whatever their number, so a
// test can store a tile of the wrong size.
struct LegacyTile {
    int32_t tx = 0;
    int32_t ty = 0;
    std::vector<uint8_t> bytes; // pixel bytes (or one grey byte per pixel for masks)
    int32_t kind = 0;           // version 14 and later: 0 raw, 1 compressed (qCompress of the delta), 2 empty
    // A value of 0 or more replaces the length field alone; the payload keeps its real length, so
    // the two disagree. The second override applies to compressed records only.
    int32_t rawSizeOverride = -1;
    int32_t compSizeOverride = -1;
};

struct LegacyLayer {
    std::string name = "Layer";
    float opacity = 1.0f;
    int32_t blend = 0;
    bool visible = true;
    bool locked = false;
    int32_t kind = 0;
    bool groupOpen = true;
    bool passThrough = true;
    bool clipped = false;
    float hueBlend = 0.0f;
    bool alphaLock = false;
    uint8_t blendIf[32] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255,
                           0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    // Four zero bytes are the int32 0, a type with no payload. The block is appended without a
    // length, so a replacement must begin with its own type.
    QByteArray adjustment{4, '\0'}; // type and payload, as bytes
    std::vector<LegacyTile> tiles;
    bool hasMask = false;
    bool maskEnabled = true;
    std::vector<LegacyTile> maskTiles;
    QByteArray filters{4, '\0'}; // count and entries, as bytes
    bool isText = false;
    QByteArray textBlock;
    int32_t fillKind = 0;
    // Appended from version 25 whatever fillKind is, so leave it empty when the kind has no data.
    QByteArray fillBlock;
};

struct LegacyDocument {
    int32_t version = 28;
    char magic[4] = {'R', 'U', 'R', 'O'};
    int32_t width = 64;
    int32_t height = 64;
    int32_t tileSize = 32;
    int32_t tileFormat = 0;
    // Changes just the count in the header; the layers written stay those in the vector.
    int32_t layerCountOverride = -1;
    int32_t shape = 0;
    float bookmarkZoom = 2.0f; // the first bookmark, so that a read can be told from a default
    float background[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::vector<LegacyLayer> layers{LegacyLayer{}};
    QByteArray heat;
    QByteArray stats;
    QByteArray selections;
    int32_t activeIndex = 0;
    bool wrapAround = true;
    float tilingDim = 0.5f;
    int32_t recording = 1;
    int32_t greyBits = 3;
};

class LegacyBytes {
public:
    // Public so that a block built in one LegacyBytes can be placed in a layer as it stands,
    // without a length.
    QByteArray out;
    void i32(int32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    void f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        i32(int32_t(u));
    }
    // Flags take four bytes in this format.
    void boolean(bool v) { i32(v ? 1 : 0); }
    void string(const std::string& s) {
        i32(int32_t(s.size()));
        out.append(s.data(), qsizetype(s.size()));
    }
    // Length first, then the bytes; an empty blob still writes its zero length.
    void blob(const QByteArray& b) {
        i32(int32_t(b.size()));
        out.append(b);
    }
};

// Replaces each byte by its difference from the one a stride earlier, modulo 256, then compresses.
// With stride 1, the bytes 5, 7, 6 become 5, 2, 255. The first stride bytes stay as they are, and
// differences are taken from the untouched input.
inline QByteArray compressDelta(const std::vector<uint8_t>& bytes, int stride) {
    std::vector<uint8_t> d(bytes);
    for (size_t i = d.size(); i-- > size_t(stride);)
        d[i] = uint8_t(bytes[i] - bytes[i - size_t(stride)]);
    return qCompress(d.data(), qsizetype(d.size()));
}

inline void writeLegacyTiles(LegacyBytes& w, int32_t version, const std::vector<LegacyTile>& tiles,
                             int stride) {
    w.i32(int32_t(tiles.size()));
    for (const LegacyTile& t : tiles) {
        w.i32(t.tx);
        w.i32(t.ty);
        // Up to version 13 a record has no kind, so t.kind is ignored and the bytes are always
        // written raw.
        if (version <= 13) {
            w.i32(t.rawSizeOverride >= 0 ? t.rawSizeOverride : int32_t(t.bytes.size()));
            w.out.append(reinterpret_cast<const char*>(t.bytes.data()), qsizetype(t.bytes.size()));
            continue;
        }
        w.i32(t.kind);
        // An empty tile ends after its kind, with no size.
        if (t.kind == 2)
            continue;
        // For compressed tiles this is the size after unpacking; the packed size follows
        // separately.
        w.i32(t.rawSizeOverride >= 0 ? t.rawSizeOverride : int32_t(t.bytes.size()));
        if (t.kind == 1) {
            const QByteArray c = compressDelta(t.bytes, stride);
            w.i32(t.compSizeOverride >= 0 ? t.compSizeOverride : int32_t(c.size()));
            w.out.append(c);
        } else {
            w.out.append(reinterpret_cast<const char*>(t.bytes.data()), qsizetype(t.bytes.size()));
        }
    }
}

inline QByteArray writeLegacy(const LegacyDocument& d) {
    LegacyBytes w;
    const int32_t v = d.version;
    w.out.append(d.magic, 4);
    w.i32(v);
    w.i32(d.width);
    w.i32(d.height);
    w.i32(d.tileSize);
    w.i32(d.tileFormat);
    w.i32(d.layerCountOverride >= 0 ? d.layerCountOverride : int32_t(d.layers.size()));
    if (v >= 2)
        w.i32(d.shape);
    if (v >= 3) {
        // Five bookmarks of 24 bytes each, of which only the first is set.
        for (int i = 0; i < 5; ++i) {
            w.f32(0.25f);
            w.f32(0.75f);
            w.f32(i == 0 ? d.bookmarkZoom : 1.0f);
            w.f32(i == 0 ? 30.0f : 0.0f);
            w.boolean(i == 0);
            w.boolean(i == 0);
        }
    }
    if (v >= 11)
        for (float c : d.background)
            w.f32(c);
    // Bytes per pixel, so that the delta compares a channel with the same channel of the pixel
    // before. Masks use 1.
    const int stride = d.tileFormat == 1 ? 8 : 4;
    for (const LegacyLayer& l : d.layers) {
        w.string(l.name);
        w.f32(l.opacity);
        w.i32(l.blend);
        w.boolean(l.visible);
        w.boolean(l.locked);
        if (v >= 13) {
            w.i32(l.kind);
            w.boolean(l.groupOpen);
            w.boolean(l.passThrough);
            w.boolean(l.clipped);
        }
        if (v >= 19)
            w.f32(l.hueBlend);
        if (v >= 21)
            w.boolean(l.alphaLock);
        if (v >= 5)
            w.out.append(reinterpret_cast<const char*>(l.blendIf), 32);
        if (v >= 7)
            w.out.append(l.adjustment);
        writeLegacyTiles(w, v, l.tiles, stride);
        if (v >= 6) {
            w.boolean(l.hasMask);
            if (l.hasMask) {
                if (v >= 16)
                    w.boolean(l.maskEnabled);
                writeLegacyTiles(w, v, l.maskTiles, 1);
            }
        }
        if (v >= 9)
            w.out.append(l.filters);
        if (v >= 24) {
            w.boolean(l.isText);
            if (l.isText)
                w.out.append(l.textBlock);
        }
        if (v >= 25) {
            w.i32(l.fillKind);
            w.out.append(l.fillBlock);
        }
    }
    if (v >= 15) {
        w.blob(d.heat);
        w.blob(d.stats);
    }
    if (v >= 18)
        w.blob(d.selections);
    if (v >= 20)
        w.i32(d.activeIndex);
    if (v >= 22) {
        w.boolean(d.wrapAround);
        w.f32(d.tilingDim);
    }
    if (v >= 23)
        w.i32(d.recording);
    // These values are fixed, and the version 27 test compares against them: change both together.
    if (v >= 26) {
        w.boolean(true);
        w.boolean(false);
        w.i32(5);
        w.i32(4);
        w.i32(3);
        w.i32(2);
        w.i32(1);
        w.blob({});
        w.f32(0.75f);
    }
    if (v >= 27)
        w.i32(d.greyBits);
    return w.out;
}

} // namespace vesk::test
