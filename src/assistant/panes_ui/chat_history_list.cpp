#include "assistant/panes_ui/chat_history_list.h"

#include "assistant/panes_ui/lazy_row_list.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/window_registry.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::assistant {

namespace {

const QColor kPinOrange(0xFF, 0x98, 0x00);
const QColor kDeleteRed(0xF4, 0x43, 0x36);
const QColor kIconGrey(0x9E, 0x9E, 0x9E);
constexpr int kSlideThreshold = 24;

// Row metrics; the heights of rows not yet built follow the same numbers.
constexpr int kDrawerMinHeight = 48, kDrawerPadLeft = 44, kDrawerPadRight = 14, kDrawerPadY = 8;
constexpr double kDrawerTitleSize = 14;
constexpr int kPaneMinHeight = 38, kPanePadLeft = 34, kPanePadRight = 4, kPanePadY = 5, kPaneButton = 26;
constexpr int kPaneGap = 6;  // between the title and the buttons
constexpr double kPaneTitleSize = 13;

enum class Glyph { History, Plus, PinFilled, PinOutlined, Trash, Bubble };

// An icon on a 24-unit grid inside `box`.
void paintGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  p.scale(box.width() / 24.0, box.height() / 24.0);
  const QPen line(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(line);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case Glyph::History: {
      // A clock whose rim turns back into an arrow.
      p.drawArc(QRectF(4.5, 4, 16, 16), 200 * 16, -310 * 16);
      QPainterPath head;
      head.moveTo(2.6, 10.2);
      head.lineTo(5.2, 13.6);
      head.lineTo(8.2, 10.8);
      p.drawPath(head);
      p.drawPolyline(QPolygonF{QPointF(12.5, 8), QPointF(12.5, 12.3), QPointF(15.6, 14.2)});
      break;
    }
    case Glyph::Plus:
      p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(12, 5), QPointF(12, 19));
      p.drawLine(QPointF(5, 12), QPointF(19, 12));
      break;
    case Glyph::PinFilled:
    case Glyph::PinOutlined: {
      QPainterPath pin;
      pin.moveTo(7, 2.5);
      pin.lineTo(17, 2.5);
      pin.lineTo(17, 4.5);
      pin.lineTo(15.5, 4.5);
      pin.lineTo(15.5, 9);
      pin.lineTo(18.5, 12.5);
      pin.lineTo(18.5, 14.5);
      pin.lineTo(5.5, 14.5);
      pin.lineTo(5.5, 12.5);
      pin.lineTo(8.5, 9);
      pin.lineTo(8.5, 4.5);
      pin.lineTo(7, 4.5);
      pin.closeSubpath();
      if (glyph == Glyph::PinFilled) {
        p.setBrush(color);
        p.setPen(QPen(color, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      } else {
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      }
      p.drawPath(pin);
      p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(12, 14.5), QPointF(12, 21.5));
      break;
    }
    case Glyph::Trash:
      p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
      p.drawPolyline(QPolygonF{QPointF(9.5, 6.5), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(14.5, 6.5)});
      p.drawPolyline(QPolygonF{QPointF(6.5, 6.5), QPointF(7.5, 20), QPointF(16.5, 20), QPointF(17.5, 6.5)});
      p.drawLine(QPointF(10.3, 10), QPointF(10.5, 16.5));
      p.drawLine(QPointF(13.7, 10), QPointF(13.5, 16.5));
      break;
    case Glyph::Bubble: {
      QPainterPath bubble = kit::roundedPath(QRectF(3.5, 4, 17, 12.5), 4);
      p.setPen(QPen(color, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPath(bubble);
      p.drawPolyline(QPolygonF{QPointF(8, 16.5), QPointF(6.5, 20.5), QPointF(12, 16.5)});
      break;
    }
  }
  p.restore();
}

// A small glyph drawn as a widget (the pane header's history icon).
class GlyphMark : public QWidget {
 public:
  GlyphMark(Glyph glyph, int size, QWidget* parent) : QWidget(parent), glyph_(glyph) { setFixedSize(size, size); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintGlyph(p, glyph_, QRectF(rect()), kit::styleFor(this).colors.textCaption);
  }

 private:
  Glyph glyph_;
};

// The pane's small pin and delete buttons.
class RowIconButton : public QAbstractButton {
 public:
  RowIconButton(Glyph glyph, QColor color, const QString& tip, QWidget* parent)
      : QAbstractButton(parent), glyph_(glyph), color_(std::move(color)) {
    setFixedSize(kPaneButton, kPaneButton);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tip);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(kit::isDark(this) ? QColor(255, 255, 255, 24) : QColor(0, 0, 0, 12));
      p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    paintGlyph(p, glyph_, QRectF(5.5, 5.5, 15, 15), color_);
  }

 private:
  Glyph glyph_;
  QColor color_;
};

// The pane header's "新建对话": a small pill tinted with the theme colour.
class NewChatPill : public QAbstractButton {
 public:
  explicit NewChatPill(QWidget* parent) : QAbstractButton(parent) {
    setText(QStringLiteral("新建对话"));
    setToolTip(QStringLiteral("新建对话"));
    setCursor(Qt::PointingHandCursor);
    setFont(kit::kitFont(12, 600));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    return QSize(10 + 12 + 4 + QFontMetrics(font()).horizontalAdvance(text()) + 11, 26);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::AppColors c = kit::colorsFor(this);
    p.setPen(Qt::NoPen);
    const QColor fill = c.primaryAlpha(underMouse() ? 0.18 : 0.12);
    p.setBrush(fill);
    p.drawPath(kit::roundedPath(QRectF(rect()), height() / 2.0));
    const QColor ink = kit::readableTextOn(this, c.primary(), fill);
    paintGlyph(p, Glyph::Plus, QRectF(10, (height() - 12) / 2.0, 12, 12), ink);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(rect()).adjusted(26, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
  }
};

// The current chat's title: the theme colour, deepened as far as it takes to read on the row's
// tint of it (the theme colour at 14 %).
QColor currentTitleColour(const QWidget* title) {
  const QColor primary = kit::colorsFor(title).primary();
  return kit::readableTextOn(title, primary, kit::withAlpha(primary, 0.14));
}

}  // namespace

// ---- ChatHistoryRow ----

ChatHistoryRow::ChatHistoryRow(ai::ChatSession session, bool pinned, bool current, ChatHistoryStyle style,
                               QWidget* parent)
    : QWidget(parent), session_(std::move(session)), style_(style), pinned_(pinned), current_(current) {
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  if (style_ == ChatHistoryStyle::Pane) {
    setMinimumHeight(kPaneMinHeight);
    row->setContentsMargins(kPanePadLeft, kPanePadY, kPanePadRight, kPanePadY);
    row->setSpacing(0);
    title_ = new kit::AdaptiveTitleText(session_.title, kPaneTitleSize, current_ ? 600 : 400, 2, 0.8, this);
    if (current_) kit::setTextColor(title_, currentTitleColour(title_));
    row->addWidget(title_, 1);
    row->addSpacing(kPaneGap);
    // Pinned: a filled orange pin (it unpins); else an outlined grey one.
    pinButton_ = new RowIconButton(pinned_ ? Glyph::PinFilled : Glyph::PinOutlined, pinned_ ? kPinOrange : kIconGrey,
                                   pinned_ ? QStringLiteral("取消置顶") : QStringLiteral("置顶"), this);
    pinButton_->setObjectName(QStringLiteral("historyPin"));
    deleteButton_ = new RowIconButton(Glyph::Trash, kIconGrey, QStringLiteral("删除"), this);
    deleteButton_->setObjectName(QStringLiteral("historyDelete"));
    row->addWidget(pinButton_);
    row->addWidget(deleteButton_);
    connect(pinButton_, &QAbstractButton::clicked, this, &ChatHistoryRow::pinTapped);
    connect(deleteButton_, &QAbstractButton::clicked, this, &ChatHistoryRow::deleteTapped);
    return;
  }
  setMinimumHeight(kDrawerMinHeight);
  row->setContentsMargins(kDrawerPadLeft, kDrawerPadY, kDrawerPadRight, kDrawerPadY);
  title_ = new kit::AdaptiveTitleText(session_.title, kDrawerTitleSize, current_ ? 600 : 400, 2, 0.8, this);
  if (current_) kit::setTextColor(title_, currentTitleColour(title_));
  row->addWidget(title_, 1);
  // Pin: an outlined pin while pinned (it unpins), a filled one otherwise.
  pinAction_ = new QPushButton(pinned_ ? QStringLiteral("取消置顶") : QStringLiteral("置顶"), this);
  deleteAction_ = new QPushButton(QStringLiteral("删除"), this);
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

int ChatHistoryRow::heightFor(ChatHistoryStyle style, const QString& title, bool current, int width, LazyRowList& list) {
  const int weight = current ? 600 : 400;
  if (style == ChatHistoryStyle::Pane) {
    const int titleWidth = width - kPanePadLeft - kPanePadRight - kPaneGap - 2 * kPaneButton;
    return std::max(kPaneMinHeight, 2 * kPanePadY + list.titleHeight(title, kPaneTitleSize, weight, 2, 0.8, titleWidth));
  }
  const int titleWidth = width - kDrawerPadLeft - kDrawerPadRight;
  return std::max(kDrawerMinHeight, 2 * kDrawerPadY + list.titleHeight(title, kDrawerTitleSize, weight, 2, 0.8, titleWidth));
}

void ChatHistoryRow::setRevealed(bool revealed) {
  if (revealed_ == revealed || style_ != ChatHistoryStyle::Drawer) return;
  revealed_ = revealed;
  if (revealed) Q_EMIT revealing();
  placeActions();
  update();
}

void ChatHistoryRow::placeActions() {
  if (!pinAction_) return;
  // The two actions share 36 % of the row at its end.
  const int w = width() * 36 / 100;
  const int half = w / 2;
  pinAction_->setGeometry(width() - w, 0, half, height());
  deleteAction_->setGeometry(width() - w + half, 0, w - half, height());
  pinAction_->setVisible(revealed_);
  deleteAction_->setVisible(revealed_);
  if (revealed_) {
    pinAction_->raise();
    deleteAction_->raise();
  }
}

void ChatHistoryRow::resizeEvent(QResizeEvent*) { placeActions(); }

void ChatHistoryRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = kit::isDark(this);
  const kit::AppColors c = kit::colorsFor(this);
  if (style_ == ChatHistoryStyle::Pane) {
    if (current_) {
      p.setPen(Qt::NoPen);
      p.setBrush(c.primaryAlpha(0.14));
      p.drawPath(kit::roundedPath(QRectF(rect()), 10));
    }
    const QRectF icon(10, (height() - 16) / 2.0, 16, 16);
    if (pinned_) paintGlyph(p, Glyph::PinFilled, icon, kPinOrange);
    else paintGlyph(p, Glyph::Bubble, icon, current_ ? c.primary() : kIconGrey);
    return;
  }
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

void ChatHistoryRow::mousePressEvent(QMouseEvent* e) {
  pressAt_ = e->position().toPoint();
  dragged_ = false;
}

void ChatHistoryRow::mouseMoveEvent(QMouseEvent* e) {
  if (style_ != ChatHistoryStyle::Drawer || !(e->buttons() & Qt::LeftButton)) return;
  const int dx = e->position().toPoint().x() - pressAt_.x();
  if (std::abs(dx) < kSlideThreshold) return;
  dragged_ = true;
  // Sliding towards the start shows the actions; back towards the end hides them.
  setRevealed(dx < 0);
}

void ChatHistoryRow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || dragged_ || !rect().contains(e->position().toPoint())) return;
  if (revealed_) {
    setRevealed(false);
    return;
  }
  Q_EMIT tapped();
}

