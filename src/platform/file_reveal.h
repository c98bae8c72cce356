#pragma once

#include <QString>

namespace vesk::platform {

// Shows the folder holding path in the desktop's file manager. The folder goes over as a file
// URL, never as a command line made from the path, so no file name can add arguments. The file
// itself cannot be selected portably: only its folder opens. False when no handler took the
// URL. Main thread.
bool revealInFileManager(const QString& path);

} // namespace vesk::platform
