/*
 * Wraps the swatch image in a pixmap for the icon; QPixmap needs a running QGuiApplication.
 */
#include "ui/library/texture_swatch_icon.h"

#include "brush/texture_swatch.h"

#include <QPixmap>

namespace vesk {

QIcon textureSwatchIcon(const TexturePreset& texture, int size) {
    return QIcon(QPixmap::fromImage(textureSwatchImage(texture, size)));
}

} // namespace vesk
