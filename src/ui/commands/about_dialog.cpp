/*
 * Builds the About window from a logo rendered from SVG, fixed texts, an animated thanks strip and
 * a scrollable list made from a static release table. The AboutDialog constructor puts everything
 * together once; historyLabelText turns each table entry into rich text and logoPixmap supplies
 * the picture. After that only the crawl keeps changing: its timer advances an offset and asks for
 * a repaint, and paintEvent derives the line positions from that offset alone.
 */
#include "ui/commands/about_dialog.h"

#include "ui/stats/link_row.h"
#include "ui/update/update_dialog.h"
#include "ui/widgets/svg_icons.h"
#include "ui/widgets/textured_group_box.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

// Outside any namespace: the resource initialiser of a static library has to be referenced.
static void initAboutResources() {
    // Both the constructor and logoPixmap run this, because logoPixmap is static and can be called
    // when no dialog has been built.
    Q_INIT_RESOURCE(update_resources);
    Q_INIT_RESOURCE(about_resources);
}

namespace vesk {

namespace {

// Shared by the two newest entries of the table, so an edit here changes both labels.
const char* const kNotes0124 =
    "ADDED: New Canvas dialog with document presets and challenge mode; canvas sample dialog for the "
    "filter colour menus; About dialog with version history; CHANGED: File > New asks for size, shape and "
    "background instead of opening a blank painting; FIXED: switching to a new painting no longer forgets "
    "the camera slots of the previous one";

} // namespace

const std::vector<VersionHistoryEntry>& versionHistory() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The entries hold plain pointers, which works because they point at string
    // literals; text built at run time would need an owner. The dialog shows the entries in the
    // order they stand here, so a new release goes at the top.
    static const std::vector<VersionHistoryEntry> entries = {
        {"0.1.24b", "8 September 2026", kNotes0124},
        {"0.1.24", "7 September 2026", kNotes0124},
        {"0.1.23", "2 September 2026",
         "ADDED: Painting statistics with a heat map of where you paint; FIXED: statistics counted undone "
         "strokes"},
        {"0.1.22", "2 September 2026", "FIXED: auto-backup could stall while a large save was running"},
        {"0.1.21", "29 August 2026",
         "ADDED: Challenge mode with stroke caps, time limits and limited palettes; CHANGED: the status bar "
         "shows "
         "the strokes and time left"},
        {"0.1.20", "21 August 2026",
         "ADDED: Sketchbooks in the gallery; Recent sketchbook pages in the File menu; FIXED: gallery "
         "thumbnails "
         "of round canvases"},
        {"0.1.19", "16 August 2026",
         "ADDED: Timelapse recording and export; CHANGED: recordings pause while the painting is hidden"},
        {"0.1.18", "15 August 2026", "FIXED: PSD files with empty layer groups failed to open"},
        {"0.1.17", "10 August 2026",
         "ADDED: PSD and PSB reading and writing; PSD inspector; FIXED: layer masks lost on paste"},
        {"0.1.16", "9 August 2026",
         "ADDED: Gradient fill layers; Colour fill layers; CHANGED: fill layers follow the canvas size"},
        {"0.1.15", "6 August 2026",
         "ADDED: Filter and adjustment presets; Sample from image in the filter colour menus; FIXED: curves "
         "preview flickered"},
        {"0.1.14", "1 August 2026",
         "ADDED: Lasso paint with presets; CHANGED: the lasso remembers its last shape; FIXED: lasso edges "
         "on "
         "mirrored views"},
        {"0.1.13", "31 July 2026", "ADDED: Textures and stamps panels; FIXED: stamp spacing at small sizes"},
        {"0.1.12", "26 July 2026",
         "ADDED: Navigator panel; View bookmarks on the number keys; CHANGED: smoother zoom steps"},
        {"0.1.11", "25 July 2026", "FIXED: crash when undoing a merge of hidden layers"},
        {"0.1.10", "24 July 2026",
         "ADDED: Layer groups; Clipping layers; Blend-if ranges; FIXED: pass-through groups drew twice"},
        {"0.1.9", "23 July 2026",
         "ADDED: Auto-save and recovery copies; CHANGED: saving runs in the background"},
        {"0.1.8", "22 July 2026",
         "ADDED: Brush library with import of brush packs; FIXED: pen pressure curve reset"},
        {"0.1.7", "21 July 2026",
         "ADDED: Selection store panel; Quick mask; FIXED: feathered selections clipped"},
        {"0.1.6", "20 July 2026", "ADDED: Undo history panel; CHANGED: undo keeps more steps in less memory"},
        {"0.1.5", "19 July 2026",
         "ADDED: Layer panel with colour tags; FIXED: tablet input on secondary screens"},
        {"0.1.4", "18 July 2026", "Round canvases & better pen input"},
        {"0.1.3", "18 July 2026", "Layers, opacity and blend modes"},
        {"0.1.2", "18 July 2026", "Saving & opening .wip files"},
        {"0.1.1", "18 July 2026", "Brush engine fixes"},
        {"0.1.0", "18 July 2026", "First public build <3"},
    };
    return entries;
}

