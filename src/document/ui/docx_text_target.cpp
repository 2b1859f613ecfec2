/*
 * Translates the floating text toolbar's calls into commands and setters of the page, and answers
 * its questions from the text field's cursor. Marks, colours, clearing and the format painter go
 * out as command ids through run(), while sizes, families and remembered colours go to the page's
 * setters. The target and the owner hold no formatting state of their own; both refer to the same
 * kind of page object, so a colour set through one is what the other reports when they share a
 * page. The last part works out where the toolbar stands, from plain geometry alone.
 */
#include "document/ui/docx_text_target.h"

#include "document/core/paragraph_rules.h"
#include "document/core/docx_text_bridge.h"
#include "engine/command_registry.h"
#include "richtext/core/markup_format_edits.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace hz::document {

namespace {

constexpr double kWidth = 420, kCollapsedWidth = 38, kHeight = 78;

// The style of the selection's first character (a cursor's format is the one before it).
std::optional<richtext::CharStyle> firstSelectedStyle(const QTextEdit& editor) {
  const QTextCursor c = editor.textCursor();
  if (!c.hasSelection()) return std::nullopt;
  QTextCursor first(editor.document());
  // A selection from 5 to 9 puts this cursor at 6, so the format read is that of character 5; at 5
  // it would be that of character 4. It is a separate cursor, so the user's selection does not
  // move.
  first.setPosition(c.selectionStart() + 1);
  return styleOf(first.charFormat());
}

// The flag is a pointer to a bool member of CharStyle, so bold, italic, underline and
// strikethrough share one check. Without a selection the answer is false and the document is not
// scanned.
bool everySelected(const QTextEdit& editor, bool richtext::CharStyle::*flag) {
  const QTextCursor c = editor.textCursor();
  return c.hasSelection() && everyStyle(*editor.document(), c.selectionStart(), c.selectionEnd(),
                                        [flag](const richtext::CharStyle& s) { return s.*flag; });
}

}  // namespace

DocxTextTarget::DocxTextTarget(DocxTextFormatting& text, QObject* parent) : richtext::RichTextTarget(parent), page_(text) {}

void DocxTextTarget::run(const QString& commandId) const { page_.runCommand(commandId); }

// Anchor and position stay unsorted: a selection dragged back from 9 to 5 gives base 9 and extent
// 5, and setSelection() restores it in that direction.
richtext::TextSelection DocxTextTarget::selection() const {
  const QTextCursor c = page_.textField().textCursor();
  return {c.anchor(), c.position()};
}

void DocxTextTarget::setSelection(richtext::TextSelection selection) {
  QTextEdit& editor = page_.textField();
  // The count includes the final paragraph separator, so "abc" counts 4 and its last cursor
  // position is 3. The lower bound of 0 keeps the range valid for the clamps below.
  const int last = std::max(0, editor.document()->characterCount() - 1);
  QTextCursor c(editor.document());
  c.setPosition(std::clamp(selection.baseOffset, 0, last));
  // The first call set both ends of the cursor; KeepAnchor now moves just the position. Without it
  // the selection would collapse to a caret.
  c.setPosition(std::clamp(selection.extentOffset, 0, last), QTextCursor::KeepAnchor);
  // The field hands out and takes cursors by value, so the change shows once the cursor is set
  // back.
  editor.setTextCursor(c);
}

QString DocxTextTarget::plainText() const { return page_.textField().toPlainText(); }

// The mark must match as a whole, so "**" is bold and never italic. An unlisted mark runs nothing.
void DocxTextTarget::toggleTagSpan(const QString& mark) {
  static const std::pair<const char*, const char*> commands[] = {
      {"**", "docx_bold"}, {"*", "docx_italic"}, {"<u>", "docx_underline"}, {"~~", "docx_strike"}, {"{{", "docx_cloze"}};
  for (const auto& [m, id] : commands)
    if (mark == QLatin1String(m)) return run(QString::fromLatin1(id));
}

// The command id carries no colour, so the choice has to be stored on the page before the command
// runs.
void DocxTextTarget::applyColorSpan(QRgb color) {
  page_.setColorChoice(false, color);
  run(QStringLiteral("docx_text_color"));
}

void DocxTextTarget::applyBgColorSpan(QRgb color) {
  page_.setColorChoice(true, color);
  run(QStringLiteral("docx_highlight"));
}

void DocxTextTarget::clearColorSpan(bool background) {
  run(background ? QStringLiteral("docx_highlight_clear") : QStringLiteral("docx_text_color_clear"));
}

void DocxTextTarget::applyFontSize(double size) { page_.setBaseFontSize(size); }

// The sign alone counts: a step of 4 and one of 0.5 both run the bigger command once, and 0 runs
// nothing.
void DocxTextTarget::adjustFontSize(double step) {
  if (step != 0) run(step > 0 ? QStringLiteral("docx_font_bigger") : QStringLiteral("docx_font_smaller"));
}

// False means that the name was refused and the page was left as it was.
bool DocxTextTarget::applyFontFamily(const QString& family) {
  if (!richtext::isWritableFontFamily(family.trimmed())) return false;
  page_.setFontFamily(family);
  return true;
}

