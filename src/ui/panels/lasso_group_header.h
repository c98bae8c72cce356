#pragma once

#include <QString>
#include <QWidget>

namespace vesk {

// The heading of one folder of the lasso preset panel. It reports the folder whose collapsed
// state the user toggled; the panel keeps the flag.
class LassoGroupHeader : public QWidget {
    Q_OBJECT

public:
    explicit LassoGroupHeader(QWidget* parent = nullptr);

    QString id() const { return id_; }
    void setId(const QString& id) { id_ = id; }
    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }

signals:
    void toggled(QString id);

private:
    QString id_;
    QString title_;
};

} // namespace vesk
