/*
 * Checks the PSD and PSB writer from several sides: hand-written PackBits rows, a slow reference
 * coder, a reference file builder, outside readers and the project's own reader. The document
 * builders in the unnamed namespace make layer stacks that the tests save to temporary
 * directories. For the byte comparison, the same document goes through the writer and through a
 * plain in-memory construction, and the two results must be equal. The table document also comes
 * with a list of expected records, so its builder and that list have to stay in step. Random
 * content comes from fixed seeds, so a failing round or file can be repeated.
 */
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "io/be_reader.h"
#include "io/file_size_limit.h"
#include "io/image_exporter.h"
#include "io/psd_oracle_run.h"
#include "io/psd_pack_bits.h"
#include "io/psd_reader.h"
#include "io/psd_writer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>

using namespace vesk;

namespace {

// The table document's size. Several checks depend on it: painted boxes must fit inside, and the
// mask samples at (4, 3) and (30, 20) must fall on either side of the 12 by 10 grey corner.
constexpr int W = 48, H = 32;

// A file that can't be opened gives an empty array, the same as an empty file, so callers see the
// failure as a size or content mismatch and not as an error.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A soft blob of colour with the given seed, leaving the rest of the layer transparent.
void paint(Layer& layer, int seed, int x0, int y0, int w, int h) {
    // Alpha runs from 128 to 255, so a painted pixel is never fully transparent, while blue is
    // constant over the layer. With seed 1 the pixel at (0, 0) gets red 31, green 1, blue 40 and
    // alpha 129. No bounds are checked here, so the caller picks a box that suits the canvas.
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            layer.pixels->setPixel(
                x, y,
                Colour{float((x * 7 + seed * 31) % 256) / 255.0f, float((y * 5 + seed) % 256) / 255.0f,
                       float(seed * 40 % 256) / 255.0f, float(128 + (x + y + seed) % 128) / 255.0f});
}

// What an outside reader should report for one layer record. The builder fills it by position in
// braces, so reordering the fields would silently change the meaning of entries such as {name, 0,
// "norm", 255, true, false, false, true}.
struct Expected {
    std::string name;
    int section = 0; // 0 layer, 1 open folder, 2 closed folder, 3 end marker
    // The four-letter key. For folders and end markers it is compared with the key in the section
    // divider, for layers with the key of the record itself.
    QString blend;
    int opacity = 255;
    bool visible = true;
    bool mask = false;
    bool maskDisabled = false;
    bool clipped = false;
};

// The table document: accented, astral and 300-byte names, every blend mode with a key and one
// without, a clipped layer, a group (open, normal) and a group (closed, pass-through) of two layers each,
// masks on and off, opacity 0.5, a hidden layer, a transparent layer and an adjustment layer that must leave
// no trace.
std::shared_ptr<Document> tableDocument(std::vector<Expected>& expected) {
    // With tiles of 16 the 48 by 32 canvas is exactly three tiles by two, so this document has no
    // partial tiles; the noise and mixed documents cover those.
    auto doc = std::make_shared<Document>(W, H, 16, uint8_t(0), CanvasShape::Rectangle);
    doc->layers->setTilePaging(false);
    // The three components are chosen for their 16-bit forms 65535, 32768 and 0, which are
    // searched for as raw bytes in the saved file.
    doc->backgroundColour = Colour{1.0f, 0.5f, 0.0f, 1.0f};
    LayerStack& s = *doc->layers;
    // Entries are pushed in stack order, bottom first, because the test matches record k of the
    // file with expected[k].
    auto add = [&](LayerPtr layer, Expected e) {
        expected.push_back(e);
        return layer;
    };
    // A new document already holds one layer, so the bottom layer is taken from the stack and not
    // added.
    LayerPtr base = s.layerAt(0);
    base->name = "Esquisse d\u00e9j\u00e0 \u00e9bauch\u00e9e";
    paint(*base, 1, 0, 0, W, H);
    add(base, {base->name, 0, "norm"});
    int seed = 2;
    for (const PsdBlendKey& row : psdBlendKeys()) {
        LayerPtr l = s.addLayer(std::string("mode ") + row.key);
        l->blendMode = row.mode;
        // The left edge is at most 38 and the box is 9 wide, so it ends by column 46 and stays on
        // the canvas however many blend modes there are. Seed 2 gives column 10.
        paint(*l, seed, (seed * 5) % (W - 9), 3, 9, 7);
        ++seed;
        add(l, {l->name, 0, row.key});
    }
    LayerPtr grain = s.addLayer("grain extract");
    // This is the mode without a key of its own, so the file must say "norm" and reading it back
    // gives Normal.
    grain->blendMode = BlendMode::GrainExtract;
    paint(*grain, 40, 5, 5, 6, 6);
    add(grain, {grain->name, 0, "norm"});
    // Clipped to the grain layer below it.
    LayerPtr clipped = s.addLayer("clipped");
    clipped->clipped = true;
    paint(*clipped, 41, 3, 3, 9, 9);
    add(clipped, {clipped->name, 0, "norm", 255, true, false, false, true});
    // Not passed through add, so it has no expected entry. From here on a layer's stack index is
    // one ahead of its record index, which is why later loops count records separately.
    s.addAdjustmentLayer(AdjustmentType::Invert, "Invert");

    // Group one: open, normal blend through the folder, with a masked layer and a hidden one.
    for (int g = 0; g < 2; ++g) {
        // The second pass builds the closed, pass-through group.
        const bool pass = g == 1;
        // The stack runs from bottom to top, so the end marker is added before the group's members
        // and the folder after them.
        LayerPtr end = s.addLayer("</group>");
        end->kind = LayerKind::GroupEnd;
        // The expected name differs from the layer's own: the file carries a fixed marker name,
        // and the marker is written as hidden.
        add(end, {"</Layer group>", 3, "norm", 255, false});
        // The first name holds a character beyond U+FFFF, four bytes in UTF-8 and two units in
        // UTF-16. The second is longer than the 255 bytes a Pascal string can count, so its full
        // text survives only in the Unicode name block.
        LayerPtr a = s.addLayer(g == 0 ? "\xf0\x9f\x8e\xa8 astral" : std::string(300, 'n'));
        paint(*a, 50 + g, 2, 2, 20, 20);
        // 0.5 * 255 + 0.5 is 128, the opacity byte in the expected entry.
        a->opacity = 0.5f;
        a->ensureMask();
        // The fill comes first, so that the corner painted next stays grey (0.2 * 255 = 51) on a
        // mask that is white elsewhere.
        a->mask->fill(Colour{1.0f, 1.0f, 1.0f, 1.0f}, false);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                a->mask->setPixel(x, y, Colour{0.2f, 0.2f, 0.2f, 1.0f});
        a->maskEnabled = g == 0;
        add(a, {a->name, 0, "norm", 128, true, true, g != 0});
        // The open group gets a painted but hidden layer, the closed one a visible layer with no
        // pixels, so both reasons for showing nothing are covered.
        LayerPtr b = s.addLayer(g == 0 ? "hidden" : "transparent");
        if (g == 0)
            paint(*b, 60, 10, 10, 8, 8);
        b->visible = g != 0;
        add(b, {b->name, 0, "norm", 255, g != 0});
        LayerPtr folder = s.addLayer(g == 0 ? "Open normal" : "Closed pass");
        folder->kind = LayerKind::GroupFolder;
        folder->passThrough = pass;
        // An open folder becomes section 1 and a closed one section 2.
        folder->groupOpen = !pass;
        folder->blendMode = BlendMode::Normal;
        // The open folder carries a mask of its own, as a layer's.
        if (!pass) {
            folder->ensureMask();
            folder->mask->fill(Colour{1.0f, 1.0f, 1.0f, 1.0f}, false);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x)
                    folder->mask->setPixel(x, y, Colour{0.2f, 0.2f, 0.2f, 1.0f});
        }
        add(folder, {folder->name, pass ? 2 : 1, pass ? "pass" : "norm", 255, true, !pass});
    }
    return doc;
}

