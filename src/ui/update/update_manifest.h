#pragma once

#include "ui/update/update_info.h"

#include <QByteArray>

namespace vesk {

// The update manifest ("latest.json") as the checker reads it: one JSON object whose string
// members "version", "url", "notes", "sha256" and "message" fill info (anything else leaves a
// member empty). False, with info empty, unless it is an object with a version and a url; the
// checker's reply limit bounds the bytes before they get here.
bool parseUpdateManifest(const QByteArray& bytes, UpdateInfo& info);

} // namespace vesk
