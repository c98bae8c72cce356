/*
 * Keeps named lists of slider lanes as text in the application's settings, one key for each set.
 * Saving and renaming follow the same chain: ask for a name, refuse separators, ask before
 * overwriting, and only then touch the store, so an early return leaves the settings as they were.
 * The functions that read, write, move and delete without a dialog check nothing, which leaves the
 * checks to their callers.
 */
#include "ui/overlays/lane_sets.h"

#include "ui/widgets/dialog_functions.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>

#include <algorithm>

namespace vesk {

namespace {

const QString kGroup = QStringLiteral("overlay/laneSets");

// QSettings can be neither copied nor moved. This works because the returned temporary is built
// directly in the caller, so it cannot become a named local that is returned.
QSettings openStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

QString keyOf(const QString& name) {
    // "Ink" becomes "overlay/laneSets/Ink".
    return kGroup + QLatin1Char('/') + name;
}

// Asks for a name; false when cancelled. The answer comes back trimmed.
bool askName(QWidget* parent, const QString& title, const QString& label, const QString& initial,
             QString& answer) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    dialog.adjustSize();
    ui::centreDialogOnParentWindow(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // An answer that is empty after trimming still counts as accepted, so callers test for it.
    answer = dialog.textValue().trimmed();
    return true;
}

bool askYesNo(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    // With No as the default, Enter pressed by habit neither overwrites nor deletes.
    box.setDefaultButton(QMessageBox::No);
    box.adjustSize();
    ui::centreDialogOnParentWindow(&box);
    return box.exec() == QMessageBox::Yes;
}

// The store takes both slashes as group separators: such a name would land in a subgroup that
// is never listed, so it could be neither renamed nor deleted.
bool refuseSeparators(QWidget* parent, const QString& title, const QString& name) {
    if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')))
        return false;
    QMessageBox box(QMessageBox::Warning, title,
                    QStringLiteral("A lane set name cannot contain \"/\" or \"\\\"."), QMessageBox::Ok,
                    parent);
    box.adjustSize();
    ui::centreDialogOnParentWindow(&box);
    box.exec();
    return true;
}

QString overwriteQuestion(const QString& name) {
    return QStringLiteral("A lane set named \"%1\" already exists. Overwrite it?").arg(name);
}

} // namespace

QStringList laneSetNames() {
    QSettings store = openStore();
    store.beginGroup(kGroup);
    QStringList names = store.childKeys();
    store.endGroup();
    // Names that differ only in case compare as equal here, so their order among themselves is not
    // fixed.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool laneSetExists(const QString& name) {
    return laneSetNames().contains(name, Qt::CaseSensitive);
}

QList<OverlaySlider::Attr> readLaneSet(const QString& name) {
    return parseOverlaySliderAttrs(openStore().value(keyOf(name)).toString());
}

void writeLaneSet(const OverlaySlider* slider, const QString& name) {
    openStore().setValue(keyOf(name), joinOverlaySliderAttrs(slider->laneAttrs()));
}

void saveLaneSetAs(OverlaySlider* slider) {
    const QString title = QStringLiteral("Save Lane Set");
    QString name;
    if (!askName(slider, title, QStringLiteral("Set name:"), QString(), name) || name.isEmpty())
        return;
    if (refuseSeparators(slider, title, name))
        return;
    if (laneSetExists(name) && !askYesNo(slider, title, overwriteQuestion(name)))
        return;
    writeLaneSet(slider, name);
}

void renameLaneSet(QWidget* parent, const QString& oldName) {
    const QString title = QStringLiteral("Rename Lane Set");
    QString name;
    // Accepting the old name unchanged ends here; further on, laneSetExists would find the set
    // itself and ask about overwriting it.
    if (!askName(parent, title, QStringLiteral("New name:"), oldName, name) || name.isEmpty() ||
        name == oldName)
        return;
    if (refuseSeparators(parent, title, name))
        return;
    if (laneSetExists(name) && !askYesNo(parent, title, overwriteQuestion(name)))
        return;
    moveLaneSetSettings(oldName, name);
}

void moveLaneSetSettings(const QString& oldName, const QString& newName) {
    QSettings store = openStore();
    const QVariant value = store.value(keyOf(oldName));
    // The old key goes before the new one is written. In a store that ignores case in keys,
    // renaming "Ink" to "ink" in the reverse order would remove the value just written.
    store.remove(keyOf(oldName));
    store.setValue(keyOf(newName), value);
}

void confirmDeleteLaneSet(QWidget* parent, const QString& name) {
    if (askYesNo(parent, QStringLiteral("Delete Lane Set"),
                 QStringLiteral("Delete the lane set \"%1\"?").arg(name)))
        deleteLaneSet(name);
}

void deleteLaneSet(const QString& name) {
    // The name must not be empty: the key would then be the group itself, and QSettings removes
    // everything below a key along with it.
    openStore().remove(keyOf(name));
}

} // namespace vesk
