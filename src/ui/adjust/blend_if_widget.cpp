/*
 * Builds the blend-if editor: two bars for the chosen channel and a list of rows, each with two
 * more bars, for custom colours. An edit in a main bar is written into data_, shown in the readout
 * and emitted. An edit in a row first updates the row's own copy, then travels by index to
 * BlendIfWidget, which stores it in data_.custom and emits the whole record. Data flows the other
 * way through setData, which refreshes the bars and rebuilds the rows without emitting. Rows know
 * only their index, so adding or removing one rebuilds the entire list.
 */
#include "ui/adjust/blend_if_widget.h"

#include "ui/adjust/blend_if_bar.h"
#include "ui/colour/target_colour.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

// Truncates rather than rounds: 0.5 gives 127. Components outside 0 to 1 are clamped first, so the
// result fits two hex digits.
int byteOf(float c) {
    return int(std::clamp(c, 0.0f, 1.0f) * 255.0f);
}

// The channel the bars show; a stray stored value falls back to grey rather than indexing
// past the four ranges.
int shownIndex(const BlendIfData& data) {
    return data.editorChannel < 4 ? int(data.editorChannel) : 0;
}

} // namespace

// A colour of 1, 0.5 and 0 becomes "#ff7f00"; alpha is left out.
QString blendIfHexName(Colour colour) {
    return QString::asprintf("#%02x%02x%02x", byteOf(colour.r), byteOf(colour.g), byteOf(colour.b));
}

// --- CustomBlendIfRow

