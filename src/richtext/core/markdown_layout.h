#pragma once

#include "richtext/core/rich_text_layout.h"
#include "richtext/core/text_block_layout.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace hz::richtext {

class FormulaRenderer;

// Deepest nesting of quotes and lists that gets a level of its own; deeper content is shown at
// that level.
inline constexpr int kDeepestMarkdownBlock = 32;

struct MarkdownStyleSheet {
  TextStyle paragraph;
  QFont codeFont;
  QColor linkColor = QColor(0x21, 0x96, 0xF3);
  QColor codeBackground = QColor(0, 0, 0, 20);
  QColor quoteBarColor = QColor(0, 0, 0, 40);
  QColor ruleColor = QColor(0, 0, 0, 40);
  QColor tableBorderColor = QColor(0, 0, 0, 60);
  QColor tableHeaderBackground = QColor(0, 0, 0, 12);
  QColor formulaPendingColor = QColor(0x9E, 0x9E, 0x9E);
  QColor formulaErrorColor = QColor(0xE6, 0x51, 0x00);
  qreal blockSpacing = 8;
  bool paragraphAlignmentFromStyle = false;  // node texts align every block like the node

  static MarkdownStyleSheet defaults(const QFont& font, const QColor& textColor, bool dark);
  // Node texts with a formula: the node's style, no spacing between blocks, the node's
  // alignment for every block.
  static MarkdownStyleSheet forParagraphStyle(const TextStyle& style);
};

struct MarkdownLink {
  QString text;
  QString href;
  QString title;
};

// Only http and https addresses may be opened from shown text.
bool isOpenableLink(const QString& href);
// A target of the application itself ("<scheme>://…" for one of `schemes`): reported to the
// screen that shows the text, never opened in the browser.
bool isInAppLink(const QString& href, const QStringList& schemes);

// Markdown (GitHub-flavoured, with $…$, $$…$$, \(…\), \[…\] formulas and the markup's font
// and underline elements) laid out for painting. Shows text only: it loads no resource, and
// links are reported, never opened.
class MarkdownLayout {
 public:
  MarkdownLayout(const QString& content, MarkdownStyleSheet sheet, FormulaRenderer* formulas = nullptr);
  ~MarkdownLayout();

  void setDevicePixelRatio(qreal dpr) { dpr_ = dpr; }
  QSizeF layout(qreal width);
  QSizeF size() const { return size_; }
  qreal naturalWidth() const { return naturalWidth_; }
  void draw(QPainter* painter, QPointF origin) const;

  // The text of every block in order, one line per block (formulas as one placeholder).
  QString plainText() const;

  // A place in the laid-out text: the index of a text piece (in reading order) and a position
  // in it. Valid until the next layout().
  struct TextPoint {
    int piece = 0;
    int position = 0;
    friend auto operator<=>(const TextPoint&, const TextPoint&) = default;
  };
  // The text place nearest to a point relative to the origin; nullopt without any text.
  std::optional<TextPoint> textPointAt(QPointF point) const;
  TextPoint endPoint() const;
  // What a reader copies of the range between two places (either order): pieces on lines of
  // their own, formulas as their TeX.
  QString selectedText(TextPoint a, TextPoint b) const;
  // Draws with the range between two places marked.
  void draw(QPainter* painter, QPointF origin, TextPoint a, TextPoint b, const QColor& selection) const;
  // The link under a point (relative to the origin) when it may be opened, or when it is an
  // in-app link of one of `inAppSchemes`.
  std::optional<MarkdownLink> linkAt(QPointF point, const QStringList& inAppSchemes = {}) const;
  // Formulas still being typeset at the last layout: lay out again on formulaReady().
  bool hasPendingFormulas() const { return pendingFormulas_; }

  struct Block;

 private:
  struct Item;
  void layoutChildren(Block& block, qreal x, qreal width, qreal& y);
  void layoutBlock(Block& block, qreal x, qreal width, qreal& y);
  void layoutTable(Block& table, qreal x, qreal width, qreal& y);
  std::unique_ptr<TextBlockLayout> makeText(Block& block, Qt::Alignment alignment);
  void drawItems(QPainter* painter, QPointF origin, const std::optional<std::pair<TextPoint, TextPoint>>& range,
                 const QColor& selection) const;
  std::vector<int> textItems() const;

  MarkdownStyleSheet sheet_;
  FormulaRenderer* formulas_ = nullptr;
  qreal dpr_ = 1.0;
  std::unique_ptr<Block> root_;
  std::vector<Item> items_;
  QSizeF size_;
  qreal naturalWidth_ = 0;
  bool pendingFormulas_ = false;
};

}  // namespace hz::richtext
