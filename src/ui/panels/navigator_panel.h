#pragma once

#include <QPoint>
#include <QWidget>

class QAction;
class QLabel;
class QSlider;
class QToolButton;

namespace vesk {

class NavigatorThumbnail;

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

public slots:
    void setMirrored(bool mirrored);

signals:
    void zoomChanged(float zoom);
    void panRequested(float canvasX, float canvasY);
    void refreshRequested();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void syncBorderControls();

    NavigatorThumbnail* thumbnail_ = nullptr;
    QSlider* zoomSlider_ = nullptr;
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
};

} // namespace vesk
