/*
 * Shows a library in a popup with a search field and reports the one item picked. openAt stores
 * the items, groups and current key, and applyFilter rebuilds the browser from them each time the
 * search text or a collapsed group changes. A plain click or the None button goes through pick,
 * which closes the popup and then emits the key. The size is remembered in the settings whenever
 * the popup hides.
 */
#include "ui/library/library_picker_popup.h"

#include "settings/app_settings.h"
#include "ui/library/library_group_browser.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSizeGrip>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

// The screen the popup opens on is the one under the pointer, whatever point it is placed at.
QRect availableAreaUnderCursor() {
    // There is no screen at a point that lies in a gap between monitors, hence the fallbacks.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}

} // namespace

// As a Qt::Popup the window closes by itself on a click outside it, without emitting picked.
LibraryPickerPopup::LibraryPickerPopup(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("LibraryPickerPopup"));
    setStyleSheet(QStringLiteral(
        "#LibraryPickerPopup { background: #000000; border: 1px solid #777; }"
        "QLabel { color: #999; font-size: 10px; }"
        "QLineEdit { color: #ddd; background: #1a1a1a; border: 1px solid #444; border-radius: 2px; "
        "padding: 2px 4px; }"
        "QToolButton { color: #ccc; background: #222; border: 1px solid #444; border-radius: 2px; "
        "padding: 2px 8px; font-size: 10px; }"
        "QToolButton:hover { background: #333; }"));
    setContextMenuPolicy(Qt::PreventContextMenu);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("LibraryPickerHeader"));
    header->setStyleSheet(
        QStringLiteral("#LibraryPickerHeader { background: #000000; border-bottom: 1px solid #333; }"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(5, 4, 5, 4);
    headerLayout->setSpacing(5);
    titleLabel_ = new QLabel(header);
    titleLabel_->setStyleSheet(QStringLiteral("color: #ccc; font-size: 10px;"));
    searchEdit_ = new QLineEdit(header);
    searchEdit_->setPlaceholderText(QStringLiteral("Search"));
    searchEdit_->setClearButtonEnabled(true);
    noneButton_ = new QToolButton(header);
    noneButton_->setText(QStringLiteral("None"));
    noneButton_->setToolTip(QStringLiteral("Clear this picker"));
    headerLayout->addWidget(titleLabel_, 0);
    headerLayout->addWidget(searchEdit_, 1);
    headerLayout->addWidget(noneButton_, 0);
    layout->addWidget(header);

    browser_ = new LibraryGroupBrowser(this);
    layout->addWidget(browser_, 1);

    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(5, 1, 1, 1);
    statusRow->setSpacing(4);
    statusLabel_ = new QLabel(this);
    statusRow->addWidget(statusLabel_, 1);
    statusRow->addWidget(new QSizeGrip(this), 0, Qt::AlignRight | Qt::AlignBottom);
    layout->addLayout(statusRow);

    connect(searchEdit_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // An empty key reports that nothing is chosen.
    connect(noneButton_, &QToolButton::clicked, this, [this] { pick(QString()); });
    connect(browser_, &LibraryGroupBrowser::itemClicked, this,
            [this](const QString& key, Qt::KeyboardModifiers mods) {
                // A click with a modifier only changes the selection.
                if (mods == Qt::NoModifier)
                    pick(key);
            });
    // Of the browser's signals only clicks and toggles are connected here, so dragging a tile or
    // header in the picker reorders nothing.
    connect(browser_, &LibraryGroupBrowser::groupToggled, this, &LibraryPickerPopup::toggleGroup);
}

void LibraryPickerPopup::openAt(const QString& title, std::vector<ThumbRecord> items,
                                const AssetGroupList& groups, const QString& currentKey, bool allowNone,
                                QPoint globalPos) {
    titleLabel_->setText(title);
    items_ = std::move(items);
    groups_ = groups;
    currentKey_ = currentKey;
    noneButton_->setVisible(allowNone);
    // clear() signals a change only if there was text, so applyFilter is called explicitly for a
    // field that was already empty. The members above must be set first, because clear() may run
    // the filter at once.
    searchEdit_->clear();
    applyFilter();

    QSize size(420, 480);
    const QVariant stored = AppSettings::instance().settings.value(QString::fromLatin1(kSizeKey));
    if (stored.isValid()) {
        const QSize s = stored.toSize();
        // A stored size below 200 by 160 is ignored as a whole: 150 by 300 gives the default 420
        // by 480.
        if (s.width() >= 200 && s.height() >= 160)
            size = s;
    }
    const QRect area = availableAreaUnderCursor();
    // Leaves 20 pixels of the screen free: on an area 400 wide, the default width of 420 becomes
    // 380.
    resize(std::min(size.width(), area.width() - 20), std::min(size.height(), area.height() - 20));

    const int w = width();
    const int h = height();
    int x = globalPos.x();
    // Keeps 4 pixels to the screen edge. On an area from 0 to 1919 with a width of 420, a click at
    // 1800 places the popup at 1919 - 420 - 4 = 1495. The vertical position works the same way.
    if (x > area.right() - w - 4)
        x = area.right() - w - 4;
    else if (x < area.left() + 4)
        x = area.left() + 4;
    int y = globalPos.y();
    if (y > area.bottom() - h - 4)
        y = area.bottom() - h - 4;
    else if (y < area.top() + 4)
        y = area.top() + 4;
    move(x, y);
    show();
    raise();
    searchEdit_->setFocus(Qt::PopupFocusReason);

    // rebuild has queued the return to its old scroll position. This is queued after it, so the
    // current item has the last word, and by then the tiles have their places.
    QTimer::singleShot(0, this, [this] {
        if (!currentKey_.isEmpty())
            browser_->scrollToKey(currentKey_);
    });
}

// Rebuilds the whole grid, also for each typed character. Text of blanks alone counts as no
// filter.
void LibraryPickerPopup::applyFilter() {
    const QString text = searchEdit_->text().trimmed();
    if (!text.isEmpty()) {
        std::vector<ThumbRecord> matches;
        for (const ThumbRecord& item : items_)
            if (item.name.contains(text, Qt::CaseInsensitive))
                matches.push_back(item);
        // Matches are listed without their groups.
        browser_->rebuild(matches, AssetGroupList());
        updateStatus(int(matches.size()), true);
    } else {
        browser_->rebuild(items_, groups_);
        updateStatus(int(items_.size()), false);
    }
    // Reduces the selection to the current item again, including after Ctrl or Shift clicks. If
    // the filter leaves that item out, no tile is marked.
    browser_->setCurrentKey(currentKey_);
    // A right click in the picker opens no menu and selects nothing.
    for (QWidget* w : browser_->findChildren<QWidget*>())
        w->setContextMenuPolicy(Qt::PreventContextMenu);
}

// Only a count of 1 takes the singular: "0 matches", "1 match", "2 matches".
void LibraryPickerPopup::updateStatus(int count, bool filtered) {
    if (filtered)
        statusLabel_->setText(QStringLiteral("%1 match%2 - click to use, or click away to close")
                                  .arg(count)
                                  .arg(count == 1 ? QString() : QStringLiteral("es")));
    else
        statusLabel_->setText(
            QStringLiteral("%1 in the library - click to use, or click away to close").arg(count));
}

// Flips the flag in the popup's own groups_ and rebuilds from it; no signal tells the owner. An id
// that is not in the list is ignored.
void LibraryPickerPopup::toggleGroup(const QString& groupId) {
    const int32_t i = groups_.indexOfGroup(groupId.toStdString());
    if (i < 0)
        return;
    groups_.groups[size_t(i)].collapsed = !groups_.groups[size_t(i)].collapsed;
    applyFilter();
}

// Queued so that the click handler of the tile or button finishes before the popup closes. The
// popup closes first, so the receiver of picked runs without it on screen.
void LibraryPickerPopup::pick(const QString& key) {
    // Queued on this popup, so the call is dropped if the popup is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, key] {
            close();
            emit picked(key);
        },
        Qt::QueuedConnection);
}

// Runs both after a pick and after a click outside, so either way the next openAt finds the size
// last used.
void LibraryPickerPopup::hideEvent(QHideEvent* event) {
    AppSettings::instance().settings.setValue(QString::fromLatin1(kSizeKey), size());
    QFrame::hideEvent(event);
}

} // namespace vesk