// The PackBits coder as the file format describes it, one byte at a time: the reference the
// writer's mask-driven coder must match byte for byte.
std::vector<uint8_t> referencePackRow(const uint8_t* row, int64_t length) {
    std::vector<uint8_t> out;
    int64_t i = 0;
    while (i < length) {
        // The cap of 128 comes from the head byte: a run of n is stored as 1 - n, and 128 gives
        // -127, written 0x81. A longer run is continued by the next turn of the loop.
        const int64_t maxRun = std::min<int64_t>(128, length - i);
        int64_t run = 1;
        while (run < maxRun && row[i + run] == row[i])
            ++run;
        // Two equal bytes already count as a run, even between literals, where ending the literal
        // gains nothing. The choice is part of the reference: a coder that kept such a pair inside
        // a literal would also decode correctly but differ in bytes.
        if (run >= 2) {
            out.push_back(uint8_t(int8_t(1 - run)));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        const int64_t start = i;
        const int64_t end = std::min<int64_t>(length, start + 128);
        ++i;
        // The literal stops in front of a byte that equals its successor, leaving that pair for
        // the run branch. The last byte of the row has no successor and joins the literal. "ABCDD"
        // gives a literal of three, then the run 0xff 'D'.
        while (i < end && !(i + 1 < length && row[i + 1] == row[i]))
            ++i;
        // The head of a literal is its length less one, so 0 to 127 stands for 1 to 128 bytes.
        out.push_back(uint8_t(i - start - 1));
        out.insert(out.end(), row + start, row + i);
    }
    return out;
}

// Rows of every kind the coder meets: noise, runs around the 128 cap, literals around it,
// pairs between single bytes, grain on smooth colour, lengths around the 64-byte mask words.
std::vector<uint8_t> randomRow(QRandomGenerator& rng) {
    static const int lengths[] = {0, 1, 2, 3, 15, 16, 17, 63, 64, 65, 127, 128, 129, 130, 255, 256, 257};
    // The kind is drawn once for the whole row, so a row keeps one character throughout.
    const int kind = rng.bounded(6);
    // One row in three on average takes a length from the table; the others are 1 to 1199 bytes
    // long. The empty row can come only from the table.
    const size_t n = rng.bounded(3) == 0 ? size_t(lengths[rng.bounded(int(std::size(lengths)))])
                                         : size_t(rng.bounded(1, 1200));
    std::vector<uint8_t> row(n);
    for (size_t i = 0; i < n;) {
        size_t piece = 1;
        switch (kind) {
        case 0: // noise
            row[i] = uint8_t(rng.generate());
            break;
        case 1: { // runs near the cap
            // Only three byte values are used, so neighbouring pieces often share one and merge
            // into a longer run, which moves the cuts at 128 to places the table doesn't list.
            static const int runs[] = {1, 2, 3, 126, 127, 128, 129, 130, 255, 256, 257, 300};
            piece = std::min(n - i, size_t(runs[rng.bounded(int(std::size(runs)))]));
            std::fill_n(row.begin() + ptrdiff_t(i), piece, uint8_t(rng.bounded(3)));
            break;
        }
        case 2: { // literals near the cap, then a pair
            // Values count upwards modulo 256, so no two neighbours inside the piece are equal.
            // Lengths of 120 to 139 fall on both sides of the 128 cap.
            piece = std::min(n - i, size_t(rng.bounded(120, 140)));
            for (size_t k = 0; k < piece; ++k)
                row[i + k] = uint8_t(i + k);
            // The pair is left out when fewer than two bytes remain, so a row can also end in the
            // literal.
            if (i + piece + 2 <= n) {
                row[i + piece] = row[i + piece + 1] = 7;
                piece += 2;
            }
            break;
        }
        case 3: // one byte, then two equal ones
            // Adding one wraps 255 to 0, so the single byte still differs from the pair. Near the
            // end of the row the piece may shrink to two bytes or one.
            piece = std::min(n - i, size_t(3));
            row[i] = uint8_t(rng.bounded(256));
            for (size_t k = 1; k < piece; ++k)
                row[i + k] = uint8_t(row[i] + 1);
            break;
        case 4: // grain on a slow ramp
            // The base rises by one every 40 bytes while the grain spans eight values, so equal
            // neighbours turn up by chance and short literals alternate with short runs.
            row[i] = uint8_t(int(i / 40) + rng.bounded(8));
            break;
        default: { // a few values in short runs
            piece = std::min(n - i, size_t(rng.bounded(1, 6)));
            std::fill_n(row.begin() + ptrdiff_t(i), piece, uint8_t(rng.bounded(4)));
            break;
        }
        }
        i += piece;
    }
    return row;
}

// The channel (tag and data) and the merged image as the file format lays them out, built in
// memory from the reference coder: the writer's banded, threaded road must give these bytes.
std::vector<uint8_t> referenceChannel(const uint8_t* plane, int w, int h, bool psb) {
    // Row sizes and coded rows are gathered apart because the file stores the whole table of sizes
    // before the first row.
    std::vector<uint8_t> counts, rows;
    for (int y = 0; y < h; ++y) {
        const std::vector<uint8_t> row = referencePackRow(plane + size_t(y) * w, w);
        rows.insert(rows.end(), row.begin(), row.end());
        // A PSB uses 32-bit row sizes. Sixteen bits are enough for a PSD: at the format's limit of
        // 30,000 pixels a row grows at worst from three bytes to four, to 40,000.
        if (psb)
            PsdWriter::appendU32(counts, uint32_t(row.size()));
        else
            PsdWriter::appendU16(counts, uint16_t(row.size()));
    }
    std::vector<uint8_t> out;
    // The coded form must be strictly smaller, so a tie is stored raw. The table of sizes counts
    // towards it but the two-byte tag, common to both forms, does not. An empty 48 by 32 plane
    // takes 64 bytes of rows and 64 of sizes against 1536 raw, and is coded.
    if (counts.size() + rows.size() < size_t(w) * h) {
        PsdWriter::appendU16(out, 1);
        out.insert(out.end(), counts.begin(), counts.end());
        out.insert(out.end(), rows.begin(), rows.end());
    } else {
        PsdWriter::appendU16(out, 0);
        out.insert(out.end(), plane, plane + size_t(w) * h);
    }
    return out;
}

// Rgba: any vector of bytes (the merged image is PixelBytes).
template <typename Rgba> std::vector<uint8_t> planeOf(const Rgba& rgba, int c) {
    // Integer division by four: rgba must hold whole four-byte pixels, and c selects the channel
    // from 0 to 3.
    std::vector<uint8_t> plane(rgba.size() / 4);
    for (size_t p = 0; p < plane.size(); ++p)
        plane[p] = rgba[p * 4 + size_t(c)];
    return plane;
}

// Turns a mask's tiles into one grey byte per canvas pixel. A place without a tile stays 255, so a
// mask that covers part of the canvas leaves the rest showing. The result is compared byte for
// byte, so the weights and the rounding matter here, not just the look.
std::vector<uint8_t> referenceMaskGrey(const TiledCanvas& mask, int w, int h) {
    std::vector<uint8_t> grey(size_t(w) * h, 255);
    const int s = mask.tileSize();
    for (const auto& [key, tile] : mask.tiles())
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                // Tile keys can be negative or lie past the canvas. The position is worked out in
                // 64 bits and pixels outside are skipped before they index the grey plane.
                const int64_t cx = int64_t(key.tx) * s + x, cy = int64_t(key.ty) * s + y;
                if (cx < 0 || cy < 0 || cx >= w || cy >= h)
                    continue;
                const uint8_t* p = tile->pixelsForRead() + (size_t(y) * s + x) * 4;
                // Alpha is ignored. Four bytes are taken per pixel, so this reads 8-bit tiles
                // only.
                const float luma = p[0] / 255.0f * 0.299f + p[1] / 255.0f * 0.587f + p[2] / 255.0f * 0.114f;
                grey[size_t(cy) * w + size_t(cx)] = uint8_t(std::clamp(luma * 255.0f + 0.5f, 0.0f, 255.0f));
            }
    return grey;
}

