// The review drill-down driven as a user would: the subjects with their pins, renames and
// deletions, and one subject's notes with the review plan switch, pins, renames, deletions,
// the sort order and the way into a note and back.
#include "engine/command_registry.h"
#include "library/ui/review_subject_list_page.h"
#include "library/core/review_node_order.h"

#include "kit/kit_test_host.h"
#include "kit/ui/study_card_item.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

using namespace hz;
using namespace hz::library;
using hz::test::waitUntil;

namespace {

// The note store, the backend's folders and the card database as the pages see them.
struct World {
  // Both lists read this one map, so a change made through one page shows in the other after its
  // next load. The map orders names by code unit, which puts 内科学 before 外科学 while neither is
  // pinned.
  std::map<QString, std::vector<notes::NodeEntry>> books;  // subject → its notes
  QHash<QString, bool> pins;                               // pinned_folder_<name>
  std::map<QString, int> inReview;                         // note title → cards in the plan
  std::map<QString, int> cardsOf;                          // note title → its cards
  // Read only by renameFolder, which then refuses and changes nothing, and by deleteFolder, which
  // still erases the subject and passes this on as its answer.
  bool backendUp = true;
  // Tests take the load counts before an action and compare them afterwards, which tells a page
  // that reloaded from one that left its list alone.
  int subjectLoads = 0;
  int nodeLoads = 0;
  // One log for both pages, each entry led by its source: "ask", "confirm", "nodes" or "open". The
  // tests match whole entries, so the wording here is part of their expectations.
  QStringList calls;
  QStringList toasts;
  // Stays set until a test replaces it, so several renames in a row get the same answer. An
  // optional holding an empty string is an answer too, distinct from no value.
  std::optional<QString> typed;  // what the text dialog answers
  bool confirm = true;
  // A page deleted later leaves a null entry behind, so the size counts pushes and not the pages
  // still alive.
  QList<QPointer<QWidget>> pushed;
  QPointer<QWidget> made;  // the last page a list had made for it
  int pagesMade = 0;
  QString sortPref;
  // The widget handed over with a watcher is not kept and nothing removes the watcher, so
  // notesChanged() is to be called while the page that registered it is alive.
  std::vector<std::function<void()>> watchers;  // the pages told of notes changed elsewhere
  // Pages register their commands here, and the hooks below hold a pointer to this World, so a
  // test declares its World before its pages for it to be destroyed after them.
  engine::CommandRegistry commands;               // the window's
  void notesChanged() {
    for (auto& w : watchers) w();
  }

  // Used by both nodeDeps() and subjectDeps(), so toasts, dialogs and pushed pages of the two
  // lists land in the same records, in the order they happened.
  ReviewListHooks hooks() {
    ReviewListHooks h;
    // A coroutine lambda reaches its captured this through the closure object and not through the
    // coroutine frame, so the stored hook must outlive a task it started. The arguments are taken
    // by value so that they live in the frame.
    h.askText = [this](QWidget*, QString title, QString, QString, QString) -> base::Task<std::optional<QString>> {
      calls << QStringLiteral("ask ") + title;
      co_return typed;
    };
    // Logs the text and not the title, since the text names the subject about to be deleted and a
    // test checks it word for word.
    h.confirm = [this](QWidget*, QString title, QString text, QString) -> base::Task<bool> {
      calls << QStringLiteral("confirm ") + text;
      co_return confirm;
    };
    h.toast = [this](const QString& text, kit::ToastKind) { toasts << text; };
    // Only notes the pointer and takes no ownership: a test closes the page by deleting it, which
    // is how it plays the way back.
    h.push = [this](QWidget* page) { pushed << page; };
    return h;
  }

