/*
 * Turns the bytes of the update manifest into an UpdateInfo. Fields are gathered in a local record
 * and handed over only when version and url are both present, so the caller gets either a filled
 * record or an empty one.
 */
#include "ui/update/update_manifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

namespace vesk {

namespace {

QString stringMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

} // namespace

bool parseUpdateManifest(const QByteArray& bytes, UpdateInfo& info) {
    info = UpdateInfo();
    // Malformed JSON and a top-level array both give an empty object here, so they fail the
    // version and url test below.
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    UpdateInfo read;
    read.version = stringMember(object, "version");
    read.url = stringMember(object, "url");
    read.notes = stringMember(object, "notes");
    read.sha256 = stringMember(object, "sha256");
    read.message = stringMember(object, "message");
    // The address is opened on a click: anything but a web page is left out.
    const QUrl community(stringMember(object, "community"), QUrl::StrictMode);
    if (community.isValid() && !community.host().isEmpty() &&
        (community.scheme() == QLatin1String("https") || community.scheme() == QLatin1String("http")))
        read.community = community.toString();
    if (read.version.isEmpty() || read.url.isEmpty())
        return false;
    info = std::move(read);
    return true;
}

} // namespace vesk
