#include "ui/widgets/standard_icon_pixmap.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QWidget>

namespace vesk::ui {

namespace {

// The reload glyph the styles draw from Qt's own images when the icon theme has none. Asking
// the style first looks the name up in the icon theme, and the first such lookup reads the
// theme folders on disk (about 15 ms, at every start); the buttons only take the glyph's
// shape, so it is taken from the images themselves while they are there.
QPixmap builtInReloadGlyph() {
    static const QString kImages = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");
    if (!QFile::exists(kImages + QStringLiteral("refresh-24.png")))
        return {};
    QIcon icon;
    icon.addFile(kImages + QStringLiteral("refresh-24.png"));
    icon.addFile(kImages + QStringLiteral("refresh-32.png"));
    return icon.pixmap(16, 16, QIcon::Normal, QIcon::Off);
}

// The style's reload glyph, looked up once per style: without an icon theme that has it, each
// lookup walks every folder of the fallback theme on disk, and the panels ask for it hundreds
// of times while the window is built.
QPixmap reloadGlyph(QStyle* style, const QWidget* styleSource) {
    struct Cached {
        QPointer<QStyle> style;
        QString styleClass;
        qreal ratio = 0;
        QPixmap glyph;
    };
    static QList<Cached> cache; // main thread: pixmaps live there
    const QString styleClass = QString::fromLatin1(style->metaObject()->className());
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    for (const Cached& c : cache)
        if (c.style == style && c.styleClass == styleClass && c.ratio == ratio)
            return c.glyph;
    QPixmap glyph = builtInReloadGlyph();
    if (glyph.isNull())
        glyph = style->standardIcon(QStyle::SP_BrowserReload, nullptr, styleSource)
                    .pixmap(16, 16, QIcon::Normal, QIcon::Off);
    cache.removeIf([](const Cached& c) { return c.style.isNull(); });
    cache.append(Cached{style, styleClass, ratio, glyph});
    return glyph;
}

} // namespace

QPixmap standardIconPixmap(const QWidget* styleSource, const QColor& tint) {
    QStyle* style = styleSource ? styleSource->style() : QApplication::style();
    const QPixmap glyph = reloadGlyph(style, styleSource);
    QPixmap out(glyph.size());
    out.setDevicePixelRatio(glyph.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, glyph);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), tint);
    return out;
}

} // namespace vesk::ui
