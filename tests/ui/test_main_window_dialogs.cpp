// Layer Properties and the fill layer commands in the main window, their dialogs driven
// through the window's dialog prompt: live previews, Cancel putting the layer back, the one
// step on OK, the information box and the statistics.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "support/test_settings.h"
#include "ui/adjust/blend_if_bar.h"
#include "ui/adjust/blend_if_widget.h"
#include "ui/dialogs/colour_prompt.h"
#include "ui/dialogs/layer_properties_dialog.h"
#include "ui/dialogs/solid_colour_fill_dialog.h"
#include "ui/layers/layer_colour_labels.h"
#include "ui/mainwindow/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>

using namespace vesk;

namespace {

// Gives the row whose item data holds this mode as an int, or -1 when no row does. The isValid
// test comes first because toInt() on an empty variant gives 0, so a header row could otherwise
// pass for a mode whose value is 0.
int comboRowOf(QComboBox* combo, BlendMode mode) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).isValid() && combo->itemData(i).toInt() == int(mode))
            return i;
    return -1;
}

// A header row has text but no item data. A row with neither, such as a separator, is passed over.
int firstHeaderRow(QComboBox* combo) {
    for (int i = 0; i < combo->count(); ++i)
        if (!combo->itemData(i).isValid() && !combo->itemText(i).isEmpty())
            return i;
    return -1;
}

// Searches depth first: an action is compared before its submenu is entered, and the first match
// wins. The text must match exactly, including any & mnemonic and trailing dots. Gives null when
// nothing matches.
QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* inner = entry(a->menu(), text))
                return inner;
    }
    return nullptr;
}

// One window on a 64 by 48 document. The window and the fixture share the document, so a test
// reads the model straight after a command. The message hook captures this, so a Fixture has to
// stay where it was built.
struct Fixture {
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(64, 48);
    QStringList boxes; // "title|text" of every message box

    Fixture() {
        // Added on the stack itself, before the window gets the document. Tests look for this name
        // again after Cancel and after undo.
        doc->layers->addLayer("Top");
        window->addDocument(doc, QStringLiteral("Doc"), true);
        // Answers each message box with Ok and notes it in boxes, so that no box waits for a user.
        window->setMessageHook([this](QMessageBox::Icon, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            boxes << title + QLatin1Char('|') + text;
            return QMessageBox::Ok;
        });
    }
    // Looks the layer up at each call, so it follows a new fill layer or an undo. It dereferences
    // without a check and needs an active layer.
    Layer& active() { return *doc->layers->activeLayer(); }
    // Tests take this count just before the command they measure and compare with it, so steps
    // from the set-up don't matter.
    int steps() const { return doc->history->undoCount(); }
    void setForeground(Colour c) { window->canvasWidget()->engine().foregroundColour = c; }
};

// Runs fn over the dialog of the given type and returns code.
template <typename Dialog, typename Fn> MainWindow::DialogPrompt drive(int code, Fn fn) {
    // code and fn are copied into the prompt, but the tests' lambdas mostly capture locals by
    // reference, so the prompt must run while those locals live. code is only the result handed to
    // the window; where the dialog's own accept() or reject() matters, fn calls it.
    return [code, fn](QDialog& dialog) {
        auto* d = qobject_cast<Dialog*>(&dialog);
        // A dialog of another type is answered as cancelled and fn doesn't run, so whatever fn
        // would have written keeps its starting value and the checks after the command can tell.
        if (!d) {
            qWarning("unexpected dialog %s", dialog.metaObject()->className());
            return int(QDialog::Rejected);
        }
        fn(*d);
        return code;
    };
}

// Drags the bar's joined black pair from one level to another. The dialog is not shown (the
// offscreen platform cannot draw the window's GL canvas behind it), so the bar gets its width
// here.
void dragBlackHandle(BlendIfBar* bar, int from, int to) {
    // The width has to be set before levelX is asked for positions below; the height stays as it
    // is.
    bar->resize(296, bar->height());
    // The press has to land on the pair, so from must be the level where it stands now: a second
    // drag starts where the first one ended. Positions are rounded to whole pixels because QPoint
    // takes ints.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(int(std::lround(bar->levelX(from))), 40));
    QTest::mouseMove(bar, QPoint(int(std::lround(bar->levelX(to))), 40));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(int(std::lround(bar->levelX(to))), 40));
}