void ChatHistoryRow::contextMenuEvent(QContextMenuEvent* e) {
  if (style_ == ChatHistoryStyle::Drawer) Q_EMIT contextMenuAsked(e->globalPos());
}

// ---- ChatHistoryList ----

ChatHistoryList::ChatHistoryList(ChatHistoryActions actions, engine::CommandRegistry* commands, QWidget* parent,
                                 ChatHistoryStyle style)
    : QWidget(parent), actions_(std::move(actions)), style_(style) {
  buildCommands(commands);
  const bool pane = style_ == ChatHistoryStyle::Pane;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, pane ? 0 : 8, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  if (pane) {
    header->setContentsMargins(12, 10, 10, 8);
    header->setSpacing(6);
    header->addWidget(new GlyphMark(Glyph::History, 16, this));
    title_ = new QLabel(QStringLiteral("历史对话"), this);
    title_->setFont(kit::kitFont(13, 700));
    plus_ = new NewChatPill(this);
  } else {
    header->setContentsMargins(20, 0, 20, 10);
    title_ = new QLabel(QStringLiteral("对话记录"), this);
    title_->setFont(kit::kitFont(20, 700));
    auto* plus = new QToolButton(this);
    plus->setText(QStringLiteral("+"));
    plus->setToolTip(QStringLiteral("新建对话"));
    plus->setFixedSize(32, 32);
    plus->setCursor(Qt::PointingHandCursor);
    plus_ = plus;
  }
  title_->setObjectName(QStringLiteral("historyTitle"));
  plus_->setObjectName(QStringLiteral("historyNewChat"));
  header->addWidget(title_, 1);
  header->addWidget(plus_);
  column->addLayout(header);
  if (pane) {
    column->addWidget(kit::thinDivider(this));
  } else {
    column->addWidget(kit::thinDivider(this));
  }

  empty_ = new QLabel(pane ? QStringLiteral("暂无历史对话") : QStringLiteral("💬\n暂无对话"), this);
  empty_->setObjectName(QStringLiteral("historyEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setFont(kit::kitFont(pane ? 13 : 14));
  if (pane) kit::followTextColor(empty_, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  column->addWidget(empty_, 1);

  rows_ = new LazyRowList(this);
  rows_->setObjectName(QStringLiteral("historyRows"));
  rows_->setMargins(pane ? QMargins(6, 6, 6, 6) : QMargins(12, 10, 12, 10));
  rows_->setSpacing(pane ? 2 : 8);
  kit::useThinScrollBars(rows_);
  column->addWidget(rows_, 1);
  rows_->hide();
  // Scrolling the list closes an open row.
  connect(rows_, &LazyRowList::scrolled, this, &ChatHistoryList::closeRevealedRows);

  connect(plus_, &QAbstractButton::clicked, this, &ChatHistoryList::startNewChat);
}

ChatHistoryList::~ChatHistoryList() { scope_.close(); }

void ChatHistoryList::buildCommands(engine::CommandRegistry* commands) {
  commands_ = std::make_unique<engine::CommandScope>(engine::windowRegistry(commands, "ChatHistoryList"), QStringLiteral("chat_history"));
  auto add = [this](const QString& id, const QString& label, std::function<void()> run) {
    engine::Command c;
    c.id = id;
    c.label = label;
    c.run = std::move(run);
    QString why;
    if (!commands_->add(std::move(c), &why)) base::logLine(QStringLiteral("[ChatHistoryList] ") + why);
  };
  // The drawer closes before the chat changes; the page's pane has no drawer.
  add(history_commands::kNewChat, QStringLiteral("新建对话"), [this] {
    if (actions_.closeDrawer) actions_.closeDrawer();
    if (actions_.newChat) actions_.newChat();
  });
  add(history_commands::kOpen, QStringLiteral("打开对话"), [this] {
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

void ChatHistoryList::setSessions(std::vector<ai::ChatSession> sessions, QStringList pinnedIds,
                                  QString currentSessionId) {
  sessions_ = std::move(sessions);
  pinnedIds_ = std::move(pinnedIds);
  currentId_ = std::move(currentSessionId);
  const bool any = !sessions_.empty();
  empty_->setVisible(!any);
  rows_->setVisible(any);
  rows_->setRows(
      rowCount(), [this](int i, QWidget* parent) { return makeRow(i, parent); },
      [this](int i, int width) { return rowHeight(i, width); });
}

QWidget* ChatHistoryList::makeRow(int index, QWidget* parent) {
  const ai::ChatSession& s = sessions_.at(static_cast<std::size_t>(index));
  const QString id = s.sessionId;
  auto* r = new ChatHistoryRow(s, pinnedIds_.contains(id), id == currentId_, style_, parent);
  r->setObjectName(id);
  connect(r, &ChatHistoryRow::tapped, this, [this, id] { openSession(id); });
  connect(r, &ChatHistoryRow::contextMenuAsked, this, [this, id](const QPoint& at) { showRowMenu(id, at); });
  connect(r, &ChatHistoryRow::pinTapped, this, [this, id] { togglePin(id); });
  connect(r, &ChatHistoryRow::deleteTapped, this, [this, id] { deleteSession(id); });
  connect(r, &ChatHistoryRow::revealing, this, [this, r] {
    for (QWidget* w : rows_->builtRows())
      if (w != r) static_cast<ChatHistoryRow*>(w)->setRevealed(false);
  });
  return r;
}

int ChatHistoryList::rowHeight(int index, int width) const {
  const ai::ChatSession& s = sessions_.at(static_cast<std::size_t>(index));
  return ChatHistoryRow::heightFor(style_, s.title, s.sessionId == currentId_, width, *rows_);
}

ChatHistoryRow* ChatHistoryList::row(int i) const { return static_cast<ChatHistoryRow*>(rows_->row(i)); }

ChatHistoryRow* ChatHistoryList::builtRow(int i) const { return static_cast<ChatHistoryRow*>(rows_->builtRow(i)); }

int ChatHistoryList::builtRowCount() const { return rows_->builtCount(); }

QStringList ChatHistoryList::titles() const {
  QStringList out;
  for (const ai::ChatSession& s : sessions_) out << s.title;
  return out;
}

void ChatHistoryList::openSession(const QString& sessionId) { runOn(history_commands::kOpen, sessionId); }

void ChatHistoryList::startNewChat() { commands_->run(history_commands::kNewChat); }

void ChatHistoryList::togglePin(const QString& sessionId) { runOn(history_commands::kTogglePin, sessionId); }

void ChatHistoryList::deleteSession(const QString& sessionId) { runOn(history_commands::kDelete, sessionId); }

void ChatHistoryList::showRowMenu(const QString& sessionId, const QPoint& globalPos) {
  const bool pinned = pinnedIds_.contains(sessionId);
  auto* menu = new QMenu(this);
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
  for (QWidget* r : rows_->builtRows()) static_cast<ChatHistoryRow*>(r)->setRevealed(false);
}

void ChatHistoryList::paintEvent(QPaintEvent*) {
  // In the pane the list lies on the pane's card.
  if (style_ == ChatHistoryStyle::Pane) return;
  QPainter p(this);
  p.fillRect(rect(), kit::pageBackground(this));
}

void followChat(ChatHistoryList* list, AssistantChat& chat) {
  auto show = [list, &chat] { list->setSessions(chat.sessions(), chat.pinnedSessionIds(), chat.sessionId()); };
  QObject::connect(&chat, &AssistantChat::sessionsChanged, list, show);
  QObject::connect(&chat, &AssistantChat::changed, list, show);
  show();
}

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
