// What a student studies on two computers of one account, each window composed as the
// application composes it: a PDF's sticky notes uploaded on one computer stay in the cloud
// when the other one only views the PDF, and a question answered wrong on both computers is
// one row of the mistake book.
#include "engine/ui/navigator.h"
#include "library/ui/folder_detail_page.h"
#include "notes/core/storage_service.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_player_page.h"
#include "quiz/ui/quiz_sheet_page.h"
#include "document/ui/docx_editor_page.h"
#include "engine/ui/document_types.h"
#include "review/progress/study_activity_tracker.h"
#include "review/progress/study_archives_service.h"
#include "review/progress/study_celebration_queue.h"
#include "review/progress_ui/study_celebrations.h"
#include "review/ui/review_tab_page.h"
#include "review/ui/vok_review_page.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "engine/command_registry.h"
#include "support/widget_input.h"
#include "seams/core/home_frame.h"
#include "shell/ui/home_page.h"
#include "net/backend_client.h"
#include "pdf/core/annotation_service.h"
#include "pdf/core/pdf_reader_document.h"
#include "pdf/reader/pdf_reader_page.h"
#include "pdf/ui/pdf_ui.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "two_computers_windows.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include "kit/ui/onboarding_coach.h"

#include <gtest/gtest.h>

using namespace hz;
using test::awaitTask;
using test::waitUntil;

namespace {

using Computer = test::TwoComputersWindows::Computer;

class StudyOnTwoComputers : public test::TwoComputersWindows {
 protected:
  // A PDF of two pages (a teaching sample), as each computer keeps its own copy of it.
  static QString writePdf(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("心电图讲义.pdf"));
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
    QPainter p(&writer);
    p.drawText(QPointF(60, 80), QStringLiteral("教学样例 心电图讲义 第一页"));
    writer.newPage();
    p.drawText(QPointF(60, 80), QStringLiteral("教学样例 第二页"));
    return path;
  }
  static pdf::PdfReaderPage* openReader(Computer& c, const QString& key, const QString& file) {
    std::unique_ptr<QWidget> made = c.windowUi().createPage(
        pdf::kPdfReaderPage, base::Json{{"documentKey", base::toStd(key)}, {"title", "心电图讲义"}, {"pdfFilePath", base::toStd(file)}});
    auto* page = qobject_cast<pdf::PdfReaderPage*>(made.get());
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    c.root->navigator()->push(made.release());
    EXPECT_TRUE(waitUntil([&] { return page->isVisible() && !page->document().isLoading(); }, 10000));
    return page;
  }
  // The sticky-note lists the stand-in keeps for the account's document.
  QStringList cloudNotes(Computer& c, const QString& key) const {
    return storedColumn("SELECT annotations FROM pdf_annotations WHERE user_id = ? AND pdf_key = ?",
                        {c.e().get<net::BackendClient>().currentUserId(), key});
  }
  // Answers the first question of the note's question set wrong, as a student does: 学习 →
  // the folder → the set's sheet → its first question.
  static void answerFirstWrong(Computer& c, const QString& book, const QString& node) {
    quiz::QuizSheetPage* sheet = c.openFromFolder<quiz::QuizSheetPage>(book, node);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading() && !sheet->cells().isEmpty(); }, 10000));
    QTest::mouseClick(sheet->cells().first(), Qt::LeftButton);
    quiz::QuizPlayerPage* player = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      player = qobject_cast<quiz::QuizPlayerPage*>(c.topOfTab(seams::tabs::kLearning));
      if (!player) player = qobject_cast<quiz::QuizPlayerPage*>(c.topOfRoot());
      return player && player->recordsLoaded();
    }, 10000));
    QSignalSpy settled(player, &quiz::QuizPlayerPage::answerSettled);
    player->chooseOption(QStringLiteral("B"));
    ASSERT_TRUE(waitUntil([&] { return settled.count() > 0; }, 10000));
    engine::ui::Navigator::popIfTop(player);
  }
  // Lets the bank's pushes land, then merges the cloud's snapshot.
  static void settleBank(Computer& c) {
    auto& bank = c.e().get<quiz::QuizService>();
    ASSERT_TRUE(waitUntil([&] { return !bank.pushPending(); }, 10000));
    ASSERT_TRUE(awaitTask(bank.syncWithCloud()));
  }
  static bool uploadsSettled(Computer& c) {
    return waitUntil([&] { return c.e().get<pdf::AnnotationService>().pendingIndexing() == 0; }, 10000);
  }
};