  ReviewNodeListPage::Deps nodeDeps() {
    ReviewNodeListPage::Deps d;
    d.commands = &commands;
    d.loadNodes = [this](QString subject, bool quiz) -> base::Task<std::vector<notes::NodeEntry>> {
      ++nodeLoads;
      calls << QStringLiteral("nodes %1 %2").arg(subject, quiz ? QStringLiteral("quiz") : QStringLiteral("cards"));
      // Indexing creates an empty entry for an unknown subject. That stays invisible to the
      // subject list, as loadSubjects skips subjects without notes.
      co_return books[subject];
    };
    // The counts are keyed by note title alone and the subject is ignored, so notes of the same
    // title in two subjects would share one count.
    d.inReviewCounts = [this](QString) -> base::Task<std::map<QString, int>> { co_return inReview; };
    d.setInReview = [this](QString, QString, QString title, bool add) -> base::Task<int> {
      // The title 坏 stands for a note whose store fails. It throws before the count is written, so
      // the plan is unchanged and the page has to turn the exception into a toast.
      if (title == QStringLiteral("坏")) throw std::runtime_error("database is locked");
      // The result is the number of cards added: 3 for a note with three cards, 0 for a note
      // without any. On an add, 0 is what leads the page to its "no cards" message; a removal
      // returns 0 as well.
      inReview[title] = add ? cardsOf[title] : 0;
      co_return add ? cardsOf[title] : 0;
    };
    // Changes the stored entry in place and leaves the order of the vector alone. Moving pinned
    // notes to the top is the page's work, done after it has loaded again.
    d.setPinned = [this](QString subject, QString, QString title, bool pinned) -> base::Task<bool> {
      for (auto& n : books[subject])
        if (n.name == title) {
          n.isPinned = pinned;
          co_return true;
        }
      co_return false;
    };
    d.rename = [this](QString subject, QString, QString newTitle, QString oldTitle) -> base::Task<notes::RenameContentResult> {
      // The reference is safe to hold across both loops because nothing suspends between them, so
      // no other task can change the map meanwhile.
      auto& list = books[subject];
      // The clash check runs over the whole list before anything is written, so a refused rename
      // leaves no trace. It includes the note itself: its own present name would count as a
      // conflict too.
      for (const auto& n : list)
        if (n.name == newTitle) co_return notes::RenameContentResult::conflict;
      for (auto& n : list)
        if (n.name == oldTitle) {
          n.name = newTitle;
          co_return notes::RenameContentResult::success;
        }
      co_return notes::RenameContentResult::notFound;
    };
    d.remove = [this](QString subject, QString, QString title) -> base::Task<bool> {
      // True only if something was removed. The match is by title alone, so two notes of one title
      // would go together.
      co_return std::erase_if(books[subject], [&](const notes::NodeEntry& n) { return n.name == title; }) > 0;
    };
    d.openDetail = [this](QString subject, QString chapter, QString title, bool quiz) -> base::Task<std::unique_ptr<QWidget>> {
      calls << QStringLiteral("open %1/%2/%3 %4").arg(subject, chapter, title, quiz ? QStringLiteral("quiz") : QStringLiteral("cards"));
      auto page = std::make_unique<QWidget>();
      // The QPointer watches the page while the unique_ptr carries the ownership to the caller, so
      // it turns null once whoever received the page deletes it.
      made = page.get();
      ++pagesMade;
      co_return page;
    };
    d.loadSortOrder = [this] { return sortPref; };
    d.saveSortOrder = [this](const QString& order) { sortPref = order; };
    // A fixed clock keeps the relative times in the subtitles stable: a note stamped 11:59:30Z is
    // 30 seconds old in each run.
    d.now = [] { return QDateTime::fromString(QStringLiteral("2026-03-13T12:00:00Z"), Qt::ISODate); };
    d.hooks = hooks();
    return d;
  }

