#pragma once

#include "document/tiles/tile_record.h"

#include <QString>

#include <cstdint>
#include <vector>

// The scratch files the undo history spills old tile records to: one file per entry, named
// "<folder>/vesk_history_<pid>_<serial>.tmp", holding a little-endian uint32 record count and
// then per record: int32 x, int32 y, uint8 present, uint8 compressed, uint32 raw size,
// uint32 length and the bytes as held in memory. No header.
//
// Files are created new (never through an existing file or link) and readable by this user
// only. Any thread may call these functions; each call works on its own file.
namespace vesk::historyscratch {

// The longest record a file may hold: a selection chunk (4 MiB), which is also more than the
// largest tile (512 x 512 x 8 bytes). Raw sizes of compressed records obey the same limit.
constexpr uint32_t kMaxRecordBytes = 4u * 1024u * 1024u;
// Bytes of one record before its data.
constexpr uint64_t kRecordHeaderBytes = 18;

// The folder for scratch files: `configured` when not empty (used as given, not created),
// otherwise the program's private folder under the system temporary folder (made on first
// use, owned by this user with no access for others). Empty when that folder is unusable.
QString folderFor(const QString& configured);

// The next file name in `folder`; the serial is process-wide, so no two histories of the
// process ever share a name.
QString nextPath(const QString& folder);

// Writes the records to a new file at path. On success returns true with the file's size in
// *fileSize; on failure nothing is left behind and *error says why.
bool write(const QString& path, const std::vector<TileRecord>& records, uint64_t* fileSize, QString* error);

// Reads a file written by write(). The file must hold exactly expectedCount records and be
// exactly expectedSize bytes long; every count, flag combination and length is checked
// against the file's size and kMaxRecordBytes before anything is allocated. On failure `out`
// is empty and *error says why.
bool read(const QString& path, uint32_t expectedCount, uint64_t expectedSize, std::vector<TileRecord>& out,
          QString* error);

// Removes a scratch file; false when it could not be removed.
bool remove(const QString& path);

} // namespace vesk::historyscratch
