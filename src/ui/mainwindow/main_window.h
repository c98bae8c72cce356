#pragma once

#include "brush/brush_preset.h"
#include "canvas/tool_type.h"
#include "commands/filter_dialog_run.h"

#include "canvas/view_state.h"
#include "core/blend_mode.h"
#include "core/colour.h"
#include "core/core_types.h"
#include "core/quantise_settings.h"
#include "document/document_change.h"
#include "gallery/obscured_file_set.h"
#include "io/clipboard_image.h"
#include "io/recovery_copies.h"
#include "io/save_queue.h"
#include "io/wip_filter_entry.h"
#include "ui/mainwindow/action_lock_set.h"
#include "ui/mainwindow/document_list.h"
#include "ui/mainwindow/open_edit_settler.h"
#include "ui/mainwindow/sketchbook_page_context.h"
#include "ui/overlays/overlay_button_bar.h"
#include "ui/overlays/overlay_slider.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QAction;
class QDialog;
class QDockWidget;
class QKeyEvent;
class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;

namespace vesk {

class BrushPanel;
class CrosshairOverlay;
class CloneSourcePanel;
class LassoPresetPanel;
class BrushPopup;
class QuickBrushBar;
struct LassoPaintPreset;
class LassoSettingsPanel;
class LayerPanel;
class LayerFilterPanel;
class LayerPickPopup;
class LayerStack;
class SelectionStore;
struct HeatMap;
class NavigatorPanel;
class SelectionStorePanel;
class StampsPanel;
class TexturesPanel;
class ToolPanel;
class UndoHistoryPanel;
class HudColourPicker;
class ColourPanel;
class MixInspectorDialog;

class CanvasWidget;
class DocTabBar;
class Document;
class Filter;
enum class AdjustmentType : uint8_t;
class LayerFilterStacks;
class LayerCommands;
class LayerCommandHost;
class AdjustmentCommands;
class FadeDialog;
class FilterCommands;
class LastStrokeCommands;
class SelectionCommands;
enum class SelectionMode : uint8_t;
class MainWindowLayerHost;
enum class BlendMode : uint8_t;
class Layer;
class TiledCanvas;
struct Sketchbook;
struct PsdReadReport;
struct WipReadResult;
struct AdjustmentData;
struct BrushSettings;
struct FillData;
enum class FillKind : uint8_t;
struct LayerProperties;
struct TextSettings;
class TimelapseRecorder;
class RecordingIndicator;

class MainWindowUndo;
class NewCanvasForm;
class OverlayManager;
class OverlayModifierPanel;
class OverlayScreencast;
class OverlaySeamlessPanel;
class OverlayToast;
class OverlayBrushStrip;
class PaneRenderer;
class PagePreloader;
class RecoveryDialog;
class StartScreen;
class ToolOptionsPanel;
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
// reactions (main_window_settings.cpp), opening, saving and reverting files
// (main_window_files.cpp). Docks, clipboard and the other commands arrive as files of their
// own beside these.
//
// Everything runs on the GUI thread.
class MainWindow : public QMainWindow, public SaveQueueHost {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // --- What start-up and the tests read
    CanvasWidget* canvasWidget() const { return canvas_; }
    TimelapseRecorder* recorder() const { return recorder_; }
    // The Timelapse menu's status entry and the entries that follow the recorder's state,
    // refreshed from the recorder each time the menu opens; a null entry is left alone
    // (main_window_recording.cpp).
    void recordingStatusText(QAction* status, QAction* resume, QAction* exportEntry, QAction* framesFolder);
    // "Resume After Problem..": restarts the recorder and says whether it is capturing again.
    void resumeRecording();

    // --- The Timelapse menu and the recording pill (main_window_timelapse_menu.cpp)
    QMenu* timelapseMenu() const { return timelapseMenu_; }
    QAction* recordAction() const { return recordAction_; }
    RecordingIndicator* recordingIndicator() const { return recordingIndicator_; }
    // "&Record This Piece" toggled: recording of the current painting on or off, and said so.
    void onToggleRecording(bool enabled);
    // "&Export Timelapse Video...": the file asked for, the frames settled, the export started.
    void onSaveRecording();
    void onOpenFramesFolder();
    // "&Manage Recordings...": the recordings browser, modal; then the painting it asked for.
    void onBrowseRecordings();
    // The painting at path made current when it is open (the same file on disk, in tab order),
    // else its folder remembered and the file opened.
    void openRecordedPainting(const QString& path);
    // "Timelapse &Preferences...": the settings dialog on its Timelapse page.
    void onRecordingProperties();
    // Record entry, tab marks and the pill from the recorder's state, then the pill placed.
    void refreshRecordingIndicator();
    // The pill centred in the menu bar's free part, or hidden when there is no room.
    void placeRecordingIndicator();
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
    OverlayManager* overlayManager() const { return overlayManager_; }
    OverlayToast* toast() const { return toast_; }
    // The quick bar on the canvas; null without a brush panel.
    OverlayBrushStrip* brushStrip() const { return brushStrip_; }
    OverlaySeamlessPanel* seamlessPanel() const { return seamlessPanel_; }
    OverlayScreencast* screencast() const { return screencast_; }
    OverlayModifierPanel* modifierPanel() const { return modifierPanel_; }
    // View > Screencast Keys: the screencast panel shown or hidden (its layout is saved).
    void setScreencastShown(bool on);
    // The tiling panel follows the current document: its slider from the repeats' dim, shown
    // exactly while a document is open with wrap-around on.
    void syncWrapAroundState();
    // The overlays follow the tool: Lasso Paint for the lasso paint tool, else Brush.
    void updateOverlayMode(ToolType tool);

    // --- The user's sliders and button bars on the canvas (main_window_overlays.cpp)
    // Registered with the manager (a saved layout of the key wins over edge and along) and
    // connected; the id lists are left to the caller.
    OverlaySlider* createOverlaySlider(const QString& key, const QList<OverlaySlider::Attr>& lanes, int edge,
                                       float along);
    OverlayButtonBar* createOverlayButtonBar(const QString& key,
                                             const QList<OverlayButtonBar::Action>& actions, int edge,
                                             float along);
    // "slider%1" / "buttonBar%1" with the smallest number no panel of the list uses.
    QString nextOverlaySliderId() const;
    QString nextOverlayButtonBarId() const;
    // The panel leaves the manager (its saved group goes), is deleted later and the list is saved.
    void removeOverlaySlider(OverlaySlider* slider);
    void removeOverlayButtonBar(OverlayButtonBar* bar);
    // Every panel shown in that mode only; panels of both modes stay.
    void removeOverlaysOfMode(int mode);
    void saveOverlaySliderIds() const;
    void saveOverlayButtonBarIds() const;
    OverlaySlider* findOrCreateOverlaySlider(const QString& key, const QList<OverlaySlider::Attr>& lanes,
                                             int edge, float along, bool replace);
    // The glue handler of bars: the target gains the dropped bar's missing actions; the dropped
    // bar goes in every case.
    void mergeOverlayButtonBars(OverlayButtonBar* dropped, OverlayPanel* target);
    // A new panel at the canvas centre, saved at once.
    OverlaySlider* addOverlaySlider();
    OverlayButtonBar* addOverlayButtonBar();
    // A new free panel of one entry taken off source, with source's layout otherwise.
    OverlaySlider* detachOverlaySliderLane(OverlaySlider* source, OverlaySlider::Attr attr);
    OverlayButtonBar* detachOverlayButton(OverlayButtonBar* source, OverlayButtonBar::Action action);
    void runOverlayButtonAction(OverlayButtonBar::Action action);
    // The toggling buttons of every bar take their checked look from the canvas.
    void syncOverlayButtonStates();
    const std::vector<OverlaySlider*>& overlaySliders() const { return overlaySliders_; }
    const std::vector<OverlayButtonBar*>& overlayButtonBars() const { return overlayButtonBars_; }
    // The built-in sets of each tool mode; replace re-creates a default that exists.
    void seedBrushOverlays(bool replace);
    void seedLassoOverlays(bool replace);
    // The sliders shown in that mode only, in list order (bars and two-mode sliders left out).
    QStringList overlayIdsForMode(int mode) const;
    // Every slider takes the live brush, then the bars their checked looks.
    void syncOverlaySliders();
    void syncLassoSettingsToOverlays();
    void syncSliderColours(const Colour& colour);
    // A slider lane moved: the brush, the hue blend or the lasso paint bar takes the value.
    void onOverlaySliderValue(OverlaySlider::Attr attr, float value);
    // The hosted editor goes when its layer left the current document.
    void syncModifierPanel();
    void notifyModifierPanelDataChanged(Layer* changed);
    // A hosted editor pushed or changed a history entry.
    void onEditorHistoryChanged();
    // A mode's saved set, or its built-in layout for an empty name or "Default" in any case.
    void applyOverlaySet(int mode, const QString& name);
    // The dialogs behind the Overlay Sets entries.
    void saveOverlaySetAs(int mode);
    void deleteOverlaySet(int mode, const QString& name);
    // Window > Canvas Overlays, rebuilt from the live panels and sets each time it opens.
    void buildOverlayMenu(QMenu* menu);
    QMenu* overlayMenu() const { return overlayMenu_; }
    // Every panel back to its default and the built-in sets of both modes; saved sets stay.
    void resetOverlayLayout();
    // True, with "<refusal> - finish the stroke first." shown, while the canvas has a
    // pointer interaction in progress; the caller then returns without changing anything.
    bool refuseWhileStroking(const QString& refusal);
    // The opening of a command that changes the whole canvas: false with no document or while
    // a stroke is refused; otherwise the canvas's open edits are finished first and true.
    bool beginCanvasWideCommand(const QString& refusal);
    // Replaces how the guard asks whether an interaction is in progress (the canvas widget
    // by default); tests drive it. An empty probe restores the default.
    void setInteractionProbe(std::function<bool()> probe);
    // The window's one place that knows every open edit of the painting shown
    // (main_window_open_edits.cpp): every reader and switch of the painting asks it first.
    OpenEditSettler& openEdits() { return *openEdits_; }
    // Commits every open edit into its own layer and painting (the readers that must see the
    // painting as the painter does call it first).
    void settleOpenEdits() { openEdits_->settle(); }
    // Something is lifted or pending: the readers that must not interrupt the painter wait.
    bool openEditsPending() const { return openEdits_->anythingOpen(); }

