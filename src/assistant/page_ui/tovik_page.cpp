/*
 * Assembles the assistant page and links its widgets to the chat object that holds the
 * conversation. Most user actions run as commands: a click stores its row, tile or text in an
 * action member and then runs an id registered in buildCommands. Changes flow back through the
 * chat's signals, which syncMessages and syncFromChat copy into the panel, the composer and the
 * top bar. layoutPanes places the panes by hand, side by side on a wide page or one at a time
 * behind tabs. File picks are coroutines held by scope_, which the destructor ends before the
 * widgets go.
 */
#include "assistant/page_ui/tovik_page.h"

#include "assistant/chat/assistant_chat.h"
#include "assistant/chat/skill_engine.h"
#include "assistant/page_ui/chat_panel.h"
#include "assistant/page_ui/composer.h"
#include "assistant/panes_ui/workspace_left_pane.h"
#include "assistant/retrieval/source_refs.h"
#include "assistant/spaces_ui/workspace_top_bar.h"
#include "base/async_scope.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/window_registry.h"
#include "engine/ui/navigator.h"
#include "kit/core/kit_style.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "platform/preference_store.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace hz::assistant {

namespace {

const QString kToggleLeft = QStringLiteral("tovik_toggle_left_panel");
const QString kToggleRight = QStringLiteral("tovik_toggle_right_panel");
const QString kClosePage = QStringLiteral("tovik_close");
const QString kAskSuggestion = QStringLiteral("tovik_ask_suggestion");
const QString kPreviewPicture = QStringLiteral("tovik_preview_picture");
// The position in this array is the tab index used throughout: 0 sources, 1 chat, 2 studio. The
// titles below and the panes array in layoutPanes must keep the same order.
const QString kNarrowTabs[3] = {QStringLiteral("tovik_tab_sources"), QStringLiteral("tovik_tab_chat"),
                                QStringLiteral("tovik_tab_studio")};
const QString kNarrowTabTitles[3] = {QStringLiteral("来源与历史"), QStringLiteral("对话"), QStringLiteral("工作室")};

constexpr int kTopBarHeight = 54;
constexpr int kSplitterWidth = 14;  // a 10-pixel touch area with 2 pixels on each side

void logPage(const QString& line) { base::logLine(QStringLiteral("[TovikPage] ") + line); }

// A missing key, a null value and a non-object all give an empty string, so callers can chain
// fallbacks on isEmpty() without checking the shape of the message first.
QString jsonText(const base::Json& obj, const char* key) {
  if (!obj.is_object() || !obj.contains(key) || obj[key].is_null()) return {};
  return base::jsonValueText(obj[key]);
}

base::Task<std::optional<QString>> pickWithDialog(AttachmentSource source, QWidget* parent) {
  QString filter;
  if (source == AttachmentSource::Document) {
    filter = QStringLiteral("资料 (*.pdf *.doc *.docx *.txt *.ppt *.pptx *.xlsx *.xls *.md *.png *.jpg *.jpeg)");
  } else {
    filter = QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.heic)");
  }
  // Opens a modal dialog and does not return until it closes, although the function is a
  // coroutine. Album and Camera share the picture filter. A cancelled dialog gives an empty path,
  // reported as nullopt.
  const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
  if (path.isEmpty()) co_return std::nullopt;
  co_return path;
}

QToolButton* barButton(const QString& objectName, const QString& text, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(objectName);
  b->setText(text);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedSize(36, 36);
  b->setFont(kit::kitFont(16));
  return b;
}

// A pane's rounded background.
class PaneCard : public QWidget {
 public:
  explicit PaneCard(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitColors c = kit::styleFor(this).colors;
    const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18);
    // In the dark theme the fill and outline come from the style; the light theme uses fixed slate
    // tones.
    p.fillPath(path, c.dark ? c.card : QColor(0xF8, 0xFA, 0xFC));
    p.setPen(QPen(c.dark ? c.cardBorder : QColor(0xE2, 0xE8, 0xF0), 1));
    p.drawPath(path);
  }
};

}  // namespace

// ---- Splitter ----

PaneSplitter::PaneSplitter(std::function<void(double)> onDrag, std::function<void()> onEnd, QWidget* parent)
    : QWidget(parent), onDrag_(std::move(onDrag)), onEnd_(std::move(onEnd)) {
  // Both callbacks are called without a check, so both have to be set. The fixed width must match
  // the room layoutPanes reserves for the handle.
  setCursor(Qt::SplitHCursor);
  setFixedWidth(kSplitterWidth);
}

void PaneSplitter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  // The bar is 48 high and centred in the wider handle, so the grab area is larger than what is
  // drawn. It doubles from 1.5 to 3 pixels while dragging.
  const double w = dragging_ ? 3.0 : 1.5;
  const QRectF bar(width() / 2.0 - w / 2, height() / 2.0 - 24, w, 48);
  if (dragging_) {
    kit::paintBoxShadow(p, bar, w / 2, kit::withAlpha(c.primary, 0.45), QPointF(0, 0), 8);
    p.fillPath(kit::roundedPath(bar, w / 2), c.primary);
  } else {
    p.fillPath(kit::roundedPath(bar, w / 2), c.dark ? QColor(255, 255, 255, 46) : QColor(0xCB, 0xD5, 0xE1));
  }
}

