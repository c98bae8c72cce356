// The stored window layout: the deferred start-up chain that gives the left dock column its
// first width, takes the standard dock state and restores what the last run stored, and the
// saving of the layout when the window closes.
#include "canvas/canvas_widget.h"
#include "ui/mainwindow/main_window.h"
#include "ui/widgets/dialog_functions.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace vesk {

namespace {

const char* const kGeometryKey = "ui/geometry";
const char* const kDockStateKey = "ui/dockState";
// The window's own place apart from its maximised state: a maximised geometry brought back
// as a normal one, or a frame estimated on restore, puts the window where it never was.
const char* const kNormalGeometryKey = "ui/normalGeometry";
const char* const kMaximisedKey = "ui/maximised";

// While pinned, the left column takes this width whatever the stored layout says.
constexpr int kPinnedWidth = 319;
constexpr int kWidgetSizeLimit = 16777215; // 2^24 - 1

// The one store the settings object uses, opened afresh so that every read sees what any
// other QSettings on the same names wrote.
const QString kOrganisation = QStringLiteral("Quorrin Studios");
const QString kApplication = QStringLiteral("Vesk Paint");

// The left column's docks by object name, with the minimum width each gets back after
// start-up; a dock that does not exist is left out.
std::vector<std::pair<QDockWidget*, int>> leftColumnDocks(const MainWindow& window) {
    static const std::pair<const char*, int> kTable[] = {
        {"BrushesDock", 243},  {"BrushSettingsDock", 200}, {"HistoryDock", 200},
        {"TexturesDock", 200}, {"StampsDock", 200},
    };
    std::vector<std::pair<QDockWidget*, int>> docks;
    for (const auto& [name, minimum] : kTable)
        if (auto* dock = window.findChild<QDockWidget*>(QLatin1String(name)))
            docks.emplace_back(dock, minimum);
    return docks;
}

} // namespace

bool MainWindow::hasStoredLayout() {
    QSettings store(kOrganisation, kApplication);
    if (store.value(QLatin1String(kGeometryKey)).toByteArray().isEmpty())
        return false;
    return !store.value(QLatin1String(kDockStateKey)).toByteArray().isEmpty();
}

void MainWindow::pinLeftDockWidths(bool hasStored) {
    const std::vector<std::pair<QDockWidget*, int>> docks = leftColumnDocks(*this);
    for (const auto& [dock, minimum] : docks) {
        Q_UNUSED(minimum);
        dock->setMinimumWidth(kPinnedWidth);
        dock->setMaximumWidth(kPinnedWidth);
    }
    // The docks take the pinned width in the layout pass that runs before this call.
    QTimer::singleShot(0, this, [this, docks, hasStored] { finishStartupLayout(docks, hasStored); });
}

void MainWindow::finishStartupLayout(const std::vector<std::pair<QDockWidget*, int>>& docks, bool hasStored) {
    // The standard layout holds the navigator where it floats in this window, clear of the
    // colour panel, not where it was made before the window had its size.
    placeFloatingNavigator();
    standardDockState_ = saveState(0);
    // Docks named in the list may have gone since the list was made.
    const std::vector<std::pair<QDockWidget*, int>> present = leftColumnDocks(*this);
    for (const auto& [dock, minimum] : docks) {
        const bool alive = std::any_of(present.begin(), present.end(),
                                       [dock = dock](const auto& p) { return p.first == dock; });
        if (!alive)
            continue;
        dock->setMinimumWidth(minimum);
        dock->setMaximumWidth(kWidgetSizeLimit);
    }
    if (hasStored)
        restoreStoredLayout();
    QTimer::singleShot(0, this, &MainWindow::runStartupDocumentFlow);
}

void MainWindow::showAtStoredPlace() {
    const QSettings store(kOrganisation, kApplication);
    const QRect normal = store.value(QLatin1String(kNormalGeometryKey)).toRect();
    if (hasStoredLayout() && normal.isValid()) {
        setGeometry(ui::fitRectInto(normal, ui::availableAreaFor(normal)));
        if (store.value(QLatin1String(kMaximisedKey)).toBool())
            showMaximized();
        else
            show();
        return;
    }
    // Without a window manager nothing maximises the window, so its normal size already fits
    // the screen it opens on.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        setGeometry(QRect(available.topLeft(), size().boundedTo(available.size())));
    }
    showMaximized();
}