// Appends the characters without the terminating zero, as the format's four-letter signatures and
// keys need.
void appendText(std::vector<uint8_t>& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

// Builds the complete file in memory, section by section, from the reference coder and the
// writer's small append helpers. Those helpers and the merged image are shared with the writer, so
// an error in them would not show in this comparison; namesAndColour and the outside readers look
// at them separately.
std::vector<uint8_t> referenceFile(const Document& doc, bool psb) {
    const LayerStack& s = *doc.layers;
    const int w = s.width, h = s.height;
    using namespace PsdWriter;
    // The format puts the records of all layers before the first channel's data, so one pass over
    // the stack fills two buffers that are joined at the end.
    std::vector<uint8_t> records, data;
    int count = 0;
    for (int i = 0; i < s.count(); ++i) {
        const Layer& layer = *s.layers[size_t(i)];
        // Skipped before the count is raised: the count has to equal the number of records that
        // follow it.
        if (layer.adjustment.isAdjustment())
            continue;
        ++count;
        const bool end = layer.isGroupEnd(), folder = layer.isGroupFolder();
        std::vector<std::pair<int16_t, uint64_t>> channels;
        std::vector<uint8_t> channelData;
        if (end || folder) {
            // Folders and end markers have an empty rectangle, yet still list four channels. Each
            // is two bytes long, a zero tag with no pixels after it, which makes the eight zero
            // bytes below.
            for (int16_t id : {0, 1, 2, -1})
                channels.emplace_back(id, 2);
            channelData.assign(8, 0);
        } else {
            const std::vector<uint8_t> rgba = ImageExporter::layerToRGBA8(doc, i);
            for (int c = 0; c < 4; ++c) {
                const std::vector<uint8_t> one = referenceChannel(planeOf(rgba, c).data(), w, h, psb);
                // Red, green and blue are channels 0 to 2 and transparency is -1. The lengths
                // listed in the record must follow the same order as the data.
                channels.emplace_back(int16_t(c == 3 ? -1 : c), one.size());
                channelData.insert(channelData.end(), one.begin(), one.end());
            }
        }
        // A folder's mask goes here too, so a masked folder has five channels: four empty ones and
        // a canvas-sized mask with the id -2.
        if (!end && layer.mask) {
            const std::vector<uint8_t> one =
                referenceChannel(referenceMaskGrey(*layer.mask, w, h).data(), w, h, psb);
            channels.emplace_back(int16_t(-2), one.size());
            channelData.insert(channelData.end(), one.begin(), one.end());
        }
        // End markers are fixed at "norm". Pass-through belongs to folders alone and takes
        // precedence over their blend mode; a mode without a key falls back to "norm".
        const char* key =
            end ? "norm"
            : folder && layer.passThrough
                ? "pass"
                : (psdKeyForBlendMode(layer.blendMode) ? psdKeyForBlendMode(layer.blendMode) : "norm");
        std::vector<uint8_t> extra;
        if (!end && layer.mask) {
            // Twenty bytes follow: four 32-bit edges in the order top, left, bottom, right, then
            // the colour outside the rectangle, the flags and two bytes of padding. Without a mask
            // the block is just a zero length.
            appendU32(extra, 20);
            for (uint32_t v : {0u, 0u, uint32_t(h), uint32_t(w)})
                appendU32(extra, v);
            appendU8(extra, 0);
            // Bit 1 of the flags marks the mask as disabled.
            appendU8(extra, layer.maskEnabled ? 0 : 2);
            appendU16(extra, 0);
        } else {
            appendU32(extra, 0);
        }
        // An empty block of blending ranges; its length field has to be there even so.
        appendU32(extra, 0);
        const std::string name = end ? "</Layer group>" : layer.name;
        appendLayerName(extra, name);
        appendUnicodeName(extra, name);
        if (end || folder) {
            appendText(extra, "8BIMlsct");
            // Twelve bytes: the section type, the signature and the blend key, four each.
            appendU32(extra, 12);
            // 3 is the end marker, 1 an open folder and 2 a closed one, the same numbers as
            // Expected::section.
            appendU32(extra, end ? 3 : layer.groupOpen ? 1 : 2);
            appendText(extra, "8BIM");
            appendText(extra, key);
        }
        const bool pixels = !end && !folder;
        // Pixel layers span the whole canvas, transparent margins included; groups get an empty
        // rectangle to match their empty channels.
        for (uint32_t v : {0u, 0u, pixels ? uint32_t(h) : 0u, pixels ? uint32_t(w) : 0u})
            appendU32(records, v);
        appendU16(records, uint16_t(channels.size()));
        for (const auto& [id, length] : channels) {
            appendU16(records, uint16_t(id));
            appendLength(records, length, psb);
        }
        appendText(records, "8BIM");
        appendText(records, key);
        // Rounded to the nearest byte, so 0.5 becomes 128. The clamp keeps an opacity outside 0 to
        // 1 from wrapping round.
        appendU8(records, end ? 255 : uint8_t(std::clamp(layer.opacity, 0.0f, 1.0f) * 255.0f + 0.5f));
        appendU8(records, layer.clipped && !end ? 1 : 0);
        // Bit 1 set means hidden, so a visible layer writes 0.
        appendU8(records, end || !layer.visible ? 2 : 0);
        appendU8(records, 0);
        // The stored length includes the padding byte added below, so a reader that skips by it
        // lands on the next record: 61 bytes of extra data are announced as 62.
        appendU32(records, uint32_t(extra.size() + (extra.size() & 1)));
        records.insert(records.end(), extra.begin(), extra.end());
        if (extra.size() & 1)
            appendU8(records, 0);
        data.insert(data.end(), channelData.begin(), channelData.end());
    }

    std::vector<uint8_t> out;
    appendText(out, "8BPS");
    // The version number is what tells the two formats apart; the wider length fields follow from
    // it.
    appendU16(out, psb ? 2 : 1);
    out.insert(out.end(), 6, 0);
    // Four channels: the merged image carries transparency as well as colour. After the size come
    // 8 bits per channel and colour mode 3, RGB.
    appendU16(out, 4);
    appendU32(out, uint32_t(h));
    appendU32(out, uint32_t(w));
    appendU16(out, 8);
    appendU16(out, 3);
    // The colour mode section is empty for RGB, but its length is still stored.
    appendU32(out, 0);
    // One resource of 22 bytes: signature 4, id 2, empty name 2, length 4 and 10 of data. The data
    // is the colour space, three components and one unused value, two bytes each.
    appendU32(out, 22);
    appendText(out, "8BIM");
    appendU16(out, 1010);
    appendU16(out, 0);
    appendU32(out, 10);
    appendU16(out, 0);
    appendU16(out, toU16Colour(doc.backgroundColour.r));
    appendU16(out, toU16Colour(doc.backgroundColour.g));
    appendU16(out, toU16Colour(doc.backgroundColour.b));
    appendU16(out, 0);
    // The 2 is the layer count. The length is rounded up to an even number, and the padding byte
    // itself is written only after the channel data.
    uint64_t info = 2 + records.size() + data.size();
    const bool pad = info & 1;
    info += pad;
    // The outer length covers the inner length field, the layer info and the four-byte empty block
    // after it. With 100 bytes of info a PSD says 108 and a PSB, whose length field takes eight
    // bytes, says 112.
    appendLength(out, info + (psb ? 8 : 4) + 4, psb);
    appendLength(out, info, psb);
    // The merged image: the PNG export's picture, over white where it is not opaque, which the
    // negative count announces.
    PixelBytes flat = mergedImage(doc);
    // A single pixel below full alpha is enough to make the count negative.
    bool transparent = false;
    for (size_t i = 0; i < flat.size(); i += 4) {
        const int a = flat[i + 3];
        if (a == 255)
            continue;
        transparent = true;
        // Only the colours are blended; alpha keeps its value and is stored as the fourth plane. A
        // colour of 100 at alpha 128 becomes 50.2 + 127, rounded to 177.
        for (size_t c = 0; c < 3; ++c)
            flat[i + c] = uint8_t(std::lround(flat[i + c] * a / 255.0 + (255 - a)));
    }
    // The sign survives the cast as two's complement: three layers with transparency are stored as
    // 0xfffd.
    appendU16(out, uint16_t(transparent ? -int(count) : int(count)));
    out.insert(out.end(), records.begin(), records.end());
    out.insert(out.end(), data.begin(), data.end());
    if (pad)
        appendU8(out, 0);
    appendU32(out, 0);

    // Unlike a layer's channels, the merged image has one tag for all four planes, and the row
    // sizes of all planes come before the first row.
    std::vector<uint8_t> counts, rows;
    for (int c = 0; c < 4; ++c) {
        const std::vector<uint8_t> plane = planeOf(flat, c);
        for (int y = 0; y < h; ++y) {
            const std::vector<uint8_t> row = referencePackRow(plane.data() + size_t(y) * w, w);
            rows.insert(rows.end(), row.begin(), row.end());
            if (psb)
                appendU32(counts, uint32_t(row.size()));
            else
                appendU16(counts, uint16_t(row.size()));
        }
    }
    // The choice is therefore made once for the sum of the planes, so a noisy colour plane can
    // force an empty alpha plane to be stored raw as well.
    if (counts.size() + rows.size() < size_t(4) * w * h) {
        appendU16(out, 1);
        out.insert(out.end(), counts.begin(), counts.end());
        out.insert(out.end(), rows.begin(), rows.end());
    } else {
        appendU16(out, 0);
        for (int c = 0; c < 4; ++c) {
            const std::vector<uint8_t> plane = planeOf(flat, c);
            out.insert(out.end(), plane.begin(), plane.end());
        }
    }
    return out;
}

// Layers of random bytes (alpha too) over part of the canvas, so that their colour planes and
// the merged image are stored raw while the mostly empty planes are coded.
std::shared_ptr<Document> noiseDocument(int w, int h, int tile, quint32 seed) {
    auto doc = std::make_shared<Document>(w, h, tile, uint8_t(0), CanvasShape::Rectangle);
    doc->layers->setTilePaging(false);
    QRandomGenerator rng(seed);
    // The first layer is the one the document starts with. The third is painted on the right half
    // only, so its rows mix a long empty run with noise.
    for (int l = 0; l < 3; ++l) {
        LayerPtr layer = l == 0 ? doc->layers->layerAt(0) : doc->layers->addLayer("noise");
        for (int y = 0; y < h; ++y)
            for (int x = l == 2 ? w / 2 : 0; x < w; ++x)
                layer->pixels->setPixel(x, y, Colour::fromRgba8(rng.generate()));
    }
    // Long literals with one short run per row: the size bound stays under the raw plane, so
    // only the coded size itself shows that the colour planes must be stored raw.
    LayerPtr ramps = doc->layers->addLayer("ramps");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The last six columns share one value and form the row's only run. At 301 wide that
            // is 295 literal bytes and a two-byte run. With a single head the row would take 298,
            // or 300 with its PSD size field, just below 301; the cuts at 128 add two more heads
            // and make it 302.
            const int u = std::min(x, w - 6);
            ramps->pixels->setPixel(x, y,
                                    Colour::fromRgba8(0xff000000u | uint32_t(uint8_t(u * 5)) << 16 |
                                                      uint32_t(uint8_t(u * 3)) << 8 |
                                                      uint32_t(uint8_t(u + y))));
        }
    return doc;
}

