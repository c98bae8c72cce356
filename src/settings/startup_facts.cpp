/*
 * Holds the process-wide start-up figures, restart request and cached brush mode; the cache is
 * filled from the settings once, then updated by their change signal.
 */
#include "settings/startup_facts.h"

#include "settings/app_settings.h"

namespace vesk {

StartupFacts& startupFacts() {
    static StartupFacts facts;
    return facts;
}

bool cachedBrushPixelMode = false;
bool relaunchRequested = false;
QStringList relaunchPaths;

void trackBrushPixelMode(AppSettings& settings) {
    cachedBrushPixelMode = settings.brushPixelMode();
    QObject::connect(&settings, &AppSettings::brushPixelModeChanged, &settings,
                     [](bool on) { cachedBrushPixelMode = on; });
}

} // namespace vesk
