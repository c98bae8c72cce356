/*
 * Exercises the layer stack: its list operations, its groups, and the merges that turn several
 * layers into one. Layers sit in one flat list from bottom to top, and a group is an end marker
 * below its members and a folder above them, so index arithmetic matters throughout. The merge
 * tests first work out the expected picture, through the stack sampler or compositePixel, and only
 * then merge, because a merge changes the stack it would be read from. Small helpers translate
 * between a stack and strings such as "EOF", which keeps the group cases readable.
 */
#include <QtTest>

#include "core/compositing.h"
#include "document/layers/stack_scenarios.h"
#include "support/image_compare.h"

using namespace vesk;

namespace {

// Passed as the uint8_t tile format to the stacks and layers built below.
constexpr uint8_t kRgba8 = uint8_t(TileFormat::Rgba8);

// "O" ordinary, "F" folder, "E" end marker, bottom to top.
LayerStack stackOfKinds(const char* kinds) {
    // Layers are added as ordinary ones and get their kind afterwards, with no repair, so
    // unbalanced strings can be built too. Each layer is named by its letter.
    LayerStack stack(16, 16, 16, kRgba8);
    for (const char* k = kinds; *k; ++k) {
        LayerPtr layer = stack.addLayer(std::string(1, *k));
        layer->kind = *k == 'F'   ? LayerKind::GroupFolder
                      : *k == 'E' ? LayerKind::GroupEnd
                                  : LayerKind::Ordinary;
    }
    return stack;
}

// The inverse of stackOfKinds(). Whatever is neither a folder nor an end marker gives "O",
// adjustment and fill layers included.
QString kindsOf(const LayerStack& stack) {
    QString out;
    for (const LayerPtr& l : stack.layers)
        out += l->isGroupFolder() ? 'F' : l->isGroupEnd() ? 'E' : 'O';
    return out;
}

// Joins the names from bottom to top, so one string comparison checks both order and content.
QString namesOf(const LayerStack& stack) {
    QStringList names;
    for (const LayerPtr& l : stack.layers)
        names << QString::fromStdString(l->name);
    return names.join(',');
}

// The raw pixels of the layer, without its opacity, mask or blend mode. That makes it fit to check
// what a merge has written.
QImage layerImage(const Layer& layer) {
    return layer.pixels->toImage();
}

} // namespace

// The slots named with _data fill the table for the slot of the same name without that ending,
// which then runs once per row.
class TestLayerStack : public QObject {
    Q_OBJECT

private slots:
    void namingNeverReusesNumbers();
    void insertClampsAndActivates();
    void removalKeepsActiveInRange();
    void reorderFollowsActiveLayer();
    void groupMatching_data();
    void groupMatching();
    void groupLayersWrapsABlock();
    void repairGroupMarkers_data();
    void repairGroupMarkers();
    void childIndicesForReverse();
    void specialLayers();
    void insertLayersCopiesAndPaging();
    void layersAtPoint();
    void mergeDownRefusals();
    void mergeDownMatchesCompositor_data();
    void mergeDownMatchesCompositor();
    void mergeDownIsExactPerPixel_data();
    void mergeDownIsExactPerPixel();
    void mergeDownCreatesTilesWhereLowerHasNone();
    void mergeDownAdjustmentTouchesOnlyPaintedPixels();
    void mergeVisibleMatchesSampler_data();
    void mergeVisibleMatchesSampler();
    void mergeVisibleIgnoresHiddenGroup();
    void mergeSelected();
    void mergeSelectedMatchesSamplerOfChosenLayers();
    void samplerEdgeCases();
};

// An empty name asks for a numbered one. The counter belongs to the stack and does not go back
// when a layer is removed, so number 1 is not handed out twice.
void TestLayerStack::namingNeverReusesNumbers() {
    LayerStack stack(10, 10, 16, kRgba8);
    LayerPtr first = stack.addLayer("");
    QCOMPARE(first->name, std::string("Layer 1"));
    stack.removeAt(0);
    QCOMPARE(stack.addLayer("")->name, std::string("Layer 2"));
    QCOMPARE(stack.addLayer("Sky")->name, std::string("Sky"));
    // The field holds the last number given out, and an explicit name such as "Sky" does not use
    // one up.
    QCOMPARE(stack.nextLayerNumber, 2);
}

void TestLayerStack::insertClampsAndActivates() {
    LayerStack stack(10, 10, 16, kRgba8);
    stack.addLayer("a");
    stack.addLayer("b");
    // Index -5 is clamped to 0 and 1000 to the end. In both cases the new layer becomes the active
    // one.
    LayerPtr low = stack.insertLayer(-5, "");
    QCOMPARE(stack.layers[0], low);
    QCOMPARE(stack.activeIndex, 0);
    LayerPtr high = stack.insertLayer(1000, "top");
    QCOMPARE(stack.layers.back(), high);
    QCOMPARE(stack.activeIndex, 3);
    auto mine = std::make_shared<Layer>("mine", 10, 10, 16, kRgba8);
    // The stack takes the given object itself and not a copy. The order is now low, a, mine, b,
    // top.
    QCOMPARE(stack.insertLayerPtr(2, mine), mine);
    QCOMPARE(stack.activeIndex, 2);
    // A null layer is refused: null comes back, and the count stays at 5.
    QCOMPARE(stack.insertLayerPtr(0, nullptr), LayerPtr());
    QCOMPARE(stack.count(), 5);
    for (const LayerPtr& l : stack.layers)
        QCOMPARE(l->pixels->width(), 10);
}

