#pragma once

#include "canvas/tool_type.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>

class QActionGroup;
class QButtonGroup;
class QFrame;
class QToolButton;
class QVBoxLayout;

namespace vesk {

// The narrow tool strip: the gallery button, the number-key and right-click mode buttons, one
// checkable button per canvas tool and a stretch. A click on a tool button asks for that tool;
// the main window checks the button itself when the tool changes by other means, which emits
// nothing. Icons follow the icon style, tooltips follow the key bindings. Main thread only.
class ToolPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSide = 23;

    // One button of the strip: the icon below ":/resources/icons/" without ".svg", the title,
    // the action whose key the tooltip shows, the tooltip's suffix and the tool.
    struct ToolEntry {
        QString iconName;
        QString title;
        const char* actionId;
        QString suffix;
        ToolType tool;
    };
    // The strip's tools, top to bottom.
    static QList<ToolEntry> toolTable();

    explicit ToolPanel(QWidget* parent = nullptr);

    // The exclusive group of the tool buttons; each button's id is its ToolType.
    QButtonGroup* toolGroup() const { return group_; }
    QToolButton* toolButton(ToolType tool) const { return buttons_.value(int(tool), nullptr); }
    // Checks the tool's button without emitting toolChanged.
    void setCurrentTool(ToolType tool);
    // 0 brush, 1 eraser, 2 smudge: the brush button's icon, title and shortcut follow it.
    void setBrushMode(uint8_t mode);
    uint8_t brushMode() const { return brushMode_; }

    void refreshToolTips();
    void refreshIcons();
    // The icon for the current icon style: tinted #cccccc off and white on for style 1, else the
    // SVG's own colours. Null when the SVG cannot be loaded.
    QIcon toolIcon(const QString& iconName) const;
    // The SVG at kIconSide logical pixels and the panel's pixel ratio, in the tint when it is
    // valid; null when the SVG cannot be loaded.
    QPixmap renderToolIcon(const QString& iconName, const QColor& tint) const;
    // The same at a given ratio: round(kIconSide x ratio) device pixels a side, that ratio set.
    static QPixmap renderToolIcon(const QString& iconName, const QColor& tint, qreal devicePixelRatio);

signals:
    void toolChanged(ToolType tool);
    void galleryRequested();

private:
    struct IconRecord {
        QToolButton* button;
        QString iconName;
    };
    struct TipRecord {
        QToolButton* button;
        QString title;
        QString actionId;
        QString suffix;
    };

    void buildHelpButtons(QVBoxLayout* layout);
    QToolButton* makeHelpButton();
    void buildNumberKeysButton();
    void buildRightClickButton();
    void updateNumberKeysButton(int mode);
    void updateRightClickButton(int mode);

    QButtonGroup* group_ = nullptr;
    QHash<int, QToolButton*> buttons_;
    QList<IconRecord> iconRecords_;
    QList<TipRecord> tipRecords_;
    QToolButton* brushButton_ = nullptr;
    uint8_t brushMode_ = 0;

    QFrame* galleryWell_ = nullptr;
    QFrame* inputWell_ = nullptr;
    QToolButton* galleryButton_ = nullptr;
    QToolButton* numberKeysButton_ = nullptr;
    QToolButton* rightClickButton_ = nullptr;
    QActionGroup* numberKeyActions_ = nullptr;
    QActionGroup* rightClickActions_ = nullptr;
};

} // namespace vesk
