// The pop-up menus beside the node and canvas menus. Every entry runs a command of the page's
// scope, or one edit through the edit commands' one entry.
#include "engine/command_registry.h"
#include "kit/ui/app_toast.h"
#include "mindmap/edit/edit_clipboard.h"
#include "mindmap/edit/edit_numbering.h"
#include "mindmap/edit/edit_tags.h"
#include "mindmap/edit/edit_text_color.h"
#include "mindmap/page_modules/map_panels_module.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_page_context.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/panels_ui/mind_map_tags_dialog.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "kit/ui/color_dropdown.h"
#include "kit/ui/context_menu.h"
#include "seams/core/not_available.h"

#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/canvas/node_text_editor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace hz::mindmap {

namespace {

kit::ContextMenuItem redMenuEntry(kit::ContextMenuItem m) {
  m.isDestructive = true;
  return m;
}

// The text menu's own commands: they act on the text under it. They bring no keys: an entry
// names the text field's own key (cut, copy, paste and select-all belong to the field and
// cannot be rebound; a binding of the same key would fire besides it), or the key of the
// command that does the same to the text being typed, as bound now.
struct TextCommand {
  const char* id;
  const char* label;
  TextMenuAction action;
  bool fieldKey = false;
  const char* topicKey = nullptr;  // the command whose key the menu over a typed topic names
  const char* cardKey = nullptr;   // the same over a typed card
};
constexpr TextCommand kTextCommands[] = {
    {"text_cut", "剪切", TextMenuAction::cut, true},
    {"text_copy", "复制", TextMenuAction::copy, true},
    {"text_paste", "粘贴", TextMenuAction::paste, true},
    // The field has no key of its own for it, and no command pastes plain text while typing.
    {"text_paste_plain", "保留纯文本粘贴", TextMenuAction::pastePlain},
    {"text_select_all", "全选", TextMenuAction::selectAll, true},
    {"text_delete_selection", "删除选中文字", TextMenuAction::deleteSelection},
    {"text_bold", "加粗", TextMenuAction::bold, false, "format_bold", "qelt_text_bold"},
    {"text_italic", "斜体", TextMenuAction::italic, false, "format_italic", "qelt_text_italic"},
    {"text_underline", "下划线", TextMenuAction::underline, false, "format_underline", "qelt_text_underline"},
    {"text_strikethrough", "删除线", TextMenuAction::strikethrough},
    {"text_superscript", "上标", TextMenuAction::superscript},
    {"text_subscript", "下标", TextMenuAction::subscript},
    {"text_clear_formatting", "清除选中所有格式", TextMenuAction::clearFormatting},
    {"text_highlight", "荧光笔", TextMenuAction::highlight},
    {"text_clear_highlight", "清除荧光笔底色", TextMenuAction::clearHighlight},
    {"text_color", "文字颜色", TextMenuAction::textColor},
    {"text_clear_color", "恢复默认字色", TextMenuAction::clearTextColor},
};

const TextCommand* textCommandOf(const QString& id) {
  for (const TextCommand& t : kTextCommands)
    if (id == QLatin1String(t.id)) return &t;
  return nullptr;
}

// The page's command a text-menu entry runs, and what it names beside it (a colour). The
// study cards, the AI and the flashcards are the page's commands of the same work as their
// keys and buttons.
std::pair<QString, QVariant> textMenuCommandId(const TextMenuCommand& c) {
  switch (c.action) {
    case TextMenuAction::annotation:
      return {QStringLiteral("qelt_add_") + c.annotationKind + (c.asTable ? QStringLiteral("_table") : QString()), {}};
    case TextMenuAction::aiExplain: return {QStringLiteral("ask_ai"), {}};
    case TextMenuAction::flashcards: return {QStringLiteral("ai_flashcards"), {}};
    default: break;
  }
  for (const TextCommand& t : kTextCommands) {
    if (t.action != c.action) continue;
    const bool coloured = c.action == TextMenuAction::highlight || c.action == TextMenuAction::textColor;
    return {QString::fromLatin1(t.id), coloured ? QVariant::fromValue<uint>(c.color) : QVariant()};
  }
  return {};
}

}  // namespace

