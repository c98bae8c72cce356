#pragma once

// A bare document for the layer commands: a host that records what the commands ask of the
// window, an undo window over the same document, stack dumps and pixel hashes.

#include "commands/layer_command_host.h"
#include "commands/layer_commands.h"
#include "commands/layer_props_snapshot.h"
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/history/history_entry.h"
#include "document/history/undo_controller.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/filter.h"
#include "filters/layer_filter_history.h"
#include "filters/layer_filter_stacks.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace vesk::test {

class RecordingLayerHost : public LayerCommandHost {
public:
    std::shared_ptr<Document> doc;
    std::vector<int> rows;
    bool stroking = false;
    bool liquify = false;
    bool hueSetting = false;
    QString ungroupKey; // empty: no key bound
    QStringList refusals;
    QStringList messages;
    LayerFilterStacks stacks;
    mutable std::weak_ptr<Document> watched_;
    int glWork = 0;

    // The document's change notices are counted from the first time a command asks for it.
    std::shared_ptr<Document> currentDocument() const override {
        if (doc && doc != watched_.lock()) {
            watched_ = doc;
            doc->addChangeListener([this](Document&, DocumentChanges changes) {
                ++notices;
                if (changes & DocumentChange::Selection)
                    ++selectionNotices;
            });
        }
        return doc;
    }
    std::vector<int> selectedLayerRows() const override { return rows; }
    bool refuseWhileStroking(const QString& refusal) override {
        if (stroking)
            refusals << refusal;
        return stroking;
    }
    void showStatus(const QString& text, int) override { messages << text; }
    QString withShortcutHint(const QString& text, const QString&) const override {
        return ungroupKey.isEmpty() ? text : text + QStringLiteral(" (") + ungroupKey + QStringLiteral(")");
    }
    bool newLayersHueBlending() const override { return hueSetting; }
    LayerFilterStacks* filterStacks() override { return &stacks; }
    void withGlContext(const std::function<void()>& work) override {
        ++glWork;
        work();
    }
    bool liquifyActive() const override { return liquify; }

    // --- Adjustment, filter, selection and last-stroke commands: the dialogs are scripts
    // (absent: the dialog is cancelled), every other call is counted or recorded.
    QStringList information; // "title | text"
    bool quickMask = false;
    mutable int notices = 0;
    mutable int selectionNotices = 0;
    int invalidateAlls = 0;
    std::vector<std::pair<int, std::vector<TileKey>>> invalidatedTiles;
    std::function<bool(Layer* layer, int mode, bool* addAsLayer)> adjustmentDialog;
    std::vector<int> adjustmentDialogModes;
    std::vector<AdjustmentType> quickMaskDialogs;
    std::function<FilterDialogOutcome(FilterDialogRequest& request)> filterDialog;
    std::shared_ptr<const Filter> lastFilterShown;
    std::function<bool(const std::function<void(int)>& preview, int& percent)> fadeDialog;

    void showInformation(const QString& title, const QString& text) override {
        information << title + QStringLiteral(" | ") + text;
    }
    bool quickMaskActive() const override { return quickMask; }
    void invalidateAll() override { ++invalidateAlls; }
    // As the window does, on a thread of its own: a pass that reached back into anything
    // thread-bound would show here.
    QStringList workerLabels;
    void runOnWorker(const QString& label, const std::function<void()>& work) override {
        workerLabels << label;
        std::thread worker(work);
        worker.join();
    }
    void invalidateTiles(int slot, const std::vector<TileKey>& keys) override {
        invalidatedTiles.emplace_back(slot, keys);
    }
    bool runAdjustmentDialog(Layer* layer, int mode, bool* addAsLayer) override {
        adjustmentDialogModes.push_back(mode);
        if (addAsLayer)
            *addAsLayer = false;
        return adjustmentDialog ? adjustmentDialog(layer, mode, addAsLayer) : false;
    }
    void runQuickMaskAdjustDialog(AdjustmentType type) override { quickMaskDialogs.push_back(type); }
    FilterDialogOutcome runFilterDialog(FilterDialogRequest request) override {
        if (filterDialog)
            return filterDialog(request);
        return LayerCommandHost::runFilterDialog(std::move(request));
    }
    void lastFilterChanged(const std::shared_ptr<const Filter>& filter) override { lastFilterShown = filter; }
    bool runFadeDialog(const std::function<void(int)>& preview, int& percent) override {
        return fadeDialog ? fadeDialog(preview, percent) : false;
    }
};

// Undo and redo of the steps the commands push, with the property and mask steps written
// back as the window does it.
class RecordingUndoWindow : public UndoWindow {
public:
    explicit RecordingUndoWindow(RecordingLayerHost& host) : host_(host) {}
    UndoDocument* currentDocument() override { return host_.doc ? &host_.doc->undoTarget() : nullptr; }
    void restoreLayerPropsStep(const std::shared_ptr<Layer>& layer, const LayerProperties& props) override {
        if (host_.doc && layer && host_.doc->layers->indexOf(layer.get()) >= 0)
            LayerPropsSnapshot(props).applyTo(*layer);
    }
    void restoreLayerMaskStep(const std::shared_ptr<Layer>& layer, const std::shared_ptr<TiledCanvas>& mask,
                              bool editMask) override {
        if (host_.doc && layer && host_.doc->layers->indexOf(layer.get()) >= 0)
            layer->restoreMask(mask, editMask);
    }

private:
    RecordingLayerHost& host_;
};

