#pragma once

#include "platform/process_launcher.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vesk {

// After the event loop: when the main window closed for a restart (relaunchRequested), removes
// QT_SCALE_FACTOR from this process's environment, so that a changed interface scale takes
// effect in the new copy, and starts program (this executable) detached with relaunchPaths as
// its arguments. Whether the start succeeded is not checked. Returns whether it tried.
bool relaunchIfRequested(platform::ProcessLauncher& launcher, const QString& program);

} // namespace vesk