// Odd sizes against tiles and bands: partial edge tiles, missing tiles, runs past 128 beside
// grain, a masked layer whose mask covers part of the canvas, and a masked folder.
std::shared_ptr<Document> mixedDocument(int w, int h, int tile, quint32 seed) {
    auto doc = std::make_shared<Document>(w, h, tile, uint8_t(0), CanvasShape::Rectangle);
    doc->layers->setTilePaging(false);
    QRandomGenerator rng(seed);
    LayerStack& s = *doc->layers;
    LayerPtr base = s.layerAt(0);
    // The left third is one flat colour, giving runs far longer than 128; the rest is a slow ramp
    // with grain. At a width of 270,000 x / 7 reaches 38,571 and spills into the next byte up, but
    // it stays below the alpha byte.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            base->pixels->setPixel(
                x, y,
                Colour::fromRgba8(
                    x < w / 3 ? 0xff204060u
                              : (0xff000000u | (uint32_t(x / 7 + rng.bounded(4)) << 8) | uint32_t(y % 256))));
    LayerPtr end = s.addLayer("</group>");
    end->kind = LayerKind::GroupEnd;
    LayerPtr inside = s.addLayer("inside");
    // At 1000 by 77 the paint covers columns 200 to 996 and rows 19 to 37, while the canvas set
    // below is 993 by 36, so four columns and two rows lie beyond it.
    for (int y = h / 4; y < h / 2; ++y)
        for (int x = w / 5; x < w - 3; ++x)
            inside->pixels->setPixel(x, y, Colour::fromRgba8(rng.bounded(2) ? 0x80ff0000u : 0x40ffff00u));
    // The layer's own canvas ends short of the painting: what lies past it is not stored.
    inside->pixels->setSize(w - 7, h / 2 - 2);
    inside->ensureMask();
    // This mask is not filled beforehand, unlike those of the table document, so places without a
    // mask tile are really met.
    for (int y = 0; y < h / 3; ++y)
        for (int x = 0; x < w / 2; ++x)
            inside->mask->setPixel(x, y, Colour::fromRgba8(0xff000000u | rng.bounded(256) * 0x010101u));
    LayerPtr folder = s.addLayer("folder");
    folder->kind = LayerKind::GroupFolder;
    folder->groupOpen = false;
    folder->ensureMask();
    folder->mask->fill(Colour{0.5f, 0.5f, 0.5f, 1.0f}, false);
    // A disabled mask is still written in full; only its flag changes.
    folder->maskEnabled = false;
    // A layer without a single pixel on top of the group: its planes shrink to short runs.
    s.addLayer("empty");
    return doc;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. The class has no fields, so the tests share nothing and can be run
