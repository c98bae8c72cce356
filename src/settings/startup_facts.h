#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vesk {

class AppSettings;

// Process-wide figures settled while the program starts and only read afterwards.
// Plain globals without a lock: every write happens on the main thread before the
// main window exists (or from main-thread signal handlers), and every reader runs
// on the main thread.
struct StartupFacts {
    int64_t ramMB = 0;          // total physical memory; 0 when the query failed
    int64_t vramMB = 0;         // largest dedicated video memory of the adapters; 0 when none reports any
    QString largestAdapterName; // the adapter that gave vramMB; empty when vramMB is 0
    int32_t suggestedScalePercent = 100; // interface scale that fits the primary screen (50..100)
    int32_t runningScalePercent = 100;   // interface scale in force for this run
    bool blockWindowsInkAtStart = false; // "input/blockWindowsInk" as read at start-up
};

StartupFacts& startupFacts();

// Copy of "canvas/brushPixelMode" that the brush code reads instead of the store.
extern bool cachedBrushPixelMode;

// Left by the main window for the end of main() when it closed for a restart.
extern bool relaunchRequested;
extern QStringList relaunchPaths;

// Takes the current brush pixel mode and keeps cachedBrushPixelMode in step with
// the settings object's brushPixelModeChanged signal.
void trackBrushPixelMode(AppSettings& settings);

} // namespace vesk
