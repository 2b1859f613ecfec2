/*
 * Checks how a mind map finds its flashcard document: first the title, category and id derived
 * from the root text, the editor's title and an optional book, then which stored document is
 * opened for them. Both tests start from mapFlashcardDocTarget, whose result
 * resolveMapFlashcardDoc takes as its key. The second test saves each case's documents into a new
 * card database and resolves them by both overloads, which must agree. It then confirms that every
 * document saved is still there.
 */
#include "mindmap/study_ai/map_flashcard_doc.h"

#include "base/hash.h"
#include "flashcards/card_db_fixture.h"
#include "flashcards/core/flashcard_service.h"
#include "platform/preference_store.h"

#include <gtest/gtest.h>

using namespace hz::mindmap;

namespace {

TEST(MapFlashcardDoc, TitleCategoryAndIdFromTheMap) {
  struct Case {
    const char* name;
    QString root;
    QString editorTitle;
    std::optional<QString> book;
    QString title;
    QString category;
  };
  // The root text wins once its markup and outer spaces are gone, so "<b>心衰</b> " gives 心衰 and the
  // editor's title is ignored. "<i></i>" leaves nothing, so the trimmed editor title is used, and
  // a fixed name if that is empty too. A book of spaces counts as no book, and both give the
  // category 思维导图.
  const Case cases[] = {
      {"the central topic", QStringLiteral("<b>心衰</b> "), QStringLiteral("心脏"), QStringLiteral(" 内科学 "),
       QStringLiteral("心衰 (闪卡笔记)"), QStringLiteral("内科学")},
      {"markup only: the editor's title", QStringLiteral("<i></i>"), QStringLiteral(" 心脏 "), std::nullopt,
       QStringLiteral("心脏 (闪卡笔记)"), QStringLiteral("思维导图")},
      {"nothing to name it", QStringLiteral("<i></i>"), QString(), QStringLiteral("  "),
       QStringLiteral("导图闪卡笔记 (闪卡笔记)"), QStringLiteral("思维导图")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MapFlashcardDocTarget t = mapFlashcardDocTarget(c.root, c.editorTitle, c.book);
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ(t.category, c.category);
    // The id hashes the final category and title, suffix included, so it is the same each time the
    // same map asks. Changing the suffix, the separator or the 16-digit cut would give existing
    // maps another id than the one their documents were stored under.
    EXPECT_EQ(t.id, QStringLiteral("doc_map_") + hz::base::md5Hex((c.category + u'_' + c.title).toUtf8()).left(16));
  }
}

// Which stored document the map opens, read from the database or through the window's
// flashcard store; the user's other documents of the title stay.
TEST(MapFlashcardDoc, OpensTheMapsDocumentAndDeletesNone) {
  const MapFlashcardDocTarget t = mapFlashcardDocTarget(QStringLiteral("心衰"), {}, QStringLiteral("内科学"));
  auto doc = [](const char* id, const QString& title, const char* category, int day) {
    hz::flashcards::FlashcardDoc d;
    d.id = QString::fromLatin1(id);
    d.title = title;
    d.category = QString::fromUtf8(category);
    d.content = QStringLiteral("# ") + d.id;
    d.updatedAt = hz::test::at(day, 9);
    return d;
  };
  struct Case {
    const char* name;
    std::vector<hz::flashcards::FlashcardDoc> stored;
    const char* opened;  // the id of the document opened
  };
  // "x" stands for the map's own hashed id, which the table cannot spell out, and is swapped in
  // when the documents are saved. In the third case c is the newest (day 9) but has another
  // category, so b (day 4) beats a (day 1). The last title merely begins with the map's, which is
  // not a match.
  const Case cases[] = {
      {"none stored: a new one under the map's id", {}, nullptr},
      {"its own id", {doc("x", QStringLiteral("心衰"), "内科学", 3), doc("y", QStringLiteral("心衰"), "内科学", 1)}, "x"},
      {"same titles: the newest, both bracket forms",
       {doc("a", QStringLiteral("心衰"), "内科学", 1), doc("b", QStringLiteral("心衰（闪卡笔记）"), "内科学", 4),
        doc("c", QStringLiteral("心衰"), "外科学", 9)},
       "b"},
      {"other titles are not the map's", {doc("a", QStringLiteral("心衰治疗"), "内科学", 1)}, nullptr},
  };
  for (const Case& c : cases) {
    for (const bool viaService : {false, true}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(viaService ? "through the flashcard store" : "from the database");
      // A new database for each pass keeps documents saved for one case or overload out of the
      // next.
      hz::test::CardDbFixture f;
      // Copied by value because the id may be replaced, while c.stored is read again in the final
      // check.
      for (hz::flashcards::FlashcardDoc d : c.stored) {
        if (d.id == QLatin1String("x")) d.id = t.id;
        f.clock = d.updatedAt;  // the store stamps its own time
        f.db->saveDoc(d);
      }
      hz::platform::PreferenceStore prefs(f.dir.filePath(QStringLiteral("prefs.sqlite")));
      hz::flashcards::FlashcardService::Options options;
      // The clock refers to the fixture, which is declared before the service and so outlives it.
      options.clock = [&f] { return f.clock; };
      hz::flashcards::FlashcardService service(prefs, f.scope, nullptr, nullptr, options);
      const hz::flashcards::FlashcardDoc opened =
          viaService ? resolveMapFlashcardDoc(service, t) : resolveMapFlashcardDoc(*f.db, t);
      if (!c.opened) {
        // A new document carries the suffix in its title but not in the heading of its content.
        EXPECT_EQ(opened.id, t.id);
        EXPECT_EQ(opened.title, QStringLiteral("心衰 (闪卡笔记)"));
        EXPECT_EQ(opened.content, QStringLiteral("# 心衰\n\n"));
        // Not stored until its editor saves it.
        EXPECT_FALSE(f.db->getDocById(t.id));
      } else {
        EXPECT_EQ(opened.id, QString::fromLatin1(c.opened) == QLatin1String("x") ? t.id : QString::fromLatin1(c.opened));
        EXPECT_EQ(opened.category, QStringLiteral("内科学"));
      }
      for (const hz::flashcards::FlashcardDoc& d : c.stored)
        EXPECT_TRUE(f.db->getDocById(d.id == QLatin1String("x") ? t.id : d.id)) << d.id.toStdString();
    }
  }
}

}  // namespace
