/*
 * Writes and reads the ZIP archives that hold packs, with entries stored uncompressed, and
 * computes the CRC-32 and SHA-256 digests they rely on. The writer appends each entry's local
 * header and data to a memory buffer and remembers its checksum, size and offset; finish() then
 * appends the central directory and end record from those notes and saves the buffer. Both readers
 * go the other way: end record, directory, overlap check, local header, data, checksum. One reader
 * unpacks a whole archive already in memory, the other seeks in a file to fetch a single entry.
 * Every size and offset read is checked against the archive's length before it is used.
 */
#include "library/pack_zip.h"

#include "core/durable_save_file.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <set>

namespace vesk {

namespace {

const std::array<uint32_t, 256>& crcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            // Eight shift steps turn the byte value n into its table entry. For n = 128, seven
            // steps only shift it down to 1, and the eighth shifts that out and leaves 0xEDB88320.
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// The order matters: transform() uses entry i in round i. A changed value would alter every
// digest, and asset files are named by digest.
constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie in 1 to 31, because n = 0 would shift by 32, which is undefined for a 32-bit value.
// The calls here use 2 to 25.
uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Assembles little-endian bytes one by one, so neither the host's byte order nor the alignment of
// p matters. The caller must have checked that two bytes are there.
uint16_t u16At(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
// Each byte is widened before its shift, since a promoted int shifted by 24 could run into the
// sign bit. The bytes 50 4B 03 04 give 0x04034B50, the local header signature.
uint32_t u32At(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr size_t kEndRecordBytes = 22;
// The end record closes with a comment whose length is a 16-bit field, so its start lies at most
// 22 + 65535 bytes before the end of the archive.
constexpr size_t kEndSearchBytes = 22 + 65535;
constexpr size_t kCentralBytes = 46;
constexpr size_t kLocalBytes = 30;

const char* const kCorruptDirectory = "corrupt zip directory";
const char* const kCompressed = "pack entries are compressed - Vesk Paint packs are stored uncompressed, "
                                "please use an original .vpack file";

// The end record nearest the end of tail (the last bytes of the archive); -1 when none.
int64_t findEndRecord(const uint8_t* tail, size_t size) {
    if (size < kEndRecordBytes) {
        return -1;
    }
    // Scans backwards and stops at the lowest offset a record could have. With 100,000 bytes it
    // tries 99,978 down to 34,443. Starting 22 bytes before the end means a returned offset has a
    // whole fixed-size record behind it, so callers read its fields without another check.
    const size_t lowest = size > kEndSearchBytes ? size - kEndSearchBytes : 0;
    for (size_t at = size - kEndRecordBytes + 1; at-- > lowest;) {
        if (u32At(tail + at) == kEndSignature) {
            return int64_t(at);
        }
    }
    return -1;
}

struct DirectoryEntry {
    std::string name;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t localOffset = 0;
    // Set for an empty name or one ending in "/". Such entries count as directory records but are
    // left out of the data and overlap checks.
    bool folder = false;
};

// A name that could leave the folder it is unpacked into, or that no file system keeps as given.
bool unsafeName(const std::string& name) {
    // front() needs a non-empty name, which parseDirectory() makes sure of before calling.
    if (name.front() == '/') {
        return true;
    }
    size_t start = 0;
    // Runs one step past the last character so that the final component is tested too. "blobs/.."
    // and "a/../b" are refused, while "a..b" passes because only a whole component equal to ".."
    // counts.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            if (name.compare(start, i - start, "..") == 0 && i - start == 2) {
                return true;
            }
            start = i + 1;
            continue;
        }
        // Taken as unsigned so that bytes from 0x80 up, as in UTF-8 names, are not negative and
        // mistaken for control bytes.
        const auto c = uint8_t(name[i]);
        if (c < 0x20 || c == '\\' || c == ':') {
            return true;
        }
    }
    return false;
}

// Every record of a directory held in dir (count records, each inside the directory bytes),
// refusing duplicate and unsafe names.
bool parseDirectory(const uint8_t* dir, size_t dirSize, uint32_t count, std::vector<DirectoryEntry>& out,
                    std::string& error) {
    size_t at = 0;
    std::set<std::string> names;
    // The count comes from the archive, so the reservation is also limited by how many records the
    // directory bytes could hold: 92 bytes allow 2, whatever the count says.
    out.reserve(std::min<size_t>(count, dirSize / kCentralBytes));
    for (uint32_t i = 0; i < count; ++i) {
        // at never exceeds dirSize, so the subtraction cannot wrap.
        if (dirSize - at < kCentralBytes || u32At(dir + at) != kCentralSignature) {
            error = kCorruptDirectory;
            return false;
        }
        const uint8_t* r = dir + at;
        DirectoryEntry e;
        e.method = u16At(r + 10);
        e.crc = u32At(r + 16);
        e.compressedSize = u32At(r + 20);
        e.size = u32At(r + 24);
        const size_t nameLength = u16At(r + 28);
        const size_t extraLength = u16At(r + 30);
        const size_t commentLength = u16At(r + 32);
        e.localOffset = u32At(r + 42);
        if (dirSize - at - kCentralBytes < nameLength) {
            error = kCorruptDirectory;
            return false;
        }
        e.name.assign(reinterpret_cast<const char*>(r + kCentralBytes), nameLength);
        const size_t recordBytes = kCentralBytes + nameLength + extraLength + commentLength;
        // The extra field and comment are skipped unread. If their lengths run past the directory,
        // at stops at its end: the last record is still accepted, but a further one then fails the
        // length test above.
        at = dirSize - at < recordBytes ? dirSize : at + recordBytes;
        e.folder = e.name.empty() || e.name.back() == '/';
        // Folder names take part in the duplicate test as well. Empty names are exempt from both
        // tests and may repeat.
        if (!e.name.empty() && (unsafeName(e.name) || !names.insert(e.name).second)) {
            error = kCorruptDirectory;
            return false;
        }
        out.push_back(std::move(e));
    }
    return true;
}

// True when two of the [begin, end) ranges share a byte.
bool overlapping(std::vector<std::pair<uint64_t, uint64_t>> ranges) {
    // After sorting by begin, comparing neighbours is enough: if a range reaches into a later one,
    // it also reaches into the one right after it. Ranges that only touch are fine, so [0, 40) and
    // [40, 90) pass while [0, 40) and [39, 90) do not.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first < ranges[i - 1].second) {
            return true;
        }
    }
    return false;
}

