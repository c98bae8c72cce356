// The colour panel in the real main window on the offscreen platform, the window hidden: the
// eyedropper's samples, the heads-up picker and the quick mask come into the panel; the panel's
// colour, hue blend, picker size, wheel layout and Sample All Layers reach the canvas; a
// challenge palette takes the pickers' place. What shows on screen is the Xvfb test's.
#include "brush/brush_engine.h"
#include "brush/tablet_input.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/colour/colour_panel.h"
#include "ui/colour/colour_wheel.h"
#include "ui/colour/fg_bg_widget.h"
#include "ui/colour/hud_colour_picker.h"
#include "ui/colour/limited_palette_widget.h"
#include "ui/colour/quantise_dialog.h"
#include "ui/colour/recent_colours_widget.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/tool_options_panel.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <memory>

// QTest::addColumn and QFETCH carry a Colour through Qt's metatype system, so
// hudPicksKeepTheirHue_data needs this declaration. It has to stand at global scope and before the
// first use.
Q_DECLARE_METATYPE(vesk::Colour)

using namespace vesk;

namespace {

// init() opens QSettings under this pair of names and clears it; another pair would clear another
// store.
const QString kOrganisation = QStringLiteral("Quorrin Studios");
const QString kApplication = QStringLiteral("Vesk Paint");

// The tolerance is inclusive and applies to each channel, alpha too. The default is about half an
// 8-bit step: 51/255 = 0.2 and 52/255 = 0.2039 count as different.
bool sameColour(const Colour& a, const Colour& b, float tolerance = 2e-3f) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

QString describe(const Colour& c) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(c.r).arg(c.g).arg(c.b).arg(c.a);
}

// A stroke across the active layer through the document's stroke road, as the canvas drives it.
void paintStroke(MainWindow& w, float y) {
    // The window needs a current document here, so callers add a painting first.
    Document& doc = *w.currentDocument();
    BrushEngine& engine = w.canvasWidget()->engine();
    TabletInput sample;
    sample.x = 8.0f;
    sample.y = y;
    doc.beginStroke(engine, sample);
    // Eight steps of 6 take x from 8 to 56, inside the 64 pixel width of addPainting's document.
    for (int i = 0; i < 8; ++i) {
        sample.x += 6.0f;
        doc.continueStroke(engine, sample, 1.0f);
    }
    doc.commitStrokeBuffer();
    doc.endStroke(engine);
    // The calls above go to the document and not through the canvas widget, so its signal is
    // emitted by hand for whatever listens to it.
    emit w.canvasWidget()->strokeCompleted();
}

// The limits are set before the document is added, because the window reads them when it makes the
// document current. The returned pointer lets a test look into the painting afterwards.
std::shared_ptr<Document> addPainting(MainWindow& w, const LimitedMode& mode = LimitedMode{}) {
    auto doc = MainWindow::makeBlankDocument(64, 48);
    doc->setLimitedMode(mode);
    w.addDocument(doc, QString(), true);
    return doc;
}

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each test, so every test gets
// a new window while the settings store and the message box hook stay for the whole run.
class TestMainWindowColour : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        // The hook swallows message boxes: a modal one would wait for a click that never comes.
        CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
    }
    void init() {
        // Cleared before the window is built, so that nothing an earlier test stored under these
        // names is there for the new window to read.
        QSettings(kOrganisation, kApplication).clear();
        AppSettings::instance().setQuickBrushBarVisible(false);
        window_ = std::make_unique<MainWindow>();
        window_->hide(); // no GL context here
        window_->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        // The dock layout is recorded only once events have run, so this spins the event loop
        // until it is there. If it fails, Qt Test skips the test function.
        QTRY_VERIFY(!window_->standardDockState().isEmpty());
        panel_ = window_->dockPanels().colourPanel;
        QVERIFY(panel_);
    }
    void cleanup() { window_.reset(); }

    void thePanelLivesInTheColourDock();
    void anEyedropperSampleReachesThePanel();
    void thePanelsColourPaintsTheNextStroke();
    void swapAndResetLeaveTheRecentColours();
    void peakZoomStartsAtTheFirstView();
    void hudPicksKeepTheirHue_data();
    void hudPicksKeepTheirHue();
    void quickMaskAsksForGreys();
    void panelOptionsReachTheCanvas();
    void sampleAllLayersHasOneChoice();
    void aPaletteChallengeShowsItsStrip();
    void eachDocumentBringsItsColourReduction();

