/*
 * Checks the platform layer's decisions mostly on made-up input: memory text, adapter lists, GL
 * strings and driver folders go in as plain values, and the result is compared. Where the system
 * itself matters, the tests use real files, locks, environment variables and a child process.
 * Several functions read or write process-wide state, such as the adapter list, the renderer text
 * and the recorded pen calls, so tests set it up themselves and clear or restore it afterwards.
 * Data-driven tests come in pairs, where the slot ending in _data fills the table that its partner
 * fetches row by row.
 */
#include "platform/gl_adapter_probe.h"
#include "platform/gl_driver_preload.h"
#include "platform/gpu_adapters.h"
#include "platform/gpu_preference.h"
#include "platform/memory_status.h"
#include "platform/named_mutex.h"
#include "platform/pen_service_property.h"
#include "platform/process_launcher.h"
#include "platform/screen_metrics.h"
#include "platform/stroke_road.h"
#include "support/test_settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace vesk;

Q_DECLARE_METATYPE(platform::MemoryStatus)

namespace {

// Builds an adapter as the system would report it. Memory is given in MB and stored in bytes, so
// 128 becomes 128 << 20 = 134217728. The adapter counts as described unless the caller clears that
// flag.
RawGpuAdapter raw(const char* name, uint32_t vendor, uint32_t device, uint64_t mb, bool software = false) {
    RawGpuAdapter a;
    a.described = true;
    a.software = software;
    a.description = QString::fromLatin1(name);
    a.vendorId = vendor;
    a.deviceId = device;
    a.dedicatedBytes = mb << 20;
    return a;
}

// QSettings cannot be copied; this works because the returned temporary is constructed directly in
// the caller. Each call opens the store anew under the same two names, so the tests look at the
// entry by its raw key, beside the functions under test.
QSettings appStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void memInfo_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("available");

