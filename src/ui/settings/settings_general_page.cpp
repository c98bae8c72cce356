// The General page: backups, auto-save and recovery copies, the save reminder, the recent
// list, the JPG quality, the folder for new paintings, sketchbook membership, and the log.
#include "settings/app_settings.h"
#include "platform/local_data_paths.h"
#include "ui/settings/preference_keys.h"
#include "ui/settings/settings_dialog.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Each control is given its value before it is connected, so building the page stores nothing.
QCheckBox* checkBox(const QString& text, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setChecked(checked);
    return box;
}

// The range goes in before the value because a new QSpinBox accepts 0 to 99 and trims what it is
// given: a stored interval of 110 minutes would turn into 99 if setValue ran first. A stored
// number outside lo..hi is shown as the nearest limit, and the setting itself stays as it was,
// since nothing is connected yet.
QSpinBox* spinBox(int lo, int hi, int value, const QString& suffix, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(lo, hi);
    spin->setSuffix(suffix);
    spin->setValue(value);
    return spin;
}

} // namespace

// Works in three stages whose order matters: the controls are created with their stored values,
// then connected to the settings, then the finished page goes to addScrollPage. The control
// pointers are kept in general_ because the Browse handlers and restoreGeneralControls reach the
// same widgets later.
void SettingsDialog::buildGeneralTab() {
    AppSettings& s = AppSettings::instance();
    // A reference, so the assignments below fill the dialog's own general_. With a copy, the later
    // handlers would find the pointers unset.
    GeneralPage& g = general_;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* backup = new QGroupBox(QStringLiteral("Backup"), page);
    auto* backupGrid = new QGridLayout(backup);
    g.autoBackupCheck = checkBox(QStringLiteral("Enable auto-backup"), s.autoBackupEnabled(), backup);
    backupGrid->addWidget(g.autoBackupCheck, 0, 0, 1, 2);
    auto* backupRow = new QHBoxLayout;
    backupRow->addWidget(new QLabel(QStringLiteral("Interval:"), backup));
    // The minimum of 1 keeps a zero interval from being entered here. By their tool tips,
    // auto-save, the recovery copies and the save reminder run at this interval too, so a change
    // to this range reaches further than the backups.
    g.backupIntervalSpin = spinBox(1, 120, s.backupIntervalMinutes(), QStringLiteral(" min"), backup);
    backupRow->addWidget(g.backupIntervalSpin);
    backupRow->addWidget(new QLabel(QStringLiteral("Max copies:"), backup));
    g.maxBackupCopiesSpin = spinBox(1, 50, s.maxBackupCopies(), QString(), backup);
    backupRow->addWidget(g.maxBackupCopiesSpin);
    backupRow->addWidget(new QLabel(QStringLiteral("Directory:"), backup));
    g.backupDirectoryEdit = new QLineEdit(s.backupDirectoryOverride(), backup);
    g.backupDirectoryEdit->setPlaceholderText(QStringLiteral("(alongside document)"));
    g.backupDirectoryEdit->setToolTip(
        QStringLiteral("Where backups are written. Each painting still gets its own\n\"<name>_backups\" "
                       "subfolder inside this one, so two paintings sharing\na name can't overwrite each "
                       "other\n\nLeave empty to keep the backups beside the painting itself (default)."));
    // The stretch of 1 gives the path field the width left over in the row; the spin boxes and
    // labels beside it keep their natural size.
    backupRow->addWidget(g.backupDirectoryEdit, 1);
    auto* backupBrowse = new QPushButton(QStringLiteral("Browse..."), backup);
    backupRow->addWidget(backupBrowse);
    backupGrid->addLayout(backupRow, 1, 0, 1, 2);
    layout->addWidget(backup);

    // Sits on the page itself, outside the Backup group, and nothing here ties its state to the
    // auto-backup box. The two can be switched on and off separately, which is why the tool tip
    // asks the painter to leave the backups on.
    g.autoSaveCheck =
        checkBox(QStringLiteral("Auto-save the main document (not just backups)"), s.autoSaveEnabled(), page);
    g.autoSaveCheck->setToolTip(QStringLiteral(
        "When enabled, the main .wip file is saved automatically at the backup interval.\nThis "
        "overwrites the file - the rolling backups above are how you get\nback to an earlier "
        "state, so leave those on!"));
    layout->addWidget(g.autoSaveCheck);
    g.unsavedRecoveryCheck =
        checkBox(QStringLiteral("Keep temporary copies of never-saved documents for crash recovery"),
                 s.unsavedRecoveryEnabled(), page);
    g.unsavedRecoveryCheck->setToolTip(QStringLiteral(
        "Never-saved documents are copied to a recovery folder at the backup\ninterval, so a "
        "crash before your first Save shouldn't lose everything.\nThe copy is removed once you "
        "save or close the document!"));
    layout->addWidget(g.unsavedRecoveryCheck);
    g.saveReminderCheck =
        checkBox(QStringLiteral("Remind me to save unsaved work"), s.saveReminderEnabled(), page);
    g.saveReminderCheck->setToolTip(
        QStringLiteral("Shows an annoying toast at the backup interval whenever there are unsaved changes."));
    layout->addWidget(g.saveReminderCheck);

    auto* files = new QGroupBox(QStringLiteral("Files"), page);
    auto* filesGrid = new QGridLayout(files);
    auto* countsRow = new QHBoxLayout;
    countsRow->addWidget(new QLabel(QStringLiteral("Recent files to remember:"), files));
    // Zero is a permitted choice here, unlike in the page's other spin boxes, which start at 1.
    // Code that uses the count has to cope with 0 as well as with 30.
    g.recentFilesSpin = spinBox(0, 30, s.recentFilesCount(), QString(), files);
    countsRow->addWidget(g.recentFilesSpin);
    countsRow->addWidget(new QLabel(QStringLiteral("Default JPG export quality:"), files));
    g.exportQualitySpin = spinBox(1, 100, s.defaultExportQuality(), QStringLiteral("%"), files);
    countsRow->addWidget(g.exportQualitySpin);
    countsRow->addStretch();
    filesGrid->addLayout(countsRow, 0, 0, 1, 2);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Save new paintings to:"), files));
    g.newPaintingsFolderEdit = new QLineEdit(s.defaultDocumentDirectory(), files);
    g.newPaintingsFolderEdit->setPlaceholderText(QStringLiteral("(last folder used)"));
    g.newPaintingsFolderEdit->setToolTip(
        QStringLiteral("Where Save and Open start for a painting that has never been saved.\nLeave empty to "
                       "follow whichever folder you last picked in a dialog.\nA painting that already has a "
                       "file will always show its own folder."));
    folderRow->addWidget(g.newPaintingsFolderEdit, 1);
    auto* folderBrowse = new QPushButton(QStringLiteral("Browse..."), files);
    folderRow->addWidget(folderBrowse);
    filesGrid->addLayout(folderRow, 1, 0, 1, 2);
    g.exclusivePagesCheck = checkBox(QStringLiteral("A painting can only be in one sketchbook"),
                                     s.sketchbookExclusivePages(), files);
    g.exclusivePagesCheck->setToolTip(QStringLiteral(
        "On (default): pages can only be in one sketchbook, like real pages.\nOff: place copies "
        "everywhere!  Bit messier but allows for things like\na 'best of' album or something "
        "without needing to duplicate files\n\nWarning: turning this ON resolves any paintings "
        "already in two places by\nkeeping the first sketchbook each one is in!  That can't be "
        "undone!"));
    filesGrid->addWidget(g.exclusivePagesCheck, 2, 0, 1, 2);
    layout->addWidget(files);

    // The stretch stands before the Diagnostics group, so spare height collects here and the log
    // button stays at the bottom of the page. Groups added after this line end up down there with
    // it.
    layout->addStretch();

    auto* diagnostics = new QGroupBox(QStringLiteral("Diagnostics"), page);
    auto* diagnosticsLayout = new QVBoxLayout(diagnostics);
    auto* logRow = new QHBoxLayout;
    auto* openLog = new QPushButton(QStringLiteral("Open log folder"), diagnostics);
    logRow->addWidget(openLog);
    auto* logNote =
        new QLabel(QStringLiteral("Send the log file from here when reporting a bug please!"), diagnostics);
    logNote->setStyleSheet(QStringLiteral("color: #999;"));
    logNote->setWordWrap(true);
    logRow->addWidget(logNote, 1);
    diagnosticsLayout->addLayout(logRow);
    layout->addWidget(diagnostics);

    // Straight to the setters: each change, each keystroke in a folder field, is stored at once.
    connect(g.autoBackupCheck, &QCheckBox::toggled, &s, &AppSettings::setAutoBackupEnabled);
    // A spin box reports while the number is being typed, not just when the field is left. Typing
    // 45 over the old interval calls the setter with 4 and then with 45, so the setter must accept
    // values that exist for a moment only.
    connect(g.backupIntervalSpin, &QSpinBox::valueChanged, &s, &AppSettings::setBackupIntervalMinutes);
    connect(g.maxBackupCopiesSpin, &QSpinBox::valueChanged, &s, &AppSettings::setMaxBackupCopies);
    // textChanged also fires when code changes the text, which textEdited does not. The Browse
    // button and restoreGeneralControls depend on this: they just set or clear the field, and this
    // connection does the storing.
    connect(g.backupDirectoryEdit, &QLineEdit::textChanged, &s, &AppSettings::setBackupDirectoryOverride);
    connect(backupBrowse, &QPushButton::clicked, this, &SettingsDialog::chooseBackupDirectory);
    connect(g.autoSaveCheck, &QCheckBox::toggled, &s, &AppSettings::setAutoSaveEnabled);
    connect(g.unsavedRecoveryCheck, &QCheckBox::toggled, &s, &AppSettings::setUnsavedRecoveryEnabled);
    connect(g.saveReminderCheck, &QCheckBox::toggled, &s, &AppSettings::setSaveReminderEnabled);
    connect(g.recentFilesSpin, &QSpinBox::valueChanged, &s, &AppSettings::setRecentFilesCount);
    connect(g.exportQualitySpin, &QSpinBox::valueChanged, &s, &AppSettings::setDefaultExportQuality);
    connect(g.newPaintingsFolderEdit, &QLineEdit::textChanged, &s, &AppSettings::setDefaultDocumentDirectory);
    connect(folderBrowse, &QPushButton::clicked, this, &SettingsDialog::chooseNewPaintingsFolder);
    connect(g.exclusivePagesCheck, &QCheckBox::toggled, &s, &AppSettings::setSketchbookExclusivePages);
    connect(openLog, &QPushButton::clicked, this, &SettingsDialog::openLogFolder);

    addScrollPage(page, QStringLiteral("General"));
}