TEST_F(StudyOnTwoComputers, ViewingAPdfOnTheOtherComputerLeavesTheStickyNotesInTheCloud) {
  QTemporaryDir filesA, filesB;
  const QString key = QStringLiteral("featured:ecg_intro");
  pdf::PdfReaderPage* reader = openReader(*a, key, writePdf(filesA));
  ASSERT_NE(reader, nullptr);
  pdf::PdfReaderDocument& doc = reader->document();
  doc.recordSnapshot();
  pdf::PdfStickyNote note;
  note.id = QStringLiteral("n1");
  note.pageNumber = 1;
  note.text = QStringLiteral("房颤：P 波消失");
  doc.edit().notes.push_back(note);
  doc.commit();
  ASSERT_TRUE(reader->commands().run(pdf::PdfReaderPage::commandBack()));
  ASSERT_TRUE(uploadsSettled(*a));
  ASSERT_TRUE(waitUntil([&] { return cloudNotes(*a, key).join(QString()).contains(note.text); }, 10000));

  // B opens the same document, looks, saves and leaves: nothing of it replaces A's notes.
  pdf::PdfReaderPage* viewer = openReader(*b, key, writePdf(filesB));
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->document().annotations().notes.empty());
  ASSERT_TRUE(viewer->commands().run(pdf::PdfReaderPage::commandSave()));
  ASSERT_TRUE(waitUntil([&] { return !viewer->document().isSaving(); }, 10000));
  ASSERT_TRUE(viewer->commands().run(pdf::PdfReaderPage::commandBack()));
  ASSERT_TRUE(uploadsSettled(*b));
  const QStringList kept = cloudNotes(*b, key);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(kept.first().contains(note.text)) << kept.first().toStdString();

  // A change on A goes up again; a deleted note goes up as the shorter list.
  reader = openReader(*a, key, filesA.filePath(QStringLiteral("心电图讲义.pdf")));
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(reader->document().annotations().notes.size(), 1u);
  reader->document().recordSnapshot();
  reader->document().edit().notes.clear();
  reader->document().commit();
  ASSERT_TRUE(reader->commands().run(pdf::PdfReaderPage::commandBack()));
  ASSERT_TRUE(uploadsSettled(*a));
  EXPECT_TRUE(waitUntil([&] { return cloudNotes(*a, key) == QStringList{QStringLiteral("[]")}; }, 10000))
      << cloudNotes(*a, key).join(u'|').toStdString();
}

// However the reader is left (its way back, a pop of its navigator, the switch to the
// single-page editor, the window closing), the sticky note typed in it reaches the cloud.
TEST_F(StudyOnTwoComputers, TheReadersNotesReachTheCloudOnEveryWayOut) {
  enum class Road { back, pop, toEditor, windowClose };
  QTemporaryDir files;
  const QString file = writePdf(files);
  int n = 0;
  for (Road road : {Road::back, Road::pop, Road::toEditor, Road::windowClose}) {
    SCOPED_TRACE(static_cast<int>(road));
    const QString key = QStringLiteral("featured:road_%1").arg(++n);
    std::unique_ptr<QWidget> made = a->windowUi().createPage(
        pdf::kPdfReaderPage, base::Json{{"documentKey", base::toStd(key)}, {"itemId", base::toStd(key)}, {"title", "心电图讲义"},
                                        {"pdfFilePath", base::toStd(file)}});
    QPointer<pdf::PdfReaderPage> reader = qobject_cast<pdf::PdfReaderPage*>(made.get());
    ASSERT_TRUE(reader);
    a->root->navigator()->push(made.release());
    ASSERT_TRUE(waitUntil([&] { return reader->isVisible() && !reader->document().isLoading(); }, 10000));
    pdf::PdfReaderDocument& doc = reader->document();
    doc.recordSnapshot();
    pdf::PdfStickyNote note;
    note.id = QStringLiteral("n%1").arg(n);
    note.pageNumber = 1;
    note.text = QStringLiteral("第 %1 条：房颤 P 波消失").arg(n);
    doc.edit().notes.push_back(note);
    doc.commit();
    switch (road) {
      case Road::back: ASSERT_TRUE(reader->commands().run(pdf::PdfReaderPage::commandBack())); break;
      case Road::pop: a->root->navigator()->pop(); break;
      case Road::toEditor: ASSERT_TRUE(reader->commands().run(pdf::PdfReaderPage::commandOpenEditor())); break;
      case Road::windowClose: a->root->close(); break;
    }
    ASSERT_TRUE(waitUntil([&] { return reader.isNull() || !reader->isVisible(); }, 10000));
    ASSERT_TRUE(uploadsSettled(*a));
    EXPECT_TRUE(waitUntil([&] { return cloudNotes(*a, key).join(QString()).contains(note.text); }, 10000))
        << cloudNotes(*a, key).join(u'|').toStdString();
    if (road == Road::toEditor) {
      ASSERT_TRUE(waitUntil([&] { return a->topOfRoot() && a->topOfRoot()->inherits("hz::pdf::PdfPageEditorPage"); }, 10000));
      a->root->navigator()->pop();
    }
  }
}

