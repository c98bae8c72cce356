/*
 * Runs the frame around the preference pages: it takes a snapshot of the settings and shortcut
 * bindings, builds the tabs, and then handles closing and restoring. Pages write to AppSettings as
 * the user works, so accepting has nothing left to save, while reject has to undo by writing the
 * snapshot back. Restoring defaults goes the other way, first into the store by way of the
 * preference key table and then into each page's controls. The order in the constructor matters:
 * snapshot, tab widget, pages, stored tab, and only then the signal that records tab changes.
 * Questions to the user pass through the ask functions, which prefer an installed prompt over the
 * Qt dialog.
 */
#include "ui/settings/settings_dialog.h"

#include "settings/app_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/settings/preference_keys.h"
#include "ui/widgets/wheel_blocker.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

SettingsDialog::SettingsDialog(QWidget* parent, ShortcutRegistry* registry)
    : QDialog(parent), registry_(registry ? registry : &ShortcutRegistry::instance()) {
    setWindowTitle(QStringLiteral("Preferences"));
    // A small screen gets the whole dialog: both sizes shrink to its free area.
    QSize minimum(620, 570);
    QSize initial(700, 780);
    // Without a screen the fixed sizes stand. boundedTo takes the smaller value per dimension:
    // with 800 x 560 free, the minimum becomes 620 x 560 and the initial size 700 x 560.
    if (QScreen* s = screen()) {
        const QSize available = s->availableGeometry().size();
        minimum = minimum.boundedTo(available);
        initial = initial.boundedTo(available);
    }
    setMinimumSize(minimum);
    resize(initial);

    // Before any page reads a value, so the snapshot is the state the user opened.
    snapshotSettings();

    auto* layout = new QVBoxLayout(this);
    // Has to exist before the first build call, because addScrollPage adds each page to it.
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);

    // The tab order: General, Appearance, Input, Canvas, Performance, Timelapse, Shortcuts.
    buildGeneralTab();
    buildAppearanceTab();
    buildInputTab();
    buildCanvasTab();
    buildPerformanceTab();
    buildTimelapseTab();

    buildShortcutsTab();

    ui::installWheelBlocker(tabs_, this);

    AppSettings& settings = AppSettings::instance();
    const int last = settings.lastSettingsTab();
    // The stored index may not fit the tabs there are. With seven tabs 0 to 6 pass; anything else
    // leaves the first tab open.
    if (last >= 0 && last < tabs_->count())
        tabs_->setCurrentIndex(last);
    // Connected only now, so opening on the stored tab writes nothing.
    connect(tabs_, &QTabWidget::currentChanged, this,
            [](int index) { AppSettings::instance().setLastSettingsTab(index); });

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Goes to this class's reject, which reverts first; OK goes straight to QDialog::accept.
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    QPushButton* restore = buttons->button(QDialogButtonBox::RestoreDefaults);
    restore->setText(QStringLiteral("Restore All Preferences..."));
    restore->setToolTip(QStringLiteral("Resets every preference on every tab, not just this one."));
    // This button has the reset role, so it triggers neither accepted nor rejected and needs its
    // own connection. The dialog stays open after it.
    connect(restore, &QPushButton::clicked, this, &SettingsDialog::confirmRestoreAll);
}

SettingsDialog::~SettingsDialog() = default;

