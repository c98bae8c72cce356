#pragma once

#include <QFrame>
#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class QLabel;
class QScrollArea;
class QSlider;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace vesk {

class BrushPanel;
class BrushPresetWidget;
class LibraryFlowArea;
class LibraryGroupSection;

// The pop-up over the canvas: a size slider with Reset, the brush panel's whole preset library
// as a grouped grid in the panel's view mode, and a hint. It owns no library data; a pick goes
// through the panel exactly as a click in its browser does, and closes the pop-up. The grid is
// built only before a show that finds it stale, never on every library change. Main thread
// only; every operation does nothing once the panel is gone.
class BrushPopup : public QFrame {
    Q_OBJECT

public:
    BrushPopup(BrushPanel* panel, QWidget* parent = nullptr);
    ~BrushPopup() override;

    // Opens under the pointer with the grid current; nothing while already open.
    void showAt(QPoint globalPos);

    // The slider position 0..1000 of a brush size on the Size row's logarithmic scale.
    int sizeToSlider(double size) const;

    QWidget* header() const { return header_; }
    QSlider* sizeSlider() const { return sizeSlider_; }
    QLabel* sizeLabel() const { return sizeLabel_; }
    QToolButton* resetButton() const { return resetButton_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    LibraryFlowArea* ungroupedArea() const { return ungroupedArea_; }
    const std::vector<BrushPresetWidget*>& tiles() const { return tiles_; }
    const std::vector<LibraryGroupSection*>& sections() const { return sections_; }
    BrushPresetWidget* tileFor(const QString& uuid) const;
    bool gridDirty() const { return gridDirty_; }
    int queuedPreviews() const { return int(previewQueue_.size()); }

public slots:
    void onTileClicked(const std::string& uuid);
    void onPresetSelected(const QString& uuid);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void syncSelection();
    void syncHeader();
    void setBrushSize(double size);
    void onSizeSliderChanged(int value);
    void resetSize();
    void rebuildGrid();
    void makeTile(int index, LibraryFlowArea* area, int viewMode);
    void requestStrokePreview(BrushPresetWidget* tile, int index);
    void processPreviewQueue();
    void scrollToCurrent();
    // The Size row's ends, the lower one raised to 0.01 so the logarithm is defined.
    std::pair<double, double> sizeRange() const;

    QPointer<BrushPanel> panel_;
    QWidget* header_ = nullptr;
    QSlider* sizeSlider_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QToolButton* resetButton_ = nullptr;
    bool updatingSlider_ = false;
    bool settingSize_ = false;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    LibraryFlowArea* ungroupedArea_ = nullptr;
    std::vector<BrushPresetWidget*> tiles_;
    std::vector<LibraryGroupSection*> sections_;
    QHash<QString, QPointer<BrushPresetWidget>> tileByUuid_;
    QString currentUuid_;
    bool gridDirty_ = true;
    QTimer* previewTimer_ = nullptr;
    std::vector<std::pair<QPointer<BrushPresetWidget>, int>> previewQueue_;
};

} // namespace vesk