  ReviewSubjectListPage::Deps subjectDeps() {
    ReviewSubjectListPage::Deps d;
    // The argument is ignored, so the list gets the same subjects whichever kind it was made for.
    d.loadSubjects = [this](bool) -> base::Task<std::vector<notes::FolderEntry>> {
      ++subjectLoads;
      std::vector<notes::FolderEntry> out;
      for (const auto& [name, nodes] : books)
        if (!nodes.empty()) out.push_back({name, pins.value(name)});
      out.push_back({QStringLiteral("   "), false});  // a blank name is never shown
      // The sort must be stable: subjects with the same pin state keep the map's order. With 外科学
      // pinned, 内科学, 外科学 and the blank one become 外科学, 内科学 and the blank one.
      std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.isPinned > b.isPinned; });
      co_return out;
    };
    d.renameFolder = [this](QString oldName, QString newName) -> base::Task<bool> {
      if (!backendUp) co_return false;
      // Moves the notes only and leaves the pins alone, so carrying a pin to the new name is up to
      // the page. Equal names would end in the erase below and lose the subject, which is why the
      // page must stop them before this call.
      books[newName] = books[oldName];
      books.erase(oldName);
      co_return true;
    };
    d.deleteFolder = [this](QString name) -> base::Task<bool> {
      // The notes go whatever backendUp says; the result tells only whether the backend agreed,
      // which picks the page's toast.
      books.erase(name);
      co_return backendUp;
    };
    d.watch = [this](QWidget*, std::function<void()> changed) { watchers.push_back(std::move(changed)); };
    d.commands = &commands;
    d.isPinned = [this](const QString& name) { return pins.value(name); };
    d.setPinned = [this](const QString& name, bool pinned) {
      // An unpinned subject has its key removed and not set to false, so a test can use contains()
      // to check that no stale pin is left under an old name.
      if (pinned) pins[name] = true;
      else pins.remove(name);
    };
    // The inner page gets its dependencies from the same World, so deleting a note in it empties
    // the subject that the outer list shows.
    d.nodesPage = [this](const QString& subject, const QString& kind) -> std::unique_ptr<QWidget> {
      auto page = std::make_unique<ReviewNodeListPage>(subject, kind, nodeDeps());
      made = page.get();
      ++pagesMade;
      return page;
    };
    d.hooks = hooks();
    return d;
  }
};

QStringList subjectNames(const ReviewSubjectListPage& page) {
  QStringList out;
  for (const auto& s : page.subjects()) out << s.name;
  return out;
}

// The search is recursive and does not look at visibility, so hidden cards are counted as well.
QStringList cardTitles(QWidget& page) {
  QStringList out;
  for (auto* card : page.findChildren<kit::StudyCardItem*>())
    out << card->accessibleName();
  return out;
}

// The chapter is the same for all notes, and it reappears in the "open" log entry. An empty time
// gives a note no time part in its subtitle.
notes::NodeEntry note(const char* name, const char* at = "", bool pinned = false) {
  return notes::NodeEntry{QString::fromUtf8(name), QStringLiteral("第一章"), pinned, QString::fromUtf8(at)};
}

