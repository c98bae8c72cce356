/*
 * Keeps a recording session as a folder of numbered JPEG frames with a session.json beside them,
 * and finds such folders again on disk. writeManifest saves the session's state; load reads it
 * back or, without a usable manifest, infers the streams from the frame files.
 * listTimelapseSessions and findRecordedSession run load on folders under the recordings roots and
 * replace the stored frame count with what the disk holds, counted from frame 0 to the first gap.
 * Sets of frame numbers are stored as text such as "1-3,7", with limits on reading so that a bad
 * manifest cannot fill memory. framePath, framePattern and countContiguousFrames share one naming
 * scheme and must change together.
 */
#include "timelapse/timelapse_session.h"

#include "settings/app_settings.h"
#include "core/bounded_file_read.h"
#include "core/durable_save_file.h"
#include "core/path_key.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

namespace vesk {

namespace {

// Caps last minus first of a single range. A wider range is skipped like a malformed part, while a
// total above the caller's limit refuses the whole list.
constexpr qint64 kMaxFrameListRange = 5000000;
// The recorder writes a few hundred bytes; the mirrored frames are runs, so even a session
// mirrored on every other frame stays far below this.
constexpr qint64 kMaxManifestBytes = qint64(4) << 20;

QString manifestPath(const QString& folder) {
    return folder + QStringLiteral("/session.json");
}

bool parseInt32(QStringView text, int& out) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok)
        return false;
    out = v;
    return true;
}

// canonicalFilePath resolves links but is empty for a path that does not exist, so a painting
// since moved or deleted is still compared by its absolute path.
QString normalisedAbsolute(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

} // namespace

bool TimelapseSession::streamEnabled(int stream) const {
    switch (stream) {
    case StreamCanvas:
        return streamCanvas;
    case StreamWindow:
        return streamWindow;
    case StreamView:
        return streamView;
    default:
        return false;
    }
}

// A size of -1 by -1 means unknown; writeManifest leaves such a stream's size out of the file.
QSize TimelapseSession::streamSize(int stream) const {
    switch (stream) {
    case StreamCanvas:
        return canvasSize;
    case StreamWindow:
        return windowSize;
    case StreamView:
        return viewSize;
    default:
        return {-1, -1};
    }
}

void TimelapseSession::setStreamSize(int stream, const QSize& size) {
    if (stream == StreamCanvas)
        canvasSize = size;
    else if (stream == StreamWindow)
        windowSize = size;
    else if (stream == StreamView)
        viewSize = size;
}

// Writes the current time as "updated" but leaves this object's own updated and created fields as
// they were. False for a session without a folder, or when the save fails.
bool TimelapseSession::writeManifest() const {
    if (folder.isEmpty())
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    QJsonObject obj;
    obj.insert(QStringLiteral("version"), 1);
    obj.insert(QStringLiteral("doc_path"), docPath);
    obj.insert(QStringLiteral("doc_title"), docTitle);
    // ISODate keeps whole seconds only, so sessions written within the same second compare as
    // equally new once read back.
    obj.insert(QStringLiteral("created"), (created.isValid() ? created : now).toString(Qt::ISODate));
    obj.insert(QStringLiteral("updated"), now.toString(Qt::ISODate));
    obj.insert(QStringLiteral("frames"), frames);
    obj.insert(QStringLiteral("stream_canvas"), streamCanvas);
    obj.insert(QStringLiteral("stream_window"), streamWindow);
    obj.insert(QStringLiteral("stream_view"), streamView);
    for (int s = 0; s < kTimelapseStreamCount; ++s) {
        const QSize size = streamSize(s);
        if (size.width() >= 0 && size.height() >= 0) {
            const QString name = timelapseStreamName(s);
            obj.insert(name + QStringLiteral("_w"), size.width());
            obj.insert(name + QStringLiteral("_h"), size.height());
        }
    }
    // A missing key reads back as empty text, which parseFrameList accepts as an empty set, so
    // leaving it out loses nothing.
    if (!mirroredFrames.isEmpty())
        obj.insert(QStringLiteral("mirrored"), formatFrameList(mirroredFrames));
    return saveFileDurably(manifestPath(folder), QJsonDocument(obj).toJson(QJsonDocument::Indented));
}

