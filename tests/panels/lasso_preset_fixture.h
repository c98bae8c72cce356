#pragma once

// A lasso preset library in a home of the test's own, written file by file as the program
// stores it, and the gestures and look-ups the panel tests share.
#include "library/lasso_library.h"
#include "library/lasso_set_file.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/panels/lasso_group_header.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/lasso_preset_tile.h"

#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk::test {

struct SeedPreset {
    const char* name;
    const char* uuid;
    const char* group; // empty: loose
};

// The folder of LassoPresetPanel's library lies under HOME, which the fixture points at a
// temporary folder for its lifetime.
class LassoHome {
public:
    LassoHome() {
        savedHome_ = qgetenv("HOME");
        qputenv("HOME", home_.path().toLocal8Bit());
    }
    ~LassoHome() { qputenv("HOME", savedHome_); }

    QString folder() const { return lassoPresetFolder(); }

    // Folders as (id, name, collapsed); presets in order, each with its own file.
    void seed(const std::vector<LassoPresetGroup>& groups, const std::vector<SeedPreset>& presets) {
        LassoLibrary library(folder());
        library.groups = groups;
        QVERIFY(QDir().mkpath(folder()));
        for (const SeedPreset& s : presets) {
            LassoPaintPreset p;
            p.name = s.name;
            p.uuid = s.uuid;
            p.groupId = s.group;
            p.settings.opacity = 0.5f;
            QVERIFY(writeLassoSetFile(library.presetFilePath(p.uuid), p));
            library.presets.push_back(p);
        }
        QVERIFY(library.saveGroups());
        QVERIFY(library.saveOrder());
    }

    QByteArray fileBytes(const QString& name) const {
        QFile f(QDir(folder()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    ScopedSettingsStore store_;
    QTemporaryDir home_;
    QByteArray savedHome_;
};

inline QStringList tileNames(const LassoPresetPanel& panel) {
    QStringList names;
    for (const LassoPresetTile* tile : panel.tiles())
        names << tile->name();
    return names;
}

inline QStringList libraryNames(const LassoLibrary& library) {
    QStringList names;
    for (const LassoPaintPreset& p : library.presets)
        names << QString::fromStdString(p.name);
    return names;
}

inline LassoPresetTile* tileNamed(const LassoPresetPanel& panel, const QString& name) {
    for (LassoPresetTile* tile : panel.tiles())
        if (tile->name() == name)
            return tile;
    return nullptr;
}

inline LassoGroupHeader* headerWithId(const LassoPresetPanel& panel, const QString& id) {
    for (LassoGroupHeader* header : panel.headers())
        if (header->id() == id)
            return header;
    return nullptr;
}

inline QPushButton* panelButton(QWidget* panel, const QString& text) {
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Presses on the tile's middle, moves past the drag distance and on to the global point, and
// releases there, the events going to the pressed tile as a grabbed mouse's do.
inline void dragTileTo(LassoPresetTile* tile, QPoint globalTarget) {
    const QPoint start(tile->width() / 2, tile->height() / 2);
    sendMouse(tile, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendMouse(tile, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 2, 0), Qt::NoButton,
              Qt::LeftButton);
    const QPoint local = tile->mapFromGlobal(globalTarget);
    sendMouse(tile, QEvent::MouseMove, local, Qt::NoButton, Qt::LeftButton);
    sendMouse(tile, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
}

// Runs step on the widget find returns as soon as there is one (a menu's or a dialog's own
// loop is then spinning); gives up after two seconds.
template <typename T> void whenShown(std::function<T*()> find, std::function<void(T*)> step) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, find, step, tries] {
        T* widget = find();
        if (!widget && ++*tries < 400)
            return;
        timer->stop();
        timer->deleteLater();
        if (widget)
            step(widget);
    });
    timer->start();
}

template <typename T> void whenModal(std::function<void(T*)> step) {
    whenShown<T>([] { return qobject_cast<T*>(QApplication::activeModalWidget()); }, std::move(step));
}

// The entries of the next menu (a submenu by its title, its own entries after it indented by
// two spaces), and the choice of one by that text; none closes the menu.
struct MenuAnswer {
    QStringList texts;
    QStringList disabled;
    QMap<QString, QString> toolTips;
    void arm(const QString& choose = QString()) {
        whenShown<QMenu>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                         [this, choose](QMenu* menu) {
                             QAction* pick = nullptr;
                             QAction* parent = nullptr;
                             for (QAction* a : menu->actions()) {
                                 if (a->isSeparator()) {
                                     texts << QStringLiteral("-");
                                     continue;
                                 }
                                 texts << (a->menu() ? a->menu()->title() : a->text());
                                 if (!a->isEnabled())
                                     disabled << texts.last();
                                 toolTips[texts.last()] = a->toolTip();
                                 if (a->text() == choose)
                                     pick = a;
                                 if (a->menu())
                                     for (QAction* sub : a->menu()->actions()) {
                                         texts << QStringLiteral("  ") + sub->text();
                                         if (QStringLiteral("  ") + sub->text() == choose) {
                                             pick = sub;
                                             parent = a;
                                         }
                                     }
                             }
                             // Chosen by the keyboard, as exec() then returns the entry.
                             if (pick && parent) {
                                 menu->setActiveAction(parent);
                                 QTest::keyClick(menu, Qt::Key_Right);
                                 parent->menu()->setActiveAction(pick);
                                 QTest::keyClick(parent->menu(), Qt::Key_Return);
                             } else if (pick) {
                                 menu->setActiveAction(pick);
                                 QTest::keyClick(menu, Qt::Key_Return);
                             } else {
                                 menu->close();
                             }
                         });
    }
};

// Whether command opened a menu (closed at once); the watch ends with the command.
inline bool opensMenu(const std::function<void()>& command) {
    bool opened = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened = true;
            popup->close();
        }
    });
    watch.start();
    command();
    return opened;
}