// Pins move a subject up; a rename that the backend confirmed carries the pin to the new
// name, one it refused changes nothing; same, empty or blank names do nothing.
TEST(ReviewSubjectList, PinsAndRenamesOfTheSubjects) {
  World w;
  w.books[QStringLiteral("内科学")] = {note("心衰")};
  w.books[QStringLiteral("外科学")] = {note("阑尾炎")};
  ReviewSubjectListPage page(QStringLiteral("quiz"), w.subjectDeps());
  // The page starts its first load without being asked, so its subjects are read only after that
  // load has ended.
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  EXPECT_EQ(page.title(), QStringLiteral("习题复习"));
  EXPECT_EQ(subjectNames(page), (QStringList{"内科学", "外科学"}));

  // The second argument is the pin state before the toggle: false here, and the subject ends up
  // pinned.
  page.togglePin(QStringLiteral("外科学"), false);
  // Waits for the new order as well as the flag, so that a page still idle from before the reload
  // does not pass.
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && subjectNames(page).value(0) == QStringLiteral("外科学"); }));
  EXPECT_TRUE(w.pins.value(QStringLiteral("外科学")));

  // Both answers are engaged optionals, the unchanged name and an empty string. An unchanged load
  // count shows that the page stopped before renaming, since a successful rename loads the list
  // again.
  for (const QString& typed : {QStringLiteral("外科学"), QString()}) {
    w.typed = typed;
    const int loads = w.subjectLoads;
    hz::test::awaitTask(page.renameFolder(QStringLiteral("外科学")));
    EXPECT_EQ(w.subjectLoads, loads) << typed.toStdString();
  }

  w.backendUp = false;
  w.typed = QStringLiteral("普通外科学");
  hz::test::awaitTask(page.renameFolder(QStringLiteral("外科学")));
  // value() yields an empty string for an index out of range, so with no toast at all this fails
  // as a comparison and does not crash.
  EXPECT_EQ(w.toasts.value(w.toasts.size() - 1), QStringLiteral("重命名失败，请检查网络或重试"));
  EXPECT_FALSE(page.isLoading());
  EXPECT_TRUE(w.pins.value(QStringLiteral("外科学")));
  EXPECT_TRUE(w.books.count(QStringLiteral("外科学")));

  w.backendUp = true;
  // The dialog still answers 普通外科学 from above; only the backend's reply differs this time.
  hz::test::awaitTask(page.renameFolder(QStringLiteral("外科学")));
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  // The order proves that the pin moved along: without it 内科学 would sort before 普通外科学 by code
  // unit.
  EXPECT_EQ(subjectNames(page), (QStringList{"普通外科学", "内科学"}));
  EXPECT_TRUE(w.pins.value(QStringLiteral("普通外科学")));
  EXPECT_FALSE(w.pins.contains(QStringLiteral("外科学")));
}

// A subject's menu is built from the page's commands in the window's registry: each entry is
// a command of the page's scope with its label, and runs on the subject it was opened on.
TEST(ReviewSubjectList, TheSubjectMenuRunsThePagesCommands) {
  World w;
  w.books[QStringLiteral("内科学")] = {note("心衰")};
  w.books[QStringLiteral("外科学")] = {note("阑尾炎")};
  ReviewSubjectListPage page(QStringLiteral("quiz"), w.subjectDeps());
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  ASSERT_NE(page.commands(), nullptr);
  auto entries = [&page](QMenu* menu) {
    QStringList ids;
    for (QAction* a : menu->actions()) {
      ids << a->objectName();
      EXPECT_TRUE(page.commands()->owns(a->objectName())) << a->objectName().toStdString();
      EXPECT_EQ(a->text(), page.commands()->label(a->objectName()));
    }
    return ids;
  };
  // Index 1 is 外科学 while nothing is pinned. Taking the second subject shows that the entry acts on
  // the subject it was opened on and not simply on the first.
  QMenu* menu = page.subjectMenu(page.subjects()[1]);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(entries(menu), (QStringList{"review_subject_pin", "review_subject_rename", "review_subject_delete"}));
  menu->findChild<QAction*>(QStringLiteral("review_subject_pin"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && subjectNames(page).value(0) == QStringLiteral("外科学"); }));
  EXPECT_TRUE(w.pins.value(QStringLiteral("外科学")));
  // The menu is asked for again because its first entry depends on the pin state, and the subject
  // now stands at index 0 after the reload.
  menu = page.subjectMenu(page.subjects()[0]);
  EXPECT_EQ(entries(menu), (QStringList{"review_subject_unpin", "review_subject_rename", "review_subject_delete"}));
  w.confirm = true;
  menu->findChild<QAction*>(QStringLiteral("review_subject_delete"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && subjectNames(page) == QStringList{"内科学"}; }));
  EXPECT_FALSE(w.books.count(QStringLiteral("外科学")));
}

