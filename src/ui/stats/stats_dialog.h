#pragma once

#include "stats/heatmap_export.h"

#include <QDialog>
#include <QImage>
#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <functional>

class QPushButton;
class QTabWidget;

namespace vesk {

class Document;

// "Painting Statistics": the record of the painting in the current tab ("This Painting", only
// with a document) and the lifetime aggregate ("All Time"), each a scrolling page built once
// when the dialog is made. Read-only; the one later change is the rebuild of "All Time" after
// the lifetime statistics are cleared. Run modally by the main window and destroyed after
// exec. Main thread.
class StatsDialog : public QDialog {
    Q_OBJECT

public:
    // The user's libraries as the main window sees them. The defaults hide every library row:
    // the callables are empty, the counts -1 (unknown) or 0. The callables refer to the
    // window's panels; the dialog drops its copy when it is destroyed.
    struct LibraryInfo {
        std::function<QImage(const QString& name)> brushPreview;       // null image: none
        std::function<QImage(const QString& name)> lassoPresetPreview; // null image: none
        std::function<bool(const QString& name)> brushInLibrary;
        int32_t brushCount = -1; // -1: no brush panel
        int32_t favouriteBrushCount = 0;
        int32_t sketchbookCount = -1; // -1: no start screen
        int32_t sketchbookPageCount = 0;
        int32_t fullestSketchbookPages = 0; // 0: no sketchbook
        QString fullestSketchbookName;
    };

    // document may be null (no painting open); it is not owned and must outlive the dialog.
    StatsDialog(Document* document, QWidget* parent, const LibraryInfo& library);
    ~StatsDialog() override;

    // The handler of "Clear All-Time Stats...": asks (No the default), clears the lifetime
    // store and rebuilds the "All Time" page in place, leaving "This Painting" as it was.
    void confirmClearAllTime();
    // The handler of "Copy Stats": the report of the tab in view ("This Painting" when it is
    // current, else the lifetime one) as plain text on the clipboard, then a notice.
    void copyStatsText();
    // The handler of the heat-map export buttons: asks for a file (the kind's caption, name and
    // filter) and writes the kind's image there, warning when it cannot. Nothing without a
    // document, and nothing more when the file dialog is cancelled.
    void exportHeatmapImages(HeatmapExport kind);

    Document* document() const { return document_; }
    const LibraryInfo& libraryInfo() const { return library_; }
    QTabWidget* tabs() const { return tabs_; }
    // The tab index of "All Time": 1 with a document, else 0.
    int allTimeIndex() const { return document_ ? 1 : 0; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* closeButton() const { return close_; }
    // The export button of the kind on "This Painting"; null without a document.
    QPushButton* heatmapButton(HeatmapExport kind) const;

    // Replaces the clear question's box (tests answer it); empty restores the box.
    using QuestionHook =
        std::function<QMessageBox::StandardButton(const QString& title, const QString& text)>;
    void setQuestionHook(QuestionHook hook) { questionHook_ = std::move(hook); }
    // Replaces the save-file dialog of the exports (tests answer it with a path, or empty for
    // a cancel); empty restores the dialog.
    using SaveFileHook =
        std::function<QString(const QString& caption, const QString& start, const QString& filter)>;
    void setSaveFileHook(SaveFileHook hook) { saveFileHook_ = std::move(hook); }
    // Replaces the boxes that only tell something (with an OK button); empty restores them.
    using NoticeHook = std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;
    void setNoticeHook(NoticeHook hook) { noticeHook_ = std::move(hook); }

private:
    Document* document_ = nullptr;
    LibraryInfo library_;
    QTabWidget* tabs_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* close_ = nullptr;
    QuestionHook questionHook_;
    SaveFileHook saveFileHook_;
    NoticeHook noticeHook_;

    void showNotice(QMessageBox::Icon icon, const QString& title, const QString& text);
};

} // namespace vesk
