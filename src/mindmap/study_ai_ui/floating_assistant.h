#pragma once

// "随身AI": the assistant's conversation in a window floating over the editor, which the
// user moves, resizes, minimises to a ball and closes. The conversation lives as long as the
// window does: minimising only hides it, so nothing is asked twice and nothing is lost.
#include "base/async_scope.h"
#include "base/json_fwd.h"
#include "base/task.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace hz::mindmap {

// One chat turn through the assistant's endpoint: the conversation so far as messages
// ({role, content}); the answer's text (failures come back as text too).
using AssistantChatFn = std::function<base::Task<QString>(base::Json messages)>;

// The conversation: the turns shown, the input and its send button. It sends only from a
// non-empty input and only while no answer is pending; sending empties the input.
class AssistantChatPage : public QWidget {
  Q_OBJECT
 public:
  AssistantChatPage(AssistantChatFn chat, QWidget* parent = nullptr);

  // A question handed over by the editor: it goes into the input and is sent when it can be.
  void sendExternalPrompt(const QString& text);
  void send();
  bool isPending() const { return pending_; }
  // The turns as (role, text), in order.
  QList<std::pair<QString, QString>> turns() const { return turns_; }
  QPlainTextEdit* input() const { return input_; }

 Q_SIGNALS:
  void turnsChanged();

 private:
  base::Task<> ask();
  void addTurn(const QString& role, const QString& text);

  AssistantChatFn chat_;
  QList<std::pair<QString, QString>> turns_;
  bool pending_ = false;
  QVBoxLayout* list_ = nullptr;
  QPlainTextEdit* input_ = nullptr;
  QPushButton* sendButton_ = nullptr;
  base::AsyncScope scope_;
};

// The window and its ball over `host` (the editor page), with their stored places and sizes.
class FloatingAssistant : public QObject {
  Q_OBJECT
 public:
  FloatingAssistant(QWidget* host, AssistantChatFn chat);
  ~FloatingAssistant() override;

  // Shows the window (never the ball) and hands the question to its page.
  void open(const QString& prompt);
  void close();
  void minimise();
  void restore();

  bool isVisible() const { return visible_; }
  bool isMinimised() const { return minimised_; }
  QWidget* window() const { return window_; }
  QWidget* ball() const { return ball_; }
  AssistantChatPage* chatPage() const { return page_; }
  QSizeF storedSize() const { return size_; }
  // The window's place and size changed by a drag of its header or of a resize handle.
  void dragWindowBy(QPointF delta);
  void resizeBy(QSizeF delta);
  void dragBallBy(QPointF delta);
  // The window and the ball placed again (the host resized, or their stored values moved).
  void place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();

  QPointer<QWidget> host_;
  AssistantChatFn chat_;
  bool visible_ = false;
  bool minimised_ = false;
  std::optional<QPointF> position_;
  QSizeF size_;
  std::optional<QPointF> ballPosition_;
  QWidget* window_ = nullptr;
  QWidget* ball_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* corner_ = nullptr;
  QWidget* rightEdge_ = nullptr;
  QWidget* bottomEdge_ = nullptr;
  bool ballDragged_ = false;
  AssistantChatPage* page_ = nullptr;
  std::optional<QPointF> dragFrom_;
};

}  // namespace hz::mindmap