void PaneSplitter::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Global coordinates are needed because the handle moves under the pointer when the panes are
  // laid out again; a local x would shift along with the handle.
  lastX_ = e->globalPosition().x();
}

void PaneSplitter::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  const double x = e->globalPosition().x();
  // Set on the first move rather than on the press, so a plain click does not count as a drag.
  dragging_ = true;
  update();
  // Reports the step since the last event, not the distance from the press. Pressing at 500 and
  // moving to 506 and then 509 gives steps of 6 and 3.
  onDrag_(x - lastX_);
  lastX_ = x;
}

void PaneSplitter::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const bool was = dragging_;
  dragging_ = false;
  update();
  // A click without movement ends quietly, so the pane widths are not saved for nothing.
  if (was) onEnd_();
}

// ---- The page ----

TovikPage::TovikPage(TovikPageArgs args, TovikPageDeps deps, QWidget* parent)
    : QWidget(parent),
      args_(std::move(args)),
      deps_(std::move(deps)),
      scope_(std::make_unique<base::AsyncScope>(base::AsyncScope::loggingAs(QStringLiteral("[TovikPage] ")))) {
  setObjectName(QStringLiteral("tovikPage"));
  if (deps_.prefs) {
    // The stored width may lie outside the limits, so it is clamped on reading too. Without a
    // store, or without a saved value, the default applies.
    leftWidth_ = std::clamp(deps_.prefs->getDouble(kPrefLeftWidth).value_or(kDefaultLeftWidth), kMinLeftWidth, kMaxLeftWidth);
    rightWidth_ =
        std::clamp(deps_.prefs->getDouble(kPrefRightWidth).value_or(kDefaultRightWidth), kMinRightWidth, kMaxRightWidth);
  }
  // createChat must be set and return a chat: the result is used at once, and the command and sync
  // code below rely on chat_ without checking it.
  chat_ = deps_.createChat(this);
  chat_->setMapContext(args_.bookTitle, args_.chapterTitle, args_.nodeTitle);

  // Comes before the bars and panes so that commands_ exists when their builders get the page. The
  // builders for the top bar and the history list run before panel_ is created, so they must not
  // call composer().
  buildCommands();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  buildTopBar();
  column->addWidget(topBar_);
  buildNarrowTabs();
  column->addWidget(narrowTabs_);

  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("tovikBody"));
  // The panes are not in a layout. Watching the body's resize events is what makes layoutPanes
  // follow its size.
  body_->installEventFilter(this);
  column->addWidget(body_, 1);

  leftPane_ = new PaneCard(body_);
  leftPane_->setObjectName(QStringLiteral("tovikLeftPane"));
  auto* leftColumn = new QVBoxLayout(leftPane_);
  leftColumn->setContentsMargins(8, 8, 8, 8);
  if (deps_.buildHistoryList) {
    if (QWidget* list = deps_.buildHistoryList(*this, leftPane_)) leftColumn->addWidget(list, 1);
  } else {
    leftColumn->addStretch(1);
  }
  panel_ = new ChatPanel(body_);
  studioPane_ = new PaneCard(body_);
  studioPane_->setObjectName(QStringLiteral("tovikStudioPane"));
  if (deps_.buildStudioPane) {
    if (QWidget* studio = deps_.buildStudioPane(*this, studioPane_)) {
      auto* studioColumn = new QVBoxLayout(studioPane_);
      studioColumn->setContentsMargins(0, 0, 0, 0);
      studioColumn->addWidget(studio);
      // The studio column opens only after the hook has delivered a widget; a missing hook or a
      // null result leaves the flag as it was.
      rightCollapsed_ = false;
    }
  }
  leftSplitter_ = new PaneSplitter([this](double dx) { dragLeftSplitter(dx); }, [this] { endSplitterDrag(); }, body_);
  leftSplitter_->setObjectName(QStringLiteral("tovikLeftSplitter"));
  rightSplitter_ = new PaneSplitter([this](double dx) { dragRightSplitter(dx); }, [this] { endSplitterDrag(); }, body_);
  rightSplitter_->setObjectName(QStringLiteral("tovikRightSplitter"));

  Composer* composer = panel_->composer();
  connect(panel_, &ChatPanel::actionRequested, this, &TovikPage::runPanelAction);
  // Panel and composer share one entry point, so the composer's index arrives as the row parameter
  // of runPanelAction.
  connect(composer, &Composer::commandRequested, this, &TovikPage::runPanelAction);
  connect(panel_, &ChatPanel::linkTapped, this, &TovikPage::openLink);
  connect(panel_, &ChatPanel::pictureTapped, this, [this](const QString& path) {
    // Commands take no arguments, so the path is parked in actionText_ and read by the command's
    // run function. The assignment has to come before run.
    actionText_ = path;
    commands_->run(kPreviewPicture);
  });
  connect(panel_, &ChatPanel::suggestionTapped, this, [this](const QString& question) {
    actionText_ = question;
    commands_->run(kAskSuggestion);
  });
  connect(composer, &Composer::attachmentsChanged, this, [this] {
    // Breaks the loop between the two lists. The composer's change goes to the chat, and when
    // syncFromChat hands the same list back, setAttachments sees no difference and stops.
    if (chat_->pendingAttachments() != panel_->composer()->attachments())
      chat_->setPendingAttachments(panel_->composer()->attachments());
  });
  connect(composer, &Composer::filesDropped, this, [this](int count) {
    showToast(QStringLiteral("已添加 %1 个文件至对话附件").arg(count), kit::ToastKind::Success, 2000);
  });
  // Whether kSend is enabled depends on the text, so whoever displays the commands must be told
  // after each edit.
  connect(composer, &Composer::textChanged, this, [this] { commands_->notifyChanged(); });
  if (deps_.attachSkillMentions) deps_.attachSkillMentions(*this, *composer);

  connect(chat_, &AssistantChat::messagesChanged, this, &TovikPage::syncMessages);
  connect(chat_, &AssistantChat::loadingChanged, this, [this](bool on) {
    panel_->setLoading(on);
    commands_->notifyChanged();
  });
  connect(chat_, &AssistantChat::changed, this, &TovikPage::syncFromChat);
  connect(chat_, &AssistantChat::notebooksChanged, this, &TovikPage::syncFromChat);
  connect(chat_, &AssistantChat::scrollToBottomRequested, panel_, &ChatPanel::scrollToBottom);
  connect(chat_, &AssistantChat::inputCleared, this, [this] { panel_->composer()->setText(QString()); });
  connect(chat_, &AssistantChat::inputReplaced, this, [this](const QString& text) { panel_->composer()->setText(text); });
  connect(chat_, &AssistantChat::toast, this, [this](ChatToastKind kind, const QString& text) {
    // Any kind other than success and error is shown as a normal toast.
    const kit::ToastKind k = kind == ChatToastKind::success ? kit::ToastKind::Success
                             : kind == ChatToastKind::error ? kit::ToastKind::Error
                                                            : kit::ToastKind::Normal;
    showToast(text, k);
  });
  if (SkillEngine* skills = chat_->skills()) connect(skills, &SkillEngine::changed, this, &TovikPage::syncFromChat);

  // Shows the chat's present state before start(). The signals are already connected, so whatever
  // start() changes reaches the widgets as well.
  syncMessages();
  syncFromChat();
  chat_->start();

  if (args_.initialPrompt && !args_.initialPrompt->isEmpty()) {
    composer->setText(*args_.initialPrompt);
    QPointer<TovikPage> self(this);
    // Sends when control returns to the event loop, after the constructor has finished and the
    // caller has had a chance to show the page. With this as the context the timer is dropped if
    // the page is destroyed first.
    QTimer::singleShot(0, this, [self] {
      if (self) self->commands_->run(commands::kSend);
    });
  }
}

