// The Word editor page's modules, each driven through the window's command registry as a key,
// a menu or an automation reaches them while the page is shown: the text's and the
// insertions' edits change the text, mark it unsaved and are one undo step; the ribbon's
// buttons show their commands' state; the cards' commands show the cards typed in the text;
// the ink's clearing is an undo step of the page; the file commands run the page's file
// actions.
#include "../../editing/fake_editor_clock.h"
#include "document/ui/docx_editor_page.h"
#include "engine/command_registry.h"

#include <QFile>
#include <QLabel>
#include <QPointF>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::document;

namespace {

class DocxPageModules : public ::testing::Test {
 protected:
  std::unique_ptr<DocxEditorPage> open(const QString& text) {
    DocxEditorParams p;
    p.document = DocxDocument(QStringLiteral("药理讲义"), {DocxBlock(text, DocxBlockType::paragraph)});
    p.origin = DocxOrigin::CloudNote;
    DocxEditorServices s;
    s.commands = &windowCommands;
    s.clock = &clock;
    s.checkDraftOnShow = false;
    s.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
    s.savePath = [this](QWidget*, const QString&, const QString&, const QString&) { return saveAnswer; };
    auto page = std::make_unique<DocxEditorPage>(std::move(p), std::move(s));
    page->resize(1100, 760);
    page->show();
    return page;
  }
  static void select(DocxEditorPage& page, int from, int to) {
    QTextCursor c(page.editor()->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    page.editor()->setTextCursor(c);
  }
  static QToolButton* button(DocxEditorPage& page, const QString& id) {
    return page.findChild<QToolButton*>(id);
  }

  engine::CommandRegistry windowCommands;
  test::FakeEditorClock clock;
  QStringList toasts;
  QString saveAnswer;
};

// The text module's formatting and the insert module's insertions, each run by id through
// the window's registry: the text after it, unsaved (the badge shows it), and undone by one
// run of the page's undo.
TEST_F(DocxPageModules, EachEditCommandChangesTheTextMarksItUnsavedAndIsOneUndoStep) {
  const QString text = QStringLiteral("抑制细胞壁合成");
  struct Case {
    const char* command;
    int from, to;
    QString markup;
  };
  const Case cases[] = {
      {"docx_bold", 0, 2, QStringLiteral("**抑制**细胞壁合成")},
      {"docx_cloze", 2, 5, QStringLiteral("抑制{{细胞壁}}合成")},
      {"docx_heading_1", 3, 3, QStringLiteral("# 抑制细胞壁合成")},
      {"docx_bullets", 3, 3, QStringLiteral("- 抑制细胞壁合成")},
      {"docx_insert_divider", 7, 7, QStringLiteral("抑制细胞壁合成\n---\n\n")},
  };
  for (const Case& c : cases) {
    auto page = open(text);
    ASSERT_FALSE(page->hasUnsavedChanges()) << c.command;
    ASSERT_FALSE(page->ribbon().unsavedBadge()->isVisibleTo(page.get())) << c.command;
    select(*page, c.from, c.to);
    ASSERT_TRUE(windowCommands.run(QString::fromLatin1(c.command))) << c.command;
    EXPECT_EQ(page->markup(), c.markup) << c.command;
    EXPECT_TRUE(page->hasUnsavedChanges()) << c.command;
    EXPECT_TRUE(page->ribbon().unsavedBadge()->isVisibleTo(page.get())) << c.command;
    ASSERT_TRUE(windowCommands.run(QStringLiteral("undo"))) << c.command;
    EXPECT_EQ(page->markup(), text) << c.command << ": the edit is one step of the page's history";
  }
}

// The ribbon's buttons are its commands' faces: undo is disabled with nothing to undo and
// enabled once the page shows the edit the registry ran (after the typing pause, as the
// chrome follows the text); the format painter's button is checked while it is armed.
TEST_F(DocxPageModules, TheRibbonsButtonsShowTheirCommandsState) {
  auto page = open(QStringLiteral("抑制细胞壁合成"));
  QToolButton* undo = button(*page, QStringLiteral("undo"));
  QToolButton* painter = page->ribbon().formatPainterButton();
  ASSERT_NE(undo, nullptr);
  ASSERT_NE(painter, nullptr);
  EXPECT_FALSE(undo->isEnabled());
  select(*page, 0, 2);
  ASSERT_TRUE(windowCommands.run(QStringLiteral("docx_italic")));
  clock.advance(DocxEditorPage::kCardParsePauseMs);
  EXPECT_TRUE(undo->isEnabled());

  EXPECT_FALSE(painter->isChecked());
  ASSERT_TRUE(windowCommands.run(QStringLiteral("docx_format_painter")));
  EXPECT_TRUE(page->textModule().formatPainterActive());
  EXPECT_TRUE(painter->isChecked());
  ASSERT_TRUE(windowCommands.run(QStringLiteral("docx_format_painter")));
  EXPECT_FALSE(painter->isChecked());
}

// The cards module reads the cards typed into the text after its pause, the title bar's
// switch counts them, and its command shows and hides their drawer.
TEST_F(DocxPageModules, TheCardsCommandShowsTheCardsTypedInTheText) {
  auto page = open(QStringLiteral("正文"));
  page->editor()->moveCursor(QTextCursor::End);
  page->inserts().insertTextAtCaret(QStringLiteral("\n心肌梗死 == 冠状动脉急性缺血坏死"));
  EXPECT_TRUE(page->docCards().empty()) << "read after the pause, not at each keystroke";
  clock.advance(DocxEditorPage::kCardParsePauseMs);
  ASSERT_EQ(page->docCards().size(), 1u);
  EXPECT_EQ(page->docCards().front().question, QStringLiteral("心肌梗死"));
  EXPECT_EQ(button(*page, QStringLiteral("docx_cards"))->text(), QStringLiteral("闪卡 (1)"));

  QWidget* drawer = page->findChild<QWidget*>(QStringLiteral("DocxCardDrawer"));
  ASSERT_NE(drawer, nullptr);
  EXPECT_FALSE(drawer->isVisible());
  ASSERT_TRUE(windowCommands.run(QStringLiteral("docx_cards")));
  EXPECT_TRUE(drawer->isVisible());
  EXPECT_TRUE(windowCommands.isChecked(QStringLiteral("docx_cards")));
  ASSERT_TRUE(windowCommands.run(QStringLiteral("docx_cards")));
  EXPECT_FALSE(drawer->isVisible());
}

// The ink module's clearing (the drawing row's action) is a change of the page and one step
// of its history: the page's undo brings the strokes back.
TEST_F(DocxPageModules, ClearingTheInkIsAChangeAndOneUndoStepOfThePage) {
  auto page = open(QStringLiteral("正文"));
  page->ink().selectTool(ink::DrawingTool::pen);
  QWidget* overlay = page->inkOverlay();
  QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(120, 120));
  QTest::mouseMove(overlay, QPoint(160, 150));
  QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(200, 180));
  ASSERT_EQ(page->strokeCount(), 1);
  ASSERT_TRUE(page->hasUnsavedChanges()) << "a stroke is a change";

