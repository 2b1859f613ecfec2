/*
 * Checks how marked-up text is measured, laid out, painted and hit-tested. Node text goes one of
 * two ways: with a dollar formula it is handed to the Markdown layout, otherwise it is laid out as
 * styled runs. Some cases compare sizes, plain text or links, others paint into an image and look
 * for ink or colour. A layout call has to come before drawing, and a width of -1 means that lines
 * do not wrap.
 */
#include "richtext/core/markdown_layout.h"
#include "richtext/core/markdown_source.h"
#include "richtext/core/rich_text_layout.h"

#include <QImage>
#include <QPainter>

#include <string>

#include <gtest/gtest.h>

namespace hz::richtext {
namespace {

// Sizes are in pixels, not points, so the pixel thresholds below do not shift with the screen
// resolution.
QFont baseFont(int px = 20) {
  QFont f;
  f.setPixelSize(px);
  return f;
}

// Runs layout first, since its size decides the image's and draw needs laid-out text. The two
// extra pixels leave room for cases that draw at an offset of 1, 1.
QImage render(const std::function<QSizeF()>& layout, const std::function<void(QPainter*)>& draw) {
  const QSizeF size = layout();
  QImage image(size.toSize().expandedTo(QSize(1, 1)) + QSize(2, 2), QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::black);
  draw(&p);
  return image;
}

// Topmost row with ink between columns [x0, x1).
int inkTop(const QImage& image, int x0, int x1) {
  // Scans downwards, so the first dark pixel gives the top row. On white paper a grey value below
  // 128 counts as ink, which skips the faint edges of smoothed glyphs.
  for (int y = 0; y < image.height(); ++y)
    for (int x = x0; x < x1 && x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) return y;
  // No ink at all. Callers must check for this before comparing rows, or use it to show that an
  // area is blank.
  return -1;
}

// Allows a difference of just under 40 per channel, because smoothed glyph edges blend with the
// background.
bool hasColor(const QImage& image, QRgb color) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qAbs(qRed(p) - qRed(color)) < 40 && qAbs(qGreen(p) - qGreen(color)) < 40 && qAbs(qBlue(p) - qBlue(color)) < 40)
        return true;
    }
  return false;
}

TEST(RichSpan, SearchWordsAreMarkedWithoutOverlap) {
  const HighlightColors colors = HighlightColors::forTheme(false);
  const RichSpans spans = buildRichSpan("Aaa bb AA", baseFont(), {" aa "}, colors);
  ASSERT_EQ(spans.text, "Aaa bb AA");
  QStringList marked;
  for (const auto& r : spans.runs)
    if (r.format.background().color().rgba() == colors.background) {
      EXPECT_EQ(r.format.fontWeight(), QFont::Bold);
      EXPECT_EQ(r.format.foreground().color().rgba(), colors.text);
      marked << spans.text.mid(r.start, r.length);
    }
  // The search word is trimmed and matched without regard to case. "Aaa" would match at 0 and
  // again at 1, but the second match overlaps the first, so it is marked once.
  EXPECT_EQ(marked, (QStringList{"Aa", "AA"}));
  EXPECT_EQ(HighlightColors::forTheme(true).text, 0xFFFFFFFFu);
}

TEST(RichSpan, DollarFormulaTest) {
  EXPECT_TRUE(containsDollarFormula("a $x^2$ b"));
  // A single-dollar formula may not cross a line break, so two prices on separate lines are not
  // taken for one; a double-dollar formula may, as the next check shows.
  EXPECT_FALSE(containsDollarFormula("costs $5\nand $6"));
  EXPECT_TRUE(containsDollarFormula("$$a\nb$$"));
  EXPECT_FALSE(containsDollarFormula("$$"));
  EXPECT_TRUE(NodeTextLayout("**m** $E=mc^2$", TextStyle{baseFont()}).usesMarkdown());
  // Bold marks alone do not choose the Markdown layout; only a formula does.
  EXPECT_FALSE(NodeTextLayout("**m** E=mc^2", TextStyle{baseFont()}).usesMarkdown());
}

