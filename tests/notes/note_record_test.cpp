// The rules that read a note record: keys, fingerprints, titles of conflict copies, the
// retitled map root, text extraction, draft names, and which payloads count as large.
#include "notes/core/document_recovery_service.h"
#include "notes/core/note_record.h"

#include <gtest/gtest.h>

using namespace hz::notes;
using hz::base::Json;

TEST(NoteKeys, SchemeAndParsing) {
  EXPECT_EQ(generateKey("u1", "A", "", "N"), QStringLiteral("mind_map_content_u_u1_A__N"));
  EXPECT_EQ(scopedKeyPrefix("u1", QStringLiteral("A")), QStringLiteral("mind_map_content_u_u1_A_"));
  EXPECT_EQ(legacyKey("A", "C", "N"), QStringLiteral("mind_map_content_A_C_N"));

  const auto parsed = parseKey("u1", QStringLiteral("mind_map_content_u_u1_A_B_C_D"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, (NoteAddress{"A", "B", "C_D"}));  // underscores survive only in the node
  EXPECT_FALSE(parseKey("u1", QStringLiteral("mind_map_content_u_u1_A_B")));
  EXPECT_FALSE(parseKey("u1", QStringLiteral("mind_map_content_u_u2_A_B_C")));  // another account
}

TEST(NoteFingerprint, OnlyTheSevenUserPartsCount) {
  const Json vokOnly = {{"bookTitle", "B"}, {"vok", "text"}};
  EXPECT_EQ(userContentFingerprint(vokOnly), QStringLiteral(R"([null,"text",null,null,null,null,null])"));

  const Json full = {{"ravel", "{}"}, {"vok", "v"}, {"is_deleted", false}, {"is_pinned", true}, {"updated_at", "t1"}};
  Json same = full;
  same.erase("is_deleted");
  same["is_pinned"] = false;   // flags other than is_deleted do not count
  same["updated_at"] = "t2";   // nor times
  same["tesk"] = "";           // empty text counts as null
  same["quiz"] = nullptr;
  EXPECT_TRUE(sameUserContent(full, same));
  Json deleted = full;
  deleted["is_deleted"] = true;
  EXPECT_FALSE(sameUserContent(full, deleted));
}

TEST(ConflictCopy, TitleInLocalTimeWithFurtherCopiesNumbered) {
  const auto at = hz::base::Timestamp::fromLocal(2024, 3, 7, 21, 5, 42);
  const QString utc = at.toUtcIso8601();  // the same instant written in UTC
  const auto now = hz::base::Timestamp::fromLocal(2025, 1, 2, 3, 4);
  EXPECT_EQ(conflictCopyTitle(QStringLiteral("心衰"), utc, now), QStringLiteral("心衰（另一台设备的版本 03-07 21:05）"));
  EXPECT_EQ(conflictCopyTitle(QStringLiteral("心衰"), utc, now, 2),
            QStringLiteral("心衰（另一台设备的版本 03-07 21:05，第2份）"));
  // No readable time: the current one.
  EXPECT_EQ(conflictCopyTitle(QStringLiteral("心衰"), QStringLiteral("soon"), now),
            QStringLiteral("心衰（另一台设备的版本 01-02 03:04）"));
}

TEST(RenameRavelRoot, RetitlesTheRootOnlyWhenItCarriesTheOldTitle) {
  const Json doc = Json::parse(R"({"rootNode":{"text":" 心衰 ","children":[]},"layout":"right"})");
  const Json renamed = renameRavelRoot(hz::base::toStd(hz::base::dumpJsonText(doc)), QStringLiteral("心衰"), QStringLiteral("慢性心衰"));
  ASSERT_TRUE(renamed.is_string());  // text in, text out
  const Json back = Json::parse(renamed.get<std::string>());
  EXPECT_EQ(back["rootNode"]["text"], "慢性心衰");
  EXPECT_EQ(back["rootNode"]["appBarTitle"], "慢性心衰");
  EXPECT_EQ(back["appBarTitle"], "慢性心衰");
  EXPECT_EQ(back["layout"], "right");

  const Json other = renameRavelRoot(Json::parse(R"({"text":"别的","id":"[#00001]"})"), "心衰", "慢性心衰");
  EXPECT_EQ(other["text"], "别的");  // a bare node keeps another text
  EXPECT_EQ(other["appBarTitle"], "慢性心衰");
  EXPECT_EQ(renameRavelRoot(Json("not a map"), "a", "b"), Json("not a map"));
}

TEST(TextExtraction, MovesDorvIntoVokAndCollectsDepthFirst) {
  Json onlyDorv = {{"dorv", "旧字段"}};
  EXPECT_EQ(extractTextsFromRawContent(onlyDorv), QStringLiteral("旧字段"));
  EXPECT_EQ(onlyDorv, Json({{"vok", "旧字段"}}));

  Json both = {{"dorv", "旧"}, {"vok", "新"}};
  EXPECT_EQ(extractTextsFromRawContent(both), QStringLiteral("新"));
  EXPECT_TRUE(both.contains("dorv"));

  Json nested = Json::parse(R"({"vok":"a","list":[{"text":"b","tesk":"c"},{"kivrel":"d"}],"ravel":"e"})");
  EXPECT_EQ(extractTextsFromRawContent(nested), QStringLiteral("a\ne\nb\nc\nd"));

  EXPECT_EQ(noteSourceLabel("A", "默认章节", "N"), QStringLiteral("我的笔记 - A/N"));
  EXPECT_EQ(noteSourceLabel("A", "C", "N"), QStringLiteral("我的笔记 - A/C/N"));
}

TEST(DraftNames, Fnv1aOfUtf8WithoutLeadingZeros) {
  EXPECT_EQ(DocumentRecoveryService::fnv64(QStringLiteral("aa")), QStringLiteral("89c4307b54596b7"));
  EXPECT_EQ(DocumentRecoveryService::contentVersion(QStringLiteral("abc")), QStringLiteral("e71fa2190541574b_3"));
  EXPECT_EQ(DocumentRecoveryService::contentVersion(QStringLiteral("导图")), QStringLiteral("932a2b27c888e2bf_2"));
  EXPECT_EQ(DocumentRecoveryService::contentVersion(QString()), QStringLiteral("cbf29ce484222325_0"));
}

TEST(NetworkPolicy, LargePayloads) {
  const std::string big(102400, 'x');
  struct Case {
    Json record;
    bool large;
  };
  const Case cases[] = {
      {{{"images", Json::array()}}, false},
      {{{"images", Json::array({"a.png"})}}, true},
      {{{"attachments", Json::array({1})}}, true},
      {{{"image_data", nullptr}}, false},  // present but null: judged by size
      {{{"audio_data", "AAAA"}}, true},
      {{{"vok", big}}, true},
      {{{"vok", std::string(1000, 'x')}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isLargePayload(c.record), c.large) << c.record.dump().substr(0, 60);
}

TEST(NoteRecord, ValidMindMapAndListingConditions) {
  EXPECT_FALSE(hasValidMindMap(Json{{"ravel", "{}"}}));
  EXPECT_TRUE(hasValidMindMap(Json{{"ravel", Json{{"a", 1}}}}));
  EXPECT_TRUE(hasValidMindMap(Json{{"rootNode", Json::object()}}));
  EXPECT_FALSE(hasValidMindMap(Json{{"ravel", "{\"x\":1}"}, {"is_deleted", true}}));
  EXPECT_TRUE(hasFlashcardOrMindMapData(Json{{"tesk", " t "}}));
  EXPECT_FALSE(hasFlashcardOrMindMapData(Json{{"tesk", "null"}, {"flashcards", "  "}}));
  EXPECT_TRUE(hasQuizData(Json{{"kivrel", " "}}));  // no trimming here
  EXPECT_FALSE(hasQuizData(Json{{"quiz", ""}}));
}

// A map text counts when something other than white space (Unicode's included) and other
// than "{}" is left; a part counts when something other than "null" is left.
TEST(NoteRecord, WhiteSpaceAroundMapTextsAndPartsIsTrimmedLikeText) {
  struct Case {
    const char* text;
    bool validMap;
    bool hasText;
  };
  const Case cases[] = {
      {"", false, false},
      {" \t\r\n", false, false},
      {"  {}  ", false, true},
      {"\u3000{}\u00a0", false, true},
      {"\u2003\u2003", false, false},
      {" null\u3000", true, false},
      {"{} x", true, true},
      {" 心 ", true, true},
      {"\u3000心", true, true},
      {"nul", true, true},
      {"\xff", true, true},  // not UTF-8: replaced, not white space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hasValidMindMap(Json{{"ravel", c.text}}), c.validMap);
    EXPECT_EQ(hasText(Json(c.text)), c.hasText);
    EXPECT_EQ(hasFlashcardOrMindMapData(Json{{"ravel", c.text}}), c.hasText);
  }
}

// The stored hash is taken of the fingerprint's UTF-8 bytes, which match its text for every
// kind of part, a non-UTF-8 one included.
TEST(NoteFingerprint, BytesMatchTheTextForEveryKindOfPart) {
  const Json records[] = {
      Json::object(),
      Json{{"ravel", "{\"rootNode\":{\"text\":\"心\\n\\\"引号\\\"\"}}"}, {"is_deleted", false}},
      Json{{"vok", Json{{"a", Json::array({1, 2.5, nullptr, "x"})}}}, {"quiz", ""}, {"is_deleted", true}},
      Json{{"tesk", "\xff\xfe"}, {"flashcards", false}},
      Json(nullptr),
  };
  for (const Json& r : records) {
    SCOPED_TRACE(r.dump(-1, ' ', false, Json::error_handler_t::replace));
    const QString text = userContentFingerprint(r);
    EXPECT_EQ(userContentFingerprintUtf8(r), text.toUtf8());
    const auto parsed = Json::parse(text.toStdString(), nullptr, false);
    ASSERT_TRUE(parsed.is_array());
    EXPECT_EQ(parsed.size(), 7u);
  }
}
