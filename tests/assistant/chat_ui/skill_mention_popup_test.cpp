// The "@" popup driven through a real input: typing opens and narrows it, the keys move and
// pick, a choice mounts the skill and takes the mention out of the text.
#include "assistant/chat_ui/skill_mention_popup.h"

#include "kit/kit_test_host.h"
#include "support/widget_input.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::assistant;

namespace {

// An input, its popup and the controller between them, with the skills held in plain fields. The
// controller comes last because its dependencies refer to those fields, and it reads them through
// callbacks, so a test may still change them.
struct MentionComposer {
  hz::kit::test::Host host;
  QPlainTextEdit* input = new QPlainTextEdit(&host);
  SkillMentionPopup* popup = new SkillMentionPopup(&host);
  // Only "exam" carries the extra word "Drill", so the query "dri" can match that skill alone.
  std::vector<AssistantSkill> enabled = {
      {"clinical", "病例推演", "逐步问诊", "", "", {}, std::nullopt},
      {"exam", "考官对练", "A2 题", "board exam", "", {"Drill"}, std::nullopt},
      {"notes", "笔记整理", "整理", "", "", {}, std::nullopt},
  };
  std::vector<AssistantSkill> official = {{"official", "官方技能", "", "", "", {}, std::nullopt}};
  std::optional<QString> active;
  std::vector<std::optional<QString>> selected;
  int managed = 0;
  SkillMentionController controller{input, popup, deps()};

  MentionComposer() {
    input->setGeometry(10, 400, 500, 80);
    popup->setGeometry(10, 60, 400, 320);
    input->setFocus();
  }
  SkillMentionController::Deps deps() {
    SkillMentionController::Deps d;
    d.enabledSkills = [this] { return enabled; };
    d.officialSkills = [this] { return official; };
    d.activeSkillId = [this] { return active; };
    // Keeps every call in order, including an empty one that clears the skill, and updates
    // `active` as a real owner would.
    d.selectSkill = [this](std::optional<QString> id) {
      selected.push_back(id);
      active = id;
    };
    d.openManagement = [this] { ++managed; };
    return d;
  }
  void type(const QString& text) { hz::test::typeText(input, text); }
  static void tap(QWidget* w) {
    QApplication::processEvents();  // lays the popup out
    hz::test::click(w);
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(input, k, m); }
  QStringList rowNames() const {
    QStringList out;
    for (int i = 0; i < popup->rowCount(); ++i) out << popup->row(i)->skill().name;
    return out;
  }
  // The first tinted row, or -1 if there is none.
  int tintedRow() const {
    for (int i = 0; i < popup->rowCount(); ++i)
      if (popup->row(i)->isTinted()) return i;
    return -1;
  }
};

}  // namespace

TEST(SkillMentionPopup, TypingOpensNarrowsAndCloses) {
  MentionComposer c;
  c.type("问 @");
  ASSERT_TRUE(c.popup->isVisible());
  EXPECT_EQ(c.rowNames(), QStringList({"病例推演", "考官对练", "笔记整理"}));
  EXPECT_EQ(c.popup->statusText(), "全部 (3)");
  c.type("DRI");
  // The query is put in lower case for matching, while the input keeps "DRI" as typed.
  EXPECT_EQ(c.controller.state().query, "dri");
  EXPECT_EQ(c.rowNames(), QStringList({"考官对练"}));
  EXPECT_EQ(c.popup->statusText(), "筛选: \"dri\" (1项)");
  c.type("x");
  // A query without matches leaves the popup open with an explanation instead of closing it.
  EXPECT_EQ(c.popup->rowCount(), 0);
  EXPECT_EQ(c.popup->emptyText(), "未找到与 \"drix\" 匹配的已启用 Skill");
  // The reset shows every skill again without touching the input.
  c.tap(c.popup->resetButton());
  EXPECT_EQ(c.popup->rowCount(), 3);
  EXPECT_EQ(c.input->toPlainText(), "问 @DRIx");
  // A space ends the mention, so the popup closes and the text stays as it is.
  c.type(" ");
  EXPECT_FALSE(c.popup->isVisible());
  EXPECT_EQ(c.input->toPlainText(), "问 @DRIx ");
  // An "@" right after a letter (an e-mail) never opens it.
  c.input->clear();
  c.type("mail a@b");
  EXPECT_FALSE(c.popup->isVisible());
}

// An empty enabled list falls back to the official skills, so a bare "@" still has something to
// offer.
TEST(SkillMentionPopup, WithNothingEnabledEveryOfficialSkillIsOffered) {
  MentionComposer c;
  c.enabled.clear();
  c.type("@");
  EXPECT_EQ(c.rowNames(), QStringList({"官方技能"}));
}

