#pragma once

#include <QColor>
#include <QSyntaxHighlighter>

namespace hz::document {

// How the paragraph marks of a line look: headings large and bold, quotes muted, list
// markers and the card syntax in the accent. Only the lines that change are looked at again
// (the text's own character styles, which are stored, stay as they are).
class DocxHighlighter : public QSyntaxHighlighter {
 public:
  explicit DocxHighlighter(QTextDocument* document);
  void setColors(const QColor& accent, const QColor& muted, double baseSize);
  // The line the caret is on shows a heading's marks (muted) to edit them; every other
  // heading shows its text alone.
  void setActiveBlock(int blockNumber);
  int activeBlock() const { return active_; }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QColor accent_ = QColor(0x25, 0x63, 0xEB);
  QColor muted_ = QColor(0x64, 0x74, 0x8B);
  double baseSize_ = 15;
  int active_ = -1;
};

}  // namespace hz::document
