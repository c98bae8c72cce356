#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QWidget;

namespace vesk {

// The building blocks of a statistics page: section headers, two-column grids of labelled
// values and ranked lists with thumbnails. Labels and secondary lines are #a9a294, values
// #f2ead9. Every widget made here has the page as its parent.

struct StatRow {
    QString label;
    QString value;
};

struct RankedEntry {
    QString key; // the name handed to the preview callable
    QString title;
    QString subtitle;
};

using StatsPreview = std::function<QImage(const QString& name)>;

StatRow makeStatRow(const QString& label, const QString& value);
void appendStatRow(QList<StatRow>& rows, const StatRow& row);

// 6 px of space, then a SectionHeader with the title.
void addSectionHeader(QBoxLayout* layout, QWidget* page, const QString& title);

// The rows in two label/value pairs of columns, the left taking the first (n + 1) / 2; null
// (nothing added) for no rows.
QGridLayout* addStatGrid(QWidget* page, QBoxLayout* layout, const QList<StatRow>& rows);

// A label at (row, column) with the value's first line beside it and the rest of the value
// one row down across both columns; nothing for an empty value. The row is the caller's.
void addStatPair(QWidget* page, QGridLayout* grid, int row, int column, const QString& label,
                 const QString& value);

// Plain-text cells: a muted, left-aligned label and a selectable, right-aligned value.
QLabel* statLabel(const QString& text, QWidget* page);
QLabel* statValue(const QString& text, QWidget* page);

// The widget alone in a row with margins 10, 2, 10, 2.
void addPaddedWidget(QBoxLayout* layout, QWidget* widget);

// The entries down two mirrored halves (thumbnails outside, texts inside). With a preview
// callable each entry gets a thumbnail cell of thumbnailSize; an entry without an image
// gets the placeholder appended to its subtitle.
void addRankedList(QWidget* page, QBoxLayout* layout, const QList<RankedEntry>& entries,
                   const StatsPreview& preview, QSize thumbnailSize, const QString& placeholder);

// The title over the muted subtitle, both HTML-escaped, as rich text.
QLabel* rankedEntryLabel(const QString& title, const QString& subtitle, QWidget* page);

} // namespace vesk
