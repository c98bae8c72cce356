/*
 * Builds a plain-text profile of the process and its machine in two stages.
 * gatherDiagnosticsFacts() collects values from Qt, the platform helpers and startupFacts() into
 * one struct, with the settings section already rendered as text. diagnosticsText() then lays that
 * struct out as lines and omits several of them when their fact is absent. The scale figures and
 * the graphics memory size are read from startupFacts(), so they must have been recorded there
 * before a report is made.
 */
#include "app/diagnostics.h"

#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "platform/gpu_preference.h"
#include "platform/memory_status.h"
#include "platform/pen_interface_status.h"
#include "platform/stroke_road.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <QThread>

#include <langinfo.h>

namespace vesk {

namespace {

QString onOff(bool v) {
    return v ? QStringLiteral("on") : QStringLiteral("off");
}

// Fixed notation with rounding, never an exponent: 59.95 with 0 decimals gives "60".
QString fixed(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}

} // namespace

// The test runs over UTF-16 units. A character outside the basic plane arrives as two surrogates,
// both far above 127, so it sets the mark as well.
QString diagnosticsPaths(const QString& label, const QString& path) {
    bool nonAscii = false;
    for (QChar c : path)
        if (c.unicode() >= 128)
            nonAscii = true;
    // All three strings go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a path that itself contains "%3" would be taken for a marker.
    return QStringLiteral("  %1: %2%3")
        .arg(label, path, nonAscii ? QStringLiteral("   <-- NON-ASCII") : QString());
}

// Values come from the settings object, except the applied and fitting scales, which come from
// startupFacts(). The applied scale can differ from the stored one, for example when
// QT_SCALE_FACTOR overrides it.
QString settingsDiagnostics(const AppSettings& s) {
    const StartupFacts& f = startupFacts();
    QStringList lines;
    lines << QStringLiteral("Settings (performance/gpu):");
    // Each arg() call fills the lowest-numbered marker still left, so the order of the calls must
    // follow the numbering in the text. The same holds for the other chains here.
    lines << QStringLiteral("  fpsCap=%1  vsync=%2  tileSize=%3  gpuTileCacheMB=%4")
                 .arg(s.fpsCap())
                 .arg(onOff(s.vsyncEnabled()))
                 .arg(s.tileSize())
                 .arg(s.gpuTileCacheMB());
    lines << QStringLiteral("  tilePaging=%1  tileRamBudgetMB=%2  tileScratch=%3  tileScratchMaxGB=%4")
                 .arg(onOff(s.tilePagingEnabled()))
                 .arg(s.tileRamBudgetMB())
                 .arg(onOff(s.tileScratchEnabled()))
                 .arg(s.tileScratchMaxGB());
    lines << QStringLiteral(
                 "  dabBatching=%1  undoBudgetMB=%2  undoCompression=%3  historyScratch=%4 (maxGB=%5)")
                 .arg(onOff(s.brushDabBatching()))
                 .arg(s.undoMemoryBudgetMB())
                 .arg(onOff(s.undoCompression()))
                 .arg(onOff(s.historyScratchEnabled()))
                 .arg(s.historyScratchMaxGB());
    lines << QStringLiteral("  pagePreload=%1  pagePreloadBudgetMB=%2")
                 .arg(onOff(s.pagePreloadEnabled()))
                 .arg(s.pagePreloadBudgetMB());
    lines << QStringLiteral("Settings (interface):");
    // A startup figure below 1 is not a usable scale and prints as 100. The stored value prints
    // exactly as its getter returns it.
    lines << QStringLiteral("  interfaceScale=%1% applied  (stored %2%, fits this screen: %3%)")
                 .arg(f.runningScalePercent < 1 ? 100 : f.runningScalePercent)
                 .arg(s.interfaceScalePercent())
                 .arg(f.suggestedScalePercent < 1 ? 100 : f.suggestedScalePercent);
    lines << QStringLiteral("Settings (canvas):");
    // Any value other than 0 prints as Bilinear.
    lines << QStringLiteral("  canvasFilter=%1  brushPixelMode=%2")
                 .arg(s.canvasFilterMode() != 0 ? QStringLiteral("Bilinear") : QStringLiteral("Nearest"))
                 .arg(onOff(s.brushPixelMode()));
    lines << QStringLiteral("Settings (input):");
    // The stabiliser keys carry the same defaults and limits in their getters as the store
    // reading the profile asks for.
    lines << QStringLiteral("  pressureGamma=%1  stabiliser mode=%2 string=%3 window=%4 catchUp=%5  "
                            "blendSamplesBg=%6  newLayerHueBlending=%7")
                 .arg(fixed(s.pressureCurveGamma(), 2))
                 .arg(s.brushStabiliserMode())
                 .arg(s.brushStabiliserStringLength())
                 .arg(s.brushStabiliserWindow())
                 .arg(onOff(s.brushStabiliserCatchUp()))
                 .arg(onOff(s.blendSamplesBackground()))
                 .arg(onOff(s.newLayersHueBlending()));
    return lines.join(QLatin1Char('\n'));
}

// Formats only what the struct holds and asks the system for nothing itself, apart from passing
// each listed adapter to gpu::describeAdapter().
QString diagnosticsText(const DiagnosticsFacts& f) {
    QStringList lines;
    lines << QStringLiteral("Vesk Paint %1").arg(f.version);
    lines << QStringLiteral("Build: %1, Qt %2 (compiled %3, %4)")
                 .arg(f.buildType, f.qtRuntime, f.qtCompiled,
                      f.qtShared ? QStringLiteral("shared") : QStringLiteral("static"));
    lines << QStringLiteral("OS: %1").arg(f.os);
    lines << QStringLiteral("Kernel: %1 %2 (%3)").arg(f.kernelType, f.kernelVersion, f.architecture);
    lines << QStringLiteral("CPU threads: %1").arg(f.cpuThreads);
    // When the memory query failed the line is left out, rather than showing 0.0 GB as if it were
    // measured. The unit is 1024 cubed bytes: 17179869184 bytes print as 16.0 GB.
    if (f.memoryKnown) {
        const double gib = 1024.0 * 1024.0 * 1024.0;
        lines << QStringLiteral("RAM: %1 GB total, %2 GB free")
                     .arg(fixed(double(f.totalMemoryBytes) / gib, 1),
                          fixed(double(f.availableMemoryBytes) / gib, 1));
    }
    // The count is printed even when the list is empty, so a run without a graphical application
    // shows "Screens: 0".
    lines << QStringLiteral("Screens: %1").arg(f.screens.size());
    for (const DiagnosticsFacts::Screen& s : f.screens)
        lines << QStringLiteral("  %1%2: %3x%4 @ (%5,%6), dpr %7, %8 dpi, %9 Hz")
                     .arg(s.primary ? QStringLiteral("*") : QStringLiteral(" "), s.name)
                     .arg(s.width)
                     .arg(s.height)
                     .arg(s.x)
                     .arg(s.y)
                     .arg(fixed(s.devicePixelRatio, 2), fixed(s.logicalDpi, 0), fixed(s.refreshRate, 0));
    // The renderer line is kept even when its name is still empty, unlike the stroke, VRAM and
    // tablet lines, which disappear.
    lines << QStringLiteral("GPU: %1").arg(f.glRenderer.isEmpty() ? QStringLiteral("(pending)")
                                                                  : f.glRenderer);
    if (!f.strokeRoad.isEmpty())
        lines << QStringLiteral("Strokes: %1").arg(f.strokeRoad);
    // Zero or less means no known size. The figure is in MB and is divided by 1024, so 8192 prints
    // as 8.0 GB.
    if (f.vramMB > 0)
        lines << QStringLiteral("VRAM: %1 GB dedicated (%2)")
                     .arg(fixed(double(f.vramMB) / 1024.0, 1), f.largestAdapterName);
    // A single adapter gets no list; the section appears from two upwards.
    if (f.adapters.size() > 1) {
        lines << QStringLiteral("Adapters: %1").arg(f.adapters.size());
        for (const GpuAdapterInfo& a : f.adapters)
            lines << QStringLiteral("  %1").arg(gpu::describeAdapter(a));
    }
    // Only 1 and 2 have names of their own. 0 and any unexpected number read as Automatic.
    const QString preference = f.gpuPreference == 1   ? QStringLiteral("Power saving")
                               : f.gpuPreference == 2 ? QStringLiteral("High performance")
                                                      : QStringLiteral("Automatic");
    lines << QStringLiteral("GPU preference: %1%2")
                 .arg(preference, f.hybridGpus ? QStringLiteral("  (switchable graphics)") : QString());
    if (!f.tabletApi.isEmpty())
        lines << QStringLiteral("Tablet: %1").arg(f.tabletApi);
    lines << QStringLiteral("Paths (ANSI codepage %1):").arg(f.codepage);
    // The labels are padded or shortened to eight characters so that the paths line up in a
    // column.
    lines << diagnosticsPaths(QStringLiteral("install "), f.installPath);
    lines << diagnosticsPaths(QStringLiteral("appdata "), f.appDataPath);
    lines << diagnosticsPaths(QStringLiteral("localapp"), f.localAppDataPath);
    lines << diagnosticsPaths(QStringLiteral("documnts"), f.documentsPath);
    lines << diagnosticsPaths(QStringLiteral("temp    "), f.tempPath);
    // This one entry holds several lines already joined with line feeds, so the join below only
    // adds the break before it.
    lines << f.settingsSection;
    return lines.join(QLatin1Char('\n'));
}

DiagnosticsFacts gatherDiagnosticsFacts(const AppSettings& settings) {
    DiagnosticsFacts f;
    f.version = QCoreApplication::applicationVersion();
    // qVersion() names the Qt library loaded at run time, while QT_VERSION_STR is fixed by the
    // headers at compile time. With a shared Qt the two can differ, which is why both are kept.
    f.qtRuntime = QString::fromLatin1(qVersion());
    f.qtCompiled = QStringLiteral(QT_VERSION_STR);
#ifdef QT_STATIC
    f.qtShared = false;
#else
    f.qtShared = true;
#endif
    f.os = QSysInfo::prettyProductName();
    f.kernelType = QSysInfo::kernelType();
    f.kernelVersion = QSysInfo::kernelVersion();
    f.architecture = QSysInfo::currentCpuArchitecture();
    f.cpuThreads = QThread::idealThreadCount();
    const platform::MemoryStatus mem = platform::queryMemoryStatus();
    f.memoryKnown = mem.ok;
    f.totalMemoryBytes = mem.totalBytes;
    f.availableMemoryBytes = mem.availableBytes;
    // Screens exist only under a QGuiApplication. With a plain QCoreApplication, or no application
    // object, the cast yields null and the list stays empty.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* s : QGuiApplication::screens()) {
            DiagnosticsFacts::Screen d;
            d.primary = s == primary;
            d.name = s->name();
            // geometry() is in device-independent pixels: a screen 3840 pixels wide at ratio 2 is
            // recorded as 1920, with the ratio kept beside it.
            d.width = s->geometry().width();
            d.height = s->geometry().height();
            d.x = s->geometry().x();
            d.y = s->geometry().y();
            d.devicePixelRatio = s->devicePixelRatio();
            d.logicalDpi = s->logicalDotsPerInch();
            d.refreshRate = s->refreshRate();
            f.screens << d;
        }
    }
    f.glRenderer = glRendererInfo();
    f.strokeRoad = strokeRoadInfo();
    f.vramMB = startupFacts().vramMB;
    f.largestAdapterName = startupFacts().largestAdapterName;
    f.adapters = gpu::adapterList();
    f.gpuPreference = currentGpuPreference();
    f.hybridGpus = gpu::hasHybridGpus();
    f.tabletApi = tabletApiInUse();
    // nl_langinfo() reports the locale in force at this call, for example "UTF-8". Its buffer may
    // be overwritten by later calls, so the text is copied at once.
    f.codepage = QString::fromLatin1(nl_langinfo(CODESET));
    auto native = [](const QString& p) { return QDir::toNativeSeparators(p); };
    f.installPath = native(QCoreApplication::applicationDirPath());
    // Qt builds this location from the organisation and application names, so those must be set
    // before the facts are gathered.
    f.appDataPath = native(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    f.localAppDataPath = native(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    f.documentsPath = native(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    f.tempPath = native(QDir::tempPath());
    // Rendered here, so diagnosticsText() needs no settings object.
    f.settingsSection = settingsDiagnostics(settings);
    return f;
}

QString diagnosticsReport() {
    return diagnosticsText(gatherDiagnosticsFacts(AppSettings::instance()));
}

} // namespace vesk
