#pragma once

#include <QString>
#include <QStringList>

namespace vesk::platform {

// The OpenGL driver the first window will load, read ahead on a thread of its own while the
// window is built. Loading a driver is a large part of a start: the software rasteriser's
// library pulls in its compiler, about 25 ms of relocation and start-up code on this kind of
// machine, which the first native window otherwise spends on the main thread. The loader
// hands the window's own load the library already in memory.
//
// Only a driver that can be known before any display is asked is read ahead: the software
// rasteriser, when it is asked for (LIBGL_ALWAYS_SOFTWARE) or when the machine has no render
// device to drive (no render node, nor the device of a driver with an OpenGL library of its
// own). Anything else starts as before.

// The driver file to read ahead, or an empty text when none can be known. `softwareAsked`
// is whether LIBGL_ALWAYS_SOFTWARE asks for software rendering, `renderDeviceFound` whether
// a render device (a render node /dev/dri/renderD*, or /dev/nvidiactl) exists, `driverPath` is
// LIBGL_DRIVERS_PATH (folders separated by ':'), `defaultFolders` the folders the system keeps its drivers
// in. The first folder holding the file wins.
QString softwareDriverToPreload(bool softwareAsked, bool renderDeviceFound, const QString& driverPath,
                                const QStringList& defaultFolders);

// Starts the read-ahead for this machine and process, once, on the X server's platform; returns
// at once. Call while the first window is built, after the plugins it loads on its own thread:
// the loader takes one library at a time, so a read-ahead begun before them holds them up (and
// the main thread with them) for as long as the driver takes.
void preloadGlDriver();

} // namespace vesk::platform
