// The Shortcuts page: every command of the shortcut registry by category, with a search by
// text or by key, one key editor and reset button per rebindable command, the clash question,
// "Reset All Shortcuts", the number-key scope and the preset row (settings_shortcut_presets.cpp).
// Every change goes through the registry at once, so the window follows while the dialog is open.
#include "settings/app_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/single_key_edit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Column 0 of each action row keeps the action's id under this role; filterShortcuts() reads it to
// get from a row to its binding.
constexpr int kIdRole = Qt::UserRole;

// Clears a flag on every way out of the scope that raised it.
class FlagGuard {
public:
    // The destructor writes false, not the value found here, so two guards on the same flag must
    // not nest: the inner one would lower it while the outer scope still runs.
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

// Shows a key without the editor's signals, so a key set by code doesn't arrive in
// confirmShortcutReassign() as if the user had entered it.
void setKeyQuietly(SingleKeyEdit* editor, const QKeySequence& key) {
    const bool wasBlocked = editor->blockSignals(true);
    editor->setKeySequence(key);
    editor->blockSignals(wasBlocked);
}

QString nativeText(const QKeySequence& key) {
    return key.toString(QKeySequence::NativeText);
}

} // namespace

// Builds the page from top to bottom and connects its widgets last. The tree must exist before
// populateShortcutTable(), and the preset combo before refreshShortcutPresetCombo(). With the
// connections made at the end, filling in the starting values neither filters the table nor writes
// a setting.
void SettingsDialog::buildShortcutsTab() {
    ShortcutsPage& p = shortcuts_;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* intro =
        new QLabel(QStringLiteral("Set or search for custom keybinds, or save/load presets."), page);
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color: #999;"));
    layout->addWidget(intro);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Search:"), page));
    p.searchEdit = new QLineEdit(page);
    p.searchEdit->setPlaceholderText(QStringLiteral("Filter shortcuts..."));
    p.searchEdit->setClearButtonEnabled(true);
    searchRow->addWidget(p.searchEdit, 1);
    searchRow->addWidget(new QLabel(QStringLiteral("or press key:"), page));
    p.keyLookupEdit = new SingleKeyEdit(page);
    p.keyLookupEdit->setMaximumWidth(120);
    p.keyLookupEdit->setNextKeyStartsNewEdit(true);
    p.keyLookupEdit->setToolTip(
        QStringLiteral("Press a key to find what it's bound to.\nA key without modifier shows every modifier "
                       "combination (eg O finds Ctrl+O, Alt+O, Shift+O if bound);\nInclude the modifiers for "
                       "an exact match."));
    searchRow->addWidget(p.keyLookupEdit);
    layout->addLayout(searchRow);

    p.tree = new QTreeWidget(page);
    p.tree->setColumnCount(3);
    p.tree->setHeaderLabels({QStringLiteral("Action"), QStringLiteral("Shortcut"), QString()});
    p.tree->setRootIsDecorated(true);
    p.tree->setAlternatingRowColors(true);
    QHeaderView* header = p.tree->header();
    // A stretched last section would widen the reset column past its 34 pixels. Only the Action
    // column can be dragged; the other two hold widgets and keep their width.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    p.tree->setColumnWidth(0, 240);
    p.tree->setColumnWidth(1, 190);
    p.tree->setColumnWidth(2, 34);
    layout->addWidget(p.tree, 1);
    populateShortcutTable();

    AppSettings& settings = AppSettings::instance();
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(QStringLiteral("Number keys captured from:"), page));
    numberKeyScopeCombo_ = new QComboBox(page);
    // The row index is itself the stored setting: 0 top row, 1 numpad, 2 both, 3 neither.
    // Reordering these texts would change the meaning of saved values.
    numberKeyScopeCombo_->addItems({QStringLiteral("Top row only"), QStringLiteral("Numpad only"),
                                    QStringLiteral("Both"), QStringLiteral("Neither")});
    numberKeyScopeCombo_->setCurrentIndex(settings.numberKeyScope());
    numberKeyScopeCombo_->setToolTip(QStringLiteral(
        "Which physical number keys drive the moded Opacity/Brushes/Camera actions above.  You "
        "may want to free a set to use those for other keybinds"));
    numberRow->addWidget(numberKeyScopeCombo_);
    numberRow->addStretch();
    layout->addLayout(numberRow);

    p.statusLabel = new QLabel(page);
    p.statusLabel->setWordWrap(true);
    p.statusLabel->setStyleSheet(QStringLiteral("color: #d08a3a;"));
    layout->addWidget(p.statusLabel);

    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel(QStringLiteral("Preset:"), page));
    p.presetCombo = new QComboBox(page);
    p.presetCombo->setMinimumWidth(180);
    presetRow->addWidget(p.presetCombo);
    // The lambda takes both pointers by value and adds each button to the row as it is made, so
    // the order of the calls is the order on screen.
    auto fixedButton = [page, presetRow](const QString& text) {
        auto* b = new QPushButton(text, page);
        b->setFixedWidth(65);
        presetRow->addWidget(b);
        return b;
    };
    p.loadButton = fixedButton(QStringLiteral("Load"));
    p.saveButton = fixedButton(QStringLiteral("Save As..."));
    p.deleteButton = fixedButton(QStringLiteral("Delete"));
    presetRow->addStretch();
    p.resetAllButton = new QPushButton(QStringLiteral("Reset All Shortcuts"), page);
    presetRow->addWidget(p.resetAllButton);
    layout->addLayout(presetRow);
    refreshShortcutPresetCombo();

    connect(p.searchEdit, &QLineEdit::textChanged, this, &SettingsDialog::filterShortcuts);
    // The key is stored in shortcutKeyFilter_ and the one filter runs again with the current
    // search text. Emptying the key field therefore brings the text search back into force.
    connect(p.keyLookupEdit, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& key) {
        shortcutKeyFilter_ = key;
        filterShortcuts(shortcuts_.searchEdit->text());
    });
    // The choice goes into the settings at once, not when the dialog closes. SettingsSnapshot
    // keeps the earlier scope.
    connect(numberKeyScopeCombo_, &QComboBox::currentIndexChanged, this,
            [](int index) { AppSettings::instance().setNumberKeyScope(index); });
    connect(p.loadButton, &QPushButton::clicked, this, &SettingsDialog::loadShortcutPreset);
    connect(p.saveButton, &QPushButton::clicked, this, &SettingsDialog::saveShortcutPreset);
    connect(p.deleteButton, &QPushButton::clicked, this, &SettingsDialog::deleteShortcutPreset);
    connect(p.resetAllButton, &QPushButton::clicked, this, &SettingsDialog::confirmResetAllShortcuts);

    tabs_->addTab(page, QStringLiteral("Shortcuts"));
}

