/*
 * Turns a theme number into a full application palette and applies it to the running program.
 * themes() holds the table; themePalette() picks a row and fusionPalette() spreads its colours
 * over the Qt roles, deriving the bevel shades, with applyDisabledColours() run last. applyTheme()
 * installs the proxy style if it is not in place yet, sets the palette and re-polishes the
 * existing widgets.
 */
#include "app/theme.h"

#include "app/vesk_proxy_style.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <memory>

namespace vesk {

namespace {

// Colours are taken by position, so c must hold at least twelve strings in the order ThemeColours
// declares its members; a shorter list would be read past its end.
ThemeInfo theme(int number, const char* name, std::initializer_list<const char*> c) {
    const auto* v = c.begin();
    ThemeColours t{QColor(v[0]), QColor(v[1]), QColor(v[2]), QColor(v[3]), QColor(v[4]),  QColor(v[5]),
                   QColor(v[6]), QColor(v[7]), QColor(v[8]), QColor(v[9]), QColor(v[10]), QColor(v[11])};
    return ThemeInfo{number, QString::fromUtf8(name), t};
}

const QColor kBrightText(255, 110, 105);

} // namespace

// Built on the first call and kept, so the reference stays valid. A theme's number is not its
// index: Umber is number 8 at index 6. Theme 0 must stay first, because themePalette() falls back
// to first().
const QList<ThemeInfo>& themes() {
    // window, base, alternateBase, button, text, placeholderText, highlight, highlightedText,
    // link, toolTipBase, mid, disabledText
    static const QList<ThemeInfo> list = {
        theme(0, "Default",
              {"#1e1e1e", "#2d2d2d", "#262626", "#3a3a3a", "#e6e6e6", "#7f7f7f", "#9a5518", "#ffffff",
               "#6a9aca", "#1e1e1e", "#444444", "#808080"}),
        theme(1, "Mineral Grey",
              {"#36393f", "#4f545c", "#2f3136", "#4f545c", "#ffffff", "#7f7f7f", "#5865f2", "#ffffff",
               "#4296f9", "#202225", "#6d6d7f", "#7f7f7f"}),
        theme(2, "Ash Grey",
              {"#2d2d2d", "#282828", "#313131", "#323232", "#ffffff", "#7f7f7f", "#ff6300", "#ffffff",
               "#ff8c41", "#4f4f4f", "#434343", "#7f7f7f"}),
        theme(3, "Payne's Grey",
              {"#252526", "#333337", "#2d2d31", "#333337", "#ffffff", "#979797", "#0077c8", "#ffffff",
               "#1d97ec", "#252526", "#4e4e4e", "#979797"}),
        theme(4, "Slate",
              {"#212426", "#404040", "#383838", "#404040", "#ffffff", "#808080", "#1ca3eb", "#ffffff",
               "#4296fa", "#212426", "#6e6e80", "#808080"}),
        theme(5, "Charcoal",
              {"#1a1a1a", "#0d0d0d", "#242424", "#0d0d0d", "#ffffff", "#808080", "#54abdb", "#ffffff",
               "#66b2dc", "#303030", "#303030", "#808080"}),
        theme(8, "Umber",
              {"#241b15", "#30231b", "#3b2b21", "#5a402d", "#f3ede6", "#aa9a8b", "#c9783f", "#2a1d15",
               "#d69a68", "#392b22", "#79573e", "#998572"}),
        theme(9, "Terre Verte",
              {"#4c5844", "#3e4637", "#454e3d", "#596b4f", "#ffffff", "#96a58a", "#968a2e", "#14140c",
               "#c6be6e", "#3d4533", "#282e22", "#758666"}),
        theme(10, "Sap Green",
              {"#2e3b2b", "#295348", "#344432", "#336136", "#ffffff", "#256c59", "#839656", "#0f1910",
               "#78a388", "#1c1c23", "#7f7f7f", "#717171"}),
        theme(11, "Royal Blue",
              {"#2f334f", "#262a42", "#3a3f61", "#44496f", "#f5f3fb", "#aaaec7", "#f2a7b8", "#30283a",
               "#a9e6c8", "#3b4062", "#61678f", "#8d91ad"}),
        theme(12, "Indigo",
              {"#2e3440", "#272c37", "#3b4252", "#3b4252", "#d8dee9", "#7b889c", "#5e81ac", "#eceff4",
               "#81a1c1", "#3b4252", "#4c566a", "#727e91"}),
        theme(13, "Cobalt Violet",
              {"#0a050a", "#1a121f", "#26142a", "#5e1c4a", "#ffffff", "#808080", "#dc2e9c", "#ffffff",
               "#c236bd", "#141414", "#b599e8", "#808080"}),
        theme(14, "Mauve",
              {"#1a1a21", "#21212b", "#292936", "#21212b", "#ffffff", "#808080", "#bd94fa", "#19161f",
               "#d694ff", "#1a1a21", "#705e9c", "#808080"}),
    };
    return list;
}

// Reads the Active colours, so the palette must already carry its theme. darker(150) divides the
// HSV value by 1.5: highlight #9a5518, value 154, drops to about 103.
void applyDisabledColours(QPalette& p, const QColor& disabledText) {
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight,
               p.color(QPalette::Active, QPalette::Highlight).darker(150));
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Base).darker(110));
    p.setColor(QPalette::Disabled, QPalette::Button, p.color(QPalette::Active, QPalette::Button).darker(110));
}

