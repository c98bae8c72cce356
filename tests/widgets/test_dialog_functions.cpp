// The wheel blocker in and out of scroll areas, ContentScrollArea's size hints, dialog
// centring, the dark child cover, the style helpers, and the dimmer without a parent.
#include "ui/widgets/content_scroll_area.h"
#include "ui/widgets/dialog_functions.h"
#include "ui/widgets/dim_child.h"
#include "ui/widgets/modal_dimmer.h"
#include "ui/widgets/wheel_blocker.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

using namespace vesk;

namespace {

// Sends one notch of downward wheel travel (angle delta -120) to the middle of the target.
// sendEvent delivers synchronously, so a caller can check values on the next line. An event the
// target ignores goes on to its parents, which is how a scroll area can receive it.
void wheelDown(QWidget* target) {
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

// The two hints disagree on purpose: the minimum is wider (320 against 300) and the plain hint is
// taller (400 against 100). Taking the larger value per direction gives 320 x 400, which neither
// hint yields alone.
class SizedContent : public QWidget {
public:
    QSize sizeHint() const override { return QSize(300, 400); }
    QSize minimumSizeHint() const override { return QSize(320, 100); }
};

// QRect::right() is left + width - 1, so a 200 px wide rectangle at 0 has its centre at (0 + 199)
// / 2 = 99. The halving drops fractions, hence the small tolerance where two centres are compared.
QPoint centreOf(const QRect& r) {
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

} // namespace

// QtTest runs the private slots as test cases in the order declared here. A slot with the suffix
// _data runs first and fills the table, and its namesake then runs once for each row.
class TestDialogFunctions : public QObject {
    Q_OBJECT

private slots:
    void wheelScrollsThePageNotTheValue();
    void wheelOutsideAScrollAreaIsSwallowed();
    void contentScrollAreaSizeHint();
    void centresOnTheParentWindow();
    void centresOnTheScreen_data();
    void centresOnTheScreen();
    void dialogLargerThanTheScreen();
    void dimChildCoversLaterChildren();
    void dimmerWithoutParentDimsNothing();
    void styleHelpers();
};

void TestDialogFunctions::wheelScrollsThePageNotTheValue() {
    QScrollArea area;
    area.resize(200, 200);
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* spin = new QSpinBox;
    spin->setRange(0, 100);
    spin->setValue(50);
    auto* slider = new QSlider(Qt::Horizontal);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    layout->addWidget(spin);
    layout->addWidget(slider);
    layout->addWidget(combo);
    // Makes the form far taller than the 200 px area. Without it the scroll bar has no range and
    // could not show that the wheel reached the page.
    layout->addSpacing(1500);
    area.setWidget(form);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QScrollBar* bar = area.verticalScrollBar();
    QVERIFY(bar->maximum() > 0);

    // Unblocked, the wheel changes the spin box: the test's wheel does reach the control.
    wheelDown(spin);
    QCOMPARE(spin->value(), 49);
    // The spin box used up the event, so nothing was passed on to the page.
    QCOMPARE(bar->value(), 0);

    // Installed only now, with the controls already inside the form, so the check above serves as
    // the control measurement for those below.
    ui::installWheelBlocker(form, &area);
    wheelDown(spin);
    QCOMPARE(spin->value(), 49);
    QVERIFY(bar->value() > 0);
    // Kept so that the later wheel turns must move the page further; a bar that is merely above
    // zero would not prove that.
    const int afterSpin = bar->value();
    wheelDown(combo);
    // addItems on an empty combo box selects entry 0, so a wheel step that got through would show
    // as index 1.
    QCOMPARE(combo->currentIndex(), 0);
    wheelDown(slider);
    QCOMPARE(slider->value(), 0);
    QVERIFY(bar->value() > afterSpin);

    // Keys still reach the control.
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->value(), 50);
    // The blocker sits in the object tree below the area, so it is destroyed along with it.
    QVERIFY(area.findChild<WheelBlocker*>());
}

void TestDialogFunctions::wheelOutsideAScrollAreaIsSwallowed() {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* spin = new QSpinBox;
    spin->setRange(0, 100);
    spin->setValue(50);
    layout->addWidget(spin);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    ui::installWheelBlocker(&page);
    wheelDown(spin);
    // There is no scroll area to pass the wheel to here, yet the value still must not move. The
    // key press below then shows that only the wheel is held back.
    QCOMPARE(spin->value(), 50);
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(spin->value(), 49);
    QVERIFY(page.findChild<WheelBlocker*>());
    ui::installWheelBlocker(nullptr); // nothing to do
}

void TestDialogFunctions::contentScrollAreaSizeHint() {
    ContentScrollArea area;
    const QSize bare = QScrollArea().sizeHint();
    // Without a widget the hint falls back to that of a plain QScrollArea.
    QCOMPARE(area.sizeHint(), bare);
    area.setWidget(new SizedContent);
    // The frame takes room on both sides, so a frame 1 px thick adds 2 px to the width and 2 px to
    // the height.
    const int frame = 2 * area.frameWidth();
    // The larger of hint and minimum hint in each direction, room for the scroll bar.
    QCOMPARE(area.sizeHint(), QSize(320 + area.verticalScrollBar()->sizeHint().width() + frame, 400 + frame));
    // The content's own minimum of 320 x 100 is not passed on, so a surrounding layout may shrink
    // the area below it.
    QCOMPARE(area.minimumSizeHint(), QSize(0, 0));
}

void TestDialogFunctions::centresOnTheParentWindow() {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget parent;
    parent.setGeometry(avail.left() + 20, avail.top() + 30, 400, 300);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QDialog dialog(&parent);
    dialog.resize(200, 100);
    ui::centreDialogOnParentWindow(&dialog);
    const QPoint diff = centreOf(dialog.frameGeometry()) - centreOf(parent.frameGeometry());
    // Two pixels in total allow for one lost pixel per axis when odd and even sizes are halved.
    QVERIFY2(diff.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(diff.x()).arg(diff.y())));

