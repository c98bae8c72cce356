#include "timelapse/net/ffmpeg_installer.h"

#include "document/private_temp_folder.h"
#include "timelapse/ffmpeg_location.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace vesk {

namespace {

// The one place the fetched build is named. No Linux archive is pinned yet: an address goes
// here only together with the digest of exactly that archive.
const char* const kPinnedAddress = "";
const char* const kPinnedSha256 = "";

const QString kArchiveName = QStringLiteral("ffmpeg.tar.xz");
const QString kProgramName = QStringLiteral("ffmpeg");

QString putFailedText() {
    return QStringLiteral("Couldn't put ffmpeg into:\n") + ffmpegInstallDir() +
           QStringLiteral("\n\nIt may be in use, or the folder may be read-only!");
}

// Copies source into the install folder under a temporary name and renames it over the
// installed copy, so the old ffmpeg stays whole until the new one is complete on disk.
bool replaceInstalledFfmpeg(const QString& source) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QTemporaryFile out(ffmpegInstallDir() + QStringLiteral("/.ffmpeg-new-XXXXXX"));
    if (!out.open())
        return false;
    QByteArray block;
    while (!(block = in.read(1 << 20)).isEmpty()) {
        if (out.write(block) != block.size())
            return false;
    }
    if (in.error() != QFileDevice::NoError || !out.flush() || ::fsync(out.handle()) != 0)
        return false;
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::ExeOther))
        return false;
    // POSIX rename replaces the target in one step; QFile::rename would refuse an existing one.
    if (::rename(QFile::encodeName(out.fileName()).constData(),
                 QFile::encodeName(ffmpegInstallPath()).constData()) != 0)
        return false;
    out.setAutoRemove(false);
    return true;
}

} // namespace

FfmpegInstaller::Source FfmpegInstaller::pinnedSource() {
    return {QUrl(QString::fromLatin1(kPinnedAddress)), QString::fromLatin1(kPinnedSha256)};
}

QString FfmpegInstaller::pinnedMissingText() {
    return QStringLiteral(
        "No ffmpeg download is configured in this copy of Vesk Paint, so there is nothing to "
        "download.\n\nInstall ffmpeg from your system's packages (for example with \"sudo apt "
        "install ffmpeg\") and Vesk Paint will find it on its own, or point Vesk Paint at an "
        "ffmpeg you have: Preferences > Timelapse, \"Browse...\" beside the ffmpeg path box.");
}

FfmpegInstaller::FfmpegInstaller(QObject* parent) : QObject(parent), source_(pinnedSource()) {
    network_ = new QNetworkAccessManager(this);
}

FfmpegInstaller::~FfmpegInstaller() {
    if (file_.isOpen())
        file_.close();
    tempDir_.reset();
}

void FfmpegInstaller::start() {
    if (reply_ || ended_)
        return;
    if (!hasSource()) {
        finish(false, pinnedMissingText());
        return;
    }
    // Under the program's own temporary folder when it can have one, so nobody else can
    // watch or swap the archive between its check and tar.
    const QString base = privateTempFolder();
    tempDir_ = std::make_unique<QTemporaryDir>((base.isEmpty() ? QDir::tempPath() : base) +
                                               QStringLiteral("/vesk_ffmpeg_XXXXXX"));
    if (!tempDir_->isValid()) {
        finish(false, QStringLiteral("Could not create a temporary folder to download into"));
        return;
    }
    archivePath_ = tempDir_->filePath(kArchiveName);
    file_.setFileName(archivePath_);
    // Unbuffered, so a block the disk refuses is seen at once rather than at close.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        finish(false, QStringLiteral("Could not write to the temporary folder"));
        return;
    }
    hash_.reset();

    QNetworkRequest request(source_.address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("VeskPaint"));
    if (!trusted_.isEmpty()) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(trusted_);
        request.setSslConfiguration(config);
    }
    emit progress(0, QStringLiteral("Contacting the download server..."));
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &FfmpegInstaller::onReadyRead);
    connect(reply_, &QNetworkReply::downloadProgress, this, &FfmpegInstaller::onDownloadProgress);
    connect(reply_, &QNetworkReply::finished, this, &FfmpegInstaller::onFinished);
}

void FfmpegInstaller::onReadyRead() {
    if (!reply_)
        return;
    const QByteArray data = reply_->readAll();
    hash_.addData(data);
    if (file_.write(data) != data.size()) {
        writeFailed_ = true;
        reply_->abort(); // ends in onFinished
    }
}

void FfmpegInstaller::onDownloadProgress(qint64 got, qint64 total) {
    if (!reply_)
        return;
    // Without a length from the server Qt reports the bytes so far as the total once the
    // reply ends; the assumed size stands in for it throughout.
    if (total <= 0 || !reply_->header(QNetworkRequest::ContentLengthHeader).isValid())
        total = kAssumedArchiveSize;
    const int percent = int(std::clamp<qint64>(got * 90 / total, 0, 90));
    emit progress(percent, QStringLiteral("Downloading %1 of %2 MB").arg(got / 1048576).arg(total / 1048576));
}

