#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

namespace vesk {

// The seam between start-up and the main window. Until the main window exists this builds a
// plain window titled "Vesk Paint"; the main window replaces the body of these functions.
std::unique_ptr<QWidget> createMainWindow();

// Opens one command-line document in the main window; false when it could not be opened
// (the main window shows its own message). The plain window opens nothing.
bool openFileInMainWindow(QWidget* mainWindow, const QString& path);

} // namespace vesk
