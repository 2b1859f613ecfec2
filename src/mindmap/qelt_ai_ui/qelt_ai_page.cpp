/*
 * Connects an open map page to AI annotations, both those the user asks for and those a background
 * run delivers. A command opens the dialog, and its choice leads to a mnemonic from the library or
 * a model call whose reply is written as an edit. Background updates are queued and merged by one
 * coroutine at a time, while a chip shows the run's progress. On a writable page merges are edits
 * in the history; on a read-only page they change only the shown document, and the earlier state
 * is kept until the page becomes writable. Coroutines check after their waits that the page is
 * still there.
 */
#include "mindmap/qelt_ai_ui/qelt_ai_page.h"

#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/qelt_ai_ui/qelt_live_chip.h"

#include "ai/core/ai_gateway.h"
#include "base/await.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "kit/ui/app_toast.h"
#include "mindmap/editor/map_change_batches.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/qelt_ai/qelt_ai_generation.h"
#include "mindmap/qelt_ai/qelt_ai_prompts.h"
#include "mindmap/settings/qelt_mnemonic.h"

namespace hz::mindmap {

namespace {

const QeltType kQeltKinds[] = {QeltType::vok, QeltType::tesk, QeltType::kivrel, QeltType::ravel};

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

QeltAiPage::QeltAiPage(RavelMindMapEditor& page, QeltAiServices services)
    : QObject(&page), page_(&page), services_(std::move(services)) {
  registerCommands();
  connect(&page.session(), &editing::DocumentSession::readOnlyChanged, this, [this](bool readOnly) {
    if (!readOnly) becameWritable();
    refreshChip();
  });
  connect(&page, &RavelMindMapEditor::documentReplaced, this, [this] {
    // The kept tree belongs to the document that was just replaced. Without the reset,
    // becameWritable would put the old tree into the new document. The kept sub-maps can stay, as
    // they are read only while shownBase_ is set.
    shownBase_.reset();
    refreshChip();
  });
  if (services_.live && page.canvas()) {
    chip_ = new QeltLiveChip(page.canvas());
    QPointer<QeltAiPage> self(this);
    // The returned handle is kept in a member because releasing it ends the subscription. The
    // guarded pointer covers a call that comes after this object is gone.
    statusSubscription_ = services_.live->subscribeStatus([self](const QString& mapId) {
      if (self) self->refreshChip(mapId);
    });
    refreshChip();
  }
  if (services_.live) {
    // Subscribed first, then caught up: nothing broadcast in between is missed.
    QPointer<QeltAiPage> self(this);
    subscription_ = services_.live->subscribe([self](const QeltLiveUpdate& update) {
      if (self) self->onLiveUpdate(update);
    });
    catchUp();
  }
}

QeltAiPage::~QeltAiPage() = default;

QString QeltAiPage::commandId() { return QStringLiteral("qelt_ai_generate"); }

QString QeltAiPage::commandId(QeltType kind) { return commandId() + u'_' + qeltTypeName(kind); }

// False once the page is gone or has been left. Answers given before a co_await no longer count
// after it, so the question has to be asked again.
bool QeltAiPage::pageAlive() const { return page_ && !page_->hasLeft(); }

QeltLiveChip* QeltAiPage::liveChip() const { return chip_; }

void QeltAiPage::refreshChip(const QString& changedMapId) {
  if (!chip_ || !page_ || !services_.live) return;
  const QString mapId = page_->document().rootNode.id;
  // An empty id means the chip is refreshed whatever changed; a status change of another map is
  // ignored.
  if (!changedMapId.isEmpty() && changedMapId != mapId) return;
  // A read-only page neither merges nor shows the run.
  chip_->setAllowed(!page_->isReadOnly());
  chip_->setStatus(services_.live->status(mapId));
}

void QeltAiPage::toast(const QString& text, kit::ToastKind kind) {
  // A toast function given in the services takes precedence; the page's own toast is the fallback.
  if (services_.toast) services_.toast(text, kind);
  else if (page_) kit::AppToast::show(page_, text, kind);
}

void QeltAiPage::registerCommands() {
  RavelMindMapEditor* page = page_;
  const auto enabled = [page] {
    return page && !page->isReadOnly() && !page->isAwaitingPassword() && !page->commandsModule().target().isEmpty();
  };
  const auto add = [&](const QString& id, const QString& label, std::optional<QeltType> kind) {
    engine::Command c;
    c.id = id;
    c.label = label;
    c.enabled = enabled;
    // The target is read when the command runs, not when it is registered, so it is the topic
    // current at that moment. A command without a kind opens the dialog on vok.
    c.run = [this, kind] {
      if (!page_) return;
      scope_.spawn(showGenerateDialog(page_->commandsModule().target(), kind.value_or(QeltType::vok)));
    };
    page->commandsModule().scope().add(std::move(c));
  };
  add(commandId(), QStringLiteral("AI 生成注释…"), std::nullopt);
  for (QeltType kind : kQeltKinds)
    add(commandId(kind), QStringLiteral("AI 生成") + qeltKindInfo(kind).label, kind);
}

// The id is taken by value because the coroutine outlives the call that started it. The node
// pointer is used only before the dialog is awaited; generate looks the topic up again by its id,
// as the map may change while the dialog is open.
base::Task<> QeltAiPage::showGenerateDialog(QString nodeId, QeltType kind) {
  if (!pageAlive() || page_->isReadOnly()) co_return;
  const RavelNode* node = page_->document().findNode(nodeId);
  if (!node) co_return;
  const std::optional<QeltDialogChoice> choice = co_await showQeltGenerateDialog(page_, kind, qeltPlainNodeText(node->text));
  if (!choice || !pageAlive()) co_return;
  co_await generate(nodeId, *choice);
}

// Starts from a finished choice without the dialog; the coroutine copies both arguments into its
// own frame, so the caller's may go away.
void QeltAiPage::startGeneration(const QString& nodeId, const QeltDialogChoice& choice) {
  scope_.spawn(generate(nodeId, choice));
}

// Ends in one of four ways: the manual entry, a library mnemonic, a text annotation or a logic
// chain with its sub-map. Each edit finds the topic again by its id, and if it has been deleted
// meanwhile the edit reports no change.
base::Task<> QeltAiPage::generate(QString nodeId, QeltDialogChoice choice) {
  if (!pageAlive() || page_->isReadOnly()) co_return;
  if (choice.action == QeltDialogChoice::Action::manual) {
    if (services_.addAnnotation) services_.addAnnotation(nodeId, choice.kind);
    else base::logLine(QStringLiteral("[QeltAi] 手写注释不可用：没有注释卡片的入口"));
    co_return;
  }
  const RavelNode* node = page_->document().findNode(nodeId);
  if (!node) co_return;
  const QString plain = qeltPlainNodeText(node->text);
  // Refers to a row of a static table, so it stays valid across the waits below, unlike a pointer
  // into the document.
  const QeltKindInfo& info = qeltKindInfo(choice.kind);

  // The library is asked only when the user typed no wish; a typed wish goes to the model even if
  // a mnemonic would match.
  if (choice.kind == QeltType::kivrel && choice.request.isEmpty() && services_.mnemonics) {
    std::optional<QeltMnemonic> match;
    try {
      match = services_.mnemonics->matchMnemonicForNode(plain);
    } catch (const std::exception& e) {
      // The account's own list does not read: the AI writes the mnemonic instead.
      base::logLine(QStringLiteral("[QeltAi] 口诀库读取失败: ") + errorText(e));
    }
    if (match) {
      const QString content = qeltMnemonicText(*match);
      page_->edits().applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
        RavelNode* n = doc.findNode(nodeId);
        if (!n) return EditOutcome::none();
        applyQeltMnemonic(*n, content);
        return EditOutcome::changedWith(QStringLiteral("已匹配到人工口诀库中的记忆法！"), kit::ToastKind::Success);
      });
      co_return;
    }
  }

