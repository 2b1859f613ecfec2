/*
 * Checks inline markup being read into text with one style per position, and such styled text
 * being written back as markup. Two case tables fix the exact result of each direction; the
 * round-trip tests then feed the writer's output to the reader and compare styles position by
 * position. The last tests cover the helpers built around this: stripping markup, carrying the
 * style of old markup over to new text, and reading colours. Text is not escaped on writing, so a
 * round trip holds only for text without mark characters.
 */
#include "richtext/core/markdown_color_builder.h"
#include "style_support.h"

#include <gtest/gtest.h>

#include <random>

namespace hz::richtext {
namespace {

using test::describe;

struct ReadCase {
  const char* name;
  QString markup;
  // The notation of describe: runs are joined by |, each as its text followed by its style in
  // brackets. The letters b, i, u and s stand for bold, italic, underline and strikethrough, ^ and
  // _ for superscript and subscript. After a space come c= and g= for text and background colour
  // with alpha first, z= for size and f= for family. Empty brackets are a plain run.
  QString expected;
};

class MarkupReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MarkupReaderTest, ReadsRunsAndStyles) {
  EXPECT_EQ(describe(parseMarkup(GetParam().markup)), GetParam().expected) << GetParam().name;
}

// A font element ends at the first closing tag. In the case with two of them, the red element
// therefore holds a, the inner opening tag as text, and b; c and the second closing tag stay plain
// text. Bold may span a line feed but single-asterisk italic may not. A value that can't be used,
// such as a five-digit colour or a size of zero, is ignored without spoiling the element, so its
// content is still read and its tags are still removed.
INSTANTIATE_TEST_SUITE_P(
    Table, MarkupReaderTest,
    ::testing::Values(
        ReadCase{"bold", "x**a**y", "x[]|a[b]|y[]"},
        ReadCase{"bold italic", "***a***", "a[bi]"},
        ReadCase{"italic stops at a line feed", "*a\nb*", "*a\nb*[]"},
        ReadCase{"bold spans lines", "**a\nb**", "a\nb[b]"},
        ReadCase{"tags and attribute names in any case, single quotes", "<FONT COLOR='red'>x</FONT>",
                 "x[ c=fff44336]"},
        ReadCase{"three digits doubled", "<font color=\"#abc\">x</font>", "x[ c=ffaabbcc]"},
        ReadCase{"eight digits carry alpha", "<font color=\"#80ff0000\">x</font>", "x[ c=80ff0000]"},
        ReadCase{"five digits are no colour, not invisible text", "<font color=\"#12345\">x</font>", "x[]"},
        ReadCase{"one digit is no colour", "<font color=\"#1\">x</font>", "x[]"},
        ReadCase{"unknown name keeps the inherited colour",
                 "<u><font color=\"pink\" bgcolor=\"blue\">x</font></u>", "x[u g=ff2196f3]"},
        ReadCase{"later pair wins", "<font color=\"red\" color=\"#00ff00\">x</font>", "x[ c=ff00ff00]"},
        ReadCase{"size with px", "<font size=\"16px\">x</font>", "x[ z=16]"},
        ReadCase{"size with pt, no conversion", "<font size=\" 12pt \">x</font>", "x[ z=12]"},
        ReadCase{"zero size ignored", "<font size=\"0\">x</font>", "x[]"},
        ReadCase{"negative size ignored", "<font size=\"-3\">x</font>", "x[]"},
        ReadCase{"word size ignored", "<font size=\"big\">x</font>", "x[]"},
        ReadCase{"blank face is the empty family", "<font face=\"  \">x</font>", "x[ f='']"},
        ReadCase{"family attribute", "<font family=\" Noto Sans \">x</font>", "x[ f='Noto Sans']"},
        ReadCase{"ideographic and no-break spaces are whitespace",
                 QStringLiteral("<font\u3000color\u00A0=\u3000'red'>x</font>"), "x[ c=fff44336]"},
        ReadCase{"superscript", "x<sup>2</sup>", "x[]|2[^]"},
        ReadCase{"subscript inside superscript is subscript only", "<sup>a<sub>b</sub></sup>", "a[^]|b[_]"},
        ReadCase{"font elements do not nest",
                 "<font color=\"red\">a<font color=\"blue\">b</font>c</font>",
                 "a<font color=\"blue\">b[ c=fff44336]|c</font>[]"},
        ReadCase{"nested layers", "~~***<u><font color=\"#ff0000\" size=\"20\">x</font></u>***~~",
                 "x[bius c=ffff0000 z=20]"},
        ReadCase{"marks nest around a font element", "**<font color=\"#00f\">a*b*</font>c**",
                 "a[b c=ff0000ff]|b[bi c=ff0000ff]|c[b]"},
        ReadCase{"unknown tags and a bare font tag are text", "<b>x</b><font>y</font>&lt;",
                 "<b>x</b><font>y</font>&lt;[]"},
        ReadCase{"empty pairs vanish", "a****b~~~~c<u></u>d", "abcd[]"},
        ReadCase{"an unclosed mark is text", "**a", "**a[]"},
        ReadCase{"mark characters in plain text read as styling", "2*3*4", "2[]|3[i]|4[]"},
        ReadCase{"surrogate pairs keep one style per unit", QStringLiteral("**\U0001F600**"),
                 QStringLiteral("\U0001F600[b]")}),
    [](const auto& info) { return std::to_string(info.index); });

struct WriteCase {
  const char* name;
  // Text and styles are given separately, and the list may be shorter than the text: positions
  // past its end count as plain.
  StyledText content;
  QString expected;
};

// Builds a style from the defaults and lets the callback change a few members, so that a case can
// state its style inside the table. The generic lambdas of the table fit because they are called
// with a CharStyle&.
CharStyle styled(std::function<void(CharStyle&)> f) {
  CharStyle s;
  f(s);
  return s;
}

class MarkupWriterTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(MarkupWriterTest, WritesLayers) {
  EXPECT_EQ(writeMarkup(GetParam().content.text, GetParam().content.styles), GetParam().expected)
      << GetParam().name;
}

// From the outside in, the layers are strikethrough, bold and italic, underline, font, then
// superscript. Opaque colours are shortened to six digits, while any other alpha needs eight, or
// 80FF0000 would read back as opaque red. A family name containing a quote would end the attribute
// early, so it is left out and the size beside it is still written. Italic is closed before each
// line feed and reopened after it, as the reader requires, while the underline around it stays one
// pair.
INSTANTIATE_TEST_SUITE_P(
    Table, MarkupWriterTest,
    ::testing::Values(
        WriteCase{"no styles: text unchanged", {"a*b", {}}, "a*b"},
        WriteCase{"positions past the list are plain", {"abc", {styled([](auto& s) { s.isBold = true; })}},
                  "**a**bc"},
        WriteCase{"alpha survives", {"x", {styled([](auto& s) { s.color = 0x80FF0000u; })}},
                  "<font color=\"#80ff0000\">x</font>"},
        WriteCase{"transparent stays transparent", {"x", {styled([](auto& s) { s.color = 0x00000000u; })}},
                  "<font color=\"#00000000\">x</font>"},
        WriteCase{"opaque colours as six digits",
                  {"x", {styled([](auto& s) { s.color = 0xFF112233u; s.bgColor = 0xFFABCDEFu; })}},
                  "<font color=\"#112233\" bgcolor=\"#abcdef\">x</font>"},
        WriteCase{"size rounded half away from zero", {"x", {styled([](auto& s) { s.fontSize = 14.5; })}},
                  "<font size=\"15\">x</font>"},
        WriteCase{"empty family written as an empty face", {"x", {styled([](auto& s) { s.fontFamily = ""; })}},
                  "<font face=\"\">x</font>"},
        WriteCase{"a family the markup cannot hold is left out",
                  {"x", {styled([](auto& s) { s.fontFamily = "A\">B"; s.fontSize = 12; })}},
                  "<font size=\"12\">x</font>"},
        WriteCase{"layer order", {"x", {styled([](auto& s) {
                    s.isBold = s.isItalic = s.isUnderline = s.isStrikethrough = true;
                    s.color = 0xFFFF0000u;
                  })}},
                  "~~***<u><font color=\"#ff0000\">x</font></u>***~~"},
        WriteCase{"superscript innermost", {"2", {styled([](auto& s) { s.isSuperscript = true; s.isBold = true; })}},
                  "**<sup>2</sup>**"},
        WriteCase{"italic across a line break: a pair per line",
                  {"a\n\nb", QList<CharStyle>(4, styled([](auto& s) { s.isItalic = true; s.isUnderline = true; }))},
                  "<u>*a*\n\n*b*</u>"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(MarkupRoundTrip, ItalicAcrossLineBreakReadsBackItalic) {
  CharStyle italic;
  italic.isItalic = true;
  // Five styles, one for each unit including the line feed. The writer produces a pair for each
  // line, so the line feed lies between two italic runs and reads back plain.
  const StyledText read = parseMarkup(writeMarkup("ab\ncd", QList<CharStyle>(5, italic)));
  EXPECT_EQ(describe(read), "ab[i]|\n[]|cd[i]");
}

// Random styled texts (no mark characters in the text) read back with the same text and, per
// position, the same style, apart from what the format cannot hold: fractions of sizes and
// italic on the line breaks of italic runs.
TEST(MarkupRoundTrip, RandomStyledTextsSurviveWriteAndRead) {
  // The fixed seed makes a failing round repeatable with the same standard library; the
  // distributions may give other values with another one.
  std::mt19937 rng(20240611);
  // The line feed is included so that runs get split across lines. Each character is a single
  // UTF-16 unit, so text[i] and styles[i] belong together.
  const QString alphabet = QStringLiteral("ab c中文1\n");
  QList<CharStyle> palette;
  // The attributes repeat with different periods, so the 24 entries mix them in many combinations.
  // Superscript and subscript use different remainders of 7 and never meet in one style: the
  // reader gives subscript alone when they nest, so a style with both would not survive.
  for (int i = 0; i < 24; ++i) {
    CharStyle s;
    s.isBold = i & 1;
    s.isItalic = i & 2;
    s.isUnderline = i & 4;
    s.isStrikethrough = i % 5 == 0;
    s.isSuperscript = i % 7 == 1;
    s.isSubscript = i % 7 == 2;
    // Odd entries get an opaque colour and even ones a half-transparent one, which covers both the
    // six-digit and the eight-digit form.
    if (i % 3 == 0) s.color = i % 2 ? 0xFFE53935u : 0x80123456u;
    if (i % 4 == 1) s.bgColor = 0xFFFFEB3Bu;
    // The sizes all end in .5, for instance 12.5 when i is 2, so each one depends on the rounding
    // rule.
    if (i % 6 == 2) s.fontSize = 10.5 + i;
    // Entries 3 and 19 get a named family. Entry 11 gets an empty one, which is set and so differs
    // from a style without a family.
    if (i % 8 == 3) s.fontFamily = i % 16 == 3 ? QStringLiteral("Noto Serif CJK SC") : QString();
    palette.append(s);
  }
  // Adds the plain style, so that unstyled stretches also occur between styled ones.
  palette.append(CharStyle{});
  for (int round = 0; round < 400; ++round) {
    const int len = std::uniform_int_distribution<int>(1, 40)(rng);
    QString text;
    QList<CharStyle> styles;
    CharStyle current = palette[0];
    for (int i = 0; i < len; ++i) {
      text += alphabet[std::uniform_int_distribution<int>(0, int(alphabet.size()) - 1)(rng)];
      // A new style is drawn at about one position in four, which gives runs of several characters
      // instead of a change at each one.
      if (std::uniform_int_distribution<int>(0, 3)(rng) == 0)
        current = palette[std::uniform_int_distribution<int>(0, int(palette.size()) - 1)(rng)];
      styles.append(current);
    }
    const QString markup = writeMarkup(text, styles);
    const StyledText read = parseMarkup(markup);
    ASSERT_EQ(read.text, text) << markup.toStdString();
    // Guards the indexing in the loop below, which reads one style for each position.
    ASSERT_EQ(read.styles.size(), styles.size());
    for (int i = 0; i < len; ++i) {
      CharStyle expected = styles[i];
      // Rounds as the writer does, half away from zero: 12.5 is written and read back as 13.
      if (expected.fontSize) expected.fontSize = std::round(*expected.fontSize);
      // Only italic without bold loses its style on a line feed. Bold italic is written with three
      // asterisks, a pair that may span lines, so there the italic is kept.
      if (text[i] == QLatin1Char('\n') && expected.isItalic && !expected.isBold) expected.isItalic = false;
      ASSERT_TRUE(read.styles[i].isSame(expected))
          << "round " << round << " position " << i << ": " << markup.toStdString() << " got "
          << describe(read.styles[i]).toStdString() << " want " << describe(expected).toStdString();
    }
  }
}

TEST(MarkupHelpers, ExtractPureTextAndTransferFormatting) {
  EXPECT_EQ(extractPureText(""), "");
  EXPECT_EQ(extractPureText("a**b**<font color=\"red\">c</font>"), "abc");
  EXPECT_EQ(transferFormatting(std::nullopt, "plain", "**tar**get"), "target");
  // The style comes from the old markup even though its first character, x, is plain: the bold red
  // of y is put on the whole new text. Marks in the new text are stripped first, so *text* doesn't
  // stay italic. The name red comes back as its digits.
  EXPECT_EQ(transferFormatting(std::nullopt, "x**<font color=\"red\">y</font>**", "new *text*"),
            "**<font color=\"#f44336\">new text</font>**");
  CharStyle fallback;
  // The fallback is used here because the old text "plain" carries no style of its own.
  fallback.isUnderline = true;
  EXPECT_EQ(transferFormatting(fallback, "plain", "t"), "<u>t</u>");
  EXPECT_EQ(transferFormatting(fallback, "plain", "****"), "");
}

// Surrounding blanks and letter case don't matter. Three digits are doubled, so ABC becomes
// AABBCC, and three or six digits get FF as alpha. Names have their own shades, such as 9E9E9E for
// gray; an unknown name or any other digit count gives nullopt.
TEST(ColorReader, ReadsNamesAndDigits) {
  EXPECT_EQ(parseColor(QStringLiteral(" #ABC ")), 0xFFAABBCCu);
  EXPECT_EQ(parseColor(QStringLiteral("#80ff0000")), 0x80FF0000u);
  EXPECT_EQ(parseColor(QStringLiteral("GRAY")), 0xFF9E9E9Eu);
  EXPECT_EQ(parseColor(QStringLiteral("#12345")), std::nullopt);
  EXPECT_EQ(parseColor(QStringLiteral("#1234567")), std::nullopt);
  EXPECT_EQ(parseColor(QStringLiteral("#zzzzzz")), std::nullopt);
  EXPECT_EQ(parseColor(QStringLiteral("")), std::nullopt);
  EXPECT_EQ(parseColor(std::nullopt), std::nullopt);
  EXPECT_EQ(parseColor(QStringLiteral("pink")), std::nullopt);
}

}  // namespace
}  // namespace hz::richtext
