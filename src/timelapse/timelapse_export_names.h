#pragma once

#include <QString>
#include <QtGlobal>

namespace vesk {

// The pieces an export proposes before the save dialog opens. Main thread only (the folder
// reads the settings store).

// name with each of \ / : * ? " < > | replaced by "_", one for one, so the length stays.
QString sanitiseFileName(const QString& name);
// Where the save dialog starts: the painting's own folder when it exists, else the folder the
// last export went to ("ui/lastDir", only read here), else the movies folder.
QString defaultExportFolder(const QString& paintingPath);
// "1.50 GB", "12.3 MB", "7 KB": the binary units the recordings list shows.
QString formatByteSize(qint64 bytes);

} // namespace vesk
