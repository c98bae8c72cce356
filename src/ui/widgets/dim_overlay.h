#pragma once

#include <QPointer>
#include <QWidget>

namespace vesk {

// A frameless, translucent black tool window that lies over a top-level window while a
// modal dialog is open, following it as it moves, resizes or changes state. It never
// takes focus or mouse input. Created by ModalDimmer.
class DimOverlay : public QWidget {
    Q_OBJECT

public:
    explicit DimOverlay(QWidget* target);
    ~DimOverlay() override;

    QWidget* target() const { return m_target; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_target;
};

} // namespace vesk
