#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace vesk {

class Layer;

// One row of the layer list: the layer it stands for, by index, and the state of that layer
// the layer panel and its context menu read. A row is made from the layer when the list is
// built and never reads the layer again; the list is rebuilt after every change of the stack.
//
// This is the row's first form: the panel's own handling (selection look, Alt clip hover,
// the menu) works against it, while the row's buttons, thumbnails and gestures are still to
// come. GUI thread only.
class LayerItemWidget : public QWidget {
    Q_OBJECT

public:
    LayerItemWidget(const Layer& layer, int layerIndex, QWidget* parent = nullptr);
    ~LayerItemWidget() override;

    int layerIndex() const { return layerIndex_; }
    QString name() const { return name_; }
    bool isGroup() const { return isGroup_; }
    bool groupOpen() const { return groupOpen_; }
    bool passThrough() const { return passThrough_; }
    bool isClipped() const { return clipped_; }
    // Invalid when the layer carries no colour label.
    QColor labelColour() const { return labelColour_; }

    // The look of a selected row; repaints only when it changes.
    void setSelectedLook(bool selected);
    bool selectedLook() const { return selected_; }

    // Shows that an Alt click here toggles the layer's clipping. While on, the application
    // carries one pointing-hand override cursor, taken down again when the hover ends or the
    // row goes away.
    void setClipHover(bool on);
    bool clipHover() const { return clipHover_; }

    // Switches the row to its in-place name editor.
    void beginRename();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int layerIndex_ = -1;
    QString name_;
    bool isGroup_ = false;
    bool groupOpen_ = true;
    bool passThrough_ = true;
    bool clipped_ = false;
    QColor labelColour_;
    bool selected_ = false;
    bool clipHover_ = false;
    bool clipCursorPushed_ = false;
};

} // namespace vesk
