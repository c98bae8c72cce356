#pragma once

#include "canvas/view_state.h"
#include "ui/mainwindow/document_list.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QAction;
class QMenu;
class QStackedWidget;
class QTimer;

namespace vesk {

class CanvasWidget;
class DocTabBar;
class Document;
class MainWindowUndo;
class StartScreenPlaceholder;
class UndoController;
struct CanvasDocument;

// The one top-level window of the program: the open documents and their tabs, the canvas,
// the menus and the status bar, and the wiring between them. Built once by the start-up
// code and destroyed after the event loop ends.
//
// The class is one skeleton split by role across files: construction and teardown
// (main_window.cpp), status and the command guard (main_window_status.cpp), documents and
// tabs (main_window_documents.cpp), titles and tab decorations (main_window_titles.cpp),
// the menus (main_window_menus.cpp), undo and redo (main_window_undo.cpp) and settings
// reactions (main_window_settings.cpp). Docks, save flows, clipboard and the other commands
// arrive as files of their own beside these.
//
// Everything runs on the GUI thread.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // --- What start-up and the tests read
    CanvasWidget* canvasWidget() const { return canvas_; }
    DocTabBar* tabBar() const { return tabBar_; }
    QWidget* tabRow() const { return tabRow_; }
    QStackedWidget* centralStack() const { return centralStack_; }
    QWidget* startScreen() const;
    const DocumentList& documents() const { return documents_; }
    const std::shared_ptr<Document>& currentDocument() const { return current_; }
    bool galleryOverDocuments() const { return galleryOverDocuments_; }
    // The boot texts in the order they were logged.
    const QStringList& bootSteps() const { return bootSteps_; }
    // The "[boot %1ms] %2" line for one step.
    static QString bootLine(qint64 elapsedMs, const QString& text);

    // --- Status and the command guard
    // The status bar for holdMs milliseconds; the on-canvas toast joins in when it exists.
    void showStatus(const QString& text, int holdMs, const QString& foldKey = QString());
    // True, with "<refusal> - finish the stroke first." shown, while the canvas has a
    // pointer interaction in progress; the caller then returns without changing anything.
    bool refuseWhileStroking(const QString& refusal);
    // Replaces how the guard asks whether an interaction is in progress (the canvas widget
    // by default); tests drive it. An empty probe restores the default.
    void setInteractionProbe(std::function<bool()> probe);

    // --- Documents and tabs
    int addDocument(std::shared_ptr<Document> doc, const QString& title, bool activate = true);
    void refreshForCurrentDocument(int index);
    bool closeDocumentAt(int index, bool ask);
    bool confirmCloseUnsaved(int index);
    void updateStartScreen();
    void showGallery();
    // A blank painting of the default size, tile size and shape.
    static std::shared_ptr<Document> makeBlankDocument(int width = 1920, int height = 1080);
    // Opens one file into a new tab; false when it could not be opened. Opening files
    // arrives with the document readers, so nothing opens yet.
    bool openFile(const QString& path);
    // The canvas's view of a painting (made on first use, dropped when the tab closes).
    std::shared_ptr<CanvasDocument> canvasViewOf(const std::shared_ptr<Document>& doc);

    enum class UnsavedAnswer { Yes, Nope, Cancel };
    using UnsavedPrompt = std::function<UnsavedAnswer(const QString& title, const QString& text)>;
    // Replaces the "Unsaved Changes" box (tests answer it); empty restores the box.
    void setUnsavedPrompt(UnsavedPrompt prompt);

    // --- Titles
    void updateWindowTitle();
    void updateTabText(int index);
    void updateTabBarVisibility();