// The page needs its complete layout before this call, since its height is measured here.
// Ownership passes from the page to the scroll area and from there to the tab widget.
int SettingsDialog::addScrollPage(QWidget* page, const QString& title) {
    if (QLayout* l = page->layout()) {
        l->setSizeConstraint(QLayout::SetMinAndMaxSize);
        // The scroll area resizes the page to its viewport. This minimum stops it from squeezing
        // the page on a low window, so the vertical scroll bar appears instead.
        page->setMinimumHeight(l->sizeHint().height());
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling, a page's content has to fit the width of the dialog.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }QScrollArea > QWidget > "
                                         "QWidget { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    return tabs_->addTab(scroll, title);
}

// The flag is set before accept ends exec, so the caller finds it set. Closing this way skips
// reject and therefore the revert.
void SettingsDialog::restartNow() {
    restartRequested_ = true;
    accept();
}

void SettingsDialog::reject() {
    revertToSnapshot();
    QDialog::reject();
}

// A second call replaces the snapshot and so moves the state that Cancel returns to.
void SettingsDialog::snapshotSettings() {
    snapshot_ = takeSettingsSnapshot(AppSettings::instance(), *registry_);
}

// Restores the store and the registry first, then the editors that display them. The null checks
// let it run when the Shortcuts page's controls don't exist.
void SettingsDialog::revertToSnapshot() {
    AppSettings& settings = AppSettings::instance();
    writeBackSnapshotValues(settings, snapshot_);
    revertShortcutBindings(*registry_, snapshot_.bindings);
    if (shortcuts_.tree)
        refreshShortcutEditors();
    settings.setNumberKeyScope(snapshot_.numberKeyScope);
    if (numberKeyScopeCombo_) {
        // The setting is already written above, so the combo is only brought in line, without
        // running its handlers. The previous blocking state is put back in case a caller had
        // blocked it already.
        const bool wasBlocked = numberKeyScopeCombo_->blockSignals(true);
        numberKeyScopeCombo_->setCurrentIndex(snapshot_.numberKeyScope);
        numberKeyScopeCombo_->blockSignals(wasBlocked);
    }
}

// Only an explicit Yes restores. Cancel is the default button, so pressing Enter straight away
// changes nothing.
void SettingsDialog::confirmRestoreAll() {
    const QMessageBox::StandardButton answer = askMessage(
        QMessageBox::Warning, QStringLiteral("Restore all preferences?"),
        QStringLiteral("This resets every preference on EVERY tab to defaults - general, appearance, input, "
                       "canvas, performance and timelapse - not just the ones you're seeing on this tab.\n\n"
                       "Your brushes, shortcuts and documents are untouched by this"),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        restoreAllDefaults();
}

void SettingsDialog::restoreAllDefaults() {
    AppSettings& settings = AppSettings::instance();
    for (const PreferenceKey& p : preferenceKeyTable()) {
        // A Setter key goes through its settings row, a Direct key straight into the store. Keys
        // with another mode are not written in this loop; they are left to the page's control step
        // below.
        if (p.restoreBy == RestoreBy::Setter) {
            if (const SettingsKeyInfo* row = findSettingsKey(p.key))
                row->set(settings, p.restoreValue());
        } else if (p.restoreBy == RestoreBy::Direct) {
            // The same value the setter would store, under the name the getter reads.
            settings.settings.setValue(AppSettings::storeKey(p.key), p.restoreValue());
        }
    }
    // Then each page shows the restored values, in tab order.
    restoreGeneralControls();
    restoreAppearanceControls();
    restoreInputControls();
    restoreCanvasControls();
    restorePerformanceControls();
    restoreTimelapseControls();
    // The number key scope is set apart from the table loop, and its combo follows with signals
    // blocked, as in revertToSnapshot.
    const int topRowAndNumpad = 2; // "Both"
    settings.setNumberKeyScope(topRowAndNumpad);
    if (numberKeyScopeCombo_) {
        const bool wasBlocked = numberKeyScopeCombo_->blockSignals(true);
        numberKeyScopeCombo_->setCurrentIndex(topRowAndNumpad);
        numberKeyScopeCombo_->blockSignals(wasBlocked);
    }
}

// An empty function brings the Qt dialog back, since askFolder tests the prompt on each call. The
// colour and message prompts work the same way.
void SettingsDialog::setFolderPrompt(FolderPrompt prompt) {
    folderPrompt_ = std::move(prompt);
}

void SettingsDialog::setColourPrompt(ColourPrompt prompt) {
    colourPrompt_ = std::move(prompt);
}

void SettingsDialog::setMessagePrompt(MessagePrompt prompt) {
    messagePrompt_ = std::move(prompt);
}

QString SettingsDialog::askFolder(const QString& caption) {
    if (folderPrompt_)
        return folderPrompt_(caption);
    return QFileDialog::getExistingDirectory(this, caption, QString(), QFileDialog::ShowDirsOnly);
}

// Callers have to check isValid() on the result: both page choosers treat an invalid colour as
// "leave everything as it was".
QColor SettingsDialog::askColour(const QColor& initial, const QString& title) {
    if (colourPrompt_)
        return colourPrompt_(initial, title);
    return QColorDialog::getColor(initial, this, title);
}

QMessageBox::StandardButton SettingsDialog::askMessage(QMessageBox::Icon icon, const QString& title,
                                                       const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton) {
    if (messagePrompt_)
        return messagePrompt_(icon, title, text, buttons, defaultButton);
    QMessageBox box(icon, title, text, buttons, this);
    box.setDefaultButton(defaultButton);
    // exec returns an int, which for standard buttons is the StandardButton value itself, so the
    // cast is enough.
    return QMessageBox::StandardButton(box.exec());
}

} // namespace vesk
