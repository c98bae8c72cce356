// The layer filter panel's face: heading, the add menu, the rows, and the hosting of the live
// editor that adds a filter or edits one's settings. The stack edits are in
// layer_filter_panel_edits.cpp.
#include "ui/panels/layer_filter_panel.h"

#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/filter.h"
#include "filters/layer_filter_history.h"
#include "filters/layer_filter_stacks.h"
#include "ui/filters/filter_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

QToolButton* rowButton(const QString& text, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

LayerFilterPanel::LayerFilterPanel(LayerFilterStacks* stacks, CanvasWidget* canvas, QWidget* parent)
    : QWidget(parent), stacks_(stacks), canvas_(canvas) {
    // The panel asks for no height of its own: below Layers it takes what the docks above
    // leave, and the window's minimum height stays where the other docks put it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* header = new QHBoxLayout;
    heading_ = new QLabel(this);
    QFont bold = heading_->font();
    bold.setWeight(QFont::Bold);
    heading_->setFont(bold);
    // Ignored: the heading gives way to the buttons in a narrow dock and is elided instead.
    heading_->setSizePolicy(QSizePolicy::Ignored, heading_->sizePolicy().verticalPolicy());
    heading_->installEventFilter(this);
    header->addWidget(heading_, 1);

    addButton_ = new QToolButton(this);
    addButton_->setText(QStringLiteral("+ Add Filter"));
    addButton_->setPopupMode(QToolButton::InstantPopup);
    addMenu_ = new QMenu(addButton_);
    for (FilterEntry& entry : kernelFilterRegistry()) {
        auto create = entry.create;
        connect(addMenu_->addAction(entry.name), &QAction::triggered, this,
                [this, create] { addFilter(create ? create() : nullptr); });
    }
    addButton_->setMenu(addMenu_);
    header->addWidget(addButton_);

    bakeButton_ = new QToolButton(this);
    bakeButton_->setText(QStringLiteral("Bake"));
    bakeButton_->setToolTip(QStringLiteral(
        "Bake all enabled filters into this layer's pixels (destructive),\nthen remove them from the stack. "
        "Disabled filters are left alone.\nUndo restores the pixels, then the filters."));
    connect(bakeButton_, &QToolButton::clicked, this, &LayerFilterPanel::bake);
    header->addWidget(bakeButton_);
    layout->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsContainer_ = new QWidget(scroll);
    rowsLayout_ = new QVBoxLayout(rowsContainer_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(2);
    rowsLayout_->addStretch(1);
    scroll->setWidget(rowsContainer_);
    layout->addWidget(scroll, 1);

    rebuild();
}

LayerFilterPanel::~LayerFilterPanel() {
    // An editor still alive (hosted elsewhere, or going with this panel) must not call back
    // into a panel that is half gone.
    if (editor_)
        editor_->disconnect(this);
    // So must an earlier editor that was let go of but not deleted yet, which goes with the
    // panel's children after this body has run.
    for (FilterDialog* earlier : findChildren<FilterDialog*>())
        earlier->disconnect(this);
}

void LayerFilterPanel::setDocument(std::shared_ptr<Document> document) {
    if (document == document_)
        return;
    closeEditor();
    layer_ = nullptr;
    document_ = std::move(document);
    rebuild();
}

// The same layer again is rebuilt only when what the panel shows of it has changed (a new
// name, filters added or taken away elsewhere), so an open editor and the rows a click is in
// stay where they are.
void LayerFilterPanel::setLayer(Layer* layer) {
    if (layer == layer_) {
        if (shownState() != shownState_)
            rebuild();
        return;
    }
    closeEditor();
    layer_ = layer;
    rebuild();
}

QString LayerFilterPanel::shownState() const {
    if (!layer_ || !stacks_)
        return QString();
    QString state = QString::fromStdString(layer_->name);
    const int count = stacks_->count(layer_);
    for (int i = 0; i < count; ++i) {
        const Filter* filter = stacks_->filterAt(layer_, i);
        state += QChar(0) + (filter ? filter->name() : QString()) +
                 (stacks_->isEnabled(layer_, i) ? QStringLiteral("+") : QStringLiteral("-"));
    }
    return state;
}

bool LayerFilterPanel::closeEditor() {
    if (!editor_)
        return false;
    FilterDialog* editor = editor_;
    editor_ = nullptr;
    static_cast<ModifierPanelContent*>(editor)->flush();
    recordUnrecordedAdd(editor);
    emit filterEditorClosed(editor);
    // Nobody took it to host it: it goes here rather than linger hidden inside the panel.
    if (editor->parent() == this)
        editor->deleteLater();
    return true;
}

void LayerFilterPanel::rebuild() {
    while (rowsLayout_->count() > 1) {
        QLayoutItem* item = rowsLayout_->takeAt(0);
        // Later: the row whose button asked for this rebuild is still inside its click.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (layer_ && stacks_) {
        headingText_ = QStringLiteral("Filters - %1").arg(QString::fromStdString(layer_->name));
        const int count = stacks_->count(layer_);
        for (int i = 0; i < count; ++i)
            rowsLayout_->insertWidget(rowsLayout_->count() - 1, makeRow(i));
    } else {
        headingText_ = QStringLiteral("Filters (no layer)");
    }
    shownState_ = shownState();
    updateHeading();
}

FilterDialog* LayerFilterPanel::openEditor() const {
    return editor_;
}

int LayerFilterPanel::rowCount() const {
    return rowsLayout_->count() - 1;
}

QWidget* LayerFilterPanel::rowAt(int index) const {
    if (index < 0 || index >= rowCount())
        return nullptr;
    return rowsLayout_->itemAt(index)->widget();
}

QWidget* LayerFilterPanel::makeRow(int index) {
    auto* row = new QFrame(rowsContainer_);
    row->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    auto* enabled = new QCheckBox(row);
    enabled->setChecked(stacks_->isEnabled(layer_, index));
    enabled->setToolTip(QStringLiteral("Enable / disable this filter"));
    enabled->setFocusPolicy(Qt::NoFocus);
    connect(enabled, &QCheckBox::toggled, this, [this, index](bool on) { onSetEnabled(index, on); });
    layout->addWidget(enabled);

    const Filter* filter = stacks_->filterAt(layer_, index);
    auto* name = new QLabel(filter ? filter->name() : QStringLiteral("(missing)"), row);
    layout->addWidget(name, 1);

    struct Button {
        const char* text;
        const char* tip;
        std::function<void()> action;
    };
    const Button buttons[] = {
        {"\u2191", "Move up", [this, index] { onMove(index, index - 1); }},
        {"\u2193", "Move down", [this, index] { onMove(index, index + 1); }},
        {"\u2026", "Edit settings", [this, index] { editFilter(index); }},
        {"\u00d7", "Remove", [this, index] { onRemove(index); }},
    };
    for (const Button& b : buttons) {
        QToolButton* button = rowButton(QString::fromUtf8(b.text), QString::fromUtf8(b.tip), row);
        connect(button, &QToolButton::clicked, this, b.action);
        layout->addWidget(button);
    }
    return row;
}

void LayerFilterPanel::updateHeading() {
    const QFontMetrics metrics(heading_->font());
    heading_->setText(metrics.elidedText(headingText_, Qt::ElideRight, heading_->width()));
    heading_->setToolTip(headingText_);
}

bool LayerFilterPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == heading_ && event->type() == QEvent::Resize)
        updateHeading();
    return QWidget::eventFilter(watched, event);
}

