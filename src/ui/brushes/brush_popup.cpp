#include "ui/brushes/brush_popup.h"

#include "settings/app_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_section.h"
#include "ui/widgets/flow_layout.h"

#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace vesk {

namespace {

constexpr const char* kSizeKey = "input/brushPopupSize";

QRect availableAreaUnderCursor() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}

QString pixelText(double size) {
    return QStringLiteral("%1 px").arg(qRound(size));
}

} // namespace

BrushPopup::BrushPopup(BrushPanel* panel, QWidget* parent) : QFrame(parent, Qt::Popup), panel_(panel) {
    setObjectName(QStringLiteral("BrushPopup"));
    setStyleSheet(QStringLiteral("#BrushPopup { background: #000000; border: 1px solid #777; }"));
    setContextMenuPolicy(Qt::PreventContextMenu);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("BrushPopupHeader"));
    header_->setStyleSheet(QStringLiteral(
        "#BrushPopupHeader { background: #000000; border-bottom: 1px solid #333; }"
        "QLabel { color: #999; font-size: 10px; }"
        "QToolButton { color: #ccc; background: #222; border: 1px solid #444; border-radius: 2px; "
        "padding: 1px 6px; font-size: 10px; }"
        "QToolButton:hover { background: #333; }"
        "QToolButton:disabled { color: #555; border-color: #2a2a2a; }"
        "QSlider::groove:horizontal { height: 4px; background: #2a2a2a; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { height: 4px; background: #6a6a6a; border-radius: 2px; }"
        "QSlider::handle:horizontal { width: 9px; margin: -5px 0; background: #ccc; border-radius: 2px; }"
        "QSlider::handle:horizontal:disabled { background: #555; }"));
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(6, 4, 5, 4);
    headerLayout->setSpacing(6);
    headerLayout->addWidget(new QLabel(QStringLiteral("Size"), header_));
    sizeSlider_ = new QSlider(Qt::Horizontal, header_);
    sizeSlider_->setRange(0, 1000);
    sizeSlider_->setToolTip(QStringLiteral("Brush size"));
    connect(sizeSlider_, &QSlider::valueChanged, this, &BrushPopup::onSizeSliderChanged);
    headerLayout->addWidget(sizeSlider_, 1);
    sizeLabel_ = new QLabel(header_);
    sizeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeLabel_->setMinimumWidth(48);
    headerLayout->addWidget(sizeLabel_);
    resetButton_ = new QToolButton(header_);
    resetButton_->setText(QStringLiteral("Reset"));
    connect(resetButton_, &QToolButton::clicked, this, &BrushPopup::resetSize);
    headerLayout->addWidget(resetButton_);
    layout->addWidget(header_, 0);

    scrollArea_ = new QScrollArea(this);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setStyleSheet(
        QStringLiteral("QScrollArea { background-color: #000000; border: none; }"
                       "QScrollArea > QWidget > QWidget { background-color: #000000; }"));
    content_ = new QWidget;
    content_->setStyleSheet(QStringLiteral("background-color: #000000;"));
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(2);
    ungroupedArea_ = new LibraryFlowArea(QString(), content_);
    contentLayout_->addWidget(ungroupedArea_);
    contentLayout_->addStretch(1);
    scrollArea_->setWidget(content_);
    layout->addWidget(scrollArea_, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(4, 1, 1, 1);
    footer->setSpacing(4);
    auto* hint = new QLabel(QStringLiteral("Pick a brush, or click away to dismiss"), this);
    hint->setStyleSheet(QStringLiteral("color: #777; font-size: 10px;"));
    footer->addWidget(hint, 1);
    footer->addWidget(new QSizeGrip(this), 0, Qt::AlignRight | Qt::AlignBottom);
    layout->addLayout(footer);

    if (panel_) {
        connect(panel_, &BrushPanel::libraryChanged, this, [this] { gridDirty_ = true; });
        connect(panel_, &BrushPanel::favouritesChanged, this, [this] { gridDirty_ = true; });
        connect(panel_, &BrushPanel::presetSelected, this, &BrushPopup::onPresetSelected);
        // A size the pop-up writes itself must not echo back into its own slider.
        connect(panel_, &BrushPanel::settingsChanged, this, [this] {
            if (isVisible() && !settingSize_)
                syncHeader();
        });
    }
}

BrushPopup::~BrushPopup() = default;

BrushPresetWidget* BrushPopup::tileFor(const QString& uuid) const {
    return tileByUuid_.value(uuid).data();
}

std::pair<double, double> BrushPopup::sizeRange() const {
    const QDoubleSpinBox* spin = panel_ ? panel_->tipControls().size : nullptr;
    if (!spin)
        return {1.0, 1.0};
    return {std::max(spin->minimum(), 0.01), spin->maximum()};
}

int BrushPopup::sizeToSlider(double size) const {
    const auto [lo, hi] = sizeRange();
    if (lo >= hi)
        return 0;
    const double s = std::clamp(size, lo, hi);
    return std::clamp(int(std::lround(std::log(s / lo) / std::log(hi / lo) * 1000.0)), 0, 1000);
}