private:
    // Declared before window_ so that it is destroyed after it.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<MainWindow> window_;
    // Belongs to the window's dock, so the pointer holds only from init() to cleanup().
    ColourPanel* panel_ = nullptr;
};

void TestMainWindowColour::thePanelLivesInTheColourDock() {
    QDockWidget* dock = window_->dockPanels().colourDock;
    QVERIFY(dock);
    // QMainWindow::saveState() and restoreState() know docks by object name, so a renamed dock
    // would no longer find its place in a saved layout.
    QCOMPARE(dock->objectName(), QStringLiteral("ColourDock"));
    QCOMPARE(dock->widget(), panel_);
    QCOMPARE(panel_->parent(), dock);
    QCOMPARE(window_->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    // At start-up the panel takes the canvas's brush colour.
    QVERIFY(sameColour(panel_->colour(), window_->canvasWidget()->engine().colour));
}

void TestMainWindowColour::anEyedropperSampleReachesThePanel() {
    const auto doc = addPainting(*window_);
    const Colour green{0.2f, 0.6f, 0.3f, 1.0f};
    const Colour red{0.9f, 0.1f, 0.1f, 1.0f};
    TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.setPixel(x, y, x < 32 ? green : red);
    CanvasWidget* canvas = window_->canvasWidget();
    // The half pixel aims at a pixel's centre: 10.5 falls in column 10, left of the edge at 32 and
    // green, and 50.5 in column 50, red. canvasToView keeps this right at whatever zoom the canvas
    // has.
    const QPointF from = canvas->canvasToView(QPointF(10.5, 20.5));
    const QPointF to = canvas->canvasToView(QPointF(50.5, 20.5));

    // Alt with the brush: the press samples, the drag previews, the release is final.
    test::sendMouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    QVERIFY2(sameColour(panel_->colour(), green), qPrintable(describe(panel_->colour())));
    QCOMPARE(panel_->recentColours()->colours().size(), size_t(1));
    QVERIFY(sameColour(panel_->recentColours()->colours().front(), green));
    QVERIFY(sameColour(panel_->fgBg()->foreground, green));
    test::sendMouse(canvas, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    QVERIFY2(sameColour(panel_->colour(), red), qPrintable(describe(panel_->colour())));
    // The strip still holds just the green of the press: a previewed colour changes the panel but
    // is not recorded until the release.
    QCOMPARE(panel_->recentColours()->colours().size(), size_t(1));
    test::sendMouse(canvas, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
    QCOMPARE(panel_->recentColours()->colours().size(), size_t(2));
    QVERIFY(sameColour(panel_->recentColours()->colours().front(), red));
    QVERIFY(sameColour(panel_->fgBg()->foreground, red));
}

// X and D on the canvas show their colours in the panel; only a stroke adds one to the strip.
void TestMainWindowColour::swapAndResetLeaveTheRecentColours() {
    addPainting(*window_);
    CanvasWidget* canvas = window_->canvasWidget();
    canvas->setFocus();
    // D in the middle makes the outcome independent of the colours the window started with: the
    // last X brings the reset's white background to the front.
    for (Qt::Key key : {Qt::Key_X, Qt::Key_D, Qt::Key_X}) {
        QTest::keyClick(canvas, key);
        QVERIFY(panel_->recentColours()->colours().empty());
    }
    QVERIFY(sameColour(panel_->fgBg()->foreground, Colour{1.0f, 1.0f, 1.0f, 1.0f}));
    QVERIFY(sameColour(panel_->colour(), Colour{1.0f, 1.0f, 1.0f, 1.0f}));
    paintStroke(*window_, 10.0f);
    QCOMPARE(panel_->recentColours()->colours().size(), size_t(1));
    QVERIFY(sameColour(panel_->recentColours()->colours().front(), Colour{1.0f, 1.0f, 1.0f, 1.0f}));
}

// A painting shown for the first time is put up at 100 % until it is fitted: its peak zoom is
// the fitted view's, and a zoom the painter makes raises it from there.
void TestMainWindowColour::peakZoomStartsAtTheFirstView() {
    CanvasWidget* canvas = window_->canvasWidget();
    canvas->resize(400, 300);
    auto doc = MainWindow::makeBlankDocument(2000, 1500);
    window_->addDocument(doc, QString(), true);
    // The fit waits for the event loop, so straight after adding the document the view is still
    // unsettled.
    QVERIFY(!canvas->viewSettled());
    QTRY_VERIFY(canvas->viewSettled());
    const float fitted = canvas->zoom();
    // Fitting 2000 by 1500 into 400 by 300 allows a zoom of at most 0.2. Had the first 100 %
    // counted, the peak would be 1.0 and both comparisons below would fail, since twice the fitted
    // zoom is still under 0.5.
    QVERIFY(fitted < 0.5f);
    QCOMPARE(doc->stats.peakZoom, double(fitted));
    canvas->setZoom(fitted * 2.0f);
    QCOMPARE(doc->stats.peakZoom, double(canvas->zoom()));
}

void TestMainWindowColour::thePanelsColourPaintsTheNextStroke() {
    const auto doc = addPainting(*window_);
    const Colour chosen{0.1f, 0.2f, 0.9f, 1.0f};
    // A user's edit in the panel: the wheel or a slider ends in setHsv with a signal.
    const Colour::Hsv hsv = chosen.toHsv();
    // The last argument asks for the signal, which is what carries the colour on to the engine.
    panel_->setHsv(hsv.h, hsv.s, hsv.v, true);
    BrushEngine& engine = window_->canvasWidget()->engine();
    QVERIFY2(sameColour(engine.colour, chosen), qPrintable(describe(engine.colour)));
    QVERIFY(sameColour(panel_->fgBg()->foreground, chosen));

    paintStroke(*window_, 24.0f);
    // Column 30 lies between the samples at x = 26 and x = 32 on the stroke's own row. The
    // tolerance is wider than the default because this colour has gone through the brush.
    const Colour painted = doc->layers->activeLayer()->pixels->pixelAt(30, 24);
    QVERIFY2(sameColour(painted, chosen, 0.01f), qPrintable(describe(painted)));
    // The stroke's colour joins the recent colours.
    QVERIFY(sameColour(panel_->recentColours()->colours().front(), chosen));
}

// Qt Test pairs this with the test by its _data suffix and runs the test once per row, each time
// with a new window.
void TestMainWindowColour::hudPicksKeepTheirHue_data() {
    QTest::addColumn<Colour>("picked");
    QTest::addColumn<float>("hue");
    QTest::addColumn<float>("saturation");
    // The test sends hue 200 and saturation 0.7 with every row. Black defines neither, so both are
    // kept; grey has a saturation of 0 but no hue, so only the hue is kept; red defines both and
    // the sent values give way.
    QTest::newRow("black keeps the picked hue and saturation")
        << Colour{0.0f, 0.0f, 0.0f, 1.0f} << 200.0f << 0.7f;
    QTest::newRow("grey keeps the picked hue") << Colour{0.5f, 0.5f, 0.5f, 1.0f} << 200.0f << 0.0f;
    QTest::newRow("a colour is its own") << Colour{1.0f, 0.0f, 0.0f, 1.0f} << 0.0f << 1.0f;
}

void TestMainWindowColour::hudPicksKeepTheirHue() {
    QFETCH(Colour, picked);
    QFETCH(float, hue);
    QFETCH(float, saturation);
    QSignalSpy emitted(panel_, &ColourPanel::colourChanged);
    emit window_->canvasWidget()->hudColourPicked(picked, 200.0f, 0.7f);
    QCOMPARE(panel_->hue(), hue);
    QCOMPARE(panel_->saturation(), saturation);
    QCOMPARE(panel_->wheel()->hue(), hue);
    // The pick comes from the canvas, so the panel takes it over without announcing a change of
    // its own.
    QCOMPARE(emitted.count(), 0);
    QVERIFY(sameColour(panel_->recentColours()->colours().front(), picked));
}

void TestMainWindowColour::quickMaskAsksForGreys() {
    CanvasWidget* canvas = window_->canvasWidget();
    // The signal carries only a flag; the panel reads the colour from the engine, so it must be
    // set before the emit.
    canvas->engine().foregroundColour = Colour{0.3f, 0.3f, 0.3f, 1.0f};
    emit canvas->quickMaskColoursChanged(true);
    QVERIFY(panel_->maskGreyscale());
    QVERIFY(panel_->greyscaleOnly());
    QVERIFY(panel_->lockedSlider());
    QVERIFY(sameColour(panel_->colour(), Colour{0.3f, 0.3f, 0.3f, 1.0f}));
    QVERIFY(sameColour(panel_->fgBg()->foreground, Colour{0.3f, 0.3f, 0.3f, 1.0f}));
    emit canvas->quickMaskColoursChanged(false);
    QVERIFY(!panel_->greyscaleOnly());
    QVERIFY(!panel_->lockedSlider());
}

void TestMainWindowColour::panelOptionsReachTheCanvas() {
    CanvasWidget* canvas = window_->canvasWidget();
    // The slider counts in percent, so 40 becomes 0.4 in the engine; the picker size below is
    // passed on unscaled.
    panel_->hueBlendSlider()->setValue(40);
    QCOMPARE(canvas->engine().hueBlend, 0.4f);

    auto* picker = dynamic_cast<HudColourPicker*>(canvas->hudColourPicker());
    QVERIFY(picker);
    QCOMPARE(picker->state().size, 350.0f);
    panel_->hudSizeSlider()->setValue(600);
    QCOMPARE(picker->state().size, 600.0f);

    // The popup takes the wheel's disc layouts while "Popup matches wheel" is on.
    QVERIFY(panel_->popupMatchesWheelAction()->isChecked());
    panel_->wheel()->cycleMode();
    QCOMPARE(picker->state().discLayout, 1);
    panel_->popupMatchesWheelAction()->setChecked(false);
    QCOMPARE(picker->state().discLayout, 0);
    // The wheel has not moved since the option went off, so the layout must be taken from its
    // present mode when the option is switched on, not only when the mode changes.
    panel_->popupMatchesWheelAction()->setChecked(true);
    QCOMPARE(picker->state().discLayout, 1);
    panel_->wheel()->cycleMode();
    panel_->wheel()->cycleMode();
    QCOMPARE(picker->state().discLayout, 0);
}

void TestMainWindowColour::sampleAllLayersHasOneChoice() {
    CanvasWidget* canvas = window_->canvasWidget();
    QCheckBox* box = panel_->sampleAllLayersBox();
    ToolOptionsPanel* bar = window_->toolOptionsPanel();
    QVERIFY(bar);
    QSignalSpy barChanges(bar, &ToolOptionsPanel::sampleAllLayersChanged);
    // At start-up the canvas and the bar follow the panel's box.
    QCOMPARE(canvas->sampleAllLayersOn(), box->isChecked());
    box->setChecked(false);
    QVERIFY(!canvas->sampleAllLayersOn());
    // The bar follows the panel's box silently; a signal here would send the change back to where
    // it came from.
    QCOMPARE(barChanges.count(), 0);
    // The bar's box changes the one choice.
    emit bar->sampleAllLayersChanged(true);
    QVERIFY(box->isChecked());
    QVERIFY(canvas->sampleAllLayersOn());
}

void TestMainWindowColour::aPaletteChallengeShowsItsStrip() {
    LimitedMode limits;
    limits.limitColours = true;
    limits.paletteCount = 3;
    limits.palette = {Colour{0.8f, 0.1f, 0.1f, 1.0f}, Colour{0.1f, 0.7f, 0.2f, 1.0f},
                      Colour{0.1f, 0.2f, 0.8f, 1.0f}};
    addPainting(*window_, limits);
    LimitedPaletteWidget* strip = panel_->limitedPalette();
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for
    // everything here, since the window is never shown.
    QVERIFY(!strip->isHidden());
    QVERIFY(panel_->body()->isHidden());
    QCOMPARE(int(strip->colours.size()), 3);
    QVERIFY(sameColour(panel_->colour(), limits.palette[0]));
    QVERIFY(sameColour(window_->canvasWidget()->engine().colour, limits.palette[0]));

    strip->resize(200, 80);
    const int pitch = strip->swatchWidth() + 6;
    // The swatches start 6 pixels in and repeat every swatch width plus 6, so one pitch further
    // and 4 more pixels lands inside the second swatch, palette[1]. The strip is resized first
    // because the swatch width is read from it.
    test::sendMouse(strip, QEvent::MouseButtonPress, QPointF(6 + pitch + 4, 40), Qt::LeftButton,
                    Qt::LeftButton);
    const Colour brush = window_->canvasWidget()->engine().colour;
    QVERIFY2(sameColour(brush, limits.palette[1]), qPrintable(describe(brush)));

    // A painting without the restriction gives the pickers back.
    addPainting(*window_);
    QVERIFY(strip->isHidden());
    QVERIFY(!panel_->body()->isHidden());
}

// The document made current hands its colour reduction to the panel without being marked
// modified; one that never had one takes the stored settings; the dialog edits the current one.
void TestMainWindowColour::eachDocumentBringsItsColourReduction() {
    QuantiseSettings stored;
    stored.enabled = true;
    stored.bitsR = stored.bitsG = stored.bitsB = 3;
    // Stored before the painting is added, since a document without a reduction of its own takes
    // these settings when it becomes current.
    AppSettings::instance().setQuantiseSettings(stored);
    const auto first = addPainting(*window_);
    QVERIFY(first->quantiseInitialised);
    QCOMPARE(first->quantise.bitsG, 3);
    QVERIFY(!first->modified);
    QCOMPARE(panel_->quantiseSettings().bitsG, 3);
    // Quantising on: the brush takes the reduced colour.
    const Colour reduced = stored.quantise(panel_->colour());
    QVERIFY2(sameColour(window_->canvasWidget()->engine().colour, reduced),
             qPrintable(describe(window_->canvasWidget()->engine().colour)));

    auto second = MainWindow::makeBlankDocument(64, 48);
    second->quantise.mode = 2;
    second->quantise.show = true;
    // Marks the reduction as the document's own, so the stored 3 bit settings do not replace it.
    second->quantiseInitialised = true;
    window_->addDocument(second, QString(), true);
    QVERIFY(!second->modified);
    QCOMPARE(int(panel_->quantiseSettings().mode), 2);
    QVERIFY(panel_->greyscaleOnly());
    // Making a document current also writes its reduction to the stored settings.
    QCOMPARE(int(AppSettings::instance().quantiseSettings().mode), 2);

    window_->refreshForCurrentDocument(0);
    QVERIFY(!panel_->greyscaleOnly());
    QCOMPARE(panel_->quantiseSettings().bitsR, 3);
    QVERIFY(!first->modified);

    panel_->openQuantiseDialog();
    QuantiseDialog* dialog = panel_->quantiseDialog();
    QVERIFY(dialog);
    dialog->presetButton(5)->click();
    QCOMPARE(first->quantise.bitsB, 5);
    QVERIFY(first->modified);
    // The second painting keeps the 6 bits it was created with: the dialog writes to the current
    // document alone.
    QCOMPARE(second->quantise.bitsB, 6);
    dialog->hide();
    // AppSettings outlives the window, so the defaults are put back for whatever runs next in this
    // process.
    AppSettings::instance().setQuantiseSettings(QuantiseSettings{});
}

// Creates the QApplication that widgets need. The moc include after it is required because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMainWindowColour)
#include "test_main_window_colour.moc"
