#include "platform/pen_driver.h"

namespace vesk::platform {

namespace {

PenDriverLoader& loaderStore() {
    static PenDriverLoader loader;
    return loader;
}

} // namespace

std::unique_ptr<PenDriver> loadPenDriver(const char* libraryName) {
    // No tablet driver library exists on this platform: pens arrive as Qt tablet events.
    if (loaderStore())
        return loaderStore()(libraryName);
    return nullptr;
}

void setPenDriverLoaderForTests(PenDriverLoader loader) {
    loaderStore() = std::move(loader);
}

} // namespace vesk::platform
