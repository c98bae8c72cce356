// The blend-mode combo's rows as golden lists (text, mode, background, enabled), its
// delegate's separators and headers, finding a row by mode, and the adjustment dialog's
// quick blend-mode buttons rebuilt in place.
#include "ui/widgets/blend_combo_delegate.h"
#include "ui/widgets/blend_mode_picker.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

using namespace vesk;

namespace {

// One line a row: "-" for a separator, else "text|mode|background|on or off".
QStringList rowsOf(const QComboBox& combo) {
    QStringList rows;
    // Whether a row is enabled is read from its item, so the combo must still use a
    // QStandardItemModel; with another model the cast gives null.
    const auto* model = qobject_cast<const QStandardItemModel*>(combo.model());
    for (int i = 0; i < combo.count(); ++i) {
        const QModelIndex index = combo.model()->index(i, 0);
        if (BlendComboDelegate::isSeparator(index)) {
            rows << QStringLiteral("-");
            continue;
        }
        // An invalid QVariant converts to 0, which is also Normal's number. Testing validity first
        // keeps a header's mode field empty: "Classic||#332d25|off" against "Normal|0|#443e35|on".
        const QVariant data = combo.itemData(i, Qt::UserRole);
        const QVariant background = combo.itemData(i, Qt::BackgroundRole);
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(combo.itemText(i), data.isValid() ? QString::number(data.toInt()) : QString(),
                         background.isValid() ? background.value<QColor>().name() : QString(),
                         model->item(i)->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
    }
    return rows;
}

// 55 rows: the 41 modes numbered 0 to 40, two disabled headers and 12 separators. Mode 41, One
// Coat, is absent and shows up only when pinned. The other tests take row indexes and counts from
// this list, so a change of order here moves them too.
const QStringList kStandardRows = {
    QStringLiteral("Classic||#332d25|off"),
    QStringLiteral("Normal|0|#443e35|on"),
    QStringLiteral("-"),
    QStringLiteral("Darken|1|#332d25|on"),
    QStringLiteral("Multiply|2|#332d25|on"),
    QStringLiteral("Color Burn|3|#332d25|on"),
    QStringLiteral("Linear Burn|4|#332d25|on"),
    QStringLiteral("-"),
    QStringLiteral("Lighten|5|#332d25|on"),
    QStringLiteral("Screen|6|#332d25|on"),
    QStringLiteral("Color Dodge|7|#332d25|on"),
    QStringLiteral("Linear Dodge (Add)|8|#332d25|on"),
    QStringLiteral("-"),
    QStringLiteral("Overlay|9|#332d25|on"),
    QStringLiteral("Soft Light|10|#332d25|on"),
    QStringLiteral("Hard Light|11|#332d25|on"),
    QStringLiteral("Vivid Light|12|#332d25|on"),
    QStringLiteral("Linear Light|13|#332d25|on"),
    QStringLiteral("Pin Light|14|#332d25|on"),
    QStringLiteral("-"),
    QStringLiteral("Difference|15|#332d25|on"),
    QStringLiteral("Exclusion|16|#332d25|on"),
    QStringLiteral("-"),
    QStringLiteral("Hue|17|#332d25|on"),
    QStringLiteral("Saturation|18|#332d25|on"),
    QStringLiteral("Color|19|#332d25|on"),
    QStringLiteral("Luminosity|20|#332d25|on"),
    QStringLiteral("-"),
    QStringLiteral("Extra||#5a466e|off"),
    QStringLiteral("-"),
    QStringLiteral("Grain Extract|21|#2a2533|on"),
    QStringLiteral("Grain Merge|22|#2a2533|on"),
    QStringLiteral("Hard Mix|23|#2a2533|on"),
    QStringLiteral("Geometric Mean|24|#2a2533|on"),
    QStringLiteral("Parallel|25|#2a2533|on"),
    QStringLiteral("Allanon|26|#2a2533|on"),
    QStringLiteral("-"),
    QStringLiteral("Fog Lighten|27|#2a2533|on"),
    QStringLiteral("Easy Dodge|28|#2a2533|on"),
    QStringLiteral("Flat Light|29|#2a2533|on"),
    QStringLiteral("Gamma Light|30|#2a2533|on"),
    QStringLiteral("Gamma Illumination|31|#2a2533|on"),
    QStringLiteral("-"),
    QStringLiteral("Gamma Dark|32|#2a2533|on"),
    QStringLiteral("Fog Darken|33|#2a2533|on"),
    QStringLiteral("-"),
    QStringLiteral("Reflect|34|#2a2533|on"),
    QStringLiteral("Glow|35|#2a2533|on"),
    QStringLiteral("Freeze|36|#2a2533|on"),
    QStringLiteral("Heat|37|#2a2533|on"),
    QStringLiteral("-"),
    QStringLiteral("Subtract|38|#2a2533|on"),
    QStringLiteral("Divide|39|#2a2533|on"),
    QStringLiteral("-"),
    QStringLiteral("Hard Overlay|40|#2a2533|on"),
};

} // namespace

// The first tests fill a combo and compare what rowsOf reads back with kStandardRows, whole or in
// part. The delegate test then paints rows of such a combo into an image, and the last test works
// on a button row without a combo. Each test builds its own widgets, so none depends on another
// having run.
class TestBlendModePicker : public QObject {
    Q_OBJECT

private slots:
    void standardSections();
    void pinnedStrokeMode();
    void emptyPinnedListAddsNoHeader();
    void excludedFamily();
    void headersAreMarkedForTheDelegate();
    void selectByData();
    void delegateSeparatorAndHeader();
    void buttonRowRebuilds();
};

void TestBlendModePicker::standardSections() {
    QComboBox combo;
    ui::populateBlendModeCombo(&combo);
    QCOMPARE(rowsOf(combo), kStandardRows);
    QVERIFY(qobject_cast<BlendComboDelegate*>(combo.itemDelegate()));
    // As a child of the combo the delegate is destroyed with it; one delegate shared between
    // combos would fail here.
    QCOMPARE(combo.itemDelegate()->parent(), &combo);
    // Fewer than the 55 standard rows, so the full list still scrolls by a few rows.
    QCOMPARE(combo.maxVisibleItems(), 50);
}

void TestBlendModePicker::pinnedStrokeMode() {
    QComboBox combo;
    ui::populateBlendModeCombo(&combo, QStringLiteral("Stroke"), {BlendMode::OneCoat});
    QStringList expected = {QStringLiteral("Stroke||#264e5c|off"), QStringLiteral("One Coat|41|#182c34|on"),
                            QStringLiteral("-")};
    // One Coat has no place in the standard sections, so pinning it puts three rows in front and
    // leaves the rest unchanged: 3 + 55 = 58.
    expected << kStandardRows;
    QCOMPARE(rowsOf(combo), expected);
    // rowsOf does not record the text colour, so the header's is checked separately.
    QCOMPARE(combo.itemData(0, Qt::ForegroundRole).value<QColor>(), QColor(190, 226, 236));

    // A pinned standard mode leaves its own place in the sections.
    QComboBox pinnedMultiply;
    // With an empty title the pinned block has no header row and starts directly with the mode.
    ui::populateBlendModeCombo(&pinnedMultiply, QString(), {BlendMode::Multiply});
    const QStringList rows = rowsOf(pinnedMultiply);
    QCOMPARE(rows.mid(0, 3), (QStringList{QStringLiteral("Multiply|2|#182c34|on"), QStringLiteral("-"),
                                          QStringLiteral("Classic||#332d25|off")}));
    // The pinned row is the single match, which shows that Multiply is gone from between Darken
    // and Color Burn.
    QCOMPARE(rows.filter(QStringLiteral("Multiply|")).size(), qsizetype(1));
}

void TestBlendModePicker::emptyPinnedListAddsNoHeader() {
    QComboBox combo;
    // A title without modes adds neither the header nor the closing separator.
    ui::populateBlendModeCombo(&combo, QStringLiteral("Stroke"), {});
    QCOMPARE(rowsOf(combo), kStandardRows);
}

void TestBlendModePicker::excludedFamily() {
    QComboBox combo;
    // Family 1 is modes 1 to 4, Darken to Linear Burn. With their separator gone as well, Lighten
    // follows directly on the separator after Normal, and 50 of 55 rows remain.
    ui::populateBlendModeCombo(&combo, QString(), {}, 1);
    const QStringList rows = rowsOf(combo);
    QCOMPARE(rows.mid(0, 4),
             (QStringList{QStringLiteral("Classic||#332d25|off"), QStringLiteral("Normal|0|#443e35|on"),
                          QStringLiteral("-"), QStringLiteral("Lighten|5|#332d25|on")}));
    QCOMPARE(rows.size(), kStandardRows.size() - 5); // four modes and their separator

    // Families are the runs between separators, counted from 0: Normal alone is 0, modes 1 to 4
    // are 1, 17 to 20 are 5, 21 starts family 6, and Hard Overlay alone is 11. One Coat (41) lies
    // outside the sections and gives -1.
    QCOMPARE(ui::blendModeFamily(0), 0);
    QCOMPARE(ui::blendModeFamily(4), 1);
    QCOMPARE(ui::blendModeFamily(20), 5);
    QCOMPARE(ui::blendModeFamily(21), 6);
    QCOMPARE(ui::blendModeFamily(40), 11);
    QCOMPARE(ui::blendModeFamily(41), -1);
}

void TestBlendModePicker::headersAreMarkedForTheDelegate() {
    QComboBox combo;
    ui::addComboSectionHeader(&combo, QStringLiteral("Classic"), QColor(1, 2, 3), QColor(4, 5, 6));
    const QModelIndex header = combo.model()->index(0, 0);
    QVERIFY(BlendComboDelegate::isHeader(header));
    // A header carries no mode, so the role stays unset rather than 0, which would read as Normal.
    QVERIFY(!combo.itemData(0, Qt::UserRole).isValid());
    QCOMPARE(combo.itemData(0, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    const QFont font = combo.itemData(0, Qt::FontRole).value<QFont>();
    QVERIFY(font.bold());
    QCOMPARE(font.pointSizeF(), combo.font().pointSizeF() - 1);
    // The value 0 is a real mode, so a row holding it must not be taken for a header.
    combo.addItem(QStringLiteral("Normal"), 0);
    QVERIFY(!BlendComboDelegate::isHeader(combo.model()->index(1, 0)));
}

void TestBlendModePicker::selectByData() {
    QComboBox combo;
    ui::populateBlendModeCombo(&combo);
    QVERIFY(ui::selectComboItemByData(&combo, BlendMode::Screen));
    QCOMPARE(combo.currentText(), QStringLiteral("Screen"));
    // Kept to show that a failed lookup leaves the selection where it was instead of clearing it.
    const int current = combo.currentIndex();
    QVERIFY(!ui::selectComboItemByData(&combo, BlendMode::OneCoat));
    QCOMPARE(combo.currentIndex(), current);
    // Compared as a byte: 256 + 5 is Lighten.
    QVERIFY(!ui::selectComboItemByData(nullptr, uint8_t(0)));
    // Replaces Hard Overlay's 40 with 261, whose low byte is 5. Two rows now match 5 as a byte:
    // Lighten at index 8 and the last one at 54.
    combo.setItemData(combo.count() - 1, 256 + 5, Qt::UserRole);
    QVERIFY(ui::selectComboItemByData(&combo, uint8_t(5)));
    QCOMPARE(combo.currentText(), QStringLiteral("Lighten")); // the first match wins
}

void TestBlendModePicker::delegateSeparatorAndHeader() {
    QComboBox combo;
    ui::populateBlendModeCombo(&combo);
    auto* delegate = qobject_cast<BlendComboDelegate*>(combo.itemDelegate());
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 20);
    // A green found nowhere else in the rows, so a pixel shows at once whether the highlight
    // colour was used.
    option.palette.setColor(QPalette::Highlight, QColor(0, 200, 0));
    option.font = combo.font();
    // Row 2 is the separator after Normal; row 1, used for the height comparison below, is Normal
    // itself.
    const QModelIndex separator = combo.model()->index(2, 0);
    QVERIFY(BlendComboDelegate::isSeparator(separator));
    // Zero width means that a separator asks for no room of its own in the popup's width.
    QCOMPARE(delegate->sizeHint(option, separator), QSize(0, 3));
    QVERIFY(delegate->sizeHint(option, combo.model()->index(1, 0)).height() > 3);

    QImage image(120, 20, QImage::Format_ARGB32);
    // On a transparent ground, alpha 0 proves that the delegate left a pixel untouched.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read or refilled.
        QPainter p(&image);
        delegate->paint(&p, option, separator);
    }
    QCOMPARE(image.pixelColor(60, 9), QColor(0, 200, 0)); // middle = (0 + 19) / 2
    QCOMPARE(qAlpha(image.pixel(2, 9)), 0);               // 4 px short of each end
    // Four pixels above the line nothing is painted, so the separator is a thin line and not a
    // filled row.
    QCOMPARE(qAlpha(image.pixel(60, 5)), 0);

    // A hovered, selected header still shows its own background, not the highlight.
    image.fill(Qt::transparent);
    // These flags would make an ordinary item draw its highlight.
    option.state |= QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_Enabled;
    {
        QPainter p(&image);
        delegate->paint(&p, option, combo.model()->index(0, 0));
    }
    // (51, 45, 37) is #332d25, the background of the Classic row in the list. The corner pixel
    // keeps clear of the centred text.
    QCOMPARE(image.pixelColor(2, 2), QColor(51, 45, 37));
    bool textDrawn = false;
    // Scans one line at mid-height of the 20 px row; a pixel that differs from the background must
    // belong to the text.
    for (int x = 0; x < 120 && !textDrawn; ++x)
        textDrawn = image.pixelColor(x, 10) != QColor(51, 45, 37);
    QVERIFY(textDrawn);
}

void TestBlendModePicker::buttonRowRebuilds() {
    QWidget dialog;
    auto* row = new QHBoxLayout(&dialog);
    QButtonGroup group;
    group.setExclusive(true);
    QList<BlendMode> picked;
    int syncs = 0;
    // The fourth member receives the mode of a clicked button, the fifth runs once per rebuild.
    // Both lambdas hold references to the locals above, which therefore have to outlive the
    // buttons' clicks.
    ui::BlendModeButtonRow buttons{row,
                                   &group,
                                   {BlendMode::Multiply, BlendMode::Screen, BlendMode::Overlay},
                                   [&](BlendMode mode) { picked << mode; },
                                   [&] { ++syncs; }};
    ui::rebuildBlendModeButtonRow(buttons);
    QCOMPARE(group.buttons().size(), qsizetype(3));
    // Drops Multiply and Overlay, keeps Screen and adds Difference, so the second rebuild has both
    // to remove and to create buttons.
    buttons.modes = {BlendMode::Screen, BlendMode::Difference};
    ui::rebuildBlendModeButtonRow(buttons);
    // No event loop runs between the rebuild and the checks, so pending deferred deletions are
    // delivered by hand. Buttons removed through deleteLater would otherwise still be children of
    // the dialog: 3 + 2 = 5 instead of 2.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(syncs, 2);
    QCOMPARE(row->count(), 2);
    const QList<QAbstractButton*> inGroup = group.buttons();
    QCOMPARE(inGroup.size(), qsizetype(2));
    // Counts children of the dialog, which also finds an old button that has left the layout and
    // the group but still exists.
    QCOMPARE(dialog.findChildren<QPushButton*>().size(), qsizetype(2));
    for (int i = 0; i < 2; ++i) {
        auto* button = qobject_cast<QPushButton*>(row->itemAt(i)->widget());
        QVERIFY(inGroup.contains(button));
        QVERIFY(button->isCheckable());
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        // The mode travels with the button as an int property, and the layout order must follow
        // the order of modes.
        QCOMPARE(button->property("veskBlendMode").toInt(), int(buttons.modes[i]));
    }
    QCOMPARE(qobject_cast<QPushButton*>(row->itemAt(1)->widget())->text(), QStringLiteral("Difference"));
    qobject_cast<QPushButton*>(row->itemAt(1)->widget())->click();
    // Exactly one entry: a single click reports its mode once, and neither rebuild reported a
    // pick.
    QCOMPARE(picked, QList<BlendMode>{BlendMode::Difference});

    // Without a group nothing is touched.
    ui::rebuildBlendModeButtonRow({row, nullptr, {}, {}, {}});
    QCOMPARE(row->count(), 2);
}

QTEST_MAIN(TestBlendModePicker)
#include "test_blend_mode_picker.moc"
