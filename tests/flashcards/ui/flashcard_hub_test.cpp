// The flashcard hub as a real page over a store: its figures and document list, the daily
// limit, the review starts it asks for, and enrolling, deleting and renaming documents.
#include "flashcards/ui/flashcard_hub.h"

#include "flashcards/ui/hub_world.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/widget_style.h"
#include "platform/preference_store.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"
#include "support/pixel_contrast.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

using namespace hz;
using namespace hz::flashcards;
using base::Json;
using test::awaitTask;
using test::HubWorld;

namespace {

// Every line with "==" becomes one card, so this text gives three and the next one two; the
// figures in the tests follow from these counts.
const QString kHeart = QStringLiteral("定义 == 心脏泵血不足\n症状 == 呼吸困难\n治疗 == 利尿");
const QString kBone = QStringLiteral("分型 == 闭合与开放\n愈合 == 三期");

// Opens a hub page over a HubWorld and finds its cards, menus and chips by what the user sees. The
// world must outlive it, because the page's callbacks refer to it; the tests declare the world
// first for that reason.
struct Hub {
  explicit Hub(HubWorld& w, const QString& category = {}, bool withDirection = false) : world(w) {
    FlashcardHubPage::Deps d;
    d.cards = w.cards.get();
    d.createPage = [&w](const QString& name, const Json& args) { return w.createPage(name, args); };
    d.push = [&w](QWidget* p) { w.push(p); };
    d.toast = [&w](const QString& text, kit::ToastKind) { w.toast(text); };
    // Without this flag the page gets no askDirection callback at all. With it, the questions are
    // recorded and answered from the `direction` field.
    if (withDirection) {
      // The title is taken by value because this is a coroutine: the parameter then lives in its
      // frame, not in the caller. The answer is read when the question is asked, so a test can
      // change it between clicks.
      d.askDirection = [this](QWidget*, QString title) -> base::Task<std::optional<QString>> {
        askedTitles << title;
        co_return direction;
      };
    }
    page = new FlashcardHubPage(category, std::move(d), &w.host);
    page->setGeometry(w.host.rect());
    page->show();
    // The spy is attached after show(), so it relies on the first load finishing later, from the
    // event loop. A signal sent before this line would be missed and the wait would time out.
    QSignalSpy first(page, &FlashcardHubPage::loaded);
    // An EXPECT because gtest's ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(first.wait(5000));
  }
  // The page is a child of the world's host widget. Deleting it here, while the host still lives,
  // detaches it, so the host does not delete it a second time.
  ~Hub() { delete page; }

  // Returns the first card whose title matches exactly, or null. Tests use the null to check that
  // a document has left the list.
  QWidget* card(const QString& title) const {
    for (QWidget* c : page->docCards())
      if (c->findChild<QLabel*>(QStringLiteral("hubDocTitle"))->text() == title) return c;
    return nullptr;
  }
  // Keyed by title, so two documents with the same title would collapse into one entry; the tests
  // keep titles distinct.
  std::map<QString, QString> metaByTitle() const {
    std::map<QString, QString> out;
    for (QWidget* c : page->docCards())
      out[c->findChild<QLabel*>(QStringLiteral("hubDocTitle"))->text()] = c->findChild<QLabel*>(QStringLiteral("hubDocMeta"))->text();
    return out;
  }
  // Entries are found by their data value, not their text, because the text of "toggle_review"
  // changes with the document's state. The result is null when the card or the entry does not
  // exist.
  QAction* menuEntry(const QString& title, const char* value) const {
    QWidget* c = card(title);
    if (!c) return nullptr;
    for (QAction* a : c->findChild<QToolButton*>(QStringLiteral("hubDocMenu"))->menu()->actions())
      if (a->data().toString() == QLatin1String(value)) return a;
    return nullptr;
  }
  QStringList chipTexts() const {
    QStringList out;
    for (QPushButton* b : page->categoryChips()) out << b->text();
    return out;
  }
  // Empty when no chip is checked.
  QString selectedChip() const {
    for (QPushButton* b : page->categoryChips())
      if (b->isChecked()) return b->text();
    return {};
  }
  // Clicks and waits for the reload it starts.
  void clickAndReload(QAbstractButton* b) {
    // The spy has to exist before the click, since the reload may finish inside it. For the same
    // reason the count is looked at before waiting: wait() would miss a signal that has already
    // come.
    QSignalSpy reloaded(page, &FlashcardHubPage::loaded);
    b->click();
    // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
    // line.
    ASSERT_TRUE(reloaded.count() > 0 || reloaded.wait(3000));
  }

