/*
 * Keeps a second layer stack in step with a live one while copying as few tile bytes as it can.
 * refresh drives it: if describes finds the same layers in the same order, syncTiles runs at once;
 * otherwise reconcile first rearranges the mirror's layers, and buildFull starts over when there
 * is no mirror, the geometry changed or tiles vanished. Entry i, mirror layer i and live layer i
 * must correspond whenever syncTiles runs, since it pairs them by index alone.
 */
#include "timelapse/timelapse_mirror.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace vesk {

namespace {

// Tiles are copied byte for byte under the same key, which needs one tile grid and one pixel
// format on both sides; a difference here leads to a rebuild.
bool sameGeometry(const LayerStack& a, const LayerStack& b) {
    return a.width == b.width && a.height == b.height && a.tileSize == b.tileSize &&
           a.tileFormat == b.tileFormat;
}

void copyProperties(const Layer& live, Layer& mirror) {
    mirror.opacity = std::clamp(live.opacity, 0.0f, 1.0f);
    mirror.blendMode = live.blendMode;
    mirror.hueBlend = std::clamp(live.hueBlend, 0.0f, 1.0f);
    mirror.blendIf = live.blendIf;
    mirror.visible = live.visible;
    mirror.clipped = live.clipped;
    mirror.kind = live.kind;
    mirror.passThrough = live.passThrough;
    mirror.adjustment = live.adjustment;
    mirror.fill = live.fill;
    if (live.mask && mirror.mask)
        mirror.maskEnabled = live.maskEnabled;
}

} // namespace

void TimelapseMirror::clear() {
    stack.reset();
    entries.clear();
}

bool TimelapseMirror::describes(const LayerStack& live) const {
    if (!stack || !sameGeometry(*stack, live) || entries.size() != live.layers.size())
        return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const MirrorEntry& e = entries[i];
        if (!e.layer)
            return false;
        // The weak pointer guards against a reused address: a new layer allocated where a deleted
        // one stood cannot pass for it, because the old entry no longer locks.
        const LayerPtr source = e.source.lock();
        if (!source || source != live.layers[i])
            return false;
        // syncTiles skips a mask that only one side has, so a mask gained or lost must be caught
        // here and left to reconcile.
        if (bool(source->mask) != bool(e.layer->mask))
            return false;
    }
    return true;
}

bool TimelapseMirror::reconcile(const LayerStack& live, CloneStats& stats) {
    if (!stack || !sameGeometry(*stack, live))
        return false;

    // Maps each source layer that is still alive to its old entry; emplace keeps the first index
    // if a source occurs twice.
    std::unordered_map<const Layer*, size_t> bySource;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (const LayerPtr source = entries[i].source.lock())
            bySource.emplace(source.get(), i);
    }

    std::vector<MirrorEntry> next(live.layers.size());
    for (size_t i = 0; i < live.layers.size(); ++i) {
        const LayerPtr& liveLayer = live.layers[i];
        auto it = bySource.find(liveLayer.get());
        if (it == bySource.end() || !entries[it->second].layer)
            continue;
        // With entries A, B and live layers A, C, B, the entries of A and B move over with their
        // stamps, so their unchanged tiles are not copied again; C's slot stays empty and is
        // filled below.
        MirrorEntry& old = entries[it->second];
        if (liveLayer->mask && !old.layer->mask) {
            old.layer->addWhiteMask();
            // Stamps of an earlier mask would make copyTiles take the new mask's tiles for
            // unchanged and leave them white.
            old.maskStamps.clear();
        } else if (!liveLayer->mask && old.layer->mask) {
            old.layer->dropMask();
            old.maskStamps.clear();
        }
        next[i] = std::move(old);
        bySource.erase(it); // a layer listed twice is reused once
    }

    // Reused layers survive this because next holds shared pointers to them; only their place in
    // the stack is given up.
    while (stack->count() > 0)
        stack->removeAt(0);

    for (size_t i = 0; i < next.size(); ++i) {
        MirrorEntry& e = next[i];
        if (e.layer) {
            stack->insertLayerPtr(int32_t(i), e.layer);
            stack->setActiveIndex(int32_t(i));
        } else {
            e.layer = stack->insertLayer(int32_t(i), std::string());
            e.pixelStamps.clear();
            e.maskStamps.clear();
        }
    }

    // Sources are set for reused and new entries alike, and new layers get the mask their live
    // layer has; the tile bytes follow in syncTiles.
    for (size_t i = 0; i < next.size(); ++i) {
        next[i].source = live.layers[i];
        if (live.layers[i]->mask && !next[i].layer->mask)
            next[i].layer->addWhiteMask();
    }
    entries = std::move(next);
    ++stats.reconciles;
    return true;
}

