#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vesk::platform {

// Starts programs that outlive this process. An interface so tests can record the launch
// instead of starting a second copy of themselves.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts program with the arguments and exactly the given environment, with no working
    // folder of its own (it inherits this process's). True when the start succeeded.
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment) = 0;
};

// QProcess::startDetached.
class DetachedProcessLauncher : public ProcessLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment) override;
};

} // namespace vesk::platform
