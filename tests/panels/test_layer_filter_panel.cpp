// The layer filter panel on real widgets over a real document and real kernel filters: its
// heading and rows, the editors it opens and lets go of, the undoable list edits walked back
// and forth through the undo controller, and the bake against filters applied by hand.
#include "document/document.h"
#include "document/document_stats.h"
#include "document/history/document_undo.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/undo_controller.h"
#include "filters/filter.h"
#include "filters/layer_filter_history.h"
#include "filters/layer_filter_stacks.h"
#include "ui/filters/filter_dialog.h"
#include "ui/panels/layer_filter_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

using namespace vesk;

namespace {

// Looks the id up in the kernel registry and builds a new filter on each call. An unknown id gives
// a null pointer, and the callers below pass the result straight on without a check, so every id
// used here has to exist in the registry.
std::unique_ptr<Filter> make(const QString& id) {
    for (const FilterEntry& entry : kernelFilterRegistry())
        if (entry.id == id)
            return entry.create();
    return nullptr;
}

// A 48 x 40 painting (tiles of 16) whose layer "ink" holds a varied block; its corners' tiles
// stay absent.
std::shared_ptr<Document> paintedDocument() {
    auto doc = std::make_shared<Document>(48, 40, 16, uint8_t(0), CanvasShape::Rectangle);
    // The new document's own layers go first, so that "ink" ends up as the sole layer at index 0,
    // the index made active once it has been added.
    doc->layers->layers.clear();
    LayerPtr layer = doc->layers->addLayer("ink");
    doc->layers->setActiveIndex(0);
    // The block covers x 12 to 35 and y 10 to 29, so it crosses the tile borders at x 16 and 32
    // and at y 16, and a filter has to work across tile seams. No pixel is set from y 32 down. At
    // (12, 10) red is 84 % 17 = 16, over 16 = 1.0, green is 0, blue 0.2 and alpha 1.0.
    for (int y = 10; y < 30; ++y)
        for (int x = 12; x < 36; ++x)
            layer->pixels->setPixel(x, y,
                                    Colour{float((x * 7) % 17) / 16.0f, float(y % 5) / 4.0f,
                                           x > 24 ? 1.0f : 0.2f, ((x + y) % 3 == 0) ? 0.5f : 1.0f});
    return doc;
}

// Each entry as "Name(on|off)".
QStringList dumpStack(const LayerFilterStacks& stacks, const Layer* layer) {
    // A layer without a stack gives an empty list, the same as a stack with no entries. The text
    // holds the filter's display name and not its registry id, so the filter made from "blur"
    // reads "Gaussian Blur(on)".
    QStringList out;
    if (const auto* entries = stacks.stackOf(layer))
        for (const LayerFilterEntry& e : *entries)
            out << QStringLiteral("%1(%2)").arg(e.filter->name(), e.enabled ? "on" : "off");
    return out;
}

// Takes the whole canvas and not just the painted block, so that a comparison of two such images
// also notices pixels changed outside it.
QImage pixelsOf(const TiledCanvas& canvas) {
    return canvas.copyRectToImage(Rect{0, 0, canvas.width(), canvas.height()});
}

int tileCount(const TiledCanvas& canvas) {
    int n = 0;
    canvas.visitTilesInRect(Rect{0, 0, canvas.width(), canvas.height()},
                            [&n](const std::shared_ptr<Tile>&) { ++n; });
    return n;
}

// Hands the undo controller one fixed document's undo target. It holds only a reference, so the
// document has to outlive it.
class DocumentUndoWindow : public UndoWindow {
public:
    explicit DocumentUndoWindow(Document& doc) : doc_(doc) {}
    UndoDocument* currentDocument() override { return &doc_.undoTarget(); }

private:
    Document& doc_;
};

// The painting with "ink" carrying blur, sharpen (off) and mosaic, shown in a panel, with an
// undo controller that puts stacks back into the same map.
struct Fixture {
    // The order of the members matters: the panel points at the stacks, the window refers to the
    // document and the controller to the window. Members are destroyed in reverse, so each of
    // these goes before what it refers to.
    std::shared_ptr<Document> doc = paintedDocument();
    LayerPtr layer = doc->layers->activeLayer();
    LayerFilterStacks stacks;
    LayerFilterPanel panel{&stacks, nullptr};
    DocumentUndoWindow window{*doc};
    UndoController undo{window};

