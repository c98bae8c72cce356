// The Image Size and Canvas Size dialogs alone, and the colour fill dialog alone over a bare
// layer: the proportion rule, the rows and their defaults, the anchor grid, the paper row, and
// the fill preview's timer.
#include "document/layers/layer.h"
#include "ui/dialogs/colour_prompt.h"
#include "ui/dialogs/resize_canvas_dialog.h"
#include "ui/dialogs/resize_image_dialog.h"
#include "ui/dialogs/solid_colour_fill_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace vesk;

// Each slot builds its dialog on the stack and never runs it modally: it sets the exposed widgets
// directly and reads the result back, so nothing waits for a user. Colour dialogs are answered
// through the ui::setColourPrompt hook, which outlives a single test and is therefore cleared
// after each one.
class TestSizeDialogs : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this after each test, also when a check failed and returned early. The prompt in
    // paperRowFollowsTheChoice captures locals by reference, so it must not survive that function.
    void cleanup() { ui::setColourPrompt({}); }

    void proportionsKept_data();
    void proportionsKept();
    void proportionsOffLeaveTheOtherSide();
    void imageDialogRows();
    void anchorGrid();
    void shapeRowFromShape_data();
    void shapeRowFromShape();
    void paperRowFollowsTheChoice();
    void fillPreviewAfterItsTimer();
    void fillSwatchDrawing();
};

void TestSizeDialogs::proportionsKept_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("typeWidth");
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("other");
    // 333 x 500 / 1000 is 166.5, and the dialog has to show 167.
    QTest::newRow("half rounds up") << 1000 << 500 << true << 333 << 167;
    QTest::newRow("never below 1") << 1000 << 500 << true << 1 << 1;
    QTest::newRow("height 1") << 1000 << 500 << false << 1 << 2;
    // The aspect is 3:1, so a height of 2 gives a width of 6, past the size the dialog was opened
    // with.
    QTest::newRow("aspect 3") << 3 << 1 << false << 2 << 6;
    QTest::newRow("tall") << 500 << 1000 << false << 333 << 167;
}

void TestSizeDialogs::proportionsKept() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, typeWidth);
    QFETCH(int, typed);
    QFETCH(int, other);
    ResizeImageDialog d(width, height, nullptr);
    QVERIFY(d.constrainCheck()->isChecked());
    (typeWidth ? d.widthSpin() : d.heightSpin())->setValue(typed);
    QCOMPARE((typeWidth ? d.heightSpin() : d.widthSpin())->value(), other);
    // The derived side must not feed back into the typed one: 333 gives 167, and 167 turned back
    // would give 334.
    QCOMPARE((typeWidth ? d.widthSpin() : d.heightSpin())->value(), typed);
}

void TestSizeDialogs::proportionsOffLeaveTheOtherSide() {
    ResizeImageDialog d(1000, 500, nullptr);
    d.constrainCheck()->setChecked(false);
    d.widthSpin()->setValue(400);
    QCOMPARE(d.heightSpin()->value(), 500);
    d.heightSpin()->setValue(100);
    QCOMPARE(d.widthSpin()->value(), 400);
    // Checked again, the aspect is still the one passed in, not 400 x 100.
    d.constrainCheck()->setChecked(true);
    // At 1000:500 a width of 600 gives 300; an aspect of 400:100 would give 150.
    d.widthSpin()->setValue(600);
    QCOMPARE(d.heightSpin()->value(), 300);
}

void TestSizeDialogs::imageDialogRows() {
    // The channels times 255 give 51, 102 and 153. The alpha of 0.5 is there to show that the row
    // leaves it out.
    const Colour paper{0.2f, 0.4f, 0.6f, 0.5f};
    ResizeImageDialog d(640, 480, &paper);
    QCOMPARE(d.windowTitle(), QStringLiteral("Image Size"));
    QCOMPARE(d.widthSpin()->value(), 640);
    QCOMPARE(d.heightSpin()->minimum(), 1);
    QCOMPARE(d.heightSpin()->maximum(), 65536);
    QCOMPARE(d.widthSpin()->suffix(), QStringLiteral(" px"));
    QCOMPARE(d.resampleCombo()->count(), 2);
    QCOMPARE(d.resampleCombo()->itemText(0), QStringLiteral("Nearest Neighbour (hard edges)"));
    QCOMPARE(d.resampleIndex(), 1);
    QCOMPARE(d.resampleCombo()->currentText(), QStringLiteral("Bilinear-Bicubic-ish (Lanczos-ish)"));
    // The paper starts opaque, whatever the document's alpha.
    QCOMPARE(d.paperRow().colour, QColor(51, 102, 153));
    // Dropping the alpha must not count as a change made by the user.
    QVERIFY(!d.paperRow().changed());
}

void TestSizeDialogs::anchorGrid() {
    ResizeCanvasDialog d(100, 80, 0, nullptr);
    QCOMPARE(d.windowTitle(), QStringLiteral("Canvas Size"));
    QButtonGroup* group = d.anchorGroup();
    QVERIFY(group->exclusive());
    // The ids run row by row from the top left, so id = row x 3 + column: 4 is the centre and 8
    // the bottom right.
    const QStringList labels{"↖", "↑", "↗", "←", "●", "→", "↙", "↓", "↘"};
    for (int id = 0; id < 9; ++id) {
        QAbstractButton* b = group->button(id);
        QVERIFY(b);
        QCOMPARE(b->text(), labels[id]);
        QCOMPARE(b->isChecked(), id == 4);
    }
    QCOMPARE(d.anchor(), 4);
    // The group is exclusive, so checking 8 has to release 4.
    group->button(8)->click();
    QCOMPARE(d.anchor(), 8);
    QVERIFY(!group->button(4)->isChecked());
}