  // Tested only after the library lookup, so a matching mnemonic is stored even without an AI
  // service.
  if (!services_.gateway) {
    toast(QStringLiteral("生成失败: ") + QStringLiteral("AI 服务不可用"), kit::ToastKind::Error);
    co_return;
  }
  toast(QStringLiteral("芮可 AI 正在为您生成") + info.label + QStringLiteral("，请稍候..."), kit::ToastKind::Normal);
  // Turns null when the page is destroyed. This object is a child of the page, so after each wait
  // this local pointer is tested before any member is read.
  QPointer<RavelMindMapEditor> page = page_;
  try {
    QeltGenerationRequest request;
    request.kind = choice.kind;
    request.plainNodeText = plain;
    request.request = choice.request;
    request.bookTitle = page_->params().bookTitle;
    request.chapterTitle = page_->params().chapterTitle;
    QeltGenerationReply reply = co_await requestQeltGeneration(*services_.gateway, request);
    if (!page || page->hasLeft()) co_return;
    if (reply.empty) {
      toast(QStringLiteral("生成结果为空，请重试"), kit::ToastKind::Warning);
      co_return;
    }
    if (choice.kind != QeltType::ravel) {
      page->edits().applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
        RavelNode* n = doc.findNode(nodeId);
        if (!n) return EditOutcome::none();
        applyQeltTextReply(*n, reply);
        return EditOutcome::changedWith(QStringLiteral("「") + plain + QStringLiteral("」的") + info.label +
                                            QStringLiteral("已成功生成！"),
                                        kit::ToastKind::Success);
      });
      co_return;
    }
    // Looked up afresh, since the topic may have been removed or the tree changed during the model
    // call.
    const RavelNode* target = page->document().findNode(nodeId);
    if (!target) co_return;
    const QString subMapId = qeltRavelSubMapId(*target);
    const QString json = QString::fromUtf8(qeltRavelSubMapRoot(*reply.chainRoot, plain).toJsonText());
    // The store is written before the document. If saving throws, the catch below reports it and
    // no annotation is left pointing to a sub-map that was not stored.
    if (services_.saveSubMap) co_await services_.saveSubMap(subMapId, json);
    if (!page || page->hasLeft()) co_return;
    // Filled inside the edit and left empty when the topic is gone, which keeps openSubMap below
    // from being called without an annotation.
    QString annotationId;
    page->edits().applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
      RavelNode* n = doc.findNode(nodeId);
      if (!n) return EditOutcome::none();
      annotationId = applyQeltRavelChain(doc, *n, subMapId, *reply.chainRoot, json);
      return EditOutcome::changedWith(QStringLiteral("「") + plain + QStringLiteral("」的推理链条已成功生成！"),
                                      kit::ToastKind::Success);
    });
    if (!annotationId.isEmpty() && services_.openSubMap) services_.openSubMap(annotationId);
  } catch (const std::exception& e) {
    if (page && !page->hasLeft()) toast(QStringLiteral("生成失败: ") + errorText(e), kit::ToastKind::Error);
  }
}

