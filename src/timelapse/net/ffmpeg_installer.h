#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryDir;

namespace vesk {

// Fetches one pinned ffmpeg build, proves the archive is exactly that build by its SHA-256
// digest before anything reads it, unpacks ffmpeg from it with the system's tar and puts it
// at ffmpegInstallPath(), where discovery finds it. One installer serves one download: the
// settings page makes a new one each time.
//
// Main thread only. The download runs on the event loop; the unpacking waits on tar. Every
// run ends with exactly one finished: (true, "") once installed, (false, "") after cancel, and
// (false, text) on a failure. By then the temporary folder is gone, and a failure of any kind
// leaves an ffmpeg installed before untouched.
class FfmpegInstaller : public QObject {
    Q_OBJECT

public:
    // Bytes assumed when the server sends no length.
    static constexpr qint64 kAssumedArchiveSize = 139452771;

    // The archive this program fetches: a 64-bit Linux LGPL build of ffmpeg 7.1 as ".tar.xz",
    // one top folder holding "bin/ffmpeg". Both empty while none is pinned; start then fails at
    // once with pinnedMissingText().
    struct Source {
        QUrl address;
        QString sha256; // 64 hexadecimal characters
    };
    static Source pinnedSource();
    static QString pinnedMissingText();

    explicit FfmpegInstaller(QObject* parent = nullptr);
    ~FfmpegInstaller() override;

    // Begins the download; does nothing while one runs or after the run has ended.
    void start();
    // Ends the run: a download in flight is aborted; finished reports (false, "") once.
    void cancel();
    // Closes and removes the download with its folder, then reports finished(ok, error).
    void finish(bool ok, const QString& error);

    // Seams for tests: another archive and digest, certificates that this installer's requests
    // alone trust, and tar's waits (8 s to start, 3 minutes to finish by default).
    void setSource(const Source& source) { source_ = source; }
    const Source& source() const { return source_; }
    // False while no archive is pinned (or set): start would fail at once.
    bool hasSource() const { return !source_.address.isEmpty() && !source_.sha256.isEmpty(); }
    void setTrustedCertificates(const QList<QSslCertificate>& certificates) { trusted_ = certificates; }
    void setTarWaits(int startMs, int finishMs) {
        tarStartMs_ = startMs;
        tarFinishMs_ = finishMs;
    }

signals:
    void progress(int percent, const QString& detail);
    void finished(bool ok, const QString& error);

private:
    void onReadyRead();
    void onDownloadProgress(qint64 got, qint64 total);
    void onFinished();
    // Unpacks the verified archive and replaces the installed ffmpeg; false with error set.
    bool installFromArchive(QString* error);
    void discardDownload();

    QNetworkAccessManager* network_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    std::unique_ptr<QTemporaryDir> tempDir_;
    QString archivePath_;
    QFile file_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    Source source_;
    QList<QSslCertificate> trusted_;
    int tarStartMs_ = 8000;
    int tarFinishMs_ = 180000;
    bool cancelled_ = false;
    bool writeFailed_ = false;
    bool ended_ = false;
};

} // namespace vesk
