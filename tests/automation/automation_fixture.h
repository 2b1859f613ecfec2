/*
 * Lets a workflow run in a test against in-memory data and a temporary directory. FixtureStores
 * registers lambdas that capture its own address, so the operations read its vectors at call time
 * and a test may fill or change them after install. EngineFixture installs those lambdas, opens
 * its files, waits for the run store to load and then hands out a WorkflowServices made of
 * pointers and lambdas into itself. The fixture must therefore stay alive and in place while an
 * engine uses those services.
 */
#pragma once

// Fixture stores behind the named operations the blocks call, a fixed clock, a preference
// file and a run store: an engine as a window has it, without the areas.
#include "automation/core/workflow_engine.h"
#include "automation/core/workflow_run_store.h"
#include "base/await.h"
#include "base/json.h"
#include "engine/operation_registry.h"
#include "platform/preference_store.h"
#include "quiz/core/generated_questions.h"
#include "support/await_task.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <map>
#include <memory>
#include <vector>

namespace hz::automation::test {

using base::Json;
using base::toStd;

// The lists are used as given: no operation sorts or checks them, so a test must fill them in the
// order it wants to get back.
struct FixtureStores {
  std::vector<Json> cards;  // card maps as the card store gives them
  struct Wrong {
    Json question;
    qint64 wrongAt;
  };
  std::vector<Wrong> wrong;  // latest first
  // The trainers' folders of the mistake book (no moments): question map and whether the
  // question can be asked without its picture or sound.
  struct TrainerWrong {
    Json question;
    bool replayable;
  };
  std::vector<TrainerWrong> trainerWrong;
  struct Answer {
    qint64 at;
    bool correct;
  };
  std::vector<Answer> answers;
  std::map<std::string, Json> sets;
  std::vector<Json> questions;
  // The saving of a set fails at this question (0-based) after writing the earlier ones.
  int failSavingAt = -1;
  // Only flashcards.dueCardsBefore raises this, so it shows how often the due cards were asked
  // for.
  int calls = 0;

  static Json card(const QString& id, const QString& book, const QString& node, const QDateTime& due, int interval,
                   int repetitions = 1) {
    return Json{{"id", toStd(id)},         {"question", toStd(node + QStringLiteral("？"))},
                {"answer", "答"},           {"bookTitle", toStd(book)},
                {"nodeTitle", toStd(node)}, {"in_review", 1},
                {"repetitions", repetitions}, {"interval", interval},
                {"next_review", toStd(due.toString(Qt::ISODate))}};
  }
  // The options are a JSON array kept as text, not a nested array. With its empty collectionId the
  // question belongs to no set, so removing a set with a non-empty id leaves it in place.
  static Json question(const QString& id, const QString& book, const QString& node) {
    return Json{{"id", toStd(id)},
                {"bookTitle", toStd(book)},
                {"chapterTitle", "第一章"},
                {"nodeTitle", toStd(node)},
                {"questionText", toStd(node + QStringLiteral("的首选治疗是")) },
                {"options", R"([{"label":"A","text":"甲"},{"label":"B","text":"乙"}])"},
                {"correctAnswer", "A"},
                {"aiExplanation", "教学样例解析"},
                {"collectionId", ""},
                {"createdAt", 0}};
  }

