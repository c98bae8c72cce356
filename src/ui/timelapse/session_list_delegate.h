#pragma once

#include <QStyledItemDelegate>

namespace vesk {

// Paints one recording of the recordings browser's list as a two-line card: the title with its
// frame count (or a "NO FRAMES" pill), a "RECORDING" pill for the session being recorded into,
// and a grey line with the date, the size on disk and the streams. It reads only the item data
// below and the option's rectangle, state, palette and font; it keeps no state.
class SessionListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role {
        SessionTitleRole = Qt::UserRole + 1,     // text
        SessionFramesRole = Qt::UserRole + 2,    // int
        SessionSizeRole = Qt::UserRole + 3,      // text, empty without frames
        SessionDateRole = Qt::UserRole + 4,      // text, empty without a valid date
        SessionRecordingRole = Qt::UserRole + 5, // bool: the recorder is recording into it
        SessionStreamsRole = Qt::UserRole + 6,   // text, names joined with "/"
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The grey second line: the parts that are present, with a spaced middle dot between them.
    static QString metaLine(const QString& date, const QString& size, const QString& streams);
};

} // namespace vesk
