// The editor page's editing commands: delete, cut, copy, paste, summaries, numbering, select
// all, dropping dragged topics, and the node and canvas menus, whose entries run the page's
// registered commands. Every change runs through applyEdit, so each command is one undo step.
#include "engine/command_registry.h"
#include "kit/core/shortcut_text.h"
#include "mindmap/annotations/annotation_kinds.h"
#include "mindmap/annotations/annotation_table_seam.h"
#include "mindmap/edit/edit_delete_cut.h"
#include "mindmap/edit/edit_drag.h"
#include "mindmap/edit/edit_numbering.h"
#include "mindmap/edit/edit_selection_bridge.h"
#include "mindmap/edit/edit_summaries.h"
#include "mindmap/editor/editor_add_commands.h"
#include "mindmap/editor/editor_selection.h"
#include "mindmap/panels/find_panel_model.h"
#include "kit/ui/context_menu.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/editor_page/map_panels_module.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace hz::mindmap {

namespace {

using Item = kit::ContextMenuItem;

// Works on its own copy of the entry, so a finished entry or a whole submenu can be wrapped in
// place.
kit::ContextMenuItem destructive(kit::ContextMenuItem m) {
  m.isDestructive = true;
  return m;
}

}  // namespace

// A menu that is still closing counts as no menu.
kit::ContextMenu* RavelMindMapEditor::openMenu() const {
  return menu_ && !menu_->isClosing() ? menu_.data() : nullptr;
}

// --- delete and cut ---------------------------------------------------------------------------

void RavelMindMapEditor::deleteSelection() {
  if (readOnly_ || !canvas_) return;
  // Two or more selected topics take the batch form, a single one the form for one topic. With
  // nothing selected, or only the root, the method returns without an edit.
  const EditSelection sel = editSelection();
  if (sel.selectedIds.size() >= 2) {
    applyEdit([](MindMapDocument& doc, EditSelection& s) { return deleteSelectedNodes(doc, s); });
  } else if (!sel.selectedId.isEmpty() && sel.selectedId != document().rootNode.id) {
    // The single form is never asked for the root.
    const QString id = sel.selectedId;
    applyEdit([id](MindMapDocument& doc, EditSelection& s) { return deleteNode(doc, s, id); });
  } else {
    return;
  }
  // The keyboard goes back to the canvas after either form, whether or not the edit changed
  // anything.
  canvas_->setFocus(Qt::OtherFocusReason);
}

// Deletes the topics it is given, whatever is selected at the time.
void RavelMindMapEditor::deleteNodes(const QStringList& nodeIds) {
  if (readOnly_ || !canvas_) return;
  QStringList ids;
  for (const QString& id : nodeIds) {
    // The root, unknown ids and repeats are dropped. From root, A, A and an id no longer in the
    // map only A remains, which then takes the single form below.
    if (id != document().rootNode.id && document().findNode(id) && !ids.contains(id)) ids.append(id);
  }
  if (ids.isEmpty()) return;
  if (ids.size() == 1) {
    const QString id = ids.front();
    applyEdit([id](MindMapDocument& doc, EditSelection& s) { return deleteNode(doc, s, id); });
  } else {
    applyEdit([ids](MindMapDocument& doc, EditSelection& s) {
      // The batch delete works on the selection, so the edit first makes these ids the selection,
      // with the last one as the current topic.
      s.selectedIds = ids;
      s.selectedId = ids.last();
      return deleteSelectedNodes(doc, s);
    });
  }
  canvas_->setFocus(Qt::OtherFocusReason);
}

void RavelMindMapEditor::deleteParentTheme(const QString& nodeId) {
  if (readOnly_ || !canvas_) return;
  // An empty id means the selected topic.
  const QString id = nodeId.isEmpty() ? editSelection().selectedId : nodeId;
  if (id.isEmpty()) return;
  // The namespace is needed here: inside the class the plain name would find this method and not
  // the free function that does the work.
  applyEdit([id](MindMapDocument& doc, EditSelection& s) { return mindmap::deleteParentTheme(doc, s, id); });
}

void RavelMindMapEditor::cutSelection() {
  if (readOnly_ || !canvas_) return;
  const EditSelection sel = editSelection();
  if (sel.selectedIds.size() >= 2) {
    // The cut topics go to the page's own clipboard, which the paste methods below read.
    applyEdit([this](MindMapDocument& doc, EditSelection& s) { return cutSelectedNodes(doc, s, clipboard_); });
    return;
  }
  const QString id = sel.selectedId;
  if (id.isEmpty()) return;
  applyEdit([this, id](MindMapDocument& doc, EditSelection& s) { return cutNode(doc, s, clipboard_, id); });
}