CustomBlendIfRow::CustomBlendIfRow(int index, const CustomBlendIfChannel& channel, QWidget* parent)
    : QFrame(parent), index_(index), channelData_(channel) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    // Style sheets name a class of our namespace as vesk--Class.
    setStyleSheet(QStringLiteral("vesk--CustomBlendIfRow { background: #2a2533; border: 1px solid #444; "
                                 "border-radius: 3px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);

    auto* header = new QHBoxLayout;
    swatchButton_ = new QPushButton(this);
    swatchButton_->setFixedSize(22, 22);
    swatchButton_->setToolTip(QStringLiteral("Click to change target colour"));
    header->addWidget(swatchButton_);
    nameLabel_ = new QLabel(channelData_.name, this);
    nameLabel_->setStyleSheet(QStringLiteral("color: #ccc; font-size: 9pt;"));
    header->addWidget(nameLabel_, 1);
    removeButton_ = new QPushButton(QStringLiteral("×"), this);
    removeButton_->setFlat(true);
    removeButton_->setFixedSize(18, 18);
    removeButton_->setToolTip(QStringLiteral("Remove this Blend If channel"));
    removeButton_->setStyleSheet(QStringLiteral("color: #f66; font-weight: bold;"));
    header->addWidget(removeButton_);
    layout->addLayout(header);

    thisLayerBar_ = new BlendIfBar(QStringLiteral("This Layer"), this);
    belowBar_ = new BlendIfBar(QStringLiteral("Below"), this);
    for (BlendIfBar* bar : {thisLayerBar_, belowBar_}) {
        // This also switches the bar to custom mode, so its gradient runs from black to the target
        // instead of to a channel colour.
        bar->setCustomColour(channelData_.target);
        layout->addWidget(bar);
    }
    thisLayerBar_->setRange(channelData_.thisLayer);
    belowBar_->setRange(channelData_.underlying);
    updateSwatch();

    // The row updates its own copy before it emits, so the record sent carries both ranges, the
    // name and the target, not just the part that changed.
    connect(thisLayerBar_, &BlendIfBar::rangeChanged, this, [this](const BlendIfRange& r) {
        channelData_.thisLayer = r;
        emit dataChanged(index_, channelData_);
    });
    connect(belowBar_, &BlendIfBar::rangeChanged, this, [this](const BlendIfRange& r) {
        channelData_.underlying = r;
        emit dataChanged(index_, channelData_);
    });
    // The row does not remove itself. It only asks, and the owner drops the record and rebuilds
    // the list.
    connect(removeButton_, &QPushButton::clicked, this, [this] { emit deleteRequested(index_); });
    connect(swatchButton_, &QPushButton::clicked, this, &CustomBlendIfRow::chooseTarget);
}

void CustomBlendIfRow::updateSwatch() {
    const Colour& t = channelData_.target;
    swatchButton_->setStyleSheet(
        QStringLiteral("background-color: rgb(%1,%2,%3); border: 1px solid #888; border-radius: 2px;")
            .arg(byteOf(t.r))
            .arg(byteOf(t.g))
            .arg(byteOf(t.b)));
}

// A cancelled choice leaves the row untouched and emits nothing. An accepted one replaces the name
// as well, whatever it was, with the hex form of the new colour.
void CustomBlendIfRow::chooseTarget() {
    const Colour& t = channelData_.target;
    Colour chosen{0.0f, 0.0f, 0.0f, 1.0f};
    if (!chooseTargetColour(this, QColor(byteOf(t.r), byteOf(t.g), byteOf(t.b)), chosen))
        return;
    channelData_.target = chosen;
    channelData_.name = blendIfHexName(chosen);
    // The swatch, label and both bars hold their own copies of the colour or name, so each has to
    // be refreshed here before the change is reported.
    updateSwatch();
    nameLabel_->setText(channelData_.name);
    thisLayerBar_->setCustomColour(chosen);
    belowBar_->setCustomColour(chosen);
    emit dataChanged(index_, channelData_);
}

// --- BlendIfWidget

BlendIfWidget::BlendIfWidget(QWidget* parent) : QWidget(parent) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(4);

    auto* channelRow = new QHBoxLayout;
    channelRow->addWidget(new QLabel(QStringLiteral("Blend If:"), this));
    channelCombo_ = new QComboBox(this);
    // Filling an empty combo selects its first entry and signals that; the handler is connected
    // further down, so it does not run during construction. The order of the entries is the
    // channel index used for the range arrays.
    channelCombo_->addItems(
        {QStringLiteral("Grey"), QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
    channelRow->addWidget(channelCombo_, 1);
    root->addLayout(channelRow);

    thisLayerBar_ = new BlendIfBar(QStringLiteral("This Layer"), this);
    belowBar_ = new BlendIfBar(QStringLiteral("Below"), this);
    root->addWidget(thisLayerBar_);
    root->addWidget(belowBar_);

    // Placeholder text, replaced at the first updateReadout.
    readoutLabel_ = new QLabel(QStringLiteral("0 / 255"), this);
    readoutLabel_->setAlignment(Qt::AlignCenter);
    readoutLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont readoutFont = readoutLabel_->font();
    readoutFont.setPointSize(8);
    readoutLabel_->setFont(readoutFont);
    readoutLabel_->setStyleSheet(QStringLiteral("color: #999;"));
    root->addWidget(readoutLabel_);

    auto* customHeader = new QHBoxLayout;
    auto* customTitle = new QLabel(QStringLiteral("Custom Colour Channels"), this);
    customTitle->setStyleSheet(QStringLiteral("color: #aaa; font-size: 8pt; font-weight: bold;"));
    customHeader->addWidget(customTitle, 1);
    addButton_ = new QPushButton(QStringLiteral("+"), this);
    addButton_->setFixedSize(22, 22);
    addButton_->setToolTip(QStringLiteral("Add a custom colour Blend If channel"));
    addButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: #3a3a4a; color: #5cb85c; border: 1px solid #555; "
                       "border-radius: 3px; font-weight: bold; font-size: 14pt; padding-bottom: 4px; }"
                       "QPushButton:hover { background: #4a4a5a; color: #6ec96e; }"));
    customHeader->addWidget(addButton_);
    root->addLayout(customHeader);

    customScroll_ = new QScrollArea(this);
    customScroll_->setFrameShape(QFrame::NoFrame);
    customScroll_->setWidgetResizable(true);
    auto* content = new QWidget(customScroll_);
    customLayout_ = new QVBoxLayout(content);
    customLayout_->setContentsMargins(0, 0, 0, 0);
    customLayout_->setSpacing(4);
    customScroll_->setWidget(content);
    // Hidden while there are no custom channels; rebuildCustomRows decides from then on.
    customScroll_->hide();
    root->addWidget(customScroll_, 1);

    // Choosing a channel changes which ranges are shown, not the ranges themselves. It is kept in
    // data_ without a dataChanged, and so reaches listeners with the next edit.
    connect(channelCombo_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0 || i > 3)
            return;
        data_.editorChannel = uint8_t(i);
        syncChannel();
    });
    // The range is stored under the channel on show. The bar already displays it, so only the
    // readout needs refreshing.
    connect(thisLayerBar_, &BlendIfBar::rangeChanged, this, [this](const BlendIfRange& r) {
        data_.thisLayer[size_t(shownIndex(data_))] = r;
        updateReadout();
        emit dataChanged(data_);
    });
    connect(belowBar_, &BlendIfBar::rangeChanged, this, [this](const BlendIfRange& r) {
        data_.underlying[size_t(shownIndex(data_))] = r;
        updateReadout();
        emit dataChanged(data_);
    });
    connect(addButton_, &QPushButton::clicked, this, &BlendIfWidget::addCustomChannel);
}