// x and y count pixels of the label's pixmap, not of the label, which may be larger.
QColor pixmapPixel(const QLabel* label, int x, int y) {
    return label->pixmap().toImage().pixelColor(x, y);
}

} // namespace

// Each private slot other than init and cleanup is one test. A test sets the prompt, then calls
// the command, which runs the prompt before it returns; locals filled in the lambda are checked
// afterwards. A QCOMPARE that fails inside such a lambda leaves only the lambda, and the test
// function goes on.
class TestMainWindowDialogs : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test, so settings written by one test don't reach the next.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() {
        // The colour prompt is set globally, not on a window, and outlives the test that set it.
        // Some prompts hold references to the test's locals, which are gone by now. Qt Test runs
        // cleanup after a failed test too.
        ui::setColourPrompt({});
        store_.reset();
    }

    // Layer properties.
    void cancelPutsLiveChangesBack();
    void okRecordsOneStepEvenUnchanged();
    void nameAndLockAppliedOnOkAndUndone();
    void noColourClearsTheTag();
    void customColourStartsGreyWithoutTag();
    void maskThumbnailOnlyWithMask();
    void previewSignalForEveryLiveChange();
    void blendIfDragPreviewsAndCancelRestores();
    void blendIfOkIsOneUndoStep();
    void customChannelGrowsTheDialog();

    // Fill layers.
    void newColourFillTakesForeground();
    void acceptWithoutChangeRecordsNothing();
    void colourThenCancelLeavesFillAndPixels();
    void colourThenOkRecordsOneEditStep();
    void editOnOrdinaryLayerShowsTheBox();
    void rasteriseOrdinaryLayerSaysSo();
    void rasteriseThenUndoGivesTheFillBack();
    void gradientFillFromTheCurrentColours();
    void fillEntriesLive();

private:
    // Lives from init to cleanup, so it spans the whole life of the test's window.
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// --- Layer properties

void TestMainWindowDialogs::cancelPutsLiveChangesBack() {
    Fixture f;
    // Taken after the fixture is built, so only what the dialog records would show as a
    // difference.
    const int before = f.steps();
    BlendMode during = BlendMode::Normal;
    QColor tagDuring;
    f.window->setDialogPrompt(drive<LayerPropertiesDialog>(QDialog::Rejected, [&](LayerPropertiesDialog& d) {
        d.blendCombo()->setCurrentIndex(comboRowOf(d.blendCombo(), BlendMode::Multiply));
        d.tagButtons().at(4)->click(); // Blue
        d.nameEdit()->setText(QStringLiteral("Renamed"));
        d.lockedCheck()->setChecked(true);
        // Read while the dialog is open: once the command returns, Cancel has put the old values
        // back and the preview can no longer be seen.
        during = f.active().blendMode;
        tagDuring = f.active().colourTag;
    }));
    // Runs the prompt above and then handles its result, so during and tagDuring are filled when
    // this returns.
    f.window->applyLayerProperties();
    // Previewed in the layer while open...
    QCOMPARE(during, BlendMode::Multiply);
    QCOMPARE(tagDuring, layerColourLabels().at(4).colour);
    // ...and all of it back afterwards, with nothing recorded.
    QCOMPARE(f.active().blendMode, BlendMode::Normal);
    QVERIFY(!f.active().colourTag.isValid());
    QCOMPARE(QString::fromStdString(f.active().name), QStringLiteral("Top"));
    QVERIFY(!f.active().locked);
    QCOMPARE(f.steps(), before);
}

