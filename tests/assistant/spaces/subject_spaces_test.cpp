// The subject spaces: which subjects the books and card categories give, the list built
// from them (legacy rename, appended spaces, the first space of a new account), the active
// space by target and stored title, switching, creating, renaming and deleting (a deleted
// space stays deleted), and the sources over the real note and card stores.
#include "accounts/core/account_scope.h"
#include "assistant/area/assistant_area.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/chat_fakes.h"
#include "assistant/notebooks/notebook_service.h"
#include "assistant/spaces/subject_spaces.h"
#include "base/await.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/core/flashcards_area.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace hz;
using namespace hz::assistant;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// Source ids are the notebook's id plus a counter, so "b" with two sources holds b0 and b1. The
// description stays unset, which lets the rename test see whether one was written.
Notebook spaceNotebook(const QString& id, const QString& title, int sources = 0) {
  Notebook n;
  n.id = id;
  n.title = title;
  for (int i = 0; i < sources; ++i) {
    NotebookSourceItem s;
    s.id = id + QString::number(i);
    s.title = QStringLiteral("资料%1").arg(i);
    n.sources.push_back(s);
  }
  return n;
}

QStringList spaceTitles(const std::vector<Notebook>& list) {
  QStringList out;
  for (const Notebook& n : list) out << n.title;
  return out;
}

struct Toast {
  ChatToastKind kind;
  QString text;
};

// A store whose deletions never take.
class StuckDeleteStore : public fakes::MemoryNotebookStore {
 public:
  base::Task<bool> deleteNotebook(QString) override { co_return false; }
};

// A store whose list changes wait until the test lets them go.
class GatedStore : public fakes::MemoryNotebookStore {
 public:
  // Set by the test before the call it wants to hold. waiting then counts the changes that reached
  // the gate, which tells the test how far a load has got.
  bool holding = false;
  int waiting = 0;
  void release() {
    // Cleared before the gate opens, so a change started by a resumed caller passes straight
    // through. The promise finishes once: setting holding again later would stop nothing, as the
    // future is already finished.
    holding = false;
    gate_->finish();
  }
  base::Task<std::vector<Notebook>> modify(std::function<bool(std::vector<Notebook>&)> change) override {
    if (holding) {
      ++waiting;
      // change is taken by value and so lives in the coroutine's frame; it is still valid after
      // this wait, even if the caller's copy is gone.
      co_await base::waitFor(gate_->future());
    }
    co_return co_await fakes::MemoryNotebookStore::modify(std::move(change));
  }

 private:
  std::shared_ptr<QPromise<void>> gate_ = [] {
    auto p = std::make_shared<QPromise<void>>();
    p->start();
    return p;
  }();
};

// Builds SubjectSpaces over an in-memory store, a real preference file and a chat without
// dependencies. The spaces are given the addresses of all three, so a test's SubjectSpaces must go
// before the fixture's members do, and before chat is replaced. books, categories and scope are
// read when the callbacks run, so a test can change them between loads. Several SubjectSpaces made
// in one test share the store, preferences and chat, which is how the tests imitate a second
// start.
class SubjectSpaceList : public ::testing::Test {
 protected:
  SubjectSpaceList() {
    // dir is a member and so already exists here; the preference file lives in that folder and is
    // removed with it.
    prefs = std::make_unique<platform::PreferenceStore>(dir.filePath(QStringLiteral("prefs.db")));
    chat = std::make_unique<AssistantChat>(AssistantChat::Deps{});
  }

  std::unique_ptr<SubjectSpaces> make(NotebookStore& s) {
    SubjectSpaces::Deps d;
    d.chat = chat.get();
    d.store = &s;
    d.prefs = prefs.get();
    d.sources.noteBooks = [this]() -> base::Task<QStringList> { co_return books; };
    d.sources.cardCategories = [this]() -> QStringList {
      // Thrown from a plain function call, while noteBooks answers through a task, so the load has
      // to cope with an exception raised on the spot.
      if (categoriesFail) throw std::runtime_error("card database closed");
      return categories;
    };
    d.accountScope = [this] { return scope; };
    auto spaces = std::make_unique<SubjectSpaces>(std::move(d));
    // Connected before the object is handed out, so toasts of its first load are kept. Two objects
    // made in one test write to the same list.
    QObject::connect(spaces.get(), &SubjectSpaces::toast, [this](ChatToastKind k, const QString& t) { toasts.push_back({k, t}); });
    return spaces;
  }
  std::unique_ptr<SubjectSpaces> make() { return make(store); }

