/*
 * Draws and runs a bar of square command buttons that are painted and hit-tested here rather than
 * being child widgets. Nearly all the geometry works in one coordinate along the bar, so the same
 * code serves a row and a column. A press records a button index, moves either toggle its pressed
 * look or reorder the list in place, and the release emits either the command or a layout change.
 * Commands are not carried out here: clicks and the menu's bar-level entries leave as signals for
 * the owner. Icons are rendered from SVG into a cache that all bars share, with the caption drawn
 * as text when no icon loads.
 */
#include "ui/overlays/overlay_button_bar.h"

#include "settings/app_settings.h"
#include "settings/stored_value.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/overlays/overlay_number_list.h"
#include "ui/overlays/overlay_slider.h"

#include <QEvent>
#include <QHash>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QSvgRenderer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

// Stands outside the namespace because Q_INIT_RESOURCE declares an external function and cannot be
// used inside one.
static void initButtonBarIcons() {
    Q_INIT_RESOURCE(buttonbar_icons);
    // The eraser's icon is the brush modes' own.
    Q_INIT_RESOURCE(panel_icons);
}

namespace vesk {

namespace {

struct ActionInfo {
    const char* caption;
    const char* title;
    const char* icon;
    const char* shortcutId; // empty: no command key
};

// Indexed directly by the Action value, so the rows must stay in enum order. A new Action needs
// its row here too: a missing one would hold null pointers, and the tooltip code reads
// shortcutId[0].
constexpr ActionInfo kActions[OverlayButtonBar::Count] = {
    {"Clone Stamp", "Clone Stamp", "buttonbar/clone_stamp", "paint.cloneStampToggle"},
    {"Sample All Layers", "Sample All Layers", "buttonbar/sample_all", ""},
    {"Eraser", "Eraser", "brushmodes/eraser", "paint.selectEraserBrush"},
    {"Liquify", "Liquify", "buttonbar/liquify", "filter.liquify"},
    {"Undo", "Undo", "buttonbar/undo", "edit.undo"},
    {"Redo", "Redo", "buttonbar/redo", "edit.redo"},
    {"Mirror", "Mirror View", "buttonbar/flip_horizontal", "view.mirror"},
    {"Quick Mask", "Quick Mask", "buttonbar/quick_mask", "select.quickMask"},
    {"Mask Prev", "Mask Preview", "buttonbar/mask_preview", "select.maskPreview"},
    {"Greyscale", "Greyscale Proof", "buttonbar/greyscale", "view.greyscaleProof"},
};

// Action values are also cast from plain integers, so the lookups below check the range before
// they index the table.
bool inRange(int a) {
    return a >= 0 && a < OverlayButtonBar::Count;
}

// Shared by every bar; dropped whole when the icon style changes.
QHash<quint64, QPixmap>& iconCache() {
    static QHash<quint64, QPixmap> cache;
    return cache;
}

int ratioSteps(qreal ratio) {
    return int(std::lround(ratio * 4.0));
}

OverlayButtonBar::Button newButton(OverlayButtonBar::Action action) {
    OverlayButtonBar::Button b;
    b.action = action;
    return b;
}

} // namespace

QString overlayActionShortLabel(OverlayButtonBar::Action a) {
    return inRange(a) ? QString::fromLatin1(kActions[a].caption) : QString();
}

QString overlayActionTitle(OverlayButtonBar::Action a) {
    return inRange(a) ? QString::fromLatin1(kActions[a].title) : QString();
}

QString overlayActionIcon(OverlayButtonBar::Action a) {
    return inRange(a) ? QString::fromLatin1(kActions[a].icon) : QString();
}

QString overlayActionTooltip(OverlayButtonBar::Action a) {
    const QString title = overlayActionTitle(a);
    if (!inRange(a) || kActions[a].shortcutId[0] == '\0')
        return title;
    return ShortcutRegistry::withShortcutHint(title, QString::fromLatin1(kActions[a].shortcutId));
}

OverlayButtonBar::OverlayButtonBar(const QString& panelKey, QWidget* parent, const QList<Action>& actions)
    : OverlayPanel(panelKey, QStringLiteral("Buttons"), parent) {
    // The static initialiser runs once for the whole process, when the first bar is built and so
    // before any bar paints an icon.
    static const bool iconsReady = (initButtonBarIcons(), true);
    Q_UNUSED(iconsReady);
    // An empty list becomes a single Clone Stamp button, so a bar starts with at least one;
    // removeAction and loadExtra keep it that way.
    const QList<Action> initial = actions.isEmpty() ? QList<Action>{CloneStamp} : actions;
    for (Action a : initial)
        buttons_.push_back(newButton(a));
    setMouseTracking(true);
    updateFixedSize();
    // With this as the context object the connection ends with the bar. Each bar clears the same
    // shared cache; a repeated clear only means the icons are rendered again.
    connect(&AppSettings::instance(), &AppSettings::iconStyleChanged, this, [this](int) {
        iconCache().clear();
        update();
    });
}

OverlayButtonBar::~OverlayButtonBar() = default;

QList<OverlayButtonBar::Action> OverlayButtonBar::actions() const {
    QList<Action> out;
    for (const Button& b : buttons_)
        out.push_back(b.action);
    return out;
}

void OverlayButtonBar::updateFixedSize() {
    // 22 px before the first button plus 49 per button, less the last 5 px gap, plus the 6 px
    // margin. One button gives 72 = 22 + 44 + 6, two give 121.
    const int length = int(buttons_.size()) * kButtonStep + 23;
    if (vertical_)
        setFixedSize(kThickness, length);
    else
        setFixedSize(length, kThickness);
}

void OverlayButtonBar::removeAction(int index) {
    if (buttons_.size() <= 1 || index < 0 || index >= int(buttons_.size()))
        return;
    buttons_.erase(buttons_.begin() + index);
    // The size follows the button count, so it is brought up to date before the layout is applied,
    // and listeners hear of the edit last.
    updateFixedSize();
    applyLayout();
    resnap();
    emit layoutEdited();
}

void OverlayButtonBar::appendAction(Action action) {
    buttons_.push_back(newButton(action));
    updateFixedSize();
    applyLayout();
    emit layoutEdited();
}

int OverlayButtonBar::buttonAt(const QPoint& p) const {
    // Only the position along the bar counts, so the margins beside a button belong to it. With
    // the first button at 22, position 70 gives 48, which lies in the gap (44 to 48), and 71 gives
    // 49, the start of button 1. Negative values are refused first because integer division would
    // round them to button 0.
    const int a = alongOf(p) - kFirstButton;
    if (a < 0 || a / kButtonStep >= int(buttons_.size()) || a % kButtonStep >= kButtonSize)
        return -1;
    return a / kButtonStep;
}

QRect OverlayButtonBar::buttonRect(int i) const {
    const int along = kFirstButton + kButtonStep * i;
    return vertical_ ? QRect(6, along, kButtonSize, kButtonSize) : QRect(along, 6, kButtonSize, kButtonSize);
}

QPixmap OverlayButtonBar::iconPixmap(Action action, const QColor& colour) const {
    const QString name = overlayActionIcon(action);
    if (name.isEmpty())
        return QPixmap();
    const bool tinted = AppSettings::instance().iconStyle() == 1;
    // Untinted icons use one fixed transparent colour here, so every requested colour shares a
    // single cache entry.
    const QColor tint = tinted ? colour : QColor(0, 0, 0, 0);
    const qreal ratio = devicePixelRatioF();
    // The action sits from bit 40 up, the tint in bits 8 to 39 and the ratio steps in the low
    // byte. The fields stay apart while the steps are below 256. The tint includes its alpha, so
    // checked and unchecked looks get separate entries.
    const quint64 key =
        ((quint64(uint32_t(action)) << 32 | quint64(tint.rgba())) << 8) ^ quint64(ratioSteps(ratio));
    QHash<quint64, QPixmap>& cache = iconCache();
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return found.value();

    QSvgRenderer svg(QStringLiteral(":/resources/icons/") + name + QStringLiteral(".svg"));
    if (!svg.isValid()) {
        // Kept, so a missing file is looked for once per tint and ratio.
        cache.insert(key, QPixmap());
        return QPixmap();
    }
    // Physical pixels: a ratio of 1.25 gives a 40 px pixmap. Setting the ratio before the painter
    // opens lets the drawing below use 32 by 32 logical units.
    const int side = int(std::lround(32.0 * ratio));
    QPixmap pm(side, side);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the cache.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(0, 0, 32, 32));
        if (tinted) {
            // SourceIn keeps the coverage of the rendered SVG and replaces its colour with the
            // tint, scaled by the tint's alpha.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(0, 0, 32, 32), tint);
        }
    }
    cache.insert(key, pm);
    return pm;
}

