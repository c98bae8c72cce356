#pragma once

#include "brush/asset_group_list.h"
#include "ui/library/thumb_record.h"

#include <QFrame>
#include <QPoint>
#include <QString>

#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;

namespace vesk {

class LibraryGroupBrowser;

// A popup that lets a setting take one item of a library without opening the library's
// panel: a search field, "None", the items in their groups and a status line. Its owner
// creates it once and fills it on every openAt. Collapsing a group here changes only the
// popup's own copy of the groups. A pick closes the popup and reports the key one event-loop
// turn after the click; closing it any other way reports nothing. Every close stores the
// popup's size for the next opening.
class LibraryPickerPopup : public QFrame {
    Q_OBJECT

public:
    static constexpr const char* kSizeKey = "input/libraryPickerSize";

    explicit LibraryPickerPopup(QWidget* parent = nullptr);

    void openAt(const QString& title, std::vector<ThumbRecord> items, const AssetGroupList& groups,
                const QString& currentKey, bool allowNone, QPoint globalPos);
    void applyFilter();
    void updateStatus(int count, bool filtered);
    void toggleGroup(const QString& groupId);
    // An empty key chooses nothing.
    void pick(const QString& key);

    QLabel* titleLabel() const { return titleLabel_; }
    QLineEdit* searchEdit() const { return searchEdit_; }
    QToolButton* noneButton() const { return noneButton_; }
    QLabel* statusLabel() const { return statusLabel_; }
    LibraryGroupBrowser* browser() const { return browser_; }
    const std::vector<ThumbRecord>& items() const { return items_; }
    const AssetGroupList& groups() const { return groups_; }
    QString currentKey() const { return currentKey_; }

signals:
    void picked(QString key);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* titleLabel_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QToolButton* noneButton_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    LibraryGroupBrowser* browser_ = nullptr;
    std::vector<ThumbRecord> items_;
    AssetGroupList groups_;
    QString currentKey_;
};

} // namespace vesk