    Fixture() {
        undo.setFilterStacks(std::make_unique<LayerFilterHistoryStacks>(stacks));
        // These edits go straight to the stacks and not through the panel, so they leave no
        // history step, and the tests can count undo steps from zero. Sharpen is switched off by
        // its index, 1, which it has only once it is added second.
        stacks.add(layer.get(), make("blur"));
        stacks.add(layer.get(), make("sharpen"));
        stacks.setEnabled(layer.get(), 1, false);
        stacks.add(layer.get(), make("mosaic"));
        // The document has to come before the layer: a change of document drops the layer the
        // panel shows, as documentsKeepTheirStacks checks.
        panel.setDocument(doc);
        panel.setLayer(layer.get());
    }
    // Reads the stack of "ink" whatever layer the panel shows at the time, so a test that shows
    // another layer has to call dumpStack with that layer.
    QStringList now() const { return dumpStack(stacks, layer.get()); }
    // Reads the widgets and not the stacks, so comparing it with now() shows whether the rows have
    // followed an edit. The name is taken from the first label found in each row.
    QStringList rowNames() const {
        QStringList out;
        for (int i = 0; i < panel.rowCount(); ++i)
            out << panel.rowAt(i)->findChild<QLabel*>()->text();
        return out;
    }
    // Finds a button by its exact text, and gives null if the row has none. Rows are looked up
    // afresh at each call, so no caller keeps a button pointer across an edit that may rebuild the
    // list.
    QToolButton* rowButton(int row, const QString& text) const {
        for (QToolButton* b : panel.rowAt(row)->findChildren<QToolButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

} // namespace

// The tests share no document or stacks, since each builds its own. What they do share is the
// process-wide StatsStore, so its count is compared as a difference and not as a fixed number.
class TestLayerFilterPanel : public QObject {
    Q_OBJECT

private slots:
    // Sends QStandardPaths to its test locations before any test runs, so that files placed
    // through it stay apart from the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void withoutLayerNothingOpens() {
        LayerFilterStacks stacks;
        LayerFilterPanel panel(&stacks, nullptr);
        QSignalSpy ready(&panel, &LayerFilterPanel::filterEditorReady);
        QCOMPARE(panel.headingText(), QStringLiteral("Filters (no layer)"));
        QCOMPARE(panel.rowCount(), 0);
        // A document alone is not enough: no layer is shown.
        auto doc = paintedDocument();
        panel.setDocument(doc);
        panel.addFilter(make("blur"));
        panel.editFilter(0);
        QCOMPARE(ready.count(), 0);
        QVERIFY(!panel.openEditor());
        // The document has an active layer, yet the filter must not land on it: what counts is the
        // layer given to the panel, not the active one.
        QCOMPARE(stacks.count(doc->layers->activeLayer().get()), 0);
        QCOMPARE(doc->history->undoCount(), 0);
    }

    void layoutAndRows() {
        Fixture f;
        QCOMPARE(f.panel.headingText(), QStringLiteral("Filters - ink"));
        QCOMPARE(f.rowNames(), (QStringList{"Gaussian Blur", "Sharpen", "Mosaic"}));
        QStringList menu;
        for (QAction* a : f.panel.addMenu()->actions())
            menu << a->text();
        QStringList registry;
        for (const FilterEntry& e : kernelFilterRegistry())
            registry << e.name;
        QCOMPARE(menu, registry);
        QCOMPARE(f.panel.addButton()->popupMode(), QToolButton::InstantPopup);
        QVERIFY(f.panel.bakeButton()->toolTip().startsWith(QStringLiteral("Bake all enabled filters")));
        for (int row = 0; row < 3; ++row) {
            auto* check = f.panel.rowAt(row)->findChild<QCheckBox*>();
            // Row 1 is Sharpen, which the fixture switched off; rows 0 and 2 are on.
            QCOMPARE(check->isChecked(), row != 1);
            QCOMPARE(check->toolTip(), QStringLiteral("Enable / disable this filter"));
            const QStringList texts{"\u2191", "\u2193", "\u2026", "\u00d7"};
            const QStringList tips{"Move up", "Move down", "Edit settings", "Remove"};
            for (int i = 0; i < texts.size(); ++i) {
                QToolButton* b = f.rowButton(row, texts[i]);
                QVERIFY2(b, qPrintable(texts[i]));
                QCOMPARE(b->toolTip(), tips[i]);
                // Without focus on click, a press on a row button leaves the keyboard focus where
                // it was.
                QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            }
        }
        // A switch to a layer without filters empties the list.
        LayerPtr other = f.doc->layers->addLayer("bare");
        f.panel.setLayer(other.get());
        QCOMPARE(f.panel.rowCount(), 0);
        QCOMPARE(f.panel.headingText(), QStringLiteral("Filters - bare"));
    }

    void longNameElided() {
        Fixture f;
        f.panel.resize(260, 200);
        f.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        // The name is changed directly on the layer, so rebuild() has to be called for the heading
        // to pick it up. The full text is 10 + 120 = 130 characters, too wide for a panel of 260
        // pixels, hence the window is shown and laid out first.
        f.layer->name = std::string(120, 'w');
        f.panel.rebuild();
        const QString full = QStringLiteral("Filters - ") + QString(120, QLatin1Char('w'));
        QCOMPARE(f.panel.headingLabel()->toolTip(), full);
        const QString shown = f.panel.headingLabel()->text();
        QVERIFY2(shown.size() < full.size() && shown.endsWith(QChar(0x2026)), qPrintable(shown));
        // Wider again: the label follows its own resize.
        f.layer->name = "ink";
        f.panel.rebuild();
        f.panel.resize(600, 200);
        // The label may get its new width only once the event loop has run, so the text is waited
        // for and not compared at once.
        QTRY_COMPARE(f.panel.headingLabel()->text(), QStringLiteral("Filters - ink"));
    }

    void edits_data() {
        // The meaning of a and b depends on op: a is always the row, while b is the wanted state
        // (0 or 1) for "enable", the destination row for "move", and unused for "remove".
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("label"); // empty: no step at all
        QTest::addColumn<QStringList>("after");
        const QStringList start{"Gaussian Blur(on)", "Sharpen(off)", "Mosaic(on)"};
        QTest::newRow("disable") << "enable" << 0 << 0 << "Disable Filter"
                                 << QStringList{"Gaussian Blur(off)", "Sharpen(off)", "Mosaic(on)"};
        QTest::newRow("enable") << "enable" << 1 << 1 << "Enable Filter"
                                << QStringList{"Gaussian Blur(on)", "Sharpen(on)", "Mosaic(on)"};
        QTest::newRow("already on") << "enable" << 0 << 1 << "" << start;
        QTest::newRow("already off") << "enable" << 1 << 0 << "" << start;
        // The destination is the index the filter has afterwards: with Gaussian Blur taken out of
        // row 0, Sharpen and Mosaic close up to rows 0 and 1, and it goes back in at row 2.
        QTest::newRow("first to last") << "move" << 0 << 2 << "Reorder Filters"
                                       << QStringList{"Sharpen(off)", "Mosaic(on)", "Gaussian Blur(on)"};
        QTest::newRow("last up") << "move" << 2 << 1 << "Reorder Filters"
                                 << QStringList{"Gaussian Blur(on)", "Mosaic(on)", "Sharpen(off)"};
        // A move past either end leaves the list as it was but still records a step, unlike a move
        // onto the same row, which records nothing.
        QTest::newRow("up on first") << "move" << 0 << -1 << "Reorder Filters" << start;
        QTest::newRow("down on last") << "move" << 2 << 3 << "Reorder Filters" << start;
        QTest::newRow("onto itself") << "move" << 1 << 1 << "" << start;
        QTest::newRow("remove") << "remove" << 1 << 0 << "Remove Filter"
                                << QStringList{"Gaussian Blur(on)", "Mosaic(on)"};
    }

    void edits() {
        QFETCH(QString, op);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QString, label);
        QFETCH(QStringList, after);
        Fixture f;
        const QStringList before = f.now();
        QSignalSpy changed(&f.panel, &LayerFilterPanel::changed);
        // Both counts are taken before the edit. The lifetime one keeps growing over the data rows
        // of this test, so only the difference of one says anything about this edit.
        const uint64_t docEdits = f.doc->stats.filterEdits;
        const uint64_t lifetimeEdits = StatsStore::instance().aggregate.filterEdits;
        f.doc->modified = false;
        if (op == QLatin1String("enable"))
            f.panel.onSetEnabled(a, b != 0);
        else if (op == QLatin1String("move"))
            f.panel.onMove(a, b);
        else
            f.panel.onRemove(a);
        QCOMPARE(f.now(), after);
        if (label.isEmpty()) {
            QCOMPARE(f.doc->history->undoCount(), 0);
            QCOMPARE(f.doc->stats.filterEdits, docEdits);
            QVERIFY(!f.doc->modified);
            QCOMPARE(changed.count(), 0);
            return;
        }
        QCOMPARE(f.doc->history->undoLabels(), QStringList{label});
        QCOMPARE(f.doc->stats.filterEdits, docEdits + 1);
        QCOMPARE(StatsStore::instance().aggregate.filterEdits, lifetimeEdits + 1);
        QVERIFY(f.doc->modified);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.rowNames().size(), after.size());
        f.undo.onUndo();
        QCOMPARE(f.now(), before);
        f.undo.onRedo();
        QCOMPARE(f.now(), after);
    }

