#pragma once

// The small glass panel over a text being edited: character formatting, colours, font
// family and size, alignment, numbering, format painter, clearing and cloze. Every editor of
// rich text shows it over its selection (the mind map's topics and cards, the Word editor);
// its host gives the parameters on every rebuild and the toolbar keeps no copy of the text.
#include "richtext/core/rich_text_target.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QTextEdit;

namespace hz::kit {
class ColorDropdown;
class ContextMenu;
class SplitColorButton;
class SystemFontManager;
class ToolbarDropdown;
class ToolbarIconButton;
}  // namespace hz::kit
namespace hz::platform { class PreferenceStore; }

namespace hz::richtext {

// A text field whose text is the inline markup itself (no per-character styles): the
// toolbar edits the markup characters directly.
class PlainMarkupText {
 public:
  virtual ~PlainMarkupText() = default;
  virtual QString text() const = 0;
  virtual TextSelection selection() const = 0;
  // Text and selection in one change.
  virtual void setValue(const QString& text, TextSelection selection) = 0;
};

// Where a text keeps what applies to it as a whole: its font family and size and its
// alignment (a mind-map topic, the Word document's page). Each answers nothing and takes
// nothing while there is nothing to keep it in.
class FloatingTextOwner {
 public:
  virtual std::optional<QString> fontFamily() const = 0;
  virtual void setFontFamily(const QString& family) = 0;
  virtual std::optional<double> fontSize() const = 0;
  virtual void setFontSize(double size) = 0;
  virtual std::optional<QString> textAlign() const = 0;
  virtual void setTextAlign(const QString& align) = 0;
  // A character format changed the text: the owner takes the text again.
  virtual void textEdited() = 0;

 protected:
  ~FloatingTextOwner() = default;
};

// The colours the split buttons apply with a tap, remembered beyond one toolbar.
class FloatingTextColors {
 public:
  virtual QRgb textColor() const = 0;
  virtual void setTextColor(QRgb color) = 0;
  virtual QRgb highlightColor() const = 0;
  virtual void setHighlightColor(QRgb color) = 0;

 protected:
  ~FloatingTextColors() = default;
};

struct FloatingTextToolbarParams {
  // What supplies the defaults and takes whole-text values (written unless isExternalText).
  FloatingTextOwner* owner = nullptr;
  RichTextTarget* target = nullptr;  // rich mode
  PlainMarkupText* plain = nullptr;  // plain mode, used when there is no target
  QPointer<QWidget> focusWidget;  // gets the focus back after mark, colour, clear and cloze
  std::function<void()> onChanged;
  bool isCollapsed = false;
  std::function<void(bool)> onCollapsedChanged;
  bool hideFontFamily = false;
  std::function<void(const QString&)> onNumbering;  // shows the numbering button
  std::function<void(const QString&)> onTextAlign;
  std::function<void(double)> onFontSize;  // receives sizes instead of the toolbar applying them
  std::function<void(QRgb)> onTextColor;   // receives text colours instead of the toolbar applying them
  // Rich mode: the host runs each format on the target itself (its own range rule and sync)
  // instead of the toolbar.
  std::function<void(std::function<void(RichTextTarget&)>)> formatSelection;
  bool isExternalText = false;
  std::optional<double> fontSize;
  std::optional<QString> textAlign;
  // Services: the remembered colours (none: this toolbar's own), the font list and the
  // recent custom colours.
  FloatingTextColors* colors = nullptr;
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

class FloatingTextToolbar : public QWidget {
  Q_OBJECT
 public:
  explicit FloatingTextToolbar(FloatingTextToolbarParams params, QWidget* parent = nullptr);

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
  void applyInlineColor(std::optional<QRgb> color, bool background, std::optional<TextSelection> saved = std::nullopt);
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
  FloatingTextOwner* writableOwner() const { return p_.isExternalText ? nullptr : p_.owner; }
  void refresh();
  void loadSystemFonts();
  bool hasSelection() const;  // rich mode with selected characters
  bool isPlain() const { return !p_.target && p_.plain; }
  TextSelection currentSelection() const;
  // The range an action works on; may select the whole external text.
  std::optional<TextSelection> takeWorkingRange(std::optional<TextSelection> saved);
  void finishTextAction();
  // Hands a format to the host's formatSelection; false when the host takes none.
  bool handToHost(std::function<void(RichTextTarget&)> format, std::optional<TextSelection> saved = std::nullopt);
  void syncOwnerText();
  void setRemembered(bool highlight, QRgb c);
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
  QMetaObject::Connection targetLink_;
  QRgb localText_ = 0xFFE11D48;
  QRgb localHighlight_ = 0xFFFEF08A;
};

}  // namespace hz::richtext
