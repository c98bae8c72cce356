#pragma once

#include <QString>
#include <QStringList>

namespace vesk {

// What the main window keeps for an open document that is a sketchbook page.
struct SketchbookPageContext {
    QString bookId;
    QString bookName;
    QStringList pages; // the book's pages when the page was opened
    int index = -1;    // this page's place in pages
};

} // namespace vesk