void TestMainWindowDialogs::okRecordsOneStepEvenUnchanged() {
    Fixture f;
    const int before = f.steps();
    // Cleared so that the check at the end sees only what OK itself sets.
    f.doc->modified = false;
    // The empty function touches nothing in the dialog; OK alone has to make the step.
    f.window->setDialogPrompt(drive<LayerPropertiesDialog>(QDialog::Accepted, [](LayerPropertiesDialog&) {}));
    f.window->applyLayerProperties();
    QCOMPARE(f.steps(), before + 1);
    QCOMPARE(f.doc->history->undoLabels().last(), QStringLiteral("Layer Properties"));
    QVERIFY(f.doc->modified);
}

void TestMainWindowDialogs::nameAndLockAppliedOnOkAndUndone() {
    Fixture f;
    f.window->setDialogPrompt(drive<LayerPropertiesDialog>(QDialog::Accepted, [](LayerPropertiesDialog& d) {
        // An empty name is taken as it is, with no fallback to the old one.
        d.nameEdit()->clear();
        d.lockedCheck()->setChecked(true);
        d.blendCombo()->setCurrentIndex(comboRowOf(d.blendCombo(), BlendMode::Screen));
    }));
    f.window->applyLayerProperties();
    QCOMPARE(f.active().name, std::string());
    QVERIFY(f.active().locked);
    QCOMPARE(f.active().blendMode, BlendMode::Screen);
    // One step holds the whole change, from the layer as it was before the preview.
    f.window->onUndo();
    QCOMPARE(f.active().name, std::string("Top"));
    QVERIFY(!f.active().locked);
    QCOMPARE(f.active().blendMode, BlendMode::Normal);
}

void TestMainWindowDialogs::noColourClearsTheTag() {
    Fixture f;
    // Set straight on the layer, so the dialog opens with a tag to clear and no step is recorded
    // for it.
    f.active().colourTag = layerColourLabels().at(0).colour;
    QColor centre;
    int greyOnTop = 0, clearOnTop = 0;
    f.window->setDialogPrompt(drive<LayerPropertiesDialog>(QDialog::Accepted, [&](LayerPropertiesDialog& d) {
        QCOMPARE(pixmapPixel(d.tagSwatch(), 16, 10), layerColourLabels().at(0).colour);
        d.noColourButton()->click();
        centre = pixmapPixel(d.tagSwatch(), 16, 10);
        // Walks 31 pixels of the swatch's top row, adding 1 for each match. Dashes need both
        // counts above zero: a solid line would leave clearOnTop at 0, and an empty edge would
        // leave greyOnTop at 0.
        for (int x = 0; x < 31; ++x) {
            const QColor c = pixmapPixel(d.tagSwatch(), x, 0);
            greyOnTop += c == QColor(140, 140, 140);
            clearOnTop += c.alpha() == 0;
        }
    }));
    f.window->applyLayerProperties();
    QVERIFY(!f.active().colourTag.isValid());
    // Only the dashed outline: the inside stays transparent, the top edge grey with gaps.
    QCOMPARE(centre.alpha(), 0);
    QVERIFY(greyOnTop > 0);
    QVERIFY(clearOnTop > 0);
}

void TestMainWindowDialogs::customColourStartsGreyWithoutTag() {
    Fixture f;
    QList<QColor> starts;
    QStringList titles;
    QColor answer; // the first answer cancels
    // answer is captured by reference, so changing it between two clicks changes what the next
    // colour dialog returns. An invalid colour stands for Cancel.
    ui::setColourPrompt([&](const QColor& initial, QWidget*, const QString& title, bool alpha) {
        starts << initial;
        // The alpha flag is folded into the title, so one comparison checks both.
        titles << title + (alpha ? QStringLiteral("+alpha") : QString());
        return answer;
    });
    QColor afterCancel;
    f.window->setDialogPrompt(drive<LayerPropertiesDialog>(QDialog::Accepted, [&](LayerPropertiesDialog& d) {
        d.customColourButton()->click();
        afterCancel = d.tag();
        answer = QColor(10, 200, 30);
        d.customColourButton()->click();
    }));
    f.window->applyLayerProperties();
    // One call for each click, the cancelled one included.
    QCOMPARE(starts.size(), 2);
    QCOMPARE(starts.first(), QColor(120, 120, 120));
    QCOMPARE(titles.first(), QStringLiteral("Layer Colour+alpha"));
    QVERIFY(!afterCancel.isValid()); // a cancelled colour dialog changes nothing
    QCOMPARE(f.active().colourTag, QColor(10, 200, 30));
    // With a tag, the custom dialog starts on it.
    starts.clear();
    // Invalid again, so this run only reports the colour it was opened with. The tag it finds is
    // the one the first run's OK left on the layer.
    answer = QColor();
    f.window->setDialogPrompt(drive<LayerPropertiesDialog>(
        QDialog::Rejected, [](LayerPropertiesDialog& d) { d.customColourButton()->click(); }));
    f.window->applyLayerProperties();
    QCOMPARE(starts, QList<QColor>{QColor(10, 200, 30)});
}

