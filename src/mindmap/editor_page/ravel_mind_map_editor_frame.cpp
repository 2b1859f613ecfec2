// The page's frame around the canvas: the title bar's theme switch, save button and the two
// buttons of an AI preview; over the canvas the action pill at the selected topic and the
// exit button of zen mode. Each runs a command of the page, so a read-only page refuses them
// where commands are checked.
#include "engine/command_registry.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/widget_style.h"
#include "mindmap/chrome/canvas_backdrop.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/editor/editor_add_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "mindmap/widgets/mind_map_selection_toolbar.h"
#include "seams/core/not_available.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

constexpr int kPillGap = 6;
constexpr int kOverlayInset = 16;

// A round button of the preview pair: a mark in its colour on a light tint of it.
void tintRound(QToolButton* b, QColor color) {
  b->setFixedSize(30, 30);
  kit::useTintedChip(b, kit::fixedColor(color), 15, QMargins(), 0.14);
  kit::setFontWeight(b, QFont::Bold);
}

// Watches the canvas: a topic drag hides the pill while it runs, and every frame painted
// (a topic laid out anew) places it at its topic again.
class CanvasPillWatch : public QObject {
 public:
  CanvasPillWatch(QObject* parent, std::function<void()> onPointer, std::function<void()> onPaint)
      : QObject(parent), onPointer_(std::move(onPointer)), onPaint_(std::move(onPaint)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonRelease || (t == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons()))
      onPointer_();
    else if (t == QEvent::Paint)
      onPaint_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onPointer_;
  std::function<void()> onPaint_;
};

}  // namespace

// --- the title bar -------------------------------------------------------------------------------

void RavelMindMapEditor::buildFrameChrome(QHBoxLayout* row) {
  previewPending_ = params_.isNewGeneratedPreview;
  auto runner = [this](const char* id) {
    return [this, id] {
      if (commands_) commands_->run(QString::fromLatin1(id));
    };
  };
  themeButton_ = barButton(QString(), QStringLiteral("切换日夜间模式"), bar_);
  themeButton_->setObjectName(QStringLiteral("EditorThemeSwitch"));
  connect(themeButton_, &QAbstractButton::clicked, this, runner("toggle_theme"));
  row->addWidget(themeButton_);
  discardPreviewButton_ = barButton(QStringLiteral("✕"), QStringLiteral("不满意 / 放弃并反馈"), bar_);
  tintRound(static_cast<QToolButton*>(discardPreviewButton_), QColor(0xFFDC2626));
  connect(discardPreviewButton_, &QAbstractButton::clicked, this, runner("discard_preview"));
  row->addWidget(discardPreviewButton_);
  keepPreviewButton_ = barButton(QStringLiteral("✓"), QStringLiteral("保存并退出"), bar_);
  tintRound(static_cast<QToolButton*>(keepPreviewButton_), QColor(0xFF16A34A));
  connect(keepPreviewButton_, &QAbstractButton::clicked, this, runner("keep_preview"));
  row->addWidget(keepPreviewButton_);
  saveButton_ = barButton(QStringLiteral("保存"), QStringLiteral("保存"), bar_);
  connect(saveButton_, &QAbstractButton::clicked, this, runner("save_file"));
  row->addWidget(saveButton_);
}

void RavelMindMapEditor::updateFrameChrome() {
  if (!themeButton_ || !commands_) return;
  const bool dark = kit::styleFor(this).colors.dark;
  // A sun leads to the light theme, a moon to the dark one.
  themeButton_->setText(dark ? QStringLiteral("☀") : QStringLiteral("☾"));
  themeButton_->setVisible(static_cast<bool>(services_.setDarkTheme));
  const bool preview = previewPending_ && !awaitingPassword_;
  discardPreviewButton_->setVisible(preview);
  keepPreviewButton_->setVisible(preview && !readOnly_);
  saveButton_->setVisible(!preview && !readOnly_ && !awaitingPassword_);
  saveButton_->setEnabled(commands_->isEnabled(QStringLiteral("save_file")));
  updateCanvasOverlays();
}

