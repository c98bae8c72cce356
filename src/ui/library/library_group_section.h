#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

namespace vesk {

class LibraryFlowArea;

// One group of a library grid: a 20-pixel header strip (triangle, name and item count) painted
// above the group's flow area. A click on the header asks for a collapse toggle, a right click
// for the group's menu, and a drag of the header reports its way so the grid can reorder
// groups. The flow area is shown exactly while the group is expanded.
class LibraryGroupSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeaderHeight = 20;

    LibraryGroupSection(const QString& groupId, const QString& name, bool collapsed, QWidget* parent);
    ~LibraryGroupSection() override;

    QString groupId() const { return groupId_; }
    QString name() const { return name_; }
    bool isCollapsed() const { return collapsed_; }
    LibraryFlowArea* flowArea() const { return flowArea_; }
    // The drop-target marking of the header.
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    // Shown after the name; -1 shows none.
    int count() const { return count_; }
    void setCount(int count);

signals:
    void toggleCollapsed(QString id);
    void headerContextMenu(QString id, QPoint globalPos);
    void headerDragStarted(QString id);
    void headerDragMovedTo(QPoint globalPos);
    void headerDragDroppedAt(QString id, QPoint globalPos);
    void headerDragFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void releaseCursor();

    QString groupId_;
    QString name_;
    bool collapsed_ = false;
    bool highlighted_ = false;
    int count_ = -1;
    QPoint pressPos_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool cursorOverridden_ = false;
    LibraryFlowArea* flowArea_ = nullptr;
};

} // namespace vesk
