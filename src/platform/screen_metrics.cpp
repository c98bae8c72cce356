/*
 * Reads the default X screen's size and dpi by resolving a few Xlib functions at run time. Each
 * early return hands back the defaults set at the start, so a failure shows only as 96 dpi and a
 * size of zero. The display connection is opened for this one query and closed again before the
 * result is returned.
 */
#include "platform/screen_metrics.h"

#include <QByteArray>
#include <QtGlobal>

#include <dlfcn.h>

#include <cstdlib>

namespace vesk::platform {

namespace {

// Xlib's display is only passed around by pointer, so an incomplete type is enough and no X11
// header is needed.
struct XDisplay;
using OpenDisplay = XDisplay* (*)(const char*);
using CloseDisplay = int (*)(XDisplay*);
using DefaultScreen = int (*)(XDisplay*);
using DisplaySide = int (*)(XDisplay*, int);
using GetDefault = char* (*)(XDisplay*, const char*, const char*);

} // namespace

ScreenMetrics queryScreenMetrics() {
    ScreenMetrics m;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // An unset variable goes on to the DISPLAY test; the prefix match also accepts xcb followed by
    // plugin options.
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return m;
    if (qgetenv("DISPLAY").isEmpty())
        return m;
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!lib)
        return m;
    auto open = reinterpret_cast<OpenDisplay>(dlsym(lib, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplay>(dlsym(lib, "XCloseDisplay"));
    auto screen = reinterpret_cast<DefaultScreen>(dlsym(lib, "XDefaultScreen"));
    auto width = reinterpret_cast<DisplaySide>(dlsym(lib, "XDisplayWidth"));
    auto height = reinterpret_cast<DisplaySide>(dlsym(lib, "XDisplayHeight"));
    auto getDefault = reinterpret_cast<GetDefault>(dlsym(lib, "XGetDefault"));
    // XGetDefault is left out of this test because the size can be read without it; the dpi then
    // stays at 96.
    if (open && close && screen && width && height) {
        if (XDisplay* d = open(nullptr)) {
            const int s = screen(d);
            m.widthPx = width(d, s);
            m.heightPx = height(d, s);
            if (getDefault) {
                if (const char* dpi = getDefault(d, "Xft", "dpi")) {
                    const double v = std::atof(dpi);
                    // atof gives 0 for text that is no number, so the range check drops that too.
                    // A value of 143.6 is rounded to 144.
                    if (v >= 24 && v <= 1200)
                        m.dpi = int(v + 0.5);
                }
            }
            close(d);
        }
    }
    // libX11 registers its own handlers when a display closes; unloading it is not worth the risk.
    return m;
}

} // namespace vesk::platform
