#include "timelapse/timelapse_session.h"

#include "app/settings/app_settings.h"
#include "core/durable_save_file.h"
#include "core/path_key.h"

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

constexpr qint64 kMaxFrameListRange = 5000000;

QString manifestPath(const QString& folder) {
    return folder + QStringLiteral("/session.json");
}

bool parseInt32(const QString& text, int& out) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok)
        return false;
    out = v;
    return true;
}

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

bool TimelapseSession::writeManifest() const {
    if (folder.isEmpty())
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    QJsonObject obj;
    obj.insert(QStringLiteral("version"), 1);
    obj.insert(QStringLiteral("doc_path"), docPath);
    obj.insert(QStringLiteral("doc_title"), docTitle);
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
    if (!mirroredFrames.isEmpty())
        obj.insert(QStringLiteral("mirrored"), formatFrameList(mirroredFrames));
    return saveFileDurably(manifestPath(folder), QJsonDocument(obj).toJson(QJsonDocument::Indented));
}

bool TimelapseSession::readManifest(const QString& folder, TimelapseSession& session) {
    QFile file(manifestPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject() || doc.object().isEmpty())
        return false;
    const QJsonObject obj = doc.object();
    session.folder = folder;
    session.docPath = obj.value(QStringLiteral("doc_path")).toString();
    session.docTitle = obj.value(QStringLiteral("doc_title")).toString();
    session.created = QDateTime::fromString(obj.value(QStringLiteral("created")).toString(), Qt::ISODate);
    session.updated = QDateTime::fromString(obj.value(QStringLiteral("updated")).toString(), Qt::ISODate);
    session.frames = obj.value(QStringLiteral("frames")).toInt(0);
    session.streamCanvas = obj.value(QStringLiteral("stream_canvas")).toBool(false);
    session.streamWindow = obj.value(QStringLiteral("stream_window")).toBool(false);
    session.streamView = obj.value(QStringLiteral("stream_view")).toBool(false);
    for (int s = 0; s < kTimelapseStreamCount; ++s) {
        const QString name = timelapseStreamName(s);
        const int w = obj.value(name + QStringLiteral("_w")).toInt(0);
        const int h = obj.value(name + QStringLiteral("_h")).toInt(0);
        session.setStreamSize(s, w > 0 && h > 0 ? QSize(w, h) : QSize(-1, -1));
    }
    session.mirroredFrames = parseFrameList(obj.value(QStringLiteral("mirrored")).toString());
    return true;
}

bool TimelapseSession::load(const QString& folder, TimelapseSession& session) {
    if (readManifest(folder, session)) {
        TimelapseEdits::read(folder, session.edits);
        return true;
    }
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    session = TimelapseSession();
    session.folder = folder;
    session.docTitle = info.fileName();
    session.created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    session.streamCanvas = countContiguousFrames(folder, timelapseStreamName(StreamCanvas)) > 0;
    session.streamWindow = countContiguousFrames(folder, timelapseStreamName(StreamWindow)) > 0;
    session.streamView = countContiguousFrames(folder, timelapseStreamName(StreamView)) > 0;
    TimelapseEdits::read(folder, session.edits);
    return session.streamCanvas || session.streamWindow || session.streamView;
}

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

int TimelapseSession::keptFrameCount() const {
    int best = 0;
    for (int s = 0; s < kTimelapseStreamCount; ++s) {
        if (streamEnabled(s))
            best =
                std::max(best, int(TimelapseEdits::includedFrames(edits, frames, mirroredFrames, s).size()));
    }
    return best;
}

QString TimelapseSession::framePath(const QString& folder, int frame, const QString& stream) {
    // One arg() call: chained ones would also fill a "%2" inside the folder's name.
    return QStringLiteral("%1/frame_%2_%3.jpg")
        .arg(folder, QStringLiteral("%1").arg(frame, 6, 10, QLatin1Char('0')), stream);
}

