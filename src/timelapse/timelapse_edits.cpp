/*
 * Keeps the frame edits of one recording session in a small record, stores it as JSON in the
 * session folder, and answers which frames it lets through. The change methods alter the record in
 * memory and tell whether to treat it as changed; nothing reaches the disk until write is called.
 * read fills the record again, and cutRange turns its two trim marks into a concrete range for a
 * given frame count. isInCut and includedFrames both start from that range and then take out
 * hidden and mirrored frames.
 */
#include "timelapse/timelapse_edits.h"

#include "core/bounded_file_read.h"
#include "core/durable_save_file.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace vesk {

QString timelapseStreamName(int stream) {
    switch (stream) {
    case StreamCanvas:
        return QStringLiteral("canvas");
    case StreamWindow:
        return QStringLiteral("window");
    case StreamView:
        return QStringLiteral("view");
    default:
        return {};
    }
}

QString timelapseEditsPath(const QString& folder) {
    return folder + QStringLiteral("/edits.json");
}

bool TimelapseEdits::isDefault() const {
    // Any start of 0 or below and any negative end count as default here, so write removes the
    // file for a start of -3 as well. reset compares with the exact values 0 and -1 instead.
    return trimStart <= 0 && trimEnd < 0 && hidden.isEmpty() && !hideMirrored;
}

bool TimelapseEdits::startHere(int frame) {
    const TimelapseEdits before = *this;
    trimStart = frame;
    // An end on the same frame stays and leaves a one-frame cut: with the end at 40, starting at
    // 40 keeps it, while starting at 50 drops it to -1.
    if (trimEnd >= 0 && trimEnd < frame)
        trimEnd = -1;
    return trimStart != before.trimStart || trimEnd != before.trimEnd;
}

bool TimelapseEdits::endHere(int frame) {
    const TimelapseEdits before = *this;
    trimEnd = frame;
    if (frame < trimStart)
        trimStart = 0;
    return trimStart != before.trimStart || trimEnd != before.trimEnd;
}

bool TimelapseEdits::toggleHidden(int frame) {
    // QSet::remove returns false when the frame was not in the set, so one call both unhides a
    // hidden frame and detects one to hide.
    if (!hidden.remove(frame))
        hidden.insert(frame);
    return true;
}

bool TimelapseEdits::setHideMirrored(bool on) {
    if (hideMirrored == on)
        return false;
    hideMirrored = on;
    return true;
}

bool TimelapseEdits::reset() {
    if (trimStart == 0 && trimEnd == -1 && hidden.isEmpty() && !hideMirrored)
        return false;
    *this = TimelapseEdits();
    return true;
}

bool TimelapseEdits::read(const QString& folder, TimelapseEdits& edits) {
    edits = TimelapseEdits();
    const QString path = timelapseEditsPath(folder);
    QByteArray bytes;
    const BoundedRead result = readBoundedFile(path, kMaxEditsFileBytes, bytes);
    if (result == BoundedRead::TooLarge)
        logOversizedFile("[timelapse]", path, kMaxEditsFileBytes);
    if (result != BoundedRead::Ok)
        return false;
    const QJsonObject obj = QJsonDocument::fromJson(bytes).object();
    // Text that does not parse, a top-level array and a plain {} all give an empty object, so this
    // one test covers them.
    if (obj.isEmpty())
        return false;
    const int trimStart = obj.value(QStringLiteral("trim_start")).toInt(0);
    const int trimEnd = obj.value(QStringLiteral("trim_end")).toInt(-1);
    const QJsonArray hidden = obj.value(QStringLiteral("hidden")).toArray();
    // The cut is a range of frames: one past what a session can hold is no cut the browser made.
    if (trimStart > kMaxSessionFrames || trimEnd > kMaxSessionFrames || hidden.size() > kMaxSessionFrames) {
        qWarning().noquote() << "[timelapse]" << path << "names more than" << kMaxSessionFrames
                             << "frames; not read";
        return false;
    }
    // The record is filled only after the checks above, so a refused file leaves the defaults set
    // at the top.
    edits.trimStart = trimStart;
    edits.trimEnd = trimEnd;
    edits.hideMirrored = obj.value(QStringLiteral("hide_mirrored")).toBool(false);
    for (const QJsonValue& v : hidden)
        edits.hidden.insert(v.toInt(0));
    return true;
}

bool TimelapseEdits::write(const QString& folder, const TimelapseEdits& edits) {
    if (folder.isEmpty())
        return false;
    const QString path = timelapseEditsPath(folder);
    if (edits.isDefault()) {
        QFile::remove(path);
        return true;
    }
    // A QSet has no fixed order; sorting makes equal edits give the same file text.
    QList<int> hidden(edits.hidden.begin(), edits.hidden.end());
    std::sort(hidden.begin(), hidden.end());
    QJsonArray array;
    for (int i : hidden)
        array.append(i);
    QJsonObject obj;
    obj.insert(QStringLiteral("version"), 1);
    obj.insert(QStringLiteral("trim_start"), edits.trimStart);
    obj.insert(QStringLiteral("trim_end"), edits.trimEnd);
    obj.insert(QStringLiteral("hide_mirrored"), edits.hideMirrored);
    obj.insert(QStringLiteral("hidden"), array);
    return saveFileDurably(path, QJsonDocument(obj).toJson(QJsonDocument::Indented));
}

TimelapseEdits::CutRange TimelapseEdits::cutRange(int frameCount) const {
    // Zero frames and one frame both give a last index of 0, so a caller that must tell them apart
    // checks the count itself, as includedFrames does.
    const int last = frameCount <= 1 ? 0 : frameCount - 1;
    CutRange r;
    // With 100 frames, a start of 250 becomes 99. A negative end means no limit, so it becomes the
    // last frame and is not clamped to 0.
    r.lo = trimStart > last ? last : (trimStart < 0 ? 0 : trimStart);
    r.hi = trimEnd >= 0 ? std::min(last, trimEnd) : last;
    return r;
}

bool TimelapseEdits::isMirrorDropped(int frame, int stream, const QSet<int>& mirroredFrames) const {
    return hideMirrored && (stream == StreamWindow || stream == StreamView) && mirroredFrames.contains(frame);
}

bool TimelapseEdits::isExcluded(int frame, int stream, const QSet<int>& mirroredFrames) const {
    return hidden.contains(frame) || isMirrorDropped(frame, stream, mirroredFrames);
}

bool TimelapseEdits::isInCut(int frame, int frameCount, int stream, const QSet<int>& mirroredFrames) const {
    const CutRange r = cutRange(frameCount);
    return r.lo <= frame && frame <= r.hi && !isExcluded(frame, stream, mirroredFrames);
}

QList<int> TimelapseEdits::includedFrames(const TimelapseEdits& edits, int frameCount,
                                          const QSet<int>& mirroredFrames, int stream) {
    QList<int> out;
    if (frameCount <= 0)
        return out;
    CutRange r = edits.cutRange(frameCount);
    // An inverted range is walked from the smaller mark to the larger: start 30 and end 10 give
    // frames 10 to 30, where isInCut matches none.
    if (r.hi < r.lo)
        std::swap(r.lo, r.hi);
    const bool mirrorFilter = edits.hideMirrored && !mirroredFrames.isEmpty() && stream > 0;
    for (int i = r.lo; i <= r.hi; ++i) {
        if (edits.hidden.contains(i))
            continue;
        if (mirrorFilter && mirroredFrames.contains(i))
            continue;
        out.append(i);
    }
    return out;
}

} // namespace vesk
