/*
 * Turns page commands, canvas hooks and dialog answers into changes of the map's topics. A request
 * first settles its topic, then asks the user in a coroutine on the page's scope or opens a file
 * picker directly, and the result goes through the page's applyEdit. The find panel works
 * differently: it writes replaced text straight into the document and commits through a separate
 * callback. Pictures that give way to others are collected in a shared list and tested for
 * deletion when the page goes. dispose must therefore run while the document, the canvas and the
 * services are still there.
 */
#include "mindmap/page_modules/map_panels_module.h"

#include "base/log.h"
#include "engine/command_registry.h"
#include "mindmap/edit/edit_tags.h"
#include "mindmap/panels/find_panel_engine.h"
#include "mindmap/panels/find_panel_placement.h"
#include "mindmap/panels/node_dialog_rules.h"
#include "mindmap/images/node_image_service.h"
#include "mindmap/panels/picture_releases.h"
#include "mindmap/panels_ui/mind_map_find_replace_dialog.h"
#include "mindmap/panels_ui/mind_map_node_dialogs.h"
#include "mindmap/panels_ui/mind_map_tags_dialog.h"
#include "mindmap/canvas/canvas_hooks.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "editing/core/document_session.h"
#include "editing/core/editor_save_session.h"
#include "mindmap/page_modules/editor_page_services.h"
#include "mindmap/panels/find_panel_model.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "richtext/ui/equation_editor_dialog.h"
#include "richtext/ui/paragraph_settings_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QFileInfo>
#include <QEvent>
#include <QSet>

namespace hz::mindmap {

namespace {

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const QString& noTopicMessage() {
  static const QString s = QStringLiteral("请先选中一个主题节点");
  return s;
}

// A command that changed one topic through a callback: changed when the topic differs after.
EditOutcome editTopic(MindMapDocument& doc, const QString& nodeId, const std::function<QString(RavelNode&)>& edit,
                      kit::ToastKind kind = kit::ToastKind::Normal) {
  RavelNode* node = doc.findNode(nodeId);
  if (!node) return EditOutcome::none();
  // A full copy, because the callback changes the node in place. Confirming a dialog with the
  // value the topic already had leaves both equal, so the outcome reports no change, though the
  // toast is still handed on.
  const RavelNode before = *node;
  const QString toast = edit(*node);
  return EditOutcome{!(before == *node), toast, kind, {}};
}

// The same for a change that shows no toast.
EditOutcome setOnTopic(MindMapDocument& doc, const QString& nodeId, const std::function<void(RavelNode&)>& set) {
  // An empty string stands for no toast here, so callers that only set a field need not return
  // one.
  return editTopic(doc, nodeId, [&](RavelNode& n) {
    set(n);
    return QString();
  });
}

// Asks the user about one topic, fixed at the start, then edits that topic with the answer as
// one step, whatever the selection became meanwhile. Nothing changes when the dialog is
// cancelled or the page went or left while it was open.
template <typename Answer>
using TopicQuestion = std::function<base::Task<std::optional<Answer>>(QWidget* page, const RavelNode& node)>;
// The edit gets the topic's id and not its node: the document may have changed while the dialog
// was open, so the node has to be looked up again.
template <typename Answer>
using TopicAnswerEdit = std::function<EditOutcome(MindMapDocument& doc, const QString& nodeId, const Answer& answer)>;

// Every parameter is held in the coroutine's frame, so the id and whatever the two callbacks
// captured live on across the wait. Only page is a bare pointer, and it is read after the wait
// only once self is known to be alive.
template <typename Answer>
base::Task<> askThenEdit(QPointer<QObject> self, const MapPageContext* page, QString id, TopicQuestion<Answer> ask,
                         TopicAnswerEdit<Answer> apply) {
  const RavelNode* node = page->document().findNode(id);
  if (!node) co_return;
  // The node serves only to build the question. After the wait this pointer may no longer be valid
  // and is not used again.
  base::Task<std::optional<Answer>> asked = ask(&page->page(), *node);
  std::optional<Answer> answer = co_await std::move(asked);
  // The order matters: self is tested before page is touched. An answer without a value means the
  // dialog was cancelled.
  if (!self || page->left() || !answer) co_return;
  page->applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) { return apply(doc, id, *answer); });
}

