// Formatting written straight into inline markup: mark pairs, font-tag colours, clearing and
// the cloze test, each with the selection it leaves.
#include "richtext/core/markup_format_edits.h"

#include <gtest/gtest.h>

using namespace hz::richtext;

namespace {

// A case names its range by the text it selects (first occurrence) so the table reads as text.
struct Sel {
  // A half-open range counted in QString's UTF-16 units, so end - start is the length.
  int start, end;
};
// The check is a non-fatal EXPECT because the fatal form can't be used in a function that returns
// a value. A part that isn't found is therefore reported, and the case still runs with a range
// starting at -1.
Sel find(const QString& text, const QString& part) {
  const int at = static_cast<int>(text.indexOf(part));
  EXPECT_GE(at, 0) << part.toStdString();
  return {at, at + static_cast<int>(part.size())};
}
// The positions refer to the edited text, not to the text the edit was made from.
QString selected(const MarkupEdit& e) { return e.text.mid(e.selectionStart, e.selectionEnd - e.selectionStart); }

// Marks come off whether they lie just outside the selection or at its two ends, and the bare word
// is left selected either way. In "心 **word** x" the word stands at 4 to 8; once the marks are
// gone it is selected at 2 to 6.
TEST(MarkupMarks, ToggleBothWays) {
  const struct {
    const char* text;
    const char* select;
    const char* open;
    const char* close;
    const char* want;
    const char* wantSelected;
  } cases[] = {
      {"心 word x", "word", "**", "**", "心 **word** x", "word"},
      {"心 **word** x", "word", "**", "**", "心 word x", "word"},
      {"心 **word** x", "**word**", "**", "**", "心 word x", "word"},
      {"a word", "word", "<u>", "</u>", "a <u>word</u>", "word"},
      {"a <u>word</u>", "word", "<u>", "</u>", "a word", "word"},
      {"*", "*", "**", "**", "*****", "*"},  // too short to hold both marks: wrapped
      {"卡片 内容", "内容", "{{", "}}", "卡片 {{内容}}", "内容"},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    // Positions are looked up after the conversion to QString, because 心 is three bytes in UTF-8
    // but a single unit here.
    const Sel s = find(text, QString::fromUtf8(c.select));
    const MarkupEdit e = toggleMarkupMarks(text, s.start, s.end, QString::fromUtf8(c.open), QString::fromUtf8(c.close));
    EXPECT_EQ(e.text, QString::fromUtf8(c.want)) << c.text << " / " << c.select;
    EXPECT_EQ(selected(e), QString::fromUtf8(c.wantSelected)) << c.text << " / " << c.select;
  }
}

// A selection already inside a font tag, or covering one, has that tag rewritten rather than
// wrapped again. The rewritten tag is lower case with double quotes and holds only color and
// bgcolor, so size="3" is lost. Of two color attributes the later one, #222222, is kept. When
// neither attribute remains the tag goes as well.
TEST(MarkupColors, OneTagHoldsBothAttributes) {
  const struct {
    const char* text;
    const char* select;
    // nullopt takes the attribute away instead of setting it. The other attribute stays, as when
    // clearing the text colour leaves bgcolor in place.
    std::optional<QRgb> color;
    // Picks the attribute to edit: bgcolor when true, color when false.
    bool background;
    const char* want;
  } cases[] = {
      {"a word b", "word", 0xFFFF0000, false, "a <font color=\"#ff0000\">word</font> b"},
      {"a <font color=\"#ff0000\">word</font> b", "word", 0xFFFFFF00, true,
       "a <font color=\"#ff0000\" bgcolor=\"#ffff00\">word</font> b"},
      {"a <font color=\"#ff0000\" bgcolor=\"#ffff00\">word</font> b", "word", std::nullopt, false,
       "a <font bgcolor=\"#ffff00\">word</font> b"},
      {"a <font bgcolor=\"#ffff00\">word</font> b", "word", std::nullopt, true, "a word b"},
      {"<FONT COLOR='#00ff00' size=\"3\">w</FONT>", "<FONT COLOR='#00ff00' size=\"3\">w</FONT>", 0xFF0000FF, true,
       "<font color=\"#00ff00\" bgcolor=\"#0000ff\">w</font>"},
      {"<font color=\"#111111\" color=\"#222222\">w</font>", "w", 0xFFABCDEF, true,
       "<font color=\"#222222\" bgcolor=\"#abcdef\">w</font>"},
      {"x<font color=\"#ff0000\">y</font>z", "x<font color=\"#ff0000\">y</font>z", std::nullopt, false, "xyz"},
      {"a\nb", "a\nb", 0xFF102030, false, "<font color=\"#102030\">a\nb</font>"},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const Sel s = find(text, QString::fromUtf8(c.select));
    const MarkupEdit e = applyMarkupColor(text, s.start, s.end, c.color, c.background);
    EXPECT_EQ(e.text, QString::fromUtf8(c.want)) << c.text;
    // The selection ends on the coloured text itself, never on a tag.
    EXPECT_FALSE(selected(e).startsWith(QStringLiteral("<font"))) << c.text;
  }
  // The opening tag is 22 characters long and goes in at 2, so the selection has to move from 2..6
  // to 24..28 to stay on the word.
  const MarkupEdit e = applyMarkupColor(QStringLiteral("a word b"), 2, 6, 0xFFFF0000, false);
  EXPECT_EQ(selected(e), QStringLiteral("word"));
}

// Around the selection, marks and tags are peeled off layer by layer in whatever order they nest.
// Inside it only tags are removed, so a selected "**c**" keeps its asterisks. In the first case
// the word moves from 7..11 to 2..6 as the <u> and ** before it go.
TEST(MarkupClear, RemovesTagsAndSurroundingMarks) {
  const struct {
    const char* text;
    const char* select;
    const char* want;
    const char* wantSelected;
  } cases[] = {
      {"x <u>**word**</u> y", "word", "x word y", "word"},
      {"~~*<font color=\"#ff0000\">w</font>*~~", "w", "w", "w"},
      {"***w***", "w", "w", "w"},
      {"a <font color=\"#ff0000\">b</font> **c** d", "a <font color=\"#ff0000\">b</font> **c** d", "a b **c** d",
       "a b **c** d"},
      {"plain", "plain", "plain", "plain"},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const Sel s = find(text, QString::fromUtf8(c.select));
    const MarkupEdit e = clearMarkupFormatting(text, s.start, s.end);
    EXPECT_EQ(e.text, QString::fromUtf8(c.want)) << c.text;
    EXPECT_EQ(selected(e), QString::fromUtf8(c.wantSelected)) << c.text;
  }
}

TEST(MarkupCloze, Recognised) {
  // Positions: 看 is 0, the opening braces 1 and 2, the answer 3 and 4, the closing braces 5 and 6,
  // and 吧 is 7, for a length of 8.
  const QString t = QStringLiteral("看{{答案}}吧");
  const struct {
    // The range matches as the bare answer (3 to 5) or with both brace pairs (1 to 7). A range
    // cutting through a brace pair, an empty one, and one reaching past either end of the text are
    // all answered with false.
    int start, end;
    bool want;
  } cases[] = {{3, 5, true}, {1, 7, true}, {0, 2, false}, {3, 3, false}, {2, 5, false}, {3, 9, false}, {-1, 3, false}};
  for (const auto& c : cases) EXPECT_EQ(isClozeRange(t, c.start, c.end), c.want) << c.start << "," << c.end;
}

}  // namespace