  QString active() const { return chat->activeNotebook() ? chat->activeNotebook()->title : QString(); }
  // A missing preference reads as an empty string, so a comparison with a title fails cleanly
  // instead of dereferencing nothing.
  QString stored() const { return prefs->getString(SubjectSpaces::kPrefActive).value_or(QString()); }
  QStringList toastTexts() const {
    QStringList out;
    for (const Toast& t : toasts) out << t.text;
    return out;
  }

  QTemporaryDir dir;
  std::unique_ptr<platform::PreferenceStore> prefs;
  std::unique_ptr<AssistantChat> chat;
  fakes::MemoryNotebookStore store;
  QStringList books;
  QStringList categories;
  bool categoriesFail = false;
  QString scope = QStringLiteral("guest");
  std::vector<Toast> toasts;
};

}  // namespace

// Books are judged more strictly than categories. A book name of nothing but Latin letters and
// underscores is refused, while a digit or Chinese text lets it through: Anatomy fails, Pathology2
// passes. As a category, Anatomy counts. So in the collectSubjects check the books give 内科学 and
// 病理学, the categories add Anatomy and 外科学, and the category 病理学 is dropped as a repeat.
TEST(SubjectRules, BooksAndCategoriesThatNameSubjects) {
  const std::pair<const char*, bool> bookCases[] = {
      {"内科学", true},        {" 病理学 ", true},   {"", false},         {"   ", false},
      {"_settings_", false},   {"_settings", false}, {"闪卡笔记", false}, {"Anatomy", false},
      {"my_notes_", false},    {"Unit 3", true},     {"Pathology2", true}, {"病理 Pathology", true},
  };
  for (const auto& [book, subject] : bookCases)
    EXPECT_EQ(SubjectSpaces::isSubjectBook(QString::fromUtf8(book)), subject) << book;
  const std::pair<const char*, bool> categoryCases[] = {
      {"外科学", true}, {"未分类", false}, {"全部", false}, {" ", false}, {"Anatomy", true}};
  for (const auto& [category, subject] : categoryCases)
    EXPECT_EQ(SubjectSpaces::isSubjectCategory(QString::fromUtf8(category)), subject) << category;

  // Books first in their order, then categories; trimmed and without repeats.
  EXPECT_EQ(SubjectSpaces::collectSubjects({"内科学", "Anatomy", " 病理学", "内科学 ", "闪卡笔记"},
                                           {"Anatomy", "未分类", "病理学", "外科学", "全部"}),
            (QStringList{"内科学", "病理学", "Anatomy", "外科学"}));
  // No notebook and a blank title both show the general subject; a real title is shown trimmed.
  EXPECT_EQ(SubjectSpaces::shownTitle(std::nullopt), "医学综合");
  EXPECT_EQ(SubjectSpaces::shownTitle(spaceNotebook("a", "  ")), "医学综合");
  EXPECT_EQ(SubjectSpaces::shownTitle(spaceNotebook("a", " 内科学 ")), "内科学");
}

// With no notebooks, books, categories or stored title there is nothing to name a space after, so
// the load makes the general one, writes it to the store and remembers it as the active title.
TEST_F(SubjectSpaceList, ANewAccountGetsOneGeneralSpace) {
  auto spaces = make();
  awaitTask(spaces->loadWorkspaceNotebook());
  ASSERT_EQ(store.list.size(), 1u);
  EXPECT_EQ(store.list[0].title, "医学综合");
  EXPECT_EQ(store.list[0].description, QStringLiteral("医学综合 · 专属医学研读空间"));
  EXPECT_EQ(spaceTitles(chat->notebooks()), QStringList{"医学综合"});
  EXPECT_EQ(active(), "医学综合");
  EXPECT_EQ(stored(), "医学综合");
}

