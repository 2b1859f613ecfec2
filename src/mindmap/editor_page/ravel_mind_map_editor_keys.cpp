// The page's keys, menu-bar events, keyboard guide and first-run tour. Keys are decided by
// the editor's keyboard table; what a key, a menu event or the guide's lines name is one of
// the page's commands, so a read-only page is refused in one place: the commands' own
// enabled state, which the registry checks before it runs anything.
#include "base/log.h"
#include "engine/command_registry.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/onboarding_coach.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/editor_page/map_canvas_overlays.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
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

keys::KeyState RavelMindMapEditor::keyState() const {
  keys::KeyState s;
  if (!canvas_) return s;
  const QString root = state_.document().rootNode.id;
  const QString editing = selection_.editingId();
  s.editingNode = !editing.isEmpty();
  s.nodeComposing = s.editingNode && session_ && session_->isComposing();
  s.nodeTextBlank = s.editingNode && canvas_->textController().text().trimmed().isEmpty();
  s.editedIsRoot = s.editingNode && editing == root;
  s.draggingCard = !canvas_->cardDrag().annotationId.isEmpty();
  s.editingCard = !canvas_->editingAnnotationId().isEmpty();
  s.editingCardTable = s.editingCard && canvas_->isEditingAnnotationTable();
  const QWidget* focus = QApplication::focusWidget();
  const QWidget* card = canvas_->annotationEditor();
  s.cardFieldFocused = focus && card && (focus == card || card->isAncestorOf(focus));
  const QWidget* field = canvas_->editor();
  s.otherTextFocused = focus && isTextField(focus) && focus != field && !s.cardFieldFocused;
  const QString primary = selection_.primaryId();
  s.hasSelected = !primary.isEmpty();
  s.selectedIsRoot = s.hasSelected && primary == root;
  s.selectedCount = static_cast<int>(selection_.ids().size());
  s.connectionSelected = canvas_->selectedConnection() >= 0;
  s.canUndo = canUndo();
  s.canRedo = canRedo();
  s.painterArmed = painter_.active;
  return s;
}

engine::KeyMatch RavelMindMapEditor::matchKey(const QKeyEvent* e) const {
  if (!commands_) return {};
  // The conditions of the bindings read this one reading of the page's state.
  keyState_ = keyState();
  return commands_->matchKey(static_cast<Qt::Key>(e->key()), keys::bindingModifiers(e->modifiers()), e->isAutoRepeat());
}

bool RavelMindMapEditor::keyRuns(const engine::KeyMatch& m) const {
  return m.found() && !m.handsOn() && commands_ && commands_->isEnabled(m.command);
}

bool RavelMindMapEditor::runKeyMatch(const engine::KeyMatch& m) {
  if (!keyRuns(m)) return false;
  // The command may change the registry: what the binding says is read before it runs.
  const QString id = m.command;
  const QString note = m.binding->note;
  commands_->run(id);
  if (!note.isEmpty()) toast(note, kit::ToastKind::Success);
  return true;
}

bool RavelMindMapEditor::handleKey(QKeyEvent* e, bool inEditor) {
  // Escape ends zen mode on any page, read-only ones too.
  if (zenMode_ && !inEditor && e->key() == Qt::Key_Escape && !kit::GlassRoute::topRoute(this)) {
    setZenMode(false);
    return true;
  }
  // A read-only page takes no key at all, nor does a locked one; nor does a page behind an
  // open dialog, whose keys are the dialog's even when focus stayed behind it.
  if (readOnly_ || awaitingPassword_ || kit::GlassRoute::topRoute(this) || !canvas_) return false;
  // A key no binding takes, one handed on, or a command that may not run now goes to whoever
  // wants it next: typing on a selected topic does not open it (F2 or Space does).
  return runKeyMatch(matchKey(e));
}

