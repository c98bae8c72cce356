/*
 * Turns label/value rows and ranked entries into labels in grid layouts on a statistics page. Both
 * grid builders split their input into a left half, which gets the extra item of an odd count, and
 * a right half that starts again at row 0. addStatPair can extend a grid that addStatGrid
 * returned, at rows its caller picks.
 */
#include "ui/stats/stats_layout.h"

#include "ui/widgets/section_header.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace vesk {

StatRow makeStatRow(const QString& label, const QString& value) {
    return StatRow{label, value};
}

void appendStatRow(QList<StatRow>& rows, const StatRow& row) {
    rows.append(row);
}

void addSectionHeader(QBoxLayout* layout, QWidget* page, const QString& title) {
    layout->addSpacing(6);
    // The header sets its own bold, letter-spaced capitals and the height they need.
    layout->addWidget(new SectionHeader(title, page));
}

QLabel* statLabel(const QString& text, QWidget* page) {
    auto* label = new QLabel(text, page);
    // Values come from the painter's own names (sketchbooks, brushes): never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #a9a294; background: transparent;"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel* statValue(const QString& text, QWidget* page) {
    auto* label = new QLabel(text, page);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(QStringLiteral("color: #f2ead9; background: transparent;"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QGridLayout* addStatGrid(QWidget* page, QBoxLayout* layout, const QList<StatRow>& rows) {
    if (rows.isEmpty())
        return nullptr;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    grid->setContentsMargins(10, 0, 10, 0);
    // Columns 0 and 1 hold the left pair, 3 and 4 the right one; column 2 stays empty as a gap of
    // at least 32 px. The 40:60 stretches give both pairs the same share of the width.
    grid->setColumnMinimumWidth(2, 32);
    grid->setColumnStretch(0, 40);
    grid->setColumnStretch(3, 40);
    grid->setColumnStretch(1, 60);
    grid->setColumnStretch(4, 60);
    layout->addLayout(grid);
    // Five rows give left = 3: items 0 to 2 go to rows 0 to 2 at column 0, items 3 and 4 to rows 0
    // and 1 at column 3.
    const int left = int((rows.size() + 1) / 2);
    for (int i = 0; i < int(rows.size()); ++i) {
        const int row = i < left ? i : i - left;
        const int column = i < left ? 0 : 3;
        grid->addWidget(statLabel(rows[i].label, page), row, column);
        grid->addWidget(statValue(rows[i].value, page), row, column + 1);
    }
    return grid;
}

void addStatPair(QWidget* page, QGridLayout* grid, int row, int column, const QString& label,
                 const QString& value) {
    if (value.isEmpty())
        return;
    // Only the first line break splits the value: "a\nb\nc" puts "a" beside the label and "b\nc"
    // below. The second part takes row + 1, so the caller must leave that row free in these two
    // columns.
    const qsizetype cut = value.indexOf(QLatin1Char('\n'));
    const QString first = cut < 0 ? value : value.left(cut);
    const QString rest = cut < 0 ? QString() : value.mid(cut + 1);

    QLabel* name = statLabel(label, page);
    // Top alignment keeps the name and the first line level when one of them wraps.
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(name, row, column);
    QLabel* firstLine = statValue(first, page);
    firstLine->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(firstLine, row, column + 1);
    if (!rest.isEmpty()) {
        QLabel* more = statValue(rest, page);
        more->setAlignment(Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(more, row + 1, column, 1, 2);
    }
}

void addPaddedWidget(QBoxLayout* layout, QWidget* widget) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 2, 10, 2);
    row->addWidget(widget);
    layout->addLayout(row);
}

QLabel* rankedEntryLabel(const QString& title, const QString& subtitle, QWidget* page) {
    // The second colour needs rich text, so both strings are escaped. One arg call fills both
    // places, so a title that contains %2 is not mistaken for the place of the subtitle.
    auto* label = new QLabel(QStringLiteral("%1<br><span style=\"color:#a9a294;\">%2</span>")
                                 .arg(title.toHtmlEscaped(), subtitle.toHtmlEscaped()),
                             page);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #f2ead9; background: transparent;"));
    return label;
}

void addRankedList(QWidget* page, QBoxLayout* layout, const QList<RankedEntry>& entries,
                   const StatsPreview& preview, QSize thumbnailSize, const QString& placeholder) {
    if (entries.isEmpty())
        return;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->setContentsMargins(10, 0, 10, 0);
    // Columns 0 and 3 are for thumbnails; 1 and 2 hold the texts and share the spare width
    // equally.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    const int left = int((entries.size() + 1) / 2);
    for (int i = 0; i < int(entries.size()); ++i) {
        const RankedEntry& entry = entries[i];
        const bool onLeft = i < left;
        const int row = onLeft ? i : i - left;
        const Qt::Alignment side = (onLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
        QString subtitle = entry.subtitle;
        if (preview) {
            auto* thumb = new QLabel(page);
            thumb->setFixedSize(thumbnailSize);
            thumb->setStyleSheet(QStringLiteral("background: transparent;"));
            QImage image = preview(entry.key);
            if (image.isNull()) {
                subtitle += placeholder;
            } else {
                // A preview made for a high-density screen keeps its density: it fits the
                // thumbnail in device pixels.
                const qreal ratio = image.devicePixelRatio();
                // At a ratio of 2 a 120 x 44 thumbnail needs 240 x 88 device pixels. Scaling keeps
                // the aspect, so a 100 x 100 image at ratio 1 ends up 44 x 44. The ratio is set on
                // the result so that it is drawn at its logical size.
                const QSize target = (QSizeF(thumbnailSize) * ratio).toSize();
                if (image.size() != target) {
                    image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                    image.setDevicePixelRatio(ratio);
                }
                thumb->setPixmap(QPixmap::fromImage(image));
            }
            grid->addWidget(thumb, row, onLeft ? 0 : 3, side);
        }
        grid->addWidget(rankedEntryLabel(entry.title, subtitle, page), row, onLeft ? 1 : 2, side);
    }
}

} // namespace vesk