struct CommandBench {
    RecordingLayerHost host;
    LayerCommands commands{host};
    RecordingUndoWindow undoWindow{host};
    UndoController undo{undoWindow};

    CommandBench() { undo.setFilterStacks(std::make_unique<LayerFilterHistoryStacks>(host.stacks)); }
};

inline std::shared_ptr<Document> smallDocument(uint8_t format = 0) {
    auto doc = std::make_shared<Document>(64, 64, 16, format, CanvasShape::Rectangle);
    doc->layers->layers.clear();
    doc->layers->activeIndex = 0;
    doc->layers->nextLayerNumber = 0;
    doc->layers->nextGroupNumber = 0;
    return doc;
}

// A square of colour into a layer's pixels, through the canvas.
inline void paintRect(Layer& layer, int x, int y, int w, int h, Colour c) {
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
            layer.pixels->setPixel(xx, yy, c);
}

// Five painted layers "L0" to "L4", each its own colour and place, active 2.
inline std::shared_ptr<Document> fiveLayers() {
    auto doc = smallDocument();
    for (int i = 0; i < 5; ++i) {
        LayerPtr l = doc->layers->addLayer("L" + std::to_string(i));
        paintRect(*l, 4 + i * 9, 2 + i * 7, 17, 18,
                  Colour{0.2f * float(i), 1.0f - 0.2f * float(i), 0.5f, 0.6f + 0.1f * float(i)});
    }
    doc->layers->setActiveIndex(2);
    return doc;
}

// L0, </group>, L1, L2, [G], L3, with the folder at 4 and L1 active.
inline std::shared_ptr<Document> groupedLayers() {
    auto doc = smallDocument();
    LayerStack& s = *doc->layers;
    for (int i = 0; i < 4; ++i) {
        LayerPtr l = s.addLayer("L" + std::to_string(i));
        paintRect(*l, 3 + i * 11, 5 + i * 5, 14, 22, Colour{1.0f, 0.25f * float(i), 0.1f, 0.9f});
    }
    s.groupLayers(1, 2, "G");
    s.setActiveIndex(2);
    return doc;
}

// Bottom to top: "name(flags)" per layer and "@active".
inline QString dumpStack(const LayerStack& s) {
    QStringList parts;
    for (const LayerPtr& l : s.layers) {
        QString text = QString::fromStdString(l->name);
        if (l->isGroupFolder())
            text = QLatin1Char('[') + text + QLatin1Char(']');
        QStringList flags;
        if (!l->visible)
            flags << "hidden";
        if (l->locked)
            flags << "locked";
        if (l->alphaLock)
            flags << "alpha";
        if (l->clipped)
            flags << "clip";
        if (l->isGroupFolder() && !l->passThrough)
            flags << "iso";
        if (l->opacity != 1.0f)
            flags << QStringLiteral("o=%1").arg(double(l->opacity), 0, 'f', 2);
        if (l->blendMode != BlendMode::Normal)
            flags << QStringLiteral("mode=%1").arg(int(l->blendMode));
        if (l->hueBlend != 0.0f)
            flags << QStringLiteral("hue=%1").arg(double(l->hueBlend), 0, 'f', 2);
        if (l->mask)
            flags << (l->editMask ? "mask*" : "mask");
        if (!flags.isEmpty())
            text += QLatin1Char('(') + flags.join(QLatin1Char(',')) + QLatin1Char(')');
        parts << text;
    }
    return parts.join(QStringLiteral(" | ")) + QStringLiteral(" @%1").arg(s.activeIndex);
}

inline void hashBytes(uint64_t& h, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
}

// Every tile that holds a non-zero byte, by key, of every layer's pixels and mask.
inline uint64_t hashCanvas(uint64_t h, const TiledCanvas* canvas) {
    if (!canvas)
        return h;
    std::vector<TileKey> keys;
    for (const auto& [key, tile] : canvas->tiles())
        keys.push_back(key);
    std::sort(keys.begin(), keys.end(),
              [](TileKey a, TileKey b) { return a.ty != b.ty ? a.ty < b.ty : a.tx < b.tx; });
    for (const TileKey& key : keys) {
        const std::shared_ptr<Tile> tile = canvas->findTile(key.tx, key.ty);
        const uint8_t* p = tile->pixelsForRead();
        if (std::all_of(p, p + tile->byteSize(), [](uint8_t b) { return b == 0; }))
            continue;
        hashBytes(h, &key, sizeof key);
        hashBytes(h, p, size_t(tile->byteSize()));
    }
    return h;
}

// Order-independent: the sum of each layer's own hash, layers without content left out, so a
// reorder or an empty new layer keeps it and any change of a layer's pixels or mask moves it.
inline uint64_t hashPixels(const LayerStack& s) {
    const uint64_t basis = 1469598103934665603ull;
    uint64_t sum = 0;
    for (const LayerPtr& l : s.layers) {
        uint64_t h = hashCanvas(basis, l->pixels.get());
        hashBytes(h, "|", 1);
        h = hashCanvas(h, l->mask.get());
        uint64_t empty = basis;
        hashBytes(empty, "|", 1);
        if (h != empty)
            sum += h;
    }
    return sum;
}

inline QString lastLabel(const Document& doc) {
    const QStringList labels = doc.history->undoLabels();
    return labels.isEmpty() ? QString() : labels.last();
}

} // namespace vesk::test
