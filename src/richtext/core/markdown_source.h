#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace hz::richtext {

// Inline pieces taken out of Markdown before the Markdown parser sees it: the markup's font
// and underline elements (their bodies stay unparsed by Markdown) and the \(…\) and \[…\]
// formulas. Each is replaced by one private-use character that names it.
struct MarkdownToken {
  enum class Kind { Font, Underline, InlineFormula, DisplayFormula };
  Kind kind = Kind::Font;
  QString body;
  QList<QPair<QString, QString>> attributes;  // font elements only
};

struct PreparedMarkdown {
  QString text;
  QList<MarkdownToken> tokens;
  // The token a character stands for, or nullptr.
  const MarkdownToken* tokenAt(QChar c) const;
};

PreparedMarkdown prepareMarkdown(const QString& content);

}  // namespace hz::richtext
