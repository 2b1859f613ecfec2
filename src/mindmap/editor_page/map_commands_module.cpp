// The editor page's commands: one entry per action, run alike by the menu bar's events, the
// page's keys and its context menus. They live in the page's scope of the window's command
// registry, which is the active one while the page is shown.
#include "mindmap/editor_page/map_commands_module.h"

#include "editing/core/selection_owner.h"
#include "mindmap/canvas/mind_map_canvas.h"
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
#include "mindmap/editor_page/map_page_context.h"
#include "mindmap/editor_page/map_style_commands.h"
#include "mindmap/editor_page/map_study_commands.h"
#include "mindmap/editor_page/map_session_side.h"
#include "mindmap/editor_page/map_ribbon_part.h"
#include "mindmap/editor_page/map_learning_commands.h"
#include "mindmap/editor_page/map_file_commands.h"
#include "mindmap/editor_page/map_outline_module.h"

#include <QWidget>

#include <utility>

namespace hz::mindmap {

namespace {

// Adds a command of the page under a literal id.
auto commandAdder(const MapPageContext* ctx) {
  return [ctx](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run,
               std::function<bool()> checked = {}) {
    ctx->add(QString::fromLatin1(id), label, std::move(enabled), std::move(run), std::move(checked));
  };
}

}  // namespace

MapCommandsModule::MapCommandsModule(engine::CommandRegistry& registry, editing::SelectionOwner& selection,
                                     MindMapCanvas* const& canvas, QWidget& page, const bool& left)
    : registry_(registry), selection_(selection), canvas_(canvas), page_(page), left_(left) {}

MapCommandsModule::~MapCommandsModule() = default;

QString MapCommandsModule::target() const {
  if (!subject_.isEmpty()) return subject_;
  if (!canvas_) return {};
  return selection_.editingId().isEmpty() ? selection_.primaryId() : selection_.editingId();
}

bool MapCommandsModule::typing() const {
  return subject_.isEmpty() && canvas_ && !selection_.editingId().isEmpty();
}

kit::ContextMenu* MapCommandsModule::openMenu() const {
  return menu_ && !menu_->isClosing() ? menu_.data() : nullptr;
}

void MapCommandsModule::build(const MapPageContext& page, PageSide side, const Modules& m) {
  scope_ = std::make_unique<engine::CommandScope>(registry_, QStringLiteral("mind_map_editor"));
  m.files.buildCommands();
  buildViewCommands(page, side, m);
  m.edits.buildCommands();
  m.cards.buildCommands();
  buildTopicCommands(page, side, m);
  // Questions and cards from the whole map (问 AI, 助记口诀 and AI 改写 are the topic menu's).
  m.study.buildCommands();
  m.learning.build();
  m.style.buildCommands();
  m.ribbon.buildCommands();
  m.keys.buildCommands();
  m.outline.buildCommands();
  m.menuCommands();
  m.toolbars.buildCommands();
  m.compact.buildCommands();
  m.frame.buildCommands();
  m.keys.bindKeys();

  // The menus follow the page's selection, the topic being typed and its history.
  QObject::connect(&selection_, &editing::SelectionOwner::selectionChanged, &page_, [this] { changed(); });
  QObject::connect(canvas_, &MindMapCanvas::editingChanged, &page_, [this] { changed(); });
  if (m.styleBar) m.styleBar->setCommands(&registry_, scope_->id());
  m.subMaps.buildCommands();
}

void MapCommandsModule::buildViewCommands(const MapPageContext& page, const PageSide& side, const Modules& m) {
  const MapPageContext* ctx = &page;
  // Files, exports and the view also serve a read-only page; edits do not. A locked map
  // gives nothing.
  auto open = [ctx] { return ctx->open(); };
  auto writable = [ctx] { return ctx->writable(); };
  const auto add = commandAdder(ctx);
  MapPanelsModule* panels = &m.panels;
  MapEditCommands* edits = &m.edits;

  // --- history and view
  add("undo", QStringLiteral("撤销"), writable, side.undo);
  add("redo", QStringLiteral("重做"), writable, side.redo);
  add("zoom_in", QStringLiteral("放大"), open, [ctx] { ctx->canvas->zoomIn(); });
  add("zoom_out", QStringLiteral("缩小"), open, [ctx] { ctx->canvas->zoomOut(); });
  // The key and every fit button show the whole map.
  add("zoom_reset", QStringLiteral("自适应视野居中"), open, [ctx] { ctx->canvas->fitViewToCenter(); });
  add("find", QStringLiteral("查找..."), writable, [panels] { panels->showFindReplace(FindReplaceTab::find); });
  add("replace", QStringLiteral("替换..."), writable, [panels] { panels->showFindReplace(FindReplaceTab::replace); });

  // --- the style row
  // The painter takes its style from a topic; an armed one can always be put down.
  auto painterAvailable = [this, writable, side] {
    return writable() && (side.painterArmed() || side.typingCard() || !target().isEmpty() || !selection_.ids().isEmpty());
  };
  auto toggle = side.toggleFormatPainter;
  add("format_painter", QStringLiteral("格式刷"), painterAvailable, [toggle] { toggle(false); }, side.painterArmed);
  add("format_painter_continuous", QStringLiteral("连续格式刷"), painterAvailable, [toggle] { toggle(true); },
      side.painterArmed);
  add("number_topics", QStringLiteral("编号"),
      [this, writable] { return writable() && (!target().isEmpty() || !selection_.ids().isEmpty()); },
      [edits] { edits->applyNumbering(NumberingStyle::arabicDot); });
  add("tags_overview", QStringLiteral("标签总览"), writable, [panels] { panels->showTagsOverview(); });
  add("toggle_property_pane", QStringLiteral("属性面板"), writable, side.togglePropertyPane, side.propertyPaneShown);
}

void MapCommandsModule::buildTopicCommands(const MapPageContext& page, const PageSide& side, const Modules& m) {
  const MapPageContext* ctx = &page;
  auto writable = [ctx] { return ctx->writable(); };
  const auto add = commandAdder(ctx);
  MapPanelsModule* panels = &m.panels;
  MapEditCommands* edits = &m.edits;
  MapSessionSide* session = &m.session;

  // The ribbon's buttons that run the page's own work.
  auto onTopic = [this, writable] { return writable() && !target().isEmpty() && !typing(); };
  add("add_floating_topic", QStringLiteral("浮动主题"), writable, [ctx, edits] {
    // Under the middle of the window.
    const QWidget* w = ctx->page.window();
    edits->addFloatingTopic(ctx->canvas->sceneAt(QPointF(w->width() / 2.0, w->height() / 2.0)));
  });
  add("relation_line", QStringLiteral("关系线"), [ctx, onTopic] { return onTopic() || ctx->canvas->relationDrawingMode(); },
      [ctx] { ctx->canvas->setRelationDrawingMode(!ctx->canvas->relationDrawingMode()); },
      [ctx] { return ctx->canvas && ctx->canvas->relationDrawingMode(); });
  auto editTags = side.editTags;
  add("edit_tags", QStringLiteral("添加标签"), onTopic, [this, editTags] { editTags(target()); });
  add("insert_image", QStringLiteral("图片"), onTopic, [this, panels] { panels->addImage(target()); });
  add("insert_equation", QStringLiteral("公式"), onTopic, [this, panels] { panels->insertEquation(target()); });
  add("edit_hyperlink", QStringLiteral("超链接"), onTopic, [this, panels] { panels->editHyperlink(target()); });
  add("add_voice_memo", QStringLiteral("语音备注"), onTopic, [this, panels] { panels->addVoiceMemo(target()); });
  add("add_attachment", QStringLiteral("附件"), onTopic, [this, panels] { panels->addAttachment(target()); });
  add("document_password", QStringLiteral("加密"), writable, [ctx, session] { ctx->scope.spawn(session->encrypt()); });
}

void MapCommandsModule::changed() {
  if (scope_ && scope_->isActive()) scope_->notifyChanged();
}

void MapCommandsModule::handleMenuEvent(const QString& name) {
  if (!scope_ || !scope_->owns(name)) return;
  scope_->run(name);
}

bool MapCommandsModule::namedBy(const QString& subject, const QVariant& argument, const std::function<bool()>& ask) {
  if (!scope_) return false;
  // An entry may run inside another's command: what that one named comes back after.
  const QString before = std::exchange(subject_, subject);
  const QVariant beforeArgument = std::exchange(argument_, argument);
  const bool answer = ask();
  subject_ = before;
  argument_ = beforeArgument;
  return answer;
}

bool MapCommandsModule::runOn(const QString& id, const QString& subject, const QVariant& argument) {
  return namedBy(subject, argument, [&] { return scope_->run(id); });
}

bool MapCommandsModule::enabledOn(const QString& id, const QString& subject, const QVariant& argument) {
  return namedBy(subject, argument, [&] { return scope_->isEnabled(id); });
}

kit::ContextMenuItem MapCommandsModule::entry(const QString& id, const QString& subject, const QString& label, bool also,
                                              const QVariant& argument) {
  // Runs once the menu has closed, when the page is still there.
  QPointer<QWidget> page(&page_);
  const bool* left = &left_;
  const QString keyText = scope_->shortcutText(id);
  kit::ContextMenuItem m = kit::ContextMenuItem::entry(
      label.isEmpty() ? scope_->label(id) : label,
      [this, page, left, id, subject, argument] {
        if (page && !*left) runOn(id, subject, argument);
      },
      also && enabledOn(id, subject, argument), keyText.isEmpty() ? std::nullopt : std::optional(keyText));
  m.command = id;
  return m;
}

}  // namespace hz::mindmap