TovikPage::~TovikPage() {
  // Pending picks end before the widgets they would touch.
  scope_.reset();
}

Composer* TovikPage::composer() const { return panel_->composer(); }

// ---- Commands ----

void TovikPage::buildCommands() {
  engine::CommandRegistry& registry = engine::windowRegistry(deps_.commands, "TovikPage");
  commands_ = std::make_unique<engine::CommandScope>(registry, QStringLiteral("tovik_page"));
  // An empty enabled function marks a command without a condition of its own. A command the scope
  // refuses is logged with the reason, and the page goes on without it.
  auto add = [this](const QString& id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    engine::Command c;
    c.id = id;
    c.label = label;
    c.enabled = std::move(enabled);
    c.run = std::move(run);
    QString why;
    if (!commands_->add(std::move(c), &why)) logPage(why);
  };
  // Attachments alone cannot be sent, because canSend() looks at the text. A running answer blocks
  // sending too.
  add(commands::kSend, QStringLiteral("发送提问"), [this] { return composer()->canSend() && !chat_->isLoading(); },
      [this] {
        Composer* c = composer();
        // A copy, since attachments() returns a reference to the list that is cleared a few lines
        // below.
        const QStringList files = c->attachments();
        // A refused message leaves the text and the files in the composer, so the user loses
        // nothing.
        if (!chat_->sendMessage(c->text(), files)) return;
        c->setText(QString());
        c->setAttachments({});
        // Clearing the composer normally empties the chat's list through attachmentsChanged. If
        // the strip was already empty that signal does not fire, and files still pending in the
        // chat have to be cleared directly.
        if (!chat_->pendingAttachments().isEmpty()) chat_->setPendingAttachments({});
      });
  add(commands::kAttachMenu, QStringLiteral("添加附件"), {}, [this] {
    Composer* c = composer();
    c->setAttachmentMenuOpen(!c->isAttachmentMenuOpen());
  });
  // The scope owns the running pick, so closing the page during a pick ends the task along with
  // it.
  add(commands::kPickAlbum, QStringLiteral("从相册选择"), {}, [this] { scope_->spawn(pick(AttachmentSource::Album)); });
  add(commands::kPickCamera, QStringLiteral("拍摄照片"), {}, [this] { scope_->spawn(pick(AttachmentSource::Camera)); });
  add(commands::kPickDocument, QStringLiteral("上传文档/课件"), {},
      [this] { scope_->spawn(pick(AttachmentSource::Document)); });
  add(commands::kRemoveAttachment, QStringLiteral("移除附件"), {}, [this] { composer()->removeAttachment(actionTile_); });
  // run dereferences skills() without a check and relies on this enabled test.
  add(commands::kClearSkill, QStringLiteral("移除技能"), [this] { return chat_->skills() != nullptr; },
      [this] { chat_->skills()->selectSkill(std::nullopt); });
  add(commands::kCopyQuestion, QStringLiteral("复制提问"), {}, [this] {
    QGuiApplication::clipboard()->setText(jsonText(messageAt(actionRow_), "content"));
    showToast(QStringLiteral("已复制提问内容"), kit::ToastKind::Success);
  });
  add(commands::kCopyAnswer, QStringLiteral("复制回答"), {}, [this] {
    QGuiApplication::clipboard()->setText(jsonText(messageAt(actionRow_), "content"));
    showToast(QStringLiteral("已复制回答内容"), kit::ToastKind::Success);
  });
  add(commands::kRegenerate, QStringLiteral("重新生成"), [this] { return !chat_->isLoading() && !chat_->messages().empty(); },
      [this] { chat_->regenerate(); });
  add(commands::kSaveToNote, QStringLiteral("保存到笔记"), {}, [this] {
    // A named session "心电图" gives the title "心电图 · 笔记"; a chat that still has the default title
    // gets a fixed note title instead.
    const QString title = chat_->sessionTitle() == AssistantChat::kNewChatTitle
                              ? QStringLiteral("对话整理笔记")
                              : chat_->sessionTitle() + QStringLiteral(" · 笔记");
    // Citation markers refer to the message's own source list, which does not go along with the
    // note, so they are taken out of the text.
    const QString content = withoutCitationMarkers(jsonText(messageAt(actionRow_), "content"));
    if (deps_.saveToNote) {
      deps_.saveToNote(*this, title, content);
    } else {
      logPage(QStringLiteral("保存到笔记 is not available"));
    }
  });
  add(commands::kPracticeQuiz, QStringLiteral("练一练"), {}, [this] {
    const base::Json m = messageAt(actionRow_);
    // The first non-empty value wins: the message's own field, then what the page was opened with,
    // then a fixed label. A message without quiz_subject on a page with a book title uses the book
    // title.
    auto pickText = [](QString first, const std::optional<QString>& second, const QString& last) {
      if (!first.isEmpty()) return first;
      if (second && !second->isEmpty()) return *second;
      return last;
    };
    PracticeQuizRequest r;
    r.subject = pickText(jsonText(m, "quiz_subject"), args_.bookTitle, QStringLiteral("医学综合"));
    r.chapter = pickText(jsonText(m, "quiz_chapter"), args_.chapterTitle, QStringLiteral("默认章节"));
    r.questions = m.is_object() && m.contains("quiz_questions_data") ? m["quiz_questions_data"] : base::Json::array();
    r.nodeTitle = pickText(jsonText(m, "quiz_node_title"), args_.nodeTitle, QStringLiteral("智能问答"));
    // Only an integer is taken as the count. A missing, null or fractional value gives 3.
    r.displayLastN = m.is_object() && m.contains("quiz_new_count") && m["quiz_new_count"].is_number_integer()
                         ? m["quiz_new_count"].get<int>()
                         : 3;
    if (deps_.practiceQuiz) {
      deps_.practiceQuiz(*this, r);
    } else {
      logPage(QStringLiteral("练一练 is not available"));
    }
  });
  // Enabled on a wide page only: the narrow layout shows one pane per tab and does not look at the
  // collapse flags.
  add(kToggleLeft, QStringLiteral("收起/展开左侧栏"), [this] { return isWide(); }, [this] {
    leftCollapsed_ = !leftCollapsed_;
    syncTopBar();
    layoutPanes();
  });
  add(kToggleRight, QStringLiteral("收起/展开右侧 Studio 栏"), [this] { return isWide(); }, [this] {
    rightCollapsed_ = !rightCollapsed_;
    syncTopBar();
    layoutPanes();
  });
  add(kClosePage, QStringLiteral("关闭面板"), {}, [this] {
    // The opener's callback takes precedence. Without one the page asks the navigator to close it,
    // which does so only if the page is on top.
    if (args_.onClose) {
      args_.onClose();
    } else {
      engine::ui::Navigator::popIfTop(this);
    }
  });
  for (int i = 0; i < 3; ++i) add(kNarrowTabs[i], kNarrowTabTitles[i], {}, [this, i] { setNarrowTabIndex(i); });
  add(kAskSuggestion, QStringLiteral("提问推荐问题"), {}, [this] { askQuestion(actionText_); });
  add(kPreviewPicture, QStringLiteral("查看图片"), {}, [this] { showPicture(actionText_); });
}

