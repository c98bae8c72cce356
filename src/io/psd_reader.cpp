/*
 * Turns the bytes of a PSD or PSB file into a Document, or into a refusal reason in the report.
 * PsdReader::read maps or loads the file and readBytes runs one ReadJob over it, which walks the
 * header, the image resources, the layer records and then the channel data in file order with the
 * shared cursor in_. Records are parsed first, because channel positions follow from the lengths
 * in them. Channels are then decoded in parallel batches and built into layers one at a time from
 * index 0 up. When no layer can be built, the merged image at the end of the file becomes a single
 * layer.
 */
#include "io/psd_reader.h"

#include "core/parallel_for.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "io/be_reader.h"
#include "io/psd_unshown_content.h"
#include "settings/app_settings.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace vesk {

namespace {

// Sides above this make hasPixelRect and hasMaskRect false, so the rectangle counts as absent. The
// bound also keeps the later conversions of width and height to int in range.
constexpr int64_t kMaxLayerSide = 300000;
constexpr int32_t kMaxPsdSide = 30000;
constexpr int32_t kMaxPsbSide = 300000;
// A record that claims more channels fails the reader, and then no layer is built from the file.
constexpr int kMaxChannels = 64;
// A larger count skips layer reading altogether, and the merged image is tried instead.
constexpr int kMaxLayers = 5000;
// Decoded channel bytes one batch may hold; a single larger layer still forms a batch.
constexpr int64_t kBatchBytes = int64_t(1) << 31;

// Compares exactly four bytes: key has no terminator, and text needs at least four characters, so
// short keys are written with their trailing spaces, as in "hue ".
bool keyIs(const char key[4], const char* text) {
    return std::memcmp(key, text, 4) == 0;
}

// Keys whose blocks carry 8-byte lengths in PSB files.
bool hasLongLength(const char key[4]) {
    // This list decides how many bytes the length field takes. A wrong entry would put the block's
    // data, and each block after it, four bytes off.
    static const char* const keys[] = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                       "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
    return std::any_of(std::begin(keys), std::end(keys), [&](const char* k) { return keyIs(key, k); });
}

// The first occurrence of pattern in [data, data + length), or -1.
int64_t find(const uint8_t* data, uint64_t length, const char* pattern) {
    // strlen ends the pattern at its first zero byte, so a pattern cannot contain one.
    const uint64_t n = std::strlen(pattern);
    // An empty pattern counts as not found here, where std::search would report a hit at the
    // start.
    if (n == 0 || length < n)
        return -1;
    const uint8_t* end = data + length;
    // The pattern character is cast to unsigned because a plain char may be signed, and bytes from
    // 128 up would then never match.
    const uint8_t* hit =
        std::search(data, end, pattern, pattern + n, [](uint8_t a, char b) { return a == uint8_t(b); });
    return hit == end ? -1 : int64_t(hit - data);
}

// The position is compared with length before the subtraction, so the unsigned difference cannot
// wrap.
bool patternAt(const uint8_t* data, uint64_t length, int64_t at, const char* pattern) {
    const uint64_t n = std::strlen(pattern);
    return at >= 0 && uint64_t(at) <= length && length - uint64_t(at) >= n &&
           std::memcmp(data + at, pattern, n) == 0;
}

// The shifts are done unsigned so that a high first byte does not shift into a sign bit; FF FF FF
// FE comes out as -2.
int32_t beI32(const uint8_t* p) {
    return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}

// Reads as signed: the bytes FF 9C give -100.
int16_t beI16(const uint8_t* p) {
    return int16_t(uint16_t((p[0] << 8) | p[1]));
}

// The i32 `offset` bytes after the first `key` when `type` stands `typeOffset` bytes after it.
int32_t descriptorValue(const uint8_t* data, uint64_t length, const char* key, const char* type,
                        int64_t typeOffset, int64_t offset) {
    // With "Brgh", "long", 4 and 8, a key found at byte 20 needs its type at byte 24 and has its
    // value in bytes 28 to 31. A missing key, a different type or a value cut off by the end gives
    // 0, which callers cannot tell from a stored 0.
    const int64_t at = find(data, length, key);
    if (at < 0 || !patternAt(data, length, at + typeOffset, type) || uint64_t(at + offset) + 4 > length)
        return 0;
    return beI32(data + at + offset);
}

// A blend key of the table, or one that a folder record carries for its divider.
bool psdKeyKnown(const char key[4]) {
    // "pass" has no row in the table, so psdBlendModeForKey maps it to Normal just like an unknown
    // key. This test keeps such a record from being reported as having an unsupported blend mode.
    return keyIs(key, "pass") || std::any_of(psdBlendKeys().begin(), psdBlendKeys().end(),
                                             [&](const PsdBlendKey& row) { return keyIs(key, row.key); });
}

// What a layer's additional information block holds that the document does not show.
uint32_t unshownContentOf(const char key[4], const uint8_t* data, uint64_t length) {
    static const char* const effects[] = {"lrFX", "lfx2", "lfxs", "lmfx"};
    static const char* const smart[] = {"SoLd", "PlLd", "SoLE", "lnk2", "lnkD"};
    // Shown at most as far as a file's maker rendered them into the channels; never kept.
    static const char* const vector[] = {"vmsk", "vsms"};
    // Adjustment layers of kinds readAdjustmentInfo does not read.
    static const char* const adjustments[] = {"levl", "curv", "expA", "hue2", "hue ", "blnc",
                                              "selc", "grdm", "phfl", "mixr", "clrL", "blwh"};
    auto any = [&](const auto& keys) {
        return std::any_of(std::begin(keys), std::end(keys), [&](const char* k) { return keyIs(key, k); });
    };
    // A key outside these tests leaves the result at 0. The caller ORs the bits of successive
    // blocks into the record, and buildLayer passes them on to the report once the layer is really
    // built.
    uint32_t bits = 0;
    if (any(effects))
        bits |= PsdLayerEffects;
    if (any(smart))
        bits |= PsdSmartObjects;
    if (any(vector))
        bits |= PsdVectorMasks;
    if (any(adjustments))
        bits |= PsdAdjustmentKinds;
    // Set even when readTypeToolInfo manages to read the text from the same block.
    if (keyIs(key, "TySh") || keyIs(key, "tySh"))
        bits |= PsdTextAsText;
    // 255 is full fill opacity and changes nothing, so just lower values are reported. The length
    // test must come before data[0] is read, since a block may be empty.
    if (keyIs(key, "iOpa") && length >= 1 && data[0] != 255)
        bits |= PsdFillOpacity;
    if (keyIs(key, "knko") && length >= 1 && data[0] != 0)
        bits |= PsdKnockout;
    return bits;
}

float clampf(float v, float lo, float hi) {
    return std::clamp(v, lo, hi);
}

// A size other than these three becomes 512; 300, for example, gives 512.
int validTileSize(int size) {
    return size == 128 || size == 256 || size == 512 ? size : 512;
}

// The part of a rectangle inside the canvas, in canvas pixels.
struct CanvasWindow {
    // The default window has zero area, which the users of a window take as nothing to decode or
    // write.
    int64_t x = 0, y = 0, width = 0, height = 0;
    int64_t area() const { return width * height; }
};

// Edges are half-open. A rectangle from -10 to 50 on a canvas 40 wide gives x 0 and width 40; one
// that misses the canvas, or has its edges reversed, gives the empty window.
CanvasWindow clipToCanvas(int64_t left, int64_t top, int64_t right, int64_t bottom, int32_t w, int32_t h) {
    CanvasWindow c;
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(right, w);
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(bottom, h);
    if (x0 < x1 && y0 < y1)
        c = CanvasWindow{x0, y0, x1 - x0, y1 - y0};
    return c;
}

// The decoded channels of one layer, each covering the layer's or mask's window on the canvas and
// not the whole rectangle in the file. hasAlpha is kept apart from the plane's size so that an
// alpha channel that gave no bytes differs from a layer without alpha, which is opaque.
struct ChannelPlanes {
    PixelBytes red, green, blue, alpha, mask;
    bool hasAlpha = false;
    bool hasMask = false;
};

// The state of a single read. It works directly on the caller's bytes, which must stay in place
// until run returns, and run moves the document out, so a job serves one read.
class ReadJob {
public:
    ReadJob(const uint8_t* data, uint64_t size, const std::string& path, int tileSize, PsdReadReport& report)
        : in_(data, size), path_(path), tileSize_(tileSize), report_(report) {}

