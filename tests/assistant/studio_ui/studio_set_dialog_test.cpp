// The studio's 闪卡 and 测验 dialog driven offscreen: its texts and defaults, the subject menu,
// the question count, and what confirming or cancelling answers.
#include "assistant/studio_ui/studio_set_dialog.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_text_field.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace hz::assistant {
namespace {

// Runs the dialog as a quiz and as flashcards over one offscreen host and checks the answer each
// run gives. A pass starts the dialog, keeps its pending answer in a Running, finds the visible
// widgets by object name, edits them, presses an action by its text and only then reads the
// result. Both kinds share the host within a test, so a pass ends by waiting until the dialog's
// actions are gone; otherwise the next pass could pick up the old widgets.
class StudioSetDialog : public ::testing::Test {
 protected:
  kit::test::Host host;

  // Polls until a visible widget of that name turns up, so a dialog still being opened is waited
  // for. With several visible matches the last one wins; null means the wait ran out.
  template <class W>
  W* shown(const QString& name) {
    W* found = nullptr;
    hz::test::waitUntil([&] {
      for (auto* w : host.findChildren<W*>(name))
        if (w->isVisible()) found = w;
      return found != nullptr;
    });
    return found;
  }
  // The default is the first of three subjects, so picking the third shows as a change.
  static StudioSetDialogRequest request(bool quiz) {
    StudioSetDialogRequest r;
    r.forQuiz = quiz;
    r.selectedTitles = {QStringLiteral("心衰.pdf"), QStringLiteral("房颤.docx")};
    r.subjects = {QStringLiteral("内科学"), QStringLiteral("外科学"), QStringLiteral("病理学")};
    r.defaultSubject = QStringLiteral("内科学");
    r.defaultSetTitle = QStringLiteral("心衰");
    return r;
  }
  void waitClosed() {
    // findChildren also returns hidden widgets, so hiding the dialog is not enough: its actions
    // must have left the host's tree.
    EXPECT_TRUE(hz::test::waitUntil([this] { return host.findChildren<kit::AppGlassDialogAction*>().isEmpty(); }));
  }
};

struct Texts {
  bool quiz;
  const char* title;
  const char* note;
  const char* subjectLabel;
  const char* setLabel;
  const char* setHint;
  const char* confirm;
};

TEST_F(StudioSetDialog, ShowsItsTextsAndDefaultsAndAnswersTheChosenSubjectTitleAndCount) {
  const Texts cases[] = {
      {false, "基于框选资料生成记忆闪卡", "已勾选 2 份资料，生成的闪卡将同步保存至【闪卡中心】与对应科目【导图卡库】",
       "保存至闪卡科目分类", "闪卡集 / 节点名称", "输入闪卡集名称", "生成并存至闪卡空间"},
      {true, "基于框选资料生成测验", "已勾选 2 份资料：心衰.pdf、房颤.docx", "保存至复习科目空间", "专项题集 / 节点名称",
       "输入题集名称", "生成并存至题目空间"},
  };
  for (const Texts& c : cases) {
    SCOPED_TRACE(c.quiz ? "quiz" : "flashcards");
    kit::test::Running<std::optional<StudioSetChoice>> running(showStudioSetDialog(&host, request(c.quiz)));
    auto* subject = shown<kit::AppGlassTextField>(QStringLiteral("studioSubjectField"));
    auto* set = shown<kit::AppGlassTextField>(QStringLiteral("studioSetTitleField"));
    ASSERT_TRUE(subject && set);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("studioSetDialogTitle"))->text(), QString::fromUtf8(c.title));
    // Only the end is compared; whatever the label puts before the note is left open.
    EXPECT_TRUE(shown<QLabel>(QStringLiteral("studioSetDialogNote"))->text().endsWith(QString::fromUtf8(c.note)));
    EXPECT_EQ(subject->labelText(), QString::fromUtf8(c.subjectLabel));
    EXPECT_EQ(subject->options().hintText, QStringLiteral("输入或从右侧选择科目"));
    EXPECT_EQ(set->labelText(), QString::fromUtf8(c.setLabel));
    EXPECT_EQ(set->options().hintText, QString::fromUtf8(c.setHint));
    EXPECT_EQ(subject->text(), QStringLiteral("内科学"));
    EXPECT_EQ(set->text(), QStringLiteral("心衰"));

