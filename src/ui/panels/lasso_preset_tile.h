#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

class QEnterEvent;

namespace vesk {

// One preset of the lasso preset panel: its preview and name, with the selected, hovered and
// favourite marks and the side a drop would land on. It reports presses and drags in global
// coordinates; the panel decides what they mean. Its context menu is the panel's.
class LassoPresetTile : public QWidget {
    Q_OBJECT

public:
    explicit LassoPresetTile(QWidget* parent = nullptr);

    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    QString uuid() const { return uuid_; }
    void setUuid(const QString& uuid) { uuid_ = uuid; }
    QString name() const { return name_; }
    // The name is the tooltip too.
    void setName(const QString& name);
    QImage preview() const { return preview_; }
    void setPreview(const QImage& preview) { preview_ = preview; }

    // The marks; a change repaints.
    bool isFavourite() const { return favourite_; }
    void setFavourite(bool on);
    bool isSelected() const { return selected_; }
    void setSelected(bool on);
    bool capturesColours() const { return captureColours_; }
    void setCapturesColours(bool on);
    // -1 none, 0 a drop goes before this tile, 1 after it.
    int dropSide() const { return dropSide_; }
    void setDropSide(int side);

signals:
    void clicked(int index);
    void dragBegan(int index);
    void dragMoved(QPoint globalPos);
    void dragEnded(QPoint globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int index_ = -1;
    QString uuid_;
    bool favourite_ = false;
    QString name_;
    QImage preview_;
    bool selected_ = false;
    bool captureColours_ = false;
    int dropSide_ = -1;
    QPoint pressPos_;
    // A left press landed here and no drag has started since.
    bool pressed_ = false;
};

} // namespace vesk