MapMenus::MapMenus(Context context)
    : page_(context.page), cards_(context.cards), panels_(context.panels), context_(std::move(context)) {
  // The text menu of the card being typed: its formats are steps of the card's own history.
  connect(page_.canvas, &MindMapCanvas::annotationTextMenuRequested, this, &MapMenus::showCardTextMenu);
}

void MapMenus::showCardTextMenu(QPoint global) {
  AnnotationTextEditor* field = page_.readOnly() ? nullptr : cards_.typedCard();
  if (!field) return;
  const QString id = cards_.editingAnnotationId();
  NodeTextMenuRequest request;
  request.controller = &field->controller();
  request.focus = field;
  QPointer<MapMenus> self(this);
  request.afterEdit = [self, id] {
    if (self && !id.isEmpty() && self->cards_.editingAnnotationId() == id && self->cards_.typedCard())
      self->cards_.takeCardFormat();
  };
  showTextMenu(global, request, id, TypedText::card);
}

kit::ContextMenu* MapMenus::openMenu() const { return page_.commandsModule.openMenu(); }

// --- commands ---------------------------------------------------------------------------------

void MapMenus::addCommands(engine::CommandScope&) {
  auto open = [this] { return page_.open(); };
  auto writable = [this] { return page_.writable(); };
  auto onTopic = [this, writable] { return writable() && !page_.commandsModule.target().isEmpty(); };
  auto add = [this](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    page_.add(QString::fromLatin1(id), label, std::move(enabled), std::move(run));
  };
  add("toggle_multi_select", QStringLiteral("多选主题"), onTopic, [this] {
    const QString x = page_.commandsModule.target();
    const bool on = !page_.selection.multiSelectMode();
    page_.selection.setMultiSelectMode(on);
    if (!on) return;
    QStringList ids = page_.selection.ids();
    if (!ids.contains(x)) ids << x;
    page_.selection.set(ids, x);
  });
  // Folding from the menu is a change of the document: one undo step.
  add("toggle_branch", QStringLiteral("折叠子分支"),
      [this, onTopic] {
        const RavelNode* node = onTopic() ? page_.document().findNode(page_.commandsModule.target()) : nullptr;
        return node && !node->children.empty();
      },
      [this] {
        const QString x = page_.commandsModule.target();
        page_.applyEdit([x](MindMapDocument& doc, editing::SelectionOwner&) {
          RavelNode* node = doc.findNode(x);
          if (!node || node->children.empty()) return EditOutcome::none();
          node->isExpanded = !node->isExpanded;
          return EditOutcome::changedWith();
        });
      });
  add("paragraph_layout", QStringLiteral("段落布局..."), onTopic, [this] { panels_.editParagraph(page_.commandsModule.target()); });
  add("reset_zoom_100", QStringLiteral("重置缩放 (100%)"), open, [this] {
    // The scale alone: the view is not centred again.
    scene::ViewTransform t = page_.canvas->viewTransform();
    t.s = 1;
    page_.canvas->setViewTransform(t);
  });
  // The AI tools come with their own feature; until then the entries say so and change nothing.
  auto later = [this](const QString& what) {
    return [this, what] { page_.say(seams::notAvailableYet(what)); };
  };
  add("ask_ai", QStringLiteral("问一问AI..."), onTopic, later(QStringLiteral("问一问AI")));
  add("ai_mnemonic", QStringLiteral("AI 助记口诀..."), onTopic, later(QStringLiteral("AI 助记口诀")));
  add("ai_rewrite", QStringLiteral("AI 专项改写"), writable, later(QStringLiteral("AI 专项改写")));

  // The topic menu's and the canvas menu's own entries. The topic is the menu's; a tag, a
  // point, a card, a paste or numbering style is the entry's argument.
  auto argument = [this] { return page_.commandsModule.argument(); };
  // The menu's targets: the selection the topic belongs to, else the topic alone.
  auto targets = [this] {
    const QString x = page_.commandsModule.target();
    const QStringList selected = page_.selection.ids();
    QStringList out;
    for (const QString& id : selected.size() >= 2 && selected.contains(x) ? selected : QStringList{x})
      if (page_.document().findNode(id)) out << id;
    return out;
  };
  // One edit of the tags of some topics, with its toast.
  auto tagEdit = [this](const QStringList& ids, const std::function<bool(QStringList&)>& change, const QString& done) {
    page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
      bool changed = false;
      for (const QString& id : ids)
        if (RavelNode* n = doc.findNode(id)) changed = change(n->tags) || changed;
      return changed ? EditOutcome::changedWith(done) : EditOutcome::none();
    });
  };
  auto clearAll = [](QStringList& tags) {
    const bool had = !tags.isEmpty();
    tags.clear();
    return had;
  };
  add("topic_text_color", QStringLiteral("设置文字/主题颜色..."), onTopic,
      [this, argument] { showTopicTextColor(argument().toPoint(), page_.commandsModule.target()); });
  add("add_tags_to_selection", QStringLiteral("为选中主题添加标签..."), onTopic,
      [this, targets] { page_.scope().spawn(addTagsToTopics(targets())); });
  add("clear_selection_tags", QStringLiteral("清除选中主题的所有标签"), onTopic,
      [targets, tagEdit, clearAll] { tagEdit(targets(), clearAll, QStringLiteral("已清除选中主题的所有标签")); });
  add("clear_topic_tags", QStringLiteral("清空此主题所有标签"), onTopic, [this, tagEdit, clearAll] {
    tagEdit({page_.commandsModule.target()}, clearAll, QStringLiteral("已清空此主题的所有标签"));
  });
  add("remove_tag", QStringLiteral("删除标签"), onTopic, [this, argument, tagEdit] {
    const QString x = page_.commandsModule.target();
    const QString t = argument().toString();
    const RavelNode* node = page_.document().findNode(x);
    // A topic's only tag is named as taken from the topic.
    const QString done = node && node->tags.size() == 1 ? QStringLiteral("已从主题中删除「%1」标签").arg(t)
                                                         : QStringLiteral("已删除「%1」标签").arg(t);
    tagEdit({x}, [t](QStringList& list) { return list.removeOne(t); }, done);
  });
  add("edit_text_note", QStringLiteral("备注..."), onTopic, [this] { panels_.editTextNote(page_.commandsModule.target()); });
  add("remove_image", QStringLiteral("删除图片"), onTopic, [this] { panels_.removeImage(page_.commandsModule.target()); });
  add("remove_topic_card", QStringLiteral("删除标注"), onTopic,
      [this, argument] { cards_.removeAnnotation(page_.commandsModule.target(), argument().toString()); });
  add("clear_selection_cards", QStringLiteral("清除选中主题的所有澜岳数联内容"), writable, [this] {
    cards_.clearAnnotations(page_.selection.ids(), QStringLiteral("已清除选中主题的所有澜岳数联内容"));
  });

  // The text menu's own entries: they act on the text under it, with the selection it had
  // when the menu opened; a colour is the entry's argument.
  for (const TextCommand& t : kTextCommands) {
    const TextMenuAction action = t.action;
    add(t.id, QString::fromUtf8(t.label), [this] { return page_.writable() && textUnderMenu(); }, [this, action] {
      TextMenuCommand c;
      c.action = action;
      c.color = static_cast<QRgb>(page_.commandsModule.argument().toUInt());
      runTextCommand(c);
    });
  }
}