    // The menu lists the subjects with the field's one current; choosing writes the field.
    auto* pick = shown<QToolButton>(QStringLiteral("studioSubjectMenu"));
    ASSERT_TRUE(pick && pick->menu());
    EXPECT_EQ(pick->text(), QStringLiteral("选择科目"));
    // The menu is never popped up here, so the signal it would send on opening is sent by hand.
    Q_EMIT pick->menu()->aboutToShow();
    const QList<QAction*> entries = pick->menu()->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0]->isChecked());
    EXPECT_FALSE(entries[2]->isChecked());
    entries[2]->trigger();
    EXPECT_EQ(subject->text(), QStringLiteral("病理学"));
    // Sent again so that the check mark follows the field's new text; the actions are then fetched
    // afresh, since `entries` holds the earlier ones.
    Q_EMIT pick->menu()->aboutToShow();
    EXPECT_TRUE(pick->menu()->actions()[2]->isChecked());
    EXPECT_FALSE(pick->menu()->actions()[0]->isChecked());

    // The spaces are deliberate: the answer must carry the title exactly as typed, untrimmed.
    set->setText(QStringLiteral("  房颤专项 "));
    // Flashcards offer no count to choose, yet their answer still carries 5.
    int expectedCount = 5;
    if (c.quiz) {
      for (int n : kStudioQuizCounts) {
        auto* b = shown<QPushButton>(QStringLiteral("studioCount%1").arg(n));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->text(), QStringLiteral("%1 题").arg(n));
        EXPECT_EQ(b->isChecked(), n == 5);
      }
      auto* fifteen = shown<QPushButton>(QStringLiteral("studioCount15"));
      QTest::mouseClick(fifteen, Qt::LeftButton);
      EXPECT_TRUE(fifteen->isChecked());
      // The counts exclude each other: choosing 15 releases 5.
      EXPECT_FALSE(shown<QPushButton>(QStringLiteral("studioCount5"))->isChecked());
      expectedCount = 15;
    } else {
      // Looked up directly, as shown() would wait its full time for a button that must not exist.
      EXPECT_TRUE(host.findChildren<QPushButton*>(QStringLiteral("studioCount5")).isEmpty());
    }
    ASSERT_TRUE(kit::test::pressAction(&host, QString::fromUtf8(c.confirm)));
    ASSERT_TRUE(running.wait(5000));
    ASSERT_TRUE(running.result().has_value());
    EXPECT_EQ(running.result()->subject, QStringLiteral("病理学"));
    EXPECT_EQ(running.result()->setTitle, QStringLiteral("  房颤专项 "));
    EXPECT_EQ(running.result()->count, expectedCount);
    waitClosed();
  }
}

TEST_F(StudioSetDialog, CancelAnswersNothing) {
  for (bool quiz : {false, true}) {
    kit::test::Running<std::optional<StudioSetChoice>> running(showStudioSetDialog(&host, request(quiz)));
    auto* set = shown<kit::AppGlassTextField>(QStringLiteral("studioSetTitleField"));
    ASSERT_TRUE(set);
    // The edit makes sure that cancelling drops changed input too.
    set->setText(QStringLiteral("改过的名字"));
    ASSERT_TRUE(kit::test::pressAction(&host, QStringLiteral("取消")));
    ASSERT_TRUE(running.wait(5000));
    EXPECT_FALSE(running.result().has_value());
    waitClosed();
  }
}

}  // namespace
}  // namespace hz::assistant