void TovikPage::runPanelAction(const QString& id, int row) {
  // Tile and row indexes are kept apart, so removing a file does not disturb the remembered
  // message row. The composer's other buttons pass -1, which messageAt answers with a null value.
  if (id == commands::kRemoveAttachment) {
    actionTile_ = row;
  } else {
    actionRow_ = row;
  }
  commands_->run(id);
}

base::Json TovikPage::messageAt(int row) const {
  // Returns a copy, or a null Json for a row outside the list. The row comes from an earlier
  // click, and the messages may have changed since.
  const base::Json& list = chat_->messages();
  return list.is_array() && row >= 0 && row < static_cast<int>(list.size()) ? list[static_cast<size_t>(row)] : base::Json();
}

// ---- Top bar and tabs ----

void TovikPage::buildTopBar() {
  if (deps_.buildTopBar) {
    // A bar from the hook replaces the built-in one entirely, so toggleLeft_, closeButton_ and the
    // other parts are not created in that case. A null result falls through to the built-in bar.
    if ((workspaceBar_ = deps_.buildTopBar(*this, this))) {
      topBar_ = workspaceBar_;
      return;
    }
  }
  topBar_ = new QWidget(this);
  topBar_->setObjectName(QStringLiteral("tovikTopBar"));
  topBar_->setFixedHeight(kTopBarHeight);
  auto* row = new QHBoxLayout(topBar_);
  row->setContentsMargins(14, 0, 14, 0);
  row->setSpacing(8);
  toggleLeft_ = barButton(QStringLiteral("tovikToggleLeft"), QStringLiteral("◧"), topBar_);
  connect(toggleLeft_, &QToolButton::clicked, this, [this] { commands_->run(kToggleLeft); });
  row->addWidget(toggleLeft_);
  closeButton_ = barButton(QStringLiteral("tovikClose"), QStringLiteral("✕"), topBar_);
  closeButton_->setToolTip(QStringLiteral("关闭面板"));
  connect(closeButton_, &QToolButton::clicked, this, [this] { commands_->run(kClosePage); });
  row->addWidget(closeButton_);
  subjectLabel_ = new QLabel(topBar_);
  subjectLabel_->setObjectName(QStringLiteral("tovikSubject"));
  subjectLabel_->setFont(kit::kitFont(14.5, 700));
  row->addWidget(subjectLabel_);
  row->addStretch(1);
  if (deps_.buildModelPill) {
    if (QWidget* pill = deps_.buildModelPill(*this, topBar_)) row->addWidget(pill);
  }
  row->addStretch(1);
  toggleRight_ = barButton(QStringLiteral("tovikToggleRight"), QStringLiteral("◨"), topBar_);
  connect(toggleRight_, &QToolButton::clicked, this, [this] { commands_->run(kToggleRight); });
  row->addWidget(toggleRight_);
}

