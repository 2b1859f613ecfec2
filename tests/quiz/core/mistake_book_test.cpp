// The bank's wrong questions sorted by source and by subject, over a real bank: exam papers,
// automation sets, the assistant's chapter, study-space quizzes and plain map questions.
#include "quiz/core/mistake_book.h"

#include "quiz/core/quiz_db_fixture.h"
#include "seams/core/study_space_seams.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace hz;
using namespace hz::quiz;
using test::QuizDbFixture;

namespace {

// Study spaces as the assistant would hand them over, or a failure to read them.
class MistakeStudySpaces : public seams::StudySpacesSeam {
 public:
  bool fail = false;
  std::vector<seams::StudySpace> spaces;
  base::Task<std::vector<seams::StudySpace>> loadNotebooks() override {
    if (fail) throw std::runtime_error("偏好存储不可读");
    co_return spaces;
  }
};

const char* sourceName(QuizMistakeSource s) {
  switch (s) {
    case QuizMistakeSource::mindMap: return "mindMap";
    case QuizMistakeSource::tovikQa: return "tovikQa";
    case QuizMistakeSource::notebook: return "notebook";
    case QuizMistakeSource::exam: return "exam";
    case QuizMistakeSource::automation: return "automation";
  }
  return "?";
}

// "source: ids in order" per source, all five in enumeration order.
std::vector<std::string> describe(const MistakesBySource& bySource) {
  std::vector<std::string> out;
  for (const auto& [source, list] : bySource) {
    std::string line = std::string(sourceName(source)) + ":";
    for (const QuizQuestion& q : list) line += " " + q.id.toStdString();
    out.push_back(line);
  }
  return out;
}

class MistakeSources : public ::testing::Test {
 protected:
  void SetUp() override {
    AiCollection paper = QuizDbFixture::set(QStringLiteral("paper"));
    paper.type = kSetExamPaper;
    fx.db->insertCollection(paper);
    fx.db->insertCollection(QuizDbFixture::set(QStringLiteral("map")));
    // One wrong answer each, older first, so the newest wrong answer comes first.
    add(QuizDbFixture::question(QStringLiteral("map1"), QStringLiteral("map"), QStringLiteral("内科学")));
    add(question(QStringLiteral("exam1"), QStringLiteral("paper"), QStringLiteral("国家临床执业医师模拟考")));
    add(question(QStringLiteral("wf1"), QStringLiteral("wf_quiz_7"), QStringLiteral("外科学"), kAssistantQuizChapter));
    add(question(QStringLiteral("qa1"), QStringLiteral("qa_set"), QStringLiteral(" 内科学 "), kAssistantQuizChapter));
    add(question(QStringLiteral("nb1"), QStringLiteral("nb_set"), QStringLiteral("生理学")));
    add(question(QStringLiteral("loose"), QString(), QStringLiteral("  ")));
    add(question(QStringLiteral("other"), QStringLiteral("nb_map"), QStringLiteral("内科学")));
    // Answered wrongly, then rightly: no longer a mistake.
    add(question(QStringLiteral("fixed"), QStringLiteral("paper"), QStringLiteral("国家临床执业医师模拟考")));
    fx.db->insertUserRecord(QuizDbFixture::answer(QStringLiteral("r-fixed"), QStringLiteral("fixed"), true, at_ + 1));
    // The study space lists the assistant's quiz too, a map artifact, and a quiz without a set.
    spaces.spaces = {{{{QStringLiteral("quiz"), QStringLiteral("nb_set")}, {QStringLiteral("quiz"), QStringLiteral("qa_set")}}},
                     {{{QStringLiteral("mindmap"), QStringLiteral("nb_map")}, {QStringLiteral("quiz"), std::nullopt},
                       {QStringLiteral("quiz"), QString()}}}};
  }
  static QuizQuestion question(const QString& id, const QString& set, const QString& book,
                               const QString& chapter = kDefaultChapter) {
    QuizQuestion q = QuizDbFixture::question(id, set, book);
    q.chapterTitle = chapter;
    return q;
  }
  void add(const QuizQuestion& q) {
    fx.db->insertQuestion(q);
    at_ += 10;
    fx.db->insertUserRecord(QuizDbFixture::answer(QStringLiteral("r-") + q.id, q.id, false, at_));
  }

