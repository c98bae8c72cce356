// Saving and opening a large native document. Goal: the open at least as fast as zlib (the
// library a user would pick for these streams) inflating the file's own tile streams alone,
// on one core against one core and on all threads against all threads; the save beside zlib
// level 1 deflating the same tiles, the same way, and (saveBesideDeflateWrite) beside zlib
// level 1 deflating them and writing the file as durably as the save does. Every row of ours
// runs on all threads and on one core (`_one_core`), in one run with the peer's;
// openBesideInflate and saveBesideDeflateWrite run ours and the peer in turn within each
// iteration, for a ratio the machine's drifting load touches less.
// The open does more than the peer: it maps the file, checks every record, undoes the delta,
// makes the tiles and fills new memory for each, where the peer inflates into warm buffers.
#include "bench_in_turn.h"
#include "bench_one_core.h"
#include "core/parallel_for.h"
#include "document/document.h"
#include "io/document_io.h"
#include "io/wip_format.h"

#include <QByteArray>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>

using namespace vesk;

namespace {

constexpr int kSide = 4096;
constexpr int kLayers = 10;

// Smooth colour fields with a little grain and soft-edged strokes of paint: closer to a
// painting than either noise or flat colour.
void paintLayer(Layer& layer, uint32_t seed) {
    const int ts = layer.pixels->tileSize();
    uint32_t state = seed * 2654435761u + 1;
    for (int ty = 0; ty < kSide / ts; ++ty) {
        for (int tx = 0; tx < kSide / ts; ++tx) {
            // Each layer covers about two thirds of the canvas.
            if ((tx * 7 + ty * 3 + int(seed)) % 3 == 0)
                continue;
            uint8_t* p = layer.pixels->tileAt(tx, ty)->pixelsForWrite();
            for (int y = 0; y < ts; ++y) {
                for (int x = 0; x < ts; ++x) {
                    state = state * 1664525u + 1013904223u;
                    const int gx = tx * ts + x, gy = ty * ts + y;
                    const float s = std::sin(gx * 0.004f + seed) * std::cos(gy * 0.003f - seed);
                    const int grain = int(state >> 29) - 4;
                    uint8_t* o = p + (size_t(y) * ts + x) * 4;
                    o[0] = uint8_t(std::clamp(int(128 + 100 * s) + grain, 0, 255));
                    o[1] = uint8_t(std::clamp(int(90 + 60 * s * s) + grain, 0, 255));
                    o[2] = uint8_t(std::clamp(int(60 + gx / 32) + grain, 0, 255));
                    o[3] = uint8_t(std::clamp(int(200 + 55 * s), 0, 255));
                }
            }
        }
    }
}

struct Fixture {
    std::shared_ptr<Document> doc;
    QTemporaryDir dir;
    std::string path;
    int64_t rawBytes = 0;
    Fixture() {
        doc = std::make_shared<Document>(kSide, kSide, 256, 0, CanvasShape::Rectangle);
        doc->layers->setTilePaging(false);
        paintLayer(*doc->layers->layerAt(0), 0);
        for (int i = 1; i < kLayers; ++i)
            paintLayer(*doc->layers->addLayer(""), uint32_t(i));
        for (const LayerPtr& l : doc->layers->layers)
            rawBytes += int64_t(l->pixels->tileCount()) * 256 * 256 * 4;
        path = dir.filePath("bench.wip").toStdString();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

std::vector<std::shared_ptr<Tile>> paintedTiles(const Fixture& f) {
    std::vector<std::shared_ptr<Tile>> tiles;
    for (const LayerPtr& l : f.doc->layers->layers)
        for (const auto& [key, tile] : l->pixels->tiles())
            tiles.push_back(tile);
    return tiles;
}

void saveWip(benchmark::State& state, bool oneCore) {
    Fixture& f = fixture();
    for (auto _ : state) {
        bool saved = false;
        if (oneCore)
            bench::onOneCore([&] { saved = DocumentIO::saveWip(*f.doc, f.path, nullptr); });
        else
            saved = DocumentIO::saveWip(*f.doc, f.path, nullptr);
        if (!saved)
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * f.rawBytes);
    state.counters["MB_file"] = double(QFileInfo(QString::fromStdString(f.path)).size()) / 1e6;
}
BENCHMARK_CAPTURE(saveWip, threads, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(saveWip, one_core, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One open of the fixture's file, as the program's open reads it (the painting kept until the
// caller drops it: freeing it is not the open's work).
WipReadResult openOnce(const Fixture& f, bool oneCore) {
    WipReadResult r;
    if (oneCore)
        bench::onOneCore([&] { r = DocumentIO::readWip(f.path); });
    else
        r = DocumentIO::readWip(f.path);
    return r;
}

void openWip(benchmark::State& state, bool oneCore) {
    Fixture& f = fixture();
    if (!DocumentIO::saveWip(*f.doc, f.path, nullptr))
        state.SkipWithError("save failed");
    for (auto _ : state) {
        WipReadResult r = openOnce(f, oneCore);
        if (!r.document)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(r.document.get());
        state.PauseTiming();
        r = WipReadResult{};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.rawBytes);
}
BENCHMARK_CAPTURE(openWip, threads, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(openWip, one_core, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Every painted tile through zlib level 1 (no delta, no writing), as the save's yardstick.
void zlibDeflate(benchmark::State& state, bool oneCore) {
    Fixture& f = fixture();
    const std::vector<std::shared_ptr<Tile>> tiles = paintedTiles(f);
    const int threads = oneCore ? 1 : 0;
    for (auto _ : state) {
        std::atomic<size_t> out{0};
        auto run = [&] {
            parallel::forEachIndex(int64_t(tiles.size()), threads, 1, [&](int64_t i) {
                Tile& t = *tiles[size_t(i)];
                out += size_t(qCompress(t.residentPixels(), qsizetype(t.byteSize()), 1).size());
            });
        };
        if (oneCore)
            bench::onOneCore(run);
        else
            run();
        benchmark::DoNotOptimize(out.load());
    }
    state.SetBytesProcessed(state.iterations() * f.rawBytes);
}
BENCHMARK_CAPTURE(zlibDeflate, level1_threads, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(zlibDeflate, level1_one_core, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The save's yardstick with the file: every painted tile through zlib level 1 on the same
// threads, then the streams written to a file in the same folder and synced, as a careful
// application saves (a temporary file, fsync, rename over the old one, the folder synced).
// The peer writes only after the last tile is deflated, where the save writes while it encodes.
// Returns the file's bytes, 0 when a step failed.
size_t deflateAndWrite(const std::vector<std::shared_ptr<Tile>>& tiles, const std::string& path,
                       bool oneCore) {
    std::vector<QByteArray> streams(tiles.size());
    size_t total = 0;
    bool ok = true;
    auto run = [&] {
        parallel::forEachIndex(int64_t(tiles.size()), oneCore ? 1 : 0, 1, [&](int64_t i) {
            const Tile& t = *tiles[size_t(i)];
            streams[size_t(i)] = qCompress(t.residentPixels(), qsizetype(t.byteSize()), 1);
        });
        const std::string temporary = path + ".part";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ok = fd >= 0;
        for (const QByteArray& s : streams) {
            const char* p = s.constData();
            size_t left = size_t(s.size());
            while (ok && left > 0) {
                const ssize_t n = ::write(fd, p, left);
                ok = n > 0;
                if (ok) {
                    p += n;
                    left -= size_t(n);
                    total += size_t(n);
                }
            }
        }
        if (fd >= 0) {
            ok = ::fsync(fd) == 0 && ok;
            ok = ::close(fd) == 0 && ok;
        }
        ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
        const std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = ok && dir >= 0 && ::fsync(dir) == 0;
        if (dir >= 0)
            ::close(dir);
    };
    if (oneCore)
        bench::onOneCore(run);
    else
        run();
    return ok ? total : 0;
}

// The save and the peer's deflate-and-write in turn within each iteration (the order swapped
// every other one), each replacing a file of its own in the fixture's folder: both wait on the
// same disk, whose pace drifts more than either's arithmetic. The row's time is the save's;
// ratio = peer / ours.
void saveBesideDeflateWrite(benchmark::State& state, bool oneCore) {
    Fixture& f = fixture();
    const std::vector<std::shared_ptr<Tile>> tiles = paintedTiles(f);
    const std::string peerPath = f.dir.filePath("peer.bin").toStdString();
    bench::InTurn turns;
    size_t peerBytes = 0;
    for (auto _ : state) {
        const double ours = turns.run(
            [&] {
                bool saved = false;
                const double s = bench::secondsOf([&] {
                    if (oneCore)
                        bench::onOneCore([&] { saved = DocumentIO::saveWip(*f.doc, f.path, nullptr); });
                    else
                        saved = DocumentIO::saveWip(*f.doc, f.path, nullptr);
                });
                if (!saved)
                    state.SkipWithError("save failed");
                return s;
            },
            [&] { return bench::secondsOf([&] { peerBytes = deflateAndWrite(tiles, peerPath, oneCore); }); });
        if (peerBytes == 0)
            state.SkipWithError("the peer's file could not be written");
        state.SetIterationTime(ours);
    }
    turns.report(state, bench::InTurn::Stat::Median);
    state.counters["MB_file"] = double(QFileInfo(QString::fromStdString(f.path)).size()) / 1e6;
    state.counters["MB_peer_file"] = double(peerBytes) / 1e6;
}
BENCHMARK_CAPTURE(saveBesideDeflateWrite, threads, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6);
BENCHMARK_CAPTURE(saveBesideDeflateWrite, one_core, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(4);

// The file's own tile streams (delta-coded bytes in zlib form, exactly as the save writes them).
std::vector<std::vector<uint8_t>> tileStreams(const Fixture& f) {
    std::vector<std::vector<uint8_t>> streams;
    for (const LayerPtr& l : f.doc->layers->layers)
        for (const auto& [key, tile] : l->pixels->tiles()) {
            DocumentIO::EncodedTile e =
                DocumentIO::encodePixelTile(tile->pixelsForRead(), size_t(tile->byteSize()), 0);
            if (e.kind == int32_t(wip::TileKind::Compressed))
                streams.push_back(std::move(e.payload));
        }
    return streams;
}

// Every stream inflated by zlib, each into one warm buffer per thread; false when one fails.
bool inflateAll(const std::vector<std::vector<uint8_t>>& streams, bool oneCore) {
    const size_t tileBytes = 256 * 256 * 4;
    std::atomic<size_t> out{0};
    std::atomic<bool> failed{false};
    auto run = [&] {
        parallel::forEachIndex(int64_t(streams.size()), oneCore ? 1 : 0, 1, [&](int64_t i) {
            thread_local std::vector<uint8_t> buffer(tileBytes);
            const std::vector<uint8_t>& s = streams[size_t(i)];
            uLongf length = uLongf(buffer.size());
            // The 4-byte length prefix comes first; the zlib stream follows.
            if (uncompress(buffer.data(), &length, s.data() + 4, uLong(s.size() - 4)) != Z_OK)
                failed = true;
            out += length;
        });
    };
    if (oneCore)
        bench::onOneCore(run);
    else
        run();
    benchmark::DoNotOptimize(out.load());
    return !failed;
}

// The open's yardstick: the file's tile streams inflated by zlib and nothing else: no file, no
// delta, no tiles made. Each stream goes into one warm buffer per thread, which flatters the
// peer: the open must fill new memory for every tile of the painting it makes.
void zlibInflate(benchmark::State& state, bool oneCore) {
    Fixture& f = fixture();
    const std::vector<std::vector<uint8_t>> streams = tileStreams(f);
    for (auto _ : state)
        if (!inflateAll(streams, oneCore))
            state.SkipWithError("zlib could not inflate a stream");
    state.SetBytesProcessed(state.iterations() * f.rawBytes);
    state.counters["streams"] = double(streams.size());
}
BENCHMARK_CAPTURE(zlibInflate, threads, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(zlibInflate, one_core, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The open and zlib's inflate in pairs, in turn within each iteration (the order swapped every
// other one): on a shared machine whose load drifts over seconds, rows run one after the other
// can meet different machines, and pairs cannot. The row's time is the open's; peer_ms and
// ours_ms are the means of each, ratio their quotient (peer / ours, above 1 the open leads).
void openBesideInflate(benchmark::State& state, bool oneCore) {
    Fixture& f = fixture();
    if (!DocumentIO::saveWip(*f.doc, f.path, nullptr))
        state.SkipWithError("save failed");
    const std::vector<std::vector<uint8_t>> streams = tileStreams(f);
    using Clock = std::chrono::steady_clock;
    double ours = 0, peer = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double oursNow = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const auto t0 = Clock::now();
            if ((turn == 0) == oursFirst) {
                WipReadResult r = openOnce(f, oneCore);
                oursNow = std::chrono::duration<double>(Clock::now() - t0).count();
                if (!r.document)
                    state.SkipWithError("open failed");
            } else {
                if (!inflateAll(streams, oneCore))
                    state.SkipWithError("zlib could not inflate a stream");
                peer += std::chrono::duration<double>(Clock::now() - t0).count();
            }
        }
        ours += oursNow;
        oursFirst = !oursFirst;
        state.SetIterationTime(oursNow);
    }
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["peer_ms"] = peer / n * 1e3;
    state.counters["ratio"] = ours > 0 ? peer / ours : 0;
}
BENCHMARK_CAPTURE(openBesideInflate, threads, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6);
BENCHMARK_CAPTURE(openBesideInflate, one_core, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(4);

// The save's own tile encoding (delta, zlib stream through libdeflate) without the file:
// on all hardware threads, and on one.
void BM_EncodeTiles(benchmark::State& state) {
    Fixture& f = fixture();
    const std::vector<std::shared_ptr<Tile>> tiles = paintedTiles(f);
    const int threads = int(state.range(0));
    for (auto _ : state) {
        std::atomic<size_t> out{0};
        parallel::forEachIndex(int64_t(tiles.size()), threads, 1, [&](int64_t i) {
            Tile& t = *tiles[size_t(i)];
            out += DocumentIO::encodePixelTile(t.residentPixels(), size_t(t.byteSize()), 0).payload.size();
        });
        benchmark::DoNotOptimize(out.load());
    }
    state.SetBytesProcessed(state.iterations() * f.rawBytes);
}
BENCHMARK(BM_EncodeTiles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