// --- Credits crawl

CreditsCrawlWidget::CreditsCrawlWidget(QStringList lines) : lines_(std::move(lines)) {
    // Leaves room for a few lines between the two 18-pixel fade strips.
    setMinimumHeight(96);
    timer_ = new QTimer(this);
    timer_->setInterval(30);
    // The timer runs from construction on. The offset is a float because one tick moves less than
    // a pixel: painting cuts it to whole pixels, so 0.4, 0.8 and 1.2 are drawn at 0, 0 and 1. The
    // timer is a child of the widget and is deleted with it.
    connect(timer_, &QTimer::timeout, this, [this] {
        offset_ += 0.4f;
        update();
    });
    timer_->start();
}

// Height of one line's band: the font's ascent and descent plus 6 pixels of gap. An ascent of 12
// and a descent of 3 give 21. Painting, lineTopsAt and the cycle length all use it, so a font
// change moves them together.
int CreditsCrawlWidget::lineStep() const {
    const QFontMetrics fm(font());
    return fm.ascent() + fm.descent() + 6;
}

// The height is the way a line travels from the bottom edge to the top, and the line bands are
// added to it. With a height of 96 and three lines of 20 that is 156. The lower bound of 1 keeps
// the modulo by this value from dividing by zero.
int CreditsCrawlWidget::cycleLength() const {
    return std::max(1, height() + lineStep() * int(lines_.size()));
}

// Repeats the position arithmetic of paintEvent without drawing, so a change to one has to be made
// in the other as well.
std::vector<int> CreditsCrawlWidget::lineTopsAt(float offset) const {
    const int h = height();
    const int step = lineStep();
    const int cycle = cycleLength();
    // The modulo folds the growing offset back into one cycle. With a height of 96, a step of 20
    // and a cycle of 156, offset 100 gives start -100 and the first line's top at -4; offset 156
    // gives 0 again, and the first line is back at the bottom edge, 96.
    const int start = -(int(offset) % cycle);
    std::vector<int> tops;
    for (int pass = 0; pass < 2; ++pass) {
        int y = start + pass * cycle + h;
        for (int i = 0; i < lines_.size(); ++i, y += step)
            if (y >= -step && y <= h)
                tops.push_back(y);
    }
    return tops;
}

