#pragma once

// The Word editor's side of the floating text toolbar: its text cursor as the target the
// toolbar formats (marks, colours, cloze, clearing and the format painter are the page's
// commands), the document as the keeper of the toolbar's whole-text values and remembered
// colours, and where the toolbar stands over a selection.
#include "document/core/paragraph_rules.h"
#include "richtext/core/rich_text_target.h"
#include "richtext/ui/floating_text_toolbar.h"

#include <QPointF>
#include <QSizeF>

class QTextEdit;

namespace hz::document {

// What the toolbar's target and owner work on: the text field, the base typography, the
// alignment at the caret, the colours the colour buttons remember, the format painter's state
// and the page's commands (the marks, colours, cloze, clearing and the painter run as those).
class DocxTextFormatting {
 public:
  virtual ~DocxTextFormatting() = default;
  virtual QTextEdit& textField() const = 0;
  virtual double baseFontSize() const = 0;
  virtual void setBaseFontSize(double size) = 0;
  virtual const QString& baseFontFamily() const = 0;
  virtual void setFontFamily(const QString& family) = 0;
  virtual LineAlign currentAlignment() const = 0;
  virtual QRgb colorChoice(bool background) const = 0;
  virtual void setColorChoice(bool background, QRgb color) = 0;
  virtual bool formatPainterActive() const = 0;
  virtual void runCommand(const QString& id) = 0;
};

class DocxTextTarget final : public richtext::RichTextTarget {
  Q_OBJECT
 public:
  DocxTextTarget(DocxTextFormatting& text, QObject* parent);

  richtext::TextSelection selection() const override;
  void setSelection(richtext::TextSelection selection) override;
  QString plainText() const override;
  // The text field keeps its selection while a panel has the focus.
  void setPersistentSelection(std::optional<richtext::TextSelection>) override {}

  void toggleTagSpan(const QString& mark) override;
  void applyColorSpan(QRgb color) override;
  void applyBgColorSpan(QRgb color) override;
  void clearColorSpan(bool background) override;
  void applyFontSize(double size) override;
  void adjustFontSize(double step) override;
  bool applyFontFamily(const QString& family) override;
  void clearAllFormatting() override;

  bool isSelectionBold() const override;
  bool isSelectionItalic() const override;
  bool isSelectionUnderline() const override;
  bool isSelectionStrikethrough() const override;
  bool isSelectionCloze() const override;
  std::optional<double> selectionFontSize() const override;
  std::optional<QString> selectionFontFamily() const override;

  void activateFormatPainter() override;
  void cancelFormatPainter() override;
  bool isFormatPainterActive() const override;

 private:
  void run(const QString& commandId) const;

  DocxTextFormatting& page_;
};

class DocxTextOwner final : public richtext::FloatingTextOwner, public richtext::FloatingTextColors {
 public:
  explicit DocxTextOwner(DocxTextFormatting& text) : page_(text) {}

  std::optional<QString> fontFamily() const override;
  void setFontFamily(const QString& family) override;
  std::optional<double> fontSize() const override;
  void setFontSize(double size) override;
  std::optional<QString> textAlign() const override;
  void setTextAlign(const QString& align) override;
  // The page hears of every change of its text itself.
  void textEdited() override {}

  QRgb textColor() const override;
  void setTextColor(QRgb color) override;
  QRgb highlightColor() const override;
  void setHighlightColor(QRgb color) override;

 private:
  DocxTextFormatting& page_;
};

// The toolbar's top-left corner in an editor area of `area` size, over a selection whose
// first line starts at `anchor` (half-way across the selection) with `lineHeight`: 12 above
// it, or 14 below the line when that leaves less than 10 at the top; 12 inside the sides and
// 20 above the bottom. 420 wide (38 collapsed) and 78 high.
QPointF placeSelectionToolbar(QPointF anchor, double lineHeight, bool collapsed, QSizeF area);
// A shown toolbar moves only for a change of more than 1.5.
bool selectionToolbarMoved(QPointF from, QPointF to);

}  // namespace hz::document
