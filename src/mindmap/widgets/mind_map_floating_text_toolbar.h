#pragma once

// The small glass panel over a text being edited: character formatting, colours, font
// family and size, alignment, numbering, format painter, clearing and cloze. Its host gives
// the parameters on every rebuild; the toolbar keeps no copy of the text.
#include "mindmap/model/ravel_node.h"
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QPointer>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <optional>

namespace hz::kit {
class ToolbarDropdown;
class SplitColorButton;
class ToolbarIconButton;
class ColorDropdown;
class ContextMenu;
}  // namespace hz::kit

namespace hz::kit { class SystemFontManager; }
namespace hz::platform { class PreferenceStore; }

namespace hz::mindmap {

class MindMapPreferencesService;

// A text field whose text is the inline markup itself (no per-character styles): the
// toolbar edits the markup characters directly.
class PlainMarkupText {
 public:
  virtual ~PlainMarkupText() = default;
  virtual QString text() const = 0;
  virtual richtext::TextSelection selection() const = 0;
  // Text and selection in one change.
  virtual void setValue(const QString& text, richtext::TextSelection selection) = 0;
};

struct FloatingTextToolbarParams {
  // The topic that supplies the defaults (written unless isExternalText), named by id and
  // looked up at each use: a commit or an undo replaces the document's topics.
  QString nodeId;
  std::function<RavelNode*(const QString& id)> findNode;
  richtext::MarkdownColorTextEditingController* controller = nullptr;  // rich mode
  PlainMarkupText* plain = nullptr;  // plain mode, used when there is no controller
  QPointer<QWidget> focusWidget;  // gets the focus back after mark, colour, clear and cloze
  std::function<void()> onChanged;
  bool isCollapsed = false;
  std::function<void(bool)> onCollapsedChanged;
  bool hideFontFamily = false;
  std::function<void(const QString&)> onNumbering;  // shows the numbering button
  std::function<void(const QString&)> onTextAlign;
  std::function<void(double)> onFontSize;  // receives sizes instead of the toolbar applying them
  std::function<void(Argb)> onTextColor;   // receives text colours instead of the toolbar applying them
  // Rich mode: the host runs each format on the controller itself (its own range rule and
  // sync) instead of the toolbar.
  std::function<void(std::function<void(richtext::MarkdownColorTextEditingController&)>)> formatSelection;
  bool isExternalText = false;
  std::optional<double> fontSize;
  std::optional<QString> textAlign;
  // Services: the remembered colours, the font list and the recent custom colours.
  MindMapPreferencesService* preferences = nullptr;
  kit::SystemFontManager* fonts = nullptr;
  platform::PreferenceStore* prefs = nullptr;
};

// Where a toolbar over a field's selection stands: half-way across the selection on the top of
// its first line, in `to`'s coordinates, with that line's height.
struct SelectionToolbarAnchor {
  QPointF point;
  double lineHeight = 0;
};
SelectionToolbarAnchor selectionToolbarAnchor(const QTextEdit& field, int start, int end, const QWidget* to);

class MindMapFloatingTextToolbar : public QWidget {
  Q_OBJECT
 public:
  explicit MindMapFloatingTextToolbar(FloatingTextToolbarParams params, QWidget* parent = nullptr);

  // The host's rebuild.
  void setParams(FloatingTextToolbarParams params);
  const FloatingTextToolbarParams& params() const { return p_; }

  QStringList fontFamilies() const { return families_; }
  QString shownFontFamily() const;
  double shownFontSize() const;
  QString shownTextAlign() const;
  QRgb rememberedTextColor() const;
  QRgb rememberedHighlightColor() const;

  // The controls, for hosts placing the toolbar and for tests.
  kit::ToolbarIconButton* button(const QString& tooltip) const;
  kit::ToolbarDropdown* familyBox() const { return family_; }
  kit::ToolbarDropdown* sizeBox() const { return size_; }
  kit::SplitColorButton* textColorButton() const { return textColor_; }
  kit::SplitColorButton* highlightButton() const { return highlight_; }
  QWidget* badge() const { return badge_; }
  QWidget* expanded() const { return expanded_; }

  // The actions, as the controls run them.
  void applyFormat(const QString& open);
  void clearFormatting();
  void applyInlineColor(std::optional<Argb> color, bool background,
                        std::optional<richtext::TextSelection> saved = std::nullopt);
  void toggleFormatPainter();
  void pickFontFamily(const QString& family);
  void pickFontSize(double size);
  void stepFontSize(int direction);
  void pickAlignment(const QString& align);
  kit::ContextMenu* openNumberingMenu();
  kit::ColorDropdown* openColorDropdown(bool highlight);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  // A press between the controls stays on the toolbar: the text under it keeps its editing.
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void build();
  RavelNode* node() const;
  void refresh();
  void loadSystemFonts();
  bool hasSelection() const;  // rich mode with selected characters
  bool isPlain() const { return !p_.controller && p_.plain; }
  richtext::TextSelection currentSelection() const;
  // The range an action works on; may select the whole external text.
  std::optional<richtext::TextSelection> takeWorkingRange(std::optional<richtext::TextSelection> saved);
  void finishTextAction();
  // Hands a format to the host's formatSelection; false when the host takes none.
  bool handToHost(std::function<void(richtext::MarkdownColorTextEditingController&)> format,
                  std::optional<richtext::TextSelection> saved = std::nullopt);
  void syncNodeText();
  void setRemembered(bool highlight, Argb c);
  void giveFocusBack();

  FloatingTextToolbarParams p_;
  QStringList families_;
  // The families the family box lists now; the labels are looked up again only when they change.
  std::optional<QStringList> listedFamilies_;
  std::optional<bool> paintedCollapsed_;  // the form the backdrop was last asked to paint
  QWidget* expanded_ = nullptr;
  QWidget* badge_ = nullptr;
  kit::ToolbarDropdown* family_ = nullptr;
  kit::ToolbarDropdown* size_ = nullptr;
  kit::SplitColorButton* textColor_ = nullptr;
  kit::SplitColorButton* highlight_ = nullptr;
  QList<kit::ToolbarIconButton*> buttons_;
  QWidget* numbering_ = nullptr;
  QMetaObject::Connection controllerLink_;
  QRgb localText_ = 0xFFE11D48;
  QRgb localHighlight_ = 0xFFFEF08A;
};

}  // namespace hz::mindmap
