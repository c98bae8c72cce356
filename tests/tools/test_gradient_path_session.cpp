// Path sessions of the gradient tool over a recording host: defining drags, node hits and
// insertion in view space, the corner toggle, removal, fill-layer editing with its undo step,
// files saved meanwhile, and the preview's throttle on an injected clock.

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <deque>
#include <memory>

#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "io/document_io.h"
#include "support/recording_tool_host.h"
#include "support/test_settings.h"
#include "tools/gradient_path_session.h"
#include "tools/gradient_tool.h"

using namespace vesk;

namespace {

constexpr uint8_t kRgba8 = 0;

// The members are built in this order and destroyed in reverse: the settings store is in place
// before the tool is made, and session and tool go before the host they were given. host.doc is a
// bare pointer to the document that doc keeps alive.
struct Fixture {
    test::ScopedSettingsStore store;
    std::shared_ptr<Document> doc = std::make_shared<Document>(200, 100, 64, kRgba8, CanvasShape::Rectangle);
    test::RecordingToolHost host;
    GradientTool tool{host};
    GradientPathSession session{host, tool};

    // This body runs after tool and session are built, so their constructors can't count on a
    // document or on this zoom.
    explicit Fixture(float zoom = 1.0f) {
        host.doc = doc.get();
        host.zoomFactor = zoom;
    }
    // A tool session with a straight path from a to b.
    void define(QPointF a, QPointF b) {
        session.press(a, Qt::NoModifier);
        session.move(b, Qt::NoModifier);
        session.release();
    }
    // A gradient fill layer above the first, active, with this path (none when empty).
    LayerPtr addFillLayer(const std::vector<GradientPathNode>& nodes) {
        // The new layer gets index 1, above the one a new document starts with. That is the index
        // the tests pass to beginFillLayerEdit.
        LayerPtr layer = doc->layers->addLayer("Gradient Fill");
        layer->fill.kind = FillKind::Gradient;
        if (!nodes.empty()) {
            layer->fill.usePath = true;
            layer->fill.path.nodes = nodes;
        }
        // Changing the fill data does not change the layer's pixels; this call renders them from
        // it.
        layer->refreshFillContent();
        return layer;
    }
};

// Holds a copy of the pixels, so an image taken before an edit can be compared with one taken
// after it.
QImage imageOf(const TiledCanvas& c) {
    return c.copyRectToImage(Rect{0, 0, c.width(), c.height()});
}

} // namespace

class TestGradientPathSession : public QObject {
    Q_OBJECT

private slots:
    void aClickLeavesNoSession() {
        Fixture f;
        // The press alone opens a defining session. Without a move the release closes it again,
        // and silently, since there is no path to announce.
        f.session.press(QPointF(50, 50), Qt::NoModifier);
        QVERIFY(f.session.active());
        QVERIFY(f.session.defining());
        f.session.release();
        QVERIFY(!f.session.active());
        QVERIFY(f.host.messages.isEmpty());
    }

    // Canvas length times zoom decides: 2 canvas px at 4x are 8 on screen and are kept, while 4 at
    // 0.5x are only 2 and are dropped.
    void defineDragNeedsFiveViewPixels_data() {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<double>("canvasLength");
        QTest::addColumn<bool>("kept");
        QTest::newRow("4 px at 1x") << 1.0f << 4.0 << false;
        QTest::newRow("6 px at 1x") << 1.0f << 6.0 << true;
        QTest::newRow("2 canvas px at 4x") << 4.0f << 2.0 << true;
        QTest::newRow("4 canvas px at 0.5x") << 0.5f << 4.0 << false;
    }
    void defineDragNeedsFiveViewPixels() {
        QFETCH(float, zoom);
        QFETCH(double, canvasLength);
        QFETCH(bool, kept);
        Fixture f(zoom);
        f.define(QPointF(20, 20), QPointF(20 + canvasLength, 20));
        QCOMPARE(f.session.active(), kept);
        QCOMPARE(f.host.messages.contains(QStringLiteral("Gradient+: Enter applies, Esc cancels")), kept);
    }