void OverlayButtonBar::paintButtons(QPainter& p, const Button& button, const QRect& r,
                                    bool pressedLook) const {
    const QPalette& pal = palette();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink = pal.color(QPalette::WindowText);
    const QColor accent = pal.color(QPalette::Highlight);
    // The caller marks the pressed button; the look also needs the pointer to be still over it, so
    // sliding off shows that a release would not click. A checked button is drawn down either way
    // and only gets a stronger fill.
    const bool held = pressedLook && pressedUnderPointer_;
    QColor fill;
    bool down = false;
    if (button.checked) {
        fill = accent;
        fill.setAlpha(held ? 255 : 220);
        down = true;
    } else {
        fill = ink;
        fill.setAlpha(held ? 55 : 24);
        down = held;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(r), 8, 8);

    // Pressed in: a shadow under the top edge; raised: a highlight.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(down ? QColor(0, 0, 0, 90) : QColor(255, 255, 255, 40), 1));
    p.drawLine(QPointF(r.x() + 4, r.y() + 2), QPointF(r.x() + r.width() - 4, r.y() + 2));

    QColor outline = ink;
    outline.setAlpha(40);
    p.setPen(QPen(outline, 1));
    // The half-pixel inset centres the 1 px pen on whole pixels inside the button.
    p.drawRoundedRect(QRectF(r.x() + 0.5, r.y() + 0.5, r.width() - 1, r.height() - 1), 8, 8);

    QColor iconColour = button.checked ? pal.color(QPalette::HighlightedText) : ink;
    iconColour.setAlpha(button.checked ? 255 : 220);
    const QPixmap icon = iconPixmap(button.action, iconColour);
    if (icon.isNull()) {
        QFont font = p.font();
        font.setWeight(QFont::Bold);
        font.setPointSizeF(7.5);
        p.setFont(font);
        p.setPen(iconColour);
        p.drawText(r.adjusted(2, 2, -2, -2).translated(0, down ? 1 : 0), Qt::AlignCenter | Qt::TextWordWrap,
                   overlayActionShortLabel(button.action));
        return;
    }
    // The pixmap's size is in physical pixels: 48 at ratio 1.5 is 32 logical, which leaves 6 px on
    // each side of a 44 px button.
    const QSize logical = (QSizeF(icon.size()) / icon.devicePixelRatio()).toSize();
    const int x = r.x() + (r.width() - logical.width()) / 2;
    const int y = r.y() + (r.height() - logical.height()) / 2 + (down ? 1 : 0);
    p.drawPixmap(x, y, icon);
}

void OverlayButtonBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    paintFrame(p, QRectF(rect()), 1.0f, pal);
    if (vertical_)
        paintGrip(p, QRect(0, 2, width(), 14), true, pal);
    else
        paintGrip(p, QRect(2, 0, 14, height()), false, pal);
    const int n = int(buttons_.size());
    for (int i = 0; i < n; ++i) {
        // The list is already in its new order during a drag, so this slot shows as the gap where
        // the button will land. The button itself is drawn last, above its neighbours.
        if (reordering_ && i == pressedIndex_)
            continue;
        paintButtons(p, buttons_[size_t(i)], buttonRect(i), i == pressedIndex_);
    }
    if (reordering_ && pressedIndex_ >= 0 && pressedIndex_ < n) {
        // Keeps the floating button between the first and last slots; with three buttons its start
        // stays within 22 to 120.
        const int start =
            std::clamp(dragPosition_ - pressOffset_, kFirstButton, kFirstButton + kButtonStep * (n - 1));
        const QRect floating =
            vertical_ ? QRect(6, start, kButtonSize, kButtonSize) : QRect(start, 6, kButtonSize, kButtonSize);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 55));
        p.drawRoundedRect(
            QRectF(floating.x() - 1, floating.y() + 1.5, floating.width(), floating.height() + 1.5), 8, 8);
        paintButtons(p, buttons_[size_t(pressedIndex_)], floating, false);
    }
}