void TestLayerStack::removalKeepsActiveInRange() {
    LayerStack stack(10, 10, 16, kRgba8);
    stack.addLayer("only");
    // removeLayer() refuses to empty the stack, while removeAt() has no such guard and is used to
    // empty it below.
    stack.removeLayer(0);
    QCOMPARE(stack.count(), 1); // never the last one
    stack.removeLayer(7);
    stack.removeAt(0);
    QCOMPARE(stack.count(), 0);
    // In an empty stack activeIndex stays 0 although no such layer exists, so callers must test
    // activeLayer() for null rather than trust the index.
    QCOMPARE(stack.activeIndex, 0);
    QVERIFY(!stack.activeLayer());

    for (const char* n : {"a", "b", "c", "d", "e"})
        stack.addLayer(n);
    QCOMPARE(stack.activeIndex, 4);
    stack.removeLayer(4);
    QCOMPARE(stack.activeIndex, 3);
    // 1 + 5 goes past the 4 layers left. The range is refused as a whole, not cut to fit.
    stack.eraseRange(1, 5); // past the end: nothing
    QCOMPARE(stack.count(), 4);
    // Removes c and d. The active index 3 pointed at d and falls back to 1, the new top.
    stack.eraseRange(2, 2);
    QCOMPARE(namesOf(stack), QString("a,b"));
    QCOMPARE(stack.activeIndex, 1);
    stack.setActiveIndex(0);
    // With the bottom layer gone the index stays 0 and now means the layer that moved down, b.
    stack.eraseLayer(0);
    QCOMPARE(stack.activeIndex, 0);
    stack.setActiveIndex(5); // ignored
    QCOMPARE(stack.activeIndex, 0);
    QCOMPARE(stack.indexOf(stack.layers[0].get()), 0);
    QCOMPARE(stack.indexOf(nullptr), -1);
}

// The arguments are the first index, the count and the index at which the block starts after the
// move. The active index follows its layer, here b, wherever that goes.
void TestLayerStack::reorderFollowsActiveLayer() {
    LayerStack stack(10, 10, 16, kRgba8);
    for (const char* n : {"a", "b", "c", "d", "e"})
        stack.addLayer(n);
    stack.setActiveIndex(1);
    stack.reorderBlock(1, 2, 1); // to == first: nothing
    QCOMPARE(namesOf(stack), QString("a,b,c,d,e"));
    // Taking b and c out leaves a, d, e. Putting them back at index 3 gives a, d, e, b, c, so b
    // goes from 1 to 3.
    stack.reorderBlock(1, 2, 3);
    QCOMPARE(namesOf(stack), QString("a,d,e,b,c"));
    QCOMPARE(stack.activeIndex, 3);
    // Two layers starting at 4 would need 6 places in a stack of 5. The empty block after it is
    // ignored as well.
    stack.reorderBlock(3, 2, 4); // would leave the stack: nothing
    stack.reorderBlock(0, 0, 1);
    QCOMPARE(namesOf(stack), QString("a,d,e,b,c"));
    // Moving c from the top to the bottom shifts the others up by one, and the active b with them
    // from 3 to 4.
    stack.reorderBlock(4, 1, 0);
    QCOMPARE(namesOf(stack), QString("c,a,d,e,b"));
    QCOMPARE(stack.activeIndex, 4);
}

// In the nested stack the outer group spans indices 0 to 6 and the inner one 2 to 4. A folder's
// block reaches down to its marker, so the inner folder at 4 gives first 2 and count 3.
void TestLayerStack::groupMatching_data() {
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("endMarker");  // groupEndMarkerOf(index)
    QTest::addColumn<int>("folderOf");   // groupFolderOf(index)
    QTest::addColumn<int>("blockFirst"); // blockRange(index)
    QTest::addColumn<int>("blockCount");
    // 0 E, 1 O, 2 E, 3 O, 4 F, 5 O, 6 F, 7 O
    const QString nested = "EOEOFOFO";
    QTest::newRow("outer folder") << nested << 6 << 0 << -1 << 0 << 7;
    QTest::newRow("inner folder") << nested << 4 << 2 << 6 << 2 << 3;
    QTest::newRow("inner member") << nested << 3 << -1 << 4 << 3 << 1;
    QTest::newRow("outer member") << nested << 5 << -1 << 6 << 5 << 1;
    // An end marker counts as a member of the group around its own group, just as its folder does.
    // Marker 2 therefore reports folder 6 and not 4, and its block is the marker alone.
    QTest::newRow("inner end marker") << nested << 2 << -1 << 6 << 2 << 1;
    QTest::newRow("outer end marker") << nested << 0 << -1 << -1 << 0 << 1;
    QTest::newRow("top level") << nested << 7 << -1 << -1 << 7 << 1;
    // An index outside the stack comes back unchanged as a block of one, so the block alone does
    // not prove that the index is valid.
    QTest::newRow("outside") << nested << 8 << -1 << -1 << 8 << 1;
    QTest::newRow("negative") << nested << -1 << -1 << -1 << -1 << 1;
    // A folder without a marker is treated like a single layer.
    QTest::newRow("unmatched folder") << "OFO" << 1 << -1 << -1 << 1 << 1;
}