    // The middle node is pulled up first because on a straight line a corner and a smooth node
    // would give the same curve.
    void altTogglesCornerAndBack() {
        Fixture f;
        f.define(QPointF(20, 50), QPointF(180, 50));
        f.session.press(QPointF(100, 50), Qt::NoModifier); // on the curve: a node inserted
        f.session.move(QPointF(100, 20), Qt::NoModifier);
        f.session.release();
        QCOMPARE(f.session.path().nodes.size(), size_t(3));
        const std::vector<Point2D> smooth = f.session.path().resample(1.0f);
        f.session.press(QPointF(100, 20), Qt::AltModifier);
        QCOMPARE(f.session.path().nodes[1].corner, uint8_t(1));
        QVERIFY(f.session.path().resample(1.0f) != smooth);
        QCOMPARE(f.session.draggedNode(), -1); // no drag starts
        // No release is needed between the two presses, as neither starts a drag.
        f.session.press(QPointF(100, 20), Qt::AltModifier);
        QCOMPARE(f.host.messages.mid(f.host.messages.size() - 2),
                 (QStringList{QStringLiteral("Corner node"), QStringLiteral("Smooth node")}));
        // Exact equality is right here: toggling twice has to leave the node positions untouched.
        QCOMPARE(f.session.path().resample(1.0f), smooth);
    }

    void laterOfStackedNodesWins() {
        Fixture f;
        f.define(QPointF(20, 50), QPointF(180, 50));
        f.session.press(QPointF(100, 50), Qt::NoModifier);
        f.session.move(QPointF(181, 51), Qt::NoModifier); // the new node 1 onto the last node
        f.session.release();
        QCOMPARE(f.session.path().nodes.size(), size_t(3));
        // The point is 0.71 px from both node 1 at (181, 51) and node 2 at (180, 50), so distance
        // can't settle it and the higher index wins.
        QCOMPARE(f.session.hitNode(QPointF(180.5, 50.5)), 2);
        // A distance of exactly 11 view px still counts as a hit.
        QCOMPARE(f.session.hitNode(QPointF(20, 61)), 0);
        QCOMPARE(f.session.hitNode(QPointF(20, 61.5)), -1); // beyond 11 view px
    }

    // The same offsets give the same answers at both zooms, so the reach is measured on screen: 20
    // view px are 6.7 canvas px at 3x. The limit lies somewhere between 20 and 30.
    void curveHitInViewPixels_data() {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<double>("viewOffset");
        QTest::addColumn<bool>("inserts");
        QTest::newRow("20 px at 1x") << 1.0f << 20.0 << true;
        QTest::newRow("30 px at 1x") << 1.0f << 30.0 << false;
        QTest::newRow("20 px at 3x") << 3.0f << 20.0 << true;
        QTest::newRow("30 px at 3x") << 3.0f << 30.0 << false;
    }
    void curveHitInViewPixels() {
        QFETCH(float, zoom);
        QFETCH(double, viewOffset);
        QFETCH(bool, inserts);
        Fixture f(zoom);
        f.define(QPointF(10, 50), QPointF(60, 50));
        QVERIFY(f.session.active());
        // x = 35 is halfway along the path, 25 canvas px from either end. That is beyond the reach
        // of the nodes, so only the curve can be hit.
        const QPointF press(35, 50 + viewOffset / zoom);
        f.session.press(press, Qt::NoModifier);
        if (inserts) {
            QCOMPARE(f.session.path().nodes.size(), size_t(3));
            QCOMPARE(f.session.draggedNode(), 1);
            // The node is put on the curve at y = 50, not under the pointer.
            QVERIFY(std::abs(f.session.path().nodes[1].y - 50.0f) < 0.01f);
        } else {
            // Off the curve a tool session starts a new path from the press.
            QCOMPARE(f.session.path().nodes.size(), size_t(2));
            QVERIFY(f.session.defining());
            QCOMPARE(f.session.path().nodes[0].y, float(press.y()));
        }
    }

