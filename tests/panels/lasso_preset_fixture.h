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
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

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

} // namespace vesk::test