bool RavelMindMapEditor::cardFieldKey(QObject* watched, QEvent* event) {
  if (!canvas_ || watched != canvas_->annotationEditor()) return false;
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  if (readOnly_ || awaitingPassword_ || kit::GlassRoute::topRoute(this)) return false;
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

bool RavelMindMapEditor::keyIsMine(QKeyEvent* e) const {
  if (readOnly_ || awaitingPassword_) return false;
  return e->key() == Qt::Key_Escape || keyRuns(matchKey(e));
}

void RavelMindMapEditor::bindKeys() {
  const QStringList missing = keys::bindEditorKeys(
      *commands_, [this](keys::KeyCondition c) { return keys::conditionHolds(c, keyState_); },
      [this](keys::KeyPhase phase) {
        return phase == keys::KeyPhase::any || (phase == keys::KeyPhase::editing) == keyState_.editingNode;
      });
  // Each row names a command of the page; one that does not is a fault of the table.
  if (!missing.isEmpty()) base::logLine(QStringLiteral("[MindMapEditor] 按键绑定的命令不存在: ") + missing.join(QStringLiteral(", ")));
  // A pill drawn before the keys were bound is drawn again with its hints.
  if (overlays_) overlays_->keysBound();
}

void RavelMindMapEditor::buildKeyCommands() {
  auto open = [this] { return canvas_ && !awaitingPassword_; };
  auto writable = [this] { return canvas_ && !awaitingPassword_ && !readOnly_; };
  auto onTopic = [this, writable] { return writable() && !commandTarget().isEmpty(); };
  auto add = [this](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    addPageCommand(QString::fromLatin1(id), label, std::move(enabled), std::move(run));
  };
  add("shortcut_guide", QStringLiteral("快捷键"), open, [this] { showShortcutGuide(); });
  add("center_map", QStringLiteral("居中显示导图"), open, [this] { canvas_->zoomResetAndCenter(); });
  add("qelt_cancel_card_drag", QStringLiteral("取消拖动"),
      [this] { return canvas_ && !canvas_->cardDrag().annotationId.isEmpty(); }, [this] { canvas_->cancelCardDrag(); });
  add("qelt_finish_editing", QStringLiteral("完成标注编辑"),
      [this, writable] { return writable() && !canvas_->editingAnnotationId().isEmpty(); },
      [this] {
        finishEditingAnnotation();
        if (canvas_->focusPolicy() != Qt::NoFocus) canvas_->setFocus(Qt::OtherFocusReason);
      });
  add("exit_format_painter", QStringLiteral("退出格式刷"), [this, writable] { return writable() && painter_.active; },
      [this] { escapeFormatPainter(); });
  add("clear_selection", QStringLiteral("取消选择"), [this, open] { return open() && !selection_.ids().isEmpty(); },
      [this] { selection_.clear(); });
  add("finish_topic_editing", QStringLiteral("完成编辑"), [this, open] { return open() && !selection_.editingId().isEmpty(); },
      [this] {
        if (!dropFreshTopic()) finishEditing();
      });
  add("delete_edited_topic", QStringLiteral("删除空白主题"),
      [this, writable] {
        const QString id = selection_.editingId();
        return writable() && !id.isEmpty() && id != document().rootNode.id &&
               canvas_->textController().text().trimmed().isEmpty();
      },
      [this] {
        const QString id = selection_.editingId();
        finishEditing();
        deleteNodes({id});
      });
  add("delete_connection", QStringLiteral("删除关系线"),
      [this, writable] {
        const int i = canvas_ ? canvas_->selectedConnection() : -1;
        return writable() && i >= 0 && i < static_cast<int>(document().connections.size());
      },
      [this] {
        const int index = canvas_->selectedConnection();
        canvas_->setSelectedConnection(-1);
        applyEdit([index](MindMapDocument& doc, EditSelection&) {
          if (index < 0 || index >= static_cast<int>(doc.connections.size())) return EditOutcome::none();
          doc.connections.erase(doc.connections.begin() + index);
          return EditOutcome::changedWith(QStringLiteral("已删除关系线"), kit::ToastKind::Success);
        });
      });
  add("apply_last_tags", QStringLiteral("添加上次的标签"), [this, onTopic] { return onTopic() && !lastAddedTags_.isEmpty(); },
      [this] { applyLastAddedTags(); });
  // Bold, italic and underline for the text being typed: a card's selection, else the
  // topic's selected text.
  using Toggle = void (richtext::MarkdownColorTextEditingController::*)();
  auto format = [this](Toggle toggle) {
    return [this, toggle] {
      if (!canvas_->editingAnnotationId().isEmpty()) {
        applyCardTextFormat([toggle](richtext::MarkdownColorTextEditingController& c) { (c.*toggle)(); });
        return;
      }
      (canvas_->textController().*toggle)();
    };
  };
  auto typingText = [this, writable] {
    return writable() && (!selection_.editingId().isEmpty() ||
                          (!canvas_->editingAnnotationId().isEmpty() && !canvas_->isEditingAnnotationTable()));
  };
  add("format_bold", QStringLiteral("加粗"), typingText, format(&richtext::MarkdownColorTextEditingController::toggleBold));
  add("format_italic", QStringLiteral("斜体"), typingText,
      format(&richtext::MarkdownColorTextEditingController::toggleItalic));
  add("format_underline", QStringLiteral("下划线"), typingText,
      format(&richtext::MarkdownColorTextEditingController::toggleUnderline));
}

// --- the keyboard guide and the tour ------------------------------------------------------------

void RavelMindMapEditor::showShortcutGuide() {
  const QColor section = QColor::fromRgba(document().customThemeColor.value_or(params_.themeColor.rgba()));
  QPointer<RavelMindMapEditor> self(this);
  showShortcutGuideDialog(this, section, [self](const QString& intent) {
    return self && self->commands_ && self->commands_->owns(intent);
  });
}

void RavelMindMapEditor::showEditorTour() {
  if (!services_.showTour || !canvas_ || left_) return;
  QList<kit::OnboardingStep> steps;
  for (const keys::TourStep& t : keys::editorTourSteps()) {
    kit::OnboardingStep s;
    // The ribbon names its tabs "ribbonTab:<title>"; a step whose target is missing centres.
    s.target = t.ribbonTab.isEmpty() ? static_cast<QWidget*>(undoButton_)
                                     : findChild<QWidget*>(QStringLiteral("ribbonTab:") + t.ribbonTab);
    s.icon = tourIcon(t.icon);
    s.title = t.title;
    s.label = t.label;
    s.description = t.description;
    steps << s;
  }
  scope_.spawn([](QPointer<RavelMindMapEditor> page, platform::PreferenceStore* prefs,
                  QList<kit::OnboardingStep> list) -> base::Task<> {
    if (!page) co_return;
    base::Task<bool> shown = kit::showFeatureOnboardingIfNeeded(page, prefs, keys::kEditorTourFeature, false, list);
    co_await std::move(shown);
  }(QPointer<RavelMindMapEditor>(this), services_.prefs, std::move(steps)));
}

}  // namespace hz::mindmap