    // Kept on screen: a parent at the right edge pushes the dialog back inside.
    parent.move(avail.right() - 300, avail.top() + 30);
    // The parent's centre is now about 100 px short of the right edge (-300 + 200). A 400 px
    // dialog centred there would stick out by about 100 px, so the edges only coincide if the
    // dialog is pushed back.
    dialog.resize(400, 100);
    ui::centreDialogOnParentWindow(&dialog);
    QCOMPARE(dialog.frameGeometry().right(), avail.right());
}

void TestDialogFunctions::centresOnTheScreen_data() {
    QTest::addColumn<bool>("parentShown");
    QTest::addColumn<QSize>("parentSize");
    // The same size as the parent that is centred on in the test above, so only its being hidden
    // can send the dialog to the screen's centre.
    QTest::newRow("hidden parent") << false << QSize(400, 300);
    // One side of 150 px is enough for the parent to be passed over, however long the other is.
    // The next row checks the same for the height.
    QTest::newRow("150 px wide parent") << true << QSize(150, 400);
    QTest::newRow("150 px high parent") << true << QSize(400, 150);
    // The invalid QSize stands for "no parent" and is what the test checks with isValid().
    QTest::newRow("no parent") << false << QSize();
}

void TestDialogFunctions::centresOnTheScreen() {
    QFETCH(bool, parentShown);
    QFETCH(QSize, parentSize);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget parent;
    // The window sits near the top left corner, so a dialog wrongly centred on it would miss the
    // screen's centre by far more than the tolerance. With no parent it is a 1 x 1 placeholder
    // that the dialog never sees.
    parent.setGeometry(
        QRect(avail.topLeft() + QPoint(10, 10), parentSize.isValid() ? parentSize : QSize(1, 1)));
    if (parentShown) {
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
    }
    QDialog dialog(parentSize.isValid() ? &parent : nullptr);
    dialog.resize(200, 100);
    ui::centreDialogOnParentWindow(&dialog);
    const QPoint diff = centreOf(dialog.frameGeometry()) - centreOf(avail);
    QVERIFY2(diff.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(diff.x()).arg(diff.y())));
}