TEST(RichSpan, SuperscriptIsDrawnRaisedAndSubscriptLowered) {
  const QFont font = baseFont(40);
  // The advance of the big H tells where the second letter begins. The search for the script
  // starts two pixels later, so that the edge of the first letter is not taken for it.
  const int first = qRound(QFontMetricsF(font).horizontalAdvance(QLatin1Char('H')));
  for (const bool sup : {true, false}) {
    NodeTextLayout layout(sup ? "H<sup>H</sup>" : "H<sub>H</sub>", TextStyle{font});
    const QImage img = render([&] { return layout.layout(-1); }, [&](QPainter* p) { layout.draw(p, {1, 1}); });
    const int baseTop = inkTop(img, 1, first);
    const int scriptTop = inkTop(img, first + 2, img.width());
    ASSERT_GE(baseTop, 0);
    // Without this check a script that was not drawn would give -1 and pass the superscript
    // comparison.
    ASSERT_GE(scriptTop, 0);
    // A 0.72-size H whose baseline is not moved would start about 11 px below the big one.
    if (sup) EXPECT_LT(scriptTop, baseTop + 4);
    else EXPECT_GT(scriptTop, baseTop + 14);
  }
}

TEST(RichSpan, ForcedLineHeightHoldsWhateverInlineSizesTheLinesCarry) {
  TextStyle style{baseFont(14)};
  style.forcedLineHeight = 17.5;
  NodeTextLayout plain("a\nb\nc", style);
  EXPECT_DOUBLE_EQ(plain.layout(-1).height(), 3 * 17.5);
  NodeTextLayout big("<font size=\"40\">A</font>\nb", style);
  // Two lines give 35, although the 40-pixel A alone is taller than a forced line.
  EXPECT_DOUBLE_EQ(big.layout(-1).height(), 2 * 17.5);
}

TEST(RichSpan, NaturalSizeFitsTheTextOnItsLinesAndStyledRunsStillCount) {
  TextStyle style{baseFont(16)};
  style.forcedLineHeight = 20;
  struct Case {
    const char* markup;
    int lines;
  };
  // The height must be the number of written lines times 20: an unlimited width adds no wrapped
  // lines.
  for (const Case& c : {Case{"Hypertension 高血压 ACE", 1}, Case{"first line\nsecond, longer line", 2}}) {
    SCOPED_TRACE(c.markup);
    NodeTextLayout natural(c.markup, style);
    const QSizeF size = natural.layout(-1);
    EXPECT_DOUBLE_EQ(size.height(), c.lines * 20.0);
    // The natural width holds the longest line: laid out afresh at that width nothing wraps.
    NodeTextLayout fresh(c.markup, style);
    EXPECT_DOUBLE_EQ(fresh.layout(size.width()).height(), size.height());
    EXPECT_GT(fresh.layout(size.width() / 3).height(), size.height()) << "a third of the width wraps";
  }
  // A bold or larger run beside plain text is laid out in its own font.
  const double plain = NodeTextLayout("abc WWW", style).layout(-1).width();
  // Guards against measuring the whole line in the base font, which would make the bold or
  // enlarged run too narrow.
  EXPECT_GT(NodeTextLayout("abc **WWW**", style).layout(-1).width(), plain);
  EXPECT_GT(NodeTextLayout("abc <font size=\"40\">WWW</font>", style).layout(-1).width(), plain);
}

// A text only measured (a card's size) takes the size a layout for drawing gives it, to the
// bit: lines unwrapped or wrapped, with forced or own line heights, styled and shifted runs.
TEST(RichSpan, MeasuredTextTakesTheSizeOfItsLayout) {
  // Includes the inputs where measuring and laying out could most easily part: empty text,
  // trailing spaces, breaks at either end, a word with no place to break, and a formula, which
  // takes the Markdown path.
  const char* markups[] = {"",
                           "高血压 Hypertension ACE",
                           "a\nb\nc",
                           "first line\nsecond, longer line",
                           "trailing spaces   ",
                           "\nafter a leading break",
                           "before a last break\n",
                           "**粗体** plain <font size=\"40\">Big</font> *斜*",
                           "H<sup>2</sup>O and CO<sub>2</sub>",
                           "a word withoutanybreakopportunityatallinsideit wraps anywhere",
                           "公式 $E=mc^2$"};
  struct Style {
    const char* name;
    qreal forced;
    qreal factor;
  };
  // A forced height of 0 leaves the lines their own heights, and the factor then spaces them.
  const Style styles[] = {{"forced line height", 17.5, 1.0}, {"own line heights", 0, 1.0}, {"own heights spaced", 0, 1.4}};
  for (const char* markup : markups) {
    for (const Style& st : styles) {
      for (qreal width : {-1.0, 40.0, 400.0}) {
        SCOPED_TRACE(std::string(markup) + " / " + st.name + " / " + std::to_string(width));
        TextStyle style{baseFont(14)};
        style.forcedLineHeight = st.forced;
        style.lineHeightFactor = st.factor;
        // Two separate objects, so neither can answer from what the other worked out.
        NodeTextLayout measured(markup, style), laid(markup, style);
        const QSizeF m = measured.measure(width), l = laid.layout(width);
        // The comparison is exact on purpose: a width even slightly too small could wrap the last
        // word once the text is laid out at it.
        EXPECT_EQ(m.width(), l.width());
        EXPECT_EQ(m.height(), l.height());
        EXPECT_EQ(measured.naturalWidth(), laid.naturalWidth());
      }
    }
  }
}

