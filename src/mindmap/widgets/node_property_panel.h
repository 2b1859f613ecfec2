#pragma once

// The style inspector of the mind-map editor's side panel: text style, heading numbering,
// layout, shape, connector and annotation-box settings of the selected topics in seven
// collapsible sections. Changes go straight into the shared topics (or the annotation
// being edited) and are then reported once through onChanged; the editor records the undo
// step.
#include "base/json_fwd.h"
#include "mindmap/model/ravel_node.h"
#include "kit/ui/toolbar_dropdown.h"
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace hz::kit {
class ColorDropdown;
class ToolbarIconButton;
class SplitColorButton;
}  // namespace hz::kit

namespace hz::kit { class SystemFontManager; }
namespace hz::platform { class PreferenceStore; }

namespace hz::mindmap {

class MindMapPreferencesService;

// The read-only typed drop-down of the sections "主题" and "分支".
class NodePropertyDropdown : public kit::ToolbarDropdown {
  Q_OBJECT
 public:
  NodePropertyDropdown(const QVariant& value, QList<kit::GlassDropdownItem> items,
                       std::function<void(const QVariant&)> onChanged, const QString& hint, QWidget* parent = nullptr);
};

// The panel names its topics by id and looks them up at each use: a commit or an undo
// replaces the document's topics while the panel lives.
struct NodePropertyPanelParams {
  QString nodeId;                      // the primary selected topic; required
  QStringList selectedIds;             // every selected topic (may be empty)
  std::function<RavelNode*(const QString& id)> findNode;
  std::function<void()> onChanged;
  QPointer<QWidget> layoutPicker;      // supplied by the editor
  QPointer<QWidget> colorPicker;
  QPointer<QWidget> markerButtons;
  QPointer<richtext::MarkdownColorTextEditingController> nodeTextController;
  std::optional<int> textAnnotation;   // the index of the annotation of the topic whose text is formatted
  QPointer<richtext::MarkdownColorTextEditingController> annotationTextController;
  std::function<void(const QString&)> onApplyNumbering;
  MindMapPreferencesService* preferences = nullptr;
  kit::SystemFontManager* fonts = nullptr;
  platform::PreferenceStore* prefs = nullptr;
};

class NodePropertyPanel : public QWidget {
  Q_OBJECT
 public:
  explicit NodePropertyPanel(NodePropertyPanelParams params, QWidget* parent = nullptr);
  ~NodePropertyPanel() override;

  // The side panel's rebuild with new inputs; the section flags survive it.
  void setParams(NodePropertyPanelParams params);
  const NodePropertyPanelParams& params() const { return p_; }

  // The text style the section "字体" shows and edits for a topic: the topic itself, or,
  // while an annotation is formatted, a loose topic built from the annotation over the
  // topic's annotation defaults.
  RavelNode fontModel(const RavelNode& n) const;

  bool isSectionExpanded(const QString& title) const;
  void toggleSection(const QString& title);

  // Controls (tests and screenshots find them by their tooltip or text).
  QWidget* control(const QString& name) const;
  kit::ToolbarDropdown* familyBox() const { return family_; }
  // How often the font families were labelled for the family box (tests and benchmarks).
  int familyLabelings() const { return familyLabelings_; }
  kit::ToolbarDropdown* sizeBox() const { return size_; }
  kit::ToolbarDropdown* lineHeightBox() const { return lineHeight_; }
  NodePropertyDropdown* shapeBox() const { return shape_; }
  NodePropertyDropdown* connectorBox() const { return connector_; }
  kit::SplitColorButton* textColorButton() const { return textColor_; }
  kit::SplitColorButton* highlightButton() const { return highlight_; }
  QString widthCaption() const;
  QString numberingTitle() const;

  // The actions, as the controls run them.
  void toggleStyle(const QString& tag);  // "**", "*", "<u>", "~~"
  void setFontSize(double size);
  void setFontFamily(const QString& family);
  void applyColorFormat(std::optional<Argb> color, bool highlight);
  kit::ColorDropdown* openColorDropdown(bool highlight);
  void setTextAlign(const QString& align);
  void setLineHeight(double h);
  void setShape(const QString& shape);
  void setConnectorStyle(const QString& style);
  void setQeltPosition(const QString& pos);
  void stepQeltWidth(double delta);
  void setQeltWidth(double w);
  void resetQeltSize();

 private:
  struct TextTarget;
  RavelNode* node() const;
  QeltAnnotation* annotation() const;
  void rebuild();
  void scheduleRebuild();
  QWidget* section(const QString& title, const QString& key, const std::function<QWidget*()>& body);
  QWidget* buildFont();
  QWidget* buildNumbering();
  QWidget* buildTopic();
  QWidget* buildBranch();
  QWidget* buildQelt();
  QWidget* adopt(QWidget* supplied);
  void mutateNodes(const std::function<void(RavelNode&)>& change);
  void mutateText(const std::function<void(RavelNode&)>& change);
  QList<RavelNode*> targetNodes() const;
  QList<RavelNode*> selectedTextNodes() const;
  bool isMultiText() const;
  richtext::MarkdownColorTextEditingController* textController() const;
  bool hasCharSelection() const;
  void syncText();
  void changed();
  QRgb remembered(bool highlight) const;
  void watchControllers();

  NodePropertyPanelParams p_;
  QStringList systemFonts_;
  // The family box's entries, labelled once for the families they were made from.
  QStringList labelledFamilies_;
  QList<kit::GlassDropdownItem> familyItems_;
  int familyLabelings_ = 0;
  QMap<QString, bool> expanded_;
  QWidget* content_ = nullptr;
  QVBoxLayout* outer_ = nullptr;
  kit::ToolbarDropdown* family_ = nullptr;
  kit::ToolbarDropdown* size_ = nullptr;
  kit::ToolbarDropdown* lineHeight_ = nullptr;
  NodePropertyDropdown* shape_ = nullptr;
  NodePropertyDropdown* connector_ = nullptr;
  kit::SplitColorButton* textColor_ = nullptr;
  kit::SplitColorButton* highlight_ = nullptr;
  QMap<QString, QWidget*> controls_;
  QList<QMetaObject::Connection> links_;
  bool rebuildQueued_ = false;
  // What the built controls show of the topic and the text field. A change of the field that
  // leaves it as it is (typing with the caret alone) keeps the built controls.
  struct Shown {
    std::optional<QString> annotationType;
    std::optional<QString> family;
    std::optional<double> size;
    std::array<bool, 4> styles{};
    std::optional<QString> align;
    std::optional<double> lineHeight;
    bool charSelection = false;
    std::optional<QString> selectionFamily;
    std::optional<double> selectionSize;
    std::array<bool, 4> selectionStyles{};
    QRgb textColor = 0;
    QRgb highlightColor = 0;
    std::optional<QString> shape;
    QString connectorStyle;
    std::optional<QString> qeltPosition;
    std::optional<double> qeltWidth;
    std::optional<double> qeltHeight;
    bool operator==(const Shown&) const = default;
  };
  Shown shownNow() const;
  void textFieldChanged();
  std::optional<Shown> built_;
  QRgb localText_ = 0xFFE11D48;
  QRgb localHighlight_ = 0xFFFEF08A;
};

}  // namespace hz::mindmap