// Keys typed in the floating panel stay in it: an Enter that a field leaves to its parent
// must not add a topic on the page behind the panel.
class KeepKeysInside : public QObject {
 public:
  using QObject::QObject;

 protected:
  // The filter sits on the panel and not on its fields, so a field gets its key first and only
  // what it ignores arrives here. Returning true ends the event's way up to the page; other events
  // pass.
  bool eventFilter(QObject*, QEvent* e) override {
    return e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
  }
};

}  // namespace

// Defined here because the header only declares DocumentFindEngine, and the unique_ptr that owns
// the engine needs the full type to delete it.
MapPanelsModule::~MapPanelsModule() = default;

MapPanelsModule::MapPanelsModule(Context context) : page_(context.page), services_(context.services) {
  // The canvas has to exist by now for its resizes to move the find panel.
  if (page_.canvas) page_.canvas->installEventFilter(this);
}

// The resize is only observed: the base class's answer lets the canvas go on to handle the event
// itself.
bool MapPanelsModule::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_.canvas && event->type() == QEvent::Resize) placeFindPanel();
  return QObject::eventFilter(watched, event);
}

void MapPanelsModule::addCommands(engine::CommandScope&) {
  // The lambdas below outlive this call, so they copy this pointer instead of referring to a
  // local. Commands are added through the page context, which drops them when the page has no
  // command scope.
  const MapPageContext* ctx = &page_;
  auto writable = [ctx] { return ctx->writable(); };
  // Three things must hold: the map is open for changes, a topic is named, and no topic is being
  // typed. Find, replace and the tags overview ask only for the first.
  auto onTopic = [ctx, writable] { return writable() && !ctx->target().isEmpty() && !ctx->typing(); };
  const auto add = [ctx](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    ctx->add(QString::fromLatin1(id), label, std::move(enabled), std::move(run));
  };
  add("find", QStringLiteral("查找..."), writable, [this] { showFindReplace(FindReplaceTab::find); });
  add("replace", QStringLiteral("替换..."), writable, [this] { showFindReplace(FindReplaceTab::replace); });
  add("tags_overview", QStringLiteral("标签总览"), writable, [this] { showTagsOverview(); });
  // The target is read when the command runs, not when it is added, so it follows the selection of
  // that moment.
  add("edit_tags", QStringLiteral("添加标签"), onTopic, [this] { editTags(page_.target()); });
  add("insert_image", QStringLiteral("图片"), onTopic, [this] { addImage(page_.target()); });
  add("insert_equation", QStringLiteral("公式"), onTopic, [this] { insertEquation(page_.target()); });
  add("edit_hyperlink", QStringLiteral("超链接"), onTopic, [this] { editHyperlink(page_.target()); });
  add("add_voice_memo", QStringLiteral("语音备注"), onTopic, [this] { addVoiceMemo(page_.target()); });
  add("add_attachment", QStringLiteral("附件"), onTopic, [this] { addAttachment(page_.target()); });
}

// --- wiring ------------------------------------------------------------------------------------

void MapPanelsModule::wireHooks(CanvasHooks& hooks) {
  // The hooks reach the same methods as the commands but skip their enabled tests, which is why
  // those methods check for a read-only page themselves. They hold a bare this, so the module must
  // outlive their use.
  hooks.promptAddImage = [this](const QString& id) { addImage(id); };
  hooks.removeImage = [this](const QString& id) { removeImage(id); };
  hooks.showTagDialog = [this](const QString& id) { editTags(id); };
  hooks.openLink = [this](const QString& id) { openLink(id); };
}

// Gives the named topic if it still exists, else the primary selected one, else an empty string.
// If "a" was deleted and "b" is selected, asking for "a" yields "b". Without a canvas there is no
// fallback to the selection.
QString MapPanelsModule::panelTarget(const QString& nodeId) const {
  if (!nodeId.isEmpty() && page_.document().findNode(nodeId)) return nodeId;
  if (!page_.canvas) return {};
  const QString selected = page_.selection.primaryId();
  return page_.document().findNode(selected) ? selected : QString();
}

