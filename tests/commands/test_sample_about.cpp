// The canvas sample dialog driven by real mouse events on its view, and the About dialog's
// history list and credits crawl (offscreen).
#include "support/test_settings.h"
#include "ui/colour/sample_view.h"
#include "ui/commands/about_dialog.h"
#include "ui/commands/canvas_sample_dialog.h"
#include "ui/stats/link_row.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace vesk;

// Exercises the canvas sample dialog and its view with synthetic mouse events, then the About
// dialog and its crawling credits. For sampling, a press on the view has to travel through the
// dialog to the value label, the swatch and the OK button, and a double click also accepts. The
// About tests read the finished labels, lines and logo from the widget tree. The crawl is checked
// as a function of its offset first and by its running timer last.
class TestSampleAbout : public QObject {
    Q_OBJECT

private slots:
    // The view keeps the image's proportions within 460 x 360. For 4000 x 3000 the width decides:
    // 460 / 4000 = 0.115, and 3000 * 0.115 = 345. For 1000 x 4000 the height decides and gives 90
    // x 360. Without an image a fixed size is used.
    void viewSize_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("view");
        QTest::newRow("landscape") << QSize(4000, 3000) << QSize(460, 345);
        QTest::newRow("tall") << QSize(1000, 4000) << QSize(90, 360);
        QTest::newRow("null image") << QSize() << QSize(320, 200);
    }
    void viewSize() {
        QFETCH(QSize, image);
        QFETCH(QSize, view);
        // A default QSize is -1 x -1 and counts as empty, so that row passes a null image. Only
        // the size matters here, so the pixels are not filled.
        const QImage img = image.isEmpty() ? QImage() : QImage(image, QImage::Format_ARGB32);
        CanvasSampleDialog dialog(nullptr, img);
        QCOMPARE(dialog.view()->size(), view);
    }

    void pickShowsColourAndEnablesOk() {
        QImage img(40, 20, QImage::Format_ARGB32);
        img.fill(QColor(255, 0, 0));
        // Only the last pixel differs, so reading its colour proves that the exact pixel was hit.
        img.setPixelColor(39, 19, QColor(1, 128, 254));
        CanvasSampleDialog dialog(nullptr, img);
        QVERIFY(!dialog.okButton()->isEnabled());
        QCOMPARE(dialog.valueLabel()->text(), QStringLiteral("-"));
        QTest::mousePress(dialog.view(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(dialog.okButton()->isEnabled());
        QVERIFY(dialog.hasSample());
        QCOMPARE(dialog.valueLabel()->text(), QStringLiteral("#FF0000"));
        QCOMPARE(dialog.swatch()->styleSheet(),
                 QStringLiteral("background:rgb(255,0,0); border:1px solid #555;"));
        // The far corner maps onto the last pixel, not past it.
        const QPoint corner(dialog.view()->width() - 1, dialog.view()->height() - 1);
        QTest::mousePress(dialog.view(), Qt::LeftButton, {}, corner);
        QCOMPARE(dialog.valueLabel()->text(), QStringLiteral("#0180FE"));
    }

    // A colour goes from byte to float and back to byte for the label. A conversion that cut off
    // instead of rounding could show some values one too low, so all 256 are tried.
    void everyByteShownExactly() {
        CanvasSampleDialog dialog(nullptr, QImage());
        for (int v = 0; v < 256; ++v) {
            const QColor c(v, v, v);
            dialog.showPicked(Colour{float(c.redF()), float(c.greenF()), float(c.blueF()), 1.0f});
            // One arg() call replaces all three markers, so 10 gives "#0A0A0A" after toUpper().
            QCOMPARE(dialog.valueLabel()->text(),
                     QStringLiteral("#%1%1%1").arg(v, 2, 16, QLatin1Char('0')).toUpper());
        }
    }

    void doubleClickPicksAndAccepts() {
        QImage img(10, 10, QImage::Format_ARGB32);
        img.fill(QColor(0, 255, 0));
        CanvasSampleDialog dialog(nullptr, img);
        dialog.show();
        QTest::mouseDClick(dialog.view(), Qt::LeftButton, {}, QPoint(3, 3));
        // The dialog is shown without exec(), so its result can be read as soon as the click has
        // been handled.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.sampledColour().g, 1.0f);
        QCOMPARE(dialog.sampledColour().a, 1.0f);
    }

    // The same gesture that picks and accepts above must send neither signal when there is no
    // image to read from.
    void nullImagePicksNothing() {
        SampleView view(nullptr, QImage());
        view.resize(50, 50);
        QSignalSpy picked(&view, &SampleView::picked);
        QSignalSpy committed(&view, &SampleView::committed);
        QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(picked.count(), 0);
        QCOMPARE(committed.count(), 0);
    }

    void aboutHistory() {
        AboutDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Vesk Paint"));
        QVERIFY(dialog.findChild<LinkRow*>());
        QList<QLabel*> history;
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("<b>v")))
                history << l;
        QCOMPARE(history.size(), 26);
        int lines = 0;
        for (QFrame* f : dialog.findChildren<QFrame*>())
            if (f->frameShape() == QFrame::HLine)
                ++lines;
        // Lines stand only between versions, so 26 entries have 25 of them.
        QCOMPARE(lines, 25);
        QVERIFY(history.first()->text().startsWith(QStringLiteral("<b>v0.1.24b</b>")));
        QVERIFY(history.first()->text().contains(QStringLiteral("<br>")));
        // The oldest notes have no sections: escaped on the version's own line.
        QCOMPARE(history.last()->text(),
                 QStringLiteral("<b>v0.1.0</b> &nbsp; <span style=\"color:#888\">18 July "
                                "2026</span> &nbsp; First public build &lt;3"));
        // The last five entries are the ones without sections, so none of them has a line break.
        for (int i = 21; i < 26; ++i)
            QVERIFY(!history[i]->text().contains(QStringLiteral("<br>")));
        auto* close = dialog.findChild<QPushButton*>();
        QVERIFY(close && close->isDefault() && close->text() == QStringLiteral("Close"));
    }

    // The logo: the program's mark and name drawn 300 logical pixels wide at the pixel ratio
    // asked for, opaque where the mark is and clear around it.
    void aboutShowsTheLogo() {
        AboutDialog dialog;
        auto* logo = dialog.findChild<QLabel*>(QStringLiteral("logo"));
        QVERIFY(logo);
        const QPixmap shown = logo->pixmap();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.deviceIndependentSize().width(), 300.0);
        const QPixmap sharp = AboutDialog::logoPixmap(300, 2.0);
        // 300 logical pixels at a ratio of 2 give 600 real ones, and the height of 160 stands for
        // 80 logical.
        QCOMPARE(sharp.size(), QSize(600, 160));
        const QImage image = sharp.toImage();
        QCOMPARE(qAlpha(image.pixel(2, 2)), 0);       // outside the rounded plate
        QCOMPARE(qAlpha(image.pixel(80, 80)), 255);   // on the plate
        QVERIFY(qAlpha(image.pixel(599, 159)) < 255); // beyond the name
        // A width of zero gives a null pixmap.
        QVERIFY(AboutDialog::logoPixmap(0, 1.0).isNull());
    }

    void crawlRepeats() {
        CreditsCrawlWidget crawl({QStringLiteral("Thanks")});
        QFont font = crawl.font();
        // A pixel size keeps the line height independent of the screen's DPI.
        font.setPixelSize(12);
        crawl.setFont(font);
        crawl.resize(200, 96);
        const QFontMetrics fm(crawl.font());
        const int step = fm.ascent() + fm.descent() + 6;
        // One cycle is the widget's height plus the height of the single line, 6 pixels of spacing
        // included, so the line has left the top completely before it enters again.
        QCOMPARE(crawl.cycleLength(), 96 + step);
        // A line enters at the bottom, rises, and the same picture returns one cycle later.
        QCOMPARE(crawl.lineTopsAt(0.0f), std::vector<int>({96}));
        QCOMPARE(crawl.lineTopsAt(10.0f), std::vector<int>({86}));
        QCOMPARE(crawl.lineTopsAt(10.0f + float(crawl.cycleLength())), std::vector<int>({86}));
        const float offset = crawl.offset();
        // qWait keeps the event loop running, which lets the crawl's offset move on although the
        // widget is never shown.
        QTest::qWait(200);
        QVERIFY(crawl.offset() > offset);
    }
};

QTEST_MAIN(TestSampleAbout)
#include "test_sample_about.moc"