    // --- Documents and tabs
    int addDocument(std::shared_ptr<Document> doc, const QString& title, bool activate = true);
    void refreshForCurrentDocument(int index);
    // False when the document stays open: the question was cancelled, or a save of it that
    // was still queued failed (the user has seen "Save Failed" and the painting is unsaved).
    bool closeDocumentAt(int index, bool ask);
    bool confirmCloseUnsaved(int index);
    // Closes the window for a restart; only when it did close (every question answered, no
    // save failed) are the open documents' file paths left for the relaunch. True when closed.
    bool restartApplication();
    void updateStartScreen();
    void showGallery();
    // A new current painting from a confirmed new-canvas form: its size, shape, background,
    // name, restrictions (with their palette and fill) and timelapse choice. Null does nothing.
    void createDocument(NewCanvasForm* form);
    // Files the current document as a new page of the book open in the start screen's gallery:
    // written at once beside the book's last page under the form's name (a free "name_N.wip"
    // when taken, never over an existing file), added after that page, opened as a page of the
    // book. Nothing without a document, a start screen or an open book; a failed write or a
    // refused page says so and leaves the painting open. Form may be null.
    void newSketchbookPage(NewCanvasForm* form);
    // Replaces running the New Canvas dialog (tests answer it): true confirms the form.
    // Empty restores the dialog.
    using NewCanvasPrompt = std::function<bool(NewCanvasForm& form)>;
    void setNewCanvasPrompt(NewCanvasPrompt prompt) { newCanvasPrompt_ = std::move(prompt); }
    // The timelapse choice of the last painting made from a form, for the recorder.
    bool recordNextDocument() const { return recordNextDocument_; }
    // A blank painting of the default size, tile size and shape.
    static std::shared_ptr<Document> makeBlankDocument(int width = 1920, int height = 1080);
    // The canvas's view of a painting (made on first use, dropped when the tab closes).
    std::shared_ptr<CanvasDocument> canvasViewOf(const std::shared_ptr<Document>& doc);

    enum class UnsavedAnswer { Yes, Nope, Cancel };
    using UnsavedPrompt = std::function<UnsavedAnswer(const QString& title, const QString& text)>;
    // Replaces the "Unsaved Changes" box (tests answer it); empty restores the box.
    void setUnsavedPrompt(UnsavedPrompt prompt);

    // --- Opening and saving files
    // Opens one file into a new current tab by its suffix (.psd/.psb, .wip, else an image);
    // false, after the one "Open Failed" box, when it could not be read. A path already open
    // in a tab (the same file on disk) only shows that tab and is not read again; a preloaded
    // copy of it is dropped. A .wip page the page preloader has read already is passed as
    // preloaded (taken from it) and the file is not read again; showOpening false leaves the
    // tab and the canvas to the caller while the file is read.
    bool openFile(const QString& path, WipReadResult* preloaded = nullptr, bool showOpening = true);
    // Makes the tab that holds path current (leaving the gallery); false when no tab holds it.
    bool showOpenFile(const QString& path);
    // The command-line documents, in order, once the window has drawn its first frame (or after
    // a second without one); a blank painting when none opens.
    void openStartupFiles(const QStringList& paths);
    // How long openStartupFiles waits for the first frame before it opens the files all the
    // same. A test that proves the wait sets it long: a loaded machine's software rasteriser can
    // take longer than the second over its first frame.
    void setFirstFrameWaitMs(int ms) { firstFrameWaitMs_ = ms; }
    // Shows the loading state of the painting at path: the page where it will appear (when its
    // size can be read without decoding it) with the file's name and a busy bar.
    void showLoadingPreviewFor(const QString& path);
    // While a file opens: its name in a tab of its own and in the window title at once, and
    // the canvas's loading state until the painting's first frame. endOpening takes the tab
    // and the title back (the opened document brings its own).
    struct OpeningShow {
        bool tab = false;
        int previousTab = -1;
        bool leftStartScreen = false;
    };
    // The loading state on the canvas: the page (empty rectangle: not known), the caption
    // ("Opening <name>") and the busy bar's phase, 0 to 1. Empty caption: none is shown.
    struct LoadingState {
        QPixmap page;
        QRectF pageRect;
        QString caption;
        float busyPhase = 0.0f;
    };
    const LoadingState& loadingState() const { return loading_; }
    OpeningShow beginOpening(const QString& path);
    void endOpening(const OpeningShow& show);
    // Decodes an image file on a worker thread; the loading state's bar moves meanwhile and
    // user input waits. A null image when it cannot be decoded.
    QImage readImageWhileShowingProgress(const QString& path);
    // Runs a file's read on a worker thread the same way (a picture's decoding, a PSD's
    // layers); what it throws is thrown again here.
    void readWhileShowingProgress(const std::function<void()>& read);
    // Called on the reading thread before it reads: a test holds the read there to watch the
    // loading state for as long as it needs, whatever the machine's speed.
    void setFileReadGate(std::function<void()> gate) { fileReadGate_ = std::move(gate); }
    // Draws the loading state once, over the workspace, as the canvas's loading preview.
    void drawLoadingState();
    // The folder file dialogs start in: the default document folder, the remembered one, the
    // pictures folder, the first that exists.
    QString lastDirectory() const;
    // Remembers the folder holding filePath for the next dialog.
    void rememberDirectory(const QString& filePath);
    // What Save As and the exports offer: the document's folder (or lastDirectory) joined with
    // its base name (or texture name, or display title); no extension.
    QString defaultSavePath() const;
    // The canvas's five view slots into the current document, and back.
    void storeViewState();
    void loadViewState();
    // Puts a path at the front of the recent lists once they exist.
    void addRecentFile(const QString& path);
    // Deletes the document's unsaved-recovery copy, when it has one, and forgets it.
    void discardRecoveryCopy(Document& document);
    // Background saving of native documents, one job at a time (see SaveQueue).
    void enqueueSave(std::shared_ptr<Document> document, const QString& path,
                     std::function<void()> onSnapshot, std::function<void(bool)> onDone);
    // Runs the save queue to its end: every queued save written and reported.
    void waitForAllSaveJobs();
    SaveQueue& saveQueue() { return *saveQueue_; }
    // The filter stacks of every open document's layers; null only before construction ends.
    LayerFilterStacks* layerFilterStacks() const { return filterStacks_.get(); }
    // The next auto-backup copies this document even when it is not modified: its own stroke,
    // save or postponed tick owes it a copy.
    bool backupPending(const Document* document) const;
    // ... the current document.
    bool backupPending() const { return backupPending(current_.get()); }

    // The message boxes and file dialogs of the file commands go through these two, so that
    // tests can answer them; an empty hook restores the real dialog.
    using MessageHook = std::function<QMessageBox::StandardButton(
        QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)>;
    void setMessageHook(MessageHook hook);
    QMessageBox::StandardButton
    showMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                   const QString& detail = QString());
    // The detail text of the last box shown (the box's "Show Details..." part).
    QString lastMessageDetail() const { return lastMessageDetail_; }
    // Frames the canvas has drawn since the window was built.
    int frameCount() const { return frameCount_; }
    enum class FileDialog { Open, Save };
    // The chosen path, empty when cancelled.
    using FileDialogHook = std::function<QString(FileDialog kind, const QString& caption,
                                                 const QString& start, const QString& filter)>;
    void setFileDialogHook(FileDialogHook hook);
    QString askForFile(FileDialog kind, const QString& caption, const QString& start, const QString& filter);

    // SaveQueueHost
    const WipFilterProvider* filterProviderFor(const Document& document) override;

    // After every finished background save: the page preloader waits for saves.
    void saveJobFinished() override;
    // The current painting's snapshot waits while one of its edits is open.
    bool snapshotMustWait(const Document& document) override;

