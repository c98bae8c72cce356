#include "ui/panels/textures_panel.h"

#include "brush/texture_swatch.h"
#include "ui/library/library_group_browser.h"
#include "ui/library/thumb_record.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace vesk {

namespace {

QPushButton* makeButton(const QString& text, const QString& toolTip, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setToolTip(toolTip);
    return button;
}

} // namespace

TexturesPanel::TexturesPanel(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::black);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    browser_ = new LibraryGroupBrowser(this);
    layout->addWidget(browser_, 1);

    captureButton_ = new QToolButton(this);
    captureButton_->setText(QStringLiteral("Define Texture from Selection"));
    captureButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    captureButton_->setPopupMode(QToolButton::MenuButtonPopup);
    captureButton_->setToolTip(QStringLiteral("Capture the selected area as a new texture and open it for "
                                              "editing. With nothing selected you get the whole canvas"));
    auto* captureMenu = new QMenu(captureButton_);
    fromCurrentLayer_ = captureMenu->addAction(QStringLiteral("From Current Layer"));
    fromAllVisibleLayers_ = captureMenu->addAction(QStringLiteral("From All Visible Layers"));
    captureButton_->setMenu(captureMenu);
    layout->addWidget(captureButton_);

    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(4);
    importButton_ = makeButton(QStringLiteral("Import..."),
                               QStringLiteral("Import one or more images into the texture library"), this);
    deleteButton_ = makeButton(QStringLiteral("Delete"),
                               QStringLiteral("Delete the selected texture from the library"), this);
    fileRow->addWidget(importButton_);
    fileRow->addWidget(deleteButton_);
    layout->addLayout(fileRow);

    auto* editRow = new QHBoxLayout;
    editRow->setSpacing(4);
    editButton_ = makeButton(QStringLiteral("Edit..."),
                             QStringLiteral("Open the selected texture in the pattern editor - quick offset, "
                                            "remove seams, rotate, adjustments etc"),
                             this);
    paintButton_ = makeButton(QStringLiteral("Paint..."),
                              QStringLiteral("Open the selected texture as a full document you can paint on, "
                                             "with every tool.  Save writes it back to texture library"),
                              this);
    editRow->addWidget(editButton_);
    editRow->addWidget(paintButton_);
    layout->addLayout(editRow);

    library_.load();
    rebuild();
    updateButtons();

    connect(captureButton_, &QToolButton::clicked, this,
            [this] { emit captureFromSelectionRequested(true); });
    connect(fromAllVisibleLayers_, &QAction::triggered, this,
            [this] { emit captureFromSelectionRequested(true); });
    connect(fromCurrentLayer_, &QAction::triggered, this,
            [this] { emit captureFromSelectionRequested(false); });
    connect(importButton_, &QPushButton::clicked, this, &TexturesPanel::importTextures);
    connect(deleteButton_, &QPushButton::clicked, this, &TexturesPanel::deleteTexture);
    connect(editButton_, &QPushButton::clicked, this, [this] { editTexture(currentIndex()); });
    connect(paintButton_, &QPushButton::clicked, this, [this] { paintTexture(currentIndex()); });
    connect(browser_, &LibraryGroupBrowser::itemClicked, this, &TexturesPanel::onItemClicked);
    connect(browser_, &LibraryGroupBrowser::itemDoubleClicked, this, &TexturesPanel::onItemDoubleClicked);
    connect(browser_, &LibraryGroupBrowser::itemContextMenu, this, &TexturesPanel::showTileContextMenu);
    connect(browser_, &LibraryGroupBrowser::groupContextMenu, this, &TexturesPanel::onGroupContextMenu);
    connect(browser_, &LibraryGroupBrowser::emptyContextMenu, this, &TexturesPanel::onEmptyContextMenu);
    connect(browser_, &LibraryGroupBrowser::groupToggled, this, &TexturesPanel::onGroupToggled);
    connect(browser_, &LibraryGroupBrowser::itemsDropped, this, &TexturesPanel::onItemsDropped);
    connect(browser_, &LibraryGroupBrowser::groupMoved, this, &TexturesPanel::onGroupMoved);
}

TexturesPanel::~TexturesPanel() = default;

