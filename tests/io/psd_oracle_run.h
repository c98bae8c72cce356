#pragma once

// Runs tests/io/psd_oracle.py (python3-psd-tools, through Debian's own /usr/bin/python3) on a
// file and returns its layers.json; empty when psd-tools could not read the file.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace psdtest {

inline QJsonObject runOracle(const QString& path, const QString& outDir, QString* error = nullptr) {
    QProcess oracle;
    oracle.start("/usr/bin/python3", {QStringLiteral(VESK_PSD_ORACLE), path, outDir});
    if (!oracle.waitForFinished(120000) || oracle.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(oracle.readAllStandardError().right(400));
        return {};
    }
    QFile json(outDir + "/layers.json");
    if (!json.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(json.readAll()).object();
}

} // namespace psdtest
