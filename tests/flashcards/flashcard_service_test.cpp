/*
 * Runs a flashcard service over a fixture's note store, account database and preferences, then
 * reads the outcome back from the card database and from the notes. Cards go in through inserts,
 * parsed documents, a bundled deck or a note's card list, and the tests follow them through
 * rating, the review plan, the daily queue and the note write-back. Tasks are finished with
 * awaitTask, but a rating's write to its note is not handed back as a task, so that test polls for
 * it. The last test puts the commit on a blocked lane to look at the state before it lands.
 */
#include "accounts/core/account_scope.h"
#include "base/lanes.h"
#include "base/json.h"
#include "flashcards/core/card_syntax.h"
#include "flashcards/core/flashcard_service.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QSemaphore>

using namespace hz;
using namespace hz::flashcards;
using base::Json;
using test::awaitTask;

namespace {

class CardService : public ::testing::Test {
 protected:
  // This body runs after the member initialisers, so the service is already built when the account
  // signs in. It has to pick up the account afterwards, not only at construction.
  CardService() { fx.signIn(); }

  // Called by the initialiser of cards, so it must not depend on members set up later. Tests also
  // take the result, change one field such as the deck loader or commit lane, and build another
  // service from it.
  FlashcardService::Options options() {
    FlashcardService::Options o;
    o.pushDelay = std::chrono::hours(1);  // no upload during a test
    return o;
  }
  // Declared before cards, because the service is handed references and pointers into it. Members
  // are destroyed in reverse order, so the service goes first.
  test::NotesFixture fx;
  // Held by pointer so that a test can swap in a service with other options or drop it early.
  std::unique_ptr<FlashcardService> cards = std::make_unique<FlashcardService>(
      fx.prefs(), fx.engine().get<accounts::AccountScopedDb>(), &fx.client(), &fx.store(), options());

  // The marker goes into two parts, so "target" gives ravel "target" and vok "vok-target", and a
  // test can tell which note it read and that both parts survived. No card list is set, so one
  // found later was written by the service.
  void saveNote(const QString& book, const QString& chapter, const QString& node, const char* marker) {
    notes::NoteContent c;
    c.ravel = std::string(marker);
    c.hasRavel = true;
    c.vok = "vok-" + std::string(marker);
    awaitTask(fx.store().saveContent(book, chapter, node, c));
  }
  // A note that cannot be loaded becomes JSON null, so is_null() is the test for absence. With
  // includeDeleted a note marked as deleted is returned too.
  Json note(const QString& book, const QString& chapter, const QString& node, bool includeDeleted = false) {
    auto r = awaitTask(fx.store().loadContent(book, chapter, node, includeDeleted));
    return r ? *r : Json(nullptr);
  }
  // The list is kept as JSON text inside the record, hence the second parse. A missing note, a
  // part that is not text and unreadable text all give null, which lets a caller poll until
  // is_array() holds.
  static Json cardList(const Json& record) {
    if (!record.is_object() || !record["flashcards"].is_string()) return nullptr;
    return base::parseJson(base::toQt(record["flashcards"].get<std::string>())).value_or(Json(nullptr));
  }
  // The question comes from the id ("k1" gives "Q k1"), so cards with different ids also differ in
  // text. Schedule and plan fields keep their defaults unless the test sets them.
  static RecallItem card(const QString& id, const QString& book, const QString& node) {
    RecallItem c;
    c.id = id;
    c.question = QStringLiteral("Q ") + id;
    c.answer = QStringLiteral("A");
    c.bookTitle = book;
    c.nodeTitle = node;
    return c;
  }
};

TEST_F(CardService, TheWriteBackFindsTheNoteByItsTitlesEvenWithUnderscores) {
  // Notes that a key-prefix scan for book 内科 and node A would take first.
  saveNote(QStringLiteral("内科_总结"), QStringLiteral("c"), QStringLiteral("A"), "other book");
  // Joined with underscores these titles read 内科_c2_X_A, which starts with the book and ends in _A
  // just like the target. Only comparing whole titles tells the two apart.
  saveNote(QStringLiteral("内科"), QStringLiteral("c2"), QStringLiteral("X_A"), "other node");
  saveNote(QStringLiteral("内科"), QStringLiteral("第一章"), QStringLiteral("A"), "target");
  // k2 has the same node title under the other book and is never rated, so it must not show up in
  // the target's list.
  cards->insertCards({card(QStringLiteral("k1"), QStringLiteral("内科"), QStringLiteral("A")),
                      card(QStringLiteral("k2"), QStringLiteral("内科_总结"), QStringLiteral("A"))});

  // An easy grade on a card not rated before counts as repetition 1 and gives an easiness of 2.6.
  // The returned card already carries the new schedule, whatever the state of the note.
  const RecallItem rated = cards->rateCard(cards->db().getCardsByIds({QStringLiteral("k1")}).at(0), review::ReviewGrade::easy);
  EXPECT_EQ(rated.repetitions, 1);
  EXPECT_NEAR(rated.easinessFactor, 2.6, 1e-9);
  // rateCard can return before the note is written, so this waits for the list to appear. It is an
  // assertion because the lines below index into that list.
  ASSERT_TRUE(test::waitUntil([&] { return cardList(note(QStringLiteral("内科"), QStringLiteral("第一章"), QStringLiteral("A"))).is_array(); }));

  const Json target = note(QStringLiteral("内科"), QStringLiteral("第一章"), QStringLiteral("A"));
  const Json list = cardList(target);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], "k1");
  EXPECT_NEAR(list[0]["easeFactor"].get<double>(), 2.6, 1e-9);  // where the card-list merge reads it
  EXPECT_EQ(list[0]["repetitions"], 1);
  // The rest of the note stays.
  EXPECT_EQ(target["ravel"], "target");
  EXPECT_EQ(target["vok"], "vok-target");
  // Both lookalike notes still have no card list, so the write went to the target alone.
  EXPECT_TRUE(note(QStringLiteral("内科_总结"), QStringLiteral("c"), QStringLiteral("A"))["flashcards"].is_null());
  EXPECT_TRUE(note(QStringLiteral("内科"), QStringLiteral("c2"), QStringLiteral("X_A"))["flashcards"].is_null());
  // A note that does not exist is not created.
  EXPECT_FALSE(awaitTask(cards->writeBackToNote(QStringLiteral("内科"), QStringLiteral("无此笔记"))));
}