TEST_F(StudyOnTwoComputers, TheAssociationNotesOfAFoldersMapAreReviewedAndTheirProgressKept) {
  const QString book = QStringLiteral("内科学");
  const QString node = QStringLiteral("心力衰竭");
  // A map with one association note (「联」, as Alt+P adds it) and one summary note.
  a->saveDocument(book, node,
                  QStringLiteral(R"({"rootNode":{"id":"r","text":"心力衰竭","children":[{"id":"n1","text":"病因","qeltAnnotations":[)"
                                 R"({"id":"v1","type":"vok","content":"联想冠心病"},{"id":"t1","type":"tesk","content":"要点"}]}]}})"));
  ASSERT_TRUE(a->synced(book, node));
  // 学习 → the folder → the map → 进入闪卡复习.
  auto openReview = [&]() -> review::VokReviewPage* {
    auto* editor = a->openFromFolder<mindmap::RavelMindMapEditor>(book, node);
    EXPECT_NE(editor, nullptr);
    if (!editor) return nullptr;
    EXPECT_TRUE(editor->commandsModule().scope().run(QStringLiteral("open_flashcard_review")));
    review::VokReviewPage* page = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      for (QWidget* top : {a->topOfTab(seams::tabs::kLearning), a->topOfRoot()})
        if (auto* p = qobject_cast<review::VokReviewPage*>(top)) page = p;
      return page && !page->isLoading();
    }, 10000));
    return page;
  };
  review::VokReviewPage* page = openReview();
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(page->run().finished()) << "the map's association note is due";
  EXPECT_EQ(page->run().total(), 1);
  EXPECT_EQ((*page->run().current())["back"], "联想冠心病");
  EXPECT_EQ((*page->run().current())["front"], "【心力衰竭 › 病因】关联延展");
  // It lives in the map: deleted there, not here.
  EXPECT_FALSE(page->commands().isEnabled(review::VokReviewPage::commandDelete()));
  ASSERT_TRUE(page->commands().run(review::VokReviewPage::commandShowAnswer()));
  ASSERT_TRUE(page->commands().run(review::VokReviewPage::commandGrade(2)));
  EXPECT_TRUE(page->run().finished());
  ASSERT_TRUE(waitUntil([&] { return page->savesRunning() == 0; }, 10000));
  const auto stored = awaitTask(a->store().loadContent(book, QString(), node));
  ASSERT_TRUE(stored && (*stored)["vok"].is_string());
  const auto cards = base::parseJson(QByteArray::fromStdString((*stored)["vok"].get<std::string>()));
  ASSERT_TRUE(cards && cards->is_array() && cards->size() == 1u) << (*stored)["vok"].dump();
  EXPECT_EQ((*cards)[0]["id"], "v1");
  EXPECT_EQ((*cards)[0]["interval"], 1);
  EXPECT_TRUE((*stored)["ravel"].is_string() && (*stored)["ravel"].get<std::string>().find("联想冠心病") != std::string::npos)
      << "the map is kept";

  // Graded today, the card is due tomorrow: the next review of the folder has nothing left.
  engine::ui::Navigator::popIfTop(page);
  ASSERT_TRUE(a->synced(book, node));
  page = openReview();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->run().finished());
  // Closed as the student closes it: the window's teardown does not hide it under the maps.
  QPointer<review::VokReviewPage> closing(page);
  engine::ui::Navigator::popIfTop(page);
  EXPECT_TRUE(waitUntil([&] { return closing.isNull(); }, 5000));
}