// Anatomy_notes is no subject, nor is 未分类; the second 内科学 and the category 病理学 are repeats. That
// leaves three new spaces behind the old one, four in all. Spaces found this way go to the end,
// unlike those made for a target, which go to the front.
TEST_F(SubjectSpaceList, BooksAndCategoriesAppendSpacesInOrder) {
  store.list = {spaceNotebook("old", "旧空间", 2)};
  books = {"内科学", "Anatomy_notes", "病理学", "内科学"};
  categories = {"未分类", "外科学", "病理学"};
  auto spaces = make();
  awaitTask(spaces->loadWorkspaceNotebook());
  EXPECT_EQ(spaceTitles(store.list), (QStringList{"旧空间", "内科学", "病理学", "外科学"}));
  EXPECT_EQ(spaceTitles(chat->notebooks()), spaceTitles(store.list));
  for (size_t i = 1; i < store.list.size(); ++i) {
    const Notebook& n = store.list[i];
    EXPECT_EQ(n.description, n.title + QStringLiteral(" · 专属医学研读空间"));
    // 36 characters is the hyphenated form without braces.
    EXPECT_EQ(n.id.size(), 36) << "a UUID";
    EXPECT_TRUE(n.sources.empty() && n.artifacts.empty());
  }
  EXPECT_EQ(store.list[0].sources.size(), 2u) << "existing spaces are kept as they are";
  EXPECT_EQ(active(), "旧空间") << "no target: the first space";

  // A second load finds every subject and adds nothing.
  awaitTask(spaces->loadWorkspaceNotebook());
  EXPECT_EQ(store.list.size(), 4u);
}

// The old notebook is renamed in place, so its id and sources survive. In the first round it
// becomes 病理学, and that subject then counts as present: the load has just 内科学 left to add.
TEST_F(SubjectSpaceList, TheOldSingleWorkspaceTakesTheFirstSubject) {
  struct Case {
    const char* name;
    QStringList books;
    QString storedTitle;
    QString renamedTo;
  };
  const Case cases[] = {
      {"the first subject found", {"病理学", "内科学"}, {}, "病理学"},
      {"no subject: the remembered title", {}, "外科学", "外科学"},
      {"neither: the general subject", {}, {}, "医学综合"},
  };
  for (const Case& c : cases) {
    store.list = {spaceNotebook("legacy", "芮可研读空间", 3)};
    books = c.books;
    // The preference file outlives a round. Without this, the third round would still find 外科学
    // from the second and take it instead of the general subject.
    prefs->remove(SubjectSpaces::kPrefActive);
    if (!c.storedTitle.isEmpty()) prefs->setString(SubjectSpaces::kPrefActive, c.storedTitle);
    auto spaces = make();
    awaitTask(spaces->loadWorkspaceNotebook());
    ASSERT_FALSE(store.list.empty()) << c.name;
    const Notebook* legacy = store.byId(QStringLiteral("legacy"));
    ASSERT_TRUE(legacy) << c.name;
    EXPECT_EQ(legacy->title, c.renamedTo) << c.name;
    EXPECT_EQ(legacy->sources.size(), 3u) << c.name << ": its sources stay";
    EXPECT_EQ(spaceTitles(store.list).count(c.renamedTo), 1) << c.name << ": no second space of that subject";
    EXPECT_EQ(active(), c.renamedTo) << c.name;
  }
}

