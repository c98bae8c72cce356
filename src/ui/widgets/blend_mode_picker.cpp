/*
 * Builds the two ways of choosing a blend mode: a sectioned combo box and a row of quick buttons.
 * populateBlendModeCombo walks the mode numbers in order and uses blendModeFamily to decide where
 * separators go, while the roles set on header rows tell BlendComboDelegate how to draw them. Mode
 * rows carry their number as user data, which selectComboItemByData searches for.
 */
#include "ui/widgets/blend_mode_picker.h"

#include "ui/widgets/blend_combo_delegate.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLayout>
#include <QPushButton>
#include <QStandardItemModel>

namespace vesk::ui {

namespace {

const QColor kPinnedHeaderText(190, 226, 236);
const QColor kPinnedHeaderBackground(38, 78, 92);
const QColor kPinnedRow(24, 44, 52);
const QColor kClassicHeaderText(105, 98, 70);
const QColor kClassicHeaderBackground(51, 45, 37);
const QColor kNormalRow(68, 62, 53);
const QColor kClassicRow(51, 45, 37);
const QColor kExtraHeaderText(200, 200, 200);
const QColor kExtraHeaderBackground(90, 70, 110);
const QColor kExtraRow(42, 37, 51);

// Modes from here on are tinted and headed as Extra; it must stay the first mode of a family, as
// the header is added only where the family changes.
constexpr int kFirstExtraMode = 21;

QColor rowBackground(int mode) {
    if (mode == 0)
        return kNormalRow;
    return mode < kFirstExtraMode ? kClassicRow : kExtraRow;
}

void addModeRow(QComboBox* combo, int mode, const QColor& background) {
    combo->addItem(QString::fromLatin1(blendModeName(mode)), mode);
    combo->setItemData(combo->count() - 1, background, Qt::BackgroundRole);
}

void addSeparator(QComboBox* combo) {
    combo->insertSeparator(combo->count());
}

} // namespace

int blendModeFamily(int mode) {
    // The first mode of each family, in order.
    static constexpr int starts[] = {0, 1, 5, 9, 15, 17, 21, 27, 32, 34, 38, 40};
    if (mode < 0 || mode > 40)
        return -1;
    int family = 0;
    // The last start not above mode wins, so starts must ascend: mode 23 passes 21 but not 27 and
    // gives family 6.
    for (int i = 0; i < int(std::size(starts)); ++i)
        if (mode >= starts[i])
            family = i;
    return family;
}

void addComboSectionHeader(QComboBox* combo, const QString& title, const QColor& textColour,
                           const QColor& backgroundColour) {
    combo->addItem(title, QVariant());
    const int row = combo->count() - 1;
    combo->setItemData(row, QVariant(), Qt::UserRole);
    // The alignment also marks the row: BlendComboDelegate::isHeader tests for this role.
    combo->setItemData(row, int(Qt::AlignCenter), Qt::TextAlignmentRole);
    combo->setItemData(row, backgroundColour, Qt::BackgroundRole);
    combo->setItemData(row, textColour, Qt::ForegroundRole);
    QFont font = combo->font();
    font.setBold(true);
    // A font sized in pixels reports -1 here and keeps its size.
    if (font.pointSizeF() > 1)
        font.setPointSizeF(font.pointSizeF() - 1);
    combo->setItemData(row, font, Qt::FontRole);
    // Disabling the item keeps the header from being chosen; it needs the standard item model that
    // a QComboBox has by default.
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
        if (QStandardItem* item = model->item(row))
            item->setEnabled(false);
}

void populateBlendModeCombo(QComboBox* combo, const QString& pinnedTitle, const QList<BlendMode>& pinnedModes,
                            std::optional<int> excludedFamily) {
    if (!combo)
        return;
    combo->setItemDelegate(new BlendComboDelegate(combo));

    if (!pinnedModes.isEmpty()) {
        if (!pinnedTitle.isEmpty())
            addComboSectionHeader(combo, pinnedTitle, kPinnedHeaderText, kPinnedHeaderBackground);
        for (BlendMode mode : pinnedModes)
            addModeRow(combo, int(mode), kPinnedRow);
        addSeparator(combo);
    }

    addComboSectionHeader(combo, QStringLiteral("Classic"), kClassicHeaderText, kClassicHeaderBackground);
    int previousFamily = -1;
    bool extraShown = false;
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        const int family = blendModeFamily(mode);
        // Pinned modes are not listed again, and a skipped mode leaves previousFamily alone, so a
        // wholly skipped family adds no separator.
        if (family < 0 || pinnedModes.contains(BlendMode(mode)) ||
            (excludedFamily && family == *excludedFamily))
            continue;
        if (previousFamily >= 0 && family != previousFamily) {
            addSeparator(combo);
            if (mode >= kFirstExtraMode && !extraShown) {
                addComboSectionHeader(combo, QStringLiteral("Extra"), kExtraHeaderText,
                                      kExtraHeaderBackground);
                addSeparator(combo);
                extraShown = true;
            }
        }
        addModeRow(combo, mode, rowBackground(mode));
        previousFamily = family;
    }
    combo->setMaxVisibleItems(50);
}

bool selectComboItemByData(QComboBox* combo, uint8_t mode) {
    if (!combo)
        return false;
    for (int row = 0; row < combo->count(); ++row) {
        const QVariant data = combo->itemData(row, Qt::UserRole);
        // The validity test matters for mode 0: a header's missing data would convert to 0 and
        // match it.
        if (data.isValid() && uint8_t(data.toInt()) == mode) {
            combo->setCurrentIndex(row);
            return true;
        }
    }
    return false;
}

void rebuildBlendModeButtonRow(const BlendModeButtonRow& buttons) {
    if (!buttons.row || !buttons.group)
        return;
    // takeAt hands over the item, but deleting the item leaves its widget alive, which is why the
    // widget is dealt with first.
    while (QLayoutItem* item = buttons.row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                buttons.group->removeButton(button);
            w->hide();
            w->setParent(nullptr);
            // Deferred, since the button may be the one whose clicked handler led here.
            w->deleteLater();
        }
        delete item;
    }
    for (BlendMode mode : buttons.modes) {
        auto* button = new QPushButton(QString::fromLatin1(blendModeName(mode)));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setProperty("veskBlendMode", int(mode));
        buttons.group->addButton(button);
        buttons.row->addWidget(button);
        // Copied because buttons is only a reference and may be gone when the click comes.
        const auto pick = buttons.pick;
        QObject::connect(button, &QPushButton::clicked, button, [pick, mode] {
            if (pick)
                pick(mode);
        });
    }
    // Last, as the new buttons all start unchecked.
    if (buttons.syncButtons)
        buttons.syncButtons();
}

} // namespace vesk::ui