  HubWorld& world;
  FlashcardHubPage* page = nullptr;
  // An empty value plays the user dismissing the question.
  std::optional<QString> direction;
  QStringList askedTitles;
};

// Month and day come without leading zeros, so 5 March reads "3月5日". The day is the local one, as
// the card shows it.
QString dayOf(const FlashcardDoc& d) {
  const QDate day = d.updatedAt.localDate();
  return QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
}

}  // namespace

TEST(FlashcardHub, FiguresDocumentsAndCategoriesComeFromTheStore) {
  HubWorld w;
  const FlashcardDoc heart = w.saveDoc(QStringLiteral("d1"), QStringLiteral("心衰"), QStringLiteral("内科"), kHeart);
  const FlashcardDoc bone = w.saveDoc(QStringLiteral("d2"), QStringLiteral("骨折"), QStringLiteral("外科"), kBone);
  const FlashcardDoc blank = w.saveDoc(QStringLiteral("d3"), QStringLiteral("空笔记"), QStringLiteral("内科"), QStringLiteral("只是一段文字"));
  // A new document's cards join the plan; this one is taken out again.
  ASSERT_EQ(w.cards->setInReview(false, QStringLiteral("d2")), 2);
  // What remains are the three cards of "d1"; "d3" has no line that makes a card.
  ASSERT_EQ(w.cards->db().getInReviewCardsCount(), 3);
  // One card rated today: it leaves today's queue and counts as reviewed.
  w.cards->rateCard(w.cards->db().getCardsByDocId(QStringLiteral("d1")).at(0), review::ReviewGrade::good);

  Hub hub(w);
  FlashcardHubPage* page = hub.page;
  EXPECT_EQ(page->title(), QStringLiteral("闪卡中心"));
  EXPECT_EQ(page->reportModuleName(), QStringLiteral("专业英语闪卡中心"));
  // Three cards are in the plan and one of them was rated today, so two are left in the queue. The
  // rated card still counts in the in-review figure below.
  EXPECT_EQ(page->queueFigure()->text(), QStringLiteral("2"));
  EXPECT_EQ(page->reviewedFigure()->text(), QStringLiteral("1/20"));
  EXPECT_EQ(page->inReviewFigure()->text(), QStringLiteral("3"));
  EXPECT_EQ(page->limitLabel()->text(), QStringLiteral("每日 20 张"));
  EXPECT_EQ(page->mainButton()->text(), QStringLiteral("▶ 开始今日复习 (2)"));

  // "全部" first, then the store's categories in its order.
  const QStringList chips = hub.chipTexts();
  // "未分类" gets a chip although none of the three documents is filed under it.
  EXPECT_EQ(chips, (QStringList{QStringLiteral("全部"), QStringLiteral("内科"), QStringLiteral("外科"), QStringLiteral("未分类")}));
  EXPECT_EQ(hub.selectedChip(), QStringLiteral("全部"));

  // The document without cards does not carry the "not in review" note; that is shown for "骨折",
  // which has cards that were taken out.
  const std::map<QString, QString> meta{{QStringLiteral("心衰"), QStringLiteral("3 张闪卡 · ") + dayOf(heart)},
                                        {QStringLiteral("骨折"), QStringLiteral("2 张闪卡 · 未加入复习 · ") + dayOf(bone)},
                                        {QStringLiteral("空笔记"), QStringLiteral("0 张闪卡 · ") + dayOf(blank)}};
  EXPECT_EQ(hub.metaByTitle(), meta);
  EXPECT_EQ(hub.menuEntry(QStringLiteral("心衰"), "toggle_review")->text(), QStringLiteral("移出复习库"));
  EXPECT_EQ(hub.menuEntry(QStringLiteral("骨折"), "toggle_review")->text(), QStringLiteral("加入复习库"));
  EXPECT_TRUE(page->floatingButton()->isVisible());
  EXPECT_FALSE(page->placeholder()->isVisible());

  // Tiles per row follow the window's width.
  for (const auto& [width, columns] : {std::pair{1000, 3}, std::pair{700, 2}, std::pair{500, 1}}) {
    w.host.resize(width, 800);
    // The page is not in a layout of the host, so it has to be given the new size by hand.
    page->setGeometry(w.host.rect());
    QApplication::processEvents();
    EXPECT_EQ(page->gridColumns(), columns) << width;
  }

  // A chip filters the list; pressing the selected chip again keeps it.
  QPushButton* surgery = page->categoryChips().at(static_cast<int>(chips.indexOf(QStringLiteral("外科"))));
  hub.clickAndReload(surgery);
  EXPECT_EQ(hub.selectedChip(), QStringLiteral("外科"));
  EXPECT_EQ(hub.metaByTitle().size(), 1u);
  EXPECT_TRUE(hub.card(QStringLiteral("骨折")));
  // The buttons are fetched anew, as the reload may have replaced the one held in `surgery`.
  page->categoryChips().at(static_cast<int>(chips.indexOf(QStringLiteral("外科"))))->click();
  EXPECT_EQ(hub.selectedChip(), QStringLiteral("外科"));
  EXPECT_EQ(page->selectedCategory(), QStringLiteral("外科"));
}

