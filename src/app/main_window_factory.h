#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

namespace vesk {

// The seam between start-up and the main window.
std::unique_ptr<QWidget> createMainWindow();

// Opens the command-line documents in order, each failing one with its own message. Until
// the start-up document flow (recovery offer, start screen) exists, a window left without any
// document gets one blank painting so the canvas shows at once.
void openStartupDocuments(QWidget* mainWindow, const QStringList& paths);

} // namespace vesk
