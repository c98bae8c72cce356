#pragma once

#include <QWidget>

class QDockWidget;
class QLabel;
class QToolButton;

namespace vesk {

// The title bar a dock is given while it floats as a window of its own: the dock's title,
// a button that docks the panel again and one that closes it. The bar is the dock's child
// and follows its title. GUI thread only.
class DockTitleBar : public QWidget {
    Q_OBJECT

public:
    explicit DockTitleBar(QDockWidget* dock);

    QLabel* titleLabel() const { return title_; }
    QToolButton* dockButton() const { return dockButton_; }
    QToolButton* closeButton() const { return closeButton_; }

private:
    QLabel* title_ = nullptr;
    QToolButton* dockButton_ = nullptr;
    QToolButton* closeButton_ = nullptr;
};

} // namespace vesk