// Whether command opened a modal dialog (closed at once); the watch ends with the command.
inline bool opensDialog(const std::function<void()>& command) {
    bool opened = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            opened = true;
            dialog->close();
        }
    });
    watch.start();
    command();
    return opened;
}

// Answers the next message box and keeps what it showed.
struct BoxAnswer {
    QString title, text;
    bool defaultNo = false;
    bool seen = false;
    void arm(QMessageBox::StandardButton answer) {
        whenModal<QMessageBox>([this, answer](QMessageBox* box) {
            seen = true;
            title = box->windowTitle();
            text = box->text();
            defaultNo = box->defaultButton() == box->button(QMessageBox::No);
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->close();
        });
    }
};

// Types into the next input dialog, keeping its title, label and first text; a null text
// cancels it.
struct InputAnswer {
    QString title, label, offered;
    void arm(const QString& text) {
        whenModal<QInputDialog>([this, text](QInputDialog* dialog) {
            title = dialog->windowTitle();
            label = dialog->labelText();
            offered = dialog->textValue();
            if (text.isNull()) {
                dialog->reject();
                return;
            }
            dialog->setTextValue(text);
            dialog->accept();
        });
    }
};

// A folder in which no file can be made or removed for the fixture's lifetime: unwritable for
// a user, immutable for root (whom permissions do not bind). False from ok() when this file
// system offers neither.
class LockedFolder {
public:
    explicit LockedFolder(const QString& path) : path_(path) {
        if (::geteuid() != 0) {
            ok_ = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            return;
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            ok_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            immutable_ = ok_;
        }
        ::close(fd);
    }
    ~LockedFolder() {
        if (!ok_)
            return;
        if (!immutable_) {
            QFile::setPermissions(path_,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            return;
        }
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    bool ok() const { return ok_; }

private:
    QString path_;
    bool ok_ = false;
    bool immutable_ = false;
};

} // namespace vesk::test
