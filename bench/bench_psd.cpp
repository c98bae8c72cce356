// Reading a 4096 x 4096 PSD of ten painted layers, beside ImageMagick's own read of the same
// file in the same run (convert to null:), with the peak anonymous memory of our read against
// the tile bytes it decodes; and saving such a painting, beside ImageMagick converting the same
// layers from MIFF files (quick to read) to PSD. The file is written once by ImageMagick from eleven PNGs
// (the first becomes its merged image, channels PackBits-compressed) under a policy of the benchmark's own,
// since Debian's caps the pixel cache and the sides. Both writes end with the file synced to disk.
#include "document/document.h"
#include "document/layer.h"
#include "document/layer_stack.h"
#include "io/psd_reader.h"
#include "io/psd_writer.h"

#include <QByteArray>
#include <QFile>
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
#include <thread>

#include <fcntl.h>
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

struct Fixture {
    QTemporaryDir dir;
    QString psd;
    QStringList miffs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    bool ok = false;

    Fixture() {
        QFile policy(dir.filePath("policy.xml"));
        if (!policy.open(QIODevice::WriteOnly) || policy.write(kPolicy) < 0)
            return;
        policy.close();
        env.insert("MAGICK_CONFIGURE_PATH", dir.path());
        QStringList args;
        for (int i = 0; i <= kLayers; ++i) {
            const QString png = dir.filePath(QStringLiteral("layer%1.png").arg(i));
            if (!paintedLayer(i).save(png, "PNG", 90))
                return;
            args << png;
            if (i > 0) {
                const QString miff = dir.filePath(QStringLiteral("layer%1.miff").arg(i));
                if (!runMagick({png, miff}, 600000))
                    return;
                miffs << miff;
            }
        }
        // PackBits channels, as the reader decodes them (ImageMagick writes ZIP by default).
        psd = dir.filePath("painting.psd");
        args << "-compress"
             << "RLE" << psd;
        ok = runMagick(args, 600000);
    }

    bool runMagick(const QStringList& args, int timeoutMs) const {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("convert", args);
        return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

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
        state.SkipWithError("ImageMagick could not write the PSD");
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
    state.counters["tile_MiB"] = double(tileBytes) / (1 << 20);
    state.counters["peak_anon_MiB"] = double(peakOverBase) / (1 << 20);
    state.counters["peak_per_tile_byte"] = tileBytes > 0 ? double(peakOverBase) / double(tileBytes) : 0.0;
}

void BM_PsdReadImageMagick(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("ImageMagick could not write the PSD");
        return;
    }
    for (auto _ : state)
        if (!f.runMagick({f.psd, "null:"}, 600000))
            state.SkipWithError("ImageMagick could not read the PSD");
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
    state.counters["peak_anon_MiB"] = double(peak) / (1 << 20);
}

void BM_PsdWriteImageMagick(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("ImageMagick set-up failed");
        return;
    }
    // Our save syncs the file to disk before it replaces the old one; ImageMagick does not, so
    // its file is synced here too, inside the timing, to compare the same work.
    const QString out = f.dir.filePath("magick.psd");
    for (auto _ : state) {
        if (!f.runMagick(f.miffs + QStringList{"-compress", "RLE", out}, 600000)) {
            state.SkipWithError("ImageMagick could not write the PSD");
            return;
        }
        const int fd = ::open(QFile::encodeName(out).constData(), O_RDONLY);
        if (fd < 0 || ::fsync(fd) != 0)
            state.SkipWithError("could not sync ImageMagick's PSD");
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace

BENCHMARK(BM_PsdReadOurs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PsdReadImageMagick)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
// After the reads: the writer's freed buffers stay with the allocator and would blur the read's
// peak memory.
BENCHMARK(BM_PsdWriteOurs)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PsdWriteImageMagick)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
