/*
 * Checks the pure rules that turn a link into an action, without a window or a service.
 * classifyDeepLink gives no value for a link it does not recognise, else a route with the action,
 * whether the home frame is needed, and the texts to log. The first test runs a table of links
 * through it; the second checks single predicates and the log texts.
 */
#include "shell/core/deep_link_rules.h"

#include <gtest/gtest.h>

using namespace hz::shell;

TEST(DeepLinkRules, ClassifiesEveryKindOfLink) {
  // An empty action means that no route is expected; needsHomeFrame is then not compared, so its
  // value in such rows has no effect.
  struct Case {
    const char* link;
    std::optional<DeepLinkAction> action;
    bool needsHomeFrame;
  };
  const Case cases[] = {
      {"qeltapp://notes/quick_record", DeepLinkAction::quickRecordNotes, true},
      {"qeltapp://notes/quick_record_today", DeepLinkAction::quickRecordNotes, true},
      {"qeltapp://notes", DeepLinkAction::handwrittenNotes, true},
      {"qeltapp://notes/other", DeepLinkAction::handwrittenNotes, true},
      {"qeltapp://event/notes", DeepLinkAction::handwrittenNotes, true},
      {"qeltapp://event/notes/2024", DeepLinkAction::handwrittenNotes, true},
      {"qeltapp://event/notebook", std::nullopt, true},
      {"qeltapp://handwritten_notes", DeepLinkAction::handwrittenNotes, true},
      {"qeltapp://automation/x", DeepLinkAction::automationRuns, false},
      {"qeltapp://automation", DeepLinkAction::automationRuns, false},
      {"qeltapp://review", DeepLinkAction::todayReview, true},
      {"qeltapp://today_review/anything", DeepLinkAction::todayReview, true},
      {"qeltapp://abg", DeepLinkAction::clinicalToolAbg, true},
      {"qeltapp://tool/abg", DeepLinkAction::clinicalToolAbg, true},
      {"qeltapp://flashcards", DeepLinkAction::flashcardHub, true},
      {"qeltapp://featured_notes", DeepLinkAction::featuredNotes, true},
      {"qeltapp://mistakes", DeepLinkAction::mistakeBook, true},
      {"qeltapp://tab/workbench/", DeepLinkAction::workbench, true},
      {"QELTAPP://TAB/Workbench", DeepLinkAction::workbench, true},
      {"qeltapp://tab/other", std::nullopt, true},
      // Any host whose path mentions the quick record opens it.
      {"qeltapp://tab/quick_record", DeepLinkAction::quickRecordNotes, true},
      {"qeltapp://nothing", std::nullopt, true},
      {"https://notes/quick_record", std::nullopt, true},
      {"qeltauth://login-callback?code=1", std::nullopt, true},
  };
  for (const Case& c : cases) {
    const auto route = classifyDeepLink(QUrl(QString::fromLatin1(c.link)));
    ASSERT_EQ(route.has_value(), c.action.has_value()) << c.link;
    if (!route) continue;
    EXPECT_EQ(route->action, *c.action) << c.link << " got " << deepLinkActionName(route->action).toStdString();
    EXPECT_EQ(route->needsHomeFrame, c.needsHomeFrame) << c.link;
  }
}

TEST(DeepLinkRules, RowTestsAndTheirLogLines) {
  EXPECT_EQ(matchWidgetShortcut(QUrl(QStringLiteral("qeltapp://flashcards"))), DeepLinkAction::flashcardHub);
  // A bare notes link does get a route, as the table above shows, but not from the widget shortcut
  // matcher.
  EXPECT_FALSE(matchWidgetShortcut(QUrl(QStringLiteral("qeltapp://notes"))));
  EXPECT_TRUE(isNotesEventLink(QUrl(QStringLiteral("qeltapp://notes/x"))));
  // Quick record shares the notes host, so this predicate has to turn it down; otherwise the link
  // would count as a handwritten-notes link too.
  EXPECT_FALSE(isNotesEventLink(QUrl(QStringLiteral("qeltapp://notes/quick_record"))));
  EXPECT_TRUE(isAutomationRunsLink(QUrl(QStringLiteral("qeltapp://automation/runs/1"))));
  EXPECT_FALSE(isAutomationRunsLink(QUrl(QStringLiteral("other://automation"))));
  EXPECT_TRUE(isTodayReviewLink(QUrl(QStringLiteral("qeltapp://today_review"))));

  const auto review = classifyDeepLink(QUrl(QStringLiteral("qeltapp://review")));
  EXPECT_EQ(review->hitLog, QStringLiteral("[DeepLinkService] ✅ 命中自动化今日复习深链接"));
  EXPECT_EQ(review->pendingLog, QStringLiteral("[DeepLinkService] ⏳ 主界面尚未挂载完成，已加入复习等待队列"));
  const auto notes = classifyDeepLink(QUrl(QStringLiteral("qeltapp://notes")));
  EXPECT_EQ(notes->pendingLog, QStringLiteral("[DeepLinkService] ⏳ 主界面尚未挂载完成，已加入就绪等待队列"));
  // A shortcut route comes without a hit text, unlike the review route above.
  EXPECT_TRUE(classifyDeepLink(QUrl(QStringLiteral("qeltapp://flashcards")))->hitLog.isEmpty());
}
