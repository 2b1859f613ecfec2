/*
 * Turns Markdown text into positioned pieces that can be painted, hit-tested, selected and copied.
 * The constructor parses once: TreeBuilder receives the parser's callbacks and fills a tree of
 * Block nodes with text, style runs, links and formulas. layout() then walks that tree for a given
 * width, gives the blocks their TextBlockLayout objects and rebuilds the flat list items_.
 * Drawing, hit testing and selection read items_ alone, so they reflect the latest layout() call
 * and find nothing before the first one. plainText() reads the tree instead and needs no layout.
 */
#include "richtext/core/markdown_layout.h"

#include "richtext/core/formula_renderer.h"
#include "richtext/core/markdown_color_builder.h"
#include "richtext/core/markdown_source.h"

#include <QUrl>

#include <algorithm>

#include <md4c.h>

namespace hz::richtext {

namespace {

// Lengths in layout units. kMinColumn includes the padding on both sides of a cell, so the
// narrowest column leaves 48 - 2 * 6 = 36 for its text.
constexpr qreal kCodePadding = 8;
constexpr qreal kQuoteIndent = 14;
constexpr qreal kListIndent = 24;
constexpr qreal kCellPadding = 6;
constexpr qreal kMinColumn = 48;

// A font sized in points has no positive pixel size, so its points are converted at 96 per inch:
// 12 pt gives 16.
qreal pixelsOf(const QFont& font) {
  return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

// Resolves the few named entities in the table and numeric ones; anything else comes back as
// written, so an unknown entity stays visible in the text.
QString decodeEntity(const QString& entity) {
  static const QHash<QString, QString> named = {
      {QStringLiteral("&amp;"), QStringLiteral("&")},   {QStringLiteral("&lt;"), QStringLiteral("<")},
      {QStringLiteral("&gt;"), QStringLiteral(">")},    {QStringLiteral("&quot;"), QStringLiteral("\"")},
      {QStringLiteral("&apos;"), QStringLiteral("'")},  {QStringLiteral("&nbsp;"), QString(QChar(0xA0))},
  };
  if (const auto it = named.constFind(entity); it != named.constEnd()) return *it;
  if (entity.startsWith(QLatin1StringView("&#"))) {
    bool ok = false;
    const bool hex = entity.size() > 2 && (entity[2] == QLatin1Char('x') || entity[2] == QLatin1Char('X'));
    // Cuts off the prefix and the closing semicolon. "&#65;" has 5 characters, so mid(2, 2) gives
    // "65"; "&#x41;" has 6, so mid(3, 2) gives "41", read as hexadecimal. Both yield "A".
    const uint code = entity.mid(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
    if (ok && code > 0 && code <= 0x10FFFF) {
      const char32_t c = code;
      return QString::fromUcs4(&c, 1);
    }
  }
  return entity;
}

}  // namespace

// A parsed block; leaf blocks hold their inline content.
struct MarkdownLayout::Block {
  MD_BLOCKTYPE type = MD_BLOCK_DOC;
  int headingLevel = 0;
  bool ordered = false;
  unsigned start = 1;
  bool tight = false;
  // Set on paragraphs that TreeBuilder::leaf() makes itself, so that later text can tell them from
  // paragraphs the parser reported.
  bool implicitParagraph = false;
  bool isTask = false;
  bool taskDone = false;
  int align = MD_ALIGN_DEFAULT;
  // Runs, formulas and links all refer to this string by offset, so a change to its length must be
  // matched in them.
  QString text;
  QList<TextBlockLayout::Run> runs;
  // A formula noted while parsing; its image is requested later, in makeText(), at every layout
  // pass. An invalid colour means the paragraph colour applies.
  struct PendingFormula {
    int position = 0;
    QString tex;
    bool display = false;
    QColor color;
    qreal px = 0;
  };
  QList<PendingFormula> formulas;
  QList<TextBlockLayout::Link> links;
  std::vector<std::unique_ptr<Block>> children;
  // Replaced at every layout pass. Items point into it without owning it, so the block tree must
  // outlive items_ in use.
  std::unique_ptr<TextBlockLayout> layout;
  std::unique_ptr<TextBlockLayout> marker;
};

// One painting step in layout coordinates, before the draw origin is added. The order in the list
// is the painting order, so backgrounds go in ahead of the text they lie under. A Line runs from
// the rect's top left to its bottom right, with zero width or height.
struct MarkdownLayout::Item {
  enum class Kind { Text, Fill, Line };
  Kind kind = Kind::Text;
  QRectF rect;
  const TextBlockLayout* text = nullptr;
  QColor color;
};

namespace {

using Block = MarkdownLayout::Block;

// Leaf blocks take text directly; for the others TreeBuilder::leaf() supplies a paragraph to hold
// it.
bool isLeaf(MD_BLOCKTYPE t) {
  return t == MD_BLOCK_P || t == MD_BLOCK_H || t == MD_BLOCK_CODE || t == MD_BLOCK_HTML || t == MD_BLOCK_TH ||
         t == MD_BLOCK_TD;
}

// Builds the block tree from the parser's callbacks.
class TreeBuilder {
 public:
  // Keeps references to both arguments, so they must live until build() has returned.
  TreeBuilder(const PreparedMarkdown& source, const MarkdownStyleSheet& sheet) : source_(source), sheet_(sheet) {}

  // The parser takes plain function pointers, so the lambdas capture nothing and get the builder
  // back from the user pointer. The callbacks return 0 because another value would stop the parse.
  // The result is null if no block was entered, which the MarkdownLayout constructor handles.
  std::unique_ptr<Block> build() {
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB | MD_FLAG_LATEXMATHSPANS;
    parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* u) { return static_cast<TreeBuilder*>(u)->enterBlock(t, d); };
    parser.leave_block = [](MD_BLOCKTYPE t, void*, void* u) { return static_cast<TreeBuilder*>(u)->leaveBlock(t); };
    parser.enter_span = [](MD_SPANTYPE t, void* d, void* u) { return static_cast<TreeBuilder*>(u)->enterSpan(t, d); };
    parser.leave_span = [](MD_SPANTYPE t, void*, void* u) { return static_cast<TreeBuilder*>(u)->leaveSpan(t); };
    parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* u) {
      return static_cast<TreeBuilder*>(u)->text(t, QString::fromUtf8(s, qsizetype(n)));
    };
    // The callbacks receive pointers into this buffer, so it has to stay alive for the whole
    // md_parse() call.
    const QByteArray utf8 = source_.text.toUtf8();
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, this);
    return std::move(root_);
  }

