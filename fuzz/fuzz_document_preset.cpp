// libFuzzer target for document preset files ("vesk_document_preset" JSON): any bytes give a
// preset or none, never a crash.
#include "io/document_presets.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    vesk::DocumentPreset preset;
    if (vesk::DocumentPreset::fromJson(doc.object(), preset))
        (void)vesk::DocumentPreset::toJson(preset);
    return 0;
}
