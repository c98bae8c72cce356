// The gallery's rescan of a watched folder of 10,000 files, beside the bare listing of the same
// folder sorted by time (what any rescan must at least do). The rescan runs on the main thread
// after every gallery change, so it should stay within a small factor of the listing. The
// rescan's counter reports the thumbnail jobs that requesting every row started after a rescan:
// unchanged files keep their thumbnails, so it should be 0.
#include "settings/app_settings.h"
#include "gallery/gallery_index.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vesk;

namespace {

constexpr int kFiles = 10000;

// One folder for the whole run, and settings that never touch the user's.
struct Fixture {
    QTemporaryDir settingsDir;
    QTemporaryDir dir;
    QString folder;

    Fixture() {
        static int argc = 1;
        static char name[] = "bench_gallery_rescan";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        folder = dir.filePath("watched");
        QDir().mkpath(folder);
        // Not paintings: a thumbnail load finds nothing at once, and the row is done.
        for (int i = 0; i < kFiles; ++i) {
            QFile f(folder + QStringLiteral("/painting_%1.wip").arg(i, 5, 10, QLatin1Char('0')));
            f.open(QIODevice::WriteOnly);
            f.write("RURO");
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_BareListing(benchmark::State& state) {
    const QString folder = fixture().folder;
    for (auto _ : state) {
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
        benchmark::DoNotOptimize(entries.size());
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_BareListing)->Unit(benchmark::kMillisecond);

void BM_GalleryRescan(benchmark::State& state) {
    GalleryIndex index;
    index.setSources({}, {fixture().folder}, {});
    if (index.count() != kFiles) {
        state.SkipWithError("the folder was not listed whole");
        return;
    }
    for (int row = 0; row < index.count(); ++row)
        index.requestThumbnail(row);
    index.waitForJobs();
    QCoreApplication::processEvents();
    int64_t jobsAfterRescans = 0;
    for (auto _ : state) {
        index.rescan();
        state.PauseTiming();
        const int64_t before = index.thumbnailJobsStarted();
        for (int row = 0; row < index.count(); ++row)
            index.requestThumbnail(row);
        jobsAfterRescans += index.thumbnailJobsStarted() - before;
        index.waitForJobs();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["jobsAfterRescan"] = double(jobsAfterRescans);
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_GalleryRescan)->Unit(benchmark::kMillisecond);

} // namespace
