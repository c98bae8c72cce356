/*
 * Turns a panel's layout, either an edge with a fraction along it or two free fractions, into a
 * position in its parent and back, and lets the user change it by dragging or by menu.
 * geometryFor() and layoutFromRect() are the two directions; applyLayout() moves the widget, and
 * resnap() lets a callback push it clear and records the result. Edits by the user, apart from a
 * drop on a glue target, end with layoutEdited, sent once the layout is final so that a listener
 * can store it.
 */
#include "ui/overlays/overlay_panel.h"

#include "settings/app_settings.h"
#include "settings/stored_value.h"
#include "ui/overlays/overlay_ghost.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace vesk {

bool OverlayPanel::hideEntryEnabled = true;

namespace {

float clampUnit(float v) {
    // std::clamp would let NaN through; NaN and the infinities become the middle, 0.5.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.5f;
}

double clampUnit(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.5;
}

QPoint rounded(const QPointF& p) {
    return p.toPoint();
}

} // namespace

OverlayPanel::OverlayPanel(const QString& panelKey, const QString& panelTitle, QWidget* parent)
    : QWidget(parent), key(panelKey), title(panelTitle) {
    setFocusPolicy(Qt::NoFocus);
    // Mouse events that a panel does not accept stop here instead of going on to the canvas.
    setAttribute(Qt::WA_NoMousePropagation);
    setCursor(Qt::ArrowCursor);
    connect(&AppSettings::instance(), &AppSettings::overlayCornerRadiusChanged, this,
            [this](int) { update(); });
    // An explicit hide keeps the panel from appearing along with its parent;
    // updateVisibleForMode() decides later.
    hide();
}

OverlayPanel::~OverlayPanel() = default;

bool OverlayPanel::canGlueTo(const QObject*) const {
    return false;
}

bool OverlayPanel::isDragHandle(const QPoint&) const {
    return true;
}

// Empty hooks for subclasses. fitToParent() runs before the position is worked out, so it may
// change the size; saveExtra() and loadExtra() run last in saveLayout() and loadLayout(), with the
// caller's settings group still open.
void OverlayPanel::fitToParent(const QSize&) {}
void OverlayPanel::saveExtra(QSettings&) {}
void OverlayPanel::loadExtra(QSettings&) {}
void OverlayPanel::addContextMenuItems(QMenu*, const QPoint&) {}

// With this default the landing size equals the present one, so showDropGhost() shows a ghost only
// for a glue target.
QSize OverlayPanel::sizeForEdge(int) const {
    return size();
}

int OverlayPanel::effectiveModes() const {
    // Value 1 is Brush and 2 is Lasso Paint. With neither set the choice is automatic and the
    // panel's default modes apply.
    const int own = layout.modes & 3;
    return own != 0 ? own : (defaultModes() & 3);
}

QRect OverlayPanel::geometryFor(const OverlayLayout& l, const QSize& size) const {
    const int w = size.width();
    const int h = size.height();
    const QWidget* parent = parentWidget();
    if (!parent)
        return QRect(0, 0, w, h);
    const int freeW = parent->width() - w;
    const int freeH = parent->height() - h;
    const auto offset = [&l](int free) {
        // Single precision, truncated toward zero.
        const float span = float(std::max(0, free - 2 * kMargin));
        // With a margin of, say, 10, a 100 px panel on an 800 px side and along 0.5, free is 700,
        // the span 680 and the offset 10 + 340 = 350.
        return kMargin + int(span * l.along);
    };
    int x = 0;
    int y = 0;
    switch (l.edge) {
    case Left:
        x = kMargin;
        y = offset(freeH);
        break;
    case Right:
        x = freeW - kMargin;
        y = offset(freeH);
        break;
    case Top:
        x = offset(freeW);
        y = kMargin;
        break;
    case Bottom:
        x = offset(freeW);
        y = freeH - kMargin;
        break;
    case Free:
        x = int(double(std::max(0, freeW)) * l.nx);
        y = int(double(std::max(0, freeH)) * l.ny);
        break;
    default:
        break;
    }
    // A panel larger than its parent has negative free space; it is put at 0 so that its top left
    // corner stays inside.
    x = std::clamp(x, 0, std::max(0, freeW));
    y = std::clamp(y, 0, std::max(0, freeH));
    return QRect(x, y, w, h);
}