TEST(FlashcardHub, TheDailyLimitIsStoredAndCapsTodaysQueue) {
  HubWorld w;
  QString words;
  // Both places marked %1 get the same number, as in "词0 == 义0", which makes twelve distinct
  // cards.
  for (int i = 0; i < 12; ++i) words += QStringLiteral("词%1 == 义%1\n").arg(i);
  w.saveDoc(QStringLiteral("w"), QStringLiteral("词汇"), QStringLiteral("英语"), words);
  w.cards->setInReview(true, QStringLiteral("w"));
  Hub hub(w);
  FlashcardHubPage* page = hub.page;

  // What one menu choice should lead to: the stored preference, the label, and the three figures
  // that depend on the limit.
  struct Case {
    int choice;  // index in the menu
    qint64 stored;
    const char* label;
    const char* queue;
    const char* reviewed;
    const char* button;
  };
  // With twelve cards due, a limit of 10 cuts the queue to ten, while 20 and 200 leave all twelve.
  // Zero means no limit, and the reviewed figure then drops its "/limit" part.
  const Case cases[] = {
      {0, 10, "每日 10 张", "10", "0/10", "▶ 开始今日复习 (10)"},
      {6, 0, "每日 不限", "12", "0", "▶ 开始今日复习 (12)"},
      {5, 200, "每日 200 张", "12", "0/200", "▶ 开始今日复习 (12)"},
      {1, 20, "每日 20 张", "12", "0/20", "▶ 开始今日复习 (12)"},
  };
  for (const Case& c : cases) {
    kit::GlassMenuRoute* menu = page->limitMenu()->openMenu();
    ASSERT_TRUE(kit::test::routeOpen(menu));
    // Attached before the choice is made, because the reload may be over by the time choose()
    // returns.
    QSignalSpy reloaded(page, &FlashcardHubPage::loaded);
    menu->choose(c.choice);
    ASSERT_TRUE(reloaded.count() > 0 || reloaded.wait(3000)) << c.label;
    EXPECT_EQ(w.fx.prefs().getInt(QStringLiteral("flashcard_daily_review_limit")), c.stored) << c.label;
    EXPECT_EQ(page->limitLabel()->text(), QString::fromUtf8(c.label));
    EXPECT_EQ(page->limitMenu()->value().toInt(), c.stored);
    EXPECT_EQ(page->queueFigure()->text(), QString::fromUtf8(c.queue)) << c.label;
    EXPECT_EQ(page->reviewedFigure()->text(), QString::fromUtf8(c.reviewed)) << c.label;
    EXPECT_EQ(page->mainButton()->text(), QString::fromUtf8(c.button)) << c.label;
    // The menu has to be gone before the next round opens it again; otherwise topRoute() could
    // still find the old one.
    ASSERT_TRUE(test::waitUntil([&] { return kit::GlassRoute::topRoute(&w.host) == nullptr; }, 3000));
  }
  // With 12 reviewed today and a limit of 30 the figure shows both.
  for (const RecallItem& card : w.cards->db().getCardsByDocId(QStringLiteral("w"))) w.cards->rateCard(card, review::ReviewGrade::good);
  // The ratings went straight to the service, behind the page's back. Setting the limit must bring
  // the figures up to date at once, as they are read without a wait.
  page->setDailyLimit(30);
  EXPECT_EQ(page->reviewedFigure()->text(), QStringLiteral("12/30"));
  // All twelve cards have been rated, so none is due, although the limit would allow 18 more.
  EXPECT_EQ(page->queueFigure()->text(), QStringLiteral("0"));
}

