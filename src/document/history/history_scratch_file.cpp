/*
 * Saves the tile records of a history entry to a temporary file and reads them back. A path comes
 * from folderFor and nextPath; write then creates the file and reports its size, and read accepts
 * the file only if that size and the record count match. The layout is a little-endian record
 * count, then for each record a header followed by its bytes. A failed write removes its file, and
 * a failed read leaves the output empty.
 */
#include "document/history/history_scratch_file.h"

#include "document/private_temp_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <atomic>
#include <cstring>

namespace vesk::historyscratch {

namespace {

// Shared by every history of the process: a name is never given twice.
std::atomic<uint64_t> gSerial{0};

// NewOnly makes the open fail if the name exists, so no existing file is overwritten. The
// owner-only permissions apply from the moment of creation.
bool openNew(QFile& file, const QString& path) {
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::NewOnly;
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    file.setFileName(path);
    if (file.open(mode, owner))
        return true;
    // The serial never repeats within this process, so a file of this name is left over from
    // a finished process with our id, or someone else's trap: its name is removed (never the
    // target of a link) and creation tried once more.
    const QFileInfo info(path);
    // The link test is separate because exists() follows links and is false for one whose target
    // is gone.
    if (info.isSymLink() || info.exists()) {
        QFile::remove(path);
        return file.open(mode, owner);
    }
    return false;
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

QString folderFor(const QString& configured) {
    return configured.isEmpty() ? privateTempFolder() : configured;
}

QString nextPath(const QString& folder) {
    // Relaxed order is enough: only the uniqueness of the number matters. Process 4321 with serial
    // 0 gets vesk_history_4321_0.tmp.
    const uint64_t serial = gSerial.fetch_add(1, std::memory_order_relaxed);
    return QStringLiteral("%1/vesk_history_%2_%3.tmp")
        .arg(folder)
        .arg(QCoreApplication::applicationPid())
        .arg(serial);
}

// Writes all records or leaves no file. fileSize is set only on success.
bool write(const QString& path, const std::vector<TileRecord>& records, uint64_t* fileSize, QString* error) {
    if (records.size() > UINT32_MAX) {
        setError(error, QStringLiteral("too many records"));
        return false;
    }
    QFile file;
    if (!openNew(file, path)) {
        setError(error, file.errorString());
        return false;
    }
    bool ok = true;
    uint8_t head[kRecordHeaderBytes];
    qToLittleEndian<uint32_t>(uint32_t(records.size()), head);
    ok = file.write(reinterpret_cast<const char*>(head), 4) == 4;
    for (size_t i = 0; ok && i < records.size(); ++i) {
        const TileRecord& r = records[i];
        // Applies the limits that read enforces, so a record that could not be loaded again is
        // refused now, while the caller still has it.
        if (r.data.size() > kMaxRecordBytes ||
            (r.compressed && (r.rawSize <= 0 || r.rawSize > int64_t(kMaxRecordBytes)))) {
            file.close();
            QFile::remove(path);
            setError(error, QStringLiteral("record %1 is larger than a tile").arg(i));
            return false;
        }
        // Header layout: tx at byte 0, ty at 4, the present flag at 8, the compressed flag at 9,
        // the raw size at 10 and the data length at 14. A negative coordinate survives the
        // unsigned cast: -1 is stored as 0xFFFFFFFF and reads back as -1.
        qToLittleEndian<uint32_t>(uint32_t(r.key.tx), head);
        qToLittleEndian<uint32_t>(uint32_t(r.key.ty), head + 4);
        head[8] = r.present ? 1 : 0;
        head[9] = r.compressed ? 1 : 0;
        qToLittleEndian<uint32_t>(r.compressed ? uint32_t(r.rawSize) : 0, head + 10);
        qToLittleEndian<uint32_t>(uint32_t(r.data.size()), head + 14);
        ok = file.write(reinterpret_cast<const char*>(head), qint64(kRecordHeaderBytes)) ==
             qint64(kRecordHeaderBytes);
        if (ok && !r.data.empty())
            ok = file.write(reinterpret_cast<const char*>(r.data.data()), qint64(r.data.size())) ==
                 qint64(r.data.size());
    }
    // Pushes buffered bytes out, so that a full disk shows up here and not unnoticed in close.
    if (ok)
        ok = file.flush();
    if (!ok || file.error() != QFileDevice::NoError) {
        // The text is taken before close, which can reset it.
        setError(error, file.errorString());
        file.close();
        QFile::remove(path);
        return false;
    }
    file.close();
    const qint64 size = QFileInfo(path).size();
    if (fileSize)
        *fileSize = size > 0 ? uint64_t(size) : 0;
    return true;
}

// Builds the records in a local vector and swaps them into out only after the last check, so a
// caller never sees part of a file.
bool read(const QString& path, uint32_t expectedCount, uint64_t expectedSize, std::vector<TileRecord>& out,
          QString* error) {
    out.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return false;
    }
    const qint64 size = file.size();
    if (size < 4 || uint64_t(size) != expectedSize) {
        setError(error, QStringLiteral("the file is %1 bytes long, not %2").arg(size).arg(expectedSize));
        return false;
    }
    uint8_t head[kRecordHeaderBytes];
    if (file.read(reinterpret_cast<char*>(head), 4) != 4) {
        setError(error, QStringLiteral("could not read the record count"));
        return false;
    }
    const uint32_t count = qFromLittleEndian<uint32_t>(head);
    uint64_t remaining = uint64_t(size) - 4;
    // Dividing the remaining size bounds the count before reserve, so a wrong count cannot ask for
    // more records than the file has room for.
    if (count != expectedCount || uint64_t(count) > remaining / kRecordHeaderBytes) {
        setError(error,
                 QStringLiteral("the file names %1 records, expected %2").arg(count).arg(expectedCount));
        return false;
    }
    std::vector<TileRecord> records;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (remaining < kRecordHeaderBytes ||
            file.read(reinterpret_cast<char*>(head), qint64(kRecordHeaderBytes)) !=
                qint64(kRecordHeaderBytes)) {
            setError(error, QStringLiteral("record %1 is cut short").arg(i));
            return false;
        }
        remaining -= kRecordHeaderBytes;
        TileRecord r;
        r.key = TileKey{int32_t(qFromLittleEndian<uint32_t>(head)),
                        int32_t(qFromLittleEndian<uint32_t>(head + 4))};
        r.present = head[8] != 0;
        r.compressed = head[9] != 0;
        const uint32_t rawSize = qFromLittleEndian<uint32_t>(head + 10);
        const uint32_t length = qFromLittleEndian<uint32_t>(head + 14);
        // An absent tile has no bytes; a compressed record holds at least the 4-byte length
        // prefix of a stream and unpacks to no more than a record may hold.
        const bool shapeOk =
            r.present ? (!r.compressed || (length >= 4 && rawSize > 0 && rawSize <= kMaxRecordBytes))
                      : length == 0;
        if (!shapeOk || length > kMaxRecordBytes || length > remaining) {
            setError(error, QStringLiteral("record %1 is malformed").arg(i));
            return false;
        }
        // Raw records are stored with a raw size of 0, and whatever the field holds for them is
        // ignored.
        r.rawSize = r.compressed ? int64_t(rawSize) : 0;
        if (length > 0) {
            r.data.resize(length);
            if (file.read(reinterpret_cast<char*>(r.data.data()), qint64(length)) != qint64(length)) {
                setError(error, QStringLiteral("record %1 is cut short").arg(i));
                return false;
            }
            remaining -= length;
        }
        records.push_back(std::move(r));
    }
    if (remaining != 0) {
        setError(error, QStringLiteral("%1 bytes follow the last record").arg(remaining));
        return false;
    }
    out.swap(records);
    return true;
}

// Succeeds when no file is left at the path, so an empty path or a file already gone counts as
// removed.
bool remove(const QString& path) {
    return path.isEmpty() || QFile::remove(path) || !QFileInfo::exists(path);
}

} // namespace vesk::historyscratch
