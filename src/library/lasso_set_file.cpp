/*
 * Converts a lasso preset to and from its binary file. The layout is a magic word, a version, the
 * entry count and table length, a table of keyed and typed entries, then the preview's width,
 * height and pixels, with all numbers little-endian. Reading parses the table into a map first and
 * then looks up each value by key with a default, so entries may come in any order or be absent.
 * The settings are written and read through one shared field list, which keeps the keys of both
 * directions the same.
 */
#include "library/lasso_set_file.h"

#include "core/durable_save_file.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace vesk {

namespace {

constexpr char kMagic[4] = {'L', 'S', 'A', 'P'};
// Bounds the preview when it is read and also feeds the file size limit, so both change together.
constexpr int32_t kMaxPreviewSide = 4096;

void putU16(std::vector<uint8_t>& out, uint16_t v) {
    uint8_t b[2];
    qToLittleEndian(v, b);
    out.insert(out.end(), b, b + 2);
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    qToLittleEndian(v, b);
    out.insert(out.end(), b, b + 4);
}

void putF32(std::vector<uint8_t>& out, float v) {
    uint32_t bits;
    // The bit pattern is stored, not a converted number: 1.0 is 0x3F800000 and goes out as 00 00
    // 80 3F.
    std::memcpy(&bits, &v, 4);
    putU32(out, bits);
}

void putFloat(LassoSetTable& t, const char* key, float v) {
    // The header announces the type and counts the entry, so exactly one value of that type has to
    // follow it. The other put functions work the same way.
    writeEntryHeader(t, key, LassoSetEntry::Float);
    putF32(t.bytes, v);
}

void putInt(LassoSetTable& t, const char* key, int32_t v) {
    writeEntryHeader(t, key, LassoSetEntry::Int);
    putU32(t.bytes, uint32_t(v));
}

void putBool(LassoSetTable& t, const char* key, bool v) {
    writeEntryHeader(t, key, LassoSetEntry::Bool);
    t.bytes.push_back(v ? 1 : 0);
}

void putString(LassoSetTable& t, const char* key, const std::string& v) {
    writeEntryHeader(t, key, LassoSetEntry::String);
    // The length comes first and no terminator is written. Key "name" with value "Ink" takes 2 + 4
    // + 1 + 4 + 3 = 14 bytes.
    putU32(t.bytes, uint32_t(v.size()));
    t.bytes.insert(t.bytes.end(), v.begin(), v.end());
}

// One field of the settings table written by its kind.
void putField(LassoSetTable& t, const char* key, float v) {
    // The overload is picked by the field's C++ type, so a settings field of a new type needs both
    // a putField and a getField.
    putFloat(t, key, v);
}
void putField(LassoSetTable& t, const char* key, uint8_t v) {
    putInt(t, key, int32_t(v));
}
void putField(LassoSetTable& t, const char* key, bool v) {
    putBool(t, key, v);
}
void putField(LassoSetTable& t, const char* key, const std::string& v) {
    putString(t, key, v);
}

// A field read back by the lookup of its kind.
void getField(const LassoSetEntries& e, const char* key, float& v) {
    // The field's present value serves as the default, so a missing key or one of an unsuitable
    // type leaves the field as it was.
    v = entryFloat(e, key, v);
}
void getField(const LassoSetEntries& e, const char* key, uint8_t& v) {
    // The file holds the enumeration widened to 32 bits; its low byte is the value.
    v = uint8_t(entryInt(e, key, v));
}
void getField(const LassoSetEntries& e, const char* key, bool& v) {
    v = entryBool(e, key, v);
}
void getField(const LassoSetEntries& e, const char* key, std::string& v) {
    v = entryString(e, key, v);
}

// A bounded cursor over bytes.
struct Cursor {
    // p and left always move together; left is the number of bytes still readable from p.
    const uint8_t* p;
    size_t left;
    // All or nothing: when fewer than n bytes remain, nothing is copied and the cursor stays where
    // it is.
    bool take(void* out, size_t n) {
        if (left < n)
            return false;
        std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
    bool u16(uint16_t& v) {
        uint8_t b[2];
        if (!take(b, 2))
            return false;
        v = qFromLittleEndian<uint16_t>(b);
        return true;
    }
    bool u32(uint32_t& v) {
        uint8_t b[4];
        if (!take(b, 4))
            return false;
        v = qFromLittleEndian<uint32_t>(b);
        return true;
    }
};

enum class TableParse { Ok, Fail };

// Parses at most count entries. A cut-short entry header or an unknown type ends the table with
// what was read so far; a value that does not fit in the table fails the whole read.
TableParse parseTable(const uint8_t* data, size_t length, uint32_t count, LassoSetEntries& out) {
    Cursor c{data, length};
    // The count is only an upper limit. Bytes after the last counted entry are ignored, and a
    // table that ends early still gives Ok.
    for (uint32_t n = 0; n < count; ++n) {
        uint16_t keyLength = 0;
        if (!c.u16(keyLength) || c.left < keyLength)
            break;
        std::string key(reinterpret_cast<const char*>(c.p), keyLength);
        c.p += keyLength;
        c.left -= keyLength;
        uint8_t type = 0;
        // The size of a value follows from its type, so after an unknown type the start of the
        // next entry cannot be found.
        if (!c.take(&type, 1) || type > LassoSetEntry::String)
            break;
        LassoSetEntry e;
        e.type = type;
        switch (type) {
        case LassoSetEntry::Float: {
            uint32_t bits = 0;
            if (!c.u32(bits))
                return TableParse::Fail;
            std::memcpy(&e.f, &bits, 4);
            break;
        }
        case LassoSetEntry::Int: {
            uint32_t v = 0;
            if (!c.u32(v))
                return TableParse::Fail;
            e.i = int32_t(v);
            break;
        }
        case LassoSetEntry::Bool: {
            uint8_t v = 0;
            if (!c.take(&v, 1))
                return TableParse::Fail;
            e.b = v != 0;
            break;
        }
        default: {
            uint32_t size = 0;
            // The length is checked against the remaining bytes before the string is assigned, so
            // a wrong length cannot cause a huge allocation.
            if (!c.u32(size) || c.left < size)
                return TableParse::Fail;
            e.s.assign(reinterpret_cast<const char*>(c.p), size);
            c.p += size;
            c.left -= size;
            break;
        }
        }
        out.emplace(std::move(key), std::move(e)); // the first of a repeated key wins
    }
    return TableParse::Ok;
}

} // namespace

float entryFloat(const LassoSetEntries& entries, const std::string& key, float def) {
    const auto it = entries.find(key);
    if (it == entries.end())
        return def;
    if (it->second.type == LassoSetEntry::Float)
        return it->second.f;
    // Whole numbers are accepted for a float, so an Int entry of 2 reads as 2.0.
    if (it->second.type == LassoSetEntry::Int)
        return float(it->second.i);
    return def;
}

int32_t entryInt(const LassoSetEntries& entries, const std::string& key, int32_t def) {
    const auto it = entries.find(key);
    if (it == entries.end())
        return def;
    if (it->second.type == LassoSetEntry::Int)
        return it->second.i;
    if (it->second.type == LassoSetEntry::Float) {
        // Truncated toward zero; a float outside the int range (or a NaN) keeps the default
        // instead of a conversion the language leaves undefined.
        const float f = it->second.f;
        if (f > -2147483648.0f && f < 2147483648.0f)
            return int32_t(f);
    }
    return def;
}

bool entryBool(const LassoSetEntries& entries, const std::string& key, bool def) {
    const auto it = entries.find(key);
    // No conversion from other types here: an Int entry of 1 does not read as true but gives the
    // default.
    return it != entries.end() && it->second.type == LassoSetEntry::Bool ? it->second.b : def;
}

std::string entryString(const LassoSetEntries& entries, const std::string& key, const std::string& def) {
    const auto it = entries.find(key);
    return it != entries.end() && it->second.type == LassoSetEntry::String ? it->second.s : def;
}

void writeEntryHeader(LassoSetTable& table, const std::string& key, uint8_t type) {
    putU16(table.bytes, uint16_t(key.size()));
    table.bytes.insert(table.bytes.end(), key.begin(), key.end());
    table.bytes.push_back(type);
    // The count ends up in the file, where the reader stops after that many entries, so entries
    // should be started only through this function.
    ++table.count;
}

void writeSettingsEntries(LassoSetTable& table, const LassoPaintSettings& s) {
// Expands to one putField call per field of the list; only the name and key are used here.
#define VESK_LASSO_PUT(type, name, def, key, kind) putField(table, key, s.name);
    VESK_LASSO_PAINT_FIELDS(VESK_LASSO_PUT)
#undef VESK_LASSO_PUT
}

LassoPaintSettings settingsFromEntries(const LassoSetEntries& entries) {
    // A default-constructed object supplies the fallback for every field the entries lack. After
    // the lookups carve is switched off, whatever the file holds.
    LassoPaintSettings s;
#define VESK_LASSO_GET(type, name, def, key, kind) getField(entries, key, s.name);
    VESK_LASSO_PAINT_FIELDS(VESK_LASSO_GET)
#undef VESK_LASSO_GET
    s.carve = false;
    return s;
}

std::vector<uint8_t> lassoSetBytes(const LassoPaintPreset& preset) {
    // The table is built first because its entry count and byte length are written ahead of it.
    LassoSetTable t;
    putString(t, "name", preset.name);
    putString(t, "uuid", preset.uuid);
    putBool(t, "captureColours", preset.captureColours);
    putString(t, "groupId", preset.groupId);
    putInt(t, "previewVersion", preset.previewVersion);
    putFloat(t, "fgR", preset.foreground.r);
    putFloat(t, "fgG", preset.foreground.g);
    putFloat(t, "fgB", preset.foreground.b);
    putFloat(t, "bgR", preset.background.r);
    putFloat(t, "bgG", preset.background.g);
    putFloat(t, "bgB", preset.background.b);
    writeSettingsEntries(t, preset.settings);

    std::vector<uint8_t> out;
    // 24 is the fixed part: four bytes each for magic, version, entry count, table length, preview
    // width and preview height.
    out.reserve(24 + t.bytes.size() + preset.previewPixels.size());
    for (const char c : kMagic) // byte by byte: GCC 12 misreads a 4-byte range insert here
        out.push_back(uint8_t(c));
    putU32(out, 1);
    putU32(out, t.count);
    putU32(out, uint32_t(t.bytes.size()));
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    // Without a preview both sides are written as 0, which the reader's lower bound of 1 turns
    // back into no preview.
    const bool preview = preset.hasPreview();
    putU32(out, uint32_t(preview ? preset.previewWidth : 0));
    putU32(out, uint32_t(preview ? preset.previewHeight : 0));
    if (preview)
        out.insert(out.end(), preset.previewPixels.begin(), preset.previewPixels.end());
    return out;
}

bool writeLassoSetFile(const QString& path, const LassoPaintPreset& preset) {
    const std::vector<uint8_t> out = lassoSetBytes(preset);
    return saveFileDurably(path, out.data(), out.size());
}

// preset is assigned only on success; after a false return it still holds what the caller had in
// it.
bool readLassoSetBytes(const uint8_t* data, size_t size, const std::string& stem, LassoPaintPreset& preset) {
    Cursor c{data, size};
    char magic[4];
    uint32_t version = 0;
    if (!c.take(magic, 4) || !c.u32(version) || std::memcmp(magic, kMagic, 4) != 0)
        return false;
    uint32_t count = 0;
    uint32_t tableLength = 0;
    if (!c.u32(count) || !c.u32(tableLength) || c.left < tableLength)
        return false;
    LassoSetEntries entries;
    // The parser sees only the table's own bytes, so no entry can run on into the preview.
    if (parseTable(c.p, tableLength, count, entries) != TableParse::Ok)
        return false;
    // Skips the full declared length even if parsing stopped early, so the preview is found in the
    // right place.
    c.p += tableLength;
    c.left -= tableLength;

    LassoPaintPreset p;
    p.name = entryString(entries, "name", "Untitled");
    p.uuid = entryString(entries, "uuid", std::string());
    if (p.uuid.empty())
        p.uuid = stem;
    p.captureColours = entryBool(entries, "captureColours", false);
    p.groupId = entryString(entries, "groupId", std::string());
    p.previewVersion = entryInt(entries, "previewVersion", 0);
    // Only three channels are stored and alpha is set to 1. Missing entries give a black
    // foreground, and below a white background.
    p.foreground = Colour{entryFloat(entries, "fgR", 0.0f), entryFloat(entries, "fgG", 0.0f),
                          entryFloat(entries, "fgB", 0.0f), 1.0f};
    p.background = Colour{entryFloat(entries, "bgR", 1.0f), entryFloat(entries, "bgG", 1.0f),
                          entryFloat(entries, "bgB", 1.0f), 1.0f};
    p.settings = settingsFromEntries(entries);

    uint32_t w = 0;
    uint32_t h = 0;
    // The preview is optional: if it is missing, cut short or out of range, the preset still
    // loads, just without one.
    if (c.u32(w) && c.u32(h)) {
        // A stored size above 2147483647 turns negative here and is rejected by the lower bound.
        const int32_t width = int32_t(w);
        const int32_t height = int32_t(h);
        if (width >= 1 && width <= kMaxPreviewSide && height >= 1 && height <= kMaxPreviewSide) {
            // At most 4096 x 4096 x 4 = 67108864 bytes, computed in size_t after the sides have
            // been checked.
            const size_t bytes = size_t(width) * size_t(height) * 4u;
            // Only what the file holds is ever allocated.
            if (c.left >= bytes) {
                p.previewPixels.assign(c.p, c.p + bytes);
                p.previewWidth = width;
                p.previewHeight = height;
            }
        }
    }
    preset = std::move(p);
    return true;
}

bool readLassoSetFile(const QString& path, LassoPaintPreset& preset) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A preset is a small table and a preview of at most 4096 x 4096 pixels: a file larger than
    // that with room for a generous table is not one.
    constexpr qint64 kMaxFile = 24 + (qint64(64) << 20) + qint64(kMaxPreviewSide) * kMaxPreviewSide * 4;
    // Checked before readAll, so an oversized file is never brought into memory.
    if (file.size() > kMaxFile)
        return false;
    const QByteArray bytes = file.readAll();
    // Used as the uuid when the table holds none or an empty one.
    const std::string stem = QFileInfo(path).completeBaseName().toUtf8().toStdString();
    return readLassoSetBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), stem,
                             preset);
}

} // namespace vesk