bool OverlayButtonBar::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int index = buttonAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), overlayActionTooltip(buttons_[size_t(index)].action), this);
        else
            QToolTip::hideText();
        e->accept();
        return true;
    }
    return OverlayPanel::event(e);
}

void OverlayButtonBar::mousePressEvent(QMouseEvent* e) {
    // The base class goes first, so isDragging() already tells whether this press moves the panel
    // instead of a button.
    OverlayPanel::mousePressEvent(e);
    if (isDragging() || e->button() != Qt::LeftButton)
        return;
    reordering_ = false;
    const QPoint p = e->position().toPoint();
    const int index = buttonAt(p);
    if (index >= 0) {
        pressedIndex_ = index;
        pressedUnderPointer_ = true;
        pressPoint_ = p;
        // Where in the button the pointer took hold: a press at 80 on button 1, which starts at
        // 71, gives 9. The drag subtracts it so the button does not jump to the pointer.
        pressOffset_ = alongOf(p) - (kFirstButton + kButtonStep * index);
        update();
    } else {
        pressedIndex_ = -1;
    }
}

void OverlayButtonBar::mouseMoveEvent(QMouseEvent* e) {
    OverlayPanel::mouseMoveEvent(e);
    if (isDragging() || pressedIndex_ < 0)
        return;
    const QPoint p = e->position().toPoint();
    const int a = alongOf(p);
    const int n = int(buttons_.size());
    // Up to 5 px of movement still counts as a click. Once passed, reordering stays on until the
    // release, so returning to the start does not turn the drag back into a click.
    if (!reordering_ && n >= 2 && std::abs(a - alongOf(pressPoint_)) > 5) {
        reordering_ = true;
        setCursor(Qt::ClosedHandCursor);
    }
    if (reordering_) {
        // The 2 added below is half a step (24) less the first slot's start (22). Pointer 105 with
        // offset 9 gives start 96, and 98 / 49 is slot 2; start 95 still gives slot 1, the
        // midpoint between 71 and 120 being 95.5.
        dragPosition_ = a;
        // The slot whose start is nearest to the floating button's start.
        const int target = std::clamp((a - pressOffset_ + 2) / kButtonStep, 0, n - 1);
        if (target != pressedIndex_) {
            // Copied before the erase, so the checked flag travels with the button. After the
            // erase the target is at most the new size, which insert accepts as the end.
            const Button moved = buttons_[size_t(pressedIndex_)];
            buttons_.erase(buttons_.begin() + pressedIndex_);
            buttons_.insert(buttons_.begin() + target, moved);
            pressedIndex_ = target;
        }
        update();
        return;
    }
    const bool under = buttonAt(p) == pressedIndex_;
    if (under != pressedUnderPointer_) {
        pressedUnderPointer_ = under;
        update();
    }
}

void OverlayButtonBar::mouseReleaseEvent(QMouseEvent* e) {
    OverlayPanel::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || pressedIndex_ < 0)
        return;
    // The press state is copied and reset before any signal goes out, so a handler finds the
    // gesture already finished.
    const bool reordered = reordering_;
    const int pressed = pressedIndex_;
    pressedIndex_ = -1;
    pressedUnderPointer_ = true;
    reordering_ = false;
    setCursor(Qt::ArrowCursor);
    // A reorder is reported once, at the release, however many slots were crossed, and never also
    // triggers the command.
    if (reordered)
        emit layoutEdited();
    else if (buttonAt(e->position().toPoint()) == pressed)
        emit actionTriggered(buttons_[size_t(pressed)].action);
    update();
}