// A pair Qt cannot apply leaves the standard layout in place.
void MainWindow::restoreStoredLayout() {
    const QSettings store(kOrganisation, kApplication);
    const QByteArray geometry = store.value(QLatin1String(kGeometryKey)).toByteArray();
    const QByteArray dockState = store.value(QLatin1String(kDockStateKey)).toByteArray();
    if (geometry.isEmpty() || dockState.isEmpty())
        return;
    // A layout stored before the normal place was kept apart has only Qt's own geometry.
    if (!store.value(QLatin1String(kNormalGeometryKey)).toRect().isValid())
        restoreGeometry(geometry);
    restoreState(dockState, 0);
    // The frame the window manager drew is known only now that the window is shown.
    if (!isMaximized() && !isFullScreen())
        ui::keepWindowOnScreen(this);
    // A window brought back at another place than it was stored with (a smaller screen, a
    // place kept apart) would leave the navigator where the old window was.
    if (QDockWidget* navigator = panels_.navigatorDock;
        navigator && navigator->isFloating() && !frameGeometry().contains(navigator->frameGeometry()))
        placeFloatingNavigator();
    else
        placedNavigatorPos_ = QPoint();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    keepNavigatorWithWindow();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    keepNavigatorWithWindow();
}

void MainWindow::keepNavigatorWithWindow() {
    // Only while it is where the program put it: a navigator the painter moved stays put, and
    // the screen modes keep the floating docks where they are.
    QDockWidget* navigator = panels_.navigatorDock;
    if (screenMode_ != 0 || !navigator || !navigator->isFloating() || placedNavigatorPos_.isNull() ||
        navigator->pos() != placedNavigatorPos_ || !startupLayoutSettled_)
        return;
    // The docks take their new widths in the layout pass that follows.
    QTimer::singleShot(0, this, [this] {
        if (QDockWidget* dock = panels_.navigatorDock; dock && dock->pos() == placedNavigatorPos_)
            placeFloatingNavigator();
    });
}

// A window flagged maximised that does not fill its screen was resized since (without a
// window manager the flag stays), so it is kept as the normal window it is.
std::pair<QRect, bool> MainWindow::normalPlace() const {
    QRect shown = geometry();
    bool maximised = isMaximized() || isFullScreen();
    if (screenMode_ == 2) {
        shown = savedNormalRect_;
        maximised = wasMaximised_;
    }
    const QRect area = ui::availableAreaFor(shown);
    const bool fills = shown.contains(area.adjusted(2, 2, -2, -2));
    if (maximised && fills) {
        const QRect normal = normalGeometry();
        return {normal.isValid() ? normal : shown, true};
    }
    return {shown, false};
}

void MainWindow::runStartupDocumentFlow() {
    // The start screen would hide the canvas whose first frame the command-line files wait for.
    if (startupFilesPending_) {
        startupLayoutSettled_ = true;
        return;
    }
    // The painting shown at start was fitted before the docks took their widths, and a resize
    // keeps the painting where it was on the window: fit it again to the view it has now,
    // once that size has reached the canvas. A painting that is loading keeps its loading
    // state on the canvas instead.
    QPointer<MainWindow> self(this);
    const Document* shown = current_.get();
    QTimer::singleShot(0, this, [self, shown] {
        if (!self)
            return;
        if (shown && self->current_.get() == shown && self->canvas_ && self->loading_.caption.isEmpty() &&
            self->viewStates_.find(shown) == self->viewStates_.end())
            self->canvas_->zoomToFit();
        self->startupLayoutSettled_ = true;
    });
    if (!recoverUnsavedDocuments())
        updateStartScreen();
}

void MainWindow::saveWindowLayout() {
    QByteArray geometry = saveGeometry();
    QByteArray dockState = saveState(0);
    // In a screen mode the layout on screen is the mode's; the user's own is the one saved
    // when mode 1 began.
    if (screenMode_ != 0 && !savedDockState_.isEmpty())
        dockState = savedDockState_;
    if (screenMode_ == 2 && !savedGeometry_.isEmpty())
        geometry = savedGeometry_;
    QSettings store(kOrganisation, kApplication);
    store.setValue(QLatin1String(kGeometryKey), geometry);
    store.setValue(QLatin1String(kDockStateKey), dockState);
    const auto [normal, maximised] = normalPlace();
    store.setValue(QLatin1String(kNormalGeometryKey), normal);
    store.setValue(QLatin1String(kMaximisedKey), maximised);
    store.sync();
}

void MainWindow::rememberHiddenFloatingDock(QDockWidget* dock) {
    if (dock)
        hiddenFloatingDocks_.emplace_back(dock);
}

void MainWindow::restoreFloatingDocks() {
    for (const QPointer<QDockWidget>& dock : hiddenFloatingDocks_)
        if (dock)
            dock->setVisible(true);
    hiddenFloatingDocks_.clear();
}

void MainWindow::setScreenModeLayout(int mode, const QByteArray& savedDockState,
                                     const QByteArray& savedGeometry) {
    screenMode_ = mode;
    savedDockState_ = savedDockState;
    savedGeometry_ = savedGeometry;
}

} // namespace vesk