OverlayPanel::OverlayLayout OverlayPanel::layoutFromRect(const QRect& r) const {
    // Visibility, modes and the fractions not set below are carried over from the current layout.
    OverlayLayout l = layout;
    const QWidget* parent = parentWidget();
    if (!parent)
        return l;
    const int leftGap = r.left();
    const int topGap = r.top();
    const int rightGap = parent->width() - (r.left() + r.width());
    const int bottomGap = parent->height() - (r.top() + r.height());
    // Distances are measured to the docked position, kMargin inside the parent, not to the border
    // itself. With a margin of 10, gaps of 18 on the left and 12 at the top give 8 and 2, so Top
    // wins if 2 is below kSnapDistance. A tie goes to the earlier of left, right, top and bottom;
    // with none near enough the panel is free.
    const int distances[4] = {std::abs(leftGap - kMargin), std::abs(rightGap - kMargin),
                              std::abs(topGap - kMargin), std::abs(bottomGap - kMargin)};
    int best = kSnapDistance;
    int edge = Free;
    for (int e = Left; e <= Bottom; ++e)
        if (distances[e] < best) {
            best = distances[e];
            edge = e;
        }
    const int freeW = leftGap + rightGap;
    const int freeH = topGap + bottomGap;
    l.edge = edge;
    // The reverse of offset() in geometryFor(): a top of 350 with a margin of 10 and 700 free
    // gives 340 / 680 = 0.5. The floor of 1 avoids a division by zero when the panel fills its
    // parent.
    if (edge == Left || edge == Right)
        l.along = clampUnit(float(r.top() - kMargin) / float(std::max(1, freeH - 2 * kMargin)));
    else if (edge == Top || edge == Bottom)
        l.along = clampUnit(float(r.left() - kMargin) / float(std::max(1, freeW - 2 * kMargin)));
    else {
        l.nx = clampUnit(double(r.left()) / double(std::max(1, freeW)));
        l.ny = clampUnit(double(r.top()) / double(std::max(1, freeH)));
    }
    return l;
}

void OverlayPanel::applyLayout() {
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    fitToParent(parent->size());
    move(geometryFor(layout, size()).topLeft());
}

// Pushes the panel clear and, if it had to move, makes the new place its layout. No signal is
// sent: a caller that wants the change stored emits layoutEdited afterwards.
void OverlayPanel::resnap() {
    if (!snapCallback)
        return;
    const QRect r = snapCallback(this, geometry(), false);
    if (r.topLeft() != pos()) {
        move(r.topLeft());
        layout = layoutFromRect(geometry());
    }
}

// The same push without touching the layout, so the panel returns to its wanted place at the next
// applyLayout().
void OverlayPanel::snapIntoPlace() {
    if (!snapCallback)
        return;
    const QRect r = snapCallback(this, geometry(), false);
    if (r.topLeft() != pos())
        move(r.topLeft());
}

void OverlayPanel::snapToEdge(int edge) {
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    layout.edge = edge;
    const int freeW = parent->width() - width();
    const int freeH = parent->height() - height();
    // The fraction comes from the current position, so the panel goes to the new edge and keeps
    // its place along it.
    if (edge == Left || edge == Right)
        layout.along = clampUnit(float(y() - kMargin) / float(std::max(1, freeH - 2 * kMargin)));
    else if (edge == Top || edge == Bottom)
        layout.along = clampUnit(float(x() - kMargin) / float(std::max(1, freeW - 2 * kMargin)));
    else {
        layout.nx = clampUnit(double(x()) / double(std::max(1, freeW)));
        layout.ny = clampUnit(double(y()) / double(std::max(1, freeH)));
    }
    applyLayout();
    resnap();
    emit layoutEdited();
}

void OverlayPanel::updateVisibleForMode() {
    // In mode 1 the tested bit is 2, so a panel with effective modes 1 is hidden and one with 3
    // can be shown.
    const bool show = enabled && layout.visible && wantsVisible() && (effectiveModes() & (1 << mode)) != 0;
    setVisible(show);
}

