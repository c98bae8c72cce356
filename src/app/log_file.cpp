#include "app/log_file.h"

#include "platform/local_data_paths.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>
#include <QTime>

#include <atomic>

namespace vesk {

namespace {

struct LogState {
    QMutex mutex;
    QFile file;
    std::atomic<QtMessageHandler> previous{nullptr};
    bool installed = false;
};

// Never destroyed: messages can still arrive from static destructors after main() returns,
// and the file needs no closing since every line is flushed to the system as it is written.
LogState& state() {
    static LogState* s = new LogState;
    return *s;
}

const char* levelTag(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "DBG";
    case QtWarningMsg:
        return "WRN";
    case QtCriticalMsg:
        return "ERR";
    case QtFatalMsg:
        return "FTL";
    case QtInfoMsg:
        return "INF";
    }
    return "???";
}

} // namespace

QString formatLogLine(QtMsgType type, const QString& message) {
    QString text = message;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(" [") +
           QLatin1String(levelTag(type)) + QStringLiteral("] ") + text + QLatin1String("\r\n");
}

void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogState& s = state();
    {
        QMutexLocker lock(&s.mutex);
        if (s.file.isOpen()) {
            QTextStream out(&s.file);
            out << formatLogLine(type, message);
            out.flush();
            s.file.flush();
        }
    }
    if (QtMessageHandler previous = s.previous.load())
        previous(type, context, message);
}

void installLogFile() {
    LogState& s = state();
    const QString dir = logDirectory();
    const QString current = dir + QStringLiteral("/vesk.log");
    const QString previous = dir + QStringLiteral("/vesk.prev.log");
    QDir().mkpath(dir);
    {
        QMutexLocker lock(&s.mutex);
        if (s.file.isOpen())
            s.file.close();
        QFile::remove(previous);
        QFile::rename(current, previous);
        s.file.setFileName(current);
        // Binary: the lines carry their CR LF breaks themselves, the same on every system.
        if (!s.file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            lock.unlock();
            // The handler is not in place yet, so this reaches only the one before it.
            qWarning() << "diagnostics: could not open log file" << current;
        }
    }
    if (s.installed)
        return; // already chained; installing again would make the handler its own predecessor
    s.previous.store(qInstallMessageHandler(logMessageHandler));
    s.installed = true;
}

void uninstallLogFile() {
    LogState& s = state();
    if (s.installed) {
        qInstallMessageHandler(s.previous.load());
        s.previous.store(nullptr);
        s.installed = false;
    }
    QMutexLocker lock(&s.mutex);
    s.file.close();
}

} // namespace vesk
