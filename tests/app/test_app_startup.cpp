// Start-up pieces that run before or around the event loop: the interface scale, command-line
// documents, the relaunch, the machine profile and the press-and-hold suppressor.

#include "app/command_line.h"
#include "app/diagnostics.h"
#include "app/interface_scale.h"
#include "app/press_hold_disabler.h"
#include "app/relaunch.h"
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "platform/pen_service_property.h"
#include "support/test_settings.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

// Makes the optional types usable as Qt Test columns, so the decision table can hold values that
// may be absent.
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

platform::ScreenMetrics screen(int w, int h, int dpi = 96) {
    platform::ScreenMetrics m;
    m.widthPx = w;
    m.heightPx = h;
    m.dpi = dpi;
    return m;
}

// Each call opens the store anew, and a temporary writes its changes out when it is destroyed at
// the end of the statement. QSettings cannot be copied, so it has to be built in the return
// statement.
QSettings appStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// Takes the place of a real process start: it keeps the arguments of the last call for the test to
// inspect and starts nothing.
class RecordingLauncher : public platform::ProcessLauncher {
public:
    int calls = 0;
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
    bool startDetached(const QString& p, const QStringList& a, const QProcessEnvironment& e) override {
        ++calls;
        program = p;
        arguments = a;
        environment = e;
        return false; // a failed start is not checked
    }
};

// Saves and restores QT_SCALE_FACTOR around a test.
struct ScaleEnvGuard {
    // qgetenv gives an empty array both for an unset variable and for one set to nothing, so the
    // difference is kept separately. Both members are filled at construction, so the guard must be
    // declared before the test touches the variable.
    bool wasSet = qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
    QByteArray value = qgetenv("QT_SCALE_FACTOR");
    ~ScaleEnvGuard() {
        if (wasSet)
            qputenv("QT_SCALE_FACTOR", value);
        else
            qunsetenv("QT_SCALE_FACTOR");
    }
};

// Made-up facts with fixed values, so the report can be compared as text on whatever machine runs
// the test.
DiagnosticsFacts scriptedFacts() {
    DiagnosticsFacts f;
    f.version = QStringLiteral("0.1.24b");
    f.qtRuntime = QStringLiteral("6.4.2");
    f.qtCompiled = QStringLiteral("6.4.2");
    f.os = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    f.kernelType = QStringLiteral("linux");
    f.kernelVersion = QStringLiteral("6.1.0");
    f.architecture = QStringLiteral("x86_64");
    f.cpuThreads = 8;
    f.memoryKnown = true;
    f.totalMemoryBytes = 16ull << 30;
    // Five GB plus half a GB, printed as 5.5 GB.
    f.availableMemoryBytes = (uint64_t(5) << 30) + (uint64_t(1) << 29);
    // The leading true gives this screen the star in the report, and 143.9 is printed as 144 Hz.
    DiagnosticsFacts::Screen a{true, QStringLiteral("DP-1"), 2560, 1440, 0, 0, 1.25, 96, 143.9};
    DiagnosticsFacts::Screen b{false, QStringLiteral("HDMI-1"), 1920, 1080, 2560, 0, 1.0, 96, 60};
    f.screens = {a, b};
    f.codepage = QStringLiteral("UTF-8");
    f.installPath = QStringLiteral("/opt/vesk");
    f.appDataPath = QStringLiteral("/home/ana/.local/share/Quorrin Studios/Vesk Paint");
    f.localAppDataPath = f.appDataPath;
    f.documentsPath = QStringLiteral("/home/ana/Documents");
    f.tempPath = QStringLiteral("/tmp");
    f.settingsSection = QStringLiteral("Settings (performance/gpu):\n  fpsCap=0");
    return f;
}

} // namespace

