#pragma once

#include <QWidget>

namespace vesk {

// A page heading: the title in bold, letter-spaced capitals, centred between two
// hairlines that fade out toward the edges. The rules are left out when there is no
// room for them.
class SectionHeader : public QWidget {
    Q_OBJECT

public:
    explicit SectionHeader(const QString& title, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};

} // namespace vesk
