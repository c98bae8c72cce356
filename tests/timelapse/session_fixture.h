#pragma once

// Recording sessions on disk for the timelapse widget tests: real JPEG frames and a manifest
// written by the session code itself.

#include "timelapse/timelapse_session.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

namespace vesk::test {

struct RecordingSpec {
    QString title;
    QString docPath;
    int frames = 3;
    bool canvas = true;
    bool window = false;
    bool view = false;
    QSet<int> mirrored;
    QDateTime created = QDateTime(QDate(2026, 3, 14), QTime(9, 26));
    QSize frameSize{16, 12};
};

// A frame whose colour tells its number and stream apart (red grows with the frame).
inline QColor frameColour(int frame, int stream) {
    return QColor((20 + frame * 23) % 256, 60 + stream * 60, 140);
}

inline bool writeRecordingFrame(const QString& folder, int frame, int stream, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(frameColour(frame, stream));
    return image.save(TimelapseSession::framePath(folder, frame, timelapseStreamName(stream)), "JPEG", 95);
}

// Writes the session folder root/name with spec's frames in each chosen stream and its
// manifest; returns the session as the manifest describes it.
inline TimelapseSession makeRecording(const QString& root, const QString& name, const RecordingSpec& spec) {
    TimelapseSession s;
    s.folder = QDir(root).filePath(name);
    QDir().mkpath(s.folder);
    s.docTitle = spec.title;
    s.docPath = spec.docPath;
    s.created = spec.created;
    s.updated = spec.created;
    s.streamCanvas = spec.canvas;
    s.streamWindow = spec.window;
    s.streamView = spec.view;
    s.mirroredFrames = spec.mirrored;
    s.frames = spec.frames;
    for (int i = 0; i < spec.frames; ++i)
        for (int stream = 0; stream < kTimelapseStreamCount; ++stream)
            if (s.streamEnabled(stream))
                writeRecordingFrame(s.folder, i, stream, spec.frameSize);
    s.writeManifest();
    // The manifest says it was updated now; the listing orders by that, so it is set to the
    // spec's time for an order the test decides.
    QFile file(s.folder + QStringLiteral("/session.json"));
    if (file.open(QIODevice::ReadOnly)) {
        QJsonObject obj = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        obj.insert(QStringLiteral("updated"), spec.created.toString(Qt::ISODate));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QJsonDocument(obj).toJson());
    }
    return s;
}

} // namespace vesk::test