void TovikPage::buildNarrowTabs() {
  narrowTabs_ = new NarrowTabBar(this);
  narrowTabs_->setObjectName(QStringLiteral("tovikNarrowTabs"));
  narrowTabs_->setCurrentIndex(narrowTab_);
  // The tab index selects the command id directly, so the bar must report values from 0 to 2.
  connect(narrowTabs_, &NarrowTabBar::tabTapped, this, [this](int i) { commands_->run(kNarrowTabs[i]); });
}

void TovikPage::syncTopBar() {
  const bool wide = isWide();
  narrowTabs_->setVisible(!wide);
  narrowTabs_->setCurrentIndex(narrowTab_);
  if (workspaceBar_) {
    workspaceBar_->setWide(wide);
    workspaceBar_->setLeftPanelCollapsed(leftCollapsed_);
    workspaceBar_->setRightPanelCollapsed(rightCollapsed_);
    // Must return here: the widgets used below exist only when the page built its own bar.
    return;
  }
  toggleLeft_->setVisible(wide);
  toggleLeft_->setToolTip(leftCollapsed_ ? QStringLiteral("展开左侧历史与资料栏") : QStringLiteral("收起左侧栏"));
  toggleRight_->setVisible(wide);
  toggleRight_->setToolTip(rightCollapsed_ ? QStringLiteral("展开右侧 Studio 栏") : QStringLiteral("收起右侧 Studio 栏"));
  // An embedded page is never wide, so in effect the button shows on an embedded page that is not
  // floating.
  closeButton_->setVisible(!wide && args_.isEmbedded && !args_.isFloating);
  const auto& notebook = chat_->activeNotebook();
  // A title made of spaces trims to empty and falls back to the general label, as does a chat
  // without a notebook.
  const QString title = notebook ? notebook->title.trimmed() : QString();
  subjectLabel_->setText(title.isEmpty() ? QStringLiteral("医学综合") : title);
}

void TovikPage::setNarrowTabIndex(int index) {
  // An index outside the three tabs is ignored. On a wide page the choice is stored without moving
  // the panes, and applies once the page becomes narrow.
  if (index < 0 || index > 2) return;
  narrowTab_ = index;
  syncTopBar();
  layoutPanes();
}

// ---- Layout ----

bool TovikPage::isWide() const { return width() >= kWideMinWidth && !args_.isEmbedded; }