void RavelMindMapEditor::copySelection() {
  if (readOnly_ || !canvas_) return;
  const EditSelection sel = editSelection();
  if (sel.selectedIds.size() >= 2) {
    // Copying also goes through applyEdit, so its outcome is handled in the same place as that of
    // an edit.
    applyEdit([this](MindMapDocument& doc, EditSelection& s) { return copySelectedNodes(doc, s, clipboard_); });
    return;
  }
  const QString id = sel.selectedId;
  if (id.isEmpty()) return;
  applyEdit([this, id](MindMapDocument& doc, EditSelection&) { return copyNode(doc, clipboard_, id); });
}

// --- paste ------------------------------------------------------------------------------------

namespace {
// A missing clipboard service, no text and empty text all become nullopt, so the paste functions
// have one case for "nothing there".
std::optional<QString> systemText(const EditorPageServices& services) {
  if (!services.clipboardText) return std::nullopt;
  std::optional<QString> text = services.clipboardText();
  if (text && text->isEmpty()) return std::nullopt;
  return text;
}
}  // namespace

void RavelMindMapEditor::pasteOnto(const QString& nodeId) {
  if (readOnly_ || !canvas_) return;
  const QString target = nodeId.isEmpty() ? editSelection().selectedId : nodeId;
  if (target.isEmpty()) return;
  // The system clipboard is read before the edit starts. Its text is handed over next to the
  // page's own clipboard, and pasteNode chooses between them.
  const std::optional<QString> text = systemText(services_);
  applyEdit([this, target, text](MindMapDocument& doc, EditSelection& s) {
    return pasteNode(doc, s, clipboard_, target, text);
  });
}

// Takes no target: the paste works from the selection that applyEdit passes in.
void RavelMindMapEditor::paste(PasteFormatMode mode) {
  if (readOnly_ || !canvas_) return;
  const std::optional<QString> text = systemText(services_);
  applyEdit([this, mode, text](MindMapDocument& doc, EditSelection& s) {
    return pasteWithMode(doc, s, clipboard_, mode, text);
  });
}

// Uses the page's own clipboard only; text from the system clipboard is not offered here.
void RavelMindMapEditor::pasteAt(QPointF scene) {
  if (readOnly_ || !canvas_) return;
  applyEdit([this, scene](MindMapDocument& doc, EditSelection& s) {
    return pasteFloatingNode(doc, s, clipboard_, scene);
  });
}

// --- summaries, numbering, selection ----------------------------------------------------------

void RavelMindMapEditor::addSummary() {
  if (readOnly_ || !canvas_) return;
  // Any open typing ends before the summary is made, so the edit does not run under an open
  // editor.
  finishEditing();
  QString created;
  // The new id comes back through a reference to a local variable. That holds because applyEdit
  // runs the function before it returns, and the id is read right after.
  applyEdit([this, &created](MindMapDocument& doc, EditSelection& s) {
    return addSummaryForSelection(doc, s, readOnly_, &created);
  });
  // An empty id means that no summary was made, so there is nothing to open.
  if (created.isEmpty()) return;
  // The summary topic opens for typing once the canvas has placed it.
  QPointer<RavelMindMapEditor> self(this);
  QTimer::singleShot(120, this, [self, created] {
    // In the 120 ms the page may have closed or become read-only, or an undo may have removed the
    // topic.
    if (!self || self->readOnly_ || !self->document().findNode(created)) return;
    self->startEditing(created);
  });
}

