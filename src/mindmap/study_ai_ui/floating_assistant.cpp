/*
 * Lets the user talk with the assistant in a window floating over a host widget, or shrink that
 * window to a ball. Opening, closing, minimising, restoring, dragging and host resizes change a
 * few stored values or flags, and place() then derives the geometry and visibility of both widgets
 * from them. The widgets are created by the first open(), so place() does nothing before that.
 * Mouse drags arrive through the event filter as small deltas. On the chat page, a question is
 * recorded as a turn, sent with the whole conversation, and answered by one more turn.
 */
#include "mindmap/study_ai_ui/floating_assistant.h"

#include "base/json.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/study/editor_assistant.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::mindmap {

namespace {

// Without a focus policy, a click on one of these buttons leaves the keyboard focus where it was,
// for example in the chat input.
QToolButton* assistantHeaderButton(const QString& glyph, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(glyph);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

// --- the conversation ---------------------------------------------------------------------------

AssistantChatPage::AssistantChatPage(AssistantChatFn chat, QWidget* parent) : QWidget(parent), chat_(std::move(chat)) {
  setObjectName(QStringLiteral("AssistantChatPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 6, 10, 10);
  column->setSpacing(6);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget(scroll);
  list_ = new QVBoxLayout(inner);
  list_->setContentsMargins(0, 0, 0, 0);
  // This stretch stays the last item: it keeps the turns packed at the top, and addTurn() inserts
  // in front of it.
  list_->addStretch(1);
  scroll->setWidget(inner);
  column->addWidget(scroll, 1);
  auto* row = new QHBoxLayout;
  input_ = new QPlainTextEdit(this);
  input_->setObjectName(QStringLiteral("AssistantInput"));
  input_->setPlaceholderText(QStringLiteral("问问芮可 AI…"));
  input_->setFixedHeight(64);
  sendButton_ = new QPushButton(QStringLiteral("发送"), this);
  sendButton_->setObjectName(QStringLiteral("AssistantSend"));
  connect(sendButton_, &QPushButton::clicked, this, &AssistantChatPage::send);
  row->addWidget(input_, 1);
  row->addWidget(sendButton_);
  column->addLayout(row);
}

// Replaces a draft the user may have typed. While an answer is pending, send() returns before it
// clears the input, so the question stays there to be sent later.
void AssistantChatPage::sendExternalPrompt(const QString& text) {
  input_->setPlainText(text);
  send();
}

void AssistantChatPage::send() {
  const QString text = input_->toPlainText().trimmed();
  // Trimming makes an input of blanks or newlines count as empty. The pending test is needed
  // besides the disabled button, because sendExternalPrompt() gets here without a click.
  if (text.isEmpty() || pending_) return;
  input_->clear();
  // Must come before ask() starts, since ask() builds its messages from turns_ and the new
  // question has to be among them.
  addTurn(QStringLiteral("user"), text);
  pending_ = true;
  sendButton_->setEnabled(false);
  scope_.spawn(ask());
}

base::Task<> AssistantChatPage::ask() {
  // The whole conversation goes out each time: after one question and its answer, a second
  // question sends three messages, ending with the new one.
  base::Json messages = base::Json::array();
  for (const auto& [role, text] : turns_)
    messages.push_back(base::Json{{"role", base::toStd(role)}, {"content", base::toStd(text)}});
  // The page can be destroyed during the wait, so members are touched afterwards only if this
  // pointer is still set.
  QPointer<AssistantChatPage> self(this);
  QString answer;
  if (chat_) answer = co_await chat_(std::move(messages));
  else answer = QStringLiteral("AI 服务不可用");
  if (!self) co_return;
  pending_ = false;
  sendButton_->setEnabled(true);
  addTurn(QStringLiteral("assistant"), answer);
}

void AssistantChatPage::addTurn(const QString& role, const QString& text) {
  turns_.append({role, text});
  auto* bubble = new QLabel(text);
  bubble->setTextFormat(Qt::PlainText);  // model text: nothing in it is opened
  bubble->setWordWrap(true);
  bubble->setTextInteractionFlags(Qt::TextSelectableByMouse);
  bubble->setAlignment(role == QLatin1String("user") ? Qt::AlignRight : Qt::AlignLeft);
  bubble->setProperty("role", role);
  // Index count() - 1 is the place just before the stretch. With two bubbles the layout counts 3
  // items, so the new one goes in at 2, below both. The insertion also gives the parentless label
  // its parent.
  list_->insertWidget(list_->count() - 1, bubble);
  Q_EMIT turnsChanged();
}

// --- the window and the ball ----------------------------------------------------------------------

FloatingAssistant::FloatingAssistant(QWidget* host, AssistantChatFn chat)
    : QObject(host), host_(host), chat_(std::move(chat)), size_(floating_ai::kDefaultSize) {
  // Host resizes reach place() through this filter.
  host->installEventFilter(this);
}

FloatingAssistant::~FloatingAssistant() = default;

void FloatingAssistant::build() {
  // window_ doubles as the mark that everything is built, so later calls keep the same widgets and
  // the same conversation.
  if (window_) return;
  // The window, like the ball below, is a child of the host and is deleted with it, not by this
  // object.
  window_ = new QWidget(host_);
  window_->setObjectName(QStringLiteral("FloatingAiWindow"));
  window_->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(window_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new QWidget(window_);
  header_->setFixedHeight(44);
  header_->setCursor(Qt::SizeAllCursor);
  // Presses on the plain labels are passed up to the header and drag the window too; the two
  // buttons take their own clicks.
  header_->installEventFilter(this);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(10, 0, 6, 0);
  auto* badge = new QLabel(QStringLiteral("✦"), header_);
  auto* title = new QLabel(QStringLiteral("随身AI"), header_);
  title->setFont(kit::kitFont(14, 700));
  auto* grip = new QLabel(QStringLiteral("⠿"), header_);
  QToolButton* minimise = assistantHeaderButton(QStringLiteral("–"), QStringLiteral("最小化为悬浮球"), header_);
  minimise->setObjectName(QStringLiteral("FloatingAiMinimise"));
  QToolButton* close = assistantHeaderButton(QStringLiteral("✕"), QStringLiteral("关闭随身AI"), header_);
  close->setObjectName(QStringLiteral("FloatingAiClose"));
  connect(minimise, &QToolButton::clicked, this, &FloatingAssistant::minimise);
  connect(close, &QToolButton::clicked, this, &FloatingAssistant::close);
  row->addWidget(badge);
  row->addWidget(title);
  row->addStretch(1);
  row->addWidget(grip);
  row->addStretch(1);
  row->addWidget(minimise);
  row->addWidget(close);
  column->addWidget(header_);
  page_ = new AssistantChatPage(chat_, window_);
  column->addWidget(page_, 1);
  // The corner and the two edges are in no layout: place() positions them by hand. Being created
  // after the page, they lie above it and get the mouse first.
  corner_ = new QWidget(window_);
  corner_->setFixedSize(22, 22);
  corner_->setCursor(Qt::SizeFDiagCursor);
  corner_->installEventFilter(this);
  rightEdge_ = new QWidget(window_);
  rightEdge_->setCursor(Qt::SizeHorCursor);
  rightEdge_->installEventFilter(this);
  bottomEdge_ = new QWidget(window_);
  bottomEdge_->setCursor(Qt::SizeVerCursor);
  bottomEdge_->installEventFilter(this);

  auto* ball = new QToolButton(host_);
  ball->setObjectName(QStringLiteral("FloatingAiBall"));
  ball->setText(QStringLiteral("✦"));
  ball->setToolTip(QStringLiteral("点击展开随身AI (拖拽可移动)"));
  ball->setFixedSize(int(floating_ai::kBall), int(floating_ai::kBall));
  connect(ball, &QToolButton::clicked, this, &FloatingAssistant::restore);
  auto* badgeClose = assistantHeaderButton(QStringLiteral("✕"), QStringLiteral("关闭随身AI"), ball);
  badgeClose->setObjectName(QStringLiteral("FloatingAiBallClose"));
  badgeClose->setGeometry(34, 0, 18, 18);
  connect(badgeClose, &QToolButton::clicked, this, &FloatingAssistant::close);
  ball->installEventFilter(this);
  ball_ = ball;
  window_->hide();
  ball_->hide();
}

// build() has to come first, because place() and page_ depend on it. Clearing minimised_ brings
// the window back if only the ball was showing.
void FloatingAssistant::open(const QString& prompt) {
  build();
  visible_ = true;
  minimised_ = false;
  place();
  page_->sendExternalPrompt(prompt);
}

// Only hides: position, size and turns are kept, so the next open() continues the same
// conversation.
void FloatingAssistant::close() {
  visible_ = false;
  place();
}

void FloatingAssistant::minimise() {
  if (!visible_ || !window_) return;
  const QSizeF screen = host_ ? QSizeF(host_->size()) : QSizeF();
  // Worked out anew from the window's current rectangle at each minimise, so an earlier drag of
  // the ball does not carry over.
  ballPosition_ = floating_ai::ballOnMinimise(QRectF(window_->geometry()), screen);
  minimised_ = true;
  place();
}

// position_ and size_ were not touched by minimising or by dragging the ball, so the window
// returns to where it was.
void FloatingAssistant::restore() {
  minimised_ = false;
  place();
}

// Without a stored position, before the first placement, there is nothing to move. Otherwise (100,
// 100) dragged by (5, -3) is stored as (105, 97).
void FloatingAssistant::dragWindowBy(QPointF delta) {
  if (position_) position_ = *position_ + delta;
  place();
}

void FloatingAssistant::resizeBy(QSizeF delta) {
  size_ = floating_ai::resized(size_, delta, host_ ? QSizeF(host_->size()) : size_);
  place();
}

void FloatingAssistant::dragBallBy(QPointF delta) {
  if (ballPosition_) ballPosition_ = *ballPosition_ + delta;
  place();
}

void FloatingAssistant::place() {
  if (!window_ || !host_) return;
  const QSizeF screen(host_->size());
  // Chosen once; from then on the stored position is kept, through closing and reopening too.
  if (!position_) position_ = floating_ai::firstPosition(size_, screen);
  // The drawn rectangle is not written back, so a host resize leaves the stored position and size
  // unchanged.
  const QRectF drawn = floating_ai::drawnWindow(*position_, size_, screen);
  window_->setGeometry(drawn.toRect());
  // The corner changes both, the right edge the width, the bottom edge the height.
  const int w = window_->width();
  const int h = window_->height();
  corner_->move(w - corner_->width(), h - corner_->height());
  // The handles leave out the 44 px header and the 22 px corner. In a 400 x 500 window the right
  // edge starts at (394, 44) and is 434 high, and the bottom edge is 378 wide. The max() keeps a
  // very small window from giving negative lengths.
  rightEdge_->setGeometry(w - 6, 44, 6, std::max(0, h - 44 - 22));
  bottomEdge_->setGeometry(0, h - 6, std::max(0, w - 22), 6);
  corner_->raise();
  window_->setVisible(visible_ && !minimised_);
  if (window_->isVisible()) window_->raise();
  // Empty until the first minimise, which sets it before the flag that lets the ball show.
  if (ballPosition_) ball_->move(floating_ai::drawnBall(*ballPosition_, screen).topLeft().toPoint());
  ball_->setVisible(visible_ && minimised_);
  if (ball_->isVisible()) ball_->raise();
}

bool FloatingAssistant::eventFilter(QObject* watched, QEvent* event) {
  // Returning false lets the host handle its own resize as well.
  if (watched == host_ && event->type() == QEvent::Resize) {
    place();
    return false;
  }
  const QEvent::Type type = event->type();
  // The cast below is valid only for mouse events, so other types leave here.
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (watched == ball_) {
    // A drag moves the ball; only a press and release without a drag expands it.
    if (event->type() == QEvent::MouseButtonPress) {
      // Global coordinates, because the widget moves under the pointer and local ones would shift
      // with it.
      dragFrom_ = mouse->globalPosition();
      ballDragged_ = false;
    } else if (event->type() == QEvent::MouseMove && dragFrom_) {
      const QPointF delta = mouse->globalPosition() - *dragFrom_;
      // Until the drag starts, the delta is measured from the press, so slow movement adds up: (2,
      // 1) gives 3 and is still a click, (2, 2) gives 4 and drags.
      if (ballDragged_ || delta.manhattanLength() > 3) {
        ballDragged_ = true;
        dragFrom_ = mouse->globalPosition();
        dragBallBy(delta);
      }
      return ballDragged_;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      dragFrom_.reset();
      if (ballDragged_) {
        // Swallowing the release keeps the button from emitting clicked, which would restore the
        // window, but also from popping up, so that is done by hand.
        static_cast<QToolButton*>(ball_)->setDown(false);
        return true;
      }
    }
    return false;
  }
  if (watched != header_ && watched != corner_ && watched != rightEdge_ && watched != bottomEdge_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      dragFrom_ = mouse->globalPosition();
      return true;
    case QEvent::MouseMove:
      if (dragFrom_) {
        const QPointF delta = mouse->globalPosition() - *dragFrom_;
        // Moved along at each step, since the drag methods add their delta to what is already
        // stored.
        dragFrom_ = mouse->globalPosition();
        if (watched == header_) dragWindowBy(delta);
        else if (watched == rightEdge_) resizeBy(QSizeF(delta.x(), 0));
        else if (watched == bottomEdge_) resizeBy(QSizeF(0, delta.y()));
        else resizeBy(QSizeF(delta.x(), delta.y()));
      }
      return true;
    case QEvent::MouseButtonRelease:
      dragFrom_.reset();
      return true;
    default:
      return false;
  }
}

}  // namespace hz::mindmap
