/*
 * Tests filter stacks from single filters up to saved documents. Filters are made from the
 * registry and get stored values restored into them, then go into LayerFilterStacks, whose index,
 * null and ownership rules are checked; later tests write filter records to a file, read them back
 * and rebuild stacks from them. Call order matters there: the rebuild takes the document out of
 * the read result, so records that name layers by position are collected before it. The helpers
 * ahead of the test class turn stacks, parameters and records into plain values that can be
 * compared.
 */
#include "brush/texture_asset.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "filters/filter.h"
#include "filters/filter_texture_lookup.h"
#include "filters/layer_filter_stacks.h"
#include "io/wip_filter_stacks.h"
#include "io/wip_test_util.h"
#include "support/test_settings.h"

#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vesk;
using namespace vesk::test;

namespace {

std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

// Values go in through restoreParameters, so they meet the same label rules and clamps as a stored
// preset. No library is passed, so a texture path is kept without its pixels. An unknown id gives
// null, which LayerFilterStacks::add ignores, so a mistyped id shows up as an entry missing from
// the stack.
std::unique_ptr<Filter> makeFilter(const QString& id, std::vector<FilterPresetParam> params = {},
                                   std::string texturePath = {}) {
    for (const FilterEntry& entry : kernelFilterRegistry()) {
        if (entry.id == id) {
            std::unique_ptr<Filter> filter = entry.create();
            FilterPreset preset;
            preset.filterId = utf8(id);
            preset.params = std::move(params);
            preset.texturePath = std::move(texturePath);
            filter->restoreParameters(preset);
            return filter;
        }
    }
    return nullptr;
}

// A filter of a kind the registry lacks, as a newer program could have stored one; it counts
// its own destruction, to show who destroys a filter that was not taken.
class ForeignFilter final : public Filter {
public:
    // The counter belongs to the test and must outlive the filter; with null nothing is counted.
    explicit ForeignFilter(QString id, int* destroyed = nullptr)
        : id_(std::move(id)), destroyed_(destroyed) {}
    ~ForeignFilter() override {
        if (destroyed_)
            ++*destroyed_;
    }
    QString name() const override { return id_; }
    QString id() const override { return id_; }
    // The copy gets no counter, so destroying a clone doesn't raise the number a test reads.
    std::unique_ptr<Filter> clone() const override { return std::make_unique<ForeignFilter>(id_); }
    std::vector<FilterParam> parameters() const override { return {}; }
    void setParameter(int32_t, float) override {}
    void applyCpu(const QImage& source, QImage& destination) const override { destination = source.copy(); }

private:
    QString id_;
    int* destroyed_;
};

QStringList labelsOf(const Filter& filter) {
    QStringList labels;
    for (const FilterParam& p : filter.parameters())
        labels << p.label;
    return labels;
}

QList<float> valuesOf(const Filter& filter) {
    QList<float> values;
    for (const FilterParam& p : filter.parameters())
        values << p.value;
    return values;
}

// A stored filter record without its layer, comparable across two reads of two documents.
struct Record {
    // Position of the layer in its document, 0 being the bottom one; -1 stays if the record's
    // layer isn't found there. Two reads of a file make different layer objects, so pointers could
    // not be compared.
    int layerIndex = -1;
    std::string id;
    std::vector<std::pair<std::string, float>> parameters;
    std::string texturePath;
    bool followsCanvasRotation = true;
    bool enabled = true;
    // Compares member by member, floats exactly, so a value that changed slightly on its way
    // through a file makes two records differ.
    bool operator==(const Record&) const = default;
};

// Needs a read result that still owns its document, so it must run before
// rebuildLayerFilterStacks. The records keep the order they were read in, which also decides the
// order within a layer's stack.
std::vector<Record> recordsOf(const WipReadResult& read) {
    std::vector<Record> out;
    const auto& layers = read.document->layers->layers;
    for (const StoredLayerFilter& f : read.filters) {
        Record r;
        for (size_t i = 0; i < layers.size(); ++i)
            if (layers[i] == f.layer)
                r.layerIndex = int(i);
        r.id = f.id;
        for (const FilterPresetParam& p : f.parameters)
            r.parameters.emplace_back(p.label, p.value);
        r.texturePath = f.texturePath;
        r.followsCanvasRotation = f.followsCanvasRotation;
        r.enabled = f.enabled;
        out.push_back(std::move(r));
    }
    return out;
}

// Makes the failure text for QVERIFY2, one line for each record, starting for example with "layer
// 0 blur [Radius=180]".
QString describe(const std::vector<Record>& records) {
    QStringList lines;
    for (const Record& r : records) {
        QStringList params;
        for (const auto& [label, value] : r.parameters)
            params << QString("%1=%2").arg(QString::fromStdString(label)).arg(double(value));
        lines << QString("layer %1 %2 [%3] tex '%4' rot %5 %6")
                     .arg(r.layerIndex)
                     .arg(QString::fromStdString(r.id), params.join(", "),
                          QString::fromStdString(r.texturePath))
                     .arg(r.followsCanvasRotation)
                     .arg(r.enabled ? "on" : "off");
    }
    return lines.join("\n");
}

// The ids of a layer's stack in order, "-" marking a switched-off entry.
QStringList stackIds(const LayerFilterStacks& stacks, const Layer* layer) {
    // The count is 0 for null and for a layer without a stack, so both give an empty list. A blur
    // that is on and a median that is off read "blur", "-median".
    QStringList ids;
    for (int32_t i = 0; i < stacks.count(layer); ++i)
        ids << (stacks.isEnabled(layer, i) ? "" : "-") + stacks.filterAt(layer, i)->id();
    return ids;
}

// A new Document brings a layer of its own, so after the two added ones index 0 is the bottom
// layer, 1 is Middle and 2 is Top. Middle gets a pattern, which gives the file round trip some
// pixels to compare.
std::shared_ptr<Document> threeLayerDocument() {
    auto doc = std::make_shared<Document>(96, 80, 64, 0, CanvasShape::Rectangle);
    doc->layers->addLayer("Middle");
    doc->layers->addLayer("Top");
    paintPattern(*doc->layers->layerAt(1)->pixels, 3, 5, 40, 30, 7);
    return doc;
}

// A texture library as the filters see it: textures "on disk" are loaded on demand, and every
// load asked for is written down.
class FakeTextureLibrary final : public FilterTextureLookup {
public:
    // Without pixels the asset has an id and can be found, but no size or grey values are set on
    // it. Either way find doesn't see it until ensureLoadedById has been called with its id.
    void addOnDisk(const std::string& id, bool withPixels) {
        auto asset = std::make_shared<TextureAsset>();
        asset->id = id;
        if (withPixels) {
            asset->width = 2;
            asset->height = 2;
            asset->greyPixels = {0, 255, 255, 0};
        }
        onDisk_[id] = asset;
    }
    void ensureLoadedById(const std::string& id) override {
        // Noted before the lookup, so ids that the library lacks and repeated requests are counted
        // as well.
        loads << QString::fromStdString(id);
        auto it = onDisk_.find(id);
        if (it != onDisk_.end())
            loaded_[id] = it->second;
    }
    std::shared_ptr<const TextureAsset> find(const std::string& id) const override {
        // Looks among the loaded textures, so a filter that skipped ensureLoadedById would get
        // null even for a texture that is on disk.
        auto it = loaded_.find(id);
        return it == loaded_.end() ? nullptr : it->second;
    }
    // Answers for an unknown id too. A filter that took this path without having found the texture
    // would lose its stored one, which restoreLooksTheTextureUp checks.
    std::string pathFor(const std::string& id) const override { return "/library/" + id + ".png"; }
    QStringList loads;

private:
    std::map<std::string, std::shared_ptr<const TextureAsset>> onDisk_;
    std::map<std::string, std::shared_ptr<const TextureAsset>> loaded_;
};

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, which QtTest then
// runs once for each row.
class TestFilterStacks : public QObject {
    Q_OBJECT

private slots:
    void registryOrderAndKinds() {
        const std::vector<FilterEntry> registry = kernelFilterRegistry();
        const QStringList names{"Gaussian Blur", "Sharpen", "Sobel Edges",   "High Pass",
                                "Mosaic",        "Median",  "Textured Blur", "Limited Palette"};
        const QStringList ids{"blur",   "sharpen", "sobel",   "highpass",
                              "mosaic", "median",  "texblur", "limitedpal"};
        QCOMPARE(int(registry.size()), 8);
        // Names and ids are matched by position, so moving an entry fails here just as renaming it
        // does. A created filter must also report the id of its entry, because stored records find
        // their filter by id.
        for (size_t i = 0; i < registry.size(); ++i) {
            QCOMPARE(registry[i].name, names[int(i)]);
            QCOMPARE(registry[i].id, ids[int(i)]);
            std::unique_ptr<Filter> filter = registry[i].create();
            QVERIFY(filter);
            QCOMPARE(filter->id(), ids[int(i)]);
            // The last entry is listed as "Limited Palette" while its filter calls itself "Limited
            // Palette (Grub)"; for the other seven both names agree.
            QCOMPARE(filter->name(), i == 7 ? QString("Limited Palette (Grub)") : names[int(i)]);
            QVERIFY(filter->followsCanvasRotation());
            QVERIFY(filter->texturePath().empty());
        }
        // Each call and each factory call makes new objects.
        const std::vector<FilterEntry> again = kernelFilterRegistry();
        std::unique_ptr<Filter> a = registry[5].create();
        std::unique_ptr<Filter> b = again[5].create();
        // One median goes to radius 4 and the other must stay at its default of 2, which would
        // fail if the two registries handed out a shared object.
        a->restoreParameters(FilterPreset{"p", "median", {{"Radius", 4.0f}}, {}, false, {}});
        QCOMPARE(a->parameters()[0].value, 4.0f);
        QCOMPARE(b->parameters()[0].value, 2.0f);
    }

