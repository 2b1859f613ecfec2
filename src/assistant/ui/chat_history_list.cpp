/*
 * Shows saved chats as rows that slide open, and sends what the user does through registered
 * commands. A row's signal leads to runOn, which stores the session id and runs a command; the
 * command's handler reads that id back and calls the matching entry of ChatHistoryActions. Changes
 * return the other way: followChat listens to the chat and hands its sessions to setSessions,
 * which rebuilds the rows. The commands are active only between the list's show and hide events,
 * and the chat's awaited operations run in the list's scope.
 */
#include "assistant/ui/chat_history_list.h"

#include "base/log.h"
#include "engine/command_registry.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::assistant {

namespace {

const QColor kPinOrange(0xFF, 0x98, 0x00);
const QColor kDeleteRed(0xF4, 0x43, 0x36);
// Horizontal distance in pixels from the press point; a shorter movement still counts as a tap.
constexpr int kSlideThreshold = 24;

}  // namespace

// ---- ChatHistoryRow ----

ChatHistoryRow::ChatHistoryRow(ai::ChatSession session, bool pinned, bool current, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), pinned_(pinned), current_(current) {
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(48);
  auto* row = new QHBoxLayout(this);
  // The left margin keeps the title clear of the painted icon, which spans x 16 to 34, leaving a
  // 10 px gap.
  row->setContentsMargins(44, 8, 14, 8);
  title_ = new kit::AdaptiveTitleText(session_.title, 14.0, current_ ? 600 : 400, 2, 0.8, this);
  if (current_) kit::setTextColor(title_, kit::colorsFor(this).primary());
  row->addWidget(title_, 1);
  // Pin: an outlined pin while pinned (it unpins), a filled one otherwise.
  pinAction_ = new QPushButton(pinned_ ? QStringLiteral("取消置顶") : QStringLiteral("置顶"), this);
  deleteAction_ = new QPushButton(QStringLiteral("删除"), this);
  // The actions stay outside the layout and are positioned by placeActions. Being flat, they draw
  // no panel of their own, so the coloured boxes from paintEvent show behind their text.
  for (QPushButton* b : {pinAction_, deleteAction_}) {
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->hide();
  }
  connect(pinAction_, &QPushButton::clicked, this, [this] {
    setRevealed(false);
    Q_EMIT pinTapped();
  });
  connect(deleteAction_, &QPushButton::clicked, this, [this] {
    setRevealed(false);
    Q_EMIT deleteTapped();
  });
}

// The early return makes repeated calls during one drag free and emits revealing once per opening.
// Closing emits nothing, so the list can close the other rows from its revealing handler without
// recursion.
void ChatHistoryRow::setRevealed(bool revealed) {
  if (revealed_ == revealed) return;
  revealed_ = revealed;
  if (revealed) Q_EMIT revealing();
  placeActions();
  update();
}

// A width of 305 gives w = 109 and half = 54: the pin takes 54 px and the delete action the
// remaining 55, so rounding leaves no gap at the row's end.
void ChatHistoryRow::placeActions() {
  // The two actions share 36 % of the row at its end.
  const int w = width() * 36 / 100;
  const int half = w / 2;
  pinAction_->setGeometry(width() - w, 0, half, height());
  deleteAction_->setGeometry(width() - w + half, 0, w - half, height());
  pinAction_->setVisible(revealed_);
  deleteAction_->setVisible(revealed_);
  // The buttons overlap the title's area, so they are raised above it.
  if (revealed_) {
    pinAction_->raise();
    deleteAction_->raise();
  }
}

// The actions' geometry depends on the row's width and height, so it is computed again on each
// resize.
void ChatHistoryRow::resizeEvent(QResizeEvent*) { placeActions(); }

void ChatHistoryRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = kit::isDark(this);
  const kit::AppColors c = kit::colorsFor(this);
  // Inset by half a pixel so that the 1 px outline falls inside the widget and is not clipped.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (current_) {
    p.setPen(QPen(c.primaryAlpha(0.35), 1));
    p.setBrush(c.primaryAlpha(dark ? 0.18 : 0.08));
  } else if (dark) {
    p.setPen(QPen(c.borderColor(true), 1));
    p.setBrush(c.cardBackground(true));
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 10));
  }
  p.drawPath(kit::roundedPath(box, 24));
  // Leading icon: a filled orange pin, else a chat bubble.
  const QRectF icon(16, (height() - 18) / 2.0, 18, 18);
  if (pinned_) {
    p.setPen(Qt::NoPen);
    p.setBrush(kPinOrange);
    p.drawEllipse(QRectF(icon.center().x() - 5, icon.top() + 1, 10, 10));
    p.setPen(QPen(kPinOrange, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(icon.center().x(), icon.top() + 10), QPointF(icon.center().x(), icon.bottom()));
  } else {
    p.setPen(QPen(current_ ? c.primary() : QColor(0x9E, 0x9E, 0x9E), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(kit::roundedPath(icon.adjusted(1, 2, -1, -4), 5));
  }
  if (revealed_) {
    // Must use the same 36 % share as placeActions, or the boxes drift from the buttons over them.
    // At width 300 the pin box spans x 195 to 243 and the delete box 249 to 297.
    const double w = width() * 0.36;
    const QRectF pin(width() - w + 3, 4, w / 2 - 6, height() - 8);
    const QRectF bin(width() - w / 2 + 3, 4, w / 2 - 6, height() - 8);
    p.setPen(Qt::NoPen);
    p.setBrush(kPinOrange);
    p.drawPath(kit::roundedPath(pin, 10));
    p.setBrush(kDeleteRed);
    p.drawPath(kit::roundedPath(bin, 10));
  }
}

// Starts a new gesture. The base handler would ignore the event; without it the press stays
// accepted and this row receives the moves and the release.
void ChatHistoryRow::mousePressEvent(QMouseEvent* e) {
  pressAt_ = e->position().toPoint();
  dragged_ = false;
}

void ChatHistoryRow::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  const int dx = e->position().toPoint().x() - pressAt_.x();
  if (std::abs(dx) < kSlideThreshold) return;
  // Stays set until the next press, even if the pointer returns to its start; otherwise the
  // release ending a slide would also open the chat.
  dragged_ = true;
  // Sliding towards the start shows the actions; back towards the end hides them.
  setRevealed(dx < 0);
}

// On an open row a tap only closes the actions; it takes a second tap to open the chat.
void ChatHistoryRow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || dragged_ || !rect().contains(e->position().toPoint())) return;
  if (revealed_) {
    setRevealed(false);
    return;
  }
  Q_EMIT tapped();
}

void ChatHistoryRow::contextMenuEvent(QContextMenuEvent* e) { Q_EMIT contextMenuAsked(e->globalPos()); }

// ---- ChatHistoryList ----

ChatHistoryList::ChatHistoryList(ChatHistoryActions actions, engine::CommandRegistry* commands, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  buildCommands(commands);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(20, 0, 20, 10);
  auto* title = new QLabel(QStringLiteral("对话记录"), this);
  title->setFont(kit::kitFont(20, 700));
  plus_ = new QToolButton(this);
  plus_->setText(QStringLiteral("+"));
  plus_->setToolTip(QStringLiteral("新建对话"));
  plus_->setFixedSize(32, 32);
  plus_->setCursor(Qt::PointingHandCursor);
  header->addWidget(title, 1);
  header->addWidget(plus_);
  column->addLayout(header);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  column->addWidget(divider);

  // The label and the scroll area share the same place in the column. The label shows until
  // setSessions delivers at least one session.
  empty_ = new QLabel(QStringLiteral("💬\n暂无对话"), this);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setFont(kit::kitFont(14));
  column->addWidget(empty_, 1);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  kit::useThinScrollBars(scroll_);
  // Needs no parent here: the scroll area takes ownership in setWidget.
  list_ = new QWidget;
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(12, 10, 12, 10);
  listLayout_->setSpacing(8);
  scroll_->setWidget(list_);
  scroll_->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll_, 1);
  scroll_->hide();
  // Scrolling the list closes an open row.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ChatHistoryList::closeRevealedRows);

  connect(plus_, &QToolButton::clicked, this, &ChatHistoryList::startNewChat);
}