// --- live updates ----------------------------------------------------------------------------

void QeltAiPage::catchUp() {
  if (!services_.live || !page_) return;
  // Takes the same path as a broadcast update, so it waits in the queue behind those that came
  // earlier.
  if (auto update = services_.live->catchUp(page_->document().rootNode.id)) onLiveUpdate(*update);
}

void QeltAiPage::onLiveUpdate(const QeltLiveUpdate& update) {
  if (!pageAlive() || update.mapId != page_->document().rootNode.id) return;
  queue_.push_back(update);
  // Only one drain runs at a time. An update that arrives while it waits is just queued, and the
  // running loop picks it up.
  if (draining_) return;
  draining_ = true;
  scope_.spawn(drainLive());
}

base::Task<> QeltAiPage::drainLive() {
  // Delivered on a later turn, as the hub's listeners are: what arrives meanwhile joins.
  co_await base::sleepFor(std::chrono::milliseconds(0));
  // One pass handles a burst. Three queued updates are merged between begin and end, then their
  // sub-maps are saved; a fourth that arrives during the saving is taken by the next pass. There
  // is no co_await between begin and end, so the batch is not held open across a wait.
  while (!queue_.empty()) {
    // What arrived together is laid out once; each update is still its own undo step.
    std::vector<std::pair<QString, QString>> toStore;
    bool finalChanged = false;
    if (page_) page_->batches().begin();
    while (!queue_.empty()) {
      QeltLiveUpdate next = std::move(queue_.front());
      queue_.pop_front();
      // Caught for each update, so one that fails is logged and the rest of the burst is still
      // merged.
      try {
        const QeltLiveMerge merge = applyLive(next);
        toStore.insert(toStore.end(), merge.subMaps.begin(), merge.subMaps.end());
        // Set only when a final update really changed something, so a final result that adds
        // nothing shows no completion toast.
        finalChanged = finalChanged || (next.isFinal && merge.changed());
      } catch (const std::exception& e) {
        base::logLine(QStringLiteral("[澜岳数联实时补入] 失败: ") + errorText(e));
      }
    }
    if (page_) page_->batches().end();
    // The document already holds the sub-maps; the store gets its copies in order, before
    // the next burst.
    QPointer<RavelMindMapEditor> page = page_;
    // A read-only page stores nothing, as its merges are only shown. A save that throws ends the
    // saving for this burst, but not the loop.
    try {
      if (services_.saveSubMap && page && !page->isReadOnly())
        for (const auto& [id, json] : toStore) co_await services_.saveSubMap(id, json);
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[澜岳数联实时补入] 失败: ") + errorText(e));
    }
    if (!page || page->hasLeft()) break;
    if (finalChanged && !page->isReadOnly())
      toast(QStringLiteral("智能学习内容已生成完毕，已自动补入当前思维导图！"), kit::ToastKind::Success);
  }
  draining_ = false;
}

