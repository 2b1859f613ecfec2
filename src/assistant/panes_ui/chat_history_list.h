#pragma once

// The saved chats, one row per session in the chat's order (pinned first, then newest), in
// two looks. The home frame's drawer: a header with the new-chat button; a row opens its
// chat, its context menu and its slide-out actions pin or unpin and delete it. The page's
// left pane: a compact header with a "新建对话" pill; each row shows its pin and delete
// buttons. Rows are made as they scroll into view.
#include "ai/core/chat_history_service.h"
#include "assistant/chat/assistant_chat.h"
#include "base/async_scope.h"
#include "engine/engine_fwd.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;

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
class LazyRowList;

enum class ChatHistoryStyle {
  Drawer,  // the home frame's drawer
  Pane,    // the history section of the page's left pane
};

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
  // `commands`: the window's registry (required).
  ChatHistoryList(ChatHistoryActions actions, engine::CommandRegistry* commands = nullptr, QWidget* parent = nullptr,
                  ChatHistoryStyle style = ChatHistoryStyle::Drawer);
  ~ChatHistoryList() override;

  // The sessions in the order shown, the pinned ids and the current session's id.
  void setSessions(std::vector<ai::ChatSession> sessions, QStringList pinnedIds, QString currentSessionId);

  ChatHistoryStyle style() const { return style_; }
  int rowCount() const { return static_cast<int>(sessions_.size()); }
  // The row of a session, built now when it was not yet in view.
  ChatHistoryRow* row(int i) const;
  // The row only when it is built.
  ChatHistoryRow* builtRow(int i) const;
  int builtRowCount() const;
  LazyRowList* rowList() const { return rows_; }
  QStringList titles() const;
  QLabel* headerTitle() const { return title_; }
  // The drawer's "+" button or the pane's "新建对话" pill.
  QAbstractButton* newChatButton() const { return plus_; }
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
  QWidget* makeRow(int index, QWidget* parent);
  int rowHeight(int index, int width) const;

  ChatHistoryActions actions_;
  ChatHistoryStyle style_;
  std::unique_ptr<engine::CommandScope> commands_;
  QString actionSession_;  // the session a row command acts on
  std::vector<ai::ChatSession> sessions_;
  QStringList pinnedIds_;
  QString currentId_;
  QLabel* title_;
  QAbstractButton* plus_;
  LazyRowList* rows_;
  QLabel* empty_;
  base::AsyncScope scope_;  // last: chat operations end before the list's parts go
};

// One session: icon and title. In the drawer it slides left to show the pin and delete
// actions; in the pane those are buttons at its end.
class ChatHistoryRow : public QWidget {
  Q_OBJECT
 public:
  ChatHistoryRow(ai::ChatSession session, bool pinned, bool current, ChatHistoryStyle style = ChatHistoryStyle::Drawer,
                 QWidget* parent = nullptr);
  // The row's height at a width, from its title as `list` measures it.
  static int heightFor(ChatHistoryStyle style, const QString& title, bool current, int width, LazyRowList& list);

  const ai::ChatSession& session() const { return session_; }
  ChatHistoryStyle style() const { return style_; }
  bool isPinned() const { return pinned_; }
  bool isCurrent() const { return current_; }
  bool isRevealed() const { return revealed_; }
  void setRevealed(bool revealed);
  // The drawer's slide-out actions (nullptr in the pane).
  QPushButton* pinAction() const { return pinAction_; }
  QPushButton* deleteAction() const { return deleteAction_; }
  // The pane's pin and delete buttons (nullptr in the drawer).
  QAbstractButton* pinButton() const { return pinButton_; }
  QAbstractButton* deleteButton() const { return deleteButton_; }
  kit::AdaptiveTitleText* title() const { return title_; }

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
  ChatHistoryStyle style_;
  bool pinned_;
  bool current_;
  bool revealed_ = false;
  bool dragged_ = false;
  QPoint pressAt_;
  kit::AdaptiveTitleText* title_;
  QPushButton* pinAction_ = nullptr;
  QPushButton* deleteAction_ = nullptr;
  QAbstractButton* pinButton_ = nullptr;
  QAbstractButton* deleteButton_ = nullptr;
};

// Keeps a list showing a chat's sessions and current session, now and on every change.
void followChat(ChatHistoryList* list, AssistantChat& chat);

// The drawer's list of a chat: its actions run in the list's scope, it follows the chat. The
// home frame passes its closing routine.
ChatHistoryList* makeChatHistoryList(AssistantChat& chat, std::function<void()> closeDrawer,
                                     engine::CommandRegistry* commands, QWidget* parent);

}  // namespace hz::assistant
