/*
 * Builds the editor page's title bar with its narrow second row and keeps them in step with the
 * session, the window width, the theme and full-screen mode. build has to run first; until then
 * update and updateTitleRows return early. Signals and page events lead to update, which sets the
 * buttons and calls updateTitleRows, while updateParts switches between the ribbon and the compact
 * chrome. addCommands registers the commands behind many of the buttons, and previewPending_ and
 * zenMode_ decide whether some of them are enabled. Keeping a preview and adding several topics
 * are coroutines, so both check after waiting that this object still exists.
 */
#include "mindmap/page_modules/map_frame_part.h"

#include "editing/core/document_session.h"
#include "editing/ui/save_status_chip.h"
#include "editing/ui/session_chrome.h"
#include "engine/command_registry.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/box_look.h"
#include "kit/ui/flat_tool_button.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/widget_style.h"
#include "mindmap/chrome/canvas_backdrop.h"
#include "mindmap/chrome/ribbon_tabs.h"
#include "mindmap/chrome_ui/compact_dock.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/editor/editor_add_commands.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/page_modules/editor_page_services.h"
#include "mindmap/page_modules/map_compact_part.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_file_commands.h"
#include "mindmap/page_modules/map_floating_toolbars.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_outline_module.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/page_modules/map_style_side.h"
#include "mindmap/page_modules/map_sub_maps_module.h"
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
  // The 15 is half of the 30 pixel side set above; the two change together if the button is to
  // stay round.
  kit::useTintedChip(b, kit::fixedColor(color), 15, QMargins(), 0.14);
  kit::setFontWeight(b, QFont::Bold);
}

// A title cut with an ellipsis where its row has no room for the whole of it.
class ElidedTitle : public QLabel {
 public:
  explicit ElidedTitle(QWidget* parent) : QLabel(parent) {
    // Plain text, so that a title such as "<b>x</b>" is measured as typed, just as paintEvent
    // draws it.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  // A QLabel normally asks for enough width for its text, which would stop the row from shrinking.
  // A minimum width of 0 lets the layout squeeze the title, and paintEvent then shortens it.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QRect r = contentsRect();
    // Only the drawing is shortened; text() and the size hint keep the whole title, so it
    // reappears in full when the row grows.
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
  }
};

}  // namespace

// --- the title bar -------------------------------------------------------------------------------

MapFramePart::MapFramePart(Context context) : page_(context.page), context_(std::move(context)) {
  // The page's own show, palette, parent and resize events arrive in eventFilter, so the page
  // needs no code for this part.
  page_.page().installEventFilter(this);
  connect(&page_.state, &EditorDocumentState::modifiedChanged, this, &MapFramePart::updateChip);
  connect(&page_.editing, &MapDocumentEditing::chromeDue, this, &MapFramePart::update);
  // Per keystroke only the undo and redo buttons can change.
  connect(&page_.editing.textHistory(), &MapTextHistory::stepRecorded, this, &MapFramePart::updateUndoButtons);
  connect(&context_.styleSide, &MapStyleSide::partsChanged, this, &MapFramePart::updateParts);
}

