// The editor page's commands: one entry per action, run alike by the menu bar's events, the
// page's keys and its context menus. They live in the frame's scope of the window's command
// registry, which is the active one while the page is shown.
#include "mindmap/page_modules/map_commands_module.h"

#include "editing/core/selection_owner.h"
#include "editing/ui/editor_page_frame.h"
#include "mindmap/canvas/mind_map_canvas.h"

#include <utility>

namespace hz::mindmap {

MapCommandsModule::MapCommandsModule(editing::EditorPageFrame& frame, MindMapCanvas* const& canvas)
    : frame_(frame), canvas_(canvas), scope_(&frame.commands()) {}

QString MapCommandsModule::target() const {
  if (!subject_.isEmpty()) return subject_;
  if (!canvas_) return {};
  const editing::SelectionOwner& selection = frame_.selection();
  return selection.editingId().isEmpty() ? selection.primaryId() : selection.editingId();
}

bool MapCommandsModule::typing() const { return subject_.isEmpty() && canvas_ && !frame_.selection().editingId().isEmpty(); }

kit::ContextMenu* MapCommandsModule::openMenu() const { return menu_ && !menu_->isClosing() ? menu_.data() : nullptr; }

void MapCommandsModule::addCommands(engine::CommandScope&) {
  connect(&frame_.selection(), &editing::SelectionOwner::selectionChanged, this, &MapCommandsModule::changed);
  if (canvas_) connect(canvas_, &MindMapCanvas::editingChanged, this, &MapCommandsModule::changed);
}

void MapCommandsModule::changed() {
  if (scope_ && scope_->isActive()) scope_->notifyChanged();
}

void MapCommandsModule::handleMenuEvent(const QString& name) {
  if (!scope_ || !scope_->owns(name)) return;
  scope_->run(name);
}

template <class Ask>
bool MapCommandsModule::namedBy(const QString& subject, const QVariant& argument, const Ask& ask) {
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
  QPointer<editing::EditorPageFrame> page(&frame_);
  QPointer<MapCommandsModule> self(this);
  const QString keyText = scope_->shortcutText(id);
  kit::ContextMenuItem m = kit::ContextMenuItem::entry(
      label.isEmpty() ? scope_->label(id) : label,
      [self, page, id, subject, argument] {
        if (self && page && !page->hasLeft()) self->runOn(id, subject, argument);
      },
      also && enabledOn(id, subject, argument), keyText.isEmpty() ? std::nullopt : std::optional(keyText));
  m.command = id;
  return m;
}

}  // namespace hz::mindmap
