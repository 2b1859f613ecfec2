#pragma once

#include <QObject>
#include <QRgb>
#include <QString>

#include <optional>

namespace hz::richtext {

// A selection in UTF-16 positions. The extent is where the cursor moves.
struct TextSelection {
  int baseOffset = -1;
  int extentOffset = -1;

  static TextSelection collapsed(int offset) { return {offset, offset}; }
  int start() const { return qMin(baseOffset, extentOffset); }
  int end() const { return qMax(baseOffset, extentOffset); }
  bool isValid() const { return baseOffset >= 0 && extentOffset >= 0; }
  bool isCollapsed() const { return baseOffset == extentOffset; }
  bool isUsable() const { return isValid() && !isCollapsed(); }
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

// A styled text with a selection, as the text formatting controls see it: the mind map's
// topic controller and the Word editor's text cursor both are one. Marks are named by their
// inline markup ("**", "*", "<u>", "~~", "{{"); colours are ARGB. It says changed() after
// every change of its text, styles or selection.
class RichTextTarget : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  virtual TextSelection selection() const = 0;
  virtual void setSelection(TextSelection selection) = 0;
  // The characters the selection counts in.
  virtual QString plainText() const = 0;
  // A selection kept visible while a panel over the text has the focus (none: the live one).
  virtual void setPersistentSelection(std::optional<TextSelection> selection) = 0;

  virtual void toggleTagSpan(const QString& mark) = 0;
  virtual void applyColorSpan(QRgb color) = 0;
  virtual void applyBgColorSpan(QRgb color) = 0;
  virtual void clearColorSpan(bool background) = 0;
  virtual void applyFontSize(double size) = 0;
  virtual void adjustFontSize(double step) = 0;
  // False when the family is not usable.
  virtual bool applyFontFamily(const QString& family) = 0;
  virtual void clearAllFormatting() = 0;

  virtual bool isSelectionBold() const = 0;
  virtual bool isSelectionItalic() const = 0;
  virtual bool isSelectionUnderline() const = 0;
  virtual bool isSelectionStrikethrough() const = 0;
  virtual bool isSelectionCloze() const = 0;
  virtual std::optional<double> selectionFontSize() const = 0;
  virtual std::optional<QString> selectionFontFamily() const = 0;

  virtual void activateFormatPainter() = 0;
  virtual void cancelFormatPainter() = 0;
  virtual bool isFormatPainterActive() const = 0;

 Q_SIGNALS:
  void changed();
};

}  // namespace hz::richtext
