#include "ui/panels/lasso_preset_tile.h"

namespace vesk {

// The flow gives a tile its whole cell; below 98 x 62 the preview and name no longer fit.
LassoPresetTile::LassoPresetTile(QWidget* parent) : QWidget(parent) {
    setMinimumSize(98, 62);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

} // namespace vesk
