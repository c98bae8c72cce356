#pragma once

// The main() of the benchmarks that drive the real main window: a first start's settings in a
// folder of the run's own, the xcb platform (the window needs a GL 4.5 context) and the
// program's own names, so the window reads the settings the program would.

#include "app/startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace vesk::bench {

inline int runWindowBenchmarks(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    setDefaultSurfaceFormat();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorrin Studios"));
    QCoreApplication::setApplicationName(QStringLiteral("Vesk Paint"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vesk::bench
