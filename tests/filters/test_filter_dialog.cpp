// The filter dialog on the offscreen platform (no GL: every preview runs on the CPU): its
// parameter rows against the registry's filters, the destructive preview on real documents
// against the Filter menu's own pixel command, and the layer modes on real filter stacks.
#include "ui/filters/filter_dialog.h"

#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "commands/filter_commands.h"
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/undo_controller.h"
#include "filters/layer_filter_history.h"
#include "filters/layer_filter_stacks.h"
#include "support/test_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace vesk;

namespace {

// Builds a fresh filter by its registry id and sets the given values by position, so make("blur",
// {4.0f}) changes parameter 0 and leaves the others at their defaults. An id the registry lacks
// gives null, so the ids used in these tests must match the registry's exactly.
std::unique_ptr<Filter> make(const QString& id, const QList<float>& values = {}) {
    for (const FilterEntry& entry : kernelFilterRegistry())
        if (entry.id == id) {
            std::unique_ptr<Filter> f = entry.create();
            for (int i = 0; i < values.size(); ++i)
                f->setParameter(i, values[i]);
            return f;
        }
    return nullptr;
}

// A real filter that records every setParameter call on its way through.
class RecordingFilter : public Filter {
public:
    // The call log is borrowed, not owned: the vector has to outlive this filter and every clone,
    // which is why the tests declare it before the dialog. A negative stepOverride leaves the
    // inner filter's steps alone, so that 0 stays usable as an override.
    RecordingFilter(std::unique_ptr<Filter> inner, std::vector<std::pair<int, float>>* calls,
                    float stepOverride = -1)
        : inner_(std::move(inner)), calls_(calls), stepOverride_(stepOverride) {}
    QString name() const override { return inner_->name(); }
    QString id() const override { return inner_->id(); }
    // The clone writes to the same log, so a call is recorded whether the dialog works on the
    // filter it was given or on a copy of it.
    std::unique_ptr<Filter> clone() const override {
        return std::make_unique<RecordingFilter>(inner_->clone(), calls_, stepOverride_);
    }
    // Works on a copy of the inner parameters, so an override changes what the dialog reads but
    // never the wrapped filter itself.
    std::vector<FilterParam> parameters() const override {
        std::vector<FilterParam> params = inner_->parameters();
        if (stepOverride_ >= 0)
            for (FilterParam& p : params)
                p.step = stepOverride_;
        return params;
    }
    // Logs before forwarding and stores the value as it was sent, untouched by anything the inner
    // filter might do to it.
    void setParameter(int32_t index, float value) override {
        calls_->emplace_back(index, value);
        inner_->setParameter(index, value);
    }
    void applyCpu(const QImage& source, QImage& destination) const override {
        inner_->applyCpu(source, destination);
    }

private:
    std::unique_ptr<Filter> inner_;
    std::vector<std::pair<int, float>>* calls_;
    float stepOverride_;
};

// A layer "L" with colours and alphas that vary over a block in the middle; the corners'
// tiles stay absent.
std::shared_ptr<Document> paintedDocument(int w = 64, int h = 64) {
    // Two calls with the same size give identical documents. The tests rely on this: they preview
    // on one document, run the menu command on a second, and compare the pixels exactly.
    auto doc = std::make_shared<Document>(w, h, 16, uint8_t(0), CanvasShape::Rectangle);
    doc->layers->layers.clear();
    doc->layers->activeIndex = 0;
    LayerPtr layer = doc->layers->addLayer("L");
    doc->layers->setActiveIndex(0);
    // At 64x64 this paints x and y from 16 to 47. Pixel (16, 16), for example, gets red 10/16 (112
    // % 17 = 10), green 1/4, blue 0.2 and alpha 1. The unequal periods 17, 5 and 3 leave no flat
    // area in which a filter would change nothing, and the mixed alphas give the transparency
    // tests something to lose.
    for (int y = h / 4; y < h * 3 / 4; ++y)
        for (int x = w / 4; x < w * 3 / 4; ++x)
            layer->pixels->setPixel(x, y,
                                    Colour{float((x * 7) % 17) / 16.0f, float(y % 5) / 4.0f,
                                           x > w / 2 ? 1.0f : 0.2f, ((x + y) % 3 == 0) ? 0.4f : 1.0f});
    return doc;
}

// Covers the whole canvas, absent tiles included as records with their present flag unset. That
// makes it stricter than pixelsOf, which sees only the resulting pixels.
std::vector<TileRecord> allTiles(const TiledCanvas& canvas) {
    return canvas.snapshotRect(Rect{0, 0, canvas.width(), canvas.height()});
}

// Compares in order, so both snapshots must come from the same rectangle. Because the present flag
// counts, a tile left allocated but empty differs from one that was never there; a Cancel that
// cleared pixels without removing new tiles would fail here.
bool sameTiles(const std::vector<TileRecord>& a, const std::vector<TileRecord>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key.tx != b[i].key.tx || a[i].key.ty != b[i].key.ty || a[i].present != b[i].present ||
            a[i].data != b[i].data)
            return false;
    return true;
}

// Used where the comparison is about the picture only, such as a previewed canvas against its
// twin, without regard to which tiles are allocated.
QImage pixelsOf(const TiledCanvas& canvas) {
    return canvas.copyRectToImage(Rect{0, 0, canvas.width(), canvas.height()});
}

// Bounds are x 10 to 49 and y 14 to 43. They overlap the painted block of a 64x64 document but
// leave out its rows 44 to 47, and the corners of the box lie outside the ellipse.
// previewAndCancel repeats these numbers in its label and loops, so change them together.
void selectEllipse(Document& doc) {
    doc.selection->combineEllipse(10, 14, 40, 30, SelectionMode::Replace);
}

// The smallest window an UndoController can work with: it reports one fixed document as current.
// It keeps only a reference, so the document must outlive it.
class DocumentUndoWindow : public UndoWindow {
public:
    explicit DocumentUndoWindow(Document& doc) : doc_(doc) {}
    UndoDocument* currentDocument() override { return &doc_.undoTarget(); }

private:
    Document& doc_;
};

// Each entry as "id(on|off):v1,v2,...".
QStringList dumpEntries(const std::vector<LayerFilterEntry>& entries) {
    QStringList out;
    for (const LayerFilterEntry& e : entries) {
        QStringList values;
        for (const FilterParam& p : e.filter->parameters())
            values << QString::number(double(p.value));
        out << QStringLiteral("%1(%2):%3").arg(e.filter->id(), e.enabled ? "on" : "off", values.join(','));
    }
    return out;
}

