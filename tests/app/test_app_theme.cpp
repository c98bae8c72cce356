/*
 * Checks the application themes in three layers: the theme list and its colours, the palettes
 * built from them, and the style installed when a theme is applied. Expected palette entries are
 * computed from the colour record of the same theme number, so the palette tests compare two
 * outputs of the theme code, while themeList pins a few colours as literals. Applying a theme
 * changes application-wide state, which the tests read back through QApplication and a live
 * button. Resize handles are checked by painting into an image and reading single pixels, and the
 * slider by a simulated click.
 */
#include "app/theme.h"
#include "app/vesk_proxy_style.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtTest>

using namespace vesk;

namespace {

// Searches by number because a theme's number isn't its position: number 8 sits at index 6. A
// number that isn't in the list yields the first theme instead of failing here.
const ThemeInfo& themeNumber(int n) {
    for (const ThemeInfo& t : themes())
        if (t.number == n)
            return t;
    return themes().first();
}

// Reduces a palette colour to 8 bits per channel, so the comparison ignores finer differences that
// QColor's own equality would see.
QRgb rgb(const QPalette& p, QPalette::ColorGroup g, QPalette::ColorRole r) {
    return p.color(g, r).rgba();
}

// Draws a dock resize handle of the given size on a magenta image and returns the image.
QImage drawHandle(const QStyle& style, QSize size, bool hovered, const QPalette& palette) {
    QImage img(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the tests also read pixels that the line must not
    // touch. Magenta differs from both line colours they look for.
    img.fill(QColor(255, 0, 255));
    QStyleOption opt;
    opt.rect = QRect(QPoint(0, 0), size);
    opt.palette = palette;
    opt.state = QStyle::State_Enabled | (hovered ? QStyle::State_MouseOver : QStyle::State_None);
    QPainter p(&img);
    // No widget is passed, so size, hover state and colours reach the style through the option
    // alone.
    style.drawPrimitive(QStyle::PE_IndicatorDockWidgetResizeHandle, &opt, &p, nullptr);
    return img;
}

} // namespace

class TestAppTheme : public QObject {
    Q_OBJECT

private slots:
    void themeList() {
        QStringList names;
        QList<int> numbers;
        for (const ThemeInfo& t : themes()) {
            names << t.name;
            numbers << t.number;
        }
        // Pins the order as well as the numbers. 6 and 7 are gaps, and unknownNumbersGiveDefault
        // relies on them being absent.
        QCOMPARE(numbers, QList<int>({0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14}));
        QCOMPARE(names, QStringList({"Default", "Mineral Grey", "Ash Grey", "Payne's Grey", "Slate",
                                     "Charcoal", "Umber", "Terre Verte", "Sap Green", "Royal Blue", "Indigo",
                                     "Cobalt Violet", "Mauve"}));
        const ThemeColours& d = themeNumber(0).colours;
        QCOMPARE(d.window, QColor("#1e1e1e"));
        QCOMPARE(d.highlight, QColor("#9a5518"));
        QCOMPARE(d.disabledText, QColor("#808080"));
        const ThemeColours& m = themeNumber(14).colours;
        QCOMPARE(m.highlightedText, QColor("#19161f"));
        QCOMPARE(m.mid, QColor("#705e9c"));
    }

    void paletteRoles_data() {
        QTest::addColumn<int>("theme");
        for (const ThemeInfo& t : themes())
            QTest::newRow(qPrintable(t.name)) << t.number;
    }

    void paletteRoles() {
        QFETCH(int, theme);
        const ThemeColours& c = themeNumber(theme).colours;
        const QPalette p = themePalette(theme);
        // Several roles share one source: text feeds four of them, and Light, Midlight and Dark
        // are shades of mid. BrightText is the same fixed colour for all themes.
        const std::pair<QPalette::ColorRole, QColor> roles[] = {
            {QPalette::Window, c.window},
            {QPalette::WindowText, c.text},
            {QPalette::Base, c.base},
            {QPalette::AlternateBase, c.alternateBase},
            {QPalette::Text, c.text},
            {QPalette::PlaceholderText, c.placeholderText},
            {QPalette::Button, c.button},
            {QPalette::ButtonText, c.text},
            {QPalette::BrightText, QColor(255, 110, 105)},
            {QPalette::Highlight, c.highlight},
            {QPalette::HighlightedText, c.highlightedText},
            {QPalette::Link, c.link},
            {QPalette::LinkVisited, c.link.darker(115)},
            {QPalette::ToolTipBase, c.toolTipBase},
            {QPalette::ToolTipText, c.text},
            {QPalette::Light, c.mid.lighter(135)},
            {QPalette::Midlight, c.mid.lighter(112)},
            {QPalette::Mid, c.mid},
            {QPalette::Dark, c.mid.darker(145)},
            {QPalette::Shadow, c.window.darker(180)},
        };
        // Active and Inactive must match, so a window keeps its colours when it loses focus.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
            for (const auto& [role, colour] : roles)
                QVERIFY2(rgb(p, g, role) == colour.rgba(),
                         qPrintable(QStringLiteral("group %1 role %2").arg(g).arg(role)));

        // The disabled group: its own text colour and darker fills.
        for (auto role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
            QCOMPARE(p.color(QPalette::Disabled, role), c.disabledText);
        QCOMPARE(p.color(QPalette::Disabled, QPalette::Highlight), c.highlight.darker(150));
        QCOMPARE(p.color(QPalette::Disabled, QPalette::Base), c.base.darker(110));
        QCOMPARE(p.color(QPalette::Disabled, QPalette::Button), c.button.darker(110));
        // Window is the exception among the disabled fills: it keeps its normal colour while Base
        // and Button get darker.
        QCOMPARE(p.color(QPalette::Disabled, QPalette::Window), c.window);
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Text})
            QCOMPARE(p.color(QPalette::Active, role).alpha(), 255);
    }

