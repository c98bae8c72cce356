#pragma once
// Builds ".abr" brush sets byte by byte for the tests: the old layouts (versions 1 and 2), the
// sectioned layout's blocks ("samp", "patt", "desc") and descriptor objects. Big-endian
// throughout. Pieces are byte vectors that concatenate, so a test can cut or corrupt any of
// them.

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace abrtest {

using Bytes = std::vector<uint8_t>;

inline void put(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}
inline void u8(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
}
inline void u16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void u32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}
inline void i32(Bytes& b, int32_t v) {
    u32(b, uint32_t(v));
}
inline void f64(Bytes& b, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    u32(b, uint32_t(bits >> 32));
    u32(b, uint32_t(bits));
}
inline void raw(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
}
inline void zeros(Bytes& b, size_t n) {
    b.insert(b.end(), n, 0);
}
inline void pad4(Bytes& b, size_t from = 0) {
    while ((b.size() - from) % 4)
        b.push_back(0);
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        put(out, p);
    return out;
}

// UTF-16 units with their 32-bit count.
inline Bytes unicode(const std::u16string& s) {
    Bytes b;
    u32(b, uint32_t(s.size()));
    for (char16_t c : s)
        u16(b, c);
    return b;
}

// A key with its length; four-character keys are written with length 0, as the files do.
inline Bytes key(const std::string& k) {
    Bytes b;
    u32(b, k.size() == 4 ? 0 : uint32_t(k.size()));
    raw(b, k);
    return b;
}

// PackBits: runs of three or more equal bytes repeat, the rest are literals of up to 128.
inline Bytes packRow(const Bytes& row) {
    Bytes out;
    size_t i = 0;
    while (i < row.size()) {
        size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            out.push_back(uint8_t(int8_t(1 - int(run))));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t n = 0;
        while (i + n < row.size() && n < 128) {
            if (i + n + 2 < row.size() && row[i + n] == row[i + n + 1] && row[i + n] == row[i + n + 2])
                break;
            ++n;
        }
        out.push_back(uint8_t(n - 1));
        out.insert(out.end(), row.begin() + std::ptrdiff_t(i), row.begin() + std::ptrdiff_t(i + n));
        i += n;
    }
    return out;
}

// A bitmap as the file stores it after its bounds and depth: the compression byte and the
// samples (rowBytes per row), packed when rle is set.
inline Bytes bitmapData(const Bytes& samples, size_t rowBytes, bool rle) {
    Bytes b;
    u8(b, rle ? 1 : 0);
    if (!rle) {
        put(b, samples);
        return b;
    }
    const size_t rows = rowBytes ? samples.size() / rowBytes : 0;
    Bytes packed;
    for (size_t r = 0; r < rows; ++r) {
        const Bytes row(samples.begin() + std::ptrdiff_t(r * rowBytes),
                        samples.begin() + std::ptrdiff_t((r + 1) * rowBytes));
        const Bytes p = packRow(row);
        u16(b, uint32_t(p.size()));
        put(packed, p);
    }
    put(b, packed);
    return b;
}

inline Bytes bounds(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    Bytes b;
    i32(b, top);
    i32(b, left);
    i32(b, bottom);
    i32(b, right);
    return b;
}

// 16-bit samples, big-endian.
inline Bytes wide(const std::vector<uint16_t>& samples) {
    Bytes b;
    for (uint16_t s : samples)
        u16(b, s);
    return b;
}

// ---- versions 1 and 2 ----

inline Bytes oldHeader(uint32_t version, uint32_t count) {
    Bytes b;
    u16(b, version);
    u16(b, count);
    return b;
}

inline Bytes oldRecord(uint32_t type, const Bytes& body) {
    Bytes b;
    u16(b, type);
    u32(b, uint32_t(body.size()));
    put(b, body);
    return b;
}

inline Bytes oldComputed(uint32_t spacing, uint32_t diameter, uint32_t roundness, int16_t angle,
                         uint32_t hardness) {
    Bytes body;
    zeros(body, 4);
    u16(body, spacing);
    u16(body, diameter);
    u16(body, roundness);
    u16(body, uint16_t(angle));
    u16(body, hardness);
    return oldRecord(1, body);
}

// A sampled tip of width x height at the given depth; name is written for version 2 only.
inline Bytes oldSampled(uint32_t version, uint32_t spacing, int32_t width, int32_t height, uint32_t depth,
                        const Bytes& samples, bool rle, const std::u16string& name = u"") {
    Bytes body;
    zeros(body, 4);
    u16(body, spacing);
    if (version == 2)
        put(body, unicode(name));
    u8(body, 1);
    zeros(body, 8);
    put(body, bounds(0, 0, height, width));
    u16(body, depth);
    put(body, bitmapData(samples, size_t(width) * (depth / 8), rle));
    return oldRecord(2, body);
}

// ---- the sectioned layout ----

