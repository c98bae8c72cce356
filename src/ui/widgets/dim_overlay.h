#pragma once

#include <QPointer>
#include <QWidget>

namespace vesk {

// A translucent black cover painted inside a top-level window, as its topmost child, while a
// modal dialog is open; it follows the window's size and stays above children added later.
// Painted by the window itself, it dims alike with and without a compositor (a separate
// translucent window shows opaque where none runs). It never takes focus or mouse input.
// Created by ModalDimmer.
class DimOverlay : public QWidget {
    Q_OBJECT

public:
    explicit DimOverlay(QWidget* target);
    ~DimOverlay() override;

    QWidget* target() const { return m_target; }
    // The share of black laid over the window, 0..1.
    static constexpr double kDimming = 0.55;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cover();

    QPointer<QWidget> m_target;
};

} // namespace vesk