// --- tags --------------------------------------------------------------------------------------

void MapPanelsModule::editTags(const QString& nodeId) {
  if (page_.readOnly()) return;
  const QString target = panelTarget(nodeId);
  if (target.isEmpty()) return;
  // The topic is fixed by target here. lastAddedTags_ is handed to the edit as well, and
  // applyLastAddedTags later uses the same list.
  page_.scope().spawn(askThenEdit<QStringList>(
      this, &page_, target,
      [this](QWidget* page, const RavelNode& node) {
        return showMindMapTagEditDialog(page, node.tags, collectAllHistoryTags(page_.document()));
      },
      // Runs only while the page is there.
      [this](MindMapDocument& doc, const QString& id, const QStringList& result) {
        return applyTagEditResult(doc, id, result, lastAddedTags_);
      }));
}

// Works on the selection without a dialog. The namespace in the inner call is needed: the bare
// name would find this method instead of the free function.
void MapPanelsModule::applyLastAddedTags() {
  page_.applyEdit([this](MindMapDocument& doc, editing::SelectionOwner& sel) {
    return mindmap::applyLastAddedTags(doc, sel, lastAddedTags_);
  });
}

void MapPanelsModule::showTagsOverview() {
  // The overview lives in the window: a page that goes while it is open leaves it inert.
  QPointer<MapPanelsModule> self(this);
  // MapTrees carries pointers, so this empty root is static to remain valid after the callback has
  // returned.
  static const RavelNode empty;
  TagsOverviewCallbacks c;
  c.trees = [self] {
    if (!self) return MapTrees{&empty, nullptr};
    return MapTrees{&self->page_.document().rootNode, &self->page_.document().floatingNodes};
  };
  // The topic is looked up again at the click, since it may have been deleted while the overview
  // was open.
  c.onJumpToNode = [self](const QString& id) {
    if (self && self->page_.canvas && self->page_.document().findNode(id)) self->page_.canvas->focusNode(id);
  };
  c.onDeleteTagGlobally = [self](const QString& tag) {
    if (self) self->page_.applyEdit([&tag](MindMapDocument& doc, editing::SelectionOwner&) {
      return deleteTagGlobally(doc, tag);
    });
  };
  c.onRemoveTagFromNode = [self](const QString& id, const QString& tag) {
    if (self) self->page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
      return removeTagFromNode(doc, id, tag);
    });
  };
  page_.scope().spawn(showTagsOverviewDialog(&page_.page(), std::move(c)));
}

// --- find and replace --------------------------------------------------------------------------