// --- the text menu ------------------------------------------------------------------------------

bool MapMenus::textUnderMenu() const {
  return text_ && text_->controller && (buildingTextMenu_ || text_->menu);
}

void MapMenus::showTopicTextMenu(QPoint global, const QString& nodeId) {
  if (page_.readOnly() || !page_.canvas || page_.selection.editingId() != nodeId) return;
  NodeTextMenuRequest request;
  request.controller = &page_.canvas->textController();
  request.focus = page_.canvas->editor();
  const MapPageContext* page = &page_;
  request.afterEdit = [page, nodeId] {
    if (!page->canvas || page->selection.editingId() != nodeId) return;
    if (NodeTextEditor* editor = page->canvas->editor()) editor->reloadFromController();
    page->editing.storeTyping();
    page->canvas->documentChanged();
    page->editing.commit();
  };
  showTextMenu(global, request, nodeId);
}

void MapMenus::showTextMenu(QPoint global, const NodeTextMenuRequest& request, const QString& subject,
                            TypedText typed) {
  if (!request.controller || subject.isEmpty()) return;
  MenuText t;
  t.typed = typed;
  t.controller = request.controller;
  t.subject = subject;
  t.capture = captureTextMenuSelection(request.controller->text(), request.controller->selection());
  // The selection's range is the one the entries act on, a caret too.
  page_.selection.setTextRange(subject, t.capture.start, t.capture.end);
  t.focus = request.focus;
  t.afterEdit = request.afterEdit;
  text_ = std::move(t);
  // Cards are made from the whole map, whatever text is selected.
  const std::vector<TextMenuEntry> entries = buildNodeTextMenu(text_->capture, context_.canMakeFlashcards);
  buildingTextMenu_ = true;
  const QList<kit::ContextMenuItem> items = textMenuItems(entries);
  buildingTextMenu_ = false;
  kit::ContextMenu* menu = kit::showContextMenu(&page_.page(), items, global);
  text_->menu = menu;
  page_.commandsModule.menuSlot() = menu;
}