// A layer with no stack and a layer with an empty one both give an empty list, so this cannot tell
// them apart.
QStringList dumpStack(const LayerFilterStacks& stacks, const Layer* layer) {
    const auto* entries = stacks.stackOf(layer);
    return entries ? dumpEntries(*entries) : QStringList();
}

// A stack as an undo step holds it.
QStringList dumpStored(const HistoryFilterStack& stack) {
    const auto* content = dynamic_cast<const LayerFilterHistoryContent*>(stack.content());
    return content ? dumpEntries(content->entries()) : QStringList();
}

// The layer "L" of a painted document with a sharpen filter, and an attached live dialog on
// it that adds a mosaic (or, editing, the mosaic already second in the stack), hosted in a
// plain widget.
struct LiveFixture {
    std::shared_ptr<Document> doc = paintedDocument();
    LayerPtr layer = doc->layers->activeLayer();
    LayerFilterStacks stacks;
    QWidget host;
    std::unique_ptr<FilterDialog> dialog;
    QStringList atOpen;

    // Modal or not decides how the dialog behaves: attached without modal it is live and records
    // steps by itself, attached modally it records nothing until it is ended. The sharpen entry is
    // always at index 0 and the mosaic under test at index 1 once the dialog exists.
    explicit LiveFixture(FilterDialogMode mode = FilterDialogMode::AddLayerFilter, bool attach = true,
                         bool modal = false) {
        stacks.add(layer.get(), make("sharpen", {0.7f}));
        if (mode == FilterDialogMode::EditLayerFilter)
            stacks.add(layer.get(), make("mosaic"));
        // Has to be taken before the dialog is built, because in add mode the constructor already
        // puts the mosaic into the stack. So atOpen holds one entry when adding and two when
        // editing.
        atOpen = dumpStack(stacks, layer.get());
        const bool adding = mode == FilterDialogMode::AddLayerFilter;
        // Index -1 together with a filter means add. Index 1 means edit the mosaic just placed
        // there, and then no filter is passed because the dialog takes the one in the stack.
        dialog = std::make_unique<FilterDialog>(doc, nullptr, &stacks, layer.get(),
                                                adding ? make("mosaic") : nullptr, adding ? -1 : 1, &host);
        if (attach)
            dialog->attach(layer, modal);
    }
    // Reads the stack as it is at the moment of the call, for comparison with atOpen or with a
    // dump kept from earlier.
    QStringList now() const { return dumpStack(stacks, layer.get()); }
    // Counts from the oldest step, so step(0) is the first one recorded. There is no range check:
    // the tests confirm the undo count or the labels before they ask for a step.
    const HistoryEntry& step(int i) const { return *doc->history->undoList()[size_t(i)]; }
};

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the test of the
// same name. Apart from the settings store nothing is shared: every test builds its own document,
// stacks and dialog, so they can run singly or in any order.
class TestFilterDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;