    // Stored values find their parameter by index and label, then by label, then by index;
    // the rest are dropped. Each goes through setParameter, so the filter's clamps apply.
    void restoreRule_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<float>>("values");
        QTest::addColumn<QList<float>>("expected");
        QTest::newRow("radius 180 within the wider clamp")
            << "blur" << QStringList{"Radius"} << QList<float>{180} << QList<float>{180};
        // 300 is cut to the upper bound of 250, while the 180 of the row above passes unchanged.
        QTest::newRow("radius 300 clamped")
            << "blur" << QStringList{"Radius"} << QList<float>{300} << QList<float>{250};
        QTest::newRow("same index and label") << "median" << QStringList{"Radius", "Roundness", "Threshold"}
                                              << QList<float>{4, 0.25f, 9} << QList<float>{4, 0.25f, 9};
        // Threshold is stored at index 0, where the median has Radius, so 30 goes by label to
        // index 2, and 5 goes to index 0 in the same way. Roundness isn't stored and keeps its
        // default of 1.
        QTest::newRow("labels in another order") << "median" << QStringList{"Threshold", "Radius"}
                                                 << QList<float>{30, 5} << QList<float>{5, 1, 30};
        // The first "Roundness" sits at index 0 and is placed by label, the second matches index
        // and label at 1. Both reach the same parameter, so 0.75 overwrites 0.5.
        QTest::newRow("a repeated label lands on its parameter twice")
            << "median" << QStringList{"Roundness", "Roundness"} << QList<float>{0.5f, 0.75f}
            << QList<float>{2, 0.75f, 0};
        QTest::newRow("no label matches: by position")
            << "sharpen" << QStringList{"Stärke", "Größe"} << QList<float>{2, 3} << QList<float>{2, 3};
        // Sobel has one parameter. "Extra" and "More" match no label, and their indexes 1 and 2
        // lie past its list, so neither has a place to go.
        QTest::newRow("surplus without a match dropped") << "sobel" << QStringList{"Amount", "Extra", "More"}
                                                         << QList<float>{0.5f, 9, 9} << QList<float>{0.5f};
        // "Other" matches no label and falls to index 0, setting Amount to 0.2; "Amount" at index
        // 1 is then found by label and sets it to 0.7.
        QTest::newRow("surplus with a match kept")
            << "sobel" << QStringList{"Other", "Amount"} << QList<float>{0.2f, 0.7f} << QList<float>{0.7f};
        // The stored indexes 0 and 1 belong to other parameters, so both values go by label, to
        // indexes 2 and 3. Bits R takes whole numbers, so 5.4 ends as 5; the other five stay at
        // their defaults.
        QTest::newRow("mode and bits by label")
            << "limitedpal" << QStringList{"Mode", "Bits R"} << QList<float>{0, 5.4f}
            << QList<float>{0, 0.95f, 0, 5, 6, 6, 1};
        // NaN has no place in a range, so Cell Size goes to its default of 16, and the 7 stored
        // after it is still applied.
        QTest::newRow("NaN stores the default") << "mosaic" << QStringList{"Cell Size", "Offset X"}
                                                << QList<float>{std::nanf(""), 7} << QList<float>{16, 7, 0};
    }