void BrushPopup::onSizeSliderChanged(int value) {
    if (updatingSlider_ || !panel_)
        return;
    const auto [lo, hi] = sizeRange();
    const double size = lo >= hi ? lo : lo * std::pow(hi / lo, value / 1000.0);
    setBrushSize(size);
}

void BrushPopup::setBrushSize(double size) {
    if (!panel_)
        return;
    QDoubleSpinBox* spin = panel_->tipControls().size;
    if (!spin)
        return;
    settingSize_ = true;
    if (!panel_->lockSize())
        spin->setValue(std::clamp(size, spin->minimum(), spin->maximum()));
    settingSize_ = false;
    sizeLabel_->setText(pixelText(spin->value()));
    if (!sizeSlider_->isSliderDown()) {
        updatingSlider_ = true;
        sizeSlider_->setValue(sizeToSlider(spin->value()));
        updatingSlider_ = false;
    }
}

void BrushPopup::resetSize() {
    if (!panel_)
        return;
    const float stored = panel_->currentPresetSize();
    if (stored > 0.0f)
        setBrushSize(stored);
}

void BrushPopup::syncHeader() {
    if (!panel_)
        return;
    const QDoubleSpinBox* spin = panel_->tipControls().size;
    if (!spin)
        return;
    const bool locked = panel_->lockSize();
    updatingSlider_ = true;
    sizeSlider_->setEnabled(!locked);
    sizeSlider_->setValue(sizeToSlider(spin->value()));
    updatingSlider_ = false;
    sizeLabel_->setText(pixelText(spin->value()));
    const float stored = panel_->currentPresetSize();
    resetButton_->setEnabled(!locked && stored > 0.0f && qRound(stored) != qRound(spin->value()));
    resetButton_->setToolTip(stored > 0.0f
                                 ? QStringLiteral("Back to this brush's own size (%1 px)").arg(qRound(stored))
                                 : QStringLiteral("This brush has no size of its own to go back to!"));
}

void BrushPopup::showAt(QPoint globalPos) {
    if (isVisible() || !panel_)
        return;
    if (gridDirty_)
        rebuildGrid();
    syncSelection();
    syncHeader();

    QSize size(340, 480);
    const QSize stored = AppSettings::instance().settings.value(QString::fromLatin1(kSizeKey)).toSize();
    if (stored.width() >= 160 && stored.height() >= 160)
        size = stored;
    const QRect area = availableAreaUnderCursor();
    resize(std::min(size.width(), area.width() - 20), std::min(size.height(), area.height() - 20));

    // The pointer lands inside the grid, 24 px in from the left and 24 px below the header.
    const int x = std::max(area.left() + 4, std::min(globalPos.x() - 24, area.right() - width() - 4));
    const int y = std::max(area.top() + 4, std::min(globalPos.y() - (header_->sizeHint().height() + 24),
                                                    area.bottom() - height() - 4));
    move(x, y);
    show();
    raise();

    QTimer::singleShot(0, this, [guard = QPointer<BrushPopup>(this)] {
        if (guard)
            guard->scrollToCurrent();
    });
}

void BrushPopup::scrollToCurrent() {
    if (!panel_)
        return;
    if (BrushPresetWidget* tile = tileByUuid_.value(panel_->currentUuid()).data())
        scrollArea_->ensureWidgetVisible(tile, 50, 50);
}

void BrushPopup::onPresetSelected(const QString& uuid) {
    currentUuid_ = uuid;
    if (isVisible()) {
        syncSelection();
        syncHeader();
    }
}

void BrushPopup::syncSelection() {
    if (!panel_)
        return;
    currentUuid_ = panel_->currentUuid();
    for (auto it = tileByUuid_.cbegin(); it != tileByUuid_.cend(); ++it) {
        if (BrushPresetWidget* tile = it.value().data()) {
            tile->selected = it.key() == currentUuid_;
            tile->update();
        }
    }
}

