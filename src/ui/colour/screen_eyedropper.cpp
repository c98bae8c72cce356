/*
 * Takes its screenshots in the constructor, before the window is shown, so the window is not in
 * its own pictures. From then on painting, magnifier and picking all read these frozen images.
 * Once shown, it grabs mouse and keyboard; a press or Escape releases both and ends the dialog.
 * Global positions are in logical pixels and are scaled by each screen's ratio to reach image
 * pixels.
 */
#include "ui/colour/screen_eyedropper.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr int kCells = 13;
constexpr int kCell = 8;
constexpr int kGrid = kCells * kCell; // 104
constexpr int kLabel = 18;

QPen framePen(const QColor& c) { return QPen(c, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin); }

} // namespace

ScreenEyedropper::ScreenEyedropper(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setCursor(Qt::CrossCursor);
    // Without tracking, moves would arrive only while a button is held, and the magnifier would
    // not follow the pointer.
    setMouseTracking(true);
    std::vector<ScreenShot> shots;
    for (QScreen* screen : QGuiApplication::screens()) {
        ScreenShot s;
        s.geometry = screen->geometry();
        s.image = screen->grabWindow(0).toImage();
        s.ratio = screen->devicePixelRatio();
        shots.push_back(std::move(s));
    }
    setScreensForTests(std::move(shots));
}

ScreenEyedropper::~ScreenEyedropper() { releaseGrabs(); }

// The constructor uses this as well. The window covers the bounding box of all screens, or a fixed
// 800 x 600 area when there are none.
void ScreenEyedropper::setScreensForTests(std::vector<ScreenShot> shots) {
    screens_ = std::move(shots);
    QRect all;
    for (const ScreenShot& s : screens_)
        all = all.united(s.geometry);
    setGeometry(all.isEmpty() ? QRect(0, 0, 800, 600) : all);
}

void ScreenEyedropper::releaseGrabs() {
    // A grab is released only if this window holds it, which makes repeated calls harmless and
    // leaves another widget's grab alone.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
}

void ScreenEyedropper::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    activateWindow();
    // Qt lets only visible widgets grab input, so this waits for the show event.
    grabMouse();
    grabKeyboard();
}

// With a screen starting at x = 1920 and a ratio of 1.5, global x = 2020 gives pixel (2020 - 1920)
// * 1.5 = 150. A screen with a null image still returns true, with pixel (0, 0), so callers test
// the image themselves. The returned pointer refers into screens_ and lasts only until that list
// is replaced.
bool ScreenEyedropper::findScreenPixel(QPointF global, const ScreenShot** screen, QPoint* pixel) const {
    const QPoint g(int(std::lround(global.x())), int(std::lround(global.y())));
    for (const ScreenShot& s : screens_) {
        if (!s.geometry.contains(g))
            continue;
        const int w = std::max(1, s.image.width());
        const int h = std::max(1, s.image.height());
        const int px = std::clamp(int((g.x() - s.geometry.left()) * s.ratio), 0, w - 1);
        const int py = std::clamp(int((g.y() - s.geometry.top()) * s.ratio), 0, h - 1);
        if (screen)
            *screen = &s;
        if (pixel)
            *pixel = QPoint(px, py);
        return true;
    }
    return false;
}

void ScreenEyedropper::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position().toPoint();
    hasPointer_ = true;
    update();
}

void ScreenEyedropper::mousePressEvent(QMouseEvent* event) {
    const ScreenShot* screen = nullptr;
    QPoint pixel;
    if (findScreenPixel(event->globalPosition(), &screen, &pixel) && !screen->image.isNull()) {
        const QColor c = screen->image.pixelColor(pixel);
        r_ = float(c.redF());
        g_ = float(c.greenF());
        b_ = float(c.blueF());
        a_ = 1.0f;
        picked_ = true;
    }
    // The dialog is accepted even when nothing was picked, which is why the caller also has to ask
    // hasPick().
    releaseGrabs();
    accept();
}

void ScreenEyedropper::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        releaseGrabs();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

QPoint ScreenEyedropper::magnifierOrigin(QPoint p) const {
    int x = p.x() + 18;
    int y = p.y() + 18;
    // 122 is the offset of 18 plus the grid's 104, so the flipped grid ends 18 pixels left of the
    // pointer. In a window 1920 wide, a pointer at 1850 would put the right edge at 1972, so x
    // becomes 1728.
    if (x + kGrid > width())
        x = p.x() - 122;
    if (y + kGrid + kLabel > height())
        y = p.y() - 122;
    return QPoint(x, y);
}

void ScreenEyedropper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Screens are placed in global coordinates, which can be negative; subtracting the window's
    // corner makes them local for the painter.
    const QPoint origin = geometry().topLeft();
    for (const ScreenShot& s : screens_)
        painter.drawImage(QRect(s.geometry.topLeft() - origin, s.geometry.size()), s.image);
    // Dims the desktop only; the magnifier drawn later takes its colours from the screenshot and
    // stays undimmed.
    painter.fillRect(rect(), QColor(0, 0, 0, 40));
    if (!hasPointer_)
        return;
    const ScreenShot* screen = nullptr;
    QPoint pixel;
    if (!findScreenPixel(QPointF(pointer_ + origin), &screen, &pixel) || screen->image.isNull())
        return;
    const QImage& img = screen->image;
    // The 13 x 13 block around the pixel, kept inside the image.
    const int half = kCells / 2;
    // Near an edge the block stops moving and the marked cell wanders instead: pixel x = 2 gives
    // left = 0 and cx = 2, where further in cx is 6.
    const int left = std::clamp(pixel.x() - half, 0, std::max(0, img.width() - kCells));
    const int top = std::clamp(pixel.y() - half, 0, std::max(0, img.height() - kCells));
    const QPoint m = magnifierOrigin(pointer_);
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            // An image smaller than the block repeats its last column and row instead of being
            // read past its end.
            const int sx = std::min(left + i, img.width() - 1);
            const int sy = std::min(top + j, img.height() - 1);
            painter.fillRect(QRect(m.x() + i * kCell, m.y() + j * kCell, kCell, kCell), img.pixelColor(sx, sy));
        }
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(framePen(Qt::black));
    painter.drawRect(QRect(m, QSize(kGrid, kGrid)));
    const int cx = pixel.x() - left;
    const int cy = pixel.y() - top;
    painter.setPen(framePen(Qt::white));
    painter.drawRect(QRect(m.x() + cx * kCell, m.y() + cy * kCell, kCell, kCell));
    const QRect label(m.x(), m.y() + kGrid, kGrid, kLabel);
    painter.fillRect(label, QColor(20, 20, 24));
    const QColor c = img.pixelColor(pixel);
    // Each channel is padded to two digits, so red 10 gives "0A" and the code keeps its six
    // digits.
    const QString text = QStringLiteral("#%1%2%3")
                             .arg(c.red(), 2, 16, QLatin1Char('0'))
                             .arg(c.green(), 2, 16, QLatin1Char('0'))
                             .arg(c.blue(), 2, 16, QLatin1Char('0'))
                             .toUpper();
    QFont f = font();
    f.setPointSizeF(8.0);
    painter.setFont(f);
    painter.setPen(QColor(230, 230, 235));
    painter.drawText(label, Qt::AlignCenter, text);
}

} // namespace vesk
