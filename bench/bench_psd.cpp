// Reading a 4096 x 4096 PSD of ten painted layers, beside ImageMagick's own read of the same
// file in the same run (convert to null:), with the peak anonymous memory of our read against
// the tile bytes it decodes; and saving such a painting, beside ImageMagick converting the same
// ten layers and a merged image (our flatten) from MIFF files (quick to read) to PSD. The read's
// file is written once by ImageMagick from eleven PNGs (the first becomes its merged image,
// channels PackBits-compressed). ImageMagick runs under a policy of the benchmark's own, since
// Debian's caps the pixel cache and the sides; a run that fails says why (exit status, signal,
// its error output) and the benchmark reports the failure. Both writes end with the file synced
// to disk. Peak memory is compared by one measure, the maximum resident size of a process doing
// the one read or write (peak_rss_MiB): ImageMagick's convert, and this benchmark started again
// to do our read or save alone. Each is started by a small launcher (this benchmark again, see
// launcherRun), not by the benchmark itself: a process's peak carries over an exec from the
// memory it had before, and a child forked or spawned from the benchmark begins with the
// benchmark's own (a whole painting and its PSD in memory). Our anonymous memory above the level before the
// call, sampled in the timed runs (peak_anon_MiB), stays beside it as information. The stages of our save are
// also timed apart (flatten, channel packing, write and sync), and the row coder alone.
//
// Side by side, repeated and interleaved, with medians:
//   bench_psd --benchmark_filter=Write --benchmark_repetitions=5
//             --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line).
#include "core/durable_save_file.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "io/image_exporter.h"
#include "io/psd_pack_bits.h"
#include "io/psd_plane_packer.h"
#include "io/psd_reader.h"
#include "io/psd_writer.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk;

namespace {

constexpr int kSide = 4096;
constexpr int kLayers = 10;

// Smooth colour with grain and a soft edge; each layer covers about two thirds of the canvas.
QImage paintedLayer(int seed) {
    QImage image(kSide, kSide, QImage::Format_RGBA8888);
    uint32_t state = uint32_t(seed) * 2654435761u + 1;
    for (int y = 0; y < kSide; ++y) {
        uint8_t* row = image.scanLine(y);
        for (int x = 0; x < kSide; ++x) {
            state = state * 1664525u + 1013904223u;
            const float s = std::sin(x * 0.004f + seed) * std::cos(y * 0.003f - seed);
            const int grain = int(state >> 29) - 4;
            const bool covered = ((x / 512) * 7 + (y / 512) * 3 + seed) % 3 != 0;
            uint8_t* o = row + x * 4;
            o[0] = uint8_t(std::clamp(int(128 + 100 * s) + grain, 0, 255));
            o[1] = uint8_t(std::clamp(int(90 + 60 * s * s) + grain, 0, 255));
            o[2] = uint8_t(std::clamp(int(60 + x / 32) + grain, 0, 255));
            o[3] = covered ? uint8_t(std::clamp(int(200 + 55 * s), 0, 255)) : 0;
        }
    }
    return image;
}

const char* kPolicy = R"(<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="16GiB"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
  <policy domain="resource" name="area" value="4GP"/>
  <policy domain="resource" name="disk" value="32GiB"/>
</policymap>
)";

