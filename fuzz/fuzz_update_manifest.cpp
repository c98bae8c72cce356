// libFuzzer target for the update manifest ("latest.json") and the version text it carries: any
// bytes give a release or none, and any two version texts compare one way, never a crash.
#include "ui/update/update_manifest.h"
#include "ui/update/update_version.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    vesk::UpdateInfo info;
    if (vesk::parseUpdateManifest(bytes, info)) {
        (void)vesk::parseVersion(info.version);
        (void)vesk::isNewerVersion(info.version, QStringLiteral("0.1.24b"));
    }
    // The raw text as two versions too: before and after the first line break.
    const qsizetype cut = bytes.indexOf('\n');
    const QString first = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString second = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));
    (void)vesk::parseVersion(first);
    if (vesk::isNewerVersion(first, second) && vesk::isNewerVersion(second, first))
        __builtin_trap(); // two versions cannot each be newer than the other
    return 0;
}