TEST_F(StudyOnTwoComputers, AQuestionAnsweredWrongOnBothComputersIsOneMistake) {
  // A note's own question list, without ids (as a list typed or imported into a note is).
  notes::NoteContent set;
  set.kivrel = R"([{"question":"洋地黄中毒最常见的心律失常是","options":["A. 室性早搏","B. 房颤","C. 窦速"],"answer":"A"}])";
  awaitTask(a->e().get<notes::StorageService>().saveContent(QStringLiteral("内科学"), QString(), QStringLiteral("心衰题"), set));
  ASSERT_TRUE(a->synced(QStringLiteral("内科学"), QStringLiteral("心衰题")));
  b->pull();

  // Both computers answer it wrong before either heard of the other's answer.
  answerFirstWrong(*a, QStringLiteral("内科学"), QStringLiteral("心衰题"));
  answerFirstWrong(*b, QStringLiteral("内科学"), QStringLiteral("心衰题"));
  settleBank(*a);
  settleBank(*b);
  settleBank(*a);
  for (Computer* c : {a.get(), b.get()}) {
    EXPECT_EQ(c->e().get<quiz::QuizService>().db().getWrongQuestions().size(), 1u);
    auto* review = qobject_cast<review::ReviewTabPage*>(c->showTab(seams::tabs::kReview));
    ASSERT_NE(review, nullptr);
    awaitTask(review->loadQuizStats());
    EXPECT_EQ(review->mistakeCount(), 1) << "one question, one row of the mistake book";
  }
}

// The celebrations of study progress as the composed windows show them.
class CelebrationsOnTwoComputers : public StudyOnTwoComputers {
 protected:
  CelebrationsOnTwoComputers() { celebrations = true; }

  static review::StudyCelebrationQueue& queue(Computer& c) { return c.e().get<review::StudyCelebrationQueue>(); }
  static review::ui::CelebrationCard* shownCard(Computer& c) {
    for (auto* card : c.root->findChildren<review::ui::CelebrationCard*>())
      if (card->isVisible()) return card;
    return nullptr;
  }
  // Closes each overlay the computer shows or has waiting with its button, as the student
  // does: the titles in the order shown ("promotion:" and the league for a promotion).
  static QStringList closeWithButtons(Computer& c) {
    QStringList titles;
    for (int i = 0; i < 12; ++i) {
      review::ui::CelebrationCard* card = nullptr;
      review::ui::PromotionCard* promotion = nullptr;
      waitUntil([&] {
        card = shownCard(c);
        for (auto* p : c.root->findChildren<review::ui::PromotionCard*>())
          if (p->isVisible()) promotion = p;
        return card || promotion || (!queue(c).isShowing() && queue(c).pending().empty());
      }, 5000);
      if (promotion) {
        titles << QStringLiteral("promotion:") + promotion->toLeague();
        // Once the card has risen (its animation taken to the end, not waited for).
        promotion->setValue(1.0);
        QPointer<review::ui::PromotionCard> p(promotion);
        QTest::mouseClick(promotion, Qt::LeftButton, {}, promotion->buttonRect(promotion->size()).center().toPoint());
        if (!waitUntil([&] { return !p || !p->isVisible(); }, 5000)) break;
        continue;
      }
      if (!card) break;
      titles << card->spec().title;
      QPointer<review::ui::CelebrationCard> cc(card);
      QTest::mouseClick(card, Qt::LeftButton, {}, card->buttonRect().center().toPoint());
      if (!waitUntil([&] { return !cc || !cc->isVisible(); }, 5000)) break;
    }
    return titles;
  }
  // Closes every celebration the computer shows or has waiting, as the student does: the
  // titles, in the order shown. A tour on screen (the first start's) is closed too: the
  // celebrations wait for it.
  static QStringList dismissAll(Computer& c) {
    QStringList titles;
    for (;;) {
      review::ui::CelebrationCard* card = nullptr;
      kit::AppOnboardingManager& tours = kit::AppOnboardingManager::of(c.root.get());
      const std::function<bool()> settled = [&] {
        return (card = shownCard(c)) || tours.hasActiveOnboarding() || (!queue(c).isShowing() && queue(c).pending().empty());
      };
      if (!waitUntil(settled, 5000))
        break;
      if (!card && tours.hasActiveOnboarding()) {
        tours.dismissCurrentOnboarding();
        continue;
      }
      if (!card) break;
      titles << card->spec().title;
      QPointer<review::ui::CelebrationRoute> route;
      for (QObject* o = card; o && !route; o = o->parent()) route = qobject_cast<review::ui::CelebrationRoute*>(o);
      if (!route) break;
      route->close();
      waitUntil([&] { return !route || !card->isVisible(); }, 5000);
    }
    return titles;
  }
};