void TestLayerStack::groupMatching() {
    QFETCH(QString, kinds);
    QFETCH(int, index);
    QFETCH(int, endMarker);
    QFETCH(int, folderOf);
    QFETCH(int, blockFirst);
    QFETCH(int, blockCount);
    // The temporary byte array lives until the end of the full expression, so the character
    // pointer stays valid for the whole call.
    const LayerStack stack = stackOfKinds(kinds.toLatin1().constData());
    QCOMPARE(stack.groupEndMarkerOf(index), endMarker);
    QCOMPARE(stack.groupFolderOf(index), folderOf);
    QCOMPARE(stack.blockRange(index), (LayerBlock{blockFirst, blockCount}));
    // This lookup pairs a marker with its own folder: marker 0 gives 6 here, while
    // groupFolderOf(0) gives -1.
    if (endMarker >= 0)
        QCOMPARE(stack.groupFolderOfEndMarker(endMarker), index);
}

// The arguments are the first index, the count and the name, and the result is the folder's index
// or -1. Grouping adds two entries, so the indices of layers above the block grow by 2.
void TestLayerStack::groupLayersWrapsABlock() {
    LayerStack stack(10, 10, 16, kRgba8);
    for (const char* n : {"a", "b", "c"})
        stack.addLayer(n);
    // Refused in turn: an empty block, a negative start, and a block that runs past the top (2 + 2
    // is more than 3).
    QCOMPARE(stack.groupLayers(0, 0, ""), -1);
    QCOMPARE(stack.groupLayers(-1, 1, ""), -1);
    QCOMPARE(stack.groupLayers(2, 2, ""), -1);
    // The marker goes in at 1 and pushes b and c to 2 and 3, so the folder lands at 1 + 2 + 1 = 4
    // and becomes active.
    const int32_t f = stack.groupLayers(1, 2, "");
    QCOMPARE(f, 4);
    QCOMPARE(kindsOf(stack), QString("OEOOF"));
    QCOMPARE(namesOf(stack), QString("a,</group>,b,c,Group 1"));
    QCOMPARE(stack.activeIndex, 4);
    // Wraps the whole stack, the first group included. The inner folder moves from 4 to 5 because
    // the new marker is inserted below it.
    QCOMPARE(stack.groupLayers(0, 5, "Outer"), 6);
    QCOMPARE(stack.layers[6]->name, std::string("Outer"));
    QCOMPARE(stack.groupEndMarkerOf(6), 0);
    QCOMPARE(stack.groupFolderOf(5), 6);
    // Only a, b and c count; the two folders and two markers do not.
    QCOMPARE(stack.countOrdinaryLayers(), 3);
}

// Markers and folders without a partner turn into ordinary layers, and the number of layers stays
// the same. A folder pairs with the nearest open marker below it, so in "EEOF" the folder takes
// the marker at 1, and the one at 0 becomes "O".
void TestLayerStack::repairGroupMarkers_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("balanced") << "EOEOFF"
                              << "EOEOFF";
    QTest::newRow("folder below its marker") << "FE"
                                             << "OO";
    QTest::newRow("stray folder") << "OFO"
                                  << "OOO";
    QTest::newRow("stray end marker") << "EOO"
                                      << "OOO";
    QTest::newRow("nested pair in an unbalanced outer marker") << "EEOF"
                                                               << "OEOF";
    QTest::newRow("two open markers") << "EOEO"
                                      << "OOOO";
    // The first folder closes the marker, which leaves none for the second.
    QTest::newRow("extra folder on top") << "EOFF"
                                         << "EOFO";
}

void TestLayerStack::repairGroupMarkers() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    LayerStack stack = stackOfKinds(before.toLatin1().constData());
    stack.repairGroupMarkers();
    QCOMPARE(kindsOf(stack), after);
    // Beyond the expected string, each surviving marker must find a folder and each surviving
    // folder a marker, so the lookups agree with the repair.
    for (int32_t i = 0; i < stack.count(); ++i) {
        if (stack.layers[size_t(i)]->isGroupEnd())
            QVERIFY(stack.groupFolderOfEndMarker(i) >= 0);
        if (stack.layers[size_t(i)]->isGroupFolder())
            QVERIFY(stack.groupEndMarkerOf(i) >= 0);
    }
}

// Splits the children of a folder, or of the top level for -1, into blocks that must stay together
// when their order is reversed. A clipped layer belongs to the block of the base below it, so
// layers 0 and 1 form one block and layer 2 its own.
void TestLayerStack::childIndicesForReverse() {
    LayerStack abc = stackOfKinds("OOO");
    abc.layers[1]->clipped = true;
    QCOMPARE(abc.childIndicesForReverse(-1), (std::vector<LayerBlock>{{0, 2}, {2, 1}}));

    // 0 O, 1 E, 2 O, 3 O(clipped), 4 F, 5 E, 6 O, 7 F(clipped), 8 O
    LayerStack g = stackOfKinds("OEOOFEOFO");
    g.layers[3]->clipped = true;
    g.layers[7]->clipped = true;
    // The group at 1 to 4 and the clipped group at 5 to 7 join into one block of 7. Reversing them
    // apart would give the clipped group another base.
    QCOMPARE(g.childIndicesForReverse(-1), (std::vector<LayerBlock>{{0, 1}, {1, 7}, {8, 1}}));
    // Inside folder 4 the marker and the folder itself are left out, and layer 3 stays with layer
    // 2, its base.
    QCOMPARE(g.childIndicesForReverse(4), (std::vector<LayerBlock>{{2, 2}}));
    QCOMPARE(g.childIndicesForReverse(2), std::vector<LayerBlock>{}); // not a folder
}