namespace {

// The manifest's object, or an empty one for a file that is missing, too large or not a manifest
// (a refused one says so in the log).
QJsonObject readManifestObject(const QString& folder) {
    const QString path = manifestPath(folder);
    QByteArray bytes;
    const BoundedRead result = readBoundedFile(path, kMaxManifestBytes, bytes);
    if (result == BoundedRead::TooLarge)
        logOversizedFile("[timelapse]", path, kMaxManifestBytes);
    if (result != BoundedRead::Ok)
        return {};
    // Bytes that are not valid JSON give a null document, which is not an object, so they end as
    // the empty result too.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    return doc.isObject() ? doc.object() : QJsonObject();
}

} // namespace

// Everything that can refuse the manifest is checked before the first assignment, so on false the
// caller's session is unchanged. Edits are not read here; load adds them.
bool TimelapseSession::readManifest(const QString& folder, TimelapseSession& session) {
    const QJsonObject obj = readManifestObject(folder);
    if (obj.isEmpty())
        return false;
    const int frames = obj.value(QStringLiteral("frames")).toInt(0);
    // Parsed into a local set because parseFrameList clears its output even when it then refuses
    // the text.
    QSet<int> mirrored;
    if (frames > kMaxSessionFrames ||
        !parseFrameList(obj.value(QStringLiteral("mirrored")).toString(), kMaxSessionFrames, mirrored)) {
        qWarning().noquote() << "[timelapse]" << manifestPath(folder) << "names more than"
                             << kMaxSessionFrames << "frames; not read";
        return false;
    }
    session.folder = folder;
    session.docPath = obj.value(QStringLiteral("doc_path")).toString();
    session.docTitle = obj.value(QStringLiteral("doc_title")).toString();
    session.created = QDateTime::fromString(obj.value(QStringLiteral("created")).toString(), Qt::ISODate);
    session.updated = QDateTime::fromString(obj.value(QStringLiteral("updated")).toString(), Qt::ISODate);
    session.frames = frames;
    session.streamCanvas = obj.value(QStringLiteral("stream_canvas")).toBool(false);
    session.streamWindow = obj.value(QStringLiteral("stream_window")).toBool(false);
    session.streamView = obj.value(QStringLiteral("stream_view")).toBool(false);
    for (int s = 0; s < kTimelapseStreamCount; ++s) {
        const QString name = timelapseStreamName(s);
        const int w = obj.value(name + QStringLiteral("_w")).toInt(0);
        const int h = obj.value(name + QStringLiteral("_h")).toInt(0);
        // Both sides must be positive, otherwise the size is unknown. Absent keys read as 0 and so
        // come back as the -1 by -1 that writeManifest left out.
        session.setStreamSize(s, w > 0 && h > 0 ? QSize(w, h) : QSize(-1, -1));
    }
    session.mirroredFrames = std::move(mirrored);
    return true;
}

// Falls back to the frame files when the manifest cannot be used. In that case the session may
// already be overwritten when false is returned, so callers must not use it then.
bool TimelapseSession::load(const QString& folder, TimelapseSession& session) {
    if (readManifest(folder, session)) {
        TimelapseEdits::read(folder, session.edits);
        return true;
    }
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    // Clears whatever the caller's object held, since the lines below set only the fields a bare
    // folder can tell. The document path is not among them.
    session = TimelapseSession();
    session.folder = folder;
    session.docTitle = info.fileName();
    // Some file systems record no creation time; the folder's last modification stands in for it
    // there.
    session.created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    // A stream counts as recorded only if its frame 0 exists, because the count stops at the first
    // missing number.
    session.streamCanvas = countContiguousFrames(folder, timelapseStreamName(StreamCanvas)) > 0;
    session.streamWindow = countContiguousFrames(folder, timelapseStreamName(StreamWindow)) > 0;
    session.streamView = countContiguousFrames(folder, timelapseStreamName(StreamView)) > 0;
    TimelapseEdits::read(folder, session.edits);
    return session.streamCanvas || session.streamWindow || session.streamView;
}