    // --- Sketchbook pages and the page preloader (main_window_pages.cpp)
    // Points the preloader at the neighbours of the current page, the one the user is turning
    // towards first, and gives the canvas the documents read so far; clears both when the
    // current document is no page. Leaves everything alone while a background save runs.
    void configurePagePreload();
    PagePreloader* pagePreloader() const { return preloader_; }
    QTimer* preloadTimer() const { return preloadTimer_; }
    // The direction of the last page turn: -1 or +1 (+1 until the first turn).
    int lastPageStep() const { return lastPageStep_; }
    void setLastPageStep(int delta) { lastPageStep_ = delta < 0 ? -1 : 1; }
    // The page-opening flow files each page document here; null for a document that is no page.
    void setSketchbookPageContext(const std::shared_ptr<Document>& document, SketchbookPageContext context);
    const SketchbookPageContext* sketchbookPageContext(const Document* document) const;
    // A page of a book (page path, book id, book name, the book's pages, the page's index): in
    // the tab of that book when one is open (replacing its page, or only switching to it when
    // it already shows this page), else in a new tab.
    void requestSketchbookPage(const QString& path, const QString& bookId, const QString& bookName,
                               const QStringList& pages, int pageIndex);
    // The page in a new current tab, its thumbnail shown while the file is read.
    void openSketchbookPage(const QString& path, const QString& bookId, const QString& bookName,
                            const QStringList& pages, int pageIndex);
    // The page in place of the current document, which closes once the unsaved question for
    // it was answered; the new page takes the old one's tab position.
    void replaceSketchbookPage(const QString& path, const QString& bookId, const QString& bookName,
                               const QStringList& pages, int pageIndex);
    // Turns the current book tab delta pages through the pages its context keeps; nothing
    // when that page does not exist.
    void stepSketchbookPage(int delta);
    // False without a current book page or a page delta away; otherwise steps and true.
    bool tryStepSketchbookPage(int delta);
    // The cover of a book tab: the gallery over the documents, open on the tab's book.
    void showSketchbookInGallery(int tabIndex);
    // A blank page after the last page of a book, with that page's size, tiles, shape and
    // paper, written beside it and filed into the book; it is not opened. The gallery's
    // "New Page" card asks for it.
    void addPageFromGallery(const QString& bookId);
    // A blank page right after the current book page, with the current painting's canvas,
    // paper and challenge record, opened in the same tab. Nothing unless the current
    // document is a saved page of a book.
    void addPageToCurrentSketchbook();
    // The page's stored thumbnail on the canvas where the page will appear, drawn at once;
    // false (and nothing shown) without a thumbnail.
    bool showPagePlaceholder(const QString& path);
    // What the last page opening showed while its file was read.
    struct PageOpeningShow {
        bool placeholder = false;
        QRectF imageRect;
        QRectF frameRect;
        bool openingText = false; // "Opening <page>..." in the book's tab
    };
    const PageOpeningShow& lastPageOpening() const { return pageOpening_; }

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
    // While locked (no document, or the start screen over the documents) the document File
    // actions and the contents of Edit, Select, Layer, Image and Filter (Preferences excepted)
    // are disabled, with the four menu titles; unlocking gives back what it took.
    void setDocumentActionLock(bool locked);
    void refreshFileMenu();
    // "PSD &Inspector..." applies: a current document shown, whose path ends in .psd or .psb.
    bool psdInspectorApplies() const;
    void promoteMenuShortcutsToWindow();

    // --- Select, Layer, Image, Filter, View and Help menus and the canvas key reactions
    // (main_window_command_menus.cpp, main_window_view_menu.cpp, main_window_help_menu.cpp)
    struct CommandMenuActions {
        QMenu* selectMenu = nullptr;
        QMenu* layerMenu = nullptr;
        QMenu* imageMenu = nullptr;
        QMenu* adjustmentsMenu = nullptr;
        QMenu* filterMenu = nullptr;
        QMenu* viewMenu = nullptr;
        QMenu* helpMenu = nullptr;
        QAction* deselect = nullptr;
        QAction* inverse = nullptr;
        QAction* transformSelection = nullptr;
        QAction* hideSelectionEdges = nullptr;
        QAction* newLayer = nullptr;
        QAction* duplicateLayer = nullptr;
        QAction* extractStroke = nullptr;
        QAction* toggleLayerVisibility = nullptr;
        QAction* lockTransparency = nullptr;
        QAction* deleteLayer = nullptr;
        QAction* canvasSize = nullptr;
        QAction* imageSize = nullptr;
        QAction* flipCanvasHorizontal = nullptr;
        QAction* invert = nullptr;
        QAction* lastFilter = nullptr;
        QAction* lastFilterSettings = nullptr;
        QAction* liquify = nullptr;
        QAction* fitWindow = nullptr;
        QAction* actualPixels = nullptr;
        QAction* zoomIn = nullptr;
        QAction* zoomOut = nullptr;
        QAction* wrapAround = nullptr;
        QAction* mirrorView = nullptr;
        QAction* resetRotation = nullptr;
        QAction* screenMode = nullptr;
        QAction* greyscaleProof = nullptr;
        QAction* gigaCrosshair = nullptr;
        QAction* screencastKeys = nullptr;
        QAction* checkForUpdates = nullptr;
        QAction* mixInspector = nullptr;
        QAction* about = nullptr;
    };
    const CommandMenuActions& commandMenuActions() const { return commandActions_; }
    // An Image > Adjustments entry that runs runMenuAdjustment with its type; listed in
    // adjustmentEntries, which the quick-mask refresh walks.
    QAction* addAdjustmentAction(const QString& label, AdjustmentType type);
    using AdjustmentEntry = std::pair<QAction*, AdjustmentType>;
    const std::vector<AdjustmentEntry>& adjustmentEntries() const { return adjustmentEntries_; }
    void runMenuAdjustment(AdjustmentType type);
    // "&Transform Selection" applies: a current document with a selection.
    bool transformSelectionApplies() const;
    void refreshSelectMenu();
    // The Last Filter entries follow the filter that ran last: its name in the label, both
    // enabled; "&Last Filter" and both disabled before any ran.
    void updateLastFilterAction();
    // A finished filter run records its filter here (and the Last Filter entries follow).
    void setLastFilter(std::shared_ptr<const Filter> filter);
    const Filter* lastFilter() const { return lastFilter_.get(); }
    // View > Zoom In and Zoom Out: the active pane's zoom times or divided by 1.25.
    void zoomInStep();
    void zoomOutStep();
    // View > Wrap Around: the current document tiles across its edges (marks it modified).
    void setWrapAround(bool on);
    // The Wrap Around entry: enabled with a current document, checked from its flag.
    void syncWrapAroundAction();
    // The pen input setting: Windows Ink only (2) closes an open Wintab context, any other
    // mode opens one when the driver is loaded; the tablet read-out follows.
    void onPenInputModeChanged(int mode);
    // "Number keys: %1" in the status bar only, for 1500 ms.
    void onNumberKeyModeChanged(int mode);
    // A keyed layer opacity (0..1) as the layer panel's slider percent, 0..100.
    static int keyedOpacityPercent(float opacity);
    void onLayerOpacityKeyed(float opacity);
    // The remembered brush of each brush mode (0 brush, 1 eraser, 2 smudge), through the
    // brush panel; nothing without it.
    void selectInitialBrush();
    void selectEraserBrush();
    void selectSmudgeBrush();
    // The shortcut id that selects a brush mode: the eraser, the smudge, else the brush tool.
    static QString brushModeActionId(int mode);

private:
    void createSelectMenu();
    void createLayerMenu();
    void createImageMenu();
    void createFilterMenu();
    void createViewMenu();
    void connectCanvasKeyReactions();
    void createHelpMenu();
    void selectBrushForMode(int mode);
    // Enables an entry unless its command is not in this build yet.
    void setEnabledUnlessPending(QAction* action, bool enabled);
    CommandMenuActions commandActions_;
    std::vector<AdjustmentEntry> adjustmentEntries_;
    std::shared_ptr<const Filter> lastFilter_;

public:
    // --- Refreshing after document changes
    // The current painting's change notice folds into one refresh on the event loop; these
    // three run the same refresh at once, for their share and whatever is waiting.
    void refreshLayerUi();
    // Points the layer filter panel at the current document's active layer, or at nothing.
    void syncLayerFilterPanel();
    void refreshWholeCanvas();
    void refreshAfterCanvasChange(int oldWidth, int oldHeight, int newWidth, int newHeight, bool resampled);
    // The crop tool's kept rectangle, in canvas pixels: one "Crop" step (main_window_crop.cpp).
    void onCropRequested(int x, int y, int w, int h);
    // Every cached tile of the canvas renderer is dropped and the canvas repaints.
    void invalidateCanvasCaches();
    // Runs one invalidation on the first pane's renderer with the canvas's context current
    // (invalidations delete textures), then repaints.
    void withCanvasRenderer(const std::function<void(PaneRenderer&)>& invalidate);
    using ProgressReporter = std::function<bool(int done, int total)>;
    bool runWithProgress(const QString& title, const QString& label,
                         const std::function<bool(const ProgressReporter&)>& task);

    // --- Settings
    void connectSettingsSignals();
    void applyHistorySettings();
    void applyTilePagingSettings();

    UndoController& undoController() { return *undo_; }

    // --- Window lifetime, settings reactions and read-outs (main_window_lifetime.cpp,
    // main_window_layout.cpp, main_window_reactions.cpp, main_window_status.cpp,
    // main_window_settings.cpp)
    // A layout counts as stored only when "ui/geometry" and "ui/dockState" are both non-empty.
    static bool hasStoredLayout();
    // The deferred start-up chain; each link queues the next from the event loop.
    void pinLeftDockWidths(bool hasStored);
    void finishStartupLayout(const std::vector<std::pair<QDockWidget*, int>>& docks, bool hasStored);
    void restoreStoredLayout();
    // Shows the window at the normal place stored by the last run, fitted to the screen, and
    // maximised only if it was; the first run opens maximised on the primary screen.
    void showAtStoredPlace();
    // The normal (not maximised) geometry to store, and whether the window is maximised.
    std::pair<QRect, bool> normalPlace() const;
    // Writes "ui/geometry" and "ui/dockState"; in a screen mode, the layout from before it.
    void saveWindowLayout();
    // Shows the floating docks the start screen hid, and forgets them.
    void restoreFloatingDocks();
    // The start screen remembers here every floating dock it hides.
    void rememberHiddenFloatingDock(QDockWidget* dock);
    // The dock state taken before anything stored was applied; empty until the chain ran.
    const QByteArray& standardDockState() const { return standardDockState_; }
    // True once the deferred start-up layout (dock widths, the stored layout, the first
    // painting fitted to what is left of the window) has run; tests wait for it before they
    // paint at fixed places.
    bool startupLayoutSettled() const { return startupLayoutSettled_; }
    // Screen modes: 0 normal; 1 and 2 keep the dock state (and, in 2, the geometry) from
    // before mode 1 began, so that the stored layout is the user's own.
    int screenMode() const { return screenMode_; }
    void setScreenModeLayout(int mode, const QByteArray& savedDockState, const QByteArray& savedGeometry);
    // The brush library's keys: Delete alone or with Shift, F2 alone.
    static bool isPresetBrowserKey(const QKeyEvent* event);
    // Delete and F2 over the brush library go to it; true when the event was taken.
    bool filterBrushLibraryEvent(QObject* watched, QEvent* event);