    void removalKeepsTwoNodes() {
        Fixture f;
        f.define(QPointF(20, 50), QPointF(180, 50));
        f.session.press(QPointF(20, 50), Qt::ControlModifier);
        QCOMPARE(f.session.path().nodes.size(), size_t(2));
        QCOMPARE(f.host.messages.last(), QStringLiteral("A path needs at least two nodes."));
        f.session.press(QPointF(100, 50), Qt::NoModifier);
        f.session.release();
        f.session.press(QPointF(100, 50), Qt::ControlModifier);
        QCOMPARE(f.session.path().nodes.size(), size_t(2));
        // Node 1 is the old end again, so it was the inserted node that went.
        QCOMPARE(f.session.path().nodes[1].x, 180.0f);
    }

    void shiftSnapsFromTheNeighbour_data() {
        QTest::addColumn<int>("node");
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QPointF>("expected");
        // Nodes (20, 50), (100, 50), (180, 50). The first snaps round the second.
        // (30, 42) lies 70.46 px from (100, 50) at 186.5 degrees: onto 180 at that distance.
        QTest::newRow("first, from the second") << 0 << QPointF(30, 42) << QPointF(100 - 70.4557, 50);
        // (150, 19) lies 58.83 px from (100, 50) at -31.8 degrees: onto -45.
        QTest::newRow("last, from the one before")
            << 2 << QPointF(150, 19) << QPointF(100 + 41.5994, 50 - 41.5994);
    }
    void shiftSnapsFromTheNeighbour() {
        QFETCH(int, node);
        QFETCH(QPointF, pointer);
        QFETCH(QPointF, expected);
        Fixture f;
        f.define(QPointF(20, 50), QPointF(180, 50));
        f.session.press(QPointF(100, 50), Qt::NoModifier);
        f.session.release();
        // Pressing at the node's own position makes sure that it is hit and not the curve beside
        // it.
        const GradientPathNode at = f.session.path().nodes[size_t(node)];
        f.session.press(QPointF(at.x, at.y), Qt::NoModifier);
        QCOMPARE(f.session.draggedNode(), node);
        // Shift turns the line from the neighbour to the nearest multiple of 45 degrees and keeps
        // its length. In the second row 58.83 * cos 45 gives 41.5994 on both axes.
        f.session.move(pointer, Qt::ShiftModifier);
        const GradientPathNode got = f.session.path().nodes[size_t(node)];
        QVERIFY2(std::abs(got.x - expected.x()) < 0.01 && std::abs(got.y - expected.y()) < 0.01,
                 qPrintable(QStringLiteral("%1, %2").arg(got.x).arg(got.y)));
    }

    void enterPaintsTheToolPath() {
        Fixture f;
        f.define(QPointF(20, 50), QPointF(180, 50));
        f.session.apply();
        QVERIFY(!f.session.active());
        QCOMPARE(f.doc->history->undoLabels(), QStringList{QStringLiteral("Gradient+")});
        // x = 190 is 10 px past the end of the path, so the last colour has to carry on beyond it.
        QVERIFY(f.doc->layers->layerAt(0)->pixels->pixelAt(190, 50).a > 0.99f);
    }

    void fillLayerSessions_data() {
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<int>("steps");
        // A layer without a path is given three default nodes. They differ from what its fill
        // held, so applying them is a change worth an undo step even though nothing was dragged.
        QTest::newRow("empty path: the default records") << false << 1;
        QTest::newRow("unchanged path records nothing") << true << 0;
    }
    void fillLayerSessions() {
        QFETCH(bool, withPath);
        QFETCH(int, steps);
        Fixture f;
        const LayerPtr layer =
            f.addFillLayer(withPath ? std::vector<GradientPathNode>{{10, 10, 0}, {190, 90, 0}}
                                    : std::vector<GradientPathNode>{});
        QVERIFY(f.session.beginFillLayerEdit(1));
        QCOMPARE(f.host.pathSessionChanges, std::vector<bool>{true});
        QCOMPARE(f.session.path().nodes.size(), size_t(withPath ? 2 : 3));
        if (!withPath)
            QCOMPARE(f.session.path().nodes[0].x, 30.0f); // 0.15 of the width
        f.session.press(QPointF(100, 5), Qt::NoModifier); // empty canvas: nothing in a fill session
        QVERIFY(!f.session.defining());
        f.session.apply();
        QVERIFY(!f.session.active());
        QCOMPARE(f.host.pathSessionChanges, (std::vector<bool>{true, false}));
        QCOMPARE(f.doc->history->undoCount(), steps);
        // The host hears of a finished stroke only when a step was recorded.
        QCOMPARE(f.host.strokesCompleted, steps);
        if (steps)
            QCOMPARE(f.doc->history->undoLabels(), QStringList{QStringLiteral("Edit Gradient Path")});
        // Holds for both rows: applying switches the path on for the layer that had none.
        QVERIFY(layer->fill.usePath);
    }