// The launcher of a measured run: started with VESK_BENCH_PSD_LAUNCH_REPORT set, this small
// process (nothing of the benchmark built yet) forks a child that execs the program named by
// its arguments, waits for it and writes the child's own peak resident size, in KiB, to the
// report file; it ends as the child ended. The child's peak starts from the launcher's few
// pages, not from the benchmark's.
const int launcherRun = [] {
    const char* report = std::getenv("VESK_BENCH_PSD_LAUNCH_REPORT");
    if (!report)
        return 0;
    const std::string reportPath = report;
    std::vector<std::string> args;
    {
        FILE* cmdline = std::fopen("/proc/self/cmdline", "rb");
        if (!cmdline)
            std::_Exit(126);
        std::string arg;
        for (int c; (c = std::fgetc(cmdline)) != EOF;) {
            if (c == 0) {
                args.push_back(arg);
                arg.clear();
            } else {
                arg.push_back(char(c));
            }
        }
        std::fclose(cmdline);
    }
    if (args.size() < 2)
        std::_Exit(126);
    std::vector<char*> argv;
    for (size_t i = 1; i < args.size(); ++i)
        argv.push_back(args[i].data());
    argv.push_back(nullptr);
    unsetenv("VESK_BENCH_PSD_LAUNCH_REPORT");
    const pid_t launcher = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Killed with the launcher, which the benchmark kills on a time-out.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != launcher)
            std::_Exit(126);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "could not start %s: %s\n", argv[0], std::strerror(errno));
        std::_Exit(127);
    }
    if (pid < 0)
        std::_Exit(126);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            std::_Exit(126);
    }
    if (FILE* out = std::fopen(reportPath.c_str(), "w")) {
        std::fprintf(out, "%ld\n", long(usage.ru_maxrss));
        std::fclose(out);
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        std::raise(WTERMSIG(status));
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}();

// One run of an ImageMagick command: whether it exited with status 0, and if not why; its
// peak resident memory.
struct MagickRun {
    bool ok = false;
    QString failure;
    int64_t maxRssBytes = 0;
};

std::unique_ptr<Document> paintingOfLayers();

struct Fixture {
    QTemporaryDir dir;
    QString psd;
    QStringList miffs; // the merged image, then the ten layers bottom first
    QStringList env;
    QString failure;
    bool ok = false;

    Fixture() {
        QFile policy(dir.filePath("policy.xml"));
        if (!policy.open(QIODevice::WriteOnly) || policy.write(kPolicy) < 0) {
            fail("could not write the ImageMagick policy file");
            return;
        }
        policy.close();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("MAGICK_CONFIGURE_PATH", dir.path());
        e.insert("MAGICK_TEMPORARY_PATH", dir.path());
        env = e.toStringList();
        QStringList args;
        for (int i = 0; i <= kLayers; ++i) {
            const QString png = dir.filePath(QStringLiteral("layer%1.png").arg(i));
            if (!paintedLayer(i).save(png, "PNG", 90)) {
                fail("could not write " + png);
                return;
            }
            args << png;
            if (i > 0 && !toMiff(png))
                return;
        }
        // ImageMagick writes its first image as the merged image and the rest as layers: the
        // merged image is the flatten our save writes, so that both write ten layers.
        {
            const std::unique_ptr<Document> doc = paintingOfLayers();
            PixelBytes flat = PsdWriter::flattenComposite(*doc->layers, kSide, kSide);
            const QImage merged(flat.data(), kSide, kSide, kSide * 4, QImage::Format_RGBA8888);
            const QString png = dir.filePath("merged.png");
            if (!merged.save(png, "PNG", 90)) {
                fail("could not write " + png);
                return;
            }
            if (!toMiff(png))
                return;
            miffs.move(miffs.size() - 1, 0);
        }
        // PackBits channels, as the reader decodes them (ImageMagick writes ZIP by default).
        psd = dir.filePath("painting.psd");
        args << "-compress"
             << "RLE" << psd;
        const MagickRun run = runMagick(args, 600);
        if (!run.ok)
            fail("ImageMagick could not write the PSD to read: " + run.failure);
        ok = run.ok;
    }

    bool toMiff(const QString& png) {
        QString miff = png;
        miff.replace(".png", ".miff");
        const MagickRun run = runMagick({png, miff}, 600);
        if (!run.ok) {
            fail("ImageMagick could not make " + miff + ": " + run.failure);
            return false;
        }
        miffs << miff;
        return true;
    }

    void fail(const QString& why) {
        failure = why;
        std::fprintf(stderr, "PSD benchmark set-up failed: %s\n", qPrintable(why));
    }

    // convert with args under the benchmark's policy, through the launcher so that the
    // process's own peak memory is known; killed after timeoutS seconds.
    MagickRun runMagick(const QStringList& args, int timeoutS) const {
        return runProcess("convert", args, env, timeoutS);
    }