void MapPanelsModule::showFindReplace(FindReplaceTab tab) {
  // Its replacements would change nothing on a read-only page yet report success.
  if (!page_.canvas || page_.readOnly()) return;
  // There is one panel at a time. A second request switches its tab and brings it forward; its
  // position, host and engine stay as they are.
  if (findPanel_) {
    findPanel_->setInitialTab(tab);
    findPanel_->show();
    findPanel_->raise();
    findPanel_->focusField();
    return;
  }
  // closeFindPanel leaves findPanelPos_ set, so a reopened panel starts out from its last place.
  // On the first opening there is no value yet.
  findPanelPos_ = findPanelOpeningPosition(findPanelPos_, page_.page().size());
  // Made at the first opening and kept when the panel closes. The panel receives only a bare
  // pointer, so the engine must outlive it.
  if (!findEngine_) findEngine_ = std::make_unique<DocumentFindEngine>(services_.io, services_.semanticSearch);
  // These callbacks hold a bare this, so the panel must not outlive the module; dispose deletes
  // one that is still open.
  FindPanelHost host;
  host.trees = [this] { return MapTrees{&page_.document().rootNode, &page_.document().floatingNodes}; };
  host.selectedNodeId = [this] { return page_.selection.primaryId(); };
  host.navigateToNode = [this](const QString& id) {
    if (!page_.canvas || !page_.document().findNode(id)) return;
    // Selecting the result gives the canvas the focus; keys typed in the panel stay there.
    QPointer<QWidget> typing = QApplication::focusWidget();
    // The field loses its selection with the focus: it is put back, so typing still replaces it.
    auto* edit = qobject_cast<QLineEdit*>(typing.data());
    // With the four letters of "word" selected this reads start 0 and length 4, and both are put
    // back below. With nothing selected the start is -1 and the restoring is skipped.
    const int selStart = edit ? edit->selectionStart() : -1;
    const int selLength = edit ? static_cast<int>(edit->selectedText().size()) : 0;
    page_.canvas->focusNode(id);
    // Focus is given back only if it was inside the panel before the jump. Both pointers are
    // tested again because focusNode may have led to either widget being deleted.
    if (typing && findPanel_ && findPanel_->isAncestorOf(typing)) {
      typing->setFocus(Qt::OtherFocusReason);
      if (edit && selStart >= 0 && selLength > 0) edit->setSelection(selStart, selLength);
    }
  };
  host.replaceNodeText = [this](const QString& id, const QString& text) {
    if (page_.readOnly() || !page_.canvas) return;
    // Typing in this topic is ended first and the topic looked up afterwards, so the replacement
    // is the last text written.
    if (page_.selection.editingId() == id) page_.editing.finishEditing();
    if (RavelNode* n = page_.document().findNode(id)) {
      n->text = text;
      // The text was set without applyEdit, so the canvas has to be told here. host.commit comes
      // separately, which lets several replacements share one commit.
      page_.canvas->documentChanged();
    }
  };
  host.commit = [this] { page_.editing.commit(); };
  // Topics and words arrive in separate calls. Each call stores its own half, and
  // setFindHighlights passes both halves to the canvas, so neither wipes out the other.
  host.highlightNodes = [this](const QStringList& ids) {
    if (page_.left()) return;
    findHighlightIds_ = ids;
    setFindHighlights();
  };
  host.highlightWords = [this](const QStringList& words) {
    if (page_.left()) return;
    findHighlightWords_ = words;
    setFindHighlights();
  };
  host.toast = [this](const QString& message, bool success) {
    page_.say(message, success ? kit::ToastKind::Success : kit::ToastKind::Normal);
  };
  auto* panel = new MindMapFindReplacePanel(
      std::move(host), findEngine_.get(), services_.prefs, tab, [this] { closeFindPanel(); },
      [this](QPoint offset) {
        if (!findPanelPos_) return;
        // The drag is added to the wanted place, not to the place shown: (100, 50) moved by (10,
        // -5) becomes (110, 45), and placeFindPanel works out from that where the panel appears.
        findPanelPos_ = *findPanelPos_ + offset;
        placeFindPanel();
      },
      &page_.page());
  panel->setObjectName(QStringLiteral("MindMapFindReplacePanel"));
  // The panel is the filter's parent, so the filter is deleted together with it.
  panel->installEventFilter(new KeepKeysInside(panel));
  // Must be set before placeFindPanel, which returns at once while this pointer is null.
  findPanel_ = panel;
  placeFindPanel();
  panel->show();
  panel->raise();
}

// Null as soon as the panel is closed, even though the widget itself is deleted a little later.
MindMapFindReplacePanel* MapPanelsModule::findPanel() const { return findPanel_.data(); }

// The size is settled before the move. The place shown is not written back to findPanelPos_, so a
// page made small and then large again shows the panel where the user had put it.
void MapPanelsModule::placeFindPanel() {
  if (!findPanel_ || !findPanelPos_) return;
  findPanel_->adjustSize();
  findPanel_->move(findPanelShownPosition(*findPanelPos_, page_.page().size()));
}

void MapPanelsModule::closeFindPanel() {
  if (findPanel_) {
    findPanel_->hide();
    // The panel's own close callback leads here, so deleting it directly would destroy an object
    // whose code is still running. It is hidden now and deleted from the event loop; clearing the
    // pointer lets the next request make a new panel.
    findPanel_->deleteLater();
    findPanel_ = nullptr;
  }
  // Both lists are emptied before they are passed on, which takes the marks off the canvas.
  findHighlightIds_.clear();
  findHighlightWords_.clear();
  setFindHighlights();
  if (page_.canvas) page_.canvas->setFocus(Qt::OtherFocusReason);
}

