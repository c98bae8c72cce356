#include "platform/gl_driver_preload.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdlib>
#include <thread>

#include <dlfcn.h>

namespace vesk::platform {

namespace {

// A render node, or the device of a driver that brings its own OpenGL library.
bool renderDeviceExists() {
    const QDir dri(QStringLiteral("/dev/dri"));
    if (!dri.entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty())
        return true;
    return QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
}

bool softwareRenderingAsked() {
    const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    return value && *value && QByteArray(value) != "0" && QByteArray(value).toLower() != "false";
}

} // namespace

QString softwareDriverToPreload(bool softwareAsked, bool renderDeviceFound, const QString& driverPath,
                                const QStringList& defaultFolders) {
    if (!softwareAsked && renderDeviceFound)
        return {};
    QStringList folders = driverPath.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // A driver path of its own replaces the system folders for the loader, so it does here.
    if (folders.isEmpty())
        folders = defaultFolders;
    for (const QString& folder : folders) {
        const QFileInfo driver(QDir(folder).filePath(QStringLiteral("swrast_dri.so")));
        if (driver.isFile())
            return driver.absoluteFilePath();
    }
    return {};
}

void preloadGlDriver() {
    static bool started = false;
    if (started)
        return;
    started = true;
    // Only a window on the X server loads the driver through GLX; the offscreen and minimal
    // platforms of tests and tools draw without it.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const QString driver = softwareDriverToPreload(
        softwareRenderingAsked(), renderDeviceExists(), QString::fromLocal8Bit(qgetenv("LIBGL_DRIVERS_PATH")),
        {QStringLiteral("/usr/lib/x86_64-linux-gnu/dri"), QStringLiteral("/usr/lib64/dri"),
         QStringLiteral("/usr/lib/dri")});
    if (driver.isEmpty())
        return;
    // The handle is kept for the process's life (never closed): the window's load of the same
    // file takes this one.
    std::thread([path = driver.toLocal8Bit()] { dlopen(path.constData(), RTLD_NOW | RTLD_GLOBAL); }).detach();
}

} // namespace vesk::platform