// The text is drawn into a transparent image first and only then onto the widget. The fade works
// by lowering the alpha of what is already drawn, and done directly on the widget it would also
// eat into the background behind the text.
void CreditsCrawlWidget::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels and tagged with the ratio, so the text stays sharp on
    // scaled screens while the drawing code below keeps using logical pixels. A width of 200 at
    // ratio 1.5 gives 300 image pixels.
    QImage image(QSize(int(std::lround(w * dpr)), int(std::lround(h * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        p.setPen(QColor(221, 212, 196));
        const int step = lineStep();
        const int cycle = cycleLength();
        const int start = -(int(offset_) % cycle);
        for (int pass = 0; pass < 2; ++pass) {
            int y = start + pass * cycle + h;
            for (const QString& line : lines_) {
                // A band partly above the top edge is still drawn, so a line slides out instead of
                // vanishing once its top crosses 0.
                if (y >= -step && y <= h)
                    p.drawText(QRect(0, y, w, step), Qt::AlignCenter | Qt::TextSingleLine, line);
                y += step;
            }
        }
        // In this mode the existing pixels are multiplied by the alpha of what is painted over
        // them, and the gradient's colour plays no part. In the top strip alpha runs from 0 at the
        // edge to 1 at 18 pixels, so text 9 pixels down is half visible. It must come after the
        // text, and it touches only the two strips.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        const int fade = 18;
        QLinearGradient top(0, 0, 0, fade);
        top.setColorAt(0, Qt::transparent);
        top.setColorAt(1, Qt::black);
        p.fillRect(QRect(0, 0, w, fade), top);
        QLinearGradient bottom(0, h - fade, 0, h);
        bottom.setColorAt(0, Qt::black);
        bottom.setColorAt(1, Qt::transparent);
        p.fillRect(QRect(0, h - fade, w, fade), bottom);
    }
    QPainter(this).drawImage(0, 0, image);
}

// --- About dialog

QString AboutDialog::historyLabelText(const VersionHistoryEntry& entry) {
    const QString notes = QString::fromUtf8(entry.notes);
    // The two-argument form of arg fills both places in one pass, so a percent sign in the version
    // could not be taken for a placeholder.
    QString text = QStringLiteral("<b>v%1</b> &nbsp; <span style=\"color:#888\">%2</span>")
                       .arg(QString::fromUtf8(entry.version), QString::fromUtf8(entry.date));
    const QString formatted = formatChangelogHtml(notes);
    // Formatted notes start on a line of their own. When the formatter returns nothing, the raw
    // notes follow the date on the same line, escaped because the label shows rich text: a note
    // such as "build <3" would otherwise be read as the start of a tag.
    if (!formatted.isEmpty())
        text += QStringLiteral("<br>") + formatted;
    else
        text += QStringLiteral(" &nbsp; ") + notes.toHtmlEscaped();
    return text;
}

// Takes the height from the SVG's own proportions: a 600 by 200 picture asked for at width 300
// becomes 300 by 100, held in 600 by 200 device pixels at ratio 2. The empty-size test comes first
// because the height is a division by the default width.
QPixmap AboutDialog::logoPixmap(int width, qreal devicePixelRatio) {
    initAboutResources();
    QSvgRenderer* svg = ui::cachedSvgRenderer(QStringLiteral(":/resources/vp_logo.svg"));
    if (!svg || width <= 0 || svg->defaultSize().isEmpty())
        return QPixmap();
    const QSizeF size(width, double(width) * svg->defaultSize().height() / svg->defaultSize().width());
    QPixmap pixmap((size * devicePixelRatio).toSize());
    // Set before the painter is opened, so that the render rectangle below is in logical pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    svg->render(&painter, QRectF(QPointF(0, 0), size));
    return pixmap;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    initAboutResources();
    setWindowTitle(QStringLiteral("About Vesk Paint"));
    setMinimumWidth(505);
    setMaximumWidth(560);
    auto* layout = new QVBoxLayout(this);

    const QPixmap logoImage = logoPixmap(300, devicePixelRatioF());
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setAlignment(Qt::AlignCenter);
    if (!logoImage.isNull()) {
        logo->setPixmap(logoImage);
        layout->addWidget(logo, 0, Qt::AlignHCenter);
    } else {
        // The label already has the dialog as parent but is in no layout. Hiding it at once keeps
        // it from appearing in the corner until the event loop deletes it.
        logo->hide();
        logo->deleteLater();
    }

    auto* tagline = new QLabel(QStringLiteral("Built by painters for painters"), this);
    tagline->setObjectName(QStringLiteral("tagline"));
    tagline->setStyleSheet(QStringLiteral("font-size: 14px; color: #ffe4b9; padding: 2px;"));
    layout->addWidget(tagline, 0, Qt::AlignHCenter);

    auto* notice = new QLabel(QStringLiteral("Made by the Vesk Paint developers and contributors."), this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setStyleSheet(QStringLiteral("color: #999;"));
    layout->addWidget(notice, 0, Qt::AlignHCenter);

    LinkRow* community = UpdateDialog::makeCommunityRow(this, QStringLiteral("keep up with development"),
                                                        QMargins(8, 6, 8, 0));
    layout->addWidget(community);

    auto* thanks = new TexturedGroupBox(QStringLiteral("Special thanks"), this);
    auto* thanksLayout = new QVBoxLayout(thanks);
    thanksLayout->setContentsMargins(6, 6, 6, 6);
    thanksLayout->addWidget(new CreditsCrawlWidget(
        {QStringLiteral("The first testers, for getting Vesk Paint off the ground"),
         QStringLiteral("Everyone on the community server, for the early feedback"),
         QStringLiteral("And every painter who sent a bug report, a brush or a kind word")}));
    layout->addWidget(thanks);

    auto* history = new TexturedGroupBox(QStringLiteral("Version history"), this);
    auto* historyLayout = new QVBoxLayout(history);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(history);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(500);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    // Its layout is filled before that call, so the area starts with the real size.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(8, 6, 8, 6);
    contentLayout->setSpacing(8);
    bool first = true;
    for (const VersionHistoryEntry& entry : versionHistory()) {
        // A rule goes before every entry but the first, so none is left hanging at the end of the
        // list.
        if (!first) {
            auto* line = new QFrame(content);
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: #444;"));
            contentLayout->addWidget(line);
        }
        first = false;
        auto* label = new QLabel(content);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: #bbb;"));
        label->setText(historyLabelText(entry));
        contentLayout->addWidget(label);
    }
    scroll->setWidget(content);
    historyLayout->addWidget(scroll);
    layout->addWidget(history);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

} // namespace vesk
