/*
 * Carries out the editing commands of a text document in which headings, lists, alignment and
 * clozes are characters of the line, while bold, colours and the like are character styles.
 * Mutating commands run through edit, which checks that the host is editable, announces the change
 * and then places any selection the command asks for. Line commands take a block's text, get a
 * LineStartEdit from a rule function and apply it with editLineStart. Style commands go through
 * changeStyles and leave the text's length alone. Positions are document offsets shared by the
 * text, its plain text and the host's selection.
 */
#include "document/core/docx_edit_document.h"

#include "document/core/docx_text_bridge.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace hz::document {

namespace {

// A cursor over the range: the edits of the text move it as they move the editor's.
QTextCursor cursorOver(QTextDocument& d, TextRange r) {
  // characterCount includes the final paragraph separator, so the last valid position is one less,
  // 0 in an empty document. Qt refuses a position past it and leaves the cursor where it was,
  // hence the clamping.
  const int last = d.characterCount() - 1;
  QTextCursor c(&d);
  c.setPosition(std::clamp(r.from, 0, last));
  c.setPosition(std::clamp(r.to, 0, last), QTextCursor::KeepAnchor);
  return c;
}

// The anchor comes first, so a selection made right to left keeps its direction.
TextRange rangeOf(const QTextCursor& c) { return {c.anchor(), c.position()}; }

// An unknown mark gives a null member pointer, which callers must test before use.
bool richtext::CharStyle::*flagOf(const QString& mark) {
  if (mark == QLatin1String("**")) return &richtext::CharStyle::isBold;
  if (mark == QLatin1String("*")) return &richtext::CharStyle::isItalic;
  if (mark == QLatin1String("<u>")) return &richtext::CharStyle::isUnderline;
  if (mark == QLatin1String("~~")) return &richtext::CharStyle::isStrikethrough;
  if (mark == QLatin1String("<sup>")) return &richtext::CharStyle::isSuperscript;
  if (mark == QLatin1String("<sub>")) return &richtext::CharStyle::isSubscript;
  return nullptr;
}

}  // namespace

QString DocxEditDocument::markup() const { return markupOf(text_); }

// Each paragraph break is one character here as in the document, so an offset found in this text
// can be used directly as a cursor position.
QString DocxEditDocument::plainText() const { return text_.toPlainText(); }

// Matches ignore case and do not overlap: "aa" in "aaa" is found once, at 0. An empty needle has
// to return early, since the search would never move past its first match.
std::vector<qsizetype> DocxEditDocument::occurrences(const QString& hay, const QString& needle) {
  std::vector<qsizetype> at;
  if (needle.isEmpty()) return at;
  for (qsizetype i = hay.indexOf(needle, 0, Qt::CaseInsensitive); i >= 0;
       i = hay.indexOf(needle, i + needle.size(), Qt::CaseInsensitive))
    at.push_back(i);
  return at;
}

// The host hears beforeEdit even when fn then declines. A refused edit returns a default result
// without running fn, and a result that isn't placed leaves the host's selection untouched.
template <class Fn>
TextEditResult DocxEditDocument::edit(Fn&& fn) {
  if (!host_.editable()) return {};
  host_.beforeEdit();
  TextEditResult r = fn();
  if (r.applied && r.placed) host_.select(r.selection);
  return r;
}

// Swaps the first e.removed characters of a line for e.inserted. New text takes the format of the
// last character it replaces; a pure insertion is unstyled, so a marker doesn't pick up the bold
// or colour of the words beside it.
void DocxEditDocument::editLineStart(int blockPosition, const LineStartEdit& e) {
  if (e.removed == 0 && e.inserted.isEmpty()) return;
  QTextCursor c(&text_);
  c.setPosition(blockPosition);
  c.setPosition(blockPosition + e.removed, QTextCursor::KeepAnchor);
  if (e.inserted.isEmpty()) c.removeSelectedText();
  else c.insertText(e.inserted, e.removed == 0 ? QTextCharFormat() : c.charFormat());
}

// A block's length counts its separator, so one is taken off to end after the last visible
// character: a line "ab" at 5 has length 3 and ends at 7.
TextRange DocxEditDocument::lineSelection(int firstBlock, int lastBlock) const {
  const QTextBlock s = text_.findBlockByNumber(firstBlock);
  const QTextBlock e = text_.findBlockByNumber(lastBlock);
  return {s.position(), e.position() + e.length() - 1};
}

// --- inline formatting ------------------------------------------------------------------------

