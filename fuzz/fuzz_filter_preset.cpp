// libFuzzer target for the filter preset reader: any JSON must give a refusal or a record
// with a filter id that writes out and reads back the same, and restoring it into every
// filter of the registry must keep each parameter a finite number.
#include "filters/filter_presets.h"

#include <QJsonDocument>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    vesk::FilterPreset preset;
    if (!vesk::filterPresetFromJson(doc.object(), preset))
        return 0;
    if (preset.filterId.empty())
        std::abort();
    vesk::FilterPreset again;
    if (!vesk::filterPresetFromJson(vesk::filterPresetToJson(preset), again) || again.name != preset.name ||
        again.filterId != preset.filterId || again.params.size() != preset.params.size())
        std::abort();
    for (const vesk::FilterEntry& entry : vesk::kernelFilterRegistry()) {
        std::unique_ptr<vesk::Filter> filter = entry.create();
        filter->restoreParameters(preset);
        for (const vesk::FilterParam& p : filter->parameters())
            if (!std::isfinite(p.value))
                std::abort();
    }
    return 0;
}
