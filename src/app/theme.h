#pragma once

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

namespace vesk {

// The twelve colours a theme is made of; the whole palette derives from them.
struct ThemeColours {
    QColor window, base, alternateBase, button, text, placeholderText, highlight, highlightedText, link,
        toolTipBase, mid, disabledText;
};

struct ThemeInfo {
    int number;
    QString name;
    ThemeColours colours;
};

// Every theme in the order the settings dialog lists them (numbers 6 and 7 are not used).
const QList<ThemeInfo>& themes();

// The palette of a theme; a number not in the list gives theme 0 ("Default").
QPalette themePalette(int theme);
QPalette fusionPalette(const ThemeColours& colours);
void applyDisabledColours(QPalette& palette, const QColor& disabledText);

// Installs the application style on the first call and applies the theme's palette to the
// application and every existing widget. Main thread, with a QApplication.
void applyTheme(int theme);

} // namespace vesk