TEST_F(CelebrationsOnTwoComputers, ACelebrationWaitsUntilTheStudentStopsTyping) {
  // The day's first check-in, celebrated and closed.
  ASSERT_TRUE(waitUntil([&] { return shownCard(*a) != nullptr; }, 10000));
  dismissAll(*a);
  const auto* make = a->e().get<engine::ui::DocumentTypeRegistry>().newDocumentMaker(engine::ui::new_document_kinds::kWordNote);
  ASSERT_NE(make, nullptr);
  engine::ui::NewDocumentRequest r;
  r.title = QStringLiteral("随堂笔记");
  std::unique_ptr<QWidget> made = awaitTask((*make)(r));
  auto* page = qobject_cast<document::DocxEditorPage*>(made.get());
  ASSERT_NE(page, nullptr);
  a->home()->switchToTab(seams::tabs::kWorkspace);
  a->home()->tabNavigator(seams::tabs::kWorkspace)->push(made.release());
  ASSERT_TRUE(waitUntil([&] { return page->isVisible() && !page->isReadOnly(); }, 5000));
  QWidget* text = a->root->window()->focusWidget();
  ASSERT_EQ(text, page->editor());

  // The student types; an achievement comes in the middle of it and waits.
  test::typeText(text, QStringLiteral("心输出量"));
  queue(*a).enqueue({review::StudyEvent::achievementUnlocked(QStringLiteral("mindmaps_1"))});
  QCoreApplication::processEvents();
  EXPECT_EQ(shownCard(*a), nullptr) << "no overlay opens under the typing";
  test::typeText(text, QStringLiteral("等于每搏量乘心率"));
  EXPECT_TRUE(page->plainText().contains(QStringLiteral("心输出量等于每搏量乘心率"))) << page->plainText().toStdString();
  EXPECT_FALSE(queue(*a).pending().empty());

  // Once the keyboard leaves the text the celebration shows.
  page->titleField()->setFocus(Qt::OtherFocusReason);
  const QString title = review::ui::CelebrationSpec::of(review::StudyEvent::achievementUnlocked(QStringLiteral("mindmaps_1"))).title;
  EXPECT_EQ(dismissAll(*a), QStringList{title});
}

TEST_F(CelebrationsOnTwoComputers, AnAchievementIsCelebratedOnTheComputerThatReachedItFirstOnly) {
  // Each computer's first check-in of the day, celebrated and closed.
  for (Computer* c : {a.get(), b.get()}) {
    ASSERT_TRUE(waitUntil([&] { return shownCard(*c) != nullptr; }, 10000));
    dismissAll(*c);
  }
  // Maps of two subjects: the first tier of 博采众长.
  for (const char* book : {"内科学", "外科学"}) {
    notes::NoteContent map;
    map.ravel = R"({"rootNode":{"id":"r","text":"总论","children":[]}})";
    map.hasRavel = true;
    awaitTask(a->e().get<notes::StorageService>().saveContent(QString::fromUtf8(book), QString(), QStringLiteral("总论"), map));
  }
  ASSERT_TRUE(a->allSynced());
  auto& trackerA = a->e().get<review::StudyActivityTracker>();
  awaitTask(trackerA.refreshAssets());
  ASSERT_TRUE(waitUntil([&] { return trackerA.pendingWork() == 0; }, 15000));
  const QStringList onA = dismissAll(*a);
  const QString unlocked = review::ui::CelebrationSpec::of(review::StudyEvent::achievementUnlocked(QStringLiteral("subjects_1"))).title;
  EXPECT_TRUE(onA.contains(unlocked)) << onA.join(u'|').toStdString();

  // The other computer gets the same maps and counts them too: nothing to celebrate again.
  b->pull();
  auto& trackerB = b->e().get<review::StudyActivityTracker>();
  awaitTask(trackerB.refreshAssets());
  ASSERT_TRUE(waitUntil([&] { return trackerB.pendingWork() == 0; }, 15000));
  const QStringList onB = dismissAll(*b);
  EXPECT_FALSE(onB.contains(unlocked)) << onB.join(u'|').toStdString();
}