    void unknownNumbersGiveDefault_data() {
        QTest::addColumn<int>("theme");
        // Covers the two gaps inside the list, the number just past the last theme (14), a
        // negative one and a large one.
        for (int n : {6, 7, 15, -1, 1000})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }

    void unknownNumbersGiveDefault() {
        QFETCH(int, theme);
        QVERIFY(themePalette(theme) == themePalette(0));
    }

    void applyingInstallsOneStyleAndRecolours() {
        QPushButton button(QStringLiteral("Off"));
        // A disabled button draws from the Disabled group, which is the group checked after the
        // theme change.
        button.setEnabled(false);
        // Shown before any theme is applied, so the later checks prove that an existing widget is
        // recoloured, not just a new one.
        button.show();
        applyTheme(0);
        QStyle* style = QApplication::style();
        // The cast gives null for any other style class, which fails the test before the pointer
        // is relied on.
        QVERIFY(qobject_cast<detail::VeskProxyStyle*>(style));
        QCOMPARE(style->objectName(), QStringLiteral("VeskFusion"));
        // A copy, so it still holds theme 0's colours after theme 8 replaces the application
        // palette.
        const QPalette defaultPalette = QApplication::palette();

        applyTheme(8);
        QCoreApplication::processEvents();      // widgets take a new application palette from a posted event
        QCOMPARE(QApplication::style(), style); // no second style object
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor("#241b15"));
        QCOMPARE(button.palette().color(QPalette::Disabled, QPalette::ButtonText), QColor("#998572"));
        // The button's fill is darkened as in paletteRoles, here checked on a widget after the
        // palette has travelled through the application.
        QCOMPARE(button.palette().color(QPalette::Disabled, QPalette::Button), QColor("#5a402d").darker(110));

        applyTheme(7); // not a theme: Default
        QCoreApplication::processEvents();
        QVERIFY(QApplication::palette() == defaultPalette);
        QCOMPARE(button.palette().color(QPalette::Window), QColor("#1e1e1e"));
        QCOMPARE(QApplication::style(), style);
    }

    void resizeHandleLines() {
        auto* style = new detail::VeskProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // Frees the style on every way out, including the early return a failed QCOMPARE makes.
        std::unique_ptr<QStyle> owner(style);
        QPalette palette = themePalette(0);
        // A highlight found in no theme list check makes the line's colour traceable to the
        // option's palette.
        palette.setColor(QPalette::Highlight, QColor(100, 0, 200));
        // Per channel: 100 + 0.45 * 155 = 169.75, 0 + 0.45 * 255 = 114.75 and 200 + 0.45 * 55 =
        // 224.75, each cut to the whole number.
        const QColor bright(169, 114, 224); // 45 % of the way to white, rounded down

        // Wide handle (docks stacked): a horizontal line at the middle row, hovered or not.
        QImage wide = drawHandle(*style, QSize(40, 7), false, palette);
        // Row 3 is the middle of rows 0 to 6, and the line must span the full width without gaps
        // at the ends.
        for (int x = 0; x < 40; ++x)
            QCOMPARE(QColor(wide.pixel(x, 3)), QColor(100, 0, 200));
        QVERIFY(QColor(wide.pixel(20, 0)) != QColor(100, 0, 200));
        wide = drawHandle(*style, QSize(40, 7), true, palette);
        QCOMPARE(QColor(wide.pixel(5, 3)), bright);

        // Tall handle (docks side by side): only while hovered, as a vertical line.
        QImage tall = drawHandle(*style, QSize(7, 40), false, palette);
        for (int y = 0; y < 40; ++y) {
            QVERIFY(QColor(tall.pixel(3, y)) != QColor(100, 0, 200));
            QVERIFY(QColor(tall.pixel(3, y)) != bright);
        }
        tall = drawHandle(*style, QSize(6, 40), true, palette); // middle of 0..5 is column 2
        for (int y = 0; y < 40; ++y)
            QCOMPARE(QColor(tall.pixel(2, y)), bright);
        // An even width has two middle columns. The line takes only the left one, so it doesn't
        // grow to two pixels.
        QVERIFY(QColor(tall.pixel(3, 20)) != bright);
    }

    void sliderClicksJump() {
        detail::VeskProxyStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
        QCOMPARE(style.styleHint(QStyle::SH_Slider_AbsoluteSetButtons),
                 int(Qt::LeftButton | Qt::MiddleButton));
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        // The neighbouring hint must still equal plain Fusion's, which shows that the override is
        // limited to the absolute-set buttons.
        QCOMPARE(style.styleHint(QStyle::SH_Slider_PageSetButtons),
                 fusion->styleHint(QStyle::SH_Slider_PageSetButtons));

        QSlider slider(Qt::Horizontal);
        // QWidget::setStyle doesn't take ownership. The style is declared before the slider, so it
        // is destroyed after it.
        slider.setStyle(&style);
        slider.setRange(0, 100);
        slider.setPageStep(10);
        slider.resize(200, 24);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(150, 12));
        // The value starts at 0, so a page step would give 10. A click at x 150 of 200 lands near
        // 75, and the bound of 60 leaves room for handle and groove sizes.
        QVERIFY2(slider.value() > 60, qPrintable(QString::number(slider.value()))); // not one page step
    }
};

QTEST_MAIN(TestAppTheme)
#include "test_app_theme.moc"