TEST(FlashcardHub, ReviewStartsAskForTheRightPage) {
  HubWorld w;
  Hub hub(w, {}, true);
  FlashcardHubPage* page = hub.page;
  const QString reviewPage = seams::pages::kFlashcardReview;

  // Nothing stored, then nothing in the plan: a toast each, no page.
  EXPECT_EQ(page->mainButton()->text(), QStringLiteral("▶ 还没有卡加入复习库"));
  EXPECT_TRUE(page->placeholder()->isVisible());
  EXPECT_FALSE(page->floatingButton()->isVisible());
  page->mainButton()->click();
  w.saveDoc(QStringLiteral("d1"), QStringLiteral("心衰"), QStringLiteral("内科"), kHeart);
  // The text has no card separator, so this document exists but has no cards; its menu entries
  // lead to the last two toasts.
  w.saveDoc(QStringLiteral("d0"), QStringLiteral("空"), QStringLiteral("内科"), QStringLiteral("无卡"));
  w.cards->setInReview(false, QStringLiteral("d1"));
  // The store was changed outside the page, which has to load again before its button and menus
  // reflect that.
  page->loadData();
  page->mainButton()->click();
  hub.menuEntry(QStringLiteral("空"), "review")->trigger();
  hub.menuEntry(QStringLiteral("空"), "toggle_review")->trigger();
  // One toast per action, in the order of the clicks: the empty store, a store with cards but none
  // in the plan, then review and enrolment of the document without cards.
  EXPECT_EQ(w.toasts, (QStringList{QStringLiteral("当前记忆库中暂无闪卡，先创建一篇闪卡笔记吧！"),
                                   QStringLiteral("复习库里还没有卡片，在笔记右上角菜单或导图卡库里点「加入复习库」"),
                                   QStringLiteral("该笔记中尚未录入闪卡，点击进入编辑添加 == 或 {{挖空}} 即可！"),
                                   QStringLiteral("该笔记中尚未录入闪卡")}));
  EXPECT_TRUE(w.opened.empty());

  // A document's review, then the global one; no two-way document: no direction asked.
  w.cards->setInReview(true, QStringLiteral("d1"));
  page->loadData();
  hub.card(QStringLiteral("心衰"))->findChild<QPushButton*>(QStringLiteral("hubDocRecite"))->click();
  page->mainButton()->click();
  ASSERT_EQ(w.opened.size(), 2u);
  EXPECT_EQ(w.opened[0].name, reviewPage);
  // The start names the document's category as the book and its title as both chapter and node.
  // The global start below carries neither, and without a question there is no direction key at
  // all.
  EXPECT_EQ(w.opened[0].args, Json::parse(R"({"bookTitle":"内科","chapterTitle":"心衰","nodeTitle":"心衰","docId":"d1","reviewAhead":false})"));
  EXPECT_EQ(w.opened[1].args, Json::parse(R"({"reviewAhead":false})"));
  EXPECT_TRUE(hub.askedTitles.isEmpty());

  // Two-way cards: the direction is asked; dismissing it opens nothing.
  w.saveDoc(QStringLiteral("d2"), QStringLiteral("药理"), QStringLiteral("药学"), QStringLiteral("阿司匹林 <=> 抑制环氧化酶"));
  page->loadData();
  // With no answer set, the two following starts count as dismissed, and the number of opened
  // pages stays at two.
  hub.direction.reset();
  page->mainButton()->click();
  hub.menuEntry(QStringLiteral("药理"), "review")->trigger();
  EXPECT_EQ(w.opened.size(), 2u);
  hub.direction = QStringLiteral("reverse");
  page->mainButton()->click();
  hub.menuEntry(QStringLiteral("药理"), "review")->trigger();
  // Four questions for four starts: the dismissed ones asked as well, though they opened nothing.
  EXPECT_EQ(hub.askedTitles, (QStringList{QStringLiteral("全局记忆库复习考向"), QStringLiteral("「药理」复习方向"),
                                          QStringLiteral("全局记忆库复习考向"), QStringLiteral("「药理」复习方向")}));
  ASSERT_EQ(w.opened.size(), 4u);
  EXPECT_EQ(w.opened[2].args, Json::parse(R"({"direction":"reverse","reviewAhead":false})"));
  EXPECT_EQ(w.opened[3].args["direction"], "reverse");
  EXPECT_EQ(w.opened[3].args["docId"], "d2");

  // The filter decides: a category without two-way documents asks nothing.
  page->selectCategory(QStringLiteral("内科"));
  hub.askedTitles.clear();
  page->mainButton()->click();
  EXPECT_TRUE(hub.askedTitles.isEmpty());
  EXPECT_EQ(w.opened.back().args, Json::parse(R"({"reviewAhead":false})"));

  // Everything due rated: the review starts ahead of time.
  for (const RecallItem& c : w.cards->getTodayQueue()) w.cards->rateCard(c, review::ReviewGrade::easy);
  page->loadData();
  EXPECT_EQ(page->mainButton()->text(), QStringLiteral("▶ 今日已完成 · 提前复习"));
  page->mainButton()->click();
  EXPECT_EQ(w.opened.back().args, Json::parse(R"({"reviewAhead":true})"));

  // A closed page brings the store's changes in.
  const size_t before = page->docs().size();
  w.saveDoc(QStringLiteral("d3"), QStringLiteral("新笔记"), QStringLiteral("内科"), kBone);
  ASSERT_FALSE(w.pushed.isEmpty());
  // Has to be in place before the page below is deleted, since that deletion is what sets off the
  // reload.
  QSignalSpy reloaded(page, &FlashcardHubPage::loaded);
  // Deleting the pushed page stands in for the user closing it; the hub is told nothing else and
  // must notice by itself.
  delete w.pushed.back().data();
  ASSERT_TRUE(reloaded.wait(3000));
  EXPECT_EQ(page->docs().size(), before + 1);

  // Without the review page the user is told so.
  w.servePages = false;
  w.toasts.clear();
  page->mainButton()->click();
  EXPECT_EQ(w.toasts, QStringList{seams::notAvailableYet(QStringLiteral("闪卡复习"))});
}