TEST_F(CelebrationsOnTwoComputers, APromotionReportedWhileOtherCelebrationsShowComesAfterThem) {
  // The day's first check-in is on screen when the study report answers with a promotion; a
  // goal reached comes after it. Each is closed with its button, the promotion too.
  ASSERT_TRUE(waitUntil([&] { return shownCard(*a) != nullptr; }, 10000));
  auto& tracker = a->e().get<review::StudyActivityTracker>();
  ASSERT_TRUE(waitUntil([&] { return !tracker.isReporting(); }, 15000));
  const auto scripted = server->post(
      QStringLiteral("/test/study_script"),
      base::dumpJson(base::Json{{"email", base::toStd(email)},
                                {"answer", {{"xp", 260}, {"league", "silver"}, {"new_promotions", {{{"id", "silver"}}}}}}}),
      {{"Content-Type", "application/json"}});
  ASSERT_EQ(scripted.status, 200);
  awaitTask(tracker.report());
  queue(*a).enqueue({review::StudyEvent::goalReached(30)});
  const QStringList titles = closeWithButtons(*a);
  // In the order they came: the promotion before the goal reached after it.
  const QString goal = review::ui::CelebrationSpec::of(review::StudyEvent::goalReached(30)).title;
  ASSERT_TRUE(titles.contains(QStringLiteral("promotion:silver"))) << titles.join(u'|').toStdString();
  EXPECT_LT(titles.indexOf(QStringLiteral("promotion:silver")), titles.indexOf(goal)) << titles.join(u'|').toStdString();
  EXPECT_TRUE(queue(*a).pending().empty());
}

TEST_F(CelebrationsOnTwoComputers, APromotionAnsweredToTheFirstReportOfTheDayIsShown) {
  ASSERT_TRUE(waitUntil([&] { return shownCard(*a) != nullptr; }, 10000));
  closeWithButtons(*a);
  // The next report of the account answers a promotion; the student starts the program again.
  const auto scripted = server->post(
      QStringLiteral("/test/study_script"),
      base::dumpJson(base::Json{{"email", base::toStd(email)},
                                {"answer", {{"xp", 260}, {"league", "silver"}, {"new_promotions", {{{"id", "silver"}}}}}}}),
      {{"Content-Type", "application/json"}});
  ASSERT_EQ(scripted.status, 200);
  restart(a, folderA);
  auto& tracker = a->e().get<review::StudyActivityTracker>();
  ASSERT_TRUE(waitUntil([&] { return tracker.serverReply().has_value() && !tracker.isReporting(); }, 20000));
  const QStringList titles = closeWithButtons(*a);
  EXPECT_TRUE(titles.contains(QStringLiteral("promotion:silver"))) << titles.join(u'|').toStdString();
}

}  // namespace

// A window closed while a review stands over the map it was opened from goes without a crash,
// and the map stays whole in the cloud.
TEST_F(StudyOnTwoComputers, AWindowClosedWithAReviewOverItsMapGoesQuietly) {
  const QString book = QStringLiteral("内科学");
  const QString node = QStringLiteral("心力衰竭");
  a->saveDocument(book, node,
                  QStringLiteral(R"({"rootNode":{"id":"r","text":"心力衰竭","children":[{"id":"n1","text":"病因","qeltAnnotations":[)"
                                 R"({"id":"v1","type":"vok","content":"联想冠心病"}]}]}})"));
  ASSERT_TRUE(a->synced(book, node));
  auto* editor = a->openFromFolder<mindmap::RavelMindMapEditor>(book, node);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->commandsModule().scope().run(QStringLiteral("open_flashcard_review")));
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget* top : {a->topOfTab(seams::tabs::kLearning), a->topOfRoot()})
      if (auto* p = qobject_cast<review::VokReviewPage*>(top)) return !p->isLoading();
    return false;
  }, 10000));
  a.reset();
  b->pull();
  const auto stored = awaitTask(b->store().loadContent(book, QString(), node));
  ASSERT_TRUE(stored && (*stored)["ravel"].is_string());
  EXPECT_NE((*stored)["ravel"].get<std::string>().find("联想冠心病"), std::string::npos);
}