    // This benchmark once more as a process of its own, reading or writing one PSD and nothing
    // else (see childRun below), so that our peak memory is taken by the measure ImageMagick's
    // is: the whole process's maximum resident size.
    MagickRun runOurs(const char* mode, const QString& path, int timeoutS) const {
        QStringList childEnv = env;
        childEnv << QStringLiteral("VESK_BENCH_PSD_CHILD=%1").arg(QLatin1String(mode))
                 << QStringLiteral("VESK_BENCH_PSD_PATH=%1").arg(path);
        return runProcess("/proc/self/exe", {}, childEnv, timeoutS);
    }

    MagickRun runProcess(const char* program, const QStringList& args, const QStringList& environment,
                         int timeoutS) const {
        MagickRun result;
        const QString errPath = dir.filePath("child-stderr.txt");
        const QString reportPath = dir.filePath("child-peak.txt");
        QFile::remove(reportPath);
        std::vector<QByteArray> argBytes{QByteArray("/proc/self/exe"), QByteArray(program)}, envBytes;
        for (const QString& a : args)
            argBytes.push_back(QFile::encodeName(a));
        for (const QString& v : environment)
            envBytes.push_back(v.toLocal8Bit());
        envBytes.push_back("VESK_BENCH_PSD_LAUNCH_REPORT=" + QFile::encodeName(reportPath));
        std::vector<char*> argv, envp;
        for (QByteArray& a : argBytes)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (QByteArray& v : envBytes)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const QByteArray errName = QFile::encodeName(errPath);
        posix_spawn_file_actions_addopen(&actions, 2, errName.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            result.failure =
                QStringLiteral("could not start %1: %2").arg(QLatin1String(program), std::strerror(spawned));
            return result;
        }
        int status = 0;
        rusage usage{};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutS);
        bool timedOut = false;
        for (;;) {
            const pid_t done = wait4(pid, &status, WNOHANG, &usage);
            if (done == pid)
                break;
            if (done < 0 && errno != EINTR) {
                result.failure = QStringLiteral("wait4 failed: %1").arg(std::strerror(errno));
                return result;
            }
            if (!timedOut && std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                timedOut = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The launcher's own usage would carry the benchmark's peak: the child's comes from
        // its report.
        QFile report(reportPath);
        bool reported = false;
        if (report.open(QIODevice::ReadOnly))
            result.maxRssBytes = report.readAll().trimmed().toLongLong(&reported) * 1024;
        result.ok = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0 && reported;
        if (!result.ok) {
            QFile err(errPath);
            const QString text = err.open(QIODevice::ReadOnly)
                                     ? QString::fromLocal8Bit(err.readAll().right(2000)).trimmed()
                                     : QString();
            const QString how =
                timedOut                   ? QStringLiteral("killed after %1 s").arg(timeoutS)
                : WIFSIGNALED(status)      ? QStringLiteral("killed by signal %1").arg(WTERMSIG(status))
                : WEXITSTATUS(status) != 0 ? QStringLiteral("exit status %1").arg(WEXITSTATUS(status))
                                           : QStringLiteral("no peak memory reported");
            result.failure = QStringLiteral("%1 %2: %3; its error output: %4")
                                 .arg(QLatin1String(program), args.join(' '), how,
                                      text.isEmpty() ? QStringLiteral("(none)") : text);
            std::fprintf(stderr, "%s\n", qPrintable(result.failure));
        }
        return result;
    }
};

// The layer count a PSD's layer section gives, or -1 when the file cannot be read that far.
int psdLayerCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    auto u32 = [&](qint64 at) {
        uchar b[4] = {0, 0, 0, 0};
        if (!file.seek(at) || file.read(reinterpret_cast<char*>(b), 4) != 4)
            return int64_t(-1);
        return int64_t(b[0]) << 24 | int64_t(b[1]) << 16 | int64_t(b[2]) << 8 | int64_t(b[3]);
    };
    const int64_t modeData = u32(26);
    if (modeData < 0)
        return -1;
    const int64_t resources = u32(30 + modeData);
    if (resources < 0)
        return -1;
    const qint64 at = 34 + modeData + resources + 8; // past the section and layer info lengths
    uchar c[2] = {0, 0};
    if (!file.seek(at) || file.read(reinterpret_cast<char*>(c), 2) != 2)
        return -1;
    return std::abs(int(int16_t(uint16_t(c[0]) << 8 | c[1])));
}

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The painting the PSD was made from: the ten layers above the merged image.
std::unique_ptr<Document> paintingOfLayers() {
    auto doc = std::make_unique<Document>(kSide, kSide, 512, uint8_t(0), CanvasShape::Rectangle);
    doc->layers->setTilePaging(false);
    for (int i = 1; i <= kLayers; ++i) {
        LayerPtr layer = i == 1 ? doc->layers->layerAt(0) : doc->layers->addLayer("Layer");
        layer->pixels->blitImage(paintedLayer(i), 0, 0, kSide, kSide);
    }
    return doc;
}