 private:
  int enterBlock(MD_BLOCKTYPE type, void* detail) {
    // Containers nested past the cap are left out: what they hold joins the deepest one kept,
    // so laying out, searching and freeing the tree never recurse deeper than the cap.
    if (!isLeaf(type) && stack_.size() >= size_t(kDeepestMarkdownBlock)) {
      // Nothing goes on stack_ for a skipped container, so this entry tells the matching
      // leaveBlock() not to pop one. Leaves are kept even at the cap: they hold no further blocks,
      // so they add one level at most.
      kept_.push_back(false);
      return 0;
    }
    kept_.push_back(true);
    auto block = std::make_unique<Block>();
    block->type = type;
    switch (type) {
      case MD_BLOCK_H: block->headingLevel = int(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level); break;
      case MD_BLOCK_UL: block->tight = static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight; break;
      case MD_BLOCK_OL: {
        const auto* d = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
        block->ordered = true;
        block->start = d->start;
        block->tight = d->is_tight;
        break;
      }
      case MD_BLOCK_LI: {
        const auto* d = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
        block->isTask = d->is_task;
        block->taskDone = d->is_task && (d->task_mark == 'x' || d->task_mark == 'X');
        break;
      }
      case MD_BLOCK_TH:
      case MD_BLOCK_TD: block->align = static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align; break;
      default: break;
    }
    Block* raw = block.get();
    // The first block becomes the root and later ones are owned by the block open at that moment.
    // stack_ holds raw pointers, which stay valid when a children vector grows because the nodes
    // are allocated separately.
    if (!root_) {
      root_ = std::move(block);
    } else {
      Block* parent = stack_.back();
      parent->children.push_back(std::move(block));
    }
    stack_.push_back(raw);
    return 0;
  }

  int leaveBlock(MD_BLOCKTYPE type) {
    // Must mirror enterBlock(): one kept_ entry goes for every block left, but a stack_ entry only
    // when the block got a node.
    const bool kept = kept_.empty() || kept_.back();
    if (!kept_.empty()) kept_.pop_back();
    if (!kept) return 0;
    // The parser ends the last code line with a line break too, which would show as an empty line
    // at the bottom of the box. "a\n" becomes "a".
    if (type == MD_BLOCK_CODE && stack_.back()->text.endsWith(QLatin1Char('\n'))) {
      Block* b = stack_.back();
      b->text.chop(1);
      // The last run has to shrink with the text. If it covered just the line break its length
      // reaches 0 and it is removed, so no empty run remains.
      if (!b->runs.isEmpty() && --b->runs.last().length == 0) b->runs.removeLast();
    }
    if (!stack_.empty()) stack_.pop_back();
    return 0;
  }

  // Styles are counted rather than flagged, so when spans of one kind are nested the style lasts
  // until the outermost one closes.
  int enterSpan(MD_SPANTYPE type, void* detail) {
    switch (type) {
      case MD_SPAN_EM: ++em_; break;
      case MD_SPAN_STRONG: ++strong_; break;
      case MD_SPAN_DEL: ++del_; break;
      case MD_SPAN_U: ++underline_; break;
      case MD_SPAN_CODE: ++code_; break;
      case MD_SPAN_A: {
        const auto* d = static_cast<MD_SPAN_A_DETAIL*>(detail);
        // Notes where the link's text will begin; the length is known in leaveSpan(). Calling
        // leaf() here may already create the implicit paragraph, so the offset belongs to the
        // block that then receives the text.
        links_.append({leaf()->text.size(), attribute(d->href), attribute(d->title)});
        break;
      }
      case MD_SPAN_LATEXMATH:
      case MD_SPAN_LATEXMATH_DISPLAY:
        inFormula_ = true;
        formula_.clear();
        break;
      default: break;
    }
    return 0;
  }