std::string checksumMessage(const std::string& name) {
    return "pack is corrupt (checksum mismatch in '" + name + "')";
}

// Method and size checks shared by both readers; false with the message.
bool storedEntryOk(const DirectoryEntry& e, std::string& error) {
    if (e.method != 0) {
        error = kCompressed;
        return false;
    }
    // Stored data is its own compressed form, so the two sizes must agree. The readers then use
    // size alone for bounds, allocation and copying.
    if (e.compressedSize != e.size) {
        error = "corrupt zip entry sizes";
        return false;
    }
    return true;
}

} // namespace

uint32_t crc32(const uint8_t* data, size_t length) {
    const auto& table = crcTable();
    // The register starts with all bits set and is inverted at the end, so empty data gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {
}

// Mixes one 64-byte block into state_. The caller must supply all 64 bytes.
void Sha256::transform(const uint8_t* block) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        // SHA-256 reads its words big-endian, the opposite of the ZIP fields, so u32At() cannot
        // serve here.
        w[i] = (uint32_t(block[i * 4]) << 24) | (uint32_t(block[i * 4 + 1]) << 16) |
               (uint32_t(block[i * 4 + 2]) << 8) | uint32_t(block[i * 4 + 3]);
    }
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const uint32_t ch = (e & f) ^ (~e & g);
        const uint32_t t1 = h + s1 + ch + kRoundConstants[size_t(i)] + w[i];
        const uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = s0 + maj;
        // The variables move down by one from h to a. Each is copied before it is overwritten, so
        // these assignments cannot be reordered, and t1 and t2 must be computed first from the old
        // values.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The result is added to the previous state rather than replacing it, which chains each block
    // to those before it.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

