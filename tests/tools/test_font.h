#pragma once

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace vesk::test {

// The type tests lay text out in one known font, the Debian package's DejaVu Sans (installed
// by the scripts, never copied here), so their results do not depend on the machine's fonts.
// Empty when the font could not be loaded; the tests then fail rather than skip.
inline QString loadTestFont() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(VESK_TEST_FONT));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

} // namespace vesk::test