  int leaveSpan(MD_SPANTYPE type) {
    switch (type) {
      case MD_SPAN_EM: --em_; break;
      case MD_SPAN_STRONG: --strong_; break;
      case MD_SPAN_DEL: --del_; break;
      case MD_SPAN_U: --underline_; break;
      case MD_SPAN_CODE: --code_; break;
      case MD_SPAN_A:
        if (!links_.isEmpty()) {
          const OpenLink l = links_.takeLast();
          Block* b = leaf();
          // For "see [docs](u)" the link starts at 4 and the text has grown to 8, so the length is
          // 4. A link that added no text is dropped, as there is nothing to click.
          const int len = int(b->text.size()) - int(l.start);
          if (len > 0) b->links.append({int(l.start), len, l.href, l.title, b->text.mid(l.start, len)});
        }
        break;
      case MD_SPAN_LATEXMATH:
      case MD_SPAN_LATEXMATH_DISPLAY:
        inFormula_ = false;
        addFormula(formula_, type == MD_SPAN_LATEXMATH_DISPLAY);
        break;
      default: break;
    }
    return 0;
  }

  int text(MD_TEXTTYPE type, const QString& s) {
    // Formula source is gathered untouched, without token expansion, and enters the block as a
    // single placeholder when the span closes.
    if (inFormula_) {
      formula_ += s;
      return 0;
    }
    switch (type) {
      case MD_TEXT_NULLCHAR: append(QString(QChar(0xFFFD)), format()); break;
      case MD_TEXT_BR: append(QStringLiteral("\n"), format()); break;
      // A line break in the source that is not a hard break only separates words, so it becomes a
      // space and the paragraph can wrap freely.
      case MD_TEXT_SOFTBR: append(QStringLiteral(" "), format()); break;
      case MD_TEXT_ENTITY: append(decodeEntity(s), format()); break;
      case MD_TEXT_CODE:
      case MD_TEXT_HTML: append(s, format()); break;  // raw HTML is shown as written
      // Ordinary text is searched for token characters; the code and HTML handled above are not.
      default: appendWithTokens(s); break;
    }
    return 0;
  }

  // Returns the block that takes text now: the open leaf, or an implicit paragraph at the end of
  // the open container. That paragraph is reused only while it is the last child, so text, a
  // nested list and more text give three children in that order. Needs an open block, since it
  // reads stack_.back().
  Block* leaf() {
    Block* top = stack_.back();
    if (isLeaf(top->type)) return top;
    // Text straight inside a list item (tight lists): an implicit paragraph keeps its order
    // among the item's blocks.
    if (top->children.empty() || !top->children.back()->implicitParagraph) {
      auto p = std::make_unique<Block>();
      p->type = MD_BLOCK_P;
      p->implicitParagraph = true;
      top->children.push_back(std::move(p));
    }
    return top->children.back().get();
  }

  // Looks at the open block rather than at leaf(), so text in an implicit paragraph gets the
  // paragraph font of its container.
  QFont blockFont() const {
    QFont f = sheet_.paragraph.font;
    const Block* b = stack_.back();
    if (b->type == MD_BLOCK_CODE) return sheet_.codeFont;
    if (b->type == MD_BLOCK_H) {
      static const qreal scale[] = {1.0, 1.6, 1.4, 1.25, 1.1, 1.0, 0.9};
      // The table is indexed by level, with entry 0 as filler. A 16 pixel paragraph font gives a
      // level 1 heading 16 * 1.6 = 25.6, rounded to 26.
      f.setPixelSize(qMax(1, qRound(pixelsOf(f) * scale[qBound(1, b->headingLevel, 6)])));
      f.setBold(true);
    }
    if (b->type == MD_BLOCK_TH) f.setBold(true);
    return f;
  }

  // Combines the block's font with the spans open right now, so it has to be called when the text
  // arrives, before a span closes.
  QTextCharFormat format() const {
    QTextCharFormat f;
    f.setFont(blockFont());
    if (strong_ > 0) f.setFontWeight(QFont::Bold);
    if (em_ > 0) f.setFontItalic(true);
    if (del_ > 0) f.setFontStrikeOut(true);
    if (underline_ > 0 || !links_.isEmpty()) f.setFontUnderline(true);
    if (!links_.isEmpty()) f.setForeground(sheet_.linkColor);
    if (code_ > 0) {
      // Replaces the families alone, so inline code in a heading keeps the heading's size and
      // weight.
      f.setFontFamilies(sheet_.codeFont.families());
      f.setBackground(sheet_.codeBackground);
    }
    return f;
  }