    // The backup timer drives auto-backup, unsaved-painting recovery and the save reminder.
    static bool backupTimerWanted();
    void setBackupInterval(int minutes);
    static void logVsyncChange(bool on);
    QTimer* paintClock() const { return paintClock_; }

    // The status bar's read-outs.
    QLabel* positionLabel() const { return positionLabel_; }
    QLabel* pressureLabel() const { return pressureLabel_; }
    QLabel* challengeLabel() const { return challengeLabel_; }
    QLabel* fpsLabel() const { return fpsLabel_; }
    QLabel* toolLabel() const { return toolLabel_; }
    ToolOptionsPanel* toolOptionsPanel() const { return toolOptions_; }
    QLabel* paintTimeLabel() const { return paintTimeLabel_; }
    QLabel* canvasSizeLabel() const { return canvasSizeLabel_; }
    QLabel* tabletLabel() const { return tabletLabel_; }
    QLabel* zoomLabel() const { return zoomLabel_; }
    QLabel* versionLabel() const { return versionLabel_; }
    // "Time: ..." for a painting time in one of the two formats.
    static QString paintTimeText(uint64_t ms, int format);
    // "%1 x %2 px%3" with the round canvas's suffix.
    static QString canvasSizeText(int width, int height, CanvasShape shape);
    void refreshPaintTimeLabel();
    void updateCanvasSizeLabel();
    void onPaintClockTick();
    // Replaces how long the user has been idle (the idle clock by default, -1 while it has
    // not started); tests drive it. Empty restores the clock.
    void setIdleClockForTests(std::function<qint64()> elapsedMs) { idleElapsed_ = std::move(elapsedMs); }
    void restartIdleClock() { idleClock_.restart(); }
    // Makes a layer active from the canvas and names it in the status bar.
    void activateLayerFromCanvas(int index);

    // Reactions of the window to its canvas, panels and the application.
    void onPaneDocumentActivated(Document* doc);
    void onGalleryFileRenamed(const QString& oldPath, const QString& newPath);
    void onQuantiseSettingsChanged(const QuantiseSettings& settings);
    // Up while the per-document refresh loads a document's own settings into the panels, so
    // that their change signals do not mark the document modified.
    void setSettingsSyncGuard(bool up) { settingsSyncGuard_ = up; }
    void onApplicationStateChanged(Qt::ApplicationState state);
    void onTilingDimChanged(float amount);
    // Told each step a close passed after the unsaved questions, in order; tests record them.
    void setCloseStepObserver(std::function<void(const QString&)> observer) {
        closeStepObserver_ = std::move(observer);
    }

public slots:
    // Rewrites the "Tablet:" read-out and the process-wide pen-interface text (with why no
    // driver context is open); after the pen driver road opened or not, and after a switch.
    void updateTabletStatus();
    void onNewDocument();
    // Help > About: the About dialog, modal over the window.
    void onAbout();
    // Help > Developer > Colour Mixing Inspector...: one dialog, made on first use.
    void showMixInspector();
    MixInspectorDialog* mixInspector() const { return mixInspector_; }
    void onOpen();
    void onSave();
    void onSaveAs();
    void onRevert();
    // Opens the structure report of the current document's PSD or PSB file as a window of its
    // own, deleted when closed; nothing for any other document.
    void onPsdInspector();
    // File > "Painting Statistics...": the statistics dialog, modal, over the current painting
    // (none without one) with the libraries' record; returns when it closes.
    void onShowStats();
    // Exports the grey painting with its stroke heat as a JPEG.
    void onExportHeatmap();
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
    // Help > Check for Updates: a new update dialog, shown at once.
    void onCheckForUpdates();
    void runStartupDocumentFlow();
    void onOpenSettings();
    void onActiveLayerChanged(int index);
    void onCursorPosition(float x, float y, float pressure);
    void showPointerReadout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Asks about every unsaved painting, last to first, and finishes the queued saves; a
    // cancelled question or a failed save keeps the window open with everything in it.
    void closeEvent(QCloseEvent* event) override;
    // Files dropped on the window open like files chosen in the Open dialog.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The navigator the program placed over the canvas goes with the window.
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void logBootStep(const QString& text);
    void createPagePreloader();
    // The tab bar's page arrows and cover, and the Open Recent menu's sketchbook entries.
    void connectSketchbookPages();
    PageOpeningShow pageOpening_;
    // The silent update check, 3000 ms from now (main_window_update.cpp).
    void scheduleSilentUpdateCheck();
    void createMenus();
    void createFileMenu();
    void createEditMenu();
    void createDockPanels();
    // The panels' callbacks into the canvas, and the panel rows with no other home, with the
    // brush change statistics and the canvas's context menus (main_window_wiring.cpp).
    void installPanelCallbacks();
    void connectPanelRows();
    // The tool strip's brush button follows the canvas's eraser mode and the brush type.
    void connectBrushModeRows();
    void syncToolPanelBrushMode();
    // A brush preset was selected: its name is noted in the statistics, counted as a change
    // when `count` and the name differs from the last; an unknown uuid does nothing.
    void noteBrushChange(const QString& uuid, bool count);
    void showSelectionContextMenu(QPoint globalPos);
    // The panes' GPU copies of the texture at that index of the textures panel's library go.
    void dropTextureCopies(int index);
    void showTransformContextMenu(QPoint globalPos);
    // Over the canvas near its top right, clear of the docked columns; remembered as the
    // program's place, which the navigator keeps relative to the window until moved.
    void placeFloatingNavigator();
    void keepNavigatorWithWindow();
    // The tool options bar's requests to the canvas and the canvas's state back into the bar
    // (main_window_tool_options.cpp).
    void connectToolOptions();
    // The colour panel's signals and the canvas's colour signals both ways
    // (main_window_colour.cpp).
    void connectColourPanel();
    // The challenge palette strip in place of the colour pickers, or the pickers back.
    void applyPaletteRestriction();
    // The current document's colour reduction into the colour panel, first copied from the
    // settings for a document that has none yet; the document is not marked modified.
    void loadDocumentQuantise();
    // The bar's "Again" buttons follow the canvas's repeatable transform and the selection.
    void refreshTransformRepeatState();
    void createStatusBar();
    // An entry whose command arrives with a later part of the program: disabled until then.
    QAction* pendingCommand(QAction* action);
    bool interactionActive() const;
    // Save and Save As share these around the queued write.
    // rememberFolder stores the file's folder as "ui/lastDir" once the write succeeded.
    void queueWipSave(const std::shared_ptr<Document>& document, const QString& path,
                      bool rememberFolder = false);
    void countSaveStart(Document& document);
    void markSaved(Document& document, const QString& path);
    // The filter stacks of these layers are dropped (a document closed or replaced).
    void forgetFilterStacksOf(const Document& document);
    // A .wip, .psd or .psb file read into a new document with its layer filters; null (after
    // tidying what the read made) when it cannot be read, running out of memory included. The
    // PSD reader's account of the read goes to psdReport when one is passed.
    std::shared_ptr<Document> readLayeredFile(const QString& path, PsdReadReport* psdReport = nullptr);
    // A PSD file opened (or reverted) whole: what it holds that the painting does not show is
    // named in a notice and remembered for Save, which asks once before writing over the file.
    struct PsdFileNote {
        std::weak_ptr<Document> document;
        QString path;
        uint32_t unshown = 0; // PsdUnshownContent bits
        bool asked = false;
    };
    std::vector<PsdFileNote> psdNotes_;
    void notePsdContent(const std::shared_ptr<Document>& document, const QString& path,
                        const PsdReadReport& report);
    // False when the painter declines to write over a PSD whose content would be lost.
    bool confirmPsdOverwrite(const std::shared_ptr<Document>& document, const QString& path);
    // Finishes every queued save for a close; false when a save of one of `closing` failed,
    // which leaves that document modified again and the close must stop.
    bool drainSavesForClose(const std::vector<std::shared_ptr<Document>>& closing);