std::shared_ptr<Layer> LayerFilterPanel::layerOwner() const {
    if (!document_ || !layer_)
        return nullptr;
    for (const LayerPtr& layer : document_->layers->layers)
        if (layer.get() == layer_)
            return layer;
    return nullptr;
}

void LayerFilterPanel::repaintCanvas() {
    if (canvas_)
        canvas_->update();
}

void LayerFilterPanel::addFilter(std::unique_ptr<Filter> filter) {
    if (!filter || !document_ || !layer_ || !stacks_)
        return;
    closeEditor();
    addBefore_ = historyFilterStackOf(*stacks_, layer_);
    addLabel_ = "Add Filter: " + filter->name().toStdString();
    auto* editor =
        new FilterDialog(document_, canvas_, stacks_, layer_, std::move(filter), -1, this, textureLibrary_);
    hostEditor(editor);
    unrecordedAdd_ = editor->cannotOpen() ? nullptr : editor;
}

void LayerFilterPanel::recordUnrecordedAdd(const QObject* editor) {
    if (!editor || editor != unrecordedAdd_)
        return;
    unrecordedAdd_ = nullptr;
    if (!document_ || !stacks_ || !layer_)
        return;
    document_->history->pushFilterChange(addLabel_, layerOwner(), document_->layers->indexOf(layer_),
                                         std::move(addBefore_), historyFilterStackOf(*stacks_, layer_));
    document_->modified = true;
}

void LayerFilterPanel::editFilter(int index) {
    if (!document_ || !layer_ || !stacks_)
        return;
    closeEditor();
    hostEditor(new FilterDialog(document_, canvas_, stacks_, layer_, nullptr, index, this, textureLibrary_));
}

void LayerFilterPanel::hostEditor(FilterDialog* editor) {
    editor_ = editor;
    editor->attach(layerOwner(), false);
    // The rows follow the stack the editor left, once it is fully gone.
    connect(editor, &FilterDialog::historyChanged, this, [this, editor] {
        if (unrecordedAdd_ == editor)
            unrecordedAdd_ = nullptr;
    });
    connect(editor, &QObject::destroyed, this, [this](QObject* gone) {
        // Gone without the panel letting go of it (its host closed it): it was flushed there.
        recordUnrecordedAdd(gone);
        QTimer::singleShot(0, this, [this] {
            rebuild();
            emit changed();
        });
    });
    const QString title = editor->windowTitle();
    emit filterEditorReady(editor, title.isEmpty() ? QStringLiteral("Filter") : title);
    rebuild();
}

} // namespace vesk