class TestAppStartup : public QObject {
    Q_OBJECT

private slots:
    // Apart from the unknown screen, the rows fit the logical width divided by 1840, rounded down
    // to a multiple of 5 and kept between 50 and 100. For 1280 that is 0.696, so 65; for 800 it is
    // 0.43, raised to 50.
    void suggestion_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("suggested");
        QTest::newRow("1840x960") << 1840 << 960 << 96 << 100;
        QTest::newRow("1920x1080") << 1920 << 1080 << 96 << 100;
        QTest::newRow("1600x900") << 1600 << 900 << 96 << 85;
        QTest::newRow("1366x768") << 1366 << 768 << 96 << 70;
        QTest::newRow("1280x720") << 1280 << 720 << 96 << 65;
        QTest::newRow("800x600") << 800 << 600 << 96 << 50;
        // 192 dpi halves the size first: 3840 becomes 1920, so the screen counts as full size.
        QTest::newRow("4k at 200%") << 3840 << 2160 << 192 << 100;
        QTest::newRow("2732x1536 at 200%") << 2732 << 1536 << 192 << 70; // logical 1366x768
        // A size of zero must give 100, not the lower limit that a tiny screen gets.
        QTest::newRow("unknown screen") << 0 << 0 << 96 << 100;
    }

    void suggestion() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, dpi);
        QFETCH(int, suggested);
        QCOMPARE(suggestedScalePercent(screen(width, height, dpi)), suggested);
    }

    void decision_data() {
        // Stored 0 stands for no saved choice. An empty written or setEnv means that the store or
        // the variable is left alone.
        QTest::addColumn<int>("stored");
        QTest::addColumn<std::optional<QByteArray>>("env");
        QTest::addColumn<int>("running");
        QTest::addColumn<std::optional<int>>("written");
        QTest::addColumn<std::optional<QByteArray>>("setEnv");
        const std::optional<QByteArray> unset;
        // The screen suggests 85 in every row.
        QTest::newRow("first start writes the suggestion")
            << 0 << unset << 85 << std::optional<int>(85) << unset;
        QTest::newRow("stored 100 sets nothing") << 100 << unset << 100 << std::optional<int>() << unset;
        // 125 percent becomes the factor 1.25, written with four decimals.
        QTest::newRow("stored 125") << 125 << unset << 125 << std::optional<int>()
                                    << std::optional<QByteArray>("1.2500");
        // Out-of-range values are brought to the nearest limit, 200 here and 50 in the next row.
        // At 50 no variable is set, because the fonts carry scales below 100.
        QTest::newRow("stored 300 runs at 200")
            << 300 << unset << 200 << std::optional<int>() << std::optional<QByteArray>("2.0000");
        QTest::newRow("stored 10 runs at 50")
            << 10 << unset << 50 << std::optional<int>() << unset;
        QTest::newRow("environment wins")
            << 125 << std::optional<QByteArray>("1.5") << 150 << std::optional<int>() << unset;
        // A variable that is not a number does not decide the running scale, but it is not
        // overwritten either.
        QTest::newRow("non-numeric environment is ignored")
            << 125 << std::optional<QByteArray>("big") << 125 << std::optional<int>() << unset;
        QTest::newRow("empty environment is still left alone")
            << 125 << std::optional<QByteArray>("") << 125 << std::optional<int>() << unset;
        QTest::newRow("negative environment")
            << 100 << std::optional<QByteArray>("-2") << 100 << std::optional<int>() << unset;
        // The variable decides this run, while the suggestion is still saved to the store.
        QTest::newRow("first start with environment")
            << 0 << std::optional<QByteArray>("2") << 200 << std::optional<int>(85) << unset;
    }

    void decision() {
        QFETCH(int, stored);
        QFETCH(std::optional<QByteArray>, env);
        QFETCH(int, running);
        QFETCH(std::optional<int>, written);
        QFETCH(std::optional<QByteArray>, setEnv);
        const InterfaceScaleDecision d = decideInterfaceScale(screen(1600, 900), stored, env);
        QCOMPARE(d.suggestedPercent, 85);
        QCOMPARE(d.runningPercent, running);
        QCOMPARE(d.storeValue, written);
        QCOMPARE(d.setEnvironment, setEnv);
        // No device factor below 1 is ever set; the fonts shrink instead, unless the user's own
        // QT_SCALE_FACTOR decides.
        QCOMPARE(d.fontPercent, !env && running < 100 ? running : 100);
        QVERIFY(!d.setEnvironment || d.setEnvironment->toDouble() >= 1.0);
    }

    void applyThroughTheStore() {
        test::ScopedSettingsStore store;
        ScaleEnvGuard guard;
        qunsetenv("QT_SCALE_FACTOR");
        // Nothing is stored yet, so the suggestion is both saved and used.
        applyInterfaceScale(screen(1366, 768));
        QCOMPARE(appStore().value("interface/scalePercent").toInt(), 70);
        // Below 100 the fonts carry the scale; no device factor under 1.
        QVERIFY(!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));
        QCOMPARE(startupFacts().suggestedScalePercent, 70);
        QCOMPARE(startupFacts().runningScalePercent, 70);

        // An existing variable wins and neither it nor the store changes.
        qputenv("QT_SCALE_FACTOR", "1.5");
        // Stored 120 and a factor of 1.5 disagree on purpose: the run must report 150 while both
        // stay as they are.
        appStore().setValue("interface/scalePercent", 120);
        applyInterfaceScale(screen(1920, 1080));
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("1.5"));
        QCOMPARE(appStore().value("interface/scalePercent").toInt(), 120);
        QCOMPARE(startupFacts().runningScalePercent, 150);
        QCOMPARE(startupFacts().suggestedScalePercent, 100);

        // Unreadable stored text counts as no value.
        qunsetenv("QT_SCALE_FACTOR");
        // The suggestion for this screen, 100, must replace the text, and a scale of 100 needs no
        // variable.
        appStore().setValue("interface/scalePercent", QStringLiteral("huge"));
        applyInterfaceScale(screen(1920, 1080));
        QCOMPARE(appStore().value("interface/scalePercent").toInt(), 100);
        QVERIFY(!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));
        // The facts are global, so they are reset for the tests that follow.
        startupFacts() = StartupFacts{};
    }

    void commandLine() {
        QTemporaryDir dir;
        // Writes a file and returns its full path. The QFile closes as the lambda returns, so the
        // bytes are written out before commandLineFiles looks.
        auto make = [&dir](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return f.fileName();
        };
        // Upper-case suffix and meaningless content: the suffix alone must be enough, whatever its
        // letter case.
        const QString wip = make(QStringLiteral("Painting.WIP"), "not even a real document");
        const QString psd = make(QStringLiteral("b.psd"), "");
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString png = dir.filePath(QStringLiteral("picture.dat")); // a PNG by content, not by name
        QVERIFY(img.save(png, "PNG"));
        const QString text = make(QStringLiteral("notes.txt"), "just some words\n");

        // Anything starting with a dash is skipped as an option, even -dash.wip with its document
        // suffix, and the result must keep the given order.
        const QStringList args = {QStringLiteral("vesk-paint"),
                                  QStringLiteral("-foo"),
                                  wip,
                                  QStringLiteral("--bar"),
                                  text,
                                  dir.filePath(QStringLiteral("missing.wip")),
                                  png,
                                  dir.path(),
                                  psd,
                                  QStringLiteral("-dash.wip")};
        // The missing document is kept, so that the open can report it; the folder and the
        // text file are no image and end in no document suffix.
        QCOMPARE(commandLineFiles(args),
                 QStringList({wip, dir.filePath(QStringLiteral("missing.wip")), png, psd}));
        QVERIFY(commandLineFiles({wip}).isEmpty()); // index 0 is the program
    }

    void relaunch() {
        ScaleEnvGuard guard;
        qputenv("QT_SCALE_FACTOR", "1.2500");
        RecordingLauncher launcher;
        // relaunchRequested and relaunchPaths are globals shared with the code under test. Waiting
        // paths alone must not start anything.
        relaunchRequested = false;
        relaunchPaths = {QStringLiteral("/a.wip")};
        QVERIFY(!relaunchIfRequested(launcher, QStringLiteral("/opt/vesk/vesk-paint")));
        QCOMPARE(launcher.calls, 0);
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("1.2500")); // untouched without a restart

        relaunchRequested = true;
        // Spaces and shell characters in a path must reach the launcher as one unchanged argument.
        relaunchPaths = {QStringLiteral("/docs/a.wip"), QStringLiteral("/docs/with space; $(x).psd")};
        // True means that a start was attempted; RecordingLauncher reports failure and the result
        // is still true.
        QVERIFY(relaunchIfRequested(launcher, QStringLiteral("/opt/vesk/vesk-paint")));
        QCOMPARE(launcher.calls, 1);
        QCOMPARE(launcher.program, QStringLiteral("/opt/vesk/vesk-paint"));
        QCOMPARE(launcher.arguments, relaunchPaths);
        // An inherited variable would win over the stored scale in the new process, so 1.2500 must
        // not be passed on. The rest of the environment, such as PATH, is.
        QVERIFY(!launcher.environment.contains(QStringLiteral("QT_SCALE_FACTOR")));
        QVERIFY(launcher.environment.contains(QStringLiteral("PATH")));
        QVERIFY(!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));
        relaunchRequested = false;
        relaunchPaths.clear();
    }

    void diagnosticsFromScriptedFacts() {
        const DiagnosticsFacts f = scriptedFacts();
        const QString expected =
            QStringLiteral("Vesk Paint 0.1.24b\n"
                           "Build: Release, Qt 6.4.2 (compiled 6.4.2, shared)\n"
                           "OS: Debian GNU/Linux 12 (bookworm)\n"
                           "Kernel: linux 6.1.0 (x86_64)\n"
                           "CPU threads: 8\n"
                           "RAM: 16.0 GB total, 5.5 GB free\n"
                           "Screens: 2\n"
                           "  *DP-1: 2560x1440 @ (0,0), dpr 1.25, 96 dpi, 144 Hz\n"
                           "   HDMI-1: 1920x1080 @ (2560,0), dpr 1.00, 96 dpi, 60 Hz\n"
                           "GPU: (pending)\n"
                           "GPU preference: Automatic\n"
                           "Paths (ANSI codepage UTF-8):\n"
                           "  install : /opt/vesk\n"
                           "  appdata : /home/ana/.local/share/Quorrin Studios/Vesk Paint\n"
                           "  localapp: /home/ana/.local/share/Quorrin Studios/Vesk Paint\n"
                           "  documnts: /home/ana/Documents\n"
                           "  temp    : /tmp\n"
                           "Settings (performance/gpu):\n"
                           "  fpsCap=0");
        // Compared as one string, so line order, padding, rounding and the absence of optional
        // lines are all fixed at once.
        QCOMPARE(diagnosticsText(f), expected);
    }

    void diagnosticsOptionalLines() {
        DiagnosticsFacts f = scriptedFacts();
        // The byte counts are still set, so it is this flag alone that drops the RAM line.
        f.memoryKnown = false;
        f.glRenderer = QStringLiteral("Mesa | llvmpipe | 4.5");
        GpuAdapterInfo igpu{QStringLiteral("Built-in"), 0x8086, 0x3e9b, 128};
        GpuAdapterInfo dgpu{QStringLiteral("Big card"), 0x10de, 0x2484, 8192};
        f.adapters = {igpu, dgpu};
        // Printed in GB in the VRAM line, 8192 / 1024 = 8.0, while the adapter list shows its
        // sizes in MB.
        f.vramMB = 8192;
        f.largestAdapterName = dgpu.description;
        f.hybridGpus = true;
        f.tabletApi = QStringLiteral("Wintab (direct)");
        f.documentsPath = QStringLiteral("/home/zoë/Documents");
        const QStringList lines = diagnosticsText(f).split(QLatin1Char('\n'));
        QVERIFY(!diagnosticsText(f).contains(QStringLiteral("\nRAM:")));
        QVERIFY(lines.contains(QStringLiteral("GPU: Mesa | llvmpipe | 4.5")));
        // QStringList::contains matches whole lines only; joining them again allows a search for a
        // part of a line.
        QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("Strokes:"))); // not known yet
        const qsizetype vram = lines.indexOf(QStringLiteral("VRAM: 8.0 GB dedicated (Big card)"));
        // indexOf gives -1 when the line is missing. The checks after this count on from its
        // position, so they also fix the order of the block.
        QVERIFY(vram > 0);
        QCOMPARE(lines[vram + 1], QStringLiteral("Adapters: 2"));
        QCOMPARE(lines[vram + 2], QStringLiteral("  Built-in (built-in, 128 MB dedicated) [8086:3e9b]"));
        QCOMPARE(lines[vram + 3], QStringLiteral("  Big card (dedicated, 8192 MB dedicated) [10de:2484]"));
        QCOMPARE(lines[vram + 4], QStringLiteral("GPU preference: Automatic  (switchable graphics)"));
        QCOMPARE(lines[vram + 5], QStringLiteral("Tablet: Wintab (direct)"));
        QVERIFY(lines.contains(QStringLiteral("  documnts: /home/zoë/Documents   <-- NON-ASCII")));
        // A whole-line match, so a plain ASCII path must have no marker after it.
        QVERIFY(lines.contains(QStringLiteral("  temp    : /tmp")));

        // The road strokes take follows the GPU line.
        f.strokeRoad = QStringLiteral("GPU dab pass");
        const QStringList withRoad = diagnosticsText(f).split(QLatin1Char('\n'));
        QCOMPARE(withRoad[withRoad.indexOf(QStringLiteral("GPU: Mesa | llvmpipe | 4.5")) + 1],
                 QStringLiteral("Strokes: GPU dab pass"));
        f.strokeRoad.clear();

        f.adapters = {dgpu}; // one adapter: no list
        f.hybridGpus = false;
        f.gpuPreference = 2;
        QVERIFY(!diagnosticsText(f).contains(QStringLiteral("Adapters:")));
        // The line breaks on both sides rule out the switchable graphics note now that hybridGpus
        // is off.
        QVERIFY(diagnosticsText(f).contains(QStringLiteral("\nGPU preference: High performance\n")));
        f.gpuPreference = 1;
        QVERIFY(diagnosticsText(f).contains(QStringLiteral("\nGPU preference: Power saving\n")));
    }

    void settingsSection() {
        test::ScopedSettingsStore store;
        AppSettings settings;
        // Both stabiliser values lie outside their limits: the report must show 1000 as 300 and 1
        // as 2.
        settings.settings.setValue("input/brushStabiliserStringLength", 1000);
        settings.settings.setValue("input/brushStabiliserWindow", 1);
        settings.settings.setValue("canvas/filterMode", 0);
        settings.settings.setValue("interface/scalePercent", 125);
        startupFacts().runningScalePercent = 0; // not settled: shown as 100
        startupFacts().suggestedScalePercent = 85;
        const QStringList lines = settingsDiagnostics(settings).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines[0], QStringLiteral("Settings (performance/gpu):"));
        // Only the start is compared; the cache size that follows is left open.
        QVERIFY(lines[1].startsWith(QStringLiteral("  fpsCap=0  vsync=on  tileSize=512  gpuTileCacheMB=")));
        QCOMPARE(lines[6],
                 QStringLiteral("  interfaceScale=100% applied  (stored 125%, fits this screen: 85%)"));
        QCOMPARE(lines[8], QStringLiteral("  canvasFilter=Nearest  brushPixelMode=off"));
        QCOMPARE(lines[10].trimmed(),
                 QStringLiteral("pressureGamma=1.00  stabiliser mode=0 string=300 window=2 "
                                "catchUp=on  blendSamplesBg=off  newLayerHueBlending=off"));
        startupFacts() = StartupFacts{};
    }

    void pressHoldOnEveryWindow() {
        PressHoldDisabler disabler;
        // A filter on the application object sees the events of every widget, so windows made
        // later need no hook of their own.
        qApp->installEventFilter(&disabler);
        // Drops calls recorded earlier, since the total is checked below.
        platform::clearRecordedPenServiceCalls();
        QMainWindow window;
        auto* child = new QWidget(&window);
        window.setCentralWidget(child);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* dialog = new QDialog(&window);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const auto calls = platform::recordedPenServiceCalls();
        QList<uintptr_t> windows;
        for (const auto& c : calls) {
            QCOMPARE(c.flags, uint32_t(0x190219));
            windows << c.nativeWindow;
        }
        QVERIFY(windows.contains(uintptr_t(window.winId())));
        QVERIFY(windows.contains(uintptr_t(dialog->winId())));
        QCOMPARE(calls.size(), 2); // the child widget is no window
        // Asking the child for its winId would itself create a native window, so the attribute is
        // checked instead.
        QVERIFY(!child->testAttribute(Qt::WA_NativeWindow));
        // Removed while both windows still exist, so their destruction no longer passes through
        // the filter.
        qApp->removeEventFilter(&disabler);
    }
};

QTEST_MAIN(TestAppStartup)
#include "test_app_startup.moc"