    // The row's own controls reach the same edits.
    void rowControls() {
        Fixture f;
        f.panel.rowAt(0)->findChild<QCheckBox*>()->click();
        QCOMPARE(f.now(), (QStringList{"Gaussian Blur(off)", "Sharpen(off)", "Mosaic(on)"}));
        // Mosaic goes from row 2 to row 1, and the removal at row 0 then takes out Gaussian Blur.
        // Each click relies on the row positions left by the one before.
        f.rowButton(2, "\u2191")->click();
        QCOMPARE(f.now(), (QStringList{"Gaussian Blur(off)", "Mosaic(on)", "Sharpen(off)"}));
        f.rowButton(0, "\u00d7")->click();
        QCOMPARE(f.now(), (QStringList{"Mosaic(on)", "Sharpen(off)"}));
        QCOMPARE(f.rowNames(), (QStringList{"Mosaic", "Sharpen"}));
        QCOMPARE(f.doc->history->undoLabels(),
                 (QStringList{"Disable Filter", "Reorder Filters", "Remove Filter"}));
    }

    void editorHandOver() {
        Fixture f;
        QStringList events;
        QList<FilterDialog*> readyEditors;
        connect(&f.panel, &LayerFilterPanel::filterEditorReady, &f.panel,
                [&](FilterDialog* e, const QString& heading) {
                    events << QStringLiteral("ready ") + heading;
                    readyEditors << e;
                });
        // The closed editor is logged by its position among the editors announced so far, so
        // "closed 0" is the first one opened. An editor that was never announced would read
        // "closed -1".
        connect(&f.panel, &LayerFilterPanel::filterEditorClosed, &f.panel,
                [&](FilterDialog* e) { events << QStringLiteral("closed %1").arg(readyEditors.indexOf(e)); });
        QSignalSpy changed(&f.panel, &LayerFilterPanel::changed);

        f.rowButton(0, "\u2026")->click();
        QVERIFY(f.panel.openEditor());
        QVERIFY(f.panel.openEditor()->live());
        QCOMPARE(f.panel.openEditor()->state(), f.layer);
        f.rowButton(2, "\u2026")->click();
        QCOMPARE(events,
                 (QStringList{"ready Edit Filter: Gaussian Blur", "closed 0", "ready Edit Filter: Mosaic"}));
        QCOMPARE(f.panel.openEditor(), readyEditors[1]);

        // A list edit lets go of the editor first; the unhosted editors then go, and the rows
        // follow each one gone.
        QPointer<FilterDialog> first = readyEditors[0];
        QPointer<FilterDialog> second = readyEditors[1];
        f.panel.onMove(0, 1);
        QCOMPARE(events.last(), QStringLiteral("closed 1"));
        QVERIFY(!f.panel.openEditor());
        QVERIFY(!f.panel.closeEditor());
        // Drops the signals sent up to here, the move's own among them, so that the two counted
        // below are one for each editor destroyed.
        changed.clear();
        QTRY_VERIFY(!first && !second);
        QTRY_COMPARE(changed.count(), 2);
    }