QeltLiveMerge QeltAiPage::applyLive(const QeltLiveUpdate& update) {
  // The document may have been replaced since the update was queued.
  if (!pageAlive() || update.mapId != page_->document().rootNode.id) return {};
  const QString keep = services_.editingAnnotationId ? services_.editingAnnotationId() : QString();
  if (page_->isReadOnly()) {
    // Shown, not stored: the document changes on screen only, outside the history.
    MindMapDocument& doc = page_->document();
    // Copied before the merge, which changes the document in place. Once a base is held no new
    // copy is made, so after two shown updates it is still the state from before the first.
    std::optional<RavelNode> base = shownBase_ ? std::nullopt : std::optional<RavelNode>(doc.rootNode);
    const SubMaps baseSubMaps = shownBase_ ? SubMaps{} : doc.subMaps;
    const QeltLiveMerge merge = mergeQeltLiveUpdate(doc, update.result, update.retract, services_.buildSubMap, keep);
    // Nothing was changed, so the copy is dropped and a later update can take its own.
    if (!merge.changed()) return merge;
    if (base) {
      shownBase_ = std::move(base);
      shownBaseSubMaps_ = baseSubMaps;
    }
    // This path bypasses edits(), so the canvas has to be told here that the document changed.
    if (page_->canvas()) page_->canvas()->documentChanged();
    return merge;
  }
  QeltLiveMerge merge;
  // The merge result leaves through the captured variable, because the callback itself returns
  // only the edit's outcome. An update that changes nothing returns none.
  page_->edits().applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    merge = mergeQeltLiveUpdate(doc, update.result, update.retract, services_.buildSubMap, keep);
    if (!merge.changed()) return EditOutcome::none();
    EditOutcome out = EditOutcome::changedWith();
    out.changedTopics = qeltLiveTopics(update.result, update.retract);
    return out;
  });
  return merge;
}

// Goes back to the state before the first shown update and merges again through edits. If the
// shown cards stayed, the merge would find them already there and, since it does not rewrite
// existing cards, no undo step would add them.
void QeltAiPage::becameWritable() {
  if (!pageAlive()) return;
  if (shownBase_) {
    // What was only shown goes; the hub's catch-up brings it back as stored steps.
    MindMapDocument& doc = page_->document();
    doc.rootNode = std::move(*shownBase_);
    doc.subMaps = std::move(shownBaseSubMaps_);
    shownBase_.reset();
    shownBaseSubMaps_.clear();
    if (page_->canvas()) page_->canvas()->documentChanged();
  }
  // Waiting updates are dropped because the catch-up delivers the run's result so far, or its
  // final one.
  queue_.clear();
  catchUp();
}

// The page owns the returned object as its QObject parent and deletes it, so the caller must not
// keep it longer than the page.
QeltAiPage* attachQeltAi(RavelMindMapEditor& page, QeltAiServices services) {
  return new QeltAiPage(page, std::move(services));
}

}  // namespace hz::mindmap
