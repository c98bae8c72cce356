#pragma once

#include "document/document.h"
#include "document/tiles/tiled_canvas.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace vesk::test {

// Paints a red square into the active layer as one "Brush Stroke" step, the way a finished
// stroke leaves the painting and its history.
inline void paintStrokeStep(Document& doc, int x0 = 10, int y0 = 10, int size = 30) {
    TiledCanvas& canvas = *doc.layers->activeLayer()->pixels;
    doc.history->beginPendingStep("Brush Stroke", doc.editTargetId(), canvas,
                                  canvas.tileKeysInRect(Rect{x0, y0, size, size}));
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x)
            canvas.setPixel(x, y, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    doc.history->push(doc.history->takePendingStep());
    doc.modified = true;
}

inline float alphaAt(const Document& doc, int x, int y) {
    return doc.layers->activeLayer()->pixels->pixelAt(x, y).a;
}

// A menu as lines: "label|key" for entries, "-" for separators, "> label" for a submenu
// followed by its entries indented by two blanks.
inline QStringList menuLines(const QMenu* menu, const QString& indent = QString()) {
    QStringList lines;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            lines << indent + QStringLiteral("-");
        else if (a->menu()) {
            lines << indent + QStringLiteral("> ") + a->text();
            lines << menuLines(a->menu(), indent + QStringLiteral("  "));
        } else
            lines << indent + a->text() + QLatin1Char('|') +
                         a->shortcut().toString(QKeySequence::PortableText);
    }
    return lines;
}

} // namespace vesk::test
