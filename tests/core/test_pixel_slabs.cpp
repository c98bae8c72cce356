// Tile-sized buffers come from slabs of 2 MiB: each block handed out is its own (no two
// overlap, none moves while in use), a zeroed one is zero even where a buffer before it left
// its bytes, slabs go back to the system once empty, and what the slabs did not make is
// refused, not unmapped.
#include "core/pixel_bytes.h"
#include "core/pixel_slabs.h"

#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using namespace vesk;

namespace {

constexpr size_t kSlab = size_t(2) << 20;

bool allBytes(const uint8_t* p, size_t n, uint8_t value) {
    return std::all_of(p, p + n, [value](uint8_t b) { return b == value; });
}

} // namespace

class TestPixelSlabs : public QObject {
    Q_OBJECT

private slots:
    void blocksAreDisjointAndSlabsGoBack_data();
    void blocksAreDisjointAndSlabsGoBack();
    void zeroedBuffersAreZeroAfterReuse();
    void otherMemoryIsRefused();
    void threadsShareTheSlabs();
};

void TestPixelSlabs::blocksAreDisjointAndSlabsGoBack_data() {
    QTest::addColumn<qint64>("size");
    QTest::newRow("128 KiB") << qint64(128 << 10);
    QTest::newRow("256 KiB") << qint64(256 << 10);
    QTest::newRow("512 KiB") << qint64(512 << 10);
    QTest::newRow("1 MiB") << qint64(1 << 20);
}

void TestPixelSlabs::blocksAreDisjointAndSlabsGoBack() {
    QFETCH(qint64, size);
    const auto n = size_t(size);
    QVERIFY(pixelslabs::covers(n));
    const size_t before = pixelslabs::mappedBytes();
    // Three slabs and one block more, each block filled with its own byte.
    const size_t count = 3 * (kSlab / n) + 1;
    std::vector<uint8_t*> blocks;
    for (size_t i = 0; i < count; ++i) {
        auto* p = static_cast<uint8_t*>(pixelslabs::allocate(n, i % 2 == 0));
        QVERIFY(p);
        QCOMPARE(reinterpret_cast<uintptr_t>(p) % n, uintptr_t(0));
        std::memset(p, int(i + 1), n);
        blocks.push_back(p);
    }
    std::vector<uint8_t*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        QVERIFY(size_t(sorted[i] - sorted[i - 1]) >= n);
    for (size_t i = 0; i < count; ++i)
        QVERIFY2(allBytes(blocks[i], n, uint8_t(i + 1)), "a block was written by another's owner");
    QVERIFY(pixelslabs::mappedBytes() >= before + 3 * kSlab);

    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
    for (uint8_t* p : blocks)
        QVERIFY(pixelslabs::release(p, n));
    // Only the one empty slab of this size that is kept stays mapped.
    QVERIFY(pixelslabs::mappedBytes() <= before + kSlab);
}

void TestPixelSlabs::zeroedBuffersAreZeroAfterReuse() {
    const size_t n = size_t(256) << 10;
    std::vector<PixelBytes> dirty;
    for (int i = 0; i < 12; ++i)
        dirty.emplace_back(n, uint8_t(0xA7)); // through the allocator, then filled
    dirty.clear();
    for (int i = 0; i < 12; ++i) {
        const PixelBytes zero = zeroedPixelBytes(n);
        QVERIFY2(allBytes(zero.data(), n, 0), "a zeroed buffer kept an earlier buffer's bytes");
    }
}

void TestPixelSlabs::otherMemoryIsRefused() {
    for (size_t n : {size_t(64) << 10, size_t(300) << 10, size_t(2) << 20})
        QVERIFY(!pixelslabs::covers(n));
    QVERIFY(!pixelslabs::allocate(size_t(300) << 10, false));
    const size_t n = size_t(256) << 10;
    void* heap = std::malloc(n);
    QVERIFY(heap);
    QVERIFY(!pixelslabs::release(heap, n));
    std::free(heap);
    // A buffer of another size through the allocator comes from the heap and goes back there.
    PixelBytes odd(n + 4, uint8_t(1));
    QCOMPARE(odd.back(), uint8_t(1));
}

void TestPixelSlabs::threadsShareTheSlabs() {
    const size_t n = size_t(128) << 10;
    const size_t before = pixelslabs::mappedBytes();
    std::vector<std::thread> threads;
    std::vector<int> faults(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&faults, t, n] {
            std::mt19937 rng{uint32_t(t)};
            std::vector<std::pair<uint8_t*, uint8_t>> held;
            for (int step = 0; step < 400; ++step) {
                if (held.size() < 24 && (held.empty() || rng() % 3 != 0)) {
                    auto* p = static_cast<uint8_t*>(pixelslabs::allocate(n, false));
                    const auto mark = uint8_t(rng() | 1);
                    std::memset(p, mark, n);
                    held.emplace_back(p, mark);
                } else {
                    const size_t k = rng() % held.size();
                    if (!allBytes(held[k].first, n, held[k].second))
                        ++faults[size_t(t)];
                    pixelslabs::release(held[k].first, n);
                    held[k] = held.back();
                    held.pop_back();
                }
            }
            for (auto& [p, mark] : held) {
                if (!allBytes(p, n, mark))
                    ++faults[size_t(t)];
                pixelslabs::release(p, n);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int f : faults)
        QCOMPARE(f, 0);
    QVERIFY(pixelslabs::mappedBytes() <= before + kSlab);
}

QTEST_APPLESS_MAIN(TestPixelSlabs)
#include "test_pixel_slabs.moc"