// Collects input in block_ and transforms each time it fills. After 100 bytes on a fresh object,
// one block is done and 36 bytes wait. On return blockUsed_ is below 64, so finalHex() has room
// for its marker byte. With length 0, data is not touched and may be null.
void Sha256::update(const uint8_t* data, size_t length) {
    totalBytes_ += length;
    while (length > 0) {
        const size_t take = std::min(length, block_.size() - blockUsed_);
        std::memcpy(block_.data() + blockUsed_, data, take);
        blockUsed_ += take;
        data += take;
        length -= take;
        if (blockUsed_ == block_.size()) {
            transform(block_.data());
            blockUsed_ = 0;
        }
    }
}

std::string Sha256::finalHex() {
    const uint64_t bits = totalBytes_ * 8;
    block_[blockUsed_++] = 0x80;
    // The last 8 bytes of the final block hold the message length. With 55 waiting bytes the
    // marker makes 56 and the length still fits; with 56 it makes 57, so this block is zero-filled
    // and processed, and the length goes into another.
    if (blockUsed_ > 56) {
        std::fill(block_.begin() + blockUsed_, block_.end(), 0);
        transform(block_.data());
        blockUsed_ = 0;
    }
    std::fill(block_.begin() + blockUsed_, block_.begin() + 56, 0);
    for (int i = 0; i < 8; ++i) {
        // The length is in bits, highest byte first. A 3-byte message has 24 bits, so byte 63
        // becomes 0x18 and bytes 56 to 62 stay 0.
        block_[56 + i] = uint8_t(bits >> (56 - 8 * i));
    }
    transform(block_.data());
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (uint32_t word : state_) {
        for (int shift = 28; shift >= 0; shift -= 4) {
            hex.push_back(digits[(word >> shift) & 0xF]);
        }
    }
    return hex;
}

std::string sha256Hex(const std::vector<uint8_t>& bytes) {
    Sha256 sha;
    sha.update(bytes.data(), bytes.size());
    return sha.finalHex();
}

ZipWriter::ZipWriter() {
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    const QDate d = now.date();
    // Packs hours from bit 11, minutes from bit 5 and seconds halved, as DOS time has a two-second
    // step: 13:45:30 becomes 26624 + 1440 + 15 = 28079. The date packs years since 1980 from bit
    // 9, the month from bit 5 and the day. Both fields are read for the local headers and again in
    // finish(), so a caller that sets its own must do so before the first entry, or the two
    // headers would disagree.
    dosTime = uint16_t(t.hour() * 2048 + t.minute() * 32 + t.second() / 2);
    dosDate = uint16_t(std::max(0, d.year() - 1980) * 512 + d.month() * 32 + d.day());
}

void ZipWriter::putU16(uint16_t value) {
    buffer_.push_back(uint8_t(value));
    buffer_.push_back(uint8_t(value >> 8));
}

void ZipWriter::putU32(uint32_t value) {
    putU16(uint16_t(value));
    putU16(uint16_t(value >> 16));
}

uint64_t ZipWriter::archiveSize() const {
    // directoryBytes_ counts the central records still to be written, so the sum holds until
    // finish() appends them to buffer_.
    return buffer_.size() + directoryBytes_ + kEndRecordBytes;
}

// From "version needed" to "extra field length": the same in the local and the central header.
void ZipWriter::putSharedFields(const Entry& e) {
    // Version 2.0, no flags and method 0 (stored); the size is written twice because nothing is
    // compressed. These 26 bytes plus the signature make up the 30 of kLocalBytes.
    putU16(20);
    putU16(0);
    putU16(0);
    putU16(dosTime);
    putU16(dosDate);
    putU32(e.crc);
    putU32(e.size);
    putU32(e.size);
    putU16(uint16_t(e.name.size()));
    putU16(0);
}

