#pragma once

#include <QString>

class QWidget;

namespace vesk {

struct TimelapseSession;

// The one way an export of a recording starts, from the recordings browser and from the
// main window alike. It refuses, with a box owned by parent, a session without usable frames,
// one whose every frame is cut away (judged by the edits on disk, which may be newer than the
// caller's copy) and a machine without ffmpeg; otherwise it opens a progress window over a copy
// of the session and returns true. The window is not modal, owns the export and deletes itself
// when it closes: the caller keeps nothing. Main thread only.
bool startTimelapseExport(const TimelapseSession& session, const QString& outputPath, int fps,
                          const QString& configuredFfmpeg, QWidget* parent);

} // namespace vesk
