/*
 * Checks that a TimelapseMirror follows a live layer stack while copying only the tiles that
 * changed. The tests build a small live stack, refresh the mirror once for a full copy, edit the
 * live stack and refresh again. CloneStats then tells how many tiles were copied, whether layers
 * were reconciled and whether the mirror was rebuilt, and why. Counters alone could agree over a
 * wrong picture, so the table of single edits and the random run also flatten both stacks and
 * compare the bytes.
 */
#include "document/layers/group_flatten.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "timelapse/timelapse_mirror.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace vesk;

namespace {

// 256 over 64 gives 4 by 4, so a fully filled canvas has 16 tiles, each of 64 * 64 * 4 = 16384
// bytes.
constexpr int kSize = 256;
constexpr int kTile = 64;

// A stack of `layers` layers, each with a few painted tiles.
std::unique_ptr<LayerStack> makeStack(int layers) {
    auto stack = std::make_unique<LayerStack>(kSize, kSize, kTile, 0);
    // A new stack may come with layers of its own; they are removed so that the count is exactly
    // the one asked for.
    while (stack->count() > 0)
        stack->removeAt(0);
    for (int i = 0; i < layers; ++i) {
        LayerPtr l = stack->addLayer("L" + std::to_string(i));
        // With up to three layers the two pixels fall into different tiles: (0,0) and (3,3) for
        // layer 0, (1,0) and (3,2) for layer 1, (2,0) and (3,1) for layer 2. Three layers thus
        // hold 6 tiles.
        l->pixels->setPixel(10 + i * 70, 10, Colour{1.0f, 0.2f * i, 0.0f, 1.0f});
        l->pixels->setPixel(200, 200 - i * 60, Colour{0.0f, 0.5f, 1.0f, 0.5f});
    }
    return stack;
}

// Counts the tiles that exist, not the area of the canvas; a layer without a mask adds only its
// pixel tiles.
int64_t tileTotal(const LayerStack& s) {
    int64_t n = 0;
    for (const LayerPtr& l : s.layers)
        n += int64_t(l->pixels->tileCount()) + (l->mask ? int64_t(l->mask->tileCount()) : 0);
    return n;
}

// Both stacks go through the same call, so differing bytes can only come from what the stacks
// hold.
std::vector<uint8_t> flat(const LayerStack& s) {
    return groupflat::flattenDocument(s, s.width, s.height, -1, std::max(s.width, s.height), nullptr, nullptr,
                                      Colour{1, 1, 1, 1}, 1);
}

} // namespace

class TestTimelapseMirror : public QObject {
    Q_OBJECT

private slots:
    void firstRefreshCopiesEverything() {
        auto live = makeStack(3);
        TimelapseMirror m;
        CloneStats st;
        m.refresh(*live, st);
        QVERIFY(st.rebuilt);
        QCOMPARE(st.rebuildReason, QString("first"));
        QCOMPARE(st.tilesCopied, tileTotal(*live));
        // Six tiles of 16384 bytes make 98304.
        QCOMPARE(st.bytesCopied, tileTotal(*live) * kTile * kTile * 4);
        QVERIFY(m.describes(*live));
        QCOMPARE(m.stack->count(), 3);
        QCOMPARE(m.stack->layers[1]->name, std::string("L1"));
        QVERIFY(!m.stack->tilePaging);
        // The mirror's tiles are its own.
        QVERIFY(m.stack->layers[0]->pixels->tiles().begin()->second !=
                live->layers[0]->pixels->tiles().begin()->second);

        // A second refresh with nothing edited must find all tiles unchanged. It gets its own
        // CloneStats, so the first counts cannot mix in.
        CloneStats again;
        m.refresh(*live, again);
        QVERIFY(!again.rebuilt);
        QCOMPARE(again.tilesCopied, 0);
        QCOMPARE(again.tilesUnchanged, tileTotal(*live));
        QCOMPARE(TimelapseMirror::tileBytes(*live), uint64_t(tileTotal(*live)) * kTile * kTile * 4);
    }