TextEditResult DocxEditDocument::applyTextFormat(TextRange range, const QString& mark) {
  return edit([&]() -> TextEditResult {
    bool richtext::CharStyle::*flag = flagOf(mark);
    if (range.isEmpty() || !flag) return {false, range};
    const int a = range.start();
    const int b = range.end();
    // A toggle over the whole range: the flag is cleared only if every character has it, so a
    // partly bold selection first becomes all bold.
    const bool all = everyStyle(text_, a, b, [flag](const richtext::CharStyle& s) { return s.*flag; });
    const bool script = flag == &richtext::CharStyle::isSuperscript || flag == &richtext::CharStyle::isSubscript;
    changeStyles(text_, a, b, [flag, all, script](richtext::CharStyle& s) {
      // Superscript and subscript exclude each other, so turning one on first clears both.
      if (script && !all) s.isSuperscript = s.isSubscript = false;
      s.*flag = !all;
    });
    return {true, range};
  });
}

// An empty optional removes the colour from the range.
TextEditResult DocxEditDocument::changeColor(TextRange range, std::optional<QRgb> color, bool background) {
  return edit([&]() -> TextEditResult {
    if (range.isEmpty()) return {false, range};
    changeStyles(text_, range.start(), range.end(), [color, background](richtext::CharStyle& s) {
      (background ? s.bgColor : s.color) = color;
    });
    return {true, range};
  });
}

TextEditResult DocxEditDocument::applyTextColor(TextRange range, std::optional<QRgb> color) {
  return changeColor(range, color, false);
}

TextEditResult DocxEditDocument::applyHighlightColor(TextRange range, std::optional<QRgb> color) {
  return changeColor(range, color, true);
}

// --- paragraphs ---------------------------------------------------------------------------------

TextEditResult DocxEditDocument::applyHeading(TextRange range, int level) {
  return edit([&]() -> TextEditResult {
    const QTextBlock b = text_.findBlock(range.start());
    const int pos = b.position();
    editLineStart(pos, headingEdit(b.text(), level));
    // The block is looked up again because the edit changed its length; the caret goes to the end
    // of the line.
    const int end = pos + text_.findBlock(pos).length() - 1;
    return {true, {end, end}, true};
  });
}

TextEditResult DocxEditDocument::insertLinePrefix(TextRange range, const QString& prefix) {
  return edit([&]() -> TextEditResult {
    if (range.isEmpty()) {
      const QTextBlock b = text_.findBlock(range.to);
      const int column = range.to - b.position();
      const LineStartEdit e = togglePrefixEdit(b.text(), prefix);
      editLineStart(b.position(), e);
      // The caret stays beside the same character: at column 3, a two-character prefix moves it to
      // 5. When the removed prefix reached past the caret, the clamp stops it at the line start.
      const int shift = static_cast<int>(e.inserted.size()) - e.removed;
      const int caret = b.position() + std::clamp(column + shift, 0, text_.findBlock(b.position()).length() - 1);
      return {true, {caret, caret}, true};
    }
    const int first = text_.findBlock(range.start()).blockNumber();
    const int last = text_.findBlock(range.end()).blockNumber();
    QTextCursor group(&text_);
    // The edit block belongs to the document, so the separate cursors of editLineStart join it and
    // all lines undo in one step.
    group.beginEditBlock();
    // Lines are found by number because each edit shifts the positions of the lines below. The
    // index i tells rangePrefixEdit how far the line is from the first selected one.
    for (int n = first, i = 0; n <= last; ++n, ++i) {
      const QTextBlock blk = text_.findBlockByNumber(n);
      editLineStart(blk.position(), rangePrefixEdit(blk.text(), prefix, i));
    }
    group.endEditBlock();
    return {true, lineSelection(first, last), true};
  });
}

TextEditResult DocxEditDocument::applyNumberingStyle(TextRange range, const QString& styleId) {
  // An unknown style declines before edit, so the host hears nothing of it.
  const std::optional<QString> prefix = numberingStylePrefix(styleId);
  if (!prefix) return {false, range};
  if (!prefix->isEmpty()) return insertLinePrefix(range, *prefix);
  // "clear": the marker of every line of the selection goes.
  return edit([&]() -> TextEditResult {
    QTextCursor kept = cursorOver(text_, range);
    const int first = text_.findBlock(range.start()).blockNumber();
    const int last = text_.findBlock(range.end()).blockNumber();
    for (int n = first; n <= last; ++n) {
      const QTextBlock blk = text_.findBlockByNumber(n);
      editLineStart(blk.position(), {listMarkerLength(blk.text()), QString()});
    }
    return {true, rangeOf(kept)};
  });
}