TEST(SkillMentionPopup, ArrowsStopAtTheEndsAndEnterPicksTheHighlightedSkill) {
  MentionComposer c;
  c.type("请解释 @");
  EXPECT_EQ(c.tintedRow(), 0);
  c.key(Qt::Key_Up);
  EXPECT_EQ(c.controller.state().index, 0);
  // Five presses over three rows end at index 2: the highlight stops there and does not wrap.
  for (int i = 0; i < 5; ++i) c.key(Qt::Key_Down);
  EXPECT_EQ(c.controller.state().index, 2);
  EXPECT_EQ(c.tintedRow(), 2);
  c.key(Qt::Key_Up);
  // Shift+Enter is left to the input.
  c.key(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(c.selected.empty());
  c.input->setPlainText("请解释 @考");
  // setPlainText leaves the caret at the start, before the "@". The mention is found only once the
  // caret stands behind it.
  QTextCursor end = c.input->textCursor();
  end.movePosition(QTextCursor::End);
  c.input->setTextCursor(end);
  c.key(Qt::Key_Return);
  ASSERT_EQ(c.selected.size(), 1u);
  EXPECT_EQ(c.selected[0], QStringLiteral("exam"));
  EXPECT_EQ(c.input->toPlainText(), "请解释 ");
  // The three characters and the space before the "@" remain, so the caret lands at 4, where the
  // "@" stood.
  EXPECT_EQ(c.input->textCursor().position(), 4);
  EXPECT_FALSE(c.popup->isVisible());
  EXPECT_EQ(c.controller.state(), SkillMentionState{});
}

TEST(SkillMentionPopup, ATappedRowKeepsTheTextAfterTheCaretAndTheMountedSkillIsTinted) {
  MentionComposer c;
  c.active = QStringLiteral("notes");
  c.input->setPlainText("前 @笔 后文");
  QTextCursor at = c.input->textCursor();
  // Position 4 is right after the query: "@" is at 2 and the query character at 3. The text from 4
  // on is not part of the mention.
  at.setPosition(4);
  c.input->setTextCursor(at);
  ASSERT_TRUE(c.popup->isVisible());
  ASSERT_EQ(c.rowNames(), QStringList({"笔记整理"}));
  EXPECT_TRUE(c.popup->row(0)->isTinted());
  c.tap(c.popup->row(0));
  EXPECT_EQ(c.selected.back(), QStringLiteral("notes"));
  // Positions 2 and 3 are removed. The spaces on both sides stay, which leaves two in a row and
  // the caret at 2.
  EXPECT_EQ(c.input->toPlainText(), "前  后文");
  EXPECT_EQ(c.input->textCursor().position(), 2);
}

TEST(SkillMentionPopup, EscapeManageAndBackspace) {
  MentionComposer c;
  c.type("@");
  c.key(Qt::Key_Escape);
  EXPECT_FALSE(c.popup->isVisible());
  EXPECT_EQ(c.input->toPlainText(), "@");
  // Escape hid the popup but kept the "@", so typing on in the same mention opens it again.
  c.type("a");
  ASSERT_TRUE(c.popup->isVisible());
  c.tap(c.popup->manageButton());
  EXPECT_EQ(c.managed, 1);
  EXPECT_FALSE(c.popup->isVisible());
  EXPECT_EQ(c.controller.state().start, 0);  // only the popup closed
  // Backspace deletes a character in a non-empty input, and clears the skill in an empty one.
  c.active = QStringLiteral("exam");
  // These two presses delete "a" and "@". Since the input still held text each time, the mounted
  // skill is not cleared.
  c.key(Qt::Key_Backspace);
  c.key(Qt::Key_Backspace);
  EXPECT_TRUE(c.input->toPlainText().isEmpty());
  EXPECT_TRUE(c.selected.empty());
  // Now the input is empty, so the same key reports an empty selection.
  c.key(Qt::Key_Backspace);
  ASSERT_EQ(c.selected.size(), 1u);
  EXPECT_EQ(c.selected[0], std::nullopt);
}

TEST(SkillMentionPopup, BackspaceIsLeftToAnInputOwnerThatClearsTheSkillItself) {
  hz::kit::test::Host host;
  auto* input = new QPlainTextEdit(&host);
  auto* popup = new SkillMentionPopup(&host);
  input->show();
  int cleared = 0;
  SkillMentionController::Deps d;
  // Counts only calls without an id, that is, requests to clear the skill.
  d.selectSkill = [&cleared](std::optional<QString> id) { cleared += id ? 0 : 1; };
  d.clearSkillOnBackspace = false;
  SkillMentionController controller(input, popup, d);
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  // False means the key was not consumed, so the input's owner still gets it even though the input
  // is empty.
  EXPECT_FALSE(controller.handleKey(backspace));
  EXPECT_EQ(cleared, 0);
}
