/*
 * Carries one Wintab filter through its life: installed on the application, pointed at the main
 * window's canvas, detached and finally removed, with the caller owning it in between.
 */
#include "app/pen_startup.h"

#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "canvas/canvas_widget.h"
#include "canvas/wintab_filter.h"
#include "ui/mainwindow/main_window.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

namespace vesk {

std::unique_ptr<WintabFilter> installWintabFilter(QCoreApplication* app) {
    auto filter = std::make_unique<WintabFilter>(); // reads "input/blockWindowsInk"
    startupFacts().blockWindowsInkAtStart = filter->blockWindowsInk;
    if (app)
        app->installNativeEventFilter(filter.get());
    return filter;
}

void connectPenToMainWindow(WintabFilter& filter, QWidget* mainWindow) {
    auto* window = qobject_cast<MainWindow*>(mainWindow);
    if (!window)
        return;
    // The filter keeps the lambda after this call returns, so it holds a QPointer, which turns
    // null once the window is destroyed.
    QPointer<MainWindow> guarded(window);
    filter.setCanvasSource(
        [guarded]() -> CanvasWidget* { return guarded ? guarded->canvasWidget() : nullptr; });
    CanvasWidget* canvas = window->canvasWidget();
    if (canvas && AppSettings::instance().penApi() != 2 && canvas->tabletManager().loaded) {
        if (canvas->tabletManager().open(uintptr_t(window->winId())))
            qDebug("Wintab ready");
        else
            qDebug("Failed to open Wintab context");
    }
    // Runs after a failed or skipped open too.
    window->updateTabletStatus();
}

void disconnectPenFromMainWindow(WintabFilter& filter) {
    filter.setCanvasSource(nullptr);
}

void removeWintabFilter(QCoreApplication* app, std::unique_ptr<WintabFilter> filter) {
    // Taken off while the filter still exists; the parameter deletes it as the call ends.
    if (app && filter)
        app->removeNativeEventFilter(filter.get());
}

} // namespace vesk