TEST(FlashcardHub, EnrolDeleteAndRenameDocuments) {
  HubWorld w;
  w.saveDoc(QStringLiteral("d1"), QStringLiteral("心衰"), QStringLiteral("内科"), kHeart);
  w.saveDoc(QStringLiteral("d2"), QStringLiteral("骨折"), QStringLiteral("外科"), kBone);
  // Taken out of the plan first, so that the figures below count just what the menu enrols.
  for (const char* id : {"d1", "d2"}) w.cards->setInReview(false, QString::fromLatin1(id));
  Hub hub(w);
  FlashcardHubPage* page = hub.page;

  // Enrolling and leaving the plan; a card's progress stays.
  hub.menuEntry(QStringLiteral("骨折"), "toggle_review")->trigger();
  EXPECT_EQ(page->inReviewFigure()->text(), QStringLiteral("2"));
  EXPECT_EQ(hub.menuEntry(QStringLiteral("骨折"), "toggle_review")->text(), QStringLiteral("移出复习库"));
  // The card returned carries the new progress; its interval is kept to compare with after the
  // document has left the plan.
  const RecallItem rated = w.cards->rateCard(w.cards->db().getCardsByDocId(QStringLiteral("d2")).at(0), review::ReviewGrade::easy);
  hub.menuEntry(QStringLiteral("骨折"), "toggle_review")->trigger();
  EXPECT_EQ(page->inReviewFigure()->text(), QStringLiteral("0"));
  EXPECT_EQ(w.toasts, (QStringList{QStringLiteral("「骨折」已加入复习库"), QStringLiteral("「骨折」已移出复习库，复习进度会保留")}));
  // Read again from the database, because `rated` is a copy from before the removal and would not
  // show a change.
  const RecallItem kept = w.cards->db().getCardsByIds({rated.id}).at(0);
  EXPECT_FALSE(kept.inReview);
  EXPECT_EQ(kept.repetitions, 1);
  EXPECT_EQ(kept.interval, rated.interval);

  // Deleting asks first; cancelling keeps everything.
  ASSERT_TRUE(w.note(QStringLiteral("外科"), QStringLiteral("骨折")).is_object());
  hub.menuEntry(QStringLiteral("骨折"), "delete")->trigger();
  kit::GlassRoute* dialog = kit::GlassRoute::topRoute(&w.host);
  ASSERT_TRUE(kit::test::routeOpen(dialog));
  bool asked = false;
  // The question is looked for among all the dialog's labels, so the test does not depend on the
  // layout. The text must give the title and the number of cards that go with it, here 2.
  for (QLabel* l : dialog->findChildren<QLabel*>())
    asked |= l->text() == QStringLiteral("确定要删除笔记「骨折」及其关联的 2 张闪卡吗？此操作无法撤销。");
  EXPECT_TRUE(asked);
  ASSERT_TRUE(kit::test::pressAction(dialog, QStringLiteral("取消")));
  // The cancelled dialog must be gone first, or the next topRoute() could return it in place of
  // the new one.
  ASSERT_TRUE(test::waitUntil([&] { return kit::GlassRoute::topRoute(&w.host) == nullptr; }, 3000));
  EXPECT_TRUE(hub.card(QStringLiteral("骨折")));
  EXPECT_EQ(w.cards->db().getCardsByDocId(QStringLiteral("d2")).size(), 2u);

  // Confirmed: the document, its cards and its mirror note go.
  hub.menuEntry(QStringLiteral("骨折"), "delete")->trigger();
  dialog = kit::GlassRoute::topRoute(&w.host);
  ASSERT_TRUE(kit::test::routeOpen(dialog));
  ASSERT_TRUE(kit::test::pressAction(dialog, QStringLiteral("确认删除")));
  // The deletion goes on after the button press, so the test waits for the card to leave the list
  // before it looks at the store.
  ASSERT_TRUE(test::waitUntil([&] { return hub.card(QStringLiteral("骨折")) == nullptr; }, 5000));
  EXPECT_EQ(w.toasts.back(), QStringLiteral("已删除闪卡笔记"));
  EXPECT_FALSE(w.cards->db().getDocById(QStringLiteral("d2")));
  EXPECT_TRUE(w.cards->db().getCardsByDocId(QStringLiteral("d2")).empty());
  EXPECT_TRUE(w.note(QStringLiteral("外科"), QStringLiteral("骨折")).is_null());
  // The note is kept as a deleted record: the plain lookup above gives null, while the one with
  // the extra argument still finds it, flagged.
  EXPECT_TRUE(w.note(QStringLiteral("外科"), QStringLiteral("骨折"), true)["is_deleted"].get<bool>());
  EXPECT_TRUE(w.note(QStringLiteral("内科"), QStringLiteral("心衰")).is_object());

  // Opening a document hands it to the editor; a rename there shows once the editor closes,
  // and the mirror note moves with it.
  QTest::mouseClick(hub.card(QStringLiteral("心衰")), Qt::LeftButton, {}, QPoint(40, 100));
  ASSERT_EQ(w.opened.size(), 1u);
  EXPECT_EQ(w.opened[0].name, seams::pages::kFlashcardDocEditor);
  EXPECT_EQ(w.opened[0].args["doc"]["id"], "d1");
  // This is the category for new documents under the current filter, "全部". The document brings its
  // own category inside "doc", and the save below uses that one.
  EXPECT_EQ(w.opened[0].args["category"], "未分类");
  // Rebuilt from the arguments the hub passed on, just as an editor would get it, so a field lost
  // on the way would show up in the checks after the save.
  const FlashcardDoc doc = FlashcardDoc::fromJson(w.opened[0].args["doc"]);
  // The cards are parsed again with the new title although the text is unchanged, because the
  // parser takes the title as an input too.
  awaitTask(w.cards->saveDocument(doc.copyWith(QStringLiteral("慢性心衰"), doc.category),
                                  parseDocument(doc.content, doc.category, doc.id, QStringLiteral("慢性心衰"))));
  QSignalSpy reloaded(page, &FlashcardHubPage::loaded);
  delete w.pushed.back().data();
  ASSERT_TRUE(reloaded.wait(3000));
  EXPECT_TRUE(hub.card(QStringLiteral("慢性心衰")));
  EXPECT_FALSE(hub.card(QStringLiteral("心衰")));
  EXPECT_TRUE(w.note(QStringLiteral("内科"), QStringLiteral("慢性心衰")).is_object());
  // The note must not remain under the old title as well, or the one document would be listed
  // twice among the notes.
  EXPECT_TRUE(w.note(QStringLiteral("内科"), QStringLiteral("心衰")).is_null());

  // A new document takes the selected category, "未分类" under "全部".
  page->floatingButton()->click();
  page->selectCategory(QStringLiteral("内科"));
  page->floatingButton()->click();
  ASSERT_EQ(w.opened.size(), 3u);
  // Entry 0 is the editor opened for "心衰" above, so the two new documents are entries 1 and 2.
  EXPECT_EQ(w.opened[1].args, Json::parse(R"({"category":"未分类"})"));
  EXPECT_EQ(w.opened[2].args, Json::parse(R"({"category":"内科"})"));
}