// A deletion goes locally whatever the backend says and says which happened; an empty list
// says so; coming back from a subject's notes loads the subjects again.
TEST(ReviewSubjectList, DeletionsAndTheWayBackFromASubject) {
  World w;
  w.books[QStringLiteral("内科学")] = {note("心衰")};
  w.books[QStringLiteral("外科学")] = {note("阑尾炎")};
  w.pins[QStringLiteral("内科学")] = true;
  ReviewSubjectListPage page(QStringLiteral("flashcard"), w.subjectDeps());
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  EXPECT_EQ(page.title(), QStringLiteral("导图卡库"));

  w.confirm = false;
  hz::test::awaitTask(page.deleteFolder(QStringLiteral("内科学")));
  EXPECT_TRUE(w.books.count(QStringLiteral("内科学")));
  EXPECT_TRUE(w.calls.contains(QStringLiteral("confirm 确定要删除 \"内科学\" 及其所有的复习卡片和测验记录吗？此操作不可撤销。")));

  w.confirm = true;
  w.backendUp = false;
  hz::test::awaitTask(page.deleteFolder(QStringLiteral("内科学")));
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  EXPECT_EQ(w.toasts.value(w.toasts.size() - 1), QStringLiteral("本地已删除，云端未完全响应"));
  EXPECT_EQ(subjectNames(page), QStringList{QStringLiteral("外科学")});
  // The store's deleteFolder does not touch the pins, so this checks that the page itself cleared
  // the pin of the deleted subject.
  EXPECT_FALSE(w.pins.contains(QStringLiteral("内科学")));

  // Into 外科学, whose last note goes there; on the way back it leaves the list.
  page.openSubject(QStringLiteral("外科学"));
  ASSERT_EQ(w.pushed.size(), 1);
  auto* nodes = qobject_cast<ReviewNodeListPage*>(w.pushed.front().data());
  ASSERT_TRUE(nodes);
  ASSERT_TRUE(waitUntil([&] { return !nodes->isLoading(); }));
  EXPECT_TRUE(w.calls.contains(QStringLiteral("nodes 外科学 cards")));
  hz::test::awaitTask(nodes->deleteNode(nodes->nodes().front()));
  // Deleting the pushed page is the way back: the subject list reacts to its end by loading again.
  // 外科学 then has an empty note list, so the store no longer reports it.
  delete nodes;
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.subjects().empty(); }));
  EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("reviewSubjectsStatus"))->text(), QStringLiteral("暂无复习内容"));

  w.backendUp = true;
  w.books[QStringLiteral("病理学")] = {note("炎症")};
  // The book was put into the store without notesChanged(), so the page has to be told to load
  // before it can know the new subject.
  hz::test::awaitTask(page.load());
  hz::test::awaitTask(page.deleteFolder(QStringLiteral("病理学")));
  EXPECT_TRUE(w.toasts.contains(QStringLiteral("已成功删除")));
}

// Notes stored elsewhere show while the list is shown, or once it is back on top.
TEST(ReviewSubjectList, NotesStoredElsewhereShowWhileShownOrOnceBackOnTop) {
  World w;
  w.books[QStringLiteral("内科学")] = {note("心衰")};
  ReviewSubjectListPage page(QStringLiteral("quiz"), w.subjectDeps());
  // The page must be visible here, since a change notice makes it load at once only while it is
  // shown.
  page.show();
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  w.books[QStringLiteral("外科学")] = {note("阑尾炎")};
  w.notesChanged();
  EXPECT_TRUE(waitUntil([&] { return !page.isLoading() && page.subjects().size() == 2; }));
  page.hide();
  w.books.erase(QStringLiteral("内科学"));
  w.notesChanged();
  // Gives a reload the chance to run, so that the unchanged count below means the page held back.
  // The store already has one subject while the list still shows two.
  QCoreApplication::processEvents();
  EXPECT_EQ(page.subjects().size(), 2u) << "a covered list waits";
  page.show();
  EXPECT_TRUE(waitUntil([&] { return !page.isLoading() && subjectNames(page) == QStringList{QStringLiteral("外科学")}; }));
}