TEST_F(CardService, ADocumentsMirrorNoteMovesWithItsTitleAndCategory) {
  const QString book = kMirrorBook;
  FlashcardDoc doc;
  doc.id = QStringLiteral("doc_1");
  // The outer spaces are trimmed on save, and the mirror note is then looked up under the trimmed
  // title.
  doc.title = QStringLiteral("  心  ");
  doc.category = QStringLiteral("内科");
  // Each line is one card, written with a different separator, which gives the card count of 2
  // below.
  doc.content = QStringLiteral("a == 1\nb <=> 2");
  auto parsed = [&](const FlashcardDoc& d) { return parseDocument(d.content, d.category, d.id, d.title); };
  FlashcardDoc saved = awaitTask(cards->saveDocument(doc, parsed(doc)));
  EXPECT_EQ(saved.title, QStringLiteral("心"));
  EXPECT_EQ(saved.cardCount, 2);
  // The mirror lies in the mirror book with the category as its chapter and the title as its node.
  // It holds the raw content as well as the parsed cards.
  Json mirror = note(book, QStringLiteral("内科"), QStringLiteral("心"));
  ASSERT_TRUE(mirror.is_object());
  EXPECT_EQ(mirror["ravel"], "a == 1\nb <=> 2");
  EXPECT_EQ(cardList(mirror).size(), 2u);
  EXPECT_EQ(cards->db().getCardsByDocId(QStringLiteral("doc_1")).size(), 2u);

  struct Move {
    QString title, category;
  };
  Move previous{QStringLiteral("心"), QStringLiteral("内科")};
  // The moves change the title alone, then the category alone, then clear both: 内科/心 to 内科/心脏 to
  // 生理/心脏 to the default names. Each step starts from the document the last one returned.
  for (const Move& m : {Move{QStringLiteral("心脏"), QStringLiteral("内科")}, Move{QStringLiteral("心脏"), QStringLiteral("生理")},
                        Move{QString(), QString()}}) {
    // Both arguments are computed from saved before it is reassigned, so the cards are parsed
    // under the old titles while the document carries the new ones. The loop therefore checks only
    // where the note is.
    saved = awaitTask(cards->saveDocument(saved.copyWith(m.title, m.category), parsed(saved)));
    EXPECT_TRUE(note(book, saved.category, saved.title).is_object()) << saved.title.toStdString();
    EXPECT_TRUE(note(book, previous.category, previous.title).is_null()) << previous.title.toStdString();
    // The old note is marked as deleted, not erased: a plain load finds nothing, while a load that
    // includes deleted notes still returns it with the flag set.
    EXPECT_TRUE(note(book, previous.category, previous.title, true)["is_deleted"].get<bool>());
    previous = {saved.title, saved.category};
  }
  EXPECT_EQ(saved.title, kUntitledDoc);
  EXPECT_EQ(saved.category, kUncategorised);

  // Another document under the same titles keeps the shared note when this one is deleted.
  FlashcardDoc twin = saved;
  // Only the id differs, so both documents map to the same mirror note.
  twin.id = QStringLiteral("doc_2");
  awaitTask(cards->saveDocument(twin, parsed(twin)));
  awaitTask(cards->deleteDocument(QStringLiteral("doc_1")));
  EXPECT_TRUE(note(book, kUncategorised, kUntitledDoc).is_object());
  // No document uses these titles after this, so the mirror goes too.
  awaitTask(cards->deleteDocument(QStringLiteral("doc_2")));
  EXPECT_TRUE(note(book, kUncategorised, kUntitledDoc).is_null());
  EXPECT_TRUE(cards->db().getAllDocs().empty());
}

