#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

namespace vesk {

// A statistics page: the shared textured background over its whole rectangle, its children
// drawn on top.
class StatsPage : public QWidget {
    Q_OBJECT

public:
    explicit StatsPage(QWidget* parent = nullptr);
    ~StatsPage() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The colours painted with most, as equal swatches side by side with a curve of how often
// each was used. Built once with its data; the tooltip names the swatch under the pointer.
class ColourSwatchStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxSwatches = 24;

    struct Swatch {
        uint32_t key = 0;    // the statistics colour key: four bits a channel, red highest
        uint64_t uses = 0;   // strokes that used the colour
        uint64_t weight = 0; // milliseconds painted with it
    };

    // Keeps the first kMaxSwatches, in the order given.
    explicit ColourSwatchStrip(std::vector<Swatch> swatches, QWidget* parent = nullptr);
    ~ColourSwatchStrip() override;

    const std::vector<Swatch>& swatches() const { return swatches_; }
    // The 8-bit colour a key stands for: each level v shown as v x 16 + 8.
    static QColor keyColour(uint32_t key);
    // "#RRGGBB  -  N use(s), duration" of the swatch under x; empty outside the strip.
    QString toolTipAt(int x) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Swatch> swatches_;
};

// Painting time by hour of the day as 24 bars, labelled at 0, 6, 12 and 18.
class HourHistogramWidget : public QWidget {
    Q_OBJECT

public:
    explicit HourHistogramWidget(const std::array<uint64_t, 24>& msPerHour, QWidget* parent = nullptr);
    ~HourHistogramWidget() override;

    const std::array<uint64_t, 24>& values() const { return values_; }
    // "hh:00 - hh:59  -  duration" (or "nothing painted") of the hour under x; empty outside.
    QString toolTipAt(int x) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<uint64_t, 24> values_;
};

} // namespace vesk