QList<kit::ContextMenuItem> MapMenus::textMenuItems(const std::vector<TextMenuEntry>& entries) {
  QList<kit::ContextMenuItem> items;
  for (const TextMenuEntry& e : entries) {
    if (e.divider) {
      items << kit::ContextMenuItem::divider();
      continue;
    }
    if (!e.children.empty()) {
      items << kit::ContextMenuItem::parent(e.label, textMenuItems(e.children));
      continue;
    }
    const auto [id, argument] = textMenuCommandId(e.command);
    kit::ContextMenuItem m = page_.commandsModule.entry(id, QString(), e.label, e.enabled, argument);
    // A key of the text command itself (the user's own) comes first; the page's commands name
    // theirs, or none.
    if (const TextCommand* t = m.shortcut ? nullptr : textCommandOf(id)) {
      QString key;
      if (t->fieldKey) key = e.shortcut;
      else if (text_->typed == TypedText::topic && t->topicKey)
        key = page_.commandsModule.scope().shortcutText(QString::fromLatin1(t->topicKey));
      else if (text_->typed == TypedText::card && t->cardKey && cards_.typingCommands())
        key = cards_.typingCommands()->shortcutText(QString::fromLatin1(t->cardKey));
      m.shortcut = key.isEmpty() ? std::nullopt : std::optional(key);
    }
    dressTextMenuItem(m, e);
    items << m;
  }
  return items;
}

void MapMenus::runTextCommand(const TextMenuCommand& command) {
  if (!textUnderMenu()) return;
  const MenuText t = *text_;
  // The one field controller may hold another topic's text by now: a range of another
  // topic or card, or none, is not the menu's to act on.
  const std::optional<editing::SelectionOwner::TextRange> range = page_.selection.textRangeIn(t.subject);
  if (!range) return;
  const TextMenuCapture capture = captureTextMenuSelection(t.controller->text(), {range->start, range->end});
  std::optional<QString> clipboard;
  if (command.action == TextMenuAction::paste || command.action == TextMenuAction::pastePlain)
    clipboard = QGuiApplication::clipboard()->text();
  const TextMenuEffect fx = runTextMenuCommand(*t.controller, capture, command, clipboard);
  if (fx.clipboardText) QGuiApplication::clipboard()->setText(*fx.clipboardText);
  if (fx.toast) kit::AppToast::show(&page_.page(), *fx.toast);
  if (fx.textChanged && t.afterEdit) t.afterEdit();
  if ((fx.textChanged || fx.refocus) && t.focus) t.focus->setFocus();
}

// --- node menu parts --------------------------------------------------------------------------

QList<kit::ContextMenuItem> MapMenus::modeEntries(const QString& x) {
  QList<kit::ContextMenuItem> items;
  items << page_.commandsModule.entry(QStringLiteral("toggle_multi_select"), x,
                       page_.selection.multiSelectMode() ? QStringLiteral("退出多选模式") : QStringLiteral("多选主题"));
  const RavelNode* node = page_.document().findNode(x);
  if (node && !node->children.empty())
    items << page_.commandsModule.entry(QStringLiteral("toggle_branch"), x,
                         node->isExpanded ? QStringLiteral("折叠子分支") : QStringLiteral("展开子分支"));
  return items;
}

kit::ContextMenuItem MapMenus::colorEntry(const QString& x, QPoint global) {
  return page_.commandsModule.entry(QStringLiteral("topic_text_color"), x, {}, true, global);
}