void TestMainWindowDialogs::maskThumbnailOnlyWithMask() {
    Fixture f;
    // Starts as true, the opposite of what the first run must give, so a prompt that did not run
    // would fail the check.
    bool maskShown = true;
    QSize pixelSize;
    f.window->setDialogPrompt(drive<LayerPropertiesDialog>(QDialog::Rejected, [&](LayerPropertiesDialog& d) {
        maskShown = d.maskThumb() != nullptr;
        pixelSize = d.pixelThumb()->size();
    }));
    f.window->applyLayerProperties();
    QVERIFY(!maskShown);
    QCOMPARE(pixelSize, QSize(56, 44));
    // The prompt stays set on the window, so the second call runs the same function, now on a
    // layer with a mask. maskShown is false from the first run and has to be turned by this one.
    f.active().ensureMask();
    f.window->applyLayerProperties();
    QVERIFY(maskShown);
}

void TestMainWindowDialogs::previewSignalForEveryLiveChange() {
    Fixture f;
    // -1 stays if the prompt doesn't run, which can't be mistaken for a count.
    int emitted = -1;
    f.window->setDialogPrompt(drive<LayerPropertiesDialog>(QDialog::Rejected, [&](LayerPropertiesDialog& d) {
        // The spy watches a dialog that exists only for the prompt, so it lives in the lambda and
        // its count is copied out at the end.
        QSignalSpy spy(&d, &LayerPropertiesDialog::previewChanged);
        d.tagButtons().at(1)->click();
        d.noColourButton()->click();
        d.blendCombo()->setCurrentIndex(comboRowOf(d.blendCombo(), BlendMode::Multiply));
        // A header row is no mode: nothing changes and nothing is previewed.
        d.blendCombo()->setCurrentIndex(firstHeaderRow(d.blendCombo()));
        QCOMPARE(f.active().blendMode, BlendMode::Multiply);
        // Name and lock are not previewed.
        d.nameEdit()->setText(QStringLiteral("x"));
        d.lockedCheck()->setChecked(true);
        emitted = int(spy.count());
    }));
    f.window->applyLayerProperties();
    // The tag, No Colour and Multiply give one signal each; the header row, the name and the lock
    // add none.
    QCOMPARE(emitted, 3);
}

void TestMainWindowDialogs::blendIfDragPreviewsAndCancelRestores() {
    Fixture f;
    BlendIfData old;
    // The black pair is joined at 0 and the white pair split at 200 and 240, so the check can tell
    // the dragged pair from the one that must stay.
    old.thisLayer[0] = BlendIfRange{0, 0, 200, 240};
    old.editorChannel = 0;
    f.active().blendIf = old;
    const int before = f.steps();
    BlendIfData during;
    int previews = 0;
    f.window->setDialogPrompt(drive<LayerPropertiesDialog>(QDialog::Rejected, [&](LayerPropertiesDialog& d) {
        QSignalSpy spy(&d, &LayerPropertiesDialog::previewChanged);
        // Moves both black values from 0 to 80, turning {0, 0, 200, 240} into {80, 80, 200, 240}.
        // The press, move and release together ask for one repaint.
        dragBlackHandle(d.blendIfEditor()->thisLayerBar(), 0, 80);
        during = f.active().blendIf;
        previews = int(spy.count());
    }));
    f.window->applyLayerProperties();
    // Written into the layer at the drag, with a repaint asked for...
    QCOMPARE(during.thisLayer[0], (BlendIfRange{80, 80, 200, 240}));
    QCOMPARE(previews, 1);
    // ...and the old ranges back on Cancel, with nothing recorded.
    QCOMPARE(f.active().blendIf, old);
    QCOMPARE(f.steps(), before);
}

