// The card being typed: Ctrl+B, Ctrl+I and Ctrl+U and the text format painter inside it. Each
// format is one step of the card's own history; ending the editing makes one document step; a
// read-only page formats nothing.
#include "cards_page.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "support/test_env.h"

#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using cardspage::CardsPage;
using hz::richtext::MarkdownColorTextEditingController;
using hz::richtext::TextSelection;

namespace {

void selectRange(QTextEdit* field, int from, int to) {
  QTextCursor c = field->textCursor();
  c.setPosition(from);
  c.setPosition(to, QTextCursor::KeepAnchor);
  field->setTextCursor(c);
}

// What the controller makes of `markup` when `format` runs over [from, to).
QString formatted(const QString& markup, int from, int to, void (MarkdownColorTextEditingController::*format)()) {
  MarkdownColorTextEditingController c;
  c.setMarkdownText(markup);
  c.setSelection({from, to});
  (c.*format)();
  return c.markdownText();
}

QString cardText(RavelMindMapEditor& page) {
  return page.document().findNode(QStringLiteral("a"))->qeltAnnotations[0].content;
}

// The card 联系 with the bold first character.
const QString kBoldFirstMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[)"
    R"({"id":"a","text":"左心","qeltAnnotations":[{"id":"v1","type":"vok","content":"**联**系"}]},)"
    R"({"id":"b","text":"右心"}]},"title":"心脏"})");

TEST_F(CardsPage, FormatKeysInATypedCardAreStepsOfItsHistoryThenOneDocumentStep) {
  struct Case {
    const char* name;
    Qt::Key key;
    void (MarkdownColorTextEditingController::*format)();
    int from, to;       // the selection when the key is pressed
    int caretAfter;     // where the caret stands afterwards (a caret alone formats all)
  };
  const Case cases[] = {
      {"bold on a word", Qt::Key_B, &MarkdownColorTextEditingController::toggleBold, 0, 1, -1},
      {"italic on a word", Qt::Key_I, &MarkdownColorTextEditingController::toggleItalic, 1, 2, -1},
      {"underline on a word", Qt::Key_U, &MarkdownColorTextEditingController::toggleUnderline, 0, 2, -1},
      {"bold with a caret alone", Qt::Key_B, &MarkdownColorTextEditingController::toggleBold, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    const QString start = cardText(*page);
    const int before = steps();
    page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
    AnnotationTextEditor* field = canvas()->annotationEditor();
    ASSERT_TRUE(field && field->isVisible());
    selectRange(field, c.from, c.to);
    QTest::keyClick(field, c.key, Qt::ControlModifier);
    const bool whole = c.from == c.to;
    const QString expected = formatted(start, whole ? 0 : c.from, whole ? 2 : c.to, c.format);
    ASSERT_NE(expected, start);
    EXPECT_EQ(cardText(*page), expected);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("联系"));
    if (c.caretAfter >= 0) {
      EXPECT_EQ(field->controller().selection(), TextSelection::collapsed(c.caretAfter));
    }
    EXPECT_EQ(page->cards().editingAnnotationId(), "v1");
    EXPECT_EQ(steps(), before);
    // The card's own history steps back and forth over the format.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cardText(*page), start);
    EXPECT_EQ(page->cards().editingAnnotationId(), "v1");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(cardText(*page), expected);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());
    EXPECT_EQ(steps(), before + 1);
    page->undo();
    EXPECT_EQ(cardText(*page), start);
    TearDown();
  }
}

TEST_F(CardsPage, TheFormatPainterCopiesAStyleInsideTheTypedCard) {
  open(false, kBoldFirstMap);
  const int before = steps();
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  AnnotationTextEditor* field = canvas()->annotationEditor();
  ASSERT_TRUE(field && field->isVisible());
  // Without a range it asks for one; with one it arms.
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("format_painter")));
  EXPECT_EQ(toasts.back(), QStringLiteral("请先选中一段文字，再点击格式刷"));
  EXPECT_FALSE(field->controller().isFormatPainterActive());
  selectRange(field, 0, 1);
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("format_painter")));
  EXPECT_EQ(toasts.back(), QStringLiteral("文本格式刷已激活：请选中目标文字应用格式"));
  ASSERT_TRUE(field->controller().isFormatPainterActive());
  // The range 系 chosen, the mouse button coming up over the field applies the copied style.
  selectRange(field, 1, 2);
  QTextCursor c(field->document());
  c.setPosition(2);
  QTest::mouseRelease(field->viewport(), Qt::LeftButton, {}, field->cursorRect(c).center());
  ASSERT_EQ(field->controller().selection().start(), 1);
  ASSERT_EQ(field->controller().selection().end(), 2);
  const QString painted = formatted(QStringLiteral("**联**系"), 1, 2, &MarkdownColorTextEditingController::toggleBold);
  EXPECT_EQ(cardText(*page), painted);
  EXPECT_FALSE(field->controller().isFormatPainterActive());
  // One step of the card's history, then one document step.
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(cardText(*page), QStringLiteral("**联**系"));
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(cardText(*page), painted);
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(steps(), before + 1);
}

TEST_F(CardsPage, EscapeLeavesAnArmedPainterAndTheCardUnchanged) {
  open(false, kBoldFirstMap);
  const QByteArray text = page->currentText();
  const int before = steps();
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  AnnotationTextEditor* field = canvas()->annotationEditor();
  ASSERT_TRUE(field);
  selectRange(field, 0, 1);
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("format_painter")));
  ASSERT_TRUE(field->controller().isFormatPainterActive());
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(page->currentText(), text);
  // The next card typed starts without it: a selection made there paints nothing.
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  ASSERT_EQ(canvas()->annotationEditor(), field);
  EXPECT_FALSE(field->controller().isFormatPainterActive());
  // A second toggle disarms it.
  selectRange(field, 0, 1);
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("format_painter")));
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("format_painter")));
  EXPECT_EQ(toasts.back(), QStringLiteral("文本格式刷已退出"));
  EXPECT_FALSE(field->controller().isFormatPainterActive());
}

TEST_F(CardsPage, AReadOnlyPageTakesNoFormatKeyNorPainter) {
  open(true);
  const QByteArray text = page->currentText();
  const int before = steps();
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());
  canvas()->selectSingleNode(QStringLiteral("a"));
  for (const Qt::Key key : {Qt::Key_B, Qt::Key_I, Qt::Key_U}) QTest::keyClick(canvas(), key, Qt::ControlModifier);
  EXPECT_FALSE(page->commandsModule().scope().isEnabled(QStringLiteral("format_painter")));
  EXPECT_EQ(page->currentText(), text);
  EXPECT_EQ(steps(), before);
}

}  // namespace