TEST_F(CardService, TheMedicalEnglishDeckIsSeededOnceAndRefreshedWhenItsFileChanges) {
  cards->ensureMedicalEnglish();
  const auto deck = cards->db().getDocById(kMedicalEnglishDocId);
  ASSERT_TRUE(deck);
  EXPECT_EQ(deck->title, kMedicalEnglishTitle);
  EXPECT_EQ(deck->category, QStringLiteral("医学专业英语"));
  // A lower bound lets the deck grow without breaking the test. The exact count is checked against
  // the stored cards just below.
  EXPECT_GE(deck->cardCount, 300);
  const auto deckCards = cards->db().getCardsByDocId(kMedicalEnglishDocId);
  EXPECT_EQ(static_cast<int>(deckCards.size()), deck->cardCount);
  EXPECT_EQ(cards->db().getInReviewCardsCount(), 0);  // seeded outside the plan
  const QString scope = fx.engine().get<accounts::AccountScopedDb>().currentScope();
  // The key ends in the account scope, so the seeded mark is kept per account.
  EXPECT_TRUE(fx.prefs().getBool(QStringLiteral("has_init_medical_english_terms_v2_") + scope).value_or(false));

  // Unchanged file: nothing written.
  cards->db().setInReview(true, kMedicalEnglishDocId, {}, {});
  cards->ensureMedicalEnglish();
  EXPECT_EQ(cards->db().getDocById(kMedicalEnglishDocId)->updatedAt, deck->updatedAt);
  // A rewrite of the deck could reset the plan state, so the count must still cover the whole deck
  // after the second call.
  EXPECT_EQ(cards->db().getInReviewCardsCount(), deck->cardCount);

  // Another file: refreshed, the plan state of kept cards carried over by text.
  FlashcardService::Options o = options();
  // The heading gives no card and the three list lines give one each, hence the size of 3 below.
  o.loadDeckFile = [] { return QByteArray(R"({"markdownContent": "# 词汇\n- heart == 心脏\n- lung == 肺\n- new == 新"})"); };
  // A second service over the same account database, so it meets the deck that the first one
  // seeded.
  FlashcardService other(fx.prefs(), fx.engine().get<accounts::AccountScopedDb>(), &fx.client(), &fx.store(), o);
  other.ensureMedicalEnglish();
  const auto fresh = other.db().getCardsByDocId(kMedicalEnglishDocId);
  ASSERT_EQ(fresh.size(), 3u);
  int inPlan = 0;
  for (const auto& c : fresh) inPlan += c.inReview ? 1 : 0;
  EXPECT_EQ(inPlan, 3);  // the deck's cards were in the plan; a new one joins a deck being studied
}

TEST_F(CardService, TheDailyLimitAndTheQuota) {
  // With no stored preference the limit is 20, and nothing has been reviewed yet, so the quota is
  // the same.
  EXPECT_EQ(cards->getDailyLimit(), 20);
  EXPECT_EQ(cards->getRemainingDailyQuota(), 20);
  // A negative limit is stored as 0, and 0 means no limit: the quota is then nullopt rather than a
  // number.
  cards->setDailyLimit(-5);
  EXPECT_EQ(fx.prefs().getInt(QStringLiteral("flashcard_daily_review_limit")), 0);
  EXPECT_EQ(cards->getRemainingDailyQuota(), std::nullopt);
  cards->setDailyLimit(2);
  std::vector<RecallItem> due;
  for (int i = 0; i < 4; ++i) {
    RecallItem c = card(QStringLiteral("d%1").arg(i), QStringLiteral("内科"), QStringLiteral("心"));
    c.inReview = true;
    // The cards fell due 10, 9, 8 and 7 minutes ago, so all four are due and d0 is the oldest.
    c.nextReview = base::Timestamp::now() + std::chrono::minutes(-10 + i);
    due.push_back(c);
  }
  cards->insertCards(due);
  // Four cards are due, but the limit of 2 caps the queue.
  EXPECT_EQ(cards->getTodayQueueCount(), 2);
  // Rated "forgot": due again in ten minutes, counted against the limit.
  cards->rateCard(due[0], review::ReviewGrade::forgot);
  EXPECT_EQ(cards->getRemainingDailyQuota(), 1);
  // One review of two is used up, which leaves room for one card. d0 is no longer due, so the
  // oldest of the rest, d1, takes the place.
  const auto queue = cards->getTodayQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].id, QStringLiteral("d1"));
}

