#pragma once

#include <QString>
#include <QTabBar>

namespace vesk {

// The document tab row's bar. Sketchbook pages draw a book decoration with page arrows;
// until the gallery's tab painting lands the decoration only keeps its flags (bit 0 book,
// bit 1 previous page, bit 2 next page) and the tab shows its text. GUI thread only.
class DocTabBar : public QTabBar {
    Q_OBJECT

public:
    struct Decoration {
        bool isBook = false;
        bool hasPrevious = false;
        bool hasNext = false;
        QString bookName;
        QString pageName;
        QString pageCounter;
    };

    explicit DocTabBar(QWidget* parent = nullptr);

    void decorateTab(int index, const Decoration& decoration);
    int tabFlags(int index) const;

signals:
    void pageStepRequested(int index, int direction);
    void newPageRequested(int index);
    void coverClicked(int index);
};

} // namespace vesk
