#pragma once

#include <QString>

namespace vesk {

class DocumentList;

// The one test every road that opens a file asks first: a painting already open is shown in
// its tab, never read into a second, independent copy, because two copies of one file record
// into one timelapse session and each save overwrites the other's work. GUI thread only.
namespace openfiles {

// Whether two paths name one file on disk, however either spells it (relative parts, links,
// doubled separators). Paths of files that do not exist compare by their cleaned absolute form.
bool isSameFile(const QString& a, const QString& b);

// The tab index of the open document whose file is path, -1 when none holds it.
int indexOfOpenFile(const DocumentList& documents, const QString& path);

} // namespace openfiles

} // namespace vesk