QString TimelapseSession::framePattern(const QString& folder, const QString& stream) {
    return folder + QStringLiteral("/frame_%06d_") + stream + QStringLiteral(".jpg");
}

int countContiguousFrames(const QString& folder, const QString& stream) {
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return 0;
    // Frame numbers have six digits up to 999,999 and more from there on: counting only six
    // would restart a long session at 1,000,000 and overwrite its later frames.
    const QString prefix = QStringLiteral("frame_");
    const QString suffix = QStringLiteral("_") + stream + QStringLiteral(".jpg");
    const QStringList names = dir.entryList({prefix + QStringLiteral("*") + suffix}, QDir::Files);
    QList<int> numbers;
    numbers.reserve(names.size());
    for (const QString& name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        const QStringView digits =
            QStringView(name).mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() < 6)
            continue;
        bool allDigits =
            std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!allDigits)
            continue;
        bool ok = false;
        const int n = digits.toInt(&ok, 10);
        if (ok)
            numbers.append(n);
    }
    std::sort(numbers.begin(), numbers.end());
    int next = 0;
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

QString formatFrameList(const QSet<int>& frames) {
    QList<int> sorted(frames.begin(), frames.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i;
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

QSet<int> parseFrameList(const QString& text) {
    QSet<int> out;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const qsizetype dash = part.indexOf(QLatin1Char('-'), 1);
        if (dash < 0) {
            int v = 0;
            if (parseInt32(part, v))
                out.insert(v);
            continue;
        }
        int a = 0;
        int b = 0;
        if (!parseInt32(part.left(dash), a) || !parseInt32(part.mid(dash + 1), b))
            continue;
        if (b < a || qint64(b) - qint64(a) > kMaxFrameListRange)
            continue;
        for (qint64 i = a; i <= b; ++i)
            out.insert(int(i));
    }
    return out;
}

QString defaultTimelapseRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/timelapse");
}

QString timelapseFramesRoot() {
    const QString dir = AppSettings::instance().recordingFramesDirectory();
    return dir.isEmpty() ? defaultTimelapseRoot() : dir;
}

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

QString timelapseSessionFolder(const QString& root, const QDateTime& start, const QString& title) {
    QString path = root + QLatin1Char('/') + start.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    const QString clean = cleanTimelapseTitle(title);
    if (!clean.isEmpty())
        path += QLatin1Char('_') + clean;
    return path;
}

bool sessionNewerThan(const TimelapseSession& a, const TimelapseSession& b) {
    const QDateTime ka = a.updated.isValid() ? a.updated : a.created;
    const QDateTime kb = b.updated.isValid() ? b.updated : b.created;
    return ka > kb;
}

QList<TimelapseSession> listTimelapseSessions(bool withSizes) {
    QStringList roots{timelapseFramesRoot()};
    const QString fallback = defaultTimelapseRoot();
    if (normalisedAbsolute(fallback) != normalisedAbsolute(roots.first()))
        roots.append(fallback);

    QList<TimelapseSession> out;
    for (const QString& root : roots) {
        QDir dir(root);
        if (!dir.exists())
            continue;
        const QFileInfoList subdirs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo& sub : subdirs) {
            TimelapseSession s;
            if (!TimelapseSession::load(sub.absoluteFilePath(), s))
                continue;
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
    std::stable_sort(out.begin(), out.end(), sessionNewerThan);
    return out;
}

TimelapseSession findRecordedSession(const QString& docPath) {
    if (docPath.isEmpty())
        return {};
    // Paths compare as the file system does: on a case-sensitive one "a.wip" and "A.wip" are two
    // paintings and must not share a recording.
    const QString want = normalisedAbsolute(docPath);
    const QList<TimelapseSession> sessions = listTimelapseSessions(false);
    for (const TimelapseSession& s : sessions) {
        if (!s.docPath.isEmpty() && samePath(normalisedAbsolute(s.docPath), want))
            return s;
    }
    return {};
}

} // namespace vesk
