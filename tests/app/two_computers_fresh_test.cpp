// Notes changed on one computer as the other one shows them, each window composed as the
// application composes it: a note opened after the other computer saved it shows the newest
// version, an editor left open hears of a newer version, and the review tab's exam plans
// follow a pull.
#include "document/ui/docx_editor_page.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "library/ui/folder_detail_page.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/edit_samples.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/note_search_text.h"
#include "notes/core/storage_service.h"
#include "review/ui/review_tab_page.h"
#include "review/ui/week_calendar.h"
#include "seams/core/home_frame.h"
#include "shell/ui/home_page.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/widget_input.h"
#include "two_computers_windows.h"

#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace hz;
using test::awaitTask;
using test::waitUntil;

namespace {

using Computer = test::TwoComputersWindows::Computer;

QString mapWith(const QString& child) {
  return QStringLiteral(R"({"rootNode":{"id":"r","text":"心衰","children":[{"id":"c","text":"%1"}]},"title":"心衰"})").arg(child);
}
QString wordWith(const QString& title, const QString& text) {
  return QString::fromUtf8(
      document::DocxDocument(title, {document::DocxBlock(text, document::DocxBlockType::paragraph)}).toJsonText());
}

class FreshOnTwoComputers : public test::TwoComputersWindows {
 protected:
  static notes::StorageService& store(Computer& c) { return c.store(); }
  // Stores the document as the note's content on the computer and waits until it reached
  // the cloud.
  static void save(Computer& c, const QString& book, const QString& node, const QString& document) {
    c.saveDocument(book, node, document);
    ASSERT_TRUE(c.synced(book, node));
  }
  template <class Page>
  static Page* openFromFolder(Computer& c, const QString& book, const QString& node) {
    return c.openFromFolder<Page>(book, node);
  }
  static QStringList mapTopics(mindmap::RavelMindMapEditor& page) { return test::childTexts(page.document().rootNode); }
};

TEST_F(FreshOnTwoComputers, ANoteOpenedAfterTheOtherComputerSavedItShowsTheNewestVersion) {
  const QString book = QStringLiteral("内科学");
  save(*a, book, QStringLiteral("心衰"), mapWith(QStringLiteral("第一版")));
  save(*a, notes::kWordNotesBook, QStringLiteral("讲义"), wordWith(QStringLiteral("讲义"), QStringLiteral("第一版")));
  b->pull();
  // A saves again; B has not pulled since, and opens both notes a moment later.
  save(*a, book, QStringLiteral("心衰"), mapWith(QStringLiteral("第二版")));
  save(*a, notes::kWordNotesBook, QStringLiteral("讲义"), wordWith(QStringLiteral("讲义"), QStringLiteral("第二版")));

  auto* map = openFromFolder<mindmap::RavelMindMapEditor>(*b, book, QStringLiteral("心衰"));
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(waitUntil([&] { return mapTopics(*map) == QStringList{QStringLiteral("第二版")}; }, 10000))
      << mapTopics(*map).join(u',').toStdString();
  b->home()->tabNavigator(seams::tabs::kLearning)->pop();

  auto* word = openFromFolder<document::DocxEditorPage>(*b, notes::kWordNotesBook, QStringLiteral("讲义"));
  ASSERT_NE(word, nullptr);
  EXPECT_TRUE(waitUntil([&] { return word->plainText().contains(QStringLiteral("第二版")); }, 10000))
      << word->plainText().toStdString();
  EXPECT_TRUE(b->toasts.contains(QStringLiteral("已载入另一台设备上的最新版本"))) << b->toasts.join(u'|').toStdString();
  EXPECT_FALSE(word->hasUnsavedChanges());
}

TEST_F(FreshOnTwoComputers, AnOpenEditorHearsOfANewerVersionSavedOnTheOtherComputer) {
  save(*a, notes::kWordNotesBook, QStringLiteral("讲义"), wordWith(QStringLiteral("讲义"), QStringLiteral("第一版")));
  save(*a, notes::kWordNotesBook, QStringLiteral("笔记"), wordWith(QStringLiteral("笔记"), QStringLiteral("第一版")));
  b->pull();
  auto* word = openFromFolder<document::DocxEditorPage>(*b, notes::kWordNotesBook, QStringLiteral("讲义"));
  ASSERT_NE(word, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !word->isReadOnly(); }, 5000));
  ASSERT_TRUE(word->plainText().contains(QStringLiteral("第一版")));

  // Nothing changed here: B's next pull brings A's version into the open page.
  save(*a, notes::kWordNotesBook, QStringLiteral("讲义"), wordWith(QStringLiteral("讲义"), QStringLiteral("第二版")));
  b->pull();
  EXPECT_TRUE(waitUntil([&] { return word->plainText().contains(QStringLiteral("第二版")); }, 10000))
      << word->plainText().toStdString();

  // With typing of its own pending, B is told that both versions are kept.
  b->toasts.clear();
  word->editor()->moveCursor(QTextCursor::End);
  test::typeText(word->editor(), QStringLiteral("本机补充"));
  save(*a, notes::kWordNotesBook, QStringLiteral("讲义"), wordWith(QStringLiteral("讲义"), QStringLiteral("第三版")));
  b->pull();
  EXPECT_TRUE(waitUntil([&] {
    return b->toasts.contains(QStringLiteral("另一台设备更新了这份Word 笔记。你这边的改动会照常保存，那边的版本会另存一份，不会丢"));
  }, 10000)) << b->toasts.join(u'|').toStdString();
  EXPECT_TRUE(word->plainText().contains(QStringLiteral("本机补充")));
}

TEST_F(FreshOnTwoComputers, AnExamPlanMadeOnOneComputerReachesTheOtherComputersReviewTabWithAPull) {
  auto* review = qobject_cast<review::ReviewTabPage*>(b->showTab(seams::tabs::kReview));
  ASSERT_NE(review, nullptr);
  ASSERT_TRUE(waitUntil([&] { return review->isVisible(); }, 5000));
  const size_t before = review->schedules().size();

  base::Json plan{{"subject", "内科学"},  {"examDate", "2027-06-20"}, {"examStartTime", "9:00"},
                  {"examEndTime", "11:30"}, {"startDate", "2027-05-01"}, {"endDate", "2027-06-19"},
                  {"segment", "上午"}};
  awaitTask(store(*a).saveExamSchedule(plan));
  // Until the plan is in the cloud's copy of the account's plans.
  ASSERT_TRUE(waitUntil([&] {
    const auto r = awaitTask(a->e().get<notes::CloudStorageService>().loadContent(
        QStringLiteral("_settings"), QStringLiteral("_schedules"), QStringLiteral("_data")));
    const base::Json* holder = r ? &*r : nullptr;
    if (holder && holder->contains("content")) holder = &(*holder)["content"];
    return holder && holder->contains("schedules") && (*holder)["schedules"].size() == before + 1;
  }, 15000));

  b->pull();
  EXPECT_TRUE(waitUntil([&] { return review->schedules().size() == before + 1; }, 10000)) << review->schedules().size();
}

}  // namespace