// Copies the data into the archive, so the caller's buffer is free afterwards. Names are not
// checked here: they must be distinct and pass unsafeName()'s rules, or the readers will refuse
// the whole archive. Once an error is set, later calls fail as well.
bool ZipWriter::addStoredEntry(const std::string& name, const uint8_t* data, size_t size) {
    if (!error_.isEmpty()) {
        return false;
    }
    if (entries_.size() >= kMaxEntries) {
        error_ = QStringLiteral("The pack would hold more than %1 files.").arg(kMaxEntries);
        return false;
    }
    // An entry costs its data, both headers and its name twice: a 10-byte name with 100 bytes of
    // data adds 30 + 46 + 20 + 100 = 196. Passing this test is what makes the 16- and 32-bit casts
    // below and in finish() lossless.
    if (name.size() > 0xFFFF ||
        archiveSize() + kLocalBytes + kCentralBytes + 2 * uint64_t(name.size()) + size > kMaxArchiveBytes) {
        error_ = QStringLiteral("The pack would reach 4 GiB, more than a pack can hold.");
        return false;
    }
    // The offset must be taken before the local header is appended, since it is where that header
    // begins.
    Entry e{name, crc32(data, size), uint32_t(size), uint32_t(buffer_.size())};
    putU32(kLocalSignature);
    putSharedFields(e);
    buffer_.insert(buffer_.end(), name.begin(), name.end());
    buffer_.insert(buffer_.end(), data, data + size);
    directoryBytes_ += kCentralBytes + name.size();
    entries_.push_back(std::move(e));
    return true;
}

bool ZipWriter::finish(const QString& path) {
    if (!error_.isEmpty()) {
        return false;
    }
    // Taken after the last entry's data and before the first central record; the end record needs
    // it to locate the directory.
    const auto directoryOffset = uint32_t(buffer_.size());
    for (const Entry& e : entries_) {
        putU32(kCentralSignature);
        putU16(20);
        putSharedFields(e);
        putU16(0);
        putU16(0);
        putU16(0);
        putU32(0);
        putU32(e.offset);
        buffer_.insert(buffer_.end(), e.name.begin(), e.name.end());
    }
    const auto directorySize = uint32_t(buffer_.size() - directoryOffset);
    putU32(kEndSignature);
    putU16(0);
    putU16(0);
    putU16(uint16_t(entries_.size()));
    putU16(uint16_t(entries_.size()));
    putU32(directorySize);
    putU32(directoryOffset);
    putU16(0);
    return saveFileDurably(path, buffer_.data(), buffer_.size(), &error_);
}