// The order of choice shown here: an asked subject or the page's book comes before the stored
// title, and the first space is the last resort. books and categories stay empty, so a space that
// appears was made for the target itself, and the count goes from two to three.
TEST_F(SubjectSpaceList, TheActiveSpaceFollowsTheTarget) {
  struct Case {
    const char* name;
    std::optional<QString> switchTo;
    std::optional<QString> bookTitle;
    QString storedTitle;
    QString expected;
    bool created;
  };
  const Case cases[] = {
      {"the stored title", {}, {}, "病理学", "病理学", false},
      {"an asked subject wins over the stored one", QStringLiteral(" 内科学 "), {}, "病理学", "内科学", false},
      {"a blank ask falls back to the stored title", QStringLiteral("  "), {}, "病理学", "病理学", false},
      {"the page's book wins over the stored one", {}, QStringLiteral("内科学"), "病理学", "内科学", false},
      {"a missing book's space is made at the front", {}, QStringLiteral("儿科学"), "病理学", "儿科学", true},
      {"a stored title without a space is made", {}, {}, "眼科学", "眼科学", true},
      {"nothing stored: the first space", {}, {}, "", "内科学", false},
  };
  for (const Case& c : cases) {
    store.list = {spaceNotebook("a", "内科学"), spaceNotebook("b", "病理学")};
    // The chat is shared by the rounds, so the book title is set each time, also to none;
    // otherwise a later round would still see the book of an earlier one.
    chat->setMapContext(c.bookTitle, std::nullopt, std::nullopt);
    prefs->setString(SubjectSpaces::kPrefActive, c.storedTitle);
    auto spaces = make();
    awaitTask(spaces->loadWorkspaceNotebook(c.switchTo));
    EXPECT_EQ(active(), c.expected) << c.name;
    // Whichever way the space was chosen, its title becomes the stored one, so the next start
    // opens it again.
    EXPECT_EQ(stored(), c.expected) << c.name;
    EXPECT_EQ(store.list.size(), c.created ? 3u : 2u) << c.name;
    if (c.created) {
      EXPECT_EQ(store.list.front().title, c.expected) << c.name;
      // The chat has to show the new space as well, not the list as it was before the space was
      // added.
      EXPECT_EQ(spaceTitles(chat->notebooks()), spaceTitles(store.list)) << c.name << ": the list is read again";
    }
  }
}

// The card source throws after the books have been read. The load still completes with 内科学, and
// 外科学 is left out because its list never arrived.
TEST_F(SubjectSpaceList, AFailingSourceKeepsTheSubjectsFoundSoFar) {
  books = {"内科学"};
  categories = {"外科学"};
  categoriesFail = true;
  auto spaces = make();
  awaitTask(spaces->loadWorkspaceNotebook());
  EXPECT_EQ(spaceTitles(store.list), QStringList{"内科学"});
  EXPECT_EQ(active(), "内科学");
}

TEST_F(SubjectSpaceList, ALoadedChatOfOneSubjectBringsItsSpace) {
  store.list = {spaceNotebook("a", "内科学")};
  auto spaces = make();
  awaitTask(spaces->loadWorkspaceNotebook());
  // The signal gives the test no task to await, so it polls for the result. The asked subject has
  // no space yet and gets one at the front, as in a load with a missing target.
  Q_EMIT chat->subjectSwitchRequested(QStringLiteral("神经病学"));
  ASSERT_TRUE(waitUntil([&] { return active() == "神经病学"; }));
  EXPECT_EQ(spaceTitles(store.list), (QStringList{"神经病学", "内科学"}));
}

// switchTo is given a bare notebook with the id b and no sources. The two sources seen afterwards
// show that the id is looked up in the loaded list; activating the argument itself would show an
// empty space. Both the mode and the session's scope start on all subjects, and the switch has to
// end both.
TEST_F(SubjectSpaceList, SwitchingEndsAllSubjectsModeAndTakesTheStoredCopy) {
  store.list = {spaceNotebook("a", "内科学"), spaceNotebook("b", "病理学", 2)};
  auto spaces = make();
  awaitTask(spaces->loadWorkspaceNotebook());
  chat->setAllSubjectsMode(true);
  chat->setSessionScope(std::nullopt, true);

  awaitTask(spaces->switchTo(spaceNotebook("b", "病理学")));
  EXPECT_EQ(active(), "病理学");
  EXPECT_EQ(chat->activeNotebook()->sources.size(), 2u) << "the loaded notebook of that id";
  EXPECT_FALSE(chat->isAllSubjectsMode());
  EXPECT_FALSE(chat->sessionAllSubjects());
  EXPECT_EQ(chat->sessionSubject(), QStringLiteral("病理学"));
  EXPECT_EQ(stored(), "病理学");
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back().kind, ChatToastKind::success);
  EXPECT_EQ(toasts.back().text, QStringLiteral("已切换至「病理学」研读空间"));
}