    std::shared_ptr<Document> run();

private:
    bool readHeader();
    bool readResources();
    void readLayerRecords(int count);
    void readAdditionalInfo(PsdLayerRecord& record, uint64_t extraEnd);
    void locateChannelData();
    int buildLayers();
    void decodeChannelBatch(int first);
    void buildLayer(int index);
    void writePixels(Layer& layer, const PsdLayerRecord& record, const ChannelPlanes& planes);
    void writeMask(Layer& layer, const PsdLayerRecord& record, const ChannelPlanes& planes);
    bool readMergedImage();

    // An absent, reversed or oversized rectangle gives an empty window, so its channels take no
    // decoding memory.
    CanvasWindow layerWindow(const PsdLayerRecord& r) const {
        return r.hasPixelRect() ? clipToCanvas(r.left, r.top, r.right, r.bottom, width_, height_)
                                : CanvasWindow{};
    }
    CanvasWindow maskWindow(const PsdLayerRecord& r) const {
        return r.hasMaskRect()
                   ? clipToCanvas(r.maskLeft, r.maskTop, r.maskRight, r.maskBottom, width_, height_)
                   : CanvasWindow{};
    }

    BeReader in_;
    std::string path_;
    int tileSize_;
    bool psb_ = false;
    uint16_t channels_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    Colour background_{1.0f, 1.0f, 1.0f, 1.0f};
    // Offset just past the layer section, where readMergedImage looks for the merged image.
    uint64_t layerSectionEnd_ = 0;
    std::vector<PsdLayerRecord> records_;
    // Has the same indices as records_. An entry is filled by decodeChannelBatch and emptied again
    // as soon as its layer is built.
    std::vector<ChannelPlanes> planes_;
    // Layers below this index have been through decodeChannelBatch; buildLayers starts the next
    // batch on reaching it.
    int decodedEnd_ = 0;
    // The first layer a channel of which could not be read whole; none past the last.
    int firstDamaged_ = INT32_MAX;
    std::shared_ptr<Document> doc_;
    PsdReadReport& report_;
};

std::shared_ptr<Document> ReadJob::run() {
    using Refusal = PsdReadReport::Refusal;
    // 26 bytes is the whole header: 4 signature, 2 version, 6 reserved, 2 channels, 4 height, 4
    // width, 2 depth and 2 mode.
    if (in_.size() < 26) {
        // A file cut inside its header still names itself.
        report_.refusal =
            in_.size() >= 4 && std::memcmp(in_.data(), "8BPS", 4) == 0 ? Refusal::Damaged : Refusal::NotPsd;
        return nullptr;
    }
    if (!readHeader())
        return nullptr;
    if (!readResources()) {
        report_.refusal = Refusal::Damaged;
        return nullptr;
    }
    // The section length is 8 bytes wide in PSB and 4 in PSD. The start must be taken after
    // reading it, since the length does not count its own field.
    const uint64_t sectionLength = psb_ ? in_.readU64() : in_.readU32();
    const uint64_t sectionStart = in_.position();
    // A length past the file leaves an end the merged image cannot be found at.
    layerSectionEnd_ = sectionLength > in_.remaining() ? in_.size() + 1 : sectionStart + sectionLength;

    doc_ = std::make_shared<Document>(width_, height_, tileSize_, uint8_t(0), CanvasShape::Rectangle);
    doc_->layers->setTilePaging(false);
    doc_->backgroundColour = background_;

    int built = 0;
    if (sectionLength > 0) {
        // The length of the inner layer block is read just to get past it; its value is not used.
        if (psb_)
            in_.readU64();
        else
            in_.readU32();
        // The format allows a negative count, whose sign is a flag and not part of the number: FF
        // FD is -3 and means three layers. Widening to int first keeps std::abs defined for
        // -32768, which the limit below then rejects.
        const int count = std::abs(int(int16_t(in_.readU16())));
        if (in_.ok() && count >= 1 && count <= kMaxLayers) {
            readLayerRecords(count);
            locateChannelData();
            built = buildLayers();
            report_.layersInFile = count;
            report_.layersRead = built;
            // Also set when no layer could be built and the merged image is used instead, so a
            // returned document may come with this flag.
            report_.layersDamaged = built < count;
        }
    }
    // The merged image is a fallback for when no layer was built. If even one was, the layers are
    // kept and the merged image is not read.
    if (built == 0 && !readMergedImage()) {
        report_.refusal = Refusal::Damaged;
        return nullptr;
    }
    doc_->filePath = QByteArray::fromStdString(path_);
    // Cleared last, so that nothing done while filling the document leaves a newly opened file
    // marked as edited.
    doc_->modified = false;
    return std::move(doc_);
}

// Checks the header and fills the report in an order that matters: the version, depth, mode and
// size are stored before the mode, depth and size tests, so a refusal for one of those still tells
// the caller what the file holds.
bool ReadJob::readHeader() {
    char signature[4];
    in_.readKey(signature);
    const uint16_t version = in_.readU16();
    in_.skip(6);
    channels_ = in_.readU16();
    const uint32_t height = in_.readU32();
    const uint32_t width = in_.readU32();
    const uint16_t depth = in_.readU16();
    const uint16_t mode = in_.readU16();
    using Refusal = PsdReadReport::Refusal;
    if (!keyIs(signature, "8BPS") || (version != 1 && version != 2) || !in_.ok()) {
        report_.refusal = Refusal::NotPsd;
        return false;
    }
    report_.version = version;
    report_.depth = depth;
    report_.colourMode = mode;
    report_.width = width;
    report_.height = height;
    // 3 is the format's RGB mode. The later steps take channels 0, 1 and 2 as red, green and blue.
    if (mode != 3) {
        report_.refusal = Refusal::ColourMode;
        return false;
    }
    if (depth != 8) {
        report_.refusal = Refusal::Depth;
        return false;
    }
    psb_ = version == 2;
    // The sizes are compared while still unsigned, so a value too large for int32_t is refused
    // here and never reaches the casts below.
    const uint32_t limit = uint32_t(psb_ ? kMaxPsbSide : kMaxPsdSide);
    if (width == 0 || height == 0 || width > limit || height > limit) {
        report_.refusal = Refusal::CanvasSize;
        return false;
    }
    width_ = int32_t(width);
    height_ = int32_t(height);
    return true;
}

// Leaves the cursor at the start of the layer section, taking just the background colour and the
// presence of layer comps from the resources on the way.
bool ReadJob::readResources() {
    in_.skip(in_.readU32()); // colour mode data
    const uint64_t length = in_.readU32();
    const uint64_t end = in_.position() + length;
    // The smallest block is 12 bytes: signature 4, id 2, empty name with padding 2, size 4.
    // Testing end > position first matters because the unsigned difference would wrap if a block
    // ran past the end.
    while (in_.ok() && end > in_.position() && end - in_.position() >= 12) {
        char signature[4];
        in_.readKey(signature);
        // A foreign signature ends the scan without failing the read; the seek to end below still
        // finds the next section.
        if (!keyIs(signature, "8BIM"))
            break;
        const uint16_t id = in_.readU16();
        const uint8_t nameLength = in_.readU8();
        // The length byte and the name together take an even number of bytes. An empty name skips
        // 1 more byte, 2 in total; a name of 5 skips 5, 6 in total.
        in_.skip(uint64_t(nameLength) + ((nameLength + 1) & 1));
        const uint32_t size = in_.readU32();
        if (id == 1065)
            report_.unshown |= PsdLayerComps;
        if (id == 1010 && size >= 10 && in_.remaining() >= 10) {
            // A separate reader takes the colour, so in_ still stands at the start of the data and
            // the skip below covers the block exactly once.
            BeReader colour(in_.data() + in_.position(), 10);
            colour.readU16();
            const float r = colour.readU16() / 65535.0f;
            const float g = colour.readU16() / 65535.0f;
            const float b = colour.readU16() / 65535.0f;
            background_ = Colour{r, g, b, 1.0f};
        }
        // Block data is padded to an even length: a size of 5 moves on by 6.
        in_.skip(uint64_t(size) + (size & 1));
    }
    // The stated section length decides where to go on, whatever the loop consumed.
    in_.seek(end);
    return in_.ok();
}

// Fills records_ in file order. After the last record the cursor must stand exactly at the first
// channel's data, since locateChannelData counts from there. A failed reader ends the loop early.
void ReadJob::readLayerRecords(int count) {
    for (int k = 0; k < count && in_.ok(); ++k) {
        PsdLayerRecord record;
        record.top = int32_t(in_.readU32());
        record.left = int32_t(in_.readU32());
        record.bottom = int32_t(in_.readU32());
        record.right = int32_t(in_.readU32());
        const uint16_t channelCount = in_.readU16();
        if (channelCount > kMaxChannels) {
            // Failing the reader, and not just leaving the loop, is what stops buildLayers from
            // building the records already read, whose channel positions would be wrong.
            in_.fail();
            break;
        }
        record.channels.resize(channelCount);
        for (PsdLayerRecord::Channel& channel : record.channels) {
            // Ids are signed: 0, 1 and 2 are the colours, -1 is alpha and -2 the mask.
            channel.id = int16_t(in_.readU16());
            // Just the length is here; the data of the channels follows after the last record of
            // the file.
            channel.length = psb_ ? in_.readU64() : in_.readU32();
        }
        in_.skip(4);
        char key[4];
        in_.readKey(key);
        record.blendMode = psdBlendModeForKey(key);
        // An unknown key has already become Normal above, so the flag is the sole trace of the
        // difference.
        if (!psdKeyKnown(key))
            record.unshown |= PsdBlendModes;
        record.opacity = in_.readU8() / 255.0f;
        record.clipping = in_.readU8();
        // Bit 2 means hidden, so the test is inverted: flags of 2 hide the layer, flags of 8 leave
        // it visible.
        record.visible = (in_.readU8() & 2) == 0;
        in_.skip(1);
        const uint64_t extraLength = in_.readU32();
        // Taken before the inner parts are read. The seek to it at the end of the loop lines up
        // the next record even if those parts do not fill the stated length.
        const uint64_t extraEnd = in_.position() + extraLength;
        const uint64_t maskLength = in_.readU32();
        const uint64_t maskStart = in_.position();
        // 18 bytes are the rectangle (16), the default colour and the flags. A shorter block
        // leaves the record without a mask.
        if (maskLength >= 18) {
            record.hasMask = true;
            record.maskTop = int32_t(in_.readU32());
            record.maskLeft = int32_t(in_.readU32());
            record.maskBottom = int32_t(in_.readU32());
            record.maskRight = int32_t(in_.readU32());
            // The default colour becomes pure black or white: 200 gives 255 and 100 gives 0.
            record.maskDefault = in_.readU8() >= 128 ? 255 : 0;
            const uint8_t flags = in_.readU8();
            record.maskDisabled = (flags & 2) != 0;
            // With both a user and a vector mask, the flags, default colour and rectangle of
            // their combination come next; the mask parameters follow them. They are read
            // inside the mask block only: a short block leaves the defaults.
            BeReader block(in_.data() + std::min(in_.position(), in_.size()),
                           std::min(maskStart + maskLength, in_.size()) -
                               std::min(in_.position(), in_.size()));
            // The 18 bytes already read and another 18 for the combination make 36, the least
            // length that can hold both.
            if (maskLength >= 36)
                block.skip(18);
            // Mask parameters: densities and feathers of the user and the vector mask. A
            // feather would blur the mask, which is not done here.
            if (flags & 16) {
                // A bit for each value tells whether it is present, and present values follow each
                // other without gaps, so they must be read in this order. Parameters of 3 mean one
                // density byte and then an 8-byte feather.
                const uint8_t parameters = block.readU8();
                auto feather = [&] {
                    // The feather is a big-endian double. Its bits are read as an integer and
                    // copied, since a pointer cast would break the aliasing rules.
                    const uint64_t bits = block.readU64();
                    double pixels;
                    std::memcpy(&pixels, &bits, sizeof pixels);
                    if (block.ok() && pixels > 0.0)
                        record.unshown |= PsdMaskFeather;
                };
                // Read into a local first, so that a block too short to hold the density does not
                // replace the record's default.
                uint8_t density = 255;
                if (parameters & 1)
                    density = block.readU8();
                if (block.ok())
                    record.maskDensity = density;
                if (parameters & 2)
                    feather();
                if (parameters & 4)
                    block.skip(1);
                if (parameters & 8)
                    feather();
            }
        }
        // Goes to the stated end of the mask block, because the parameters were read with another
        // reader and padding may follow.
        in_.seek(maskStart + maskLength);
        in_.skip(in_.readU32()); // blending ranges
        const uint8_t nameLength = in_.readU8();
        // These bytes are kept as they stand; a "luni" block further on replaces them with a
        // proper UTF-8 name.
        if (const uint8_t* name = in_.take(nameLength))
            record.name.assign(reinterpret_cast<const char*>(name), nameLength);
        // The length byte and name are padded to a multiple of 4. A name of 5 takes 6 bytes and
        // skips 2; a name of 3 takes 4 and skips none.
        in_.skip((4 - (uint64_t(nameLength) + 1) % 4) % 4);
        readAdditionalInfo(record, extraEnd);
        in_.seek(extraEnd);
        records_.push_back(std::move(record));
    }
}

// Reads the tagged blocks up to extraEnd, each adding to the record. Blocks may come in any order,
// so no branch may count on another having run.
void ReadJob::readAdditionalInfo(PsdLayerRecord& record, uint64_t extraEnd) {
    // Signature, key and a 4-byte length are the 12 bytes a block needs at least.
    while (in_.ok() && extraEnd > in_.position() && extraEnd - in_.position() >= 12) {
        char signature[4], key[4];
        in_.readKey(signature);
        in_.readKey(key);
        const uint64_t length = psb_ && hasLongLength(key) ? in_.readU64() : in_.readU32();
        const uint64_t start = in_.position();
        // The length is compared with the bytes left and not added to start, since a huge length
        // would wrap the sum. data below may be read just when this holds.
        const bool inFile = in_.ok() && length <= in_.size() - start;
        const uint8_t* data = in_.data() + start;
        if (keyIs(signature, "8BIM") && inFile) {
            if (keyIs(key, "luni") && length >= 4) {
                // The count comes from the file, so it is capped by what the block can hold: a
                // length of 10 leaves room for 3 units whatever the count says.
                const uint64_t count = std::min<uint64_t>(beI32(data) & 0xffffffffu, (length - 4) / 2);
                std::string name = psdUtf16ToUtf8(data + 4, count);
                // An empty Unicode name leaves the name from the record in place.
                if (!name.empty())
                    record.name = std::move(name);
            }
            if (keyIs(key, "TySh")) {
                PsdTextInfo text = PsdReader::readTypeToolInfo(data, length);
                if (text.found)
                    record.text = std::move(text);
            }
            // A layer may carry both "brit" and "CgEd". Skipping "brit" once brightness and
            // contrast are held, while "CgEd" may still overwrite it, makes "CgEd" win in either
            // order.
            const bool brightnessHeld =
                record.isAdjustment && record.adjustment.type == AdjustmentType::BrightnessContrast;
            if (!(keyIs(key, "brit") && brightnessHeld)) {
                // A fresh object for each block, so values of an earlier adjustment do not mix
                // into this one.
                AdjustmentData adjustment;
                if (PsdReader::readAdjustmentInfo(key, data, uint32_t(std::min<uint64_t>(length, UINT32_MAX)),
                                                  adjustment)) {
                    record.isAdjustment = true;
                    record.adjustment = std::move(adjustment);
                }
            }
            record.unshown |= unshownContentOf(key, data, length);
            if ((keyIs(key, "lsct") || keyIs(key, "lsdk")) && length > 3) {
                // A reader of its own keeps these reads inside the block and leaves in_ alone.
                BeReader block(data, length);
                const uint32_t type = block.readU32();
                // 1 is an open folder, 2 a closed one, 3 the divider at a group's end; larger
                // values leave the record's type as it was.
                if (type <= 3)
                    record.sectionType = type;
                // 12 bytes are needed for the type, a signature and the blend key.
                if (length > 11) {
                    char blendSignature[4], blendKey[4];
                    block.readKey(blendSignature);
                    block.readKey(blendKey);
                    if (keyIs(blendSignature, "8BIM")) {
                        record.hasSectionBlend = true;
                        // Pass-through has no row in the blend table, so it is kept as a flag of
                        // its own.
                        record.sectionPassThrough = keyIs(blendKey, "pass");
                        if (!record.sectionPassThrough)
                            record.sectionBlend = psdBlendModeForKey(blendKey);
                    }
                }
            }
        }
        // The padding byte counts as well. When inFile holds, length is at most the file size, so
        // adding 1 cannot overflow.
        if (!inFile || length + (length & 1) > in_.size() - start) {
            in_.fail();
            break;
        }
        // Counted from the block's start, so it does not matter which of the branches above read
        // the data.
        in_.seek(start + length + (length & 1));
    }
}

// Channel data lies end to end in record and channel order, so each start is the sum of the
// lengths before it. With records ending at 1000 and lengths 50 and 70, the channels start at 1000
// and 1050 and the next layer at 1120.
void ReadJob::locateChannelData() {
    uint64_t at = in_.position();
    for (PsdLayerRecord& record : records_) {
        for (PsdLayerRecord::Channel& channel : record.channels) {
            channel.start = at;
            // The sum sticks at the maximum instead of wrapping. A wrapped start would point back
            // into the file and decode unrelated bytes; this one fails when it is sought.
            at = channel.length > UINT64_MAX - at ? UINT64_MAX : at + channel.length;
        }
    }
    planes_.resize(records_.size());
}

// Decodes and builds layers by ascending index and returns how many were built. It stops at the
// first damaged layer, so the document holds an unbroken run from the first record on.
int ReadJob::buildLayers() {
    int built = 0;
    for (int i = 0; i < int(records_.size()); ++i) {
        if (!in_.ok())
            break;
        // A batch takes at least layer i, so decodedEnd_ is past i afterwards and its planes are
        // ready.
        if (i >= decodedEnd_)
            decodeChannelBatch(i);
        // Past the break only what was read whole is kept: a layer of zeros where the file
        // ran out would pass for the painter's own.
        if (i >= firstDamaged_)
            break;
        buildLayer(i);
        // Frees the planes at once, so decoded data does not pile up across batches.
        planes_[size_t(i)] = ChannelPlanes{};
        ++built;
    }
    if (built > 0) {
        LayerStack& stack = *doc_->layers;
        // Done after the last layer is in, because a stop at a damaged layer can leave a group's
        // divider without its folder.
        stack.repairGroupMarkers();
        // The ordinary layer with the highest index becomes active. If there is none, the active
        // index is left alone.
        for (int32_t i = stack.count() - 1; i >= 0; --i) {
            if (stack.layerAt(i)->isOrdinary()) {
                stack.setActiveIndex(i);
                break;
            }
        }
    }
    return built;
}

// Works in three steps: picks layers until the byte budget is reached, decodes their channels in
// parallel, then hands the results to planes_ on the calling thread.
void ReadJob::decodeChannelBatch(int first) {
    struct Task {
        int layer;
        int channel;
    };
    std::vector<Task> tasks;
    int64_t bytes = 0;
    int end = first;
    for (; end < int(records_.size()); ++end) {
        const PsdLayerRecord& record = records_[size_t(end)];
        // The budget counts the clipped windows, since just those bytes are kept. A 100 x 100
        // window with four colour and alpha channels adds 40000 bytes.
        const int64_t layerArea = layerWindow(record).area(), maskArea = maskWindow(record).area();
        int64_t area = 0;
        for (const PsdLayerRecord::Channel& channel : record.channels)
            area += channel.id == -2 ? maskArea : layerArea;
        // The end > first test lets the first layer in whatever its size; without it a layer over
        // the budget would never be decoded and decodedEnd_ would not advance.
        if (end > first && bytes + area > kBatchBytes)
            break;
        bytes += area;
        for (int c = 0; c < int(record.channels.size()); ++c)
            tasks.push_back(Task{end, c});
    }
    decodedEnd_ = end;

    std::vector<PixelBytes> decoded(tasks.size());
    // Bytes and not vector<bool>, whose elements share storage: workers setting neighbouring flags
    // at once would race.
    std::vector<uint8_t> failed(tasks.size(), 0);
    parallel::forEachIndex(int64_t(tasks.size()), 0, 1, [&](int64_t t) {
        const PsdLayerRecord& record = records_[size_t(tasks[size_t(t)].layer)];
        const PsdLayerRecord::Channel& channel = record.channels[size_t(tasks[size_t(t)].channel)];
        const bool isMask = channel.id == -2;
        const bool hasRect = isMask ? record.hasMaskRect() : record.hasPixelRect();
        const int64_t left = isMask ? record.maskLeft : record.left;
        const int64_t top = isMask ? record.maskTop : record.top;
        const CanvasWindow c = isMask ? maskWindow(record) : layerWindow(record);
        // Without a usable rectangle the channel is read as 0 x 0. With one, the side limit makes
        // the conversion to int exact.
        const int w = hasRect ? int(isMask ? record.maskWidth() : record.width()) : 0;
        const int h = hasRect ? int(isMask ? record.maskHeight() : record.height()) : 0;
        // Each task has its own cursor over the shared bytes, so workers do not disturb each other
        // and a damaged channel does not fail in_.
        BeReader cursor(in_.data(), in_.size());
        // A start past the file, even the sticking maximum, becomes size + 1, where the seek fails
        // and the channel is marked damaged.
        cursor.seek(std::min<uint64_t>(channel.start, in_.size() + 1));
        if (cursor.ok())
            cursor.readChannel(w, h, channel.length, ChannelWindow{c.x - left, c.y - top, c.width, c.height},
                               decoded[size_t(t)], psb_);
        if (!cursor.ok())
            failed[size_t(t)] = 1;
    });
    // The lowest damaged layer is worked out after the workers are done, so firstDamaged_ needs no
    // lock.
    for (size_t t = 0; t < tasks.size(); ++t)
        if (failed[t])
            firstDamaged_ = std::min(firstDamaged_, tasks[t].layer);

    for (size_t t = 0; t < tasks.size(); ++t) {
        const PsdLayerRecord& record = records_[size_t(tasks[t].layer)];
        ChannelPlanes& planes = planes_[size_t(tasks[t].layer)];
        // Channels with other ids are decoded but dropped here. If an id occurs twice in a layer,
        // the later channel wins.
        switch (record.channels[size_t(tasks[t].channel)].id) {
        case 0:
            planes.red = std::move(decoded[t]);
            break;
        case 1:
            planes.green = std::move(decoded[t]);
            break;
        case 2:
            planes.blue = std::move(decoded[t]);
            break;
        case -1:
            planes.alpha = std::move(decoded[t]);
            // Set even if the plane came out empty; writePixels then leaves the layer without
            // pixels instead of opaque.
            planes.hasAlpha = true;
            break;
        case -2:
            planes.mask = std::move(decoded[t]);
            planes.hasMask = record.hasMaskRect();
            break;
        default:
            break;
        }
    }
}

// Carries one record over to the document. Divider settings must come after the common ones, since
// they replace the name, visibility, opacity and blend mode just set.
void ReadJob::buildLayer(int index) {
    const PsdLayerRecord& record = records_[size_t(index)];
    const ChannelPlanes& planes = planes_[size_t(index)];
    LayerStack& stack = *doc_->layers;
    // A new document already has a layer, which the first record fills; adding one for it too
    // would leave an extra layer at index 0.
    LayerPtr layer = index == 0 ? stack.layerAt(0) : stack.addLayer(record.name);
    layer->name = record.name;
    layer->opacity = std::clamp(record.opacity, 0.0f, 1.0f);
    layer->blendMode = record.blendMode;
    layer->visible = record.visible;
    layer->clipped = record.clipping == 1;
    report_.unshown |= record.unshown;
    const bool groupEnd = record.sectionType == 3;
    if (groupEnd) {
        layer->kind = LayerKind::GroupEnd;
        // The file's name for the divider is replaced by this marker, and its visibility, opacity
        // and blend mode are reset, so odd values in the file have no effect on the group.
        layer->name = "</group>";
        layer->visible = true;
        layer->opacity = 1.0f;
        layer->blendMode = BlendMode::Normal;
    } else if (record.sectionType == 1 || record.sectionType == 2) {
        layer->kind = LayerKind::GroupFolder;
        layer->groupOpen = record.sectionType == 1;
        // A folder without a blend key of its own passes through. One with "mul " becomes Multiply
        // and does not pass through.
        layer->passThrough = !record.hasSectionBlend || record.sectionPassThrough;
        layer->blendMode = layer->passThrough ? BlendMode::Normal : record.sectionBlend;
    }
    // An adjustment layer gets no pixels, though its mask is still written below.
    if (!record.isAdjustment)
        writePixels(*layer, record, planes);
    if (!groupEnd && record.hasMask)
        writeMask(*layer, record, planes);
    if (record.isAdjustment && !groupEnd)
        layer->adjustment = record.adjustment;
    // The text settings are added next to the pixels written above. A value the file did not give
    // keeps the default from TextSettings.
    if (record.text.found && !groupEnd) {
        TextSettings text;
        text.text = record.text.text;
        text.x = float(record.text.tx);
        text.y = float(record.text.ty);
        if (!record.text.fontName.empty())
            text.fontFamily = record.text.fontName;
        if (record.text.size > 0.0f)
            text.size = record.text.size;
        if (record.text.hasColour)
            text.colour = Colour{record.text.red, record.text.green, record.text.blue, 1.0f};
        layer->text = std::move(text);
        layer->isText = true;
    }
}

// Writes the decoded planes into the layer's tiles. A missing red plane leaves the layer empty,
// while a missing green or blue one reads as 0.
void ReadJob::writePixels(Layer& layer, const PsdLayerRecord& record, const ChannelPlanes& planes) {
    const CanvasWindow c = layerWindow(record);
    const size_t area = size_t(c.area());
    // An alpha channel whose data could not be read hides the whole layer, as its zero bytes would.
    if (area == 0 || planes.red.size() != area || (planes.hasAlpha && planes.alpha.size() != area))
        return;
    const uint8_t* red = planes.red.data();
    const uint8_t* green = planes.green.size() == area ? planes.green.data() : nullptr;
    const uint8_t* blue = planes.blue.size() == area ? planes.blue.data() : nullptr;
    const uint8_t* alpha = planes.hasAlpha ? planes.alpha.data() : nullptr;
    // The alpha plane and its place on the canvas go in with the context; writeRegionFromPsd puts
    // the tile pieces to fill into context.jobs.
    RegionWriteContext context;
    context.coverage = alpha;
    context.coverageX = int32_t(c.x);
    context.coverageY = int32_t(c.y);
    context.coverageStride = c.width;
    layer.pixels->writeRegionFromPsd(width_, height_, int32_t(c.x), int32_t(c.y), int32_t(c.width),
                                     int32_t(c.height), context);
    const int64_t s = layer.pixels->tileSize();
    // Workers write without a lock, so no two jobs may share pixels.
    parallel::forEachIndex(int64_t(context.jobs.size()), 0, 1, [&](int64_t j) {
        const RegionTileJob& job = context.jobs[size_t(j)];
        for (int64_t y = job.y0; y < job.y1; ++y) {
            // Canvas position to byte offset inside the tile. With s = 512, tile (1, 1), y = 600
            // and x0 = 520, this is row 88 and column 8, so (88 * 512 + 8) * 4 = 180256.
            uint8_t* dst = job.pixels + ((y - job.ty * s) * s + (job.x0 - job.tx * s)) * 4;
            // The planes start at the window's corner and not the canvas's, hence the subtraction
            // of c.x and c.y.
            const size_t row = size_t(y - c.y) * size_t(c.width) + size_t(job.x0 - c.x);
            for (int64_t x = 0; x < job.x1 - job.x0; ++x, dst += 4) {
                const uint8_t a = alpha ? alpha[row + size_t(x)] : 255;
                // Fully transparent pixels keep what the tile holds, so colours hidden under zero
                // alpha are not brought in.
                if (a == 0)
                    continue;
                dst[0] = red[row + size_t(x)];
                dst[1] = green ? green[row + size_t(x)] : 0;
                dst[2] = blue ? blue[row + size_t(x)] : 0;
                dst[3] = a;
            }
        }
    });
    // Run after the parallel loop, when the pixels are complete.
    for (RegionTileJob& job : context.jobs)
        job.tile->recordWrite();
}

// The mask variant of the region write: grey bytes become opaque grey pixels, with no
// coverage test. Outside its rectangle the mask is the file's default colour: white leaves
// positions without a tile (which reveal fully), black covers the canvas with hiding tiles.
void ReadJob::writeMask(Layer& layer, const PsdLayerRecord& record, const ChannelPlanes& planes) {
    const CanvasWindow c = maskWindow(record);
    const size_t area = size_t(c.area());
    const bool plane = area > 0 && planes.hasMask && planes.mask.size() == area;
    // With no usable plane and a white default, the mask would hide nothing, so none is made.
    if (!plane && record.maskDefault == 255)
        return;
    if (!layer.mask)
        layer.ensureMask();
    layer.editMask = false;
    if (record.maskDisabled)
        layer.maskEnabled = false;
    // Density d hides d / 255 of what the mask's grey would: every byte moves towards white.
    std::array<uint8_t, 256> grey;
    // The 127 rounds to nearest. Density 255 gives each grey back unchanged, density 0 gives 255
    // throughout, and density 128 turns black into 127.
    for (int m = 0; m < 256; ++m)
        grey[size_t(m)] = uint8_t(255 - ((255 - m) * record.maskDensity + 127) / 255);
    // The default colour goes through the same table, so the density applies outside the rectangle
    // as well.
    const uint8_t outside = grey[record.maskDefault];
    // A mask that hides outside its rectangle hides the whole canvas there; a position without
    // a tile would reveal.
    if (outside != 255) {
        const float g = outside / 255.0f;
        layer.mask->fill(Colour{g, g, g, 1.0f}, false);
    }
    // Without a plane the fill above is the whole mask.
    if (!plane)
        return;
    RegionWriteContext context;
    layer.mask->writeRegionFromPsd(width_, height_, int32_t(c.x), int32_t(c.y), int32_t(c.width),
                                   int32_t(c.height), context);
    const int64_t s = layer.mask->tileSize();
    const uint8_t* mask = planes.mask.data();
    parallel::forEachIndex(int64_t(context.jobs.size()), 0, 1, [&](int64_t j) {
        const RegionTileJob& job = context.jobs[size_t(j)];
        // The whole tile is first set to the outside grey, because the rectangle may cover just
        // part of it. The rectangle is then written over that, and its alpha is already 255.
        for (int64_t i = 0; i < s * s; ++i) {
            uint8_t* px = job.pixels + i * 4;
            px[0] = px[1] = px[2] = outside;
            px[3] = 255;
        }
        for (int64_t y = job.y0; y < job.y1; ++y) {
            uint8_t* dst = job.pixels + ((y - job.ty * s) * s + (job.x0 - job.tx * s)) * 4;
            const uint8_t* src = mask + size_t(y - c.y) * size_t(c.width) + size_t(job.x0 - c.x);
            for (int64_t x = 0; x < job.x1 - job.x0; ++x, dst += 4)
                dst[0] = dst[1] = dst[2] = grey[src[x]];
        }
    });
    for (RegionTileJob& job : context.jobs)
        job.tile->recordWrite();
}

// Fills the document's first layer from the merged image, plane by plane. A false return may leave
// some tiles written; run then drops the whole document.
bool ReadJob::readMergedImage() {
    in_.seek(layerSectionEnd_);
    const uint16_t compression = in_.readU16();
    // Planes past the fourth are not read into the layer.
    const int planes = std::min<int>(channels_, 4);
    // 0 is raw and 1 is PackBits; other codings are refused.
    if ((compression != 0 && compression != 1) || planes == 0)
        return false;
    const uint64_t w = uint64_t(width_), h = uint64_t(height_);
    if (compression == 1) {
        in_.skip(h * uint64_t(planes) * (psb_ ? 4 : 2));
        // Every row takes at least two bytes per 128 pixels: a file too short for that cannot
        // hold the image, and is refused before any tile is made for it.
        if (!in_.ok() || in_.remaining() / ((w + 127) / 128 * 2) < h * uint64_t(planes))
            return false;
    } else if (in_.remaining() / w / h < uint64_t(planes)) {
        return false;
    }

    LayerPtr layer = doc_->layers->layerAt(0);
    layer->name = "Background";
    TiledCanvas& canvas = *layer->pixels;
    const int64_t s = canvas.tileSize();
    const int64_t columns = (int64_t(w) + s - 1) / s;
    std::vector<std::shared_ptr<Tile>> written;
    std::vector<uint8_t*> band(size_t(columns), nullptr);
    std::vector<uint8_t> decodedRow;
    for (int p = 0; p < planes; ++p) {
        // Which bytes of a pixel this plane fills.
        int targets[3] = {p, -1, -1};
        // A lone plane goes to red, green and blue alike, which gives grey.
        if (planes == 1)
            targets[1] = 1, targets[2] = 2;
        else if (planes == 2 && p == 0)
            targets[1] = 2;
        // Starts at -1 for each plane, so the first row always fetches its tiles again and band
        // does not point at the last band of the plane before.
        int64_t bandRow = -1;
        for (uint64_t y = 0; y < h; ++y) {
            const uint8_t* row = nullptr;
            if (compression == 1) {
                if (!in_.readPackBitsRow(decodedRow, w))
                    return false;
                row = decodedRow.data();
            } else {
                row = in_.take(w);
            }
            // Tiles are looked up once per band of s rows instead of for each pixel; with s = 512
            // the second lookup comes at y = 512.
            if (int64_t(y) / s != bandRow) {
                bandRow = int64_t(y) / s;
                for (int64_t tx = 0; tx < columns; ++tx) {
                    std::shared_ptr<Tile> tile = canvas.tileAt(int32_t(tx), int32_t(bandRow));
                    band[size_t(tx)] = tile->pixelsForWrite();
                    // Later planes visit the same tiles, so collecting them in the first pass
                    // lists each one once.
                    if (p == 0)
                        written.push_back(std::move(tile));
                }
            }
            const int64_t ty = int64_t(y) - bandRow * s;
            for (uint64_t x = 0; x < w; ++x) {
                // Column x lies in tile x / s at column x % s: with s = 512, x = 1000 is column
                // 488 of tile 1.
                uint8_t* px = band[size_t(int64_t(x) / s)] + (ty * s + int64_t(x) % s) * 4;
                for (int target : targets)
                    if (target >= 0)
                        px[target] = row[x];
                // With fewer than four planes there is no alpha, so the first pass makes the
                // pixels opaque.
                if (p == 0 && planes < 4)
                    px[3] = 255;
            }
        }
    }
    for (const std::shared_ptr<Tile>& tile : written)
        tile->recordWrite();
    return true;
}

} // namespace

