/*
 * Recognises a recording's files by their names and deletes just those. The name test serves both
 * the check for finished frames and the list of own files, and removal works through that list
 * before it tries the folder itself. A file that fails the test stays on disk and so keeps its
 * folder.
 */
#include "timelapse/timelapse_session_files.h"

#include "timelapse/timelapse_edits.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace vesk {

bool isTimelapseFrameFileName(const QString& name, bool partOk) {
    QStringView rest(name);
    if (partOk && rest.endsWith(u".part"))
        rest.chop(5);
    if (!rest.startsWith(u"frame_") || !rest.endsWith(u".jpg"))
        return false;
    // Drops "frame_" and ".jpg", so "frame_000012_canvas.jpg" leaves "000012_canvas".
    rest = rest.mid(6, rest.size() - 6 - 4);
    // Six digits at least: the numbers grow past 999,999 in a long session.
    const qsizetype underscore = rest.indexOf(u'_');
    // A missing underscore ends here too, as indexOf then gives -1.
    if (underscore < 6)
        return false;
    const QStringView digits = rest.left(underscore);
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    const QStringView stream = rest.mid(underscore + 1);
    for (int s = 0; s < kTimelapseStreamCount; ++s)
        if (stream == timelapseStreamName(s))
            return true;
    return false;
}

bool hasTimelapseFrameFiles(const QString& folder) {
    if (folder.isEmpty())
        return false;
    // The wildcard is just a first pass: "frame_notes.jpg" matches it and is turned down by the
    // name test.
    const QStringList names = QDir(folder).entryList({QStringLiteral("frame_*.jpg")}, QDir::Files);
    return std::any_of(names.begin(), names.end(),
                       [](const QString& n) { return isTimelapseFrameFileName(n, false); });
}

QStringList timelapseSessionOwnFiles(const QString& folder) {
    QStringList out;
    if (folder.isEmpty())
        return out;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (name == QLatin1String("session.json") || name == QLatin1String("edits.json") ||
            isTimelapseFrameFileName(name, true))
            out.append(dir.filePath(name));
    return out;
}

bool removeTimelapseSessionFiles(const QString& folder) {
    if (folder.isEmpty())
        return false;
    bool ok = true;
    // One failure does not stop the loop; the remaining files are still tried.
    for (const QString& path : timelapseSessionOwnFiles(folder))
        if (!QFile::remove(path))
            ok = false;
    QDir dir(folder);
    if (!dir.exists())
        return ok;
    // Hidden and system entries count as content, so a folder with one hidden file left in it is
    // kept.
    if (!dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return ok;
    // rmdir, not removeRecursively: only a folder with nothing left in it goes.
    if (!QDir().rmdir(dir.absolutePath()))
        ok = false;
    return ok;
}

} // namespace vesk
