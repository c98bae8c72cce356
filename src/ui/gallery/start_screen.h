#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;

namespace vesk {

class GalleryView;
class NewCanvasForm;
class SketchbookStore;

// The page shown in place of the canvas when no painting is open, or over the paintings when
// the gallery is asked for: the gallery above a bar that makes a new painting (a new page when
// a sketchbook is open in the gallery). It asks for documents only through its signals; the
// main window decides what they make. Main thread only.
//
// Made to build on first show (the window opens a painting at every start, so the page waits
// until the last one closes), the page is an empty textured frame until it is shown or something
// asks for one of its parts: the gallery, the form, the bar's title or button. The sketchbook
// store the gallery shows is the page's own and is read without making the gallery. Its signals
// exist from the start, so connections to them can be made at once.
class StartScreen : public QWidget {
    Q_OBJECT

public:
    // Whether the constructor makes the widgets or the first show (or the first ask) does.
    enum class Build { Now, OnFirstShow };

    // An empty storePath keeps the gallery's books in the default "sketchbooks.json".
    explicit StartScreen(QWidget* parent = nullptr, const QString& storePath = QString(),
                         Build build = Build::Now);
    ~StartScreen() override;

    bool isBuilt() const { return built_; }
    // Makes the gallery, the bar and the form; nothing once made. Sends no signal of its own.
    void ensureBuilt();
    // Runs on the page right after its widgets are made (at once when they already are): what
    // the owner does to the widgets it holds, it does to the page's when they come.
    void setBuildHook(std::function<void(StartScreen&)> hook);

    // The bar's title, button text and tooltip for the gallery's open sketchbook (or none).
    void refreshNewButton();
    // Files newPath into the book right after the first of its pages that is afterPath (at the
    // end when afterPath is empty or not a page of it), then refills the gallery once made.
    // False, with nothing changed, for an empty id or path or when the store refuses the page.
    bool addPageToBook(const QString& bookId, const QString& newPath, const QString& afterPath);

    // The user's sketchbooks, the very store the gallery shows: loaded on the first ask, with
    // the pages whose files are gone dropped, as the gallery would have it. Makes no widget.
    SketchbookStore& store();
    // Each of these makes the widgets first.
    GalleryView* gallery() const;
    NewCanvasForm* form() const;
    QLabel* titleLabel() const;
    QPushButton* createButton() const;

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
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensureBuiltForAccess() const { const_cast<StartScreen*>(this)->ensureBuilt(); }
    // The form's box is as high as the form, plus the sideways scroll bar while it shows.
    void fitFormHeight();
    // The form's columns side by side where its box has the room, in two rows where not.
    void fitFormColumns();

    GalleryView* gallery_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* bar_ = nullptr;
    QScrollArea* formScroll_ = nullptr;
    NewCanvasForm* form_ = nullptr;
    QPushButton* createButton_ = nullptr;

    QString storePath_;
    std::unique_ptr<SketchbookStore> store_;
    bool built_ = false;
    std::function<void(StartScreen&)> buildHook_;
};

} // namespace vesk
