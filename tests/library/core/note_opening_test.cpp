// Opening a library hit, the answers written back, and saving a folder map under its root.
#include "library/core/note_opening.h"

#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

using namespace hz::library;
using hz::base::Json;
using hz::test::awaitTask;

TEST(NoteOpening, WhatOpensForEachKindOfHit) {
  const Json questions = Json::array({"loose", Json{{"question", "q0"}, {"options", "甲\n\n乙"}}, Json{{"id", "k"}, {"questionText", "q1"}}});
  struct Case {
    const char* what;
    Json record;
    QString category;
    std::optional<int> index;
    OpenKind kind;
    int start;
  };
  const std::vector<Case> cases = {
      {"questions open the player at the matched one", Json{{"kivrel", questions.dump()}}, "题目", 2, OpenKind::quizPlayer, 1},
      {"an index past the list starts at the first", Json{{"kivrel", questions}}, "题目", 5, OpenKind::quizPlayer, 0},
      {"an empty list opens the sheet", Json{{"kivrel", "[]"}}, "题目", 0, OpenKind::quizSheet, 0},
      {"a list that does not decode opens the sheet", Json{{"kivrel", "{oops"}}, "题目", 0, OpenKind::quizSheet, 0},
      {"cards open the review", Json{{"tesk", "[]"}}, "闪卡", std::nullopt, OpenKind::flashcardReview, 0},
      {"a card hit without cards opens the map", Json{{"ravel", "{}"}}, "闪卡", std::nullopt, OpenKind::editor, 0},
      {"a question hit without questions opens the map", Json{{"ravel", "{}"}}, "题目", 0, OpenKind::editor, 0},
      {"map hits open the map", Json{{"ravel", "{}"}, {"kivrel", "[]"}}, "思维导图", std::nullopt, OpenKind::editor, 0},
  };
  for (const Case& c : cases) {
    const OpenPlan p = planOpening(c.record, c.category, c.index);
    EXPECT_EQ(p.kind, c.kind) << c.what;
    EXPECT_EQ(p.startIndex, c.start) << c.what;
  }
  const OpenPlan player = planOpening(Json{{"kivrel", questions}}, "题目", 1);
  ASSERT_EQ(player.questions.size(), 2u);
  EXPECT_FALSE(player.questions[0].id.isEmpty());
  EXPECT_EQ(player.storedList[1]["id"], hz::base::toStd(player.questions[0].id));
  EXPECT_EQ(player.questions[0].options, (std::vector<std::pair<QString, QString>>{{"", "甲"}, {"", "乙"}}));
  EXPECT_EQ(player.questions[1].questionText, "q1");
  // The map opens with the record itself when it has no map part.
  EXPECT_EQ(planOpening(Json{{"vok", "v"}}, "思维导图", std::nullopt).editorContent, QStringLiteral(R"({"vok":"v"})"));
  EXPECT_EQ(planOpening(Json{{"ravel", Json{{"a", 1}}}}, "思维导图", std::nullopt).editorContent, QStringLiteral(R"({"a":1})"));
}

TEST(NoteOpening, AnswersReachTheirOwnQuestionPastLooseElements) {
  hz::test::NotesFixture f;
  const Json list = Json::array({"loose", Json{{"question", "q0"}}, Json{{"question", "q1"}}});
  hz::notes::NoteContent c;
  c.kivrel = list.dump();
  c.vok = "v";
  awaitTask(f.store().saveContent("B", "", "N", c));
  OpenPlan p = planOpening(Json{{"kivrel", list.dump()}}, "题目", std::nullopt);
  ASSERT_TRUE(applyAnswer(p.storedList, p.storedIndex, 1, true));
  EXPECT_FALSE(applyAnswer(p.storedList, p.storedIndex, 2, true));
  ASSERT_TRUE(awaitTask(storeAnswers(f.store(), "B", "", "N", p.storedList)));
  const auto rec = awaitTask(f.store().loadContent("B", "", "N"));
  const Json stored = Json::parse(rec->at("kivrel").get<std::string>());
  EXPECT_FALSE(stored[1].contains("isCorrect"));
  EXPECT_EQ(stored[2]["isCorrect"], true);
  EXPECT_EQ(stored[2]["userAnswer"], "correct");
  EXPECT_TRUE(stored[2].contains("id"));
  EXPECT_EQ(rec->at("vok"), "v");
}

