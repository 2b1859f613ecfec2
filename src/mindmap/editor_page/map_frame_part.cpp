/*
 * Builds the editor's title bar and its narrow-window title row, keeps both in step with the
 * document, and registers the page's theme, preview, zen-mode and menu commands. build() makes the
 * widgets once; later calls to update(), applyTheme() and setZenMode() change what they show, and
 * a resize of the bar re-runs the title layout through the event filter. Some buttons call the
 * page's callbacks directly, while the theme, preview and save buttons run commands of the page's
 * scope by id. Most methods return early when the bar, the canvas, the session or the scope is not
 * there yet, so they may be called around build() in varied order. previewPending_ decides whether
 * a generated map still offers discard and keep in place of save.
 */
#include "mindmap/editor_page/map_frame_part.h"

#include "editing/core/document_session.h"
#include "editing/ui/save_status_chip.h"
#include "editing/ui/session_chrome.h"
#include "engine/command_registry.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/widget_style.h"
#include "mindmap/chrome/canvas_backdrop.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/editor/editor_add_commands.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "mindmap/widgets/mind_map_selection_toolbar.h"
#include "scene/ui/zoom_bar.h"
#include "seams/core/not_available.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

// A round button of the preview pair: a mark in its colour on a light tint of it.
void tintRound(QToolButton* b, QColor color) {
  b->setFixedSize(30, 30);
  kit::useTintedChip(b, kit::fixedColor(color), 15, QMargins(), 0.14);
  kit::setFontWeight(b, QFont::Bold);
}

// A title cut with an ellipsis where its row has no room for the whole of it.
class ElidedTitle : public QLabel {
 public:
  explicit ElidedTitle(QWidget* parent) : QLabel(parent) {
    // Plain text shows a title that contains markup literally instead of formatting it.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  // A minimum width of zero lets the row squeeze the label below its text. QLabel's own minimum
  // would hold the full title's width, and the ellipsis would never be needed.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  // Replaces QLabel's painting altogether. The text is cut afresh for the current width at each
  // paint, so text() keeps the whole title and nothing has to be recomputed on a resize.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QRect r = contentsRect();
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
  }
};

}  // namespace

// --- the title bar -------------------------------------------------------------------------------

MapFramePart::MapFramePart(const MapPageContext& page, const seams::MindMapEditorParams& params, PageSide side)
    : page_(page), params_(params), side_(std::move(side)) {}