// Closed in the body, while all members still exist, because running chat operations may still
// reach them.
ChatHistoryList::~ChatHistoryList() { scope_.close(); }

// The scope refers to a registry, so a private one must exist first. ownCommands_ is declared
// before commands_ in the class and is therefore destroyed after it.
void ChatHistoryList::buildCommands(engine::CommandRegistry* commands) {
  if (!commands) ownCommands_ = std::make_unique<engine::CommandRegistry>();
  commands_ = std::make_unique<engine::CommandScope>(commands ? *commands : *ownCommands_, QStringLiteral("chat_history"));
  auto add = [this](const QString& id, const QString& label, std::function<void()> run) {
    engine::Command c;
    c.id = id;
    c.label = label;
    c.run = std::move(run);
    QString why;
    // A refused command is logged and skipped; the list is still built with the others.
    if (!commands_->add(std::move(c), &why)) base::logLine(QStringLiteral("[ChatHistoryList] ") + why);
  };
  // The drawer closes before the chat changes; the page's pane has no drawer.
  add(history_commands::kNewChat, QStringLiteral("新建对话"), [this] {
    if (actions_.closeDrawer) actions_.closeDrawer();
    if (actions_.newChat) actions_.newChat();
  });
  add(history_commands::kOpen, QStringLiteral("打开对话"), [this] {
    // The command can be run from the registry before any row was used; there is no session to act
    // on then.
    if (actionSession_.isEmpty()) return;
    if (actions_.closeDrawer) actions_.closeDrawer();
    if (actions_.loadChat) actions_.loadChat(actionSession_);
  });
  add(history_commands::kTogglePin, QStringLiteral("置顶"), [this] {
    if (!actionSession_.isEmpty() && actions_.togglePin) actions_.togglePin(actionSession_);
  });
  add(history_commands::kDelete, QStringLiteral("删除"), [this] {
    if (!actionSession_.isEmpty() && actions_.deleteSession) actions_.deleteSession(actionSession_);
  });
}

// Commands take no argument, so the id has to be stored before the run. It is kept afterwards:
// running a row command directly acts on the last session used here.
void ChatHistoryList::runOn(const QString& command, const QString& sessionId) {
  actionSession_ = sessionId;
  commands_->run(command);
}

void ChatHistoryList::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  commands_->activate();
}

void ChatHistoryList::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  commands_->deactivate();
}

// Replaces all rows, so an opened row comes back closed. The old ones go through deleteLater
// because this can be reached from a signal one of them is still emitting. Deleting a layout item
// frees the item, not its widget.
void ChatHistoryList::setSessions(std::vector<ai::ChatSession> sessions, QStringList pinnedIds,
                                  QString currentSessionId) {
  for (ChatHistoryRow* r : rows_) r->deleteLater();
  rows_.clear();
  while (QLayoutItem* item = listLayout_->takeAt(0)) delete item;
  for (ai::ChatSession& s : sessions) {
    // Copied before the session is moved into the row; the handlers below also capture the id by
    // value.
    const QString id = s.sessionId;
    auto* r = new ChatHistoryRow(std::move(s), pinnedIds.contains(id), id == currentSessionId, list_);
    r->setObjectName(id);
    connect(r, &ChatHistoryRow::tapped, this, [this, id] { openSession(id); });
    connect(r, &ChatHistoryRow::contextMenuAsked, this, [this, id](const QPoint& at) { showRowMenu(id, at); });
    connect(r, &ChatHistoryRow::pinTapped, this, [this, id] { togglePin(id); });
    connect(r, &ChatHistoryRow::deleteTapped, this, [this, id] { deleteSession(id); });
    // Keeps at most one row open: the others close as soon as this one starts to reveal.
    connect(r, &ChatHistoryRow::revealing, this, [this, r] {
      for (ChatHistoryRow* other : rows_)
        if (other != r) other->setRevealed(false);
    });
    listLayout_->addWidget(r);
    rows_.push_back(r);
  }
  // Takes up the spare height so that few rows stay at the top; the takeAt loop removes it on the
  // next call.
  listLayout_->addStretch(1);
  empty_->setVisible(rows_.empty());
  scroll_->setVisible(!rows_.empty());
}