// False for empty, reversed and oversized rectangles. The windows and the int conversions in
// decodeChannelBatch both rely on this test.
bool PsdLayerRecord::hasPixelRect() const {
    return width() >= 1 && width() <= kMaxLayerSide && height() >= 1 && height() <= kMaxLayerSide;
}

bool PsdLayerRecord::hasMaskRect() const {
    return maskWidth() >= 1 && maskWidth() <= kMaxLayerSide && maskHeight() >= 1 &&
           maskHeight() <= kMaxLayerSide;
}

// Used in both directions, by key and by mode, and the first matching row wins. Keys are padded
// with spaces to four characters because keyIs compares four bytes.
const std::array<PsdBlendKey, 24>& psdBlendKeys() {
    static const std::array<PsdBlendKey, 24> table{{
        {BlendMode::Normal, "norm"},     {BlendMode::Darken, "dark"},      {BlendMode::Multiply, "mul "},
        {BlendMode::ColorBurn, "idiv"},  {BlendMode::LinearBurn, "lbrn"},  {BlendMode::Lighten, "lite"},
        {BlendMode::Screen, "scrn"},     {BlendMode::ColorDodge, "div "},  {BlendMode::LinearDodge, "lddg"},
        {BlendMode::Overlay, "over"},    {BlendMode::SoftLight, "sLit"},   {BlendMode::HardLight, "hLit"},
        {BlendMode::VividLight, "vLit"}, {BlendMode::LinearLight, "lLit"}, {BlendMode::PinLight, "pLit"},
        {BlendMode::HardMix, "hMix"},    {BlendMode::Difference, "diff"},  {BlendMode::Exclusion, "smud"},
        {BlendMode::Subtract, "fsub"},   {BlendMode::Divide, "fdiv"},      {BlendMode::Hue, "hue "},
        {BlendMode::Saturation, "sat "}, {BlendMode::Color, "colr"},       {BlendMode::Luminosity, "lum "},
    }};
    return table;
}