QToolButton* MapFramePart::barButton(const QString& text, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  // A click leaves the keyboard focus where it was, so pressing undo does not take it from a topic
  // being typed.
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

void MapFramePart::build(QVBoxLayout* column) {
  QWidget& page = page_.page;
  const kit::KitStyle s = kit::styleFor(&page);
  bar_ = new QWidget(&page);
  QWidget* bar = bar_;
  bar_->setObjectName(QStringLiteral("EditorTitleBar"));
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(6);
  back_ = barButton(QStringLiteral("‹ 返回"), QStringLiteral("返回"), bar_);
  // Leaving is a coroutine, so it is handed to the page's task scope instead of being awaited in
  // the click handler.
  connect(back_, &QAbstractButton::clicked, this, [this] { page_.scope.spawn(side_.exitAttempt()); });
  row->addWidget(back_);
  titleLabel_ = new ElidedTitle(bar_);
  titleLabel_->setFont(kit::kitFont(s.fonts.body));
  row->addWidget(titleLabel_);
  chip_ = new editing::SaveStatusChip(bar_);
  row->addWidget(chip_);
  readOnlyChip_ = new QLabel(QStringLiteral("只读"), bar_);
  readOnlyChip_->setTextFormat(Qt::PlainText);
  QFont chipFont = kit::kitFont(s.fonts.body);
  chipFont.setPixelSize(11);
  readOnlyChip_->setFont(chipFont);
  row->addWidget(readOnlyChip_);
  row->addStretch(1);
  undoButton_ = barButton(QStringLiteral("撤销"), QStringLiteral("撤销"), bar_);
  redoButton_ = barButton(QStringLiteral("重做"), QStringLiteral("重做"), bar_);
  // Must come after both buttons are made: showKeyHints() checks undoButton_ alone and then uses
  // redoButton_ as well. Without a scope it does nothing, and the plain tooltips stay.
  showKeyHints();
  fileButton_ = barButton(QStringLiteral("文件"), QStringLiteral("文件操作"), bar_);
  connect(undoButton_, &QAbstractButton::clicked, this, [this] { side_.undo(); });
  connect(redoButton_, &QAbstractButton::clicked, this, [this] { side_.redo(); });
  connect(fileButton_, &QAbstractButton::clicked, this, [this] { side_.showFileMenu(fileButton_); });
  row->addWidget(undoButton_);
  row->addWidget(redoButton_);
  row->addWidget(fileButton_);
  moreButton_ = barButton(QStringLiteral("⋯"), QStringLiteral("更多操作"), bar_);
  moreButton_->setAccessibleName(QStringLiteral("更多操作"));
  // Starts hidden, and titleSpace() takes no room for it until it is shown.
  moreButton_->hide();
  connect(moreButton_, &QAbstractButton::clicked, this, [this] { side_.showMoreMenu(moreButton_); });
  row->addWidget(moreButton_);
  // Widgets the page adds here stand between the more button and the theme, preview and save
  // buttons. titleSpace() counts them too, as it walks the whole row.
  if (side_.addToBar) side_.addToBar(row);

  previewPending_ = params_.isNewGeneratedPreview;
  // Makes a click handler for a command id. The scope is looked up at the click, since it is null
  // before the commands are built and once the page is going. The handler keeps the bare pointer,
  // so id must be a string literal or otherwise outlive the button.
  auto runner = [this](const char* id) {
    return [this, id] {
      if (page_.commands) page_.commands->run(QString::fromLatin1(id));
    };
  };
  themeButton_ = barButton(QString(), QStringLiteral("切换日夜间模式"), bar);
  themeButton_->setObjectName(QStringLiteral("EditorThemeSwitch"));
  connect(themeButton_, &QAbstractButton::clicked, this, runner("toggle_theme"));
  row->addWidget(themeButton_);
  discardPreviewButton_ = barButton(QStringLiteral("✕"), QStringLiteral("不满意 / 放弃并反馈"), bar);
  tintRound(static_cast<QToolButton*>(discardPreviewButton_), QColor(0xFFDC2626));
  connect(discardPreviewButton_, &QAbstractButton::clicked, this, runner("discard_preview"));
  row->addWidget(discardPreviewButton_);
  keepPreviewButton_ = barButton(QStringLiteral("✓"), QStringLiteral("保存并退出"), bar);
  tintRound(static_cast<QToolButton*>(keepPreviewButton_), QColor(0xFF16A34A));
  connect(keepPreviewButton_, &QAbstractButton::clicked, this, runner("keep_preview"));
  row->addWidget(keepPreviewButton_);
  saveButton_ = barButton(QStringLiteral("保存"), QStringLiteral("保存"), bar);
  connect(saveButton_, &QAbstractButton::clicked, this, runner("save_file"));
  row->addWidget(saveButton_);

  column->addWidget(bar_);
  // Sends the bar's resize events to eventFilter(), which lays the title out again.
  bar_->installEventFilter(this);
  narrowRow_ = new QWidget(&page);
  narrowRow_->setObjectName(QStringLiteral("EditorNarrowTitleRow"));
  narrowRow_->setFixedHeight(30);
  auto* narrow = new QHBoxLayout(narrowRow_);
  narrow->setContentsMargins(12, 0, 12, 0);
  narrow->setSpacing(8);
  narrowTitle_ = new ElidedTitle(narrowRow_);
  QFont narrowFont = kit::kitFont(s.fonts.body);
  narrowFont.setPixelSize(12);
  narrowTitle_->setFont(narrowFont);
  narrow->addWidget(narrowTitle_, 1);
  narrowChip_ = new editing::SaveStatusChip(narrowRow_);
  // Stretch 1 against 2 favours the status over the title. A row 360 pixels wide has 360 - 24 - 8
  // = 328 to share, about 109 for the title and 219 for the status where the size hints allow it.
  narrow->addWidget(narrowChip_, 2);
  narrowRow_->hide();
  column->addWidget(narrowRow_);
}

// Both chips are made in build(), so checking chip_ covers narrowChip_ as well.
void MapFramePart::updateChip() {
  editing::DocumentSession* session = side_.session();
  if (!chip_ || !session) return;
  chip_->setInputs(session->statusInputs());
  narrowChip_->setInputs(session->statusInputs());
}

// Width left in the bar for the title and its chips, or 0 before the bar is built. With margins of
// 8 + 8, spacing 6 and three shown buttons of 40 pixels, 16 + 120 + 18 = 154 is taken, so a bar of
// 800 leaves 646.
int MapFramePart::titleSpace() const {
  if (!bar_) return 0;
  const auto* row = static_cast<const QHBoxLayout*>(bar_->layout());
  const QMargins margins = row->contentsMargins();
  int taken = margins.left() + margins.right();
  int items = 0;
  for (int i = 0; i < row->count(); ++i) {
    QWidget* w = row->itemAt(i)->widget();
    // The stretch has no widget and is skipped. The title and both chips are left out because the
    // result decides whether they show; counting them would make the answer depend on itself.
    // isHidden() tells explicitly hidden widgets apart, so the sum also works before the window
    // itself is on screen.
    if (!w || w == titleLabel_ || w == chip_ || w == readOnlyChip_ || w->isHidden()) continue;
    taken += w->sizeHint().width();
    ++items;
  }
  // The spacing after each widget before the title and the actions.
  taken += items * row->spacing();
  return bar_->width() - taken;
}

// The event is only observed: the base class's answer is returned, so the bar still handles its
// own resize.
bool MapFramePart::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bar_ && event->type() == QEvent::Resize) updateTitleRows();
  return QObject::eventFilter(watched, event);
}

