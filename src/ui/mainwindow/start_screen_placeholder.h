#pragma once

#include <QWidget>

namespace vesk {

// Page 1 of the central stack until the gallery's start screen lands: a plain page that
// says nothing is open and offers a new canvas. GUI thread only.
class StartScreenPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit StartScreenPlaceholder(QWidget* parent = nullptr);

signals:
    void createRequested();
};

} // namespace vesk
