/*
 * Walks the bytes of a PSD file and writes a plain text report of its structure, without decoding
 * any pixels. Report::run goes through the sections in file order with one shared cursor: header,
 * colour mode data, image resources, layer and mask information, merged image. Each section's end
 * is worked out from its stored length, and the cursor is set to that end afterwards, so a part
 * that cannot be parsed does not shift the parts after it. Problems are written into the report as
 * lines starting with "!!" rather than returned as errors, and text gathered before a stop is
 * kept.
 */
#include "io/psd_inspector.h"

#include "io/be_reader.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace vesk {

namespace {

// A four-character key and its label. Keys are compared over exactly four bytes, so each one must
// have four characters; shorter ones carry a trailing space, as in "mul ".
struct KeyName {
    const char* key;
    const char* name;
};

const KeyName kBlendNames[] = {
    {"norm", "Normal"},
    {"diss", "Dissolve"},
    {"dark", "Darken"},
    {"mul ", "Multiply"},
    {"idiv", "Colour Burn"},
    {"lbrn", "Linear Burn"},
    {"dkCl", "Darker Colour"},
    {"lite", "Lighten"},
    {"scrn", "Screen"},
    {"div ", "Colour Dodge"},
    {"lddg", "Linear Dodge (Add)"},
    {"lgCl", "Lighter Colour"},
    {"over", "Overlay"},
    {"sLit", "Soft Light"},
    {"hLit", "Hard Light"},
    {"vLit", "Vivid Light"},
    {"lLit", "Linear Light"},
    {"pLit", "Pin Light"},
    {"hMix", "Hard Mix"},
    {"diff", "Difference"},
    {"smud", "Exclusion"},
    {"fsub", "Subtract"},
    {"fdiv", "Divide"},
    {"hue ", "Hue"},
    {"sat ", "Saturation"},
    {"colr", "Colour"},
    {"lum ", "Luminosity"},
    {"pass", "Pass Through"},
};

// Labels only: being listed here does not mean a block's contents are decoded. infoBlocks reads
// details for luni, lsct, lyid and iOpa, and the other keys get just their label and length. The
// list serves the per-layer blocks and the global ones alike.
const KeyName kInfoKeyNames[] = {
    {"luni", "unicode layer name"},
    {"lsct", "section divider (group)"},
    {"lsdk", "nested section divider"},
    {"lyid", "layer id"},
    {"clbl", "blend clipped elements"},
    {"infx", "blend interior elements"},
    {"knko", "knockout"},
    {"lspf", "protection (lock) flags"},
    {"lclr", "sheet colour"},
    {"shmd", "metadata setting"},
    {"fxrp", "reference point"},
    {"lnsr", "layer name source"},
    {"iOpa", "fill opacity"},
    {"TySh", "type tool object (editable text)"},
    {"lrFX", "effects (legacy)"},
    {"lfx2", "object-based effects"},
    {"SoCo", "solid colour fill"},
    {"GdFl", "gradient fill"},
    {"PtFl", "pattern fill"},
    {"brit", "brightness/contrast adjustment"},
    {"levl", "levels adjustment"},
    {"curv", "curves adjustment"},
    {"hue2", "hue/saturation adjustment"},
    {"blnc", "colour balance adjustment"},
    {"nvrt", "invert adjustment"},
    {"post", "posterise adjustment"},
    {"thrs", "threshold adjustment"},
    {"grdm", "gradient map adjustment"},
    {"selc", "selective colour adjustment"},
    {"vibA", "vibrance adjustment"},
    {"phfl", "photo filter adjustment"},
    {"expA", "exposure adjustment"},
    {"blwh", "black and white adjustment"},
    {"mixr", "channel mixer adjustment"},
    {"vmsk", "vector mask"},
    {"vsms", "vector mask (cs6+)"},
    {"vogk", "vector origination"},
    {"vscg", "vector stroke content"},
    {"vstk", "vector stroke"},
    {"SoLd", "placed layer (smart object)"},
    {"SoLE", "linked smart object"},
    {"PlLd", "placed layer (legacy)"},
    {"Patt", "pattern data"},
    {"Pat2", "pattern data (2)"},
    {"Pat3", "pattern data (3)"},
    {"FMsk", "filter mask"},
    {"Txt2", "text engine data"},
    {"Lr16", "16-bit layer info"},
    {"Lr32", "32-bit layer info"},
    {"Layr", "layer info (alt)"},
    {"LMsk", "user mask"},
    {"Anno", "annotations"},
    {"lmgm", "layer mask as global mask"},
    {"vmgm", "vector mask as global mask"},
    {"tsly", "transparency shapes layer"},
    {"brst", "channel blending restrictions"},
    {"cust", "custom metadata"},
    {"CgEd", "content generator extra data"},
    {"artb", "artboard data"},
    {"artd", "artboard data"},
    {"abdd", "artboard data"},
    {"pths", "unicode path name"},
};

// A linear scan that returns the first match. memcmp is used because a key read from the file has
// no terminating zero. The result points at a string literal or at the caller's fallback, so
// nobody frees it.
const char* lookup(const KeyName* begin, const KeyName* end, const char key[4], const char* fallback) {
    for (const KeyName* k = begin; k != end; ++k)
        if (std::memcmp(k->key, key, 4) == 0)
            return k->name;
    return fallback;
}

// Both sides must hold at least four bytes; key needs no terminator.
bool keyIs(const char key[4], const char* text) {
    return std::memcmp(key, text, 4) == 0;
}

// One printf-style piece of the report; longer pieces are cut at 1023 characters.
void appendFormatted(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendFormatted(std::string& out, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, not what it stored. A piece of
    // 3000 characters gives n = 3000, and the minimum brings that down to the 1023 really in the
    // buffer. A negative n is a formatting error and adds nothing.
    if (n > 0)
        out.append(buffer, size_t(std::min(n, int(sizeof buffer) - 1)));
}

// The number is printed beside this name, so a mode without a name can still be told from the
// report.
const char* colourModeName(uint16_t mode) {
    switch (mode) {
    case 0:
        return "Bitmap";
    case 1:
        return "Greyscale";
    case 2:
        return "Indexed";
    case 3:
        return "RGB";
    case 4:
        return "CMYK";
    case 7:
        return "Multichannel";
    case 8:
        return "Duotone";
    case 9:
        return "Lab";
    default:
        return "unknown";
    }
}

// Full names for the channel list of a layer record. Ids from 0 up are colour channels, negative
// ones are transparency and masks, which is why the id has to be read as signed.
const char* channelName(int16_t id) {
    switch (id) {
    case 0:
        return "red";
    case 1:
        return "green";
    case 2:
        return "blue";
    case -1:
        return "alpha";
    case -2:
        return "layer mask";
    case -3:
        return "real user mask";
    default:
        return "?";
    }
}

// Short forms for the image data lines, where all channels of a layer share one line.
const char* channelShortName(int16_t id) {
    switch (id) {
    case 0:
        return "R";
    case 1:
        return "G";
    case 2:
        return "B";
    case -1:
        return "A";
    case -2:
        return "mask";
    default:
        return "?";
    }
}

// Names the type stored in an "lsct" block. A group is spread over two records of the flat layer
// list: a folder entry (1 or 2) and a bounding divider (3) that marks its other end.
const char* sectionTypeName(uint32_t type) {
    switch (type) {
    case 0:
        return "any other layer";
    case 1:
        return "open folder";
    case 2:
        return "closed folder";
    case 3:
        return "bounding divider (group end)";
    default:
        return "?";
    }
}

// The channel ids and data lengths of one layer record. They have to be kept, because the pixel
// data follows only after the last record and carries neither ids nor lengths of its own.
struct RecordChannels {
    std::vector<std::pair<int16_t, uint64_t>> channels;
};

// Holds the state of one walk and is meant for a single run call. The private methods are not
// independent: resources, record and infoBlocks continue from wherever the cursor stands, so they
// must be called in file order.
class Report {
public:
    Report(const uint8_t* data, uint64_t size) : in_(data, size), size_(size) {}

    void run(std::string& out);

private:
    void resources(std::string& out);
    // False when the record walk must stop.
    bool record(std::string& out, int k, RecordChannels& channels);
    // Reads from the cursor towards extraEnd but may stop before it; the caller moves the cursor
    // to the end.
    void infoBlocks(std::string& out, uint64_t extraEnd);
    // Takes its position as an argument and leaves the cursor alone.
    void mergedImage(std::string& out, uint64_t at);

    // The cursor shared by all methods; its ok() state ends the walking loops once a read has
    // failed.
    BeReader in_;
    uint64_t size_;
    // Kept from the header so that mergedImage can work out the uncompressed size.
    uint16_t channels_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

void Report::run(std::string& out) {
    // The header is 4 bytes of signature, 2 of version, 6 reserved, 2 of channel count, 4 of
    // height, 4 of width, 2 of depth and 2 of colour mode: 26 in all.
    if (size_ < 26) {
        out += "\n!! file too small to hold a psd header (26 bytes)\n";
        return;
    }
    appendFormatted(out, "\n== header @ 0x%08zX ==\n", size_t(0));
    char signature[4];
    in_.readKey(signature);
    const bool psd = keyIs(signature, "8BPS");
    appendFormatted(out, "signature:   '%s'%s\n", psdSignatureText(signature).c_str(),
                    psd ? "" : "  !! expected '8BPS'");
    const uint16_t version = in_.readU16();
    appendFormatted(out, "version:     %u (%s)\n", unsigned(version),
                    version == 1   ? "psd"
                    : version == 2 ? "psb"
                                   : "unknown");
    // Six reserved bytes lie between the version and the channel count.
    in_.skip(6);
    channels_ = in_.readU16();
    // The file stores the height ahead of the width, so these two reads must keep their order.
    height_ = in_.readU32();
    width_ = in_.readU32();
    const uint16_t depth = in_.readU16();
    const uint16_t mode = in_.readU16();
    appendFormatted(out, "channels:    %u\n", unsigned(channels_));
    appendFormatted(out, "size:        %u x %u px\n", width_, height_);
    appendFormatted(out, "depth:       %u bits/channel\n", unsigned(depth));
    appendFormatted(out, "colour mode: %u (%s)\n", unsigned(mode), colourModeName(mode));
    // Tested only after the fields are printed, so the report on a file of another kind still
    // shows what stood in their place.
    if (!psd || !in_.ok()) {
        out += "\n!! header unreadable - stopping\n";
        return;
    }
    // Every length below is read as four bytes; with the longer lengths of version 2 the walk
    // would lose its place at once.
    if (version == 2) {
        out += "\n(psb files use 8-byte section lengths - structural walk not supported)\n";
        return;
    }

    appendFormatted(out, "\n== colour mode data @ 0x%08zX ==\n", size_t(in_.position()));
    const uint32_t colourModeLength = in_.readU32();
    appendFormatted(out, "length: %u bytes%s\n", colourModeLength,
                    colourModeLength == 0 ? "  (empty - normal for rgb)" : "");
    in_.skip(colourModeLength);

    // Leaves the cursor at the end of the resources section, where the length of the layer section
    // is expected.
    resources(out);

    const uint64_t sectionAt = in_.position();
    appendFormatted(out, "\n== layer & mask information @ 0x%08zX ==\n", size_t(sectionAt));
    // Held in 64 bits, so that adding a length near 4 GiB to the position does not wrap.
    const uint64_t sectionLength = in_.readU32();
    appendFormatted(out, "section length: %llu bytes\n", (unsigned long long)sectionLength);
    const uint64_t sectionEnd = in_.position() + sectionLength;
    // An empty section has no layer info length inside it. Reading on would take the first bytes
    // of the merged image for one.
    if (sectionLength == 0) {
        out += "(no layer section - a fully flattened file)\n";
        mergedImage(out, sectionEnd);
        return;
    }
    const uint64_t layerInfoLength = in_.readU32();
    appendFormatted(out, "layer info length: %llu bytes\n", (unsigned long long)layerInfoLength);
    // Lets the walk find the global mask info later without depending on how far the layer records
    // were read.
    const uint64_t layerInfoEnd = in_.position() + layerInfoLength;
    // The sign is a flag and the magnitude is the count: 0xFFFD is -3, three layers with merged
    // transparency. Widening to int before abs keeps -32768 representable as 32768.
    const int16_t stored = int16_t(in_.readU16());
    const int count = std::abs(int(stored));
    appendFormatted(
        out, "layer count: %d%s\n", count,
        stored < 0 ? "  (negative on disk: first alpha of the composite holds merged transparency)" : "");
    // Skips only the records and their channel data; the sections after them are still reported,
    // since their positions come from the stored lengths.
    if (count > 5000) {
        out += "!! implausible layer count - stopping\n";
    } else {
        std::vector<RecordChannels> records;
        bool walked = true;
        for (int k = 0; k < count && in_.ok(); ++k) {
            // Added before the record is read, so record fills in the entry in place.
            records.emplace_back();
            if (!record(out, k, records.back())) {
                walked = false;
                break;
            }
        }
        // The channel data starts right after the last record, so its position is known only when
        // every record was walked to its end.
        if (walked && in_.ok()) {
            appendFormatted(out, "\n-- channel image data @ 0x%08zX --\n", size_t(in_.position()));
            // Channel data is stored in the order of the records, and within a layer in the order
            // of its channel list.
            for (size_t j = 0; j < records.size(); ++j) {
                appendFormatted(out, "layer [%zu]:", j);
                for (const auto& [id, length] : records[j].channels) {
                    // A channel's length includes the two-byte compression tag in front of its
                    // data: 802 means a tag and 800 bytes. The tag is peeked at through a pointer,
                    // which leaves the cursor at the channel's start.
                    if (length >= 2 && in_.remaining() >= 2) {
                        const uint8_t* p = in_.data() + in_.position();
                        const unsigned tag = unsigned((p[0] << 8) | p[1]);
                        const char* name = tag == 0   ? "raw"
                                           : tag == 1 ? "rle"
                                           : tag == 2 ? "zip"
                                           : tag == 3 ? "zip+p"
                                                      : "??";
                        appendFormatted(out, "  %s=%s(%lluB)", channelShortName(id), name,
                                        (unsigned long long)length);
                    }
                    // Runs for channels too short for a tag as well; otherwise every channel after
                    // one of them would be read from the wrong place.
                    in_.skip(length);
                }
                out += "\n";
            }
        }
    }

    // The cursor may have stopped anywhere in the layer info, so it is placed by the stored
    // length, held within the file.
    in_.seek(std::min(layerInfoEnd, size_));
    if (in_.remaining() >= 4) {
        const uint32_t globalMask = in_.readU32();
        appendFormatted(out, "\nglobal layer mask info: %u bytes\n", globalMask);
        in_.skip(globalMask);
        if (in_.ok()) {
            // Twelve bytes are the smallest block: signature, key and length. The end is compared
            // with the position before subtracting, because the difference is unsigned and would
            // wrap to a huge number.
            while (in_.ok() && sectionEnd > in_.position() && sectionEnd - in_.position() >= 12) {
                const uint64_t at = in_.position();
                char blockSignature[4], key[4];
                in_.readKey(blockSignature);
                // An unknown signature means the cursor is no longer at a block's start, and there
                // is no marker to find the next one by.
                if (!keyIs(blockSignature, "8BIM") && !keyIs(blockSignature, "8B64")) {
                    appendFormatted(out, "(remaining %zu section bytes unparsed)\n", size_t(sectionEnd - at));
                    break;
                }
                in_.readKey(key);
                const uint32_t length = in_.readU32();
                appendFormatted(out, "global info '%s' %-32s %u bytes\n", psdSignatureText(key).c_str(),
                                psdInfoKeyName(key), length);
                const uint64_t next = in_.position() + length + (length & 1);
                // A block reaching beyond the section or the file ends the list; its own line is
                // already printed.
                if (next > sectionEnd || next > size_)
                    break;
                in_.seek(next);
            }
        }
    }
    // Uses the section's stored length, not the cursor, so the merged image is found even when the
    // blocks above stopped early.
    mergedImage(out, sectionEnd);
}

void Report::resources(std::string& out) {
    appendFormatted(out, "\n== image resources @ 0x%08zX ==\n", size_t(in_.position()));
    const uint32_t length = in_.readU32();
    appendFormatted(out, "section length: %u bytes\n", length);
    uint64_t end = in_.position() + length;
    // With the end held to the file size, the resources that are present can still be listed.
    if (end > size_) {
        out += "!! resources section runs past end of file\n";
        end = size_;
    }
    int listed = 0;
    // The smallest resource takes 12 bytes: 4 of signature, 2 of id, 2 for an empty padded name
    // and 4 of size.
    while (in_.ok() && end > in_.position() && end - in_.position() >= 12) {
        char signature[4];
        in_.readKey(signature);
        if (!keyIs(signature, "8BIM")) {
            appendFormatted(out, "  !! bad resource signature '%s' - stopping resource walk\n",
                            psdSignatureText(signature).c_str());
            break;
        }
        const uint16_t id = in_.readU16();
        const uint8_t nameLength = in_.readU8();
        std::string name;
        // A null pointer means the bytes are not there; the name then stays empty.
        if (const uint8_t* bytes = in_.take(nameLength))
            name.assign(reinterpret_cast<const char*>(bytes), nameLength);
        // The length byte and the name together are padded to an even size. An empty name takes 1
        // + 0 + 1 = 2 bytes, while a name of 3 already takes 4 and needs no padding.
        if (nameLength % 2 == 0)
            in_.skip(1);
        const uint32_t size = in_.readU32();
        // Null for an id without a name, which must not reach the %s below.
        const char* known = psdResourceName(id);
        appendFormatted(out, "  [%5u] %-36s %8u bytes%s%s%s\n", unsigned(id), known ? known : "(unknown)",
                        size, name.empty() ? "" : "  name=\"", name.c_str(), name.empty() ? "" : "\"");
        ++listed;
        // Resource data is padded to an even size as well: 5 bytes occupy 6. The size is widened
        // first, as 0xFFFFFFFF plus its padding byte would wrap to 0 in 32 bits.
        in_.skip(uint64_t(size) + (size & 1));
        if (!in_.ok())
            break;
    }
    appendFormatted(out, "  (%d resources)\n", listed);
    // Puts the cursor at the section's end whatever stopped the loop, ready for the layer section.
    in_.seek(end);
}

// Prints one layer record and collects its channel list for the image data pass. On true the
// cursor stands at the next record; on false that position is unknown and no further record can be
// read.
bool Report::record(std::string& out, int k, RecordChannels& channels) {
    appendFormatted(out, "\n-- layer record [%d]%s @ 0x%08zX --\n", k, k == 0 ? " (bottom of stack)" : "",
                    size_t(in_.position()));
    // The file order is top, left, bottom, right. Each variable is initialised completely before
    // the next one, so two reads in one declaration keep that order. The values are signed because
    // a layer may begin outside the canvas: 0xFFFFFFF6 is -10.
    const int32_t top = int32_t(in_.readU32()), left = int32_t(in_.readU32());
    const int32_t bottom = int32_t(in_.readU32()), right = int32_t(in_.readU32());
    // The sides are shown as the file gives them, computed without overflow.
    appendFormatted(out, "bounds: top=%d left=%d bottom=%d right=%d  (%lld x %lld px)\n", top, left, bottom,
                    right, (long long)right - left, (long long)bottom - top);
    const uint16_t channelCount = in_.readU16();
    // Checked before the list is read, so a garbage count does not fill the report with thousands
    // of channel lines.
    if (channelCount > 64) {
        appendFormatted(out, "!! implausible channel count %u - stopping record walk\n",
                        unsigned(channelCount));
        return false;
    }
    for (uint16_t c = 0; c < channelCount; ++c) {
        const int16_t id = int16_t(in_.readU16());
        const uint64_t length = in_.readU32();
        appendFormatted(out, "  channel id=%2d (%-14s) data length %llu bytes\n", int(id), channelName(id),
                        (unsigned long long)length);
        channels.channels.emplace_back(id, length);
    }
    char signature[4], key[4];
    in_.readKey(signature);
    // The blend signature sits right after the channel list, so a mismatch shows that the record
    // was not read from its true start.
    if (!keyIs(signature, "8BIM")) {
        appendFormatted(out, "!! bad blend signature '%s' - stopping record walk\n",
                        psdSignatureText(signature).c_str());
        return false;
    }
    in_.readKey(key);
    appendFormatted(out, "blend: '%s' (%s)\n", psdSignatureText(key).c_str(), psdInspectorBlendName(key));
    const unsigned opacity = in_.readU8();
    // The stored byte runs from 0 to 255: 128 prints as 128/255 (50%).
    appendFormatted(out, "opacity: %u/255 (%.0f%%)\n", opacity, opacity / 255.0 * 100.0);
    const unsigned clipping = in_.readU8();
    appendFormatted(out, "clipping: %u (%s)\n", clipping, clipping == 0 ? "base" : "non-base / clipped");
    // Bit 1 locks transparency, bit 2 hides the layer and bit 16 marks its pixel data as
    // irrelevant. For example, 0x03 prints "transparency locked, hidden". Bits without a name here
    // show only in the hex value.
    const unsigned flags = in_.readU8();
    appendFormatted(out, "flags: 0x%02X (%s%s%s)\n", flags, (flags & 1) ? "transparency locked, " : "",
                    (flags & 2) ? "hidden" : "visible", (flags & 16) ? ", pixel data irrelevant" : "");
    // A filler byte that brings the fields since the blend signature to an even size.
    in_.skip(1);
    const uint32_t extraLength = in_.readU32();
    appendFormatted(out, "extra data: %u bytes\n", extraLength);
    // The extra data holds everything from the mask to the info blocks, so its end is also where
    // the next record begins.
    const uint64_t extraEnd = std::min<uint64_t>(in_.position() + extraLength, size_);

    const uint32_t maskLength = in_.readU32();
    if (maskLength != 0) {
        // The rectangle, default colour and flags take 18 bytes, but the block may be longer. Its
        // start is remembered so that the seek below passes the whole block.
        const uint64_t maskStart = in_.position();
        const int32_t mt = int32_t(in_.readU32()), ml = int32_t(in_.readU32());
        const int32_t mb = int32_t(in_.readU32()), mr = int32_t(in_.readU32());
        const unsigned defaultColour = in_.readU8();
        const unsigned maskFlags = in_.readU8();
        appendFormatted(
            out,
            "  mask: rect top=%d left=%d bottom=%d right=%d, default=%u, flags=0x%02X (block %u bytes)\n", mt,
            ml, mb, mr, defaultColour, maskFlags, maskLength);
        in_.seek(maskStart + maskLength);
    } else {
        out += "  mask: none\n";
    }
    const uint32_t ranges = in_.readU32();
    appendFormatted(out, "  blending ranges: %u bytes\n", ranges);
    in_.skip(ranges);
    const uint8_t nameLength = in_.readU8();
    std::string name;
    if (const uint8_t* bytes = in_.take(nameLength))
        name.assign(reinterpret_cast<const char*>(bytes), nameLength);
    // The length byte and the name are padded to a multiple of four here, not two. A name of 5
    // gives 6 bytes and skips 2; a name of 3 gives 4 and skips none, which the outer % 4 takes
    // care of.
    in_.skip((4 - (uint64_t(nameLength) + 1) % 4) % 4);
    out += "  name: \"" + name + "\"\n";
    infoBlocks(out, extraEnd);
    // infoBlocks can stop early at something it does not know; this seek still brings the cursor
    // to the next record.
    in_.seek(extraEnd);
    return true;
}

// Lists the tagged blocks at the end of a layer's extra data, one line each. Details are read
// through a separate reader over the block, so decoding them does not move the main cursor.
void Report::infoBlocks(std::string& out, uint64_t extraEnd) {
    while (in_.ok() && extraEnd > in_.position() && extraEnd - in_.position() >= 12) {
        const uint64_t at = in_.position();
        char signature[4], key[4];
        in_.readKey(signature);
        // Whatever is left without a block signature is reported as a byte count, taken from the
        // signature's start, and not interpreted.
        if (!keyIs(signature, "8BIM") && !keyIs(signature, "8B64")) {
            appendFormatted(out, "  (remaining %zu extra bytes unparsed - signature '%s')\n",
                            size_t(extraEnd - at), psdSignatureText(signature).c_str());
            break;
        }
        in_.readKey(key);
        const uint32_t length = in_.readU32();
        const uint64_t start = in_.position();
        // Details read only inside the block and the file.
        BeReader block(in_.data() + start, std::min<uint64_t>(length, size_ - start));
        std::string detail;
        if (keyIs(key, "luni") && length > 3) {
            const uint64_t count = std::min<uint64_t>({block.readU32(), 255, (block.size() - 4) / 2});
            std::string name;
            for (uint64_t i = 0; i < count; ++i) {
                const uint16_t unit = block.readU16();
                // One character per UTF-16 unit: anything outside printable ASCII becomes "?", so
                // a character stored as a surrogate pair shows as two.
                name += unit >= 32 && unit <= 126 ? char(unit) : '?';
            }
            detail = "  \"" + name + "\"";
        } else if ((keyIs(key, "lsct")) && length > 3) {
            const uint32_t type = block.readU32();
            detail = "  type=" + std::to_string(type) + " (" + sectionTypeName(type) + ")";
            // The blend mode is optional. It is there only when the block has room for the type, a
            // signature and the key, 4 + 4 + 4 = 12 bytes.
            if (length > 11) {
                char blendKey[4];
                // Passes the signature in front of the blend key.
                block.skip(4);
                block.readKey(blendKey);
                detail +=
                    " blend='" + psdSignatureText(blendKey) + "' (" + psdInspectorBlendName(blendKey) + ")";
            }
        } else if (keyIs(key, "lyid") && length > 3) {
            detail = "  id=" + std::to_string(block.readU32());
        } else if (keyIs(key, "iOpa") && length >= 1) {
            detail = "  fill=" + std::to_string(block.readU8()) + "/255";
        }
        appendFormatted(out, "  info '%s' %-32s %6u bytes%s\n", psdSignatureText(key).c_str(),
                        psdInfoKeyName(key), length, detail.c_str());
        // Blocks are padded to an even size, so a length of 7 moves on by 8.
        const uint64_t next = start + length + (length & 1);
        // extraEnd is already held within the file, so this one test covers both limits.
        if (next > extraEnd)
            break;
        in_.seek(next);
    }
}

void Report::mergedImage(std::string& out, uint64_t at) {
    appendFormatted(out, "\n== merged image data @ 0x%08zX ==\n", size_t(at));
    // The first comparison protects the second: with at beyond the file, the unsigned difference
    // would wrap and look large enough.
    if (at > size_ || size_ - at < 2) {
        out += "!! missing (file truncated?)\n";
        return;
    }
    const uint8_t* p = in_.data() + at;
    const unsigned compression = unsigned((p[0] << 8) | p[1]);
    appendFormatted(out, "compression: %u (%s)\n", compression,
                    compression == 0   ? "raw"
                    : compression == 1 ? "rle (packbits)"
                    : compression == 2 ? "zip"
                    : compression == 3 ? "zip with prediction"
                                       : "unknown");
    // The two bytes of the compression tag are not counted as data.
    const size_t data = size_t(size_ - at - 2);
    appendFormatted(out, "data: %zu bytes", data);
    // Counted at one byte per sample: 100 x 50 px with 3 channels gives 15000. Raw data of 14000
    // bytes is then reported as truncated and 15001 as having extra bytes. A zero product leaves
    // out the percentage, which would divide by it.
    const size_t raw = size_t(width_) * size_t(height_) * size_t(channels_);
    if (compression == 0)
        appendFormatted(out, "  (raw planar expects %zu%s)", raw,
                        data == raw  ? " - matches"
                        : data > raw ? " - extra trailing bytes"
                                     : " - TRUNCATED");
    else if (compression == 1 && raw > 0)
        appendFormatted(out, "  (%.1f%% of the %zu-byte raw equivalent)", double(data) * 100.0 / double(raw),
                        raw);
    out += "\n";
}

} // namespace

std::string psdSignatureText(const char key[4]) {
    std::string text(4, '.');
    // Bytes outside printable ASCII keep the dot they started with, so the text is four characters
    // long whatever the file holds: 00 41 42 7F gives ".AB.". The cast matters where char is
    // signed and high bytes would be negative.
    for (int i = 0; i < 4; ++i)
        if (uint8_t(key[i]) >= 32 && uint8_t(key[i]) <= 126)
            text[size_t(i)] = key[i];
    return text;
}

// Returns null for an unnamed id and leaves the wording to the caller, unlike the two key lookups
// below, which return a printable fallback.
const char* psdResourceName(uint32_t id) {
    switch (id) {
    case 1000:
        return "channels/rows/columns (obsolete)";
    case 1001:
        return "macintosh print manager info";
    case 1005:
        return "resolution info";
    case 1006:
        return "alpha channel names";
    case 1008:
        return "caption";
    case 1010:
        return "background colour";
    case 1011:
        return "print flags";
    case 1024:
        return "layer state info (target layer)";
    case 1025:
        return "working path";
    case 1026:
        return "layers group info";
    case 1028:
        return "iptc-naa record";
    case 1032:
        return "grid and guides";
    case 1034:
        return "copyright flag";
    case 1035:
        return "url";
    case 1036:
        return "thumbnail";
    case 1037:
        return "global light angle";
    case 1044:
        return "document id seed";
    case 1045:
        return "unicode alpha names";
    case 1049:
        return "global altitude";
    case 1050:
        return "slices";
    case 1053:
        return "alpha channel identifiers";
    case 1057:
        return "version info";
    case 1058:
        return "exif data";
    case 1060:
        return "xmp metadata";
    case 1061:
        return "caption digest";
    case 1062:
        return "print scale";
    case 1064:
        return "pixel aspect ratio";
    case 1069:
        return "layer selection ids";
    case 1072:
        return "layer groups enabled";
    case 1077:
        return "display info";
    case 1082:
        return "print info (cs5+)";
    case 1083:
        return "print style";
    case 2999:
        return "clipping path name";
    case 10000:
        return "print flags info";
    default:
        return nullptr;
    }
}

const char* psdInspectorBlendName(const char key[4]) {
    return lookup(std::begin(kBlendNames), std::end(kBlendNames), key, "unknown");
}

const char* psdInfoKeyName(const char key[4]) {
    return lookup(std::begin(kInfoKeyNames), std::end(kInfoKeyNames), key, "(unknown)");
}

// The path is only printed as the first line; nothing is opened here. Damaged or foreign bytes
// still give a report, with the problem described in it.
std::string inspectPsdBytes(const uint8_t* data, uint64_t size, const std::string& path) {
    std::string out;
    appendFormatted(out, "%s\nfile size: %zu bytes\n", path.c_str(), size_t(size));
    Report(data, size).run(out);
    return out;
}

std::string inspectPsdFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // A failure comes back as the text itself, in place of a report, so callers have one string to
    // show in either case.
    if (!file.open(QIODevice::ReadOnly))
        return "could not open file: " + path;
    QByteArray bytes;
    // The whole file is read into memory at once, and a file too large for that is reported like
    // one that does not open instead of letting the exception out.
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        return "could not open file: " + path;
    }
    return inspectPsdBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), uint64_t(bytes.size()), path);
}

} // namespace vesk
