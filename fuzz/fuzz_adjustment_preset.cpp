// libFuzzer target for the adjustment preset reader: any JSON must read into a record the
// engine can use (a table only when valid, gradient stops in canonical form), write out
// again and read back, never crash, hang or allocate more than the input asks for.
#include "filters/adjustment_preset_file.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    vesk::AdjustmentPreset preset;
    if (!vesk::adjustmentPresetFromJson(doc.object(), preset))
        return 0;
    const vesk::AdjustmentData& d = preset.data;
    if (d.colourLookup.lut && !d.colourLookup.lut->isValid())
        std::abort();
    const auto& stops = d.gradientMap.stops;
    if (stops.size() < 2 || stops.size() > 4096 || d.gradientMap.luma > 1 || d.hueSaturation.space > 1)
        std::abort();
    for (size_t i = 0; i < stops.size(); ++i)
        if (!(stops[i].position >= 0.0f && stops[i].position <= 1.0f) ||
            (i > 0 && stops[i].position < stops[i - 1].position))
            std::abort();
    vesk::AdjustmentPreset again;
    if (!vesk::adjustmentPresetFromJson(vesk::adjustmentPresetToJson(preset), again))
        std::abort();
    if (bool(again.data.colourLookup.lut) != bool(d.colourLookup.lut) ||
        again.data.selColourPlus.size() != d.selColourPlus.size() || again.data.type != d.type)
        std::abort();
    return 0;
}