// Titles are compared after trimming, so the first name finds b and makes nothing. The second
// matches no space and gets a new one at the front, stored under its trimmed title.
TEST_F(SubjectSpaceList, CreatingReusesASpaceOfThatTitle) {
  store.list = {spaceNotebook("a", "内科学"), spaceNotebook("b", "病理学")};
  auto spaces = make();
  awaitTask(spaces->loadWorkspaceNotebook());

  awaitTask(spaces->createSpace(QStringLiteral(" 病理学 ")));
  EXPECT_EQ(store.list.size(), 2u);
  EXPECT_EQ(chat->activeNotebook()->id, "b");

  awaitTask(spaces->createSpace(QStringLiteral("  眼科学 ")));
  EXPECT_EQ(spaceTitles(store.list), (QStringList{"眼科学", "内科学", "病理学"}));
  EXPECT_EQ(active(), "眼科学");
  EXPECT_EQ(stored(), "眼科学");

  // Emptied so that the check below sees just what the blank name causes.
  toasts.clear();
  awaitTask(spaces->createSpace(QStringLiteral("   ")));
  EXPECT_EQ(store.list.size(), 3u);
  EXPECT_TRUE(toasts.empty()) << "a blank name does nothing";
}

TEST_F(SubjectSpaceList, RenamingStoresTheNewTitleAndSwitchesToIt) {
  store.list = {spaceNotebook("a", "内科学", 1), spaceNotebook("b", "病理学")};
  auto spaces = make();
  awaitTask(spaces->loadWorkspaceNotebook());

  // Blank names, and names equal to the present title once trimmed, must end without a change or a
  // toast.
  for (const char* unchanged : {"", "  ", "内科学", " 内科学 "}) {
    awaitTask(spaces->renameSpace(store.list[0], QString::fromUtf8(unchanged)));
    EXPECT_EQ(store.list[0].title, "内科学") << unchanged;
  }
  EXPECT_TRUE(toasts.empty());

  awaitTask(spaces->renameSpace(store.list[0], QStringLiteral(" 内科学（第十版） ")));
  EXPECT_EQ(store.byId("a")->title, QStringLiteral("内科学（第十版）"));
  // A space made for a subject gets a description built from its title; a rename must not write
  // one for the new title.
  EXPECT_EQ(store.byId("a")->description, std::nullopt) << "the description stays";
  EXPECT_EQ(store.byId("a")->sources.size(), 1u);
  EXPECT_EQ(active(), QStringLiteral("内科学（第十版）"));
  EXPECT_EQ(stored(), QStringLiteral("内科学（第十版）"));
  EXPECT_EQ(chat->sessionSubject(), QStringLiteral("内科学（第十版）"));
}