void TovikPage::layoutPanes() {
  // Lets a call that arrives before the constructor has made the body pass without effect.
  if (!body_) return;
  const QRect area = body_->rect();
  if (isWide()) {
    const QRect row = area.adjusted(12, 4, -12, -12);
    int x = row.left();
    // QRect::right() is the last pixel inside the rectangle, so adding 1 gives the edge the widths
    // are subtracted from. With a body 1400 wide and panes of 280 and 320, the row runs from 12 to
    // 1388, the chat starts at 12 + 280 + 14 = 306 and ends at 1388 - 320 - 14 = 1054, which
    // leaves it 748.
    const int right = row.right() + 1;
    leftPane_->setVisible(!leftCollapsed_);
    leftSplitter_->setVisible(!leftCollapsed_);
    studioPane_->setVisible(!rightCollapsed_);
    rightSplitter_->setVisible(!rightCollapsed_);
    if (!leftCollapsed_) {
      // The width is stored as a double, so fractional drag steps add up; the fraction is dropped
      // only for the geometry.
      const int w = static_cast<int>(leftWidth_);
      leftPane_->setGeometry(x, row.top(), w, row.height());
      x += w;
      leftSplitter_->setGeometry(x, row.top(), kSplitterWidth, row.height());
      x += kSplitterWidth;
    }
    int chatRight = right;
    if (!rightCollapsed_) {
      const int w = static_cast<int>(rightWidth_);
      studioPane_->setGeometry(right - w, row.top(), w, row.height());
      rightSplitter_->setGeometry(right - w - kSplitterWidth, row.top(), kSplitterWidth, row.height());
      chatRight = right - w - kSplitterWidth;
    }
    // The chat takes what remains, nothing when the panes take it all.
    panel_->setGeometry(x, row.top(), std::max(0, chatRight - x), row.height());
    panel_->setVisible(chatRight > x);
    panel_->setBottomOffset(14);
  } else {
    const QRect one = area.adjusted(8, 4, -8, -8);
    leftSplitter_->hide();
    rightSplitter_->hide();
    // The order has to match the tab indexes. All three panes get the same rectangle and only the
    // chosen one is visible, so switching tabs needs no other placement.
    QWidget* panes[3] = {leftPane_, panel_, studioPane_};
    for (int i = 0; i < 3; ++i) {
      panes[i]->setGeometry(one);
      panes[i]->setVisible(i == narrowTab_);
    }
    panel_->setBottomOffset(12);
  }
}

void TovikPage::dragLeftSplitter(double dx) {
  draggingLeft_ = true;
  // Clamped at each step, so the width never leaves its limits even during a drag. Laying out at
  // once makes the panes follow the pointer.
  leftWidth_ = std::clamp(leftWidth_ + dx, kMinLeftWidth, kMaxLeftWidth);
  layoutPanes();
}

void TovikPage::dragRightSplitter(double dx) {
  draggingRight_ = true;
  // The right pane lies beyond its handle, so a move to the right makes it narrower: 320 with a
  // step of 10 becomes 310, within the limits.
  rightWidth_ = std::clamp(rightWidth_ - dx, kMinRightWidth, kMaxRightWidth);
  layoutPanes();
}

void TovikPage::endSplitterDrag() {
  draggingLeft_ = draggingRight_ = false;
  // Saving waits for the end of the drag, so the store is not written at every mouse move. Both
  // widths are written whichever handle was used.
  savePanelWidths();
}

void TovikPage::savePanelWidths() {
  if (!deps_.prefs) return;
  deps_.prefs->setDouble(kPrefLeftWidth, leftWidth_);
  deps_.prefs->setDouble(kPrefRightWidth, rightWidth_);
}

void TovikPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Only the bars are refreshed here, because the new width may have crossed the limit for the
  // wide layout. The panes follow later, through the body's own resize.
  syncTopBar();
}

bool TovikPage::eventFilter(QObject* watched, QEvent* e) {
  // The panes follow the body's size, which the column sets after the page's own.
  if (watched == body_ && e->type() == QEvent::Resize) layoutPanes();
  return QWidget::eventFilter(watched, e);
}

void TovikPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The scope is active while the page is shown, and hideEvent ends that, so a hidden page does
  // not keep its commands active.
  commands_->activate();
  layoutPanes();
}

void TovikPage::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  commands_->deactivate();
}

// ---- What the chat holds ----

void TovikPage::syncMessages() {
  panel_->setMessages(chat_->messages());
  panel_->setLoading(chat_->isLoading());
  // Regenerate is enabled according to the message list and the loading state, so the command
  // states have to be read again.
  commands_->notifyChanged();
}

void TovikPage::syncFromChat() {
  ChatWelcome w;
  w.useKnowledgeBase = chat_->useKnowledgeBase();
  w.allSubjects = chat_->isAllSubjectsMode();
  // The session's own subject wins over the notebook's title. With neither, the welcome keeps its
  // default subject.
  if (chat_->sessionSubject() && !chat_->sessionSubject()->isEmpty()) {
    w.subject = *chat_->sessionSubject();
  } else if (chat_->activeNotebook()) {
    w.subject = chat_->activeNotebook()->title;
  }
  const std::vector<NotebookSourceItem> selected = chat_->selectedSources();
  // Joins the suggestions of all selected sources in their order; equal questions are not merged.
  for (const NotebookSourceItem& s : selected) w.suggestions << s.suggestedQuestions;
  panel_->setWelcome(w);
  panel_->setLoading(chat_->isLoading());
  Composer* c = composer();
  c->setSourceCount(static_cast<int>(selected.size()));
  // May emit attachmentsChanged while this sync is running. The handler finds both lists equal and
  // leaves the chat alone, so the sync does not start itself again.
  c->setAttachments(chat_->pendingAttachments());
  std::optional<ComposerSkill> chip;
  if (SkillEngine* skills = chat_->skills()) {
    // The chat's skill type is reduced to what the chip needs. Without an engine or an active
    // skill, chip stays empty and the composer hides its chip.
    if (const std::optional<AssistantSkill> s = skills->activeSkill()) chip = ComposerSkill{s->id, s->name, QStringLiteral("✨")};
  }
  c->setActiveSkill(chip);
  syncTopBar();
  commands_->notifyChanged();
}

