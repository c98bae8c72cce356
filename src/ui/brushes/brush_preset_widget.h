#pragma once

#include "brush/brush_enums.h"
#include "ui/library/library_tile.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <string>

namespace vesk {

struct BrushPreset;

// One brush preset of the preset grid and of the brush popup, in one of the four views
// (0 Thumbnails, 1 Stroke, 2 Stroke/Stamp, 3 List) with its highlight, star, badges, hover
// veil and selection frame. It keeps no pointer to the preset: the owner passes the preset at
// construction and on reload, and writes the state fields below directly, then repaints (after
// a new `viewMode`: `elideName`, `applySizeMode`, `prepareImages`; after a new `highlight`:
// `prepareImages`). A stroke view without a preview asks for one once with `strokeNeeded`.
class BrushPresetWidget : public QWidget, public LibraryTile {
    Q_OBJECT

public:
    BrushPresetWidget(const BrushPreset& preset, int index, QWidget* parent = nullptr);
    ~BrushPresetWidget() override;

    QString key() const override { return QString::fromStdString(uuid); }

    void elideName();
    void applySizeMode();
    void prepareImages();
    // After the preset was overwritten or its brush type changed.
    void reloadFromPreset(const BrushPreset& preset);

    bool isLightHighlight() const;
    // The thumbnail scaled to side n and made into the view's ink: grey tips become ink whose
    // alpha is the tip's doubled luma, colour tips keep their colours with doubled alpha.
    QImage tintedThumbnail(int n) const;

    int index = 0;
    std::string uuid;
    int tipKind = 0;
    int originKind = 0; // the preset's simulatedTip: not 0 for a tip the engine cannot paint yet
    BrushType brushType = BrushType::Brush;
    QPoint pressPos;
    Qt::KeyboardModifiers pressModifiers;
    bool pendingClick = false;
    bool dragging = false;
    bool cursorOverridden = false;
    QColor highlight; // invalid: none
    QString displayName;
    QString name;
    QImage thumbnail; // 64 x 64, greyscale or colour; null without one
    QImage preview;   // the stroke, with its device pixel ratio; null until there is one
    QImage stampBadge;
    QImage tintedThumb;
    double imagesRatio = 1.0;
    int viewMode = 0;
    bool selected = false;
    bool favourite = false;
    bool previewRequested = false;

signals:
    void clicked(int index, Qt::KeyboardModifiers mods);
    void doubleClicked(int index);
    void dragStarted();
    void dragMovedTo(QPoint globalPos);
    void dragDroppedAt(QString uuid, QPoint globalPos);
    void dragFinished();
    void contextMenuRequested(int index, QPoint globalPos);
    void strokeNeeded(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void takeFromPreset(const BrushPreset& preset);
    void releaseCursor();
};

} // namespace vesk
