/*
 * Connects the question bank to the engine. registerCore provides QuizService, also under two
 * seams, adds a hook that closes it when the account changes, and registers the named operations
 * through which other code reaches the bank. The handlers look the service up on each call and
 * exchange JSON, so operation names and keys are a contract with their callers. saveQuestionSet is
 * the calling side of one of them: it packs typed records into JSON and calls the operation by
 * name.
 */
#include "quiz/core/quiz_area.h"

#include "accounts/core/account_hooks.h"
#include "accounts/core/account_scope.h"
#include "base/json.h"
#include "base/log.h"
#include "engine/engine.h"
#include "engine/mistake_sources.h"
#include "engine/operation_registry.h"
#include "net/backend_client.h"
#include "quiz/core/generated_questions.h"
#include "quiz/core/quiz_service.h"

namespace hz::quiz {

namespace {

// What automations and extensions may ask of the question bank without a page.
void registerOperations(engine::Engine& engine) {
  // The registered handlers run after this function has returned, so they hold this pointer by
  // value; the engine must outlive them.
  engine::Engine* e = &engine;
  engine.get<engine::OperationRegistry>().add(
      {QStringLiteral("quiz.wrongQuestions"), QStringLiteral("the questions last answered wrong, latest first"),
       [e](base::Json arguments) -> base::Task<base::Json> {
         // -1 stands for no limit and can't come from a caller, as negative values are refused
         // below. A limit of 0 is valid and gives an empty list.
         qint64 limit = -1;
         if (arguments.is_object() && arguments.contains("limit")) {
           // Once the key is present it must hold a whole number: null, "5" and 2.5 are refused
           // rather than treated as no limit.
           if (!arguments.at("limit").is_number_integer() || arguments.at("limit").get<qint64>() < 0)
             throw engine::OperationError("the argument limit is not a count");
           limit = arguments.at("limit").get<qint64>();
         }
         base::Json questions = base::Json::array();
         for (const QuizQuestion& q : e->get<QuizService>().db().getWrongQuestions()) {
           // Checked before the push, so with limit 2 the loop stops on reaching the third
           // question. The order comes from the database, so the cut keeps the latest ones.
           if (limit >= 0 && qint64(questions.size()) >= limit) break;
           questions.push_back(q.toMap());
         }
         co_return base::Json{{"questions", std::move(questions)}};
       }});
  auto& ops = engine.get<engine::OperationRegistry>();
  // Unlike limit above, since is required: leaving it out throws. The handlers below capture this
  // lambda by copy, because the local one is gone by the time they run.
  auto sinceOf = [](const base::Json& arguments) {
    if (!arguments.is_object() || !arguments.contains("since") || !arguments.at("since").is_number_integer())
      throw engine::OperationError("the argument since is not a moment");
    return arguments.at("since").get<qint64>();
  };
  ops.add({QStringLiteral("quiz.wrongAnswersWithTime"),
           QStringLiteral("every question last answered wrong with the moment of that answer, latest first"),
           [e](base::Json) -> base::Task<base::Json> {
             base::Json answers = base::Json::array();
             for (const WrongQuestion& w : e->get<QuizService>().db().getWrongQuestionsWithTime())
               answers.push_back(base::Json{{"question", w.question.toMap()}, {"wrongAt", w.wrongAt}});
             co_return base::Json{{"answers", std::move(answers)}};
           }});
  // The mistake book as a whole: the question bank's wrong answers with their moments, then
  // every trainer folder's (whose moments are not kept).
  ops.add({QStringLiteral("mistakes.all"),
           QStringLiteral("every wrong answer of the mistake book, question bank first (with its moment), then each trainer's"),
           [e](base::Json) -> base::Task<base::Json> {
             base::Json answers = base::Json::array();
             // These entries carry no "group" key, and the trainer entries below have a null
             // "wrongAt", so a reader of "answers" has to cope with both shapes.
             for (const WrongQuestion& w : e->get<QuizService>().db().getWrongQuestionsWithTime())
               answers.push_back(base::Json{{"question", w.question.toMap()}, {"wrongAt", w.wrongAt}, {"folder", "题库"},
                                            {"replayable", true}});
             // Copied: a source's read may let a window register another meanwhile.
             const std::vector<engine::MistakeSource> sources = e->get<engine::MistakeSourceRegistry>().sources();
             for (const engine::MistakeSource& source : sources) {
               // Calling an empty std::function would throw, so a source that registered no reader
               // is passed over without a log line.
               if (!source.read) continue;
               std::vector<engine::MistakeEntry> entries;
               try {
                 auto reading = source.read();
                 // `entries` is assigned only once the whole read has succeeded. A source that
                 // fails midway therefore adds nothing, not part of its folder, and the loop goes
                 // on to the next source.
                 entries = co_await std::move(reading);
               } catch (const std::exception& ex) {
                 // One unreadable folder leaves the others readable.
                 base::logLine(QStringLiteral("MistakeBook"), source.folder + QStringLiteral(" 错题读取失败: ") + QString::fromUtf8(ex.what()));
               }
               for (const engine::MistakeEntry& entry : entries)
                 answers.push_back(base::Json{{"question", entry.question},
                                              {"wrongAt", nullptr},
                                              {"folder", base::toStd(source.folder)},
                                              {"group", base::toStd(entry.group)},
                                              {"replayable", entry.replayable}});
             }
             co_return base::Json{{"answers", std::move(answers)}};
           }});
  ops.add({QStringLiteral("quiz.wrongCountByPoint"), QStringLiteral("wrong answers since a moment, per knowledge point"),
           [e, sinceOf](base::Json arguments) -> base::Task<base::Json> {
             base::Json points = base::Json::array();
             // sinceOf runs before the database is asked, so a bad argument ends the call with an
             // OperationError and no query.
             for (const auto& [point, count] : e->get<QuizService>().db().getWrongCountByPoint(sinceOf(arguments)))
               points.push_back(base::Json{{"point", base::toStd(point)}, {"count", count}});
             co_return base::Json{{"points", std::move(points)}};
           }});
  ops.add({QStringLiteral("quiz.answerStats"), QStringLiteral("answers given since a moment and how many were right"),
           [e, sinceOf](base::Json arguments) -> base::Task<base::Json> {
             const AnswerStats s = e->get<QuizService>().db().getAnswerStats(sinceOf(arguments));
             co_return base::Json{{"answered", s.answered}, {"correct", s.correct}};
           }});
  ops.add({QStringLiteral("quiz.latestAnswerTime"), QStringLiteral("the moment of the newest answer, or null"),
           [e](base::Json) -> base::Task<base::Json> {
             const auto at = e->get<QuizService>().db().getLatestAnswerTime();
             // The key "at" is there in both cases; a reader tests its value for null, not whether
             // the key exists.
             co_return at ? base::Json{{"at", *at}} : base::Json{{"at", nullptr}};
           }});
  ops.add({QStringLiteral("quiz.saveQuestionSet"), QStringLiteral("stores a question set with its questions, all or nothing"),
           [e](base::Json arguments) -> base::Task<base::Json> {
             // Only the outer shape is checked here; the fields of the set and of each question
             // are left to the two fromMap calls.
             if (!arguments.is_object() || !arguments.contains("set") || !arguments.contains("questions") ||
                 !arguments.at("questions").is_array())
               throw engine::OperationError("the arguments set and questions are missing");
             const AiCollection set = AiCollection::fromMap(arguments.at("set"));
             std::vector<QuizQuestion> questions;
             // All questions are converted before anything is stored, so an entry whose conversion
             // throws leaves the bank untouched.
             for (const base::Json& q : arguments.at("questions")) questions.push_back(QuizQuestion::fromMap(q));
             e->get<QuizService>().insertQuestions(questions, set);
             co_return base::Json::object();
           }});
  // What an automation hands over: the questions as the AI wrote them; the rows are made here.
  engine::OperationRegistry* registry = &ops;
  // This handler gets the registry instead of the engine, because saveGeneratedQuestions works
  // through registered operations. The pointer refers to the same registry that holds the handler.
  ops.add({QStringLiteral("quiz.saveGeneratedQuestions"),
           QStringLiteral("stores the questions an AI wrote as one question set, all or nothing"),
           [registry](base::Json arguments) { return saveGeneratedQuestions(*registry, std::move(arguments)); }});
  ops.add({QStringLiteral("quiz.removeQuestionSet"), QStringLiteral("removes a question set and its questions"),
           [e](base::Json arguments) -> base::Task<base::Json> {
             // The check covers the argument's type only; whether a set with this id exists is not
             // looked up here.
             if (!arguments.is_object() || !arguments.contains("id") || !arguments.at("id").is_string())
               throw engine::OperationError("the argument id is not a text");
             e->get<QuizService>().deleteCollection(base::toQt(arguments.at("id").get<std::string>()));
             co_return base::Json::object();
           }});
}

}  // namespace

// Lets a caller that holds only the operation registry store typed records. The keys "set" and
// "questions" must match what the handler of quiz.saveQuestionSet checks for. Its empty result is
// dropped, and an error thrown by the operation reaches whoever awaits this task.
base::Task<> saveQuestionSet(engine::OperationRegistry& operations, std::vector<QuizQuestion> questions, AiCollection set) {
  base::Json list = base::Json::array();
  for (const QuizQuestion& q : questions) list.push_back(q.toMap());
  base::Json arguments{{"set", set.toMap()}, {"questions", std::move(list)}};
  base::Task<base::Json> saving = operations.call(QStringLiteral("quiz.saveQuestionSet"), std::move(arguments));
  co_await std::move(saving);
}

void registerCore(engine::Engine& engine) {
  auto& services = engine.services();
  // The service is built on the account-scoped database, which is why the hook below has to close
  // it when the account changes.
  services.provide<QuizService>([](engine::Engine& e) {
    QuizService::Options options;
    options.commits = &e.executor().io();  // answers commit off the window's thread
    return std::make_unique<QuizService>(e.get<accounts::AccountScopedDb>(), &e.get<net::BackendClient>(),
                                         std::move(options));
  });
  services.provideAs<seams::QuizStoreSeam, QuizService>();
  services.provideAs<seams::QuizBookSeam, QuizService>();
  engine::Engine* e = &engine;
  engine.get<accounts::AccountHooks>().addAccountSwitchHook([e]() -> base::Task<> {
    // find may return null, and then there is nothing to close. The hook awaits nothing, so the
    // close is complete when its task ends.
    if (auto* quizzes = e->find<QuizService>()) quizzes->closeForAccountSwitch();
    co_return;
  });
  registerOperations(engine);
}

}  // namespace hz::quiz
