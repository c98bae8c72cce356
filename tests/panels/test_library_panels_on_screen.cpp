// What a painter sees of the texture and tip-shape panels: each as a window of its own in a real
// X window over a library of a few items, read back from the X server before and after its
// timer has run, and saved to the test's artefact folder.
#include "brush/asset_group_list.h"
#include "brush/brush_preset.h"
#include "brush/stamp_library.h"
#include "library_panels_fixture.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/library/library_group_browser.h"
#include "ui/library/library_swatch_tile.h"
#include "ui/panels/stamps_panel.h"
#include "ui/panels/textures_panel.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>

using namespace vesk;

namespace {

QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    QVERIFY(image.save(test::artifactDir() + QLatin1Char('/') + name));
}

// Colour, as no grey thumbnail has: channels that spread by more than 60.
bool colourful(QRgb c) {
    return std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) > 60;
}

bool bright(QRgb c) {
    return qGray(c) > 200;
}

// The pixels of the window's picture that pass the test, counted in the tiles' swatches only,
// so neither the buttons nor the names under the swatches count.
int countInSwatches(const QImage& window, QWidget* top, LibraryGroupBrowser* browser, bool (*test)(QRgb)) {
    int n = 0;
    for (LibrarySwatchTile* tile : browser->tiles()) {
        const int side = std::max(8, tile->width() - 6);
        const QRect swatch(tile->mapTo(top, QPoint(3, 3)), QSize(side, side));
        const QRect r = swatch.intersected(window.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += test(window.pixel(x, y));
    }
    return n;
}

// A group file as the painter's own libraries hold one: the first-run sweep done, one open group.
void writeGroups(const std::string& path, const std::string& group, const std::vector<std::string>& keys) {
    AssetGroupList list;
    list.sweptLoose = true;
    list.assignToGroup(list.createGroup(group), keys);
    QVERIFY(list.save(path));
}

void showAndWait(QWidget& w, const QSize& size) {
    w.resize(size);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(150); // let the X server finish drawing before reading it back
}

} // namespace

class TestLibraryPanelsOnScreen : public QObject {
    Q_OBJECT

private slots:
    void init() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        home_ = std::make_unique<test::ScopedHome>();
    }
    void cleanup() {
        home_.reset();
        store_.reset();
    }
    void texturesGridTurnsToColour();
    void stampsGridGetsItsThumbnails();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
};

void TestLibraryPanelsOnScreen::texturesGridTurnsToColour() {
    const std::filesystem::path folder = TextureLibrary().folder;
    const QColor pairs[][2] = {{Qt::red, Qt::yellow},
                               {QColor(30, 90, 220), Qt::white},
                               {QColor(20, 160, 60), Qt::black},
                               {QColor(230, 120, 20), QColor(120, 40, 160)},
                               {Qt::magenta, Qt::cyan},
                               {QColor(200, 30, 60), QColor(250, 220, 180)}};
    std::vector<std::string> ids;
    for (const auto& pair : pairs) {
        ids.push_back("tex" + std::to_string(ids.size()));
        test::writeTexture(folder, ids.back(), "Texture " + std::to_string(ids.size()),
                           test::stripes(pair[0], pair[1], 48), true);
    }
    test::writeTexture(folder, "plain", "Grey only", test::stripes(Qt::darkGray, Qt::lightGray, 48), false);
    // Four of them filed into an open group, the rest loose above it.
    writeGroups((folder / "texture_groups.dat").string(), "Stripes", {ids.begin(), ids.begin() + 4});
    TexturesPanel panel;
    QTimer* timer = panel.loadTimer();
    QVERIFY(timer);
    // Held until the first picture is read back, so it shows the grid as it opens.
    timer->stop();
    panel.setWindowTitle(QStringLiteral("Textures"));
    showAndWait(panel, QSize(300, 420));
    const QImage before = grabOf(&panel);
    save(before, QStringLiteral("textures_panel_opening.png"));

    timer->start();
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
    QTest::qWait(150);
    const QImage after = grabOf(&panel);
    save(after, QStringLiteral("textures_panel_loaded.png"));

    // The tiles open grey and end in colour; the grey-only texture stays grey.
    for (LibrarySwatchTile* tile : panel.browser()->tiles())
        QVERIFY(tile->isVisible());
    QCOMPARE(countInSwatches(before, &panel, panel.browser(), colourful), 0);
    QVERIFY(countInSwatches(after, &panel, panel.browser(), colourful) > 6 * 40 * 20);
    QCOMPARE(panel.attemptedIds().size(), 6);

    // A click on a tile picks it for the brush and marks it, and the texture can be edited.
    QSignalSpy picked(&panel, &TexturesPanel::textureSelected);
    LibrarySwatchTile* second = nullptr;
    for (LibrarySwatchTile* tile : panel.browser()->tiles())
        if (tile->key() == QStringLiteral("tex1"))
            second = tile;
    QVERIFY(second);
    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(picked.size(), 1);
    QCOMPARE(panel.library().entries[size_t(picked.at(0).at(0).toInt())].id, std::string("tex1"));
    QTest::qWait(150);
    save(grabOf(&panel), QStringLiteral("textures_panel_picked.png"));
}

void TestLibraryPanelsOnScreen::stampsGridGetsItsThumbnails() {
    QTemporaryDir brushes;
    for (int i = 0; i < 5; ++i)
        test::writeTipShape(brushes.filePath(QStringLiteral("shape%1.png").arg(i)), 30 + i * 8);
    writeGroups(brushes.filePath(QStringLiteral("stamp_groups.dat")).toStdString(), "Round",
                {"shape0.png", "shape1.png", "shape2.png"});
    StampLibrary library;
    library.load(brushes.path().toStdString());
    library.refreshUsage({}); // names the shapes, as the brush panel does before handing it over

    StampsPanel panel;
    panel.setWindowTitle(QStringLiteral("Stamps"));
    panel.setLibrary(&library);
    panel.thumbnailTimer()->stop();
    showAndWait(panel, QSize(300, 300));
    const QImage before = grabOf(&panel);
    save(before, QStringLiteral("stamps_panel_opening.png"));

    panel.thumbnailTimer()->start();
    QTRY_VERIFY_WITH_TIMEOUT(!panel.thumbnailTimer()->isActive(), 5000);
    QTest::qWait(150);
    const QImage after = grabOf(&panel);
    save(after, QStringLiteral("stamps_panel_loaded.png"));

    // Flat swatches first, then the white discs of the shapes.
    for (LibrarySwatchTile* tile : panel.browser()->tiles())
        QVERIFY(tile->isVisible());
    QCOMPARE(countInSwatches(before, &panel, panel.browser(), bright), 0);
    QVERIFY(countInSwatches(after, &panel, panel.browser(), bright) > 5 * 200);
}

QTEST_MAIN(TestLibraryPanelsOnScreen)
#include "test_library_panels_on_screen.moc"
