/*
 * Turns a mind map into question sets and flashcards and offers both to the map editor as a window
 * service. A question request first waits for the user's choices, then runs in the tools' own
 * scope: AI reply, parsed set, store, note list, and last the toasts and events for the editor
 * that asked. A shared promise joins the two halves, so the asking coroutine resumes when the run
 * ends. What the tools work with arrives in one Deps value filled at registration, and a missing
 * bank, AI, player or history page is answered with a toast.
 */
#include "ai/core/ai_gateway.h"
#include "base/await.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "engine/ui/window_ui.h"
#include "flashcards/ui/flashcards_ui.h"
#include "notes/core/storage_service.h"
#include "quiz/core/map_questions.h"
#include "quiz/core/note_questions.h"
#include "quiz/core/quiz_area.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/map_study_tools.h"
#include "quiz/ui/quiz_generate_dialog.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_ui_parts.h"
#include "seams/core/not_available.h"

#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <memory>

namespace hz::quiz {

namespace {

using base::Json;

// The cards of a map through the flashcard pages: the map's own rules or the AI, then the
// preview, which stores them once the user confirms.
base::Task<> runMapFlashcards(engine::Engine* engine, engine::ui::WindowUi* ui, QWidget* context,
                              seams::MapStudyTarget map, QString mapJson, Json localCards) {
  flashcards::FlashcardGeneration g =
      flashcards::flashcardGenerationFor(*engine, *ui, context, map.bookTitle, map.title);
  // Hands over the cards the map editor has already built. The lambda keeps its own list and
  // returns a copy, so the generation may ask more than once.
  g.generateLocal = [cards = std::move(localCards)] { return cards; };
  co_await flashcards::runFlashcardGeneration(context, std::move(mapJson), std::move(g));
}

}  // namespace

MapStudyTools::MapStudyTools(Deps deps) : deps_(std::move(deps)) {
  // Filled here so that later code can call `ask` and `nowMs` without a test; `toast` may stay
  // empty and is tested at its one place of use.
  if (!deps_.ask) deps_.ask = showQuizGenerateDialog;
  if (!deps_.nowMs) deps_.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

void MapStudyTools::toast(const QString& text, kit::ToastKind kind) const {
  if (deps_.toast) deps_.toast(text, kind);
}

base::Task<> MapStudyTools::generateQuestions(QWidget* context, seams::MapStudyTarget map, QString outline,
                                              seams::QuestionRunEvents events) {
  // The dialog can outlast the editor, so the widget is watched across the wait. No answer or a
  // closed editor ends the request here, before any event is sent.
  QPointer<QWidget> alive(context);
  const std::optional<QuizGenerationRequest> request = co_await deps_.ask(context);
  if (!request || !alive) co_return;
  // The run belongs to these tools, not to the editor that asked: closing the editor ends
  // this wait but not the writes.
  auto done = std::make_shared<QPromise<void>>();
  done->start();
  const QFuture<void> finished = done->future();
  scope_.spawn(runQuestions(alive, std::move(map), std::move(outline), *request, std::move(events), done));
  co_await base::waitFor(finished);
}

base::Task<> MapStudyTools::runQuestions(QPointer<QWidget> alive, seams::MapStudyTarget map, QString outline,
                                         QuizGenerationRequest request, seams::QuestionRunEvents events,
                                         std::shared_ptr<QPromise<void>> done) {
  // Whatever way the run ends, its waiter goes on.
  const std::unique_ptr<QPromise<void>, void (*)(QPromise<void>*)> finish(done.get(), [](QPromise<void>* p) { p->finish(); });
  // The guard above is a local, and a coroutine's locals go before its parameters, so `done` still
  // keeps the promise alive when the deleter finishes it.
  const MapQuestionKind kind = mapQuestionKind(request.type);
  const QString label = mapQuestionKindLabel(kind);
  // Tested before `started` goes out: an editor is not told of a run that cannot begin, and this
  // exit sends it no event at all.
  if (!deps_.bank || !deps_.ai) {
    toast(seams::notAvailableYet(QStringLiteral("AI 出题")));
    co_return;
  }
  if (events.started) events.started(label);
  toast(QStringLiteral("芮可 AI 已在后台开始命制") + label + QStringLiteral("，您可继续自由编辑导图"));
  // Every kind is written from the main tree's outline: ink, sub-maps and canvas settings
  // only make the request larger.
  if (outline.trimmed().isEmpty()) {
    // `started` has already gone out, so a blank outline has to be answered with `failed` for the
    // editor to leave its running state.
    if (events.failed) events.failed();
    co_return;
  }

  MapQuestionSet made;
  QString failure;
  std::optional<QString> noteError;
  // The AI call, the parsing and the writes share one try block: the first exception skips the
  // steps after it, and its text becomes the failure shown below.
  try {
    std::vector<Json> items;
    // Single choice has a service call of its own that returns items; the other kinds send a
    // prompt built for the kind and parse the items out of the reply text.
    if (kind == MapQuestionKind::single) {
      items = co_await deps_.ai->generateQuizQuestions(map.title, outline, request.count, request.prompt);
    } else {
      const QString reply = co_await deps_.ai->callAi(mapQuestionPrompt(kind, request.count, request.prompt, outline),
                                                      mapQuestionSystemPrompt(kind));
      items = readMapQuestionReply(reply);
    }
    made = mapQuestionSet(kind, items, map.title, map.bookTitle, map.chapterTitle, request.prompt, deps_.nowMs());
    if (deps_.operations) {
      base::Task<> saving = saveQuestionSet(*deps_.operations, made.questions, made.set);
      co_await std::move(saving);
    } else {
      deps_.bank->insertQuestions(made.questions, made.set);
    }
    // Comes after the store, so a store that throws leaves the note untouched. An error text
    // returned here is kept apart from `failure`, because the set is in the bank by then.
    if (kind == MapQuestionKind::single) {
      Json list = Json::array();
      for (const Json& item : items) list.push_back(item);
      noteError = co_await keepInNote(map, std::move(list));
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Only work for the editor is left. If it has closed, the run ends silently and the stored set
  // stays.
  if (!alive) co_return;
  if (!failure.isEmpty()) {
    if (events.failed) events.failed();
    const QString lead = kind == MapQuestionKind::multi       ? QStringLiteral("生成多选题失败: ")
                         : kind == MapQuestionKind::caseStudy ? QStringLiteral("生成病例分析题失败: ")
                                                              : QStringLiteral("生成单选题失败: ");
    toast(lead + failure, kit::ToastKind::Error);
    co_return;
  }
  // Does not end the run: with 10 questions stored and the note list failed, the user gets this
  // error and then the success toast for 10.
  if (noteError) toast(QStringLiteral("同步云端失败: ") + *noteError, kit::ToastKind::Error);
  // Counts what was made, not what was asked for, and has to be read before the questions are
  // moved into the player's arguments.
  const int n = static_cast<int>(made.questions.size());
  const QString doneText = kind == MapQuestionKind::multi       ? QStringLiteral("🎉 已成功命制 %1 道医学多选题").arg(n)
                           : kind == MapQuestionKind::caseStudy ? QStringLiteral("🎉 已成功命制 %1 道高阶病例分析题").arg(n)
                                                                : QStringLiteral("🎉 已成功命制 %1 道单选题").arg(n);
  toast(doneText + QStringLiteral("，点击顶部胶囊可立即练习！"), kit::ToastKind::Success);
  QuizPlayerArgs args;
  args.questions = std::move(made.questions);
  args.title = made.set.name;
  args.collectionId = made.set.id;
  // The callback owns its copy of the set and passes on a further copy, so practice can be started
  // repeatedly. After the editor has closed, `alive` is null and practise() does nothing.
  if (events.finished) events.finished(label, n, [this, alive, args = std::move(args)] { practise(alive.data(), args); });
}

void MapStudyTools::practise(QWidget* context, QuizPlayerArgs args) const {
  if (!context) return;
  // The entry is read at each call, so a player registered after these tools is still found.
  if (!deps_.pages || !deps_.pages->openPlayer) return toast(seams::notAvailableYet(QStringLiteral("立即练习")));
  deps_.pages->openPlayer(context, std::move(args));
}

base::Task<std::optional<QString>> MapStudyTools::keepInNote(seams::MapStudyTarget map, Json items) {
  // The map's own address (its chapter may be empty); a map opened from a file has no note.
  if (!deps_.notes || map.bookTitle.isEmpty()) co_return std::nullopt;
  base::Task<std::optional<QString>> keeping =
      keepQuestionsInNote(*deps_.notes, notes::NoteAddress{map.bookTitle, map.chapterTitle, map.title}, std::move(items));
  co_return co_await std::move(keeping);
}

void MapStudyTools::showQuizHistory(QWidget* context, seams::MapStudyTarget map, std::function<void()> onGenerateNew) {
  if (!deps_.pages || !deps_.pages->showQuizHistory) return toast(seams::notAvailableYet(QStringLiteral("我的题库")));
  deps_.pages->showQuizHistory(context, map.title, map.bookTitle, map.chapterTitle, std::move(onGenerateNew));
}

base::Task<> MapStudyTools::generateFlashcards(QWidget* context, seams::MapStudyTarget map, QString mapJson,
                                               Json localCards) {
  if (!deps_.generateFlashcards) {
    toast(seams::notAvailableYet(QStringLiteral("复习闪卡")));
    co_return;
  }
  co_await deps_.generateFlashcards(context, std::move(map), std::move(mapJson), std::move(localCards));
}

void registerGenerationUi(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages) {
  MapStudyTools::Deps d;
  d.bank = engine.tryGet<QuizService>();
  d.operations = &engine.get<engine::OperationRegistry>();
  d.ai = engine.tryGet<ai::MedicalAiParserService>();
  d.notes = engine.tryGet<notes::StorageService>();
  d.pages = &pages;
  // The lambdas below hold plain pointers to the window and the engine, so both must outlive the
  // tools.
  engine::ui::WindowUi* w = &ui;
  d.toast = [w](const QString& text, kit::ToastKind kind) { w->showToast(text, kind); };
  engine::Engine* e = &engine;
  d.generateFlashcards = [e, w](QWidget* context, seams::MapStudyTarget map, QString mapJson, Json localCards) {
    return runMapFlashcards(e, w, context, std::move(map), std::move(mapJson), std::move(localCards));
  };
  // Each instance gets its own copy of the Deps, but the pointers in it lead to the same bank,
  // pages and window.
  engine.services().provide<seams::MapStudySeam>(
      [d](engine::Engine&) -> std::unique_ptr<seams::MapStudySeam> { return std::make_unique<MapStudyTools>(d); });
}

}  // namespace hz::quiz
