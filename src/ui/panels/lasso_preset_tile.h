#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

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
    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

signals:
    void clicked(int index);
    void dragBegan(int index);
    void dragMoved(QPoint globalPos);
    void dragEnded(QPoint globalPos);

private:
    int index_ = -1;
    QString name_;
    QImage preview_;
    bool selected_ = false;
    bool hovered_ = false;
    bool favourite_ = false;
    int dropSide_ = -1; // -1 none, 0 before, 1 after
    QPoint pressPos_;
    bool pressed_ = false;
};

} // namespace vesk