TextEditResult DocxEditDocument::applyParagraphAlignment(TextRange range, LineAlign align) {
  return edit([&]() -> TextEditResult {
    if (text_.isEmpty()) return {false, range};
    const int lo = range.start();
    int hi = range.end();
    // A selection that ends right after a line break leaves the next line alone.
    if (hi > lo && text_.characterAt(hi - 1) == QChar::ParagraphSeparator) --hi;
    double size = host_.baseFontSize();
    if (!range.isEmpty()) {
      QTextCursor probe(&text_);
      // charFormat describes the character before the cursor, so lo + 1 reads the first selected
      // one. Its own size, if set, replaces the base size for all the lines.
      probe.setPosition(lo + 1);
      if (auto own = styleOf(probe.charFormat()).fontSize) size = *own;
    }
    const int first = text_.findBlock(lo).blockNumber();
    const int last = text_.findBlock(hi).blockNumber();
    for (int n = first; n <= last; ++n) {
      const QTextBlock blk = text_.findBlockByNumber(n);
      editLineStart(blk.position(), alignmentEdit(blk.text(), align, size));
    }
    return {true, lineSelection(first, last), true};
  });
}

LineAlign DocxEditDocument::alignmentAt(int position) const { return detectAlignment(text_.findBlock(position).text()); }

TextEditResult DocxEditDocument::toggleCloze(TextRange range) {
  return edit([&]() -> TextEditResult {
    if (range.isEmpty()) return {false, range};
    const int s = range.start();
    const int e = range.end();
    const auto textOf = [this](int from, int to) { return cursorOver(text_, {from, to}).selectedText(); };
    // The two characters on either side go along as context. Near the start they are passed as
    // empty, and near the end cursorOver shortens them. Passing s lets the answer come back in
    // document positions.
    const std::optional<ClozeEdit> cloze = clozeToggleEdit(s >= 2 ? textOf(s - 2, s) : QString(), textOf(s, e), textOf(e, e + 2), s);
    if (!cloze) return {false, range};
    QTextCursor r(&text_);
    r.beginEditBlock();
    r.setPosition(cloze->from);
    r.setPosition(cloze->to, QTextCursor::KeepAnchor);
    r.insertText(cloze->text);
    r.endEditBlock();
    return {true, {cloze->selectStart, cloze->selectEnd}, true};
  });
}

std::vector<DocxOutlineItem> DocxEditDocument::outline() const {
  std::vector<DocxOutlineItem> items;
  for (QTextBlock b = text_.begin(); b.isValid(); b = b.next()) {
    const QString t = b.text().trimmed();
    if (!t.startsWith(QLatin1Char('#'))) continue;
    int n = 0;
    while (n < t.size() && t[n] == QLatin1Char('#')) ++n;
    // Levels 1 to 4 count, and a space must follow the marks: "## Plan" gives level 2 and "Plan",
    // while "##Plan" and five marks are skipped.
    if (n > 4 || n >= t.size() || t[n] != QLatin1Char(' ')) continue;
    const QString heading = t.mid(n + 1).trimmed();
    if (heading.isEmpty()) continue;
    items.push_back({n, heading, b.position()});
  }
  return items;
}

// --- find and replace ----------------------------------------------------------------------------

int DocxEditDocument::replaceAll(const QString& needle, const QString& replacement) {
  // The result is -1 when nothing was searched, for an empty needle or a document that can't be
  // edited, and 0 when there was no match.
  if (needle.isEmpty()) return -1;
  int count = -1;
  edit([&]() -> TextEditResult {
    // The cells of drawn tables are replaced too: their rows show for it, and are drawn again.
    host_.showAllCharacters(true);
    const std::vector<qsizetype> at = occurrences(plainText(), needle);
    count = static_cast<int>(at.size());
    if (at.empty()) {
      // This early exit must also end the showing of all characters begun above.
      host_.showAllCharacters(false);
      return {};
    }
    QTextCursor c(&text_);
    c.beginEditBlock();
    // Right to left, so earlier places keep their offsets.
    for (auto it = at.rbegin(); it != at.rend(); ++it) {
      c.setPosition(static_cast<int>(*it));
      c.setPosition(static_cast<int>(*it + needle.size()), QTextCursor::KeepAnchor);
      if (replacement.isEmpty()) c.removeSelectedText();
      else c.insertText(replacement);
    }
    c.endEditBlock();
    // Selected here and not through a placed result, which edit would apply only after
    // showAllCharacters(false).
    host_.select({0, 0});
    host_.showAllCharacters(false);
    return {true, {0, 0}};
  });
  return count;
}

}  // namespace hz::document
