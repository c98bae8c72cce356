// The selection, fade and extract commands in the main window: the Select menu, Fade Stroke
// and Extract Stroke to New Layer run on the current document; the entries that open the
// adjustment and filter dialogs wait for them. The Fade dialog's two controls.
#include "canvas/canvas_widget.h"
#include "commands/filter_dialog_run.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "filters/filter.h"
#include "support/test_settings.h"
#include "ui/dialogs/fade_dialog.h"
#include "ui/mainwindow/main_window.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

using namespace vesk;

namespace {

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

// Opaque blue painted over the whole first layer, then a red stroke over part of it, recorded
// as the last stroke.
void paintStroke(Document& doc) {
    TiledCanvas& pixels = *doc.layers->layerAt(0)->pixels;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            pixels.setPixel(x, y, Colour{0.0f, 0.0f, 1.0f, 1.0f});
    std::vector<StrokeTileBefore> before;
    const std::shared_ptr<Tile> tile = pixels.findTile(0, 0);
    StrokeTileBefore b;
    b.key = TileKey{0, 0};
    b.bytes.assign(tile->pixelsForRead(), tile->pixelsForRead() + tile->byteSize());
    b.existed = true;
    before.push_back(std::move(b));
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 30; ++x)
            pixels.setPixel(x, y, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    doc.recordLastStroke(0, before, false, Colour{1.0f, 0.0f, 0.0f, 1.0f}, true, nullptr);
}

} // namespace

class TestAdjustMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
    }
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }

    void fadeDialogMirrors() {
        FadeDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Fade"));
        QCOMPARE(dialog.value(), 100);
        QCOMPARE(dialog.spinBox()->suffix(), QStringLiteral("%"));
        QSignalSpy spy(&dialog, &FadeDialog::valueChanged);
        dialog.spinBox()->setValue(45);
        QCOMPARE(dialog.slider()->value(), 45);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last().at(0).toInt(), 45);
        dialog.slider()->setValue(30);
        QCOMPARE(dialog.spinBox()->value(), 30);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(dialog.value(), 30);
    }

    void selectMenuIsLive() {
        MainWindow window;
        auto doc = MainWindow::makeBlankDocument(64, 48);
        window.addDocument(doc, QStringLiteral("Doc"), true);
        QMenu* menu = window.commandMenuActions().selectMenu;
        QSignalSpy changed(window.canvasWidget(), &CanvasWidget::selectionChanged);
        for (const QString& text : {QStringLiteral("Select &All"), QStringLiteral("&Inverse"),
                                    QStringLiteral("Select &All"), QStringLiteral("&Deselect")}) {
            QAction* a = entry(menu, text);
            QVERIFY2(a && a->isEnabled() && !window.isPendingCommand(a), qPrintable(text));
            a->trigger();
            // Each command is its own event; the views follow it (the window's queued
            // refresh) before the next. Only that call is delivered: this window is never shown.
            QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
        }
        QCOMPARE(doc->history->undoLabels(),
                 (QStringList{QStringLiteral("Select All"), QStringLiteral("Select Inverse"),
                              QStringLiteral("Select All"), QStringLiteral("Deselect")}));
        QCOMPARE(changed.count(), 4);
        QVERIFY(doc->selection->isEmpty());
    }

    void fadeAndExtractEntries() {
        MainWindow window;
        auto doc = MainWindow::makeBlankDocument(64, 48);
        window.addDocument(doc, QStringLiteral("Doc"), true);
        paintStroke(*doc);
        QAction* fade = window.menuActions().fadeStroke;
        QVERIFY(fade && fade->isEnabled() && !window.isPendingCommand(fade));
        int previews = 0;
        window.setFadeDialogHook([&](FadeDialog& dialog) {
            dialog.spinBox()->setValue(0);
            ++previews;
            // The preview already shows the stroke gone.
            [&] {
                QCOMPARE(doc->layers->layerAt(0)->pixels->pixelAt(10, 10).toRgba8(),
                         (Colour{0.0f, 0.0f, 1.0f, 1.0f}.toRgba8()));
            }();
            return int(QDialog::Accepted);
        });
        fade->trigger();
        QCOMPARE(previews, 1);
        QCOMPARE(doc->history->undoLabels().last(), QStringLiteral("Fade"));
        // Undo brings the stroke back, but the record is spent.
        window.onUndo();
        QCOMPARE(doc->layers->layerAt(0)->pixels->pixelAt(10, 10).toRgba8(),
                 (Colour{1.0f, 0.0f, 0.0f, 1.0f}.toRgba8()));
        fade->trigger();
        QCOMPARE(previews, 1);

        paintStroke(*doc);
        QAction* extract = window.commandMenuActions().extractStroke;
        QVERIFY(extract && extract->isEnabled() && !window.isPendingCommand(extract));
        extract->trigger();
        QCOMPARE(doc->layers->count(), 2);
        QCOMPARE(QString::fromStdString(doc->layers->layerAt(1)->name), QStringLiteral("Stroke"));
        QCOMPARE(doc->layers->activeIndex, 1);
        QCOMPARE(doc->history->undoLabels().last(), QStringLiteral("Extract Stroke"));
    }

    // Each adjustment entry opens the adjustment editor on its own kind, and a filter entry
    // opens the filter dialog on its filter; Last Filter waits for a filter to have run.
    void dialogEntriesOpenTheirDialogs() {
        MainWindow window;
        window.addDocument(MainWindow::makeBlankDocument(64, 48), QStringLiteral("Doc"), true);
        std::vector<AdjustmentType> edited;
        window.setAdjustmentDialogHook([&edited](Layer* layer, int, bool*) {
            edited.push_back(layer ? layer->adjustment.type : AdjustmentType::None);
            return false;
        });
        QStringList filtered;
        window.setFilterDialogHook([&filtered](FilterDialogRequest request) {
            filtered << (request.filter ? request.filter->name() : QString());
            FilterDialogOutcome outcome;
            outcome.filter = std::move(request.filter);
            return outcome;
        });
        const MainWindow::CommandMenuActions& m = window.commandMenuActions();
        std::vector<AdjustmentType> expected;
        for (const auto& [action, type] : window.adjustmentEntries()) {
            QVERIFY2(action->isEnabled(), qPrintable(action->text()));
            action->trigger();
            expected.push_back(type);
        }
        QCOMPARE(edited, expected);
        QAction* blur = entry(m.filterMenu, QStringLiteral("Gaussian Blur..."));
        QVERIFY(blur && blur->isEnabled());
        blur->trigger();
        QCOMPARE(filtered.size(), qsizetype(1));
        QVERIFY2(filtered.first().contains(QStringLiteral("Blur"), Qt::CaseInsensitive),
                 qPrintable(filtered.first()));
        QVERIFY(m.lastFilter && !m.lastFilter->isEnabled() && !window.isPendingCommand(m.lastFilter));
        QCOMPARE(m.lastFilter->text(), QStringLiteral("&Last Filter"));
    }

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

QTEST_MAIN(TestAdjustMenu)
#include "test_adjust_menu.moc"