QPalette fusionPalette(const ThemeColours& c) {
    QPalette p;
    // Fusion's own palette gives the roles not listed below a value; if the factory returns null,
    // a default QPalette serves instead.
    if (std::unique_ptr<QStyle> fusion{QStyleFactory::create(QStringLiteral("Fusion"))})
        p = fusion->standardPalette();
    // The bevel roles derive from mid and run from light to dark: #444444, value 68, gives about
    // 92 for Light, 76 for Midlight and 47 for Dark.
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, c.window},
        {QPalette::WindowText, c.text},
        {QPalette::Base, c.base},
        {QPalette::AlternateBase, c.alternateBase},
        {QPalette::Text, c.text},
        {QPalette::PlaceholderText, c.placeholderText},
        {QPalette::Button, c.button},
        {QPalette::ButtonText, c.text},
        {QPalette::BrightText, kBrightText},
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
    for (const auto& [role, colour] : roles)
        p.setColor(QPalette::All, role, colour);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    p.setColor(QPalette::All, QPalette::Accent, c.highlight); // the role arrived with Qt 6.6
#endif
    // Has to follow the loop: QPalette::All writes the Disabled group too and would overwrite
    // these colours.
    applyDisabledColours(p, c.disabledText);
    return p;
}

QPalette themePalette(int number) {
    for (const ThemeInfo& t : themes())
        if (t.number == number)
            return fusionPalette(t.colours);
    return fusionPalette(themes().first().colours);
}

void applyTheme(int number) {
    bool known = false;
    for (const ThemeInfo& t : themes())
        known = known || t.number == number;
    const QPalette palette = themePalette(known ? number : 0);
    QStyle* current = QApplication::style();
    // VeskProxyStyle's constructor sets this name, which marks the style as installed. If the two
    // stopped matching, each theme change would build a new style.
    if (!current || current->objectName().compare(QLatin1String("veskfusion"), Qt::CaseInsensitive) != 0) {
        QApplication::setPalette(palette);
        // The proxy takes ownership of fusion, and the application of the proxy. Without a Fusion
        // style the current one stays and the next call tries again.
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(new detail::VeskProxyStyle(fusion));
    }
    // Later calls set the palette only here; on the first it makes the theme's palette the last
    // word after setStyle().
    QApplication::setPalette(palette);
    // A style may set a widget up from the palette while polishing it, so each widget goes through
    // that again before its repaint.
    for (QWidget* w : QApplication::allWidgets()) {
        w->style()->unpolish(w);
        w->style()->polish(w);
        w->update();
    }
}

} // namespace vesk
