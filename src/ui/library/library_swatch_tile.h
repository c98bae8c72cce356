#pragma once

#include "ui/library/library_tile.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace vesk {

// One item of a library grid: its swatch with the name under it. It reports clicks, menu
// requests and drags of itself and decides nothing; the grid owns selection and dropping.
// A plain press on an already selected tile reports its click on release, so that dragging a
// multi-selection does not first shrink it to this tile. While dragging, the tile holds the
// application's override cursor and gives it back on release or when it is destroyed.
class LibrarySwatchTile : public QWidget, public LibraryTile {
    Q_OBJECT

public:
    LibrarySwatchTile(const QString& key, const QString& name, const QImage& image);
    ~LibrarySwatchTile() override;

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setImage(const QImage& image);
    QImage image() const { return image_; }
    QString name() const { return name_; }
    QString key() const override { return key_; }

signals:
    void clicked(QString key, Qt::KeyboardModifiers mods);
    void doubleClicked(QString key);
    void contextMenuRequested(QString key, QPoint globalPos);
    void dragStarted();
    void dragMovedTo(QPoint globalPos);
    void dragDroppedAt(QString key, QPoint globalPos);
    void dragFinished();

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
    void releaseCursor();

    QString key_;
    QString name_;
    QImage image_;
    QPoint pressPos_;
    Qt::KeyboardModifiers pressMods_;
    bool clickPending_ = false;
    bool selected_ = false;
    bool dragging_ = false;
    bool cursorOverridden_ = false;
};

} // namespace vesk