void RavelMindMapEditor::applyNumbering(NumberingStyle style) {
  if (readOnly_ || !canvas_) return;
  // The topic stays open for typing: what was typed so far is a step of its own, so that
  // undo takes back the numbers only.
  if (!selection_.editingId().isEmpty()) {
    // The order matters: the typed text is first brought into the document, then committed as a
    // step. Numbering would otherwise work on the text from before the typing.
    syncEditingText();
    commit();
  }
  const EditOutcome outcome = applyEdit(
      [style](MindMapDocument& doc, EditSelection& s) { return applyBatchNumbering(doc, s, style); });
  // A numbered topic that is being typed shows its new text at once.
  const QString editing = selection_.editingId();
  // The rest concerns only a topic that is open for typing. Without one, or when the numbering
  // changed nothing, the edit above was all there was to do.
  const RavelNode* node = editing.isEmpty() ? nullptr : document().findNode(editing);
  if (!outcome.changed || !node) return;
  auto& controller = canvas_->textController();
  // If the open topic's text did not change, the field is left alone, which keeps the caret and
  // selection where they are.
  if (controller.markdownText() == node->text) return;
  controller.setMarkdownText(node->text);
  // The old caret position belongs to the text before numbering, so the caret is put at the end.
  // The length is that of the controller's text, not of the markdown it was set from.
  controller.setSelection(richtext::TextSelection::collapsed(static_cast<int>(controller.text().size())));
  // The widget does not follow the controller by itself here; it is told to reload. There may be
  // no editor widget at all.
  if (NodeTextEditor* editor = canvas_->editor()) editor->reloadFromController();
  // The text was set by code and not typed, so its step in the typing history is recorded by hand
  // before the canvas is told of the change.
  recordTextStep();
  canvas_->documentChanged();
}

void RavelMindMapEditor::selectAll() {
  if (readOnly_ || !canvas_) return;
  applyEdit([](MindMapDocument& doc, EditSelection& s) {
    // The selection is built on a fresh object and then copied into the edit's selection. The
    // outcome carries only a message with the count and marks no change of the document.
    EditorSelection all;
    const int count = all.selectAll(doc);
    s.selectedIds = all.ids();
    s.selectedId = all.currentId();
    return EditOutcome::message(selectAllMessage(count));
  });
}

// --- adding and dropping ----------------------------------------------------------------------

void RavelMindMapEditor::addParent(const QString& nodeId) {
  if (readOnly_ || !canvas_) return;
  finishEditing();
  EditorSelection selection = EditorSelection::of(selection_);
  // An empty id means the current topic of the selection.
  const QString id = nodeId.isEmpty() ? selection.currentId() : nodeId;
  if (id.isEmpty()) return;
  // The whole selection gets a common parent only when the given topic is part of it. With A and B
  // selected, a call for A wraps both, while a call for C wraps C alone.
  if (selection.ids().size() >= 2 && selection.contains(id)) {
    placeNewTopic(addParentNodeForSelected(document(), selection));
  } else {
    placeNewTopic(addParentNode(document(), selection, id));
  }
}

void RavelMindMapEditor::addFloatingTopic(QPointF scene) {
  if (readOnly_ || !canvas_) return;
  finishEditing();
  EditorSelection selection = EditorSelection::of(selection_);
  // The new topic is added at the given scene point, with the page's theme colour passed along.
  placeNewTopic(addFloatingNode(document(), selection, scene, params_.themeColor.rgba()));
}

void RavelMindMapEditor::dropNodes(const QStringList& nodeIds, const SnapTarget& target) {
  // A drop that snapped to nothing, or to no topic, changes nothing.
  if (readOnly_ || !canvas_ || target.mode == SnapMode::none || target.nodeId.isEmpty()) return;
  const QString targetId = target.nodeId;
  const SnapMode mode = target.mode;
  applyEdit([nodeIds, targetId, mode](MindMapDocument& doc, EditSelection& s) {
    return executeNodesReparentOrReorder(doc, s, nodeIds, targetId, mode);
  });
}

void RavelMindMapEditor::wireEditHooks(CanvasHooks& hooks) {
  hooks.dropNodes = [this](const QStringList& ids, const SnapTarget& target) { dropNodes(ids, target); };
  hooks.addFloatingNode = [this](QPointF scene) { addFloatingTopic(scene); };
  hooks.addParent = [this](const QString& id) { addParent(id); };
  // Goes through the registered command, unlike the other hooks, with the topic as its subject. An
  // empty id leaves the command to fall back on the page's own target.
  hooks.deleteParentTheme = [this](const QString& id) { runCommandOn(QStringLiteral("delete_parent"), id); };
  hooks.showCanvasMenu = [this](QPoint global, QPointF scene) { showCanvasMenu(global, scene); };
  hooks.showNodeMenu = [this](QPoint global, const QString& id) { showNodeMenu(global, id); };
}

// --- menus ------------------------------------------------------------------------------------