// Makes one row per action in registry order and starts the id maps afresh; addShortcutEditorRow()
// fills them for rebindable actions. With categories File, Edit, File the table gets three
// category rows.
void SettingsDialog::populateShortcutTable() {
    ShortcutsPage& p = shortcuts_;
    p.editors.clear();
    p.items.clear();
    p.resetButtons.clear();
    QString category;
    QTreeWidgetItem* categoryRow = nullptr;
    const QColor grey(0x99, 0x99, 0x99);
    for (const ShortcutAction& a : registry_->actions()) {
        // A category that comes back after another opens a row of its own: the table keeps the
        // registry's order rather than regrouping it.
        if (!categoryRow || a.category != category) {
            category = a.category;
            // Created directly in the tree, because spanning and expanding take effect only on an
            // item that already belongs to a view.
            categoryRow = new QTreeWidgetItem(p.tree);
            categoryRow->setText(0, category);
            categoryRow->setFirstColumnSpanned(true);
            QFont bold = categoryRow->font(0);
            bold.setWeight(QFont::Bold);
            categoryRow->setFont(0, bold);
            categoryRow->setFlags(categoryRow->flags() & ~Qt::ItemIsSelectable);
            categoryRow->setExpanded(true);
        }
        auto* row = new QTreeWidgetItem(categoryRow);
        row->setText(0, a.label);
        row->setData(0, kIdRole, a.id);
        // Fixed actions show their keys as plain text and get no entry in the editor map. The text
        // search still finds them, but the key lookup passes them over.
        if (a.kind == ShortcutKind::Fixed) {
            row->setText(1, a.keysText);
            row->setFlags(row->flags() & ~Qt::ItemIsSelectable);
            row->setForeground(0, grey);
            row->setForeground(1, grey);
        } else {
            addShortcutEditorRow(row, a.id);
        }
    }
}

