/*
 * Sets up the quiz side of a window: it provides one shared `QuizPages`, hands it to the page
 * registrations, then adds the ways a note opens as questions and the question bank entries. The
 * callbacks in that shared object are looked at when an action runs, not when it is registered, so
 * an empty one makes the action decline or do nothing. A note opened in the player keeps its
 * question list alive through the answer callback, which marks the list and spawns a write on the
 * engine.
 */
#include "quiz/ui/quiz_ui.h"

#include "engine/engine.h"
#include "engine/ui/document_types.h"
#include "engine/ui/window_ui.h"
#include "notes/core/note_record.h"
#include "notes/core/storage_service.h"
#include "quiz/core/note_questions.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_ui_parts.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/question_bank_seams.h"

#include <memory>

namespace hz::quiz {

namespace {

// The question bank's entries of the 复习 tab, over the window's quiz pages.
class QuestionBankEntry : public seams::QuestionBankEntrySeam {
 public:
  // `bank` may be null, and each method below has an answer for that; `pages` is held by reference
  // and must outlive this object.
  QuestionBankEntry(QuizPages& pages, QuizService* bank) : pages_(pages), bank_(bank) {}

  // The pages' own count wins when it is set; otherwise the bank's wrong questions are counted,
  // and without a bank the result is 0.
  base::Task<int> countAllMistakes() override {
    if (pages_.countAllMistakes) co_return co_await pages_.countAllMistakes();
    co_return bank_ ? bank_->countWrongQuestions() : 0;
  }
  base::Task<int> countFavorites() override { co_return bank_ ? bank_->countFavoritedQuestions() : 0; }
  // Gives null when there is no bank, no player or no favourite, so an empty player is never
  // opened.
  base::Task<QWidget*> playFavorites(QWidget* from, QString title) override {
    if (!bank_ || !pages_.openPlayer) co_return nullptr;
    std::vector<QuizQuestion> favorites = bank_->getFavoritedQuestions();
    if (favorites.empty()) co_return nullptr;
    QuizPlayerArgs args;
    args.questions = std::move(favorites);
    args.title = std::move(title);
    co_return pages_.openPlayer(from, std::move(args));
  }
  void showMockExam(QWidget* from) override {
    if (pages_.showMockExam) pages_.showMockExam(from);
  }
  void watchCounts(QObject* context, std::function<void()> changed) override {
    if (!bank_ || !context) return;
    // `context` is the receiver, so Qt drops the connection when it is destroyed and `changed` is
    // not called after that.
    QObject::connect(bank_, &QuizService::syncRevisionChanged, context, [changed = std::move(changed)] { changed(); });
  }

 private:
  QuizPages& pages_;
  QuizService* bank_;
};

// What a note with its own questions opens as: the player on its questions, each answer
// written back into the note; the sheet when it holds none.
void registerNoteKinds(engine::Engine& engine, engine::ui::WindowUi& ui, QuizPages& pages) {
  // Without a document type registry there is nothing to add the kinds to, and the rest of the
  // setup still goes on.
  if (!engine.services().isProvided<engine::ui::DocumentTypeRegistry>()) return;
  auto& types = engine.get<engine::ui::DocumentTypeRegistry>();
  // The handlers outlive this call and capture these plain pointers, so the engine, window and
  // pages must live as long as the handlers can run.
  engine::Engine* e = &engine;
  engine::ui::WindowUi* w = &ui;
  QuizPages* p = &pages;
  types.addNoteKind(engine::ui::note_kinds::kQuizPlayer, [e, p](const engine::ui::NoteOpenRequest& r) {
    if (!p->openPlayer) return false;
    const notes::NoteAddress address{r.bookTitle, r.chapterTitle, r.nodeTitle};
    // A record that is no object, or has no `kivrel`, gives a null value here, so
    // `storedQuestionList` has to cope with null.
    const base::Json kivrel = r.record.is_object() ? r.record.value("kivrel", base::Json()) : base::Json();
    // The stored list stays shared by every answer of this opening: each writes it whole.
    auto opened = std::make_shared<NoteQuestions>(noteQuestions(storedQuestionList(kivrel), address, r.matchedQuestionIndex));
    QuizPlayerArgs args;
    args.questions = opened->questions;
    args.title = r.nodeTitle;
    args.initialIndex = opened->startIndex;
    args.onAnswered = [e, opened, address](int position, bool correct) {
      // The store is looked up again for each answer; with no store, or when `applyAnswer` reports
      // false, nothing is written.
      auto* store = e->find<notes::StorageService>();
      if (!store || !applyAnswer(opened->storedList, opened->storedIndex, position, correct)) return;
      // The coroutine gets its values as parameters, not captures: the lambda object is gone after
      // this statement, while parameters live in the coroutine's frame. The list is copied too, so
      // a later answer cannot change it during a write.
      e->spawn([](notes::StorageService* s, notes::NoteAddress a, base::Json list) -> base::Task<> {
        base::Task<bool> storing = storeAnswers(*s, std::move(a), std::move(list));
        co_await std::move(storing);
      }(store, address, opened->storedList));
    };
    QWidget* page = p->openPlayer(r.from.data(), std::move(args));
    engine::ui::callWhenClosed(r, page);
    return page != nullptr;
  });
  types.addNoteKind(engine::ui::note_kinds::kQuizSheet, [w](const engine::ui::NoteOpenRequest& r) {
    if (!w->hasPage(seams::pages::kQuizSheet)) return false;
    const base::Json kivrel = r.record.is_object() ? r.record.value("kivrel", base::Json()) : base::Json();
    // The page is created by its registered name, so its arguments travel as JSON. No
    // `displayLastN` is given, so the whole list is shown, and no `embedded`, so the page gets its
    // close callback.
    const base::Json args{{"title", base::toStd(r.nodeTitle.isEmpty() ? QStringLiteral("测验") : r.nodeTitle)},
                          {"questions", storedQuestionList(kivrel)},
                          {"bookTitle", base::toStd(r.bookTitle)},
                          {"chapterTitle", base::toStd(r.chapterTitle)},
                          {"nodeTitle", base::toStd(r.nodeTitle)}};
    std::unique_ptr<QWidget> page = w->createPage(seams::pages::kQuizSheet, args);
    if (!page) return false;
    // This has to come before the push, because moving `page` away leaves the pointer empty.
    engine::ui::callWhenClosed(r, page.get());
    w->pushNear(r.from.data(), std::move(page));
    return true;
  });
  // A note of questions and no document is a question set.
  types.addNoteClaim(engine::ui::note_kinds::kQuizSheet,
                     [](const engine::ui::NoteOpenRequest& r) { return notes::isQuestionSetNote(r.record); });
}

}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  // `QuizPages` must be provided before the `get` below, and the registrations after it all
  // receive that same instance.
  engine.services().provide<QuizPages>([](engine::Engine&) { return std::make_unique<QuizPages>(); });
  QuizPages& pages = engine.get<QuizPages>();
  registerPlayerUi(engine, ui, pages);
  registerSheetUi(engine, ui, pages);
  registerHubUi(engine, ui, pages);
  registerMistakeUi(engine, ui, pages);
  registerGenerationUi(engine, ui, pages);
  registerNoteKinds(engine, ui, pages);
  // `find` may give no bank, which the entry accepts; the line after makes the same entry
  // available under its seam type.
  engine.services().provide<QuestionBankEntry>([](engine::Engine& e) {
    return std::make_unique<QuestionBankEntry>(e.get<QuizPages>(), e.find<QuizService>());
  });
  engine.services().provideAs<seams::QuestionBankEntrySeam, QuestionBankEntry>();
}

}  // namespace hz::quiz
