// libFuzzer target for gradient preset files ("vesk.gradient" JSON): any bytes give a preset
// whose stops are sound, or none, never a crash.
#include "io/gradient_presets.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    vesk::GradientPreset preset;
    if (vesk::gradientFromJson(doc.object(), preset))
        (void)vesk::gradientToJson(preset);
    return 0;
}