void TestMainWindowDialogs::blendIfOkIsOneUndoStep() {
    Fixture f;
    const int before = f.steps();
    f.window->setDialogPrompt(drive<LayerPropertiesDialog>(QDialog::Accepted, [&](LayerPropertiesDialog& d) {
        // Row 2 of the channel list is what sends the drags to underlying[2] rather than to entry
        // 0.
        d.blendIfEditor()->channelCombo()->setCurrentIndex(2);
        BlendIfBar* bar = d.blendIfEditor()->belowBar();
        dragBlackHandle(bar, 0, 30);
        // Picks the pair up at 30, where the first drag left it, and takes it to 60. Both drags
        // end up in the single step that OK records.
        dragBlackHandle(bar, 30, 60);
    }));
    f.window->applyLayerProperties();
    QCOMPARE(f.active().blendIf.underlying[2], (BlendIfRange{60, 60, 255, 255}));
    QCOMPARE(f.steps(), before + 1);
    QCOMPARE(f.doc->history->undoLabels().last(), QStringLiteral("Layer Properties"));
    f.window->onUndo();
    // The layer began with default ranges, so undo has to pass over the 30 in between and go right
    // back to them.
    QCOMPARE(f.active().blendIf, BlendIfData{});
    f.window->onRedo();
    QCOMPARE(f.active().blendIf.underlying[2], (BlendIfRange{60, 60, 255, 255}));
}

void TestMainWindowDialogs::customChannelGrowsTheDialog() {
    Fixture f;
    // This test turns the event loop (the resize waits for it, the menu runs one); the offscreen
    // platform cannot flush the window's GL canvas, so the window stays out of sight.
    f.window->hide();
    ui::setColourPrompt([](const QColor&, QWidget*, const QString&, bool) { return QColor(200, 10, 10); });
    QList<int> heights; // first height, then after each add: at once and on the next turn
    int cap = 0;
    f.window->setDialogPrompt(drive<LayerPropertiesDialog>(QDialog::Accepted, [&](LayerPropertiesDialog& d) {
        // Turns the event loop until the dialog has stored its first height; the growth below is
        // measured from it.
        QTRY_VERIFY(d.initialHeight() > 0);
        heights << d.initialHeight();
        // The dialog may take at most 85% of the screen's available height, rounded down: 800 rows
        // available give a cap of 680.
        cap = int(std::floor(0.85 * d.screen()->availableGeometry().height()));
        for (int n = 1; n <= 2; ++n) {
            // Must be queued before the click. The menu runs its own event loop inside click(), so
            // the timer fires there, finds the open popup and picks the entry; queued afterwards,
            // it would come too late to close the menu.
            QTimer::singleShot(0, [] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                    entry(menu, QStringLiteral("Choose colour..."))->trigger();
            });
            d.blendIfEditor()->addButton()->click();
            heights << d.height();
            // Lets the waiting resize happen, so the next reading shows the grown height.
            QCoreApplication::processEvents();
            heights << d.height();
        }
    }));
    f.window->applyLayerProperties();
    // The first height plus two readings for each of the two adds: index 1 and 3 are taken right
    // after the clicks, 2 and 4 one turn later.
    QCOMPARE(heights.size(), 5);
    const int initial = heights.at(0);
    QCOMPARE(heights.at(1), initial); // not inside the click
    QCOMPARE(heights.at(2), std::min(cap, initial + 137));
    // Growth is 137 for each add until the cap stops it. From 500 with a cap of 680, the first add
    // gives 637 and the second gives 680 rather than 774.
    QCOMPARE(heights.at(4), std::min(cap, initial + 2 * 137));
    QCOMPARE(int(f.active().blendIf.custom.size()), 2);
    // The new channel is named after its colour in hex: 200 is c8 and 10 is 0a.
    QCOMPARE(f.active().blendIf.custom.front().name, QStringLiteral("#c80a0a"));
}

