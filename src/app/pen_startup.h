#pragma once

#include <memory>

class QCoreApplication;
class QWidget;

namespace vesk {

class WintabFilter;

// The pen's part of the start-up, in the order the start-up runs it. Main thread.
//
// The Wintab filter, made with its Windows Ink switch from "input/blockWindowsInk" (the same
// value kept as blockWindowsInkAtStart) and installed on the application; null without one.
std::unique_ptr<WintabFilter> installWintabFilter(QCoreApplication* app);
// With the main window shown: the filter reads the window's canvas from now on; unless
// "input/penApi" is 2 (Windows Ink only), a loaded driver opens its context for the window
// ("Wintab ready", else "Failed to open Wintab context"); the window refreshes its tablet
// status. Nothing of this stops the start-up.
void connectPenToMainWindow(WintabFilter& filter, QWidget* mainWindow);
// After the event loop: the filter lets go of the window.
void disconnectPenFromMainWindow(WintabFilter& filter);
// Before the application object goes: the filter is taken off it and deleted.
void removeWintabFilter(QCoreApplication* app, std::unique_ptr<WintabFilter> filter);

} // namespace vesk