void RavelMindMapEditor::applyBrightness(bool dark) {
  const bool switched = lastDark_ && *lastDark_ != dark;
  lastDark_ = dark;
  if (!switched || !canvas_) return;
  // A colour of the map that no longer suits the theme is left out, not dropped from the
  // map: switching back shows it again, and a colour picked afterwards shows at once.
  const std::optional<Argb> hidden = canvasColorHiddenAfterSwitch(document().canvasCustomBgColor, dark);
  const bool newlyHidden = hidden && canvas_->theme().hiddenCanvasColor != hidden;
  canvas_->setHiddenCanvasColor(hidden);
  if (newlyHidden) toast(QStringLiteral("画布背景色与当前主题不协调，已暂时跟随主题（导图仍保留该颜色）"));
  updateFrameChrome();
}

base::Task<> RavelMindMapEditor::keepPreview() {
  QPointer<RavelMindMapEditor> self(this);
  base::Task<bool> saving = save(true);
  const bool saved = co_await std::move(saving);
  // A failed save reports itself; the page stays a preview with both buttons.
  if (!self || !saved || left_) co_return;
  previewPending_ = false;
  session_->saveSession().keepPreview();
  updateChrome();
  session_->leaveFlow().notifyExitAfterSaveIfNeeded();
  leave();
}

void RavelMindMapEditor::leavePreviewUnsaved() {
  if (!previewPending_ || left_) return;
  leave();
}

// --- adding several topics -------------------------------------------------------------------------

base::Task<> RavelMindMapEditor::addMultipleTopics(QString nodeId) {
  if (readOnly_ || !document().findNode(nodeId)) co_return;
  kit::GlassDialogBuilder builder = [](kit::GlassDialogRoute& route) -> QWidget* {
    const kit::KitStyle s = kit::styleFor(&route);
    auto* content = new QWidget;
    content->setFixedWidth(340);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* line = new QLabel(QStringLiteral("请输入主题，每行一个："), content);
    line->setTextFormat(Qt::PlainText);
    line->setFont(kit::kitFont(s.fonts.dialog.body));
    kit::setTextColor(line, s.colors.textSecondary);
    v->addWidget(line);
    kit::GlassTextFieldOptions o;
    o.hintText = QStringLiteral("主题1\n主题2\n主题3");
    o.minLines = 5;
    o.maxLines = 10;
    o.multiline = true;
    o.autofocus = true;
    auto* field = new kit::AppGlassTextField(o, content);
    field->setObjectName(QStringLiteral("MultipleTopicsField"));
    v->addWidget(field);
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
      if (r) r->close();
    });
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("确定"), [r, field] {
      if (r) r->close(QVariant(field->text()));
    }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("添加多个子主题"), content, {cancel, ok});
  };
  QPointer<RavelMindMapEditor> self(this);
  base::Task<std::optional<QVariant>> shown = kit::showAppGlassDialog(this, std::move(builder), true);
  const std::optional<QVariant> typed = co_await std::move(shown);
  if (!self || !typed || readOnly_) co_return;
  const QString text = typed->toString();
  // The topic may have gone while the dialog was open; the selection stays as it is.
  applyEdit([nodeId, text](MindMapDocument& doc, EditSelection&) {
    EditorSelection target;
    target.setCurrent(nodeId);
    const AddResult added = addMultipleChildren(doc, target, text);
    return added.changed ? EditOutcome::changedWith() : EditOutcome::none();
  });
}

// --- the action pill and zen mode's exit button -----------------------------------------------------

