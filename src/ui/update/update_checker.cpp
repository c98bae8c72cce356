/*
 * Fetches the update manifest and the installer over the network and reports each outcome through
 * signals. Both requests take the same path: the address is checked, guardReply() watches
 * redirects and size while data arrives, and a finished handler judges the result. A guard that
 * aborts a reply leaves its reason in a property on that reply, where failureOf() picks it up for
 * the failure signal. The installer stays in memory until its digest matches the manifest's, and
 * only then goes to writeInstallerFile().
 */
#include "ui/update/update_checker.h"

#include "document/private_temp_folder.h"
#include "ui/update/installer_file.h"
#include "ui/update/update_manifest.h"
#include "ui/update/update_version.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

namespace vesk {

namespace {

const char* const kAbortReason = "veskAbortReason";

QString malformedText() {
    return QStringLiteral("the update manifest looked malformed");
}

QString installerTooLargeText() {
    // Shifting by 20 turns bytes into MiB: 1 << 30 becomes 1024.
    return QStringLiteral("the installer is larger than %1 MiB, so we won't download it")
        .arg(UpdateChecker::kInstallerLimit >> 20);
}

// The reason a guard aborted the reply with, or the network layer's error text.
QString failureOf(QNetworkReply* reply) {
    const QString reason = reply->property(kAbortReason).toString();
    return reason.isEmpty() ? reply->errorString() : reason;
}

} // namespace

// The manager is a child of the checker and the parent of its replies, so destroying the checker
// also ends requests still under way.
UpdateChecker::UpdateChecker(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {
    qRegisterMetaType<UpdateInfo>();
}

UpdateChecker::~UpdateChecker() = default;

bool UpdateChecker::isFetchableAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString UpdateChecker::refusedAddressText(const QUrl& url) {
    return QStringLiteral("refused to download from %1 - updates are only fetched over https")
        .arg(url.toDisplayString());
}

QString UpdateChecker::integrityFailureText() {
    return QStringLiteral(
        "the download failed its integrity check, so we won't run it. please try again later.");
}

QString UpdateChecker::installerFolder() const {
    return installerFolder_.isEmpty() ? privateTempFolder() : installerFolder_;
}

void UpdateChecker::setInstallerFolder(const QString& folder) {
    installerFolder_ = folder;
}

void UpdateChecker::failLater(void (UpdateChecker::*failed)(const QString&), const QString& reason) {
    // With this as the context object, the queued call is dropped if the checker is destroyed
    // first. The reason is captured by value because the caller's string is gone by then.
    QMetaObject::invokeMethod(
        this, [this, failed, reason] { emit(this->*failed)(reason); }, Qt::QueuedConnection);
}

void UpdateChecker::guardReply(QNetworkReply* reply, qint64 limit, const QString& tooLargeReason) {
    auto abortWith = [reply](const QString& reason) {
        // The first breach wins: later guards find the property set and neither replace the reason
        // nor abort again.
        if (!reply->property(kAbortReason).isValid()) {
            // The reason has to be stored before abort(), because aborting makes finished() fire
            // and its handler reads the property.
            reply->setProperty(kAbortReason, reason);
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::redirected, this, [reply, abortWith](const QUrl& target) {
        // A redirect target may be relative, so it is resolved against the reply's current address
        // before the check. Under UserVerifiedRedirectPolicy the request goes on only once
        // redirectAllowed() is emitted.
        const QUrl next = reply->url().resolved(target);
        if (isFetchableAddress(next))
            emit reply->redirectAllowed();
        else
            abortWith(refusedAddressText(next));
    });
    // A declared length over the limit ends the transfer as soon as the headers are in. The header
    // may be absent, so the progress guard below also counts the bytes received. The limit itself
    // is still allowed: a manifest of 1048576 bytes passes, one of 1048577 is aborted.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, limit, tooLargeReason, abortWith] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            abortWith(tooLargeReason);
    });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [limit, tooLargeReason, abortWith](qint64 received, qint64 total) {
                if (received > limit || total > limit)
                    abortWith(tooLargeReason);
            });
}

void UpdateChecker::requestManifest(const QUrl& address) {
    if (!isFetchableAddress(address)) {
        failLater(&UpdateChecker::checkFailed, refusedAddressText(address));
        return;
    }
    QNetworkRequest request(address);
    // A cached manifest could hide a new release, so the cache is bypassed.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    guardReply(reply, kManifestLimit, malformedText());
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onManifestReply(reply); });
}

void UpdateChecker::requestInstaller(const UpdateInfo& info) {
    // Strict parsing makes a malformed address invalid instead of letting QUrl repair it into
    // something else.
    const QUrl url(info.url, QUrl::StrictMode);
    if (!isFetchableAddress(url)) {
        failLater(&UpdateChecker::downloadFailed, refusedAddressText(url));
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    guardReply(reply, kInstallerLimit, installerTooLargeText());
    connect(reply, &QNetworkReply::downloadProgress, this, &UpdateChecker::downloadProgress);
    // info is captured by value, since the caller's object need not live until the download ends.
    connect(reply, &QNetworkReply::finished, this, [this, reply, info] { onInstallerReply(reply, info); });
}

void UpdateChecker::onManifestReply(QNetworkReply* reply) {
    reply->deleteLater();
    // An abort by a guard arrives here as an error as well, so a reply cut short is not parsed.
    if (reply->error() != QNetworkReply::NoError) {
        emit checkFailed(failureOf(reply));
        return;
    }
    UpdateInfo info;
    if (!parseUpdateManifest(reply->readAll(), info)) {
        emit checkFailed(malformedText());
        return;
    }
    if (isNewerVersion(info.version, currentVersionString()))
        emit updateAvailable(info);
    else
        emit upToDate(info.version);
}

void UpdateChecker::onInstallerReply(QNetworkReply* reply, const UpdateInfo& info) {
    // The reply is emitting the signal being handled and is still read below, so it must not be
    // deleted directly.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        emit downloadFailed(failureOf(reply));
        return;
    }
    const QByteArray body = reply->readAll();
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    // A manifest without a digest is treated like a mismatch; nothing has been written to disk at
    // this point.
    if (info.sha256.isEmpty() || digest.compare(info.sha256, Qt::CaseInsensitive) != 0) {
        emit downloadFailed(integrityFailureText());
        return;
    }
    const QString path = writeInstallerFile(installerFolder(), body);
    if (path.isEmpty()) {
        emit downloadFailed(QStringLiteral("couldn't write the installer to a temp folder"));
        return;
    }
    emit readyToInstall(path);
}

} // namespace vesk