void MapPanelsModule::setFindHighlights() {
  if (!page_.canvas) return;
  // The set drops repeated ids: "a", "b", "a" marks two topics.
  page_.canvas->setSearch(findHighlightWords_, QSet<QString>(findHighlightIds_.begin(), findHighlightIds_.end()));
}

// --- links, notes, attachments, voice memos, formulas ------------------------------------------

void MapPanelsModule::editHyperlink(const QString& nodeId) {
  if (page_.readOnly()) return;
  const QString target = panelTarget(nodeId);
  if (target.isEmpty()) return;
  // A topic without a link opens the dialog with an empty text. Cancelling gives no answer at all,
  // so an empty text that the user confirms still reaches applyHyperlink.
  page_.scope().spawn(askThenEdit<QString>(
      this, &page_, target,
      [](QWidget* page, const RavelNode& node) {
        return showHyperlinkDialog(page, node.hyperlink.value_or(QString()));
      },
      [](MindMapDocument& doc, const QString& id, const QString& typed) {
        return setOnTopic(doc, id, [&](RavelNode& n) { applyHyperlink(n, typed); });
      }));
}

void MapPanelsModule::editTextNote(const QString& nodeId) {
  if (page_.readOnly()) return;
  const QString target = panelTarget(nodeId);
  if (target.isEmpty()) return;
  page_.scope().spawn(askThenEdit<QString>(
      this, &page_, target,
      [](QWidget* page, const RavelNode& node) { return showTextNoteDialog(page, node.content); },
      [](MindMapDocument& doc, const QString& id, const QString& saved) {
        return setOnTopic(doc, id, [&](RavelNode& n) { applyTextNote(n, saved); });
      }));
}

void MapPanelsModule::insertEquation(const QString& nodeId) {
  if (page_.readOnly()) return;
  const QString target = panelTarget(nodeId);
  if (target.isEmpty()) return;
  // Copied into the question's lambda as a pointer, so that the lambda does not need the module.
  richtext::FormulaRenderer* formulas = services_.canvas.formulas;
  page_.scope().spawn(askThenEdit<QString>(
      this, &page_, target,
      [formulas](QWidget* page, const RavelNode& node) {
        return richtext::showEquationEditorDialog(page, formulas, node.equation.value_or(QString()));
      },
      [](MindMapDocument& doc, const QString& id, const QString& latex) {
        // Uses editTopic and not setOnTopic, because applyEquation returns the toast to show.
        return editTopic(doc, id, [&](RavelNode& n) { return applyEquation(n, latex); });
      }));
}

void MapPanelsModule::editParagraph(const QString& nodeId) {
  if (page_.readOnly()) return;
  const QString target = panelTarget(nodeId);
  if (target.isEmpty()) return;
  // The topics are fixed when the dialog opens.
  const QStringList targets = paragraphTargetIds(page_.document(), target, page_.selection.ids());
  // Only target goes in as the topic: its values fill the dialog, while the count tells how many
  // topics will change. The edit ignores the id it receives and goes through the captured list.
  page_.scope().spawn(askThenEdit<richtext::ParagraphSettingsResult>(
      this, &page_, target,
      [count = static_cast<int>(targets.size())](QWidget* page, const RavelNode& node) {
        return richtext::showParagraphSettingsDialog(page, paragraphDialogNode(node), count);
      },
      [targets](MindMapDocument& doc, const QString&, const richtext::ParagraphSettingsResult& result) {
        bool changed = false;
        // All topics change within one command, so they share one undo step. A topic deleted
        // meanwhile is passed over.
        for (const QString& t : targets) {
          RavelNode* n = doc.findNode(t);
          if (!n) continue;
          const RavelNode before = *n;
          applyParagraphSettings(*n, result);
          // One differing topic is enough: if the first stays equal and the second changes, the
          // result is true. The settings are applied on the line before, so the short circuit
          // skips only a comparison.
          changed = changed || !(before == *n);
        }
        return EditOutcome{changed, paragraphAppliedToast(static_cast<int>(targets.size())), kit::ToastKind::Success,
                           {}};
      }));
}

