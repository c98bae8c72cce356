#pragma once

#include <QScrollArea>

namespace vesk {

// A scroll area that asks for as much room as its content wants, so a panel holding one
// can size itself to the editor inside; it may still be shrunk to nothing, and scrolls.
class ContentScrollArea : public QScrollArea {
    Q_OBJECT

public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace vesk
