#pragma once

#include "platform/gpu_adapters.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace vesk {

class AppSettings;

// Everything the machine profile prints, gathered apart from the formatting so that the text
// can be checked against scripted facts.
struct DiagnosticsFacts {
    struct Screen {
        bool primary = false;
        QString name;
        int width = 0, height = 0, x = 0, y = 0;
        double devicePixelRatio = 1.0, logicalDpi = 96.0, refreshRate = 60.0;
    };

    QString version;
    QString buildType = QStringLiteral("Release");
    QString qtRuntime, qtCompiled;
    bool qtShared = true;
    QString os, kernelType, kernelVersion, architecture;
    int cpuThreads = 0;
    bool memoryKnown = false;
    uint64_t totalMemoryBytes = 0, availableMemoryBytes = 0;
    QList<Screen> screens;
    QString glRenderer; // empty: "(pending)"
    QString strokeRoad; // the road strokes take (see stroke_road.h); empty: no line
    int64_t vramMB = 0;
    QString largestAdapterName;
    QList<GpuAdapterInfo> adapters;
    int gpuPreference = 0;
    bool hybridGpus = false;
    QString tabletApi;
    QString codepage; // the locale's character set here, where there is no ANSI code page
    QString installPath, appDataPath, localAppDataPath, documentsPath, tempPath;
    QString settingsSection;
};

// The facts of this process and machine. Main thread, with the application object in place.
DiagnosticsFacts gatherDiagnosticsFacts(const AppSettings& settings);

// The machine profile: lines joined with "\n", no trailing line feed.
QString diagnosticsText(const DiagnosticsFacts& facts);

// diagnosticsText(gatherDiagnosticsFacts(AppSettings::instance())).
QString diagnosticsReport();

// "  label: path", marked "   <-- NON-ASCII" when any character of the path is beyond ASCII.
QString diagnosticsPaths(const QString& label, const QString& path);

// The settings section of the profile.
QString settingsDiagnostics(const AppSettings& settings);

} // namespace vesk
