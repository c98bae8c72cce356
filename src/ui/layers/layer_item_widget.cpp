/*
 * Shows one layer as a row with an eye, thumbnails, name, blend mode and lock buttons, and turns
 * mouse input on it into signals. The row keeps its own copy of the layer's state and identifies
 * the layer in its signals by the index it was built with. An event filter on the children passes
 * their mouse events to handleMouse, which picks the action from the target and the modifiers and
 * leaves plain presses and drags on the mask to handleMaskGesture. Visibility, locks and the name
 * change in the row before their signal goes out; clipping and the mask actions are only
 * requested, and the row's look stays as it is until its owner acts.
 */
#include "ui/layers/layer_item_widget.h"

#include "document/layers/layer.h"
#include "ui/layers/layer_thumbnails.h"
#include "ui/layers/row_decor_overlay.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// Stays outside the namespace because the macro declares a function that the resource code defines
// at global scope; inside vesk the declaration would name another function and fail to link.
static void initLayerIcons() {
    Q_INIT_RESOURCE(layer_icons);
}

namespace vesk {

namespace {

constexpr int kRowHeight = 32;
constexpr int kClipZoneHeight = 7;
constexpr int kIconSize = 14;

const QString kEyeIcon = QStringLiteral(":/resources/icons/layers/eye_on.svg");
const QString kLockOnIcon = QStringLiteral(":/resources/icons/layers/lock_on.svg");
const QString kLockOffIcon = QStringLiteral(":/resources/icons/layers/lock_off.svg");
const QString kAlphaLockOnIcon = QStringLiteral(":/resources/icons/layers/alpha_lock_on.svg");
const QString kAlphaLockOffIcon = QStringLiteral(":/resources/icons/layers/alpha_lock_off.svg");
const char* const kPlainBorder = "border:1px solid #444;";
const char* const kTargetBorder = "border:2px solid #e6b480;";

// Dark text reads better than light on a light label colour.
bool isLightLabel(const QColor& c) {
    // Weighs the channels by how bright they look. The yellow (200, 184, 48) gives about 0.68 and
    // counts as light, the green (80, 152, 80) about 0.48 and does not. A layer without a tag has
    // an invalid colour and keeps the light text.
    return c.isValid() && 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF() > 0.55;
}

// Without a focus policy, a click on the button leaves the keyboard focus where it is, for
// instance in a name being edited.
QPushButton* flatButton(QWidget* parent, QSize size) {
    auto* b = new QPushButton(parent);
    b->setFixedSize(size);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* thumbnailLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFixedSize(32, 32);
    l->setAlignment(Qt::AlignCenter);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// The label owns the effect, and setting a new one deletes the one before, so updateBlendLabel can
// call this on each restyle without piling effects up.
void setShadow(QLabel* label, bool darkText) {
    auto* shadow = new QGraphicsDropShadowEffect(label);
    shadow->setBlurRadius(2.5);
    shadow->setOffset(0, 1);
    shadow->setColor(darkText ? QColor(255, 255, 255, 180) : QColor(0, 0, 0, 200));
    label->setGraphicsEffect(shadow);
}

// Shift adds one and Alt two: Ctrl alone replaces, with Shift adds, with Alt subtracts, with
// both intersects.
SelectionMode selectionModeOf(Qt::KeyboardModifiers mods) {
    // The sum is cast straight to the enum, so SelectionMode has to keep its values in the order
    // replace, add, subtract, intersect. Ctrl is not looked at here; handleMouse has tested it
    // before calling.
    int mode = 0;
    if (mods & Qt::ShiftModifier)
        mode += 1;
    if (mods & Qt::AltModifier)
        mode += 2;
    return SelectionMode(mode);
}

} // namespace

// The order matters: the icons are registered before a button loads one, build creates the widgets
// before the update methods touch them, and the overlay comes last so that build's loop over the
// children does not pick it up.
LayerItemWidget::LayerItemWidget(int layerIndex, const QString& name, bool visible, bool locked,
                                 bool alphaLocked, bool active, bool hasMask, bool editingMask,
                                 bool maskEnabled, BlendMode blendMode, const QColor& labelColour,
                                 QWidget* parent)
    : QWidget(parent), layerIndex_(layerIndex), name_(name), visible_(visible), locked_(locked),
      alphaLocked_(alphaLocked), active_(active), hasMask_(hasMask), editingMask_(editingMask),
      maskEnabled_(maskEnabled), blendMode_(blendMode), labelColour_(labelColour) {
    initLayerIcons();
    build();
    updateEyeButton();
    updateAlphaLockButton();
    updateLockButton();
    updateBlendLabel();
    maskLabel_->setVisible(hasMask_);
    addMaskButton_->setVisible(!hasMask_);
    updateMaskTooltip();
    setSelectedLook();
    overlay_ = new RowDecorOverlay(this);
    overlay_->setState(clipped_, clipHover_, active_);
}

// Takes the row's state from the layer, always starting as not active. A mask counts as being
// edited only when the layer has one, whatever its editMask flag says.
LayerItemWidget::LayerItemWidget(const Layer& layer, int layerIndex, QWidget* parent)
    : LayerItemWidget(layerIndex, QString::fromStdString(layer.name), layer.visible, layer.locked,
                      layer.alphaLock, false, bool(layer.mask), layer.mask && layer.editMask,
                      layer.maskEnabled, layer.blendMode, layer.colourTag, parent) {
    isAdjustment_ = layer.adjustment.isAdjustment();
    isFill_ = layer.fill.kind != FillKind::None;
    setClipped(layer.clipped);
    setIsGroup(layer.isGroupFolder());
    setGroupOpen(layer.groupOpen);
    setPassThrough(layer.passThrough);
    // The first constructor wrote the caption before the group flags were known, and their setters
    // refresh only the expand button, so the caption is built again to show "Pass Through" where
    // it applies.
    updateBlendLabel();
}

LayerItemWidget::~LayerItemWidget() {
    // A row may go with the list while Alt is held over it or a mask is being dragged from
    // it: no cursor of the row may outlive it.
    if (clipCursorPushed_)
        QGuiApplication::restoreOverrideCursor();
    if (dragCursorPushed_)
        QGuiApplication::restoreOverrideCursor();
}

void LayerItemWidget::build() {
    setFixedHeight(kRowHeight);
    // Moves must arrive with no button held as well, since the clip hover follows the bare
    // pointer.
    setMouseTracking(true);
    rowLayout_ = new QHBoxLayout(this);
    rowLayout_->setContentsMargins(1, 0, 1, 0);
    rowLayout_->setSpacing(2);

    expandButton_ = flatButton(this, QSize(14, 20));
    expandButton_->setStyleSheet(QStringLiteral("border:none; color:#aaa; font-size:9px;"));
    expandButton_->hide();
    rowLayout_->addWidget(expandButton_);

    eyeButton_ = flatButton(this, QSize(20, 20));
    eyeButton_->setIconSize(QSize(kIconSize, kIconSize));
    rowLayout_->addWidget(eyeButton_);

    auto* thumbs = new QHBoxLayout;
    thumbs->setContentsMargins(0, 0, 0, 0);
    thumbs->setSpacing(0);
    thumbLabel_ = thumbnailLabel(this);
    thumbLabel_->setToolTip(QStringLiteral("Layer thumbnail - click to edit layer pixels"));
    thumbs->addWidget(thumbLabel_);
    maskLabel_ = thumbnailLabel(this);
    // A right-click makes the label emit customContextMenuRequested instead of going on to the
    // row; nothing in the row itself answers it.
    maskLabel_->setContextMenuPolicy(Qt::CustomContextMenu);
    thumbs->addWidget(maskLabel_);
    addMaskButton_ = flatButton(this, QSize(32, 32));
    addMaskButton_->setText(QStringLiteral("+"));
    addMaskButton_->setToolTip(QStringLiteral("Add layer mask"));
    addMaskButton_->setStyleSheet(
        QStringLiteral("color:#888; border:1px dashed #555; border-radius:2px; font-weight:bold;"));
    thumbs->addWidget(addMaskButton_);
    rowLayout_->addLayout(thumbs);

    textColumn_ = new QWidget(this);
    textColumn_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(textColumn_);
    column->setContentsMargins(2, 0, 2, 2);
    column->setSpacing(0);
    nameStack_ = new QStackedWidget(textColumn_);
    nameStack_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    nameLabel_ = new QLabel(nameStack_);
    QFont nameFont = nameLabel_->font();
    nameFont.setPixelSize(10);
    nameLabel_->setFont(nameFont);
    // An explicit minimum replaces the label's own, which is the width of its whole text. Without
    // it a long name would hold the row wide and elideName could never shorten it.
    nameLabel_->setMinimumWidth(20);
    nameEdit_ = new QLineEdit(name_, nameStack_);
    nameEdit_->setFont(nameFont);
    nameEdit_->setFrame(false);
    nameStack_->addWidget(nameLabel_);
    nameStack_->addWidget(nameEdit_);
    nameStack_->setCurrentIndex(0);
    column->addWidget(nameStack_);
    blendLabel_ = new QLabel(textColumn_);
    QFont captionFont = blendLabel_->font();
    captionFont.setPixelSize(9);
    blendLabel_->setFont(captionFont);
    blendLabel_->setMinimumWidth(20);
    column->addWidget(blendLabel_);
    rowLayout_->addWidget(textColumn_, 1);

    alphaLockButton_ = flatButton(this, QSize(20, 20));
    alphaLockButton_->setCheckable(true);
    alphaLockButton_->setIconSize(QSize(kIconSize, kIconSize));
    alphaLockButton_->setChecked(alphaLocked_);
    rowLayout_->addWidget(alphaLockButton_);
    lockButton_ = flatButton(this, QSize(20, 20));
    lockButton_->setCheckable(true);
    lockButton_->setIconSize(QSize(kIconSize, kIconSize));
    lockButton_->setChecked(locked_);
    rowLayout_->addWidget(lockButton_);
    propertiesButton_ = flatButton(this, QSize(18, 20));
    propertiesButton_->setText(QStringLiteral("⋯"));
    propertiesButton_->setToolTip(QStringLiteral("Layer properties..."));
    rowLayout_->addWidget(propertiesButton_);

    // The overlay is made after this, so it is neither tracked nor filtered.
    for (QWidget* child : findChildren<QWidget*>()) {
        // The search goes through all levels, so the labels inside the text column are included. A
        // child created after this loop would get no tracking and its clicks would not reach
        // handleMouse.
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }

    // Connected after the setChecked calls above, so the starting state emits nothing. The signal
    // also fires when code changes the button later, not only on a click.
    connect(lockButton_, &QPushButton::toggled, this, [this](bool on) {
        locked_ = on;
        updateLockButton();
        // The name is greyed while the layer is locked, so the labels are restyled along with the
        // icon.
        updateBlendLabel();
        emit lockChanged(layerIndex_, on);
    });
    connect(alphaLockButton_, &QPushButton::toggled, this, [this](bool on) {
        alphaLocked_ = on;
        updateAlphaLockButton();
        emit alphaLockChanged(layerIndex_, on);
    });
    connect(expandButton_, &QPushButton::clicked, this, [this] { emit groupToggleRequested(layerIndex_); });
    connect(addMaskButton_, &QPushButton::clicked, this, [this] { emit maskAddRequested(layerIndex_); });
    connect(propertiesButton_, &QPushButton::clicked, this, [this] { emit propertiesClicked(layerIndex_); });
    connect(nameEdit_, &QLineEdit::editingFinished, this, &LayerItemWidget::commitRename);
}

// --- State from the panel

void LayerItemWidget::setClipped(bool on) {
    clipped_ = on;
    applyIndent();
    refreshOverlay();
}

void LayerItemWidget::setIsGroup(bool on) {
    isGroup_ = on;
    updateExpandButton();
}

void LayerItemWidget::setGroupOpen(bool open) {
    groupOpen_ = open;
    updateExpandButton();
}

void LayerItemWidget::setPassThrough(bool on) {
    passThrough_ = on;
    updateExpandButton();
}

void LayerItemWidget::setDepth(int depth) {
    depth_ = std::max(0, depth);
    applyIndent();
}

// Changes only the look and emits nothing, unlike a click on the eye, so an owner can call it
// while answering visibilityChanged without starting a loop.
void LayerItemWidget::setVisibleLayer(bool visible) {
    visible_ = visible;
    updateEyeButton();
}

void LayerItemWidget::updateExpandButton() {
    expandButton_->setVisible(isGroup_);
    expandButton_->setText(groupOpen_ ? QStringLiteral("v") : QStringLiteral(">"));
    expandButton_->setToolTip(groupOpen_ ? QStringLiteral("Collapse group") : QStringLiteral("Expand group"));
}

void LayerItemWidget::applyIndent() {
    // Each level of nesting adds 12 pixels, and a clipped layer starts 13 further in than an
    // unclipped one. At depth 2 the left margin is 25, or 38 when clipped.
    rowLayout_->setContentsMargins(12 * depth_ + (clipped_ ? 14 : 1), 0, 1, 0);
}

void LayerItemWidget::setLayerThumbnail(const QPixmap& pixmap) {
    thumbLabel_->setPixmap(pixmap);
}

void LayerItemWidget::setMaskThumbnail(const QPixmap& pixmap) {
    maskLabel_->setPixmap(pixmap);
}

// --- Look

void LayerItemWidget::updateEyeButton() {
    // A hidden layer shows an empty button: the gap reads as "off" better than a crossed eye.
    eyeButton_->setIcon(visible_ ? layerIconFromSvg(this, kEyeIcon, kIconSize) : QIcon());
    eyeButton_->setToolTip(visible_
                               ? QStringLiteral("Hide layer (hold and sweep to toggle a run of layers)")
                               : QStringLiteral("Show layer (hold and sweep to toggle a run of layers)"));
}

void LayerItemWidget::updateLockButton() {
    lockButton_->setIcon(layerIconFromSvg(this, locked_ ? kLockOnIcon : kLockOffIcon, kIconSize));
    lockButton_->setToolTip(locked_ ? QStringLiteral("Unlock layer") : QStringLiteral("Lock layer"));
}

void LayerItemWidget::updateAlphaLockButton() {
    alphaLockButton_->setIcon(
        layerIconFromSvg(this, alphaLocked_ ? kAlphaLockOnIcon : kAlphaLockOffIcon, kIconSize));
    alphaLockButton_->setToolTip(
        alphaLocked_ ? QStringLiteral("Transparency locked - painting is limited to recolouring\n"
                                      "already-painted bits of this layer. Click to unlock.")
                     : QStringLiteral("Transparency unlocked - paint anywhere on this layer"));
}

// Restyles the name as well as the caption, because both depend on the label colour. It has to run
// after a change to the lock, the active state, the blend mode or the group flags.
void LayerItemWidget::updateBlendLabel() {
    const bool dark = isLightLabel(labelColour_);
    QString nameStyle;
    if (locked_)
        nameStyle += QStringLiteral("color: #888;");
    if (active_)
        nameStyle += QStringLiteral("font-weight: bold;");
    // Written after the grey for a locked layer because the last colour in a style sheet wins: a
    // locked layer on a light label gets black text.
    if (dark)
        nameStyle += QStringLiteral("color: #000;");
    nameLabel_->setStyleSheet(nameStyle);

    // The flag counts only for a group; on another layer it is ignored and the blend mode's name
    // is shown.
    const bool passThroughGroup = isGroup_ && passThrough_;
    const QString caption =
        passThroughGroup ? QStringLiteral("Pass Through") : QString::fromLatin1(blendModeName(blendMode_));
    blendLabel_->setText(caption);
    // A Normal layer's caption steps back; anything else is worth noticing.
    const double opacity = (blendMode_ != BlendMode::Normal || passThroughGroup) ? 1.0 : 0.65;
    blendLabel_->setStyleSheet(
        (dark ? QStringLiteral("color: rgba(0,0,0,%1);") : QStringLiteral("color: rgba(255,255,255,%1);"))
            .arg(QString::number(opacity)));
    blendLabel_->setToolTip(QStringLiteral("Blend mode: %1").arg(caption));
    setShadow(nameLabel_, dark);
    setShadow(blendLabel_, dark);
    // Bold text is wider, so the name is measured and cut again after the style has changed.
    elideName();
    update();
}

void LayerItemWidget::updateMaskTooltip() {
    if (!hasMask_)
        return;
    QString tip = editingMask_ ? QStringLiteral("Editing mask - click to edit layer")
                               : QStringLiteral("Click to edit mask");
    tip += maskEnabled_ ? QStringLiteral("\nShift-click: disable mask. Right-click: invert / fill / delete")
                        : QStringLiteral("\nMask is disabled - shift-click to re-enable. Right-click: menu");
    maskLabel_->setToolTip(tip);
}

// Cuts from the full name in name_, not from the text on show, so characters come back when the
// row grows. The floor of 10 pixels covers a label that has not been given a width yet, and the
// tooltip holds the whole name.
void LayerItemWidget::elideName() {
    const int width = std::max(10, nameLabel_->width());
    nameLabel_->setText(nameLabel_->fontMetrics().elidedText(name_, Qt::ElideRight, width));
    nameLabel_->setToolTip(name_);
}

// The borders do not depend on the selection; paintEvent shows it as a highlight, so a repaint is
// asked for only when the flag changes.
void LayerItemWidget::setSelectedLook(bool selected) {
    const bool changed = selected != selected_;
    selected_ = selected;
    setSelectedLook();
    if (changed)
        update();
}

// The thick border marks which of the two thumbnails is being edited. It appears only on the
// active row and only when there is a mask, since without one there is nothing to tell apart.
void LayerItemWidget::setSelectedLook() {
    const QString plain = QString::fromLatin1(kPlainBorder);
    if (active_ && hasMask_) {
        const QString target = QString::fromLatin1(kTargetBorder);
        thumbLabel_->setStyleSheet(editingMask_ ? plain : target);
        maskLabel_->setStyleSheet(editingMask_ ? target : plain);
    } else {
        thumbLabel_->setStyleSheet(plain);
        if (hasMask_)
            maskLabel_->setStyleSheet(plain);
    }
}

void LayerItemWidget::refreshOverlay() {
    if (overlay_)
        overlay_->setState(clipped_, clipHover_, active_);
}

// Override cursors form a stack shared by the whole application, so each push needs exactly one
// restore. clipCursorPushed_ records that this row has one on the stack, which keeps repeated
// calls balanced and lets the destructor undo it.
void LayerItemWidget::setClipHover(bool on) {
    if (on == clipHover_)
        return;
    clipHover_ = on;
    if (on && !clipCursorPushed_) {
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
        clipCursorPushed_ = true;
    } else if (!on && clipCursorPushed_) {
        QGuiApplication::restoreOverrideCursor();
        clipCursorPushed_ = false;
    }
    refreshOverlay();
    update();
}

// The zone is the strip along the row's lower edge: at a height of 32 it starts at y = 25. The
// layer at index 0 has none. p is in the row's coordinates, not a child's.
bool LayerItemWidget::isInClipZone(QPoint p) const {
    return layerIndex_ > 0 && p.y() >= height() - kClipZoneHeight && p.x() >= 0 && p.x() < width();
}

// --- Rename

void LayerItemWidget::beginRename() {
    // The editor may still hold text from an edit that was not taken, so it is filled from the
    // current name each time.
    nameEdit_->setText(name_);
    nameStack_->setCurrentIndex(1);
    // The focus is set once the current event is over, so the rest of a double click's handling
    // cannot take it away and end the edit at once. With the row as context, the call is dropped
    // if the row is deleted first.
    QTimer::singleShot(0, this, [this] {
        nameEdit_->setFocus(Qt::OtherFocusReason);
        nameEdit_->selectAll();
    });
}

bool LayerItemWidget::isRenaming() const {
    return nameStack_->currentIndex() == 1;
}

void LayerItemWidget::commitRename() {
    // Enter and the focus leaving both finish an edit; only the first one counts.
    if (!isRenaming())
        return;
    // An empty or unchanged name ends the edit without a signal. Spaces at the ends do not count:
    // " Ink " typed for a layer called Ink changes nothing.
    const QString text = nameEdit_->text().trimmed();
    const bool rename = !text.isEmpty() && text != name_;
    nameStack_->setCurrentIndex(0);
    if (rename) {
        name_ = text;
        elideName();
        emit nameChanged(layerIndex_, text);
    }
}

// --- Gestures

bool LayerItemWidget::inTextColumn(const QWidget* w) const {
    // Climbs from the widget to its parents, so the labels and the editor count as well as the
    // column itself. A null widget, as childAt gives where there is no child, is not in the
    // column.
    for (; w; w = w->parentWidget()) {
        if (w == textColumn_)
            return true;
        if (w == this)
            return false;
    }
    return false;
}

// Returning true keeps the event from the child: a press taken here does not also click the button
// under it. Returning false lets the child handle it as usual.
bool LayerItemWidget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        // The label gets its width from the row's layout, which may come after the row's.
        if (watched == nameLabel_)
            elideName();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (auto* w = qobject_cast<QWidget*>(watched); w && w != this)
            return handleMouse(w, static_cast<QMouseEvent*>(event));
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Events a child did not take come up here as well, after the filter has seen them; only
// the row's own spots (no child under the pointer) go through the table again.
void LayerItemWidget::mousePressEvent(QMouseEvent* event) {
    if (!childAt(event->position().toPoint()) && handleMouse(this, event)) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void LayerItemWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (handleMouse(this, event)) {
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void LayerItemWidget::mouseMoveEvent(QMouseEvent* event) {
    if (handleMouse(this, event)) {
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

// Decides what a mouse event means and returns true when it is used up. The order of the tests is
// part of the rules. The clip zone comes before the thumbnails because it overlaps them: Alt-click
// on the mask at y = 28 asks for clipping, at y = 10 for the mask preview.
bool LayerItemWidget::handleMouse(QWidget* target, QMouseEvent* event) {
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress;
    const bool dbl = type == QEvent::MouseButtonDblClick;
    const bool move = type == QEvent::MouseMove;
    const bool release = type == QEvent::MouseButtonRelease;
    const bool left = event->button() == Qt::LeftButton;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    const QPoint global = event->globalPosition().toPoint();

    if (target == eyeButton_) {
        // The second of two quick clicks arrives as a double click instead of a press, so both
        // count; otherwise every other fast click would be lost. The drag starts with the new
        // visibility, the state to give to the rows swept over.
        if ((press || dbl) && left) {
            visible_ = !visible_;
            updateEyeButton();
            emit visibilityChanged(layerIndex_, visible_);
            emit eyeDragBegan(layerIndex_, visible_);
            return true;
        }
        if (move && (event->buttons() & Qt::LeftButton)) {
            // While the button is held, the moves keep coming to this eye even when the pointer is
            // over another row. The position is therefore global, for the receiver to find the row
            // under it.
            emit eyeDragMoved(global);
            return true;
        }
        if (release && left) {
            emit eyeDragEnded();
            return true;
        }
    }

    const QPoint rowPoint =
        target == this ? event->position().toPoint() : target->mapTo(this, event->position().toPoint());
    if (move) {
        // Runs on each move over the row or a child, so the hint also goes away when the pointer
        // leaves the strip or a move comes without Alt. Ctrl rules it out because Ctrl belongs to
        // the selection clicks.
        setClipHover(alt && !ctrl && isInClipZone(rowPoint));
        // The mask's drag follows; a move is otherwise left to the child and the list.
        return target == maskLabel_ && handleMaskGesture(event);
    }
    if ((press || (dbl && target != this)) && left && alt && !ctrl && isInClipZone(rowPoint)) {
        emit clipToggleRequested(layerIndex_);
        return true;
    }
    // The name editor is left out, so a double click inside it selects a word as usual instead of
    // asking for a rename again.
    if (dbl && left) {
        if (target == this) {
            if (inTextColumn(childAt(rowPoint))) {
                emit renameRequested(layerIndex_);
                return true;
            }
        } else if (inTextColumn(target) && target != nameEdit_) {
            emit renameRequested(layerIndex_);
            return true;
        }
    }
    if (target == thumbLabel_ && left) {
        // On an adjustment or fill layer a double click opens its settings, and the fill goes
        // first should both flags be set. With Ctrl held it falls through to the selection below.
        if (dbl && (isAdjustment_ || isFill_) && !ctrl) {
            if (isFill_)
                emit fillEditRequested(layerIndex_);
            else
                emit adjustmentEditRequested(layerIndex_);
            return true;
        }
        // A double click counts as another press here, so fast Ctrl-clicks each make a request.
        if ((press || dbl) && ctrl) {
            emit alphaSelectRequested(layerIndex_, selectionModeOf(mods));
            return true;
        }
        if ((press || dbl) && !shift) {
            emit layerThumbClicked(layerIndex_);
            // A plain press goes on to the list, which selects the row.
            return dbl;
        }
    }
    if (target == maskLabel_) {
        // Ctrl is tested first, then Alt without Shift, then Shift with or without Alt. These
        // return before the gesture code sees the press, so nothing is armed and their release
        // does not count as a click on the mask.
        if (left && (press || dbl)) {
            if (ctrl) {
                emit maskSelectRequested(layerIndex_, selectionModeOf(mods));
                return true;
            }
            if (alt && !shift) {
                emit maskPreviewToggleRequested(layerIndex_);
                return true;
            }
            if (shift) {
                emit maskEnableToggleRequested(layerIndex_);
                return true;
            }
            // The second click of a pair is reported at once. It does not arm the gesture, so its
            // release reports nothing more.
            if (dbl) {
                emit maskThumbClicked(layerIndex_);
                return true;
            }
        }
        return handleMaskGesture(event);
    }
    return false;
}

// A plain press on the mask arms it; far enough with the button held it becomes a drag of
// the mask to another row, and a release without that is a click.
bool LayerItemWidget::handleMaskGesture(QMouseEvent* event) {
    // Positions are in the mask label's own coordinates, since handleMouse calls this only with
    // that label as target. The state runs from armed to dragging, and a release ends either one.
    const QPoint pos = event->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton) {
            maskPressArmed_ = true;
            pressPos_ = pos;
        }
        // The press itself is not used up, so it can still travel on to the list.
        return false;
    case QEvent::MouseMove:
        if (!(event->buttons() & Qt::LeftButton))
            return false;
        // The distance is the horizontal and vertical parts added together: with a drag distance
        // of 10, a move of 6 across and 4 down is enough. Disarming here keeps the release from
        // also counting as a click.
        if (maskPressArmed_ && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            maskPressArmed_ = false;
            maskDragging_ = true;
            if (!dragCursorPushed_) {
                QGuiApplication::setOverrideCursor(Qt::DragMoveCursor);
                dragCursorPushed_ = true;
            }
            emit maskDragBegan(layerIndex_);
        }
        // The event that starts the drag also reports its position, so maskDragBegan is followed
        // at once by a maskDragMoved.
        if (maskDragging_) {
            emit maskDragMoved(event->globalPosition().toPoint());
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (event->button() != Qt::LeftButton)
            return false;
        if (maskDragging_) {
            // The flag and the cursor are cleared before the signal, so a receiver that opens a
            // dialog or removes this row does not find the drag cursor still set.
            endMaskDrag();
            emit maskDragEnded(event->globalPosition().toPoint());
            return true;
        }
        if (maskPressArmed_) {
            maskPressArmed_ = false;
            // A release outside the label cancels the click but is still used up.
            if (maskLabel_->rect().contains(pos))
                emit maskThumbClicked(layerIndex_);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void LayerItemWidget::endMaskDrag() {
    maskDragging_ = false;
    if (dragCursorPushed_) {
        QGuiApplication::restoreOverrideCursor();
        dragCursorPushed_ = false;
    }
}

void LayerItemWidget::leaveEvent(QEvent* event) {
    // Once the pointer has left, no further moves come to turn the hint off, and the override
    // cursor would stay on for the whole application.
    setClipHover(false);
    QWidget::leaveEvent(event);
}

// --- Painting and size

QSize LayerItemWidget::sizeHint() const {
    return QSize(120, kRowHeight);
}

void LayerItemWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (labelColour_.isValid())
        p.fillRect(rect(), labelColour_);
    if (selected_ || active_) {
        QColor highlight = palette().color(QPalette::Highlight);
        // The highlight is translucent, so the label colour beneath shows through. Active wins
        // over selected: a row that is both is tinted once, at 46 of 255.
        highlight.setAlpha(active_ ? 46 : 30);
        p.fillRect(rect(), highlight);
    }
}

void LayerItemWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elideName();
    // The overlay is in no layout, so it is resized by hand, and raised to stay above the row's
    // other children. It is still null while the constructor runs build.
    if (overlay_) {
        overlay_->setGeometry(rect());
        overlay_->raise();
    }
}

} // namespace vesk
