/*
 * Starts the study tools for the whole map through the study seam and shows the progress of a
 * question run in a capsule. Each start method first checks that the seam exists, then passes it
 * the page, the current target and what it needs of the map. Question runs go through a coroutine
 * that may store the map first, and their events come back to the capsule. Work that can outlive
 * this object holds a QPointer to it and checks that before touching a member.
 */
#include "mindmap/page_modules/map_study_commands.h"

#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/quiz_run_capsule.h"
#include "mindmap/study/map_flashcard_rules.h"
#include "mindmap/study/map_outline.h"
#include "seams/core/not_available.h"

#include <QDateTime>

namespace hz::mindmap {

MapStudyCommands::MapStudyCommands(Context context)
    : page_(context.page), study_(context.study), target_(std::move(context.target)), frame_(context.frame), storeFirst_(std::move(context.storeFirst)) {
  // Zen mode can change while a capsule is up, so its permission is worked out again on each
  // change.
  connect(&frame_, &MapFramePart::zenModeChanged, this, &MapStudyCommands::updateCapsule);
}

void MapStudyCommands::addCommands(engine::CommandScope&) {
  const MapPageContext& p = page_;
  auto open = [&p] { return p.open(); };
  // 问 AI, 助记口诀 and AI 改写 are the topic menu's commands.
  p.add(QStringLiteral("ai_questions"), QStringLiteral("AI 出题"), open, [this] { startQuestionGeneration(); });
  p.add(QStringLiteral("ai_flashcards"), QStringLiteral("复习闪卡"), open, [this] { startFlashcardGeneration(); });
  p.add(QStringLiteral("quiz_hub"), QStringLiteral("我的题库"), open, [this] { showQuizHistory(); });
}

void MapStudyCommands::updateCapsule() {
  // Does nothing before the first run; quizCapsule sets the same permission when it hands the
  // capsule out.
  if (quizCapsule_) quizCapsule_->setAllowed(!page_.readOnly() && !frame_.isZenMode());
}

seams::MapStudyTarget MapStudyCommands::studyTarget() const {
  seams::MapStudyTarget target = target_;
  // The title may have been edited since the page opened, so the stored target's title is replaced
  // on every call.
  target.title = page_.editing.title();
  return target;
}

// The tools read the map as it is when they start; the user may edit on meanwhile.
void MapStudyCommands::startQuestionGeneration() {
  if (!study_) return page_.say(seams::notAvailableYet(QStringLiteral("AI 出题")));
  page_.scope().spawn(runQuestionGeneration());
}

base::Task<> MapStudyCommands::runQuestionGeneration() {
  QPointer<MapStudyCommands> self(this);
  // The questions are kept in the map's note: a new map is stored first, so that they reach
  // 习题复习 with it.
  if (storeFirst_) {
    base::Task<bool> storing = storeFirst_();
    const bool stored = co_await std::move(storing);
    // The object may be gone after the wait. self has to be tested first, since page_ is itself a
    // member.
    if (!self || page_.left()) co_return;
    if (!stored) {
      page_.say(QStringLiteral("导图还没有保存，题目无处记录：请先保存导图，再用 AI 出题"), kit::ToastKind::Warning);
      co_return;
    }
  }
  seams::QuestionRunEvents events;
  events.started = [self](const QString& kind) {
    if (self) self->quizCapsule()->showProgress(self->page_.editing.title(), kind);
  };
  events.finished = [self](const QString& kind, int count, std::function<void()> practise) {
    if (self) self->quizCapsule()->showReady(self->page_.editing.title(), kind, count, std::move(practise));
  };
  events.failed = [self] {
    if (self) self->quizCapsule()->dismiss();
  };
  // Target and outline are taken here, after any storing, so edits made while the map was being
  // stored are included.
  base::Task<> running = study_->generateQuestions(&page_.page(), studyTarget(), studyOutline(page_.document()), std::move(events));
  co_await std::move(running);
}

QuizRunCapsule* MapStudyCommands::quizCapsule() {
  // The QPointer turns null if the capsule is deleted, and the next call then makes a new one. It
  // sits on the canvas, or on the page when there is no canvas.
  if (!quizCapsule_) quizCapsule_ = new QuizRunCapsule(page_.canvas ? static_cast<QWidget*>(page_.canvas) : &page_.page());
  quizCapsule_->setAllowed(!page_.readOnly() && !frame_.isZenMode());
  return quizCapsule_;
}

void MapStudyCommands::startFlashcardGeneration() {
  if (!study_) return page_.say(seams::notAvailableYet(QStringLiteral("复习闪卡")));
  const RavelNode& root = page_.document().rootNode;
  // The map's JSON and the card rules are computed before the task is spawned, from the map and
  // the clock at this moment.
  page_.scope().spawn(study_->generateFlashcards(&page_.page(), studyTarget(), QString::fromUtf8(root.toJsonText()),
                                                   mapFlashcardRules(root, QDateTime::currentMSecsSinceEpoch())));
}

void MapStudyCommands::showQuizHistory() {
  if (!study_) return page_.say(seams::notAvailableYet(QStringLiteral("我的题库")));
  QPointer<MapStudyCommands> self(this);
  study_->showQuizHistory(&page_.page(), studyTarget(), [self] {
    if (self) self->startQuestionGeneration();
  });
}

}  // namespace hz::mindmap