// The number of frames that every enabled stream has: with 120 in one and 118 in another the
// result is 118. Starting at -1 keeps "nothing counted yet" apart from a real count of 0, which
// must win the minimum.
int TimelapseSession::availableFrames() const {
    int best = -1;
    for (int s = 0; s < kTimelapseStreamCount; ++s) {
        if (!streamEnabled(s))
            continue;
        const int n = countContiguousFrames(folder, timelapseStreamName(s));
        best = best < 0 ? n : std::min(best, n);
    }
    return std::max(best, 0);
}

// Takes the stream that keeps the most frames after the edits. It works from the frames field and
// not from the disk, so that field must be up to date before the call.
int TimelapseSession::keptFrameCount() const {
    int best = 0;
    for (int s = 0; s < kTimelapseStreamCount; ++s) {
        if (streamEnabled(s))
            best =
                std::max(best, int(TimelapseEdits::includedFrames(edits, frames, mirroredFrames, s).size()));
    }
    return best;
}

// Six digits is a minimum width: frame 7 becomes 000007, while 1000000 keeps its seven digits.
QString TimelapseSession::framePath(const QString& folder, int frame, const QString& stream) {
    // One arg() call: chained ones would also fill a "%2" inside the folder's name.
    return QStringLiteral("%1/frame_%2_%3.jpg")
        .arg(folder, QStringLiteral("%1").arg(frame, 6, 10, QLatin1Char('0')), stream);
}

// The same names as framePath with the number left as a printf-style field, for a consumer that
// fills it in frame by frame.
QString TimelapseSession::framePattern(const QString& folder, const QString& stream) {
    return folder + QStringLiteral("/frame_%06d_") + stream + QStringLiteral(".jpg");
}

int countContiguousFrames(const QString& folder, const QString& stream) {
    QDir dir(folder);
    // QDir takes an empty path as the working directory, so without this check frames lying there
    // would be counted.
    if (folder.isEmpty() || !dir.exists())
        return 0;
    const QString pattern = QStringLiteral("frame_*_") + stream + QStringLiteral(".jpg");
    return countContiguousFrames(dir.entryList({pattern}, QDir::Files), stream);
}

// Returns the length of the unbroken run from frame 0, which is also the first free number: frames
// 0, 1, 2 and 4 give 3. The names may come in any order.
int countContiguousFrames(const QStringList& names, const QString& stream) {
    // Frame numbers have six digits up to 999,999 and more from there on: counting only six
    // would restart a long session at 1,000,000 and overwrite its later frames.
    const QString prefix = QStringLiteral("frame_");
    const QString suffix = QStringLiteral("_") + stream + QStringLiteral(".jpg");
    QList<int> numbers;
    numbers.reserve(names.size());
    for (const QString& name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        const QStringView digits =
            QStringView(name).mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() < 6)
            continue;
        // toInt alone would accept a sign, so "-00001" would pass as a number.
        bool allDigits =
            std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!allDigits)
            continue;
        bool ok = false;
        const int n = digits.toInt(&ok, 10);
        // A number too large for int fails the conversion and is left out.
        if (ok)
            numbers.append(n);
    }
    std::sort(numbers.begin(), numbers.end());
    int next = 0;
    // A number below next is a duplicate, such as 0000001 beside 000001, and is passed over
    // without ending the run.
    for (int n : numbers) {
        if (n == next)
            ++next;
        else if (n > next)
            break;
    }
    return next;
}

QSize frameImageSize(const QString& folder, const QString& stream, int frame) {
    QImageReader reader(TimelapseSession::framePath(folder, frame, stream));
    const QSize size = reader.size();
    return size.isValid() ? size : QSize(-1, -1);
}

