#pragma once

#include "ui/update/update_checker.h"
#include "ui/update/update_info.h"

#include <QDialog>
#include <QMargins>
#include <QString>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vesk {

class LinkRow;
class ModalDimmer;

namespace platform {
class ProcessLauncher;
}

// The user's view of one update check: its state, the release on offer with its message
// and change notes, the download and the start of the installer. The main window makes a
// new dialog, deleted on close, for every check; a silent check keeps it hidden unless an
// update exists. While shown it dims the window it belongs to and sits centred over it.
// Main thread only.
class UpdateDialog : public QDialog {
    Q_OBJECT

public:
    explicit UpdateDialog(QWidget* parent = nullptr);
    ~UpdateDialog() override;

    // Starts a check against the manifest address of the settings. A silent check shows
    // nothing until an update is found and deletes the dialog when there is none.
    void check(bool silent);
    void startDownload();
    // Starts the saved installer and quits; the file is checked against the release's
    // digest once more first, and a mismatch starts nothing.
    void launchInstaller();

    UpdateChecker* checker() { return &checker_; }
    const UpdateInfo& offeredRelease() const { return info_; }
    const QString& installerPath() const { return installerPath_; }
    bool dimmed() const { return dimmer_ != nullptr; }

    // How the installer is started and the program asked to quit: a detached process and
    // QCoreApplication::quit unless replaced. The launcher is not owned; null restores it.
    void setProcessLauncher(platform::ProcessLauncher* launcher);
    void setQuitHook(std::function<void()> quit);

    // What the community row opens when no manifest names the address: the web address in
    // "update/communityAddress", empty when there is none (the row is then hidden).
    static QString communityAddress();
    // The community row (icon and invitation, the whole row a link) that this dialog and the
    // About dialog show; doing completes "to ..., suggest features, ...".
    static LinkRow* makeCommunityRow(QWidget* parent, const QString& doing, const QMargins& margins,
                                     const QString& address = communityAddress());

public slots:
    void onUpdateAvailable(const vesk::UpdateInfo& info);
    void onUpToDate(const QString& version);
    void onCheckFailed(const QString& reason);
    void onDownloadProgress(qint64 received, qint64 total);
    void onDownloadFailed(const QString& reason);
    void onReadyToInstall(const QString& installerPath);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildMessageBlock();
    LinkRow* buildCommunityRow(const QString& address);
    void showDetail(const QString& text);
    // The dimming of the parent window and the centring over it, in one place.
    void dimParentWindow();
    void undimParentWindow();
    void centreOverParentWindow();

    UpdateChecker checker_;
    UpdateInfo info_;
    std::unique_ptr<ModalDimmer> dimmer_;
    QString installerPath_;
    bool silent_ = false;
    QLabel* statusLabel_ = nullptr;
    QWidget* messageBlock_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QLabel* notesLabel_ = nullptr;
    LinkRow* communityRow_ = nullptr;
    QFrame* separatorLine_ = nullptr;
    QLabel* detailLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* actionButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;

    std::unique_ptr<platform::ProcessLauncher> defaultLauncher_;
    platform::ProcessLauncher* launcher_ = nullptr;
    std::function<void()> quit_;
};

// The change notes as HTML: one coloured, underlined heading per "ADDED:", "CHANGED:" or
// "FIXED:" marker and one "- item" line per ";"-separated part after it. Empty when the
// notes hold no marker.
QString formatChangelogHtml(const QString& notes);

} // namespace vesk