// The review plan switch by what the note holds, with the subtitle and menu that follow it.
TEST(ReviewNodeList, TheReviewPlanSwitch) {
  World w;
  w.books[QStringLiteral("内科学")] = {note("心衰", "2026-03-13T11:59:30Z"), note("空"), note("坏")};
  w.cardsOf = {{QStringLiteral("心衰"), 3}, {QStringLiteral("空"), 0}, {QStringLiteral("坏"), 2}};
  // One of three cards is enough for the note to count as in the plan, so its menu offers removal
  // and its first toggle takes it out.
  w.inReview = {{QStringLiteral("心衰"), 1}};  // some of its cards only
  ReviewNodeListPage page(QStringLiteral("内科学"), QStringLiteral("flashcard"), w.nodeDeps());
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  // Looks the note up afresh and returns a copy, because a reload replaces the page's entries. An
  // unknown name gives an empty entry, whose subtitle and state would then fail the checks.
  auto find = [&](const char* name) {
    for (const auto& n : page.nodes())
      if (n.name == QString::fromUtf8(name)) return n;
    return notes::NodeEntry{};
  };
  // The note is 30 seconds older than the fixed clock, which reads as 刚刚, and the plan state is
  // joined on after the dot. 空 has neither a time nor cards in the plan, so its subtitle is empty.
  EXPECT_EQ(page.subtitleOf(find("心衰")), QStringLiteral("刚刚 · 已在复习库"));
  EXPECT_EQ(page.subtitleOf(find("空")), QString());
  EXPECT_EQ(page.menuOf(find("心衰")).front(), QStringLiteral("review_node_remove_review"));
  EXPECT_EQ(page.menuOf(find("空")).front(), QStringLiteral("review_node_add_review"));

  // The rows run in order on one page and build on each other: the first takes 心衰 from 1 card to
  // 0, the second finds it out of the plan and adds all 3. For 空 the add yields 0 cards, and for 坏
  // the store throws, so both stay outside.
  const struct {
    const char* node;
    QString toast;
    bool inReviewAfter;
  } cases[] = {
      {"心衰", QStringLiteral("已移出复习库，复习进度会保留"), false},
      {"心衰", QStringLiteral("已加入复习库（3 张）"), true},
      {"空", QStringLiteral("该内容暂无可复习的闪卡，请先在笔记或导图中添加卡片"), false},
      {"坏", QStringLiteral("操作失败，请重试"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    hz::test::awaitTask(page.toggleReview(find(c.node)));
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_EQ(w.toasts.value(w.toasts.size() - 1), c.toast);
    EXPECT_EQ(page.isInReview(find(c.node)), c.inReviewAfter);
  }
  // The cards show what the page knows.
  EXPECT_EQ(cardTitles(page).size(), 3);
}

// A note's "more" menu is built from the page's commands in the window's registry; an entry
// runs its command on the note it was opened on.
TEST(ReviewNodeList, TheMoreMenuRunsThePagesCommands) {
  World w;
  w.books[QStringLiteral("内科学")] = {note("心衰", "2026-03-13T11:59:30Z"), note("空")};
  w.cardsOf = {{QStringLiteral("心衰"), 3}, {QStringLiteral("空"), 0}};
  w.inReview = {{QStringLiteral("心衰"), 3}};
  ReviewNodeListPage page(QStringLiteral("内科学"), QStringLiteral("flashcard"), w.nodeDeps());
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  ASSERT_NE(page.commands(), nullptr);
  auto find = [&](const char* name) {
    for (const auto& n : page.nodes())
      if (n.name == QString::fromUtf8(name)) return n;
    return notes::NodeEntry{};
  };
  QMenu* menu = page.nodeMenu(find("心衰"));
  ASSERT_NE(menu, nullptr);
  QStringList ids;
  for (QAction* a : menu->actions()) {
    ids << a->objectName();
    EXPECT_TRUE(page.commands()->owns(a->objectName())) << a->objectName().toStdString();
    EXPECT_EQ(a->text(), page.commands()->label(a->objectName()));
    EXPECT_TRUE(a->isEnabled());
  }
  EXPECT_EQ(ids, (QStringList{"review_node_remove_review", "review_node_pin", "review_node_rename", "review_node_delete"}));
  EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("移出复习库"));
  // The first entry is the removal, as the list of ids above has established.
  menu->actions().front()->trigger();
  ASSERT_TRUE(waitUntil([&] { return !page.isInReview(find("心衰")); }));
  EXPECT_EQ(w.toasts.value(w.toasts.size() - 1), QStringLiteral("已移出复习库，复习进度会保留"));
  // The entries act on their own note, not on another one.
  EXPECT_FALSE(page.isInReview(find("空")));
  // The second note is used on purpose: its pin must not reach 心衰, whose menu was opened before.
  page.nodeMenu(find("空"))->findChild<QAction*>(QStringLiteral("review_node_pin"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && find("空").isPinned; }));
  EXPECT_FALSE(find("心衰").isPinned);
}

