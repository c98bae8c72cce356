#pragma once

#include "brush/brush_settings.h"
#include "library/abr_brush_set.h"

#include <QColor>
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QResizeEvent;
class QScrollArea;

namespace vesk {

struct BrushPreset;

// How well one brush of a set survives the import; it colours the brush's row and matches
// the legend under the list.
enum class AbrSupportLevel : int {
    Full = 0,         // a sampled tip with nothing lost
    RoundTip = 1,     // a computed round tip with nothing lost
    Partial = 2,      // imports, with differences the brush's notes list
    NotSupported = 3, // cannot be imported, or its tip is one the engine cannot paint yet
};

AbrSupportLevel abrSupportLevel(const AbrBrush& brush);
QString abrSupportCaption(AbrSupportLevel level);
QColor abrSupportColour(AbrSupportLevel level);

// The list's 48 x 48 icon: the tip image, or a dark square when there is none.
QPixmap abrListIcon(const AbrBrush& brush);
// The tip bitmap in grey (255 white) fitted into size x size; null without a bitmap.
QPixmap abrSampledTipPixmap(const AbrBrush& brush, int size);
// The computed round tip drawn with its angle, roundness and hardness on the dark backdrop.
QPixmap abrRoundTipPixmap(const AbrBrush& brush, int size);

// Value texts of the details' property rows.
QString abrTipClassName(const std::string& tipClass);
QString abrPercentText(float value);
QString abrValueOrDash(const QString& value, bool present);
QString abrPressureTargets(const AbrBrush& brush);
// The details' property rows of a brush, label and value, in display order.
std::vector<std::pair<QString, QString>> abrPropertyRows(const AbrBrush& brush);
// What the import keeps and loses, as rich text; every text taken from the file is escaped.
QString abrImportSummary(const AbrBrush& brush);

// The live settings a preview stroke paints with: a brush above 63 px is scaled down to 63
// with its minimum size, texture scale and second tip, and nothing is below 2 px.
BrushSettings abrPreviewSettings(const BrushPreset& preset);

// Paints a row with the selection drawn as an outline, so the row's level colour stays
// visible on the selected row.
class AbrRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The modal inspector of a ".abr" set before its import: one checkable row per brush, the
// chosen brush's tip, a stroke painted with it as it will import, its properties, what the
// import keeps, and the group that receives the brushes. It only reads the set, which the
// caller keeps alive and unchanged while the dialog exists. Main thread only.
class AbrInspectorDialog : public QDialog {
    Q_OBJECT

public:
    AbrInspectorDialog(const AbrBrushSet& set, const QString& path, QWidget* parent = nullptr);
    ~AbrInspectorDialog() override;

    // Brush indices of the checked rows, in list order.
    std::vector<int32_t> checkedIndices() const;
    // Checks or unchecks every row that can be checked.
    void setAllChecked(bool checked);
    void updateImportButton();

    // Fills the detail column for a brush; an index outside the set changes nothing.
    void showBrushDetails(int32_t index);
    // The brush's stroke preview, rendered once per dialog; null when it cannot be painted.
    QPixmap renderPreview(int32_t index);

    void addProperty(const QString& label, const QString& value);
    // Column pairs that fit the detail column: 1 to 4, one per 220 px.
    int propertyColumnCount() const;
    void layoutProperties();
    QWidget* makeSupportLegend();

    QListWidget* brushList() const { return brushList_; }
    QLabel* tipImageLabel() const { return tipImageLabel_; }
    QLabel* previewLabel() const { return previewLabel_; }
    QScrollArea* detailScroll() const { return detailScroll_; }
    QGridLayout* propertiesGrid() const { return propertiesGrid_; }
    int propertyColumns() const { return propertyColumns_; }
    const std::vector<std::pair<QString, QString>>& properties() const { return properties_; }
    const std::map<int32_t, QPixmap>& previewCache() const { return previewCache_; }
    QLabel* summaryLabel() const { return summaryLabel_; }
    QGroupBox* debugBox() const { return debugBox_; }
    QLabel* debugLabel() const { return debugLabel_; }
    QLineEdit* groupEdit() const { return groupEdit_; }
    QPushButton* importButton() const { return importButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillList();
    void clearPropertiesGrid();

    const AbrBrushSet& set_;
    QListWidget* brushList_ = nullptr;
    QLabel* tipImageLabel_ = nullptr;
    QLabel* previewLabel_ = nullptr;
    std::map<int32_t, QPixmap> previewCache_;
    QGroupBox* propertiesBox_ = nullptr;
    QScrollArea* detailScroll_ = nullptr;
    QGridLayout* propertiesGrid_ = nullptr;
    int propertyColumns_ = 0;
    std::vector<std::pair<QString, QString>> properties_;
    QGroupBox* summaryBox_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    QGroupBox* debugBox_ = nullptr;
    QLabel* debugLabel_ = nullptr;
    QLineEdit* groupEdit_ = nullptr;
    QPushButton* importButton_ = nullptr;
};

} // namespace vesk
