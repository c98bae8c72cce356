#pragma once

#include <QByteArray>
#include <QString>

namespace vesk {

// The downloaded installer on disk. The file lives in a folder only this user can enter
// (privateTempFolder by default), is always created new, and is never reached through a
// link, so between the download and the start nobody else can put their own program at
// its path.

// The installer's file name inside the folder.
QString installerFileName();

// Writes bytes to a new file "<folder>/<installerFileName>" that only this user may read,
// write and run; a file of that name left by an earlier download is removed first. The
// full path, or empty when the folder is empty or the file could not be written whole (a
// partial file is removed again).
QString writeInstallerFile(const QString& folder, const QByteArray& bytes);

// The SHA-256 digest of the regular file at path as lower-case hexadecimal, read without
// following a link; empty when it cannot be read.
QString fileSha256Hex(const QString& path);

// True when expected is not empty and equals the digest of the file at path, letter case
// ignored.
bool installerMatchesDigest(const QString& path, const QString& expected);

} // namespace vesk