  void install(engine::OperationRegistry& ops) {
    // Wraps a plain function in a coroutine, because handlers return a Task. An exception from f,
    // such as the failed saving below, leaves through that task.
    auto add = [&ops](const char* id, std::function<Json(const Json&)> f) {
      ops.add({QString::fromLatin1(id), QStringLiteral("fixture"), [f](Json a) -> base::Task<Json> { co_return f(a); }});
    };
    add("flashcards.dueCardsBefore", [this](const Json& a) {
      ++calls;
      // Without a limit this is 0, which lets through only cards due at or before the epoch.
      const qint64 before = a.value("before", qint64(0));
      const QString book = base::jsonString(a, "bookTitle");
      Json out = Json::array();
      for (const Json& c : cards) {
        const QDateTime due = QDateTime::fromString(base::jsonString(c, "next_review"), Qt::ISODate);
        // The limit is inclusive: a card due exactly at it is still returned.
        if (due.toMSecsSinceEpoch() > before) continue;
        if (!book.isEmpty() && base::jsonString(c, "bookTitle") != book) continue;
        out.push_back(c);
      }
      return Json{{"cards", out}};
    });
    add("flashcards.cardsByIds", [this](const Json& a) {
      Json out = Json::array();
      // The outer loop runs over the ids, so the cards come back in the order asked for. Unknown
      // ids are skipped and a repeated id gives its card again.
      for (const Json& id : a.value("ids", Json::array()))
        for (const Json& c : cards)
          if (c["id"] == id) out.push_back(c);
      return Json{{"cards", out}};
    });
    add("flashcards.counts", [this](const Json&) {
      // Due dates play no part here: three cards give due 3 and total 13, whatever their
      // next_review.
      return Json{{"due", int(cards.size())}, {"total", int(cards.size()) + 10}};
    });
    add("quiz.wrongQuestions", [this](const Json&) {
      Json out = Json::array();
      for (const Wrong& w : wrong) out.push_back(w.question);
      return Json{{"questions", out}};
    });
    add("quiz.wrongAnswersWithTime", [this](const Json&) {
      Json out = Json::array();
      for (const Wrong& w : wrong) out.push_back(Json{{"question", w.question}, {"wrongAt", w.wrongAt}});
      return Json{{"answers", out}};
    });
    add("mistakes.all", [this](const Json&) {
      Json out = Json::array();
      for (const Wrong& w : wrong)
        out.push_back(Json{{"question", w.question}, {"wrongAt", w.wrongAt}, {"folder", "题库"}, {"replayable", true}});
      for (const TrainerWrong& w : trainerWrong)
        out.push_back(Json{{"question", w.question}, {"wrongAt", nullptr}, {"folder", w.question.value("bookTitle", "")},
                           {"replayable", w.replayable}});
      return Json{{"answers", out}};
    });
    add("quiz.wrongCountByPoint", [this](const Json& a) {
      const qint64 since = a.value("since", qint64(0));
      // A vector keeps the points in the order first met, where a map would sort them by name.
      // With mistakes on points B, A, B the result is B 2, then A 1.
      std::vector<std::pair<std::string, int>> counts;
      for (const Wrong& w : wrong) {
        if (w.wrongAt < since) continue;
        const std::string point = w.question.value("nodeTitle", "");
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == point; });
        if (it == counts.end()) counts.emplace_back(point, 1);
        else ++it->second;
      }
      Json out = Json::array();
      for (const auto& [p, n] : counts) out.push_back(Json{{"point", p}, {"count", n}});
      return Json{{"points", out}};
    });
    add("quiz.answerStats", [this](const Json& a) {
      const qint64 since = a.value("since", qint64(0));
      int answered = 0, correct = 0;
      for (const Answer& r : answers)
        if (r.at >= since) {
          ++answered;
          correct += r.correct ? 1 : 0;
        }
      return Json{{"answered", answered}, {"correct", correct}};
    });
    add("quiz.latestAnswerTime", [this](const Json&) {
      // Kept optional so that no answers gives null, which a caller can tell from an answer at
      // time 0.
      std::optional<qint64> latest;
      for (const Answer& r : answers) latest = std::max(latest.value_or(r.at), r.at);
      return latest ? Json{{"at", *latest}} : Json{{"at", nullptr}};
    });
    add("quiz.saveQuestionSet", [this](const Json& a) {
      // The set goes in before its questions, so a failure further down leaves the set and the
      // earlier questions behind. With failSavingAt at 1 and three questions, question 0 is stored
      // and the second one throws; the default -1 never matches.
      sets[a["set"]["id"].get<std::string>()] = a["set"];
      int i = 0;
      for (const Json& q : a["questions"]) {
        if (i++ == failSavingAt) throw std::runtime_error("disk I/O error");
        questions.push_back(q);
      }
      return Json::object();
    });
    add("quiz.removeQuestionSet", [this](const Json& a) {
      const std::string id = a["id"].get<std::string>();
      sets.erase(id);
      std::erase_if(questions, [&](const Json& q) { return q.value("collectionId", "") == id; });
      return Json::object();
    });
    // The question bank's own: it makes the rows and writes them through the two above.
    engine::OperationRegistry* registry = &ops;
    ops.add({QStringLiteral("quiz.saveGeneratedQuestions"), QStringLiteral("the question bank's"),
             [registry](Json a) { return quiz::saveGeneratedQuestions(*registry, std::move(a)); }});
  }
};

class EngineFixture {
 public:
  // Declared first so that it is destroyed last: the stores that use files in it are gone before
  // the directory is removed.
  QTemporaryDir dir;
  QDateTime clock;
  engine::OperationRegistry ops;
  FixtureStores stores;
  std::unique_ptr<platform::PreferenceStore> prefs;
  std::unique_ptr<WorkflowRunStore> runs;
  QStringList notices;
  NoticeOutcome noticeOutcome = NoticeOutcome::shown;
  bool noticeThrows = false;  // the sender fails with an error

  EngineFixture() {
    clock = QDateTime(QDate(2026, 12, 15), QTime(7, 30), QTimeZone::systemTimeZone());
    stores.install(ops);
    prefs = std::make_unique<platform::PreferenceStore>(dir.filePath(QStringLiteral("prefs.sqlite")));
    runs = std::make_unique<WorkflowRunStore>(dir.filePath(QStringLiteral("automation_runs.json")),
                                              [] { return qint64(1700000000000); });
    // Loading is asynchronous, so the constructor waits for it to finish; a test then starts with
    // a loaded run store.
    const QFuture<void> loaded = runs->load();
    hz::test::waitUntil([&] { return loaded.isFinished(); });
  }

  WorkflowServices services(AiCaller ai = {}, QuizCaller quiz = {}) {
    WorkflowServices s;
    s.operations = &ops;
    s.prefs = prefs.get();
    s.runs = runs.get();
    // Reads the field at each call, so a test can move the clock between two runs with the same
    // services. The run store has its own constant time and does not follow.
    s.now = [this] { return clock; };
    s.aiCaller = std::move(ai);
    s.quizCaller = std::move(quiz);
    s.notificationSender = [this](QString title, QString body, QString) -> base::Task<NoticeOutcome> {
      // Recorded before the possible throw, so notices also holds the attempts that failed.
      notices << title + QStringLiteral(" | ") + body;
      if (noticeThrows) throw std::runtime_error("通知发送出错");
      co_return noticeOutcome;
    };
    s.lockDir = dir.filePath(QStringLiteral("locks"));
    return s;
  }
};

}  // namespace hz::automation::test
