/*
 * Gives a mind map editor page its AI study commands and carries them out. Commands are registered
 * in the page's own command scope; when run, they look up the topics concerned, build a prompt or
 * a request, and either open the floating assistant or start a coroutine in scope_. The page or
 * this object may go away during a wait, so the coroutines check both before they touch the page
 * again. Services are optional, and a missing one disables its command or changes the outcome.
 */
#include "mindmap/study_ai_ui/study_ai_page.h"

#include "base/json.h"
#include "engine/command_registry.h"
#include "kit/ui/app_toast.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/editor/editor_tree.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/qelt_ai/qelt_ai_generation.h"
#include "mindmap/qelt_ai_ui/qelt_ai_page.h"
#include "mindmap/study/editor_assistant.h"
#include "mindmap/study_ai/map_flashcard_doc.h"
#include "mindmap/study_ai/mnemonic_batch.h"
#include "mindmap/study_ai_ui/discard_feedback_sheet.h"

#include <QTimer>

#include <array>
#include <optional>

namespace hz::mindmap {

StudyAiPage::StudyAiPage(RavelMindMapEditor& page, StudyAiServices services)
    : QObject(&page), page_(&page), services_(std::move(services)) {
  // Parented to the page, which is also the host the window floats over; the page deletes it, not
  // this object.
  assistant_ = new FloatingAssistant(&page, services_.chat);
  registerCommands();
}

StudyAiPage::~StudyAiPage() = default;

// The page object can still exist once it has been left, so a set pointer alone is not enough.
bool StudyAiPage::pageAlive() const { return page_ && !page_->hasLeft(); }

// The supplied toast wins over the page's own; with neither available the message is dropped.
void StudyAiPage::toast(const QString& text, kit::ToastKind kind) {
  if (services_.toast) services_.toast(text, kind);
  else if (page_) kit::AppToast::show(page_, text, kind);
}

// The page registers these entries with a notice; here they get their work, keeping the
// page's rule of when they may run.
void StudyAiPage::replaceRun(const QString& id, std::function<void()> run) {
  engine::CommandScope& scope = page_->commandsModule().scope();
  engine::Command command;
  if (const engine::Command* old = scope.registry().findIn(scope.id(), id)) {
    // Copied before the removal, since old points into the registry. Everything but the run
    // function carries over, including the condition for enabling the command.
    command = *old;
    scope.registry().remove(scope.id(), id);
  } else {
    // With no earlier entry the id also serves as the label.
    command.id = id;
    command.label = id;
  }
  command.run = std::move(run);
  scope.add(std::move(command));
}

void StudyAiPage::registerCommands() {
  replaceRun(QStringLiteral("ask_ai"), [this] {
    // The target is read when the command runs, not when it is registered.
    if (page_) scope_.spawn(askAi(page_->commandsModule().target()));
  });
  replaceRun(QStringLiteral("ai_mnemonic"), [this] {
    if (page_) scope_.spawn(generateMnemonics(targetsOf(page_->commandsModule().target())));
  });
  replaceRun(QStringLiteral("discard_preview"), [this] { scope_.spawn(discardWithFeedback()); });
  engine::Command cardDoc;
  cardDoc.id = QStringLiteral("map_flashcard_doc");
  cardDoc.label = QStringLiteral("闪卡笔记");
  cardDoc.enabled = [this] {
    return page_ && !page_->isAwaitingPassword() && services_.mapFlashcardDoc && services_.openFlashcardDoc;
  };
  cardDoc.run = [this] {
    // Tested here as well as in enabled, because calling an empty std::function throws.
    if (!pageAlive() || !services_.mapFlashcardDoc || !services_.openFlashcardDoc) return;
    const seams::MindMapEditorParams& p = page_->params();
    const MapFlashcardDocTarget target = mapFlashcardDocTarget(page_->document().rootNode.text, p.title, p.bookTitle);
    services_.openFlashcardDoc(services_.mapFlashcardDoc(target), target.category);
  };
  page_->commandsModule().scope().add(std::move(cardDoc));
  // Only a note's map has cards in the review plan.
  auto noteOf = [this]() -> std::optional<std::array<QString, 3>> {
    if (!page_) return std::nullopt;
    const seams::MindMapEditorParams& p = page_->params();
    // A local file or a map without a book title gives no note. For the others, a missing chapter
    // becomes an empty string and a missing node title falls back to the map's title.
    if (p.isLocalFile || !p.bookTitle || p.bookTitle->isEmpty()) return std::nullopt;
    return std::array<QString, 3>{*p.bookTitle, p.chapterTitle.value_or(QString()), p.nodeTitle.value_or(p.title)};
  };
  engine::Command review;
  review.id = QStringLiteral("open_flashcard_review");
  review.label = QStringLiteral("进入闪卡复习");
  // The opener's own review comes first (a library folder reviews its association cards).
  auto openerReview = [this]() -> const std::function<void()>* {
    // Points into the page's parameters rather than copying the function, so it is fetched afresh
    // for each use and not stored.
    return page_ && page_->params().onOpenFlashcardReview ? &page_->params().onOpenFlashcardReview : nullptr;
  };
  review.enabled = [this, noteOf, openerReview] {
    return openerReview() || (services_.openFlashcardReview && noteOf().has_value());
  };
  review.run = [this, noteOf, openerReview] {
    // When the opener has a review of its own, the note is not looked at, so this also works for
    // maps that belong to no note.
    if (const auto* own = openerReview()) {
      (*own)();
      return;
    }
    const auto note = noteOf();
    if (note && services_.openFlashcardReview) services_.openFlashcardReview((*note)[0], (*note)[1], (*note)[2]);
  };
  page_->commandsModule().scope().add(std::move(review));
  engine::Command lesson;
  lesson.id = QStringLiteral("topic_lesson");
  lesson.label = QStringLiteral("考点精讲");
  lesson.enabled = [this] { return page_ && page_->canvas() && !page_->isAwaitingPassword(); };
  lesson.run = [this] {
    if (!page_) return;
    const QString selected = page_->canvas()->primaryId();
    const MindMapDocument& doc = page_->document();
    // Nothing selected, or a selected id that is not found, leads to the root topic.
    const RavelNode* target = selected.isEmpty() ? nullptr : findNodeAnywhere(doc, selected);
    if (!target) target = &doc.rootNode;
    openAssistant(buildTopicLessonPrompt(target->text), {target->id});
  };
  page_->commandsModule().scope().add(std::move(lesson));
}

// With A, B and C selected, clicking B gives all three, while clicking D gives only D. Selected
// ids that are no longer in the map are dropped; a single clicked id is returned unchecked, so
// callers look it up themselves.
QStringList StudyAiPage::targetsOf(const QString& nodeId) const {
  if (!page_) return {};
  const QStringList selected = page_->selection().ids();
  if (selected.size() < 2 || !selected.contains(nodeId)) return {nodeId};
  QStringList out;
  for (const QString& id : selected)
    if (findNodeAnywhere(page_->document(), id)) out << id;
  return out;
}

// The id is taken by value because the coroutine can outlive the caller's string.
base::Task<> StudyAiPage::askAi(QString nodeId) {
  if (!pageAlive()) co_return;
  const QStringList ids = targetsOf(nodeId);
  QList<AskAiTopic> topics;
  for (const QString& id : ids) {
    if (findNodeAnywhere(page_->document(), id)) topics << askAiTopic(page_->document(), id);
  }
  if (topics.isEmpty()) co_return;
  const bool withPath = services_.includeParentContext ? services_.includeParentContext() : true;
  // Built before any wait, so a selection changed while the phone is being bound does not alter
  // the question.
  const QString prompt = buildAskAiPrompt(topics, withPath);
  // If phoneBound is missing, the question goes straight through. If it says no, the question is
  // asked only after bindPhone reports success; a missing bindPhone counts as refusal.
  if (services_.phoneBound && !services_.phoneBound()) {
    QPointer<StudyAiPage> self(this);
    const bool bound = services_.bindPhone ? co_await services_.bindPhone() : false;
    if (!self || !bound || !pageAlive()) co_return;
  }
  openAssistant(prompt, ids);
}

void StudyAiPage::openAssistant(const QString& prompt, const QStringList& nodeIds) {
  if (!pageAlive()) return;
  assistant_->open(prompt);
  if (nodeIds.isEmpty()) return;
  // Once the window is laid out over the map.
  QPointer<StudyAiPage> self(this);
  // A zero timer runs on a later turn of the event loop. With this object as its context, it is
  // dropped if the object is destroyed first.
  QTimer::singleShot(0, this, [self, nodeIds] {
    if (self) self->keepInView(nodeIds);
  });
}

void StudyAiPage::keepInView(const QStringList& nodeIds) {
  if (!pageAlive() || !page_->canvas()) return;
  MindMapCanvas* canvas = page_->canvas();
  QRectF topics;
  for (const QString& id : nodeIds) {
    // Ids without a rectangle on the canvas are skipped; if none has one, the union stays null and
    // the map is not moved.
    if (const std::optional<QRectF> r = canvas->nodeSceneRect(id)) topics |= canvas->viewTransform().mapRect(*r);
  }
  if (topics.isNull()) return;
  // The canvas against the page: the window floats over the whole page.
  const QPointF offset = canvas->mapTo(page_.data(), QPoint(0, 0));
  const std::optional<double> shift =
      floating_ai::bandShift(topics.translated(offset), assistant_->storedSize(), QSizeF(page_->size()));
  if (!shift) return;
  scene::ViewTransform t = canvas->viewTransform();
  // Only tx changes; the rest of the view transform is kept.
  t.tx += *shift;
  canvas->setViewTransform(t);
}

base::Task<> StudyAiPage::generateMnemonics(QStringList nodeIds) {
  if (!pageAlive() || page_->isReadOnly()) co_return;
  if (nodeIds.size() < 2) {
    // One topic goes through the annotation dialog, which also asks the library first.
    const QString id = nodeIds.isEmpty() ? page_->document().rootNode.id : nodeIds.first();
    if (QeltAiPage* qelt = page_->findChild<QeltAiPage*>()) co_await qelt->showGenerateDialog(id, QeltType::kivrel);
    co_return;
  }
  toast(QStringLiteral("正在为选中的 %1 个节点检索并生成助记口诀...").arg(nodeIds.size()));
  QList<MnemonicTopic> topics;
  for (const QString& id : nodeIds) {
    // Ids and text are copied, since pointers to nodes must not be held across the search.
    if (const RavelNode* n = findNodeAnywhere(page_->document(), id)) topics << MnemonicTopic{id, n->text};
  }
  QPointer<StudyAiPage> self(this);
  const QList<std::pair<QString, QString>> found = co_await findMnemonics(topics, services_.mnemonics, services_.gateway);
  if (!self || !pageAlive()) co_return;
  int done = 0;
  // All of them as one step: one undo takes them back.
  page_->edits().applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    for (const auto& [id, content] : found) {
      // Looked up again by id, because the map may have changed during the search. With 5 topics
      // asked, 4 found and 1 of those deleted meanwhile, done ends at 3.
      if (RavelNode* n = findNodeAnywhere(doc, id)) {
        applyQeltMnemonic(*n, content);
        ++done;
      }
    }
    // If no node was changed, the edit reports that nothing happened.
    return done ? EditOutcome::changedWith() : EditOutcome::none();
  });
  toast(QStringLiteral("已成功为 %1 个节点生成并挂载助记口诀！").arg(done), kit::ToastKind::Success);
}

base::Task<> StudyAiPage::discardWithFeedback() {
  // Does nothing unless a preview is waiting for a decision.
  if (!pageAlive() || !page_->frame().isPreviewPending()) co_return;
  QPointer<StudyAiPage> self(this);
  const std::optional<DiscardFeedbackChoice> choice = co_await showDiscardFeedbackSheet(page_);
  // No choice means the user stays: nothing is sent and the preview remains.
  if (!self || !choice || !pageAlive()) co_return;
  MapFeedback feedback;
  feedback.reasons = choice->reasons;
  feedback.comment = choice->comment;
  feedback.mapTitle = page_->title();
  bool sent = false;
  // Stays false when there is no sender or delivery fails. The preview is left in either case;
  // only the message differs.
  if (services_.sendFeedback) sent = co_await services_.sendFeedback(std::move(feedback));
  if (!self || !pageAlive()) co_return;
  toast(discardedPreviewMessage(sent));
  page_->frame().leavePreviewUnsaved();
}

// The page owns the result, so callers must not delete it.
StudyAiPage* attachStudyAi(RavelMindMapEditor& page, StudyAiServices services) {
  return new StudyAiPage(page, std::move(services));
}

}  // namespace hz::mindmap