  QuizDbFixture fx;
  MistakeStudySpaces spaces;
  qint64 at_ = 5000;
};

TEST_F(MistakeSources, EachWrongQuestionLandsInItsSource) {
  struct Case {
    const char* name;
    bool withSpaces;
    bool spacesFail;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"study spaces read",
       true,
       false,
       {"mindMap: other loose map1", "tovikQa: qa1", "notebook: nb1", "exam: exam1", "automation: wf1"}},
      // Unreadable or absent study spaces: their quizzes count as map questions.
      {"study spaces unreadable",
       true,
       true,
       {"mindMap: other loose nb1 map1", "tovikQa: qa1", "notebook:", "exam: exam1", "automation: wf1"}},
      {"no study spaces in this window",
       false,
       false,
       {"mindMap: other loose nb1 map1", "tovikQa: qa1", "notebook:", "exam: exam1", "automation: wf1"}},
  };
  for (const Case& c : cases) {
    spaces.fail = c.spacesFail;
    const MistakesBySource got =
        test::awaitTask(MistakeBookService::quizMistakesBySource(*fx.db, c.withSpaces ? &spaces : nullptr));
    EXPECT_EQ(describe(got), c.want) << c.name;
  }
}

TEST_F(MistakeSources, AnEmptyBankStillHasEverySource) {
  QuizDbFixture empty;
  EXPECT_EQ(describe(test::awaitTask(MistakeBookService::quizMistakesBySource(*empty.db, &spaces))),
            (std::vector<std::string>{"mindMap:", "tovikQa:", "notebook:", "exam:", "automation:"}));
}

TEST(MistakeClassify, TheFirstMatchingRuleDecides) {
  const QSet<QString> exams{QStringLiteral("paper"), QString()};
  const QSet<QString> notebooks{QStringLiteral("nb"), QStringLiteral("paper"), QStringLiteral("wf_quiz_1"), QString()};
  struct Case {
    const char* set;
    const char* chapter;
    QuizMistakeSource want;
  };
  const Case cases[] = {
      {"wf_quiz_1", "芮可问答", QuizMistakeSource::automation},  // before the chapter and the study spaces
      {"nb", "芮可问答", QuizMistakeSource::tovikQa},            // before the study spaces
      {"nb", " 芮可问答", QuizMistakeSource::notebook},          // the chapter is compared untrimmed
      {"paper", "默认章节", QuizMistakeSource::exam},            // before the study spaces
      {"nb", "默认章节", QuizMistakeSource::notebook},
      {"", "默认章节", QuizMistakeSource::exam},                 // an empty id may still be an exam paper's
      {"map", "默认章节", QuizMistakeSource::mindMap},
  };
  for (const Case& c : cases) {
    QuizQuestion q = QuizDbFixture::question(QStringLiteral("q"), QString::fromUtf8(c.set));
    q.chapterTitle = QString::fromUtf8(c.chapter);
    EXPECT_EQ(MistakeBookService::classify(q, exams, notebooks), c.want) << c.set << " / " << c.chapter;
  }
  // Without an exam paper of that id, an empty set id never counts as a study-space quiz.
  EXPECT_EQ(MistakeBookService::classify(QuizDbFixture::question(QStringLiteral("q"), QString()), {}, notebooks),
            QuizMistakeSource::mindMap);
}

TEST(MistakeSubjects, ByTrimmedBookTitleInOrderOfFirstAppearance) {
  std::vector<QuizQuestion> input;
  for (auto [id, book] : {std::pair{"a", " 内科学 "}, {"b", "外科学"}, {"c", "内科学"}, {"d", "  "}, {"e", "外科学\n"}, {"f", ""}})
    input.push_back(QuizDbFixture::question(QString::fromUtf8(id), QStringLiteral("s"), QString::fromUtf8(book)));
  std::vector<std::string> got;
  for (const auto& [subject, list] : MistakeBookService::groupBySubject(input)) {
    std::string line = subject.toStdString() + ":";
    for (const QuizQuestion& q : list) line += " " + q.id.toStdString();
    got.push_back(line);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"内科学: a c", "外科学: b e", "未分科目: d f"}));
}

}  // namespace
