#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QWidget>

namespace vesk {

// The navigator's picture of the whole painting with the camera, the rectangle of the canvas the
// view shows. A press or drag asks for the view to centre on that canvas point. The main window
// feeds it the picture, the canvas size and the camera; it reads the border look from the
// navigator panel. Main thread only.
class NavigatorThumbnail : public QWidget {
    Q_OBJECT
public:
    explicit NavigatorThumbnail(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    void setCanvasSize(int width, int height);
    // The camera in canvas pixels.
    void setCamera(float x, float y, float width, float height);
    // A picture that holds the painting beside (or above) the heat map: only the painting's part,
    // `paintingWidth` x `paintingHeight` picture pixels at the top left, maps to the canvas.
    void setSideBySide(bool on, int paintingWidth = 0, int paintingHeight = 0);
    void setRoundCanvas(bool round);
    void setMirrored(bool mirrored);
    bool isMirrored() const { return mirrored_; }
    void setFlipWhenMirrored(bool on);
    bool flipWhenMirrored() const { return flipWhenMirrored_; }
    // The camera border's look; repaints only when something changed.
    void setCameraBorder(const QColor& colour, int width, bool visible);
    QColor borderColour() const { return borderColour_; }
    int borderWidth() const { return borderWidth_; }
    bool borderVisible() const { return showBorder_; }

    // Where the picture goes: its aspect kept, fitted into the widget less 4 pixels, centred.
    void computeFitRect();
    QRectF fitRect() const { return fitRect_; }
    // The part of the fitted rectangle that shows the painting.
    QRectF paintingRect() const;
    // Emits panRequested with the canvas point under a widget position.
    void panTo(const QPointF& position);

signals:
    void panRequested(float canvasX, float canvasY);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage image_;
    QRectF fitRect_;
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    float cameraX_ = 0;
    float cameraY_ = 0;
    float cameraWidth_ = 0;
    float cameraHeight_ = 0;
    bool sideBySide_ = false;
    int paintingWidth_ = 0;
    int paintingHeight_ = 0;
    bool dragging_ = false;
    bool roundCanvas_ = false;
    bool mirrored_ = false;
    bool flipWhenMirrored_ = true;
    bool showBorder_ = true;
    QColor borderColour_ = QColor(0x35, 0x35, 0x35);
    int borderWidth_ = 1;
};

} // namespace vesk