// singly.
class TestPsdWriter : public QObject {
    Q_OBJECT

private slots:
    void packBitsRows_data();
    void packBitsRows();
    void packBitsRoundTripsThroughTheReader();
    void packBitsMatchesTheReference();
    void filesMatchTheReferenceWriter_data();
    void filesMatchTheReferenceWriter();
    void namesAndColour();
    void outsideReadersAndOurs();
    void psbPastThePsdLimit();
    void refusals_data();
    void refusals();
    void failedSaveKeepsThePreviousFile();
    void layerToRgba8OutsideTheStack();
};

void TestPsdWriter::packBitsRows_data() {
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("packed");
    // 300 splits into runs of 128, 128 and 44, with heads -127, -127 and -43: 0x81, 0x81 and 0xd5.
    QTest::newRow("300 equal bytes") << QByteArray(300, 'x')
                                     << QByteArray("\x81x\x81x\xd5x", 6); // 128, 128, 44
    // The string is split because a \x escape swallows every hex digit after it, and A, B, C and D
    // are hex digits.
    QTest::newRow("literal then a pair") << QByteArray("ABCDD")
                                         << QByteArray("\x02"
                                                       "ABC"
                                                       "\xff"
                                                       "D",
                                                       6);
    // The length is given explicitly, as the packed form starts with a zero byte that would
    // otherwise end the string.
    QTest::newRow("single byte") << QByteArray("Q") << QByteArray("\x00Q", 2);
    // The worst case: a one-byte literal before every pair, three bytes becoming four.
    QByteArray pairs, pairsPacked;
    for (int i = 0; i < 1000; ++i) {
        // The letters alternate between groups so that neither pairs nor single bytes merge with
        // their neighbours: cdd, abb, cdd and so on. The 3000 bytes become 4000.
        const char a = char(i % 2 ? 'a' : 'c'), b = char(i % 2 ? 'b' : 'd');
        pairs += QByteArray(1, a) + QByteArray(2, b);
        pairsPacked += QByteArray(1, '\0') + QByteArray(1, a) + QByteArray(1, '\xff') + QByteArray(1, b);
    }
    QTest::newRow("literal before every pair") << pairs << pairsPacked;
    QByteArray literal;
    // 130 different neighbours make one literal too long for a head, cut into 128 bytes (head 127)
    // and 2 (head 1).
    for (int i = 0; i < 130; ++i)
        literal.append(char(i));
    QTest::newRow("long literal") << literal
                                  << (QByteArray(1, char(127)) + literal.left(128) + QByteArray(1, char(1)) +
                                      literal.mid(128));
}

void TestPsdWriter::packBitsRows() {
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, packed);
    std::vector<uint8_t> out;
    PsdWriter::packBitsRow(reinterpret_cast<const uint8_t*>(row.constData()), row.size(), out);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size())), packed);
    // The parallel packer writes into buffers of this size.
    QVERIFY(out.size() <= PsdWriter::packBitsBound(row.size()));
}

void TestPsdWriter::packBitsRoundTripsThroughTheReader() {
    QRandomGenerator rng(55);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> row(size_t(rng.bounded(1, 700)));
        for (size_t i = 0; i < row.size();) {
            const uint8_t v = uint8_t(rng.bounded(4));
            // Half the pieces on average are one to three bytes long and the others up to 299, so
            // short literals and runs past the cap occur in the same row.
            const size_t n = std::min(row.size() - i, size_t(rng.bounded(1, rng.bounded(2) ? 4 : 300)));
            std::fill(row.begin() + ptrdiff_t(i), row.begin() + ptrdiff_t(i + n), v);
            if (rng.bounded(2))
                row[i] = uint8_t(rng.generate());
            i += n;
        }
        std::vector<uint8_t> packed;
        PsdWriter::packBitsRow(row.data(), int64_t(row.size()), packed);
        BeReader reader(packed.data(), packed.size());
        std::vector<uint8_t> back;
        // A coded row has no end mark, so the reader must be told how many bytes to produce.
        QVERIFY(reader.readPackBitsRow(back, row.size()));
        QCOMPARE(back, row);
        // Correct output isn't enough: the reader must also have used up the coded bytes exactly,
        // or the next row of a file would start in the wrong place.
        QCOMPARE(reader.position(), uint64_t(packed.size()));
    }
}

