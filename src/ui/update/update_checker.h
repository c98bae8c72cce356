#pragma once

#include "ui/update/update_info.h"

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace vesk {

// Asks the update server whether a newer release exists and downloads its installer. One
// checker belongs to one update dialog and lives and dies with it; its requests run on the
// event loop of the main thread, and every reply is handled exactly once and deleted
// through the event loop afterwards.
//
// Addresses are fetched over HTTPS; plain HTTP only from the machine itself (127.0.0.1,
// ::1, localhost), which is what the tests serve. That holds for the manifest address, the
// manifest's "url" and every redirect: a refused address fails before any byte from it is
// kept. Replies are bounded while they arrive: a manifest beyond kManifestLimit reads as
// malformed, an installer beyond kInstallerLimit fails.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kManifestLimit = qint64(1) << 20;
    static constexpr qint64 kInstallerLimit = qint64(1) << 30;

    explicit UpdateChecker(QObject* parent = nullptr);
    ~UpdateChecker() override;

    // Fetches the manifest at address; answers with updateAvailable, upToDate or checkFailed.
    void requestManifest(const QUrl& address);
    // Downloads info.url; answers with downloadProgress, then downloadFailed or readyToInstall.
    void requestInstaller(const UpdateInfo& info);

    // Where the verified installer is written; privateTempFolder() unless set.
    QString installerFolder() const;
    void setInstallerFolder(const QString& folder);

    QNetworkAccessManager* network() const { return network_; }

    // True for https addresses, and for http ones whose host is this machine.
    static bool isFetchableAddress(const QUrl& url);
    // The reason given when an address is refused.
    static QString refusedAddressText(const QUrl& url);
    // The reason given when the installer's digest is missing or does not match.
    static QString integrityFailureText();

signals:
    void updateAvailable(const vesk::UpdateInfo& info);
    void upToDate(const QString& version);
    void checkFailed(const QString& reason);
    void downloadProgress(qint64 received, qint64 total);
    void downloadFailed(const QString& reason);
    void readyToInstall(const QString& installerPath);

private:
    void onManifestReply(QNetworkReply* reply);
    void onInstallerReply(QNetworkReply* reply, const UpdateInfo& info);
    // Redirects are followed only to fetchable addresses; the size limit holds while the
    // reply arrives. Either breach aborts the reply and leaves its reason on it.
    void guardReply(QNetworkReply* reply, qint64 limit, const QString& tooLargeReason);
    // Emits failed(reason) from the event loop, so a refusal arrives like a reply would.
    void failLater(void (UpdateChecker::*failed)(const QString&), const QString& reason);

    QNetworkAccessManager* network_ = nullptr;
    QString installerFolder_;
};

} // namespace vesk
