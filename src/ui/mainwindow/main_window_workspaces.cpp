// Named arrangements of the docks, kept in the settings store: the Workspace submenu and the
// commands that apply, save and delete them. "Default" is the layout taken at start-up.
#include "ui/mainwindow/main_window.h"

#include "ui/overlays/overlay_toast.h"

#include <QInputDialog>
#include <QMenu>
#include <QSettings>

#include <algorithm>

namespace vesk {

namespace {

// QSettings finds its store by this pair, so changing either string would leave the saved
// workspaces behind.
const QString kOrganisation = QStringLiteral("Quorrin Studios");
const QString kApplication = QStringLiteral("Vesk Paint");
const QString kCurrentKey = QStringLiteral("ui/workspaceCurrent");
const QString kGroup = QStringLiteral("workspaces");
constexpr int kToastMs = 4500;

// For a workspace called Inking the key is "workspaces/Inking/dockState". The name is a group of
// its own, which is how workspaceNames finds it.
QString stateKey(const QString& name) {
    return kGroup + QLatin1Char('/') + name + QStringLiteral("/dockState");
}

// Names that differ only in case count as one, since QSettings itself ignores case on some
// platforms.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// An empty result, also given when nothing was ever stored, stands for the Default layout.
QString MainWindow::currentWorkspaceName() {
    const QSettings store(kOrganisation, kApplication);
    return store.value(kCurrentKey).toString();
}

void MainWindow::setCurrentWorkspaceName(const QString& name) {
    QSettings store(kOrganisation, kApplication);
    store.setValue(kCurrentKey, name);
}

QStringList MainWindow::workspaceNames() {
    QSettings store(kOrganisation, kApplication);
    store.beginGroup(kGroup);
    QStringList names = store.childGroups();
    store.endGroup();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

void MainWindow::showWorkspaceToast(const QString& text) {
    if (toast_)
        toast_->showMessage(text, kToastMs, QString());
}

// text goes in as the dialog's starting value and comes back changed only when the dialog is
// accepted. A hook, when set, answers in the dialog's place.
bool MainWindow::askForText(const QString& title, const QString& label, QString& text) {
    if (textInputHook_)
        return textInputHook_(title, label, text);
    bool ok = false;
    const QString answer = QInputDialog::getText(this, title, label, QLineEdit::Normal, text, &ok);
    if (ok)
        text = answer;
    return ok;
}

void MainWindow::rebuildWorkspaceMenu(QMenu* menu) {
    if (!menu)
        return;
    menu->clear();
    const QString current = currentWorkspaceName();
    QAction* standard = menu->addAction(QStringLiteral("&Default"));
    standard->setCheckable(true);
    standard->setChecked(current.isEmpty());
    connect(standard, &QAction::triggered, this, [this] { applyWorkspace(QString()); });
    const QStringList names = workspaceNames();
    for (const QString& name : names) {
        QAction* entry = menu->addAction(name);
        entry->setCheckable(true);
        entry->setChecked(!current.isEmpty() && sameName(name, current));
        // The name is captured by value, because the list it comes from ends with this method
        // while the action lives on.
        connect(entry, &QAction::triggered, this, [this, name] { applyWorkspace(name); });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("&New Workspace...")), &QAction::triggered, this,
            &MainWindow::saveWorkspace);
    if (names.isEmpty())
        return;
    QMenu* remove = menu->addMenu(QStringLiteral("Delete Workspace"));
    for (const QString& name : names)
        connect(remove->addAction(name), &QAction::triggered, this, [this, name] { deleteWorkspace(name); });
}

// An empty name means Default. For a stored workspace the current name changes only after the
// docks were restored, so a failure leaves the previous name ticked in the menu.
void MainWindow::applyWorkspace(const QString& name) {
    if (name.isEmpty()) {
        if (!standardDockState_.isEmpty()) {
            restoreStandardChrome();
            restoreState(standardDockState_, 0);
            // The standard state holds the navigator's place on the screen when it was taken;
            // the window may have moved or changed size since.
            placeFloatingNavigator();
        }
        setCurrentWorkspaceName(QString());
        showWorkspaceToast(QStringLiteral("Workspace: Default"));
        return;
    }
    QByteArray state;
    {
        // The state is read before anything on screen is touched, so an unknown name leaves the
        // present layout as it is.
        const QSettings store(kOrganisation, kApplication);
        state = store.value(stateKey(name)).toByteArray();
    }
    if (state.isEmpty()) {
        showWorkspaceToast(QStringLiteral("No such workspace: ") + name);
        return;
    }
    restoreStandardChrome();
    // The 0 is the state's version and must equal the one given to saveState, or Qt refuses the
    // state.
    if (!restoreState(state, 0)) {
        showWorkspaceToast(QStringLiteral("Could not apply workspace: ") + name);
        return;
    }
    setCurrentWorkspaceName(name);
    showWorkspaceToast(QStringLiteral("Workspace: ") + name);
}

void MainWindow::saveWorkspace() {
    const QString title = QStringLiteral("New Workspace");
    QString answer;
    if (!askForText(title, QStringLiteral("Workspace name:"), answer))
        return;
    QString name = answer.trimmed();
    if (name.isEmpty())
        return;
    // The comparison ignores case, so "default" is refused too.
    if (sameName(name, QStringLiteral("Default"))) {
        showMessageBox(
            QMessageBox::Warning, title,
            QStringLiteral("\"Default\" is reserved for the built-in layout.. pick another name."));
        return;
    }
    // A slash separates groups in a settings key: "a/b" would be stored below "a" and listed under
    // that name.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        showMessageBox(QMessageBox::Warning, title,
                       QStringLiteral("A workspace name cannot contain a slash."));
        return;
    }
    for (const QString& stored : workspaceNames()) {
        if (!sameName(stored, name))
            continue;
        const QMessageBox::StandardButton choice = showMessageBox(
            QMessageBox::Question, title,
            QStringLiteral("A workspace named \"%1\" already exists. Overwrite it?").arg(stored),
            QMessageBox::Yes | QMessageBox::No);
        if (choice != QMessageBox::Yes)
            return;
        // Overwriting keeps the stored spelling: typing "inking" when "Inking" exists replaces
        // that entry instead of adding a second one.
        name = stored;
        break;
    }
    // In a screen mode the docks on screen are the mode's; the painter's layout is the one
    // taken when the mode began.
    const QByteArray state = screenMode_ != 0 && !savedDockState_.isEmpty() ? savedDockState_ : saveState(0);
    {
        QSettings store(kOrganisation, kApplication);
        store.setValue(stateKey(name), state);
    }
    setCurrentWorkspaceName(name);
    showWorkspaceToast(QStringLiteral("Saved workspace: ") + name);
}

void MainWindow::deleteWorkspace(const QString& name) {
    const QMessageBox::StandardButton choice = showMessageBox(
        QMessageBox::Question, QStringLiteral("Delete Workspace"),
        QStringLiteral("Delete the workspace \"%1\"?").arg(name), QMessageBox::Yes | QMessageBox::No);
    if (choice != QMessageBox::Yes)
        return;
    {
        QSettings store(kOrganisation, kApplication);
        // Removing the group's key removes everything stored below it, the dock state included.
        store.remove(kGroup + QLatin1Char('/') + name);
    }
    // Deleting the workspace in use makes Default the current name, but the docks stay where they
    // are.
    if (sameName(currentWorkspaceName(), name))
        setCurrentWorkspaceName(QString());
    showWorkspaceToast(QStringLiteral("Deleted workspace: ") + name);
}

} // namespace vesk