void TestSizeDialogs::shapeRowFromShape_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("row");
    QTest::newRow("rectangle") << 0 << 0;
    QTest::newRow("round") << 1 << 1;
    // A shape value without a row of its own falls back to row 0.
    QTest::newRow("unknown") << 7 << 0;
}

void TestSizeDialogs::shapeRowFromShape() {
    QFETCH(int, shape);
    QFETCH(int, row);
    ResizeCanvasDialog d(100, 80, shape, nullptr);
    QCOMPARE(d.shapeIndex(), row);
    QCOMPARE(d.shapeCombo()->itemText(1), QStringLiteral("Round"));
}

void TestSizeDialogs::paperRowFollowsTheChoice() {
    const Colour paper{1.0f, 1.0f, 1.0f, 1.0f};
    ResizeCanvasDialog d(100, 80, 0, &paper);
    QCOMPARE(d.paperRow().button->styleSheet(),
             QStringLiteral("background-color: #ffffff; border: 1px solid #666;"));
    // The prompt below captures this by reference; assigning to it between the clicks changes what
    // the next click gets.
    QColor answer(255, 255, 255); // the same colour first
    QStringList asked;
    // Keeps the starting colour, the title and the alpha flag of each request as one string, so
    // the whole sequence can be compared at the end.
    ui::setColourPrompt([&](const QColor& initial, QWidget*, const QString& title, bool alpha) {
        asked << QStringLiteral("%1|%2|%3").arg(initial.name(), title).arg(alpha);
        return answer;
    });
    d.paperRow().button->click();
    QVERIFY(!d.paperRow().changed());
    answer = QColor(16, 32, 200, 90); // alpha is dropped
    d.paperRow().button->click();
    QVERIFY(d.paperRow().changed());
    // This QColor has alpha 255, so the comparison fails if the answer's 90 gets through.
    QCOMPARE(d.paperRow().colour, QColor(16, 32, 200));
    QCOMPARE(d.paperRow().button->styleSheet(),
             QStringLiteral("background-color: #1020c8; border: 1px solid #666;"));
    answer = QColor(); // cancelled
    d.paperRow().button->click();
    QCOMPARE(d.paperRow().colour, QColor(16, 32, 200));
    // The second request still starts from white because the first answer changed nothing; the
    // third starts from the colour chosen in the second.
    QCOMPARE(asked, (QStringList{"#ffffff|Canvas Paper Colour|0", "#ffffff|Canvas Paper Colour|0",
                                 "#1020c8|Canvas Paper Colour|0"}));
}

void TestSizeDialogs::fillPreviewAfterItsTimer() {
    Layer layer("Fill", 32, 32, 64, 0);
    layer.fill.kind = FillKind::Solid;
    layer.fill.colour = Colour{1.0f, 0.0f, 0.0f, 1.0f};
    layer.refreshFillContent();
    SolidColourFillDialog d(&layer, nullptr, nullptr);
    QCOMPARE(d.previewTimer()->interval(), 120);
    QVERIFY(d.previewTimer()->isSingleShot());
    // Green comes back only if the dialog offers the layer's present red as the starting colour.
    // Otherwise the answer is an invalid colour, which means cancelled, and the preview would not
    // turn green.
    ui::setColourPrompt([](const QColor& initial, QWidget*, const QString&, bool) {
        return initial == QColor(255, 0, 0) ? QColor(0, 255, 0) : QColor();
    });
    d.colourButton()->click();
    QCOMPARE(layer.fill.colour.g, 0.0f); // not before the timer
    // QTRY_COMPARE keeps processing events until the value matches or its timeout ends, which is
    // what lets the timer fire.
    QTRY_COMPARE(layer.fill.colour.g, 1.0f);
    QCOMPARE(layer.pixels->pixelAt(31, 31).g, 1.0f);
    // By now the preview has changed both the fill values and the pixels drawn from them, so
    // rejecting has to put back both.
    d.reject();
    QVERIFY(layer.fill == d.initial());
    QCOMPARE(layer.pixels->pixelAt(31, 31).r, 1.0f);
    QCOMPARE(layer.pixels->pixelAt(31, 31).g, 0.0f);
}

void TestSizeDialogs::fillSwatchDrawing() {
    const QImage opaque = SolidColourFillDialog::swatch(QColor(255, 0, 0), QSize(152, 20)).toImage();
    QCOMPARE(opaque.size(), QSize(152, 20));
    QCOMPARE(opaque.pixelColor(0, 0), QColor(32, 32, 32)); // outline
    QCOMPARE(opaque.pixelColor(151, 19), QColor(32, 32, 32));
    QCOMPARE(opaque.pixelColor(3, 3), QColor(255, 0, 0));
    // Fully transparent colour: the checkerboard shows, rows of squares shifted by 6 px.
    const QImage clear = SolidColourFillDialog::swatch(QColor(0, 0, 0, 0), QSize(152, 20)).toImage();
    // The four samples lie in four neighbouring squares. With x / 6 + y / 6 in whole numbers, (3,
    // 3) and (9, 9) give the even sums 0 and 2 and are dark; (9, 3) and (3, 9) give 1 and are
    // light.
    QCOMPARE(clear.pixelColor(3, 3), QColor(56, 56, 56));
    QCOMPARE(clear.pixelColor(9, 3), QColor(80, 80, 80));
    QCOMPARE(clear.pixelColor(3, 9), QColor(80, 80, 80));
    QCOMPARE(clear.pixelColor(9, 9), QColor(56, 56, 56));
}

QTEST_MAIN(TestSizeDialogs)
#include "test_size_dialogs.moc"