        // The figures are in kB and come back in bytes. MemAvailable wins over MemFree, whose 1000
        // kB must not show up in the result.
        QTest::newRow("usual") << QByteArray("MemTotal:       16318480 kB\nMemFree:         1000 kB\n"
                                             "MemAvailable:   12000000 kB\nBuffers: 5 kB\n")
                               << true << quint64(16318480) * 1024 << quint64(12000000) * 1024;
        // Without MemAvailable the free memory stands in for it: 1024 kB gives 1048576 bytes.
        QTest::newRow("old kernel without MemAvailable")
            << QByteArray("MemTotal: 2048 kB\nMemFree: 1024 kB\n") << true << quint64(2048 * 1024)
            << quint64(1024 * 1024);
        QTest::newRow("no total") << QByteArray("MemFree: 1024 kB\n") << false << quint64(0) << quint64(0);
        QTest::newRow("garbage number")
            << QByteArray("MemTotal: lots kB\n") << false << quint64(0) << quint64(0);
        // The number is the largest that 64 bits can hold, so it parses, but multiplying it by
        // 1024 overflows. The whole status fails instead of reporting a wrapped total.
        QTest::newRow("overflowing") << QByteArray("MemTotal: 18446744073709551615 kB\n") << false
                                     << quint64(0) << quint64(0);
        QTest::newRow("empty") << QByteArray() << false << quint64(0) << quint64(0);
    }

    void memInfo() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(quint64, total);
        QFETCH(quint64, available);
        const platform::MemoryStatus s = platform::parseMemInfo(text);
        QCOMPARE(s.ok, ok);
        QCOMPARE(quint64(s.totalBytes), total);
        QCOMPARE(quint64(s.availableBytes), available);
    }

    void memoryOfThisMachine() {
        const platform::MemoryStatus s = platform::queryMemoryStatus();
        QVERIFY(s.ok);
        // The real machine's figures are unknown, so only loose bounds are checked: at least 64 MB
        // in total, and no more available than there is.
        QVERIFY(s.totalBytes >= (64ull << 20));
        QVERIFY(s.availableBytes <= s.totalBytes);
    }

    void screenFallbackWithoutDisplay() {
        const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const platform::ScreenMetrics m = platform::queryScreenMetrics();
        // The variable is put back before the comparisons, since a failing QCOMPARE returns from
        // the function at once.
        qputenv("QT_QPA_PLATFORM", saved);
        QCOMPARE(m.dpi, 96);
        QCOMPARE(m.widthPx, 0);
        QCOMPARE(m.heightPx, 0);
    }

    void survey() {
        // Integrated first, then the discrete card, a software renderer, a card reported twice,
        // one whose description could not be read, and a second card of equal memory.
        RawGpuAdapter unread = raw("unreadable", 1, 1, 4096);
        // Its 4096 MB and its ids are filled in, so the cleared flag is the only reason for
        // leaving it out.
        unread.described = false;
        const GpuAdapterSurvey s = gpu::surveyAdapters({
            raw("Built-in", 0x8086, 0x3e9b, 128),
            raw("Big card", 0x10de, 0x2484, 8192),
            raw("llvmpipe", 0, 0, 0, true),
            raw("Big card again", 0x10de, 0x2484, 16384),
            unread,
            raw("Equal card", 0x1002, 0x73bf, 8192),
        });
        // Six go in and three come out: the software renderer, the repeated card and the unread
        // one are dropped, and the rest keep their order.
        QCOMPARE(s.adapters.size(), 3);
        QCOMPARE(s.adapters[0].description, QStringLiteral("Built-in"));
        QCOMPARE(s.adapters[1].description, QStringLiteral("Big card"));
        QCOMPARE(s.adapters[2].description, QStringLiteral("Equal card"));
        QCOMPARE(s.adapters[1].dedicatedMB, int64_t(8192));
        // The repeat claimed 16384 MB under another name but with the same vendor and device ids.
        // The first report counts, so neither the list nor the maximum sees the larger figure.
        QCOMPARE(s.vramMB, int64_t(8192));
        QCOMPARE(s.largestAdapterName, QStringLiteral("Big card")); // equal size: the earlier stays

        const GpuAdapterSurvey none =
            gpu::surveyAdapters({raw("llvmpipe", 0, 0, 0, true), raw("NoMem", 5, 5, 0)});
        // A card without dedicated memory is still listed, but it never becomes the largest, so
        // the name stays empty.
        QCOMPARE(none.adapters.size(), 1);
        QCOMPARE(none.vramMB, int64_t(0));
        QVERIFY(none.largestAdapterName.isEmpty());
        QCOMPARE(none.softwareRenderer, QStringLiteral("llvmpipe")); // for the road strokes take
        // The software renderer is remembered even when real cards are present; it is only kept
        // out of the adapter list.
        QVERIFY(s.softwareRenderer == QStringLiteral("llvmpipe"));
        QVERIFY(gpu::surveyAdapters({raw("Big card", 0x10de, 0x2484, 8192)}).softwareRenderer.isEmpty());
        QVERIFY(gpu::surveyAdapters({}).adapters.isEmpty());
    }

    void describing() {
        const GpuAdapterSurvey s = gpu::surveyAdapters(
            {raw("Built-in", 0x8086, 0x3e9b, 128), raw("Big card", 0x10de, 0x2484, 8192)});
        // adapterList() gives access to the shared list that dedicatedAdapters(),
        // integratedAdapters() and hasHybridGpus() draw on, so it must be filled before they are
        // called.
        gpu::adapterList() = s.adapters;
        // The ids are printed as hexadecimal without a prefix: vendor 0x8086 and device 0x3e9b
        // become [8086:3e9b].
        QCOMPARE(gpu::describeAdapter(s.adapters[0]),
                 QStringLiteral("Built-in (built-in, 128 MB dedicated) [8086:3e9b]"));
        QCOMPARE(gpu::describeAdapter(s.adapters[1]),
                 QStringLiteral("Big card (dedicated, 8192 MB dedicated) [10de:2484]"));
        QCOMPARE(gpu::dedicatedAdapters().size(), 1);
        QCOMPARE(gpu::integratedAdapters().size(), 1);
        QVERIFY(gpu::hasHybridGpus());
        // Dedicated cards come first in this text, although the built-in one comes first in the
        // survey.
        QCOMPARE(gpu::describeGpuAdapters(gpu::dedicatedAdapters(), gpu::integratedAdapters()),
                 QStringLiteral("Found: Big card (dedicated)  |  Built-in (built in)"));

        // Two dedicated cards add a second line to the text, since a preference can ask for a
        // dedicated card but cannot name one.
        GpuAdapterInfo second = s.adapters[1];
        second.description = QStringLiteral("Second card");
        QCOMPARE(gpu::describeGpuAdapters({s.adapters[1], second}, {}),
                 QStringLiteral(
                     "Found: Big card (dedicated)  |  Second card (dedicated)\nThe system cannot be told "
                     "which dedicated card to use, only that you want one - it picks between them."));
        // Hybrid means both kinds at once; a dedicated card alone is not enough.
        gpu::adapterList() = {s.adapters[1]};
        QVERIFY(!gpu::hasHybridGpus());
        gpu::adapterList().clear();
    }

    void adapterFromGl_data() {
        QTest::addColumn<QByteArray>("vendor");
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<qint64>("nvxKB");
        QTest::addColumn<qint64>("atiKB");
        QTest::addColumn<bool>("described");
        QTest::addColumn<bool>("software");
        QTest::addColumn<uint>("vendorId");
        QTest::addColumn<qint64>("dedicatedMB");

        // A memory figure of -1 means that the extension gave none. The software flag comes from
        // the renderer text, and the vendor id stays 0.
        QTest::newRow("llvmpipe") << QByteArray("Mesa") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)")
                                  << qint64(-1) << qint64(-1) << true << true << 0u << qint64(0);
        // The figure is in KB: 12 * 1024 * 1024 KB is 12288 MB. The vendor id is worked out from
        // the strings, as GL reports no PCI ids in these facts.
        QTest::newRow("nvidia with NVX")
            << QByteArray("NVIDIA Corporation") << QByteArray("NVIDIA GeForce RTX 3060/PCIe/SSE2")
            << qint64(12 * 1024 * 1024) << qint64(-1) << true << false << 0x10deu << qint64(12 * 1024);
        QTest::newRow("radeon with ATI meminfo")
            << QByteArray("AMD") << QByteArray("AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.49)")
            << qint64(-1) << qint64(4 * 1024 * 1024) << true << false << 0x1002u << qint64(4 * 1024);
        // A missing memory figure does not discard the adapter; it is described with 0 MB.
        QTest::newRow("intel without memory figure")
            << QByteArray("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << qint64(-1)
            << qint64(-1) << true << false << 0x8086u << qint64(0);
        // A renderer of nothing but spaces counts as no renderer, and then the vendor text is not
        // enough to describe an adapter.
        QTest::newRow("no renderer") << QByteArray("X") << QByteArray("  ") << qint64(-1) << qint64(-1)
                                     << false << false << 0u << qint64(0);
    }

    void adapterFromGl() {
        QFETCH(QByteArray, vendor);
        QFETCH(QByteArray, renderer);
        QFETCH(qint64, nvxKB);
        QFETCH(qint64, atiKB);
        QFETCH(bool, described);
        QFETCH(bool, software);
        QFETCH(uint, vendorId);
        QFETCH(qint64, dedicatedMB);
        platform::GlAdapterFacts f;
        f.vendor = vendor;
        f.renderer = renderer;
        f.nvxDedicatedKB = nvxKB;
        f.atiFreeKB = atiKB;
        const RawGpuAdapter a = platform::adapterFromGlFacts(f);
        QCOMPARE(a.described, described);
        QCOMPARE(a.software, software);
        QCOMPARE(a.vendorId, vendorId);
        // Shifting right by 20 turns the bytes back into the MB of the table.
        QCOMPARE(qint64(a.dedicatedBytes >> 20), dedicatedMB);
    }

    void strokeRoad_data() {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<QByteArray>("override");
        QTest::addColumn<bool>("gpu");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("line");
        const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
        const QString card = QStringLiteral("NVIDIA GeForce RTX 3060/PCIe/SSE2");
        // The placeholder takes the full renderer text as reported, not just the word that gave
        // the rasteriser away.
        const QString cpuLine =
            QStringLiteral("CPU road - %1 is a software rasteriser; the GPU composites only "
                           "(VESK_GPU_DABS=1 paints on the GPU)");
        QTest::newRow("llvmpipe") << llvmpipe << QByteArray() << false << false << cpuLine.arg(llvmpipe);
        QTest::newRow("softpipe") << QStringLiteral("softpipe") << QByteArray() << false << false
                                  << cpuLine.arg(QStringLiteral("softpipe"));
        QTest::newRow("swrast") << QStringLiteral("Software Rasterizer (swrast)") << QByteArray() << false
                                << false << cpuLine.arg(QStringLiteral("Software Rasterizer (swrast)"));
        QTest::newRow("graphics card")
            << card << QByteArray() << true << false << QStringLiteral("GPU dab pass");
        QTest::newRow("llvmpipe forced to the GPU")
            << llvmpipe << QByteArray("1") << true << true
            << QStringLiteral("GPU dab pass (forced by VESK_GPU_DABS)");
        // Surrounding spaces and letter case are ignored, so this means the same as 1.
        QTest::newRow("forced by word") << llvmpipe << QByteArray(" GPU ") << true << true
                                        << QStringLiteral("GPU dab pass (forced by VESK_GPU_DABS)");
        QTest::newRow("card forced to the CPU") << card << QByteArray("0") << false << true
                                                << QStringLiteral("CPU road (forced by VESK_GPU_DABS)");
        // A value that is not understood counts as unset: the renderer decides, and the choice is
        // not marked as forced.
        QTest::newRow("unknown value leaves the choice")
            << llvmpipe << QByteArray("maybe") << false << false << cpuLine.arg(llvmpipe);
    }

    // A software rasteriser keeps strokes on the CPU unless the variable forces the dab pass;
    // a graphics device paints them on the GPU unless it forces the CPU.
    void strokeRoad() {
        QFETCH(QString, renderer);
        QFETCH(QByteArray, override);
        QFETCH(bool, gpu);
        QFETCH(bool, forced);
        QFETCH(QString, line);
        // The two-argument form is given the override directly, so the environment of the test run
        // has no say here.
        const gpu::StrokeRoadChoice c = gpu::chooseStrokeRoad(renderer, override);
        QCOMPARE(c.gpu(), gpu);
        QCOMPARE(c.forced, forced);
        QCOMPARE(gpu::describeStrokeRoad(c), line);
        // The process's variable is what the one-argument form reads.
        const QByteArray saved = qgetenv(gpu::kStrokeRoadVariable);
        // qgetenv returns an empty array both for an unset and for an empty variable, so whether
        // it was set has to be kept separately to restore it exactly.
        const bool had = qEnvironmentVariableIsSet(gpu::kStrokeRoadVariable);
        // An empty override in the table means no variable at all, so it is removed instead of
        // being set to an empty text.
        if (override.isEmpty())
            qunsetenv(gpu::kStrokeRoadVariable);
        else
            qputenv(gpu::kStrokeRoadVariable, override);
        QCOMPARE(gpu::chooseStrokeRoad(renderer).gpu(), gpu);
        if (had)
            qputenv(gpu::kStrokeRoadVariable, saved);
        else
            qunsetenv(gpu::kStrokeRoadVariable);
    }

    void rendererInfo() {
        recordGlRendererInfo(QStringLiteral("Mesa"), QStringLiteral("llvmpipe"),
                             QStringLiteral("4.5 (Core Profile)"));
        QCOMPARE(glRendererInfo(), QStringLiteral("Mesa | llvmpipe | 4.5 (Core Profile)"));
        // glRendererInfo() returns the stored text itself, so clearing it here resets the record
        // for the whole process.
        glRendererInfo().clear();
    }

    void gpuPreference() {
        // The scoped store must come first: the next line expects 0, which holds only while no
        // preference is stored.
        test::ScopedSettingsStore store;
        QCOMPARE(currentGpuPreference(), 0);
        QVERIFY(setWindowsGpuPreference(2));
        QCOMPARE(appStore().value("platform/userGpuPreference").toString(),
                 QStringLiteral("GpuPreference=2;"));
        QCOMPARE(currentGpuPreference(), 2);
        QVERIFY(setWindowsGpuPreference(1));
        QCOMPARE(currentGpuPreference(), 1);
        // Choosing 0 removes the entry instead of writing GpuPreference=0;, so a missing entry and
        // the default are the same state.
        QVERIFY(setWindowsGpuPreference(0));
        QVERIFY(!appStore().contains("platform/userGpuPreference"));
        QVERIFY(setWindowsGpuPreference(0)); // a missing value counts as success
        // Only 0 to 2 are accepted here; 3 is refused, and the preference still reads 0
        // afterwards.
        QVERIFY(!setWindowsGpuPreference(3));
        QCOMPARE(currentGpuPreference(), 0);

        // The number 2 would be a valid preference, but the reader wants the text form and falls
        // back to 0 for other types.
        appStore().setValue("platform/userGpuPreference", 2); // not text: unknown
        QCOMPARE(currentGpuPreference(), 0);
        // Well-formed text that holds some other setting also reads as 0.
        appStore().setValue("platform/userGpuPreference", QStringLiteral("SwapEffectUpgradeEnable=1;"));
        QCOMPARE(currentGpuPreference(), 0);
        appStore().setValue("platform/userGpuPreference", QStringLiteral("gpupreference=2;")); // case matters
        QCOMPARE(currentGpuPreference(), 0);
    }

    void namedMutexFileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        // The global prefix is turned into a part of the file name, so a global and a session
        // mutex of the same name use different files.
        QTest::newRow("global") << "Global\\VeskPaint.Running"
                                << "global-VeskPaint.Running.lock";
        QTest::newRow("session") << "VeskPaint.Running"
                                 << "VeskPaint.Running.lock";
        // The local prefix is simply dropped: Local\A and A share one file.
        QTest::newRow("local prefix") << "Local\\A"
                                      << "A.lock";
        // Each slash becomes an underscore, which leaves one plain file name; the dots are
        // harmless once no separator follows them.
        QTest::newRow("no escaping the folder") << "../x/y"
                                                << ".._x_y.lock";
        // A name of dots alone is replaced as a whole, as it would otherwise refer to a folder.
        QTest::newRow("dots only") << ".."
                                   << "_.lock";
    }

    void namedMutexFileNames() {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(platform::NamedMutex::fileNameFor(name), file);
    }

    void namedMutexIsSharedAndReleased() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/VeskPaint.Running.lock");
        // Tells whether nobody holds a lock on the file. flock locks belong to the open file, not
        // the process, so a fresh descriptor conflicts with the mutexes even inside this process.
        // A file that cannot be opened counts as not free.
        auto exclusiveFree = [&path] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            // LOCK_NB makes the attempt fail at once instead of waiting for the holders. If it
            // succeeds, the close that follows gives the lock up again.
            const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
            return free;
        };
        {
            // Two holders must both succeed, so each takes a shared lock, and that is enough to
            // refuse an exclusive one. The braces end their lives before the next check.
            platform::NamedMutex a(QStringLiteral("VeskPaint.Running"), dir.path());
            platform::NamedMutex b(QStringLiteral("VeskPaint.Running"), dir.path());
            QVERIFY(a.isValid());
            QVERIFY(b.isValid()); // any number of holders
            QCOMPARE(a.filePath(), path);
            QVERIFY(!exclusiveFree()); // held while they live
        }
        // A true answer also shows that the lock file outlives its holders, because the probe has
        // to open it first.
        QVERIFY(exclusiveFree());

        QFile blocker(dir.path() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // No lock file can be created below a regular file, so the mutex reports itself invalid.
        platform::NamedMutex bad(QStringLiteral("X"), blocker.fileName()); // folder is a file
        QVERIFY(!bad.isValid());
    }

    void penServicePropertyIsRecorded() {
        platform::clearRecordedPenServiceCalls();
        platform::setPenServiceProperty(0, platform::kPenServiceFlags); // null handle: ignored
        platform::setPenServiceProperty(77, platform::kPenServiceFlags);
        const auto calls = platform::recordedPenServiceCalls();
        // Two calls were made but one is recorded, the one with window 77.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].nativeWindow, uintptr_t(77));
        QCOMPARE(calls[0].flags, uint32_t(0x190219));
        platform::clearRecordedPenServiceCalls();
    }

    void detachedLaunchGetsTheGivenEnvironment() {
        QTemporaryDir dir;
        const QString out = dir.path() + QStringLiteral("/out");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.25"));
        // Inserting and then removing the variable makes sure the child does not see it, even if
        // this process has it set.
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        env.insert(QStringLiteral("VESK_PROBE"), QStringLiteral("seen"));
        platform::DetachedProcessLauncher launcher;
        // The words after the script become $0, $1 and $2: sh, the odd text and the output path.
        // The odd text must arrive as one argument with nothing expanded. The form
        // ${QT_SCALE_FACTOR-unset} prints unset only if the variable is missing, not if it is
        // empty. The script writes to a temporary name and renames it, so the output file is
        // complete as soon as it exists.
        QVERIFY(launcher.startDetached(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("printf '%s|%s|%s' \"$VESK_PROBE\" \"${QT_SCALE_FACTOR-unset}\" \"$1\" > "
                            "\"$2.tmp\" && mv \"$2.tmp\" \"$2\""),
             QStringLiteral("sh"), QStringLiteral("a path; with $(odd) chars"), out},
            env));
        // A detached child cannot be waited for, so the test polls for its file for up to five
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 5000);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("seen|unset|a path; with $(odd) chars"));
    }

    // The software driver is read ahead only when it is the one the window will load.
    void softwareDriverToPreload_data() {
        QTest::addColumn<bool>("softwareAsked");
        QTest::addColumn<bool>("renderDevice");
        QTest::addColumn<QString>("driverPath"); // "<dir>" stands for the folder holding a driver
        QTest::addColumn<QString>("expected");   // "<dir>" as above; empty: nothing read ahead
        // Without a render device the window ends up on the software driver even though nobody
        // asked for it, so it is read ahead.
        QTest::newRow("no render device") << false << false << QString() << QStringLiteral("<dir>");
        QTest::newRow("software asked beside a device")
            << true << true << QString() << QStringLiteral("<dir>");
        QTest::newRow("a device drives the window") << false << true << QString() << QString();
        // The driver path is a list separated by colons and tried in order; the folder that does
        // not exist is passed over.
        QTest::newRow("own driver path")
            << true << false << QStringLiteral("/nowhere:<dir>") << QStringLiteral("<dir>");
        // The system folder does hold a driver in this test, yet the result is empty, because a
        // path of its own replaces the system folders.
        QTest::newRow("own driver path without the file")
            << true << false << QStringLiteral("/nowhere") << QString();
    }
    void softwareDriverToPreload() {
        QFETCH(bool, softwareAsked);
        QFETCH(bool, renderDevice);
        QFETCH(QString, driverPath);
        QFETCH(QString, expected);
        QTemporaryDir system;
        QTemporaryDir own;
        QVERIFY(system.isValid() && own.isValid());
        const QString driverName = QStringLiteral("/swrast_dri.so");
        // Both folders get an empty file of the driver's name. Only its presence matters, and the
        // returned path shows which folder was used.
        for (const QString& dir : {system.path(), own.path()}) {
            QFile driver(dir + driverName);
            QVERIFY(driver.open(QIODevice::WriteOnly));
        }
        // With a path of its own the system folder is not looked in: its driver must not win.
        const QString dir = driverPath.isEmpty() ? system.path() : own.path();
        // The temporary folders have new names on each run, so the table carries a marker that is
        // replaced here. Rows without the marker pass through unchanged, including the empty ones
        // that expect nothing to be read ahead.
        driverPath.replace(QStringLiteral("<dir>"), own.path());
        expected.replace(QStringLiteral("<dir>"), dir + driverName);
        // The system list also starts with a folder that does not exist, so the search has to go
        // on to the second entry.
        QCOMPARE(platform::softwareDriverToPreload(softwareAsked, renderDevice, driverPath,
                                                   {QStringLiteral("/nowhere"), system.path()}),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