    // The editor puts the new filter into the stack; letting it go records the add as one step,
    // changed or not, and undo takes the filter out again.
    void addedFilterIsOneStep_data() {
        QTest::addColumn<bool>("changeIt");
        QTest::newRow("changed") << true;
        QTest::newRow("left as added") << false;
    }

    void addedFilterIsOneStep() {
        QFETCH(bool, changeIt);
        Fixture f;
        QSignalSpy ready(&f.panel, &LayerFilterPanel::filterEditorReady);
        const QStringList before = f.now();
        f.panel.addFilter(make("mosaic"));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready[0][1].toString(), QStringLiteral("Add Filter: Mosaic"));
        // The filter is in the stack as soon as the editor opens, before any step is recorded:
        // three from the fixture and the new one.
        QCOMPARE(f.stacks.count(f.layer.get()), 4);
        if (changeIt)
            f.panel.openEditor()->sliderAt(0)->setValue(f.panel.openEditor()->sliderAt(0)->value() + 5);
        // Has to be taken before closeEditor(), after which the panel no longer gives the editor
        // out.
        QPointer<FilterDialog> editor = f.panel.openEditor();
        QVERIFY(f.panel.closeEditor());
        QCOMPARE(f.doc->history->undoLabels(), QStringList{"Add Filter: Mosaic"});
        QTRY_VERIFY(!editor); // and its going records nothing more
        QCOMPARE(f.doc->history->undoCount(), 1);
        f.undo.onUndo();
        QCOMPARE(f.now(), before);
        f.undo.onRedo();
        QCOMPARE(f.stacks.count(f.layer.get()), 4);
    }

    void documentsKeepTheirStacks() {
        Fixture f;
        auto other = paintedDocument();
        LayerPtr otherLayer = other->layers->activeLayer();
        f.stacks.add(otherLayer.get(), make("median"));
        // An editor is opened so that the change of document has something to close; the spy then
        // shows that setting the same document leaves it open.
        f.panel.editFilter(0);
        QSignalSpy closed(&f.panel, &LayerFilterPanel::filterEditorClosed);
        f.panel.setDocument(f.doc); // the same one: kept, nothing closes
        QCOMPARE(closed.count(), 0);
        QCOMPARE(f.panel.layer(), f.layer.get());
        f.panel.setDocument(other);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!f.panel.layer());
        QCOMPARE(f.panel.headingText(), QStringLiteral("Filters (no layer)"));
        f.panel.setLayer(otherLayer.get());
        QCOMPARE(f.rowNames(), QStringList{"Median"});
        f.panel.setDocument(f.doc);
        f.panel.setLayer(f.layer.get());
        // Stacks belong to layers and not to the panel's current document, so switching there and
        // back changes neither of them.
        QCOMPARE(f.now(), (QStringList{"Gaussian Blur(on)", "Sharpen(off)", "Mosaic(on)"}));
        QCOMPARE(dumpStack(f.stacks, otherLayer.get()), QStringList{"Median(on)"});
    }

    void bake_data() {
        QTest::addColumn<QString>("layerKind");
        QTest::addColumn<bool>("bakes");
        QTest::newRow("pixel layer") << "pixels" << true;
        QTest::newRow("all disabled") << "allDisabled" << false;
        QTest::newRow("locked") << "locked" << false;
        QTest::newRow("half float") << "halfFloat" << false;
        QTest::newRow("type layer") << "type" << false;
        QTest::newRow("group folder") << "folder" << false;
    }

    void bake() {
        QFETCH(QString, layerKind);
        QFETCH(bool, bakes);
        Fixture f;
        LayerPtr layer = f.layer;
        if (layerKind == QLatin1String("halfFloat")) {
            // This layer differs from "ink" in its tile format and has two enabled filters of its
            // own, so the refusal cannot come from an empty or disabled stack.
            layer = std::make_shared<Layer>("half", 48, 40, 16, uint8_t(TileFormat::RgbaHalf));
            layer->pixels->setPixel(20, 20, Colour{1.0f, 0.5f, 0.25f, 1.0f});
            f.doc->layers->insertLayerPtr(1, layer);
            f.stacks.add(layer.get(), make("blur"));
            f.stacks.add(layer.get(), make("mosaic"));
            f.panel.setLayer(layer.get());
        }
        if (layerKind == QLatin1String("allDisabled"))
            for (int i = 0; i < 3; ++i)
                f.stacks.setEnabled(layer.get(), i, false);
        layer->locked = layerKind == QLatin1String("locked");
        layer->isText = layerKind == QLatin1String("type");
        if (layerKind == QLatin1String("folder"))
            layer->kind = LayerKind::GroupFolder;
        const QStringList stackBefore = dumpStack(f.stacks, layer.get());
        const QImage pixelsBefore = pixelsOf(*layer->pixels);
        // The reference: the enabled filters applied by hand, in list order.
        QImage expected = pixelsBefore;
        // Has to run before the bake, which takes the enabled entries out of the stack. Each
        // result is the input of the next filter: for the pixel layer blur runs first and mosaic
        // on the blurred image, with Sharpen skipped.
        for (const LayerFilterEntry& e : *f.stacks.stackOf(layer.get())) {
            if (!e.enabled)
                continue;
            QImage out(expected.size(), expected.format());
            e.filter->applyCpu(expected, out);
            expected = out;
        }
        f.doc->modified = false;

        f.panel.bake();
        if (!bakes) {
            QCOMPARE(dumpStack(f.stacks, layer.get()), stackBefore);
            QCOMPARE(pixelsOf(*layer->pixels), pixelsBefore);
            QCOMPARE(f.doc->history->undoCount(), 0);
            QVERIFY(!f.doc->modified);
            return;
        }
        QCOMPARE(f.now(), QStringList{"Sharpen(off)"});
        QCOMPARE(f.rowNames(), QStringList{"Sharpen"});
        // Makes sure the filters do alter this painting; otherwise a bake that did nothing would
        // pass the next comparison.
        QVERIFY(expected != pixelsBefore);
        QCOMPARE(pixelsOf(*layer->pixels), expected);
        // One bake leaves two steps with the same label, the change to the stack below and the
        // change to the pixels on top, so a full undo takes two calls.
        QCOMPARE(f.doc->history->undoLabels(), (QStringList{"Bake Filters", "Bake Filters"}));
        // Unlike the list edits, a bake does not add to the document's count of filter edits.
        QCOMPARE(f.doc->stats.filterEdits, uint64_t(0));
        QVERIFY(f.doc->modified);
        // The pixels come back first, under the emptied stack; then the filters.
        f.undo.onUndo();
        QCOMPARE(pixelsOf(*layer->pixels), pixelsBefore);
        QCOMPARE(f.now(), QStringList{"Sharpen(off)"});
        f.undo.onUndo();
        QCOMPARE(f.now(), stackBefore);
        QCOMPARE(pixelsOf(*layer->pixels), pixelsBefore);
        f.undo.onRedo();
        f.undo.onRedo();
        QCOMPARE(pixelsOf(*layer->pixels), expected);
        QCOMPARE(f.now(), QStringList{"Sharpen(off)"});
    }

    // Without tiles the bake still writes (and makes) tiles; both steps are recorded, so two
    // undos leave no tile and the whole stack again.
    void bakeLayerWithoutTiles() {
        Fixture f;
        LayerPtr bare = f.doc->layers->addLayer("bare");
        f.stacks.add(bare.get(), make("blur"));
        f.stacks.add(bare.get(), make("sharpen"));
        f.panel.setLayer(bare.get());
        QCOMPARE(tileCount(*bare->pixels), 0);
        f.panel.bake();
        QCOMPARE(f.doc->history->undoLabels(), (QStringList{"Bake Filters", "Bake Filters"}));
        QVERIFY(tileCount(*bare->pixels) > 0);
        // Both filters were enabled, so the bake leaves no entry behind, unlike on "ink", where
        // the disabled Sharpen stays.
        QCOMPARE(f.stacks.count(bare.get()), 0);
        f.undo.onUndo();
        QCOMPARE(tileCount(*bare->pixels), 0);
        f.undo.onUndo();
        QCOMPARE(dumpStack(f.stacks, bare.get()), (QStringList{"Gaussian Blur(on)", "Sharpen(on)"}));
    }
};

QTEST_MAIN(TestLayerFilterPanel)
#include "test_layer_filter_panel.moc"
