/*
 * Turns PsdUnshownContent bits into English for the user, with one list phrase that both the
 * notice and the overwrite question embed.
 */
#include "io/psd_unshown_content.h"

#include <QStringList>

namespace vesk {

QString psdUnshownSummary(uint32_t bits) {
    // Indexed by bit number, so the order must match the enum; set bits past the end are skipped.
    static const char* const names[] = {
        "layer effects",
        "fill opacity apart from opacity",
        "knockout",
        "layer comps",
        "smart objects",
        "vector masks",
        "text kept as text",
        "adjustment layers of other kinds",
        "blend modes this program does not have",
        "feathered masks",
        "adjustment layers",
    };
    QStringList parts;
    for (int i = 0; i < int(std::size(names)); ++i)
        if (bits & (1u << i))
            parts << QString::fromLatin1(names[i]);
    // No parts give an empty string and one stands alone; takeLast below needs a non-empty list.
    if (parts.size() < 2)
        return parts.join(QString());
    // Bits 0x15 (0, 2 and 4) give "layer effects, knockout" and then " and smart objects".
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString psdUnshownNotice(const QString& fileName, uint32_t bits) {
    if (bits == 0)
        return QString();
    // One arg call fills both places at once, so a "%2" within the file name stays as it is.
    return QStringLiteral("%1 has %2, which this program cannot show or save")
        .arg(fileName, psdUnshownSummary(bits));
}

QString psdOverwriteQuestion(const QString& fileName, uint32_t bits) {
    return QStringLiteral("Saving over \"%1\" drops what this program cannot write back into it: %2. The "
                          "file keeps the painting as you see it, and loses the rest for good.\n\nSave over "
                          "\"%1\" anyway?")
        .arg(fileName, psdUnshownSummary(bits));
}

} // namespace vesk