// Pins, renames (a clash says so and changes nothing), the sort order kept for every list,
// and opening a question sheet, after which the list loads again.
TEST(ReviewNodeList, PinsRenamesSortingAndOpening) {
  World w;
  // Has to be set before the page is made for it to find the preference when it first orders its
  // notes.
  w.sortPref = QStringLiteral("nameAsc");
  // Stored in neither name nor time order, so a page that did not sort would show b, a, c and fail
  // the first check.
  w.books[QStringLiteral("内科学")] = {note("b", "2026-03-01T00:00:00Z"), note("a", "2026-03-02T00:00:00Z"),
                                       note("c", "2026-02-01T00:00:00Z")};
  ReviewNodeListPage page(QStringLiteral("内科学"), QStringLiteral("quiz"), w.nodeDeps());
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  auto order = [&] {
    QStringList out;
    for (const auto& n : page.nodes()) out << n.name;
    return out;
  };
  EXPECT_EQ(order(), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(page.menuOf(page.nodes().front()).size(), 3);  // no review plan entry for questions

  // By name the last note is c. Pinned, it leads the list in each order tried below, and only a
  // and b still change places.
  hz::test::awaitTask(page.togglePin(page.nodes().back()));
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  EXPECT_EQ(order(), (QStringList{"c", "a", "b"}));
  // The highlight is waited for on its own, since the cards may be redrawn later than the data
  // they show.
  ASSERT_TRUE(waitUntil([&] {
    for (auto* card : page.findChildren<kit::StudyCardItem*>())
      if (card->accessibleName() == QLatin1String("c") && card->isHighlighted()) return true;
    return false;
  }));

  // Of the unpinned notes a is from 2 March and b from 1 March, so newest first gives a, b, the
  // same as by name. The ascending order below is the one that shows a change. Neither needs a
  // wait: sorting works on the notes already loaded.
  page.setSortOrder(kSortTimeDesc);
  EXPECT_EQ(order(), (QStringList{"c", "a", "b"}));
  page.setSortOrder(kSortTimeAsc);
  EXPECT_EQ(order(), (QStringList{"c", "b", "a"}));
  EXPECT_EQ(w.sortPref, kSortTimeAsc);

  w.typed = QStringLiteral("a");
  // Index 1 is b, and the name a is taken, so the store answers with a conflict and the order
  // stays as it was.
  hz::test::awaitTask(page.renameNode(page.nodes()[1]));
  EXPECT_EQ(w.toasts.value(w.toasts.size() - 1), QStringLiteral("已存在名为「a」的导图，请换一个名字"));
  EXPECT_EQ(order(), (QStringList{"c", "b", "a"}));
  w.typed = QStringLiteral("d");
  hz::test::awaitTask(page.renameNode(page.nodes()[1]));
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  EXPECT_EQ(w.toasts.value(w.toasts.size() - 1), QStringLiteral("重命名成功"));
  // The renamed note keeps its time of 1 March and so its second place. By name it would have come
  // after a.
  EXPECT_EQ(order(), (QStringList{"c", "d", "a"}));

  // Taken before the note is opened, so the count can show that a new load followed the closing of
  // the sheet.
  const int loads = w.nodeLoads;
  hz::test::awaitTask(page.open(page.nodes().back()));
  EXPECT_TRUE(w.calls.contains(QStringLiteral("open 内科学/第一章/a quiz")));
  ASSERT_EQ(w.pushed.size(), 1);
  delete w.pushed.front().data();
  EXPECT_TRUE(waitUntil([&] { return w.nodeLoads > loads && !page.isLoading(); }));
}

// A page a list had made goes when there is nowhere to push it (it stayed, unowned, before).
TEST(ReviewLists, APageMadeWithNowhereToPushItIsDeleted) {
  struct Case {
    const char* name;
    bool subjects;  // the subject list opening a subject, else the note list opening a note
  };
  for (const Case c : {Case{"a subject's notes", true}, Case{"a note", false}}) {
    SCOPED_TRACE(c.name);
    World w;
    w.books[QStringLiteral("内科学")] = {note("心衰")};
    if (c.subjects) {
      ReviewSubjectListPage::Deps d = w.subjectDeps();
      // Leaves the list without anywhere to put a page, while the rest of its dependencies work as
      // usual.
      d.hooks.push = nullptr;
      ReviewSubjectListPage page(QStringLiteral("flashcard"), std::move(d));
      ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
      page.openSubject(QStringLiteral("内科学"));
    } else {
      ReviewNodeListPage::Deps d = w.nodeDeps();
      d.hooks.push = nullptr;
      ReviewNodeListPage page(QStringLiteral("内科学"), QStringLiteral("flashcard"), std::move(d));
      ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
      hz::test::awaitTask(page.open(page.nodes().front()));
    }
    // Needed for the last check to mean anything: the pointer to the page is also null if no page
    // was ever made.
    EXPECT_EQ(w.pagesMade, 1) << "the page was made";
    EXPECT_TRUE(w.pushed.isEmpty());
    EXPECT_TRUE(w.made.isNull()) << "the page no one took is deleted";
  }
}

// The two lists as drawn, light and dark (kept where HZ_SHOTS_DIR says).
TEST(ReviewListsShots, LightAndDark) {
  const QString dir = qEnvironmentVariable("HZ_SHOTS_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "HZ_SHOTS_DIR not set";
  for (const bool dark : {false, true}) {
    World w;
    w.books[QStringLiteral("内科学")] = {note("心力衰竭", "2026-03-13T11:59:30Z", true), note("高血压", "2026-03-10T08:00:00Z"),
                                         note("冠心病", "2026-02-01T08:00:00Z")};
    w.books[QStringLiteral("外科学")] = {note("阑尾炎")};
    w.pins[QStringLiteral("内科学")] = true;
    w.inReview = {{QStringLiteral("高血压"), 4}};
    // The pages below are children of the host, so it deletes them if an assertion ends the test
    // early. The World is declared before it and thus outlives them.
    hz::kit::test::Host host(dark, QSize(720, 520));
    auto* subjects = new ReviewSubjectListPage(QStringLiteral("quiz"), w.subjectDeps(), &host);
    subjects->resize(host.size());
    host.show();
    subjects->show();
    subjects->raise();
    ASSERT_TRUE(waitUntil([&] { return !subjects->isLoading(); }));
    // Lets pending layout and paint work finish, so the picture shows the loaded list.
    QCoreApplication::processEvents();
    host.grab().save(QStringLiteral("%1/review_subjects_%2.png").arg(dir, dark ? "dark" : "light"));
    // The subject list has to go before the next page is grabbed, as both share the host and its
    // size.
    delete subjects;
    auto* nodes = new ReviewNodeListPage(QStringLiteral("内科学"), QStringLiteral("flashcard"), w.nodeDeps(), &host);
    nodes->resize(host.size());
    nodes->show();
    nodes->raise();
    ASSERT_TRUE(waitUntil([&] { return !nodes->isLoading(); }));
    QCoreApplication::processEvents();
    host.grab().save(QStringLiteral("%1/review_nodes_%2.png").arg(dir, dark ? "dark" : "light"));
    delete nodes;
  }
}

}  // namespace
