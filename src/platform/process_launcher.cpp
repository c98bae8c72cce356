#include "platform/process_launcher.h"

#include <QProcess>

namespace vesk::platform {

bool DetachedProcessLauncher::startDetached(const QString& program, const QStringList& arguments,
                                            const QProcessEnvironment& environment) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setProcessEnvironment(environment);
    // Arguments travel as a list, never through a shell, so a document path is only ever a path.
    return p.startDetached();
}

} // namespace vesk::platform
