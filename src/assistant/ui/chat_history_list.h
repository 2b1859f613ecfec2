#pragma once

// The saved chats as the home frame's drawer and the wide page's left pane show them: a
// header with the new-chat button, then one row per session in the chat's order (pinned
// first, then newest). A row opens its chat; its context menu and its slide-out actions pin
// or unpin and delete it.
#include "ai/core/chat_history_service.h"
#include "assistant/core/assistant_chat.h"
#include "base/async_scope.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace hz::engine {
class CommandRegistry;
class CommandScope;
}  // namespace hz::engine
namespace hz::kit { class AdaptiveTitleText; }

namespace hz::assistant {

struct ChatHistoryActions {
  std::function<void()> newChat;
  std::function<void(const QString& sessionId)> loadChat;
  std::function<void(const QString& sessionId)> togglePin;
  std::function<void(const QString& sessionId)> deleteSession;
  // The home frame's drawer closes before a row or the new-chat button changes the chat;
  // none in the page's own pane.
  std::function<void()> closeDrawer;
};

// The actions of a chat; the awaited ones run in `scope` (the page's).
inline ChatHistoryActions chatHistoryActionsFor(AssistantChat& chat, base::AsyncScope& scope,
                                                std::function<void()> closeDrawer = {}) {
  ChatHistoryActions a;
  a.newChat = [&chat] { chat.newChat(); };
  a.loadChat = [&chat, &scope](const QString& id) { scope.spawn(chat.loadSession(id)); };
  a.togglePin = [&chat, &scope](const QString& id) { scope.spawn(chat.togglePin(id)); };
  a.deleteSession = [&chat, &scope](const QString& id) { scope.spawn(chat.deleteSession(id)); };
  a.closeDrawer = std::move(closeDrawer);
  return a;
}

class ChatHistoryRow;

// Commands of the list; the row ones act on the row last tapped or asked about.
namespace history_commands {
inline const QString kNewChat = QStringLiteral("tovik_history_new_chat");
inline const QString kOpen = QStringLiteral("tovik_history_open");
inline const QString kTogglePin = QStringLiteral("tovik_history_toggle_pin");
inline const QString kDelete = QStringLiteral("tovik_history_delete");
}  // namespace history_commands

class ChatHistoryList : public QWidget {
  Q_OBJECT
 public:
  // `commands` null: the list keeps its own registry.
  ChatHistoryList(ChatHistoryActions actions, engine::CommandRegistry* commands = nullptr, QWidget* parent = nullptr);
  ~ChatHistoryList() override;

  // The sessions in the order shown, the pinned ids and the current session's id.
  void setSessions(std::vector<ai::ChatSession> sessions, QStringList pinnedIds, QString currentSessionId);

  int rowCount() const { return static_cast<int>(rows_.size()); }
  ChatHistoryRow* row(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
  QStringList titles() const;
  QToolButton* newChatButton() const { return plus_; }
  QLabel* emptyLabel() const { return empty_; }

  engine::CommandScope& commands() const { return *commands_; }
  // Where the chat operations of a list made for a chat run.
  base::AsyncScope& scope() { return scope_; }

  // What a tap, the context menu's entries and the row actions do (through the commands).
  void openSession(const QString& sessionId);
  void startNewChat();
  void togglePin(const QString& sessionId);
  void deleteSession(const QString& sessionId);
  // The row's context menu at a global position (its entries: "置顶"/"取消置顶", "删除").
  void showRowMenu(const QString& sessionId, const QPoint& globalPos);
  // Closes every row whose actions are slid out.
  void closeRevealedRows();

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void buildCommands(engine::CommandRegistry* commands);
  void runOn(const QString& command, const QString& sessionId);

  ChatHistoryActions actions_;
  std::unique_ptr<engine::CommandRegistry> ownCommands_;
  std::unique_ptr<engine::CommandScope> commands_;
  QString actionSession_;  // the session a row command acts on
  QToolButton* plus_;
  QScrollArea* scroll_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  QLabel* empty_;
  std::vector<ChatHistoryRow*> rows_;
  base::AsyncScope scope_;  // last: chat operations end before the list's parts go
};

// One session: icon, title; slides left to show the pin and delete actions.
class ChatHistoryRow : public QWidget {
  Q_OBJECT
 public:
  ChatHistoryRow(ai::ChatSession session, bool pinned, bool current, QWidget* parent = nullptr);
  const ai::ChatSession& session() const { return session_; }
  bool isPinned() const { return pinned_; }
  bool isCurrent() const { return current_; }
  bool isRevealed() const { return revealed_; }
  void setRevealed(bool revealed);
  QPushButton* pinAction() const { return pinAction_; }
  QPushButton* deleteAction() const { return deleteAction_; }

 Q_SIGNALS:
  void tapped();
  void contextMenuAsked(const QPoint& globalPos);
  void pinTapped();
  void deleteTapped();
  void revealing();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void placeActions();

  ai::ChatSession session_;
  bool pinned_;
  bool current_;
  bool revealed_ = false;
  bool dragged_ = false;
  QPoint pressAt_;
  kit::AdaptiveTitleText* title_;
  QPushButton* pinAction_;
  QPushButton* deleteAction_;
};

// Keeps a list showing a chat's sessions and current session, now and on every change.
void followChat(ChatHistoryList* list, AssistantChat& chat);

// The list of a chat: its actions run in the list's scope, it follows the chat. The home
// frame's drawer passes its closing routine; the page's pane passes none.
ChatHistoryList* makeChatHistoryList(AssistantChat& chat, std::function<void()> closeDrawer,
                                     engine::CommandRegistry* commands, QWidget* parent);

}  // namespace hz::assistant