// "pass" and unknown keys both give Normal; use psdKeyKnown to tell them apart.
BlendMode psdBlendModeForKey(const char key[4]) {
    for (const PsdBlendKey& row : psdBlendKeys())
        if (keyIs(key, row.key))
            return row.mode;
    return BlendMode::Normal;
}

// Null for a mode without a row, so callers must check before using the key.
const char* psdKeyForBlendMode(BlendMode mode) {
    for (const PsdBlendKey& row : psdBlendKeys())
        if (row.mode == mode)
            return row.key;
    return nullptr;
}

// count is in 16-bit units, and the caller must make sure that 2 * count bytes can be read.
std::string psdUtf16ToUtf8(const uint8_t* data, uint64_t count) {
    std::u16string units(size_t(count), u'\0');
    for (uint64_t i = 0; i < count; ++i)
        units[size_t(i)] = char16_t((data[2 * i] << 8) | data[2 * i + 1]);
    return QString::fromUtf16(units.data(), qsizetype(units.size())).toUtf8().toStdString();
}

std::shared_ptr<Document> PsdReader::read(const std::string& path, PsdReadReport* report) {
    PsdReadReport local;
    PsdReadReport& r = report ? *report : local;
    // Reset first, so a report used before carries nothing over from the earlier read.
    r = PsdReadReport{};
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        r.refusal = PsdReadReport::Refusal::CannotRead;
        return nullptr;
    }
    if (file.size() <= 0) {
        r.refusal = PsdReadReport::Refusal::Damaged;
        return nullptr;
    }
    const qint64 size = file.size();
    // The mapping lasts as long as file, which closes on return, so the document must not keep
    // pointers into these bytes. If mapping fails, the file is read into memory instead.
    if (const uchar* mapped = file.map(0, size))
        return readBytes(mapped, uint64_t(size), path, AppSettings::instance().tileSize(), &r);
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        r.refusal = PsdReadReport::Refusal::OutOfMemory;
        return nullptr;
    }
    // A short read is reported as unreadable; parsing the part that arrived would blame the file
    // for being damaged.
    if (bytes.size() != size) {
        r.refusal = PsdReadReport::Refusal::CannotRead;
        return nullptr;
    }
    return readBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), uint64_t(size), path,
                     AppSettings::instance().tileSize(), &r);
}