void TestLayerStack::specialLayers() {
    LayerStack stack(20, 20, 16, kRgba8);
    stack.addLayer("a");
    stack.addLayer("b");
    stack.setActiveIndex(0);
    // A special layer goes directly above the active one and becomes active itself, which is why
    // the fill layer added next lands at 2 and not on top. An empty name is replaced by one
    // derived from the type.
    LayerPtr adj = stack.addAdjustmentLayer(AdjustmentType::HueSaturation, "");
    QCOMPARE(stack.indexOf(adj.get()), 1);
    QCOMPARE(adj->name, std::string("Hue/Saturation"));
    QVERIFY(adj->isAdjustmentLayer());
    // A value outside the known types still gives a usable name.
    QCOMPARE(std::string(adjustmentTypeName(AdjustmentType(77))), std::string("Adjustment"));
    FillData fill;
    fill.kind = FillKind::Solid;
    fill.colour = Colour{0, 1, 0, 1};
    LayerPtr f = stack.addFillLayer(fill, "");
    QCOMPARE(f->name, std::string("Colour Fill"));
    QCOMPARE(stack.indexOf(f.get()), 2);
    // The fill is rendered on insertion, up to the far corner of the canvas, with no separate
    // refresh call.
    QCOMPARE(f->pixels->pixelAt(19, 19).toRgba8(), 0xFF00FF00u);
    fill.kind = FillKind::Gradient;
    QCOMPARE(stack.addFillLayer(fill, "")->name, std::string("Gradient Fill"));
    fill.kind = FillKind::None;
    QCOMPARE(stack.addFillLayer(fill, "")->name, std::string("Fill"));
    const BakedAdjustmentList baked = stack.bakeAdjustments();
    // The baked list runs parallel to the layers, with null for those that are not adjustments, so
    // it can be indexed by layer index. After layers are added, removed or moved, an older list no
    // longer lines up.
    QCOMPARE(baked.size(), size_t(stack.count()));
    QVERIFY(baked[1] && !baked[0] && !baked[2]);
    QCOMPARE(baked[1]->type, AdjustmentType::HueSaturation);
}

// Paging is a setting of the stack that it passes on to its layers, both those present and those
// added later.
void TestLayerStack::insertLayersCopiesAndPaging() {
    LayerStack stack(20, 20, 16, kRgba8);
    stack.addLayer("a");
    stack.addLayer("b");
    stack.setTilePaging(true);
    QVERIFY(stack.layers[0]->pageable && stack.layers[0]->pixels->isPageable());
    // A count of 5 is cut to the two layers there are, unlike eraseRange(), which refuses such a
    // range.
    std::vector<LayerPtr> block = stack.duplicateBlock(0, 5);
    QCOMPARE(block.size(), size_t(2));
    QCOMPARE(block[1]->name, std::string("b"));
    QVERIFY(!block[0]->pageable);
    stack.setActiveIndex(0);
    // The block goes between the original a and b. The active index stays 0, as the insertion is
    // above it.
    stack.insertLayers(1, block);
    QCOMPARE(namesOf(stack), QString("a,a,b,b"));
    QCOMPARE(stack.activeIndex, 0);
    // The stack inserts fresh duplicates, so the same block can be inserted again, and the paging
    // flag is set on the duplicates alone.
    QVERIFY(stack.layers[1] != block[0]); // stored copies stay untouched
    QVERIFY(stack.layers[1]->pageable);
    QVERIFY(!block[0]->pageable);
    LayerPtr added = stack.addLayer("");
    // The mask is made after the layer joined the stack and must still pick up paging from its
    // layer.
    added->ensureMask();
    QVERIFY(added->pageable && added->pixels->isPageable() && added->mask->isPageable());
    stack.setTilePaging(false);
    QVERIFY(!added->mask->isPageable());
}

