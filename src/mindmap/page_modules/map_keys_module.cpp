// The page's keys, keyboard guide and first-run tour. Keys are decided by the editor's
// keyboard table; what a key or the guide's lines name is one of the page's commands.
#include "base/log.h"
#include "engine/command_registry.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/onboarding_coach.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/editor/editor_add_commands.h"
#include "editing/core/document_session.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_keys_module.h"
#include "mindmap/page_modules/map_panels_module.h"
#include "mindmap/page_modules/map_style_side.h"
#include "mindmap/keys/editor_key_table.h"
#include "mindmap/keys/editor_tour.h"
#include "mindmap/keys_ui/shortcut_guide_dialog.h"
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace hz::mindmap {

namespace {

bool isTextField(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

kit::KitIcon tourIcon(const QString& name) {
  static const QHash<QString, kit::KitIcon> kIcons = {
      {QStringLiteral("cloud_done"), kit::KitIcon::CheckCircle}, {QStringLiteral("text_format"), kit::KitIcon::AlignLeft},
      {QStringLiteral("account_tree"), kit::KitIcon::Folder},    {QStringLiteral("hub"), kit::KitIcon::Star},
      {QStringLiteral("sparkle"), kit::KitIcon::Star},           {QStringLiteral("edit_note"), kit::KitIcon::Info},
      {QStringLiteral("light_bulb"), kit::KitIcon::School},      {QStringLiteral("schema"), kit::KitIcon::Settings},
      {QStringLiteral("palette"), kit::KitIcon::Visibility},     {QStringLiteral("view_headline"), kit::KitIcon::AlignJustify},
      {QStringLiteral("filter_center_focus"), kit::KitIcon::Search}};
  return kIcons.value(name, kit::KitIcon::Info);
}

}  // namespace

MapKeysModule::MapKeysModule(Context context) : page_(context.page), context_(std::move(context)) {}

keys::KeyState MapKeysModule::keyState() const {
  keys::KeyState s;
  MindMapCanvas* canvas = page_.canvas;
  if (!canvas) return s;
  const QString root = page_.document().rootNode.id;
  const QString editing = page_.selection.editingId();
  s.editingNode = !editing.isEmpty();
  s.nodeComposing = s.editingNode && page_.frame.hasSession() && page_.frame.session().isComposing();
  s.nodeTextBlank = s.editingNode && canvas->textController().text().trimmed().isEmpty();
  s.editedIsRoot = s.editingNode && editing == root;
  s.draggingCard = !canvas->cardDrag().annotationId.isEmpty();
  s.editingCard = !canvas->editingAnnotationId().isEmpty();
  s.editingCardTable = s.editingCard && canvas->isEditingAnnotationTable();
  const QWidget* focus = QApplication::focusWidget();
  const QWidget* card = canvas->annotationEditor();
  s.cardFieldFocused = focus && card && (focus == card || card->isAncestorOf(focus));
  const QWidget* field = canvas->editor();
  s.otherTextFocused = focus && isTextField(focus) && focus != field && !s.cardFieldFocused;
  const QString primary = page_.selection.primaryId();
  s.hasSelected = !primary.isEmpty();
  s.selectedIsRoot = s.hasSelected && primary == root;
  s.selectedCount = static_cast<int>(page_.selection.ids().size());
  s.connectionSelected = canvas->selectedConnection() >= 0;
  s.canUndo = page_.editing.canUndo();
  s.canRedo = page_.editing.canRedo();
  s.painterArmed = context_.styleSide.isFormatPainterArmed();
  return s;
}

engine::KeyMatch MapKeysModule::matchKey(const QKeyEvent* e) const {
  if (!page_.commands()) return {};
  // The conditions of the bindings read this one reading of the page's state.
  keyState_ = keyState();
  return page_.commands()->matchKey(static_cast<Qt::Key>(e->key()), keys::bindingModifiers(e->modifiers()),
                                  e->isAutoRepeat());
}

bool MapKeysModule::keyRuns(const engine::KeyMatch& m) const {
  return m.found() && !m.handsOn() && page_.commands() && page_.commands()->isEnabled(m.command);
}

bool MapKeysModule::runKeyMatch(const engine::KeyMatch& m) {
  if (!keyRuns(m)) return false;
  // The command may change the registry: what the binding says is read before it runs.
  const QString id = m.command;
  // The note names the key the command is bound to now (the user's own included).
  const QString note = m.binding->note.isEmpty() ? QString() : page_.commands()->withShortcut(m.binding->note, id);
  page_.commands()->run(id);
  if (!note.isEmpty()) page_.say(note, kit::ToastKind::Success);
  return true;
}

bool MapKeysModule::handleKey(QKeyEvent* e, bool inEditor) {
  // Escape ends zen mode on any page, read-only ones too.
  if (context_.frame.isZenMode() && !inEditor && e->key() == Qt::Key_Escape && !kit::GlassRoute::topRoute(&page_.page())) {
    context_.frame.setZenMode(false);
    return true;
  }
  // A read-only page takes no key at all, nor does a locked one; nor does a page behind an
  // open dialog, whose keys are the dialog's even when focus stayed behind it.
  if (page_.readOnly() || page_.awaitingPassword() || kit::GlassRoute::topRoute(&page_.page()) || !page_.canvas) return false;
  // A key no binding takes, one handed on, or a command that may not run now goes to whoever
  // wants it next: typing on a selected topic does not open it (F2 or Space does).
  return runKeyMatch(matchKey(e));
}

bool MapKeysModule::cardFieldKey(QObject* watched, QEvent* event) {
  if (!page_.canvas || watched != page_.canvas->annotationEditor()) return false;
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  if (page_.readOnly() || page_.awaitingPassword() || kit::GlassRoute::topRoute(&page_.page())) return false;
  auto* e = static_cast<QKeyEvent*>(event);
  const engine::KeyMatch m = matchKey(e);
  if (event->type() == QEvent::KeyPress) return runKeyMatch(m);
  // Before any window shortcut with the same keys: what the page runs here, and what it
  // leaves to the field (F2, Tab, Delete, Ctrl+Shift+V … are the card's text, not the map's).
  if (keyRuns(m) || !m.found() || m.handsOn()) {
    e->accept();
    return true;
  }
  return false;
}

bool MapKeysModule::keyIsMine(QKeyEvent* e) const {
  if (page_.readOnly() || page_.awaitingPassword()) return false;
  return e->key() == Qt::Key_Escape || keyRuns(matchKey(e));
}

void MapKeysModule::bindKeys() {
  const QStringList missing = keys::bindEditorKeys(
      *page_.commands(), [this](keys::KeyCondition c) { return keys::conditionHolds(c, keyState_); },
      [this](keys::KeyPhase phase) {
        return phase == keys::KeyPhase::any || (phase == keys::KeyPhase::editing) == keyState_.editingNode;
      });
  // Each row names a command of the page; one that does not is a fault of the table.
  if (!missing.isEmpty()) base::logLine(QStringLiteral("[MindMapEditor] 按键绑定的命令不存在: ") + missing.join(QStringLiteral(", ")));
}

void MapKeysModule::addCommands(engine::CommandScope&) {
  const MapPageContext& p = page_;
  auto open = [&p] { return p.open(); };
  auto writable = [&p] { return p.writable(); };
  auto onTopic = [&p, writable] { return writable() && !p.target().isEmpty(); };
  auto add = [&p](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    p.add(QString::fromLatin1(id), label, std::move(enabled), std::move(run));
  };
  add("shortcut_guide", QStringLiteral("快捷键"), open, [this] { showShortcutGuide(); });
  add("center_map", QStringLiteral("居中显示导图"), open, [&p] { p.canvas->zoomResetAndCenter(); });
  add("qelt_cancel_card_drag", QStringLiteral("取消拖动"),
      [&p] { return p.canvas && !p.canvas->cardDrag().annotationId.isEmpty(); }, [&p] { p.canvas->cancelCardDrag(); });
  add("qelt_finish_editing", QStringLiteral("完成标注编辑"),
      [&p, writable] { return writable() && !p.canvas->editingAnnotationId().isEmpty(); },
      [this, &p] {
        context_.cards.finishEditingAnnotation();
        if (p.canvas->focusPolicy() != Qt::NoFocus) p.canvas->setFocus(Qt::OtherFocusReason);
      });
  add("exit_format_painter", QStringLiteral("退出格式刷"),
      [this, writable] { return writable() && context_.styleSide.isFormatPainterArmed(); },
      [this] { context_.styleSide.escapeFormatPainter(); });
  add("clear_selection", QStringLiteral("取消选择"), [&p, open] { return open() && !p.selection.ids().isEmpty(); },
      [&p] { p.selection.clear(); });
  add("finish_topic_editing", QStringLiteral("完成编辑"), [&p, open] { return open() && !p.selection.editingId().isEmpty(); },
      [this, &p] {
        if (!context_.edits.dropFreshTopic()) p.editing.finishEditing();
      });
  add("delete_edited_topic", QStringLiteral("删除空白主题"),
      [&p, writable] {
        const QString id = p.selection.editingId();
        return writable() && !id.isEmpty() && id != p.document().rootNode.id &&
               p.canvas->textController().text().trimmed().isEmpty();
      },
      [this, &p] {
        const QString id = p.selection.editingId();
        p.editing.finishEditing();
        context_.edits.deleteNodes({id});
      });
  add("delete_connection", QStringLiteral("删除关系线"),
      [&p, writable] {
        const int i = p.canvas ? p.canvas->selectedConnection() : -1;
        return writable() && i >= 0 && i < static_cast<int>(p.document().connections.size());
      },
      [&p] {
        const int index = p.canvas->selectedConnection();
        p.canvas->setSelectedConnection(-1);
        p.applyEdit([index](MindMapDocument& doc, editing::SelectionOwner&) {
          if (index < 0 || index >= static_cast<int>(doc.connections.size())) return EditOutcome::none();
          doc.connections.erase(doc.connections.begin() + index);
          return EditOutcome::changedWith(QStringLiteral("已删除关系线"), kit::ToastKind::Success);
        });
      });
  add("apply_last_tags", QStringLiteral("添加上次的标签"),
      [this, onTopic] { return onTopic() && !context_.panels.lastAddedTags().isEmpty(); },
      [this] { context_.panels.applyLastAddedTags(); });
  // A callout child of the selected topic ("标注", shaped as a callout), opened for typing.
  add("add_callout", QStringLiteral("添加主题标注气泡"),
      [&p, writable] { return writable() && !p.selection.primaryId().isEmpty() && !p.typing(); },
      [this] {
        context_.edits.placeNewTopic([](MindMapDocument& doc, editing::SelectionOwner& s) { return addCallout(doc, s); });
      });
  // Bold, italic and underline for the text being typed: a card's selection, else the
  // topic's selected text.
  using Toggle = void (richtext::MarkdownColorTextEditingController::*)();
  auto format = [this, &p](Toggle toggle) {
    return [this, &p, toggle] {
      if (!p.canvas->editingAnnotationId().isEmpty()) {
        context_.cards.applyCardTextFormat([toggle](richtext::MarkdownColorTextEditingController& c) { (c.*toggle)(); });
        return;
      }
      (p.canvas->textController().*toggle)();
    };
  };
  auto typingText = [&p, writable] {
    return writable() && (!p.selection.editingId().isEmpty() ||
                          (!p.canvas->editingAnnotationId().isEmpty() && !p.canvas->isEditingAnnotationTable()));
  };
  add("format_bold", QStringLiteral("加粗"), typingText, format(&richtext::MarkdownColorTextEditingController::toggleBold));
  add("format_italic", QStringLiteral("斜体"), typingText,
      format(&richtext::MarkdownColorTextEditingController::toggleItalic));
  add("format_underline", QStringLiteral("下划线"), typingText,
      format(&richtext::MarkdownColorTextEditingController::toggleUnderline));
  bindKeys();
}

base::Task<> MapKeysModule::firstShown() {
  if (!page_.awaitingPassword()) showEditorTour();
  co_return;
}

// --- the keyboard guide and the tour ------------------------------------------------------------

void MapKeysModule::showShortcutGuide() {
  QPointer<MapKeysModule> self(this);
  showShortcutGuideDialog(
      &page_.page(), page_.themeColor(),
      [self](const QString& intent) { return self && self->page_.commands() && self->page_.commands()->owns(intent); },
      [self](const keys::GuideEntry& entry) {
        return keys::guideKeyText(entry, self ? self->page_.commands() : nullptr);
      });
}

void MapKeysModule::showEditorTour() {
  if (!context_.showTour || !page_.canvas || page_.left()) return;
  QList<kit::OnboardingStep> steps;
  const engine::CommandScope* commands = page_.commands();
  const auto keyOf = [commands](const QString& id) { return commands ? commands->shortcutText(id) : QString(); };
  for (const keys::TourStep& t : keys::editorTourSteps(keyOf)) {
    kit::OnboardingStep s;
    // The ribbon names its tabs "ribbonTab:<title>"; a step whose target is missing centres.
    s.target = t.ribbonTab.isEmpty() ? context_.frame.undoButton()
                                     : page_.page().findChild<QWidget*>(QStringLiteral("ribbonTab:") + t.ribbonTab);
    s.icon = tourIcon(t.icon);
    s.title = t.title;
    s.label = t.label;
    s.description = t.description;
    steps << s;
  }
  page_.scope().spawn([](QPointer<QWidget> page, platform::PreferenceStore* prefs,
                       QList<kit::OnboardingStep> list) -> base::Task<> {
    if (!page) co_return;
    base::Task<bool> shown = kit::showFeatureOnboardingIfNeeded(page, prefs, keys::kEditorTourFeature, false, list);
    co_await std::move(shown);
  }(QPointer<QWidget>(&page_.page()), context_.prefs, std::move(steps)));
}

}  // namespace hz::mindmap
