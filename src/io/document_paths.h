#pragma once

#include <QString>

namespace vesk {

// True for a path ending in ".wip", ".psd" or ".psb" (letter case ignored), whether or not the
// file exists, or for a file whose image format a reader recognises from its content. Decides
// which command-line arguments and dropped files are handed to the open; a missing or damaged
// document is then reported by the open itself.
bool isOpenableDocumentPath(const QString& path);

// True for a path ending in ".psd" or ".psb", letter case ignored.
bool isPsdPath(const QString& path);

// True for a path ending in ".wip", letter case ignored.
bool isWipPath(const QString& path);

} // namespace vesk