TEST_F(CardService, WritesScheduleOnePushOnlyWhenSignedIn) {
  cards->insertCards({card(QStringLiteral("p1"), QStringLiteral("内科"), QStringLiteral("心"))});
  // The one-hour delay keeps the push waiting, which is what makes it visible here.
  EXPECT_TRUE(cards->pushPending());
  fx.signOut();
  // Closing for the switch drops the push still waiting from the signed-in account, so the next
  // check starts from none.
  cards->closeForAccountSwitch();
  EXPECT_FALSE(cards->pushPending());
  cards->insertCards({card(QStringLiteral("p2"), QStringLiteral("内科"), QStringLiteral("心"))});
  EXPECT_FALSE(cards->pushPending());
  EXPECT_FALSE(awaitTask(cards->syncWithCloud()));
}

TEST(CardCloudPath, RefusesIdsThatCouldLeaveTheirFolder) {
  EXPECT_EQ(FlashcardService::cloudPathFor(QStringLiteral("3f2a-uid")), QStringLiteral("3f2a-uid/flashcards/flashcards_backup.json"));
  // An empty id, either kind of slash and two dots in a row are refused, even inside a name as in
  // "a..b". The caller gets no path at all instead of a corrected one.
  for (const char* bad : {"", "a/b", "..", "../x", "a..b", "a\\b"})
    EXPECT_EQ(FlashcardService::cloudPathFor(QString::fromUtf8(bad)), std::nullopt) << bad;
}

TEST_F(CardService, NoteCardListsReachTheStoreWhole) {
  // The bare string between the two objects is skipped. The second card names another book, yet it
  // is found under the titles passed in, so those win over the card's own.
  cards->storeNoteCardList(QString::fromUtf8(R"([{"id":"n1","front":"甲","back":"一","interval":3,"nextReviewTime":1000},"说明",)"
                                             R"({"id":"n2","front":"乙","back":"二","bookTitle":"别处"}])"),
                           QStringLiteral("内科"), QStringLiteral("心衰"));
  const Json stored = cards->db().noteCardRows(QStringLiteral("内科"), QStringLiteral("心衰"));
  ASSERT_EQ(stored.size(), 2u);
  // The list's front and back are stored as question and answer.
  EXPECT_EQ(stored[0]["question"], "甲");
  EXPECT_EQ(stored[0]["interval"], 3);
  EXPECT_EQ(stored[1]["answer"], "二");

  // An unreadable list, or one card that cannot be read, stores nothing and throws nothing.
  cards->storeNoteCardList(QStringLiteral("不是JSON"), QStringLiteral("外科"), QStringLiteral("x"));
  cards->storeNoteCardList(QString::fromUtf8(R"([{"id":"n3","front":"丙","back":"三"},{"id":"n4","front":"丁","nextReviewTime":"明天"}])"),
                           QStringLiteral("外科"), QStringLiteral("x"));
  // Both rejected lists used these titles, so one count covers them. n3 is readable by itself, and
  // its absence shows that a list is stored whole or not at all.
  EXPECT_EQ(cards->db().noteCardRows(QStringLiteral("外科"), QStringLiteral("x")).size(), 0u);
}

}  // namespace

