#include "app/startup.h"

#include "app/command_line.h"
#include "app/diagnostics.h"
#include "app/interface_scale.h"
#include "app/log_file.h"
#include "app/main_window_factory.h"
#include "app/pen_startup.h"
#include "app/press_hold_disabler.h"
#include "app/relaunch.h"
#include "app/start_memory_release.h"
#include "app/theme.h"
#include "canvas/wintab_filter.h"
#include "platform/crash_handler.h"
#include "platform/gpu_adapters.h"
#include "platform/local_data_paths.h"
#include "platform/memory_status.h"
#include "platform/named_mutex.h"
#include "platform/pen_service_property.h"
#include "platform/process_launcher.h"
#include "platform/stroke_road.h"
#include "render/program_binary_cache.h"
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "tools/type_layer_text.h"

#include <QApplication>
#include <QDebug>
#include <QImageReader>
#include <QSurfaceFormat>
#include <QTimer>

#include <memory>

namespace vesk {

namespace {

void takeStockOfMachine() {
    const platform::MemoryStatus memory = platform::queryMemoryStatus();
    startupFacts().ramMB = memory.ok ? int64_t(memory.totalBytes >> 20) : 0;
}

// The graphics adapter survey makes a GL context of its own, which on a software rasteriser
// costs as much as the rest of the start together. Nothing on the way to the first window
// needs its answer (the canvas settles the stroke road with its own context, and the tile
// cache budget follows the video memory through the settings signal), so it runs once the
// window is up.
void surveyGraphicsAdapters() {
    const GpuAdapterSurvey survey = gpu::enumerateAdapters();
    const int64_t before = startupFacts().vramMB;
    startupFacts().vramMB = survey.vramMB;
    startupFacts().largestAdapterName = survey.largestAdapterName;
    if (strokeRoadInfo().isEmpty()) {
        // The probe's context is the driver this process gets; the canvas has not said yet.
        const QString renderer =
            !survey.adapters.isEmpty() ? survey.adapters.first().description : survey.softwareRenderer;
        if (!renderer.isEmpty())
            strokeRoadInfo() = gpu::describeStrokeRoad(gpu::chooseStrokeRoad(renderer));
    }
    if (survey.vramMB > 0)
        qInfo().noquote()
            << QStringLiteral("VRAM: %1 MB dedicated (%2)").arg(survey.vramMB).arg(survey.largestAdapterName);
    setCrashProfileSnapshot(diagnosticsReport().toUtf8(), true);
    if (survey.vramMB != before)
        emit AppSettings::instance().tilePagingSettingsChanged(); // the tile cache's default follows VRAM
}

} // namespace

int runApplication(int argc, char** argv) {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    applyInterfaceScale();
    QImageReader::setAllocationLimit(8192);
    setDefaultSurfaceFormat();

    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorrin Studios"));
    QApplication::setApplicationName(QStringLiteral("Vesk Paint"));
    QApplication::setApplicationVersion(QString::fromLatin1(kApplicationVersion));

    installLogFile();
    ProgramBinaryCache::setDefaultFolder(programCacheDirectory());
    applyInterfaceFontScale();
    installCrashHandler(crashDirectory(), logFilePath());
    takeStockOfMachine();

    qInfo().noquote() << QStringLiteral("---- session start ----\n") + diagnosticsReport();
    // Taken once more and frozen for the crash path, which must not build text of its own.
    setCrashProfileSnapshot(diagnosticsReport().toUtf8());

    AppSettings& settings = AppSettings::instance();
    applyTheme(settings.uiTheme());
    QObject::connect(&settings, &AppSettings::uiThemeChanged, app.get(),
                     [](int theme) { applyTheme(theme); });
    trackBrushPixelMode(settings);
    // Type layers re-render through the engine wherever their record changes (undo, move, flip).
    TypeLayer::installRenderer();

    // Markers for the world outside the program; nothing here waits on them. Held to the end.
    static platform::NamedMutex globalMarker(QStringLiteral("Global\\VeskPaint.Running"));
    static platform::NamedMutex sessionMarker(QStringLiteral("VeskPaint.Running"));

    // The pen's native event filter, before the main window exists.
    std::unique_ptr<WintabFilter> wintab = installWintabFilter(app.get());

    auto pressHold = std::make_unique<PressHoldDisabler>();
    app->installEventFilter(pressHold.get());

    std::unique_ptr<QWidget> window = createMainWindow();
    window->show();
    platform::setPenServiceProperty(uintptr_t(window->internalWinId()), platform::kPenServiceFlags);
    connectPenToMainWindow(*wintab, window.get());

    openStartupDocuments(window.get(), commandLineFiles(QCoreApplication::arguments()));
    QTimer::singleShot(0, app.get(), surveyGraphicsAdapters);
    new StartMemoryRelease(window.get(), app.get());

    const int result = QApplication::exec();

    disconnectPenFromMainWindow(*wintab);
    platform::DetachedProcessLauncher launcher;
    relaunchIfRequested(launcher, QCoreApplication::applicationFilePath());

    window.reset();
    app->removeEventFilter(pressHold.get());
    pressHold.reset();
    removeWintabFilter(app.get(), std::move(wintab));
    app.reset();
    return result;
}

void setDefaultSurfaceFormat() {
    QSurfaceFormat format;
    format.setVersion(4, 5);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    QSurfaceFormat::setDefaultFormat(format);
}

} // namespace vesk
