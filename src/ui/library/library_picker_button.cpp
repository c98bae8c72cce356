/*
 * Keeps the key, name and image of one chosen item and redraws its text and icon from them
 * whenever setValue is called.
 */
#include "ui/library/library_picker_button.h"

#include <QPainter>
#include <QPixmap>

namespace vesk {

LibraryPickerButton::LibraryPickerButton(QWidget* parent) : QPushButton(parent) {
    setMinimumHeight(26);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 2px 6px; }"));
    // Starts out in the "(none)" state with the empty swatch.
    setValue(QString(), QString(), QImage());
}

void LibraryPickerButton::setValue(const QString& key, const QString& name, const QImage& image) {
    key_ = key;
    name_ = name;
    image_ = image;
    // A key without a name also reads "(none)", though the key is kept.
    setText(!key.isEmpty() && !name.isEmpty() ? name : QStringLiteral("(none)"));
    setIcon(makeIcon());
    setIconSize(QSize(20, 20));
}

QIcon LibraryPickerButton::makeIcon() const {
    QImage icon(20, 20, QImage::Format_RGB32);
    // RGB32 has no transparency: the transparent parts of an item show on black.
    icon.fill(image_.isNull() ? QColor(40, 40, 40) : QColor(Qt::black));
    QPainter p(&icon);
    if (image_.isNull()) {
        p.setPen(QColor(90, 90, 90));
    } else {
        // Stretched to the square, whatever the proportions of the image.
        p.drawImage(QRect(0, 0, 20, 20), image_);
        p.setPen(QColor(0, 0, 0, 120));
    }
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline is drawn one pixel larger than its rectangle, so 0 to 18 reaches the
    // last column, 19.
    p.drawRect(QRect(QPoint(0, 0), QPoint(18, 18)));
    p.end();
    return QIcon(QPixmap::fromImage(icon));
}

} // namespace vesk
