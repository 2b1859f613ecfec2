// The editor page's commands: one entry per action, run alike by the menu bar's events, the
// page's keys and its context menus. The page registers them in its scope of the window's
// command registry and makes that scope the active one while it is shown.
#include "engine/command_registry.h"
#include "engine/custom_shortcuts.h"
#include "mindmap/edit/edit_delete_cut.h"
#include "mindmap/edit/edit_numbering.h"
#include "mindmap/panels/find_panel_model.h"
#include "mindmap/editor_page/mind_map_editor_toolbar.h"
#include "mindmap/editor_page/map_panels_module.h"
#include "mindmap/editor_page/map_sub_maps_module.h"
#include "mindmap/editor_page/map_floating_toolbars.h"
#include "mindmap/editor_page/map_frame_part.h"
#include "mindmap/editor_page/map_compact_part.h"
#include "mindmap/editor_page/map_keys_module.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/editor_page/map_file_commands.h"
#include "mindmap/editor_page/map_outline_module.h"

#include <QKeyEvent>

namespace hz::mindmap {


QString RavelMindMapEditor::commandTarget() const {
  if (!menuSubject_.isEmpty()) return menuSubject_;
  if (!canvas_) return {};
  return selection_.editingId().isEmpty() ? selection_.primaryId() : selection_.editingId();
}

bool RavelMindMapEditor::commandTyping() const {
  return menuSubject_.isEmpty() && canvas_ && !selection_.editingId().isEmpty();
}

void RavelMindMapEditor::addPageCommand(QString id, QString label, std::function<bool()> enabled,
                                        std::function<void()> run, std::function<bool()> checked,
                                        QList<QKeySequence> keys) {
  engine::Command c;
  c.id = std::move(id);
  c.label = std::move(label);
  c.shortcuts = std::move(keys);
  c.enabled = std::move(enabled);
  c.checked = std::move(checked);
  c.run = std::move(run);
  commands_->add(std::move(c));
}

void RavelMindMapEditor::buildCommands() {
  if (!services_.commands) {
    ownCommands_ = std::make_unique<engine::CommandRegistry>();
    // The user's own keys hold on a page outside a window too.
    if (services_.prefs) engine::followCustomShortcuts(*services_.prefs, *ownCommands_, this);
  }
  engine::CommandRegistry& registry = services_.commands ? *services_.commands : *ownCommands_;
  commands_ = std::make_unique<engine::CommandScope>(registry, QStringLiteral("mind_map_editor"));

  // Files, exports and the view also serve a read-only page; edits do not. A locked map
  // gives nothing.
  auto open = [this] { return canvas_ && !awaitingPassword_; };
  auto writable = [this] { return canvas_ && !awaitingPassword_ && !readOnly_; };
  auto onTopic = [this, writable] { return writable() && !commandTarget().isEmpty(); };
  // Node commands leave the text being typed alone.
  auto onTopicNotTyping = [this, onTopic] { return onTopic() && !commandTyping(); };
  // The selection counts as a whole when the target is part of it.
  auto many = [this] {
    const QStringList selected = selection_.ids();
    return selected.size() >= 2 && selected.contains(commandTarget());
  };
  auto add = [this](const char* id, const QString& label, QList<QKeySequence> keys, std::function<bool()> enabled,
                    std::function<void()> run, std::function<bool()> checked = {}) {
    addPageCommand(QString::fromLatin1(id), label, std::move(enabled), std::move(run), std::move(checked), std::move(keys));
  };

  files_->buildCommands();

  // --- history and view
  add("undo", QStringLiteral("撤销"), {}, writable, [this] { undo(); });
  add("redo", QStringLiteral("重做"), {}, writable, [this] { redo(); });
  add("zoom_in", QStringLiteral("放大"), {}, open, [this] { canvas_->zoomIn(); });
  add("zoom_out", QStringLiteral("缩小"), {}, open, [this] { canvas_->zoomOut(); });
  // The key and every fit button show the whole map.
  add("zoom_reset", QStringLiteral("自适应视野居中"), {}, open, [this] { canvas_->fitViewToCenter(); });
  add("find", QStringLiteral("查找..."), {}, writable, [this] { panels_->showFindReplace(FindReplaceTab::find); });
  add("replace", QStringLiteral("替换..."), {}, writable,
      [this] { panels_->showFindReplace(FindReplaceTab::replace); });

  // --- the style row
  auto painterArmed = [this] { return painter_.active; };
  // The painter takes its style from a topic; an armed one can always be put down.
  auto painterAvailable = [this, writable] {
    return writable() && (painter_.active || typedCard() || !commandTarget().isEmpty() || !selection_.ids().isEmpty());
  };
  add("format_painter", QStringLiteral("格式刷"), {}, painterAvailable, [this] { toggleFormatPainter(false); },
      painterArmed);
  add("format_painter_continuous", QStringLiteral("连续格式刷"), {}, painterAvailable,
      [this] { toggleFormatPainter(true); }, painterArmed);
  add("number_topics", QStringLiteral("编号"), {},
      [this, writable] { return writable() && (!commandTarget().isEmpty() || !selection_.ids().isEmpty()); },
      [this] { applyNumbering(NumberingStyle::arabicDot); });
  add("tags_overview", QStringLiteral("标签总览"), {}, writable, [this] { panels_->showTagsOverview(); });
  add("toggle_property_pane", QStringLiteral("属性面板"), {}, writable, [this] { setPropertyPaneShown(!paneWanted_); },
      [this] { return isPropertyPaneShown(); });

  // --- adding topics
  // The menu's and the keys' new child: with no topic selected or typed it goes under the
  // root. The ribbon's button waits for a topic.
  auto nothingChosen = [this] { return commandTarget().isEmpty() && selection_.ids().isEmpty(); };
  add("insert_child_node", QStringLiteral("插入子主题"), {},
      [onTopic, writable, nothingChosen] { return onTopic() || (writable() && nothingChosen()); },
      [this, nothingChosen] {
        const QString target = nothingChosen() ? document().rootNode.id : commandTarget();
        if (commandTyping()) finishEditing();
        addChild(target);
      });
  add("insert_child_topic", QStringLiteral("插入子主题"), {}, onTopic, [this] {
    const QString target = commandTarget();
    if (commandTyping()) finishEditing();
    addChild(target);
  });
  add("insert_sibling_node", QStringLiteral("插入同级主题"), {}, onTopic, [this] {
    const QString target = commandTarget();
    if (commandTyping()) finishEditing();
    if (target == document().rootNode.id) addChild(target);
    else addSibling(target);
  });
  add("insert_sibling_before_node", QStringLiteral("插入上级同级主题"),
      {}, onTopic, [this] {
        const QString target = commandTarget();
        if (commandTyping()) finishEditing();
        addSiblingOfParent(target);
      });
  add("insert_parent_node", QStringLiteral("插入父主题"), {}, onTopic, [this] { addParent(commandTarget()); });
  add("edit_topic", QStringLiteral("编辑文本"), {}, onTopicNotTyping,
      [this] { startEditing(commandTarget()); });
  add("add_summary", QStringLiteral("添加概要"),
      {},
      // Without a topic the button says how to choose the topics instead of doing nothing.
      [this, writable] { return writable() && !commandTyping(); }, [this] {
        if (commandTarget().isEmpty() && selection_.ids().isEmpty())
          return toast(QStringLiteral("请先按住 Shift 多选或单选需要添加概要的主题"));
        addSummary();
      });

  // --- selection, clipboard and deleting
  add("select_all", QStringLiteral("全选"), {}, writable, [this] { selectAll(); });
  add("cut", QStringLiteral("剪切"), {}, onTopicNotTyping, [this, many] {
    if (many()) return cutSelection();
    const QString target = commandTarget();
    applyEdit([this, target](MindMapDocument& doc, EditSelection& s) { return cutNode(doc, s, clipboard_, target); });
  });
  add("copy", QStringLiteral("复制"), {}, onTopicNotTyping, [this, many] {
    if (many()) return copySelection();
    const QString target = commandTarget();
    applyEdit([this, target](MindMapDocument& doc, EditSelection&) { return copyNode(doc, clipboard_, target); });
  });
  // Onto the context menu's topic, else the first selected one.
  auto pasteTarget = [this] {
    const QStringList selected = selection_.ids();
    return menuSubject_.isEmpty() && !selected.isEmpty() ? selected.front() : commandTarget();
  };
  add("paste", QStringLiteral("粘贴为子节点"), {}, onTopicNotTyping,
      [this, pasteTarget] { pasteOnto(pasteTarget()); });
  add("paste_plain_text", QStringLiteral("保留纯文本"), {}, onTopicNotTyping,
      [this] { paste(PasteFormatMode::plainTextOnly); });
  add("delete", QStringLiteral("删除主题"), {},
      [this, writable, many] {
        if (!writable() || commandTyping()) return false;
        const QString target = commandTarget();
        return many() || (!target.isEmpty() && target != document().rootNode.id);
      },
      [this, many] {
        if (many()) return deleteSelection();
        deleteNodes({commandTarget()});
      });
  add("delete_parent", QStringLiteral("删除父主题 (提升下级)"),
      {},
      [this, onTopic] { return onTopic() && commandTarget() != document().rootNode.id; },
      [this] {
        const QString target = commandTarget();
        if (commandTyping()) finishEditing();
        deleteParentTheme(target);
      });

  buildAnnotationCommands();
  buildRibbonCommands();
  keys_->buildCommands();
  outline_->buildCommands();
  buildMenuCommands();
  toolbars_->buildCommands();
  compact_->buildCommands();
  frame_->buildCommands();
  keys_->bindKeys();

  // The menus follow the page's selection, the topic being typed and its history.
  connect(&selection_, &editing::SelectionOwner::selectionChanged, this, &RavelMindMapEditor::commandsChanged);
  connect(canvas_, &MindMapCanvas::editingChanged, this, &RavelMindMapEditor::commandsChanged);
  if (styleBar_) styleBar_->setCommands(&registry, commands_->id());
  subMaps_->buildCommands();
}

void RavelMindMapEditor::commandsChanged() {
  if (commands_ && commands_->isActive()) commands_->notifyChanged();
}

void RavelMindMapEditor::handleMenuEvent(const QString& name) {
  if (!commands_ || !commands_->owns(name)) return;
  commands_->run(name);
}

bool RavelMindMapEditor::runCommandOn(const QString& id, const QString& subject, const QVariant& argument) {
  if (!commands_) return false;
  const QString before = std::exchange(menuSubject_, subject);
  const QVariant beforeArgument = std::exchange(menuArgument_, argument);
  const bool ran = commands_->run(id);
  menuSubject_ = before;
  menuArgument_ = beforeArgument;
  return ran;
}

bool RavelMindMapEditor::commandEnabledOn(const QString& id, const QString& subject, const QVariant& argument) {
  if (!commands_) return false;
  const QString before = std::exchange(menuSubject_, subject);
  const QVariant beforeArgument = std::exchange(menuArgument_, argument);
  const bool enabled = commands_->isEnabled(id);
  menuSubject_ = before;
  menuArgument_ = beforeArgument;
  return enabled;
}

}  // namespace hz::mindmap
