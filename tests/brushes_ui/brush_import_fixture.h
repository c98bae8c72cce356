#pragma once

// What the brush import and export tests share: a script of answers for the modal windows a
// command opens one after another, the file dialog's name field, and brush packs written from a
// second library of the test's own with the program's own pack writer.
#include "brush/brush_tip.h"
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "library/brush_preset_library.h"
#include "library/pack_io.h"
#include "panels/library_panels_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <string>
#include <vector>

namespace vesk::test {

// Answers the modal windows that open one after another, each with the next step, once it is
// shown. Steps left over when the command returns were never reached.
class ModalScript {
public:
    using Step = std::function<void(QWidget*)>;
    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    int answered() const { return int(next_); }
    // The titles of the windows answered, in order.
    const QStringList& titles() const { return titles_; }

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == last_ || next_ >= steps_.size())
            return;
        last_ = w;
        titles_ << w->windowTitle();
        steps_[next_++](w);
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
    QPointer<QWidget> last_;
    QStringList titles_;
    QTimer timer_;
};

// Types the path into the file dialog's name field and presses Return, as a painter would.
inline void typeFileName(QWidget* w, const QString& path) {
    auto* files = qobject_cast<QFileDialog*>(w);
    QVERIFY(files);
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

// Clicks the dialog's push button of that text.
inline void clickButton(QWidget* w, const QString& text) {
    for (QPushButton* button : w->findChildren<QPushButton*>())
        if (button->text() == text) {
            button->click();
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no button ") + text));
}

inline QString fromStd(const std::string& s) {
    return QString::fromStdString(s);
}

// A second brush library in a folder of its own: presets with a tip shape, one with a grain
// texture, in a group written out as a pack.
class SourcePack {
public:
    SourcePack() : library_(std::filesystem::path(dir_.filePath(QStringLiteral("brushes")).toStdString())) {
        library_.ensureFolder();
        tipPath_ = dir_.filePath(QStringLiteral("brushes/blot.png"));
        writeTipShape(tipPath_);
        TextureLibrary textures(
            std::filesystem::path(dir_.filePath(QStringLiteral("textures")).toStdString()));
        const int32_t grain = textures.addTexture(
            "Pack Grain", makeTextureAsset(stripes(Qt::black, Qt::white), false), "pack-grain");
        if (grain >= 0)
            grainPath_ = textures.pathFor(textures.entries[size_t(grain)]);
    }

    // `count` presets named "<prefix> 1" .. in a new group of that name; the first has the tip
    // shape, the second the grain texture. Returns the group id.
    std::string addGroup(const std::string& name, int count, const std::string& prefix = "Ink") {
        const std::string group = library_.createGroup(name);
        for (int i = 0; i < count; ++i) {
            BrushPreset p;
            p.id = "src-" + std::to_string(library_.presets.size()) + "-" + std::to_string(i);
            p.name = prefix + " " + std::to_string(i + 1);
            p.groupId = group;
            p.order = i;
            p.size = float(10 + 5 * i);
            if (i == 0) {
                p.tipKind = BrushTip::Stamp;
                p.stampName = tipPath_.toStdString();
            }
            if (i == 1) {
                p.texture.enabled = true;
                p.texture.assetId = grainPath_;
            }
            library_.presets.push_back(p);
        }
        return group;
    }

    // The group as a pack at path; empty info fields as the caller left them.
    bool write(const std::string& group, PackInfo info, const QString& path) {
        std::string error;
        const bool ok = PackIO::exportBrushGroup(library_, group, info, path, &error);
        if (!ok)
            qWarning("%s", error.c_str());
        return ok;
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    BrushPresetLibrary library_;
    QString tipPath_;
    std::string grainPath_;
};

} // namespace vesk::test