// Gives a rebindable row its key editor and reset button and enters them in the maps by id.
// setItemWidget() hands both widgets to the tree, which is why they are created without a parent;
// the maps only point at them and must not delete them.
void SettingsDialog::addShortcutEditorRow(QTreeWidgetItem* item, const QString& id) {
    ShortcutsPage& p = shortcuts_;
    const QKeySequence key = registry_->binding(id);
    auto* editor = new SingleKeyEdit(key);
    p.tree->setItemWidget(item, 1, editor);
    p.editors.insert(id, editor);
    p.items.insert(id, item);
    // The key is also written as item text beneath the editor, because the text search reads
    // column 1 and can't see into the widget. refreshShortcutEditors() keeps the two in step.
    item->setText(1, nativeText(key));
    // editingFinished comes once the entry is complete, so the clash question isn't raised for a
    // key still being entered. The id and the editor pointer are captured by value because they
    // are used long after this function returns.
    connect(editor, &QKeySequenceEdit::editingFinished, this,
            [this, id, editor] { confirmShortcutReassign(id, editor); });

    const ShortcutAction* action = registry_->findAction(id);
    auto* reset = new QToolButton;
    reset->setAutoRaise(true);
    reset->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    // If the id isn't found, an empty key stands in and the brackets in the tooltip stay empty.
    reset->setToolTip(QStringLiteral("Reset to default (") +
                      nativeText(action ? action->defaultKey : QKeySequence()) + QStringLiteral(")"));
    p.tree->setItemWidget(item, 2, reset);
    p.resetButtons.insert(id, reset);
    connect(reset, &QToolButton::clicked, this, [this, id] { resetShortcutToDefault(id); });
}

// Rereads every editor from the registry, not just the one that changed, since giving a key to one
// action can clear it from another. Call it after the registry has been changed; earlier it would
// put the old keys back on screen. The raised flag makes confirmShortcutReassign() return at once
// if an editor still reports during the refresh.
void SettingsDialog::refreshShortcutEditors() {
    FlagGuard populating(populatingShortcuts_);
    for (auto it = shortcuts_.editors.constBegin(); it != shortcuts_.editors.constEnd(); ++it) {
        const QKeySequence key = registry_->binding(it.key());
        setKeyQuietly(it.value(), key);
        if (QTreeWidgetItem* item = shortcuts_.items.value(it.key()))
            item->setText(1, nativeText(key));
    }
}

// Hides the rows that don't match, and each category left with no visible row. A key in the lookup
// field takes precedence: while it is set, the search text is ignored. Hidden rows keep their
// editors and bindings.
void SettingsDialog::filterShortcuts(const QString& text) {
    QTreeWidget* tree = shortcuts_.tree;
    const bool byKey = !shortcutKeyFilter_.isEmpty();
    // Only the first key of the sequence is compared. toCombined() packs the modifiers and the key
    // code into one int, with 0 standing for no key filter.
    const int wanted = byKey ? shortcutKeyFilter_[0].toCombined() : 0;
    // Modifier bits all sit at or above Shift; the key code and nothing else below it.
    const int modifierMask = ~(int(Qt::ShiftModifier) - 1);
    // True for a key pressed without modifiers, which is then looked up under every modifier
    // combination.
    const bool wantedBare = (wanted & modifierMask) == 0;
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem* categoryRow = tree->topLevelItem(c);
        bool any = false;
        for (int r = 0; r < categoryRow->childCount(); ++r) {
            QTreeWidgetItem* row = categoryRow->child(r);
            bool match = false;
            if (byKey) {
                const QString id = row->data(0, kIdRole).toString();
                // Only rebindable rows are in the editor map, so the binding is asked for those
                // alone.
                if (shortcuts_.editors.contains(id)) {
                    const QKeySequence bound = registry_->binding(id);
                    // An unbound action has count 0, and reading bound[0] would then run past the
                    // end. Bindings of several keys in a row are not matched either.
                    if (bound.count() == 1) {
                        const int b = bound[0].toCombined();
                        // Ctrl+O combines to 0x0400004F. A wanted bare O is 0x4F, and clearing the
                        // modifier bits of the binding leaves 0x4F, so the row matches. With
                        // Ctrl+Shift+O wanted, the whole values are compared and Ctrl+O fails.
                        match = wantedBare ? (b & ~modifierMask) == wanted : b == wanted;
                    }
                }
            } else {
                // Looks in the action's label and its key text, ignoring case. The category name
                // isn't searched, so typing one finds only rows whose own text contains it.
                match = text.isEmpty() || row->text(0).contains(text, Qt::CaseInsensitive) ||
                        row->text(1).contains(text, Qt::CaseInsensitive);
            }
            row->setHidden(!match);
            any = any || match;
        }
        categoryRow->setHidden(!any);
    }
}

