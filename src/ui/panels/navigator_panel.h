#pragma once

#include <QPoint>
#include <QWidget>

class QAction;
class QLabel;
class QSlider;
class QToolButton;

namespace vesk {

class NavigatorThumbnail;
struct HeatMap;

// The navigator dock: a picture of the whole painting with the camera on it, and below it the
// view's rotation, a logarithmic zoom slider, the zoom value (a click cycles the presets, a
// right click lists them), the view-mode button and the camera-border options. It only asks:
// the main window applies zoom and pan requests to the view and feeds it the picture. The
// border options live in the settings and are followed wherever they change. Main thread only.
class NavigatorPanel : public QWidget {
    Q_OBJECT
public:
    // Zoom presets of the zoom value's click and menu, in percent.
    static constexpr int kZoomPresets[] = {25, 50, 75, 100, 150, 200};

    explicit NavigatorPanel(QWidget* parent = nullptr);

    NavigatorThumbnail* thumbnail() const { return thumbnail_; }
    // 0 painting, 1 greyscale, 2 heat map, 3 heat map over painting, 4 over greyscale, 5 split.
    int viewMode() const { return viewMode_; }
    float zoom() const { return zoom_; }

    // The slider position of a zoom factor and back: logarithmic from 1 % to 6400 %.
    static int sliderValueForZoom(float zoom);
    static float zoomForSliderValue(int value);

    void cycleViewMode();
    void updateModeButton();
    void applyZoomPreset(int percent);
    void cycleZoomPreset();
    void showZoomPresetMenu(const QPoint& globalPosition);
    void onZoomSlider(int value);
    void onBorderWidthChanged(int value);
    void onFlipToggled(bool on);
    void onShowBorderToggled(bool on);
    void pickBorderColour();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The painting the picture stands for: its size and whether it is round.
    void setCanvasInfo(int width, int height, bool round);
    // The picture by the view mode from a thumbnail of the painting (RGB32) and its heat map:
    // the painting, in grey, the heat map, the heat soft-lit over either, or painting and heat
    // side by side (stacked for a canvas wider than tall).
    void setThumbnail(const QImage& thumbnail, const HeatMap& heat);
    // No painting: an empty picture.
    void clearThumbnail();
    // The camera (the visible canvas rectangle), the zoom on the slider and its value, the
    // rotation folded into 0..359 degrees. The slider's move asks for nothing.
    void setViewState(float x, float y, float width, float height, float zoom, float rotation);
    // 0 one picture, 1 two side by side, 2 two stacked; the half's size for 1 and 2.
    int pictureLayout() const { return pictureLayout_; }
    QSize pictureHalf() const { return pictureHalf_; }
    // The slider's 1000 steps run evenly over the logarithm of 1 % .. 6400 %; a zoom step (a
    // wheel notch, a click of + or -) is 30 of them.
    static constexpr int kZoomStep = 30;
    static constexpr int kZoomSliderMinWidth = 80;
    QSlider* zoomSlider() const { return zoomSlider_; }
    QToolButton* zoomInButton() const { return zoomInButton_; }
    QToolButton* zoomOutButton() const { return zoomOutButton_; }
    QLabel* zoomLabel() const { return zoomLabel_; }
    QLabel* rotationLabel() const { return rotationLabel_; }

public slots:
    void setMirrored(bool mirrored);

signals:
    void zoomChanged(float zoom);
    void panRequested(float canvasX, float canvasY);
    void refreshRequested();
    // A new picture went up (setThumbnail).
    void thumbnailShown();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void syncBorderControls();

    NavigatorThumbnail* thumbnail_ = nullptr;
    QSlider* zoomSlider_ = nullptr;
    QToolButton* zoomInButton_ = nullptr;
    QToolButton* zoomOutButton_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QLabel* rotationLabel_ = nullptr;
    QToolButton* modeButton_ = nullptr;
    QToolButton* optionsButton_ = nullptr;
    QAction* flipAction_ = nullptr;
    QAction* showBorderAction_ = nullptr;
    QAction* borderColourAction_ = nullptr;
    QSlider* borderWidthSlider_ = nullptr;
    QLabel* borderWidthLabel_ = nullptr;

    int viewMode_ = 0;
    // Set while the panel moves its own slider, so that move asks for nothing.
    bool zoomGuard_ = false;
    float zoom_ = 1.0f;
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    bool roundCanvas_ = false;
    int pictureLayout_ = 0;
    QSize pictureHalf_;
};

} // namespace vesk
