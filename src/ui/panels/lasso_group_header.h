#pragma once

#include <QString>
#include <QWidget>

class QEnterEvent;

namespace vesk {

// The heading of one folder of the lasso preset panel: a disclosure arrow, the folder's name
// and how many presets show under it. It reports the folder whose collapsed state the user
// toggled; the panel keeps the flag.
class LassoGroupHeader : public QWidget {
    Q_OBJECT

public:
    explicit LassoGroupHeader(QWidget* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    QString id() const { return id_; }
    void setId(const QString& id) { id_ = id; }
    // A negative count is not shown.
    int count() const { return count_; }
    void setCount(int count) { count_ = count; }
    bool isCollapsed() const { return collapsed_; }
    void setCollapsed(bool on) { collapsed_ = on; }
    // A dragged tile is over this heading; a change repaints.
    bool dropHighlight() const { return dropHighlight_; }
    void setDropHighlight(bool on);
    bool isHovered() const { return hovered_; }

signals:
    void toggled(QString id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QString id_;
    int count_ = -1;
    bool collapsed_ = false;
    bool dropHighlight_ = false;
    bool hovered_ = false;
};

} // namespace vesk
