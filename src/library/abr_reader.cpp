/*
 * Parses the bytes of an .abr set into an AbrBrushSet. open loads the file and hands it to
 * readBytes, which reads two 16-bit numbers and takes the old layout for versions 1 and 2 or the
 * block layout from version 6 on. Both paths send tip bitmaps through readBitmap, which marks a
 * bad one unusable and leaves a note. In the block layout the sampled tips are gathered first,
 * then the pattern headers, and last the descriptor entries are tied to the tips. Pattern pixels
 * stay out of the set: loadPatternPixels goes back to the file for them with the offset and length
 * recorded here.
 */
#include "library/abr_reader.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>

namespace vesk {

namespace {

// Limits tips and patterns alike. With both sides at 16384 a 16-bit tip takes 2^29 bytes, so the
// size products below cannot overflow 64 bits.
constexpr int64_t kMaxBitmapSide = 16384;
constexpr size_t kMaxPatterns = 4096;

// The number counts from 1: "sets/ink.abr" with 3 gives "ink 3". set.path must be filled in before
// any brush is read.
std::string generatedName(const AbrBrushSet& set, int64_t number) {
    return std::filesystem::path(set.path).stem().string() + " " + std::to_string(number);
}

// A side is the difference of two 32-bit coordinates and may need 33 bits: right 2147483647 minus
// left -1 is 2147483648, stored as 2147483647. Range checks therefore use the 64-bit value, not
// the stored one.
int32_t narrowSide(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The whole file, or false when it cannot be opened, read or held in memory.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    QFile file(QString::fromStdString(path));
    // A sequential device such as a pipe has no size known in advance, and the buffer is sized
    // from it.
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return false;
    const qint64 size = file.size();
    if (size < 0 || uint64_t(size) > bytes.max_size())
        return false;
    // The size comes from the file system, so a huge file ends as a failed open instead of an
    // exception leaving the reader.
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    // One read may return fewer bytes than asked for, so it repeats until the size is reached. A
    // file that shrank meanwhile gives 0 and fails rather than leaving a tail of zeros.
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(reinterpret_cast<char*>(bytes.data()) + done, size - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

// Returns a reference in either case. The one to the shared empty vector stays valid, the other
// only while the brush or a copy of it holds tipData.
const std::vector<uint8_t>& AbrBrush::tipBitmap() const {
    static const std::vector<uint8_t> empty;
    return tipData ? *tipData : empty;
}

const std::vector<uint8_t>& AbrBrush::dualTipBitmap() const {
    static const std::vector<uint8_t> empty;
    return dualData ? *dualData : empty;
}

// Without the flag the answer is 1, not 0; a flagged 0 stays 0 and a flagged 150 becomes 100.
float AbrBrush::minimumDiameterPercent() const {
    return hasMinimumDiameter ? std::clamp(minimumDiameter, 0.0f, 100.0f) : 1.0f;
}

// The first match wins when ids repeat. The pointer goes into patterns, so it must not be kept
// across a change to that vector. An empty id matches nothing, even a pattern stored without one.
const AbrPattern* AbrBrushSet::findPattern(const std::string& id) const {
    if (id.empty())
        return nullptr;
    for (const AbrPattern& p : patterns)
        if (p.id == id)
            return &p;
    return nullptr;
}

// A sampled brush whose id could not be read has an empty sampledId, so it can never be found
// here. The result points into the vector passed in.
const AbrBrush* AbrReader::findSampledTip(const std::vector<AbrBrush>& brushes, const std::string& id) {
    if (id.empty())
        return nullptr;
    for (const AbrBrush& b : brushes)
        if (b.sampledId == id)
            return &b;
    return nullptr;
}

AbrBrushSet AbrReader::open(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        AbrBrushSet set;
        set.error = "could not open file";
        return set;
    }
    return readBytes(bytes.data(), bytes.size(), path);
}

AbrBrushSet AbrReader::readBytes(const uint8_t* data, size_t size, const std::string& path) {
    AbrBrushSet set;
    if (size < 4) {
        set.error = "file too small to be an .abr";
        return set;
    }
    // Set ahead of the layout readers, because generated brush names are built from it.
    set.path = path;
    BeReader in(data, size);
    set.version = in.readU16();
    const uint32_t second = in.readU16();
    // The second number means different things: a brush count in versions 1 and 2, a sub-version
    // from 6 on. Versions 0, 3, 4 and 5 are refused.
    if (set.version == 1 || set.version == 2) {
        readOldLayout(in, set, second);
    } else if (set.version < 6) {
        set.error = "unsupported .abr version " + std::to_string(set.version);
    } else {
        set.subVersion = second;
        if (second != 1 && second != 2)
            set.notes.push_back("unexpected .abr sub-version " + std::to_string(second) +
                                "; assuming the newer header layout.");
        readSections(in, set);
    }
    // The error text alone decides success. Notes and unusable brushes leave the set ok, while an
    // error drops whatever brushes were read.
    set.ok = set.error.empty();
    if (!set.ok)
        set.brushes.clear();
    return set;
}

void AbrReader::readOldLayout(BeReader& in, AbrBrushSet& set, uint32_t count) {
    // The count is only an upper limit: nothing is reserved from it, and the loop ends as soon as
    // the reader runs out of bytes.
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        const uint16_t type = in.readU16();
        const uint64_t length = in.readU32();
        if (!in.ok())
            break; // no brush record left to read
        // Fixed before the body is read, so the next record is found from the stated length even
        // when the body is of unknown type or is left half read.
        const uint64_t end = in.position() + length;
        AbrBrush brush;
        brush.index = int32_t(i);
        brush.name = generatedName(set, int64_t(i) + 1);
        if (type == 1) {
            brush.sampled = 0;
            in.skip(4);
            brush.spacing = in.readU16();
            brush.diameter = in.readU16();
            brush.roundness = in.readU16();
            // The 16 bits are signed: 65446 is read as -90. A zero angle leaves hasAngleDegrees
            // unset.
            brush.angle = int16_t(in.readU16());
            brush.hardness = in.readU16();
            brush.tipUsable = true;
            if (brush.angle != 0) {
                brush.hasAngleDegrees = true;
                brush.angleDegrees = float(brush.angle);
            }
        } else if (type == 2) {
            brush.sampled = 1;
            in.skip(4);
            brush.spacing = in.readU16();
            if (set.version == 2) {
                // Only version 2 stores a name here. An empty one keeps the generated name, so the
                // brush is never nameless.
                const std::string name = in.readUnicodeString(100000);
                if (!name.empty())
                    brush.name = name;
            }
            brush.antiAlias = in.readU8() != 0;
            in.skip(8);
            // Each coordinate is signed 32-bit, widened before the subtraction so that extreme
            // bounds cannot overflow.
            const int64_t top = int32_t(in.readU32());
            const int64_t left = int32_t(in.readU32());
            const int64_t bottom = int32_t(in.readU32());
            const int64_t right = int32_t(in.readU32());
            brush.depth = in.readU16();
            readBitmap(in, brush, right - left, bottom - top);
        } else {
            brush.tipUsable = false;
            brush.note = "unknown brush type " + std::to_string(type);
        }
        set.brushes.push_back(std::move(brush));
        // A record that claims to end before the bytes already read from it would move the
        // cursor backwards and read the same bytes again as another brush: it ends the list.
        if (end < in.position())
            break;
        in.seek(end);
    }
}

// Expects the cursor just after the depth, at the compression byte, with brush.depth already set.
// Every failure sets tipUsable false with a note and returns, and the caller still adds the brush,
// so positions in the list hold.
void AbrReader::readBitmap(BeReader& in, AbrBrush& brush, int64_t width, int64_t height) {
    // Stored before the checks, so a refused brush still shows its bounds.
    brush.width = narrowSide(width);
    brush.height = narrowSide(height);
    if (width < 1 || width > kMaxBitmapSide || height < 1 || height > kMaxBitmapSide) {
        brush.tipUsable = false;
        brush.note =
            "implausible brush bounds (" + std::to_string(width) + "x" + std::to_string(height) + ")";
        return;
    }
    if (brush.depth != 8 && brush.depth != 16) {
        brush.tipUsable = false;
        brush.note = "unsupported bit depth " + std::to_string(brush.depth);
        return;
    }
    const uint64_t bytesPerSample = uint64_t(brush.depth) / 8;
    const uint64_t rowBytes = uint64_t(width) * bytesPerSample;
    const uint64_t rows = uint64_t(height);
    const uint8_t compression = in.readU8();
    std::vector<uint8_t> samples;
    if (compression != 0) {
        if (!in.readRleRows(samples, rowBytes, rows)) {
            brush.tipUsable = false;
            brush.note = "truncated rle bitmap";
            return;
        }
    } else {
        const uint64_t total = rowBytes * rows;
        // Compared with the bytes left before anything is copied: a 16384 x 16384 header in a tiny
        // file ends here without an allocation.
        if (!in.ok() || total > in.remaining()) {
            brush.tipUsable = false;
            brush.note = "truncated raw bitmap";
            return;
        }
        const uint8_t* src = in.take(total);
        samples.assign(src, src + total);
    }
    if (brush.depth == 16) {
        const size_t n = size_t(width) * size_t(height);
        // Big-endian samples are scaled so that 32768 is full: 16384 gives (255 * 16384 + 16384)
        // >> 15 = 128, and 32768 and above give 255. Working in place is possible because sample i
        // is written at i after its bytes at 2i and 2i + 1 were read, so no unread byte is
        // overwritten.
        for (size_t i = 0; i < n; ++i) {
            const uint32_t v = (uint32_t(samples[2 * i]) << 8) | samples[2 * i + 1];
            samples[i] = uint8_t(std::min<uint32_t>((255 * v + 16384) >> 15, 255));
        }
        samples.resize(n);
    }
    // Shared and const: copies of a brush point to the same samples instead of duplicating them.
    brush.tipData = std::make_shared<const std::vector<uint8_t>>(std::move(samples));
    brush.tipUsable = true;
}

// The length is handed back as the file states it and may run past the end, so the caller must
// limit it. The walk gives up at the first place without a "8BIM" signature.
bool AbrReader::findBlock(const uint8_t* file, uint64_t size, const char key[4], uint64_t& offset,
                          uint64_t& length) {
    uint64_t pos = 4;
    while (pos <= size && size - pos >= 12) {
        if (std::memcmp(file + pos, "8BIM", 4) != 0)
            return false;
        BeReader in(file, size);
        in.seek(pos + 8);
        const uint64_t len = in.readU32();
        if (std::memcmp(file + pos + 4, key, 4) == 0) {
            offset = pos + 12;
            length = len;
            return true;
        }
        // The 12 bytes are signature, key and length: a block at 4 with length 10 puts the next at
        // 26. Limiting to size ends the loop after a block that claims too much.
        pos = std::min(pos + 12 + len, size);
    }
    return false;
}

// Unlike findBlock this moves the caller's cursor. On success it stands on the block's length
// field, which the caller must read next.
bool AbrReader::scanBlocks(BeReader& in, const char key[4]) {
    while (in.ok() && in.remaining() >= 8) {
        char signature[4];
        char blockKey[4];
        in.readKey(signature);
        if (std::memcmp(signature, "8BIM", 4) != 0)
            return false;
        in.readKey(blockKey);
        if (std::memcmp(blockKey, key, 4) == 0)
            return true;
        in.skip(in.readU32());
    }
    return false;
}

// Only "samp" is required. Without descriptor entries, or when none of them fits, the sampled tips
// themselves become the brushes.
void AbrReader::readSections(BeReader& in, AbrBrushSet& set) {
    in.seek(4);
    if (!scanBlocks(in, "samp")) {
        set.error =
            "no sampled-brush ('samp') section found in this v" + std::to_string(set.version) + " file";
        return;
    }
    const uint64_t sectionLength = in.readU32();
    // May lie beyond the file, in which case the failing length read ends the loop.
    const uint64_t sectionEnd = in.position() + sectionLength;
    std::vector<AbrBrush> sampled;
    int64_t n = 0;
    while (in.ok() && in.position() < sectionEnd) {
        // 64 bits: a length of 0xFFFFFFFF rounded up to a multiple of 4 does not fit 32.
        const uint64_t length = (uint64_t(in.readU32()) + 3) & ~uint64_t(3);
        if (!in.ok())
            break;
        const uint64_t end = in.position() + length;
        ++n;
        AbrBrush brush;
        brush.index = int32_t(n - 1);
        brush.name = generatedName(set, n);
        brush.sampled = 1;
        // The id is peeked at through data() without moving the cursor, because the skip below
        // counts from the start of the record. A length byte of 36 at offset 100 takes bytes 101
        // to 136; a length outside 1..63 leaves the id empty.
        const uint64_t at = in.position();
        if (in.remaining() >= 1) {
            const uint8_t idLength = in.data()[at];
            if (idLength >= 1 && idLength <= 63 && in.remaining() - 1 >= idLength)
                brush.sampledId.assign(reinterpret_cast<const char*>(in.data() + at + 1), idLength);
        }
        in.skip(set.subVersion == 1 ? 47 : 301);
        const int64_t top = int32_t(in.readU32());
        const int64_t left = int32_t(in.readU32());
        const int64_t bottom = int32_t(in.readU32());
        const int64_t right = int32_t(in.readU32());
        brush.depth = in.readU16();
        readBitmap(in, brush, right - left, bottom - top);
        sampled.push_back(std::move(brush));
        // As in the old layout: a brush ending before what was read from it ends the list, so
        // the cursor never moves backwards (a "samp" of zeros would be one brush per 4 bytes).
        if (end < in.position())
            break;
        in.seek(end);
    }

    // Both calls search from the start of the file rather than from the cursor, so the order of
    // the blocks does not matter. Patterns come first so that tieDescriptor receives a set that
    // already holds them.
    readPatterns(in.data(), in.size(), set);
    const std::vector<AbrDescriptorBrush> entries = readDescriptorSection(in.data(), in.size());
    if (entries.empty()) {
        set.brushes = std::move(sampled);
        set.notes.push_back(
            "no descriptor section found - imported brushes use generated names and default dynamics.");
        return;
    }

    std::vector<AbrBrush> tiedBrushes;
    tiedBrushes.reserve(entries.size());
    // Runs parallel to tiedBrushes: entry k says whether brush k found its bitmap.
    std::vector<bool> isTied;
    bool anyTiedOrComputed = false;
    for (size_t k = 0; k < entries.size(); ++k) {
        bool tied = false;
        bool computed = false;
        tiedBrushes.push_back(tieDescriptor(entries[k], int32_t(k), sampled, set, tied, computed));
        isTied.push_back(tied);
        anyTiedOrComputed = anyTiedOrComputed || tied || computed;
    }
    if (!anyTiedOrComputed) {
        set.brushes = std::move(sampled);
        set.notes.push_back("read a descriptor but couldn't tie its brushes to the bitmaps - using generated "
                            "names + default dynamics.");
        return;
    }
    int64_t shared = 0;
    int64_t mixers = 0;
    int64_t textured = 0;
    for (size_t k = 0; k < tiedBrushes.size(); ++k) {
        const AbrBrush& b = tiedBrushes[k];
        if (isTied[k]) {
            int64_t uses = 0;
            // A brush also meets itself, so two hits mean a real partner, and the search stops
            // there. The note counts brushes, not groups: ids A, A, B give 2.
            for (size_t j = 0; j < tiedBrushes.size() && uses < 2; ++j)
                if (isTied[j] && tiedBrushes[j].sampledId == b.sampledId)
                    ++uses;
            if (uses >= 2)
                ++shared;
        }
        if (b.mixer)
            ++mixers;
        if (b.textured && !b.patternMissing)
            ++textured;
    }
    set.brushes = std::move(tiedBrushes);
    if (shared > 0)
        set.notes.push_back(
            std::to_string(shared) +
            " brushes share a stamp with another (only size/spacing/dynamics differ) - imported "
            "as separate presets for now.");
    if (mixers > 0)
        set.notes.push_back(std::to_string(mixers) + " mixer brushes - won't be exactly the same behaviour");
    if (textured > 0)
        set.notes.push_back(
            std::to_string(textured) +
            " brushes carry a texture overlay; their patterns are added to the texture library "
            "and shared between them.");
}

// Records only headers and positions. The first malformed record ends the walk, since the start of
// the next one depends on its length; patterns already read are kept.
void AbrReader::readPatterns(const uint8_t* file, uint64_t size, AbrBrushSet& set) {
    uint64_t offset = 0;
    uint64_t length = 0;
    if (!findBlock(file, size, "patt", offset, length) || length == 0)
        return;
    const uint64_t end = std::min(offset + length, size);
    uint64_t pos = offset;
    while (pos < end && end - pos >= 5 && set.patterns.size() < kMaxPatterns) {
        BeReader in(file, end);
        in.seek(pos);
        const uint64_t recordLength = in.readU32();
        if (recordLength < 16)
            break;
        const uint64_t body = pos + 4;
        const uint64_t recordEnd = body + recordLength;
        if (recordEnd > end)
            break;
        // Bounded by the record's own end, so a long name or id cannot draw bytes from the next
        // record.
        BeReader record(file, recordEnd);
        record.seek(body);
        AbrPattern pattern;
        if (!readPatternHeader(record, pattern))
            break;
        // Points past the length field, at the version, which is where decodePatternPixels starts
        // reading.
        pattern.offset = body;
        pattern.length = recordLength;
        set.patterns.push_back(std::move(pattern));
        // Records start at file offsets divisible by 4: one ending at 122 is followed by one at
        // 124.
        pos = (recordEnd + 3) & ~uint64_t(3);
    }
}

// Height is stored before width. The fields are filled in even on failure, so callers use the
// pattern only when this returns true.
bool AbrReader::readPatternHeader(BeReader& in, AbrPattern& pattern) {
    const uint32_t version = in.readU32();
    pattern.mode = in.readU32();
    pattern.height = in.readU16();
    pattern.width = in.readU16();
    pattern.name = in.readUnicodeString();
    const uint8_t idLength = in.readU8();
    const uint8_t* id = in.take(idLength);
    if (id)
        pattern.id.assign(reinterpret_cast<const char*>(id), idLength);
    return version == 1 && in.ok() && pattern.width >= 1 && pattern.width <= kMaxBitmapSide &&
           pattern.height >= 1 && pattern.height <= kMaxBitmapSide;
}

bool AbrReader::loadPatternPixels(const std::string& path, const AbrPattern& pattern,
                                  AbrPatternImage& image) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return false;
    const qint64 size = file.size();
    // The file may have changed since the set was read, so the range is checked again. Subtracting
    // avoids an overflow in offset + length: size 100, offset 90 and length 20 fail because 20 >
    // 10.
    if (size < 0 || pattern.offset > uint64_t(size) || pattern.length > uint64_t(size) - pattern.offset)
        return false;
    if (!file.seek(qint64(pattern.offset)))
        return false;
    std::vector<uint8_t> body;
    try {
        body.resize(size_t(pattern.length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (file.read(reinterpret_cast<char*>(body.data()), qint64(body.size())) != qint64(body.size()))
        return false;
    return decodePatternPixels(body.data(), body.size(), pattern, image);
}

bool AbrReader::decodePatternPixels(const uint8_t* body, uint64_t length, const AbrPattern& pattern,
                                    AbrPatternImage& image) {
    BeReader in(body, length);
    AbrPattern header;
    // Catches a file replaced in the meantime: the header is parsed again and must carry the same
    // id and size as the pattern asked for.
    if (!readPatternHeader(in, header) || header.id != pattern.id || header.width != pattern.width ||
        header.height != pattern.height)
        return false;
    if (header.mode == 2)
        in.skip(768);
    in.skip(4 + 4 + 16);
    const uint32_t channelCount = in.readU32();
    if (!in.ok() || channelCount > 64)
        return false;
    const uint64_t w = uint64_t(header.width);
    const uint64_t h = uint64_t(header.height);
    std::vector<std::vector<uint8_t>> planes;
    // Up to two entries beyond the channel count are looked at, ending early at three planes. An
    // entry whose first number is 0 has no length field, so it takes just 4 bytes.
    for (uint32_t e = 0; e < channelCount + 2 && in.ok() && planes.size() < 3; ++e) {
        if (in.readU32() == 0)
            continue;
        const uint64_t entryLength = in.readU32();
        if (entryLength == 0)
            continue;
        const uint64_t start = in.position();
        const uint64_t entryEnd = start + entryLength;
        if (entryEnd > length)
            return false;
        BeReader entry(body, entryEnd);
        entry.seek(start);
        entry.skip(4);
        const int64_t top = int32_t(entry.readU32());
        const int64_t left = int32_t(entry.readU32());
        const int64_t bottom = int32_t(entry.readU32());
        const int64_t right = int32_t(entry.readU32());
        const uint16_t depth = entry.readU16();
        const uint8_t compression = entry.readU8();
        // Each plane must be 8-bit and cover the whole pattern, since the planes are later
        // combined by index without further checks.
        if (!entry.ok() || depth != 8 || compression > 1 || right - left != int64_t(w) ||
            bottom - top != int64_t(h))
            return false;
        std::vector<uint8_t> plane;
        if (compression == 0) {
            const uint8_t* src = entry.take(w * h);
            if (!src)
                return false;
            plane.assign(src, src + w * h);
        } else if (!entry.readRleRows(plane, w, h)) {
            return false;
        }
        planes.push_back(std::move(plane));
        // Goes to the stated end, whatever the plane data used, to reach the next entry.
        in.seek(entryEnd);
    }
    if (planes.empty())
        return false;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    // One or two planes make a single-channel image from the first; a second is dropped.
    if (planes.size() < 3) {
        image.channels = 1;
        image.pixels = std::move(planes[0]);
        return true;
    }
    image.channels = 3;
    const size_t n = size_t(w * h);
    image.pixels.resize(n * 3);
    // Separate planes become interleaved pixels: channel 1 of pixel 2 goes to index 7.
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            image.pixels[i * 3 + c] = planes[c][i];
    return true;
}

} // namespace vesk