// Stores nothing itself. An empty result from askFolder leaves the field as it was, so backing out
// can't wipe a folder chosen earlier; any other result goes into the field, whose textChanged
// connection passes it to the setter.
void SettingsDialog::chooseBackupDirectory() {
    const QString folder = askFolder(QStringLiteral("Choose Backup Directory"));
    if (!folder.isEmpty())
        general_.backupDirectoryEdit->setText(folder);
}

// Works through the field in the same way as chooseBackupDirectory. Picking the folder that is
// already shown changes no text, so no signal fires and the setter isn't called.
void SettingsDialog::chooseNewPaintingsFolder() {
    const QString folder = askFolder(QStringLiteral("Choose Folder For New Paintings"));
    if (!folder.isEmpty())
        general_.newPaintingsFolderEdit->setText(folder);
}

// fromLocalFile turns the path into a file URL. Handing the bare path to QUrl would go wrong on
// Windows, where the "C:" of a drive path reads as a URL scheme.
void SettingsDialog::openLogFolder() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(logDirectory()));
}

// Puts the restored values into the controls with their signals live, so a control that really
// changes also calls its setter, and one that already shows the value stays silent. The pointers
// are used without a check, so buildGeneralTab must have run first.
void SettingsDialog::restoreGeneralControls() {
    const GeneralPage& g = general_;
    // Gives back an untyped value, and the conversion is picked at each use. Key, conversion and
    // control are matched by hand below, so a mix-up between two keys of the same type compiles
    // without complaint.
    const auto restored = [](const char* key) { return preferenceRestoreValue(key); };
    g.autoBackupCheck->setChecked(restored("general/autoBackupEnabled").toBool());
    g.backupIntervalSpin->setValue(restored("general/backupIntervalMinutes").toInt());
    g.maxBackupCopiesSpin->setValue(restored("general/maxBackupCopies").toInt());
    // Emptying the field brings the "(alongside document)" placeholder back. If there was text in
    // it, textChanged fires and the setter receives the empty string.
    g.backupDirectoryEdit->clear();
    g.autoSaveCheck->setChecked(restored("general/autoSaveEnabled").toBool());
    g.unsavedRecoveryCheck->setChecked(restored("general/unsavedRecoveryEnabled").toBool());
    g.saveReminderCheck->setChecked(restored("general/saveReminderEnabled").toBool());
    g.recentFilesSpin->setValue(restored("general/recentFilesCount").toInt());
    g.exportQualitySpin->setValue(restored("general/defaultExportQuality").toInt());
    // These two are stored by their handlers.
    g.newPaintingsFolderEdit->clear();
    // The key lies under "gallery/", not "general/" like the others. toggled fires on a real
    // change only, so a box that is already in the restored state doesn't call
    // setSketchbookExclusivePages again; the tool tip explains why switching it on has lasting
    // effects.
    g.exclusivePagesCheck->setChecked(restored("gallery/exclusivePages").toBool());
}

} // namespace vesk
