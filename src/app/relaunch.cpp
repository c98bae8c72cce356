/*
 * Starts a fresh copy of the program when relaunchRequested is set.
 */
#include "app/relaunch.h"

#include "settings/startup_facts.h"

namespace vesk {

bool relaunchIfRequested(platform::ProcessLauncher& launcher, const QString& program) {
    if (!relaunchRequested)
        return false;
    // Unset before the environment is copied, so this process drops it too.
    qunsetenv("QT_SCALE_FACTOR");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    launcher.startDetached(program, relaunchPaths, env);
    return true;
}

} // namespace vesk
