#pragma once

#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QString>

namespace vesk {

// A push button that shows one library item (a tip shape, a texture) as a small swatch and
// its name, "(none)" when nothing is chosen. Its owner opens the picker from clicked().
class LibraryPickerButton : public QPushButton {
    Q_OBJECT

public:
    explicit LibraryPickerButton(QWidget* parent = nullptr);

    void setValue(const QString& key, const QString& name, const QImage& image);
    QIcon makeIcon() const;

    QString key() const { return key_; }
    QString name() const { return name_; }
    QImage image() const { return image_; }

private:
    QString key_;
    QString name_;
    QImage image_;
};

} // namespace vesk
