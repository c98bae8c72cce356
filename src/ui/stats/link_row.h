#pragma once

#include <QString>
#include <QWidget>

namespace vesk {

// A clickable row that opens a web address with the desktop's default handler. The owner
// puts its own layout and labels into the row; labels inside should not take text
// interaction, so that clicks reach the row. A click opens the address only when the left
// button is both pressed and released inside the row. (A meta-object of its own, so that
// findChild<LinkRow*> finds rows and not any widget.)
class LinkRow : public QWidget {
    Q_OBJECT

public:
    explicit LinkRow(const QString& address, QWidget* parent = nullptr);
    ~LinkRow() override;

    const QString& address() const { return address_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString address_;
};

} // namespace vesk