// Deleting a space whose book still exists needs a lasting mark, because each load collects the
// subjects again and would otherwise append it. The steps below check that mark against a new
// object, a stale stored title, a space that came back by another way, another account and a
// creation by the user.
TEST_F(SubjectSpaceList, ADeletedSpaceStaysDeletedUntilItIsCreatedAgain) {
  books = {"内科学", "病理学"};
  prefs->setString(SubjectSpaces::kPrefActive, QStringLiteral("内科学"));
  auto spaces = make();
  awaitTask(spaces->loadWorkspaceNotebook());
  ASSERT_EQ(active(), "内科学");
  // A copy, because the deletion gives the chat another active notebook while this one is still
  // needed as the argument.
  const Notebook internal = *chat->activeNotebook();

  EXPECT_TRUE(awaitTask(spaces->deleteSpace(internal)));
  EXPECT_EQ(spaceTitles(store.list), QStringList{"病理学"}) << "not made again for its book";
  EXPECT_EQ(active(), "病理学");
  EXPECT_EQ(stored(), "病理学") << "the next start opens a space that remains";
  EXPECT_EQ(spaces->deletedSubjects(), QStringList{"内科学"});
  EXPECT_EQ(toastTexts(), QStringList{"已删除「内科学」空间"});
  EXPECT_EQ(toasts.back().kind, ChatToastKind::info);

  // The next start, with the book still there.
  auto again = make();
  awaitTask(again->loadWorkspaceNotebook());
  EXPECT_EQ(spaceTitles(store.list), QStringList{"病理学"});

  // A stored title of the deleted space (another window's) opens a remaining space...
  prefs->setString(SubjectSpaces::kPrefActive, QStringLiteral("内科学"));
  awaitTask(again->loadWorkspaceNotebook());
  EXPECT_EQ(spaceTitles(store.list), QStringList{"病理学"});
  EXPECT_EQ(active(), "病理学");
  // ...unless a space of that title is there again (the other computer's copy).
  store.list.push_back(spaceNotebook("z", "内科学"));
  prefs->setString(SubjectSpaces::kPrefActive, QStringLiteral("内科学"));
  awaitTask(again->loadWorkspaceNotebook());
  EXPECT_EQ(chat->activeNotebook()->id, "z");
  // The load added nothing behind z, so the last entry is the one to take out.
  store.list.pop_back();
  prefs->setString(SubjectSpaces::kPrefActive, QStringLiteral("病理学"));

  // Another account keeps its own list of deleted subjects.
  scope = QStringLiteral("u2");
  auto other = make();
  EXPECT_TRUE(other->deletedSubjects().isEmpty());
  // accountScope reads this field when it is called, so the first account must be back before its
  // spaces are used again.
  scope = QStringLiteral("guest");

  // Made again by the user: back for good.
  awaitTask(again->createSpace(QStringLiteral("内科学")));
  // Creating the space clears the mark. The load that follows finds both the book and the space
  // and must not make a second one.
  EXPECT_TRUE(again->deletedSubjects().isEmpty());
  awaitTask(again->loadWorkspaceNotebook());
  EXPECT_EQ(spaceTitles(store.list).count(QStringLiteral("内科学")), 1);
  EXPECT_EQ(active(), "内科学");
}

// There are no books or categories here, so once the last space is gone the load has no subject to
// offer and falls back to the general one; the list does not stay empty.
TEST_F(SubjectSpaceList, DeletingTheLastSpaceLeavesTheGeneralOne) {
  store.list = {spaceNotebook("a", "内科学")};
  auto spaces = make();
  awaitTask(spaces->loadWorkspaceNotebook());
  EXPECT_TRUE(awaitTask(spaces->deleteSpace(store.list[0])));
  EXPECT_EQ(spaceTitles(store.list), QStringList{"医学综合"});
  EXPECT_EQ(active(), "医学综合");
}

// The map context still names 内科学 after the deletion. A page's book without a space normally gets
// one at the front, so here the deletion has to outweigh the page. books is empty, which leaves
// the context and the stored title as the ways it could return.
TEST_F(SubjectSpaceList, AnEmbeddedPageOfTheDeletedBookDoesNotBringItBack) {
  store.list = {spaceNotebook("a", "内科学"), spaceNotebook("b", "病理学")};
  chat->setMapContext(QStringLiteral("内科学"), std::nullopt, std::nullopt);
  auto spaces = make();
  awaitTask(spaces->loadWorkspaceNotebook());
  ASSERT_EQ(active(), "内科学");
  EXPECT_TRUE(awaitTask(spaces->deleteSpace(*chat->activeNotebook())));
  EXPECT_EQ(spaceTitles(store.list), QStringList{"病理学"});
  EXPECT_EQ(active(), "病理学");
}