// Creates the title bar and the narrow row under it, and returns the widget that holds both.
// Widgets join the row from left to right, so the order of the addWidget calls is the order on
// screen. What shows is settled later by update, updateTitleRows and updateParts.
QWidget* MapFramePart::build() {
  QWidget& page = page_.page();
  const kit::KitStyle s = kit::styleFor(&page);
  auto* top = new QWidget(&page);
  auto* column = new QVBoxLayout(top);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new QWidget(top);
  QWidget* bar = bar_;
  bar_->setObjectName(QStringLiteral("EditorTitleBar"));
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(6);
  back_ = kit::flatToolButton(QStringLiteral("‹ 返回"), QStringLiteral("返回"), bar_);
  connect(back_, &QAbstractButton::clicked, this, [this] {
    // The lambda is a coroutine, so it captures nothing and takes the frame as a parameter:
    // parameters are copied into the coroutine's own storage, while captures would vanish with the
    // temporary lambda at the first suspension.
    page_.scope().spawn([](editing::EditorPageFrame* frame) -> base::Task<> {
      base::Task<editing::LeaveOutcome> flow = frame->handleExit();
      co_await std::move(flow);
    }(&page_.frame));
  });
  row->addWidget(back_);
  titleLabel_ = new ElidedTitle(bar_);
  titleLabel_->setFont(kit::kitFont(s.fonts.body));
  row->addWidget(titleLabel_);
  // The chips are added to the row at this point, which puts them between the title and the
  // stretch. titleSpace leaves them out by comparing with these two pointers.
  const editing::EditorPageFrame::SessionChips chips = page_.frame.addSessionChips(row);
  chip_ = chips.chip;
  readOnlyChip_ = chips.readOnly;
  // Takes up the spare width, which pushes the actions to the right edge.
  row->addStretch(1);
  undoButton_ = kit::flatToolButton(QStringLiteral("撤销"), QStringLiteral("撤销"), bar_);
  redoButton_ = kit::flatToolButton(QStringLiteral("重做"), QStringLiteral("重做"), bar_);
  fileButton_ = kit::flatToolButton(QStringLiteral("文件"), QStringLiteral("文件操作"), bar_);
  connect(undoButton_, &QAbstractButton::clicked, &page_.editing, &MapDocumentEditing::undo);
  connect(redoButton_, &QAbstractButton::clicked, &page_.editing, &MapDocumentEditing::redo);
  connect(fileButton_, &QAbstractButton::clicked, this, [this] { context_.files.showMenu(fileButton_); });
  row->addWidget(undoButton_);
  row->addWidget(redoButton_);
  row->addWidget(fileButton_);
  moreButton_ = kit::flatToolButton(QStringLiteral("⋯"), QStringLiteral("更多操作"), bar_);
  moreButton_->setAccessibleName(QStringLiteral("更多操作"));
  // Stays hidden until updateParts finds the window too narrow for the ribbon.
  moreButton_->hide();
  connect(moreButton_, &QAbstractButton::clicked, this, [this] { context_.compact.showMoreMenu(moreButton_); });
  row->addWidget(moreButton_);
  context_.subMaps.buildChrome(row);

  // True from the start only for a freshly generated map. keepPreview clears it after a successful
  // save; until then the keep and discard pair takes the place of the save button.
  previewPending_ = context_.params.isNewGeneratedPreview;
  // Makes a click handler that runs a command by id. The registry is fetched at the click because
  // there may be none yet while the bar is built. The handler keeps the bare pointer, so id must
  // be a string literal or live just as long.
  auto runner = [this](const char* id) {
    return [this, id] {
      if (page_.commands()) page_.commands()->run(QString::fromLatin1(id));
    };
  };
  themeButton_ = kit::flatToolButton(QString(), QStringLiteral("切换日夜间模式"), bar);
  themeButton_->setObjectName(QStringLiteral("EditorThemeSwitch"));
  connect(themeButton_, &QAbstractButton::clicked, this, runner("toggle_theme"));
  row->addWidget(themeButton_);
  discardPreviewButton_ = kit::flatToolButton(QStringLiteral("✕"), QStringLiteral("不满意 / 放弃并反馈"), bar);
  tintRound(static_cast<QToolButton*>(discardPreviewButton_), QColor(0xFFDC2626));
  connect(discardPreviewButton_, &QAbstractButton::clicked, this, runner("discard_preview"));
  row->addWidget(discardPreviewButton_);
  keepPreviewButton_ = kit::flatToolButton(QStringLiteral("✓"), QStringLiteral("保存并退出"), bar);
  tintRound(static_cast<QToolButton*>(keepPreviewButton_), QColor(0xFF16A34A));
  connect(keepPreviewButton_, &QAbstractButton::clicked, this, runner("keep_preview"));
  row->addWidget(keepPreviewButton_);
  saveButton_ = kit::flatToolButton(QStringLiteral("保存"), QStringLiteral("保存"), bar);
  connect(saveButton_, &QAbstractButton::clicked, this, runner("save_file"));
  row->addWidget(saveButton_);

  column->addWidget(bar_);
  // The bar can change its width without the page doing so, and the title's room depends on the
  // bar.
  bar_->installEventFilter(this);
  narrowRow_ = new QWidget(top);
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
  narrow->addWidget(narrowChip_, 2);
  // updateTitleRows shows this row once the window turns out to be narrow.
  narrowRow_->hide();
  column->addWidget(narrowRow_);
  return top;
}

void MapFramePart::statusChanged() { updateTitleRows(); }

void MapFramePart::readOnlyChanged(bool) { update(); }

// Feeds the same save state to the bar's chip and the narrow row's chip, whichever is showing.
// Without a session there is no state to read and both keep what they had.
void MapFramePart::updateChip() {
  if (!chip_ || !page_.frame.hasSession()) return;
  const editing::SaveStatusInputs inputs = page_.frame.session().statusInputs();
  chip_->setInputs(inputs);
  narrowChip_->setInputs(inputs);
}

