#pragma once

namespace vesk {

// The application version; the update check compares against it.
inline constexpr const char* kApplicationVersion = "0.1.24b";

// The whole life of the program: settles the interface scale, creates the application, opens
// the log, installs the crash handler, takes stock of the machine, applies the theme, shows
// the main window, opens the command-line documents, runs the event loop, tears down and
// relaunches when a restart was asked for. Returns the event loop's result. Main thread.
int runApplication(int argc, char** argv);

// The OpenGL 4.5 core format every window of the program asks for; set before the application
// object is made (the window benchmarks make theirs the same way).
void setDefaultSurfaceFormat();

} // namespace vesk