// Sorts the set and joins neighbours into ranges: 7, 2, 1 and 3 become "1-3,7". An empty set gives
// empty text.
QString formatFrameList(const QSet<int>& frames) {
    QList<int> sorted(frames.begin(), frames.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i;
        // Compared in 64 bits because adding 1 to the largest int would overflow.
        while (j + 1 < sorted.size() && qint64(sorted[j + 1]) == qint64(sorted[j]) + 1)
            ++j;
        if (j > i)
            parts.append(QStringLiteral("%1-%2").arg(sorted[i]).arg(sorted[j]));
        else
            parts.append(QString::number(sorted[i]));
        i = j + 1;
    }
    return parts.join(QLatin1Char(','));
}

namespace {

// One part of frame-list text: a lone frame (first == last) or a range; false for a part that
// adds nothing.
bool parseFramePart(QStringView part, int& first, int& last) {
    // The search starts at 1 so that a leading minus is read as a sign: "-3" is one number, and
    // "-3-5" runs from -3 to 5.
    const qsizetype dash = part.indexOf(QLatin1Char('-'), 1);
    if (dash < 0) {
        if (!parseInt32(part, first))
            return false;
        last = first;
        return true;
    }
    if (!parseInt32(part.left(dash), first) || !parseInt32(part.mid(dash + 1), last))
        return false;
    return last >= first && qint64(last) - qint64(first) <= kMaxFrameListRange;
}

} // namespace

// Text naming more than kMaxSessionFrames frames gives an empty set, not a shortened one, since
// the other overload counts before it inserts.
QSet<int> parseFrameList(const QString& text) {
    QSet<int> out;
    parseFrameList(text, kMaxSessionFrames, out);
    return out;
}

// Malformed parts are skipped without failing; false means only that the total is above maxFrames,
// and out is then empty. Overlaps count twice towards the total: "1-3,2" counts as 4 although the
// set ends with 3 frames.
bool parseFrameList(const QString& text, int maxFrames, QSet<int>& out) {
    out.clear();
    // Counted whole first: each range is capped, but hundreds of capped ranges are billions of
    // frames, and a set that size is gigabytes.
    qint64 total = 0;
    int first = 0;
    int last = 0;
    for (QStringView part : QStringView(text).tokenize(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!parseFramePart(part, first, last))
            continue;
        total += qint64(last) - qint64(first) + 1;
        if (total > maxFrames)
            return false;
    }
    out.reserve(qsizetype(total));
    // This pass must accept exactly the parts counted above, or the limit would not hold for what
    // is inserted; both go through parseFramePart for that reason.
    for (QStringView part : QStringView(text).tokenize(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!parseFramePart(part, first, last))
            continue;
        // With an int counter, a range ending at the largest int would overflow instead of ending
        // the loop.
        for (qint64 i = first; i <= last; ++i)
            out.insert(int(i));
    }
    return true;
}

QString defaultTimelapseRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/timelapse");
}

QString timelapseFramesRoot() {
    const QString dir = AppSettings::instance().recordingFramesDirectory();
    return dir.isEmpty() ? defaultTimelapseRoot() : dir;
}

// Makes a title usable as part of one folder name: "Sea/Sky.wip" becomes "Sea_Sky_wip", so a slash
// cannot add a folder level. Letters outside ASCII are replaced as well.
QString cleanTimelapseTitle(const QString& title) {
    QString out = title;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                          u == ' ' || u == '_' || u == '-';
        if (!keep)
            c = QLatin1Char('_');
    }
    return out.trimmed().left(48);
}

// Only builds the path, without creating it or checking whether it exists. The start time has
// whole seconds, so the same title started twice within one second gives the same path.
QString timelapseSessionFolder(const QString& root, const QDateTime& start, const QString& title) {
    QString path = root + QLatin1Char('/') + start.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    const QString clean = cleanTimelapseTitle(title);
    if (!clean.isEmpty())
        path += QLatin1Char('_') + clean;
    return path;
}