namespace ZipReader {

// Adds the file entries to the map without clearing it first. Nothing is added until every header
// and range has been checked, but a checksum failure can come after earlier entries were copied,
// so the map counts only when this returns true.
bool readAllEntries(const std::vector<uint8_t>& archive, std::map<std::string, std::vector<uint8_t>>& entries,
                    std::string& error) {
    const size_t s = archive.size();
    if (s < kEndRecordBytes) {
        error = "file too small to be a pack";
        return false;
    }
    const int64_t end = findEndRecord(archive.data(), s);
    if (end < 0) {
        error = "not a zip file";
        return false;
    }
    const uint8_t* endRecord = archive.data() + end;
    const uint32_t count = u16At(endRecord + 10);
    const uint64_t dirSize = u32At(endRecord + 12);
    const uint64_t dirOffset = u32At(endRecord + 16);
    // Both values are 32-bit fields held in 64 bits, so the sum cannot wrap.
    if (dirOffset + dirSize > s) {
        error = kCorruptDirectory;
        return false;
    }
    if (count == 0) {
        return true;
    }
    std::vector<DirectoryEntry> directory;
    if (!parseDirectory(archive.data() + dirOffset, size_t(dirSize), count, directory, error)) {
        return false;
    }
    // Where each file entry's data lies; checked against the others before anything is copied.
    struct Span {
        uint64_t begin;
        uint64_t dataBegin;
        uint64_t end;
        // Points into directory, which must not grow or move while the spans are in use.
        const DirectoryEntry* entry;
    };
    std::vector<Span> spans;
    for (const DirectoryEntry& e : directory) {
        if (e.folder) {
            continue;
        }
        if (!storedEntryOk(e, error)) {
            return false;
        }
        const uint64_t local = e.localOffset;
        if (local + kLocalBytes > s || u32At(archive.data() + local) != kLocalSignature) {
            error = "corrupt zip local header";
            return false;
        }
        const uint8_t* header = archive.data() + local;
        // Uses the local header's own name and extra lengths, which may differ from the
        // directory's. A header at 100 with a 9-byte name and no extra field puts the data at 139.
        // Checksum and size still come from the directory.
        const uint64_t dataBegin = local + kLocalBytes + u16At(header + 26) + u16At(header + 28);
        if (dataBegin + e.size > s) {
            error = "truncated zip entry";
            return false;
        }
        spans.push_back({local, dataBegin, dataBegin + e.size, &e});
    }
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    ranges.reserve(spans.size());
    for (const Span& span : spans) {
        ranges.emplace_back(span.begin, span.end);
    }
    if (overlapping(std::move(ranges))) {
        error = kCorruptDirectory;
        return false;
    }
    for (const Span& span : spans) {
        const uint8_t* data = archive.data() + span.dataBegin;
        if (crc32(data, span.entry->size) != span.entry->crc) {
            error = checksumMessage(span.entry->name);
            return false;
        }
        entries[span.entry->name].assign(data, data + span.entry->size);
    }
    return true;
}

// Reads only the tail, the directory and the requested entry, so a compressed or damaged entry
// elsewhere does not make it fail. bytes is assigned only on success.
bool readFileEntry(const QString& path, const std::string& name, std::vector<uint8_t>& bytes,
                   std::string& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "couldn't open pack";
        return false;
    }
    const uint64_t length = uint64_t(file.size());
    if (length < kEndRecordBytes) {
        error = "file too small to be a pack";
        return false;
    }
    const uint64_t tailSize = std::min<uint64_t>(length, kEndSearchBytes);
    std::vector<uint8_t> tail(tailSize);
    if (!file.seek(qint64(length - tailSize)) ||
        file.read(reinterpret_cast<char*>(tail.data()), qint64(tailSize)) != qint64(tailSize)) {
        error = "couldn't read pack directory";
        return false;
    }
    const int64_t end = findEndRecord(tail.data(), tail.size());
    if (end < 0) {
        error = "not a zip file";
        return false;
    }
    // end is an offset within tail, while dirOffset counts from the start of the file.
    const uint32_t count = u16At(tail.data() + end + 10);
    const uint64_t dirSize = u32At(tail.data() + end + 12);
    const uint64_t dirOffset = u32At(tail.data() + end + 16);
    if (dirOffset + dirSize > length) {
        error = kCorruptDirectory;
        return false;
    }
    // The check above limits this allocation to the file's length.
    std::vector<uint8_t> dir(dirSize);
    if (!file.seek(qint64(dirOffset)) ||
        file.read(reinterpret_cast<char*>(dir.data()), qint64(dirSize)) != qint64(dirSize)) {
        error = "couldn't read pack directory";
        return false;
    }
    std::vector<DirectoryEntry> directory;
    if (!parseDirectory(dir.data(), dir.size(), count, directory, error)) {
        return false;
    }
    // Without reading every local header, each entry takes at least its header and its data
    // from its offset on: ranges that overlap even so share bytes.
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    ranges.reserve(directory.size());
    for (const DirectoryEntry& e : directory) {
        if (!e.folder) {
            ranges.emplace_back(e.localOffset, uint64_t(e.localOffset) + kLocalBytes + e.size);
        }
    }
    if (overlapping(std::move(ranges))) {
        error = kCorruptDirectory;
        return false;
    }
    for (const DirectoryEntry& e : directory) {
        if (e.name != name) {
            continue;
        }
        if (!storedEntryOk(e, error)) {
            return false;
        }
        uint8_t header[kLocalBytes];
        if (!file.seek(e.localOffset) ||
            file.read(reinterpret_cast<char*>(header), qint64(kLocalBytes)) != qint64(kLocalBytes) ||
            u32At(header) != kLocalSignature) {
            error = "corrupt zip local header";
            return false;
        }
        const uint64_t dataBegin =
            uint64_t(e.localOffset) + kLocalBytes + u16At(header + 26) + u16At(header + 28);
        // Must come before the buffer is allocated, because size is whatever the directory claims.
        if (dataBegin + e.size > length) {
            error = "truncated zip entry";
            return false;
        }
        std::vector<uint8_t> data(e.size);
        if (!file.seek(qint64(dataBegin)) ||
            file.read(reinterpret_cast<char*>(data.data()), qint64(e.size)) != qint64(e.size)) {
            error = "truncated zip entry";
            return false;
        }
        if (crc32(data.data(), data.size()) != e.crc) {
            error = checksumMessage(e.name);
            return false;
        }
        bytes = std::move(data);
        return true;
    }
    // Also the outcome for an archive with no entries.
    error = "entry not found in pack";
    return false;
}

} // namespace ZipReader

} // namespace vesk