  // Adds text and the run that covers it. The run is recorded first because its start is the
  // length of the text before the addition; empty strings are skipped so that no empty runs arise.
  void append(const QString& s, const QTextCharFormat& fmt,
              TextBlockLayout::Shift shift = TextBlockLayout::Shift::None) {
    if (s.isEmpty()) return;
    Block* b = leaf();
    b->runs.append({int(b->text.size()), int(s.size()), fmt, shift});
    b->text += s;
  }

  // Some characters stand for constructs that were taken out of the source before parsing. Text
  // ahead of such a character is added before the token is expanded, which keeps the order: with a
  // token at index 1 of three characters, character 0 goes in, then the expansion, then character
  // 2.
  void appendWithTokens(const QString& s) {
    qsizetype last = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
      const MarkdownToken* token = source_.tokenAt(s[i]);
      if (!token) continue;
      append(s.mid(last, i - last), format());
      last = i + 1;
      expand(*token);
    }
    append(s.mid(last), format());
  }

  // Parses the body for further marks and lays each resulting format over the base. Properties a
  // run does not set, such as the surrounding colour, come from the base.
  void appendMarkup(const QString& body, const QTextCharFormat& base) {
    const RichSpans spans = buildRichSpan(body, base.font());
    for (const auto& run : spans.runs) {
      QTextCharFormat f = base;
      f.merge(run.format);
      append(spans.text.mid(run.start, run.length), f, run.shift);
    }
  }

  void expand(const MarkdownToken& token) {
    switch (token.kind) {
      case MarkdownToken::Kind::Font: {
        CharStyle colours;
        for (const auto& [name, value] : token.attributes) {
          const auto parsed = parseColor(value);
          // A value that is no colour is ignored; if no usable colour is left, the body is shown
          // without styling or further parsing.
          if (!parsed) continue;
          if (name == QLatin1StringView("color")) colours.color = parsed;
          else if (name == QLatin1StringView("bgcolor")) colours.bgColor = parsed;
        }
        if (!colours.color && !colours.bgColor) {
          append(token.body, format());  // default rendering: the body as written
          return;
        }
        QTextCharFormat f = format();
        if (colours.color) f.setForeground(QColor::fromRgba(*colours.color));
        if (colours.bgColor) f.setBackground(QColor::fromRgba(*colours.bgColor));
        if (hasMarks(token.body, true)) appendMarkup(token.body, f);
        else append(token.body, f);
        return;
      }
      case MarkdownToken::Kind::Underline: {
        QTextCharFormat f = format();
        f.setFontUnderline(true);
        if (hasMarks(token.body, false)) appendMarkup(token.body, f);
        else append(token.body, f);
        return;
      }
      case MarkdownToken::Kind::InlineFormula: addFormula(token.body, false); return;
      case MarkdownToken::Kind::DisplayFormula: addFormula(token.body, true); return;
    }
  }

  // A quick test that spares buildRichSpan() for plain bodies. It looks for characters, not for
  // valid pairs, so "2*3" also counts as having marks.
  static bool hasMarks(const QString& body, bool withUnderline) {
    return body.contains(QLatin1StringView("**")) || body.contains(QLatin1Char('*')) ||
           body.contains(QLatin1StringView("~~")) || (withUnderline && body.contains(QLatin1StringView("<u>"))) ||
           body.contains(QLatin1StringView("<font"));
  }

  // Stores the formula with the offset of its placeholder, so the entry must be added before
  // append() lengthens the text. The size comes from the current font, so a formula in a heading
  // grows with it; the colour is set only inside a link.
  void addFormula(const QString& tex, bool display) {
    const QTextCharFormat f = format();
    Block* b = leaf();
    const QFont font = f.font();
    b->formulas.append({int(b->text.size()), tex.trimmed(), display,
                        f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(),
                        pixelsOf(font)});
    append(QString(TextBlockLayout::kPlaceholder), f);
  }

  static QString attribute(const MD_ATTRIBUTE& a) { return QString::fromUtf8(a.text, qsizetype(a.size)); }

  struct OpenLink {
    qsizetype start = 0;
    QString href;
    QString title;
  };

  const PreparedMarkdown& source_;
  const MarkdownStyleSheet& sheet_;
  std::unique_ptr<Block> root_;
  // The path from the root to the open block; the nodes belong to the tree.
  std::vector<Block*> stack_;
  std::vector<bool> kept_;  // per open block: whether it has a node of its own
  int em_ = 0, strong_ = 0, del_ = 0, underline_ = 0, code_ = 0;
  QList<OpenLink> links_;
  bool inFormula_ = false;
  QString formula_;
};

}  // namespace

