#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QPainter;

namespace vesk {

// What one row of the layer pick popup shows of its layer.
struct LayerPickRowData {
    int layerIndex = -1;
    QString name;
    QString blendModeName;
    bool active = false;   // the stack's active layer
    QColor colourTag;      // invalid when the layer has none
    QPixmap thumbnail;     // 32 x 32
    QPixmap maskThumbnail; // 32 x 32; null without a mask
};

// One row of the layer pick popup: thumbnails, name and blend mode of a layer under the
// pointer, tinted while hovered. Mouse events pass through to the popup, which tells the
// rows apart by their geometry. GUI thread only.
class LayerPickRow : public QWidget {
    Q_OBJECT

public:
    explicit LayerPickRow(LayerPickRowData data, QWidget* parent = nullptr);

    int layerIndex() const { return data_.layerIndex; }
    const LayerPickRowData& data() const { return data_; }
    bool isHovered() const { return hovered_; }
    // Repaints only when the flag changes; answers whether it did.
    bool setHovered(bool hovered);

    // A thumbnail at column x with its 1-pixel frame, which is drawn even without a picture.
    static void drawThumbnail(QPainter& painter, const QPixmap& image, int x);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LayerPickRowData data_;
    bool hovered_ = false;
};

} // namespace vesk