int TexturesPanel::indexOfKey(const QString& key) const {
    if (key.isEmpty())
        return -1;
    const std::string id = key.toStdString();
    for (size_t i = 0; i < library_.entries.size(); ++i)
        if (library_.entries[i].id == id)
            return int(i);
    return -1;
}

int TexturesPanel::currentIndex() const {
    return indexOfKey(browser_->anchorKey());
}

void TexturesPanel::updateButtons() {
    const bool current = currentIndex() >= 0;
    editButton_->setEnabled(current);
    paintButton_->setEnabled(current);
}

void TexturesPanel::rebuild() {
    std::vector<ThumbRecord> items;
    items.reserve(library_.entries.size());
    for (size_t i = 0; i < library_.entries.size(); ++i) {
        const TexturePreset& e = library_.entries[i];
        items.push_back(
            ThumbRecord{QString::fromStdString(e.id), QString::fromStdString(e.name), thumbnailFor(int(i))});
    }
    browser_->rebuild(items, library_.groups);
    updateButtons();
    if (!loadTimer_) {
        loadTimer_ = new QTimer(this);
        loadTimer_->setInterval(kLoadIntervalMs);
        connect(loadTimer_, &QTimer::timeout, this, &TexturesPanel::loadNextTexture);
    }
    if (!loadTimer_->isActive())
        loadTimer_->start();
}

QImage TexturesPanel::thumbnailFor(int index) const {
    if (index < 0 || size_t(index) >= library_.entries.size())
        return {};
    return textureSwatchImage(library_.entries[size_t(index)], 64);
}

void TexturesPanel::loadNextTexture() {
    for (size_t i = 0; i < library_.entries.size(); ++i) {
        const TexturePreset& e = library_.entries[i];
        const QString id = QString::fromStdString(e.id);
        if ((e.asset && e.asset->hasPixels()) || !e.hasColour || attempted_.contains(id))
            continue;
        attempted_.insert(id);
        library_.ensureLoaded(int32_t(i));
        browser_->setItemImage(id, thumbnailFor(int(i)));
        return;
    }
    if (loadTimer_)
        loadTimer_->stop();
}

void TexturesPanel::onItemClicked(const QString& key, Qt::KeyboardModifiers mods) {
    updateButtons();
    // Shift and Ctrl only shape the selection: picking for the brush is the plain click's.
    if (mods != Qt::NoModifier)
        return;
    const int index = indexOfKey(key);
    if (index >= 0)
        emit textureSelected(index);
}

void TexturesPanel::onItemDoubleClicked(const QString& key) {
    editTexture(indexOfKey(key));
}

void TexturesPanel::importTextures() {
    // Asks for image files and adds each to the library.
}

void TexturesPanel::deleteTexture() {
    // Arrives from "Delete": the current texture, after a question.
}

void TexturesPanel::editTexture(int /*index*/) {
    // Arrives with the library index from "Edit..." and a double-click (-1 for none).
}

void TexturesPanel::paintTexture(int /*index*/) {
    // Arrives with the library index from "Paint..." (-1 for none).
}

void TexturesPanel::showTileContextMenu(const QString& /*key*/, QPoint /*globalPos*/) {
    // Arrives with the right-clicked tile's texture id and the screen position for its menu.
}

void TexturesPanel::onGroupContextMenu(const QString& /*groupId*/, QPoint /*globalPos*/) {
    // Arrives with the right-clicked heading's group id and the screen position for its menu.
}

void TexturesPanel::onEmptyContextMenu(QPoint /*globalPos*/) {
    // Arrives with the screen position of a right-click on the grid's empty space.
}

void TexturesPanel::onGroupToggled(const QString& /*groupId*/) {
    // Arrives with the id of the group whose heading was clicked to fold or unfold it.
}

void TexturesPanel::onItemsDropped(const QStringList& /*keys*/, const QString& /*targetGroupId*/,
                                   const QString& /*beforeKey*/) {
    // Arrives with the dragged texture ids, the group they were dropped in (empty: ungrouped)
    // and the id of the tile they were dropped before (empty: at the end).
}

void TexturesPanel::onGroupMoved(const QString& /*groupId*/, const QString& /*beforeGroupId*/) {
    // Arrives with the dragged heading's group id and the group it was dropped before (empty:
    // after the last), for AssetGroupList::moveGroupBefore.
}

} // namespace vesk