void BrushPopup::rebuildGrid() {
    if (!panel_)
        return;
    gridDirty_ = false;
    previewQueue_.clear();
    tileByUuid_.clear();

    // Deferred: a tile or section whose signal started this rebuild is still in its handler.
    for (BrushPresetWidget* tile : tiles_) {
        tile->hide();
        tile->setParent(nullptr);
        tile->deleteLater();
    }
    tiles_.clear();
    for (LibraryGroupSection* section : sections_) {
        contentLayout_->removeWidget(section);
        section->hide();
        section->setParent(nullptr);
        section->deleteLater();
    }
    sections_.clear();

    const int mode = panel_->viewMode();
    const BrushPresetLibrary& library = panel_->library();
    panel_->applyGridMetrics(ungroupedArea_);

    std::map<std::string, LibraryGroupSection*> sectionOf;
    for (const LibraryGroup& group : library.groups) {
        auto* section = new LibraryGroupSection(
            QString::fromStdString(group.id), QString::fromStdString(group.name), group.collapsed, content_);
        section->setContextMenuPolicy(Qt::PreventContextMenu);
        // Collapsing here collapses the group in the panel too; the grid follows at once.
        connect(section, &LibraryGroupSection::toggleCollapsed, this, [this](const QString& id) {
            if (!panel_)
                return;
            panel_->onToggleGroup(id);
            rebuildGrid();
        });
        panel_->applyGridMetrics(section->flowArea());
        contentLayout_->insertWidget(contentLayout_->count() - 1, section);
        sections_.push_back(section);
        sectionOf[group.id] = section;
    }

    std::map<std::string, std::vector<std::pair<int, int32_t>>> buckets;
    for (size_t i = 0; i < library.presets.size(); ++i)
        buckets[library.presets[i].groupId].emplace_back(int(i), library.presets[i].order);
    for (auto& entry : buckets)
        std::stable_sort(entry.second.begin(), entry.second.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });

    const auto bucketOf = [&buckets](const std::string& id) -> const std::vector<std::pair<int, int32_t>>* {
        const auto it = buckets.find(id);
        return it == buckets.end() ? nullptr : &it->second;
    };
    const auto* ungrouped = bucketOf(std::string());
    if (ungrouped)
        for (const auto& entry : *ungrouped)
            makeTile(entry.first, ungroupedArea_, mode);
    for (const LibraryGroup& group : library.groups) {
        LibraryGroupSection* section = sectionOf[group.id];
        const auto* bucket = bucketOf(group.id);
        if (bucket)
            for (const auto& entry : *bucket)
                makeTile(entry.first, section->flowArea(), mode);
        section->setCount(bucket ? int(bucket->size()) : 0);
        section->show();
    }
    ungroupedArea_->setVisible(ungrouped && !ungrouped->empty());
    content_->adjustSize();
}

void BrushPopup::makeTile(int index, LibraryFlowArea* area, int viewMode) {
    const BrushPresetLibrary& library = panel_->library();
    const BrushPreset& preset = library.presets[size_t(index)];
    auto* tile = new BrushPresetWidget(preset, index);
    tile->setContextMenuPolicy(Qt::PreventContextMenu);
    tile->viewMode = viewMode;
    tile->applySizeMode();
    tile->elideName();
    if (preset.highlight != 0) {
        const uint32_t c = preset.highlight;
        tile->highlight =
            QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int((c >> 24) & 0xFF));
    }
    // After the highlight: the ink of the tinted images follows its lightness.
    tile->prepareImages();
    tile->favourite = std::find(library.favourites.begin(), library.favourites.end(), preset.id) !=
                      library.favourites.end();
    const std::string uuid = preset.id;
    connect(tile, &BrushPresetWidget::clicked, this, [this, uuid] { onTileClicked(uuid); });
    connect(tile, &BrushPresetWidget::strokeNeeded, this,
            [this, tile, index] { requestStrokePreview(tile, index); });
    area->flowLayout()->addWidget(tile);
    tile->setParent(area);
    tile->show();
    tiles_.push_back(tile);
    tileByUuid_.insert(QString::fromStdString(uuid), tile);
}

void BrushPopup::onTileClicked(const std::string& uuid) {
    // After the tile's mouse handler has returned: the pick may rebuild what holds the tile.
    QTimer::singleShot(0, this, [popup = QPointer<BrushPopup>(this), uuid] {
        if (!popup || !popup->panel_)
            return;
        popup->panel_->selectPresetByUuid(uuid);
        if (popup && popup->isVisible())
            popup->close();
    });
}

void BrushPopup::requestStrokePreview(BrushPresetWidget* tile, int index) {
    if (!panel_ || !panel_->viewModeCombo())
        return;
    const int mode = panel_->viewModeCombo()->currentIndex();
    if (mode != 1 && mode != 2)
        return;
    previewQueue_.emplace_back(QPointer<BrushPresetWidget>(tile), index);
    if (!previewTimer_) {
        previewTimer_ = new QTimer(this);
        previewTimer_->setInterval(0);
        connect(previewTimer_, &QTimer::timeout, this, &BrushPopup::processPreviewQueue);
    }
    if (!previewTimer_->isActive())
        previewTimer_->start();
}

void BrushPopup::processPreviewQueue() {
    // Newest first: the tiles asked for last are the ones just scrolled into view.
    for (int taken = 0; taken < 3 && !previewQueue_.empty(); ++taken) {
        const auto request = previewQueue_.back();
        previewQueue_.pop_back();
        if (request.first && panel_)
            panel_->renderPresetPreview(request.first.data(), request.second);
    }
    if (previewQueue_.empty() && previewTimer_)
        previewTimer_->stop();
}

void BrushPopup::hideEvent(QHideEvent* event) {
    AppSettings::instance().settings.setValue(QString::fromLatin1(kSizeKey), size());
    previewQueue_.clear();
    if (previewTimer_)
        previewTimer_->stop();
    QFrame::hideEvent(event);
}

} // namespace vesk
