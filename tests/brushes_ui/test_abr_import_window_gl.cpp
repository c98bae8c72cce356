// The ".abr" import in real X windows under Xvfb, over a set built byte by byte: the inspector
// with its list, tip and stroke preview as the screen shows them, and the import run in the
// main window, its new group's tiles and a stroke painted with the first imported brush.
// Screenshots go to the test's artefact folder.
#include "abr_sample_sets.h"
#include "settings/app_settings.h"
#include "app/theme.h"
#include "brush_import_fixture.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "library/abr_reader.h"
#include "panels/library_panels_fixture.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/brushes/abr_inspector_dialog.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_section.h"
#include "ui/mainwindow/main_window.h"
#include "ui/widgets/flow_layout.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    image.save(test::artifactDir() + QLatin1Char('/') + name);
}

// Pixels of a widget's area on the screenshot that differ from the area's first pixel.
int drawnPixels(const QImage& shot, const QWidget* widget) {
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    const QRgb first = shot.pixel(area.topLeft());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += shot.pixel(x, y) != first;
    return n;
}

// Pixels of the canvas rectangle that the stroke covered.
int paintedPixels(const Document& doc, const QRect& area) {
    const TiledCanvas& pixels = *doc.layers->activeLayer()->pixels;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += pixels.pixelAt(x, y).a > 0.05f;
    return n;
}

} // namespace

class TestAbrImportWindowGl : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<QTemporaryDir> dir_;

    QString writeInkSet(const QString& name) {
        const QString path = dir_->filePath(name);
        if (!abrtest::writeFile(path, abrtest::inkSet()))
            qFatal("could not write the test set");
        return path;
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X display: the screenshots come from the X server");
        store_ = std::make_unique<test::ScopedSettingsStore>();
        home_ = std::make_unique<test::ScopedHome>();
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        applyTheme(AppSettings::instance().uiTheme());
    }

    void theInspectorShowsTheSet() {
        const QString path = writeInkSet(QStringLiteral("Inks.abr"));
        const AbrBrushSet set = AbrReader::open(path.toStdString());
        QVERIFY2(set.ok, set.error.c_str());
        QCOMPARE(set.brushes.size(), size_t(6));
        AbrInspectorDialog dialog(set, path);
        dialog.move(40, 40);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.brushList()->setCurrentRow(1);
        QTest::qWait(200);
        const QImage shot = grabScreen(&dialog);
        save(shot, QStringLiteral("abr_inspector.png"));
        QVERIFY(drawnPixels(shot, dialog.brushList()->viewport()) > 2000);
        QVERIFY(drawnPixels(shot, dialog.tipImageLabel()) > 2000);
        QVERIFY(drawnPixels(shot, dialog.previewLabel()) > 2000);

        // A round tip and its stroke, and the bristle tip that has none.
        dialog.brushList()->setCurrentRow(2);
        QTest::qWait(100);
        save(grabScreen(&dialog), QStringLiteral("abr_inspector_round.png"));
        dialog.brushList()->setCurrentRow(4);
        QTest::qWait(100);
        save(grabScreen(&dialog), QStringLiteral("abr_inspector_bristle.png"));
        QVERIFY(dialog.previewLabel()->pixmap().isNull());
    }

    void importIntoTheRunningWindow() {
        QSettings(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint")).clear();
        auto window = std::make_unique<MainWindow>();
        window->setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        window->addDocument(MainWindow::makeBlankDocument(320, 200), QStringLiteral("one"), true);
        window->showNormal();
        window->setGeometry(QRect(40, 40, 1400, 960));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(!window->standardDockState().isEmpty());
        QTest::qWait(200);
        BrushPanel* panel = window->dockPanels().brushPanel;
        QVERIFY(panel);
        QTRY_VERIFY(panel->presetBrowser()->isVisible());
        const size_t sectionsBefore = panel->groupSections().size();

        // The painter presses Import, chooses the set in the file dialog, looks it over in the
        // inspector and presses Import Selected.
        const QString path = writeInkSet(QStringLiteral("Inks.abr"));
        QImage inspectorShot;
        test::ModalScript script({[&](QWidget* w) { test::typeFileName(w, path); },
                                  [&](QWidget* w) {
                                      auto* dialog = qobject_cast<AbrInspectorDialog*>(w);
                                      QVERIFY(dialog);
                                      QTest::qWait(300);
                                      inspectorShot = grabScreen(dialog);
                                      QCOMPARE(dialog->groupEdit()->text(), QStringLiteral("Inks"));
                                      QTest::mouseClick(dialog->importButton(), Qt::LeftButton, {},
                                                        dialog->importButton()->rect().center());
                                  }});
        QPushButton* importButton = panel->importButton();
        QVERIFY(importButton->isEnabled());
        QTest::mouseClick(importButton, Qt::LeftButton, {}, importButton->rect().center());
        QTRY_COMPARE(script.answered(), 2);
        QCOMPARE(script.titles(), QStringList({"Import Brush", "Import Brushes - Inks.abr"}));
        save(inspectorShot, QStringLiteral("abr_inspector_in_window.png"));

        // Five brushes imported (the unusable one could not be checked), in a new group.
        QCOMPARE(panel->groupSections().size(), sectionsBefore + 1);
        LibraryGroupSection* section = panel->groupSections().back();
        QCOMPARE(section->flowArea()->flowLayout()->count(), 5);
        QCOMPARE(panel->library().presets[size_t(panel->currentIndex())].name, std::string("Ink Disc"));
        QTRY_VERIFY(section->isVisible());
        QScrollArea* scroll = panel->presetScroll();
        scroll->ensureWidgetVisible(section);
        QTest::qWait(200);
        const QImage tiles = grabScreen(window.get());
        save(tiles, QStringLiteral("abr_imported_group.png"));
        QVERIFY(drawnPixels(tiles, section->flowArea()) > 200);

        // The first imported brush, in hand, paints.
        const std::shared_ptr<Document>& doc = window->currentDocument();
        CanvasWidget* canvas = window->canvasWidget();
        QVERIFY(doc && canvas);
        QCOMPARE(paintedPixels(*doc, QRect(20, 60, 280, 80)), 0);
        // The brush keeps the size in hand; the painter picks one that fits the small canvas.
        panel->tipControls().size->setValue(30);
        test::mouseStroke(canvas, canvas->canvasToView(QPointF(40, 100)),
                          canvas->canvasToView(QPointF(280, 100)), 40);
        QApplication::processEvents();
        QTest::qWait(200);
        save(grabScreen(window.get()), QStringLiteral("abr_stroke.png"));
        QVERIFY2(paintedPixels(*doc, QRect(20, 60, 280, 80)) > 500, "the imported brush did not paint");
    }
};

QTEST_MAIN(TestAbrImportWindowGl)
#include "test_abr_import_window_gl.moc"
