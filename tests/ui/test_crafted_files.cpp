// Crafted document files opened by the main window in a child process whose address space is
// limited (ulimit -v), so that an allocation the limit refuses cannot take the test runner
// down: each must open, or fail with the one "Open Failed" box, in little memory, and the
// program must go on working afterwards.
#include "document/document.h"
#include "io/wip_legacy_writer.h"
#include "io/wip_test_util.h"
#include "support/sanitizer_allocator_hooks.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <sys/resource.h>

using namespace vesk;
using namespace vesk::test;

namespace {

const char* const kChildFlag = "--open-crafted";

// Room for what the window needs beyond the open, over what the process has mapped already.
constexpr qint64 kAddressHeadroomMiB = 512;

qint64 mappedBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

#if defined(VESK_SANITIZER_ALLOCATOR)
// Under a sanitizer the resident set also holds the sanitizer's shadow memory, the red zones
// around every block and the quarantine of freed ones, which grow with the program's use but
// are not its own. There the peak is the most heap the program itself held at once since the
// child started, from the sanitizer's allocation hooks.
std::atomic<qint64> liveHeapBytes{0};
std::atomic<qint64> peakHeapBytes{0};

void noteHeapAllocation(const volatile void*, size_t n) {
    const qint64 live = liveHeapBytes.fetch_add(qint64(n), std::memory_order_relaxed) + qint64(n);
    qint64 peak = peakHeapBytes.load(std::memory_order_relaxed);
    while (live > peak && !peakHeapBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void noteHeapFree(const volatile void* block) {
    if (block)
        liveHeapBytes.fetch_sub(qint64(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}

bool startPeakCount() {
    return __sanitizer_install_malloc_and_free_hooks(noteHeapAllocation, noteHeapFree) != 0;
}

qint64 peakKiB() {
    return peakHeapBytes.load(std::memory_order_relaxed) / 1024;
}
#else
bool startPeakCount() {
    return true;
}

qint64 peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
#endif

// The child: a main window whose boxes are recorded, the address space limited, one open,
// then a small painting opened and edited to show the program is still working.
int runChild(const QString& crafted, const QString& sound) {
    if (!startPeakCount())
        return 4;
    QStandardPaths::setTestModeEnabled(true);
    MainWindow window;
    QStringList boxes;
    window.setMessageHook([&boxes](QMessageBox::Icon, const QString& title, const QString&,
                                   QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        boxes << title;
        return QMessageBox::Ok;
    });
    // No event is processed: the canvas cannot paint on the offscreen platform, and the open
    // itself is synchronous.
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t(mappedBytes() + (kAddressHeadroomMiB << 20));
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 3;
    const bool opened = window.openFile(crafted);
    const bool alive =
        window.openFile(sound) && window.currentDocument() && window.currentDocument()->layers->count() == 1;
    if (alive)
        window.currentDocument()->layers->addLayer("After");
    std::printf("opened %d\nboxes %s\nalive %d\npeakKiB %lld\n", int(opened),
                qPrintable(boxes.join(QLatin1Char(','))),
                int(alive && window.currentDocument()->layers->count() == 2), peakKiB());
    std::fflush(stdout);
    return 0;
}

QByteArray craftedFile(const QString& shape) {
    LegacyDocument d;
    d.tileSize = 4096;
    LegacyLayer& layer = d.layers[0];
    if (shape == QLatin1String("empty mask records")) {
        // A small canvas whose mask names 24 tiles far outside it, each of no bytes.
        layer.hasMask = true;
        for (int i = 0; i < 24; ++i)
            layer.maskTiles.push_back(LegacyTile{1000 + i, 5000, {}, 2});
        return writeLegacy(d);
    }
    d.width = d.height = 65536;
    if (shape == QLatin1String("mask without tiles")) {
        layer.hasMask = true; // the format fills the whole 65536 x 65536 mask white
        return writeLegacy(d);
    }
    if (shape == QLatin1String("round canvas header")) {
        d.shape = 1;
        return writeLegacy(d);
    }
    if (shape == QLatin1String("header alone"))
        return writeLegacy(d); // a selection of 65536 x 65536 bytes
    // Every position of the grid holds an empty record: a transparent tile each, which is
    // what a missing tile shows, so none costs anything.
    std::vector<LegacyTile> grid;
    for (int ty = 0; ty < 16; ++ty)
        for (int tx = 0; tx < 16; ++tx)
            grid.push_back(LegacyTile{tx, ty, {}, 2});
    if (shape == QLatin1String("full pixel grid")) {
        layer.tiles = grid;
        return writeLegacy(d);
    }
    // The same in the masks of eight layers: 128 GiB of hiding mask tiles, more than any
    // machine here holds, asked for in 25 KB.
    layer.hasMask = true;
    layer.maskTiles = grid;
    d.layers.assign(8, layer);
    return writeLegacy(d);
}

} // namespace

class TestCraftedFiles : public QObject {
    Q_OBJECT

public:
    QString self;

private slots:
    void openInLittleMemory_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("opens");
        QTest::newRow("empty mask records outside the canvas") << "empty mask records" << true;
        QTest::newRow("65536 x 65536 mask without tiles") << "mask without tiles" << true;
        QTest::newRow("65536 x 65536 header alone") << "header alone" << true;
        QTest::newRow("65536 x 65536 round canvas header") << "round canvas header" << true;
        QTest::newRow("every pixel tile an empty record") << "full pixel grid" << true;
        QTest::newRow("every mask tile of eight layers an empty record") << "full mask grid" << false;
    }

    void openInLittleMemory() {
        QFETCH(QString, shape);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        const QString crafted = dir.filePath(QStringLiteral("crafted.wip"));
        const QString sound = dir.filePath(QStringLiteral("sound.wip"));
        QVERIFY(writeAll(crafted, craftedFile(shape)));
        QVERIFY(writeAll(sound, writeLegacy(LegacyDocument{})));
        QVERIFY(craftedFile(shape).size() < 32 * 1024); // a few bytes ask for it all

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Without a display the offscreen platform has no OpenGL, whose software rasteriser
        // would want far more address space than the limit leaves.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(self, {QString::fromLatin1(kChildFlag), crafted, sound});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray out = child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QMap<QString, QString> report;
        for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n')))
            if (!line.isEmpty())
                report.insert(line.section(QLatin1Char(' '), 0, 0), line.section(QLatin1Char(' '), 1));
        QCOMPARE(report.value(QStringLiteral("opened")), QString::number(int(opens)));
        QCOMPARE(report.value(QStringLiteral("boxes")), opens ? QString() : QStringLiteral("Open Failed"));
        QCOMPARE(report.value(QStringLiteral("alive")), QStringLiteral("1"));
        const qint64 peakKiB = report.value(QStringLiteral("peakKiB")).toLongLong();
        QVERIFY2(peakKiB > 0, "the child reports its peak");
        // Refused before it is allocated, not after the address space ran out.
        QVERIFY2(peakKiB < 256 * 1024, qPrintable(QStringLiteral("peak %1 KiB").arg(peakKiB)));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], kChildFlag) == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestCraftedFiles test;
    test.self = QCoreApplication::applicationFilePath();
    return QTest::qExec(&test, argc, argv);
}

#include "test_crafted_files.moc"