// The entry point for bytes already in memory. It resets the report again, which does no harm
// after read, and needs data to stay in place just during the call.
std::shared_ptr<Document> PsdReader::readBytes(const uint8_t* data, uint64_t size, const std::string& path,
                                               int tileSize, PsdReadReport* report) {
    PsdReadReport local;
    PsdReadReport& r = report ? *report : local;
    r = PsdReadReport{};
    // A file may ask for more than this machine can hold (a layer plane, a tile, the canvas):
    // that fails the read, never the program.
    try {
        std::shared_ptr<Document> doc = ReadJob(data, size, path, validTileSize(tileSize), r).run();
        // Done for a finished document alone, when the layers already carry the names from the
        // file.
        if (doc)
            doc->layers->continueDefaultNumbers();
        return doc;
    } catch (const std::bad_alloc&) {
        r.refusal = PsdReadReport::Refusal::OutOfMemory;
        // No document is returned, so there are no partly read layers to tell of. The header
        // values in the report stay.
        r.layersDamaged = false;
        return nullptr;
    }
}

// Looks for known markers in the block instead of parsing its structure. found is set once the
// text itself is located; font, size and colour are optional extras that keep their defaults when
// missing.
PsdTextInfo PsdReader::readTypeToolInfo(const uint8_t* data, uint64_t length) {
    PsdTextInfo info;
    // The position ends at byte 50: two doubles at 34 and 42, after a 2-byte version and four
    // other 8-byte doubles.
    if (length < 50)
        return info;
    auto beDouble = [&](uint64_t at) {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | data[at + uint64_t(i)];
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };
    info.tx = beDouble(34);
    info.ty = beDouble(42);

    const int64_t text = find(data, length, "Txt TEXT");
    // The marker is 8 bytes and the unit count 4, so the text itself starts 12 bytes after the
    // hit.
    if (text < 0 || uint64_t(text) + 12 > length)
        return info;
    const uint64_t count = uint32_t(beI32(data + text + 8));
    std::u16string units;
    // Both the stated count and the end of the block limit the loop, so a count that is too large
    // just ends the text early.
    for (uint64_t at = uint64_t(text) + 12; at + 2 <= length && units.size() < count; at += 2) {
        const char16_t unit = char16_t((data[at] << 8) | data[at + 1]);
        if (unit == 0)
            break;
        // Paragraphs end in a carriage return (13), which becomes a newline.
        units.push_back(unit == 13 ? u'\n' : unit);
    }
    info.text = QString::fromUtf16(units.data(), qsizetype(units.size())).toUtf8().toStdString();
    info.found = true;

    const int64_t fontSize = find(data, length, "/FontSize ");
    if (fontSize >= 0) {
        uint64_t at = uint64_t(fontSize) + 10;
        while (at < length && data[at] == ' ')
            ++at;
        QByteArray number;
        // strchr also matches the terminating zero of its string, so a zero byte must be ruled out
        // separately. The number is cut at 32 characters.
        while (at < length && number.size() < 32 && std::strchr("+-.0123456789Ee", data[at]) && data[at] != 0)
            number.append(char(data[at++]));
        bool ok = false;
        const float size = number.toFloat(&ok);
        if (ok)
            info.size = size;
    }

    const int64_t name = find(data, length, "/Name (");
    if (name >= 0) {
        const uint64_t from = uint64_t(name) + 7;
        uint64_t to = from;
        while (to < length && data[to] != ')')
            ++to;
        // The engine data stores strings as UTF-16 behind a byte-order mark.
        if (to - from >= 2 && data[from] == 0xFE && data[from + 1] == 0xFF)
            info.fontName = psdUtf16ToUtf8(data + from + 2, (to - from - 2) / 2);
        else
            info.fontName.assign(reinterpret_cast<const char*>(data + from), size_t(to - from));
    }

    const int64_t values = find(data, length, "/Values [");
    if (values >= 0) {
        uint64_t at = uint64_t(values) + 9;
        QByteArray list;
        while (at < length && data[at] != ']')
            list.append(char(data[at++]));
        float v[4];
        int n = 0;
        // simplified turns runs of spaces and line breaks into single spaces, so the split gives
        // no empty tokens between numbers.
        for (const QByteArray& token : list.simplified().split(' ')) {
            bool ok = false;
            const float f = token.toFloat(&ok);
            if (!ok || n == 4)
                break;
            v[n++] = f;
        }
        // Four values are alpha and then red, green, blue; three are the colours alone. From "1.0
        // 0.2 0.4 0.6" red is 0.2, green 0.4 and blue 0.6. Fewer than three set no colour.
        if (n == 4 || n == 3) {
            const int first = n == 4 ? 1 : 0;
            info.red = v[first];
            info.green = v[first + 1];
            info.blue = v[first + 2];
            info.hasColour = true;
        }
    }
    return info;
}

