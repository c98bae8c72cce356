// The ".abr" inspector's frame: the layout, the brush list with its support levels, the check
// state and the property grid. The detail column's contents and the stroke preview are in
// abr_brush_details.cpp.
#include "ui/brushes/abr_inspector_dialog.h"

#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

// Builds the dialog and keeps its list, check marks and property grid in step. The constructor
// lays out the widgets, has fillList make one item per brush and only then connects the signals.
// Each item carries its brush's index in set_, which a change of current row passes to
// showBrushDetails and checkedIndices collects for the ticked rows. The ticks live in the list
// items alone, and the import button is worked out from them after each change. Property rows wait
// in properties_, so a resize can lay the grid out again without asking the brush.
const QString kTileStyle = QStringLiteral("background-color: #1a1a1a; border: 1px solid #333;");
const QString kSmallGreyStyle = QStringLiteral("color: #b0b0b0; font-size: 11px;");
constexpr int kPropertyColumnWidth = 220;
constexpr int kMaxPropertyColumns = 4;

// Adds a hint about the tip to the name. The simulated kinds are tested first, so such a brush
// shows its kind rather than "(round)" or its size; a bitmap of 64 by 32 adds "(64x32)", and one
// without dimensions adds nothing.
QString rowText(const AbrBrush& brush) {
    QString text = QString::fromStdString(brush.name);
    if (brush.simulatedTip == 1)
        text += QStringLiteral("  (bristle)");
    else if (brush.simulatedTip == 2)
        text += QStringLiteral("  (erodible)");
    else if (brush.simulatedTip != 0)
        text += QStringLiteral("  (simulated)");
    else if (brush.sampled == 0)
        text += QStringLiteral("  (round)");
    else if (brush.width > 0 && brush.height > 0)
        text += QStringLiteral("  (%1x%2)").arg(brush.width).arg(brush.height);
    return text;
}

} // namespace

// The order ranks the answers: an unusable or simulated tip outweighs any notes, and notes
// outweigh the tip's kind, so a round brush with a note is Partial and not RoundTip.
AbrSupportLevel abrSupportLevel(const AbrBrush& brush) {
    if (!brush.tipUsable || brush.simulatedTip != 0)
        return AbrSupportLevel::NotSupported;
    if (!brush.notes.empty())
        return AbrSupportLevel::Partial;
    return brush.sampled == 0 ? AbrSupportLevel::RoundTip : AbrSupportLevel::Full;
}

// There is no default case, which lets the compiler warn when a new level is left out.
// NotSupported leaves the switch for the return at the end, so every path yields a text.
QString abrSupportCaption(AbrSupportLevel level) {
    switch (level) {
    case AbrSupportLevel::Full:
        return QStringLiteral("Full");
    case AbrSupportLevel::RoundTip:
        return QStringLiteral("Round tip");
    case AbrSupportLevel::Partial:
        return QStringLiteral("Partial");
    case AbrSupportLevel::NotSupported:
        break;
    }
    return QStringLiteral("Not supported yet");
}

// Used for both the list rows and the legend, so the two can't drift apart.
QColor abrSupportColour(AbrSupportLevel level) {
    switch (level) {
    case AbrSupportLevel::Full:
        return QColor(38, 74, 40);
    case AbrSupportLevel::RoundTip:
        return QColor(28, 52, 34);
    case AbrSupportLevel::Partial:
        return QColor(82, 58, 22);
    case AbrSupportLevel::NotSupported:
        break;
    }
    return QColor(84, 34, 34);
}

