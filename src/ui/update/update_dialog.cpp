/*
 * Shows one update check from the question to the start of the installer, moved along by the
 * signals of checker_. check() sends the request, and one of three slots takes the answer; without
 * an update, silent_ decides between showing a text and deleting the dialog. actionButton_ carries
 * the later steps: its click leads to startDownload() first and to launchInstaller() once the file
 * is saved. info_ keeps the offered release from the answer onwards, because both the download and
 * the last digest check need it. The widgets are built up front and shown as their content
 * arrives.
 */
#include "ui/update/update_dialog.h"

#include "settings/app_settings.h"
#if __has_include("ui/widgets/modal_dimmer.h")
#include "ui/widgets/dialog_functions.h"
#include "ui/widgets/modal_dimmer.h"
#define VESK_UPDATE_DIMMER 1
#else
namespace vesk {
class ModalDimmer {};
} // namespace vesk
#endif
#include "platform/process_launcher.h"
#include "ui/stats/link_row.h"
#include "ui/update/installer_file.h"
#include "ui/update/update_version.h"
#include "ui/widgets/dialog_functions.h"
#include "ui/widgets/modal_dimmer.h"
#include "ui/widgets/svg_icons.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

// Outside any namespace: the resource initialiser of a static library has to be referenced,
// or the linker leaves it out.
static void initUpdateResources() {
    Q_INIT_RESOURCE(update_resources);
}

