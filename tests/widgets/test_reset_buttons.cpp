// Reset buttons turn blue off the default and grey again after a click; the slider and spin
// box row keeps both controls in step.
#include "ui/widgets/form_rows.h"
#include "ui/widgets/reset_buttons.h"
#include "ui/widgets/standard_icon_pixmap.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

using namespace vesk;

namespace {

// Expected tints: kGrey while the control holds its default, kBlue once it is off it, and kDark
// for the Disabled mode of both icons.
const QColor kGrey(120, 120, 120);
const QColor kBlue(80, 140, 230);
const QColor kDark(70, 70, 70);

// The colour of the glyph's most opaque pixel; invalid when nothing is drawn.
QColor glyphColour(const QIcon& icon, QIcon::Mode mode = QIcon::Normal) {
    // Edge pixels of the glyph are partly transparent, so the search goes for the most opaque one,
    // where the tint suffers least from rounding.
    const QImage image = icon.pixmap(16, 16, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor best;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The first pixel with any coverage is taken through the isValid test; after that only
            // a strictly higher alpha replaces it, so ties keep the earlier pixel.
            if (c.alpha() > 0 && (!best.isValid() || c.alpha() > best.alpha()))
                best = c;
        }
    // Forcing full alpha lets the result compare equal to the opaque constants. An empty glyph
    // stays invalid and so matches none of them.
    if (best.isValid())
        best.setAlpha(255);
    return best;
}

// Counts the style's reload glyph lookups (the first one reads the icon theme's folders on disk).
class CountingStyle : public QProxyStyle {
public:
    // Naming the base style keeps the test independent of the platform's default style.
    CountingStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        // Only the reload glyph is counted, and the call still goes on to the base style, so a
        // caller gets a real icon.
        if (icon == SP_BrowserReload)
            ++lookups;
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    // Mutable because standardIcon is a const override.
    mutable int lookups = 0;
};

} // namespace

class TestResetButtons : public QObject {
    Q_OBJECT

signals:
    // Stands in for a panel's own change signal; doubleSpinButton hands it to makeResetIconButton
    // and emits it by hand.
    void settingsChanged();

private slots:
    void glyphTakesTheTint();
    void glyphNeedsNoIconThemeLookup();
    void sliderButton();
    void spinButtonKeepsAGivenTooltip();
    void doubleSpinButton();
    void formSliderRow();
    void sliderSpinRow();
};

void TestResetButtons::glyphTakesTheTint() {
    const QPixmap glyph = ui::standardIconPixmap(nullptr, QColor(10, 200, 30));
    // The device independent size holds at any screen ratio, unlike the pixel size.
    QCOMPARE(glyph.deviceIndependentSize(), QSizeF(16, 16));
    QIcon icon(glyph);
    QCOMPARE(glyphColour(icon), QColor(10, 200, 30));
    // Coverage survives: the glyph is not a filled square.
    const QImage image = glyph.toImage();
    // A tint that flooded the whole square would pass the colour check above but leave no pixel
    // with alpha 0.
    int clear = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            clear += qAlpha(image.pixel(x, y)) == 0;
    QVERIFY(clear > 0);
    QCOMPARE(ui::tintedStandardIcon(nullptr, Qt::red).toImage(),
             ui::standardIconPixmap(nullptr, Qt::red).toImage());

    const ResetIcons icons = resetGlyphIcon(nullptr);
    QCOMPARE(glyphColour(icons.unchanged), kGrey);
    QCOMPARE(glyphColour(icons.changed), kBlue);
    // In the Disabled mode the two icons look alike: the dark tint replaces both the grey and the
    // blue.
    QCOMPARE(glyphColour(icons.unchanged, QIcon::Disabled), kDark);
    QCOMPARE(glyphColour(icons.changed, QIcon::Disabled), kDark);
}