// Draws the tip's bytes as grey levels, fitted into a square of the given size. Returns a null
// pixmap when the bitmap is missing or holds fewer bytes than width times height; callers have to
// expect that.
QPixmap abrSampledTipPixmap(const AbrBrush& brush, int size) {
    const std::vector<uint8_t>& bitmap = brush.tipBitmap();
    // The product is taken in size_t, since two large int dimensions could overflow. Both must be
    // known positive before that, as a negative one would turn into a huge number.
    if (bitmap.empty() || brush.width <= 0 || brush.height <= 0 || size <= 0 ||
        bitmap.size() < size_t(brush.width) * size_t(brush.height))
        return QPixmap();
    QImage image(brush.width, brush.height, QImage::Format_RGB32);
    // QImage comes back null when the memory can't be had, and scanLine must not be written then.
    if (image.isNull())
        return QPixmap();
    for (int y = 0; y < brush.height; ++y) {
        // Image lines are fetched one by one through scanLine, while the source is packed with
        // exactly width bytes to a row.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* in = bitmap.data() + size_t(y) * size_t(brush.width);
        for (int x = 0; x < brush.width; ++x)
            line[x] = qRgb(in[x], in[x], in[x]);
    }
    // The aspect ratio is kept, so a tip of 100 by 50 fitted to 200 becomes 200 by 100, and small
    // tips are enlarged.
    return QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Draws a round tip from its numbers: roundness flattens the ellipse, hardness sets where the fade
// begins, and angle turns the whole.
QPixmap abrRoundTipPixmap(const AbrBrush& brush, int size) {
    if (size <= 0)
        return QPixmap();
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(QStringLiteral("#1a1a1a")));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the centre first, so the rotation turns the tip in place.
    p.translate(size / 2.0, size / 2.0);
    p.rotate(brush.angle);
    // The radius leaves a margin: at size 200 it is 84, so 16 stay free on each side.
    const double r = size * 0.42;
    // At least 1, so that a roundness of zero still draws a thin line instead of nothing.
    const double q = std::clamp(brush.roundness, 1, 100);
    const double h = std::clamp(brush.hardness, 0, 100) / 100.0;
    QRadialGradient gradient(QPointF(0.0, 0.0), r);
    gradient.setColorAt(0.0, QColor(255, 255, 255, 255));
    // Kept below 1.0, because a stop set twice at one position is replaced. At full hardness the
    // transparent stop of the next line would otherwise wipe out this one, and the disc would fade
    // from its centre.
    gradient.setColorAt(std::clamp(h, 0.0, 0.999), QColor(255, 255, 255, 255));
    gradient.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    // With a roundness of 50 and a radius of 84 the ellipse is 168 wide and 84 high.
    p.drawEllipse(QRectF(-r, -(q * r / 100.0), 2.0 * r, 2.0 * q * r / 100.0));
    // The painter has to let go of the image before it is converted.
    p.end();
    return QPixmap::fromImage(image);
}

// Never returns a null pixmap: a tip that can't be drawn gets a plain grey square, so the rows
// stay aligned.
QPixmap abrListIcon(const AbrBrush& brush) {
    QPixmap icon = brush.sampled ? abrSampledTipPixmap(brush, 48) : abrRoundTipPixmap(brush, 48);
    if (icon.isNull()) {
        icon = QPixmap(48, 48);
        icon.fill(QColor(QStringLiteral("#333")));
    }
    return icon;
}

