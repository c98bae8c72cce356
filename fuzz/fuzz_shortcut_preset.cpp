// libFuzzer target for "vesk.shortcuts" preset files: any bytes give a preset of known commands
// or none, never a crash; what is read writes back.
#include "ui/mainwindow/shortcut_preset.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    vesk::ShortcutPreset preset;
    if (vesk::readShortcutPreset(doc.object(), preset))
        (void)vesk::writeShortcutPreset(preset);
    return 0;
}