kit::ContextMenuItem MapMenus::paragraphEntry(const QString& x, bool many, int n) {
  return page_.commandsModule.entry(QStringLiteral("paragraph_layout"), x, many ? QStringLiteral("段落布局 (%1)...").arg(n) : QString());
}

QList<kit::ContextMenuItem> MapMenus::tagEntries(const QString& x, bool many, const QStringList& targets) {
  QList<kit::ContextMenuItem> items;
  if (many) {
    items << page_.commandsModule.entry(QStringLiteral("add_tags_to_selection"), x);
    const bool anyTags = std::any_of(targets.begin(), targets.end(), [this](const QString& id) {
      const RavelNode* n = page_.document().findNode(id);
      return n && !n->tags.isEmpty();
    });
    if (anyTags) items << redMenuEntry(page_.commandsModule.entry(QStringLiteral("clear_selection_tags"), x));
    return items;
  }
  const RavelNode* node = page_.document().findNode(x);
  const QStringList tags = node ? node->tags : QStringList();
  items << page_.commandsModule.entry(QStringLiteral("edit_tags"), x, tags.isEmpty() ? QStringLiteral("添加标签...") : QStringLiteral("管理标签..."));
  const QString removeTag = QStringLiteral("remove_tag");
  if (tags.size() == 1) {
    const QString t = tags.front();
    items << redMenuEntry(page_.commandsModule.entry(removeTag, x, QStringLiteral("删除标签「%1」").arg(t), true, t));
  } else if (tags.size() >= 2) {
    QList<kit::ContextMenuItem> sub;
    for (const QString& t : tags) sub << redMenuEntry(page_.commandsModule.entry(removeTag, x, QStringLiteral("删除「%1」").arg(t), true, t));
    sub << kit::ContextMenuItem::divider();
    sub << redMenuEntry(page_.commandsModule.entry(QStringLiteral("clear_topic_tags"), x));
    items << redMenuEntry(kit::ContextMenuItem::parent(QStringLiteral("删除标签 (%1)").arg(tags.size()), sub));
  }
  return items;
}

QList<kit::ContextMenuItem> MapMenus::aiEntries(const QString& x, bool many, int n, int targets) {
  // The menu of the root alone offers no rewrite (the ribbon's button says why instead).
  const bool rewritable = many || x != page_.document().rootNode.id;
  return {page_.commandsModule.entry(QStringLiteral("ask_ai"), x, many ? QStringLiteral("问一问AI (%1)...").arg(n) : QStringLiteral("问一问AI...")),
          page_.commandsModule.entry(QStringLiteral("ai_mnemonic"), x,
                      many ? QStringLiteral("AI 助记口诀 (%1 个节点)...").arg(targets) : QStringLiteral("AI 助记口诀...")),
          page_.commandsModule.entry(QStringLiteral("ai_rewrite"), x,
                      many ? QStringLiteral("AI 专项改写选中主题 (%1)").arg(n) : QStringLiteral("AI 专项改写"), rewritable)};
}

base::Task<> MapMenus::addTagsToTopics(QStringList targets) {
  // The menus go with the page: nothing of them is touched once it has gone.
  QPointer<QWidget> self(&page_.page());
  const std::optional<QStringList> added =
      co_await showMindMapTagEditDialog(&page_.page(), {}, collectAllHistoryTags(page_.document()));
  if (!self || !added || page_.left()) co_return;
  if (!added->isEmpty()) panels_.setLastAddedTags(*added);
  const QStringList tags = *added;
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    bool changed = false;
    for (const QString& id : targets) {
      RavelNode* node = doc.findNode(id);
      if (!node) continue;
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

void MapMenus::showTopicTextColor(QPoint global, const QString& nodeId) {
  const RavelNode* node = page_.document().findNode(nodeId);
  if (page_.readOnly() || !node) return;
  kit::ColorDropdownRequest r;
  if (node->colorIndex != 0) {
    const auto& rows = MindMapPreferencesService::colorOptions();
    const int k = ((node->colorIndex % 10) + 10) % 10;
    r.current = static_cast<Argb>(rows[static_cast<size_t>(k)].color);
  } else {
    r.current = page_.pageTheme.rgba();
  }
  QPointer<QWidget> self(&page_.page());
  r.onColor = [this, self, nodeId](std::optional<Argb> color) {
    if (!self || page_.left()) return;
    page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
      RavelNode* n = doc.findNode(nodeId);
      if (!n) return EditOutcome::none();
      const QString text = recoloredTopicText(n->text, color);
      if (text == n->text) return EditOutcome::none();
      n->text = text;
      return EditOutcome::changedWith();
    });
  };
  r.prefs = context_.prefs;
  kit::showColorDropdown(global, &page_.page(), std::move(r));
}

