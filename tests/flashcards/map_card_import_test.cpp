// Cards made from a mind map's topics and annotations, and the import of a note's cards
// into the card database before it is reviewed.
#include "flashcards/core/flashcard_service.h"
#include "flashcards/core/map_card_import.h"

#include "accounts/core/account_scope.h"
#include "base/json.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::flashcards;
using base::Json;
using test::awaitTask;

namespace {

// Root A (two children), B with a body and a summary annotation, C (tagged title) with two
// leaves, D a leaf with an association, E a leaf with a blank and a mnemonic annotation.
const char* kMap = R"({"rootNode":{"id":"r","text":"A","children":[
  {"id":"b","text":"B","content":" 心输出量<u>下降</u> ","qeltAnnotations":[{"id":"q1","type":"tesk","content":" 要点X "}]},
  {"id":"c","text":"<font color=\"red\">C</font> ","children":[
    {"id":"d","text":"D","qeltAnnotations":[{"id":"q2","type":"vok","content":"联想"}]},
    {"id":"e","text":"E","qeltAnnotations":[{"id":"q3","type":"kivrel","content":"   "},{"id":"q4","type":"ravel","content":"口诀"}]},
    "not a topic"]}]}})";

// One card as it should come out of kMap. The path of a topic's own card ends at its parent ("K ›
// A" for B), while an annotation's path includes the topic itself ("K › A › B").
struct Expected {
  const char* front;
  const char* back;
  const char* path;
};
// A topic's own card comes first, then its annotations, then its children. D and E have neither
// body nor children and give only annotation cards, and E's blank annotation gives none, so six
// remain. Colour tags are stripped from titles, but markup inside a body stays.
const Expected kMapCards[] = {
    {"【K】请简述「A」的核心分支要点：", "• B\n• C", "K"},
    {"【K › A】请简述「B」的核心要点与机制：", "心输出量<u>下降</u>", "K › A"},
    {"【K › A › B】要点提炼：", "要点X", "K › A › B"},
    {"【K › A】请简述「C」的核心分支要点：", "• D\n• E", "K › A"},
    {"【K › A › C › D】关联延展：", "联想", "K › A › C › D"},
    {"【K › A › C › E】核心助记：", "口诀", "K › A › C › E"},
};

TEST(MapCards, TopicsAndAnnotationsGiveCardsInTreeOrder) {
  const base::Timestamp now = base::Timestamp::fromLocal(2024, 5, 1, 9);
  // The map may arrive as JSON text or as a parsed tree, and both must give the same cards.
  for (const Json& source : {Json(kMap), Json::parse(kMap)}) {
    const auto cards = cardsFromMindMap(source, QStringLiteral("K"), now);
    // Also guards the indexing of kMapCards in the loop.
    ASSERT_EQ(cards.size(), std::size(kMapCards));
    QSet<QString> ids;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      const Json& c = cards[i];
      SCOPED_TRACE(kMapCards[i].front);
      EXPECT_EQ(c["front"], kMapCards[i].front);
      EXPECT_EQ(c["back"], kMapCards[i].back);
      EXPECT_EQ(c["path_context"], kMapCards[i].path);
      // A new card is due at the moment it is made, with an untouched schedule.
      EXPECT_EQ(c["nextReviewTime"], now.millis());
      EXPECT_EQ(c["interval"], 0);
      EXPECT_EQ(c["easeFactor"], 2.5);
      EXPECT_EQ(c["repetitions"], 0);
      ids.insert(base::jsonString(c, "id"));
    }
    EXPECT_EQ(ids.size(), static_cast<qsizetype>(cards.size()));  // fresh ids
  }
}

TEST(MapCards, UnreadableMapsGiveNoCards) {
  // Covers null, blank text, the text "null", cut-off JSON, a list instead of a map and a root
  // that is not an object. The last one is readable, but a lone leaf without body or annotations
  // has nothing to ask.
  for (const Json& source : {Json(nullptr), Json(""), Json("   "), Json(" null "), Json("{\"rootNode\":"), Json("[1,2]"),
                             Json::parse(R"({"rootNode":5})"), Json::parse(R"({"rootNode":{"text":"leaf"}})")}) {
    EXPECT_TRUE(cardsFromMindMap(source, QStringLiteral("K"), base::Timestamp::now()).empty()) << source.dump();
  }
}

class NoteImport : public ::testing::Test {
 protected:
  NoteImport() { fx.signIn(); }
  static FlashcardService::Options options() {
    FlashcardService::Options o;
    o.pushDelay = std::chrono::hours(1);
    return o;
  }
  test::NotesFixture fx;
  // Built after fx, which it refers to, and before the constructor body signs in.
  FlashcardService cards{fx.prefs(), fx.engine().get<accounts::AccountScopedDb>(), &fx.client(), &fx.store(), options()};

  // A part left at its default is JSON null, so the note is saved without that card list.
  void saveNote(const QString& book, const QString& chapter, const QString& node, Json ravel, Json flashcards = {},
                Json tesk = {}) {
    notes::NoteContent c;
    c.ravel = std::move(ravel);
    c.hasRavel = true;
    c.flashcards = std::move(flashcards);
    c.tesk = std::move(tesk);
    awaitTask(fx.store().saveContent(book, chapter, node, c));
  }
  // Lists a node's cards through the due query by moving the cutoff 4000 days ahead and leaving
  // the plan filter off. Cards just rated, and so due later, are still included.
  std::vector<RecallItem> nodeCards(const QString& book, const QString& node) {
    return cards.db().getDueCards(cards.db().now() + std::chrono::hours(24 * 4000), book, node, false);
  }
};

