#include "ui/adjust/selective_colour_plus_widget.h"

#include "ui/colour/key_hue_bar.h"
#include "ui/colour/target_colour.h"
#include "ui/commands/canvas_sample_dialog.h"
#include "ui/dialogs/colour_prompt.h"
#include "ui/widgets/scrub_slider.h"
#include "ui/widgets/svg_icons.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

static void initAdjustIcons() {
    Q_INIT_RESOURCE(adjust_icons);
}

namespace vesk {

namespace {

const QString kEyeIcon = QStringLiteral(":/resources/icons/layers/eye_on.svg");
const QColor kAccent(154, 85, 24);

int byteOf(float c) {
    return int(std::clamp(c, 0.0f, 1.0f) * 255.0f);
}

QPushButton* makeButton(const QString& text, int w, int h, const QString& tip, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFixedSize(w, h);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    return button;
}

} // namespace

// --- SelColourPlusRow

SelColourPlusRow::SelColourPlusRow(int index, const SelColourPlusEntry& entry, QWidget* parent)
    : QFrame(parent), index_(index), entry_(entry) {
    initAdjustIcons();
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    // Style sheets name a class of our namespace as vesk--Class.
    setStyleSheet(QStringLiteral(
        "vesk--SelColourPlusRow { background:#262430; border:1px solid #444; border-radius:4px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(5);

    auto* header = new QHBoxLayout;
    header->setSpacing(5);
    enableButton_ = makeButton(QString(), 22, 22, QStringLiteral("Toggle this colour on/off"), this);
    enableButton_->setCheckable(true);
    enableButton_->setFlat(true);
    enableButton_->setChecked(entry_.enabled);
    header->addWidget(enableButton_);
    swatchButton_ = makeButton(QString(), 28, 22, QStringLiteral("Re-pick this colour"), this);
    header->addWidget(swatchButton_);
    hexLabel_ = new QLabel(this);
    QFont hexFont = hexLabel_->font();
    hexFont.setPointSize(8);
    hexLabel_->setFont(hexFont);
    hexLabel_->setStyleSheet(QStringLiteral("color:#bbb;"));
    header->addWidget(hexLabel_, 1);
    labButton_ = makeButton(QStringLiteral("Lab"), 30, 22,
                            QStringLiteral("Apply this colour's shift in Lab instead of HSV"), this);
    labButton_->setCheckable(true);
    labButton_->setChecked(entry_.lab);
    labButton_->setStyleSheet(
        QStringLiteral("QPushButton{color:#bbb;border:1px solid #555;border-radius:3px;font-size:8px;}"
                       "QPushButton:checked{background:#9a5518;color:#fff;border-color:#9a5518;}"));
    header->addWidget(labButton_);
    removeButton_ = makeButton(QStringLiteral("x"), 22, 22, QStringLiteral("Remove this colour"), this);
    removeButton_->setStyleSheet(
        QStringLiteral("QPushButton{color:#d77;border:1px solid #555;border-radius:3px;}"
                       "QPushButton:hover{background:#5a3a3a;}"));
    header->addWidget(removeButton_);
    layout->addLayout(header);

    hueBar_ = new KeyHueBar(this);
    layout->addWidget(hueBar_);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(8);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    hueSlider_ = new ScrubSlider(QStringLiteral("Hue"), -180.0f, 180.0f, 0.0f, true, 0, this);
    saturationSlider_ = new ScrubSlider(QStringLiteral("Saturation"), -100.0f, 100.0f, 0.0f, true, 0, this);
    lightnessSlider_ = new ScrubSlider(QStringLiteral("Lightness"), -100.0f, 100.0f, 0.0f, true, 0, this);
    hueSlider_->trackKind = 1;
    saturationSlider_->trackKind = 2;
    lightnessSlider_->trackKind = 3;
    for (ScrubSlider* s : {hueSlider_, saturationSlider_, lightnessSlider_})
        left->addWidget(s);
    reachSlider_ = new ScrubSlider(QStringLiteral("Reach"), 0.0f, 1.0f, 0.25f, false, 2, this);
    featherSlider_ = new ScrubSlider(QStringLiteral("Feather"), 0.0f, 1.0f, 0.5f, false, 2, this);
    strengthSlider_ = new ScrubSlider(QStringLiteral("Strength"), 0.0f, 1.0f, 0.5f, false, 2, this);
    for (ScrubSlider* s : {reachSlider_, featherSlider_, strengthSlider_}) {
        s->fillColour = kAccent;
        right->addWidget(s);
    }
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    layout->addLayout(columns);

    syncControls();

    connect(enableButton_, &QPushButton::toggled, this, [this](bool on) {
        entry_.enabled = on;
        applyEnabledState();
        emit changed(index_, entry_);
    });
    connect(labButton_, &QPushButton::toggled, this, [this](bool on) {
        entry_.lab = on;
        emit changed(index_, entry_);
    });
    connect(removeButton_, &QPushButton::clicked, this, [this] { emit deleteRequested(index_); });
    connect(swatchButton_, &QPushButton::clicked, this, [this] { emit pickRequested(index_); });
    connect(hueBar_, &KeyHueBar::hueChanged, this, [this](float h) {
        const Colour::Hsv hsv = entry_.key.toHsv();
        entry_.key = Colour::fromHsv(h, hsv.s, hsv.v, 1.0f);
        updateSwatch();
        pushKeyToSliders();
        emit changed(index_, entry_);
    });
    connect(hueBar_, &KeyHueBar::reachChanged, this, [this](float r) { setReach(r, true); });
    connect(reachSlider_, &ScrubSlider::valueChanged, this, [this](float r) { setReach(r, false); });
    const auto field = [this](ScrubSlider* slider, float SelColourPlusEntry::*member) {
        connect(slider, &ScrubSlider::valueChanged, this, [this, member](float v) {
            entry_.*member = v;
            emit changed(index_, entry_);
        });
    };
    field(hueSlider_, &SelColourPlusEntry::hueShift);
    field(saturationSlider_, &SelColourPlusEntry::satShift);
    field(lightnessSlider_, &SelColourPlusEntry::lightShift);
    field(featherSlider_, &SelColourPlusEntry::feather);
    field(strengthSlider_, &SelColourPlusEntry::strength);

    applyEnabledState();
}

void SelColourPlusRow::syncControls() {
    const Colour::Hsv hsv = entry_.key.toHsv();
    hueBar_->hue = hsv.h;
    hueBar_->saturation = hsv.s;
    hueBar_->value = hsv.v;
    hueBar_->reach = std::clamp(entry_.tolSat, 0.0f, 1.0f);
    hueBar_->update();
    // ScrubSlider::setValue clamps to the slider's range and never emits.
    hueSlider_->setValue(entry_.hueShift);
    saturationSlider_->setValue(entry_.satShift);
    lightnessSlider_->setValue(entry_.lightShift);
    reachSlider_->setValue(entry_.tolSat);
    featherSlider_->setValue(entry_.feather);
    strengthSlider_->setValue(entry_.strength);
    pushKeyToSliders();
    updateSwatch();
}

void SelColourPlusRow::pushKeyToSliders() {
    for (ScrubSlider* s : {hueSlider_, saturationSlider_, lightnessSlider_}) {
        s->baseColour = entry_.key;
        if (s->trackKind != 0)
            s->update();
    }
}

void SelColourPlusRow::updateSwatch() {
    const int r = byteOf(entry_.key.r);
    const int g = byteOf(entry_.key.g);
    const int b = byteOf(entry_.key.b);
    swatchButton_->setStyleSheet(
        QStringLiteral("background:rgb(%1,%2,%3);border:1px solid #555;border-radius:3px;")
            .arg(r)
            .arg(g)
            .arg(b));
    const auto hex = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
    hexLabel_->setText(QStringLiteral("#%1%2%3").arg(hex(r), hex(g), hex(b)));
}

void SelColourPlusRow::updateEnableIcon() {
    {
        const QSignalBlocker block(enableButton_);
        enableButton_->setChecked(entry_.enabled);
    }
    if (entry_.enabled) {
        enableButton_->setIconSize(QSize(14, 14));
        enableButton_->setIcon(QIcon(ui::svgPixmap(kEyeIcon, 14, devicePixelRatioF())));
    } else {
        enableButton_->setIcon(QIcon());
    }
}

void SelColourPlusRow::applyEnabledState() {
    // The row itself stays enabled, so the toggle, swatch and remove button keep working.
    const bool on = entry_.enabled;
    hueBar_->setEnabled(on);
    for (ScrubSlider* s :
         {hueSlider_, saturationSlider_, lightnessSlider_, reachSlider_, featherSlider_, strengthSlider_})
        s->setEnabled(on);
    labButton_->setEnabled(on);
    updateEnableIcon();
}

void SelColourPlusRow::setReach(float reach, bool fromHueBar) {
    entry_.tolSat = reach;
    entry_.tolVal = reach;
    entry_.tolHue = std::clamp(reach, 0.0f, 1.0f) * 150.0f + 15.0f;
    if (fromHueBar) {
        const QSignalBlocker block(reachSlider_);
        reachSlider_->setValue(reach);
    } else {
        const QSignalBlocker block(hueBar_);
        hueBar_->reach = std::clamp(reach, 0.0f, 1.0f);
        hueBar_->update();
    }
    emit changed(index_, entry_);
}

// --- SelectiveColourPlusWidget

SelectiveColourPlusWidget::SelectiveColourPlusWidget(QWidget* parent) : QWidget(parent) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(4);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Keyed Colours"), this);
    title->setStyleSheet(QStringLiteral("color:#aaa; font-size:8pt; font-weight:bold;"));
    header->addWidget(title, 1);
    countLabel_ = new QLabel(this);
    countLabel_->setStyleSheet(QStringLiteral("color:#777; font-size:8pt;"));
    header->addWidget(countLabel_);
    addButton_ = new QPushButton(QStringLiteral("+ Add Colour"), this);
    addButton_->setFocusPolicy(Qt::NoFocus);
    addButton_->setStyleSheet(
        QStringLiteral("QPushButton{background:#34343f;color:#7ec97e;border:1px solid #555;border-radius:3px;"
                       "padding:3px 8px;font-weight:bold;}QPushButton:hover{background:#3f3f4d;}"));
    header->addWidget(addButton_);
    root->addLayout(header);

    rowsScroll_ = new QScrollArea(this);
    rowsScroll_->setFrameShape(QFrame::NoFrame);
    rowsScroll_->setWidgetResizable(true);
    auto* content = new QWidget(rowsScroll_);
    rowsLayout_ = new QVBoxLayout(content);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(5);
    rowsLayout_->addStretch();
    rowsScroll_->setWidget(content);
    root->addWidget(rowsScroll_, 1);

    emptyLabel_ = new QLabel(QStringLiteral("No colours yet - add one to start keying."), this);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setStyleSheet(QStringLiteral("color:#666; font-size:8pt; padding:12px;"));
    root->addWidget(emptyLabel_);

    connect(addButton_, &QPushButton::clicked, this, &SelectiveColourPlusWidget::addEntry);
    rebuildRows();
}

void SelectiveColourPlusWidget::setImage(const QImage& image) {
    image_ = image;
}

void SelectiveColourPlusWidget::setEntries(const std::vector<SelColourPlusEntry>& entries) {
    entries_ = entries;
    rebuildRows();
}

QList<SelColourPlusRow*> SelectiveColourPlusWidget::rows() const {
    QList<SelColourPlusRow*> list;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* row = qobject_cast<SelColourPlusRow*>(rowsLayout_->itemAt(i)->widget()))
            list.append(row);
    return list;
}

void SelectiveColourPlusWidget::rebuildRows() {
    while (rowsLayout_->count() > 1) {
        QLayoutItem* item = rowsLayout_->takeAt(0);
        if (QWidget* w = item->widget()) {
            // The row may be the sender of the signal being handled: it goes through the event
            // loop, and out of sight at once.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QWidget* content = rowsScroll_->widget();
    for (size_t i = 0; i < entries_.size(); ++i) {
        auto* row = new SelColourPlusRow(int(i), entries_[i], content);
        connect(row, &SelColourPlusRow::changed, this, &SelectiveColourPlusWidget::onRowChanged);
        connect(row, &SelColourPlusRow::deleteRequested, this,
                &SelectiveColourPlusWidget::onRowDeleteRequested);
        connect(row, &SelColourPlusRow::pickRequested, this, &SelectiveColourPlusWidget::onRowPickRequested);
        rowsLayout_->insertWidget(int(i), row);
    }
    emptyLabel_->setVisible(entries_.empty());
    rowsScroll_->setVisible(!entries_.empty());
    countLabel_->setText(QStringLiteral("%1 / %2").arg(entries_.size()).arg(kMaxEntries));
    addButton_->setEnabled(entries_.size() < size_t(kMaxEntries));
}

bool SelectiveColourPlusWidget::pickKeyColour(Colour& out) {
    QMenu menu(this);
    QAction* fromImage = menu.addAction(QStringLiteral("Sample from image..."));
    fromImage->setEnabled(!image_.isNull());
    QAction* fromScreen = menu.addAction(QStringLiteral("Sample from screen..."));
    QAction* fromDialog = menu.addAction(QStringLiteral("Choose colour..."));
    QAction* picked = execMenuAt(menu, QCursor::pos());
    if (!picked)
        return false;
    if (picked == fromImage) {
        if (image_.isNull())
            return false;
        CanvasSampleDialog dialog(this, image_);
        if (dialog.exec() != QDialog::Accepted || !dialog.hasSample())
            return false;
        out = dialog.sampledColour();
        return true;
    }
    if (picked == fromScreen)
        return sampleScreenColour(this, out);
    if (picked != fromDialog)
        return false;
    const QColor colour =
        ui::askForColour(QColor(200, 60, 60), this, QStringLiteral("Choose target colour"), false);
    if (!colour.isValid())
        return false;
    out = opaqueColourFrom(colour);
    return true;
}

void SelectiveColourPlusWidget::addEntry() {
    if (entries_.size() >= size_t(kMaxEntries))
        return;
    Colour key{0.0f, 0.0f, 0.0f, 1.0f};
    if (!pickKeyColour(key))
        return;
    SelColourPlusEntry e;
    e.key = key;
    e.tolHue = 52.5f;
    e.tolSat = 0.25f;
    e.tolVal = 0.25f;
    e.feather = 0.5f;
    e.hueShift = e.satShift = e.lightShift = 0.0f;
    e.strength = 0.5f;
    e.lab = false;
    e.enabled = true;
    entries_.push_back(e);
    rebuildRows();
    emit changed();
}

void SelectiveColourPlusWidget::onRowChanged(int index, const SelColourPlusEntry& e) {
    if (index < 0 || size_t(index) >= entries_.size())
        return;
    entries_[size_t(index)] = e;
    emit changed();
}

void SelectiveColourPlusWidget::onRowDeleteRequested(int index) {
    if (index < 0 || size_t(index) >= entries_.size())
        return;
    entries_.erase(entries_.begin() + index);
    rebuildRows();
    emit changed();
}

void SelectiveColourPlusWidget::onRowPickRequested(int index) {
    if (index < 0 || size_t(index) >= entries_.size())
        return;
    Colour key{0.0f, 0.0f, 0.0f, 1.0f};
    if (!pickKeyColour(key))
        return;
    entries_[size_t(index)].key = key;
    rebuildRows();
    emit changed();
}

} // namespace vesk