// A glue target takes precedence and is outlined 3 px larger on each side. Without one, the ghost
// appears only if the panel would land with a different size.
void OverlayPanel::showDropGhost(const QRect& covered) {
    QRect target;
    if (glueTargetCallback) {
        if (OverlayPanel* glue = glueTargetCallback(this, covered))
            target = glue->geometry().adjusted(-3, -3, 3, 3);
    }
    if (target.isNull()) {
        const OverlayLayout l = layoutFromRect(covered);
        const QSize s = sizeForEdge(l.edge);
        if (s == size()) {
            if (ghost_)
                ghost_->hide();
            return;
        }
        target = geometryFor(l, s);
    }
    if (!ghost_) {
        if (!parentWidget())
            return;
        ghost_ = new OverlayGhost(parentWidget());
    }
    ghost_->setGeometry(target);
    ghost_->show();
    ghost_->raise();
    // Puts the panel back above the ghost, which was just raised over it.
    raise();
}

void OverlayPanel::saveLayout(QSettings& s) {
    storeIfChanged(s, key + QStringLiteral("/edge"), int(layout.edge));
    storeIfChanged(s, key + QStringLiteral("/along"), double(layout.along));
    storeIfChanged(s, key + QStringLiteral("/nx"), layout.nx);
    storeIfChanged(s, key + QStringLiteral("/ny"), layout.ny);
    storeIfChanged(s, key + QStringLiteral("/visible"), layout.visible);
    storeIfChanged(s, key + QStringLiteral("/modes"), int(layout.modes));
    saveExtra(s);
}

void OverlayPanel::loadLayout(QSettings& s, const OverlayLayout& defaults) {
    layout = defaults;
    // The edge key marks a stored layout: without it the defaults stand whole. A number outside
    // Left to Free keeps the default edge, while the other values are still read.
    if (s.contains(key + QStringLiteral("/edge"))) {
        const int edge = s.value(key + QStringLiteral("/edge")).toInt();
        if (edge >= Left && edge <= Free)
            layout.edge = edge;
        // A stored fraction that is not a number (or not finite) counts as missing.
        layout.along = clampUnit(float(s.value(key + QStringLiteral("/along"), 0.5).toDouble()));
        layout.nx = clampUnit(s.value(key + QStringLiteral("/nx"), 0.5).toDouble());
        layout.ny = clampUnit(s.value(key + QStringLiteral("/ny"), 0.5).toDouble());
        layout.visible = s.value(key + QStringLiteral("/visible"), defaults.visible).toBool();
        layout.modes = s.value(key + QStringLiteral("/modes"), defaults.modes).toInt() & 3;
    }
    loadExtra(s);
}

void OverlayPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isDragHandle(rounded(event->position()))) {
        dragging_ = true;
        pressPosition_ = rounded(event->position());
    }
    event->accept();
}

void OverlayPanel::mouseMoveEvent(QMouseEvent* event) {
    QWidget* parent = parentWidget();
    if (dragging_ && parent) {
        // Positions are local and the panel follows the pointer, so the difference to the press
        // point is just the step still missing: pressed at x 5 and now at 15, the panel moves 10
        // and the pointer is at 5 again.
        QPoint p = pos() + (rounded(event->position()) - pressPosition_);
        p.setX(std::clamp(p.x(), 0, std::max(0, parent->width() - width())));
        p.setY(std::clamp(p.y(), 0, std::max(0, parent->height() - height())));
        if (snapCallback)
            p = snapCallback(this, QRect(p, size()), true).topLeft();
        move(p);
        showDropGhost(geometry());
    }
    event->accept();
}

void OverlayPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        if (ghost_)
            ghost_->hide();
        if (glueTargetCallback) {
            if (OverlayPanel* target = glueTargetCallback(this, geometry())) {
                // A drop on a glue target leaves the layout as it was and sends no layoutEdited.
                emit glueDropped(target);
                event->accept();
                return;
            }
        }
        // The order matters: the layout comes from the dropped place, applyLayout() docks the
        // panel, resnap() may change the layout again, and only then is it reported.
        layout = layoutFromRect(geometry());
        applyLayout();
        resnap();
        emit layoutEdited();
    }
    event->accept();
}