void RavelMindMapEditor::buildCanvasOverlays() {
  pill_ = new MindMapSelectionToolbar(canvas_);
  pill_->setObjectName(QStringLiteral("NodeActionPill"));
  pill_->hide();
  zenExit_ = new MindMapSelectionToolbar(canvas_);
  zenExit_->setObjectName(QStringLiteral("ZenExitButton"));
  zenExit_->addButton(QStringLiteral("✕ 退出全屏模式"), QStringLiteral("退出全屏模式"), [this] {
    if (commands_) commands_->run(QStringLiteral("exit_zen_mode"));
  });
  zenExit_->hide();
  // The pill follows its topic as the view moves; other changes are settled first (a new
  // topic is laid out, a drag has started or ended).
  connect(canvas_, &MindMapCanvas::transformChanged, this, &RavelMindMapEditor::updateCanvasOverlays);
  auto later = [this] { QTimer::singleShot(0, this, &RavelMindMapEditor::updateCanvasOverlays); };
  connect(canvas_, &MindMapCanvas::editingChanged, this, later);
  connect(&selection_, &editing::SelectionOwner::selectionChanged, this, later);
  connect(&state_, &EditorDocumentState::historyChanged, this, later);
  connect(&state_, &EditorDocumentState::documentReplaced, this, later);
  canvas_->installEventFilter(new CanvasPillWatch(this, later, [this] {
    if (pill_ && pill_->isVisible()) placePill();
  }));
}

bool RavelMindMapEditor::pillWanted() const {
  if (!canvas_ || !services_.mindMapPrefs || !services_.mindMapPrefs->showActionPill()) return false;
  if (readOnly_ || awaitingPassword_) return false;
  const QString id = selection_.primaryId();
  if (id.isEmpty() || selection_.ids().size() != 1 || !selection_.editingId().isEmpty()) return false;
  const CanvasPaintSource* painted = canvas_;
  if (canvas_->isDragging() || !painted->draggedNodeIds().isEmpty() || painted->isReciting()) return false;
  return canvas_->ink().tool() == DrawingTool::none;
}

void RavelMindMapEditor::updateCanvasOverlays() {
  if (!pill_ || !zenExit_ || !canvas_) return;
  zenExit_->setVisible(zenMode_);
  if (zenMode_) {
    zenExit_->adjustSize();
    zenExit_->move(canvas_->width() - zenExit_->width() - kOverlayInset, kOverlayInset);
    zenExit_->raise();
  }
  const QString id = selection_.primaryId();
  const std::optional<QRectF> card = pillWanted() ? canvas_->nodeSceneRect(id) : std::nullopt;
  if (!card) {
    pill_->hide();
    pillNodeId_.clear();
    return;
  }
  if (pillNodeId_ != id || pill_->isHidden()) {
    pillNodeId_ = id;
    const bool root = id == document().rootNode.id;
    QPointer<RavelMindMapEditor> self(this);
    auto run = [self, id](const char* command) {
      return [self, id, command] {
        if (!self || !self->canvas_) return;
        self->canvas_->setFocus(Qt::OtherFocusReason);
        self->runCommandOn(QString::fromLatin1(command), id);
      };
    };
    const kit::KitStyle s = kit::styleFor(this);
    pill_->clear();
    pill_->addButton(QStringLiteral("↳"), QStringLiteral("添加子主题 (Tab)"), run("insert_child_node"));
    if (!root) pill_->addButton(QStringLiteral("⊕"), QStringLiteral("添加同级主题 (Enter)"), run("insert_sibling_node"));
    pill_->addDivider();
    pill_->addButton(QStringLiteral("⋯"), QStringLiteral("操作菜单 (模拟右键)"), run("node_action_menu"),
                     QColor(0xFF2563EB));
    if (!root) pill_->addButton(QStringLiteral("🗑"), QStringLiteral("删除 (Delete)"), run("delete"), s.colors.danger);
    pill_->adjustSize();
  }
  placePill();
  pill_->show();
  pill_->raise();
}

