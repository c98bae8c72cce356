/*
 * Builds the list of tag names and colours once, on the first call, and hands every caller a
 * reference to that same list, so nobody needs to copy or free it.
 */
#include "ui/layers/layer_colour_labels.h"

namespace vesk {

const QList<LayerColourLabel>& layerColourLabels() {
    static const QList<LayerColourLabel> labels{
        {QStringLiteral("Red"), QColor(176, 64, 64)},     {QStringLiteral("Orange"), QColor(200, 128, 48)},
        {QStringLiteral("Yellow"), QColor(200, 184, 48)}, {QStringLiteral("Green"), QColor(80, 152, 80)},
        {QStringLiteral("Blue"), QColor(64, 112, 176)},   {QStringLiteral("Violet"), QColor(128, 80, 160)},
        {QStringLiteral("White"), QColor(224, 224, 224)}, {QStringLiteral("Black"), QColor(20, 20, 20)},
    };
    return labels;
}

} // namespace vesk
