#pragma once

namespace vesk::platform {

// What the interface scale needs of the screen before the application object exists, when
// Qt cannot be asked yet. dpi is the system's logical dpi (96 = 100 %); the size is in device
// pixels. A screen that cannot be asked reports 96 dpi and a size of 0 x 0.
struct ScreenMetrics {
    int dpi = 96;
    int widthPx = 0;
    int heightPx = 0;
};

// Asks the X server named by DISPLAY (libX11 loaded at run time, so the program does not link
// it): the default screen's size, and "Xft.dpi" from the resource database for the dpi.
// Without a display, on a non-X platform plugin (QT_QPA_PLATFORM other than xcb) or when the
// library is missing, gives the fallback above. Main thread, before QApplication.
ScreenMetrics queryScreenMetrics();

} // namespace vesk::platform