void TestDialogFunctions::dialogLargerThanTheScreen() {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget parent;
    parent.setGeometry(avail.left() + 50, avail.top() + 50, 400, 300);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QDialog dialog(&parent);
    dialog.resize(avail.width() + 300, avail.height() + 200);
    ui::centreDialogOnParentWindow(&dialog);
    // Both edges cannot be kept. Aligning right and bottom would put the corner 300 px and 200 px
    // outside, so left and top take precedence and the overhang goes to the right and bottom.
    QCOMPARE(dialog.frameGeometry().topLeft(), avail.topLeft());
}

void TestDialogFunctions::dimChildCoversLaterChildren() {
    QWidget panel;
    panel.resize(200, 150);
    new QLabel(QStringLiteral("before"), &panel);
    auto* cover = new DimChild(&panel);
    QCOMPARE(cover->geometry(), QRect(0, 0, 200, 150));
    // The cover lies on top of the controls, so it has to let clicks through and stay out of the
    // focus chain.
    QVERIFY(cover->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(cover->focusPolicy(), Qt::NoFocus);
    auto* later = new QPushButton(QStringLiteral("later"), &panel);
    // raise() moves a widget to the end of its parent's child list, so the list order shows the
    // stacking order.
    QCOMPARE(panel.children().last(), cover); // raised over the new child
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.resize(320, 240);
    QCOMPARE(cover->geometry(), QRect(0, 0, 320, 240));
    const QImage shot = panel.grab().toImage();
    // Sampled at the button's centre, because the button was added after the cover and would be
    // bright if it were painted above it.
    const QColor dimmed = shot.pixelColor(later->geometry().center());
    QVERIFY2(dimmed.lightness() < 90, qPrintable(dimmed.name()));

    delete cover; // removes its filter; resizing afterwards must not touch it
    panel.resize(100, 100);
}

void TestDialogFunctions::dimmerWithoutParentDimsNothing() {
    // A visible but unrelated window: the dimmer must not pick it as a substitute for the missing
    // parent.
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QDialog dialog;
    dialog.show();
    // Declared after the dialog, so it is destroyed first, while the dialog still exists.
    ModalDimmer dimmer(&dialog);
    QVERIFY(!dimmer.overlay());
    QVERIFY(dimmer.children().isEmpty());
    QVERIFY(!other.findChild<DimChild*>());
    ModalDimmer none(nullptr);
    QVERIFY(!none.overlay());
}

void TestDialogFunctions::styleHelpers() {
    QPushButton button;
    ui::setDestructiveButtonStyle(&button, true);
    QCOMPARE(button.styleSheet(),
             QStringLiteral("QPushButton { background-color: #ca2d00; color: #ffffff; font-weight: bold; }"));
    // Switching the style off clears the whole style sheet, not just the colours.
    ui::setDestructiveButtonStyle(&button, false);
    QVERIFY(button.styleSheet().isEmpty());

    QWidget panel;
    ui::setBlackBackground(&panel);
    // A child widget does not paint its palette's Window colour unless this flag is set.
    QVERIFY(panel.autoFillBackground());
    // Inactive and Disabled are separate colour groups. If either were left out, the panel would
    // change colour when its window loses focus or when it is disabled.
    QCOMPARE(panel.palette().color(QPalette::Inactive, QPalette::Window), QColor(Qt::black));
    QCOMPARE(panel.palette().color(QPalette::Disabled, QPalette::Window), QColor(Qt::black));

    QScrollArea area;
    ui::setBlackScrollAreaStyle(&area);
    QVERIFY(area.widgetResizable());
    QCOMPARE(area.frameShape(), QFrame::NoFrame);
    QCOMPARE(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(area.styleSheet().startsWith(QStringLiteral("QScrollArea { background-color: #000000;")));

    // These calls have no result to compare; they pass by returning from a null widget without a
    // crash.
    ui::setDestructiveButtonStyle(nullptr, true);
    ui::setBlackBackground(nullptr);
    ui::setBlackScrollAreaStyle(nullptr);
    ui::centreDialogOnParentWindow(nullptr);
}

QTEST_MAIN(TestDialogFunctions)
#include "test_dialog_functions.moc"
