// A note's own questions as the player takes them, and the answers written back into the note.
#include "quiz/core/note_questions.h"

#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

using namespace hz::quiz;
using hz::base::Json;
using hz::test::awaitTask;

// The matched index counts elements of the stored list, while startIndex counts the player's
// questions. With "loose" at 0, q0 at 1 and q1 at 2, stored index 2 becomes player index 1.
TEST(NoteQuestions, ThePlayerStartsAtTheMatchedQuestionPastLooseElements) {
  const Json questions = Json::array({"loose", Json{{"question", "q0"}, {"options", "甲\n\n乙"}}, Json{{"id", "k"}, {"questionText", "q1"}}});
  const hz::notes::NoteAddress at{"内科", "", "心衰"};
  const struct {
    const char* what;
    // The list may come as an array or, as in the first case, as a JSON string holding the array's
    // text; storedQuestionList reads both.
    Json kivrel;
    std::optional<int> matched;
    int start;
  } cases[] = {
      {"the matched one, counted in the stored list", questions.dump(), 2, 1},
      {"an index past the list starts at the first", questions, 5, 0},
      {"an index on a loose element starts at the first", questions, 0, 0},
      {"no index starts at the first", questions, std::nullopt, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(noteQuestions(storedQuestionList(c.kivrel), at, c.matched).startIndex, c.start) << c.what;

  const NoteQuestions player = noteQuestions(storedQuestionList(questions), at, 1);
  ASSERT_EQ(player.questions.size(), 2u);
  EXPECT_FALSE(player.questions[0].id.isEmpty());
  EXPECT_EQ(player.storedList[1]["id"], hz::base::toStd(player.questions[0].id)) << "the new id goes into the list";
  // Options written as plain text are split at line breaks. The blank line gives no option, and
  // the labels stay empty.
  EXPECT_EQ(player.questions[0].options, (std::vector<QuizOption>{{"", "甲"}, {"", "乙"}}));
  EXPECT_EQ(player.questions[0].questionText, "q0");
  EXPECT_EQ(player.questions[0].bookTitle, "内科");
  EXPECT_EQ(player.questions[0].nodeTitle, "心衰");
  // The stem may stand under "question" or "questionText", and an id already present is kept.
  EXPECT_EQ(player.questions[1].questionText, "q1");
  EXPECT_EQ(player.questions[1].id, "k");
  // Text that does not parse and a value that is no array both give an empty list, not an
  // exception.
  EXPECT_EQ(storedQuestionList(Json("{oops")), Json::array());
  EXPECT_EQ(storedQuestionList(Json{{"a", 1}}), Json::array());
}

TEST(NoteQuestions, AnswersReachTheirOwnQuestionPastLooseElements) {
  hz::test::NotesFixture f;
  const Json list = Json::array({"loose", Json{{"question", "q0"}}, Json{{"question", "q1"}}});
  hz::notes::NoteContent c;
  c.kivrel = list.dump();
  c.vok = "v";
  awaitTask(f.store().saveContent("B", "", "N", c));
  NoteQuestions p = noteQuestions(storedQuestionList(Json(list.dump())), {"B", "", "N"}, std::nullopt);
  // The answer is given by the player's index 1, and storedIndex leads it to stored element 2.
  // Index 2 is refused because the player has only two questions.
  ASSERT_TRUE(applyAnswer(p.storedList, p.storedIndex, 1, true));
  EXPECT_FALSE(applyAnswer(p.storedList, p.storedIndex, 2, true));
  ASSERT_TRUE(awaitTask(storeAnswers(f.store(), {"B", "", "N"}, p.storedList)));
  const auto rec = awaitTask(f.store().loadContent("B", "", "N"));
  const Json stored = Json::parse(rec->at("kivrel").get<std::string>());
  EXPECT_FALSE(stored[1].contains("isCorrect"));
  EXPECT_EQ(stored[2]["isCorrect"], true);
  EXPECT_EQ(stored[2]["userAnswer"], "correct");
  // The id made when the player was built is saved along with the answer.
  EXPECT_TRUE(stored[2].contains("id"));
  // Writing the answers back leaves the note's other content as it was.
  EXPECT_EQ(rec->at("vok"), "v");
  EXPECT_FALSE(awaitTask(storeAnswers(f.store(), {"B", "", "gone"}, p.storedList))) << "no note, nothing written";
}