void MapPanelsModule::addAttachment(const QString& nodeId) {
  if (page_.readOnly()) return;
  const QString target = panelTarget(nodeId);
  if (target.isEmpty()) return page_.say(noTopicMessage());
  if (!services_.pickFile) return base::logLine(QStringLiteral("[MindMapEditor] 文件选择不可用"));
  const QString path = services_.pickFile(&page_.page(), QStringLiteral("选择附件"), QStringLiteral("所有文件 (*)"));
  if (path.isEmpty()) return;
  // False for a folder as well as for a missing path. An empty path, meaning nothing was picked,
  // has already ended the call without a message.
  if (!QFileInfo(path).isFile()) return page_.say(QStringLiteral("选择附件失败: 文件不存在"));
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    // The absolute path is stored, so the attachment does not depend on the program's working
    // directory. If the topic is gone by now, editTopic reports no change.
    return editTopic(doc, target, [&](RavelNode& n) { return applyAttachment(n, QFileInfo(path).absoluteFilePath()); },
                     kit::ToastKind::Success);
  });
}

// Unlike addAttachment, this ends without a message when there is no topic, no picker or no usable
// file.
void MapPanelsModule::addVoiceMemo(const QString& nodeId) {
  if (page_.readOnly()) return;
  const QString target = panelTarget(nodeId);
  if (target.isEmpty() || !services_.pickFile) return;
  const QString path = services_.pickFile(&page_.page(), QStringLiteral("选择语音备注"),
                                          QStringLiteral("音频 (*.m4a *.mp3 *.wav *.aac *.ogg *.flac)"));
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    // A topic holds a single memo path: another file replaces it, and picking the same file again
    // counts as no change.
    return setOnTopic(doc, target, [&](RavelNode& n) { n.voiceMemoPath = QFileInfo(path).absoluteFilePath(); });
  });
}

// Works on a read-only page too, since it edits nothing. The id must name an existing topic, with
// no fallback to the selection, and a link of nothing but spaces is ignored.
void MapPanelsModule::openLink(const QString& nodeId) {
  const RavelNode* node = page_.document().findNode(nodeId);
  if (!node || !node->hyperlink || node->hyperlink->trimmed().isEmpty()) return;
  DesktopOpener opener = services_.openLink ? DesktopOpener(services_.openLink) : systemDesktopOpener();
  // The lambda captures nothing on purpose of lifetime: it is a temporary that ends with this
  // statement, while its parameters are kept in the coroutine's frame. The page is held by a
  // QPointer, so it reads null once deleted.
  page_.scope().spawn([](QPointer<QWidget> self, QString link, DesktopOpener open) -> base::Task<> {
    co_await openNodeLink(self.data(), std::move(link), std::move(open));
  }(&page_.page(), *node->hyperlink, std::move(opener)));
}

// --- pictures ----------------------------------------------------------------------------------

void MapPanelsModule::addImage(const QString& nodeId) {
  if (page_.readOnly()) return;
  const QString target = panelTarget(nodeId);
  if (target.isEmpty()) return page_.say(noTopicMessage());
  page_.scope().spawn(pickImage(target));
}

// Shows the picked file first and then starts the upload, so the topic has its picture without
// waiting for the network. A successful upload replaces the path in a second edit; a failed one
// leaves the local path in place.
base::Task<> MapPanelsModule::pickImage(QString nodeId) {
  if (!services_.pickFile || !services_.images) {
    base::logLine(QStringLiteral("[MindMapEditor] 图片不可用"));
    co_return;
  }
  const QString source = services_.pickFile(&page_.page(), QStringLiteral("选择图片"),
                                            QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
  if (source.isEmpty()) co_return;
  if (!QFileInfo(source).isFile()) {
    page_.say(QStringLiteral("选择图片失败: 文件不存在"));
    co_return;
  }
  // Looked up only after the picker has returned, so a topic that vanished while it was open ends
  // the work here.
  const RavelNode* node = page_.document().findNode(nodeId);
  if (!node) co_return;
  const QString old = node->imageUrl.value_or(QString());
  // A copy in the picture folder; the picked file itself when it cannot be copied.
  const QString local = services_.images->persistLocalImage(source).value_or(QFileInfo(source).absoluteFilePath());
  // Picking the picture the topic already shows must not put it on the release list.
  if (old != local) releasePicture(releasedPictures_, old);
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    return setOnTopic(doc, nodeId, [&](RavelNode& n) { n.imageUrl = local; });
  });
  co_await uploadPicture(nodeId, local);
}