void RavelMindMapEditor::showNodeMenu(QPoint global, const QString& nodeId) {
  if (readOnly_ || !canvas_) return;
  const RavelNode* node = document().findNode(nodeId);
  if (!node) return;
  const QString x = nodeId;
  // The root has no siblings and no parent and cannot be removed, so the entries for these are
  // disabled on it, not left out.
  const bool root = x == document().rootNode.id;
  const QStringList selected = selection_.ids();
  const int n = static_cast<int>(selected.size());
  // Commands on "the selection" act on all of it only when the menu's topic is part of it.
  const bool many = n >= 2 && selected.contains(x);
  const int copies = clipboard_.size();
  // Every entry is a page command on the menu's topic: its label (unless given), its key,
  // and enabled when the command may run on that topic and `also` holds. Entries run after
  // the menu has closed, when the page is still there.
  auto command = [this, x](const char* name, bool also = true, const QString& label = QString(), const QVariant& arg = {}) {
    return menuCommand(QString::fromLatin1(name), x, label, also, arg);
  };

  QList<kit::ContextMenuItem> items;
  kit::ContextMenuItem edit = command("edit_topic");
  // Only the displayed text is changed, to name the double click next to the key.
  edit.shortcut = commands_->shortcutText(QStringLiteral("edit_topic")) + QStringLiteral(" / 双击");
  items << edit;
  items << command("cut", !root, many ? QStringLiteral("剪切选中主题 (%1)").arg(n) : QString());
  items << command("copy", true, many ? QStringLiteral("复制选中主题 (%1)").arg(n) : QString());
  // An empty clipboard disables the entry, one topic keeps the command's own label, and three
  // topics show the count 3 in the label.
  items << command("paste", copies > 0, copies < 2 ? QString() : QStringLiteral("粘贴 %1 个子节点").arg(copies));
  items << Item::parent(QStringLiteral("选择性粘贴"), pasteModeEntries(x));
  items << kit::ContextMenuItem::divider();
  items << command("insert_child_node");
  items << command("insert_sibling_node", !root);
  items << command("insert_parent_node", !root, many ? QStringLiteral("为选中主题插入共同父主题") : QString());
  items << command("insert_sibling_before_node", !root);
  items << command("add_summary", !root, many ? QStringLiteral("为选中主题添加概要 (%1)").arg(n) : QString());
  items << nodeMenuModeEntries(x);
  items << kit::ContextMenuItem::divider();
  items << nodeMenuColorEntry(x, global);
  // The styles and their labels come from the same table, so a style added there appears in this
  // menu without a change here.
  std::vector<NumberingStyle> styles;
  for (const NumberingStyleInfo& info : numberingStyles()) styles.push_back(info.style);
  const QList<kit::ContextMenuItem> numbering = numberingEntries(styles, [](NumberingStyle s) {
    for (const NumberingStyleInfo& info : numberingStyles())
      if (info.style == s) return QString::fromUtf8(info.label);
    // A style that is not in the table gets an empty label.
    return QString();
  });
  items << Item::parent(many ? QStringLiteral("标题编号 (%1 个主题)").arg(n) : QStringLiteral("标题编号"), numbering);
  items << nodeMenuParagraphEntry(x, many, n);
  // The menu's targets: the selection it belongs to, else the topic alone.
  QStringList targets;
  // Ids that are selected but no longer in the document are skipped, so this list can be shorter
  // than n: with three selected and one gone, n is 3 and there are 2 targets.
  for (const QString& id : many ? selected : QStringList{x})
    if (document().findNode(id)) targets << id;
  items << nodeMenuTagEntries(x, many, targets);
  items << command("edit_hyperlink", true, QStringLiteral("超链接..."));
  items << command("edit_text_note");
  items << command("insert_equation", true, QStringLiteral("插入公式..."));
  // One command both inserts and replaces the image; only the label differs. Removal is offered
  // just when there is an image.
  if (!node->imageUrl) {
    items << command("insert_image", true, QStringLiteral("插入图片..."));
  } else {
    items << Item::parent(QStringLiteral("图片操作"), {command("insert_image", true, QStringLiteral("更换图片...")),
                                                     destructive(command("remove_image"))});
  }
  items << command("add_attachment", true, QStringLiteral("添加附件..."));
  items << kit::ContextMenuItem::divider();
  items << nodeMenuAiEntries(x, many, n, static_cast<int>(targets.size()));

  // Study cards: written by hand, by the AI, or removed.
  const auto& cards = node->qeltAnnotations;
  auto removeEntry = [&](const QeltAnnotation& a, const QString& label) {
    // The topic is the subject and the card's id is the argument, because one topic can hold
    // several cards.
    return destructive(command("remove_topic_card", true, label, a.id));
  };
  // One removal per card, and with two or more a divider and the entry that clears them all.
  auto removals = [&](const QString& clearLabel) {
    QList<kit::ContextMenuItem> out;
    for (const QeltAnnotation& a : cards)
      out << removeEntry(a, QStringLiteral("删除") + annotationDeleteLabel(a, isTableCard(a)));
    // With a single card, clearing them all would do the same as its own removal, so the extra
    // entry is left out.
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
    // This submenu appears from the first card on; its number is the count of cards on this topic,
    // not on the selection.
    study << destructive(Item::parent(QStringLiteral("删除标注内容 (%1)").arg(cards.size()),
                                      removals(QStringLiteral("清空此主题全部标注"))));
  }
  items << Item::parent(QStringLiteral("智能学习标注"), study);
  items << kit::ContextMenuItem::divider();
  // A single card is removed by a direct entry at this level. Two or more move into a submenu,
  // built by the same helper as the one above but with its own label for clearing.
  if (cards.size() == 1) {
    const QeltAnnotation& a = cards.front();
    items << removeEntry(a, QStringLiteral("删除") + (a.type == QeltType::ravel ? QStringLiteral("逻辑导图 (推)")
                                                                                 : QStringLiteral("澜岳数联标注")));
  } else if (cards.size() >= 2) {
    items << destructive(Item::parent(QStringLiteral("删除澜岳数联标注 (%1)").arg(cards.size()),
                                      removals(QStringLiteral("清空全部澜岳数联内容"))));
  }
  if (many) {
    // Looks at every selected topic, since the topic under the menu may have no card while another
    // one does.
    const bool anyCards = std::any_of(selected.begin(), selected.end(), [this](const QString& id) {
      const RavelNode* s = document().findNode(id);
      return s && !s->qeltAnnotations.empty();
    });
    if (anyCards) items << destructive(command("clear_selection_cards"));
  }
  // The test is on the menu's topic alone: opened on the root, the entry is disabled even when
  // other topics are selected too.
  items << destructive(command("delete", !root, many ? QStringLiteral("批量删除选中的主题 (%1)").arg(n) : QString()));
  items << command("delete_parent", !root);
  // The menu is remembered so that openMenu can report it while it is open.
  menu_ = kit::showContextMenu(this, items, global);
}