// --- Fill layers

void TestMainWindowDialogs::newColourFillTakesForeground() {
    Fixture f;
    const Colour green{0.0f, 1.0f, 0.0f, 1.0f};
    f.setForeground(green);
    const int layers = f.doc->layers->count();
    const int before = f.steps();
    // The count may not start at 0 for a new document, so the check is for one more than this.
    const uint64_t created = f.doc->stats.layersCreated;
    f.window->setDialogPrompt(drive<SolidColourFillDialog>(QDialog::Rejected, [](SolidColourFillDialog& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Colour Fill"));
        // Runs the dialog's own cancel handling; drive then returns Rejected to the window as
        // well.
        d.reject();
    }));
    f.window->onNewFillLayer(FillKind::Solid);
    // Cancelled at once: the new layer stays with its step, filled with the foreground.
    QCOMPARE(f.doc->layers->count(), layers + 1);
    QCOMPARE(f.steps(), before + 1);
    QCOMPARE(f.doc->history->undoLabels().last(), QStringLiteral("Colour Fill Layer"));
    QCOMPARE(f.active().name, std::string("Colour Fill"));
    QCOMPARE(f.active().fill.kind, FillKind::Solid);
    QCOMPARE(f.active().fill.colour.g, 1.0f);
    // The fill has already been drawn into the layer's pixels, not just stored as its settings.
    QCOMPARE(f.active().pixels->pixelAt(5, 5).g, 1.0f);
    QCOMPARE(f.doc->stats.colourFillLayers, uint64_t(1));
    QCOMPARE(f.doc->stats.gradientFillLayers, uint64_t(0));
    QCOMPARE(f.doc->stats.layersCreated, created + 1);
    // Undo takes the layer away again.
    f.window->onUndo();
    QCOMPARE(f.doc->layers->count(), layers);
}

void TestMainWindowDialogs::acceptWithoutChangeRecordsNothing() {
    Fixture f;
    f.window->setDialogPrompt(
        drive<SolidColourFillDialog>(QDialog::Accepted, [](SolidColourFillDialog& d) { d.accept(); }));
    f.window->onNewFillLayer(FillKind::Solid);
    // Taken after the fill layer was made, whose own step must not count. The same prompt then
    // accepts the edit dialog with nothing changed.
    const int before = f.steps();
    f.window->editActiveFill();
    QCOMPARE(f.steps(), before);
}

void TestMainWindowDialogs::colourThenCancelLeavesFillAndPixels() {
    Fixture f;
    f.window->setDialogPrompt(
        drive<SolidColourFillDialog>(QDialog::Rejected, [](SolidColourFillDialog& d) { d.reject(); }));
    f.window->onNewFillLayer(FillKind::Solid);
    // A copy, as is the pixel below, so the edit can't change what it is compared with.
    const FillData fill = f.active().fill;
    const Colour pixel = f.active().pixels->pixelAt(3, 3);
    const int before = f.steps();
    // Blue is the answer, so a preview left behind in the pixels would show in the b channel
    // compared at the end.
    ui::setColourPrompt([](const QColor&, QWidget*, const QString&, bool) { return QColor(0, 0, 255); });
    f.window->setDialogPrompt(drive<SolidColourFillDialog>(QDialog::Rejected, [&](SolidColourFillDialog& d) {
        d.colourButton()->click();
        // The preview waits for its timer (its firing is tested with the dialog alone: the
        // window's GL canvas must not be drawn on this platform).
        QVERIFY(d.previewTimer()->isActive());
        QCOMPARE(d.working().colour.b, 1.0f);
        d.reject();
    }));
    f.window->editActiveFill();
    QVERIFY(f.active().fill == fill);
    QCOMPARE(f.active().pixels->pixelAt(3, 3).r, pixel.r);
    QCOMPARE(f.active().pixels->pixelAt(3, 3).b, pixel.b);
    QCOMPARE(f.steps(), before);
}

