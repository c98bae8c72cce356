#pragma once

#include <QMetaType>
#include <QString>

namespace vesk {

// One release as the update manifest ("latest.json") describes it. Every member that the
// manifest lacks, or holds as something other than a string, is empty.
struct UpdateInfo {
    QString version;   // version text of the newest release
    QString url;       // where its installer is downloaded from
    QString notes;     // change notes, "ADDED:"/"CHANGED:"/"FIXED:" sections
    QString sha256;    // SHA-256 digest of the installer, hexadecimal
    QString message;   // an optional free note shown under the heading
    QString community; // the community server's web address, http or https only
};

} // namespace vesk

Q_DECLARE_METATYPE(vesk::UpdateInfo)
