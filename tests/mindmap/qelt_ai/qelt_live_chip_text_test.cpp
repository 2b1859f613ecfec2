// What the progress chip of a background run says in each of its states.
#include "mindmap/qelt_ai/qelt_live_chip_text.h"

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

using Badge = QeltLiveChipText::Badge;

TEST(QeltLiveChipText, EachStateHasItsTexts) {
  struct Case {
    const char* name;
    QeltLiveStatus status;
    QeltLiveChipText want;
  };
  // Shown behind one prefix while running and another when finished; the failed row passes it too,
  // but its expected subtitle leaves it out.
  const QString summary = QStringLiteral("关联 3、要点 1、推理 2");
  // The first two numbers of a status are the progress: {2, 7} ends the title with (2/7), while
  // {0, 0} without an error gives the preparing text. An error outranks both the counts and the
  // finished flag, and its own text, such as "timeout", is not shown. The last expected value is
  // true just in the rows where the run has ended.
  const Case cases[] = {
      {"preparing", {0, 0, false, std::nullopt, {}, QStringLiteral("x")},
       {Badge::spinner, QStringLiteral("智能学习准备中…"), QStringLiteral("正在分析导图上下文与知识要点"), false}},
      {"running, nothing added yet", {2, 7, false, std::nullopt, {}, {}},
       {Badge::spinner, QStringLiteral("智能学习正在深度构建知识网络 (2/7)"), QStringLiteral("知识正在实时补全中..."), false}},
      {"running with cards", {5, 7, false, std::nullopt, summary, {}},
       {Badge::spinner, QStringLiteral("智能学习正在深度构建知识网络 (5/7)"), QStringLiteral("已补入 ") + summary, false}},
      {"finished", {7, 7, true, std::nullopt, summary, {}},
       {Badge::sparkle, QStringLiteral("智能学习深度解析已完成"), QStringLiteral("已成功补齐：") + summary, true}},
      {"failed", {3, 7, true, QStringLiteral("timeout"), summary, {}},
       {Badge::error, QStringLiteral("智能学习生成失败"), QStringLiteral("导图本身不受影响，您可继续正常编辑"), true}},
      // An error counts as the end even when the run did not mark itself finished.
      {"failed before finishing", {0, 0, false, QStringLiteral("refused"), {}, {}},
       {Badge::error, QStringLiteral("智能学习生成失败"), QStringLiteral("导图本身不受影响，您可继续正常编辑"), true}},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since the checks below run on after a mismatch.
    SCOPED_TRACE(c.name);
    const QeltLiveChipText got = qeltLiveChipText(c.status);
    EXPECT_EQ(got.badge, c.want.badge);
    EXPECT_EQ(got.title, c.want.title);
    EXPECT_EQ(got.subtitle, c.want.subtitle);
    EXPECT_EQ(got.synced, c.want.synced);
  }
}

}  // namespace
}  // namespace hz::mindmap