base::Task<> MapPanelsModule::uploadPicture(QString nodeId, QString local) {
  // Taken before the wait, as this may be deleted during it; no member is read afterwards until
  // self has been tested.
  QPointer<MapPanelsModule> self(this);
  std::optional<QString> address;
  // The page's own uploader is preferred. The other branch needs services_.images, which pickImage
  // has checked before calling.
  if (services_.uploadPicture) address = co_await services_.uploadPicture(local);
  else address = co_await services_.images->uploadImageFile(local);
  if (!self || page_.left()) co_return;
  // No answer and an empty address are treated alike, as a failed upload.
  if (!address || address->isEmpty()) {
    page_.say(QStringLiteral("网络异常，请检查网络"), kit::ToastKind::Warning);
    co_return;
  }
  // If a.png is picked and then b.png while the first upload runs, the topic no longer holds a.png
  // when its address arrives.
  if (!uploadStillWanted(page_.document(), nodeId, local)) {
    // The user replaced or removed the picture meanwhile: the upload is not shown, and its
    // copy on the server goes with the other released pictures.
    releasePicture(releasedPictures_, *address);
    co_return;
  }
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    return setOnTopic(doc, nodeId, [&](RavelNode& n) { n.imageUrl = *address; });
  });
}

void MapPanelsModule::removeImage(const QString& nodeId) {
  if (page_.readOnly()) return;
  const QString target = panelTarget(nodeId);
  if (target.isEmpty()) return;
  QString old;
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    RavelNode* n = doc.findNode(target);
    if (!n) return EditOutcome::none();
    // Filled inside the command, which has run by the time applyEdit returns, so the release below
    // sees the earlier picture.
    old = n->imageUrl.value_or(QString());
    // Read before the reset, so that a topic without a picture reports no change.
    const bool had = n->imageUrl.has_value();
    n->imageUrl.reset();
    return EditOutcome{had, QStringLiteral("已移除图片并清理深缓存"), kit::ToastKind::Normal, {}};
  });
  // Only noted for later: undoing the removal can bring the picture back, so its file must stay
  // while the page lives.
  releasePicture(releasedPictures_, old);
}

// Deletes at once, where closeFindPanel defers it, so the panel is gone when this returns. With no
// panel open the pointer is null and the delete does nothing.
void MapPanelsModule::dispose() {
  // The panel reads the document and the canvas through the page: it goes before them.
  delete findPanel_.data();
  sweepReleasedPictures();
}

void MapPanelsModule::sweepReleasedPictures() {
  if (releasedPictures_.isEmpty() || !services_.images) return;
  // The page's own history goes with it; what outlives it (the document, the note, drafts,
  // backups, the stored history) decides. Without a way to ask about the last three, nothing
  // is deleted.
  const MindMapDocument& doc = page_.document();
  // The note may still hold a version with the picture (the page left without saving).
  const QByteArray saved =
      page_.frame.hasSession() ? page_.frame.session().saveSession().lastSavedContent().toUtf8() : QByteArray();
  // True means keep. Of three released pictures, say undo brought one back into the document, the
  // last saved text still names the second, and the third is found nowhere, not even by
  // pictureKeptElsewhere: only the third is deleted.
  const auto referenced = [&](const QString& ref) {
    if (documentRefersTo(doc, ref) || documentTextRefersTo(saved, ref)) return true;
    return services_.pictureKeptElsewhere ? services_.pictureKeptElsewhere(ref) : true;
  };
  for (const QString& ref : takeUnreferenced(releasedPictures_, referenced)) services_.images->deleteImage(ref);
}

}  // namespace hz::mindmap