// The measured child of runOurs: started with VESK_BENCH_PSD_CHILD set, it reads the file (or
// paints the painting and saves it there) and exits, before any benchmark runs.
const int childRun = [] {
    const char* mode = std::getenv("VESK_BENCH_PSD_CHILD");
    const char* path = std::getenv("VESK_BENCH_PSD_PATH");
    if (!mode || !path)
        return 0;
    bool ok = false;
    if (std::strcmp(mode, "read") == 0) {
        // As PsdReader::read does, without the settings store (no application object here).
        QFile file(QString::fromLocal8Bit(path));
        const uchar* mapped = file.open(QIODevice::ReadOnly) ? file.map(0, file.size()) : nullptr;
        ok = mapped && PsdReader::readBytes(mapped, uint64_t(file.size()), path, 512) != nullptr;
    } else if (std::strcmp(mode, "write") == 0) {
        const std::unique_ptr<Document> doc = paintingOfLayers();
        ok = PsdWriter::write(*doc, path, false) == PsdWriter::Written;
    }
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}();

int64_t rssAnonBytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// Peak anonymous memory above the level before fn, sampled every 2 ms while it runs.
template <typename Fn> int64_t peakAnonDuring(Fn&& fn) {
    // Memory an earlier run freed but the allocator kept would hide part of this run's peak.
    malloc_trim(0);
    const int64_t base = rssAnonBytes();
    std::atomic<bool> done{false};
    std::atomic<int64_t> peak{base};
    std::thread sampler([&] {
        while (!done.load()) {
            peak.store(std::max(peak.load(), rssAnonBytes()));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    fn();
    done.store(true);
    sampler.join();
    return peak.load() - base;
}

void BM_PsdReadOurs(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError(qPrintable(f.failure));
        return;
    }
    int64_t peakOverBase = 0;
    int64_t tileBytes = 0;
    for (auto _ : state) {
        std::shared_ptr<Document> doc;
        const int64_t peak = peakAnonDuring([&] {
            // As PsdReader::read does, without the settings store (no application object here).
            QFile file(f.psd);
            const uchar* mapped = file.open(QIODevice::ReadOnly) ? file.map(0, file.size()) : nullptr;
            if (mapped)
                doc = PsdReader::readBytes(mapped, uint64_t(file.size()), f.psd.toStdString(), 512);
        });
        if (!doc) {
            state.SkipWithError("read failed");
            return;
        }
        tileBytes = 0;
        for (const LayerPtr& layer : doc->layers->layers)
            tileBytes += int64_t(layer->pixels->tileCount()) * layer->pixels->tileSize() *
                         layer->pixels->tileSize() * 4;
        peakOverBase = std::max(peakOverBase, peak);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    // The comparison with ImageMagick: the same read in a process of its own, outside the timing.
    const MagickRun child = f.runOurs("read", f.psd, 600);
    if (!child.ok) {
        state.SkipWithError(qPrintable("our read in a process of its own failed: " + child.failure));
        return;
    }
    state.counters["peak_rss_MiB"] = double(child.maxRssBytes) / (1 << 20);
    state.counters["tile_MiB"] = double(tileBytes) / (1 << 20);
    state.counters["peak_anon_MiB"] = double(peakOverBase) / (1 << 20);
    state.counters["peak_per_tile_byte"] = tileBytes > 0 ? double(peakOverBase) / double(tileBytes) : 0.0;
}

void BM_PsdReadImageMagick(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError(qPrintable(f.failure));
        return;
    }
    int64_t peak = 0;
    for (auto _ : state) {
        const MagickRun run = f.runMagick({f.psd, "null:"}, 600);
        if (!run.ok) {
            state.SkipWithError(qPrintable("ImageMagick could not read the PSD: " + run.failure));
            return;
        }
        peak = std::max(peak, run.maxRssBytes);
    }
    state.counters["peak_rss_MiB"] = double(peak) / (1 << 20);
}

void BM_PsdWriteOurs(benchmark::State& state) {
    Fixture& f = fixture();
    static std::unique_ptr<Document> doc = paintingOfLayers();
    const std::string path = f.dir.filePath("ours.psd").toStdString();
    int64_t peak = 0;
    for (auto _ : state) {
        int result = PsdWriter::Failed;
        peak = std::max(peak, peakAnonDuring([&] { result = PsdWriter::write(*doc, path, false); }));
        if (result != PsdWriter::Written)
            state.SkipWithError("write failed");
    }
    // The comparison with ImageMagick, which holds its ten layers while it writes: the same
    // painting made and saved in a process of its own, outside the timing.
    const MagickRun child = f.runOurs("write", f.dir.filePath("ours-child.psd"), 600);
    if (!child.ok) {
        state.SkipWithError(qPrintable("our save in a process of its own failed: " + child.failure));
        return;
    }
    state.counters["peak_rss_MiB"] = double(child.maxRssBytes) / (1 << 20);
    state.counters["peak_anon_MiB"] = double(peak) / (1 << 20);
    state.counters["file_MiB"] = double(QFileInfo(QString::fromStdString(path)).size()) / (1 << 20);
}

void BM_PsdWriteImageMagick(benchmark::State& state) {
    Fixture& f = fixture();
    if (f.miffs.size() != kLayers + 1) {
        state.SkipWithError(qPrintable("ImageMagick set-up failed: " + f.failure));
        return;
    }
    // Our save syncs the file to disk before it replaces the old one; ImageMagick does not, so
    // its file is synced here too, inside the timing, to compare the same work.
    const QString out = f.dir.filePath("magick.psd");
    int64_t peak = 0;
    for (auto _ : state) {
        QFile::remove(out);
        const MagickRun run = f.runMagick(f.miffs + QStringList{"-compress", "RLE", out}, 600);
        if (!run.ok) {
            state.SkipWithError(qPrintable("ImageMagick could not write the PSD: " + run.failure));
            return;
        }
        peak = std::max(peak, run.maxRssBytes);
        const int fd = ::open(QFile::encodeName(out).constData(), O_RDONLY);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!synced) {
            state.SkipWithError("could not sync ImageMagick's PSD");
            return;
        }
    }
    const int layers = psdLayerCount(out);
    if (layers != kLayers) {
        state.SkipWithError(
            qPrintable(QStringLiteral("ImageMagick wrote %1 layers, not %2").arg(layers).arg(kLayers)));
        return;
    }
    state.counters["peak_rss_MiB"] = double(peak) / (1 << 20);
    state.counters["file_MiB"] = double(QFileInfo(out).size()) / (1 << 20);
}

// The stages of our save apart, on the same painting: the flatten for the merged image, the
// split and PackBits coding of every layer's channels, and writing a file of the save's size
// with its sync. And the row coder alone, one thread, on one layer's red plane: the mask-driven
// coder beside a byte-at-a-time one.
const Document& stagePainting() {
    static std::unique_ptr<Document> doc = paintingOfLayers();
    return *doc;
}

void BM_PsdStageFlatten(benchmark::State& state) {
    const LayerStack& stack = *stagePainting().layers;
    for (auto _ : state)
        benchmark::DoNotOptimize(PsdWriter::flattenComposite(stack, kSide, kSide).data());
}

void BM_PsdStagePackLayers(benchmark::State& state) {
    const LayerStack& stack = *stagePainting().layers;
    uint64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const LayerPtr& layer : stack.layers) {
            const auto planes = psdpack::packPlanes(psdpack::tileSource(*layer->pixels, kSide, kSide), kSide,
                                                    kSide, false, false);
            for (const psdpack::PackedPlane& plane : planes)
                bytes += plane.bytes();
        }
    }
    state.counters["channel_MiB"] = double(bytes) / (1 << 20);
}