// The pages' reads go through the service and answer what the store holds: documents by
// category and id, a note's cards, the review plan's counts and the due and upcoming cards.
TEST_F(CardService, PagesReadTheStoreThroughTheService) {
  FlashcardDoc heart;
  heart.id = QStringLiteral("doc_heart");
  heart.title = QStringLiteral("心脏");
  heart.category = QStringLiteral("内科");
  FlashcardDoc bone = heart;
  bone.id = QStringLiteral("doc_bone");
  bone.title = QStringLiteral("骨折");
  bone.category = QStringLiteral("外科");
  cards->saveDoc(heart);
  cards->saveDoc(bone);
  RecallItem docCard = card(QStringLiteral("d1"), QStringLiteral("闪卡笔记"), QStringLiteral("心脏"));
  // The document id is what ties the card to its document; its book and node titles do not.
  docCard.docId = heart.id;
  cards->syncDocCards(heart.id, {docCard});

  // All due times are set against the service's clock and the same value is passed to the queries,
  // so the result does not depend on how long the test runs.
  const base::Timestamp now = cards->now();
  RecallItem due = card(QStringLiteral("due"), QStringLiteral("内科"), QStringLiteral("A"));
  due.nextReview = now + std::chrono::hours(-1);
  RecallItem later = card(QStringLiteral("later"), QStringLiteral("内科"), QStringLiteral("A"));
  later.nextReview = now + std::chrono::hours(24);
  RecallItem loose = card(QStringLiteral("loose"), QStringLiteral("内科"), QStringLiteral("A"));
  // Just as overdue as the due card but inserted outside the plan, so only the plan filter
  // separates them.
  loose.nextReview = due.nextReview;
  cards->insertCards({due, later}, true);
  cards->insertCards({loose}, false);

  auto ids = [](const std::vector<RecallItem>& list) {
    QStringList out;
    for (const RecallItem& c : list) out << c.id;
    return out;
  };
  // Sorted because the test does not rely on the order in which documents come back.
  auto docIds = [](const std::vector<FlashcardDoc>& list) {
    QStringList out;
    for (const FlashcardDoc& d : list) out << d.id;
    out.sort();
    return out;
  };
  EXPECT_EQ(docIds(cards->getAllDocs()), (QStringList{QStringLiteral("doc_bone"), QStringLiteral("doc_heart")}));
  EXPECT_EQ(docIds(cards->getAllDocs(QStringLiteral("外科"))), QStringList{QStringLiteral("doc_bone")});
  ASSERT_TRUE(cards->getDocById(heart.id).has_value());
  EXPECT_EQ(cards->getDocById(heart.id)->title, QStringLiteral("心脏"));
  EXPECT_FALSE(cards->getDocById(QStringLiteral("doc_none")).has_value());
  EXPECT_TRUE(cards->getAllCategories().contains(QStringLiteral("内科")));
  EXPECT_TRUE(cards->getAllCategories().contains(QStringLiteral("外科")));
  EXPECT_EQ(ids(cards->getCardsByDocId(heart.id)), QStringList{QStringLiteral("d1")});
  EXPECT_TRUE(cards->getCardsByDocId(bone.id).empty());

  EXPECT_EQ(cards->noteCardRows(QStringLiteral("内科"), QStringLiteral("A")).size(), 3u);
  EXPECT_TRUE(cards->noteCardRows(QStringLiteral("内科"), QStringLiteral("B")).empty());
  // Two of the node's three cards are in the plan: due and later, but not loose.
  EXPECT_EQ(cards->getInReviewStats(QStringLiteral("内科"), QStringLiteral("A"), {}), (InReviewStats{2, 3}));
  EXPECT_EQ(ids(cards->getDueCards(now, QStringLiteral("内科"), QStringLiteral("A"), true)), QStringList{QStringLiteral("due")});
  QStringList dueAny = ids(cards->getDueCards(now, QStringLiteral("内科"), QStringLiteral("A"), false));
  dueAny.sort();
  EXPECT_EQ(dueAny, (QStringList{QStringLiteral("due"), QStringLiteral("loose")}));
  // due is already past its time, and loose and d1 are outside the plan, which leaves later.
  EXPECT_EQ(ids(cards->getUpcomingCards(std::nullopt)), QStringList{QStringLiteral("later")});
  // The result is the number of cards changed. The document has one card, so the plan grows from 2
  // to 3.
  ASSERT_EQ(cards->setInReview(true, heart.id), std::optional<int>(1));
  EXPECT_EQ(cards->getInReviewCardsCount(), 3);
  EXPECT_EQ(cards->getDocInReviewCounts(), (std::map<QString, int>{{heart.id, 1}}));
  EXPECT_EQ(cards->getInReviewStats({}, {}, heart.id), (InReviewStats{1, 1}));
  EXPECT_EQ(cards->getReviewedTodayCount(), 0);
}