private slots:
    // Qt Test calls this once before the first test. The store then lives as long as the test
    // object, so every dialog built below runs within its scope.
    void initTestCase() { store_ = std::make_unique<test::ScopedSettingsStore>(); }

    // --- Parameter rows

    // One gesture on a real filter's row: what the slider and the spin box show and what the
    // filter was sent.
    void parameterRows_data() {
        // A slider holds whole numbers only, so a row multiplies by ten for each decimal. With two
        // decimals the range 0.05 to 20 becomes 5 to 2000 and the step 0.05 becomes 5; slider
        // position 1234 then means 12.34, and a typed 0.5 moves the slider to 50.
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("param");
        QTest::addColumn<QString>("gesture"); // "slider" or "spin"
        QTest::addColumn<double>("input");
        QTest::addColumn<int>("sliderMin");
        QTest::addColumn<int>("sliderMax");
        QTest::addColumn<int>("singleStep");
        QTest::addColumn<int>("sliderAfter");
        QTest::addColumn<double>("spinAfter");
        // Texture Scale: 0.05..20, step 0.05, two decimals.
        QTest::newRow("2 decimals, typed 0.5")
            << "texblur" << 1 << "spin" << 0.5 << 5 << 2000 << 5 << 50 << 0.5;
        QTest::newRow("2 decimals, slider 1234")
            << "texblur" << 1 << "slider" << 1234.0 << 5 << 2000 << 5 << 1234 << 12.34;
        // Radius: 0..100, step 0.1, one decimal.
        QTest::newRow("1 decimal, slider 257")
            << "blur" << 0 << "slider" << 257.0 << 0 << 1000 << 1 << 257 << 25.7;
        // Rotation: -180..180, no decimals: scale 1.
        QTest::newRow("no decimals, typed -45")
            << "texblur" << 2 << "spin" << -45.0 << -180 << 180 << 1 << -45 << -45.0;
        QTest::newRow("cell size slider 40")
            << "mosaic" << 0 << "slider" << 40.0 << 1 << 200 << 1 << 40 << 40.0;
    }

    void parameterRows() {
        QFETCH(QString, id);
        QFETCH(int, param);
        QFETCH(QString, gesture);
        QFETCH(double, input);
        QFETCH(int, sliderMin);
        QFETCH(int, sliderMax);
        QFETCH(int, singleStep);
        QFETCH(int, sliderAfter);
        QFETCH(double, spinAfter);
        // Declared before the dialog because the recording filter inside the dialog keeps a
        // pointer to it.
        std::vector<std::pair<int, float>> calls;
        auto doc = paintedDocument();
        FilterDialog dialog(doc, nullptr, std::make_unique<RecordingFilter>(make(id), &calls));
        QSlider* slider = dialog.sliderAt(param);
        QDoubleSpinBox* spin = dialog.spinAt(param);
        // A numeric parameter has a slider and a spin box and no choice box; the accessors give
        // null for a control that a row does not have.
        QVERIFY(slider && spin && !dialog.choiceAt(param));
        QCOMPARE(slider->minimum(), sliderMin);
        QCOMPARE(slider->maximum(), sliderMax);
        QCOMPARE(slider->singleStep(), singleStep);
        // With keyboard tracking off the box reports a typed number once, on Enter or when it
        // loses focus. Otherwise typing 25.7 would send 2, 25 and 25.7 in turn. A setValue from
        // code still reports at once, which is what the test uses.
        QVERIFY(!spin->keyboardTracking());
        QVERIFY(spin->minimumWidth() >= 80);
        // Drops whatever was sent while the dialog was being built, so that only the gesture's own
        // calls are checked.
        calls.clear();
        // Each input must differ from the parameter's starting value: Qt emits no change signal
        // when a control is set to the value it already has, and the log would stay empty.
        if (gesture == "slider")
            slider->setValue(int(input));
        else
            spin->setValue(input);
        QCOMPARE(slider->value(), sliderAfter);
        QCOMPARE(spin->value(), spinAfter);
        QVERIFY(!calls.empty());
        // A slider move sends every parameter, not only the moved one, so the call for this row
        // has to be searched for.
        const auto it =
            std::find_if(calls.begin(), calls.end(), [param](auto c) { return c.first == param; });
        QVERIFY(it != calls.end());
        // The filter takes floats and 12.34 has no exact float form, so the expected number is
        // narrowed to float first. Without that the two sides would differ in their last digits.
        QCOMPARE(double(it->second), double(float(spinAfter)));
        // The dialog's filter must hold the value too, not only have been sent it.
        QCOMPARE(double(dialog.filter()->parameters()[size_t(param)].value), double(float(spinAfter)));
        if (gesture == "spin")
            QCOMPARE(calls.size(), size_t(1)); // a spin box sends only its own value
    }

    void zeroStepStillStepsTheSlider() {
        std::vector<std::pair<int, float>> calls;
        // An override of 0 gives all the mosaic's parameters a step of zero. Passed straight on,
        // that would be a single step of 0 and the arrow keys would not move the slider, so the
        // row has to fall back to 1.
        FilterDialog dialog(paintedDocument(), nullptr,
                            std::make_unique<RecordingFilter>(make("mosaic"), &calls, 0.0f));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(dialog.sliderAt(i)->singleStep(), 1);
    }

    // Limited palette: choices and sliders mixed. A slider move sends every parameter again
    // from its control, the choices as their indexes; the mode choice shows and hides rows.
    void choicesAndSlidersTogether() {
        std::vector<std::pair<int, float>> calls;
        FilterDialog dialog(paintedDocument(), nullptr,
                            std::make_unique<RecordingFilter>(make("limitedpal"), &calls));
        // A copy from before any change; params[2].value below is therefore the mode's starting
        // value.
        const std::vector<FilterParam> params = dialog.filter()->parameters();
        QCOMPARE(params.size(), size_t(7));
        QVERIFY(dialog.choiceAt(0) && !dialog.sliderAt(0) && !dialog.spinAt(0)); // Match
        QVERIFY(dialog.choiceAt(2) && !dialog.sliderAt(2) && !dialog.spinAt(2)); // Mode
        // This choice sends values as well, so the log is cleared after it and not before.
        dialog.choiceAt(0)->setCurrentIndex(1);
        calls.clear();
        // Two decimals make position 80 the value 0.8. The expected list runs through indexes 0 to
        // 6 in order: choice 0 as its index 1, the moved slider as 0.8, the untouched mode, then
        // the four numbers the spin boxes show. The comparison is exact in order and count, so a
        // parameter sent twice or left out fails.
        dialog.sliderAt(1)->setValue(80); // Brightness curve 0.80
        std::vector<std::pair<int, float>> expected{{0, 1.0f}, {1, 0.8f}, {2, float(params[2].value)}};
        for (int i = 3; i < 7; ++i)
            expected.emplace_back(i, float(dialog.spinAt(i)->value()));
        QCOMPARE(calls, expected);

        // Mode 1 (palette) at start: Match and Brightness shown, the bit rows and Levels hidden.
        const auto visible = [&dialog] {
            QList<bool> v;
            for (int i = 0; i < 7; ++i)
                v << dialog.paramRowVisible(i);
            return v;
        };
        QCOMPARE(visible(), (QList<bool>{true, true, true, false, false, false, false}));
        // Going from mode 1 to 0 and then to 2 checks that rows are hidden again as well as shown:
        // the bit rows that appear here must be gone after the next switch.
        dialog.choiceAt(2)->setCurrentIndex(0);
        QCOMPARE(visible(), (QList<bool>{false, false, true, true, true, true, false}));
        dialog.choiceAt(2)->setCurrentIndex(2);
        QCOMPARE(visible(), (QList<bool>{false, false, true, false, false, false, true}));
    }

    // --- Destructive preview

    void previewAndCancel_data() {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("closeWindow"); // the window's close button instead of Cancel
        QTest::newRow("full layer") << false << false;
        QTest::newRow("selection") << true << false;
        QTest::newRow("full layer, window closed") << false << true;
    }

    // Three previews each equal to the Filter menu's own pixel command on a twin document;
    // Cancel leaves every tile as it was, the tiles the blur spread into removed again.
    void previewAndCancel() {
        QFETCH(bool, selection);
        QFETCH(bool, closeWindow);
        auto doc = paintedDocument();
        if (selection)
            selectEllipse(*doc);
        TiledCanvas& canvas = *doc->layers->activeLayer()->pixels;
        // Two records of the start: the tiles for the exact check after Cancel, the image for
        // comparing single pixels.
        const std::vector<TileRecord> before = allTiles(canvas);
        const QImage original = pixelsOf(canvas);
        FilterDialog dialog(doc, nullptr, make("blur"));
        // With a selection the dialog names the size of its bounding box, here the 40 by 30 passed
        // to selectEllipse, and not the size of the layer.
        const QString label = selection ? "40x30 (selection)" : "64x64 (full layer)";
        bool found = false;
        for (QLabel* l : dialog.findChildren<QLabel*>())
            found = found || l->text() == label;
        QVERIFY2(found, qPrintable(label));
        // The first preview waits in the event queue and has not run when the constructor returns.
        // QTRY_VERIFY processes events until the canvas has changed or its timeout ends.
        QTRY_VERIFY(pixelsOf(canvas) != original); // the preview queued at opening ran
        // The radii run on one open dialog, while each twin is filtered once from a fresh
        // painting. They match only if every preview starts from the original pixels: radius 6
        // laid over the result of 1.5 would be blurred more than the twin.
        for (double radius : {1.5, 6.0, 12.0}) {
            dialog.spinAt(0)->setValue(radius);
            // Called directly so that the preview for this radius is done before the comparison,
            // without waiting for the event loop.
            dialog.runPreview();
            auto twin = paintedDocument();
            if (selection)
                selectEllipse(*twin);
            QVERIFY(FilterCommands::applyFilter(*twin, *make("blur", {float(radius)}), false, 0));
            QCOMPARE(pixelsOf(canvas), pixelsOf(*twin->layers->activeLayer()->pixels));
        }
        if (selection) {
            // Inside the region but outside the ellipse nothing moved.
            const QImage now = pixelsOf(canvas);
            const Selection& sel = *doc->selection;
            int outside = 0;
            // Walks the ellipse's bounding box, x 10 to 49 and y 14 to 43. The mask holds one
            // entry per pixel, row after row, and 0 means not selected at all.
            for (int y = 14; y < 44; ++y)
                for (int x = 10; x < 50; ++x)
                    if (sel.mask()[size_t(y) * size_t(sel.width()) + size_t(x)] == 0) {
                        ++outside;
                        QCOMPARE(now.pixel(x, y), original.pixel(x, y));
                    }
            // Guards the loop above: if no masked-out pixel had been met, its comparison would
            // never have run and the test would pass without proving anything.
            QVERIFY(outside > 0);
        }
        // Makes sure there is something to undo; the equality after Cancel would mean little if
        // the preview had left the tiles alone.
        QVERIFY(!sameTiles(allTiles(canvas), before));
        if (closeWindow) {
            // Sending the event reaches the close handler directly and at once, without the dialog
            // ever having been shown.
            QCloseEvent close;
            QApplication::sendEvent(&dialog, &close);
        } else {
            dialog.reject();
        }
        QVERIFY(sameTiles(allTiles(canvas), before));
        // A cancelled preview must leave no trace in the history either.
        QCOMPARE(doc->history->undoCount(), 0);
    }

    // Cancel before the preview queued at opening ran: that preview never reaches the painting.
    void cancelBeforeTheFirstPreview() {
        auto doc = paintedDocument();
        TiledCanvas& canvas = *doc->layers->activeLayer()->pixels;
        const std::vector<TileRecord> before = allTiles(canvas);
        FilterDialog dialog(doc, nullptr, make("blur", {6.0f}));
        dialog.reject();
        // Lets the event loop run while the dialog still exists, so the preview queued by the
        // constructor gets its chance to run. Checking right after reject would pass even if that
        // preview were still to come.
        QTest::qWait(20);
        QVERIFY(sameTiles(allTiles(canvas), before));
    }

    // Preserve transparency keeps every alpha through a blur, on the caller's thread (127
    // rows) and on two bands (128 rows, two threads).
    void preserveTransparency_data() {
        QTest::addColumn<int>("rows");
        // The two rows lie on either side of the height at which the work is split between
        // threads; both must give the same kind of result.
        QTest::newRow("127 rows, inline") << 127;
        QTest::newRow("128 rows, 2 bands") << 128;
    }

    void preserveTransparency() {
        QFETCH(int, rows);
        auto doc = paintedDocument(40, rows);
        TiledCanvas& canvas = *doc->layers->activeLayer()->pixels;
        const QImage original = pixelsOf(canvas);
        FilterDialog dialog(doc, nullptr, make("blur", {8.0f}));
        // Fixes the thread count so that the split does not depend on the machine, and must come
        // before runPreview to have an effect on it.
        dialog.setHardwareThreads(2);
        dialog.preserveCheck()->setChecked(true);
        dialog.runPreview();
        const QImage now = pixelsOf(canvas);
        // Shows that the colours did change, so the equal alphas below are not simply the result
        // of a preview that did nothing.
        QVERIFY(now != original);
        // Covers the whole canvas, not just the painted block: a blur of radius 8 would otherwise
        // spread alpha into the transparent pixels around the block.
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 40; ++x)
                QCOMPARE(qAlpha(now.pixel(x, y)), qAlpha(original.pixel(x, y)));
        QVERIFY(dialog.preservesTransparency());
        auto twin = paintedDocument(40, rows);
        // The true and the 2 stand for the ticked box and the thread count set above, so the
        // command works under the same conditions as the preview.
        QVERIFY(FilterCommands::applyFilter(*twin, *make("blur", {8.0f}), true, 2));
        QCOMPARE(now, pixelsOf(*twin->layers->activeLayer()->pixels));
        dialog.reject();
    }

    void quickMaskGivesGrey() {
        // Called twice, for the document under test and for its twin. Entering the quick mask
        // makes the mask the canvas being edited, so the white block at x 8 to 29 and y 20 to 39
        // lands in the mask and not in the layer, and gives the edge filter edges to find.
        const auto masked = [] {
            auto doc = paintedDocument();
            doc->enterQuickMask();
            TiledCanvas& mask = *doc->editTargetCanvas();
            for (int y = 20; y < 40; ++y)
                for (int x = 8; x < 30; ++x)
                    mask.setPixel(x, y, Colour{1.0f, 1.0f, 1.0f, 1.0f});
            return doc;
        };
        auto doc = masked();
        QVERIFY(doc->quickMaskActive);
        TiledCanvas& mask = *doc->editTargetCanvas();
        const QImage before = pixelsOf(mask);
        FilterDialog dialog(doc, nullptr, make("sobel"));
        QVERIFY(!dialog.cannotOpen());
        // isHidden asks for the widget's own hidden flag. isVisible would be no use here: the
        // dialog is never shown, so it is false for all the controls in it.
        QVERIFY(dialog.preserveCheck()->isHidden());
        QVERIFY(!dialog.preserveCheck()->isChecked());
        QVERIFY(!dialog.preservesTransparency());
        dialog.runPreview();
        const QImage now = pixelsOf(mask);
        QVERIFY(now != before);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // A mask carries a single value per pixel, so after the filter every pixel must
                // still be opaque with its three colours equal.
                const QRgb p = now.pixel(x, y);
                QCOMPARE(qAlpha(p), 255);
                QVERIFY(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
            }
        auto twin = masked();
        QVERIFY(FilterCommands::applyFilter(*twin, *make("sobel"), false, 0));
        QCOMPARE(now, pixelsOf(*twin->editTargetCanvas()));
        dialog.reject();
        QCOMPARE(pixelsOf(mask), before);
    }

    // OK with "Preview" off still applies the filter: the pixels are the filtered ones, one
    // step named after the filter, and one undo gives the painting back.
    void okWithPreviewOffApplies() {
        auto doc = paintedDocument();
        TiledCanvas& canvas = *doc->layers->activeLayer()->pixels;
        const std::vector<TileRecord> before = allTiles(canvas);
        FilterDialog dialog(doc, nullptr, make("blur", {4.0f}));
        dialog.runPreview();
        dialog.previewCheck()->setChecked(false);
        // Unticking the box takes the preview back at once, tiles included, so accept cannot rely
        // on filtered pixels that are already on the canvas and has to run the filter itself.
        QVERIFY(sameTiles(allTiles(canvas), before));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        auto twin = paintedDocument();
        QVERIFY(FilterCommands::applyFilter(*twin, *make("blur", {4.0f}), false, 0));
        QCOMPARE(pixelsOf(canvas), pixelsOf(*twin->layers->activeLayer()->pixels));
        QCOMPARE(doc->history->undoLabels(), QStringList{"Gaussian Blur"});
        QVERIFY(doc->modified);
        // Hands ownership of the filter to the caller. It is still there after accept, so the code
        // that opened the dialog can keep the filter with its final settings.
        std::unique_ptr<Filter> applied = dialog.takeFilter();
        QVERIFY(applied && applied->id() == "blur");
        // The controller is built on this window and uses it on each undo, so the window is
        // declared first and destroyed last.
        DocumentUndoWindow window(*doc);
        UndoController undo(window);
        undo.applyUndoStep();
        // The tile comparison also requires that the undo removes the tiles into which the blur
        // had spread.
        QVERIFY(sameTiles(allTiles(canvas), before));
    }

    void addAsLayerFilterRestores() {
        auto doc = paintedDocument();
        TiledCanvas& canvas = *doc->layers->activeLayer()->pixels;
        const std::vector<TileRecord> before = allTiles(canvas);
        FilterDialog dialog(doc, nullptr, make("blur", {4.0f}));
        // The button exists but starts out hidden. click still works on it, because Qt ignores a
        // click from code only when the button is disabled.
        QVERIFY(dialog.addAsLayerButton() && dialog.addAsLayerButton()->isHidden());
        dialog.runPreview();
        dialog.addAsLayerButton()->click();
        // The dialog ends as accepted although nothing was painted. A caller must therefore look
        // at addAsLayerRequested as well as the result before it takes the pixels as filtered.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.addAsLayerRequested());
        QVERIFY(sameTiles(allTiles(canvas), before));
        QCOMPARE(doc->history->undoCount(), 0);
    }

    // A switch restores first, so the next preview is the new filter over the original.
    void switchingTheFilter() {
        auto doc = paintedDocument();
        TiledCanvas& canvas = *doc->layers->activeLayer()->pixels;
        FilterDialog dialog(doc, nullptr, make("blur", {5.0f}));
        dialog.runPreview();
        // The entry is chosen by position, so this and the other combo indexes in these tests
        // depend on the order of the filter list.
        dialog.filterCombo()->setCurrentIndex(2); // Sobel Edges
        QCOMPARE(dialog.filter()->id(), QString("sobel"));
        QCOMPARE(dialog.windowTitle(), QString("Sobel Edges"));
        dialog.runPreview();
        auto twin = paintedDocument();
        QVERIFY(FilterCommands::applyFilter(*twin, *make("sobel"), false, 0));
        // The twin has only ever seen the Sobel filter. A preview that ran over the blurred pixels
        // would find softer edges and differ.
        QCOMPARE(pixelsOf(canvas), pixelsOf(*twin->layers->activeLayer()->pixels));
        dialog.reject();
    }

    void lockedLayerCannotOpen() {
        auto doc = paintedDocument();
        doc->layers->activeLayer()->locked = true;
        const std::vector<TileRecord> before = allTiles(*doc->layers->activeLayer()->pixels);
        FilterDialog dialog(doc, nullptr, make("blur"));
        QVERIFY(dialog.cannotOpen());
        // The message takes the place of all the usual rows, so the dialog holds exactly one label
        // and its only button is Cancel.
        QCOMPARE(dialog.findChildren<QLabel*>().size(), qsizetype(1));
        QCOMPARE(dialog.findChildren<QLabel*>().front()->text(),
                 QString("Cannot open filter (locked / missing layer)."));
        auto* box = dialog.findChild<QDialogButtonBox*>();
        QCOMPARE(box->standardButtons(), QDialogButtonBox::Cancel);
        // Tries each way in which a preview could still start, first from the event queue, then by
        // a direct call, and then a Cancel that has nothing to restore. None of them may touch the
        // locked layer.
        QTest::qWait(5);
        dialog.runPreview();
        dialog.reject();
        QVERIFY(sameTiles(allTiles(*doc->layers->activeLayer()->pixels), before));
    }

    // The texture row lists "(none)" and the library; a path naming no library texture shows
    // "(none)" and leaves the filter as it was; a choice hands the filter the library's asset.
    void textureRow() {
        QTemporaryDir dir;
        // The dialog gets only a pointer to this library, so the library is declared before it and
        // outlives it.
        TextureLibrary library{std::filesystem::path(dir.path().toStdString())};
        QImage grey(16, 16, QImage::Format_RGB32);
        grey.fill(qRgb(90, 90, 90));
        QVERIFY(library.addTexture("Paper", makeTextureAsset(grey, false), "paper") >= 0);
        QVERIFY(library.addTexture("Canvas", makeTextureAsset(grey, true), "canvas") >= 0);
        std::unique_ptr<Filter> filter = make("texblur");
        // A path with no texture behind it, as when the library no longer holds the one a filter
        // names.
        filter->setTexture(nullptr, "elsewhere/unknown.vtex");
        FilterDialog dialog(paintedDocument(), nullptr, std::move(filter), nullptr, &library);
        QComboBox* combo = dialog.textureCombo();
        QVERIFY(combo && dialog.texturePreviewButton());
        // One entry for "(none)" and one for each of the two textures added above.
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QString("(none)"));
        QCOMPARE(combo->currentIndex(), 0);
        // Showing "(none)" must not count as choosing it: the unknown path survives the opening
        // and is lost only when the user picks something.
        QCOMPARE(dialog.filter()->texturePath(), std::string("elsewhere/unknown.vtex"));
        // Entries are looked up by the library's id kept as item data, not by the visible name, so
        // the test does not depend on the order of the list.
        const int paper = combo->findData(QString("paper"));
        QCOMPARE(combo->itemText(paper), QString("Paper"));
        combo->setCurrentIndex(paper);
        QVERIFY(dialog.filter()->texture());
        QCOMPARE(dialog.filter()->texturePath(), library.pathFor(*library.find("paper")));
        // The source image is filled with 90, 90, 90, so its grey plane must hold 90 as well.
        QCOMPARE(dialog.filter()->texture()->greyPixels.front(), uint8_t(90));
        // The stored thumbnail of a grey texture, the colour plane of a colour one.
        QCOMPARE(QColor(FilterDialog::textureThumbnailImage(*library.find("paper")).pixel(5, 5)),
                 QColor(90, 90, 90));
        // The source is only 16 pixels wide, so a pixel at x = 40 exists only because the
        // thumbnail is larger than the texture.
        QCOMPARE(QColor(FilterDialog::textureThumbnailImage(*library.find("canvas")).pixel(40, 9)),
                 QColor(90, 90, 90));
        // Now "(none)" is a real choice and clears both the texture and the path, unlike at
        // opening.
        combo->setCurrentIndex(0);
        QVERIFY(!dialog.filter()->texture());
        QVERIFY(dialog.filter()->texturePath().empty());
        dialog.reject();
    }

    // --- Layer modes

    void addLayerFilterCancelled() {
        auto doc = paintedDocument();
        Layer* layer = doc->layers->activeLayer().get();
        LayerFilterStacks stacks;
        stacks.add(layer, make("sharpen", {0.7f}));
        stacks.add(layer, make("median"));
        // One entry is switched off so that the comparison after Cancel also covers the enabled
        // flags.
        stacks.setEnabled(layer, 1, false);
        const QStringList before = dumpStack(stacks, layer);
        FilterDialog dialog(doc, nullptr, &stacks, layer, make("mosaic"), -1);
        QCOMPARE(dialog.mode(), FilterDialogMode::AddLayerFilter);
        QCOMPARE(dialog.windowTitle(), QString("Add Filter: Mosaic"));
        // The new filter is in the stack as soon as the dialog opens, at index 2, and that is how
        // the painting shows it before OK. Cancel therefore has to remove it, not merely refrain
        // from adding it.
        QCOMPARE(stacks.count(layer), 3);
        // The layer modes have no preview or transparency boxes at all, so these accessors give
        // null and must be tested before use; "Enabled" takes their place.
        QVERIFY(!dialog.previewCheck() && !dialog.preserveCheck() && dialog.enabledCheck());
        dialog.sliderAt(0)->setValue(30);
        // Read through the stack and not through the dialog, to show that the control changes the
        // very filter the layer uses.
        QCOMPARE(double(stacks.filterAt(layer, 2)->parameters()[0].value), 30.0);
        // Switches the filter before cancelling, so Cancel must remove the entry even though it is
        // no longer the filter that was added.
        dialog.filterCombo()->setCurrentIndex(0);
        dialog.reject();
        QCOMPARE(dumpStack(stacks, layer), before);
        QCOMPARE(doc->history->undoCount(), 0);
    }

    // The switch keeps the entry's place and flag; Cancel brings the old filter back with its
    // values; OK without a change still records one step.
    void editLayerFilter() {
        auto doc = paintedDocument();
        Layer* layer = doc->layers->activeLayer().get();
        LayerFilterStacks stacks;
        stacks.add(layer, make("sharpen", {0.7f}));
        stacks.add(layer, make("blur", {7.5f}));
        stacks.add(layer, make("highpass"));
        stacks.setEnabled(layer, 1, false);
        const QStringList before = dumpStack(stacks, layer);
        {
            // With an index of 0 or more the entry in the stack wins: the mosaic passed here is
            // ignored, and the title and the value 7.5 come from the blur at index 1.
            FilterDialog dialog(doc, nullptr, &stacks, layer, make("mosaic"), 1);
            QCOMPARE(dialog.mode(), FilterDialogMode::EditLayerFilter);
            QCOMPARE(dialog.windowTitle(), QString("Edit Filter: Gaussian Blur"));
            QVERIFY(!dialog.enabledCheck()->isChecked());
            QCOMPARE(dialog.spinAt(0)->value(), 7.5);
            dialog.filterCombo()->setCurrentIndex(4); // Mosaic
            QCOMPARE(dialog.windowTitle(), QString("Edit Filter: Mosaic"));
            // The entry was off before the switch and the replacement has to stay off, between the
            // same neighbours.
            QStringList switched = dumpStack(stacks, layer);
            QCOMPARE(switched.size(), 3);
            QVERIFY2(switched[1].startsWith("mosaic(off)"), qPrintable(switched[1]));
            QCOMPARE(switched[0], before[0]);
            QCOMPARE(switched[2], before[2]);
            dialog.enabledCheck()->setChecked(true);
            QVERIFY(stacks.isEnabled(layer, 1));
            // By now the filter, its values and the enabled flag have all changed, and a single
            // Cancel has to put all three back.
            dialog.reject();
        }
        QCOMPARE(dumpStack(stacks, layer), before);
        {
            // The inner scopes end one dialog before the next opens on the same stack. The history
            // holds one label after this, which shows that the cancelled dialog above recorded
            // nothing.
            FilterDialog dialog(doc, nullptr, &stacks, layer, nullptr, 1);
            dialog.accept();
        }
        QCOMPARE(doc->history->undoLabels(), QStringList{"Edit Filter: Gaussian Blur"});
        QCOMPARE(dumpStack(stacks, layer), before);
        {
            // Three entries have the indexes 0 to 2, so 3 is one past the end and the dialog must
            // refuse it without reading the stack there.
            FilterDialog dialog(doc, nullptr, &stacks, layer, nullptr, 3);
            QVERIFY(dialog.cannotOpen());
        }
    }

    // --- Attached beside the painting

    // What attach makes of each kind of dialog, and that a second call changes nothing.
    void attachShapesTheDialog_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<bool>("live");
        // The rows show the rule: a dialog is live when it is attached and not modal, and a
        // destructive one can be attached only modally. The last row is that refusal, after which
        // the dialog stays an ordinary window.
        QTest::newRow("add, hosted") << int(FilterDialogMode::AddLayerFilter) << false << true << true;
        QTest::newRow("edit, hosted") << int(FilterDialogMode::EditLayerFilter) << false << true << true;
        QTest::newRow("edit, modal") << int(FilterDialogMode::EditLayerFilter) << true << true << false;
        QTest::newRow("destructive, modal") << int(FilterDialogMode::Destructive) << true << true << false;
        QTest::newRow("destructive, hosted") << int(FilterDialogMode::Destructive) << false << false << false;
    }

    void attachShapesTheDialog() {
        QFETCH(int, mode);
        QFETCH(bool, modal);
        QFETCH(bool, attached);
        QFETCH(bool, live);
        auto doc = paintedDocument();
        LayerPtr layer = doc->layers->activeLayer();
        LayerFilterStacks stacks;
        stacks.add(layer.get(), make("mosaic"));
        QWidget host;
        std::unique_ptr<FilterDialog> dialog;
        if (FilterDialogMode(mode) == FilterDialogMode::Destructive)
            dialog = std::make_unique<FilterDialog>(doc, nullptr, make("blur"), &host);
        else
            dialog = std::make_unique<FilterDialog>(
                doc, nullptr, &stacks, layer.get(), make("median"),
                FilterDialogMode(mode) == FilterDialogMode::AddLayerFilter ? -1 : 0, &host);
        QVERIFY(dialog->isWindow());
        // The dialog starts as a window of its own even though it has a parent; only a successful
        // attach turns it into a child of the host.
        dialog->attach(layer, modal);
        QCOMPARE(dialog->isAttached(), attached);
        QCOMPARE(dialog->live(), live);
        QCOMPARE(dialog->state().get(), attached ? layer.get() : nullptr);
        QCOMPARE(dialog->isWindow(), !attached); // a plain child of its host
        // A live dialog has no OK or Cancel to press, since its changes stand as they are made.
        // The modal form still needs its buttons.
        QCOMPARE(dialog->buttonBox()->isHidden(), attached && !modal);
        QCOMPARE(dialog->commitTimer() != nullptr, live);
        if (live) {
            QVERIFY(dialog->commitTimer()->isSingleShot());
            // The quiet time in milliseconds after the last change before it becomes a step. The
            // timer must not be running yet, because opening the dialog is not a change.
            QCOMPARE(dialog->commitTimer()->interval(), 700);
            QVERIFY(!dialog->commitTimer()->isActive());
        }

        if (!attached)
            return;
        // A second call, with the other flag and another layer, leaves all of it.
        LayerPtr other = doc->layers->addLayer("other");
        // Both arguments differ from the first call, so a second attach that took effect would
        // show in at least one of the checks below.
        dialog->attach(other, !modal);
        QCOMPARE(dialog->live(), live);
        QCOMPARE(dialog->state().get(), layer.get());
        QCOMPARE(dialog->buttonBox()->isHidden(), !modal);
        QCOMPARE(dialog->commitTimer() != nullptr, live);
    }

    // Three moves in one burst are one step; a move after the burst's step is the next step,
    // from where the first left the stack; undo walks back to the stack at opening.
    void liveBurstsBecomeSteps_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("labels");
        // In add mode only the first step is called "Add Filter"; from then on the entry is in the
        // history and later changes to it are edits.
        QTest::newRow("add") << int(FilterDialogMode::AddLayerFilter)
                             << QStringList{"Add Filter: Mosaic", "Edit Filter: Mosaic"};
        QTest::newRow("edit") << int(FilterDialogMode::EditLayerFilter)
                              << QStringList{"Edit Filter: Mosaic", "Edit Filter: Mosaic"};
    }

    void liveBurstsBecomeSteps() {
        QFETCH(int, mode);
        QFETCH(QStringList, labels);
        LiveFixture f{FilterDialogMode(mode)};
        FilterDialog& dialog = *f.dialog;
        QSignalSpy steps(&dialog, &FilterDialog::historyChanged);
        QVERIFY(!dialog.hasPendingCommit());

        // No event is handled between the moves, so they are one burst whatever the clock.
        for (int v : {20, 24, 30})
            dialog.sliderAt(0)->setValue(v);
        QVERIFY(dialog.hasPendingCommit());
        QVERIFY(dialog.commitTimer()->isActive());
        QCOMPARE(f.doc->history->undoCount(), 0);
        // Waits in the event loop until the timer has fired and the three moves have become one
        // step.
        QTRY_COMPARE(f.doc->history->undoCount(), 1);
        QCOMPARE(steps.count(), 1);
        QVERIFY(!dialog.hasPendingCommit());
        QVERIFY(f.doc->modified);
        const QStringList first = f.now();
        QVERIFY2(first[1].startsWith("mosaic(on):30"), qPrintable(first[1]));
        // The step starts from the stack before the burst, and in add mode that means before the
        // dialog's constructor added the filter. Undoing it therefore takes the whole filter away,
        // not just the slider move.
        QCOMPARE(dumpStored(f.step(0).filtersBefore), f.atOpen); // the added mosaic is not in it
        QCOMPARE(dumpStored(f.step(0).filtersAfter), first);
        // The step holds the layer weakly, so it has to be locked to be compared and does not keep
        // a deleted layer alive.
        QCOMPARE(f.step(0).layer.lock().get(), f.layer.get());
        QCOMPARE(f.step(0).target, f.doc->editTargetId());

        dialog.sliderAt(0)->setValue(44);
        QTRY_COMPARE(f.doc->history->undoCount(), 2);
        QCOMPARE(steps.count(), 2);
        QCOMPARE(f.doc->history->undoLabels(), labels);
        // The second step begins exactly where the first one ended. A gap between them would make
        // an undo jump to a state the user never saw.
        QCOMPARE(dumpStored(f.step(1).filtersBefore), first);
        QCOMPARE(dumpStored(f.step(1).filtersAfter), f.now());

        // The dialog goes, as its host deletes it; undo then puts each burst's start back.
        const QStringList second = f.now();
        // The steps must stand on their own: from here on undo works on the stacks alone, with no
        // dialog to help.
        f.dialog.reset();
        DocumentUndoWindow window(*f.doc);
        UndoController undo(window);
        // The controller needs this adapter to write stored stacks back into f.stacks. It owns the
        // adapter, but the stacks themselves stay with the fixture.
        undo.setFilterStacks(std::make_unique<LayerFilterHistoryStacks>(f.stacks));
        undo.onUndo();
        QCOMPARE(f.now(), first);
        // Steps come off newest first: the first undo returns to the value 30, the second to the
        // stack at opening. Two redos then lead back to 44.
        undo.onUndo();
        QCOMPARE(f.now(), f.atOpen);
        undo.onRedo();
        undo.onRedo();
        QCOMPARE(f.now(), second);
    }

    // flush records a pending change at once and nothing else; "Enabled" marks nothing pending.
    void flushRecordsWhatIsPending_data() {
        QTest::addColumn<QString>("change"); // "", "slider", "enabled", "filter"
        QTest::addColumn<bool>("modal");
        QTest::addColumn<QStringList>("labels");
        const QString firstName = kernelFilterRegistry()[0].name;
        QTest::newRow("nothing pending") << "" << false << QStringList{};
        QTest::newRow("slider") << "slider" << false << QStringList{"Add Filter: Mosaic"};
        QTest::newRow("Enabled only") << "enabled" << false << QStringList{};
        QTest::newRow("filter switched") << "filter" << false << QStringList{"Add Filter: " + firstName};
        // A modal dialog leaves recording to OK, so a flush writes nothing even though the slider
        // has moved.
        QTest::newRow("modal") << "slider" << true << QStringList{};
    }

    void flushRecordsWhatIsPending() {
        QFETCH(QString, change);
        QFETCH(bool, modal);
        QFETCH(QStringList, labels);
        LiveFixture f{FilterDialogMode::AddLayerFilter, true, modal};
        FilterDialog& dialog = *f.dialog;
        QSignalSpy steps(&dialog, &FilterDialog::historyChanged);
        if (change == "slider")
            dialog.sliderAt(0)->setValue(30);
        else if (change == "enabled")
            dialog.enabledCheck()->setChecked(false);
        else if (change == "filter")
            dialog.filterCombo()->setCurrentIndex(0);
        // Taken before the flush, to show below that recording a step never alters the stack
        // itself.
        const QStringList changed = f.now();
        dialog.flush();
        QCOMPARE(f.doc->history->undoLabels(), labels);
        QCOMPARE(steps.count(), int(labels.size()));
        QCOMPARE(f.now(), changed);
        QVERIFY(!dialog.hasPendingCommit());
        // A modal dialog has no timer, hence the null check. In a live one the timer must have
        // stopped, or the same change would be recorded again when it fired.
        if (dialog.commitTimer())
            QVERIFY(!dialog.commitTimer()->isActive());
        if (!labels.isEmpty())
            QCOMPARE(dumpStored(f.step(0).filtersAfter), changed);
        // Nothing is left to come later either.
        dialog.flush();
        QCOMPARE(f.doc->history->undoCount(), int(labels.size()));
    }

    // A toggle of "Enabled" is no step of its own: the next change's step carries it.
    void enabledRidesWithTheNextStep() {
        LiveFixture f;
        FilterDialog& dialog = *f.dialog;
        dialog.enabledCheck()->setChecked(false);
        // Nothing is pending after the toggle, so this flush must do nothing, and above all must
        // not move the starting point of the next step.
        dialog.flush();
        QCOMPARE(f.doc->history->undoCount(), 0);
        dialog.sliderAt(0)->setValue(30);
        dialog.flush();
        QCOMPARE(f.doc->history->undoCount(), 1);
        QCOMPARE(dumpStored(f.step(0).filtersBefore), f.atOpen);
        // Both the toggle and the move to 30 are in this one step, and the state before it is
        // still the stack at opening.
        QStringList after = dumpStored(f.step(0).filtersAfter);
        QCOMPARE(after.size(), 2);
        QVERIFY2(after[1].startsWith("mosaic(off):30"), qPrintable(after[1]));
    }

    // A hosted dialog's edits stand whatever tries to end it: none of these restores the stack
    // or records or drops a step, and the pending change is still flushed afterwards.
    void liveDialogOutlastsEndings_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("close through the interface") << "close";
        QTest::newRow("QWidget::close") << "widget close";
        QTest::newRow("close event") << "close event";
        QTest::newRow("accept") << "accept";
        QTest::newRow("reject") << "reject";
    }

    void liveDialogOutlastsEndings() {
        QFETCH(QString, ending);
        LiveFixture f;
        FilterDialog& dialog = *f.dialog;
        dialog.sliderAt(0)->setValue(30);
        // Leaves one recorded step and, with the move to 50, one pending change. Each ending is
        // thus tested against both: the step must not be dropped and the change must be neither
        // lost nor recorded early.
        dialog.flush();
        dialog.sliderAt(0)->setValue(50);
        const QStringList edited = f.now();
        if (ending == "close") {
            // Called through the panel interface, where false means that the dialog refuses to
            // close.
            ModifierPanelContent* content = &dialog;
            QVERIFY(!content->close());
        } else if (ending == "widget close") {
            // The dialog also has the interface's close, so the cast is needed to call the one
            // that belongs to QWidget.
            static_cast<QWidget&>(dialog).close();
        } else if (ending == "close event") {
            QCloseEvent event;
            QApplication::sendEvent(&dialog, &event);
        } else if (ending == "accept") {
            dialog.accept();
        } else {
            dialog.reject();
        }
        QCOMPARE(f.now(), edited);
        QCOMPARE(f.doc->history->undoLabels(), QStringList{"Add Filter: Mosaic"});
        // None of the endings runs the event loop, so the timer cannot have fired and the move to
        // 50 must still be waiting.
        QVERIFY(dialog.hasPendingCommit());
        dialog.flush();
        QCOMPARE(f.doc->history->undoLabels(), (QStringList{"Add Filter: Mosaic", "Edit Filter: Mosaic"}));
        QCOMPARE(f.now(), edited);
    }

    // Attached modally, close is Cancel: the added filter goes again, no step.
    void modalCloseRejects() {
        LiveFixture f{FilterDialogMode::AddLayerFilter, true, true};
        f.dialog->sliderAt(0)->setValue(30);
        ModifierPanelContent* content = f.dialog.get();
        // The same interface call that a live dialog refuses succeeds here, and it takes the path
        // of Cancel and not of OK.
        QVERIFY(content->close());
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(f.now(), f.atOpen);
        QCOMPARE(f.doc->history->undoCount(), 0);
    }
};

// Expands to a main that creates the QApplication the widgets need and then runs the test class.
// The generated moc file is included after it because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestFilterDialog)
#include "test_filter_dialog.moc"
