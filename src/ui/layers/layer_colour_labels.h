#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace vesk {

struct LayerColourLabel {
    QString name;
    QColor colour;
};

// The eight named colour tags a layer can carry, in the order every menu and dialog lists
// them. An invalid QColor on a layer means it has no tag.
const QList<LayerColourLabel>& layerColourLabels();

} // namespace vesk