void TestMainWindowDialogs::colourThenOkRecordsOneEditStep() {
    Fixture f;
    f.window->setDialogPrompt(
        drive<SolidColourFillDialog>(QDialog::Rejected, [](SolidColourFillDialog& d) { d.reject(); }));
    f.window->onNewFillLayer(FillKind::Solid);
    // Kept for the undo check, which expects both the fill's colour and the pixels drawn from it
    // to return.
    const Colour first = f.active().fill.colour;
    const int before = f.steps();
    QString title;
    ui::setColourPrompt([&](const QColor&, QWidget*, const QString& t, bool alpha) {
        title = t + (alpha ? QStringLiteral("+alpha") : QString());
        return QColor(0, 0, 255, 128);
    });
    f.window->setDialogPrompt(drive<SolidColourFillDialog>(QDialog::Accepted, [](SolidColourFillDialog& d) {
        d.colourButton()->click();
        d.accept(); // before the preview timer: accept applies the working fill itself
    }));
    f.window->editActiveFill();
    QCOMPARE(title, QStringLiteral("Fill Colour+alpha"));
    QCOMPARE(f.steps(), before + 1);
    QCOMPARE(f.doc->history->undoLabels().last(), QStringLiteral("Edit Colour Fill"));
    QCOMPARE(f.active().fill.colour.b, 1.0f);
    // Alpha 128 of 255 is about 0.502. The tolerance covers float rounding and is still smaller
    // than one 8-bit step, about 0.0039, so 127 or 129 would fail.
    QVERIFY(qAbs(f.active().fill.colour.a - 128.0f / 255.0f) < 1e-3f);
    QVERIFY(f.active().pixels->pixelAt(1, 1).b > 0.99f);
    f.window->onUndo();
    QCOMPARE(f.active().fill.colour.r, first.r);
    QCOMPARE(f.active().pixels->pixelAt(1, 1).b, first.b);
}

void TestMainWindowDialogs::editOnOrdinaryLayerShowsTheBox() {
    Fixture f;
    bool ran = false;
    // Set without drive, so a dialog of whatever type would turn ran to true.
    f.window->setDialogPrompt([&](QDialog&) {
        ran = true;
        return int(QDialog::Accepted);
    });
    const int before = f.steps();
    f.window->editActiveFill();
    // Compares the whole list, so a second box would fail too.
    QCOMPARE(f.boxes, QStringList{QStringLiteral(
                          "Fill Layer|Select a fill layer first, then choose Edit Fill Layer.")});
    QVERIFY(!ran);
    QCOMPARE(f.steps(), before);
}

void TestMainWindowDialogs::rasteriseOrdinaryLayerSaysSo() {
    Fixture f;
    const int before = f.steps();
    // Here the refusal goes to the status bar; editing the fill on such a layer shows a message
    // box instead.
    f.window->onRasteriseFill();
    QCOMPARE(f.window->statusBar()->currentMessage(), QStringLiteral("Select a fill layer first."));
    QCOMPARE(f.steps(), before);
}

