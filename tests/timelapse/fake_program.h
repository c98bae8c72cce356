#pragma once

// Small shell scripts that stand in for ffmpeg or tar in the timelapse tests, and a log of the
// warnings the code under test writes.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vesk::test {

// Writes an executable "#!/bin/sh" script at path with body after the first line.
inline bool writeScript(const QString& path, const QByteArray& body, bool executable = true) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (executable)
        p |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    return file.setPermissions(p);
}

// The body of a stand-in that answers the probes as a working ffmpeg and runs exportBody for
// the export runs, with $last set to the output file.
inline QByteArray fakeFfmpeg(const QByteArray& exportBody) {
    return "case \"$2\" in\n"
           "  -version) echo 'ffmpeg version fake'; exit 0;;\n"
           "  -filters) echo ' ... xfade   VV->V'; exit 0;;\n"
           "esac\n"
           "for a; do last=$a; done\n"
           "case \"$*\" in *lavfi*) echo probe > \"$last\"; exit 0;; esac\n" +
           exportBody;
}

// Lines in a file (a script appends one per run); 0 when it does not exist.
inline int lineCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count('\n'));
}

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Collects every warning written while it lives (they still reach the test log).
class WarningLog {
public:
    WarningLog() {
        lines().clear();
        previous_ = qInstallMessageHandler(&WarningLog::handler);
        previousHandler() = previous_;
    }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    QStringList warnings() const { return lines(); }
    int count(const QString& part) const {
        int n = 0;
        for (const QString& l : lines())
            n += l.contains(part) ? 1 : 0;
        return n;
    }

private:
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    static QtMessageHandler& previousHandler() {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg)
            lines().append(message);
        if (previousHandler())
            previousHandler()(type, context, message);
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace vesk::test