void TestResetButtons::glyphNeedsNoIconThemeLookup() {
    // A panel builds dozens of reset buttons at every start, and the style's first lookup of
    // the glyph reads the icon theme's folders from disk: none of them asks the style.
    CountingStyle style;
    // The style is declared before the widget and so outlives it; setStyle takes no ownership.
    QWidget host;
    host.setStyle(&style);
    QSlider slider;
    for (int i = 0; i < 20; ++i)
        delete ui::makeSliderResetButton(&host, &slider, 5);
    // Zero, not one: a glyph fetched from the style once and then cached would already fail here.
    QCOMPARE(style.lookups, 0);
    // The glyph is the reload image the styles draw when the theme has none, in the tint.
    QIcon images;
    // These images are Qt's own resources. QIcon picks between the two sizes and scales down to 16
    // by 16.
    images.addFile(QStringLiteral(":/qt-project.org/styles/commonstyle/images/refresh-24.png"));
    images.addFile(QStringLiteral(":/qt-project.org/styles/commonstyle/images/refresh-32.png"));
    const QImage expected = images.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage glyph =
        ui::standardIconPixmap(&host, kBlue).toImage().convertToFormat(QImage::Format_ARGB32);
    // The loop below indexes both images with the glyph's coordinates, so the sizes must agree
    // first.
    QCOMPARE(glyph.size(), expected.size());
    int drawn = 0;
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x) {
            // Only alpha is compared, because the tint replaces the colours of the reload image.
            QCOMPARE(qAlpha(glyph.pixel(x, y)), qAlpha(expected.pixel(x, y)));
            drawn += qAlpha(glyph.pixel(x, y)) > 0;
        }
    // Two fully transparent images would also match pixel for pixel; this rules that out.
    QVERIFY(drawn > 0);
    QCOMPARE(style.lookups, 0);
}

void TestResetButtons::sliderButton() {
    QSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.setValue(50);
    // The button comes back without a parent, as checked below, so the unique_ptr is its only
    // owner. Being declared after the slider, it is destroyed before it.
    std::unique_ptr<QToolButton> button(ui::makeSliderResetButton(&slider, &slider, 50));
    QCOMPARE(button->toolTip(), QStringLiteral("Reset to default (50)"));
    QCOMPARE(button->size(), QSize(18, 18));
    QVERIFY(button->autoRaise());
    QVERIFY(!button->parent());
    QCOMPARE(glyphColour(button->icon()), kGrey);

    // One step off the default is enough, and the tint follows the slider's change signal with no
    // further call.
    slider.setValue(51);
    QCOMPARE(glyphColour(button->icon()), kBlue);
    QVERIFY(button->isEnabled()); // never disabled by the reset logic
    button->click();
    QCOMPARE(slider.value(), 50);
    QCOMPARE(glyphColour(button->icon()), kGrey);
    QVERIFY(button->isEnabled());
}

void TestResetButtons::spinButtonKeepsAGivenTooltip() {
    QSpinBox spin;
    spin.setRange(0, 10);
    spin.setValue(7);
    std::unique_ptr<QToolButton> button(
        ui::makeSpinResetButton(nullptr, &spin, 3, QStringLiteral("Back to 3")));
    QCOMPARE(button->toolTip(), QStringLiteral("Back to 3"));
    // The tint is worked out when the button is built: 7 differs from 3, and no change signal has
    // fired yet.
    QCOMPARE(glyphColour(button->icon()), kBlue); // starts off the default
    button->click();
    QCOMPARE(spin.value(), 3);
    QCOMPARE(glyphColour(button->icon()), kGrey);
}

void TestResetButtons::doubleSpinButton() {
    QDoubleSpinBox spin;
    // The spin box rounds to its decimals. With the usual two, 0.5 + 1e-8 would be stored as 0.5
    // and the button could not turn blue.
    spin.setDecimals(12);
    spin.setRange(0.0, 1.0);
    spin.setValue(0.5);
    // The button is refreshed from two sides: the spin box's own changes, and the settingsChanged
    // signal of this object.
    std::unique_ptr<QToolButton> button(
        ui::makeResetIconButton(&spin, &spin, 0.5, this, &TestResetButtons::settingsChanged));
    QCOMPARE(button->toolTip(), QStringLiteral("Reset to default"));
    QCOMPARE(glyphColour(button->icon()), kGrey);

    spin.setValue(0.5 + 1e-10); // within 1e-9: unchanged
    QCOMPARE(glyphColour(button->icon()), kGrey);
    spin.setValue(0.5 + 1e-8);
    QCOMPARE(glyphColour(button->icon()), kBlue);
    button->click();
    QCOMPARE(spin.value(), 0.5);
    QCOMPARE(glyphColour(button->icon()), kGrey);

    // A preset load sets values with signals blocked, then announces the whole change.
    {
        // While blocked, the spin box changes to 0.9 without telling the button, so the icon stays
        // grey until settingsChanged makes it compare again.
        const QSignalBlocker blocker(spin);
        spin.setValue(0.9);
    }
    QCOMPARE(glyphColour(button->icon()), kGrey);
    emit settingsChanged();
    QCOMPARE(glyphColour(button->icon()), kBlue);
}