// ---- Links ----

void TovikPage::openLink(int row, const QString& text, const QString& href) {
  if (href.isEmpty()) return;
  if (href.startsWith(kNoteScheme)) {
    // The path is percent-encoded in the link. Decoding has to come first, or the Chinese
    // annotation prefix tested below would not match.
    const QString path = QUrl::fromPercentEncoding(href.mid(kNoteScheme.size()).toUtf8());
    const QString annotation = QStringLiteral("我的批注 - ");
    if (path.startsWith(annotation)) {
      if (deps_.openAnnotation) deps_.openAnnotation(*this, path.mid(annotation.size()));
      return;
    }
    if (deps_.openNote) deps_.openNote(*this, noteTargetOfPath(path), text);
    return;
  }
  if (href.startsWith(kSourceScheme)) {
    // Source numbers count within one answer, so the row is needed to find the list the link
    // refers to. A message without a sources array ends the lookup quietly.
    const base::Json message = messageAt(row);
    if (!message.is_object() || !message.contains("sources") || !message["sources"].is_array()) return;
    const int index = SourceRefs::indexOf(message["sources"], sourceLinkNumber(href));
    if (index < 0) return;
    openCitation(message["sources"][static_cast<size_t>(index)]);
    return;
  }
  // Any other link in an answer stays inert.
  logPage(QStringLiteral("链接未打开: ") + href);
}

void TovikPage::openCitation(const base::Json& entry) {
  const QString snippet = citationSnippet(entry);
  const QString source = jsonText(entry, "source");
  const QString title = jsonText(entry, "source_title");
  // Each kind of source has its own target: tables, annotations and notes go to hooks of the
  // page's owner, while study material and official sources open a dialog here.
  switch (citationKind(entry)) {
    case CitationKind::SubjectTable:
    case CitationKind::TableNote:
    case CitationKind::ComparisonTable:
      if (deps_.openTableCitation) {
        deps_.openTableCitation(*this, entry);
      } else {
        logPage(QStringLiteral("表格引用 is not available"));
      }
      return;
    case CitationKind::StudyMaterial: {
      // A missing or non-numeric page counts as 0, and the location line is left out then.
      const double page = entry.contains("page") && entry["page"].is_number() ? entry["page"].get<double>() : 0;
      QString body;
      // The theme's blue, read on the dialog's panel.
      const kit::KitStyle style = kit::styleFor(this);
      const QColor blue = kit::readableOn(style.colors.info, style.colors.card);
      if (page > 0)
        body += QStringLiteral("<p><b style='color:%1'>定位：第 %2 页</b></p>").arg(blue.name(), base::jsonValueText(entry["page"]));
      QString text = snippet;
      // Falls back step by step: the snippet, then the entry's "docs" text, then a fixed notice,
      // so the dialog is never blank.
      if (text.isEmpty()) text = jsonText(entry, "docs");
      if (text.isEmpty()) text = QStringLiteral("无详细引用文本");
      // The label shows rich text, so the source text is escaped first: "a < b" stays readable
      // instead of starting a tag. The line breaks come after the escaping, or the <br> tags would
      // themselves be shown as text.
      body += QStringLiteral("<p>") + text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
              QStringLiteral("</p>");
      const QString heading = QStringLiteral("📁 引用资料: ") + (title.isEmpty() ? QStringLiteral("我的参考资料") : title);
      // heading and body are captured by value, so the builder does not depend on this function's
      // locals. The button keeps a pointer to the route and therefore needs it to live as long as
      // the dialog.
      kit::openAppGlassDialog(this, [heading, body](kit::GlassDialogRoute& route) -> QWidget* {
        auto* content = new QLabel(body);
        content->setObjectName(QStringLiteral("citationDialogText"));
        content->setTextFormat(Qt::RichText);
        content->setWordWrap(true);
        content->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* ok = new kit::AppGlassDialogAction(QStringLiteral("知道了"), [r = &route] { r->close(); }, true);
        return new kit::AppGlassAlertDialog(heading, content, {ok});
      });
      return;
    }
    case CitationKind::Official: {
      const QString text = snippet.isEmpty() ? QStringLiteral("国家医考与统编教材核心依据") : snippet;
      kit::openAppGlassDialog(this, [text](kit::GlassDialogRoute& route) -> QWidget* {
        auto* ok = new kit::AppGlassDialogAction(QStringLiteral("确认"), [r = &route] { r->close(); }, true);
        return new kit::AppGlassAlertDialog(QStringLiteral("📖 官方知识来源"), text, {ok});
      });
      return;
    }
    case CitationKind::Annotation: {
      // Takes what follows the prefix, wherever the prefix stands, and relies on the source
      // containing it. In "X我的批注 - 心脏" the prefix starts at 1 and is 7 characters long, so the
      // name starts at 8: "心脏".
      const QString name = source.mid(source.indexOf(QStringLiteral("我的批注 - ")) + QStringLiteral("我的批注 - ").size());
      if (deps_.openAnnotation) deps_.openAnnotation(*this, name);
      return;
    }
    case CitationKind::Note:
      if (deps_.openNote) deps_.openNote(*this, noteTargetOfPath(source), snippet);
      return;
  }
}