void RavelMindMapEditor::showCanvasMenu(QPoint global, QPointF scene) {
  if (readOnly_ || !canvas_) return;
  // An entry of a page command as the page stands, enabled when it may run and `also` holds;
  // the point clicked is the argument of those that place something there.
  auto command = [this](const char* name, bool also = true, const QString& label = QString(), const QVariant& arg = {}) {
    // The empty subject leaves each command to work on the page's usual target, the topic being
    // typed or the selected one.
    return menuCommand(QString::fromLatin1(name), QString(), label, also, arg);
  };
  const int copies = clipboard_.size();
  QList<kit::ContextMenuItem> items;
  // The scene point travels as the command's argument, so the topic lands where the menu was
  // opened.
  items << command("add_topic_here", true, QString(), scene);
  items << kit::ContextMenuItem::divider();
  items << command("zoom_reset");
  items << command("reset_zoom_100");
  // With nothing copied the entry is left out, where the topic menu shows its paste entry
  // disabled.
  if (copies > 0) {
    items << kit::ContextMenuItem::divider();
    kit::ContextMenuItem here = command("paste_here", true,
                                        copies < 2 ? QString() : QStringLiteral("在此处粘贴 %1 个主题").arg(copies), scene);
    // Shows the key of the ordinary paste command on this entry; only the text is borrowed.
    here.shortcut = commands_->shortcutText(QStringLiteral("paste"));
    items << here;
  }
  items << kit::ContextMenuItem::divider();
  items << command("select_all");
  items << command("find");
  items << kit::ContextMenuItem::divider();
  // The undo command itself only asks whether the page can be edited, so the state of the history
  // is added here. Redo works the same way.
  items << command("undo", canUndo());
  items << command("redo", canRedo());
  menu_ = kit::showContextMenu(this, items, global);
}

}  // namespace hz::mindmap