// Hits are listed from top to bottom by layer index. The final stack is 0 bottom, 1 faint, 2
// masked, 3 sparse, 4 adjustment, 5 end marker, 6 grouped, 7 folder.
void TestLayerStack::layersAtPoint() {
    LayerStack stack(32, 32, 16, kRgba8);
    LayerPtr bottom = test::opaqueLayer(stack, Colour{1, 0, 0, 1});
    LayerPtr faint = test::opaqueLayer(stack, Colour{0, 1, 0, 1});
    // With opacity this low the layer no longer counts as a hit, although its pixels are opaque.
    faint->opacity = 0.001f;
    LayerPtr masked = test::opaqueLayer(stack, Colour{0, 0, 1, 1});
    masked->ensureMask();
    masked->mask->setPixel(4, 4, Colour{0, 0, 0, 1});
    LayerPtr sparse = stack.addLayer("");
    sparse->pixels->setPixel(20, 20, Colour{1, 1, 1, 0.5f});
    stack.addAdjustmentLayer(AdjustmentType::Invert, "");
    LayerPtr grouped = test::opaqueLayer(stack, Colour{1, 1, 0, 1});
    const int32_t f = stack.groupLayers(stack.count() - 1, 1, "");

    // At (4, 4) the black mask pixel hides layer 2, and the sparse layer has nothing painted
    // there. The adjustment layer and the group entries are not reported.
    QCOMPARE(stack.layersAtPoint(4, 4), (std::vector<int32_t>{6, 0}));
    // The mask has no tile at (20, 20) and so reveals layer 2, and the half transparent pixel of
    // layer 3 is enough for a hit.
    QCOMPARE(stack.layersAtPoint(20, 20), (std::vector<int32_t>{6, 3, 2, 0}));
    // Hiding the folder removes its member 6 from the hits although that layer is itself still
    // visible.
    stack.layers[size_t(f)]->visible = false;
    QCOMPARE(stack.layersAtPoint(20, 20), (std::vector<int32_t>{3, 2, 0}));
    QCOMPARE(stack.layersAtPoint(-1, 0), std::vector<int32_t>{});
    QCOMPARE(stack.layersAtPoint(32, 0), std::vector<int32_t>{});
    bottom->locked = true;
    QCOMPARE(stack.layersAtPoint(1, 1), (std::vector<int32_t>{2, 0}));
}

// Index 0 has nothing below it, and index 5 is past the top. Merging with a marker or folder would
// tear a group apart, so those calls return false and leave the stack as it was.
void TestLayerStack::mergeDownRefusals() {
    LayerStack stack = stackOfKinds("OEOFO");
    const QString before = namesOf(stack);
    QVERIFY(!stack.mergeDown(0));
    QVERIFY(!stack.mergeDown(1)); // from an end marker
    QVERIFY(!stack.mergeDown(2)); // onto an end marker
    QVERIFY(!stack.mergeDown(3)); // from a folder
    QVERIFY(!stack.mergeDown(4)); // onto a folder
    QVERIFY(!stack.mergeDown(5));
    QCOMPARE(namesOf(stack), before);
}

// The rows vary one property at a time, and the last one combines mode, opacity, mask, clipping
// and blend-if.
void TestLayerStack::mergeDownMatchesCompositor_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<bool>("mask");
    QTest::addColumn<bool>("clipped");
    QTest::addColumn<bool>("blendIf");
    QTest::newRow("multiply 50 %") << int(BlendMode::Multiply) << 0.5f << false << false << false;
    QTest::newRow("normal") << int(BlendMode::Normal) << 1.0f << false << false << false;
    QTest::newRow("screen with mask") << int(BlendMode::Screen) << 0.8f << true << false << false;
    QTest::newRow("overlay clipped") << int(BlendMode::Overlay) << 1.0f << false << true << false;
    QTest::newRow("normal blend-if") << int(BlendMode::Normal) << 0.7f << false << false << true;
    QTest::newRow("difference all") << int(BlendMode::Difference) << 0.9f << true << true << true;
}

// Merging two layers must look like compositing them. The lower layer object survives and receives
// the result, while the upper one goes away with its settings already worked into the pixels.
void TestLayerStack::mergeDownMatchesCompositor() {
    QFETCH(int, mode);
    QFETCH(float, opacity);
    QFETCH(bool, mask);
    QFETCH(bool, clipped);
    QFETCH(bool, blendIf);
    LayerStack stack(40, 24, 16, kRgba8);
    LayerPtr lower = test::noiseLayer(stack, 61);
    lower->name = "lower";
    lower->fill.kind = FillKind::Solid; // a merged fill layer becomes ordinary
    LayerPtr upper = test::noiseLayer(stack, 62, BlendMode(mode), opacity);
    upper->clipped = clipped;
    if (mask) {
        upper->ensureMask();
        test::paintMaskRamp(*upper->mask, 0, 30);
    }
    if (blendIf)
        upper->blendIf.thisLayer[BlendIfData::Grey] = BlendIfRange{10, 80, 255, 255};
    // Has to be sampled before the merge, which overwrites the lower layer's pixels in place.
    const QImage expected = test::sampleStackImage(stack, Colour{}, nullptr);
    QVERIFY(stack.mergeDown(1));
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.layers[0], lower);
    QCOMPARE(lower->name, std::string("lower"));
    QCOMPARE(lower->opacity, 1.0f);
    QCOMPARE(lower->blendMode, BlendMode::Normal);
    QCOMPARE(lower->fill.kind, FillKind::None);
    QCOMPARE(stack.activeIndex, 0);
    // The sampler composites the lower layer onto transparent first, a last-bit difference.
    VESK_COMPARE_IMAGES(layerImage(*lower), expected, 1, 0, QStringLiteral("mergedown_%1").arg(mode));
}