    void editStepHoldsBothPathsAndPixels() {
        Fixture f;
        const LayerPtr layer = f.addFillLayer({{10, 10, 0}, {190, 90, 0}});
        const QImage before = imageOf(*layer->pixels);
        // A copy, because applying the session changes the layer's own fill.
        const FillData fillBefore = layer->fill;
        QVERIFY(f.session.beginFillLayerEdit(1));
        // This is the last node's position, so the press drags that node and inserts none.
        f.session.press(QPointF(190, 90), Qt::NoModifier);
        f.session.move(QPointF(100, 95), Qt::NoModifier);
        f.session.release();
        f.session.apply();
        const HistoryEntry* step = f.doc->history->undoTop();
        QVERIFY(step);
        QCOMPARE(step->label, std::string("Edit Gradient Path"));
        QCOMPARE(step->target, 1);
        QVERIFY(step->fillBefore == fillBefore);
        // The step's after has to match the live fill, or a redo would bring back something else.
        QVERIFY(step->fillAfter == layer->fill);
        QCOMPARE(layer->fill.path.nodes[1].x, 100.0f);
        QVERIFY(imageOf(*layer->pixels) != before);
        // Putting the step's before back and rendering gives the old pixels.
        layer->fill = step->fillBefore;
        layer->refreshFillContent();
        QCOMPARE(imageOf(*layer->pixels), before);
    }

    void deletedFillLayerIsReported() {
        Fixture f;
        f.addFillLayer({});
        QVERIFY(f.session.beginFillLayerEdit(1));
        // The layer goes while the session is still open. apply has to notice, close the session,
        // say so and record nothing.
        f.doc->layers->eraseLayer(1);
        f.session.apply();
        QVERIFY(!f.session.active());
        QCOMPARE(f.host.messages.last(),
                 QStringLiteral("That fill layer has gone - the path was not applied."));
        QCOMPARE(f.doc->history->undoCount(), 0);
    }

    void onlyGradientFillLayersAreEdited() {
        Fixture f;
        QVERIFY(!f.session.beginFillLayerEdit(0)); // an ordinary layer
        // There is no layer with index 5. It is refused like the ordinary layer, and no session is
        // left open.
        QVERIFY(!f.session.beginFillLayerEdit(5));
        QVERIFY(!f.session.active());
    }

