/*
 * Runs the day's review queue, its counts and the in-plan switch against a real card database
 * whose clock the tests move. Cards go in through the ordinary insert, while rating times are
 * written straight into the table, so a test can place a review at any minute. The results depend
 * on how three times compare: the clock, a card's due time and the local midnight that starts the
 * day.
 */
#include "flashcards/card_db_fixture.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::flashcards;
using test::at;

namespace {

class CardQueue : public ::testing::Test, public test::CardDbFixture {
 protected:
  // `n` cards in the plan, due one minute apart from `firstDue`, ids "<stem>NN".
  void addDue(const QString& stem, int n, base::Timestamp firstDue, bool inPlan = true) {
    // The padded number makes the ids sort like the due times: n00 is due first and n24 last.
    std::vector<RecallItem> cards;
    for (int i = 0; i < n; ++i) {
      RecallItem c = mapCard(stem + QString::number(i).rightJustified(2, QLatin1Char('0')));
      c.nextReview = firstDue + std::chrono::minutes(i);
      c.inReview = inPlan;
      cards.push_back(c);
    }
    db->insertCards(cards);
  }
  void reviewedAt(const QString& id, base::Timestamp when, base::Timestamp due) {
    // Touches just the two time columns, leaving the repetition counts and the change stamp as the
    // insert left them. The text has the same local form as the database's own start of day.
    exec(QStringLiteral("UPDATE flashcards SET last_reviewed = '%1', next_review = '%2' WHERE id = '%3'")
             .arg(when.toLocalIso8601(), due.toLocalIso8601(), id));
  }
  std::vector<QString> queueIds(std::optional<int> quota) {
    std::vector<QString> ids;
    for (const auto& c : db->getTodayQueue(quota)) ids.push_back(c.id);
    // Each queue read also checks that the separate count query agrees with the list for the same
    // quota.
    EXPECT_EQ(db->getTodayQueueCount(quota), static_cast<int>(ids.size()));
    return ids;
  }
};

TEST_F(CardQueue, TheQuotaCapsOnlyCardsNotSeenToday) {
  // Noon on the 10th: the cards due from 13:00 are not due yet, and those outside the plan must be
  // missing from every count below although they are overdue.
  clock = at(10, 12);
  addDue(QStringLiteral("n"), 25, at(9, 8));        // due yesterday, never rated
  addDue(QStringLiteral("later"), 3, at(10, 13));  // due after now
  addDue(QStringLiteral("out"), 3, at(9, 8), false);
  // Two cards failed this morning and due again; one rated yesterday.
  addDue(QStringLiteral("f"), 2, at(9, 7));
  reviewedAt(QStringLiteral("f00"), at(10, 8), at(10, 8, 10));
  reviewedAt(QStringLiteral("f01"), at(10, 9), at(10, 9, 10));
  addDue(QStringLiteral("y"), 1, at(9, 6));
  // Rated one minute before midnight, so it is unseen today and takes a place in the quota. Its
  // due time of 06:00 puts it ahead of n00 at 08:00.
  reviewedAt(QStringLiteral("y00"), at(9, 23, 59), at(9, 6));

  struct Case {
    std::optional<int> quota;
    size_t want;
  };
  // 28 cards are due: 25 + 2 + 1. The two failed this morning are outside the quota, so 20 gives
  // 22 and 5 gives 7, while zero and a negative quota both leave those two.
  for (const Case& c : {Case{std::nullopt, 28}, Case{20, 22}, Case{5, 7}, Case{0, 2}, Case{-3, 2}}) {
    const auto ids = queueIds(c.quota);
    // In the failure message -99 stands for no quota.
    ASSERT_EQ(ids.size(), c.want) << (c.quota ? *c.quota : -99);
    // Relearning first, then the others soonest first (yesterday's rating counts as unseen).
    EXPECT_EQ(ids[0], QStringLiteral("f00"));
    EXPECT_EQ(ids[1], QStringLiteral("f01"));
    if (ids.size() > 2) {
      EXPECT_EQ(ids[2], QStringLiteral("y00"));
    }
    if (ids.size() > 3) {
      EXPECT_EQ(ids[3], QStringLiteral("n00"));
    }
  }
  EXPECT_EQ(db->getReviewedTodayCount(), 2);
  EXPECT_EQ(db->reviewedTodayIds(), (QSet<QString>{QStringLiteral("f00"), QStringLiteral("f01")}));
  EXPECT_EQ(db->getDueCardsCount(), 28);
  // The plan holds the 28 due cards and the three that come later.
  EXPECT_EQ(db->getInReviewCardsCount(), 31);
  // Upcoming cards are those in the plan whose time is still ahead, soonest first; without a limit
  // all three come back.
  const auto upcoming = db->getUpcomingCards(2);
  ASSERT_EQ(upcoming.size(), 2u);
  EXPECT_EQ(upcoming[0].id, QStringLiteral("later00"));
  EXPECT_EQ(db->getUpcomingCards(std::nullopt).size(), 3u);
}

TEST_F(CardQueue, TodayStartsAtLocalMidnight) {
  clock = at(10, 0, 5);
  addDue(QStringLiteral("c"), 2, at(9, 8));
  reviewedAt(QStringLiteral("c00"), at(9, 23, 59), at(9, 8));
  // A rating at exactly 00:00 belongs to the new day, so the lower bound is inclusive. With a
  // quota of 0 the queue then shows this card alone.
  reviewedAt(QStringLiteral("c01"), at(10, 0, 0), at(9, 8));
  EXPECT_EQ(db->todayStartText(), QStringLiteral("2024-05-10T00:00:00.000"));
  EXPECT_EQ(db->reviewedTodayIds(), QSet<QString>{QStringLiteral("c01")});
  EXPECT_EQ(queueIds(0), std::vector<QString>{QStringLiteral("c01")});
}

TEST_F(CardQueue, DueCardsByNoteWithOrWithoutThePlan) {
  clock = at(10, 12);
  addDue(QStringLiteral("in"), 2, at(9, 8));
  addDue(QStringLiteral("out"), 1, at(9, 7), false);
  // Without further arguments only cards in the plan are returned. Passing false adds the third
  // card, which leads because it is due an hour earlier.
  EXPECT_EQ(db->getDueCards(clock).size(), 2u);
  const auto all = db->getDueCards(clock, QStringLiteral("内科"), QStringLiteral("心衰"), false);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].id, QStringLiteral("out00"));
  EXPECT_TRUE(db->getDueCards(clock, QStringLiteral("外科"), {}, false).empty());
  // The moment passed in decides, not the clock: at 07:30 only the card due at 07:00 counts.
  EXPECT_TRUE(db->getDueCards(at(9, 7, 30), {}, {}, false).size() == 1);
}

