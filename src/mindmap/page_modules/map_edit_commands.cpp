// The map page's editing commands: delete, cut, copy, paste, summaries, numbering, select
// all, adding and dropping topics, and the node and canvas menus, whose entries run the page's
// registered commands. Every change runs through applyEdit, so each command is one undo step.
#include "mindmap/page_modules/map_edit_commands.h"

#include "engine/command_registry.h"
#include "kit/ui/context_menu.h"
#include "mindmap/annotations/annotation_edit.h"
#include "mindmap/annotations/annotation_kinds.h"
#include "mindmap/annotations/annotation_table_seam.h"
#include "mindmap/canvas/canvas_hooks.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/edit/edit_delete_cut.h"
#include "mindmap/edit/edit_drag.h"
#include "mindmap/edit/edit_numbering.h"
#include "mindmap/edit/edit_summaries.h"
#include "mindmap/editor/editor_add_commands.h"
#include "mindmap/editor/selection_rules.h"
#include "mindmap/page_modules/editor_page_services.h"
#include "mindmap/page_modules/map_menus.h"
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace hz::mindmap {

namespace {

using Item = kit::ContextMenuItem;

// Takes and returns the entry by value, so it can wrap a command entry or a whole submenu inline
// while a menu list is being built, leaving the caller's own copy as it was.
kit::ContextMenuItem destructive(kit::ContextMenuItem m) {
  m.isDestructive = true;
  return m;
}

}  // namespace

MapEditCommands::MapEditCommands(Context context)
    : page_(context.page), services_(context.services), menus_(context.menus), themeColor_(context.page.pageTheme) {}

// --- commands ---------------------------------------------------------------------------------

void MapEditCommands::addCommands(engine::CommandScope&) {
  // The tests below hold a reference to the page context and read it each time they run. They
  // answer for the page as it stands then, not as it stood at registration, so the context has to
  // outlive the registered commands.
  const MapPageContext& p = page_;
  auto writable = [&p] { return p.writable(); };
  auto onTopic = [&p] { return p.writable() && !p.target().isEmpty(); };
  // Node commands leave the text being typed alone.
  auto onTopicNotTyping = [&p, onTopic] { return onTopic() && !p.typing(); };
  // The selection counts as a whole when the target is part of it.
  auto many = [&p] {
    // With A and B selected, a menu opened on B gives true and the command takes both. Opened on C
    // it gives false and the command takes C alone, leaving the selection out of it.
    const QStringList& selected = p.selection.ids();
    return selected.size() >= 2 && selected.contains(p.target());
  };
  auto add = [&p](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run,
                  std::function<bool()> checked = {}) {
    p.add(QString::fromLatin1(id), label, std::move(enabled), std::move(run), std::move(checked));
  };

  // --- adding topics
  // The menu's and the keys' new child: with no topic selected or typed it goes under the
  // root. The ribbon's button waits for a topic.
  auto nothingChosen = [&p] { return p.target().isEmpty() && p.selection.ids().isEmpty(); };
  add("insert_child_node", QStringLiteral("插入子主题"),
      [onTopic, writable, nothingChosen] { return onTopic() || (writable() && nothingChosen()); },
      [this, nothingChosen] {
        // The id is read before typing ends, so it does not depend on what finishing the text does
        // to the edited topic or the selection. The other adding commands that end typing here
        // keep the same order.
        const QString target = nothingChosen() ? page_.document().rootNode.id : page_.target();
        if (page_.typing()) page_.editing.finishEditing();
        addChild(target);
      });
  add("insert_child_topic", QStringLiteral("插入子主题"), onTopic, [this] {
    const QString target = page_.target();
    if (page_.typing()) page_.editing.finishEditing();
    addChild(target);
  });
  add("insert_sibling_node", QStringLiteral("插入同级主题"), onTopic, [this] {
    const QString target = page_.target();
    // Return in a topic just added and left empty takes it back: no blank topic stays, and
    // no second one follows it.
    if (page_.typing() && dropFreshTopic()) return;
    // Reached while typing only when dropFreshTopic() declined, for example because the topic has
    // text. That text is stored first, then the new topic is added.
    if (page_.typing()) page_.editing.finishEditing();
    // The root has no siblings, so on the root this command adds a child instead.
    if (target == page_.document().rootNode.id) addChild(target);
    else addSibling(target);
  });
  add("insert_sibling_before_node", QStringLiteral("插入上级同级主题"), onTopic, [this] {
    const QString target = page_.target();
    if (page_.typing()) page_.editing.finishEditing();
    addSiblingOfParent(target);
  });
  // No typing is ended here because addParent() does it itself. The target is evaluated before
  // that call, so it is still the topic that was being typed.
  add("insert_parent_node", QStringLiteral("插入父主题"), onTopic, [this] { addParent(page_.target()); });
  add("edit_topic", QStringLiteral("编辑文本"), onTopicNotTyping, [this] { startEditing(page_.target()); });
  add("add_summary", QStringLiteral("添加概要"),
      // Without a topic the button says how to choose the topics instead of doing nothing.
      [&p] { return p.writable() && !p.typing(); }, [this] {
        if (page_.target().isEmpty() && page_.selection.ids().isEmpty())
          return page_.say(QStringLiteral("请先按住 Shift 多选或单选需要添加概要的主题"));
        addSummary();
      });

  // Floating topics under the middle of the window, or where the canvas menu was opened.
  add("add_floating_topic", QStringLiteral("浮动主题"), writable, [this] {
    const QWidget* w = page_.page().window();
    addFloatingTopic(page_.canvas->sceneAt(QPointF(w->width() / 2.0, w->height() / 2.0)));
  });
  // The argument is the scene point that showCanvasMenu() put into the entry. A variant without a
  // point converts to (0, 0).
  add("add_topic_here", QStringLiteral("新建自由主题"), writable,
      [this] { addFloatingTopic(page_.commandsModule.argument().toPointF()); });
  // Once the drawing mode is on the command stays enabled, even with no topic chosen, so that the
  // mode can be switched off again.
  add("relation_line", QStringLiteral("关系线"), [&p, onTopicNotTyping] { return onTopicNotTyping() || p.canvas->relationDrawingMode(); },
      [&p] { p.canvas->setRelationDrawingMode(!p.canvas->relationDrawingMode()); },
      [&p] { return p.canvas && p.canvas->relationDrawingMode(); });

  // --- numbering
  add("number_topics", QStringLiteral("编号"),
      [&p, writable] { return writable() && (!p.target().isEmpty() || !p.selection.ids().isEmpty()); },
      [this] { applyNumbering(NumberingStyle::arabicDot); });
  // The argument is a NumberingStyle carried as an int and cast back without a range check, so
  // whoever starts this command has to pass a valid value. It may run while a topic is being
  // typed, which applyNumbering() provides for.
  add("number_topics_as", QStringLiteral("标题编号"), writable,
      [this] { applyNumbering(static_cast<NumberingStyle>(page_.commandsModule.argument().toInt())); });

  // --- selection, clipboard and deleting
  add("select_all", QStringLiteral("全选"), writable, [this] { selectAll(); });
  add("cut", QStringLiteral("剪切"), onTopicNotTyping, [this, many] {
    if (many()) return cutSelection();
    // The single form acts on the command's target rather than the primary selection, since a menu
    // may have been opened on a topic that is not selected.
    const QString target = page_.target();
    applyEdit([this, target](MindMapDocument& doc, editing::SelectionOwner& s) {
      return cutNode(doc, s, clipboard_, target);
    });
  });
  add("copy", QStringLiteral("复制"), onTopicNotTyping, [this, many] {
    if (many()) return copySelection();
    const QString target = page_.target();
    applyEdit([this, target](MindMapDocument& doc, editing::SelectionOwner&) { return copyNode(doc, clipboard_, target); });
  });
  // Onto the context menu's topic, else the first selected one.
  auto pasteTarget = [this] {
    const QStringList& selected = page_.selection.ids();
    return page_.commandsModule.subject().isEmpty() && !selected.isEmpty() ? selected.front() : page_.target();
  };
  add("paste", QStringLiteral("粘贴为子节点"), onTopicNotTyping, [this, pasteTarget] { pasteOnto(pasteTarget()); });
  add("paste_plain_text", QStringLiteral("保留纯文本"), onTopicNotTyping,
      [this] { paste(PasteFormatMode::plainTextOnly); });
  add("paste_with_format", QStringLiteral("选择性粘贴"), writable, [this] {
    // The menu's topic becomes the current one, in the selection it belongs to.
    const QString x = page_.target();
    // paste() is given no topic and works from the selection, so the selection has to be put right
    // first. With A and B selected, B primary and the menu on A, both stay selected and A becomes
    // primary. With the menu on C, C alone is selected.
    if (!x.isEmpty() && page_.selection.primaryId() != x) {
      if (page_.selection.ids().contains(x)) page_.selection.set(page_.selection.ids(), x);
      else page_.canvas->selectSingleNode(x);
    }
    paste(static_cast<PasteFormatMode>(page_.commandsModule.argument().toInt()));
  });
  add("paste_here", QStringLiteral("粘贴主题在此处"), writable, [this] { pasteAt(page_.commandsModule.argument().toPointF()); });
  add("delete", QStringLiteral("删除主题"),
      [&p, many] {
        if (!p.writable() || p.typing()) return false;
        const QString target = p.target();
        // Several selected topics may be deleted even if the root is among them, and
        // deleteSelectedNodes() decides what happens to it. A single target must be some topic
        // other than the root.
        return many() || (!target.isEmpty() && target != p.document().rootNode.id);
      },
      [this, many] {
        if (many()) return deleteSelection();
        deleteNodes({page_.target()});
      });
  add("delete_parent", QStringLiteral("删除父主题 (提升下级)"),
      [&p, onTopic] { return onTopic() && p.target() != p.document().rootNode.id; },
      [this] {
        const QString target = page_.target();
        if (page_.typing()) page_.editing.finishEditing();
        deleteParentTheme(target);
      });
}

// --- the one edit entry -----------------------------------------------------------------------

EditOutcome MapEditCommands::applyEdit(const EditCommand& command) { return page_.editing.apply(command); }

// --- adding -----------------------------------------------------------------------------------

void MapEditCommands::placeNewTopic(const AddCommand& add) {
  // Taken before the add, which may move the selection. It is kept with the fresh mark so that
  // dropFreshTopic() can select this topic again.
  const QString from = page_.selection.primaryId();
  const AddResult result = page_.editing.addTopic(add);
  // An add that changed nothing leaves focus, typing and the fresh mark alone.
  if (!result.changed) return;
  if (page_.selection.editingId().isEmpty()) page_.canvas->setFocus(Qt::OtherFocusReason);
  // The add may report a change without an id. Nothing opens for typing then, and the mark set
  // below carries an empty id, which dropFreshTopic() turns down.
  if (!result.newId.isEmpty()) startEditing(result.newId);
  // Until another step, Escape on the still empty topic takes the add back.
  page_.editing.markFresh(result.newId, from);
}

// Taking the mark is what clears it, so the returned pair is dropped on purpose. A later
// dropFreshTopic() then finds an empty id and does nothing.
void MapEditCommands::forgetFreshTopic() { page_.editing.takeFresh(); }

// Undoes the last add if its topic is still being typed, is blank and has neither children nor
// cards. Returns true when the add was taken back, which tells the caller to stop there. Text of
// spaces only is trimmed and counts as blank; a single letter keeps the topic.
bool MapEditCommands::dropFreshTopic() {
  // The mark is used up even when the checks below fail, so each added topic gets one chance. The
  // next Return on the same topic acts as an ordinary one.
  const auto [id, from] = page_.editing.takeFresh();
  MindMapCanvas* canvas = page_.canvas;
  if (id.isEmpty() || !canvas || page_.selection.editingId() != id ||
      !canvas->textController().text().trimmed().isEmpty())
    return false;
  // This pointer is used only before the undo, which changes the document it points into. The
  // lookups after the undo start again from the ids.
  const RavelNode* node = page_.document().findNode(id);
  if (!node || !node->children.empty() || !node->qeltAnnotations.empty()) return false;
  // Typing is closed before the undo, so no editor is left open on a topic that is about to
  // disappear.
  page_.editing.finishEditing();
  if (!page_.state.canUndo()) return false;
  page_.state.undo();
  // If the topic is still there after the undo, the selection is left as it is. The result is
  // still true, because a step has been taken back and the caller must not add a sibling on top.
  if (page_.document().findNode(id)) return true;
  if (page_.document().findNode(from)) canvas->selectSingleNode(from);
  return true;
}

// Opens a topic for typing with the caret at the given offset, or leaves the place to the canvas
// when none is given. An unknown id, a read-only page or a missing canvas makes it a silent no-op,
// so callers need not check first.
void MapEditCommands::startEditing(const QString& nodeId, std::optional<int> caret) {
  if (page_.readOnly() || !page_.canvas) return;
  RavelNode* node = page_.document().findNode(nodeId);
  if (!node) return;
  // A bold topic is edited as a text marked bold as a whole.
  if (node->isBold && !node->text.isEmpty() && !node->text.contains(QStringLiteral("**"))) {
    // A bold topic "Plan" becomes "**Plan**" with the flag cleared, so the bold is not held twice.
    // A text that already has markers, such as "a **b** c", is skipped above, since an outer pair
    // would be closed by the inner one.
    node->text = QStringLiteral("**") + node->text + QStringLiteral("**");
    node->isBold = false;
  }
  // The topic is selected before its editor opens, and it is scrolled into view last, once the
  // editor is in place.
  page_.canvas->selectSingleNode(nodeId);
  page_.canvas->startEditing(nodeId, caret, false);
  page_.canvas->ensureNodeVisible(nodeId);
}

void MapEditCommands::addChild(const QString& nodeId) {
  if (page_.readOnly() || !page_.canvas) return;
  // The id is copied: a caller may pass the selection's own, which the add changes.
  placeNewTopic([nodeId](MindMapDocument& doc, editing::SelectionOwner& s) { return mindmap::addChild(doc, s, nodeId); });
}

void MapEditCommands::addSibling(const QString& nodeId) {
  if (page_.readOnly() || !page_.canvas) return;
  placeNewTopic([this, nodeId](MindMapDocument& doc, editing::SelectionOwner& s) {
    // Siblings and floating topics are handed the page's theme colour, while child and parent
    // topics are added without it. The colour is read when the edit runs.
    return mindmap::addSibling(doc, s, nodeId, themeColor_.rgba());
  });
}

void MapEditCommands::addSiblingOfParent(const QString& nodeId) {
  if (page_.readOnly() || !page_.canvas) return;
  placeNewTopic([this, nodeId](MindMapDocument& doc, editing::SelectionOwner& s) {
    return mindmap::addSiblingOfParent(doc, s, nodeId, themeColor_.rgba());
  });
}


// --- delete and cut ---------------------------------------------------------------------------

void MapEditCommands::deleteSelection() {
  if (page_.readOnly() || !page_.canvas) return;
  const editing::SelectionOwner& sel = page_.selection;
  // Two or more topics go to the batch form, which reads the selection itself. A single topic goes
  // by id. An empty selection or the root alone ends in the plain return, without moving the
  // focus.
  if (sel.ids().size() >= 2) {
    applyEdit([](MindMapDocument& doc, editing::SelectionOwner& s) { return deleteSelectedNodes(doc, s); });
  } else if (!sel.primaryId().isEmpty() && sel.primaryId() != page_.document().rootNode.id) {
    // The single form is never asked for the root.
    const QString id = sel.primaryId();
    // The id is captured by value because sel refers to the live selection, which the edit may
    // change while it runs.
    applyEdit([id](MindMapDocument& doc, editing::SelectionOwner& s) { return deleteNode(doc, s, id); });
  } else {
    return;
  }
  page_.canvas->setFocus(Qt::OtherFocusReason);
}

void MapEditCommands::deleteNodes(const QStringList& nodeIds) {
  if (page_.readOnly() || !page_.canvas) return;
  QStringList ids;
  for (const QString& id : nodeIds) {
    // Drops the root, ids no longer in the map and repeats, keeping the order. For example [root,
    // A, A, gone] leaves [A], which then takes the single path below.
    if (id != page_.document().rootNode.id && page_.document().findNode(id) && !ids.contains(id)) ids.append(id);
  }
  if (ids.isEmpty()) return;
  if (ids.size() == 1) {
    const QString id = ids.front();
    applyEdit([id](MindMapDocument& doc, editing::SelectionOwner& s) { return deleteNode(doc, s, id); });
  } else {
    applyEdit([ids](MindMapDocument& doc, editing::SelectionOwner& s) {
      // deleteSelectedNodes() takes its topics from the selection, so the filtered list is made
      // the selection first, with its last id as primary. This happens inside the edit, together
      // with the deletion.
      s.set(ids, ids.last());
      return deleteSelectedNodes(doc, s);
    });
  }
  page_.canvas->setFocus(Qt::OtherFocusReason);
}

void MapEditCommands::deleteParentTheme(const QString& nodeId) {
  if (page_.readOnly() || !page_.canvas) return;
  // An empty id stands for the primary topic. The root is not checked for here; the enabled test
  // of "delete_parent" does that, so a direct caller has to know its topic is not the root.
  const QString id = nodeId.isEmpty() ? page_.selection.primaryId() : nodeId;
  if (id.isEmpty()) return;
  applyEdit([id](MindMapDocument& doc, editing::SelectionOwner& s) { return mindmap::deleteParentTheme(doc, s, id); });
}

void MapEditCommands::cutSelection() {
  if (page_.readOnly() || !page_.canvas) return;
  if (page_.selection.ids().size() >= 2) {
    applyEdit([this](MindMapDocument& doc, editing::SelectionOwner& s) { return cutSelectedNodes(doc, s, clipboard_); });
    return;
  }
  const QString id = page_.selection.primaryId();
  if (id.isEmpty()) return;
  applyEdit([this, id](MindMapDocument& doc, editing::SelectionOwner& s) { return cutNode(doc, s, clipboard_, id); });
}

void MapEditCommands::copySelection() {
  if (page_.readOnly() || !page_.canvas) return;
  if (page_.selection.ids().size() >= 2) {
    // The batch form reads its topics from the selection, while copyNode() below is given one id
    // and needs no selection. Both fill the same clipboard_ that the paste commands read.
    applyEdit([this](MindMapDocument& doc, editing::SelectionOwner& s) { return copySelectedNodes(doc, s, clipboard_); });
    return;
  }
  const QString id = page_.selection.primaryId();
  if (id.isEmpty()) return;
  applyEdit([this, id](MindMapDocument& doc, editing::SelectionOwner&) { return copyNode(doc, clipboard_, id); });
}

// --- paste ------------------------------------------------------------------------------------

namespace {
// A missing clipboard service and an empty clipboard text both become nullopt, so the paste
// functions meet either no text at all or a text with something in it.
std::optional<QString> systemText(const std::function<std::optional<QString>()>& clipboardText) {
  if (!clipboardText) return std::nullopt;
  std::optional<QString> text = clipboardText();
  if (text && text->isEmpty()) return std::nullopt;
  return text;
}
}  // namespace

void MapEditCommands::pasteOnto(const QString& nodeId) {
  if (page_.readOnly() || !page_.canvas) return;
  const QString target = nodeId.isEmpty() ? page_.selection.primaryId() : nodeId;
  if (target.isEmpty()) return;
  // The system text is read before the edit starts and captured by value. pasteNode() gets it next
  // to the map's own clipboard_ and chooses between them.
  const std::optional<QString> text = systemText(services_.clipboardText);
  applyEdit([this, target, text](MindMapDocument& doc, editing::SelectionOwner& s) {
    return pasteNode(doc, s, clipboard_, target, text);
  });
}

void MapEditCommands::paste(PasteFormatMode mode) {
  if (page_.readOnly() || !page_.canvas) return;
  const std::optional<QString> text = systemText(services_.clipboardText);
  // No topic id is passed, so the place to paste comes from the selection. "paste_with_format"
  // therefore corrects the selection before it calls this.
  applyEdit([this, mode, text](MindMapDocument& doc, editing::SelectionOwner& s) {
    return pasteWithMode(doc, s, clipboard_, mode, text);
  });
}

void MapEditCommands::pasteAt(QPointF scene) {
  if (page_.readOnly() || !page_.canvas) return;
  // Only the map's own clipboard is used here, not the system text. This matches showCanvasMenu(),
  // which offers the entry only when clipboard_ holds something.
  applyEdit([this, scene](MindMapDocument& doc, editing::SelectionOwner& s) {
    return pasteFloatingNode(doc, s, clipboard_, scene);
  });
}

// --- summaries, numbering, selection ----------------------------------------------------------

void MapEditCommands::addSummary() {
  if (page_.readOnly() || !page_.canvas) return;
  // Typing ends first, so the text typed so far is stored before the summary is made.
  page_.editing.finishEditing();
  QString created;
  // created is filled through a pointer to a local, which works because the command has run by the
  // time applyEdit() returns. It stays empty when no summary topic was made.
  applyEdit([this, &created](MindMapDocument& doc, editing::SelectionOwner& s) {
    return addSummaryForSelection(doc, s, page_.readOnly(), &created);
  });
  if (created.isEmpty()) return;
  // The summary topic opens for typing once the canvas has placed it.
  QPointer<MapEditCommands> self(this);
  QTimer::singleShot(120, this, [self, created] {
    // Much can change in the 120 ms wait: the page may close, turn read-only, or lose the topic
    // through an undo. Each case is checked again before typing opens.
    if (!self || self->page_.readOnly() || !self->page_.document().findNode(created)) return;
    self->startEditing(created);
  });
}

void MapEditCommands::applyNumbering(NumberingStyle style) {
  if (page_.readOnly() || !page_.canvas) return;
  // The topic stays open for typing: what was typed so far is a step of its own, so that
  // undo takes back the numbers only.
  if (!page_.selection.editingId().isEmpty()) {
    page_.editing.storeTyping();
    page_.editing.commit();
  }
  const EditOutcome outcome = applyEdit(
      [style](MindMapDocument& doc, editing::SelectionOwner& s) { return applyBatchNumbering(doc, s, style); });
  // A numbered topic that is being typed shows its new text at once.
  const QString editing = page_.selection.editingId();
  // Looked up after the edit, because a node pointer taken earlier might not survive a change to
  // the document.
  const RavelNode* node = editing.isEmpty() ? nullptr : page_.document().findNode(editing);
  if (!outcome.changed || !node) return;
  auto& controller = page_.canvas->textController();
  // If the open text already matches, it is left alone, so the caret does not jump for nothing.
  if (controller.markdownText() == node->text) return;
  controller.setMarkdownText(node->text);
  // The old selection may not fit the replaced text, so the caret goes to the end. The offset
  // counts the characters of text(), not those of the markdown form: a text of 7 characters puts
  // it at 7.
  controller.setSelection(richtext::TextSelection::collapsed(static_cast<int>(controller.text().size())));
  if (NodeTextEditor* editor = page_.canvas->editor()) editor->reloadFromController();
  // The new text is recorded in the typing history too, so undo steps inside the open editor know
  // of it.
  page_.editing.textHistory().record();
  page_.canvas->documentChanged();
}

void MapEditCommands::selectAll() {
  if (page_.readOnly() || !page_.canvas) return;
  applyEdit([](MindMapDocument& doc, editing::SelectionOwner& s) {
    // The outcome carries only a message made from what selectAllTopics() returned. Going through
    // applyEdit() gives the command the document and the selection.
    return EditOutcome::message(selectAllMessage(selectAllTopics(doc, s)));
  });
}

// --- adding and dropping ----------------------------------------------------------------------

void MapEditCommands::addParent(const QString& nodeId) {
  if (page_.readOnly() || !page_.canvas) return;
  page_.editing.finishEditing();
  const editing::SelectionOwner& selection = page_.selection;
  const QString id = nodeId.isEmpty() ? selection.primaryId() : nodeId;
  if (id.isEmpty()) return;
  // With A and B selected, a call for A puts one common parent over both, while a call for C gives
  // a parent to C alone. The selection is read after typing has ended.
  if (selection.ids().size() >= 2 && selection.contains(id)) {
    placeNewTopic([](MindMapDocument& doc, editing::SelectionOwner& s) { return addParentNodeForSelected(doc, s); });
  } else {
    // Capturing id by reference is fine only because placeNewTopic() runs the command before it
    // returns. An add that ran later would need its own copy.
    placeNewTopic([&id](MindMapDocument& doc, editing::SelectionOwner& s) { return addParentNode(doc, s, id); });
  }
}

void MapEditCommands::addFloatingTopic(QPointF scene) {
  if (page_.readOnly() || !page_.canvas) return;
  page_.editing.finishEditing();
  placeNewTopic([this, scene](MindMapDocument& doc, editing::SelectionOwner& s) {
    return addFloatingNode(doc, s, scene, themeColor_.rgba());
  });
}

void MapEditCommands::dropNodes(const QStringList& nodeIds, const SnapTarget& target) {
  // A drop without a snap mode or a target topic changes nothing and makes no edit.
  if (page_.readOnly() || !page_.canvas || target.mode == SnapMode::none || target.nodeId.isEmpty()) return;
  const QString targetId = target.nodeId;
  const SnapMode mode = target.mode;
  applyEdit([nodeIds, targetId, mode](MindMapDocument& doc, editing::SelectionOwner& s) {
    return executeNodesReparentOrReorder(doc, s, nodeIds, targetId, mode);
  });
}

// The hooks capture this object, so it has to live as long as the canvas may call them. Removing a
// parent goes through the registered command, which ends any typing first; the others call the
// methods here directly.
void MapEditCommands::wireHooks(CanvasHooks& hooks) {
  hooks.dropNodes = [this](const QStringList& ids, const SnapTarget& target) { dropNodes(ids, target); };
  hooks.addFloatingNode = [this](QPointF scene) { addFloatingTopic(scene); };
  hooks.addParent = [this](const QString& id) { addParent(id); };
  hooks.deleteParentTheme = [this](const QString& id) { page_.runOn(QStringLiteral("delete_parent"), id); };
  hooks.showCanvasMenu = [this](QPoint global, QPointF scene) { showCanvasMenu(global, scene); };
  hooks.showNodeMenu = [this](QPoint global, const QString& id) { showNodeMenu(global, id); };
}

// --- menus ------------------------------------------------------------------------------------

void MapEditCommands::showNodeMenu(QPoint global, const QString& nodeId) {
  if (page_.readOnly() || !page_.canvas) return;
  const RavelNode* node = page_.document().findNode(nodeId);
  if (!node) return;
  const QString x = nodeId;
  const bool root = x == page_.document().rootNode.id;
  const QStringList selected = page_.selection.ids();
  const int n = static_cast<int>(selected.size());
  // Commands on "the selection" act on all of it only when the menu's topic is part of it.
  const bool many = n >= 2 && selected.contains(x);
  // Counts what the map's own clipboard holds. With 0 the paste entry is off, with 1 it keeps the
  // command's own label, and with 3 it reads "粘贴 3 个子节点".
  const int copies = clipboard_.size();
  // Every entry is a page command on the menu's topic: its label (unless given), its key,
  // and enabled when the command may run on that topic and `also` holds. Entries run after
  // the menu has closed, when the page is still there.
  auto command = [this, x](const char* name, bool also = true, const QString& label = QString(), const QVariant& arg = {}) {
    return page_.commandsModule.entry(QString::fromLatin1(name), x, label, also, arg);
  };

  QList<kit::ContextMenuItem> items;
  kit::ContextMenuItem edit = command("edit_topic");
  // Double-clicking is not a registered key, so it is added to the shortcut text by hand.
  edit.shortcut = page_.commands()->shortcutText(QStringLiteral("edit_topic")) + QStringLiteral(" / 双击");
  items << edit;
  items << command("cut", !root, many ? QStringLiteral("剪切选中主题 (%1)").arg(n) : QString());
  items << command("copy", true, many ? QStringLiteral("复制选中主题 (%1)").arg(n) : QString());
  items << command("paste", copies > 0, copies < 2 ? QString() : QStringLiteral("粘贴 %1 个子节点").arg(copies));
  items << Item::parent(QStringLiteral("选择性粘贴"), menus_.pasteModeEntries(x));
  items << kit::ContextMenuItem::divider();
  items << command("insert_child_node");
  items << command("insert_sibling_node", !root);
  items << command("insert_parent_node", !root, many ? QStringLiteral("为选中主题插入共同父主题") : QString());
  items << command("insert_sibling_before_node", !root);
  items << command("add_summary", !root, many ? QStringLiteral("为选中主题添加概要 (%1)").arg(n) : QString());
  items << menus_.modeEntries(x);
  items << kit::ContextMenuItem::divider();
  items << menus_.colorEntry(x, global);
  std::vector<NumberingStyle> styles;
  for (const NumberingStyleInfo& info : numberingStyles()) styles.push_back(info.style);
  // The labels come from the same numberingStyles() table as the list of styles. A style not found
  // there gets an empty label.
  const QList<kit::ContextMenuItem> numbering = menus_.numberingEntries(styles, [](NumberingStyle s) {
    for (const NumberingStyleInfo& info : numberingStyles())
      if (info.style == s) return QString::fromUtf8(info.label);
    return QString();
  });
  items << Item::parent(many ? QStringLiteral("标题编号 (%1 个主题)").arg(n) : QStringLiteral("标题编号"), numbering);
  items << menus_.paragraphEntry(x, many, n);
  // The menu's targets: the selection it belongs to, else the topic alone.
  QStringList targets;
  // Selected ids that are no longer in the map are left out, so targets can be shorter than n.
  // That is why aiEntries() below is given both counts.
  for (const QString& id : many ? selected : QStringList{x})
    if (page_.document().findNode(id)) targets << id;
  items << menus_.tagEntries(x, many, targets);
  items << command("edit_hyperlink", true, QStringLiteral("超链接..."));
  items << command("edit_text_note");
  items << command("insert_equation", true, QStringLiteral("插入公式..."));
  if (!node->imageUrl) {
    items << command("insert_image", true, QStringLiteral("插入图片..."));
  } else {
    // Replacing an image runs the same "insert_image" command as adding one, under another label.
    // Only the removal has a command of its own.
    items << Item::parent(QStringLiteral("图片操作"), {command("insert_image", true, QStringLiteral("更换图片...")),
                                                     destructive(command("remove_image"))});
  }
  items << command("add_attachment", true, QStringLiteral("添加附件..."));
  items << kit::ContextMenuItem::divider();
  items << menus_.aiEntries(x, many, n, static_cast<int>(targets.size()));

  // Study cards: written by hand, by the AI, or removed.
  const auto& cards = node->qeltAnnotations;
  auto removeEntry = [&](const QeltAnnotation& a, const QString& label) {
    // The card's id travels as the entry's argument, because the entry runs after the menu has
    // closed, when the reference to the card can no longer be relied on.
    return destructive(command("remove_topic_card", true, label, a.id));
  };
  // One removal per card, and with two or more a divider and the entry that clears them all.
  auto removals = [&](const QString& clearLabel) {
    // Three cards give five rows: three removals, a divider and the entry that clears them. One
    // card gives just its own removal. The list is built for two submenus, which differ only in
    // the label of the clearing entry.
    QList<kit::ContextMenuItem> out;
    for (const QeltAnnotation& a : cards)
      out << removeEntry(a, QStringLiteral("删除") + annotationDeleteLabel(a, isTableCard(a)));
    if (cards.size() >= 2) {
      out << kit::ContextMenuItem::divider();
      out << destructive(command("qelt_clear_all", true, clearLabel));
    }
    return out;
  };
  QList<kit::ContextMenuItem> study;
  study << Item::parent(QStringLiteral("自己编写批注"),
                        {command("qelt_add_vok"), command("qelt_add_tesk"), command("qelt_add_tesk_table"),
                         command("qelt_add_kivrel"), command("qelt_add_ravel")});
  study << kit::ContextMenuItem::divider();
  study << Item::parent(QStringLiteral("AI 智能生成标注"),
                        {command("qelt_ai_generate_vok", true, QStringLiteral("AI 生成衍生关联 (衍)...")),
                         command("qelt_ai_generate_tesk", true, QStringLiteral("AI 生成要点汇整 (要/表格)...")),
                         command("qelt_ai_generate_kivrel", true, QStringLiteral("AI 生成发散构想 (散)...")),
                         command("qelt_ai_generate_ravel", true, QStringLiteral("AI 生成推理链条 (推)..."))});
  if (!cards.empty()) {
    study << kit::ContextMenuItem::divider();
    study << destructive(Item::parent(QStringLiteral("删除标注内容 (%1)").arg(cards.size()),
                                      removals(QStringLiteral("清空此主题全部标注"))));
  }
  items << Item::parent(QStringLiteral("智能学习标注"), study);
  items << kit::ContextMenuItem::divider();
  // A single card can be removed straight from the top level of the menu. Two or more are gathered
  // in a submenu there, so the menu does not grow with their number.
  if (cards.size() == 1) {
    const QeltAnnotation& a = cards.front();
    items << removeEntry(a, QStringLiteral("删除") + (a.type == QeltType::ravel ? QStringLiteral("逻辑导图 (推)")
                                                                                 : QStringLiteral("澜岳数联标注")));
  } else if (cards.size() >= 2) {
    items << destructive(Item::parent(QStringLiteral("删除澜岳数联标注 (%1)").arg(cards.size()),
                                      removals(QStringLiteral("清空全部澜岳数联内容"))));
  }
  if (many) {
    // The entry appears when at least one selected topic has a card. Ids that are no longer in the
    // map count as having none.
    const bool anyCards = std::any_of(selected.begin(), selected.end(), [this](const QString& id) {
      const RavelNode* s = page_.document().findNode(id);
      return s && !s->qeltAnnotations.empty();
    });
    if (anyCards) items << destructive(command("clear_selection_cards"));
  }
  // On the root this entry is off even when several topics are selected, because the condition
  // given here is added to the command's own test.
  items << destructive(command("delete", !root, many ? QStringLiteral("批量删除选中的主题 (%1)").arg(n) : QString()));
  items << command("delete_parent", !root);
  // The open menu is kept in the commands module's slot. The canvas menu uses the same slot, so
  // the menu opened last replaces the earlier one there.
  page_.commandsModule.menuSlot() = kit::showContextMenu(&page_.page(), items, global);
}

void MapEditCommands::showCanvasMenu(QPoint global, QPointF scene) {
  if (page_.readOnly() || !page_.canvas) return;
  // An entry of a page command as the page stands, enabled when it may run and `also` holds;
  // the point clicked is the argument of those that place something there.
  auto command = [this](const char* name, bool also = true, const QString& label = QString(), const QVariant& arg = {}) {
    // The empty topic id means these entries have no topic of their own and act on the page as it
    // stands.
    return page_.commandsModule.entry(QString::fromLatin1(name), QString(), label, also, arg);
  };
  const int copies = clipboard_.size();
  QList<kit::ContextMenuItem> items;
  items << command("add_topic_here", true, QString(), scene);
  items << kit::ContextMenuItem::divider();
  items << command("zoom_reset");
  items << command("reset_zoom_100");
  // The paste entry and its divider are left out when nothing was copied, whereas the topic menu
  // shows its paste entry greyed.
  if (copies > 0) {
    items << kit::ContextMenuItem::divider();
    kit::ContextMenuItem here = command("paste_here", true,
                                        copies < 2 ? QString() : QStringLiteral("在此处粘贴 %1 个主题").arg(copies), scene);
    // The entry runs "paste_here" but shows the key registered for "paste", so the text has to be
    // looked up under that other id.
    here.shortcut = page_.commands()->shortcutText(QStringLiteral("paste"));
    items << here;
  }
  items << kit::ContextMenuItem::divider();
  items << command("select_all");
  items << command("find");
  items << kit::ContextMenuItem::divider();
  items << command("undo", page_.editing.canUndo());
  items << command("redo", page_.editing.canRedo());
  page_.commandsModule.menuSlot() = kit::showContextMenu(&page_.page(), items, global);
}

}  // namespace hz::mindmap