void TestPsdWriter::packBitsMatchesTheReference() {
    QRandomGenerator rng(91);
    for (int round = 0; round < 3000; ++round) {
        const std::vector<uint8_t> row = randomRow(rng);
        const int64_t n = int64_t(row.size());
        const std::vector<uint8_t> expected = referencePackRow(row.data(), n);
        std::vector<uint8_t> got;
        PsdWriter::packBitsRow(row.data(), n, got);
        QVERIFY2(got == expected, qPrintable(QStringLiteral("round %1, %2 bytes").arg(round).arg(n)));
        // The packer's road, which copies literals in blocks past their ends.
        std::vector<uint8_t> padded(row);
        // The padding is filled with a nonzero byte, so that padding leaking into the output would
        // break the comparison.
        padded.resize(row.size() + psdpack::kCodePadding, 0xee);
        // The output needs spare room too, since a block copy may write past the end of a literal.
        // The bound alone covers only the final size.
        std::vector<uint8_t> blocks(PsdWriter::packBitsBound(n) + psdpack::kCodePadding);
        // The bound never passes the coded size, and meets it when no run or literal is cut
        // at 128 bytes.
        std::vector<uint64_t> mask(psdpack::maskWords(n));
        psdpack::equalNextMask(row.data(), n, mask.data());
        // The row is coded into the buffer while the argument is evaluated; the resize then trims
        // the buffer to the returned size and keeps the bytes.
        blocks.resize(psdpack::codeRowPadded(padded.data(), n, mask.data(), blocks.data()));
        QVERIFY2(blocks == expected, qPrintable(QStringLiteral("padded, round %1").arg(round)));
        const uint64_t bound = psdpack::codedSizeLowerBound(mask.data(), n);
        QVERIFY2(bound <= got.size(), qPrintable(QStringLiteral("round %1").arg(round)));
        bool cut = false;
        for (size_t i = 0; i < expected.size();) {
            // Walks the coded row from head to head. A negative head has one byte after it, any
            // other has head + 1, so a head of 2 moves on by four. Heads of -127 and 127 are full
            // 128-byte pieces; they count as cut even when the run or literal was exactly that
            // long, which merely skips the check of equality.
            const int8_t head = int8_t(expected[i]);
            cut = cut || head == -127 || head == 127;
            i += head < 0 ? 2 : size_t(head) + 2;
        }
        if (!cut)
            QCOMPARE(bound, uint64_t(got.size()));
    }
}

void TestPsdWriter::filesMatchTheReferenceWriter_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("psb");
    for (const bool psb : {false, true}) {
        const char* suffix = psb ? " (PSB)" : "";
        QTest::newRow(qPrintable(QStringLiteral("table document%1").arg(suffix))) << 0 << psb;
        QTest::newRow(qPrintable(QStringLiteral("noise, raw planes%1").arg(suffix))) << 1 << psb;
        QTest::newRow(qPrintable(QStringLiteral("odd sizes and masks%1").arg(suffix))) << 2 << psb;
    }
    // This one has no PSD twin because 270,000 columns exceed what a PSD may have.
    QTest::newRow("rows wider than a band holds (PSB)") << 3 << true;
}

