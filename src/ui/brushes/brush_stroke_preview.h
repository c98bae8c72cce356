#pragma once

#include "brush/brush_settings.h"
#include "core/colour.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QThreadPool;
class QTimer;
class QToolButton;

namespace vesk {

namespace strokepreview {

// One pen sample of the sample stroke: its place in the unit square of the drawing area and
// its pressure.
struct CurvePoint {
    float x = 0.0f;
    float y = 0.0f;
    float pressure = 0.0f;
};

// The sample stroke at t (0..1): a cubic that dips toward the top edge first and toward the
// bottom edge second, with a pressure of 0.08 at both ends and 1.0 in the middle. Single
// precision, so every thread draws the same stroke.
CurvePoint curvePoint(float t);

// The number of pen samples in the sample stroke.
inline constexpr int kSampleCount = 96;

} // namespace strokepreview

// The strip at the top of the brush settings editor: a short sample stroke painted with the
// brush as set, over one of four backdrops. Every change (settings, colours, size, backdrop)
// restarts a 60 ms single-shot timer; when it fires, one rendering is handed to the thread
// pool it was given. Results come back as queued calls and are kept only while the widget
// exists and only for the newest request: renderings are numbered, and a finished one whose
// number is no longer the newest is dropped, whatever order the workers finish in.
//
// The pool belongs to the owner (the brush panel), which waits for it before it goes. Main
// thread only, except the workers, which own copies of everything they read.
class BrushStrokePreview : public QWidget {
    Q_OBJECT

public:
    using BackdropSource = std::function<QImage()>;

    // Backdrop modes: the dark fill, the white fill, the canvas sample and the canvas sample
    // blurred.
    enum BackdropMode { Dark = 0, White = 1, CanvasSample = 2, CanvasBlurred = 3 };

    BrushStrokePreview(QThreadPool* pool, QWidget* parent = nullptr);
    ~BrushStrokePreview() override;

    void setSettings(const BrushSettings& settings);
    void setColours(const Colour& foreground, const Colour& background);
    // The source of the canvas sample behind modes 2 and 3; it may return a null image.
    void setBackdropSource(BackdropSource source);
    // The next mode; the backdrop itself changes with the next accepted rendering.
    void cycleBackdrop();

    // A finished rendering, on the main thread: kept when `number` is still the newest
    // request, and then the backdrop is sampled again and the strip repainted.
    void deliver(const QImage& image, uint64_t number);

    bool hasSettings() const { return hasSettings_; }
    const BrushSettings& settings() const { return settings_; }
    const Colour& foreground() const { return foreground_; }
    const Colour& background() const { return background_; }
    int backdropMode() const { return backdropMode_; }
    bool hasBackdropSource() const { return bool(backdropSource_); }
    const QImage& stroke() const { return stroke_; }
    const QImage& backdrop() const { return backdrop_; }
    QTimer* timer() const { return timer_; }
    QToolButton* backdropButton() const { return backdropButton_; }
    // The number of the newest rendering request (0 before the first).
    uint64_t generation() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a worker shares with the widget: the request counter, and the widget itself (null
    // once it is going) under a lock, so a worker never queues a call to a widget that is being
    // destroyed.
    struct Link;

    void regenerate();
    void refreshBackdrop();
    void updateBackdropButton();
    void placeBackdropButton();

    BrushSettings settings_;
    bool hasSettings_ = false;
    Colour foreground_{0.9f, 0.9f, 0.9f, 1.0f};
    Colour background_{1.0f, 1.0f, 1.0f, 1.0f};
    int backdropMode_ = White;
    BackdropSource backdropSource_;
    QImage stroke_;
    QImage backdrop_;
    QTimer* timer_ = nullptr;
    QToolButton* backdropButton_ = nullptr;
    std::shared_ptr<Link> link_;
    QPointer<QThreadPool> pool_;
};

} // namespace vesk