namespace vesk {

namespace {

// Where the community server is when no update manifest names it; empty, the row stays hidden.
const char* const kCommunityAddressKey = "update/communityAddress";
const char* const kCommunityIcon = ":/vesk/update/community.svg";

QFrame* makeRule(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: #444;"));
    return line;
}

// A word-wrapped label, named so that tests can find it.
QLabel* makeLabel(QWidget* parent, const char* name, Qt::TextFormat format, const char* style) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextFormat(format);
    label->setStyleSheet(QLatin1String(style));
    return label;
}

// Escaped so that manifest text never turns into markup; line breaks survive as <br>.
QString plainTextAsHtml(const QString& text) {
    // Escaping comes first, or the break tags added below would be escaped as well. Windows line
    // ends are reduced to a single newline before the replacement, so each gives one break and no
    // stray carriage return stays behind.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

} // namespace

QString UpdateDialog::communityAddress() {
    // A bare host name without a scheme parses as a path, has no host and is therefore rejected.
    // QUrl stores the scheme in lower case, so the plain comparisons below are enough.
    const QUrl address(
        AppSettings::instance().settings.value(QLatin1String(kCommunityAddressKey)).toString().trimmed(),
        QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty() ||
        (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http")))
        return {};
    return address.toString();
}

UpdateDialog::UpdateDialog(QWidget* parent) : QDialog(parent) {
    initUpdateResources();
    setWindowTitle(QStringLiteral("Vesk Paint updates"));
    setMinimumWidth(420);
    setWindowModality(Qt::ApplicationModal);

    // This label renders markup, so text from outside, such as a version, has to be escaped before
    // it is set here.
    statusLabel_ = makeLabel(this, "statusLabel", Qt::RichText, "font-size: 14px;");

    messageBlock_ = buildMessageBlock();
    messageBlock_->hide();

    notesLabel_ = makeLabel(this, "notesLabel", Qt::RichText, "color: #ccc; font-size: 12px;");
    notesLabel_->hide();

    // An empty address builds a hidden row. It holds the place in the layout where
    // onUpdateAvailable() puts the real one.
    communityRow_ = buildCommunityRow(QString());

    separatorLine_ = makeRule(this);
    separatorLine_->setObjectName(QStringLiteral("separatorLine"));
    separatorLine_->hide();

    // Network texts land here, so they are shown as they are, never as markup.
    detailLabel_ = makeLabel(this, "detailLabel", Qt::PlainText, "color: #999; font-size: 11px;");
    detailLabel_->hide();

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->hide();

    actionButton_ = new QPushButton(this);
    actionButton_->setObjectName(QStringLiteral("actionButton"));
    actionButton_->hide();
    closeButton_ = new QPushButton(QStringLiteral("Close"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));

    // The order here is the order on screen: change notes stand above the message block, although
    // they are created after it.
    auto* column = new QVBoxLayout(this);
    column->addWidget(statusLabel_);
    column->addWidget(notesLabel_);
    column->addWidget(messageBlock_);
    column->addWidget(separatorLine_);
    column->addWidget(communityRow_);
    column->addWidget(progressBar_);
    column->addWidget(detailLabel_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(actionButton_);
    buttons->addWidget(closeButton_);
    column->addLayout(buttons);

    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(&checker_, &UpdateChecker::updateAvailable, this, &UpdateDialog::onUpdateAvailable);
    connect(&checker_, &UpdateChecker::upToDate, this, &UpdateDialog::onUpToDate);
    connect(&checker_, &UpdateChecker::checkFailed, this, &UpdateDialog::onCheckFailed);
    connect(&checker_, &UpdateChecker::downloadProgress, this, &UpdateDialog::onDownloadProgress);
    connect(&checker_, &UpdateChecker::downloadFailed, this, &UpdateDialog::onDownloadFailed);
    connect(&checker_, &UpdateChecker::readyToInstall, this, &UpdateDialog::onReadyToInstall);
}

QWidget* UpdateDialog::buildMessageBlock() {
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("messageBlock"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto* note = new QLabel(QStringLiteral("Note:"), block);
    note->setStyleSheet(QStringLiteral("color: #999; font-size: 11px;"));
    // Equal stretch on both rules keeps the word between them in the middle.
    heading->addWidget(makeRule(block), 1);
    heading->addWidget(note);
    heading->addWidget(makeRule(block), 1);
    column->addLayout(heading);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    auto* bar = new QWidget(block);
    bar->setFixedWidth(2);
    // A plain QWidget does not paint its palette's window colour by itself; without this the bar
    // would be invisible.
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, QColor(122, 122, 122));
    bar->setPalette(barPalette);
    messageLabel_ =
        makeLabel(block, "messageLabel", Qt::RichText, "color: #ddd; font-size: 12px; font-style: italic;");
    row->addWidget(bar);
    row->addWidget(messageLabel_, 1);
    column->addLayout(row);
    return block;
}

LinkRow* UpdateDialog::makeCommunityRow(QWidget* parent, const QString& doing, const QMargins& margins,
                                        const QString& address) {
    auto* row = new LinkRow(address, parent);
    row->setObjectName(QStringLiteral("communityRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    layout->setSpacing(10);

    auto* icon = new QLabel(row);
    // Rendered for the parent's pixel ratio, so the icon stays sharp on a scaled display.
    icon->setPixmap(ui::svgPixmap(QString::fromLatin1(kCommunityIcon), 34, parent->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto* text = makeLabel(row, "communityText", Qt::RichText, "color: #bbb; font-size: 12px;");
    // The label takes no mouse input of its own, which leaves clicks to the row around it.
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    // Both values go into one arg() call, which fills the markers in a single pass. With chained
    // calls, a percent escape in the address such as %20 would be taken for a marker. Escaping
    // also keeps a quote in the address from ending the href attribute.
    text->setText(QStringLiteral("Join the <a href=\"%1\" style=\"color:#7f8cf4; text-decoration:none;\">"
                                 "Vesk Paint community server</a> to %2, suggest features, share your "
                                 "artwork and report bugs.")
                      .arg(address.toHtmlEscaped(), doing.toHtmlEscaped()));
    layout->addWidget(text, 1);
    // A row that leads nowhere is not shown.
    if (address.isEmpty())
        row->hide();
    return row;
}

LinkRow* UpdateDialog::buildCommunityRow(const QString& address) {
    return makeCommunityRow(this, QStringLiteral("follow development"), QMargins(0, 6, 0, 0), address);
}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::setProcessLauncher(platform::ProcessLauncher* launcher) {
    launcher_ = launcher;
}

void UpdateDialog::setQuitHook(std::function<void()> quit) {
    quit_ = std::move(quit);
}

// An empty text hides the label, so callers clear the detail line by passing an empty string.
void UpdateDialog::showDetail(const QString& text) {
    detailLabel_->setText(text);
    detailLabel_->setVisible(!text.isEmpty());
}

void UpdateDialog::check(bool silent) {
    // Stored before the request goes out, because the slots that receive the answer read it.
    silent_ = silent;
    if (!silent) {
        statusLabel_->setText(QStringLiteral("Checking for updates..."));
        showDetail(QString());
    }
    const QString address = AppSettings::instance().updateManifestUrl().trimmed();
    if (address.isEmpty()) {
        // Nothing to ask: this build knows no update server.
        if (silent) {
            // Deleted through the event loop, as the caller is still inside a call on this dialog.
            deleteLater();
            return;
        }
        statusLabel_->setText(QStringLiteral("Couldn't check for updates."));
        showDetail(QStringLiteral("No update address is set, so there is nowhere to check."));
        actionButton_->hide();
        return;
    }
    // A refused address also answers through onCheckFailed(), so a silent dialog gets deleted in
    // that case too.
    checker_.requestManifest(QUrl(address, QUrl::StrictMode));
}

void UpdateDialog::onUpdateAvailable(const UpdateInfo& info) {
    // A copy is kept because the signal's argument ends with the emission, while the download and
    // the start of the installer come much later.
    info_ = info;
    statusLabel_->setText(QStringLiteral("<span style=\"font-weight:bold;\">Update %1 Available!</span><span "
                                         "style=\"color:#8d8d8d;\">&nbsp;&nbsp;You're on %2</span>")
                              .arg(info.version.toHtmlEscaped(), currentVersionString().toHtmlEscaped()));
    if (!info.message.isEmpty()) {
        messageLabel_->setText(plainTextAsHtml(info.message));
        messageBlock_->show();
    }
    if (!info.notes.isEmpty()) {
        const QString html = formatChangelogHtml(info.notes);
        // Notes without a known marker give an empty string; they are then shown as escaped text.
        notesLabel_->setText(html.isEmpty() ? info.notes.toHtmlEscaped() : html);
        notesLabel_->show();
    }
    separatorLine_->show();
    const QString community = info.community.isEmpty() ? communityAddress() : info.community;
    // The row gets its address and link text when it is built, so a different address calls for a
    // new row.
    if (community != communityRow_->address()) {
        LinkRow* row = buildCommunityRow(community);
        // replaceWidget() returns the layout item of the old widget and leaves both the item and
        // the widget to the caller, hence the two deletes. communityRow_ is still needed for the
        // second one and changes last.
        delete layout()->replaceWidget(communityRow_, row);
        delete communityRow_;
        communityRow_ = row;
    }
    // A child added to a dialog already on screen stays hidden until it is shown explicitly.
    communityRow_->setVisible(!community.isEmpty());
    showDetail(QString());
    actionButton_->setText(QStringLiteral("Download and install"));
    actionButton_->show();
    // Drops whatever a click did before. Without it, a second offer would connect startDownload()
    // twice and one click would start two downloads.
    disconnect(actionButton_, &QPushButton::clicked, nullptr, nullptr);
    connect(actionButton_, &QPushButton::clicked, this, &UpdateDialog::startDownload);
    closeButton_->setText(QStringLiteral("Later"));
    if (silent_ && !isVisible()) {
        // The size is settled before show(), because showEvent() centres the dialog by it.
        adjustSize();
        show();
    }
}

void UpdateDialog::onUpToDate(const QString& version) {
    if (silent_) {
        // This slot runs inside a signal of checker_, a member of this dialog. Deleting at once
        // would destroy the sender in the middle of its emission.
        deleteLater();
        return;
    }
    statusLabel_->setText(QStringLiteral("You're on the latest version (%1)!").arg(version.toHtmlEscaped()));
    actionButton_->hide();
}

void UpdateDialog::onCheckFailed(const QString& reason) {
    if (silent_) {
        deleteLater();
        return;
    }
    statusLabel_->setText(QStringLiteral("Couldn't check for updates."));
    // The reason may hold text from the network layer; detailLabel_ is plain text, so it needs no
    // escaping.
    showDetail(reason + QStringLiteral("\nCheck your connection and try again."));
    actionButton_->hide();
}

void UpdateDialog::startDownload() {
    // Keeps a second click from starting another download alongside this one. Both outcomes,
    // onDownloadFailed() and onReadyToInstall(), enable the button again.
    actionButton_->setEnabled(false);
    progressBar_->show();
    showDetail(QStringLiteral("Downloading..."));
    checker_.requestInstaller(info_);
}

void UpdateDialog::onDownloadProgress(qint64 received, qint64 total) {
    // The total is -1 while the server has not named a length. A range of 0 to 0 turns the bar
    // into a busy indicator.
    if (total <= 0) {
        progressBar_->setRange(0, 0);
        return;
    }
    progressBar_->setRange(0, 100);
    // Multiplying first keeps the fraction that integer division would lose: 3 MiB of 8 MiB gives
    // 37, while dividing first would give 0. The product is computed in 64 bits, and only the
    // percentage is narrowed to int.
    progressBar_->setValue(int(received * 100 / total));
}

void UpdateDialog::onDownloadFailed(const QString& reason) {
    showDetail(reason);
    progressBar_->hide();
    // The click still leads to startDownload(), so pressing the button again retries the download.
    actionButton_->setEnabled(true);
}

void UpdateDialog::onReadyToInstall(const QString& installerPath) {
    installerPath_ = installerPath;
    progressBar_->hide();
    statusLabel_->setText(QStringLiteral("Update downloaded."));
    showDetail(QStringLiteral("Vesk Paint will close to install the update, then reopen."));
    actionButton_->setEnabled(true);
    actionButton_->setText(QStringLiteral("Install and restart"));
    // The old connection has to go, or the next click would download again as well as start the
    // installer.
    disconnect(actionButton_, &QPushButton::clicked, nullptr, nullptr);
    connect(actionButton_, &QPushButton::clicked, this, &UpdateDialog::launchInstaller);
}

void UpdateDialog::launchInstaller() {
    // The file was checked when it was saved; it is checked again here because it is about
    // to run, and it may have been a while.
    if (!installerMatchesDigest(installerPath_, info_.sha256)) {
        showDetail(UpdateChecker::integrityFailureText());
        return;
    }
    // The default launcher is made on first need and owned by defaultLauncher_, while launcher_
    // only points at whichever is in use. Passing null to setProcessLauncher() leads back to this
    // branch.
    if (!launcher_) {
        if (!defaultLauncher_)
            defaultLauncher_ = std::make_unique<platform::DetachedProcessLauncher>();
        launcher_ = defaultLauncher_.get();
    }
    // The program quits only after the start was reported as successful. Otherwise it stays open
    // and names the saved file, so the user can start it by hand.
    if (launcher_->startDetached(installerPath_, QStringList(), QProcessEnvironment::systemEnvironment())) {
        if (quit_)
            quit_();
        else
            QCoreApplication::quit();
        return;
    }
    showDetail(QStringLiteral("couldn't start the installer - it's saved at ") + installerPath_);
}

void UpdateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A further show event keeps the dimmer that is already there instead of stacking a second
    // one.
    if (!dimmer_)
        dimParentWindow();
    centreOverParentWindow();
    raise();
    activateWindow();
}

void UpdateDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Texts and blocks that appear later change the size, so the dialog is centred again. Before
    // it is visible this can wait, since showEvent() does it.
    if (isVisible())
        centreOverParentWindow();
}

void UpdateDialog::hideEvent(QHideEvent* event) {
    undimParentWindow();
    QDialog::hideEvent(event);
}

// The dimmer behind the dialog while it is shown, and the centring over its window.
void UpdateDialog::dimParentWindow() {
    dimmer_ = std::make_unique<ModalDimmer>(this);
}

void UpdateDialog::undimParentWindow() {
    // Resetting an empty pointer does nothing, so a hide without a dimmer needs no check. dimmed()
    // reports false from here on.
    dimmer_.reset();
}

void UpdateDialog::centreOverParentWindow() {
    ui::centreDialogOnParentWindow(this);
}

// For example, "ADDED: a; b FIXED: c" gives a green ADDED heading with the lines "- a" and "- b",
// a break, then a red FIXED heading with "- c". Text before the first marker is left out.
QString formatChangelogHtml(const QString& notes) {
    // Markers are matched in capitals only and from a word boundary, so neither "fixed:" nor
    // "UNFIXED:" starts a section. Being static, the pattern is built once.
    static const QRegularExpression marker(QStringLiteral("\\b(ADDED|CHANGED|FIXED):"));
    QList<QRegularExpressionMatch> matches;
    for (auto it = marker.globalMatch(notes); it.hasNext();)
        matches.append(it.next());
    if (matches.isEmpty())
        return QString();
    QString html;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const QString word = matches[i].captured(1);
        const qsizetype from = matches[i].capturedEnd(0);
        // A section runs from the end of its marker to the start of the next, or to the end of the
        // notes. In "ADDED: a; b FIXED: c" the first runs from 6 to 12 and trims to "a; b".
        const qsizetype to = i + 1 < matches.size() ? matches[i + 1].capturedStart(0) : notes.size();
        const QString section = notes.mid(from, to - from).trimmed();
        // The grey would apply to a word added to the pattern without a colour of its own.
        QString colour = QStringLiteral("#ccc");
        if (word == QLatin1String("ADDED"))
            colour = QStringLiteral("#4fc94f");
        else if (word == QLatin1String("CHANGED"))
            colour = QStringLiteral("#e08e3c");
        else if (word == QLatin1String("FIXED"))
            colour = QStringLiteral("#e0574a");
        if (i > 0)
            html += QLatin1String("<br>");
        html += QStringLiteral(
                    "<span style=\"color:%1; font-weight:bold; text-decoration:underline;\">%2:</span><br>")
                    .arg(colour, word);
        // Empty parts are skipped, so a semicolon at the end of a section adds no blank item.
        const QStringList parts = section.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (qsizetype p = 0; p < parts.size(); ++p) {
            if (p > 0)
                html += QLatin1String("<br>");
            // Only the item text needs escaping; the heading word can be nothing but one of the
            // pattern's own.
            html += QLatin1String("- ") + parts[p].trimmed().toHtmlEscaped();
        }
    }
    return html;
}

} // namespace vesk