    // Each row edits the live stack after a first refresh and checks what the next one did.
    void updates_data() {
        // The number picks the case of the switch in updates().
        QTest::addColumn<int>("edit");
        QTest::addColumn<int>("copied"); // -1: every tile
        QTest::addColumn<int>("reconciles");
        QTest::addColumn<QString>("reason");
        // The new layer's pixels at x 5 and x 100 lie in tile columns 0 and 1, hence two copies.
        QTest::newRow("new top layer") << 0 << 2 << 1 << "";
        // Swapping and deleting copy nothing: layers are matched by identity and not by position.
        QTest::newRow("swap") << 1 << 0 << 1 << "";
        QTest::newRow("delete") << 2 << 0 << 1 << "";
        QTest::newRow("resize") << 3 << -1 << 0 << "geometry";
        QTest::newRow("clear") << 4 << -1 << 0 << "tiles gone";
        QTest::newRow("older tile, equal revision") << 5 << 1 << 0 << "";
        QTest::newRow("opacity only") << 6 << 0 << 0 << "";
        // The -1 is not used as "every tile" here; updates() has a branch of its own for this row.
        QTest::newRow("new mask") << 7 << -1 << 1 << "";
        QTest::newRow("one pixel") << 8 << 1 << 0 << "";
    }
    void updates() {
        QFETCH(int, edit);
        QFETCH(int, copied);
        QFETCH(int, reconciles);
        QFETCH(QString, reason);
        auto live = makeStack(3);
        TimelapseMirror m;
        CloneStats first;
        m.refresh(*live, first);
        // Holds on to the mirror's own layer object, to see later whether it was kept or made
        // anew.
        const LayerPtr kept = m.stack->layers[0];

        // Declared outside the switch because target points into it until the end of the test.
        std::unique_ptr<LayerStack> resized;
        const LayerStack* target = live.get();
        switch (edit) {
        case 0: {
            LayerPtr top = live->addLayer("top");
            top->pixels->setPixel(5, 5, Colour{0, 0, 0, 1});
            top->pixels->setPixel(100, 5, Colour{0, 0, 0, 1});
            break;
        }
        case 1:
            std::swap(live->layers[0], live->layers[1]);
            break;
        case 2:
            live->removeAt(1);
            break;
        case 3:
            resized = makeStack(3);
            // 320 pixels make five tile columns. The stack and each layer's canvas must get the
            // same new size.
            resized->width = kSize + 64;
            for (const LayerPtr& l : resized->layers)
                l->pixels->setSize(kSize + 64, kSize);
            target = resized.get();
            break;
        case 4:
            // The mirror still holds tiles that the live layer has lost, which is answered with a
            // full rebuild.
            live->layers[2]->pixels->clear();
            break;
        case 5: {
            // An undo puts back another tile object at the same revision: only its serial says so.
            TiledCanvas& c = *live->layers[0]->pixels;
            const TileKey key = c.tiles().begin()->first;
            c.removeTile(key);
            // The content differs from the painted tile, so a missed copy would also show in the
            // flattened bytes.
            PixelBytes bytes(size_t(kTile) * kTile * 4, 0x7f);
            auto revived = c.tileForLoad(key.tx, key.ty, std::move(bytes));
            // Raises the new tile's revision up to the one the mirror noted; the check below makes
            // sure that they met exactly.
            while (revived->revision() < m.entries[0].pixelStamps.at(key).revision)
                revived->markDirty(true);
            QCOMPARE(revived->revision(), m.entries[0].pixelStamps.at(key).revision);
            break;
        }
        case 6:
            live->layers[1]->opacity = 0.25f;
            live->layers[1]->blendMode = BlendMode::Multiply;
            break;
        case 7:
            live->layers[1]->ensureMask();
            live->layers[1]->mask->setPixel(3, 3, Colour{0, 0, 0, 1});
            live->layers[1]->mask->setPixel(130, 3, Colour{0, 0, 0, 1});
            break;
        case 8:
            live->layers[2]->pixels->setPixel(1, 1, Colour{0, 1, 0, 1});
            break;
        }

        CloneStats st;
        m.refresh(*target, st);
        QCOMPARE(st.rebuildReason, reason);
        // An empty reason stands for no rebuild, so the two fields must agree.
        QCOMPARE(st.rebuilt, !reason.isEmpty());
        QCOMPARE(st.reconciles, int64_t(reconciles));
        if (edit == 7) {
            // A new mask starts white and every live mask tile is copied over it.
            QVERIFY(m.stack->layers[1]->mask);
            QCOMPARE(st.tilesCopied, int64_t(live->layers[1]->mask->tileCount()));
            QVERIFY(m.entries[1].maskStamps.size() == live->layers[1]->mask->tileCount());
            const TiledCanvas& mask = *m.stack->layers[1]->mask;
            // All 16 tiles exist in the mirror's mask, even where the live mask has none.
            QCOMPARE(mask.tileCount(), size_t((kSize / kTile) * (kSize / kTile)));
            // (250, 250) lies in tile (3,3), far from the painted pixels, so it shows the white
            // start.
            QCOMPARE(mask.pixelAt(250, 250).toRgba8(), 0xffffffffu);
        } else if (copied < 0) {
            QCOMPARE(st.tilesCopied, tileTotal(*target));
        } else {
            QCOMPARE(st.tilesCopied, int64_t(copied));
        }
        // After an added layer or a swap, the mirror must still contain the same layer object; the
        // delete row is exempt.
        if (edit <= 2)
            QVERIFY(m.stack->layers.end() !=
                        std::find(m.stack->layers.begin(), m.stack->layers.end(), kept) ||
                    edit == 2);
        // Layer properties have to arrive although no tile was copied.
        if (edit == 6) {
            QCOMPARE(m.stack->layers[1]->opacity, 0.25f);
            QVERIFY(m.stack->layers[1]->blendMode == BlendMode::Multiply);
        }
        QVERIFY(m.describes(*target));
        QCOMPARE(m.stack->count(), target->count());
        QCOMPARE(flat(*m.stack), flat(*target));
    }