TEST(FlashcardHub, OpenedOnACategory) {
  HubWorld w;
  {
    // The medical-English deck is made on first open and listed by the same load.
    Hub hub(w, QStringLiteral("医学专业英语"));
    // The category given on opening becomes part of the title; without one the title is plain
    // "闪卡中心".
    EXPECT_EQ(hub.page->title(), QStringLiteral("医学专业英语 · 闪卡管理"));
    EXPECT_EQ(hub.page->reportModuleName(), QStringLiteral("医学专业英语 · 医学专业英语"));
    ASSERT_EQ(hub.page->docs().size(), 1u);
    // The store was empty before, so the document and its three cards come from opening the hub on
    // this category.
    EXPECT_EQ(hub.page->docs()[0].cardCount, 3);
    EXPECT_EQ(hub.selectedChip(), QStringLiteral("医学专业英语"));
  }
  {
    // A category that no document carries stays as the last chip, selected.
    Hub hub(w, QStringLiteral("病理"));
    EXPECT_EQ(hub.chipTexts().back(), QStringLiteral("病理"));
    EXPECT_EQ(hub.selectedChip(), QStringLiteral("病理"));
    EXPECT_TRUE(hub.page->placeholder()->isVisible());
    EXPECT_FALSE(hub.page->floatingButton()->isVisible());
    // With the floating button hidden, the placeholder's own button is the way to create a
    // document, and it passes on the selected category.
    hub.page->findChild<QPushButton*>(QStringLiteral("hubPlaceholderCreate"))->click();
    EXPECT_EQ(w.opened.back().args, Json::parse(R"({"category":"病理"})"));
    // The report is not built yet: the user is told.
    hub.page->reportProblem();
    EXPECT_EQ(w.toasts.back(), seams::notAvailableYet(QStringLiteral("报告闪卡问题")));
  }
}

