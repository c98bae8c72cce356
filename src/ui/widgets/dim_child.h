#pragma once

#include <QPointer>
#include <QWidget>

namespace vesk {

// A dark cover laid over a widget as its own topmost child: it darkens the target and,
// being transparent for the mouse but stacked on top, keeps following the target's size
// and stays above children added later. The main window uses it on its own to cover
// docked panels; ModalDimmer puts one on every other visible window. Owned by the target.
class DimChild : public QWidget {
    Q_OBJECT

public:
    explicit DimChild(QWidget* target);
    ~DimChild() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cover();

    QPointer<QWidget> m_target;
};

} // namespace vesk