    void restoreRule() {
        QFETCH(QString, id);
        QFETCH(QStringList, labels);
        QFETCH(QList<float>, values);
        std::vector<FilterPresetParam> params;
        // Labels and values are parallel lists, so a row needs at least as many values as labels.
        for (int i = 0; i < labels.size(); ++i)
            params.push_back(FilterPresetParam{utf8(labels[i]), values[i]});
        std::unique_ptr<Filter> filter = makeFilter(id, params);
        QVERIFY(filter);
        QTEST(valuesOf(*filter), "expected");
    }

    // A textured blur keeps its stored texture path (without pixels, so it blurs plainly); the
    // filters without a texture ignore one.
    void restoreKeepsTexturePath() {
        std::unique_ptr<Filter> textured = makeFilter("texblur", {{"Radius", 6.0f}}, "tex/paper.vtex");
        QCOMPARE(textured->texturePath(), std::string("tex/paper.vtex"));
        QVERIFY(!textured->texture());
        // A clone has to carry the path as well, even though no texture is attached.
        std::unique_ptr<Filter> copy = textured->clone();
        QCOMPARE(copy->texturePath(), std::string("tex/paper.vtex"));
        QCOMPARE(labelsOf(*copy).first(), QString("Radius"));
        QVERIFY(makeFilter("blur", {}, "tex/paper.vtex")->texturePath().empty());
    }

    // One stack [blur on, median off, sobel on] and one call of each indexed operation.
    void indexRules_data() {
        // An index outside the stack reads as not enabled, so those rows have false there although
        // no entry exists to be off.
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("afterRemove");
        const QStringList all{"blur", "-median", "sobel"};
        QTest::newRow("first") << 0 << true << true << QStringList{"-median", "sobel"};
        QTest::newRow("middle, off") << 1 << true << false << QStringList{"blur", "sobel"};
        QTest::newRow("last") << 2 << true << true << QStringList{"blur", "-median"};
        // Outside indexes are ignored and not clamped: a remove at 3 in a stack of three must
        // leave the last entry alone. insertAt is different, as it clamps.
        QTest::newRow("-1") << -1 << false << false << all;
        QTest::newRow("count") << 3 << false << false << all;
        QTest::newRow("5 of 3") << 5 << false << false << all;
        QTest::newRow("INT_MIN") << INT_MIN << false << false << all;
        QTest::newRow("INT_MAX") << INT_MAX << false << false << all;
    }