TEST(FlashcardHub, TheHubTakesADarkThemeWhileItIsShown) {
  HubWorld w;
  w.saveDoc(QStringLiteral("d1"), QStringLiteral("心衰"), QStringLiteral("内科"), kHeart);
  Hub hub(w);
  // Screenshots are written just when this variable names a folder; the checks do not depend on
  // them.
  const QString shots = qEnvironmentVariable("HZ_SHOT_DIR");
  if (!shots.isEmpty()) w.host.grab().save(shots + QStringLiteral("/flashcard_hub_light.png"));
  // Switched after the page is on screen, so widgets that took their colours once, when they were
  // built, would be caught out.
  w.host.setDark(true);
  auto* banner = hub.page->findChild<QFrame*>(QStringLiteral("hubBanner"));
  ASSERT_TRUE(banner);
  // Read after the switch, so this is the dark theme's card colour.
  const QColor card = kit::styleFor(&w.host).colors.card;
  // Sampled 24 pixels in from each side, which keeps the banner's edges out of the measurement.
  const QRect inside = hz::test::inWindow(banner, banner->rect().adjusted(24, 24, -24, -24));
  // Grabbed again on each try, since the new colours may take some time to reach the screen. A
  // tolerance of 6 lets small differences in the drawn colour pass.
  EXPECT_TRUE(hz::test::waitUntil([&] { return hz::test::nearColor(card, hz::test::background(w.host.grab().toImage(), inside).rgb(), 6); }))
      << "the banner shows " << qPrintable(hz::test::background(w.host.grab().toImage(), inside).name());
  // Taken once the banner has its new colour, so all labels are measured in the same settled
  // picture.
  const QImage shot = w.host.grab().toImage();
  if (!shots.isEmpty()) shot.save(shots + QStringLiteral("/flashcard_hub_dark.png"));
  for (QLabel* l : banner->findChildren<QLabel*>()) {
    // Hidden or blank labels draw no text, so there is no contrast to measure.
    if (!l->isVisible() || l->text().trimmed().isEmpty()) continue;
    EXPECT_GE(hz::test::textContrast(shot, hz::test::inWindow(l, l->rect())), 4.5) << qPrintable(l->text());
  }
}