// The expected bytes are worked out here with compositePixel() rather than by the stack sampler,
// so no tolerance is needed.
void TestLayerStack::mergeDownIsExactPerPixel_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<float>("hueBlend");
    QTest::addColumn<bool>("partialMask");
    QTest::newRow("normal") << int(BlendMode::Normal) << 1.0f << 0.0f << false;
    QTest::newRow("normal 35 %") << int(BlendMode::Normal) << 0.35f << 0.0f << false;
    QTest::newRow("normal 60 %") << int(BlendMode::Normal) << 0.6f << 0.0f << false;
    QTest::newRow("normal hue blending") << int(BlendMode::Normal) << 1.0f << 0.5f << false;
    QTest::newRow("multiply 60 %") << int(BlendMode::Multiply) << 0.6f << 0.0f << false;
    QTest::newRow("linear light, mask on one tile") << int(BlendMode::LinearLight) << 0.8f << 0.0f << true;
    QTest::newRow("overlay") << int(BlendMode::Overlay) << 0.9f << 0.0f << false;
}

// Every merged byte is compositePixel's, whichever road a tile takes (canvas edges cut the
// right and bottom tiles, the lower layer lacks some tiles).
void TestLayerStack::mergeDownIsExactPerPixel() {
    QFETCH(int, mode);
    QFETCH(float, opacity);
    QFETCH(float, hueBlend);
    QFETCH(bool, partialMask);
    // 45 by 37 pixels make 3 by 3 tiles, with the last column 13 pixels wide and the last row 5
    // high.
    LayerStack stack(45, 37, 16, kRgba8);
    LayerPtr lower = test::noiseLayer(stack, 64);
    LayerPtr upper = test::noiseLayer(stack, 65, BlendMode(mode), opacity);
    upper->hueBlend = hueBlend;
    // Paints a mask in tile (1, 0) alone. Coverage grows by 17 of 255 per column, from 0 at x = 16
    // to full at x = 31, and the other tiles have no mask tile and so keep full weight.
    if (partialMask) {
        upper->ensureMask();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                upper->mask->setPixel(16 + x, y,
                                      Colour{float(x) / 15.0f, float(x) / 15.0f, float(x) / 15.0f, 1});
    }
    std::vector<uint32_t> expected;
    for (int y = 0; y < stack.height; ++y) {
        for (int x = 0; x < stack.width; ++x) {
            const Colour src = upper->pixels->pixelAt(x, y);
            const Colour dst = lower->pixels->pixelAt(x, y);
            float w = opacity;
            // The ramp is grey, so the red channel alone equals the luma that a mask is read by.
            if (partialMask && x >= 16 && x < 32 && y < 16)
                w *= upper->mask->pixelAt(x, y).r;
            // With a transparent source or a weight of 0, as in mask column 16, the lower pixel
            // must come through unchanged.
            expected.push_back(src.a > 0.0f && w > 0.0f
                                   ? compositePixel(BlendMode(mode), src, dst, w, hueBlend, 0.04f).toRgba8()
                                   : dst.toRgba8());
        }
    }
    QVERIFY(stack.mergeDown(1));
    // Stops at the first wrong pixel and reports its position with both values in hex, which a
    // plain comparison would not show.
    for (int y = 0; y < stack.height; ++y)
        for (int x = 0; x < stack.width; ++x)
            if (lower->pixels->pixelAt(x, y).toRgba8() != expected[size_t(y) * stack.width + x])
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): %3 against %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(lower->pixels->pixelAt(x, y).toRgba8(), 8, 16)
                                     .arg(expected[size_t(y) * stack.width + x], 8, 16)));
}

void TestLayerStack::mergeDownCreatesTilesWhereLowerHasNone() {
    LayerStack stack(64, 64, 16, kRgba8);
    LayerPtr lower = stack.addLayer("");
    lower->pixels->setPixel(0, 0, Colour{1, 0, 0, 1});
    LayerPtr upper = stack.addLayer("");
    // Pixel (40, 40) is in tile (2, 2), where the lower layer has none, so the merge has to create
    // it. Together with tile (0, 0) that makes 2.
    upper->pixels->setPixel(40, 40, Colour{0, 0, 1, 1});
    upper->pixels->tileAt(3, 3); // an empty upper tile creates nothing
    stack.setActiveIndex(1);
    const int64_t logBefore = lower->pixels->changeLogEnd();
    QVERIFY(stack.mergeDown(1));
    QCOMPARE(lower->pixels->tileCount(), size_t(2));
    QCOMPARE(lower->pixels->pixelAt(40, 40).toRgba8(), 0xFFFF0000u);
    // The merge must enter its writes in the canvas change log, or a reader that follows the log
    // would miss them.
    QVERIFY(lower->pixels->changeLogEnd() > logBefore);
    QCOMPARE(stack.activeIndex, 0);
}

