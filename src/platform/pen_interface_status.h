#pragma once

#include <QString>

namespace vesk {

// Process-wide text naming the pen interface that delivers input ("Wintab (direct)", ...);
// empty until the main window's tablet status refresh first stores it. The diagnostics and the
// settings dialog read it. Main thread only.
QString& tabletApiInUse();

} // namespace vesk