  page->clearAllStrokes();
  EXPECT_EQ(page->strokeCount(), 0);
  ASSERT_TRUE(windowCommands.run(QStringLiteral("undo")));
  EXPECT_EQ(page->strokeCount(), 1) << "the clearing was one step";
  ASSERT_TRUE(windowCommands.run(QStringLiteral("undo")));
  EXPECT_EQ(page->strokeCount(), 0) << "and the stroke one before it";
}

// The file module's commands run the page's file actions: the Markdown export writes the
// text's markup where the panel said, and 新建 puts a new, unsaved document in the page.
TEST_F(DocxPageModules, TheFileCommandsRunThePagesFileActions) {
  QTemporaryDir dir;
  auto page = open(QStringLiteral("抑制细胞壁合成"));
  select(*page, 0, 2);
  ASSERT_TRUE(windowCommands.run(QStringLiteral("docx_bold")));
  saveAnswer = dir.filePath(QStringLiteral("讲义.md"));
  ASSERT_TRUE(windowCommands.run(QStringLiteral("docx_export_md")));
  QFile written(saveAnswer);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(written.readAll()), QStringLiteral("**抑制**细胞壁合成"));
  EXPECT_TRUE(toasts.contains(QStringLiteral("已导出 Markdown 文件: ") + saveAnswer)) << toasts.join(u'|').toStdString();

  auto fresh = open(QStringLiteral("正文"));
  page.reset();
  ASSERT_TRUE(windowCommands.run(QStringLiteral("docx_new")));
  EXPECT_EQ(fresh->title(), QStringLiteral("新建Word笔记"));
  EXPECT_EQ(fresh->plainText(), QString());
  EXPECT_TRUE(fresh->hasUnsavedChanges()) << "the new document is stored by its first save";
  EXPECT_TRUE(toasts.contains(QStringLiteral("已创建新的 Word 笔记")));
}

}  // namespace