    // --- Menus
    struct MenuActions {
        QAction* newDocument = nullptr;
        QAction* open = nullptr;
        QAction* close = nullptr;
        QAction* closeAll = nullptr;
        QAction* gallery = nullptr;
        QAction* save = nullptr;
        QAction* saveAsNewTexture = nullptr;
        QAction* saveAs = nullptr;
        QAction* revert = nullptr;
        QAction* psdInspector = nullptr;
        QAction* exit = nullptr;
        QAction* undo = nullptr;
        QAction* redo = nullptr;
        QAction* cut = nullptr;
        QAction* copy = nullptr;
        QAction* paste = nullptr;
        QAction* freeTransform = nullptr;
        QAction* transformAgain = nullptr;
        QAction* transformAgainCopy = nullptr;
        QAction* fadeStroke = nullptr;
        QAction* warp = nullptr;
        QAction* preferences = nullptr;
        QAction* unlockRestrictions = nullptr;
        QMenu* transformMenu = nullptr;
        QMenu* recentMenu = nullptr;
    };
    const MenuActions& menuActions() const { return actions_; }
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* editMenu() const { return editMenu_; }
    // Actions whose commands are not in this build yet: they stay disabled.
    bool isPendingCommand(const QAction* action) const;
    QAction* addDocumentAction(QAction* action);
    const std::vector<QAction*>& documentActions() const { return documentActions_; }
    // Disables the document actions and the Edit menu (Preferences excepted) while locked.
    void setDocumentActionLock(bool locked);
    void refreshFileMenu();
    // "PSD &Inspector..." applies: a current document shown, whose path ends in .psd or .psb.
    bool psdInspectorApplies() const;
    void promoteMenuShortcutsToWindow();

    // --- Refreshing after document changes
    void refreshLayerUi();
    void refreshWholeCanvas();
    void refreshAfterCanvasChange(int oldWidth, int oldHeight, int newWidth, int newHeight, bool resampled);
    // Every cached tile of the canvas renderer is dropped and the canvas repaints.
    void invalidateCanvasCaches();
    using ProgressReporter = std::function<bool(int done, int total)>;
    bool runWithProgress(const QString& title, const QString& label,
                         const std::function<bool(const ProgressReporter&)>& task);

    // --- Settings
    void connectSettingsSignals();
    void applyHistorySettings();
    void applyTilePagingSettings();

    UndoController& undoController() { return *undo_; }

public slots:
    void onNewDocument();
    void onOpen();
    void onSave();
    void onSaveAs();
    void onRevert();
    void onUndo();
    void onRedo();
    void onStrokeCompleted();
    void onFpsUpdate();
    void refreshTabDecorations();
    void onCloseAll();
    void onTabCurrentChanged(int index);
    void onTabBarClicked(int index);
    void onTabCloseRequested(int index);
    void onTabMoved(int from, int to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void logBootStep(const QString& text);
    void createMenus();
    void createFileMenu();
    void createEditMenu();
    void createDockPanels();
    void createStatusBar();
    // An entry whose command arrives with a later part of the program: disabled until then.
    QAction* pendingCommand(QAction* action);
    void waitForAllSaveJobs();
    bool interactionActive() const;

    // Interface objects: Qt children of the window.
    CanvasWidget* canvas_ = nullptr;
    QStackedWidget* centralStack_ = nullptr;
    StartScreenPlaceholder* startScreen_ = nullptr;
    DocTabBar* tabBar_ = nullptr;
    QWidget* tabRow_ = nullptr;
    QWidget* tabRowLeft_ = nullptr;
    QWidget* tabRowRight_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    MenuActions actions_;
    std::vector<QAction*> documentActions_;
    std::vector<QPointer<QAction>> pendingCommands_;
    QTimer* preloadTimer_ = nullptr;
    QTimer* fpsTimer_ = nullptr;
    QTimer* backupTimer_ = nullptr;
    QTimer* challengeTimer_ = nullptr;
    QTimer* paintClock_ = nullptr;

    QElapsedTimer bootClock_;
    QStringList bootSteps_;
    QElapsedTimer idleClock_;
    QElapsedTimer fpsClock_;
    int frameCount_ = 0;
    bool backupPending_ = false;

    // Open documents, the current one and what the window keeps beside each.
    DocumentList documents_;
    std::shared_ptr<Document> current_;
    std::unordered_map<const Document*, std::shared_ptr<CanvasDocument>> canvasViews_;
    // The view each document had when the user left it.
    std::unordered_map<const Document*, ViewState> viewStates_;
    bool galleryOverDocuments_ = false;
    bool suppressTabSignals_ = false;
    UnsavedPrompt unsavedPrompt_;
    std::function<bool()> interactionProbe_;

    // Undo and redo: the controller reaches the window through its adapter.
    std::unique_ptr<MainWindowUndo> undoWindow_;
    std::unique_ptr<UndoController> undo_;
};

} // namespace vesk