void TovikPage::showPicture(const QString& path) {
  kit::GlassDialogOptions o;
  // Leaves 16 pixels on each side of the window, but never asks for less than 200.
  o.maxWidth = std::max(200, window()->width() - 32);
  kit::openAppGlassDialog(
      this,
      [path](kit::GlassDialogRoute& route) -> QWidget* {
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("attachmentPreview"));
        // The picture sits on the dialog's panel, in either theme.
        kit::BoxLook panel;
        panel.fill = [](const kit::KitStyle& st) { return st.colors.card; };
        panel.radius = kit::KitMetrics().dialog.radius;
        kit::useBoxLook(holder, panel);
        auto* v = new QVBoxLayout(holder);
        auto* close = new QToolButton(holder);
        close->setText(QStringLiteral("✕"));
        close->setObjectName(QStringLiteral("attachmentPreviewClose"));
        QObject::connect(close, &QToolButton::clicked, holder, [r = &route] { r->close(); });
        v->addWidget(close, 0, Qt::AlignRight);
        auto* picture = new QLabel(holder);
        const QPixmap pm(path);
        // Limiting the target to the picture's own size prevents enlarging. A picture of 1800 by
        // 700 gets the bound 900 by 700 and ends up 900 by 350; one of 400 by 300 keeps its size.
        picture->setPixmap(pm.scaled(QSize(900, 700).boundedTo(pm.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        picture->setAlignment(Qt::AlignCenter);
        v->addWidget(picture, 1);
        return holder;
      },
      o);
}

// ---- Attachments ----

base::Task<> TovikPage::pick(AttachmentSource source) {
  // Closes the menu before the first wait, so it is not left open behind the file dialog.
  composer()->setAttachmentMenuOpen(false);
  const bool image = source != AttachmentSource::Document;
  std::optional<QString> path;
  // Carries the error text out of the handler, so that the toast and the early return are dealt
  // with in one place after it.
  QString failure;
  try {
    // A named task: a conditional temporary in the awaited expression is destroyed twice
    // when the pick throws (GCC 12).
    base::Task<std::optional<QString>> picking = deps_.pickFile ? deps_.pickFile(source, this) : pickWithDialog(source, this);
    // The task may be suspended here for as long as the user takes. Using this afterwards relies
    // on the destructor ending scope_ before the page's widgets are gone.
    path = co_await picking;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure.isEmpty()) {
    showToast((image ? QStringLiteral("获取图片失败: ") : QStringLiteral("选择文件失败: ")) + failure, kit::ToastKind::Error);
    co_return;
  }
  // Cancelling is not an error: both no value and an empty path end the pick without a toast.
  if (!path || path->isEmpty()) co_return;
  // Emits attachmentsChanged, through which the chat's own pending list receives the file; nothing
  // more has to be passed on here.
  composer()->addPicked(*path);
  const QString name = QFileInfo(*path).fileName();
  const QString notice = source == AttachmentSource::Camera  ? QStringLiteral("已拍摄照片: ")
                         : source == AttachmentSource::Album ? QStringLiteral("已添加图片: ")
                                                             : QStringLiteral("已添加资料: ");
  showToast(notice + name, kit::ToastKind::Success);
}

// ---- Outside callers ----

void TovikPage::sendExternalPrompt(const QString& text) { chat_->sendExternalPrompt(text); }

void TovikPage::askQuestion(const QString& text) {
  // kSend reads the composer, so the text must be in place before the command runs. It replaces
  // any draft, and files waiting in the strip go along with the question.
  composer()->setText(text);
  // Brings the chat tab to the front on a narrow page, so the answer is visible when it arrives.
  setNarrowTabIndex(1);
  commands_->run(commands::kSend);
}

void TovikPage::refreshTab(bool force) {
  (void)force;
  // The reload runs in the page's scope, so it does not outlive the page.
  scope_->spawn(chat_->loadSessions());
}

QWidget* TovikPage::buildDrawerContent(QWidget* parent) {
  return deps_.buildDrawerContent ? deps_.buildDrawerContent(*this, parent) : nullptr;
}

void TovikPage::showToast(const QString& text, kit::ToastKind kind, int durationMs) {
  // Zero or a negative duration means the usual time for this kind of toast; the notice for
  // dropped files passes 2000 instead.
  const int ms = durationMs > 0 ? durationMs : kit::AppToast::durationFor(kind);
  // A hook supplied by the owner takes over the display completely, and receives the final
  // duration rather than the raw argument.
  if (deps_.toast) {
    deps_.toast(text, kind, ms);
  } else {
    kit::AppToast::show(this, text, kind, ms);
  }
}

}  // namespace hz::assistant