// Carries a finished edit into the registry, asking first when the key is taken. Until
// setBinding() runs the registry still holds the old key, so declining only has to restore the
// editor.
void SettingsDialog::confirmShortcutReassign(const QString& id, SingleKeyEdit* editor) {
    // A question box runs its own event loop: a second editor finishing meanwhile is dropped.
    if (populatingShortcuts_ || committingShortcut_)
        return;
    // Raised only after the test above, which would otherwise turn away this very call. The guard
    // lowers it on each of the returns below.
    FlagGuard committing(committingShortcut_);
    const QKeySequence newKey = editor->keySequence();
    const QKeySequence oldKey = registry_->binding(id);
    // An editor can finish without a change, for instance when it is entered and left again; that
    // must not raise a question or touch the status line.
    if (newKey == oldKey)
        return;
    // An empty key means unbinding. It can't clash with anything, so it goes straight to the
    // registry.
    if (!newKey.isEmpty()) {
        const QList<ShortcutAction> clashes = registry_->conflictsFor(newKey, id);
        if (!clashes.isEmpty()) {
            QStringList labels;
            for (const ShortcutAction& a : clashes) {
                if (const ShortcutAction* found = registry_->findAction(a.id))
                    labels << found->label;
            }
            const QString keyText = nativeText(newKey);
            const QString joined = labels.join(QStringLiteral(", "));
            const QMessageBox::StandardButton answer = askMessage(
                QMessageBox::Question, QStringLiteral("Shortcut in use"),
                QStringLiteral("%1 is already assigned to %2.\n\nReassign it to this action? The other "
                               "binding will be cleared.")
                    .arg(keyText, joined),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer == QMessageBox::Yes) {
                registry_->setBinding(id, newKey);
                // All editors are refreshed because the actions named in the question lose their
                // key as well, and their rows must show it.
                refreshShortcutEditors();
                shortcuts_.statusLabel->setText(
                    QStringLiteral("Reassigned %1! - cleared it from %2.").arg(keyText, joined));
            } else {
                // Without this the editor would go on showing a key that the registry doesn't
                // hold.
                setKeyQuietly(editor, oldKey);
            }
            return;
        }
    }
    registry_->setBinding(id, newKey);
    refreshShortcutEditors();
    if (newKey.isEmpty()) {
        if (const ShortcutAction* a = registry_->findAction(id))
            shortcuts_.statusLabel->setText(QStringLiteral("Unbound ") + a->label + QStringLiteral("."));
    } else {
        // Clears the message of an earlier action, which would otherwise seem to describe this
        // change.
        shortcuts_.statusLabel->clear();
    }
}

// Stores the default directly, without the clash question of confirmShortcutReassign(). An unknown
// id changes no binding and leaves the status line alone.
void SettingsDialog::resetShortcutToDefault(const QString& id) {
    const ShortcutAction* a = registry_->findAction(id);
    if (a)
        registry_->setBinding(id, a->defaultKey);
    refreshShortcutEditors();
    if (a)
        shortcuts_.statusLabel->setText(QStringLiteral("Reset ") + a->label + QStringLiteral(" to default."));
}

void SettingsDialog::confirmResetAllShortcuts() {
    const QMessageBox::StandardButton answer = askMessage(
        QMessageBox::Warning, QStringLiteral("Reset all shortcuts?"),
        QStringLiteral(
            "Are you sure!? This will reset all keyboard shortcuts to default.\n\nMake sure you've "
            "backed up your shortcuts!"),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    // Any answer but Yes leaves the bindings as they are.
    if (answer != QMessageBox::Yes)
        return;
    // The reset has to come before the refresh, which copies the registry's keys into the editors.
    registry_->resetAllToDefaults();
    refreshShortcutEditors();
    shortcuts_.statusLabel->setText(QStringLiteral("All shortcuts reset to defaults."));
}

} // namespace vesk