// A stray editorChannel is shown as Grey but not corrected: a stored 7 stays 7 in data_ until the
// user picks another channel.
void BlendIfWidget::setData(const BlendIfData& data) {
    data_ = data;
    // The combo names the channel the bars show; moving it must not feed back into the data.
    {
        const QSignalBlocker block(channelCombo_);
        channelCombo_->setCurrentIndex(shownIndex(data_));
    }
    syncChannel();
    rebuildCustomRows();
}

// Points both bars at the ranges of the shown channel. The bar setters emit nothing, so this
// cannot loop back into the rangeChanged handlers and write to data_.
void BlendIfWidget::syncChannel() {
    const int c = shownIndex(data_);
    thisLayerBar_->setChannel(uint8_t(c));
    belowBar_->setChannel(uint8_t(c));
    thisLayerBar_->setRange(data_.thisLayer[size_t(c)]);
    belowBar_->setRange(data_.underlying[size_t(c)]);
    updateReadout();
}

void BlendIfWidget::updateReadout() {
    const int c = shownIndex(data_);
    const BlendIfRange& t = data_.thisLayer[size_t(c)];
    const BlendIfRange& u = data_.underlying[size_t(c)];
    readoutLabel_->setText(QStringLiteral("This: %1/%2 – %3/%4   Under: %5/%6 – %7/%8")
                               .arg(t.blackLow)
                               .arg(t.blackHigh)
                               .arg(t.whiteLow)
                               .arg(t.whiteHigh)
                               .arg(u.blackLow)
                               .arg(u.blackHigh)
                               .arg(u.whiteLow)
                               .arg(u.whiteHigh));
}

// Reads the layout rather than the child widgets, because replaced rows remain children of the
// content widget until the event loop deletes them.
QList<CustomBlendIfRow*> BlendIfWidget::customRows() const {
    QList<CustomBlendIfRow*> rows;
    for (int i = 0; i < customLayout_->count(); ++i)
        if (auto* row = qobject_cast<CustomBlendIfRow*>(customLayout_->itemAt(i)->widget()))
            rows.append(row);
    return rows;
}

// Discards every row and makes new ones from data_.custom, which gives each row an index that
// matches its place again. After the second of three is removed, the former third row comes back
// with index 1.
void BlendIfWidget::rebuildCustomRows() {
    while (QLayoutItem* item = customLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A row may be the sender of the signal that brought us here: it goes through the
            // event loop, and out of sight at once.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the item over to the caller. Deleting it frees the layout's entry only, not
        // the widget, which is why the widget is dealt with separately above.
        delete item;
    }
    customScroll_->setVisible(!data_.custom.empty());
    QWidget* content = customScroll_->widget();
    for (size_t i = 0; i < data_.custom.size(); ++i) {
        auto* row = new CustomBlendIfRow(int(i), data_.custom[i], content);
        connect(row, &CustomBlendIfRow::dataChanged, this, &BlendIfWidget::onRowChanged);
        connect(row, &CustomBlendIfRow::deleteRequested, this, &BlendIfWidget::onRowDeleteRequested);
        customLayout_->addWidget(row);
    }
}

void BlendIfWidget::addCustomChannel() {
    // Checked before the chooser opens, so at the limit the button does nothing at all.
    if (data_.custom.size() >= size_t(kMaxCustomChannels))
        return;
    Colour chosen{0.0f, 0.0f, 0.0f, 1.0f};
    if (!chooseTargetColour(this, QColor(128, 0, 128), chosen))
        return;
    // Only the name and target are set; both ranges keep the defaults of the type.
    CustomBlendIfChannel channel;
    channel.name = blendIfHexName(chosen);
    channel.target = chosen;
    data_.custom.push_back(channel);
    // The rows are rebuilt before either signal goes out, so a listener finds customRows in step
    // with data. customChannelsChanged reports a change in the number of channels, and edits
    // within a row do not raise it.
    rebuildCustomRows();
    emit dataChanged(data_);
    emit customChannelsChanged();
}

// No rebuild here: the row already shows its edit, and replacing it would break off a drag in
// progress in one of its bars.
void BlendIfWidget::onRowChanged(int index, const CustomBlendIfChannel& channel) {
    if (index < 0 || size_t(index) >= data_.custom.size())
        return;
    data_.custom[size_t(index)] = channel;
    emit dataChanged(data_);
}

// The index comes from the row's creation, so it is checked against the present list before it is
// used to erase.
void BlendIfWidget::onRowDeleteRequested(int index) {
    if (index < 0 || size_t(index) >= data_.custom.size())
        return;
    data_.custom.erase(data_.custom.begin() + index);
    rebuildCustomRows();
    emit dataChanged(data_);
    emit customChannelsChanged();
}

} // namespace vesk
