// The colour panel's reduction added as a limited-palette layer filter in the real main
// window: without a chosen palette it reduces by bit depth, each addition is one undoable
// step, and a locked layer is refused with nothing added.
#include "core/quantise_settings.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/layer_filter_stacks.h"
#include "filters/limited_palette_filter.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QStatusBar>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Every test builds its own Fixture, which opens a main window on a 64 by 48 document, then passes
// settings to addQuantiseAsLayerFilter and checks what changed in the layer's filter stack, the
// document's history and modified flag, and the status bar. Members are constructed in declaration
// order and destroyed in reverse, so the settings store must stay declared before the window to
// exist first and outlive it.
struct Fixture {
    std::unique_ptr<test::ScopedSettingsStore> settings = std::make_unique<test::ScopedSettingsStore>();
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(64, 48);

    Fixture() {
        // Answers in code, so an unsaved-changes prompt needs no user even when a test ends with
        // the document modified.
        window->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        doc->layers->addLayer("Paint");
        window->addDocument(doc, QStringLiteral("reduce"), true);
        // Cleared last, after the layer and document are added, so later checks of the flag
        // reflect only the filter call.
        doc->modified = false;
    }
    const Layer* active() const { return doc->layers->activeLayer().get(); }
    LayerFilterStacks& stacks() const { return *window->layerFilterStacks(); }
};

// The three depths differ so that swapped channels would show up in the "3-4-5 bit" label. Mode 1
// with a null palette is the input that must fall back.
QuantiseSettings limitedWithoutPalette() {
    QuantiseSettings s;
    s.mode = 1;
    s.bitsR = 3;
    s.bitsG = 4;
    s.bitsB = 5;
    s.palette = nullptr;
    return s;
}

} // namespace

class TestMainWindowLimitedPalette : public QObject {
    Q_OBJECT

private slots:
    void withoutAPaletteReducesByBitDepth() {
        Fixture f;
        f.window->addQuantiseAsLayerFilter(limitedWithoutPalette());
        QCOMPARE(f.stacks().count(f.active()), 1);
        const auto* filter = dynamic_cast<const LimitedPaletteFilter*>(f.stacks().filterAt(f.active(), 0));
        QVERIFY(filter);
        // Mode went in as 1 and is stored as 0, because there was no palette to use.
        QCOMPARE(int(filter->settings().mode), 0);
        // The filter reduces through its own palette, never the caller's.
        QCOMPARE(static_cast<const void*>(filter->settings().palette),
                 static_cast<const void*>(&filter->palette()));
        QCOMPARE(filter->name(), QStringLiteral("Limited Palette (3-4-5 bit)"));
        QCOMPARE(QString::fromStdString(f.doc->history->undoTop()->label),
                 QStringLiteral("Add Filter: Limited Palette (3-4-5 bit)"));
        QVERIFY(f.doc->modified);
        QCOMPARE(f.window->statusBar()->currentMessage(),
                 QStringLiteral("Limited Palette (3-4-5 bit) added as a layer filter."));
    }

    void twiceIsTwoStepsAndUndoesOne() {
        Fixture f;
        // Counted after the fixture's setup, so any steps that setup recorded cancel out of the
        // comparison.
        const int steps = f.doc->history->undoCount();
        f.window->addQuantiseAsLayerFilter(limitedWithoutPalette());
        f.window->addQuantiseAsLayerFilter(limitedWithoutPalette());
        QCOMPARE(f.stacks().count(f.active()), 2);
        QCOMPARE(f.doc->history->undoCount(), steps + 2);
        f.window->onUndo();
        QCOMPARE(f.stacks().count(f.active()), 1);
        QVERIFY(dynamic_cast<const LimitedPaletteFilter*>(f.stacks().filterAt(f.active(), 0)));
    }

    void lockedLayerIsRefused() {
        Fixture f;
        // Set directly on the layer before the count is taken, so locking cannot be mistaken for a
        // step added by the call.
        f.doc->layers->activeLayer()->locked = true;
        const int steps = f.doc->history->undoCount();
        f.window->addQuantiseAsLayerFilter(limitedWithoutPalette());
        QCOMPARE(f.stacks().count(f.active()), 0);
        QCOMPARE(f.doc->history->undoCount(), steps);
        QVERIFY(!f.doc->modified);
        QCOMPARE(f.window->statusBar()->currentMessage(), QStringLiteral("That layer is locked."));
    }
};

QTEST_MAIN(TestMainWindowLimitedPalette)
#include "test_main_window_limited_palette.moc"