QMenu* OverlayPanel::buildContextMenu(const QPoint& point) {
    // The caller deletes the menu after use; until then the panel owns it as its parent.
    auto* menu = new QMenu(this);
    addContextMenuItems(menu, point);
    if (!menu->isEmpty())
        menu->addSeparator();

    QMenu* snap = menu->addMenu(QStringLiteral("Snap To"));
    const QString edgeNames[5] = {QStringLiteral("Left Edge"), QStringLiteral("Right Edge"),
                                  QStringLiteral("Top Edge"), QStringLiteral("Bottom Edge"),
                                  QStringLiteral("Free (unsnapped)")};
    for (int e = Left; e <= Free; ++e) {
        QAction* a = snap->addAction(edgeNames[e]);
        a->setCheckable(true);
        a->setChecked(layout.edge == e);
        connect(a, &QAction::triggered, this, [this, e] { snapToEdge(e); });
    }

    QMenu* showFor = menu->addMenu(QStringLiteral("Show For"));
    QAction* automatic = showFor->addAction(QStringLiteral("Automatic"));
    automatic->setCheckable(true);
    automatic->setChecked((layout.modes & 3) == 0);
    connect(automatic, &QAction::triggered, this, [this] { setAutomaticModes(); });
    showFor->addSeparator();
    const int effective = effectiveModes();
    const QString modeNames[2] = {QStringLiteral("Brush"), QStringLiteral("Lasso Paint")};
    for (int m = BrushMode; m <= LassoPaintMode; ++m) {
        QAction* a = showFor->addAction(modeNames[m]);
        a->setCheckable(true);
        a->setChecked((effective & (1 << m)) != 0);
        connect(a, &QAction::triggered, this, [this, m, effective] { setModeBit(1 << m, effective); });
    }

    if (hideEntryEnabled) {
        menu->addSeparator();
        QAction* hide = menu->addAction(QStringLiteral("Hide ") + title);
        connect(hide, &QAction::triggered, this, [this] { hideByUser(); });
    }
    return menu;
}

void OverlayPanel::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildContextMenu(event->pos());
    menu->exec(event->globalPos());
    delete menu;
    event->accept();
}

void OverlayPanel::setAutomaticModes() {
    layout.modes = 0;
    updateVisibleForMode();
    emit layoutEdited();
}

void OverlayPanel::setModeBit(int bit, int effectiveAtBuild) {
    // The last mode a panel shows in cannot be switched off here.
    if (effectiveAtBuild == bit)
        return;
    // Toggling starts from the effective modes, so an automatic panel becomes explicit: 3 with bit
    // 1 gives 2, and 1 with bit 2 gives 3.
    layout.modes = (effectiveAtBuild ^ bit) & 3;
    updateVisibleForMode();
    emit layoutEdited();
}

void OverlayPanel::hideByUser() {
    // Kept in the layout, so a later mode change does not bring the panel back.
    layout.visible = false;
    hide();
    emit layoutEdited();
}

void OverlayPanel::paintFrame(QPainter& p, const QRectF& r, float opacity, const QPalette& palette) {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = AppSettings::instance().overlayCornerRadius();
    QPainterPath path;
    // The half pixel inset centres the 1 px outline on pixels, so its straight sides are sharp and
    // it stays inside r.
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    QColor fill = palette.color(QPalette::Window).darker(125);
    // Expects an opacity between 0 and 1: 1 gives alpha 235, and 0.5 gives 117.
    fill.setAlpha(int(opacity * 235));
    p.fillPath(path, fill);
    QColor line = palette.color(QPalette::WindowText);
    line.setAlpha(int(opacity * 34));
    p.setPen(QPen(line, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void OverlayPanel::paintGrip(QPainter& p, const QRect& r, bool row, const QPalette& palette) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlpha(80);
    p.setBrush(colour);
    // In a 12 x 100 column at the origin the centre is (6, 50), and the three dots sit at y 45, 50
    // and 55, each 2.8 px across.
    const QPointF c(r.x() + r.width() * 0.5, r.y() + r.height() * 0.5);
    for (int i = -1; i <= 1; ++i) {
        const QPointF d = c + (row ? QPointF(5.0 * i, 0) : QPointF(0, 5.0 * i));
        p.drawEllipse(QRectF(d.x() - 1.4, d.y() - 1.4, 2.8, 2.8));
    }
}

} // namespace vesk
