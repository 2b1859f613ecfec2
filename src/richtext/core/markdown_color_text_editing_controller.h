#pragma once

#include "richtext/core/char_style.h"
#include "richtext/core/markdown_color_builder.h"
#include "richtext/core/rich_text_target.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QTextCursor;
class QTextDocument;

namespace hz::richtext {

// The input method's composing range; -1, -1 when there is none.
struct TextRange {
  int start = -1;
  int end = -1;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct TextEditingValue {
  QString text;
  TextSelection selection = TextSelection::collapsed(0);
  TextRange composing;
  friend bool operator==(const TextEditingValue&, const TextEditingValue&) = default;
};

// One run of equal styles as the editing field draws it. `highlight` is the background that
// marks the selection over it, when the field's own selection painting would not show.
struct EditorSpan {
  int start = 0;
  int length = 0;
  CharStyle style;
  std::optional<QRgb> highlight;
};

// Plain text with one CharStyle per position, kept aligned while the field types, pastes and
// deletes; style operations over the selection; the bridge to stored markup. The text field
// drives it through setValue() for every edit and selection change and listens to changed().
class MarkdownColorTextEditingController : public RichTextTarget {
  Q_OBJECT
 public:
  explicit MarkdownColorTextEditingController(const QString& markup = {}, QObject* parent = nullptr);

  const TextEditingValue& value() const { return value_; }
  const QString& text() const { return value_.text; }
  TextSelection selection() const override { return value_.selection; }
  QString plainText() const override { return value_.text; }
  const QList<CharStyle>& styles() const { return styles_; }

  // Realigns the styles to the new text (typed and pasted characters take the style of the
  // character before them), drops trailing line breaks from a selection, notifies on change.
  void setValue(const TextEditingValue& value);
  void setSelection(TextSelection selection) override;

  QString markdownText() const;
  // Loads markup with the cursor at 0. Notifies only when text, selection or composing range
  // changed: a change of styles alone does not.
  void setMarkdownText(const QString& markup);

  std::optional<TextSelection> persistentSelection() const { return persistentSelection_; }
  void setPersistentSelection(std::optional<TextSelection> selection) override;

  void toggleBold();
  void toggleItalic();
  void toggleUnderline();
  void toggleStrikethrough();
  // "**", "*", "~~", "<u>", "***", "<sup>", "<sub>", and "{{" for cloze braces.
  void toggleTagSpan(const QString& mark) override;
  void applyColorSpan(QRgb color) override;
  void applyBgColorSpan(QRgb color) override;
  void clearColorSpan(bool background) override;
  void applyFontSize(double size) override;
  void adjustFontSize(double step) override;
  // Refuses (false) a family that contains '"' or '>', which the markup cannot hold.
  bool applyFontFamily(const QString& family) override;
  void clearAllFormatting() override;

  bool isSelectionBold() const override;
  bool isSelectionItalic() const override;
  bool isSelectionUnderline() const override;
  bool isSelectionStrikethrough() const override;
  std::optional<QRgb> selectionColor() const;
  std::optional<QRgb> selectionBgColor() const;
  std::optional<double> selectionFontSize() const override;
  std::optional<QString> selectionFontFamily() const override;
  // The selection is a cloze: it is wrapped in, or sits between, "{{" and "}}".
  bool isSelectionCloze() const override;

  void activateFormatPainter() override;
  void applyFormatPainter();
  void cancelFormatPainter() override;
  bool isFormatPainterActive() const override { return painterActive_; }
  std::optional<CharStyle> formatPainterStyle() const { return painterStyle_; }

  // Moves the selection's end back over trailing blanks; true when it shortened it.
  bool trimSelectedTrailingWhitespace();

  // Runs of equal styles, cut also at the highlighted range's bounds.
  QList<EditorSpan> buildTextSpan() const;

 private:
  struct Range {
    int start = 0;
    int end = 0;
  };
  std::optional<Range> selectedRange() const;
  void alignStyles();
  template <typename Fn>
  void modifySelected(Fn&& fn);
  template <typename Pred>
  bool everySelected(const Range& r, Pred&& pred) const;
  template <typename Pred>
  bool anySelected(Pred&& pred) const;
  void toggleFlag(bool CharStyle::*flag);
  void toggleCloze();
  void storeValue(const TextEditingValue& value);

  TextEditingValue value_;
  QList<CharStyle> styles_;
  std::optional<TextSelection> persistentSelection_;
  bool painterActive_ = false;
  std::optional<CharStyle> painterStyle_;
};

// A text field showing a controller: its styles as character formats over the document that
// holds its text (sizes over `baseFontSize`, times `scale`), and its selection as a cursor
// (clamped to the text; none: the end).
void applyEditorSpans(QTextDocument& document, const MarkdownColorTextEditingController& controller,
                      double baseFontSize, double scale = 1);
QTextCursor controllerCursor(QTextDocument& document, const MarkdownColorTextEditingController& controller);

}  // namespace hz::richtext