    void unreconcilableAndClear() {
        auto live = makeStack(2);
        TimelapseMirror m;
        CloneStats st;
        // Before a first refresh there is nothing to match against, so reconcile must refuse.
        QVERIFY(!m.reconcile(*live, st));
        m.refresh(*live, st);
        // clear gives up only the mirror's share of the stack; another holder keeps it with both
        // layers.
        std::shared_ptr<LayerStack> held = m.stack; // a running frame job
        m.clear();
        QVERIFY(!m.stack);
        QVERIFY(m.entries.empty());
        QCOMPARE(held->count(), 2);
        QVERIFY(!m.describes(*live));
    }

    // After a random run of paint, layer edits and undo-like restores, the mirror flattens to
    // the same bytes as the live stack.
    void differential() {
        // A fixed seed repeats the same steps in each run, so a failure can be reproduced.
        QRandomGenerator rng(12345);
        auto live = makeStack(2);
        TimelapseMirror m;
        // Holding the LayerPtr keeps a layer alive after its removal from the stack, so a later
        // restore still has a valid target.
        std::vector<std::pair<LayerPtr, TiledCanvas::TileMap>> saved;
        for (int step = 0; step < 300; ++step) {
            const int op = int(rng.bounded(10));
            // The stack is never empty here, because case 4 leaves at least one layer; bounded
            // needs a range above zero.
            LayerPtr layer = live->layers[rng.bounded(int(live->layers.size()))];
            switch (op) {
            case 0:
            case 1:
            case 2:
                for (int k = 0; k < 20; ++k)
                    layer->pixels->setPixel(rng.bounded(kSize), rng.bounded(kSize),
                                            Colour{float(rng.generateDouble()), 0.3f, 0.6f, 1.0f});
                break;
            case 3:
                if (live->count() < 6)
                    live->insertLayer(rng.bounded(live->count() + 1), "n")
                        ->pixels->setPixel(rng.bounded(kSize), rng.bounded(kSize), Colour{0, 0, 1, 1});
                break;
            case 4:
                if (live->count() > 1)
                    live->removeAt(rng.bounded(live->count()));
                break;
            case 5:
                if (live->count() > 1)
                    std::swap(live->layers[0], live->layers[size_t(live->count() - 1)]);
                break;
            case 6:
                layer->opacity = float(rng.generateDouble());
                layer->visible = rng.bounded(4) != 0;
                break;
            case 7:
                if (layer->mask)
                    layer->dropMask();
                else {
                    layer->ensureMask();
                    layer->mask->fill(Colour{1, 1, 1, 1}, false);
                    layer->mask->setPixel(rng.bounded(kSize), rng.bounded(kSize), Colour{0, 0, 0, 1});
                }
                break;
            case 8: {
                // "undo": put back an earlier tile map of the same layer (the same tile objects).
                saved.emplace_back(layer, layer->pixels->tiles());
                break;
            }
            case 9:
                if (!saved.empty()) {
                    auto& [l, tiles] = saved[rng.bounded(int(saved.size()))];
                    l->pixels->restoreTiles(tiles, kSize, kSize);
                }
                break;
            }
            // Refreshing at every seventh step lets several kinds of edits pile up, which the
            // mirror must then take in at once.
            if (step % 7 == 0) {
                CloneStats st;
                m.refresh(*live, st);
                QCOMPARE(flat(*m.stack), flat(*live));
            }
        }
        // The last refresh in the loop is at step 294; this one covers steps 295 to 299.
        CloneStats st;
        m.refresh(*live, st);
        QCOMPARE(flat(*m.stack), flat(*live));
    }
};

QTEST_MAIN(TestTimelapseMirror)
#include "test_timelapse_mirror.moc"