// The width left in the bar for the title and the chips together. With a 500 pixel bar, margins of
// 8 and 8 and three visible buttons of 60, it is 500 - 16 - 180 - 3 * 6 = 286. The result is
// negative when the buttons alone do not fit, and 0 before build.
int MapFramePart::titleSpace() const {
  if (!bar_) return 0;
  const auto* row = static_cast<const QHBoxLayout*>(bar_->layout());
  const QMargins margins = row->contentsMargins();
  int taken = margins.left() + margins.right();
  int items = 0;
  for (int i = 0; i < row->count(); ++i) {
    QWidget* w = row->itemAt(i)->widget();
    // The title and chips are left out because they are what the space is for; counting them would
    // make the answer depend on whether they show. The stretch has no widget and is skipped as
    // well. isHidden, unlike isVisible, also gives the right answer before the window is on
    // screen.
    if (!w || w == titleLabel_ || w == chip_ || w == readOnlyChip_ || w->isHidden()) continue;
    // The size hint is used, not the present width, since the layout may not yet have given the
    // widgets their new widths.
    taken += w->sizeHint().width();
    ++items;
  }
  // The spacing after each widget before the title and the actions.
  taken += items * row->spacing();
  return bar_->width() - taken;
}

// Watches the page and the title bar. It passes on the base class's answer, so the events still
// reach their widgets.
bool MapFramePart::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bar_ && event->type() == QEvent::Resize) updateTitleRows();
  if (watched == &page_.page()) {
    switch (event->type()) {
      case QEvent::Show:
        // The window's toasts rise above the zoom bar instead of covering it.
        if (page_.canvas && page_.canvas->zoomBar()) kit::ToastHost::of(&page_.page())->keepClearOf(page_.canvas->zoomBar());
        applyTheme();
        break;
      case QEvent::PaletteChange:
      // A new parent can bring another palette, so the colours are worked out again as for a
      // palette change.
      case QEvent::ParentChange:
        applyTheme();
        break;
      case QEvent::Resize:
        updateTitleRows();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

// Decides which title and which chip show. At a window width of 599 the narrow row takes over, at
// 600 the bar carries the title. The ribbon follows a separate test in updateParts.
void MapFramePart::updateTitleRows() {
  if (!bar_) return;
  const bool narrow = page_.page().window()->width() < 600;
  // The session's own answer counts where there is one; the page's answer stands in until then.
  const bool readOnly = page_.frame.hasSession() ? page_.frame.session().isReadOnly() : page_.readOnly();
  // The bar shows the root topic's text for an untitled map; the narrow row the title itself.
  const QString title = page_.editing.title();
  titleLabel_->setText(title.isEmpty() ? page_.document().rootNode.text : title);
  // A wide window whose bar has too little room left shows no title at all.
  const bool titled = !narrow && titleSpace() >= kTitleMinimumSpace;
  titleLabel_->setVisible(titled);
  // At most one of the two chips shows, and neither without the title.
  chip_->setVisible(titled && !readOnly);
  readOnlyChip_->setVisible(titled && readOnly);
  narrowTitle_->setText(title);
  // The narrow row shows the save status on a read-only page too.
  if (page_.frame.hasSession()) narrowChip_->setInputs(page_.frame.session().statusInputs());
  // Full-screen mode hides the bar in setZenMode; the narrow row is a widget of its own and has to
  // be held back here.
  narrowRow_->setVisible(narrow && !zenMode_);
}

// The bar's chip is read even while it is hidden on a narrow window, as updateChip feeds it
// regardless. Before build the answer is the read-only text.
QString MapFramePart::saveStatusText() const {
  if (page_.readOnly() || !chip_) return QStringLiteral("只读");
  return chip_->label();
}

void MapFramePart::updateUndoButtons() {
  if (!undoButton_) return;
  undoButton_->setEnabled(page_.editing.canUndo());
  redoButton_->setEnabled(page_.editing.canRedo());
}

void MapFramePart::showCommands(const engine::CommandScope& scope) {
  if (!undoButton_) return;
  const auto tip = [&scope](QAbstractButton* b, const QString& text, const QString& id) {
    // The tooltip is set only when it differs, because setToolTip sends the widget a change event
    // even for the same text.
    const QString hint = scope.withShortcut(text, id);
    if (b->toolTip() != hint) b->setToolTip(hint);
  };
  tip(undoButton_, QStringLiteral("撤销"), QStringLiteral("undo"));
  tip(redoButton_, QStringLiteral("重做"), QStringLiteral("redo"));
  // The zoom bar's centre button does what the page's zoom_reset does.
  if (page_.canvas && page_.canvas->zoomBar()) page_.canvas->zoomBar()->setFitKey(scope.shortcutText(QStringLiteral("zoom_reset")));
}

// The flag changes first, since updateTitleRows and updateParts read it. Asking for the present
// state does nothing, so zenModeChanged is emitted only for real switches. commandsChanged comes
// last because exit_zen_mode is enabled by this flag.
void MapFramePart::setZenMode(bool on) {
  if (zenMode_ == on) return;
  zenMode_ = on;
  if (bar_) bar_->setVisible(!on);
  updateTitleRows();
  Q_EMIT zenModeChanged(on);
  updateParts();
  page_.commandsChanged();
}

void MapFramePart::updateParts() {
  // The ribbon on a wide window, the compact chrome on a narrow one.
  const bool wide = showsDesktopRibbon(page_.page().window()->width());
  // Outside full-screen mode the ribbon and the compact chrome take turns; in it both are hidden.
  // Either may not exist yet, hence the checks.
  if (MindMapRibbon* ribbon = context_.ribbon.ribbon()) ribbon->setVisible(wide && !zenMode_);
  if (context_.compact.chrome()) context_.compact.chrome()->setVisible(!wide && !zenMode_);
  // Needs no test for full-screen mode, as the button goes away with the bar that contains it.
  if (moreButton_) moreButton_->setVisible(!wide);
  // The outline and the floating toolbars take a fresh look after the ribbon and the compact
  // chrome have been switched.
  context_.outline.update();
  context_.toolbars.update();
}

// Finds the global point under the middle of a ribbon button: for a button 40 wide and 24 high,
// its local point (20, 24). With the ribbon missing or hidden, as in full-screen mode, fallback is
// used and counts from the page's top left corner.
QPoint MapFramePart::belowRibbonButton(const QString& label, QPoint fallback) const {
  MindMapRibbon* ribbon = context_.ribbon.ribbon();
  kit::RibbonToolbarButton* b = ribbon ? ribbon->button(label) : nullptr;
  return b && b->isVisible() ? b->mapToGlobal(QPoint(b->width() / 2, b->height())) : page_.page().mapToGlobal(fallback);
}

void MapFramePart::applyTheme() {
  // Show and palette events can arrive before the canvas or the bar exists.
  if (!page_.canvas || !readOnlyChip_) return;
  const kit::KitStyle s = kit::styleFor(&page_.page());
  kit::setTextColor(readOnlyChip_, s.colors.textCaption);
  const MapTheme now = page_.canvas->theme();
  // Changes the canvas only when its brightness differs from the window's, and hands back the
  // map's own editorTheme as it was. This runs at each show, so an unconditional call would set
  // the same theme again and again.
  if (now.dark != s.colors.dark) page_.canvas->setTheme(s.colors.dark, now.editorTheme);
  applyBrightness(s.colors.dark);
  update();
}

// Brings the bar in line with the page: first the session's chips, then the title rows, then the
// buttons. It leaves after the undo buttons when there are no commands yet, and in that case
// barUpdated is not emitted.
void MapFramePart::update() {
  if (!bar_) return;
  if (page_.frame.hasSession()) editing::showSessionState(page_.frame.session(), *chip_, *readOnlyChip_);
  // Follows showSessionState so that the width rule has the last word on whether the chips show.
  updateTitleRows();
  undoButton_->setVisible(!page_.readOnly() && !page_.awaitingPassword());
  redoButton_->setVisible(!page_.readOnly() && !page_.awaitingPassword());
  fileButton_->setVisible(!page_.awaitingPassword());
  updateUndoButtons();
  if (!themeButton_ || !page_.commands()) return;
  const bool dark = kit::styleFor(&page_.page()).colors.dark;
  // A sun leads to the light theme, a moon to the dark one.
  themeButton_->setText(dark ? QStringLiteral("☀") : QStringLiteral("☾"));
  // The switch appears only if the host supplied a function to change the theme.
  themeButton_->setVisible(static_cast<bool>(context_.services.setDarkTheme));
  // A pending preview shows discard, plus keep if the page is writable, and no save button. An
  // ordinary writable map shows save alone, a read-only one none of the three. While a password is
  // awaited all three are hidden.
  const bool preview = previewPending_ && !page_.awaitingPassword();
  discardPreviewButton_->setVisible(preview);
  keepPreviewButton_->setVisible(preview && !page_.readOnly());
  saveButton_->setVisible(!preview && !page_.readOnly() && !page_.awaitingPassword());
  saveButton_->setEnabled(page_.commands()->isEnabled(QStringLiteral("save_file")));
  Q_EMIT barUpdated();
  page_.commandsChanged();
}

// Reacts to a change between light and dark, not to the first theme. The first call finds
// lastDark_ empty, records the value and returns, so opening a map hides no colour and shows no
// message; a later call with the other value goes on.
void MapFramePart::applyBrightness(bool dark) {
  const bool switched = lastDark_ && *lastDark_ != dark;
  lastDark_ = dark;
  if (!switched || !page_.canvas) return;
  // A colour of the map that no longer suits the theme is left out, not dropped from the
  // map: switching back shows it again, and a colour picked afterwards shows at once.
  const std::optional<Argb> hidden = canvasColorHiddenAfterSwitch(page_.document().canvasCustomBgColor, dark);
  // Has to be worked out before the next line overwrites the canvas's hidden colour. The message
  // then appears only when this colour was not hidden already. A colour that suits the theme gives
  // an empty value, which brings it back on the canvas.
  const bool newlyHidden = hidden && page_.canvas->theme().hiddenCanvasColor != hidden;
  page_.canvas->setHiddenCanvasColor(hidden);
  if (newlyHidden) page_.say(QStringLiteral("画布背景色与当前主题不协调，已暂时跟随主题（导图仍保留该颜色）"));
  update();
}

// Saves the generated map and, if that succeeds, turns it into an ordinary one and leaves the
// page. The page can close during the save, so self is tested first after the wait, before page_
// is used.
base::Task<> MapFramePart::keepPreview() {
  QPointer<MapFramePart> self(this);
  base::Task<editing::SaveOutcome> saving = page_.frame.session().save(false, true);
  const bool saved = co_await std::move(saving) == editing::SaveOutcome::Saved;
  // A failed save reports itself; the page stays a preview with both buttons.
  if (!self || !saved || page_.left()) co_return;
  // Cleared before updateChrome, so a refresh that follows no longer offers the keep and discard
  // buttons.
  previewPending_ = false;
  // The stored preview is kept: the session takes it as a map of its own and the page leaves.
  editing::DocumentSession& session = page_.frame.session();
  session.saveSession().keepPreview();
  page_.editing.updateChrome();
  session.leaveFlow().notifyExitAfterSaveIfNeeded();
  page_.frame.leave();
}

// Leaves through the frame directly and without saving. It does nothing once the preview has been
// kept or the page has been left, so a repeated call is harmless.
void MapFramePart::leavePreviewUnsaved() {
  if (!previewPending_ || page_.left()) return;
  page_.frame.leave();
}

// --- adding several topics -------------------------------------------------------------------------

base::Task<> MapFramePart::addMultipleTopics(QString nodeId) {
  // nodeId is taken by value because the coroutine goes on after its caller has returned. A
  // read-only page or an unknown topic ends it before a dialog opens.
  if (page_.readOnly() || !page_.document().findNode(nodeId)) co_return;
  // Captures nothing and takes its style from the route it is given, so the builder does not
  // depend on this object staying alive.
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
    // The actions hold the route weakly and do nothing if it has gone.
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
      if (r) r->close();
    });
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("确定"), [r, field] {
      // Closing with a value is what tells confirmation from cancelling: the text comes back
      // inside the QVariant, while the cancel action closes without one.
      if (r) r->close(QVariant(field->text()));
    }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("添加多个子主题"), content, {cancel, ok});
  };
  QPointer<MapFramePart> self(this);
  base::Task<std::optional<QVariant>> shown = kit::showAppGlassDialog(&page_.page(), std::move(builder), true);
  const std::optional<QVariant> typed = co_await std::move(shown);
  // The page may have closed or become read-only while the dialog was open, so both are checked
  // again. An empty typed means that nothing was confirmed.
  if (!self || !typed || page_.readOnly()) co_return;
  const QString text = typed->toString();
  // The topic may have gone while the dialog was open; the selection stays as it is.
  page_.applyEdit([nodeId, text](MindMapDocument& doc, editing::SelectionOwner&) {
    // All the lines go in through one edit. If no topic was added, the outcome says so and the
    // edit counts as no change.
    const AddResult added = addMultipleChildren(doc, nodeId, text);
    return added.changed ? EditOutcome::changedWith() : EditOutcome::none();
  });
}

