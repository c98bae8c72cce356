#include "ui/mainwindow/doc_tab_bar.h"

namespace vesk {

DocTabBar::DocTabBar(QWidget* parent) : QTabBar(parent) {}

void DocTabBar::decorateTab(int index, const Decoration& decoration) {
    if (index < 0 || index >= count())
        return;
    const int flags =
        (decoration.isBook ? 1 : 0) | (decoration.hasPrevious ? 2 : 0) | (decoration.hasNext ? 4 : 0);
    setTabData(index, flags);
}

int DocTabBar::tabFlags(int index) const {
    if (index < 0 || index >= count())
        return 0;
    return tabData(index).toInt();
}

} // namespace vesk