// Chooses between the title in the bar, the narrow row, and no title at all. At a window width of
// 599 the narrow row takes over; at 600 the bar shows the title if titleSpace() reaches the
// minimum. The width is the whole window's, not the page's.
void MapFramePart::updateTitleRows() {
  if (!bar_) return;
  editing::DocumentSession* session = side_.session();
  const bool narrow = page_.page.window()->width() < 600;
  // The session's answer wins once there is one; until then the page's own flag stands in.
  const bool readOnly = session ? session->isReadOnly() : page_.readOnly;
  // The bar shows the root topic's text for an untitled map; the narrow row the title itself.
  titleLabel_->setText(side_.title.isEmpty() ? page_.document().rootNode.text : side_.title);
  // A wide window whose bar has too little room left shows no title at all.
  const bool titled = !narrow && titleSpace() >= kTitleMinimumSpace;
  // The save chip and the read-only chip exclude each other, and both go when the title goes.
  titleLabel_->setVisible(titled);
  chip_->setVisible(titled && !readOnly);
  readOnlyChip_->setVisible(titled && readOnly);
  narrowTitle_->setText(side_.title);
  // The narrow row shows the save status on a read-only page too.
  if (session) narrowChip_->setInputs(session->statusInputs());
  // Zen mode hides this row here, while setZenMode() hides the bar itself.
  narrowRow_->setVisible(narrow && !zenMode_);
}

// Before the bar is built there is no chip to ask, and the answer is the read-only text then too.
QString MapFramePart::saveStatusText() const {
  if (page_.readOnly || !chip_) return QStringLiteral("只读");
  return chip_->label();
}

void MapFramePart::updateUndoButtons() {
  if (!undoButton_) return;
  undoButton_->setEnabled(side_.canUndo());
  redoButton_->setEnabled(side_.canRedo());
}

void MapFramePart::showKeyHints() {
  if (!undoButton_ || !page_.commands) return;
  // Bound once. The callback runs this same method, and the bound() check keeps those later runs
  // from binding again.
  if (!hintBinding_.bound()) hintBinding_.bind(&page_.commands->registry(), page_.commands->id(), [this] { showKeyHints(); });
  const auto tip = [this](QAbstractButton* b, const QString& text, const QString& id) {
    const QString hint = page_.commands->withShortcut(text, id);
    // An unchanged tooltip is left alone.
    if (b->toolTip() != hint) b->setToolTip(hint);
  };
  tip(undoButton_, QStringLiteral("撤销"), QStringLiteral("undo"));
  tip(redoButton_, QStringLiteral("重做"), QStringLiteral("redo"));
  // The zoom bar's centre button does what the page's zoom_reset does.
  if (page_.canvas && page_.canvas->zoomBar())
    page_.canvas->zoomBar()->setFitKey(page_.commands->shortcutText(QStringLiteral("zoom_reset")));
}

void MapFramePart::setZenMode(bool on) {
  // A repeated value ends here, so zenModeChanged() is called for real changes alone.
  if (zenMode_ == on) return;
  zenMode_ = on;
  if (bar_) bar_->setVisible(!on);
  // Reads zenMode_, so it has to follow the assignment above.
  updateTitleRows();
  side_.zenModeChanged();
}