    // Interface objects: Qt children of the window.
    CanvasWidget* canvas_ = nullptr;
    // The options bar of the tool in hand; built here, placed above the tabs with the docks.
    ToolOptionsPanel* toolOptions_ = nullptr;
    TimelapseRecorder* recorder_ = nullptr; // Qt child, with the source it reads
    void createRecorder();
    void onRecordingProblem(const QString& message, bool fatal);
    void createTimelapseMenu();
    void createRecordingIndicator();
    // The settings dialog, on the Timelapse page when asked; a restart when it asks for one.
    void runSettingsDialog(bool timelapsePage);
    QMenu* timelapseMenu_ = nullptr;
    QAction* recordingStatusAction_ = nullptr;
    QAction* recordAction_ = nullptr;
    QAction* resumeRecordingAction_ = nullptr;
    QAction* exportRecordingAction_ = nullptr;
    QAction* framesFolderAction_ = nullptr;
    RecordingIndicator* recordingIndicator_ = nullptr; // Qt child of the menu bar
    QString lastMessageDetail_;
    QStackedWidget* centralStack_ = nullptr;
    StartScreen* startScreen_ = nullptr;
    OverlayManager* overlayManager_ = nullptr;
    OverlayToast* toast_ = nullptr;
    OverlayBrushStrip* brushStrip_ = nullptr;
    OverlaySeamlessPanel* seamlessPanel_ = nullptr;
    OverlayScreencast* screencast_ = nullptr;
    OverlayModifierPanel* modifierPanel_ = nullptr;
    void createFixedOverlays();
    // Creation order; the panels are children of the canvas.
    std::vector<OverlaySlider*> overlaySliders_;
    std::vector<OverlayButtonBar*> overlayButtonBars_;
    // At start-up: the user's panels come back from the stored id lists, then the lists and
    // every layout are written once.
    void restoreUserOverlays();
    // The brush, colour, lasso paint and mode signals that the overlays follow.
    void connectOverlaySyncing();
    QMenu* overlayMenu_ = nullptr;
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
    // The pointer read-outs of the status bar while a stroke paints (x, y, pressure).
    QTimer* pointerReadoutTimer_ = nullptr;
    QElapsedTimer pointerReadoutClock_; // since the read-outs were last written
    QString pendingFpsText_;            // the frame rate measured while a stroke painted
    bool paintTimePending_ = false;     // the painting time advanced while a stroke painted
    std::array<float, 3> pointerReadout_{};
    QTimer* backupTimer_ = nullptr;
    QTimer* challengeTimer_ = nullptr;
    // Both cleared together whenever another document becomes current or one is created.
    bool timeUpNoticeShown_ = false;
    bool challengeExportDone_ = false;
    bool recordNextDocument_ = false;
    NewCanvasPrompt newCanvasPrompt_;
    QTimer* paintClock_ = nullptr;

    QElapsedTimer bootClock_;
    QStringList bootSteps_;
    QElapsedTimer idleClock_;
    QElapsedTimer fpsClock_;
    int frameCount_ = 0;
    // Waiting for the first frame is bounded: without a GL context no frame ever comes.
    int firstFrameWaitMs_ = 1000;
    std::function<void()> fileReadGate_;
    // The documents owed a backup copy; a closed one drops out by itself.
    std::vector<std::weak_ptr<Document>> backupPending_;

    // Saving: the queue of background writes and the filter stacks written with them. The
    // queue is declared after the stacks so that it is drained while they still exist.
    std::unique_ptr<LayerFilterStacks> filterStacks_;
    WipFilterProvider filterProvider_;
    std::unique_ptr<SaveQueue> saveQueue_;
    MessageHook messageHook_;
    FileDialogHook fileDialogHook_;

    // Open documents, the current one and what the window keeps beside each.
    DocumentList documents_;
    std::shared_ptr<Document> current_;
    std::unordered_map<const Document*, std::shared_ptr<CanvasDocument>> canvasViews_;
    // The view each document had when the user left it.
    std::unordered_map<const Document*, ViewState> viewStates_;
    bool galleryOverDocuments_ = false;
    bool suppressTabSignals_ = false;
    // Sketchbook pages: the context of each page document (the weak pointer tells a closed
    // document from a new one at the same address) and the page preloader.
    struct PageContextSlot {
        std::weak_ptr<Document> document;
        SketchbookPageContext context;
    };
    std::unordered_map<const Document*, PageContextSlot> pageContexts_;
    PagePreloader* preloader_ = nullptr;
    int lastPageStep_ = 1;
    UnsavedPrompt unsavedPrompt_;
    std::function<bool()> interactionProbe_;

    // Undo and redo: the controller reaches the window through its adapter.
    std::unique_ptr<MainWindowUndo> undoWindow_;
    std::unique_ptr<UndoController> undo_;
    std::unique_ptr<OpenEditSettler> openEdits_;
    // Registers the kinds of open edit this window has with openEdits_.
    void setUpOpenEdits();

    // --- Auto-backup, auto-save and recovery copies (main_window_autosave.cpp,
    // main_window_recovery.cpp). One repeating timer drives them; every tick, completion and
    // file operation runs on the GUI thread, the copies themselves are written by the save queue.
public:
    QTimer* backupTimer() const { return backupTimer_; }
    // Null until a tick was first postponed.
    QTimer* backupRetryTimer() const { return backupRetryTimer_; }
    // The number of the last backup copy written; one counter for every document.
    int backupSlot() const { return backupSlot_; }
    // The backups folder of the current document; empty without one or without a file path.
    QString backupFolder() const;
    // ... of the given document.
    QString backupFolderOf(const Document& document) const;
    // Replaces the document's own file with the fresh backup copy (or, failing that, writes
    // it directly); true when the file was written. PSD and PSB files are never written over.
    bool autoSaveMainDocument(const std::shared_ptr<Document>& document, const QString& backupPath,
                              bool backupOk);
    // The "Unsaved changes" toast, unless autoSaved, when reminders are on and the current
    // document is modified.
    void showSaveReminder(bool autoSaved);
    // Replaces how a tick asks whether a liquify session is open (none until liquify exists).
    void setLiquifyProbe(std::function<bool()> probe) { liquifyProbe_ = std::move(probe); }
    // True while runWithProgress runs a document operation.
    bool longOperationRunning() const { return longOperations_ > 0; }

    // Recovery copies of never-saved paintings, each guarded by a lock this process holds.
    void maybeWriteUnsavedRecovery();
    QString recoveryFolder() const;
    void lockRecoveryCopy(Document* document, const QString& path);
    bool hasRecoveryLock(const Document* document) const;
    bool isRecoveryLockFree(const QString& path) const;
    QList<RecoveryEntry> listRecoverableCopies() const;
    // The start-up offer, made once per run (the start-up flow and the first files both ask);
    // true when at least one painting was reopened.
    bool recoverUnsavedDocuments();
    bool openRecoveryCopy(const QString& path, const QString& title);
    // Deletes copies orphaned for more than 7 days; copies other instances hold stay.
    void pruneRecoveryFolder();
    // Replaces running the Recovered Documents dialog (tests answer it): the hook gets the
    // built dialog in place of exec() and may press its buttons; empty restores exec().
    using RecoveryPrompt = std::function<void(RecoveryDialog& dialog)>;
    void setRecoveryPrompt(RecoveryPrompt prompt) { recoveryPrompt_ = std::move(prompt); }

public slots:
    // One backup tick.
    void performAutoBackup();

private:
    struct BackupJob;
    void startBackupTimer();
    bool tickMustWait() const;
    void onAutoBackupFinished(const BackupJob& job, bool ok);
    void setBackupPending(const std::shared_ptr<Document>& document, bool pending);
    // A tick copies a document with a file that is owed a copy, and the current one while it
    // is modified; never a painting that was only opened.
    bool backupDue(const std::shared_ptr<Document>& document) const;
    void queueBackupOf(const std::shared_ptr<Document>& document);

    QTimer* backupRetryTimer_ = nullptr;
    int backupSlot_ = 0;
    int longOperations_ = 0;
    LoadingState loading_;
    std::function<bool()> liquifyProbe_;
    RecoveryPrompt recoveryPrompt_;
    bool recoveryOffered_ = false;
    // Command-line files wait for the first frame; until they are read the start-up layout
    // chain leaves the canvas in front (the files' own step offers recovery and shows the
    // start screen if nothing opened).
    bool startupFilesPending_ = false;
    bool startupLayoutSettled_ = false;
    // Dropping a lock releases it and removes its file.
    std::unordered_map<const Document*, std::unique_ptr<QLockFile>> recoveryLocks_;
    // Window lifetime and read-outs.
    QByteArray standardDockState_;
    // Where placeFloatingNavigator last put the navigator (null before): a navigator still
    // there is the program's to keep over the canvas.
    QPoint placedNavigatorPos_;
    int screenMode_ = 0;
    QByteArray savedDockState_;
    QByteArray savedGeometry_;
    std::vector<QPointer<QDockWidget>> hiddenFloatingDocks_;
    std::function<qint64()> idleElapsed_;
    qint64 idleElapsedMs() const;
    bool settingsSyncGuard_ = false;
    std::function<void(const QString&)> closeStepObserver_;
    void noteCloseStep(const QString& step) {
        if (closeStepObserver_)
            closeStepObserver_(step);
    }
    float lastZoomShown_ = -1.0f;
    void onViewChangedForZoom();
    QLabel* positionLabel_ = nullptr;
    QLabel* pressureLabel_ = nullptr;
    QLabel* challengeLabel_ = nullptr;
    QLabel* fpsLabel_ = nullptr;
    QLabel* toolLabel_ = nullptr;
    QLabel* paintTimeLabel_ = nullptr;
    QLabel* canvasSizeLabel_ = nullptr;
    QLabel* tabletLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QLabel* versionLabel_ = nullptr;