void BM_PsdStageWriteSync(benchmark::State& state) {
    Fixture& f = fixture();
    const std::vector<uint8_t> chunk(size_t(4) << 20, 0x5a);
    const size_t total = size_t(425) << 20; // about our file
    const QString path = f.dir.filePath("stage.bin");
    for (auto _ : state) {
        DurableSaveFile file(path);
        bool ok = file.open();
        for (size_t done = 0; ok && done < total; done += chunk.size()) {
            ok = file.write(chunk.data(), chunk.size());
            file.startWriteback();
        }
        if (!ok || !file.commit())
            state.SkipWithError("could not write the file");
    }
    QFile::remove(path);
}

// The row coder as the format describes it, one byte at a time.
size_t bytewiseRow(const uint8_t* row, int64_t length, uint8_t* out) {
    uint8_t* o = out;
    int64_t i = 0;
    while (i < length) {
        const int64_t maxRun = std::min<int64_t>(128, length - i);
        int64_t run = 1;
        while (run < maxRun && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            *o++ = uint8_t(int8_t(1 - run));
            *o++ = row[i];
            i += run;
            continue;
        }
        const int64_t start = i;
        const int64_t end = std::min<int64_t>(length, start + 128);
        ++i;
        while (i < end && !(i + 1 < length && row[i + 1] == row[i]))
            ++i;
        *o++ = uint8_t(i - start - 1);
        std::memcpy(o, row + start, size_t(i - start));
        o += i - start;
    }
    return size_t(o - out);
}