namespace {
// Holds a one-worker lane with a job until released (at the latest when it goes).
struct HeldLane {
  // With a single worker, the job waiting on the gate keeps whatever is queued behind it from
  // starting.
  hz::base::Lane lane{QStringLiteral("io"), 1};
  QSemaphore gate;
  HeldLane() {
    (void)lane.run([this] { gate.acquire(); });
  }
  // The flag makes a second call do nothing, so a test can release early and the destructor can
  // still call this.
  void release() {
    if (!released) gate.release();
    released = true;
  }
  // Covers a test that leaves early on a failed assertion, where the worker would otherwise stay
  // blocked.
  ~HeldLane() { release(); }
  bool released = false;
};
}  // namespace

TEST_F(CardService, ARatingCommitsOnItsLaneWhileTheWindowsThreadGoesOn) {
  HeldLane held;
  FlashcardService::Options o = options();
  o.commits = &held.lane;
  cards = std::make_unique<FlashcardService>(fx.prefs(), fx.engine().get<accounts::AccountScopedDb>(), &fx.client(),
                                             &fx.store(), o);
  cards->insertCards({card(QStringLiteral("r1"), QStringLiteral("外科"), QStringLiteral("无此笔记"))});
  // The insert can be read back although the lane is blocked, so inserting does not go through
  // that lane.
  const RecallItem before = cards->db().getCardsByIds({QStringLiteral("r1")}).at(0);

  base::AsyncScope scope;
  std::optional<RecallItem> rated;
  // The coroutine gets its values as parameters, not captures: the lambda is a temporary that is
  // gone once spawn returns, while parameters live in the coroutine's own frame. out refers to
  // rated, which is filled when the commit finishes.
  scope.spawn([](FlashcardService* s, RecallItem c, std::optional<RecallItem>& out) -> base::Task<> {
    base::Task<RecallItem> committing = s->commitRating(c, review::ReviewGrade::easy);
    out = co_await std::move(committing);
  }(cards.get(), before, rated));
  // The commit waits behind the held job on the lane: nothing is stored yet, and the
  // window's thread is free (it reads the store meanwhile).
  EXPECT_FALSE(rated);
  EXPECT_EQ(cards->db().getCardsByIds({QStringLiteral("r1")}).at(0).repetitions, before.repetitions);

  held.release();
  ASSERT_TRUE(test::waitUntil([&] { return rated.has_value(); }));
  EXPECT_EQ(rated->repetitions, 1);
  const RecallItem stored = cards->db().getCardsByIds({QStringLiteral("r1")}).at(0);
  EXPECT_EQ(stored.repetitions, 1);
  // Compared as text, so a difference finer than the ISO form shows does not count.
  EXPECT_EQ(stored.nextReview.toLocalIso8601(), rated->nextReview.toLocalIso8601());
  EXPECT_NEAR(stored.easinessFactor, rated->easinessFactor, 1e-9);
  EXPECT_TRUE(cards->pushPending()) << "the commit asks for a snapshot pass";
  // cards belongs to the fixture and held to this function, so without the reset the service would
  // outlive the lane it points to.
  cards.reset();  // before the lane it commits on
}
