#pragma once

#include <QProxyStyle>

namespace vesk::detail {

// The application style: Fusion with two changes. Dock resize handles draw a one-pixel
// highlight line (always on wide handles, only while hovered on tall ones), and a left or
// middle click on a slider's groove jumps the handle to the click.
class VeskProxyStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Takes ownership of base (normally a new "Fusion" style).
    explicit VeskProxyStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

} // namespace vesk::detail
