/*
 * Hands out one shared text by reference, for reading and replacing.
 */
#include "platform/pen_interface_status.h"

namespace vesk {

QString& tabletApiInUse() {
    static QString text;
    return text;
}

} // namespace vesk