// An adjustment has no pixels of its own and applies to the whole canvas, but merging it down
// changes just what the lower layer has painted.
void TestLayerStack::mergeDownAdjustmentTouchesOnlyPaintedPixels() {
    LayerStack stack(40, 40, 16, kRgba8);
    LayerPtr lower = stack.addLayer("");
    lower->pixels->setPixel(1, 1, Colour{1, 0.5f, 0, 1});
    lower->pixels->setPixel(2, 1, Colour{1, 0.5f, 0, 0.5f});
    stack.addAdjustmentLayer(AdjustmentType::Invert, "");
    stack.addLayer("above");
    stack.setActiveIndex(2);
    // Baked and sampled before the merge, since the adjustment layer is gone afterwards. The layer
    // above is empty and adds nothing to the sample.
    const BakedAdjustmentList baked = stack.bakeAdjustments();
    const Colour shown = stack.sampleMergedAt(2, 1, false, Colour{}, &baked);
    QVERIFY(stack.mergeDown(1));
    QCOMPARE(stack.activeIndex, 1); // the active entry above moved down with the stack
    // Still one tile: inverting transparent areas must not fill the canvas with new tiles.
    QCOMPARE(lower->pixels->tileCount(), size_t(1));
    QCOMPARE(lower->pixels->pixelAt(1, 1).toRgba8(), 0xFFFF7F00u); // green 128 inverted
    // A translucent pixel merges to what the compositor shows for it.
    QCOMPARE(lower->pixels->pixelAt(2, 1).toRgba8(), shown.toRgba8());
    QCOMPARE(lower->pixels->pixelAt(3, 1).a, 0.0f);
}

// A row stores the index of a scenario, and the list is fetched again in the test itself.
void TestLayerStack::mergeVisibleMatchesSampler_data() {
    QTest::addColumn<int>("scenario");
    const auto& all = test::stackScenarios();
    for (int i = 0; i < int(all.size()); ++i)
        QTest::newRow(all[size_t(i)].name) << i;
}

void TestLayerStack::mergeVisibleMatchesSampler() {
    QFETCH(int, scenario);
    auto stack = test::buildScenario(test::stackScenarios()[size_t(scenario)], 40, 24, 16);
    // Sampled before merging, because the merged layer joins the same stack and would take part in
    // the picture.
    const QImage expected = test::sampleStackImage(*stack, Colour{}, nullptr);
    const int32_t before = stack->count();
    LayerPtr merged = stack->mergeVisibleToNewLayer();
    // The source layers stay, and the result is added on top as the active layer, whose index
    // equals the old count.
    QCOMPARE(stack->count(), before + 1);
    QCOMPARE(stack->layers.back(), merged);
    QCOMPARE(stack->activeIndex, before);
    QCOMPARE(merged->name, std::string("Merged"));
    stack->layers.back()->visible = false;
    // Compared with 0 where the mergeDown test passes 1, since here the merge and the sampler must
    // agree exactly.
    VESK_COMPARE_IMAGES(layerImage(*merged), expected, 0, 0, QStringLiteral("mergevisible_%1").arg(scenario));
}

void TestLayerStack::mergeVisibleIgnoresHiddenGroup() {
    LayerStack stack(32, 32, 16, kRgba8);
    LayerPtr shown = stack.addLayer("");
    shown->pixels->setPixel(1, 1, Colour{1, 0, 0, 1});
    // Opaque over the whole canvas, so it would fill all four tiles if the hidden group were
    // merged in.
    test::opaqueLayer(stack, Colour{0, 1, 0, 1});
    const int32_t f = stack.groupLayers(1, 1, "");
    // The member stays visible itself; hiding the folder alone must keep it out.
    stack.layers[size_t(f)]->visible = false;
    LayerPtr merged = stack.mergeVisibleToNewLayer();
    QCOMPARE(merged->pixels->tileCount(), size_t(1)); // only the shown layer's tile
    QCOMPARE(merged->pixels->pixelAt(1, 1).toRgba8(), 0xFF0000FFu);
    QCOMPARE(merged->pixels->pixelAt(2, 2).a, 0.0f);
}

// Returns the index of the merged layer, or -1 if fewer than two usable layers are chosen.
void TestLayerStack::mergeSelected() {
    LayerStack stack(20, 20, 16, kRgba8);
    for (const char* n : {"a", "b", "c", "d"})
        test::opaqueLayer(stack, Colour{0.5f, 0.5f, 0.5f, 1})->name = n;
    QCOMPARE(stack.mergeSelected({2}), -1);
    // 9 and -1 are dropped as out of range, which leaves a single layer and nothing to merge.
    QCOMPARE(stack.mergeSelected({2, 9, -1}), -1);
    // Order and duplicates do not matter. Layers b and d merge into one that sits at the lowest
    // chosen index, 1, and bears the name of the topmost, d.
    QCOMPARE(stack.mergeSelected({3, 1, 3}), 1);
    QCOMPARE(namesOf(stack), QString("a,d,c"));
    QCOMPARE(stack.activeIndex, 1);
    LayerStack g = stackOfKinds("OEOF");
    // Index 1 is an end marker and cannot be merged, so one layer is left.
    QCOMPARE(g.mergeSelected({0, 1}), -1);
}