// --- ribbon and toolbar menus -------------------------------------------------------------------

void MapMenus::showDeleteDropdown(QPoint global) {
  if (page_.readOnly() || !page_.canvas) return;
  const QString x = page_.selection.primaryId();
  if (x.isEmpty() || x == page_.document().rootNode.id) return;
  const QStringList selected = page_.selection.ids();
  const bool many = selected.size() >= 2 && selected.contains(x);
  QList<kit::ContextMenuItem> items;
  items << redMenuEntry(page_.commandsModule.entry(QStringLiteral("delete"), x,
                                    many ? QStringLiteral("批量删除选中的主题 (%1)").arg(selected.size())
                                         : QStringLiteral("删除主题分支")));
  items << page_.commandsModule.entry(QStringLiteral("delete_parent"), x, QStringLiteral("删除父主题 (提升下级)"));
  page_.commandsModule.menuSlot() = kit::showContextMenu(&page_.page(), items, global);
}

QList<kit::ContextMenuItem> MapMenus::pasteModeEntries(const QString& x) {
  const std::pair<const char*, PasteFormatMode> modes[] = {
      {"保留原格式", PasteFormatMode::keepOriginal},
      {"匹配当前格式", PasteFormatMode::matchCurrent},
      {"保留纯文本", PasteFormatMode::plainTextOnly},
  };
  const QString keyText = page_.commandsModule.scope().shortcutText(QStringLiteral("paste"));
  QList<kit::ContextMenuItem> items;
  for (const auto& [label, mode] : modes) {
    kit::ContextMenuItem m =
        page_.commandsModule.entry(QStringLiteral("paste_with_format"), x, QString::fromUtf8(label), true, static_cast<int>(mode));
    // The plain paste's key pastes as the original.
    m.shortcut = mode == PasteFormatMode::keepOriginal && !keyText.isEmpty() ? std::optional(keyText) : std::nullopt;
    items << m;
  }
  return items;
}

void MapMenus::showPasteDropdown(QPoint global) {
  if (page_.readOnly() || !page_.canvas) return;
  page_.commandsModule.menuSlot() = kit::showContextMenu(&page_.page(), pasteModeEntries(QString()), global);
}

QList<kit::ContextMenuItem> MapMenus::numberingEntries(const std::vector<NumberingStyle>& styles,
                                                                 const std::function<QString(NumberingStyle)>& label) {
  QList<kit::ContextMenuItem> items;
  for (NumberingStyle style : styles) {
    if (style == NumberingStyle::clear) items << kit::ContextMenuItem::divider();
    items << page_.commandsModule.entry(QStringLiteral("number_topics_as"), QString(), label(style), true, static_cast<int>(style));
  }
  return items;
}

void MapMenus::showMoreNumbering(QWidget* anchor) {
  if (page_.readOnly() || !page_.canvas) return;
  const std::pair<const char*, NumberingStyle> styles[] = {
      {"（一）（二）（三）", NumberingStyle::chineseParen},
      {"A. B. C.", NumberingStyle::alphaDot},
      {"① ② ③", NumberingStyle::circle},
      {"清除编号", NumberingStyle::clear},
  };
  std::vector<NumberingStyle> list;
  for (const auto& entry : styles) list.push_back(entry.second);
  const QList<kit::ContextMenuItem> items = numberingEntries(list, [&styles](NumberingStyle s) {
    for (const auto& [label, style] : styles)
      if (style == s) return QString::fromUtf8(label);
    return QString();
  });
  const QPoint at = anchor && anchor->isVisible() ? anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height() + 4))
                                                  : QPoint(0, 4);
  page_.commandsModule.menuSlot() = kit::showContextMenu(&page_.page(), items, at);
}

}  // namespace hz::mindmap
