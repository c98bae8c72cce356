// The gradient fill editor on a real document with a gradient fill layer and a real canvas
// widget (offscreen platform, no GL): the apply and history timers stepped through their own
// timeout handlers, the controls and their fields, the path style, the hosting panel's close,
// and the path session on the canvas.
#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "support/test_settings.h"
#include "ui/gradient/gradient_anchors_widget.h"
#include "ui/gradient/gradient_fill_editor.h"
#include "ui/gradient/gradient_ramp_editor.h"
#include "ui/overlays/overlay_modifier_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// The two colours differ in red, green and blue, so a stop taken from the wrong one, or a ramp the
// wrong way round, fails an exact comparison.
const Colour kForeground{0.9f, 0.2f, 0.1f, 1.0f};
const Colour kBackground{0.1f, 0.3f, 0.8f, 1.0f};

// A document with one gradient fill layer. The fill is left at its defaults apart from the kind,
// and changesRenderAndRecord counts on this: its default angle is 90. The index is read once,
// here, and goes stale when the stack changes, which stepGoesToTheEditorsOwnDocument makes use of.
struct Painting {
    explicit Painting(int w = 200, int h = 160) {
        doc = std::make_shared<Document>(w, h, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        FillData fd;
        fd.kind = FillKind::Gradient;
        layer = doc->layers->addFillLayer(fd, "Gradient Fill");
        index = doc->layers->indexOf(layer.get());
    }
    // Raised by every refill of the layer.
    int64_t revision() const {
        // Only the tile at (0, 0) is watched, and -1 stands for a tile that does not exist yet.
        // Callers compare for inequality, so the first appearance of the tile counts as a render
        // too.
        const auto tile = layer->pixels->findTile(0, 0);
        return tile ? tile->revision() : -1;
    }
    std::shared_ptr<Document> doc;
    std::shared_ptr<Layer> layer;
    int index = -1;
};

// Without a canvas argument the editor gets null and must still apply and record. Tests declare
// the Painting, and the canvas if there is one, before the editor, so the editor is destroyed
// first.
std::unique_ptr<GradientFillEditor> editorFor(const Painting& p, CanvasWidget* canvas = nullptr) {
    return std::make_unique<GradientFillEditor>(p.layer, p.index, canvas, p.doc, kForeground, kBackground);
}

// Exact on all four channels with no tolerance: the colours compared here are handed through the
// editor unchanged, not computed.
bool sameColour(const Colour& a, const Colour& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

// Each test builds its own Painting and an editor on it, changes a control, then looks at three
// places: edited() holds the control's value at once, the layer gets it when the apply handler or
// a flush runs, and the document's history gets it when the history handler or a flush runs. No
// test waits for a delay; the timeout handlers are called directly, which keeps the results
// independent of the machine's speed.
class TestGradientFillEditor : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this pair around every test function and every data row. The explicit reset in
    // cleanup destroys the old store before the next one is built; assigning alone would build the
    // new one while the old still existed.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }

    void controlsLoadedFromTheLayer();
    void changesRenderAndRecord_data();
    void changesRenderAndRecord();
    void closingThePanelAppliesAndRecords();
    void sourceAndRamp();
    void pathStyleMakesDefaultPathAndShowsItsRows();
    void dialAndAngle_data();
    void dialAndAngle();
    void stepGoesToTheEditorsOwnDocument();
    void editPathOnCanvas();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestGradientFillEditor::controlsLoadedFromTheLayer() {
    Painting p;
    // The fill is set before the editor exists, because it is the loading in the constructor that
    // is tested here.
    p.layer->fill.angle = 30.0f;
    p.layer->fill.scale = 1.0f;
    p.layer->fill.reverse = true;
    p.layer->fill.style = GradientStyle::Radial;
    auto editor = editorFor(p);
    // Compares the shared pointers, so the editor must work on this very layer and not on an equal
    // copy.
    QCOMPARE(editor->state(), p.layer);
    QCOMPARE(editor->styleCombo()->currentData().toInt(), int(GradientStyle::Radial));
    QCOMPARE(editor->angleSpin()->value(), 30.0);
    // The dial counts from 90 degrees and turns the other way, dial = 90 - angle, so 30 degrees
    // sits at 60.
    QCOMPARE(editor->angleDial()->value(), GradientFillEditor::dialForAngle(30.0));
    QCOMPARE(editor->scaleSlider()->value(), 100);
    QCOMPARE(editor->scaleLabel()->text(), QStringLiteral("100 %"));
    // The box shows words here instead of a number, so its text is compared and not its value.
    QCOMPARE(editor->bandSpin()->text(), QStringLiteral("Whole canvas"));
    QVERIFY(editor->reverseCheck()->isChecked());
    QCOMPARE(editor->rampEditor()->anchors()->stops().size(), p.layer->fill.stops.size());
    QCOMPARE(editor->angleSpin()->suffix(), QStringLiteral(" \u00b0"));
    QCOMPARE(editor->angleDial()->size(), QSize(46, 46));
    QCOMPARE(editor->angleDial()->focusPolicy(), Qt::NoFocus);
    // Wrapping lets the dial turn through its seam: 359 and 0 are neighbours, 91 and 90 degrees.
    QVERIFY(editor->angleDial()->wrapping());
    QCOMPARE(editor->editPathButton()->text(), QStringLiteral("Edit Path on Canvas"));
    // Loading the controls is not an edit.
    QVERIFY(!editor->applyTimer().isActive());
    // The apply delay is the shorter of the two, so several renders can fall within the wait for
    // one history step.
    QCOMPARE(editor->applyTimer().interval(), 120);
    QCOMPARE(editor->historyTimer().interval(), 700);
    QVERIFY(editor->applyTimer().isSingleShot() && editor->historyTimer().isSingleShot());
    // QWidget::close returns false when the widget ignores the close event: the editor does not
    // close on its own, only with its panel.
    QVERIFY(!editor->close());
}

void TestGradientFillEditor::changesRenderAndRecord_data() {
    // Steps: "a=N" the painter sets the angle box to N; "A" the apply timer fires; "H" the
    // history timer fires; "F" the host flushes (as the panel does when it closes).
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("renders");
    QTest::addColumn<int>("steps");
    QTest::addColumn<float>("angle"); // in the layer at the end
    // Each change leaves one pending apply, so A renders 30 alone and 10 and 20 never reach the
    // layer.
    QTest::newRow("three quick changes: one render, one step") << "a=10 a=20 a=30 A H" << 1 << 1 << 30.0f;
    QTest::newRow("spaced changes: a render each, one step") << "a=10 A a=20 A H" << 2 << 1 << 20.0f;
    // The default angle is 90. Both applies render, but at H the fill equals the baseline again,
    // so no step is made and the document stays unmodified.
    QTest::newRow("a change and its reversal: nothing recorded") << "a=10 A a=90 A H" << 2 << 0 << 90.0f;
    // The flush finds the apply still pending, so it has to render first and then record.
    QTest::newRow("flushed before the apply delay") << "a=45 F" << 1 << 1 << 45.0f;
    // Here the render has already happened at A; the flush must record without rendering a second
    // time.
    QTest::newRow("history timer cut short by a flush") << "a=45 A F" << 1 << 1 << 45.0f;
    QTest::newRow("no change") << "F" << 0 << 0 << 90.0f;
}

void TestGradientFillEditor::changesRenderAndRecord() {
    QFETCH(QString, script);
    QFETCH(int, renders);
    QFETCH(int, steps);
    QFETCH(float, angle);
    Painting p;
    // A copy, taken before the editor can touch the layer; the recorded step must lead back to it.
    const FillData before = p.layer->fill;
    auto editor = editorFor(p);
    QSignalSpy history(editor.get(), &GradientFillEditor::historyChanged);
    int rendered = 0;
    int64_t revision = p.revision();
    for (const QString& step : script.split(QLatin1Char(' '))) {
        if (step.startsWith(QStringLiteral("a="))) {
            // mid(2) drops the "a=". A spin box emits nothing when set to the value it already
            // holds, so each "a=" step in the scripts has to differ from the angle before it.
            editor->angleSpin()->setValue(step.mid(2).toDouble());
            QVERIFY(editor->applyTimer().isActive());
        } else if (step == QStringLiteral("A")) {
            QVERIFY(editor->applyTimer().isActive());
            // Calling the slot does not stop a running timer, so the check after it holds only if
            // the handler stops the timer itself. The handler also has to start the history timer.
            editor->onApplyTimeout();
            QVERIFY(!editor->applyTimer().isActive());
            QVERIFY(editor->historyTimer().isActive());
        } else if (step == QStringLiteral("H")) {
            QVERIFY(editor->historyTimer().isActive());
            editor->onHistoryTimeout();
        } else if (step == QStringLiteral("F")) {
            editor->flush();
            QVERIFY(!editor->applyTimer().isActive() && !editor->historyTimer().isActive());
        }
        // Compared after every step, so the count is of steps that rendered: two refills within
        // one step would count once.
        if (p.revision() != revision) {
            ++rendered;
            revision = p.revision();
        }
    }
    QCOMPARE(rendered, renders);
    QCOMPARE(p.doc->history->undoCount(), steps);
    QCOMPARE(history.count(), steps);
    QCOMPARE(p.layer->fill.angle, angle);
    // The document becomes modified through a recorded step, so a change that was taken back
    // leaves it unmodified although it rendered twice.
    QCOMPARE(p.doc->modified, steps > 0);
    if (steps > 0) {
        // The top entry exists only when something was recorded, hence the guard above.
        const HistoryEntry& entry = *p.doc->history->undoTop();
        QCOMPARE(entry.label, std::string("Edit Gradient Fill"));
        QCOMPARE(entry.fillBefore, before);
        QCOMPARE(entry.fillAfter, p.layer->fill);
        QCOMPARE(entry.target, p.index);
        // Recording moves the baseline to the recorded fill, so the next step starts from there
        // and not from the original.
        QCOMPARE(editor->baseline(), p.layer->fill);
    }
}

void TestGradientFillEditor::closingThePanelAppliesAndRecords() {
    Painting p;
    // A plain widget stands in as the panel's parent. It is declared after the Painting, so
    // whatever it still owns at the end goes before the document does.
    QWidget canvas;
    canvas.resize(900, 700);
    canvas.show();
    auto* panel = new OverlayModifierPanel(QStringLiteral("modifier"), &canvas);
    // release() hands the editor over to the panel. The QPointer turns null when the editor is
    // deleted, which is how the test sees it go.
    QPointer<GradientFillEditor> editor = editorFor(p).release();
    panel->setContent(editor, QStringLiteral("Gradient Fill"));
    QVERIFY(panel->isVisible());
    // Leaves the apply timer pending, so the close has to apply the angle as well as record it.
    editor->angleSpin()->setValue(-45.0);
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    QCOMPARE(p.layer->fill.angle, -45.0f);
    QCOMPARE(p.doc->history->undoCount(), 1);
    // Objects given to deleteLater go when their DeferredDelete event is delivered. No event loop
    // returns here, so the events are sent by hand, for all receivers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
    // Deleting it afterwards records nothing more.
    QCOMPARE(p.doc->history->undoCount(), 1);
}

void TestGradientFillEditor::sourceAndRamp() {
    Painting p;
    auto editor = editorFor(p);
    // Entries are found by their data and not by their row: 0 is foreground to background, 1
    // foreground to transparent, 2 custom.
    QComboBox* source = editor->sourceCombo();
    const std::vector<GradientStop> original = p.layer->fill.stops;

    // "Custom" keeps the stops and changes nothing to re-render.
    source->setCurrentIndex(source->findData(2));
    QVERIFY(!editor->applyTimer().isActive());
    QCOMPARE(editor->edited().stops.size(), original.size());
    QVERIFY(sameColour(editor->edited().stops[0].colour, original[0].colour));

    // Foreground to transparent: the foreground at both ends, the far one clear.
    source->setCurrentIndex(source->findData(1));
    QVERIFY(editor->applyTimer().isActive());
    const std::vector<GradientStop>& stops = editor->edited().stops;
    QCOMPARE(stops.size(), size_t(2));
    QVERIFY(sameColour(stops[0].colour, kForeground));
    // Only the alpha differs at the far end. With the colour kept, the ramp fades out without
    // drifting towards another colour.
    QCOMPARE(stops[1].colour.r, kForeground.r);
    QCOMPARE(stops[1].colour.a, 0.0f);
    QCOMPARE(editor->rampEditor()->anchors()->stops()[1].colour.a, 0.0f);
    source->setCurrentIndex(source->findData(0));
    QVERIFY(sameColour(editor->edited().stops[1].colour, kBackground));

    // A ramp edit switches the source to "Custom" and keeps the edited stops.
    editor->onApplyTimeout();
    // The apply handler has just stopped its timer, so the active timer checked at the end can
    // only come from this flip. It is made on the anchors widget, so the editor has to hear of it
    // through the ramp editor.
    editor->rampEditor()->anchors()->flip();
    QCOMPARE(source->currentData().toInt(), 2);
    QCOMPARE(int(editor->edited().source), int(GradientSource::Custom));
    QVERIFY(sameColour(editor->edited().stops[0].colour, kBackground));
    QVERIFY(sameColour(editor->edited().stops[1].colour, kForeground));
    QVERIFY(editor->applyTimer().isActive());
}

void TestGradientFillEditor::pathStyleMakesDefaultPathAndShowsItsRows() {
    Painting p(1000, 800);
    auto editor = editorFor(p);
    const QStringList pathRows{"Wrap:", "Band:", "Smooth:", "Nodes:"};
    const QStringList angleRows{"Angle:", "Scale:"};
    // Gives 0 when label and field are both hidden, 2 when both show, 1 when they disagree and -1
    // when the row does not exist. isVisibleTo is used because the editor itself is never shown,
    // and isVisible would be false throughout.
    const auto shown = [&](const QString& row) {
        QLabel* label = editor->rowLabel(row);
        QWidget* field = editor->rowField(row);
        if (!label || !field)
            return -1;
        return int(label->isVisibleTo(editor.get())) + int(field->isVisibleTo(editor.get()));
    };
    for (const QString& row : pathRows)
        QCOMPARE(shown(row), 0);
    for (const QString& row : angleRows)
        QCOMPARE(shown(row), 2);

    QSignalSpy layout(editor.get(), &GradientFillEditor::layoutChanged);
    // The path entry carries -1 and turns usePath on instead of choosing a gradient style; 0 is
    // linear.
    editor->styleCombo()->setCurrentIndex(editor->styleCombo()->findData(-1));
    // One signal for the whole change, although six rows switch between shown and hidden.
    QCOMPARE(layout.count(), 1);
    const FillData& fill = editor->edited();
    QVERIFY(fill.usePath);
    QCOMPARE(fill.path.nodes.size(), size_t(3));
    // The default path rises from lower left to upper right: 15, 50 and 85 percent of the 1000
    // width, and 75, 50 and 25 percent of the 800 height.
    const QPointF expected[3] = {{150, 600}, {500, 400}, {850, 200}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(fill.path.nodes[size_t(i)].x, float(expected[i].x()));
        QCOMPARE(fill.path.nodes[size_t(i)].y, float(expected[i].y()));
        QCOMPARE(int(fill.path.nodes[size_t(i)].corner), 0);
    }
    QCOMPARE(int(fill.path.wrap), 0);
    QCOMPARE(fill.path.band, 0.0f);
    QCOMPARE(fill.path.blend, 12.0f);
    QVERIFY(fill.path.blur);
    QCOMPARE(editor->smoothSpin()->value(), 12);
    for (const QString& row : pathRows)
        QCOMPARE(shown(row), 2);
    for (const QString& row : angleRows)
        QCOMPARE(shown(row), 0);

    // Back to linear keeps the path for later and hides its rows again.
    editor->styleCombo()->setCurrentIndex(editor->styleCombo()->findData(0));
    QVERIFY(!editor->edited().usePath);
    // usePath alone decides whether the path is used, so the nodes survive a change of style.
    QCOMPARE(editor->edited().path.nodes.size(), size_t(3));
    QCOMPARE(shown(QStringLiteral("Band:")), 0);
}

void TestGradientFillEditor::dialAndAngle_data() {
    // The angle is 90 - dial, brought into the range above -180 up to 180. Dial 270 gives -180,
    // which becomes 180; dial 359 gives -269, which becomes 91.
    QTest::addColumn<bool>("fromDial");
    QTest::addColumn<double>("input");
    QTest::addColumn<int>("dial");
    QTest::addColumn<double>("angle");
    QTest::newRow("dial 0 is 90 degrees") << true << 0.0 << 0 << 90.0;
    QTest::newRow("dial 90 is 0 degrees") << true << 90.0 << 90 << 0.0;
    QTest::newRow("dial 180 is -90") << true << 180.0 << 180 << -90.0;
    QTest::newRow("dial 270 is 180") << true << 270.0 << 270 << 180.0;
    QTest::newRow("dial 359 is 91") << true << 359.0 << 359 << 91.0;
    QTest::newRow("90 degrees on the dial") << false << 90.0 << 0 << 90.0;
    QTest::newRow("0 degrees on the dial") << false << 0.0 << 90 << 0.0;
    QTest::newRow("-90 degrees on the dial") << false << -90.0 << 180 << -90.0;
    QTest::newRow("180 degrees on the dial") << false << 180.0 << 270 << 180.0;
    QTest::newRow("-180 is 180") << false << -180.0 << 270 << 180.0;
    QTest::newRow("45 degrees on the dial") << false << 45.0 << 45 << 45.0;
}

void TestGradientFillEditor::dialAndAngle() {
    QFETCH(bool, fromDial);
    QFETCH(double, input);
    QFETCH(int, dial);
    QFETCH(double, angle);
    Painting p;
    // Twelve degrees is dial 78. Setting a control to the value it already has emits nothing, so a
    // start equal to a row's value would test no handler.
    p.layer->fill.angle = 12.0f; // away from every row's values
    auto editor = editorFor(p);
    if (fromDial)
        editor->angleDial()->setValue(int(input));
    else
        editor->angleSpin()->setValue(input);
    // Checked for both directions: a turned dial must stay where it was put when the angle box
    // follows it.
    QCOMPARE(editor->angleDial()->value(), dial);
    QCOMPARE(editor->edited().angle, float(angle));
    if (fromDial)
        QCOMPARE(editor->angleSpin()->value(), angle);
}

void TestGradientFillEditor::stepGoesToTheEditorsOwnDocument() {
    // Two documents with equal content and equal layer indices, so only the editor's own document
    // pointer tells them apart.
    Painting mine;
    Painting other;
    auto editor = editorFor(mine);
    editor->angleSpin()->setValue(20.0);
    // Whatever is current in the window by now, the flush records in the editor's document.
    editor->flush();
    QCOMPARE(mine.doc->history->undoCount(), 1);
    QCOMPARE(other.doc->history->undoCount(), 0);
    // A layer moved in its stack is recorded at its new place.
    mine.doc->layers->insertLayer(0, "Below");
    // The new layer pushes the old one to another index. The editor was built with the first
    // index, so it must look its layer up again when it records.
    const int moved = mine.doc->layers->indexOf(mine.layer.get());
    QVERIFY(moved != mine.index);
    // A new angle is needed, since a flush with no change records nothing.
    editor->angleSpin()->setValue(40.0);
    editor->flush();
    QCOMPARE(mine.doc->history->undoTop()->target, moved);
}

void TestGradientFillEditor::editPathOnCanvas() {
    Painting p;
    {
        // Without a canvas the button does nothing.
        auto editor = editorFor(p);
        editor->editPathButton()->click();
        QVERIFY(!editor->edited().usePath);
        QVERIFY(!p.layer->fill.usePath);
        QCOMPARE(editor->editPathButton()->text(), QStringLiteral("Edit Path on Canvas"));
    }
    CanvasWidget canvas;
    canvas.resize(400, 300);
    canvas.setDocument(canvasDocumentFor(p.doc));
    auto editor = editorFor(p, &canvas);
    // Left pending on purpose: the click must first flush this angle as a step of its own and then
    // switch to the path as a second one.
    editor->angleSpin()->setValue(33.0);
    editor->editPathButton()->click();
    // The pending angle and the switch to the path each became a step, applied to the layer.
    QCOMPARE(p.doc->history->undoCount(), 2);
    QVERIFY(p.layer->fill.usePath);
    QCOMPARE(p.layer->fill.angle, 33.0f);
    QVERIFY(canvas.gradientPathSession().active());
    QCOMPARE(editor->editPathButton()->text(), QStringLiteral("Editing - Enter applies, Esc cancels"));
    QVERIFY(!editor->editPathButton()->isEnabled());
    // Taken after the click, since Escape returns to the start of the path session and not to the
    // fill before the button was pressed: usePath stays on.
    const FillData atStart = p.layer->fill;

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the widget, so the canvas needs neither focus nor a visible window.
    QCoreApplication::sendEvent(&canvas, &escape);
    QVERIFY(!canvas.gradientPathSession().active());
    QCOMPARE(editor->editPathButton()->text(), QStringLiteral("Edit Path on Canvas"));
    QVERIFY(editor->editPathButton()->isEnabled());
    QCOMPARE(p.layer->fill, atStart);
    QCOMPARE(editor->edited(), atStart);
    QCOMPARE(editor->baseline(), atStart);
    // Cancelling the session adds no step and takes none away.
    QCOMPARE(p.doc->history->undoCount(), 2);
}

QTEST_MAIN(TestGradientFillEditor)
#include "test_gradient_fill_editor.moc"
