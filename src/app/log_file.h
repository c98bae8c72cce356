#pragma once

#include <QString>
#include <QtGlobal>

namespace vesk {

// Routes every Qt log message of the process into logDirectory() + "/vesk.log", keeping the
// previous run's log as "vesk.prev.log", and passes each message on to the handler installed
// before. Called once by main() right after the application object exists; main thread.
void installLogFile();

// The installed handler. Any thread may log: one line (with both flushes) is written under a
// process-wide mutex, so lines never interleave; forwarding happens after the lock is released.
void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// "hh:mm:ss.zzz [LVL] message" and a line break, as written to the file: every break, those
// inside the message too, is CR LF, so the log reads the same in any text viewer.
QString formatLogLine(QtMsgType type, const QString& message);

// Puts back the handler that installLogFile() replaced and closes the file. For tests, which
// start the log several times in one process.
void uninstallLogFile();

} // namespace vesk