QStringList ChatHistoryList::titles() const {
  QStringList out;
  for (const ChatHistoryRow* r : rows_) out << r->session().title;
  return out;
}

void ChatHistoryList::openSession(const QString& sessionId) { runOn(history_commands::kOpen, sessionId); }

void ChatHistoryList::startNewChat() { commands_->run(history_commands::kNewChat); }

void ChatHistoryList::togglePin(const QString& sessionId) { runOn(history_commands::kTogglePin, sessionId); }

void ChatHistoryList::deleteSession(const QString& sessionId) { runOn(history_commands::kDelete, sessionId); }

// An id without a row gets the unpinned label. The entries capture the id and not the row, so they
// still work if the rows are rebuilt while the menu is open.
void ChatHistoryList::showRowMenu(const QString& sessionId, const QPoint& globalPos) {
  bool pinned = false;
  for (const ChatHistoryRow* r : rows_)
    if (r->session().sessionId == sessionId) pinned = r->isPinned();
  auto* menu = new QMenu(this);
  // popup returns at once, so the menu has to delete itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(pinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶"), this,
                  [this, sessionId] { togglePin(sessionId); });
  QAction* del = menu->addAction(QStringLiteral("删除"), this, [this, sessionId] { deleteSession(sessionId); });
  QFont destructive = menu->font();
  del->setFont(destructive);
  del->setProperty("destructive", true);
  menu->popup(globalPos);
}

void ChatHistoryList::closeRevealedRows() {
  for (ChatHistoryRow* r : rows_) r->setRevealed(false);
}

void ChatHistoryList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kit::pageBackground(this));
}

// With the list as context object the connections end when it is destroyed, so show never runs on
// a dead list. The direct call at the end fills it without waiting for a signal.
void followChat(ChatHistoryList* list, AssistantChat& chat) {
  auto show = [list, &chat] { list->setSessions(chat.sessions(), chat.pinnedSessionIds(), chat.sessionId()); };
  QObject::connect(&chat, &AssistantChat::sessionsChanged, list, show);
  QObject::connect(&chat, &AssistantChat::changed, list, show);
  show();
}

// The actions need the list's scope and the list needs its actions, so the list first gets
// forwarders to a shared, still empty set. None may be called before that set is filled, as an
// empty std::function throws. closeDrawer needs no scope and is passed directly.
ChatHistoryList* makeChatHistoryList(AssistantChat& chat, std::function<void()> closeDrawer,
                                     engine::CommandRegistry* commands, QWidget* parent) {
  // The actions are bound once the list (and its scope) exists.
  auto actions = std::make_shared<ChatHistoryActions>();
  ChatHistoryActions forward;
  forward.newChat = [actions] { actions->newChat(); };
  forward.loadChat = [actions](const QString& id) { actions->loadChat(id); };
  forward.togglePin = [actions](const QString& id) { actions->togglePin(id); };
  forward.deleteSession = [actions](const QString& id) { actions->deleteSession(id); };
  forward.closeDrawer = std::move(closeDrawer);
  auto* list = new ChatHistoryList(std::move(forward), commands, parent);
  *actions = chatHistoryActionsFor(chat, list->scope());
  followChat(list, chat);
  return list;
}

}  // namespace hz::assistant