bool PsdReader::readAdjustmentInfo(const char key[4], const uint8_t* data, uint32_t length,
                                   AdjustmentData& out) {
    // Works on a copy, so out stays untouched when the key is not one of those below or the block
    // is too short.
    AdjustmentData a = out;
    if (keyIs(key, "brit") && length > 3) {
        a.type = AdjustmentType::BrightnessContrast;
        BrightnessContrastData& bc = a.brightnessContrast;
        bc.legacy = true;
        // Brightness runs to 250 here: 125 gives 0.5, the same scale as the legacy case of "CgEd"
        // below. Contrast runs to 100.
        bc.brightness = clampf(beI16(data) * 0.004f, -1.0f, 1.0f);
        bc.contrast = clampf(beI16(data + 2) / 100.0f, -1.0f, 1.0f);
    } else if (keyIs(key, "CgEd")) {
        a.type = AdjustmentType::BrightnessContrast;
        const int64_t legacyAt = find(data, length, "useLegacy");
        BrightnessContrastData& bc = a.brightnessContrast;
        // The value byte lies 13 bytes after the start of the key: 9 for "useLegacy" and 4 for
        // "bool". A zero there selects the newer scale.
        bc.legacy = !(patternAt(data, length, legacyAt + 9, "bool") && uint64_t(legacyAt) + 13 < length) ||
                    data[legacyAt + 13] != 0;
        const int32_t b = descriptorValue(data, length, "Brgh", "long", 4, 8);
        const int32_t c = descriptorValue(data, length, "Cntr", "long", 4, 8);
        // Must follow the legacy flag, which picks the scale: 75 gives 0.5 on the newer one and
        // 0.3 on the legacy one.
        bc.brightness = clampf(float(b) / (bc.legacy ? 250.0f : 150.0f), -1.0f, 1.0f);
        bc.contrast = clampf(float(c) / 100.0f, -1.0f, 1.0f);
    } else if (keyIs(key, "post") && length > 1) {
        a.type = AdjustmentType::Posterise;
        // Fewer than two levels would leave nothing to divide, so a stored 0 or 1 becomes 2.
        a.posteriseLevels = std::clamp<int32_t>(beI16(data), 2, 255);
    } else if (keyIs(key, "nvrt")) {
        a.type = AdjustmentType::Invert;
        a.invert.red = a.invert.green = a.invert.blue = true;
        a.invert.labA = a.invert.labB = a.invert.swapAB = false;
    } else if (keyIs(key, "thrs") && length > 1) {
        a.type = AdjustmentType::Threshold;
        // Levels of 0 to 255 become 0 to 1: 128 gives about 0.502.
        a.threshold.level = clampf(beI16(data) / 255.0f, 0.0f, 1.0f);
        a.threshold.blackFalloff = 0.0f;
    } else if (keyIs(key, "vibA")) {
        a.type = AdjustmentType::Vibrance;
        // The key has eight letters, so its type stands at 8 and its value at 12, where the
        // four-letter keys have 4 and 8.
        a.vibrance.vibrance =
            clampf(float(descriptorValue(data, length, "vibrance", "long", 8, 12)), -100.0f, 100.0f);
        a.vibrance.saturation =
            clampf(float(descriptorValue(data, length, "Strt", "long", 4, 8)), -100.0f, 100.0f);
    } else {
        return false;
    }
    out = std::move(a);
    return true;
}

} // namespace vesk