// The usual selection fill would hide the row colour that tells the support level. The row is
// therefore painted as if unselected, and a selected one gets a frame on top.
void AbrRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    QStyleOptionViewItem plain(option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QStyledItemDelegate::paint(painter, plain, index);
    if (!(option.state & QStyle::State_Selected))
        return;
    // The view uses the same painter for the following rows, so the pen, brush and hint are put
    // back afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Asks for the Active colour group whatever the window's state, so the frame keeps its colour
    // when the focus goes elsewhere.
    painter->setPen(QPen(option.palette.color(QPalette::Active, QPalette::Highlight), 2.0, Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    const QRect r = option.rect;
    // The pen is 2 wide and reaches 1 to either side of its line; the inset of 1 keeps the frame
    // inside this row.
    painter->drawRect(QRect(r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 2));
    painter->restore();
}

// Widgets come first, then the list's contents, then the connections, and last the first
// selection, which fills the detail column through the same signal a click uses.
AbrInspectorDialog::AbrInspectorDialog(const AbrBrushSet& set, const QString& path, QWidget* parent)
    : QDialog(parent), set_(set) {
    setWindowTitle(QStringLiteral("Import Brushes - ") + QFileInfo(path).fileName());
    resize(1240, 760);
    auto* root = new QVBoxLayout(this);

    // 1. What the file is.
    const size_t count = set_.brushes.size();
    // The sub-version is mentioned for versions 6 and 10 only.
    const QString sub = set_.version == 6 || set_.version == 10
                            ? QStringLiteral(" (sub-version %1)").arg(set_.subVersion)
                            : QString();
    auto* header = new QLabel(QStringLiteral(".abr brush set - version %1%2, %3 brush%4")
                                  .arg(QString::number(set_.version), sub, QString::number(count),
                                       count == 1 ? QString() : QStringLiteral("es")),
                              this);
    header->setStyleSheet(QStringLiteral("font-weight: bold;"));
    root->addWidget(header);

    // 2. The list with its legend, and the detail column.
    auto* middle = new QHBoxLayout();
    root->addLayout(middle, 1);
    auto* left = new QVBoxLayout();
    brushList_ = new QListWidget(this);
    brushList_->setIconSize(QSize(48, 48));
    brushList_->setFixedWidth(360);
    brushList_->setSpacing(1);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted along with the list.
    brushList_->setItemDelegate(new AbrRowDelegate(brushList_));
    left->addWidget(brushList_, 1);
    left->addWidget(makeSupportLegend(), 0);
    middle->addLayout(left, 0);

    detailScroll_ = new QScrollArea(this);
    detailScroll_->setWidgetResizable(true);
    detailScroll_->setFrameShape(QFrame::NoFrame);
    // Without a horizontal bar anything too wide is cut off, which is why the property grid adapts
    // its columns to the viewport.
    detailScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* detail = new QWidget(detailScroll_);
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    tipImageLabel_ = new QLabel(detail);
    tipImageLabel_->setFixedHeight(210);
    tipImageLabel_->setAlignment(Qt::AlignCenter);
    tipImageLabel_->setStyleSheet(kTileStyle);
    detailLayout->addWidget(tipImageLabel_);
    previewLabel_ = new QLabel(detail);
    previewLabel_->setFixedHeight(150);
    previewLabel_->setAlignment(Qt::AlignCenter);
    previewLabel_->setStyleSheet(kTileStyle);
    previewLabel_->setToolTip(QStringLiteral("Preview of exactly how this stroke will behave in use"));
    detailLayout->addWidget(previewLabel_);
    propertiesBox_ = new QGroupBox(QStringLiteral("Properties"), detail);
    propertiesGrid_ = new QGridLayout(propertiesBox_);
    propertiesGrid_->setHorizontalSpacing(14);
    propertiesGrid_->setVerticalSpacing(2);
    detailLayout->addWidget(propertiesBox_);
    summaryBox_ = new QGroupBox(QStringLiteral("What gets imported"), detail);
    auto* summaryLayout = new QVBoxLayout(summaryBox_);
    summaryLabel_ = new QLabel(summaryBox_);
    summaryLabel_->setWordWrap(true);
    // abrImportSummary returns markup with the file's own text escaped, so the format is fixed
    // rather than guessed from the content.
    summaryLabel_->setTextFormat(Qt::RichText);
    summaryLayout->addWidget(summaryLabel_);
    detailLayout->addWidget(summaryBox_);
    debugBox_ = new QGroupBox(QStringLiteral("Debug (raw dynamics)"), detail);
    auto* debugLayout = new QVBoxLayout(debugBox_);
    auto* debugScroll = new QScrollArea(debugBox_);
    debugScroll->setWidgetResizable(true);
    debugScroll->setFrameShape(QFrame::NoFrame);
    debugScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    debugScroll->setMaximumHeight(160);
    debugLabel_ = new QLabel(debugScroll);
    debugLabel_->setWordWrap(true);
    // The dump is the file's own text: never let it be read as markup.
    debugLabel_->setTextFormat(Qt::PlainText);
    debugLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    debugLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    debugLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(9);
    debugLabel_->setFont(mono);
    debugLabel_->setStyleSheet(QStringLiteral("color: #9aa;"));
    debugScroll->setWidget(debugLabel_);
    debugLayout->addWidget(debugScroll);
    // Shown by showBrushDetails when a brush has descriptor text.
    debugBox_->hide();
    detailLayout->addWidget(debugBox_);
    detailLayout->addStretch();
    detailScroll_->setWidget(detail);
    middle->addWidget(detailScroll_, 1);

    // 3. The set's own notes and the bulk check buttons.
    auto* notesRow = new QHBoxLayout();
    if (!set_.notes.empty()) {
        QString notes;
        for (const std::string& note : set_.notes)
            notes += QStringLiteral("- ") + QString::fromStdString(note) + QLatin1Char('\n');
        auto* notesLabel = new QLabel(notes.trimmed(), this);
        notesLabel->setTextFormat(Qt::PlainText);
        notesLabel->setWordWrap(true);
        notesLabel->setStyleSheet(kSmallGreyStyle);
        notesRow->addWidget(notesLabel, 1);
    } else {
        notesRow->addStretch(1);
    }
    auto* selectAll = new QPushButton(QStringLiteral("Select All"), this);
    auto* selectNone = new QPushButton(QStringLiteral("Select None"), this);
    notesRow->addWidget(selectAll, 0, Qt::AlignTop);
    notesRow->addWidget(selectNone, 0, Qt::AlignTop);
    root->addLayout(notesRow);

    // 4. The receiving group.
    auto* groupRow = new QHBoxLayout();
    groupRow->addStretch();
    groupRow->addWidget(new QLabel(QStringLiteral("Group:"), this));
    // baseName stops at the first dot, so "Soft.v2.abr" suggests the group "Soft".
    groupEdit_ = new QLineEdit(QFileInfo(path).baseName(), this);
    groupEdit_->setFixedWidth(180);
    groupEdit_->setToolTip(QStringLiteral(
        "Imported brushes are placed in this group. Leave blank to import them loose (ungrouped)."));
    groupRow->addWidget(groupEdit_);
    root->addLayout(groupRow);

    // 5. The answer.
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    importButton_ = new QPushButton(QStringLiteral("Import Selected"), this);
    importButton_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(importButton_);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    // Runs before the connections, so filling the list calls neither the detail column nor the
    // button update.
    fillList();

    connect(brushList_, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current, QListWidgetItem*) {
                // The current item is null when the list has none; the details then stay as they
                // are.
                if (current)
                    showBrushDetails(current->data(Qt::UserRole).toInt());
            });
    // The signal reports any change to an item, a tick among them.
    connect(brushList_, &QListWidget::itemChanged, this, [this](QListWidgetItem*) { updateImportButton(); });
    connect(selectAll, &QPushButton::clicked, this, [this] { setAllChecked(true); });
    connect(selectNone, &QPushButton::clicked, this, [this] { setAllChecked(false); });
    connect(importButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Comes after the connections, as the change of row is what shows the first brush. An empty
    // set selects nothing.
    if (brushList_->count() > 0)
        brushList_->setCurrentRow(0);
    // Sets the button's first state, which no signal has reported; with nothing to import it
    // starts disabled.
    updateImportButton();
}

AbrInspectorDialog::~AbrInspectorDialog() = default;

// Makes one row per brush in the order of the set. Only brushes with a usable tip get a check box,
// and it starts ticked; a simulated tip counts as usable here although its row has the colour of
// an unsupported one.
void AbrInspectorDialog::fillList() {
    for (size_t i = 0; i < set_.brushes.size(); ++i) {
        const AbrBrush& brush = set_.brushes[i];
        QString text = rowText(brush);
        const AbrSupportLevel level = abrSupportLevel(brush);
        if (level == AbrSupportLevel::Partial)
            text += brush.notes.size() == 1 ? QStringLiteral("  - 1 difference")
                                            : QStringLiteral("  - %1 differences").arg(brush.notes.size());
        auto* item = new QListWidgetItem(QIcon(abrListIcon(brush)), text);
        // The index travels with the item, so readers take it from here and need not rely on the
        // row number.
        item->setData(Qt::UserRole, int(i));
        item->setBackground(abrSupportColour(level));
        if (brush.tipUsable) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        } else {
            // Replaces all flags, so the row can be neither selected nor ticked. checkedIndices
            // and setAllChecked recognise such rows by the missing checkable flag.
            item->setFlags(Qt::ItemIsEnabled);
            item->setForeground(QColor(QStringLiteral("#888")));
            // A tool tip that looks like markup is shown as markup: the reason quotes the file.
            const QString note = QString::fromStdString(brush.note);
            item->setToolTip(Qt::mightBeRichText(note) ? Qt::convertFromPlainText(note) : note);
            item->setText(text + QStringLiteral("  - cannot import"));
        }
        brushList_->addItem(item);
    }
}

// Returns indices into set_.brushes in list order, empty when nothing is ticked.
std::vector<int32_t> AbrInspectorDialog::checkedIndices() const {
    std::vector<int32_t> out;
    for (int row = 0; row < brushList_->count(); ++row) {
        const QListWidgetItem* item = brushList_->item(row);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked)
            out.push_back(item->data(Qt::UserRole).toInt());
    }
    return out;
}