    void indexRules() {
        QFETCH(int, index);
        QFETCH(bool, inside);
        QFETCH(bool, enabled);
        QFETCH(QStringList, afterRemove);
        Layer layer("L", 64, 64, 64, 0);
        LayerFilterStacks stacks;
        stacks.add(&layer, makeFilter("blur"));
        stacks.add(&layer, makeFilter("median"));
        stacks.add(&layer, makeFilter("sobel"));
        stacks.setEnabled(&layer, 1, false);
        const QStringList before = stackIds(stacks, &layer);
        QCOMPARE(before, (QStringList{"blur", "-median", "sobel"}));

        QCOMPARE(stacks.isEnabled(&layer, index), enabled);
        QCOMPARE(stacks.filterAt(&layer, index) != nullptr, inside);
        QCOMPARE(std::as_const(stacks).filterAt(&layer, index) != nullptr, inside);

        // Switches the entry over and back, so the stack must read as before afterwards. For index
        // 1, which is off, that means on and then off again; outside the stack neither call may
        // change an entry.
        stacks.setEnabled(&layer, index, !enabled);
        QCOMPARE(stacks.isEnabled(&layer, index), inside ? !enabled : false);
        stacks.setEnabled(&layer, index, enabled);
        QCOMPARE(stackIds(stacks, &layer), before);

        stacks.remove(&layer, index);
        QCOMPARE(stackIds(stacks, &layer), afterRemove);
        // The total is 2 after a remove inside the stack and stays 3 after one outside it.
        QCOMPARE(stacks.totalFilterCount(), int(afterRemove.size()));
    }

    void layerWithoutStack() {
        Layer layer("L", 64, 64, 64, 0);
        Layer other("O", 64, 64, 64, 0);
        LayerFilterStacks stacks;
        stacks.add(&other, makeFilter("blur"));
        // The same calls are made for a layer that was never added and for null; the stack of the
        // other layer must come through them unchanged.
        for (const Layer* l : {static_cast<const Layer*>(&layer), static_cast<const Layer*>(nullptr)}) {
            QCOMPARE(stacks.count(l), 0);
            QVERIFY(!stacks.isEnabled(l, 0));
            QVERIFY(!stacks.filterAt(l, 0));
            stacks.setEnabled(l, 0, true);
            stacks.remove(l, 0);
            QVERIFY(!stacks.stackOf(l)); // the lookups made no entry
        }
        QCOMPARE(stackIds(stacks, &other), QStringList{"blur"});
    }

    void addRefusesNullAndDestroysTheFilter() {
        Layer layer("L", 64, 64, 64, 0);
        LayerFilterStacks stacks;
        int destroyed = 0;
        // The stack takes the filter over even when it refuses the layer, so the filter is
        // destroyed with the call and doesn't go back to the caller.
        stacks.add(nullptr, std::make_unique<ForeignFilter>("blur", &destroyed));
        QCOMPARE(destroyed, 1);
        // A null filter must not leave an empty stack behind for the layer.
        stacks.add(&layer, nullptr);
        QVERIFY(!stacks.stackOf(&layer));
        QCOMPARE(stacks.totalFilterCount(), 0);

        stacks.add(&layer, std::make_unique<ForeignFilter>("blur", &destroyed));
        QCOMPARE(stacks.count(&layer), 1);
        QVERIFY(stacks.isEnabled(&layer, 0));
        stacks.remove(&layer, 0);
        QCOMPARE(destroyed, 2);
        // Removing the last entry leaves an empty stack in the map.
        QVERIFY(stacks.stackOf(&layer));
        QVERIFY(stacks.stackOf(&layer)->empty());
        // Unlike remove, erase takes the layer's whole entry out of the map, so stackOf gives null
        // again.
        stacks.erase(&layer);
        QVERIFY(!stacks.stackOf(&layer));
    }