// Strictly newer, as std::stable_sort requires of its comparison: two equal times put neither
// session first. A session without an update time is placed by its creation time.
bool sessionNewerThan(const TimelapseSession& a, const TimelapseSession& b) {
    const QDateTime ka = a.updated.isValid() ? a.updated : a.created;
    const QDateTime kb = b.updated.isValid() ? b.updated : b.created;
    return ka > kb;
}

namespace {

// The recordings roots: the frames folder, and the default one when that is another folder.
QStringList timelapseRoots() {
    // Compared after links are resolved, so that a frames folder leading to the default one does
    // not list each session twice.
    QStringList roots{timelapseFramesRoot()};
    const QString fallback = defaultTimelapseRoot();
    if (normalisedAbsolute(fallback) != normalisedAbsolute(roots.first()))
        roots.append(fallback);
    return roots;
}

QFileInfoList sessionFolders(const QString& root) {
    QDir dir(root);
    if (!dir.exists())
        return {};
    return dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
}

} // namespace

QList<TimelapseSession> listTimelapseSessions(bool withSizes) {
    QList<TimelapseSession> out;
    for (const QString& root : timelapseRoots()) {
        for (const QFileInfo& sub : sessionFolders(root)) {
            TimelapseSession s;
            if (!TimelapseSession::load(sub.absoluteFilePath(), s))
                continue;
            // The manifest's count may differ from the files present, so the count from disk
            // replaces it.
            s.frames = s.availableFrames();
            if (withSizes) {
                qint64 total = 0;
                const QFileInfoList files = QDir(s.folder).entryInfoList(QDir::Files | QDir::Hidden);
                for (const QFileInfo& f : files)
                    total += f.size();
                s.bytesOnDisk = total;
            }
            out.append(s);
        }
    }
    // Newest first; sessions with equal times keep the order found, with the frames folder's ahead
    // of the default root's.
    std::stable_sort(out.begin(), out.end(), sessionNewerThan);
    return out;
}

TimelapseSession findRecordedSession(const QString& docPath) {
    if (docPath.isEmpty())
        return {};
    // Paths compare as the file system does: on a case-sensitive one "a.wip" and "A.wip" are two
    // paintings and must not share a recording.
    const QString want = normalisedAbsolute(docPath);
    // Only the document path and times the recorder keeps in each manifest are read here (the
    // painting is being opened on the main thread); the one session that matches is then read
    // whole, with its edits, and only its frames are counted.
    QString bestFolder;
    QDateTime bestTime;
    for (const QString& root : timelapseRoots()) {
        for (const QFileInfo& sub : sessionFolders(root)) {
            const QJsonObject obj = readManifestObject(sub.absoluteFilePath());
            const QString path = obj.value(QStringLiteral("doc_path")).toString();
            // A folder without a readable manifest gives an empty path here and is skipped, so a
            // recording known only by its frame files is never matched to a painting.
            if (path.isEmpty() || !samePath(normalisedAbsolute(path), want))
                continue;
            QDateTime time =
                QDateTime::fromString(obj.value(QStringLiteral("updated")).toString(), Qt::ISODate);
            if (!time.isValid())
                time = QDateTime::fromString(obj.value(QStringLiteral("created")).toString(), Qt::ISODate);
            // The first match is taken even if it has no valid time; a later one must be strictly
            // newer to replace it.
            if (bestFolder.isEmpty() || time > bestTime) {
                bestFolder = sub.absoluteFilePath();
                bestTime = time;
            }
        }
    }
    TimelapseSession s;
    // load reads the manifest again and may fall back to the frame files if that fails now. The
    // session then has no document path and is refused, as nothing ties it to this painting any
    // more.
    if (bestFolder.isEmpty() || !TimelapseSession::load(bestFolder, s) || s.docPath.isEmpty())
        return {};
    s.frames = s.availableFrames();
    return s;
}

} // namespace vesk
