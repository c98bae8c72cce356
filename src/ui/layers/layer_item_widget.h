#pragma once

#include "core/blend_mode.h"
#include "document/selection/selection.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QStackedWidget;

namespace vesk {

class Layer;
class RowDecorOverlay;

// One row of the layer list: the eye, the layer and mask thumbnails (or the add-mask button),
// the name with its in-place editor, the blend caption, the two lock buttons and the
// properties button. A row is made with a copy of the layer's state when the list is built
// and never reads the layer again; the list is rebuilt after every change of the stack.
//
// The row changes nothing itself: every gesture on it becomes one of its signals, each
// carrying the layer index, which the layer panel forwards. The row's event filter sees the
// mouse events of all its children and decides, by one table read from the top, which
// gesture an event is; what it consumes the child never sees. Override cursors the row pushes
// (clip hover, mask drag) are popped when their state ends and, at the latest, by the
// destructor. GUI thread only.
class LayerItemWidget : public QWidget {
    Q_OBJECT

public:
    LayerItemWidget(int layerIndex, const QString& name, bool visible, bool locked, bool alphaLocked,
                    bool active, bool hasMask, bool editingMask, bool maskEnabled, BlendMode blendMode,
                    const QColor& labelColour, QWidget* parent = nullptr);
    // The same row from a layer's own fields (not active, no depth, no thumbnails).
    LayerItemWidget(const Layer& layer, int layerIndex, QWidget* parent = nullptr);
    ~LayerItemWidget() override;

    int layerIndex() const { return layerIndex_; }
    QString name() const { return name_; }
    bool isVisibleLayer() const { return visible_; }
    bool isLocked() const { return locked_; }
    bool isAlphaLocked() const { return alphaLocked_; }
    bool isActive() const { return active_; }
    bool hasMask() const { return hasMask_; }
    bool editingMask() const { return editingMask_; }
    bool maskEnabled() const { return maskEnabled_; }
    BlendMode blendMode() const { return blendMode_; }
    bool isGroup() const { return isGroup_; }
    bool groupOpen() const { return groupOpen_; }
    bool passThrough() const { return passThrough_; }
    bool isClipped() const { return clipped_; }
    bool isAdjustment() const { return isAdjustment_; }
    bool isFill() const { return isFill_; }
    int depth() const { return depth_; }
    // Invalid when the layer carries no colour label.
    QColor labelColour() const { return labelColour_; }

    // What the panel sets right after making the row.
    void setIsAdjustment(bool on) { isAdjustment_ = on; }
    void setIsFill(bool on) { isFill_ = on; }
    void setClipped(bool on);
    void setIsGroup(bool on);
    void setGroupOpen(bool open);
    void setPassThrough(bool on);
    void setDepth(int depth);
    // The sweep of the eyes sets the flag of the rows it passes over.
    void setVisibleLayer(bool visible);

    // The selected flag (the row's highlight) and the thumbnail borders: the edit target of
    // the active row with a mask gets the accent border. Repaints.
    void setSelectedLook(bool selected);
    // The borders again with the selected flag as it is, after the thumbnails were set.
    void setSelectedLook();
    bool selectedLook() const { return selected_; }

    // Shows that an Alt click here toggles the layer's clipping. While on, the application
    // carries one pointing-hand override cursor, taken down again when the hover ends or the
    // row goes away.
    void setClipHover(bool on);
    bool clipHover() const { return clipHover_; }
    // The strip along the bottom edge where an Alt click toggles clipping; the bottom layer
    // has none, having nothing to clip to.
    bool isInClipZone(QPoint rowPoint) const;

    // Switches the row to its in-place name editor; the editor takes the focus with all its
    // text selected on the next turn of the event loop.
    void beginRename();
    bool isRenaming() const;

    void setLayerThumbnail(const QPixmap& pixmap);
    void setMaskThumbnail(const QPixmap& pixmap);

    void updateEyeButton();
    void updateLockButton();
    void updateAlphaLockButton();
    void updateBlendLabel();
    void elideName();
    void applyIndent();

