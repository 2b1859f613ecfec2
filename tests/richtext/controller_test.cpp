/*
 * Drives the styled-text controller without any input field: a case loads markup, sets a
 * selection, applies an edit or a style command, then compares the plain text, the style runs or
 * the exported markup. An edit hands over only the complete new text and selection, so the
 * controller must work out what changed, and the selection set just before it is part of the
 * input. Where notifications are counted, the spy is cleared after setup, so that only the command
 * under test is measured.
 */
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "style_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace hz::richtext {
namespace {

using test::describe;

// Writes the styles as runs split by bars, so "abX[b]|cd[ c=fff44336]" is three bold characters
// followed by two coloured ones; empty brackets mean plain text. Neighbours with equal styles show
// as one run.
QString runs(const MarkdownColorTextEditingController& c) { return describe(StyledText{c.text(), c.styles()}); }

// Sets text and selection as the field does after an edit.
void edit(MarkdownColorTextEditingController& c, const QString& text, int base, int extent = -2) {
  // An extent of -2 stands for a collapsed caret at base. It cannot be -1, because a selection of
  // -1, -1 is itself a value the controller accepts.
  c.setValue({text, {base, extent == -2 ? base : extent}, {}});
}

TEST(ControllerValue, TypedAndPastedCharactersTakeTheStyleBefore) {
  MarkdownColorTextEditingController c("**ab**<font color=\"red\">cd</font>");
  c.setSelection(TextSelection::collapsed(2));
  edit(c, "abXcd", 3);  // typed after bold b
  EXPECT_EQ(runs(c), "abX[b]|cd[ c=fff44336]");
  c.setSelection(TextSelection::collapsed(0));
  edit(c, "YabXcd", 1);  // at the start: the style of the character after
  EXPECT_EQ(runs(c), "YabX[b]|cd[ c=fff44336]");
  // Replacing positions 1 to 4 with two characters leaves the caret at 1 + 2 = 3. The pasted text
  // takes the bold of the Y before it.
  c.setSelection({1, 4});  // paste over "abX"
  edit(c, "YPPcd", 3);
  EXPECT_EQ(runs(c), "YPP[b]|cd[ c=fff44336]");

  // With no neighbour on either side there is no style to inherit, so the first character is
  // plain.
  MarkdownColorTextEditingController empty;
  edit(empty, "q", 1);
  EXPECT_EQ(runs(empty), "q[]");
}

TEST(ControllerValue, DeletingKeepsTheOtherStylesInPlace) {
  // The text is "abcd" and "bc" is removed. The underline must follow d from index 3 to index 1
  // instead of staying at its old offset.
  MarkdownColorTextEditingController c("a**b**c<u>d</u>");
  c.setSelection({1, 3});
  edit(c, "ad", 1);
  EXPECT_EQ(runs(c), "a[]|d[u]");

  // Backspace between two equal characters: the following character keeps its own style.
  MarkdownColorTextEditingController same("**a***a*<u>b</u>");
  same.setSelection(TextSelection::collapsed(1));
  edit(same, "ab", 0);
  EXPECT_EQ(runs(same), "a[b]|b[u]");
}

TEST(ControllerValue, UnrelatedReplacementKeepsCommonPrefixAndSuffixStyles) {
  MarkdownColorTextEditingController c("**He**llo wor<u>ld</u>");
  // The new value has no caret to locate the edit. "He" and "ld" match the old text at both ends
  // and keep their styles; everything between counts as inserted and takes the bold of the e
  // before it.
  c.setValue({"He—new—ld", TextSelection{-1, -1}, {}});
  EXPECT_EQ(runs(c), "He—new—[b]|ld[u]");
}

TEST(ControllerValue, SelectionsLoseTrailingLineBreaks) {
  // The breaks are at 4 and 5, so a selection ending at 6 shrinks to 4. A backward selection is
  // trimmed at its larger end and keeps its direction, and one holding nothing but breaks
  // collapses at its start.
  MarkdownColorTextEditingController c("word\n\nnext");
  c.setSelection({0, 6});
  EXPECT_EQ(c.selection(), (TextSelection{0, 4}));
  c.setSelection({6, 0});
  EXPECT_EQ(c.selection(), (TextSelection{4, 0}));
  c.setSelection({4, 6});
  EXPECT_EQ(c.selection(), (TextSelection{4, 4}));
}

TEST(ControllerStyles, TogglesOverMixedSelections) {
  MarkdownColorTextEditingController c("**ab**cd");
  // The selection holds a bold b and a plain c. It reports bold, yet the toggle extends bold to
  // both instead of removing it; only the next toggle, with everything bold, takes it away.
  c.setSelection({1, 3});
  EXPECT_TRUE(c.isSelectionBold());
  c.toggleBold();
  EXPECT_EQ(runs(c), "abc[b]|d[]");
  EXPECT_TRUE(c.isSelectionBold());
  c.toggleBold();
  EXPECT_EQ(runs(c), "a[b]|bcd[]");
  EXPECT_FALSE(c.isSelectionBold());

  c.setSelection({0, 4});
  // Subscript and superscript exclude each other: the second toggle replaces the first, and
  // switching superscript off does not bring subscript back.
  c.toggleTagSpan("<sub>");
  c.toggleTagSpan("<sup>");
  EXPECT_EQ(runs(c), "a[b^]|bcd[^]");
  c.toggleTagSpan("<sup>");
  EXPECT_EQ(runs(c), "a[b]|bcd[]");
  c.toggleTagSpan("***");
  EXPECT_EQ(runs(c), "abcd[bi]");
  c.toggleTagSpan("***");
  EXPECT_EQ(runs(c), "abcd[]");
  c.toggleTagSpan("<u>");
  c.toggleTagSpan("~~");
  c.toggleTagSpan("*");
  // The nesting in the exported markup does not follow the order of the toggles: underline came
  // first, then strikethrough, then italic, but strikethrough is outermost.
  EXPECT_EQ(c.markdownText(), "~~*<u>abcd</u>*~~");
}

TEST(ControllerStyles, ValueOperationsAndQueries) {
  MarkdownColorTextEditingController c("<font color=\"red\">a</font><font color=\"blue\">bc</font><font size=\"95\">d</font>e");
  c.setSelection({0, 3});
  // Across red a and blue bc the query answers with the colour of the first character.
  EXPECT_EQ(c.selectionColor(), 0xFFF44336u);
  c.clearColorSpan(false);
  EXPECT_EQ(c.selectionColor(), std::nullopt);
  c.applyBgColorSpan(0xFF00FF00u);
  c.adjustFontSize(2);
  // A size never set counts as 15, so a step of 2 gives 17. Steps stop at the limits: 95 + 2 ends
  // at 96, and further down 10 - 2 ends at 9.
  EXPECT_EQ(c.selectionFontSize(), 17.0);
  c.setSelection({3, 4});
  c.adjustFontSize(2);
  EXPECT_EQ(c.selectionFontSize(), 96.0);
  c.applyFontSize(10);
  c.adjustFontSize(-2);
  EXPECT_EQ(c.selectionFontSize(), 9.0);
  // The family name ends up inside a font tag, where a quote or an angle bracket would break the
  // markup. Such a name is refused with false and the style stays unset.
  EXPECT_FALSE(c.applyFontFamily("Evil\" onload=\"x"));
  EXPECT_FALSE(c.applyFontFamily("A>B"));
  EXPECT_EQ(c.selectionFontFamily(), std::nullopt);
  EXPECT_TRUE(c.applyFontFamily("Noto Sans"));
  EXPECT_EQ(c.selectionFontFamily(), "Noto Sans");
  c.setSelection({0, 5});
  c.clearAllFormatting();
  EXPECT_EQ(c.markdownText(), "abcde");
}

TEST(ControllerStyles, NothingHappensWithoutAUsableSelection) {
  MarkdownColorTextEditingController c("abc");
  QSignalSpy spy(&c, &MarkdownColorTextEditingController::changed);
  c.setSelection(TextSelection::collapsed(1));
  // Moving the caret may notify too, so the count starts afresh here.
  spy.clear();
  c.toggleBold();
  c.applyColorSpan(0xFF000000u);
  c.toggleTagSpan("{{");
  c.toggleTagSpan("nonsense");
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(c.markdownText(), "abc");
}

TEST(ControllerCloze, BracesAroundAndAwayKeepTheWordAndItsStyle) {
  MarkdownColorTextEditingController c("see **word** now");
  QSignalSpy spy(&c, &MarkdownColorTextEditingController::changed);
  c.setSelection({4, 8});
  spy.clear();
  c.toggleTagSpan("{{");
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(c.text(), "see {{word}} now");
  // Two braces go in before the word, so its selection moves from 4..8 to 6..10 and still covers
  // the word alone. Text and selection change under a single notification.
  EXPECT_EQ(c.selection(), (TextSelection{6, 10}));
  // Each pair of braces takes the style of the character before it: the opening pair is plain like
  // the space, the closing pair bold like the word.
  EXPECT_EQ(runs(c), "see {{[]|word}}[b]| now[]");
  EXPECT_TRUE(c.isSelectionCloze());
  c.toggleTagSpan("{{");  // the word still selected
  EXPECT_EQ(c.text(), "see word now");
  EXPECT_EQ(c.selection(), (TextSelection{4, 8}));
  EXPECT_EQ(runs(c), "see []|word[b]| now[]");
  EXPECT_FALSE(c.isSelectionCloze());
  c.toggleTagSpan("{{");
  // Positions 4 to 12 are the eight characters of "{{word}}". Braces are found inside the
  // selection as well as just outside it, and both ways end with the bare word selected.
  c.setSelection({4, 12});  // braces selected with the word
  c.toggleTagSpan("{{");
  EXPECT_EQ(c.text(), "see word now");
  EXPECT_EQ(c.selection(), (TextSelection{4, 8}));
  EXPECT_EQ(c.markdownText(), "see **word** now");
}

TEST(ControllerPainter, ArmsPaintsAndDisarms) {
  MarkdownColorTextEditingController c("**a**bc");
  c.setSelection({0, 1});
  c.activateFormatPainter();
  EXPECT_TRUE(c.isFormatPainterActive());
  // Applying at a bare caret paints nothing and must leave the painter armed; it disarms once it
  // has painted a real selection.
  c.setSelection(TextSelection::collapsed(2));
  c.applyFormatPainter();
  EXPECT_TRUE(c.isFormatPainterActive());
  c.setSelection({1, 3});
  c.applyFormatPainter();
  EXPECT_FALSE(c.isFormatPainterActive());
  EXPECT_EQ(c.markdownText(), "**abc**");
  c.setSelection({0, 1});
  c.applyFormatPainter();
  EXPECT_EQ(c.markdownText(), "**abc**");
}

TEST(ControllerSelection, TrimTrailingWhitespace) {
  MarkdownColorTextEditingController c(QStringLiteral("word\u3000\u3000 x"));
  c.setSelection({0, 6});
  EXPECT_TRUE(c.trimSelectedTrailingWhitespace());
  EXPECT_EQ(c.selection(), (TextSelection{0, 4}));
  c.setSelection({6, 0});
  EXPECT_TRUE(c.trimSelectedTrailingWhitespace());
  EXPECT_EQ(c.selection(), (TextSelection{4, 0}));
  // This selection is nothing but whitespace, so trimming reports false and leaves it alone,
  // whereas a selection of line breaks alone is collapsed by setSelection.
  c.setSelection({4, 7});
  EXPECT_FALSE(c.trimSelectedTrailingWhitespace());
  EXPECT_EQ(c.selection(), (TextSelection{4, 7}));
}

TEST(ControllerSpans, PersistentSelectionIsHighlightedWhileTheFieldHasNone) {
  MarkdownColorTextEditingController c("ab<font bgcolor=\"#ff0000\">cd</font>");
  c.setSelection(TextSelection::collapsed(0));
  c.setPersistentSelection(TextSelection{1, 3});
  auto spans = c.buildTextSpan();
  // The highlight covers "bc" and the background covers "cd", so the spans split at both edges
  // into a, b, c and d.
  ASSERT_EQ(spans.size(), 4);
  EXPECT_FALSE(spans[0].highlight);
  EXPECT_EQ(spans[1].highlight, 0x663B82F6u);
  EXPECT_EQ(spans[2].highlight, 0x663B82F6u);
  EXPECT_FALSE(spans[3].highlight);
  c.setPersistentSelection(std::nullopt);
  c.setSelection({1, 3});
  spans = c.buildTextSpan();
  ASSERT_EQ(spans.size(), 4);
  EXPECT_FALSE(spans[1].highlight);  // the field paints its own selection there
  ASSERT_TRUE(spans[2].highlight);
  // The c has a background of its own, so its span gets an opaque colour other than the plain red,
  // which keeps the selection visible there.
  EXPECT_EQ(qAlpha(*spans[2].highlight), 255);
  EXPECT_NE(*spans[2].highlight, 0xFFFF0000u);
}

TEST(ControllerMarkup, LoadingTheSamePlainTextDoesNotNotify) {
  MarkdownColorTextEditingController c("plain");
  QSignalSpy spy(&c, &MarkdownColorTextEditingController::changed);
  c.setMarkdownText("**plain**");
  // The signal follows the plain text: a load that changes nothing but styles is silent, so a
  // listener that must see new styles cannot rely on it.
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(c.markdownText(), "**plain**");
  c.setMarkdownText("other");
  EXPECT_EQ(spy.count(), 1);
}

}  // namespace
}  // namespace hz::richtext
