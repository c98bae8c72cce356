/*
 * Small helpers for tests: whole-file reads and writes that report failure as an empty array or
 * false, and a process runner that starts the program, feeds it input, waits and then collects its
 * output.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace packtest {

inline std::vector<uint8_t> bytesOf(const QByteArray& b) {
    return {b.begin(), b.end()};
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs an outside program; its exit code, with standard output in out.
inline int run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
               const QString& workDir = QString(), const QByteArray& input = QByteArray()) {
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // Closing the channel gives the child end of file, so a program that reads standard input to
    // its end can finish.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace packtest