// With `dark` false the colours keep the values the sheet starts with; the dark branch replaces
// those that need it. The code font is a tenth smaller than the text: 14 pixels give 12.6, rounded
// to 13.
MarkdownStyleSheet MarkdownStyleSheet::defaults(const QFont& font, const QColor& textColor, bool dark) {
  MarkdownStyleSheet s;
  s.paragraph.font = font;
  s.paragraph.color = textColor;
  s.codeFont = QFont(QStringLiteral("monospace"));
  s.codeFont.setStyleHint(QFont::Monospace);
  s.codeFont.setPixelSize(qMax(1, qRound(pixelsOf(font) * 0.9)));
  if (dark) {
    s.linkColor = QColor(0x64, 0xB5, 0xF6);
    s.codeBackground = QColor(255, 255, 255, 24);
    s.quoteBarColor = QColor(255, 255, 255, 60);
    s.ruleColor = QColor(255, 255, 255, 60);
    s.tableBorderColor = QColor(255, 255, 255, 80);
    s.tableHeaderBackground = QColor(255, 255, 255, 16);
    s.formulaErrorColor = QColor(0xFF, 0xB7, 0x4D);
  }
  return s;
}

// Starts from the light defaults to get a code font that fits the style's font, then takes over
// the whole text style. Blocks follow each other without extra spacing, and paragraphs use the
// style's alignment instead of the left edge.
MarkdownStyleSheet MarkdownStyleSheet::forParagraphStyle(const TextStyle& style) {
  MarkdownStyleSheet s = defaults(style.font, style.color, false);
  s.paragraph = style;
  s.blockSpacing = 0;
  s.paragraphAlignmentFromStyle = true;
  return s;
}