// Rows that can't be imported are passed over: giving them a check state would draw a box on them.
// Each tick that changes emits itemChanged, so the import button follows without a call here.
void AbrInspectorDialog::setAllChecked(bool checked) {
    for (int row = 0; row < brushList_->count(); ++row) {
        QListWidgetItem* item = brushList_->item(row);
        if (item->flags() & Qt::ItemIsUserCheckable)
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void AbrInspectorDialog::updateImportButton() {
    importButton_->setEnabled(!checkedIndices().empty());
}

QWidget* AbrInspectorDialog::makeSupportLegend() {
    auto* legend = new QWidget(this);
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(10);
    for (AbrSupportLevel level : {AbrSupportLevel::Full, AbrSupportLevel::RoundTip, AbrSupportLevel::Partial,
                                  AbrSupportLevel::NotSupported}) {
        auto* swatch = new QLabel(legend);
        swatch->setFixedSize(12, 12);
        // name() gives the colour as CSS text: the one for Full becomes "#264a28".
        swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #555;")
                                  .arg(abrSupportColour(level).name()));
        row->addWidget(swatch);
        auto* caption = new QLabel(abrSupportCaption(level), legend);
        caption->setStyleSheet(kSmallGreyStyle);
        row->addWidget(caption);
    }
    row->addStretch();
    return legend;
}

// Only collects the pair; nothing appears until layoutProperties is called.
void AbrInspectorDialog::addProperty(const QString& label, const QString& value) {
    properties_.emplace_back(label, value);
}

// Works out how many label and value pairs fit side by side, from 1 to 4. A viewport of 900 gives
// 877 / 220, so 3 columns. Raising the width to at least one column keeps the result from reaching
// 0, by which layoutProperties divides.
int AbrInspectorDialog::propertyColumnCount() const {
    const QWidget* viewport = detailScroll_->viewport();
    // A viewport of 50 or less is taken as not laid out yet; the width is then estimated from the
    // dialog: 1240 - 360 - 64 = 816, again 3 columns.
    const int available =
        viewport && viewport->width() > 50 ? viewport->width() - 23 : width() - brushList_->width() - 64;
    return std::min(std::max(available, kPropertyColumnWidth) / kPropertyColumnWidth, kMaxPropertyColumns);
}

// Builds the labels from properties_, filling the grid downwards and then across. It expects an
// empty grid, so clearPropertiesGrid goes first.
void AbrInspectorDialog::layoutProperties() {
    const int columns = propertyColumnCount();
    // Remembered for resizeEvent, which compares it with the count that fits the new width.
    propertyColumns_ = columns;
    const int n = int(properties_.size());
    // Rounds up, so the pairs never need more than the given columns: 50 in 3 columns make (49 +
    // 3) / 3 = 17 to a column, the last one holding 16.
    const int perColumn = std::max(1, (n - 1 + columns) / columns);
    for (int i = 0; i < n; ++i) {
        // Each pair takes two grid columns: with 17 to a column, i = 20 lands in row 3 of pair 1,
        // that is in grid columns 2 and 3.
        const int row = i % perColumn;
        const int pair = i / perColumn;
        auto* label = new QLabel(properties_[size_t(i)].first + QLatin1Char(':'), propertiesBox_);
        label->setStyleSheet(QStringLiteral("color: #8a8a8a;"));
        propertiesGrid_->addWidget(label, row, 2 * pair);
        // Values carry names and keys from the file: shown as they are, never as markup.
        auto* value = new QLabel(properties_[size_t(i)].second, propertiesBox_);
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        propertiesGrid_->addWidget(value, row, 2 * pair + 1);
    }
    for (int pair = 0; pair < kMaxPropertyColumns; ++pair) {
        // Pairs left over from a wider layout must not keep their share of the width.
        propertiesGrid_->setColumnStretch(2 * pair, 0);
        // Only the value columns in use stretch; the labels keep their natural width.
        propertiesGrid_->setColumnStretch(2 * pair + 1, pair < columns ? 1 : 0);
    }
}

// takeAt hands over the layout item, and deleting that does not delete its label, so both are
// deleted here, the widget first because it is reached through the item. properties_ is left
// alone, so the grid can be built again from it.
void AbrInspectorDialog::clearPropertiesGrid() {
    while (QLayoutItem* item = propertiesGrid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void AbrInspectorDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The labels are rebuilt only when the column count changes, not at every step of a drag.
    // Before the first brush is shown there are no properties and nothing to lay out.
    if (propertyColumnCount() != propertyColumns_ && !properties_.empty()) {
        clearPropertiesGrid();
        layoutProperties();
    }
}

} // namespace vesk