void DocxTextTarget::clearAllFormatting() { run(QStringLiteral("docx_clear_format")); }

bool DocxTextTarget::isSelectionBold() const { return everySelected(page_.textField(), &richtext::CharStyle::isBold); }
bool DocxTextTarget::isSelectionItalic() const { return everySelected(page_.textField(), &richtext::CharStyle::isItalic); }
bool DocxTextTarget::isSelectionUnderline() const {
  return everySelected(page_.textField(), &richtext::CharStyle::isUnderline);
}
bool DocxTextTarget::isSelectionStrikethrough() const {
  return everySelected(page_.textField(), &richtext::CharStyle::isStrikethrough);
}

// Judged from the plain text between the sorted selection offsets, not from a character style as
// the other marks are.
bool DocxTextTarget::isSelectionCloze() const {
  const QTextCursor c = page_.textField().textCursor();
  return c.hasSelection() && richtext::isClozeRange(plainText(), c.selectionStart(), c.selectionEnd());
}

// Empty in two cases: nothing is selected, or the first selected character's style has no size of
// its own.
std::optional<double> DocxTextTarget::selectionFontSize() const {
  const auto s = firstSelectedStyle(page_.textField());
  return s ? s->fontSize : std::nullopt;
}

std::optional<QString> DocxTextTarget::selectionFontFamily() const {
  const auto s = firstSelectedStyle(page_.textField());
  return s ? s->fontFamily : std::nullopt;
}

// One command serves both directions, so the state is checked first; a second activation would
// otherwise run the command again on an active painter. cancelFormatPainter() mirrors this check.
void DocxTextTarget::activateFormatPainter() {
  if (!page_.formatPainterActive()) run(QStringLiteral("docx_format_painter"));
}

void DocxTextTarget::cancelFormatPainter() {
  if (page_.formatPainterActive()) run(QStringLiteral("docx_format_painter"));
}

bool DocxTextTarget::isFormatPainterActive() const { return page_.formatPainterActive(); }

// --- the document ----------------------------------------------------------------------------

std::optional<QString> DocxTextOwner::fontFamily() const { return page_.baseFontFamily(); }
void DocxTextOwner::setFontFamily(const QString& family) { page_.setFontFamily(family); }
std::optional<double> DocxTextOwner::fontSize() const { return page_.baseFontSize(); }
void DocxTextOwner::setFontSize(double size) { page_.setBaseFontSize(size); }

std::optional<QString> DocxTextOwner::textAlign() const {
  switch (page_.currentAlignment()) {
    case LineAlign::center: return QStringLiteral("center");
    case LineAlign::right: return QStringLiteral("right");
    case LineAlign::justify: return QStringLiteral("justify");
    case LineAlign::left: break;
  }
  return QStringLiteral("left");
}

// Takes the names that textAlign() returns: "center" runs docx_align_center. Another name matches
// nothing and is ignored.
void DocxTextOwner::setTextAlign(const QString& align) {
  for (const char* name : {"left", "center", "right", "justify"})
    if (align == QLatin1String(name)) page_.runCommand(QStringLiteral("docx_align_") + align);
}

// The flag picks the remembered colour: false for the text, true for the highlight.
// applyColorSpan() and applyBgColorSpan() write the same two choices.
QRgb DocxTextOwner::textColor() const { return page_.colorChoice(false); }
void DocxTextOwner::setTextColor(QRgb color) { page_.setColorChoice(false, color); }
QRgb DocxTextOwner::highlightColor() const { return page_.colorChoice(true); }
void DocxTextOwner::setHighlightColor(QRgb color) { page_.setColorChoice(true, color); }

// --- placement ---------------------------------------------------------------------------------

QPointF placeSelectionToolbar(QPointF anchor, double lineHeight, bool collapsed, QSizeF area) {
  const double w = collapsed ? kCollapsedWidth : kWidth;
  double top = anchor.y() - kHeight - 12;
  // With lineHeight 20, an anchor at y 200 gives top 110, which stays; one at y 60 gives -30, so
  // the toolbar goes below, at 94.
  if (top < 10) top = anchor.y() + lineHeight + 14;
  double left = anchor.x() - w / 2;
  // The right side is checked before the left, so the left margin wins in a narrow area: at width
  // 400 the full toolbar gets -32 here and 12 from the next check.
  if (left + w > area.width() - 12) left = area.width() - w - 12;
  if (left < 12) left = 12;
  // The same order vertically: in an area 100 high this gives 2, and the last check lifts it to
  // 10.
  if (top + kHeight > area.height() - 20) top = area.height() - kHeight - 20;
  if (top < 10) top = 10;
  return {left, top};
}

// The distance is a straight line: a shift of 1 by 1 is about 1.41 and is ignored, 1 by 1.2 is
// about 1.56 and counts.
bool selectionToolbarMoved(QPointF from, QPointF to) { return std::hypot(from.x() - to.x(), from.y() - to.y()) > 1.5; }

}  // namespace hz::document