void FfmpegInstaller::onFinished() {
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // Data that came with the end is part of the archive too.
    if (!cancelled_ && !writeFailed_ && reply->bytesAvailable() > 0) {
        const QByteArray data = reply->readAll();
        hash_.addData(data);
        if (file_.write(data) != data.size())
            writeFailed_ = true;
    }
    const QNetworkReply::NetworkError code = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    file_.close();

    if (cancelled_) {
        finish(false, QString());
        return;
    }
    if (writeFailed_) {
        finish(false, QStringLiteral("Ran out of space (or could not write) while downloading!"));
        return;
    }
    if (code != QNetworkReply::NoError) {
        finish(false,
               QStringLiteral("The download failed!:\n") + errorText +
                   QStringLiteral("\n\nCheck the internet connection and try again.  You can also install "
                                  "ffmpeg yourself and point Vesk Paint at it to export timelapses - your "
                                  "system's ffmpeg package will do, or pick a self-contained (static) "
                                  "build so you get just one ffmpeg file rather than one that needs loads "
                                  "of libraries alongside."));
        return;
    }
    emit progress(92, QStringLiteral("Checking the download..."));
    const QString digest = QString::fromLatin1(hash_.result().toHex());
    if (digest.compare(source_.sha256, Qt::CaseInsensitive) != 0) {
        finish(false,
               QStringLiteral("The downloaded file didn't match its expected checksum (security check), so "
                              "it has been discarded rather than used.\n\nThis likely just means the "
                              "download was interrupted or something on the network altered it.  Try "
                              "again!"));
        return;
    }
    emit progress(95, QStringLiteral("Installing..."));
    QString error;
    if (!installFromArchive(&error)) {
        finish(false, error);
        return;
    }
    emit progress(100, QStringLiteral("Done"));
    finish(true, QString());
}

bool FfmpegInstaller::installFromArchive(QString* error) {
    const QString unpack = tempDir_->filePath(QStringLiteral("x"));
    QDir().mkpath(unpack);
    QProcess tar;
    tar.setWorkingDirectory(unpack);
    // Only the one member is taken, its two leading folders (the archive's top folder and
    // "bin") dropped, so it lands directly in the unpack folder. GNU tar matches the pattern
    // only with --wildcards.
    QString program = QStandardPaths::findExecutable(QStringLiteral("tar"));
    if (program.isEmpty())
        program = QStringLiteral("tar");
    tar.start(program, {QStringLiteral("-xf"), archivePath_, QStringLiteral("-C"), unpack,
                        QStringLiteral("--wildcards"), QStringLiteral("--strip-components=2"),
                        QStringLiteral("*/bin/") + kProgramName});
    if (!tar.waitForStarted(tarStartMs_)) {
        *error = QStringLiteral("Couldn't unpack the download with the system's tar command!");
        if (tar.state() != QProcess::NotRunning) {
            tar.kill();
            tar.waitForFinished(2000);
        }
        return false;
    }
    tar.closeWriteChannel();
    if (!tar.waitForFinished(tarFinishMs_)) {
        tar.kill();
        tar.waitForFinished(2000);
        *error = QStringLiteral("The system's tar command took too long to unpack the download, so it was "
                                "stopped and nothing was installed.");
        return false;
    }
    const QString tarErrors = QString::fromLocal8Bit(tar.readAllStandardError()).left(400);
    const QString extracted = unpack + QStringLiteral("/") + kProgramName;
    const bool present = QFileInfo(extracted).isFile();
    if (!present) {
        *error =
            QStringLiteral("The download unpacked, but ffmpeg wasn't inside it as expected!\n") + tarErrors;
        return false;
    }
    // A tar that stops part way may leave a cut-off ffmpeg behind; only a clean exit counts.
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        *error = QStringLiteral("The system's tar command could not unpack the download:\n") + tarErrors;
        return false;
    }
    if (!QDir().mkpath(ffmpegInstallDir())) {
        *error = QStringLiteral("Couldn't create folder:\n") + ffmpegInstallDir();
        return false;
    }
    if (!replaceInstalledFfmpeg(extracted)) {
        *error = putFailedText();
        return false;
    }
    return true;
}

void FfmpegInstaller::cancel() {
    if (cancelled_)
        return;
    cancelled_ = true;
    if (reply_)
        reply_->abort(); // onFinished reports
    else if (!ended_)
        finish(false, QString());
}

void FfmpegInstaller::discardDownload() {
    if (file_.isOpen())
        file_.close();
    tempDir_.reset();
}

void FfmpegInstaller::finish(bool ok, const QString& error) {
    discardDownload();
    if (ended_)
        return;
    ended_ = true;
    emit finished(ok, error);
}

} // namespace vesk