void BM_PackBitsRedPlane(benchmark::State& state) {
    const bool masks = state.range(0) == 1;
    static const std::vector<uint8_t> plane = [] {
        const std::vector<uint8_t> rgba = ImageExporter::layerToRGBA8(stagePainting(), 0);
        std::vector<uint8_t> red(rgba.size() / 4 + psdpack::kCodePadding);
        for (size_t p = 0; p < rgba.size() / 4; ++p)
            red[p] = rgba[p * 4];
        return red;
    }();
    std::vector<uint64_t> mask(psdpack::maskWords(kSide));
    std::vector<uint8_t> out(PsdWriter::packBitsBound(kSide) + psdpack::kCodePadding);
    uint64_t coded = 0;
    for (auto _ : state) {
        coded = 0;
        for (int y = 0; y < kSide; ++y) {
            const uint8_t* row = plane.data() + size_t(y) * kSide;
            if (masks) {
                psdpack::equalNextMask(row, kSide, mask.data());
                coded += psdpack::codeRowPadded(row, kSide, mask.data(), out.data());
            } else {
                coded += bytewiseRow(row, kSide, out.data());
            }
        }
    }
    state.SetLabel(masks ? "mask-driven" : "byte at a time");
    state.counters["coded_MiB"] = double(coded) / (1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide);
}

} // namespace

BENCHMARK(BM_PsdReadOurs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PsdReadImageMagick)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
// After the reads: the writer's freed buffers stay with the allocator and would blur the read's
// peak memory.
BENCHMARK(BM_PsdWriteOurs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_PsdWriteImageMagick)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PsdStageFlatten)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_PsdStagePackLayers)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_PsdStageWriteSync)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_PackBitsRedPlane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
