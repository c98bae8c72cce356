// The marks on the document tabs: the red brush of a recorded painting, the book of a
// sketchbook page, both together, and the tabs of a real window following the recorder.
#include "settings/app_settings.h"
#include "document/document.h"
#include "support/test_settings.h"
#include "timelapse/timelapse_recorder.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"
#include "ui/widgets/svg_icons.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace vesk;

namespace {

const QColor kMarkRed(0xe2, 0x3a, 0x33);

// Accepts each channel within 11 of the mark's red, so small rounding in rendering does not
// matter. The alpha limit leaves out the faint pixels along smoothed edges.
bool isMarkRed(QRgb c) {
    return qAlpha(c) > 200 && qAbs(qRed(c) - kMarkRed.red()) < 12 &&
           qAbs(qGreen(c) - kMarkRed.green()) < 12 && qAbs(qBlue(c) - kMarkRed.blue()) < 12;
}

// The bool result of the test is added as 0 or 1. QImage::pixel returns colours that are not
// premultiplied, which is what isMarkRed expects.
int countWhere(const QImage& image, const std::function<bool(QRgb)>& test) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixel(x, y));
    return n;
}

QImage imageOf(const QIcon& icon, int size) {
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestTabMarks : public QObject {
    Q_OBJECT

private slots:
    // The settings store is set up before the first test, so it is in place when
    // tabsFollowTheRecorder writes to AppSettings.
    void initTestCase() { store_.emplace(); }
    void iconTable_data();
    void iconTable();
    void bookWithBadge();
    void tabsFollowTheRecorder();

private:
    // Optional because it is filled in initTestCase and not on construction; it then lasts as long
    // as the test object.
    std::optional<test::ScopedSettingsStore> store_;
};

void TestTabMarks::iconTable_data() {
    QTest::addColumn<bool>("isBook");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<double>("ratio");
    QTest::newRow("neither") << false << false << 1.0;
    QTest::newRow("recorded only") << false << true << 1.0;
    // At ratio 1.5 the 16 px icon must be a pixmap of 24 x 24 device pixels.
    QTest::newRow("recorded only at 1.5") << false << true << 1.5;
    QTest::newRow("book only") << true << false << 1.0;
}

void TestTabMarks::iconTable() {
    QFETCH(bool, isBook);
    QFETCH(bool, recorded);
    QFETCH(double, ratio);
    const QPixmap icon = tabStatusIcon(isBook, recorded, 16, ratio);
    // A null pixmap is how tabStatusIcon says that a tab carries no mark.
    if (!isBook && !recorded) {
        QVERIFY(icon.isNull());
        return;
    }
    QCOMPARE(icon.size(), QSize(int(std::lround(16 * ratio)), int(std::lround(16 * ratio))));
    QCOMPARE(icon.devicePixelRatio(), ratio);
    const QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);
    if (recorded) {
        // The brush, all in the mark's red.
        QVERIFY(countWhere(image, isMarkRed) > 10);
        // No solid pixel may have another colour. Half transparent edge pixels are left out by the
        // alpha limit.
        QCOMPARE(countWhere(image, [](QRgb c) { return qAlpha(c) > 200 && !isMarkRed(c); }), 0);
    } else {
        const QImage book =
            ui::svgPixmap(QStringLiteral(":/resources/icons/gallery/sketchbook.svg"), 16, ratio)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32);
        // A book that cannot be loaded fails here, before it is used as the expected image.
        QVERIFY(!book.isNull());
        QCOMPARE(image, book);
        // The book has no mark red of its own, so red found in bookWithBadge comes from the badge.
        QCOMPARE(countWhere(image, isMarkRed), 0);
    }
}

// The badge sits in the lower right corner, red, with a cleared ring keeping it off the book.
void TestTabMarks::bookWithBadge() {
    const int size = 24;
    const QImage both = tabStatusIcon(true, true, size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage book = ui::svgPixmap(QStringLiteral(":/resources/icons/gallery/sketchbook.svg"), size, 1.0)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    // For size 24 the badge is max(8, 15) = 15 and the offset 9, so the badge area covers pixels 9
    // to 23 both ways.
    const int badge = std::max(8, size * 5 / 8);
    const int offset = size - badge;
    const QRect badgeArea(offset, offset, badge, badge);
    QVERIFY(countWhere(both.copy(badgeArea), isMarkRed) > 5);
    // Outside the badge's ring the book is as it was.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (x < offset - 2 || y < offset - 2)
                QCOMPARE(both.pixel(x, y), book.pixel(x, y));
    // Where the book had ink in the ring around the badge, the ring is now clear.
    int inkInRing = 0;
    int clearedInRing = 0;
    // The centre is (16.5, 16.5) here, and pixels are measured from their own centres, hence the
    // 0.5 added below.
    const QPointF centre(offset + badge / 2.0, offset + badge / 2.0);
    for (int y = offset - 1; y < size; ++y)
        for (int x = offset - 1; x < size; ++x) {
            const double d = QLineF(centre, QPointF(x + 0.5, y + 0.5)).length();
            // Keeps a thin band just outside the badge's radius of 7.5: distances from 8.1 to 8.4.
            // Pixel (8, 14) is 8 across and 2 up from the centre, at 8.25, and is looked at.
            if (d < badge / 2.0 + 0.6 || d > badge / 2.0 + 0.9)
                continue;
            if (qAlpha(book.pixel(x, y)) > 200 && !isMarkRed(both.pixel(x, y))) {
                ++inkInRing;
                // Cleared means less alpha than the book had there, not necessarily none.
                clearedInRing += qAlpha(both.pixel(x, y)) < qAlpha(book.pixel(x, y));
            }
        }
    QVERIFY(clearedInRing == inkInRing);
}

void TestTabMarks::tabsFollowTheRecorder() {
    // Declared before the window, so it is destroyed after it and the frames directory exists for
    // the window's whole life.
    QTemporaryDir dir;
    AppSettings& settings = AppSettings::instance();
    // With the default off, the first document is recorded only because the action is checked
    // below.
    settings.setRecordingEnabledDefault(false);
    settings.setRecordingFramesDirectory(dir.filePath(QStringLiteral("frames")));
    MainWindow window;
    window.tabBar()->setIconSize(QSize(8, 8)); // below the smallest a mark is drawn at
    auto first = MainWindow::makeBlankDocument(200, 150);
    auto second = MainWindow::makeBlankDocument(200, 150);
    window.addDocument(first, QStringLiteral("first"), true);
    // Checked while the first document is the only one open, so the recording belongs to it and
    // the second stays unrecorded.
    window.recordAction()->setChecked(true); // Timelapse > Record This Piece
    QVERIFY(window.recorder()->recording());
    window.addDocument(second, QStringLiteral("second"), true);
    window.refreshTabDecorations();
    QVERIFY(window.recorder()->recordsDocument(first.get()));
    QVERIFY(!window.recorder()->recordsDocument(second.get()));
    DocTabBar* bar = window.tabBar();
    QCOMPARE(bar->count(), 2);
    QVERIFY(!bar->tabIcon(0).isNull());
    QVERIFY(bar->tabIcon(1).isNull());
    // Drawn at 12, not at the bar's 8.
    QCOMPARE(bar->tabIcon(0).availableSizes().value(0), QSize(12, 12));
    // Asking for 12, the size the icon was drawn at, avoids scaling that would blend the red with
    // its surroundings.
    QVERIFY(countWhere(imageOf(bar->tabIcon(0), 12), isMarkRed) > 5);
}

QTEST_MAIN(TestTabMarks)
#include "test_tab_marks.moc"
