#pragma once

#include <QProxyStyle>

class QPainter;

namespace vesk {

// The Open Recent menu's style: entries with an icon are tall rows with the thumbnail at the
// right, a sketchbook entry (two lines of text) drawn as a little book cover; everything else
// goes to the base style. GUI thread.
class RecentMenuStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit RecentMenuStyle(QObject* parent = nullptr);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
};

// The book cover behind a sketchbook entry: cover, page, spine at x = spine, with the shadows.
void paintSketchbookMenuBackdrop(QPainter* painter, const QRect& rect, int spine, bool selected);

} // namespace vesk