// The layers are 0 a, 1 skip, 2 b, 3 hidden, 4 c and 5 the adjustment. The reference stack holds
// the chosen ones without skip, so the clipped b has a as its base there, and the merge must do
// the same.
void TestLayerStack::mergeSelectedMatchesSamplerOfChosenLayers() {
    LayerStack stack(40, 24, 16, kRgba8);
    LayerPtr a = test::noiseLayer(stack, 71);
    LayerPtr skip = test::noiseLayer(stack, 72);
    LayerPtr b = test::noiseLayer(stack, 73, BlendMode::Multiply, 0.6f);
    b->clipped = true;
    LayerPtr hidden = test::noiseLayer(stack, 74);
    hidden->visible = false;
    LayerPtr c = test::noiseLayer(stack, 75, BlendMode::Screen, 0.8f);
    c->ensureMask();
    test::paintMaskRamp(*c->mask, 0, 40);
    c->blendIf.underlying[BlendIfData::Grey] = BlendIfRange{0, 40, 255, 255};
    stack.addAdjustmentLayer(AdjustmentType::Invert, "");

    LayerStack chosen(40, 24, 16, kRgba8);
    // Pushes the same layer objects and no copies, so the reference has to be sampled before the
    // merge can change them.
    for (const LayerPtr& l : {a, b, hidden, c})
        chosen.layers.push_back(l);
    const QImage expected = test::sampleStackImage(chosen, Colour{}, nullptr);
    // The hidden layer adds no colour but is removed with the rest, which leaves the result and
    // skip.
    QCOMPARE(stack.mergeSelected({5, 4, 3, 2, 0}), 0);
    QCOMPARE(stack.count(), 2);
    QCOMPARE(stack.layers[1], skip);
    // The adjustment is topmost in the selection and gives its name, while the expected image is
    // built without its effect.
    QCOMPARE(stack.layers[0]->name, std::string("Invert"));
    VESK_COMPARE_IMAGES(layerImage(*stack.layers[0]), expected, 0, 0, QStringLiteral("mergeselected"));
}

// Covers what the random pictures may not reach: clipping above a folder, isolation, points off
// the canvas, the background, and adjustments with and without a baked list.
void TestLayerStack::samplerEdgeCases() {
    LayerStack stack(16, 16, 16, kRgba8);
    test::opaqueLayer(stack, Colour{1, 0, 0, 1});
    LayerPtr inside = test::opaqueLayer(stack, Colour{0, 0, 1, 0.5f});
    // The marker goes to 1, the blue layer to 2 and the folder to 3, so the green layer added next
    // is at 4.
    const int32_t f = stack.groupLayers(1, 1, "");
    LayerPtr clipped = test::opaqueLayer(stack, Colour{0, 1, 0, 1});
    clipped->clipped = true;
    clipped->opacity = 0.5f;
    // A clipped layer directly above a folder composites unclipped.
    Colour acc;
    stack.compositeColourAt(acc, 0, stack.count(), 3, 3, Colour{}, nullptr);
    Colour expect = compositePixel(BlendMode::Normal, Colour{1, 0, 0, 1}, Colour{}, 1, 0, 0.04f);
    // Reads the stored pixel instead of repeating the literal, because an alpha of 0.5 is rounded
    // when kept in 8 bits.
    expect = compositePixel(BlendMode::Normal, stack.layers[2]->pixels->pixelAt(3, 3), expect, 1, 0, 0.04f);
    expect = compositePixel(BlendMode::Normal, Colour{0, 1, 0, 1}, expect, 0.5f, 0, 0.04f);
    QCOMPARE(acc.toRgba8(), expect.toRgba8());
    // A pass-through folder that is not clipped is not isolated; an ordinary layer and an index
    // off the stack give false as well.
    QVERIFY(!stack.isIsolatedGroup(f));
    QVERIFY(!stack.isIsolatedGroup(0));
    QVERIFY(!stack.isIsolatedGroup(99));
    // Clipping the folder isolates the group, although passThrough has not been changed.
    stack.layers[size_t(f)]->clipped = true;
    QVERIFY(stack.isIsolatedGroup(f));

    // Off the canvas the result is fully transparent even when a background is asked for. Row 16
    // is the first one below a canvas 16 high.
    QCOMPARE(stack.sampleMergedAt(-1, 0, true, Colour{1, 1, 1, 1}, nullptr).toRgba8(), 0u);
    QCOMPARE(stack.sampleMergedAt(0, 16, true, Colour{1, 1, 1, 1}, nullptr).toRgba8(), 0u);
    // The background's alpha is forced to 1.
    LayerStack empty(4, 4, 16, kRgba8);
    QCOMPARE(empty.sampleMergedAt(1, 1, true, Colour{0, 0, 1, 0}, nullptr).toRgba8(), 0xFFFF0000u);
    // With the flag false the background colour is ignored, and an empty stack stays transparent.
    QCOMPARE(empty.sampleMergedAt(1, 1, false, Colour{0, 0, 1, 1}, nullptr).toRgba8(), 0u);

    // Adjustment layers take part only with a baked list.
    LayerStack adj(4, 4, 16, kRgba8);
    test::opaqueLayer(adj, Colour{1, 1, 1, 1});
    adj.addAdjustmentLayer(AdjustmentType::Invert, "");
    const BakedAdjustmentList baked = adj.bakeAdjustments();
    QCOMPARE(adj.sampleMergedAt(1, 1, false, Colour{}, nullptr).toRgba8(), 0xFFFFFFFFu);
    // White inverted is black with its alpha unchanged. With the null list above, the same stack
    // stays white.
    QCOMPARE(adj.sampleMergedAt(1, 1, false, Colour{}, &baked).toRgba8(), 0xFF000000u);
}

// Defines main() for this test, so the two test classes are built as separate programs.
QTEST_GUILESS_MAIN(TestLayerStack)
#include "test_layer_stack.moc"