    // --- Layer commands (main_window_layer_commands.cpp). The commands themselves are engine
    // code (LayerCommands) over the host the window implements; these slots only forward.
public:
    LayerCommands& layerCommands() { return *layerCommands_; }
    std::vector<int> layerCommandTargets() const;
    void pushLayerPropsStep(int layerIndex, const QString& label, const std::function<void()>& change);
    // The Layer menu as it opens: the transparency lock's check and the delete entry's text.
    void refreshLayerMenuState();
    // Pending opacity and hue-blending drags become their steps; before the current document
    // changes and before a document closes.
    void flushPendingLayerEdits();

public slots:
    void onAddLayer();
    void onRemoveLayer();
    void removeLayerAt(int index);
    void onDuplicateLayer();
    void duplicateLayerAt(int index);
    void onLayerMultiDuplicate(const std::vector<int>& blockTops, int belowLayer);
    void onGroupLayers();
    void onUngroupLayers();
    bool dissolveGroupAt(int headerIdx, const char* desc);
    void onMergeDown();
    void onMergeSelectedOrToBottom();
    void mergeSelectedLayers(const std::vector<int>& indices, const QString& desc);
    void onMergeAllToNewLayer();
    void onLayerMultiReorder(const std::vector<int>& blockTops, int belowLayer);
    void onLayerReverseOrder(const std::vector<int>& layerTops, int scopeHeader);
    void onLayerVisibilityChanged(int layerIndex, bool visible);
    void onToggleActiveLayerVisibility();
    void onLayerLockChanged(int layerIndex, bool locked);
    void onToggleLockTransparency(int layerIndex, bool alphaLocked);
    void onToggleActiveLayerAlphaLock();
    void onToggleClippingMask();
    void onRenameLayer(int layerIndex, const QString& newName);
    void onToggleGroupBlending(int layerIndex);
    void onToggleLayerMaskEnabled(int layerIndex);
    void onSetBlendMode(vesk::BlendMode mode);
    void onSelectLayerAbove();
    void onSelectLayerBelow();
    void onLayerOpacityChanged(float opacity);
    void onLayerHueBlendChanged(float amount);
    void flushPendingOpacityStep();
    void flushPendingHueBlendStep();
    void onFillForeground();
    void onFillBackground();
    void onFillForegroundPreserve();
    void onClearLayer();
    void clearActiveEditTarget();
    void onEraseLayer(int layerIndex);
    void onFlipLayer(int layerIndex, bool horizontal);

private:
    friend class MainWindowLayerHost;
    void createLayerCommands();
    // The layer panel's signals to the commands (main_window_layer_panel.cpp).
    void connectLayerPanel();
    // The layer filter dock below Layers, and its editors hosted in the modifier panel
    // (main_window_layer_filters.cpp).
    void createLayerFilterDock();
    void connectLayerFilterPanel();
    // Makes the layer active when the index names one: the panel's requests that then run a
    // command on the active layer.
    void makeLayerActive(int index);

    // --- The layer interface in step with the document (main_window_layer_ui.cpp).
public:
    // The navigator's picture, rendered at once: a point-sampled composite of the stack at
    // most 256 pixels on its long side, over the background.
    void updateNavigatorThumbnail(NavigatorPanel* navigator, const LayerStack& stack, bool round,
                                  const HeatMap& heat, Colour background);
    // Re-arms the 250 ms wait after which the navigator's picture is rendered.
    void requestNavigatorThumbnail();
    QTimer* navigatorThumbnailTimer() const { return navigatorThumbnailTimer_; }
    // The layer rows' thumbnails follow a change of pixels at their own low rate, after the
    // canvas has drawn it (main_window_document_changes.cpp).
    void requestLayerThumbnails();
    QTimer* layerThumbnailTimer() const { return layerThumbnailTimer_; }
    // Frees the steps the painting's newest step replaced once the canvas has drawn it.
    void releaseDroppedStepsAfterFrame();
    // The current painting as the thumbnail samples it; the brush preview's canvas background.
    QImage canvasSampleImage() const;
    // The stored-selections panel pointed at the current document's store.
    void syncSelectionStorePanel();
    void connectStoredSelections();
    void connectTextureDocuments();
    // Save, Save As and "Save as New Texture" told apart for a texture document.
    void updateTextureSaveActions();
    void finishStoredSelectionEdit();
    bool beginStoredSelectionLoad();
    void refreshSelectionStoreCanStore();
    // The right click of the move tool: the layers under the canvas point in a popup.
    void showLayerPickPopup(QPoint globalPos, int canvasX, int canvasY);
    // The painting thumbnail of at most 256 pixels on its long side, the navigator's picture.
    static QImage navigatorThumbnailImage(const LayerStack& stack, Colour background);

    // The picture revision of the current painting that the navigator shows (0 for none).
    uint64_t navigatorPictureRevision() const { return navigatorPictureRevision_; }

private:
    // --- One road from a document change to every view (main_window_document_changes.cpp)
    // Listens to the current painting only; a painting that is not shown (a background
    // save's, a preloaded page) is never listened to.
    void watchCurrentDocument();
    void onDocumentChanged(Document& document, DocumentChanges changes);
    void runQueuedDocumentChanges();
    // In this order: modifier panel, layer rows, history list, layer filter panel, navigator,
    // transform-again and stored selections; then the titles, the tab mark and the menus.
    void refreshDocumentViews(DocumentChanges changes);
    void refreshLayerViews(bool rowsChanged = true);
    void refreshHistoryList();
    void refreshTitles();
    std::weak_ptr<Document> watchedDocument_;
    int watchedListener_ = 0;
    DocumentChanges queuedDocumentChanges_;
    bool documentRefreshQueued_ = false;
    uint64_t navigatorPictureRevision_ = 0;

    // The history, navigator and canvas links of the docked panels.
    void connectHistoryAndNavigator();
    // The camera, zoom and rotation of the view on the navigator, while it shows.
    void syncNavigatorView();
    // The docked lists emptied when no document is left.
    void clearDocumentPanels();
    QTimer* navigatorThumbnailTimer_ = nullptr;
    QTimer* layerThumbnailTimer_ = nullptr;
    bool canvasDrewSinceThumbnailAsk_ = false; // a frame swapped since they were last asked for
    int layerThumbnailWaits_ = 0;
    QTimer* droppedStepsTimer_ = nullptr;
    std::weak_ptr<Document> droppedStepsDocument_; // whose dropped steps the timer frees
    QPointer<LayerPickPopup> layerPickPopup_;
    const SelectionStore* syncedSelectionStore_ = nullptr;
    uint64_t syncedSelectionRevision_ = 0;
    // Shared pointers: the host's type is complete only in its own source file.
    std::shared_ptr<MainWindowLayerHost> layerHost_;
    std::shared_ptr<LayerCommands> layerCommands_;
    // --- Undo appliers, action locks, mode chrome and tool switching (main_window_undo.cpp,
    // main_window_locks.cpp, main_window_chrome.cpp, main_window_tool_switch.cpp). GUI thread.
public:
    // The appliers of moved history entries: each finds its layer by identity in the current
    // document's stack and changes nothing at all (not the modified mark either) when there is
    // no current document, the layer is null or it has left the stack.
    void restoreLayerPropsStep(const std::shared_ptr<Layer>& layer, const LayerProperties& props);
    void restoreAdjustmentStep(const std::shared_ptr<Layer>& layer, const AdjustmentData& data,
                               BlendMode mode);
    void restoreTypeLayerStep(const std::shared_ptr<Layer>& layer, const TextSettings& text);
    void restoreFillStep(const std::shared_ptr<Layer>& layer, const FillData& fill);
    // An empty mask removes the layer's mask.
    void restoreLayerMaskStep(const std::shared_ptr<Layer>& layer, const std::shared_ptr<TiledCanvas>& mask,
                              bool editMask);
    // The undo history panel follows the document (or the quick-mask session); nothing until
    // the panel exists.
    void refreshHistoryPanel();
    void refreshLiquifyHistory();
    // The canvas entered (true) or left liquify: the liquify lock, the layer memory, the chrome.
    void refreshLiquifyHistoryPanel(bool active);
    // Opacity and visibility of each layer, bottom to top, taken when liquify began and given
    // back when it ends (unless the layer count changed meanwhile).
    struct LiquifyLayerState {
        float opacity = 1.0f;
        bool visible = true;
    };
    const std::vector<LiquifyLayerState>& liquifyLayerMemory() const { return liquifyLayerMemory_; }

    // The three action locks over the Edit, Select, Layer, Image and Filter menus.
    void setLiquifyLock(bool locked);
    void setQuickMaskLock(bool locked);
    const ActionLockSet& actionLocks() const { return actionLocks_; }
    // Enables or disables an entry through the locks: a held entry keeps the value for its
    // release. Entries whose commands are not in this build are never enabled.
    void setLockedActionEnabled(QAction* action, bool enabled);
    // The canvas's quick-mask report: chrome, lock, adjustments submenu, history panel.
    void onQuickMaskChanged(bool active);
    // Status bar and tab styles for liquify (first) or quick mask.
    void applyQuickMaskChrome();
    static QString standardTabStyle();
    void refreshAdjustmentsMenuForQuickMask();
    static bool quickMaskAdjustmentApplies(AdjustmentType type);
    void toggleGreyscaleProof();
    void updateTransformAgainActions();
    void showSelectionEdgesForTransform();
    void attachMultiTargets();
    // The challenge-mode state of the menu entries (the brush panel's share comes with it).
    void applyRestrictionsToBrushPanel();
    // Challenge mode (main_window_challenge.cpp): the status label from the current record,
    // the one time-up notice and the one automatic export per current document.
    QTimer* challengeTimer() const { return challengeTimer_; }
    bool timeUpNoticeShown() const { return timeUpNoticeShown_; }
    bool challengeExportDone() const { return challengeExportDone_; }
    void refreshChallengeStatus();
    void autoExportChallengeResult();
    // Edit > Unlock Restrictions...: the sum, then the editor, then the new record.
    void onUnlockRestrictions();

