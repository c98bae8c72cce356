#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace vesk {

class GalleryView;
class NewCanvasForm;

// The page shown in place of the canvas when no painting is open, or over the paintings when
// the gallery is asked for: the gallery above a bar that makes a new painting (a new page when
// a sketchbook is open in the gallery). It asks for documents only through its signals; the
// main window decides what they make. Main thread only.
class StartScreen : public QWidget {
    Q_OBJECT

public:
    // An empty storePath keeps the gallery's books in the default "sketchbooks.json".
    explicit StartScreen(QWidget* parent = nullptr, const QString& storePath = QString());

    // The bar's title, button text and tooltip for the gallery's open sketchbook (or none).
    void refreshNewButton();
    // Files newPath into the book right after the first of its pages that is afterPath (at the
    // end when afterPath is empty or not a page of it), then refills the gallery. False, with
    // nothing changed, for an empty id or path or when the store refuses the page.
    bool addPageToBook(const QString& bookId, const QString& newPath, const QString& afterPath);

    GalleryView* gallery() const { return gallery_; }
    NewCanvasForm* form() const { return form_; }
    QLabel* titleLabel() const { return title_; }
    QPushButton* createButton() const { return createButton_; }

    // At most this wide, whatever the bar and the gallery's top bar would like: narrower, they
    // are squeezed (the form scrolls sideways).
    static constexpr int kMinimumWidth = 160;
    QSize minimumSizeHint() const override;

signals:
    void createRequested();
    void openRequested(const QString& path);
    void openPageRequested(const QString& path, const QString& bookId, const QString& bookName,
                           const QStringList& pages, int index);
    void addPageRequested(const QString& bookId);
    void fileRenamed(const QString& oldPath, const QString& newPath);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The form's box is as high as the form, plus the sideways scroll bar while it shows.
    void fitFormHeight();

    GalleryView* gallery_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* bar_ = nullptr;
    QScrollArea* formScroll_ = nullptr;
    NewCanvasForm* form_ = nullptr;
    QPushButton* createButton_ = nullptr;
};

} // namespace vesk