    // The children, for the panel's wiring and for tests.
    QPushButton* expandButton() const { return expandButton_; }
    QPushButton* eyeButton() const { return eyeButton_; }
    QLabel* layerThumbnail() const { return thumbLabel_; }
    QLabel* maskThumbnail() const { return maskLabel_; }
    QPushButton* addMaskButton() const { return addMaskButton_; }
    QWidget* textColumn() const { return textColumn_; }
    QStackedWidget* nameStack() const { return nameStack_; }
    QLabel* nameLabel() const { return nameLabel_; }
    QLineEdit* nameEditor() const { return nameEdit_; }
    QLabel* blendLabel() const { return blendLabel_; }
    QPushButton* alphaLockButton() const { return alphaLockButton_; }
    QPushButton* lockButton() const { return lockButton_; }
    QPushButton* propertiesButton() const { return propertiesButton_; }
    RowDecorOverlay* overlay() const { return overlay_; }

    QSize sizeHint() const override;

signals:
    void visibilityChanged(int layerIndex, bool visible);
    void lockChanged(int layerIndex, bool locked);
    void alphaLockChanged(int layerIndex, bool alphaLocked);
    void nameChanged(int layerIndex, QString newName);
    void maskAddRequested(int layerIndex);
    void maskInvertRequested(int layerIndex);
    void maskFillRequested(int layerIndex, bool white);
    void maskApplyRequested(int layerIndex);
    void maskDeleteRequested(int layerIndex);
    void layerThumbClicked(int layerIndex);
    void maskThumbClicked(int layerIndex);
    void alphaSelectRequested(int layerIndex, vesk::SelectionMode mode);
    void maskSelectRequested(int layerIndex, vesk::SelectionMode mode);
    void maskPreviewToggleRequested(int layerIndex);
    void propertiesClicked(int layerIndex);
    void renameRequested(int layerIndex);
    void adjustmentEditRequested(int layerIndex);
    void fillEditRequested(int layerIndex);
    void clipToggleRequested(int layerIndex);
    void groupToggleRequested(int layerIndex);
    void eyeDragBegan(int layerIndex, bool newState);
    void eyeDragMoved(QPoint globalPos);
    void eyeDragEnded();
    void maskDragBegan(int fromLayer);
    void maskDragMoved(QPoint globalPos);
    void maskDragEnded(QPoint globalPos);
    void maskEnableToggleRequested(int layerIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void updateExpandButton();
    void updateMaskTooltip();
    void refreshOverlay();
    void commitRename();
    void endMaskDrag();
    // The gesture table for one mouse event on target (a child or the row); true when the
    // event is consumed.
    bool handleMouse(QWidget* target, QMouseEvent* event);
    bool handleMaskGesture(QMouseEvent* event);
    bool inTextColumn(const QWidget* w) const;

    int layerIndex_ = -1;
    QString name_;
    bool visible_ = true;
    bool locked_ = false;
    bool alphaLocked_ = false;
    bool active_ = false;
    bool hasMask_ = false;
    bool editingMask_ = false;
    bool maskEnabled_ = true;
    bool selected_ = false;
    bool clipped_ = false;
    bool clipHover_ = false;
    bool clipCursorPushed_ = false;
    bool maskPressArmed_ = false;
    bool maskDragging_ = false;
    bool dragCursorPushed_ = false;
    QPoint pressPos_;
    bool isGroup_ = false;
    bool groupOpen_ = true;
    bool passThrough_ = true;
    int depth_ = 0;
    BlendMode blendMode_ = BlendMode::Normal;
    QColor labelColour_;
    bool isAdjustment_ = false;
    bool isFill_ = false;

    QHBoxLayout* rowLayout_ = nullptr;
    QPushButton* expandButton_ = nullptr;
    QPushButton* eyeButton_ = nullptr;
    QLabel* thumbLabel_ = nullptr;
    QLabel* maskLabel_ = nullptr;
    QPushButton* addMaskButton_ = nullptr;
    QWidget* textColumn_ = nullptr;
    QStackedWidget* nameStack_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLabel* blendLabel_ = nullptr;
    QPushButton* alphaLockButton_ = nullptr;
    QPushButton* lockButton_ = nullptr;
    QPushButton* propertiesButton_ = nullptr;
    RowDecorOverlay* overlay_ = nullptr;
};

} // namespace vesk