// --- commands --------------------------------------------------------------------------------------

void MapFramePart::addCommands(engine::CommandScope&) {
  // The lambdas keep references to the page context and to this object and run long after this
  // method, so both have to outlive the registered commands.
  const MapPageContext& p = page_;
  auto open = [&p] { return p.open(); };
  auto writable = [&p] { return p.writable(); };
  // Also refuses while text is being typed, so a key meant for the text does not act on the topic.
  auto onTopic = [&p, writable] { return writable() && !p.target().isEmpty() && !p.typing(); };
  auto add = [&p](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    p.add(QString::fromLatin1(id), label, std::move(enabled), std::move(run));
  };
  // The theme belongs to the window: a read-only page switches it too.
  add("toggle_theme", QStringLiteral("切换日夜间模式"), [this, open] { return open() && context_.services.setDarkTheme; },
      [this] { context_.services.setDarkTheme(!kit::styleFor(&page_.page()).colors.dark); });
  add("keep_preview", QStringLiteral("保存并退出"), [this, writable] { return writable() && previewPending_; },
      [this] { page_.scope().spawn(keepPreview()); });
  // The feedback sheet comes with the editor's AI tools.
  add("discard_preview", QStringLiteral("不满意 / 放弃并反馈"), [this, open] { return open() && previewPending_; },
      [&p] { p.say(seams::notAvailableYet(QStringLiteral("不满意 / 放弃并反馈"))); });
  // Enabled by the flag alone, without asking whether the page is open, so full-screen mode can be
  // left in either case. Unlike toggle_zen_mode it confirms with a message.
  add("exit_zen_mode", QStringLiteral("退出全屏模式"), [this] { return zenMode_; }, [this] {
    setZenMode(false);
    page_.say(QStringLiteral("已退出全屏模式"));
  });
  // Goes to p.add directly because the helper above has no place for the last function, which
  // reports whether the mode is on.
  p.add(QStringLiteral("toggle_zen_mode"), QStringLiteral("全屏模式"), open, [this] { setZenMode(!zenMode_); },
        [this] { return zenMode_; });
  // History and the view.
  add("undo", QStringLiteral("撤销"), writable, [this] { page_.editing.undo(); });
  // Undo and redo are enabled on a writable page even with nothing to step to; canUndo and canRedo
  // govern only the bar's buttons.
  add("redo", QStringLiteral("重做"), writable, [this] { page_.editing.redo(); });
  add("zoom_in", QStringLiteral("放大"), open, [&p] { p.canvas->zoomIn(); });
  add("zoom_out", QStringLiteral("缩小"), open, [&p] { p.canvas->zoomOut(); });
  // The key and every fit button show the whole map.
  add("zoom_reset", QStringLiteral("自适应视野居中"), open, [&p] { p.canvas->fitViewToCenter(); });
  add("add_multiple_topics", QStringLiteral("多个主题"), onTopic,
      [this] { page_.scope().spawn(addMultipleTopics(page_.target())); });
  add("node_action_menu", QStringLiteral("操作菜单"), onTopic, [this, &p] {
    const QString id = p.target();
    const std::optional<QRectF> card = p.canvas->nodeSceneRect(id);
    // The card's centre is in scene coordinates and becomes canvas pixels through the view
    // transform: at scale 2 with an offset of (10, 0), the point (50, 30) lands on (110, 60). A
    // topic without a card gets the menu in the middle of the canvas.
    const QPoint centre = card ? p.canvas->viewTransform().map(card->center()).toPoint() : p.canvas->rect().center();
    context_.edits.showNodeMenu(p.canvas->mapToGlobal(centre), id);
  });
  // The split buttons' arrows of the ribbon: their menus under the button (a fixed point of
  // the page before the button is laid out).
  add("paste_menu", QStringLiteral("粘贴选项"), onTopic,
      [this] { context_.menus.showPasteDropdown(belowRibbonButton(QStringLiteral("粘贴"), QPoint(120, 100))); });
  // The root topic is excluded on top of the usual topic rule, so the delete menu is not offered
  // for it.
  add("delete_menu", QStringLiteral("删除选项"),
      [&p, onTopic] { return onTopic() && p.selection.primaryId() != p.document().rootNode.id; },
      [this] { context_.menus.showDeleteDropdown(belowRibbonButton(QStringLiteral("删除"), QPoint(360, 100))); });
}

}  // namespace hz::mindmap
