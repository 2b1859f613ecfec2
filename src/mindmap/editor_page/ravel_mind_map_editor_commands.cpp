// The editor page's commands: one entry per action, run alike by the menu bar's events, the
// page's keys and its context menus. The page registers them in its scope of the window's
// command registry and makes that scope the active one while it is shown.
#include "engine/command_registry.h"
#include "engine/custom_shortcuts.h"
#include "mindmap/edit/edit_numbering.h"
#include "mindmap/panels/find_panel_model.h"
#include "mindmap/editor_page/mind_map_editor_toolbar.h"
#include "mindmap/editor_page/map_panels_module.h"
#include "mindmap/editor_page/map_sub_maps_module.h"
#include "mindmap/editor_page/map_floating_toolbars.h"
#include "mindmap/editor_page/map_frame_part.h"
#include "mindmap/editor_page/map_compact_part.h"
#include "mindmap/editor_page/map_annotation_cards.h"
#include "mindmap/editor_page/map_edit_commands.h"
#include "mindmap/editor_page/map_keys_module.h"
#include "mindmap/editor_page/map_style_commands.h"
#include "mindmap/editor_page/map_study_commands.h"
#include "mindmap/editor_page/map_session_side.h"
#include "mindmap/editor_page/map_ribbon_part.h"
#include "mindmap/editor_page/map_learning_commands.h"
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
      [this] { edits_->applyNumbering(NumberingStyle::arabicDot); });
  add("tags_overview", QStringLiteral("标签总览"), {}, writable, [this] { panels_->showTagsOverview(); });
  add("toggle_property_pane", QStringLiteral("属性面板"), {}, writable, [this] { setPropertyPaneShown(!paneWanted_); },
      [this] { return isPropertyPaneShown(); });

  edits_->buildCommands();
  cards_->buildCommands();
  // The ribbon's buttons that run the page's own work.
  auto onTopic = [this, writable] { return writable() && !commandTarget().isEmpty() && !commandTyping(); };
  add("add_floating_topic", QStringLiteral("浮动主题"), {}, writable, [this] {
    // Under the middle of the window.
    const QWidget* w = window();
    edits_->addFloatingTopic(canvas_->sceneAt(QPointF(w->width() / 2.0, w->height() / 2.0)));
  });
  add("relation_line", QStringLiteral("关系线"), {}, [this, onTopic] { return onTopic() || canvas_->relationDrawingMode(); },
      [this] { canvas_->setRelationDrawingMode(!canvas_->relationDrawingMode()); },
      [this] { return canvas_ && canvas_->relationDrawingMode(); });
  add("edit_tags", QStringLiteral("添加标签"), {}, onTopic, [this] { editTags(commandTarget()); });
  add("insert_image", QStringLiteral("图片"), {}, onTopic, [this] { panels_->addImage(commandTarget()); });
  add("insert_equation", QStringLiteral("公式"), {}, onTopic, [this] { panels_->insertEquation(commandTarget()); });
  add("edit_hyperlink", QStringLiteral("超链接"), {}, onTopic, [this] { panels_->editHyperlink(commandTarget()); });
  add("add_voice_memo", QStringLiteral("语音备注"), {}, onTopic, [this] { panels_->addVoiceMemo(commandTarget()); });
  add("add_attachment", QStringLiteral("附件"), {}, onTopic, [this] { panels_->addAttachment(commandTarget()); });
  add("document_password", QStringLiteral("加密"), {}, writable, [this] { scope_.spawn(sessionSide_->encrypt()); });
  // Questions and cards from the whole map (问 AI, 助记口诀 and AI 改写 are the topic menu's).
  study_->buildCommands();
  learning_->build();
  style_->buildCommands();
  ribbonPart_->buildCommands();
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