// The store answers false, and deleteSpace passes that on. The subject must not stay marked as
// deleted, or the list and the mark would disagree, and the stored title must still name the space
// that is there. The one toast expected is the error, so the load before it has to be silent.
TEST_F(SubjectSpaceList, AFailedDeleteSaysSoAndChangesNothing) {
  StuckDeleteStore stuck;
  stuck.list = {spaceNotebook("a", "内科学"), spaceNotebook("b", "病理学")};
  prefs->setString(SubjectSpaces::kPrefActive, QStringLiteral("内科学"));
  auto spaces = make(stuck);
  awaitTask(spaces->loadWorkspaceNotebook());
  EXPECT_FALSE(awaitTask(spaces->deleteSpace(stuck.list[0])));
  EXPECT_EQ(stuck.list.size(), 2u);
  EXPECT_EQ(stored(), "内科学");
  EXPECT_TRUE(spaces->deletedSubjects().isEmpty());
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].kind, ChatToastKind::error);
  EXPECT_FALSE(toasts[0].text.startsWith(QStringLiteral("已删除")));
}

TEST(SubjectSources, BooksOfLiveNotesThenCardCategories) {
  hz::test::NotesFixture fx;
  fx.signIn();
  // Each save is awaited, so the notes are in the store before the sources are read.
  auto save = [&](const QString& book, const QString& node, bool deleted) {
    notes::NoteContent c;
    c.ravel = "{\"root\":1}";
    c.hasRavel = true;
    c.isDeleted = deleted;
    awaitTask(fx.store().saveContent(book, QStringLiteral("第一章"), node, c));
  };
  save(QStringLiteral("内科学"), QStringLiteral("心衰"), false);
  save(QStringLiteral("Anatomy"), QStringLiteral("bones"), false);
  // The only note of this book is a deleted one, so the book must not appear at all. 内科学 has two
  // live notes and still gives one subject.
  save(QStringLiteral("病理学"), QStringLiteral("炎症"), true);
  save(QStringLiteral("内科学"), QStringLiteral("肺炎"), false);

  flashcards::FlashcardService::Options o;
  // Puts any delayed push far beyond the end of the test.
  o.pushDelay = std::chrono::hours(1);
  flashcards::FlashcardService cards(fx.prefs(), fx.engine().get<accounts::AccountScopedDb>(), nullptr, nullptr, o);
  for (const auto& [id, category] : {std::pair{"d1", "外科学"}, std::pair{"d2", "内科学"}, std::pair{"d3", "儿科学"}}) {
    flashcards::FlashcardDoc doc;
    doc.id = QString::fromLatin1(id);
    doc.title = QStringLiteral("卡组");
    doc.category = QString::fromUtf8(category);
    cards.saveDoc(doc);
  }

  // 内科学 comes first as the one book that counts. The categories follow, but not in the order of
  // saving: 儿科学 was saved last and stands before 外科学, which was saved first.
  const SubjectSources sources = subjectSourcesFrom(&fx.store(), &cards);
  const QStringList books = awaitTask(sources.noteBooks());
  EXPECT_FALSE(books.contains(QStringLiteral("病理学"))) << "a deleted note names no subject";
  EXPECT_EQ(SubjectSpaces::collectSubjects(books, sources.cardCategories()),
            (QStringList{"内科学", "儿科学", "外科学"}));
}

// Repeats deletion and reuse over NotebookService, which keeps its notebooks in the same
// preferences. The lists are read back through the service, so they show what was stored and not
// merely what the chat holds.
TEST_F(SubjectSpaceList, OverTheAccountsNotebookStore) {
  NotebookService::Deps nd;
  nd.prefs = prefs.get();
  nd.tempRoot = dir.filePath(QStringLiteral("tmp"));
  nd.userId = [] { return QString(); };
  NotebookService service(nd);
  books = {"内科学", "病理学"};
  {
    // Lives in its own block because it points to the chat that is replaced below, and so has to
    // be destroyed first.
    auto spaces = make(service);
    awaitTask(spaces->loadWorkspaceNotebook(QStringLiteral("病理学")));
    EXPECT_EQ(spaceTitles(awaitTask(service.loadNotebooks())), (QStringList{"内科学", "病理学"}));
    ASSERT_EQ(active(), "病理学");
    EXPECT_TRUE(awaitTask(spaces->deleteSpace(*chat->activeNotebook())));
    EXPECT_EQ(active(), "内科学");
    awaitTask(spaces->createSpace(QStringLiteral("内科学")));
    EXPECT_EQ(spaceTitles(awaitTask(service.loadNotebooks())), QStringList{"内科学"}) << "reused, not made twice";
  }
  // The next start: the deleted subject stays away, the remembered space is active.
  chat = std::make_unique<AssistantChat>(AssistantChat::Deps{});
  auto spaces = make(service);
  awaitTask(spaces->loadWorkspaceNotebook());
  EXPECT_EQ(spaceTitles(chat->notebooks()), QStringList{"内科学"});
  EXPECT_EQ(active(), "内科学");
  EXPECT_TRUE(prefs->containsKey(service.userKey()));
}