TEST(RichSpan, NearestPositionClampsToTheText) {
  TextStyle style{baseFont(20)};
  NodeTextLayout layout("abc\ndef", style);
  const QSizeF size = layout.layout(-1);
  EXPECT_EQ(layout.positionAt({-50, -50}), 0);
  // The text has seven positions after the start, the line break counting as one. A point right of
  // the first line gives 3, before the break, not 4, which is the start of the next line.
  EXPECT_EQ(layout.positionAt({size.width() + 50, size.height() + 50}), 7);
  EXPECT_EQ(layout.positionAt({size.width() + 50, 1}), 3);  // end of the first line
  // Text shown through the Markdown layout gives no character position, so callers must be ready
  // for -1.
  EXPECT_EQ(NodeTextLayout("x $y$", style).positionAt({0, 0}), -1);
}

TEST(MarkdownSource, FontUnderlineAndBracketFormulasBecomeTokensOutsideFencedCode) {
  const PreparedMarkdown p =
      prepareMarkdown("a <FONT color='red'>**b**</FONT> <u>c</u> \\(x^2\\) \\[y\\]\n```\n<u>code</u>\n```\n<u>d</u>");
  // Tokens come in text order: font, underline, the two formulas, and the underline after the
  // fence. The tag inside the fence must not make a sixth, and the last one shows that replacing
  // resumes once the fence closes.
  ASSERT_EQ(p.tokens.size(), 5);
  EXPECT_EQ(p.tokens[0].kind, MarkdownToken::Kind::Font);
  // The body is kept as raw Markdown, to be parsed later, and the tag is recognised in capitals
  // and with single quotes.
  EXPECT_EQ(p.tokens[0].body, "**b**");
  EXPECT_EQ(p.tokens[0].attributes.value(0).second, "red");
  EXPECT_EQ(p.tokens[1].kind, MarkdownToken::Kind::Underline);
  EXPECT_EQ(p.tokens[2].kind, MarkdownToken::Kind::InlineFormula);
  EXPECT_EQ(p.tokens[2].body, "x^2");
  EXPECT_EQ(p.tokens[3].kind, MarkdownToken::Kind::DisplayFormula);
  EXPECT_TRUE(p.text.contains("```\n<u>code</u>\n```"));
  EXPECT_EQ(p.tokens[4].body, "d");
}

TEST(MarkdownView, ColouredBoldInsideFontAndMarksShownForSizeOnlyFont) {
  const auto sheet = MarkdownStyleSheet::defaults(baseFont(), Qt::black, false);
  MarkdownLayout coloured("x <font color=\"#ff0000\" size=\"40\">**bold**</font>", sheet);
  const QImage img = render([&] { return coloured.layout(400); }, [&](QPainter* p) { coloured.draw(p, {}); });
  EXPECT_TRUE(hasColor(img, 0xFFFF0000u));
  EXPECT_EQ(coloured.plainText(), "x bold");

  // A font tag with a size and no colour shows its inner marks literally, while Markdown outside
  // it is still parsed.
  MarkdownLayout sizeOnly("<font size=\"40\">**raw**</font> and **md**", sheet);
  sizeOnly.layout(400);
  EXPECT_EQ(sizeOnly.plainText(), "**raw** and md");
}

TEST(MarkdownView, BlocksListsTablesAndCode) {
  MarkdownLayout md("# Title\n\n- one\n- two\n  1. inner\n\n> quote\n\n| A | B |\n|---|:-:|\n| 1 | 2 |\n\n```\ncode\n```",
                    MarkdownStyleSheet::defaults(baseFont(14), Qt::black, false));
  const QSizeF size = md.layout(300);
  // Markers and rules are dropped, and each block, list item and table cell gives one line.
  EXPECT_EQ(md.plainText(), "Title\none\ntwo\ninner\nquote\nA\nB\n1\n2\ncode");
  // The ten texts fill eight rows, since the cells of a table row stand side by side. At 14 pixels
  // each, the whole must exceed 112.
  EXPECT_GT(size.height(), 8 * 14);
  EXPECT_LE(md.naturalWidth(), 300);
}

