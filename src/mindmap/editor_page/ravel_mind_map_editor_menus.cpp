// The pop-up menus beside the node and canvas menus: the ribbon's delete and paste drop-downs,
// the numbering overflow of the multi-selection toolbar, and the node menu's entries for the
// selection mode, folding, text colour, paragraphs, tags and the AI tools. Every entry runs a
// command of the page or one edit through its one edit entry.
#include "engine/command_registry.h"
#include "kit/ui/app_toast.h"
#include "mindmap/edit/edit_clipboard.h"
#include "mindmap/edit/edit_numbering.h"
#include "mindmap/edit/edit_tags.h"
#include "mindmap/edit/edit_text_color.h"
#include "mindmap/editor_page/map_panels_module.h"
#include "mindmap/editor_page/map_annotation_cards.h"
#include "mindmap/editor_page/map_edit_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/panels_ui/mind_map_tags_dialog.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "kit/ui/color_dropdown.h"
#include "kit/ui/context_menu.h"
#include "seams/core/not_available.h"

#include <QPointer>

namespace hz::mindmap {

namespace {

using MenuEntry = kit::ContextMenuItem;

// Takes the entry by value and hands back the marked copy, so it can wrap a menuCommand() result
// in place.
kit::ContextMenuItem redMenuEntry(kit::ContextMenuItem m) {
  m.isDestructive = true;
  return m;
}

// Runs `f` on the page once the menu has closed, when the page is still there.
std::function<void()> onMenuPage(QPointer<RavelMindMapEditor> self, std::function<void(RavelMindMapEditor&)> f) {
  // The closure may run after the page is gone. The QPointer reads null once the page is
  // destroyed, and hasLeft() covers a page that still exists but has been left; in both cases the
  // click does nothing.
  return [self, f = std::move(f)] {
    if (self && !self->hasLeft()) f(*self);
  };
}

}  // namespace

// --- commands ---------------------------------------------------------------------------------

void RavelMindMapEditor::buildMenuCommands() {
  // Three conditions, each stricter than the last: `open` also holds on a read-only page,
  // `writable` does not, and `onTopic` needs a target topic as well. They read the page's fields
  // each time they are asked, so they follow a later change of canvas, password or read-only
  // state.
  auto open = [this] { return canvas_ && !awaitingPassword_; };
  auto writable = [this] { return canvas_ && !awaitingPassword_ && !readOnly_; };
  auto onTopic = [this, writable] { return writable() && !commandTarget().isEmpty(); };
  // The ids registered here are the strings that the menu builders below pass to menuCommand().
  // Renaming one means changing both places.
  auto add = [this](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    addPageCommand(QString::fromLatin1(id), label, std::move(enabled), std::move(run));
  };
  // Entering the mode adds the target topic to the selection and makes it primary: with a and b
  // selected and c as target the selection becomes a, b, c. A target that is already selected is
  // not added twice. Leaving the mode returns before the selection is set.
  add("toggle_multi_select", QStringLiteral("多选主题"), onTopic, [this] {
    const QString x = commandTarget();
    const bool on = !selection_.multiSelectMode();
    selection_.setMultiSelectMode(on);
    if (!on) return;
    QStringList ids = selection_.ids();
    if (!ids.contains(x)) ids << x;
    selection_.set(ids, x);
  });
  // Folding from the menu is a change of the document: one undo step.
  add("toggle_branch", QStringLiteral("折叠子分支"),
      [this, onTopic] {
        // A topic without children has nothing to fold, so the entry is disabled for it. onTopic()
        // is asked first, so the document is not searched on a page that can't be edited.
        const RavelNode* node = onTopic() ? document().findNode(commandTarget()) : nullptr;
        return node && !node->children.empty();
      },
      [this] {
        const QString x = commandTarget();
        // The edit captures the id and not a node pointer, and looks the topic up in the document
        // it is handed. The checks of the enabled condition are repeated, so a topic that has
        // vanished or lost its children ends as no change.
        edits_->applyEdit([x](MindMapDocument& doc, EditSelection&) {
          RavelNode* node = doc.findNode(x);
          if (!node || node->children.empty()) return EditOutcome::none();
          node->isExpanded = !node->isExpanded;
          return EditOutcome::changedWith();
        });
      });
  add("paragraph_layout", QStringLiteral("段落布局..."), onTopic, [this] { editParagraph(commandTarget()); });
  add("reset_zoom_100", QStringLiteral("重置缩放 (100%)"), open, [this] {
    // The scale alone: the view is not centred again.
    scene::ViewTransform t = canvas_->viewTransform();
    t.s = 1;
    canvas_->setViewTransform(t);
  });
  // The AI tools come with their own feature; until then the entries say so and change nothing.
  auto later = [this](const QString& what) {
    return [this, what] { toast(seams::notAvailableYet(what)); };
  };
  add("ask_ai", QStringLiteral("问一问AI..."), onTopic, later(QStringLiteral("问一问AI")));
  add("ai_mnemonic", QStringLiteral("AI 助记口诀..."), onTopic, later(QStringLiteral("AI 助记口诀")));
  add("ai_rewrite", QStringLiteral("AI 专项改写"), writable, later(QStringLiteral("AI 专项改写")));

  // The topic menu's and the canvas menu's own entries. The topic is the menu's; a tag, a
  // point, a card, a paste or numbering style is the entry's argument.
  auto argument = [this] { return menuArgument_; };
  // The menu's targets: the selection the topic belongs to, else the topic alone.
  auto targets = [this] {
    // With a and b selected, target b gives both topics, while target c gives c alone, so a menu
    // opened outside the selection leaves the selection's topics untouched. Ids that no longer
    // name a topic are dropped.
    const QString x = commandTarget();
    const QStringList selected = selection_.ids();
    QStringList out;
    for (const QString& id : selected.size() >= 2 && selected.contains(x) ? selected : QStringList{x})
      if (document().findNode(id)) out << id;
    return out;
  };
  // One edit of the tags of some topics, with its toast.
  auto tagEdit = [this](const QStringList& ids, const std::function<bool(QStringList&)>& change, const QString& done) {
    edits_->applyEdit([&](MindMapDocument& doc, EditSelection&) {
      bool changed = false;
      // change() must stand on the left of `||`. The other way round, the first topic that changed
      // would short-circuit the rest and their tags would stay as they were.
      for (const QString& id : ids)
        if (RavelNode* n = doc.findNode(id)) changed = change(n->tags) || changed;
      return changed ? EditOutcome::changedWith(done) : EditOutcome::none();
    });
  };
  // Reports whether there was anything to clear. When no topic had tags, the edit counts as no
  // change and `done` is not shown.
  auto clearAll = [](QStringList& tags) {
    const bool had = !tags.isEmpty();
    tags.clear();
    return had;
  };
  add("paste_with_format", QStringLiteral("选择性粘贴"), writable, [this, argument] {
    // The menu's topic becomes the current one, in the selection it belongs to.
    const QString x = commandTarget();
    // The paste call below is given a format but no topic, so the place is set through the
    // selection first. A target inside the selection becomes primary and the others stay selected;
    // a target outside replaces the selection. An empty target, or one that is already primary,
    // changes nothing.
    if (!x.isEmpty() && selection_.primaryId() != x) {
      if (selection_.ids().contains(x)) selection_.set(selection_.ids(), x);
      else canvas_->selectSingleNode(x);
    }
    // pasteModeEntries() stores the mode as an int in the entry's argument and this casts it back.
    // An argument that was not set would read as 0.
    edits_->paste(static_cast<PasteFormatMode>(argument().toInt()));
  });
  add("number_topics_as", QStringLiteral("标题编号"), writable,
      [this, argument] { edits_->applyNumbering(static_cast<NumberingStyle>(argument().toInt())); });
  add("topic_text_color", QStringLiteral("设置文字/主题颜色..."), onTopic,
      [this, argument] { showTopicTextColor(argument().toPoint(), commandTarget()); });
  // targets() is worked out before the dialog opens and passed by value, so the tags go to the
  // topics chosen at the click even if the selection changes meanwhile.
  add("add_tags_to_selection", QStringLiteral("为选中主题添加标签..."), onTopic,
      [this, targets] { scope_.spawn(addTagsToTopics(targets())); });
  add("clear_selection_tags", QStringLiteral("清除选中主题的所有标签"), onTopic,
      [targets, tagEdit, clearAll] { tagEdit(targets(), clearAll, QStringLiteral("已清除选中主题的所有标签")); });
  // Works on the menu's topic alone, even when it belongs to a larger selection;
  // clear_selection_tags is the one that uses targets().
  add("clear_topic_tags", QStringLiteral("清空此主题所有标签"), onTopic, [this, tagEdit, clearAll] {
    tagEdit({commandTarget()}, clearAll, QStringLiteral("已清空此主题的所有标签"));
  });
  add("remove_tag", QStringLiteral("删除标签"), onTopic, [this, argument, tagEdit] {
    const QString x = commandTarget();
    const QString t = argument().toString();
    // Looked up before the edit, because the wording depends on how many tags the topic has while
    // the tag is still there.
    const RavelNode* node = document().findNode(x);
    // A topic's only tag is named as taken from the topic.
    const QString done = node && node->tags.size() == 1 ? QStringLiteral("已从主题中删除「%1」标签").arg(t)
                                                         : QStringLiteral("已删除「%1」标签").arg(t);
    // removeOne() takes out the first match and returns false when the tag is absent, in which
    // case nothing is changed and no toast is given.
    tagEdit({x}, [t](QStringList& list) { return list.removeOne(t); }, done);
  });
  add("edit_text_note", QStringLiteral("备注..."), onTopic, [this] { panels().editTextNote(commandTarget()); });
  add("remove_image", QStringLiteral("删除图片"), onTopic, [this] { panels().removeImage(commandTarget()); });
  add("remove_topic_card", QStringLiteral("删除标注"), onTopic,
      [this, argument] { cards_->removeAnnotation(commandTarget(), argument().toString()); });
  // Takes the selection as it stands and not the menu's topic, so a writable page is enough and no
  // target is required.
  add("clear_selection_cards", QStringLiteral("清除选中主题的所有澜岳数联内容"), writable, [this] {
    cards_->clearAnnotations(selection_.ids(), QStringLiteral("已清除选中主题的所有澜岳数联内容"));
  });
  add("add_topic_here", QStringLiteral("新建自由主题"), writable, [this, argument] { edits_->addFloatingTopic(argument().toPointF()); });
  add("paste_here", QStringLiteral("粘贴主题在此处"), writable, [this, argument] { edits_->pasteAt(argument().toPointF()); });
}

// Builds one menu entry from a registered command. An empty label falls back to the command's own,
// and `also` can disable the entry but can't enable one whose command is disabled. The argument
// goes both to the enabled check and to the run, so several entries can share one command and
// differ by argument alone. The enabled state is taken when the menu is built.
kit::ContextMenuItem RavelMindMapEditor::menuCommand(const QString& id, const QString& subject, const QString& label,
                                                     bool also, const QVariant& argument) {
  QPointer<RavelMindMapEditor> self(this);
  const QString keyText = commands_->shortcutText(id);
  MenuEntry m = MenuEntry::entry(label.isEmpty() ? commands_->label(id) : label,
                                 onMenuPage(self, [id, subject, argument](RavelMindMapEditor& p) {
                                   p.runCommandOn(id, subject, argument);
                                 }),
                                 also && commandEnabledOn(id, subject, argument),
                                 keyText.isEmpty() ? std::nullopt : std::optional(keyText));
  m.command = id;
  return m;
}

// --- node menu parts --------------------------------------------------------------------------

QList<kit::ContextMenuItem> RavelMindMapEditor::nodeMenuModeEntries(const QString& x) {
  QList<kit::ContextMenuItem> items;
  items << menuCommand(QStringLiteral("toggle_multi_select"), x,
                       selection_.multiSelectMode() ? QStringLiteral("退出多选模式") : QStringLiteral("多选主题"));
  // A leaf gets no folding entry at all, rather than a disabled one.
  const RavelNode* node = document().findNode(x);
  if (node && !node->children.empty())
    items << menuCommand(QStringLiteral("toggle_branch"), x,
                         node->isExpanded ? QStringLiteral("折叠子分支") : QStringLiteral("展开子分支"));
  return items;
}

// The screen position travels as the entry's argument, so the command can open the colour
// drop-down where the menu was asked for.
kit::ContextMenuItem RavelMindMapEditor::nodeMenuColorEntry(const QString& x, QPoint global) {
  return menuCommand(QStringLiteral("topic_text_color"), x, {}, true, global);
}

kit::ContextMenuItem RavelMindMapEditor::nodeMenuParagraphEntry(const QString& x, bool many, int n) {
  return menuCommand(QStringLiteral("paragraph_layout"), x, many ? QStringLiteral("段落布局 (%1)...").arg(n) : QString());
}

// For several topics the menu offers adding and, if one of them has tags, clearing. `targets`
// decides just whether the clearing entry appears; the command works out its own targets when it
// runs. For a single topic the entries depend on how many tags it has.
QList<kit::ContextMenuItem> RavelMindMapEditor::nodeMenuTagEntries(const QString& x, bool many, const QStringList& targets) {
  QList<kit::ContextMenuItem> items;
  if (many) {
    items << menuCommand(QStringLiteral("add_tags_to_selection"), x);
    const bool anyTags = std::any_of(targets.begin(), targets.end(), [this](const QString& id) {
      const RavelNode* n = document().findNode(id);
      return n && !n->tags.isEmpty();
    });
    if (anyTags) items << redMenuEntry(menuCommand(QStringLiteral("clear_selection_tags"), x));
    return items;
  }
  const RavelNode* node = document().findNode(x);
  const QStringList tags = node ? node->tags : QStringList();
  // This command is registered with the ribbon's commands, in buildRibbonCommands(); the label
  // here replaces the registered one.
  items << menuCommand(QStringLiteral("edit_tags"), x, tags.isEmpty() ? QStringLiteral("添加标签...") : QStringLiteral("管理标签..."));
  const QString removeTag = QStringLiteral("remove_tag");
  // One tag gets a direct entry. Two or more go into a submenu: three tags give a parent reading
  // 删除标签 (3) with three removal entries, a divider and the entry that clears them all. Without
  // tags there is no removal entry.
  if (tags.size() == 1) {
    const QString t = tags.front();
    items << redMenuEntry(menuCommand(removeTag, x, QStringLiteral("删除标签「%1」").arg(t), true, t));
  } else if (tags.size() >= 2) {
    QList<kit::ContextMenuItem> sub;
    // The tag itself is the argument. The label is for reading and is not parsed back.
    for (const QString& t : tags) sub << redMenuEntry(menuCommand(removeTag, x, QStringLiteral("删除「%1」").arg(t), true, t));
    sub << kit::ContextMenuItem::divider();
    sub << redMenuEntry(menuCommand(QStringLiteral("clear_topic_tags"), x));
    items << redMenuEntry(MenuEntry::parent(QStringLiteral("删除标签 (%1)").arg(tags.size()), sub));
  }
  return items;
}

// `n` and `targets` are both counts for the labels: the question and rewrite entries show `n`, the
// mnemonic entry shows `targets`. The commands receive neither.
QList<kit::ContextMenuItem> RavelMindMapEditor::nodeMenuAiEntries(const QString& x, bool many, int n, int targets) {
  // The menu of the root alone offers no rewrite (the ribbon's button says why instead).
  const bool rewritable = many || x != document().rootNode.id;
  return {menuCommand(QStringLiteral("ask_ai"), x, many ? QStringLiteral("问一问AI (%1)...").arg(n) : QStringLiteral("问一问AI...")),
          menuCommand(QStringLiteral("ai_mnemonic"), x,
                      many ? QStringLiteral("AI 助记口诀 (%1 个节点)...").arg(targets) : QStringLiteral("AI 助记口诀...")),
          menuCommand(QStringLiteral("ai_rewrite"), x,
                      many ? QStringLiteral("AI 专项改写选中主题 (%1)").arg(n) : QStringLiteral("AI 专项改写"), rewritable)};
}

// A coroutine that waits for the tag dialog and then edits. The ids are taken by value because
// they must outlive the caller's list while the dialog is open.
base::Task<> RavelMindMapEditor::addTagsToTopics(QStringList targets) {
  QPointer<RavelMindMapEditor> self(this);
  const std::optional<QStringList> added = co_await showMindMapTagEditDialog(this, {}, collectAllHistoryTags(document()));
  // The page may be destroyed or left during the wait, so `self` is tested before any member is
  // touched. No value from the dialog ends here without an edit.
  if (!self || self->hasLeft() || !added) co_return;
  // Confirming an empty list keeps the earlier remembered tags.
  if (!added->isEmpty()) lastAddedTags_ = *added;
  const QStringList tags = *added;
  edits_->applyEdit([&](MindMapDocument& doc, EditSelection&) {
    bool changed = false;
    for (const QString& id : targets) {
      RavelNode* node = doc.findNode(id);
      if (!node) continue;
      // New tags go to the end in the order chosen, and those already present are skipped: a topic
      // with a, b given b, c ends with a, b, c.
      for (const QString& t : tags) {
        if (node->tags.contains(t)) continue;
        node->tags << t;
        changed = true;
      }
    }
    // The notice is given also when every topic had the tags already.
    return changed ? EditOutcome::changedWith(QStringLiteral("已为选中主题添加标签"))
                   : EditOutcome::message(QStringLiteral("已为选中主题添加标签"));
  });
}

// Opens the colour drop-down for one topic. The chosen colour is written into the topic's text by
// recoloredTopicText(); its colour index is read for the preselected colour and not changed.
void RavelMindMapEditor::showTopicTextColor(QPoint global, const QString& nodeId) {
  const RavelNode* node = document().findNode(nodeId);
  if (readOnly_ || !node) return;
  kit::ColorDropdownRequest r;
  if (node->colorIndex != 0) {
    const auto& rows = MindMapPreferencesService::colorOptions();
    // Brings any index into 0 to 9, negative ones too, since % keeps the sign in C++: 13 gives 3,
    // and -3 gives -3 + 10 = 7. Index 0 itself doesn't get here; it shows the theme colour.
    const int k = ((node->colorIndex % 10) + 10) % 10;
    r.current = static_cast<Argb>(rows[static_cast<size_t>(k)].color);
  } else {
    r.current = params_.themeColor.rgba();
  }
  QPointer<RavelMindMapEditor> self(this);
  // Runs when a colour is picked, possibly much later, so the page and the topic are both looked
  // up again. The colour may be absent, and that is passed on as it is.
  r.onColor = [self, nodeId](std::optional<Argb> color) {
    if (!self || self->hasLeft()) return;
    self->edits_->applyEdit([&](MindMapDocument& doc, EditSelection&) {
      RavelNode* n = doc.findNode(nodeId);
      if (!n) return EditOutcome::none();
      const QString text = recoloredTopicText(n->text, color);
      // Picking the colour the text already has reports no change.
      if (text == n->text) return EditOutcome::none();
      n->text = text;
      return EditOutcome::changedWith();
    });
  };
  r.prefs = services_.prefs;
  kit::showColorDropdown(global, this, std::move(r));
}

// --- ribbon and toolbar menus -------------------------------------------------------------------

void RavelMindMapEditor::showDeleteDropdownMenu(QPoint global) {
  if (readOnly_ || !canvas_) return;
  const QString x = selection_.primaryId();
  // The root has no delete menu: with the root or nothing as primary topic, no menu opens.
  if (x.isEmpty() || x == document().rootNode.id) return;
  const QStringList selected = selection_.ids();
  // The bulk wording appears from two selected topics on, and the primary one must be among them:
  // four selected give 批量删除选中的主题 (4).
  const bool many = selected.size() >= 2 && selected.contains(x);
  QList<kit::ContextMenuItem> items;
  items << redMenuEntry(menuCommand(QStringLiteral("delete"), x,
                                    many ? QStringLiteral("批量删除选中的主题 (%1)").arg(selected.size())
                                         : QStringLiteral("删除主题分支")));
  items << menuCommand(QStringLiteral("delete_parent"), x, QStringLiteral("删除父主题 (提升下级)"));
  menu_ = kit::showContextMenu(this, items, global);
}

QList<kit::ContextMenuItem> RavelMindMapEditor::pasteModeEntries(const QString& x) {
  const std::pair<const char*, PasteFormatMode> modes[] = {
      {"保留原格式", PasteFormatMode::keepOriginal},
      {"匹配当前格式", PasteFormatMode::matchCurrent},
      {"保留纯文本", PasteFormatMode::plainTextOnly},
  };
  const QString keyText = commands_->shortcutText(QStringLiteral("paste"));
  QList<kit::ContextMenuItem> items;
  for (const auto& [label, mode] : modes) {
    kit::ContextMenuItem m =
        menuCommand(QStringLiteral("paste_with_format"), x, QString::fromUtf8(label), true, static_cast<int>(mode));
    // The plain paste's key pastes as the original.
    m.shortcut = mode == PasteFormatMode::keepOriginal && !keyText.isEmpty() ? std::optional(keyText) : std::nullopt;
    items << m;
  }
  return items;
}

void RavelMindMapEditor::showPasteDropdownMenu(QPoint global) {
  if (readOnly_ || !canvas_) return;
  // The ribbon's menu has no topic of its own, so the subject is empty.
  menu_ = kit::showContextMenu(this, pasteModeEntries(QString()), global);
}

QList<kit::ContextMenuItem> RavelMindMapEditor::numberingEntries(const std::vector<NumberingStyle>& styles,
                                                                 const std::function<QString(NumberingStyle)>& label) {
  QList<kit::ContextMenuItem> items;
  for (NumberingStyle style : styles) {
    // Clearing is set apart from the numbering styles by a divider, placed wherever `clear` stands
    // in the list.
    if (style == NumberingStyle::clear) items << kit::ContextMenuItem::divider();
    items << menuCommand(QStringLiteral("number_topics_as"), QString(), label(style), true, static_cast<int>(style));
  }
  return items;
}

void RavelMindMapEditor::showMoreNumberingMenu(QWidget* anchor) {
  if (readOnly_ || !canvas_) return;
  const std::pair<const char*, NumberingStyle> styles[] = {
      {"（一）（二）（三）", NumberingStyle::chineseParen},
      {"A. B. C.", NumberingStyle::alphaDot},
      {"① ② ③", NumberingStyle::circle},
      {"清除编号", NumberingStyle::clear},
  };
  std::vector<NumberingStyle> list;
  for (const auto& entry : styles) list.push_back(entry.second);
  // The label function may refer to the local table because numberingEntries() calls it while
  // building the entries and keeps the resulting text, not the function.
  const QList<kit::ContextMenuItem> items = numberingEntries(list, [&styles](NumberingStyle s) {
    for (const auto& [label, style] : styles)
      if (style == s) return QString::fromUtf8(label);
    // An empty label would make menuCommand() fall back to the command's own.
    return QString();
  });
  // Opens 4 pixels below the middle of the anchor's lower edge. Without a visible anchor there is
  // no position to map, so the menu opens at the screen's top left.
  const QPoint at = anchor && anchor->isVisible() ? anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height() + 4))
                                                  : QPoint(0, 4);
  menu_ = kit::showContextMenu(this, items, at);
}

}  // namespace hz::mindmap
