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

kit::ContextMenuItem redMenuEntry(kit::ContextMenuItem m) {
  m.isDestructive = true;
  return m;
}

// Runs `f` on the page once the menu has closed, when the page is still there.
std::function<void()> onMenuPage(QPointer<RavelMindMapEditor> self, std::function<void(RavelMindMapEditor&)> f) {
  return [self, f = std::move(f)] {
    if (self && !self->hasLeft()) f(*self);
  };
}

}  // namespace

// --- commands ---------------------------------------------------------------------------------

void RavelMindMapEditor::buildMenuCommands() {
  auto open = [this] { return canvas_ && !awaitingPassword_; };
  auto writable = [this] { return canvas_ && !awaitingPassword_ && !readOnly_; };
  auto onTopic = [this, writable] { return writable() && !commandTarget().isEmpty(); };
  auto add = [this](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    addPageCommand(QString::fromLatin1(id), label, std::move(enabled), std::move(run));
  };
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
        const RavelNode* node = onTopic() ? document().findNode(commandTarget()) : nullptr;
        return node && !node->children.empty();
      },
      [this] {
        const QString x = commandTarget();
        applyEdit([x](MindMapDocument& doc, EditSelection&) {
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
}

// --- node menu parts --------------------------------------------------------------------------

QList<kit::ContextMenuItem> RavelMindMapEditor::nodeMenuModeEntries(const QString& x) {
  QPointer<RavelMindMapEditor> self(this);
  auto entry = [this, self, x](const char* name, const QString& label) {
    const QString id = QString::fromLatin1(name);
    return MenuEntry::entry(label, onMenuPage(self, [id, x](RavelMindMapEditor& p) { p.runCommandOn(id, x); }),
                            commandEnabledOn(id, x));
  };
  QList<kit::ContextMenuItem> items;
  items << entry("toggle_multi_select",
                 selection_.multiSelectMode() ? QStringLiteral("退出多选模式") : QStringLiteral("多选主题"));
  const RavelNode* node = document().findNode(x);
  if (node && !node->children.empty())
    items << entry("toggle_branch", node->isExpanded ? QStringLiteral("折叠子分支") : QStringLiteral("展开子分支"));
  return items;
}

kit::ContextMenuItem RavelMindMapEditor::nodeMenuColorEntry(const QString& x, QPoint global) {
  QPointer<RavelMindMapEditor> self(this);
  return MenuEntry::entry(QStringLiteral("设置文字/主题颜色..."),
                          onMenuPage(self, [x, global](RavelMindMapEditor& p) { p.showTopicTextColor(global, x); }));
}

kit::ContextMenuItem RavelMindMapEditor::nodeMenuParagraphEntry(const QString& x, bool many, int n) {
  QPointer<RavelMindMapEditor> self(this);
  const QString id = QStringLiteral("paragraph_layout");
  return MenuEntry::entry(many ? QStringLiteral("段落布局 (%1)...").arg(n) : commands_->label(id),
                          onMenuPage(self, [id, x](RavelMindMapEditor& p) { p.runCommandOn(id, x); }),
                          commandEnabledOn(id, x));
}

QList<kit::ContextMenuItem> RavelMindMapEditor::nodeMenuTagEntries(const QString& x, bool many, const QStringList& targets) {
  QPointer<RavelMindMapEditor> self(this);
  QList<kit::ContextMenuItem> items;
  // One edit of the tags of some topics, with its toast.
  auto tagEdit = [self](QStringList ids, std::function<bool(QStringList&)> change, QString done) {
    return onMenuPage(self, [ids, change, done](RavelMindMapEditor& p) {
      p.applyEdit([&](MindMapDocument& doc, EditSelection&) {
        bool changed = false;
        for (const QString& id : ids)
          if (RavelNode* n = doc.findNode(id)) changed = change(n->tags) || changed;
        return changed ? EditOutcome::changedWith(done) : EditOutcome::none();
      });
    });
  };
  if (many) {
    items << MenuEntry::entry(QStringLiteral("为选中主题添加标签..."),
                              onMenuPage(self, [targets](RavelMindMapEditor& p) { p.scope_.spawn(p.addTagsToTopics(targets)); }));
    const bool anyTags = std::any_of(targets.begin(), targets.end(), [this](const QString& id) {
      const RavelNode* n = document().findNode(id);
      return n && !n->tags.isEmpty();
    });
    if (anyTags) {
      items << redMenuEntry(MenuEntry::entry(QStringLiteral("清除选中主题的所有标签"),
                                             tagEdit(targets, [](QStringList& tags) {
                                               const bool had = !tags.isEmpty();
                                               tags.clear();
                                               return had;
                                             }, QStringLiteral("已清除选中主题的所有标签"))));
    }
    return items;
  }
  const RavelNode* node = document().findNode(x);
  const QStringList tags = node ? node->tags : QStringList();
  items << MenuEntry::entry(tags.isEmpty() ? QStringLiteral("添加标签...") : QStringLiteral("管理标签..."),
                            onMenuPage(self, [x](RavelMindMapEditor& p) { p.editTags(x); }));
  auto removeOne = [](QString t) {
    return [t](QStringList& list) { return list.removeOne(t); };
  };
  if (tags.size() == 1) {
    const QString t = tags.front();
    items << redMenuEntry(MenuEntry::entry(QStringLiteral("删除标签「%1」").arg(t),
                                           tagEdit({x}, removeOne(t), QStringLiteral("已从主题中删除「%1」标签").arg(t))));
  } else if (tags.size() >= 2) {
    QList<kit::ContextMenuItem> sub;
    for (const QString& t : tags)
      sub << redMenuEntry(MenuEntry::entry(QStringLiteral("删除「%1」").arg(t),
                                           tagEdit({x}, removeOne(t), QStringLiteral("已删除「%1」标签").arg(t))));
    sub << kit::ContextMenuItem::divider();
    sub << redMenuEntry(MenuEntry::entry(QStringLiteral("清空此主题所有标签"),
                                         tagEdit({x}, [](QStringList& list) {
                                           const bool had = !list.isEmpty();
                                           list.clear();
                                           return had;
                                         }, QStringLiteral("已清空此主题的所有标签"))));
    items << redMenuEntry(MenuEntry::parent(QStringLiteral("删除标签 (%1)").arg(tags.size()), sub));
  }
  return items;
}

QList<kit::ContextMenuItem> RavelMindMapEditor::nodeMenuAiEntries(const QString& x, bool many, int n, int targets) {
  QPointer<RavelMindMapEditor> self(this);
  auto entry = [this, self, x](const char* name, const QString& label, bool allowed = true) {
    const QString id = QString::fromLatin1(name);
    return MenuEntry::entry(label, onMenuPage(self, [id, x](RavelMindMapEditor& p) { p.runCommandOn(id, x); }),
                            allowed && commandEnabledOn(id, x));
  };
  // The menu of the root alone offers no rewrite (the ribbon's button says why instead).
  const bool rewritable = many || x != document().rootNode.id;
  return {entry("ask_ai", many ? QStringLiteral("问一问AI (%1)...").arg(n) : QStringLiteral("问一问AI...")),
          entry("ai_mnemonic", many ? QStringLiteral("AI 助记口诀 (%1 个节点)...").arg(targets) : QStringLiteral("AI 助记口诀...")),
          entry("ai_rewrite", many ? QStringLiteral("AI 专项改写选中主题 (%1)").arg(n) : QStringLiteral("AI 专项改写"),
                rewritable)};
}

base::Task<> RavelMindMapEditor::addTagsToTopics(QStringList targets) {
  QPointer<RavelMindMapEditor> self(this);
  const std::optional<QStringList> added = co_await showMindMapTagEditDialog(this, {}, collectAllHistoryTags(document()));
  if (!self || self->hasLeft() || !added) co_return;
  if (!added->isEmpty()) lastAddedTags_ = *added;
  const QStringList tags = *added;
  applyEdit([&](MindMapDocument& doc, EditSelection&) {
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

void RavelMindMapEditor::showTopicTextColor(QPoint global, const QString& nodeId) {
  const RavelNode* node = document().findNode(nodeId);
  if (readOnly_ || !node) return;
  kit::ColorDropdownRequest r;
  if (node->colorIndex != 0) {
    const auto& rows = MindMapPreferencesService::colorOptions();
    const int k = ((node->colorIndex % 10) + 10) % 10;
    r.current = static_cast<Argb>(rows[static_cast<size_t>(k)].color);
  } else {
    r.current = params_.themeColor.rgba();
  }
  QPointer<RavelMindMapEditor> self(this);
  r.onColor = [self, nodeId](std::optional<Argb> color) {
    if (!self || self->hasLeft()) return;
    self->applyEdit([&](MindMapDocument& doc, EditSelection&) {
      RavelNode* n = doc.findNode(nodeId);
      if (!n) return EditOutcome::none();
      const QString text = recoloredTopicText(n->text, color);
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
  if (x.isEmpty() || x == document().rootNode.id) return;
  const QStringList selected = selection_.ids();
  const bool many = selected.size() >= 2 && selected.contains(x);
  QPointer<RavelMindMapEditor> self(this);
  auto entry = [this, self, x](const char* name, const QString& label) {
    const QString id = QString::fromLatin1(name);
    const QString keyText = commands_->shortcutText(id);
    return MenuEntry::entry(label, onMenuPage(self, [id, x](RavelMindMapEditor& p) { p.runCommandOn(id, x); }),
                            commandEnabledOn(id, x), keyText.isEmpty() ? std::nullopt : std::optional(keyText));
  };
  QList<kit::ContextMenuItem> items;
  items << redMenuEntry(entry("delete", many ? QStringLiteral("批量删除选中的主题 (%1)").arg(selected.size())
                                             : QStringLiteral("删除主题分支")));
  items << entry("delete_parent", QStringLiteral("删除父主题 (提升下级)"));
  menu_ = kit::showContextMenu(this, items, global);
}

void RavelMindMapEditor::showPasteDropdownMenu(QPoint global) {
  if (readOnly_ || !canvas_) return;
  QPointer<RavelMindMapEditor> self(this);
  const std::pair<const char*, PasteFormatMode> modes[] = {
      {"保留原格式", PasteFormatMode::keepOriginal},
      {"匹配当前格式", PasteFormatMode::matchCurrent},
      {"保留纯文本", PasteFormatMode::plainTextOnly},
  };
  QList<kit::ContextMenuItem> items;
  for (const auto& [label, mode] : modes) {
    const PasteFormatMode m = mode;
    const QString keyText = commands_->shortcutText(QStringLiteral("paste"));
    items << MenuEntry::entry(QString::fromUtf8(label), onMenuPage(self, [m](RavelMindMapEditor& p) { p.paste(m); }), true,
                              m == PasteFormatMode::keepOriginal && !keyText.isEmpty() ? std::optional(keyText) : std::nullopt);
  }
  menu_ = kit::showContextMenu(this, items, global);
}

void RavelMindMapEditor::showMoreNumberingMenu(QWidget* anchor) {
  if (readOnly_ || !canvas_) return;
  QPointer<RavelMindMapEditor> self(this);
  const std::pair<const char*, NumberingStyle> styles[] = {
      {"（一）（二）（三）", NumberingStyle::chineseParen},
      {"A. B. C.", NumberingStyle::alphaDot},
      {"① ② ③", NumberingStyle::circle},
  };
  QList<kit::ContextMenuItem> items;
  for (const auto& [label, style] : styles) {
    const NumberingStyle s = style;
    items << MenuEntry::entry(QString::fromUtf8(label), onMenuPage(self, [s](RavelMindMapEditor& p) { p.applyNumbering(s); }));
  }
  items << kit::ContextMenuItem::divider();
  items << MenuEntry::entry(QStringLiteral("清除编号"),
                            onMenuPage(self, [](RavelMindMapEditor& p) { p.applyNumbering(NumberingStyle::clear); }));
  const QPoint at = anchor && anchor->isVisible() ? anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height() + 4))
                                                  : QPoint(0, 4);
  menu_ = kit::showContextMenu(this, items, at);
}

}  // namespace hz::mindmap