bool TimelapseMirror::syncTiles(const LayerStack& live, CloneStats& stats) {
    bool ok = true;
    // The loop ends at the first failure and leaves later layers as they were; refresh makes up
    // for that by rebuilding.
    for (size_t i = 0; i < live.layers.size() && i < entries.size() && ok; ++i) {
        const Layer& liveLayer = *live.layers[i];
        MirrorEntry& e = entries[i];
        if (!e.layer)
            return false;
        copyProperties(liveLayer, *e.layer);
        if (!copyTiles(*liveLayer.pixels, *e.layer->pixels, e.pixelStamps, stats))
            ok = false;
        else if (liveLayer.mask && e.layer->mask &&
                 !copyTiles(*liveLayer.mask, *e.layer->mask, e.maskStamps, stats))
            ok = false;
    }
    return ok;
}

void TimelapseMirror::buildFull(const LayerStack& live, CloneStats& stats) {
    clear();
    stack = std::make_shared<LayerStack>(live.width, live.height, live.tileSize, live.tileFormat);
    stack->setTilePaging(false);
    // A new stack may come with a first layer of its own; the mirror holds only copies.
    while (stack->count() > 0)
        stack->removeAt(0);
    entries.resize(live.layers.size());
    for (size_t i = 0; i < live.layers.size(); ++i) {
        const LayerPtr& liveLayer = live.layers[i];
        LayerPtr layer = stack->addLayer(liveLayer->name);
        if (liveLayer->mask)
            layer->addWhiteMask();
        entries[i].source = liveLayer;
        entries[i].layer = layer;
    }
    // The entries were cleared above and so hold no stamps, which makes this a copy of the live
    // tiles without regard to earlier updates.
    syncTiles(live, stats);
}

uint64_t TimelapseMirror::tileBytes(const LayerStack& live) {
    uint64_t total = 0;
    for (const LayerPtr& layer : live.layers) {
        const TiledCanvas* canvases[2] = {layer->pixels.get(), layer->mask.get()};
        for (const TiledCanvas* c : canvases) {
            if (c)
                total += uint64_t(c->tileCount()) * uint64_t(Tile::byteSizeFor(c->tileSize(), c->format()));
        }
    }
    return total;
}

bool TimelapseMirror::copyTiles(const TiledCanvas& live, TiledCanvas& mirror, TileStampMap& stamps,
                                CloneStats& stats) {
    // Stamps of tiles the live canvas no longer has must not linger: the count check below
    // reports the loss so that the caller rebuilds instead of keeping stale copies.
    size_t liveTiles = 0;
    for (const auto& [key, liveTile] : live.tiles()) {
        ++liveTiles;
        const TileStamp stamp{liveTile->serial(), liveTile->revision()};
        auto found = stamps.find(key);
        if (found != stamps.end() && found->second == stamp) {
            ++stats.tilesUnchanged;
            continue;
        }
        if (!liveTile->isResident())
            ++stats.tilesPagedIn;
        // tileAt may create the tile it is asked for; comparing the count before and after shows
        // whether it did.
        const size_t before = mirror.tileCount();
        std::shared_ptr<Tile> mirrorTile = mirror.tileAt(key.tx, key.ty);
        if (mirror.tileCount() != before) {
            ++stats.tilesCreated;
            mirror.trimChangeLog();
        }
        if (mirrorTile->byteSize() != liveTile->byteSize())
            continue;
        // Both gates stamp the tile's last use and page it in; the write gate also waits for
        // a running save's hand-off.
        const uint8_t* src = liveTile->pixelsForRead();
        uint8_t* dst = mirrorTile->pixelsForWrite();
        std::memcpy(dst, src, size_t(liveTile->byteSize()));
        mirrorTile->recordWrite();
        ++stats.tilesCopied;
        stats.bytesCopied += liveTile->byteSize();
        stamps[key] = stamp;
    }
    // Once the live tiles are stamped, any surplus stamp belongs to a tile that is gone: 10 live
    // tiles and 11 stamps give false, even if one tile was added as another vanished.
    return liveTiles == stamps.size();
}

void TimelapseMirror::refresh(const LayerStack& live, CloneStats& stats) {
    QString reason;
    if (stack) {
        // The order matters: reconcile takes the stack apart, so it runs only when describes says
        // no. With a stack present it fails only on geometry, hence the reason below.
        if (describes(live) || reconcile(live, stats)) {
            if (syncTiles(live, stats))
                return;
            reason = QStringLiteral("tiles gone");
        } else {
            reason = QStringLiteral("geometry");
        }
    } else {
        reason = QStringLiteral("first");
    }
    buildFull(live, stats);
    stats.rebuilt = true;
    stats.rebuildReason = reason;
}

} // namespace vesk