TEST_F(CardQueue, SetInReviewCountsTheWantedStateAndStampsOnlyChanges) {
  clock = at(10, 12);
  FlashcardDoc d;
  d.id = QStringLiteral("d1");
  d.title = QStringLiteral("心衰");
  d.category = QStringLiteral("内科");
  d.content = QStringLiteral("x");
  db->saveDoc(d);
  addDue(QStringLiteral("m"), 2, at(9, 8), false);
  // The card's own book and node differ from the note on purpose, so it can be reached only
  // through its document, whose category and title match the note.
  RecallItem docCard = mapCard(QStringLiteral("doc"), QStringLiteral("别的书"), QStringLiteral("别的节点"));
  docCard.docId = QStringLiteral("d1");
  docCard.docTitle = QStringLiteral("心衰");
  db->insertCards({docCard});

  // Neither a document nor both titles: nothing.
  EXPECT_EQ(db->setInReview(true, {}, QStringLiteral("内科"), {}), std::nullopt);
  EXPECT_EQ(db->getInReviewStats({}, {}, {}), (InReviewStats{0, 0}));
  // A note takes in the document named like it.
  EXPECT_EQ(db->getInReviewStats(QStringLiteral("内科"), QStringLiteral("心衰"), {}), (InReviewStats{0, 3}));
  clock = at(10, 13);
  // Three cards: the two of the note and the one of the document. This call stamps them with
  // 13:00, which the checks below rely on.
  EXPECT_EQ(db->setInReview(true, {}, QStringLiteral("内科"), QStringLiteral("心衰")), 3);
  EXPECT_EQ(db->getInReviewStats({}, {}, QStringLiteral("d1")), (InReviewStats{1, 1}));
  // Again: the same count, and nobody is stamped anew.
  clock = at(10, 14);
  EXPECT_EQ(db->setInReview(true, QStringLiteral("d1"), {}, {}), 1);
  EXPECT_EQ(column(QStringLiteral("doc"), "updated_at").toString(), at(10, 13).toLocalIso8601());
  EXPECT_EQ(db->setInReview(false, QStringLiteral("d1"), {}, {}), 1);
  EXPECT_EQ(column(QStringLiteral("doc"), "updated_at").toString(), at(10, 14).toLocalIso8601());

  // A document with no card in the plan has no entry at all, rather than an entry of zero. The two
  // cards of the note are still in the plan here.
  EXPECT_EQ(db->getDocInReviewCounts(), (std::map<QString, int>{}));
  db->setInReview(true, QStringLiteral("d1"), {}, {});
  EXPECT_EQ(db->getDocInReviewCounts(), (std::map<QString, int>{{QStringLiteral("d1"), 1}}));
  // The note and the document of the same title share one entry; every document counts
  // under the mirror book.
  EXPECT_EQ(db->getNodeInReviewCounts(QStringLiteral("内科")), (std::map<QString, int>{{QStringLiteral("心衰"), 3}}));
  EXPECT_EQ(db->getNodeInReviewCounts(QStringLiteral("闪卡笔记")), (std::map<QString, int>{{QStringLiteral("心衰"), 1}}));
  EXPECT_EQ(db->getNodeInReviewCounts(QStringLiteral("外科")), (std::map<QString, int>{}));
}

}  // namespace
