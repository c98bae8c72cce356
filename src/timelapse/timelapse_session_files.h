#pragma once

#include <QString>
#include <QStringList>

namespace vesk {

// The files a recording session writes into its folder, and their removal. A session folder
// is one the painter opens and may keep other things in (an exported video, notes): removing a
// recording touches only what the recording wrote. Main thread only.

// A frame file of any stream ("frame_000012_canvas.jpg"), and with partOk also the encoder's
// unfinished "frame_000012_canvas.jpg.part".
bool isTimelapseFrameFileName(const QString& name, bool partOk);
// Any finished frame file of any stream is in folder.
bool hasTimelapseFrameFiles(const QString& folder);
// The session's own files in folder: frames with their leftovers, "session.json", "edits.json".
QStringList timelapseSessionOwnFiles(const QString& folder);

// Removes the session's own files, then the folder itself when nothing else is left in it.
// False when one of those files could not be removed, or the emptied folder could not; a
// folder kept because it holds other files is not a failure.
bool removeTimelapseSessionFiles(const QString& folder);

} // namespace vesk