// Takes the dependencies from the engine instead of the fixture's fakes. Both registerCore calls
// come before subjectSpacesDeps, so the stores it looks up are there.
TEST(SubjectSpacesWiring, TheWindowsStoresAndAccount) {
  hz::test::NotesFixture fx;
  fx.signIn();
  flashcards::registerCore(fx.engine());
  assistant::registerCore(fx.engine());
  notes::NoteContent c;
  c.ravel = "{\"root\":1}";
  c.hasRavel = true;
  awaitTask(fx.store().saveContent(QStringLiteral("生理学"), QString(), QStringLiteral("心动周期"), c));

  AssistantChat chat(AssistantChat::Deps{});
  SubjectSpaces::Deps d = subjectSpacesDeps(fx.engine(), chat);
  ASSERT_EQ(d.store, fx.engine().find<NotebookStore>());
  ASSERT_TRUE(d.sources.noteBooks && d.sources.cardCategories && d.accountScope);
  EXPECT_EQ(d.accountScope(), QStringLiteral("u1"));
  SubjectSpaces spaces(std::move(d));
  // The account scope ends the key, which keeps one account's deleted subjects apart from
  // another's in the same preferences.
  EXPECT_EQ(spaces.deletedSubjectsKey(), QStringLiteral("tovik_deleted_subject_spaces_u1"));
  awaitTask(spaces.loadWorkspaceNotebook());
  EXPECT_EQ(spaceTitles(chat.notebooks()), QStringList{"生理学"});
  // Asked of the engine's store directly, to show that the new space was saved and not just shown
  // in the chat.
  EXPECT_EQ(spaceTitles(awaitTask(fx.engine().get<NotebookStore>().loadNotebooks())), QStringList{"生理学"});
}

// A load is stopped inside its list change, a switch to 病理学 runs to its end, and then the load
// goes on. It set out to open 内科学 and must notice that a newer choice was made, for both the
// active space and the stored title.
TEST_F(SubjectSpaceList, AnOlderLoadDoesNotUndoALaterSwitch) {
  GatedStore gated;
  gated.list = {spaceNotebook("a", "内科学"), spaceNotebook("b", "病理学")};
  prefs->setString(SubjectSpaces::kPrefActive, QStringLiteral("内科学"));
  auto spaces = make(gated);
  gated.holding = true;
  // Declared after spaces and so destroyed before it; the load spawned here runs on that object.
  base::AsyncScope running;
  running.spawn(spaces->loadWorkspaceNotebook());
  // With no subject to add, the load still goes through modify, and that is where it is known to
  // be waiting.
  ASSERT_TRUE(waitUntil([&] { return gated.waiting == 1; }));

  // The gate is still closed, so switchTo has to finish without changing the list; a call to
  // modify would hang here.
  awaitTask(spaces->switchTo(gated.list[1]));
  ASSERT_EQ(active(), "病理学");
  gated.release();
  // The older load must have ended before the checks. Looking earlier would pass even if it went
  // on to undo the switch.
  ASSERT_TRUE(waitUntil([&] { return running.pendingCount() == 0; }));
  EXPECT_EQ(active(), "病理学");
  EXPECT_EQ(stored(), "病理学");
}