    // Tool switching and per-mode brush size.
    void onToolChanged(ToolType tool);
    // "Tool: ..." by tool; empty for a value outside the table (the label then keeps its text).
    static QString toolLabelText(ToolType tool);
    void onColourChanged(const Colour& colour);
    // The brush panel's settings become the canvas's live brush, with the stroke smoothing.
    void onBrushSettingsChanged();
    // The texture at that index of the brush panel's texture library becomes the brush's
    // pattern and turns the texture on; nothing for an index outside it or a texture without
    // pixels.
    void applyTextureToBrush(int index);
    // The links between the brush panel and the texture and tip-shape panels.
    void connectBrushLibraries();
    // The lasso settings dock in step with the option bar's lasso page, both listing the
    // library's textures.
    void connectLassoSettingsPanel();
    int brushMode() const { return brushMode_; }
    static QString brushSizeKey(int mode);
    void rememberBrushSize();
    void setBrushMode(int mode);
    // The remembered size applied to live settings (clamped to 1..3000, the minimum kept in
    // ratio, the brush's limits after); false, with settings untouched, when there is nothing
    // to do: no remembered size, no live size, or the two equal within 1e-5 relative.
    static bool applyRememberedBrushSize(BrushSettings& settings, float remembered);

    // The brush each mode (brush, eraser, smudge) had when the painter left it, unsaved edits
    // included, so returning to the mode brings it back as it was.
    struct BrushModeSlot {
        QString uuid;
        BrushPreset preset;
        bool modified = false;
        bool valid = false;
    };
    BrushModeSlot& brushModeSlot(int mode);
    // The current mode's slot takes the brush in hand, unsaved edits included.
    void storeBrushInToolPreset();
    bool restoringBrushMode() const { return restoringBrushMode_; }
    void setRestoringBrushMode(bool on) { restoringBrushMode_ = on; }
    // The preset browser's reactions, connected in their order from one place.
    void connectBrushPresetReactions();
    // Every receiver of a chosen preset, in turn: the quick brush bar, the brush type's memory,
    // the overlay sliders, the overlay brush strip, the brush change statistics and the tool
    // strip's brush button. `afterEach`, when set, runs after each of the six.
    void reactToPresetSelected(const QString& uuid, const std::function<void()>& afterEach = {});
    void onBrushPresetSelected(const QString& uuid);
    void switchToBrushForPreset();
    void applyPresetColours(const QString& uuid);
    // The canvas steps through the tool's presets (-1 or +1) and names the one reached.
    void stepToolPreset(int step);

    // Lasso paint presets (main_window_lasso_presets.cpp): the preset panel's libraries and
    // requests, saving the bar's settings as a preset, applying a chosen one, overwriting one.
    void connectLassoPresetPanel();
    void onSaveLassoPreset();
    void onLassoPresetChosen(LassoPaintPreset preset);
    // Nothing for an index outside the library.
    void overwriteLassoPreset(int index);
    // Replaces running the "Save Lasso Paint Preset" dialog (tests answer it): true accepts
    // the dialog as it stands. Empty restores the dialog.
    using SaveLassoPresetPrompt = std::function<bool(QDialog& dialog)>;
    void setSaveLassoPresetPrompt(SaveLassoPresetPrompt prompt) {
        saveLassoPresetPrompt_ = std::move(prompt);
    }

private:
    SaveLassoPresetPrompt saveLassoPresetPrompt_;
    void connectModeReactions();
    // Leaf actions of a menu, depth first; a submenu's own action is walked, not listed.
    static void collectMenuActions(QMenu* menu, std::vector<QAction*>& out, const QMenu* skip = nullptr);
    int liveLayerIndex(const Layer* layer) const;
    // The renderer of the first pane with the canvas's context current around `work`.
    void withMainRenderer(const std::function<void(PaneRenderer&)>& work);
    ActionLockSet actionLocks_;
    std::vector<LiquifyLayerState> liquifyLayerMemory_;
    int brushMode_ = 0;
    std::array<BrushModeSlot, 3> brushModeSlots_{};
    bool restoringBrushMode_ = false;
    bool transformRepeatable_ = false; // the canvas's last transformRepeatChanged report

    // --- View panes: Window > Arrange (main_window_panes.cpp). GUI thread.
public:
    // The canvas in two panes, side by side (vertical) or one above the other: the current
    // document and the next open one (the current one twice when it is alone).
    void arrangeTwoUp(bool vertical);
    void openCurrentInNewPane();
    void consolidateAllToTabs();
    // The document the second pane of a 2-up shows.
    std::shared_ptr<Document> twoUpPartner() const;

private:
    void createArrangeMenu();
    // --- Adjustment, filter, selection and last-stroke commands (main_window_adjust_commands.cpp).
    // Engine code over the layer commands' host; these slots forward, and the dialogs the
    // commands ask for are run here.
public:
    SelectionCommands& selectionCommands();
    LastStrokeCommands& lastStrokeCommands();
    AdjustmentCommands& adjustmentCommands();
    FilterCommands& filterCommands();
    // The adjustment editor on a layer, modal (mode 1 edits an adjustment layer, mode 0
    // edits a temporary one while the target shows the bake); "Add as Layer" shows only when
    // addAsLayer is given. True when accepted. The test hook, when set, answers instead.
    bool runAdjustmentDialog(Layer* layer, CanvasWidget* canvas, Document* document, QWidget* parent,
                             int mode, bool* addAsLayer);
    // The adjustment editor on the quick mask (quick mask on), modal; OK writes one step.
    void runQuickMaskAdjustDialog(AdjustmentType type);
    using AdjustmentDialogHook = std::function<bool(Layer* layer, int mode, bool* addAsLayer)>;
    void setAdjustmentDialogHook(AdjustmentDialogHook hook) { adjustmentDialogHook_ = std::move(hook); }
    // The filter dialog; as the adjustment editor, only the test hook answers for now.
    using FilterDialogHook = std::function<FilterDialogOutcome(FilterDialogRequest request)>;
    void setFilterDialogHook(FilterDialogHook hook) { filterDialogHook_ = std::move(hook); }
    FilterDialogOutcome runFilterDialogWindow(FilterDialogRequest request);
    // Replaces exec() of the Fade dialog (tests drive it): returns the dialog's result code.
    using FadeDialogHook = std::function<int(FadeDialog& dialog)>;
    void setFadeDialogHook(FadeDialogHook hook) { fadeDialogHook_ = std::move(hook); }
    bool runFadeDialog(const std::function<void(int percent)>& preview, int& percent);
    void runFilterDialog(std::unique_ptr<Filter> filter);

public slots:
    void onSelectAll();
    void onDeselect();
    void onSelectInverse();
    void applyStoredSelection(int index, vesk::SelectionMode mode);
    // The stored-selections dock's requests (main_window_stored_selections.cpp).
    void storeSelection(const QString& name);
    void updateStoredSelection(int index);
    void loadStoredSelection(int index, vesk::SelectionMode mode);
    void loadStoredSelectionAsSelection(int index, vesk::SelectionMode mode);
    void renameStoredSelection(int index, const QString& name);
    void deleteStoredSelection(int index);
    void onSelectLayerAlpha(int layerIndex, vesk::SelectionMode mode);
    void onSelectLayerMask(int layerIndex, vesk::SelectionMode mode);
    void onFadeLastStroke();
    void onExtractLastStroke();
    void onNewAdjustmentLayer(vesk::AdjustmentType type);
    void editActiveAdjustment();
    void onAdjustmentMenuItem(vesk::AdjustmentType type);
    void onLastFilterRedo();
    void onLastFilterWithSettings();
    // The colour panel's reduction added to the active layer as a limited-palette filter.
    void addQuantiseAsLayerFilter(const vesk::QuantiseSettings& settings);
    // A library texture painted as a document (main_window_textures.cpp).
    void openTextureAsDocument(const QImage& image, const QString& uuid, const QString& name, bool colour);
    // True when the texture was written back.
    bool saveTextureDocument();
    void onSaveAsNewTexture();
    void onCaptureTextureFromSelection(bool merged);

private:
    void createAdjustCommands();
    // The layer commands' host, made with them (defined beside it, where its type is whole).
    LayerCommandHost& layerCommandHost();
    std::shared_ptr<SelectionCommands> selectionCommands_;
    std::shared_ptr<LastStrokeCommands> lastStrokeCommands_;
    std::shared_ptr<AdjustmentCommands> adjustmentCommands_;
    std::shared_ptr<FilterCommands> filterCommands_;
    AdjustmentDialogHook adjustmentDialogHook_;
    FilterDialogHook filterDialogHook_;
    FadeDialogHook fadeDialogHook_;
    // --- Canvas cursors: the heads-up colour picker and the Giga Crosshair
    // (main_window_cursors.cpp).
public:
    CrosshairOverlay* crosshairOverlay() const { return crosshairOverlay_; }

private:
    // Made while the View menu is built: the crosshair overlay behind "&Giga Crosshair" and
    // the heads-up colour picker of the canvas's right click.
    void createCursorFeatures();
    void setGigaCrosshair(bool on);
    CrosshairOverlay* crosshairOverlay_ = nullptr;
    std::shared_ptr<HudColourPicker> hudColourPicker_;
    MixInspectorDialog* mixInspector_ = nullptr;
    // --- Recent files, exports, the clipboard and the canvas-wide commands (main_window_recent.cpp,
    // main_window_exports.cpp, main_window_clipboard.cpp, main_window_canvas_cmds.cpp). GUI thread.
public:
    struct RecentSketchbook {
        QString id;
        QString page;
    };
    static constexpr int kGalleryRecentLimit = 250;
    static constexpr int kRecentSketchbookLimit = 50;
    void loadRecentLists();
    void saveRecentLists();
    void addRecentSketchbookPage(const QString& bookId, const QString& pagePath);
    void rebuildRecentMenu();
    void updateRecentMenuIcons();
    // Most recent first.
    const QStringList& recentFiles() const { return recentFiles_; }
    const QStringList& galleryRecentFiles() const { return galleryRecentFiles_; }
    const std::vector<RecentSketchbook>& recentSketchbooks() const { return recentSketchbooks_; }
    ObscuredFileSet& recentIconCache() { return recentIcons_; }
    // The sketchbooks the gallery keeps: set by the start screen that owns their store; while
    // none is set the menu lists no sketchbook.
    using SketchbookLookup = std::function<const Sketchbook*(const QString& bookId)>;
    void setSketchbookLookup(SketchbookLookup lookup) { sketchbookLookup_ = std::move(lookup); }
    // Opens a page of a book (page path, book id, book name, pages, index) for a sketchbook
    // entry of the menu; set by the page-opening flow.
    using SketchbookPageRequest =
        std::function<void(const QString& page, const QString& bookId, const QString& bookName,
                           const QStringList& pages, int index)>;
    void setSketchbookPageRequest(SketchbookPageRequest request) {
        sketchbookPageRequest_ = std::move(request);
    }