inline Bytes header(uint32_t version, uint32_t subVersion) {
    Bytes b;
    u16(b, version);
    u16(b, subVersion);
    return b;
}

inline Bytes block(const std::string& k, const Bytes& data) {
    Bytes b;
    raw(b, "8BIM");
    raw(b, k);
    u32(b, uint32_t(data.size()));
    put(b, data);
    return b;
}

// One "samp" brush: its length word, the id (at most 46 bytes for sub-version 1) inside the
// skipped header, bounds, depth and bitmap, padded to four bytes.
inline Bytes sampBrush(uint32_t subVersion, const std::string& id, int32_t width, int32_t height,
                       uint32_t depth, const Bytes& samples, bool rle) {
    Bytes body;
    u8(body, uint32_t(id.size()));
    raw(body, id);
    body.resize(subVersion == 1 ? 47 : 301, 0);
    put(body, bounds(0, 0, height, width));
    u16(body, depth);
    put(body, bitmapData(samples, size_t(width) * (depth / 8), rle));
    Bytes b;
    u32(b, uint32_t(body.size()));
    put(b, body);
    pad4(b);
    return b;
}

// The section data: the brushes one after another (the block's length is the section's).
inline Bytes sampData(const std::vector<Bytes>& brushes) {
    Bytes inner;
    for (const Bytes& br : brushes)
        put(inner, br);
    return inner;
}

// One pattern record. planes are width x height bytes each (1 grey or indexed, 3 RGB).
inline Bytes pattern(const std::string& id, const std::u16string& name, uint32_t mode, int32_t width,
                     int32_t height, const std::vector<Bytes>& planes, bool rle) {
    Bytes body;
    u32(body, 1);
    u32(body, mode);
    u16(body, uint32_t(height));
    u16(body, uint32_t(width));
    put(body, unicode(name));
    u8(body, uint32_t(id.size()));
    raw(body, id);
    if (mode == 2)
        zeros(body, 768);
    zeros(body, 24);
    u32(body, uint32_t(planes.size()));
    for (const Bytes& plane : planes) {
        Bytes entry;
        zeros(entry, 4);
        put(entry, bounds(0, 0, height, width));
        u16(entry, 8);
        put(entry, bitmapData(plane, size_t(width), rle));
        u32(body, 1);
        u32(body, uint32_t(entry.size()));
        put(body, entry);
    }
    Bytes b;
    u32(b, uint32_t(body.size()));
    put(b, body);
    pad4(b);
    return b;
}

// ---- descriptors ----

inline Bytes object(const std::string& classId, const std::vector<Bytes>& items) {
    Bytes b = unicode(u"");
    put(b, key(classId));
    u32(b, uint32_t(items.size()));
    for (const Bytes& i : items)
        put(b, i);
    return b;
}

inline Bytes item(const std::string& k, const char* type, const Bytes& payload) {
    Bytes b = key(k);
    raw(b, type);
    put(b, payload);
    return b;
}

inline Bytes doub(const std::string& k, double v) {
    Bytes p;
    f64(p, v);
    return item(k, "doub", p);
}

inline Bytes untf(const std::string& k, const std::string& unit, double v) {
    Bytes p;
    raw(p, unit);
    f64(p, v);
    return item(k, "UntF", p);
}

inline Bytes longItem(const std::string& k, int32_t v) {
    Bytes p;
    i32(p, v);
    return item(k, "long", p);
}

inline Bytes boolItem(const std::string& k, uint8_t v) {
    return item(k, "bool", Bytes{v});
}

inline Bytes text(const std::string& k, const std::u16string& v) {
    return item(k, "TEXT", unicode(v));
}

inline Bytes enumItem(const std::string& k, const std::string& type, const std::string& value) {
    return item(k, "enum", cat({key(type), key(value)}));
}

inline Bytes objItem(const std::string& k, const Bytes& obj) {
    return item(k, "Objc", obj);
}

// List elements: "Objc" + object, or a type and its payload.
inline Bytes element(const char* type, const Bytes& payload) {
    Bytes b;
    raw(b, type);
    put(b, payload);
    return b;
}

inline Bytes list(const std::string& k, const std::vector<Bytes>& elements) {
    Bytes p;
    u32(p, uint32_t(elements.size()));
    for (const Bytes& e : elements)
        put(p, e);
    return item(k, "VlLs", p);
}

// The "desc" block data: the version 16 (unless left out) and the root object.
inline Bytes descData(const Bytes& root, bool version16 = true) {
    Bytes b;
    if (version16)
        u32(b, 16);
    put(b, root);
    return b;
}

// A root holding the brush list "Brsh".
inline Bytes brushList(const std::vector<Bytes>& entries) {
    std::vector<Bytes> elements;
    for (const Bytes& e : entries)
        elements.push_back(element("Objc", e));
    return object("null", {list("Brsh", elements)});
}

inline std::u16string utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

inline bool writeFile(const QString& path, const Bytes& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace abrtest