    // [blur on, median off] and sobel inserted at the index: clamped into 0..count, enabled.
    void insertAt_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("front") << 0 << QStringList{"sobel", "blur", "-median"};
        QTest::newRow("middle") << 1 << QStringList{"blur", "sobel", "-median"};
        QTest::newRow("count") << 2 << QStringList{"blur", "-median", "sobel"};
        QTest::newRow("beyond the size") << 7 << QStringList{"blur", "-median", "sobel"};
        QTest::newRow("INT_MAX") << INT_MAX << QStringList{"blur", "-median", "sobel"};
        // Negative indexes go to the front and those past the end to the back: -2 acts as 0 and 7
        // as 2.
        QTest::newRow("negative") << -2 << QStringList{"sobel", "blur", "-median"};
        QTest::newRow("INT_MIN") << INT_MIN << QStringList{"sobel", "blur", "-median"};
    }

    void insertAt() {
        QFETCH(int, index);
        QFETCH(QStringList, after);
        Layer layer("L", 64, 64, 64, 0);
        LayerFilterStacks stacks;
        stacks.add(&layer, makeFilter("blur"));
        stacks.add(&layer, makeFilter("median"));
        stacks.setEnabled(&layer, 1, false);
        // The off flag has to move with its filter: inserting at 0 pushes the median from 1 to 2,
        // and it must still be the one that is off.
        stacks.insertAt(&layer, index, makeFilter("sobel"));
        QCOMPARE(stackIds(stacks, &layer), after);
    }

    void insertAtWithoutLayerOrFilter() {
        Layer layer("L", 64, 64, 64, 0);
        LayerFilterStacks stacks;
        int destroyed = 0;
        stacks.insertAt(nullptr, 0, std::make_unique<ForeignFilter>("blur", &destroyed));
        QCOMPARE(destroyed, 1);
        stacks.insertAt(&layer, 0, nullptr);
        QVERIFY(!stacks.stackOf(&layer));
        // A layer without a stack gets one.
        stacks.insertAt(&layer, 3, makeFilter("mosaic"));
        // Index 3 is clamped to 0, the one position a new, empty stack has.
        QCOMPARE(stackIds(stacks, &layer), QStringList{"mosaic"});
        Layer fresh("F", 64, 64, 64, 0);
        std::vector<LayerFilterEntry> entries;
        entries.push_back({makeFilter("sharpen"), false});
        // The flag given in the entry is kept, whereas add and insertAt start a filter switched
        // on.
        stacks.setStack(&fresh, std::move(entries));
        QCOMPARE(stackIds(stacks, &fresh), QStringList{"-sharpen"});
    }

    void setStackReplacesAndKeepsLayersApart() {
        Layer a("A", 64, 64, 64, 0);
        Layer b("B", 64, 64, 64, 0);
        LayerFilterStacks stacks;
        stacks.add(&a, makeFilter("blur"));
        stacks.add(&b, makeFilter("mosaic"));

        std::vector<LayerFilterEntry> entries;
        entries.push_back({makeFilter("sharpen"), false});
        // An entry without a filter is left out, so three entries make a stack of two and the old
        // blur is gone. With the mosaic on the other layer the total is 3.
        entries.push_back({nullptr, true});
        entries.push_back({makeFilter("highpass"), true});
        stacks.setStack(&a, std::move(entries));
        QCOMPARE(stackIds(stacks, &a), (QStringList{"-sharpen", "highpass"}));
        QCOMPARE(stackIds(stacks, &b), QStringList{"mosaic"});
        QCOMPARE(stacks.totalFilterCount(), 3);

        int destroyed = 0;
        std::vector<LayerFilterEntry> orphan;
        orphan.push_back({std::make_unique<ForeignFilter>("blur", &destroyed), true});
        // Without a layer the entries have nowhere to go, and the filters in them are destroyed
        // with the call.
        stacks.setStack(nullptr, std::move(orphan));
        QCOMPARE(destroyed, 1);

        // Setting an empty list clears the stack but keeps the layer's place in the map, as
        // removing the last entry does.
        stacks.setStack(&b, {});
        QVERIFY(stacks.stackOf(&b));
        QCOMPARE(stacks.count(&b), 0);
        QCOMPARE(stacks.totalFilterCount(), 2);
    }

    void rebuildWithoutDocument() {
        LayerFilterStacks stacks;
        Layer stale("S", 64, 64, 64, 0);
        stacks.add(&stale, makeFilter("blur"));
        WipReadResult failed;
        failed.filters.push_back(StoredLayerFilter{nullptr, "blur", {}, {}, true, true});
        // A result without a document gives null and changes nothing: the stack that was there
        // before stays, and the record is not used.
        QVERIFY(!rebuildLayerFilterStacks(failed, &stacks));
        QCOMPARE(stacks.totalFilterCount(), 1);
    }

    // Records straight into the rebuild: file order, enabled flags, unknown ids, lost layers.
    void rebuildFromRecords() {
        ScopedSettingsStore settings;
        auto doc = threeLayerDocument();
        const LayerPtr bottom = doc->layers->layerAt(0);
        const LayerPtr top = doc->layers->layerAt(2);
        // Switched off here so that the check further down shows the rebuild turning paging on.
        doc->layers->setTilePaging(false);

        LayerFilterStacks stacks;
        // A stack left under the address of one of the new layers is dropped.
        stacks.add(top.get(), makeFilter("sobel"));
        Layer elsewhere("E", 64, 64, 64, 0);
        // This layer isn't part of the new document, so its stack must survive the rebuild.
        stacks.add(&elsewhere, makeFilter("median"));

        WipReadResult result;
        result.document = doc;
        // The last two flags are canvas rotation and then enabled, so the median is off and the
        // mosaic doesn't follow the canvas. Four of the seven records are dropped: the unknown
        // "swirl", the one without a layer, the one with an empty id, and "BLUR", because ids are
        // matched by case.
        result.filters = {
            StoredLayerFilter{top, "median", {{"Radius", 3.0f}, {"Roundness", 0.5f}}, "", true, false},
            StoredLayerFilter{bottom, "swirl", {{"Angle", 90.0f}}, "", true, true},
            StoredLayerFilter{nullptr, "blur", {{"Radius", 1.0f}}, "", true, true},
            StoredLayerFilter{top, "mosaic", {{"Cell Size", 24.0f}}, "", false, true},
            StoredLayerFilter{bottom, "", {}, "", true, true},
            StoredLayerFilter{bottom, "texblur", {{"Radius", 8.0f}}, "textures/grain.vtex", true, true},
            StoredLayerFilter{bottom, "BLUR", {}, "", true, true},
        };
        const std::shared_ptr<Document> out = rebuildLayerFilterStacks(result, &stacks);
        QCOMPARE(out.get(), doc.get());
        // The rebuild moves the document into its return value, so the read result no longer holds
        // it.
        QVERIFY(!result.document);
        QVERIFY(out->layers->tilePaging);
        for (const LayerPtr& layer : out->layers->layers)
            QVERIFY(layer->pageable);

        // Records of the two layers are mixed in the list, and each layer still gets its own in
        // the order they came.
        QCOMPARE(stackIds(stacks, top.get()), (QStringList{"-median", "mosaic"}));
        QCOMPARE(stackIds(stacks, bottom.get()), QStringList{"texblur"});
        QCOMPARE(stacks.count(doc->layers->layerAt(1).get()), 0);
        QCOMPARE(stackIds(stacks, &elsewhere), QStringList{"median"});
        // Two on the top layer, one on the bottom layer, and the median on the layer outside the
        // document.
        QCOMPARE(stacks.totalFilterCount(), 4);

        const Filter* median = stacks.filterAt(top.get(), 0);
        QCOMPARE(median->name(), QString("Median"));
        // Threshold was not among the stored values, so it stays at its default of 0.
        QCOMPARE(valuesOf(*median), (QList<float>{3.0f, 0.5f, 0.0f}));
        QCOMPARE(stacks.filterAt(top.get(), 1)->parameters()[0].value, 24.0f);
        QVERIFY(median->followsCanvasRotation());
        QVERIFY(!stacks.filterAt(top.get(), 1)->followsCanvasRotation());
        QCOMPARE(stacks.filterAt(bottom.get(), 0)->texturePath(), std::string("textures/grain.vtex"));
    }

    void rebuildWithoutStacksStillPages() {
        ScopedSettingsStore settings;
        QTemporaryDir dir;
        const std::string path = utf8(dir.filePath("plain.wip"));
        auto doc = threeLayerDocument();
        // Returns an entry whatever layer it is asked about, so three layers make the three
        // records counted below.
        const WipFilterProvider one = [](const Layer&) {
            return std::vector<WipFilterEntry>{
                WipFilterEntry{true, true, "blur", {{"Radius", 2.0f}}, "", true}};
        };
        QVERIFY(DocumentIO::saveWip(*doc, path, &one));
        WipReadResult read = DocumentIO::readWip(path);
        QVERIFY(read.document);
        // Reading alone leaves paging off; it is the rebuild that turns it on.
        QVERIFY(!read.document->layers->tilePaging);
        QCOMPARE(int(read.filters.size()), 3);
        // Null stacks mean that the filter records are not wanted. The document still has to come
        // back with paging on and its layers pageable.
        const std::shared_ptr<Document> out = rebuildLayerFilterStacks(read, nullptr);
        QVERIFY(out);
        QVERIFY(out->layers->tilePaging);
        for (const LayerPtr& layer : out->layers->layers)
            QVERIFY(layer->pageable);
    }

    void textureIdOfPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("id");
        QTest::newRow("folder and extension") << "textures/paper grain.vtex"
                                              << "paper grain";
        // The cut is at the last dot, so "grain.v2.png" gives "grain.v2" and dots within the id
        // survive.
        QTest::newRow("only the last extension") << "/a/b/grain.v2.png"
                                                 << "grain.v2";
        // A backslash counts as a separator too, so a path written on Windows gives the same id
        // elsewhere.
        QTest::newRow("backslashes") << "C:\\Textures\\canvas.png"
                                     << "canvas";
        QTest::newRow("bare name") << "linen"
                                   << "linen";
    }

    void textureIdOfPath() {
        QFETCH(QString, path);
        QTEST(QString::fromStdString(Filter::textureIdOfPath(utf8(path))), "id");
    }

    // The texture step: the library's texture (loaded on demand) with its current path; a
    // texture the library lacks, or holds without pixels, leaves the filter without one.
    void restoreLooksTheTextureUp_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("found");
        QTest::newRow("in the library") << "grain" << true;
        QTest::newRow("gone from the library") << "lost" << false;
        QTest::newRow("without pixels") << "empty" << false;
    }

    void restoreLooksTheTextureUp() {
        QFETCH(QString, id);
        QFETCH(bool, found);
        FakeTextureLibrary library;
        library.addOnDisk("grain", true);
        library.addOnDisk("empty", false);
        // The stored folder and extension differ from what the library answers, so the path
        // checked below shows which of the two the filter kept.
        const std::string stored = "old/folder/" + utf8(id) + ".vtex";
        std::unique_ptr<Filter> filter = makeFilter("texblur");
        filter->restoreParameters(FilterPreset{"p", "texblur", {{"Radius", 5.0f}}, stored, false, {}},
                                  &library);
        // The id comes from the stored path and is asked for once, whether or not the library has
        // it.
        QCOMPARE(library.loads, QStringList{id});
        QCOMPARE(filter->parameters()[0].value, 5.0f);
        QCOMPARE(filter->texture() != nullptr, found);
        // Once the texture is found, its path becomes "/library/grain.png". Otherwise the stored
        // path stays, so that saving the document again doesn't lose the reference.
        QCOMPARE(filter->texturePath(), found ? "/library/" + utf8(id) + ".png" : stored);
        if (found)
            QCOMPARE(filter->texture().get(), library.find("grain").get());
        // A filter without a texture never asks the library.
        std::unique_ptr<Filter> blur = makeFilter("blur");
        // The stored path is passed to the blur as well, yet the number of requests must stay at
        // one.
        blur->restoreParameters(FilterPreset{"p", "blur", {}, stored, false, {}}, &library);
        QCOMPARE(library.loads.size(), 1);
    }

    // Records written into a real file by hand, as another version could have stored them,
    // then opened and rebuilt with a texture library.
    void storedRecordsThroughAFile() {
        ScopedSettingsStore settings;
        QTemporaryDir dir;
        const std::string path = utf8(dir.filePath("records.wip"));
        auto doc = threeLayerDocument();
        const Layer* middle = doc->layers->layerAt(1).get();
        const WipFilterProvider provider = [middle](const Layer& layer) {
            // In these entries the second flag means enabled and the last one canvas rotation, so
            // the sobel is off and the first textured blur doesn't follow the canvas.
            std::vector<WipFilterEntry> out;
            if (&layer != middle)
                return out;
            // Labels of another language: by position.
            out.push_back(
                WipFilterEntry{true, true, "sharpen", {{"Stärke", 2.5f}, {"Größe", 4.0f}}, "", true});
            // A surplus value whose label matches nothing.
            out.push_back(WipFilterEntry{true, false, "sobel", {{"Amount", 0.4f}, {"Glow", 9.0f}}, "", true});
            out.push_back(WipFilterEntry{true, true, "warp", {{"Amount", 1.0f}}, "", true});
            out.push_back(WipFilterEntry{true, true, "texblur", {{"Radius", 7.0f}}, "tex/gone.vtex", false});
            out.push_back(WipFilterEntry{true, true, "texblur", {{"Radius", 3.0f}}, "tex/grain.vtex", true});
            return out;
        };
        QVERIFY(DocumentIO::saveWip(*doc, path, &provider));

        WipReadResult read = DocumentIO::openWip(path);
        QVERIFY(read.document);
        // All five records come back, "warp" included: saving and reading don't check ids against
        // the registry, the rebuild does.
        QCOMPARE(int(read.filters.size()), 5);
        QCOMPARE(read.filters[0].parameters[1].label, std::string("Größe"));
        FakeTextureLibrary library;
        library.addOnDisk("grain", true);
        LayerFilterStacks stacks;
        const std::shared_ptr<Document> opened = rebuildLayerFilterStacks(read, &stacks, &library);
        QVERIFY(opened);
        QVERIFY(opened->layers->tilePaging);
        const Layer* layer = opened->layers->layerAt(1).get();
        // "warp" is left out, so the records after it move up by one and the textured blurs sit at
        // 2 and 3.
        QCOMPARE(stackIds(stacks, layer), (QStringList{"sharpen", "-sobel", "texblur", "texblur"}));
        QCOMPARE(valuesOf(*stacks.filterAt(layer, 0)), (QList<float>{2.5f, 4.0f}));
        // "Glow" has index 1, past sobel's single parameter, and is dropped.
        QCOMPARE(valuesOf(*stacks.filterAt(layer, 1)), QList<float>{0.4f});
        // Two requests in stack order: the sharpen and the sobel never ask the library.
        QCOMPARE(library.loads, (QStringList{"gone", "grain"}));

        const Filter* gone = stacks.filterAt(layer, 2);
        QVERIFY(!gone->texture());
        QCOMPARE(gone->texturePath(), std::string("tex/gone.vtex"));
        QVERIFY(!gone->followsCanvasRotation());
        QCOMPARE(gone->parameters()[0].value, 7.0f);
        const Filter* grain = stacks.filterAt(layer, 3);
        QVERIFY(grain->texture());
        QCOMPARE(grain->texturePath(), std::string("/library/grain.png"));

        // Without a texture the textured blur is the Gaussian of its radius.
        QImage source(24, 20, QImage::Format_RGBA8888);
        // Opaque pixels whose red changes along x, green along y and blue with both, so a blur
        // that differed in either direction would give another image.
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, (x * y) % 256, 255));
        QImage viaTextured(source.size(), QImage::Format_RGBA8888);
        QImage viaBlur(source.size(), QImage::Format_RGBA8888);
        // The lost texture leaves radius 7 as the one setting that counts, so the output must
        // equal a plain blur of radius 7 to the pixel.
        gone->applyCpu(source, viaTextured);
        makeFilter("blur", {{"Radius", 7.0f}})->applyCpu(source, viaBlur);
        QCOMPARE(viaTextured, viaBlur);

        // An index past a stack of two changes nothing.
        const Layer* other = opened->layers->layerAt(0).get();
        stacks.add(other, makeFilter("blur"));
        stacks.add(other, makeFilter("median"));
        stacks.remove(other, 5);
        QCOMPARE(stackIds(stacks, other), (QStringList{"blur", "median"}));
    }

    // Save through the provider, open, rebuild into fresh stacks, save again, read again:
    // the records come back the same, less the one whose kind is unknown.
    void fileRoundTrip_data() {
        QTest::addColumn<bool>("viaOpen");
        // Both ways of reading must give the same records and the same rebuilt stacks.
        QTest::newRow("openWip") << true;
        QTest::newRow("readWip") << false;
    }

    void fileRoundTrip() {
        QFETCH(bool, viaOpen);
        ScopedSettingsStore settings;
        QTemporaryDir dir;
        const std::string first = utf8(dir.filePath("first.wip"));
        const std::string second = utf8(dir.filePath("second.wip"));

        auto doc = threeLayerDocument();
        const Layer* bottom = doc->layers->layerAt(0).get();
        const Layer* top = doc->layers->layerAt(2).get();
        LayerFilterStacks stacks;
        stacks.add(bottom, makeFilter("blur", {{"Radius", 180.0f}}));
        stacks.add(bottom, std::make_unique<ForeignFilter>("swirl")); // a kind this program lacks
        stacks.add(bottom,
                   makeFilter("texblur", {{"Radius", 6.0f}, {"Texture Scale", 1.5f}, {"Körnung", 0.25f}},
                              "textures/paper grain.vtex"));
        // Index 2, because the foreign filter sits between the blur and the textured blur.
        stacks.filterAt(bottom, 2)->setFollowsCanvasRotation(false);
        stacks.add(top, makeFilter("median", {{"Radius", 2.0f}, {"Roundness", 1.0f}, {"Threshold", 24.0f}}));
        stacks.add(top, makeFilter("limitedpal", {{"Mode", 0.0f}, {"Bits R", 5.0f}}));
        stacks.setEnabled(top, 1, false);

        const WipFilterProvider provider = wipFilterProvider(stacks);
        QVERIFY(DocumentIO::saveWip(*doc, first, &provider));

        WipReadResult read = viaOpen ? DocumentIO::openWip(first) : DocumentIO::readWip(first);
        QVERIFY(read.document);
        // Collected now, since the rebuild below takes the document that the layer positions are
        // looked up in.
        const std::vector<Record> stored = recordsOf(read);
        // Every filter writes its whole parameter list; "Körnung" matched no label and went to
        // its own index (Rotation).
        const std::vector<Record> expected{
            {0, "blur", {{"Radius", 180.0f}}, "", true, true},
            {0, "swirl", {}, "", true, true},
            {0,
             "texblur",
             {{"Radius", 6.0f},
              {"Texture Scale", 1.5f},
              {"Rotation", 0.25f},
              {"Offset X", 0.0f},
              {"Offset Y", 0.0f},
              {"Brightness", 0.0f},
              {"Contrast", 0.0f}},
             "textures/paper grain.vtex",
             false,
             true},
            {2, "median", {{"Radius", 2.0f}, {"Roundness", 1.0f}, {"Threshold", 24.0f}}, "", true, true},
            {2,
             "limitedpal",
             {{"Match", 0.0f},
              {"Brightness curve", 0.95f},
              {"Mode", 0.0f},
              {"Bits R", 5.0f},
              {"Bits G", 6.0f},
              {"Bits B", 6.0f},
              {"Levels", 1.0f}},
             "",
             true,
             false},
        };
        QVERIFY2(stored == expected, qPrintable(describe(stored)));

        // Empty stacks, so that what is found in them can only have come from the file.
        LayerFilterStacks fresh;
        const std::shared_ptr<Document> opened = rebuildLayerFilterStacks(read, &fresh);
        QVERIFY(opened);
        QVERIFY(opened->layers->tilePaging);
        const Layer* openedBottom = opened->layers->layerAt(0).get();
        const Layer* openedTop = opened->layers->layerAt(2).get();
        // "swirl" got as far as the file but not into the stack, and the textured blur moves up to
        // index 1. The order of the rest and the off flag are kept.
        QCOMPARE(stackIds(fresh, openedBottom), (QStringList{"blur", "texblur"}));
        QCOMPARE(stackIds(fresh, openedTop), (QStringList{"median", "-limitedpal"}));
        QCOMPARE(fresh.count(opened->layers->layerAt(1).get()), 0);

        const WipFilterProvider again = wipFilterProvider(fresh);
        QVERIFY(DocumentIO::saveWip(*opened, second, &again));
        const WipReadResult reread = DocumentIO::readWip(second);
        QVERIFY(reread.document);
        std::vector<Record> kept = expected;
        // Takes out the "swirl" record at index 1, which the rebuild dropped and the second save
        // therefore could not write.
        kept.erase(kept.begin() + 1);
        const std::vector<Record> restored = recordsOf(reread);
        QVERIFY2(restored == kept, qPrintable(describe(restored)));
        // The painted layer is compared with the original document after two saves and two reads,
        // so carrying filters along must not have altered its pixels.
        QCOMPARE(tileContent(*reread.document->layers->layerAt(1)->pixels),
                 tileContent(*doc->layers->layerAt(1)->pixels));
    }
};

QTEST_MAIN(TestFilterStacks)
#include "test_filter_stacks.moc"