    // The layer is left out of the view, not hidden in the document: a file saved while its
    // path is edited keeps it visible.
    void savedDuringASessionTheLayerStaysVisible() {
        Fixture f;
        const LayerPtr layer = f.addFillLayer({{10, 10, 0}, {190, 90, 0}});
        QVERIFY(f.session.beginFillLayerEdit(1));
        // The mark is a bare pointer to the layer, so it has to be cleared when the session ends.
        QCOMPARE(f.doc->layers->hiddenInView, layer.get());
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("during.wip")).toStdString();
        QVERIFY(DocumentIO::saveWip(*f.doc, path, nullptr));
        const WipReadResult read = DocumentIO::readWip(path);
        QVERIFY(read.document);
        QCOMPARE(read.document->layers->count(), 2);
        QVERIFY(read.document->layers->layerAt(1)->visible);
        // The mark belongs to the view, so it must not come back from the file.
        QCOMPARE(read.document->layers->hiddenInView, nullptr);
        f.session.end();
        QCOMPARE(f.doc->layers->hiddenInView, nullptr);
        QVERIFY(layer->visible);
    }

    void previewThrottle() {
        // A clock that reads from a script first: the first build starts at 1000 and takes
        // 12 ms, and the render clock restarts when it ends.
        struct ScriptedClock : test::RecordingToolHost {
            mutable std::deque<int64_t> script;
            // Uses up one scripted reading per call, which is why the script is mutable in a const
            // method. Once the script is empty, the clock value set by the test takes over.
            int64_t nowMs() const override {
                if (script.empty())
                    return clock;
                const int64_t t = script.front();
                script.pop_front();
                return t;
            }
        };
        test::ScopedSettingsStore store;
        auto doc = std::make_shared<Document>(200, 100, 64, kRgba8, CanvasShape::Rectangle);
        ScriptedClock host;
        host.doc = doc.get();
        // A further clock reading before or during the first build would use up one of these and
        // break the 12 ms below.
        host.script = {1000, 1012, 1012};
        GradientTool tool{host};
        GradientPathSession session{host, tool};
        session.press(QPointF(20, 50), Qt::NoModifier);
        QCOMPARE(session.lastBuildMs(), 12);
        QVERIFY(!session.previewPending());
        // 10 ms after that render: the update waits for 30 ms after it.
        host.clock = 1022;
        session.move(QPointF(180, 50), Qt::NoModifier);
        QVERIFY(session.previewPending());
        QVERIFY(session.previewTimer()->isActive());
        // The next render is due at 1012 + 30 = 1042, which is 20 ms after 1022.
        QCOMPARE(session.previewTimer()->interval(), 20);
        // A trailing request merges into the shot already waiting.
        host.clock = 1027;
        session.move(QPointF(170, 50), Qt::NoModifier);
        // Restarted at 1027, the timer would be set to 1042 - 1027 = 15 ms. The 20 shows that it
        // was left as it was.
        QCOMPARE(session.previewTimer()->interval(), 20);
        // Runs the event loop so that the real timer can fire, while the host's clock stands still
        // at 1027.
        QTRY_VERIFY(!session.previewPending());
        QVERIFY(!session.previewTimer()->isActive());
        QCOMPARE(session.field().segments.empty(), false);
        // Releasing flushes a pending update at once: the field matches the nodes.
        host.clock = 1040;
        // 1040 is 13 ms after the render at 1027 and so inside the 30 ms. The move has to wait,
        // which gives the release something to flush.
        session.move(QPointF(160, 50), Qt::NoModifier);
        QVERIFY(session.previewPending());
        session.release();
        QVERIFY(!session.previewPending());
        QVERIFY(!session.previewTimer()->isActive());
    }

    void previewFollowsTheView() {
        Fixture f(2.0f);
        // The ramp ends in the host's background colour, so red is expected past the path's end.
        f.host.background = Colour{1, 0, 0, 1};
        f.define(QPointF(20, 50), QPointF(180, 50));
        const QImage& image = f.session.previewImage(QSize(800, 300), 1.0);
        QCOMPARE(image.size(), QSize(800, 300));
        // View x 400 is canvas x 200, the right edge: beyond it nothing; before it the end colour.
        QCOMPARE(qAlpha(image.pixel(401, 100)), 0);
        // View x 398 is canvas x 199, beyond the path's end at 180, so the end colour stands there
        // in full but for the dither.
        QVERIFY(qRed(image.pixel(398, 100)) >= 250); // dithered
        QCOMPARE(qAlpha(image.pixel(398, 100)), 255);
        // A wide widget scales down to 1400 px on its longer side.
        const QImage& big = f.session.previewImage(QSize(2800, 700), 1.0);
        // The scale is 1400 / 2800 = 0.5, which also halves the height. The ratio of 1.0 / 0.5 = 2
        // lets the smaller image cover the same area when drawn.
        QCOMPARE(big.size(), QSize(1400, 350));
        QCOMPARE(big.devicePixelRatio(), 2.0); // the widget's ratio over the scale
    }
};

// The application object made here also supplies the event loop machinery that the preview's
// QTimer needs in order to fire.
QTEST_MAIN(TestGradientPathSession)
#include "test_gradient_path_session.moc"