void TestResetButtons::formSliderRow() {
    QWidget host;
    auto* form = new QFormLayout(&host);
    QLabel* valueLabel = nullptr;
    QSlider* slider = ui::addFormSliderRow(form, QStringLiteral("Radius"), 1, 50, 12, &valueLabel);
    QCOMPARE(form->rowCount(), 1);
    QCOMPARE(slider->minimum(), 1);
    QCOMPARE(slider->maximum(), 50);
    QCOMPARE(slider->value(), 12);
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QVERIFY(valueLabel);
    // The row creates the value label but leaves its text empty; filling it is up to the caller.
    QVERIFY(valueLabel->text().isEmpty());
    QCOMPARE(valueLabel->parentWidget(), slider->parentWidget());
    auto* caption = qobject_cast<QLabel*>(form->itemAt(0, QFormLayout::LabelRole)->widget());
    QCOMPARE(caption->text(), QStringLiteral("Radius"));
    QVERIFY(ui::addFormSliderRow(form, QStringLiteral("Other"), 0, 1, 0)); // the label is optional
}

void TestResetButtons::sliderSpinRow() {
    QWidget host;
    auto* grid = new QGridLayout(&host);
    QSlider* slider = nullptr;
    // The numbers after the caption are minimum 64, maximum 4096, start value 9000, default 512
    // and step 16.
    QSpinBox* spin = ui::addSliderSpinRow(&host, grid, 2, QStringLiteral("Undo memory"), 64, 4096, 9000, 512,
                                          16, &slider, QStringLiteral("How much memory undo may use"));
    QVERIFY(slider);
    QCOMPARE(spin->value(), 4096); // clamped to the nearest bound
    QCOMPARE(slider->value(), 4096);
    QCOMPARE(spin->suffix(), QStringLiteral(" MB"));
    QCOMPARE(spin->singleStep(), 16);
    QCOMPARE(slider->pageStep(), 128);
    QCOMPARE(spin->minimumWidth(), 110);
    QCOMPARE(slider->toolTip(), QStringLiteral("How much memory undo may use"));
    auto* caption = qobject_cast<QLabel*>(grid->itemAtPosition(2, 0)->widget());
    QCOMPARE(caption->text(), QStringLiteral("Undo memory"));
    auto* reset = host.findChild<QToolButton*>();
    QVERIFY(reset);
    // The tooltip names the default, 512, not the clamped start value.
    QCOMPARE(reset->toolTip(), QStringLiteral("Reset to default (512)"));

    QSignalSpy sliderMoves(slider, &QSlider::valueChanged);
    QSignalSpy spinMoves(spin, &QSpinBox::valueChanged);
    slider->setValue(1000);
    QCOMPARE(spin->value(), 1000);
    // One signal from each control per change shows that the sync does not echo: setting a control
    // to the value it already holds emits nothing. The counts add up, hence 2 after the second
    // change.
    QCOMPARE(sliderMoves.count(), 1);
    QCOMPARE(spinMoves.count(), 1);
    spin->setValue(2000);
    QCOMPARE(slider->value(), 2000);
    QCOMPARE(sliderMoves.count(), 2);
    QCOMPARE(spinMoves.count(), 2);

    reset->click();
    QCOMPARE(spin->value(), 512);
    QCOMPARE(slider->value(), 512);

    // Here the slider pointer and the tooltip are left out, and a start value of 1 is raised to
    // the minimum, 64.
    QSpinBox* low = ui::addSliderSpinRow(&host, grid, 3, QStringLiteral("Low"), 64, 4096, 1, 512, 16);
    QCOMPARE(low->value(), 64);
}

// The test class is declared in a .cpp file, so its moc output has to be included at the end of
// the same file.
QTEST_MAIN(TestResetButtons)
#include "test_reset_buttons.moc"
