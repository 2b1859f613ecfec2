// The cards made from a note-backed map: merged into the note's card part keeping what was
// learned, the note's other parts kept (or taken from the opened record when the note is not
// stored here), following the note when its map renames it, and put into the card store.
#include "flashcards/core/note_card_store.h"

#include "accounts/core/account_scope.h"
#include "engine/engine.h"
#include "flashcards/core/card_database.h"
#include "flashcards/core/flashcard_service.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

using namespace hz::flashcards;
using hz::base::Json;
using hz::test::awaitTask;

TEST(NoteCardStore, RegeneratedCardsKeepWhatWasLearned) {
  const Json stored = Json::array({
      Json{{"id", "c1"}, {"front", "心衰病因"}, {"back", "旧"}, {"interval", 6}, {"easeFactor", 2.2}, {"repetitions", 3},
           {"nextReviewTime", 1700}},
      Json{{"id", "c2"}, {"front", "心衰分级"}, {"interval", 1}},
      Json{{"id", "c3"}, {"front", "不再生成"}, {"repetitions", 5}},
  });
  const QString generated = QStringLiteral(
      R"([{"front":"心衰病因","back":"新"},{"front":"心衰分级"},{"front":"新卡"},"不是卡片"])");
  struct Case {
    const char* name;
    Json stored;
  };
  // The card part is kept as JSON text by some writers and as a list by others.
  const Case cases[] = {{"list", stored}, {"text", Json(stored.dump())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json merged = mergeGeneratedCards(c.stored, generated, 99);
    ASSERT_EQ(merged.size(), 5u);
    EXPECT_EQ(merged[0], (Json{{"front", "心衰病因"}, {"back", "新"}, {"id", "c1"}, {"interval", 6}, {"easeFactor", 2.2},
                               {"repetitions", 3}, {"nextReviewTime", 1700}}));
    EXPECT_EQ(merged[1], (Json{{"front", "心衰分级"}, {"id", "c2"}, {"interval", 1}, {"easeFactor", 2.5},
                               {"repetitions", 0}, {"nextReviewTime", 99}}));
    EXPECT_EQ(merged[2], (Json{{"front", "新卡"}})) << "a new card gets no schedule";
    EXPECT_EQ(merged[3], Json("不是卡片"));
    EXPECT_EQ(merged[4], stored[2]) << "an earlier card the new list does not name stays, review state and all";
  }
  EXPECT_THROW(mergeGeneratedCards(stored, QStringLiteral("{\"front\":1}"), 0), std::runtime_error);
}

TEST(NoteCardStore, CardsAreStoredWithTheNoteKept) {
  hz::test::NotesFixture f;
  hz::notes::NoteContent c;
  c.ravel = "{\"rootNode\":{\"text\":\"n\"}}";
  c.hasRavel = true;
  c.kivrel = "[{\"question\":\"q\"}]";
  c.tesk = Json::array({Json{{"id", "old"}, {"front", "F"}, {"interval", 4}}});
  c.isPinned = true;
  awaitTask(f.store().saveContent("B", "", "n", c));
  const auto store = NoteCardStores(f.store(), nullptr).open(hz::notes::NoteAddress{"B", "", "n"});
  EXPECT_EQ(awaitTask(store->save(QStringLiteral(R"([{"front":"F","back":"b"}])"))),
            std::nullopt);
  const Json r = *awaitTask(f.store().loadContent("B", "", "n"));
  const Json cards = *hz::base::parseJson(hz::base::toQt(r["tesk"].get<std::string>()));
  EXPECT_EQ(cards[0]["id"], "old");
  EXPECT_EQ(cards[0]["interval"], 4);
  EXPECT_EQ(r["kivrel"], "[{\"question\":\"q\"}]") << "the other parts stay";
  EXPECT_EQ(r["is_pinned"], true);
  EXPECT_TRUE(awaitTask(store->save(QStringLiteral("nope"))).has_value());
}

TEST(NoteCardStore, ANoteNotStoredHereTakesTheOpenedPartsAndCardsFollowARename) {
  hz::test::NotesFixture f;
  FlashcardService::Options o;
  o.pushDelay = std::chrono::hours(1);  // no upload during the test
  FlashcardService cards(f.prefs(), f.engine().get<hz::accounts::AccountScopedDb>(), nullptr, &f.store(), o);
  NoteCardStores stores(f.store(), &cards, [] { return qint64(5); });
  // Found in the cloud only: the opened record is all there is of the note.
  const Json opened{{"vok", "关联"},
                    {"kivrel", "[{\"question\":\"q\"}]"},
                    {"tesk", R"([{"id":"k","front":"病因","interval":3}])"},
                    {"ravel", R"({"rootNode":{"text":"肺炎"}})"},
                    {"is_pinned", true}};
  const auto store = stores.open(hz::notes::NoteAddress{"内科学", "", "肺炎"}, opened);
  ASSERT_EQ(awaitTask(store->save(R"([{"front":"病因","back":"细菌"}])")), std::nullopt);
  const Json r = *awaitTask(f.store().loadContent("内科学", "", "肺炎"));
  EXPECT_EQ(r["vok"], "关联");
  EXPECT_EQ(r["kivrel"], "[{\"question\":\"q\"}]");
  EXPECT_EQ(r["is_pinned"], true);
  EXPECT_EQ(r["ravel"], R"({"rootNode":{"text":"肺炎"}})");
  const Json kept = *hz::base::parseJson(hz::base::toQt(r["tesk"].get<std::string>()));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["id"], "k") << "the opened card's schedule is kept";
  EXPECT_EQ(kept[0]["interval"], 3);
  EXPECT_EQ(kept[0]["nextReviewTime"], 5);

  // The map's save renames the note: its cards go with it, not back under the old title.
  auto doc = f.engine().get<hz::notes::NoteDocuments>().open(hz::notes::NoteAddress{"内科学", "", "肺炎"});
  const auto following = stores.open(doc);
  ASSERT_EQ(awaitTask(doc->save(R"({"rootNode":{"text":"社区获得性肺炎"}})")), std::nullopt);
  ASSERT_EQ(awaitTask(following->save(R"([{"front":"首选药","back":"阿莫西林"}])")), std::nullopt);
  EXPECT_FALSE(awaitTask(f.store().loadContent("内科学", "", "肺炎")));
  const Json moved = *awaitTask(f.store().loadContent("内科学", "", "社区获得性肺炎"));
  EXPECT_NE(moved.value("tesk", "").find("阿莫西林"), std::string::npos);
  EXPECT_NE(moved.value("tesk", "").find("病因"), std::string::npos) << "the earlier card stays";
  // The merged cards reach the card store under the note's titles.
  const Json rows = cards.db().noteCardRows("内科学", "社区获得性肺炎");
  ASSERT_TRUE(rows.is_array());
  EXPECT_EQ(rows.size(), 2u);
}
