// What a library hit opens as.
#include "library/core/note_opening.h"

#include "notes/core/note_search_text.h"

#include <gtest/gtest.h>

using namespace hz::library;
using hz::base::Json;

TEST(NoteOpening, WhatOpensForEachKindOfHit) {
  // The same three questions serve the first two cases, once dumped to text and once left as a
  // JSON array, so both storage forms must lead to the player. Two entries are objects and one is
  // a bare string.
  const Json questions = Json::array({"loose", Json{{"question", "q0"}, {"options", "甲\n\n乙"}}, Json{{"id", "k"}, {"questionText", "q1"}}});
  struct Case {
    const char* what;
    Json record;
    QString category;
    OpenKind kind;
  };
  // The category is weighed along with the fields: the last record holds kivrel, yet under 思维导图 it
  // opens the editor.
  const std::vector<Case> cases = {
      {"questions as text open the player", Json{{"kivrel", questions.dump()}}, "题目", OpenKind::quizPlayer},
      {"questions as a list open the player", Json{{"kivrel", questions}}, "题目", OpenKind::quizPlayer},
      {"an empty list opens the sheet", Json{{"kivrel", "[]"}}, "题目", OpenKind::quizSheet},
      {"a list that does not decode opens the sheet", Json{{"kivrel", "{oops"}}, "题目", OpenKind::quizSheet},
      {"cards open the review", Json{{"tesk", "[]"}}, "闪卡", OpenKind::flashcardReview},
      {"a card hit without cards opens the map", Json{{"ravel", "{}"}}, "闪卡", OpenKind::editor},
      {"a question hit without questions opens the map", Json{{"ravel", "{}"}}, "题目", OpenKind::editor},
      {"map hits open the map", Json{{"ravel", "{}"}, {"kivrel", "[]"}}, "思维导图", OpenKind::editor},
  };
  // A failed row does not stop the loop, and c.what names it in the output.
  for (const Case& c : cases) EXPECT_EQ(planOpening(c.record, c.category).kind, c.kind) << c.what;
  // The map opens with its map part as text, and with the record itself when it has none.
  EXPECT_EQ(hz::notes::mapPartText(Json{{"vok", "v"}}), QStringLiteral(R"({"vok":"v"})"));
  // An object stored under ravel comes back dumped, while text comes back as it is, so both forms
  // give the same string.
  EXPECT_EQ(hz::notes::mapPartText(Json{{"ravel", Json{{"a", 1}}}}), QStringLiteral(R"({"a":1})"));
  EXPECT_EQ(hz::notes::mapPartText(Json{{"ravel", R"({"a":1})"}}), QStringLiteral(R"({"a":1})"));
}