TEST(MarkdownView, DeeplyNestedQuotesAndListsAreShownAtTheDeepestLevelKept) {
  const auto sheet = MarkdownStyleSheet::defaults(baseFont(14), Qt::black, false);
  struct Case {
    const char* name;
    QString text;
    QString plain;
  };
  const std::vector<Case> cases = {
      {"a formula, then 20,000 quote marks", QStringLiteral("$x^2$\n\n") + QString(20000, QLatin1Char('>')) + QStringLiteral(" tief"),
       QString(TextBlockLayout::kPlaceholder) + QStringLiteral("\ntief")},
      {"lists nested 5,000 deep", [] {
         // Each item is indented two spaces more than its parent, which is what nests it. The
         // indents add up to about 25 million characters, so this case also loads the parser by
         // sheer length.
         QString t;
         for (int i = 0; i < 5000; ++i) t += QString(i * 2, QLatin1Char(' ')) + QStringLiteral("- x\n");
         return t;
       }(), QString()},
      {"a quote within the cap keeps its levels", QString(3, QLatin1Char('>')) + QStringLiteral(" drei"), QStringLiteral("drei")},
  };
  for (const Case& c : cases) {
    MarkdownLayout md(c.text, sheet);
    const QSizeF size = md.layout(300);
    EXPECT_GT(size.height(), 0) << c.name;
    // A null expected text, unlike an empty one, means that only the items are counted: those
    // below the deepest level kept must still appear, all 5,000 of them.
    if (!c.plain.isNull()) EXPECT_EQ(md.plainText(), c.plain) << c.name;
    else EXPECT_EQ(md.plainText().count(QStringLiteral("x")), 5000) << c.name;
  }
}

TEST(MarkdownView, OnlyWebLinksCanBeOpened) {
  const auto sheet = MarkdownStyleSheet::defaults(baseFont(), Qt::black, false);
  for (const auto& [href, openable] :
       std::vector<std::pair<QString, bool>>{{"https://example.org/a", true},
                                             {"HTTP://example.org", true},
                                             {"file:///etc/passwd", false},
                                             {"javascript:alert(1)", false},
                                             {"qeltapp://open", false},
                                             {"/relative", false}}) {
    MarkdownLayout md(QStringLiteral("[link](%1 \"tip\")").arg(href), sheet);
    md.layout(400);
    // The link is the first text on the page, so a point 8 pixels in from the corner falls on its
    // letters.
    const auto hit = md.linkAt(QPointF(8, 8));
    // The scheme is compared without regard to case; other schemes and relative targets are not
    // reported as links at all.
    EXPECT_EQ(hit.has_value(), openable) << href.toStdString();
    if (hit) {
      EXPECT_EQ(hit->text, "link");
      EXPECT_EQ(hit->title, "tip");
    }
  }
}

// A screen's own targets are reported only for the schemes it names; others stay inert.
TEST(MarkdownView, InAppLinksAreReportedOnlyForTheirSchemes) {
  const auto sheet = MarkdownStyleSheet::defaults(baseFont(), Qt::black, false);
  const QStringList schemes{QStringLiteral("source"), QStringLiteral("note")};
  for (const auto& [href, reported] :
       std::vector<std::pair<QString, bool>>{{"source://102", true},
                                             {"note://a", true},
                                             {"sourcex://1", false},
                                             {"qeltapp://open", false},
                                             {"https://example.org", true}}) {
    MarkdownLayout md(QStringLiteral("[link](%1)").arg(href), sheet);
    md.layout(400);
    // The whole scheme has to match: "sourcex" begins with "source" and is still refused. Web
    // links are reported whatever schemes are named.
    EXPECT_EQ(md.linkAt(QPointF(8, 8), schemes).has_value(), reported) << href.toStdString();
    // A web link is reported but is not an in-app one, so this test is how a caller tells the two
    // apart.
    EXPECT_EQ(isInAppLink(href, schemes), reported && !href.startsWith(QLatin1String("https"))) << href.toStdString();
  }
  // The same kind of target is inert when the caller names no schemes.
  MarkdownLayout plain(QStringLiteral("[link](source://1)"), sheet);
  plain.layout(400);
  EXPECT_FALSE(plain.linkAt(QPointF(8, 8)).has_value());
}

TEST(MarkdownView, NodeTextWithFormulaKeepsTheNodeAlignment) {
  TextStyle style{baseFont()};
  style.alignment = Qt::AlignRight;
  NodeTextLayout layout("x $y$", style);
  ASSERT_TRUE(layout.usesMarkdown());
  const QImage img = render([&] { return layout.layout(400); }, [&](QPainter* p) { layout.draw(p, {}); });
  EXPECT_EQ(inkTop(img, 0, 200), -1);  // nothing in the left half
  // Needed beside the check on the left half, which a blank image would pass too.
  EXPECT_GE(inkTop(img, 200, 402), 0);
}

}  // namespace
}  // namespace hz::richtext