void RavelMindMapEditor::placePill() {
  const std::optional<QRectF> card = canvas_ ? canvas_->nodeSceneRect(pillNodeId_) : std::nullopt;
  if (!card) return;
  // Above the card's top edge, or below the card (its height before the zoom) when that
  // leaves no room; kept inside the canvas.
  const scene::ViewTransform& v = canvas_->viewTransform();
  const QPointF top = v.map(QPointF(card->center().x(), card->top()));
  const int w = pill_->width(), h = pill_->height();
  double y = top.y() - h - kPillGap;
  if (y < 10) y = top.y() + card->height() + kPillGap;
  double x = std::max(8.0, top.x() - w / 2.0);
  if (x + w > canvas_->width() - 8) x = canvas_->width() - w - 8;
  pill_->move(qRound(x), qRound(y));
}

MindMapSelectionToolbar* RavelMindMapEditor::actionPill() const { return pill_.data(); }
MindMapSelectionToolbar* RavelMindMapEditor::zenExitButton() const { return zenExit_.data(); }

// --- commands --------------------------------------------------------------------------------------

void RavelMindMapEditor::buildFrameCommands() {
  auto open = [this] { return canvas_ && !awaitingPassword_; };
  auto writable = [this] { return canvas_ && !awaitingPassword_ && !readOnly_; };
  auto onTopic = [this, writable] { return writable() && !commandTarget().isEmpty() && !commandTyping(); };
  auto add = [this](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    addPageCommand(QString::fromLatin1(id), label, std::move(enabled), std::move(run));
  };
  // The theme belongs to the window: a read-only page switches it too.
  add("toggle_theme", QStringLiteral("切换日夜间模式"), [this, open] { return open() && services_.setDarkTheme; },
      [this] { services_.setDarkTheme(!kit::styleFor(this).colors.dark); });
  add("keep_preview", QStringLiteral("保存并退出"), [this, writable] { return writable() && previewPending_; },
      [this] { scope_.spawn(keepPreview()); });
  // The feedback sheet comes with the editor's AI tools.
  add("discard_preview", QStringLiteral("不满意 / 放弃并反馈"), [this, open] { return open() && previewPending_; },
      [this] { toast(seams::notAvailableYet(QStringLiteral("不满意 / 放弃并反馈"))); });
  add("exit_zen_mode", QStringLiteral("退出全屏模式"), [this] { return zenMode_; }, [this] {
    setZenMode(false);
    toast(QStringLiteral("已退出全屏模式"));
  });
  add("add_multiple_topics", QStringLiteral("多个主题"), onTopic,
      [this] { scope_.spawn(addMultipleTopics(commandTarget())); });
  add("node_action_menu", QStringLiteral("操作菜单"), onTopic, [this] {
    const QString id = commandTarget();
    const std::optional<QRectF> card = canvas_->nodeSceneRect(id);
    const QPoint centre = card ? canvas_->viewTransform().map(card->center()).toPoint() : canvas_->rect().center();
    showNodeMenu(canvas_->mapToGlobal(centre), id);
  });
  // The split buttons' arrows of the ribbon: their menus under the button (a fixed point of
  // the page before the button is laid out).
  auto below = [this](const QString& label, QPoint fallback) {
    kit::RibbonToolbarButton* b = ribbon_ ? ribbon_->button(label) : nullptr;
    return b && b->isVisible() ? b->mapToGlobal(QPoint(b->width() / 2, b->height())) : mapToGlobal(fallback);
  };
  add("paste_menu", QStringLiteral("粘贴选项"), onTopic,
      [this, below] { showPasteDropdownMenu(below(QStringLiteral("粘贴"), QPoint(120, 100))); });
  add("delete_menu", QStringLiteral("删除选项"),
      [this, onTopic] { return onTopic() && selection_.primaryId() != document().rootNode.id; },
      [this, below] { showDeleteDropdownMenu(below(QStringLiteral("删除"), QPoint(360, 100))); });
}

}  // namespace hz::mindmap