bool OverlayButtonBar::canGlueTo(const QObject* other) const {
    return qobject_cast<const OverlayButtonBar*>(other) != nullptr;
}

// Positions 16 to 21 are neither handle nor button, since the first button starts at 22.
bool OverlayButtonBar::isDragHandle(const QPoint& point) const {
    return alongOf(point) < kDragHandleLength;
}

void OverlayButtonBar::fitToParent(const QSize&) {
    // A bar on none of the four edges keeps the orientation it has.
    bool vertical = vertical_;
    if (layout.edge == Left || layout.edge == Right)
        vertical = true;
    else if (layout.edge == Top || layout.edge == Bottom)
        vertical = false;
    if (vertical == vertical_)
        return;
    vertical_ = vertical;
    updateFixedSize();
}

void OverlayButtonBar::saveExtra(QSettings& s) {
    // Only the order and orientation are stored; the checked flags are not, and loaded buttons
    // start unchecked.
    storeIfChanged(s, key + QStringLiteral("/actions"), joinOverlayNumberList(actions()));
    storeIfChanged(s, key + QStringLiteral("/vertical"), vertical_);
}

void OverlayButtonBar::loadExtra(QSettings& s) {
    const QString text = s.value(key + QStringLiteral("/actions")).toString();
    // A missing or unusable list leaves the present buttons in place, so loading cannot empty the
    // bar.
    if (!text.isEmpty()) {
        const QList<int> numbers = parseOverlayNumberList(text, Count);
        if (!numbers.isEmpty()) {
            buttons_.clear();
            for (int n : numbers)
                buttons_.push_back(newButton(Action(n)));
        }
    }
    vertical_ = s.value(key + QStringLiteral("/vertical"), vertical_).toBool();
    // Comes last because the size depends on both the button count and the orientation just read.
    updateFixedSize();
}

QSize OverlayButtonBar::sizeForEdge(int edge) const {
    return orientedSizeForEdge(size(), vertical_, edge);
}

void OverlayButtonBar::addContextMenuItems(QMenu* menu, const QPoint& point) {
    QMenu* add = menu->addMenu(QStringLiteral("Add Button"));
    const QList<Action> present = actions();
    for (int a = 0; a < Count; ++a) {
        const Action action = Action(a);
        if (present.contains(action))
            continue;
        connect(add->addAction(overlayActionTitle(action)), &QAction::triggered, this,
                [this, action] { appendAction(action); });
    }
    // With every action already on the bar the submenu is empty and is greyed out.
    add->menuAction()->setEnabled(!add->isEmpty());

    const int index = buttonAt(point);
    // Matches removeAction's refusal of the last button; otherwise Detach would announce a button
    // that is still on the bar.
    if (index >= 0 && buttons_.size() >= 2) {
        const Action action = buttons_[size_t(index)].action;
        const QString title = overlayActionTitle(action);
        connect(menu->addAction(QStringLiteral("Detach %1 Button").arg(title)), &QAction::triggered, this,
                [this, index, action] {
                    // The button is gone before the signal, so a listener sees the bar without it.
                    // The action is captured separately because the index then points at a
                    // neighbour or past the end.
                    removeAction(index);
                    emit buttonDetached(action);
                });
        connect(menu->addAction(QStringLiteral("Remove %1 Button").arg(title)), &QAction::triggered, this,
                [this, index] { removeAction(index); });
    }

    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("New Button Bar")), &QAction::triggered, this,
            [this] { emit newBarRequested(); });
    // The bar neither creates nor deletes bars itself; both requests go to the owner.
    connect(menu->addAction(QStringLiteral("Remove Button Bar")), &QAction::triggered, this,
            [this] { emit removeRequested(); });
}

} // namespace vesk