void TestPsdWriter::filesMatchTheReferenceWriter() {
    QFETCH(int, kind);
    QFETCH(bool, psb);
    std::vector<Expected> ignored;
    std::shared_ptr<Document> doc;
    switch (kind) {
    case 0:
        doc = tableDocument(ignored);
        break;
    case 1:
        // 301 by 97 with tiles of 64 leaves 45 columns and 33 rows in the edge tiles.
        doc = noiseDocument(301, 97, 64, 5);
        break;
    case 2:
        doc = mixedDocument(1000, 77, 64, 6);
        break;
    default:
        doc = mixedDocument(270000, 3, 512, 7);
        break;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(psb ? "doc.psb" : "doc.psd");
    QCOMPARE(PsdWriter::write(*doc, path.toStdString(), psb), int(PsdWriter::Written));
    const QByteArray got = readAll(path);
    const std::vector<uint8_t> expected = referenceFile(*doc, psb);
    // The sizes have to agree first, since the comparison below reads expected.size() bytes from
    // both.
    QCOMPARE(size_t(got.size()), expected.size());
    if (std::memcmp(got.constData(), expected.data(), expected.size()) != 0) {
        size_t at = 0;
        // The loop needs no bound: it runs only after memcmp has found a difference.
        while (uint8_t(got[qsizetype(at)]) == expected[at])
            ++at;
        QFAIL(qPrintable(QStringLiteral("first differing byte at %1").arg(at)));
    }
}

void TestPsdWriter::namesAndColour() {
    QCOMPARE(PsdWriter::toU16Colour(1.0f), uint16_t(65535));
    // 0.5 * 65535 is 32767.5, which must round up; the negative input below must clamp to 0 and
    // not wrap.
    QCOMPARE(PsdWriter::toU16Colour(0.5f), uint16_t(32768));
    QCOMPARE(PsdWriter::toU16Colour(-2.0f), uint16_t(0));
    // 254 ASCII bytes then a two-byte character: the Pascal name stops before it.
    std::string name(254, 'a');
    // A plain cut at 255 bytes would keep the first half of the two-byte character.
    name += "\xc3\xa9z";
    std::vector<uint8_t> pascal;
    PsdWriter::appendLayerName(pascal, name);
    QCOMPARE(int(pascal[0]), 254);
    // The length byte and the 254 letters make 255, padded to 256.
    QCOMPARE(pascal.size() % 4, size_t(0));
    std::vector<uint8_t> luni;
    PsdWriter::appendUnicodeName(luni, "\xc3\xa9\xf0\x9f\x8e\xa8");
    // The block length 10 is a four-byte count plus three UTF-16 units. The count is 3 for two
    // characters, because the second needs the surrogate pair d83c dfa8.
    const std::vector<uint8_t> expected{'8', 'B', 'I', 'M', 'l', 'u',  'n',  'i',  0,    0,    0,
                                        10,  0,   0,   0,   3,   0x00, 0xe9, 0xd8, 0x3c, 0xdf, 0xa8};
    QCOMPARE(luni, expected);
}

void TestPsdWriter::outsideReadersAndOurs() {
    std::vector<Expected> expected;
    const auto doc = tableDocument(expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.psd");
    QCOMPARE(PsdWriter::write(*doc, path.toStdString(), false), int(PsdWriter::Written));
    const QByteArray bytes = readAll(path);
    // The background resource: 65535, 32768, 0.
    QVERIFY(bytes.contains(
        QByteArray("8BIM\x03\xf2\x00\x00\x00\x00\x00\x0a\x00\x00\xff\xff\x80\x00\x00\x00", 20)));

    // psd-tools.
    QTemporaryDir out;
    QString error;
    // Apart from the returned description, the run leaves the layer, mask and merged images in the
    // output directory, where the checks below open them by record number.
    const QJsonObject root = psdtest::runOracle(path, out.path(), &error);
    QVERIFY2(!root.isEmpty(), qPrintable(error));
    QCOMPARE(root["version"].toInt(), 1);
    const QJsonArray layers = root["layers"].toArray();
    // Must come before the loop, which uses one index for both lists.
    QCOMPARE(int(layers.size()), int(expected.size()));
    // The merged image as stored: the PNG export's flattening, blended over white where it is
    // not opaque (this painting's paper is opaque, so nowhere).
    PixelBytes flat = PsdWriter::mergedImage(*doc);
    PsdWriter::blendOverWhite(flat);
    int written = 0;
    for (int k = 0; k < int(expected.size()); ++k) {
        const QJsonObject e = layers[k].toObject();
        const Expected& x = expected[size_t(k)];
        const QString where = QStringLiteral("record %1").arg(k);
        QCOMPARE(e["unicode_name"].toString(), QString::fromStdString(x.name));
        QCOMPARE(e["section"].toInt(), x.section);
        QCOMPARE(e["opacity"].toInt(), x.opacity);
        QCOMPARE(e["visible"].toBool(), x.visible);
        // A group's blend mode is looked up in its section divider and a layer's in its own
        // record.
        QCOMPARE(x.section == 0 ? e["blend"].toString() : e["section_blend"].toString(), x.blend);
        QCOMPARE(e["clipping"].toInt(), x.clipped ? 1 : 0);
        QCOMPARE(e.contains("mask"), x.mask);
        if (x.mask) {
            const QJsonObject m = e["mask"].toObject();
            QCOMPARE(m["disabled"].toBool(), x.maskDisabled);
            QCOMPARE(QRect(m["left"].toInt(), m["top"].toInt(), m["right"].toInt() - m["left"].toInt(),
                           m["bottom"].toInt() - m["top"].toInt()),
                     QRect(0, 0, W, H));
            QImage grey(out.filePath(QStringLiteral("mask_%1.png").arg(k)));
            QVERIFY(!grey.isNull());
            grey = grey.convertToFormat(QImage::Format_Grayscale8);
            // Column 4 of row 3 lies in the grey corner, 0.2 * 255 = 51; column 30 of row 20 lies
            // outside it.
            QCOMPARE(int(grey.constScanLine(3)[4]), 51);
            QCOMPARE(int(grey.constScanLine(20)[30]), 255);
        }
        if (x.section != 0)
            continue;
        QImage got(out.filePath(QStringLiteral("layer_%1.png").arg(k)));
        QVERIFY2(!got.isNull(), qPrintable(where));
        got = got.convertToFormat(QImage::Format_RGBA8888);
        QCOMPARE(got.size(), QSize(W, H));
        ++written;
    }
    QCOMPARE(written, int(std::count_if(expected.begin(), expected.end(),
                                        [](const Expected& x) { return x.section == 0; })));
    // Layer pixels against ours, record by record (records skip the adjustment layer).
    int record = 0;
    for (int i = 0; i < doc->layers->count(); ++i) {
        const LayerPtr layer = doc->layers->layerAt(i);
        if (layer->adjustment.isAdjustment())
            continue;
        // Groups have no layer image to open, but the record number still advances for them at the
        // end of the loop body.
        if (layer->isOrdinary()) {
            QImage got(out.filePath(QStringLiteral("layer_%1.png").arg(record)));
            got = got.convertToFormat(QImage::Format_RGBA8888);
            const std::vector<unsigned char> ours = ImageExporter::layerToRGBA8(*doc, i);
            for (int y = 0; y < H; ++y)
                QVERIFY2(std::memcmp(got.constScanLine(y), ours.data() + size_t(y) * W * 4, size_t(W) * 4) ==
                             0,
                         qPrintable(QStringLiteral("record %1 row %2").arg(record).arg(y)));
        }
        ++record;
    }
    // The merged image is our flatten.
    QImage merged(out.filePath("merged.png"));
    QVERIFY(!merged.isNull());
    merged = merged.convertToFormat(QImage::Format_RGBA8888);
    // Counts the bytes that are more than one level apart. A difference of one is allowed for
    // rounding.
    int off = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W * 4; ++x)
            off += std::abs(int(merged.constScanLine(y)[x]) - int(flat[size_t(y) * W * 4 + size_t(x)])) > 1;
    QCOMPARE(off, 0);

    // ImageMagick sees the merged image and one frame per pixel layer.
    QProcess magick;
    // The program has to be installed: if it can't be started, the wait below fails and the test
    // with it.
    magick.start("identify", {"-format", "%w %h\\n", path});
    QVERIFY(magick.waitForFinished(60000));
    QCOMPARE(magick.exitCode(), 0);
    const QStringList frames =
        QString::fromUtf8(magick.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(frames.size() >= 2, qPrintable(frames.join('|')));
    QCOMPARE(frames[0], QStringLiteral("%1 %2").arg(W).arg(H));

    // Our own reader: names, groups, masks and pixels as written.
    const auto back = PsdReader::readBytes(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                           uint64_t(bytes.size()), path.toStdString(), 16);
    QVERIFY(back);
    QCOMPARE(back->layers->count(), int(expected.size()));
    // The stored component is 32768 of 65535, slightly above 0.5, so comparing with the document's
    // own 0.5 would fail.
    QCOMPARE(back->backgroundColour.g, 32768.0f / 65535.0f);
    record = 0;
    for (int i = 0; i < doc->layers->count(); ++i) {
        const LayerPtr layer = doc->layers->layerAt(i);
        if (layer->adjustment.isAdjustment())
            continue;
        // The document read back lacks the adjustment layer, so it is indexed by record while the
        // source is indexed by stack position.
        const LayerPtr read = back->layers->layerAt(record);
        QCOMPARE(read->kind, layer->kind);
        // An end marker is written with a fixed name and as hidden, so these fields can't match
        // the source layer.
        if (!layer->isGroupEnd()) {
            QCOMPARE(read->name, layer->name);
            QCOMPARE(read->visible, layer->visible);
            QCOMPARE(read->clipped, layer->clipped);
            // Pass-through means something for folders only; the expression is true on both sides
            // for other kinds, whatever the flag holds.
            QCOMPARE(read->passThrough || !read->isGroupFolder(),
                     layer->passThrough || !layer->isGroupFolder());
            QCOMPARE(bool(read->mask), bool(layer->mask));
            if (layer->mask) {
                QCOMPARE(read->maskEnabled, layer->maskEnabled);
                // The grey corner again: 51 is 0x33.
                QCOMPARE(read->mask->pixelAt(3, 3).toRgba8(), 0xff333333u);
            }
        }
        if (layer->isOrdinary()) {
            QCOMPARE(read->blendMode,
                     psdKeyForBlendMode(layer->blendMode) ? layer->blendMode : BlendMode::Normal);
            QCOMPARE(ImageExporter::layerToRGBA8(*back, record), ImageExporter::layerToRGBA8(*doc, i));
        }
        ++record;
    }
}

void TestPsdWriter::psbPastThePsdLimit() {
    auto doc = std::make_shared<Document>(30001, 64, 512, uint8_t(0), CanvasShape::Rectangle);
    doc->layers->setTilePaging(false);
    // Columns 29990 to 30000 are painted, so the last column, the one beyond the PSD limit, holds
    // pixels.
    paint(*doc->layers->layerAt(0), 3, 29990, 10, 11, 20);
    QTemporaryDir dir;
    const std::string asked = dir.filePath("wide.PSD").toStdString();
    // The plain write reports the excess and leaves no file; changing over to PSB is the work of
    // exportPsd, tested next.
    QCOMPARE(PsdWriter::write(*doc, asked, false), int(PsdWriter::TooLargeForPsd));
    QVERIFY(!QFile::exists(QString::fromStdString(asked)));
    std::string written;
    // The path really used comes back through the last argument, since the extension may change.
    // The upper-case .PSD is replaced as a lower-case one would be.
    QVERIFY(PsdWriter::exportPsd(*doc, asked, &written));
    QCOMPARE(QString::fromStdString(written), dir.filePath("wide.psb"));
    QVERIFY(!QFile::exists(QString::fromStdString(asked)));

    QTemporaryDir out;
    QString error;
    const QJsonObject root = psdtest::runOracle(QString::fromStdString(written), out.path(), &error);
    QVERIFY2(!root.isEmpty(), qPrintable(error));
    QCOMPARE(root["version"].toInt(), 2);
    QCOMPARE(root["width"].toInt(), 30001);

    // Debian's ImageMagick policy caps a side at 16K pixels: a policy of the test's own.
    QTemporaryDir policyDir;
    QFile policy(policyDir.filePath("policy.xml"));
    QVERIFY(policy.open(QIODevice::WriteOnly));
    policy.write("<policymap><policy domain=\"resource\" name=\"width\" value=\"64KP\"/>"
                 "<policy domain=\"resource\" name=\"height\" value=\"64KP\"/>"
                 "<policy domain=\"resource\" name=\"area\" value=\"1GP\"/></policymap>\n");
    policy.close();
    QProcess magick;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MAGICK_CONFIGURE_PATH", policyDir.path());
    magick.setProcessEnvironment(env);
    // The [0] picks the merged image alone, so the output is a single line.
    magick.start("identify", {"-format", "%w %h\\n", QString::fromStdString(written) + "[0]"});
    QVERIFY(magick.waitForFinished(120000));
    QCOMPARE(QString::fromUtf8(magick.readAllStandardOutput()).trimmed(), QStringLiteral("30001 64"));

    // A path ending in ".psb" is written as it stands.
    const std::string direct = dir.filePath("direct.psb").toStdString();
    QVERIFY(PsdWriter::exportPsd(*doc, direct, &written));
    QCOMPARE(written, direct);
    const auto back = PsdReader::read(direct);
    QVERIFY(back);
    // (29995, 15) is inside the painted box, so two transparent pixels can't pass as a match.
    QCOMPARE(back->layers->layerAt(0)->pixels->pixelAt(29995, 15).toRgba8(),
             doc->layers->layerAt(0)->pixels->pixelAt(29995, 15).toRgba8());
}

void TestPsdWriter::refusals_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("format");
    // The first row is refused for its pixel format and the second for its width, which is past
    // the limit of PSB too, so there is no larger format to change to.
    QTest::newRow("16-bit tiles") << 16 << 1;
    QTest::newRow("side above 300,000") << 300001 << 0;
}

void TestPsdWriter::refusals() {
    QFETCH(int, width);
    QFETCH(int, format);
    Document doc(width, 1, 256, uint8_t(format), CanvasShape::Rectangle);
    QTemporaryDir dir;
    std::string written;
    QVERIFY(!PsdWriter::exportPsd(doc, dir.filePath("no.psd").toStdString(), &written));
    QVERIFY(!PsdWriter::saveByExtension(doc, dir.filePath("no.psb").toStdString()));
    // Checked after both attempts: a refusal must not leave an empty or partly written file.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void TestPsdWriter::failedSaveKeepsThePreviousFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.psd");
    std::vector<Expected> ignored;
    const auto small = tableDocument(ignored);
    QVERIFY(PsdWriter::saveByExtension(*small, path.toStdString()));
    const QByteArray before = readAll(path);
    // A painting of noise, far larger than the file-size limit below.
    const auto big = iotest::noisePainting(1024, 3);
    // Starts as true, so the test fails if the save never ran and not only if it succeeded.
    bool saved = true;
    QVERIFY(iotest::underFileSizeLimit(
        256 * 1024, [&] { saved = PsdWriter::saveByExtension(*big, path.toStdString()); }));
    QVERIFY(!saved);
    // The old file must be unchanged to the byte, and the directory listing below must show no
    // leftover from the broken save.
    QCOMPARE(readAll(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.psd"});
}

void TestPsdWriter::layerToRgba8OutsideTheStack() {
    Document doc(5, 3, 16, 0, CanvasShape::Rectangle);
    doc.layers->layerAt(0)->pixels->setPixel(1, 1, Colour{1, 0, 0, 1});
    // One index below the stack and one just past its top. Both must give a zeroed buffer of the
    // full canvas size, 5 * 3 * 4 = 60 bytes, and not an empty one.
    for (int index : {-1, doc.layers->count()}) {
        const std::vector<unsigned char> rgba = ImageExporter::layerToRGBA8(doc, index);
        QCOMPARE(rgba.size(), size_t(5 * 3 * 4));
        QVERIFY(std::all_of(rgba.begin(), rgba.end(), [](unsigned char b) { return b == 0; }));
    }
    // The control for the loop above: with a valid index the red byte of pixel (1, 1), at offset
    // 24, is set, so the zeros there came from the index and not from an empty layer.
    QCOMPARE(int(ImageExporter::layerToRGBA8(doc, 0)[(1 * 5 + 1) * 4]), 255);
}

// A core application is enough here, so the tests need no display. The include after it brings in
// the generated meta-object code, needed because a class with Q_OBJECT is defined in this source
// file.
QTEST_GUILESS_MAIN(TestPsdWriter)
#include "test_psd_writer.moc"