void MapFramePart::applyTheme() {
  if (!page_.canvas || !readOnlyChip_) return;
  const kit::KitStyle s = kit::styleFor(&page_.page);
  kit::setTextColor(readOnlyChip_, s.colors.textCaption);
  const MapTheme now = page_.canvas->theme();
  // Just the brightness follows the window; the map's chosen editor theme is passed back
  // unchanged.
  if (now.dark != s.colors.dark) page_.canvas->setTheme(s.colors.dark, now.editorTheme);
  applyBrightness(s.colors.dark);
  // applyBrightness() refreshes the bar on a light or dark switch alone, so the first pass and a
  // theme change of equal brightness need this call.
  update();
}

void MapFramePart::update() {
  if (!bar_) return;
  // This may touch both chips; updateTitleRows() comes after it so that its choice of what is
  // visible stands.
  if (editing::DocumentSession* session = side_.session()) editing::showSessionState(*session, *chip_, *readOnlyChip_);
  updateTitleRows();
  undoButton_->setVisible(!page_.readOnly && !page_.awaitingPassword);
  redoButton_->setVisible(!page_.readOnly && !page_.awaitingPassword);
  fileButton_->setVisible(!page_.awaitingPassword);
  updateUndoButtons();
  // build() runs addToBar before it makes themeButton_, so the bar can exist without that button.
  // Without a scope, the save button's state cannot be asked and the overlays are not updated.
  if (!themeButton_ || !page_.commands) return;
  const bool dark = kit::styleFor(&page_.page).colors.dark;
  // A sun leads to the light theme, a moon to the dark one.
  themeButton_->setText(dark ? QStringLiteral("☀") : QStringLiteral("☾"));
  // Hidden when the page was given no way to switch the theme.
  themeButton_->setVisible(static_cast<bool>(side_.setDarkTheme));
  // A writable preview shows ✕ and ✓, a read-only preview ✕ alone, an ordinary writable map the
  // save button, and a map awaiting its password none of the three.
  const bool preview = previewPending_ && !page_.awaitingPassword;
  discardPreviewButton_->setVisible(preview);
  keepPreviewButton_->setVisible(preview && !page_.readOnly);
  saveButton_->setVisible(!preview && !page_.readOnly && !page_.awaitingPassword);
  saveButton_->setEnabled(page_.commands->isEnabled(QStringLiteral("save_file")));
  side_.updateOverlays();
}

void MapFramePart::applyBrightness(bool dark) {
  // The first call merely records the brightness. Of the calls false, false, true, the third alone
  // counts as a switch.
  const bool switched = lastDark_ && *lastDark_ != dark;
  lastDark_ = dark;
  if (!switched || !page_.canvas) return;
  // A colour of the map that no longer suits the theme is left out, not dropped from the
  // map: switching back shows it again, and a colour picked afterwards shows at once.
  const std::optional<Argb> hidden = canvasColorHiddenAfterSwitch(page_.document().canvasCustomBgColor, dark);
  // Compared before the canvas is given the colour, as afterwards the two would match and the
  // message would never appear. An empty value passed on below lets the map's colour show again.
  const bool newlyHidden = hidden && page_.canvas->theme().hiddenCanvasColor != hidden;
  page_.canvas->setHiddenCanvasColor(hidden);
  if (newlyHidden) page_.say(QStringLiteral("画布背景色与当前主题不协调，已暂时跟随主题（导图仍保留该颜色）"));
  update();
}

base::Task<> MapFramePart::keepPreview() {
  // The page may be destroyed while the save runs, so self is tested before any member is read
  // after the wait.
  QPointer<MapFramePart> self(this);
  base::Task<bool> saving = side_.save();
  const bool saved = co_await std::move(saving);
  // A failed save reports itself; the page stays a preview with both buttons.
  if (!self || !saved || page_.left) co_return;
  previewPending_ = false;
  side_.previewKept();
}

void MapFramePart::leavePreviewUnsaved() {
  // Does nothing once keepPreview() has cleared the flag or the page has already been left, so
  // leave() is not called for a kept map.
  if (!previewPending_ || page_.left) return;
  side_.leave();
}

// --- adding several topics -------------------------------------------------------------------------

