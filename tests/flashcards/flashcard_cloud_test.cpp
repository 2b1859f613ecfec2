// One account on two computers against the stand-in: cards, their due dates and deletions
// travel through the snapshot, and nobody else can read or overwrite it.
#include "accounts/core/account_scope.h"
#include "base/json.h"
#include "flashcards/core/flashcard_service.h"
#include "net/auth_types.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "net/backend_harness.h"
#include "notes/notes_fixture.h"
#include "notes/two_computers.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::flashcards;
using test::awaitTask;

namespace {

// Computers a and b come from the base fixture. Each test builds its card services on top of them
// and moves cards between the two only by running sync passes.
class TwoComputers : public test::TwoComputersOnStandIn {
 protected:
  static std::unique_ptr<FlashcardService> cardsOf(test::NotesFixture& p) {
    FlashcardService::Options o;
    // A short debounce, so that waiting for pushPending to clear takes little of the test's time.
    o.pushDelay = std::chrono::milliseconds(50);
    return std::make_unique<FlashcardService>(p.prefs(), p.engine().get<accounts::AccountScopedDb>(), &p.client(),
                                              &p.store(), o);
  }
  // Every card shares one book and one node title, which lets a single deleteMapCards call remove
  // them all.
  static RecallItem card(const QString& id) {
    RecallItem c;
    c.id = id;
    c.question = QStringLiteral("Q ") + id;
    c.answer = QStringLiteral("A ") + id;
    c.bookTitle = QStringLiteral("内科");
    c.nodeTitle = QStringLiteral("心衰");
    c.inReview = true;
    return c;
  }
};

TEST_F(TwoComputers, CardsDueDatesAndDeletionsArrive) {
  signInBoth("cards");
  auto cardsA = cardsOf(a);
  auto cardsB = cardsOf(b);

  // Nothing in the cloud yet: the first pass uploads A's state.
  cardsA->insertCards({card(QStringLiteral("c1")), card(QStringLiteral("c2"))}, true);
  // Rating c1 gives it a due date and an interval that c2 lacks, so the download has review
  // progress to carry and not just text.
  const RecallItem rated = cardsA->rateCard(cardsA->db().getCardsByIds({QStringLiteral("c1")}).at(0), review::ReviewGrade::good);
  ASSERT_TRUE(awaitTask(cardsA->syncWithCloud()));

  // Taken before the pass: the revision must rise by one for the whole download, although two
  // cards arrive.
  const int revision = cardsB->syncRevision();
  ASSERT_TRUE(awaitTask(cardsB->syncWithCloud()));
  EXPECT_EQ(cardsB->syncRevision(), revision + 1);
  const auto onB = cardsB->db().getCardsByIds({QStringLiteral("c1"), QStringLiteral("c2")});
  ASSERT_EQ(onB.size(), 2u);
  EXPECT_EQ(onB[0].nextReview.toLocalIso8601(), rated.nextReview.toLocalIso8601());
  EXPECT_EQ(onB[0].interval, 1);
  // c2 was never rated, so this shows the review flag travelling by itself.
  EXPECT_TRUE(onB[1].inReview);

  // B deletes the note's cards; A's next pass (after its debounced push) drops them.
  awaitTask(cardsB->deleteMapCards(QStringLiteral("内科"), QStringLiteral("心衰")));
  // The debounced push has to finish first, so that the explicit passes below start from a settled
  // state.
  ASSERT_TRUE(test::waitUntil([&] { return !cardsB->pushPending(); }, 5000));
  ASSERT_TRUE(awaitTask(cardsB->syncWithCloud()));
  ASSERT_TRUE(awaitTask(cardsA->syncWithCloud()));
  // A still held both cards when its pass began. Zero shows that the deletion won and that A's
  // copies were not merged back in.
  EXPECT_EQ(cardsA->db().getTotalCardsCount(), 0);

  // A's new card reaches B; two passes at once run one after the other.
  cardsA->insertCards({card(QStringLiteral("c3"))}, true);
  bool first = false;
  bool second = false;
  // The lambda captures nothing and takes pointers as parameters: parameters are copied into the
  // coroutine's frame, whereas captures would die with the temporary lambda at the end of this
  // statement.
  a.engine().spawn([](FlashcardService* s, bool* out) -> base::Task<> { *out = co_await s->syncWithCloud(); }(cardsA.get(), &first));
  a.engine().spawn([](FlashcardService* s, bool* out) -> base::Task<> { *out = co_await s->syncWithCloud(); }(cardsA.get(), &second));
  // The tasks write through pointers to these locals, so the test must not go on before both have
  // finished.
  ASSERT_TRUE(test::waitUntil([&] { return first && second; }, 15000));
  ASSERT_TRUE(awaitTask(cardsB->syncWithCloud()));
  EXPECT_EQ(cardsB->db().getCardsByIds({QStringLiteral("c3")}).size(), 1u);
  EXPECT_EQ(cardsB->db().getCardsByIds({QStringLiteral("c1")}).size(), 0u);
}

TEST_F(TwoComputers, SigningOutWhileThePassDownloadsKeepsTheAccountsCardsOutOfTheGuestStore) {
  signInBoth("cards-signout");
  auto cardsA = cardsOf(a);
  auto cardsB = cardsOf(b);
  cardsB->insertCards({card(QStringLiteral("c1"))}, true);
  ASSERT_TRUE(test::waitUntil([&] { return !cardsB->pushPending(); }, 5000));
  ASSERT_TRUE(awaitTask(cardsB->syncWithCloud()));

  // The pass has sent its download when the sign-out clears the session.
  std::optional<bool> completed;
  // The optional tells a pass that is still running (empty) from one that ended without completing
  // (false).
  a.engine().spawn([](FlashcardService* s, std::optional<bool>* out) -> base::Task<> {
    *out = co_await s->syncWithCloud();
  }(cardsA.get(), &completed));
  awaitTask(a.client().signOut());
  ASSERT_TRUE(test::waitUntil([&] { return completed.has_value(); }, 15000));
  EXPECT_FALSE(*completed);
  // After the sign-out this count reads the guest's store, where the account's c1 must not appear.
  EXPECT_EQ(cardsA->db().getTotalCardsCount(), 0);
}

TEST_F(TwoComputers, AnotherUserCanNeitherReadNorOverwriteTheSnapshot) {
  signIn(a, uniqueEmail("owner"));
  signIn(b, uniqueEmail("stranger"));
  auto cardsA = cardsOf(a);
  cardsA->insertCards({card(QStringLiteral("secret"))});
  ASSERT_TRUE(awaitTask(cardsA->syncWithCloud()));
  const QString path = *FlashcardService::cloudPathFor(a.client().currentUserId());

  // B is signed in to an account of its own, so a refusal here is about whose file it is and not
  // about a missing session.
  net::StorageBucket bucket = b.client().storage(QStringLiteral("user_data"));
  try {
    awaitTask(bucket.download(path));
    // Without this line a download that succeeds would leave the try block quietly and the test
    // would pass.
    ADD_FAILURE() << "a stranger read the snapshot";
  } catch (const net::ApiError& e) {
    EXPECT_EQ(e.status(), 404);
  }
  net::FileOptions o;
  // With upsert off, the upload could fail merely because the file exists, which would prove
  // nothing about access.
  o.upsert = true;
  EXPECT_THROW(awaitTask(bucket.upload(path, QByteArray("{}"), o)), net::ApiError);
  // The owner's snapshot is intact.
  auto fresh = cardsOf(a);
  ASSERT_TRUE(awaitTask(fresh->syncWithCloud()));
  EXPECT_EQ(fresh->db().getCardsByIds({QStringLiteral("secret")}).size(), 1u);
}

}  // namespace
