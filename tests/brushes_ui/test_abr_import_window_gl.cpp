// The ".abr" inspector in a real X window under Xvfb, over a set built byte by byte: its list,
// tip and stroke preview as the screen shows them. Screenshots go to the test's artefact
// folder.
#include "abr_sample_sets.h"
#include "app/settings/app_settings.h"
#include "app/theme.h"
#include "library/abr_reader.h"
#include "panels/library_panels_fixture.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/brushes/abr_inspector_dialog.h"

#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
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
};

QTEST_MAIN(TestAbrImportWindowGl)
#include "test_abr_import_window_gl.moc"
