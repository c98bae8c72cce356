#pragma once

#include "document/layers/adjustment_data.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// ".cube" colour lookup files (the text format of colour grading tools), read only.
namespace vesk {

// Largest ".cube" file readCubeLutFile reads: the largest table (256 per axis) written with
// generous number widths stays well below it.
inline constexpr int64_t kMaxCubeFileBytes = int64_t(1) << 30;

// The whole text of a ".cube" file into lut's size and data (its name is left alone). One
// pass: keywords are case-insensitive, "#" lines, blank lines, indents and "\r\n" line ends
// are accepted, a row that does not hold three finite numbers is skipped, the domain lines
// are ignored (the domain is always 0..1) and values are kept as read. A 1-D table becomes
// the 3-D table of the same size. On failure false, lut untouched and error one of the
// fixed "cube: ..." messages. Pure; any thread.
bool parseCubeLut(const QByteArray& text, Lut3D& lut, QString& error);

// Any thread. The file at path, size-checked before it is read, parsed into a new table
// named after the file (without folder). Null with error set when the file cannot be opened,
// is larger than kMaxCubeFileBytes or does not parse.
std::shared_ptr<const Lut3D> readCubeLutFile(const QString& path, QString& error);

} // namespace vesk