// Accepts absolute http and https addresses with a host. A relative target such as "docs/a.md" has
// no scheme and is refused, as is "mailto:".
bool isOpenableLink(const QString& href) {
  const QUrl url(href.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https")) &&
         !url.host().isEmpty();
}

bool isInAppLink(const QString& href, const QStringList& schemes) {
  const QString target = href.trimmed();
  for (const QString& scheme : schemes) {
    if (!scheme.isEmpty() && target.startsWith(scheme + QStringLiteral("://"), Qt::CaseInsensitive)) return true;
  }
  return false;
}

// The tree is built once and reused by every layout() call. The renderer is not owned and may be
// null, in which case formulas appear as their source.
MarkdownLayout::MarkdownLayout(const QString& content, MarkdownStyleSheet sheet, FormulaRenderer* formulas)
    : sheet_(std::move(sheet)), formulas_(formulas) {
  const PreparedMarkdown prepared = prepareMarkdown(content);
  root_ = TreeBuilder(prepared, sheet_).build();
  // layout() and plainText() dereference root_ unchecked, so a parse without blocks gets an empty
  // document.
  if (!root_) root_ = std::make_unique<Block>();
}

// Defined here because destroying the tree needs the complete Block type, which this file alone
// holds.
MarkdownLayout::~MarkdownLayout() = default;

// Builds the text object for one block. A formula has three outcomes besides a finished image:
// without a renderer its source is shown plainly; a null image shows the source in the error
// colour; no answer yet shows it in the pending colour and sets pendingFormulas_. The next layout
// pass asks the renderer again.
std::unique_ptr<TextBlockLayout> MarkdownLayout::makeText(Block& block, Qt::Alignment alignment) {
  QList<TextBlockLayout::Formula> formulas;
  for (const auto& f : block.formulas) {
    TextBlockLayout::Formula out{f.position, f.tex, f.display, {}, {}, {}};
    const QColor color = f.color.isValid() ? f.color : sheet_.paragraph.color;
    const QString source = f.display ? QStringLiteral("$$%1$$").arg(f.tex) : QLatin1Char('$') + f.tex + QLatin1Char('$');
    if (!formulas_) {
      out.fallbackText = source;
    } else if (const auto image = formulas_->image(f.tex, f.display, color, f.px, dpr_)) {
      out.image = *image;
      if (image->isNull()) {
        out.fallbackText = source;
        out.fallbackColor = sheet_.formulaErrorColor;
      }
    } else {
      pendingFormulas_ = true;
      out.fallbackText = source;
      out.fallbackColor = sheet_.formulaPendingColor;
    }
    formulas.append(out);
  }
  QFont font = sheet_.paragraph.font;
  if (block.type == MD_BLOCK_CODE) font = sheet_.codeFont;
  auto text = std::make_unique<TextBlockLayout>(block.text, font, block.runs, formulas, block.links);
  text->setAlignment(alignment);
  text->setLineHeightFactor(block.type == MD_BLOCK_CODE ? 1.0 : sheet_.paragraph.lineHeightFactor);
  return text;
}

// `y` is both input and output: it enters as the top of the first child and leaves as the bottom
// of the last. Spacing goes between siblings only, so nested containers add none at their edges.
void MarkdownLayout::layoutChildren(Block& block, qreal x, qreal width, qreal& y) {
  bool first = true;
  for (auto& child : block.children) {
    if (!first) y += sheet_.blockSpacing;
    first = false;
    layoutBlock(*child, x, width, y);
  }
}

// Appends the block's items at `y` and moves `y` below them. Widths reported to naturalWidth_
// include `x`, so the indents of enclosing lists and quotes count.
void MarkdownLayout::layoutBlock(Block& block, qreal x, qreal width, qreal& y) {
  const Qt::Alignment paragraphAlign = sheet_.paragraphAlignmentFromStyle ? sheet_.paragraph.alignment : Qt::AlignLeft;
  switch (block.type) {
    case MD_BLOCK_DOC: layoutChildren(block, x, width, y); return;
    case MD_BLOCK_P:
    case MD_BLOCK_H:
    case MD_BLOCK_HTML: {
      // A paragraph that is one display formula is centred.
      const bool onlyDisplayFormula =
          block.formulas.size() == 1 && block.formulas[0].display &&
          std::count_if(block.text.cbegin(), block.text.cend(), [](QChar c) { return c != QLatin1Char(' '); }) == 1;
      const Qt::Alignment align = onlyDisplayFormula ? Qt::AlignHCenter : paragraphAlign;
      block.layout = makeText(block, align);
      const QSizeF s = block.layout->layout(width);
      items_.push_back({Item::Kind::Text, QRectF(QPointF(x, y), s), block.layout.get(), {}});
      naturalWidth_ = qMax(naturalWidth_, x + block.layout->naturalWidth());
      y += s.height();
      return;
    }
    case MD_BLOCK_CODE: {
      block.layout = makeText(block, Qt::AlignLeft);
      // Padding can use up a narrow width: 10 - 16 would be -6, and a negative width is what this
      // code passes to measure unwrapped text. Hence the lower bound of 1.
      const QSizeF s = block.layout->layout(qMax<qreal>(1, width - 2 * kCodePadding));
      items_.push_back({Item::Kind::Fill, QRectF(x, y, width, s.height() + 2 * kCodePadding), nullptr,
                        sheet_.codeBackground});
      items_.push_back({Item::Kind::Text, QRectF(QPointF(x + kCodePadding, y + kCodePadding), s),
                        block.layout.get(), {}});
      naturalWidth_ = qMax(naturalWidth_, x + block.layout->naturalWidth() + 2 * kCodePadding);
      y += s.height() + 2 * kCodePadding;
      return;
    }
    case MD_BLOCK_QUOTE: {
      const qreal top = y;
      layoutChildren(block, x + kQuoteIndent, qMax<qreal>(1, width - kQuoteIndent), y);
      // The bar is added after the children because its height is known only then. It is 4 wide
      // and the content starts at 14, so they do not overlap.
      items_.push_back({Item::Kind::Fill, QRectF(x, top, 4, y - top), nullptr, sheet_.quoteBarColor});
      return;
    }
    case MD_BLOCK_UL:
    case MD_BLOCK_OL: {
      unsigned number = block.start;
      bool first = true;
      for (auto& item : block.children) {
        if (!first) y += block.tight ? 0 : sheet_.blockSpacing;
        first = false;
        // The number advances for a task item as well, although its box replaces the number, so
        // the items after it keep their proper count.
        QString mark = block.ordered ? QString::number(number++) + QLatin1Char('.') : QStringLiteral("•");
        if (item->isTask) mark = item->taskDone ? QStringLiteral("☑") : QStringLiteral("☐");
        QTextCharFormat f;
        f.setFont(sheet_.paragraph.font);
        item->marker = std::make_unique<TextBlockLayout>(mark, sheet_.paragraph.font,
                                                         QList<TextBlockLayout::Run>{{0, int(mark.size()), f}});
        const QSizeF ms = item->marker->layout(-1);
        // The marker ends 6 before the item's text: one 10 wide starts at x + 24 - 10 - 6 = x + 8.
        // It does not move `y`, so the item's first line sits beside it.
        items_.push_back({Item::Kind::Text, QRectF(QPointF(x + kListIndent - ms.width() - 6, y), ms),
                          item->marker.get(), {}});
        layoutChildren(*item, x + kListIndent, qMax<qreal>(1, width - kListIndent), y);
      }
      return;
    }
    case MD_BLOCK_HR:
      // The line lies in the middle of a strip 16 high.
      items_.push_back({Item::Kind::Line, QRectF(x, y + 8, width, 0), nullptr, sheet_.ruleColor});
      y += 16;
      return;
    case MD_BLOCK_TABLE: layoutTable(block, x, width, y); return;
    default: layoutChildren(block, x, width, y); return;
  }
}

void MarkdownLayout::layoutTable(Block& table, qreal x, qreal width, qreal& y) {
  // Head and body sections are flattened into one list of rows, with `header` remembering where
  // each came from. Rows may differ in length, so later loops run over the row's own cells.
  std::vector<std::vector<Block*>> rows;
  std::vector<bool> header;
  for (auto& section : table.children)
    for (auto& row : section->children) {
      std::vector<Block*> cells;
      for (auto& cell : row->children) cells.push_back(cell.get());
      rows.push_back(std::move(cells));
      header.push_back(section->type == MD_BLOCK_THEAD);
    }
  size_t columns = 0;
  for (const auto& r : rows) columns = qMax(columns, r.size());
  if (columns == 0) return;
  std::vector<qreal> colWidth(columns, kMinColumn);
  for (auto& r : rows)
    for (size_t c = 0; c < r.size(); ++c) {
      const Qt::Alignment align = r[c]->align == MD_ALIGN_CENTER  ? Qt::AlignHCenter
                                  : r[c]->align == MD_ALIGN_RIGHT ? Qt::AlignRight
                                                                  : Qt::AlignLeft;
      r[c]->layout = makeText(*r[c], align);
      // First measurement, without wrapping: a column becomes as wide as its widest cell plus
      // padding.
      colWidth[c] = qMax(colWidth[c], r[c]->layout->layout(-1).width() + 2 * kCellPadding);
    }
  qreal total = 0;
  for (qreal w : colWidth) total += w;
  // Too wide a table shrinks in proportion: columns of 400 and 200 in a width of 300 become 200
  // and 100. The minimum can keep it wider than asked: 500 and 60 in 280 become 250 and 48, which
  // is 298. The sum is therefore taken again below. A narrow table is not stretched.
  if (width > 0 && total > width)
    for (qreal& w : colWidth) w = qMax(kMinColumn, w * width / total);
  const qreal top = y;
  qreal tableWidth = 0;
  for (qreal w : colWidth) tableWidth += w;
  std::vector<qreal> rowTops;
  for (size_t ri = 0; ri < rows.size(); ++ri) {
    qreal rowHeight = 0;
    for (size_t c = 0; c < rows[ri].size(); ++c)
      rowHeight = qMax(rowHeight, rows[ri][c]->layout->layout(colWidth[c] - 2 * kCellPadding).height());
    rowHeight += 2 * kCellPadding;
    if (header[ri])
      items_.push_back({Item::Kind::Fill, QRectF(x, y, tableWidth, rowHeight), nullptr, sheet_.tableHeaderBackground});
    qreal cx = x;
    for (size_t c = 0; c < rows[ri].size(); ++c) {
      const TextBlockLayout* t = rows[ri][c]->layout.get();
      items_.push_back({Item::Kind::Text, QRectF(QPointF(cx + kCellPadding, y + kCellPadding), t->size()), t, {}});
      cx += colWidth[c];
    }
    rowTops.push_back(y);
    y += rowHeight;
  }
  // The bottom edge joins the row tops, so n rows get n + 1 horizontal lines; the loop below
  // likewise draws one vertical line more than there are columns.
  rowTops.push_back(y);
  for (qreal ry : rowTops) items_.push_back({Item::Kind::Line, QRectF(x, ry, tableWidth, 0), nullptr, sheet_.tableBorderColor});
  qreal cx = x;
  for (size_t c = 0; c <= columns; ++c) {
    items_.push_back({Item::Kind::Line, QRectF(cx, top, 0, y - top), nullptr, sheet_.tableBorderColor});
    if (c < columns) cx += colWidth[c];
  }
  naturalWidth_ = qMax(naturalWidth_, x + tableWidth);
}

// A negative width asks for the natural size. The first pass, at a huge width, serves to find
// naturalWidth_; the second places everything at that width, since centred text and full-width
// backgrounds depend on it. Rounding up keeps a fraction of a pixel from wrapping the last word.
QSizeF MarkdownLayout::layout(qreal width) {
  auto pass = [&](qreal w) {
    // Cleared first, because the pass replaces the text objects the old items point to.
    items_.clear();
    naturalWidth_ = 0;
    pendingFormulas_ = false;
    qreal y = 0;
    layoutBlock(*root_, 0, w, y);
    return y;
  };
  if (width < 0) {
    pass(1e7);
    const qreal natural = std::ceil(naturalWidth_);
    size_ = QSizeF(natural, pass(natural));
  } else {
    size_ = QSizeF(width, pass(width));
  }
  return size_;
}

void MarkdownLayout::draw(QPainter* painter, QPointF origin) const { drawItems(painter, origin, std::nullopt, {}); }

void MarkdownLayout::draw(QPainter* painter, QPointF origin, TextPoint a, TextPoint b, const QColor& selection) const {
  // The ends are put in order here, so a selection dragged backwards works too.
  drawItems(painter, origin, std::make_pair(qMin(a, b), qMax(a, b)), selection);
}

void MarkdownLayout::drawItems(QPainter* painter, QPointF origin,
                               const std::optional<std::pair<TextPoint, TextPoint>>& range,
                               const QColor& selection) const {
  painter->save();
  painter->setPen(sheet_.paragraph.color);
  // Counts text items alone, the same numbering textItems() gives, so a TextPoint means the same
  // piece in both. List markers count as pieces.
  int piece = 0;
  for (const Item& item : items_) {
    const QRectF r = item.rect.translated(origin);
    switch (item.kind) {
      case Item::Kind::Fill: painter->fillRect(r, item.color); break;
      case Item::Kind::Line:
        painter->save();
        painter->setPen(QPen(item.color, 1));
        painter->drawLine(r.topLeft(), r.bottomRight());
        painter->restore();
        break;
      case Item::Kind::Text: {
        std::optional<TextBlockLayout::Selection> marked;
        if (range && piece >= range->first.piece && piece <= range->second.piece) {
          // A selection from piece 1, position 3 to piece 3, position 2 marks piece 1 from 3 to
          // its end, the whole of piece 2, and piece 3 up to 2.
          const int from = piece == range->first.piece ? range->first.position : 0;
          const int to = piece == range->second.piece ? range->second.position : int(item.text->text().size());
          marked = TextBlockLayout::Selection{from, to, selection};
        }
        item.text->draw(painter, r.topLeft(), marked ? &*marked : nullptr);
        ++piece;
        break;
      }
    }
  }
  painter->restore();
}

// Maps a piece number to its index in items_. The numbers hold until the next layout() call
// rebuilds the list.
std::vector<int> MarkdownLayout::textItems() const {
  std::vector<int> out;
  for (int i = 0; i < int(items_.size()); ++i)
    if (items_[size_t(i)].kind == Item::Kind::Text) out.push_back(i);
  return out;
}

// Finds the nearest piece, so a point in a margin or gap still gives a position; without text
// there is none. On equal distance the earlier piece wins.
std::optional<MarkdownLayout::TextPoint> MarkdownLayout::textPointAt(QPointF point) const {
  const std::vector<int> texts = textItems();
  std::optional<TextPoint> best;
  qreal bestDistance = 0;
  for (int piece = 0; piece < int(texts.size()); ++piece) {
    const QRectF& r = items_[size_t(texts[size_t(piece)])].rect;
    const qreal dx = qMax<qreal>(0, qMax(r.left() - point.x(), point.x() - r.right()));
    const qreal dy = qMax<qreal>(0, qMax(r.top() - point.y(), point.y() - r.bottom()));
    // Lines count before columns: a point beside a paragraph belongs to it.
    const qreal distance = dy * 1e4 + dx;
    if (!best || distance < bestDistance) {
      best = TextPoint{piece, 0};
      bestDistance = distance;
    }
  }
  if (!best) return std::nullopt;
  const Item& item = items_[size_t(texts[size_t(best->piece)])];
  best->position = item.text->cursorAt(point - item.rect.topLeft());
  return best;
}

// The position after the last character of the last piece, or a default point when the layout has
// no text.
MarkdownLayout::TextPoint MarkdownLayout::endPoint() const {
  const std::vector<int> texts = textItems();
  if (texts.empty()) return {};
  return {int(texts.size()) - 1, int(items_[size_t(texts.back())].text->text().size())};
}

// Accepts the ends in either order and puts a line break between pieces, so table cells and list
// markers come out on lines of their own. Pieces past the end of the list are ignored.
QString MarkdownLayout::selectedText(TextPoint a, TextPoint b) const {
  const TextPoint from = qMin(a, b), to = qMax(a, b);
  const std::vector<int> texts = textItems();
  QStringList parts;
  for (int piece = from.piece; piece <= to.piece && piece < int(texts.size()); ++piece) {
    const TextBlockLayout* t = items_[size_t(texts[size_t(piece)])].text;
    const int start = piece == from.piece ? from.position : 0;
    const int end = piece == to.piece ? to.position : int(t->text().size());
    parts << t->textOf(start, end);
  }
  return parts.join(QLatin1Char('\n'));
}

namespace {
// Gathers leaf texts in document order. List markers are not part of the tree's text, so they are
// absent here though selectedText() includes them; a formula appears as its placeholder character.
void collectText(const MarkdownLayout::Block& block, QStringList& out) {
  if (isLeaf(block.type)) out << block.text;
  for (const auto& child : block.children) collectText(*child, out);
}
}  // namespace

QString MarkdownLayout::plainText() const {
  QStringList lines;
  collectText(*root_, lines);
  return lines.join(QLatin1Char('\n'));
}

// Returns a link only if its target is a web address or uses one of the given schemes; other
// targets are passed over as if the text were plain. The point is relative to the layout's origin.
std::optional<MarkdownLink> MarkdownLayout::linkAt(QPointF point, const QStringList& inAppSchemes) const {
  for (const Item& item : items_) {
    if (item.kind != Item::Kind::Text || !item.rect.contains(point)) continue;
    const auto* link = item.text->linkAt(point - item.rect.topLeft());
    if (link && (isOpenableLink(link->href) || isInAppLink(link->href, inAppSchemes)))
      return MarkdownLink{link->text, link->href, link->title};
  }
  return std::nullopt;
}

}  // namespace hz::richtext