TEST_F(NoteImport, AMapOnlyNoteGetsItsMapCardsOnceUnderItsTitles) {
  saveNote(QStringLiteral("K"), QStringLiteral("第一章"), QStringLiteral("心衰"), Json(kMap));
  // The chapter is left empty although the note has one: book and node are enough to find it.
  awaitTask(importMapCards(cards, QStringLiteral("K"), QString(), QStringLiteral("心衰")));
  const auto first = nodeCards(QStringLiteral("K"), QStringLiteral("心衰"));
  ASSERT_EQ(first.size(), std::size(kMapCards));
  QSet<QString> fronts;
  for (const RecallItem& c : first) {
    EXPECT_EQ(c.cardType, QStringLiteral("basic"));
    // Imported cards start outside the review plan.
    EXPECT_FALSE(c.inReview);
    EXPECT_EQ(c.bookTitle, QStringLiteral("K"));
    fronts.insert(c.question);
  }
  // Compared as a set, since the due query need not return tree order.
  for (const Expected& e : kMapCards) EXPECT_TRUE(fronts.contains(QString::fromUtf8(e.front))) << e.front;

  // The node has cards now: a second import derives none, even from a changed map.
  saveNote(QStringLiteral("K"), QStringLiteral("第一章"), QStringLiteral("心衰"),
           Json(R"({"rootNode":{"text":"新","content":"新内容"}})"));
  // The changed root has a body, which alone would be enough for a card, so an unchanged count
  // means the map was not used again.
  awaitTask(importMapCards(cards, QStringLiteral("K"), QStringLiteral("第一章"), QStringLiteral("心衰")));
  const auto second = nodeCards(QStringLiteral("K"), QStringLiteral("心衰"));
  ASSERT_EQ(second.size(), first.size());
  std::vector<QString> a, b;
  for (const auto& c : first) a.push_back(c.id);
  for (const auto& c : second) b.push_back(c.id);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  // The ids are compared too, because cards replaced by the same number of new ones would pass the
  // size check. Sorting removes any dependence on query order.
  EXPECT_EQ(a, b);
}

TEST_F(NoteImport, StoredCardListsKeepTheirIdsAndReviewStateAndBlockTheMapCards) {
  // The bare string is not a card and is skipped, so this list adds only fc1.
  const Json list = Json::array({Json{{"id", "fc1"}, {"front", "Q1"}, {"back", "A1"}, {"path_context", "K › 心"}},
                                 "not a card"});
  // The spaces around the list check that padded text is still read.
  const QString tesk = QStringLiteral(R"(  [{"id":"t1","front":"TQ","back":"TA"}]  )");
  saveNote(QStringLiteral("K"), QStringLiteral("第二章"), QStringLiteral("肺"), Json(kMap), Json(base::toStd(base::dumpJsonText(list))),
           Json(base::toStd(tesk)));
  awaitTask(importMapCards(cards, QStringLiteral("K"), QString(), QStringLiteral("肺")));
  auto stored = nodeCards(QStringLiteral("K"), QStringLiteral("肺"));
  // One card from each stored list, fc1 and t1. The same map gives six cards when the note has no
  // lists.
  ASSERT_EQ(stored.size(), 2u);  // no card from the map: the node has cards
  const auto byId = cards.db().getCardsByIds({QStringLiteral("fc1"), QStringLiteral("t1")});
  ASSERT_EQ(byId.size(), 2u);
  for (const RecallItem& c : byId) {
    EXPECT_EQ(c.bookTitle, QStringLiteral("K"));
    EXPECT_EQ(c.nodeTitle, QStringLiteral("肺"));
  }
  // Picked by id because the lookup's order is not assumed. The size assertion above makes byId[1]
  // valid.
  const RecallItem fc1 = byId[0].id == QLatin1String("fc1") ? byId[0] : byId[1];
  EXPECT_EQ(fc1.question, QStringLiteral("Q1"));
  EXPECT_EQ(fc1.answer, QStringLiteral("A1"));
  EXPECT_EQ(fc1.pathContext, QStringLiteral("K › 心"));

  const RecallItem rated = cards.rateCard(fc1, review::ReviewGrade::good);
  // The rating's write to the note is not awaited, so this import may still read the old schedule
  // there. Either way the stored review state must win.
  awaitTask(importMapCards(cards, QStringLiteral("K"), QStringLiteral("第二章"), QStringLiteral("肺")));
  stored = nodeCards(QStringLiteral("K"), QStringLiteral("肺"));
  EXPECT_EQ(stored.size(), 2u);
  const RecallItem again = cards.db().getCardsByIds({QStringLiteral("fc1")}).at(0);
  EXPECT_EQ(again.repetitions, rated.repetitions);
  EXPECT_EQ(again.interval, rated.interval);
  EXPECT_EQ(again.nextReview, rated.nextReview);
}

TEST_F(NoteImport, AMissingNoteOrAnUnreadableListStoresNothing) {
  awaitTask(importMapCards(cards, QStringLiteral("K"), QString(), QStringLiteral("无此笔记")));
  EXPECT_TRUE(nodeCards(QStringLiteral("K"), QStringLiteral("无此笔记")).empty());
  // One card that cannot be read keeps the whole list out.
  EXPECT_FALSE(cards.storeNoteCardList(QStringLiteral(R"([{"id":"x","front":"Q"},{"id":"y","repetitions":"many"}])"),
                                 QStringLiteral("K"), QStringLiteral("坏")));
  // A single card object is refused, since the outer value must be a list.
  EXPECT_FALSE(cards.storeNoteCardList(QStringLiteral(R"({"id":"x"})"), QStringLiteral("K"), QStringLiteral("坏")));
  // Checks both refused inputs at once. Card x was readable, so an empty node shows that nothing
  // was stored before y failed.
  EXPECT_TRUE(nodeCards(QStringLiteral("K"), QStringLiteral("坏")).empty());
}

}  // namespace
