/*
 * Registers three AI commands on an editor page and runs each as a coroutine. Rewrite and
 * restructure share one course: check the page, show a dialog, wait for its result, check the page
 * again, then apply the result through the page's edit entry. An applied restructure also stores
 * the map before it, a snapshot after it and the root id. Revert uses these three to decide
 * whether it is possible, whether to ask first, and what to put back. They are set together and
 * cleared together.
 */
#include "mindmap/ai_rewrite_ui/ai_rewrite_page.h"

#include "engine/command_registry.h"
#include "kit/ui/glass_dialog.h"
#include "mindmap/ai_rewrite/ai_rewrite_apply.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"

namespace hz::mindmap {

// The commands are registered at once, so the page's commands module must already be usable here.
AiRewritePage::AiRewritePage(RavelMindMapEditor& page, AiRewriteServices services)
    : QObject(&page), page_(&page), services_(std::move(services)) {
  registerCommands();
}

AiRewritePage::~AiRewritePage() = default;

// A page the user has left counts as gone even while its object exists. Each coroutine asks this
// on entry and again after a dialog closes, since either can happen during the wait.
bool AiRewritePage::pageAlive() const { return page_ && !page_->hasLeft(); }

void AiRewritePage::toast(const QString& text, kit::ToastKind kind) {
  if (services_.toast) {
    services_.toast(text, kind);
    return;
  }
  // Without a toast service the text travels as the outcome of an edit that leaves the document
  // untouched.
  if (page_) page_->edits().applyEdit([&](MindMapDocument&, editing::SelectionOwner&) {
    return EditOutcome::message(text, kind);
  });
}

QString AiRewritePage::undoKey() const {
  return page_ ? page_->commandsModule().scope().shortcutText(QStringLiteral("undo")) : QString();
}

void AiRewritePage::registerCommands() {
  RavelMindMapEditor* page = page_;
  engine::CommandScope& scope = page->commandsModule().scope();
  const auto writable = [page] { return page && !page->isReadOnly() && !page->isAwaitingPassword() && page->canvas(); };
  const auto add = [&](const QString& id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    // The page's own entry (which says the tool is missing) gives way.
    if (scope.owns(id)) scope.registry().remove(scope.id(), id);
    engine::Command c;
    c.id = id;
    c.label = label;
    c.enabled = std::move(enabled);
    c.run = std::move(run);
    scope.add(std::move(c));
  };
  // Enabled on any writable page: with nothing to rewrite (nothing selected, or the root
  // alone) the command says why.
  add(rewriteCommandId(), QStringLiteral("AI 专项改写"), writable,
      [this] {
        if (page_) scope_.spawn(rewriteSelection(page_->commandsModule().target()));
      });
  add(restructureCommandId(), QStringLiteral("AI 重排去重"), writable, [this] { scope_.spawn(openRestructure()); });
  // Enabled only while a restructure is stored for the current root, so this state has to be
  // announced with notifyChanged() when it changes.
  add(revertCommandId(), QStringLiteral("撤回 AI 重排"), [this, writable] { return writable() && canRevertRestructure(); },
      [this] { scope_.spawn(revertRestructure()); });
}

base::Task<> AiRewritePage::rewriteSelection(QString passedNodeId) {
  if (!pageAlive() || page_->isReadOnly() || !services_.call) co_return;
  // Both references point into the page and are used only before the co_await; after it the page
  // may no longer exist.
  const editing::SelectionOwner& sel = page_->selection();
  const MindMapDocument& doc = page_->document();
  const RewritePlan plan = planRewrite(doc, rewriteCandidates(doc, sel.ids(), sel.primaryId(), passedNodeId));
  if (!plan.refusal.isEmpty()) {
    toast(plan.refusal, kit::ToastKind::Normal);
    co_return;
  }
  page_->finishEditing();
  base::Task<std::optional<AiRewriteResult>> shown = showAiRewriteDialog(page_, plan.groups, services_.call, services_.askConsent, undoKey());
  const std::optional<AiRewriteResult> result = co_await std::move(shown);
  if (!result || result->groups.empty() || !pageAlive()) co_return;
  QString first;
  const qsizetype warnings = result->warnings.size();
  page_->edits().applyEdit([&](MindMapDocument& d, editing::SelectionOwner& s) {
    // An empty id means nothing was applied: the edit then reports no change, and there is no
    // topic to scroll to below.
    first = applyRewrite(d, *result, s);
    if (first.isEmpty()) return EditOutcome::none();
    return warnings == 0 ? EditOutcome::changedWith(QStringLiteral("AI 改写已应用，可撤销"), kit::ToastKind::Success)
                         : EditOutcome::changedWith(QStringLiteral("AI 改写已应用（有 %1 条提醒，请核对），可撤销").arg(warnings));
  });
  if (!first.isEmpty() && page_->canvas()) page_->canvas()->ensureNodeVisible(first);
}

base::Task<> AiRewritePage::openRestructure() {
  if (!pageAlive() || page_->isReadOnly() || !services_.call) co_return;
  // Comes before the depth is measured, so that text still being edited can count.
  page_->finishEditing();
  const int depth = mapDepth(page_->document());
  // The deepest level offered is depth - 1: a depth of 4 gives levels 0 to 3, while a depth of 1
  // would leave only level 0.
  if (depth <= 1) {
    toast(QStringLiteral("导图层级太少，没有可以重排的内容"), kit::ToastKind::Normal);
    co_return;
  }
  QPointer<RavelMindMapEditor> page = page_;
  // Reads the document anew at each call, so a changed level gets groups from the current map; a
  // destroyed page gives none.
  auto build = [page](int level) { return page ? restructureGroups(page->document(), level) : std::vector<AiRewriteGroup>{}; };
  base::Task<std::optional<AiRewriteResult>> shown =
      showAiRestructureDialog(page_, build, depth - 1, services_.call, services_.askConsent, undoKey());
  const std::optional<AiRewriteResult> result = co_await std::move(shown);
  if (!result || result->groups.empty() || !pageAlive()) co_return;
  // A full copy, taken after the dialog and just before the edit, because the edit changes the
  // document in place. If nothing is applied it is dropped and an earlier revert point stays
  // valid.
  MindMapDocument before = page_->document();
  bool applied = false;
  page_->edits().applyEdit([&](MindMapDocument& d, editing::SelectionOwner& s) {
    applied = applyRestructure(d, *result);
    if (!applied) return EditOutcome::none();
    s.clear();
    s.setMultiSelectMode(false);
    s.setEditingId({});
    // Carries no message; the toast follows once the revert point it mentions is stored.
    return EditOutcome::changedWith();
  });
  if (!applied) co_return;
  restructureBefore_ = std::move(before);
  // Must be taken after the edit, as revert compares it with the state of that moment to detect
  // later changes.
  restructureAfter_ = page_->state().snapshot();
  restructureRootId_ = page_->document().rootNode.id;
  // The edit ran before the revert point was stored, so the revert command's enabled state has to
  // be read again now.
  page_->commandsModule().scope().notifyChanged();
  const qsizetype warnings = result->warnings.size();
  if (warnings > 0)
    toast(QStringLiteral("AI 重排已应用（%1 条提醒），可在学习选项卡「撤回 AI 重排」").arg(warnings), kit::ToastKind::Normal);
  else
    toast(QStringLiteral("AI 重排已应用，可在学习选项卡「撤回 AI 重排」"), kit::ToastKind::Success);
}

bool AiRewritePage::canRevertRestructure() const {
  // The root id ties the stored map to its document: if the page now holds a map with another
  // root, the old one can't overwrite it.
  return restructureBefore_ && page_ && page_->document().rootNode.id == restructureRootId_;
}

base::Task<> AiRewritePage::revertRestructure() {
  if (!pageAlive() || !canRevertRestructure()) co_return;
  page_->finishEditing();
  const SnapshotPtr now = page_->state().snapshot();
  // If the state still equals the snapshot, only the restructure is lost and the revert runs
  // without asking.
  if (!restructureAfter_ || !now->sameAs(*restructureAfter_)) {
    kit::GlassDialogBuilder builder = [undo = undoKey()](kit::GlassDialogRoute& route) -> QWidget* {
      // The buttons hold a guarded pointer, so a press after the route is destroyed does nothing.
      QPointer<kit::GlassDialogRoute> r(&route);
      auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
        if (r) r->close(QVariant(false));
      });
      auto* revert = new kit::AppGlassDialogAction(QStringLiteral("撤回"), [r] {
        if (r) r->close(QVariant(true));
      }, false, true);
      return new kit::AppGlassAlertDialog(
          QStringLiteral("撤回 AI 重排"),
          QStringLiteral("AI 重排之后你又做过修改，撤回会把这些修改一起退掉。\n撤回后仍可用") + undoWithKey(undo) +
              QStringLiteral("回到现在的样子。确定撤回？"),
          {cancel, revert});
    };
    base::Task<std::optional<QVariant>> shown = kit::showAppGlassDialog(page_, std::move(builder), true);
    const std::optional<QVariant> answer = co_await std::move(shown);
    // Closing without an answer counts as cancel. The revert point is checked again because it may
    // have been used or stopped matching during the wait, and the next step dereferences it.
    if (!answer || !answer->toBool() || !pageAlive() || !canRevertRestructure()) co_return;
  }
  const MindMapDocument before = std::move(*restructureBefore_);
  // Moving out of an optional leaves it engaged, so without the reset canRevertRestructure() could
  // still be true. Clearing before the edit makes each revert point usable once.
  restructureBefore_.reset();
  restructureAfter_.reset();
  restructureRootId_.clear();
  page_->edits().applyEdit([&](MindMapDocument& d, editing::SelectionOwner& s) {
    d = before;
    s.clear();
    s.setMultiSelectMode(false);
    s.setEditingId({});
    return EditOutcome::changedWith(QStringLiteral("已撤回 AI 重排"), kit::ToastKind::Success);
  });
  page_->commandsModule().scope().notifyChanged();
}

AiRewritePage* attachAiRewrite(RavelMindMapEditor& page, AiRewriteServices services) {
  // The page is the QObject parent and deletes the object; the returned pointer doesn't own it.
  return new AiRewritePage(page, std::move(services));
}

}  // namespace hz::mindmap
