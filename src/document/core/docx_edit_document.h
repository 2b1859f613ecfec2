#pragma once

// The Word editor's text as a model with edits: the characters and their styles live in a
// QTextDocument (the editor's own), the paragraph formats as plain characters at the start
// of a line. Each edit takes the selection it works on and gives the selection after it, so
// the page's commands and the window's `document.*` operations run the same edits.
#include "document/core/paragraph_rules.h"

#include <QRgb>
#include <QString>

#include <optional>
#include <vector>

class QTextDocument;

namespace hz::document {

// A selection of the text: `from` is where it was started (the anchor), `to` where the caret
// stands; either may be the larger. An empty one is a caret.
struct TextRange {
  int from = 0;
  int to = 0;
  int start() const { return from < to ? from : to; }
  int end() const { return from < to ? to : from; }
  bool isEmpty() const { return from == to; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// A heading of the text ("# " … "#### " at the start of a line): its level, its words and
// where its line starts.
struct DocxOutlineItem {
  int level = 1;
  QString title;
  int offset = 0;
};

// What an edit of the text needs of the editor that shows it.
class DocxEditHost {
 public:
  virtual ~DocxEditHost() = default;
  // The name the window's operations know the document by.
  virtual QString identity() const = 0;
  // False while the document is read-only or its page is going.
  virtual bool editable() const = 0;
  // Called before the text changes: the state to undo to is recorded.
  virtual void beforeEdit() = 0;
  // Every drawn object that hides characters (a table) shows them (true), or is drawn
  // again (false): a replace of the whole text reaches every character.
  virtual void showAllCharacters(bool shown) = 0;
  // The plain text with the characters every drawn object hides (a table's rows).
  virtual QString textWithAllCharacters() const = 0;
  // The selection after an edit.
  virtual void select(TextRange range) = 0;
  // The base font size of the text (an alignment's padding is measured in it).
  virtual double baseFontSize() const = 0;
};

// An edit's result: whether it ran, and the selection after it (`placed`: the edit put it
// there; otherwise it is where the edit moved the old one to, as any cursor is moved).
struct TextEditResult {
  bool applied = false;
  TextRange selection;
  bool placed = false;
};

class DocxEditDocument {
 public:
  DocxEditDocument(QTextDocument& text, DocxEditHost& host) : text_(text), host_(host) {}

  QTextDocument& text() const { return text_; }
  DocxEditHost& host() const { return host_; }
  QString identity() const { return host_.identity(); }
  bool editable() const { return host_.editable(); }
  // The stored inline markup and the plain characters of the whole text.
  QString markup() const;
  QString plainText() const;

  // Inline marks ("**", "*", "<u>", "~~", "<sup>", "<sub>") toggled on a selection: set on
  // every character unless all have it. Not applied to a caret (the editor's typing format).
  TextEditResult applyTextFormat(TextRange range, const QString& mark);
  // The text or highlight colour of a selection; nothing clears it.
  TextEditResult applyTextColor(TextRange range, std::optional<QRgb> color);
  TextEditResult applyHighlightColor(TextRange range, std::optional<QRgb> color);
  // Heading level 0 (body) to 3 on the line of the selection's start; the caret goes to
  // the end of that line.
  TextEditResult applyHeading(TextRange range, int level);
  // A line prefix toggled on the caret's line, or set on every line of a selection (the
  // lines are selected after it).
  TextEditResult insertLinePrefix(TextRange range, const QString& prefix);
  // A numbering style ("arabic_dot", …, "clear"); an unknown id is not applied.
  TextEditResult applyNumberingStyle(TextRange range, const QString& styleId);
  // The alignment of every line of the selection (they are selected after it).
  TextEditResult applyParagraphAlignment(TextRange range, LineAlign align);
  LineAlign alignmentAt(int position) const;
  // The headings of the text, in order.
  std::vector<DocxOutlineItem> outline() const;
  // The cloze markers "{{" "}}" put around a selection, or taken off it.
  TextEditResult toggleCloze(TextRange range);
  // Every place of `needle` (ignoring case) replaced, right to left; the count replaced
  // (-1 when not editable or the needle is blank). The caret goes to the start.
  int replaceAll(const QString& needle, const QString& replacement);

  // The non-overlapping places of `needle` in `hay`, literally and ignoring case.
  static std::vector<qsizetype> occurrences(const QString& hay, const QString& needle);

 private:
  // Runs one edit when the text may be edited: the step is recorded first, the selection
  // shown after.
  template <class Fn>
  TextEditResult edit(Fn&& fn);
  void editLineStart(int blockPosition, const LineStartEdit& e);
  TextRange lineSelection(int firstBlock, int lastBlock) const;
  TextEditResult changeColor(TextRange range, std::optional<QRgb> color, bool background);

  QTextDocument& text_;
  DocxEditHost& host_;
};

}  // namespace hz::document