base::Task<> MapFramePart::addMultipleTopics(QString nodeId) {
  // nodeId is taken by value because the coroutine outlives its caller's statement while the
  // dialog is open.
  if (page_.readOnly || !page_.document().findNode(nodeId)) co_return;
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
    // The field's text is read as the argument, before close() starts to take the dialog down.
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("确定"), [r, field] {
      if (r) r->close(QVariant(field->text()));
    }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("添加多个子主题"), content, {cancel, ok});
  };
  QPointer<MapFramePart> self(this);
  base::Task<std::optional<QVariant>> shown = kit::showAppGlassDialog(&page_.page, std::move(builder), true);
  const std::optional<QVariant> typed = co_await std::move(shown);
  // A dialog closed without a value ends here, and read-only is asked again because it may have
  // changed during the wait.
  if (!self || !typed || page_.readOnly) co_return;
  const QString text = typed->toString();
  // The topic may have gone while the dialog was open; the selection stays as it is.
  page_.applyEdit([nodeId, text](MindMapDocument& doc, editing::SelectionOwner&) {
    // However many lines were typed, this is one edit and so one undo step; when no topic was
    // added the outcome is none and no step is due.
    const AddResult added = addMultipleChildren(doc, nodeId, text);
    return added.changed ? EditOutcome::changedWith() : EditOutcome::none();
  });
}

// --- commands --------------------------------------------------------------------------------------

void MapFramePart::buildCommands() {
  // p refers to the page context itself, so the lambdas that capture it by reference stay valid
  // after this method returns.
  const MapPageContext& p = page_;
  auto open = [&p] { return p.open(); };
  auto writable = [&p] { return p.writable(); };
  // Also off while a topic is being typed, unless a context menu names another topic.
  auto onTopic = [&p, writable] { return writable() && !p.target().isEmpty() && !p.typing(); };
  auto add = [&p](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    p.add(QString::fromLatin1(id), label, std::move(enabled), std::move(run));
  };
  // The theme belongs to the window: a read-only page switches it too.
  add("toggle_theme", QStringLiteral("切换日夜间模式"), [this, open] { return open() && side_.setDarkTheme; },
      [this] { side_.setDarkTheme(!kit::styleFor(&page_.page).colors.dark); });
  add("keep_preview", QStringLiteral("保存并退出"), [this, writable] { return writable() && previewPending_; },
      [this] { page_.scope.spawn(keepPreview()); });
  // The feedback sheet comes with the editor's AI tools.
  add("discard_preview", QStringLiteral("不满意 / 放弃并反馈"), [this, open] { return open() && previewPending_; },
      [&p] { p.say(seams::notAvailableYet(QStringLiteral("不满意 / 放弃并反馈"))); });
  // Asks neither for an open nor for a writable page, so zen mode can be left in any state.
  add("exit_zen_mode", QStringLiteral("退出全屏模式"), [this] { return zenMode_; }, [this] {
    setZenMode(false);
    page_.say(QStringLiteral("已退出全屏模式"));
  });
  // The target is read as the command starts and copied into the coroutine: a menu's topic is
  // named only while its entry runs, not for as long as the dialog is open.
  add("add_multiple_topics", QStringLiteral("多个主题"), onTopic,
      [this] { page_.scope.spawn(addMultipleTopics(page_.target())); });
  add("node_action_menu", QStringLiteral("操作菜单"), onTopic, [this, &p] {
    const QString id = p.target();
    const std::optional<QRectF> card = p.canvas->nodeSceneRect(id);
    // From scene to canvas coordinates, then to the screen below. A card at (100, 50) sized 80 by
    // 40 has its centre at (140, 70), which a plain zoom of 2 maps to (280, 140). A topic with no
    // card on the canvas gets the menu at the canvas's centre.
    const QPoint centre = card ? p.canvas->viewTransform().map(card->center()).toPoint() : p.canvas->rect().center();
    side_.showNodeMenu(p.canvas->mapToGlobal(centre), id);
  });
  // The split buttons' arrows of the ribbon: their menus under the button (a fixed point of
  // the page before the button is laid out).
  add("paste_menu", QStringLiteral("粘贴选项"), onTopic,
      [this] { side_.showPasteMenu(side_.belowRibbonButton(QStringLiteral("粘贴"), QPoint(120, 100))); });
  // Off while the root is the primary selection, since deleting the selection leaves the root in
  // place.
  add("delete_menu", QStringLiteral("删除选项"),
      [&p, onTopic] { return onTopic() && p.selection.primaryId() != p.document().rootNode.id; },
      [this] { side_.showDeleteMenu(side_.belowRibbonButton(QStringLiteral("删除"), QPoint(360, 100))); });
}

}  // namespace hz::mindmap