    // The selected area (the whole canvas without a selection) as straight RGBA8888: the edit
    // target's pixels, or with `merged` every visible layer over transparent; null when there
    // is nothing to take.
    QImage selectedPixelsImage(bool merged) const;
    // Replaces reading the system clipboard (tests script it); empty restores the reader.
    using ClipboardReader = std::function<ClipboardImage()>;
    void setClipboardReader(ClipboardReader reader) { clipboardReader_ = std::move(reader); }
    void runExportPNG(bool transparentBackground);

public slots:
    void openRecentFile(const QString& path);
    void onExportPNG();
    void onExportPNGTransparent();
    void onExportJPG();
    void onExportLayersPNG();
    void onExportPSD();
    void onCopy();
    void onCopyMerged();
    void onCut();
    void onPaste();
    void onNewFromClipboard();
    void pasteIntoQuickMask(const QImage& image);
    void onFlipCanvasHorizontal();
    void onTransformAgain(bool copied);

private:
    // The chosen export path with its ending added, its folder remembered; empty when cancelled.
    QString askExportPath(const QString& caption, const QString& filter, const QStringList& endings);
    ClipboardImage readClipboard() const;
    // Where an image of this size lands without a selection: (0, 0) at the canvas size,
    // else centred on the visible part of the canvas.
    QPoint pastePosition(const QSize& image, bool useSelection) const;
    QStringList recentFiles_;
    QStringList galleryRecentFiles_;
    std::vector<RecentSketchbook> recentSketchbooks_;
    ObscuredFileSet recentIcons_;
    SketchbookLookup sketchbookLookup_;
    SketchbookPageRequest sketchbookPageRequest_;
    ClipboardReader clipboardReader_;
    // --- Layer properties, image and canvas size, fill layers (main_window_dialogs.cpp,
    // main_window_canvas_size.cpp). Modal dialogs on the GUI thread.
public:
    // Replaces exec() of the layer properties, size and fill dialogs (tests drive them): the
    // hook gets the built dialog and returns its result code. Empty restores exec().
    using DialogPrompt = std::function<int(QDialog& dialog)>;
    void setDialogPrompt(DialogPrompt prompt) { dialogPrompt_ = std::move(prompt); }
    // Inserts a fill layer with its step; null without a current document.
    std::shared_ptr<Layer> insertFillLayer(const FillData& fd);

public slots:
    void applyLayerProperties();
    void onResizeCanvas();
    void onResizeImage();
    void onNewFillLayer(vesk::FillKind kind);
    void editActiveFill();
    void showGradientFillPanel(int layerIndex);
    void onGradientPathFillLayer();
    void onRasteriseFill();

private:
    int runDialog(QDialog& dialog);
    DialogPrompt dialogPrompt_;

    // --- Docks around the canvas, the Window menu, workspaces and screen modes
    // (main_window_docks.cpp, main_window_workspaces.cpp, main_window_screen_modes.cpp). The
    // docks are the window's children, found by object name in stored layouts; a dock whose
    // panel is not in this build yet stays null. GUI thread.
public:
    struct DockPanels {
        QDockWidget* colourDock = nullptr;
        ColourPanel* colourPanel = nullptr;
        QDockWidget* layersDock = nullptr;
        LayerPanel* layerPanel = nullptr;
        QDockWidget* layerFiltersDock = nullptr;
        LayerFilterPanel* layerFilterPanel = nullptr;
        QDockWidget* cloneSourceDock = nullptr;
        CloneSourcePanel* cloneSourcePanel = nullptr;
        QDockWidget* selectionStorageDock = nullptr;
        SelectionStorePanel* selectionStorePanel = nullptr;
        QDockWidget* toolsDock = nullptr;
        ToolPanel* toolPanel = nullptr;
        // Hidden itself: it lends its preset browser and settings editor to the two stacks.
        BrushPanel* brushPanel = nullptr;
        // Page 0 the brush panel's, page 1 the lasso paint counterpart.
        QStackedWidget* brushesStack = nullptr;
        QDockWidget* brushesDock = nullptr;
        LassoPresetPanel* lassoPresetPanel = nullptr;
        QStackedWidget* brushSettingsStack = nullptr;
        QDockWidget* brushSettingsDock = nullptr;
        LassoSettingsPanel* lassoSettingsPanel = nullptr;
        QDockWidget* historyDock = nullptr;
        UndoHistoryPanel* historyPanel = nullptr;
        QDockWidget* texturesDock = nullptr;
        TexturesPanel* texturesPanel = nullptr;
        QDockWidget* stampsDock = nullptr;
        StampsPanel* stampsPanel = nullptr;
        QDockWidget* navigatorDock = nullptr;
        NavigatorPanel* navigatorPanel = nullptr;
        // Favourite and recent slots under the canvas, in the central column.
        QuickBrushBar* quickBrushBar = nullptr;
    };
    const DockPanels& dockPanels() const { return panels_; }
    QMenu* windowMenu() const { return windowMenu_; }
    QAction* quickBarAction() const { return quickBarAction_; }
    QAction* nextDocumentAction() const { return nextDocAction_; }
    QAction* previousDocumentAction() const { return prevDocAction_; }
    QAction* nextPageAction() const { return nextPageAction_; }
    QAction* previousPageAction() const { return prevPageAction_; }
    // The brush last used per brush type, as read at start-up.
    const QString& lastBrushUuid() const { return lastBrushUuid_; }
    const QString& lastEraserUuid() const { return lastEraserUuid_; }
    const QString& lastSmudgeUuid() const { return lastSmudgeUuid_; }
    // Next and Previous Document: with paging keys off a sketchbook page turns first; the tabs
    // cycle only with more than one document.
    void stepDocument(int delta);
    // Both page actions are live exactly while the paging keys are on.
    void updateSketchbookPageActions();
    // The start screen hides the visible floating docks and dims the docked ones; the canvas
    // gives both back.
    void hideFloatingDocks();
    void dimDockedPanels();
    void undimDockedPanels();
    size_t dimmedPanelCount() const { return dimmedPanels_.size(); }

    // Workspaces: named dock states in the settings store; the empty name is "Default".
    static QString currentWorkspaceName();
    static void setCurrentWorkspaceName(const QString& name);
    static QStringList workspaceNames();
    void applyWorkspace(const QString& name);
    void saveWorkspace();
    void deleteWorkspace(const QString& name);
    void rebuildWorkspaceMenu(QMenu* menu);
    // The one-line text prompts go through this hook (tests answer them): true with the answer
    // in text when accepted. An empty hook restores the dialog.
    using TextInputHook = std::function<bool(const QString& title, const QString& label, QString& text)>;
    void setTextInputHook(TextInputHook hook) { textInputHook_ = std::move(hook); }
    bool askForText(const QString& title, const QString& label, QString& text);

    // Screen modes: 0 normal, 1 docked panels hidden, 2 the bare canvas.
    void cycleScreenMode();
    void restoreStandardChrome();
    // The brush docks show their lasso paint pages while the lasso paint tool is in hand.
    void updateToolScopedDocks(ToolType tool);
    // The canvas's right click in brush-popup mode: the popup is made on first use and kept.
    void showBrushPopup(QPoint globalPos);
    BrushPopup* brushPopup() const { return brushPopup_; }

private:
    QDockWidget* addPanelDock(const QString& title, const QString& objectName, QWidget* content,
                              Qt::DockWidgetArea area);
    void createWindowMenu();
    // A floating dock wears the window's title bar; docked, it has the frame's own again.
    void followFloating(QDockWidget* dock);
    static QWidget* scrollingWhenShort(QWidget* panel);
    void showWorkspaceToast(const QString& text);
    DockPanels panels_;
    QMenu* windowMenu_ = nullptr;
    QAction* quickBarAction_ = nullptr;
    BrushPopup* brushPopup_ = nullptr;
    // The quick brush bar joins the central column and the panels' signals.
    void createQuickBrushBar();
    // The on-canvas quick bar, registered right after the toast, and its panel links.
    void createBrushStrip();
    QAction* nextDocAction_ = nullptr;
    QAction* prevDocAction_ = nullptr;
    QAction* nextPageAction_ = nullptr;
    QAction* prevPageAction_ = nullptr;
    QString lastEraserUuid_;
    QString lastSmudgeUuid_;
    QString lastBrushUuid_;
    std::vector<std::pair<QPointer<QDockWidget>, QPointer<QWidget>>> dimmedPanels_;
    TextInputHook textInputHook_;
    bool wasMaximised_ = false;
    QRect savedNormalRect_;
};

// Removes "overlay/" + key with everything under it from the application's store.
void removeOverlayPanelSettings(const QString& key);

// A tab's icon: the red brush mark of a recorded painting, the book of a sketchbook page, or
// the book with the mark as a badge; a null pixmap for neither.
QPixmap tabStatusIcon(bool isBook, bool recorded, int size, double devicePixelRatio);

} // namespace vesk