void TestMainWindowDialogs::rasteriseThenUndoGivesTheFillBack() {
    Fixture f;
    f.window->setDialogPrompt(
        drive<SolidColourFillDialog>(QDialog::Rejected, [](SolidColourFillDialog& d) { d.reject(); }));
    f.window->onNewFillLayer(FillKind::Solid);
    const FillData fill = f.active().fill;
    const Colour pixel = f.active().pixels->pixelAt(2, 2);
    f.window->onRasteriseFill();
    // Only the fill data goes. With its kind at None the layer counts as ordinary, while the drawn
    // pixels remain.
    QCOMPARE(f.active().fill.kind, FillKind::None);
    QCOMPARE(f.active().pixels->pixelAt(2, 2).r, pixel.r); // the pixels stay
    QCOMPARE(f.doc->history->undoLabels().last(), QStringLiteral("Rasterise Colour Fill"));
    QCOMPARE(f.window->statusBar()->currentMessage(),
             QStringLiteral("Fill layer rasterised: it's ordinary pixels now."));
    f.window->onUndo();
    QVERIFY(f.active().isFillLayer());
    QVERIFY(f.active().fill == fill);
    // Redo has to drop the fill again, which shows that the step holds the state on both sides.
    f.window->onRedo();
    QCOMPARE(f.active().fill.kind, FillKind::None);
}

void TestMainWindowDialogs::gradientFillFromTheCurrentColours() {
    Fixture f;
    f.setForeground(Colour{1.0f, 0.0f, 0.0f, 1.0f});
    // The gradient takes two colours: the foreground becomes the first stop and the background the
    // second, so red and blue show their order.
    f.window->canvasWidget()->engine().backgroundColour = Colour{0.0f, 0.0f, 1.0f, 1.0f};
    bool dialogRan = false;
    f.window->setDialogPrompt([&](QDialog&) {
        dialogRan = true;
        return int(QDialog::Rejected);
    });
    f.window->onNewFillLayer(FillKind::Gradient);
    QVERIFY(!dialogRan); // the gradient editor is the modifier panel's, not a dialog
    QCOMPARE(f.doc->history->undoLabels().last(), QStringLiteral("Gradient Fill Layer"));
    QCOMPARE(f.active().name, std::string("Gradient Fill"));
    QCOMPARE(f.active().fill.kind, FillKind::Gradient);
    QCOMPARE(f.active().fill.stops.size(), size_t(2));
    QCOMPARE(f.active().fill.stops[0].colour.r, 1.0f);
    QCOMPARE(f.active().fill.stops[1].colour.b, 1.0f);
    QCOMPARE(f.doc->stats.gradientFillLayers, uint64_t(1));
    QCOMPARE(f.doc->stats.colourFillLayers, uint64_t(0));
    f.window->onRasteriseFill();
    // The label follows the kind of fill the layer had before, as the kind is None once the
    // command is done.
    QCOMPARE(f.doc->history->undoLabels().last(), QStringLiteral("Rasterise Gradient Fill"));
}

void TestMainWindowDialogs::fillEntriesLive() {
    Fixture f;
    QMenu* layer = f.window->commandMenuActions().layerMenu;
    // Solid Colour opens its dialog when triggered below, so the prompt has to be in place before
    // that to answer it.
    f.window->setDialogPrompt(
        drive<SolidColourFillDialog>(QDialog::Rejected, [](SolidColourFillDialog& d) { d.reject(); }));
    for (const QString& text :
         {QStringLiteral("Solid &Colour..."), QStringLiteral("&Gradient..."),
          QStringLiteral("Edit &Fill Layer..."), QStringLiteral("&Rasterise Fill Layer")}) {
        QAction* a = entry(layer, text);
        // The null check comes first, so an entry that isn't found fails with its text as the
        // message instead of being dereferenced.
        QVERIFY2(a && a->isEnabled() && !f.window->isPendingCommand(a), qPrintable(text));
    }
    // trigger() returns after the command has run, so the new fill layer is active when the
    // Rasterise entry is triggered next; that entry needs a fill layer to work on.
    entry(layer, QStringLiteral("Solid &Colour..."))->trigger();
    QCOMPARE(f.active().fill.kind, FillKind::Solid);
    entry(layer, QStringLiteral("&Rasterise Fill Layer"))->trigger();
    QCOMPARE(f.active().fill.kind, FillKind::None);
}

// Makes the application object and runs the private slots. The class with Q_OBJECT is declared in
// a source file, so its moc output has to be included below.
QTEST_MAIN(TestMainWindowDialogs)
#include "test_main_window_dialogs.moc"
