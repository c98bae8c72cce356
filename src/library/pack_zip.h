#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vesk {

// The ZIP CRC-32 (reflected 0xEDB88320). The table is built once, thread-safely.
uint32_t crc32(const uint8_t* data, size_t length);

// FIPS 180-4 SHA-256, fed in pieces.
class Sha256 {
public:
    Sha256();
    void update(const uint8_t* data, size_t length);
    // Pads, finishes and renders the digest as 64 lower-case hex digits. Call once.
    std::string finalHex();

private:
    void transform(const uint8_t* block);
    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> block_{};
    size_t blockUsed_ = 0;
    uint64_t totalBytes_ = 0;
};

std::string sha256Hex(const std::vector<uint8_t>& bytes);

// Builds a stored (uncompressed) archive in memory and writes it durably in one go: a failed
// write leaves any earlier file at the path byte for byte. The format has no ZIP64 records, so
// the writer refuses an archive that would reach 4 GiB or 65,535 entries instead of wrapping
// its 16- and 32-bit fields.
class ZipWriter {
public:
    static constexpr size_t kMaxEntries = 65534;
    static constexpr uint64_t kMaxArchiveBytes = 0xFFFFFFFFull;

    ZipWriter();
    // False (and nothing added) when the entry would break the format's limits; the writer
    // then refuses to finish.
    bool addStoredEntry(const std::string& name, const uint8_t* data, size_t size);
    // The size finish() would write.
    uint64_t archiveSize() const;
    bool finish(const QString& path);
    QString errorString() const { return error_; }

    uint16_t dosTime = 0;
    uint16_t dosDate = 0;

private:
    struct Entry {
        std::string name;
        uint32_t crc = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
    };
    void putU16(uint16_t value);
    void putU32(uint32_t value);
    void putSharedFields(const Entry& e);
    std::vector<uint8_t> buffer_;
    std::vector<Entry> entries_;
    uint64_t directoryBytes_ = 0;
    QString error_;
};

// Readers of stored archives. Both refuse (with "corrupt zip directory") an archive whose file
// entries share a name, carry a name that could leave a folder (a ".." component, a leading
// "/", a "\", a ":" or a control byte), or whose entries overlap or hold more bytes than the
// archive, so a crafted directory can ask for no more memory than the archive itself.
namespace ZipReader {

bool readAllEntries(const std::vector<uint8_t>& archive, std::map<std::string, std::vector<uint8_t>>& entries,
                    std::string& error);
bool readFileEntry(const QString& path, const std::string& name, std::vector<uint8_t>& bytes,
                   std::string& error);

} // namespace ZipReader

} // namespace vesk
